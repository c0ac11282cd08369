/*
 * Paints a container panel with one of eight background kinds chosen by Kind. Paint hands off to
 * an OnPaint handler when one is set; otherwise PaintBackground switches on the kind to a painter
 * that draws with GDI calls into the canvas handle. Property setters store the value and repaint
 * only when the current kind draws it. Kind and BorderWidth also re-run alignment, because
 * AdjustClientRect insets the children by kind and border. By default only the titled wave kind
 * gets a rounded window region, which Dispatch keeps in step with resizing and handle destruction.
 */
#include "RTL/COMPONENTS/XP/XPPanel.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"
#include "rtl/SysUtils.h"
#include "vcl/TypInfo.h"

#include <algorithm>
#include <cmath>

namespace gorvik {

namespace {

// Starting colour set in the constructor. The SetUseDefaultColor(true) call that follows replaces
// it with the face colour.
constexpr vcl::TColor kPanelColor = 0xD8E9EC;

// A line in its own one-pixel pen, the end point left out.
void DrawColorLine(os::HDC dc, vcl::TColor color, int x1, int y1, int x2, int y2) {
    // The colour goes through ColorToRGB so that system colour constants resolve to real RGB
    // before the pen is made. The pen is deselected and deleted again on every call, so no GDI
    // object stays selected in the caller's context.
    const os::HPEN pen = os::CreatePen(os::PS_SOLID, 1, static_cast<os::COLORREF>(vcl::ColorToRGB(color)));
    const os::HGDIOBJ old = os::SelectObject(dc, pen);
    os::MoveToEx(dc, x1, y1, nullptr);
    os::LineTo(dc, x2, y2);
    os::SelectObject(dc, old);
    os::DeleteObject(pen);
}

void FillSolid(os::HDC dc, const vcl::TRect& rect, vcl::TColor color) {
    // Same resolve-create-delete pattern as DrawColorLine, so each call leaves the context's
    // selected brush untouched.
    const os::HBRUSH brush = os::CreateSolidBrush(static_cast<os::COLORREF>(vcl::ColorToRGB(color)));
    const os::RECT r = rect;
    os::FillRect(dc, &r, brush);
    os::DeleteObject(brush);
}

} // namespace

uint8_t WaveLightness(uint8_t lightness, int i, int n) {
    // A zero or negative count would divide by zero below, so the lightness comes back unchanged.
    if (n <= 0)
        return lightness;
    // The result is a sine ripple of amplitude 3 around a linear fall of 20 over the n steps. For
    // lightness 200, n 100 and i 50, the sine term is sin(0) = 0, so the value is 200 - 1000/100 =
    // 190.
    const double value = std::sin(i - n / 2.0) * 3 + lightness - (i * 20.0) / n;
    if (value < 0)
        return 0;
    if (value > 255)
        return 255;
    // The value is already clamped to 0..255, so the rounded result always fits the byte.
    return static_cast<uint8_t>(std::nearbyint(value));
}

TXPCustomExtPanel::TXPCustomExtPanel(vcl::TComponent* owner)
    : TXPCustomControl(owner), FBitmap(std::make_unique<vcl::TBitmap>()) {
    // The default size is 185 by 41, keeping the current position.
    SetBounds(GetLeft(), GetTop(), 185, 41);
    // csAcceptsControls lets other controls be placed on the panel. Dropping csOpaque tells the
    // framework the parent may show through.
    FControlStyle.Include(vcl::csAcceptsControls);
    FControlStyle.Exclude(vcl::csOpaque);
    // Each SetColor passes through CMColorChanged, which clears the default-colour flag. The flag
    // is therefore switched on afterwards, and SetUseDefaultColor sets it last for the same
    // reason.
    SetColor(kPanelColor);
    SetUseDefaultColor(true);
    SetParentColor(false);
    SetTabStop(false);
    // Any change to the bitmap, including Assign from SetBitmap, repaints the panel through this
    // callback. The callback captures this.
    FBitmap->OnChange = [this](vcl::TObject*) { Invalidate(); };
}

// The callback is cleared so that nothing the bitmap does while being destroyed with the panel can
// reach Invalidate on a panel already being torn down.
TXPCustomExtPanel::~TXPCustomExtPanel() { FBitmap->OnChange = nullptr; }

// ---- Properties -----------------------------------------------------------------------------

void TXPCustomExtPanel::SetKind(TXPExtPanelKind value) {
    if (value == FKind)
        return;
    FKind = value;
    // The region must follow the kind: switching to or from the titled wave kind applies or
    // removes it.
    UpdateRegion();
    // The client-area insets in AdjustClientRect depend on the kind, so child controls are laid
    // out again.
    Realign();
    Invalidate();
}

// Each generated setter ignores an unchanged value. It stores a new value and repaints only when
// Condition holds, meaning the current kind actually draws that property.
#define GORVIK_PANEL_SETTER(Name, Type, Field, Condition)                                                              \
    void TXPCustomExtPanel::Set##Name(Type value) {                                                                    \
        if (value == Field)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        if (Condition)                                                                                                 \
            Invalidate();                                                                                              \
    }
