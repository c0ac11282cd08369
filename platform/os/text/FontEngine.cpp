// Logical fonts made real: face names mapped to installed families, families found through
// fontconfig, glyphs hinted and rendered by FreeType, with the metrics the text calls report.
#include "os/text/Fonts_Internal.h"
#include "os/text/Utf_Internal.h"

#include "os/OsContext.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace os::text {

namespace {

// ---- FreeType objects, released in the right order ------------------------------------------------

struct TFtLibrary {
    // Library stays null when FreeType fails to start; LoadFace checks this before opening any
    // face.
    TFtLibrary() {
        if (FT_Init_FreeType(&Library) != 0)
            Library = nullptr;
    }
    ~TFtLibrary() {
        if (Library)
            FT_Done_FreeType(Library);
    }
    TFtLibrary(const TFtLibrary&) = delete;
    TFtLibrary& operator=(const TFtLibrary&) = delete;

    FT_Library Library = nullptr;
    std::mutex Lock; // FreeType objects of one library are used by one thread at a time
};

// Holds the library's shared pointer, so the library is freed only after every face that uses it.
// The face is released under the library's lock.
struct TFtFace {
    TFtFace(std::shared_ptr<TFtLibrary> library, FT_Face face) : Library(std::move(library)), Face(face) {}
    ~TFtFace() {
        std::lock_guard lock(Library->Lock);
        FT_Done_Face(Face);
    }
    TFtFace(const TFtFace&) = delete;
    TFtFace& operator=(const TFtFace&) = delete;

    std::shared_ptr<TFtLibrary> Library;
    FT_Face Face;
};

// ---- fontconfig ---------------------------------------------------------------------------------

// The system's font configuration is the same for every context; it is read once.
struct TFontConfig {
    // Config stays null if fontconfig cannot load its configuration; MatchFontFile then finds no
    // file.
    TFontConfig() : Config(FcInitLoadConfigAndFonts()) {}
    ~TFontConfig() {
        if (Config)
            FcConfigDestroy(Config);
    }
    TFontConfig(const TFontConfig&) = delete;
    TFontConfig& operator=(const TFontConfig&) = delete;
    FcConfig* Config;
};

// A function-local static, so it is built once, on the first call from any context, and is
// destroyed at program exit.
FcConfig* SystemFontConfig() {
    static TFontConfig config;
    return config.Config;
}

// Weight (OpenType scale) and Italic describe the face that was found, not the one asked for;
// Setup compares them with the request to decide on synthetic bold and slant.
struct TFontFile {
    std::string Path;
    int Index = 0;
    int Weight = FW_NORMAL; // of the face found
    bool Italic = false;
};

// The installed face nearest to the request; empty path when fontconfig finds none.
TFontFile MatchFontFile(const std::string& family, int weight, bool italic, bool monospace) {
    // Builds a request pattern, applies the configuration's and the default substitutions, and
    // takes fontconfig's best match, which may belong to another family. Weights are converted
    // between the OpenType and fontconfig scales both ways, and only scalable fonts are asked for.
    TFontFile result;
    FcConfig* config = SystemFontConfig();
    if (!config)
        return result;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    if (monospace)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult outcome = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &outcome);
    FcPatternDestroy(pattern);
    if (!match)
        return result;
    FcChar8* file = nullptr;
    int index = 0, matchWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        result.Path = reinterpret_cast<const char*>(file);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
        result.Index = index;
    if (FcPatternGetInteger(match, FC_WEIGHT, 0, &matchWeight) == FcResultMatch)
        result.Weight = FcWeightToOpenType(matchWeight);
    if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
        result.Italic = slant != FC_SLANT_ROMAN;
    // The file name points into the match, so it is copied into Path before the match is
    // destroyed.
    FcPatternDestroy(match);
    return result;
}

// ---- Settings and caches of a context -------------------------------------------------------------

// Realised fonts kept per context; many more than a user interface needs.
constexpr size_t kFontCacheLimit = 256;

