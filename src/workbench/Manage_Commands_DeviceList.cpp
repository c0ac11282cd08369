// Device-list actions: composing the physical devices of a design on the virtual port (add, edit,
// remove, change, the whole list, a copy of a live device), switching live devices to another name
// of the same JTAG identification, the maker's web pages, and the name lists their menus index.
#include "workbench/Manage_Commands.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_Help.h"
#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"
#include "views/Form_EditDeviceList.h"
#include "workbench/Manage_Commands_Internal.h"

#include <algorithm>
#include <vector>

namespace gorvik {

using namespace commands;

namespace {

// Runs and describes the device-list menu commands of the workbench. RunDeviceListAction reads an
// action from the parameter text and hands it to a method that adds, copies, edits, removes or
// renames hard device links on the virtual port, switches a live hard or soft device to another
// name with the same JTAG id, or opens a reference page; it then refreshes the current device's
// link. Menu entries pick names by index parameters (ConfigIndex, TopicalIndex, IDIndex) from four
// name lists, which RefreshDeviceChoiceLists and RefreshCompatibleDeviceLists rebuild only while
// their stale flags are set. The Get...State methods compute enabled flags and captions for the
// same entries from those same lists.
constexpr const char* kVendorToolsAddress = "http://www.veltrane.com/support/vendor-tools";
constexpr const char* kVendorDevicesAddress = "http://www.veltrane.com/support/vendor-devices";
constexpr const char* kBoardUpdatesAddress = "http://www.veltrane.com/support/board-updates";
// Channel set passed to NotifyChainsChanged after a hard link changes, because the soft devices
// matched to it are rescanned as well.
constexpr TChannelSet kHardAndSoft{eChannel_Hard, eChannel_Soft};

// Returns the device manager, or an empty pointer when none is supplied; callers test the pointer
// before they use it.
rtl::ComPtr<IDeviceManager> DeviceManager() {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    return manager;
}

// The library's device chooser; empty when cancelled or without library.
std::string ChooseDevice(IDeviceManager* manager, const std::string& currentName, const std::string& mode) {
    // An empty result makes every caller return without changing anything, because each one checks
    // for an empty name.
    if (!manager)
        return {};
    std::u16string chosen;
    rtl::CheckResult(manager->ChooseDevice(Wide(currentName), Wide(mode), chosen));
    return Narrow(chosen);
}

// Name preselected in the chooser when adding a device; it is empty when there is no manager.
std::string DefaultDeviceName(IDeviceManager* manager) {
    std::u16string name;
    if (manager)
        rtl::CheckResult(manager->GetDefaultDeviceName(name));
    return Narrow(name);
}

// The project's file name without folder and extension, "/" and the configuration.
std::string ProjectConfigurationSuffix(IProjectLink* projectLink, const std::string& configuration) {
    std::u16string path;
    rtl::CheckResult(projectLink->GetProjectPath(path));
    // Example: a path ending in "board.prj" with configuration "Release" gives "board/Release",
    // which the menu captions show in brackets.
    const std::string fileName = rtl::ExtractFileName(Narrow(path));
    return rtl::ChangeFileExt(fileName, "") + "/" + configuration;
}

// Creates a hard link bound to the port but does not add it to the port; callers call
// AddHardDevice or the port's AddHardDevice afterwards.
rtl::ComPtr<IDeviceLink_Hard> NewHardDeviceLink(const std::string& name, INexusPort* port) {
    rtl::ComPtr<IDeviceLink_Hard> link;
    CreateHardDeviceLink(name, port, nullptr, std::string(), link);
    return link;
}

// Deletes only the first entry equal to name, and does nothing when the name is absent.
void RemoveName(rtl::TStringList& list, const std::string& name) {
    const int index = list.IndexOf(name);
    if (index >= 0)
        list.Delete(index);
}

// Reads the JTAG identification that the name lookups for compatible devices are keyed on.
uint32_t JTagIdOf(IDeviceInformation* information) {
    uint32_t id = 0;
    rtl::CheckResult(information->GetJTagId(id));
    return id;
}

// The device names of a comma text.
std::vector<std::string> CommaNames(const std::u16string& text) {
    rtl::TStringList names;
    // Example: the comma text "DevA,DevB" gives the vector {"DevA", "DevB"}.
    names.SetCommaText(Narrow(text));
    std::vector<std::string> result;
    for (int i = 0; i < names.GetCount(); ++i)
        result.push_back(names.Get(i));
    return result;
}

bool IsVirtualPort(INexusPort* port) {
    // A port that does not expose INexusPort_Internal counts as not virtual.
    const auto internal = rtl::ComPtr<INexusPort>(port).As<INexusPort_Internal>();
    return internal && internal->GetPortKind() == kPortKindVirtual;
}

} // namespace

// Turns null parameters into an empty string, dispatches inside one TUpdateBracket, and afterwards
// refreshes the current hard link or, when there is none, the hard link behind the current soft
// device. Unknown actions change nothing but still trigger that refresh.
void TNexusWorkbenchCommandsExecutor::RunDeviceListAction(const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    const int32_t action = GetDeviceListAction(parameters ? parameters : "");
    // The bracket lives until return, so it also covers the refresh at the end.
    TUpdateBracket update(workspace.get());
    switch (action) {
    case eListAction_EditDeviceList:
        EditDeviceList();
        break;
    case eListAction_EditCurrentHardDevice:
    case eListAction_EditCurrentHardDeviceSearch:
        EditCurrentHardDevice(parameters);
        break;
    case eListAction_RemoveCurrentHardDevice:
        RemoveCurrentHardDevice(parameters);
        break;
    case eListAction_AddHardDevice:
    case eListAction_AddHardDeviceSearch:
        AddHardDevice(parameters);
        break;
    case eListAction_SwitchDevices:
    case eListAction_ChooseCompatibleHardDevice:
        SwitchHardDevice(parameters);
        break;
    case eListAction_ChangeDevice:
        ChangeCurrentDevice(parameters);
        break;
    case eListAction_VendorToolSupport:
        ShowVendorToolsPage();
        break;
    case eListAction_VendorDeviceSupport:
        ShowVendorDevicesPage();
        break;
    case eListAction_TreskelUpdates:
        ShowTreskelUpdatesPage();
        break;
    case eListAction_SwitchSoftDevices:
        SwitchSoftDevice(parameters);
        break;
    case eListAction_AddCurrentHardDeviceCopyToVirtualPort:
        // The current view item may not be a hard link; CopyHardDeviceToVirtualPort returns early
        // on null.
        if (DevicesView)
            CopyHardDeviceToVirtualPort(DevicesView->GetCurrentHardDevice().As<IDeviceLink_Hard>().get());
        break;
    default:
        break;
    }
    if (!DevicesView)
        return;
    // The refresh passes false here, while the action methods pass true for the link they changed.
    if (const auto hard = DevicesView->GetCurrentHardDevice().As<IDeviceLink_Hard>())
        workspace->RefreshHardDeviceLink(hard.get(), false);
    else if (const auto soft = DevicesView->GetCurrentSoftDevice())
        workspace->RefreshHardDeviceLink(HardDeviceLinkOf(soft.get()).get(), false);
}

// The name comes from the first parameter present, in this order: DeviceName taken literally,
// ConfigIndex, TopicalIndex, and otherwise the library chooser. Nothing happens without a virtual
// port or with an empty name.
void TNexusWorkbenchCommandsExecutor::AddHardDevice(const char* parameters) {
    const auto workspace = NexusWorkspace;
    const auto port = FindVirtualPort();
    if (!port)
        return;
    std::string name;
    std::string value;
    if (ReadParameter(parameters, "DeviceName", value)) {
        name = value;
    } else if (ReadParameter(parameters, "ConfigIndex", value)) {
        // The lists are rebuilt first only when marked stale, so the index is resolved against
        // their current contents.
        RefreshDeviceChoiceLists();
        ConfiguredDeviceNames.EntryForRun(value, name);
    } else if (ReadParameter(parameters, "TopicalIndex", value)) {
        RefreshDeviceChoiceLists();
        TopicalDeviceNames.EntryForRun(value, name);
    } else {
        const auto manager = DeviceManager();
        const bool search =
            GetDeviceListAction(parameters ? parameters : "") == eListAction_AddHardDeviceSearch;
        name = ChooseDevice(manager.get(), DefaultDeviceName(manager.get()),
                            search ? "Action=Search" : "Mode=Add");
    }
    if (name.empty())
        return;
    TChangeBracket change(workspace.get());
    // Counted before the add, so DevicesChanged is true only when the port goes from zero devices
    // to one.
    const bool hadNone = HardDeviceCountOf(port.get()) == 0;
    const auto link = NewHardDeviceLink(name, port.get());
    // The link gets its device through ChangeDevice before it joins the port's list.
    link->ChangeDevice(name);
    port->AddHardDevice(link.get());
    const auto linkPort = PortOf(link.get());
    if (linkPort)
        linkPort->ScanAndMatch({eChannel_Soft}, false, true, nullptr, 0);
    workspace->NotifyChainsChanged(linkPort.get(), kHardAndSoft);
    workspace->RefreshHardDeviceLink(link.get(), true);
    change.DevicesChanged = hadNone;
}

// Copies a link from a live port onto the port at index 0, and does so only when that port reports
// the virtual kind. The copy keeps the device name and the original's project link and
// configuration name.
void TNexusWorkbenchCommandsExecutor::CopyHardDeviceToVirtualPort(IDeviceLink_Hard* link) {
    const auto workspace = NexusWorkspace;
    if (!workspace || !link || !IsOnLivePort(link) || PortCountOf(workspace.get()) < 1)
        return;
    // Unlike FindVirtualPort, this method only looks at the first port of the workspace.
    const auto virtualPort = PortAt(workspace.get(), 0);
    if (!virtualPort || virtualPort->GetPortKind() != kPortKindVirtual)
        return;
    TChangeBracket change(workspace.get());
    const bool hadNone = HardDeviceCountOf(virtualPort.get()) == 0;
    const auto newLink = NewHardDeviceLink(DeviceNameOf(link), virtualPort.get());
    // Assigning the project makes the copy carry the same configuration as the live device.
    newLink->AssignProject(link->GetProjectLink().get(), ConfigurationNameOf(link));
    virtualPort->AddHardDevice(newLink.get());
    const auto linkPort = PortOf(newLink.get());
    if (linkPort)
        linkPort->ScanAndMatch({eChannel_Soft}, false, true, nullptr, 0);
    workspace->NotifyChainsChanged(linkPort.get(), kHardAndSoft);
    workspace->RefreshHardDeviceLink(newLink.get(), true);
    change.DevicesChanged = hadNone;
}

// Edits the virtual port's device names and then reconciles them by position. Existing links take
// the edited names, extra names become new links, and surplus links are deleted from the end.
// Example: links [A,B,C] edited to [A,D] keep A, change B to D and delete C.
void TNexusWorkbenchCommandsExecutor::EditDeviceList() {
    const auto workspace = NexusWorkspace;
    const auto port = FindVirtualPort();
    if (!port)
        return;
    rtl::TStringList names;
    const int32_t count = HardDeviceCountOf(port.get());
    for (int32_t i = 0; i < count; ++i)
        names.Add(DeviceNameOf(HardDeviceAt(port.get(), i).get()));
    // A cancelled editor leaves the port untouched.
    if (!EditPhysicalDeviceList(names))
        return;
    for (int32_t i = 0; i < names.GetCount(); ++i) {
        const std::string name = names.Get(i);
        // Once i reaches the original count, every further name is appended as a new link, so the
        // count grows along with i.
        if (i < HardDeviceCountOf(port.get())) {
            // A link at this position that is not a hard link keeps its device.
            if (const auto hard = HardDeviceAt(port.get(), i).As<IDeviceLink_Hard>())
                hard->ChangeDevice(name);
            continue;
        }
        const auto link = NewHardDeviceLink(name, port.get());
        link->ChangeDevice(name);
        port->AddHardDevice(link.get());
    }
    // Removes the last link until the counts match; IndexOf gives that link's own index for
    // DeleteHardDevice.
    while (HardDeviceCountOf(port.get()) > names.GetCount()) {
        const auto last = HardDeviceAt(port.get(), HardDeviceCountOf(port.get()) - 1);
        port->DeleteHardDevice(IndexOf(last.get()));
    }
    // The whole port is rescanned and all of its links are refreshed, unlike the per-link refresh
    // used by the single-device actions.
    port->ScanAndMatch({eChannel_Soft}, false, true, nullptr, 0);
    workspace->NotifyChainsChanged(port.get(), kHardAndSoft);
    workspace->RefreshPortLinks(port.get(), true);
}

// The current hard device, but only when it is a hard link on the virtual port; otherwise null,
// which disables the edit and change paths.
rtl::ComPtr<IDeviceLink_Hard> TNexusWorkbenchCommandsExecutor::CurrentVirtualHardDevice() {
    if (!DevicesView)
        return nullptr;
    const auto link = DevicesView->GetCurrentHardDevice().As<IDeviceLink_Hard>();
    return link && PortKindOf(link.get()) == kPortKindVirtual ? link : nullptr;
}

// Editing, removing and changing act on the virtual port's device list only, as their menus do.
void TNexusWorkbenchCommandsExecutor::EditCurrentHardDevice(const char* parameters) {
    const auto workspace = NexusWorkspace;
    const auto link = CurrentVirtualHardDevice();
    if (!link)
        return;
    const std::string current = DeviceNameOf(link.get());
    // Search mode opens the chooser searching; otherwise it opens in change mode with the current
    // name preselected.
    const bool search =
        GetDeviceListAction(parameters ? parameters : "") == eListAction_EditCurrentHardDeviceSearch;
    const std::string name =
        ChooseDevice(DeviceManager().get(), current, search ? "Action=Search" : "Mode=Change");
    // A cancelled chooser or an unchanged name skips both the change and the notifications.
    if (name.empty() || name == current)
        return;
    link->ChangeDevice(name);
    workspace->NotifyChainsChanged(PortOf(link.get()).get(), kHardAndSoft);
    workspace->RefreshHardDeviceLink(link.get(), true);
}

// The target is the view's hard device at the Index parameter, or the current one when Index is
// absent or is not an integer. An out-of-range index, or a link that is not on the virtual port,
// stops the removal. Force=True skips the confirmation.
void TNexusWorkbenchCommandsExecutor::RemoveCurrentHardDevice(const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!DevicesView)
        return;
    rtl::ComPtr<IDeviceLink_Hard> link;
    std::string indexText;
    int32_t index = 0;
    if (ReadParameter(parameters, "Index", indexText) && rtl::TryStrToInt(indexText, index)) {
        if (index >= 0 && index < DevicesView->GetHardDeviceCount())
            link = DevicesView->GetHardDevice(index).As<IDeviceLink_Hard>();
    } else {
        link = DevicesView->GetCurrentHardDevice().As<IDeviceLink_Hard>();
    }
    if (!link || PortKindOf(link.get()) != kPortKindVirtual)
        return;
    std::string force;
    ReadParameter(parameters, "Force", force);
    // SameText makes the Force value case-insensitive.
    if (!rtl::SameText(force, "True") &&
        !ConfirmYesNo("Do you wish to remove '" + DeviceNameOf(link.get()) + "'?"))
        return;
    TChangeBracket change(workspace.get());
    const auto port = PortOf(link.get());
    // The port's delete makes its soft devices forget the hard device, so they are picked out
    // before it, from the last to the first.
    std::vector<int32_t> softOfLink;
    // Scanning downward yields descending indices. Example: soft devices 1 and 3 belong to the
    // link, giving [3,1]; deleting 3 first leaves index 1 still pointing at the right device.
    for (int32_t i = SoftDeviceCountOf(port.get()) - 1; i >= 0; --i) {
        const auto hardOfSoft = HardDeviceLinkOf(SoftDeviceAt(port.get(), i).get());
        if (hardOfSoft && rtl::SameObject(hardOfSoft.get(), link.get()))
            softOfLink.push_back(i);
    }
    port->DeleteHardDevice(IndexOf(link.get()));
    for (const int32_t i : softOfLink)
        port->DeleteSoftDevice(i);
    workspace->NotifyChainsChanged(port.get(), kHardAndSoft);
    // True only when the last hard device of the port was removed.
    change.DevicesChanged = HardDeviceCountOf(port.get()) == 0;
}

