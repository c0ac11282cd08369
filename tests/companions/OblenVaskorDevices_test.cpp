// The device catalogue and the physical devices of the simulated bench: device objects and their
// release, catalogue answers, the chooser and generic names, programming with its injected
// faults, processor memory and control, part-info objects, instrument views and actions.
#include "OblenVaskorTestSupport.h"

#include "os/gdi/Gdi.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using namespace companionstest;
namespace fs = std::filesystem;

// Every test starts from the bench in bench_basic.json, already scanned, so ports, chains and the
// devices placed on them exist before the body runs. Later Apply and InjectFault calls change that
// bench for one test only.
class Devices : public OblenVaskorTest {
protected:
    void SetUp() override {
        LoadBench("bench_basic.json");
        Scan();
    }

    // A programming file of that many bytes, named for this process: tests run side by side.
    std::string ProgrammingFile(const std::string& name, size_t bytes) {
        // The process id prefix keeps two test processes that share TempDir from writing the same
        // file. The name alone would clash when tests run side by side.
        const fs::path file = fs::path(::testing::TempDir()) / (std::to_string(getpid()) + "_" + name);
        // The content is one repeated byte, because the programming tests depend only on the size:
        // 1000 bytes give 8000 bits. The temporary stream closes at the end of this statement, so
        // the file is complete before its path is returned.
        std::ofstream(file, std::ios::binary) << std::string(bytes, '\x5A');
        // Each file is recorded here so TearDown can delete it, even when the test fails after
        // creating it.
        FFiles.push_back(file);
        return file.string();
    }
    void TearDown() override {
        // The non-error_code overload of fs::remove returns false for a path that no longer
        // exists, so a file removed elsewhere does not throw here.
        for (const fs::path& file : FFiles)
            fs::remove(file);
    }

    // The state starts at -1, which matches none of the programming-state constants the tests
    // compare against.
    static int32_t State(gorvik::INexusDevice* device) {
        int32_t state = -1;
        Must(device->GetProgrammingState(state));
        return state;
    }
    // It takes a pointer to a member function, so one helper serves every string getter of
    // INexusDevice and converts the answer to UTF-8 for comparison.
    static std::string Text(rtl::HRESULT (gorvik::INexusDevice::*get)(std::u16string&), gorvik::INexusDevice* device) {
        std::u16string text;
        Must((device->*get)(text));
        return Utf8(text);
    }
    // It works like Text, for the BOOL32 getters, and returns a plain bool.
    static bool Flag(rtl::HRESULT (gorvik::INexusDevice::*get)(rtl::BOOL32&), gorvik::INexusDevice* device) {
        rtl::BOOL32 flag = 0;
        Must((device->*get)(flag));
        return rtl::FromBool32(flag);
    }

    // These are the programming files created by ProgrammingFile during the current test, deleted
    // in TearDown.
    std::vector<fs::path> FFiles;
};

// Progress reports as the host's status bar takes them.
class TProgress final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IPercentCallback> {
public:
    // The text and total are logged as one line, so a test can compare the exact begin/end
    // sequence. Steps from StepBy and Step are added into one counter.
    rtl::HRESULT BeginProgress(const std::u16string& text, int32_t total) override {
        Log.push_back("begin " + Utf8(text) + " " + std::to_string(total));
        return rtl::S_OK;
    }
    rtl::HRESULT EndProgress() override {
        Log.push_back("end");
        return rtl::S_OK;
    }
    rtl::HRESULT StepBy(int32_t count) override {
        Steps += count;
        return rtl::S_OK;
    }
    rtl::HRESULT Step() override {
        ++Steps;
        return rtl::S_OK;
    }
    // Log holds only begin and end events, in call order. Steps is kept apart from it.
    std::vector<std::string> Log;
    int32_t Steps = 0;

private:
    // The constructor is private, and TCountedAccess is a friend. An object is therefore created
    // through rtl::MakeCounted, as the tests do, and not on the stack.
    friend class rtl::TCountedAccess;
    TProgress() = default;
};

// Part names are matched without regard to letter case, and each GetDevice call creates a distinct
// object. The report lists both outstanding objects under the catalogue spelling, "KL3S400". An
// unknown part is not an error: the call succeeds and returns null.
TEST_F(Devices, EveryGetDeviceHandsOutANewObjectThatGoesBackOnce) {
    auto manager = Manager();
    rtl::ComPtr<gorvik::INexusDevice> a, b, unknown;
    Must(manager->GetDevice(u"KL3S400", a.put()));
    Must(manager->GetDevice(u"kl3s400", b.put()));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(manager->GetDevice(u"NO_SUCH_PART", unknown.put()), rtl::S_OK);
    EXPECT_EQ(unknown, nullptr);
    auto devices = Report()["devices"];
    EXPECT_EQ(devices["handedOut"], 2);
    EXPECT_EQ(devices["outstanding"], nlohmann::json::array({"KL3S400", "KL3S400"}));

    Release(a);
    // Handing the same object back a second time is refused with an error. The refusal is counted
    // in refusedReleases, not in released.
    EXPECT_NE(manager->ReleaseDevice(a.get()), rtl::S_OK) << "a device goes back once";
    EXPECT_NE(LastError().find("already released"), std::string::npos);
    Release(b);
    devices = Report()["devices"];
    EXPECT_EQ(devices["released"], 2);
    EXPECT_EQ(devices["refusedReleases"], 1);
    EXPECT_TRUE(devices["outstanding"].empty());
}

