// Labels, push buttons and the single-line edit.
#include "vcl/StdCtrls.h"

#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

#include "os/Painting.h"
#include "os/text/Text.h"

#include <algorithm>

namespace vcl {

namespace {

// The published Caption, Font and ShowHint entries shared by TLabel and TButton. The table is
// built once, on the first call, and returned by reference, so both classes append the same
// entries.
const std::vector<TPropInfo>& CommonTextProperties() {
    static const std::vector<TPropInfo> table = {
        StrProp<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption),
        ObjProp<TControl, TFont>("Font", &TControl::GetFont, &TControl::SetFont),
        BoolProp<TControl>("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint),
    };
    return table;
}

// Draws text embossed, as disabled captions are: highlight one pixel down and right, shadow on top.
void DrawEmbossed(os::HDC dc, const std::u16string& text, TRect rect, os::UINT flags) {
    const os::COLORREF old = os::SetTextColor(dc, ColorToRGB(clBtnHighlight));
    TRect shifted = OffsetRectBy(rect, 1, 1);
    os::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shifted, flags);
    os::SetTextColor(dc, ColorToRGB(clBtnShadow));
    os::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
    // Restores the caller's text colour, so later drawing on the same DC is not left in the shadow
    // colour.
    os::SetTextColor(dc, old);
}

} // namespace

// ---- TCustomLabel -----------------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    // A label starts opaque. SetTransparent adds and removes this flag and nothing else.
    FControlStyle.Include(csOpaque);
    FControlStyle.Include(csReplicatable);
    // Keeps the position and sets the default size of 65 by 17. The next line calls
    // TControl::SetAutoSize, not the label's override, so AdjustBounds does not measure during
    // construction.
    SetBounds(GetLeft(), GetTop(), 65, 17);
    TControl::SetAutoSize(true);
}

// Appends the shared entries after those of the base class.
void TLabel::GetPublishedProperties(TPropertyList& list) const {
    TCustomLabel::GetPublishedProperties(list);
    list.Append(CommonTextProperties());
}

// DoDrawText draws and measures whatever this returns. By default that is the caption.
std::string TCustomLabel::GetLabelText() const { return GetCaption(); }

// The edit publishes Font and ShowHint but not Caption, so it uses its own table rather than
// CommonTextProperties.
void TEdit::GetPublishedProperties(TPropertyList& list) const {
    static const std::vector<TPropInfo> table = {
        ObjProp<TControl, TFont>("Font", &TControl::GetFont, &TControl::SetFont),
        BoolProp<TControl>("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint),
    };
    TCustomEdit::GetPublishedProperties(list);
    list.Append(table);
}

void TCustomLabel::DoDrawText(TRect& rect, os::UINT flags) {
    std::string text = GetLabelText();
    // When measuring, empty text, or a lone "&" that prefix processing would hide, becomes a
    // space. DT_CALCRECT then returns one line's height, so an autosized empty label keeps a
    // line's height instead of collapsing.
    if ((flags & os::DT_CALCRECT) != 0 && (text.empty() || (FShowAccelChar && text == "&")))
        text += ' ';
    // With accelerator marks off, "&" is drawn as itself.
    if (!FShowAccelChar)
        flags |= os::DT_NOPREFIX;
    // Ellipses apply only to labels that do not autosize. In this branch tab expansion is cleared
    // before the ellipsis flag is added.
    if (FEllipsisPosition != TEllipsisPosition::epNone && !GetAutoSize()) {
        flags &= ~os::DT_EXPANDTABS;
        // Indexed by the enum's value, so the order must match the enum. Value 0 is epNone, which
        // never reaches this line.
        static constexpr os::UINT kEllipsis[] = {0, os::DT_PATH_ELLIPSIS, os::DT_END_ELLIPSIS, os::DT_WORD_ELLIPSIS};
        flags |= kEllipsis[static_cast<int>(FEllipsisPosition)];
    }
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    const std::u16string wide = rtl::Utf8ToUtf16(text);
    os::HDC dc = canvas->GetHandle();
    // A disabled label draws embossed and returns. Measuring still goes through the plain
    // DrawTextW below, so DT_CALCRECT fills the rect either way.
    if (!GetEnabled() && (flags & os::DT_CALCRECT) == 0) {
        DrawEmbossed(dc, wide, rect, flags);
        return;
    }
    os::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, flags);
}

