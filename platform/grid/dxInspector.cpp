// The inspector: rows, their editors and value exchange, painting, keys and mouse.
#include "grid/dxInspector.h"

#include "grid/dxTL_Internal.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"

#include <algorithm>
#include <typeinfo>

namespace grid {

using namespace vcl;

// ---- TdxInspectorButtonEdit -------------------------------------------------------------------------------------

void TdxInspectorButtonEdit::TakeButtonSettings(const TdxButtonEditSettings& settings) {
    FSettings = settings;
    // ClickButton fires this public event, so the row's handler is copied here; it can still be
    // replaced afterwards.
    OnButtonClick = settings.OnButtonClick;
    // Only the normal style takes typing, so only it shows the text cursor.
    SetCursor(settings.ViewStyle == TdxButtonViewStyle::bvsNormal ? crIBeam : crArrow);
    Invalidate();
}

// Adds up the button widths, each counted as at least 4 pixels: widths 16 and 0 give 16 + 4 = 20.
// GetButtonRect lays the buttons out with the same minimum.
int TdxInspectorButtonEdit::ButtonsWidth() const {
    int width = 0;
    for (const TdxInspectorButton& button : FSettings.Buttons)
        width += std::max(button.Width, 4);
    return width;
}

TRect TdxInspectorButtonEdit::GetButtonRect(int index) {
    const int count = static_cast<int>(FSettings.Buttons.size());
    // An index out of range gives an empty rectangle.
    if (index < 0 || index >= count)
        return TRect{};
    const TRect client = GetClientRect();
    if (FSettings.ViewStyle == TdxButtonViewStyle::bvsButtonOnly) {
        // The buttons share the whole editor.
        const int width = RectWidth(client) / count;
        const int left = client.left + index * width;
        return Rect(left, client.top, index + 1 == count ? client.right : left + width, client.bottom);
    }
    int right = client.right;
    for (int i = count - 1; i > index; --i)
        right -= std::max(FSettings.Buttons[static_cast<size_t>(i)].Width, 4);
    // Buttons are right-aligned in list order, so button 0 is the leftmost. Walking left from the
    // right edge past each later button: with widths 16, 20 and 16, index 0 and a client ending at
    // 200, right becomes 200 - 16 - 20 = 164 and button 0 spans 148..164.
    return Rect(right - std::max(FSettings.Buttons[static_cast<size_t>(index)].Width, 4), client.top, right, client.bottom);
}

TRect TdxInspectorButtonEdit::GetTextRect() {
    TRect r = GetClientRect();
    // In button-only style the text area has zero width.
    if (FSettings.ViewStyle == TdxButtonViewStyle::bvsButtonOnly)
        r.right = r.left;
    else
        r.right = std::max<int>(r.left, r.right - ButtonsWidth());
    return r;
}

void TdxInspectorButtonEdit::ClickButton(int index) {
    // Does nothing when no handler is set.
    if (OnButtonClick)
        OnButtonClick(this, index);
}

void TdxInspectorButtonEdit::Paint() {
    // The text part is drawn only in styles that show text; the buttons are then drawn over it
    // with the editor's font.
    if (FSettings.ViewStyle != TdxButtonViewStyle::bvsButtonOnly)
        TdxInplaceTextEdit::Paint();
    GetCanvas()->SetFont(GetFont());
    os::HDC dc = GetCanvas()->GetHandle();
    for (int i = 0; i < static_cast<int>(FSettings.Buttons.size()); ++i) {
        os::RECT r = GetButtonRect(i);
        // The button held down by a press that has not been released (FPressed) is drawn sunken.
        os::DrawFrameControl(dc, &r, os::DFC_BUTTON, os::DFCS_BUTTONPUSH | (i == FPressed ? os::DFCS_PUSHED : 0));
        os::SetBkMode(dc, os::TRANSPARENT);
        os::SetTextColor(dc, os::GetSysColor(os::COLOR_BTNTEXT));
        // Captions are kept as UTF-8 and converted for the wide drawing call.
        const std::u16string caption = rtl::Utf8ToUtf16(FSettings.Buttons[static_cast<size_t>(i)].Caption);
        os::DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
                      os::DT_SINGLELINE | os::DT_CENTER | os::DT_VCENTER | os::DT_NOPREFIX);
    }
}

