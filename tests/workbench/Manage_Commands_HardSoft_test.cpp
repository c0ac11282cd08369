// Hard- and soft-device actions: the chain rule, resets, the programming conditions, viewers,
// debugging through handles, soft-device programs, and the state rules of both kinds.
#include "CommandsTestSupport.h"

#include "common/FailingContracts.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/RT_Parameters.h"
#include "host/Host.h"
#include "os/Modules.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using ::testing::Contains;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// An embedded project known by its path; compiles are recorded.
class TEmbeddedProjectDouble
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingEmbeddedProject> {
public:
    // Keeps a reference to the caller's call log, so that vector must outlive the double; every
    // compile is appended to it.
    TEmbeddedProjectDouble(std::vector<std::string>& calls, std::string path)
        : FCalls(calls), Path(std::move(path)) {}
    HRESULT GetFullPath(std::u16string& path) override {
        path = W(Path);
        return rtl::S_OK;
    }
    // Records "<path>.Compile all" or "<path>.Compile changed" and always reports an uncancelled,
    // successful build, so callers never take a failure path.
    HRESULT Compile(BOOL32 buildAll, BOOL32& cancelled, BOOL32& succeeded) override {
        FCalls.push_back(Path + ".Compile " + (buildAll ? "all" : "changed"));
        cancelled = 0;
        succeeded = rtl::ToBool32(true);
        return rtl::S_OK;
    }

private:
    std::vector<std::string>& FCalls;

public:
    std::string Path;
};

// Setup puts a hard device KL3S400 and a soft device Proc32 (with only ShowViewer) on the live
// port USB1, beside an empty virtual port. The view lists both and makes them current, so
// Target=HardDevice and Target=SoftDevice act on them.
class HardSoftActionsTest : public CommandsTest {
protected:
    HardSoftActionsTest() {
        Virtual = AddPort("Virtual", gorvik::kPortKindVirtual);
        Live = AddPort("USB1", gorvik::kPortKindLive);
        Hard = AddHard(Live, "KL3S400");
        Soft = AddSoft(Live, "Proc32", {"ShowViewer"});
        // Linking the soft device to the hard one is why soft-device actions below end with
        // "RefreshHardDeviceLink KL3S400".
        Soft->HardLink = Hard;
        View = TViewDouble::Create();
        View->HardDevices = {ComPtr<IDeviceLink>(Hard.get())};
        View->SoftDevices = {ComPtr<IDeviceLink>(Soft.get())};
        View->CurrentHardDevice = Hard;
        View->CurrentSoftDevice = Soft;
        Executor->SetDevicesView(View.get());
        // Clears whatever setup left in the port's log, so each test's port expectations cover
        // only its own actions.
        Live->Calls.clear();
    }
    void Run(const std::string& parameters) { Executor->RunDeviceAction(parameters.c_str()); }
    // StateOf renders the queried command state as three flags and the caption, as in "E1 C0 S1
    // ''".
    std::string DeviceState(const std::string& parameters) {
        return StateOf(&gorvik::INexusWorkbenchCommands::GetDeviceActionState, parameters);
    }
    TDeviceDouble* HardDevice() { return DeviceOf(Hard->Device); }
    TDeviceDouble* SoftDevice() { return DeviceOf(Soft->Device); }

    ComPtr<devicestest::TPortDouble> Virtual;
    ComPtr<devicestest::TPortDouble> Live;
    ComPtr<THardLinkDouble> Hard;
    ComPtr<TSoftLinkDouble> Soft;
    ComPtr<TViewDouble> View;
};

// Without a chain device only the about dialog reaches the device; ResetProcessor still opens and
// closes an update frame but makes no device call and no refresh.
TEST_F(HardSoftActionsTest, OffTheChainAHardDeviceShowsOnlyItsAboutDialog) {
    Hard->ChainDevice = nullptr;
    Run("Target=HardDevice|Action=ShowAboutDialog");
    Run("Target=HardDevice|Action=ResetProcessor");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S400.ShowAboutDialog", "EndUpdate", "BeginUpdate",
                                   "EndUpdate"));
}

