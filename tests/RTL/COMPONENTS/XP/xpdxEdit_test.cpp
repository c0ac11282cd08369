// The wide-text in-place editors on the grids with their wide switch on: the editor kinds chosen,
// wide values edited and stored unchanged, the modified query against the text the edit began
// with, the grid's keys first, the column's settings, read-only cells, the masking character,
// the unit's own context menu, the classic look in every theme mode, and the painting of cells.
#include "RTL/COMPONENTS/XP/xpdxEdit.h"
#include "RTL/COMPONENTS/XP/xpdxGridHooks.h"

#include "XPControlTestSupport.h"

#include "grid/dxInspector.h"
#include "grid/dxTL.h"
#include "os/Input.h"
#include "os/Screen.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using grid::TdxTreeListNode;
using vcltest::TLog;

// SetUp starts the edit resources, the unit and the grid hooks, in that order. It then fills the
// form with a wide tree list that has two columns and four nodes: "devN" in column 0 and the wide
// "Ω note N" in column 1. The destructor removes the hooks first and then finalizes the unit and
// the edits.
class XPDXEdit : public xptest::XPControlTest {
protected:
    void SetUp() override {
        InitXPEditResources();
        InitXPDXEdit();
        InstallXPDXGridHooks();
        MakeForm(330, 160);
        Grid = vcl::Create<grid::TdxTreeList>(Form);
        Grid->SetParent(Form);
        Grid->SetAlign(vcl::alClient);
        Grid->SetEnableUnicodeSupport(true);
        for (const char* caption : {"Device", "Note"})
            Grid->CreateColumn()->SetCaption(caption);
        for (int i = 0; i < 4; ++i) {
            TdxTreeListNode* node = Grid->Add();
            node->SetStrings(0, "dev" + std::to_string(i));
            node->SetTextW(1, u"\u03a9 note " + rtl::Utf8ToUtf16(std::to_string(i)));
        }
    }
    ~XPDXEdit() override {
        RemoveXPDXGridHooks();
        FinalizeXPDXEdit();
        FinalizeXPEdits();
    }

    void ShowAndPump() {
        Form->Show();
        Pump();
    }

    // Opens the editor of a cell from the keyboard.
    TCustomXPDXEdit* Edit(int row, int column) {
        Grid->SetFocusedNode(Grid->GetItem(row));
        Grid->SetFocusedColumn(column);
        Grid->SetFocus();
        User.Key(os::VK_F2);
        // This is null if the opened editor is not a TCustomXPDXEdit, so callers check it with
        // ASSERT_NE before use.
        return dynamic_cast<TCustomXPDXEdit*>(Grid->GetInplaceEditor());
    }

    grid::TdxTreeList* Grid = nullptr;
};

// The editor classes are read again after each toggle, so the choice follows the grid's switch as
// it is now. With the switch on, text, mask and button rows get the wide kinds; with it off, they
// get the grids' own kinds.
TEST_F(XPDXEdit, TheWideSwitchChoosesTheWideKindsOnlyForGridsThatHaveItOn) {
    struct TCase {
        bool Wide;
        grid::TdxInplaceEditClass Text, Mask, Button;
    };
    const TCase cases[] = {
        {true, grid::EditClassOf<TdxInplaceTreeListTextEditW>(), grid::EditClassOf<TXPDXEdit>(),
         grid::EditClassOf<TXPDXButtonEdit>()},
        {false, grid::EditClassOf<grid::TdxInplaceTreeListTextEdit>(), grid::EditClassOf<grid::TdxInspectorMaskEdit>(),
         grid::EditClassOf<grid::TdxInspectorButtonEdit>()},
    };
    auto* inspector = vcl::Create<grid::TdxInspector>(Form);
    auto* mask = inspector->CreateRow<grid::TdxInspectorMaskRow>();
    auto* button = inspector->CreateRow<grid::TdxInspectorButtonRow>();
    for (const TCase& c : cases) {
        Grid->SetEnableUnicodeSupport(c.Wide);
        inspector->SetEnableUnicodeSupport(c.Wide);
        EXPECT_EQ(Grid->GetColumn(0)->GetEditorClass(), c.Text) << c.Wide;
        EXPECT_EQ(mask->GetEditorClass(), c.Mask) << c.Wide;
        EXPECT_EQ(button->GetEditorClass(), c.Button) << c.Wide;
    }
    // A column without a tree list keeps the grid's own editor while another grid is wide.
    Grid->SetEnableUnicodeSupport(true);
    // A column owned only by the form, and not part of any tree list, keeps the grid's own text
    // editor even though Grid is wide: the switch is taken from the column's own grid.
    auto* loose = vcl::Create<grid::TdxTreeListColumn>(Form);
    EXPECT_EQ(loose->GetEditorClass(), grid::EditClassOf<grid::TdxInplaceTreeListTextEdit>());
}

