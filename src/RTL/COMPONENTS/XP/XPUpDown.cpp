/*
 * Draws and drives a pair of step buttons, drawn flat, in classic frames, from the XP-look
 * pictures or with the system theme. Pressing a button starts a timer that repeats its step after
 * a first delay, and mouse messages keep per-button hot and pressed flags that pick what is drawn.
 * A step goes first to a parent that implements TXPUpDownTarget, unless that parent is read-only,
 * and then to the OnUpClick or OnDownClick handler. The pictures are shared by every instance
 * through a use count that the constructor raises and the destructor lowers.
 */
#include "RTL/COMPONENTS/XP/XPUpDown.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/TypInfo.h"

#include <array>

namespace gorvik {

namespace {

// The timer waits 500 ms before the first repeat and then 100 ms between repeats, so a button held
// for one second steps at 500, 600, 700, 800, 900 and 1000 ms.
constexpr unsigned kFirstDelay = 500;
constexpr unsigned kRepeatInterval = 100;
constexpr vcl::TColor kFlatPressed = 0xB59285;
constexpr vcl::TColor kFlatHot = 0xD2BDB6;
constexpr vcl::TColor kFlatFrame = 0x6A240A;

// The button faces and arrows of the XP look, shared by every up-down alive. They are loaded with
// the first up-down and freed with the last, so that no picture outlives the drawing context it
// was made in.
struct TUpDownImages {
    int Users = 0;
    // The index matches kImageNames: 0 to 3 are faces in the order left, right, up, down, and 4 to
    // 7 are the glyphs in the same order, so a glyph is always at its face's index plus 4.
    std::array<std::unique_ptr<TAlphaImage>, 8> Alpha; // faces left, right, up, down; glyphs the same
    std::unique_ptr<vcl::TBitmap> StdArrows;
};

TUpDownImages& Images() {
    static TUpDownImages images;
    return images;
}

constexpr const char* kImageNames[8] = {"XPSPINBTNLEFT",   "XPSPINBTNRIGHT",  "XPSPINBTNUP",   "XPSPINBTNDOWN",
                                        "XPSPINGLYPHLEFT", "XPSPINGLYPHRIGHT", "XPSPINGLYPHUP", "XPSPINGLYPHDOWN"};

void AcquireImages() {
    TUpDownImages& images = Images();
    // Only the first user loads the pictures; later users only raise the count.
    if (images.Users++ > 0)
        return;
    try {
        for (size_t i = 0; i < images.Alpha.size(); ++i)
            images.Alpha[i] = std::make_unique<TAlphaImage>(kImageNames[i]);
        images.StdArrows = std::make_unique<vcl::TBitmap>();
        images.StdArrows->LoadFromResourceName(vcl::HInstance(), "STDARROWS");
    } catch (...) {
        for (auto& image : images.Alpha)
            image.reset();
        images.StdArrows.reset();
        images.Users = 0;
        throw;
    }
}

void ReleaseImages() {
    TUpDownImages& images = Images();
    // The zero check keeps the count from going below zero; the pictures are freed only when the
    // last user leaves.
    if (images.Users == 0 || --images.Users > 0)
        return;
    for (auto& image : images.Alpha)
        image.reset();
    images.StdArrows.reset();
}

vcl::TPoint MessagePoint(const vcl::TMessage& message) {
    // The signed macros give negative coordinates when the mouse is left of or above the control,
    // so such points fall outside both button rectangles.
    return vcl::Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
}

} // namespace

TXPUpDown::TXPUpDown(vcl::TComponent* owner) : TXPCustomControl(owner) {
    AcquireImages();
    SetDoubleBuffered(true);
    SetTabStop(false);
    ResetSize();
}

TXPUpDown::~TXPUpDown() {
    // The timer goes before the pictures, so its handler, which holds this object, cannot fire
    // during the rest of destruction.
    FTimer.reset();
    ReleaseImages();
}

void TXPUpDown::SetKind(TUpDownKind kind) {
    if (kind == FKind)
        return;
    FKind = kind;
    ResetSize();
    Invalidate();
}

void TXPUpDown::SetFlat(bool flat) {
    if (flat == FFlat)
        return;
    FFlat = flat;
    ResetSize();
    Invalidate();
}

void TXPUpDown::ResetSize() {
    if (FKind == TUpDownKind::udkHorizontal)
        SetBounds(GetLeft(), GetTop(), 32, 16);
    else
        SetBounds(GetLeft(), GetTop(), 16, 32);
}

vcl::TRect TXPUpDown::GetFirstButtonRect() {
    if (FKind == TUpDownKind::udkHorizontal)
        return vcl::Rect(0, 0, GetWidth() / 2, GetHeight());
    return vcl::Rect(0, 0, GetWidth(), GetHeight() / 2);
}

vcl::TRect TXPUpDown::GetSecondButtonRect() {
    if (FKind == TUpDownKind::udkHorizontal)
        return vcl::Rect(GetWidth() - GetWidth() / 2, 0, GetWidth(), GetHeight());
    return vcl::Rect(0, GetHeight() - GetHeight() / 2, GetWidth(), GetHeight());
}

void TXPUpDown::UpClick() {
    // With a parent that is not a target, only the event is raised; a read-only target stops both
    // the step and the event.
    if (auto* target = dynamic_cast<TXPUpDownTarget*>(GetParent())) {
        if (target->UpDownReadOnly())
            return;
        target->UpDownStepUp();
    }
    DoUpClick();
}

void TXPUpDown::DownClick() {
    if (auto* target = dynamic_cast<TXPUpDownTarget*>(GetParent())) {
        if (target->UpDownReadOnly())
            return;
        target->UpDownStepDown();
    }
    DoDownClick();
}

void TXPUpDown::DoUpClick() {
    if (FOnUpClick)
        FOnUpClick(this);
}

void TXPUpDown::DoDownClick() {
    if (FOnDownClick)
        FOnDownClick(this);
}

void TXPUpDown::Click() {
    if (FUpClicked)
        UpClick();
    else
        DownClick();
}

vcl::TTimer* TXPUpDown::GetTimer() {
    if (!FTimer) {
        FTimer = std::make_unique<vcl::TTimer>(nullptr);
        FTimer->SetEnabled(false);
        FTimer->SetOnTimer([this](vcl::TObject* sender) { TimerTick(sender); });
    }
    return FTimer.get();
}

void TXPUpDown::TimerTick(vcl::TObject*) {
    // After the first tick, which comes 500 ms after the press, later ticks come every 100 ms.
    GetTimer()->SetInterval(kRepeatInterval);
    if (FUpClicked)
        UpClick();
    else
        DownClick();
}

void TXPUpDown::WMLButtonDown(vcl::TMessage& message) {
    FMouseDown = true;
    TXPCustomControl::WMLButtonDown(message);
    // Focus moves only to a parent that is a step target, so the edit being stepped takes the
    // keyboard.
    if (auto* parent = GetParent(); parent && dynamic_cast<TXPUpDownTarget*>(parent) && parent->CanFocus())
        parent->SetFocus();
    const vcl::TPoint p = MessagePoint(message);
    UpdateHotState(p);
    vcl::TTimer* timer = GetTimer();
    timer->SetInterval(kFirstDelay);
    timer->SetEnabled(true);
    // A press anywhere outside the first button, the middle gap included, counts as a down press.
    FUpClicked = vcl::PointInRect(GetFirstButtonRect(), p);
}

void TXPUpDown::WMLButtonDblClk(vcl::TMessage& message) {
    // Each click of the pair steps once, on its release.
    Perform(os::WM_LBUTTONUP, message.WParam, message.LParam);
    Perform(os::WM_LBUTTONDOWN, message.WParam, message.LParam);
    TXPCustomControl::WMLButtonDblClk(message);
}

void TXPUpDown::WMMouseMove(vcl::TMessage& message) {
    const vcl::TPoint p = MessagePoint(message);
    if (FMouseDown)
        GetTimer()->SetEnabled(vcl::PointInRect(FUpClicked ? GetFirstButtonRect() : GetSecondButtonRect(), p));
    TXPCustomControl::WMMouseMove(message);
    UpdateHotState(p);
}

void TXPUpDown::WMLButtonUp(vcl::TMessage& message) {
    const vcl::TPoint p = MessagePoint(message);
    GetTimer()->SetEnabled(false);
    FMouseDown = false;
    // The flag is taken from the release point before the base handler runs, so a Click it may
    // raise steps the button under the release point.
    FUpClicked = vcl::PointInRect(GetFirstButtonRect(), p);
    TXPCustomControl::WMLButtonUp(message);
    UpdateHotState(p);
}

void TXPUpDown::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TXPUpDown::CMMouseEnter(vcl::TMessage& message) {
    FMouseInside = true;
    TXPCustomControl::CMMouseEnter(message);
}

void TXPUpDown::CMMouseLeave(vcl::TMessage& message) {
    FMouseInside = false;
    TXPCustomControl::CMMouseLeave(message);
    // A point outside the control clears both hot flags and redraws any button that was hot.
    UpdateHotState(vcl::Point(-1, -1));
}

void TXPUpDown::UpdateHotState(vcl::TPoint point) {
    // The previous flags are kept so that only a button whose look changed is drawn again.
    const bool upPressed = FUpPressed, upHot = FUpHot, downPressed = FDownPressed, downHot = FDownHot;
    FUpHot = FMouseInside && vcl::PointInRect(GetFirstButtonRect(), point);
    FUpPressed = FUpHot && FMouseDown;
    FDownHot = FMouseInside && vcl::PointInRect(GetSecondButtonRect(), point);
    FDownPressed = FDownHot && FMouseDown;
    if (!HandleAllocated())
        return;
    // Only the changed button is drawn again, straight on the window.
    if (upPressed != FUpPressed || upHot != FUpHot)
        DrawButton(GetFirstButtonRect(), FUpPressed, FUpHot, true);
    if (downPressed != FDownPressed || downHot != FDownHot)
        DrawButton(GetSecondButtonRect(), FDownPressed, FDownHot, false);
}

void TXPUpDown::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetXPParentColor(this));
    // The parent's colour fills the whole client area first, so the gap between buttons and any
    // transparent parts of a face show the background.
    canvas->FillRect(GetClientRect());
    DrawButton(GetFirstButtonRect(), FUpPressed, FUpHot, true);
    DrawButton(GetSecondButtonRect(), FDownPressed, FDownHot, false);
}

