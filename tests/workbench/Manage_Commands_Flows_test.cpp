// Flow actions: what each action builds and downloads, the run frame around every device, the
// busy rule, the "programmed" notice and the menu states.
#include "CommandsTestSupport.h"

#include "rtl/ErrorInfo.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class FlowActionsTest : public CommandsTest {
protected:
    // A virtual port and a live USB1 that holds one hard device, KL3S400. The device has a project
    // plus a build flow and a program flow, both logging into the shared Calls list. The view
    // shows KL3S400 as its only hard device and as the current one.
    FlowActionsTest() {
        AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
        Link = AddFlowDevice("KL3S400");
        View = TViewDouble::Create();
        View->HardDevices = {ComPtr<IDeviceLink>(Link.get())};
        View->CurrentHardDevice = Link;
        Executor->SetDevicesView(View.get());
    }
    // Each flow logs under "<name>.Build" or "<name>.Program", e.g. "KL3S400.Build.RunForced", so
    // expectations can tell devices and flows apart.
    ComPtr<THardLinkDouble> AddFlowDevice(const std::string& name) {
        auto link = AddHard(Live, name);
        link->Project = devicestest::TProjectDouble::Create("/designs/" + name + ".FpgPrj");
        link->ProcessFlow = TFlowDouble::Create(Calls, name + ".Build");
        link->DownloadFlow = TFlowDouble::Create(Calls, name + ".Program");
        return link;
    }
    // The link holds its flows through the interface; these casts reach the test fields Result,
    // Raises and OnRun.
    TFlowDouble* Build(const ComPtr<THardLinkDouble>& link) {
        return static_cast<TFlowDouble*>(link->ProcessFlow.get());
    }
    TFlowDouble* Program(const ComPtr<THardLinkDouble>& link) {
        return static_cast<TFlowDouble*>(link->DownloadFlow.get());
    }
    // The calls of one device's run frame around the flow calls.
    static std::vector<std::string> Frame(const std::string& name, std::vector<std::string> flows) {
        std::vector<std::string> calls{"BeginUpdate", name + ".ResetFlows", "RefreshHardDeviceLink " + name,
                                       "ShowMessagesPanel"};
        calls.insert(calls.end(), flows.begin(), flows.end());
        calls.insert(calls.end(), {"RefreshAllLinks notify", "EndUpdate"});
        return calls;
    }
    // Wraps the calls in the outer update that each action opens around all of its devices.
    static std::vector<std::string> Bracketed(std::vector<std::string> inner) {
        inner.insert(inner.begin(), "BeginUpdate");
        inner.push_back("EndUpdate");
        return inner;
    }
    // The state string of the flow action command for the given action.
    std::string FlowState(const std::string& action) {
        return StateOf(&gorvik::INexusWorkbenchCommands::GetHardDeviceFlowActionState, "Action=" + action);
    }

    ComPtr<devicestest::TPortDouble> Live;
    ComPtr<THardLinkDouble> Link;
    ComPtr<TViewDouble> View;
};

