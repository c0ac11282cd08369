// The device interfaces of the plug-in: the JTAG device library's ports, chains, physical devices,
// device catalogue and instrument views with the library's six exports, the process-flow
// interface that the device model's flows and the library's vendor flows both answer, the design
// cores, and the other companion libraries' interfaces and exports.
//
// Rules of every operation here: the result is a 32-bit status (0 success); results travel in
// out-parameters, which the callee clears first; texts are wide (UTF-16); Booleans are 32-bit
// (-1 true, 0 false, any non-zero read as true) unless a one-byte flag is named.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/KeywordTables.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <string>

namespace gorvik {

struct IProject;
struct IProcessFlowRunner;
struct IJtagPort;
struct IJTagChannel;
struct IJTagDevice;
struct INexusDevice;
struct IInstrumentView;
struct IGenericDeviceMap;
struct IMemoryAccess;

// ---- Process flows -------------------------------------------------------------------------------

// State of a flow's output.
enum TProcessFlowState : int32_t {
    psUpToDate = 0, // the output exists and is not older than the inputs
    psOutOfDate = 1, // the output exists but must be rebuilt
    psNoOutput = 2, // there is no output (the value of a new flow)
};

// Result of a flow's last run.
enum TProcessFlowResult : int32_t {
    prNone = 0, // not run since the last reset
    prCancelled = 1,
    prFailed = 2,
    prDone = 3, // also when the flow was skipped because it was up to date
};

// One node of a device's flow tree: a category or a stage. Flows reach their owners, children and
// dependencies only through this interface and IProcessFlow_Internal (Rt_ProcessFlow_Interfaces.h),
// so the library's vendor flows can sit in the same trees. Dates are day counts (0 means no date).
struct IProcessFlow : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{CB2F196D-0055-45FE-B847-90380C7FD6AC}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetName(std::u16string& name) = 0;
    // The menu caption, with an "&" accelerator.
    virtual rtl::HRESULT GetCaption(std::u16string& caption) = 0;
    virtual rtl::HRESULT GetDescription(std::u16string& description) = 0;
    virtual rtl::HRESULT GetInputFileName(std::u16string& fileName) = 0;
    virtual rtl::HRESULT GetOutputFileName(std::u16string& fileName) = 0;
    virtual rtl::HRESULT IsRunnable(rtl::BOOL32& runnable) = 0;
    virtual rtl::HRESULT IsCategory(rtl::BOOL32& category) = 0;
    // The four run entries; context may be nil. Each resets the whole tree first and finishes it
    // afterwards; result is a TProcessFlowResult.
    virtual rtl::HRESULT RunForced(IProcessFlowRunner* context, int32_t& result) = 0;
    virtual rtl::HRESULT RunIfNeeded(IProcessFlowRunner* context, int32_t& result) = 0;
    virtual rtl::HRESULT RunAll(IProcessFlowRunner* context, int32_t& result) = 0;
    virtual rtl::HRESULT RunRebuild(IProcessFlowRunner* context, int32_t& result) = 0;
    virtual rtl::HRESULT Cancel() = 0;
    virtual rtl::HRESULT UpdateState(rtl::BOOL32& changed) = 0;
    // A TProcessFlowState.
    virtual rtl::HRESULT GetState(int32_t& state) = 0;
    virtual rtl::HRESULT IsRunning(rtl::BOOL32& running) = 0;
    // The flow whose own work runs at the moment; nil when none.
    virtual rtl::HRESULT GetRunningFlow(IProcessFlow** flow) = 0;
    // A TProcessFlowResult.
    virtual rtl::HRESULT GetResult(int32_t& result) = 0;
    virtual rtl::HRESULT ResetRun() = 0;
    virtual rtl::HRESULT SetProjectText(const std::u16string& text) = 0;
    virtual rtl::HRESULT SetOutputFolder(const std::u16string& folder) = 0;
    virtual rtl::HRESULT GetOutputFolder(std::u16string& folder) = 0;
    virtual rtl::HRESULT HasOptions(rtl::BOOL32& hasOptions) = 0;
    virtual rtl::HRESULT ShowOptions() = 0;
    virtual rtl::HRESULT HasReport(rtl::BOOL32& hasReport) = 0;
    virtual rtl::HRESULT GetReport(std::u16string& fileName) = 0;
    virtual rtl::HRESULT GetOwner(IProcessFlow** owner) = 0;
    // Counted; nil clears it.
    virtual rtl::HRESULT SetOwner(IProcessFlow* owner) = 0;
    virtual rtl::HRESULT GetChildCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetChild(int32_t index, IProcessFlow** child) = 0;
    // Also sets every child's owner to nil, which breaks the owner cycle.
    virtual rtl::HRESULT ClearChildren() = 0;
    virtual rtl::HRESULT AddChild(IProcessFlow* child) = 0;
    virtual rtl::HRESULT GetDependencyCount(int32_t& count) = 0;
    // An index outside the list is an error.
    virtual rtl::HRESULT GetDependency(int32_t index, IProcessFlow** dependency) = 0;
    virtual rtl::HRESULT ClearDependencies() = 0;
    // nil is ignored; a flow already present is appended again.
    virtual rtl::HRESULT AddDependency(IProcessFlow* dependency) = 0;
    virtual rtl::HRESULT Run(rtl::BOOL32 force, rtl::BOOL32 rebuild, rtl::BOOL32 deep, IProcessFlowRunner* context,
                             int32_t& result) = 0;
    virtual rtl::HRESULT BeginRun() = 0;
    virtual rtl::HRESULT EndRun() = 0;
    virtual rtl::HRESULT ResetRunTree() = 0;
    virtual rtl::HRESULT FinishRun() = 0;
    virtual rtl::HRESULT SetResult(int32_t result) = 0;
    virtual rtl::HRESULT HasOutput(rtl::BOOL32& hasOutput) = 0;
    virtual rtl::HRESULT GetOutputDate(rtl::TDateTime& date) = 0;
    // deep is a one-byte Boolean (0 or 1).
    virtual rtl::HRESULT RunDependencies(uint8_t deep, IProcessFlowRunner* context, int32_t& result) = 0;
    virtual rtl::HRESULT DependenciesHaveOutput(rtl::BOOL32& haveOutput) = 0;
    virtual rtl::HRESULT GetInputDate(rtl::TDateTime& date) = 0;
    virtual rtl::HRESULT DependenciesUpToDate(rtl::BOOL32& upToDate) = 0;
};