void TXPUpDown::DrawButton(const vcl::TRect& rect, bool pressed, bool hot, bool first) {
    vcl::TCanvas* canvas = GetCanvas();
    const bool enabled = GetEnabled();
    // State numbers are 0 normal, 1 hot, 2 pressed and 3 disabled; disabled wins over pressed, and
    // pressed wins over hot.
    const int state = !enabled ? 3 : pressed ? 2 : hot ? 1 : 0;
    const bool horizontal = FKind == TUpDownKind::udkHorizontal;
    if (FFlat) {
        canvas->GetBrush()->SetColor(!enabled ? XPColorLight() : pressed ? kFlatPressed : hot ? kFlatHot : vcl::clBtnFace);
        canvas->FillRect(rect);
        if (enabled && (pressed || hot)) {
            canvas->GetBrush()->SetColor(kFlatFrame);
            canvas->FrameRect(rect);
        }
        DrawFlatArrow(rect, !enabled ? XPColorShadow() : pressed ? vcl::clWindow : vcl::clWindowText, first);
        return;
    }
    const os::HDC dc = canvas->GetHandle();
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        os::RECT r = rect;
        os::UINT flags = os::DFCS_BUTTONPUSH;
        if (!enabled)
            flags |= os::DFCS_INACTIVE;
        if (hot)
            flags |= os::DFCS_HOT;
        if (pressed)
            flags |= os::DFCS_PUSHED;
        os::DrawFrameControl(dc, &r, os::DFC_BUTTON, flags);
        // The arrow sheet holds 8 x 8 cells: the row gives direction (0 down, 1 up, 2 right, 3
        // left), the column gives enabled (x 0) or disabled (x 8). For example, the left button of
        // a horizontal up-down uses row 3, read from y 24. Pressing moves the arrow down and right
        // by one pixel, and the last argument is the colour drawn as transparent.
        const int row = (first ? 1 : 0) + (horizontal ? 2 : 0);
        const int k = pressed ? 1 : 0;
        vcl::TBitmap* arrows = Images().StdArrows.get();
        os::TransparentBlt(dc, (rect.left + rect.right - 8) / 2 + k, (rect.top + rect.bottom - 8) / 2 + k, 8, 8,
                           arrows->GetCanvas()->GetHandle(), enabled ? 0 : 8, 8 * row, 8, 8, 0xFF00FF);
        break;
    }
    case xtmXPLook: {
        // The face index is 0 left, 1 right, 2 up or 3 down. The face picture stacks one
        // 16-pixel-high strip per state, so the pressed face is read from y 32.
        const size_t face = horizontal ? (first ? 0 : 1) : (first ? 2 : 3);
        const TAlphaImage& faceImage = *Images().Alpha[face];
        DrawSlicedImage(rect, vcl::Rect(4, 4, 11, 12), vcl::Rect(0, 16 * state, 15, 16 * state + 16), dc,
                        faceImage.GetHandle(), true);
        const TAlphaImage& glyph = *Images().Alpha[face + 4];
        const int w = horizontal ? 6 : 7;
        const int h = horizontal ? 7 : 6;
        const os::HDC source = os::CreateCompatibleDC(dc);
        const os::HGDIOBJ old = os::SelectObject(source, glyph.GetHandle());
        // The glyph is 6 x 7 pixels for horizontal arrows and 7 x 6 for vertical ones, centred in
        // the button and read from the strip for the state. The temporary DC gets its old object
        // back before it is deleted.
        AlphaBlendBlit(dc, (rect.left + rect.right - w) / 2, (rect.top + rect.bottom - h) / 2, w, h, source, 0, h * state,
                       os::SRCCOPY);
        os::SelectObject(source, old);
        os::DeleteDC(source);
        break;
    }
    default: {
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"SPIN");
        // The theme's state numbers start at 1, hence state + 1 below; a partly transparent part
        // needs the parent's background painted under it first.
        const int part = horizontal ? (first ? os::SPNP_DOWNHORZ : os::SPNP_UPHORZ) : (first ? os::SPNP_UP : os::SPNP_DOWN);
        const os::RECT r = rect;
        if (os::IsThemeBackgroundPartiallyTransparent(theme, part, state + 1))
            os::DrawThemeParentBackground(GetHandle(), dc, &r);
        os::DrawThemeBackground(theme, dc, part, state + 1, &r, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
}

