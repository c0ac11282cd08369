// The inspector: rows of captions and values edited in place by the editor of each row's kind,
// the buttons of button rows in their three looks, and the editor kinds of the wide switch.
#include "GridTestSupport.h"

#include "grid/dxInspector.h"

namespace {

using namespace grid;
using gridtest::GridTest;
using vcltest::TLog;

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
        File->Buttons() = {{"...", 18}, {"X", 16}};
        File->OnButtonClick = [this](vcl::TObject*, int index) { Log.Add("button " + std::to_string(index)); };
        Chooser = View->CreateRow<TdxInspectorDropDownRow>();
        Chooser->SetCaption("Device");
        Chooser->OnEditButtonClick = [this](vcl::TObject*) { Log.Add("choose"); };
        View->OnEdited = [this](vcl::TObject*, TdxInspectorRow* row) { Log.Add("edited " + row->GetCaption()); };
        Form->Show();
        Pump();
    }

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
    User.Type("x");
    User.Key(os::VK_DOWN);
    EXPECT_EQ(Name->GetText(), u"x");
    EXPECT_EQ(View->GetFocusedRow(), File);
    User.Key(os::VK_RETURN);
    User.Key(os::VK_ESCAPE);
    EXPECT_FALSE(View->GetEditing());
    EXPECT_EQ(File->GetText(), u"/firmware/boot.hex");
}

TEST_F(Inspector, AButtonRowsButtonsAndClickKeyRaiseItsEvent) {
    File->SetClickKey(vcl::ShortCut(os::VK_RETURN, {vcl::ssCtrl}));
    User.Click(ValuePoint(File));
    auto* editor = dynamic_cast<TdxInspectorButtonEdit*>(View->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    ExpectLooksLike(Form->GetHandle(), "inspector.png");
    const vcl::TRect second = editor->GetButtonRect(1);
    User.Click(editor->ClientToScreen(vcl::Point(second.left + 3, second.top + 3)));
    User.Key(os::VK_RETURN, {os::VK_CONTROL});
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"button 1", "button 0"}));
    EXPECT_TRUE(View->GetEditing());
    User.Key(os::VK_END);
    User.Type("!");
    EXPECT_EQ(editor->GetEditingText(), "/firmware/boot.hex!");
}

TEST_F(Inspector, HiddenCursorAndButtonOnlyRowsTakeNoTyping) {
    struct TCase {
        bool ButtonOnly;
        bool HideCursor;
        TdxButtonViewStyle Style;
        bool TextArea;
    };
    const TCase cases[] = {
        {false, true, TdxButtonViewStyle::bvsHideCursor, true},
        {true, false, TdxButtonViewStyle::bvsButtonOnly, false},
        {true, true, TdxButtonViewStyle::bvsButtonOnly, false},
    };
    for (const TCase& c : cases) {
        File->SetButtonOnly(c.ButtonOnly);
        File->SetHideEditCursor(c.HideCursor);
        View->SetFocusedRow(File);
        View->SetFocus();
        User.Key(os::VK_F2);
        auto* editor = dynamic_cast<TdxInspectorButtonEdit*>(View->GetInplaceEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetSettings().ViewStyle, c.Style);
        EXPECT_FALSE(editor->IsTextEntry());
        User.Type("abc");
        EXPECT_EQ(editor->GetEditingText(), "/firmware/boot.hex");
        // Only the buttons: they share the editor's width.
        EXPECT_EQ(editor->GetButtonRect(0).left == 0, !c.TextArea);
        User.Key(os::VK_ESCAPE);
    }
}

TEST_F(Inspector, ADropDownRowsButtonAndAReadOnlyRow) {
    User.Click(ValuePoint(Chooser));
    auto* editor = dynamic_cast<TdxInplaceDropDownEdit*>(View->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    const vcl::TRect button = editor->GetButtonRect();
    User.Click(editor->ClientToScreen(vcl::Point(button.left + 2, button.top + 2)));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"choose"}));
    User.Key(os::VK_ESCAPE);
    Name->SetReadOnly(true);
    User.Click(ValuePoint(Name));
    ASSERT_TRUE(View->GetEditing());
    User.Type("zz");
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Name->GetText(), u"U12");
}

class TWideRowEdit : public TdxInspectorMaskEdit {
public:
    using TdxInspectorMaskEdit::TdxInspectorMaskEdit;
};

TEST_F(Inspector, TheWideSwitchChoosesTheRegisteredKindsOfMaskAndButtonRows) {
    SetWideEditorClasses({nullptr, nullptr, nullptr, EditClassOf<TWideRowEdit>(), nullptr});
    struct TRestore {
        ~TRestore() { SetWideEditorClasses({}); }
    } restore;
    EXPECT_EQ(Name->GetEditorClass(), EditClassOf<TdxInspectorMaskEdit>());
    View->SetEnableUnicodeSupport(true);
    EXPECT_EQ(Name->GetEditorClass(), EditClassOf<TWideRowEdit>());
    // A button row without a registered wide kind keeps the pack's; a row of no inspector too.
    EXPECT_EQ(File->GetEditorClass(), EditClassOf<TdxInspectorButtonEdit>());
    auto* loose = vcl::Create<TdxInspectorMaskRow>(Form);
    EXPECT_FALSE(loose->IsWide());
    EXPECT_EQ(loose->GetEditorClass(), EditClassOf<TdxInspectorMaskEdit>());
    // The row's text passes unchanged both ways.
    Name->SetText(u"\u03a9-\u00fc");
    View->SetFocusedRow(Name);
    ASSERT_TRUE(View->ShowEditor());
    EXPECT_NE(dynamic_cast<TWideRowEdit*>(View->GetInplaceEditor()), nullptr);
    EXPECT_EQ(View->GetInplaceEditor()->GetEditingTextW(), u"\u03a9-\u00fc");
    View->GetInplaceEditor()->SetEditingTextW(u"\u4e2d");
    View->GetInplaceEditor()->SetModified(true);
    EXPECT_TRUE(View->HideEditor());
    EXPECT_EQ(Name->GetText(), u"\u4e2d");
}

} // namespace
