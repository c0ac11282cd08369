// The instrument racks: the devices of each rack's kind, the stacking of the rack panels and the
// size of the host panels, showing and hiding instruments, rebuilds after notifications and idle
// ticks.
#include "Form_InstrumentHolder_TestSupport.h"

namespace form_instrumentholder_test {
namespace {

// ---- Racks, devices and layout -------------------------------------------------------------------------

TEST_F(InstrumentRack, EachRackHasItsCaptionHostPanelAndDevicesOfItsKind) {
    // One expected rack per case: the form under test, the caption it shows, the host panel it
    // sizes and the names of its devices in index order.
    struct TCase {
        TInstrumentHolderForm* Rack;
        std::string Caption;
        std::string PanelName;
        std::vector<std::string> Devices;
    };
    const TCase cases[] = {
        {Soft.get(), "Instrument Rack - Soft Devices", "NexusInstrumentPanel", {"LAX8", "TERM", "MEMBLK", "SCOPE", "FCNT"}},
        {Board.get(), "Instrument Rack - Treskel Controllers", "TreskelDevicePanel", {"TR9_CONTROLLER"}},
        {Hard.get(), "Instrument Rack - Hard Devices", "PhysicalDevicePanel", {"KX100"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.PanelName);
        EXPECT_EQ(c.Rack->GetCaption(), c.Caption);
        EXPECT_EQ(c.Rack->GetPanelName(), c.PanelName);
        // With no instrument shown, every rack reports the same 724-pixel rack width and a content
        // height of 64. A rack emptied by hiding its last instrument reports 8 instead, as the
        // hiding test shows.
        EXPECT_EQ(c.Rack->GetRackWidth(), 724);
        EXPECT_EQ(c.Rack->GetContentHeight(), 64);
        EXPECT_EQ(c.Rack->GetBorderStyle(), vcl::TBorderStyle::bsNone);
        std::vector<std::string> devices;
        // Walks the devices by index up to GetDeviceCount and reads each name through its link, so
        // the order checked is the rack's running index.
        for (int32_t i = 0; i < c.Rack->GetDeviceCount(); ++i) {
            std::u16string name;
            rtl::CheckResult(c.Rack->GetDeviceLink(i)->GetDeviceName(name));
            devices.push_back(rtl::Utf16ToUtf8(name));
        }
        EXPECT_EQ(devices, c.Devices);
        // The index one past the last device gives no link rather than failing.
        EXPECT_EQ(c.Rack->GetDeviceLink(static_cast<int32_t>(c.Devices.size())), nullptr);
    }
    // The board rack's client area is the rack width wide and 119 pixels tall, which differs from
    // the content height checked above.
    EXPECT_EQ(Board->GetClientWidth(), 724);
    EXPECT_EQ(Board->GetClientHeight(), 119);
    // Without workspace no rack has devices.
    gorvik::NexusWorkspace = nullptr;
    // GetDeviceCount falls to 0, and GetDeviceLink(0) then returns null instead of reaching into a
    // missing workspace.
    EXPECT_EQ(Soft->GetDeviceCount(), 0);
    EXPECT_EQ(Soft->GetDeviceLink(0), nullptr);
}

TEST_F(InstrumentRack, ClosingARackOnlyHidesIt) {
    // Close goes through the form's queued close handling, so the pump below is needed before
    // visibility is read.
    Soft->Close();
    os::TTestInput::PumpUntilIdle();
    EXPECT_FALSE(Soft->GetVisible());
    // The panel name is still answered after closing, which shows the form was hidden and not
    // destroyed.
    EXPECT_EQ(Soft->GetPanelName(), "NexusInstrumentPanel"); // still there
}

TEST_F(InstrumentRack, TwoInstrumentsStackWithoutGapsAndSizeEveryHostPanel) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "TERM"}));
    // Panels stack from a top of -2 with no gap. The second top is -2 + 182 = 180, where 182 is
    // the first panel's height.
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2, 180}));
    EXPECT_EQ(Soft->GetPanel(0)->GetHeight(), 182);
    // A panel is 2 pixels taller than its view: TERM's view is 250 tall, so its panel is 252. The
    // LAX8 panel is likewise 182.
    EXPECT_EQ(Soft->GetPanel(1)->GetHeight(), 252);
    // The content height is the sum of the panel heights, 182 + 252 = 434.
    EXPECT_EQ(Soft->GetContentHeight(), 434);
    // The holder lies under the band at the panel's width; the view at its own width in it.
    const TInstrumentPanel* term = Soft->GetPanel(1);
    EXPECT_EQ(term->GetWidth(), 724);
    // The view holder starts 2 pixels down, under the band, and spans the full 724-pixel panel
    // width at the view's 250-pixel height.
    EXPECT_EQ(term->ViewHolder->GetBoundsRect(), vcl::Bounds(0, 2, 724, 250));
    EXPECT_TRUE(term->ViewHolder->GetVisible());
    // The view record keeps its own 500-pixel width inside the wider holder, placed at the
    // holder's origin.
    EXPECT_EQ(ViewRecord("TERM")["bounds"], nlohmann::json({0, 0, 500, 250}));
    EXPECT_EQ(ViewRecord("TERM")["shown"], true);
    // Every host panel, not only the soft rack's own, gets the rack's 724 width and 434 height.
    for (const char* name : {"NexusInstrumentPanel", "TreskelDevicePanel", "PhysicalDevicePanel"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HostPanel(name).Width, 724);
        EXPECT_EQ(HostPanel(name).Height, 434);
    }
    EXPECT_TRUE(HostPanel("NexusInstrumentPanel").Visible);
    // Showing a shown instrument adds nothing, but shows and sizes the host panel again.
    Host->Log().Clear();
    Soft->ShowInstrument(Lax.get());
    EXPECT_EQ(Soft->GetPanelCount(), 2);
    EXPECT_EQ(GUICalls("SetPanelVisible"), (std::vector<std::string>{R"(GUIManager.SetPanelVisible("NexusInstrumentPanel", true))"}));
    // Three SetPanelSize calls, one per host panel, even though no panel was added.
    EXPECT_EQ(GUICalls("SetPanelSize").size(), 3u);
}

