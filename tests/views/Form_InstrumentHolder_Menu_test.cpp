// The instrument racks' popup menu, drags that reorder the rack panels and the rail background.
#include "Form_InstrumentHolder_TestSupport.h"

namespace form_instrumentholder_test {
namespace {

// ---- Popup menu ------------------------------------------------------------------------------------------------

class InstrumentRackMenu : public InstrumentRack {
protected:
    // The menu the rack shows now; fails the test when none shows.
    grid::TdxBarPopupMenu* ShownMenu() const {
        // Returns the first bar popup menu owned by the popup manager that has a menu window,
        // which is the menu now on screen; closed menus have no window and are passed over.
        for (int i = 0; i < Soft->PopupManager->GetComponentCount(); ++i)
            if (auto* menu = dynamic_cast<grid::TdxBarPopupMenu*>(Soft->PopupManager->GetComponent(i)))
                if (menu->GetMenuWindow())
                    return menu;
        // Records a nonfatal failure, so the test goes on and the caller receives null; the
        // listing test checks for null with ASSERT_NE before it uses the menu.
        ADD_FAILURE() << "no rack menu shows";
        return nullptr;
    }
    // The middle of the i-th item of the menu's deepest open level, on the screen.
    static vcl::TPoint ItemPoint(grid::TdxBarPopupMenu* menu, int i) {
        // Controls of the deepest open level, so once a sub-menu opens, indexes count its items
        // and not the top level's; at() throws for an index past the count.
        const auto controls = menu->GetItemControls();
        os::RECT window;
        // Item bounds are relative to the deepest menu window, so that window's screen rectangle
        // is added: a window left at 300 and an item spanning 4 to 104 give x = 300 + 54 = 354.
        os::GetWindowRect(menu->GetDeepestWindow(), &window);
        const vcl::TRect r = controls.at(static_cast<size_t>(i))->GetBounds();
        return vcl::Point(window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2);
    }
    // A right click on the panel; `inMenu` runs once the menu shows.
    void RightClick(TInstrumentPanel* panel, std::function<void(grid::TdxBarPopupMenu*)> inMenu) {
        User.MoveTo(PanelPoint(panel));
        // Queued before the press, so it runs at the first idle after the click, while the menu is
        // shown.
        User.WhenIdle([this, inMenu] { inMenu(ShownMenu()); });
        User.Press(os::input::EButton::Right);
        User.Release(os::input::EButton::Right);
        EXPECT_FALSE(User.RanDry());
    }
    // Opens the instruments' sub-menu and clicks its i-th item.
    void ChooseInstrument(int i) {
        // Always opens the menu on the first panel, whichever instrument is chosen.
        User.MoveTo(PanelPoint(Soft->GetPanel(0)));
        // The first idle hovers item 2, the instruments' sub-menu, so that it opens; the second
        // idle then finds the sub-menu as the deepest level and clicks its i-th entry.
        User.WhenIdle([this] { User.QueueMove(ItemPoint(ShownMenu(), 2)); });
        User.WhenIdle([this, i] { User.QueueClick(ItemPoint(ShownMenu(), i)); });
        User.Press(os::input::EButton::Right);
        User.Release(os::input::EButton::Right);
        EXPECT_FALSE(User.RanDry());
    }
};

TEST_F(InstrumentRackMenu, ListsTheRacksInstrumentsWithTheShownOnesChecked) {
    // An extra core on Scope makes its entry read "U_SCOPE (SCOPE_LIB)", from the core's
    // designator and library reference, in place of the display name.
    Scope->Core = [] {
        ComPtr<gorvik::INexusCore> core;
        gorvik::CreateNexusCore("Nexus_Core=Instrument|ComponentDesignator=U_SCOPE|LibraryReference=SCOPE_LIB",
                                core);
        return core;
    }();
    // Only Terminal gets a panel, so its entry alone is expected checked.
    Soft->ShowInstrument(Term.get());
    std::vector<std::string> top, instruments;
    std::vector<bool> down;
    bool group = false;
    RightClick(Soft->GetPanel(0), [&](grid::TdxBarPopupMenu* menu) {
        ASSERT_NE(menu, nullptr);
        grid::TdxBarItemLinks* links = menu->GetItemLinks();
        for (int i = 0; i < links->GetCount(); ++i)
            top.push_back(links->GetItem(i)->GetItem()->GetCaption());
        // The sub-menu, third at the top level, is expected to begin a separated group.
        group = links->GetItem(2)->GetBeginGroup();
        auto* sub = dynamic_cast<grid::TdxBarSubItem*>(links->GetItem(2)->GetItem());
        ASSERT_NE(sub, nullptr);
        for (int i = 0; i < sub->GetItemLinks()->GetCount(); ++i) {
            auto* item = dynamic_cast<grid::TdxBarButton*>(sub->GetItemLinks()->GetItem(i)->GetItem());
            instruments.push_back(item->GetCaption());
            down.push_back(item->GetDown());
        }
        // Escape is queued from inside the menu, so the menu closes with nothing chosen.
        User.QueueKey(os::VK_ESCAPE);
    });
    EXPECT_EQ(top, (std::vector<std::string>{"Order By JTAG ID", "Resize Panel To Fit", "Show/Hide Instruments..."}));
    EXPECT_TRUE(group);
    // Entries follow position text, not the order shown; MEMBLK at 1/2 has no view and is absent,
    // as are the board and hard chain devices.
    EXPECT_EQ(instruments, (std::vector<std::string>{"1/0: Logic Analyser 8", "1/1: Terminal",
                                                     "1/3: U_SCOPE (SCOPE_LIB)", "2/0: Frequency Counter"}));
    EXPECT_EQ(down, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(Soft->GetPanelCount(), 1); // Escape chose nothing
}

TEST_F(InstrumentRackMenu, ChoosingAnInstrumentShowsOrHidesIt) {
    // With LAX8 shown, choosing Terminal, entry 1, adds a second panel after it.
    Soft->ShowInstrument(Lax.get());
    ChooseInstrument(1); // Terminal
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "TERM"}));
    // Hiding the instrument whose panel was clicked.
    ChooseInstrument(0);
    // Lets the hide, requested from the clicked panel's own menu, finish before the panels are
    // counted.
    os::TTestInput::PumpUntilIdle();
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"TERM"}));
    EXPECT_EQ(ViewRecord("LAX8")["closed"], true);
    // The one remaining panel moves to the top, which lies 2 pixels above the client area.
    EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2}));
}

