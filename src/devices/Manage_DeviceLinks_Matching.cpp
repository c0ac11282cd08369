// How a hard link's project and configuration change: bound directly, chosen as the configuration
// that fits the device, or followed when the device itself changes. Every change ends in
// SetProjectLink, which rebuilds the tree, resets its run and records the port's last state; an
// FPGA configuration's device always wins over the device the link had.
#include "devices/Manage_DeviceLinks.h"

#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// The device the configuration targets, after the project re-read its configurations.
std::string ConfigurationDevice(IFPGAProject* project, const std::string& configuration) {
    // The configurations are refreshed first, so a configuration that was added or retargeted
    // since the last read is looked up under its current device.
    rtl::CheckResult(project->RefreshConfigurations());
    std::u16string device;
    rtl::CheckResult(project->GetConfigurationDevice(Utf8ToUtf16(configuration), device));
    return Utf16ToUtf8(device);
}

// Any failure result raises; the manager may still come back nil, and every caller here tests it
// before use.
rtl::ComPtr<IDeviceManager> DeviceManagerOrNil() {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    return manager;
}

bool ArePinCompatible(IDeviceManager* manager, const std::string& a, const std::string& b) {
    rtl::BOOL32 compatible = rtl::kFalse32;
    rtl::CheckResult(manager->ArePinCompatible(Utf8ToUtf16(a), Utf8ToUtf16(b), compatible));
    return rtl::FromBool32(compatible);
}

bool DeviceHasProperty(INexusDevice* device, const std::string& name) {
    rtl::BOOL32 has = rtl::kFalse32;
    rtl::CheckResult(device->HasProperty(Utf8ToUtf16(name), has));
    return rtl::FromBool32(has);
}

// The separator is added only before the second and later names: "A" then "B" gives the quoted A,
// ", ", then the quoted B.
void AppendQuoted(std::string& list, const std::string& name) {
    if (!list.empty())
        list += ", ";
    list += QuoteText(name);
}

} // namespace

// Nil when the link has no port or the port lacks the internal interface; callers then skip their
// scan steps.
rtl::ComPtr<INexusPort_Internal> TDeviceLink_Hard::GetPortInternal() {
    rtl::ComPtr<INexusPort_Internal> port;
    if (Port)
        rtl::Supports<INexusPort_Internal>(Port, port);
    return port;
}

// FPGA configurations take precedence: the embedded path runs only when there is no FPGA project
// or it reports zero configurations. In the FPGA path, each configuration whose target device is
// pin compatible with this link's device is listed. In the embedded path, at most the toolchain's
// name is listed. A nil link, a missing manager, no device or no toolchain manager each give an
// empty list.
std::string TDeviceLink_Hard::GetMatchingConfigurations(IProjectLink* projectLink) {
    std::string list;
    if (!projectLink)
        return list;
    rtl::ComPtr<IFPGAProject> fpga;
    rtl::CheckResult(projectLink->GetFPGAProject(fpga.put()));
    int32_t count = 0;
    if (fpga)
        rtl::CheckResult(fpga->GetConfigurationCount(count));
    if (fpga && count > 0) {
        rtl::ComPtr<IDeviceManager> manager = DeviceManagerOrNil();
        if (!manager)
            return list;
        const std::string deviceName = GetDeviceName();
        // The first count only chose this branch; after the refresh the count is read again,
        // because the refresh may change it.
        rtl::CheckResult(fpga->RefreshConfigurations());
        rtl::CheckResult(fpga->GetConfigurationCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IConfiguration> configuration;
            rtl::CheckResult(fpga->GetConfigurationAt(i, configuration.put()));
            if (!configuration)
                continue;
            std::u16string name, device;
            rtl::CheckResult(configuration->GetName(name));
            rtl::CheckResult(fpga->GetConfigurationDevice(name, device));
            if (ArePinCompatible(manager.get(), Utf16ToUtf8(device), deviceName))
                AppendQuoted(list, Utf16ToUtf8(name));
        }
        return list;
    }
    rtl::ComPtr<IEmbeddedProject> embedded;
    rtl::CheckResult(projectLink->GetEmbeddedProject(embedded.put()));
    if (!embedded || !Device)
        return list;
    rtl::ComPtr<IEmbeddedToolchainManager> toolchains;
    GetEmbeddedToolchainManager(toolchains);
    if (!toolchains)
        return list;
    std::u16string toolchain;
    rtl::CheckResult(toolchains->GetToolchainName(embedded.get(), toolchain));
    rtl::ComPtr<rtl::IInterface> partInfo;
    rtl::CheckResult(Device->GetPartInfo(partInfo.put()));
    // The toolchain is listed only if the device has part info, the "PROC" property and a
    // "ToolchainName=" property naming exactly this toolchain.
    if (partInfo && DeviceHasProperty(Device.get(), "PROC") &&
        DeviceHasProperty(Device.get(), "ToolchainName=" + Utf16ToUtf8(toolchain)))
        AppendQuoted(list, Utf16ToUtf8(toolchain));
    return list;
}