// Takes its name only from the ConfigIndex or TopicalIndex list and never opens a chooser. The
// name is resolved before the current link is checked, so the lists may be rebuilt even when
// nothing gets changed. Names equal to the current one are hidden by the state method, not
// filtered here.
void TNexusWorkbenchCommandsExecutor::ChangeCurrentDevice(const char* parameters) {
    const auto workspace = NexusWorkspace;
    if (!DevicesView)
        return;
    std::string name;
    std::string value;
    if (ReadParameter(parameters, "ConfigIndex", value)) {
        RefreshDeviceChoiceLists();
        ConfiguredDeviceNames.EntryForRun(value, name);
    } else if (ReadParameter(parameters, "TopicalIndex", value)) {
        RefreshDeviceChoiceLists();
        TopicalDeviceNames.EntryForRun(value, name);
    }
    const auto link = CurrentVirtualHardDevice();
    if (name.empty() || !link)
        return;
    link->ChangeDevice(name);
    workspace->NotifyChainsChanged(PortOf(link.get()).get(), kHardAndSoft);
    workspace->RefreshHardDeviceLink(link.get(), true);
}

// Acts on the current hard link of any port. The name comes from SameIdConfiguredDeviceNames for
// ConfigIndex, from SameIdDeviceNames for IDIndex, or from the chooser in compatible mode for the
// ChooseCompatibleHardDevice action. A SwitchDevices action without an index does nothing.
void TNexusWorkbenchCommandsExecutor::SwitchHardDevice(const char* parameters) {
    const auto workspace = NexusWorkspace;
    const auto link = DevicesView ? DevicesView->GetCurrentHardDevice().As<IDeviceLink_Hard>() : nullptr;
    if (!link)
        return;
    std::string name;
    std::string value;
    if (ReadParameter(parameters, "ConfigIndex", value)) {
        RefreshCompatibleDeviceLists();
        SameIdConfiguredDeviceNames.EntryForRun(value, name);
    } else if (ReadParameter(parameters, "IDIndex", value)) {
        RefreshCompatibleDeviceLists();
        SameIdDeviceNames.EntryForRun(value, name);
    } else if (GetDeviceListAction(parameters ? parameters : "") == eListAction_ChooseCompatibleHardDevice) {
        name = ChooseDevice(DeviceManager().get(), DeviceNameOf(link.get()), "Mode=ChooseCompatible");
    }
    if (name.empty())
        return;
    const auto device = DeviceOf(link.get());
    const auto chainDevice = ChainDeviceOf(link.get());
    // For a generic device on a chain, the chosen name is stored in the generic device map under
    // the chain device's JTAG id and chain position. RefreshCompatibleDeviceLists later reads the
    // map with the same keys.
    if (IsGeneric(device.get()) && chainDevice) {
        rtl::ComPtr<IGenericDeviceMap> map;
        if (const auto manager = DeviceManager())
            rtl::CheckResult(manager->GetGenericDeviceMap(map.put()));
        if (map) {
            uint32_t id = 0;
            int32_t position = 0;
            rtl::CheckResult(chainDevice->GetJTagId(id));
            rtl::CheckResult(chainDevice->GetChainPosition(position));
            rtl::CheckResult(map->AssignDeviceName(id, position, Wide(name)));
        }
    }
    // The link is renamed even when the map could not be obtained.
    link->ChangeDevice(name);
    workspace->NotifyChainsChanged(PortOf(link.get()).get(), kHardAndSoft);
    workspace->RefreshHardDeviceLink(link.get(), true);
}