void TdxInspectorButtonEdit::KeyDown(os::WORD& key, TShiftState shift) {
    // The click key acts only when it is set (non-zero), matches the key and shift state, and
    // there is at least one button. The key is then consumed so the text editor never sees it.
    if (FSettings.ClickKey != 0 && ShortCut(key, shift) == FSettings.ClickKey && !FSettings.Buttons.empty()) {
        key = 0;
        ClickButton(0);
        return;
    }
    TdxInplaceTextEdit::KeyDown(key, shift);
}

void TdxInspectorButtonEdit::KeyPress(char16_t& key) {
    // Outside the normal style, printable characters are swallowed. Characters below space, such
    // as backspace, still reach the base editor.
    if (FSettings.ViewStyle != TdxButtonViewStyle::bvsNormal && key >= u' ') {
        key = 0;
        return;
    }
    TdxInplaceTextEdit::KeyPress(key);
}

void TdxInspectorButtonEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A left press on a button only marks it pressed and repaints. The click itself happens in
    // MouseUp, on release over the same button.
    for (int i = 0; button == mbLeft && i < static_cast<int>(FSettings.Buttons.size()); ++i)
        if (PointInRect(GetButtonRect(i), Point(x, y))) {
            if (CanFocus() && !Focused())
                SetFocus();
            FPressed = i;
            Invalidate();
            return;
        }
    // Outside the normal style, a press anywhere else only takes focus, so no caret placement or
    // selection starts.
    if (FSettings.ViewStyle != TdxButtonViewStyle::bvsNormal) {
        if (CanFocus() && !Focused())
            SetFocus();
        return;
    }
    TdxInplaceTextEdit::MouseDown(button, shift, x, y);
}

void TdxInspectorButtonEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    // FPressed is cleared before the click fires, so a handler that repaints sees no pressed
    // button. Releasing away from the button unpresses it without a click. The base editor gets
    // the release either way.
    const int pressed = FPressed;
    if (pressed >= 0) {
        FPressed = -1;
        Invalidate();
        if (PointInRect(GetButtonRect(pressed), Point(x, y)))
            ClickButton(pressed);
    }
    TdxInplaceTextEdit::MouseUp(button, shift, x, y);
}

void TdxInspectorButtonEdit::WMSetFocus(TMessage& message) {
    TdxInplaceTextEdit::WMSetFocus(message);
    // Without typing there is no caret.
    if (FSettings.ViewStyle != TdxButtonViewStyle::bvsNormal)
        os::HideCaret(GetWindowHandle());
}

// ---- Rows -----------------------------------------------------------------------------------------------------------------

TdxInspectorRow::TdxInspectorRow(TComponent* owner) : TComponent(owner) {}

TdxInspectorRow::~TdxInspectorRow() {
    // A row freed while attached removes itself from its inspector's list, which also cancels an
    // edit of that row.
    if (FInspector)
        FInspector->RemoveRow(this);
}

void TdxInspectorRow::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Clears the back pointer when the inspector is freed first, so the row's destructor does not
    // call RemoveRow on it.
    if (operation == TOperation::opRemove && component == FInspector)
        FInspector = nullptr;
}

void TdxInspectorRow::SetInspector(TCustomdxInspector* inspector) {
    // Setting the same inspector again does nothing, which keeps the row from being added twice.
    // Otherwise the row leaves the old inspector's notifications and list, then is appended at the
    // end of the new list. Null only detaches.
    if (inspector == FInspector)
        return;
    if (FInspector) {
        FInspector->RemoveFreeNotification(this);
        FInspector->RemoveRow(this);
    }
    FInspector = inspector;
    if (FInspector) {
        FInspector->FreeNotification(this);
        FInspector->AddRow(this);
    }
}

