// gorvik-host: the host stand-in as a program. Loads plug-in servers from its installation,
// starts them, runs the host processes given on the command line in order with idle passes
// between them, writes the screenshot asked for, closes down and prints the Messages and Output
// panels and the status bar.
#include "host/BenchFile.h"
#include "host/Host.h"
#include "host/RunResults.h"
#include "host/Unattended.h"
#include "host/Windows.h"
#include "host/Workspace.h"
#include "os/LastError.h"
#include "os/OsContext.h"
#include "os/presenter/Presenter.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

namespace {

constexpr const char* kUsage = R"(Usage: gorvik-host [options]

Plays the host application for its plug-in servers: loads them, starts them, runs host
processes, and on closing prints the Messages and Output panels and the status bar.

Options:
  --root FOLDER          installation root, an existing folder (default: this program's
                         folder); plug-ins are in its "Plugins" folder, companion libraries in
                         "System", resources in "System/Resources", libraries in "Library"
  --settings FOLDER      the user's settings folder, where the servers' options and their
                         per-user files are kept (default: the application-data folder
                         followed by "/Veltrane2004")
  --workspace FOLDER     opens every project file below FOLDER in the design workspace
  --plugin NAME|PATH     loads this plug-in (repeatable); a bare name is looked up in the
                         plug-in folder; without --plugin every plug-in there is loaded
  --no-start             does not tell the servers that the host has started
  --run "Server:Process|Parameters"
                         runs a process of the host or of a loaded server, for example
                         --run "Gorvik:FlowAction|Action=CompileHardDeviceFileAndDownload"
                         (the FPGA's flow on the Devices view's current device); a process of
                         a server that is not loaded fails, and one that a loaded server does
                         not declare (the "Processes" of its server description) is not run
                         but reported as unknown
  --notify CODE          sends the host's system notification CODE (6, 7, 8), or 15 for
                         changed preferences
  --portal-connection MODE
                         sets the portal connection preference: Connect, ConnectTemporarily
                         or DoNotConnect
  --idle N               N more idle passes
  --wait MS              runs the message loop for MS milliseconds: messages and timers as
                         they come due, an idle pass whenever the queue is empty
  --test-clock           time stands still but for --advance: timers come due only then
  --advance MS           moves the test clock on by MS milliseconds and delivers what came due
  --answer BUTTON        answers the next message box with BUTTON: ok, cancel, yes, no,
                         abort, retry or ignore (repeatable, used in order); a box without a
                         scripted answer takes its default button. Every box is printed.
  --open-file FILE|cancel
                         answers the next open-file dialog with FILE (relative to the current
                         folder; write ./cancel for a file of that name) or cancels it
                         (repeatable, used in order); a dialog without a scripted answer, and
                         every save dialog, is cancelled. Every dialog is printed.
  --form-pictures FOLDER writes each form the run shows, when it appears, as a PNG file
                         named after its caption into FOLDER ("Results-Summary.png")
  --screenshot FILE      after the processes, writes the virtual screen as a PNG file
  --screenshot-of NAME   with --screenshot: writes only what the screen shows of the panel or
                         document view NAME (a panel's name, a view's name or its document's
                         file name)
  --view-size WxH        the size a shown document view gets (default 800x600); the host's
                         main window (1024x768) and screen grow to hold a larger one, up to
                         8192 pixels a side
  --window               after the processes, shows the virtual screen in an X11 window (on
                         $DISPLAY) and runs the message loop with its pointer and keys as input
                         until the window is closed (its close box, or Ctrl+Q in it); when the
                         display cannot be opened, nothing runs (status 2)
  --log                  prints every call the plug-ins made of the host
  --cpu-times            prints on the error output, after each --run, --notify,
                         --portal-connection, --idle, --wait and --advance, the CPU time of the
                         process (user and system, every thread) it took with the idle pass after
                         it: "gorvik-host: CPU time of --notify 8: 1234 us"; so too for the
                         start-up (loading and starting the plug-ins, with the idle pass after it)
                         and the close-down: "... of start-up: ..." first, "... of close-down: ..."
                         last
  --help                 prints this text

--run, --notify, --portal-connection, --idle, --wait and --advance take effect in the order
given, after start-up; each is followed by an idle pass.

Examples, in the checkout once scripts/run has built into build/:
  GORVIK_BENCH=examples/bench/hardware.json build/gorvik/gorvik-host --plugin Gorvik \
      --settings /tmp/gorvik-settings --run Gorvik:ShowDevicesView
                         goes live on the sample bench's simulated JTAG adapter, shows the
                         Devices view and prints the ports and devices it shows
  GORVIK_BENCH=examples/bench/hardware.json build/gorvik/gorvik-host --plugin Gorvik \
      --settings /tmp/gorvik-settings --run Gorvik:ShowDevicesView \
      --screenshot view.png --screenshot-of DevicesView0
                         writes the picture of that view into view.png
  scripts/run --form-pictures forms
                         runs the FPGA's flow on the sample bench (scripts/run gives this
                         program its options) and writes the forms it shows, the "Results
                         Summary" among them, into the folder forms

