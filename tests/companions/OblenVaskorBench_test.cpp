// The bench description: the example bench, the default bench file, and malformed descriptions
// refused with a message that names the place.
#include "OblenVaskorTestSupport.h"
#include "common/TestPaths.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace companionstest;
namespace fs = std::filesystem;

class BenchDescription : public OblenVaskorTest {};

// The example bench is read from the checkout's examples folder, and the chains are compared in
// the order the library reports them, so the order of each expected list matters as much as its
// contents.
TEST_F(BenchDescription, ExampleBenchHasABoardAnFpgaACpldAndTheSoftCores) {
    char message[1024] = {};
    const std::string example = gorvik::test::TestPath("GORVIK_EXAMPLES") + "/bench/hardware.json";
    // A non-zero result means the file was refused, and the reason written into message is printed
    // with the failure.
    ASSERT_EQ(Lib().LoadBenchFile(example.c_str(), message, sizeof message), 0) << message;
    Scan();
    ASSERT_EQ(PortCount(), 1);
    auto port = Port(0);
    EXPECT_EQ(Names(Chain(port.get(), TChain::Board).get()), (std::vector<std::string>{"TR2_CONTROLLER"}));
    EXPECT_EQ(Names(Chain(port.get(), TChain::Hard).get()),
              (std::vector<std::string>{"KL3S400-4FG320C", "KC2C64-VQ44"}));
    EXPECT_EQ(Names(Chain(port.get(), TChain::Soft).get()),
              (std::vector<std::string>{"VRX4100A", "NXMEM_SP32K", "NXMEM_DP8K", "CLKGEN_PLL", "LAX8"}));
    uint32_t id = 0;
    // ChainDevice picks position 0 of the board chain, the only device the earlier check allows
    // there.
    Must(ChainDevice(Chain(port.get(), TChain::Board).get(), 0)->GetJTagId(id));
    EXPECT_EQ(id, 0x1A473u) << "the second-generation desktop board's controller";
}

struct TMalformed {
    const char* Text;
    const char* Message;
};

// Each case pairs a description with the start of the message it must get; only the start is
// checked, so the first case leaves the column and the rest of the syntax error open.
TEST_F(BenchDescription, MalformedDescriptionsAreRefusedNamingThePlace) {
    const TMalformed cases[] = {
        {"{\n  \"parts\": [\n    { \"name\": \"A\", }\n  ]\n}", "bench: line 3, column"},
        {R"({"ports": [{"id": "P", "hardchain": []}]})", R"(bench: ports[0]: unknown key "hardchain")"},
        {R"({"parts": [{"name": "A"}]})", R"(bench: parts[0]: "jtagId" is missing)"},
        {R"({"parts": [{"name": "A", "jtagId": "12"}]})", "bench: parts[0].jtagId: expected a JTAG id"},
        {R"({"parts": [{"name": "A", "jtagId": 1}, {"name": "a", "jtagId": 3}]})",
         R"(bench: parts[1].name: the part "a" is described twice)"},
        {R"({"ports": [{"id": "P", "softChain": ["NOPE"]}]})",
         R"(bench: ports[0].softChain[0]: no part named "NOPE" in the catalogue)"},
        {R"({"ports": [{"id": "P", "hardChain": [{"id": 3, "state": "Broken"}]}]})",
         R"(bench: ports[0].hardChain[0].state: "Broken" is no programming state)"},
        {R"({"ports": [{"id": "P"}, {"id": "p"}]})", R"(bench: ports[1].id: the port "p" is described twice)"},
        {R"({"defaultDevice": "NOPE"})", R"(bench: defaultDevice: no part named "NOPE" in the catalogue)"},
        {R"({"ports": [{"id": "P"}], "changes": [{"onRescan": 1, "port": "P", "devices": []}]})",
         R"(bench: changes[0]: "chain" is missing)"},
        {R"({"changes": [{"onPortScan": 1, "port": "Q", "remove": true}]})",
         R"(bench: changes[0].port: no port "Q" on the bench)"},
        {R"({"ports": [{"id": "P"}], "changes": [{"port": "P", "remove": true}]})",
         R"(bench: changes[0]: needs exactly one of "onRescan" and "onPortScan")"},
        {R"({"faults": [{"call": "INexusDevice.Explode"}]})",
         R"(bench: faults[0].call: "INexusDevice.Explode" is no operation of the library)"},
        {R"({"faults": [{"call": "INexusDevice.ProgramFromFile", "effect": "refuse"}]})",
         "bench: faults[0].effect: only an operation that answers true or false can refuse"},
        {R"({"faults": [{"program": "A", "failAtStep": 11}]})",
         "bench: faults[0].failAtStep: expected a number from 1 to 10, found 11"},
    };
    for (const TMalformed& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string message = RefusedBench(c.Text);
        // The assertion stops at the first accepted description, since comparing an empty message
        // would say nothing more.
        ASSERT_FALSE(message.empty()) << "the description was taken";
        // With position 0, rfind can only match at the start of the message, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind(c.Message, 0), 0u) << message;
    }
}