TCustomdxInspector* TdxInspectorRow::FindInspector() const {
    if (FInspector)
        return FInspector;
    return dynamic_cast<TCustomdxInspector*>(GetOwner());
}

int TdxInspectorRow::GetIndex() const {
    // Finds the row's position by linear search in the inspector's list; a detached row gives -1.
    if (!FInspector)
        return -1;
    const auto& rows = FInspector->FRows;
    return static_cast<int>(std::find(rows.begin(), rows.end(), this) - rows.begin());
}

void TdxInspectorRow::SetCaption(const std::string& caption) {
    // Unlike SetText, this repaints even when the caption is unchanged.
    FCaption = caption;
    if (FInspector)
        FInspector->RowChanged(this);
}

void TdxInspectorRow::SetText(const std::u16string& text) {
    // Equal text changes nothing and requests no repaint.
    if (text == FText)
        return;
    FText = text;
    if (FInspector)
        FInspector->RowChanged(this);
}

bool TdxInspectorRow::IsWide() const {
    TCustomdxInspector* inspector = FindInspector();
    return inspector && inspector->GetEnableUnicodeSupport();
}

TdxInplaceEditClass TdxInspectorRow::GetEditorClass() const { return EditClassOf<TdxInspectorMaskEdit>(); }

void TdxInspectorRow::InitEditor(TdxInplaceEdit* editor) {
    // A null editor is accepted; the mask reset below then finds nothing to reset either.
    if (editor)
        editor->SetReadOnly(FReadOnly);
    // A mask editor kept from a mask row's edit edits plain text here.
    if (auto* mask = dynamic_cast<TdxInspectorMaskEdit*>(editor))
        mask->SetEditMask(u"");
}

void TdxInspectorRow::StoreEditorValue(TdxInplaceEdit* editor, std::u16string& value) {
    // Goes through SetText, so the inspector repaints only if the text changed. Without an editor,
    // value just receives the current text.
    if (editor)
        SetText(editor->GetEditingTextW());
    value = FText;
}

void TdxInspectorRow::LoadEditorValue(TdxInplaceEdit* editor, std::u16string& value) {
    if (!editor)
        return;
    editor->SetEditingTextW(FText);
    // Reading the text back gives what the editor accepted, which can differ from FText when a
    // mask reshapes it.
    value = editor->GetEditingTextW();
}

TdxInplaceEditClass TdxInspectorMaskRow::GetEditorClass() const {
    // The wide kind is used only when the inspector enables Unicode and a wide mask editor is
    // registered; otherwise the plain mask editor is used.
    if (IsWide() && GetWideEditorClasses().InspectorMaskEdit)
        return GetWideEditorClasses().InspectorMaskEdit;
    return EditClassOf<TdxInspectorMaskEdit>();
}

void TdxInspectorMaskRow::InitEditor(TdxInplaceEdit* editor) {
    // The base call clears the mask first, and the row's own mask is set after it, so this order
    // matters.
    TdxInspectorRow::InitEditor(editor);
    if (auto* mask = dynamic_cast<TdxInspectorMaskEdit*>(editor))
        mask->SetEditMask(FEditMask);
}

TdxInplaceEditClass TdxInspectorDropDownRow::GetEditorClass() const { return EditClassOf<TdxInplaceDropDownEdit>(); }

void TdxInspectorDropDownRow::InitEditor(TdxInplaceEdit* editor) {
    TdxInspectorRow::InitEditor(editor);
    // The lambda captures the row, not its event, and reads OnEditButtonClick at click time, so a
    // handler set after the edit began is still used.
    const TNotifyEvent handler = [this](TObject* sender) {
        if (OnEditButtonClick)
            OnEditButtonClick(sender);
    };
    // Editors without drop-down settings get only the read-only setup.
    if (auto* dropDown = dynamic_cast<TdxDropDownSettingsEditor*>(editor)) {
        TdxDropDownSettings settings;
        settings.OnEditButtonClick = handler;
        dropDown->TakeDropDownSettings(settings);
    }
}

