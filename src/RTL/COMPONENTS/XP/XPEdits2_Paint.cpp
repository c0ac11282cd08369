// The self-drawn edit: its window and its painting.
#include "RTL/COMPONENTS/XP/XPEdits2.h"
#include "RTL/COMPONENTS/XP/XPEdits2_Internal.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"
#include "vcl/Themes.h"

#include <algorithm>

namespace gorvik {

using namespace xpedits;

namespace {

// ---- Clip region kept around the frame painting ----------------------------------------------

class TClipExcluding {
public:
    // GetClipRgn returns 1 only when the DC has a clip region. Otherwise FSaved stays null, and
    // selecting null in the destructor restores "no clipping". The frame painting is thereby kept
    // off the button rectangle.
    TClipExcluding(os::HDC dc, const vcl::TRect& excluded) : FDC(dc) {
        FSaved = os::CreateRectRgn(0, 0, 0, 0);
        if (os::GetClipRgn(dc, FSaved) != 1) {
            os::DeleteObject(FSaved);
            FSaved = nullptr;
        }
        // An empty rectangle, such as a missing button, excludes nothing.
        if (excluded.right > excluded.left && excluded.bottom > excluded.top)
            os::ExcludeClipRect(dc, excluded.left, excluded.top, excluded.right, excluded.bottom);
    }
    ~TClipExcluding() {
        os::SelectClipRgn(FDC, FSaved);
        if (FSaved)
            os::DeleteObject(FSaved);
    }
    TClipExcluding(const TClipExcluding&) = delete;
    TClipExcluding& operator=(const TClipExcluding&) = delete;

private:
    os::HDC FDC;
    os::HRGN FSaved = nullptr;
};

} // namespace

// ---- Window --------------------------------------------------------------------------------------

void TCustomXPEdit::CreateParams(vcl::TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    // Only a classic, single-bordered, opaque edit gets a window border: a sunken client edge with
    // Ctl3D, otherwise a thin border. The other modes draw their frame in Paint.
    if (GetEditThemeMode() == xtmClassic && FBorderStyle == vcl::TBorderStyle::bsSingle && !FTransparent) {
        if (GetCtl3D())
            params.ExStyle |= os::WS_EX_CLIENTEDGE;
        else
            params.Style |= os::WS_BORDER;
    }
    if (FTransparent)
        params.ExStyle |= os::WS_EX_TRANSPARENT;
}

void TCustomXPEdit::CreateWnd() {
    TXPCustomControl::CreateWnd();
    GetCanvas()->SetFont(GetFont());
    SetCaret(FCaretPos);
    SetFirstVisible(FFirstVisible);
    UpdateCaretPos();
    // CMFontChanged returns early without a handle, so it is run again here to measure the text
    // height and fit the height now that the window exists.
    Perform(vcl::CM_FONTCHANGED);
}

int TCustomXPEdit::NonClientBorderHeight() {
    if (FTransparent || FBorderStyle != vcl::TBorderStyle::bsSingle)
        return 0;
    // Mirrors CreateParams: no window border gives 0, a client edge gives two system edges, and
    // WS_BORDER gives one pixel on each side.
    return GetCtl3D() ? 2 * os::GetSystemMetrics(os::SM_CYEDGE) : 2;
}

int TCustomXPEdit::GetTextHeight() {
    os::TEXTMETRICW metrics{};
    os::GetTextMetricsW(GetCanvas()->GetHandle(), &metrics);
    return metrics.tmHeight;
}

// The first matching state wins, so a focused read-only edit reports read-only and a disabled one
// reports disabled whatever else holds.
int TCustomXPEdit::GetEditState() {
    if (!GetEnabled())
        return os::ETS_DISABLED;
    if (FReadOnly)
        return os::ETS_READONLY;
    if (Focused())
        return os::ETS_FOCUSED;
    if (FMouseInside)
        return os::ETS_HOT;
    return os::ETS_NORMAL;
}

void TCustomXPEdit::Invalidate() {
    // A transparent edit first has the parent repaint the area under it, so its text is drawn over
    // fresh background.
    RepaintParentUnder();
    TXPCustomControl::Invalidate();
}

void TCustomXPEdit::RepaintParentUnder() {
    if (!FTransparent || !HandleAllocated())
        return;
    vcl::TWinControl* parent = GetParent();
    if (!parent || !parent->HandleAllocated())
        return;
    os::RECT screen;
    os::GetWindowRect(GetWindowHandle(), &screen);
    const vcl::TRect client = GetClientRect();
    const vcl::TPoint origin = ClientToScreen(vcl::Point(0, 0));
    // The GetWindowRect result is replaced by the client area in screen coordinates. The parent's
    // erase is then clipped to that area as mapped into the parent.
    screen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};

