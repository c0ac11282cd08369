// Options pages: the modified question asked of the controls, loading and accepting values, the
// page the module makes for the host, the holder panel on a page, and the document options view.
#include "ViewsTestSupport.h"

namespace viewstest {
namespace {

using gorvik::TOptionsForm;

// A page of three value controls: one on the form, two in a group panel, then one more on the form.
class TTestOptionsForm : public TOptionsForm {
public:
    // Every control is owned by the form, but Inner1 and Inner2 are parented to Group, which gives
    // the modified question a nested level to walk.
    explicit TTestOptionsForm(vcl::TComponent* owner) : TOptionsForm(owner) {
        Top = Add(this);
        Group = vcl::Create<vcl::TPanel>(this);
        Group->SetParent(this);
        Inner1 = Add(Group);
        Inner2 = Add(Group);
        Bottom = Add(this);
    }

    // The owner is always the form, even when the parent is the group, so freeing the form frees
    // every control.
    TValueControl* Add(vcl::TWinControl* parent) {
        auto* control = vcl::Create<TValueControl>(this);
        control->SetParent(parent);
        return control;
    }
    // Creation order, which is not the order in which the modified question visits the controls.
    std::vector<TValueControl*> Controls() const { return {Top, Inner1, Inner2, Bottom}; }

    // What loading puts into the controls; a page that marks itself modified while loading.
    int LoadedValue = 5;
    // When set, DoLoadValues marks the page modified from inside loading, so
    // SetModifiedWhileLoadingIsIgnored can check that the mark does not survive.
    bool MarkModifiedWhileLoading = false;
    int SaveCount = 0;