TdxInplaceEditClass TdxInspectorButtonRow::GetEditorClass() const {
    if (IsWide() && GetWideEditorClasses().InspectorButtonEdit)
        return GetWideEditorClasses().InspectorButtonEdit;
    return EditClassOf<TdxInspectorButtonEdit>();
}

void TdxInspectorButtonRow::InitEditor(TdxInplaceEdit* editor) {
    // The drop-down setup runs first. The button settings below pass OnEditButtonClick again,
    // together with the buttons.
    TdxInspectorDropDownRow::InitEditor(editor);
    auto* buttons = dynamic_cast<TdxButtonSettingsEditor*>(editor);
    if (!buttons)
        return;
    TdxButtonEditSettings settings;
    settings.Buttons = FButtons;
    settings.ClickKey = FClickKey;
    // Button-only wins when both flags are set.
    settings.ViewStyle = FButtonOnly       ? TdxButtonViewStyle::bvsButtonOnly
                         : FHideEditCursor ? TdxButtonViewStyle::bvsHideCursor
                                           : TdxButtonViewStyle::bvsNormal;
    settings.OnButtonClick = [this](TObject* sender, int index) {
        if (OnButtonClick)
            OnButtonClick(sender, index);
    };
    settings.OnEditButtonClick = [this](TObject* sender) {
        if (OnEditButtonClick)
            OnEditButtonClick(sender);
    };
    buttons->TakeButtonSettings(settings);
}

// ---- The inspector ----------------------------------------------------------------------------------------------------------

TCustomdxInspector::TCustomdxInspector(TComponent* owner) : TCustomControl(owner) {
    // Opaque painting goes with Dispatch swallowing WM_ERASEBKGND, because Paint fills the whole
    // client itself.
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetBounds(GetLeft(), GetTop(), 250, 150);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
}

TCustomdxInspector::~TCustomdxInspector() {
    // The editor pointers are only dropped here. The rows are detached so that their destructors
    // do not call RemoveRow on this inspector.
    FEditor = nullptr;
    FParkedEditors.clear();
    DetachRows();
}

void TCustomdxInspector::BeforeDestruction() {
    // The rows are told before the owned ones among them are freed.
    DetachRows();
    TCustomControl::BeforeDestruction();
}

void TCustomdxInspector::DetachRows() {
    // Clears each row's back pointer and free notification without going through RemoveRow, so no
    // editor is cancelled and nothing repaints during teardown.
    for (TdxInspectorRow* row : FRows) {
        row->FInspector = nullptr;
        RemoveFreeNotification(row);
    }
    FRows.clear();
    FFocusedRow = nullptr;
    FEditingRow = nullptr;
}

TdxInspectorRow* TCustomdxInspector::GetRow(int index) const {
    if (index < 0 || index >= GetRowCount())
        rtl::detail::ListIndexError(index);
    return FRows[static_cast<size_t>(index)];
}

void TCustomdxInspector::AddRow(TdxInspectorRow* row) {
    FRows.push_back(row);
    Invalidate();
}

void TCustomdxInspector::RemoveRow(TdxInspectorRow* row) {
    // An edit of the row is cancelled first, with nothing stored, because the row is leaving.
    if (FEditingRow == row)
        CancelEditor();
    FRows.erase(std::remove(FRows.begin(), FRows.end(), row), FRows.end());
    if (FFocusedRow == row)
        FFocusedRow = nullptr;
    row->FInspector = nullptr;
    Invalidate();
}

void TCustomdxInspector::RowChanged(TdxInspectorRow*) { Invalidate(); }

void TCustomdxInspector::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    // An editor freed from outside ends the edit without being parked. It is also struck from the
    // parked list so it is never reused.
    if (component == FEditor) {
        FEditor = nullptr;
        FEditingRow = nullptr;
    }
    FParkedEditors.erase(std::remove(FParkedEditors.begin(), FParkedEditors.end(), component), FParkedEditors.end());
}

void TCustomdxInspector::SetDividerPos(int x) {
    // Negative positions clamp to 0.
    FDividerPos = std::max(x, 0);
    Invalidate();
}