// =================================================================================================
// The JTAG device library ("OblenVaskor.dll"): its interfaces and exports. The library owns its
// port objects; everything else is counted as usual.
// =================================================================================================

// Names the library answers for one device on a chain; the first operation gives the name.
struct IJTagDeviceDescription : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IJTagDeviceDescription");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetName(std::u16string& name) = 0;
};

// A device found on a chain.
struct IDevice : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDevice");
    using Parent = rtl::IInterface;
    // The name as found on the chain ("VRX4100A"); may be empty.
    virtual rtl::HRESULT GetName(std::u16string& name) = 0;
    // Offers the device a name; accepted is false when the device cannot carry it (another part)
    // and its name stays.
    virtual rtl::HRESULT SetDeviceName(const std::u16string& name, rtl::BOOL32& accepted) = 0;
    // The description of a device known only by its identification; nil when none.
    virtual rtl::HRESULT GetDescription(IJTagDeviceDescription** description) = 0;
};

// A device on a JTAG chain: identification code and position.
struct IJTagDevice : IDevice {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IJTagDevice");
    using Parent = IDevice;
    virtual rtl::HRESULT GetJTagId(uint32_t& id) = 0;
    // The second identification value: the device's position on its chain.
    virtual rtl::HRESULT GetChainPosition(int32_t& position) = 0;

    rtl::HRESULT GetIdCode(uint32_t& id) { return GetJTagId(id); }
    rtl::HRESULT GetIdInfo(int32_t& info) { return GetChainPosition(info); }
};