void TXPUpDown::DrawFlatArrow(const vcl::TRect& rect, vcl::TColor color, bool first) {
    vcl::TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(1);
    // The direction d makes each shorter line step away from the base line, so the triangle points
    // left or up for the first button and right or down for the second.
    const int d = first ? -1 : 1;
    auto line = [canvas](int x1, int y1, int x2, int y2) {
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
    };
    if (FKind == TUpDownKind::udkHorizontal) {
        // The first button's base column moves 3 pixels right so that the triangle, which grows to
        // the left, stays centred. For a 16-pixel-wide first button, x0 is 9 and the lines fall at
        // 9, 8, 7 and 6; for a second button spanning 16 to 32, they fall at 22 through 25.
        const int x0 = (rect.left + rect.right - 4) / 2 + (first ? 3 : 0);
        const int y0 = (rect.top + rect.bottom - 7) / 2;
        line(x0, y0, x0, y0 + 3);
        line(x0, y0 + 4, x0, y0 + 7);
        for (int f = 1; f <= 3; ++f)
            line(x0 + d * f, y0 + f, x0 + d * f, y0 + 7 - f);
    } else {
        const int x0 = (rect.left + rect.right - 7) / 2;
        const int y0 = (rect.top + rect.bottom - 4) / 2 + (first ? 3 : 0);
        line(x0, y0, x0 + 3, y0);
        line(x0 + 4, y0, x0 + 7, y0);
        for (int f = 1; f <= 3; ++f)
            line(x0 + f, y0 + d * f, x0 + 7 - f, y0 + d * f);
    }
}

void TXPUpDown::GetPublishedProperties(vcl::TPropertyList& list) const {
    static const std::vector<vcl::TPropInfo> table = {
        vcl::OrdProp<TXPUpDown, TUpDownKind>("Kind", &TXPUpDown::GetKind, &TXPUpDown::SetKind,
                                             vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<TXPUpDown>("Flat", &TXPUpDown::GetFlat, &TXPUpDown::SetFlat),
    };
    // The base class's properties come first, then Kind and Flat; the static table is built only
    // once.
    TXPCustomControl::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