// Every row has the same height: the font's text height plus 6 pixels. For example, a 16-pixel
// font gives 22. The canvas font is set first so the measure matches what Paint draws.
int TCustomdxInspector::GetRowHeightInPixels() {
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextHeight("Wg") + 6;
}

TRect TCustomdxInspector::ValueRect(TdxInspectorRow* row) {
    const int index = row ? row->GetIndex() : -1;
    if (index < 0)
        return TRect{};
    const int height = GetRowHeightInPixels();
    // Row i covers y from i*h up to (i+1)*h-1, where Paint draws the grid line. Example: h 22 and
    // index 2 give 44..65, starting just right of the divider line.
    return Rect(FDividerPos + 1, index * height, GetClientWidth(), (index + 1) * height - 1);
}

TdxInspectorRow* TCustomdxInspector::GetRowAt(int, int y) {
    // x is ignored and there is no scrolling. Division truncates toward zero, so the y >= 0 test
    // keeps small negative y out of row 0. A y on a grid line maps to the row above it.
    const int index = y / GetRowHeightInPixels();
    return y >= 0 && index < GetRowCount() ? FRows[static_cast<size_t>(index)] : nullptr;
}

void TCustomdxInspector::SetFocusedRow(TdxInspectorRow* row) {
    // Rows of other inspectors are refused, and null clears the focus. A running edit is stored
    // first, or dropped if its value is refused. OnChangeRow fires last.
    if (row == FFocusedRow || (row && row->FInspector != this))
        return;
    if (GetEditing() && !HideEditor())
        CancelEditor();
    FFocusedRow = row;
    Invalidate();
    if (OnChangeRow)
        OnChangeRow(this, row);
}

void TCustomdxInspector::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(client);
    const int height = GetRowHeightInPixels();
    os::HDC dc = canvas->GetHandle();
    // Rows are stacked from the top. Each gets a caption cell left of the divider, a one-pixel
    // grid line below, a one-pixel divider line, and its value drawn by its editor kind's
    // DrawCell.
    for (size_t i = 0; i < FRows.size(); ++i) {
        TdxInspectorRow* row = FRows[i];
        const int top = static_cast<int>(i) * height;
        const TRect caption = Rect(0, top, FDividerPos, top + height - 1);
        const bool focused = row == FFocusedRow;
        canvas->GetBrush()->SetColor(focused ? clHighlight : clBtnFace);
        canvas->FillRect(caption);
        canvas->GetBrush()->SetColor(clBtnShadow);
        canvas->FillRect(Rect(0, top + height - 1, client.right, top + height));
        canvas->FillRect(Rect(FDividerPos, top, FDividerPos + 1, top + height - 1));
        canvas->SetFont(GetFont());
        os::SetBkMode(dc, os::TRANSPARENT);
        os::SetTextColor(dc, ColorToRGB(focused ? clHighlightText : clBtnText));
        os::RECT text = Rect(caption.left + 4, caption.top, caption.right - 2, caption.bottom);
        const std::u16string wide = rtl::Utf8ToUtf16(row->GetCaption());
        os::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
                      os::DT_SINGLELINE | os::DT_VCENTER | os::DT_END_ELLIPSIS | os::DT_NOPREFIX);
        TdxEditDrawRecord record;
        record.Value = rtl::Utf16ToUtf8(row->GetText());
        record.Font = GetFont();
        record.TextColor = GetFont()->GetColor();
        record.BackColor = GetColor();
        record.LeftOffset = 1;
        TdxInplaceEditClass kind = row->GetEditorClass();
        // Kinds without a DrawCell fall back to the mask editor's drawing.
        if (!kind || !kind->DrawCell)
            kind = EditClassOf<TdxInspectorMaskEdit>();
        kind->DrawCell(dc, ValueRect(row), GetEditing() && row == FEditingRow, record);
    }
}

// ---- Editing ------------------------------------------------------------------------------------------------------------------

