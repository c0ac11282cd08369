// Editing tree-list cells in place: opening the editor by click, key or typing, storing or
// dropping the value, the column's settings and events reaching the editor, refused values, the
// keys that leave the editor, and the editor kinds of the wide switch.
#include "GridTestSupport.h"

#include "vcl/StdCtrls.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

// Fixture with three columns and six rows. OnEdited logs the edited node's column-0 text, and
// caught exceptions are logged as "error ...". The destructor removes the exception handler.
class TreeListEdit : public GridTest {
protected:
    void SetUp() override {
        MakeForm(360, 200);
        MakeGrid({{"Device", 120}, {"Family", 110}, {"Package", 100}});
        for (int i = 0; i < 6; ++i)
            AddRow({"dev" + std::to_string(i), "Family " + std::to_string(i), "QFP" + std::to_string(i)});
        Grid->OnEdited = [this](vcl::TObject*, TdxTreeListNode* node) { Log.Add("edited " + node->GetStrings(0)); };
        vcl::Application().OnException = [this](vcl::TObject*, const std::exception& e) { Log.Add(std::string("error ") + e.what()); };
    }
    ~TreeListEdit() override { vcl::Application().OnException = nullptr; }

    // Returns null when no editor is open or when the open editor is not the text kind.
    TdxInplaceTextEdit* Editor() { return dynamic_cast<TdxInplaceTextEdit*>(Grid->GetInplaceEditor()); }

    TLog Log;
};

TEST_F(TreeListEdit, ASecondClickOnTheFocusedCellEditsItAndEnterStoresTheText) {
    ShowAndPump();
    TdxTreeListNode* node = Grid->GetItem(2);
    User.Click(CellPoint(node, 1));
    // The first click only focuses the cell. After the test clock moves on 1000 ms, a second click
    // on the already focused cell opens an editor holding the cell's text, with the keyboard
    // focus.
    EXPECT_FALSE(Grid->GetEditing());
    Context().AdvanceTestClock(1000);
    User.Click(CellPoint(node, 1));
    ASSERT_TRUE(Grid->GetEditing());
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->GetEditingText(), "Family 2");
    EXPECT_TRUE(Editor()->Focused());
    // The whole text is selected: typing replaces it.
    User.Type("Artix");
    ExpectLooksLike(Form->GetHandle(), "editing.png");
    // The node keeps its old text until Enter stores the edit. Enter also returns focus to the
    // grid and raises OnEdited once.
    EXPECT_EQ(node->GetStrings(1), "Family 2");
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(node->GetStrings(1), "Artix");
    EXPECT_TRUE(Grid->Focused());
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"edited dev2"}));
}

TEST_F(TreeListEdit, EscapeDropsTheEditAndAnUnchangedEditRaisesNoEvent) {
    ShowAndPump();
    TdxTreeListNode* node = Grid->GetItem(0);
    Grid->SetFocusedNode(node);
    Grid->SetFocusedColumn(0);
    Grid->SetFocus();
    User.Key(os::VK_F2);
    ASSERT_TRUE(Grid->GetEditing());
    User.Type("changed");
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(node->GetStrings(0), "dev0");
    // Enter on a focused cell that is not being edited opens its editor. Enter again on unchanged
    // text ends the edit without raising OnEdited.
    User.Key(os::VK_RETURN);
    ASSERT_TRUE(Grid->GetEditing());
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(TreeListEdit, TypingOnAFocusedCellStartsTheEditWithTheCharacter) {
    ShowAndPump();
    TdxTreeListNode* node = Grid->GetItem(1);
    User.Click(CellPoint(node, 2));
    // Typing on a focused cell opens the editor and that first character replaces the text, so the
    // cell ends as "BGA256".
    User.Type("B");
    ASSERT_TRUE(Grid->GetEditing());
    User.Type("GA256");
    User.Key(os::VK_TAB);
    EXPECT_EQ(node->GetStrings(2), "BGA256");
    // Tab at the last column moves the edit to the first cell of the next row.
    ASSERT_TRUE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(2));
    EXPECT_EQ(Grid->GetFocusedColumn(), 0);
    // Shift+Tab at the first column goes back to the last column of the row above, and the editor
    // there shows the text stored a moment ago.
    User.Key(os::VK_TAB, {os::VK_SHIFT});
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(1));
    EXPECT_EQ(Grid->GetFocusedColumn(), 2);
    EXPECT_EQ(Editor()->GetEditingText(), "BGA256");
}

