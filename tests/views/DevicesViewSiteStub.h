// A stand-in for the Devices view form, as its rows, device panels and flow strips see it: blank
// pictures of the view's sizes, answers the test sets, and every call recorded.
#pragma once

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_Panels.h"

#include "rtl/SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace viewstest {

// Each answer is a public field the test sets before the view asks. Each call that changes
// something appends its name to Calls and keeps its argument, so a test can check both the order
// of the calls and what they carried.
class TDevicesViewSiteStub : public gorvik::IDevicesViewSite {
public:
    // Rows and panels are owned by `owner` (a form of the test).
    explicit TDevicesViewSiteStub(vcl::TComponent* owner) : FOwner(owner) {
        // One blank picture is made per entry of kViewImages, sized as that entry says. The map
        // owns the pictures, so references from GetImage stay valid as long as the stub lives.
        for (const auto& info : gorvik::kViewImages) {
            auto picture = std::make_unique<vcl::TPicture>();
            picture->GetBitmap()->SetSize(info.Width, info.Height);
            FImages.emplace(info.Name, std::move(picture));
        }
    }

    vcl::TComponent* GetOwnerComponent() override { return FOwner; }
    vcl::TPicture& GetImage(std::string_view name) override {
        // An unknown name throws rather than handing back a blank picture, so a view that asks for
        // an image not in kViewImages fails the test at once.
        const auto found = FImages.find(std::string(name));
        if (found == FImages.end())
            throw rtl::EArgumentException("No view image " + std::string(name));
        return *found->second;
    }
    // The control is ignored, so every row gets the same answer.
    bool IsPortRowInSight(const vcl::TControl&) override { return RowsInSight; }
    int32_t GetHardDeviceCount() override { return HardDeviceCount; }
    int32_t GetSoftDeviceCount() override { return SoftDeviceCount; }
    rtl::ComPtr<gorvik::INexusPort> GetCurrentPort() override { return CurrentPort; }
    rtl::ComPtr<gorvik::IDeviceLink> GetCurrentHardDevice() override { return CurrentHardDevice; }
    rtl::ComPtr<gorvik::IDeviceLink> GetCurrentSoftDevice() override { return CurrentSoftDevice; }
    int32_t GetCurrentSoftDeviceIndex() override { return CurrentSoftDeviceIndex; }
    void SelectDeviceLink(gorvik::IDeviceLink* link) override {
        Calls.push_back("SelectDeviceLink");
        // Selected is set before Selecting runs, so the callback can already see which link was
        // chosen while it rebuilds rows.
        Selected = link;
        if (Selecting)
            Selecting();
    }
    void SetContextPort(gorvik::INexusPort* port) override {
        Calls.push_back(port ? "SetContextPort port" : "SetContextPort nil");
        ContextPort = port;
    }
    void PortRowContextPopup(vcl::TObject*, vcl::TPoint, bool& handled) override {
        Calls.push_back("PortRowContextPopup");
        handled = PortRowMenuHandles;
    }
    gorvik::TDragDeviceObject* PrepareDragObject(gorvik::IDeviceLink* hardLink) override {
        Calls.push_back("PrepareDragObject");
        // Only one drag object is ever made. Later calls rebind its link and return the same
        // pointer, which the stub keeps owning.
        if (!DragObject)
            DragObject = std::make_unique<gorvik::TDragDeviceObject>();
        DragObject->SetDeviceLink(hardLink);
        return DragObject.get();
    }
    bool IsRunReported() override { return RunReported; }
    // This is false while no workspace is set, so the answer depends on the global NexusWorkspace,
    // not on a field of the stub.
    bool IsWorkspaceIdle() override { return gorvik::NexusWorkspace && !gorvik::NexusWorkspace->IsBusy(); }

    // Answers.
    bool RowsInSight = true;
    int32_t HardDeviceCount = 0;
    int32_t SoftDeviceCount = 0;
    rtl::ComPtr<gorvik::INexusPort> CurrentPort;
    rtl::ComPtr<gorvik::IDeviceLink> CurrentHardDevice;
    rtl::ComPtr<gorvik::IDeviceLink> CurrentSoftDevice;
    int32_t CurrentSoftDeviceIndex = -1;
    bool RunReported = false;
    bool PortRowMenuHandles = false;
    // Runs once a selection is recorded, for work that rebuilds rows meanwhile.
    std::function<void()> Selecting;
    // What was asked.
    std::vector<std::string> Calls;
    rtl::ComPtr<gorvik::IDeviceLink> Selected;
    rtl::ComPtr<gorvik::INexusPort> ContextPort;
    std::unique_ptr<gorvik::TDragDeviceObject> DragObject;

private:
    vcl::TComponent* FOwner;
    std::map<std::string, std::unique_ptr<vcl::TPicture>> FImages;
};

} // namespace viewstest
