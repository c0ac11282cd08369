// What single-line edits share: the text with its caret and selection, the keys an edit takes,
// the nearest text position to a point, and the key engine of the toolkit's edit and the grids'
// in-place editors with what the two lend it differently.
#include "common/VclTestSupport.h"

#include "vcl/Clipbrd.h"
#include "vcl/EditText.h"

#include "os/Input.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;

TEST(EditText, ReplacingTheSelectionKeepsWithinTheLengthLimit) {
    struct TCase {
        const char16_t* Value;
        int SelStart, SelLength;
        const char16_t* Inserted;
        int MaxLength;
        const char16_t* Result;
        int Caret;
        bool Changed;
    };
    // MaxLength 0 means no limit. Tracing the fourth case: 4 characters and a limit of 6 leave
    // room for 2, so only "12" of "123" goes in. In the last case, removing the 2 selected
    // characters leaves room for 2, so "xy" is inserted. Replace returns false when the text does
    // not change.
    const TCase cases[] = {
        {u"JTAG", 4, 0, u"0", 0, u"JTAG0", 5, true},
        {u"JTAG", 0, 4, u"USB", 0, u"USB", 3, true},
        {u"JTAG", 1, 2, u"", 0, u"JG", 1, true},
        {u"JTAG", 4, 0, u"123", 6, u"JTAG12", 6, true},  // cut to the room left
        {u"JTAG", 4, 0, u"1", 4, u"JTAG", 4, false},     // no room at all
        {u"JTAG", 2, 0, u"", 0, u"JTAG", 2, false},      // nothing to remove
        {u"JTAG", 0, 2, u"xyz", 4, u"xyAG", 2, true},    // the selection frees room, no more
    };
    for (const TCase& c : cases) {
        TEditText text;
        text.SetValue(c.Value);
        text.SetSelStart(c.SelStart);
        text.SetSelLength(c.SelLength);
        EXPECT_EQ(text.Replace(c.Inserted, c.MaxLength), c.Changed) << c.SelStart;
        EXPECT_EQ(text.GetValue(), c.Result) << c.SelStart;
        EXPECT_EQ(text.GetCaret(), c.Caret) << c.SelStart;
        // After every Replace the selection is empty and the caret stands after the inserted text.
        EXPECT_EQ(text.GetSelLength(), 0);
    }
}

TEST(EditText, TheCaretMovesWithinTheTextAndSelectionsCollapseToTheirSide) {
    TEditText text;
    text.SetValue(u"chain");
    // SetValue puts the caret at the end, here 5.
    EXPECT_EQ(text.GetCaret(), 5);
    // A move past the end is clamped to the length.
    text.MoveCaret(9, false);
    EXPECT_EQ(text.GetCaret(), 5);
    // Extending from the caret at 5 to 1 selects "hain", so the selection starts where the caret
    // ends up.
    text.MoveCaret(1, true);
    EXPECT_EQ(text.GetSelStart(), 1);
    EXPECT_EQ(text.GetSelText(), u"hain");
    // Without extending, Left and Right give the sides of the selection, 1 and 5; with extending,
    // Left moves the caret one step, from 1 to 0.
    EXPECT_EQ(text.PositionLeft(false), 1);
    EXPECT_EQ(text.PositionRight(false), 5);
    EXPECT_EQ(text.PositionLeft(true), 0);
    text.SetSelStart(2);
    // With no selection, SelectNextIfNone selects the character after the caret, "a" at 2;
    // SelectPreviousIfNone at 0 has nothing before it to select.
    text.SelectNextIfNone();
    EXPECT_EQ(text.GetSelText(), u"a");
    text.SetSelStart(0);
    text.SelectPreviousIfNone();
    EXPECT_EQ(text.GetSelLength(), 0);
    // The caret was at 0 and stays at 0 when the value is swapped.
    text.SetValueKeepingCaret(u"CHAIN");
    EXPECT_EQ(text.GetCaret(), 0);
    // Shown gives one mask character for each character of the text.
    EXPECT_EQ(text.Shown(u'*'), u"*****");
}