Exit status:
  0    everything ran, and every flow of the run succeeded
  1    a process failed, or a screenshot or a form's picture could not be written
  2    a wrong command line, a plug-in that could not be started, or a window that could
       not be opened
  3    a flow of the run failed: its results summary in the Output panel shows a failed
       stage or errors; the failed stages are named on the error output
  4    the bench description that GORVIK_BENCH names cannot be read (nothing is run)
  5    --run named a process that its loaded server does not declare (it is not run; the
       rest of the command line is)
  130  Ctrl-C (SIGINT) ended the run
When several apply, the first of 5, 3 and 1 is the status.

Ctrl-C ends the run as closing the host would: what runs finishes, the rest of the command line
is left out, the servers close down (saving their settings) and the panels are printed. A second
Ctrl-C ends the program at once.
)";

constexpr const char* kHelpHint = "gorvik-host --help lists the options.";

// The command line the user typed, set by a script that runs this program for the user, so that
// a message about the command line names the script's.
constexpr const char* kCommandLineVariable = "GORVIK_COMMAND_LINE";

// The exit statuses, as the help lists them.
constexpr int kFailedStatus = 1;
constexpr int kUsageStatus = 2;
constexpr int kFlowFailedStatus = 3;
constexpr int kBenchStatus = 4;
constexpr int kUnknownProcessStatus = 5;
constexpr int kInterruptedStatus = 130;

// Set by the first Ctrl-C; the run then closes down as closing the host would.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int signal) {
    if (gInterrupted) {
        // The second one ends the program at once.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    gInterrupted = 1;
}

bool Interrupted() {
    return gInterrupted != 0;
}

// The message loop for that long, left early after a Ctrl-C.
void RunFor(host::THost& host, int milliseconds) {
    constexpr int kSlice = 100;
    for (int left = milliseconds; left > 0 && !Interrupted(); left -= kSlice)
        host.RunFor(static_cast<uint32_t>(std::min(left, kSlice)));
}

enum class TActionKind { Run, Notify, PortalConnection, Idle, Wait, Advance };

struct TAction {
    TActionKind Kind;
    std::string Value;
};

struct TCommandLine {
    host::THostSettings Settings;
    std::vector<std::string> Plugins;
    std::vector<TAction> Actions;
    std::deque<int> Answers;
    std::deque<host::TOpenFileAnswer> OpenFiles;
    std::string Screenshot;
    std::string ScreenshotOf;
    std::string FormPictures;
    bool Start = true;
    bool TestClock = false;
    bool Window = false;
    bool Log = false;
    bool CpuTimes = false;
    bool Help = false;
};

