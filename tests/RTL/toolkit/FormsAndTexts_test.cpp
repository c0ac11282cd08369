// Texts of form resources translated by the host, the host's font on controls made at run time,
// locale fonts on inserted components, and hints that feed the host's dynamic help.
#include "ToolkitTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Help.h"
#include "RTL/Rt_forms.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include <filesystem>

namespace gorvik {
namespace {

using toolkittest::ToolkitTest;

// The translation context comes from this class name without its T, "TranslatedForm", not from the
// instance name TranslatedForm1 that ReadForm sets.
class TTranslatedForm : public vcl::TForm {
public:
    using vcl::TForm::TForm;
};

class TranslatedTexts : public ToolkitTest {
protected:
    TranslatedTexts() {
        OfferTranslations();
        // A key is the property name, a dot and the text in single quotes, with inner quotes
        // doubled as in Don''t; the form's empty hint is looked up as Hint.''.
        Translations->Table[{u"TranslatedForm", u"Caption.'Options'"}] = u"Optionen";
        Translations->Table[{u"TranslatedForm", u"Caption.'Cancel'"}] = u"Abbrechen";
        Translations->Table[{u"TranslatedForm", u"Caption.'Don''t ask'"}] = u"Nicht fragen";
        Translations->Table[{u"TranslatedForm", u"Hint.''"}] = u"Formularhilfe";
    }

    // Reads the form as its resource would: its caption, then a button with its name and caption.
    void ReadForm(const std::string& buttonCaption) {
        Form = vcl::CreateOwned<TTranslatedForm>();
        Button = vcl::Create<vcl::TButton>(Form.get());
        vcl::TReader reader(Form.get());
        // The outer ReadComponent starts the loading depth and the form's context; the nested read
        // for the button must change neither.
        reader.ReadComponent(Form.get(), [&] {
            Form->SetName("TranslatedForm1");
            reader.ReadString(Form.get(), "Caption", "Options");
            reader.ReadComponent(Button, [&] {
                Button->SetName("CancelButton");
                Button->SetParent(Form.get());
                EXPECT_EQ(LoadingDepth(), 1) << "nested reads are not counted again";
                EXPECT_EQ(TranslationContext(), "TranslatedForm") << "nested reads keep the form's context";
                reader.ReadString(Button, "Caption", buttonCaption);
            });
        });
        // EndLoad finishes the read; the form's own hint is looked up before its context ends.
        reader.EndLoad();
    }

