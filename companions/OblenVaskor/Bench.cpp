/*
 * Simulates a JTAG bench from a parsed description: hardware ports with device chains, parts,
 * scripted changes and injected faults. TBench builds the hardware objects, wraps the present ones
 * in TJtagPort objects on each scan, and applies scripted changes when a scan or rescan count
 * matches. It also raises or refuses calls for configured faults and gathers records that Report
 * writes out as JSON. The library keeps one current bench, loaded lazily from GORVIK_BENCH or
 * hardware.json beside the library. Replaced benches and retired ports are kept rather than
 * destroyed.
 */
#include "Bench.h"

#include "DeviceManager.h"
#include "JtagPorts.h"

#include "os/Modules.h"
#include "os/gdi/Gdi.h"
#include "os/gdi/GdiPng.h"
#include "rtl/SysUtils.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

namespace oblenvaskor {

// ---- Texts -------------------------------------------------------------------------------------

void AssignWide(std::u16string& target, std::string_view text) {
    // Plain ASCII, as names and ids are, widens byte by byte; anything else takes the converter.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Any byte at 0x80 or above means multi-byte UTF-8, which needs real conversion to UTF-16.
        target = rtl::Utf8ToUtf16(text);
        return;
    }
    // Resizing then copying replaces any earlier contents, and an empty text leaves target empty.
    target.resize(text.size());
    std::copy(text.begin(), text.end(), target.begin());
}

// ---- Hardware ----------------------------------------------------------------------------------

void THardwareDevice::Apply(const TDevicePatch& patch) {
    // Only the fields the patch sets are applied; the others keep the device's current values.
    if (patch.UserCode)
        UserCode = *patch.UserCode;
    if (patch.Parameters) {
        // Parameters are merged by name, ignoring case. A known name keeps its place and spelling
        // and takes the new value, and a new name is appended at the end.
        for (const auto& [name, value] : *patch.Parameters) {
            auto it = std::find_if(Parameters.begin(), Parameters.end(),
                                   [&](const auto& item) { return rtl::SameText(item.first, name); });
            if (it != Parameters.end())
                it->second = value;
            else
                Parameters.emplace_back(name, value);
        }
    }
    if (patch.ProgrammingState)
        ProgrammingState = *patch.ProgrammingState;
    if (patch.Paused)
        Paused = *patch.Paused;
    if (patch.InReset)
        InReset = *patch.InReset;
    if (patch.InstanceName)
        InstanceName = *patch.InstanceName;
    if (patch.InstrumentIndex)
        InstrumentIndex = patch.InstrumentIndex;
    if (patch.Status)
        Status = *patch.Status;
    if (patch.Description)
        Description = *patch.Description;
}

// The device's own parameters take precedence over its part's, and an empty string means neither
// has the name. Part must be set, which MakeDevice always does.
std::string THardwareDevice::Parameter(std::string_view name) const {
    for (const auto& [key, value] : Parameters)
        if (rtl::SameText(key, name))
            return value;
    for (const auto& [key, value] : Part->Parameters)
        if (rtl::SameText(key, name))
            return value;
    return {};
}

// ---- The bench ---------------------------------------------------------------------------------

TBench::TBench(TBenchDescription description, std::string loadError)
    : FDescription(std::move(description)), FLoadError(std::move(loadError)) {
    // Ports are built in description order, each fault starts with zero seen and struck calls, and
    // the chooser answers are queued for NextChooserAnswer.
    for (const TPortSpec& spec : FDescription.Ports)
        FHardware.push_back(MakePort(spec));
    for (const TFault& fault : FDescription.Faults)
        AddFault(fault);
    FChooserAnswers.assign(FDescription.ChooserAnswers.begin(), FDescription.ChooserAnswers.end());
}

// The bench owns every bitmap that PartImage cached, so they are freed here.
TBench::~TBench() {
    for (const auto& [part, image] : FImages)
        os::DeleteObject(image);
}

