/*
 * Draws a group box in three ways. Themed mode draws the theme's group box element; classic mode
 * draws two offset frames; the remaining mode draws a polyline frame with stepped corners and a
 * coloured caption. Each way excludes the caption's area from the clip while the frame is drawn,
 * restores the clip, then writes the caption into the gap. AdjustClientRect shrinks the area
 * children get by the caption's height and the frame. WMNCCalcSize tells the system which pixels
 * to keep on resize, since the class redraw styles are removed.
 */
#include "RTL/COMPONENTS/XP/XPGroups.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"
#include "rtl/SysUtils.h"
#include "vcl/Themes.h"

namespace gorvik {

namespace {

// Caption colour in the non-classic, non-themed mode while enabled.
constexpr vcl::TColor kXPCaptionColor = 0xD54600;

// The clip region as it was, given back when the caption has been drawn.
class TSavedClip {
public:
    // Unlike a scoped guard, Restore may be called early. It clears FDC, so the destructor's
    // second call does nothing.
    TSavedClip(os::HDC dc, const vcl::TRect& excluded) : FDC(dc) {
        FSaved = os::CreateRectRgn(0, 0, 0, 0);
        if (os::GetClipRgn(dc, FSaved) != 1) {
            os::DeleteObject(FSaved);
            FSaved = nullptr;
        }
        os::ExcludeClipRect(dc, excluded.left, excluded.top, excluded.right, excluded.bottom);
    }
    void Restore() {
        if (!FDC)
            return;
        os::SelectClipRgn(FDC, FSaved);
        if (FSaved)
            os::DeleteObject(FSaved);
        FDC = nullptr;
    }
    ~TSavedClip() { Restore(); }
    TSavedClip(const TSavedClip&) = delete;
    TSavedClip& operator=(const TSavedClip&) = delete;

private:
    os::HDC FDC;
    os::HRGN FSaved = nullptr;
};

// The height of "0" in the canvas font serves as the caption band for the client rectangle and for
// the polyline's top line.
int TextHeightOfZero(vcl::TCanvas* canvas) {
    os::SIZE size{};
    os::GetTextExtentPoint32W(canvas->GetHandle(), u"0", 1, &size);
    return size.cy;
}

} // namespace

// The box accepts child controls, paints its own parent background instead of relying on
// csParentBackground, is double-buffered, and starts 185 by 105 pixels.
TXPCustomGroupBox::TXPCustomGroupBox(vcl::TComponent* owner) : TXPCustomControl(owner) {
    vcl::TControlStyle style = GetControlStyle();
    style.Include(vcl::csAcceptsControls);
    style.Include(vcl::csDisplayDragImage);
    style.Exclude(vcl::csParentBackground);
    SetControlStyle(style);
    SetDoubleBuffered(true);
    SetParentColor(true);
    SetBounds(GetLeft(), GetTop(), 185, 105);
}

void TXPCustomGroupBox::CreateParams(vcl::TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    params.Style |= os::WS_CLIPCHILDREN;
    // Without the class redraw styles a resize does not repaint everything; WMNCCalcSize chooses
    // what is kept. WS_CLIPCHILDREN keeps the painting off the children.
    params.WindowClass.style &= ~(os::CS_HREDRAW | os::CS_VREDRAW);
}

void TXPCustomGroupBox::AdjustClientRect(vcl::TRect& rect) {
    vcl::TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    // With a client rectangle of 185 by 105, a zero 13 pixels high and Ctl3D, children get 2,15 to
    // 183,103.
    rect.top += TextHeightOfZero(canvas);
    const int inset = GetCtl3D() ? 2 : 1;
    rect = vcl::Rect(rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset);
}

void TXPCustomGroupBox::Paint() {
    vcl::TCanvas* canvas = GetCanvas();
    const uint8_t mode = GetXPThemeMode();
    if (mode == xtmThemed) {
        PaintThemed(canvas->GetHandle());
        return;
    }
    DrawParentBackground(this, canvas->GetHandle(), nullptr);
    canvas->SetFont(GetFont());
    const std::u16string caption = rtl::Utf8ToUtf16(GetText());
    const uint8_t flags = GetSmoothDraw() ? xtfSmooth : 0;
    vcl::TRect captionRect = vcl::Rect(0, 0, 0, 0);
    int half = 0;
    std::unique_ptr<TSavedClip> clip;
    if (!caption.empty()) {
        const std::u16string shown = rtl::Utf8ToUtf16(vcl::StripHotkey(GetText()));
        os::SIZE size{};
        os::GetTextExtentPoint32W(canvas->GetHandle(), shown.data(), static_cast<int>(shown.size()), &size);
        // The caption starts 8 pixels in and is as wide as the text without its hotkey marker. The
        // clip gap is 4 pixels wider on each side. half places the classic frame's top through the
        // caption's middle, e.g. 6 for a 13-pixel caption.
        captionRect = vcl::Rect(8, 0, size.cx + 8, size.cy);
        half = size.cy / 2;
        clip = std::make_unique<TSavedClip>(
            canvas->GetHandle(), vcl::Rect(captionRect.left - 4, captionRect.top, captionRect.right + 4, captionRect.bottom));
    }
    const vcl::TRect r = GetClientRect();
    vcl::TColor textColor = GetFont()->GetColor();
    if (mode == xtmClassic) {
        // A highlight frame one pixel down and right of the shadow frame gives the etched classic
        // line.
        canvas->GetBrush()->SetColor(vcl::clBtnHighlight);
        canvas->FrameRect(vcl::Rect(r.left + 1, r.top + half + 1, r.right, r.bottom));
        canvas->GetBrush()->SetColor(vcl::clBtnShadow);
        canvas->FrameRect(vcl::Rect(r.left, r.top + half, r.right - 1, r.bottom - 1));
    } else {
        // The top line sits one pixel above half the zero's height. The corners are cut in
        // one-pixel steps, and the right and bottom edges lie at width - 1 and height - 1.
        const int l = 0, t = TextHeightOfZero(canvas) / 2 - 1, rt = GetWidth(), b = GetHeight();
        canvas->GetPen()->SetColor(XPColorShadow());
        canvas->Polyline({vcl::Point(l + 2, t), vcl::Point(rt - 3, t), vcl::Point(rt - 3, t + 1),
                          vcl::Point(rt - 2, t + 1), vcl::Point(rt - 2, t + 2), vcl::Point(rt - 1, t + 2),
                          vcl::Point(rt - 1, b - 3), vcl::Point(rt - 2, b - 3), vcl::Point(rt - 2, b - 2),
                          vcl::Point(rt - 3, b - 2), vcl::Point(rt - 3, b - 1), vcl::Point(l + 2, b - 1),
                          vcl::Point(l + 2, b - 2), vcl::Point(l + 1, b - 2), vcl::Point(l + 1, b - 3),
                          vcl::Point(l, b - 3), vcl::Point(l, t + 2), vcl::Point(l + 1, t + 2),
                          vcl::Point(l + 1, t + 1), vcl::Point(l + 2, t + 1), vcl::Point(l + 2, t)});
        textColor = GetEnabled() ? kXPCaptionColor : XPColorShadow();
    }
    if (clip) {
        // The clip must be restored before the caption is drawn, or the caption would fall inside
        // the excluded gap.
        clip->Restore();
        DrawXPText(canvas, captionRect, caption, GetFont(), textColor, 0, 1, flags, 0);
    }
}

void TXPCustomGroupBox::PaintThemed(os::HDC dc) {
    // The control's font is selected into the DC for measuring and drawing, and the old font is
    // put back at the end.
    const os::HGDIOBJ oldFont = os::SelectObject(dc, GetFont()->GetHandle());
    const auto details = vcl::TThemeServices::GetElementDetails(vcl::TThemedElement::teButton, os::BP_GROUPBOX,
                                                                GetEnabled() ? os::GBS_NORMAL : os::GBS_DISABLED);
    vcl::TThemeServices& themes = vcl::ThemeServices();
    themes.DrawParentBackground(GetWindowHandle(), dc, &details, true);
    const std::u16string caption = rtl::Utf8ToUtf16(GetText());
    vcl::TRect r = GetClientRect();
    vcl::TRect extent = vcl::Rect(0, 0, 0, 0);
    themes.GetTextExtent(dc, details, caption, 0, &r, extent);
    // The element's top is lowered by half the caption's height so its top edge runs through the
    // caption.
    r.top += (extent.bottom - extent.top) / 2;
    std::unique_ptr<TSavedClip> clip;
    if (!caption.empty()) {
        // The caption is placed 8 pixels in and widened 4 pixels on each side for the gap, then
        // narrowed back before the text is drawn.
        extent = vcl::Rect(8, 0, 8 + extent.right - extent.left, extent.bottom - extent.top);
        extent = vcl::Rect(extent.left - 4, extent.top, extent.right + 4, extent.bottom);
        clip = std::make_unique<TSavedClip>(dc, extent);
    }
    themes.DrawElement(dc, details, r);
    if (clip) {
        clip->Restore();
        extent = vcl::Rect(extent.left + 4, extent.top, extent.right - 4, extent.bottom);
        themes.DrawText(dc, details, caption, extent, 0, GetEnabled() ? 0 : 1);
    }
    os::SelectObject(dc, oldFont);
}

void TXPCustomGroupBox::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    case os::WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case os::WM_NCCALCSIZE:
        WMNCCalcSize(message);
        return;
    default:
        break;
    }
    TXPCustomControl::Dispatch(message);
}