TEST(EditText, KeysOfASingleLineEdit) {
    struct TCase {
        os::WORD Key;
        TShiftState Shift;
        TEditKey Expected;
    };
    // Insert, Delete and the letters mean clipboard actions only with the listed modifiers, and
    // plain Insert and Return map to no action.
    const TCase cases[] = {
        {os::VK_LEFT, {}, TEditKey::Left},          {os::VK_END, {ssShift}, TEditKey::End},
        {os::VK_DELETE, {}, TEditKey::Delete},      {os::VK_DELETE, {ssShift}, TEditKey::Cut},
        {os::VK_INSERT, {ssCtrl}, TEditKey::Copy},  {os::VK_INSERT, {ssShift}, TEditKey::Paste},
        {os::VK_INSERT, {}, TEditKey::None},        {'A', {ssCtrl}, TEditKey::SelectAll},
        {'A', {}, TEditKey::None},                  {'X', {ssCtrl}, TEditKey::Cut},
        {'V', {ssCtrl}, TEditKey::Paste},           {'Z', {ssCtrl}, TEditKey::Undo},
        {os::VK_RETURN, {}, TEditKey::None},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EditKeyOf(c.Key, c.Shift), c.Expected) << c.Key;
}

TEST(EditText, TheNearestPositionToAPoint) {
    // Characters 10 pixels wide from x = 4.
    auto xOf = [](int position) { return 4 + 10 * position; };
    // Positions lie at x = 4, 14, 24 and so on. x = 16 is nearest 14, giving 1, and 26 is nearest
    // 24, giving 2. Points beyond either end clamp to 0 or the length, and an empty text always
    // gives 0.
    EXPECT_EQ(NearestTextPosition(5, -20, xOf), 0);
    EXPECT_EQ(NearestTextPosition(5, 16, xOf), 1);
    EXPECT_EQ(NearestTextPosition(5, 26, xOf), 2);
    EXPECT_EQ(NearestTextPosition(5, 500, xOf), 5);
    EXPECT_EQ(NearestTextPosition(0, 30, xOf), 0);
}

// An edit as the engine sees it: its states set by the test, its text changes made plainly, its
// undo and caret moves counted.
class TFakeEditHost : public TEditKeyHost {
public:
    // Keys is the last member to be built and keeps this host for its callbacks.
    TFakeEditHost() : Keys(*this) {}

    os::HWND EditWindow() override { return nullptr; }
    bool EditReadOnly() const override { return ReadOnly; }
    bool EditMayChange() override { return MayChange; }
    char16_t EditPasswordChar() const override { return PasswordChar; }
    // Inserts over the selection with no length limit, so Keys sees the change directly.
    void EditInsert(const std::u16string& text) override { Keys.Text().Replace(text, 0); }
    void EditClearSelection() override {
        if (Keys.Text().GetSelLength() > 0)
            Keys.Text().Replace(u"", 0);
    }
    void EditUndo() override { ++Undos; }
    void EditCaretMoved() override { ++CaretMoves; }
    // Characters 10 pixels wide from x = 2.
    int EditTextX(int position) override { return 2 + 10 * position; }

    // The text with its selection.
    void Start(const std::u16string& value, int selStart, int selLength) {
        Keys.Text().SetValue(value);
        Keys.Text().SetSelStart(selStart);
        Keys.Text().SetSelLength(selLength);
    }

    bool ReadOnly = false;
    // Stands for the owner allowing the change; when false, the engine must leave the text alone
    // except where the table shows otherwise.
    bool MayChange = true;
    char16_t PasswordChar = 0;
    int Undos = 0;
    int CaretMoves = 0;
    TEditKeys Keys;
};

class EditKeys : public vcltest::VclTest {};

