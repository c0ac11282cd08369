/*
 * A self-drawn scroll bar that keeps its own range, page and position. It finds its five parts
 * (two arrows, two track pieces and the thumb) from the client size alone, and draws them in one
 * of three ways: through the visual style, through classic frame controls, or from shared bitmaps
 * with one cell per state. A press on an arrow or a track piece stores a scroll code and starts a
 * timer that repeats it after a delay, while dragging the thumb maps the pointer back to a
 * position. Every scroll goes through DoScroll, which clamps the new position, lets OnScroll
 * change it and then calls SetPosition. All instances share the bitmaps through a use count that
 * the constructor takes and the destructor gives back.
 */
#include "RTL/COMPONENTS/XP/XPScrollBar.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Input.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "vcl/ExtCtrls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace gorvik {

namespace {

// The first repeat of a held arrow or track waits kRepeatDelay; UpdateHotPart sets it after the
// first step. Each DoScroll then sets kRepeatInterval, so the steps that follow come at that
// shorter interval.
constexpr unsigned kRepeatDelay = 200;
constexpr unsigned kRepeatInterval = 30;

// The bitmaps of every scroll bar alive: loaded with the first and freed with the last, so that
// none outlives the drawing context it was made in.
enum TScrollPicture : size_t {
    spiArrows,
    spiArrowGlyphs,
    spiShaftHorizontal,
    spiShaftVertical,
    spiThumbHorizontal,
    spiThumbVertical,
    spiGripperHorizontal,
    spiGripperVertical,
    spiCount
};
// Resource names that AcquireImages loads by index, so their order must match TScrollPicture entry
// by entry.
constexpr const char* kPictureNames[spiCount] = {
    "SCROLLARROWS",          "SCROLLARROWGLYPHS",     "SCROLLSHAFTHORIZONTAL",        "SCROLLSHAFTVERTICAL",
    "SCROLLTHUMBHORIZONTAL", "SCROLLTHUMBVERTICAL",   "SCROLLTHUMBGRIPPERHORIZONTAL", "SCROLLTHUMBGRIPPERVERTICAL"};

// Users counts the scroll bars that hold the images; Bitmaps and Pattern are filled only while it
// is above zero.
struct TScrollImages {
    int Users = 0;
    std::array<std::unique_ptr<vcl::TBitmap>, spiCount> Bitmaps;
    std::unique_ptr<TAlphaImage> Pattern;
};

// A function-local static, built on first use, so every scroll bar reaches the same set.
TScrollImages& Images() {
    static TScrollImages images;
    return images;
}

// Drops every bitmap and the pattern but leaves Users alone; each caller sets the count itself.
void FreeImages(TScrollImages& images) {
    for (auto& bitmap : images.Bitmaps)
        bitmap.reset();
    ReleaseThemeImage(images.Pattern);
}

// Only the first user loads anything. If any load throws, what was loaded is freed and the count
// is reset to 0 before rethrowing. The failed constructor's destructor never runs to release its
// share, and the next construction tries the load again.
void AcquireImages() {
    TScrollImages& images = Images();
    // Post-increment compares the old count: at 0 it becomes 1 and loads, at 1 it becomes 2 and
    // returns.
    if (images.Users++ > 0)
        return;
    try {
        for (size_t i = 0; i < spiCount; ++i) {
            images.Bitmaps[i] = std::make_unique<vcl::TBitmap>();
            images.Bitmaps[i]->LoadFromResourceName(vcl::HInstance(), kPictureNames[i]);
        }
        CreateThemeImage(images.Pattern, "STDSCROLLPATTERN");
    } catch (...) {
        FreeImages(images);
        images.Users = 0;
        throw;
    }
}

void ReleaseImages() {
    TScrollImages& images = Images();
    // A release with no users is ignored; the images are freed only when the count falls to zero.
    if (images.Users == 0 || --images.Users > 0)
        return;
    FreeImages(images);
}

// Gives null while no scroll bar holds the images.
vcl::TBitmap* Picture(TScrollPicture picture) { return Images().Bitmaps[picture].get(); }

// Multiply, then divide to the nearest integer (halves away from zero); a zero divisor gives 0
// instead of a fault. In 64 bits: a range may span the whole int range (its length then needs 33
// bits), while the pixel lengths it is multiplied with stay small.
int64_t MulDiv(int64_t number, int64_t numerator, int64_t denominator) {
    if (denominator == 0)
        return 0;
    const int64_t product = number * numerator;
    const int64_t half = std::abs(denominator) / 2;
    // The result's sign comes from the signs of product and divisor, and the rounding works on
    // magnitudes. For example, MulDiv(7, 1, 2) is (7 + 1) / 2 = 4, and MulDiv(-7, 1, 2) is -4.
    const bool negative = (product < 0) != (denominator < 0);
    const int64_t quotient = (std::abs(product) + half) / std::abs(denominator);
    return negative ? -quotient : quotient;
}

// Saturates instead of wrapping, so a 64-bit result past the int limits becomes INT_MIN or
// INT_MAX.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The number of positions from min to max, both included.
int64_t RangeLength(int min, int max) { return static_cast<int64_t>(max) - min + 1; }

// The highest position a page leaves reachable, never below min.
int HighestPosition(int min, int max, int pageSize) {
    // Example: range 0..99 with a page of 10 gives 90; a page of 200 gives -100, which is lifted
    // to min 0.
    return ClampToInt(std::max<int64_t>(static_cast<int64_t>(max) - pageSize + 1, min));
}

// A cell of a plain bitmap copied without its colour at (0, 0).
void TransparentCell(os::HDC dc, int x, int y, int size, vcl::TBitmap* bitmap, int srcY) {
    // Cells sit stacked at x 0, and srcY picks one; the pixel at (0, 0) of the whole bitmap is the
    // key colour.
    const os::HDC source = bitmap->GetCanvas()->GetHandle();
    TransparentBlit(dc, x, y, size, size, source, 0, srcY, static_cast<vcl::TColor>(os::GetPixel(source, 0, 0)));
}

// The signed macros keep negative coordinates, which arrive while the mouse is captured and the
// pointer is left of or above the client.
vcl::TPoint MessagePoint(const vcl::TMessage& message) {
    return vcl::Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
}

} // namespace

