// The host's frame: status bar fields, saved states and progress; panels placed in frames;
// context menus and shortcuts that run host processes.
#include "HostTestSupport.h"

#include "host/GUIManager.h"

#include <sstream>

namespace hosttest {
namespace {

using ::testing::ElementsAre;

// Holds the host's GUI manager, fetched in SetUp and released in TearDown before the base destroys
// the host.
class Frame : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(Client()->GetGUIManager(FGUI.put()), rtl::S_OK);
    }
    void TearDown() override {
        FGUI.reset();
        HostTest::TearDown();
    }

    // Renders the status bar as one line with three bracketed fields, plus a Progress line only
    // while a progress bar is up.
    std::string StatusBar() {
        std::ostringstream out;
        Host().GUI().PrintStatusBar(out);
        return out.str();
    }

    ComPtr<gorvik::IGUIManager> FGUI;
};

TEST_F(Frame, StatusCodesSetSaveRestoreAndDriveTheProgressBar) {
    struct Step {
        int32_t code;
        const char16_t* text;
        const char* statusBar;
    };
    // Codes 1 to 3 set fields 1 to 3, and 99 is ignored. -3 saves the fields, -1 clears them, and
    // -4 restores the saved state once. -5 opens a progress bar with its text, -7 steps it and -6
    // closes it. Clearing the fields with -1 leaves an open progress bar in place.
    const Step steps[] = {
        {1, u"Scanning JTag ports...", "Status bar: [Scanning JTag ports...] [] []\n"},
        {3, u"Live", "Status bar: [Scanning JTag ports...] [] [Live]\n"},
        {-3, u"", "Status bar: [Scanning JTag ports...] [] [Live]\n"},
        {-5, u"Programming",
         "Status bar: [Scanning JTag ports...] [] [Live]\nProgress: Programming (0 steps)\n"},
        {-7, u"", "Status bar: [Scanning JTag ports...] [] [Live]\nProgress: Programming (1 steps)\n"},
        {-7, u"", "Status bar: [Scanning JTag ports...] [] [Live]\nProgress: Programming (2 steps)\n"},
        {-1, u"", "Status bar: [] [] []\nProgress: Programming (2 steps)\n"},
        {-6, u"", "Status bar: [] [] []\n"},
        {-7, u"", "Status bar: [] [] []\n"}, // no step without a progress bar
        {-4, u"", "Status bar: [Scanning JTag ports...] [] [Live]\n"},
        {-4, u"", "Status bar: [Scanning JTag ports...] [] [Live]\n"}, // nothing saved any more
        {2, u"Done", "Status bar: [Scanning JTag ports...] [Done] [Live]\n"},
        {99, u"Unknown", "Status bar: [Scanning JTag ports...] [Done] [Live]\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        ASSERT_EQ(FGUI->SetStatus(step.code, step.text), rtl::S_OK);
        EXPECT_EQ(StatusBar(), step.statusBar);
    }
    // Every step is logged, the ignored ones included, so the count equals the 13 steps.
    EXPECT_EQ(Host().Log().Count("GUIManager", "SetStatus"), std::size(steps));
}

TEST_F(Frame, APanelIsPlacedInAFrameWhenShownAndTakenDownWhenTheHostCloses) {
    TTrace trace = MakeTrace();
    ComPtr<gorvik::IServerView> view(rtl::MakeCounted<TRecordingView>(u"NexusInstrumentPanel", trace));
    // Adding the panel does not place it: it is not visible and its view sees no calls. The lookup
    // below uses a lower-case name, so panel names compare ignoring case.
    ASSERT_EQ(Client()->AddPanelView(view.get()), rtl::S_OK);
    // Starts true so a false answer proves the call wrote it.
    rtl::BOOL32 visible = rtl::kTrue32;
    ASSERT_EQ(FGUI->IsPanelVisible(u"nexusinstrumentpanel", visible), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(visible));
    EXPECT_TRUE(trace->empty());

    ASSERT_EQ(FGUI->SetPanelVisible(u"NexusInstrumentPanel", rtl::kTrue32), rtl::S_OK);
    ASSERT_EQ(FGUI->IsPanelVisible(u"NexusInstrumentPanel", visible), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(visible));
    ASSERT_EQ(FGUI->SetPanelSize(u"NexusInstrumentPanel", 300, 200), rtl::S_OK);
    ASSERT_EQ(FGUI->SetPanelVisible(u"NexusInstrumentPanel", rtl::kFalse32), rtl::S_OK);
    // Showing puts the view in a frame at a default 250 by 400, SetPanelSize resizes it to 300 by
    // 200, and hiding only hides the form.
    EXPECT_THAT(*trace,
                ElementsAre("NexusInstrumentPanel.SetHolder(frame)", "NexusInstrumentPanel.ShowInParent",
                            "NexusInstrumentPanel.SetBounds(0, 0, 250, 400)",
                            "NexusInstrumentPanel.SetBounds(0, 0, 300, 200)",
                            "NexusInstrumentPanel.HideForm"));

    trace->clear();
    ASSERT_EQ(FGUI->SetPanelVisible(u"NexusInstrumentPanel", rtl::kTrue32), rtl::S_OK);
    view.reset();
    Host().Shutdown();
    // Shown again, the panel keeps its frame and its last size of 300 by 200. At shutdown it is
    // hidden, its window released and its holder cleared.
    EXPECT_THAT(*trace,
                ElementsAre("NexusInstrumentPanel.ShowInParent",
                            "NexusInstrumentPanel.SetBounds(0, 0, 300, 200)", "NexusInstrumentPanel.HideForm",
                            "NexusInstrumentPanel.ReleaseWindow", "NexusInstrumentPanel.SetHolder(nil)"));
}

TEST_F(Frame, PanelsTheHostDoesNotHoldKeepTheStateTheyWereGiven) {
    rtl::BOOL32 answer = rtl::kFalse32;
    ASSERT_EQ(FGUI->IsPanelSizable(u"Messages", answer), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(answer));
    // "Messages" was never added as a panel view, yet it stays visible after being shown and then
    // answers as sizable, where it was not before.
    ASSERT_EQ(FGUI->SetPanelVisible(u"Messages", rtl::kTrue32), rtl::S_OK);
    ASSERT_EQ(FGUI->IsPanelVisible(u"Messages", answer), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(answer));
    ASSERT_EQ(FGUI->IsPanelSizable(u"Messages", answer), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(answer));
    // For this panel the resize is refused with E_UNEXPECTED.
    EXPECT_EQ(FGUI->SetPanelSize(u"Messages", -1, 10), rtl::E_UNEXPECTED);
}

TEST_F(Frame, ContextMenusAndShortcutsRunTheirProcesses) {
    TTrace trace = MakeTrace();
    ComPtr<TRecordingModule> module(rtl::MakeCounted<TRecordingModule>(trace));
    // The module is registered as "Gorvik", so process texts starting "Gorvik:" reach its
    // launcher.
    Host().AddServerModule("Gorvik", module.get());
    Host().GUI().SetContextMenuHandler(
        [&](const std::string& menu) { Host().RunProcessText("Gorvik:DeviceAction|Menu=" + menu); });
    // The last flag is the one FindShortcut logs as Ctrl, so F5 (0x74) runs only with Ctrl, while
    // 0x75 needs no modifier.
    Host().GUI().AddShortcut({0x74, false, false, true, "Gorvik:FlowAction|Action=RunAll"});
    Host().GUI().AddShortcut({0x75, false, false, false, "Gorvik:ShowDevicesView"});

    ASSERT_EQ(FGUI->ShowContextMenu(u"MNGorvik_CurrentDevice"), rtl::S_OK);
    rtl::BOOL32 found = rtl::kTrue32;
    ASSERT_EQ(FGUI->FindShortcut(0x74, rtl::kFalse32, rtl::kFalse32, rtl::kFalse32, found), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(found));
    ASSERT_EQ(FGUI->RunFoundShortcut(), rtl::S_OK); // nothing found, nothing runs
    ASSERT_EQ(FGUI->FindShortcut(0x74, rtl::kFalse32, rtl::kFalse32, rtl::kTrue32, found), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(found));
    ASSERT_EQ(FGUI->RunFoundShortcut(), rtl::S_OK);
    // Process texts without a bar run with empty parameters, which is why the trace reads
    // "RunCommand ShowDevicesView " with a trailing space.
    ASSERT_EQ(FGUI->ProcessKey(0x75), rtl::S_OK);
    ASSERT_EQ(FGUI->ProcessKey(0x74), rtl::S_OK); // needs Ctrl
    EXPECT_THAT(*trace, ElementsAre("RunCommand DeviceAction Menu=MNGorvik_CurrentDevice",
                                    "RunCommand FlowAction Action=RunAll", "RunCommand ShowDevicesView "));
    EXPECT_THAT(Calls("GUIManager", "ShowContextMenu"),
                ElementsAre("GUIManager.ShowContextMenu(\"MNGorvik_CurrentDevice\")"));
    EXPECT_THAT(Calls("GUIManager", "FindShortcut"),
                ElementsAre("GUIManager.FindShortcut(116)", "GUIManager.FindShortcut(116, Ctrl)"));
}

// A handler of the notification registry that counts its call-backs and may disable itself.
class TCountingHandler : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerNotificationHandler> {
public:
    std::vector<uint32_t> Cookies;
    gorvik::INotificationRegistry* DisableOnCall = nullptr;

    // Records each cookie. When DisableOnCall is set it disables its own registration from inside
    // the call-back, which tests that the registry accepts a change while calling back.
    rtl::HRESULT HandleNotification(uint32_t cookie) override {
        Cookies.push_back(cookie);
        if (DisableOnCall)
            DisableOnCall->SetEnabled(cookie, 0);
        return rtl::S_OK;
    }
};

class Registry : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(Client()->GetNotificationRegistry(FRegistry.put()), rtl::S_OK);
    }
    void TearDown() override {
        FRegistry.reset();
        HostTest::TearDown();
    }

    // Moves the test clock forward, then pumps messages so any call-back now due runs before the
    // test checks.
    void Advance(os::ULONGLONG milliseconds) {
        FContext.Context().AdvanceTestClock(milliseconds);
        Host().PumpMessages();
    }

    ComPtr<gorvik::INotificationRegistry> FRegistry;
};

