// Failing bases of the device model's wide interfaces: links, ports, the workspace and the
// executor. Each operation a test does not override fails the test, as in FailingContracts.h.
#pragma once

#include "FailingContracts.h"

#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_NexusWorkspace.h"

namespace gorvik::fakes {

// ---- Device links ------------------------------------------------------------------------------------

// A device link; I is IDeviceLink or one of its kinds.
template <class I = IDeviceLink> class TFailingDeviceLinkOf : public I {
public:
    // As with TFailingProjectOf, all instantiations share this IID. TFailingDeviceLink_InternalOf
    // and TFailingDeviceLink_Hard each declare their own, hiding it.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingDeviceLinkOf");
    using Parent = I;

    // IDeviceLink
    rtl::HRESULT GetProcessFlow(IProcessFlow**) override { return NotUsed("IDeviceLink::GetProcessFlow"); }
    // GetProcessFlow and GetDownloadFlow write no IProcessFlow**, so the caller's pointer stays as
    // passed.
    rtl::HRESULT GetDownloadFlow(IProcessFlow**) override { return NotUsed("IDeviceLink::GetDownloadFlow"); }
    rtl::HRESULT IsRunning(rtl::BOOL32&) override { return NotUsed("IDeviceLink::IsRunning"); }
    // GetDevice, GetCore and GetProject each report separately. A double standing for a link to a
    // device overrides GetDevice and can return a double derived from TFailingNexusDevice.
    rtl::HRESULT GetDevice(INexusDevice**) override { return NotUsed("IDeviceLink::GetDevice"); }
    rtl::HRESULT GetCore(INexusCore**) override { return NotUsed("IDeviceLink::GetCore"); }
    rtl::HRESULT GetProject(IProject**) override { return NotUsed("IDeviceLink::GetProject"); }
    rtl::HRESULT GetConfigurationName(std::u16string&) override {
        return NotUsed("IDeviceLink::GetConfigurationName");
    }
    // GetChainDevice writes no IJTagDevice.
    rtl::HRESULT GetChainDevice(IJTagDevice**) override { return NotUsed("IDeviceLink::GetChainDevice"); }
    rtl::HRESULT GetDeviceName(std::u16string&) override { return NotUsed("IDeviceLink::GetDeviceName"); }
    rtl::HRESULT GetCaption(std::u16string&) override { return NotUsed("IDeviceLink::GetCaption"); }
    // GetIndex and GetChainIndex leave their int32_t unwritten.
    rtl::HRESULT GetIndex(int32_t&) override { return NotUsed("IDeviceLink::GetIndex"); }
    rtl::HRESULT GetChainIndex(int32_t&) override { return NotUsed("IDeviceLink::GetChainIndex"); }
    rtl::HRESULT GetDisplayText(std::u16string&) override { return NotUsed("IDeviceLink::GetDisplayText"); }
    // This is IDeviceLink's SetDeviceName, which has no BOOL32 result, unlike the IDevice one on
    // TFailingJTagDevice. It keeps no name, so GetDeviceName still reports.
    rtl::HRESULT SetDeviceName(const std::u16string&) override {
        return NotUsed("IDeviceLink::SetDeviceName");
    }
    rtl::HRESULT GetFPGAProject(IFPGAProject**) override { return NotUsed("IDeviceLink::GetFPGAProject"); }
};

using TFailingDeviceLink = TFailingDeviceLinkOf<>;

// The link as the device model sees it; I is IDeviceLink_Internal or a board, hard or soft link.
template <class I = IDeviceLink_Internal>
class TFailingDeviceLink_InternalOf : public TFailingDeviceLinkOf<I> {
public:
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingDeviceLink_InternalOf");
    using Parent = I;

    // IDeviceLink_Internal
    bool RefreshStatus() override { return NotUsed<bool>("IDeviceLink_Internal::RefreshStatus"); }
    // From here on, operations return plain values rather than HRESULT. A call fails the test and
    // hands back the value-initialised result: RefreshStatus answers false, and void operations
    // such as this one only report.
    void DetachFromChain() override { return NotUsed<void>("IDeviceLink_Internal::DetachFromChain"); }
    rtl::ComPtr<INexusPort> GetPort() override {
        // GetPort answers a value-initialised rtl::ComPtr<INexusPort>.
        return NotUsed<rtl::ComPtr<INexusPort>>("IDeviceLink_Internal::GetPort");
    }
    std::string GetPositionText() override {
        // GetPositionText answers an empty std::string.
        return NotUsed<std::string>("IDeviceLink_Internal::GetPositionText");
    }
    // ReleaseDevice only reports.
    void ReleaseDevice() override { return NotUsed<void>("IDeviceLink_Internal::ReleaseDevice"); }
};

using TFailingDeviceLink_Internal = TFailingDeviceLink_InternalOf<>;

// A hard device link.
class TFailingDeviceLink_Hard : public TFailingDeviceLink_InternalOf<IDeviceLink_Hard> {
public:
    // Through the two templates this one double covers IDeviceLink, IDeviceLink_Internal and
    // IDeviceLink_Hard, and a test overrides only what it calls on any of the three.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingDeviceLink_Hard");
    using Parent = IDeviceLink_Hard;