bool TCustomdxInspector::ShowEditor() {
    // Only the focused row is edited, and an edit already running counts as success.
    if (GetEditing())
        return true;
    TdxInspectorRow* row = FFocusedRow;
    TdxInplaceEditClass kind = row ? row->GetEditorClass() : nullptr;
    // No focused row, or a kind with no factory, means no edit.
    if (!kind || !kind->Create)
        return false;
    HandleNeeded();
    // A matching parked editor is taken for reuse; a new one is created only when none is found.
    TdxInplaceEdit* editor = TakeParkedEditor(FParkedEditors, kind);
    if (!editor)
        editor = kind->Create(this);
    editor->SetParent(this);
    // InitEditor runs before the value loads, so a mask is in place when the text goes in.
    // Modified is reset afterwards because loading is not a user change.
    row->InitEditor(editor);
    std::u16string value;
    row->LoadEditorValue(editor, value);
    editor->SetModified(false);
    editor->SetContainer(this);
    // The edit state is set before the editor is shown and focused, so GetEditing is already true
    // when focus events arrive.
    FEditor = editor;
    FEditingRow = row;
    editor->SetBoundsRect(ValueRect(row));
    editor->Show();
    if (editor->CanFocus())
        editor->SetFocus();
    editor->SelectAll();
    return true;
}

bool TCustomdxInspector::HideEditor() {
    // Returns true when there is nothing to hide, and for a nested call while a hide is running.
    if (!GetEditing() || FHiding)
        return true;
    const rtl::TTemporaryChange hiding(FHiding, true);
    TdxInspectorRow* row = FEditingRow;
    // An unchanged value is parked without storing. A changed one must pass ValidateEdit;
    // otherwise its message (or a default) stays in FLastEditError, the editor stays open and
    // false is returned.
    if (row && FEditor->GetModified()) {
        std::string error;
        if (!FEditor->ValidateEdit(error)) {
            FLastEditError = error.empty() ? "Invalid value" : error;
            return false;
        }
        std::u16string value;
        row->StoreEditorValue(FEditor, value);
        // Parking comes before OnEdited, so the handler sees the edit already ended.
        ParkEditor();
        if (OnEdited)
            OnEdited(this, row);
        return true;
    }
    ParkEditor();
    return true;
}

void TCustomdxInspector::CancelEditor() {
    if (GetEditing())
        ParkEditor();
}

void TCustomdxInspector::ParkEditor() {
    TdxInplaceEdit* editor = FEditor;
    // The edit state is cleared first, so the focus changes below see no edit. Focus returns to
    // the inspector only if the editor held it; the editor is then hidden and kept for reuse.
    FEditor = nullptr;
    FEditingRow = nullptr;
    editor->SetContainer(nullptr);
    if (editor->HasFocus() && CanFocus())
        SetFocus();
    editor->Hide();
    FParkedEditors.push_back(editor);
    Invalidate();
}

// Used for user actions, it returns true or throws. When the value is refused, focus goes back to
// the editor and EdxEditError carries the message.
bool TCustomdxInspector::CommitFromUser() {
    if (HideEditor())
        return true;
    if (FEditor && FEditor->CanFocus())
        FEditor->SetFocus();
    throw EdxEditError(FLastEditError);
}

void TCustomdxInspector::MoveFocus(int delta) {
    if (FRows.empty())
        return;
    // Moves relative to the focused row, or to the first row when none is focused, then clamps to
    // the list. Example: 5 rows, index 3 and delta +5 give 8, clamped to 4.
    const int index = FFocusedRow ? FFocusedRow->GetIndex() + delta : 0;
    SetFocusedRow(FRows[static_cast<size_t>(std::clamp(index, 0, GetRowCount() - 1))]);
}

