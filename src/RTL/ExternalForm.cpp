/*
 * Shows another module's form inside a panel by driving it through IExternalForm. SetExternalForm
 * lets the previous form release its window, takes the new form's caption and rebuilds the panel's
 * window; CreateWnd then shows the form in the new window, and SetBounds keeps it at the panel's
 * full size. Activation and focus reach the form through ActivateForm, dialog codes are answered
 * by the form's own window, and a Tab is forwarded to the parent form, with Forwarding guarding
 * against re-entry. Failing results become exceptions through CheckResult, except while the panel
 * is going away, where they are dropped.
 */
#include "RTL/ExternalForm.h"

#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_WindowHelpers.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Windowing.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

namespace gorvik {

TExternalFormComponent::TExternalFormComponent(vcl::TComponent* owner) : vcl::TPanel(owner) {
    SetBevelOuter(vcl::TBevelCut::bvNone);
    SetTabStop(true);
}

TExternalFormComponent::~TExternalFormComponent() {
    // A panel freed without Free still lets go of its form.
    if (ExternalForm)
        DropExternalForm();
}

// Lets go of the form before the base class's teardown; the null check makes the destructor's
// second attempt do nothing.
void TExternalFormComponent::BeforeDestruction() {
    if (ExternalForm)
        DropExternalForm();
    vcl::TPanel::BeforeDestruction();
}

void TExternalFormComponent::DropExternalForm() {
    // The panel is going: a failing form is let go all the same (its error stays with the thread).
    const rtl::ComPtr<IExternalForm> form = ExternalForm;
    static_cast<void>(form->HideForm());
    static_cast<void>(form->ReleaseWindow());
    static_cast<void>(form->SetHolder(nullptr));
    ExternalForm.reset();
}

rtl::HRESULT TExternalFormComponent::GetHandle(os::HWND& handle) {
    // Cleared first, so the caller sees 0 if the call fails before the handle is read.
    handle = nullptr;
    return rtl::SafeCall([&] { handle = GetWindowHandle(); });
}

rtl::HRESULT TExternalFormComponent::SetDialogHandle(os::HWND handle) {
    return rtl::SafeCall([&] { vcl::Application().SetDialogHandle(handle); });
}

void TExternalFormComponent::ActivateForm() {
    if (ExternalForm)
        rtl::CheckResult(ExternalForm->FocusForm());
    if (OnActivateForm)
        OnActivateForm(this);
}

void TExternalFormComponent::SetExternalForm(IExternalForm* form) {
    // Nothing happens for the same pointer, or for two different interface pointers that
    // SameObject finds to be one object.
    if (ExternalForm.get() == form || (ExternalForm && form && rtl::SameObject(ExternalForm.get(), form)))
        return;
    if (ExternalForm)
        rtl::CheckResult(ExternalForm->ReleaseWindow());
    ExternalForm = form;
    if (!form)
        return;
    std::u16string caption;
    rtl::CheckResult(form->GetCaption(caption));
    SetCaption(rtl::Utf16ToUtf8(caption));
    // The panel's window is made anew when it shows again; making it places the form.
    Hide();
    if (vcl::TWinControl* parent = GetParent()) {
        SetParent(nullptr);
        SetParent(parent);
    }
    // The holder is set after the window has been remade and before Show.
    rtl::CheckResult(form->SetHolder(this));
    Show();
}

void TExternalFormComponent::CreateWnd() {
    vcl::TPanel::CreateWnd();
    if (ExternalForm)
        rtl::CheckResult(ExternalForm->ShowInParent());
}

void TExternalFormComponent::DestroyWnd() {
    if (ExternalForm)
        rtl::CheckResult(ExternalForm->ReleaseWindow());
    vcl::TPanel::DestroyWnd();
}

void TExternalFormComponent::SetBounds(int left, int top, int width, int height) {
    vcl::TPanel::SetBounds(left, top, width, height);
    if (ExternalForm)
        rtl::CheckResult(ExternalForm->SetBounds(0, 0, GetWidth(), GetHeight()));
}

void TExternalFormComponent::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    // The panel's own message: it sets the switch and answers 1, and it is not passed to the base
    // class.
    case kPaintThroughMessage:
        PaintThrough = message.WParam != 0;
        message.Result = 1;
        return;
    case os::WM_ACTIVATE:
        vcl::TPanel::Dispatch(message);
        ActivateForm();
        return;
    default:
        vcl::TPanel::Dispatch(message);
    }
}

void TExternalFormComponent::Paint() {
    if (!PaintThrough)
        vcl::TPanel::Paint();
}

// With paint-through on, the parent paints into the given DC, and 1 reports the background as
// erased.
void TExternalFormComponent::WMEraseBkgnd(vcl::TMessage& message) {
    if (!PaintThrough) {
        vcl::TPanel::WMEraseBkgnd(message);
        return;
    }
    PaintParentBackground(this, reinterpret_cast<os::HDC>(message.WParam));
    message.Result = 1;
}

void TExternalFormComponent::WMSetFocus(vcl::TMessage& message) {
    vcl::TPanel::WMSetFocus(message);
    // The form is activated only while the panel has a window and is enabled.
    if (HandleAllocated() && GetEnabled())
        ActivateForm();
}

void TExternalFormComponent::WMGetDlgCode(vcl::TMessage& message) {
    if (!ExternalForm) {
        vcl::TPanel::WMGetDlgCode(message);
        return;
    }
    os::HWND window = nullptr;
    rtl::CheckResult(ExternalForm->GetHandle(window));
    // The hosted form's window decides which keys it wants, not the panel.
    message.Result = os::SendMessage(window, os::WM_GETDLGCODE, message.WParam, message.LParam);
}

// Tab goes on to the form the panel lies on, which moves the focus on in its own tab order.
void TExternalFormComponent::CMDialogKey(vcl::TMessage& message) {
    // Alt counts as held from either the message's key-data bit or the live state of the key. Keys
    // other than Tab, Alt+Tab, a panel with no parent form, and a call re-entered during
    // forwarding all go to the base class.
    const bool altHeld = (message.LParam & vcl::kAltMask) != 0 || os::GetKeyState(os::VK_MENU) < 0;
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    if (message.WParam != os::VK_TAB || altHeld || !form || Forwarding) {
        vcl::TPanel::CMDialogKey(message);
        return;
    }
    // Forwarding stays true while the key is sent, so if the parent form sends it back to this
    // panel, the base class handles it instead of the key looping.
    const rtl::TTemporaryChange forwarding(Forwarding, true);
    message.Result = os::SendMessage(form->GetHandle(), message.Msg, message.WParam, message.LParam);
}

} // namespace gorvik