    vcl::TOwned<TTranslatedForm> Form;
    vcl::TButton* Button = nullptr;
};

TEST_F(TranslatedTexts, WithLocalizedDialogsTheTextsAreTranslatedUnderTheFormsName) {
    Host->Preferences().UseLocalizedDialogs = true;
    InitializeFormsUnit();
    ReadForm("Cancel");
    EXPECT_EQ(Form->GetCaption(), "Optionen");
    EXPECT_EQ(Button->GetCaption(), "Abbrechen");
    // The button's hint stays empty because no key exists for it, while the form's empty hint has
    // an entry.
    EXPECT_EQ(Button->GetHint(), "");
    EXPECT_EQ(Form->GetHint(), "Formularhilfe") << "a named component's own hint is looked up";
    // The manager is given the form's context and then an empty one when the form is done.
    EXPECT_EQ(Translations->FormContexts, (std::vector<std::u16string>{u"TranslatedForm", u""}));
    EXPECT_EQ(TranslationContext(), "");
    EXPECT_EQ(LoadingDepth(), 0);
}

TEST_F(TranslatedTexts, WithoutLocalizedDialogsACaptionKeepsItsTextAndShowsTheTranslationAsHint) {
    InitializeFormsUnit();
    ReadForm("Cancel");
    EXPECT_EQ(Button->GetCaption(), "Cancel");
    EXPECT_EQ(Button->GetHint(), "Abbrechen");
    // ShowHint is switched on so the translation shown as a hint can appear.
    EXPECT_TRUE(Button->GetShowHint());
    EXPECT_EQ(Form->GetCaption(), "Options");
}

TEST_F(TranslatedTexts, QuotesInsideTheKeyAreDoubledAndUnknownTextsStayAsTheyAre) {
    Host->Preferences().UseLocalizedDialogs = true;
    InitializeFormsUnit();
    ReadForm("Don't ask");
    EXPECT_EQ(Button->GetCaption(), "Nicht fragen");
    // Close has no entry, so its caption is left as read.
    ReadForm("Close");
    EXPECT_EQ(Button->GetCaption(), "Close");
    EXPECT_EQ(Translations->Asked.back(), (std::pair<std::u16string, std::u16string>{u"TranslatedForm", u"Hint.''"}))
        << "the form's own hint is looked up before its context ends";
}

TEST_F(TranslatedTexts, AReadThatFailsLeavesTheReadingStateAsItWas) {
    InitializeFormsUnit();
    Form = vcl::CreateOwned<TTranslatedForm>();
    {
        vcl::TReader reader(Form.get());
        // Reading an unknown property makes ReadComponent throw EReadError; the reader's scope
        // ends before the checks.
        EXPECT_THROW(reader.ReadComponent(Form.get(), [&] { reader.ReadString(Form.get(), "NoSuchText", "x"); }),
                     rtl::EReadError);
    }
    // Depth and context are both restored after the failed read.
    EXPECT_EQ(LoadingDepth(), 0);
    EXPECT_EQ(TranslationContext(), "");
    Host->Preferences().UseLocalizedDialogs = true;
    ReadForm("Cancel");
    EXPECT_EQ(Button->GetCaption(), "Abbrechen") << "later forms are translated again";
}

TEST_F(TranslatedTexts, APanelStartsWithoutItsParentsBackground) {
    InitializeFormsUnit();
    auto panel = vcl::CreateOwned<vcl::TPanel>();
    panel->SetParentBackground(true);
    vcl::TReader reader(panel.get());
    // While the panel is being read, ParentBackground is off even though it was set on just
    // before.
    reader.ReadComponent(panel.get(), [&] { EXPECT_FALSE(panel->GetParentBackground()); });
}

// ---- Fonts ---------------------------------------------------------------------------------------------

TEST_F(ToolkitTest, AControlMadeAtRunTimeOnABaseFormGetsTheHostsFontUnlessItHasItsOwn) {
    InitializeFormsUnit();
    auto form = vcl::CreateOwned<TFormWithHelp>();
    // UseHostFont is on for TFormWithHelp without being set.
    ASSERT_TRUE(form->UseHostFont);
    auto* panel = vcl::Create<vcl::TPanel>(form.get());
    panel->SetParent(form.get());
    auto* button = vcl::Create<vcl::TButton>(form.get());
    button->SetParent(panel);
    // Tahoma is the host's font here, reaching the button through its panel.
    EXPECT_EQ(button->GetFont()->GetName(), "Tahoma") << "it follows its parent's font";

    // A font of its own stays, set before the control is placed, after it, or on a control whose
    // parent reaches the form only later.
    auto* before = vcl::Create<vcl::TButton>(form.get());
    before->GetFont()->SetName("Courier New");
    before->SetParent(panel);
    auto* after = vcl::Create<vcl::TButton>(form.get());
    after->SetParent(panel);
    after->GetFont()->SetName("Courier New");
    auto* group = vcl::Create<vcl::TPanel>(form.get());
    auto* inGroup = vcl::Create<vcl::TLabel>(group);
    inGroup->SetParent(group);
    inGroup->GetFont()->SetName("Courier New");
    inGroup->GetFont()->SetColor(vcl::clRed);
    auto* plainInGroup = vcl::Create<vcl::TLabel>(group);
    plainInGroup->SetParent(group);
    // The group reaches the form only now, after its labels already have their fonts, so fonts set
    // earlier must survive this step.
    group->SetParent(form.get());
    for (vcl::TControl* control : {static_cast<vcl::TControl*>(before), static_cast<vcl::TControl*>(after),
                                   static_cast<vcl::TControl*>(inGroup)})
        EXPECT_EQ(control->GetFont()->GetName(), "Courier New") << control->ClassName();
    EXPECT_EQ(inGroup->GetFont()->GetColor(), vcl::clRed);
    EXPECT_EQ(plainInGroup->GetFont()->GetName(), "Tahoma") << "the group's own label with its parent's font";

    // A plain form of the toolkit keeps the control's own font.
    auto plain = vcl::CreateOwned<vcl::TForm>();
    auto* other = vcl::Create<vcl::TButton>(plain.get());
    other->GetFont()->SetName("Courier New");
    other->SetParent(plain.get());
    EXPECT_EQ(other->GetFont()->GetName(), "Courier New");
}

TEST_F(ToolkitTest, AnInsertedComponentTakesTheLocaleFontOnlyWithTranslationAndWithoutHostFont) {
    OfferTranslations();
    Host->Preferences().UseSystemLocaleLanguage = true;
    InitializeFormsUnit();
    auto owner = vcl::CreateOwned<vcl::TForm>();
    auto label = vcl::CreateOwned<vcl::TLabel>();

    // While a client is set, the host supplies the font, so UpdateFont is not called.
    owner->InsertComponent(label.get());
    EXPECT_TRUE(Calls("ClientAPI", "UpdateFont").empty()) << "the host supplies a font";

    owner->RemoveComponent(label.get());
    SetClient(nullptr); // no host font without the client; the exports still answer
    owner->InsertComponent(label.get());
    // Without a client, inserting the label asks UpdateFont once, for its one font.
    EXPECT_EQ(Calls("ClientAPI", "UpdateFont").size(), 1u) << "the label's one font";
    owner->RemoveComponent(label.get());

    // Translation is read at start-up, so switching it off needs a shut-down and a new start-up.
    Translations->Active = false;
    FinalizeFormsUnit();
    InitializeFormsUnit();
    // The log is cleared so the earlier UpdateFont call does not count.
    Host->Log().Clear();
    owner->InsertComponent(label.get());
    EXPECT_TRUE(Calls("ClientAPI", "UpdateFont").empty()) << "translation is off";
    owner->RemoveComponent(label.get());
}

// ---- Hints ----------------------------------------------------------------------------------------------

TEST_F(ToolkitTest, AHintOnABaseFormShowsTheControlsTopicInDynamicHelp) {
    std::vector<std::string> addresses;
    // The dynamic-help process records each address it is given and reports S_OK.
    Host->RegisterProcess(kDynamicHelpProcess, [&](const host::THostProcessCall& call) {
        addresses.push_back(call.Parameters);
        return rtl::S_OK;
    });
    const std::string map = HelpTopicMapFileName(ControlHelpFileName());
    // The map file gives topics for Dlg_OkButton and Dlg_Options only.
    frameworktest::WriteWholeFile(map, "Dlg_OkButton=12\nDlg_Options=14\n");
    InitializeFormsUnit();
    auto form = vcl::CreateOwned<TFormWithHelp>();
    auto* panel = vcl::Create<vcl::TPanel>(form.get());
    panel->SetName("Options");
    panel->SetParent(form.get());
    auto* button = vcl::Create<vcl::TButton>(form.get());
    button->SetName("OkButton");
    button->SetParent(panel);
    auto* label = vcl::Create<vcl::TLabel>(form.get());
    label->SetParent(panel);

    // The hint text and canShow must come out of every call unchanged.
    std::string hint = "OK";
    bool canShow = true;
    // The button has its own topic; the unnamed label falls back to its windowed parent, the panel
    // named Options.
    for (vcl::TControl* control : {static_cast<vcl::TControl*>(button), static_cast<vcl::TControl*>(label)}) {
        vcl::THintInfo info;
        info.HintControl = control;
        vcl::Application().OnShowHint(hint, canShow, info);
    }
    auto plain = vcl::CreateOwned<vcl::TForm>();
    auto* stray = vcl::Create<vcl::TButton>(plain.get());
    stray->SetName("OkButton");
    stray->SetParent(plain.get());
    vcl::THintInfo strayInfo;
    strayInfo.HintControl = stray;
    vcl::Application().OnShowHint(hint, canShow, strayInfo);
    // The map file is removed before the assertions, so a failed ASSERT does not leave it behind.
    std::filesystem::remove(map);

    EXPECT_EQ(hint, "OK");
    EXPECT_TRUE(canShow);
    // Two addresses come from the base form's controls; the same-named button on a plain form adds
    // none.
    ASSERT_EQ(addresses.size(), 2u) << "a control on a plain form shows no help";
    EXPECT_TRUE(addresses[0].ends_with("::/Dlg_OkButton.htm")) << addresses[0];
    EXPECT_TRUE(addresses[1].ends_with("::/Dlg_Options.htm")) << "a label's windowed parent: " << addresses[1];
}

} // namespace
} // namespace gorvik
