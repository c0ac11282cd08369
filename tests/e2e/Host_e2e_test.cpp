// gorvik-host as the user runs it: a process with a command line, loading a test plug-in,
// running its commands, delivering notifications and idle calls, storing options between runs.
#include <gtest/gtest.h>
#include "ProcessRun.h"
#include "common/TestPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using gorvik::e2e::ReadAll;
using gorvik::e2e::TRun;

// A temporary user with its own registry, settings and folders, removed afterwards.
class HostProcess : public ::testing::Test {
protected:
    // Each test gets a fresh tree, because mkdtemp rewrites the trailing XXXXXX of the buffer in
    // place; the edited string then becomes FRoot. If mkdtemp fails, the fatal assertion ends
    // SetUp, no subfolders are made and gtest skips the test body.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "gorvik-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        FRoot = pattern;
        for (const char* folder : {"registry", "run", "temp", "appdata", "settings", "documents"})
            fs::create_directories(FRoot / folder);
    }
    void TearDown() override {
        // The error_code overload keeps a removal failure from throwing, so files the host leaves
        // behind cannot fail an otherwise passing test.
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }

    fs::path Folder(const char* name) const { return FRoot / name; }

    // Runs gorvik-host with the test plug-in and the arguments.
    TRun Run(std::vector<std::string> arguments, bool withPlugin = true) const {
        // The order is executable, --settings, the optional --plugin, then the caller's arguments,
        // so a test's own options always come last. Passing withPlugin false gives a command line
        // with no plug-in at all, which the command-line and help tests rely on.
        std::vector<std::string> argv = {gorvik::test::TestPath("GORVIK_HOST_EXECUTABLE"), "--settings", Folder("settings").string()};
        if (withPlugin)
            argv.insert(argv.end(), {"--plugin", gorvik::test::TestPath("GORVIK_TEST_PLUGIN")});
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Every inherited variable starting with GORVIK_ is dropped, so the caller's shell cannot
        // point the host at real folders. Only the four folders of this test's tree are set back.
        std::vector<std::string> environment = gorvik::e2e::EnvironmentWithout({"GORVIK_"});
        environment.push_back("GORVIK_REGISTRY_ROOT=" + Folder("registry").string());
        environment.push_back("GORVIK_RUNTIME_DIR=" + Folder("run").string());
        environment.push_back("GORVIK_TEMP_DIR=" + Folder("temp").string());
        environment.push_back("GORVIK_SPECIAL_FOLDER_26=" + Folder("appdata").string());

        // RunProcess writes stdout.txt and stderr.txt into FRoot and truncates them on each call.
        // A test that runs several processes gets each one's output in its own TRun, read when
        // that process ends.
        return gorvik::e2e::RunProcess(std::move(argv), std::move(environment), FRoot);
    }

    fs::path FRoot;
};

bool Contains(const std::string& text, const std::string& part) {
    // An empty part always matches, since find of an empty string returns 0.
    return text.find(part) != std::string::npos;
}

TEST_F(HostProcess, HelpDocumentsEveryOption) {
    // Help is asked for without a plug-in, so the text cannot depend on what a plug-in adds. Each
    // option only has to appear somewhere in standard output.
    const TRun run = Run({"--help"}, false);
    EXPECT_EQ(run.ExitCode, 0);
    // The exit-status entries start with a newline and two spaces, so each one must begin its own
    // indented line rather than merely appear in the text.
    for (const char* option :
         {"--root", "--settings", "--workspace", "--plugin", "--no-start", "--run", "--notify",
          "--portal-connection", "--idle", "--wait", "--test-clock", "--advance", "--answer", "--open-file",
          "--screenshot", "--screenshot-of", "--view-size", "--form-pictures", "--window", "--log",
          "--cpu-times", "--help"})
        EXPECT_TRUE(Contains(run.Out, option)) << option;
    // Every exit status with what it means.
    for (const char* status : {"\n  0    everything ran", "\n  1    a process failed", "\n  2    a wrong command line",
                               "\n  3    a flow of the run failed", "\n  4    the bench description",
                               "\n  5    --run named a process", "\n  130  Ctrl-C"})
        EXPECT_TRUE(Contains(run.Out, status)) << status;
}