// Takes the image share before anything else, so a failed load leaves nothing to undo. The initial
// size is 121 wide and one bar thick, which is horizontal. FButtonSize is a start value until a
// handle lets UpdateButtonSize measure. The timer has no owner, starts disabled, and routes to
// TimerTick.
TCustomXPScrollBar::TCustomXPScrollBar(vcl::TComponent* owner) : TXPCustomControl(owner) {
    AcquireImages();
    SetDoubleBuffered(true);
    SetParentColor(false);
    FButtonSize = XPScrollBarSize();
    SetBounds(GetLeft(), GetTop(), 121, XPScrollBarSize());
    SetTabStop(true);
    FControlStyle.Include(vcl::csOpaque);
    FControlStyle.Include(vcl::csDisplayDragImage);
    FControlStyle.Exclude(vcl::csSetCaption);
    FTimer = std::make_unique<vcl::TTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetOnTimer([this](vcl::TObject* sender) { TimerTick(sender); });
}

// The timer is destroyed first so no tick reaches a half-destroyed bar; then this bar's share of
// the images goes back, and the last one frees them.
TCustomXPScrollBar::~TCustomXPScrollBar() {
    FTimer.reset();
    ReleaseImages();
}

// ---- Range ----------------------------------------------------------------------------------

void TCustomXPScrollBar::SetParams(int position, int min, int max) {
    // An inverted range is ignored as a whole, position included.
    if ((position == FPosition && min == FMin && max == FMax) || max < min)
        return;
    FMin = min;
    FMax = max;
    // A page longer than the new range would put the highest position below Min.
    FMaxPosition = HighestPosition(FMin, FMax, FPageSize);
    // Position is clamped into [FMin, FMaxPosition]; with range 0..99, page 10 and position 95 it
    // becomes 90. Change fires even when only the range moved.
    FPosition = std::min(FMaxPosition, std::max(position, FMin));
    Change();
    Invalidate();
}

void TCustomXPScrollBar::SetPageSize(int value) {
    // The page is held between 0 and the number of positions; for a range of 0..99 a value of 150
    // becomes 100.
    value = ClampToInt(std::clamp<int64_t>(value, 0, RangeLength(FMin, FMax)));
    if (value == FPageSize)
        return;
    FPageSize = value;
    FMaxPosition = HighestPosition(FMin, FMax, FPageSize);
    Invalidate();
}

