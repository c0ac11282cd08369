// How the Devices view paints when an update of its rows ends: each port row the row area shows is
// painted once, rows scrolled out of its view not at all; a device notice paints the device's row
// only while the row is in view, and a row out of sight takes the notice when it comes into sight.
#include "Form_NexusWorkbench_ContextTestSupport.h"

#include "devices/Manage_Notifications.h"
#include "views/Manage_Panels.h"

#include "os/Hooks.h"
#include "os/Messages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace nexusform_repaint_test {
namespace {

using nexusform_test::NexusFormTest;

// WM_PAINT messages by window, sent or read from the queue, while the counter is alive.
class TPaintCounter {
public:
    TPaintCounter() {
        Paints().clear();
        FSent = os::SetWindowsHookEx(os::WH_CALLWNDPROC, Sent, nullptr, 0);
        FRead = os::SetWindowsHookEx(os::WH_GETMESSAGE, Read, nullptr, 0);
    }
    ~TPaintCounter() {
        os::UnhookWindowsHookEx(FSent);
        os::UnhookWindowsHookEx(FRead);
    }
    TPaintCounter(const TPaintCounter&) = delete;
    TPaintCounter& operator=(const TPaintCounter&) = delete;

    // The hooks are plain functions: the counts live here.
    static std::map<os::HWND, int>& Paints() {
        static std::map<os::HWND, int> paints;
        return paints;
    }

private:
    static os::LRESULT Sent(int code, os::WPARAM wParam, os::LPARAM lParam) {
        const auto* sent = reinterpret_cast<const os::CWPSTRUCT*>(lParam);
        if (code == os::HC_ACTION && sent && sent->message == os::WM_PAINT)
            ++Paints()[sent->hwnd];
        return os::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static os::LRESULT Read(int code, os::WPARAM wParam, os::LPARAM lParam) {
        const auto* read = reinterpret_cast<const os::MSG*>(lParam);
        if (code == os::HC_ACTION && wParam == os::PM_REMOVE && read && read->message == os::WM_PAINT)
            ++Paints()[read->hwnd];
        return os::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    os::HHOOK FSent = nullptr;
    os::HHOOK FRead = nullptr;
};

struct TRepaintCase {
    const char* Name;
    void (*Change)(gorvik::TNexusWorkbenchForm& form);
};

void Notify(gorvik::TNexusWorkbenchForm& form, int32_t code) {
    form.HandleNotification(gorvik::TNexusNotification::Create(code).get());
}

// Paints counted for the window and every window inside it.
int PaintsWithin(vcl::TWinControl* control) {
    int paints = control->HandleAllocated() ? TPaintCounter::Paints()[control->GetHandle()] : 0;
    for (int i = 0; i < control->GetControlCount(); ++i)
        if (auto* windowed = dynamic_cast<vcl::TWinControl*>(control->GetControl(i)))
            paints += PaintsWithin(windowed);
    return paints;
}

// Six live ports of three FPGAs each, side by side in a view that shows the first of them only.
class SixRowsView : public NexusFormTest {
protected:
    SixRowsView() {
        for (int p = 0; p < 6; ++p) {
            auto port = AddPort("USB" + std::to_string(p + 1), gorvik::kPortKindLive);
            for (int h = 0; h < 3; ++h)
                Links.push_back(AddHard(port, h % 2 ? "KX200" : "KX100"));
        }
        Form->SetClientSize(900, 700);
        Show("PortID=ALL|Description=All Connected Devices");
        os::TTestInput::PumpUntilIdle();
    }

    bool InView(gorvik::TNexusPortPanel* row) {
        const int viewLeft = -Inside(*Form).Panel_Workbench()->GetLeft();
        const int viewRight = viewLeft + Inside(*Form).ScrollBox_Workbench()->GetClientWidth();
        return row->GetVisible() && row->GetWidth() > 0 && row->GetLeft() < viewRight &&
               row->GetLeft() + row->GetWidth() > viewLeft;
    }

    std::vector<rtl::ComPtr<gorvik::IDeviceLink>> Links;
};

class NexusWorkbenchRepaint : public SixRowsView, public ::testing::WithParamInterface<TRepaintCase> {};

TEST_P(NexusWorkbenchRepaint, EachShownRowPaintsOnceAndHiddenRowsNotAtAll) {
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 6);
    const TPaintCounter counter;
    GetParam().Change(*Form);
    os::TTestInput::PumpUntilIdle();
    int shown = 0;
    int hidden = 0;
    for (int32_t i = 0; i < Inside(*Form).GetPortPanelCount(); ++i) {
        gorvik::TNexusPortPanel* row = Inside(*Form).GetPortPanel(i);
        const bool inView = InView(row);
        EXPECT_EQ(TPaintCounter::Paints()[row->GetHandle()], inView ? 1 : 0)
            << "row " << i << (inView ? " in view" : " out of view");
        ++(inView ? shown : hidden);
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0) << "the rows must not all fit";
}

// A notice about a device refreshes its row when the row is in view, and paints nothing at all of a
// row scrolled out of sight (it is painted in full when it comes to light).
TEST_F(SixRowsView, DeviceNoticePaintsItsRowOnlyWhileInView) {
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 6);
    int shown = 0;
    int hidden = 0;
    for (int32_t i = 0; i < Inside(*Form).GetPortPanelCount(); ++i) {
        gorvik::TNexusPortPanel* row = Inside(*Form).GetPortPanel(i);
        const TPaintCounter counter;
        Form->HandleNotification(
            gorvik::TNexusNotificationWithInterface::Create(gorvik::kNexusHardDeviceChanged, Links[3 * i + 1].get()).get());
        os::TTestInput::PumpUntilIdle();
        if (InView(row)) {
            EXPECT_GT(PaintsWithin(row), 0) << "row " << i << " in view";
            ++shown;
        } else {
            EXPECT_EQ(PaintsWithin(row), 0) << "row " << i << " out of view";
            ++hidden;
        }
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(hidden, 0) << "the rows must not all fit";
}

// A notice about a device whose row is out of sight leaves the row as it was; the row shows what
// the notice would have shown once it is scrolled into sight.
TEST_F(SixRowsView, RowOutOfSightTakesItsDeviceNoticeWhenScrolledIntoSight) {
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 6);
    // Whether hardware is present decides whether a hard device shows its second label; only a
    // refresh of the device's row reads it again.
    const auto secondLabelShown = [&](int32_t row) {
        auto* panel = static_cast<gorvik::TDeviceLinkPanel_Hard*>(
            Inside(*Form).GetPortPanel(row)->FindDevicePanel(gorvik::pcHard, Links[3 * row].get()));
        return panel->GetSecondLabel()->GetVisible();
    };
    const bool before = Workspace->HardwarePresent;
    for (int32_t i = 0; i < 6; ++i)
        ASSERT_EQ(secondLabelShown(i), before) << "row " << i;
    Workspace->HardwarePresent = !before;

