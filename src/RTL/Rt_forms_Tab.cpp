// Tab navigation in a server dialog: the next control in the dialog's tab order takes the focus, and
// a panel that hosts an external form hands it to the first control of that form.
#include "RTL/Rt_forms.h"

#include "RTL/ExternalForm.h"
#include "RTL/RT_Dialogs.h"
#include "os/Input.h"
#include "os/Windowing.h"

namespace gorvik {

// ---- Tab navigation --------------------------------------------------------------------------------------

namespace {

// The dialog's control that has the focus: the focused window or its nearest parent window that is
// a control of the dialog (a control of a form hosted in the dialog counts as its holder).
vcl::TWinControl* FocusedControl(vcl::TCustomForm* dialog) {
    for (os::HWND window = os::GetFocus(); window; window = os::GetParent(window)) {
        vcl::TWinControl* control = vcl::TWinControl::FindControl(window);
        if (control && vcl::GetParentForm(control) == dialog)
            return control;
    }
    return nullptr;
}

} // namespace

bool TServerDialog::TabToNextControl(bool goForward) {
    vcl::TWinControl* next = FindNextControl(FocusedControl(this), goForward, true, false);
    if (!next)
        return true;
    auto* holder = dynamic_cast<TExternalFormComponent*>(next);
    if (holder && holder->GetExternalForm())
        rtl::CheckResult(holder->GetExternalForm()->FocusActiveControl());
    else
        next->SetFocus();
    return true;
}

void TServerDialog::CMDialogKey(vcl::TMessage& message) {
    if (message.WParam == static_cast<os::WPARAM>(os::VK_TAB) && !IsAltKeyDown() && !IsCtrlKeyDown()) {
        TabToNextControl(!IsShiftKeyDown());
        message.Result = 1;
        return;
    }
    TFormWithHelp::CMDialogKey(message);
}

} // namespace gorvik
