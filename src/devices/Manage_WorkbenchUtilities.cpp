/*
 * Matches device names, project configurations, cores and scanned chain devices against the device
 * library, and gives the host's project look-ups, the version text, the command-table look-ups and
 * the flow summary's line store. Each matcher fetches the device manager anew and turns an absent
 * manager or an unknown name into "no match" rather than a failure. Every host call's result
 * passes through CheckResult. ConfigurationTargetsDevice is the core of
 * FindConfigurationForDevice, and GetDeviceNamesForJTagId feeds RenameToCoreDevice. Nothing here
 * keeps state between calls except TFlowSummary.
 */
#include "devices/Manage_WorkbenchUtilities.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"

#include <algorithm>

namespace gorvik {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// Fetched on each call, not cached. Callers test the result for nil, which stands for "no device
// library".
rtl::ComPtr<IDeviceManager> DeviceManager() {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    return manager;
}

// The library's catalogue data of the name; nil when the library or the name is unknown.
rtl::ComPtr<IDeviceInformation> DeviceInformation(IDeviceManager* manager, std::string_view name) {
    rtl::ComPtr<IDeviceInformation> information;
    // With a nil manager the information stays nil, so callers treat the name as unknown.
    if (manager)
        rtl::CheckResult(manager->GetDeviceInformation(Utf8ToUtf16(name), information.put()));
    return information;
}

// Whether the name is a device of the library whose JTAG id is the same device as the id.
bool NameIsSameJTagDevice(IDeviceManager* manager, std::string_view name, uint32_t jtagId) {
    rtl::ComPtr<IDeviceInformation> information = DeviceInformation(manager, name);
    if (!information)
        return false;
    uint32_t id = 0;
    rtl::CheckResult(information->GetJTagId(id));
    return SameJTagDevice(id, jtagId);
}

// Reads one text property of the core through the member pointer and returns it as UTF-8. The core
// must not be nil; callers check it before calling.
std::string CoreText(INexusCore* core, rtl::HRESULT (INexusCore::*get)(std::u16string&)) {
    std::u16string text;
    rtl::CheckResult((core->*get)(text));
    return Utf16ToUtf8(text);
}

} // namespace

// ---- Matching -------------------------------------------------------------------------------------------

bool DeviceNamesMatch(std::string_view nameA, std::string_view nameB, uint8_t mode) {
    switch (mode) {
    case eMatch_SameName:
        return rtl::SameText(nameA, nameB);
    // Without the library the names are never pin compatible, even when they are equal.
    case eMatch_PinCompatible: {
        rtl::ComPtr<IDeviceManager> manager = DeviceManager();
        if (!manager)
            return false;
        rtl::BOOL32 compatible = 0;
        rtl::CheckResult(manager->ArePinCompatible(Utf8ToUtf16(nameA), Utf8ToUtf16(nameB), compatible));
        return compatible != 0;
    }
    case eMatch_SameJTagDevice: {
        rtl::ComPtr<IDeviceManager> manager = DeviceManager();
        // A nil manager leaves both nil, so this mode fails without the library. It also fails
        // when either name is missing from the catalogue.
        rtl::ComPtr<IDeviceInformation> a = DeviceInformation(manager.get(), nameA);
        rtl::ComPtr<IDeviceInformation> b = DeviceInformation(manager.get(), nameB);
        if (!a || !b)
            return false;
        uint32_t idA = 0, idB = 0;
        rtl::CheckResult(a->GetJTagId(idA));
        rtl::CheckResult(b->GetJTagId(idB));
        return SameJTagDevice(idA, idB);
    }
    default:
        return false;
    }
}

