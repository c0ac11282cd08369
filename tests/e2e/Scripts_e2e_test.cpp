// scripts/run as a user calls it: its own help, a bench description of the caller's, paths taken
// from the caller's folder, --no-setup anywhere on the line, a bench that cannot be read, a window
// without a screen, a bench folder on a full disk, and a second run on a bench folder that a run
// is using.
#include <gtest/gtest.h>
#include "ProcessRun.h"
#include "common/TestPaths.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gorvik::test::TestPath;

class ScriptsRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gorvik-scripts-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FRoot = pattern;
        for (const char* folder : {"registry", "run", "temp", "appdata", "caller"})
            fs::create_directories(FRoot / folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }

    // scripts/run with these arguments, started in the caller's folder, on this test program's build.
    gorvik::e2e::TRun Run(const std::vector<std::string>& arguments) const {
        return gorvik::e2e::FinishProcess(Start(arguments, FRoot), FRoot);
    }
    // The same, started; its output goes to files in the folder. A command given first (`wrapper`)
    // runs the script, in the caller's folder, as its arguments.
    pid_t Start(const std::vector<std::string>& arguments, const fs::path& folder,
                const std::vector<std::string>& wrapper = {}) const {
        std::string command = "cd \"$1\" && shift && exec \"$@\"";
        std::vector<std::string> argv = wrapper;
        argv.insert(argv.end(), {"/bin/bash", "-c", command, "run", (FRoot / "caller").string(),
                                 TestPath("GORVIK_SCRIPTS_RUN")});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // No screen: a run that shows its window is a test of its own.
        std::vector<std::string> environment =
            gorvik::e2e::EnvironmentWithout({"GORVIK_", "BUILD_DIR=", "BENCH_DIR=", "DISPLAY="});
        environment.push_back("BUILD_DIR=" + TestPath("GORVIK_BUILD_DIR"));
        environment.push_back("BENCH_DIR=" + (FBench.empty() ? FRoot / "bench" : FBench).string());
        environment.push_back("GORVIK_REGISTRY_ROOT=" + (FRoot / "registry").string());
        environment.push_back("GORVIK_RUNTIME_DIR=" + (FRoot / "run").string());
        environment.push_back("GORVIK_TEMP_DIR=" + (FRoot / "temp").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_26=" + (FRoot / "appdata").string());
        return gorvik::e2e::StartProcess(std::move(argv), std::move(environment), folder);
    }

    fs::path FRoot;
    fs::path FBench; // the bench folder, when not FRoot/bench
};

