// The self-drawn edit: typing, deleting, words, undo, the length limit, input-method results,
// clipboard and context menu, hit tests, its look in each theme mode, and transparent edits.
#include "RTL/COMPONENTS/XP/XPEdits2.h"

#include "XPTestColors.h"

#include "common/VclTestSupport.h"

#include "os/Input.h"
#include "os/Screen.h"
#include "os/SystemInfo.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace gorvik {
namespace {

using vcltest::TLog;
using vcltest::VclTest;

class TXPTestEdit : public TCustomXPEdit {
public:
    using TCustomXPEdit::TCustomXPEdit;
    using TCustomXPEdit::CharIndexAt;
    int Measure(int start, int count) { return MeasureText(start, count); }
};

// Fixture: each test gets a borderless 300x120 form painted in kFormColor. The destructor resets
// library state that outlives a form: it runs the edit and control finalizers, sets XPLookEnabled
// back to true and turns themes off, so a test that called UseXPLook leaves no theme mode behind
// for the next test.
class XPEdits : public VclTest {
protected:
    void SetUp() override {
        // The form is owned by the application, and AddEdit makes every edit owned by the form.
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, 300, 120);
        Form->SetColor(kFormColor);
    }
    ~XPEdits() override {
        FinalizeXPEdits();
        FinalizeXPControls();
        XPLookEnabled() = true;
        os::themes::SetThemesEnabled(false);
    }

    // Theme mode 1: the library's look on a system older than 5.1.
    void UseXPLook() {
        // Only the version fields are changed; the other facts stay as the context had them.
        // InitXPControls is called after SetFacts so that it sees the faked version 5.0, and
        // UpdateXPColors refreshes the palette that the XP* colour helpers used by the pixel tests
        // return.
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = 5;
        facts.MinorVersion = 0;
        Context().SetFacts(facts);
        InitXPControls();
        UpdateXPColors();
        // If the mode did not switch, the pixel and height checks below would measure the wrong
        // look, so the test stops here.
        ASSERT_EQ(GetXPThemeMode(), xtmXPLook);
    }

    TXPTestEdit* AddEdit(int left, int top, const std::string& text = "") {
        auto* edit = vcl::Create<TXPTestEdit>(Form);
        edit->SetParent(Form);
        edit->SetLeft(left);
        edit->SetTop(top);
        edit->SetText(text);
        // OnChange is hooked after SetText, so the initial text never counts as a change. Every
        // edit counts into the one Changes field.
        edit->OnChange = [this](vcl::TObject*) { ++Changes; };
        return edit;
    }

    // A shown edit with the focus, its text set, the caret put at `caret`.
    TXPTestEdit* FocusedEdit(const std::string& text, int caret = -1) {
        TXPTestEdit* edit = AddEdit(8, 8, text);
        Form->Show();
        Pump();
        // Show and SetFocus are each followed by Pump so their queued messages are handled before
        // the caret is placed. Entering an edit by SetFocus selects the whole text, and MoveCaret
        // undoes that.
        edit->SetFocus();
        Pump();
        edit->MoveCaret(caret < 0 ? static_cast<int>(text.size()) : caret); // collapses the selection
        // A caret of -1 puts the caret at the end, for example at 5 in "ab cd". Changes is zeroed
        // so each test counts only events caused after this setup.
        Changes = 0;
        return edit;
    }

    static std::string Text(TCustomXPEdit* edit) { return edit->GetText(); }
    // The UTF-16 selection is converted to UTF-8 so the cases can compare it with plain string
    // literals.
    static std::string SelText(TCustomXPEdit* edit) { return rtl::Utf16ToUtf8(edit->GetSelText()); }

    static void PutOnClipboard(const std::u16string& text) {
        ASSERT_TRUE(os::OpenClipboard(nullptr));
        os::EmptyClipboard();
        // The size counts two bytes per UTF-16 unit plus two for the terminating zero, for example
        // 8 bytes for u"xyz". Passing u"" therefore stores only the terminator, which reads back
        // as empty text.
        const os::HGLOBAL memory = os::GlobalAlloc(os::GMEM_MOVEABLE, 2 * text.size() + 2);
        std::memcpy(os::GlobalLock(memory), text.c_str(), 2 * text.size() + 2);
        os::GlobalUnlock(memory);
        os::SetClipboardData(os::CF_UNICODETEXT, memory);
        os::CloseClipboard();
    }
    static std::u16string ClipboardText() {
        std::u16string text;
        // An empty result does not tell apart a clipboard that could not be opened, one without
        // CF_UNICODETEXT data and one holding empty text.
        if (!os::OpenClipboard(nullptr))
            return text;
        if (const os::HANDLE memory = os::GetClipboardData(os::CF_UNICODETEXT)) {
            const auto* p = static_cast<const char16_t*>(os::GlobalLock(static_cast<os::HGLOBAL>(memory)));
            // The copy stops at the first zero unit.
            text = p;
            os::GlobalUnlock(static_cast<os::HGLOBAL>(memory));
        }
        os::CloseClipboard();
        return text;
    }