// Only ASCII letters change; other UTF-8 bytes stay as they are, so case is ignored only for ASCII
// face names.
std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The widths make the installed family set text as wide as the face it stands for, so that forms
// laid out for that face keep their layout: the alphabet (A-Z, a-z) takes 28.5 em in the dialog
// faces, 30.3 em in Arial, 24.9 em in Arial Narrow and 29.3 em in Times New Roman, where DejaVu
// Sans takes 32.1 em and DejaVu Serif 34.1 em; the monospaced faces advance alike.
struct TDefaultMapping {
    const char* Face;
    const char* Family;
    int Width; // percent
};
constexpr int kDialogFaceWidth = 89;
constexpr TDefaultMapping kDefaultMappings[] = {
    {"Tahoma", "DejaVu Sans", kDialogFaceWidth},
    {"MS Sans Serif", "DejaVu Sans", kDialogFaceWidth},
    {"Microsoft Sans Serif", "DejaVu Sans", kDialogFaceWidth},
    {"Segoe UI", "DejaVu Sans", kDialogFaceWidth},
    {"Trebuchet MS", "DejaVu Sans", kDialogFaceWidth},
    {"Sans Serif", "DejaVu Sans", kDialogFaceWidth},
    {"System", "DejaVu Sans", kDialogFaceWidth},
    {"MS Shell Dlg", "DejaVu Sans", kDialogFaceWidth},
    {"MS Shell Dlg 2", "DejaVu Sans", kDialogFaceWidth},
    {"Arial", "DejaVu Sans", 94},
    {"Arial Narrow", "DejaVu Sans", 78},
    {"Courier New", "DejaVu Sans Mono", 100},
    {"Courier", "DejaVu Sans Mono", 100},
    {"Fixedsys", "DejaVu Sans Mono", 100},
    {"Terminal", "DejaVu Sans Mono", 100},
    {"Times New Roman", "DejaVu Serif", 86},
};

// The family a face name stands for and how wide it sets.
struct TFaceMapping {
    // The fontconfig family to ask for. Width below 100 narrows every glyph and metric of the
    // realised font.
    std::string Family;
    int Width = 100; // percent of the family's own widths
};

// One per context, guarded by Lock, which RealizeFont holds for a whole realisation. Faces keeps
// each opened font file shared by all of its sizes. Matches remembers fontconfig's answers, failed
// ones included. Fonts holds realised fonts by their LOGFONTW bytes.
struct TTextState {
    TTextState() {
        for (const TDefaultMapping& mapping : kDefaultMappings)
            FaceMap[UpperAscii(mapping.Face)] = {mapping.Family, mapping.Width};
    }

    std::mutex Lock;
    std::map<std::string, TFaceMapping> FaceMap; // by upper-case face
    bool Smoothing = true;
    TTestFontSettings TestFont;
    // Declared before Faces and Fonts, so it is destroyed after them; each face also holds its own
    // reference.
    std::shared_ptr<TFtLibrary> Library = std::make_shared<TFtLibrary>();
    std::map<std::string, std::shared_ptr<TFtFace>> Faces;         // by path and index
    std::map<std::string, TFontFile> Matches;                      // by request
    std::map<std::string, std::shared_ptr<TFontInstance>> Fonts;   // by logical font
};

struct TTextHolder {
    std::unique_ptr<TTextState> State;
};

// The state is created on a context's first text call and lives with that context until
// ResetTextContext replaces it.
TTextState& State() {
    auto& holder = CurrentContext().Extension<TTextHolder>();
    if (!holder.State)
        holder.State = std::make_unique<TTextState>();
    return *holder.State;
}

// ---- FreeType fonts -----------------------------------------------------------------------------

int Scale(long value, int ppem, int unitsPerEm) {
    // Rounds half away from zero in 64-bit arithmetic. Example: 1900 units at 16 pixels per
    // 2048-unit em gives (30400 + 1024) / 2048 = 15, and −434 gives −3.
    const long long v = static_cast<long long>(value) * ppem;
    return static_cast<int>(v >= 0 ? (v + unitsPerEm / 2) / unitsPerEm : -((-v + unitsPerEm / 2) / unitsPerEm));
}

// A horizontal measure at `width` percent of the face's own.
int ScaleWidth(long value, int ppem, int unitsPerEm, int width) {
    // Folds the percentage into both factors. Example: at 89 percent it computes value × ppem × 89
    // / (unitsPerEm × 100) with a single rounding.
    return Scale(value, ppem * width, unitsPerEm * 100);
}

// One pixel size of a shared face. Every FreeType call runs under the library's lock, and each
// font has its own FT_Size, which it activates again before each glyph because other sizes of the
// face may have been active in between.
class TFreeTypeFont final : public TFontInstance {
public:
    static std::shared_ptr<TFontInstance> Create(std::shared_ptr<TFtFace> face, const LOGFONTW& log,
                                                 const TFontFile& file, bool smooth, int width) {
        // The constructor is private so that a font exists only after Setup succeeds. A null
        // result makes RealizeFont fall back to the test font.
        std::shared_ptr<TFreeTypeFont> font(new TFreeTypeFont(std::move(face)));
        if (!font->Setup(log, file, smooth, width))
            return nullptr;
        return font;
    }

