// Writing a core's program into a soft processor of the simulated JTAG library, read back through
// the library's test interface.
#include "NexusCore_TestSupport.h"

#include "devices/RTL/Rt_CompanionLibraries.h"

#include <gmock/gmock.h>

namespace devicestest {
namespace {

using gorvik::INexusCore;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Four bytes 1, 2, 3, 4 at address 0x0010.
constexpr const char* kProgramHex = ":0400100001020304E2\n:00000001FF\n";

// Fixture for downloads into the simulated soft processor. SetUp installs the JTAG library and
// keeps its handle for memory reads, and TearDown releases every device a test placed.
class CoreDownload : public NexusCoreTest {
protected:
    void SetUp() override { FLibrary = InstallJTagLibrary(kCoreBench); }
    // Releases each placed device through the manager, then clears the list so its references are
    // dropped before the next test.
    void TearDown() override {
        for (const auto& device : FPlaced)
            rtl::CheckResult(Manager()->ReleaseDevice(device.get()));
        FPlaced.clear();
    }

    // Asks for the device manager anew on each call instead of keeping one.
    rtl::ComPtr<gorvik::IDeviceManager> Manager() {
        rtl::ComPtr<gorvik::IDeviceManager> manager;
        rtl::CheckResult(gorvik::GetDeviceManager(manager.put()));
        return manager;
    }
    // The library's device of the part, told its place on the first port.
    rtl::ComPtr<gorvik::INexusDevice> Placed(const std::string& part, bool soft) {
        // The order matters here. The ports are scanned before port 0 is taken, and the chosen
        // chain is rescanned before the device is bound to it, to the port and to position 0. The
        // device is then recorded so TearDown releases it.
        rtl::CheckResult(gorvik::ScanJTagPorts());
        rtl::ComPtr<gorvik::IJtagPort> port;
        rtl::CheckResult(gorvik::GetJTagPort(0, port.put()));
        rtl::ComPtr<gorvik::IJTagChannel> chain;
        // The tests pass true for the VRX4100A processor and false for the KL3S400, which sits on
        // the hard chain.
        rtl::CheckResult(soft ? port->GetSoftChain(chain.put()) : port->GetHardChain(chain.put()));
        rtl::CheckResult(chain->Rescan());
        rtl::ComPtr<gorvik::INexusDevice> device;
        rtl::CheckResult(Manager()->GetDevice(Wide(part), device.put()));
        rtl::CheckResult(device->SetChain(chain.get()));
        rtl::CheckResult(device->SetJtagPort(port.get()));
        rtl::CheckResult(device->SetChainPosition(0));
        FPlaced.push_back(device);
        return device;
    }
    // Reads count bytes at address through the library's test export. The buffer starts filled
    // with 0xEE, so any cell the read leaves alone shows that value. When written is given, it
    // receives the export's return value, which the tests read as the number of cells the download
    // wrote.
    std::vector<uint8_t> SoftMemory(uint64_t address, int32_t count, int32_t* written = nullptr) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count), 0xEE);
        const int32_t n = TestExport<oblenvaskor::TReadMemory>(FLibrary, "OblenVaskorTest_ReadMemory")(
            "USB0", 2, 0, address, bytes.data(), count);
        if (written)
            *written = n;
        return bytes;
    }
    static bool InReset(gorvik::INexusDevice* device) {
        rtl::BOOL32 inReset = 0;
        rtl::CheckResult(device->IsProcessorInReset(inReset));
        return rtl::FromBool32(inReset);
    }
    // ProgramDownloadAddress is read as hex, so the default "1000" places the image at 0x1000
    // (4096).
    rtl::ComPtr<INexusCore> MemoryCore(const std::string& file, const std::string& address = "1000") {
        return Core("Memory_Type=ROM_SinglePortBlock|NEXUS_CORE=Memory_Program|ComponentDesignator=U4|"
                    "Memory_ContentFile=" + file + "|ProgramDownloadAddress=" + address);
    }

    os::HMODULE FLibrary = nullptr;
    std::vector<rtl::ComPtr<gorvik::INexusDevice>> FPlaced;
};

