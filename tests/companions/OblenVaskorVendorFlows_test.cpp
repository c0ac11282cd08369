// The vendor build and download flows of the simulated library: one operation table for both flow
// interfaces, the run protocol (dependencies first, results to the owner, reset and finish through
// the owner) and the work scripted by the bench: state, result and failure.
#include "OblenVaskorTestSupport.h"

#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"

namespace {

using namespace companionstest;
using gorvik::IProcessFlow;
using gorvik::IProcessFlow_Internal;

constexpr const char* kBench = R"({
  "parts": [
    {"name": "KL3S400", "jtagId": "0x0141436B",
     "vendorFlows": {"build": {"state": "OutOfDate"},
                     "download": {"caption": "&Program Device", "state": "NoOutput"}}},
    {"name": "KL3S200", "jtagId": "0x0141336B",
     "vendorFlows": {"build": {"result": "Failed"}, "download": {"failure": "The cable came loose"}}},
    {"name": "KC2C64", "jtagId": "0x06C5A36B", "vendorFlows": {"build": {"state": 0}}}
  ],
  "ports": [{"id": "USB0", "hardChain": ["KL3S400", "KL3S200", "KC2C64"]}]
})";

class VendorFlows : public OblenVaskorTest {
protected:
    void SetUp() override {
        char message[512] = {};
        ASSERT_EQ(Lib().LoadBenchText(kBench, message, sizeof message), 0) << message;
        Scan();
    }
    static rtl::ComPtr<IProcessFlow> BuildFlow(gorvik::INexusDevice* device) {
        rtl::ComPtr<IProcessFlow> flow;
        Must(device->GetBuildFlow(flow.put()));
        return flow;
    }
    static rtl::ComPtr<IProcessFlow> DownloadFlow(gorvik::INexusDevice* device) {
        rtl::ComPtr<IProcessFlow> flow;
        Must(device->GetDownloadFlow(flow.put()));
        return flow;
    }
    static int32_t Result(IProcessFlow* flow) {
        int32_t result = -1;
        Must(flow->GetResult(result));
        return result;
    }
    static int32_t State(IProcessFlow* flow) {
        rtl::BOOL32 changed = 0;
        Must(flow->UpdateState(changed));
        int32_t state = -1;
        Must(flow->GetState(state));
        return state;
    }
    std::vector<std::string> FlowActions() {
        std::vector<std::string> actions;
        const nlohmann::json report = Report();
        for (const auto& action : report["actions"])
            actions.push_back(action["device"].get<std::string>() + " " + action["action"].get<std::string>());
        return actions;
    }
};

TEST_F(VendorFlows, BothInterfacesAreOneOperationTableWithTheScriptedTexts) {
    auto device = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    auto download = DownloadFlow(device.get());
    ASSERT_TRUE(download);
    rtl::ComPtr<IProcessFlow_Internal> internal = download.As<IProcessFlow_Internal>();
    ASSERT_TRUE(internal);
    EXPECT_EQ(static_cast<IProcessFlow*>(internal.get()), download.get());
    std::u16string text;
    Must(download->GetName(text));
    EXPECT_EQ(Utf8(text), "Program");
    Must(download->GetCaption(text));
    EXPECT_EQ(Utf8(text), "&Program Device");
    EXPECT_EQ(State(download.get()), gorvik::psNoOutput);
    EXPECT_EQ(State(BuildFlow(device.get()).get()), gorvik::psOutOfDate);

    auto plain = PlacedDevice("KC2C64", 0, TChain::Hard, 2);
    EXPECT_FALSE(DownloadFlow(plain.get())) << "a part without a download flow offers none";
    EXPECT_EQ(State(BuildFlow(plain.get()).get()), gorvik::psUpToDate);
}

TEST_F(VendorFlows, DependenciesRunFirstAndADoneDownloadProgramsTheDevice) {
    auto device = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    auto build = BuildFlow(device.get());
    auto download = DownloadFlow(device.get());
    Must(download->AddDependency(build.get()));
    State(build.get());
    State(download.get());
    int32_t result = -1;
    Must(download->RunIfNeeded(nullptr, result));
    EXPECT_EQ(result, gorvik::prDone);
    EXPECT_EQ(Result(build.get()), gorvik::prDone);
    EXPECT_EQ(FlowActions(), (std::vector<std::string>{"KL3S400 BuildFlow", "KL3S400 DownloadFlow"}));
    int32_t programming = -1;
    Must(device->GetProgrammingState(programming));
    EXPECT_EQ(programming, gorvik::kProgrammingStateProgrammed);
    EXPECT_EQ(State(download.get()), gorvik::psUpToDate) << "done work leaves the flow up to date";

    // Up to date: nothing runs, the result is done all the same.
    Must(build->ResetRun());
    Must(download->RunIfNeeded(nullptr, result));
    EXPECT_EQ(result, gorvik::prDone);
    EXPECT_EQ(FlowActions().size(), 2u);
}

