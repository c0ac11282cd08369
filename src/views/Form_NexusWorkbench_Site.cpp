// The Devices view form as its port rows, device panels and flow strips see it: each question goes
// to the form, the pictures and the drag object come from the form's state.
#include "views/Form_NexusWorkbench_Site.h"

#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "views/Form_NexusWorkbench.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "views/Manage_Panels.h"

namespace gorvik {

vcl::TComponent* TNexusWorkbenchFormSite::GetOwnerComponent() { return &FForm; }

vcl::TPicture& TNexusWorkbenchFormSite::GetImage(std::string_view name) {
    return *FForm.GetViewImage(name)->GetPicture();
}

bool TNexusWorkbenchFormSite::IsPortRowInSight(const vcl::TControl& row) {
    return FForm.IsPortPanelInSight(row);
}

int32_t TNexusWorkbenchFormSite::GetHardDeviceCount() { return FForm.GetHardDeviceCount(); }

int32_t TNexusWorkbenchFormSite::GetSoftDeviceCount() { return FForm.GetSoftDeviceCount(); }

rtl::ComPtr<INexusPort> TNexusWorkbenchFormSite::GetCurrentPort() { return FForm.GetCurrentPort(); }

rtl::ComPtr<IDeviceLink> TNexusWorkbenchFormSite::GetCurrentHardDevice() { return FForm.GetCurrentHardDevice(); }

rtl::ComPtr<IDeviceLink> TNexusWorkbenchFormSite::GetCurrentSoftDevice() { return FForm.GetCurrentSoftDevice(); }

int32_t TNexusWorkbenchFormSite::GetCurrentSoftDeviceIndex() { return FForm.GetCurrentSoftDeviceIndex(); }

void TNexusWorkbenchFormSite::SelectDeviceLink(IDeviceLink* link) { FForm.SelectDeviceLink(link); }

void TNexusWorkbenchFormSite::SetContextPort(INexusPort* port) { FForm.SetContextPort(port); }

void TNexusWorkbenchFormSite::PortRowContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) {
    FForm.PortRowContextPopup(sender, mousePos, handled);
}

TDragDeviceObject* TNexusWorkbenchFormSite::PrepareDragObject(IDeviceLink* hardLink) {
    auto& dragObject = FForm.GetState().DragObject;
    // The form's one drag object, reused for every drag.
    if (!dragObject)
        dragObject = std::make_unique<TDragDeviceObject>();
    dragObject->SetDeviceLink(hardLink);
    return dragObject.get();
}

bool TNexusWorkbenchFormSite::IsRunReported() { return FForm.IsRunReported(); }

bool TNexusWorkbenchFormSite::IsWorkspaceIdle() { return FForm.IsWorkspaceIdle(); }

} // namespace gorvik