void TCustomLabel::Paint() {
    // Indexed by FAlignment's value, so the order of the entries must match TAlignment's.
    static constexpr os::UINT kAlignments[] = {os::DT_LEFT, os::DT_RIGHT, os::DT_CENTER};
    TCanvas* canvas = GetCanvas();
    // An opaque label fills its client area itself. The brush is then made clear, so the text
    // draws without a background box.
    if (!GetTransparent()) {
        canvas->GetBrush()->SetColor(GetColor());
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->FillRect(GetClientRect());
    }
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    TRect rect = GetClientRect();
    const os::UINT style = os::DT_EXPANDTABS | (FWordWrap ? os::DT_WORDBREAK : 0) | kAlignments[FAlignment];
    // For bottom or centre layout, the text is measured on a copy first and the rect is then
    // shifted down. For example, a height of 40 with text 16 high shifts the rect by 24 for bottom
    // and by 12 for centre.
    if (FLayout != tlTop) {
        TRect calc = rect;
        DoDrawText(calc, style | os::DT_CALCRECT);
        if (FLayout == tlBottom)
            rect = OffsetRectBy(rect, 0, GetHeight() - calc.bottom);
        else
            rect = OffsetRectBy(rect, 0, (GetHeight() - calc.bottom) / 2);
    }
    DoDrawText(rect, style);
}

void TCustomLabel::AdjustBounds() {
    // Skipped while the component is reading or when autosize is off.
    if (GetComponentState().Contains(csReading) || !GetAutoSize())
        return;
    TRect rect = GetClientRect();
    // Measures through a screen DC that is lent to the canvas. The handle is detached before the
    // DC is released, so the canvas never keeps a released DC.
    os::HDC dc = os::GetDC(nullptr);
    GetCanvas()->SetHandle(dc);
    DoDrawText(rect, os::DT_EXPANDTABS | os::DT_CALCRECT | (FWordWrap ? os::DT_WORDBREAK : 0));
    GetCanvas()->SetHandle(nullptr);
    os::ReleaseDC(nullptr, dc);
    int x = GetLeft();
    // A right-justified label keeps its right edge. With left 10, width 100 and text 60 wide, x
    // becomes 50 and the right edge stays at 110.
    if (FAlignment == taRightJustify)
        x += GetWidth() - rect.right;
    SetBounds(x, GetTop(), rect.right, rect.bottom);
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // Sizes the label once its properties have been read in.
    AdjustBounds();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
    // Turning autosize on resizes at once. Turning it off calls AdjustBounds, which then returns
    // at once.
    if (autoSize == GetAutoSize())
        return;
    TControl::SetAutoSize(autoSize);
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    // Alignment, layout, accelerator display and ellipsis changes only repaint. They do not resize
    // the label.
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
    if (layout == FLayout)
        return;
    FLayout = layout;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool wordWrap) {
    if (wordWrap == FWordWrap)
        return;
    FWordWrap = wordWrap;
    // Wrapping changes the measured height, so the label resizes before it repaints.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show) {
    if (show == FShowAccelChar)
        return;
    FShowAccelChar = show;
    Invalidate();
}

void TCustomLabel::SetTransparent(bool transparent) {
    if (transparent == GetTransparent())
        return;
    if (transparent)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition position) {
    if (position == FEllipsisPosition)
        return;
    FEllipsisPosition = position;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
    FFocusControl = control;
    // FreeNotification makes Notification below clear FFocusControl when that control is freed.
    if (control)
        control->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == TOperation::opRemove && component == FFocusControl)
        FFocusControl = nullptr;
}

void TCustomLabel::Dispatch(TMessage& message) {
    // CM_DIALOGCHAR is handled here. Every other message goes to the base class.
    if (message.Msg == CM_DIALOGCHAR) {
        CMDialogChar(message);
        return;
    }
    TGraphicControl::Dispatch(message);
}

void TCustomLabel::CMTextChanged(TMessage& /*message*/) {
    // New text repaints and resizes the label.
    Invalidate();
    AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& message) {
    TGraphicControl::CMFontChanged(message);
    AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& message) {
    // The label passes focus to its FocusControl only when all of these hold: the label is
    // enabled, it shows accelerator marks, the typed character is its caption's accelerator, and
    // the control can take focus. A Result of 1 marks the message as handled; otherwise Result is
    // left untouched.
    if (FFocusControl && GetEnabled() && FShowAccelChar && IsAccel(static_cast<char16_t>(message.WParam), GetCaption()) &&
        FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        message.Result = 1;
    }
}

