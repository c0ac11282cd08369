// Panels, images, shapes and bevels.
#include "vcl/ExtCtrls.h"

#include "vcl/TypInfo.h"

#include "os/Painting.h"
#include "os/text/Text.h"

#include <algorithm>

namespace vcl {

// Draws width nested one-pixel frames, with the top and left sides in topColor and the bottom and
// right sides in bottomColor, and shrinks rect by width on each side. Right and bottom are made
// inclusive while drawing and restored afterwards. For example, 0,0,100,50 with width 2 draws at
// 0..99 by 0..49 and 1..98 by 1..48, and leaves rect as 2,2,98,48.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    canvas->GetPen()->SetWidth(1);
    --rect.bottom;
    --rect.right;
    while (width-- > 0) {
        canvas->GetPen()->SetColor(topColor);
        canvas->Polyline({Point(rect.left, rect.bottom), Point(rect.left, rect.top), Point(rect.right, rect.top)});
        canvas->GetPen()->SetColor(bottomColor);
        // The line stops one pixel left of rect.left because a polyline leaves out its last point,
        // so the corner pixel is still drawn.
        canvas->Polyline({Point(rect.right, rect.top), Point(rect.right, rect.bottom), Point(rect.left - 1, rect.bottom)});
        rect = InflateRectBy(rect, -1, -1);
    }
    ++rect.bottom;
    ++rect.right;
}

// ---- TCustomPanel -----------------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque, csDoubleClicks,
                     csReplicatable};
    // Sets a default size of 185x41 and keeps the current position.
    SetBounds(GetLeft(), GetTop(), 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // A single border is drawn as a client edge under Ctl3D and as a plain border otherwise.
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetCtl3D())
            params.ExStyle |= os::WS_EX_CLIENTEDGE;
        else
            params.Style |= os::WS_BORDER;
    }
    // Resizing does not redraw the whole panel; WMWindowPosChanged invalidates only when it needs
    // to.
    params.WindowClass.style &= ~(os::CS_HREDRAW | os::CS_VREDRAW);
}

void TCustomPanel::AdjustClientRect(TRect& rect) {
    TCustomControl::AdjustClientRect(rect);
    // Children get the client area less the border width and one bevel width for each bevel
    // present. For example, border 2 and two bevels of width 1 leave 4 pixels on each side.
    rect = InflateRectBy(rect, -FBorderWidth, -FBorderWidth);
    int bevel = 0;
    if (FBevelOuter != TBevelCut::bvNone)
        bevel += FBevelWidth;
    if (FBevelInner != TBevelCut::bvNone)
        bevel += FBevelWidth;
    rect = InflateRectBy(rect, -bevel, -bevel);
}

