// The host's life, its servers, notifications, idle passes and processes run by name.
#include "HostTestSupport.h"
#include "common/TestPaths.h"
#include "host/Notifications.h"
#include "host/Workspace.h"
#include "os/Messages.h"
#include "os/Modules.h"

namespace hosttest {
namespace {

using ::testing::ElementsAre;

// Fixture for the tests below. Before each test it creates two recording modules and registers
// them as "First" and "Second". Each module writes to its own trace. Both share FDestroyed, so a
// test can count how many of them have been destroyed.
class Servers : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        FFirst = new TRecordingModule(FFirstTrace, &FDestroyed);
        FSecond = new TRecordingModule(FSecondTrace, &FDestroyed);
        // Registration order matters. First is index 0 in GetServerModule, and at shutdown the
        // servers are released in the reverse order, Second before First.
        Host().AddServerModule("First", FFirst.get());
        Host().AddServerModule("Second", FSecond.get());
    }
    // The fixture drops its own references before the base tear-down runs, so the fixture does not
    // keep the modules alive past the host.
    void TearDown() override {
        FFirst.reset();
        FSecond.reset();
        HostTest::TearDown();
    }

    TTrace FFirstTrace = MakeTrace();
    TTrace FSecondTrace = MakeTrace();
    ComPtr<TRecordingModule> FFirst;
    ComPtr<TRecordingModule> FSecond;
    // Both modules share this count. It stays 0 until one of them is destroyed, and the shutdown
    // test expects 2 once both are gone.
    int FDestroyed = 0;
};

TEST_F(Servers, StartTellsEveryServerAndShutdownReleasesThem) {
    // This starts as true, so reading false shows that IsHostStarted really wrote its result
    // before Start.
    rtl::BOOL32 started = rtl::kTrue32;
    ASSERT_EQ(Client()->IsHostStarted(started), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(started));

    // Start sends the same HostSystem notification to both registered servers, and each trace then
    // holds just that one entry.
    Host().Start();
    ASSERT_EQ(Client()->IsHostStarted(started), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(started));
    EXPECT_THAT(*FFirstTrace, ElementsAre("Notification HostSystem 6"));
    EXPECT_THAT(*FSecondTrace, ElementsAre("Notification HostSystem 6"));

    // The test's references go first, which leaves the host holding the last ones. Only then can
    // Shutdown destroy both modules and bring FDestroyed to 2.
    FFirst.reset();
    FSecond.reset();
    Host().Shutdown();
    // back() is used because each trace still holds the start notification before this shutdown
    // one.
    EXPECT_EQ(FFirstTrace->back(), "Notification HostSystem 7");
    EXPECT_EQ(FSecondTrace->back(), "Notification HostSystem 7");
    EXPECT_EQ(FDestroyed, 2);
    EXPECT_TRUE(Host().Servers().empty());
    // This starts as false, so reading true proves that IsShuttingDown wrote it.
    rtl::BOOL32 shuttingDown = rtl::kFalse32;
    ASSERT_EQ(Client()->IsShuttingDown(shuttingDown), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(shuttingDown));
    // The servers go in the reverse order of their start.
    EXPECT_THAT(Calls("Host", "ReleaseServer"),
                ElementsAre("Host.ReleaseServer(\"Second\")", "Host.ReleaseServer(\"First\")"));
}

// A notification handler that adds every notification it receives to a shared trace with the
// prefix "Handler". This keeps its entries apart from the servers' "Notification" entries.
class TNotificationSink : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationHandler> {
public:
    explicit TNotificationSink(TTrace trace) : FTrace(std::move(trace)) {}
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        FTrace->push_back("Handler " + host::DescribeNotification(notification));
        return rtl::S_OK;
    }

private:
    TTrace FTrace;
};

