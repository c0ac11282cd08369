// The simulated bench as the library runs it: the hardware (ports and the devices on their
// chains, with their programming, processor and memory state), the library's port objects, the
// scripted changes and faults, and the record of what the plug-in did to the bench.
#pragma once

#include "BenchDescription.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace oblenvaskor {

class TJtagPort;
class TDeviceManager;

// One device on a chain of the bench, as the hardware is.
struct THardwareDevice {
    const TPart* Part = nullptr; // never nil: the generic part for unknown ids
    uint32_t JTagId = 0;
    std::string Name; // as the chain reports it
    int32_t UserCode = -1;
    TNameValues Parameters; // own parameters, before the part's
    int32_t ProgrammingState = gorvik::kProgrammingStateUnknown;
    bool Paused = false;
    bool InReset = false;
    int32_t Steps = 0;
    std::string InstanceName;
    std::optional<int32_t> InstrumentIndex;
    std::string Status;
    std::string Description;
    std::map<uint64_t, uint8_t> Memory;
    uint64_t ChangeCount = 0; // changes made outside the plug-in

    void Apply(const TDevicePatch& patch);
    // The parameter, the device's own before the part's; empty when neither has it.
    std::string Parameter(std::string_view name) const;
};

struct THardwarePort {
    std::string Id, Description, Status;
    bool Connected = true;
    bool HardwarePresent = true;
    bool Debugger = false;
    bool Present = true; // false once the port has disappeared from the PC
    std::array<std::vector<std::shared_ptr<THardwareDevice>>, kChainKinds> Chains;
    std::array<int32_t, kChainKinds> Rescans{};
};

// Who a call concerns, for matching faults; views of names the bench and its objects keep, read
// only before the call's work, so that answering a call makes no strings.
struct TCallContext {
    std::string_view Port;
    std::string_view Device;
};

// Writes the text into the caller's string, reusing its storage, as a library fills the caller's
// buffer: a name read again costs no allocation.
void AssignWide(std::u16string& target, std::string_view text);

struct TProgrammingRecord {
    std::string Port;
    TChainKind Chain = TChainKind::Hard;
    int32_t Position = -1;
    std::string Device;
    std::string Kind; // "jtag", "flash" or "target"
    std::string Target;
    std::string File;
    int32_t Bits = 0;
    bool Done = false;
    int32_t FailedStep = 0;
};

struct TMemoryWriteRecord {
    std::string Port;
    TChainKind Chain = TChainKind::Soft;
    int32_t Position = -1;
    std::string Device;
    uint64_t Address = 0;
    int32_t Count = 0;
};

struct TActionRecord {
    std::string Device;
    std::string Action;
    std::string Argument;
    std::string Port;
    int32_t Chain = -1;
    int32_t Position = -1;
};

struct TChooserRecord {
    std::string Current, Mode, Answer;
};

// What an instrument view was told; kept by the bench so that it outlives the view.
struct TViewRecord {
    std::string Device;
    std::string Caption;
    int32_t Updates = 0;
    int32_t Notifications = 0;
    std::string DesignPath, DesignConfiguration;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0; // the view's own bounds
    bool HasHolder = false;
    bool Shown = false;
    bool Closed = false;
};

struct TRecords {
    std::vector<int32_t> Ticks;
    int32_t PortScans = 0;
    int32_t PortReleases = 0;
    int32_t DevicesHandedOut = 0;
    int32_t DevicesReleased = 0;
    int32_t RefusedReleases = 0;
    int32_t FaultsStruck = 0;
    std::vector<TProgrammingRecord> Programmings;
    std::vector<TMemoryWriteRecord> MemoryWrites;
    std::vector<TActionRecord> Actions;
    std::vector<TChooserRecord> Choices;
    std::vector<uint32_t> MappingEdits;
    std::vector<std::shared_ptr<TViewRecord>> Views;
};

// Where a device sits on the bench.
struct TPlace {
    THardwarePort* Port = nullptr;
    TChainKind Chain = TChainKind::Hard;
    int32_t Position = -1;
    std::shared_ptr<THardwareDevice> Device;
};

class TBench {
public:
    explicit TBench(TBenchDescription description, std::string loadError = {});
    ~TBench();
    TBench(const TBench&) = delete;
    TBench& operator=(const TBench&) = delete;