GORVIK_PANEL_SETTER(BeginColor, vcl::TColor, FBeginColor, FKind == epkGradient || FKind == epkGradientWithBitmap)
GORVIK_PANEL_SETTER(EndColor, vcl::TColor, FEndColor, FKind == epkGradient || FKind == epkGradientWithBitmap)
GORVIK_PANEL_SETTER(GradientStyle, TGradientPanelStyle, FGradientStyle,
                    FKind == epkGradient || FKind == epkGradientWithBitmap)
GORVIK_PANEL_SETTER(BorderColor, vcl::TColor, FBorderColor, FKind == epkSimple)
GORVIK_PANEL_SETTER(ShowBorder, bool, FShowBorder, FKind == epkSimple)
GORVIK_PANEL_SETTER(ShowBottom, bool, FShowBottom, FKind == epkSimple)
GORVIK_PANEL_SETTER(ShowLeft, bool, FShowLeft, FKind == epkSimple)
GORVIK_PANEL_SETTER(ShowRight, bool, FShowRight, FKind == epkSimple)
GORVIK_PANEL_SETTER(ShowTop, bool, FShowTop, true)
GORVIK_PANEL_SETTER(Alignment, vcl::TAlignment, FAlignment, BitmapKind())
GORVIK_PANEL_SETTER(Layout, vcl::TTextLayout, FLayout, BitmapKind())
GORVIK_PANEL_SETTER(Stretch, bool, FStretch, BitmapKind())
#undef GORVIK_PANEL_SETTER

void TXPCustomExtPanel::SetBitmapTransparent(bool value) {
    if (value == FBitmapTransparent)
        return;
    FBitmapTransparent = value;
    // The transparency is pushed into the bitmap only while a bitmap kind is active. For other
    // kinds only the field is stored.
    if (BitmapKind()) {
        FBitmap->SetTransparent(value);
        Invalidate();
    }
}

void TXPCustomExtPanel::SetTransparent(bool value) {
    if (value == FTransparent)
        return;
    FTransparent = value;
    // Only the bitmap kinds toggle csOpaque. For the other kinds the flag is read at paint time,
    // and the style set in the constructor stays.
    if (BitmapKind()) {
        if (value)
            FControlStyle.Exclude(vcl::csOpaque);
        else
            FControlStyle.Include(vcl::csOpaque);
    }
    Invalidate();
}

void TXPCustomExtPanel::SetBorderWidth(int value) {
    if (value == FBorderWidth)
        return;
    FBorderWidth = value;
    // AdjustClientRect insets every side by FBorderWidth, so children must be realigned.
    Realign();
    Invalidate();
}

