// Fonts and text through device contexts: the text metrics, extents and character widths of the
// selected font, text output with alignment, clipping and opaque backgrounds, formatted text in a
// rectangle (word breaks, ellipses, accelerator prefixes, tabs), and the character classes the edits
// ask for. Fonts are found through fontconfig and drawn with FreeType; a built-in test font with fixed
// metrics serves layout tests.
#pragma once

#include "os/gdi/Gdi.h"

#include <map>
#include <string>

namespace os {

// ---- Records --------------------------------------------------------------------------------

struct TEXTMETRICW {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
    LONG tmDigitizedAspectX = 0;
    LONG tmDigitizedAspectY = 0;
    char16_t tmFirstChar = 0;
    char16_t tmLastChar = 0;
    char16_t tmDefaultChar = 0;
    char16_t tmBreakChar = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
};
using TEXTMETRIC = TEXTMETRICW;

// Widths of a character: the space before its ink, the ink, the space after it.
struct ABC {
    int abcA = 0;
    UINT abcB = 0;
    int abcC = 0;
};

// ---- Constants ------------------------------------------------------------------------------

// tmPitchAndFamily: note that TMPF_FIXED_PITCH set means a variable-pitch font.
constexpr BYTE TMPF_FIXED_PITCH = 0x01, TMPF_VECTOR = 0x02, TMPF_TRUETYPE = 0x04, TMPF_DEVICE = 0x08;

// Font weights.
constexpr LONG FW_DONTCARE = 0, FW_THIN = 100, FW_EXTRALIGHT = 200, FW_LIGHT = 300, FW_NORMAL = 400,
               FW_MEDIUM = 500, FW_SEMIBOLD = 600, FW_BOLD = 700, FW_EXTRABOLD = 800, FW_HEAVY = 900;

// Character sets.
constexpr BYTE ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, SHIFTJIS_CHARSET = 128,
               HANGUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136, GREEK_CHARSET = 161,
               TURKISH_CHARSET = 162, HEBREW_CHARSET = 177, ARABIC_CHARSET = 178, BALTIC_CHARSET = 186,
               RUSSIAN_CHARSET = 204, THAI_CHARSET = 222, EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255;

// Pitch (low bits of lfPitchAndFamily) and family (high bits).
constexpr BYTE DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40,
               FF_DECORATIVE = 0x50;

// Output quality: NONANTIALIASED_QUALITY draws hard edges whatever the smoothing setting says;
// ANTIALIASED_QUALITY and CLEARTYPE_QUALITY always smooth (in grey).
constexpr BYTE DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3,
               ANTIALIASED_QUALITY = 4, CLEARTYPE_QUALITY = 5;

// ExtTextOut options.
constexpr UINT ETO_OPAQUE = 0x0002, ETO_CLIPPED = 0x0004;

// DrawText formats. With DT_TABSTOP the tab length in characters is taken from bits 8..15, which
// then carry no other flags.
constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
               DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
               DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
               DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
               DT_END_ELLIPSIS = 0x8000, DT_WORD_ELLIPSIS = 0x40000;

// Character classes (GetStringTypeW with CT_CTYPE1).
constexpr DWORD CT_CTYPE1 = 0x1;
constexpr WORD C1_UPPER = 0x001, C1_LOWER = 0x002, C1_DIGIT = 0x004, C1_SPACE = 0x008, C1_PUNCT = 0x010,
               C1_CNTRL = 0x020, C1_BLANK = 0x040, C1_XDIGIT = 0x080, C1_ALPHA = 0x100, C1_DEFINED = 0x200;

// ---- Calls ----------------------------------------------------------------------------------

// The metrics of the context's selected font; FALSE for an invalid context.
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
inline BOOL GetTextMetrics(HDC hdc, TEXTMETRICW* metrics) { return GetTextMetricsW(hdc, metrics); }

// Width (the sum of the advance widths, plus the font's overhang) and height (tmHeight) of the first
// `count` characters. The 8-bit forms take UTF-8 text and count its bytes.
BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size);
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size);
// As GetTextExtentPoint32W; also the extent of the first 1, 2, ... characters in dx (when given,
// `count` entries, without overhang) and, when fit is given, how many characters fit in maxExtent.
BOOL GetTextExtentExPointW(HDC hdc, const char16_t* text, int count, int maxExtent, int* fit, int* dx, SIZE* size);
// The widths of the characters first..last; FALSE for a font without outlines (TMPF_TRUETYPE clear).
BOOL GetCharABCWidthsW(HDC hdc, UINT first, UINT last, ABC* widths);