    vcl::TForm* Form = nullptr;
    int Changes = 0;
};

// ---- Typing and deleting ------------------------------------------------------------------

TEST_F(XPEdits, TypedAndPastedTextReplacesTheSelection) {
    // Exactly one of Typed and Pasted is set in each case. A MaxLength of 0 puts no limit on these
    // cases. Worked limit case: "abcd" with the caret at 4 and a limit of 5 has room for one unit,
    // so of "xyz" only "x" goes in and the caret ends at 5. In the pasted case "x\ty\r\nz", the
    // tab, CR and LF each become one blank, giving six units after "ab" and a caret of 8.
    const struct {
        const char* Start;
        int SelStart, SelLength;
        const char* Typed;         // typed through the keyboard
        const char16_t* Pasted;    // or pasted
        int MaxLength;
        const char* Expected;
        int Caret;
    } cases[] = {
        {"ab cd", 0, 2, "x", nullptr, 0, "x cd", 1},
        {"ab cd", 5, 0, "\t", nullptr, 0, "ab cd", 5},                 // a typed tab inserts nothing
        {"ab", 2, 0, nullptr, u"x\ty\r\nz", 0, "abx y  z", 8},        // pasted control characters become blanks
        {"abcd", 4, 0, nullptr, u"xyz", 5, "abcdx", 5},               // only as much as the limit allows
        {"abcde", 5, 0, "q", nullptr, 5, "abcde", 5},                 // full: nothing, yet OnChange fires
        {"abcde", 1, 3, nullptr, u"XYZW", 5, "aXYZe", 4},             // the selection frees room first
    };
    for (const auto& c : cases) {
        TXPTestEdit* edit = FocusedEdit(c.Start, c.SelStart);
        // SetSelLength extends from the caret that FocusedEdit placed at SelStart. For example,
        // the first case selects "ab" from 0.
        edit->SetMaxLength(c.MaxLength);
        edit->SetSelLength(c.SelLength);
        if (c.Typed) {
            // The tab goes to the edit as a raw WM_CHAR with code 9, not through User.Type.
            if (std::string(c.Typed) == "\t")
                edit->Perform(os::WM_CHAR, 9, 0);
            else
                User.Type(c.Typed);
        } else {
            // In the last case the three selected units "bcd" are removed before the limit is
            // applied, leaving room for "XYZ". The "W" is dropped, and the caret ends at 1 + 3 =
            // 4.
            PutOnClipboard(c.Pasted);
            User.Key('V', {os::VK_CONTROL});
        }
        EXPECT_EQ(Text(edit), c.Expected) << c.Start;
        EXPECT_EQ(edit->GetCaretPos(), c.Caret) << c.Start;
        EXPECT_EQ(edit->GetSelLength(), 0) << c.Start;
        // Only the tab case expects no OnChange. The case with a full limit still expects one,
        // although its text does not change.
        EXPECT_EQ(Changes, c.Typed && std::string(c.Typed) == "\t" ? 0 : 1) << c.Start;
        // Each case frees its edit, so the next FocusedEdit's edit is the only one on the form.
        edit->Free();
    }
}

TEST_F(XPEdits, CtrlBackspaceArrivesAsACharacterAndIsInserted) {
    TXPTestEdit* edit = FocusedEdit("ab");
    // Code 127 goes to the edit as a character and must land in the text as U+007F, whereas a tab
    // inserts nothing.
    edit->Perform(os::WM_CHAR, 127, 0);
    EXPECT_EQ(edit->GetWideText(), std::u16string(u"ab\x7f"));
}

TEST_F(XPEdits, KeysMoveTheCaretAndExtendTheSelection) {
    const struct {
        const char* Text;
        int Caret;
        int Key;
        std::initializer_list<int> Modifiers;
        // SelStart and SelLength are read after the key, and the caret sits at the moving end. For
        // example, Shift+Home from 5 gives caret 0, SelStart 0 and length 5. Ctrl+Left from 4,
        // inside "cd", stops at the word start 3, and from 3 it goes back to 0. Ctrl+Right from 0
        // stops at 3.
        int CaretAfter, SelStart, SelLength;
    } cases[] = {
        {"ab cd", 4, os::VK_LEFT, {os::VK_CONTROL}, 3, 3, 0},
        {"ab cd", 3, os::VK_LEFT, {os::VK_CONTROL}, 0, 0, 0},
        {"ab cd", 0, os::VK_RIGHT, {os::VK_CONTROL}, 3, 3, 0},
        {"ab cd", 3, os::VK_RIGHT, {os::VK_CONTROL}, 5, 5, 0},  // past the last word: the end
        {"ab cd", 5, os::VK_HOME, {os::VK_SHIFT}, 0, 0, 5},
        {"ab cd", 2, os::VK_RIGHT, {os::VK_SHIFT}, 3, 2, 1},
        {"ab cd", 2, os::VK_LEFT, {}, 1, 1, 0},
        {"ab cd", 0, os::VK_LEFT, {}, 0, 0, 0},
        {"ab cd", 1, os::VK_END, {}, 5, 5, 0},
        {"ab cd", 1, os::VK_UP, {}, 1, 1, 0},
    };
    for (const auto& c : cases) {
        TXPTestEdit* edit = FocusedEdit(c.Text, c.Caret);
        // The modifiers are held down for the duration of the key.
        User.Key(c.Key, c.Modifiers);
        EXPECT_EQ(edit->GetCaretPos(), c.CaretAfter) << c.Caret << " key " << c.Key;
        EXPECT_EQ(edit->GetSelStart(), c.SelStart) << c.Caret << " key " << c.Key;
        EXPECT_EQ(edit->GetSelLength(), c.SelLength) << c.Caret << " key " << c.Key;
        edit->Free();
    }
}

