// The workspace's settings with many remembered ports: a start's load and a close's save of the
// plug-in's options in the host stand-in's options store, with 10, 100 and 1,000 stored ports of
// two hard devices each. Reports the time per load and save, and the growth of the time per port
// from one size to the next ten times larger as the counters growth_100_over_10 and
// growth_1000_over_100: 1 when the work is linear in the ports, 10 when it grows with their square.
#include "common/ServiceDoubles.h"
#include "RTL/RT_ClientServerInterface.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "host/Host.h"
#include "os/OsContext.h"
#include "rtl/SysUtils.h"
#include "workbench/Manage_NexusWorkbench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// The options file as a user who kept many ports has it.
std::string OptionsText(int ports) {
    std::string text = "[General]\r\nLiveAtStartup=0\r\nWasLiveAtShutdown=0\r\nPoll=1\r\nPollInterval=3\r\n"
                       "RecentDevice1=KL3S400\r\nRecentDevice2=KC2C64\r\n";
    for (int n = 0; n < ports; ++n) {
        const std::string id = n == 0 ? "VIRTUALPORT" : "USB" + std::to_string(n);
        text += "[Ports\\Port" + std::to_string(n) + "]\r\nPortID=" + id + "\r\nDescription=Adapter " +
                std::to_string(n) + "\r\n";
        for (int d = 0; d < 2; ++d) {
            const std::string i = std::to_string(d);
            text += "HardDeviceName" + i + "=KL3S400\r\nProject" + i + "=\r\nConfiguration" + i + "=Bench\r\n";
        }
    }
    return text;
}

// A host stand-in with its own settings folder in a temporary user.
class TSettingsBench {
public:
    explicit TSettingsBench(int ports) {
        char folder[] = "/tmp/gorvik-bench-settings-XXXXXX";
        if (!mkdtemp(folder))
            throw std::runtime_error("no temporary folder");
        FRoot = folder;
        os::TOsSettings settings;
        settings.RegistryRoot = FRoot + "/registry";
        settings.RuntimeFolder = FRoot + "/run";
        settings.TempFolder = FRoot + "/";
        FContext = std::make_unique<os::TScopedOsContext>(settings);
        // The workspace's forms and firmware check are the tests' recording doubles (the firmware
        // check handed to the workspace among its parts).
        FDoublesInPlace = std::make_unique<workbenchtest::TScopedServiceDoubles>(FDoubles);
        std::filesystem::create_directories(FRoot + "/install/System");
        std::filesystem::create_directories(FRoot + "/settings/Options");
        FOptions = OptionsText(ports);
        host::THostSettings hostSettings;
        hostSettings.InstallRoot = FRoot + "/install/";
        hostSettings.SettingsFolder = FRoot + "/settings/";
        FHost = std::make_unique<host::THost>(hostSettings);
        gorvik::SetClient(FHost->Client());
    }
    ~TSettingsBench() {
        gorvik::SetClient(nullptr);
        FHost.reset();
        FDoublesInPlace.reset();
        FContext.reset();
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }

    // The user's options as they were, then one start's load and one close's save.
    void LoadAndSave() {
        std::ofstream(FRoot + "/settings/Options/Gorvik.ini", std::ios::binary) << FOptions;
        gorvik::TNexusWorkbenchParts parts = gorvik::NexusWorkbenchModelParts();
        parts.MakeFirmwareUpdates = workbenchtest::MakeFirmwareUpdatesDouble;
        gorvik::CreateNexusWorkspace(std::move(parts));
        auto& workbench = static_cast<gorvik::TNexusWorkbench&>(*gorvik::NexusWorkspace);
        workbench.LoadSettings();
        workbench.SaveSettings();
        gorvik::ReleaseNexusWorkspace();
    }

private:
    std::string FRoot;
    std::string FOptions;
    std::unique_ptr<os::TScopedOsContext> FContext;
    workbenchtest::TServiceDoubles FDoubles;
    std::unique_ptr<workbenchtest::TScopedServiceDoubles> FDoublesInPlace;
    std::unique_ptr<host::THost> FHost;
};

void BM_LoadAndSaveSettings(benchmark::State& state) {
    const int ports = static_cast<int>(state.range(0));
    TSettingsBench bench(ports);
    for (auto _ : state)
        bench.LoadAndSave();
    state.counters["ports"] = ports;
}
BENCHMARK(BM_LoadAndSaveSettings)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Seconds of one load and save with that many ports, the best of a few.
double SecondsFor(int ports) {
    TSettingsBench bench(ports);
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        bench.LoadAndSave();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (run == 0 || seconds < best)
            best = seconds;
    }
    return best;
}

void BM_SettingsGrowth(benchmark::State& state) {
    double t10 = 0, t100 = 0, t1000 = 0;
    for (auto _ : state) {
        t10 = SecondsFor(10);
        t100 = SecondsFor(100);
        t1000 = SecondsFor(1000);
    }
    state.counters["growth_100_over_10"] = t100 / t10 / 10;
    state.counters["growth_1000_over_100"] = t1000 / t100 / 10;
}
BENCHMARK(BM_SettingsGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