TEST_F(HostProcess, WrongCommandLinesAreRefusedInOneLineWithStatusTwo) {
    const std::string missingRoot = Folder("nowhere").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Each case names the offending piece. For example "--frobnicate 5" must still report the
    // option, not "unknown argument 5". The --view-size cases separate a malformed value ("0x600")
    // from a well-formed one over the 8192 limit, with the limit checked on the width and on the
    // height.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"--frobnicate", "5"}, "unknown option --frobnicate"},
        {{"stray"}, "unknown argument stray"},
        {{"--run"}, "--run needs a value"},
        {{"--run", "Remember|Value=1"},
         "--run takes \"Server:Process|Parameters\", not \"Remember|Value=1\""},
        {{"--idle", "many"}, "--idle needs a number, not \"many\""},
        {{"--advance", "5"}, "--advance needs --test-clock"},
        {{"--answer", "maybe"}, "--answer takes ok, cancel, yes, no, abort, retry or ignore, not maybe"},
        {{"--notify", "9"}, "--notify takes 6, 7, 8 or 15, not \"9\""},
        {{"--notify", "15x"}, "--notify takes 6, 7, 8 or 15, not \"15x\""},
        {{"--portal-connection", "Sometimes"},
         "--portal-connection takes Connect, ConnectTemporarily or DoNotConnect, not \"Sometimes\""},
        {{"--root", missingRoot}, "--root: there is no folder \"" + missingRoot + "\""},
        {{"--open-file", ""}, "--open-file takes a file name or cancel"},
        {{"--screenshot-of", "Messages"}, "--screenshot-of needs --screenshot"},
        {{"--screenshot", "a.png", "--screenshot", "b.png"}, "--screenshot is given twice"},
        {{"--view-size", "wide"}, "--view-size takes WIDTHxHEIGHT, not \"wide\""},
        {{"--view-size", "0x600"}, "--view-size takes WIDTHxHEIGHT, not \"0x600\""},
        {{"--view-size", "8193x600"}, "--view-size 8193x600 is larger than the host's screen can be (8192 pixels a side)"},
        {{"--view-size", "800x40000"}, "--view-size 800x40000 is larger than the host's screen can be (8192 pixels a side)"},
    };
    for (const Case& c : cases) {
        // Only the first argument is traced, so cases that share one (the --notify and --view-size
        // cases) are told apart in a failure only by the compared message.
        SCOPED_TRACE(c.arguments.front());
        const TRun run = Run(c.arguments, false);
        EXPECT_EQ(run.ExitCode, 2);
        // Standard error is compared whole, so the host must print exactly the message line and
        // the pointer to --help, and nothing more.
        EXPECT_EQ(run.Err, "gorvik-host: " + c.message + "\ngorvik-host --help lists the options.\n");
        EXPECT_EQ(run.Out, "");
    }
}

TEST_F(HostProcess, TheOptionsTakeWhatTheyList) {
    // --root must name an existing folder (see the "nowhere" case above); here it has an empty
    // Plugins folder, and the run still has to succeed.
    fs::create_directories(Folder("install") / "Plugins");
    // --notify may be repeated, and "donotconnect" is accepted in a different case from the one
    // the refusal message lists.
    const TRun run = Run({"--root", Folder("install").string(), "--notify", "8", "--notify", "15",
                          "--portal-connection", "donotconnect"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "  Host system notification 8\n")) << run.Out;
}