// Row 2, column 1 holds "Ω note 2", 8 UTF-16 units, all selected when the edit begins. End moves
// the caret past the selection, so the typed text is appended instead of replacing it. Return ends
// the edit and stores the wide value unchanged.
TEST_F(XPDXEdit, AWideValueIsEditedAndStoredUnchanged) {
    ShowAndPump();
    TCustomXPDXEdit* edit = Edit(2, 1);
    ASSERT_NE(dynamic_cast<TdxInplaceTreeListTextEditW*>(edit), nullptr);
    EXPECT_EQ(edit->GetWideText(), u"\u03a9 note 2");
    EXPECT_TRUE(edit->GetEdit()->Focused());
    EXPECT_EQ(edit->GetSelLength(), 8) << "the whole text is selected when the edit begins";
    User.Key(os::VK_END);
    User.Type(" \xe2\x82\xac"); // a euro sign
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(Grid->GetEditing());
    EXPECT_EQ(Grid->GetItem(2)->GetTextW(1), u"\u03a9 note 2 \u20ac");
    EXPECT_TRUE(Grid->Focused()) << "the grid has the keys again";
}

// The cases run in order on one open edit. Left untouched, it is not modified. "dev9" makes it
// modified. Typing "dev1" again clears the flag, because it equals the text the edit began with.
// Deleting everything makes it modified again.
TEST_F(XPDXEdit, TheModifiedQueryComparesWithTheTextTheEditBeganWith) {
    ShowAndPump();
    TCustomXPDXEdit* edit = Edit(1, 0);
    ASSERT_NE(edit, nullptr);
    struct TCase {
        const char* Typed; // typed over the whole text
        bool Modified;
    };
    const TCase cases[] = {{nullptr, false}, {"dev9", true}, {"dev1", false}, {"", true}};
    for (const TCase& c : cases) {
        if (c.Typed) {
            edit->SelectAll();
            if (*c.Typed)
                User.Type(c.Typed);
            else
                User.Key(os::VK_DELETE);
        }
        EXPECT_EQ(edit->GetModified(), c.Modified) << (c.Typed ? c.Typed : "(as given)");
    }
    // An edit that ends on its first text stores nothing and raises no edited event.
    int edited = 0;
    // The edit still holds "dev1" from the last case, so the Return below ends it on its first
    // text.
    Grid->OnEdited = [&](vcl::TObject*, TdxTreeListNode*) { ++edited; };
    edit->SelectAll();
    User.Type("dev1");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(edited, 0);
    EXPECT_EQ(Grid->GetItem(1)->GetStrings(0), "dev1");
}

