// The library's device objects: catalogue information, physical devices with their part-info,
// memory access and instrument view objects, and the small objects the ports hand out.
#pragma once

#include "Bench.h"
#include "VendorFlows.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"

#include <memory>
#include <string>

namespace oblenvaskor {

// Catalogue data of one part; one object per part, kept by the device manager.
class TDeviceInformation final
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDeviceInformation, gorvik::IDevicePropertySet> {
public:
    static rtl::ComPtr<TDeviceInformation> Create(TBench& bench, const TPart& part);

    rtl::HRESULT GetJTagId(uint32_t& id) override;
    rtl::HRESULT GetVendor(std::u16string& vendor) override;
    rtl::HRESULT GetDeviceFamily(std::u16string& family) override;
    rtl::HRESULT GetPackage(std::u16string& package) override;
    rtl::HRESULT GetSpeedGrade(std::u16string& grade) override;
    rtl::HRESULT GetTemperatureGrade(std::u16string& grade) override;
    rtl::HRESULT HasProperty(const std::u16string& name, rtl::BOOL32& has) override;

private:
    friend class rtl::TCountedAccess;
    TDeviceInformation(TBench& bench, const TPart& part) : FBench(bench), FPart(part) {}
    rtl::HRESULT Text(const char* call, const std::string& value, std::u16string& text);

    TBench& FBench;
    const TPart& FPart;
};

class TNexusDevice;

// Writes the memory of the processor a device object is attached to.
class TMemoryAccess final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IMemoryAccess> {
public:
    static rtl::ComPtr<TMemoryAccess> Create(TNexusDevice& device);
    rtl::HRESULT WriteMemory(const uint32_t* elements, uint64_t start, int32_t count) override;

private:
    friend class rtl::TCountedAccess;
    explicit TMemoryAccess(TNexusDevice& device);
    rtl::ComPtr<TNexusDevice> FDevice;
};

// The instrument view of a device: a window of the library that the racks place and size. It
// has no window of its own here; what it is told is kept in its record.
class TInstrumentView final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IInstrumentView> {
public:
    static rtl::ComPtr<TInstrumentView> Create(TBench& bench, const TPart& part);

    // IExternalForm
    rtl::HRESULT SetHolder(gorvik::IExternalFormHolder* holder) override;
    rtl::HRESULT ShowInParent() override;
    rtl::HRESULT ReleaseWindow() override;
    rtl::HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override;
    rtl::HRESULT GetCaption(std::u16string& caption) override;
    rtl::HRESULT GetHandle(os::HWND& handle) override;
    rtl::HRESULT HideForm() override;
    rtl::HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    rtl::HRESULT FocusForm() override;
    rtl::HRESULT ShowForm() override;
    rtl::HRESULT FocusActiveControl() override;
    // IInstrumentView
    rtl::HRESULT UpdateView() override;
    rtl::HRESULT SetDesign(const std::u16string& projectPath, const std::u16string& configuration) override;
    rtl::HRESULT GetViewBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override;
    rtl::HRESULT SetViewBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override;
    rtl::HRESULT CloseView() override;

private:
    friend class rtl::TCountedAccess;
    TInstrumentView(TBench& bench, const TPart& part);
    TCallContext Context() const { return {{}, FRecord->Device}; }