// Width and height are kept; re-applying the bounds only makes UpdateButtonSize measure along the
// new direction. This is skipped while loading.
void TCustomXPScrollBar::SetKind(TXPScrollBarKind kind) {
    if (kind == FKind)
        return;
    FKind = kind;
    if (!GetComponentState().Contains(vcl::csLoading))
        SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());
}

void TCustomXPScrollBar::SetEmbedded(bool value) {
    if (value == FEmbedded)
        return;
    FEmbedded = value;
    // CreateParams reads FEmbedded to choose the static edge, so the window has to be recreated
    // for the change to show.
    RecreateWnd();
}

// Aligning to top or bottom forces horizontal, and left or right forces vertical. FKind is written
// directly, without the re-measuring that SetKind does.
void TCustomXPScrollBar::RequestAlign() {
    TXPCustomControl::RequestAlign();
    switch (GetAlign()) {
    case vcl::alTop:
    case vcl::alBottom:
        FKind = TXPScrollBarKind::sbHorizontal;
        break;
    case vcl::alLeft:
    case vcl::alRight:
        FKind = TXPScrollBarKind::sbVertical;
        break;
    default:
        break;
    }
}

// Any resize re-derives the arrow size.
void TCustomXPScrollBar::SetBounds(int left, int top, int width, int height) {
    TXPCustomControl::SetBounds(left, top, width, height);
    UpdateButtonSize();
}

// UpdateButtonSize needs a handle, so the first measure comes here.
void TCustomXPScrollBar::CreateHandle() {
    TXPCustomControl::CreateHandle();
    UpdateButtonSize();
}

void TCustomXPScrollBar::CreateParams(vcl::TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    if (GetXPThemeMode() == xtmClassic && !FEmbedded)
        params.ExStyle |= os::WS_EX_STATICEDGE;
}

void TCustomXPScrollBar::Change() {
    if (FOnChange)
        FOnChange(this);
}

void TCustomXPScrollBar::Scroll(TScrollCode code, int& position) {
    if (FOnScroll)
        FOnScroll(this, code, position);
}

// The step is summed in 64 bits so that a change added near the int limits cannot overflow before
// the clamp. Codes other than the six handled, such as scTrack, scPosition and scEndScroll, keep
// the current position but still fire OnScroll and SetPosition. Example: position 5, large change
// 10, min 0 gives scPageUp -5, clamped to 0.
void TCustomXPScrollBar::DoScroll(TScrollCode code) {
    FTimer->SetInterval(kRepeatInterval);
    int64_t p = FPosition;
    switch (code) {
    case scLineUp:
        p -= FSmallChange;
        break;
    case scLineDown:
        p += FSmallChange;
        break;
    case scPageUp:
        p -= FLargeChange;
        break;
    case scPageDown:
        p += FLargeChange;
        break;
    case scTop:
        p = FMin;
        break;
    case scBottom:
        p = FMaxPosition;
        break;
    default:
        break;
    }
    int position = ClampToInt(std::clamp<int64_t>(p, FMin, FMaxPosition));
    Scroll(code, position);
    SetPosition(position);
}

// ---- Geometry -------------------------------------------------------------------------------

void TCustomXPScrollBar::UpdateButtonSize() {
    if (!HandleAllocated())
        return;
    const int length = Horizontal() ? GetClientWidth() : GetClientHeight();
    const int breadth = Horizontal() ? GetClientHeight() : GetClientWidth();
    // Each arrow is as long as the bar is thick, unless two would not fit. A horizontal bar 30 by
    // 17 has 30 < 34, so each arrow gets 15.
    FButtonSize = length < 2 * breadth ? length / 2 : breadth;
    Invalidate();
}

vcl::TRect TCustomXPScrollBar::GetFirstArrowRect() {
    if (Horizontal())
        return vcl::Rect(0, 0, FButtonSize, GetClientHeight());
    return vcl::Rect(0, 0, GetClientWidth(), FButtonSize);
}

vcl::TRect TCustomXPScrollBar::GetSecondArrowRect() {
    if (Horizontal())
        return vcl::Rect(GetClientWidth() - FButtonSize, 0, GetClientWidth(), GetClientHeight());
    return vcl::Rect(0, GetClientHeight() - FButtonSize, GetClientWidth(), GetClientHeight());
}