    // IDeviceLink_Hard
    rtl::ComPtr<IProjectLink> GetProjectLink() override {
        // GetProjectLink answers a value-initialised ComPtr.
        return NotUsed<rtl::ComPtr<IProjectLink>>("IDeviceLink_Hard::GetProjectLink");
    }
    // UpdateOutputFolder, RebuildStages and ResetFlows are void and only report.
    void UpdateOutputFolder() override { return NotUsed<void>("IDeviceLink_Hard::UpdateOutputFolder"); }
    void RebuildStages() override { return NotUsed<void>("IDeviceLink_Hard::RebuildStages"); }
    void ResetFlows() override { return NotUsed<void>("IDeviceLink_Hard::ResetFlows"); }
    // UpdateFlowStates answers false.
    bool UpdateFlowStates() override { return NotUsed<bool>("IDeviceLink_Hard::UpdateFlowStates"); }
    bool IsVendorToolInstalled() override { return NotUsed<bool>("IDeviceLink_Hard::IsVendorToolInstalled"); }
    bool IsVendorToolVersionSupported() override {
        return NotUsed<bool>("IDeviceLink_Hard::IsVendorToolVersionSupported");
    }
    std::string GetVendorToolText() override {
        return NotUsed<std::string>("IDeviceLink_Hard::GetVendorToolText");
    }
    // CanUseVendorTool, HasFlashFile and HasMatchingProject answer false, so code that branches on
    // them takes its negative path after the reported failure.
    bool CanUseVendorTool() override { return NotUsed<bool>("IDeviceLink_Hard::CanUseVendorTool"); }
    bool HasFlashFile() override { return NotUsed<bool>("IDeviceLink_Hard::HasFlashFile"); }
    bool HasMatchingProject() override { return NotUsed<bool>("IDeviceLink_Hard::HasMatchingProject"); }
    // GetMatchingConfigurations answers an empty std::string and does not read the IProjectLink*.
    std::string GetMatchingConfigurations(IProjectLink*) override {
        return NotUsed<std::string>("IDeviceLink_Hard::GetMatchingConfigurations");
    }
    // SetProjectLink answers false and keeps nothing, so GetProjectLink still reports afterwards.
    bool SetProjectLink(IProjectLink*, const std::string&) override {
        return NotUsed<bool>("IDeviceLink_Hard::SetProjectLink");
    }
    // AssignProject reads neither the link nor the configuration name.
    void AssignProject(IProjectLink*, const std::string&) override {
        return NotUsed<void>("IDeviceLink_Hard::AssignProject");
    }
    // MatchProjectConfiguration and MatchAnyProject answer false for any link and name, a null
    // link included.
    bool MatchProjectConfiguration(IProjectLink*, const std::string&) override {
        return NotUsed<bool>("IDeviceLink_Hard::MatchProjectConfiguration");
    }
    bool MatchAnyProject(IProjectLink*, const std::string&) override {
        return NotUsed<bool>("IDeviceLink_Hard::MatchAnyProject");
    }
    // ChangeDevice only reports; the device name is not read.
    void ChangeDevice(const std::string&) override { return NotUsed<void>("IDeviceLink_Hard::ChangeDevice"); }
    // BindScannedDevice does not keep the IJTagDevice*, so GetChainDevice still reports.
    void BindScannedDevice(IJTagDevice*) override {
        return NotUsed<void>("IDeviceLink_Hard::BindScannedDevice");
    }
};

// A project as the device model links it.
class TFailingProjectLink : public IProjectLink {
public:
    // A test can hand a double derived from this base to a TFailingDeviceLink_Hard override of
    // GetProjectLink.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingProjectLink");
    using Parent = IProjectLink;

