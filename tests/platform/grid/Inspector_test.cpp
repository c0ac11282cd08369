// The inspector: rows of captions and values edited in place by the editor of each row's kind,
// the buttons of button rows in their three looks, and the editor kinds of the wide switch.
#include "GridTestSupport.h"

#include "grid/dxInspector.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

// Fixture with a 300x160 form filled by an inspector of three rows in creation order: the mask row
// Name, the button row File and the drop-down row Chooser. Because that order is the display
// order, Down from Name focuses File. Every row event appends a line to Log, so a test checks both
// which events fired and their order.
class Inspector : public GridTest {
protected:
    void SetUp() override {
        MakeForm(300, 160);
        View = vcl::Create<TdxInspector>(Form);
        View->SetParent(Form);
        View->SetAlign(vcl::alClient);
        Name = View->CreateRow<TdxInspectorMaskRow>();
        Name->SetCaption("Designator");
        Name->SetText(u"U12");
        File = View->CreateRow<TdxInspectorButtonRow>();
        File->SetCaption("Program File");
        File->SetText(u"/firmware/boot.hex");
        // Each button is given a caption and a width. The index passed to OnButtonClick follows
        // this list's order: 0 is "..." and 1 is "X".
        File->Buttons() = {{"...", 18}, {"X", 16}};
        File->OnButtonClick = [this](vcl::TObject*, int index) { Log.Add("button " + std::to_string(index)); };
        Chooser = View->CreateRow<TdxInspectorDropDownRow>();
        Chooser->SetCaption("Device");
        Chooser->OnEditButtonClick = [this](vcl::TObject*) { Log.Add("choose"); };
        // OnEdited logs the caption of the row whose value was stored. A test sees "edited
        // Designator" only after Enter has stored Name's text.
        View->OnEdited = [this](vcl::TObject*, TdxInspectorRow* row) { Log.Add("edited " + row->GetCaption()); };
        Form->Show();
        // The form is shown and pumped before any test asks for ValueRect, so the rows have been
        // laid out and have real rectangles.
        Pump();
    }

    // Gives a screen point inside a row's value area, fromRight pixels left of its right edge and
    // centred vertically. For a value rect of left 100, right 290, top 20 and bottom 40, the
    // default gives client point (230, 30), which is then mapped to screen coordinates.
    vcl::TPoint ValuePoint(TdxInspectorRow* row, int fromRight = 60) {
        const vcl::TRect r = View->ValueRect(row);
        return View->ClientToScreen(vcl::Point(r.right - fromRight, (r.top + r.bottom) / 2));
    }

    TdxInspector* View = nullptr;
    TdxInspectorMaskRow* Name = nullptr;
    TdxInspectorButtonRow* File = nullptr;
    TdxInspectorDropDownRow* Chooser = nullptr;
    TLog Log;
};

// In the inspector a single click on a value opens that row's editor, which here is the mask kind.
// Enter stores the typed text and raises OnEdited once.
TEST_F(Inspector, AClickOnAValueEditsItAndEnterStoresTheText) {
    User.Click(ValuePoint(Name));
    ASSERT_TRUE(View->GetEditing());
    EXPECT_NE(dynamic_cast<TdxInspectorMaskEdit*>(View->GetInplaceEditor()), nullptr);
    User.Type("FPGA1");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Name->GetText(), u"FPGA1");
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"edited Designator"}));
    // Down ends an edit and moves to the next row; Escape drops an edit.
    User.Key(os::VK_F2);
    // F2 reopens the editor on Name, which is still focused. The stored text ends up as "x" rather
    // than "FPGA1x", so the whole text was selected and typing replaced it.
    User.Type("x");
    User.Key(os::VK_DOWN);
    EXPECT_EQ(Name->GetText(), u"x");
    EXPECT_EQ(View->GetFocusedRow(), File);
    // Enter on the newly focused File opens its editor. Escape then closes it without storing, so
    // File keeps its text.
    User.Key(os::VK_RETURN);
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(View->GetEditing());
    EXPECT_EQ(File->GetText(), u"/firmware/boot.hex");
}