// The hex record puts 1, 2, 3, 4 at offset 0x10, so with the default address they land at 0x1010
// to 0x1013. The cells at 0x1014 and 0x1000 read 0 rather than the 0xEE fill.
TEST_F(CoreDownload, TheProgramLandsAtTheDownloadAddressAndTheProcessorRunsOn) {
    auto core = MemoryCore(WriteFile("program.hex", kProgramHex));
    auto cpu = Placed("VRX4100A", true);
    ASSERT_EQ(core->DownloadProgram(cpu.get()), rtl::S_OK) << LastError();

    int32_t written = 0;
    EXPECT_EQ(SoftMemory(0x1010, 5, &written), (std::vector<uint8_t>{1, 2, 3, 4, 0}));
    EXPECT_EQ(written, 4) << "cells 0 to 19 were written from 0x1000";
    EXPECT_EQ(SoftMemory(0x1000, 2), (std::vector<uint8_t>{0, 0}));
    EXPECT_FALSE(InReset(cpu.get())) << "a running processor is continued";
    // The busy cursor is begun and ended exactly once around the download.
    EXPECT_THAT(HostCalls("ClientAPI"), ElementsAre("ClientAPI.BeginCursor(-11)", "ClientAPI.EndCursor()"));
}

// The processor is paused before anything is downloaded, and address "0" puts the four bytes at
// 0x10 to 0x13 directly.
TEST_F(CoreDownload, AHeldProcessorStaysHeld) {
    auto cpu = Placed("VRX4100A", true);
    rtl::CheckResult(cpu->PauseProcessor());
    auto core = MemoryCore(WriteFile("program.hex", kProgramHex), "0");
    ASSERT_EQ(core->DownloadProgram(cpu.get()), rtl::S_OK);
    EXPECT_EQ(SoftMemory(0x10, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(InReset(cpu.get())) << "reset for the download and not continued";
}

TEST_F(CoreDownload, AProgramThatCannotBeLoadedIsNotWrittenAndTheProcessorStaysReset) {
    auto cpu = Placed("VRX4100A", true);
    // A wrong checksum: the loader reports the line and the download fails.
    auto broken = MemoryCore(WriteFile("broken.hex", ":0400100001020304E3\n:00000001FF\n"));
    EXPECT_NE(broken->DownloadProgram(cpu.get()), rtl::S_OK);
    EXPECT_THAT(LastError(), HasSubstr("could not be loaded"));
    EXPECT_TRUE(InReset(cpu.get())) << "a processor is not let run on a program it did not get";
    int32_t written = -1;
    // Nothing may have been written anywhere from 0x1000 on.
    SoftMemory(0x1000, 32, &written);
    EXPECT_EQ(written, 0);
    // Sizing the image and loading it each read the file, and each tells what it found.
    EXPECT_THAT(TakeMessages(), ElementsAre(HasSubstr("Hex File Error : Line 1"),
                                            HasSubstr("Errors Found When Loading Hex File: broken.hex"),
                                            HasSubstr("Hex File Error : Line 1"),
                                            HasSubstr("Errors Found When Loading Hex File: broken.hex")));

    // The processor is continued first, so that the reset after the second failure can be seen.
    rtl::CheckResult(cpu->ContinueProcessor());
    // A path in the temp folder that no test writes, so the loader finds no file.
    auto missing = MemoryCore(Temp / "absent.hex");
    EXPECT_NE(missing->DownloadProgram(cpu.get()), rtl::S_OK);
    EXPECT_THAT(LastError(), HasSubstr("does not exist"));
    EXPECT_TRUE(InReset(cpu.get()));
    // One begin and one end for each of the two failed downloads.
    EXPECT_EQ(HostCalls("ClientAPI", "BeginCursor").size(), 2u);
    EXPECT_EQ(HostCalls("ClientAPI", "EndCursor").size(), 2u) << "the busy cursor is off after a failure too";
}

// A null target is accepted with no effect. With the KL3S400 on the hard chain, the download also
// succeeds, but the device stays out of reset and no soft memory is written.
TEST_F(CoreDownload, WithoutTargetOrMemoryNothingHappens) {
    auto core = MemoryCore(WriteFile("program.hex", kProgramHex));
    EXPECT_EQ(core->DownloadProgram(nullptr), rtl::S_OK);
    auto fpga = Placed("KL3S400", false);
    EXPECT_EQ(core->DownloadProgram(fpga.get()), rtl::S_OK);
    EXPECT_FALSE(InReset(fpga.get()));
    int32_t written = -1;
    SoftMemory(0x1000, 32, &written);
    EXPECT_EQ(written, 0);
}

} // namespace
} // namespace devicestest
