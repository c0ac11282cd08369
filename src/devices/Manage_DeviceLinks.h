// The device links: the plug-in's object for one device on a chain of a port. A board link stands
// for a development board's controller, a hard link for a physical chip with its bound project,
// configuration and flow tree, a soft link for a core inside a programmed FPGA. Each binds the
// device library's object of its device and tells it where it sits.
//
// The IDeviceLink operations return status codes and never let an exception out; the _Internal,
// _Hard and _Soft extensions let it pass. A link's port is a back reference without count: the
// port clears it (DetachDeviceLinkFromPort) when it drops links that others may still hold, so a
// link never reaches a port that has gone. A soft link counts its hard link and looks through it
// only while that link still belongs to a port (ForgetHardDeviceLink clears it early).
#pragma once

#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

// What every link kind keeps, apart from its interface; the owner's clean-up reaches it here.
class TDeviceLinkFields {
public:
    virtual ~TDeviceLinkFields() = default;

    INexusPort* Port = nullptr; // not counted; cleared by the owner before the port goes
    rtl::ComPtr<INexusDevice> Device;
    std::string ChainText; // the chain's name at the link's position at the last refresh
    std::string StateText; // the state text at the last refresh
    // The names a refresh reads, kept so that refreshing an unchanged chain allocates nothing.
    std::u16string NameBuffer, ReportedBuffer;
};

// The base of the three link kinds, over the interface I of the kind. The value-returning
// operations are the slots the kinds override; the status operations of IDeviceLink call them.
template <class I>
class TDeviceLink : public rtl::Implements<rtl::TInterfacedObject, I>, public TDeviceLinkFields {
public:
    ~TDeviceLink() override;

    // ---- IDeviceLink
    rtl::HRESULT GetProcessFlow(IProcessFlow** flow) override;
    rtl::HRESULT GetDownloadFlow(IProcessFlow** flow) override;
    rtl::HRESULT IsRunning(rtl::BOOL32& running) override;
    rtl::HRESULT GetDevice(INexusDevice** device) override;
    rtl::HRESULT GetCore(INexusCore** core) override;
    rtl::HRESULT GetProject(IProject** project) override;
    rtl::HRESULT GetConfigurationName(std::u16string& name) override;
    rtl::HRESULT GetChainDevice(IJTagDevice** device) override;
    rtl::HRESULT GetDeviceName(std::u16string& name) override;
    rtl::HRESULT GetCaption(std::u16string& caption) override;
    rtl::HRESULT GetIndex(int32_t& index) override;
    rtl::HRESULT GetChainIndex(int32_t& index) override;
    rtl::HRESULT GetDisplayText(std::u16string& text) override;
    rtl::HRESULT SetDeviceName(const std::u16string& name) override;
    rtl::HRESULT GetFPGAProject(IFPGAProject** project) override;

    // ---- IDeviceLink_Internal
    bool RefreshStatus() override;
    void DetachFromChain() override;
    rtl::ComPtr<INexusPort> GetPort() override;
    std::string GetPositionText() override;
    void ReleaseDevice() override;

    // ---- Slots
    // The chain of the link's kind on the port's JTAG port; nil without one.
    virtual rtl::ComPtr<IJTagChannel> GetChain();
    virtual std::string GetStatusText() = 0;
    // Tells the bound device its chain and JTAG port.
    virtual void BindToChain();
    virtual rtl::ComPtr<IProcessFlow> GetProcessFlow() { return nullptr; }
    virtual rtl::ComPtr<IProcessFlow> GetDownloadFlow() { return nullptr; }
    virtual rtl::ComPtr<INexusCore> GetCore() { return nullptr; }
    virtual rtl::ComPtr<IProject> GetProject() { return nullptr; }
    virtual std::string GetConfigurationName() { return {}; }
    virtual rtl::ComPtr<IJTagDevice> GetChainDevice();
    virtual std::string GetDeviceName();
    virtual std::string GetCaption() { return {}; }
    // Position in the port's list of the link's kind, -1 when absent; raises without port.
    virtual int32_t GetIndex();
    virtual std::string GetDisplayText() = 0;
    virtual rtl::ComPtr<IFPGAProject> GetFPGAProject() { return nullptr; }

    // The list and chain of the port the link belongs to.
    virtual TChannel GetChannel() const = 0;

    int32_t GetChainIndex();
    // Whether the link's process flow or its download flow runs.
    virtual bool IsRunning();
    // Binds the library's device object of that name; an empty name or the bound name changes nothing.
    void SetDeviceName(const std::string& name);

    void SetPort(INexusPort* port);
    // Takes a device handed over from an older link, then binds it to the chain.
    void BindDevice(INexusDevice* device);
    // Gives the bound device back to the device manager.
    void FreeDevice();
    rtl::ComPtr<IJtagPort> GetJtagPort();

protected:
    TDeviceLink() = default;
    // Construction by name and by device.
    void InitByName(INexusPort* port, const std::string& deviceName);
    void InitForDevice(INexusPort* port, INexusDevice* device);
    // Device name and JTAG code, as board and hard links show themselves.
    std::string GetNameAndJTagText();
};

