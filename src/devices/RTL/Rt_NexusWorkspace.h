// The workspace's published face: ports with their device links, project links, the workspace's
// notifications, its preferences and the workspace itself as other plug-ins of the host reach it
// through the export "GetNexusWorkspace".
//
// Rules of the status operations: the result is a 32-bit status (0 success; an error inside
// becomes a failing status); results travel in out-parameters, which the callee clears first;
// texts are wide (UTF-16); Booleans are 32-bit (-1 true, 0 false, any non-zero read as true).
// The preferences are plain calls with 8-bit texts that let errors pass.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "contracts/RTL/Rt_NexusWorkspace_Notification.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace gorvik {

struct INexusPort;
struct IDeviceLink;
struct IProjectLink;
struct IPCBProjectLink;
struct ISchComponentLink;

// ---- Chains ------------------------------------------------------------------------------------

// The three chains of a port; also the index of its three device-link lists.
enum TChannel : uint8_t {
    eChannel_Board = 0, // the board controllers of the development boards
    eChannel_Hard = 1, // the physical FPGAs, CPLDs and processors
    eChannel_Soft = 2, // the cores inside programmed FPGAs
};

// A set of chains in one byte: bit 0 board, bit 1 hard, bit 2 soft.
struct TChannelSet {
    uint8_t Bits = 0;

    constexpr TChannelSet() = default;
    constexpr TChannelSet(std::initializer_list<TChannel> channels) {
        for (TChannel channel : channels)
            Bits = static_cast<uint8_t>(Bits | (1u << channel));
    }
    static constexpr TChannelSet FromBits(uint8_t bits) {
        TChannelSet set;
        set.Bits = static_cast<uint8_t>(bits & 7u);
        return set;
    }
    static constexpr TChannelSet All() { return {eChannel_Board, eChannel_Hard, eChannel_Soft}; }

    constexpr bool Contains(TChannel channel) const { return (Bits & (1u << channel)) != 0; }
    constexpr bool Empty() const { return Bits == 0; }
    constexpr void Include(TChannel channel) { Bits = static_cast<uint8_t>(Bits | (1u << channel)); }
    constexpr void Exclude(TChannel channel) { Bits = static_cast<uint8_t>(Bits & ~(1u << channel)); }
    constexpr TChannelSet operator|(TChannelSet other) const { return FromBits(Bits | other.Bits); }
    constexpr TChannelSet& operator|=(TChannelSet other) {
        Bits = static_cast<uint8_t>(Bits | other.Bits);
        return *this;
    }
    constexpr bool operator==(const TChannelSet& other) const = default;
};

// Port kinds.
constexpr uint8_t kPortKindStored = 0; // read from the settings, not connected
constexpr uint8_t kPortKindLive = 1; // a connected JTAG port
constexpr uint8_t kPortKindVirtual = 2; // the port of the offline device list

// ---- Ports and device links ----------------------------------------------------------------------

// One JTAG port (stored, live or virtual) with its three device-link lists in chain order.
struct INexusPort : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusPort");
    using Parent = rtl::IInterface;
    // The library's port object; nil for stored and virtual ports.
    virtual rtl::HRESULT GetJtagPort(IJtagPort** port) = 0;
    // The id that keys the port in the settings and the last state.
    virtual rtl::HRESULT GetPortId(std::u16string& id) = 0;
    virtual rtl::HRESULT GetDescription(std::u16string& description) = 0;
    virtual rtl::HRESULT GetBoardCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetHardDeviceCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetSoftDeviceCount(int32_t& count) = 0;
    // Processors among the hard devices, then among the soft devices.
    virtual rtl::HRESULT GetSoftProcessorCount(int32_t& count) = 0;
    // The device getters fail for an index outside the list.
    virtual rtl::HRESULT GetBoard(int32_t index, IDeviceLink** link) = 0;
    virtual rtl::HRESULT GetHardDevice(int32_t index, IDeviceLink** link) = 0;
    virtual rtl::HRESULT GetSoftDevice(int32_t index, IDeviceLink** link) = 0;
    // The index-th processor; nil and success when there are fewer.
    virtual rtl::HRESULT GetSoftProcessor(int32_t index, IDeviceLink** link) = 0;
};