    // IProjectLink
    rtl::HRESULT GetProject(IProject**) override { return NotUsed("IProjectLink::GetProject"); }
    // GetProject, GetFPGAProject and GetEmbeddedProject are three separate getters, each leaving
    // its pointer as passed.
    rtl::HRESULT GetFPGAProject(IFPGAProject**) override { return NotUsed("IProjectLink::GetFPGAProject"); }
    rtl::HRESULT GetEmbeddedProject(IEmbeddedProject**) override {
        return NotUsed("IProjectLink::GetEmbeddedProject");
    }
    rtl::HRESULT GetProjectPath(std::u16string&) override { return NotUsed("IProjectLink::GetProjectPath"); }
    rtl::HRESULT GetProjectKind(std::u16string&) override { return NotUsed("IProjectLink::GetProjectKind"); }
    // UsesEmbeddedProject leaves its BOOL32 unwritten for any path.
    rtl::HRESULT UsesEmbeddedProject(const std::u16string&, rtl::BOOL32&) override {
        return NotUsed("IProjectLink::UsesEmbeddedProject");
    }
    rtl::HRESULT ShowOptions() override { return NotUsed("IProjectLink::ShowOptions"); }
    // FindCore reads no name and writes no INexusCore.
    rtl::HRESULT FindCore(const std::u16string&, INexusCore**) override {
        return NotUsed("IProjectLink::FindCore");
    }
    // GetCoreCount and GetCore, like GetProcessorCount and GetProcessor, are index-and-count pairs
    // that a double overrides together.
    rtl::HRESULT GetCoreCount(int32_t&) override { return NotUsed("IProjectLink::GetCoreCount"); }
    rtl::HRESULT GetProcessorCount(int32_t&) override { return NotUsed("IProjectLink::GetProcessorCount"); }
    rtl::HRESULT GetCore(int32_t, INexusCore**) override { return NotUsed("IProjectLink::GetCore"); }
    rtl::HRESULT GetProcessor(int32_t, INexusCore**) override {
        return NotUsed("IProjectLink::GetProcessor");
    }
};

// A schematic component of a linked project.
class TFailingSchComponentLink : public ISchComponentLink {
public:
    // TFailingSchComponentLink is reached from a board project through
    // IPCBProjectLink::GetComponent.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingSchComponentLink");
    using Parent = ISchComponentLink;

    // ISchComponentLink
    rtl::HRESULT GetDesignator(std::u16string&) override {
        // The five string getters from here on leave their argument as passed.
        return NotUsed("ISchComponentLink::GetDesignator");
    }
    rtl::HRESULT GetLibraryReference(std::u16string&) override {
        return NotUsed("ISchComponentLink::GetLibraryReference");
    }
    rtl::HRESULT GetDocumentPath(std::u16string&) override {
        return NotUsed("ISchComponentLink::GetDocumentPath");
    }
    rtl::HRESULT GetSubProjectPath(std::u16string&) override {
        return NotUsed("ISchComponentLink::GetSubProjectPath");
    }
    rtl::HRESULT GetDescription(std::u16string&) override {
        return NotUsed("ISchComponentLink::GetDescription");
    }
    rtl::HRESULT GetProjectPath(std::u16string&) override {
        return NotUsed("ISchComponentLink::GetProjectPath");
    }
    // GetSubProjectLink writes no IProjectLink.
    rtl::HRESULT GetSubProjectLink(IProjectLink**) override {
        return NotUsed("ISchComponentLink::GetSubProjectLink");
    }
    rtl::HRESULT CrossProbe() override { return NotUsed("ISchComponentLink::CrossProbe"); }
    // SetSubProjectPath keeps nothing, so GetSubProjectPath still reports.
    rtl::HRESULT SetSubProjectPath(const std::u16string&) override {
        return NotUsed("ISchComponentLink::SetSubProjectPath");
    }
};

// A board project of the workspace.
class TFailingPCBProjectLink : public IPCBProjectLink {
public:
    // TFailingPCBProjectLink is the board-level project; its components are ISchComponentLink
    // objects.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingPCBProjectLink");
    using Parent = IPCBProjectLink;

    // IPCBProjectLink
    rtl::HRESULT GetProject(IProject**) override { return NotUsed("IPCBProjectLink::GetProject"); }
    // GetProjectPath and GetProjectKind leave their strings unwritten.
    rtl::HRESULT GetProjectPath(std::u16string&) override {
        return NotUsed("IPCBProjectLink::GetProjectPath");
    }
    rtl::HRESULT GetProjectKind(std::u16string&) override {
        return NotUsed("IPCBProjectLink::GetProjectKind");
    }
    // GetComponentCount and GetComponent form a pair that a double overrides together.
    rtl::HRESULT GetComponentCount(int32_t&) override {
        return NotUsed("IPCBProjectLink::GetComponentCount");
    }
    rtl::HRESULT GetComponent(int32_t, ISchComponentLink**) override {
        return NotUsed("IPCBProjectLink::GetComponent");
    }
    // UsesProjectLink does not read the link and leaves its BOOL32 as passed.
    rtl::HRESULT UsesProjectLink(IProjectLink*, rtl::BOOL32&) override {
        return NotUsed("IPCBProjectLink::UsesProjectLink");
    }
    rtl::HRESULT ShowOptions() override { return NotUsed("IPCBProjectLink::ShowOptions"); }
};

// ---- Ports, workspace and executor -------------------------------------------------------------------

// A port of the workspace.
class TFailingNexusPort_Internal : public INexusPort_Internal {
public:
    // The INexusPort operations answer E_NOTIMPL; the INexusPort_Internal ones below answer
    // value-initialised results instead.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingNexusPort_Internal");
    using Parent = INexusPort_Internal;