TEST_F(XPDXEdit, TheSameTextAgainFiresNoChangeAndAnotherFiresOne) {
    auto* edit = vcl::Create<TXPDXEdit>(Form);
    edit->SetParent(Form);
    TLog log;
    edit->OnChange = [&](vcl::TObject* sender) { log.Add(sender == edit ? "edit" : "other"); };
    // The first set may fire a change of its own; log.Clear drops it, so only the repeated set is
    // measured.
    edit->SetEditingTextW(u"Kestrel");
    log.Clear();
    edit->SetEditingTextW(u"Kestrel");
    EXPECT_TRUE(log.Lines.empty());
    edit->SetWideText(u"Kestrel 2");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"edit"}));
    EXPECT_TRUE(edit->GetModified());
}

TEST_F(XPDXEdit, TheGridTakesItsKeysBeforeTheEdit) {
    ShowAndPump();
    TCustomXPDXEdit* edit = Edit(0, 0);
    ASSERT_NE(edit, nullptr);
    // The whole "dev0" is selected, so "x" replaces it.
    User.Type("x");
    // Down is the grid's: the edit ends, stored, and the focus moves on.
    User.Key(os::VK_DOWN);
    EXPECT_EQ(Grid->GetItem(0)->GetStrings(0), "x");
    EXPECT_EQ(Grid->GetFocusedNode(), Grid->GetItem(1));
    // Escape drops an edit; Left and Right stay in the edit.
    edit = Edit(1, 0);
    ASSERT_NE(edit, nullptr);
    User.Key(os::VK_HOME);
    // Home and then Right put the caret after "d", so "-" gives "d-ev1".
    User.Key(os::VK_RIGHT);
    User.Type("-");
    EXPECT_EQ(edit->GetWideText(), u"d-ev1");
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(Grid->GetEditing());
    // Escape ended the edit without storing, so row 1 still holds "dev1".
    EXPECT_EQ(Grid->GetItem(1)->GetStrings(0), "dev1");
}

// The column asks for upper case, at most 6 characters and '*' as the masking character; the
// editor takes the first two and keeps masking character 0.
TEST_F(XPDXEdit, TheColumnGivesCaseAndLengthButNotItsMaskingCharacter) {
    grid::TdxTreeListColumn* column = Grid->GetColumn(0);
    column->SetCharCase(vcl::TEditCharCase::ecUpperCase);
    column->SetMaxLength(6);
    column->SetPasswordChar(u'*');
    ShowAndPump();
    TCustomXPDXEdit* edit = Edit(3, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetCharCase(), TEditCharCase::ecUpperCase);
    EXPECT_EQ(edit->GetMaxLength(), 6);
    EXPECT_EQ(edit->GetPasswordChar(), 0);
    User.Key(os::VK_END);
    User.Type("abcd");
    // "dev3" leaves room for 2 more of the 6 characters, so only "ab" fits, as "AB". The stored
    // "dev3" is not upper-cased.
    EXPECT_EQ(edit->GetWideText(), u"dev3AB") << "typing takes the case; the value given stays as it was";

    // The case setter re-applies the case to the text there is; the undo is emptied.
    auto* wide = dynamic_cast<TdxInplaceTreeListTextEditW*>(edit);
    ASSERT_NE(wide, nullptr);
    User.Key(os::VK_BACK);
    ASSERT_TRUE(wide->CanUndo());
    // Back removed "B", so there is an undo step to clear. The new settings lower-case the
    // existing "dev3A" to "dev3a", lift the length limit with 0, and still leave out the masking
    // character '#'.
    wide->TakeTextSettings({vcl::TEditCharCase::ecLowerCase, 0, false, u'#'});
    EXPECT_EQ(wide->GetWideText(), u"dev3a");
    EXPECT_EQ(wide->GetMaxLength(), 0);
    EXPECT_FALSE(wide->CanUndo());
    EXPECT_EQ(wide->GetPasswordChar(), 0);
}