TEST_F(EditKeys, ChangingKeysHeedTheReadOnlyStateAndWhetherTheOwnerLetsTheTextChange) {
    struct TCase {
        const char* What;
        bool ReadOnly, MayChange;
        char16_t PasswordChar;
        os::WORD Key;
        TShiftState Shift;
        const char16_t* Result;   // the text after the key, from "JTAG" with "TA" selected
        const char* Clipboard;    // after the key, from "before"
        int Undos;
    };
    // From "JTAG" with "TA" selected: read-only blocks every change, and a refused change blocks
    // Delete, Ctrl+X, paste and undo. Copying works even read-only, but not under a password
    // character.
    const TCase cases[] = {
        {"delete", false, true, 0, os::VK_DELETE, {}, u"JG", "before", 0},
        {"delete read-only", true, true, 0, os::VK_DELETE, {}, u"JTAG", "before", 0},
        {"delete refused", false, false, 0, os::VK_DELETE, {}, u"JTAG", "before", 0},
        {"shift+delete cuts", false, true, 0, os::VK_DELETE, {ssShift}, u"JG", "TA", 0},
        // A grid that refuses the change still lets Shift+Delete cut; Ctrl+X asks it.
        {"shift+delete refused", false, false, 0, os::VK_DELETE, {ssShift}, u"JG", "TA", 0},
        {"shift+delete read-only", true, true, 0, os::VK_DELETE, {ssShift}, u"JTAG", "before", 0},
        {"ctrl+x cuts", false, true, 0, 'X', {ssCtrl}, u"JG", "TA", 0},
        {"ctrl+x refused", false, false, 0, 'X', {ssCtrl}, u"JTAG", "before", 0},
        {"ctrl+c", true, false, 0, 'C', {ssCtrl}, u"JTAG", "TA", 0},
        {"ctrl+insert", false, true, 0, os::VK_INSERT, {ssCtrl}, u"JTAG", "TA", 0},
        {"ctrl+c masked", false, true, u'*', 'C', {ssCtrl}, u"JTAG", "before", 0},
        {"ctrl+v", false, true, 0, 'V', {ssCtrl}, u"JbeforeG", "before", 0},
        {"shift+insert", false, true, 0, os::VK_INSERT, {ssShift}, u"JbeforeG", "before", 0},
        {"ctrl+v refused", false, false, 0, 'V', {ssCtrl}, u"JTAG", "before", 0},
        {"ctrl+v read-only", true, true, 0, 'V', {ssCtrl}, u"JTAG", "before", 0},
        {"ctrl+z", false, true, 0, 'Z', {ssCtrl}, u"JTAG", "before", 1},
        {"ctrl+z refused", false, false, 0, 'Z', {ssCtrl}, u"JTAG", "before", 0},
    };
    for (const TCase& c : cases) {
        TFakeEditHost edit;
        edit.ReadOnly = c.ReadOnly;
        edit.MayChange = c.MayChange;
        edit.PasswordChar = c.PasswordChar;
        edit.Start(u"JTAG", 1, 2);
        // The clipboard is reset in each case, so the Clipboard column shows whether the key wrote
        // to it.
        Clipboard().SetAsText("before");
        // KeyDown returns true for every key in the table, including those whose effect is
        // blocked.
        EXPECT_TRUE(edit.Keys.KeyDown(c.Key, c.Shift)) << c.What;
        EXPECT_EQ(edit.Keys.Text().GetValue(), c.Result) << c.What;
        EXPECT_EQ(Clipboard().GetAsText(), c.Clipboard) << c.What;
        EXPECT_EQ(edit.Undos, c.Undos) << c.What;
    }
}

TEST_F(EditKeys, DeleteWithoutASelectionTakesTheNextCharacterAndNothingWhileReadOnly) {
    TFakeEditHost edit;
    edit.Start(u"JTAG", 1, 0);
    // With the caret at 1 and no selection, Delete removes the T after the caret.
    edit.Keys.KeyDown(os::VK_DELETE, {});
    EXPECT_EQ(edit.Keys.Text().GetValue(), u"JAG");
    // Read-only, the selection does not grow either.
    edit.ReadOnly = true;
    // The key changes nothing, and the caret is left where it was without selecting the next
    // character.
    edit.Keys.KeyDown(os::VK_DELETE, {});
    EXPECT_EQ(edit.Keys.Text().GetValue(), u"JAG");
    EXPECT_EQ(edit.Keys.Text().GetSelLength(), 0);
    EXPECT_EQ(edit.Keys.Text().GetCaret(), 1);
}