// The build result decides whether the download follows: only prDone lets it. A failed or
// cancelled build ends the device's run right after the build call.
TEST_F(FlowActionsTest, EachActionRunsItsFlowsOnTheCurrentDevice) {
    struct TCase {
        const char* Action;
        int32_t BuildResult;
        std::vector<std::string> Flows;
    };
    const TCase cases[] = {
        {"CompileHardDeviceFile", gorvik::prDone, {"KL3S400.Build.RunForced"}},
        {"RebuildHardDeviceFile", gorvik::prDone, {"KL3S400.Build.RunAll"}},
        {"CompileHardDeviceFileAndDownload",
         gorvik::prDone,
         {"KL3S400.Build.RunForced", "KL3S400.Program.RunForced"}},
        {"RebuildHardDeviceFileAndDownload",
         gorvik::prDone,
         {"KL3S400.Build.RunAll", "KL3S400.Program.RunForced"}},
        // A build with errors lets no download follow.
        {"RebuildHardDeviceFileAndDownload", gorvik::prFailed, {"KL3S400.Build.RunAll"}},
        {"CompileHardDeviceFileAndDownload", gorvik::prCancelled, {"KL3S400.Build.RunForced"}},
        {"DownloadExistingHardDeviceFile", gorvik::prFailed, {"KL3S400.Program.RunForced"}},
    };
    for (const TCase& c : cases) {
        // Calls, port calls and finished runs are reset so that each case is checked on its own.
        TakeCalls();
        Live->Calls.clear();
        Workspace->Runner->FinishedRuns = 0;
        Build(Link)->Result = c.BuildResult;
        Executor->RunHardDeviceFlowAction((std::string("Action=") + c.Action).c_str());
        EXPECT_THAT(Calls, ElementsAreArray(Bracketed(Frame("KL3S400", c.Flows)))) << c.Action;
        // The port is rescanned whatever the flows gave.
        EXPECT_THAT(Live->Calls, ElementsAre("Scan 6 14 0")) << c.Action;
        // One finished run for the one device, and the runner's context is cleared once the run is
        // over.
        EXPECT_EQ(Workspace->Runner->FinishedRuns, 1) << c.Action;
        EXPECT_EQ(Workspace->Runner->Context, nullptr) << c.Action;
    }
}

// OnRun fires inside the build, so it sees the runner's context while the run is under way; that
// context must be the link itself.
TEST_F(FlowActionsTest, TheRunIsFiledUnderTheDeviceWhileItRuns) {
    bool filed = false;
    Build(Link)->OnRun = [&] { filed = rtl::SameObject(Workspace->Runner->Context, Link.get()); };
    Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFile");
    EXPECT_TRUE(filed);
    EXPECT_EQ(Workspace->Runner->Context, nullptr);
}

// The exception leaves the action, but the frame's tail still runs: links refreshed, both updates
// ended, the run counted as finished and the context cleared. No download follows the raising
// build.
TEST_F(FlowActionsTest, AFailingFlowStillEndsTheFrame) {
    Build(Link)->Raises = true;
    EXPECT_THROW(Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFileAndDownload"),
                 rtl::Exception);
    EXPECT_THAT(Calls,
                ElementsAre("BeginUpdate", "BeginUpdate", "KL3S400.ResetFlows",
                            "RefreshHardDeviceLink KL3S400", "ShowMessagesPanel", "KL3S400.Build.RunForced",
                            "RefreshAllLinks notify", "EndUpdate", "EndUpdate"));
    EXPECT_EQ(Workspace->UpdateNesting, 0);
    EXPECT_EQ(Workspace->Runner->FinishedRuns, 1);
    EXPECT_EQ(Workspace->Runner->Context, nullptr);
}