// ResetDevice maps to ResetJTag and Flash_ResetDevice to ResetFlash. Each run refreshes the link
// twice and rescans the port once whatever the outcome, and only the failed reset adds the
// power-down message.
TEST_F(HardSoftActionsTest, AFailedResetIsReportedAndThePortRescannedAnyway) {
    HardDevice()->ResetSucceeds = false;
    Run("Target=HardDevice|Action=ResetDevice");
    HardDevice()->ResetSucceeds = true;
    Run("Target=HardDevice|Action=Flash_ResetDevice");
    EXPECT_THAT(
        TakeMessages(),
        ElementsAre("Error: Unable To Reset Device:KL3S400\r\rIt may be necessary to Power-Down the Device"));
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "KL3S400.ResetJTag", "RefreshHardDeviceLink KL3S400",
                                   "RefreshHardDeviceLink KL3S400", "EndUpdate", //
                                   "BeginUpdate", "KL3S400.ResetFlash", "RefreshHardDeviceLink KL3S400",
                                   "RefreshHardDeviceLink KL3S400", "EndUpdate"));
    EXPECT_THAT(Live->Calls, ElementsAre("Scan 6 14 0", "Scan 6 14 0"));
}

// A programming action is skipped when the port is not connected or the vendor tool is absent. A
// skipped run still refreshes the link once, and no port scan happens.
TEST_F(HardSoftActionsTest, ProgrammingNeedsToolsAndAnAnsweringPort) {
    Hard->DownloadFlow = TFlowDouble::Create(Calls, "KL3S400.Program");
    Live->Connected = false;
    Run("Target=HardDevice|Action=DownloadToDevice");
    Run("Target=HardDevice|Action=Flash_ConfigureDevice");
    Live->Connected = true;
    Hard->VendorTool = false;
    Run("Target=HardDevice|Action=DownloadToDevice");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "RefreshHardDeviceLink KL3S400", "EndUpdate", //
                                   "BeginUpdate", "RefreshHardDeviceLink KL3S400", "EndUpdate", //
                                   "BeginUpdate", "RefreshHardDeviceLink KL3S400", "EndUpdate"));
    EXPECT_THAT(Live->Calls, IsEmpty());
    // With both the frame runs: panel, refresh, the step, then rescan and refresh.
    Hard->VendorTool = true;
    // Discards the calls recorded so far, so the next expectation covers only the configure run.
    TakeCalls();
    Run("Target=HardDevice|Action=Flash_ConfigureDevice");
    // The doubled BeginUpdate is the action's own frame around an inner frame opened for the
    // programming step.
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "BeginUpdate", "ShowMessagesPanel",
                                   "RefreshHardDeviceLink KL3S400", "KL3S400.ConfigureFlash",
                                   "RefreshHardDeviceLink KL3S400 notify", "EndUpdate",
                                   "RefreshHardDeviceLink KL3S400", "EndUpdate"));
    EXPECT_THAT(Live->Calls, ElementsAre("Scan 6 14 0"));
}

// The flow's output folder names a project with no programming file under the temp folder, so the
// flash download stops after the plain refresh and never scans the port.
TEST_F(HardSoftActionsTest, FlashProgrammingWithoutItsFileDoesNothing) {
    auto program = TFlowDouble::Create(Calls, "KL3S400.Program");
    program->OutputFolder = Temp / "Out/board.FpgPrj";
    Hard->DownloadFlow = program;
    Run("Target=HardDevice|Action=Flash_DownloadDevice");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "RefreshHardDeviceLink KL3S400", "EndUpdate"));
    EXPECT_THAT(Live->Calls, IsEmpty());
}