TEST_F(EditKeys, PastingTakesTheClipboardsFirstLine) {
    TFakeEditHost edit;
    edit.Start(u"", 0, 0);
    Clipboard().SetAsText("first\r\nsecond");
    // Only the text before the first CRLF is pasted, and the caret ends after its 5 characters.
    edit.Keys.KeyDown('V', {ssCtrl});
    EXPECT_EQ(edit.Keys.Text().GetValue(), u"first");
    EXPECT_EQ(edit.Keys.Text().GetCaret(), 5);
}

TEST_F(EditKeys, TheEditsOwnKeysAreTheirCodesWhateverTheModifiers) {
    struct TCase {
        os::WORD Key;
        TShiftState Shift;
        bool Own;
    };
    // KeyDown returns whether the edit takes the key: letters and Insert with any modifier, and
    // Left even with Ctrl; Ctrl+B, Return, Up and Tab are left to other handlers.
    const TCase cases[] = {
        {'A', {}, true},           {'Z', {ssAlt}, true},        {os::VK_INSERT, {}, true},
        {os::VK_LEFT, {ssCtrl}, true}, {'B', {ssCtrl}, false},  {os::VK_RETURN, {}, false},
        {os::VK_UP, {}, false},    {os::VK_TAB, {}, false},
    };
    for (const TCase& c : cases) {
        TFakeEditHost edit;
        edit.Start(u"JTAG", 4, 0);
        EXPECT_EQ(edit.Keys.KeyDown(c.Key, c.Shift), c.Own) << c.Key;
    }
}

TEST_F(EditKeys, CaretKeysMoveAndExtendTheSelectionAndTellTheEdit) {
    struct TCase {
        os::WORD Key;
        TShiftState Shift;
        int SelStart, SelLength, Caret;  // from "JTAG" with "TA" selected, the caret after it
    };
    // Start puts the caret at 3, after "TA". Left and Right collapse to sides 1 and 3. Shift+Left
    // moves the caret from 3 to 2 with the anchor at 1, a length of 1. Shift+Right and Shift+End
    // reach 4, a length of 3. Ctrl+A selects all 4 characters.
    const TCase cases[] = {
        {os::VK_LEFT, {}, 1, 0, 1},        {os::VK_RIGHT, {}, 3, 0, 3},
        {os::VK_LEFT, {ssShift}, 1, 1, 2}, {os::VK_RIGHT, {ssShift}, 1, 3, 4},
        {os::VK_HOME, {}, 0, 0, 0},        {os::VK_END, {ssShift}, 1, 3, 4},
        {'A', {ssCtrl}, 0, 4, 4},
    };
    for (const TCase& c : cases) {
        TFakeEditHost edit;
        edit.Start(u"JTAG", 1, 2);
        edit.Keys.KeyDown(c.Key, c.Shift);
        EXPECT_EQ(edit.Keys.Text().GetSelStart(), c.SelStart) << c.Key;
        EXPECT_EQ(edit.Keys.Text().GetSelLength(), c.SelLength) << c.Key;
        EXPECT_EQ(edit.Keys.Text().GetCaret(), c.Caret) << c.Key;
        // Every one of these keys reports exactly one caret move to the host.
        EXPECT_EQ(edit.CaretMoves, 1) << c.Key;
    }
}