// The end of the frame: refresh, finish, clear the context, end the update. Whichever step fails,
// the others still run, and the error that comes out is the first one.
TEST_F(FlowActionsTest, EveryEndStepOfTheFrameRunsAndTheFirstErrorWins) {
    struct TCase {
        const char* Name;
        bool WorkFails;
        std::vector<std::string> Failing;
        const char* Escaping;
        const char* Kept; // in the thread's error information
    };
    // When the work and the refresh both fail, the work's error escapes and the refresh's is kept.
    // When only end steps fail, the refresh, coming first, escapes and the later EndUpdate failure
    // is kept.
    const TCase cases[] = {
        {"the refresh fails", false, {"RefreshAllLinks notify"}, "RefreshAllLinks notify failed", ""},
        {"the work and the refresh fail", true, {"RefreshAllLinks notify"}, "KL3S400.Build broke",
         "RefreshAllLinks notify failed"},
        {"the refresh and the inner update end fail", false, {"RefreshAllLinks notify", "EndUpdate"},
         "RefreshAllLinks notify failed", "EndUpdate failed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TakeCalls();
        Workspace->Runner->FinishedRuns = 0;
        Workspace->UpdateNesting = 0;
        Workspace->FailingCalls = c.Failing;
        Build(Link)->Raises = c.WorkFails;
        // Cleared before each run so that the kept description comes from this run only.
        rtl::ClearThreadErrorInfo();
        std::string escaped;
        try {
            Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFile");
        } catch (const rtl::Exception& error) {
            escaped = error.Message;
        }
        rtl::TErrorInfo kept;
        rtl::TakeThreadErrorInfo(kept);
        EXPECT_EQ(escaped, c.Escaping);
        EXPECT_EQ(kept.Description, c.Kept);
        EXPECT_EQ(Workspace->Runner->FinishedRuns, 1) << "the run is finished";
        EXPECT_EQ(Workspace->Runner->Context, nullptr) << "the reporter keeps no pointer to the link";
        EXPECT_EQ(Workspace->UpdateNesting, 0) << "both updates end";
    }
    // Cleared so the failing calls do not stay set on the workspace.
    Workspace->FailingCalls.clear();
}

// CompileAll runs the devices in the view's order, each with its own frame and run. KL3S100
// without a project and KL3S050 without the vendor tool get no frame at all, so two runs finish.
TEST_F(FlowActionsTest, EveryDeviceGetsItsOwnRunAndDevicesThatCannotRunAreSkipped) {
    auto second = AddFlowDevice("KL3S200");
    auto withoutProject = AddFlowDevice("KL3S100");
    withoutProject->Project = nullptr;
    auto withoutTools = AddFlowDevice("KL3S050");
    withoutTools->VendorTool = false;
    View->HardDevices = {ComPtr<IDeviceLink>(Link.get()), ComPtr<IDeviceLink>(withoutProject.get()),
                         ComPtr<IDeviceLink>(second.get()), ComPtr<IDeviceLink>(withoutTools.get())};
    Executor->RunHardDeviceFlowAction("Action=CompileAllHardDeviceFiles");
    std::vector<std::string> expected = Frame("KL3S400", {"KL3S400.Build.RunForced"});
    const auto secondFrame = Frame("KL3S200", {"KL3S200.Build.RunForced"});
    expected.insert(expected.end(), secondFrame.begin(), secondFrame.end());
    EXPECT_THAT(Calls, ElementsAreArray(Bracketed(expected)));
    EXPECT_EQ(Workspace->Runner->FinishedRuns, 2);
}

// With no view, the "all" action takes every hard device of the workspace, two here.
TEST_F(FlowActionsTest, WithoutAViewEveryHardDeviceOfTheWorkspaceRuns) {
    Executor->SetDevicesView(nullptr);
    auto second = AddFlowDevice("KL3S200");
    Executor->RunHardDeviceFlowAction("Action=DownloadAllExistingHardDeviceFiles");
    EXPECT_EQ(Workspace->Runner->FinishedRuns, 2);
    // The current device needs a view.
    TakeCalls();
    // The single-device action then has no current device and does only the outer update.
    Executor->RunHardDeviceFlowAction("Action=DownloadExistingHardDeviceFile");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate"));
}

// An action the table does not have fails the command with its name and the known ones, and runs
// nothing; "None" is an action that does nothing.
TEST_F(FlowActionsTest, AnUnknownOrMissingActionFailsNamingTheActions) {
    struct TCase {
        const char* Parameters;
        const char* Said; // empty: no error
    };
    const TCase cases[] = {
        {"Action=RunAll", "The flow action \"RunAll\" is unknown; the flow actions are None, CompileHardDeviceFile,"},
        {"Action=", "The flow action \"\" is unknown"},
        {"Target=HardDevice", "The command FlowAction needs an Action; the flow actions are None,"},
        {"Action=None", ""},
        {"Action=compilehardDEVICEfile", ""},
    };
    // rfind(x, 0) == 0 tests that the message starts with the expected text. An unknown or missing
    // action makes no call, not even the outer update. The last case shows that names match
    // regardless of case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Parameters);
        TakeCalls();
        std::string said;
        try {
            Executor->RunHardDeviceFlowAction(c.Parameters);
        } catch (const rtl::Exception& error) {
            said = error.Message;
        }
        if (*c.Said) {
            EXPECT_EQ(said.rfind(c.Said, 0), 0u) << said;
            EXPECT_NE(said.find("StopHardDeviceFlow."), std::string::npos) << said;
            EXPECT_THAT(Calls, IsEmpty());
        } else {
            EXPECT_EQ(said, "");
        }
    }
}