TEST_F(InstrumentRack, TheHostPanelsTakeTheTallestRack) {
    Hard->Show();
    // The trailing sums are the band plus the view's height, giving the content heights checked
    // next.
    Hard->ShowInstrument(Kestrel.get()); // 2 + 120
    Soft->ShowInstrument(Fcnt.get()); // 2 + 60
    EXPECT_EQ(Hard->GetContentHeight(), 122);
    EXPECT_EQ(Soft->GetContentHeight(), 62);
    // All three host panels take the tallest content height, 122 from the hard rack, not the soft
    // rack's 62.
    for (const char* name : {"NexusInstrumentPanel", "TreskelDevicePanel", "PhysicalDevicePanel"})
        EXPECT_EQ(HostPanel(name).Height, 122) << name;
}

TEST_F(InstrumentRack, PanelsTakeTheNarrowerOfClientAndRackWidth) {
    struct TCase {
        int ClientWidth;
        int PanelWidth;
    };
    // A panel's width is the smaller of the client width and the 724 rack width: 500 stays 500,
    // while 900 is capped at 724.
    for (const TCase c : {TCase{500, 500}, TCase{724, 724}, TCase{900, 724}}) {
        Soft->SetClientWidth(c.ClientWidth);
        // Showing LAX8 again in later cases adds no panel. The explicit LayoutPanels is what
        // applies the new client width.
        Soft->ShowInstrument(Lax.get());
        Soft->LayoutPanels();
        EXPECT_EQ(Soft->GetPanel(0)->GetWidth(), c.PanelWidth) << c.ClientWidth;
        EXPECT_EQ(Soft->GetPanel(0)->ViewHolder->GetWidth(), c.PanelWidth) << c.ClientWidth;
    }
}