// Stops at the first project link with a non-empty list. A nil link yields an empty list and does
// not stop the loop.
bool TDeviceLink_Hard::HasMatchingProject() {
    if (!NexusWorkspace)
        return false;
    int32_t count = 0;
    rtl::CheckResult(NexusWorkspace->GetProjectLinkCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProjectLink> link;
        rtl::CheckResult(NexusWorkspace->GetProjectLink(i, link.put()));
        if (!GetMatchingConfigurations(link.get()).empty())
            return true;
    }
    return false;
}

// If the project object and the configuration (compared with SameText) are unchanged, the call
// returns false and nothing is rebuilt. The device is aligned to the FPGA configuration's device
// before the tree is rebuilt and the state recorded, so both see the new device.
bool TDeviceLink_Hard::SetProjectLink(IProjectLink* projectLink, const std::string& configuration) {
    if (rtl::SameObject(ProjectLink.get(), projectLink) && rtl::SameText(configuration, ConfigurationName))
        return false;
    ProjectLink = projectLink;
    ConfigurationName = configuration;
    ValidateConfiguration();
    if (rtl::ComPtr<IFPGAProject> fpga = GetFPGAProject()) {
        const std::string device = ConfigurationDevice(fpga.get(), configuration);
        if (!rtl::SameText(device, GetDeviceName()))
            SetDeviceName(device);
    }
    RebuildStages();
    ResetFlows();
    RecordLastState();
    return true;
}

// Setting the device here also covers the case where SetProjectLink finds the binding unchanged
// and returns early. The port rescans and announces both channels only when the binding actually
// changed.
void TDeviceLink_Hard::SetProjectAndDevice(IProjectLink* projectLink, const std::string& configuration) {
    if (projectLink) {
        rtl::ComPtr<IFPGAProject> fpga;
        rtl::CheckResult(projectLink->GetFPGAProject(fpga.put()));
        if (fpga)
            SetDeviceName(ConfigurationDevice(fpga.get(), configuration));
    }
    if (!SetProjectLink(projectLink, configuration))
        return;
    if (rtl::ComPtr<INexusPort_Internal> port = GetPortInternal())
        port->Scan({eChannel_Hard, eChannel_Soft}, kScanNotify, nullptr, 0);
}

// The hard chain is rebuilt first, then the soft chain with force, and the changed channels are
// collected from both. The soft chain is checked only when soft channels changed. The workspace is
// notified once for all changed channels and then refreshes this link.
void TDeviceLink_Hard::AssignProject(IProjectLink* projectLink, const std::string& configuration) {
    SetProjectAndDevice(projectLink, configuration);
    TChannelSet channels;
    rtl::ComPtr<INexusPort_Internal> port = GetPortInternal();
    if (port) {
        channels |= port->ScanAndMatch({eChannel_Hard}, false, false, nullptr, 0);
        channels |= port->ScanAndMatch({eChannel_Soft}, false, true, nullptr, 0);
    }
    if (!NexusWorkspace)
        return;
    if (channels.Contains(eChannel_Soft))
        NexusWorkspace->CheckSoftChain(Port, false);
    NexusWorkspace->NotifyChainsChanged(Port, channels);
    NexusWorkspace->RefreshHardDeviceLink(this, true);
}

// With a configuration given, it is tried under each match mode in turn, from same name to same
// JTAG device. Otherwise, or if none of those fit, the project is searched by same name and then
// by pin compatibility.
bool TDeviceLink_Hard::MatchProjectConfiguration(IProjectLink* projectLink, const std::string& configuration) {
    const std::string deviceName = GetDeviceName();
    if (!configuration.empty()) {
        for (uint8_t mode : {eMatch_SameName, eMatch_PinCompatible, eMatch_SameJTagDevice})
            if (ConfigurationTargetsDevice(deviceName, projectLink, configuration, mode)) {
                SetProjectAndDevice(projectLink, configuration);
                return true;
            }
    }
    std::string found;
    for (uint8_t mode : {eMatch_SameName, eMatch_PinCompatible})
        if (FindConfigurationForDevice(deviceName, projectLink, mode, found)) {
            SetProjectAndDevice(projectLink, found);
            return true;
        }
    // Only a device that is really on a chain may take a configuration by its JTAG id.
    rtl::ComPtr<INexusPort_Internal> port = GetPortInternal();
    if (!port || port->GetPortKind() != kPortKindLive)
        return false;
    if (!FindConfigurationForDevice(deviceName, projectLink, eMatch_SameJTagDevice, found))
        return false;
    SetProjectAndDevice(projectLink, found);
    return true;
}