TEST_F(Servers, NotificationsReachServersAndHandlersAndWaitWhileBlocked) {
    TTrace handlerTrace = MakeTrace();
    ComPtr<gorvik::INotificationHandler> sink(rtl::MakeCounted<TNotificationSink>(handlerTrace));
    ASSERT_EQ(Client()->RegisterNotificationHandler(sink.get()), rtl::S_OK);

    // A host notification with code 10, sent through the client, reaches each server once and the
    // registered handler once.
    ComPtr<gorvik::IHostNotification> portal(rtl::MakeCounted<host::THostNotification>(10));
    ASSERT_EQ(Client()->SendNotification(portal.get()), rtl::S_OK);
    EXPECT_THAT(*FFirstTrace, ElementsAre("Notification Host 10"));
    EXPECT_THAT(*FSecondTrace, ElementsAre("Notification Host 10"));
    EXPECT_THAT(*handlerTrace, ElementsAre("Handler Host 10"));

    // The handler is unregistered before blocking begins. The notifications sent while blocked
    // therefore reach only the servers, and the handler's trace stays at one entry.
    ASSERT_EQ(Client()->UnregisterNotificationHandler(sink.get()), rtl::S_OK);
    Host().SetBlockingNotifications(true);
    rtl::BOOL32 blocking = rtl::kFalse32;
    ASSERT_EQ(Client()->IsBlockingNotifications(blocking), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(blocking));
    // While blocking is on, these two notifications are held back, so the first server's trace
    // still has only its earlier entry. Turning blocking off delivers both in the order they were
    // sent, and the preferences change shows as "System 15".
    Host().SendSystemNotification(8);
    Host().SendPreferencesChanged();
    EXPECT_EQ(FFirstTrace->size(), 1u);
    Host().SetBlockingNotifications(false);
    EXPECT_THAT(*FFirstTrace,
                ElementsAre("Notification Host 10", "Notification HostSystem 8", "Notification System 15"));
    EXPECT_EQ(handlerTrace->size(), 1u);
}

TEST_F(Servers, TheIdlePassDeliversWaitingMessagesBeforeTheServersIdle) {
    // Copying the trace shares it with the first server. The window's message and that server's
    // idle call then land in one list, where their order can be checked.
    TTrace order = FFirstTrace;
    // A hidden window whose procedure records WM_USER in that list and passes every message on to
    // the default procedure.
    os::HWND window =
        os::AllocateHWnd([&](os::HWND hwnd, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
            if (message == os::WM_USER)
                order->push_back("Message");
            return os::DefWindowProc(hwnd, message, wParam, lParam);
        });
    // The message is posted, not sent, so it waits in the queue until the idle pass pumps it.
    ASSERT_TRUE(os::PostMessage(window, os::WM_USER, 0, 0));
    // A single pass pumps the waiting messages first and then idles each server. The second module
    // counts its idle calls, and the host counts its passes.
    Host().IdlePass();
    EXPECT_THAT(*order, ElementsAre("Message", "Idle"));
    EXPECT_EQ(FSecond->IdleCalls, 1);
    EXPECT_EQ(Host().IdleCount(), 1);
    os::DeallocateHWnd(window);
}