// While the workspace is busy, a compile only opens and closes the outer update, but Stop still
// calls StopAllFlows.
TEST_F(FlowActionsTest, WhileFlowsRunOnlyStopIsCarriedOut) {
    Workspace->Busy = true;
    Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFile");
    Executor->RunHardDeviceFlowAction("Action=StopHardDeviceFlow");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate", "BeginUpdate", "StopAllFlows", "EndUpdate"));
}

// The workspace is busy exactly while a run of a device's flow is under way: during the build and
// during the download, and no longer once the action is over, whichever way the run ended. An
// action asked meanwhile is refused; a Stop is carried out.
TEST_F(FlowActionsTest, TheWorkspaceIsBusyWhileAFlowRunsAndIdleOnceItEnded) {
    struct TCase {
        const char* Name;
        int32_t BuildResult;
        bool BuildRaises;
        bool StopInBuild;
        bool Downloads;
    };
    const TCase cases[] = {
        {"built and downloaded", gorvik::prDone, false, false, true},
        {"the build failed", gorvik::prFailed, false, false, false},
        {"the build was cancelled", gorvik::prCancelled, false, false, false},
        {"stopped during the build", gorvik::prDone, false, true, false},
        {"the build raised", gorvik::prDone, true, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> seen;
        Build(Link)->Result = c.BuildResult;
        Build(Link)->Raises = c.BuildRaises;
        // Runs inside the build: records whether the workspace is busy, tries a second action that
        // may add only the two outer update calls, and may Stop. "Busy in the download" is
        // expected only when the build ended done and was not stopped.
        Build(Link)->OnRun = [&] {
            seen.push_back(Workspace->IsBusy() ? "busy in the build" : "idle in the build");
            const size_t before = Calls.size();
            Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFile");
            // A refused action adds exactly BeginUpdate and EndUpdate; any more calls mean it ran.
            if (Calls.size() != before + 2)
                seen.push_back("another action ran");
            if (c.StopInBuild)
                Executor->RunHardDeviceFlowAction("Action=StopHardDeviceFlow");
        };
        Program(Link)->OnRun = [&] { seen.push_back(Workspace->IsBusy() ? "busy in the download" : "idle"); };
        try {
            Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFileAndDownload");
            EXPECT_FALSE(c.BuildRaises);
        } catch (const rtl::Exception&) {
            EXPECT_TRUE(c.BuildRaises);
        }
        std::vector<std::string> expected{"busy in the build"};
        if (c.Downloads)
            expected.push_back("busy in the download");
        EXPECT_EQ(seen, expected);
        EXPECT_FALSE(Workspace->IsBusy());
        // No run is left under way, whichever way the run ended, including when the build raised.
        EXPECT_EQ(Workspace->RunsUnderWay, 0);
    }
}

// A Stop given while the build runs stops the download that would follow, also when the build
// itself comes back done (the Stop came too late for its work, or before its first step): a
// download flow's run entry would clear the cancel the Stop left on it.
TEST_F(FlowActionsTest, AStopDuringTheBuildStopsTheDownloadToo) {
    // The Stop is issued from inside the build in each of the three paths checked below: the
    // single-device action, DownloadToHardDevice with the whole flow, and the all-devices action.
    Build(Link)->OnRun = [&] { Executor->RunHardDeviceFlowAction("Action=StopHardDeviceFlow"); };
    // In a stopped run the build call is followed only by the Stop's own update around
    // StopAllFlows; no program call follows.
    const std::vector<std::string> stopped{"KL3S400.Build.RunForced", "BeginUpdate", "StopAllFlows",
                                           "EndUpdate"};

    Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFileAndDownload");
    EXPECT_THAT(Calls, ElementsAreArray(Bracketed(Frame("KL3S400", stopped))));

    TakeCalls();
    Workspace->Notifications.clear();
    // The whole-flow download path builds with RunAll and has no ShowMessagesPanel in its frame.
    // No notification follows the stopped run.
    Executor->DownloadToHardDevice(Link.get(), true, false);
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S400.ResetFlows", "RefreshHardDeviceLink KL3S400",
                                   "KL3S400.Build.RunAll", "BeginUpdate", "StopAllFlows", "EndUpdate",
                                   "RefreshAllLinks notify", "EndUpdate"));

    // Every device: the devices after the stopped one are not started.
    auto second = AddFlowDevice("KL3S200");
    // KL3S200 comes second in the view, but the Stop inside KL3S400's build keeps it from
    // starting.
    View->HardDevices = {ComPtr<IDeviceLink>(Link.get()), ComPtr<IDeviceLink>(second.get())};
    TakeCalls();
    Executor->RunHardDeviceFlowAction("Action=CompileAllHardDeviceFilesAndDownload");
    EXPECT_THAT(Calls, ElementsAreArray(Bracketed(Frame("KL3S400", stopped))));

    // The next run is not held back by the Stop of the last one.
    Build(Link)->OnRun = nullptr;
    // With OnRun cleared, the next action builds and downloads in full.
    TakeCalls();
    Executor->RunHardDeviceFlowAction("Action=CompileHardDeviceFileAndDownload");
    EXPECT_THAT(Calls, ElementsAreArray(Bracketed(
                           Frame("KL3S400", {"KL3S400.Build.RunForced", "KL3S400.Program.RunForced"}))));
}