bool ParseNumber(const std::string& text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The options that take a value; ParseFlag takes the others.
constexpr std::string_view kValueOptions[] = {
    "--root",       "--settings",      "--workspace",         "--plugin",       "--run",  "--answer",
    "--open-file",  "--notify",        "--portal-connection", "--idle",         "--wait", "--advance",
    "--screenshot", "--screenshot-of", "--view-size",         "--form-pictures"};

// What --notify sends: the host's system notifications 6, 7 and 8, and 15 for changed preferences.
constexpr int kNotificationCodes[] = {6, 7, 8, 15};

// Takes a flag; false when the option is none.
bool ParseFlag(std::string_view option, TCommandLine& line) {
    if (option == "--help" || option == "-h")
        line.Help = true;
    else if (option == "--log")
        line.Log = true;
    else if (option == "--cpu-times")
        line.CpuTimes = true;
    else if (option == "--no-start")
        line.Start = false;
    else if (option == "--test-clock")
        line.TestClock = true;
    else if (option == "--window")
        line.Window = true;
    else
        return false;
    return true;
}

// Takes a button name of --answer; false with a message for a name that is none.
bool ParseAnswer(const std::string& value, TCommandLine& line, std::string& message) {
    int button = 0;
    if (host::MessageBoxButtonNamed(value, button)) {
        line.Answers.push_back(button);
        return true;
    }
    message = "--answer takes ok, cancel, yes, no, abort, retry or ignore, not " + rtl::LowerCase(value);
    return false;
}

// Takes --notify, --idle, --wait or --advance with its number; false with a message for a wrong one.
bool ParseNumberAction(const std::string& option, const std::string& value, TCommandLine& line,
                       std::string& message) {
    int number = 0;
    const bool isNumber = ParseNumber(value, number) && number >= 0;
    if (option == "--notify") {
        if (!isNumber || std::find(std::begin(kNotificationCodes), std::end(kNotificationCodes), number) ==
                             std::end(kNotificationCodes)) {
            message = "--notify takes 6, 7, 8 or 15, not \"" + value + "\"";
            return false;
        }
        line.Actions.push_back({TActionKind::Notify, value});
        return true;
    }
    if (!isNumber) {
        message = option + " needs a number, not \"" + value + "\"";
        return false;
    }
    const TActionKind kind = option == "--idle"   ? TActionKind::Idle
                             : option == "--wait" ? TActionKind::Wait
                                                  : TActionKind::Advance;
    line.Actions.push_back({kind, value});
    return true;
}

// "WIDTHxHEIGHT", both at least 1, and a view the host's screen can grow to hold.
bool ParseViewSize(const std::string& value, TCommandLine& line, std::string& message) {
    const size_t x = value.find('x');
    int width = 0;
    int height = 0;
    if (x == std::string::npos || !ParseNumber(value.substr(0, x), width) ||
        !ParseNumber(value.substr(x + 1), height) || width < 1 || height < 1) {
        message = "--view-size takes WIDTHxHEIGHT, not \"" + value + "\"";
        return false;
    }
    if (!host::ScreenCanHoldView(width, height)) {
        message = "--view-size " + value + " is larger than the host's screen can be (" +
                  std::to_string(host::kLargestScreenSide) + " pixels a side)";
        return false;
    }
    line.Settings.DocumentViewWidth = width;
    line.Settings.DocumentViewHeight = height;
    return true;
}

// Takes an option of kValueOptions with its value; false with a message for a wrong value.
bool ParseValue(const std::string& option, const std::string& value, TCommandLine& line,
                std::string& message) {
    if (option == "--root") {
        if (!rtl::DirectoryExists(value)) {
            message = "--root: there is no folder \"" + value + "\"";
            return false;
        }
        line.Settings.InstallRoot = value;
    } else if (option == "--settings") {
        line.Settings.SettingsFolder = value;
    } else if (option == "--workspace") {
        line.Settings.WorkspaceFolder = value;
    } else if (option == "--plugin") {
        line.Plugins.push_back(value);
    } else if (option == "--run") {
        if (!host::IsProcessName(host::ProcessNameOf(value))) {
            message = "--run takes \"Server:Process|Parameters\", not \"" + value + "\"";
            return false;
        }
        line.Actions.push_back({TActionKind::Run, value});
    } else if (option == "--answer") {
        return ParseAnswer(value, line, message);
    } else if (option == "--open-file") {
        if (value.empty()) {
            message = "--open-file takes a file name or cancel";
            return false;
        }
        const bool cancel = rtl::SameText(value, "cancel");
        line.OpenFiles.push_back({cancel, cancel ? std::string() : value});
    } else if (option == "--screenshot" || option == "--screenshot-of" || option == "--form-pictures") {
        std::string& slot = option == "--screenshot"      ? line.Screenshot
                            : option == "--screenshot-of" ? line.ScreenshotOf
                                                          : line.FormPictures;
        if (value.empty() || !slot.empty()) {
            message = option + (value.empty() ? " needs a value" : " is given twice");
            return false;
        }
        slot = value;
    } else if (option == "--view-size") {
        return ParseViewSize(value, line, message);
    } else if (option == "--portal-connection") {
        if (!host::IsPortalConnectionMode(value)) {
            message = "--portal-connection takes Connect, ConnectTemporarily or DoNotConnect, not \"" +
                      value + "\"";
            return false;
        }
        line.Actions.push_back({TActionKind::PortalConnection, value});
    } else {
        return ParseNumberAction(option, value, line, message);
    }
    return true;
}

// Fills `line`; false with a one-line message for a wrong command line.
bool Parse(int argc, char** argv, TCommandLine& line, std::string& message) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (ParseFlag(option, line))
            continue;
        if (std::find(std::begin(kValueOptions), std::end(kValueOptions), option) ==
            std::end(kValueOptions)) {
            message = (option.rfind('-', 0) == 0 ? "unknown option " : "unknown argument ") + option;
            return false;
        }
        if (i + 1 >= argc) {
            message = option + " needs a value";
            return false;
        }
        if (!ParseValue(option, argv[++i], line, message))
            return false;
    }
    for (const TAction& action : line.Actions)
        if (action.Kind == TActionKind::Advance && !line.TestClock) {
            message = "--advance needs --test-clock";
            return false;
        }
    if (!line.ScreenshotOf.empty() && line.Screenshot.empty()) {
        message = "--screenshot-of needs --screenshot";
        return false;
    }
    return true;
}

