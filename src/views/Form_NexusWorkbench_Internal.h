// What a Devices view form keeps beyond its controls: the shown ports and the rows, the port
// settings and choices, the current device, the update nesting and the view's pictures. Only the
// form's own units see it.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "vcl/Classes_Components.h"
#include "views/Form_NexusWorkbench.h"
#include "views/Form_NexusWorkbench_Site.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vcl {
class TImage;
} // namespace vcl

namespace gorvik {

class TDragDeviceObject;
class TNexusPortPanel;
class TScrollBoxWrapper;

// Whether the ports of one port id are shown.
class TPortSettings {
public:
    TPortSettings(std::string portId, bool visible) : PortId(std::move(portId)), Visible(visible) {}
    std::string PortId;
    bool Visible;
};

// The settings by port id, compared ignoring ASCII case.
class TPortSettingsList {
public:
    // The first setting of that id; -1 when none.
    int32_t IndexOf(const std::string& portId) const;
    void Add(std::string portId, bool visible);
    void Clear() { FItems.clear(); }
    int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
    TPortSettings& GetItem(int32_t index) { return FItems.at(static_cast<size_t>(index)); }

private:
    std::vector<TPortSettings> FItems;
};

// The workspace ports that carry one port id.
class TNexusPortGroup : public rtl::TObject {
public:
    int32_t Count = 0;
    std::string PortId;
    std::string Description;
    // 0 stored, 1 live, 2 virtual.
    uint8_t PortKind = 0;
};

// The site the rows and panels talk to: the form's own answers.
class TNexusWorkbenchFormSite final : public IDevicesViewSite {
public:
    explicit TNexusWorkbenchFormSite(TNexusWorkbenchForm& form) : FForm(form) {}

    vcl::TComponent* GetOwnerComponent() override;
    vcl::TPicture& GetImage(std::string_view name) override;
    bool IsPortRowInSight(const vcl::TControl& row) override;
    int32_t GetHardDeviceCount() override;
    int32_t GetSoftDeviceCount() override;
    rtl::ComPtr<INexusPort> GetCurrentPort() override;
    rtl::ComPtr<IDeviceLink> GetCurrentHardDevice() override;
    rtl::ComPtr<IDeviceLink> GetCurrentSoftDevice() override;
    int32_t GetCurrentSoftDeviceIndex() override;
    void SelectDeviceLink(IDeviceLink* link) override;
    void SetContextPort(INexusPort* port) override;
    void PortRowContextPopup(vcl::TObject* sender, vcl::TPoint mousePos, bool& handled) override;
    TDragDeviceObject* PrepareDragObject(IDeviceLink* hardLink) override;
    bool IsRunReported() override;
    bool IsWorkspaceIdle() override;

private:
    TNexusWorkbenchForm& FForm;
};

struct TNexusWorkbenchFormState {
    explicit TNexusWorkbenchFormState(TNexusWorkbenchForm& form);
    ~TNexusWorkbenchFormState();
    TNexusWorkbenchFormState(const TNexusWorkbenchFormState&) = delete;
    TNexusWorkbenchFormState& operator=(const TNexusWorkbenchFormState&) = delete;

    TNexusWorkbenchFormSite Site;
    // Counted.
    rtl::ComPtr<IServerDocument> Document;
    // The ports the view shows, in workspace order.
    std::vector<rtl::ComPtr<INexusPort_Internal>> ShownPorts;
    // A port without JTAG port, of kind 0: its row stands in when nothing else would be shown.
    rtl::ComPtr<INexusPort> PlaceholderPort;
    bool DefaultVisibility = true;
    TPortSettingsList PortSettings;
    // Counted, so that the command set never reads a port that went; nil when no menu or action
    // runs, and cleared when its port is no longer shown.
    rtl::ComPtr<INexusPort> ContextPort;
    // This view was the last thing this form gave the command set: withdrawn when the form goes.
    bool CommandsSeeView = false;
    std::string CurrentPortId;
    int32_t CurrentPortIndex = -1;
    int32_t CurrentBoardIndex = -1;
    int32_t CurrentHardDeviceIndex = -1;
    int32_t CurrentSoftDeviceIndex = -1;
    bool SettingLiveBox = false;
    bool InsideEndUpdate = false;
    bool PortChoicesValid = false;
    bool LayoutPending = false;
    int32_t UpdateNesting = 0;
    // The rows in display order; the form owns them as components.
    std::vector<TNexusPortPanel*> PortRows;
    // The same rows by their port's identity, so a notice about one device finds its row without
    // walking the others; kept with PortRows and emptied when the rows let their ports go.
    std::map<const rtl::IInterface*, TNexusPortPanel*> PortRowsByPort;
    // Rows out of sight that a device notice concerned: refreshed as they come into sight, which
    // shows the same as refreshing them at every notice while nobody can see them.
    std::set<TNexusPortPanel*> RowsToRefresh;
    bool RefreshingRowsInSight = false;
    // The row area's own window procedure, which the form's watch on its moves passes on to.
    std::function<void(vcl::TMessage&)> SavedRowAreaWindowProc;
    std::vector<std::unique_ptr<TNexusPortGroup>> PortGroups;
    TNexusPortGroup ShownChoice;
    // Case-insensitive; each choice's object is its group (nil for "All Connected Devices").
    std::unique_ptr<rtl::TStringList> PortChoices;
    std::unique_ptr<TScrollBoxWrapper> ScrollBoxWrapper;
    std::unique_ptr<TDragDeviceObject> DragObject;
    // The hidden images of the view, by name.
    std::map<std::string, vcl::TImage*, std::less<>> Images;
};

// Where the port rows go side by side: each row's left edge and width (0 hides it) and the width
// of the row area. Rows are stretched to fill the client width, never shrunk; a row of natural
// width 0 takes no place and no gap, and when stretching the last row with a width takes what is
// left, so the rows end exactly at the client width.
struct TPortRowLayout {
    std::vector<int32_t> Lefts;
    std::vector<int32_t> Widths;
    int32_t AreaWidth = 0;
};
TPortRowLayout LayOutPortRows(const std::vector<int32_t>& naturalWidths, int32_t clientWidth);

// What the view shows, written into the host's Output panel when the host closes: every shown port
// with its boards, hard devices (with the states their flow strips show) and soft devices.
void WriteDevicesViewOutput(TNexusWorkbenchForm& form);

} // namespace gorvik