// Each chain kind's devices are built in entry order, and each gets its part through PartFor.
std::shared_ptr<THardwarePort> TBench::MakePort(const TPortSpec& spec) const {
    auto port = std::make_shared<THardwarePort>();
    port->Id = spec.Id;
    port->Description = spec.Description;
    port->Status = spec.Status;
    port->Connected = spec.Connected;
    port->HardwarePresent = spec.HardwarePresent;
    port->Debugger = spec.Debugger;
    for (int kind = 0; kind < kChainKinds; ++kind)
        for (const TChainEntry& entry : spec.Chains[kind])
            port->Chains[kind].push_back(MakeDevice(entry));
    return port;
}

// A named part is used only if it is not generic and its JTAG id matches the entry's. Otherwise
// the part with that id is used, and failing that the generic part, so the result is always a part
// of the description.
const TPart& TBench::PartFor(std::string_view name, uint32_t id) const {
    const TPart* named = FDescription.FindPart(name);
    if (named && !named->Generic && SameJTagDevice(named->JTagId, id))
        return *named;
    const TPart* byId = FDescription.FindPartById(id);
    return byId ? *byId : FDescription.GenericPart();
}

std::shared_ptr<THardwareDevice> TBench::MakeDevice(const TChainEntry& entry) const {
    auto device = std::make_shared<THardwareDevice>();
    // A pointer into FDescription, valid as long as the bench lives.
    device->Part = &PartFor(entry.Name, entry.JTagId);
    device->JTagId = entry.JTagId;
    device->Name = entry.Name;
    // The part's user code is the starting value, so a patch's UserCode overrides it.
    device->UserCode = device->Part->UserCode;
    device->Apply(entry.Patch);
    return device;
}

void TBench::ScanPorts() {
    // Counted before the scripted changes run, so a change set for scan 1 is applied by the first
    // scan and its ports are seen by it.
    ++FRecords.PortScans;
    ApplyScripted(TTrigger::PortScan, FRecords.PortScans, nullptr, TChainKind::Board);
    std::vector<rtl::ComPtr<TJtagPort>> next;
    for (const auto& hardware : FHardware) {
        if (!hardware->Present)
            continue;
        // A port whose hardware is unchanged keeps its TJtagPort object. Hardware that was
        // re-added is a new object, so it gets a new port and the old port is retired.
        auto it = std::find_if(FPorts.begin(), FPorts.end(),
                               [&](const auto& port) { return port->HardwarePtr() == hardware; });
        if (it != FPorts.end()) {
            next.push_back(std::move(*it));
            FPorts.erase(it);
        } else {
            next.push_back(TJtagPort::Create(*this, hardware));
        }
    }
    // Ports left over have hardware that was removed or replaced. They are retired and kept in
    // FRetiredPorts rather than dropped.
    for (auto& gone : FPorts) {
        gone->Retire();
        FRetiredPorts.push_back(std::move(gone));
    }
    FPorts = std::move(next);
}

void TBench::ReleasePorts() {
    ++FRecords.PortReleases;
    for (auto& port : FPorts) {
        port->Retire();
        FRetiredPorts.push_back(std::move(port));
    }
    FPorts.clear();
}

TJtagPort* TBench::Port(int32_t index) const {
    // An index outside the current ports gives nullptr rather than failing.
    if (index < 0 || index >= PortCount())
        return nullptr;
    return FPorts[static_cast<size_t>(index)].get();
}

gorvik::IDeviceManager* TBench::DeviceManager() {
    // Made on first request and kept for the bench's life.
    if (!FDeviceManager)
        FDeviceManager = TDeviceManager::Create(*this);
    return FDeviceManager.get();
}

THardwarePort* TBench::FindHardwarePort(std::string_view id) {
    for (const auto& port : FHardware)
        if (rtl::SameText(port->Id, id))
            return port.get();
    return nullptr;
}

void TBench::CountRescan(THardwarePort& port, TChainKind chain) {
    // Counted per port and per chain kind. For example, the third rescan of port "A"'s board chain
    // applies the Rescan changes with Count 3 for "A" and that chain.
    const int32_t count = ++port.Rescans[static_cast<int>(chain)];
    ApplyScripted(TTrigger::Rescan, count, &port, chain);
}

