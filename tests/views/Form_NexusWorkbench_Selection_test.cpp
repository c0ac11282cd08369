// A Devices view's device selection and context: the running index over the shown ports, the
// current port and devices and how a selection moves them, the dotted outline of the current soft
// device, when the command set sees the view, the port rows' context menu, the run test and the
// form's answers to its rows and panels.
#include "Form_NexusWorkbench_ContextTestSupport.h"

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_Panels.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "devices/Manage_Notifications.h"
#include "host/Notifications.h"
#include "rtl/SysUtils.h"
#include "vcl/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nexusform_test {
namespace {

// USB1: a board, three FPGAs (the third without soft devices) and a soft device in each of the
// first two; USB2: one FPGA with one soft device and no board; the virtual port (not shown while all
// connected devices are) with an FPGA and a soft device.
class DeviceSelection : public NexusFormTest {
protected:
    DeviceSelection() {
        Virtual = AddPort("VIRTUALPORT", gorvik::kPortKindVirtual);
        Usb1 = AddPort("USB1", gorvik::kPortKindLive, "Bench A");
        Usb2 = AddPort("USB2", gorvik::kPortKindLive, "Bench B");
        B1 = AddBoard(Usb1, "TR9_CONTROLLER");
        H1 = AddHard(Usb1, "KX100");
        H2 = AddHard(Usb1, "KX200");
        H3 = AddHard(Usb1, "KX100");
        S1 = AddSoft(Usb1, "LAX8", H1.get());
        S2 = AddSoft(Usb1, "TERM", H2.get());
        H4 = AddHard(Usb2, "KX200");
        S3 = AddSoft(Usb2, "FCNT", H4.get());
        HV = AddHard(Virtual, "KX200");
        SV = AddSoft(Virtual, "LAX8", HV.get());
        Workspace->Preferences->Live = true;
        Show("PortID=ALL|Description=All Connected Devices");
        // The view opens again now that it has its ports.
        Form->Hide();
        Form->Show();
        TakeCommandCalls();
    }

    // Port, board, hard and soft device the view calls current.
    void ExpectCurrent(const ComPtr<TPortDouble>& port, const ComPtr<IDeviceLink>& board,
                       const ComPtr<IDeviceLink>& hard, const ComPtr<IDeviceLink>& soft) {
        const ComPtr<INexusPort> expectedPort(port.get());
        EXPECT_EQ(Form->GetCurrentPort().get(), expectedPort.get()) << "port";
        EXPECT_EQ(Form->GetCurrentBoard().get(), board.get()) << "board";
        EXPECT_EQ(Form->GetCurrentHardDevice().get(), hard.get()) << "hard device";
        EXPECT_EQ(Form->GetCurrentSoftDevice().get(), soft.get()) << "soft device";
    }