extern template class TDeviceLink<IDeviceLink_Board>;
extern template class TDeviceLink<IDeviceLink_Hard>;
extern template class TDeviceLink<IDeviceLink_Soft>;

// ---- Board link ------------------------------------------------------------------------------------

class TDeviceLink_Board : public TDeviceLink<IDeviceLink_Board> {
public:
    static rtl::ComPtr<TDeviceLink_Board> Create(const std::string& deviceName, INexusPort* port);
    static rtl::ComPtr<TDeviceLink_Board> CreateForDevice(INexusDevice* device, INexusPort* port);

    using TDeviceLink::GetDisplayText;
    using TDeviceLink::GetStatusText;
    std::string GetStatusText() override { return {}; }
    std::string GetDisplayText() override { return GetNameAndJTagText(); }
    TChannel GetChannel() const override { return eChannel_Board; }

protected:
    TDeviceLink_Board() = default;
};

// ---- Hard link -------------------------------------------------------------------------------------

class TDeviceLink_Hard : public TDeviceLink<IDeviceLink_Hard> {
public:
    static rtl::ComPtr<TDeviceLink_Hard> Create(const std::string& deviceName, INexusPort* port,
                                                IProjectLink* projectLink, const std::string& configuration);
    static rtl::ComPtr<TDeviceLink_Hard> CreateForDevice(INexusDevice* device, INexusPort* port,
                                                         IProjectLink* projectLink, const std::string& configuration);
    // Takes the tree apart: children hold their category as counted owner.
    ~TDeviceLink_Hard() override;

    using TDeviceLink::GetCaption;
    using TDeviceLink::GetConfigurationName;
    using TDeviceLink::GetDisplayText;
    using TDeviceLink::GetDownloadFlow;
    using TDeviceLink::GetFPGAProject;
    using TDeviceLink::GetProcessFlow;
    using TDeviceLink::GetProject;
    using TDeviceLink::IsRunning;

    // ---- Slots
    std::string GetStatusText() override;
    void BindToChain() override;
    rtl::ComPtr<IProcessFlow> GetProcessFlow() override;
    rtl::ComPtr<IProcessFlow> GetDownloadFlow() override;
    // As the plain answer from GetProcessFlow and GetDownloadFlow, but without asking the library
    // and looking the open projects up while none of the flows they can give runs.
    bool IsRunning() override;
    rtl::ComPtr<IProject> GetProject() override;
    std::string GetConfigurationName() override { return ConfigurationName; }
    std::string GetCaption() override { return "Device " + GetPositionText(); }
    std::string GetDisplayText() override { return GetNameAndJTagText(); }
    rtl::ComPtr<IFPGAProject> GetFPGAProject() override;
    TChannel GetChannel() const override { return eChannel_Hard; }

    // ---- IDeviceLink_Hard
    rtl::ComPtr<IProjectLink> GetProjectLink() override { return ProjectLink; }
    void UpdateOutputFolder() override;
    void RebuildStages() override;
    void ResetFlows() override;
    bool UpdateFlowStates() override;
    bool IsVendorToolInstalled() override { return VendorToolInstalled; }
    bool IsVendorToolVersionSupported() override { return VendorToolSupported; }
    std::string GetVendorToolText() override { return VendorToolText; }
    bool CanUseVendorTool() override;
    bool HasFlashFile() override;
    bool HasMatchingProject() override;
    std::string GetMatchingConfigurations(IProjectLink* projectLink) override;
    bool SetProjectLink(IProjectLink* projectLink, const std::string& configuration) override;
    void AssignProject(IProjectLink* projectLink, const std::string& configuration) override;
    bool MatchProjectConfiguration(IProjectLink* projectLink, const std::string& configuration) override;
    bool MatchAnyProject(IProjectLink* preferred, const std::string& configuration) override;
    void ChangeDevice(const std::string& deviceName) override;
    void BindScannedDevice(IJTagDevice* chainDevice) override;

    // The configuration's output folder; empty without tree, FPGA project or synthesizer.
    std::string GetOutputFolderText();
    rtl::ComPtr<IEmbeddedProject> GetEmbeddedProject();

