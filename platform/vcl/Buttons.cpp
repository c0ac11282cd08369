// The speed button.
#include "vcl/Buttons.h"

#include "vcl/ActnList.h"
#include "vcl/TypInfo.h"

#include "os/Painting.h"
#include "os/text/Text.h"

#include <algorithm>

namespace vcl {

namespace {

// The place of the glyph and of the text in the client rectangle, as the button lays them out.
void CalcButtonLayout(TCanvas* canvas, const TRect& client, TPoint offset, const std::string& caption,
                      TButtonLayout layout, int margin, int spacing, TPoint glyphSize, TPoint& glyphPos,
                      TRect& textBounds) {
    // The layout is worked out from the origin of the client rectangle and shifted by client.left,
    // client.top and offset at the end.
    const TPoint clientSize = Point(RectWidth(client), RectHeight(client));
    TPoint textSize;
    if (!caption.empty()) {
        textBounds = Rect(0, 0, RectWidth(client), 0);
        const std::u16string wide = rtl::Utf8ToUtf16(caption);
        // DT_CALCRECT only measures: with the width set to the client's width, DrawTextW sets the
        // rectangle to the text's extent and draws nothing.
        os::DrawTextW(canvas->GetHandle(), wide.c_str(), static_cast<int>(wide.size()), &textBounds, os::DT_CALCRECT);
        textSize = Point(RectWidth(textBounds), RectHeight(textBounds));
    } else {
        textBounds = TRect{};
    }
    const bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    TPoint textPos;
    if (horizontal) {
        // The other axis is centred, and +1 rounds the half up: client height 20 and glyph height
        // 9 give (20-9+1)/2 = 6.
        glyphPos.y = (clientSize.y - glyphSize.y + 1) / 2;
        textPos.y = (clientSize.y - textSize.y + 1) / 2;
    } else {
        glyphPos.x = (clientSize.x - glyphSize.x + 1) / 2;
        textPos.x = (clientSize.x - textSize.x + 1) / 2;
    }
    // Spacing only separates glyph from text, so it becomes 0 when either is missing, even when it
    // was -1 (automatic).
    if (textSize.x == 0 || glyphSize.x == 0)
        spacing = 0;
    if (margin == -1) {
        // Margin and spacing both automatic: each gets a third of the free space. Width 60, glyph
        // 16 and text 20 side by side give (60-36)/3 = 8 for both.
        if (spacing == -1) {
            const TPoint total = Point(glyphSize.x + textSize.x, glyphSize.y + textSize.y);
            margin = horizontal ? (clientSize.x - total.x) / 3 : (clientSize.y - total.y) / 3;
            spacing = margin;
        } else {
            const TPoint total = Point(glyphSize.x + spacing + textSize.x, glyphSize.y + spacing + textSize.y);
            // Fixed spacing, automatic margin: the glyph, gap and text are centred as one block.
            // Width 60, glyph 16, spacing 4 and text 20 give a margin of (60-40+1)/2 = 10.
            margin = horizontal ? (clientSize.x - total.x + 1) / 2 : (clientSize.y - total.y + 1) / 2;
        }
    } else if (spacing == -1) {
        // Fixed margin, automatic spacing: the text is centred in what is left after margin and
        // glyph. Width 60, margin 4 and glyph 16 leave 40, and text 20 gives spacing (40-20)/2 =
        // 10.
        const TPoint total = Point(clientSize.x - (margin + glyphSize.x), clientSize.y - (margin + glyphSize.y));
        spacing = horizontal ? (total.x - textSize.x) / 2 : (total.y - textSize.y) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        glyphPos.x = margin;
        textPos.x = glyphPos.x + glyphSize.x + spacing;
        break;
    case TButtonLayout::blGlyphRight:
        // For blGlyphRight the margin is measured from the right edge and the text is placed left
        // of the glyph; blGlyphBottom does the same from the bottom.
        glyphPos.x = clientSize.x - margin - glyphSize.x;
        textPos.x = glyphPos.x - spacing - textSize.x;
        break;
    case TButtonLayout::blGlyphTop:
        glyphPos.y = margin;
        textPos.y = glyphPos.y + glyphSize.y + spacing;
        break;
    case TButtonLayout::blGlyphBottom:
        glyphPos.y = clientSize.y - margin - glyphSize.y;
        textPos.y = glyphPos.y - spacing - textSize.y;
        break;
    }
    glyphPos = Point(glyphPos.x + client.left + offset.x, glyphPos.y + client.top + offset.y);
    // The offset is (1,1) for a button that is down, so glyph and text move together to look
    // pressed.
    textBounds = OffsetRectBy(textBounds, textPos.x + client.left + offset.x, textPos.y + client.top + offset.y);
}

} // namespace

TSpeedButton::TSpeedButton(TComponent* owner)
    : TGraphicControl(owner), FGlyph(std::make_unique<TBitmap>()), FGlyphList(CreateOwned<TImageList>()) {
    FControlStyle = {csCaptureMouse, csDoubleClicks};
    // The default size is 23 by 22 at the current position.
    SetBounds(GetLeft(), GetTop(), 23, 22);
    // Each change to the bitmap, including one made through SetGlyph's Assign, rebuilds the image
    // list.
    FGlyph->OnChange = [this](TObject*) { GlyphChanged(); };
}

// The handler is removed so that a change while members are destroyed cannot reach GlyphChanged.
TSpeedButton::~TSpeedButton() { FGlyph->OnChange = nullptr; }

void TSpeedButton::GetPublishedProperties(TPropertyList& list) const {
    TGraphicControl::GetPublishedProperties(list);
    // The static table is built once and shared by every speed button.
    static const std::vector<TPropInfo> table = {
        StrProp<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption),
        ObjProp<TControl, TFont>("Font", &TControl::GetFont, &TControl::SetFont),
        BoolProp<TControl>("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint),
    };
    list.Append(table);
}

void TSpeedButton::SetGlyph(TBitmap* glyph) { FGlyph->Assign(glyph); }

void TSpeedButton::GlyphChanged() {
    // A glyph whose width is a multiple of its height holds that many pictures.
    if (!FGlyph->GetEmpty() && FGlyph->GetHeight() > 0 && FGlyph->GetWidth() % FGlyph->GetHeight() == 0) {
        const int count = FGlyph->GetWidth() / FGlyph->GetHeight();
        if (count >= 1 && count <= 4)
            FNumGlyphs = count;
    }
    FGlyphList->Clear();
    if (!FGlyph->GetEmpty()) {
        // Each list image is one picture wide, 64/4 = 16. Only the low 24 bits of the transparent
        // colour are used for the mask.
        FGlyphList->SetWidth(FGlyph->GetWidth() / FNumGlyphs);
        FGlyphList->SetHeight(FGlyph->GetHeight());
        FGlyphList->AddMasked(FGlyph.get(), FGlyph->GetTransparentColor() & 0xFFFFFF);
    }
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int count) {
    // Out-of-range counts are clamped: 0 becomes 1 and 7 becomes 4.
    count = std::clamp(count, 1, 4);
    if (count == FNumGlyphs)
        return;
    FNumGlyphs = count;
    GlyphChanged();
}

void TSpeedButton::SetDown(bool down) {
    // Only a grouped button can stay down; with group 0, down is forced to false.
    if (FGroupIndex == 0)
        down = false;
    if (down == FDown)
        return;
    // A down button without AllowAllUp refuses to go up here. It rises only when another button of
    // its group goes down, because CMButtonPressed clears FDown directly.
    if (FDown && !FAllowAllUp)
        return;
    FDown = down;
    if (down) {
        if (FState == TButtonState::bsUp)
            Invalidate();
        FState = TButtonState::bsExclusive;
        // The broadcast makes a down sibling in the same group rise.
        UpdateExclusive();
    } else {
        FState = TButtonState::bsUp;
        Repaint();
    }
}

void TSpeedButton::SetGroupIndex(int index) {
    if (index == FGroupIndex)
        return;
    FGroupIndex = index;
    // A new group or AllowAllUp is broadcast, so the siblings take this button's AllowAllUp and a
    // down sibling of the group rises.
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool allowAllUp) {
    if (allowAllUp == FAllowAllUp)
        return;
    FAllowAllUp = allowAllUp;
    UpdateExclusive();
}

void TSpeedButton::SetFlat(bool flat) {
    if (flat == FFlat)
        return;
    FFlat = flat;
    Invalidate();
}

void TSpeedButton::SetTransparent(bool transparent) {
    if (transparent == FTransparent)
        return;
    FTransparent = transparent;
    if (transparent)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout layout) {
    if (layout == FLayout)
        return;
    FLayout = layout;
    Invalidate();
}

void TSpeedButton::SetMargin(int margin) {
    if (margin == FMargin || margin < -1)
        return;
    FMargin = margin;
    Invalidate();
}

void TSpeedButton::SetSpacing(int spacing) {
    if (spacing == FSpacing)
        return;
    FSpacing = spacing;
    Invalidate();
}

void TSpeedButton::UpdateExclusive() {
    // Without a group or a parent there are no siblings to tell.
    if (FGroupIndex == 0 || !GetParent())
        return;
    // WParam carries the group and LParam the sender; CMButtonPressed reads both back.
    TMessage message{CM_BUTTONPRESSED, static_cast<os::WPARAM>(FGroupIndex), reinterpret_cast<os::LPARAM>(this), 0};
    GetParent()->Broadcast(message);
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // A button that is already down keeps its look while pressed. FDragging marks the press until
    // MouseUp.
    if (button == mbLeft && GetEnabled()) {
        if (!FDown) {
            FState = TButtonState::bsDown;
            Invalidate();
        }
        FDragging = true;
    }
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y) {
    TGraphicControl::MouseMove(shift, x, y);
    if (!FDragging)
        return;
    TButtonState state = FDown ? TButtonState::bsExclusive : TButtonState::bsUp;
    // Inside the button the pressed look shows, outside it the resting one, so dragging out and
    // back switches between them.
    if (x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight())
        state = FDown ? TButtonState::bsExclusive : TButtonState::bsDown;
    if (state != FState) {
        FState = state;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!FDragging)
        return;
    FDragging = false;
    // A click happens only when the mouse is released over the button.
    const bool doClick = x >= 0 && x < GetClientWidth() && y >= 0 && y <= GetClientHeight();
    // An ungrouped button always comes back up. A grouped one toggles through SetDown, which may
    // refuse to go up.
    if (FGroupIndex == 0) {
        FState = TButtonState::bsUp;
        FMouseInControl = false;
        Invalidate();
    } else if (doClick) {
        SetDown(!FDown);
        if (FDown)
            Repaint();
    } else {
        // Released outside: a down button keeps its exclusive look, and no click follows.
        if (FDown)
            FState = TButtonState::bsExclusive;
        Repaint();
    }
    if (doClick)
        Click();
}

void TSpeedButton::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case CM_BUTTONPRESSED:
        CMButtonPressed(message);
        return;
    case CM_DIALOGCHAR:
        CMDialogChar(message);
        return;
    default:
        TGraphicControl::Dispatch(message);
    }
}