    // FSize is null when FT_New_Size failed, and nothing is released then.
    ~TFreeTypeFont() override {
        if (FSize) {
            std::lock_guard lock(FFace->Library->Lock);
            FT_Done_Size(FSize);
        }
    }

protected:
    TGlyph Render(char32_t c) override;

private:
    explicit TFreeTypeFont(std::shared_ptr<TFtFace> face) : FFace(std::move(face)) {}
    bool Setup(const LOGFONTW& log, const TFontFile& file, bool smooth, int width);

    std::shared_ptr<TFtFace> FFace;
    FT_Size FSize = nullptr;
    FT_Int32 FLoadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode FRenderMode = FT_RENDER_MODE_NORMAL;
    bool FEmbolden = false;
    bool FOblique = false;
    FT_Fixed FWidthScale = 0x10000;
};

bool TFreeTypeFont::Setup(const LOGFONTW& log, const TFontFile& file, bool smooth, int width) {
    std::lock_guard lock(FFace->Library->Lock);
    FT_Face face = FFace->Face;
    if (FT_New_Size(face, &FSize) != 0 || FT_Activate_Size(FSize) != 0)
        return false;
    // 2048 stands in when the face reports no units per em, so the divisions below never divide by
    // 0.
    const int upem = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // FreeType marks a missing OS/2 table with version 0xFFFF; the face's ascender and descender
    // then give the cell. The descender is negated because FreeType stores it as a negative
    // number.
    const long winAscent = os2 && os2->version != 0xFFFF ? os2->usWinAscent : face->ascender;
    const long winDescent = os2 && os2->version != 0xFFFF ? os2->usWinDescent : -face->descender;
    const long cellUnits = std::max(1L, winAscent + winDescent);
    // A negative height asks for the character height (the em), a positive one for the cell.
    const long requested = log.lfHeight == 0 ? 16 : log.lfHeight;
    // Example: lfHeight −16 gives 16 pixels to the em. lfHeight 16 with a 2400-unit cell and 2048
    // units to the em gives (32768 + 1200) / 2400 = 14. A height of 0 is treated as 16.
    long ppem = requested < 0 ? -static_cast<long long>(requested)
                              : (static_cast<long long>(requested) * upem + cellUnits / 2) / cellUnits;
    ppem = std::clamp(ppem, 1L, 2048L);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0)
        return false;
    // The width scales each hinted glyph and its advance; a narrower size would be hinted at a
    // whole number of pixels to the em and so miss the width asked for.
    FWidthScale = static_cast<FT_Fixed>((static_cast<long long>(width) * 0x10000 + 50) / 100);
    const int px = static_cast<int>(ppem);

    TEXTMETRICW& m = FMetrics;
    m.tmAscent = Scale(winAscent, px, upem);
    m.tmDescent = Scale(winDescent, px, upem);
    m.tmHeight = m.tmAscent + m.tmDescent;
    // The part of the cell above the em, never negative.
    m.tmInternalLeading = std::max(0, static_cast<int>(m.tmHeight) - px);
    if (hhea) {
        // The hhea line gap less the part of it the Windows cell already covers; hhea's Descender
        // is negative, so Ascender − Descender is its full height.
        const long gap = hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        m.tmExternalLeading = std::max(0, Scale(gap, px, upem));
    }
    m.tmMaxCharWidth = std::max(1, ScaleWidth(face->max_advance_width, px, upem, width));
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
        m.tmAveCharWidth = std::max(1, ScaleWidth(os2->xAvgCharWidth, px, upem, width));
    } else {
        // With no usable average width, the advance of 'x' under the width transform is used
        // instead, rounded from 26.6 fixed point.
        FT_Matrix widthScale{FWidthScale, 0, 0, 0x10000};
        FT_Set_Transform(face, &widthScale, nullptr);
        FT_Load_Char(face, 'x', FT_LOAD_DEFAULT);
        m.tmAveCharWidth = std::max(1, static_cast<int>((face->glyph->advance.x + 32) >> 6));
    }
    const int requestedWeight = log.lfWeight == 0 ? FW_NORMAL : log.lfWeight;
    m.tmWeight = requestedWeight;
    m.tmItalic = log.lfItalic ? 255 : 0;
    m.tmUnderlined = log.lfUnderline ? 255 : 0;
    m.tmStruckOut = log.lfStrikeOut ? 255 : 0;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    m.tmFirstChar = 0x20;
    m.tmLastChar = 0xFFFC;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    const BYTE family = fixed ? FF_MODERN : (log.lfPitchAndFamily & 0xF0) == FF_ROMAN ? FF_ROMAN : FF_SWISS;
    // The TMPF_FIXED_PITCH bit is set for variable-pitch faces, since the flag's meaning in
    // TEXTMETRIC is inverted.
    m.tmPitchAndFamily = static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | family);
    m.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;

    // FreeType gives the underline position as negative below the baseline; negating it makes a
    // downward offset of at least 1 pixel.
    Underline.Offset = std::max(1, Scale(-face->underline_position, px, upem));
    Underline.Thickness = std::max(1, Scale(face->underline_thickness, px, upem));
    if (os2 && os2->version != 0xFFFF) {
        // The strikeout position lies above the baseline, so its offset is negative. Without an
        // OS/2 table, a third of the ascent above the baseline is used.
        Strikeout.Offset = -Scale(os2->yStrikeoutPosition, px, upem);
        Strikeout.Thickness = std::max(1, Scale(os2->yStrikeoutSize, px, upem));
    } else {
        Strikeout.Offset = -m.tmAscent / 3;
        Strikeout.Thickness = Underline.Thickness;
    }

    // Bold is synthesised only when semibold or heavier is asked and the face found is lighter;
    // slant only when italic is asked and the face found is upright.
    FEmbolden = requestedWeight >= FW_SEMIBOLD && file.Weight < FW_SEMIBOLD;
    FOblique = log.lfItalic && !file.Italic;
    const bool mono = !smooth;
    // Embedded bitmaps are skipped so that every size comes from outlines. Without smoothing,
    // hinting targets 1-bit rendering as well.
    FLoadFlags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    FRenderMode = mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    return true;
}