TEST_F(TreeListEdit, ArrowKeysEndTheEditAndWithImmediateEditorReopenItBelow) {
    // With aoImmediateEditor a single click opens the editor. Down stores the text and reopens the
    // editor on the row below.
    Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoImmediateEditor});
    ShowAndPump();
    User.Click(CellPoint(Grid->GetItem(0), 1));
    ASSERT_TRUE(Grid->GetEditing());
    User.Type("one");
    User.Key(os::VK_DOWN);
    EXPECT_EQ(Grid->GetItem(0)->GetStrings(1), "one");
    ASSERT_TRUE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(1));
    EXPECT_EQ(Editor()->GetEditingText(), "Family 1");
    Grid->SetOptions(Grid->GetOptions() - TdxTreeListOptions{aoImmediateEditor});
    // With the option off again, Up still stores and moves, but leaves no editor open.
    User.Key(os::VK_UP);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(0));
}

TEST_F(TreeListEdit, TheColumnHandsItsSettingsAndEventsToTheEditor) {
    TdxTreeListColumn* package = Grid->GetColumn(2);
    package->SetCharCase(vcl::TEditCharCase::ecUpperCase);
    package->SetMaxLength(6);
    // The column's case and length settings reach its editor. Of the seven typed characters only
    // six are taken, "TQFP14", and OnChange fires six times with the editor as sender, so the
    // refused seventh raises no event.
    int changes = 0;
    package->OnChange = [&](vcl::TObject* sender) {
        EXPECT_EQ(sender, Grid->GetInplaceEditor());
        ++changes;
    };
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(3));
    Grid->SetFocusedColumn(2);
    Grid->SetFocus();
    User.Key(os::VK_F2);
    User.Type("tqfp144");
    EXPECT_EQ(Editor()->GetEditingText(), "TQFP14");
    EXPECT_EQ(changes, 6);
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Grid->GetItem(3)->GetStrings(2), "TQFP14");
}

TEST_F(TreeListEdit, AReadOnlyColumnOpensAnEditorThatRefusesChanges) {
    Grid->GetColumn(0)->SetReadOnly(true);
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(0));
    Grid->SetFocusedColumn(0);
    Grid->SetFocus();
    User.Key(os::VK_F2);
    ASSERT_TRUE(Grid->GetEditing());
    // The editor of a read-only column opens as read-only. Typing and Backspace change nothing and
    // leave it unmodified.
    EXPECT_TRUE(Editor()->GetReadOnly());
    User.Type("xyz");
    User.Key(os::VK_BACK);
    EXPECT_EQ(Editor()->GetEditingText(), "dev0");
    EXPECT_FALSE(Editor()->GetModified());
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Grid->GetItem(0)->GetStrings(0), "dev0");
}

TEST_F(TreeListEdit, ARefusedValueKeepsTheEditorOpenWithItsTextAndSaysWhy) {
    // The validator refuses only an empty text. The error text is raised as an exception that the
    // fixture logs, and the editor stays open with its empty text.
    Grid->GetColumn(1)->OnValidate = [](vcl::TObject* sender, std::string& error, bool& accept) {
        auto* editor = static_cast<TdxInplaceEdit*>(sender);
        if (editor->GetEditingText().empty()) {
            error = "A family needs a name";
            accept = false;
        }
    };
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(4));
    Grid->SetFocusedColumn(1);
    Grid->SetFocus();
    User.Key(os::VK_F2);
    User.Key(os::VK_DELETE);
    User.Key(os::VK_RETURN);
    EXPECT_TRUE(Grid->GetEditing());
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"error A family needs a name"}));
    EXPECT_EQ(Grid->GetItem(4)->GetStrings(1), "Family 4");
    // Programmatic ends answer false instead.
    EXPECT_FALSE(Grid->HideEditor());
    // "Zynq" is typed into the still-open, emptied editor, and this non-empty value passes
    // validation.
    User.Type("Zynq");
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetItem(4)->GetStrings(1), "Zynq");
}