void TXPCustomExtPanel::SetBitmap(vcl::TBitmap* value) {
    vcl::TBitmap empty;
    // Assign copies the picture into the panel's own bitmap, so the caller keeps ownership of
    // value. Null clears the picture by assigning a fresh empty bitmap.
    FBitmap->Assign(value ? value : &empty);
}

void TXPCustomExtPanel::SetUseDefaultColor(bool value) {
    if (value == FUseDefaultColor)
        return;
    // The colour is set before the flag because the SetColor call goes through CMColorChanged,
    // which may clear the flag.
    if (value)
        SetColor(XPColorFace());
    FUseDefaultColor = value;
    Invalidate();
}

void TXPCustomExtPanel::Loaded() {
    TXPCustomControl::Loaded();
    // After the streamed properties are in place, a panel still flagged for the default colour
    // takes the current face colour, overriding any streamed colour.
    if (FUseDefaultColor)
        SetColor(XPColorFace());
}

void TXPCustomExtPanel::CMColorChanged(vcl::TMessage& message) {
    TXPCustomControl::CMColorChanged(message);
    // During form loading, a streamed colour does not clear the flag, so Loaded can still apply
    // the face colour. At design time, or at any time outside loading, an explicit colour switches
    // the default off.
    if (Designing() || !GetComponentState().Contains(vcl::csLoading))
        FUseDefaultColor = false;
}

void TXPCustomExtPanel::CMTextChanged(vcl::TMessage& message) {
    TXPCustomControl::CMTextChanged(message);
    // Only the titled wave kind draws the caption, so only that kind repaints on a text change.
    if (FKind == epkTitledWave)
        Invalidate();
}

void TXPCustomExtPanel::AdjustClientRect(vcl::TRect& rect) {
    TXPCustomControl::AdjustClientRect(rect);
    // The border width is taken off all four sides. For example, with width 2 a 185 by 41 client
    // gives 2,2 to 183,39.
    rect = vcl::Rect(rect.left + FBorderWidth, rect.top + FBorderWidth, rect.right - FBorderWidth,
                     rect.bottom - FBorderWidth);
    if (FKind == epkBackground) {
        // The background kind keeps children clear of its three-pixel frame.
        rect = vcl::Rect(rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3);
    } else if (FKind == epkTitledWave) {
        // The titled wave kind keeps a 67-pixel left strip, matching the x where PaintTitledWave
        // starts the title. It keeps 7 pixels on the other sides, and the top also drops below the
        // title row and its rule.
        rect = vcl::Rect(rect.left + 7 + 60, rect.top + 7, rect.right - 7, rect.bottom - 7);
        // The title height is measured on "Wj" so that ascenders and descenders both count. With a
        // text height of 13 the top moves to 7 + 13 + 7 = 27.
        rect.top += GetCanvas()->TextHeight("Wj") + 7;
    }
}

// ---- Region ---------------------------------------------------------------------------------

os::HRGN TXPCustomExtPanel::CreatePanelRegion() {
    // CreateRoundRectRgn leaves out the right and bottom edges, so one is added to cover the last
    // column and row. The corners use a 5 by 5 ellipse.
    return os::CreateRoundRectRgn(0, 0, GetClientWidth() + 1, GetClientHeight() + 1, 5, 5);
}

void TXPCustomExtPanel::UpdateRegion() {
    if (NeedsRegion())
        ApplyRegion();
    else
        RemoveRegion();
}

void TXPCustomExtPanel::ApplyRegion() {
    // Without a window handle there is nothing to attach the region to.
    if (!HandleAllocated())
        return;
    // After SetWindowRgn the system owns the region. FRegion only records which region is in use,
    // and the panel never deletes it.
    FRegion = CreatePanelRegion();
    // The last argument asks the window to redraw with the new shape at once.
    os::SetWindowRgn(GetHandle(), FRegion, 1);
}

void TXPCustomExtPanel::RemoveRegion() {
    if (!HandleAllocated())
        return;
    // The region handed over belongs to the system now.
    os::SetWindowRgn(GetHandle(), nullptr, 0);
    // The region is not deleted here because the system freed it when it was replaced.
    FRegion = nullptr;
}