    ComPtr<TPortDouble> Virtual, Usb1, Usb2;
    ComPtr<IDeviceLink> B1, H1, H2, H3, S1, S2, H4, S3, HV, SV;
};

// ---- Running index ---------------------------------------------------------------------------------

TEST_F(DeviceSelection, DevicesAreCountedOverTheShownPortsInOrder) {
    EXPECT_EQ(ShownIds(), "USB1 USB2");
    EXPECT_EQ(Form->GetBoardCount(), 1);
    EXPECT_EQ(Form->GetHardDeviceCount(), 4);
    EXPECT_EQ(Form->GetSoftDeviceCount(), 3);
    struct TCase {
        const char* Kind;
        int32_t Index;
        ComPtr<IDeviceLink> Expected;
    };
    const TCase cases[] = {
        {"board", 0, B1}, {"board", 1, nullptr}, {"board", -1, nullptr},
        {"hard", 0, H1},  {"hard", 2, H3},       {"hard", 3, H4},
        {"hard", 4, nullptr}, {"hard", -1, nullptr},
        {"soft", 0, S1},  {"soft", 2, S3},       {"soft", 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + std::to_string(c.Index));
        const std::string kind = c.Kind;
        const auto link = kind == "board" ? Form->GetBoard(c.Index)
                          : kind == "hard" ? Form->GetHardDevice(c.Index)
                                           : Form->GetSoftDevice(c.Index);
        EXPECT_EQ(link.get(), c.Expected.get());
    }
    // Each is handed out as the link interface of its kind.
    EXPECT_TRUE(Form->GetBoard(0).As<gorvik::IDeviceLink_Board>());
    EXPECT_TRUE(Form->GetHardDevice(3).As<gorvik::IDeviceLink_Hard>());
    EXPECT_TRUE(Form->GetSoftDevice(1).As<gorvik::IDeviceLink_Soft>());
    EXPECT_EQ(Form->GetPort(2).get(), nullptr);
    EXPECT_EQ(Form->GetPort(-1).get(), nullptr);
}

// ---- Selection -------------------------------------------------------------------------------------

// A view that opens selects its first shown hard device, as the end of an update of the workspace
// would.
TEST_F(DeviceSelection, TheFirstHardDeviceIsCurrentWhenTheViewOpens) {
    ExpectCurrent(Usb1, B1, H1, S1);
    EXPECT_EQ(Inside(*Form).GetCurrentSoftDeviceIndex(), 0);
}

TEST_F(DeviceSelection, ASoftDeviceOfAnotherPortMovesPortBoardAndHardDevice) {
    Inside(*Form).SelectDeviceLink(H1.get());
    ExpectCurrent(Usb1, B1, H1, S1);
    // USB2 has no board.
    Inside(*Form).SelectDeviceLink(S3.get());
    ExpectCurrent(Usb2, nullptr, H4, S3);
    // Back on USB1 the board is its first one again.
    Inside(*Form).SelectDeviceLink(S2.get());
    ExpectCurrent(Usb1, B1, H2, S2);
}

TEST_F(DeviceSelection, TheCurrentHardDeviceKeepsItsSoftDeviceAnotherTakesItsFirst) {
    Inside(*Form).SelectDeviceLink(S2.get());
    ExpectCurrent(Usb1, B1, H2, S2);
    Inside(*Form).SelectDeviceLink(H2.get());
    ExpectCurrent(Usb1, B1, H2, S2);
    Inside(*Form).SelectDeviceLink(H1.get());
    ExpectCurrent(Usb1, B1, H1, S1);
    // An FPGA without soft devices leaves none current.
    Inside(*Form).SelectDeviceLink(H3.get());
    ExpectCurrent(Usb1, B1, H3, nullptr);
}

TEST_F(DeviceSelection, ASoftDeviceOfTheSameHardDeviceKeepsIt) {
    const auto s4 = AddSoft(Usb1, "FCNT", H2.get());
    Inside(*Form).SelectDeviceLink(S2.get());
    Inside(*Form).SelectDeviceLink(H1.get());
    Inside(*Form).SelectDeviceLink(S1.get());
    ExpectCurrent(Usb1, B1, H1, S1);
    Inside(*Form).SelectDeviceLink(s4.get());
    ExpectCurrent(Usb1, B1, H2, s4);
}

TEST_F(DeviceSelection, ABoardOfAnotherPortTakesItsFirstHardDeviceAndItsFirstSoftDevice) {
    Inside(*Form).SelectDeviceLink(H4.get());
    ExpectCurrent(Usb2, nullptr, H4, S3);
    Inside(*Form).SelectDeviceLink(B1.get());
    ExpectCurrent(Usb1, B1, H1, S1);
}

TEST_F(DeviceSelection, NilSelectsTheFirstShownHardDevice) {
    Inside(*Form).SelectDeviceLink(nullptr);
    ExpectCurrent(Usb1, B1, H1, S1);
    Workspace->Ports = {Virtual};
    Inside(*Form).RebuildPortPanels();
    TakeCommandCalls();
    Inside(*Form).SelectDeviceLink(nullptr);
    EXPECT_TRUE(TakeCommandCalls().empty()) << "nothing to select, nothing told";
}

TEST_F(DeviceSelection, TheCurrentDevicesGoWithTheirPortAndComeBackWithIt) {
    Inside(*Form).SelectDeviceLink(S3.get());
    Workspace->Ports = {Virtual, Usb1};
    Inside(*Form).RebuildPortPanels();
    ExpectCurrent(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(Inside(*Form).GetCurrentSoftDeviceIndex(), -1);
    // The port is found again by its id, at another place.
    Workspace->Ports = {Virtual, Usb2, Usb1};
    Inside(*Form).RebuildPortPanels();
    ExpectCurrent(Usb2, nullptr, H4, S3);
    Workspace->Ports = {Virtual, Usb1};
    Inside(*Form).RebuildPortPanels();
    Inside(*Form).SelectDeviceLink(nullptr);
    ExpectCurrent(Usb1, B1, H1, S1);
}

TEST_F(DeviceSelection, TheSoftDeviceIndexRunsOverAllShownPorts) {
    const std::pair<ComPtr<IDeviceLink>, int32_t> cases[] = {{S1, 0}, {S2, 1}, {S3, 2}};
    for (const auto& [soft, index] : cases) {
        SCOPED_TRACE(index);
        Inside(*Form).SelectDeviceLink(soft.get());
        EXPECT_EQ(Inside(*Form).GetCurrentSoftDeviceIndex(), index);
        EXPECT_EQ(Inside(*Form).GetSite().GetCurrentSoftDeviceIndex(), index);
    }
    // A soft device of a port the view does not show is not current.
    Inside(*Form).SelectDeviceLink(SV.get());
    EXPECT_EQ(Form->GetCurrentSoftDevice().get(), nullptr);
    EXPECT_EQ(Inside(*Form).GetCurrentSoftDeviceIndex(), -1);
}

// ---- Outlines --------------------------------------------------------------------------------------

// The outline of each soft panel of the shown rows, in row order.
std::vector<bool> Outlines(TNexusWorkbenchForm& form) {
    std::vector<bool> shown;
    for (int32_t r = 0; r < Inside(form).GetPortPanelCount(); ++r) {
        gorvik::TNexusPortPanel* row = Inside(form).GetPortPanel(r);
        for (int32_t i = 0; i < row->GetRowPanelCount(gorvik::pcSoft); ++i)
            if (auto* panel = dynamic_cast<gorvik::TDeviceLinkPanel_Soft*>(row->GetRowPanel(gorvik::pcSoft, i)))
                shown.push_back(panel->GetOutlineVisible());
    }
    return shown;
}

TEST_F(DeviceSelection, OnlyTheCurrentOfSeveralSoftDevicesIsOutlined) {
    Inside(*Form).SelectDeviceLink(S2.get());
    EXPECT_EQ(Outlines(*Form), (std::vector<bool>{false, true, false}));
    Inside(*Form).SelectDeviceLink(S3.get());
    EXPECT_EQ(Outlines(*Form), (std::vector<bool>{false, false, true}));
    Show("PortID=USB2|Description=Bench B");
    Inside(*Form).SelectDeviceLink(S3.get());
    EXPECT_EQ(Outlines(*Form), (std::vector<bool>{false})) << "one soft device: no outline";
}

// ---- The command set's view ------------------------------------------------------------------------

TEST_F(DeviceSelection, TheCommandSetSeesTheViewFromASelectionUntilTheContextGoes) {
    Inside(*Form).SelectDeviceLink(H2.get());
    EXPECT_EQ(TakeCommandCalls(), (std::vector<std::string>{"SetDevicesView view"}));
    EXPECT_TRUE(CommandsSeeThisView());
    Inside(*Form).SetContextPort(Usb2.get());
    EXPECT_EQ(Form->GetPopupPort().get(), static_cast<INexusPort*>(Usb2.get()));
    EXPECT_EQ(Commands->View->GetPopupPort().get(), static_cast<INexusPort*>(Usb2.get()));
    EXPECT_EQ(TakeCommandCalls(), (std::vector<std::string>{"SetDevicesView view"}));
    Inside(*Form).SetContextPort(nullptr);
    EXPECT_EQ(Form->GetPopupPort().get(), nullptr);
    EXPECT_EQ(TakeCommandCalls(), (std::vector<std::string>{"SetDevicesView nil"}));
    Inside(*Form).UpdateCommandsView(false);
    EXPECT_TRUE(CommandsSeeThisView());
    Inside(*Form).UpdateCommandsView(true);
    EXPECT_EQ(Commands->View, nullptr);
}

// The command set asks for the context port on every refresh: the view holds it, and lets it go once
// its port is no longer shown, when the host closes, and when it is cleared.
TEST_F(DeviceSelection, TheContextPortIsHeldOnlyWhileItsPortIsShown) {
    auto leaving = TPortDouble::Create("USB7", gorvik::kPortKindLive, "Bench C");
    leaving->HardDevices.emplace_back(devicestest::THardLinkDouble::Create("KX100"));
    Workspace->Ports.emplace_back(leaving.get());
    Form->HandleNotification(gorvik::TNexusNotification::Create(5).get());
    ASSERT_EQ(ShownIds(), "USB1 USB2 USB7");
    // What a double-click on a device of a port that is not live leaves behind.
    Inside(*Form).SetContextPort(leaving.get());
    EXPECT_EQ(Form->GetPopupPort().get(), static_cast<INexusPort*>(leaving.get()));
    const rtl::TInterfacedObject* counted = leaving.get();
    const int32_t held = counted->RefCount();

    Form->HandleNotification(gorvik::TNexusNotification::Create(5).get());
    EXPECT_EQ(Form->GetPopupPort().get(), static_cast<INexusPort*>(leaving.get())) << "still shown: kept";
    Workspace->Ports.pop_back();
    Form->HandleNotification(gorvik::TNexusNotification::Create(5).get());
    EXPECT_EQ(ShownIds(), "USB1 USB2");
    EXPECT_EQ(Form->GetPopupPort().get(), nullptr);
    EXPECT_LT(counted->RefCount(), held);

    Inside(*Form).SetContextPort(Usb1.get());
    const ComPtr<gorvik::IHostSystemNotification> closing(rtl::MakeCounted<host::THostSystemNotification>(7));
    Form->HandleNotification(closing.get());
    EXPECT_EQ(Form->GetPopupPort().get(), nullptr) << "the host closes";
}

// A changed hard device refreshes its own panel and the soft panels of the soft devices inside it,
// not those of another hard device.
TEST_F(DeviceSelection, AChangedHardDeviceRefreshesTheSoftPanelsInsideIt) {
    gorvik::TNexusPortPanel* row = Inside(*Form).FindPortPanel(Usb1.get());
    ASSERT_NE(row, nullptr);
    auto* inside = dynamic_cast<gorvik::TDeviceLinkPanel_Soft*>(row->FindDevicePanel(gorvik::pcSoft, S1.get()));
    auto* elsewhere = dynamic_cast<gorvik::TDeviceLinkPanel_Soft*>(row->FindDevicePanel(gorvik::pcSoft, S2.get()));
    ASSERT_NE(inside, nullptr);
    ASSERT_NE(elsewhere, nullptr);
    // A refresh of a soft device without a core disables its Download button.
    for (auto* panel : {inside, elsewhere})
        panel->GetDownloadButton()->SetEnabled(true);
    Form->HandleNotification(gorvik::TNexusNotificationWithInterface::Create(8, H1.get()).get());
    EXPECT_FALSE(inside->GetDownloadButton()->GetEnabled());
    EXPECT_TRUE(elsewhere->GetDownloadButton()->GetEnabled());
    Form->HandleNotification(gorvik::TNexusNotificationWithInterface::Create(8, H2.get()).get());
    EXPECT_FALSE(elsewhere->GetDownloadButton()->GetEnabled());
}

// Closing lets the model go, but the rows stay on screen as they were until the next rebuild.
TEST_F(DeviceSelection, ClosingLeavesEveryPanelShowingWhatItShowed) {
    const auto texts = [this] {
        std::vector<std::string> shown;
        for (int32_t r = 0; r < Inside(*Form).GetPortPanelCount(); ++r)
            for (int32_t channel = 0; channel < gorvik::kChannelCount; ++channel)
                for (int32_t i = 0; i < Inside(*Form).GetPortPanel(r)->GetRowPanelCount(channel); ++i) {
                    gorvik::TDeviceLinkPanel* panel = Inside(*Form).GetPortPanel(r)->GetRowPanel(channel, i);
                    for (int c = 0; c < panel->GetControlCount(); ++c)
                        if (auto* label = dynamic_cast<gorvik::TXPLabel*>(panel->GetControl(c)))
                            shown.push_back(label->GetCaption() + (label->GetVisible() ? "" : " (hidden)"));
                }
        return shown;
    };
    const std::vector<std::string> before = texts();
    ASSERT_GT(before.size(), 6u);
    ASSERT_NE(std::find(before.begin(), before.end(), "Name"), before.end()) << "a soft panel's first label";
    const ComPtr<gorvik::IHostSystemNotification> closing(rtl::MakeCounted<host::THostSystemNotification>(7));
    Form->HandleNotification(closing.get());
    EXPECT_EQ(texts(), before);
    for (int32_t r = 0; r < Inside(*Form).GetPortPanelCount(); ++r) {
        EXPECT_EQ(Inside(*Form).GetPortPanel(r)->GetPort(), nullptr);
        for (int32_t i = 0; i < Inside(*Form).GetPortPanel(r)->GetRowPanelCount(gorvik::pcSoft); ++i)
            EXPECT_EQ(Inside(*Form).GetPortPanel(r)->GetRowPanel(gorvik::pcSoft, i)->GetDeviceLink(),
                      nullptr);
    }
}

// The command set keeps the view uncounted: a form that goes while the command set sees it withdraws
// it, hidden or not.
TEST_F(DeviceSelection, AFormThatGoesWithdrawsItsViewFromTheCommandSet) {
    Inside(*Form).SelectDeviceLink(H2.get());
    ASSERT_TRUE(CommandsSeeThisView());
    TakeCommandCalls();
    // The view goes, and the form with it.
    Document->Views.clear();
    View = nullptr;
    os::TTestInput::PumpUntilIdle();
    Form = nullptr;
    EXPECT_EQ(Commands->View, nullptr);
    EXPECT_EQ(TakeCommandCalls(), (std::vector<std::string>{"SetDevicesView nil"}));
}

TEST_F(DeviceSelection, WithoutWorkspaceTheCommandSetIsNotTold) {
    gorvik::NexusWorkspace = nullptr;
    Inside(*Form).UpdateCommandsView(false);
    Inside(*Form).SetContextPort(Usb1.get());
    EXPECT_TRUE(TakeCommandCalls().empty());
    Inside(*Form).SetContextPort(nullptr);
    gorvik::NexusWorkspace = Workspace;
}

// ---- Rows refreshed by a chains notification ------------------------------------------------------

// A chains notification for a shown port rebuilds the channels it flags: the row's width follows its
// panels (the rows are laid out again), its placeholders follow its devices.
TEST_F(NexusFormTest, AChainsNotificationForAShownPortRebuildsItsFlaggedChannels) {
    auto port = AddPort("USB5", gorvik::kPortKindLive, "Bench E");
    AddHard(port, "KX100");
    AddHard(AddPort("USB6", gorvik::kPortKindLive, "Bench F"), "KX200");
    Show("PortID=ALL|Description=All Connected Devices");
    gorvik::TNexusPortPanel* row = Inside(*Form).FindPortPanel(port.get());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->GetNaturalWidth(), 276 + 80);
    const int32_t width = row->GetWidth();
    const auto notify = [&](uint8_t channels) {
        auto data = std::make_shared<gorvik::TNexusPortChainsData>(port.get(), gorvik::TChannelSet::FromBits(channels));
        Form->HandleNotification(gorvik::TNexusNotificationWithObject::Create(6, data).get());
    };
    AddHard(port, "KX200");
    notify(1); // the board channel only: the hard channel keeps its one panel
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 1);
    notify(2);
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 2);
    EXPECT_EQ(row->GetNaturalWidth(), 2 * 276 + 80);
    EXPECT_GT(row->GetWidth(), width) << "laid out again";
    EXPECT_EQ(Inside(*Form).GetPortPanel(1)->GetLeft(), row->GetLeft() + row->GetWidth() + 4);
    EXPECT_FALSE(row->GetHardPlaceholder()->GetVisible());
    port->HardDevices.clear();
    notify(2);
    EXPECT_EQ(row->GetRowPanelCount(gorvik::pcHard), 0);
    EXPECT_TRUE(row->GetHardPlaceholder()->GetVisible());
    EXPECT_FALSE(row->GetVisible()) << "a live port without devices";
}

