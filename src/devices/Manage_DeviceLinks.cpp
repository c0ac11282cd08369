/*
 * Device links tie a port to a device that the device manager hands out, for the board, hard and
 * soft channels. TDeviceLink<I> holds Port, Device and the two status texts. It gets its device
 * either by name from the manager or as given, then points the device at the port's JTAG port and
 * at the chain its channel selects. Its index is its position in the port's list for that channel,
 * and that position is taken as its place on the chain. Each interface operation calls the
 * internal overload of the same name inside SafeCall, with outputs cleared first, so errors become
 * failure codes. Soft links add their cores and a hard link, and the back-reference functions cut
 * a link's port or a soft link's hard link.
 */
#include "devices/Manage_DeviceLinks.h"

#include "RTL/RT_TextHelpers.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/ErrorInfo.h"
#include "rtl/KeptAnswers.h"
#include "rtl/SysUtils.h"

#include <string>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// Tolerates a null out pointer; otherwise the caller sees nil whenever the call that follows
// fails.
template <class T>
void ClearOut(T** out) {
    if (out)
        *out = nullptr;
}

// The manager may be nil; callers then skip every manager call. A failing GetDeviceManager raises.
rtl::ComPtr<IDeviceManager> DeviceManagerOrNil() {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    return manager;
}

template <class F>
rtl::HRESULT GiveText(std::u16string& out, F&& get) {
    // Cleared first, so a failed get leaves empty text and SafeCall turns the exception into a
    // code.
    out.clear();
    return rtl::SafeCall([&] { out = Utf8ToUtf16(get()); });
}

template <class T, class F>
rtl::HRESULT GiveInterface(T** out, F&& get) {
    ClearOut(out);
    // The reference taken by the temporary ComPtr passes to the caller through detach.
    return rtl::SafeCall([&] { *out = rtl::ComPtr<T>(get()).detach(); });
}

std::string DeviceNameOf(INexusDevice* device) {
    std::u16string name;
    rtl::CheckResult(device->GetName(name));
    return Utf16ToUtf8(name);
}

bool FlowIsRunning(IProcessFlow* flow) {
    rtl::BOOL32 running = rtl::kFalse32;
    rtl::CheckResult(flow->IsRunning(running));
    return rtl::FromBool32(running);
}

} // namespace

// ---- TDeviceLink -------------------------------------------------------------------------------------

template <class I>
TDeviceLink<I>::~TDeviceLink() {
    // The library wants every device it handed out back once; a failure here has nobody to go to
    // but the thread's error information.
    try {
        // Hands the device back to the manager; after ReleaseDevice or FreeDevice there is none
        // and this does nothing.
        FreeDevice();
    } catch (const std::exception& error) {
        rtl::StoreExceptionAsErrorInfo(&error);
    }
}

template <class I>
void TDeviceLink<I>::InitByName(INexusPort* port, const std::string& deviceName) {
    // SetPort clears Device, so it must come before the name is resolved; the other order would
    // drop the new device.
    SetPort(port);
    SetDeviceName(deviceName);
}

template <class I>
void TDeviceLink<I>::InitForDevice(INexusPort* port, INexusDevice* device) {
    // Same order as InitByName: port first, then the device is bound to that port's chain.
    SetPort(port);
    BindDevice(device);
}

template <class I>
void TDeviceLink<I>::SetPort(INexusPort* port) {
    const rtl::TKeptAnswersChange linksChange;
    // A new port clears the device and both status texts, so the link has to be bound again
    // afterwards.
    Port = port;
    Device = nullptr;
    ChainText.clear();
    StateText.clear();
}

template <class I>
void TDeviceLink<I>::BindDevice(INexusDevice* device) {
    const rtl::TKeptAnswersChange linksChange;
    // The device is pointed at this link's current chain and JTAG port straight away.
    Device = device;
    BindToChain();
}

template <class I>
void TDeviceLink<I>::FreeDevice() {
    // Without a device there is nothing to give back, so repeated calls do nothing.
    if (!Device)
        return;
    const rtl::TKeptAnswersChange linksChange;
    // Device is emptied before the manager is called, so the link holds no device even when
    // ReleaseDevice raises.
    rtl::ComPtr<INexusDevice> device = std::move(Device);
    Device = nullptr;
    // Without a manager the reference is simply dropped.
    if (rtl::ComPtr<IDeviceManager> manager = DeviceManagerOrNil())
        rtl::CheckResult(manager->ReleaseDevice(device.get()));
}