// Catalogue lookups answer from the part's entry without any hardware. An unknown name succeeds
// with a null object, while "GenericDevice" is a real catalogue entry whose family is "Generic".
TEST_F(Devices, TheCatalogueAnswersForItsParts) {
    auto manager = Manager();
    rtl::ComPtr<gorvik::IDeviceInformation> info;
    Must(manager->GetDeviceInformation(u"KL3S400", info.put()));
    ASSERT_TRUE(info);
    uint32_t id = 0;
    Must(info->GetJTagId(id));
    EXPECT_EQ(id, 0x0141436Bu);
    std::u16string text;
    Must(info->GetFamily(text));
    EXPECT_EQ(Utf8(text), "Lumis-3");
    Must(info->GetVendor(text));
    EXPECT_EQ(Utf8(text), "Korvane");
    Must(info->GetPackage(text));
    EXPECT_EQ(Utf8(text), "FG320");
    Must(info->GetSpeedGrade(text));
    EXPECT_EQ(Utf8(text), "-4");
    Must(info->GetTemperatureGrade(text));
    EXPECT_EQ(Utf8(text), "C");
    rtl::ComPtr<gorvik::IDevicePropertySet> properties;
    // The property set is a second interface queried from the same information object, not a
    // separate lookup on the manager.
    ASSERT_TRUE(rtl::Supports(info, properties));
    rtl::BOOL32 has = 0;
    Must(properties->HasProperty(u"toolchainname=none", has));
    EXPECT_TRUE(rtl::FromBool32(has));
    Must(manager->GetDeviceInformation(u"NO_SUCH_PART", info.put()));
    EXPECT_EQ(info, nullptr);
    Must(manager->GetDeviceInformation(u"GenericDevice", info.put()));
    ASSERT_TRUE(info);
    Must(info->GetFamily(text));
    EXPECT_EQ(Utf8(text), "Generic");

    // Every catalogue part sharing the id is returned, joined by commas. An id with no catalogue
    // part maps to "GenericDevice", which is also the default device name.
    Must(manager->GetDeviceNamesForJTagId(0x0141436B, text));
    EXPECT_EQ(Utf8(text), "KL3S400,KL3S400-ES");
    Must(manager->GetDeviceNamesForJTagId(0x0A5B7123, text));
    EXPECT_EQ(Utf8(text), "GenericDevice");
    Must(manager->GetDefaultDeviceName(text));
    EXPECT_EQ(Utf8(text), "GenericDevice");
}

TEST_F(Devices, JTagIdsAndPinCompatibility) {
    auto manager = Manager();
    struct TIds {
        uint32_t A, B;
        bool Same;
    };
    // In the first pair only the top four bits differ; in the second pair the difference lies
    // lower, in bits 12 to 15.
    const TIds ids[] = {
        {0x0141436B, 0x1141436B, true},  // only the version differs
        {0x0141436B, 0x0141336B, false}, // another part
        {0x020B10DD, 0x120B10DD, false}, // manufacturer 0x6E: the version counts
        {0x020B10DD, 0x020B10DD, true},
    };
    for (const TIds& c : ids) {
        rtl::BOOL32 same = 0;
        Must(manager->SameJTagDevice(c.A, c.B, same));
        EXPECT_EQ(rtl::FromBool32(same), c.Same) << std::hex << c.A << " " << c.B;
    }
    struct TNames {
        const char16_t* A;
        const char16_t* B;
        bool Compatible;
    };
    // Pin compatibility answers false for an unknown part rather than failing, and letter case
    // does not matter.
    const TNames names[] = {
        {u"KL3S400", u"KL3S200", true}, // one pin group
        {u"KL3S400", u"KC2C64", false},
        {u"KC2C64", u"kc2c64", true},
        {u"KL3S400", u"NO_SUCH_PART", false},
    };
    for (const TNames& c : names) {
        rtl::BOOL32 compatible = 0;
        Must(manager->ArePinCompatible(c.A, c.B, compatible));
        EXPECT_EQ(rtl::FromBool32(compatible), c.Compatible) << Utf8(c.A) << " " << Utf8(c.B);
    }
}