TGlyph TFreeTypeFont::Render(char32_t c) {
    // Reached through TFontInstance::Glyph, which renders each code point once per font and keeps
    // the result.
    TGlyph glyph;
    if (c < 0x20)
        return glyph; // control characters take no room
    std::lock_guard lock(FFace->Library->Lock);
    FT_Face face = FFace->Face;
    // The shared face may hold another font's size; without reactivation the glyph would come out
    // at the wrong size.
    if (FT_Activate_Size(FSize) != 0)
        return glyph;
    FT_Matrix widthScale{FWidthScale, 0, 0, 0x10000}; // the face is shared: set for every glyph
    FT_Set_Transform(face, &widthScale, nullptr);
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FLoadFlags) != 0)
        return glyph;
    FT_GlyphSlot slot = face->glyph;
    if (FOblique)
        FT_GlyphSlot_Oblique(slot);
    if (FEmbolden)
        FT_GlyphSlot_Embolden(slot);
    // The advance is 26.6 fixed point, rounded to whole pixels: 640 + 32 shifted right by 6 gives
    // 10.
    glyph.Advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // If rendering fails, the glyph keeps its advance but has no bitmap.
    if (FT_Render_Glyph(slot, FRenderMode) != 0)
        return glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    glyph.Left = slot->bitmap_left;
    glyph.Top = slot->bitmap_top;
    glyph.Width = static_cast<int>(bitmap.width);
    glyph.Height = static_cast<int>(bitmap.rows);
    glyph.Coverage.assign(static_cast<size_t>(glyph.Width) * glyph.Height, 0);
    for (int y = 0; y < glyph.Height; ++y) {
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = glyph.Coverage.data() + static_cast<size_t>(y) * glyph.Width;
        for (int x = 0; x < glyph.Width; ++x)
            out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                                           : row[x];
    }
    if (glyph.Width > 0) {
        // Example: advance 10, left bearing 1 and bitmap width 7 give ABC widths 1, 7 and 2. A
        // glyph with no bitmap puts its whole advance in C.
        glyph.Widths.abcA = glyph.Left;
        glyph.Widths.abcB = static_cast<UINT>(glyph.Width);
        glyph.Widths.abcC = glyph.Advance - glyph.Left - glyph.Width;
    } else {
        glyph.Widths.abcC = glyph.Advance;
    }
    return glyph;
}

std::string FaceNameOf(const LOGFONTW& log) {
    // Reads up to LF_FACESIZE units or to the first null, whichever comes first.
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE && log.lfFaceName[i]; ++i)
        face += log.lfFaceName[i];
    return Utf16ToUtf8(face);
}