// ShowViewer on the hard device goes to the physical-device holder. A double click on the soft
// device shows it while it has ShowViewer; once its only property is CustomAction, the double
// click runs custom action 0 instead and shows nothing.
TEST_F(HardSoftActionsTest, ViewersAndDoubleClicks) {
    HardDevice()->Properties = {"ShowViewer"};
    Run("Target=HardDevice|Action=ShowViewer");
    Run("Target=SoftDevice|Action=OnDblClick");
    SoftDevice()->Properties = {"CustomAction"};
    Run("Target=SoftDevice|Action=OnDblClick");
    EXPECT_THAT(Services.Calls, ElementsAre("TPhysicalDeviceHolderForm.ShowInstrument KL3S400",
                                            "TInstrumentHolderForm.ShowInstrument Proc32"));
    EXPECT_THAT(Calls, Contains("Proc32.RunCustomAction 0"));
}

// HideViewer hides the instrument when the device has either ShowViewer or HideViewer. With
// CustomAction alone or no properties nothing is hidden.
TEST_F(HardSoftActionsTest, HidingTakesDownWhatShowViewerShowed) {
    struct TCase {
        std::set<std::string> Properties;
        bool Hidden;
    };
    const TCase cases[] = {
        {{"ShowViewer"}, true},
        {{"HideViewer"}, true},
        {{"CustomAction"}, false},
        {{}, false},
    };
    for (const TCase& c : cases) {
        // Every log is emptied per case so each case's expectations stand alone.
        Services.Calls.clear();
        Live->Calls.clear();
        TakeCalls();
        SoftDevice()->Properties = c.Properties;
        Run("Target=SoftDevice|Action=HideViewer");
        if (c.Hidden)
            EXPECT_THAT(Services.Calls, ElementsAre("TInstrumentHolderForm.HideInstrument Proc32"));
        else
            EXPECT_THAT(Services.Calls, IsEmpty());
        // Announced and refreshed in every case.
        EXPECT_THAT(Live->Calls, ElementsAre("Scan 4 8 0"));
        EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "RefreshHardDeviceLink KL3S400", "EndUpdate"));
    }
}

// With no core the soft action stops inside its update frame: no refresh, no device call, no port
// scan.
TEST_F(HardSoftActionsTest, ASoftDeviceWithoutCoreDoesNothingAtAll) {
    Soft->Core = nullptr;
    Run("Target=SoftDevice|Action=ShowViewer");
    EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate"));
    EXPECT_THAT(Live->Calls, IsEmpty());
}

TEST_F(HardSoftActionsTest, SoftDeviceProgramsBuildWithDocumentNotificationsOff) {
    // Relies on the core that AddSoft installed being a TCoreDouble.
    auto core = static_cast<TCoreDouble*>(Soft->Core.get());
    core->EmbeddedProject =
        ComPtr<gorvik::IProject>(rtl::MakeCounted<TEmbeddedProjectDouble>(Calls, "/sw/app.SwPrj"));
    // Compile passes buildAll false, hence "Compile changed". Document notifications stay off
    // across the compile and the notifying refresh, and are back on before the core's download
    // runs.
    Executor->CompileSoftDeviceProgram(Soft.get());
    Executor->DownloadSoftDeviceProgram(Soft.get());
    EXPECT_THAT(Calls, ElementsAre("DisableDocumentNotifications", "/sw/app.SwPrj.Compile changed",
                                   "RefreshHardDeviceLink KL3S400 notify", "EnableDocumentNotifications",
                                   "Proc32Core.DownloadProgram"));
    // One soft-chain scan is seen across both calls.
    EXPECT_THAT(Live->Calls, ElementsAre("Scan 4 10 0"));
}