    const os::HWND parentWindow = parent->GetWindowHandle();
    const os::HDC dc = os::GetDC(parentWindow);
    const vcl::TPoint topLeft = parent->ScreenToClient(vcl::Point(screen.left, screen.top));
    const os::HRGN region = os::CreateRectRgn(topLeft.x, topLeft.y, topLeft.x + client.right, topLeft.y + client.bottom);
    os::SelectClipRgn(dc, region);
    parent->Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc), 0);
    os::SelectClipRgn(dc, nullptr);
    os::DeleteObject(region);
    os::ReleaseDC(parentWindow, dc);

    // Windowed controls beneath the edit paint their part again, without erasing.
    std::function<void(vcl::TWinControl*)> invalidateUnder = [&](vcl::TWinControl* control) {
        // Each windowed control except the edit maps the edit's client area into its own
        // coordinates and invalidates the overlap without erasing. The walk then descends into its
        // windowed children.
        if (control == this || !control->GetShowing() || !control->HandleAllocated())
            return;
        const vcl::TPoint at = control->ScreenToClient(vcl::Point(screen.left, screen.top));
        const os::RECT r{at.x, at.y, at.x + client.right, at.y + client.bottom};
        const vcl::TRect own = control->GetClientRect();
        os::RECT common;
        if (os::IntersectRect(&common, &r, &own))
            os::InvalidateRect(control->GetWindowHandle(), &common, 0);
        for (int i = 0; i < control->GetControlCount(); ++i)
            if (auto* child = dynamic_cast<vcl::TWinControl*>(control->GetControl(i)))
                invalidateUnder(child);
    };
    invalidateUnder(parent);
}

// ---- Painting ------------------------------------------------------------------------------------

void TCustomXPEdit::Paint() {
    const uint8_t mode = GetEditThemeMode();
    // Read-only colouring applies only outside classic mode. Selection colours show when focused
    // or when HideSelection is off; otherwise selected text is drawn in the normal colours. When
    // disabled, the shadow colour serves for text and border, and a shown selection swaps text and
    // background.
    const bool ro = FReadOnly && mode != xtmClassic;
    const bool showSelection = Focused() || !FHideSelection;
    vcl::TColor bg, border, text, selText, selBg;
    if (GetEnabled()) {
        bg = ro ? XPColorLight() : XPColorWindow();
        border = XPEditBorderColor;
        text = GetFont()->GetColor();
        GetThemedEditColors(true, ro, bg, text);
        selText = showSelection ? XPColorHighlightText() : text;
        selBg = showSelection ? XPColorHighlight() : bg;
    } else {
        text = XPColorShadow();
        bg = mode == xtmClassic ? XPColorWindow() : XPColorLight();
        GetThemedEditColors(false, ro, bg, text);
        border = text;
        selText = showSelection ? bg : text;
        selBg = showSelection ? text : bg;
    }

    vcl::TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    // A transparent edit draws no frame or background, only its text.
    if (!FTransparent) {
        vcl::TRect button;
        GetButtonRect(button);
        const vcl::TRect client = GetClientRect();
        if (mode == xtmThemed) {
            const os::HDC dc = canvas->GetHandle();
            const auto details =
                vcl::TThemeServices::GetElementDetails(vcl::TThemedElement::teEdit, os::EP_EDITTEXT, GetEditState());
            vcl::ThemeServices().DrawParentBackground(GetWindowHandle(), dc, &details, true);
            TClipExcluding clip(dc, button);
            vcl::ThemeServices().DrawElement(dc, details, client);
        } else {
            // FBorderWidth nested one-pixel frames are drawn in the border colour, or in the
            // background colour for bsNone. Then FTextMargin frames in the background colour are
            // drawn with the button excluded.
            vcl::TRect r = client;
            canvas->GetBrush()->SetColor(FBorderStyle == vcl::TBorderStyle::bsNone ? bg : border);
            for (int i = 0; i < FBorderWidth; ++i) {
                canvas->FrameRect(r);
                r = vcl::Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
            }
            TClipExcluding clip(canvas->GetHandle(), button);
            canvas->GetBrush()->SetColor(bg);
            for (int i = 0; i < FTextMargin; ++i) {
                canvas->FrameRect(r);
                r = vcl::Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
            }
            // A 2-pixel strip just above the bottom margin is filled. With border 1, margin 1 and
            // client height 21, h is 19 and rows 17 to 18 are filled.
            const int h = client.bottom - (FBorderWidth + FTextMargin);
            canvas->FillRect(vcl::Rect(FBorderWidth, h - 2, client.right - FBorderWidth, h));
        }
    }
    vcl::TRect textRect;
    GetTextRect(textRect);
    DrawEditText(textRect, bg, border, selText, selBg, text);
}

