// The server dialog: a modal dialog owned by the host window, with a dialog frame that a sizeable
// design can still resize, the title-bar help button, centring on the active monitor, kept
// geometry, the host font over its controls, and Tab navigation that reaches into hosted forms.
#include "RTL/Rt_forms.h"

#include "RTL/COMPONENTS/XP/XPThemeForm.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/Rt_forms_Internal.h"
#include "os/Messages.h"
#include "os/Windowing.h"
#include "rtl/Scope.h"
#include "vcl/Themes.h"

namespace gorvik {

TServerDialog::TServerDialog(vcl::TComponent* owner) : TFormWithHelp(owner) {}

TServerDialog::TServerDialog(vcl::TComponent* owner, const TFormDesign& design) : TServerDialog(owner) {
    ReadFormResource(design);
}

TServerDialog::~TServerDialog() = default;

int32_t TServerDialog::DialogValue() { return 0; }

vcl::TBorderIcons TServerDialog::DialogBorderIcons() { return vcl::TBorderIcons{vcl::biSystemMenu, vcl::biHelp}; }

bool TServerDialog::KeepsGeometry() { return true; }

bool TServerDialog::ParentedToHost() { return true; }

bool TServerDialog::HasContextHelpButton() { return true; }

bool TServerDialog::DialogFlag() { return true; }

bool TServerDialog::GeometryKept() {
    const vcl::TBorderStyle style = GetBorderStyle();
    return KeepsGeometry() &&
           (Resizable || style == vcl::TBorderStyle::bsSizeable || style == vcl::TBorderStyle::bsSizeToolWin);
}

// ---- Construction --------------------------------------------------------------------------------------

void TServerDialog::Loaded() {
    TFormWithHelp::Loaded();
    Resizable = GetBorderStyle() == vcl::TBorderStyle::bsSizeable;
    // The frame becomes a dialog frame; the sizing frame style keeps it resizable.
    if (Resizable)
        SetBorderStyle(vcl::TBorderStyle::bsDialog);
    RecreateWnd();
    if (vcl::ThemeServices().GetThemesEnabled())
        SetColor(vcl::clBtnFace);
    const int clientWidth = GetClientWidth();
    const int clientHeight = GetClientHeight();
    SetBorderIcons(DialogBorderIcons());
    SetClientSize(clientWidth, clientHeight);
    ApplyFontTree(this);
}

void TServerDialog::FormResourceRead() {
    ApplyXPFormTheme(this);
    CenterFormOnActiveMonitor(this);
    if (GeometryKept())
        RestoreDialogGeometry(this, true, true);
}

void TServerDialog::CreateParams(vcl::TCreateParams& params) {
    TFormWithHelp::CreateParams(params);
    if (HasContextHelpButton())
        params.ExStyle |= kContextHelpExStyle;
    else
        params.ExStyle &= ~kContextHelpExStyle;
    if (Resizable)
        params.Style |= kSizingFrameStyle;
    if (ParentedToHost())
        params.WndParent = GetHostWindowHandle();
}

// ---- Messages --------------------------------------------------------------------------------------------

void TServerDialog::WndProc(vcl::TMessage& message) {
    // The form's own creation handling would take the sizing frame away again.
    if (message.Msg == os::WM_NCCREATE && Resizable) {
        DefaultHandler(message);
        return;
    }
    TFormWithHelp::WndProc(message);
}

void TServerDialog::ControlInserted(vcl::TComponent* component) {
    if (!component || GetComponentState().Contains(vcl::csLoading))
        return;
    ApplyFontTree(component);
    ApplyLocaleFonts(component);
}

void TServerDialog::Dispatch(vcl::TMessage& message) {
    TFormWithHelp::Dispatch(message);
    if (message.Msg == vcl::CM_CONTROLCHANGE && message.LParam != 0)
        ControlInserted(reinterpret_cast<vcl::TControl*>(message.WParam));
}

void TServerDialog::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TFormWithHelp::Notification(component, operation);
    // A component still being made is no control yet; it is met again when placed on the dialog.
    if (operation == vcl::TOperation::opInsert && dynamic_cast<vcl::TControl*>(component))
        ControlInserted(component);
}

// ---- Showing and closing ---------------------------------------------------------------------------------

void ShowFormWindowDirect(vcl::TCustomForm* form) {
    form->SetFormState(form->GetFormState() + vcl::TFormState{vcl::fsShowing});
    rtl::TScopeExit shown([form] { form->SetFormState(form->GetFormState() - vcl::TFormState{vcl::fsShowing}); });
    try {
        form->DoShow();
    } catch (...) {
        vcl::Application().HandleException(form);
    }
    static constexpr int kShowCommands[] = {os::SW_SHOWNORMAL, os::SW_SHOWMINNOACTIVE, os::SW_SHOWMAXIMIZED};
    os::ShowWindow(form->GetWindowHandle(), kShowCommands[static_cast<int>(form->GetWindowState())]);
}

void TServerDialog::DoShow() {
    TFormWithHelp::DoShow();
    ShowDynamicHelpForControl(this, this);
}

void TServerDialog::ShowWindowDirect() { ShowFormWindowDirect(this); }

void TServerDialog::CMShowingChanged(vcl::TMessage& message) {
    if (GetShowing() && GetPosition() != vcl::TPosition::poDesigned) {
        ShowWindowDirect();
        return;
    }
    TFormWithHelp::CMShowingChanged(message);
}

bool TServerDialog::CloseQuery() {
    if (!TFormWithHelp::CloseQuery())
        return false;
    // A geometry the registry cannot take has been told to the user; the dialog closes anyway.
    if (GeometryKept())
        (void)SaveDialogGeometry(this, true, true);
    return true;
}

} // namespace gorvik