    TValueControl* Top;
    vcl::TPanel* Group;
    TValueControl* Inner1;
    TValueControl* Inner2;
    TValueControl* Bottom;

protected:
    // Controls start with Accepted 0, so a Value of 5 alone would read as modified;
    // LoadedValuesCountAsUnchanged reads false only if loading also accepts the values after this
    // step.
    void DoLoadValues() override {
        for (TValueControl* control : Controls())
            control->Value = LoadedValue;
        if (MarkModifiedWhileLoading)
            SetModifiedFlag(true);
    }
    void DoSaveValues() override { ++SaveCount; }
    // The value 15 differs from the base's -1, so FlagsOfThePageAndOfTheBase can tell whether the
    // override answered.
    int32_t DoGetPageFlags() override { return 15; }
};

// The argument is ignored and the form gets no owner, which the module test checks with GetOwner()
// == nullptr.
rtl::TObject* MakeTestOptionsForm(rtl::TObject*) {
    return new TTestOptionsForm(nullptr);
}

// A plain form lacks the options-page operations, so a page made from it answers E_UNEXPECTED.
rtl::TObject* MakePlainForm(rtl::TObject*) {
    return new vcl::TForm(nullptr);
}

// Fails the current test if GetModified does not return S_OK, and turns the BOOL32 into a bool.
bool Modified(gorvik::IOptionsPage* page) {
    rtl::BOOL32 modified = rtl::kFalse32;
    EXPECT_EQ(page->GetModified(modified), rtl::S_OK);
    return rtl::FromBool32(modified);
}

class OptionsFormTest : public ViewsTest {
protected:
    // Each test gets a fresh form, freed in the destructor.
    OptionsFormTest() : Form(new TTestOptionsForm(nullptr)) {}
    ~OptionsFormTest() override { vcl::FreeObject(Form); }
    TTestOptionsForm* Form;
};

TEST_F(OptionsFormTest, LoadedValuesCountAsUnchanged) {
    ASSERT_EQ(Form->LoadValues(), rtl::S_OK);
    for (TValueControl* control : Form->Controls())
        EXPECT_EQ(control->Value, 5);
    EXPECT_FALSE(Modified(Form));
    EXPECT_FALSE(Form->Reloading);
}

// Asked is reset after loading, so only the questions asked by Modified are counted.
TEST_F(OptionsFormTest, TheQuestionStopsAtTheChangedControl) {
    Form->LoadValues();
    for (TValueControl* control : Form->Controls())
        control->Asked = 0;
    Form->Inner1->Value = 6;
    EXPECT_TRUE(Modified(Form));
    // Depth first: the form's own controls, then the group's, stopping at the changed one.
    EXPECT_EQ(Form->Top->Asked, 1);
    // Bottom is asked even though it was created after the group, because the form's direct
    // controls are asked before the group's.
    EXPECT_EQ(Form->Bottom->Asked, 1);
    EXPECT_EQ(Form->Inner1->Asked, 1);
    EXPECT_EQ(Form->Inner2->Asked, 0) << "the control after the changed one is not asked";
}

TEST_F(OptionsFormTest, SetModifiedMarksAndAccepts) {
    Form->LoadValues();
    // 1 marks the page modified while every control is still unchanged.
    ASSERT_EQ(Form->SetModified(1), rtl::S_OK);
    EXPECT_TRUE(Modified(Form)) << "marked without any control changed";
    Form->Bottom->Value = 9;
    Form->Inner2->Value = 8;
    // 0 accepts the current values, so Bottom's 9 and Inner2's 8 become their Accepted values and
    // the page reads unchanged.
    ASSERT_EQ(Form->SetModified(0), rtl::S_OK);
    EXPECT_EQ(Form->Bottom->Accepted, 9);
    EXPECT_EQ(Form->Inner2->Accepted, 8);
    EXPECT_FALSE(Modified(Form));
}

// SetModifiedFlag(true) called inside DoLoadValues must leave ModifiedFlag false once LoadValues
// returns.
TEST_F(OptionsFormTest, SetModifiedWhileLoadingIsIgnored) {
    Form->MarkModifiedWhileLoading = true;
    Form->LoadValues();
    EXPECT_FALSE(Form->ModifiedFlag);
    EXPECT_FALSE(Modified(Form));
}

TEST_F(OptionsFormTest, FlagsOfThePageAndOfTheBase) {
    int32_t flags = 0;
    Form->GetPageFlags(flags);
    EXPECT_EQ(flags, 15);
    // A bare TOptionsForm answers -1, uses the parent font and is not scaled; the test owns it and
    // frees it at the end.
    TOptionsForm* base = new TOptionsForm(nullptr);
    base->GetPageFlags(flags);
    EXPECT_EQ(flags, -1);
    EXPECT_TRUE(base->GetParentFont());
    EXPECT_FALSE(base->GetScaled());
    base->Free();
}

// The holder panel's switch has the number of the modified question: a page with a holder must
// neither read as modified nor lose the acceptance of the controls after it.
TEST_F(OptionsFormTest, AHolderPanelOnAPageIsNeverAskedTheModifiedQuestion) {
    // The page is freed when it goes out of scope; the holder is created first, so it is the
    // page's first control.
    vcl::TOwned<TOptionsForm> page(new TOptionsForm(nullptr));
    auto* holder = vcl::Create<gorvik::TExternalFormComponent>(page.get());
    holder->SetParent(page.get());
    // The value control is owned by Form but parented to the page, so the page asks it the
    // modified question after the holder.
    TValueControl* after = Form->Add(page.get());
    ASSERT_EQ(page->GetControl(0), holder) << "the holder comes before the value control";
    ASSERT_EQ(page->LoadValues(), rtl::S_OK);
    EXPECT_FALSE(Modified(page.get()));
    // PaintThrough would be set if the modified question had reached the holder as its message.
    EXPECT_FALSE(holder->PaintThrough) << "the question did not reach the holder's switch";
    // Accepts is 1, which shows that the acceptance in LoadValues went past the holder to the
    // control after it.
    EXPECT_EQ(after->Accepts, 1) << "acceptance reaches the control after the holder";
    after->Value = 3;
    EXPECT_TRUE(Modified(page.get()));

    // Sent directly, XPM_MODIFIED still answers 1, like the paint-through switch.
    EXPECT_EQ(holder->Perform(gorvik::XPM_MODIFIED, 1, 0), 1) << "the switch itself still answers";
}

// ---- Pages made by the module -----------------------------------------------------------------------

class OptionsPageTest : public ViewsTest {};

TEST_F(OptionsPageTest, TheModuleFindsThePageIgnoringCase) {
    // The page is registered as "General" and is asked for as "general", so the lookup must ignore
    // case.
    ComPtr<TViewsModule> module = TViewsModule::Create(Host->Client(), {{"General", &MakeTestOptionsForm}});
    ComPtr<gorvik::IOptionsPage> page;
    ASSERT_EQ(module->CreateOptionsPage(u"general", page.put()), rtl::S_OK);
    ASSERT_TRUE(page);
    ComPtr<gorvik::IExternalForm> external = page.As<gorvik::IExternalForm>();
    ASSERT_TRUE(external);
    std::u16string caption;
    EXPECT_EQ(external->GetCaption(caption), rtl::S_OK);

    // The static_cast assumes that the module's pages are TOptionsPage objects; the dynamic_cast
    // then checks that the form made is the test's form.
    auto* pageObject = static_cast<gorvik::TOptionsPage*>(page.get());
    auto* form = dynamic_cast<TTestOptionsForm*>(pageObject->GetForm());
    ASSERT_NE(form, nullptr);
    // The form has no owner, so the page is what frees it, as ThePageFreesItsFormWithIt shows.
    EXPECT_TRUE(pageObject->FreeAtOnce);
    EXPECT_EQ(form->GetOwner(), nullptr);

    ASSERT_EQ(page->LoadValues(), rtl::S_OK);
    EXPECT_FALSE(Modified(page.get()));
    form->Top->Value = 1;
    EXPECT_TRUE(Modified(page.get()));
    page->SaveValues();
    EXPECT_EQ(form->SaveCount, 1);
    int32_t flags = 0;
    page->GetPageFlags(flags);
    EXPECT_EQ(flags, 15);
    EXPECT_EQ(page->SetDefaults(), rtl::S_OK);
    EXPECT_EQ(page->PageHook(), rtl::S_OK);

    ComPtr<gorvik::IOptionsPage> missing;
    // An unknown name still returns S_OK and leaves the page empty.
    EXPECT_EQ(module->CreateOptionsPage(u"Other", missing.put()), rtl::S_OK);
    EXPECT_FALSE(missing);
}

TEST_F(OptionsPageTest, ThePageFreesItsFormWithIt) {
    bool freed = false;
    // Resetting the page must free the form too, which shows in the flag set by TFlaggedForm's
    // destructor.
    ComPtr<gorvik::IOptionsPage> page(gorvik::TOptionsPage::Create(new TFlaggedForm(nullptr, &freed)).get());
    page.reset();
    EXPECT_TRUE(freed);
}

TEST_F(OptionsPageTest, APageOfAFormWithoutPageOperationsFails) {
    ComPtr<TViewsModule> module = TViewsModule::Create(Host->Client(), {{"Plain", &MakePlainForm}});
    ComPtr<gorvik::IOptionsPage> page;
    ASSERT_EQ(module->CreateOptionsPage(u"Plain", page.put()), rtl::S_OK);
    rtl::BOOL32 modified = rtl::kTrue32;
    EXPECT_EQ(page->GetModified(modified), rtl::E_UNEXPECTED);
    EXPECT_EQ(page->LoadValues(), rtl::E_UNEXPECTED);
}

TEST_F(OptionsPageTest, APageWithoutFormAnswersTheDefaults) {
    // A page with no form answers not modified, flags -1, and S_OK for SaveValues.
    ComPtr<gorvik::IOptionsPage> page(gorvik::TOptionsPage::Create(nullptr).get());
    EXPECT_FALSE(Modified(page.get()));
    int32_t flags = 0;
    page->GetPageFlags(flags);
    EXPECT_EQ(flags, -1);
    EXPECT_EQ(page->SaveValues(), rtl::S_OK);
}

// ---- The document options view ------------------------------------------------------------------------

class TTestDocumentOptionsForm : public gorvik::TDocumentOptionsForm {
public:
    explicit TTestDocumentOptionsForm(vcl::TComponent* owner) : TDocumentOptionsForm(owner) {}
    // These overrides record their calls in Trace, while GetState answers true and GetValue
    // answers the length of the name, so "Four" gives 4.
    void SetOptionsText(const std::string& text) override { Trace.push_back("Text " + text); }
    bool GetState() override { return true; }
    void Action3() override { Trace.push_back("Action3"); }
    void SetValuePair(const std::string& name, const std::string& value) override {
        Trace.push_back(name + "=" + value);
    }
    int32_t GetValue(const std::string& name) override { return static_cast<int32_t>(name.size()); }
    std::vector<std::string> Trace;
};

rtl::TObject* MakeDocumentOptionsForm(rtl::TObject*) {
    return new TTestDocumentOptionsForm(nullptr);
}

TEST_F(OptionsPageTest, TheDocumentOptionsViewPassesTheNineOperationsOn) {
    ComPtr<TViewsModule> module = TViewsModule::Create(Host->Client());
    ComPtr<gorvik::IDocumentOptionsView> view;
    // DocumentOptionsForm is still null, so no form is made and the view stays empty while the
    // call returns S_OK.
    ASSERT_EQ(module->CreateDocumentOptionsView(u"VIEWDOC", view.put()), rtl::S_OK);
    EXPECT_FALSE(view) << "the module makes no document options form";

    module->DocumentOptionsForm = &MakeDocumentOptionsForm;
    ASSERT_EQ(module->CreateDocumentOptionsView(u"VIEWDOC", view.put()), rtl::S_OK);
    ASSERT_TRUE(view);
    auto* object = static_cast<gorvik::TDocumentOptionsView*>(view.get());
    auto* form = static_cast<TTestDocumentOptionsForm*>(object->OptionsForm);
    // The form's View points back at the view object that wraps it.
    EXPECT_EQ(form->View, static_cast<gorvik::TExternalForm*>(object));

    // The UTF-16 text reaches the form as a std::string that must equal "Größe" in the trace.
    view->SetOptionsText(u"Größe");
    rtl::BOOL32 state = rtl::kFalse32;
    view->GetState(state);
    EXPECT_EQ(state, rtl::kTrue32);
    // GetState2 and Action1 are not overridden here: GetState2 reads false and Action1 leaves no
    // trace.
    view->GetState2(state);
    EXPECT_EQ(state, rtl::kFalse32);
    view->Action1();
    view->Action3();
    view->SetValuePair("Key", "Value");
    int32_t value = 0;
    view->GetValue("Four", value);
    EXPECT_EQ(value, 4);
    // Only the three overridden calls that record appear, in the order they were made.
    EXPECT_EQ(form->Trace, (std::vector<std::string>{"Text Größe", "Action3", "Key=Value"}));
}

} // namespace
} // namespace viewstest
