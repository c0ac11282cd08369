// What the port rows, device panels and flow strips of a Devices view ask of the view's form: its
// pictures, whether a row is in sight, the current devices, the selection and the context port, the
// port rows' context menu, the drag object and the run test. The form answers it
// (Form_NexusWorkbench_Site.cpp); tests answer it with a stand of their own. The panels include
// this header alone, never the form's.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"
#include "vcl/Types.h"

#include <cstdint>
#include <string_view>

namespace rtl {
class TObject;
}
namespace vcl {
class TComponent;
class TControl;
using rtl::TObject; // as the toolkit names it, so that this header may come before the toolkit's
class TPicture;
} // namespace vcl

namespace gorvik {

class TDragDeviceObject;

class IDevicesViewSite {
public:
    virtual ~IDevicesViewSite() = default;

    // The owner of every row, panel and control the view makes (the form).
    virtual vcl::TComponent* GetOwnerComponent() = 0;
    // The picture of the view's hidden image of that name ("Image_Failed", "Image_TDI", ...); raises
    // EArgumentException for a name the view does not have.
    virtual vcl::TPicture& GetImage(std::string_view name) = 0;
    // Whether some part of the port row lies in the part of the view the user can see: a row out
    // of sight is refreshed as it comes into sight, and painting it before would show nothing.
    virtual bool IsPortRowInSight(const vcl::TControl& row) = 0;

    // The shown hard and soft devices, counted over every shown port.
    virtual int32_t GetHardDeviceCount() = 0;
    virtual int32_t GetSoftDeviceCount() = 0;
    // The port of the current device and the current devices; nil when there is none.
    virtual rtl::ComPtr<INexusPort> GetCurrentPort() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetCurrentHardDevice() = 0;
    virtual rtl::ComPtr<IDeviceLink> GetCurrentSoftDevice() = 0;
    // The current soft device's place among all shown soft devices; -1 when there is none.
    virtual int32_t GetCurrentSoftDeviceIndex() = 0;

    // Makes the link's device current (nil: the first shown hard device) and gives the view to
    // the command set.
    virtual void SelectDeviceLink(IDeviceLink* link) = 0;
    // The port whose menu or action runs (nil when none); the command set sees the view while one
    // is set.
    virtual void SetContextPort(INexusPort* port) = 0;
    // The context menu of a port row, of a hard device panel's background, second label and
    // configuration combo: "MNGorvik_NoDevice" on the virtual port, nothing elsewhere.
    virtual void PortRowContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) = 0;
    // The view's one drag object, made ready for dragging the hard device.
    virtual TDragDeviceObject* PrepareDragObject(IDeviceLink* hardLink) = 0;
    // The run test: true while the flow-run reporter collects a run's summary, when device clicks,
    // double-clicks and menus are ignored.
    virtual bool IsRunReported() = 0;
    // True when a workspace is there and runs no flow. Every flow control asks it while a strip is
    // rebuilt, and the answer walks all hard devices: the view answers once per update.
    virtual bool IsWorkspaceIdle() = 0;
};

} // namespace gorvik