TEST_F(InstrumentRack, HidingInstrumentsClosesTheirViewsAndTheLastHidesTheHostPanel) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    // Hiding the first instrument closes its view and moves TERM up to the -2 top, with the
    // content height becoming TERM's 252.
    Soft->HideInstrument(Lax.get());
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"TERM"}));
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2}));
    EXPECT_EQ(Soft->GetContentHeight(), 252);
    EXPECT_EQ(ViewRecord("LAX8")["closed"], true);
    EXPECT_TRUE(HostPanel("NexusInstrumentPanel").Visible);
    // Host panels of other racks shrink with it, since each takes the tallest rack.
    EXPECT_EQ(HostPanel("TreskelDevicePanel").Height, 252);

    // Hiding the last instrument empties the rack, drops the content height to 8 and hides the
    // soft rack's host panel.
    Soft->HideInstrument(Term.get());
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_EQ(Soft->GetContentHeight(), 8);
    EXPECT_FALSE(HostPanel("NexusInstrumentPanel").Visible);
    EXPECT_EQ(ViewRecord("TERM")["closed"], true);

    // A device without panel, and a link without device, change nothing.
    Host->Log().Clear();
    Soft->HideInstrument(Term.get());
    Lax->Device = nullptr;
    Soft->HideInstrument(Lax.get());
    Soft->ShowInstrument(Lax.get());
    Soft->HideInstrument(nullptr);
    Soft->ShowInstrument(nullptr);
    EXPECT_EQ(GUICalls(""), std::vector<std::string>{});
}

TEST_F(InstrumentRack, ShowingAnInstrumentThatCannotStayAddsNoPanelButShowsTheHostPanel) {
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        ComPtr<TRackLinkDouble> Link;
    };
    // Each case breaks one condition a panel needs: MEMBLK's device gives no view, or the
    // workspace reports no hardware, or the port is stored, or there is no workspace.
    const TCase cases[] = {
        {"no instrument view", [] {}, Mem},
        {"no hardware present", [this] { Workspace->HardwarePresent = false; }, Lax},
        {"port not live", [this] { Usb1->PortKind = gorvik::kPortKindStored; }, Lax},
        {"no workspace", [] { gorvik::NexusWorkspace = nullptr; }, Lax},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The whole bench is restored and the host panel hidden first. A visible host panel
        // afterwards then proves that this ShowInstrument showed it.
        Workspace->HardwarePresent = true;
        Usb1->PortKind = gorvik::kPortKindLive;
        gorvik::NexusWorkspace = Workspace;
        Host->GUI().SetPanelVisible(u"NexusInstrumentPanel", rtl::kFalse32);
        c.Arrange();
        Soft->ShowInstrument(c.Link.get());
        EXPECT_EQ(Soft->GetPanelCount(), 0);
        EXPECT_TRUE(HostPanel("NexusInstrumentPanel").Visible);
        // The host panels are still sized to the rack width, even though no panel was added.
        EXPECT_EQ(HostPanel("PhysicalDevicePanel").Width, 724);
    }
}

// ---- Rebuilds and notifications ----------------------------------------------------------------------------

TEST_F(InstrumentRack, ARebuildKeepsExactlyTheInstrumentsOfDevicesOnLivePorts) {
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::string> Left;
    };
    // Left lists the instruments that survive the devices-changed rebuild in panel order. Losing
    // hardware, the live port or the workspace empties the rack, while a link losing its device or
    // port drops only that instrument.
    const TCase cases[] = {
        {"nothing changed", [] {}, {"LAX8", "TERM"}},
        {"the hardware is gone", [this] { Workspace->HardwarePresent = false; }, {}},
        {"the port is no longer live", [this] { Usb1->PortKind = gorvik::kPortKindStored; }, {}},
        {"a link lost its device", [this] { Lax->Device = nullptr; }, {"TERM"}},
        {"a link lost its port", [this] { Term->Port = nullptr; }, {"LAX8"}},
        {"the workspace went", [] { gorvik::NexusWorkspace = nullptr; }, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Soft->ShowInstrument(Lax.get());
        Soft->ShowInstrument(Term.get());
        // Counting updates before the change lets the test check that a surviving view gets
        // exactly one UpdateView from the rebuild.
        const int updates = ViewCount("LAX8", "updates");
        c.Change();
        SendNexus(*Soft, gorvik::kNexusDevicesChanged);
        EXPECT_EQ(PanelDevices(*Soft), c.Left);
        // The host panel stays visible exactly when some panel survives.
        EXPECT_EQ(HostPanel("NexusInstrumentPanel").Visible, !c.Left.empty());
        if (!c.Left.empty()) {
            EXPECT_EQ(Soft->GetPanel(0)->GetTop(), -2);
        }
        // LAX8 is the first shown, so it survives only when it heads the list. A view that does
        // not survive must be closed.
        const bool laxStays = !c.Left.empty() && c.Left.front() == "LAX8";
        EXPECT_EQ(ViewRecord("LAX8")["closed"], !laxStays);
        if (laxStays) {
            EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 1);
        }
        // Back to the whole bench; the rack empties for the next case.
        gorvik::NexusWorkspace = Workspace;
        Workspace->HardwarePresent = true;
        Usb1->PortKind = gorvik::kPortKindLive;
        Lax->Device = HandedOut[0];
        Term->Port = Usb1;
        Soft->HideInstrument(Lax.get());
        Soft->HideInstrument(Term.get());
    }
}