// ---- The port rows' context menu -------------------------------------------------------------------

class PortRowMenu : public DeviceSelection {
protected:
    PortRowMenu() {
        GUIManager().SetContextMenuHandler([this](const std::string& menu) {
            const auto popup = Form->GetPopupPort();
            DuringMenu.push_back(menu + (popup.get() == static_cast<INexusPort*>(Virtual.get()) ? " on virtual" : "") +
                                 (CommandsSeeThisView() ? " seen" : ""));
        });
    }
    bool Popup(vcl::TObject* sender) {
        bool handled = false;
        Inside(*Form).PortRowContextPopup(sender, vcl::Point(5, 5), handled);
        return handled;
    }
    std::vector<std::string> DuringMenu;
};

TEST_F(PortRowMenu, TheVirtualPortsRowOpensTheNoDeviceMenu) {
    Show("PortID=VIRTUALPORT|Description=Virtual Device List");
    TakeCommandCalls();
    gorvik::TNexusPortPanel* row = Inside(*Form).FindPortPanel(Virtual.get());
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(Popup(row));
    EXPECT_EQ(DuringMenu, (std::vector<std::string>{"MNGorvik_NoDevice on virtual seen"}));
    EXPECT_EQ(HostMenus(), (std::vector<std::string>{"GUIManager.ShowContextMenu(\"MNGorvik_NoDevice\")"}));
    EXPECT_EQ(TakeCommandCalls(),
              (std::vector<std::string>{"SetDevicesView view", "InvalidateCachedLists", "SetDevicesView nil"}));
    EXPECT_EQ(Form->GetPopupPort().get(), nullptr);
    // From a control inside the row as well.
    DuringMenu.clear();
    EXPECT_TRUE(Popup(row->GetCaptionLabel()));
    EXPECT_EQ(DuringMenu.size(), 1u);
}