void TCustomdxInspector::EditorKeyDown(TdxInplaceEdit*, os::WORD& key, TShiftState shift) {
    // Enter commits and Escape cancels, and both keys are consumed. Up and Down commit and then
    // move the focus, but with Alt held they are left to the editor.
    switch (key) {
    case os::VK_RETURN:
        key = 0;
        CommitFromUser();
        break;
    case os::VK_ESCAPE:
        key = 0;
        CancelEditor();
        break;
    case os::VK_UP:
    case os::VK_DOWN: {
        if (shift.Contains(ssAlt))
            return;
        const int delta = key == os::VK_UP ? -1 : 1;
        key = 0;
        if (CommitFromUser())
            MoveFocus(delta);
        break;
    }
    default:
        break;
    }
}

void TCustomdxInspector::EditorKeyPress(TdxInplaceEdit*, char16_t& key) {
    // These characters are swallowed so they are never typed into the text.
    if (key == u'\r' || key == u'\x1b' || key == u'\t')
        key = 0;
}

// A read-only row, or no row at all, refuses changes.
bool TCustomdxInspector::EditorCanModify(TdxInplaceEdit*) { return FEditingRow && !FEditingRow->GetReadOnly(); }

void TCustomdxInspector::EditorExit(TdxInplaceEdit*) {
    // Exit is handled later through a posted message, so focus has settled by then and Dispatch
    // can tell where it went.
    if (HandleAllocated())
        os::PostMessage(GetWindowHandle(), WM_DXEDITOREXIT, 0, 0);
}

// ---- Input --------------------------------------------------------------------------------------------------------------------

void TCustomdxInspector::Dispatch(TMessage& message) {
    if (message.Msg == WM_DXEDITOREXIT) {
        const os::HWND focus = os::GetFocus();
        // The edit ends only when focus went neither to the inspector nor back into the editor. A
        // refused value keeps the editor open, and no exception is thrown here.
        if (GetEditing() && focus != GetWindowHandle() && !FEditor->HasFocus())
            HideEditor();
        return;
    }
    if (message.Msg == os::WM_ERASEBKGND) {
        // The background erase is reported as done, since Paint covers the whole client.
        message.Result = 1;
        return;
    }
    TCustomControl::Dispatch(message);
}

void TCustomdxInspector::WMGetDlgCode(TMessage& message) { message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS; }

void TCustomdxInspector::KeyDown(os::WORD& key, TShiftState shift) {
    // The base handler runs first, so an OnKeyDown handler that zeroes the key falls to default
    // and returns. Home and End move by the full row count, which clamps to the first or last row.
    TCustomControl::KeyDown(key, shift);
    switch (key) {
    case os::VK_UP: MoveFocus(-1); break;
    case os::VK_DOWN: MoveFocus(1); break;
    case os::VK_HOME: MoveFocus(-GetRowCount()); break;
    case os::VK_END: MoveFocus(GetRowCount()); break;
    case os::VK_F2:
    case os::VK_RETURN:
        // F2 or Enter opens the editor. When none can open, the key is left for others.
        if (!ShowEditor())
            return;
        break;
    default:
        return;
    }
    key = 0;
}

void TCustomdxInspector::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // A printable character without Ctrl starts an edit, and that character is sent to the new
    // editor as WM_CHAR, so it becomes the first typed input.
    if (key < u' ' || GetEditing() || os::GetKeyState(os::VK_CONTROL) < 0 || !ShowEditor())
        return;
    const char16_t typed = key;
    key = 0;
    FEditor->Perform(os::WM_CHAR, typed, 0);
}

void TCustomdxInspector::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // Focus is taken unless the editor already holds it. Then a running edit is committed, and a
    // refused value throws from CommitFromUser.
    if (CanFocus() && !Focused() && !(GetEditing() && FEditor->HasFocus()))
        SetFocus();
    if (GetEditing() && !CommitFromUser())
        return;
    if (TdxInspectorRow* row = GetRowAt(x, y)) {
        const bool wasFocused = row == FFocusedRow;
        SetFocusedRow(row);
        // A left press right of the divider opens the editor. A press flagged as a double click
        // opens it only when the row was already focused before the press.
        if (button == mbLeft && x > FDividerPos && (wasFocused || !shift.Contains(ssDouble)))
            ShowEditor();
    }
    TCustomControl::MouseDown(button, shift, x, y);
}

} // namespace grid