TEST_F(XPDXEdit, AReadOnlyColumnsEditorRefusesChanges) {
    // On the read-only column, typing, Delete and a Ctrl+V paste all leave both the text and the
    // modified flag unchanged.
    Grid->GetColumn(1)->SetReadOnly(true);
    ShowAndPump();
    TCustomXPDXEdit* edit = Edit(0, 1);
    ASSERT_NE(edit, nullptr);
    User.Type("zz");
    User.Key(os::VK_DELETE);
    vcl::Clipboard().SetAsText("pasted");
    User.Key('V', {os::VK_CONTROL});
    EXPECT_EQ(edit->GetWideText(), u"\u03a9 note 0");
    EXPECT_FALSE(edit->GetModified());
}

// A standalone edit holds "secret" with '*' as its masking character and the first 3 characters
// selected. Items 2 and 3 of the unit's menu are Cut and Copy, as the next test's caption list
// shows.
TEST_F(XPDXEdit, WithAMaskingCharacterCopyLeavesTheClipboardAndCutOnlyDeletes) {
    auto* edit = vcl::Create<TXPDXEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 120, 20);
    edit->Show();
    ShowAndPump();
    edit->SetEditingTextW(u"secret");
    edit->SetPasswordChar(u'*');
    EXPECT_EQ(edit->GetPasswordChar(), u'*');
    vcl::Clipboard().SetAsText("kept");
    edit->SetSelStart(0);
    edit->SetSelLength(3);
    vcl::TPopupMenu* menu = edit->GetEdit()->GetPopupMenu();
    ASSERT_EQ(menu, DXEditPopupMenu());
    menu->GetItems()->GetItem(3)->Click(); // Copy
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "kept");
    menu->GetItems()->GetItem(2)->Click(); // Cut
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "kept");
    // Cut removed "sec" but left "kept" on the clipboard.
    EXPECT_EQ(edit->GetWideText(), u"ret");
    // Without the mask the same items copy.
    edit->SetPasswordChar(0);
    edit->SelectAll();
    // With masking character 0, the same Copy item puts the selected "ret" on the clipboard.
    edit->GetEdit()->GetPopupMenu()->GetItems()->GetItem(3)->Click();
    EXPECT_EQ(vcl::Clipboard().GetAsText(), "ret");
}

// The unit's menu is a different menu from EditPopupMenu and has eight items in the listed order,
// separators included.
TEST_F(XPDXEdit, TheUnitsMenuHasTheEditItemsAndActsOnTheEditThatAsked) {
    ASSERT_NE(DXEditPopupMenu(), nullptr);
    EXPECT_NE(DXEditPopupMenu(), EditPopupMenu());
    std::vector<std::string> captions;
    for (int i = 0; i < DXEditPopupMenu()->GetItems()->GetCount(); ++i)
        captions.push_back(DXEditPopupMenu()->GetItems()->GetItem(i)->GetCaption());
    EXPECT_EQ(captions, (std::vector<std::string>{"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All"}));

    auto* first = vcl::Create<TXPDXEdit>(Form);
    auto* second = vcl::Create<TXPDXEdit>(Form);
    for (TXPDXEdit* edit : {first, second}) {
        edit->SetParent(Form);
        edit->SetEditingTextW(u"Osprey");
    }
    ShowAndPump();
    first->SetSelStart(0);
    first->SetSelLength(0);
    // Asking the second edit for its popup makes the shared menu act on that edit and sets the
    // items' enabled state from its selection. First's selection, set just before, does not
    // matter.
    second->GetEdit()->GetPopupMenu();
    EXPECT_TRUE(DXEditPopupMenu()->GetItems()->GetItem(7)->GetEnabled()) << "Select All while not all is selected";
    EXPECT_FALSE(DXEditPopupMenu()->GetItems()->GetItem(3)->GetEnabled()) << "Copy without a selection";
    // Select All selects all 6 characters of "Osprey" in the second edit and leaves the first
    // edit's empty selection as it was.
    DXEditPopupMenu()->GetItems()->GetItem(7)->Click();
    EXPECT_EQ(second->GetSelLength(), 6);
    EXPECT_EQ(first->GetSelLength(), 0);
}