TEST_F(VendorFlows, AFailedDependencyStopsTheFlowAndResultsClimbToTheOwner) {
    auto device = PlacedDevice("KL3S200", 0, TChain::Hard, 1);
    auto build = BuildFlow(device.get());
    auto download = DownloadFlow(device.get());
    Must(download->AddDependency(build.get()));
    int32_t result = -1;
    Must(download->RunForced(nullptr, result));
    EXPECT_EQ(result, gorvik::prFailed);
    EXPECT_EQ(Result(download.get()), gorvik::prNone) << "the flow's own work never started";
    EXPECT_EQ(FlowActions(), (std::vector<std::string>{"KL3S200 BuildFlow"}));

    // With the download as its owner, the build's run resets and finishes through it and its
    // result climbs to it.
    Must(download->ClearDependencies());
    Must(build->SetOwner(download.get()));
    Must(download->SetResult(gorvik::prDone));
    Must(build->RunForced(nullptr, result));
    EXPECT_EQ(result, gorvik::prFailed);
    EXPECT_EQ(Result(download.get()), gorvik::prFailed);
    Must(build->SetOwner(nullptr));
}

TEST_F(VendorFlows, AScriptedFailureIsTheEntrysErrorAndMarksTheFlowFailed) {
    auto device = PlacedDevice("KL3S200", 0, TChain::Hard, 1);
    auto download = DownloadFlow(device.get());
    int32_t result = -1;
    EXPECT_EQ(download->RunForced(nullptr, result), rtl::E_UNEXPECTED);
    EXPECT_EQ(LastError(), "The cable came loose");
    EXPECT_EQ(Result(download.get()), gorvik::prFailed);
    rtl::BOOL32 running = -1;
    Must(download->IsRunning(running));
    EXPECT_FALSE(running);
}

// A library keeps its flows: each device object has one flow of each kind for its life, so a caller
// that asks again, after letting go, sees the result and state the last run left. Another device
// object of the same part has flows of its own.
TEST_F(VendorFlows, ADeviceKeepsOneFlowOfEachKindWithWhatItsLastRunLeft) {
    auto device = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    auto download = DownloadFlow(device.get());
    EXPECT_EQ(DownloadFlow(device.get()).get(), download.get());
    EXPECT_EQ(BuildFlow(device.get()).get(), BuildFlow(device.get()).get());
    int32_t result = -1;
    Must(download->RunForced(nullptr, result));
    ASSERT_EQ(result, gorvik::prDone);
    download = nullptr;

    auto again = DownloadFlow(device.get());
    EXPECT_EQ(Result(again.get()), gorvik::prDone);
    EXPECT_EQ(State(again.get()), gorvik::psUpToDate);
    auto other = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    EXPECT_NE(DownloadFlow(other.get()).get(), again.get());
    EXPECT_EQ(Result(DownloadFlow(other.get()).get()), gorvik::prNone);

    // The failed run's result stays as well.
    auto failing = PlacedDevice("KL3S200", 0, TChain::Hard, 1);
    EXPECT_EQ(DownloadFlow(failing.get())->RunForced(nullptr, result), rtl::E_UNEXPECTED);
    EXPECT_EQ(Result(DownloadFlow(failing.get()).get()), gorvik::prFailed);
    for (const auto& held : {device, other, failing})
        Release(held);
}

// A flow that somebody holds after its device object went answers, but its work fails with the
// device named: it no longer acts on any hardware.
TEST_F(VendorFlows, AFlowThatOutlivesItsDeviceFailsItsWork) {
    auto device = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    auto download = DownloadFlow(device.get());
    Release(device);
    device = nullptr;
    std::u16string name;
    Must(download->GetName(name));
    EXPECT_EQ(Utf8(name), "Program");
    int32_t result = -1;
    EXPECT_EQ(download->RunForced(nullptr, result), rtl::E_UNEXPECTED);
    const std::string error = LastError();
    EXPECT_NE(error.find("is released"), std::string::npos) << error;
    EXPECT_NE(error.find("KL3S400"), std::string::npos) << error;
    EXPECT_TRUE(FlowActions().empty());
}

TEST_F(VendorFlows, AMalformedFlowIsRefusedWithItsPlace) {
    const std::string message = RefusedBench(
        R"({"parts": [{"name": "X1", "jtagId": 1, "vendorFlows": {"build": {"state": "Fresh"}}}]})");
    EXPECT_NE(message.find("parts[0].vendorFlows.build.state"), std::string::npos) << message;
}

} // namespace
