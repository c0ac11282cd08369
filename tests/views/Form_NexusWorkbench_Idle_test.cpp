// Whether the workspace runs a flow is asked by every flow control and configuration combo of the
// view; the workspace counts its runs, so the view asks it each time and never holds on to an
// answer that a run's start or end made stale.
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

class NexusWorkbenchIdle : public NexusFormTest {};

TEST_F(NexusWorkbenchIdle, TheViewFollowsTheWorkspaceInsideAndOutsideAnUpdate) {
    auto port = AddPort("USB1", gorvik::kPortKindLive);
    AddHard(port, "KX100");
    Show("PortID=ALL|Description=All Connected Devices");
    os::TTestInput::PumpUntilIdle();

    for (const bool inUpdate : {false, true}) {
        SCOPED_TRACE(inUpdate ? "inside an update" : "outside an update");
        if (inUpdate)
            Notify(*Form, 1);
        Workspace->Busy = false;
        EXPECT_TRUE(Inside(*Form).IsWorkspaceIdle());
        Workspace->BeginFlowRun();
        EXPECT_FALSE(Inside(*Form).IsWorkspaceIdle()) << "a run began";
        Workspace->EndFlowRun();
        EXPECT_TRUE(Inside(*Form).IsWorkspaceIdle()) << "the run ended";
        if (inUpdate)
            Notify(*Form, 2);
    }
    const auto workspace = gorvik::NexusWorkspace;
    gorvik::NexusWorkspace = nullptr;
    EXPECT_FALSE(Inside(*Form).IsWorkspaceIdle()) << "without a workspace";
    gorvik::NexusWorkspace = workspace;
}

} // namespace
} // namespace nexusform_idle_test
