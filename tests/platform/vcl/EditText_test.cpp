// What single-line edits share: the text with its caret and selection, the keys an edit takes and
// the nearest text position to a point.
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
        EXPECT_EQ(text.GetSelLength(), 0);
    }
}

TEST(EditText, TheCaretMovesWithinTheTextAndSelectionsCollapseToTheirSide) {
    TEditText text;
    text.SetValue(u"chain");
    EXPECT_EQ(text.GetCaret(), 5);
    text.MoveCaret(9, false);
    EXPECT_EQ(text.GetCaret(), 5);
    text.MoveCaret(1, true);
    EXPECT_EQ(text.GetSelStart(), 1);
    EXPECT_EQ(text.GetSelText(), u"hain");
    EXPECT_EQ(text.PositionLeft(false), 1);
    EXPECT_EQ(text.PositionRight(false), 5);
    EXPECT_EQ(text.PositionLeft(true), 0);
    text.SetSelStart(2);
    text.SelectNextIfNone();
    EXPECT_EQ(text.GetSelText(), u"a");
    text.SetSelStart(0);
    text.SelectPreviousIfNone();
    EXPECT_EQ(text.GetSelLength(), 0);
    text.SetValueKeepingCaret(u"CHAIN");
    EXPECT_EQ(text.GetCaret(), 0);
    EXPECT_EQ(text.Shown(u'*'), u"*****");
}

TEST(EditText, KeysOfASingleLineEdit) {
    struct TCase {
        os::WORD Key;
        TShiftState Shift;
        TEditKey Expected;
    };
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
    EXPECT_EQ(NearestTextPosition(5, -20, xOf), 0);
    EXPECT_EQ(NearestTextPosition(5, 16, xOf), 1);
    EXPECT_EQ(NearestTextPosition(5, 26, xOf), 2);
    EXPECT_EQ(NearestTextPosition(5, 500, xOf), 5);
    EXPECT_EQ(NearestTextPosition(0, 30, xOf), 0);
}

} // namespace