// The scripted chooser answers are used up in order, one per ChooseDevice call. Once none are
// left, the call still succeeds with an empty name, which stands for a cancelled choice. Every
// call is logged in "choices" with its mode string and answer.
TEST_F(Devices, TheChooserAnswersInTurnAndTheMapKeepsGenericNames) {
    auto manager = Manager();
    Apply(R"({"chooserAnswers": ["KL3S200"]})");
    std::u16string chosen;
    Must(manager->ChooseDevice(u"KL3S400", u"Mode=Add", chosen));
    EXPECT_EQ(Utf8(chosen), "KL3S200");
    Must(manager->ChooseDevice(u"KL3S400", u"Action=Search", chosen));
    EXPECT_EQ(chosen, u"") << "no answer left: the user cancelled";
    const auto choices = Report()["choices"];
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1]["mode"], "Action=Search");
    EXPECT_EQ(choices[1]["answer"], "");

    rtl::ComPtr<gorvik::IGenericDeviceMap> map, again;
    Must(manager->GetGenericDeviceMap(map.put()));
    Must(manager->GetIdNameMap(again.put()));
    // Both getters return the same map object, so a name assigned through either one is seen
    // through the other.
    EXPECT_EQ(map.get(), again.get());
    // A mapping is keyed by JTAG id and chain position together. A lookup at position 1 of the
    // same id therefore finds nothing and gives an empty string.
    Must(map->AssignDeviceName(0x0A5B7123, 0, u"KL3S200"));
    std::u16string names;
    Must(map->GetDeviceNames(0x0A5B7123, 0, names));
    EXPECT_EQ(Utf8(names), "KL3S200");
    Must(map->GetDeviceNames(0x0A5B7123, 1, names));
    EXPECT_EQ(names, u"");
    // Editing a mapping is only recorded, by id, in "mappingEdits"; the names already assigned are
    // not affected.
    Must(map->EditMapping(0x0A5B7123));
    EXPECT_EQ(Report()["mappingEdits"], nlohmann::json::array({0x0A5B7123}));
}

// A state in the bench script may be a name in any letter case or a plain number. Each case is
// checked against the constant it must map to.
TEST_F(Devices, ProgrammingStatesAreNamedInAnyLetterCaseOrNumbered) {
    const std::pair<const char*, int32_t> cases[] = {
        {R"("r/w protected")", gorvik::kProgrammingStateReadWriteProtected},
        {R"("READ PROTECTED")", gorvik::kProgrammingStateReadProtected},
        {R"("Unknown")", gorvik::kProgrammingStateUnknown},
        {"4", gorvik::kProgrammingStateWriteProtected},
    };
    for (const auto& [state, expected] : cases) {
        // Each iteration rewrites the state of the hardware at USB0, hard chain, position 1. A
        // freshly placed device object then reads it back.
        const std::string change = R"({"port": "USB0", "chain": "hard", "position": 1, "device": {"state": )";
        Apply(change + state + "}}");
        EXPECT_EQ(State(PlacedDevice("KC2C64", 0, TChain::Hard, 1).get()), expected) << state;
    }
}

// A placed device answers its user code, parameters, board caption and chain from the hardware at
// its position. The chain it returns is the very object the port hands out.
TEST_F(Devices, APlacedDeviceReadsTheHardwareAtItsPosition) {
    auto board = PlacedDevice("TR2_CONTROLLER", 0, TChain::Board, 0);
    int32_t code = 0;
    Must(board->GetUserCode(code));
    EXPECT_EQ(code, 0x010203);
    std::u16string text;
    Must(board->GetParameter(u"TreskelConfiguration", text));
    EXPECT_EQ(Utf8(text), "UniqueId_TR=TR2-0001|ClassId_TR=TR2.QM7");
    EXPECT_EQ(Text(&gorvik::INexusDevice::GetBoardCaption, board.get()), "Desktop Board TR2");
    rtl::ComPtr<gorvik::IJTagChannel> chain;
    Must(board->GetChain(chain.put()));
    EXPECT_EQ(chain.get(), Chain(Port(0).get(), TChain::Board).get());

    // In bench_basic.json, position 0 starts in an unknown state and position 1 starts programmed.
    EXPECT_EQ(State(PlacedDevice("KL3S400", 0, TChain::Hard, 0).get()), gorvik::kProgrammingStateUnknown);
    EXPECT_EQ(State(PlacedDevice("KC2C64", 0, TChain::Hard, 1).get()), gorvik::kProgrammingStateProgrammed);
    // Another part than the hardware at that position, and a device never placed, reach nothing.
    EXPECT_EQ(State(PlacedDevice("KC2C64", 0, TChain::Hard, 0).get()), gorvik::kProgrammingStateUnknown);
    rtl::ComPtr<gorvik::INexusDevice> loose;
    // A device taken straight from the manager has no chain or position. Its firmware version is
    // -1, and GetParameterValue falls back to the catalogue part's parameters.
    Must(Manager()->GetDevice(u"TR2_CONTROLLER", loose.put()));
    Must(loose->GetFirmwareVersion(code));
    EXPECT_EQ(code, -1);
    Must(loose->GetParameterValue(u"TreskelConfiguration", text));
    EXPECT_EQ(Utf8(text), "UniqueId_TR=TR2-0001|ClassId_TR=TR2.QM7") << "the part's own parameters";

    // A generic device is whatever its position holds.
    auto generic = PlacedDevice("GenericDevice", 1, TChain::Hard, 0);
    uint32_t id = 0;
    // The generic device reports the id of the hardware at LPT1, hard chain, position 0, not an id
    // from the catalogue.
    Must(generic->GetJTagId(id));
    EXPECT_EQ(id, 0x0A5B7123u);
    Must(generic->GetFamily(text));
    EXPECT_EQ(Utf8(text), "Generic");
}