vcl::TRect TCustomXPScrollBar::GetThumbRect() {
    const int length = Horizontal() ? GetClientWidth() : GetClientHeight();
    const int breadth = Horizontal() ? GetClientHeight() : GetClientWidth();
    const int s = FButtonSize;
    // The thumb takes the page's share of the track between the arrows, but is never shorter than
    // the bar is thick. Example: length 121, arrows 17, range 0..99, page 10 gives 10 * 87 / 100 =
    // 8.7, which rounds to 9 and is raised to 17. WMMouseMove reads FThumbLength as the last call
    // here left it.
    FThumbLength = std::max(ClampToInt(MulDiv(FPageSize, length - 2 * s, RangeLength(FMin, FMax))), breadth);
    // Positions map linearly onto the free track. Continuing the example with FMaxPosition 90 and
    // position 45: 45 * 70 / 90 = 35, plus 17, gives 52. With nothing to scroll the thumb sits
    // right after the first arrow, and the zero divisor is never reached.
    const int start = FMaxPosition == FMin
                          ? s
                          : ClampToInt(MulDiv(static_cast<int64_t>(FPosition) - FMin, length - 2 * s - FThumbLength,
                                              static_cast<int64_t>(FMaxPosition) - FMin) + s);
    if (Horizontal())
        return vcl::Rect(start, 0, start + FThumbLength, GetClientHeight());
    return vcl::Rect(0, start, GetClientWidth(), start + FThumbLength);
}

vcl::TRect TCustomXPScrollBar::GetGripperRect() {
    const vcl::TRect t = GetThumbRect();
    // A 20-pixel strip centred on the thumb. Across the bar the inset is half the centre
    // coordinate: on a 17-high horizontal bar cy is 8, so it spans 4..13.
    const int cx = (t.left + t.right) / 2;
    const int cy = (t.top + t.bottom) / 2;
    if (Horizontal())
        return vcl::Rect(cx - 10, t.top + cy / 2, cx + 10, t.bottom - cy / 2);
    return vcl::Rect(t.left + cx / 2, cy - 10, t.right - cx / 2, cy + 10);
}

// Can be empty or inverted when the thumb touches the first arrow; the hit tests then never match
// it and DrawTrack skips it.
vcl::TRect TCustomXPScrollBar::GetTrackBeforeRect() {
    const vcl::TRect t = GetThumbRect();
    if (Horizontal())
        return vcl::Rect(FButtonSize, t.top, t.left, t.bottom);
    return vcl::Rect(t.left, FButtonSize, t.right, t.top);
}

vcl::TRect TCustomXPScrollBar::GetTrackAfterRect() {
    const vcl::TRect t = GetThumbRect();
    if (Horizontal())
        return vcl::Rect(t.right, t.top, GetClientWidth() - FButtonSize, t.bottom);
    return vcl::Rect(t.left, t.bottom, t.right, GetClientHeight() - FButtonSize);
}

// ---- Input ----------------------------------------------------------------------------------

void TCustomXPScrollBar::TimerTick(vcl::TObject* sender) {
    // The held track piece shrinks as the thumb comes nearer: once the thumb covers the pointer
    // the repeat pauses until the pointer moves into the held part again.
    if (sender == FTimer.get() && FPartRect &&
        !vcl::PointInRect((this->*FPartRect)(), ScreenToClient(vcl::Mouse().GetCursorPos()))) {
        FTimer->SetEnabled(false);
        return;
    }
    // Repeats the code stored at the press.
    DoScroll(FTimerCode);
}

// The hit order runs arrows, then track pieces, then thumb. For a held arrow or track piece, each
// call made while the pointer is inside that part takes one more step and restarts the delay. A
// call with the pointer outside it, or after the release has cleared FPressedPart, stops the
// timer.
void TCustomXPScrollBar::UpdateHotPart(vcl::TPoint point) {
    TXPScrollPart part = spNone;
    if (vcl::PointInRect(GetFirstArrowRect(), point))
        part = spFirstArrow;
    else if (vcl::PointInRect(GetSecondArrowRect(), point))
        part = spSecondArrow;
    else if (vcl::PointInRect(GetTrackBeforeRect(), point))
        part = spTrackBefore;
    else if (vcl::PointInRect(GetTrackAfterRect(), point))
        part = spTrackAfter;
    else if (vcl::PointInRect(GetThumbRect(), point))
        part = spThumb;
    FHotPart = part;
    Invalidate();
    if (FPressedPart == spThumb)
        return;
    const bool run = FPressedPart != spNone && FPartRect && vcl::PointInRect((this->*FPartRect)(), point);
    FTimer->SetEnabled(run);
    if (run) {
        DoScroll(FTimerCode);
        // Restarts the delay before the repeat.
        FTimer->SetEnabled(false);
        FTimer->SetInterval(kRepeatDelay);
        FTimer->SetEnabled(true);
    }
}