TEST_F(XPEdits, ShiftHomeSelectsToTheStartAndAPlainHomeCollapses) {
    // The caret starts at the end, so the anchor is at 5 and Shift+Home selects all five units.
    // The following plain Home must collapse the selection even though the caret is already at 0.
    TXPTestEdit* edit = FocusedEdit("ab cd");
    User.Key(os::VK_HOME, {os::VK_SHIFT});
    EXPECT_EQ(SelText(edit), "ab cd");
    EXPECT_EQ(edit->GetCaretPos(), 0);
    User.Key(os::VK_HOME);
    EXPECT_EQ(edit->GetSelLength(), 0);
}

TEST_F(XPEdits, DeletingKeys) {
    const struct {
        const char* Text;
        int Caret, SelLength;
        int Key;
        std::initializer_list<int> Modifiers;
        const char* Expected;
        // With a selection, Delete and Backspace both remove only the selection and leave the
        // caret at its start. For example, "abc" with the caret at 1 and "bc" selected leaves "a"
        // with the caret at 1. Delete at the end and Backspace at the start change nothing. The
        // cut case does not check the clipboard.
        int CaretAfter;
    } cases[] = {
        {"abc", 1, 0, os::VK_DELETE, {}, "ac", 1},
        {"abc", 3, 0, os::VK_DELETE, {}, "abc", 3},
        {"abc", 0, 2, os::VK_DELETE, {}, "c", 0},
        {"abc", 2, 0, os::VK_BACK, {}, "ac", 1},
        {"abc", 0, 0, os::VK_BACK, {}, "abc", 0},
        {"abc", 1, 2, os::VK_BACK, {}, "a", 1},
        {"abc", 0, 2, os::VK_DELETE, {os::VK_SHIFT}, "c", 0}, // cut
    };
    for (const auto& c : cases) {
        TXPTestEdit* edit = FocusedEdit(c.Text, c.Caret);
        edit->SetSelLength(c.SelLength);
        User.Key(c.Key, c.Modifiers);
        EXPECT_EQ(Text(edit), c.Expected) << c.Text << " " << c.Caret << " key " << c.Key;
        EXPECT_EQ(edit->GetCaretPos(), c.CaretAfter) << c.Text << " " << c.Caret << " key " << c.Key;
        edit->Free();
    }
}

TEST_F(XPEdits, ShiftHeldDuringADeleteLeavesNoPositionPastTheEnd) {
    TXPTestEdit* edit = FocusedEdit("abcdef", 6);
    // The two Shift+Left presses from 6 select "ef", with the anchor left at the old end, 6.
    User.Key(os::VK_LEFT, {os::VK_SHIFT});
    User.Key(os::VK_LEFT, {os::VK_SHIFT});
    ASSERT_EQ(SelText(edit), "ef");
    User.KeyDown(os::VK_SHIFT);
    User.Key(os::VK_BACK); // Shift+Backspace: the selection goes
    User.Key(os::VK_BACK); // and the caret moves back extending from the old anchor
    User.KeyUp(os::VK_SHIFT);
    // Only bounds are checked after the deletions. Each limit uses <= because a caret or selection
    // end equal to the length, at the end of the text, is valid.
    const int length = static_cast<int>(edit->GetWideText().size());
    EXPECT_LE(edit->GetCaretPos(), length);
    EXPECT_LE(edit->GetSelStart() + edit->GetSelLength(), length);
    EXPECT_LE(edit->GetFirstVisible(), length);
    User.Type("x"); // and the next edit works on a sound selection
    EXPECT_LE(edit->GetCaretPos(), static_cast<int>(edit->GetWideText().size()));
}

