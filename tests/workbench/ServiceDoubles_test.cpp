// The doubles of the Devices view's forms stand in for the racks and the view in the workbench's
// tests; these checks keep apart the three racks, which share their operations.
#include "WorkbenchTestSupport.h"

#include "views/Form_InstrumentHolder.h"
#include "vcl/Forms.h"

#include <gmock/gmock.h>

namespace workbenchtest {
namespace {

using ::testing::ElementsAre;

class ServiceDoublesTest : public WorkbenchTest {
protected:
    ~ServiceDoublesTest() override { vcl::DestroyToolkitGlobals(); }
};

TEST_F(ServiceDoublesTest, EachRackRecordsUnderItsOwnClass) {
    auto link = devicestest::THardLinkDouble::Create("KL3S400");
    auto* soft = vcl::Create<gorvik::TInstrumentHolderForm>(&vcl::Application());
    auto* boards = vcl::Create<gorvik::TTreskelDeviceHolderForm>(&vcl::Application());
    auto* hard = vcl::Create<gorvik::TPhysicalDeviceHolderForm>(&vcl::Application());
    soft->ProcessIdle();
    hard->ShowInstrument(link.get());
    boards->HideInstrument(link.get());
    vcl::FreeAndNil(hard);
    vcl::FreeAndNil(boards);
    vcl::FreeAndNil(soft);
    EXPECT_THAT(Services.Calls,
                ElementsAre("TInstrumentHolderForm.Create", "TTreskelDeviceHolderForm.Create",
                            "TPhysicalDeviceHolderForm.Create", "TInstrumentHolderForm.ProcessIdle",
                            "TPhysicalDeviceHolderForm.ShowInstrument KL3S400",
                            "TTreskelDeviceHolderForm.HideInstrument KL3S400", "TPhysicalDeviceHolderForm.Destroy",
                            "TTreskelDeviceHolderForm.Destroy", "TInstrumentHolderForm.Destroy"));
}

} // namespace
} // namespace workbenchtest
