/*
 * Draws and drives a track bar in three looks chosen by GetXPThemeMode: classic, the library's XP
 * pictures and the system theme. Geometry flows through TrackLength, GetTrackRect, GetThumbWidth,
 * ValueOffset and ValueAt, shared by painting, hit tests and the hint. Each instance holds one
 * reference to a shared picture cache, taken in the constructor and dropped in the destructor.
 * Dragging the thumb sets the position from the mouse, pressing on the track pages toward the
 * pointer on a timer, and an optional hint shows the position beside the thumb.
 */
#include "RTL/COMPONENTS/XP/XPTrackBar.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Input.h"
#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gorvik {

namespace {

// Repeat delay in milliseconds while the mouse is held on the track.
constexpr unsigned kPageInterval = 500;
// Pixels between each end of the control and the track.
constexpr int kTrackMargin = 7;

// The pictures of every track bar alive: loaded with the first and freed with the last, so that
// none outlives the drawing context it was made in. Index by thumb kind: down, up, horizontal,
// left, right, vertical.
struct TTrackImages {
    int Users = 0;
    std::unique_ptr<TAlphaImage> Track;
    std::array<std::unique_ptr<TAlphaImage>, 6> XPThumbs;
    std::array<std::unique_ptr<TAlphaImage>, 6> StdThumbs;
};

TTrackImages& Images() {
    static TTrackImages images;
    return images;
}

constexpr const char* kXPThumbNames[6] = {"XPTHUMBDOWN", "XPTHUMBUP", "XPTHUMBHORZ",
                                          "XPTHUMBLEFT", "XPTHUMBRIGHT", "XPTHUMBVERT"};
constexpr const char* kStdThumbNames[6] = {"STDTHUMBDOWN", "STDTHUMBUP", "STDTHUMBHORZ",
                                           "STDTHUMBLEFT", "STDTHUMBRIGHT", "STDTHUMBVERT"};

void FreeImages(TTrackImages& images) {
    images.Track.reset();
    for (auto& image : images.XPThumbs)
        image.reset();
    for (auto& image : images.StdThumbs)
        ReleaseThemeImage(image);
}

void AcquireImages() {
    TTrackImages& images = Images();
    // Only the first user loads; later ones just raise the count.
    if (images.Users++ > 0)
        return;
    try {
        images.Track = std::make_unique<TAlphaImage>("XPSLIDERTRACK");
        for (size_t i = 0; i < 6; ++i) {
            images.XPThumbs[i] = std::make_unique<TAlphaImage>(kXPThumbNames[i]);
            CreateThemeImage(images.StdThumbs[i], kStdThumbNames[i]);
        }
    } catch (...) {
        FreeImages(images);
        images.Users = 0;
        throw;
    }
}

void ReleaseImages() {
    TTrackImages& images = Images();
    // The zero check keeps extra releases from driving the count below zero; the last release
    // frees the pictures.
    if (images.Users == 0 || --images.Users > 0)
        return;
    FreeImages(images);
}

// Under the default rounding mode halves go to even: 2.5 gives 2, 3.5 gives 4.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Stretches one cell of the picture into dest with alpha through a temporary DC, restoring its old
// object before deleting it.
void AlphaCell(os::HDC dc, const vcl::TRect& dest, const TAlphaImage& image, const vcl::TRect& cell) {
    const os::HDC source = os::CreateCompatibleDC(dc);
    const os::HGDIOBJ old = os::SelectObject(source, image.GetHandle());
    AlphaBlendStretch(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source, cell.left,
                      cell.top, cell.right - cell.left, cell.bottom - cell.top, os::SRCCOPY);
    os::SelectObject(source, old);
    os::DeleteDC(source);
}

} // namespace

