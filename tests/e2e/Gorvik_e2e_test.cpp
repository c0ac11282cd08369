// The plug-in Gorvik.so in gorvik-host, run as a user runs it: start-up on the sample bench's
// simulated hardware, a poll that finds the adapter unplugged, a flow run on the FPGA, closing
// with the settings read back by the next run, test mode, scripts/run itself, and the Devices view as
// the host's screen shows it.
#include <gtest/gtest.h>
#include "ProcessRun.h"
#include "common/TestPaths.h"
#include "os/OsContext.h"
#include "os/gdi/GdiPng.h"
#include "os/Sync.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gorvik::test::TestPath;

using gorvik::e2e::ReadAll;
using gorvik::e2e::TRun;

void WriteAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The sample bench with one change to its description text.
std::string BenchWith(const std::string& from, const std::string& to) {
    std::string bench = ReadAll(TestPath("GORVIK_SAMPLE_BENCH"));
    const size_t at = bench.find(from);
    EXPECT_NE(at, std::string::npos) << "the sample bench has no " << from;
    if (at != std::string::npos)
        bench.replace(at, from.size(), to);
    return bench;
}

const std::string kAdapter = "\"id\": \"USB0\",";

// A temporary user (registry, settings, folders) with a copy of the sample designs, removed
// afterwards; runs gorvik-host with Gorvik.so on a bench description.
class GorvikInHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gorvik-plugin-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FRoot = pattern;
        MakeBench(FRoot);
    }
    // A bench of its own in the folder: the user's folders, the sample designs and hardware, and
    // the local firmware feed.
    static void MakeBench(const fs::path& bench) {
        for (const char* folder : {"registry", "run", "temp", "appdata", "commondata", "localdata", "settings"})
            fs::create_directories(bench / folder);
        fs::copy(TestPath("GORVIK_SAMPLE_DESIGNS"), bench / "designs", fs::copy_options::recursive);
        WriteAll(bench / "bench.json", ReadAll(TestPath("GORVIK_SAMPLE_BENCH")));
        UseLocalFirmwareFeed(bench);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }

    // The firmware catalogue reads a folder of the test's instead of the default feed on the
    // network: an index with the bench board's release, named by the plug-in's preferences.
    static void UseLocalFirmwareFeed(const fs::path& bench) {
        const fs::path feed = bench / "firmware";
        fs::create_directories(feed);
        WriteAll(feed / "TR2.QM7-1.2.3.bin", "TR2 firmware 1.2.3\n");
        WriteAll(feed / "index.xml", "<?xml version=\"1.0\"?>\n<releases>\n  <class id=\"TR2.QM7\">\n"
                                     "    <firmware><version>1.2.3</version><url>" +
                                         (feed / "TR2.QM7-1.2.3.bin").string() +
                                         "</url></firmware>\n  </class>\n</releases>\n");
        fs::create_directories(bench / "settings" / "Options");
        WriteAll(bench / "settings" / "Options" / "Gorvik.ini", "[General]\nFirmwareProviderList=" + feed.string() + "\n");
    }

    // Kills gorvik-host at each temporary file and each replacement of its options file while it
    // closes, starting each time from the options text `start`.
    void KillWhileSavingFrom(const std::string& start) const;

    fs::path Root() const { return FRoot; }
    fs::path Folder(const char* name) const { return FRoot / name; }
    void UseBench(const std::string& text) const { WriteAll(FRoot / "bench.json", text); }

    TRun Run(std::vector<std::string> arguments, const std::string& installRoot = TestPath("GORVIK_INSTALL_ROOT")) const {
        return Spawn(HostArguments(FRoot, std::move(arguments), installRoot));
    }
    // gorvik-host with the plug-in on the bench in that folder, then the arguments.
    static std::vector<std::string> HostArguments(const fs::path& bench, std::vector<std::string> arguments,
                                                  const std::string& installRoot = TestPath("GORVIK_INSTALL_ROOT")) {
        std::vector<std::string> argv = {TestPath("GORVIK_HOST_EXECUTABLE"), "--root", installRoot,
                                         "--settings", (bench / "settings").string(), "--workspace",
                                         (bench / "designs").string(), "--plugin", "Gorvik"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }

    // An installation like the built one whose "System" folder lacks one library.
    std::string InstallRootWithout(const std::string& library) const {
        const fs::path built = TestPath("GORVIK_INSTALL_ROOT");
        const fs::path root = FRoot / "install";
        fs::create_directories(root / "System");
        for (const fs::directory_entry& entry : fs::directory_iterator(built))
            if (entry.path().filename() != "System")
                fs::create_symlink(entry.path(), root / entry.path().filename());
        for (const fs::directory_entry& entry : fs::directory_iterator(built / "System"))
            if (entry.path().filename() != library)
                fs::create_symlink(entry.path(), root / "System" / entry.path().filename());
        return root.string();
    }

    // extra: more environment entries ("NAME=value").
    TRun Spawn(std::vector<std::string> argv, std::vector<std::string> extra = {}) const {
        return gorvik::e2e::RunProcess(std::move(argv), BenchEnvironment(FRoot, std::move(extra)), FRoot);
    }
    // The bench's user: every folder the process keeps files in lies in the bench.
    static std::vector<std::string> BenchEnvironment(const fs::path& bench, std::vector<std::string> extra = {}) {
        std::vector<std::string> environment = gorvik::e2e::EnvironmentWithout({"GORVIK_", "BUILD_DIR="});
        environment.insert(environment.end(), extra.begin(), extra.end());
        environment.push_back("GORVIK_REGISTRY_ROOT=" + (bench / "registry").string());
        environment.push_back("GORVIK_RUNTIME_DIR=" + (bench / "run").string());
        environment.push_back("GORVIK_TEMP_DIR=" + (bench / "temp").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_26=" + (bench / "appdata").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_28=" + (bench / "localdata").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_35=" + (bench / "commondata").string());
        environment.push_back("GORVIK_BENCH=" + (bench / "bench.json").string());
        return environment;
    }

    // gorvik-host's command line for this user, with more arguments.
    std::vector<std::string> HostCommand(const std::vector<std::string>& arguments) const {
        return HostArguments(FRoot, arguments);
    }
    std::vector<std::string> Environment(std::vector<std::string> extra = {}) const {
        std::vector<std::string> environment = BenchEnvironment(FRoot, std::move(extra));
        return environment;
    }

private:
    fs::path FRoot;
};

const std::vector<std::string> kSampleDevices = {
    "    Port USB JTAG Adapter (TR2)\n      Board TR2_CONTROLLER\n      Hard device KL3S400-4FG320C",
    "      Hard device KC2C64-VQ44\n      Soft device VRX4100A\n      Soft device NXMEM_SP32K",
    "      Soft device CLKGEN_PLL\n      Soft device LAX8\n"};

// The FPGA's line of the view's Output text once its flow has run: every stage before the download
// is up to date.
const std::string kFpgaFlowDone =
    "Hard device KL3S400-4FG320C: Compile up to date, Synthesize up to date, Build up to date";

// The host's Messages panel as printed at close: the text between "Messages:" and "Output:".
std::string MessagesPanel(const std::string& out) {
    const size_t begin = out.find("Messages:\n");
    const size_t end = out.find("Output:\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    return out.substr(begin, end - begin);
}

// The FPGA's flow reports each stage's start and result in Messages, in the order they ran, and
// frames each stage's summary in the Output panel.
void ExpectTheFpgaFlowReported(const std::string& out) {
    const std::string messages = MessagesPanel(out);
    size_t at = 0;
    for (const char* line : {"Build started on Lumis-3 KL3S400", "Build done on Lumis-3 KL3S400",
                             "Program FPGA started on Lumis-3 KL3S400", "Program FPGA done on Lumis-3 KL3S400"}) {
        at = messages.find(std::string("[OblenVaskor] ") + line, at);
        EXPECT_NE(at, std::string::npos) << line << "\n---\n" << out;
        if (at == std::string::npos)
            return;
    }
    for (const char* stage : {"Build", "Program FPGA"}) {
        const std::string box = std::string("  ") + stage + "\n  --------------------------\n"
                                "  Device     Lumis-3 KL3S400\n  Result     Done\n  --------------------------\n";
        EXPECT_NE(out.find(box), std::string::npos) << stage << "\n---\n" << out;
    }
}

TEST_F(GorvikInHost, StartUpGoesLiveScansAndTheDevicesViewShowsTheBench) {
    const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--idle", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    for (const std::string& rows : kSampleDevices)
        EXPECT_NE(run.Out.find(rows), std::string::npos) << rows << "\n---\n" << run.Out;
    EXPECT_NE(run.Out.find("Start-up messages:\n  Creating Devices View"), std::string::npos) << run.Out;
    // The view is made once, shows the connected ports (not the virtual one) and writes them when
    // it hears the host close.
    const size_t written = run.Out.find("  Devices view\n");
    EXPECT_NE(written, std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("  Devices view\n", written + 1), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("Port VIRTUALPORT"), std::string::npos) << run.Out;
}

// The start-up's forced scan brackets its work with the host's busy cursor.
TEST_F(GorvikInHost, AForcedScanShowsTheHostsBusyCursor) {
    const TRun run = Run({"--log", "--run", "Gorvik:ShowDevicesView", "--idle", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    const size_t begin = run.Out.find("ClientAPI.BeginCursor(-11)\n");
    ASSERT_NE(begin, std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("ClientAPI.EndCursor()\n", begin), std::string::npos) << run.Out;
}

// Another instance holds the ports (here this test, in the run's runtime folder): the run stays
// offline and its output says why.
TEST_F(GorvikInHost, ARunThatCannotGoLiveSaysWhy) {
    os::TOsSettings settings = os::SettingsFromEnvironment();
    settings.RuntimeFolder = Folder("run").string();
    os::TScopedOsContext otherInstance(settings);
    const os::HANDLE mutex = os::CreateMutex(nullptr, os::FALSE, "VELTRANE_PORT_MUTEX");
    ASSERT_EQ(os::WaitForSingleObject(mutex, 0), os::WAIT_OBJECT_0);
    const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--idle", "1"});
    os::ReleaseMutex(mutex);
    os::CloseHandle(mutex);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("Unable to go live. Another instance is running"), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find(kSampleDevices[0]), std::string::npos) << "no hardware while offline\n" << run.Out;
}

TEST_F(GorvikInHost, APollFindsTheUnpluggedAdapterAndItsDevicesGo) {
    UseBench(BenchWith("\"ports\": [", "\"changes\": [{\"onPortScan\": 2, \"port\": \"USB0\", \"hardwarePresent\": false}],\n"
                                       "  \"ports\": ["));
    const TRun polled =
        Run({"--test-clock", "--run", "Gorvik:ShowDevicesView", "--advance", "10000", "--advance", "1000", "--idle", "1"});
    ASSERT_EQ(polled.ExitCode, 0) << polled.Out << polled.Err;
    EXPECT_EQ(polled.Out.find("Hard device KL3S400-4FG320C"), std::string::npos) << polled.Out;
}

TEST_F(GorvikInHost, AFlowRunOnTheFpgaCompilesSynthesizesAndBuilds) {
    const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--run",
                          "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--idle", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find(kFpgaFlowDone), std::string::npos)
        << run.Out;
    // The run ends with its summary dialog, which nobody answers here.
    EXPECT_NE(run.Out.find("Form \"Results Summary\" [closed]"), std::string::npos) << run.Out;
    ExpectTheFpgaFlowReported(run.Out);
}

// Without the HDL synthesizer the FPGA's compile cannot run: the flow fails with the reason in
// Messages and the command succeeds, as with any failed flow; the run's status says it failed.
TEST_F(GorvikInHost, AFlowThatCannotRunForWantOfTheSynthesizerFailsWithItsReason) {
    const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--run",
                          "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--idle", "1"},
                         InstallRootWithout("FaskGMKT.so"));
    EXPECT_EQ(run.ExitCode, 3) << run.Out << run.Err;
    EXPECT_EQ(run.Err.find("FlowAction|Action=CompileHardDeviceFileAndDownload failed"), std::string::npos)
        << "the command itself succeeded\n" << run.Err;
    EXPECT_NE(MessagesPanel(run.Out).find("\"Compile Bench\" cannot run: no output folder is known"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("Hard device KL3S400-4FG320C: Compile failed, Synthesize missing, Build missing"),
              std::string::npos)
        << run.Out;
}

// Two runs started together on separate benches do what a lone run does, each on its own files.
TEST_F(GorvikInHost, TwoRunsAtOnceOnSeparateBenchesDoWhatALoneRunDoes) {
    const fs::path second = Folder("second");
    MakeBench(second);
    const std::vector<std::string> flow = {"--run", "Gorvik:ShowDevicesView", "--run",
                                           "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--idle", "1"};
    const pid_t first = gorvik::e2e::StartProcess(HostArguments(Root(), flow), BenchEnvironment(Root()), Root());
    const pid_t other = gorvik::e2e::StartProcess(HostArguments(second, flow), BenchEnvironment(second), second);
    const TRun runs[] = {gorvik::e2e::FinishProcess(first, Root()), gorvik::e2e::FinishProcess(other, second)};
    const fs::path benches[] = {Root(), second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(benches[i].string());
        ASSERT_EQ(runs[i].ExitCode, 0) << runs[i].Out << runs[i].Err;
        EXPECT_NE(runs[i].Out.find(kFpgaFlowDone), std::string::npos)
            << runs[i].Out;
        ExpectTheFpgaFlowReported(runs[i].Out);
        for (const char* output : {"Bench/Out/Bench/Bench.FlwCmp", "Bench/Out/Bench/Bench.edf", "Soft/Out/Soft.hex"})
            EXPECT_TRUE(fs::exists(benches[i] / "designs" / output)) << output;
    }
}

TEST_F(GorvikInHost, AFailingDownloadIsReportedInMessagesAndItsSummary) {
    UseBench(BenchWith("\"vendorFlows\": { \"build\": {}, \"download\": {} }",
                       "\"vendorFlows\": { \"build\": {}, \"download\": { \"failure\": \"Cable lost\" } }"));
    const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--run",
                          "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--idle", "1"});
    const std::string messages = MessagesPanel(run.Out);
    EXPECT_NE(messages.find("Build done on Lumis-3 KL3S400"), std::string::npos) << run.Out;
    EXPECT_NE(messages.find("Program FPGA failed on Lumis-3 KL3S400: Cable lost"), std::string::npos) << run.Out;
    EXPECT_EQ(messages.find("Program FPGA done"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("  Program FPGA\n  --------------------------\n  Device     Lumis-3 KL3S400\n"
                           "  Result     Failed\n"),
              std::string::npos)
        << run.Out;
}