template <class I>
rtl::ComPtr<IJtagPort> TDeviceLink<I>::GetJtagPort() {
    rtl::ComPtr<IJtagPort> port;
    // No port gives a nil JTAG port, and GetChain then gives a nil chain.
    if (Port)
        rtl::CheckResult(Port->GetJtagPort(port.put()));
    return port;
}

template <class I>
rtl::ComPtr<IJTagChannel> TDeviceLink<I>::GetChain() {
    rtl::ComPtr<IJtagPort> port = GetJtagPort();
    rtl::ComPtr<IJTagChannel> chain;
    if (!port)
        return chain;
    // The channel picks one of the port's three chains; any other value leaves the chain nil.
    switch (GetChannel()) {
    case eChannel_Board:
        rtl::CheckResult(port->GetBoardChain(chain.put()));
        break;
    case eChannel_Hard:
        rtl::CheckResult(port->GetHardChain(chain.put()));
        break;
    case eChannel_Soft:
        rtl::CheckResult(port->GetSoftChain(chain.put()));
        break;
    }
    return chain;
}

template <class I>
void TDeviceLink<I>::BindToChain() {
    if (!Device)
        return;
    // With no port, both calls pass nil, which detaches the device.
    rtl::CheckResult(Device->SetChain(GetChain().get()));
    rtl::CheckResult(Device->SetJtagPort(GetJtagPort().get()));
}

template <class I>
void TDeviceLink<I>::SetDeviceName(const std::string& name) {
    // An empty name keeps whatever device the link has.
    if (name.empty())
        return;
    // The same name, compared without case, keeps the current device instead of releasing and
    // fetching it again.
    if (Device && rtl::SameText(DeviceNameOf(Device.get()), name))
        return;
    // The old device goes back to the manager first. Without a manager, Device stays nil and
    // BindToChain does nothing.
    FreeDevice();
    if (rtl::ComPtr<IDeviceManager> manager = DeviceManagerOrNil())
        rtl::CheckResult(manager->GetDevice(Utf8ToUtf16(name), Device.put()));
    BindToChain();
}

template <class I>
std::string TDeviceLink<I>::GetDeviceName() {
    // Without a device, the manager's default name is used; with no manager the name is empty.
    if (Device)
        return DeviceNameOf(Device.get());
    std::u16string name;
    if (rtl::ComPtr<IDeviceManager> manager = DeviceManagerOrNil())
        rtl::CheckResult(manager->GetDefaultDeviceName(name));
    return Utf16ToUtf8(name);
}

template <class I>
std::string TDeviceLink<I>::GetNameAndJTagText() {
    std::string text = GetDeviceName();
    if (!Device)
        return text;
    uint32_t id = 0;
    rtl::CheckResult(Device->GetJTagId(id));
    // The JTAG ID is shown in hex at width 8, after the device name.
    return text + " (" + rtl::IntToHex(id, 8) + ")";
}

template <class I>
int32_t TDeviceLink<I>::GetIndex() {
    // Raised once the port is cut by DetachDeviceLinkFromPort or ReleaseDevice.
    if (!Port)
        throw rtl::Exception("The device link no longer belongs to a port");
    using TCount = rtl::HRESULT (INexusPort::*)(int32_t&);
    using TItem = rtl::HRESULT (INexusPort::*)(int32_t, IDeviceLink**);
    // Board lists are the default; hard and soft channels switch both member pointers to the
    // port's own lists.
    TCount count = &INexusPort::GetBoardCount;
    TItem item = &INexusPort::GetBoard;
    if (GetChannel() == eChannel_Hard) {
        count = &INexusPort::GetHardDeviceCount;
        item = &INexusPort::GetHardDevice;
    } else if (GetChannel() == eChannel_Soft) {
        count = &INexusPort::GetSoftDeviceCount;
        item = &INexusPort::GetSoftDevice;
    }
    int32_t n = 0;
    rtl::CheckResult((Port->*count)(n));
    // Identity is compared as IDeviceLink through SameObject; a link missing from the list gives
    // -1.
    IDeviceLink* self = this;
    for (int32_t i = 0; i < n; ++i) {
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult((Port->*item)(i, link.put()));
        if (link && rtl::SameObject(link.get(), self))
            return i;
    }
    return -1;
}

template <class I>
int32_t TDeviceLink<I>::GetChainIndex() {
    rtl::ComPtr<IJTagChannel> chain = GetChain();
    if (!chain)
        return -1;
    const int32_t index = GetIndex();
    int32_t count = 0;
    rtl::CheckResult(chain->GetDeviceCount(count));
    // Example: index 3 on a chain of 3 devices gives -1. An index of -1 passes through as -1.
    return index < count ? index : -1;
}