TEST_F(Servers, ServersAreFoundByNameIgnoringCase) {
    ComPtr<gorvik::IServerModule> module;
    // The lookup ignores case, so "second" finds the module registered as "Second".
    ASSERT_EQ(Client()->GetServerModuleByName(u"second", module.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(module.get(), static_cast<gorvik::IServerModule*>(FSecond.get())));
    // An unknown name is not an error: the call returns S_OK and leaves module empty.
    ASSERT_EQ(Client()->GetServerModuleByName(u"Third", module.put()), rtl::S_OK);
    EXPECT_FALSE(module);

    int32_t count = 0;
    ASSERT_EQ(Client()->GetServerModuleCount(count), rtl::S_OK);
    EXPECT_EQ(count, 2);
    // Indexes follow registration order. With two servers, index 2 is one past the end and gives
    // E_UNEXPECTED.
    ASSERT_EQ(Client()->GetServerModule(0, module.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(module.get(), static_cast<gorvik::IServerModule*>(FFirst.get())));
    EXPECT_EQ(Client()->GetServerModule(2, module.put()), rtl::E_UNEXPECTED);

    // A running server starts at once; one that is not installed gives nothing.
    ASSERT_EQ(Client()->StartServer(u"FIRST", module.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(module.get(), static_cast<gorvik::IServerModule*>(FFirst.get())));
    // A name with no running and no installed server still returns S_OK, with no module. The host
    // logs a NoServer call naming it.
    ASSERT_EQ(Client()->StartServer(u"KribOstremal", module.put()), rtl::S_OK);
    EXPECT_FALSE(module);
    EXPECT_THAT(Calls("Host", "NoServer"), ElementsAre("Host.NoServer(\"KribOstremal\")"));
}

// The process launcher as the plug-in reaches it: the client queried for IProcessLauncher.
rtl::HRESULT RunThroughLauncher(gorvik::IClient* client, const char* name, char* buffer, int32_t size) {
    // The launcher is found by querying the client for the interface. A client without it gives
    // E_NOINTERFACE, and RunProcess is never called.
    ComPtr<gorvik::IProcessLauncher> launcher;
    if (!rtl::Supports<gorvik::IProcessLauncher>(client, launcher))
        return rtl::E_NOINTERFACE;
    // The buffer carries the parameters in and the answer out, and size bounds what may be written
    // back. The last argument is passed as null.
    return launcher->RunProcess(name, buffer, size, nullptr);
}

TEST_F(Servers, ProcessesGoToTheirServersCommandsOrToTheHost) {
    struct Case {
        const char* name;
        rtl::HRESULT result;
        const char* command; // what the first server's launcher ran; nullptr for nothing
    };
    // The part before the colon picks the server, ignoring case, so "first:" reaches First. Client
    // and TorvalBeskin take only the process names listed here and refuse others with
    // E_UNEXPECTED. An unknown server such as TrunOvesk returns S_OK after a NoServer entry. A
    // name without a colon, or with nothing before it, is refused.
    const Case cases[] = {
        {"First:Configure", rtl::S_OK, "RunCommand Configure Action=Go"},
        {"first:FlowAction", rtl::S_OK, "RunCommand FlowAction Action=Go"},
        {"Client:SetupPreferences", rtl::S_OK, nullptr},
        {"Client:CustomizeResources", rtl::S_OK, nullptr},
        {"Client:Frobnicate", rtl::E_UNEXPECTED, nullptr},
        {"TorvalBeskin:DocumentOptions", rtl::S_OK, nullptr},
        {"TorvalBeskin:Frobnicate", rtl::E_UNEXPECTED, nullptr},
        {"TrunOvesk:ShowDynamicHelp", rtl::S_OK, nullptr},
        {"NoColon", rtl::E_UNEXPECTED, nullptr},
        {":Process", rtl::E_UNEXPECTED, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace is cleared for each case, so each check sees only that case's command.
        FFirstTrace->clear();
        // Every case gets the same parameters, which is why the first server's commands end in
        // "Action=Go".
        char buffer[32] = "Action=Go";
        EXPECT_EQ(RunThroughLauncher(Client(), c.name, buffer, sizeof buffer), c.result);
        if (c.command) {
            EXPECT_THAT(*FFirstTrace, ElementsAre(c.command));
        } else {
            EXPECT_TRUE(FFirstTrace->empty());
        }
    }
    EXPECT_THAT(Calls("Host", "NoServer"), ElementsAre("Host.NoServer(\"TrunOvesk\")"));
    // Each call, refused ones included, is logged once as RunProcess, so the count equals the
    // number of cases (10).
    EXPECT_EQ(Host().Log().Count("ProcessLauncher", "RunProcess"), std::size(cases));

    // A command's failure reaches the caller.
    FFirst->Launcher().Result = rtl::E_UNEXPECTED;
    char buffer[8] = "";
    EXPECT_EQ(RunThroughLauncher(Client(), "First:Configure", buffer, sizeof buffer), rtl::E_UNEXPECTED);
}

TEST_F(Servers, ARegisteredProcessAnswersIntoTheCallersBufferWithinItsSize) {
    // A registered process gets the buffer's text as Parameters and sends its reply through
    // Answer, which writes it into the caller's buffer.
    Host().RegisterProcess("TorvalBeskin:SaveObject", [](const host::THostProcessCall& call) {
        EXPECT_EQ(call.Parameters, "ObjectKind=Project|Result=False");
        call.Answer("ObjectKind=Project|Result=True");
        return rtl::S_OK;
    });
    char buffer[64] = "ObjectKind=Project|Result=False";
    // A registered process is matched ignoring case, as server names are.
    ASSERT_EQ(RunThroughLauncher(Client(), "torvalbeskin:saveobject", buffer, sizeof buffer), rtl::S_OK);
    EXPECT_STREQ(buffer, "ObjectKind=Project|Result=True");

    // A buffer too small for the answer keeps its size.
    char cut[12] = "ObjectKind=";
    // This registration under the same name is the one that runs. The first handler's check on
    // Parameters would not hold for the buffer "ObjectKind=".
    Host().RegisterProcess("TorvalBeskin:SaveObject", [](const host::THostProcessCall& call) {
        call.Answer("ObjectKind=Project|Result=True");
        return rtl::S_OK;
    });
    // The answer has 30 characters and needs 31 bytes with its terminator, but cut holds 12.
    // Nothing is written, the old text stays, and the call still returns S_OK.
    ASSERT_EQ(RunThroughLauncher(Client(), "TorvalBeskin:SaveObject", cut, sizeof cut), rtl::S_OK);
    EXPECT_STREQ(cut, "ObjectKind=");
    std::string answer;
    // RunProcessText takes the name and the parameters joined by "|" and returns the whole answer
    // in a string, so no buffer size applies.
    ASSERT_EQ(Host().RunProcessText("TorvalBeskin:SaveObject|Result=False", &answer), rtl::S_OK);
    EXPECT_EQ(answer, "ObjectKind=Project|Result=True");
}

TEST_F(HostTest, APluginThatCannotStartIsNamedInTheError) {
    // This file exists but is not a shared object, so loading it gets past the existence check and
    // fails in the loader.
    WriteFile(Path("install/Plugins/Broken.so"), "not a shared object");
    struct Case {
        std::string plugin;
        std::string message; // names the file the host looked for
    };
    // Each spelling resolves to a .so path in install/Plugins. A bare name gets the folder and the
    // extension, and ".dll" becomes ".so". The message names the resolved path.
    const Case cases[] = {
        {Path("install/Plugins/Missing.so"),
         "The server library \"" + Path("install/Plugins/Missing.so") + "\" does not exist"},
        {"Missing", "The server library \"" + Path("install/Plugins/Missing.so") + "\" does not exist"},
        {"Missing.dll", "The server library \"" + Path("install/Plugins/Missing.so") + "\" does not exist"},
        {"Broken", "The server library \"" + Path("install/Plugins/Broken.so") + "\" cannot be loaded: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        try {
            Host().LoadPlugin(c.plugin);
            // This runs only if LoadPlugin returned instead of throwing.
            ADD_FAILURE() << "a missing plug-in loaded";
        } catch (const rtl::Exception& error) {
            // Only the prefix is compared, because the Broken message goes on with the loader's
            // own reason after "cannot be loaded: ".
            EXPECT_EQ(error.Message.substr(0, c.message.size()), c.message);
        }
    }
    // No failed load leaves a server behind.
    EXPECT_TRUE(Host().Servers().empty());
}

TEST_F(HostTest, APluginLoadsFromItsFileAndReadsItsDescription) {
    ComPtr<gorvik::IServerModule> module = Host().LoadPlugin(gorvik::test::TestPath("GORVIK_TEST_PLUGIN"));
    ASSERT_TRUE(module);
    // Loading the same file again returns the module that is already running.
    EXPECT_EQ(Host().LoadPlugin(gorvik::test::TestPath("GORVIK_TEST_PLUGIN")),
              module); // a running server is not started twice
    std::u16string kind;
    // The document kind registered by the plug-in is found even though the extension differs in
    // case and the path is elsewhere.
    ASSERT_EQ(Client()->GetDocumentKindOfFile(u"/notes/Today.TDOC", kind), rtl::S_OK);
    EXPECT_EQ(kind, u"TESTDOC");
    EXPECT_THAT(Host().Exports().StartupMessages, ElementsAre("Starting the test plug-in"));
    // The test's reference is dropped before Shutdown, so the host's release of TestPlugin is
    // logged.
    module.reset();
    Host().Shutdown();
    EXPECT_THAT(Calls("Host"), ::testing::Contains("Host.ReleaseServer(\"TestPlugin\")"));
}

TEST_F(HostTest, AServerInstalledInThePluginFolderStartsOnRequest) {
    const fs::path plugin = gorvik::test::TestPath("GORVIK_TEST_PLUGIN");
    fs::create_directories(Path("install/Plugins"));
    fs::copy_file(plugin, Path("install/Plugins/TestPlugin.so"));
    // The .so and its .server description are copied side by side into the plug-ins folder.
    // InstalledPlugins then lists the .so.
    fs::copy_file(plugin.parent_path() / "TestPlugin.server", Path("install/Plugins/TestPlugin.server"));
    EXPECT_THAT(Host().InstalledPlugins(), ElementsAre(Path("install/Plugins/TestPlugin.so")));

    ComPtr<gorvik::IServerModule> module;
    // A lower-case name finds the installed plug-in. It is started through one ServerFactory call
    // and reports its own name, "TestPlugin".
    ASSERT_EQ(Client()->StartServer(u"testplugin", module.put()), rtl::S_OK);
    ASSERT_TRUE(module);
    std::u16string name;
    ASSERT_EQ(module->GetModuleName(name), rtl::S_OK);
    EXPECT_EQ(name, u"TestPlugin");
    std::u16string kind;
    ASSERT_EQ(Client()->GetDocumentKindOfFile(u"Notes.tdoc", kind), rtl::S_OK);
    EXPECT_EQ(kind, u"TESTDOC");
    EXPECT_THAT(Calls("Host"), ElementsAre("Host.ServerFactory(\"TestPlugin\")"));
}

TEST_F(HostTest, AClientKeptAfterItsHostHasGoneFailsInsteadOfReachingIt) {
    // kept holds its own reference to the client, so the client outlives the host reset below.
    ComPtr<gorvik::IClient> kept(Client());
    // Once the host is destroyed, the kept client still exists, but its calls return E_UNEXPECTED
    // and write false to their out flags.
    FHost.reset();
    // This starts as true, to show that the failing call still clears the flag.
    rtl::BOOL32 started = rtl::kTrue32;
    EXPECT_EQ(kept->IsHostStarted(started), rtl::E_UNEXPECTED);
    EXPECT_FALSE(rtl::FromBool32(started));
    char buffer[4] = "";
    // The launcher reached through the kept client fails in the same way and does not reach the
    // host that is gone.
    EXPECT_EQ(RunThroughLauncher(kept.get(), "Client:SetupPreferences", buffer, sizeof buffer),
              rtl::E_UNEXPECTED);
}

TEST_F(HostTest, TheWorkspaceLibraryIsFoundByNameWhileTheHostRuns) {
    // While the host runs, a module by this name is loaded in the process. Its GetWorkspace export
    // hands out the host's own workspace.
    os::HMODULE library = os::GetModuleHandle("TorvalBeskin.DLL");
    ASSERT_NE(library, nullptr);
    auto getWorkspace = reinterpret_cast<host::TGetWorkspace>(os::GetProcAddress(library, "GetWorkspace"));
    ASSERT_NE(getWorkspace, nullptr);
    ComPtr<gorvik::IWorkspace> workspace;
    ASSERT_EQ(getWorkspace(workspace.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(workspace.get(), static_cast<gorvik::IWorkspace*>(&Host().Workspace())));
    workspace.reset();

    // After the host is destroyed, no module by that name remains in the process. The function
    // pointer taken earlier still answers, with E_UNEXPECTED and an empty result.
    FHost.reset();
    EXPECT_EQ(os::GetModuleHandle("TorvalBeskin.DLL"), nullptr);
    EXPECT_EQ(getWorkspace(workspace.put()), rtl::E_UNEXPECTED);
    EXPECT_FALSE(workspace);
}

TEST_F(HostTest, PortalConnectionIsStoredAndAnnounced) {
    TTrace trace = MakeTrace();
    // A recording module registered as a server, so that the connection mode's announcement can be
    // seen in its trace.
    ComPtr<TRecordingModule> module(rtl::MakeCounted<TRecordingModule>(trace));
    Host().AddServerModule("Gorvik", module.get());
    // Setting the mode stores it in the VeltranePortal options and announces it to servers as a
    // host notification with code 10.
    Host().SetPortalConnectionMode("DoNotConnect");
    EXPECT_THAT(*trace, ElementsAre("Notification Host 10"));

    ComPtr<gorvik::IOptionsManager> options;
    ASSERT_EQ(Client()->GetOptionsManager(options.put()), rtl::S_OK);
    ComPtr<gorvik::IOptionsReader> reader;
    ASSERT_EQ(options->GetReader(u"VeltranePortal", u"", reader.put()), rtl::S_OK);
    std::u16string mode;
    // "Connect" is returned when nothing is stored, so reading DoNotConnect proves the mode was
    // written.
    ASSERT_EQ(reader->ReadString(u"General", u"ConnectWithVeltrane", u"Connect", mode), rtl::S_OK);
    EXPECT_EQ(mode, u"DoNotConnect");

    // An unknown mode throws. The trace staying at one entry shows that nothing was announced for
    // it.
    EXPECT_THROW(Host().SetPortalConnectionMode("Sometimes"), rtl::Exception);
    EXPECT_EQ(trace->size(), 1u);
}

} // namespace
} // namespace hosttest