    // INexusPort
    rtl::HRESULT GetJtagPort(IJtagPort**) override { return NotUsed("INexusPort::GetJtagPort"); }
    // GetPortId and GetDescription leave their strings as passed.
    rtl::HRESULT GetPortId(std::u16string&) override { return NotUsed("INexusPort::GetPortId"); }
    rtl::HRESULT GetDescription(std::u16string&) override { return NotUsed("INexusPort::GetDescription"); }
    // The four counts leave their int32_t unwritten, and the matching getters below write no
    // IDeviceLink.
    rtl::HRESULT GetBoardCount(int32_t&) override { return NotUsed("INexusPort::GetBoardCount"); }
    rtl::HRESULT GetHardDeviceCount(int32_t&) override { return NotUsed("INexusPort::GetHardDeviceCount"); }
    rtl::HRESULT GetSoftDeviceCount(int32_t&) override { return NotUsed("INexusPort::GetSoftDeviceCount"); }
    rtl::HRESULT GetSoftProcessorCount(int32_t&) override {
        return NotUsed("INexusPort::GetSoftProcessorCount");
    }
    rtl::HRESULT GetBoard(int32_t, IDeviceLink**) override { return NotUsed("INexusPort::GetBoard"); }
    rtl::HRESULT GetHardDevice(int32_t, IDeviceLink**) override {
        return NotUsed("INexusPort::GetHardDevice");
    }
    rtl::HRESULT GetSoftDevice(int32_t, IDeviceLink**) override {
        return NotUsed("INexusPort::GetSoftDevice");
    }
    rtl::HRESULT GetSoftProcessor(int32_t, IDeviceLink**) override {
        return NotUsed("INexusPort::GetSoftProcessor");
    }
    // INexusPort_Internal
    uint8_t GetPortKind() override { return NotUsed<uint8_t>("INexusPort_Internal::GetPortKind"); }
    // Attach keeps neither the IJtagPort* nor the uint8_t, so GetJtagPort on the same object still
    // reports. GetPortKind above answers 0.
    void Attach(IJtagPort*, uint8_t) override { return NotUsed<void>("INexusPort_Internal::Attach"); }
    // SaveState writes nothing through the IOptionsWriter*.
    void SaveState(IOptionsWriter*, const std::string&) override {
        return NotUsed<void>("INexusPort_Internal::SaveState");
    }
    // LoadState reads nothing from the IOptionsReader* and answers a value-initialised
    // TChannelSet.
    TChannelSet LoadState(IOptionsReader*, const std::string&) override {
        return NotUsed<TChannelSet>("INexusPort_Internal::LoadState");
    }
    // TestConnection answers false whatever flag it is given.
    bool TestConnection(bool) override { return NotUsed<bool>("INexusPort_Internal::TestConnection"); }
    // Scan answers a value-initialised TChannelSet regardless of the set passed in; ScanAndMatch
    // below does the same.
    TChannelSet Scan(TChannelSet, uint8_t, INexusPort*, int32_t) override {
        return NotUsed<TChannelSet>("INexusPort_Internal::Scan");
    }
    TChannelSet ScanAndMatch(TChannelSet, bool, bool, INexusPort*, int32_t) override {
        return NotUsed<TChannelSet>("INexusPort_Internal::ScanAndMatch");
    }
    // ClearDevices only reports.
    void ClearDevices() override { return NotUsed<void>("INexusPort_Internal::ClearDevices"); }
    // AddBoard, AddHardDevice and AddSoftDevice answer 0, a value the caller cannot tell from a
    // real first index except by the reported failure.
    int32_t AddBoard(IDeviceLink*) override { return NotUsed<int32_t>("INexusPort_Internal::AddBoard"); }
    int32_t AddHardDevice(IDeviceLink*) override {
        return NotUsed<int32_t>("INexusPort_Internal::AddHardDevice");
    }
    int32_t AddSoftDevice(IDeviceLink*) override {
        return NotUsed<int32_t>("INexusPort_Internal::AddSoftDevice");
    }
    // The Delete operations read no index, so any value only reports.
    void DeleteBoard(int32_t) override { return NotUsed<void>("INexusPort_Internal::DeleteBoard"); }
    void DeleteHardDevice(int32_t) override { return NotUsed<void>("INexusPort_Internal::DeleteHardDevice"); }
    void DeleteSoftDevice(int32_t) override { return NotUsed<void>("INexusPort_Internal::DeleteSoftDevice"); }
    // SoftChainMatchesProject answers false.
    bool SoftChainMatchesProject() override {
        return NotUsed<bool>("INexusPort_Internal::SoftChainMatchesProject");
    }
};

// The workspace of the device model.
class TFailingNexusWorkspace_Internal : public INexusWorkspace_Internal {
public:
    // TFailingNexusWorkspace_Internal is the widest base here. Its INexusWorkspace operations
    // answer E_NOTIMPL; its INexusWorkspace_Internal ones answer value-initialised results.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingNexusWorkspace_Internal");
    using Parent = INexusWorkspace_Internal;

