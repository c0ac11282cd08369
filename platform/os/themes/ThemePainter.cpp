// The built-in visual style: flat faces with one-pixel borders, a blue accent for hot and focused
// elements, plain triangles for arrows, all drawn with the context's own drawing calls.
#include "os/themes/Themes_Internal.h"

#include <algorithm>
#include <cstring>

namespace os::themes {

namespace {

constexpr COLORREF kAccent = RGB(0, 120, 215);
constexpr COLORREF kAccentDark = RGB(0, 84, 153);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kGlyph = RGB(96, 96, 96);
constexpr COLORREF kGlyphDisabled = RGB(191, 191, 191);
constexpr COLORREF kDisabledFace = RGB(244, 244, 244);
constexpr COLORREF kDisabledBorder = RGB(204, 204, 204);

// Four looks of a button-like element: normal, hot, pressed, disabled.
struct TLook {
    COLORREF Face;
    COLORREF Border;
};
// Each table is indexed by LookIndex, so a state of 1 (normal) picks entry 0 and 3 (pressed) picks
// entry 2.
constexpr TLook kButtonLooks[4] = {{RGB(225, 225, 225), RGB(173, 173, 173)},
                                   {RGB(229, 241, 251), kAccent},
                                   {RGB(204, 228, 247), kAccentDark},
                                   {kDisabledFace, kDisabledBorder}};
constexpr TLook kBoxLooks[4] = {{kWhite, RGB(51, 51, 51)},
                                {kWhite, kAccent},
                                {RGB(204, 228, 247), kAccentDark},
                                {kDisabledFace, kDisabledBorder}};
// The pressed entry is dark; the arrow glyph on it is drawn white to stay visible.
constexpr TLook kScrollLooks[4] = {{RGB(240, 240, 240), RGB(205, 205, 205)},
                                   {RGB(218, 218, 218), RGB(166, 166, 166)},
                                   {RGB(96, 96, 96), RGB(96, 96, 96)},
                                   {RGB(240, 240, 240), RGB(240, 240, 240)}};

// One of four looks from a state numbered 1..4; anything else looks normal.
int LookIndex(int state) { return state >= 1 && state <= 4 ? state - 1 : 0; }

enum class EArrow : uint8_t { Up, Down, Left, Right };

// ---- Drawing primitives ---------------------------------------------------------------------

void FillBox(HDC dc, const RECT& r, COLORREF color) {
    // Each primitive creates its GDI object, uses it and deletes it, so no object outlives the
    // call.
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FrameBox(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

// A filled box with a one-pixel border and corners rounded by `corner` pixels (0: square).
void Box(HDC dc, const RECT& r, COLORREF border, const COLORREF* fill, int corner) {
    HPEN pen = CreatePen(PS_SOLID, 1, border);
    // A null fill selects the stock hollow brush to draw only the outline; that stock brush is not
    // deleted, only one created here.
    HBRUSH brush = fill ? CreateSolidBrush(*fill) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    if (corner > 0)
        RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
    else
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    // The previous objects are selected back before deletion, because an object still selected
    // into the context must not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (fill)
        DeleteObject(brush);
}

// LineTo leaves out the end point, so callers pass one past the last pixel they want.
void Segment(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void Shape(HDC dc, const POINT* points, int count, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    Polygon(dc, points, count);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A solid triangle pointing in the direction, centred in the rectangle, built from pixel rows.
void Arrow(HDC dc, const RECT& r, EArrow direction, COLORREF color) {
    // The row count k is a quarter of the shorter side, kept within 2..6: a 17 by 17 button gives
    // k = 4, rows at cy-2..cy+1, widths 1, 3, 5 and 7 pixels for Up, narrowest first.
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int k = std::clamp(std::min(w, h) / 4, 2, 6);
    const int cx = r.left + w / 2, cy = r.top + h / 2;
    for (int i = 0; i < k; ++i) {
        // Up and Left widen as i grows so the tip comes first; Down and Right narrow instead.
        const int spread = direction == EArrow::Up || direction == EArrow::Left ? i : k - 1 - i;
        if (direction == EArrow::Up || direction == EArrow::Down) {
            const int y = cy - k / 2 + i;
            Segment(dc, cx - spread, y, cx + spread + 1, y, color);
        } else {
            const int x = cx - k / 2 + i;
            Segment(dc, x, cy - spread, x, cy + spread + 1, color);
        }
    }
}

RECT Inset(RECT r, int dx, int dy) {
    r.left += dx;
    r.right -= dx;
    r.top += dy;
    r.bottom -= dy;
    return r;
}

// ---- Elements -------------------------------------------------------------------------------

void PushButton(HDC dc, const RECT& r, int state) {
    // The defaulted state has no look of its own: it takes the normal face and doubles its border
    // in the accent with an inner frame.
    const bool defaulted = state == PBS_DEFAULTED;
    const TLook& look = kButtonLooks[defaulted ? 0 : LookIndex(state)];
    Box(dc, r, defaulted ? kAccent : look.Border, &look.Face, 3);
    if (defaulted)
        FrameBox(dc, Inset(r, 1, 1), kAccent);
}

void CheckBox(HDC dc, const RECT& r, int state) {
    constexpr int kSize = 13;
    // States 1..12 come in four groups of four: unchecked, checked, mixed, each as normal, hot,
    // pressed, disabled; state 7, for example, gives valid 6, a check mark and the pressed look.
    const int valid = state >= 1 && state <= 12 ? state - 1 : 0;
    const int mark = valid / 4; // 0 unchecked, 1 checked, 2 mixed
    const TLook& look = kBoxLooks[valid % 4];
    // The 13-pixel box is centred in the given rectangle, matching the size BuiltInSize reports
    // for the check box.
    const int x = r.left + (r.right - r.left - kSize) / 2, y = r.top + (r.bottom - r.top - kSize) / 2;
    const RECT box{x, y, x + kSize, y + kSize};
    Box(dc, box, look.Border, &look.Face, 0);
    const COLORREF ink = valid % 4 == 3 ? kDisabledBorder : RGB(32, 32, 32);
    if (mark == 1) {
        // The check is drawn twice, one pixel lower the second time, for a two-pixel stroke.
        for (int dy = 0; dy < 2; ++dy) {
            Segment(dc, x + 3, y + 6 + dy, x + 5, y + 8 + dy, ink);
            Segment(dc, x + 5, y + 8 + dy, x + 10, y + 3 + dy, ink);
        }
    } else if (mark == 2) {
        // The mixed mark is a solid square three pixels inside the box, 7 by 7.
        FillBox(dc, Inset(box, 3, 3), ink);
    }
}

// Read-only keeps the normal border and greys only the fill; disabled greys both.
void EditText(HDC dc, const RECT& r, int state) {
    COLORREF border = RGB(122, 122, 122), fill = kWhite;
    switch (state) {
    case ETS_HOT:
        border = RGB(23, 23, 23);
        break;
    case ETS_FOCUSED:
    case ETS_SELECTED:
        border = kAccent;
        break;
    case ETS_DISABLED:
        border = kDisabledBorder;
        fill = RGB(240, 240, 240);
        break;
    case ETS_READONLY:
        fill = RGB(240, 240, 240);
        break;
    default:
        break;
    }
    Box(dc, r, border, &fill, 0);
}

// Spin buttons pass pressed as false, so their glyph is grey or, when disabled, lighter grey.
void ArrowButton(HDC dc, const RECT& r, const TLook& look, EArrow direction, bool disabled, bool pressed) {
    Box(dc, r, look.Border, &look.Face, 0);
    Arrow(dc, r, direction, disabled ? kGlyphDisabled : pressed ? kWhite : kGlyph);
}

void ScrollBarPart(HDC dc, int part, int state, const RECT& r) {
    if (part == SBP_ARROWBTN) {
        // Arrow states 1..16 are four directions (up, down, left, right) of four looks each; state
        // 10 gives valid 9, a left arrow with the hot look.
        const int valid = state >= 1 && state <= 16 ? state - 1 : 0;
        const int look = valid % 4;
        constexpr EArrow kDirections[4] = {EArrow::Up, EArrow::Down, EArrow::Left, EArrow::Right};
        FillBox(dc, r, kScrollLooks[look].Face);
        Arrow(dc, r, kDirections[valid / 4], look == 3 ? kGlyphDisabled : look == 2 ? kWhite : kGlyph);
        return;
    }
    const TLook& look = kScrollLooks[LookIndex(state)];
    switch (part) {
    case SBP_THUMBBTNHORZ:
    case SBP_THUMBBTNVERT:
        FillBox(dc, r, kScrollLooks[0].Face);
        // The thumb bar is inset two pixels across the bar's thickness so a strip of track shows
        // on both sides.
        FillBox(dc, part == SBP_THUMBBTNHORZ ? Inset(r, 0, 2) : Inset(r, 2, 0),
                LookIndex(state) == 0 ? RGB(205, 205, 205) : look.Border);
        break;
    case SBP_GRIPPERHORZ:
    case SBP_GRIPPERVERT: {
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // Three lines two pixels apart, each seven pixels long because LineTo stops before cy + 4.
        for (int i = -2; i <= 2; i += 2) {
            if (part == SBP_GRIPPERHORZ)
                Segment(dc, cx + i, cy - 3, cx + i, cy + 4, kGlyph);
            else
                Segment(dc, cx - 3, cy + i, cx + 4, cy + i, kGlyph);
        }
        break;
    }
    default: // the tracks
        // Only the pressed track is darker; every other state uses the normal track face.
        FillBox(dc, r, LookIndex(state) == 2 ? RGB(218, 218, 218) : kScrollLooks[0].Face);
        break;
    }
}

void TrackBarPart(HDC dc, int part, int state, const RECT& r) {
    if (part == TKP_TRACK || part == TKP_TRACKVERT) {
        const COLORREF fill = RGB(231, 234, 234);
        Box(dc, r, RGB(214, 214, 214), &fill, 0);
        return;
    }
    // Nothing is painted for ticks; BuiltInColor supplies their colour for the control to draw
    // with.
    if (part == TKP_TICS || part == TKP_TICSVERT)
        return; // the control draws its ticks in the theme's tick colour
    COLORREF color = kAccent;
    if (state == TUS_HOT)
        color = RGB(23, 23, 23);
    else if (state == TUS_PRESSED || state == TUS_DISABLED)
        color = kDisabledBorder;
    if (part == TKP_THUMB || part == TKP_THUMBVERT) {
        Box(dc, r, color, &color, 3);
        return;
    }
    // Pointed thumbs: a box whose far end narrows to a point.
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int l = r.left, t = r.top, rt = r.right - 1, b = r.bottom - 1;
    POINT p[5];
    switch (part) {
    case TKP_THUMBBOTTOM: {
        // The point takes half the width in height, kept inside the box: an 11 by 19 box at the
        // origin gives tip 13 and the points (0,0), (10,0), (10,13), (5,18), (0,13).
        const int tip = std::max(t, b - w / 2);
        p[0] = {l, t}, p[1] = {rt, t}, p[2] = {rt, tip}, p[3] = {l + w / 2, b}, p[4] = {l, tip};
        break;
    }
    case TKP_THUMBTOP: {
        const int tip = std::min(b, t + w / 2);
        p[0] = {l + w / 2, t}, p[1] = {rt, tip}, p[2] = {rt, b}, p[3] = {l, b}, p[4] = {l, tip};
        break;
    }
    case TKP_THUMBRIGHT: {
        const int tip = std::max(l, rt - h / 2);
        p[0] = {l, t}, p[1] = {tip, t}, p[2] = {rt, t + h / 2}, p[3] = {tip, b}, p[4] = {l, b};
        break;
    }
    default: { // TKP_THUMBLEFT
        const int tip = std::min(rt, l + h / 2);
        p[0] = {l, t + h / 2}, p[1] = {tip, t}, p[2] = {rt, t}, p[3] = {rt, b}, p[4] = {tip, b};
        break;
    }
    }
    Shape(dc, p, 5, color);
}

} // namespace

// The name must already be upper case; matching is exact.
bool ClassOfName(const std::string& upperName, EThemeClass& themeClass) {
    static constexpr std::pair<const char*, EThemeClass> kClasses[] = {
        {"BUTTON", EThemeClass::Button},     {"EDIT", EThemeClass::Edit},
        {"COMBOBOX", EThemeClass::ComboBox}, {"SPIN", EThemeClass::Spin},
        {"SCROLLBAR", EThemeClass::ScrollBar}, {"PROGRESS", EThemeClass::Progress},
        {"TRACKBAR", EThemeClass::TrackBar}, {"TAB", EThemeClass::Tab}};
    for (const auto& [name, value] : kClasses)
        if (upperName == name) {
            themeClass = value;
            return true;
        }
    return false;
}

// A value outside the enumeration gives an empty name.
const char* NameOfClass(EThemeClass themeClass) {
    switch (themeClass) {
    case EThemeClass::Button: return "BUTTON";
    case EThemeClass::Edit: return "EDIT";
    case EThemeClass::ComboBox: return "COMBOBOX";
    case EThemeClass::Spin: return "SPIN";
    case EThemeClass::ScrollBar: return "SCROLLBAR";
    case EThemeClass::Progress: return "PROGRESS";
    case EThemeClass::TrackBar: return "TRACKBAR";
    case EThemeClass::Tab: return "TAB";
    }
    return "";
}

// The ranges rely on each class's part numbers being consecutive, so a part outside them is
// rejected before painting.
bool HasPart(EThemeClass themeClass, int part) {
    switch (themeClass) {
    case EThemeClass::Button: return part == BP_PUSHBUTTON || part == BP_CHECKBOX || part == BP_GROUPBOX;
    case EThemeClass::Edit: return part == EP_EDITTEXT;
    case EThemeClass::ComboBox: return part == CP_DROPDOWNBUTTON;
    case EThemeClass::Spin: return part >= SPNP_UP && part <= SPNP_DOWNHORZ;
    case EThemeClass::ScrollBar: return part >= SBP_ARROWBTN && part <= SBP_GRIPPERVERT;
    case EThemeClass::Progress: return part >= PP_BAR && part <= PP_CHUNKVERT;
    case EThemeClass::TrackBar: return part >= TKP_TRACK && part <= TKP_TICSVERT;
    case EThemeClass::Tab: return part == TABP_PANE;
    }
    return false;
}

void PaintElement(HDC dc, EThemeClass themeClass, int part, int state, const RECT& r) {
    switch (themeClass) {
    case EThemeClass::Button:
        if (part == BP_PUSHBUTTON)
            PushButton(dc, r, state);
        else if (part == BP_CHECKBOX)
            CheckBox(dc, r, state);
        else
            Box(dc, r, RGB(220, 220, 220), nullptr, 3);
        break;
    case EThemeClass::Edit:
        EditText(dc, r, state);
        break;
    case EThemeClass::ComboBox: {
        const int look = LookIndex(state);
        // The normal state shows a white face; other states borrow the push button's face for the
        // same look.
        FillBox(dc, r, look == 0 ? kWhite : kButtonLooks[look].Face);
        Arrow(dc, r, EArrow::Down, look == 3 ? kGlyphDisabled : kGlyph);
        break;
    }
    case EThemeClass::Spin: {
        // Horizontal spin parts map to Right then Left, indexed by the part's distance from
        // SPNP_UP.
        constexpr EArrow kDirections[4] = {EArrow::Up, EArrow::Down, EArrow::Right, EArrow::Left};
        const int look = LookIndex(state);
        ArrowButton(dc, r, kButtonLooks[look], kDirections[part - SPNP_UP], look == 3, false);
        break;
    }
    case EThemeClass::ScrollBar:
        ScrollBarPart(dc, part, state, r);
        break;
    case EThemeClass::Progress:
        if (part == PP_BAR || part == PP_BARVERT) {
            const COLORREF fill = RGB(230, 230, 230);
            Box(dc, r, RGB(188, 188, 188), &fill, 0);
        } else {
            FillBox(dc, r, RGB(6, 176, 37));
        }
        break;
    case EThemeClass::TrackBar:
        TrackBarPart(dc, part, state, r);
        break;
    case EThemeClass::Tab: {
        const COLORREF fill = kWhite;
        Box(dc, r, RGB(217, 217, 217), &fill, 0);
        break;
    }
    }
}

bool IsPartiallyTransparent(EThemeClass themeClass, int part) {
    if (themeClass == EThemeClass::Button)
        return true; // rounded buttons, the check box within its rectangle, the group box's frame only
    // Every button part leaves pixels unpainted, as do the trackbar thumbs with corners outside
    // their polygon.
    return themeClass == EThemeClass::TrackBar && part >= TKP_THUMB && part <= TKP_THUMBRIGHT;
}

std::optional<COLORREF> BuiltInColor(EThemeClass themeClass, int part, int state, int propId) {
    if (themeClass == EThemeClass::Edit && part == EP_EDITTEXT) {
        const bool greyed = state == ETS_DISABLED || state == ETS_READONLY;
        if (propId == TMT_FILLCOLOR)
            return greyed ? RGB(240, 240, 240) : kWhite;
        if (propId == TMT_TEXTCOLOR)
            return state == ETS_DISABLED ? RGB(109, 109, 109) : kText;
        if (propId == TMT_BORDERCOLOR)
            return state == ETS_DISABLED ? kDisabledBorder : state == ETS_FOCUSED ? kAccent : RGB(122, 122, 122);
        return std::nullopt;
    }
    if (themeClass == EThemeClass::Button && propId == TMT_TEXTCOLOR) {
        // The check box is disabled in the fourth state of each group of four, as in CheckBox.
        const bool disabled = (part == BP_PUSHBUTTON && state == PBS_DISABLED) ||
                              (part == BP_CHECKBOX && state >= 1 && state <= 12 && (state - 1) % 4 == 3) ||
                              (part == BP_GROUPBOX && state == GBS_DISABLED);
        return disabled ? RGB(131, 131, 131) : kText;
    }
    if (themeClass == EThemeClass::TrackBar && (part == TKP_TICS || part == TKP_TICSVERT) && propId == TMT_COLOR)
        return RGB(196, 196, 196);
    return std::nullopt;
}

std::optional<int> BuiltInInt(EThemeClass themeClass, int part, int, int propId) {
    // A smooth bar: one-pixel chunks without gaps.
    if (themeClass == EThemeClass::Progress && (part == PP_CHUNK || part == PP_CHUNKVERT)) {
        if (propId == TMT_PROGRESSCHUNKSIZE)
            return 1;
        if (propId == TMT_PROGRESSSPACESIZE)
            return 0;
    }
    return std::nullopt;
}

// Elements drawn at a fixed size report it here; others depend on the caller's rectangle.
std::optional<SIZE> BuiltInSize(EThemeClass themeClass, int part) {
    if (themeClass == EThemeClass::Button && part == BP_CHECKBOX)
        return SIZE{13, 13};
    if (themeClass == EThemeClass::ScrollBar && part == SBP_ARROWBTN)
        return SIZE{17, 17};
    return std::nullopt;
}

} // namespace os::themes
