// The second-generation board's firmware programmer against the simulated JTAG library: the image
// in chunks of 5 %, the header most significant byte first and the ready marker last, the choice
// of the port and of the file, refused images, and a library failure in the middle of the image.
#include "CommandsTestSupport.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/RT_HostStatus.h"
#include "os/CommonDialogs.h"
#include "os/Modules.h"
#include "workbench/Manage_Commands_FirmwareProgrammer.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <zlib.h>

namespace workbenchtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using json = nlohmann::json;

// Two ports; USB0's soft chain holds a logic analyser and the processor, USB1's nothing.
constexpr const char* kBench = R"({
  "parts": [ { "name": "VRX4100A", "jtagId": "0x4100A", "processor": { "name": "VRX4100" } },
             { "name": "LAX8", "jtagId": "0x0800" } ],
  "ports": [ { "id": "USB0", "softChain": ["LAX8", "VRX4100A"] },
             { "id": "USB1", "softChain": [] } ]
})";

// Looks up a named export of the loaded OblenVaskor.dll module and casts it to the function type
// T. A missing export throws a runtime_error that names it, so a test fails loudly instead of
// calling through a null pointer.
template <class T> T LibraryExport(const char* name) {
    const auto function = reinterpret_cast<T>(os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), name));
    if (!function)
        throw std::runtime_error(std::string("the JTAG library stand-in has no ") + name);
    return function;
}

class FirmwareProgrammerTest : public CommandsTest {
protected:
    // The order matters. The library is installed and its bench loaded before the port scan, so
    // the scan finds USB0 and USB1. Only then is USB0 bound to scan index 0 and given the two soft
    // devices of its chain. The file dialog provider starts with no scripted answers and an empty
    // log, so each test sees only the dialogs it caused.
    FirmwareProgrammerTest() {
        InstallJTagLibrary();
        Call("OblenVaskorTest_LoadBenchText", kBench);
        rtl::CheckResult(gorvik::ScanJTagPorts());
        Board = AddLibraryPort("USB0", 0);
        AddSoft(Board, "LAX8");
        AddSoft(Board, "vrx4100a");
        os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({}));
        os::ClearFileDialogLog();
    }
    // Removing the provider keeps this fixture's scripted answers from reaching later tests.
    ~FirmwareProgrammerTest() override { os::SetFileDialogProvider(nullptr); }

    // Calls a test export that takes a text, an error buffer and the buffer's size, and asserts
    // that it returned 0; on failure the library's message is printed. Because this ASSERT sits
    // inside a void helper, a failure returns from this helper only, not from the calling test.
    void Call(const char* exportName, const std::string& text) {
        char message[512] = {};
        ASSERT_EQ(LibraryExport<oblenvaskor::TLoadBenchText>(exportName)(text.c_str(), message, sizeof message), 0)
            << message;
    }
    // Registers a live port under the id and binds it to the library port at that scan index. Here
    // USB0 goes with index 0 and USB1 with 1, following the bench's port list.
    ComPtr<devicestest::TPortDouble> AddLibraryPort(const std::string& id, int32_t index) {
        auto port = AddPort(id, gorvik::kPortKindLive);
        rtl::CheckResult(gorvik::GetJTagPort(index, port->JtagPort.put()));
        return port;
    }
    // The bytes at the address of the memory of the processor at that position of USB0's soft
    // chain; unwritten bytes read as 0.
    std::vector<uint8_t> Memory(uint64_t address, int32_t count, int32_t* written = nullptr, int32_t position = 1) {
        // The buffer is sized to count up front, so the returned vector always holds count bytes,
        // even when the library reports fewer read; that reported number comes out only through
        // written.
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        const int32_t n = LibraryExport<oblenvaskor::TReadMemory>("OblenVaskorTest_ReadMemory")(
            "USB0", 2, position, address, bytes.data(), count);
        if (written)
            *written = n;
        return bytes;
    }
    // Parses the library's JSON report afresh on each call; TakeWrites and ExpectNothingLeftBehind
    // both read from it.
    json Report() const { return json::parse(JTagLibraryReport()); }
    // The memory writes since the last call.
    json TakeWrites() {
        // memoryWrites grows over the whole test, and FWritesSeen counts the entries already
        // handed out, so each call returns only the new ones; with 30 recorded and 25 seen, it
        // returns the last 5.
        const json all = Report()["memoryWrites"];
        json taken = json::array();
        for (size_t i = FWritesSeen; i < all.size(); ++i)
            taken.push_back(all[i]);
        FWritesSeen = all.size();
        return taken;
    }
    // The sizes of the image writes among them.
    static std::vector<int32_t> ImageChunks(const json& writes) {
        // An entry counts as an image write when its address is at or above the image address. The
        // first test compares these chunks without the header and marker writes, so those writes
        // are expected below that address.
        std::vector<int32_t> chunks;
        for (const auto& write : writes)
            if (write["address"].get<uint64_t>() >= gorvik::kFirmwareImageAddress)
                chunks.push_back(write["count"].get<int32_t>());
        return chunks;
    }
    // Every write's address, in the order the library recorded them.
    static std::vector<uint64_t> Addresses(const json& writes) {
        std::vector<uint64_t> addresses;
        for (const auto& write : writes)
            addresses.push_back(write["address"].get<uint64_t>());
        return addresses;
    }
    // Byte i is the low eight bits of i * 7 + 3, e.g. 3, 10, 17, and so on up to 255 at i = 36,
    // then 6 at i = 37. Because 7 is odd, the sequence repeats only after 256 bytes, so a chunk
    // written at the wrong offset shows up as a mismatch.
    static std::string Pattern(size_t length) {
        std::string bytes(length, '\0');
        for (size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<char>(i * 7 + 3);
        return bytes;
    }
    // Checked after every download, failed ones included: no progress left active, the cursor
    // depth back at 0, and nothing left in the library's outstanding devices.
    void ExpectNothingLeftBehind() {
        EXPECT_FALSE(gorvik::HostProgress().ProgressActive);
        EXPECT_EQ(Host->Exports().CursorDepth, 0);
        EXPECT_THAT(Report()["devices"]["outstanding"], IsEmpty());
    }

    ComPtr<devicestest::TPortDouble> Board;

private:
    // Number of memoryWrites entries already returned by TakeWrites.
    size_t FWritesSeen = 0;
};