TEST_F(InstrumentRack, ARebuildGivesTheViewsTheirDesignAndThePanelsTheirChainPlace) {
    // LAX8 gets a design project and configuration; the rebuild passes both on to its view.
    Lax->FPGAProject =
        ComPtr<gorvik::IFPGAProject>(rtl::MakeCounted<TRackFPGAProjectDouble>("/designs/Cam/Cam.FpgPrj"));
    Lax->Configuration = "Board1";
    // Renaming SCOPE makes its name differ from the device the chain lists at its place, so it
    // gets no chain place.
    Scope->DeviceName = "SCOPE_B"; // the chain holds another device at that place
    // Panels are added in the order FCNT, TERM, SCOPE, LAX8, which is the order of the keys
    // checked below.
    for (const auto& link : {Fcnt, Term, Scope, Lax})
        Soft->ShowInstrument(link.get());
    SendNexus(*Soft, gorvik::kNexusChainsChanged);
    EXPECT_EQ(ViewRecord("LAX8")["designPath"], "/designs/Cam/Cam.FpgPrj");
    EXPECT_EQ(ViewRecord("LAX8")["designConfiguration"], "Board1");
    // A link without a project gives its view an empty design path.
    EXPECT_EQ(ViewRecord("TERM")["designPath"], "");
    std::vector<std::pair<int, int>> keys;
    for (int i = 0; i < Soft->GetPanelCount(); ++i)
        keys.emplace_back(Soft->GetPanel(i)->PortIndex, Soft->GetPanel(i)->ChainIndex);
    // The pairs are port index then chain index. SCOPE, with no matching place, gets -1 for both.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {-1, -1}, {0, 0}}));
    Soft->OrderByJTagId();
    // Ordering puts the unplaced SCOPE first, then the others by port and chain place: (0,0) LAX8,
    // (0,1) TERM, (1,0) FCNT.
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"SCOPE", "LAX8", "TERM", "FCNT"}));
    // The tops follow from the heights: SCOPE's panel is 92, so -2 + 92 = 90; then 90 + 182 = 272
    // and 272 + 252 = 524.
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2, 90, 272, 524}));
}

TEST_F(InstrumentRack, NotificationsRebuildAndReachEveryViewOfTheRacksKind) {
    struct TCase {
        const char* Name;
        std::function<ComPtr<rtl::IInterface>()> Make;
        bool Rebuilds;
    };
    // Only the notifications this test names hardware changed and layout rebuild. The update
    // brackets and the host's own notification only pass through to the views.
    const TCase cases[] = {
        {"begin update", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(1)); }, false},
        {"end update", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(2)); }, false},
        {"hardware changed", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(4)); }, true},
        {"layout", [] { return ComPtr<rtl::IInterface>(gorvik::TNexusNotification::Create(11)); }, true},
        {"the host's", [] { return ComPtr<rtl::IInterface>(rtl::MakeCounted<TRackHostNotification>()); },
         false},
    };
    Soft->ShowInstrument(Lax.get());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int updates = ViewCount("LAX8", "updates");
        const int shown = ViewCount("LAX8", "notifications");
        const int unshown = ViewCount("FCNT", "notifications");
        const int otherKind = ViewCount("KX100", "notifications");
        Soft->HandleNotification(c.Make().get());
        EXPECT_EQ(ViewCount("LAX8", "updates"), updates + (c.Rebuilds ? 1 : 0));
        EXPECT_EQ(ViewCount("LAX8", "notifications"), shown + 1);
        // FCNT has a view but no panel and is still reached. KX100's view is of the hard kind and
        // is not reached by the soft rack.
        EXPECT_EQ(ViewCount("FCNT", "notifications"), unshown + 1);
        EXPECT_EQ(ViewCount("KX100", "notifications"), otherKind);
    }
    // MEMBLK's device never made a view, so no record of one exists.
    EXPECT_TRUE(ViewRecord("MEMBLK").is_null());
}