TEST_F(Registry, AnEnabledHandlerIsCalledBackAtItsInterval) {
    ComPtr<TCountingHandler> document(new TCountingHandler);
    uint32_t cookie = 0;
    // The 1 registers the handler enabled, unlike the 0 in the next test; a valid cookie is never
    // 0.
    ASSERT_EQ(FRegistry->Register(document.get(), 10000, 1, cookie), rtl::S_OK);
    EXPECT_NE(cookie, 0u);
    // One millisecond short of the 10000 interval nothing fires; the next millisecond fires
    // exactly once, and another 10000 fires again.
    Advance(9999);
    EXPECT_TRUE(document->Cookies.empty());
    Advance(1);
    EXPECT_THAT(document->Cookies, ElementsAre(cookie));
    Advance(10000);
    EXPECT_EQ(document->Cookies.size(), 2u);

    ASSERT_EQ(FRegistry->Unregister(cookie), rtl::S_OK);
    Advance(20000);
    EXPECT_EQ(document->Cookies.size(), 2u);
    // Once unregistered, the cookie is unknown, so it stops firing and cannot be enabled again.
    EXPECT_EQ(FRegistry->SetEnabled(cookie, 1), rtl::E_UNEXPECTED);
}

TEST_F(Registry, AHandlerRegisteredDisabledWaitsUntilItIsEnabled) {
    ComPtr<TCountingHandler> panel(new TCountingHandler);
    panel->DisableOnCall = FRegistry.get();
    uint32_t cookie = 0;
    ASSERT_EQ(FRegistry->Register(panel.get(), 500, 0, cookie), rtl::S_OK);
    // Registered disabled, it stays silent however long the clock runs.
    Advance(2000);
    EXPECT_TRUE(panel->Cookies.empty());
    ASSERT_EQ(FRegistry->SetEnabled(cookie, 1), rtl::S_OK);
    // The first 500 after enabling fires once and the handler disables itself, so the second 500
    // adds nothing.
    Advance(500);
    Advance(500);
    EXPECT_THAT(panel->Cookies, ElementsAre(cookie)); // it disabled itself when called
    ASSERT_EQ(FRegistry->Unregister(cookie), rtl::S_OK);
    // The SetEnabled made from inside the call-back is logged between the test's own enable and
    // unregister.
    EXPECT_THAT(Calls("NotificationRegistry"),
                ElementsAre("NotificationRegistry.Register(500, 0)",
                            "NotificationRegistry.SetEnabled(" + std::to_string(cookie) + ", 1)",
                            "NotificationRegistry.SetEnabled(" + std::to_string(cookie) + ", 0)",
                            "NotificationRegistry.Unregister(" + std::to_string(cookie) + ")"));
}

} // namespace
} // namespace hosttest
