// A poll of the ports whose chains did not change: 4 live ports, each with a board controller and
// 16 devices on its hard chain, half of them bound as a pin-compatible part, scanned as the
// workspace polls them (rescan and match). Reports the time per poll over all four ports, the
// number of link objects one poll creates, which must be zero: an unchanged chain is recognised
// from the names alone, and the allocations of one poll in the whole process. The workspace
// double records nothing here and the simulated library answers an unchanged chain from what it
// keeps, so what the count shows is the product's.
#include "OblenVaskor/TestApi.h"
#include "common/DeviceDoubles.h"
#include "devices/Manage_NexusPorts.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "os/Modules.h"
#include "os/OsContext.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Every allocation of the program, counted, so that a poll's allocations can be read off.
namespace {
size_t gAllocations = 0;

void* CountedAllocation(std::size_t size) {
    ++gAllocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

constexpr int kPorts = 4;
constexpr int kDevicesPerPort = 16;

std::string BenchDescription() {
    std::string ports;
    for (int p = 0; p < kPorts; ++p) {
        std::string chain;
        for (int d = 0; d < kDevicesPerPort; ++d)
            chain += std::string(d ? ", " : "") + (d % 2 ? "\"KC2C64\"" : "\"KL3S400\"");
        ports += std::string(p ? ", " : "") + "{ \"id\": \"USB" + std::to_string(p) +
                 "\", \"boardChain\": [\"TR2_CONTROLLER\"], \"hardChain\": [" + chain + "] }";
    }
    return R"({ "parts": [
      { "name": "KL3S400", "jtagId": "0x0141436B", "pinGroup": "FG320" },
      { "name": "KL3S200", "jtagId": "0x0141336B", "pinGroup": "FG320" },
      { "name": "KC2C64", "jtagId": "0x06C5A36B" },
      { "name": "TR2_CONTROLLER", "jtagId": "0x0001A473" } ],
      "ports": [ )" + ports + " ] }";
}

// The simulated library with the bench, a live workspace double and one port per JTAG port.
class TPollBench {
public:
    TPollBench() {
        char folder[] = "/tmp/gorvik-bench-ports-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no temporary folder");
        FRoot = folder;
        os::TOsSettings settings;
        settings.RegistryRoot = FRoot + "/registry";
        settings.RuntimeFolder = FRoot + "/run";
        settings.TempFolder = FRoot + "/";
        FContext = std::make_unique<os::TScopedOsContext>(settings);

        const os::HMODULE library = os::LoadLibrary(GORVIK_OBLENVASKOR_PATH);
        if (!library)
            throw std::runtime_error("the JTAG library stand-in does not load");
        auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(library, "OblenVaskorTest_LoadBenchText"));
        char message[512] = {};
        if (!load || load(BenchDescription().c_str(), message, sizeof message) != 0)
            throw std::runtime_error(std::string("the bench does not load: ") + message);

        Workspace = devicestest::TWorkspaceDouble::Create();
        Workspace->Recording = false;
        Workspace->Preferences->Live = true;
        gorvik::NexusWorkspace = Workspace;
        rtl::CheckResult(gorvik::ScanJTagPorts());
        for (int i = 0; i < kPorts; ++i) {
            rtl::ComPtr<gorvik::IJtagPort> jtag;
            rtl::CheckResult(gorvik::GetJTagPort(i, jtag.put()));
            Ports.push_back(gorvik::TNexusPort::Create(jtag.get(), gorvik::kPortKindLive));
        }
        Poll(); // the first scan builds the lists
        // Every other device is bound as its pin-compatible part, so the link's name differs from
        // what its chain reports; the next poll takes the new status texts.
        for (const auto& port : Ports) {
            const gorvik::TDeviceLinkList& hard = port->GetList(gorvik::eChannel_Hard);
            for (size_t i = 0; i < hard.size(); i += 2)
                hard[i].As<gorvik::IDeviceLink_Hard>()->ChangeDevice("KL3S200");
        }
        Poll();
        Workspace->RecentDevices.clear();
    }
    ~TPollBench() {
        Ports.clear();
        gorvik::NexusWorkspace = nullptr;
        Workspace = nullptr;
        FContext.reset();
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }

    void Poll() {
        for (const auto& port : Ports)
            port->Scan(gorvik::TChannelSet::All(), gorvik::kScanRescan | gorvik::kScanMatch, nullptr, 0);
        Workspace->Calls.clear();
        Workspace->Notifications.clear();
    }

    std::vector<gorvik::IDeviceLink*> Links() const {
        std::vector<gorvik::IDeviceLink*> links;
        for (const auto& port : Ports)
            for (auto channel : {gorvik::eChannel_Board, gorvik::eChannel_Hard, gorvik::eChannel_Soft})
                for (const auto& link : port->GetList(channel))
                    links.push_back(link.get());
        return links;
    }

    rtl::ComPtr<devicestest::TWorkspaceDouble> Workspace;
    std::vector<rtl::ComPtr<gorvik::TNexusPort>> Ports;

private:
    std::string FRoot;
    std::unique_ptr<os::TScopedOsContext> FContext;
};

void BM_PollUnchangedChains(benchmark::State& state) {
    TPollBench bench;
    const std::vector<gorvik::IDeviceLink*> before = bench.Links();
    const size_t allocationsBefore = gAllocations;
    int64_t polls = 0;
    for (auto _ : state) {
        bench.Poll();
        ++polls;
    }
    const size_t allocations = gAllocations - allocationsBefore;
    // Links are never patched: any link of another identity was made by a poll.
    const std::vector<gorvik::IDeviceLink*> after = bench.Links();
    int64_t created = 0;
    for (size_t i = 0; i < after.size(); ++i)
        created += i >= before.size() || after[i] != before[i] ? 1 : 0;
    state.counters["link_objects_created"] = static_cast<double>(created);
    state.counters["allocations_per_poll"] = polls ? static_cast<double>(allocations) / static_cast<double>(polls) : 0.0;
    state.counters["links"] = static_cast<double>(after.size());
    state.counters["ports"] = kPorts;
    state.counters["devices_per_port"] = kDevicesPerPort;
}
BENCHMARK(BM_PollUnchangedChains)->Unit(benchmark::kMicrosecond);

} // namespace