// The two flags pick the build. Download-only runs just the program flow; neither flag builds with
// RunIfNeeded first; the whole flow builds with RunAll. SendNotification 10 comes after the frame,
// only when the program flow returned prDone.
TEST_F(FlowActionsTest, ProgrammedIsAnnouncedOnlyAfterADownloadThatSucceeded) {
    struct TCase {
        bool WholeFlow;
        bool DownloadOnly;
        int32_t BuildResult;
        int32_t DownloadResult;
        std::vector<std::string> Flows;
        bool Announced;
    };
    const TCase cases[] = {
        {false, true, gorvik::prDone, gorvik::prDone, {"KL3S400.Program.RunForced"}, true},
        {false, true, gorvik::prDone, gorvik::prFailed, {"KL3S400.Program.RunForced"}, false},
        {false,
         false,
         gorvik::prDone,
         gorvik::prDone,
         {"KL3S400.Build.RunIfNeeded", "KL3S400.Program.RunForced"},
         true},
        {true,
         false,
         gorvik::prDone,
         gorvik::prDone,
         {"KL3S400.Build.RunAll", "KL3S400.Program.RunForced"},
         true},
        {true, false, gorvik::prFailed, gorvik::prDone, {"KL3S400.Build.RunAll"}, false},
    };
    for (const TCase& c : cases) {
        TakeCalls();
        Live->Calls.clear();
        Workspace->Notifications.clear();
        Build(Link)->Result = c.BuildResult;
        Program(Link)->Result = c.DownloadResult;
        Executor->DownloadToHardDevice(Link.get(), c.WholeFlow, c.DownloadOnly);
        std::vector<std::string> expected{"BeginUpdate", "KL3S400.ResetFlows",
                                          "RefreshHardDeviceLink KL3S400"};
        expected.insert(expected.end(), c.Flows.begin(), c.Flows.end());
        expected.insert(expected.end(), {"RefreshAllLinks notify", "EndUpdate"});
        // A failed download or a failed build leaves out the notification.
        if (c.Announced)
            expected.push_back("SendNotification 10");
        EXPECT_THAT(Calls, ElementsAreArray(expected)) << c.WholeFlow << c.DownloadOnly << c.BuildResult;
        // The port is rescanned in every case, also when the build failed and nothing was
        // downloaded.
        EXPECT_THAT(Live->Calls, ElementsAre("Scan 7 14 0"));
    }
}