// Draws text at (x, y) in the text colour with the context's text alignment, on a background of the
// background colour in OPAQUE mode; TA_UPDATECP starts at and advances the current position.
BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count);
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count);
// As TextOutW; ETO_OPAQUE fills `rect` with the background colour first, ETO_CLIPPED keeps the text
// inside it; dx, when given, holds the advance of each character.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, const char16_t* text, UINT count,
                 const INT* dx);

// Formats text in a rectangle. count -1 takes the text up to its terminating zero. Returns the height
// of the text (with DT_VCENTER or DT_BOTTOM on a single line: from the rectangle's top to the bottom
// of the text); with DT_CALCRECT nothing is drawn and the rectangle's right and bottom are set to the
// extent of the text. A word longer than a line keeps its line to itself and is not broken, unless an
// ellipsis flag shortens it. 0 for an empty text or an invalid context.
int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, UINT format);
int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format);

// Character classes of `count` UTF-16 units (a negative count: up to and including the terminating
// zero). Only CT_CTYPE1 is known; FALSE otherwise.
BOOL GetStringTypeW(DWORD infoType, const char16_t* text, int count, WORD* types);

} // namespace os

namespace os::text {

// ---- Settings of the current context ---------------------------------------------------------

// The installed family that a face name stands for, the name compared ignoring letter case, and the
// width in percent at which the family sets text in its place (1 to 1000). At start "Tahoma",
// "MS Sans Serif", "Microsoft Sans Serif", "Segoe UI", "Trebuchet MS", "Sans Serif", "System" and
// "MS Shell Dlg" stand for "DejaVu Sans" at 89 percent, "Arial" for it at 94 and "Arial Narrow"
// at 78; "Courier New", "Courier", "Fixedsys" and "Terminal" for "DejaVu Sans Mono" at 100;
// "Times New Roman" for "DejaVu Serif" at 86: each about as wide as the face it stands for. A
// face without a mapping is asked of fontconfig by its own name and keeps its widths.
void SetFaceMapping(const std::u16string& face, const std::string& family, int width = 100);
void RemoveFaceMapping(const std::u16string& face);
std::string MappedFamily(const std::u16string& face);

// Grey smoothing of glyph edges, as the system's standard font smoothing draws them (on at start).
void SetFontSmoothing(bool on);
bool GetFontSmoothing();

// The built-in test font: every character cell is tmHeight high with the ascent at 13/16 of it, no
// leadings; a visible character is a solid box over its B width from 3/16 of the cell down to the
// baseline; characters below U+0020 have no width. Widths are given for a 16-pixel cell (the default
// is A 0, B 7, C 1 for every character) and scale with the cell height, rounded.
constexpr char16_t kTestFontFace[] = u"Gorvik Test";
struct TTestFontSettings {
    std::map<char16_t, ABC> Widths; // per character, for a 16-pixel cell
    int Overhang = 0;               // tmOverhang for a 16-pixel cell
    bool TrueType = true;           // TMPF_TRUETYPE, and whether GetCharABCWidthsW answers
    bool ForAllFaces = false;       // every font is the test font, whatever its face
};
void SetTestFontSettings(const TTestFontSettings& settings);
TTestFontSettings GetTestFontSettings();

// Back to the settings at start, with empty font caches. For tests.
void ResetTextContext();

} // namespace os::text