// Applies every matching change in description order. Port and chain are checked only for Rescan;
// a PortScan trigger passes a null port, which is never used.
void TBench::ApplyScripted(TTrigger trigger, int32_t count, THardwarePort* port, TChainKind chain) {
    for (const TChange& change : FDescription.Changes) {
        if (change.Trigger != trigger || change.Count != count)
            continue;
        if (trigger == TTrigger::Rescan &&
            (!rtl::SameText(change.Port, port->Id) || change.Chain != std::optional<TChainKind>(chain)))
            continue;
        ApplyChange(change);
    }
}

// Matches devices by position. A device stays, with its state, only when the same index holds the
// same JTAG id and name (ignoring case), and only a non-empty patch changes it and counts as a
// change. For example, chain [A, B] with entries [A, C] keeps A and makes a new C. Devices past
// the end of entries are dropped.
void TBench::SetChain(THardwarePort& port, TChainKind chain, const std::vector<TChainEntry>& entries) {
    auto& devices = port.Chains[static_cast<int>(chain)];
    std::vector<std::shared_ptr<THardwareDevice>> next;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TChainEntry& entry = entries[i];
        // The same device at the same place stays the same hardware, with its state.
        if (i < devices.size() && devices[i]->JTagId == entry.JTagId && rtl::SameText(devices[i]->Name, entry.Name)) {
            next.push_back(devices[i]);
            if (!entry.Patch.Empty()) {
                next.back()->Apply(entry.Patch);
                ++next.back()->ChangeCount;
            }
        } else {
            next.push_back(MakeDevice(entry));
        }
    }
    devices = std::move(next);
}

void TBench::ApplyChange(const TChange& change) {
    // Errors are prefixed with the description's source and the change's place, or with "change"
    // when the place is empty.
    const std::string where = change.Place.empty() ? "change" : FDescription.Source + ": " + change.Place;
    auto fail = [&](const std::string& what) { throw rtl::Exception(where + ": " + what); };
    // Chooser answers are queued before any check, so they stay queued even when the change then
    // raises.
    FChooserAnswers.insert(FChooserAnswers.end(), change.ChooserAnswers.begin(), change.ChooserAnswers.end());
    if (change.Add) {
        auto it = std::find_if(FHardware.begin(), FHardware.end(),
                               [&](const auto& port) { return rtl::SameText(port->Id, change.Add->Id); });
        // Adding a port that is still present raises. A port that was removed is replaced in its
        // slot by a fresh object, so the next scan gives it a new TJtagPort.
        if (it != FHardware.end() && (*it)->Present)
            fail("the port \"" + change.Add->Id + "\" is already on the bench");
        // A port that went and comes back is new hardware to the library.
        if (it != FHardware.end())
            *it = MakePort(*change.Add);
        else
            FHardware.push_back(MakePort(*change.Add));
    }
    // A change may add a port and then alter that same port in one step.
    if (change.Port.empty())
        return;
    THardwarePort* port = FindHardwarePort(change.Port);
    if (!port || !port->Present)
        fail("no port \"" + change.Port + "\" on the bench");
    // Removal only marks the hardware absent, and the change's other fields are ignored. The next
    // scan retires the port.
    if (change.Remove) {
        port->Present = false;
        return;
    }
    if (change.Connected)
        port->Connected = *change.Connected;
    if (change.HardwarePresent)
        port->HardwarePresent = *change.HardwarePresent;
    if (change.Status)
        port->Status = *change.Status;
    if (change.Description)
        port->Description = *change.Description;
    // A chain must be named whenever devices or a position are given, because it is dereferenced
    // without a check.
    if (change.Devices)
        SetChain(*port, *change.Chain, *change.Devices);
    if (change.Position) {
        auto& devices = port->Chains[static_cast<int>(*change.Chain)];
        // A position at or past the end of the chain raises, naming the chain, the port and the
        // position.
        if (*change.Position >= static_cast<int32_t>(devices.size()))
            fail("the " + std::string(ChainKindName(*change.Chain)) + " chain of \"" + port->Id + "\" has no device " +
                 std::to_string(*change.Position));
        THardwareDevice& device = *devices[static_cast<size_t>(*change.Position)];
        device.Apply(*change.Device);
        ++device.ChangeCount;
    }
}

// ---- Faults ------------------------------------------------------------------------------------