template <class I>
rtl::ComPtr<IJTagDevice> TDeviceLink<I>::GetChainDevice() {
    rtl::ComPtr<IJTagChannel> chain = GetChain();
    rtl::ComPtr<IJTagDevice> device;
    if (!chain)
        return device;
    const int32_t index = GetChainIndex();
    if (index >= 0)
        rtl::CheckResult(chain->GetDevice(index, device.put()));
    return device;
}

template <class I>
bool TDeviceLink<I>::IsRunning() {
    // Running if either the process flow or the download flow runs; either may be nil.
    if (rtl::ComPtr<IProcessFlow> flow = GetProcessFlow(); flow && FlowIsRunning(flow.get()))
        return true;
    rtl::ComPtr<IProcessFlow> download = GetDownloadFlow();
    return download && FlowIsRunning(download.get());
}

template <class I>
bool TDeviceLink<I>::RefreshStatus() {
    std::string chainText, stateText;
    // Without a device both texts end empty, and the result is true only if they were not empty
    // before.
    if (Device) {
        const rtl::ComPtr<IJTagChannel> chain = GetChain();
        const int32_t position = GetChainIndex();
        // The device is told its chain and position even when the position is -1.
        rtl::CheckResult(Device->SetChain(chain.get()));
        rtl::CheckResult(Device->SetChainPosition(position));
        rtl::ComPtr<IJTagDevice> chainDevice;
        if (chain && position >= 0)
            rtl::CheckResult(chain->GetDevice(position, chainDevice.put()));
        if (chainDevice) {
            // The device's name goes to the chain as it came, without a round trip through UTF-8.
            rtl::CheckResult(Device->GetName(NameBuffer));
            rtl::BOOL32 accepted = rtl::kFalse32;
            // The accepted flag is not read; the name the chain reports back is what gets
            // recorded.
            rtl::CheckResult(chainDevice->SetDeviceName(NameBuffer, accepted));
            rtl::CheckResult(chainDevice->GetName(ReportedBuffer));
            chainText = Utf16ToUtf8(ReportedBuffer);
            // The state text shows only when the chain reports the device's own name, compared
            // without case.
            if (rtl::SameText(chainText, Utf16ToUtf8(NameBuffer)))
                stateText = GetStatusText();
        }
    }
    // Tells the caller whether either shown text differs from the last refresh.
    const bool changed = chainText != ChainText || stateText != StateText;
    ChainText = std::move(chainText);
    StateText = std::move(stateText);
    return changed;
}

template <class I>
void TDeviceLink<I>::DetachFromChain() {
    // The device leaves the chain but stays held; the texts are cleared to match.
    if (Device)
        rtl::CheckResult(Device->SetChain(nullptr));
    ChainText.clear();
    StateText.clear();
}

template <class I>
rtl::ComPtr<INexusPort> TDeviceLink<I>::GetPort() {
    return Port;
}

template <class I>
std::string TDeviceLink<I>::GetPositionText() {
    std::string text;
    // Example: port 0 of the workspace and chain index 2 give "0/2". Without a workspace the port
    // part is "-1/". Without a port the whole text is "-1", because there is then no chain either.
    if (Port)
        text = std::to_string(NexusWorkspace ? NexusWorkspace->IndexOfPort(Port) : -1) + "/";
    return text + std::to_string(GetChainIndex());
}

template <class I>
void TDeviceLink<I>::ReleaseDevice() {
    // Unlike FreeDevice, the device is dropped without being handed to the manager, and the port
    // goes too.
    const rtl::TKeptAnswersChange linksChange;
    Device = nullptr;
    Port = nullptr;
}

// ---- IDeviceLink of TDeviceLink -----------------------------------------------------------------------