TEST_F(Devices, ProgrammingFromAFileProgramsTheDeviceAndIsRecorded) {
    // A 1000-byte file programs as 8000 bits, eight per byte, in ten progress steps. The begin
    // text is "Programming " plus the display name and the step total. ResetJTag first moves the
    // device to the Reset state, and success then moves it to Programmed.
    auto fpga = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    const std::string file = ProgrammingFile("design.kbf", 1000);
    const rtl::ComPtr<TProgress> progress = rtl::MakeCounted<TProgress>();
    Must(fpga->SetProgressCallback(progress.get()));
    rtl::BOOL32 ok = 0;
    Must(fpga->ResetJTag(ok));
    EXPECT_TRUE(rtl::FromBool32(ok));
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateReset);
    int32_t bits = 0;
    Must(fpga->ProgramFromFile(Wide(file), bits));
    EXPECT_EQ(bits, 8000);
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateProgrammed);
    EXPECT_EQ(progress->Log, (std::vector<std::string>{"begin Programming Lumis-3 KL3S400 10", "end"}));
    EXPECT_EQ(progress->Steps, 10);

    // Each programming is recorded with its place on the bench, the part, its kind, the file path
    // and whether it completed.
    const auto programmings = Report()["programmings"];
    ASSERT_EQ(programmings.size(), 1u);
    EXPECT_EQ(programmings[0]["port"], "USB0");
    EXPECT_EQ(programmings[0]["chain"], "hard");
    EXPECT_EQ(programmings[0]["position"], 0);
    EXPECT_EQ(programmings[0]["device"], "KL3S400");
    EXPECT_EQ(programmings[0]["kind"], "jtag");
    EXPECT_EQ(programmings[0]["file"], file);
    EXPECT_EQ(programmings[0]["done"], true);

    // What a device object programmed belongs to the hardware: another object sees it.
    EXPECT_EQ(State(PlacedDevice("KL3S400", 0, TChain::Hard, 0).get()), gorvik::kProgrammingStateProgrammed);
    // A file that cannot be opened fails the call itself, unlike the injected fault below, which
    // leaves the call succeeding.
    EXPECT_NE(fpga->ProgramFromFile(Wide(file + ".missing"), bits), rtl::S_OK);
    EXPECT_NE(LastError().find("Cannot open programming file"), std::string::npos);
}

TEST_F(Devices, AProgrammingFaultStopsAtItsStepAndLeavesTheDeviceUnprogrammed) {
    // The fault strikes at step 4 of ten, so steps 1 to 3 pass. Each step carries 100 bytes, that
    // is 800 bits, so 3 × 800 = 2400 bits are reported. The call still succeeds, and the failure
    // shows only in the bit count, the state and the record. The device started in the Unknown
    // state and ends in Reset.
    InjectFault(R"({"program": "KL3S400", "failAtStep": 4, "count": 1})");
    auto fpga = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    const rtl::ComPtr<TProgress> progress = rtl::MakeCounted<TProgress>();
    Must(fpga->SetProgressCallback(progress.get()));
    const std::string file = ProgrammingFile("design.kbf", 1000);
    int32_t bits = 0;
    Must(fpga->ProgramFromFile(Wide(file), bits));
    EXPECT_EQ(bits, 2400) << "three of ten steps went through";
    EXPECT_EQ(progress->Steps, 3);
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateReset);
    auto programmings = Report()["programmings"];
    ASSERT_EQ(programmings.size(), 1u);
    EXPECT_EQ(programmings[0]["done"], false);
    EXPECT_EQ(programmings[0]["failedStep"], 4);

    // The fault had a count of 1, so the second attempt runs all ten steps and programs the
    // device.
    Must(fpga->ProgramFromFile(Wide(file), bits));
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateProgrammed) << "the fault struck once";
    EXPECT_EQ(Report()["faultsStruck"], 1);
}