TEST_F(HostProcess, CommandsRunNotificationsArriveAndIdleCallsAreMade) {
    // --log adds the recorded calls to standard output, which the loop below looks for.
    const TRun run = Run({"--run", "TestPlugin:Remember|Value=42", "--idle", "3", "--log"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The expected block pins the order: notification 6 before the command's line, then 7, then
    // the idle count. The count printed is 5 although --idle asks for 3, so the line checks the
    // host's total as printed, not the option's value.
    const std::string expectedOutput = "Output:\n"
                                       "  Host system notification 6\n"
                                       "  Remembered 42\n"
                                       "  Host system notification 7\n"
                                       "  Idle calls: 5\n";
    EXPECT_TRUE(Contains(run.Out, expectedOutput)) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Status bar: [Remembered] [] []")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Start-up messages:\n  Starting the test plug-in\n")) << run.Out;
    // The recorded calls show the plug-in's way through the host.
    for (const char* call : {"ClientAPI.AddStartupMessage(\"Starting the test plug-in\")",
                             "ProcessLauncher.RunProcess(\"TestPlugin:Remember\", \"Value=42\")",
                             "OptionsWriter.WriteString(\"TestPlugin\", \"General\", \"Value\", \"42\")",
                             "WorkspaceLibrary.GetWorkspace()", "GUIManager.SetStatus(1, \"Remembered\")"})
        EXPECT_TRUE(Contains(run.Out, call)) << call;
}

TEST_F(HostProcess, MessageBoxesArePrintedAndAnsweredInOrderThenByDefault) {
    // Only one answer is queued, given as "Cancel" in capitals. The first Ask takes it, and the
    // second finds the queue empty and gets the box's default, printed as [no].
    const TRun run = Run({"--answer", "Cancel", "--run", "TestPlugin:Ask", "--run", "TestPlugin:Ask"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Message box \"Test plug-in\": Keep the value? [cancel]\n"
                                  "Message box \"Test plug-in\": Keep the value? [no]\n"))
        << run.Out;
    // The two numbers are what the plug-in received for the two boxes, in the same order as the
    // boxes.
    EXPECT_TRUE(Contains(run.Out, "  Answered 2\n  Answered 7\n")) << run.Out;
}

TEST_F(HostProcess, TimersComeDueWithTheClock) {
    // With the test clock, advancing 999 alone never makes the timer due.
    const TRun early = Run({"--test-clock", "--advance", "999"});
    ASSERT_EQ(early.ExitCode, 0) << early.Err;
    EXPECT_FALSE(Contains(early.Out, "Timer fired")) << early.Out;

    const TRun due =
        Run({"--test-clock", "--advance", "999", "--run", "TestPlugin:Recall", "--advance", "1"});
    ASSERT_EQ(due.ExitCode, 0) << due.Err;
    EXPECT_TRUE(Contains(due.Out, "  Recalled (nothing)\n  Timer fired\n  Host system notification 7\n"))
        << due.Out;
}

TEST_F(HostProcess, OptionsWrittenInOneRunAreReadInTheNext) {
    // The first Recall runs on empty settings; only its exit status matters. The value is then
    // written by one process and read by a third, so it can only have come through the settings
    // folder.
    ASSERT_EQ(Run({"--run", "TestPlugin:Recall"}).ExitCode, 0);
    ASSERT_EQ(Run({"--run", "TestPlugin:Remember|Value=Blue"}).ExitCode, 0);
    const TRun second = Run({"--run", "TestPlugin:Recall"});
    ASSERT_EQ(second.ExitCode, 0) << second.Err;
    EXPECT_TRUE(Contains(second.Out, "  Recalled Blue\n")) << second.Out;
    EXPECT_TRUE(Contains(ReadAll(Folder("settings") / "Options" / "TestPlugin.ini"), "Value=Blue"));
}