// A notice about one device reaches every view of every rack (a soft device's view follows the FPGA
// it lives in), but only the rack of the device's kind rebuilds for it.
TEST_F(InstrumentRack, ADeviceNotificationReachesEveryViewAndRebuildsOnlyItsOwnRack) {
    // A link of a device that no port lists.
    ComPtr<TRackLinkDouble> stray(rtl::MakeCounted<TRackLinkDouble>());
    // The stray link shares LAX8's device and port, but no port's list holds it, so no rack
    // rebuilds for it.
    stray->Device = Lax->Device;
    stray->Port = Usb1;
    struct TCase {
        const char* Name;
        ComPtr<TRackLinkDouble> Link;
        bool SoftRackRebuilds;
    };
    const TCase cases[] = {
        {"a soft device", Lax, true},
        {"a soft device on the second port", Fcnt, true},
        {"a soft device without a view", Mem, true},
        {"a board controller", Controller, false},
        {"a hard device", Kestrel, false},
        {"a device on no list", stray, false},
    };
    // These cover every view of every kind. Each must hear the notice exactly once per case.
    const char* const views[] = {"LAX8", "TERM", "SCOPE", "FCNT", "TR9_CONTROLLER", "KX100"};
    Soft->ShowInstrument(Lax.get());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<std::string, int> before;
        for (const char* view : views)
            before[view] = ViewCount(view, "notifications");
        const int updates = ViewCount("LAX8", "updates");
        const auto notification = gorvik::TNexusNotificationWithInterface::Create(
            gorvik::kNexusHardDeviceChanged, static_cast<IDeviceLink*>(c.Link.get()));
        // The same notice goes to all three racks, yet each view counts only one more notice. A
        // view is therefore reached once across the racks, not once per rack.
        for (TInstrumentHolderForm* rack : {Soft.get(), static_cast<TInstrumentHolderForm*>(Board.get()),
                                            static_cast<TInstrumentHolderForm*>(Hard.get())})
            rack->HandleNotification(notification.get());
        for (const char* view : views)
            EXPECT_EQ(ViewCount(view, "notifications"), before[view] + 1) << view;
        // Only links of soft devices that a port lists rebuild the soft rack, and the stray link
        // does not count as one.
        EXPECT_EQ(ViewCount("LAX8", "updates"), updates + (c.SoftRackRebuilds ? 1 : 0));
    }
    EXPECT_EQ(PanelDevices(*Soft), std::vector<std::string>{"LAX8"});
}

// A refresh sends a notice per link, so within its kept scope the rack keeps the views it found;
// a change of the links (a port's list forgets what was kept, as every change does) is seen at
// the next notice about a device.
TEST_F(InstrumentRack, ADeviceNotificationFindsTheViewsAgainOnceTheLinksChanged) {
    const auto notice = gorvik::TNexusNotificationWithInterface::Create(
        gorvik::kNexusHardDeviceChanged, static_cast<IDeviceLink*>(Kestrel.get()));
    // The link is held as the interface pointer so it can be erased from, and later put back into,
    // the port's soft list by equality.
    const ComPtr<IDeviceLink> term(static_cast<IDeviceLink*>(Term.get()));
    // While this scope lives, the rack reuses the answers it got about links until they are
    // forgotten.
    const rtl::TKeptScope refresh("link refresh");
    Soft->HandleNotification(notice.get());
    const int heard = ViewCount("TERM", "notifications");

    // TERM leaves the port's list, but the kept answer still includes it, so the next notice still
    // reaches its view.
    std::erase(Usb1->SoftDevices, term);
    Soft->HandleNotification(notice.get());
    EXPECT_EQ(ViewCount("TERM", "notifications"), heard + 1) << "kept while nothing tells of a change";
    // Forgetting the kept answers makes the rack read the lists again, and TERM's view is no
    // longer reached.
    rtl::ForgetKeptAnswers();
    Soft->HandleNotification(notice.get());
    EXPECT_EQ(ViewCount("TERM", "notifications"), heard + 1) << "a device no port lists any more";

    Usb1->SoftDevices.push_back(term);
    // The list change is seen only after the answers are forgotten again.
    rtl::ForgetKeptAnswers();
    Soft->HandleNotification(notice.get());
    EXPECT_EQ(ViewCount("TERM", "notifications"), heard + 2) << "listed again";
}