TEST_F(XPEdits, ReadOnlyRefusesChangesButCopies) {
    // "b" is selected once the selection is extended from the caret at 1.
    TXPTestEdit* edit = FocusedEdit("abc", 1);
    edit->SetReadOnly(true);
    edit->SetSelLength(1);
    for (int key : {os::VK_BACK, os::VK_DELETE})
        User.Key(key);
    User.Type("z");
    User.Key('X', {os::VK_CONTROL});
    EXPECT_EQ(Text(edit), "abc");
    EXPECT_EQ(Changes, 0);
    // Backspace, Delete, typing and Ctrl+X must all leave the text unchanged and fire no OnChange.
    EXPECT_EQ(ClipboardText(), u"b") << "cutting still copies";
    // The clipboard is emptied first, so the "b" read afterwards must come from the Ctrl+C.
    PutOnClipboard(u"");
    User.Key('C', {os::VK_CONTROL});
    EXPECT_EQ(ClipboardText(), u"b");
    // Nothing changed, so there is nothing to undo.
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(XPEdits, CharCaseChangesOnlyTheLettersAToZOfTypedText) {
    TXPTestEdit* edit = FocusedEdit("Mixed");
    edit->SetCharCase(TEditCharCase::ecUpperCase);
    EXPECT_EQ(Text(edit), "MIXED") << "the present text follows the case";
    // The UTF-8 bytes C3 A4 are the single letter U+00E4. It is outside a to z, so it keeps its
    // case, while the typed "a" becomes "A".
    User.Type("a\xc3\xa4");
    EXPECT_EQ(Text(edit), "MIXEDA\xc3\xa4");
    edit->SetText("set by code");
    // Text set by code is not converted, even while ecUpperCase is in force.
    EXPECT_EQ(Text(edit), "set by code");
    edit->SetCharCase(TEditCharCase::ecLowerCase);
    User.Type("Q");
    EXPECT_EQ(Text(edit), "set by codeq");
}

TEST_F(XPEdits, OemConvertPassesTheTextThroughTheOemCharacterSet) {
    TXPTestEdit* edit = AddEdit(8, 8);
    edit->SetOEMConvert(true);
    edit->SetWideText(u"\u00e4\u00df\u20ac");
    // The euro sign comes back as '?', while the other two characters come back unchanged.
    EXPECT_EQ(edit->GetWideText(), u"\u00e4\u00df?");
    // This calls the conversion pair directly and checks that these three characters survive the
    // round trip.
    EXPECT_EQ(OemToChar(CharToOem(u"\u2591x\u00c7")), u"\u2591x\u00c7");
}

// ---- Undo ------------------------------------------------------------------------------------

TEST_F(XPEdits, UndoReturnsToTheTextBeforeTheFirstChangeAndUndoesItself) {
    TXPTestEdit* edit = FocusedEdit("a");
    EXPECT_FALSE(edit->CanUndo()) << "setting the text clears the undo state";
    User.Type("xyz");
    ASSERT_EQ(Text(edit), "axyz");
    const struct {
        int Key;
        std::initializer_list<int> Modifiers;
        const char* Expected;
    } steps[] = {
        {'Z', {os::VK_CONTROL}, "a"},
        {os::VK_BACK, {os::VK_MENU}, "axyz"},
        {'Z', {os::VK_CONTROL}, "a"},
    };
    for (const auto& s : steps) {
        Changes = 0;
        User.Key(s.Key, s.Modifiers);
        EXPECT_EQ(Text(edit), s.Expected);
        EXPECT_EQ(SelText(edit), s.Expected) << "everything selected";
        EXPECT_EQ(Changes, 1);
    }
    User.Key('A', {os::VK_CONTROL});
    EXPECT_EQ(Text(edit), "a") << "Ctrl+A does nothing";
}

// ---- Words and the mouse ---------------------------------------------------------------------

TEST_F(XPEdits, SelectWordAtPicksTheWordOfADoubleClick) {
    const struct {
        const char* Text;
        int At;
        // At is a character index. On a blank after a word, the word to its left is picked ("ab
        // cd" at 2 gives "ab", "ab c d" at 4 gives "c"). In leading blanks, the following word is
        // picked. At the end after a trailing blank, the preceding word is picked. All blanks
        // select nothing.
        const char* Selected;
    } cases[] = {
        {"ab cd", 3, "cd"}, {"ab cd", 4, "cd"}, {"ab cd", 2, "ab"}, {"ab c d", 4, "c"},
        {"  abc", 0, "abc"}, {"  abc", 1, "abc"}, {"ab ", 3, "ab"},  {"   ", 1, ""},
    };
    for (const auto& c : cases) {
        TXPTestEdit* edit = AddEdit(8, 8, c.Text);
        edit->SelectWordAt(c.At);
        EXPECT_EQ(SelText(edit), c.Selected) << "'" << c.Text << "' at " << c.At;
        edit->Free();
    }
}

TEST_F(XPEdits, HitTestsCountFromTheTextNotFromTheFrame) {
    // The cases run once in the default look and once in the XP look, because the border width and
    // text margin can differ between them.
    for (bool xpLook : {false, true}) {
        if (xpLook)
            UseXPLook();
        TXPTestEdit* edit = AddEdit(8, 8, "abcdef");
        Form->Show();
        Pump();
        // This is the client x where the first character starts. Adding measured widths gives
        // character boundaries, and a hit rounds to the nearer boundary. One pixel left of the
        // middle of 'a' gives 0, one pixel right gives 1, past the middle of 'b' gives 2, and x 0
        // in the frame gives 0. An x of 5000 is clamped to the length 6.
        const int left = edit->GetBorderWidth() + edit->GetTextMargin();
        const int a = edit->Measure(0, 1);
        const int b = edit->Measure(1, 1);
        const struct {
            int X, Index;
        } cases[] = {
            {0, 0}, {left, 0}, {left + a / 2 - 1, 0}, {left + a / 2 + 1, 1}, {left + a + b / 2 + 1, 2}, {5000, 6},
        };
        for (const auto& c : cases)
            EXPECT_EQ(edit->CharIndexAt(c.X), c.Index) << "x " << c.X << ", xp look " << xpLook;
        // A click right of the middle of 'b' puts the caret after it.
        User.Click({left + a + b / 2 + 1, 5}, edit->GetHandle());
        EXPECT_EQ(edit->GetCaretPos(), 2);
        edit->Free();
    }
}

TEST_F(XPEdits, DraggingSelectsAndADoubleClickSelectsAWordWithoutEvent) {
    TXPTestEdit* edit = FocusedEdit("ab cd ef", 0);
    bool doubleClicked = false;
    edit->OnDblClick = [&](vcl::TObject*) { doubleClicked = true; };
    const int left = edit->GetBorderWidth() + edit->GetTextMargin();
    const int y = 5;
    // The drag runs from one pixel into 'a' to one pixel past the fifth character, so exactly "ab
    // cd" is selected.
    User.Drag({left + 1, y}, {left + edit->Measure(0, 5) + 1, y}, edit->GetHandle());
    EXPECT_EQ(SelText(edit), "ab cd");
    // The click lands one pixel past the start of the seventh character, inside "ef". The word is
    // selected, yet OnDblClick must not be called.
    User.DoubleClick({left + edit->Measure(0, 6) + 1, y}, edit->GetHandle());
    EXPECT_EQ(SelText(edit), "ef");
    EXPECT_FALSE(doubleClicked);
}

TEST_F(XPEdits, EnteringSelectsAllUnlessByAClick) {
    auto* other = AddEdit(8, 40, "other");
    TXPTestEdit* edit = AddEdit(8, 8, "all of it");
    Form->Show();
    Pump();
    // The other edit takes the focus first, so the next SetFocus really enters the edit under
    // test.
    other->SetFocus();
    Pump();
    edit->SetFocus();
    Pump();
    EXPECT_EQ(SelText(edit), "all of it");
    other->SetFocus();
    Pump();
    // Entered through a click one pixel into the text, the edit keeps the caret where it was
    // clicked, at 0, with nothing selected.
    User.Click({edit->GetBorderWidth() + edit->GetTextMargin() + 1, 5}, edit->GetHandle());
    EXPECT_EQ(edit->GetSelLength(), 0);
    EXPECT_EQ(edit->GetCaretPos(), 0);
}

// ---- Input method ------------------------------------------------------------------------------

TEST_F(XPEdits, AnInputMethodResultIsInsertedOnceAfterItsLastCharacter) {
    // The simulated input method is on only for this test and is turned off at its end.
    os::input::SetInputMethod(true);
    TXPTestEdit* edit = FocusedEdit("<>", 1);
    std::vector<std::u16string> seen;
    // Recording the text at each OnChange shows that the three-unit result is inserted once, not
    // one unit at a time.
    edit->OnChange = [&](vcl::TObject*) { seen.push_back(edit->GetWideText()); };
    os::input::CompleteComposition(u"\u65e5\u672ca");
    Pump();
    EXPECT_EQ(edit->GetWideText(), u"<\u65e5\u672ca>");
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"<\u65e5\u672ca>"}));
    // The caret ends at 1 + 3 = 4, right after the inserted result.
    EXPECT_EQ(edit->GetCaretPos(), 4);
    const auto settings = os::input::GetInputMethodSettings(edit->GetHandle());
    EXPECT_EQ(settings.WindowStyle, os::CFS_POINT);
    // The composition window is placed at a point whose x is the caret's client x: the width of
    // the first four units plus the border width and text margin.
    EXPECT_EQ(settings.WindowPosition.x, edit->Measure(0, 4) + edit->GetBorderWidth() + edit->GetTextMargin());
    os::input::NotifyInputMethod(os::IMN_SETOPENSTATUS);
    // After the open-status notification, the edit has given the input method a font.
    EXPECT_TRUE(os::input::GetInputMethodSettings(edit->GetHandle()).HasFont);
    os::input::SetInputMethod(false);
}