// The family asked of fontconfig for a logical font, at its own widths unless the face is mapped.
TFaceMapping FamilyFor(TTextState& state, const LOGFONTW& log) {
    // Order: a mapped face first, then the face name as given at full width, and with no face name
    // a DejaVu family chosen by pitch and family bits.
    const std::string face = FaceNameOf(log);
    const auto it = state.FaceMap.find(UpperAscii(face));
    if (it != state.FaceMap.end())
        return it->second;
    if (!face.empty())
        return {face};
    if ((log.lfPitchAndFamily & 0x0F) == FIXED_PITCH || (log.lfPitchAndFamily & 0xF0) == FF_MODERN)
        return {"DejaVu Sans Mono"};
    return {(log.lfPitchAndFamily & 0xF0) == FF_ROMAN ? "DejaVu Serif" : "DejaVu Sans"};
}

std::shared_ptr<TFtFace> LoadFace(TTextState& state, const TFontFile& file) {
    // Faces are cached by file and index and kept for the life of the state. A failed open is not
    // cached, so it is tried again on the next request.
    const std::string key = file.Path + "#" + std::to_string(file.Index);
    const auto it = state.Faces.find(key);
    if (it != state.Faces.end())
        return it->second;
    if (!state.Library->Library)
        return nullptr;
    FT_Face face = nullptr;
    {
        std::lock_guard lock(state.Library->Lock);
        if (FT_New_Face(state.Library->Library, file.Path.c_str(), file.Index, &face) != 0)
            return nullptr;
    }
    auto loaded = std::make_shared<TFtFace>(state.Library, face);
    state.Faces[key] = loaded;
    return loaded;
}

std::shared_ptr<TFontInstance> MakeFreeTypeFont(TTextState& state, const LOGFONTW& log) {
    const TFaceMapping mapping = FamilyFor(state, log);
    const std::string& family = mapping.Family;
    // Weight 0 means normal; other weights are held within 1 to 1000 before going to fontconfig.
    const int weight = log.lfWeight == 0 ? FW_NORMAL : std::clamp(static_cast<int>(log.lfWeight), 1, 1000);
    const bool monospace = (log.lfPitchAndFamily & 0x0F) == FIXED_PITCH;
    // Equal requests share one fontconfig answer, stored even when no file was found, so
    // fontconfig is asked once per family, weight, slant and spacing.
    const std::string request = family + "|" + std::to_string(weight) + "|" + (log.lfItalic ? "i" : "r") +
                                (monospace ? "m" : "");
    auto match = state.Matches.find(request);
    if (match == state.Matches.end())
        match = state.Matches.emplace(request, MatchFontFile(family, weight, log.lfItalic != 0, monospace)).first;
    if (match->second.Path.empty())
        return nullptr;
    auto face = LoadFace(state, match->second);
    if (!face)
        return nullptr;
    // The font's quality can force smoothing on or off; any other quality follows the context
    // setting.
    bool smooth = state.Smoothing;
    if (log.lfQuality == NONANTIALIASED_QUALITY)
        smooth = false;
    else if (log.lfQuality == ANTIALIASED_QUALITY || log.lfQuality == CLEARTYPE_QUALITY)
        smooth = true;
    return TFreeTypeFont::Create(std::move(face), log, match->second, smooth, mapping.Width);
}

std::string FontKey(const LOGFONTW& log) {
    // Every byte of the LOGFONTW is part of the key, so fonts that differ in any field, escapement
    // or underline for example, are realised and cached apart.
    std::string key(reinterpret_cast<const char*>(&log), sizeof log);
    return key;
}

int QuarterTurns(LONG escapement) {
    // Escapement is in tenths of a degree, rounded to the nearest quarter turn and brought into 0
    // to 3. Example: 2700 gives 3, −900 gives 3, and 450 rounds to 1.
    long turns = std::lround(static_cast<double>(escapement) / 900.0) % 4;
    return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

} // namespace

// ---- Font instances -------------------------------------------------------------------------------

const TGlyph& TFontInstance::Glyph(char32_t c) {
    std::lock_guard lock(FLock);
    auto it = FGlyphs.find(c);
    if (it == FGlyphs.end())
        it = FGlyphs.emplace(c, Render(c)).first;
    return it->second;
}