// Each chunk is 5 % of the length, rounded half to even, with the remainder as the last chunk. 19
// bytes give 0.95, rounded to 1, so 19 one-byte chunks. 30 give 1.5, rounded to 2, so 15 chunks.
// 50 give 2.5, rounded to 2, so 25 chunks. 41 give 2.05, so twenty chunks of 2 and one of 1.
TEST_F(FirmwareProgrammerTest, TheImageGoesInChunksOfFivePercentThenTheHeaderAndTheMarkerLast) {
    struct TCase {
        size_t Length;
        std::vector<int32_t> Chunks;
    };
    const TCase cases[] = {
        {19, std::vector<int32_t>(19, 1)},
        {100, std::vector<int32_t>(20, 5)},
        {1000, std::vector<int32_t>(20, 50)},
        {30, std::vector<int32_t>(15, 2)}, // 1.5 rounds to 2
        {50, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}}, // 2.5 to even
        {41, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}}, // the rest last
    };
    for (const TCase& c : cases) {
        const std::string image = Pattern(c.Length);
        // Each case writes a file of its own name, so no case reads another case's image.
        const std::string file = WriteFile("board" + std::to_string(c.Length) + ".bin", image);
        EXPECT_TRUE(gorvik::TFirmwareProgrammer().DownloadFirmwareImage(file, Board.get())) << c.Length;
        // Only this case's writes come back, because each earlier case's writes were taken during
        // that case.
        const json writes = TakeWrites();
        EXPECT_EQ(ImageChunks(writes), c.Chunks) << c.Length;
        const auto addresses = Addresses(writes);
        // Guards the end() - 3 below and keeps the first write apart from the last three.
        ASSERT_GE(addresses.size(), 4u);
        EXPECT_EQ(addresses.front(), gorvik::kFirmwareReadyAddress) << c.Length << ": the old marker is cleared first";
        EXPECT_THAT(std::vector<uint64_t>(addresses.end() - 3, addresses.end()),
                    ElementsAre(gorvik::kFirmwareCrcAddress, gorvik::kFirmwareLengthAddress,
                                gorvik::kFirmwareReadyAddress))
            << c.Length;
        // Reads the image back from chain position 1, Memory's default, where the processor sits
        // behind LAX8.
        const auto stored = Memory(gorvik::kFirmwareImageAddress, static_cast<int32_t>(c.Length));
        EXPECT_EQ(std::string(stored.begin(), stored.end()), image) << c.Length;
        // zlib's CRC-32 over the image bytes, started from 0 as zlib's API expects.
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(image.data()), static_cast<uInt>(image.size()));
        const uint32_t length = static_cast<uint32_t>(c.Length);
        // The 12 bytes from the ready address are the marker set to 0xFF in all four bytes, then
        // the CRC, then the length, each most significant byte first; length 100, for instance,
        // reads 00 00 00 64.
        EXPECT_EQ(Memory(gorvik::kFirmwareReadyAddress, 12),
                  (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, uint8_t(crc >> 24), uint8_t(crc >> 16),
                                        uint8_t(crc >> 8), uint8_t(crc), uint8_t(length >> 24),
                                        uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)}))
            << c.Length;
        ExpectNothingLeftBehind();
    }
    // TakeMessages runs once after the loop, so this covers every case: none produced a message.
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