std::string FailureText(rtl::HRESULT result) {
    std::string source, description;
    std::string text = "code 0x" + rtl::IntToHex(result, 8);
    if (os::TakeThreadErrorInfo(source, description))
        text += ": " + description;
    return text;
}

// How an action went.
enum class TActionResult { Ran, Failed, UnknownProcess };

// Runs one --run process. A process that its loaded server does not declare is not run: the
// server's own answer for a name it does not know would not say that nothing happened.
TActionResult RunProcessAction(host::THost& host, const std::string& process) {
    const std::string name = host::ProcessNameOf(process);
    if (host.ProcessDeclaration(name) == host::TProcessDeclaration::Unknown) {
        const std::string server = name.substr(0, name.find(':'));
        std::string declared;
        for (const host::THostServer& running : host.Servers())
            if (rtl::SameText(running.Name, server))
                for (const std::string& known : running.Processes)
                    declared += (declared.empty() ? "" : ", ") + known;
        std::cerr << "gorvik-host: " << name << " is unknown: the server \"" << server
                  << "\" has no such process (it has " << declared << ")\n";
        return TActionResult::UnknownProcess;
    }
    // Unlike a plug-in's call, a process asked for here fails when its server is not loaded.
    const rtl::HRESULT result = host.RunProcessText(process, nullptr, host::TUnknownServer::Fail);
    if (rtl::Failed(result)) {
        std::cerr << "gorvik-host: " << process << " failed, " << FailureText(result) << '\n';
        return TActionResult::Failed;
    }
    return TActionResult::Ran;
}

// Runs one action and the idle pass after it.
TActionResult RunAction(host::THost& host, const TAction& action) {
    int number = 0;
    TActionResult result = TActionResult::Ran;
    switch (action.Kind) {
    case TActionKind::Run:
        result = RunProcessAction(host, action.Value);
        if (result == TActionResult::UnknownProcess)
            return result;
        break;
    case TActionKind::Notify:
        ParseNumber(action.Value, number);
        if (number == 15)
            host.SendPreferencesChanged();
        else
            host.SendSystemNotification(number);
        break;
    case TActionKind::PortalConnection:
        host.SetPortalConnectionMode(action.Value);
        break;
    case TActionKind::Idle:
        ParseNumber(action.Value, number);
        for (int pass = 1; pass < number; ++pass)
            host.IdlePass();
        break;
    case TActionKind::Wait:
        ParseNumber(action.Value, number);
        RunFor(host, number);
        return result;
    case TActionKind::Advance:
        ParseNumber(action.Value, number);
        os::CurrentContext().AdvanceTestClock(static_cast<os::ULONGLONG>(number));
        break;
    }
    host.IdlePass();
    return result;
}

