// Progress lines of the flows with the host stand-in in the same process: what reaches the host's
// Messages and Output panels while a device is programmed.
#include "OblenVaskor/TestApi.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "common/DeviceTestSupport.h"
#include "common/TestPaths.h"
#include "RTL/RT_ClientAPI.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Workspace.h"
#include "os/Modules.h"

#include <gmock/gmock.h>

namespace {

using rtl::ComPtr;

// True when the text is digits, a point and exactly two digits.
bool IsTwoDecimals(const std::string& text) {
    // Finds the first point and requires it after at least one character with exactly two
    // characters behind it: "12.34" passes (point 2, size 5), ".50" fails (point 0), "1.5" fails
    // (size 3, not 4).
    const size_t point = text.find('.');
    if (point == std::string::npos || point == 0 || text.size() != point + 3)
        return false;
    // Every character but that first point must be a digit, so a second point fails: "1..5" has
    // its first point at 1 and size 4, and the '.' at index 2 returns false.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}
using ::testing::ElementsAre;
using ::testing::SizeIs;

// Each test builds its own host and makes its client the one the runtime reports to; the
// destructor undoes this in reverse.
class ProgressLines : public devicestest::DevicesTest {
protected:
    // The exports are kept and the client API bound before the host exists. The workspace access
    // unit is finalized both before the host is made and after the client is cleared, so each test
    // starts and ends with it reset.
    ProgressLines() {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        gorvik::BindClientAPI();
        gorvik::FinalizeWorkspaceAccessUnit();
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        // The destructor clears this client before it resets the host, so the runtime never holds
        // the client of a destroyed host.
        gorvik::SetClient(Host->Client());
    }
    ~ProgressLines() override {
        gorvik::SetClient(nullptr);
        gorvik::FinalizeWorkspaceAccessUnit();
        Host.reset();
    }

    // Flattens each message into one string with '|' between fields; empty fields leave separators
    // side by side, as in "...|||71" for a line with no source or document.
    std::vector<std::string> Messages() const {
        std::vector<std::string> lines;
        for (const auto& item : Host->Workspace().Messages().Items())
            lines.push_back(item->MessageClass + "|" + item->Text + "|" + item->Source + "|" + item->Document + "|" +
                            std::to_string(item->ImageIndex));
        return lines;
    }

    std::unique_ptr<host::THost> Host;
};

// The empty report adds nothing to either panel, so each panel holds exactly the one line; the
// message line reads "Class|Text|Source|Document|ImageIndex" with empty source and document
// fields.
TEST_F(ProgressLines, ALineGoesToBothPanelsAndAnEmptyOneNowhere) {
    gorvik::ReportProcessFlowInfo("Synthesizing top.vhd");
    gorvik::ReportProcessFlowInfo("");
    EXPECT_THAT(Messages(), ElementsAre("ProcessFlowInfo|Synthesizing top.vhd|||71"));
    EXPECT_THAT(Host->Workspace().OutputLines(), ElementsAre("Synthesizing top.vhd"));
}

TEST_F(ProgressLines, ProgrammingWritesTheTransferAndItsRate) {
    // The library is linked into the install's System folder. The first scan loads it so its test
    // export can be looked up by module name.
    std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_OBLENVASKOR"), InstallFolder + "System/OblenVaskor.so");
    rtl::CheckResult(gorvik::ScanJTagPorts());
    // The loader returns 0 on success; on failure the text it wrote into the zeroed buffer is
    // streamed with the assertion.
    auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
        os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
    ASSERT_TRUE(load);
    char message[256] = {};
    ASSERT_EQ(load(R"({"parts": [{"name": "KL3S400", "jtagId": "0x0141436B", "displayName": "Lumis-3 KL3S400"}],
                       "ports": [{"id": "USB0", "hardChain": ["KL3S400"]}]})",
                   message, sizeof message),
              0)
        << message;
    // This second scan sees the part and the port that the bench text describes.
    rtl::CheckResult(gorvik::ScanJTagPorts());
    ComPtr<gorvik::IDeviceManager> manager;
    rtl::CheckResult(gorvik::GetDeviceManager(manager.put()));
    ComPtr<gorvik::INexusDevice> device;
    // The device is put on port 0's hard chain at position 0 before it is programmed.
    rtl::CheckResult(manager->GetDevice(u"KL3S400", device.put()));
    ComPtr<gorvik::IJtagPort> port;
    rtl::CheckResult(gorvik::GetJTagPort(0, port.put()));
    ComPtr<gorvik::IJTagChannel> chain;
    rtl::CheckResult(port->GetHardChain(chain.put()));
    rtl::CheckResult(device->SetChain(chain.get()));
    rtl::CheckResult(device->SetChainPosition(0));

    const std::string file = WriteFile("design.kbf", std::string(500, 'Z'));
    // With the last flag false no file dialog is involved, and the run writes exactly two output
    // lines: the start and the completion.
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(device.get(), file, true, false), gorvik::prDone);
    const std::vector<std::string>& output = Host->Workspace().OutputLines();
    ASSERT_THAT(output, SizeIs(2));
    EXPECT_EQ(output[0], "Downloading via JTAG");
    // The simulated transfer takes no time on the tick counter; the rate stays a number.
    const std::string prefix = "Downloading via JTAG Completed in ";
    const std::string middle = " Seconds at ";
    const std::string suffix = " K Bits/Sec";
    // The completion line is split around its fixed texts; both numbers must have two decimals, as
    // in "Downloading via JTAG Completed in 1.25 Seconds at 3.20 K Bits/Sec".
    const size_t at = output[1].find(middle);
    ASSERT_TRUE(output[1].starts_with(prefix) && at != std::string::npos && output[1].ends_with(suffix)) << output[1];
    EXPECT_TRUE(IsTwoDecimals(output[1].substr(prefix.size(), at - prefix.size()))) << output[1];
    // The rate's length is the whole line minus everything up to the end of " Seconds at " and
    // minus the suffix.
    EXPECT_TRUE(IsTwoDecimals(output[1].substr(at + middle.size(), output[1].size() - at - middle.size() - suffix.size())))
        << output[1];
    EXPECT_THAT(Messages(), SizeIs(2));

    // A cancelled choice leaves a line saying so.
    gorvik::TOpenFileDialog previous = gorvik::SetOpenFileDialog([](gorvik::TOpenFileRequest&) { return false; });
    EXPECT_EQ(gorvik::ProgramDeviceFromFile(device.get(), file, true, true), gorvik::prFailed);
    gorvik::SetOpenFileDialog(previous);
    EXPECT_EQ(Host->Workspace().OutputLines().back(),
              "Programming cancelled: no programming file chosen for Lumis-3 KL3S400");
}

} // namespace