void TSpeedButton::CMButtonPressed(TMessage& message) {
    // Only buttons of the sender's group react, and the sender ignores its own broadcast.
    if (static_cast<int>(message.WParam) != FGroupIndex)
        return;
    auto* sender = reinterpret_cast<TSpeedButton*>(message.LParam);
    if (sender == this)
        return;
    // When the sender is down, a down sibling rises and unchecks its action, so that of the
    // buttons notified only the sender stays down.
    if (sender->FDown && FDown) {
        FDown = false;
        FState = TButtonState::bsUp;
        if (auto* action = dynamic_cast<TCustomAction*>(GetAction()))
            action->SetChecked(false);
        Invalidate();
    }
    // Every member of the group takes the sender's AllowAllUp, whether or not it was down.
    FAllowAllUp = sender->FAllowAllUp;
}

void TSpeedButton::CMDialogChar(TMessage& message) {
    // The accelerator clicks only when the button is enabled, visible and on a showing parent;
    // Result 1 marks the key as handled.
    if (IsAccel(static_cast<char16_t>(message.WParam), GetCaption()) && GetEnabled() && GetVisible() && GetParent() &&
        GetParent()->GetShowing()) {
        Click();
        message.Result = 1;
    }
}

void TSpeedButton::CMEnabledChanged(TMessage& /*message*/) { Repaint(); }