// The state is refused by name with the known names listed: "Read-Protected" with a hyphen is not
// "Read Protected"; a number is refused by range, 6 being one past the highest state, 5.
TEST_F(BenchDescription, AnUnknownProgrammingStateListsTheKnownOnes) {
    const std::string misnamed =
        R"({"ports": [{"id": "P", "hardChain": [{"id": 3, "state": "Read-Protected"}]}]})";
    EXPECT_EQ(RefusedBench(misnamed),
              R"(bench: ports[0].hardChain[0].state: "Read-Protected" is no programming state ("Unknown", )"
              R"("Reset", "Programmed", "Read Protected", "Write Protected", "R/W Protected"))");
    EXPECT_EQ(RefusedBench(R"({"ports": [{"id": "P", "hardChain": [{"id": 3, "state": 6}]}]})"),
              "bench: ports[0].hardChain[0].state: expected a number from 0 to 5, found 6");
}

TEST_F(BenchDescription, NumbersOutOfRangeAndDeepNestingAreRefusedAtEveryEntry) {
    // deep nests 100000 arrays, justDeepEnough nests exactly 64, and tooDeep wraps one more array
    // around it for 65, one level over the bound.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string justDeepEnough = std::string(64, '[') + std::string(64, ']');
    const std::string tooDeep = "[" + justDeepEnough + "]";
    const std::string nestingMessage = "objects and arrays nested deeper than 64 levels";
    const struct {
        std::string Text;
        std::string Message;
    } cases[] = {
        {"1e400", "not valid JSON (number overflow parsing '1e400')"},
        {R"({"faults": [{"count": -1e400}]})", "not valid JSON (number overflow parsing '-1e400')"},
        {deep, nestingMessage},
        {tooDeep, nestingMessage},
    };
    // A working bench goes in first, so the end of the test can show that no refused text replaced
    // it.
    LoadBench("bench_basic.json");
    char message[1024] = {};
    for (const auto& c : cases) {
        // Only the first 40 characters go into the trace, because the deep case is 200000
        // characters long.
        SCOPED_TRACE(c.Text.substr(0, 40));
        EXPECT_EQ(RefusedBench(c.Text), "bench: " + c.Message);
        // Each text is also checked through the two test-interface entries; both answer -1 and
        // give the same reason, prefixed "fault: " or "change: " instead of "bench: ".
        EXPECT_EQ(Lib().InjectFault(c.Text.c_str(), message, sizeof message), -1);
        EXPECT_EQ(std::string(message), "fault: " + c.Message);
        EXPECT_EQ(Lib().Apply(c.Text.c_str(), message, sizeof message), -1);
        EXPECT_EQ(std::string(message), "change: " + c.Message);
    }
    // The bound itself is no error of the syntax: the description is refused for what it holds.
    EXPECT_EQ(RefusedBench(justDeepEnough), "bench: expected an object");
    Scan();
    EXPECT_EQ(PortCount(), 2) << "the basic bench is still in place";
}

TEST_F(BenchDescription, AMalformedFileNamesTheFileAndLeavesTheBenchAsItWas) {
    LoadBench("bench_basic.json");
    char message[1024] = {};
    // A description read from a file is prefixed with the file's path instead of "bench:", and a
    // bad hexadecimal id is reported together with the accepted forms and the text found.
    const std::string file = Fixture("bench_malformed.json");
    ASSERT_EQ(Lib().LoadBenchFile(file.c_str(), message, sizeof message), -1);
    EXPECT_EQ(std::string(message),
              file + ": ports[0].hardChain[1].id: expected a JTAG id (a number or a hexadecimal text such as "
                     "\"0x0141C093\"), found \"0x0141436G\"");
    const std::string missing = Fixture("no_such_bench.json");
    // A file that does not exist is refused too, with its name somewhere in the message.
    ASSERT_EQ(Lib().LoadBenchFile(missing.c_str(), message, sizeof message), -1);
    EXPECT_NE(std::string(message).find("no_such_bench.json"), std::string::npos) << message;
    Scan();
    EXPECT_EQ(PortCount(), 2) << "the basic bench is still in place";
}