void TCustomXPScrollBar::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TCustomXPScrollBar::CMMouseEnter(vcl::TMessage& message) {
    TXPCustomControl::CMMouseEnter(message);
    UpdateHotPart(ScreenToClient(vcl::Mouse().GetCursorPos()));
}

void TCustomXPScrollBar::CMMouseLeave(vcl::TMessage& message) {
    TXPCustomControl::CMMouseLeave(message);
    UpdateHotPart(ScreenToClient(vcl::Mouse().GetCursorPos()));
}

// An embedded bar passes focus to its owner when that is a focusable window control. Capture keeps
// moves and the release coming when the pointer leaves the bar.
void TCustomXPScrollBar::WMLButtonDown(vcl::TMessage& message) {
    TXPCustomControl::WMLButtonDown(message);
    if (!FEmbedded) {
        if (CanFocus())
            SetFocus();
    } else if (auto* owner = dynamic_cast<vcl::TWinControl*>(GetOwner()); owner && owner->CanFocus()) {
        owner->SetFocus();
    }
    SetMouseCapture(true);
    const vcl::TPoint p = MessagePoint(message);
    const struct {
        TPartRect Rect;
        TScrollCode Code;
        TXPScrollPart Part;
    } parts[] = {
        {&TCustomXPScrollBar::GetFirstArrowRect, scLineUp, spFirstArrow},
        {&TCustomXPScrollBar::GetSecondArrowRect, scLineDown, spSecondArrow},
        {&TCustomXPScrollBar::GetTrackBeforeRect, scPageUp, spTrackBefore},
        {&TCustomXPScrollBar::GetTrackAfterRect, scPageDown, spTrackAfter},
    };
    // The first part hit stores its code, its rect getter for TimerTick and its pressed part;
    // UpdateHotPart then takes the first step and starts the delay.
    for (const auto& part : parts) {
        if (vcl::PointInRect((this->*part.Rect)(), p)) {
            FTimerCode = part.Code;
            FPartRect = part.Rect;
            FPressedPart = part.Part;
            UpdateHotPart(p);
            return;
        }
    }
    // Any other point is treated as a press on the thumb.
    const vcl::TRect thumb = GetThumbRect();
    FPressedPart = spThumb;
    // The offset is the arrow size plus where the pointer sits inside the thumb. With the thumb at
    // 52, arrows 17 and a click at x 60 it is 25.
    FDragOffset = FButtonSize + (Horizontal() ? p.x - thumb.left : p.y - thumb.top);
    UpdateHotPart(p);
}

// A fast second click is replayed as a release followed by a press, so it scrolls like any other
// click.
void TCustomXPScrollBar::WMLButtonDblClk(vcl::TMessage& message) {
    Perform(os::WM_LBUTTONUP, message.WParam, message.LParam);
    Perform(os::WM_LBUTTONDOWN, message.WParam, message.LParam);
    TXPCustomControl::WMLButtonDblClk(message);
}

void TCustomXPScrollBar::WMMouseMove(vcl::TMessage& message) {
    TXPCustomControl::WMMouseMove(message);
    const vcl::TPoint p = MessagePoint(message);
    UpdateHotPart(p);
    if (FPressedPart != spThumb)
        return;
    const int length = Horizontal() ? GetClientWidth() : GetClientHeight();
    const int along = Horizontal() ? p.x : p.y;
    const int span = 2 * FButtonSize + FThumbLength;
    // The thumb's start inside the free track maps back to a position. Continuing the example, (60
    // - 25) * 90 / (121 - 51) = 45. When the thumb fills the free track, Min is used and the zero
    // divisor is avoided.
    const int target =
        length == span
            ? FMin
            : ClampToInt(MulDiv(along - FDragOffset, static_cast<int64_t>(FMaxPosition) - FMin, length - span) + FMin);
    const int before = FPosition;
    SetPosition(target);
    // OnScroll fires only when the drag really moved the position.
    if (FPosition != before)
        DoScroll(scTrack);
}