    std::vector<bool> inView;
    for (int32_t i = 0; i < 6; ++i) {
        inView.push_back(InView(Inside(*Form).GetPortPanel(i)));
        Form->HandleNotification(
            gorvik::TNexusNotificationWithInterface::Create(gorvik::kNexusHardDeviceChanged, Links[3 * i].get()).get());
    }
    os::TTestInput::PumpUntilIdle();
    ASSERT_TRUE(inView.front());
    ASSERT_FALSE(inView.back()) << "the rows must not all fit";
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(secondLabelShown(i), inView[i] ? !before : before) << "row " << i;

    vcl::TControlScrollBar* bar = Inside(*Form).ScrollBox_Workbench()->GetHorzScrollBar();
    bar->SetPosition(bar->GetMaxPosition());
    os::TTestInput::PumpUntilIdle();
    ASSERT_TRUE(InView(Inside(*Form).GetPortPanel(5)));
    for (int32_t i = 0; i < 6; ++i) {
        if (InView(Inside(*Form).GetPortPanel(i))) {
            EXPECT_EQ(secondLabelShown(i), !before) << "row " << i << " scrolled into sight";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Updates, NexusWorkbenchRepaint,
    ::testing::Values(
        TRepaintCase{"NestedWorkspaceUpdate",
                     [](gorvik::TNexusWorkbenchForm& form) {
                         Notify(form, 1);
                         Notify(form, 1);
                         Notify(form, 2);
                         Notify(form, 2);
                     }},
        TRepaintCase{"Resize", [](gorvik::TNexusWorkbenchForm& form) { form.SetClientSize(880, 690); }},
        TRepaintCase{"RefreshAll", [](gorvik::TNexusWorkbenchForm& form) { Inside(form).RefreshAll(); }}),
    [](const ::testing::TestParamInfo<TRepaintCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace nexusform_repaint_test