void TSpeedButton::CMMouseEnter(TMessage& message) {
    TGraphicControl::CMMouseEnter(message);
    // Hover is taken only while no window holds mouse capture and the button is not in automatic
    // drag mode. Flat buttons repaint to show their edge.
    if (message.LParam == 0 && !FMouseInControl && GetEnabled() && GetDragMode() != TDragMode::dmAutomatic &&
        !os::GetCapture()) {
        FMouseInControl = true;
        if (FFlat)
            Repaint();
    }
}

void TSpeedButton::CMMouseLeave(TMessage& message) {
    TGraphicControl::CMMouseLeave(message);
    // During a press the hover is kept, so the button keeps its look when the pointer leaves
    // before the release.
    if (message.LParam == 0 && FMouseInControl && GetEnabled() && !FDragging) {
        FMouseInControl = false;
        if (FFlat)
            Invalidate();
    }
}

void TSpeedButton::CMTextChanged(TMessage& /*message*/) { Invalidate(); }

void TSpeedButton::DrawGlyph(TCanvas* canvas, TPoint at) {
    if (FGlyphList->GetCount() == 0)
        return;
    int index = 0;
    bool enabled = true;
    // Pictures in the strip: 0 up, 1 disabled, 2 down, 3 exclusive. A missing one falls back:
    // disabled draws 0 greyed, and exclusive uses 2, then 0.
    switch (FState) {
    case TButtonState::bsDisabled:
        if (FNumGlyphs > 1)
            index = 1;
        else
            enabled = false;
        break;
    case TButtonState::bsDown:
        index = FNumGlyphs > 2 ? 2 : 0;
        break;
    case TButtonState::bsExclusive:
        index = FNumGlyphs > 3 ? 3 : (FNumGlyphs > 2 ? 2 : 0);
        break;
    case TButtonState::bsUp:
        break;
    }
    FGlyphList->Draw(canvas, at.x, at.y, index, enabled);
}