// The third argument picks RunAll when true and RunRebuild when false; a null flow adds no call at
// all. Here the messages panel comes before the link refresh, and no port is scanned.
TEST_F(FlowActionsTest, OneFlowOfADeviceRunsWholeOrRebuilt) {
    Executor->RunProcessFlow(Link.get(), Program(Link), true);
    Executor->RunProcessFlow(Link.get(), Build(Link), false);
    Executor->RunProcessFlow(Link.get(), nullptr, false);
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S400.ResetFlows", "ShowMessagesPanel",
                                   "RefreshHardDeviceLink KL3S400", "KL3S400.Program.RunAll",
                                   "RefreshAllLinks notify", "EndUpdate", "BeginUpdate", "KL3S400.ResetFlows",
                                   "ShowMessagesPanel", "RefreshHardDeviceLink KL3S400",
                                   "KL3S400.Build.RunRebuild", "RefreshAllLinks notify", "EndUpdate"));
    EXPECT_THAT(Live->Calls, IsEmpty());
}

// The E field reads 1 for the run actions only when idle, for Stop only when busy, and reads 0 for
// None either way; the rest of the string does not change with busy.
TEST_F(FlowActionsTest, StatesFollowTheBusyRuleAndWhatTheDevicesCanRun) {
    struct TCase {
        const char* Action;
        const char* Idle;
        const char* Busy;
    };
    const TCase cases[] = {
        {"CompileHardDeviceFile", "E1 C0 S1 ''", "E0 C0 S1 ''"},
        {"DownloadExistingHardDeviceFile", "E1 C0 S1 ''", "E0 C0 S1 ''"},
        {"RebuildAllHardDeviceFiles", "E1 C0 S1 ''", "E0 C0 S1 ''"},
        {"DownloadAllExistingHardDeviceFiles", "E1 C0 S1 ''", "E0 C0 S1 ''"},
        {"StopHardDeviceFlow", "E0 C0 S1 ''", "E1 C0 S1 ''"},
        {"None", "E0 C0 S1 ''", "E0 C0 S1 ''"},
    };
    for (const TCase& c : cases) {
        Workspace->Busy = false;
        EXPECT_EQ(FlowState(c.Action), c.Idle) << c.Action;
        Workspace->Busy = true;
        EXPECT_EQ(FlowState(c.Action), c.Busy) << c.Action;
    }
}

// Without a chain device, only the actions that download turn to E0, in both the single and the
// all variant. Compiling stays E1 until the vendor tool is gone too.
TEST_F(FlowActionsTest, DownloadsNeedTheDeviceOnTheChainOfALivePort) {
    Link->ChainDevice = nullptr;
    EXPECT_EQ(FlowState("CompileHardDeviceFile"), "E1 C0 S1 ''");
    EXPECT_EQ(FlowState("CompileHardDeviceFileAndDownload"), "E0 C0 S1 ''");
    EXPECT_EQ(FlowState("CompileAllHardDeviceFilesAndDownload"), "E0 C0 S1 ''");
    Link->VendorTool = false;
    EXPECT_EQ(FlowState("CompileHardDeviceFile"), "E0 C0 S1 ''");
}

// A PROC device with part information turns S to 0 for the flow actions, while Stop keeps S1. With
// the part information removed, the property alone leaves S1.
TEST_F(FlowActionsTest, ProcessorDevicesHideEveryFlowButStop) {
    DeviceOf(Link->Device)->Properties = {"PROC"};
    DeviceOf(Link->Device)->PartInfo = TInstrumentInfoDouble::Create(0);
    EXPECT_EQ(FlowState("CompileHardDeviceFile"), "E1 C0 S0 ''");
    EXPECT_EQ(FlowState("StopHardDeviceFlow"), "E0 C0 S1 ''");
    // Without part information the property alone does not hide.
    DeviceOf(Link->Device)->PartInfo = nullptr;
    EXPECT_EQ(FlowState("CompileHardDeviceFile"), "E1 C0 S1 ''");
}

} // namespace
} // namespace workbenchtest