    // INexusWorkspace
    rtl::HRESULT IsHardwarePresent(rtl::BOOL32&) override {
        // IsHardwarePresent is the HRESULT query; IsHardwareFound and SetHardwarePresent below are
        // separate internal stubs, and none of them shares state with the others.
        return NotUsed("INexusWorkspace::IsHardwarePresent");
    }
    // GetPortCount and GetPort leave their outputs as passed.
    rtl::HRESULT GetPortCount(int32_t&) override { return NotUsed("INexusWorkspace::GetPortCount"); }
    rtl::HRESULT GetPort(int32_t, INexusPort**) override { return NotUsed("INexusWorkspace::GetPort"); }
    // GetProjectLinkCount and GetPCBProjectLinkCount, with their getters, are pairs to override
    // together.
    rtl::HRESULT GetProjectLinkCount(int32_t&) override {
        return NotUsed("INexusWorkspace::GetProjectLinkCount");
    }
    rtl::HRESULT GetProjectLink(int32_t, IProjectLink**) override {
        return NotUsed("INexusWorkspace::GetProjectLink");
    }
    rtl::HRESULT GetPCBProjectLinkCount(int32_t&) override {
        return NotUsed("INexusWorkspace::GetPCBProjectLinkCount");
    }
    rtl::HRESULT GetPCBProjectLink(int32_t, IPCBProjectLink**) override {
        return NotUsed("INexusWorkspace::GetPCBProjectLink");
    }
    // FindSoftDeviceLink and FindProcessorLink read no name and write no IDeviceLink.
    rtl::HRESULT FindSoftDeviceLink(const std::u16string&, IDeviceLink**) override {
        return NotUsed("INexusWorkspace::FindSoftDeviceLink");
    }
    rtl::HRESULT FindProcessorLink(const std::u16string&, IDeviceLink**) override {
        return NotUsed("INexusWorkspace::FindProcessorLink");
    }
    // GetProcessFlowRunner writes no runner, so a flow test that needs one overrides this.
    rtl::HRESULT GetProcessFlowRunner(IProcessFlowRunner**) override {
        return NotUsed("INexusWorkspace::GetProcessFlowRunner");
    }
    rtl::HRESULT GetPreferences(INexusWorkbenchPreferences**) override {
        return NotUsed("INexusWorkspace::GetPreferences");
    }
    // SynthesizeMemoriesAndClocks reads neither the IFPGAProject* nor the string.
    rtl::HRESULT SynthesizeMemoriesAndClocks(IFPGAProject*, const std::u16string&) override {
        return NotUsed("INexusWorkspace::SynthesizeMemoriesAndClocks");
    }
    // FindProjectCore and the two Lookup operations leave their out-pointers as passed.
    rtl::HRESULT FindProjectCore(const std::u16string&, IProject*, INexusCore**) override {
        return NotUsed("INexusWorkspace::FindProjectCore");
    }
    rtl::HRESULT LookupSoftDeviceByDevice(INexusDevice*, INexusCore**) override {
        return NotUsed("INexusWorkspace::LookupSoftDeviceByDevice");
    }
    rtl::HRESULT LookupSoftDeviceByName(INexusDevice*, IProject**) override {
        return NotUsed("INexusWorkspace::LookupSoftDeviceByName");
    }
    // INexusWorkspace_Internal
    void Start() override { return NotUsed<void>("INexusWorkspace_Internal::Start"); }
    // LoadGeneralSettings and SaveGeneralSettings, like Start above, are void and only report.
    void LoadGeneralSettings() override {
        return NotUsed<void>("INexusWorkspace_Internal::LoadGeneralSettings");
    }
    void SaveGeneralSettings() override {
        return NotUsed<void>("INexusWorkspace_Internal::SaveGeneralSettings");
    }
    // SetStoredConfiguration keeps nothing, and GetViewParameters answers an empty string for any
    // key.
    void SetStoredConfiguration(const std::string&, const std::string&) override {
        return NotUsed<void>("INexusWorkspace_Internal::SetStoredConfiguration");
    }
    std::string GetViewParameters(const std::string&) override {
        return NotUsed<std::string>("INexusWorkspace_Internal::GetViewParameters");
    }
    // BeforeLiveChange and Refresh only report.
    void BeforeLiveChange() override { return NotUsed<void>("INexusWorkspace_Internal::BeforeLiveChange"); }
    void Refresh() override { return NotUsed<void>("INexusWorkspace_Internal::Refresh"); }
    // ScanPorts and the Refresh link operations below read none of their arguments.
    void ScanPorts(bool) override { return NotUsed<void>("INexusWorkspace_Internal::ScanPorts"); }
    void RefreshHardDeviceLink(IDeviceLink_Hard*, bool) override {
        return NotUsed<void>("INexusWorkspace_Internal::RefreshHardDeviceLink");
    }
    void RefreshPortLinks(INexusPort*, bool) override {
        return NotUsed<void>("INexusWorkspace_Internal::RefreshPortLinks");
    }
    void RefreshAllLinks(bool) override { return NotUsed<void>("INexusWorkspace_Internal::RefreshAllLinks"); }
    // GetLiveState answers 0, and IsHardwareFound below answers false.
    uint8_t GetLiveState() override { return NotUsed<uint8_t>("INexusWorkspace_Internal::GetLiveState"); }
    bool IsHardwareFound() override { return NotUsed<bool>("INexusWorkspace_Internal::IsHardwareFound"); }
    void SetHardwarePresent(bool, bool) override {
        return NotUsed<void>("INexusWorkspace_Internal::SetHardwarePresent");
    }
    // BeginUpdate and EndUpdate report each call. A double that tracks nesting overrides both, or
    // a bracketed update reports twice.
    void BeginUpdate() override { return NotUsed<void>("INexusWorkspace_Internal::BeginUpdate"); }
    void EndUpdate() override { return NotUsed<void>("INexusWorkspace_Internal::EndUpdate"); }
    // ProcessPendingPoll and ApplyPollSettings only report.
    void ProcessPendingPoll() override {
        return NotUsed<void>("INexusWorkspace_Internal::ProcessPendingPoll");
    }
    void ApplyPollSettings() override { return NotUsed<void>("INexusWorkspace_Internal::ApplyPollSettings"); }
    // IndexOfPort answers 0 for any port, a null one included.
    int32_t IndexOfPort(INexusPort*) override {
        return NotUsed<int32_t>("INexusWorkspace_Internal::IndexOfPort");
    }
    // GetBoardCount answers 0, so a caller that loops up to the count never goes on to GetBoard.
    // The same holds for each count-and-getter pair down to GetProcessor.
    int32_t GetBoardCount() override { return NotUsed<int32_t>("INexusWorkspace_Internal::GetBoardCount"); }
    // GetBoard, like the other link getters below, answers a value-initialised ComPtr for any
    // index.
    rtl::ComPtr<IDeviceLink> GetBoard(int32_t) override {
        return NotUsed<rtl::ComPtr<IDeviceLink>>("INexusWorkspace_Internal::GetBoard");
    }
    int32_t GetHardDeviceCount() override {
        return NotUsed<int32_t>("INexusWorkspace_Internal::GetHardDeviceCount");
    }
    rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t) override {
        return NotUsed<rtl::ComPtr<IDeviceLink>>("INexusWorkspace_Internal::GetHardDevice");
    }
    int32_t GetSoftDeviceCount() override {
        return NotUsed<int32_t>("INexusWorkspace_Internal::GetSoftDeviceCount");
    }
    rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t) override {
        return NotUsed<rtl::ComPtr<IDeviceLink>>("INexusWorkspace_Internal::GetSoftDevice");
    }
    int32_t GetProcessorCount() override {
        return NotUsed<int32_t>("INexusWorkspace_Internal::GetProcessorCount");
    }
    rtl::ComPtr<IDeviceLink> GetProcessor(int32_t) override {
        return NotUsed<rtl::ComPtr<IDeviceLink>>("INexusWorkspace_Internal::GetProcessor");
    }
    // SendNotification and HandleNotification keep none of their arguments.
    void SendNotification(INexusNotification*) override {
        return NotUsed<void>("INexusWorkspace_Internal::SendNotification");
    }
    void HandleNotification(rtl::IInterface*) override {
        return NotUsed<void>("INexusWorkspace_Internal::HandleNotification");
    }
    // DisableDocumentNotifications and EnableDocumentNotifications each report on their own.
    void DisableDocumentNotifications() override {
        return NotUsed<void>("INexusWorkspace_Internal::DisableDocumentNotifications");
    }
    void EnableDocumentNotifications() override {
        return NotUsed<void>("INexusWorkspace_Internal::EnableDocumentNotifications");
    }
    // NotifyChainsChanged reads neither the port nor the TChannelSet.
    void NotifyChainsChanged(INexusPort*, TChannelSet) override {
        return NotUsed<void>("INexusWorkspace_Internal::NotifyChainsChanged");
    }
    void ShowMessagesPanel() override { return NotUsed<void>("INexusWorkspace_Internal::ShowMessagesPanel"); }
    // FinishRun, BeginFlowRun and EndFlowRun only report, and IsBusy answers false.
    void FinishRun() override { return NotUsed<void>("INexusWorkspace_Internal::FinishRun"); }
    void BeginFlowRun() override { return NotUsed<void>("INexusWorkspace_Internal::BeginFlowRun"); }
    void EndFlowRun() override { return NotUsed<void>("INexusWorkspace_Internal::EndFlowRun"); }
    bool IsBusy() override { return NotUsed<bool>("INexusWorkspace_Internal::IsBusy"); }
    // StopAllFlows only reports.
    void StopAllFlows() override { return NotUsed<void>("INexusWorkspace_Internal::StopAllFlows"); }
    // FindProjectLink answers a value-initialised ComPtr for any project.
    rtl::ComPtr<IProjectLink> FindProjectLink(IProject*) override {
        return NotUsed<rtl::ComPtr<IProjectLink>>("INexusWorkspace_Internal::FindProjectLink");
    }
    // FindProjectConfiguration answers false and writes neither the ComPtr reference nor the
    // string.
    bool FindProjectConfiguration(const std::string&, uint8_t, rtl::ComPtr<IProjectLink>&,
                                  std::string&) override {
        return NotUsed<bool>("INexusWorkspace_Internal::FindProjectConfiguration");
    }
    // CloseInstrumentViews and CheckSoftChain only report.
    void CloseInstrumentViews() override {
        return NotUsed<void>("INexusWorkspace_Internal::CloseInstrumentViews");
    }
    void CheckSoftChain(INexusPort*, bool) override {
        return NotUsed<void>("INexusWorkspace_Internal::CheckSoftChain");
    }
    // FindPortById answers a value-initialised ComPtr for any id.
    rtl::ComPtr<INexusPort_Internal> FindPortById(const std::string&) override {
        return NotUsed<rtl::ComPtr<INexusPort_Internal>>("INexusWorkspace_Internal::FindPortById");
    }
    // GetCommands answers a value-initialised ComPtr. A test that needs the executor overrides
    // this and can return a double derived from TFailingNexusWorkbenchCommands.
    rtl::ComPtr<INexusWorkbenchCommands> GetCommands() override {
        return NotUsed<rtl::ComPtr<INexusWorkbenchCommands>>("INexusWorkspace_Internal::GetCommands");
    }
    // GetRecentDeviceCount answers 0, GetRecentDevice an empty string, and AddRecentDevice keeps
    // nothing.
    int32_t GetRecentDeviceCount() override {
        return NotUsed<int32_t>("INexusWorkspace_Internal::GetRecentDeviceCount");
    }
    std::string GetRecentDevice(int32_t) override {
        return NotUsed<std::string>("INexusWorkspace_Internal::GetRecentDevice");
    }
    void AddRecentDevice(const std::string&) override {
        return NotUsed<void>("INexusWorkspace_Internal::AddRecentDevice");
    }
    rtl::ComPtr<INexusWorkbenchLastStateManager> GetLastStateManager() override {
        // GetLastStateManager answers a value-initialised ComPtr.
        return NotUsed<rtl::ComPtr<INexusWorkbenchLastStateManager>>(
            "INexusWorkspace_Internal::GetLastStateManager");
    }
    // SuspendProjectRefresh and ResumeProjectRefresh each report and keep no count.
    void SuspendProjectRefresh() override {
        return NotUsed<void>("INexusWorkspace_Internal::SuspendProjectRefresh");
    }
    void ResumeProjectRefresh() override {
        return NotUsed<void>("INexusWorkspace_Internal::ResumeProjectRefresh");
    }
    // IsFirmwareUpdateAvailable, IsFirmwareAutoCheckEnabled and IsFirmwareUpdatable answer false;
    // the void firmware operations only report.
    bool IsFirmwareUpdateAvailable(INexusDevice*) override {
        return NotUsed<bool>("INexusWorkspace_Internal::IsFirmwareUpdateAvailable");
    }
    void ShowFirmwareUpdate(INexusDevice*) override {
        return NotUsed<void>("INexusWorkspace_Internal::ShowFirmwareUpdate");
    }
    void ToggleFirmwareAutoCheck(INexusDevice*) override {
        return NotUsed<void>("INexusWorkspace_Internal::ToggleFirmwareAutoCheck");
    }
    bool IsFirmwareAutoCheckEnabled(INexusDevice*) override {
        return NotUsed<bool>("INexusWorkspace_Internal::IsFirmwareAutoCheckEnabled");
    }
    bool IsFirmwareUpdatable(INexusDevice*) override {
        return NotUsed<bool>("INexusWorkspace_Internal::IsFirmwareUpdatable");
    }
    void ApplyFirmwarePreferences() override {
        return NotUsed<void>("INexusWorkspace_Internal::ApplyFirmwarePreferences");
    }
};