// Takes its name from GetSoftDeviceSwitchName, the same function the state method uses for the
// caption. Only the soft channel is notified because the hard link keeps its device; the hard link
// behind the soft device is then refreshed.
void TNexusWorkbenchCommandsExecutor::SwitchSoftDevice(const char* parameters) {
    const auto workspace = NexusWorkspace;
    const std::string name = GetSoftDeviceSwitchName(parameters);
    const auto link = DevicesView ? DevicesView->GetCurrentSoftDevice().As<IDeviceLink_Internal>() : nullptr;
    if (name.empty() || !link)
        return;
    rtl::CheckResult(link->SetDeviceName(Wide(name)));
    link->RefreshStatus();
    workspace->NotifyChainsChanged(PortOf(link.get()).get(), {eChannel_Soft});
    workspace->RefreshHardDeviceLink(HardDeviceLinkOf(link.get()).get(), true);
}

// Only a soft device on a live port qualifies. The candidates are the names sharing its JTAG id,
// without "GenericDevice" and without its own name, and IDIndex picks one through
// ReadListPosition, bounded by the count. Example: names [GenericDevice, X, Y, Z] with current Y
// leave [X, Z], and position 1 gives Z.
std::string TNexusWorkbenchCommandsExecutor::GetSoftDeviceSwitchName(const char* parameters) {
    const auto link = DevicesView ? DevicesView->GetCurrentSoftDevice() : nullptr;
    const auto device = DeviceOf(link.get());
    if (!link || !device || !IsOnLivePort(link.get()))
        return {};
    // The list is built anew on every call, so no stale flag governs it.
    const auto names = GetDeviceNamesForJTagId(JTagIdOf(device.get()));
    RemoveName(*names, "GenericDevice");
    RemoveName(*names, DeviceNameOf(link.get()));
    std::string value;
    int32_t position = 0;
    if (!ReadParameter(parameters, "IDIndex", value) || !ReadListPosition(value, names->GetCount(), position))
        return {};
    return names->Get(position);
}