    rtl::ComPtr<IProjectLink> ProjectLink;
    std::string ConfigurationName;
    rtl::ComPtr<IProcessFlow> ProcessAll;
    rtl::ComPtr<IProcessFlow> CompileCategory;
    rtl::ComPtr<IProcessFlow> SynthesizeCategory; // nil once an embedded project was built in
    rtl::ComPtr<IProcessFlow> CompileStage;
    rtl::ComPtr<IProcessFlow> SynthesisStage;
    rtl::ComPtr<IProcessFlow> VendorFlow;
    rtl::ComPtr<IProcessFlow> DownloadFlow;
    std::string StagesProjectPath;
    std::string StagesConfiguration;
    bool VendorToolInstalled = false;
    bool VendorToolSupported = false;
    std::string VendorToolText;
    bool FlowsChanged = false;

protected:
    TDeviceLink_Hard() = default;

private:
    void BuildHardDeviceFlows(IProjectLink* projectLink, const std::string& configuration);
    // Drops a configuration name the bound FPGA project does not know.
    void ValidateConfiguration();
    // The port's hard devices go to the last-state manager.
    void RecordLastState();
    // The "Synthesize" category with its three texts, made at construction and again for an FPGA
    // project after an embedded project dropped it.
    static rtl::ComPtr<IProcessFlow> NewSynthesizeCategory();
    void RebuildFPGAStages(IFPGAProject* project);
    void AddCoreStages(IFPGAProject* project);
    // The stage becomes a dependency of the synthesis stage and a child of the synthesis category.
    void AddSynthesisInput(IProcessFlow* stage);
    void SetProjectAndDevice(IProjectLink* projectLink, const std::string& configuration);
    bool TryDeviceName(const std::string& deviceName, uint8_t mode);
    rtl::ComPtr<INexusPort_Internal> GetPortInternal();
};

// ---- Soft link -------------------------------------------------------------------------------------

class TDeviceLink_Soft : public TDeviceLink<IDeviceLink_Soft> {
public:
    static rtl::ComPtr<TDeviceLink_Soft> Create(const std::string& deviceName, INexusPort* port, INexusCore* core,
                                                INexusCore* secondCore, IDeviceLink_Hard* hardLink);
    static rtl::ComPtr<TDeviceLink_Soft> CreateForDevice(INexusDevice* device, INexusPort* port, INexusCore* core,
                                                         INexusCore* secondCore, IDeviceLink_Hard* hardLink);

    using TDeviceLink::GetCaption;
    using TDeviceLink::GetCore;
    using TDeviceLink::GetDisplayText;
    using TDeviceLink::GetFPGAProject;
    using TDeviceLink::GetProject;

    // ---- Slots
    std::string GetStatusText() override;
    rtl::ComPtr<INexusCore> GetCore() override { return Core; }
    rtl::ComPtr<IProject> GetProject() override;
    std::string GetCaption() override;
    std::string GetDisplayText() override;
    rtl::ComPtr<IFPGAProject> GetFPGAProject() override;
    TChannel GetChannel() const override { return eChannel_Soft; }

    // ---- IDeviceLink_Soft
    void SetCores(INexusCore* core, INexusCore* secondCore) override;
    rtl::ComPtr<INexusCore> GetSecondCore() override { return SecondCore; }
    rtl::ComPtr<IDeviceLink_Hard> GetHardDeviceLink() override { return LiveHardLink(); }
    rtl::ComPtr<IProject> FindEmbeddedProject() override;

    rtl::ComPtr<INexusCore> Core;
    rtl::ComPtr<INexusCore> SecondCore;
    // Counted, so that a soft link held outside its port never reaches a hard link that went; the
    // port clears it for the soft links in its list when it drops the hard link.
    rtl::ComPtr<IDeviceLink_Hard> HardLink;

protected:
    TDeviceLink_Soft() = default;

private:
    // HardLink while it belongs to a port; nil once its port has dropped it.
    rtl::ComPtr<IDeviceLink_Hard> LiveHardLink() const;
};

// ---- Creation --------------------------------------------------------------------------------------
// By name: the library's device object of that name is bound (none for a name it does not know).
// By device: the object the caller took from an older link is bound.

void CreateBoardDeviceLink(const std::string& deviceName, INexusPort* port, rtl::ComPtr<IDeviceLink_Board>& link);
void CreateBoardDeviceLinkForDevice(INexusDevice* device, INexusPort* port, rtl::ComPtr<IDeviceLink_Board>& link);
void CreateHardDeviceLink(const std::string& deviceName, INexusPort* port, IProjectLink* projectLink,
                          const std::string& configuration, rtl::ComPtr<IDeviceLink_Hard>& link);
void CreateHardDeviceLinkForDevice(INexusDevice* device, INexusPort* port, IProjectLink* projectLink,
                                   const std::string& configuration, rtl::ComPtr<IDeviceLink_Hard>& link);
void CreateSoftDeviceLink(const std::string& deviceName, INexusPort* port, INexusCore* core, INexusCore* secondCore,
                          IDeviceLink_Hard* hardLink, rtl::ComPtr<IDeviceLink_Soft>& link);
void CreateSoftDeviceLinkForDevice(INexusDevice* device, INexusPort* port, INexusCore* core, INexusCore* secondCore,
                                   IDeviceLink_Hard* hardLink, rtl::ComPtr<IDeviceLink_Soft>& link);

// ---- The owner's side of the back references ---------------------------------------------------------

// The link forgets its port (it keeps its device, which goes back to the library when the link
// goes); a port calls it for every link it holds before it goes. Nothing for nil or a foreign link.
void DetachDeviceLinkFromPort(IDeviceLink* link);
// A soft link whose hard link is that one forgets it; a port calls it for its soft links when it
// drops a hard link. Nothing for nil, a foreign link or another hard link.
void ForgetHardDeviceLink(IDeviceLink* softLink, IDeviceLink_Hard* hardLink);

} // namespace gorvik
