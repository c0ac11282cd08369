/*
 * Connects the module's options forms to the host's options interfaces. The two wrapper functions
 * turn a made object into a TOptionsPage or a TDocumentOptionsView; an object of the wrong kind is
 * freed and the wrapper raises. TOptionsPage passes each page call on to its form's own
 * IOptionsPage. TOptionsForm carries out those calls through replaceable Do steps, and learns
 * whether the page changed by sending XPM_MODIFIED over its control tree. TDocumentOptionsView
 * passes its nine calls on to a TDocumentOptionsForm, with each call wrapped in SafeCall. The
 * wrappers are reachable only between InitializeOptionsPagesUnit and FinalizeOptionsPagesUnit.
 */
#include "RTL/RT_OptionsPages.h"

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

namespace gorvik {

namespace {

// Whether the control holds an external form: its switch of the same number is no answer.
bool IsExternalFormHolder(vcl::TControl* control) {
    return dynamic_cast<IExternalFormHolder*>(control) != nullptr;
}

// Depth first: every child of the container is asked, then every child container is walked;
// true as soon as one answered non-zero.
bool BroadcastOver(vcl::TWinControl* container, vcl::TMessage& message) {
    // Asks all direct children before walking into any of them, so a direct child's answer wins
    // over a grandchild's. A child container is asked itself in the first loop and walked in the
    // second.
    const int count = container->GetControlCount();
    for (int i = 0; i < count; ++i) {
        vcl::TControl* child = container->GetControl(i);
        if (IsExternalFormHolder(child))
            continue;
        // Result is overwritten by each control asked. For example, if child A answers 0 and child
        // B answers 1, Result is 1 and the walk stops before any container is entered. If every
        // control answers 0, Result ends at 0.
        message.Result = child->Perform(message.Msg, message.WParam, message.LParam);
        if (message.Result != 0)
            return true;
    }
    for (int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<vcl::TWinControl*>(container->GetControl(i)))
            if (BroadcastOver(child, message))
                return true;
    return false;
}

// Frees a form that no wrapper took.
void FreeUnwrapped(rtl::TObject* form) {
    // Components go through their own Free; any other object is deleted.
    if (auto* component = dynamic_cast<vcl::TComponent*>(form))
        component->Free();
    else
        delete form;
}

rtl::ComPtr<IOptionsPage> WrapOptionsPage(rtl::TObject* made) {
    auto* form = dynamic_cast<vcl::TCustomForm*>(made);
    if (!form) {
        // The class name is taken before freeing, because the object is gone afterwards.
        const std::string name = vcl::ClassNameOf(made);
        FreeUnwrapped(made);
        throw rtl::EInvalidOperation("An options page cannot show a " + name);
    }
    // From here the page holds the form.
    return TOptionsPage::Create(form);
}

rtl::ComPtr<IDocumentOptionsView> WrapDocumentOptionsView(rtl::TObject* made) {
    auto* form = dynamic_cast<TDocumentOptionsForm*>(made);
    if (!form) {
        const std::string name = vcl::ClassNameOf(made);
        FreeUnwrapped(made);
        throw rtl::EInvalidOperation("A document options view cannot show a " + name);
    }
    return TDocumentOptionsView::Create(form);
}

} // namespace

// ---- TOptionsPage --------------------------------------------------------------------------------

rtl::ComPtr<TOptionsPage> TOptionsPage::Create(vcl::TCustomForm* form) {
    return rtl::MakeCounted<TOptionsPage>(form);
}

TOptionsPage::TOptionsPage(vcl::TCustomForm* form) : Implements(form, true) {}

// With no form this gives nullptr, so each forwarded call does nothing and succeeds. A form
// without the interface raises, and ForwardToForm turns that into a failing result.
IOptionsPage* TOptionsPage::FormPage() const {
    if (!Form)
        return nullptr;
    auto* page = dynamic_cast<IOptionsPage*>(Form);
    if (!page)
        throw rtl::Exception("Interface not supported: the form " + Form->ClassName() + " is no options page");
    return page;
}

// Each page operation is the form's own; without a form it does nothing.
template <class... Args>
rtl::HRESULT TOptionsPage::ForwardToForm(rtl::HRESULT (IOptionsPage::*operation)(Args...), Args... args) {
    // A failing result from the form is raised by CheckResult and comes back out of SafeCall as
    // this call's result.
    return rtl::SafeCall([&] {
        if (IOptionsPage* page = FormPage())
            rtl::CheckResult((page->*operation)(args...));
    });
}

rtl::HRESULT TOptionsPage::GetModified(rtl::BOOL32& modified) {
    // Preset so that a page without a form, or a failing call, reports not modified.
    modified = rtl::kFalse32;
    // Args is given explicitly: deduced from the lvalue argument it would be BOOL32, which clashes
    // with the BOOL32& of the member pointer.
    return ForwardToForm<rtl::BOOL32&>(&IOptionsPage::GetModified, modified);
}

rtl::HRESULT TOptionsPage::SetModified(uint8_t modified) {
    return ForwardToForm<uint8_t>(&IOptionsPage::SetModified, modified);
}

rtl::HRESULT TOptionsPage::SaveValues() { return ForwardToForm(&IOptionsPage::SaveValues); }

rtl::HRESULT TOptionsPage::LoadValues() { return ForwardToForm(&IOptionsPage::LoadValues); }

rtl::HRESULT TOptionsPage::GetPageFlags(int32_t& flags) {
    // A page without a form reports -1.
    flags = -1;
    return ForwardToForm<int32_t&>(&IOptionsPage::GetPageFlags, flags);
}

rtl::HRESULT TOptionsPage::SetDefaults() { return ForwardToForm(&IOptionsPage::SetDefaults); }

rtl::HRESULT TOptionsPage::PageHook() { return ForwardToForm(&IOptionsPage::PageHook); }

// ---- TOptionsForm --------------------------------------------------------------------------------

TOptionsForm::TOptionsForm(vcl::TComponent* owner) : TFormWithHelp(owner) {
    SetParentFont(true);
    SetScaled(false);
}

TOptionsForm::~TOptionsForm() = default;

os::LRESULT TOptionsForm::BroadcastModified(os::WPARAM wParam) {
    vcl::TMessage message{XPM_MODIFIED, wParam, 0, 0};
    BroadcastOver(this, message);
    return message.Result;
}

void TOptionsForm::SetModifiedFlag(bool modified) {
    // Controls filled during DoLoadPage may report changes; ignoring them keeps the freshly loaded
    // page unmodified.
    if (Reloading)
        return;
    ModifiedFlag = modified;
    // Clearing the flag also makes every control take its current value as the accepted one, so a
    // later ask starts from here.
    if (!modified)
        AcceptValues();
}

rtl::HRESULT TOptionsForm::GetModified(rtl::BOOL32& modified) {
    modified = rtl::kFalse32;
    return rtl::SafeCall([&] { modified = rtl::ToBool32(DoGetModified()); });
}

rtl::HRESULT TOptionsForm::SetModified(uint8_t modified) {
    return rtl::SafeCall([&] { SetModifiedFlag(modified != 0); });
}

rtl::HRESULT TOptionsForm::SaveValues() {
    return rtl::SafeCall([&] { DoSaveValues(); });
}

rtl::HRESULT TOptionsForm::LoadValues() {
    return rtl::SafeCall([&] { DoLoadPage(); });
}

rtl::HRESULT TOptionsForm::GetPageFlags(int32_t& flags) {
    // Preset to 0 here, although the base DoGetPageFlags gives -1; a failing call leaves 0.
    flags = 0;
    return rtl::SafeCall([&] { flags = DoGetPageFlags(); });
}

rtl::HRESULT TOptionsForm::SetDefaults() {
    return rtl::SafeCall([&] { DoSetDefaults(); });
}

rtl::HRESULT TOptionsForm::PageHook() {
    return rtl::SafeCall([&] { DoPageHook(); });
}

void TOptionsForm::AcceptValues() {
    BroadcastModified(kModifiedAccept);
}

bool TOptionsForm::DoGetModified() {
    if (ModifiedFlag)
        return true;
    // For example, with the flag false and one edit control answering 1 to kModifiedAsk, the page
    // reads as modified.
    return BroadcastModified(kModifiedAsk) != 0;
}

void TOptionsForm::DoSaveValues() {}

void TOptionsForm::DoLoadPage() {
    Reloading = true;
    // Reloading is cleared even when DoLoadValues raises; otherwise every later SetModifiedFlag
    // would be ignored.
    rtl::TScopeExit reloaded([this] { Reloading = false; });
    DoLoadValues();
    // The values just loaded become the accepted ones, so the page reads as unchanged after a
    // load.
    AcceptValues();
}

void TOptionsForm::DoLoadValues() {}

int32_t TOptionsForm::DoGetPageFlags() {
    return -1;
}

void TOptionsForm::DoSetDefaults() {}

void TOptionsForm::DoPageHook() {}

// ---- TDocumentOptionsForm ----------------------------------------------------------------------------

TDocumentOptionsForm::TDocumentOptionsForm(vcl::TComponent* owner) : TServerEditorForm(owner) {}

TDocumentOptionsForm::~TDocumentOptionsForm() = default;

void TDocumentOptionsForm::SetOptionsText(const std::string&) {}

bool TDocumentOptionsForm::GetState() {
    return false;
}

void TDocumentOptionsForm::Action1() {}

void TDocumentOptionsForm::Action2() {}

bool TDocumentOptionsForm::GetState2() {
    return false;
}

void TDocumentOptionsForm::Action3() {}

void TDocumentOptionsForm::Action4() {}

void TDocumentOptionsForm::SetValuePair(const std::string&, const std::string&) {}

int32_t TDocumentOptionsForm::GetValue(const std::string&) {
    return 0;
}

// ---- TDocumentOptionsView ------------------------------------------------------------------------------

rtl::ComPtr<TDocumentOptionsView> TDocumentOptionsView::Create(TDocumentOptionsForm* form) {
    return rtl::MakeCounted<TDocumentOptionsView>(form);
}

// The form gets a pointer back to its view.
TDocumentOptionsView::TDocumentOptionsView(TDocumentOptionsForm* form) : Implements(form, false), OptionsForm(form) {
    if (form)
        form->View = this;
}

// Each view call needs the form. Without one it raises, and SafeCall returns that as a failing
// result.
TDocumentOptionsForm& TDocumentOptionsView::RequireOptionsForm() const {
    if (!OptionsForm)
        throw rtl::EInvalidOperation("The document options view has no options form");
    return *OptionsForm;
}

rtl::HRESULT TDocumentOptionsView::SetOptionsText(const std::u16string& text) {
    return rtl::SafeCall([&] { RequireOptionsForm().SetOptionsText(Narrow(text)); });
}

rtl::HRESULT TDocumentOptionsView::GetState(rtl::BOOL32& state) {
    // Preset so that a failing call leaves the state false.
    state = rtl::kFalse32;
    return rtl::SafeCall([&] { state = rtl::ToBool32(RequireOptionsForm().GetState()); });
}

rtl::HRESULT TDocumentOptionsView::Action1() {
    return rtl::SafeCall([&] { RequireOptionsForm().Action1(); });
}

rtl::HRESULT TDocumentOptionsView::Action2() {
    return rtl::SafeCall([&] { RequireOptionsForm().Action2(); });
}

rtl::HRESULT TDocumentOptionsView::GetState2(rtl::BOOL32& state) {
    state = rtl::kFalse32;
    return rtl::SafeCall([&] { state = rtl::ToBool32(RequireOptionsForm().GetState2()); });
}

rtl::HRESULT TDocumentOptionsView::Action3() {
    return rtl::SafeCall([&] { RequireOptionsForm().Action3(); });
}

rtl::HRESULT TDocumentOptionsView::Action4() {
    return rtl::SafeCall([&] { RequireOptionsForm().Action4(); });
}

rtl::HRESULT TDocumentOptionsView::SetValuePair(const char* name, const char* value) {
    return rtl::SafeCall([&] {
        // Null C strings are passed on as empty strings rather than being turned into std::string.
        RequireOptionsForm().SetValuePair(name ? name : "", value ? value : "");
    });
}

rtl::HRESULT TDocumentOptionsView::GetValue(const char* name, int32_t& value) {
    value = 0;
    // Preset so that a failing call leaves 0.
    return rtl::SafeCall([&] { value = RequireOptionsForm().GetValue(name ? name : ""); });
}

// ---- Unit ------------------------------------------------------------------------------------------------

void InitializeOptionsPagesUnit() {
    // Puts both wrappers where the rest of the module looks for them. Until then no wrapping is
    // set up here.
    OptionsFormWrappers().WrapOptionsPage = &WrapOptionsPage;
    OptionsFormWrappers().WrapDocumentOptionsView = &WrapDocumentOptionsView;
}

void FinalizeOptionsPagesUnit() {
    // Resets both wrapper slots to a default-constructed TOptionsFormWrappers.
    OptionsFormWrappers() = TOptionsFormWrappers();
}

} // namespace gorvik