// ---- TButton -------------------------------------------------------------------------------------------------

TButton::TButton(TComponent* owner) : TCustomControl(owner) {
    // Assigns the whole style set, replacing what the base constructor set. The defaults are 75 by
    // 25, a tab stop and the button-face colour.
    FControlStyle = {csSetCaption, csCaptureMouse, csClickEvents, csOpaque};
    SetBounds(GetLeft(), GetTop(), 75, 25);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TButton::GetPublishedProperties(TPropertyList& list) const {
    TCustomControl::GetPublishedProperties(list);
    list.Append(CommonTextProperties());
}

void TButton::Click() {
    // Sets the parent form's ModalResult before the base click runs the handlers.
    if (TCustomForm* form = GetParentForm(this))
        form->SetModalResult(FModalResult);
    TCustomControl::Click();
}

void TButton::SetDefault(bool isDefault) {
    if (isDefault == FDefault)
        return;
    FDefault = isDefault;
    // Without a handle, only the flag changes. With one, CM_FOCUSCHANGED is resent with the form's
    // active control, so CMFocusChanged can recompute FActive.
    if (!HandleAllocated())
        return;
    if (TCustomForm* form = GetParentForm(this))
        form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<os::LPARAM>(form->GetActiveControl()));
}

void TButton::SetPressed(bool pressed) {
    if (pressed == FPressed)
        return;
    FPressed = pressed;
    Invalidate();
}

void TButton::Paint() {
    TCanvas* canvas = GetCanvas();
    os::HDC dc = canvas->GetHandle();
    TRect rect = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(rect);
    // An active or focused button gets a one-pixel black frame, and the face shrinks inside it.
    if (FActive || Focused()) {
        os::FrameRect(dc, &rect, static_cast<os::HBRUSH>(os::GetStockObject(os::BLACK_BRUSH)));
        rect = InflateRectBy(rect, -1, -1);
    }
    os::RECT face = rect;
    os::DrawFrameControl(dc, &face, os::DFC_BUTTON, os::DFCS_BUTTONPUSH | (FPressed ? os::DFCS_PUSHED : 0));
    canvas->SetFont(GetFont());
    dc = canvas->GetHandle();
    os::SetBkMode(dc, os::TRANSPARENT);
    // A pressed button shifts its caption, and below its focus rectangle, one pixel down and
    // right.
    TRect text = FPressed ? OffsetRectBy(rect, 1, 1) : rect;
    const std::u16string caption = rtl::Utf8ToUtf16(GetCaption());
    const os::UINT flags = os::DT_CENTER | os::DT_VCENTER | os::DT_SINGLELINE;
    if (!GetEnabled())
        DrawEmbossed(dc, caption, text, flags);
    else
        os::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text, flags);
    if (Focused()) {
        // The focus rectangle sits 3 pixels inside the face.
        TRect focus = InflateRectBy(rect, -3, -3);
        if (FPressed)
            focus = OffsetRectBy(focus, 1, 1);
        os::SetTextColor(dc, 0);
        os::SetBkColor(dc, 0xFFFFFF);
        os::DrawFocusRect(dc, &focus);
    }
}

void TButton::Dispatch(TMessage& message) { TCustomControl::Dispatch(message); }