// ---- The download's result in the strip -------------------------------------------------------------

// A state glyph of the view as the build drew it (a 24-bit bitmap file): its pixels by position, the
// magenta ones being transparent.
struct TGlyph {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels; // 0xRRGGBB, row by row from the top
};
constexpr uint32_t kGlyphTransparent = 0xFF00FF;

TGlyph ReadBitmap(const std::string& file) {
    const std::string bytes = ReadAll(file);
    TGlyph glyph;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        ADD_FAILURE() << file << " is not a bitmap";
        return glyph;
    }
    const auto at = [&](size_t offset) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 3])) << 24;
    };
    const size_t data = at(10);
    glyph.Width = static_cast<int>(at(18));
    glyph.Height = static_cast<int>(at(22)); // bottom-up
    const size_t stride = (static_cast<size_t>(glyph.Width) * 3 + 3) & ~size_t(3);
    glyph.Pixels.resize(static_cast<size_t>(glyph.Width * glyph.Height));
    for (int y = 0; y < glyph.Height; ++y)
        for (int x = 0; x < glyph.Width; ++x) {
            const size_t p = data + static_cast<size_t>(glyph.Height - 1 - y) * stride + static_cast<size_t>(x) * 3;
            glyph.Pixels[static_cast<size_t>(y * glyph.Width + x)] = at(p) & 0xFFFFFF;
        }
    return glyph;
}