// A chain of devices.
struct IDeviceChannel : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDeviceChannel");
    using Parent = rtl::IInterface;
    // Re-reads the devices on the chain; a device that did not change keeps its object.
    virtual rtl::HRESULT Rescan() = 0;
    // The devices found by the last read.
    virtual rtl::HRESULT GetDeviceCount(int32_t& count) = 0;
};

// One of a JTAG port's chains (board, hard or soft).
struct IJTagChannel : IDeviceChannel {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IJTagChannel");
    using Parent = IDeviceChannel;
    // An index outside 0..count-1 is an error.
    virtual rtl::HRESULT GetDevice(int32_t index, IJTagDevice** device) = 0;
    virtual rtl::HRESULT GetJtagPort(IJtagPort** port) = 0;
};

// A JTAG port of the PC with its three chains.
struct IJtagPort : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IJtagPort");
    using Parent = rtl::IInterface;
    // The id that keys the port in the settings.
    virtual rtl::HRESULT GetPortId(std::u16string& id) = 0;
    virtual rtl::HRESULT GetDescription(std::u16string& description) = 0;
    // A text the port wants shown after a connection test; usually empty.
    virtual rtl::HRESULT GetStatusText(std::u16string& text) = 0;
    virtual rtl::HRESULT IsConnected(rtl::BOOL32& connected) = 0;
    // Whether hardware answers on the port; force asks again instead of answering from the last
    // detection.
    virtual rtl::HRESULT DetectHardware(rtl::BOOL32 force, rtl::BOOL32& present) = 0;
    // Each chain is nil when the port has none.
    virtual rtl::HRESULT GetBoardChain(IJTagChannel** chain) = 0;
    virtual rtl::HRESULT GetHardChain(IJTagChannel** chain) = 0;
    virtual rtl::HRESULT GetSoftChain(IJTagChannel** chain) = 0;
};

// The port's low-level debugger window.
struct IJtagPortDebugger : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IJtagPortDebugger");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Execute(int32_t& result) = 0;
};

// Answered by a port that offers a debugger.
struct IJtagPortDebug : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IJtagPortDebug");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetDebugger(IJtagPortDebugger** debugger) = 0;
};

// Catalogue data of a part.
struct IDeviceInformation : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDeviceInformation");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetJTagId(uint32_t& id) = 0;
    virtual rtl::HRESULT GetVendor(std::u16string& vendor) = 0;
    // "Generic" for a device known only by its JTAG id.
    virtual rtl::HRESULT GetDeviceFamily(std::u16string& family) = 0;
    virtual rtl::HRESULT GetPackage(std::u16string& package) = 0;
    virtual rtl::HRESULT GetSpeedGrade(std::u16string& grade) = 0;
    virtual rtl::HRESULT GetTemperatureGrade(std::u16string& grade) = 0;

    rtl::HRESULT GetFamily(std::u16string& family) { return GetDeviceFamily(family); }
};

// Answered by catalogue data and devices: named properties ("PROC", "ShowViewer",
// "ToolchainName=..."), compared ignoring letter case.
struct IDevicePropertySet : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDevicePropertySet");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT HasProperty(const std::u16string& name, rtl::BOOL32& has) = 0;
};

// Writes a processor's memory over JTAG.
struct IMemoryAccess : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IMemoryAccess");
    using Parent = rtl::IInterface;
    // Writes count elements; element k goes to byte address start + k and carries its byte in
    // bits 0 to 7.
    virtual rtl::HRESULT WriteMemory(const uint32_t* elements, uint64_t start, int32_t count) = 0;
};

// What a device's part-info object may answer besides the processor part.
struct IProcessorPartInfo : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IProcessorPartInfo");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetProcessorName(std::u16string& name) = 0;
};

struct IInstrumentPartInfo : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IInstrumentPartInfo");
    using Parent = rtl::IInterface;
    // The instrument's number, as the show/hide-instrument window message carries it.
    virtual rtl::HRESULT GetIndex(int32_t& index) = 0;
    virtual rtl::HRESULT IsCustomInstrument(rtl::BOOL32& custom) = 0;
};

struct IFlashInfo : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IFlashInfo");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT IsFlashAvailable(rtl::BOOL32& available) = 0;
};