// The library is loaded with part KL3S400 of JTAG id 0x1400. Only a device whose family reads
// Generic in any letter case, and that sits on a chain, gets its mapping edited, and the edit is
// filed under the chain device's id. An FPGA on the chain is refreshed but not edited, and an
// off-chain device is not even refreshed.
TEST_F(HardSoftActionsTest, OnlyAGenericDeviceOnItsChainHasTheLibraryEditTheMappingOfItsChainId) {
    InstallJTagLibrary();
    // Receives the loader's error text, streamed into the assertion when loading fails.
    char message[512] = {};
    const auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
        os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
    // A return of zero is the loader's success.
    ASSERT_EQ(load(R"({"parts": [{"name": "KL3S400", "jtagId": "0x1400"}]})", message, sizeof message), 0)
        << message;
    struct TCase {
        const char* Family;
        bool OnChain;
        uint32_t ChainId;
        bool Edited;
    };
    const TCase cases[] = {
        {"Generic", true, 0x0A5B7001, true},
        {"GENERIC", true, 0x0A5B7002, true},
        {"FPGA", true, 0x0A5B7003, false},
        {"Generic", false, 0x0A5B7004, false},
    };
    HardDevice()->JTagId = 0x1400; // the id of the part; the chain's id is the one mapped
    std::string edited;
    for (const TCase& c : cases) {
        HardDevice()->Family = c.Family;
        // A null chain device is what makes the case off the chain.
        Hard->ChainDevice =
            c.OnChain ? ComPtr<gorvik::IJTagDevice>(TChainDeviceDouble::WithId(c.ChainId, 3)) : nullptr;
        TakeCalls();
        Run("Target=HardDevice|Action=ConfigureJTAGIdMapping");
        if (c.OnChain)
            EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "RefreshHardDeviceLink KL3S400", "EndUpdate"))
                << c.Family;
        else
            EXPECT_THAT(Calls, ElementsAre("BeginUpdate", "EndUpdate")) << c.Family;
        // Builds the regex body from the edited ids in decimal, separated by ",\s*". The expected
        // "mappingEdits" array must hold exactly the two Generic on-chain ids, in that order.
        if (c.Edited)
            edited += (edited.empty() ? "" : ",\\s*") + std::to_string(c.ChainId);
    }
    EXPECT_THAT(JTagLibraryReport(), ContainsRegex(R"("mappingEdits": \[\s*)" + edited + R"(\s*\])"));
    // Editing a mapping must not add any name to the library's generic names.
    EXPECT_THAT(JTagLibraryReport(), ContainsRegex(R"("genericNames": \[\s*\])")) << "no name is learnt";
    // Neither editing nor refusing scans the port.
    EXPECT_THAT(Live->Calls, IsEmpty());
}