// Ctrl+Enter becomes File's click key. Clicking button 1 logs "button 1" and the key then logs
// "button 0", so the click key raises the event for the first button.
TEST_F(Inspector, AButtonRowsButtonsAndClickKeyRaiseItsEvent) {
    File->SetClickKey(vcl::ShortCut(os::VK_RETURN, {vcl::ssCtrl}));
    User.Click(ValuePoint(File));
    auto* editor = dynamic_cast<TdxInspectorButtonEdit*>(View->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    ExpectLooksLike(Form->GetHandle(), "inspector.png");
    const vcl::TRect second = editor->GetButtonRect(1);
    // The point (+3, +3) lies inside button 1's rectangle, which is given in the editor's client
    // coordinates.
    User.Click(editor->ClientToScreen(vcl::Point(second.left + 3, second.top + 3)));
    User.Key(os::VK_RETURN, {os::VK_CONTROL});
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"button 1", "button 0"}));
    // Neither the button click nor the click key ends the edit. End followed by typing appends to
    // the text, so in the default look the text area still takes typing.
    EXPECT_TRUE(View->GetEditing());
    User.Key(os::VK_END);
    User.Type("!");
    EXPECT_EQ(editor->GetEditingText(), "/firmware/boot.hex!");
}

// Each case opens the button row's editor with one combination of ButtonOnly and HideEditCursor,
// then checks the resulting look and that typing is refused.
TEST_F(Inspector, HiddenCursorAndButtonOnlyRowsTakeNoTyping) {
    struct TCase {
        bool ButtonOnly;
        bool HideCursor;
        TdxButtonViewStyle Style;
        bool TextArea;
    };
    // ButtonOnly wins whenever it is set, giving bvsButtonOnly even when HideCursor is also set.
    // HideCursor alone gives bvsHideCursor and keeps a text area before the buttons.
    const TCase cases[] = {
        {false, true, TdxButtonViewStyle::bvsHideCursor, true},
        {true, false, TdxButtonViewStyle::bvsButtonOnly, false},
        {true, true, TdxButtonViewStyle::bvsButtonOnly, false},
    };
    for (const TCase& c : cases) {
        File->SetButtonOnly(c.ButtonOnly);
        File->SetHideEditCursor(c.HideCursor);
        // Focus and F2 are repeated in every pass because the Escape at the end of the previous
        // pass closed the editor.
        View->SetFocusedRow(File);
        View->SetFocus();
        User.Key(os::VK_F2);
        auto* editor = dynamic_cast<TdxInspectorButtonEdit*>(View->GetInplaceEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetSettings().ViewStyle, c.Style);
        EXPECT_FALSE(editor->IsTextEntry());
        // In every look typing is refused and the text is unchanged. The check below holds because
        // button 0 starts at x 0 exactly when the look has no text area.
        User.Type("abc");
        EXPECT_EQ(editor->GetEditingText(), "/firmware/boot.hex");
        // Only the buttons: they share the editor's width.
        EXPECT_EQ(editor->GetButtonRect(0).left == 0, !c.TextArea);
        // Escape ends the edit, so the next case builds a fresh editor with the new settings.
        User.Key(os::VK_ESCAPE);
    }
}

TEST_F(Inspector, ADropDownRowsButtonAndAReadOnlyRow) {
    User.Click(ValuePoint(Chooser));
    auto* editor = dynamic_cast<TdxInplaceDropDownEdit*>(View->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    // A drop-down editor has one button, so its rectangle is asked for without an index. Clicking
    // it raises Chooser's OnEditButtonClick and logs "choose".
    const vcl::TRect button = editor->GetButtonRect();
    User.Click(editor->ClientToScreen(vcl::Point(button.left + 2, button.top + 2)));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"choose"}));
    // Escape closes the drop-down row's editor before Name is made read-only and clicked.
    User.Key(os::VK_ESCAPE);
    Name->SetReadOnly(true);
    User.Click(ValuePoint(Name));
    // A read-only row still opens an editor, but typing and Enter leave the stored "U12" as it
    // was.
    ASSERT_TRUE(View->GetEditing());
    User.Type("zz");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Name->GetText(), u"U12");
}

// A mask-edit kind distinct from the pack's, registered only in the wide table, so a test can tell
// which kind a row picks.
class TWideRowEdit : public TdxInspectorMaskEdit {
public:
    using TdxInspectorMaskEdit::TdxInspectorMaskEdit;
};

