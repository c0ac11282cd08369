// Ctrl-C in gorvik-host with the plug-in on the sample bench: the run closes down as closing the
// host would, printing the panels and saving the settings, and says that it was interrupted.
#include <gtest/gtest.h>
#include "ProcessRun.h"
#include "common/TestPaths.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using gorvik::test::TestPath;

class InterruptedRun : public ::testing::Test {
protected:
    // The sample designs are copied into the temporary tree, and the runs get this copy as their
    // workspace.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gorvik-interrupt-e2e-XXXXXX").string();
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

    // The interrupted run and the follow-up run both use this environment, so they see the same
    // registry, folders and bench description.
    std::vector<std::string> Environment() const {
        std::vector<std::string> environment = gorvik::e2e::EnvironmentWithout({"GORVIK_"});
        environment.push_back("GORVIK_REGISTRY_ROOT=" + (FRoot / "registry").string());
        environment.push_back("GORVIK_RUNTIME_DIR=" + (FRoot / "run").string());
        environment.push_back("GORVIK_TEMP_DIR=" + (FRoot / "temp").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_26=" + (FRoot / "appdata").string());
        environment.push_back("GORVIK_BENCH=" + TestPath("GORVIK_SAMPLE_BENCH"));
        return environment;
    }

    // The host is given the install root and loads the plug-in by its name, "Gorvik".
    std::vector<std::string> HostLine(std::vector<std::string> more) const {
        std::vector<std::string> argv = {TestPath("GORVIK_HOST_EXECUTABLE"), "--root", TestPath("GORVIK_INSTALL_ROOT"),
                                         "--settings", (FRoot / "settings").string(), "--workspace",
                                         (FRoot / "designs").string(), "--plugin", "Gorvik"};
        argv.insert(argv.end(), more.begin(), more.end());
        return argv;
    }

    fs::path FRoot;
};

// Whether a file appears in the folder within the time given (in tenths of a second).
bool FileAppears(const fs::path& folder, int tenths) {
    // The folder is polled every 100 ms, and the function returns as soon as it exists and holds
    // anything. At 600 tenths that is up to 60 seconds. exists is checked first because is_empty
    // reports an error on a missing path.
    for (int i = 0; i < tenths; ++i) {
        if (fs::exists(folder) && !fs::is_empty(folder))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST_F(InterruptedRun, CtrlCClosesDownPrintingThePanelsAndSavingTheSettings) {
    // --wait 120000 keeps the host in its loop long enough to be interrupted. The process is
    // spawned here so the test holds its id for kill.
    std::vector<std::string> argv = HostLine({"--run", "Gorvik:ShowDevicesView", "--wait", "120000"});
    std::vector<std::string> environment = Environment();
    std::vector<char*> args, env;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    // These are the same file names RunProcess uses in FRoot. The follow-up run at the end
    // overwrites them, so the interrupted run's output is read before that run starts.
    const fs::path out = FRoot / "stdout.txt", err = FRoot / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    // posix_spawn does not search PATH, so args[0] has to be the host's full path, as TestPath
    // gives it.
    ASSERT_EQ(posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The plug-in holds the JTAG ports once it is live; the interrupt comes during start-up, the
    // view or the wait.
    const bool live = FileAppears(FRoot / "run", 600);
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(live) << gorvik::e2e::ReadAll(err);
    // The host must end by exiting on its own after handling the interrupt, not be killed by the
    // signal, and report 130.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string printed = gorvik::e2e::ReadAll(out);
    EXPECT_NE(printed.find("Output:"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Status bar:"), std::string::npos) << printed;
    EXPECT_NE(gorvik::e2e::ReadAll(err).find("interrupted"), std::string::npos);

    // The settings were saved as at a normal close, and the next run reads them.
    const std::string options = gorvik::e2e::ReadAll(FRoot / "settings" / "Options" / "Gorvik.ini");
    // This value in the plug-in's options file is what the check expects a normal close-down to
    // have saved.
    EXPECT_NE(options.find("WasLiveAtShutdown=1"), std::string::npos) << options;
    // The follow-up run has no --wait, so it ends by itself. Its port line shows that it started
    // from the saved settings.
    const auto next = gorvik::e2e::RunProcess(HostLine({"--run", "Gorvik:ShowDevicesView"}), Environment(), FRoot);
    EXPECT_EQ(next.ExitCode, 0) << next.Err;
    EXPECT_NE(next.Out.find("Port USB JTAG Adapter (TR2)"), std::string::npos) << "the next run starts on the saved settings";
}

} // namespace