void TXPCustomGroupBox::WMEraseBkgnd(vcl::TMessage& message) {
    // While double buffering at run time, the erase draws nothing. Otherwise it paints the themed
    // box or the parent background here. Every case answers 1.
    if (!GetDoubleBuffered() || GetComponentState().Contains(vcl::csDesigning)) {
        const auto dc = reinterpret_cast<os::HDC>(message.WParam);
        if (GetXPThemeMode() == xtmThemed)
            PaintThemed(dc);
        else
            DrawParentBackground(this, dc, nullptr);
    }
    message.Result = 1;
}

void TXPCustomGroupBox::WMNCCalcSize(vcl::TMessage& message) {
    // The default handler runs first. WParam 0 carries a single rectangle and needs nothing more.
    DefaultHandler(message);
    if (message.WParam == 0)
        return;
    auto* params = reinterpret_cast<os::NCCALCSIZE_PARAMS*>(message.LParam);
    const os::RECT& first = params->rgrc[0];
    const os::RECT& second = params->rgrc[1];
    os::RECT source = second;
    // The source rectangle is rgrc[1] shifted by its offset from rgrc[0].
    os::OffsetRect(&source, second.left - first.left, second.top - first.top);
    // The band along the right and bottom edges holds the frame and must be painted again.
    auto adjust = [](os::LONG edge, os::LONG client) {
        if (edge < client)
            return edge - 5;
        if (edge > client)
            return client - 5;
        return edge;
    };
    // A right or bottom edge that differs from the new client edge is pulled 5 pixels inside the
    // smaller of the two. For 200 against 250 the result is 195, and for 300 against 250 it is
    // 245, so the frame band is not kept. WVR_VALIDRECTS makes the system use rgrc[2] as the
    // preserved source.
    source.right = adjust(source.right, first.right);
    source.bottom = adjust(source.bottom, first.bottom);
    params->rgrc[2] = source;
    message.Result = os::WVR_VALIDRECTS;
}

void TXPCustomGroupBox::CMDialogChar(vcl::TMessage& message) {
    const auto key = static_cast<char16_t>(message.WParam);
    // When the key is the caption's hotkey and the box can take focus, focus goes to its first
    // child and the message is marked handled with 1.
    if (vcl::IsAccel(key, GetText()) && CanFocus()) {
        SelectFirst();
        message.Result = 1;
        return;
    }
    TXPCustomControl::CMDialogChar(message);
}

void TXPCustomGroupBox::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
    // Each child control is also sent CM_ENABLEDCHANGED.
    for (int i = 0; i < GetControlCount(); ++i)
        GetControl(i)->Perform(vcl::CM_ENABLEDCHANGED, 0, 0);
}

void TXPCustomGroupBox::CMCtl3DChanged(vcl::TMessage& message) {
    TXPCustomControl::CMCtl3DChanged(message);
    Invalidate();
    // Ctl3D changes the inset used by AdjustClientRect, so the children are laid out again.
    Realign();
}

void TXPCustomGroupBox::CMTextChanged(vcl::TMessage& message) {
    TXPCustomControl::CMTextChanged(message);
    Invalidate();
    // The caption is redrawn and the children laid out again after a text change.
    Realign();
}

} // namespace gorvik