// The preferred project is tried with the given configuration. The other projects are tried with
// an empty one, skipping nil links and the preferred project. The first match ends the search.
bool TDeviceLink_Hard::MatchAnyProject(IProjectLink* preferred, const std::string& configuration) {
    if (preferred && MatchProjectConfiguration(preferred, configuration))
        return true;
    if (!NexusWorkspace)
        return false;
    int32_t count = 0;
    rtl::CheckResult(NexusWorkspace->GetProjectLinkCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProjectLink> link;
        rtl::CheckResult(NexusWorkspace->GetProjectLink(i, link.put()));
        if (!link || rtl::SameObject(link.get(), preferred))
            continue;
        if (MatchProjectConfiguration(link.get(), {}))
            return true;
    }
    return false;
}

// Sources are tried in order: the bound configuration, another configuration of the bound project,
// then the first fitting project in the workspace. The device name is set before binding, so
// SetProjectLink compares the configuration's device against the new name.
bool TDeviceLink_Hard::TryDeviceName(const std::string& deviceName, uint8_t mode) {
    // The binding is copied first: SetDeviceName rebuilds the tree, and the rules below compare
    // against the binding as it was.
    rtl::ComPtr<IProjectLink> projectLink = ProjectLink;
    const std::string configuration = ConfigurationName;
    std::string found;
    if (ConfigurationTargetsDevice(deviceName, projectLink.get(), configuration, mode)) {
        SetDeviceName(deviceName);
        SetProjectAndDevice(projectLink.get(), configuration);
        return true;
    }
    if (FindConfigurationForDevice(deviceName, projectLink.get(), mode, found)) {
        SetDeviceName(deviceName);
        SetProjectAndDevice(projectLink.get(), found);
        return true;
    }
    rtl::ComPtr<IProjectLink> other;
    if (NexusWorkspace && NexusWorkspace->FindProjectConfiguration(deviceName, mode, other, found)) {
        SetDeviceName(deviceName);
        SetProjectAndDevice(other.get(), found);
        return true;
    }
    return false;
}

// All three sources are tried with same-name matching before any is tried with pin compatibility.
// If nothing fits, the device is kept with no project. The recent entry uses GetDeviceName, which
// may be the FPGA configuration's device rather than deviceName.
void TDeviceLink_Hard::ChangeDevice(const std::string& deviceName) {
    if (!TryDeviceName(deviceName, eMatch_SameName) && !TryDeviceName(deviceName, eMatch_PinCompatible)) {
        SetDeviceName(deviceName);
        SetProjectLink(nullptr, {});
    }
    RefreshStatus();
    if (NexusWorkspace)
        NexusWorkspace->AddRecentDevice(GetDeviceName());
}

// Only same-JTAG-device matching is used here. When nothing binds and the reported device matches
// the manager's default device under that mode, the default name is used instead of the reported
// one. Last, the chain device is told the name the link ended with.
void TDeviceLink_Hard::BindScannedDevice(IJTagDevice* chainDevice) {
    if (!chainDevice)
        throw rtl::Exception("BindScannedDevice needs a chain device");
    std::u16string reported;
    rtl::CheckResult(chainDevice->GetName(reported));
    std::string name = Utf16ToUtf8(reported);
    if (!TryDeviceName(name, eMatch_SameJTagDevice)) {
        std::u16string defaultName;
        if (rtl::ComPtr<IDeviceManager> manager = DeviceManagerOrNil())
            rtl::CheckResult(manager->GetDefaultDeviceName(defaultName));
        if (!defaultName.empty() && DeviceNamesMatch(name, Utf16ToUtf8(defaultName), eMatch_SameJTagDevice))
            name = Utf16ToUtf8(defaultName);
        SetDeviceName(name);
        SetProjectLink(nullptr, {});
    }
    rtl::BOOL32 accepted = rtl::kFalse32;
    rtl::CheckResult(chainDevice->SetDeviceName(Utf8ToUtf16(GetDeviceName()), accepted));
    if (NexusWorkspace)
        NexusWorkspace->AddRecentDevice(GetDeviceName());
}

} // namespace gorvik