// Each of the three page actions only opens its fixed address through OpenReference.
void TNexusWorkbenchCommandsExecutor::ShowVendorToolsPage() {
    OpenReference(kVendorToolsAddress);
}
void TNexusWorkbenchCommandsExecutor::ShowVendorDevicesPage() {
    OpenReference(kVendorDevicesAddress);
}
void TNexusWorkbenchCommandsExecutor::ShowTreskelUpdatesPage() {
    OpenReference(kBoardUpdatesAddress);
}

// ---- Name lists ---------------------------------------------------------------------------------------

void TNexusWorkbenchCommandsExecutor::RefreshDeviceChoiceLists() {
    // Rebuilds the ConfiguredDeviceNames and TopicalDeviceNames lists, and only while the stale
    // flag is set. Candidates are the device of each configuration of each linked project,
    // provided the library knows that device, followed by the workspace's recent devices. Each
    // candidate goes to the configured list when FindProjectConfiguration with argument 0 finds
    // it, and to the topical list otherwise.
    const auto workspace = NexusWorkspace;
    if (!DeviceChoiceListsStale || !workspace)
        return;
    // The flag is cleared before the rebuild, so one staleness mark causes at most one rebuild.
    DeviceChoiceListsStale = false;
    TopicalDeviceNames.BeginRebuild();
    ConfiguredDeviceNames.BeginRebuild();
    std::vector<std::string> candidates;
    const auto manager = DeviceManager();
    int32_t linkCount = 0;
    rtl::CheckResult(workspace->GetProjectLinkCount(linkCount));
    for (int32_t i = 0; i < linkCount; ++i) {
        rtl::ComPtr<IProjectLink> projectLink;
        rtl::CheckResult(workspace->GetProjectLink(i, projectLink.put()));
        rtl::ComPtr<IFPGAProject> project;
        if (projectLink)
            rtl::CheckResult(projectLink->GetFPGAProject(project.put()));
        if (!project)
            continue;
        // Configurations are refreshed so the list reflects the project's present configurations.
        rtl::CheckResult(project->RefreshConfigurations());
        int32_t configurationCount = 0;
        rtl::CheckResult(project->GetConfigurationCount(configurationCount));
        for (int32_t c = 0; c < configurationCount; ++c) {
            rtl::ComPtr<IConfiguration> configuration;
            rtl::CheckResult(project->GetConfigurationAt(c, configuration.put()));
            std::u16string configurationName;
            if (configuration)
                rtl::CheckResult(configuration->GetName(configurationName));
            std::u16string device;
            rtl::CheckResult(project->GetConfigurationDevice(configurationName, device));
            rtl::ComPtr<IDeviceInformation> information;
            // Example: a configuration naming a device for which the manager gives no information
            // adds no candidate.
            if (!device.empty() && manager)
                rtl::CheckResult(manager->GetDeviceInformation(device, information.put()));
            if (information)
                candidates.push_back(Narrow(device));
        }
    }
    // Recent devices join without the information check that project devices get.
    const int32_t recentCount = workspace->GetRecentDeviceCount();
    for (int32_t i = 0; i < recentCount; ++i)
        candidates.push_back(workspace->GetRecentDevice(i));
    for (const std::string& candidate : candidates) {
        rtl::ComPtr<IProjectLink> projectLink;
        std::string configuration;
        if (workspace->FindProjectConfiguration(candidate, 0, projectLink, configuration))
            ConfiguredDeviceNames.Names().Add(candidate);
        else
            TopicalDeviceNames.Names().Add(candidate);
    }
}