TEST_F(Inspector, TheWideSwitchChoosesTheRegisteredKindsOfMaskAndButtonRows) {
    // Of the wide table's five slots only the fourth is filled, with the mask-row kind. The local
    // TRestore empties the table when the test scope ends, even when an ASSERT returns early.
    SetWideEditorClasses({nullptr, nullptr, nullptr, EditClassOf<TWideRowEdit>(), nullptr});
    struct TRestore {
        ~TRestore() { SetWideEditorClasses({}); }
    } restore;
    // While the inspector's switch is off, Name still gets the pack's mask editor even though a
    // wide kind is registered.
    EXPECT_EQ(Name->GetEditorClass(), EditClassOf<TdxInspectorMaskEdit>());
    View->SetEnableUnicodeSupport(true);
    EXPECT_EQ(Name->GetEditorClass(), EditClassOf<TWideRowEdit>());
    // A button row without a registered wide kind keeps the pack's; a row of no inspector too.
    EXPECT_EQ(File->GetEditorClass(), EditClassOf<TdxInspectorButtonEdit>());
    // This mask row is owned by the form but not created by an inspector. It reports IsWide false
    // and keeps the pack's kind even while the switch is on.
    auto* loose = vcl::Create<TdxInspectorMaskRow>(Form);
    EXPECT_FALSE(loose->IsWide());
    EXPECT_EQ(loose->GetEditorClass(), EditClassOf<TdxInspectorMaskEdit>());
    // The row's text passes unchanged both ways.
    Name->SetText(u"\u03a9-\u00fc");
    // Name is given non-ASCII text first, and the editor must show that same text in its wide
    // form.
    View->SetFocusedRow(Name);
    ASSERT_TRUE(View->ShowEditor());
    EXPECT_NE(dynamic_cast<TWideRowEdit*>(View->GetInplaceEditor()), nullptr);
    EXPECT_EQ(View->GetInplaceEditor()->GetEditingTextW(), u"\u03a9-\u00fc");
    View->GetInplaceEditor()->SetEditingTextW(u"\u4e2d");
    // Marking the editor modified, as typing would, comes before HideEditor ends the edit and
    // writes the wide text back to the row.
    View->GetInplaceEditor()->SetModified(true);
    EXPECT_TRUE(View->HideEditor());
    EXPECT_EQ(Name->GetText(), u"\u4e2d");
}

// Tests the mask object on its own, with no window. Each case fits a raw value for editing, reads
// back the stored value and asks whether the text is complete.
TEST(EditMask, PlacesTakeWhatTheirKindAllows) {
    struct TCase {
        const char16_t* Mask;
        const char16_t* Value;
        const char16_t* Shown;     // the value fitted for editing
        const char16_t* Stored;    // what the edited text stands for
        bool Complete;
    };
    // Per the table, '>' and '<' set the case of the letters that follow, 'L' and 'l' take
    // letters, '0' and '9' take digits, and other characters are literals. Fit shows each empty
    // place as '_'. ValueOf turns each '_' into a space, and an all-blank text gives "". For
    // example, ">LL-0000" with "FP-12" shows "FP-12__", stores "FP-12  " and is incomplete. Fit
    // does not skip the letter places to put "1234" into the digits.
    const TCase cases[] = {
        {u">LL-0000", u"fp1234", u"FP-1234", u"FP-1234", true},
        {u">LL-0000", u"FP-12", u"FP-12__", u"FP-12  ", false},
        {u">LL-0000", u"", u"__-____", u"", false},
        {u">LL-0000", u"1234", u"__-____", u"", false},        // digits do not fit letters
        {u"999.999", u"12.5", u"12_.5__", u"12 .5  ", true},  // a literal typed skips to it
        {u"999.999", u"12 .5  ", u"12_.5__", u"12 .5  ", true},  // a stored value goes back place by place
        {u"<ll\\0a", u"AB0x", u"ab0x", u"ab0x", true},      // "\" makes the digit a literal
        {u"cC", u"-", u"-_", u"- ", false},
        {u"", u"any", u"", u"", true},
    };
    for (const TCase& c : cases) {
        // The stored value and completeness come from the fitted text, not from the raw value. The
        // mask and value are streamed with every failure so the failing case can be found.
        const TdxEditMask mask(c.Mask);
        const std::u16string shown = mask.Fit(c.Value);
        EXPECT_EQ(shown, c.Shown) << rtl::Utf16ToUtf8(c.Mask) << " " << rtl::Utf16ToUtf8(c.Value);
        EXPECT_EQ(mask.ValueOf(shown), c.Stored) << rtl::Utf16ToUtf8(c.Mask) << " " << rtl::Utf16ToUtf8(c.Value);
        EXPECT_EQ(mask.IsComplete(shown), c.Complete) << rtl::Utf16ToUtf8(c.Mask) << " " << rtl::Utf16ToUtf8(c.Value);
    }
    // Typing refuses what fits no place from the caret on; blanking leaves the literals.
    const TdxEditMask mask(u"0-0");
    // With mask "0-0", Type returns the caret after the place it filled, or -1 if it refused the
    // character. 'x' at 0 is refused and the text stays "_-_". '4' at 0 returns 1. '5' at 1 passes
    // over the dash to place 2 and returns 3. At 3 there is no place left, so -1. Blank(0, 3) then
    // empties the digits while the dash stays.
    std::u16string shown = mask.Fit(u"");
    EXPECT_EQ(mask.Type(shown, 0, u'x'), -1);
    EXPECT_EQ(shown, u"_-_");
    EXPECT_EQ(mask.Type(shown, 0, u'4'), 1);
    EXPECT_EQ(mask.Type(shown, 1, u'5'), 3);
    EXPECT_EQ(mask.Type(shown, 3, u'6'), -1);
    mask.Blank(shown, 0, 3);
    EXPECT_EQ(shown, u"_-_");
}

