// Colours and their names, fonts, pens, brushes and the canvas.
#include "vcl/Graphics.h"

#include "vcl/TypInfo.h"

#include "os/Modules.h"
#include "os/SystemInfo.h"
#include "os/text/Text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace vcl {

// ---- Colours -------------------------------------------------------------------------------------

os::COLORREF ColorToRGB(TColor color) {
    // Negative values denote system colours, and the low byte is the index handed to GetSysColor;
    // for example, any negative value ending in 0x0F asks for system colour 15. Non-negative
    // values are already RGB and are returned unchanged.
    if (color < 0)
        return os::GetSysColor(color & 0xFF);
    return static_cast<os::COLORREF>(color);
}

namespace {

// Pairs a colour value with its identifier text so one table serves both name-to-value and
// value-to-name lookups.
struct TColorName {
    TColor Value;
    const char* Name;
};

// Both lookups scan this table from the start and stop at the first match, so entry order decides
// which name wins if two entries share a value.
constexpr std::array kColorNames = {
    TColorName{clBlack, "clBlack"},
    TColorName{clMaroon, "clMaroon"},
    TColorName{clGreen, "clGreen"},
    TColorName{clOlive, "clOlive"},
    TColorName{clNavy, "clNavy"},
    TColorName{clPurple, "clPurple"},
    TColorName{clTeal, "clTeal"},
    TColorName{clGray, "clGray"},
    TColorName{clSilver, "clSilver"},
    TColorName{clRed, "clRed"},
    TColorName{clLime, "clLime"},
    TColorName{clYellow, "clYellow"},
    TColorName{clBlue, "clBlue"},
    TColorName{clFuchsia, "clFuchsia"},
    TColorName{clAqua, "clAqua"},
    TColorName{clWhite, "clWhite"},
    TColorName{clMoneyGreen, "clMoneyGreen"},
    TColorName{clSkyBlue, "clSkyBlue"},
    TColorName{clCream, "clCream"},
    TColorName{clMedGray, "clMedGray"},
    TColorName{clActiveBorder, "clActiveBorder"},
    TColorName{clActiveCaption, "clActiveCaption"},
    TColorName{clAppWorkSpace, "clAppWorkSpace"},
    TColorName{clBackground, "clBackground"},
    TColorName{clBtnFace, "clBtnFace"},
    TColorName{clBtnHighlight, "clBtnHighlight"},
    TColorName{clBtnShadow, "clBtnShadow"},
    TColorName{clBtnText, "clBtnText"},
    TColorName{clCaptionText, "clCaptionText"},
    TColorName{clDefault, "clDefault"},
    TColorName{clGradientActiveCaption, "clGradientActiveCaption"},
    TColorName{clGradientInactiveCaption, "clGradientInactiveCaption"},
    TColorName{clGrayText, "clGrayText"},
    TColorName{clHighlight, "clHighlight"},
    TColorName{clHighlightText, "clHighlightText"},
    TColorName{clHotLight, "clHotLight"},
    TColorName{clInactiveBorder, "clInactiveBorder"},
    TColorName{clInactiveCaption, "clInactiveCaption"},
    TColorName{clInactiveCaptionText, "clInactiveCaptionText"},
    TColorName{clInfoBk, "clInfoBk"},
    TColorName{clInfoText, "clInfoText"},
    TColorName{clMenu, "clMenu"},
    TColorName{clMenuBar, "clMenuBar"},
    TColorName{clMenuHighlight, "clMenuHighlight"},
    TColorName{clMenuText, "clMenuText"},
    TColorName{clNone, "clNone"},
    TColorName{clScrollBar, "clScrollBar"},
    TColorName{cl3DDkShadow, "cl3DDkShadow"},
    TColorName{cl3DLight, "cl3DLight"},
    TColorName{clWindow, "clWindow"},
    TColorName{clWindowFrame, "clWindowFrame"},
    TColorName{clWindowText, "clWindowText"},
};

// A function-local static is built on its first call, so the filter exists even when used during
// other static initialisation. It stays empty until SetColorToIdentFilter assigns it.
std::function<TColor(TColor)>& ColorToIdentFilter() {
    static std::function<TColor(TColor)> filter;
    return filter;
}

} // namespace

// The new filter applies to every later ColorToIdent call, and through it to ColorToString.
// Passing an empty function turns the mapping off.
void SetColorToIdentFilter(std::function<TColor(TColor)> filter) { ColorToIdentFilter() = std::move(filter); }