// StartDebug hands the host process handles for the hard link and its project, resolvable through
// INexusDebugHandles. EndDebug passes the link handle again, and after it neither handle resolves.
TEST_F(HardSoftActionsTest, TheDebuggerGetsHandlesThatResolveOnlyWhileItsSessionLasts) {
    auto project = rtl::MakeCounted<TEmbeddedProjectDouble>(Calls, "/sw/app.SwPrj");
    Hard->Project = project;
    std::vector<std::string> texts;
    std::vector<uint32_t> handles;
    // Logs each host call as name, parameters and buffer size, and collects the numeric DeviceLink
    // and Project values in the order they are found.
    auto remember = [&](const host::THostProcessCall& call) {
        texts.push_back(call.Name + " " + call.Parameters + " " + std::to_string(call.BufferSize));
        for (const char* name : {"DeviceLink", "Project"}) {
            std::string value;
            if (gorvik::FindParameterValueStr(call.Parameters, name, value))
                handles.push_back(static_cast<uint32_t>(std::stoul(value)));
        }
        return rtl::S_OK;
    };
    Host->RegisterProcess("KribOstremal:StartDebug", remember);
    Host->RegisterProcess("KribOstremal:EndDebug", remember);
    // The executor must also expose the handle resolver; the test stops if it does not.
    const auto resolver = Executor.As<gorvik::INexusDebugHandles>();
    ASSERT_TRUE(resolver);

    Run("Target=HardDevice|Action=StartDebug");
    // StartDebug carries both a DeviceLink and a Project value, so exactly two handles are
    // collected.
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(texts[0], "KribOstremal:StartDebug Simulate=False|UpdateCaption=False|DeviceLink=" +
                            std::to_string(handles[0]) + "|Project=" + std::to_string(handles[1]) + " 255");
    ComPtr<gorvik::IDeviceLink_Hard> link;
    // A handle asked for with the interface of its own object yields that object, the fixture's
    // hard link.
    EXPECT_EQ(resolver->ResolveDebugHandle(handles[0], gorvik::IDeviceLink_Hard::IID, link.put_void()),
              rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(link.get(), Hard.get()));
    ComPtr<gorvik::IEmbeddedProject> resolvedProject;
    EXPECT_EQ(
        resolver->ResolveDebugHandle(handles[1], gorvik::IEmbeddedProject::IID, resolvedProject.put_void()),
        rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(resolvedProject.get(), project.get()));
    // A handle is checked: the project is no link, and numbers never handed out resolve to nothing.
    ComPtr<gorvik::IDeviceLink> wrong;
    // Resolution checks the requested interface against the object behind the handle.
    EXPECT_EQ(resolver->ResolveDebugHandle(handles[1], gorvik::IDeviceLink::IID, wrong.put_void()),
              rtl::E_NOINTERFACE);
    EXPECT_NE(resolver->ResolveDebugHandle(handles[1] + 100, gorvik::IDeviceLink::IID, wrong.put_void()),
              rtl::S_OK);
    EXPECT_NE(resolver->ResolveDebugHandle(0, gorvik::IDeviceLink::IID, wrong.put_void()), rtl::S_OK);
    // None of the failed resolutions wrote an object into the out pointer.
    EXPECT_FALSE(wrong);

    Run("Target=HardDevice|Action=EndDebug");
    // EndDebug adds a single handle, so it carries no Project value.
    ASSERT_EQ(handles.size(), 3u);
    EXPECT_EQ(handles[2], handles[0]); // the session's own handle
    // Ending the session withdraws both handles, the project's included.
    EXPECT_NE(resolver->ResolveDebugHandle(handles[0], gorvik::IDeviceLink_Hard::IID, link.put_void()),
              rtl::S_OK);
    EXPECT_NE(
        resolver->ResolveDebugHandle(handles[1], gorvik::IEmbeddedProject::IID, resolvedProject.put_void()),
        rtl::S_OK);
    // Debugging also runs with document notifications disabled at some point.
    EXPECT_THAT(Calls, Contains("DisableDocumentNotifications"));
    // Starting and ending each scan the live port once.
    EXPECT_THAT(Live->Calls, ElementsAre("Scan 6 10 0", "Scan 6 10 0"));
}

// With the chain in place the action is enabled, and S follows the device's answer for the
// property named like the action. Removing the chain disables ResetDevice but keeps it at S1,
// while ShowAboutDialog stays enabled off the chain.
TEST_F(HardSoftActionsTest, StateRulesAskForThePropertyOfTheAction) {
    HardDevice()->Properties = {"ResetDevice"};
    EXPECT_EQ(DeviceState("Target=HardDevice|Action=ResetDevice"), "E1 C0 S1 ''");
    // Querying ResetDevice asks the device exactly one property, and the PauseProcessor query is
    // not recorded after it.
    EXPECT_THAT(HardDevice()->Asked, ElementsAre("ResetDevice"));
    EXPECT_EQ(DeviceState("Target=HardDevice|Action=PauseProcessor"), "E1 C0 S0 ''");
    Hard->ChainDevice = nullptr;
    EXPECT_EQ(DeviceState("Target=HardDevice|Action=ResetDevice"), "E0 C0 S1 ''");
    EXPECT_EQ(DeviceState("Target=HardDevice|Action=ShowAboutDialog"), "E1 C0 S0 ''");
}