struct IFlashWriter : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IFlashWriter");
    using Parent = rtl::IInterface;
    // link is the device link whose device is written.
    virtual rtl::HRESULT WriteToFlash(rtl::IInterface* link) = 0;
};

// A window of the library shown in an instrument rack.
struct IInstrumentView : IExternalForm {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IInstrumentView");
    using Parent = IExternalForm;
    virtual rtl::HRESULT UpdateView() = 0;
    // Both texts may be empty.
    virtual rtl::HRESULT SetDesign(const std::u16string& projectPath, const std::u16string& configuration) = 0;
    virtual rtl::HRESULT GetViewBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) = 0;
    virtual rtl::HRESULT SetViewBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual rtl::HRESULT HandleNotification(rtl::IInterface* notification) = 0;
    virtual rtl::HRESULT CloseView() = 0;
};

// Programming states a device reports, and their texts (the plug-in shows them, a bench
// description of the device library may name them).
constexpr int32_t kProgrammingStateUnknown = 0;
constexpr int32_t kProgrammingStateReset = 1;
constexpr int32_t kProgrammingStateProgrammed = 2;
constexpr int32_t kProgrammingStateReadProtected = 3;
constexpr int32_t kProgrammingStateWriteProtected = 4;
constexpr int32_t kProgrammingStateReadWriteProtected = 5;
inline constexpr auto kProgrammingStateNames = rtl::MakeKeywordTable<int32_t>({
    {kProgrammingStateUnknown, "Unknown"},
    {kProgrammingStateReset, "Reset"},
    {kProgrammingStateProgrammed, "Programmed"},
    {kProgrammingStateReadProtected, "Read Protected"},
    {kProgrammingStateWriteProtected, "Write Protected"},
    {kProgrammingStateReadWriteProtected, "R/W Protected"},
});

// A physical device: a part of the catalogue, told by the plug-in where it sits (chain, position,
// JTAG port). Everything that touches the hardware acts on the device found on that chain at that
// position.
struct INexusDevice : IDeviceInformation {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusDevice");
    using Parent = IDeviceInformation;

    // Identity and properties.
    virtual rtl::HRESULT GetName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetDisplayName(std::u16string& name) = 0;
    // The instance name of a processor, as the embedded debugger knows it; may be empty.
    virtual rtl::HRESULT GetInstanceName(std::u16string& name) = 0;
    // The board's name as the library words it.
    virtual rtl::HRESULT GetBoardCaption(std::u16string& caption) = 0;
    // Non-zero when the device offers the property or action of that name.
    virtual rtl::HRESULT HasProperty(const std::u16string& name, rtl::BOOL32& has) = 0;
    // Empty when the device has no such parameter. A board controller's "TreskelConfiguration" is
    // a parameter text with "UniqueId_TR" and "ClassId_TR".
    virtual rtl::HRESULT GetParameterValue(const std::u16string& name, std::u16string& value) = 0;
    // The part-info object (processor, instrument, flash); nil when the part has none.
    virtual rtl::HRESULT GetPartInfo(rtl::IInterface** partInfo) = 0;
    // A bitmap owned by the device; 0 when none. Callers copy it and never delete it.
    virtual rtl::HRESULT GetImage(os::HBITMAP& image) = 0;
    virtual rtl::HRESULT GetStatusText(std::u16string& text) = 0;
    // The JTAG user code; -1 when it cannot be read. A board controller reports its firmware
    // version packed as (a << 16) | (b << 8) | c.
    virtual rtl::HRESULT GetFirmwareVersion(int32_t& version) = 0;
    // True once after the device's state changed outside the plug-in.
    virtual rtl::HRESULT IsChanged(rtl::BOOL32& changed) = 0;

    // Chain placement.
    virtual rtl::HRESULT GetChain(IJTagChannel** chain) = 0;
    // nil detaches the device.
    virtual rtl::HRESULT SetChain(IJTagChannel* chain) = 0;
    virtual rtl::HRESULT SetChainPosition(int32_t position) = 0;
    virtual rtl::HRESULT SetJtagPort(IJtagPort* port) = 0;