// The filter remaps the colour before the search, so the returned name can belong to a different
// value than the one passed in. When nothing matches, ident is left untouched and false is
// returned.
bool ColorToIdent(TColor color, std::string& ident) {
    if (ColorToIdentFilter())
        color = ColorToIdentFilter()(color);
    for (const TColorName& entry : kColorNames)
        if (entry.Value == color) {
            ident = entry.Name;
            return true;
        }
    return false;
}

// Matching is case-insensitive through SameText, so "CLRED" finds clRed. The filter is not applied
// here, and on failure color keeps its old value.
bool IdentToColor(const std::string& ident, TColor& color) {
    for (const TColorName& entry : kColorNames)
        if (rtl::SameText(entry.Name, ident)) {
            color = entry.Value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident))
        return ident;
    // Unnamed colours are written as '$' followed by hex digits of the 32-bit pattern, so negative
    // system colours show their unsigned bits.
    return '$' + rtl::IntToHex(static_cast<uint32_t>(color), 8);
}

TColor StringToColor(const std::string& text) {
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    // Text that is not a known name is handed to StrToInt, whose parsing and failure behaviour
    // decide the result.
    return rtl::StrToInt(text);
}

// ---- Graphics objects ------------------------------------------------------------------------------

void TGraphicsObject::Changed() {
    // Only one subscriber is notified. TCanvas installs one on each of its font, pen and brush so
    // that it drops them from its device context.
    if (OnChange)
        OnChange(this);
}

// Every new TFont copies these shared defaults when it is constructed, so changing them affects
// only fonts created afterwards.
TFontData& DefFontData() {
    static TFontData data;
    return data;
}

TFontCharset GetDefFontCharSet() {
    // Primary language -> the character set of the code page the system uses for it.
    static constexpr std::pair<uint16_t, TFontCharset> kCharsets[] = {
        {0x11, 128}, {0x12, 129}, {0x08, 161}, {0x1F, 162}, {0x0D, 177}, {0x01, 178}, {0x25, 186},
        {0x26, 186}, {0x27, 186}, {0x19, 204}, {0x22, 204}, {0x23, 204}, {0x02, 204}, {0x1E, 222},
        {0x05, 238}, {0x0E, 238}, {0x15, 238}, {0x18, 238}, {0x1A, 238}, {0x1B, 238}, {0x24, 238},
    };
    const os::LANGID language = os::GetSystemDefaultLangID();
    // In a LANGID the low 10 bits are the primary language and the bits above them, read with >>
    // 10, are the sublanguage. For example, 0x0404 gives primary 0x04 and sublanguage 1, so it
    // returns 136, while 0x0804 gives sublanguage 2 and returns 134.
    const uint16_t primary = language & 0x3FF;
    if (primary == 0x04) // Chinese: traditional for Taiwan, Hong Kong and Macao, else simplified
        return (language >> 10) == 0x01 || (language >> 10) == 0x03 || (language >> 10) == 0x05 ? 136 : 134;
    for (const auto& [id, charset] : kCharsets)
        if (id == primary)
            return charset;
    // Languages not listed, and those in the table, otherwise fall back to charset 0.
    return 0;
}

// Only name, height, style, charset and pitch come from the defaults; colour and pixels-per-inch
// keep their member initialisers.
TFont::TFont()
    : FName(DefFontData().Name), FHeight(DefFontData().Height), FStyle(DefFontData().Style),
      FCharset(DefFontData().Charset), FPitch(DefFontData().Pitch) {}

TFont::~TFont() { FreeHandle(); }

// GetHandle creates FHandle lazily. Deleting it and nulling the pointer makes the next GetHandle
// rebuild the font from the current fields and prevents a second delete.
void TFont::FreeHandle() {
    if (FHandle)
        os::DeleteObject(FHandle);
    FHandle = nullptr;
}