TEST_F(PortRowMenu, OtherRowsAndOtherControlsOpenNothing) {
    gorvik::TNexusPortPanel* row = Inside(*Form).FindPortPanel(Usb1.get());
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(Popup(row));
    EXPECT_FALSE(Popup(Form));
    EXPECT_FALSE(Popup(nullptr));
    EXPECT_TRUE(DuringMenu.empty());
    EXPECT_TRUE(HostMenus().empty());
    EXPECT_TRUE(TakeCommandCalls().empty());
}

TEST_F(PortRowMenu, NothingOpensWhileARunIsReported) {
    Show("PortID=VIRTUALPORT|Description=Virtual Device List");
    TakeCommandCalls();
    Workspace->Runner->SummaryEnabled = true;
    EXPECT_TRUE(Inside(*Form).IsRunReported());
    EXPECT_TRUE(Inside(*Form).GetSite().IsRunReported());
    EXPECT_FALSE(Popup(Inside(*Form).FindPortPanel(Virtual.get())));
    EXPECT_TRUE(DuringMenu.empty());
    EXPECT_TRUE(TakeCommandCalls().empty());
    Workspace->Runner->SummaryEnabled = false;
    EXPECT_FALSE(Inside(*Form).IsRunReported());
    EXPECT_TRUE(Popup(Inside(*Form).FindPortPanel(Virtual.get())));
}