TEST_F(TreeListEdit, CellsOpenNoEditorWithoutEditingOrWhenTheEventRefuses) {
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(0));
    Grid->SetFocusedColumn(1);
    struct TCase {
        const char* What;
        std::function<void()> Arrange;
    };
    // Each case arranges one reason to refuse. The loop first resets all three, so exactly one
    // reason is active per case, and both CanEdit and ShowEditor must say no.
    const TCase cases[] = {
        {"editing off", [&] { Grid->SetOptions(Grid->GetOptions() - TdxTreeListOptions{aoEditing}); }},
        {"event refuses", [&] { Grid->OnEditing = [](vcl::TObject*, TdxTreeListNode*, bool& allow) { allow = false; }; }},
        {"column without editor", [&] { Grid->GetColumn(1)->SetDisableEditor(true); }},
    };
    for (const TCase& c : cases) {
        Grid->SetOptions(Grid->GetOptions() + TdxTreeListOptions{aoEditing});
        Grid->OnEditing = nullptr;
        Grid->GetColumn(1)->SetDisableEditor(false);
        c.Arrange();
        EXPECT_FALSE(Grid->CanEdit(Grid->GetItem(0), 1)) << c.What;
        EXPECT_FALSE(Grid->ShowEditor()) << c.What;
        EXPECT_FALSE(Grid->GetEditing()) << c.What;
    }
}

TEST_F(TreeListEdit, TheEditEndsWhenTheFocusGoesToAnotherControl) {
    auto* other = vcl::Create<vcl::TEdit>(Form);
    other->SetParent(Form);
    other->SetAlign(vcl::alBottom);
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(5));
    Grid->SetFocusedColumn(0);
    Grid->SetFocus();
    User.Key(os::VK_F2);
    User.Type("gone");
    // Clicking another control stores the typed text and ends the edit. Pump lets the focus change
    // be handled before the checks.
    User.Click(other->ClientToScreen(vcl::Point(5, 5)));
    Pump();
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetItem(5)->GetStrings(0), "gone");
    EXPECT_TRUE(other->Focused());
}

// An editor kind of another library, for the wide switch.
class TWideTestEdit : public TdxInplaceTextEdit {
public:
    using TdxInplaceTextEdit::TdxInplaceTextEdit;
};

TEST_F(TreeListEdit, TheWideSwitchTakesTheRegisteredKindsForColumnsThatFindTheirTreeList) {
    // The first of the five wide slots serves tree-list text columns. TRestore empties the table
    // again when the test scope ends.
    SetWideEditorClasses({EditClassOf<TWideTestEdit>(), nullptr, nullptr, nullptr, nullptr});
    struct TRestore {
        ~TRestore() { SetWideEditorClasses({}); }
    } restore;
    TdxTreeListColumn* column = Grid->GetColumn(0);
    EXPECT_EQ(column->GetEditorClass(), EditClassOf<TdxInplaceTreeListTextEdit>());
    Grid->SetEnableUnicodeSupport(true);
    EXPECT_EQ(column->GetEditorClass(), EditClassOf<TWideTestEdit>());
    // A column of the form without a tree list stays with the pack's editor.
    auto* loose = vcl::Create<TdxTreeListColumn>(Form);
    // A column owned by the form with no tree list keeps the pack's kind even while the registered
    // kind is available.
    EXPECT_EQ(loose->GetEditorClass(), EditClassOf<TdxInplaceTreeListTextEdit>());

    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(0));
    Grid->SetFocusedColumn(0);
    ASSERT_TRUE(Grid->ShowEditor());
    EXPECT_NE(dynamic_cast<TWideTestEdit*>(Grid->GetInplaceEditor()), nullptr);
    // The text reaches the node unchanged, whatever its characters.
    Grid->GetInplaceEditor()->SetEditingTextW(u"\u0416\u00fcrich \u2126");
    Grid->GetInplaceEditor()->SetModified(true);
    // HideEditor stores the text because the editor was marked modified, and the node's wide text
    // keeps every character.
    EXPECT_TRUE(Grid->HideEditor());
    EXPECT_EQ(Grid->GetItem(0)->GetTextW(0), u"\u0416\u00fcrich \u2126");
    // An editor made while the switch was on keeps its kind; new edits take the pack's.
    Grid->SetEnableUnicodeSupport(false);
    // Once the switch is off, a new edit opens the pack's kind. CancelEditor then closes it before
    // the registry is restored.
    ASSERT_TRUE(Grid->ShowEditor());
    EXPECT_EQ(dynamic_cast<TWideTestEdit*>(Grid->GetInplaceEditor()), nullptr);
    Grid->CancelEditor();
}