// One device on a chain of a port (board, hard or soft link), bound to the library's device
// object of its name.
struct IDeviceLink : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{29D98C08-A6EF-4E40-B193-55019C940EAA}");
    using Parent = rtl::IInterface;
    // Root of the device's flow tree; nil for boards, soft devices and devices without tree.
    virtual rtl::HRESULT GetProcessFlow(IProcessFlow** flow) = 0;
    // The flow that downloads into the device; may be nil.
    virtual rtl::HRESULT GetDownloadFlow(IProcessFlow** flow) = 0;
    // True while the process flow or the download flow runs.
    virtual rtl::HRESULT IsRunning(rtl::BOOL32& running) = 0;
    // The bound device object; nil when the library does not know the name.
    virtual rtl::HRESULT GetDevice(INexusDevice** device) = 0;
    // Soft links only: their core.
    virtual rtl::HRESULT GetCore(INexusCore** core) = 0;
    // Hard links: the bound project; soft links: the core's embedded project.
    virtual rtl::HRESULT GetProject(IProject** project) = 0;
    // Hard links: the bound configuration; empty otherwise.
    virtual rtl::HRESULT GetConfigurationName(std::u16string& name) = 0;
    // The chain's device at the link's position; nil when the chain has none there.
    virtual rtl::HRESULT GetChainDevice(IJTagDevice** device) = 0;
    // The bound device's name, or the library's default device name.
    virtual rtl::HRESULT GetDeviceName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetCaption(std::u16string& caption) = 0;
    // Position in the port's list of the link's kind; -1 when absent.
    virtual rtl::HRESULT GetIndex(int32_t& index) = 0;
    // GetIndex when the chain has that position, else -1.
    virtual rtl::HRESULT GetChainIndex(int32_t& index) = 0;
    virtual rtl::HRESULT GetDisplayText(std::u16string& text) = 0;
    // Binds the library's device object of that name; an empty name changes nothing.
    virtual rtl::HRESULT SetDeviceName(const std::u16string& name) = 0;
    // Hard links: the bound project as FPGA project; soft links: the core's project.
    virtual rtl::HRESULT GetFPGAProject(IFPGAProject** project) = 0;
};

// ---- Project links -----------------------------------------------------------------------------

// An FPGA or embedded project of the host's workspace, by the full path of its project file, with
// the cores of its compiled structure file.
struct IProjectLink : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IProjectLink");
    using Parent = rtl::IInterface;
    // The host project open at the path; nil when it is not open.
    virtual rtl::HRESULT GetProject(IProject** project) = 0;
    virtual rtl::HRESULT GetFPGAProject(IFPGAProject** project) = 0;
    virtual rtl::HRESULT GetEmbeddedProject(IEmbeddedProject** project) = 0;
    virtual rtl::HRESULT GetProjectPath(std::u16string& path) = 0;
    // The host's document kind of the project file ("FPGAPROJECT", "EMBEDDEDPROJECT").
    virtual rtl::HRESULT GetProjectKind(std::u16string& kind) = 0;
    // Whether some core's embedded project has that path (ASCII letter case ignored).
    virtual rtl::HRESULT UsesEmbeddedProject(const std::u16string& path, rtl::BOOL32& uses) = 0;
    // Opens the host's options of the project when it is open.
    virtual rtl::HRESULT ShowOptions() = 0;
    // The first core of that component designator (ASCII letter case ignored); nil when none.
    virtual rtl::HRESULT FindCore(const std::u16string& designator, INexusCore** core) = 0;
    virtual rtl::HRESULT GetCoreCount(int32_t& count) = 0;
    // The cores on the soft chain, by ascending JTAG index.
    virtual rtl::HRESULT GetProcessorCount(int32_t& count) = 0;
    // Both getters fail for an index outside the list.
    virtual rtl::HRESULT GetCore(int32_t index, INexusCore** core) = 0;
    virtual rtl::HRESULT GetProcessor(int32_t index, INexusCore** core) = 0;
};

// An FPGA component of a PCB project's schematic whose inside is an FPGA project.
struct ISchComponentLink : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ISchComponentLink");
    using Parent = rtl::IInterface;
    // The component's base designator.
    virtual rtl::HRESULT GetDesignator(std::u16string& designator) = 0;
    virtual rtl::HRESULT GetLibraryReference(std::u16string& reference) = 0;
    // The schematic sheet that holds the component.
    virtual rtl::HRESULT GetDocumentPath(std::u16string& path) = 0;
    // The component's FPGA sub-project, as a full path.
    virtual rtl::HRESULT GetSubProjectPath(std::u16string& path) = 0;
    virtual rtl::HRESULT GetDescription(std::u16string& description) = 0;
    // The PCB project file.
    virtual rtl::HRESULT GetProjectPath(std::u16string& path) = 0;
    // The workspace's project link of the sub-project; nil when none.
    virtual rtl::HRESULT GetSubProjectLink(IProjectLink** link) = 0;
    // Shows the component on its schematic sheet.
    virtual rtl::HRESULT CrossProbe() = 0;
    // Re-points the component's sub-project on its schematic sheets.
    virtual rtl::HRESULT SetSubProjectPath(const std::u16string& path) = 0;
};

// A PCB project of the host's workspace with the FPGA components of its compiled structure file.
struct IPCBProjectLink : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IPCBProjectLink");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetProject(IProject** project) = 0;
    // The open project's full path; empty when it is not open.
    virtual rtl::HRESULT GetProjectPath(std::u16string& path) = 0;
    virtual rtl::HRESULT GetProjectKind(std::u16string& kind) = 0;
    virtual rtl::HRESULT GetComponentCount(int32_t& count) = 0;
    // Fails for an index outside the list.
    virtual rtl::HRESULT GetComponent(int32_t index, ISchComponentLink** component) = 0;
    // Whether some component's sub-project link is that very object.
    virtual rtl::HRESULT UsesProjectLink(IProjectLink* link, rtl::BOOL32& uses) = 0;
    virtual rtl::HRESULT ShowOptions() = 0;
};