TEST_F(Devices, CallFaultsFailOrAnswerFalse) {
    // The three faults test three kinds of rule. "refuse" makes the call succeed with a false
    // answer. The port filter makes IsConnected fail only on LPT1. "after 1, count 1" lets one
    // GetDevice pass, fails the second, and passes the rest. faultsStruck counts one strike from
    // each rule.
    InjectFault(R"({"call": "INexusDevice.ResetJTag", "effect": "refuse"})");
    InjectFault(R"({"call": "IJtagPort.IsConnected", "port": "LPT1"})");
    InjectFault(R"({"call": "IDeviceManager.GetDevice", "after": 1, "count": 1})");

    auto fpga = PlacedDevice("KL3S400", 0, TChain::Hard, 0); // the first GetDevice passes
    // ok starts at -1, so the test sees that the refused call really wrote false.
    rtl::BOOL32 ok = -1;
    EXPECT_EQ(fpga->ResetJTag(ok), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(ok));

    rtl::BOOL32 connected = 0;
    EXPECT_EQ(Port(0)->IsConnected(connected), rtl::S_OK);
    EXPECT_NE(Port(1)->IsConnected(connected), rtl::S_OK);
    EXPECT_EQ(LastError(), "Simulated failure of IJtagPort.IsConnected at port \"LPT1\"");

    auto manager = Manager();
    rtl::ComPtr<gorvik::INexusDevice> device;
    EXPECT_NE(manager->GetDevice(u"KC2C64", device.put()), rtl::S_OK);
    EXPECT_EQ(LastError(), "Simulated failure of IDeviceManager.GetDevice on \"KC2C64\"");
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(manager->GetDevice(u"KC2C64", device.put()), rtl::S_OK);
    EXPECT_TRUE(device);
    Release(device);
    EXPECT_EQ(Report()["faultsStruck"], 3);
}

TEST_F(Devices, ProgrammingTargetsAndFlash) {
    auto board = PlacedDevice("TR2_CONTROLLER", 0, TChain::Board, 0);
    const std::string file = ProgrammingFile("firmware.bin", 64);
    rtl::BOOL32 succeeded = 0;
    // Programming a named target reports failure through `succeeded`, not through the HRESULT.
    // Both attempts are recorded, and the one on the unknown target is marked not done.
    Must(board->ProgramTargetFromFile(0, Wide(file), u"InternalFlash", succeeded));
    EXPECT_TRUE(rtl::FromBool32(succeeded));
    Must(board->ProgramTargetFromFile(0, Wide(file), u"ExternalFlash", succeeded));
    EXPECT_FALSE(rtl::FromBool32(succeeded)) << "the board has no such target";

    auto fpga = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    int32_t bits = 0;
    Must(fpga->ProgramFlashFromFile(Wide(file), bits));
    EXPECT_EQ(State(fpga.get()), gorvik::kProgrammingStateProgrammed);
    auto cpld = PlacedDevice("KC2C64", 0, TChain::Hard, 1);
    // A part without configuration flash fails the call, and no programming is recorded for it.
    // That is why the report holds three entries, not four.
    EXPECT_NE(cpld->ProgramFlashFromFile(Wide(file), bits), rtl::S_OK);
    EXPECT_EQ(LastError(), "\"KC2C64\" has no configuration flash");

    const auto programmings = Report()["programmings"];
    ASSERT_EQ(programmings.size(), 3u);
    EXPECT_EQ(programmings[0]["kind"], "target");
    EXPECT_EQ(programmings[0]["target"], "InternalFlash");
    EXPECT_EQ(programmings[0]["done"], true);
    EXPECT_EQ(programmings[1]["target"], "ExternalFlash");
    EXPECT_EQ(programmings[1]["done"], false);
    EXPECT_EQ(programmings[2]["kind"], "flash");
}