void TCustomXPScrollBar::WMLButtonUp(vcl::TMessage& message) {
    SetMouseCapture(false);
    // A thumb drag ends with scPosition before the scEndScroll that every release sends.
    if (FPressedPart == spThumb)
        DoScroll(scPosition);
    // Cleared before UpdateHotPart, so that call stops the repeat timer.
    FPressedPart = spNone;
    UpdateHotPart(MessagePoint(message));
    DoScroll(scEndScroll);
    TXPCustomControl::WMLButtonUp(message);
}

// Claims the arrow keys, so the dialog does not use them to move focus.
void TCustomXPScrollBar::WMGetDlgCode(vcl::TMessage& message) { message.Result = vcl::DLGC_WANTARROWS; }

void TCustomXPScrollBar::WMKeyDown(vcl::TMessage& message) {
    switch (message.WParam) {
    case os::VK_PRIOR:
        DoScroll(scPageUp);
        return;
    case os::VK_NEXT:
        DoScroll(scPageDown);
        return;
    case os::VK_END:
        DoScroll(scBottom);
        return;
    case os::VK_HOME:
        DoScroll(scTop);
        return;
    case os::VK_LEFT:
    case os::VK_UP:
        DoScroll(scLineUp);
        return;
    case os::VK_RIGHT:
    case os::VK_DOWN:
        DoScroll(scLineDown);
        return;
    default:
        TXPCustomControl::WMKeyDown(message);
    }
}

void TCustomXPScrollBar::WMKeyUp(vcl::TMessage& message) {
    TXPCustomControl::WMKeyUp(message);
    // VK_PRIOR through VK_DOWN covers page up, page down, end, home and the four arrows, which are
    // the keys WMKeyDown scrolls with.
    if (message.WParam >= os::VK_PRIOR && message.WParam <= os::VK_DOWN)
        DoScroll(scEndScroll);
}

// ---- Painting -------------------------------------------------------------------------------

int TCustomXPScrollBar::PartState(TXPScrollPart part) const {
    if (!GetEnabled())
        return 3;
    if (FPressedPart == part)
        return 2;
    return FHotPart == part ? 1 : 0;
}

void TCustomXPScrollBar::Paint() {
    // Style states count from 1, hence PartState + 1. Arrow states count on from the normal state
    // of each direction. The theme handle is opened and closed within each paint.
    if (GetXPThemeMode() == xtmThemed && !UseOwnDrawing()) {
        const os::HDC dc = GetCanvas()->GetHandle();
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"SCROLLBAR");
        auto draw = [&](int part, int state, const vcl::TRect& rect) {
            const os::RECT r = rect;
            os::DrawThemeBackground(theme, dc, part, state, &r, nullptr);
        };
        const bool h = Horizontal();
        draw(h ? os::SBP_UPPERTRACKHORZ : os::SBP_UPPERTRACKVERT, PartState(spTrackBefore) + 1, GetTrackBeforeRect());
        draw(h ? os::SBP_LOWERTRACKHORZ : os::SBP_LOWERTRACKVERT, PartState(spTrackAfter) + 1, GetTrackAfterRect());
        draw(h ? os::SBP_THUMBBTNHORZ : os::SBP_THUMBBTNVERT, PartState(spThumb) + 1, GetThumbRect());
        draw(h ? os::SBP_GRIPPERHORZ : os::SBP_GRIPPERVERT, PartState(spThumb) + 1, GetGripperRect());
        draw(os::SBP_ARROWBTN, (h ? os::ABS_LEFTNORMAL : os::ABS_UPNORMAL) + PartState(spFirstArrow),
             GetFirstArrowRect());
        draw(os::SBP_ARROWBTN, (h ? os::ABS_RIGHTNORMAL : os::ABS_DOWNNORMAL) + PartState(spSecondArrow),
             GetSecondArrowRect());
        os::CloseThemeData(theme);
        return;
    }
    DrawTrack(GetTrackBeforeRect(), PartState(spTrackBefore));
    DrawTrack(GetTrackAfterRect(), PartState(spTrackAfter));
    int thumbState = PartState(spThumb);
    // Classic mode has no separate look for a pressed thumb.
    if (thumbState == 2 && GetXPThemeMode() == xtmClassic)
        thumbState = 1;
    DrawThumb(GetThumbRect(), thumbState);
    // Each direction owns four glyph cells, one per state: up from 0, down from 4, left from 8 and
    // right from 12.
    DrawArrow(GetFirstArrowRect(), PartState(spFirstArrow), true, Horizontal() ? 8 : 0);
    DrawArrow(GetSecondArrowRect(), PartState(spSecondArrow), false, Horizontal() ? 12 : 4);
}

