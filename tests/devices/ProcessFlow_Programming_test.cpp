// Programming a device of the simulated JTAG library from a file: the device's programming state
// moves, injected failures and refused resets are reported, the programming-file dialog offers the
// device's extensions or the vendor filters with the vendor's entry preselected.
#include "OblenVaskor/TestApi.h"
#include "common/DeviceTestSupport.h"
#include "common/TestPaths.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "os/Modules.h"

#include <gmock/gmock.h>

#include <optional>

namespace {

using gorvik::INexusDevice;
using gorvik::prDone;
using gorvik::prFailed;
using rtl::ComPtr;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kBench = R"({
  "parts": [
    {"name": "KL3S400", "jtagId": "0x0141436B", "displayName": "Lumis-3 KL3S400", "vendor": "Korvane",
     "programmingFileExtensions": "kbf; svf", "flash": {"writer": true},
     "vendorFlows": {"build": {}, "download": {}}},
    {"name": "Pellin64", "jtagId": "0x01806043", "displayName": "Lattice Pellin64", "vendor": "lattice"},
    {"name": "QX100", "jtagId": "0x02806043", "displayName": "Other QX100", "vendor": "Quarnel"}
  ],
  "ports": [{"id": "USB0", "hardChain": ["KL3S400", "Pellin64", "QX100"]}]
})";

class Programming : public devicestest::DevicesTest {
protected:
    Programming() {
        std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_OBLENVASKOR"), InstallFolder + "System/OblenVaskor.so");
        // The first scan comes before Call, whose GetModuleHandle lookup only finds a module
        // already loaded; the second scan runs after the bench text, so the port it lists is there
        // when Device asks for port 0.
        rtl::CheckResult(gorvik::ScanJTagPorts());
        Call<oblenvaskor::TLoadBenchText>("OblenVaskorTest_LoadBenchText", kBench);
        rtl::CheckResult(gorvik::ScanJTagPorts());
        // Every dialog request is recorded in order before it is answered: with no Answer set the
        // handler reports a cancel, otherwise it writes Answer into the request's FileName and
        // reports a choice. The handler installed before is kept so the destructor can put it
        // back.
        FPrevious = gorvik::SetOpenFileDialog([this](gorvik::TOpenFileRequest& request) {
            Requests.push_back(request);
            if (!Answer)
                return false;
            request.FileName = *Answer;
            return true;
        });
        // The kbf extension is one of the programming-file extensions the bench gives KL3S400.
        DesignFile = WriteFile("design.kbf", std::string(1000, 'Z'));
    }
    ~Programming() override {
        // The previous handler goes back first, because the lambda captures this and must not
        // outlive the fixture.
        gorvik::SetOpenFileDialog(FPrevious);
        // Later tests of this program expect the library not loaded yet.
        Devices.clear();
        // The device references were dropped just above, while the library that made them is still
        // loaded; only then are the ports released and the module unloaded.
        rtl::CheckResult(gorvik::ReleaseJTagPorts());
        os::FreeLibrary(os::GetModuleHandle("OblenVaskor.dll"));
    }

    // F is the function type of the named test export. The export gets the text, a zeroed 512-byte
    // buffer for an error message and the buffer's size, and must return 0; otherwise the message
    // is printed with the failure. The ASSERTs end only this helper, not the calling test.
    template <class F>
    void Call(const char* name, const std::string& text) {
        auto address = reinterpret_cast<F>(os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), name));
        ASSERT_TRUE(address) << name;
        char message[512] = {};
        ASSERT_EQ(address(text.c_str(), message, sizeof message), 0) << message;
    }
    // The device object of the part at its place on the hard chain of the first port.
    ComPtr<INexusDevice> Device(const std::string& name, int32_t position) {
        // The device is looked up by part name, then bound to the hard chain, the port and its
        // chain position, and each step must succeed. Every device is also kept in Devices so the
        // destructor can release it before the library goes.
        ComPtr<gorvik::IDeviceManager> manager;
        rtl::CheckResult(gorvik::GetDeviceManager(manager.put()));
        ComPtr<INexusDevice> device;
        rtl::CheckResult(manager->GetDevice(rtl::Utf8ToUtf16(name), device.put()));
        ComPtr<gorvik::IJtagPort> port;
        rtl::CheckResult(gorvik::GetJTagPort(0, port.put()));
        ComPtr<gorvik::IJTagChannel> chain;
        rtl::CheckResult(port->GetHardChain(chain.put()));
        rtl::CheckResult(device->SetChain(chain.get()));
        rtl::CheckResult(device->SetJtagPort(port.get()));
        rtl::CheckResult(device->SetChainPosition(position));
        Devices.push_back(device);
        return device;
    }
    static int32_t State(INexusDevice* device) {
        int32_t state = -1;
        rtl::CheckResult(device->GetProgrammingState(state));
        return state;
    }

    // Every request the dialog handler saw, in order; the dialog test clears it to count the
    // requests of one call.
    std::vector<gorvik::TOpenFileRequest> Requests;
    // Empty means the dialog handler cancels.
    std::optional<std::string> Answer;
    std::string DesignFile;
    std::vector<ComPtr<INexusDevice>> Devices;