TEST_F(Devices, WriteMemoryFillsTheProcessorsMemory) {
    auto processor = PlacedDevice("VRX4100A", 0, TChain::Soft, 0);
    rtl::ComPtr<gorvik::IMemoryAccess> memory;
    Must(processor->GetMemoryAccess(memory.put()));
    ASSERT_TRUE(memory);
    const uint32_t header[] = {0x112, 0x34, 0xFF56}; // one byte per element, bits 0 to 7
    // Three elements write the bytes 0x12, 0x34 and 0x56 to addresses 0x20000004 through
    // 0x20000006.
    Must(memory->WriteMemory(header, 0x20000004, 3));
    // A write of zero elements changes no memory but is still recorded, making two entries in
    // memoryWrites.
    Must(memory->WriteMemory(header, 0x20000010, 0));

    uint8_t bytes[5] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // The read starts one address before the written range and ends one after it. Those two bytes
    // come back as 0, replacing the 0xEE fill, and the three written bytes sit between them.
    EXPECT_EQ(Lib().ReadMemory("USB0", 2, 0, 0x20000003, bytes, 5), 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5), (std::vector<uint8_t>{0, 0x12, 0x34, 0x56, 0}));
    // Reading at a position with no device, or through a port the bench does not have, answers -1.
    EXPECT_EQ(Lib().ReadMemory("USB0", 2, 5, 0, bytes, 1), -1);
    EXPECT_EQ(Lib().ReadMemory("USB9", 2, 0, 0, bytes, 1), -1);

    const auto writes = Report()["memoryWrites"];
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0]["address"], 0x20000004);
    EXPECT_EQ(writes[0]["count"], 3);
    EXPECT_EQ(writes[0]["device"], "VRX4100A");

    // Only a processor has memory access; a processor off its chain cannot be written.
    Must(PlacedDevice("LAX8", 0, TChain::Soft, 1)->GetMemoryAccess(memory.put()));
    EXPECT_EQ(memory, nullptr);
    rtl::ComPtr<gorvik::INexusDevice> loose;
    Must(Manager()->GetDevice(u"VRX4100A", loose.put()));
    Must(loose->GetMemoryAccess(memory.put()));
    EXPECT_NE(memory->WriteMemory(header, 0, 3), rtl::S_OK);
    EXPECT_EQ(LastError(), "\"VRX4100A\" is not on a JTAG chain");
}