void TCustomPanel::Paint() {
    TCanvas* canvas = GetCanvas();
    TRect rect = GetClientRect();
    // A lowered bevel swaps the colours, putting the shadow at the top and left.
    auto colors = [](TBevelCut bevel, TColor& top, TColor& bottom) {
        top = bevel == TBevelCut::bvLowered ? clBtnShadow : clBtnHighlight;
        bottom = bevel == TBevelCut::bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TColor top = clBtnHighlight, bottom = clBtnShadow;
    if (FBevelOuter != TBevelCut::bvNone) {
        colors(FBevelOuter, top, bottom);
        // Paints the outer bevel, then the border in the panel colour, then the inner bevel, using
        // the same widths that AdjustClientRect takes off.
        Frame3D(canvas, rect, top, bottom, FBevelWidth);
    }
    Frame3D(canvas, rect, GetColor(), GetColor(), FBorderWidth);
    if (FBevelInner != TBevelCut::bvNone) {
        colors(FBevelInner, top, bottom);
        Frame3D(canvas, rect, top, bottom, FBevelWidth);
    }
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(rect);
    // A clear brush keeps the caption from painting a background over the fill.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    canvas->SetFont(GetFont());
    const int fontHeight = canvas->TextHeight("W");
    // Centres a band one font high. For example, rect.top 4, rect.bottom 37 and a font 13 high
    // give a band from 14 to 27.
    rect.top = (rect.bottom + rect.top - fontHeight) / 2;
    rect.bottom = rect.top + fontHeight;
    // The table is indexed by FAlignment's value, so its order must follow TAlignment's.
    static constexpr os::UINT kAlignments[] = {os::DT_LEFT, os::DT_RIGHT, os::DT_CENTER};
    const std::u16string caption = rtl::Utf8ToUtf16(GetCaption());
    os::DrawTextW(canvas->GetHandle(), caption.c_str(), static_cast<int>(caption.size()), &rect,
                  os::DT_EXPANDTABS | os::DT_VCENTER | kAlignments[FAlignment]);
}

void TCustomPanel::CMTextChanged(TMessage& message) {
    TCustomControl::CMTextChanged(message);
    Invalidate();
}

void TCustomPanel::WMWindowPosChanged(TMessage& message) {
    const int oldWidth = GetWidth();
    const int oldHeight = GetHeight();
    TCustomControl::WMWindowPosChanged(message);
    // A resize repaints only when the size really changed and either FFullRepaint is set or there
    // is a caption to re-centre.
    if ((FFullRepaint || !GetCaption().empty()) && (oldWidth != GetWidth() || oldHeight != GetHeight()))
        Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut bevel) {
    if (bevel == FBevelInner)
        return;
    FBevelInner = bevel;
    // The bevels change the client area, so Realign places the children again before the repaint.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut bevel) {
    if (bevel == FBevelOuter)
        return;
    FBevelOuter = bevel;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int width) {
    if (width == FBevelWidth)
        return;
    FBevelWidth = width;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(TBorderWidth width) {
    if (width == FBorderWidth)
        return;
    FBorderWidth = width;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle style) {
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    // The border is a window style set in CreateParams, so it takes effect only in a new window.
    RecreateWnd();
}

void TPanel::GetPublishedProperties(TPropertyList& list) const {
    TCustomPanel::GetPublishedProperties(list);
    // The table is built once and shared by every panel, and it is appended after the base class's
    // properties.
    static const std::vector<TPropInfo> table = {
        StrProp<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption),
        ObjProp<TControl, TFont>("Font", &TControl::GetFont, &TControl::SetFont),
        BoolProp<TControl>("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint),
    };
    list.Append(table);
}

// ---- TImage --------------------------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner), FPicture(std::make_unique<TPicture>()) {
    FControlStyle.Include(csReplicatable);
    // Every change of the picture goes through PictureChanged; the destructor detaches this
    // handler.
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(GetLeft(), GetTop(), 105, 105);
}

TImage::~TImage() { FPicture->OnChange = nullptr; }

TCanvas* TImage::GetImageCanvas() {
    // An empty picture gets a bitmap of the control's size, so drawing on it works.
    if (!FPicture->GetGraphic()) {
        TBitmap* bitmap = FPicture->GetBitmap();
        bitmap->SetSize(GetWidth(), GetHeight());
    }
    auto* bitmap = dynamic_cast<TBitmap*>(FPicture->GetGraphic());
    // A picture holding any other kind of graphic cannot be drawn on through this canvas.
    if (!bitmap)
        throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bitmap->GetCanvas();
}

TRect TImage::DestRect() {
    int w = FPicture->GetWidth();
    int h = FPicture->GetHeight();
    const int cw = GetClientWidth();
    const int ch = GetClientHeight();
    // Scaling happens when Stretch is set, or when Proportional is set and the picture is larger
    // than the client. A smaller picture with only Proportional keeps its size.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        if (FProportional && w > 0 && h > 0) {
            const double aspect = static_cast<double>(w) / h;
            // The longer side fits first. For example, 200x100 in a 150x150 client has aspect 2,
            // giving 150x75. A 100x200 picture in a 150x120 client gives height 120 and width 60.
            if (w > h) {
                w = cw;
                h = static_cast<int>(cw / aspect);
                if (h > ch) {
                    h = ch;
                    w = static_cast<int>(ch * aspect);
                }
            } else {
                h = ch;
                w = static_cast<int>(ch * aspect);
                if (w > cw) {
                    w = cw;
                    h = static_cast<int>(cw / aspect);
                }
            }
        } else {
            // Stretch without Proportional fills the whole client area.
            w = cw;
            h = ch;
        }
    }
    TRect result = Rect(0, 0, w, h);
    if (FCenter)
        result = OffsetRectBy(result, (cw - w) / 2, (ch - h) / 2);
    return result;
}