// A device makes a new view once its view is closed (the workspace closes every soft device's view
// at start-up and before a live change, then shows the custom instruments again): the notices go to
// the view shown, and none to the closed one, inside a refresh and outside one.
TEST_F(InstrumentRack, NoticesReachTheViewShownAndNoneAClosedOne) {
    const auto notice = gorvik::TNexusNotificationWithInterface::Create(
        gorvik::kNexusHardDeviceChanged, static_cast<IDeviceLink*>(Kestrel.get()));
    // The same sequence runs without and then inside a kept scope. In both, the closed view must
    // not be reused.
    for (const bool inRefresh : {false, true}) {
        SCOPED_TRACE(inRefresh ? "inside a link refresh" : "outside a refresh");
        std::optional<rtl::TKeptScope> refresh;
        if (inRefresh)
            refresh.emplace("link refresh");
        Soft->ShowInstrument(Lax.get());
        // View records for LAX8 pile up across loop passes, so this pass's view is the last record
        // at this point.
        const size_t first = ViewRecords("LAX8").size() - 1;
        const int heardBefore = ViewRecords("LAX8")[first]["notifications"].get<int>();
        Soft->HandleNotification(notice.get());

        Soft->HideInstrument(Lax.get());
        // Closing through the device makes its next ShowInstrument create a new view, which the
        // record count checks.
        rtl::CheckResult(Lax->Device->CloseInstrumentView());
        Soft->ShowInstrument(Lax.get());
        Soft->HandleNotification(notice.get());

        const std::vector<nlohmann::json> views = ViewRecords("LAX8");
        ASSERT_EQ(views.size(), first + 2) << "the device made a second view";
        EXPECT_TRUE(views[first]["closed"].get<bool>());
        // The closed view heard only the notice sent before it was closed.
        EXPECT_EQ(views[first]["notifications"].get<int>(), heardBefore + 1) << "the closed view";
        EXPECT_FALSE(views[first + 1]["closed"].get<bool>());
        EXPECT_EQ(views[first + 1]["notifications"].get<int>(), 1) << "the view shown";
        EXPECT_EQ(PanelDevices(*Soft), std::vector<std::string>{"LAX8"});
        // Hiding leaves the rack empty for the next pass.
        Soft->HideInstrument(Lax.get());
    }
}

TEST_F(InstrumentRack, DeviceNotificationsInsideAnUpdateRebuildTheRackOnceAtItsEnd) {
    Soft->ShowInstrument(Lax.get());
    const auto device = gorvik::TNexusNotificationWithInterface::Create(gorvik::kNexusHardDeviceChanged,
                                                                        static_cast<IDeviceLink*>(Lax.get()));
    const int updates = ViewCount("LAX8", "updates");
    // Two begins nest. Device notices inside only mark a rebuild, and only the end that matches
    // the outer begin runs it, once for all three.
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    for (int i = 0; i < 3; ++i)
        Soft->HandleNotification(device.get());
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates) << "still inside the outer update";
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 1);
    // Outside an update each one rebuilds at once; an update without device notifications
    // rebuilds nothing at its end.
    Soft->HandleNotification(device.get());
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 2);
    // An update with no device notice inside it rebuilds nothing at its end.
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 2);
    // An end without a begin (a rack made during an update) leaves the next one whole.
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    Soft->HandleNotification(device.get());
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 2);
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    EXPECT_EQ(ViewCount("LAX8", "updates"), updates + 3);
}

TEST_F(InstrumentRack, ADeferredRebuildEndsAsARebuildAtOnceWould) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    const auto device = gorvik::TNexusNotificationWithInterface::Create(gorvik::kNexusHardDeviceChanged,
                                                                        static_cast<IDeviceLink*>(Lax.get()));
    SendNexus(*Soft, gorvik::kNexusBeginUpdate);
    // The hardware disappears before the notice, but nothing changes until the end of the update.
    Workspace->HardwarePresent = false;
    Soft->HandleNotification(device.get());
    EXPECT_EQ(Soft->GetPanelCount(), 2);
    SendNexus(*Soft, gorvik::kNexusEndUpdate);
    // At the end the rebuild reads the state as it is then, so both panels go and their views are
    // closed.
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_TRUE(ViewRecord("LAX8")["closed"].get<bool>());
    EXPECT_TRUE(ViewRecord("TERM")["closed"].get<bool>());
}

