// Editing tree-list cells in place: whether a cell may be edited, opening the editor of the
// column's kind over the cell, the keys an editor hands back, and ending the edit with the value
// stored (after validation) or dropped. Editors of finished edits are hidden and kept for the
// next edit of their kind, so an editor is never freed while one of its handlers runs.
#include "grid/dxTL.h"

#include "grid/dxTL_Internal.h"

#include <algorithm>
#include <typeinfo>

namespace grid {

using namespace vcl;

// An edit is in progress exactly while FEditor is set: ShowEditor sets it and ParkEditor clears
// it.
bool TCustomdxTreeList::GetEditing() const { return FEditor != nullptr; }

// Refuses a missing node, a node of another tree list, and a tree list without aoEditing. The
// position must name a visible column whose editor isn't disabled and which has an editor class.
// OnEditing may then veto by clearing allow, which starts true.
bool TCustomdxTreeList::CanEdit(TdxTreeListNode* node, int column) {
    if (!node || node->FOwner != this || !FOptions.Contains(aoEditing))
        return false;
    TdxTreeListColumn* item = GetVisibleColumn(column);
    if (!item || item->GetDisableEditor() || !EditorClassOf(item))
        return false;
    bool allow = true;
    if (OnEditing)
        OnEditing(this, node, allow);
    return allow;
}

// The column is not looked at here. The wide text editor is used when Unicode support is on and
// one is registered, otherwise the plain text editor.
TdxInplaceEditClass TCustomdxTreeList::EditorClassOf(TdxTreeListColumn*) {
    if (FEnableUnicodeSupport && GetWideEditorClasses().TreeListTextEdit)
        return GetWideEditorClasses().TreeListTextEdit;
    return EditClassOf<TdxInplaceTreeListTextEdit>();
}

TdxInplaceEditClass TCustomdxTreeListControl::EditorClassOf(TdxTreeListColumn* column) {
    // A null column falls back to the tree list's text editor.
    return column ? column->GetEditorClass() : TCustomdxTreeList::EditorClassOf(column);
}

TdxInplaceEdit* TCustomdxTreeList::CreateEditor(TdxTreeListColumn* column) {
    TdxInplaceEditClass kind = EditorClassOf(column);
    // Null when there is no class or it has no Create, in which case ShowEditor gives up.
    return kind && kind->Create ? kind->Create(this) : nullptr;
}

TRect TCustomdxTreeList::EditorRect(TdxTreeListNode* node, int position) {
    TRect r = CellRect(node, position);
    // With grid lines shown, the editor stops one pixel short so the lines stay visible.
    if (FShowGrid) {
        r.right -= 1;
        r.bottom -= 1;
    }
    // In the first column the editor starts after the tree part but never past the right edge:
    // left 0, right 100 and a tree part of 140 give left 100, an empty editor.
    if (IsFirstColumn(position))
        r.left = std::min<int>(r.right, r.left + TreePartWidth(node));
    return r;
}

bool TCustomdxTreeList::ShowEditor() {
    // An open editor stays where it is; the call only reports success.
    if (GetEditing())
        return true;
    TdxTreeListNode* node = FFocusedNode;
    int position = GetFocusedColumn();
    // With no focused column, the first visible one is used.
    if (position < 0 && GetVisibleColumnCount() > 0)
        position = 0;
    if (!CanEdit(node, position))
        return false;
    TdxTreeListColumn* column = GetVisibleColumn(position);
    // Focusing and scrolling come before the editor is placed, since EditorRect reads the scroll
    // position.
    SetFocusedColumn(position);
    MakeNodeVisible(node);
    MakeColumnVisible(position);
    HandleNeeded();
    // An editor of the same kind put aside by an earlier edit is taken again.
    TdxInplaceEditClass kind = EditorClassOf(column);
    TdxInplaceEdit* editor = TakeParkedEditor(FParkedEditors, kind);
    if (!editor)
        editor = CreateEditor(column);
    if (!editor)
        return false;
    editor->SetParent(this);
    editor->SetColor(column->GetColor() != clNone ? column->GetColor() : GetColor());
    if (auto* text = dynamic_cast<TdxInplaceTextEdit*>(editor))
        text->SetAlignment(column->GetAlignment());
    column->InitEditor(editor);
    std::string value;
    column->LoadEditorValue(node, editor, value);
    // A parked editor can still carry the modified flag of an earlier edit, and loading a value is
    // not a change.
    editor->SetModified(false);
    editor->SetContainer(this);
    // The edit state is set before the editor is shown and focused, so handlers raised then see
    // the edit; EditorChanged needs editor == FEditor.
    FEditor = editor;
    FEditingNode = node;
    FEditingColumn = column;
    editor->SetBoundsRect(EditorRect(node, position));
    editor->Show();
    if (editor->CanFocus())
        editor->SetFocus();
    // The whole text is selected so a character typed to start the edit replaces it.
    editor->SelectAll();
    InvalidateNode(node);
    return true;
}

bool TCustomdxTreeList::HideEditor() {
    // Also returns true while a hide is already running, so a re-entrant call does nothing.
    if (!GetEditing() || FHidingEditor)
        return true;
    // Restores FHidingEditor on every return below.
    const rtl::TTemporaryChange hiding(FHidingEditor, true);
    TdxTreeListNode* node = FEditingNode;
    TdxTreeListColumn* column = FEditingColumn;
    if (node && column && FEditor->GetModified()) {
        std::string error;
        // A value that fails validation keeps the editor open. The message, or a default one when
        // it is empty, is kept for CommitFromUser.
        if (!FEditor->ValidateEdit(error)) {
            FLastEditError = error.empty() ? "Invalid value" : error;
            return false;
        }
        FLastEditError.clear();
        // The value is stored while FEditor still names the editor. DoEdited runs after parking,
        // so its handler sees the edit ended.
        UpdateNodeFromEditor(node, column);
        ParkEditor();
        DoEdited(node);
        return true;
    }
    // Unmodified edits are dropped without validating or storing.
    ParkEditor();
    return true;
}

void TCustomdxTreeList::CancelEditor() {
    // Drops the value without validating or storing it.
    if (GetEditing())
        ParkEditor();
}

void TCustomdxTreeList::UpdateNodeFromEditor(TdxTreeListNode* node, TdxTreeListColumn* column) {
    std::string value;
    column->StoreEditorValue(node, FEditor, value);
    // The stored value may change the node's place in the sort order.
    SortIfNeeded();
}

// Needs an open editor. The edit state is cleared first, so GetEditing is false while the focus
// moves and the editor hides. The editor is not freed but kept in FParkedEditors for the next edit
// of its kind.
void TCustomdxTreeList::ParkEditor() {
    TdxInplaceEdit* editor = FEditor;
    TdxTreeListNode* node = FEditingNode;
    FEditor = nullptr;
    FEditingNode = nullptr;
    FEditingColumn = nullptr;
    editor->SetContainer(nullptr);
    const bool hadFocus = editor->HasFocus();
    // The focus returns to the tree list only if the editor had it, and not during destruction.
    if (hadFocus && CanFocus() && !GetComponentState().Contains(csDestroying))
        SetFocus();
    editor->Hide();
    FParkedEditors.push_back(editor);
    InvalidateNode(node);
    // The node is scrolled back into view unless it has no visible row.
    if (node && node->GetVisibleIndex() >= 0)
        MakeNodeVisible(node);
}

bool TCustomdxTreeList::CommitFromUser() {
    // Either returns true or refocuses the editor and throws EdxEditError with the validation
    // message.
    if (HideEditor())
        return true;
    if (FEditor && FEditor->CanFocus())
        FEditor->SetFocus();
    throw EdxEditError(FLastEditError);
}

// Steps the focused column. Past either end it goes to the next or previous row and wraps to that
// row's first or last column; it stops at the first and last rows. With three columns, column 2
// forward gives 3, so the next row at column 0.
void TCustomdxTreeList::MoveEditorColumn(bool forward, bool edit) {
    const int count = GetVisibleColumnCount();
    if (count == 0)
        return;
    int position = GetFocusedColumn() + (forward ? 1 : -1);
    if (position < 0 || position >= count) {
        const int row = FFocusedNode ? FFocusedNode->GetVisibleIndex() : -1;
        TdxTreeListNode* next = GetRow(row + (forward ? 1 : -1));
        if (!next)
            return;
        MoveFocus(next, {});
        position = forward ? 0 : count - 1;
    }
    SetFocusedColumn(position);
    if (edit)
        ShowEditor();
}

// ---- What the editor hands back ----------------------------------------------------------------------------------------

void TCustomdxTreeList::EditorKeyDown(TdxInplaceEdit*, os::WORD& key, TShiftState shift) {
    // Keys handled here are set to 0 so the editor does not act on them as well.
    switch (key) {
    case os::VK_RETURN:
        key = 0;
        CommitFromUser();
        break;
    case os::VK_ESCAPE:
        key = 0;
        CancelEditor();
        break;
    case os::VK_TAB:
        key = 0;
        // Tab opens the editor in the next cell, Shift+Tab in the previous one.
        if (CommitFromUser())
            MoveEditorColumn(!shift.Contains(ssShift), true);
        break;
    case os::VK_UP:
    case os::VK_DOWN:
    case os::VK_PRIOR:
    case os::VK_NEXT: {
        // With Alt held, the key stays with the editor.
        if (shift.Contains(ssAlt))
            return;
        os::WORD move = key;
        key = 0;
        if (!CommitFromUser())
            return;
        // The tree list then moves the focus as for its own key, reopening the editor when
        // aoImmediateEditor is set.
        ProcessGridKey(move, shift);
        if (FOptions.Contains(aoImmediateEditor))
            ShowEditor();
        break;
    }
    default:
        break;
    }
}

void TCustomdxTreeList::EditorKeyPress(TdxInplaceEdit*, char16_t& key) {
    // Enter, Escape and Tab were acted on in EditorKeyDown, so their characters are dropped.
    if (key == u'\r' || key == u'\x1b' || key == u'\t')
        key = 0;
}

bool TCustomdxTreeList::EditorCanModify(TdxInplaceEdit*) { return FEditingColumn && !FEditingColumn->GetReadOnly(); }

void TCustomdxTreeList::EditorExit(TdxInplaceEdit*) {
    // The edit is not ended inside the editor's handler. The posted message decides later, in
    // Dispatch, once the focus has settled.
    if (HandleAllocated())
        os::PostMessage(GetWindowHandle(), WM_DXEDITOREXIT, 0, 0);
}

void TCustomdxTreeList::EditorChanged(TdxInplaceEdit* editor) {
    // Changes reported by a parked or foreign editor are ignored.
    if (editor && editor == FEditor)
        editor->SetModified(true);
}

} // namespace grid