// The handle is freed before the copy so the copied fields take effect on the next GetHandle.
// Pixels-per-inch is copied too, so Size reads the same on both fonts. Changed fires once, after
// every field is set, and non-font sources go to the base Assign.
void TFont::Assign(TPersistent* source) {
    if (auto* font = dynamic_cast<TFont*>(source)) {
        FreeHandle();
        FName = font->FName;
        FHeight = font->FHeight;
        FStyle = font->FStyle;
        FColor = font->FColor;
        FCharset = font->FCharset;
        FPitch = font->FPitch;
        FPixelsPerInch = font->FPixelsPerInch;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TFont::GetPublishedProperties(TPropertyList& list) const {
    // The table is built once and shared by every TFont. Size and Height both read and write
    // FHeight, and Style is exposed as integer bits.
    static const std::vector<TPropInfo> table = {
        OrdProp<TFont, TFontCharset>("Charset", &TFont::GetCharset, &TFont::SetCharset),
        OrdProp<TFont, TColor>("Color", &TFont::GetColor, &TFont::SetColor),
        OrdProp<TFont, int>("Height", &TFont::GetHeight, &TFont::SetHeight),
        StrProp<TFont>("Name", &TFont::GetName, &TFont::SetName),
        OrdProp<TFont, int>("Size", &TFont::GetSize, &TFont::SetSize),
        OrdProp<TFont, int64_t>("Style", &TFont::GetStyleBits, &TFont::SetStyleBits),
    };
    list.Append(table);
}

os::LOGFONTW TFont::GetLogFont() const {
    os::LOGFONTW log;
    log.lfHeight = FHeight;
    // Weight collapses to bold or normal. SetHandle maps it back by treating any weight at or
    // above FW_BOLD as bold.
    log.lfWeight = FStyle.Contains(fsBold) ? os::FW_BOLD : os::FW_NORMAL;
    log.lfItalic = FStyle.Contains(fsItalic) ? 1 : 0;
    log.lfUnderline = FStyle.Contains(fsUnderline) ? 1 : 0;
    log.lfStrikeOut = FStyle.Contains(fsStrikeOut) ? 1 : 0;
    log.lfCharSet = FCharset;
    log.lfQuality = os::DEFAULT_QUALITY;
    log.lfPitchAndFamily = FPitch == TFontPitch::fpFixed      ? os::FIXED_PITCH
                           : FPitch == TFontPitch::fpVariable ? os::VARIABLE_PITCH
                                                              : os::DEFAULT_PITCH;
    // A face name of "Default", in any letter case, stands for the shared default font's name.
    const std::u16string face = rtl::Utf8ToUtf16(rtl::SameText(FName, "Default") ? DefFontData().Name : FName);
    // The face name is cut to LF_FACESIZE-1 UTF-16 units to leave room for the terminator. If
    // LF_FACESIZE is 32, a 40-unit name keeps its first 31 units.
    const size_t n = std::min<size_t>(face.size(), os::LF_FACESIZE - 1);
    std::copy_n(face.begin(), n, log.lfFaceName);
    log.lfFaceName[n] = 0;
    return log;
}

// This is a const method but caches FHandle, and the cached font is reused until a setter or
// Assign frees it.
os::HFONT TFont::GetHandle() const {
    if (!FHandle) {
        const os::LOGFONTW log = GetLogFont();
        FHandle = os::CreateFontIndirectW(&log);
    }
    return FHandle;
}

void TFont::SetHandle(os::HFONT handle) {
    os::LOGFONTW log;
    // A null handle, or one GetObject cannot describe, is ignored and leaves the font unchanged.
    // Otherwise the font takes the handle over, and FreeHandle or the destructor later deletes it.
    // Colour and pixels-per-inch are not touched.
    if (!handle || os::GetObject(handle, sizeof log, &log) == 0)
        return;
    // Adopting the handle already held must not delete it.
    if (handle != FHandle)
        FreeHandle();
    FHandle = handle;
    FHeight = log.lfHeight;
    FStyle = TFontStyles();
    if (log.lfWeight >= os::FW_BOLD)
        FStyle.Include(fsBold);
    if (log.lfItalic)
        FStyle.Include(fsItalic);
    if (log.lfUnderline)
        FStyle.Include(fsUnderline);
    if (log.lfStrikeOut)
        FStyle.Include(fsStrikeOut);
    FCharset = log.lfCharSet;
    // The low two bits of lfPitchAndFamily carry the pitch; the family bits above them are
    // dropped.
    const int pitch = log.lfPitchAndFamily & 0x03;
    FPitch = pitch == os::FIXED_PITCH      ? TFontPitch::fpFixed
             : pitch == os::VARIABLE_PITCH ? TFontPitch::fpVariable
                                           : TFontPitch::fpDefault;
    size_t length = 0;
    // The face array may be full with no terminator, so the scan is bounded by LF_FACESIZE.
    while (length < static_cast<size_t>(os::LF_FACESIZE) && log.lfFaceName[length])
        ++length;
    FName = rtl::Utf16ToUtf8(std::u16string(log.lfFaceName, length));
    Changed();
}

void TFont::SetName(const std::string& name) {
    // Empty names are rejected, so a font always keeps a non-empty name once it has one.
    if (name.empty() || name == FName)
        return;
    FreeHandle();
    FName = name;
    Changed();
}

// This converts pixel height to points. For example, FHeight -16 at 96 ppi gives MulDiv(-16, 72,
// 96) = -12, negated to 12 points. A positive height therefore reads as a negative size.
int TFont::GetSize() const { return -rtl::MulDiv(FHeight, 72, FPixelsPerInch); }

// For example, size 12 at 96 ppi gives MulDiv(12, 96, 72) = 16, so the height is set to -16.
void TFont::SetSize(int size) { SetHeight(-rtl::MulDiv(size, FPixelsPerInch, 72)); }

void TFont::SetHeight(int height) {
    if (height == FHeight)
        return;
    FreeHandle();
    FHeight = height;
    Changed();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == FStyle)
        return;
    FreeHandle();
    FStyle = style;
    Changed();
}

// Colour is not part of the font handle, so the handle is kept; the canvas applies the colour with
// SetTextColor when it reselects the font.
void TFont::SetColor(TColor color) {
    if (color == FColor)
        return;
    FColor = color;
    Changed();
}

void TFont::SetCharset(TFontCharset charset) {
    if (charset == FCharset)
        return;
    FreeHandle();
    FCharset = charset;
    Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
    if (pitch == FPitch)
        return;
    FreeHandle();
    FPitch = pitch;
    Changed();
}

// ---- Pens ------------------------------------------------------------------------------------------

TPen::~TPen() { FreeHandle(); }

void TPen::FreeHandle() {
    if (FHandle)
        os::DeleteObject(FHandle);
    FHandle = nullptr;
}

// Mode is copied along with the handle fields even though it is not part of the handle.
void TPen::Assign(TPersistent* source) {
    if (auto* pen = dynamic_cast<TPen*>(source)) {
        FreeHandle();
        FColor = pen->FColor;
        FWidth = pen->FWidth;
        FStyle = pen->FStyle;
        FMode = pen->FMode;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

os::HPEN TPen::GetHandle() const {
    if (!FHandle) {
        // This array is indexed by the TPenStyle ordinal, so the enum must list its seven styles
        // in this order.
        static constexpr std::array<int, 7> kStyles = {os::PS_SOLID,      os::PS_DASH, os::PS_DOT,
                                                       os::PS_DASHDOT,    os::PS_DASHDOTDOT,
                                                       os::PS_NULL,       os::PS_INSIDEFRAME};
        FHandle = os::CreatePen(kStyles[static_cast<size_t>(FStyle)], FWidth, ColorToRGB(FColor));
    }
    return FHandle;
}

void TPen::SetColor(TColor color) {
    if (color == FColor)
        return;
    FreeHandle();
    FColor = color;
    Changed();
}

void TPen::SetWidth(int width) {
    // Negative widths are ignored and leave the pen unchanged.
    if (width < 0 || width == FWidth)
        return;
    FreeHandle();
    FWidth = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == FStyle)
        return;
    FreeHandle();
    FStyle = style;
    Changed();
}

// Mode is applied by the canvas through SetROP2, not built into the handle, so the handle survives
// a mode change.
void TPen::SetMode(TPenMode mode) {
    if (mode == FMode)
        return;
    FMode = mode;
    Changed();
}

// ---- Brushes ---------------------------------------------------------------------------------------

TBrush::~TBrush() { FreeHandle(); }

void TBrush::FreeHandle() {
    if (FHandle)
        os::DeleteObject(FHandle);
    FHandle = nullptr;
}

void TBrush::Assign(TPersistent* source) {
    if (auto* brush = dynamic_cast<TBrush*>(source)) {
        FreeHandle();
        FColor = brush->FColor;
        FStyle = brush->FStyle;
        // Only the pointer is copied, so both brushes then refer to the same bitmap, which neither
        // of them owns.
        FBitmap = brush->FBitmap;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

os::HBRUSH TBrush::GetHandle() const {
    if (!FHandle) {
        // A non-empty bitmap produces a pattern brush whatever the style or colour. bsClear
        // produces a null brush, and every other style produces a solid brush of FColor.
        if (FBitmap && !FBitmap->GetEmpty()) {
            FHandle = os::CreatePatternBrush(FBitmap->GetHandle());
        } else if (FStyle == TBrushStyle::bsClear) {
            os::LOGBRUSH log;
            log.lbStyle = os::BS_NULL;
            FHandle = os::CreateBrushIndirect(&log);
        } else {
            FHandle = os::CreateSolidBrush(ColorToRGB(FColor));
        }
    }
    return FHandle;
}

void TBrush::SetColor(TColor color) {
    // Setting a colour on a clear brush always makes it solid, even with the same colour. For
    // example, a clear brush holding clRed given SetColor(clRed) becomes solid red.
    if (color == FColor && FStyle != TBrushStyle::bsClear)
        return;
    FreeHandle();
    FColor = color;
    if (FStyle == TBrushStyle::bsClear)
        FStyle = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
    if (style == FStyle)
        return;
    FreeHandle();
    FStyle = style;
    Changed();
}

void TBrush::SetBitmap(TBitmap* bitmap) {
    // There is no equality check, so every call frees the handle and notifies. Passing nullptr
    // falls back to the style and colour.
    FreeHandle();
    FBitmap = bitmap;
    Changed();
}

// ---- Canvas ----------------------------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    // Each owned object's change clears its valid flag so the next RequiredState reselects it. The
    // stock object replaces it in the device context meanwhile. The objects are owned through
    // unique_ptr, so these lambdas capturing this never outlive the canvas.
    FFont->OnChange = [this](TObject*) {
        if (FState.Contains(csFontValid)) {
            FState.Exclude(csFontValid);
            os::SelectObject(FHandle, os::GetStockObject(os::SYSTEM_FONT));
        }
    };
    FPen->OnChange = [this](TObject*) {
        if (FState.Contains(csPenValid)) {
            FState.Exclude(csPenValid);
            os::SelectObject(FHandle, os::GetStockObject(os::BLACK_PEN));
        }
    };
    FBrush->OnChange = [this](TObject*) {
        if (FState.Contains(csBrushValid)) {
            FState.Exclude(csBrushValid);
            os::SelectObject(FHandle, os::GetStockObject(os::HOLLOW_BRUSH));
        }
    };
}

// Detaching through SetHandle restores the stock objects in the context; the context itself is not
// released here.
TCanvas::~TCanvas() { SetHandle(nullptr); }

// Callers get the raw context with font, pen and brush all selected, so their own GDI calls see
// the canvas settings. Changing fires because they may draw.
os::HDC TCanvas::GetHandle() {
    Changing();
    RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
    return FHandle;
}

void TCanvas::SetHandle(os::HDC handle) {
    if (FHandle == handle)
        return;
    if (FHandle) {
        // The old context gets stock objects back, and its current position is saved in FPenPos.
        // The next context is moved to that position, so the pen position carries over between
        // handles.
        DeselectHandles();
        FPenPos = GetPenPos();
        FHandle = nullptr;
        FState.Exclude(csHandleValid);
    }
    if (handle) {
        // Only the handle flag is set. Font, pen and brush were cleared by DeselectHandles and are
        // selected lazily on first use.
        FState.Include(csHandleValid);
        FHandle = handle;
        os::MoveToEx(FHandle, FPenPos.x, FPenPos.y, nullptr);
    }
}

void TCanvas::DeselectHandles() {
    // Nothing is done when there is no context, or when csHandleValid is the only flag set.
    if (!FHandle || (FState - TCanvasState{csHandleValid}).Empty())
        return;
    os::SelectObject(FHandle, os::GetStockObject(os::BLACK_PEN));
    os::SelectObject(FHandle, os::GetStockObject(os::HOLLOW_BRUSH));
    os::SelectObject(FHandle, os::GetStockObject(os::SYSTEM_FONT));
    FState = FState - TCanvasState{csPenValid, csBrushValid, csFontValid};
}

// Refresh makes the next drawing call reselect font, pen and brush from their current settings.
void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::RequiredState(TCanvasState required) {
    // Only the missing parts are created. The handle comes first because the font, pen and brush
    // are selected into it.
    const TCanvasState needed = required - FState;
    if (needed.Empty())
        return;
    if (needed.Contains(csHandleValid)) {
        CreateHandle();
        // If CreateHandle leaves FHandle null, this throws before anything is selected.
        if (!FHandle)
            throw EInvalidOperation("Canvas does not allow drawing");
    }
    if (needed.Contains(csFontValid))
        CreateFont();
    if (needed.Contains(csPenValid))
        CreatePen();
    if (needed.Contains(csBrushValid))
        CreateBrush();
}

void TCanvas::CreateFont() {
    os::SelectObject(FHandle, FFont->GetHandle());
    // Text colour comes from the font here. A font colour change clears csFontValid, so it is
    // reapplied on the next use.
    os::SetTextColor(FHandle, ColorToRGB(FFont->GetColor()));
    FState.Include(csFontValid);
}

void TCanvas::CreatePen() {
    // This array is indexed by the TPenMode ordinal, so the enum must list its sixteen modes in
    // this order.
    static constexpr std::array<int, 16> kModes = {
        os::R2_BLACK,         os::R2_WHITE,      os::R2_NOP,          os::R2_NOT,
        os::R2_COPYPEN,       os::R2_NOTCOPYPEN, os::R2_MERGEPENNOT,  os::R2_MASKPENNOT,
        os::R2_MERGENOTPEN,   os::R2_MASKNOTPEN, os::R2_MERGEPEN,     os::R2_NOTMERGEPEN,
        os::R2_MASKPEN,       os::R2_NOTMASKPEN, os::R2_XORPEN,       os::R2_NOTXORPEN};
    os::SelectObject(FHandle, FPen->GetHandle());
    os::SetROP2(FHandle, kModes[static_cast<size_t>(FPen->GetMode())]);
    FState.Include(csPenValid);
}

void TCanvas::CreateBrush() {
    os::SelectObject(FHandle, FBrush->GetHandle());
    // Solid brushes paint the background opaquely in their own colour. Other styles use
    // transparent mode with the inverted RGB masked to 24 bits; for example, 0x0000FF becomes
    // 0xFFFF00.
    if (FBrush->GetStyle() == TBrushStyle::bsSolid) {
        os::SetBkColor(FHandle, ColorToRGB(FBrush->GetColor()));
        os::SetBkMode(FHandle, os::OPAQUE);
    } else {
        os::SetBkColor(FHandle, ~ColorToRGB(FBrush->GetColor()) & 0xFFFFFF);
        os::SetBkMode(FHandle, os::TRANSPARENT);
    }
    FState.Include(csBrushValid);
}

void TCanvas::Changed() {
    if (OnChange)
        OnChange(this);
}

// Drawing methods call Changing before their GDI call and Changed after it, so listeners see both
// edges of each drawing operation.
void TCanvas::Changing() {
    if (OnChanging)
        OnChanging(this);
}

TPoint TCanvas::GetPenPos() {
    // Without a context the saved FPenPos is reported; with one, the context's current position is
    // read.
    if (!FHandle)
        return FPenPos;
    os::POINT pos;
    os::GetCurrentPositionEx(FHandle, &pos);
    return pos;
}

TRect TCanvas::GetClipRect() {
    RequiredState({csHandleValid});
    TRect rect;
    os::GetClipBox(FHandle, &rect);
    return rect;
}

TColor TCanvas::GetPixel(int x, int y) {
    RequiredState({csHandleValid});
    return static_cast<TColor>(os::GetPixel(FHandle, x, y));
}

// The colour goes through ColorToRGB, so negative system colour values also work here.
void TCanvas::SetPixel(int x, int y, TColor color) {
    Changing();
    RequiredState({csHandleValid, csPenValid});
    os::SetPixel(FHandle, x, y, ColorToRGB(color));
    Changed();
}

void TCanvas::MoveTo(int x, int y) {
    // Moving draws nothing, so no change events fire.
    RequiredState({csHandleValid});
    os::MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    os::LineTo(FHandle, x, y);
    Changed();
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    os::Rectangle(FHandle, left, top, right, bottom);
    Changed();
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    os::Ellipse(FHandle, left, top, right, bottom);
    Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    os::RoundRect(FHandle, left, top, right, bottom, width, height);
    Changed();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    // The TPoint storage is handed straight to GDI, so TPoint must share POINT's layout.
    os::Polygon(FHandle, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    Changing();
    RequiredState({csHandleValid, csPenValid, csBrushValid});
    os::Polyline(FHandle, points.data(), static_cast<int>(points.size()));
    Changed();
}

void TCanvas::FillRect(const TRect& rect) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    // The brush handle is passed directly, but the brush is still validated so the background
    // colour and mode are current.
    os::FillRect(FHandle, &rect, FBrush->GetHandle());
    Changed();
}

void TCanvas::FrameRect(const TRect& rect) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    os::FrameRect(FHandle, &rect, FBrush->GetHandle());
    Changed();
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    Changing();
    RequiredState({csHandleValid, csBrushValid});
    // Focus rectangles are drawn with XOR, so drawing the same rectangle twice removes it.
    os::DrawFocusRect(FHandle, &rect);
    Changed();
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& sourceRect) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // The source canvas must be non-null and is made drawable as well. StretchBlt with FCopyMode
    // stretches whenever the two rectangle sizes differ.
    source->RequiredState({csHandleValid, csBrushValid});
    os::StretchBlt(FHandle, dest.left, dest.top, RectWidth(dest), RectHeight(dest), source->FHandle,
                   sourceRect.left, sourceRect.top, RectWidth(sourceRect), RectHeight(sourceRect), FCopyMode);
    Changed();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    // Null or empty graphics are skipped. Otherwise the graphic is drawn at its natural size; for
    // example, 32x16 at (10,5) gives the rect (10,5)-(42,21).
    if (!graphic || graphic->GetEmpty())
        return;
    StretchDraw(Bounds(x, y, graphic->GetWidth(), graphic->GetHeight()), graphic);
}

void TCanvas::StretchDraw(const TRect& rect, TGraphic* graphic) {
    if (!graphic)
        return;
    Changing();
    RequiredState({csHandleValid});
    // Only the handle is required. The context's background and text colours are set from the
    // brush and font so graphics that use them pick up the canvas colours.
    os::SetBkColor(FHandle, ColorToRGB(FBrush->GetColor()));
    os::SetTextColor(FHandle, ColorToRGB(FFont->GetColor()));
    graphic->Draw(this, rect);
    Changed();
}

void TCanvas::TextOut(int x, int y, const std::string& text) { TextOutW(x, y, rtl::Utf8ToUtf16(text)); }

void TCanvas::TextOutW(int x, int y, const std::u16string& text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    os::ExtTextOutW(FHandle, x, y, static_cast<os::UINT>(FTextFlags), nullptr, text.data(),
                    static_cast<os::UINT>(text.size()), nullptr);
    // The pen moves to the end of the text, measured again with the selected font. For example, x
    // = 10 and a 40-pixel string leave the pen at (50, y).
    MoveTo(x + TextExtentW(text).cx, y);
    Changed();
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
    Changing();
    RequiredState({csHandleValid, csFontValid, csBrushValid});
    // Output is clipped to rect, and the rect is filled opaquely unless the brush is clear. The
    // pen position is not moved.
    os::UINT options = os::ETO_CLIPPED;
    if (FBrush->GetStyle() != TBrushStyle::bsClear)
        options |= os::ETO_OPAQUE;
    const std::u16string wide = rtl::Utf8ToUtf16(text);
    os::ExtTextOutW(FHandle, x, y, options, &rect, wide.data(), static_cast<os::UINT>(wide.size()), nullptr);
    Changed();
}

TSize TCanvas::TextExtent(const std::string& text) { return TextExtentW(rtl::Utf8ToUtf16(text)); }

TSize TCanvas::TextExtentW(const std::u16string& text) {
    RequiredState({csHandleValid, csFontValid});
    TSize size;
    os::GetTextExtentPoint32W(FHandle, text.data(), static_cast<int>(text.size()), &size);
    return size;
}

// ---- The module ----------------------------------------------------------------------------------

os::HINSTANCE HInstance() {
    os::HMODULE module = nullptr;
    // This finds the module that contains this function's code without raising its reference
    // count, so nothing has to be freed afterwards.
    os::GetModuleHandleEx(os::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | os::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const char*>(&HInstance), &module);
    return module;
}

// Only the module holding this code is reported, and the callback's return value is ignored.
void EnumResourceModules(const std::function<bool(os::HMODULE module)>& callback) { callback(HInstance()); }

} // namespace vcl