void TImage::Paint() {
    // While this flag is set, a change raised during drawing does not invalidate again, which
    // would otherwise repaint without end.
    FDrawing = true;
    if (TGraphic* graphic = FPicture->GetGraphic())
        GetCanvas()->StretchDraw(DestRect(), graphic);
    FDrawing = false;
}

bool TImage::CanAutoSize(int& newWidth, int& newHeight) {
    if (FPicture->GetWidth() <= 0 || FPicture->GetHeight() <= 0)
        return false;
    // Only the sides the alignment leaves free follow the picture; for example, alTop takes only
    // the height. An empty picture leaves the size unchanged.
    if (GetAlign() == alNone || GetAlign() == alLeft || GetAlign() == alRight)
        newWidth = FPicture->GetWidth();
    if (GetAlign() == alNone || GetAlign() == alTop || GetAlign() == alBottom)
        newHeight = FPicture->GetHeight();
    return true;
}

void TImage::PictureChanged() {
    if (GetAutoSize() && FPicture->GetWidth() > 0 && FPicture->GetHeight() > 0)
        SetBounds(GetLeft(), GetTop(), FPicture->GetWidth(), FPicture->GetHeight());
    if (TGraphic* graphic = FPicture->GetGraphic()) {
        // Metafiles and icons keep their own transparency.
        if (!dynamic_cast<TMetafile*>(graphic) && !dynamic_cast<TIcon*>(graphic) &&
            graphic->GetTransparent() != FTransparent) {
            // The handler is detached so that setting transparency does not call PictureChanged
            // again from inside itself.
            auto handler = FPicture->OnChange;
            FPicture->OnChange = nullptr;
            graphic->SetTransparent(FTransparent);
            FPicture->OnChange = handler;
        }
        const TRect dest = DestRect();
        // The image is opaque only when a non-transparent graphic covers the whole control;
        // otherwise the parent must paint behind it.
        if (!graphic->GetTransparent() && dest.left <= 0 && dest.top <= 0 && dest.right >= GetWidth() &&
            dest.bottom >= GetHeight())
            FControlStyle.Include(csOpaque);
        else
            FControlStyle.Exclude(csOpaque);
    } else {
        FControlStyle.Exclude(csOpaque);
    }
    if (!FDrawing)
        Invalidate();
}

void TImage::SetCenter(bool center) {
    if (center == FCenter)
        return;
    FCenter = center;
    PictureChanged();
}

void TImage::SetStretch(bool stretch) {
    if (stretch == FStretch)
        return;
    FStretch = stretch;
    PictureChanged();
}

void TImage::SetProportional(bool proportional) {
    if (proportional == FProportional)
        return;
    FProportional = proportional;
    PictureChanged();
}

void TImage::SetTransparent(bool transparent) {
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    PictureChanged();
}

// ---- TShape --------------------------------------------------------------------------------------------------

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    FControlStyle.Include(csReplicatable);
    SetBounds(GetLeft(), GetTop(), 65, 65);
    FPen->OnChange = [this](TObject*) { Invalidate(); };
    FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() {
    FPen->OnChange = nullptr;
    FBrush->OnChange = nullptr;
}

void TShape::SetShape(TShapeType shape) {
    if (shape == FShape)
        return;
    FShape = shape;
    Invalidate();
}