TXPTrackBar::TXPTrackBar(vcl::TComponent* owner) : TXPCustomControl(owner) {
    AcquireImages();
    SetDoubleBuffered(true);
    // Default size 150 by 45 at the current position.
    SetBounds(GetLeft(), GetTop(), 150, 45);
    FControlStyle.Exclude(vcl::csDoubleClicks);
    SetTabStop(true);
    // Uses the application's hint window class when one is set, else plain THintWindow.
    if (const auto& hintClass = vcl::Application().GetHintWindowClass())
        FHint = hintClass(this);
    else
        FHint = vcl::Create<vcl::THintWindow>(this);
    FHint->SetColor(vcl::clInfoBk);
    FHint->GetFont()->SetColor(vcl::clInfoText);
    // The timer has no owner; the unique_ptr frees it, and it stays off until a press on the
    // track.
    FTimer = std::make_unique<vcl::TTimer>(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(kPageInterval);
    FTimer->SetOnTimer([this](vcl::TObject* sender) { PageTick(sender); });
}

TXPTrackBar::~TXPTrackBar() {
    // The timer goes first, so no page tick runs during destruction.
    FTimer.reset();
    ReleaseImages();
}

void TXPTrackBar::SetPosition(int32_t value) {
    // Clamps to Min, then Max, so Max wins if Min exceeds it; with Min 0 and Max 10, 12 gives 10.
    // OnChange fires only on a real change.
    value = std::max(value, FMin);
    value = std::min(value, FMax);
    if (value == FPosition)
        return;
    FPosition = value;
    if (FOnChange)
        FOnChange(this);
    Invalidate();
}

void TXPTrackBar::SetMin(int32_t value) {
    if (value == FMin)
        return;
    FMin = value;
    // Re-clamps the current position to the new range, which may fire OnChange.
    SetPosition(FPosition);
    Invalidate();
}

void TXPTrackBar::SetMax(int32_t value) {
    if (value == FMax)
        return;
    FMax = value;
    SetPosition(FPosition);
    Invalidate();
}

// Setters that store and repaint, with no range checks.
#define GORVIK_REPAINTING_SETTER(Name, Type, Field)                                                                    \
    void TXPTrackBar::Set##Name(Type value) {                                                                          \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        Invalidate();                                                                                                  \
    }
GORVIK_REPAINTING_SETTER(Frequency, int32_t, FFrequency)
GORVIK_REPAINTING_SETTER(SelStart, int32_t, FSelStart)
GORVIK_REPAINTING_SETTER(SelEnd, int32_t, FSelEnd)
GORVIK_REPAINTING_SETTER(ThumbLength, int32_t, FThumbLength)
GORVIK_REPAINTING_SETTER(TickMarks, TTickMark, FTickMarks)
GORVIK_REPAINTING_SETTER(TickStyle, TTickStyle, FTickStyle)
GORVIK_REPAINTING_SETTER(SliderVisible, bool, FSliderVisible)
#undef GORVIK_REPAINTING_SETTER

void TXPTrackBar::SetOrientation(TTrackBarOrientation value) {
    if (value == FOrientation)
        return;
    FOrientation = value;
    // Swaps width and height on a live change; while loading or updating the stored bounds are
    // kept as they are.
    if (!GetComponentState().Contains(vcl::csLoading) && !GetComponentState().Contains(vcl::csUpdating))
        SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Invalidate();
}

// ---- Geometry -------------------------------------------------------------------------------

int TXPTrackBar::TrackLength() {
    // A horizontal bar 150 wide gives 136.
    return (FOrientation == TTrackBarOrientation::trHorizontal ? GetWidth() : GetHeight()) - 2 * kTrackMargin;
}

vcl::TRect TXPTrackBar::GetTrackRect() {
    const int length = TrackLength();
    // across is 14 when ticks are drawn above or left of the track, leaving them room, else 3;
    // thickness is thumb length minus 5.
    const int thickness = FThumbLength - 5;
    const int across = FTickMarks != TTickMark::tmBottomRight && FTickStyle != TTickStyle::tsNone ? 14 : 3;
    if (FOrientation == TTrackBarOrientation::trHorizontal)
        return vcl::Rect(kTrackMargin, across, kTrackMargin + length, across + thickness);
    return vcl::Rect(across, kTrackMargin, across + thickness, kTrackMargin + length);
}

int TXPTrackBar::GetThumbWidth() {
    // Half the thumb length, made odd so the thumb has a centre pixel: length 22 gives 11; length
    // 20 gives 9 in classic mode and 11 otherwise.
    const int half = FThumbLength / 2;
    if (half % 2 != 0)
        return half;
    return GetXPThemeMode() == xtmClassic ? half - 1 : half + 1;
}

int TXPTrackBar::ValueOffset(int32_t value) {
    // Maps the value linearly onto the thumb's sliding room. Track 136 and thumb 11 give room 125;
    // Min 0, Max 10 and value 3 give 37.5, rounded to 38. An empty range or no room gives 0.
    const int room = TrackLength() - GetThumbWidth();
    if (FMax == FMin || room <= 0)
        return 0;
    return RoundEven(static_cast<double>(room) * (static_cast<double>(value) - FMin) /
                     (static_cast<double>(FMax) - FMin));
}