TEST_F(Devices, ProcessorControlMovesTheProcessorsState) {
    auto processor = PlacedDevice("VRX4100A", 0, TChain::Soft, 0);
    using D = gorvik::INexusDevice;
    struct TStep {
        rtl::HRESULT (D::*Action)();
        bool Running, Paused, InReset;
        const char* Status;
    };
    // The first row has no action and checks the starting state. Resetting while paused keeps the
    // device paused and adds in-reset, with status "Paused". Resetting while running gives status
    // "Reset". A single step from reset leaves the device paused and out of reset.
    const TStep steps[] = {
        {nullptr, true, false, false, "Running"},
        {&D::PauseProcessor, false, true, false, "Paused"},
        {&D::ResetProcessor, false, true, true, "Paused"},
        {&D::ContinueProcessor, true, false, false, "Running"},
        {&D::ResetProcessor, false, false, true, "Reset"},
        {&D::SingleStepProcessor, false, true, false, "Paused"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const TStep& step = steps[i];
        if (step.Action)
            Must((processor.get()->*step.Action)());
        EXPECT_EQ(Flag(&D::IsProcessorRunning, processor.get()), step.Running);
        EXPECT_EQ(Flag(&D::IsProcessorPaused, processor.get()), step.Paused);
        EXPECT_EQ(Flag(&D::IsProcessorInReset, processor.get()), step.InReset);
        EXPECT_EQ(Text(&D::GetStatusText, processor.get()), step.Status);
    }
    // The instance name comes from the bench description of this placed processor.
    EXPECT_EQ(Text(&D::GetInstanceName, processor.get()), "U1");
    // A device that is not a processor answers false for running and gives an empty status text,
    // without failing.
    auto analyser = PlacedDevice("LAX8", 0, TChain::Soft, 1);
    EXPECT_FALSE(Flag(&D::IsProcessorRunning, analyser.get()));
    EXPECT_EQ(Text(&D::GetStatusText, analyser.get()), "");
}

TEST_F(Devices, ADeviceTellsOnceThatItChangedOutsideThePlugIn) {
    auto processor = PlacedDevice("VRX4100A", 0, TChain::Soft, 0);
    using D = gorvik::INexusDevice;
    EXPECT_FALSE(Flag(&D::IsChanged, processor.get()));
    Must(processor->PauseProcessor());
    // PauseProcessor changes the state through the device object itself, so IsChanged stays false.
    // Only a change made on the bench counts.
    EXPECT_FALSE(Flag(&D::IsChanged, processor.get())) << "what the plug-in did is no news";
    Apply(R"({"port": "USB0", "chain": "soft", "position": 0, "device": {"processor": {"reset": true}}})");
    // A status refresh tells the device its place again; the change stays to be reported.
    rtl::ComPtr<gorvik::IJTagChannel> chain;
    // Setting the same chain and position again, as a host status refresh does, must not clear the
    // pending change.
    Must(processor->GetChain(chain.put()));
    Must(processor->SetChain(chain.get()));
    Must(processor->SetChainPosition(0));
    // Reading the flag consumes it: the first read after the bench change is true, and the next
    // one is false.
    EXPECT_TRUE(Flag(&D::IsChanged, processor.get()));
    EXPECT_FALSE(Flag(&D::IsChanged, processor.get()));
    EXPECT_TRUE(Flag(&D::IsProcessorInReset, processor.get()));
}

TEST_F(Devices, ThePartInfoAnswersWhatThePartOffers) {
    rtl::ComPtr<rtl::IInterface> info;
    // The part-info object offers only the interfaces of its kind. A processor gives
    // IProcessorPartInfo and nothing for instruments or flash.
    Must(PlacedDevice("VRX4100A", 0, TChain::Soft, 0)->GetProcessorInfo(info.put()));
    rtl::ComPtr<gorvik::IProcessorPartInfo> processor;
    ASSERT_TRUE(rtl::Supports(info, processor));
    std::u16string name;
    Must(processor->GetProcessorName(name));
    EXPECT_EQ(Utf8(name), "VRX4100A");
    EXPECT_FALSE(rtl::Supports<gorvik::IInstrumentPartInfo>(info));
    EXPECT_FALSE(rtl::Supports<gorvik::IFlashInfo>(info));

    // The logic analyser's info answers as an instrument with index 7 and is marked custom.
    Must(PlacedDevice("LAX8", 0, TChain::Soft, 1)->GetPartInfo(info.put()));
    rtl::ComPtr<gorvik::IInstrumentPartInfo> instrument;
    ASSERT_TRUE(rtl::Supports(info, instrument));
    int32_t index = -1;
    Must(instrument->GetIndex(index));
    EXPECT_EQ(index, 7);
    rtl::BOOL32 custom = 0;
    Must(instrument->IsCustomInstrument(custom));
    EXPECT_TRUE(rtl::FromBool32(custom));
    EXPECT_FALSE(rtl::Supports<gorvik::IProcessorPartInfo>(info));

    Must(PlacedDevice("KL3S400", 0, TChain::Hard, 0)->GetPartInfo(info.put()));
    rtl::ComPtr<gorvik::IFlashInfo> flash;
    // For the FPGA, IFlashInfo and IFlashWriter are queried from the same info object.
    // WriteToFlash with a null argument succeeds and is logged as the first action.
    ASSERT_TRUE(rtl::Supports(info, flash));
    rtl::BOOL32 available = 0;
    Must(flash->IsFlashAvailable(available));
    EXPECT_TRUE(rtl::FromBool32(available));
    rtl::ComPtr<gorvik::IFlashWriter> writer;
    ASSERT_TRUE(rtl::Supports(info, writer));
    Must(writer->WriteToFlash(nullptr));
    EXPECT_EQ(Report()["actions"][0]["action"], "WriteToFlash");

    // A part without any part info succeeds with a null object.
    Must(PlacedDevice("KC2C64", 0, TChain::Hard, 1)->GetPartInfo(info.put()));
    EXPECT_EQ(info, nullptr);
}

TEST_F(Devices, PropertiesToolsAndFiles) {
    auto fpga = PlacedDevice("KL3S400", 0, TChain::Hard, 0);
    using D = gorvik::INexusDevice;
    rtl::BOOL32 has = 0;
    // Action and property names come from the part's catalogue entry. The tool answers are also
    // per part: the vendor tool counts as installed, but its version is not supported.
    Must(fpga->SupportsAction(u"resetdevice", has));
    EXPECT_TRUE(rtl::FromBool32(has));
    Must(fpga->HasProperty(u"PROC", has));
    EXPECT_FALSE(rtl::FromBool32(has));
    EXPECT_TRUE(Flag(&D::IsVendorToolInstalled, fpga.get()));
    EXPECT_FALSE(Flag(&D::IsVendorToolVersionSupported, fpga.get()));
    EXPECT_EQ(Text(&D::GetVendorToolText, fpga.get()), "Korvane Build Tools 6.3");
    EXPECT_EQ(Text(&D::GetCoreFileSuffix, fpga.get()), ".kcf");
    EXPECT_EQ(Text(&D::GetProgrammingFileExtensions, fpga.get()), "kbf;svf");
    EXPECT_EQ(Text(&D::GetDisplayName, fpga.get()), "Lumis-3 KL3S400");
    rtl::ComPtr<gorvik::IProcessFlow> flow;
    // The part has no build flow. The call still succeeds and returns null.
    EXPECT_EQ(fpga->GetBuildFlow(flow.put()), rtl::S_OK);
    EXPECT_EQ(flow, nullptr);
}

TEST_F(Devices, TheInstrumentViewIsTheSameUntilClosed) {
    auto board = PlacedDevice("TR2_CONTROLLER", 0, TChain::Board, 0);
    using D = gorvik::INexusDevice;
    EXPECT_TRUE(Flag(&D::HasInstrumentView, board.get()));
    rtl::ComPtr<gorvik::IInstrumentView> view, again;
    // The view is created on the first request and handed out again on the next one. The report
    // keeps every view in creation order with the bounds, design, update and notification counts
    // it received.
    Must(board->GetInstrumentView(view.put()));
    Must(board->GetInstrumentView(again.put()));
    ASSERT_TRUE(view);
    EXPECT_EQ(view.get(), again.get());
    int32_t left = -1, top = -1, width = 0, height = 0;
    Must(view->GetViewBounds(left, top, width, height));
    EXPECT_EQ((std::vector<int32_t>{left, top, width, height}), (std::vector<int32_t>{0, 0, 724, 96}));
    Must(view->SetViewBounds(0, 0, 700, 90));
    Must(view->SetDesign(u"/designs/board.PrjFpg", u"Default"));
    Must(view->UpdateView());
    Must(view->HandleNotification(view.get()));
    std::u16string caption;
    Must(view->GetCaption(caption));
    EXPECT_EQ(Utf8(caption), "Board");

    // After closing, the next request makes a new view, and the old one is reported as closed.
    Must(board->CloseInstrumentView());
    Must(board->GetInstrumentView(again.put()));
    EXPECT_NE(again.get(), view.get()) << "a closed view is not handed out again";
    const auto views = Report()["views"];
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["bounds"], nlohmann::json::array({0, 0, 700, 90}));
    EXPECT_EQ(views[0]["designPath"], "/designs/board.PrjFpg");
    EXPECT_EQ(views[0]["designConfiguration"], "Default");
    EXPECT_EQ(views[0]["updates"], 1);
    EXPECT_EQ(views[0]["notifications"], 1);
    EXPECT_EQ(views[0]["closed"], true);
    EXPECT_EQ(views[1]["closed"], false);

    // A part without an instrument view answers false rather than failing.
    EXPECT_FALSE(Flag(&D::HasInstrumentView, PlacedDevice("KC2C64", 0, TChain::Hard, 1).get()));
}