bool ConfigurationTargetsDevice(std::string_view deviceName, IProjectLink* projectLink,
                                std::string_view configuration, uint8_t mode) {
    if (!projectLink)
        return false;
    rtl::ComPtr<IFPGAProject> fpga;
    rtl::CheckResult(projectLink->GetFPGAProject(fpga.put()));
    if (fpga) {
        // Refreshed before the device is read, so the device comes from the project's current
        // configurations.
        rtl::CheckResult(fpga->RefreshConfigurations());
        std::u16string device;
        rtl::CheckResult(fpga->GetConfigurationDevice(Utf8ToUtf16(configuration), device));
        return DeviceNamesMatch(Utf16ToUtf8(device), deviceName, mode);
    }
    // An embedded project has one device for the whole project, so the configuration argument
    // plays no part from here on.
    rtl::ComPtr<IEmbeddedProject> embedded;
    rtl::CheckResult(projectLink->GetEmbeddedProject(embedded.put()));
    if (!embedded)
        return false;
    if (mode == eMatch_SameName) {
        std::u16string device;
        rtl::CheckResult(embedded->GetDeviceName(device));
        return rtl::SameText(deviceName, Utf16ToUtf8(device));
    }
    // Pin compatibility is not offered for embedded projects.
    if (mode != eMatch_SameJTagDevice)
        return false;
    // For an embedded project, "same JTAG device" means the library entry of the device name
    // carries the property "ToolchainName=<the project's tool chain>". A name with no property
    // set, or a host with no tool-chain manager, gives false.
    rtl::ComPtr<IDevicePropertySet> properties;
    if (!rtl::Supports<IDevicePropertySet>(DeviceInformation(DeviceManager().get(), deviceName).get(), properties))
        return false;
    rtl::ComPtr<IEmbeddedToolchainManager> toolchains;
    GetEmbeddedToolchainManager(toolchains);
    if (!toolchains)
        return false;
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(projectLink->GetProject(project.put()));
    std::u16string toolchain;
    rtl::CheckResult(toolchains->GetToolchainName(project.get(), toolchain));
    rtl::BOOL32 has = 0;
    rtl::CheckResult(properties->HasProperty(u"ToolchainName=" + toolchain, has));
    return has != 0;
}

bool FindConfigurationForDevice(std::string_view deviceName, IProjectLink* projectLink, uint8_t mode,
                                std::string& configuration) {
    // Cleared first, so every false return leaves the configuration empty.
    configuration.clear();
    if (!projectLink)
        return false;
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(projectLink->GetProject(project.put()));
    if (!project)
        return false;
    rtl::ComPtr<IFPGAProject> fpga;
    rtl::ComPtr<IEmbeddedProject> embedded;
    rtl::CheckResult(projectLink->GetFPGAProject(fpga.put()));
    rtl::CheckResult(projectLink->GetEmbeddedProject(embedded.put()));
    // Projects that are neither FPGA nor embedded have no configuration that can target a device.
    if (!fpga && !embedded)
        return false;
    rtl::CheckResult(project->RefreshConfigurations());
    int32_t count = 0;
    rtl::CheckResult(project->GetConfigurationCount(count));
    // Configurations are tried in project order and the first match wins. For an embedded project
    // every configuration answers alike, so a match returns the first one: with "Debug" then
    // "Release", the result is "Debug".
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IConfiguration> item;
        rtl::CheckResult(project->GetConfigurationAt(i, item.put()));
        std::u16string name;
        // A nil item is still tested, with an empty name.
        if (item)
            rtl::CheckResult(item->GetName(name));
        if (ConfigurationTargetsDevice(deviceName, projectLink, Utf16ToUtf8(name), mode)) {
            configuration = Utf16ToUtf8(name);
            return true;
        }
    }
    return false;
}

std::unique_ptr<rtl::TStringList> GetDeviceNamesForJTagId(uint32_t jtagId) {
    auto names = std::make_unique<rtl::TStringList>();
    // These settings come before any Add. Each name is then inserted in sorted place, and a repeat
    // that differs only in letter case is dropped.
    names->SetCaseSensitive(false);
    names->SetDuplicates(rtl::TDuplicates::dupIgnore);
    names->SetSorted(true);
    if (rtl::ComPtr<IDeviceManager> manager = DeviceManager()) {
        std::u16string text;
        rtl::CheckResult(manager->GetDeviceNamesForJTagId(jtagId, text));
        rtl::TStringList parts;
        // The manager returns every name in one comma text, which is split here.
        parts.SetCommaText(Utf16ToUtf8(text));
        for (int i = 0; i < parts.GetCount(); ++i)
            names->Add(parts.Get(i));
    }
    return names;
}