TEST_F(XPDXEdit, TheEditKeepsTheClassicLookInEveryThemeMode) {
    // In each mode a new edit is made and freed at the end of the pass, so the next mode starts
    // from a fresh control.
    for (uint8_t mode : {xtmClassic, xtmXPLook, xtmThemed}) {
        UseMode(mode);
        auto* edit = vcl::Create<TXPDXEdit>(Form);
        edit->SetParent(Form);
        edit->SetBounds(10, 10, 120, 20);
        edit->Show();
        ShowAndPump();
        EXPECT_EQ(edit->GetEdit()->GetBorderWidth(), 0) << int(mode);
        EXPECT_EQ(edit->GetEdit()->GetTextMargin(), 1) << int(mode);
        EXPECT_EQ(edit->GetEdit()->GetBorderStyle(), vcl::TBorderStyle::bsNone);
        // No frame: the corner is the edit's ground.
        vcl::TColor fill = XPColorWindow();
        vcl::TColor text = vcl::clWindowText;
        // The fill starts as the XP window colour and GetThemedEditColors may replace it for the
        // current mode. The corner pixel must then be that fill, because no frame is drawn over
        // it.
        GetThemedEditColors(true, false, fill, text);
        EXPECT_EQ(ClientPixel(edit, 0, 0), vcl::ColorToRGB(fill)) << int(mode);
        vcl::FreeObject(edit);
    }
}

// The button row holds a wide path. ShowEditor opens a TXPDXButtonEdit with its button shown.
// Clicking at 4,4 inside the button runs the row's OnEditButtonClick and keeps the editor open. A
// new wide text set before HideEditor is stored back into the row.
TEST_F(XPDXEdit, TheButtonEditRaisesItsClickAndTheInspectorGivesItTheRowsHandler) {
    auto* inspector = vcl::Create<grid::TdxInspector>(Form);
    inspector->SetParent(Form);
    inspector->SetAlign(vcl::alClient);
    inspector->SetEnableUnicodeSupport(true);
    auto* row = inspector->CreateRow<grid::TdxInspectorButtonRow>();
    row->SetCaption("Program File");
    row->SetText(u"/boot/\u00e9t\u00e9.hex");
    TLog log;
    row->OnEditButtonClick = [&](vcl::TObject*) { log.Add("row"); };
    ShowAndPump();
    inspector->SetFocusedRow(row);
    ASSERT_TRUE(inspector->ShowEditor());
    auto* edit = dynamic_cast<TXPDXButtonEdit*>(inspector->GetInplaceEditor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->GetShowButton());
    EXPECT_EQ(edit->GetWideText(), u"/boot/\u00e9t\u00e9.hex");
    // The button's client point is turned into screen coordinates, because User.Click takes a
    // screen point here.
    const vcl::TPoint button = edit->GetButton()->ClientToScreen(vcl::Point(4, 4));
    User.Click(button);
    EXPECT_TRUE(inspector->GetEditing());
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"row"}));
    edit->SetWideText(u"/boot/\u00fc.hex");
    EXPECT_TRUE(inspector->HideEditor());
    EXPECT_EQ(row->GetText(), u"/boot/\u00fc.hex");

    // Without a handler the button runs DoButtonClick; a fresh button edit is 145 wide.
    auto* plain = vcl::Create<TXPDXButtonEdit>(Form);
    // This edit has no row, so its own OnButtonClick handler is what ClickButton runs.
    EXPECT_EQ(plain->GetWidth(), 145);
    plain->OnButtonClick = [&](vcl::TObject*) { log.Add("plain"); };
    plain->ClickButton();
    EXPECT_EQ(log.Lines.back(), "plain");
}

