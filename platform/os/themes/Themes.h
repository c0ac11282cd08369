// The visual-styles services: whether visual styles are on, theme data opened by control class, the
// elements of each class drawn by part and state in a flat modern look, their colours, integer
// properties and sizes, and theme text. Every drawing call is recorded, so that tests can check which
// element was drawn in which state.
#pragma once

#include "os/WinBase.h"
#include "os/gdi/Gdi.h"

#include <optional>
#include <string>
#include <vector>

namespace os {

// ---- Parts and states -----------------------------------------------------------------------

// "BUTTON"
constexpr int BP_PUSHBUTTON = 1, BP_RADIOBUTTON = 2, BP_CHECKBOX = 3, BP_GROUPBOX = 4;
constexpr int PBS_NORMAL = 1, PBS_HOT = 2, PBS_PRESSED = 3, PBS_DISABLED = 4, PBS_DEFAULTED = 5;
constexpr int CBS_UNCHECKEDNORMAL = 1, CBS_UNCHECKEDHOT = 2, CBS_UNCHECKEDPRESSED = 3, CBS_UNCHECKEDDISABLED = 4,
              CBS_CHECKEDNORMAL = 5, CBS_CHECKEDHOT = 6, CBS_CHECKEDPRESSED = 7, CBS_CHECKEDDISABLED = 8,
              CBS_MIXEDNORMAL = 9, CBS_MIXEDHOT = 10, CBS_MIXEDPRESSED = 11, CBS_MIXEDDISABLED = 12;
constexpr int GBS_NORMAL = 1, GBS_DISABLED = 2;
// "EDIT"
constexpr int EP_EDITTEXT = 1;
constexpr int ETS_NORMAL = 1, ETS_HOT = 2, ETS_SELECTED = 3, ETS_DISABLED = 4, ETS_FOCUSED = 5, ETS_READONLY = 6;
// "COMBOBOX"
constexpr int CP_DROPDOWNBUTTON = 1;
constexpr int CBXS_NORMAL = 1, CBXS_HOT = 2, CBXS_PRESSED = 3, CBXS_DISABLED = 4;
// "SPIN": the states of every part are normal 1, hot 2, pressed 3, disabled 4.
constexpr int SPNP_UP = 1, SPNP_DOWN = 2, SPNP_UPHORZ = 3, SPNP_DOWNHORZ = 4;
// "SCROLLBAR": the arrow button's states run up, down, left, right, each normal, hot, pressed,
// disabled; the other parts have normal 1, hot 2, pressed 3, disabled 4.
constexpr int SBP_ARROWBTN = 1, SBP_THUMBBTNHORZ = 2, SBP_THUMBBTNVERT = 3, SBP_LOWERTRACKHORZ = 4,
              SBP_UPPERTRACKHORZ = 5, SBP_LOWERTRACKVERT = 6, SBP_UPPERTRACKVERT = 7, SBP_GRIPPERHORZ = 8,
              SBP_GRIPPERVERT = 9;
constexpr int ABS_UPNORMAL = 1, ABS_DOWNNORMAL = 5, ABS_LEFTNORMAL = 9, ABS_RIGHTNORMAL = 13;
constexpr int SCRBS_NORMAL = 1, SCRBS_HOT = 2, SCRBS_PRESSED = 3, SCRBS_DISABLED = 4;
// "PROGRESS"
constexpr int PP_BAR = 1, PP_BARVERT = 2, PP_CHUNK = 3, PP_CHUNKVERT = 4;
// "TRACKBAR"
constexpr int TKP_TRACK = 1, TKP_TRACKVERT = 2, TKP_THUMB = 3, TKP_THUMBBOTTOM = 4, TKP_THUMBTOP = 5,
              TKP_THUMBVERT = 6, TKP_THUMBLEFT = 7, TKP_THUMBRIGHT = 8, TKP_TICS = 9, TKP_TICSVERT = 10;
constexpr int TUS_NORMAL = 1, TUS_HOT = 2, TUS_PRESSED = 3, TUS_FOCUSED = 4, TUS_DISABLED = 5;
// "TAB"
constexpr int TABP_PANE = 9;

// ---- Properties and flags -------------------------------------------------------------------

constexpr int TMT_COLOR = 204, TMT_BORDERCOLOR = 3801, TMT_FILLCOLOR = 3802, TMT_TEXTCOLOR = 3803;
constexpr int TMT_PROGRESSCHUNKSIZE = 2411, TMT_PROGRESSSPACESIZE = 2412;

enum THEMESIZE { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

constexpr DWORD DTT_GRAYED = 0x1;

// A property the element does not have.
constexpr HRESULT E_PROP_ID_UNSUPPORTED = static_cast<HRESULT>(0x80070490u);

// ---- Calls ----------------------------------------------------------------------------------

// Whether visual styles are on (off at start; tests and the host switch them).
BOOL IsThemeActive();
BOOL IsAppThemed();
// Theme data for the first known class of a ';'-separated list ("BUTTON", "EDIT", "COMBOBOX",
// "SPIN", "SCROLLBAR", "PROGRESS", "TRACKBAR", "TAB", letter case ignored); nullptr while visual
// styles are off or no class is known.
HTHEME OpenThemeData(HWND window, const char16_t* classList);
HRESULT CloseThemeData(HTHEME theme);

// Draws the element into rect (logical coordinates), kept inside clip when given. E_INVALIDARG for a
// part the class does not have or an invalid handle.
HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, const RECT* clip);
// Paints the window's parent into hdc under the window's client area (limited to rect, in the
// window's client coordinates, when given): WM_ERASEBKGND, then WM_PRINTCLIENT with PRF_CLIENT, with
// the parent's coordinates lined up with the window's. S_FALSE for a window without parent.
HRESULT DrawThemeParentBackground(HWND window, HDC hdc, const RECT* rect);
// Whether the element leaves part of its rectangle unpainted (rounded or shaped elements).
BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int state);
HRESULT GetThemeColor(HTHEME theme, int part, int state, int propId, COLORREF* color);
HRESULT GetThemeInt(HTHEME theme, int part, int state, int propId, int* value);
// The element's size: the check box 13 x 13 and the scroll-bar arrow button 17 x 17 in every size
// kind; other elements have no size of their own (0 x 0, or the rectangle's size for TS_DRAW).
HRESULT GetThemePartSize(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, THEMESIZE kind, SIZE* size);
// Text in the element's text colour (grey with DTT_GRAYED), with the context's font and DrawTextW's
// formats; the background stays.
HRESULT DrawThemeText(HTHEME theme, HDC hdc, int part, int state, const char16_t* text, int count, DWORD textFlags,
                      DWORD textFlags2, const RECT* rect);
