// Whether the workspace runs a flow is asked by every flow control and configuration combo of the
// view; the answer walks all hard devices, so the view asks once per update and asks again when a
// notification may have started or ended a run.
#include "Form_NexusWorkbench_ContextTestSupport.h"

#include "devices/Manage_Notifications.h"

#include "os/TestInput.h"

#include <gtest/gtest.h>

#include <string>

namespace nexusform_idle_test {
namespace {

using nexusform_test::NexusFormTest;

void Notify(gorvik::TNexusWorkbenchForm& form, int32_t code) {
    form.HandleNotification(gorvik::TNexusNotification::Create(code).get());
}

class NexusWorkbenchIdle : public NexusFormTest {
protected:
    void AddPorts(int count) {
        for (int p = 0; p < count; ++p) {
            auto port = AddPort("USB" + std::to_string(p + 1), gorvik::kPortKindLive);
            for (int h = 0; h < 3; ++h)
                AddHard(port, h % 2 ? "KX200" : "KX100");
        }
    }
    int BusyQuestionsOfRefreshAll() {
        Workspace->IsBusyCalls = 0;
        Inside(*Form).RefreshAll();
        os::TTestInput::PumpUntilIdle();
        return Workspace->IsBusyCalls;
    }
};

TEST_F(NexusWorkbenchIdle, ARefreshAsksAsOftenForSixPortsAsForOne) {
    AddPorts(1);
    Show("PortID=ALL|Description=All Connected Devices");
    os::TTestInput::PumpUntilIdle();
    const int one = BusyQuestionsOfRefreshAll();
    AddPorts(5);
    Inside(*Form).RefreshAll();
    os::TTestInput::PumpUntilIdle();
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 6);
    EXPECT_EQ(BusyQuestionsOfRefreshAll(), one);
}

// Rows made anew (as when the view opens on its ports) are laid out when the update ends.
TEST_F(NexusWorkbenchIdle, ShowingNewRowsAsksAsOftenForSixPortsAsForOne) {
    const auto questionsOfShowingAll = [this] {
        Show("PortID=NONE|Description=No Port");
        os::TTestInput::PumpUntilIdle();
        Workspace->IsBusyCalls = 0;
        Show("PortID=ALL|Description=All Connected Devices");
        os::TTestInput::PumpUntilIdle();
        return Workspace->IsBusyCalls;
    };
    AddPorts(1);
    const int one = questionsOfShowingAll();
    AddPorts(5);
    const int six = questionsOfShowingAll();
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 6);
    EXPECT_EQ(six, one);
}

TEST_F(NexusWorkbenchIdle, TheAnswerHoldsForOneUpdateAndNoLongerThanTheNextNotification) {
    AddPorts(1);
    Show("PortID=ALL|Description=All Connected Devices");
    os::TTestInput::PumpUntilIdle();

    Workspace->Busy = false;
    EXPECT_TRUE(Inside(*Form).IsWorkspaceIdle()) << "outside an update the workspace is asked";
    Workspace->Busy = true;
    EXPECT_FALSE(Inside(*Form).IsWorkspaceIdle());

    Notify(*Form, 1);
    EXPECT_FALSE(Inside(*Form).IsWorkspaceIdle());
    Workspace->Busy = false;
    EXPECT_FALSE(Inside(*Form).IsWorkspaceIdle()) << "inside an update the first answer holds";
    Notify(*Form, 8);
    EXPECT_TRUE(Inside(*Form).IsWorkspaceIdle()) << "a notification may have ended the run";
    Workspace->Busy = true;
    Notify(*Form, 2);
    EXPECT_FALSE(Inside(*Form).IsWorkspaceIdle()) << "after the update the workspace is asked again";
}

} // namespace
} // namespace nexusform_idle_test