// ---- Device menus through the panels --------------------------------------------------------------

class DeviceMenus : public DeviceSelection {
protected:
    gorvik::TDeviceLinkPanel* PanelOf(const ComPtr<TPortDouble>& port, int32_t channel, IDeviceLink* link) {
        gorvik::TNexusPortPanel* row = Inside(*Form).FindPortPanel(port.get());
        return row ? row->FindDevicePanel(channel, link) : nullptr;
    }
    bool OpenMenu(gorvik::TDeviceLinkPanel* panel) {
        bool handled = false;
        panel->ButtonContextPopup(panel->GetDeviceButton(), vcl::Point(5, 5), handled);
        return handled;
    }
};

TEST_F(DeviceMenus, ASoftDevicesMenuIsNumberedOverAllShownPorts) {
    gorvik::TDeviceLinkPanel* third = PanelOf(Usb2, gorvik::pcSoft, S3.get());
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(OpenMenu(third));
    EXPECT_EQ(HostMenus(), (std::vector<std::string>{"GUIManager.ShowContextMenu(\"MNGorvik_Processor_3\")"}));
    EXPECT_EQ(Form->GetCurrentSoftDevice().get(), S3.get());
    EXPECT_EQ(Form->GetPopupPort().get(), nullptr) << "the context port goes with the menu";
    EXPECT_EQ(TakeCommandCalls().back(), "SetDevicesView nil");
}