void TButton::WMGetDlgCode(TMessage& message) {
    // Reports itself as the default push button only while FActive.
    message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TButton::CMDialogKey(TMessage& message) {
    // Return clicks only the active button, and Escape only a button with FCancel set. Either key
    // works only with no modifier held and when the button can take focus; everything else goes to
    // the base class.
    const bool enter = message.WParam == os::VK_RETURN && FActive;
    const bool escape = message.WParam == os::VK_ESCAPE && FCancel;
    if ((enter || escape) && KeyDataToShiftState(message.LParam).Empty() && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TCustomControl::CMDialogKey(message);
}

void TButton::CMDialogChar(TMessage& message) {
    if (IsAccel(static_cast<char16_t>(message.WParam), GetCaption()) && CanFocus()) {
        Click();
        message.Result = 1;
        return;
    }
    TCustomControl::CMDialogChar(message);
}

void TButton::CMFocusChanged(TMessage& message) {
    auto* sender = reinterpret_cast<TWinControl*>(message.LParam);
    // LParam carries the control that now has focus. If it is a button, only that button is
    // active; otherwise the default button is. For example, focus on an edit makes the default
    // button active, while focus on another button makes the default button inactive.
    const bool active = dynamic_cast<TButton*>(sender) ? sender == this : FDefault;
    if (active != FActive) {
        FActive = active;
        Invalidate();
    }
    TCustomControl::CMFocusChanged(message);
}

void TButton::KeyDown(os::WORD& key, TShiftState shift) {
    if (key == os::VK_SPACE) {
        // Space presses the button, and KeyUp clicks it only if the press began here. A Space
        // released after focus arrived from elsewhere does not click.
        FSpaceDown = true;
        SetPressed(true);
    }
    TCustomControl::KeyDown(key, shift);
}

void TButton::KeyUp(os::WORD& key, TShiftState shift) {
    if (key == os::VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        SetPressed(false);
        Click();
    }
    TCustomControl::KeyUp(key, shift);
}

void TButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A left press focuses the button and shows it pressed. MouseMove shows it pressed only while
    // the pointer is inside, and MouseUp releases it; none of these calls Click.
    if (button == mbLeft && GetEnabled()) {
        if (CanFocus() && !Focused())
            SetFocus();
        FMouseDown = true;
        SetPressed(true);
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TButton::MouseMove(TShiftState shift, int x, int y) {
    if (FMouseDown)
        SetPressed(PointInRect(GetClientRect(), Point(x, y)));
    TCustomControl::MouseMove(shift, x, y);
}

void TButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft && FMouseDown) {
        FMouseDown = false;
        SetPressed(false);
    }
    TCustomControl::MouseUp(button, shift, x, y);
}

void TButton::CMEnabledChanged(TMessage& message) {
    TCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TButton::CMTextChanged(TMessage& message) {
    TCustomControl::CMTextChanged(message);
    Invalidate();
}

void TButton::DoEnter() {
    Invalidate();
    TCustomControl::DoEnter();
}

void TButton::DoExit() {
    // Losing focus cancels a pending Space press, so a later key-up does not click.
    FSpaceDown = false;
    SetPressed(false);
    Invalidate();
    TCustomControl::DoExit();
}

// ---- TCustomEdit -------------------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TCustomControl(owner) {
    // Assigns the whole style set. The defaults are 121 by 21, a tab stop, the window colour and
    // an I-beam cursor.
    FControlStyle = {csClickEvents, csSetCaption, csDoubleClicks, csOpaque, csCaptureMouse};
    SetBounds(GetLeft(), GetTop(), 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    SetCursor(crIBeam);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // A single border becomes a client edge when Ctl3D is on and a plain border otherwise. These
    // styles are read only when the window is created, so SetBorderStyle recreates it.
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetCtl3D())
            params.ExStyle |= os::WS_EX_CLIENTEDGE;
        else
            params.Style |= os::WS_BORDER;
    }
}

void TCustomEdit::SetBorderStyle(TBorderStyle style) {
    if (style == FBorderStyle)
        return;
    FBorderStyle = style;
    RecreateWnd();
}

// The text lives in FKeys as UTF-16. The control's text is kept as a UTF-8 copy of it.
std::string TCustomEdit::GetText() const { return rtl::Utf16ToUtf8(FKeys.Text().GetValue()); }

void TCustomEdit::SetText(const std::string& text) {
    FKeys.Text().SetValue(rtl::Utf8ToUtf16(text));
    // FSyncing makes CMTextChanged skip writing the same text back into FKeys, so OnChange fires
    // once per SetText.
    FSyncing = true;
    TControl::SetText(text);
    FSyncing = false;
    FKeys.ResetScroll();
    UpdateCaret();
    Invalidate();
    Change();
}

void TCustomEdit::CMTextChanged(TMessage& message) {
    TCustomControl::CMTextChanged(message);
    // Text changed through TControl::SetText from elsewhere is copied into the editor, unless this
    // class set it itself.
    if (FSyncing)
        return;
    FKeys.Text().SetValue(rtl::Utf8ToUtf16(TControl::GetText()));
    Invalidate();
    Change();
}

