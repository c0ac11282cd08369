// The small control routines the workbench's views share: the default font and the update bracket
// that keeps a rebuilt panel from flickering.
#include "devices/Manage_WorkbenchUtilities.h"

#include "os/Painting.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace gorvik {

void SetDefaultFont(vcl::TFont* font) {
    font->SetName("Arial");
    font->SetSize(8);
    font->SetColor(vcl::clWindowText);
    font->SetStyle(vcl::TFontStyles());
}

void BeginControlUpdate(vcl::TWinControl* control) {
    if (control && control->HandleAllocated())
        control->Perform(os::WM_SETREDRAW, 0, 0);
}

void EndControlUpdate(vcl::TWinControl* control) {
    if (!control || !control->HandleAllocated())
        return;
    control->Perform(os::WM_SETREDRAW, 1, 0);
    RefreshControlTree(control);
}

bool ClientSizeDiffers(vcl::TWinControl* control) {
    return control->GetClientWidth() != control->GetWidth() || control->GetClientHeight() != control->GetHeight();
}

void RefreshControlTree(vcl::TControl* control) {
    control->Refresh();
    auto* windowed = dynamic_cast<vcl::TWinControl*>(control);
    if (!windowed)
        return;
    if (ClientSizeDiffers(windowed))
        os::RedrawWindow(windowed->GetHandle(), nullptr, nullptr, os::RDW_FRAME | os::RDW_INVALIDATE);
    for (int i = 0; i < windowed->GetControlCount(); ++i)
        RefreshControlTree(windowed->GetControl(i));
}

} // namespace gorvik