TEST_F(Devices, CustomActionsAndDialogsAreRecorded) {
    auto board = PlacedDevice("TR2_CONTROLLER", 0, TChain::Board, 0);
    struct TCase {
        int32_t Action;
        bool Enabled, Checked, Shown;
        const char* Caption;
    };
    // Action 2 does not exist: it comes back disabled and unchecked, while shown keeps true.
    const TCase cases[] = {
        {0, true, true, true, "Reset Board"},
        {1, false, false, false, "Hidden Action"},
        {2, false, false, true, ""}, // no such action: only disabled
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Action);
        // The outputs start as enabled, unchecked and shown. For rows 0 and 1 these differ from
        // the expected answers, so a field the call fails to write would show up.
        rtl::BOOL32 enabled = rtl::kTrue32, checked = rtl::kFalse32, shown = rtl::kTrue32;
        // The 8-byte buffer takes at most 7 characters plus the terminator. "Reset Board"
        // therefore comes back as "Reset B", which is what substr(0, 7) expects.
        char caption[8] = {};
        uint8_t flag5 = 0;
        Must(board->GetCustomActionState(c.Action, enabled, checked, shown, caption, sizeof caption, flag5));
        EXPECT_EQ(rtl::FromBool32(enabled), c.Enabled);
        EXPECT_EQ(rtl::FromBool32(checked), c.Checked);
        EXPECT_EQ(rtl::FromBool32(shown), c.Shown);
        EXPECT_EQ(std::string(caption), std::string(c.Caption).substr(0, 7)) << "cut to the buffer";
    }
    // Each action is recorded with its argument as text and with the board's port and chain.
    Must(board->RunCustomAction(1));
    Must(board->ShowAboutDialog());
    Must(board->ShowConfiguration());
    const auto actions = Report()["actions"];
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0]["action"], "RunCustomAction");
    EXPECT_EQ(actions[0]["argument"], "1");
    EXPECT_EQ(actions[0]["port"], "USB0");
    EXPECT_EQ(actions[0]["chain"], "board");
    EXPECT_EQ(actions[1]["action"], "ShowAboutDialog");
    EXPECT_EQ(actions[2]["action"], "ShowConfiguration");
}

TEST_F(Devices, TheImageBelongsToThePart) {
    os::HBITMAP image = nullptr, again = nullptr;
    // The bitmap belongs to the part, not to the device object. Two objects for TR2_CONTROLLER,
    // one placed and one loose, return the same handle.
    Must(PlacedDevice("TR2_CONTROLLER", 0, TChain::Board, 0)->GetImage(image));
    ASSERT_NE(image, nullptr);
    rtl::ComPtr<gorvik::INexusDevice> other;
    Must(Manager()->GetDevice(u"TR2_CONTROLLER", other.put()));
    Must(other->GetImage(again));
    EXPECT_EQ(again, image);
    os::BITMAP bitmap;
    // GetObject returns the number of bytes it filled, so a full BITMAP confirms the handle is a
    // live bitmap of 16 × 8 pixels.
    ASSERT_EQ(os::GetObject(image, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 16);
    EXPECT_EQ(bitmap.bmHeight, 8);
    Must(other->GetImage(again));
    // A part without an image succeeds with a null handle, which overwrites the earlier one.
    Must(PlacedDevice("KC2C64", 0, TChain::Hard, 1)->GetImage(image));
    EXPECT_EQ(image, nullptr);
}

} // namespace