// The option that asked for the action.
const char* OptionOf(TActionKind kind) {
    switch (kind) {
    case TActionKind::Run:
        return "--run";
    case TActionKind::Notify:
        return "--notify";
    case TActionKind::PortalConnection:
        return "--portal-connection";
    case TActionKind::Idle:
        return "--idle";
    case TActionKind::Wait:
        return "--wait";
    case TActionKind::Advance:
        return "--advance";
    }
    return "";
}

// The CPU time of the whole process so far (user and system, every thread), in microseconds.
long long ProcessCpuMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Prints the CPU time a step of the run took since `before` (ProcessCpuMicroseconds).
void PrintCpuTime(std::string_view step, long long before) {
    std::cerr << "gorvik-host: CPU time of " << step << ": " << ProcessCpuMicroseconds() - before << " us\n";
}

// Runs one action; with --cpu-times, then prints the CPU time it took (nothing for one that raised).
TActionResult RunTimedAction(host::THost& host, const TAction& action, bool cpuTimes) {
    if (!cpuTimes)
        return RunAction(host, action);
    const long long before = ProcessCpuMicroseconds();
    const TActionResult result = RunAction(host, action);
    PrintCpuTime(std::string(OptionOf(action.Kind)) + ' ' + action.Value, before);
    return result;
}