TEST_F(InstrumentRackMenu, OrderByJtagIdPutsUnplacedDevicesFirst) {
    // The link's name no longer matches its chain device, and the test expects this panel first;
    // the rest follow JTAG ID order, LAX8, TERM, FCNT.
    Scope->DeviceName = "SCOPE_B";
    for (const auto& link : {Term, Fcnt, Lax, Scope})
        Soft->ShowInstrument(link.get());
    User.MoveTo(PanelPoint(Soft->GetPanel(0)));
    // Entry 0 is "Order By JTAG ID".
    User.WhenIdle([this] { User.QueueClick(ItemPoint(ShownMenu(), 0)); });
    User.Press(os::input::EButton::Right);
    User.Release(os::input::EButton::Right);
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"SCOPE", "LAX8", "TERM", "FCNT"}));
}

TEST_F(InstrumentRackMenu, ResizePanelToFitFollowsTheHostsAnswer) {
    Soft->ShowInstrument(Lax.get());
    // Each pass flips whether the host panel is sizable; the resize entry must be enabled only
    // when it is.
    for (const bool sizable : {true, false}) {
        SCOPED_TRACE(sizable);
        Host->GUI().FindPanel("NexusInstrumentPanel")->Sizable = sizable;
        // Shrinks the host panel so that a resize shows in its height.
        Host->GUI().SetPanelSize(u"TreskelDevicePanel", 5, 5);
        User.MoveTo(PanelPoint(Soft->GetPanel(0)));
        // Starts opposite to the expected value, so the later check fails if the idle callback
        // never runs.
        bool enabled = !sizable;
        User.WhenIdle([&] {
            grid::TdxBarPopupMenu* menu = ShownMenu();
            enabled = menu->GetItemLinks()->GetItem(1)->GetItem()->GetEnabled();
            if (enabled)
                User.QueueClick(ItemPoint(menu, 1));
            else
                User.QueueKey(os::VK_ESCAPE);
        });
        User.Press(os::input::EButton::Right);
        User.Release(os::input::EButton::Right);
        EXPECT_EQ(enabled, sizable);
        // Taking the entry sets the host panel's height to fit the rack; otherwise the height
        // stays 5.
        EXPECT_EQ(HostPanel("TreskelDevicePanel").Height, sizable ? 182 : 5);
    }
}

// ---- Dragging ---------------------------------------------------------------------------------------------------