int32_t TXPTrackBar::ValueAt(vcl::TPoint point) {
    const int w = GetThumbWidth();
    const int room = TrackLength() - w;
    // A bar no longer than its thumb has nowhere to slide.
    if (room <= 0)
        return FMin;
    const int p = FOrientation == TTrackBarOrientation::trHorizontal ? point.x : point.y;
    // Inverse of ValueOffset, measured at the thumb centre: with the numbers above, x 50 gives (50
    // - 5 - 7) * 10 / 125 = 3.04, so 3. Results outside Min..Max are left for SetPosition to
    // clamp.
    const double value = static_cast<double>(p - w / 2 - kTrackMargin) * (static_cast<double>(FMax) - FMin) / room;
    // Clamped to the int32 range before the cast, since converting an out-of-range double to an
    // integer is undefined.
    const double result = std::clamp(std::nearbyint(value) + FMin, static_cast<double>(INT32_MIN),
                                     static_cast<double>(INT32_MAX));
    return static_cast<int32_t>(result);
}

vcl::TRect TXPTrackBar::GetThumbRect() {
    const vcl::TRect track = GetTrackRect();
    const int w = GetThumbWidth();
    const int offset = ValueOffset(FPosition);
    // Centred across the track and moved one pixel toward the ticks: down or right for
    // bottom-right marks, up or left for top-left.
    const int shift = FTickMarks == TTickMark::tmBottomRight ? 1 : FTickMarks == TTickMark::tmTopLeft ? -1 : 0;
    if (FOrientation == TTrackBarOrientation::trHorizontal) {
        const int top = (track.top + track.bottom - FThumbLength) / 2 + shift;
        return vcl::Rect(track.left + offset, top, track.left + offset + w, top + FThumbLength);
    }
    const int left = (track.left + track.right - FThumbLength) / 2 + shift;
    return vcl::Rect(left, track.top + offset, left + FThumbLength, track.top + offset + w);
}

std::vector<int> TXPTrackBar::GetTickPositions() {
    std::vector<int> ticks;
    if (FTickStyle == TTickStyle::tsNone)
        return ticks;
    const vcl::TRect track = GetTrackRect();
    const bool horizontal = FOrientation == TTrackBarOrientation::trHorizontal;
    const int start = horizontal ? track.left : track.top;
    const int end = horizontal ? track.right : track.bottom;
    const int half = GetThumbWidth() / 2;
    // End ticks mark the limits of the thumb centre's travel; inner ticks are added only in
    // tsAuto.
    ticks.push_back(start + half);
    // A frequency below one gives no ticks in between rather than a division by zero.
    if (FTickStyle == TTickStyle::tsAuto && FFrequency > 0) {
        // 64-bit so Max minus Min cannot overflow. Min 0, Max 10, Frequency 2 give count 5 and
        // inner ticks at values 2, 4, 6 and 8.
        const int64_t count = (static_cast<int64_t>(FMax) - FMin) / FFrequency;
        for (int64_t i = 1; i < count; ++i)
            ticks.push_back(start + half + ValueOffset(static_cast<int32_t>(FMin + i * FFrequency)));
    }
    ticks.push_back(end - half - 1);
    return ticks;
}

// ---- Painting -------------------------------------------------------------------------------

void TXPTrackBar::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    // Track, thumb over it, ticks, then the focus rectangle on top.
    PaintTrack(dc);
    if (FSliderVisible)
        PaintThumb(dc);
    PaintTicks();
    if (Focused()) {
        canvas->GetBrush()->SetColor(vcl::clBtnFace);
        canvas->GetFont()->SetColor(vcl::clBtnText);
        canvas->DrawFocusRect(GetClientRect());
    }
}

void TXPTrackBar::PaintTrack(os::HDC dc) {
    os::RECT track = GetTrackRect();
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        DrawParentBackground(this, dc, nullptr);
        // Each edge call shrinks the rect through BF_ADJUST, so the fill lands inside both sunken
        // edges.
        os::DrawEdge(dc, &track, os::BDR_SUNKENOUTER, os::BF_RECT | os::BF_ADJUST);
        os::DrawEdge(dc, &track, os::BDR_SUNKENOUTER, os::BF_RECT | os::BF_SOFT | os::BF_ADJUST);
        const os::HBRUSH brush = os::GetSysColorBrush(os::COLOR_BTNHIGHLIGHT);
        os::FillRect(dc, &track, brush);
        break;
    }
    case xtmXPLook: {
        DrawParentBackground(this, dc, nullptr);
        const TAlphaImage& image = *Images().Track;
        DrawSlicedImage(track, vcl::Rect(2, 2, 3, 3), vcl::Rect(0, 0, 5, 5), dc, image.GetHandle(), true);
        break;
    }
    default: {
        // The parent's themed background covers the whole client area before the track part is
        // drawn.
        const os::RECT client = GetClientRect();
        os::DrawThemeParentBackground(GetHandle(), dc, &client);
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"TRACKBAR");
        os::DrawThemeBackground(theme, dc,
                                FOrientation == TTrackBarOrientation::trHorizontal ? os::TKP_TRACK : os::TKP_TRACKVERT,
                                os::TUS_NORMAL, &track, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
}