// Changes and faults are checked against the loaded bench: an unknown port, a position past the
// end of a chain, a delayed trigger in a change applied at once, and a count outside 1 to 1000000
// are all refused with -1.
TEST_F(BenchDescription, ChangesAndFaultsOfTheTestInterfaceAreCheckedToo) {
    LoadBench("bench_basic.json");
    char message[1024] = {};
    EXPECT_EQ(Lib().Apply(R"({"port": "USB9", "connected": false})", message, sizeof message), -1);
    EXPECT_EQ(std::string(message), R"(change: no port "USB9" on the bench)");
    EXPECT_EQ(Lib().Apply(R"({"port": "USB0", "chain": "hard", "position": 5, "device": {"state": 2}})", message,
                          sizeof message),
              -1);
    EXPECT_EQ(std::string(message), R"(change: the hard chain of "USB0" has no device 5)");
    EXPECT_EQ(Lib().Apply(R"({"onRescan": 1, "port": "USB0", "chain": "hard", "devices": []})", message,
                          sizeof message),
              -1);
    EXPECT_EQ(std::string(message), R"(change: a change applied at once has no "onRescan" or "onPortScan")");
    EXPECT_EQ(Lib().InjectFault(R"({"call": "ScanJTagPorts", "count": 0})", message, sizeof message), -1);
    EXPECT_EQ(std::string(message), "fault: count: expected a number from 1 to 1000000, found 0");
}

// A copy of the library in a folder of its own is a library of its own: its bench comes from its
// default file when it is first used.
class DefaultBenchFile : public ::testing::Test {
protected:
    // Each test gets a new folder, named by process id and a counter, because dlopen of a path
    // already loaded hands back the same library instead of a fresh one.
    void SetUp() override {
        // A folder never used before: a path loaded once stays bound to its first library.
        static int copies = 0;
        FFolder = fs::path(::testing::TempDir()) /
                  ("oblenvaskor_" + std::to_string(getpid()) + "_" + std::to_string(++copies));
        // Leftovers of an earlier run with the same process id are cleared, since copy_file fails
        // when the target already exists.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
        fs::copy_file(gorvik::test::TestPath("GORVIK_OBLENVASKOR"), FFolder / "OblenVaskor.so");
    }
    void TearDown() override {
        // GORVIK_BENCH is unset here so that a file named by one test is not read by the copies of
        // later tests.
        unsetenv("GORVIK_BENCH");
        fs::remove_all(FFolder);
    }
    // Loads the copy (never unloaded: its objects may still be alive).
    TOblenVaskor LoadCopy() {
        // RTLD_LOCAL keeps the copy's symbols out of the global scope, so they do not mix with the
        // library the other tests use; RTLD_NOW makes missing symbols fail here rather than at the
        // first call.
        void* handle = dlopen((FFolder / "OblenVaskor.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            throw std::runtime_error(dlerror());
        // The wrapper is built from the os layer's module handle, so the os layer has to find the
        // copy by the same path.
        os::HMODULE module = os::GetModuleHandle((FFolder / "OblenVaskor.so").c_str());
        if (!module)
            throw std::runtime_error("the module loader does not see the copy");
        return TOblenVaskor(module);
    }
    static int32_t ScannedPorts(const TOblenVaskor& library) {
        Must(library.ScanJTagPorts(), "ScanJTagPorts");
        // The count starts at -1, so a call that writes nothing cannot pass for an empty bench.
        int32_t count = -1;
        Must(library.GetJTagPortCount(&count));
        return count;
    }

    fs::path FFolder;
};

TEST_F(DefaultBenchFile, TheBenchBesideTheLibraryIsRead) {
    // hardware.json beside the copy is the default bench; bench_basic has two ports.
    fs::copy_file(Fixture("bench_basic.json"), FFolder / "hardware.json");
    EXPECT_EQ(ScannedPorts(LoadCopy()), 2);
}

// A missing default file is not an error: the scan succeeds and finds no ports.
TEST_F(DefaultBenchFile, WithoutABenchFileThereAreNoPorts) { EXPECT_EQ(ScannedPorts(LoadCopy()), 0); }

TEST_F(DefaultBenchFile, TheEnvironmentNamesAnotherFileWhoseFaultsTheScanReports) {
    fs::copy_file(Fixture("bench_basic.json"), FFolder / "hardware.json");
    // The variable is set before the copy is loaded, since its bench is read when it is first
    // used.
    setenv("GORVIK_BENCH", Fixture("bench_malformed.json").c_str(), 1);
    const TOblenVaskor library = LoadCopy();
    // The scan fails and reports the named file's fault; the count of 0 after it shows that the
    // valid hardware.json beside the copy is not read in its place.
    EXPECT_NE(library.ScanJTagPorts(), rtl::S_OK);
    const std::string message = LastError();
    EXPECT_NE(message.find("bench_malformed.json: ports[0].hardChain[1].id"), std::string::npos) << message;
    int32_t count = -1;
    Must(library.GetJTagPortCount(&count));
    EXPECT_EQ(count, 0);
}

} // namespace