    TBench& FBench;
    std::shared_ptr<TViewRecord> FRecord;
    int32_t FFormLeft = 0, FFormTop = 0, FFormWidth = 0, FFormHeight = 0;
};

// A physical device: a part, placed by the plug-in on a chain at a position.
class TNexusDevice final
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusDevice, gorvik::IDevicePropertySet> {
public:
    static rtl::ComPtr<TNexusDevice> Create(TBench& bench, const TPart& part);

    // IDeviceInformation
    rtl::HRESULT GetJTagId(uint32_t& id) override;
    rtl::HRESULT GetVendor(std::u16string& vendor) override;
    rtl::HRESULT GetDeviceFamily(std::u16string& family) override;
    rtl::HRESULT GetPackage(std::u16string& package) override;
    rtl::HRESULT GetSpeedGrade(std::u16string& grade) override;
    rtl::HRESULT GetTemperatureGrade(std::u16string& grade) override;
    // INexusDevice
    rtl::HRESULT GetName(std::u16string& name) override;
    rtl::HRESULT GetDisplayName(std::u16string& name) override;
    rtl::HRESULT GetInstanceName(std::u16string& name) override;
    rtl::HRESULT GetBoardCaption(std::u16string& caption) override;
    rtl::HRESULT HasProperty(const std::u16string& name, rtl::BOOL32& has) override;
    rtl::HRESULT GetParameterValue(const std::u16string& name, std::u16string& value) override;
    rtl::HRESULT GetPartInfo(rtl::IInterface** partInfo) override;
    rtl::HRESULT GetImage(os::HBITMAP& image) override;
    rtl::HRESULT GetStatusText(std::u16string& text) override;
    rtl::HRESULT GetFirmwareVersion(int32_t& version) override;
    rtl::HRESULT IsChanged(rtl::BOOL32& changed) override;
    rtl::HRESULT GetChain(gorvik::IJTagChannel** chain) override;
    rtl::HRESULT SetChain(gorvik::IJTagChannel* chain) override;
    rtl::HRESULT SetChainPosition(int32_t position) override;
    rtl::HRESULT SetJtagPort(gorvik::IJtagPort* port) override;
    rtl::HRESULT GetProgrammingState(int32_t& state) override;
    rtl::HRESULT GetProgrammingFileExtensions(std::u16string& extensions) override;
    rtl::HRESULT SetProgressCallback(gorvik::IPercentCallback* callback) override;
    rtl::HRESULT ResetJTag(rtl::BOOL32& ok) override;
    rtl::HRESULT ProgramFromFile(const std::u16string& fileName, int32_t& bits) override;
    rtl::HRESULT ResetFlash(rtl::BOOL32& ok) override;
    rtl::HRESULT ProgramFlashFromFile(const std::u16string& fileName, int32_t& bits) override;
    rtl::HRESULT ProgramTargetFromFile(int32_t flags, const std::u16string& fileName, const std::u16string& target,
                                       rtl::BOOL32& succeeded) override;
    rtl::HRESULT ConfigureFlash() override;
    rtl::HRESULT ConfigureFpgaProject(gorvik::IProject* project, rtl::BOOL32& ok) override;
    rtl::HRESULT IsProcessorRunning(rtl::BOOL32& running) override;
    rtl::HRESULT IsProcessorPaused(rtl::BOOL32& paused) override;
    rtl::HRESULT IsProcessorInReset(rtl::BOOL32& inReset) override;
    rtl::HRESULT PauseProcessor() override;
    rtl::HRESULT ContinueProcessor() override;
    rtl::HRESULT ResetProcessor() override;
    rtl::HRESULT SingleStepProcessor() override;
    rtl::HRESULT GetMemoryAccess(gorvik::IMemoryAccess** memory) override;
    rtl::HRESULT IsVendorToolInstalled(rtl::BOOL32& installed) override;
    rtl::HRESULT IsVendorToolVersionSupported(rtl::BOOL32& supported) override;
    rtl::HRESULT GetVendorToolText(std::u16string& text) override;
    rtl::HRESULT GetCoreFileSuffix(std::u16string& suffix) override;
    rtl::HRESULT GetBuildFlow(gorvik::IProcessFlow** flow) override;
    rtl::HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override;
    rtl::HRESULT HasInstrumentView(rtl::BOOL32& has) override;
    rtl::HRESULT GetInstrumentView(gorvik::IInstrumentView** view) override;
    rtl::HRESULT CloseInstrumentView() override;
    rtl::HRESULT ShowDeviceWindow() override;
    rtl::HRESULT ShowAboutDialog() override;
    rtl::HRESULT ShowConfiguration() override;
    rtl::HRESULT ShowCurrentSense() override;
    rtl::HRESULT RunCustomAction(int32_t action) override;
    rtl::HRESULT GetCustomActionState(int32_t action, rtl::BOOL32& enabled, rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                      char* caption, int32_t captionSize, uint8_t& flag5) override;

    TBench& Bench() const { return FBench; }
    const TPart& Part() const { return FPart; }
    // Where the device sits on the bench: the hardware found at the chain position it was told,
    // when that hardware is this part (a generic part takes any). An empty place when detached,
    // released, beyond the chain or facing another part.
    TPlace Place() const;
    // The place, or rtl::Exception "... is not on a JTAG chain" for work that needs the hardware.
    TPlace RequirePlace() const;
    // The port of Place(), found without taking a hold on the hardware: every call names it.
    const THardwarePort* PortHere() const;
    TCallContext Context() const;
    // Records a dialog or window the device showed.
    void RecordAction(const char* action, const std::string& argument = {});

private:
    friend class rtl::TCountedAccess;
    TNexusDevice(TBench& bench, const TPart& part) : FBench(bench), FPart(part) {}
    // Tells its flows that they outlive it.
    ~TNexusDevice() override;
    // The device's flow of that kind, made on first request and kept for the device's life.
    rtl::ComPtr<TVendorFlow> FlowOf(TVendorFlowKind kind);
    rtl::HRESULT Text(const char* call, std::u16string& text, const std::string& value);
    rtl::HRESULT Flag(const char* call, rtl::BOOL32& flag, bool value);
    // Starts counting changes when the device faces other hardware than before; true then.
    bool NoteHardware(const TPlace& place);
    // Sends the file in kProgrammingSteps steps; a programming fault stops it. Returns the bits
    // sent and whether every step went through.
    bool Program(const char* kind, const std::string& target, const std::u16string& fileName, int32_t& bits);

    TBench& FBench;
    const TPart& FPart;
    rtl::ComPtr<gorvik::IJTagChannel> FChain;
    int32_t FPosition = -1;
    rtl::ComPtr<gorvik::IJtagPort> FPort;
    rtl::ComPtr<gorvik::IPercentCallback> FProgress;
    rtl::ComPtr<TInstrumentView> FView;
    // One build and one download flow for the device's life, as a library keeps its flows: every
    // caller sees the same run and the state it left. They hold the device uncounted.
    rtl::ComPtr<TVendorFlow> FBuildFlow;
    rtl::ComPtr<TVendorFlow> FDownloadFlow;
    std::weak_ptr<THardwareDevice> FSeenDevice; // the hardware whose changes IsChanged reports
    uint64_t FSeenChanges = 0;
};

// The part-info object: answers only what its part offers (processor, instrument, flash).
class TPartInfo final
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessorPartInfo, gorvik::IInstrumentPartInfo,
                             gorvik::IFlashInfo, gorvik::IFlashWriter> {
public:
    static rtl::ComPtr<TPartInfo> Create(TNexusDevice& device);

    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;
    rtl::HRESULT GetProcessorName(std::u16string& name) override;
    rtl::HRESULT GetIndex(int32_t& index) override;
    rtl::HRESULT IsCustomInstrument(rtl::BOOL32& custom) override;
    rtl::HRESULT IsFlashAvailable(rtl::BOOL32& available) override;
    rtl::HRESULT WriteToFlash(rtl::IInterface* link) override;

private:
    friend class rtl::TCountedAccess;
    explicit TPartInfo(TNexusDevice& device);
    rtl::ComPtr<TNexusDevice> FDevice;
};

class TJTagDeviceDescription final
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJTagDeviceDescription> {
public:
    static rtl::ComPtr<TJTagDeviceDescription> Create(std::string name);
    rtl::HRESULT GetName(std::u16string& name) override;

private:
    friend class rtl::TCountedAccess;
    explicit TJTagDeviceDescription(std::string name) : FName(std::move(name)) {}
    std::string FName;
};

class TJtagPortDebugger final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJtagPortDebugger> {
public:
    static rtl::ComPtr<TJtagPortDebugger> Create(TBench& bench, std::string portId);
    rtl::HRESULT Execute(int32_t& result) override;

private:
    friend class rtl::TCountedAccess;
    TJtagPortDebugger(TBench& bench, std::string portId) : FBench(bench), FPortId(std::move(portId)) {}
    TBench& FBench;
    std::string FPortId;
};

} // namespace oblenvaskor