void TXPTrackBar::PaintThumb(os::HDC dc) {
    const bool horizontal = FOrientation == TTrackBarOrientation::trHorizontal;
    // Thumb table index: 0..2 horizontal, 3..5 vertical, plus 0 or 1 for the side the ticks are
    // on, or 2 otherwise. Vertical with top-left ticks gives 3, the left-pointing thumb.
    const size_t kind = (horizontal ? 0 : 3) + (FTickMarks == TTickMark::tmBottomRight ? (horizontal ? 0 : 1)
                                                : FTickMarks == TTickMark::tmTopLeft  ? (horizontal ? 1 : 0)
                                                                                      : 2);
    const vcl::TRect thumb = GetThumbRect();
    // Normal, hot, pressed, focused, disabled: the cells of the XP pictures, top to bottom.
    const int state = !GetEnabled() ? 4 : FDragging ? 2 : Focused() ? 3 : FHot ? 1 : 0;
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        const TAlphaImage& image = *Images().StdThumbs[kind];
        // Classic pictures hold two cells side by side; the second is used while disabled or
        // dragging.
        const int cell = !GetEnabled() || FDragging ? 1 : 0;
        const int w = image.GetWidth() / 2;
        AlphaCell(dc, thumb, image, vcl::Rect(w * cell, 0, w * cell + w, image.GetHeight()));
        break;
    }
    case xtmXPLook: {
        const TAlphaImage& image = *Images().XPThumbs[kind];
        // XP pictures hold five equal cells stacked, chosen by state.
        const int h = image.GetHeight() / 5;
        AlphaCell(dc, thumb, image, vcl::Rect(0, h * state, image.GetWidth(), h * state + h));
        break;
    }
    default: {
        // The same kind and state indexes choose the theme part and state.
        static constexpr int kParts[6] = {os::TKP_THUMBBOTTOM, os::TKP_THUMBTOP, os::TKP_THUMB,
                                          os::TKP_THUMBLEFT,   os::TKP_THUMBRIGHT, os::TKP_THUMBVERT};
        static constexpr int kStates[5] = {os::TUS_NORMAL, os::TUS_HOT, os::TUS_PRESSED, os::TUS_FOCUSED,
                                           os::TUS_DISABLED};
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"TRACKBAR");
        const os::RECT r = thumb;
        os::DrawThemeBackground(theme, dc, kParts[kind], kStates[state], &r, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
}

void TXPTrackBar::PaintTicks() {
    if (FTickStyle == TTickStyle::tsNone)
        return;
    vcl::TCanvas* canvas = GetCanvas();
    const bool horizontal = FOrientation == TTrackBarOrientation::trHorizontal;
    vcl::TColor color = vcl::clBtnText;
    const uint8_t mode = GetXPThemeMode();
    // Button text colour in classic mode, button shadow otherwise; themed mode uses the theme's
    // tick colour when GetThemeColor returns 0.
    if (mode != xtmClassic)
        color = vcl::clBtnShadow;
    if (mode == xtmThemed) {
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"TRACKBAR");
        os::COLORREF themed = 0;
        if (os::GetThemeColor(theme, horizontal ? os::TKP_TICS : os::TKP_TICSVERT, 1, os::TMT_COLOR, &themed) == 0)
            color = static_cast<vcl::TColor>(themed);
        os::CloseThemeData(theme);
    }
    canvas->GetPen()->SetColor(color);
    canvas->GetPen()->SetWidth(1);
    const vcl::TRect track = GetTrackRect();
    const std::vector<int> ticks = GetTickPositions();
    for (size_t i = 0; i < ticks.size(); ++i) {
        const int c = ticks[i];
        // End ticks are 4 pixels long, inner ones 3.
        const int n = i == 0 || i + 1 == ticks.size() ? 4 : 3;
        auto line = [&](int from, int to) {
            if (horizontal) {
                canvas->MoveTo(c, from);
                canvas->LineTo(c, to);
            } else {
                canvas->MoveTo(from, c);
                canvas->LineTo(to, c);
            }
        };
        const int after = horizontal ? track.bottom : track.right;
        const int before = horizontal ? track.top : track.left;
        // Ticks after the track start 4 pixels past its far edge, ticks before it 6 pixels ahead
        // of its near edge, both growing away from it; each side is skipped when the marks are
        // only on the other side.
        if (FTickMarks != TTickMark::tmTopLeft)
            line(after + 4, after + n + 5);
        if (FTickMarks != TTickMark::tmBottomRight)
            line(before - 6, before - n - 7);
    }
}