void TShape::Paint() {
    TCanvas* canvas = GetCanvas();
    canvas->SetPen(FPen.get());
    canvas->SetBrush(FBrush.get());
    // The shape is inset by half the pen width. For example, a 65x65 control with pen width 3
    // gives x = y = 1 and w = h = 63.
    int x = FPen->GetWidth() / 2;
    int y = x;
    int w = GetWidth() - FPen->GetWidth() + 1;
    int h = GetHeight() - FPen->GetWidth() + 1;
    if (FPen->GetWidth() == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    if (FShape == TShapeType::stSquare || FShape == TShapeType::stRoundSquare || FShape == TShapeType::stCircle) {
        // Square shapes centre the shorter side. For example, 100x60 with pen width 1 gives s =
        // 60, so x moves 20 to the right.
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (FShape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
        canvas->Rectangle(x, y, x + w, y + h);
        break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
        // The corners are rounded with a quarter of the shorter side.
        canvas->RoundRect(x, y, x + w, y + h, s / 4, s / 4);
        break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
        canvas->Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---- TBevel --------------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    FControlStyle.Include(csReplicatable);
    SetBounds(GetLeft(), GetTop(), 50, 50);
}

void TBevel::SetShape(TBevelShape shape) {
    if (shape == FShape)
        return;
    FShape = shape;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
    if (style == FStyle)
        return;
    FStyle = style;
    Invalidate();
}

void TBevel::Paint() {
    if (FShape == TBevelShape::bsSpacer)
        return;
    TCanvas* canvas = GetCanvas();
    canvas->GetPen()->SetWidth(1);
    // A lowered style draws the shadow first, at the top and left, and the highlight second.
    TColor color1 = FStyle == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    TColor color2 = FStyle == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    auto bevelRect = [&](const TRect& r) {
        canvas->GetPen()->SetColor(color1);
        canvas->Polyline({Point(r.left, r.bottom), Point(r.left, r.top), Point(r.right, r.top)});
        canvas->GetPen()->SetColor(color2);
        canvas->Polyline({Point(r.right, r.top), Point(r.right, r.bottom), Point(r.left, r.bottom)});
    };
    auto bevelLine = [&](TColor color, int x1, int y1, int x2, int y2) {
        canvas->GetPen()->SetColor(color);
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
    };
    const int w = GetWidth();
    const int h = GetHeight();
    switch (FShape) {
    case TBevelShape::bsBox:
        bevelRect(Rect(0, 0, w - 1, h - 1));
        break;
    case TBevelShape::bsFrame: {
        const TColor temp = color1;
        color1 = color2;
        // Draws two single-colour outlines one pixel apart: the one from 1,1 to w-1,h-1 entirely
        // in color2, then the one from 0,0 to w-2,h-2 entirely in the first colour, drawn over it.
        bevelRect(Rect(1, 1, w - 1, h - 1));
        color2 = temp;
        color1 = temp;
        bevelRect(Rect(0, 0, w - 2, h - 2));
        break;
    }
    case TBevelShape::bsTopLine:
        // Each line shape is two adjacent one-pixel lines, the first colour nearer the top or
        // left.
        bevelLine(color1, 0, 0, w, 0);
        bevelLine(color2, 0, 1, w, 1);
        break;
    case TBevelShape::bsBottomLine:
        // The bottom and right lines use the last two pixel rows or columns, at h-2 and h-1 or w-2
        // and w-1.
        bevelLine(color1, 0, h - 2, w, h - 2);
        bevelLine(color2, 0, h - 1, w, h - 1);
        break;
    case TBevelShape::bsLeftLine:
        bevelLine(color1, 0, 0, 0, h);
        bevelLine(color2, 1, 0, 1, h);
        break;
    case TBevelShape::bsRightLine:
        bevelLine(color1, w - 2, 0, w - 2, h);
        bevelLine(color2, w - 1, 0, w - 1, h);
        break;
    case TBevelShape::bsSpacer:
        break;
    }
}

} // namespace vcl