    // Programming. The programming operations answer the number of bits sent; whether the
    // device took the configuration shows in the programming state afterwards.
    virtual rtl::HRESULT GetProgrammingState(int32_t& state) = 0;
    // Extensions separated by ";" ("bit;svf"); empty when the part names none.
    virtual rtl::HRESULT GetProgrammingFileExtensions(std::u16string& extensions) = 0;
    // The receiver of the progress of the device's next programming; nil for none.
    virtual rtl::HRESULT SetProgressCallback(IPercentCallback* callback) = 0;
    virtual rtl::HRESULT ResetJTag(rtl::BOOL32& ok) = 0;
    virtual rtl::HRESULT ProgramFromFile(const std::u16string& fileName, int32_t& bits) = 0;
    virtual rtl::HRESULT ResetFlash(rtl::BOOL32& ok) = 0;
    virtual rtl::HRESULT ProgramFlashFromFile(const std::u16string& fileName, int32_t& bits) = 0;
    // Programs a named target of the device ("InternalFlash"); the plug-in passes flags 0.
    virtual rtl::HRESULT ProgramTargetFromFile(int32_t flags, const std::u16string& fileName,
                                               const std::u16string& target, rtl::BOOL32& succeeded) = 0;
    virtual rtl::HRESULT ConfigureFlash() = 0;
    virtual rtl::HRESULT ConfigureFpgaProject(IProject* project, rtl::BOOL32& ok) = 0;

    // Processor control and memory access.
    virtual rtl::HRESULT IsProcessorRunning(rtl::BOOL32& running) = 0;
    virtual rtl::HRESULT IsProcessorPaused(rtl::BOOL32& paused) = 0;
    virtual rtl::HRESULT IsProcessorInReset(rtl::BOOL32& inReset) = 0;
    virtual rtl::HRESULT PauseProcessor() = 0;
    virtual rtl::HRESULT ContinueProcessor() = 0;
    virtual rtl::HRESULT ResetProcessor() = 0;
    virtual rtl::HRESULT SingleStepProcessor() = 0;
    // nil when the device has no memory that can be written.
    virtual rtl::HRESULT GetMemoryAccess(IMemoryAccess** memory) = 0;

    // Vendor tools and flows.
    virtual rtl::HRESULT IsVendorToolInstalled(rtl::BOOL32& installed) = 0;
    virtual rtl::HRESULT IsVendorToolVersionSupported(rtl::BOOL32& supported) = 0;
    virtual rtl::HRESULT GetVendorToolText(std::u16string& text) = 0;
    // Appended to the names of generated core files.
    virtual rtl::HRESULT GetCoreFileSuffix(std::u16string& suffix) = 0;
    // The vendor tool's build and download flows; nil when the device has none.
    virtual rtl::HRESULT GetBuildFlow(IProcessFlow** flow) = 0;
    virtual rtl::HRESULT GetDownloadFlow(IProcessFlow** flow) = 0;

    // Instrument views, dialogs and custom actions.
    virtual rtl::HRESULT HasInstrumentView(rtl::BOOL32& has) = 0;
    // The same view for the same device until CloseInstrumentView; may be nil.
    virtual rtl::HRESULT GetInstrumentView(IInstrumentView** view) = 0;
    virtual rtl::HRESULT CloseInstrumentView() = 0;
    virtual rtl::HRESULT ShowDeviceWindow() = 0;
    virtual rtl::HRESULT ShowAboutDialog() = 0;
    virtual rtl::HRESULT ShowConfiguration() = 0;
    virtual rtl::HRESULT ShowCurrentSense() = 0;
    virtual rtl::HRESULT RunCustomAction(int32_t action) = 0;
    // The menu state of a custom action, in the form of a command state query: enabled, checked
    // (flag2), shown (flag3), a zero-terminated 8-bit caption of captionSize characters, flag5.
    virtual rtl::HRESULT GetCustomActionState(int32_t action, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                              rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                              uint8_t& flag5) = 0;