// ---- Input ----------------------------------------------------------------------------------

void TXPTrackBar::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    switch (key) {
    case os::VK_PRIOR:
        // SetPosition clamps every step, so paging past an end stops at Min or Max.
        SetPosition(FPosition - FPageSize);
        return;
    case os::VK_NEXT:
        SetPosition(FPosition + FPageSize);
        return;
    case os::VK_END:
        SetPosition(FMax);
        return;
    case os::VK_HOME:
        SetPosition(FMin);
        return;
    // Left and Up lower the value; Right and Down raise it.
    case os::VK_LEFT:
    case os::VK_UP:
        SetPosition(FPosition - FLineSize);
        return;
    case os::VK_RIGHT:
    case os::VK_DOWN:
        SetPosition(FPosition + FLineSize);
        return;
    default:
        TXPCustomControl::KeyDown(key, shift);
    }
}

void TXPTrackBar::WMGetDlgCode(vcl::TMessage& message) {
    TXPCustomControl::WMGetDlgCode(message);
    // Keeps the arrow keys for this control instead of dialog navigation.
    message.Result |= vcl::DLGC_WANTARROWS;
}

void TXPTrackBar::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    TXPCustomControl::MouseDown(button, shift, x, y);
    if (button != vcl::mbLeft)
        return;
    if (CanFocus())
        SetFocus();
    const vcl::TPoint p = vcl::Point(x, y);
    const vcl::TRect thumb = GetThumbRect();
    // A press on the visible thumb starts a drag, a press elsewhere on the track starts paging,
    // and any other press does nothing more.
    if (FSliderVisible && vcl::PointInRect(thumb, p)) {
        FDragging = true;
        Invalidate();
        UpdateHint();
        return;
    }
    if (!vcl::PointInRect(GetTrackRect(), p))
        return;
    const int leading = FOrientation == TTrackBarOrientation::trHorizontal ? thumb.left : thumb.top;
    const int along = FOrientation == TTrackBarOrientation::trHorizontal ? x : y;
    // Pages toward the clicked side of the thumb: one step at once, then the timer repeats it.
    FPageBack = along < leading;
    FPageForward = !FPageBack;
    PageTick(FTimer.get());
    FTimer->SetEnabled(true);
}

void TXPTrackBar::PageTick(vcl::TObject*) {
    // Reads the pointer on each tick, so moving it while held steers the paging, which stops once
    // the position reaches the value under it.
    const int32_t target = ValueAt(ScreenToClient(vcl::Mouse().GetCursorPos()));
    if (FPageBack && FPosition >= target)
        SetPosition(FPosition - FPageSize);
    else if (FPageForward && FPosition < target)
        SetPosition(FPosition + FPageSize);
}

void TXPTrackBar::MouseMove(vcl::TShiftState shift, int x, int y) {
    TXPCustomControl::MouseMove(shift, x, y);
    if (FDragging) {
        SetPosition(ValueAt(vcl::Point(x, y)));
        UpdateHint();
        return;
    }
    // Repaints only when the pointer crosses the thumb edge.
    const bool hot = vcl::PointInRect(GetThumbRect(), vcl::Point(x, y));
    if (hot != FHot) {
        FHot = hot;
        Invalidate();
    }
}

void TXPTrackBar::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    TXPCustomControl::MouseUp(button, shift, x, y);
    if (button != vcl::mbLeft)
        return;
    if (FDragging) {
        FDragging = false;
        Invalidate();
        HideHint();
    }
    FPageBack = false;
    FPageForward = false;
    // Any left release ends paging and stops the timer.
    FTimer->SetEnabled(false);
}