TEST_F(EditKeys, TypedCharactersInsertAndBackspaceDeletesUnlessReadOnly) {
    struct TCase {
        const char* What;
        bool ReadOnly;
        char16_t Key;
        int SelStart, SelLength;
        const char16_t* Result;
    };
    // Backspace removes the selection or the character before the caret and does nothing at
    // position 0; other control characters are not inserted.
    const TCase cases[] = {
        {"letter", false, u'x', 2, 0, u"JTxAG"},
        {"over the selection", false, u'x', 1, 2, u"JxG"},
        {"backspace", false, u'\b', 2, 0, u"JAG"},
        {"backspace at the start", false, u'\b', 0, 0, u"JTAG"},
        {"backspace a selection", false, u'\b', 1, 2, u"JG"},
        {"other control character", false, u'\x01', 2, 0, u"JTAG"},
        {"read-only letter", true, u'x', 2, 0, u"JTAG"},
        {"read-only backspace", true, u'\b', 2, 0, u"JTAG"},
    };
    for (const TCase& c : cases) {
        TFakeEditHost edit;
        edit.ReadOnly = c.ReadOnly;
        edit.Start(u"JTAG", c.SelStart, c.SelLength);
        edit.Keys.KeyPress(c.Key);
        EXPECT_EQ(edit.Keys.Text().GetValue(), c.Result) << c.What;
    }
}

TEST_F(EditKeys, TheMouseSelectsWhileTheLeftButtonIsDown) {
    TFakeEditHost edit;
    edit.Start(u"JTAG", 0, 0);
    // Positions lie at x = 2, 12, 22 and so on, so the press at 13 puts the caret at 1.
    edit.Keys.MouseDown(13, false);
    EXPECT_EQ(edit.Keys.Text().GetCaret(), 1);
    // Dragging to 39, which is nearest 42, selects from 1 to 4, "TAG".
    edit.Keys.MouseMove({ssLeft}, 39);
    EXPECT_EQ(edit.Keys.Text().GetSelText(), u"TAG");
    // A press with true extends from the anchor at 1 to position 2 (x = 22), selecting "T".
    edit.Keys.MouseDown(21, true);
    EXPECT_EQ(edit.Keys.Text().GetSelText(), u"T");
    // Moving without the button ends the drag; so does the release.
    edit.Keys.MouseMove({}, 30);
    // The move at 30 without the left button ended the drag, so this move changes nothing.
    edit.Keys.MouseMove({ssLeft}, 0);
    EXPECT_EQ(edit.Keys.Text().GetSelText(), u"T");
    edit.Keys.MouseDown(2, false);
    edit.Keys.MouseUp();
    // The release at MouseUp ended the drag begun at x = 2, so the caret stays at 0.
    edit.Keys.MouseMove({ssLeft}, 40);
    EXPECT_EQ(edit.Keys.Text().GetCaret(), 0);
    EXPECT_EQ(edit.Keys.Text().GetSelLength(), 0);
}

TEST_F(EditKeys, TheViewScrollsJustEnoughToShowTheCaret) {
    struct TCase {
        int Scroll;            // before
        int CaretX;
        bool Moved;
        int Result;            // the scroll after
    };
    // The caret's room is x = 2 to 50.
    const TCase cases[] = {
        {0, 30, false, 0}, {0, 50, false, 0}, {0, 62, true, 12}, {20, 2, false, 20},
        {20, -8, true, 10}, {5, -30, true, 0},
    };
    for (const TCase& c : cases) {
        TFakeEditHost edit;
        // From a scroll of 0, a caret at c.Scroll + 50 overshoots the right edge by exactly
        // c.Scroll, which sets up the scroll for the case.
        edit.Keys.ScrollToCaret(c.Scroll + 50, 2, 50);  // from 0 to the scroll before
        ASSERT_EQ(edit.Keys.GetScroll(), c.Scroll);
        // ScrollToCaret returns whether the scroll changed.
        EXPECT_EQ(edit.Keys.ScrollToCaret(c.CaretX, 2, 50), c.Moved) << c.CaretX;
        EXPECT_EQ(edit.Keys.GetScroll(), c.Result) << c.CaretX;
    }
}

} // namespace
