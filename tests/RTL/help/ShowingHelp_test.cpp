// Help shown through the host (dynamic help, the knowledge panel, the integrated help system) and
// through the help engines' stand-ins (the HTML help library, the classic engine's popups), with the
// engines taken from the installation's "System" folder only.
#include "common/HelpTestSupport.h"
#include "RTL/RT_ClientServerInterface.h"
#include "common/TestPaths.h"

#include "os/Clock.h"
#include "os/Messages.h"
#include "os/Sync.h"

namespace gorvik {
namespace {

using helptest::HelpTest;
using helptest::TProcessSeen;

TProcessSeen DynamicHelp(const std::string& text) {
    return {kDynamicHelpProcess, text, static_cast<int32_t>(text.size() + 1), false};
}
TProcessSeen KnowledgePanel() {
    const std::string text = kShowKnowledgeCenterParameters;
    return {kCustomizeResourcesProcess, text, static_cast<int32_t>(text.size() + 1), false};
}

class ShowingHelp : public HelpTest {};

// Passing false yields a bare "Address=" parameter, while true puts "ForceUpdate=True|" in front
// of it, so both launches reach the same help advisor process with one or two parameters.
TEST_F(ShowingHelp, DynamicHelpRunsTheHostsHelpAdvisor) {
    ShowDynamicHelp("/help/Forms.chm::/Dlg_Alpha.htm", false);
    ShowDynamicHelp("/help/Forms.chm::/Dlg_Alpha.htm", true);
    EXPECT_EQ(Processes, (std::vector<TProcessSeen>{
                             DynamicHelp("Address=/help/Forms.chm::/Dlg_Alpha.htm"),
                             DynamicHelp("ForceUpdate=True|Address=/help/Forms.chm::/Dlg_Alpha.htm"),
                         }));
}

// A "|" inside an address would split it into an extra parameter ("Action=Run" here), so it is
// refused with rtl::Exception whether or not the update is forced.
TEST_F(ShowingHelp, AnAddressHoldingTheSeparatorAddsNoParametersToTheHelpAdvisor) {
    for (const bool forced : {false, true}) {
        try {
            ShowDynamicHelp("/help/Forms|Action=Run.chm::/Dlg_Alpha.htm", forced);
            ADD_FAILURE() << "the address was passed on";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message, "The help address \"/help/Forms|Action=Run.chm::/Dlg_Alpha.htm\" cannot be passed "
                                 "to the help advisor: it holds the separator \"|\"");
        }
    }
    // A topic name holding the separator is refused in the same way, so no process is started at
    // all.
    EXPECT_THROW(ShowHelpTopic("/help/Forms.chm", "Dlg|Alpha", true), rtl::Exception);
    EXPECT_TRUE(Processes.empty());
}

TEST_F(ShowingHelp, DynamicHelpNeedsTheHostsProcessLauncher) {
    // This client answers without a process launcher, so dynamic help cannot be started through
    // it.
    rtl::ComPtr<IClient> withoutLauncher(new hostfakes::TFakeClient);
    SetClient(withoutLauncher.get());
    EXPECT_THROW(ShowDynamicHelp("Forms.chm::/Dlg_Alpha.htm", false), rtl::Exception);
    SetClient(nullptr);
    // With no client set, the call returns quietly and starts nothing.
    EXPECT_NO_THROW(ShowDynamicHelp("Forms.chm::/Dlg_Alpha.htm", false)) << "without host nothing happens";
    EXPECT_TRUE(Processes.empty());
}

// Each case checks one rule for building the address: ".hlp" and a missing extension both become
// ".chm", and a topic's own extension becomes ".htm". A leading "/" on the page is kept, and a
// bare file name is looked up in HelpFolder while a path keeps its folder. For example,
// "Guide.hlp" with "Dlg_Alpha" gives HelpFolder + "Guide.chm::/Dlg_Alpha.htm".
TEST_F(ShowingHelp, ATopicIsShownAsAPageOfTheCompiledHelpFile) {
    const std::string guide = HelpFolder + "Guide.chm";
    const struct {
        const char* name;
        std::string helpFile;
        std::string topic;
        std::string address;
    } cases[] = {
        {"a topic name", "Guide.hlp", "Dlg_Alpha", guide + "::/Dlg_Alpha.htm"},
        {"a page already", "Guide", "/Dlg_Alpha.htm", guide + "::/Dlg_Alpha.htm"},
        {"another extension", "Guide.chm", "Dlg_Alpha.txt", guide + "::/Dlg_Alpha.htm"},
        {"a file with its folder", "/elsewhere/Guide.hlp", "Start", "/elsewhere/Guide.chm::/Start.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the list makes each comparison see only the launch made by this case.
        Processes.clear();
        ShowHelpTopic(c.helpFile, c.topic, true);
        EXPECT_EQ(Processes, std::vector<TProcessSeen>{DynamicHelp("Address=" + c.address)});
    }
}

// With false as the third argument, the host first opens the knowledge panel and then forces
// dynamic help to the address.
TEST_F(ShowingHelp, F1HelpOpensTheKnowledgePanelUnlessTheHostIntegratesHelp) {
    const std::string address = HelpFolder + "Guide.chm::/Dlg_Alpha.htm";
    InstallHtmlHelp();
    ShowHelpTopic("Guide.chm", "Dlg_Alpha", false);
    EXPECT_EQ(Processes, (std::vector<TProcessSeen>{KnowledgePanel(), DynamicHelp("ForceUpdate=True|Address=" + address)}));
    EXPECT_TRUE(HtmlHelpLog().empty()) << "topics are never shown by the HTML help library itself";

    // With the integrated help system the address goes to the opener of addresses, which hands it
    // to the task page here.
    Processes.clear();
    // With the integrated help system on, no process starts and the address is handed to the task
    // page.
    host::THostAddressDocument* tasks = InstallTaskPage();
    Host->Preferences().IntegratedHelpSystem = true;
    ShowHelpTopic("Guide.chm", "Dlg_Alpha", false);
    EXPECT_TRUE(Processes.empty());
    EXPECT_EQ(tasks->OpenedAddresses, std::vector<std::u16string>{rtl::Utf8ToUtf16(address)});
}

// Every command except showing a topic goes to the library, and the caller gets back whatever
// answer was set through HtmlHelpTest_SetAnswer.
TEST_F(ShowingHelp, HtmlHelpCommandsOtherThanTopicsGoToTheLibrary) {
    const os::HMODULE library = InstallHtmlHelp();
    // The handle is only compared with what the library was given; it is never used as a window.
    const auto os_window = reinterpret_cast<os::HWND>(static_cast<uintptr_t>(0x1234));
    Export<helpengines::TSetAnswer>(library, "HtmlHelpTest_SetAnswer")(77);
    EXPECT_EQ(HtmlHelpCall(os_window, "/help/Guide.chm", 18, ""), 77);
    EXPECT_EQ(HtmlHelpCall(os_window, "/help/Guide.chm", -1, "Index"), 77);
    // The second entry shows 0 in the command position although -1 was passed.
    EXPECT_EQ(HtmlHelpLog(), (std::vector<std::string>{"HtmlHelpA 18 /help/Guide.chm ",
                                                       "HtmlHelpA 0 /help/Guide.chm Index"}));
    EXPECT_EQ(Export<helpengines::TGetWindow>(library, "HtmlHelpTest_GetWindow")(), os_window);

    // Command 0 shows the topic through the host and answers 0, the library untouched.
    EXPECT_EQ(HtmlHelpCall(os_window, "/help/Guide.chm", HH_DISPLAY_TOPIC, "/Start.htm"), 0);
    // The log still holds two entries, so the topic never reached the library.
    EXPECT_EQ(HtmlHelpLog().size(), 2u);
    EXPECT_EQ(Processes, (std::vector<TProcessSeen>{
                             KnowledgePanel(), DynamicHelp("ForceUpdate=True|Address=/help/Guide.chm::/Start.htm")}));

    // Freed at unload, loaded again on the next call.
    FreeHtmlHelpLibrary();
    // After freeing, the next command loads the library again, which adds a third log entry.
    EXPECT_EQ(HtmlHelpCall(os_window, "/help/Guide.chm", 18, ""), 77);
    EXPECT_EQ(HtmlHelpLog().size(), 3u);
}

// With no library installed, a command answers -1, but a topic still answers 0 because it goes
// through the host.
TEST_F(ShowingHelp, WithoutTheHtmlHelpLibraryCommandsAnswerMinusOne) {
    EXPECT_EQ(HtmlHelpCall(nullptr, "/help/Guide.chm", 18, ""), -1);
    EXPECT_EQ(HtmlHelpCall(nullptr, "/help/Guide.chm", HH_DISPLAY_TOPIC, "/Start.htm"), 0)
        << "topics need no library";
}

// The engines are placed in a folder the loader searches and are loaded there by bare name. The
// help calls must ignore those copies: the HTML help call answers -1 as if no library existed, and
// neither engine logs a call.
TEST_F(ShowingHelp, HelpEnginesAreTakenFromTheSystemFolderOnly) {
    // The same libraries are found elsewhere: in a folder the loader searches, and already loaded
    // under a bare name.
    const std::string elsewhere = Temp / "modules";
    std::filesystem::create_directories(elsewhere);
    std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_HHCTRL"), elsewhere + "/HHCtrl.so");
    std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_WINHELP"), elsewhere + "/WinHelp.so");
    Context().SetModuleFolders({elsewhere});
    const os::HMODULE byName = os::LoadLibrary("HHCtrl.ocx");
    ASSERT_TRUE(byName) << "the loader finds it by bare name";
    ASSERT_TRUE(os::LoadLibrary("WinHelp.dll"));
    // Resetting the copy found by name means its log can only show calls made afterwards by the
    // help code.
    Export<helpengines::TReset>(byName, "HtmlHelpTest_Reset")();

    EXPECT_EQ(HtmlHelpCall(nullptr, "/help/Guide.chm", 18, ""), -1);
    ShowPopupHelp(nullptr, os::POINT{1, 2}, "/help/Guidewth.hlp", 5);
    EXPECT_TRUE(EngineLog(byName, "HtmlHelpTest_GetLog").empty());
    EXPECT_TRUE(EngineLog(os::GetModuleHandle("WinHelp.dll"), "WinHelpTest_GetLog").empty());
}

// The message hook records what was true when the message loop reached kProbe: the clock, how many
// calls the classic engine had logged, and the hide-panels preference. Setting ProbeFails makes it
// throw, so tests can check that the state is put back when message handling fails.
class PopupHelp : public HelpTest {
protected:
    PopupHelp() {
        vcl::Application().OnMessage = [this](os::MSG& msg, bool&) {
            if (msg.message != kProbe)
                return;
            // What had happened when the application got round to its messages.
            ProbeTick = os::GetTickCount();
            // When no classic engine is installed, the count is 0.
            ProbeEngineCalls = ClassicHelpModule ? ClassicHelpLog().size() : 0;
            ProbeHidePanels = Host->Preferences().HideFloatingPanels;
            if (ProbeFails)
                throw rtl::Exception("the probe failed");
        };
    }
    // The probe is posted to the test's own thread, so it is handled only once ShowPopupHelp pumps
    // messages.
    void PostProbe() { ASSERT_TRUE(os::PostThreadMessage(os::GetCurrentThreadId(), kProbe, 0, 0)); }

    static constexpr os::UINT kProbe = os::WM_USER + 77;
    os::DWORD ProbeTick = 0;
    size_t ProbeEngineCalls = 0;
    // This starts true, so reading false proves the preference had been switched off when the
    // probe ran.
    bool ProbeHidePanels = true;
    bool ProbeFails = false;
};

// The position is packed as x | y << 16, so 300 | (200 << 16) = 13107500 goes with command 13, and
// command 8 follows with context 17. The client API log shows the preference being read, turned
// off for the popup, and then set back to its earlier value.
TEST_F(PopupHelp, ThePopupShowsWithFloatingPanelsKeptAndThePreferenceComesBack) {
    const os::HMODULE engine = InstallClassicHelp();
    Host->Preferences().HideFloatingPanels = true;
    const auto window = reinterpret_cast<os::HWND>(static_cast<uintptr_t>(0x4321));
    PostProbe();
    ShowPopupHelp(window, os::POINT{300, 200}, "/help/Formswth.hlp", 17);

    EXPECT_EQ(ClassicHelpLog(), (std::vector<std::string>{
                                    "WinHelpA 13 /help/Formswth.hlp " + std::to_string(300 | (200 << 16)),
                                    "WinHelpA 8 /help/Formswth.hlp 17",
                                }));
    EXPECT_EQ(Export<helpengines::TGetWindow>(engine, "WinHelpTest_GetWindow")(), window);
    // The messages were processed 200 ms after the popup, with floating panels still kept.
    EXPECT_EQ(ProbeTick, 5200u);
    EXPECT_EQ(ProbeEngineCalls, 2u);
    EXPECT_FALSE(ProbeHidePanels);
    EXPECT_TRUE(Host->Preferences().HideFloatingPanels);
    EXPECT_EQ(Calls("ClientAPI"), (std::vector<std::string>{"ClientAPI.GetPrefHideFloatingPanels()",
                                                            "ClientAPI.SetPrefHideFloatingPanels(false)",
                                                            "ClientAPI.SetPrefHideFloatingPanels(true)"}));
}

// Each coordinate keeps only its low 16 bits: -5 becomes 0xFFFB and -1 becomes 0xFFFF, so the
// packed value is 0xFFFFFFFB.
TEST_F(PopupHelp, PositionsOutsideTheScreenKeepSixteenBitsEach) {
    InstallClassicHelp();
    ShowPopupHelp(nullptr, os::POINT{-5, -1}, "Formswth.hlp", 0);
    ASSERT_EQ(ClassicHelpLog().size(), 2u);
    EXPECT_EQ(ClassicHelpLog()[0], "WinHelpA 13 Formswth.hlp " + std::to_string(0xFFFFFFFBu));
    EXPECT_EQ(ClassicHelpLog()[1], "WinHelpA 8 Formswth.hlp 0");
}

// With no engine installed, the wait and the message pump still happen. When the probe throws, the
// exception reaches the caller but the preference is restored first. When the preference starts
// off, it is left off.
TEST_F(PopupHelp, ThePreferenceComesBackWithoutEngineAndAfterAFailure) {
    Host->Preferences().HideFloatingPanels = true;
    PostProbe();
    ShowPopupHelp(nullptr, os::POINT{1, 1}, "Formswth.hlp", 3);
    EXPECT_EQ(ProbeTick, 5200u) << "the wait and the messages come also without engine";
    EXPECT_TRUE(Host->Preferences().HideFloatingPanels);

    InstallClassicHelp();
    ProbeFails = true;
    PostProbe();
    EXPECT_THROW(ShowPopupHelp(nullptr, os::POINT{1, 1}, "Formswth.hlp", 3), rtl::Exception);
    EXPECT_FALSE(ProbeHidePanels);
    EXPECT_TRUE(Host->Preferences().HideFloatingPanels);

    Host->Preferences().HideFloatingPanels = false;
    ProbeFails = false;
    ShowPopupHelp(nullptr, os::POINT{1, 1}, "Formswth.hlp", 3);
    EXPECT_FALSE(Host->Preferences().HideFloatingPanels) << "an off preference stays off";
}

} // namespace
} // namespace gorvik