TGlyph ReadGlyph(const std::string& name) {
    return ReadBitmap(TestPath("GORVIK_VIEW_PICTURES") + "/" + name + ".bmp");
}

// The cell `index` of a strip of square cells side by side.
TGlyph Cell(const TGlyph& strip, int index) {
    TGlyph cell;
    cell.Width = cell.Height = strip.Height;
    if ((index + 1) * strip.Height > strip.Width) {
        ADD_FAILURE() << "the strip has no cell " << index;
        return {};
    }
    for (int y = 0; y < cell.Height; ++y)
        for (int x = 0; x < cell.Width; ++x)
            cell.Pixels.push_back(strip.Pixels[static_cast<size_t>(y * strip.Width + index * strip.Height + x)]);
    return cell;
}

// Where the picture shows the glyph's opaque pixels at or below the row `top`: the top left
// corners, row by row.
std::vector<std::pair<int, int>> FindGlyph(const os::gdi::TSurface& picture, const TGlyph& glyph, int top) {
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8)
                return false;
        return true;
    };
    std::vector<std::pair<int, int>> found;
    if (glyph.Width == 0)
        return found;
    for (int y = top; y + glyph.Height <= picture.Height(); ++y)
        for (int x = 0; x + glyph.Width <= picture.Width(); ++x) {
            bool all = true;
            for (int gy = 0; all && gy < glyph.Height; ++gy)
                for (int gx = 0; all && gx < glyph.Width; ++gx) {
                    const uint32_t want = glyph.Pixels[static_cast<size_t>(gy * glyph.Width + gx)];
                    all = want == kGlyphTransparent || near(picture.Get(x + gx, y + gy) & 0xFFFFFF, want);
                }
            if (all)
                found.emplace_back(x, y);
        }
    return found;
}

// How often the picture shows the glyph's opaque pixels at or below the row `top`.
int CountGlyph(const os::gdi::TSurface& picture, const TGlyph& glyph, int top) {
    return static_cast<int>(FindGlyph(picture, glyph, top).size());
}

// The FPGA's whole flow with its download, once succeeding, once failing at the download and once
// followed by a rescan of the ports (which resets the flows' results but not their outputs' states):
// the strip's download bar shows the download's state (the run leaves it in the library's one
// download flow of the device), and the Output text the view writes at close names for every bar
// the state its glyph shows.
TEST_F(GorvikInHost, EveryBarsStateShowsInTheStripAndTheViewsOutputAlike) {
    const std::string sample = ReadAll(TestPath("GORVIK_SAMPLE_BENCH"));
    const std::string failingDownload =
        BenchWith("\"vendorFlows\": { \"build\": {}, \"download\": {} }",
                  "\"vendorFlows\": { \"build\": {}, \"download\": { \"failure\": \"Cable lost\" } }");
    const std::vector<std::string> rescan = {"--run", "Gorvik:RunDiagnostic|Action=RefreshStatus"};
    // Every bar shows its state glyph: the three categories before the download are done (up to
    // date) in every run, the download bar shows the download's own state.
    const struct {
        const char* Name;
        std::string Bench;
        std::vector<std::string> After; // run after the flow
        int UpToDate, Failed;
        const char* Output;
    } cases[] = {
        {"done", sample, {}, 4, 0,
         "Hard device KL3S400-4FG320C: Compile up to date, Synthesize up to date, Build up to date, "
         "Program FPGA up to date\n"},
        {"failed", failingDownload, {}, 3, 1,
         "Hard device KL3S400-4FG320C: Compile up to date, Synthesize up to date, Build up to date, "
         "Program FPGA failed\n"},
        {"rescanned", sample, rescan, 4, 0,
         "Hard device KL3S400-4FG320C: Compile up to date, Synthesize up to date, Build up to date, "
         "Program FPGA up to date\n"},
    };
    // Below the status line, whose picture is the up-to-date glyph while the view is connected.
    constexpr int kRowsTop = 8 + 33 + 3;
    const TGlyph upToDate = ReadGlyph("IMAGE_UPTODATE");
    const TGlyph failed = ReadGlyph("IMAGE_FAILED");
    const TGlyph missing = ReadGlyph("IMAGE_MISSING");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UseBench(c.Bench);
        const fs::path shot = Folder("temp") / (std::string(c.Name) + ".png");
        std::vector<std::string> arguments = {"--run", "Gorvik:ShowDevicesView", "--run",
                                              "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload"};
        arguments.insert(arguments.end(), c.After.begin(), c.After.end());
        arguments.insert(arguments.end(),
                         {"--idle", "1", "--screenshot", shot.string(), "--screenshot-of", "DevicesView0"});
        const TRun run = Run(arguments);
        EXPECT_NE(run.Out.find(c.Output), std::string::npos) << run.Out;
        std::string error;
        const auto picture = os::gdi::ReadPng(shot.string(), &error);
        ASSERT_NE(picture, nullptr) << error << "\n" << run.Out << run.Err;
        EXPECT_EQ(CountGlyph(*picture, upToDate, kRowsTop), c.UpToDate);
        EXPECT_EQ(CountGlyph(*picture, failed, kRowsTop), c.Failed);
        EXPECT_EQ(CountGlyph(*picture, missing, kRowsTop), 0) << "a result the strip lost";
    }
}