// The elements are 32-bit, but only each low byte enters the CRC. 0x1031 contributes 0x31, the
// digit '1', so the third case gives the same 0xCBF43926 as the digit string. Empty input gives 0,
// and a single zero byte gives 0xD202EF8D.
TEST_F(FirmwareProgrammerTest, TheCrcIsTheStandardOneOverTheLowBytesOnly) {
    struct TCase {
        std::vector<uint32_t> Elements;
        uint32_t Crc;
    };
    const TCase cases[] = {
        {{}, 0},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xCBF43926}, // the check value of the standard
        {{0x1031, 0xFF32, 0xAB33, 0x0134, 0x35, 0x7736, 0x37, 0x38, 0xEE39}, 0xCBF43926},
        {{0}, 0xD202EF8D},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(gorvik::TFirmwareProgrammer::FirmwareImageCrc32(c.Elements), c.Crc) << c.Elements.size();
}

// Reaches memory the way the test builds it here: the device manager hands out the processor,
// which is bound to USB0's soft chain at position 1, behind LAX8 at position 0.
TEST_F(FirmwareProgrammerTest, HeaderWordsGoMostSignificantByteFirst) {
    rtl::ComPtr<gorvik::IDeviceManager> manager;
    rtl::CheckResult(gorvik::GetDeviceManager(manager.put()));
    rtl::ComPtr<gorvik::INexusDevice> processor;
    rtl::CheckResult(manager->GetDevice(u"VRX4100A", processor.put()));
    rtl::ComPtr<gorvik::IJTagChannel> chain;
    rtl::CheckResult(Board->JtagPort->GetSoftChain(chain.put()));
    rtl::CheckResult(processor->SetChain(chain.get()));
    rtl::CheckResult(processor->SetChainPosition(1));
    rtl::ComPtr<gorvik::IMemoryAccess> memory;
    rtl::CheckResult(processor->GetMemoryAccess(memory.put()));
    // 0x12345678 must land as 12 34 56 78 at the CRC address.
    gorvik::TFirmwareProgrammer::WriteFirmwareHeaderWord(memory.get(), gorvik::kFirmwareCrcAddress, 0x12345678);
    // The processor goes back to the manager before the read-back, so the library no longer holds
    // it as handed out.
    rtl::CheckResult(manager->ReleaseDevice(processor.get()));
    EXPECT_EQ(Memory(gorvik::kFirmwareCrcAddress, 4), (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

// The buffer holds the larger of the file size and 65536 elements, every one zero. 10 or 65535
// bytes still give 65536; 70000 bytes give 70000.
TEST_F(FirmwareProgrammerTest, TheImageBufferHoldsTheWholeFileAndAtLeast64KiB) {
    struct TCase {
        size_t FileBytes;
        size_t Elements;
    };
    const TCase cases[] = {{10, 65536}, {65535, 65536}, {65536, 65536}, {70000, 70000}};
    for (const TCase& c : cases) {
        const std::string file = WriteFile("image.bin", std::string(c.FileBytes, 'x'));
        // The same file name is rewritten for each case, with that case's size.
        const auto image = gorvik::TFirmwareProgrammer().AllocateImage(file);
        EXPECT_EQ(image.size(), c.Elements) << c.FileBytes;
        EXPECT_EQ(std::count(image.begin(), image.end(), 0u), static_cast<std::ptrdiff_t>(c.Elements)) << c.FileBytes;
    }
}

// k names the 0-based chunk that fails. The fault lets k + 1 WriteMemory calls pass (the marker
// clear and chunks 0 to k - 1) and breaks the next, so exactly k chunks arrive. With k = 0 none
// arrives; with k = 19, all but the last of the twenty 5-byte chunks of a 100-byte image.
TEST_F(FirmwareProgrammerTest, AFailureAtChunkKLeavesNoHeaderAndNoMarker) {
    for (int k : {0, 1, 7, 19}) {
        // The cleared marker is the first write, chunk k the (k + 2)-th.
        Call("OblenVaskorTest_InjectFault",
             R"({"call": "IMemoryAccess.WriteMemory", "count": 1, "after": )" + std::to_string(k + 1) + "}");
        const std::string file = WriteFile("board.bin", Pattern(100));
        // The library failure comes out of ProgramBoardFirmware as an exception.
        EXPECT_ANY_THROW(gorvik::ProgramBoardFirmware(file, Board.get())) << k;
        EXPECT_EQ(ImageChunks(TakeWrites()).size(), static_cast<size_t>(k)) << k;
        // All 12 header bytes stay 0: the marker was cleared and the CRC and length were never
        // written, so nothing marks the partial image as ready.
        EXPECT_EQ(Memory(gorvik::kFirmwareReadyAddress, 12), std::vector<uint8_t>(12, 0)) << k;
        // Even after the exception, progress, cursor and devices are all back to rest.
        ExpectNothingLeftBehind();
    }
}

// The first, complete programming leaves the marker at 0xFF, so an all-zero marker afterwards can
// only come from the clear at the start of the second programming.
TEST_F(FirmwareProgrammerTest, AMarkerLeftByAnEarlierProgrammingIsClearedBeforeTheImageIsWritten) {
    const std::string file = WriteFile("board.bin", Pattern(100));
    EXPECT_TRUE(gorvik::TFirmwareProgrammer().DownloadFirmwareImage(file, Board.get()));
    ASSERT_EQ(Memory(gorvik::kFirmwareReadyAddress, 4), std::vector<uint8_t>(4, 0xFF));
    TakeWrites();
    // The next programming breaks off at its third image chunk: half an image, never marked ready.
    Call("OblenVaskorTest_InjectFault", R"({"call": "IMemoryAccess.WriteMemory", "count": 1, "after": 3})");
    EXPECT_ANY_THROW(gorvik::ProgramBoardFirmware(WriteFile("next.bin", Pattern(60)), Board.get()));
    EXPECT_EQ(ImageChunks(TakeWrites()).size(), 2u);
    EXPECT_EQ(Memory(gorvik::kFirmwareReadyAddress, 4), std::vector<uint8_t>(4, 0));
    ExpectNothingLeftBehind();
}

// The limit case is one byte over kMaxFirmwareImageBytes. Each refusal comes before the marker
// clear, so not a single write is recorded.
TEST_F(FirmwareProgrammerTest, EmptyAndOversizedImagesAreRefusedBeforeAnythingIsWritten) {
    const std::string empty = WriteFile("empty.bin", "");
    const std::string blank = WriteFile("blank.hex", ":00000001FF\n"); // records, but no data
    const std::string large = WriteFile("large.bin", std::string(gorvik::kMaxFirmwareImageBytes + 1, 'x'));
    for (const std::string& file : {empty, blank, large}) {
        // DownloadFirmwareImage returns true for these refused images as well; the refusal shows
        // only in the messages.
        EXPECT_TRUE(gorvik::TFirmwareProgrammer().DownloadFirmwareImage(file, Board.get())) << file;
        EXPECT_THAT(TakeWrites(), IsEmpty()) << file;
        ExpectNothingLeftBehind();
    }
    // One message per refused file, in the loop's order.
    EXPECT_THAT(TakeMessages(),
                ElementsAre("Error: The firmware image '" + empty + "' is empty; nothing was written.",
                            "Error: The firmware image '" + blank + "' is empty; nothing was written.",
                            "Error: The firmware image '" + large + "' is larger than 16777204 bytes; nothing "
                                                                    "was written."));
}

// A refused HEX file is read once and reported once, with its name and the line at fault; the
// loader's own dialogs stay away.
TEST_F(FirmwareProgrammerTest, ARefusedHexFileIsReportedOnceWithItsLine) {
    // Before and After frame the file name, because the full path comes from WriteFile.
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Before, After; // the report around the file's name
    };
    const TCase cases[] = {
        {"bad.hex", ":0400000001020304F2\n:0400000001020304F3\n:00000001FF\n0400000001020304F2\n",
         "Error: The firmware file '", "' has an error in line 2: no valid record (lines with errors: 2); nothing was written."},
        // The extended linear address puts the record at 16 MiB, past the window.
        {"far.hex", ":020000040100F9\n:0400000001020304F2\n:00000001FF\n",
         "Error: The firmware image '", "' is larger than 16777204 bytes; nothing was written."},
        // Beyond the largest image any loader fills.
        {"farther.hex", ":020000040400F6\n:0400000001020304F2\n:00000001FF\n",
         "Error: The firmware image '", "' is larger than 16777204 bytes; nothing was written."},
    };
    for (const TCase& c : cases) {
        const std::string file = WriteFile(c.Name, c.Text);
        EXPECT_TRUE(gorvik::TFirmwareProgrammer().DownloadFirmwareImage(file, Board.get())) << c.Name;
        // Exactly one message per file, so the file is reported once.
        EXPECT_THAT(TakeMessages(), ElementsAre(c.Before + file + c.After)) << c.Name;
        EXPECT_THAT(TakeWrites(), IsEmpty()) << c.Name;
        ExpectNothingLeftBehind();
    }
    // A path that was never written: it gets its own not-found message and causes no writes.
    const std::string missing = Temp / "missing.hex";
    EXPECT_TRUE(gorvik::TFirmwareProgrammer().DownloadFirmwareImage(missing, Board.get()));
    EXPECT_THAT(TakeMessages(),
                ElementsAre("Error: The firmware file '" + missing + "' was not found; nothing was written."));
    EXPECT_THAT(TakeWrites(), IsEmpty());
}

// A HEX image above the first 64 KiB grows the buffer in the same single pass.
TEST_F(FirmwareProgrammerTest, AHexImageBeyond64KiBIsLoadedInOnePass) {
    // Segment 0x1000 puts the record at 0x10000, the first byte past the cleared 64 KiB.
    const std::string file =
        WriteFile("high.hex", ":0400000001020304F2\n:020000021000EC\n:0400000005060708E2\n:00000001FF\n");
    // The image spans 0x10000 + 4 bytes, so the length word reads 00 01 00 04 (65540), with the
    // second record's bytes at offset 0x10000.
    EXPECT_TRUE(gorvik::TFirmwareProgrammer().DownloadFirmwareImage(file, Board.get()));
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(Memory(gorvik::kFirmwareImageAddress + 0x10000, 4), (std::vector<uint8_t>{5, 6, 7, 8}));
    EXPECT_EQ(Memory(gorvik::kFirmwareLengthAddress, 4), (std::vector<uint8_t>{0, 1, 0, 4}));
    ExpectNothingLeftBehind();
}

// With neither a file nor a port, the programmer opens one file dialog per processor on the chain
// and programs only the processors whose dialog was answered.
TEST_F(FirmwareProgrammerTest, WithoutAFileAnExistingHexFileIsAskedForEachProcessor) {
    const std::string file = WriteFile("chosen.hex", ":0400000001020304F2\n:00000001FF\n");
    // Two processors on the chain: one dialog each; the second is cancelled.
    Call("OblenVaskorTest_Apply", R"({"port": "USB0", "chain": "soft", "devices": ["VRX4100A", "VRX4100A"]})");
    // The answers are used in order: the first dialog gets the file, the second is cancelled.
    os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{true, {file}, 0}, {false, {}, 0}}));
    gorvik::ProgramBoardFirmware("", nullptr);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    const auto dialogs = os::GetFileDialogLog();
    ASSERT_EQ(dialogs.size(), 2u);
    // The first dialog is an open dialog, starts in the system folder, filters to .hex files and
    // requires the file to exist.
    EXPECT_FALSE(dialogs[0].Save);
    EXPECT_EQ(dialogs[0].Title, "Choose TR2 firmware hex file");
    EXPECT_EQ(dialogs[0].InitialFolder, gorvik::GetSystemFolder());
    EXPECT_THAT(dialogs[0].Filters, ElementsAre(std::pair<std::string, std::string>("Hex Files (*.hex)", "*.hex")));
    EXPECT_NE(dialogs[0].Flags & os::OFN_FILEMUSTEXIST, 0u);
    const json writes = TakeWrites();
    // The 4-byte image goes as four 1-byte chunks, so a 5 % share below one byte (0.2 here) is
    // still written one byte at a time.
    EXPECT_EQ(ImageChunks(writes), std::vector<int32_t>(4, 1));
    // Every write went to position 0; the processor whose dialog was cancelled got none.
    for (const auto& write : writes)
        EXPECT_EQ(write["position"], 0);
    EXPECT_EQ(Memory(gorvik::kFirmwareImageAddress, 4, nullptr, 0), (std::vector<uint8_t>{1, 2, 3, 4}));
    ExpectNothingLeftBehind();

    // A file in the call: no dialog, and both processors are written.
    os::ClearFileDialogLog();
    // Given a file and USB0, both processors are programmed: 8 one-byte chunks, 4 per processor.
    gorvik::ProgramBoardFirmware(file, Board.get());
    EXPECT_THAT(os::GetFileDialogLog(), IsEmpty());
    EXPECT_EQ(ImageChunks(TakeWrites()), std::vector<int32_t>(8, 1));
    EXPECT_EQ(Memory(gorvik::kFirmwareImageAddress, 4, nullptr, 1), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

// Each loop pass undoes its arrangement afterwards, restoring the connection, the library port and
// the two-device chain, so each case meets only its own fault.
TEST_F(FirmwareProgrammerTest, ThePortMustAnswerAndHoldTheProcessor) {
    const std::string file = WriteFile("board.bin", Pattern(20));
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
    };
    auto other = AddLibraryPort("USB1", 1);
    const TCase cases[] = {
        {"no answer", [&] { Board->Connected = false; }},
        {"no library port", [&] { Board->JtagPort = nullptr; }},
        {"no processor on the chain",
         [&] { Call("OblenVaskorTest_Apply", R"({"port": "USB0", "chain": "soft", "devices": ["LAX8"]})"); }},
    };
    for (const TCase& c : cases) {
        // Kept so that the "no library port" case can be put back.
        const auto keptPort = Board->JtagPort;
        c.Arrange();
        // These failures come out as the one generic message, not as an exception, and write
        // nothing.
        gorvik::ProgramBoardFirmware(file, Board.get());
        EXPECT_THAT(TakeMessages(), ElementsAre("Error: Failed to program firmware.")) << c.Name;
        EXPECT_THAT(TakeWrites(), IsEmpty()) << c.Name;
        Board->Connected = true;
        Board->JtagPort = keptPort;
        Call("OblenVaskorTest_Apply", R"({"port": "USB0", "chain": "soft", "devices": ["LAX8", "VRX4100A"]})");
    }
    // USB1's chain is empty in the bench, so programming through it fails the same way.
    gorvik::ProgramBoardFirmware(file, other.get());
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Failed to program firmware."));
}