void TCustomXPEdit::DrawEditText(const vcl::TRect& rect, vcl::TColor background, vcl::TColor /*border*/,
                                 vcl::TColor selectedText, vcl::TColor selection, vcl::TColor text) {
    vcl::TCanvas* canvas = GetCanvas();
    const int length = static_cast<int>(FText.size());
    // The last character drawn is limited to the text length.
    const int end = std::min(FFirstVisible + FVisibleCount, length);
    int x = rect.left;
    auto useColours = [&](vcl::TColor font, vcl::TColor brush) {
        canvas->GetFont()->SetColor(font);
        canvas->GetBrush()->SetColor(brush);
        const os::HDC dc = canvas->GetHandle();
        os::SetTextColor(dc, vcl::ColorToRGB(font));
        os::SetBkColor(dc, vcl::ColorToRGB(brush));
    };
    // Characters b to c - 1 are drawn from x, clipped to their measured width and to the
    // rectangle's right. The output starts one character earlier, at a, moved left by that
    // character's width so b lands at x, while the clip keeps a out. x then advances to the clip's
    // right edge.
    auto segment = [&](int a, int b, int c, vcl::TColor font, vcl::TColor brush, bool clear) {
        a = std::max(a, 0);
        useColours(font, brush);
        const os::HDC dc = canvas->GetHandle();
        os::RECT r{x, rect.top, std::min(x + MeasureText(b, c - b), static_cast<int>(rect.right)), rect.bottom};
        os::SetBkMode(dc, clear ? os::TRANSPARENT : os::OPAQUE);
        const os::UINT options = os::ETO_CLIPPED | (clear ? 0 : os::ETO_OPAQUE);
        os::ExtTextOutW(dc, x - MeasureText(a, b - a), rect.top, options, &r, ShownChars() + a,
                        static_cast<os::UINT>(std::max(c - a, 0)), nullptr);
        x = r.right;
    };

    const int selStart = GetSelStart();
    const int selLength = GetSelLength();
    // When the selection overlaps the visible range, three segments are drawn: unselected before,
    // selected, unselected after. The selected one is drawn clear only for a transparent,
    // unfocused edit that hides its selection.
    if (selLength > 0 && selStart < end && selStart + selLength > FFirstVisible) {
        int p = FFirstVisible;
        if (selStart >= FFirstVisible) {
            segment(p - 1, p, selStart, text, background, FTransparent);
            p = selStart;
        }
        const int q = std::min(selStart + selLength, end);
        const bool clear = FTransparent && FHideSelection && !Focused();
        segment(p - 1, p, q, selectedText, selection, clear);
        if (q < end)
            segment(q - 1, q, end, text, background, FTransparent);
    } else {
        segment(FFirstVisible - 1, FFirstVisible, end, text, background, FTransparent);
    }
    // Normal colours are restored only when the text ends inside the view. If a selection runs
    // past the visible end, the remaining strip keeps the last segment's colours.
    if (length == end)
        useColours(text, background);
    // The rest of the rectangle right of the text.
    const int a = std::max(end - 1, 0);
    const os::HDC dc = canvas->GetHandle();
    const os::RECT rest{x, rect.top, rect.right, rect.bottom};
    os::SetBkMode(dc, FTransparent ? os::TRANSPARENT : os::OPAQUE);
    const os::UINT options = os::ETO_CLIPPED | (FTransparent ? 0 : os::ETO_OPAQUE);
    if (rest.right > rest.left)
        os::ExtTextOutW(dc, x - MeasureText(a, end - a), rect.top, options, &rest, ShownChars() + a,
                        static_cast<os::UINT>(end - a), nullptr);
}

} // namespace gorvik