TEST_F(XPDXEdit, ACellIsPaintedAsItsWideTextWithoutCaseOrMask) {
    // Painting goes to a 120 x 40, 32-bit bitmap in a memory DC, so the pixels can be read with no
    // window.
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    os::HBITMAP bitmap = os::CreateBitmap(120, 40, 1, 32, nullptr);
    os::SelectObject(dc, bitmap);
    const vcl::TRect cell = vcl::Rect(0, 0, 120, 20);
    grid::TdxEditDrawRecord record;
    record.Value = "abc \xce\xa9";
    record.Font = Grid->GetFont();
    record.CharCase = vcl::TEditCharCase::ecUpperCase;
    record.PasswordChar = u'*';
    record.BackColor = 0x00FF00;
    record.TextColor = 0x0000FF;
    EXPECT_FALSE(TXPDXEdit::DrawCell(dc, cell, true, record)) << "the cell under the open editor";
    EXPECT_TRUE(TXPDXEdit::DrawCell(dc, cell, false, record));
    // DrawCell fills in TextLength, 5 for this value.
    EXPECT_EQ(record.TextLength, 5);
    EXPECT_EQ(os::GetPixel(dc, 118, 1), 0x00FF00u) << "filled with the background";

    // What the grid's own kind would show: the same cell in upper case and masked.
    os::HDC other = os::CreateCompatibleDC(nullptr);
    os::HBITMAP otherBitmap = os::CreateBitmap(120, 40, 1, 32, nullptr);
    os::SelectObject(other, otherBitmap);
    grid::TdxEditDrawRecord pack = record;
    pack.TextLength = 0;
    // TextLength is reset to 0 before the grid's own text kind draws the same record into a second
    // bitmap. The two cells must differ in at least one pixel of the 120 x 20 cell, because that
    // kind applies the upper case and the mask.
    grid::TdxInplaceTextEdit::DrawCell(other, cell, false, pack);
    int differing = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 0; y < 20; ++y)
            differing += os::GetPixel(dc, x, y) != os::GetPixel(other, x, y);
    EXPECT_GT(differing, 0);

    // Measuring: the height less 2 (inset) or less the top offset and 2.
    struct TCase {
        bool Inset;
        int TopOffset;
    };
    // In both cases the multi-line measure wraps within a 40-pixel width, and the line count must
    // equal TextHeight divided by LineHeight.
    for (const TCase& c : {TCase{true, 0}, TCase{false, 3}}) {
        grid::TdxEditDrawRecord measure;
        measure.Value = "one two three four";
        measure.Font = Grid->GetFont();
        measure.MultiLine = true;
        measure.CalcHeight = true;
        measure.Inset = c.Inset;
        measure.TopOffset = c.TopOffset;
        EXPECT_TRUE(TXPDXEdit::DrawCell(dc, vcl::Rect(0, 0, 40, 200), false, measure));
        ASSERT_GT(measure.LineHeight, 0);
        EXPECT_GT(measure.LineCount, 1) << "words wrap in 40 pixels";
        EXPECT_EQ(measure.LineCount, measure.TextHeight / measure.LineHeight);
    }
    // The DCs are deleted before their bitmaps, so no bitmap is deleted while it is still selected
    // into a DC.
    os::DeleteDC(other);
    os::DeleteObject(otherBitmap);
    os::DeleteDC(dc);
    os::DeleteObject(bitmap);
}

// Row 1, column 1 opens the wide note editor and text is appended at its end. The Pump before the
// capture lets the typed text be painted, and tolerance 0 needs an exact match with the golden
// image.
TEST_F(XPDXEdit, AWideEditorInACell) {
    ShowAndPump();
    TCustomXPDXEdit* edit = Edit(1, 1);
    ASSERT_NE(edit, nullptr);
    User.Key(os::VK_END);
    User.Type(" \xc3\xa9t\xc3\xa9");
    Pump();
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    ASSERT_NE(shot, nullptr);
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/xp_dx_edit.png";
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_xp_dx_edit.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

} // namespace
} // namespace gorvik