private:
    gorvik::TOpenFileDialog FPrevious;
};

// The third argument asks for the reset (the refused-reset test repeats the call with false
// "without the reset"), and false as the fourth opens no dialog. A success moves the state from
// unknown to programmed and reports nothing.
TEST_F(Programming, SuccessMovesTheDevicesStateWithoutAnyDialog) {
    auto fpga = Device("KL3S400", 0);
    ASSERT_EQ(State(fpga.get()), gorvik::kProgrammingStateUnknown);
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(fpga.get(), DesignFile, true, false), prDone);
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateProgrammed);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_THAT(Requests, IsEmpty());
}

// The fault makes programming of KL3S400 fail at step 3. The state ends at reset rather than
// unknown, so the reset ran before the failing step. The fault stays in effect for the flash
// variant, which reports the same error message but returns false instead of prFailed.
TEST_F(Programming, AnInjectedFailureIsReported) {
    Call<oblenvaskor::TInjectFault>("OblenVaskorTest_InjectFault", R"({"program": "KL3S400", "failAtStep": 3})");
    auto fpga = Device("KL3S400", 0);
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(fpga.get(), DesignFile, true, false), prFailed);
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateReset);
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Failed To Program Device:Lumis-3 KL3S400"));
    EXPECT_FALSE(gorvik::ProgramDeviceFlashFromFile(fpga.get(), DesignFile, true, false));
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Failed To Program Device:Lumis-3 KL3S400"));
}

// The refused ResetJTag stops the run before anything else and leaves the state unknown. The same
// call without the reset then succeeds, so the refusal touches only the reset step.
TEST_F(Programming, ARefusedResetStopsBeforeTheTransfer) {
    Call<oblenvaskor::TInjectFault>("OblenVaskorTest_InjectFault",
                                    R"({"call": "INexusDevice.ResetJTag", "effect": "refuse"})");
    auto fpga = Device("KL3S400", 0);
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(fpga.get(), DesignFile, true, false), prFailed);
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateUnknown);
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Unable To Reset Device:Lumis-3 KL3S400\r\rIt may be necessary to "
                                            "Power-Down the Device"));
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(fpga.get(), DesignFile, false, false), prDone) << "without the reset";
}

// With the fourth argument true the dialog opens first, starting at the given file, and the chosen
// file is used instead. On success the flash variant reports an Information message, unlike
// ProgramDeviceFromFile in the first test.
TEST_F(Programming, InteractiveAsksFirstAndTheChosenFileReplacesTheGivenOne) {
    auto fpga = Device("KL3S400", 0);
    Answer = WriteFile("chosen.kbf", "chosen");
    EXPECT_TRUE(gorvik::ProgramDeviceFlashFromFile(fpga.get(), DesignFile, true, true));
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].FileName, DesignFile) << "the dialog starts at the given file";
    EXPECT_THAT(TakeMessages(), ElementsAre("Information: Successfully Programmed Device:Lumis-3 KL3S400"));
}

// A missing file names its full path in the error. A cancelled dialog (Answer unset) adds no
// message. Neither changes the device's state, and a null device fails as well.
TEST_F(Programming, AMissingFileOrACancelledChoiceFailsWithoutTouchingTheDevice) {
    auto fpga = Device("KL3S400", 0);
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(fpga.get(), Temp / "missing.kbf", true, false), prFailed);
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Programming File Not Found: " + (Temp / "missing.kbf")));
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(fpga.get(), DesignFile, true, true), prFailed) << "cancelled";
    EXPECT_THAT(TakeMessages(), IsEmpty()) << "a cancel is reported as a progress line only";
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateUnknown);
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(nullptr, DesignFile, true, false), prFailed);
}