// Rebuilds SameIdDeviceNames and SameIdConfiguredDeviceNames for the view's current hard device,
// only while the stale flag is set. Without a manager the lists stay empty after the restart. For
// generic devices, names from the generic map come first and are not filtered against the current
// name.
void TNexusWorkbenchCommandsExecutor::RefreshCompatibleDeviceLists() {
    const auto workspace = NexusWorkspace;
    const auto link = DevicesView ? DevicesView->GetCurrentHardDevice() : nullptr;
    const auto device = DeviceOf(link.get());
    if (!device || !CompatibleListsStale || !workspace)
        return;
    // Cleared before the manager check, so a missing manager still consumes the staleness mark.
    CompatibleListsStale = false;
    const std::string currentName = DeviceNameOf(link.get());
    SameIdDeviceNames.BeginRebuild();
    SameIdConfiguredDeviceNames.BeginRebuild();
    const auto manager = DeviceManager();
    if (!manager)
        return;
    const bool generic = IsGeneric(device.get());
    uint32_t id = JTagIdOf(device.get());
    int32_t position = 0;
    if (generic) {
        // Starts at -1 before GetChainIndex fills it; a chain device, when present, replaces both
        // the id and the position.
        position = -1;
        rtl::CheckResult(link->GetChainIndex(position));
        if (const auto chainDevice = ChainDeviceOf(link.get())) {
            rtl::CheckResult(chainDevice->GetJTagId(id));
            rtl::CheckResult(chainDevice->GetChainPosition(position));
        }
        rtl::ComPtr<IGenericDeviceMap> map;
        rtl::CheckResult(manager->GetGenericDeviceMap(map.put()));
        std::u16string mapped;
        if (map)
            rtl::CheckResult(map->GetDeviceNames(id, position, mapped));
        for (const std::string& name : CommaNames(mapped))
            SameIdDeviceNames.Names().Add(name);
    }
    std::u16string sameId;
    rtl::CheckResult(manager->GetDeviceNamesForJTagId(id, sameId));
    for (const std::string& name : CommaNames(sameId)) {
        // The current name is skipped case-insensitively; the state method also hides it.
        if (rtl::SameText(name, currentName))
            continue;
        rtl::ComPtr<IProjectLink> projectLink;
        std::string configuration;
        bool configured = workspace->FindProjectConfiguration(name, 0, projectLink, configuration);
        // Generic devices also accept a match from the lookup with argument 1; non-generic ones
        // use argument 0 only.
        if (!configured && generic)
            configured = workspace->FindProjectConfiguration(name, 1, projectLink, configuration);
        (configured ? SameIdConfiguredDeviceNames : SameIdDeviceNames).Names().Add(name);
    }
}

