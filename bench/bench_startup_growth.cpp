// How start-up, the refresh of every link, opening the Devices view, one flow and close-down grow
// with the devices: gorvik-host with the plug-in runs on the sample bench whose port is repeated 10
// and 100 times.
//
//   startup   start-up with the scan of every port, and close: the CPU time of the host process
//             (user and system) that loading and starting the plug-in and closing down took, as the
//             host times them (--cpu-times) in a run without actions, less that of a run on a bench
//             without ports. The view is not open in these runs (startup_with_view_open is 0): no
//             view is open at start-up, and the view's own cost is the view figure.
//   refresh   one refresh of every link (the host's system notification 8) with its idle pass, as
//             the host times it (--cpu-times): the least of the refreshes that each run makes
//   view      opening the Devices view on all those live ports: the CPU time of a run that opens
//             it less that of a run of the same bench outside its refreshes
//   flow      one flow on one device with the view open: the FPGA's compile and download on the
//             current device, as the host times that --run; the same work at every size
//   close     close-down with the view open, as the host times it, less that of the bench without
//             ports with the view open
//
// Each figure is the least over several runs of its bench size. ratio_<figure>_growth is the cost
// at 100x over ten times the cost at 10x: 1 when the figure is linear in the devices; for the flow,
// whose work is the same at every size, 0.1 when its cost does not grow at all.
//
// The view and its close-down are also measured at 200x and 400x (1,600 and 3,200 devices), where a
// cost that grows with the square of the devices shows even when it hides below 800: there the view
// is the least run that opens it less the least run without actions. ratio_view_growth_large is the
// view at 400x over the view at 200x: 2 when linear.
//
// BM_PollMemoryGrowth reports what an hour of polling adds to the host's memory after a warm-up
// (growth_over_an_hour_kb), on the sample bench with the view open.
//
// A brief run (a minimum time of a fraction of a second, as the tests ask) takes fewer runs,
// refreshes and polls: it shows that the benchmark works, not figures to read.
#include "BenchBrief.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// How many runs of each kind a bench size takes, and how many refreshes each refresh run makes.
struct TRounds {
    int SmallBenchRuns = 5; // refresh and view runs at 10x
    int LargeBenchRuns = 3; // at 100x
    int Refreshes = 10;
    int StartupRounds = 11; // start-up runs of each size, the sizes taking turns
};

constexpr std::string_view kTimePrefix = "gorvik-host: CPU time of ";
constexpr std::string_view kRefreshStep = "--notify 8";
constexpr std::string_view kStartStep = "start-up";
constexpr std::string_view kCloseStep = "close-down";
constexpr const char* kFlowRun = "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload";