// The executor of the workbench.
class TFailingNexusWorkbenchCommands : public INexusWorkbenchCommands {
public:
    // No operation of this interface returns an HRESULT, so the only sign that a base operation
    // was reached is the reported failure, or the abort outside the test framework.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingNexusWorkbenchCommands");
    using Parent = INexusWorkbenchCommands;

    // INexusWorkbenchCommands
    rtl::ComPtr<INexusWorkbenchContext> GetDevicesView() override {
        // GetDevicesView answers a value-initialised ComPtr, and SetDevicesView keeps nothing.
        return NotUsed<rtl::ComPtr<INexusWorkbenchContext>>("INexusWorkbenchCommands::GetDevicesView");
    }
    void SetDevicesView(INexusWorkbenchContext*) override {
        return NotUsed<void>("INexusWorkbenchCommands::SetDevicesView");
    }
    // GetWindowHandle answers a value-initialised os::HWND.
    os::HWND GetWindowHandle() override {
        return NotUsed<os::HWND>("INexusWorkbenchCommands::GetWindowHandle");
    }
    // ShowDevicesView does not read its const char*.
    void ShowDevicesView(const char*) override {
        return NotUsed<void>("INexusWorkbenchCommands::ShowDevicesView");
    }
    // The state getters share the parameter layout of INexusDevice::GetCustomActionState. The base
    // writes none of the flags, the buffer or the uint8_t.
    void GetShowDevicesViewState(const char*, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                                 uint8_t&) override {
        return NotUsed<void>("INexusWorkbenchCommands::GetShowDevicesViewState");
    }
    // Each Run action and its matching Get state operation are separate stubs, so a test of one
    // action overrides both that it reaches.
    void RunDeviceListAction(const char*) override {
        return NotUsed<void>("INexusWorkbenchCommands::RunDeviceListAction");
    }
    void GetDeviceListActionState(const char*, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                                  uint8_t&) override {
        return NotUsed<void>("INexusWorkbenchCommands::GetDeviceListActionState");
    }
    void RunDeviceAction(const char*) override {
        return NotUsed<void>("INexusWorkbenchCommands::RunDeviceAction");
    }
    void GetDeviceActionState(const char*, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                              uint8_t&) override {
        return NotUsed<void>("INexusWorkbenchCommands::GetDeviceActionState");
    }
    void RunChainAction(const char*) override {
        return NotUsed<void>("INexusWorkbenchCommands::RunChainAction");
    }
    void GetChainActionState(const char*, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                             uint8_t&) override {
        return NotUsed<void>("INexusWorkbenchCommands::GetChainActionState");
    }
    void RunHardDeviceFlowAction(const char*) override {
        return NotUsed<void>("INexusWorkbenchCommands::RunHardDeviceFlowAction");
    }
    void GetHardDeviceFlowActionState(const char*, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                                      uint8_t&) override {
        return NotUsed<void>("INexusWorkbenchCommands::GetHardDeviceFlowActionState");
    }
    // BrowsePhysicalDevices only reports.
    void BrowsePhysicalDevices(const char*) override {
        return NotUsed<void>("INexusWorkbenchCommands::BrowsePhysicalDevices");
    }
    // ProgramFirmware reads neither the string nor the port.
    void ProgramFirmware(const std::string&, INexusPort_Internal*) override {
        return NotUsed<void>("INexusWorkbenchCommands::ProgramFirmware");
    }
    // DownloadToHardDevice and RunProcessFlow read none of their link, flow or flag arguments.
    void DownloadToHardDevice(IDeviceLink_Hard*, bool, bool) override {
        return NotUsed<void>("INexusWorkbenchCommands::DownloadToHardDevice");
    }
    void RunProcessFlow(IDeviceLink_Hard*, IProcessFlow*, bool) override {
        return NotUsed<void>("INexusWorkbenchCommands::RunProcessFlow");
    }
    // CompileSoftDeviceProgram and DownloadSoftDeviceProgram take an IDeviceLink_Soft* that is not
    // read.
    void CompileSoftDeviceProgram(IDeviceLink_Soft*) override {
        return NotUsed<void>("INexusWorkbenchCommands::CompileSoftDeviceProgram");
    }
    void DownloadSoftDeviceProgram(IDeviceLink_Soft*) override {
        return NotUsed<void>("INexusWorkbenchCommands::DownloadSoftDeviceProgram");
    }
    // InvalidateCachedLists only reports.
    void InvalidateCachedLists() override {
        return NotUsed<void>("INexusWorkbenchCommands::InvalidateCachedLists");
    }
    // CopyHardDeviceToVirtualPort reads no link and only reports.
    void CopyHardDeviceToVirtualPort(IDeviceLink_Hard*) override {
        return NotUsed<void>("INexusWorkbenchCommands::CopyHardDeviceToVirtualPort");
    }
};

} // namespace gorvik::fakes