template <class I>
rtl::HRESULT TDeviceLink<I>::GetProcessFlow(IProcessFlow** flow) {
    // Each interface operation forwards to the internal overload of the same name.
    return GiveInterface(flow, [&] { return GetProcessFlow(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetDownloadFlow(IProcessFlow** flow) {
    return GiveInterface(flow, [&] { return GetDownloadFlow(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::IsRunning(rtl::BOOL32& running) {
    // The defaults are set before the call, so a failure still leaves false here and -1 in the
    // index operations.
    running = rtl::kFalse32;
    return rtl::SafeCall([&] { running = rtl::ToBool32(IsRunning()); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetDevice(INexusDevice** device) {
    return GiveInterface(device, [&] { return Device; });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetCore(INexusCore** core) {
    return GiveInterface(core, [&] { return GetCore(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetProject(IProject** project) {
    return GiveInterface(project, [&] { return GetProject(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetConfigurationName(std::u16string& name) {
    return GiveText(name, [&] { return GetConfigurationName(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetChainDevice(IJTagDevice** device) {
    return GiveInterface(device, [&] { return GetChainDevice(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetDeviceName(std::u16string& name) {
    return GiveText(name, [&] { return GetDeviceName(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetCaption(std::u16string& caption) {
    return GiveText(caption, [&] { return GetCaption(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetIndex(int32_t& index) {
    index = -1;
    return rtl::SafeCall([&] { index = GetIndex(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetChainIndex(int32_t& index) {
    index = -1;
    return rtl::SafeCall([&] { index = GetChainIndex(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetDisplayText(std::u16string& text) {
    return GiveText(text, [&] { return GetDisplayText(); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::SetDeviceName(const std::u16string& name) {
    return rtl::SafeCall([&] { SetDeviceName(Utf16ToUtf8(name)); });
}

template <class I>
rtl::HRESULT TDeviceLink<I>::GetFPGAProject(IFPGAProject** project) {
    return GiveInterface(project, [&] { return GetFPGAProject(); });
}

// The members defined here are instantiated for these three link kinds only.
template class TDeviceLink<IDeviceLink_Board>;
template class TDeviceLink<IDeviceLink_Hard>;
template class TDeviceLink<IDeviceLink_Soft>;

// ---- TDeviceLink_Board -------------------------------------------------------------------------------

rtl::ComPtr<TDeviceLink_Board> TDeviceLink_Board::Create(const std::string& deviceName, INexusPort* port) {
    // The link is counted before it is initialised, and init errors raise out of Create.
    rtl::ComPtr<TDeviceLink_Board> link(rtl::MakeCounted<TDeviceLink_Board>());
    link->InitByName(port, deviceName);
    return link;
}

rtl::ComPtr<TDeviceLink_Board> TDeviceLink_Board::CreateForDevice(INexusDevice* device, INexusPort* port) {
    rtl::ComPtr<TDeviceLink_Board> link(rtl::MakeCounted<TDeviceLink_Board>());
    link->InitForDevice(port, device);
    return link;
}

// ---- TDeviceLink_Soft --------------------------------------------------------------------------------

rtl::ComPtr<TDeviceLink_Soft> TDeviceLink_Soft::Create(const std::string& deviceName, INexusPort* port,
                                                       INexusCore* core, INexusCore* secondCore,
                                                       IDeviceLink_Hard* hardLink) {
    rtl::ComPtr<TDeviceLink_Soft> link(rtl::MakeCounted<TDeviceLink_Soft>());
    link->InitByName(port, deviceName);
    // InitByName leaves the cores and the hard link alone, so they are set afterwards.
    link->Core = core;
    link->SecondCore = secondCore;
    link->HardLink = hardLink;
    return link;
}

rtl::ComPtr<TDeviceLink_Soft> TDeviceLink_Soft::CreateForDevice(INexusDevice* device, INexusPort* port,
                                                                INexusCore* core, INexusCore* secondCore,
                                                                IDeviceLink_Hard* hardLink) {
    rtl::ComPtr<TDeviceLink_Soft> link(rtl::MakeCounted<TDeviceLink_Soft>());
    link->InitForDevice(port, device);
    link->Core = core;
    link->SecondCore = secondCore;
    link->HardLink = hardLink;
    return link;
}

std::string TDeviceLink_Soft::GetStatusText() {
    if (!Device)
        return {};
    using TFlag = rtl::HRESULT (INexusDevice::*)(rtl::BOOL32&);
    // The states are checked in order Paused, Reset, Running; the first one set wins, and none set
    // gives empty text.
    const std::pair<TFlag, const char*> states[] = {{&INexusDevice::IsProcessorPaused, "Paused"},
                                                    {&INexusDevice::IsProcessorInReset, "Reset"},
                                                    {&INexusDevice::IsProcessorRunning, "Running"}};
    for (const auto& [flag, text] : states) {
        rtl::BOOL32 set = rtl::kFalse32;
        rtl::CheckResult((Device.get()->*flag)(set));
        if (rtl::FromBool32(set))
            return text;
    }
    return {};
}

rtl::ComPtr<IProject> TDeviceLink_Soft::GetProject() {
    rtl::ComPtr<IProject> project;
    if (Core)
        rtl::CheckResult(Core->GetEmbeddedProject(project.put()));
    return project;
}

rtl::ComPtr<IFPGAProject> TDeviceLink_Soft::GetFPGAProject() {
    rtl::ComPtr<IProject> project;
    if (Core)
        rtl::CheckResult(Core->GetProject(project.put()));
    // Unlike GetProject, which uses the embedded project, this uses the core's own project; it is
    // nil when that project does not answer IFPGAProject.
    return project.As<IFPGAProject>();
}

rtl::ComPtr<IDeviceLink_Hard> TDeviceLink_Soft::LiveHardLink() const {
    // A hard link whose Port was cut counts as gone; a hard link of another type always counts as
    // live.
    if (const auto* fields = dynamic_cast<const TDeviceLinkFields*>(HardLink.get()); fields && !fields->Port)
        return nullptr;
    return HardLink;
}

std::string TDeviceLink_Soft::GetCaption() {
    const rtl::ComPtr<IDeviceLink_Hard> hardLink = LiveHardLink();
    // Without a core or a live hard link, the caption falls back to the position text.
    if (!Core || !hardLink)
        return GetPositionText();
    std::u16string designator, hardCaption;
    rtl::CheckResult(Core->GetComponentDesignator(designator));
    rtl::CheckResult(hardLink->GetCaption(hardCaption));
    // Example: designator "U1" and hard caption "0/1" give "U1 (0/1)".
    return Utf16ToUtf8(designator) + " (" + Utf16ToUtf8(hardCaption) + ")";
}

std::string TDeviceLink_Soft::GetDisplayText() {
    if (!Core)
        return {};
    std::u16string designator, reference;
    rtl::CheckResult(Core->GetComponentDesignator(designator));
    rtl::CheckResult(Core->GetLibraryReference(reference));
    return Utf16ToUtf8(designator) + "-" + Utf16ToUtf8(reference);
}

void TDeviceLink_Soft::SetCores(INexusCore* core, INexusCore* secondCore) {
    Core = core;
    SecondCore = secondCore;
}

rtl::ComPtr<IProject> TDeviceLink_Soft::FindEmbeddedProject() {
    // Nil when the core is nil or does not answer INexusCore_Internal.
    rtl::ComPtr<INexusCore_Internal> core = Core.As<INexusCore_Internal>();
    return core ? core->FindEmbeddedProject() : nullptr;
}

// ---- Creation --------------------------------------------------------------------------------------

void CreateBoardDeviceLink(const std::string& deviceName, INexusPort* port, rtl::ComPtr<IDeviceLink_Board>& link) {
    // Each creation function hands out the concrete link through the channel's interface.
    link = TDeviceLink_Board::Create(deviceName, port);
}

void CreateBoardDeviceLinkForDevice(INexusDevice* device, INexusPort* port, rtl::ComPtr<IDeviceLink_Board>& link) {
    link = TDeviceLink_Board::CreateForDevice(device, port);
}

void CreateHardDeviceLink(const std::string& deviceName, INexusPort* port, IProjectLink* projectLink,
                          const std::string& configuration, rtl::ComPtr<IDeviceLink_Hard>& link) {
    link = TDeviceLink_Hard::Create(deviceName, port, projectLink, configuration);
}

void CreateHardDeviceLinkForDevice(INexusDevice* device, INexusPort* port, IProjectLink* projectLink,
                                   const std::string& configuration, rtl::ComPtr<IDeviceLink_Hard>& link) {
    link = TDeviceLink_Hard::CreateForDevice(device, port, projectLink, configuration);
}

void CreateSoftDeviceLink(const std::string& deviceName, INexusPort* port, INexusCore* core, INexusCore* secondCore,
                          IDeviceLink_Hard* hardLink, rtl::ComPtr<IDeviceLink_Soft>& link) {
    link = TDeviceLink_Soft::Create(deviceName, port, core, secondCore, hardLink);
}

void CreateSoftDeviceLinkForDevice(INexusDevice* device, INexusPort* port, INexusCore* core, INexusCore* secondCore,
                                   IDeviceLink_Hard* hardLink, rtl::ComPtr<IDeviceLink_Soft>& link) {
    link = TDeviceLink_Soft::CreateForDevice(device, port, core, secondCore, hardLink);
}

// ---- Back references ---------------------------------------------------------------------------------

void DetachDeviceLinkFromPort(IDeviceLink* link) {
    // Only links carrying TDeviceLinkFields are cut. Afterwards GetIndex raises and LiveHardLink
    // treats the link as gone.
    if (auto* fields = dynamic_cast<TDeviceLinkFields*>(link))
        fields->Port = nullptr;
}

void ForgetHardDeviceLink(IDeviceLink* softLink, IDeviceLink_Hard* hardLink) {
    auto* soft = dynamic_cast<TDeviceLink_Soft*>(softLink);
    // The soft link forgets its hard link only when it is the very object named.
    if (soft && hardLink && soft->HardLink && rtl::SameObject(soft->HardLink.get(), hardLink))
        soft->HardLink = nullptr;
}

} // namespace gorvik