// A panel whose soft device has left its port (the rows are rebuilt only afterwards) has no number.
TEST_F(DeviceMenus, ASoftDeviceWithoutNumberOpensNoMenu) {
    gorvik::TDeviceLinkPanel* panel = PanelOf(Usb2, gorvik::pcSoft, S3.get());
    ASSERT_NE(panel, nullptr);
    Usb2->SoftDevices.clear();
    OpenMenu(panel);
    EXPECT_TRUE(HostMenus().empty());
    EXPECT_EQ(Form->GetPopupPort().get(), nullptr);
}

TEST_F(DeviceMenus, BoardAndHardDeviceMenusAndTheRunTest) {
    EXPECT_TRUE(OpenMenu(PanelOf(Usb1, gorvik::pcBoard, B1.get())));
    EXPECT_TRUE(OpenMenu(PanelOf(Usb2, gorvik::pcHard, H4.get())));
    EXPECT_EQ(HostMenus(), (std::vector<std::string>{"GUIManager.ShowContextMenu(\"MNGorvik_CurrentBoard\")",
                                                     "GUIManager.ShowContextMenu(\"MNGorvik_CurrentDevice\")"}));
    EXPECT_EQ(Form->GetCurrentHardDevice().get(), H4.get());
    Workspace->Runner->SummaryEnabled = true;
    EXPECT_FALSE(OpenMenu(PanelOf(Usb1, gorvik::pcHard, H1.get())));
    EXPECT_EQ(HostMenus().size(), 2u);
    EXPECT_EQ(Form->GetCurrentHardDevice().get(), H4.get()) << "no selection while a run is reported";
}