TEST_F(InstrumentRack, EachPortsListWalkedOnceGivesTheDevicesOfTheRunningIndex) {
    // A fixed seed makes the 40 random layouts repeat from run to run.
    std::mt19937 random(53);
    const auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
    std::vector<ComPtr<TPortDouble>> made;
    for (int layout = 0; layout < 40; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Workspace->Ports.clear();
        // Each layout has 0 to 5 ports, each with 0 to 3 boards, 0 to 3 hard devices and 0 to 5
        // soft devices, so empty ports and empty lists occur.
        const int ports = pick(6);
        for (int p = 0; p < ports; ++p) {
            auto port = TPortDouble::Create("P" + std::to_string(p));
            for (int n = pick(4); n > 0; --n)
                port->AddBoard(rtl::MakeCounted<TRackLinkDouble>().get());
            for (int n = pick(4); n > 0; --n)
                port->AddHardDevice(rtl::MakeCounted<TRackLinkDouble>().get());
            for (int n = pick(6); n > 0; --n)
                port->AddSoftDevice(rtl::MakeCounted<TRackLinkDouble>().get());
            Workspace->Ports.push_back(port);
            // The made ports are kept so their device lists can be emptied after the loop.
            made.push_back(port);
        }
        for (TInstrumentHolderForm* rack : {Soft.get(), static_cast<TInstrumentHolderForm*>(Board.get()),
                                            static_cast<TInstrumentHolderForm*>(Hard.get())}) {
            std::vector<IDeviceLink*> byIndex;
            for (int32_t i = 0, n = rack->GetDeviceCount(); i < n; ++i)
                byIndex.push_back(rack->GetDeviceLink(i).get());
            std::vector<IDeviceLink*> walked;
            for (const auto& link : rack->GetDeviceLinks())
                walked.push_back(link.get());
            // For each rack kind, walking the ports' lists once must yield the same links in the
            // same order as indexing up to GetDeviceCount.
            EXPECT_EQ(walked, byIndex) << rack->GetPanelName();
        }
    }
    // The fixture's two ports come back for the rest of the test.
    Workspace->Ports = {Usb1, Usb2};
    for (const auto& port : made)
        port->ClearDevices();
}

TEST_F(InstrumentRack, LayoutNotificationSizesTheHostPanels) {
    Soft->ShowInstrument(Lax.get());
    Host->GUI().SetPanelSize(u"NexusInstrumentPanel", 10, 10);
    // A hard-device-changed notice does not size the host panels, so the forced height of 10
    // stays.
    SendNexus(*Soft, gorvik::kNexusHardDeviceChanged);
    EXPECT_EQ(HostPanel("NexusInstrumentPanel").Height, 10);
    // The code the earlier case calls layout resizes the host panel to the rack's content, LAX8's
    // 182.
    SendNexus(*Soft, 11);
    EXPECT_EQ(HostPanel("NexusInstrumentPanel").Height, 182);
}

TEST_F(InstrumentRack, AHiddenRackRebuildsOnlyOnceItIsShownAgain) {
    Soft->ShowInstrument(Lax.get());
    Soft->Hide();
    Workspace->HardwarePresent = false;
    // A hidden rack only marks the rebuild as pending and keeps its panel.
    SendNexus(*Soft, gorvik::kNexusHardwareChanged);
    EXPECT_EQ(Soft->GetPanelCount(), 1);
    EXPECT_TRUE(Soft->IsRebuildPending());
    // Showing the rack runs the pending rebuild and clears the mark.
    Soft->Show();
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    EXPECT_FALSE(Soft->IsRebuildPending());
}

TEST_F(InstrumentRack, IdleTicksReachOnlyTheShownViews) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    Soft->HideInstrument(Term.get());
    const int term = ViewCount("TERM", "notifications");
    // Each idle tick hands one notification to every shown view. LAX8 counts exactly 2, so showing
    // it sent none.
    Soft->ProcessIdle();
    Soft->ProcessIdle();
    EXPECT_EQ(ViewCount("LAX8", "notifications"), 2);
    // TERM's panel is gone, so its view hears no tick.
    EXPECT_EQ(ViewCount("TERM", "notifications"), term);
    EXPECT_EQ(ViewCount("FCNT", "notifications"), 0); // its device has a view, but no panel
}