    rtl::HRESULT GetUserCode(int32_t& code) { return GetFirmwareVersion(code); }
    rtl::HRESULT GetParameter(const std::u16string& name, std::u16string& value) {
        return GetParameterValue(name, value);
    }
    rtl::HRESULT GetProcessorInfo(rtl::IInterface** partInfo) { return GetPartInfo(partInfo); }
    rtl::HRESULT SupportsAction(const std::u16string& action, rtl::BOOL32& supported) {
        return HasProperty(action, supported);
    }
};

// The library's names for generic devices: a name assigned to a JTAG id at a chain position.
struct IGenericDeviceMap : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IGenericDeviceMap");
    using Parent = rtl::IInterface;
    // Comma text of the names assigned to the id at that position; empty when none.
    virtual rtl::HRESULT GetDeviceNames(uint32_t jtagId, int32_t position, std::u16string& names) = 0;
    virtual rtl::HRESULT AssignDeviceName(uint32_t jtagId, int32_t position, const std::u16string& name) = 0;
    // Lets the user edit the names of the id.
    virtual rtl::HRESULT EditMapping(uint32_t jtagId) = 0;
};

// The library's device catalogue.
struct IDeviceManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDeviceManager");
    using Parent = rtl::IInterface;
    // A new device object for every call; nil for a name the library does not know. Each object
    // goes back through ReleaseDevice.
    virtual rtl::HRESULT GetDevice(const std::u16string& name, INexusDevice** device) = 0;
    virtual rtl::HRESULT ReleaseDevice(INexusDevice* device) = 0;
    // nil for a name the library does not know.
    virtual rtl::HRESULT GetDeviceInformation(const std::u16string& name, IDeviceInformation** information) = 0;
    // Comma text of the names of the parts with that JTAG id.
    virtual rtl::HRESULT GetDeviceNamesForJTagId(uint32_t jtagId, std::u16string& names) = 0;
    virtual rtl::HRESULT GetDefaultDeviceName(std::u16string& name) = 0;
    // The device chooser; mode is a parameter text ("Mode=Add", "Mode=Choose", "Action=Search",
    // ...). chosen is empty when the user cancelled.
    virtual rtl::HRESULT ChooseDevice(const std::u16string& currentName, const std::u16string& mode,
                                      std::u16string& chosen) = 0;
    virtual rtl::HRESULT ArePinCompatible(const std::u16string& nameA, const std::u16string& nameB,
                                          rtl::BOOL32& compatible) = 0;
    virtual rtl::HRESULT SameJTagDevice(uint32_t idA, uint32_t idB, rtl::BOOL32& same) = 0;
    virtual rtl::HRESULT GetGenericDeviceMap(IGenericDeviceMap** map) = 0;

    rtl::HRESULT GetIdNameMap(IGenericDeviceMap** map) { return GetGenericDeviceMap(map); }
};

// The library's exports, resolved by name ("GetJTagPortCount", ...).
using TGetJTagPortCount = rtl::HRESULT (*)(int32_t* count);
// Searches the PC for JTAG ports.
using TScanJTagPorts = rtl::HRESULT (*)();
// Lets go of the ports (when the workspace leaves live mode).
using TReleaseJTagPorts = rtl::HRESULT (*)();
// The same port object for the same index until the next scan or release.
using TGetJTagPort = rtl::HRESULT (*)(int32_t index, IJtagPort** port);
using TSetJTagTicks = rtl::HRESULT (*)(int32_t ticks);
using TGetDeviceManager = rtl::HRESULT (*)(IDeviceManager** manager);


// =================================================================================================
// The design cores of a compiled FPGA project, and the other companion libraries the device model
// calls: the HDL synthesizer, the core generator, the component configurator and the USB-JTAG
// driver installer.
// =================================================================================================

struct INexusWorkspace;

// Whether a core's program file is current.
enum TCoreProgramState : int32_t {
    cpsUpToDate = 0, // a program file exists and no watched source file is newer
    cpsOutOfDate = 1, // a watched source file is newer than the program file
    cpsFileMissing = 3, // a program file is named but does not exist
    cpsNotComputed = 5, // not computed since creation, load or reset; also without a program file
};