// ---- States ---------------------------------------------------------------------------------------------

void TNexusWorkbenchCommandsExecutor::GetDeviceListActionState(const char* parameters, rtl::BOOL32& enabled,
                                                               rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                                               char* caption, int32_t captionSize,
                                                               uint8_t& flag5) {
    // The state object gives helpers access to the output parameters. Nothing is written without a
    // workspace or for unknown actions. EditDeviceList sets only enabled, and
    // ChooseCompatibleHardDevice sets only flag3, which is true when the popup port is live.
    const TCommandState state{enabled, flag2, flag3, caption, captionSize, flag5};
    if (!NexusWorkspace)
        return;
    switch (GetDeviceListAction(parameters ? parameters : "")) {
    case eListAction_EditDeviceList:
        enabled = rtl::ToBool32(static_cast<bool>(FindVirtualPort()));
        break;
    case eListAction_EditCurrentHardDevice:
    case eListAction_RemoveCurrentHardDevice:
    case eListAction_EditCurrentHardDeviceSearch:
        GetEditHardDeviceState(parameters, state);
        break;
    case eListAction_AddHardDevice:
    case eListAction_AddHardDeviceSearch:
        GetAddHardDeviceState(parameters, state);
        break;
    case eListAction_SwitchDevices:
        GetSwitchDevicesState(parameters, state);
        break;
    case eListAction_ChangeDevice:
        GetChangeDeviceState(parameters, state);
        break;
    case eListAction_ChooseCompatibleHardDevice: {
        const auto popup = DevicesView ? DevicesView->GetPopupPort().As<INexusPort_Internal>() : nullptr;
        flag3 = rtl::ToBool32(popup && popup->GetPortKind() == kPortKindLive);
        break;
    }
    case eListAction_SwitchSoftDevices:
        GetSwitchSoftDevicesState(parameters, state);
        break;
    case eListAction_AddCurrentHardDeviceCopyToVirtualPort:
        GetCopyToVirtualPortState(state);
        break;
    default:
        break;
    }
}