void TXPCustomExtPanel::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    case os::WM_ERASEBKGND:
        // Background erasing is reported as done without drawing. Paint covers the whole client
        // area, so an erase would only flicker.
        message.Result = 1;
        return;
    case os::WM_DESTROY:
        // The region is detached while the handle still exists, before the base class destroys the
        // window.
        if (NeedsRegion())
            RemoveRegion();
        TXPCustomControl::Dispatch(message);
        return;
    case os::WM_SIZE:
        // The base handles the resize first, so the region is rebuilt from the new client size.
        TXPCustomControl::Dispatch(message);
        if (NeedsRegion()) {
            RemoveRegion();
            ApplyRegion();
        }
        return;
    default:
        TXPCustomControl::Dispatch(message);
    }
}

// ---- Painting -------------------------------------------------------------------------------

void TXPCustomExtPanel::Paint() {
    if (FOnPaint) {
        // An assigned handler replaces the built-in painting completely. The handler must draw the
        // background itself, for example through PaintBackground.
        FOnPaint(this);
        return;
    }
    PaintBackground(GetCanvas()->GetHandle());
}

void TXPCustomExtPanel::PaintBackground(os::HDC dc) {
    switch (FKind) {
    case epkBackground:
        PaintFramedFace(dc);
        break;
    case epkBitmap:
        PaintBitmap(dc, true);
        break;
    case epkGradient:
        PaintGradient(dc);
        break;
    case epkSimple:
        PaintSimple(dc);
        break;
    case epkTitledWave:
        PaintTitledWave(dc);
        break;
    case epkWavy:
        PaintWavy(dc, false);
        break;
    case epkGradientWithBitmap:
        // The gradient fills the whole area first. The bitmap then goes on top without a
        // background of its own.
        PaintGradient(dc);
        PaintBitmap(dc, false);
        break;
    case epkVerticalWavy:
        PaintWavy(dc, true);
        break;
    }
}