void TBench::AddFault(const TFault& fault) { FFaults.push_back({fault, 0, 0}); }

// Empty port or device filters match every call. Seen counts only matching calls. The first After
// of them pass, and a negative Count strikes without limit. For example, with After 2 and Count 1,
// calls 1 and 2 pass, call 3 is struck and later calls pass.
bool TBench::Strikes(TFaultState& state, const TCallContext& context) {
    const TFault& fault = state.Fault;
    if (!fault.Port.empty() && !rtl::SameText(fault.Port, context.Port))
        return false;
    if (!fault.Device.empty() && !rtl::SameText(fault.Device, context.Device))
        return false;
    ++state.Seen;
    if (state.Seen <= fault.After || (fault.Count >= 0 && state.Struck >= fault.Count))
        return false;
    ++state.Struck;
    ++FRecords.FaultsStruck;
    return true;
}

bool TBench::Fault(const char* call, const TCallContext& context) {
    for (TFaultState& state : FFaults) {
        // The first fault that strikes decides the call. Faults before it still count the call as
        // seen, but faults after it do not see it.
        if (state.Fault.Call != call || !Strikes(state, context))
            continue;
        // Refuse returns true and lets the caller decline the call; any other effect throws a
        // message naming the call, the device and the port.
        if (state.Fault.Effect == TFaultEffect::Refuse)
            return true;
        std::string message = std::string("Simulated failure of ") + call;
        if (!context.Device.empty())
            message.append(" on \"").append(context.Device).append("\"");
        if (!context.Port.empty())
            message.append(" at port \"").append(context.Port).append("\"");
        throw rtl::Exception(message);
    }
    return false;
}

// Checks every fault with a FailAtStep, whatever its call name. The first one that strikes gives
// its step, and 0 means the programming runs through.
int32_t TBench::ProgrammingFailStep(const TCallContext& context) {
    for (TFaultState& state : FFaults)
        if (state.Fault.FailAtStep > 0 && Strikes(state, context))
            return state.Fault.FailAtStep;
    return 0;
}

// ---- Generic names and the chooser -------------------------------------------------------------

std::string TBench::GenericName(uint32_t id, int32_t position) const {
    // Keyed by JTAG id and chain position; an empty string means no name was assigned.
    const auto it = FGenericNames.find({id, position});
    return it == FGenericNames.end() ? std::string() : it->second;
}

void TBench::AssignGenericName(uint32_t id, int32_t position, const std::string& name) {
    // An empty name removes the entry instead of storing it.
    if (name.empty())
        FGenericNames.erase({id, position});
    else
        FGenericNames[{id, position}] = name;
}

std::string TBench::NextChooserAnswer() {
    // Answers are consumed first in, first out, and an empty string is returned once they run out.
    if (FChooserAnswers.empty())
        return {};
    std::string answer = std::move(FChooserAnswers.front());
    FChooserAnswers.pop_front();
    return answer;
}

// ---- Reading back ------------------------------------------------------------------------------