// Selects the target the way RemoveCurrentHardDevice does, but an Index that does not parse leaves
// no link here instead of falling back to the current item. Only Flag3 is set: true for a link on
// the virtual port.
void TNexusWorkbenchCommandsExecutor::GetEditHardDeviceState(const char* parameters,
                                                             const TCommandState& state) {
    rtl::ComPtr<IDeviceLink> link;
    std::string indexText;
    int32_t index = 0;
    if (ReadParameter(parameters, "Index", indexText)) {
        if (rtl::TryStrToInt(indexText, index) && index >= 0 && index < GetItemCount(TItemKind::Hard))
            link = GetItem(TItemKind::Hard, index);
    } else {
        link = GetCurrentItem(TItemKind::Hard);
    }
    state.Flag3 = rtl::ToBool32(link && PortKindOf(link.get()) == kPortKindVirtual);
}

// Both outputs stay false unless the popup port is virtual, or when an index has no entry.
// ConfigIndex captions add the project and configuration, as in "DevA (board/Release)";
// TopicalIndex captions show the bare name. With neither parameter, the item is enabled and its
// caption is left as is.
void TNexusWorkbenchCommandsExecutor::GetAddHardDeviceState(const char* parameters,
                                                            const TCommandState& state) {
    const auto workspace = NexusWorkspace;
    state.Enabled = rtl::ToBool32(false);
    state.Flag3 = rtl::ToBool32(false);
    const auto popup = DevicesView ? DevicesView->GetPopupPort() : nullptr;
    if (!popup || !IsVirtualPort(popup.get()))
        return;
    std::string value;
    std::string name;
    if (ReadParameter(parameters, "ConfigIndex", value)) {
        RefreshDeviceChoiceLists();
        if (!ConfiguredDeviceNames.EntryForMenu(value, name))
            return;
        rtl::ComPtr<IProjectLink> projectLink;
        std::string configuration;
        std::string caption = name;
        // The argument-1 lookup is tried only when argument 0 finds nothing, and either success
        // sets projectLink and configuration for the suffix.
        if (workspace->FindProjectConfiguration(name, 0, projectLink, configuration) ||
            workspace->FindProjectConfiguration(name, 1, projectLink, configuration))
            caption += " (" + ProjectConfigurationSuffix(projectLink.get(), configuration) + ")";
        state.SetCaption(caption);
    } else if (ReadParameter(parameters, "TopicalIndex", value)) {
        RefreshDeviceChoiceLists();
        if (!TopicalDeviceNames.EntryForMenu(value, name))
            return;
        state.SetCaption(name);
    }
    state.Enabled = rtl::ToBool32(true);
    state.Flag3 = rtl::ToBool32(true);
}

// Shared by the change and switch states. The first choice whose key parameter is present and
// parses as an integer wins; its list is refreshed and read, and a name equal to the current one
// disables the item. The Suffix callback may veto the item by returning false.
void TNexusWorkbenchCommandsExecutor::GetDeviceNameChoiceState(const char* parameters, IDeviceLink_Hard* link,
                                                               std::span<const TDeviceNameChoice> choices,
                                                               TSuffixBrackets brackets,
                                                               const TCommandState& state) {
    state.Enabled = rtl::ToBool32(false);
    state.Flag3 = rtl::ToBool32(false);
    if (!link)
        return;
    const std::string currentName = DeviceNameOf(link);
    std::string value;
    int32_t number = 0;
    const auto chosen = std::find_if(choices.begin(), choices.end(), [&](const TDeviceNameChoice& choice) {
        // value is left holding the matched key's text, which EntryForMenu resolves below.
        return ReadParameter(parameters, choice.Key, value) && rtl::TryStrToInt(value, number);
    });
    if (chosen == choices.end())
        return;
    (this->*chosen->Refresh)();
    std::string name;
    if (!(this->*chosen->Names).EntryForMenu(value, name) || rtl::SameText(name, currentName))
        return;
    std::string suffix;
    if (!chosen->Suffix(name, suffix))
        return;
    // Example: name "DevB" with an empty suffix gives "DevB ()" under Always and "DevB" under
    // WhenNotEmpty.
    const bool bracket = brackets == TSuffixBrackets::Always || !suffix.empty();
    state.SetCaption(bracket ? name + " (" + suffix + ")" : name);
    state.Enabled = rtl::ToBool32(true);
    state.Flag3 = rtl::ToBool32(true);
}