bool TXPTrackBar::DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) {
    if (TXPCustomControl::DoMouseWheel(shift, wheelDelta, mousePos))
        return true;
    const int32_t step = shift.Contains(vcl::ssCtrl) ? FPageSize : FLineSize;
    // A positive delta lowers the value; Ctrl steps by page size. The event always counts as
    // handled.
    if (wheelDelta > 0)
        SetPosition(FPosition - step);
    else if (wheelDelta < 0)
        SetPosition(FPosition + step);
    return true;
}

void TXPTrackBar::CMFocusChanged(vcl::TMessage& message) {
    TXPCustomControl::CMFocusChanged(message);
    // Repaints so the focus rectangle and thumb state follow.
    Invalidate();
}

void TXPTrackBar::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TXPTrackBar::UpdateHint() {
    if (FPositionToolTip == TPositionToolTip::ptNone)
        return;
    TPositionToolTip place = FPositionToolTip;
    // Sides across the bar's axis are mapped: on a vertical bar top becomes left and bottom right;
    // on a horizontal one left becomes top and right bottom.
    if (FOrientation == TTrackBarOrientation::trVertical) {
        if (place == TPositionToolTip::ptTop)
            place = TPositionToolTip::ptLeft;
        else if (place == TPositionToolTip::ptBottom)
            place = TPositionToolTip::ptRight;
    } else if (place == TPositionToolTip::ptLeft) {
        place = TPositionToolTip::ptTop;
    } else if (place == TPositionToolTip::ptRight) {
        place = TPositionToolTip::ptBottom;
    }
    const std::string text = std::to_string(FPosition);
    // Hint size for the text, wrapped at 640 pixels.
    const vcl::TRect size = FHint->CalcHintRect(640, text);
    const int w = size.right - size.left;
    const int h = size.bottom - size.top;
    const vcl::TRect thumb = GetThumbRect();
    const vcl::TRect client = GetClientRect();
    vcl::TPoint at;
    switch (place) {
    case TPositionToolTip::ptTop:
        // Centred on the thumb along the bar, just outside the client rect on the chosen side.
        at = vcl::Point((thumb.left + thumb.right - w) / 2, client.top - h - 4);
        break;
    case TPositionToolTip::ptBottom:
        at = vcl::Point((thumb.left + thumb.right - w) / 2, client.bottom);
        break;
    case TPositionToolTip::ptLeft:
        at = vcl::Point(client.left - w, (thumb.top + thumb.bottom - h) / 2);
        break;
    default:
        at = vcl::Point(client.right, (thumb.top + thumb.bottom - h) / 2);
        break;
    }
    // ActivateHint expects screen coordinates.
    at = ClientToScreen(at);
    FHint->ActivateHint(vcl::Rect(at.x, at.y, at.x + w, at.y + h), text);
}

void TXPTrackBar::HideHint() {
    if (FHint->IsHintShowing())
        FHint->ReleaseHandle();
}

void TXPTrackBar::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPTrackBar;
    // Built once and shared by every instance.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::OrdProp<T, int32_t>("Frequency", &T::GetFrequency, &T::SetFrequency),
        vcl::OrdProp<T, int32_t>("LineSize", &T::GetLineSize, &T::SetLineSize),
        vcl::OrdProp<T, int32_t>("Min", &T::GetMin, &T::SetMin),
        vcl::OrdProp<T, int32_t>("Max", &T::GetMax, &T::SetMax),
        vcl::OrdProp<T, int32_t>("PageSize", &T::GetPageSize, &T::SetPageSize),
        vcl::OrdProp<T, int32_t>("Position", &T::GetPosition, &T::SetPosition),
        vcl::OrdProp<T, int32_t>("SelStart", &T::GetSelStart, &T::SetSelStart),
        vcl::OrdProp<T, int32_t>("SelEnd", &T::GetSelEnd, &T::SetSelEnd),
        vcl::OrdProp<T, int32_t>("ThumbLength", &T::GetThumbLength, &T::SetThumbLength),
        vcl::OrdProp<T, TTickMark>("TickMarks", &T::GetTickMarks, &T::SetTickMarks, vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, TTickStyle>("TickStyle", &T::GetTickStyle, &T::SetTickStyle, vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<T>("SliderVisible", &T::GetSliderVisible, &T::SetSliderVisible),
        vcl::OrdProp<T, TTrackBarOrientation>("Orientation", &T::GetOrientation, &T::SetOrientation,
                                              vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, TPositionToolTip>("PositionToolTip", &T::GetPositionToolTip, &T::SetPositionToolTip,
                                          vcl::TTypeKind::tkEnumeration),
    };
    // Base class properties first, then the track bar's own.
    TXPCustomControl::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