void TCustomEdit::Change() {
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::SetPasswordChar(char16_t passwordChar) {
    FPasswordChar = passwordChar;
    Invalidate();
}

void TCustomEdit::SetSelStart(int start) { FKeys.SetSelStart(start); }

void TCustomEdit::SetSelLength(int length) { FKeys.SetSelLength(length); }

std::string TCustomEdit::GetSelText() const { return rtl::Utf16ToUtf8(FKeys.Text().GetSelText()); }

void TCustomEdit::SelectAll() { FKeys.SelectAll(); }

void TCustomEdit::Replace(const std::u16string& text) {
    // The edit counts as changed even when the length limit left nothing to insert.
    FKeys.Text().Replace(text, FMaxLength);
    // Marks the edit modified, mirrors the new text into the control under FSyncing, then moves
    // the caret, repaints and fires OnChange.
    FModified = true;
    FSyncing = true;
    TControl::SetText(rtl::Utf16ToUtf8(FKeys.Text().GetValue()));
    FSyncing = false;
    UpdateCaret();
    Invalidate();
    Change();
}

void TCustomEdit::ClearSelection() {
    // Does nothing on a read-only edit or when no text is selected.
    if (!FReadOnly && GetSelLength() > 0)
        Replace(u"");
}

void TCustomEdit::CopyToClipboard() { FKeys.CopyToClipboard(); }

void TCustomEdit::CutToClipboard() { FKeys.CutToClipboard(); }

void TCustomEdit::PasteFromClipboard() { FKeys.PasteFromClipboard(); }

int TCustomEdit::TextX(int position) {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    // Measures the shown text, masked by the password character, up to the position. The result
    // adds a 1-pixel margin and subtracts the scroll. For example, a prefix 40 wide with a scroll
    // of 10 gives 31.
    const std::u16string shown = FKeys.Text().Shown(FPasswordChar).substr(0, static_cast<size_t>(position));
    return 1 + canvas->TextExtentW(shown).cx - FKeys.GetScroll();
}

void TCustomEdit::UpdateCaret() {
    if (!HandleAllocated())
        return;
    // Keep the caret inside the client area by scrolling the text.
    if (FKeys.ScrollToCaret(TextX(FKeys.Text().GetCaret()), 1, GetClientWidth() - 2))
        Invalidate();
    if (!Focused())
        return;
    // Computed again after ScrollToCaret, because scrolling changes TextX.
    const int x = TextX(FKeys.Text().GetCaret());
    PlaceTextCaret(GetCanvas()->GetHandle(), x, GetClientRect());
}

void TCustomEdit::EditCaretMoved() {
    UpdateCaret();
    Invalidate();
}

void TCustomEdit::Paint() {
    const TRect client = GetClientRect();
    FKeys.Paint(GetCanvas(), {client, client, GetColor(), GetFont(), GetEnabled(), Focused()});
}

void TCustomEdit::Dispatch(TMessage& message) { TCustomControl::Dispatch(message); }

// Asks for arrow keys and characters, so dialog navigation leaves them to the edit.
void TCustomEdit::WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TCustomEdit::WMSetFocus(TMessage& message) {
    TCustomControl::WMSetFocus(message);
    // Sets the font first, so the DC handed to FKeys carries the edit's font.
    GetCanvas()->SetFont(GetFont());
    FKeys.FocusGained(GetCanvas()->GetHandle());
}

void TCustomEdit::WMKillFocus(TMessage& message) {
    TCustomControl::WMKillFocus(message);
    FKeys.FocusLost();
    Invalidate();
}

void TCustomEdit::CMEnter(TMessage& message) {
    // AutoSelect selects everything on entry, except when entry came from a left-button press, so
    // a click can place the caret.
    if (FAutoSelect && !GetControlState().Contains(csLButtonDown))
        SelectAll();
    TCustomControl::CMEnter(message);
}

void TCustomEdit::CMFontChanged(TMessage& message) {
    TCustomControl::CMFontChanged(message);
    UpdateCaret();
}

void TCustomEdit::KeyDown(os::WORD& key, TShiftState shift) {
    // The base class sees the key first. The key is passed by reference to both the base class and
    // the editor.
    TCustomControl::KeyDown(key, shift);
    FKeys.KeyDown(key, shift);
}

void TCustomEdit::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    FKeys.KeyPress(key);
}

void TCustomEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        if (CanFocus() && !Focused())
            SetFocus();
        // Shift with the click extends the selection.
        FKeys.MouseDown(x, shift.Contains(ssShift));
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomEdit::MouseMove(TShiftState shift, int x, int y) {
    FKeys.MouseMove(shift, x);
    TCustomControl::MouseMove(shift, x, y);
}

} // namespace vcl