// A word of a command line as the shell reads it back: quoted unless it is plain.
std::string ShellWord(std::string_view word) {
    constexpr std::string_view kPlain =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+=.,:/@%";
    if (!word.empty() && word.find_first_not_of(kPlain) == std::string_view::npos)
        return std::string(word);
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command line the user typed: the one a script that runs this program names (scripts/run
// gives its own), else this program's.
std::string CommandLineTyped(int argc, char** argv) {
    const char* typed = std::getenv(kCommandLineVariable);
    if (typed && *typed)
        return typed;
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += ' ';
        line += ShellWord(argv[i]);
    }
    return line;
}

// Says that --window found no screen, and how to run the same command with one.
void TellNoScreen(const std::string& error, const std::string& commandLine) {
    std::cerr << "gorvik-host: --window: " << error << "; without a screen, run it as xvfb-run -a " << commandLine
              << '\n';
}

// Shows the virtual screen in an X11 window and keeps the host's loop running, with idle passes,
// until the window is closed or a server asks to quit. False when no window could be opened.
bool ShowWindowUntilClosed(host::THost& host, const std::string& commandLine) {
    std::string error;
    const auto presenter = os::presenter::TX11Presenter::Open(nullptr, "gorvik-host", &error);
    if (!presenter) {
        TellNoScreen(error, commandLine);
        return false;
    }
    // The screen as --screenshot writes it: the host's main window with the views and panels.
    const host::TShownScreen screen(host);
    presenter->Attach();
    while (!presenter->Closed() && !host.QuitRequested() && !Interrupted())
        host.RunFor(250);
    presenter->Detach();
    return true;
}

// The bench description the simulated JTAG library will read, when the environment names one;
// false with a message naming the file when it cannot be read.
bool BenchCanBeRead() {
    const char* bench = std::getenv(host::kBenchVariable);
    if (!bench || !*bench)
        return true;
    std::string reason;
    if (host::CheckBenchFile(bench, reason))
        return true;
    std::cerr << "gorvik-host: the bench description \"" << bench << "\" (" << host::kBenchVariable
              << ") cannot be read: " << reason << '\n';
    return false;
}

// What the run's results summary says of its flows: true when none failed, else false with
// each failed stage named on the error output.
bool FlowsSucceeded(const host::THost& host) {
    const std::vector<host::TFailedStage> failed = host::FailedStages(host.Workspace().OutputLines());
    for (const host::TFailedStage& stage : failed)
        std::cerr << "gorvik-host: a flow failed at " << host::Describe(stage) << '\n';
    return failed.empty();
}

// The status of a run that was neither interrupted nor stopped at its start.
struct TRunOutcome {
    bool AllRan = true;
    bool UnknownProcess = false;
    bool FlowsSucceeded = true;

    int Status() const {
        if (UnknownProcess)
            return kUnknownProcessStatus;
        if (!FlowsSucceeded)
            return kFlowFailedStatus;
        return AllRan ? 0 : kFailedStatus;
    }
};

int Run(const TCommandLine& line, const std::string& commandLine) {
    if (!BenchCanBeRead())
        return kBenchStatus;
    if (line.TestClock)
        os::CurrentContext().UseTestClock(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::system_clock::now().time_since_epoch())
                                                 .count());
    // Nobody sits in front of gorvik-host: no box or dialog may wait for a person.
    host::AnswerMessageBoxes(line.Answers, std::cout);
    host::AnswerFileDialogs(line.OpenFiles, std::cout);
    host::THost host(line.Settings);
    // Only --log prints the calls: without it they are not kept.
    host.Log().SetRecording(line.Log);
    // The pictures of the forms are taken before the closer closes them.
    std::unique_ptr<host::TFormPictures> pictures;
    if (!line.FormPictures.empty())
        pictures =
            std::make_unique<host::TFormPictures>(host.Windows().MainWindow(), line.FormPictures, std::cout);
    // Nor may a modal form wait, until somebody looks at the screen (--window).
    auto closer = std::make_unique<host::TModalWindowCloser>(host.Windows().MainWindow(), std::cout);
    const long long startBegan = ProcessCpuMicroseconds();
    std::vector<std::string> plugins = line.Plugins;
    if (plugins.empty())
        plugins = host.InstalledPlugins();
    for (const std::string& plugin : plugins) {
        try {
            host.LoadPlugin(plugin);
        } catch (const std::exception& error) {
            std::cerr << "gorvik-host: " << error.what() << '\n';
            return kUsageStatus;
        }
    }
    if (line.Start)
        host.Start();
    host.IdlePass();
    if (line.CpuTimes)
        PrintCpuTime("start-up", startBegan);
    TRunOutcome outcome;
    for (const TAction& action : line.Actions) {
        if (Interrupted())
            break;
        try {
            const TActionResult result = RunTimedAction(host, action, line.CpuTimes);
            outcome.AllRan = outcome.AllRan && result == TActionResult::Ran;
            outcome.UnknownProcess = outcome.UnknownProcess || result == TActionResult::UnknownProcess;
        } catch (const std::exception& error) {
            std::cerr << "gorvik-host: " << error.what() << '\n';
            outcome.AllRan = false;
        }
    }
    if (!line.Screenshot.empty() && !Interrupted()) {
        std::string error;
        if (!host::WriteScreenshot(host, line.Screenshot, line.ScreenshotOf, error)) {
            std::cerr << "gorvik-host: --screenshot: " << error << '\n';
            outcome.AllRan = false;
        }
    }
    if (line.Window)
        closer.reset();
    const bool windowShown = !line.Window || Interrupted() || ShowWindowUntilClosed(host, commandLine);
    if (Interrupted())
        std::cerr << "gorvik-host: interrupted; closing down\n";
    const long long closeBegan = ProcessCpuMicroseconds();
    host.Shutdown();
    if (line.CpuTimes)
        PrintCpuTime("close-down", closeBegan);
    host.PrintPanels(std::cout);
    if (line.Log) {
        std::cout << "Calls:\n";
        host.Log().Print(std::cout);
    }
    if (pictures) {
        for (const std::string& error : pictures->Errors())
            std::cerr << "gorvik-host: --form-pictures: " << error << '\n';
        outcome.AllRan = outcome.AllRan && pictures->Errors().empty();
    }
    if (Interrupted())
        return kInterruptedStatus;
    if (!windowShown)
        return kUsageStatus;
    outcome.FlowsSucceeded = FlowsSucceeded(host);
    return outcome.Status();
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line;
    std::string message;
    if (!Parse(argc, argv, line, message)) {
        std::cerr << "gorvik-host: " << message << "\n" << kHelpHint << '\n';
        return kUsageStatus;
    }
    if (line.Help) {
        std::cout << kUsage;
        return 0;
    }
    const std::string commandLine = CommandLineTyped(argc, argv);
    // A window that cannot open is told before anything runs, not after the whole run.
    std::string noScreen;
    if (line.Window && !os::presenter::TX11Presenter::CanOpen(nullptr, &noScreen)) {
        TellNoScreen(noScreen, commandLine);
        return kUsageStatus;
    }
    std::signal(SIGINT, OnInterrupt);
    try {
        return Run(line, commandLine);
    } catch (const std::exception& error) {
        std::cerr << "gorvik-host: " << error.what() << '\n';
        return kUsageStatus;
    }
}