std::string TBench::Report() const {
    using json = nlohmann::ordered_json;
    // ordered_json keeps the keys in the order they are written here.
    json report;
    report["loadError"] = FLoadError;
    report["jtagTicks"] = FRecords.Ticks;
    report["portScans"] = FRecords.PortScans;
    report["portReleases"] = FRecords.PortReleases;
    json ports = json::array();
    // Lists only the current ports, not retired ones.
    for (const auto& port : FPorts)
        ports.push_back(port->Hardware().Id);
    report["ports"] = ports;
    json rescans = json::object();
    // Keys have the form "<port id>/<chain kind>", and only chains rescanned at least once appear.
    for (const auto& port : FHardware)
        for (int kind = 0; kind < kChainKinds; ++kind)
            if (port->Rescans[kind] > 0)
                rescans[port->Id + "/" + ChainKindName(static_cast<TChainKind>(kind))] = port->Rescans[kind];
    report["rescans"] = rescans;
    json devices;
    devices["handedOut"] = FRecords.DevicesHandedOut;
    devices["released"] = FRecords.DevicesReleased;
    devices["refusedReleases"] = FRecords.RefusedReleases;
    // Empty when no device manager was ever requested.
    devices["outstanding"] = FDeviceManager ? FDeviceManager->OutstandingDevices() : std::vector<std::string>{};
    report["devices"] = devices;
    json programmings = json::array();
    for (const TProgrammingRecord& record : FRecords.Programmings)
        programmings.push_back({{"port", record.Port},
                                {"chain", ChainKindName(record.Chain)},
                                {"position", record.Position},
                                {"device", record.Device},
                                {"kind", record.Kind},
                                {"target", record.Target},
                                {"file", record.File},
                                {"bits", record.Bits},
                                {"done", record.Done},
                                {"failedStep", record.FailedStep}});
    report["programmings"] = programmings;
    json writes = json::array();
    for (const TMemoryWriteRecord& record : FRecords.MemoryWrites)
        writes.push_back({{"port", record.Port},
                          {"chain", ChainKindName(record.Chain)},
                          {"position", record.Position},
                          {"device", record.Device},
                          {"address", record.Address},
                          {"count", record.Count}});
    report["memoryWrites"] = writes;
    json actions = json::array();
    for (const TActionRecord& record : FRecords.Actions)
        actions.push_back({{"device", record.Device},
                           {"action", record.Action},
                           {"argument", record.Argument},
                           {"port", record.Port},
                           {"chain", record.Chain < 0 ? "" : ChainKindName(static_cast<TChainKind>(record.Chain))},
                           {"position", record.Position}});
    report["actions"] = actions;
    json choices = json::array();
    for (const TChooserRecord& record : FRecords.Choices)
        choices.push_back({{"current", record.Current}, {"mode", record.Mode}, {"answer", record.Answer}});
    report["choices"] = choices;
    json names = json::array();
    for (const auto& [key, name] : FGenericNames)
        names.push_back({{"id", key.first}, {"position", key.second}, {"name", name}});
    report["genericNames"] = names;
    report["mappingEdits"] = FRecords.MappingEdits;
    json views = json::array();
    for (const auto& view : FRecords.Views)
        views.push_back({{"device", view->Device},
                         {"caption", view->Caption},
                         {"updates", view->Updates},
                         {"notifications", view->Notifications},
                         {"designPath", view->DesignPath},
                         {"designConfiguration", view->DesignConfiguration},
                         {"bounds", {view->Left, view->Top, view->Width, view->Height}},
                         {"hasHolder", view->HasHolder},
                         {"shown", view->Shown},
                         {"closed", view->Closed}});
    report["views"] = views;
    report["faultsStruck"] = FRecords.FaultsStruck;
    // Indented by two spaces.
    return report.dump(2);
}

// Returns -1 for an unknown port, a negative position or count, or a position past the chain's
// end. The bytes buffer must hold count bytes.
int32_t TBench::ReadMemory(std::string_view portId, TChainKind chain, int32_t position, uint64_t address,
                           uint8_t* bytes, int32_t count) {
    THardwarePort* port = FindHardwarePort(portId);
    if (!port || position < 0 || count < 0)
        return -1;
    const auto& devices = port->Chains[static_cast<int>(chain)];
    if (position >= static_cast<int32_t>(devices.size()))
        return -1;
    const auto& memory = devices[static_cast<size_t>(position)]->Memory;
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Addresses never written read as 0 and do not count. For example, with count 4 and only
        // address and address + 2 stored, bytes become [v, 0, v, 0] and 2 is returned.
        const auto it = memory.find(address + static_cast<uint64_t>(i));
        bytes[i] = it == memory.end() ? 0 : it->second;
        written += it == memory.end() ? 0 : 1;
    }
    return written;
}