void TSpeedButton::Paint() {
    // Disabled overrides every state and cancels a press. Once enabled again, the state is rebuilt
    // from FDown and the group.
    if (!GetEnabled()) {
        FState = TButtonState::bsDisabled;
        FDragging = false;
    } else if (FState == TButtonState::bsDisabled) {
        FState = (FDown && FGroupIndex != 0) ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    os::HDC dc = canvas->GetHandle();
    TRect paint = Rect(0, 0, GetWidth(), GetHeight());
    const bool down = FState == TButtonState::bsDown || FState == TButtonState::bsExclusive;
    if (!FFlat) {
        os::RECT face = paint;
        // DFCS_ADJUSTRECT shrinks face to the area inside the frame, where glyph and text are then
        // laid out.
        os::DrawFrameControl(dc, &face, os::DFC_BUTTON,
                             os::DFCS_BUTTONPUSH | os::DFCS_ADJUSTRECT | (down ? os::DFCS_PUSHED : 0));
        paint = face;
    } else {
        // A flat button draws an edge only when down or hovered; otherwise it fills the background
        // unless it is transparent.
        if (down || (FMouseInControl && FState != TButtonState::bsDisabled)) {
            os::RECT edge = paint;
            os::DrawEdge(dc, &edge, down ? os::BDR_SUNKENOUTER : os::BDR_RAISEDINNER,
                         (FTransparent ? 0 : os::BF_MIDDLE) | os::BF_RECT);
        } else if (!FTransparent) {
            canvas->GetBrush()->SetColor(GetColor());
            canvas->FillRect(paint);
        }
        // The content is inset by one pixel, the edge's width.
        paint = InflateRectBy(paint, -1, -1);
    }
    TPoint offset;
    if (down) {
        // An exclusive button gets a chequered face, except a flat one under the mouse.
        if (FState == TButtonState::bsExclusive && (!FFlat || !FMouseInControl)) {
            // The dotted face of a button that stays down.
            TBitmap pattern;
            pattern.SetSize(8, 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    pattern.GetCanvas()->SetPixel(x, y, ((x + y) % 2) ? clBtnFace : clBtnHighlight);
            os::HBRUSH brush = os::CreatePatternBrush(pattern.GetHandle());
            os::FillRect(canvas->GetHandle(), &paint, brush);
            os::DeleteObject(brush);
        }
        offset = Point(1, 1);
    }
    const TPoint glyphSize = FGlyphList->GetCount() > 0 ? Point(FGlyphList->GetWidth(), FGlyphList->GetHeight())
                                                        : Point(0, 0);
    TPoint glyphPos;
    TRect textBounds;
    CalcButtonLayout(canvas, paint, offset, GetCaption(), FLayout, FMargin, FSpacing, glyphSize, glyphPos, textBounds);
    DrawGlyph(canvas, glyphPos);
    dc = canvas->GetHandle();
    os::SetBkMode(dc, os::TRANSPARENT);
    const std::u16string caption = rtl::Utf8ToUtf16(GetCaption());
    // Disabled text is drawn twice: first in highlight, one pixel lower and to the right, then in
    // shadow on top, so it looks embossed.
    if (FState == TButtonState::bsDisabled) {
        TRect shifted = OffsetRectBy(textBounds, 1, 1);
        os::SetTextColor(dc, ColorToRGB(clBtnHighlight));
        os::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &shifted, os::DT_CENTER | os::DT_VCENTER);
        os::SetTextColor(dc, ColorToRGB(clBtnShadow));
    } else {
        os::SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
    }
    os::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textBounds, os::DT_CENTER | os::DT_VCENTER);
}

} // namespace vcl