TEST_F(InstrumentRack, DraggingAPanelOntoAnotherPutsItInThatPlace) {
    enum class TEnd { OnPanel, OutsideRack, Escape };
    struct TCase {
        const char* Name;
        int From;
        int To;
        int Dy; // where the drag ends in the target panel: -1 its middle
        TEnd End;
        std::vector<std::string> Order;
    };
    const TCase cases[] = {
        {"first onto last", 0, 2, -1, TEnd::OnPanel, {"FCNT", "SCOPE", "LAX8"}},
        {"last onto first", 2, 0, -1, TEnd::OnPanel, {"SCOPE", "LAX8", "FCNT"}},
        {"onto itself", 1, 1, -1, TEnd::OnPanel, {"LAX8", "FCNT", "SCOPE"}},
        // From near the first panel's bottom into the next one by fewer than 10 pixels.
        {"a move under 10 pixels", 0, 1, 3, TEnd::OnPanel, {"LAX8", "FCNT", "SCOPE"}},
        {"released outside the rack", 0, 2, -1, TEnd::OutsideRack, {"LAX8", "FCNT", "SCOPE"}},
        {"Escape", 0, 2, -1, TEnd::Escape, {"LAX8", "FCNT", "SCOPE"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case shows the three instruments afresh and hides them at the end, so every case
        // starts from LAX8, FCNT, SCOPE.
        for (const auto& link : {Lax, Fcnt, Scope})
            Soft->ShowInstrument(link.get());
        TInstrumentPanel* from = Soft->GetPanel(c.From);
        // When Dy is set, the drag runs from 5 pixels above the source's bottom to Dy pixels into
        // the next panel: 5 + 3 = 8 pixels, under the 10 needed, so the order stays.
        const vcl::TPoint start =
            c.Dy < 0 ? PanelPoint(from) : PanelPoint(from, from->GetHeight() - 5);
        vcl::TPoint end = c.Dy < 0 ? PanelPoint(Soft->GetPanel(c.To)) : PanelPoint(Soft->GetPanel(c.To), c.Dy);
        if (c.End == TEnd::OutsideRack)
            end = vcl::Point(900, 300);
        User.MoveTo(start);
        User.WhenIdle([&] {
            // The move passes a midpoint before the end, so the drag crosses from one panel to the
            // next.
            User.QueueMove(vcl::Point((start.x + end.x) / 2, (start.y + end.y) / 2));
            User.QueueMove(end);
        });
        User.WhenIdle([&] {
            // While dragging, the application window holds the mouse capture.
            EXPECT_EQ(os::GetCapture(), Host->Windows().Application());
            if (c.End == TEnd::Escape)
                User.QueueKey(os::VK_ESCAPE);
            else
                os::input::InjectButton(os::input::EButton::Left, false);
        });
        User.Press(os::input::EButton::Left);
        if (c.End == TEnd::Escape)
            User.Release(os::input::EButton::Left);
        EXPECT_FALSE(User.RanDry());
        // Every way of ending must give back the capture.
        EXPECT_NE(os::GetCapture(), Host->Windows().Application());
        EXPECT_EQ(PanelDevices(*Soft), c.Order);
        // Whatever the order, the panels restack without gaps, starting 2 pixels above the client
        // area.
        EXPECT_EQ(PanelTops(*Soft), (std::vector<int>{-2, Soft->GetPanel(0)->GetHeight() - 2,
                                                      Soft->GetPanel(0)->GetHeight() + Soft->GetPanel(1)->GetHeight() - 2}));
        // The drag cursor must be restored.
        EXPECT_EQ(vcl::Screen().GetCursor(), vcl::crDefault);
        for (const auto& link : {Lax, Fcnt, Scope})
            Soft->HideInstrument(link.get());
    }
}

// Pixels of the screen in the rectangle, row by row.
std::vector<uint32_t> RackScreenPixels(const os::RECT& r) {
    // Reads the live screen, so the rack must be visible and uncovered where the pixels are
    // sampled.
    const os::HDC screen = os::GetDC(nullptr);
    std::vector<uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.push_back(os::GetPixel(screen, x, y));
    os::ReleaseDC(nullptr, screen);
    return pixels;
}

TEST_F(InstrumentRack, TheDropFrameIsInvertedOnTheScreenAroundTheTargetAndErasedAfterwards) {
    for (const auto& link : {Lax, Fcnt})
        Soft->ShowInstrument(link.get());
    TInstrumentPanel* target = Soft->GetPanel(1);
    // The screen point of the rack's left edge at the target panel's top.
    const vcl::TPoint origin = Soft->ClientToScreen(vcl::Point(0, target->GetTop()));
    // The left strip of the frame, and the pixels just right of it.
    const os::RECT strip{origin.x, origin.y + 10, origin.x + 6, origin.y + 30};
    const os::RECT inside{origin.x + 6, origin.y + 10, origin.x + 12, origin.y + 30};
    const auto stripBefore = RackScreenPixels(strip);
    const auto insideBefore = RackScreenPixels(inside);
    std::vector<uint32_t> stripDuring, insideDuring;
    User.MoveTo(PanelPoint(Soft->GetPanel(0)));
    User.WhenIdle([&] { User.QueueMove(PanelPoint(target)); });
    User.WhenIdle([&] {
        stripDuring = RackScreenPixels(strip);
        insideDuring = RackScreenPixels(inside);
        User.QueueKey(os::VK_ESCAPE);
    });
    User.Press(os::input::EButton::Left);
    User.Release(os::input::EButton::Left);
    // The frame changes the strip but not the pixels just inside it, so only the border is drawn.
    EXPECT_NE(stripDuring, stripBefore);
    EXPECT_EQ(insideDuring, insideBefore);
    // After Escape the strip matches its first reading, so the inverted frame was erased.
    EXPECT_EQ(RackScreenPixels(strip), stripBefore);
    EXPECT_EQ(PanelDevices(*Soft), (std::vector<std::string>{"LAX8", "FCNT"}));
}

TEST_F(InstrumentRack, ARebuildDuringADragLeavesTheDraggedPanelUntilTheDragEnds) {
    for (const auto& link : {Lax, Fcnt})
        Soft->ShowInstrument(link.get());
    const vcl::TPoint start = PanelPoint(Soft->GetPanel(0));
    const vcl::TPoint end = PanelPoint(Soft->GetPanel(1));
    User.MoveTo(start);
    User.WhenIdle([&] { User.QueueMove(end); });
    User.WhenIdle([&] {
        // The hardware goes while the panel is dragged over the other one.
        Workspace->HardwarePresent = false;
        // The hardware change arrives mid-drag, and the rack empties at once.
        SendNexus(*Soft, gorvik::kNexusHardwareChanged);
        EXPECT_EQ(Soft->GetPanelCount(), 0);
        // The release comes only after the panels are gone, so ending the drag must cope with a
        // panel that no longer exists.
        os::input::InjectButton(os::input::EButton::Left, false);
    });
    User.Press(os::input::EButton::Left);
    os::TTestInput::PumpUntilIdle();
    EXPECT_FALSE(User.RanDry());
    EXPECT_EQ(Soft->GetPanelCount(), 0);
    // With no panels left, the host panel is hidden.
    EXPECT_FALSE(HostPanel("NexusInstrumentPanel").Visible);
}

// ---- Background ---------------------------------------------------------------------------------------------------

TEST_F(InstrumentRack, TheRailPictureRepeatsDownTheRackAndStopsAtItsWidth) {
    vcl::TBitmap* rail = Soft->RackImage->GetPicture()->GetBitmap();
    ASSERT_NE(rail, nullptr);
    EXPECT_EQ(rail->GetWidth(), 724);
    EXPECT_EQ(rail->GetHeight(), 20);
    EXPECT_EQ(rail->GetPixelFormat(), vcl::TPixelFormat::pf24bit);
    // The picture serves as a source for painting and is not shown as a control.
    EXPECT_FALSE(Soft->RackImage->GetVisible());
    // The client area is wider than the 724-pixel rail, and 50 is not a multiple of its 20-pixel
    // height.
    Soft->SetClientWidth(800);
    Soft->SetClientHeight(50);
    vcl::TBitmap target;
    target.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    target.SetSize(800, 70);
    // A marker colour, so that pixels left unpainted can be told apart.
    constexpr vcl::TColor kGround = 0xFF00FF;
    target.GetCanvas()->GetBrush()->SetColor(kGround);
    target.GetCanvas()->FillRect(vcl::Rect(0, 0, 800, 70));
    const auto dc = target.GetCanvas()->GetHandle();
    // Erasing into the bitmap's DC paints the rail there, and the message must return nonzero.
    EXPECT_EQ(Soft->Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc)), 1);
    // Every 7th column is sampled; y % 20 maps each row to its row in the rail, so rows 40 to 59
    // are compared with rows 0 to 19.
    int differing = 0;
    // Bands start at 0, 20 and 40: the last one whole, below the client area's end at 50.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 724; x += 7)
            differing += target.GetCanvas()->GetPixel(x, y) != rail->GetCanvas()->GetPixel(x, y % 20);
    EXPECT_EQ(differing, 0);
    // Right of the rack's width and below the last band nothing is drawn.
    for (const vcl::TPoint p : {vcl::Point(724, 0), vcl::Point(799, 45), vcl::Point(10, 60)})
        EXPECT_EQ(target.GetCanvas()->GetPixel(p.x, p.y), kGround) << p.x << "," << p.y;
    // The rails differ from the bay between them, and each band repeats.
    EXPECT_NE(rail->GetCanvas()->GetPixel(12, 2), rail->GetCanvas()->GetPixel(362, 2));
    // Double buffering is expected to stay on.
    EXPECT_TRUE(Soft->GetDoubleBuffered());
}

} // namespace
} // namespace form_instrumentholder_test