void TCustomXPScrollBar::DrawTrack(const vcl::TRect& rect, int state) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const os::HDC dc = GetCanvas()->GetHandle();
    const os::RECT r = rect;
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        // A pressed track piece is filled black; otherwise it gets the shared pattern brush,
        // created and deleted on each draw.
        if (state == 2) {
            const os::HBRUSH black = os::CreateSolidBrush(0);
            os::FillRect(dc, &r, black);
            os::DeleteObject(black);
            break;
        }
        const os::HBRUSH pattern = os::CreatePatternBrush(Images().Pattern->GetHandle());
        os::FillRect(dc, &r, pattern);
        os::DeleteObject(pattern);
        break;
    }
    case xtmXPLook: {
        vcl::TBitmap* shaft = Picture(Horizontal() ? spiShaftHorizontal : spiShaftVertical);
        // Shaft cells are 17 pixels tall and stacked by state, so state picks the row at 17 *
        // state.
        DrawSlicedImage(rect, Horizontal() ? vcl::Rect(0, 1, 17, 16) : vcl::Rect(1, 0, 16, 17),
                        vcl::Rect(0, 17 * state, 17, 17 * state + 17), dc, shaft->GetHandle(), false);
        break;
    }
    default:
        break;
    }
}

void TCustomXPScrollBar::DrawThumb(const vcl::TRect& rect, int state) {
    const os::HDC dc = GetCanvas()->GetHandle();
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        // A disabled classic thumb is painted as track.
        if (!GetEnabled()) {
            DrawTrack(rect, state);
            break;
        }
        os::RECT r = rect;
        os::UINT flags = os::DFCS_BUTTONPUSH;
        if (state == 1)
            flags |= os::DFCS_HOT;
        else if (state == 2)
            flags |= os::DFCS_PUSHED;
        os::DrawFrameControl(dc, &r, os::DFC_BUTTON, flags);
        break;
    }
    case xtmXPLook: {
        const bool h = Horizontal();
        const int w = h ? 22 : 15;
        const int ht = h ? 15 : 22;
        // Thumb cells are 22 by 15 horizontally and 15 by 22 vertically, stacked by state, with an
        // 8-pixel gripper cell centred on top.
        DrawSlicedImage(rect, vcl::Rect(5, 5, w - 5, ht - 5), vcl::Rect(0, ht * state, w, ht * state + ht), dc,
                        Picture(h ? spiThumbHorizontal : spiThumbVertical)->GetHandle(), false);
        TransparentCell(dc, (rect.left + rect.right - 8) / 2, (rect.top + rect.bottom - 8) / 2, 8,
                        Picture(h ? spiGripperHorizontal : spiGripperVertical), 8 * state);
        break;
    }
    default:
        break;
    }
}

void TCustomXPScrollBar::DrawArrow(const vcl::TRect& rect, int state, bool first, int glyphBase) {
    const os::HDC dc = GetCanvas()->GetHandle();
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        // Indexed by state, so state must be 0..3 as PartState gives it.
        static constexpr os::UINT kStateFlags[4] = {0, os::DFCS_HOT, os::DFCS_PUSHED, os::DFCS_INACTIVE};
        const os::UINT direction = Horizontal() ? (first ? os::DFCS_SCROLLLEFT : os::DFCS_SCROLLRIGHT)
                                                : (first ? os::DFCS_SCROLLUP : os::DFCS_SCROLLDOWN);
        os::RECT r = rect;
        os::DrawFrameControl(dc, &r, os::DFC_SCROLL, direction | kStateFlags[state]);
        break;
    }
    case xtmXPLook:
        DrawSlicedImage(rect, vcl::Rect(5, 5, 12, 12), vcl::Rect(0, 17 * state, 17, 17 * state + 17), dc,
                        Picture(spiArrows)->GetHandle(), false);
        // The 9-pixel glyph is centred on the button, and its cell is glyphBase plus state.
        TransparentCell(dc, (rect.left + rect.right - 9) / 2, (rect.top + rect.bottom - 9) / 2, 9,
                        Picture(spiArrowGlyphs), 9 * (glyphBase + state));
        break;
    default:
        break;
    }
}

} // namespace gorvik