std::vector<int> TFontInstance::Advances(const char16_t* text, int count) {
    // Each code point's advance goes on its first unit, and the second unit of a pair stays 0, so
    // the entries add up to the run's width. A negative count gives an empty vector.
    std::vector<int> advances(static_cast<size_t>(std::max(count, 0)), 0);
    for (int i = 0; i < count;) {
        int units = 1;
        const char32_t c = CodePointAt(text, count, i, &units);
        advances[static_cast<size_t>(i)] = Glyph(c).Advance;
        i += units;
    }
    return advances;
}

// A high surrogate followed by a low one makes one code point: D83D DE00 gives U+1F600. An
// unpaired surrogate is returned as it is, as one unit.
char32_t CodePointAt(const char16_t* text, int count, int i, int* units) {
    const char16_t c = text[i];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        *units = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return c;
}

std::shared_ptr<TFontInstance> RealizeFont(const LOGFONTW& requested) {
    LOGFONTW log = requested;
    // Whatever follows the face name's end must not make a different font.
    bool ended = false;
    // Units after the first null are zeroed, so two requests naming the same face get the same
    // cache key.
    for (char16_t& c : log.lfFaceName) {
        ended = ended || c == 0;
        if (ended)
            c = 0;
    }
    // Ends the name even when all LF_FACESIZE units were non-null.
    log.lfFaceName[LF_FACESIZE - 1] = 0;
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    const std::string key = FontKey(log);
    const auto it = state.Fonts.find(key);
    if (it != state.Fonts.end())
        return it->second;
    std::shared_ptr<TFontInstance> font;
    if (state.TestFont.ForAllFaces || IsTestFace(log))
        font = MakeTestFont(log, state.TestFont);
    else
        font = MakeFreeTypeFont(state, log);
    if (!font) // nothing installed answers: layout still works with the test font's metrics
        font = MakeTestFont(log, state.TestFont);
    // These flags are set on the realised instance and are part of its cache key, so the cached
    // font always matches them.
    font->Underlined = log.lfUnderline != 0;
    font->StruckOut = log.lfStrikeOut != 0;
    font->Turns = QuarterTurns(log.lfEscapement);
    // At the limit the whole cache is emptied rather than trimmed.
    if (state.Fonts.size() >= kFontCacheLimit)
        state.Fonts.clear(); // fonts in use live on in their holders
    state.Fonts[key] = font;
    return font;
}

// A DC with no font selected gets the font of a value-initialised LOGFONTW: height 16 and the
// family picked by FamilyFor.
std::shared_ptr<TFontInstance> FontOf(const gdi::TGdiDC& dc) {
    static const LOGFONTW kNoFont{};
    return RealizeFont(dc.State.Font ? dc.State.Font->Log : kNoFont);
}

// ---- Settings -------------------------------------------------------------------------------------

void SetFaceMapping(const std::u16string& face, const std::string& family, int width) {
    // Realised fonts are dropped so that the next realisation uses the new mapping; cached matches
    // and faces stay, since they are keyed by family and file. The width is held within 1 to 1000
    // percent.
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    state.FaceMap[UpperAscii(Utf16ToUtf8(face))] = {family, std::clamp(width, 1, 1000)};
    state.Fonts.clear();
}

void RemoveFaceMapping(const std::u16string& face) {
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    state.FaceMap.erase(UpperAscii(Utf16ToUtf8(face)));
    state.Fonts.clear();
}

std::string MappedFamily(const std::u16string& face) {
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    const auto it = state.FaceMap.find(UpperAscii(Utf16ToUtf8(face)));
    return it == state.FaceMap.end() ? std::string() : it->second.Family;
}

// Smoothing is fixed in each font by Setup, so realised fonts are dropped; faces and matches do
// not depend on it.
void SetFontSmoothing(bool on) {
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    state.Smoothing = on;
    state.Fonts.clear();
}

bool GetFontSmoothing() {
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    return state.Smoothing;
}

// Realised fonts are dropped because test settings can decide which faces become test fonts.
void SetTestFontSettings(const TTestFontSettings& settings) {
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    state.TestFont = settings;
    state.Fonts.clear();
}

TTestFontSettings GetTestFontSettings() {
    TTextState& state = State();
    std::lock_guard lock(state.Lock);
    return state.TestFont;
}

void ResetTextContext() {
    // Replaces the whole state, so face mappings return to the defaults and all caches start
    // empty; fonts still held elsewhere keep their faces through their own shared pointers.
    auto& holder = CurrentContext().Extension<TTextHolder>();
    holder.State = std::make_unique<TTextState>();
}

} // namespace os::text