// A name match is checked first and needs no library. A device "XC3S400" against a core whose
// library reference is "xc3s400" gives eCoreMatch_SameName. The library is then used only to
// compare JTAG ids.
uint8_t MatchDeviceToCore(std::string_view deviceName, uint32_t jtagId, INexusCore* core) {
    if (!core)
        return eCoreMatch_None;
    const std::string configuration = CoreText(core, &INexusCore::GetConfigurationText);
    const std::string reference = CoreText(core, &INexusCore::GetLibraryReference);
    if (rtl::SameText(deviceName, configuration) || rtl::SameText(deviceName, reference))
        return eCoreMatch_SameName;
    rtl::ComPtr<IDeviceManager> manager = DeviceManager();
    if (NameIsSameJTagDevice(manager.get(), configuration, jtagId) ||
        NameIsSameJTagDevice(manager.get(), reference, jtagId))
        return eCoreMatch_SameJTagId;
    return eCoreMatch_None;
}

// Uses the name and id the chain scan reported for the device.
uint8_t MatchChainDeviceToCore(IJTagDevice* chainDevice, INexusCore* core) {
    if (!chainDevice)
        return eCoreMatch_None;
    std::u16string name;
    uint32_t id = 0;
    rtl::CheckResult(chainDevice->GetName(name));
    rtl::CheckResult(chainDevice->GetJTagId(id));
    return MatchDeviceToCore(Utf16ToUtf8(name), id, core);
}

void RenameToCoreDevice(IDeviceLink* softLink, INexusCore* core) {
    if (!softLink || !core)
        return;
    rtl::ComPtr<INexusDevice> device;
    rtl::CheckResult(softLink->GetDevice(device.put()));
    if (!device)
        return;
    uint32_t id = 0;
    rtl::CheckResult(device->GetJTagId(id));
    const std::string configuration = CoreText(core, &INexusCore::GetConfigurationText);
    const std::string reference = CoreText(core, &INexusCore::GetLibraryReference);
    std::unique_ptr<rtl::TStringList> names = GetDeviceNamesForJTagId(id);
    // Walks the names in sorted order. The first one equal to the core's configuration text or
    // library reference is set on the link. When none is equal, the link keeps its current name.
    for (int i = 0; i < names->GetCount(); ++i) {
        const std::string name = names->Get(i);
        if (rtl::SameText(name, configuration) || rtl::SameText(name, reference)) {
            rtl::CheckResult(softLink->SetDeviceName(Utf8ToUtf16(name)));
            return;
        }
    }
}

// ---- Project functions ----------------------------------------------------------------------------------

std::u16string GetConfigurationOutputFolder(IProject* project, const std::u16string& configuration) {
    rtl::ComPtr<IHDLSynthesizer> synthesizer = GetSynthesizer();
    if (!synthesizer)
        return {};
    std::u16string folder;
    rtl::CheckResult(synthesizer->GetOutputFolder(project, configuration, folder));
    return folder;
}

std::u16string GetProjectOutputFolder(IProject* project) {
    if (!project)
        return {};
    // The free-documents project is compared by identity with SameObject, so it never yields an
    // output folder.
    if (rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface()) {
        rtl::ComPtr<IProject> freeDocuments;
        rtl::CheckResult(workspace->GetFreeDocumentsProject(freeDocuments.put()));
        if (freeDocuments && rtl::SameObject(freeDocuments.get(), project))
            return {};
    }
    // Without a client the project's kind cannot be read, so no folder is returned.
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return {};
    std::u16string fullPath, kind;
    rtl::CheckResult(project->GetFullPath(fullPath));
    rtl::CheckResult(client->GetDocumentKindOfFile(fullPath, kind));
    const std::string k = Utf16ToUtf8(kind);
    if (!SameTextAscii(k, "FPGAPROJECT") && !SameTextAscii(k, "EMBEDDEDPROJECT") && !SameTextAscii(k, "SCRIPTPROJECT"))
        return {};
    std::u16string folder;
    rtl::CheckResult(project->GetOutputFolder(0, folder));
    return folder;
}