// Only ports with a library port are searched. The stored USB7 lists a processor but is ignored,
// so the first call finds USB0 alone and writes its 20-byte image in 20 one-byte chunks.
TEST_F(FirmwareProgrammerTest, WithoutAPortExactlyOnePortMustHoldTheProcessor) {
    const std::string file = WriteFile("board.bin", Pattern(20));
    auto other = AddLibraryPort("USB1", 1);
    auto stored = AddPort("USB7", gorvik::kPortKindStored); // no library port: never counted
    AddSoft(stored, "VRX4100A");
    gorvik::ProgramBoardFirmware(file, nullptr);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    EXPECT_EQ(ImageChunks(TakeWrites()).size(), 20u);

    // Once USB1 also lists the processor, two ports qualify, and the call refuses before any
    // write.
    AddSoft(other, "VRX4100A");
    EXPECT_EQ(gorvik::TFirmwareProgrammer().FindProcessorPorts().size(), 2u);
    gorvik::ProgramBoardFirmware(file, nullptr);
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Multiple treskels detected.\r\nMake sure only one treskel is "
                                            "connected before programming firmware."));
    EXPECT_THAT(TakeWrites(), IsEmpty());

    // With the processor listed nowhere, the error names it as missing from the soft chain.
    Board->SoftDevices.clear();
    other->SoftDevices.clear();
    gorvik::ProgramBoardFirmware(file, nullptr);
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: Could not find VRX4100 processor on soft chain."));
}

} // namespace
} // namespace workbenchtest