// Stands in front of a rack panel's view: every call goes to the view, and a tick runs the test's
// action first (a view that shows or hides instruments while it ticks).
class TRackTickingView : public rtl::Implements<rtl::TInterfacedObject, gorvik::IInstrumentView> {
public:
    // Keeps a counted reference to the wrapped view, and the action to run before each forwarded
    // notification.
    TRackTickingView(gorvik::IInstrumentView* inner, std::function<void()> onTick)
        : FInner(inner), FOnTick(std::move(onTick)) {}
    HRESULT SetHolder(gorvik::IExternalFormHolder* holder) override { return FInner->SetHolder(holder); }
    HRESULT ShowInParent() override { return FInner->ShowInParent(); }
    HRESULT ReleaseWindow() override { return FInner->ReleaseWindow(); }
    HRESULT GetBounds(int32_t& l, int32_t& t, int32_t& w, int32_t& h) override { return FInner->GetBounds(l, t, w, h); }
    HRESULT GetCaption(std::u16string& caption) override { return FInner->GetCaption(caption); }
    HRESULT GetHandle(os::HWND& handle) override { return FInner->GetHandle(handle); }
    HRESULT HideForm() override { return FInner->HideForm(); }
    HRESULT SetBounds(int32_t l, int32_t t, int32_t w, int32_t h) override { return FInner->SetBounds(l, t, w, h); }
    HRESULT FocusForm() override { return FInner->FocusForm(); }
    HRESULT ShowForm() override { return FInner->ShowForm(); }
    HRESULT FocusActiveControl() override { return FInner->FocusActiveControl(); }
    HRESULT UpdateView() override { return FInner->UpdateView(); }
    HRESULT SetDesign(const std::u16string& project, const std::u16string& configuration) override {
        return FInner->SetDesign(project, configuration);
    }
    HRESULT GetViewBounds(int32_t& l, int32_t& t, int32_t& w, int32_t& h) override {
        return FInner->GetViewBounds(l, t, w, h);
    }
    HRESULT SetViewBounds(int32_t l, int32_t t, int32_t w, int32_t h) override {
        return FInner->SetViewBounds(l, t, w, h);
    }
    // Counts the call and runs the action before the inner view handles it, so the action can
    // change the rack in the middle of a tick.
    HRESULT HandleNotification(rtl::IInterface* notification) override {
        ++Ticks;
        if (FOnTick)
            FOnTick();
        return FInner->HandleNotification(notification);
    }
    HRESULT CloseView() override { return FInner->CloseView(); }

    // The number of notifications this wrapper has received.
    int Ticks = 0;

private:
    ComPtr<gorvik::IInstrumentView> FInner;
    std::function<void()> FOnTick;
};

TEST_F(InstrumentRack, AViewThatHidesAnInstrumentDuringItsTickEndsTheTickSafely) {
    Soft->ShowInstrument(Lax.get());
    Soft->ShowInstrument(Term.get());
    Soft->ShowInstrument(Scope.get());
    ASSERT_EQ(Soft->GetPanelCount(), 3);
    TInstrumentPanel* first = Soft->GetPanel(0);
    gorvik::IInstrumentView* real = first->View;
    // The action hides TERM while the first panel is ticking, which is before TERM's panel is
    // reached.
    const ComPtr<TRackTickingView> ticking(
        rtl::MakeCounted<TRackTickingView>(real, [this] { Soft->HideInstrument(Term.get()); }));
    // The wrapper replaces only the first panel's view. The real view keeps receiving the calls
    // through it.
    first->View = ticking.get();
    const int term = ViewCount("TERM", "notifications");
    const int scope = ViewCount("SCOPE", "notifications");
    Soft->ProcessIdle();
    EXPECT_EQ(ticking->Ticks, 1);
    // TERM's panel is gone by the time the tick would reach it, so its view hears nothing.
    EXPECT_EQ(ViewCount("TERM", "notifications"), term) << "the hidden instrument's tick is skipped";
    // SCOPE, after the removed panel, still gets its tick.
    EXPECT_EQ(ViewCount("SCOPE", "notifications"), scope + 1) << "the panels after it still tick";
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "SCOPE"}));
    // The panel holds the real view again before the wrapper goes out of scope.
    Soft->GetPanel(0)->View = real;
}

} // namespace
} // namespace form_instrumentholder_test
