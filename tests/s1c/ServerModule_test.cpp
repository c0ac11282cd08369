// The server module as the host stand-in drives it: commands run by name through the host's
// processes with the status bar refreshed after them, idle passes, and the host's application
// window taken over by the plug-in application.
#include "s1c/HostFixture.h"

#include "RTL/RT_Parameters.h"
#include "host/GUIManager.h"
#include "host/Windows.h"
#include "os/Messages.h"

namespace s1ctest {
namespace {

using rtl::ComPtr;

// Command callbacks are plain function pointers with no context, so they report through this
// global. The fixture points it at Runs and resets it to null afterwards.
std::vector<std::string>* gRuns = nullptr;

// Records the Action parameter and whether a view was passed, for example "Configure Scan on a
// view".
void RunConfigure(gorvik::IServerView* view, const char* parameters) {
    std::string action;
    gorvik::FindParameterValue(parameters, "Action", action);
    gRuns->push_back("Configure " + action + (view ? " on a view" : ""));
}

void RunFailing(gorvik::IServerView*, const char*) {
    throw rtl::Exception("No JTAG port answers");
}

class ModuleWithHost : public HostTest {
protected:
    // Both commands are registered on the module's own launcher before each test.
    ModuleWithHost() {
        gRuns = &Runs;
        Launcher().RegisterCommand("Configure", RunConfigure, nullptr);
        Launcher().RegisterCommand("DeviceAction", RunFailing, nullptr);
    }
    ~ModuleWithHost() override { gRuns = nullptr; }

    gorvik::TCommandLauncher& Launcher() {
        ComPtr<gorvik::ICommandLauncher> launcher;
        EXPECT_EQ(Module->GetCommandLauncher(launcher.put()), rtl::S_OK);
        // The module's launcher interface is cast to TCommandLauncher to reach RegisterCommand.
        return *static_cast<gorvik::TCommandLauncher*>(launcher.get());
    }

    std::vector<std::string> Runs;
};

TEST_F(ModuleWithHost, TheModuleBelongsToTheHostsApplicationWindow) {
    // The plug-in application's window is the host's application window. The module's client is
    // the host client, both through the global accessor and through GetClient.
    EXPECT_EQ(gorvik::PluginApplication().Handle, Host->Windows().Application());
    EXPECT_NE(gorvik::PluginApplication().Handle, nullptr);
    EXPECT_TRUE(rtl::SameObject(gorvik::GetClient().get(), Host->Client()));
    ComPtr<gorvik::IClient> client;
    ASSERT_EQ(Module->GetClient(client.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(client.get(), Host->Client()));
}

TEST_F(ModuleWithHost, ACommandWithoutCurrentViewClearsTheThreeStatusFields) {
    Host->GUI().SetStatus(1, u"Scanning");
    Host->GUI().SetStatus(3, u"USB1");
    Host->Log().Clear();
    // "configure" in lower case still runs the command registered as "Configure", so the name
    // lookup ignores case.
    ASSERT_EQ(Host->RunProcessText("Gorvik:configure|Action=Refresh"), rtl::S_OK);
    EXPECT_EQ(Runs, std::vector<std::string>{"Configure Refresh"});
    // With no current view, status fields 1 to 3 are each set empty after the command, in that
    // order.
    EXPECT_EQ(Calls("GUIManager", "SetStatus"),
              (std::vector<std::string>{"GUIManager.SetStatus(1, \"\")", "GUIManager.SetStatus(2, \"\")",
                                        "GUIManager.SetStatus(3, \"\")"}));
    for (const std::u16string& field : Host->GUI().StatusBar().Fields)
        EXPECT_EQ(field, u"");
}

TEST_F(ModuleWithHost, ACommandOnTheCurrentDocumentViewLetsTheViewRefreshTheStatusBar) {
    WriteText(Temp / "bench/Devices.gdoc", "ports");
    ComPtr<TTextDocument> document = Open(Temp / "bench/Devices.gdoc");
    ASSERT_TRUE(document);
    // Showing the document makes its view current, so the command receives that view.
    ASSERT_TRUE(Host->Documents().Show(document.get()));
    Trace->clear();
    Host->Log().Clear();
    ASSERT_EQ(Host->RunProcessText("Gorvik:Configure|Action=Scan"), rtl::S_OK);
    EXPECT_EQ(Runs, std::vector<std::string>{"Configure Scan on a view"});
    // The view's UpdateStatusBar is the only trace entry, and the module sets no status field
    // itself.
    EXPECT_EQ(*Trace, std::vector<std::string>{"TextView0.UpdateStatusBar"});
    EXPECT_TRUE(Calls("GUIManager", "SetStatus").empty());
}

TEST_F(ModuleWithHost, AFailingOrUnknownCommandReachesTheHostAsAFailure) {
    Host->GUI().SetStatus(1, u"Scanning");
    // The thrown exception reaches the host as E_UNEXPECTED. Its message is stored as the thread's
    // error info, with the library file name as its source.
    EXPECT_EQ(Host->RunProcessText("Gorvik:DeviceAction|Action=Reset"), rtl::E_UNEXPECTED);
    rtl::TErrorInfo info;
    ASSERT_TRUE(rtl::TakeThreadErrorInfo(info));
    EXPECT_EQ(info.Description, "No JTAG port answers");
    EXPECT_EQ(info.Source, gorvik::GetLibraryFileName());
    EXPECT_EQ(Host->GUI().StatusBar().Fields[0], u"Scanning") << "a failed command leaves the status bar";

    // An unregistered command fails the same way, giving two failures. RunFailing records nothing,
    // so Runs stays empty.
    EXPECT_EQ(Host->RunProcessText("Gorvik:Calibrate"), rtl::E_UNEXPECTED);
    EXPECT_EQ(Calls("Host", "ProcessFailed").size(), 2u);
    EXPECT_TRUE(Runs.empty());
}

TEST_F(ModuleWithHost, IdlePassesReachTheIdleProcessingWithoutHoldingUpQueuedInput) {
    const os::HWND application = Host->Windows().Application();
    int idleRuns = 0;
    bool wakeUpQueued = false;
    // Idle processing is replaced by a counter that also removes any WM_USER queued for the
    // application window, so the test can see whether one was posted.
    gorvik::PluginApplication().ProcessIdle = [&] {
        ++idleRuns;
        os::MSG message{};
        wakeUpQueued = os::PeekMessage(&message, application, os::WM_USER, os::WM_USER, os::PM_REMOVE) != 0;
    };
    Host->IdlePass();
    EXPECT_EQ(idleRuns, 1);
    // With no input waiting, an idle pass runs idle processing once and posts no WM_USER.
    EXPECT_FALSE(wakeUpQueued);

    // A WM_APP waiting for the message window counts as queued input. When Idle runs, the WM_USER
    // is already queued by the time idle processing looks for it.
    os::PostMessage(Host->Windows().MessageWindow(), os::WM_APP, 0, 0);
    ASSERT_EQ(Module->Idle(), rtl::S_OK);
    EXPECT_EQ(idleRuns, 2);
    EXPECT_TRUE(wakeUpQueued) << "input waited, so the application window got its WM_USER";
}

} // namespace
} // namespace s1ctest