TEST_F(HostProcess, ADocumentOfThePluginsKindOpensThroughItsModule) {
    const fs::path notes = Folder("documents") / "Notes.tdoc";
    // The document must exist before the host starts. The temporary ofstream is flushed and closed
    // at the end of this statement.
    std::ofstream(notes) << "notes\n";
    const TRun run = Run({"--run", "TorvalBeskin:OpenObject|FileName=" + notes.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The two document notifications are checked separately, because other lines may come between
    // them.
    EXPECT_TRUE(Contains(run.Out, "  Loaded Notes.tdoc\n  Document notification 1 Notes.tdoc\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "  Document notification 8 Notes.tdoc\n")) << run.Out;
}

// --window where no screen can be opened fails before anything runs, and names the command line
// typed to run under a virtual screen instead.
TEST_F(HostProcess, AWindowThatCannotOpenEndsWithStatusTwoBeforeAnythingRuns) {
    // A display number no X server answers on fails at once, as does no display at all.
    struct Case {
        const char* display; // nullptr: DISPLAY unset
        const char* error;
    };
    const Case cases[] = {
        {":9999", "cannot open the X display \":9999\""},
        {nullptr, "no X display: DISPLAY is not set"},
    };
    // This is the command line the message must repeat: the fixture's arguments followed by the
    // test's. The --run value is in single quotes because it holds a |.
    const std::string typed = gorvik::test::TestPath("GORVIK_HOST_EXECUTABLE") + " --settings " +
                              Folder("settings").string() + " --plugin " + gorvik::test::TestPath("GORVIK_TEST_PLUGIN") +
                              " --run 'TestPlugin:Remember|Value=1' --window";
    // DISPLAY is not dropped by EnvironmentWithout, so the child inherits this process's value and
    // the test has to change its own environment. The value is copied into a string because a
    // later setenv may invalidate the pointer getenv returned.
    const char* saved = std::getenv("DISPLAY");
    const std::string previous = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "unset");
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        // The same command line is run under each display case; only the error text differs.
        const TRun run = Run({"--run", "TestPlugin:Remember|Value=1", "--window"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, std::string("gorvik-host: --window: ") + c.error + "; without a screen, run it as xvfb-run -a " +
                               typed + "\n");
        EXPECT_EQ(run.Out, "") << "nothing ran";
    }
    // The loop uses only EXPECT checks, so this restore is always reached and later tests see the
    // original DISPLAY.
    if (saved)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST_F(HostProcess, AProcessOfAServerNotLoadedFailsAndTheRestStillRun) {
    const TRun run =
        Run({"--run", "Kestrin:Calibrate|Mode=Full", "--run", "TestPlugin:Remember|Value=after"});
    // A process of a server that is not loaded sets status 1 but does not stop the run; the next
    // --run still has to print its line.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Err,
                         "gorvik-host: Kestrin:Calibrate|Mode=Full failed, code 0x8000FFFF: The server "
                         "\"Kestrin\" is not loaded\n"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Out, "  Remembered after\n")) << run.Out;
}

TEST_F(HostProcess, FailuresEndWithTheirExitStatus) {
    const TRun failing = Run({"--run", "TestPlugin:Fail", "--run", "TestPlugin:Remember|Value=after"});
    EXPECT_EQ(failing.ExitCode, 1);
    EXPECT_TRUE(Contains(failing.Err, "The test command failed on purpose")) << failing.Err;
    // The processes after the failing one still run.
    EXPECT_TRUE(Contains(failing.Out, "  Remembered after\n")) << failing.Out;

    // Only the missing plug-in is given, so the refusal with status 2 comes from loading it and
    // not from the test plug-in. The path has to appear in the message.
    const TRun missing = Run({"--plugin", (Folder("documents") / "Missing.so").string()}, false);
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_TRUE(Contains(missing.Err, "Missing.so")) << missing.Err;
}

TEST_F(HostProcess, OpenDialogsArePrintedAndAnsweredInOrderThenCancelled) {
    const fs::path program = Folder("documents") / "Blink.hex";
    // The program file has to exist, because the first queued answer names it.
    std::ofstream(program) << ":00000001FF\n";
    // Two answers are queued for three dialogs: the path, then cancel. The third dialog finds the
    // queue empty and is cancelled too, which gives the repeated [cancel] and "Not opened" lines.
    const TRun run = Run({"--open-file", program.string(), "--open-file", "cancel", "--run", "TestPlugin:Open",
                          "--run", "TestPlugin:Open", "--run", "TestPlugin:Open"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Open dialog \"Open Program\": " + program.string() + "\n"
                                  "Open dialog \"Open Program\": [cancel]\n"
                                  "Open dialog \"Open Program\": [cancel]\n"))
        << run.Out;
    EXPECT_TRUE(Contains(run.Out, "  Opened Blink.hex\n  Not opened\n  Not opened\n")) << run.Out;
}

TEST_F(HostProcess, ABroadcastNotificationIsLoggedWithItsKindAndCode) {
    const TRun run = Run({"--run", "TestPlugin:Broadcast|Code=5", "--log"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // With --log, the broadcast shows up twice: once where the plug-in sends it, once where the
    // host delivers it, both with kind and code.
    EXPECT_TRUE(Contains(run.Out, "Client.SendNotification(Nexus 5)\n")) << run.Out;
    EXPECT_TRUE(Contains(run.Out, "Host.Deliver(Nexus 5)\n")) << run.Out;
}

// What a benchmark reads of a run: one line per action, in order, with a whole number of microseconds.
TEST_F(HostProcess, CpuTimesArePrintedForTheStartEachActionAndTheCloseInOrder) {
    const TRun timed =
        Run({"--cpu-times", "--run", "TestPlugin:Remember|Value=1", "--notify", "8", "--idle", "2"});
    ASSERT_EQ(timed.ExitCode, 0) << timed.Err;
    // regex_match has to match the whole line, and the assertion fails on any other line. So with
    // --cpu-times, standard error may hold nothing but timing lines. For example "gorvik-host: CPU
    // time of --notify 8: 123 us" yields "--notify 8".
    const std::regex line(R"(gorvik-host: CPU time of (.+): [0-9]+ us)");
    std::vector<std::string> actions;
    std::istringstream err(timed.Err);
    for (std::string text; std::getline(err, text);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << text;
        actions.push_back(match[1]);
    }
    // The actions follow command-line order, between a start-up line and a close-down line. Each
    // action is named by its option and value as typed.
    EXPECT_EQ(actions, (std::vector<std::string>{"start-up", "--run TestPlugin:Remember|Value=1", "--notify 8",
                                                 "--idle 2", "close-down"}));

    // The same kind of run without --cpu-times must leave standard error free of timing lines.
    const TRun untimed = Run({"--notify", "8"});
    ASSERT_EQ(untimed.ExitCode, 0) << untimed.Err;
    EXPECT_FALSE(Contains(untimed.Err, "CPU time")) << untimed.Err;
}

TEST_F(HostProcess, TheScreenshotIsWrittenAfterTheProcesses) {
    const fs::path screen = Folder("documents") / "screen.png";
    const TRun run = Run({"--run", "TestPlugin:Remember|Value=1", "--screenshot", screen.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Only the 8-byte PNG signature is checked. substr on a missing or empty file gives a shorter
    // string, so the check fails instead of throwing.
    EXPECT_EQ(ReadAll(screen).substr(0, 8), "\x89PNG\r\n\x1a\n");

    // A panel that is not shown is refused after the processes ran; nothing is written.
    const fs::path panel = Folder("documents") / "panel.png";
    // The processes still run and their output is printed. Only the screenshot of a panel the run
    // does not show is refused, with status 1 and no file.
    const TRun refused = Run({"--run", "TestPlugin:Remember|Value=2", "--screenshot", panel.string(),
                              "--screenshot-of", "Devices"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_TRUE(Contains(refused.Err, "gorvik-host: --screenshot: no panel or view \"Devices\" is shown"))
        << refused.Err;
    EXPECT_TRUE(Contains(refused.Out, "  Remembered 2\n")) << refused.Out;
    EXPECT_FALSE(fs::exists(panel));
}

} // namespace