    const TBenchDescription& Description() const { return FDescription; }
    // Why the bench file could not be read; empty when it was read.
    const std::string& LoadError() const { return FLoadError; }

    // ---- The library's ports ----
    // Applies the changes scripted for this port scan, then lists the ports present: a port
    // that stays keeps its object; a port that went is retired (kept alive, disconnected).
    void ScanPorts();
    // Retires every port object; the library knows no port until the next scan.
    void ReleasePorts();
    int32_t PortCount() const { return static_cast<int32_t>(FPorts.size()); }
    // nullptr outside 0..PortCount()-1.
    TJtagPort* Port(int32_t index) const;
    gorvik::IDeviceManager* DeviceManager();

    // ---- The hardware ----
    THardwarePort* FindHardwarePort(std::string_view id);
    // Counts a rescan of the chain and applies what is scripted for it.
    void CountRescan(THardwarePort& port, TChainKind chain);
    // Applies a change at once; rtl::Exception naming the change when it does not fit the bench.
    void ApplyChange(const TChange& change);
    // The part that a device reporting name and id is.
    const TPart& PartFor(std::string_view name, uint32_t id) const;
    std::shared_ptr<THardwareDevice> MakeDevice(const TChainEntry& entry) const;

    // ---- Faults ----
    void AddFault(const TFault& fault);
    bool HasFaults() const { return !FFaults.empty(); }
    // Raises the fault's error for a failing call; true when the call must answer false.
    bool Fault(const char* call, const TCallContext& context);
    // The step at which a programming of the device stops; 0 when it runs through.
    int32_t ProgrammingFailStep(const TCallContext& context);

    template <class F>
    rtl::HRESULT Call(const char* call, const TCallContext& context, F&& body) noexcept {
        return rtl::SafeCall([&] {
            if (!Fault(call, context))
                body();
        });
    }

    // ---- Generic device names and the chooser ----
    std::string GenericName(uint32_t id, int32_t position) const;
    void AssignGenericName(uint32_t id, int32_t position, const std::string& name);
    std::string NextChooserAnswer();

    TRecords& Records() { return FRecords; }
    // Everything recorded, as a JSON text.
    std::string Report() const;
    // The bytes at address..address+count-1 of a device's memory (0 where never written); the
    // result is how many of them were written, -1 when there is no such device.
    int32_t ReadMemory(std::string_view portId, TChainKind chain, int32_t position, uint64_t address,
                       uint8_t* bytes, int32_t count);
    // The bitmap of a part, made on first use and owned by the bench.
    os::HBITMAP PartImage(const TPart& part);

private:
    struct TFaultState {
        TFault Fault;
        int32_t Seen = 0;
        int32_t Struck = 0;
    };
    bool Strikes(TFaultState& state, const TCallContext& context);
    void ApplyScripted(TTrigger trigger, int32_t count, THardwarePort* port, TChainKind chain);
    void SetChain(THardwarePort& port, TChainKind chain, const std::vector<TChainEntry>& entries);
    std::shared_ptr<THardwarePort> MakePort(const TPortSpec& spec) const;

    TBenchDescription FDescription;
    std::string FLoadError;
    std::vector<std::shared_ptr<THardwarePort>> FHardware;
    std::vector<rtl::ComPtr<TJtagPort>> FPorts;
    std::vector<rtl::ComPtr<TJtagPort>> FRetiredPorts; // the plug-in may still hold them uncounted
    rtl::ComPtr<TDeviceManager> FDeviceManager;
    std::vector<TFaultState> FFaults;
    std::map<std::pair<uint32_t, int32_t>, std::string> FGenericNames;
    std::deque<std::string> FChooserAnswers;
    std::map<const TPart*, os::HBITMAP> FImages;
    TRecords FRecords;
};

// The bench the library runs on: made from the default bench file on first use ("GORVIK_BENCH"
// names it; else "hardware.json" beside the library; else an empty bench).
TBench& CurrentBench();
// Replaces the current bench; the old one stays alive, since the plug-in may hold its objects.
void ReplaceBench(std::unique_ptr<TBench> bench);

} // namespace oblenvaskor