// Fixture that gives Name the mask ">LL-0000" and an empty value. Exceptions the application
// catches are logged as "error ...", so a refused value shows up in Log. The destructor removes
// the handler so it cannot write to the Log of a destroyed fixture.
class InspectorMask : public Inspector {
protected:
    void SetUp() override {
        Inspector::SetUp();
        vcl::Application().OnException = [this](vcl::TObject*, const std::exception& e) { Log.Add(std::string("error ") + e.what()); };
        Name->SetEditMask(u">LL-0000");
        Name->SetText(u"");
    }
    ~InspectorMask() override { vcl::Application().OnException = nullptr; }
};

TEST_F(InspectorMask, AMaskRowTakesOnlyWhatItsMaskAllowsAndRefusesAnUnfinishedValue) {
    User.Click(ValuePoint(Name));
    ASSERT_TRUE(View->GetEditing());
    auto* editor = dynamic_cast<TdxInspectorMaskEdit*>(View->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    // An editor opened on an empty masked value reports empty wide text.
    EXPECT_EQ(editor->GetEditingTextW(), u"");
    // Digits do not fit the letters, the dash is passed over, letters turn to capitals.
    User.Type("7fp-12!34");
    // For the typed "7fp-12!34": '7' and '!' are refused, "fp" become capitals, and the typed dash
    // moves onto the literal, giving "FP-1234".
    ExpectLooksLike(Form->GetHandle(), "inspector_mask.png");
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(View->GetEditing());
    EXPECT_EQ(Name->GetText(), u"FP-1234");
    // Backspace blanks places; a value with a blank place that must be filled is refused.
    User.Key(os::VK_F2);
    // End and two Backspaces blank the last two digits, giving "FP-12__". Enter is refused, the
    // error names the mask, and HideEditor returns false too. The caret stays on the first blank
    // place, so "56" fills both and the result is "FP-1256".
    User.Key(os::VK_END);
    User.Key(os::VK_BACK);
    User.Key(os::VK_BACK);
    User.Key(os::VK_RETURN);
    EXPECT_TRUE(View->GetEditing());
    EXPECT_EQ(Log.Lines.back(), "error The value does not fill the mask \">LL-0000\"");
    EXPECT_FALSE(View->HideEditor());
    EXPECT_EQ(Name->GetText(), u"FP-1234");
    User.Type("56");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Name->GetText(), u"FP-1256");
    // Clearing everything stores an empty value.
    User.Key(os::VK_F2);
    // Ctrl+A then Delete blanks every place. An all-blank value is stored as empty and accepted,
    // although the mask is not complete.
    User.Key('A', {os::VK_CONTROL});
    User.Key(os::VK_DELETE);
    User.Key(os::VK_RETURN);
    EXPECT_FALSE(View->GetEditing());
    EXPECT_EQ(Name->GetText(), u"");
}

// The plain row's value "7 boards" would be changed by ">LL-0000", because the '7' would be
// refused and the letters made capitals. Storing it unchanged shows the plain row's editor carries
// no mask. Pump lays out the new row before ValuePoint reads its rectangle.
TEST_F(InspectorMask, ThePlainRowAfterAMaskRowEditsWithoutTheMask) {
    auto* plain = View->CreateRow<TdxInspectorRow>();
    plain->SetCaption("Comment");
    Pump();
    User.Click(ValuePoint(Name));
    // "ab1234" becomes "AB-1234": the letters are made capitals and the digits go past the dash
    // into the digit places without a dash being typed.
    User.Type("ab1234");
    User.Key(os::VK_RETURN);
    User.Click(ValuePoint(plain));
    ASSERT_TRUE(View->GetEditing());
    User.Type("7 boards");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(plain->GetText(), u"7 boards");
    EXPECT_EQ(Name->GetText(), u"AB-1234");
}

} // namespace
