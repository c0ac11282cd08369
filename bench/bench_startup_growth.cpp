// How start-up, the refresh of every link and opening the Devices view grow with the devices:
// gorvik-host with the plug-in runs on the sample bench whose port is repeated 10 and 100 times,
// and each figure is the CPU time of the host process (user and system) less that of the same run
// on a bench without ports, so the host's own start and close drop out.
//
//   startup   start-up with the scan of every port, and close
//   refresh   one refresh of every link (the host's system notification 8), each of kRefreshes
//   view      opening the Devices view on all those live ports
//
// ratio_<figure>_growth is the cost at 100x over ten times the cost at 10x: 1 when the figure is
// linear in the devices. Runs without ports and at 10x take the least of several.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRefreshes = 5;
constexpr int kSmallBenchRepeats = 5;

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
    explicit TBenchFolder(int copies) {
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
                 "[General]\nFirmwareProviderList=" + (FRoot / "firmware").string() + "\nWasLiveAtShutdown=1\n");
        FPristineSettings = FRoot / "pristine";
        fs::copy(FRoot / "settings", FPristineSettings, fs::copy_options::recursive);
    }
    ~TBenchFolder() {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;

    // The CPU seconds of one run of gorvik-host with these arguments; each run starts from the
    // same settings, so no run inherits what the one before saved.
    double RunHost(const std::vector<std::string>& arguments) const {
        std::error_code ignored;
        fs::remove_all(FRoot / "settings", ignored);
        fs::remove_all(FRoot / "registry", ignored);
        fs::create_directories(FRoot / "registry");
        fs::copy(FPristineSettings, FRoot / "settings", fs::copy_options::recursive);
        std::vector<std::string> argv = {GORVIK_HOST_EXECUTABLE, "--root",      GORVIK_INSTALL_ROOT,
                                         "--settings",           (FRoot / "settings").string(),
                                         "--workspace",          (FRoot / "designs").string(),
                                         "--plugin",             "Gorvik"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Spawn(argv);
    }

private:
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

    double Spawn(std::vector<std::string> argv) const {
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
};

std::vector<std::string> RefreshArguments() {
    std::vector<std::string> arguments;
    for (int i = 0; i < kRefreshes; ++i)
        arguments.insert(arguments.end(), {"--notify", "8"});
    return arguments;
}

// The cheaper runs are repeated and their least CPU time taken: the host's own start varies by
// more than a small bench costs.
int RepeatsFor(int copies) { return copies < 100 ? kSmallBenchRepeats : 1; }

double LeastOf(const TBenchFolder& bench, int repeats, const std::vector<std::string>& arguments) {
    double least = bench.RunHost(arguments);
    for (int i = 1; i < repeats; ++i)
        least = std::min(least, bench.RunHost(arguments));
    return least;
}

double Startup(int copies) { return LeastOf(TBenchFolder(copies), RepeatsFor(copies), {}); }

TFigures Measure(int copies, double empty) {
    const TBenchFolder bench(copies);
    const int repeats = RepeatsFor(copies);
    TFigures figures;
    const double startup = LeastOf(bench, repeats, {});
    figures.Startup = startup - empty;
    figures.Refresh = (LeastOf(bench, repeats, RefreshArguments()) - startup) / kRefreshes;
    figures.View = LeastOf(bench, repeats, {"--run", "Gorvik:ShowDevicesView"}) - startup;
    return figures;
}

void BM_StartupRefreshAndViewGrowth(benchmark::State& state) {
    TFigures small, large;
    for (auto _ : state) {
        const double empty = Startup(0);
        small = Measure(10, empty);
        large = Measure(100, empty);
    }
    const auto ms = [](double seconds) { return seconds * 1000.0; };
    const auto ratio = [](double at100, double at10) { return at10 > 0 ? at100 / (10.0 * at10) : 0.0; };
    state.counters["startup_10x_ms"] = ms(small.Startup);
    state.counters["startup_100x_ms"] = ms(large.Startup);
    state.counters["ratio_startup_growth"] = ratio(large.Startup, small.Startup);
    state.counters["refresh_10x_ms"] = ms(small.Refresh);
    state.counters["refresh_100x_ms"] = ms(large.Refresh);
    state.counters["ratio_refresh_growth"] = ratio(large.Refresh, small.Refresh);
    state.counters["view_10x_ms"] = ms(small.View);
    state.counters["view_100x_ms"] = ms(large.View);
    state.counters["ratio_view_growth"] = ratio(large.View, small.View);
}
BENCHMARK(BM_StartupRefreshAndViewGrowth)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