TEST_F(Programming, TheDialogOffersTheDevicesExtensionsOrTheVendorFilters) {
    const std::string vendorFilters = "Altera files (*.rbf; *.svf)|*.RBF; *.SVF|"
                                      "Xilinx files (*.bit; *.svf; *.mcs; *.rbt)|*.BIT; *.SVF; *.MCS; *.RBT|"
                                      "Actel files (*.stp)|*.STP|Lattice files (*.dbt; *.jed)|*.DBT; *.JED|"
                                      "All files (*.*)|*.*";
    // Part is a part name with its chain position, or none for a call without a device. Index
    // counts the Filter's description|pattern pairs from 1, so 5 is the last pair, All files.
    struct TCase {
        std::optional<std::pair<const char*, int32_t>> Part;
        std::string Title;
        std::string Filter;
        int32_t Index;
    };
    // KL3S400's own extensions give it a filter of its own, lower-case in the description and
    // upper-case in the pattern, with its entry (1) preselected. The other parts fall back to the
    // vendor filters: Pellin64's vendor preselects the fourth pair, and QX100's has no pair, so it
    // gets the fifth, All files. With no device the title is empty and the second pair is
    // preselected.
    const TCase cases[] = {
        {std::pair{"KL3S400", 0}, "Choose Programming File For Lumis-3 KL3S400",
         "KL3S400 programming files (*.kbf; *.svf)|*.KBF; *.SVF|All files (*.*)|*.*", 1},
        {std::pair{"Pellin64", 1}, "Choose Programming File For Lattice Pellin64", vendorFilters, 4},
        {std::pair{"QX100", 2}, "Choose Programming File For Other QX100", vendorFilters, 5},
        {std::nullopt, "", vendorFilters, 2},
    };
    // Answer is unset in the loop, so each dialog cancels. ChooseProgrammingFile must then return
    // false and leave the name as it was, after exactly one request.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        Requests.clear();
        ComPtr<INexusDevice> device = c.Part ? Device(c.Part->first, c.Part->second) : nullptr;
        std::string fileName = "kept";
        EXPECT_FALSE(gorvik::ChooseProgrammingFile(fileName, device.get()));
        EXPECT_EQ(fileName, "kept");
        ASSERT_EQ(Requests.size(), 1u);
        EXPECT_EQ(Requests[0].Title, c.Title);
        EXPECT_EQ(Requests[0].Filter, c.Filter);
        EXPECT_EQ(Requests[0].FilterIndex, c.Index);
    }
    // Once an answer is set, even a call without a device writes the chosen name.
    Answer = "/bench/other.kbf";
    std::string fileName;
    EXPECT_TRUE(gorvik::ChooseProgrammingFile(fileName, nullptr));
    EXPECT_EQ(fileName, "/bench/other.kbf");
}

// The build and download flows come from the part's vendorFlows. Download is added to the root
// before build, which it depends on; running the root must still do the work and program the
// device, and a refresh afterwards finds the root up to date. Clearing the root's children at the
// end breaks the tree's owner cycles, as TTreeGuard does.
TEST_F(Programming, TheDevicesVendorFlowsRunInsideAFlowTree) {
    auto fpga = Device("KL3S400", 0);
    ComPtr<gorvik::IProcessFlow> build, download;
    rtl::CheckResult(fpga->GetBuildFlow(build.put()));
    rtl::CheckResult(fpga->GetDownloadFlow(download.put()));
    ASSERT_TRUE(build && download);
    rtl::CheckResult(download->AddDependency(build.get()));
    auto root = gorvik::TProcessFlowCategory::Create("Process All", "&Process All", "Create Programming File");
    rtl::CheckResult(root->AsFlow()->AddChild(download.get()));
    rtl::CheckResult(root->AsFlow()->AddChild(build.get()));
    rtl::BOOL32 changed = 0;
    rtl::CheckResult(root->AsFlow()->UpdateState(changed));
    int32_t result = -1;
    EXPECT_EQ(root->AsFlow()->RunIfNeeded(nullptr, result), rtl::S_OK);
    EXPECT_EQ(result, prDone);
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateProgrammed);
    rtl::CheckResult(root->AsFlow()->UpdateState(changed));
    int32_t state = -1;
    rtl::CheckResult(root->AsFlow()->GetState(state));
    EXPECT_EQ(state, gorvik::psUpToDate);
    rtl::CheckResult(root->AsFlow()->ClearChildren());
}

} // namespace