// One design core of a compiled FPGA project, made from a parameter text of the project's
// compiled structure file. Kinds are indexes of the core-kind table (0 "None" .. 7
// "ClockManager"). Project results are host projects, nil when there is none.
struct INexusCore : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{C3D3669B-17F2-450B-B2D3-B4E7160AAD2C}");
    using Parent = rtl::IInterface;
    // The embedded project at the embedded project path, opened in the host when needed.
    virtual rtl::HRESULT GetEmbeddedProject(IProject** project) = 0;
    // The FPGA project that holds the core, opened when needed.
    virtual rtl::HRESULT GetProject(IProject** project) = 0;
    // Writes the core's program into the target device.
    virtual rtl::HRESULT DownloadProgram(INexusDevice* target) = 0;
    virtual rtl::HRESULT GetWorkspace(INexusWorkspace** workspace) = 0;
    // The sub-project path when the host knows that file as an embedded project, else empty.
    virtual rtl::HRESULT GetEmbeddedProjectPath(std::u16string& path) = 0;
    virtual rtl::HRESULT GetProjectPath(std::u16string& path) = 0;
    virtual rtl::HRESULT GetKind(uint8_t& kind) = 0;
    virtual rtl::HRESULT GetComponentDesignator(std::u16string& designator) = 0;
    virtual rtl::HRESULT GetBaseComponentDesignator(std::u16string& designator) = 0;
    virtual rtl::HRESULT GetAspComponentDesignator(std::u16string& designator) = 0;
    virtual rtl::HRESULT GetLibraryReference(std::u16string& reference) = 0;
    // The full path of the core's schematic document.
    virtual rtl::HRESULT GetDocumentPath(std::u16string& path) = 0;
    virtual rtl::HRESULT GetProgramFileName(std::u16string& fileName) = 0;
    // Position on the soft chain; -1 when unknown.
    virtual rtl::HRESULT GetJTagIndex(int32_t& index) = 0;
    // The resolved program file; may hold several files as a delimited list.
    virtual rtl::HRESULT GetProgramFilePath(std::u16string& path) = 0;
    // A TCoreProgramState, computed once and kept until ResetState or the next load.
    virtual rtl::HRESULT GetProgramState(int32_t& state) = 0;
    virtual rtl::HRESULT GetWorkspaceText(std::u16string& text) = 0;
    virtual rtl::HRESULT GetDescription(std::u16string& description) = 0;
    // Whether other stands for the same component of a later compile; false for nil.
    virtual rtl::HRESULT IsSameAs(INexusCore* other, rtl::BOOL32& same) = 0;
    // An 8-bit parameter text, zero-terminated.
    virtual rtl::HRESULT LoadFromParameters(const char* parameters) = 0;
    // Copies SaveToParameters, zero-terminated, into a buffer of bufferSize characters; a text
    // that does not fit is an error and leaves the buffer empty.
    virtual rtl::HRESULT SaveToParametersBuffer(char* buffer, int32_t bufferSize) = 0;
    virtual rtl::HRESULT HasParameter(const std::u16string& name, rtl::BOOL32& has) = 0;
    // Empty for a name the core does not answer.
    virtual rtl::HRESULT GetParameterValue(const std::u16string& name, std::u16string& value) = 0;
    // Copies GetGeneratorParameters like SaveToParametersBuffer.
    virtual rtl::HRESULT GetGeneratorParametersBuffer(char* buffer, int32_t bufferSize) = 0;
    virtual rtl::HRESULT ResolveFilePath(const std::u16string& name, std::u16string& path) = 0;
    // An index outside the child core names is an error.
    virtual rtl::HRESULT GetChildCore(int32_t index, INexusCore** core) = 0;
    virtual rtl::HRESULT GetChildCoreName(int32_t index, std::u16string& name) = 0;
    virtual rtl::HRESULT GetChildCoreCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetTag(int32_t& tag) = 0;
    virtual rtl::HRESULT SetTag(int32_t tag) = 0;
    // Shows the component in its schematic.
    virtual rtl::HRESULT CrossProbe() = 0;
    // The index-th child core of the kind "Memory_Program"; nil when there is none.
    virtual rtl::HRESULT GetProgramMemory(int32_t index, INexusCore** core) = 0;
    // Re-points the component's sub-project on its schematic sheets.
    virtual rtl::HRESULT SetSubProjectPath(const std::u16string& path) = 0;
    virtual rtl::HRESULT ResetState() = 0;
    virtual rtl::HRESULT GetProgramMemoryCount(int32_t& count) = 0;
    virtual rtl::HRESULT LoadFromParameterText(const std::u16string& parameters) = 0;
    virtual rtl::HRESULT SaveToParameters(std::u16string& parameters) = 0;
    // The parameter text for the core generator; empty for kinds that generate nothing.
    virtual rtl::HRESULT GetGeneratorParameters(std::u16string& parameters) = 0;
    // The processor configuration text, which names the processor's device.
    virtual rtl::HRESULT GetConfigurationText(std::u16string& text) = 0;
};