void TXPCustomExtPanel::PaintFramedFace(os::HDC dc) {
    os::RECT client = GetClientRect();
    switch (GetXPThemeMode()) {
    // Three looks follow: the classic push-button frame, a hand-drawn frame in fixed colours, and
    // the theme's tab pane for any other mode.
    case xtmClassic:
        os::DrawFrameControl(dc, &client, os::DFC_BUTTON, os::DFCS_BUTTONPUSH);
        break;
    case xtmXPLook: {
        const int w = GetClientWidth(), h = GetClientHeight();
        // A hollow brush is selected so that the Rectangle calls draw outlines only. The original
        // brush is kept for restoring at the end.
        const os::HGDIOBJ oldBrush = os::SelectObject(dc, os::GetStockObject(os::NULL_BRUSH));
        const os::HPEN outer = os::CreatePen(os::PS_SOLID, 1, 0xF7F7FF);
        const os::HGDIOBJ oldPen = os::SelectObject(dc, outer);
        // The two nested outer rectangles make a two-pixel light border.
        os::Rectangle(dc, 0, 0, w, h);
        os::Rectangle(dc, 1, 1, w - 1, h - 1);
        os::SelectObject(dc, oldPen);
        os::DeleteObject(outer);
        DrawColorLine(dc, 0x9C9FA0, 2, 2, w - 2, 2);
        DrawColorLine(dc, 0x9C9FA0, 2, h - 3, w - 2, h - 3);
        DrawColorLine(dc, 0xB8BABB, 2, 3, 2, h - 3);
        DrawColorLine(dc, 0xB8BABB, w - 3, 3, w - 3, h - 3);
        auto polyline = [dc](vcl::TColor color, os::POINT a, os::POINT b, os::POINT c) {
            const os::HPEN pen = os::CreatePen(os::PS_SOLID, 1, static_cast<os::COLORREF>(color));
            const os::HGDIOBJ old = os::SelectObject(dc, pen);
            const os::POINT points[3] = {a, b, c};
            os::Polyline(dc, points, 3);
            os::SelectObject(dc, old);
            os::DeleteObject(pen);
        };
        // The three-point polylines draw the inner highlight along the left and top edges and the
        // inner shadow along the right and bottom edges.
        polyline(0xFFFFFF, {3, h - 4}, {3, 3}, {w - 3, 3});
        polyline(0xD8D8D8, {w - 4, 4}, {w - 4, h - 4}, {3, h - 4});
        const os::HBRUSH face = os::CreateSolidBrush(0xD8E9EC);
        os::SelectObject(dc, face);
        // With the null pen the rectangle is filled without an outline. The face brush selected
        // just above stays in until oldBrush is restored.
        const os::HGDIOBJ noPen = os::SelectObject(dc, os::GetStockObject(os::NULL_PEN));
        // The fill covers 4,4 to w-3,h-3, inside all the lines drawn above.
        os::Rectangle(dc, 4, 4, w - 3, h - 3);
        os::SelectObject(dc, noPen);
        os::SelectObject(dc, oldBrush);
        os::DeleteObject(face);
        break;
    }
    default: {
        // The theme handle is opened and closed on each paint.
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"TAB");
        os::DrawThemeBackground(theme, dc, os::TABP_PANE, 1, &client, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
}

void TXPCustomExtPanel::FillWithBrush(os::HDC dc, const vcl::TRect& rect) { FillSolid(dc, rect, GetColor()); }

void TXPCustomExtPanel::PaintBitmap(os::HDC dc, bool withBackground) {
    const vcl::TRect client = GetClientRect();
    // When transparent and not designing, the parent's pixels are copied underneath first. In the
    // designer the panel is filled instead, so that it stays visible.
    if (withBackground && FTransparent && !Designing())
        DrawParentBackground(this, dc, nullptr);
    // With no picture, or when a subclass suppresses content, only the plain colour fill remains.
    // When painting over a gradient, nothing is drawn.
    if (FBitmap->GetEmpty() || IsContentSuppressed()) {
        if (withBackground)
            FillWithBrush(dc, client);
        return;
    }
    const int bw = FBitmap->GetWidth(), bh = FBitmap->GetHeight();
    vcl::TRect r = client;
    if (!FStretch) {
        const int cw = GetClientWidth(), ch = GetClientHeight();
        // For a 185-wide client and a 32-wide bitmap: left gives x 0, right gives 153, and centre
        // gives 153 / 2 = 76.
        const int x = FAlignment == vcl::taLeftJustify ? 0 : FAlignment == vcl::taRightJustify ? cw - bw : (cw - bw) / 2;
        // For a 41-high client and a 16-high bitmap: top gives 0, centre gives 12, and bottom
        // gives 41 - 16 + 1 = 26.
        const int y = FLayout == vcl::tlTop ? 0 : FLayout == vcl::tlCenter ? (ch - bh) / 2 : ch - bh + 1;
        r = vcl::Rect(x, y, x + bw, y + bh);
    }
    if (withBackground && (!FTransparent || Designing())) {
        if (FBitmapTransparent) {
            // A transparent bitmap lets the background through its key-coloured pixels, so the
            // whole client is filled under it.
            FillWithBrush(dc, client);
        } else {
            // The bitmap covers its own area; fill only around it.
            const int saved = os::SaveDC(dc);
            // The clip is narrowed around the picture. SaveDC and RestoreDC put the caller's clip
            // back before the blit.
            os::ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
            FillWithBrush(dc, client);
            os::RestoreDC(dc, saved);
        }
    }
    const os::HDC source = FBitmap->GetCanvas()->GetHandle();
    if (FStretch)
        os::StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source, 0, 0, bw, bh, os::SRCCOPY);
    else if (FBitmapTransparent)
        TransparentBlit(dc, r.left, r.top, bw, bh, source, 0, 0, static_cast<vcl::TColor>(os::GetPixel(source, 0, 0)));
    else
        os::BitBlt(dc, r.left, r.top, bw, bh, source, 0, 0, os::SRCCOPY);
}

void TXPCustomExtPanel::PaintGradient(os::HDC dc) {
    const vcl::TRect client = GetClientRect();
    // Both ends go through ColorToRGB so that system colour constants such as the defaults blend
    // as real RGB values.
    const vcl::TColor begin = static_cast<vcl::TColor>(vcl::ColorToRGB(FBeginColor));
    const vcl::TColor end = static_cast<vcl::TColor>(vcl::ColorToRGB(FEndColor));
    if (FGradientStyle != gsTopShadow) {
        // Any style other than the top shadow is a plain two-colour fill. The flag picks the
        // horizontal direction for left-to-right.
        GradientFillRect(dc, client, begin, end, FGradientStyle == gsLeftToRight);
        return;
    }
    // The top shadow draws four one-pixel rows blended between the two colours by these weights.
    // The panel colour fills from row 4 down.
    const double shades[4] = {0.0, 0.6, 0.8, 0.95};
    for (int y = 0; y < 4; ++y)
        DrawColorLine(dc, MixColors(begin, end, shades[y]), 0, y, GetClientWidth(), y);
    const vcl::TRect rest = vcl::Rect(0, 4, GetClientWidth(), GetClientHeight());
    // Panels four rows high or less have no remainder to fill.
    if (rest.bottom > rest.top)
        FillWithBrush(dc, rest);
}

void TXPCustomExtPanel::PaintSimple(os::HDC dc) {
    const vcl::TRect r = GetClientRect();
    // Transparent panels show the parent except at design time, where they are filled so they
    // remain visible.
    if (!FTransparent || Designing())
        FillSolid(dc, r, GetColor());
    else
        DrawParentBackground(this, dc, nullptr);
    // ShowBorder is the master switch. The four side flags only matter while it is on.
    if (!FShowBorder)
        return;
    if (FShowTop)
        DrawColorLine(dc, FBorderColor, r.left, r.top, r.right, r.top);
    if (FShowBottom)
        DrawColorLine(dc, FBorderColor, r.left, r.bottom - 1, r.right, r.bottom - 1);
    if (FShowLeft)
        DrawColorLine(dc, FBorderColor, r.left, r.top, r.left, r.bottom);
    if (FShowRight)
        DrawColorLine(dc, FBorderColor, r.right - 1, r.top, r.right - 1, r.bottom);
}

void TXPCustomExtPanel::PaintWavy(os::HDC dc, bool vertical) {
    uint8_t hue = 0, saturation = 0, lightness = 0;
    // The hue and saturation of the panel colour stay fixed. Only the lightness varies per row or
    // column.
    ColorToHSL(static_cast<vcl::TColor>(vcl::ColorToRGB(GetColor())), hue, saturation, lightness);
    const int w = GetClientWidth(), h = GetClientHeight();
    // Horizontal waves draw one line per row across the height. Vertical waves draw one line per
    // column across the width.
    const int n = vertical ? w : h;
    for (int i = 0; i < n; ++i) {
        const vcl::TColor color = HSLToColor(hue, saturation, WaveLightness(lightness, i, n));
        if (vertical)
            DrawColorLine(dc, color, i, 0, i, h);
        else
            DrawColorLine(dc, color, 0, i, w, i);
    }
}

void TXPCustomExtPanel::PaintTitledWave(os::HDC dc) {
    PaintWavy(dc, false);
    // A subclass can keep the wave background and hide the title and rule.
    if (IsContentSuppressed())
        return;
    uint8_t hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(static_cast<vcl::TColor>(vcl::ColorToRGB(GetColor())), hue, saturation, lightness);
    // The title colour is the panel colour at two-thirds of its lightness. For example, lightness
    // 180 gives 120.
    const vcl::TColor title = HSLToColor(hue, saturation, static_cast<uint8_t>(2 * lightness / 3));
    // A local copy of the font is made bold, so the control's own font is left unchanged.
    vcl::TFont font;
    font.Assign(GetFont());
    vcl::TFontStyles style = font.GetStyle();
    style.Include(vcl::fsBold);
    font.SetStyle(style);
    // The caption is UTF-8 and is converted to UTF-16 for drawing. It starts at 67,7, the same
    // left strip that AdjustClientRect reserves.
    DrawXPTextDC(dc, vcl::Rect(67, 7, GetClientWidth(), GetClientHeight()), rtl::Utf8ToUtf16(GetCaption()), &font, title,
                 xtaLeft, xtlCenter, xtfWordWrap, xteEnd);
    const os::HGDIOBJ oldFont = os::SelectObject(dc, font.GetHandle());
    os::RECT measure{0, 0, 0, 0};
    // The measurement uses the bold font selected just above, not the canvas font AdjustClientRect
    // uses. The rule can therefore sit slightly off from the client top when bold glyphs are
    // taller.
    os::DrawTextW(dc, u"Wj", 2, &measure, os::DT_CALCRECT);
    const int y = measure.bottom - measure.top + 7;
    os::SelectObject(dc, oldFont);
    // The rule runs under the title from x 67 to 7 pixels short of the right edge, in the title
    // colour.
    DrawColorLine(dc, title, 67, y, GetClientWidth() - 7, y);
}

void TXPExtPanel::GetPublishedProperties(vcl::TPropertyList& list) const {
    using T = TXPCustomExtPanel;
    // The table is built once, on the first call, and reused for every panel.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::OrdProp<T, TXPExtPanelKind>("Kind", &T::GetKind, &T::SetKind, vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, vcl::TColor>("BeginColor", &T::GetBeginColor, &T::SetBeginColor),
        vcl::OrdProp<T, vcl::TColor>("EndColor", &T::GetEndColor, &T::SetEndColor),
        vcl::OrdProp<T, TGradientPanelStyle>("GradientStyle", &T::GetGradientStyle, &T::SetGradientStyle,
                                             vcl::TTypeKind::tkEnumeration),
        vcl::ObjProp<T, vcl::TBitmap>("Bitmap", &T::GetBitmap, &T::SetBitmap),
        vcl::BoolProp<T>("BitmapTransparent", &T::GetBitmapTransparent, &T::SetBitmapTransparent),
        vcl::OrdProp<T, vcl::TAlignment>("Alignment", &T::GetAlignment, &T::SetAlignment, vcl::TTypeKind::tkEnumeration),
        vcl::OrdProp<T, vcl::TTextLayout>("Layout", &T::GetLayout, &T::SetLayout, vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<T>("Stretch", &T::GetStretch, &T::SetStretch),
        vcl::OrdProp<T, vcl::TColor>("BorderColor", &T::GetBorderColor, &T::SetBorderColor),
        vcl::BoolProp<T>("Transparent", &T::GetTransparent, &T::SetTransparent),
        vcl::BoolProp<T>("ShowBorder", &T::GetShowBorder, &T::SetShowBorder),
        vcl::BoolProp<T>("ShowTop", &T::GetShowTop, &T::SetShowTop),
        vcl::BoolProp<T>("ShowBottom", &T::GetShowBottom, &T::SetShowBottom),
        vcl::BoolProp<T>("ShowLeft", &T::GetShowLeft, &T::SetShowLeft),
        vcl::BoolProp<T>("ShowRight", &T::GetShowRight, &T::SetShowRight),
        vcl::BoolProp<T>("UseDefaultColor", &T::GetUseDefaultColor, &T::SetUseDefaultColor),
        vcl::OrdProp<T, int>("BorderWidth", &T::GetBorderWidth, &T::SetBorderWidth),
    };
    // The inherited properties are listed first, and this class's entries are appended after them.
    TXPCustomExtPanel::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