// ---- Notifications -------------------------------------------------------------------------------

// The workspace's notifications: 1 begin update, 2 end update, 3 instrument tick, 4 hardware
// presence or live state changed, 5 ports or devices changed, 6 chains of one port changed, 7 project
// links changed, 8 one hard device link changed, 9 show or hide an instrument, 10 a hard device was
// programmed, 12 refresh the chains of the link being run.
constexpr int32_t kNexusBeginUpdate = 1;
constexpr int32_t kNexusEndUpdate = 2;
constexpr int32_t kNexusInstrumentTick = 3;
constexpr int32_t kNexusHardwareChanged = 4;
constexpr int32_t kNexusDevicesChanged = 5;
constexpr int32_t kNexusChainsChanged = 6;
constexpr int32_t kNexusProjectLinksChanged = 7;
constexpr int32_t kNexusHardDeviceChanged = 8;
constexpr int32_t kNexusShowInstrument = 9;
constexpr int32_t kNexusDeviceProgrammed = 10;
constexpr int32_t kNexusRefreshRunChains = 12;

// INexusNotification itself is a host contract (Rt_NexusWorkspace_Notification.h): the host records
// the codes it is sent.

// A notification that carries something; the code tells what: code 6 carries the chains data of
// the sender (not counted, read it during the call only), codes 8 and 10 a device link (counted).
struct INexusNotificationData : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusNotificationData");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
    virtual rtl::HRESULT GetData(void** data) = 0;
};

// What another server carries with code 9 (a counted object): show or hide the instrument view of
// the soft device of that number.
struct IInstrumentViewRequest : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IInstrumentViewRequest");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetDeviceIndex(uint8_t& index) = 0;
    // 0 show, 1 hide.
    virtual rtl::HRESULT GetAction(uint8_t& action) = 0;
};

// ---- Preferences ---------------------------------------------------------------------------------

// The workspace's live mode as other plug-ins may switch it; every other preference is in
// INexusWorkbenchPreferences_Internal, which the same object answers.
struct INexusWorkbenchPreferences : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusWorkbenchPreferences");
    using Parent = rtl::IInterface;
    virtual bool IsLive() = 0;
    // Going live takes the port mutex; when another instance holds it, live mode stays off.
    virtual void SetLive(bool live) = 0;
};

// ---- The workspace -------------------------------------------------------------------------------

// The single workspace of the plug-in. Port 0 is the virtual port; ports 1 and up are the physical
// ports while live.
struct INexusWorkspace : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{B91037A9-C63B-47CB-86C0-7A91D640EDB5}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT IsHardwarePresent(rtl::BOOL32& present) = 0;
    virtual rtl::HRESULT GetPortCount(int32_t& count) = 0;
    // Fails for an index beyond the list; nil for a physical port while not live.
    virtual rtl::HRESULT GetPort(int32_t index, INexusPort** port) = 0;
    virtual rtl::HRESULT GetProjectLinkCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetProjectLink(int32_t index, IProjectLink** link) = 0;
    virtual rtl::HRESULT GetPCBProjectLinkCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetPCBProjectLink(int32_t index, IPCBProjectLink** link) = 0;
    // The first soft device whose device's instance name is exactly name; nil when none.
    virtual rtl::HRESULT FindSoftDeviceLink(const std::u16string& name, IDeviceLink** link) = 0;
    // The same, then the hard-device processors of that instance name.
    virtual rtl::HRESULT FindProcessorLink(const std::u16string& name, IDeviceLink** link) = 0;
    virtual rtl::HRESULT GetProcessFlowRunner(IProcessFlowRunner** runner) = 0;
    virtual rtl::HRESULT GetPreferences(INexusWorkbenchPreferences** preferences) = 0;
    // Generates the memory and clock cores of the configuration's design.
    virtual rtl::HRESULT SynthesizeMemoriesAndClocks(IFPGAProject* project, const std::u16string& configuration) = 0;
    // The core of that name in the project's link; nil when none.
    virtual rtl::HRESULT FindProjectCore(const std::u16string& coreName, IProject* project, INexusCore** core) = 0;
    // The core of the soft device bound to that very device object; nil when none.
    virtual rtl::HRESULT LookupSoftDeviceByDevice(INexusDevice* device, INexusCore** core) = 0;
    // The project of the soft device bound to that device object or of its instance name.
    virtual rtl::HRESULT LookupSoftDeviceByName(INexusDevice* device, IProject** project) = 0;
};

// The plug-in's export "GetNexusWorkspace": the workspace (counted); nil when there is none.
using TGetNexusWorkspace = rtl::HRESULT (*)(INexusWorkspace** workspace);

} // namespace gorvik