TEST_F(HardSoftActionsTest, HardDeviceStatesByKindOfDevice) {
    struct TCase {
        const char* Case;
        std::set<std::string> Properties;
        std::string Family;
        bool PartInfo;
        const char* Action;
        const char* Expected;
    };
    // A processor here is a device with PROC and part info. For a processor, DownloadToDevice is
    // off even with its property, and ConfigureJTAGIdMapping is on only for the Generic family. A
    // generic device without part info shows ShowViewer without the property yet refuses
    // ResetDevice despite it. A plain FPGA enables CompileProgram without showing it, enables and
    // shows DownloadToDevice, and shows Flash_DownloadDevice disabled.
    const TCase cases[] = {
        {"processor", {"PROC", "DownloadToDevice"}, "FPGA", true, "DownloadToDevice", "E0 C0 S0 ''"},
        {"processor", {"PROC"}, "FPGA", true, "ConfigureJTAGIdMapping", "E0 C0 S0 ''"},
        {"generic processor", {"PROC"}, "Generic", true, "ConfigureJTAGIdMapping", "E1 C0 S1 ''"},
        {"processor", {"PROC", "PauseProcessor"}, "FPGA", true, "PauseProcessor", "E1 C0 S1 ''"},
        {"generic", {}, "generic", false, "ShowViewer", "E1 C0 S1 ''"},
        {"generic", {"ResetDevice"}, "Generic", false, "ResetDevice", "E0 C0 S0 ''"},
        {"plain", {"CompileProgram"}, "FPGA", false, "CompileProgram", "E1 C0 S0 ''"},
        {"plain", {"DownloadToDevice"}, "FPGA", false, "DownloadToDevice", "E1 C0 S1 ''"},
        {"plain", {"Flash_DownloadDevice"}, "FPGA", false, "Flash_DownloadDevice", "E0 C0 S1 ''"},
    };
    for (const TCase& c : cases) {
        HardDevice()->Properties = c.Properties;
        HardDevice()->Family = c.Family;
        // Part info of index 0 is what turns the processor cases into processors; the others get
        // none.
        HardDevice()->PartInfo =
            c.PartInfo ? ComPtr<rtl::IInterface>(TInstrumentInfoDouble::Create(0)) : nullptr;
        EXPECT_EQ(DeviceState(std::string("Target=HardDevice|Action=") + c.Action), c.Expected)
            << c.Case << " " << c.Action;
    }
}

// Soft-device states track the run state. Pause is disabled once paused, Continue once running,
// Reset while in reset, and SingleStep without its property is disabled and hidden. The processor
// menu carries the device's caption.
TEST_F(HardSoftActionsTest, SoftDeviceStatesFollowTheProcessor) {
    SoftDevice()->Properties = {"PauseProcessor", "ContinueProcessor", "ResetProcessor", "StartDebug"};
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=ProcessorMenu"), "E1 C0 S1 'Proc32 caption'");
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=PauseProcessor"), "E1 C0 S1 ''");
    SoftDevice()->Paused = true;
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=PauseProcessor"), "E0 C0 S1 ''");
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=ContinueProcessor"), "E1 C0 S1 ''");
    SoftDevice()->Running = true;
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=ContinueProcessor"), "E0 C0 S1 ''");
    SoftDevice()->InReset = true;
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=ResetProcessor"), "E0 C0 S1 ''");
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=SingleStepProcessor"), "E0 C0 S0 ''");
    // The debugger server is not running here, so debugging cannot start.
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=StartDebug"), "E0 C0 S1 ''");
    EXPECT_THAT(SoftDevice()->Asked, Not(Contains("Target=SoftDevice|Action=StartDebug")));
    // On the virtual port the processor menu is disabled and hidden, but its caption is still
    // reported.
    Soft->Port = Virtual;
    EXPECT_EQ(DeviceState("Target=SoftDevice|Action=ProcessorMenu"), "E0 C0 S0 'Proc32 caption'");
}

} // namespace
} // namespace workbenchtest