void TNexusWorkbenchCommandsExecutor::GetChangeDeviceState(const char* parameters,
                                                           const TCommandState& state) {
    const auto workspace = NexusWorkspace;
    const auto link = CurrentVirtualHardDevice();
    // Starts from the link's own project and configuration; the lambda captures both by reference,
    // and the lookups may replace them.
    rtl::ComPtr<IProjectLink> projectLink = link ? link->GetProjectLink() : nullptr;
    std::string configuration = link ? ConfigurationNameOf(link.get()) : std::string();
    const TDeviceNameChoice choices[] = {
        {"ConfigIndex", &TNexusWorkbenchCommandsExecutor::ConfiguredDeviceNames,
         &TNexusWorkbenchCommandsExecutor::RefreshDeviceChoiceLists,
         [&](const std::string& name, std::string& suffix) {
             // The lookups run in order and stop at the first success; with no success the suffix
             // stays empty and the caption is the bare name.
             const bool found = ConfigurationTargetsDevice(name, projectLink.get(), configuration, 0) ||
                                FindConfigurationForDevice(name, projectLink.get(), 0, configuration) ||
                                workspace->FindProjectConfiguration(name, 0, projectLink, configuration) ||
                                workspace->FindProjectConfiguration(name, 1, projectLink, configuration);
             if (found && projectLink)
                 suffix = ProjectConfigurationSuffix(projectLink.get(), configuration);
             return true;
         }},
        {"TopicalIndex", &TNexusWorkbenchCommandsExecutor::TopicalDeviceNames,
         &TNexusWorkbenchCommandsExecutor::RefreshDeviceChoiceLists,
         [](const std::string&, std::string&) { return true; }},
    };
    GetDeviceNameChoiceState(parameters, link.get(), choices, TSuffixBrackets::WhenNotEmpty, state);
}

void TNexusWorkbenchCommandsExecutor::GetSwitchDevicesState(const char* parameters,
                                                            const TCommandState& state) {
    const auto workspace = NexusWorkspace;
    // Only a current hard link on a live port counts; otherwise link is null and
    // GetDeviceNameChoiceState disables the item.
    auto link = DevicesView ? DevicesView->GetCurrentHardDevice().As<IDeviceLink_Hard>() : nullptr;
    if (link && !IsOnLivePort(link.get()))
        link = nullptr;
    rtl::ComPtr<IProjectLink> projectLink = link ? link->GetProjectLink() : nullptr;
    std::string configuration = link ? ConfigurationNameOf(link.get()) : std::string();
    const std::string currentName = link ? DeviceNameOf(link.get()) : std::string();
    const TDeviceNameChoice choices[] = {
        {"ConfigIndex", &TNexusWorkbenchCommandsExecutor::SameIdConfiguredDeviceNames,
         &TNexusWorkbenchCommandsExecutor::RefreshCompatibleDeviceLists,
         [&](const std::string& name, std::string& suffix) {
             // A name that the link's own configuration targets already needs no item.
             if (ConfigurationTargetsDevice(name, projectLink.get(), configuration, 0))
                 return false;
             // Because brackets are always shown, a name with no configuration found is captioned
             // with empty brackets.
             const bool found = FindConfigurationForDevice(name, projectLink.get(), 0, configuration) ||
                                workspace->FindProjectConfiguration(name, 0, projectLink, configuration) ||
                                workspace->FindProjectConfiguration(name, 1, projectLink, configuration);
             if (found && projectLink)
                 suffix = ProjectConfigurationSuffix(projectLink.get(), configuration);
             return true;
         }},
        {"IDIndex", &TNexusWorkbenchCommandsExecutor::SameIdDeviceNames,
         &TNexusWorkbenchCommandsExecutor::RefreshCompatibleDeviceLists,
         [&](const std::string& name, std::string& suffix) {
             // The IDIndex entries say "pin compatible" when DeviceNamesMatch with argument 1
             // accepts the pair, and "same ID code" otherwise.
             suffix = DeviceNamesMatch(currentName, name, 1) ? "pin compatible" : "same ID code";
             return true;
         }},
    };
    GetDeviceNameChoiceState(parameters, link.get(), choices, TSuffixBrackets::Always, state);
}

void TNexusWorkbenchCommandsExecutor::GetSwitchSoftDevicesState(const char* parameters,
                                                                const TCommandState& state) {
    // Enabled, with the name as caption, only when GetSoftDeviceSwitchName resolves a name.
    state.Enabled = rtl::ToBool32(false);
    state.Flag3 = rtl::ToBool32(false);
    const std::string name = GetSoftDeviceSwitchName(parameters);
    if (name.empty())
        return;
    state.Enabled = rtl::ToBool32(true);
    state.Flag3 = rtl::ToBool32(true);
    state.SetCaption(name);
}

void TNexusWorkbenchCommandsExecutor::GetCopyToVirtualPortState(const TCommandState& state) {
    // Reports the copy action as disabled, with Flag3 false, for every call.
    state.Enabled = rtl::ToBool32(false);
    state.Flag3 = rtl::ToBool32(false);
}

} // namespace gorvik