// One run of the host: the CPU time of the whole process, and that of each step as the host timed
// it.
struct THostRun {
    double Seconds = 0;          // the whole process
    double StartedAndClosed = 0; // the host's start-up and close-down
    double Closed = 0;           // its close-down
    long MaxResidentKb = 0;      // the most memory the process held at once
    std::vector<double> Refreshes;
    std::vector<double> Flows; // each --run of the flow
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// The sample bench with its ports repeated that many times, each copy under an id of its own.
std::string RepeatedBench(int copies) {
    nlohmann::json bench = nlohmann::json::parse(ReadAll(GORVIK_SAMPLE_BENCH));
    const nlohmann::json sample = bench.at("ports");
    nlohmann::json ports = nlohmann::json::array();
    for (int copy = 0; copy < copies; ++copy)
        for (nlohmann::json port : sample) {
            port["id"] = port.at("id").get<std::string>() + "_" + std::to_string(copy);
            ports.push_back(std::move(port));
        }
    bench["ports"] = std::move(ports);
    return bench.dump(1);
}

// A bench folder of its own: the user's folders, the sample designs, the hardware and a local
// firmware feed, so nothing goes to the network; the host starts live, as after a live session.
class TBenchFolder {
public:
    // generalSettings: more lines of the plug-in's [General] settings.
    explicit TBenchFolder(int copies, const std::string& generalSettings = {}) {
        char pattern[] = "/tmp/gorvik-bench-startup-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("no temporary folder");
        FRoot = pattern;
        for (const char* folder : {"registry", "run", "temp", "appdata", "commondata", "localdata", "firmware",
                                   "settings/Options"})
            fs::create_directories(FRoot / folder);
        fs::copy(GORVIK_SAMPLE_DESIGNS, FRoot / "designs", fs::copy_options::recursive);
        WriteAll(FRoot / "bench.json", RepeatedBench(copies));
        WriteAll(FRoot / "firmware" / "index.xml", "<?xml version=\"1.0\"?>\n<releases/>\n");
        WriteAll(FRoot / "settings" / "Options" / "Gorvik.ini",
                 "[General]\nFirmwareProviderList=" + (FRoot / "firmware").string() + "\nWasLiveAtShutdown=1\n" +
                     generalSettings);
        FPristineSettings = FRoot / "pristine";
        fs::copy(FRoot / "settings", FPristineSettings, fs::copy_options::recursive);
    }
    ~TBenchFolder() {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;

    // One run of gorvik-host with these arguments, its actions timed; each run starts from the
    // same settings, so no run inherits what the one before saved.
    THostRun RunHost(const std::vector<std::string>& arguments) const {
        std::error_code ignored;
        fs::remove_all(FRoot / "settings", ignored);
        fs::remove_all(FRoot / "registry", ignored);
        fs::create_directories(FRoot / "registry");
        fs::copy(FPristineSettings, FRoot / "settings", fs::copy_options::recursive);
        std::vector<std::string> argv = {GORVIK_HOST_EXECUTABLE, "--root",      GORVIK_INSTALL_ROOT,
                                         "--settings",           (FRoot / "settings").string(),
                                         "--workspace",          (FRoot / "designs").string(),
                                         "--plugin",             "Gorvik",
                                         "--cpu-times"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        THostRun run;
        run.Seconds = Spawn(argv, run.MaxResidentKb);
        std::istringstream output(ReadAll(FRoot / "stdout.txt"));
        int startAndClose = 0;
        for (std::string line; std::getline(output, line);) {
            // "gorvik-host: CPU time of STEP: 1234 us"; a step may hold ": " itself.
            const size_t split = line.rfind(": ");
            if (line.rfind(kTimePrefix, 0) != 0 || split == std::string::npos || split < kTimePrefix.size())
                continue;
            const std::string step = line.substr(kTimePrefix.size(), split - kTimePrefix.size());
            const double seconds = Microseconds(line.substr(split + 2)) / 1e6;
            if (step == kRefreshStep)
                run.Refreshes.push_back(seconds);
            else if (step == std::string("--run ") + kFlowRun)
                run.Flows.push_back(seconds);
            if (step == kStartStep || step == kCloseStep) {
                run.StartedAndClosed += seconds;
                ++startAndClose;
            }
            if (step == kCloseStep)
                run.Closed = seconds;
        }
        if (startAndClose != 2)
            throw std::runtime_error("gorvik-host did not time its start-up and close-down");
        return run;
    }

private:
    // "1234 us" as the host prints an action's time.
    static double Microseconds(const std::string& text) {
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || std::string_view(end, text.data() + text.size() - end) != " us")
            throw std::runtime_error("gorvik-host timed an action as \"" + text + "\"");
        return static_cast<double>(value);
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry)
            if (std::string(*entry).rfind("GORVIK_", 0) != 0)
                environment.emplace_back(*entry);
        environment.push_back("GORVIK_REGISTRY_ROOT=" + (FRoot / "registry").string());
        environment.push_back("GORVIK_RUNTIME_DIR=" + (FRoot / "run").string());
        environment.push_back("GORVIK_TEMP_DIR=" + (FRoot / "temp").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_26=" + (FRoot / "appdata").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_28=" + (FRoot / "localdata").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_35=" + (FRoot / "commondata").string());
        environment.push_back("GORVIK_BENCH=" + (FRoot / "bench.json").string());
        return environment;
    }

    double Spawn(std::vector<std::string> argv, long& maxResidentKb) const {
        std::vector<std::string> environment = Environment();
        const fs::path out = FRoot / "stdout.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> args, env;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : environment)
            env.push_back(e.data());
        env.push_back(nullptr);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error(std::string("gorvik-host does not start: ") + args[0]);
        int status = 0;
        rusage usage{};
        if (wait4(child, &status, 0, &usage) != child)
            throw std::runtime_error("gorvik-host was lost");
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("gorvik-host failed:\n" + ReadAll(out));
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        maxResidentKb = usage.ru_maxrss;
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    fs::path FRoot;
    fs::path FPristineSettings;
};

// The figures of one bench size, in CPU seconds less the run without ports.
struct TFigures {
    double Startup = 0;
    double Refresh = 0;
    double View = 0;
    double Flow = 0;
    double Close = 0;
};

std::vector<std::string> RefreshArguments(int refreshes) {
    std::vector<std::string> arguments;
    for (int i = 0; i < refreshes; ++i)
        arguments.insert(arguments.end(), {"--notify", "8"});
    return arguments;
}

// The least process outside its refreshes and the least refresh over the runs.
void MeasureRefresh(const TBenchFolder& bench, int runs, int refreshes, double& process, double& refresh) {
    const std::vector<std::string> arguments = RefreshArguments(refreshes);
    for (int i = 0; i < runs; ++i) {
        const THostRun run = bench.RunHost(arguments);
        if (static_cast<int>(run.Refreshes.size()) != refreshes)
            throw std::runtime_error("gorvik-host did not time every refresh");
        double refreshing = 0;
        for (double seconds : run.Refreshes)
            refreshing += seconds;
        const double least = *std::min_element(run.Refreshes.begin(), run.Refreshes.end());
        process = i == 0 ? run.Seconds - refreshing : std::min(process, run.Seconds - refreshing);
        refresh = i == 0 ? least : std::min(refresh, least);
    }
}

// The least start-up with close-down at 10x and at 100x, less the least without ports, in runs
// without actions: the firmware upkeep works on a thread of its own, and in a run with actions its
// work may fall into one of them in some runs and not in others. The sizes take turns, so that a
// slower spell of the machine falls on each of them alike.
void MeasureStartups(int rounds, TFigures& small, TFigures& large) {
    const TBenchFolder empty(0), atTen(10), atHundred(100);
    const TBenchFolder* const benches[] = {&empty, &atTen, &atHundred};
    double least[3] = {};
    for (int round = 0; round < rounds; ++round)
        for (int size = 0; size < 3; ++size) {
            const double startup = benches[size]->RunHost({}).StartedAndClosed;
            least[size] = round == 0 ? startup : std::min(least[size], startup);
        }
    small.Startup = least[1] - least[0];
    large.Startup = least[2] - least[0];
}

// The least process and the least close-down over runs that open the view.
void MeasureView(const TBenchFolder& bench, int runs, double& process, double& close) {
    for (int i = 0; i < runs; ++i) {
        const THostRun run = bench.RunHost({"--run", "Gorvik:ShowDevicesView"});
        process = i == 0 ? run.Seconds : std::min(process, run.Seconds);
        close = i == 0 ? run.Closed : std::min(close, run.Closed);
    }
}

// The least flow over runs that open the view and then run the flow on the current device.
double MeasureFlow(const TBenchFolder& bench, int runs) {
    double least = 0;
    for (int i = 0; i < runs; ++i) {
        const THostRun run = bench.RunHost({"--run", "Gorvik:ShowDevicesView", "--run", kFlowRun});
        if (run.Flows.size() != 1)
            throw std::runtime_error("gorvik-host did not time the flow");
        least = i == 0 ? run.Flows.front() : std::min(least, run.Flows.front());
    }
    return least;
}

// The refresh, view, flow and close-down figures of a bench size; the close-down less that of the
// bench without ports (closeWithoutPorts).
TFigures Measure(int copies, int runs, int refreshes, double closeWithoutPorts) {
    const TBenchFolder bench(copies);
    double process = 0;
    TFigures figures;
    MeasureRefresh(bench, runs, refreshes, process, figures.Refresh);
    double viewProcess = 0;
    MeasureView(bench, runs, viewProcess, figures.Close);
    figures.View = viewProcess - process;
    figures.Close -= closeWithoutPorts;
    figures.Flow = MeasureFlow(bench, runs);
    return figures;
}

// The view and its close-down at two large sizes, the sizes taking turns run by run.
void MeasureLargeViews(int runs, double closeWithoutPorts, TFigures& at200, TFigures& at400) {
    const TBenchFolder atTwoHundred(200), atFourHundred(400);
    const std::pair<const TBenchFolder*, TFigures*> sizes[] = {{&atTwoHundred, &at200},
                                                               {&atFourHundred, &at400}};
    double plain[2] = {}, view[2] = {}, close[2] = {};
    for (int i = 0; i < runs; ++i)
        for (int size = 0; size < 2; ++size) {
            const double process = sizes[size].first->RunHost({}).Seconds;
            const THostRun open = sizes[size].first->RunHost({"--run", "Gorvik:ShowDevicesView"});
            plain[size] = i == 0 ? process : std::min(plain[size], process);
            view[size] = i == 0 ? open.Seconds : std::min(view[size], open.Seconds);
            close[size] = i == 0 ? open.Closed : std::min(close[size], open.Closed);
        }
    for (int size = 0; size < 2; ++size) {
        sizes[size].second->View = view[size] - plain[size];
        sizes[size].second->Close = close[size] - closeWithoutPorts;
    }
}

// The close-down of the bench without ports with the view open.
double CloseWithoutPorts(int runs) {
    const TBenchFolder empty(0);
    double process = 0, close = 0;
    MeasureView(empty, runs, process, close);
    return close;
}

void StartupRefreshAndViewGrowth(benchmark::State& state, const TRounds& rounds) {
    TFigures small, large, at200, at400;
    for (auto _ : state) {
        const double closeWithoutPorts = CloseWithoutPorts(rounds.SmallBenchRuns);
        small = Measure(10, rounds.SmallBenchRuns, rounds.Refreshes, closeWithoutPorts);
        large = Measure(100, rounds.LargeBenchRuns, rounds.Refreshes, closeWithoutPorts);
        MeasureLargeViews(rounds.LargeBenchRuns, closeWithoutPorts, at200, at400);
        MeasureStartups(rounds.StartupRounds, small, large);
    }
    const auto ms = [](double seconds) { return seconds * 1000.0; };
    const auto ratio = [](double at100, double at10) { return at10 > 0 ? at100 / (10.0 * at10) : 0.0; };
    // Each figure at 10x and 100x, and its growth.
    const std::pair<const char*, double TFigures::*> figures[] = {{"startup", &TFigures::Startup},
                                                                  {"refresh", &TFigures::Refresh},
                                                                  {"view", &TFigures::View},
                                                                  {"flow", &TFigures::Flow},
                                                                  {"close", &TFigures::Close}};
    for (const auto& [name, figure] : figures) {
        state.counters[std::string(name) + "_10x_ms"] = ms(small.*figure);
        state.counters[std::string(name) + "_100x_ms"] = ms(large.*figure);
        state.counters["ratio_" + std::string(name) + "_growth"] = ratio(large.*figure, small.*figure);
    }
    for (const auto& [size, figures] : {std::pair{"200x", &at200}, std::pair{"400x", &at400}}) {
        state.counters[std::string("view_") + size + "_ms"] = ms(figures->View);
        state.counters[std::string("close_") + size + "_ms"] = ms(figures->Close);
    }
    state.counters["ratio_view_growth_large"] = at200.View > 0 ? at400.View / at200.View : 0.0;
    state.counters["startup_with_view_open"] = 0;
    state.counters["runs_100x"] = rounds.LargeBenchRuns;
    state.counters["startup_rounds"] = rounds.StartupRounds;
    state.counters["refreshes_per_run"] = rounds.Refreshes;
}

// Memory over polling: the host on the sample bench polls its ports every second of a test clock
// that only --advance moves, in runs of a few polls and of an hour's polls more (at the default
// interval of 10 seconds, 360 polls), the view open. The growth is the difference of the most
// memory each run held: what an hour of polling adds after the warm-up.
void PollMemoryGrowth(benchmark::State& state, int warmUpPolls, int hourPolls) {
    const TBenchFolder bench(1, "Poll=1\nPollInterval=1\n");
    const auto polls = [](int count) {
        std::vector<std::string> arguments = {"--test-clock", "--run", "Gorvik:ShowDevicesView"};
        for (int i = 0; i < count; ++i)
            arguments.insert(arguments.end(), {"--advance", "1000"});
        return arguments;
    };
    long warm = 0, hour = 0;
    for (auto _ : state) {
        warm = bench.RunHost(polls(warmUpPolls)).MaxResidentKb;
        hour = bench.RunHost(polls(warmUpPolls + hourPolls)).MaxResidentKb;
    }
    state.counters["warm_up_polls"] = warmUpPolls;
    state.counters["polls_per_hour"] = hourPolls;
    state.counters["max_resident_after_warm_up_kb"] = static_cast<double>(warm);
    state.counters["growth_over_an_hour_kb"] = static_cast<double>(hour - warm);
}

} // namespace

// The benchmark is registered here, with as many rounds as the minimum time asked allows.
int main(int argc, char** argv) {
    TRounds rounds;
    // Two small runs still: the first run of the host pays for a cold start.
    if (benchbrief::IsBriefRun(argc, argv))
        rounds = {2, 1, 3, 1};
    benchmark::RegisterBenchmark("BM_StartupRefreshAndViewGrowth",
                                 [rounds](benchmark::State& state) { StartupRefreshAndViewGrowth(state, rounds); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    const bool brief = benchbrief::IsBriefRun(argc, argv);
    benchmark::RegisterBenchmark("BM_PollMemoryGrowth",
                                 [brief](benchmark::State& state) {
                                     PollMemoryGrowth(state, brief ? 2 : 60, brief ? 3 : 360);
                                 })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    return benchbrief::RunBenchmarks(argc, argv);
}