TEST_F(ScriptsRun, HelpDescribesTheScriptAndPointsToTheHost) {
    const auto run = Run({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.rfind("usage: scripts/run [--no-setup] [--bench FILE]", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find("--bench FILE"), std::string::npos);
    EXPECT_NE(run.Out.find("gorvik-host --help"), std::string::npos);
    EXPECT_FALSE(fs::exists(FRoot / "bench")) << "help neither builds nor lays out the bench";
}

// A bench the script can tell cannot be read is named with the reason before anything is built or
// laid out, as gorvik-host names it.
TEST_F(ScriptsRun, ABenchThatCannotBeReadIsNamed) {
    std::ofstream(FRoot / "caller" / "empty.json");
    fs::create_directories(FRoot / "caller" / "folder.json");
    const struct {
        const char* File;
        const char* Why;
    } cases[] = {
        {"missing.json", "No such file or directory"},
        {"empty.json", "it is empty"},
        {"folder.json", "it is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const auto run = Run({"--no-setup", "--bench", c.File});
        EXPECT_EQ(run.ExitCode, 4) << "the status gorvik-host gives a bench it cannot read";
        EXPECT_EQ(run.Err, "run: the bench description \"" + (FRoot / "caller" / c.File).string() +
                               "\" cannot be read: " + c.Why + "\n");
        EXPECT_FALSE(fs::exists(FRoot / "bench"));
    }
}

// A description that is no JSON is named as the user gave it, not by a copy in the bench folder.
TEST_F(ScriptsRun, ABenchThatIsNoJsonIsNamedAsTheUserGaveIt) {
    std::ofstream(FRoot / "caller" / "broken.json") << "{\"ports\": [";
    const auto run = Run({"--no-setup", "--bench", "broken.json"});
    EXPECT_EQ(run.ExitCode, 4) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("the bench description \"" + (FRoot / "caller" / "broken.json").string() +
                           "\" (GORVIK_BENCH) cannot be read: it is not a JSON document"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("hardware.json"), std::string::npos) << run.Err;
}

// While a run uses its bench folder, a second run on the same folder is refused before it touches
// it, and says how to give it a folder of its own; the first run goes on unharmed.
TEST_F(ScriptsRun, ASecondRunOnTheSameBenchFolderIsRefused) {
    const fs::path first = FRoot / "first";
    fs::create_directories(first);
    // The first run keeps its host's message loop going until it is interrupted.
    const pid_t running = Start({"--no-setup", "--wait", "120000"}, first);
    ASSERT_GT(running, 0);
    // Once the flow's outputs appear, its host runs (and takes Ctrl-C as a user's).
    const fs::path flowOutputs = FRoot / "bench" / "designs" / "Bench" / "Out";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!fs::exists(flowOutputs) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fs::exists(flowOutputs)) {
        kill(running, SIGKILL);
        const auto failed = gorvik::e2e::FinishProcess(running, first);
        FAIL() << "the first run did not reach its flow\n" << failed.Out << failed.Err;
    }

    const auto second = Run({"--no-setup"});
    EXPECT_EQ(second.ExitCode, 2) << second.Out << second.Err;
    EXPECT_NE(second.Err.find("run: another scripts/run is using the bench folder " + (FRoot / "bench").string()),
              std::string::npos)
        << second.Err;
    EXPECT_NE(second.Err.find("BENCH_DIR"), std::string::npos) << second.Err;
    EXPECT_EQ(second.Out, "");
    EXPECT_TRUE(fs::exists(FRoot / "bench" / "designs" / "Bench" / "Bench.PrjFpg")) << "the first run's bench stays";

    kill(running, SIGINT);
    const auto ended = gorvik::e2e::FinishProcess(running, first);
    EXPECT_EQ(ended.ExitCode, 130) << ended.Out << ended.Err;
    EXPECT_NE(ended.Out.find("Port USB JTAG Adapter (TR2)"), std::string::npos) << ended.Out;
}

TEST_F(ScriptsRun, TheCallersBenchAndPathsAreTakenFromTheCallersFolder) {
    std::string bench = gorvik::e2e::ReadAll(TestPath("GORVIK_SAMPLE_BENCH"));
    const std::string from = "\"USB JTAG Adapter (TR2)\"";
    const size_t at = bench.find(from);
    ASSERT_NE(at, std::string::npos);
    bench.replace(at, from.size(), "\"Bench Adapter Nine\"");
    std::ofstream(FRoot / "caller" / "mine.json") << bench;

    // --no-setup last, after the host's own option.
    const auto run = Run({"--bench", "mine.json", "--screenshot", "shot.png", "--no-setup"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("Port Bench Adapter Nine"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("USB JTAG Adapter (TR2)"), std::string::npos) << "the sample bench is not used";
    EXPECT_TRUE(fs::exists(FRoot / "caller" / "shot.png")) << "the screenshot lands in the caller's folder";
    EXPECT_EQ(run.Out.find("ninja"), std::string::npos) << "the build's lines stay out of the run's output";
}

// --window without a screen fails before the script builds or lays out anything, and names the
// command the user typed to run under a virtual screen instead.
TEST_F(ScriptsRun, AWindowWithoutAScreenFailsBeforeTheBuildNamingTheScript) {
    const auto run = Run({"--no-setup", "--window"});
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    EXPECT_EQ(run.Err,
              "run: --window: no X display: DISPLAY is not set; without a screen, run it as xvfb-run -a " +
                  TestPath("GORVIK_SCRIPTS_RUN") + " --no-setup --window\n");
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(fs::exists(FRoot / "bench")) << "the bench was not laid out";
}

// A bench folder on a disk that is full: one line names the folder and the reason, and the host
// does not run.
TEST_F(ScriptsRun, ABenchFolderThatCannotBeLaidOutIsNamedInOneLine) {
    // A disk of a few kilobytes, mounted where the script alone sees it.
    const fs::path disk = FRoot / "disk";
    fs::create_directories(disk);
    const std::vector<std::string> onSmallDisk = {"/usr/bin/unshare",
                                                  "--mount",
                                                  "--propagation",
                                                  "private",
                                                  "/bin/bash",
                                                  "-c",
                                                  "mount -t tmpfs -o size=8k tmpfs \"$0\" && exec \"$@\"",
                                                  disk.string()};
    std::vector<std::string> mountOnly = onSmallDisk;
    mountOnly.push_back("/bin/true");
    const auto probe = gorvik::e2e::RunProcess(mountOnly, gorvik::e2e::EnvironmentWithout({}), FRoot);
    if (probe.ExitCode != 0)
        GTEST_SKIP() << "a disk of its own cannot be mounted here: " << probe.Err;
    FBench = disk / "bench";
    const auto run = gorvik::e2e::FinishProcess(Start({"--no-setup"}, FRoot, onSmallDisk), FRoot);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("run: the bench folder " + FBench.string() +
                           " could not be laid out: No space left on device\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("cp:"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
}

// The host's exit status comes through the script as it is.
TEST_F(ScriptsRun, TheHostsExitStatusComesThrough) {
    const auto run = Run({"--no-setup", "--run", "Gorvik:NoSuchProcess"});
    EXPECT_EQ(run.ExitCode, 5) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("Gorvik:NoSuchProcess is unknown"), std::string::npos) << run.Err;
}

} // namespace