// ---- Messages, clipboard and menu ----------------------------------------------------------------

TEST_F(XPEdits, WindowTextMessagesNeverWritePastTheBuffer) {
    TXPTestEdit* edit = AddEdit(8, 8, "hello");
    const struct {
        int Size;
        const char* Expected;
        int Result;
    } cases[] = {{0, "#####", 0}, {1, "", 0}, {3, "he", 2}, {6, "hello", 5}, {10, "hello", 5}};
    for (const auto& c : cases) {
        char buffer[12];
        std::memset(buffer, '#', sizeof buffer);
        const auto result = edit->Perform(os::WM_GETTEXT, c.Size, reinterpret_cast<os::LPARAM>(buffer));
        EXPECT_EQ(result, c.Result) << c.Size;
        if (c.Size == 0)
            EXPECT_EQ(std::string(buffer, 5), c.Expected);
        else
            EXPECT_STREQ(buffer, c.Expected) << c.Size;
        // Even the largest size, 10, leaves byte 11 untouched.
        EXPECT_EQ(buffer[11], '#') << "bytes after the buffer stay";
    }
    EXPECT_EQ(edit->Perform(os::WM_GETTEXTLENGTH), 5);
    edit->Perform(os::WM_SETTEXT, 0, reinterpret_cast<os::LPARAM>("new"));
    EXPECT_EQ(Text(edit), "new");
    // WM_SETTEXT, like SetText, leaves nothing to undo.
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(XPEdits, SettingTheTextFiresOnChangeOnlyForANewValue) {
    TXPTestEdit* edit = AddEdit(8, 8, "same");
    Changes = 0;
    // Setting the same value again fires no OnChange.
    edit->SetText("same");
    EXPECT_EQ(Changes, 0);
    edit->SetText("other");
    EXPECT_EQ(Changes, 1);
    // The edit is not focused, and a new text still moves the caret to its end, 5 for "other", and
    // marks the edit modified.
    EXPECT_EQ(edit->GetCaretPos(), 5);
    EXPECT_TRUE(edit->IsModified());
    edit->ClearModified();
    EXPECT_FALSE(edit->IsModified());
}

TEST_F(XPEdits, ClipboardCarriesUnicodeText) {
    TXPTestEdit* edit = FocusedEdit("\xce\xb1\xce\xb2 gamma", 0);
    // Each Greek letter is two UTF-8 bytes in the literal but one UTF-16 unit, so a length of 2
    // selects both letters.
    edit->SetSelLength(2);
    // Ctrl+Insert copies and Shift+Insert pastes.
    User.Key(os::VK_INSERT, {os::VK_CONTROL});
    EXPECT_EQ(ClipboardText(), u"\u03b1\u03b2");
    User.Key(os::VK_END);
    User.Key(os::VK_INSERT, {os::VK_SHIFT});
    EXPECT_EQ(edit->GetWideText(), u"\u03b1\u03b2 gamma\u03b1\u03b2");
    ASSERT_TRUE(os::OpenClipboard(nullptr));
    // Emptying the clipboard leaves nothing to paste, so the following Ctrl+V must change nothing
    // and fire no OnChange.
    os::EmptyClipboard();
    os::CloseClipboard();
    Changes = 0;
    User.Key('V', {os::VK_CONTROL});
    EXPECT_EQ(edit->GetWideText(), u"\u03b1\u03b2 gamma\u03b1\u03b2") << "nothing to paste";
    EXPECT_EQ(Changes, 0);
}

TEST_F(XPEdits, TheSharedMenuFollowsTheEditThatAsks) {
    TXPTestEdit* empty = AddEdit(8, 8, "");
    TXPTestEdit* full = AddEdit(8, 40, "text");
    PutOnClipboard(u"p");
    // The returned string holds one '0' or '1' per menu item, in menu order; separators count as
    // items.
    auto states = [](vcl::TPopupMenu* menu) {
        std::string s;
        for (int i = 0; i < menu->GetItems()->GetCount(); ++i)
            s += menu->GetItems()->GetItem(i)->GetEnabled() ? '1' : '0';
        return s;
    };
    // Undo, -, Cut, Copy, Paste, Delete, -, Select All
    EXPECT_EQ(states(empty->GetPopupMenu()), "01001010");
    full->SetSelStart(1);
    full->SetSelLength(2);
    vcl::TPopupMenu* menu = full->GetPopupMenu();
    // With "ex" selected in "text", every item except Undo is enabled.
    EXPECT_EQ(states(menu), "01111111");
    // Item 5 is Delete. It acts on the edit that last asked for the menu, so "ex" goes from "text"
    // and the empty edit is untouched.
    menu->GetItems()->GetItem(5)->Click();
    EXPECT_EQ(Text(full), "tt");
    EXPECT_EQ(Text(empty), "");
    // After the delete, Undo is enabled, while Cut, Copy and Delete go off because nothing is
    // selected.
    EXPECT_EQ(states(full->GetPopupMenu()), "11001011");
    auto* own = vcl::Create<vcl::TPopupMenu>(Form);
    // An edit given its own popup menu returns that menu instead of the shared one.
    full->SetPopupMenu(own);
    EXPECT_EQ(full->GetPopupMenu(), own);
}

// ---- Looks ---------------------------------------------------------------------------------------

TEST_F(XPEdits, TheHeightFollowsTheFont) {
    // The looks are checked in turn, and the first iteration's edit is freed before UseXPLook.
    for (bool xpLook : {false, true}) {
        if (xpLook)
            UseXPLook();
        TXPTestEdit* edit = AddEdit(8, 8, "x");
        edit->GetFont()->SetHeight(-11);
        Form->Show();
        Pump();
        os::TEXTMETRICW metrics{};
        // The metrics are read from the edit's canvas after Show, so they are those of the font
        // just set.
        os::GetTextMetricsW(edit->GetCanvas()->GetHandle(), &metrics);
        // The frame is 2 * 3 pixels in the XP look, otherwise 2 * 1 plus twice SM_CYEDGE. The
        // expected height is the frame plus the font's tmHeight plus 2.
        const int frame = xpLook ? 2 * 3 : 2 * 1 + 2 * os::GetSystemMetrics(os::SM_CYEDGE);
        EXPECT_EQ(edit->GetHeight(), frame + metrics.tmHeight + 2) << xpLook;
        edit->SetAutoSize(false);
        edit->GetFont()->SetHeight(-8);
        // The metrics still belong to the -11 font here, so the height must stay at its earlier
        // value.
        EXPECT_EQ(edit->GetHeight(), frame + metrics.tmHeight + 2) << "never shrinks without AutoSize";
        edit->GetFont()->SetHeight(-20);
        // The metrics are re-read, so the expected height is computed from the larger font.
        os::GetTextMetricsW(edit->GetCanvas()->GetHandle(), &metrics);
        EXPECT_EQ(edit->GetHeight(), frame + metrics.tmHeight + 2) << "grows to fit";
        edit->Free();
    }
}

TEST_F(XPEdits, TheXPLookFramesTheTextInEachState) {
    UseXPLook();
    const struct {
        bool Enabled, ReadOnly;
        vcl::TColor Frame, Background;
    } cases[] = {
        {true, false, XPEditBorderColor, XPColorWindow()},
        {true, true, XPEditBorderColor, XPColorLight()},
        {false, false, XPColorShadow(), XPColorLight()},
    };
    // The edits are 30 pixels apart and are read back below by control index in creation order, so
    // case i matches control i.
    int top = 4;
    for (const auto& c : cases) {
        TXPTestEdit* edit = AddEdit(4, top, "Text");
        edit->SetEnabled(c.Enabled);
        edit->SetReadOnly(c.ReadOnly);
        top += 30;
    }
    Form->Show();
    Pump();
    for (int i = 0; i < 3; ++i) {
        auto* edit = static_cast<TXPTestEdit*>(Form->GetControl(i));
        const auto& c = cases[i];
        const int w = edit->GetWidth();
        // Column 0 at y 5 and the top-right corner lie on the frame. x 1 lies in the margin, and w
        // - 3 lies past the end of "Text", so both show the background colour of the state.
        EXPECT_EQ(ClientPixel(edit, 0, 5), vcl::ColorToRGB(c.Frame)) << i;
        EXPECT_EQ(ClientPixel(edit, w - 1, 0), vcl::ColorToRGB(c.Frame)) << i;
        EXPECT_EQ(ClientPixel(edit, 1, 5), vcl::ColorToRGB(c.Background)) << i << ": margin";
        EXPECT_EQ(ClientPixel(edit, w - 3, 10), vcl::ColorToRGB(c.Background)) << i << ": right of the text";
    }
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/xp_edits.png";
    // A tolerance of 0 means every pixel must match the reference image. A differing capture is
    // written to the temporary directory.
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_xp_edits.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

TEST_F(XPEdits, TheSelectionShowsOnlyWhereItShould) {
    UseXPLook();
    const struct {
        bool Focused, HideSelection, Enabled;
        // Each case builds a new pair of edits. The selection is set after the focus has moved, so
        // only the focus state decides how it is drawn.
        vcl::TColor Expected; // under the selected first character
    } cases[] = {
        {false, true, true, XPColorWindow()},
        {false, false, true, XPColorHighlight()},
        {true, true, true, XPColorHighlight()},
        {false, false, false, XPColorShadow()}, // disabled: the colours exchanged
    };
    for (const auto& c : cases) {
        TXPTestEdit* edit = AddEdit(4, 4, "WWWW");
        auto* other = AddEdit(4, 60, "");
        Form->Show();
        Pump();
        edit->SetHideSelection(c.HideSelection);
        edit->SetEnabled(c.Enabled);
        (c.Focused ? static_cast<vcl::TWinControl*>(edit) : other)->SetFocus();
        Pump();
        edit->SetSelStart(0);
        edit->SetSelLength(4);
        Pump();
        const int left = edit->GetBorderWidth() + edit->GetTextMargin();
        // The pixel sits at the text's start on both axes, inside the first selected 'W'.
        EXPECT_EQ(ClientPixel(edit, left, left), vcl::ColorToRGB(c.Expected))
            << c.Focused << c.HideSelection << c.Enabled;
        edit->Free();
        other->Free();
    }
}

TEST_F(XPEdits, LongTextScrollsToKeepTheCaretInView) {
    // With the caret at the end of 200 'm', the text must scroll. The first visible character
    // moves past 0, and the caret stays within the visible count.
    TXPTestEdit* edit = FocusedEdit(std::string(200, 'm'));
    EXPECT_GT(edit->GetFirstVisible(), 0);
    EXPECT_LE(edit->GetCaretPos(), edit->GetFirstVisible() + edit->GetFullVisibleCount());
    User.Key(os::VK_HOME);
    EXPECT_EQ(edit->GetFirstVisible(), 0);
    vcl::TRect r;
    edit->GetTextRect(r);
    // FullVisibleCount counts only the characters that fit in the text rectangle completely.
    // VisibleCount also counts a partly shown last character, so its width exceeds the rectangle's
    // width minus one character.
    EXPECT_LE(edit->Measure(0, edit->GetFullVisibleCount()), r.right - r.left);
    EXPECT_GT(edit->Measure(0, edit->GetVisibleCount()), r.right - r.left - edit->Measure(0, 1));
}

// ---- Transparent edits -------------------------------------------------------------------------

TEST_F(XPEdits, TransparentEditsHoldTheHookWhileAnyIsRegistered) {
    TXPTestEdit* a = AddEdit(4, 4, "a");
    TXPTestEdit* b = AddEdit(4, 40, "b");
    EXPECT_FALSE(TransparentEditHookInstalled());
    a->SetTransparent(true);
    b->SetTransparent(true);
    // Making a second time gives no second entry, so the list stays {a, b}.
    a->SetTransparent(true);
    EXPECT_EQ(TransparentEdits(), (std::vector<TCustomXPEdit*>{a, b}));
    EXPECT_TRUE(TransparentEditHookInstalled());
    // a leaves the list but b is still registered, so the hook stays.
    a->SetTransparent(false);
    EXPECT_TRUE(TransparentEditHookInstalled());
    // Freeing a transparent edit removes it from the list. With the list empty, the hook is
    // removed too.
    b->Free();
    EXPECT_TRUE(TransparentEdits().empty());
    EXPECT_FALSE(TransparentEditHookInstalled());
}

TEST_F(XPEdits, ATransparentEditShowsWhatLiesBeneathAndFollowsASizedSibling) {
    UseXPLook();
    TXPTestEdit* edit = AddEdit(40, 20, "Clear");
    edit->SetTransparent(true);
    auto* sibling = vcl::Create<vcl::TPanel>(Form);
    sibling->SetParent(Form);
    sibling->SetBounds(200, 10, 30, 40);
    // The panel is sent behind the edit in z-order. At first it lies clear of the edit, which
    // spans from x 40 over its width.
    sibling->SetColor(0x0000FF);
    sibling->SetBevelOuter(vcl::TBevelCut::bvNone);
    sibling->SendToBack();
    Form->Show();
    Pump();
    const int w = edit->GetWidth();
    // A transparent edit in the XP look draws neither a frame nor a background, so near both ends
    // the form colour shows through.
    EXPECT_EQ(ClientPixel(edit, 1, 1), vcl::ColorToRGB(kFormColor)) << "no frame, no background";
    EXPECT_EQ(ClientPixel(edit, w - 2, 1), vcl::ColorToRGB(kFormColor));
    // The panel now covers the last 20 pixels of the edit. The edit must repaint on its own,
    // without being invalidated here, so its right end shows the panel colour.
    sibling->SetBounds(40 + w - 20, 10, 32, 40); // moved and sized under the edit's right end
    Pump();
    EXPECT_EQ(ClientPixel(edit, w - 2, 1), vcl::ColorToRGB(0x0000FF)) << "repainted over the new background";
}

TEST_F(XPEdits, HotTrackingUnderlinesATransparentEditUnderThePointer) {
    TXPTestEdit* edit = AddEdit(8, 8, "link");
    edit->SetHotTrack(true);
    Form->Show();
    Pump();
    User.MoveTo({10, 5}, edit->GetHandle());
    EXPECT_FALSE(edit->GetFont()->GetStyle().Contains(vcl::fsUnderline)) << "only a transparent edit";
    // The pointer leaves first, so the next move onto the edit counts as entering it again.
    User.MoveTo({200, 100}, Form->GetHandle());
    edit->SetTransparent(true);
    Pump();
    User.MoveTo({10, 5}, edit->GetHandle());
    // Entering a transparent hot-tracking edit underlines its font and sets the mouse-inside flag.
    // Leaving takes the underline away.
    EXPECT_TRUE(edit->GetFont()->GetStyle().Contains(vcl::fsUnderline));
    EXPECT_TRUE(edit->GetMouseInside());
    User.MoveTo({200, 100}, Form->GetHandle());
    EXPECT_FALSE(edit->GetFont()->GetStyle().Contains(vcl::fsUnderline));
}

} // namespace
} // namespace gorvik
