// The installed tree: `cmake --install` builds and lays out the host, the plug-in and the companion
// libraries as the build's installation folder is laid out, and the tree runs wherever it is moved.
#include <gtest/gtest.h>
#include "ProcessRun.h"
#include "common/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gorvik::test::TestPath;

class InstalledTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gorvik-install-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FRoot = pattern;
        for (const char* folder : {"registry", "run", "temp", "appdata", "settings"})
            fs::create_directories(FRoot / folder);
        fs::copy(TestPath("GORVIK_SAMPLE_DESIGNS"), FRoot / "designs", fs::copy_options::recursive);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }

    gorvik::e2e::TRun Run(std::vector<std::string> argv, std::vector<std::string> extra = {}) const {
        std::vector<std::string> environment = gorvik::e2e::EnvironmentWithout({"GORVIK_"});
        environment.insert(environment.end(), extra.begin(), extra.end());
        return gorvik::e2e::RunProcess(std::move(argv), std::move(environment), FRoot);
    }

    fs::path FRoot;
};

TEST_F(InstalledTree, RunsTheSampleBenchAfterBeingMoved) {
    // A build of only some of the installation's targets (scripts/run once built the host, the
    // plug-in and the JTAG companions alone) lacks the help engines: the install builds them.
    const fs::path builtSystem = fs::path(TestPath("GORVIK_BUILD_DIR")) / "gorvik" / "System";
    for (const char* engine : {"HHCtrl.so", "WinHelp.so"})
        fs::remove(builtSystem / engine);
    const fs::path installed = FRoot / "installed";
    const auto install = Run({TestPath("GORVIK_CMAKE"), "--install", TestPath("GORVIK_BUILD_DIR"), "--prefix",
                              installed.string()});
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    for (const char* file : {"gorvik-host", "Plugins/Gorvik.so", "Plugins/Gorvik.server", "System/OblenVaskor.so",
                             "System/HHCtrl.so", "System/WinHelp.so", "System/DocumentImages/FPGAPROJECT.bmp",
                             "Library/libgorvik_os.so", "Library/libgorvik_presenter.so",
                             "Library/libgorvik_internet.so"})
        EXPECT_TRUE(fs::exists(installed / file)) << file;
    for (const char* engine : {"HHCtrl.so", "WinHelp.so"})
        EXPECT_TRUE(fs::exists(builtSystem / engine)) << engine << " is built again in the build's tree";
    EXPECT_FALSE(fs::exists(installed / "Plugins" / "TestPlugin.so")) << "the tests' own plug-in stays out";

    // Nothing of the build tree is needed any more: the tree runs from another place, with no
    // installation root given.
    const fs::path moved = FRoot / "moved";
    fs::rename(installed, moved);
    const auto run = Run({(moved / "gorvik-host").string(), "--settings", (FRoot / "settings").string(),
                          "--workspace", (FRoot / "designs").string(), "--plugin", "Gorvik", "--run",
                          "Gorvik:ShowDevicesView", "--idle", "2"},
                         {"GORVIK_REGISTRY_ROOT=" + (FRoot / "registry").string(),
                          "GORVIK_RUNTIME_DIR=" + (FRoot / "run").string(),
                          "GORVIK_TEMP_DIR=" + (FRoot / "temp").string(),
                          "GORVIK_SPECIAL_FOLDER_26=" + (FRoot / "appdata").string(),
                          "GORVIK_BENCH=" + TestPath("GORVIK_SAMPLE_BENCH")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err.find("Gorvik.so: start of"), std::string::npos) << "every unit of the plug-in starts\n" << run.Err;
    EXPECT_NE(run.Out.find("Port USB JTAG Adapter (TR2)"), std::string::npos) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("Board TR2_CONTROLLER"), std::string::npos) << run.Out;
}

} // namespace