// An editor kind that edits in a child window of its own, as editors of other libraries may.
class TChildWindowEdit : public TdxInplaceEdit {
public:
    // The inner edit is owned by this editor and fills its client area.
    explicit TChildWindowEdit(vcl::TComponent* owner) : TdxInplaceEdit(owner) {
        Inner = vcl::Create<vcl::TEdit>(this);
        Inner->SetParent(this);
        Inner->SetAlign(vcl::alClient);
    }
    vcl::TEdit* Inner = nullptr;

protected:
    // After the base handling, focus is passed on to the inner edit, so this editor window itself
    // does not keep the keyboard focus.
    void WMSetFocus(vcl::TMessage& message) override {
        TdxInplaceEdit::WMSetFocus(message);
        Inner->SetFocus();
    }
};

TEST_F(TreeListEdit, TheFocusInsideAnEditorsChildWindowGoesBackToTheGridWhenTheEditEnds) {
    SetWideEditorClasses({EditClassOf<TChildWindowEdit>(), nullptr, nullptr, nullptr, nullptr});
    struct TRestore {
        ~TRestore() { SetWideEditorClasses({}); }
    } restore;
    Grid->SetEnableUnicodeSupport(true);
    ShowAndPump();
    Grid->SetFocusedNode(Grid->GetItem(1));
    Grid->SetFocusedColumn(0);
    Grid->SetFocus();
    ASSERT_TRUE(Grid->ShowEditor());
    auto* editor = dynamic_cast<TChildWindowEdit*>(Grid->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    // The inner edit has the focus and the editor does not, yet HasFocus counts the child.
    // Cancelling the edit brings the focus back to the grid.
    EXPECT_TRUE(editor->Inner->Focused());
    EXPECT_FALSE(editor->Focused());
    EXPECT_TRUE(editor->HasFocus());
    Grid->CancelEditor();
    EXPECT_TRUE(Grid->Focused());
    EXPECT_FALSE(editor->HasFocus());
}

TEST_F(TreeListEdit, TheCellPaintingOfTheTextKindMeasuresAndHidesTheEditedCell) {
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    // A 100x40 bitmap with 32 bits per pixel is selected into a memory DC for DrawCell to paint
    // on. Both are released at the end, the DC first.
    os::HBITMAP bitmap = os::CreateBitmap(100, 40, 1, 32, nullptr);
    os::SelectObject(dc, bitmap);
    TdxEditDrawRecord record;
    record.Value = "two words";
    record.Font = Grid->GetFont();
    // Under an open editor nothing is painted.
    EXPECT_FALSE(TdxInplaceTextEdit::DrawCell(dc, vcl::Rect(0, 0, 100, 20), true, record));
    record.SkipEditing = false;
    // Once SkipEditing is turned off, the cell is painted and TextLength gives the length of "two
    // words", 9.
    EXPECT_TRUE(TdxInplaceTextEdit::DrawCell(dc, vcl::Rect(0, 0, 100, 20), true, record));
    EXPECT_EQ(record.TextLength, 9);
    // Measuring: the height of the text without the margins, in whole lines.
    record.CalcHeight = true;
    record.MultiLine = true;
    EXPECT_TRUE(TdxInplaceTextEdit::DrawCell(dc, vcl::Rect(0, 0, 100, 20), false, record));
    // In measuring mode TextHeight is the line height less 2 pixels of margin.
    EXPECT_GT(record.LineHeight, 0);
    EXPECT_EQ(record.TextHeight, record.LineHeight - 2);
    EXPECT_EQ(record.LineCount, (record.LineHeight - 2) / record.LineHeight);
    os::DeleteDC(dc);
    os::DeleteObject(bitmap);
}

} // namespace