std::unique_ptr<rtl::TStringList> GetProjectDocumentsOfKinds(const rtl::TStrings& kinds, IProject* project) {
    if (!project)
        return nullptr;
    rtl::ComPtr<IClient> client = GetClient();
    // Created only on the first match, which is why a nil result means that no document matched.
    std::unique_ptr<rtl::TStringList> result;
    int32_t count = 0;
    rtl::CheckResult(project->GetDocumentCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProjectDocument> document;
        rtl::CheckResult(project->GetDocument(i, document.put()));
        std::u16string fullPath, kind;
        rtl::CheckResult(document->GetFullPath(fullPath));
        if (client)
            rtl::CheckResult(client->GetDocumentKindOfFile(fullPath, kind));
        const std::string k = Utf16ToUtf8(kind);
        // A document is added once for each equal entry in kinds, so a kind listed twice adds its
        // paths twice.
        for (int j = 0; j < kinds.GetCount(); ++j) {
            if (!SameTextAscii(kinds.Get(j), k))
                continue;
            if (!result)
                result = std::make_unique<rtl::TStringList>();
            result->Add(Utf16ToUtf8(fullPath));
        }
    }
    return result;
}

void GetEmbeddedDownloader(rtl::ComPtr<IEmbeddedDownloader>& downloader) {
    // Reset first, so the caller gets nil when the workspace is missing or does not offer the
    // interface.
    downloader = nullptr;
    if (rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface())
        rtl::Supports<IEmbeddedDownloader>(workspace.get(), downloader);
}

void GetEmbeddedToolchainManager(rtl::ComPtr<IEmbeddedToolchainManager>& manager) {
    // Reset first, as for the downloader.
    manager = nullptr;
    if (rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface())
        rtl::Supports<IEmbeddedToolchainManager>(workspace.get(), manager);
}

// ---- Texts ----------------------------------------------------------------------------------------------

std::string FormatVersionText(int32_t version) {
    if (version == 0 || version == -1)
        return {};
    // Unsigned, so the shifts of a negative version stay logical. The top byte is never shown. For
    // example, 0x01020A gives "V1_2_10" and 0x010203 gives "V1_2_03".
    const uint32_t v = static_cast<uint32_t>(version);
    return 'V' + rtl::IntToStr((v >> 16) & 0xFF) + "_" + rtl::IntToStr((v >> 8) & 0xFF) + "_" +
           PadLeft(rtl::IntToStr(v & 0xFF), '0', 2);
}

// ---- Command tables ---------------------------------------------------------------------------------

namespace {

// The "Action" value in a command table; none without "Action" (a bare keyword is no command text).
template <typename TTable>
int32_t CommandAction(const TTable& table, std::string_view parameters) {
    // When the "Action" parameter is absent, the result is 0 ("None"). A value not in the table
    // falls back to the default, also 0. A SwitchDevices action read through the device-list table
    // gives 5.
    std::string value;
    if (!FindParameterValueStr(parameters, "Action", value))
        return 0;
    return table.Find(value, {});
}

} // namespace

int32_t GetDeviceListAction(std::string_view parameters) { return CommandAction(kDeviceListActionNames, parameters); }

int32_t GetHardDeviceFlowAction(std::string_view parameters) {
    return CommandAction(kHardDeviceFlowActionNames, parameters);
}

int32_t GetChainAction(std::string_view parameters) { return CommandAction(kChainActionNames, parameters); }

// Takes the bare keyword rather than command text; an unknown keyword gives eScope_None.
int32_t GetPortScope(std::string_view keyword) { return kPortScopeNames.Find(keyword, eScope_None); }

// ---- Flow summary ---------------------------------------------------------------------------------------

TFlowSummary::TFlowSummary(std::string title, std::string reportFileName)
    : Title(std::move(title)), ReportFileName(std::move(reportFileName)) {}

void TFlowSummary::AddLine(const std::string& key, const std::string& value) {
    // Keys and values are added in step, so index i of both lists is line i, which GetKey and
    // GetValue rely on.
    Keys.Add(key);
    Values.Add(value);
    // Widths in characters, as the summary box pads and rules its columns by them.
    KeyWidth = std::max(KeyWidth, static_cast<int32_t>(CharacterCount(key)));
    ValueWidth = std::max(ValueWidth, static_cast<int32_t>(CharacterCount(value)));
}

} // namespace gorvik