// The extent DrawThemeText would cover, measured within `bounding` (none: unbounded).
HRESULT GetThemeTextExtent(HTHEME theme, HDC hdc, int part, int state, const char16_t* text, int count,
                           DWORD textFlags, const RECT* bounding, RECT* extent);

} // namespace os

namespace os::themes {

// Switches visual styles on or off for the current context.
void SetThemesEnabled(bool enabled);

struct TThemeDrawRecord {
    enum class EKind : uint8_t { Background, ParentBackground, Text };
    EKind Kind = EKind::Background;
    std::string Class; // upper case; empty for a parent background
    int Part = 0;
    int State = 0;
    RECT Rect;          // as given (for a parent background: the rectangle given, or empty)
    std::u16string Text; // of a theme text
    bool operator==(const TThemeDrawRecord&) const = default;
};

// The drawing calls since the last clear, oldest first (the most recent 4096).
std::vector<TThemeDrawRecord> ThemeDrawRecords();
void ClearThemeDrawRecords();

// Replaces an element's property value (nullopt: back to the built-in value), so that tests can
// try other styles; class names as in OpenThemeData.
void SetThemeColorOverride(const std::string& className, int part, int state, int propId, std::optional<COLORREF> value);
void SetThemeIntOverride(const std::string& className, int part, int state, int propId, std::optional<int> value);

// Visual styles off, no overrides, no records, every theme handle closed. For tests.
void ResetThemes();

} // namespace os::themes