// The HDL synthesizer of the host's "FaskGMKT.DLL" (export "GetFaskGMKTSynthesizer"). Every call
// names the project and its configuration.
struct IHDLSynthesizer : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IHDLSynthesizer");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Synthesize(IProject* project, const std::u16string& configuration,
                                    rtl::BOOL32& succeeded) = 0;
    // The extension of the synthesis output file, without the dot.
    virtual rtl::HRESULT GetOutputExtension(IProject* project, const std::u16string& configuration,
                                            std::u16string& extension) = 0;
    // The report file of the last synthesis.
    virtual rtl::HRESULT GetReport(IProject* project, const std::u16string& configuration,
                                   std::u16string& fileName) = 0;
    virtual rtl::HRESULT Cancel() = 0;
    // The folder the configuration's build output goes to, with a trailing delimiter.
    virtual rtl::HRESULT GetOutputFolder(IProject* project, const std::u16string& configuration,
                                         std::u16string& folder) = 0;
};

// The core generator of "PeskWandomir.DLL" (export "GetPeskWandomir"): generates the netlist of a
// memory or clock-manager core from a parameter text.
struct IPeskWandomir : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IPeskWandomir");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Generate(const std::u16string& parameters, rtl::BOOL32& succeeded) = 0;
};

// A component configurator; turns a core's "ConfigurationParameters" into its configuration text.
struct IConfigurator : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IConfigurator");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetConfigurationText(const std::u16string& parameters, std::u16string& text) = 0;
};

// The configurators of "HarnovelSkettrimValoq.DLL" (export "GetConfiguratorManager").
struct IConfiguratorManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IConfiguratorManager");
    using Parent = rtl::IInterface;
    // The configurator of that name; nil when none is installed. The caller queries IConfigurator.
    virtual rtl::HRESULT GetConfigurator(const std::u16string& name, rtl::IInterface** configurator) = 0;
};

// The exports of those libraries, resolved by name.
using TGetFaskGMKTSynthesizer = rtl::HRESULT (*)(IHDLSynthesizer** synthesizer);
using TGetPeskWandomir = rtl::HRESULT (*)(IPeskWandomir** generator);
using TGetConfiguratorManager = rtl::HRESULT (*)(IConfiguratorManager** manager);

// The USB-JTAG driver installer "QRVOlme.dll": its call-backs and exports. A message arrives as a
// zero-terminated wide text.
using TUSBDriverProgressProc = void (*)();
using TUSBDriverMessageProc = void (*)(const char16_t* message);
// "UninstallOldVeltraneUSBJTAGDrivers" and "InstallLatestVeltraneUSBJTAGDriver": non-zero on success.
using TUSBDriverSetupExport = int32_t (*)(TUSBDriverProgressProc onStart, TUSBDriverProgressProc onEnd,
                                          TUSBDriverMessageProc onMessage);
// "IsLatestVeltraneUSBJTAGDriverInstalled": non-zero when it is.
using TUSBDriverQueryExport = int32_t (*)();

} // namespace gorvik