// Cached per part, so each part's image is loaded or drawn at most once for the bench's life. A
// part with no image spec gives nullptr.
os::HBITMAP TBench::PartImage(const TPart& part) {
    if (!part.Image)
        return nullptr;
    if (const auto it = FImages.find(&part); it != FImages.end())
        return it->second;
    const TImageSpec& spec = *part.Image;
    os::HBITMAP image = nullptr;
    if (!spec.File.empty()) {
        std::string error;
        image = os::gdi::LoadPngBitmap(spec.File, &error);
        if (!image)
            throw rtl::Exception("The image of \"" + part.Name + "\" cannot be read: " + error);
    } else {
        // One colour with a frame a third as bright, 32 bits per pixel, rows top-down.
        const uint32_t fill = spec.Colour & 0xFFFFFF;
        // Each channel is divided by three. For example, fill 0x90C030 gives 0x30, 0x40 and 0x10,
        // so the frame is 0x304010.
        const uint32_t frame = ((fill >> 16 & 0xFF) / 3) << 16 | ((fill >> 8 & 0xFF) / 3) << 8 | (fill & 0xFF) / 3;
        std::vector<uint32_t> pixels(static_cast<size_t>(spec.Width) * static_cast<size_t>(spec.Height));
        for (int32_t y = 0; y < spec.Height; ++y)
            for (int32_t x = 0; x < spec.Width; ++x) {
                // The outermost row and column on each side get the frame colour.
                const bool edge = x == 0 || y == 0 || x == spec.Width - 1 || y == spec.Height - 1;
                pixels[static_cast<size_t>(y) * static_cast<size_t>(spec.Width) + static_cast<size_t>(x)] =
                    edge ? frame : fill;
            }
        image = os::CreateBitmap(spec.Width, spec.Height, 1, 32, pixels.data());
        if (!image)
            throw rtl::Exception("The image of \"" + part.Name + "\" cannot be made");
    }
    // Cached only after success, so a failed load raises again on the next request.
    FImages[&part] = image;
    return image;
}

// ---- The library's bench -----------------------------------------------------------------------

namespace {

// Replaced benches are kept in Retired rather than destroyed.
struct TLibraryBenches {
    std::unique_ptr<TBench> Current;
    std::vector<std::unique_ptr<TBench>> Retired;
};

TLibraryBenches& Benches() {
    static TLibraryBenches benches;
    return benches;
}

// Finds the module that contains this function and returns its folder with the trailing delimiter.
// The result is empty when the lookup fails.
std::string LibraryFolder() {
    os::HMODULE module = nullptr;
    if (!os::GetModuleHandleEx(os::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | os::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<const char*>(&LibraryFolder), &module))
        return {};
    char name[4096];
    const os::DWORD length = os::GetModuleFileName(module, name, sizeof name);
    return rtl::ExtractFilePath(std::string(name, length));
}

std::unique_ptr<TBench> LoadDefaultBench() {
    TBenchDescription empty;
    std::string ignored;
    (void)ParseBench("{}", "bench", "", empty, ignored);
    const char* named = std::getenv("GORVIK_BENCH");
    // A non-empty GORVIK_BENCH is used as given and must be readable. Otherwise hardware.json
    // beside the library is used, and when that file does not exist the bench is empty with no
    // error.
    std::string path = named && *named ? named : LibraryFolder() + "hardware.json";
    if (!(named && *named) && !rtl::FileExists(path))
        return std::make_unique<TBench>(std::move(empty));
    std::string text;
    try {
        text = rtl::ReadFileBytes(path);
    } catch (const std::exception& e) {
        // A read or parse failure still gives an empty bench, and the error text is kept as the
        // load error that Report shows.
        return std::make_unique<TBench>(std::move(empty), e.what());
    }
    TBenchDescription description;
    std::string error;
    if (!ParseBench(text, path, rtl::ExtractFilePath(path), description, error))
        return std::make_unique<TBench>(std::move(empty), error);
    return std::make_unique<TBench>(std::move(description));
}

} // namespace

TBench& CurrentBench() {
    TLibraryBenches& benches = Benches();
    // The bench is loaded on first use, after the SafeCall source is set.
    if (!benches.Current) {
        rtl::SetSafeCallSource("OblenVaskor.dll");
        benches.Current = LoadDefaultBench();
    }
    return *benches.Current;
}

void ReplaceBench(std::unique_ptr<TBench> bench) {
    TLibraryBenches& benches = Benches();
    // The old bench is moved to Retired, not destroyed.
    if (benches.Current)
        benches.Retired.push_back(std::move(benches.Current));
    rtl::SetSafeCallSource("OblenVaskor.dll");
    benches.Current = std::move(bench);
}

} // namespace oblenvaskor