// ---- The form as its rows and panels see it --------------------------------------------------------

TEST_F(DeviceSelection, TheSiteAnswersFromTheForm) {
    gorvik::IDevicesViewSite& site = Inside(*Form).GetSite();
    EXPECT_EQ(site.GetOwnerComponent(), Form);
    for (const auto& info : gorvik::kViewImages) {
        SCOPED_TRACE(info.Name);
        vcl::TPicture& picture = site.GetImage(info.Name);
        EXPECT_EQ(picture.GetWidth(), info.Width);
        EXPECT_EQ(picture.GetHeight(), info.Height);
    }
    EXPECT_THROW(site.GetImage("Image_NoSuchPicture"), rtl::EArgumentException);
    site.SelectDeviceLink(S3.get());
    EXPECT_EQ(site.GetCurrentPort().get(), static_cast<INexusPort*>(Usb2.get()));
    EXPECT_EQ(site.GetCurrentHardDevice().get(), H4.get());
    EXPECT_EQ(site.GetCurrentSoftDevice().get(), S3.get());
    EXPECT_EQ(site.GetHardDeviceCount(), 4);
    EXPECT_EQ(site.GetSoftDeviceCount(), 3);
    site.SetContextPort(Usb1.get());
    EXPECT_EQ(Form->GetPopupPort().get(), static_cast<INexusPort*>(Usb1.get()));
    site.SetContextPort(nullptr);
    gorvik::TDragDeviceObject* drag = site.PrepareDragObject(H1.get());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->GetDeviceLink(), H1.get());
    EXPECT_EQ(site.PrepareDragObject(H2.get()), drag) << "one drag object for every drag";
    EXPECT_EQ(drag->GetDeviceLink(), H2.get());
}

} // namespace
} // namespace nexusform_test