// ---- The core grid's pictures ------------------------------------------------------------------------

// The core grid of the sample designs, tall enough for all its rows: each project shows the image
// of its document kind from the installation, each core the shared list's component image (20),
// and the core's open sub-project its project's image, in line with its sibling rows.
TEST_F(GorvikInHost, TheCoreGridShowsTheImagesOfItsProjectsAndCores) {
    const fs::path shot = Folder("temp") / "grid.png";
    const TRun run = Run({"--view-size", "800x1000", "--run", "Gorvik:ShowDevicesView", "--idle", "1",
                          "--screenshot", shot.string(), "--screenshot-of", "DevicesView0"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    std::string error;
    const auto picture = os::gdi::ReadPng(shot.string(), &error);
    ASSERT_NE(picture, nullptr) << error;
    const std::string images = TestPath("GORVIK_INSTALL_ROOT") + "/System/DocumentImages/";
    const auto fpgaProjects = FindGlyph(*picture, ReadBitmap(images + "FPGAPROJECT.bmp"), 0);
    const auto embeddedProjects = FindGlyph(*picture, ReadBitmap(images + "EMBEDDEDPROJECT.bmp"), 0);
    const auto cores = FindGlyph(*picture, Cell(ReadBitmap(TestPath("GORVIK_IMAGE_LIST")), 20), 0);
    // Bench.PrjFpg; Soft.PrjEmb open below its processor and as a project of its own.
    EXPECT_EQ(fpgaProjects.size(), 1u);
    ASSERT_EQ(embeddedProjects.size(), 2u);
    // CLK1, U_CLKGEN, U_LAX8, U_MEM8K, U_MEM32K and U_VRX4100A, and the processor's RAM_D, ROM_A and
    // ROM_B.
    ASSERT_EQ(cores.size(), 9u);
    const int subProjectLeft = std::max(embeddedProjects[0].first, embeddedProjects[1].first);
    const int deepestCoreLeft = std::max_element(cores.begin(), cores.end())->first;
    EXPECT_EQ(subProjectLeft, deepestCoreLeft) << "the sub-project's image lines up with its siblings'";
}

// The exit status and the error output say what happened in the run.
TEST_F(GorvikInHost, TheExitStatusSaysWhatHappened) {
    const std::vector<std::string> flow = {"--run", "Gorvik:ShowDevicesView", "--run",
                                           "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--idle", "1"};
    const std::string bench = (Root() / "bench.json").string();
    struct TCase {
        const char* Name;
        std::string Bench;           // the bench description's text; empty: the file is missing
        const char* MissingLibrary;  // left out of the installation's "System" folder, or nullptr
        std::vector<std::string> Arguments;
        int Status;
        std::vector<std::string> Said; // on the error output
    };
    const std::string sample = ReadAll(TestPath("GORVIK_SAMPLE_BENCH"));
    const TCase cases[] = {
        {"a flow that succeeds", sample, nullptr, flow, 0, {}},
        {"a failed build", sample, "FaskGMKT.so", flow, 3,
         {"gorvik-host: a flow failed at Compile Bench (1 Error(s))\n"}},
        {"a failed download",
         BenchWith("\"vendorFlows\": { \"build\": {}, \"download\": {} }",
                   "\"vendorFlows\": { \"build\": {}, \"download\": { \"failure\": \"Cable lost\" } }"),
         nullptr, flow, 3, {"gorvik-host: a flow failed at Program FPGA (Lumis-3 KL3S400)\n"}},
        {"a bench that is no JSON", "{\"ports\": [", nullptr, flow, 4,
         {"the bench description \"" + bench + "\" (GORVIK_BENCH) cannot be read: it is not a JSON document"}},
        {"a bench that is not there", "", nullptr, flow, 4,
         {"the bench description \"" + bench + "\" (GORVIK_BENCH) cannot be read: No such file or directory"}},
        {"an unknown process", sample, nullptr, {"--run", "Gorvik:ShowDevicesViews", "--run", "Gorvik:ShowDevicesView"},
         5, {"gorvik-host: Gorvik:ShowDevicesViews is unknown: the server \"Gorvik\" has no such process (it has "}},
        {"an unknown flow action", sample, nullptr,
         {"--run", "Gorvik:ShowDevicesView", "--run", "Gorvik:FlowAction|Action=RunAll", "--idle", "1"}, 1,
         {"gorvik-host: Gorvik:FlowAction|Action=RunAll failed, code 0x8000FFFF: The flow action \"RunAll\" is "
          "unknown; the flow actions are None, CompileHardDeviceFile, RebuildHardDeviceFile, "
          "CompileHardDeviceFileAndDownload, "}},
        {"an unknown device action", sample, nullptr,
         {"--run", "Gorvik:ShowDevicesView", "--run", "Gorvik:DeviceAction|Target=HardDevice|Index=1|Action=Reset",
          "--idle", "1"},
         1,
         {"gorvik-host: Gorvik:DeviceAction|Target=HardDevice|Index=1|Action=Reset failed, code 0x8000FFFF: The device "
          "action \"Reset\" is unknown; the device actions are None, PauseProcessor, ContinueProcessor, ",
          ", UpdateFirmware, ToggleFirmwareAutoUpdate.\n"}},
        {"an unknown device target", sample, nullptr,
         {"--run", "Gorvik:ShowDevicesView", "--run", "Gorvik:DeviceAction|Target=Board|Index=1|Action=UpdateFirmware",
          "--idle", "1"},
         1,
         {"gorvik-host: Gorvik:DeviceAction|Target=Board|Index=1|Action=UpdateFirmware failed, code 0x8000FFFF: The "
          "target \"Board\" is unknown; the targets are None, SoftDevice, HardDevice, SoftChain, HardChain, "
          "BoardDevice, BoardChain.\n"}},
        {"an unknown diagnostic", sample, nullptr, {"--run", "Gorvik:RunDiagnostic|Action=ScanEverything", "--idle", "1"},
         1,
         {"gorvik-host: Gorvik:RunDiagnostic|Action=ScanEverything failed, code 0x8000FFFF: The diagnostic action "
          "\"ScanEverything\" is unknown; the diagnostic actions are None, ScanFpgaChain, ScanNexusChain, "
          "ScanTreskelChain, TestCableConnections, ParallelPortDebugger, RefreshStatus.\n"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Folder("install"));
        if (c.Bench.empty())
            fs::remove(bench);
        else
            UseBench(c.Bench);
        const TRun run = c.MissingLibrary ? Run(c.Arguments, InstallRootWithout(c.MissingLibrary)) : Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.Status) << run.Out << run.Err;
        for (const std::string& said : c.Said)
            EXPECT_NE(run.Err.find(said), std::string::npos) << said << "\n---\n" << run.Err;
        if (c.Status == 0) {
            EXPECT_EQ(run.Err.find("a flow failed"), std::string::npos) << run.Err;
        } else if (c.Status == 4) {
            EXPECT_EQ(run.Out, "") << "nothing runs on a bench that cannot be read";
        } else if (c.Status == 5) {
            EXPECT_NE(run.Out.find("Port USB JTAG Adapter (TR2)"), std::string::npos)
                << "the rest of the command line runs\n" << run.Out;
        }
    }
}

TEST_F(GorvikInHost, ClosingSavesTheSettingsAndTheNextRunReadsThemBack) {
    const TRun first = Run({"--idle", "1"});
    ASSERT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    const std::string settings = ReadAll(Folder("settings") / "Options" / "Gorvik.ini");
    EXPECT_NE(settings.find("PortID=USB0"), std::string::npos) << settings;
    EXPECT_NE(settings.find("BoardDeviceName0=TR2_CONTROLLER"), std::string::npos) << settings;

    // With the adapter unplugged only the stored devices can show on its port.
    UseBench(BenchWith(kAdapter, kAdapter + " \"connected\": false,"));
    const TRun second = Run({"--run", "Gorvik:ShowDevicesView", "--idle", "1"});
    ASSERT_EQ(second.ExitCode, 0) << second.Out << second.Err;
    EXPECT_NE(second.Out.find(kSampleDevices[0]), std::string::npos) << second.Out;
}

// The filter expressions kept as text files are read from the settings folder the host was
// given, not from the operating system's per-user folder, and are saved with the host's options.
TEST_F(GorvikInHost, TheFilterExpressionsComeFromTheHostsSettingsFolder) {
    WriteAll(Folder("settings") / "GorvikRecentFilters.Txt", "IsBoard\nAnd Name = 'TR2'\n\n");
    WriteAll(Folder("settings") / "GorvikFavoriteFilters.Txt", "IsSoftDevice\n\n");
    fs::create_directories(Folder("appdata") / "Veltrane2004");
    WriteAll(Folder("appdata") / "Veltrane2004" / "GorvikRecentFilters.Txt", "FromTheSystemProfile\n\n");

    const TRun run = Run({"--idle", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    const std::string settings = ReadAll(Folder("settings") / "Options" / "Gorvik.ini");
    struct TCase {
        const char* Line;
        bool Present;
    };
    for (const TCase& expected : {TCase{"RecentExpression2=IsBoard|And Name = 'TR2'", true},
                                  TCase{"FavoriteExpression1=IsSoftDevice", true},
                                  TCase{"FromTheSystemProfile", false}})
        EXPECT_EQ(settings.find(expected.Line) != std::string::npos, expected.Present) << expected.Line << "\n---\n"
                                                                                       << settings;
}

// The run says in its Output panel that it found no hardware, once, with or without the view.
TEST_F(GorvikInHost, AnUnpluggedAdapterWithoutStoredSettingsShowsNoDevicesAndSaysSo) {
    UseBench(BenchWith(kAdapter, kAdapter + " \"connected\": false,"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--run", "Gorvik:ShowDevicesView", "--idle", "1"},
          std::vector<std::string>{"--run", "Gorvik:RunDiagnostic|Action=ScanFpgaChain", "--idle", "1"}}) {
        SCOPED_TRACE(arguments[1]);
        const TRun run = Run(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Out.find("Board TR2_CONTROLLER"), std::string::npos) << run.Out;
        const std::string told = "\n  No devices found: no JTAG port has hardware connected\n";
        const size_t at = run.Out.find(told);
        EXPECT_NE(at, std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find("No devices found", at + told.size()), std::string::npos) << "said once\n" << run.Out;
    }
    UseBench(ReadAll(TestPath("GORVIK_SAMPLE_BENCH")));
    const TRun plugged = Run({"--run", "Gorvik:ShowDevicesView", "--idle", "1"});
    ASSERT_EQ(plugged.ExitCode, 0) << plugged.Out << plugged.Err;
    EXPECT_EQ(plugged.Out.find("No devices found"), std::string::npos) << plugged.Out;
}

// The sample bench with other ports in place of its adapter.
std::string BenchWithPorts(const std::string& ports) {
    const std::string bench = ReadAll(TestPath("GORVIK_SAMPLE_BENCH"));
    const size_t at = bench.find("\"ports\": [");
    EXPECT_NE(at, std::string::npos) << "the sample bench has no ports";
    return bench.substr(0, at) + "\"ports\": [" + ports + "]\n}\n";
}

// An adapter that is plugged in but finds nothing on its chains is named in the Output panel's line,
// which says so, once (an unplugged one keeps the line that no port has hardware connected).
TEST_F(GorvikInHost, AConnectedAdapterWithNothingOnItsChainsIsNamedInTheOutput) {
    const struct {
        const char* Name;
        std::string Bench;
        const char* Told;
    } cases[] = {
        {"no board answers", BenchWith(kAdapter, kAdapter + " \"hardwarePresent\": false,"),
         "No devices found: the JTAG port \"USB JTAG Adapter (TR2)\" is connected but has no device on its chains"},
        {"empty chains", BenchWithPorts("{\"id\": \"USB0\", \"description\": \"USB JTAG Adapter (TR2)\"}"),
         "No devices found: the JTAG port \"USB JTAG Adapter (TR2)\" is connected but has no device on its chains"},
        {"two adapters, one unplugged",
         BenchWithPorts("{\"id\": \"USB0\", \"description\": \"USB JTAG Adapter (TR2)\", \"hardwarePresent\": false},"
                        "{\"id\": \"USB1\", \"description\": \"Lab Adapter\", \"connected\": false}"),
         "No devices found: the JTAG port \"USB JTAG Adapter (TR2)\" is connected but has no device on its chains"},
        {"two adapters, both empty",
         BenchWithPorts("{\"id\": \"USB0\", \"description\": \"USB JTAG Adapter (TR2)\"},"
                        "{\"id\": \"USB1\", \"description\": \"Lab Adapter\"}"),
         "No devices found: the JTAG ports \"USB JTAG Adapter (TR2)\", \"Lab Adapter\" are connected but have no "
         "device on their chains"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UseBench(c.Bench);
        const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--idle", "1"});
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        const std::string told = std::string("\n  ") + c.Told + "\n";
        const size_t at = run.Out.find(told);
        EXPECT_NE(at, std::string::npos) << run.Out;
        EXPECT_EQ(run.Out.find("No devices found"), at + 3) << "said once\n" << run.Out;
        EXPECT_EQ(run.Out.find("No devices found", at + told.size()), std::string::npos) << "said once\n" << run.Out;
    }
}

// A view larger than the host's usual 1024x768 main window: the screen grows to hold it, so no
// part of its picture is cut off in black.
TEST_F(GorvikInHost, AViewLargerThanTheUsualScreenIsDrawnWhole) {
    const fs::path shot = Folder("temp") / "large.png";
    const TRun run = Run({"--view-size", "1800x1000", "--run", "Gorvik:ShowDevicesView", "--idle", "1",
                          "--screenshot", shot.string(), "--screenshot-of", "DevicesView0"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    std::string error;
    const auto picture = os::gdi::ReadPng(shot.string(), &error);
    ASSERT_NE(picture, nullptr) << error;
    ASSERT_EQ(picture->Width(), 1800);
    ASSERT_EQ(picture->Height(), 1000);
    size_t beyond = 0, black = 0;
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            if (x >= 1024 || y >= 768) {
                ++beyond;
                black += (picture->Get(x, y) & 0xFFFFFF) == 0;
            }
    EXPECT_LT(black, beyond / 20) << black << " of " << beyond << " pixels beyond 1024x768 are black";
}

TEST_F(GorvikInHost, InTestModeAnErrorDialogIsPrintedAndEndsTheRun) {
    // The registry's machine hive with the test-mode key.
    WriteAll(Folder("registry") / "HKEY_LOCAL_MACHINE.hive",
             "GORVIK-REGISTRY 1\nkey \"Software\" \"Veltrane\" \"TestMode\"\n");
    const TRun run = Run({"--run", "Gorvik:ProgramFirmware|FileName=missing.hex"});
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("ShowDialogWithCaption with"), std::string::npos) << run.Out;
}

// ---- The Devices view on the screen ----------------------------------------------------------------

struct TViewPicture {
    const char* Name;
    const char* Golden;                 // in tests/fixtures/views
    std::vector<std::string> Arguments; // before the screenshot's
    bool Unplugged;                     // the adapter is not connected
    bool Mismatched = false;            // the design declares only the processor of the soft chain
};

// The core grid's rows and the frame's border below them.
constexpr int kGridRowsHeight = 8 + 100 - 20;

class DevicesViewOnScreen : public GorvikInHost, public ::testing::WithParamInterface<TViewPicture> {};

// What the host's screen shows of the view, against its golden picture (GORVIK_UPDATE_GOLDEN=1
// writes the picture anew). The texts come from the machine's fonts, so a little difference per
// channel is allowed.
TEST_P(DevicesViewOnScreen, LooksAsItsGoldenPicture) {
    const TViewPicture& c = GetParam();
    if (c.Unplugged)
        UseBench(BenchWith(kAdapter, kAdapter + " \"connected\": false,"));
    if (c.Mismatched)
        fs::copy(TestPath("GORVIK_FIXTURES") + "/e2e/soft-chain-mismatch", Folder("designs"),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path shot = Folder("temp") / "view.png";
    std::vector<std::string> arguments = c.Arguments;
    arguments.insert(arguments.end(), {"--screenshot", shot.string(), "--screenshot-of", "DevicesView0"});
    const TRun run = Run(arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    std::string error;
    const auto actual = os::gdi::ReadPng(shot.string(), &error);
    ASSERT_NE(actual, nullptr) << error;
    // The core grid's rows show the folders of the designs, which lie in this test's temporary
    // folder: they are left out, the grid's 100 pixels at the bottom keeping only their headers.
    for (int y = actual->Height() - kGridRowsHeight; y < actual->Height(); ++y)
        for (int x = 0; x < actual->Width(); ++x)
            actual->Set(x, y, 0xFFFFFFFF);
    const std::string golden = TestPath("GORVIK_FIXTURES") + "/views/" + c.Golden;
    const auto result = os::gdi::CompareWithGolden(*actual, golden, 24,
                                                   ::testing::TempDir() + "diff_" + std::string(c.Golden));
    EXPECT_TRUE(result.Matches) << c.Golden << ": " << result.Message;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, DevicesViewOnScreen,
    ::testing::Values(
        // The adapter's port with its board, hard devices, flow strip and soft cores.
        TViewPicture{"SampleBench",
                     "devices_view_sample.png",
                     {"--run", "Gorvik:ShowDevicesView", "--idle", "1"},
                     false},
        // Live mode off with the view's choice: the virtual port alone.
        TViewPicture{"LiveOff",
                     "devices_view_live_off.png",
                     {"--run", "Gorvik:ShowDevicesView", "--run",
                      "Gorvik:VisiblePorts|_Value_=Virtual Device List", "--idle", "1"},
                     false},
        // No hardware: the placeholder row.
        TViewPicture{"NoHardware",
                     "devices_view_no_hardware.png",
                     {"--run", "Gorvik:ShowDevicesView", "--idle", "1"},
                     true},
        // A soft chain that the selected project does not declare: the port row warns.
        TViewPicture{"SoftChainMismatch",
                     "devices_view_mismatch.png",
                     {"--run", "Gorvik:ShowDevicesView", "--idle", "1"},
                     false,
                     true},
        // A window narrower than the row: the row area scrolls sideways above the core grid.
        TViewPicture{"NarrowWindow",
                     "devices_view_narrow.png",
                     {"--view-size", "480x600", "--run", "Gorvik:ShowDevicesView", "--idle", "1"},
                     false}),
    [](const ::testing::TestParamInfo<TViewPicture>& info) { return std::string(info.param.Name); });

// --form-pictures writes each form the run shows as it appears, named after its caption: the
// results summary of the flow run and the first step of the board's firmware update wizard.
TEST_F(GorvikInHost, EachFormTheRunShowsIsWrittenAsAPictureNamedAfterItsCaption) {
    const fs::path forms = Folder("forms");
    const TRun run = Run({"--form-pictures", forms.string(), "--run", "Gorvik:ShowDevicesView", "--run",
                          "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--run",
                          "Gorvik:DeviceAction|Target=BoardDevice|Index=1|Action=UpdateFirmware", "--idle", "1"});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    struct TCase {
        std::string Caption;
        const char* File;
    };
    const TCase cases[] = {{"Results Summary", "Results-Summary.png"},
                           {"Automatic Firmware Update", "Automatic-Firmware-Update.png"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        const fs::path file = forms / c.File;
        const size_t pictured = run.Out.find("Picture \"" + c.Caption + "\": " + file.string() + "\n");
        EXPECT_NE(pictured, std::string::npos) << run.Out;
        EXPECT_LT(pictured, run.Out.find("Form \"" + c.Caption + "\" [closed]")) << "pictured before it was closed";
        std::string error;
        const auto picture = os::gdi::ReadPng(file.string(), &error);
        ASSERT_NE(picture, nullptr) << error;
        // Drawn before it was pictured: far more than a frame's few colours.
        std::set<uint32_t> colours;
        for (int y = 0; y < picture->Height(); y += 2)
            for (int x = 0; x < picture->Width(); x += 2)
                colours.insert(picture->Get(x, y) & 0xFFFFFF);
        EXPECT_GT(colours.size(), 16u);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(forms), fs::directory_iterator()), 2) << "one picture a form";
}

TEST_F(GorvikInHost, ScriptsRunShowsTheSampleBenchAndTheFlowsResult) {
    // The script runs on the build folder of this test program, with a bench folder of its own.
    const TRun run = Spawn({TestPath("GORVIK_SCRIPTS_RUN"), "--no-setup"},
                           {"BUILD_DIR=" + TestPath("GORVIK_BUILD_DIR"), "BENCH_DIR=" + Folder("bench").string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    for (const std::string& rows : kSampleDevices)
        EXPECT_NE(run.Out.find(rows), std::string::npos) << rows << "\n---\n" << run.Out;
    EXPECT_NE(run.Out.find(kFpgaFlowDone), std::string::npos) << run.Out;
    ExpectTheFpgaFlowReported(run.Out);
}

// The command lines of the "Examples" of gorvik-host --help, each joined from its continued lines.
std::vector<std::string> HelpExamples(const std::string& help) {
    std::vector<std::string> examples;
    const size_t begin = help.find("\nExamples, in the checkout once scripts/run has built into build/:\n");
    EXPECT_NE(begin, std::string::npos) << help;
    if (begin == std::string::npos)
        return examples;
    std::istringstream lines(help.substr(help.find('\n', begin + 1) + 1));
    std::string line;
    bool continued = false;
    while (std::getline(lines, line) && !line.empty()) {
        const bool command = line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ';
        if (continued)
            examples.back() += ' ' + line.substr(line.find_first_not_of(' '));
        else if (command)
            examples.push_back(line.substr(2));
        else
            continue;
        continued = !examples.back().empty() && examples.back().back() == '\\';
        if (continued)
            examples.back().pop_back();
    }
    return examples;
}

// What gorvik-host --help shows as examples runs as shown and succeeds: the --run example after
// the Devices view, and each command line of "Examples" in a checkout of this build (its settings
// folder made a test's own, and scripts/run given --no-setup).
TEST_F(GorvikInHost, TheHelpsExamplesRunAndSucceed) {
    const TRun help = Spawn({TestPath("GORVIK_HOST_EXECUTABLE"), "--help"});
    ASSERT_EQ(help.ExitCode, 0);
    const std::regex runExample(R"re(--run "(Gorvik:[^"]+)")re");
    size_t runs = 0;
    for (auto match = std::sregex_iterator(help.Out.begin(), help.Out.end(), runExample);
         match != std::sregex_iterator(); ++match, ++runs) {
        SCOPED_TRACE((*match)[1].str());
        const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--run", (*match)[1].str(), "--idle", "1"});
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    }
    EXPECT_GT(runs, 0u) << help.Out;

    const fs::path checkout = Folder("checkout");
    fs::create_directories(checkout);
    const fs::path examples = fs::path(TestPath("GORVIK_SAMPLE_BENCH")).parent_path().parent_path();
    fs::create_directory_symlink(TestPath("GORVIK_BUILD_DIR"), checkout / "build");
    fs::create_directory_symlink(examples, checkout / "examples");
    fs::create_directory_symlink(fs::path(TestPath("GORVIK_SCRIPTS_RUN")).parent_path(), checkout / "scripts");
    const std::vector<std::string> lines = HelpExamples(help.Out);
    EXPECT_GE(lines.size(), 3u) << help.Out;
    for (std::string line : lines) {
        SCOPED_TRACE(line);
        for (size_t at; (at = line.find("/tmp/gorvik-settings")) != std::string::npos;)
            line.replace(at, 20, Folder("settings").string());
        if (line.rfind("scripts/run", 0) == 0)
            line += " --no-setup";
        const TRun run = Spawn({"/bin/bash", "-c", "cd \"$1\" && eval \"$2\"", "example", checkout.string(), line},
                               {"BUILD_DIR=" + TestPath("GORVIK_BUILD_DIR"), "BENCH_DIR=" + Folder("bench").string()});
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Err.find(" failed"), std::string::npos) << run.Err;
    }
}

// Two runs of scripts/run started together in one session (the session's runtime folder, none
// named for Gorvik), each on a bench of its own: each keeps its ports in its own bench, so both go
// live on their simulated hardware and run the flow.
TEST_F(GorvikInHost, TwoScriptRunsAtOnceInOneSessionBothGoLive) {
    const fs::path session = Folder("session");
    fs::create_directories(session);
    auto userEnvironment = [&](const fs::path& user) {
        for (const char* folder : {"registry", "temp", "appdata", "localdata", "commondata"})
            fs::create_directories(user / folder);
        std::vector<std::string> environment =
            gorvik::e2e::EnvironmentWithout({"GORVIK_", "BUILD_DIR=", "BENCH_DIR=", "XDG_RUNTIME_DIR="});
        for (const std::string& entry :
             {"BUILD_DIR=" + TestPath("GORVIK_BUILD_DIR"), "BENCH_DIR=" + (user / "bench").string(),
              "XDG_RUNTIME_DIR=" + session.string(), "GORVIK_REGISTRY_ROOT=" + (user / "registry").string(),
              "GORVIK_TEMP_DIR=" + (user / "temp").string(), "GORVIK_SPECIAL_FOLDER_26=" + (user / "appdata").string(),
              "GORVIK_SPECIAL_FOLDER_28=" + (user / "localdata").string(),
              "GORVIK_SPECIAL_FOLDER_35=" + (user / "commondata").string()})
            environment.push_back(entry);
        return environment;
    };
    const fs::path users[] = {Folder("one"), Folder("two")};
    const std::vector<std::string> argv = {TestPath("GORVIK_SCRIPTS_RUN"), "--no-setup"};
    const pid_t first = gorvik::e2e::StartProcess(argv, userEnvironment(users[0]), users[0]);
    const pid_t second = gorvik::e2e::StartProcess(argv, userEnvironment(users[1]), users[1]);
    const TRun runs[] = {gorvik::e2e::FinishProcess(first, users[0]), gorvik::e2e::FinishProcess(second, users[1])};
    for (const TRun& run : runs) {
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Out.find("Unable to go live"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(kSampleDevices[0]), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find(kFpgaFlowDone), std::string::npos)
            << run.Out;
    }
}

// ---- Settings at close -------------------------------------------------------------------------

// A settings folder whose options cannot be written (a plain file named Options): the close tells
// the user and the run ends normally, with the panels printed.
TEST_F(GorvikInHost, OptionsThatCannotBeWrittenAreToldAndTheRunEndsNormally) {
    fs::remove_all(Folder("settings") / "Options");
    WriteAll(Folder("settings") / "Options", "not a folder\n");
    const TRun run = Run({"--run", "Gorvik:ShowDevicesView", "--idle", "1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("could not be saved"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Messages:\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Output:\n"), std::string::npos) << run.Out;
}

// A registry that cannot keep the size and place of a form the run closes: a registry folder that
// cannot be made is told in the close's one box, naming the folder and the cause; a folder where
// the registry's file should be is set aside at the first close with one line naming both, and
// the place is kept, then and at every later close, without a box.
TEST_F(GorvikInHost, ARegistryThatCannotKeepAFormsPlaceSaysWhatAndWhere) {
    const std::vector<std::string> closeAForm = {"--run", "Gorvik:ShowDevicesView", "--run",
                                                 "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload", "--idle",
                                                 "1"};
    const fs::path plain = Folder("plain");
    WriteAll(plain, "a file, not a folder");
    std::vector<std::string> environment = Environment();
    for (std::string& entry : environment)
        if (entry.starts_with("GORVIK_REGISTRY_ROOT="))
            entry = "GORVIK_REGISTRY_ROOT=" + (plain / "registry").string();
    const TRun blocked = gorvik::e2e::RunProcess(HostCommand(closeAForm), environment, Root());
    ASSERT_EQ(blocked.ExitCode, 0) << blocked.Out << blocked.Err;
    EXPECT_NE(blocked.Out.find(
                  "Message box \"Error\": The size and place of the window \"Results Summary\" could not be "
                  "saved: "
                  "The registry folder \"" +
                  (plain / "registry").string() + "\" cannot be made: \"" + plain.string() +
                  "\" is a file, not a folder. [ok]\n"),
              std::string::npos)
        << blocked.Out;

    const fs::path hive = Folder("registry") / "HKEY_CURRENT_USER.hive";
    fs::create_directories(hive / "inside");
    const std::string report = "The registry hive " + hive.string() + " cannot be read; it is kept as " +
                               hive.string() + ".unreadable-";
    for (const int reports : {1, 0}) {
        const TRun run = Run(closeAForm);
        ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Out.find("Message box"), std::string::npos) << run.Out;
        const size_t at = run.Err.find(report);
        EXPECT_EQ(at != std::string::npos, reports == 1) << run.Err;
        EXPECT_EQ(run.Err.find(report, at == std::string::npos ? 0 : at + 1), std::string::npos) << "once";
        EXPECT_NE(ReadAll(hive).find("\"TFlowSummaryForm\""), std::string::npos) << "the place is kept";
    }
}

// The sections of an options file with their key names, sections and keys in upper case.
std::map<std::string, std::set<std::string>> SectionsOf(const std::string& text) {
    std::map<std::string, std::set<std::string>> sections;
    std::istringstream lines(text);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return std::toupper(c); });
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            sections[section];
        } else if (const size_t at = line.find('='); at != std::string::npos && !section.empty()) {
            sections[section].insert(line.substr(0, at));
        }
    }
    return sections;
}

// gorvik-host killed at each temporary file and each replacement of its options file while it
// closes: every section is left as it was before the close or as a whole close writes it, no key
// the file held is lost, a whole close writes every key of "General", and the next close removes
// the temporary files the killed ones left.
TEST_F(GorvikInHost, KilledWhileSavingTheOptionsLeavesEverySectionWhole) {
    const fs::path options = Folder("settings") / "Options" / "Gorvik.ini";
    // Two starts: the fresh file with the firmware feed alone, and the file a whole close wrote.
    std::vector<std::string> starts{ReadAll(options)};
    const TRun whole = Run({"--idle", "1"});
    ASSERT_EQ(whole.ExitCode, 0) << whole.Out << whole.Err;
    starts.push_back(ReadAll(options));
    for (const char* key : {"WASLIVEATSHUTDOWN", "LIVEATSTARTUP", "CHECKUSBDRIVER", "FIRMWAREPROVIDERLIST"})
        EXPECT_TRUE(SectionsOf(starts[1]).at("GENERAL").count(key)) << key << "\n" << starts[1];
    for (const std::string& start : starts)
        KillWhileSavingFrom(start);
}

void GorvikInHost::KillWhileSavingFrom(const std::string& start) const {
    const fs::path options = Folder("settings") / "Options" / "Gorvik.ini";
    WriteAll(options, start);
    const TRun whole = Run({"--idle", "1"});
    ASSERT_EQ(whole.ExitCode, 0) << whole.Out << whole.Err;
    const auto before = SectionsOf(start);
    const auto after = SectionsOf(ReadAll(options));
    bool finishedFirst = false;
    for (int killAt = 1; !finishedFirst; ++killAt) {
        SCOPED_TRACE("killed at event " + std::to_string(killAt) + " of a close from\n" + start);
        const std::string seeded = start;
        ASSERT_LE(killAt, 20) << "the close never ends";
        WriteAll(options, seeded);
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, options.parent_path().c_str(), IN_MOVED_TO | IN_CREATE), 0);
        std::vector<std::string> argv = HostCommand({"--idle", "1"});
        std::vector<std::string> environment = Environment();
        std::vector<char*> args, env;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (std::string& e : environment)
            env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Each temporary file made for the options and each replacement of the file is one event;
        // the host dies at the chosen one.
        int events = 0;
        int status = 0;
        bool killed = false;
        while (waitpid(child, &status, WNOHANG) == 0) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len > 0 ? event->name : "";
                const bool replaced = (event->mask & IN_MOVED_TO) && name == "Gorvik.ini";
                const bool temporary = (event->mask & IN_CREATE) && name.starts_with("Gorvik.ini.tmp");
                if ((replaced || temporary) && ++events == killAt && !killed) {
                    kill(child, SIGKILL);
                    killed = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        close(watch);
        finishedFirst = !killed;
        const auto left = SectionsOf(ReadAll(options));
        for (const auto& [section, keys] : left) {
            const bool asBefore = before.count(section) && before.at(section) == keys;
            const bool asAfter = after.count(section) && after.at(section) == keys;
            EXPECT_TRUE(asBefore || asAfter) << "section " << section << " torn\n" << ReadAll(options);
        }
        for (const auto& [section, keys] : before)
            for (const std::string& key : keys)
                EXPECT_TRUE(left.count(section) && left.at(section).count(key))
                    << section << " " << key << " lost\n"
                    << ReadAll(options);
    }
    // The close that finished took the options' lock after every killed one: no temporary file of
    // theirs is left.
    for (const fs::directory_entry& entry : fs::directory_iterator(options.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("Gorvik.ini.tmp"))
            << entry.path() << " is left by a killed close";
}

} // namespace
