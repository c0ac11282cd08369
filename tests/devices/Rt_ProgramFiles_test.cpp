/*
 * Tests the loaders that fill a program image of 32-bit cells, one byte per cell, from Intel HEX,
 * ELF and raw binary files, and the size pass that reports how many cells a file needs. Every
 * image handed to a loader is followed by sentinel cells, so a write beyond its size shows up. The
 * HEX loader is checked against fixtures, against ReferenceHexLoad (a plain reading of random and
 * damaged text), and against itself fed in small pieces. ELF files are built by TElfBuilder, whose
 * knobs break them in chosen ways. Edge tests place one byte at the last cell of an image and one
 * cell past it, in each format. Messages are compared word for word through TakeMessages.
 */
#include "devices/RTL/Rt_ProgramFiles.h"

#include "common/DeviceTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <map>
#include <random>
#include <ostream>
#include <string>
#include <vector>

using namespace gorvik;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Any cell past the image that no longer holds this value was written by a load.
constexpr uint32_t kSentinel = 0xDEADBEEF;

// An image of `cells` cells handed to the loader, followed by sentinel cells that no load may touch.
struct TGuardedImage {
    // All cells, guard included, start as the sentinel; Image hands the loader only the first Size
    // cells.
    explicit TGuardedImage(size_t cells, size_t guard = 64) : Cells(cells + guard, kSentinel), Size(cells) {}
    TProgramImage Image() { return TProgramImage(Cells.data(), Size); }
    // Checks only the guard; the cells inside the image are checked by each test.
    bool GuardIntact() const {
        for (size_t i = Size; i < Cells.size(); ++i)
            if (Cells[i] != kSentinel)
                return false;
        return true;
    }
    std::vector<uint32_t> Cells;
    size_t Size;
};

struct TLoadResult {
    // Size and Errors start at -1, so a loader that never sets them is noticed.
    bool Ok = false;
    int32_t Size = -1;
    int32_t Errors = -1;
};

// LoadProgramFile chooses the format from the file; a ".hex" extension wins over the content.
TLoadResult Load(const std::string& fileName, TProgramImage image, bool sizeOnly = false) {
    TLoadResult result;
    result.Ok = LoadProgramFile(fileName, image, result.Size, result.Errors, sizeOnly);
    return result;
}

class ProgramFilesTest : public devicestest::DevicesTest {};

// ---- Intel HEX -----------------------------------------------------------------------------------

struct THexCase {
    const char* Fixture;
    bool Ok;
    int32_t Size;
    int32_t Errors;
    std::map<size_t, uint32_t> Cells; // cells to check; every other cell below Size must be 0
    std::vector<std::string> Messages;
};

void PrintTo(const THexCase& c, std::ostream* os) {
    *os << c.Fixture << (c.Ok ? " loads" : " fails") << ", size " << c.Size << ", " << c.Errors << " errors";
}

class HexLoadTest : public ProgramFilesTest, public ::testing::WithParamInterface<THexCase> {};

// Loads each fixture into a 70000-cell image and checks the result, every cell below Size, the
// messages and the guard, then checks that the size pass agrees.
TEST_P(HexLoadTest, FillsTheImageAndReportsErrors) {
    const THexCase& c = GetParam();
    const std::string file = devicestest::Fixture(c.Fixture);
    // The loader clears the first 65536 cells; the caller has zeroed the rest.
    TGuardedImage image(70000);
    // 0x77 in the first 65536 cells shows whether the loader clears them; the cells above are
    // zeroed here, as a caller would.
    std::fill(image.Cells.begin(), image.Cells.begin() + 65536, 0x77u);
    std::fill(image.Cells.begin() + 65536, image.Cells.begin() + 70000, 0u);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_EQ(result.Ok, c.Ok);
    EXPECT_EQ(result.Size, c.Size);
    EXPECT_EQ(result.Errors, c.Errors);
    for (size_t i = 0; i < static_cast<size_t>(c.Size); ++i) {
        const auto expected = c.Cells.find(i);
        EXPECT_EQ(image.Cells[i], expected == c.Cells.end() ? 0u : expected->second) << "cell " << i;
    }
    EXPECT_EQ(TakeMessages(), c.Messages);
    EXPECT_TRUE(image.GuardIntact());
    // The size pass reads the records as the load does; a failing file has no size.
    EXPECT_EQ(GetProgramFileSize(file), c.Ok ? c.Size : 0);
}

// The summary separates its two parts with "\r\r" and five spaces; errors.hex has three bad lines.
const std::string kErrorsSummary = "Error: Errors Found When Loading Hex File: errors.hex\r\r     Lines With Errors: 3";

// In errors.hex the valid record at 48 is still applied, so Size is 49 despite the failure. In
// highbase.hex the only data record is refused, so Size stays 0.
INSTANTIATE_TEST_SUITE_P(
    Records, HexLoadTest,
    ::testing::Values(
        THexCase{"good.hex", true, 20, 0, {{16, 1}, {17, 2}, {18, 3}, {19, 4}}, {}},
        THexCase{"extended.hex", true, 65556, 0, {{65552, 1}, {65553, 2}, {65554, 3}, {65555, 4}}, {}},
        // A bad checksum, a line without ":" and an empty line: one message for the first, the
        // valid records applied.
        THexCase{"errors.hex",
                 false,
                 49,
                 3,
                 {{16, 1}, {17, 2}, {18, 3}, {19, 4}, {48, 7}},
                 {"Error: Hex File Error : Line 2", kErrorsSummary}},
        // An extended segment address of 0x1000 puts the data at 0x10000 onwards.
        THexCase{"segment.hex", true, 65554, 0, {{65552, 9}, {65553, 9}}, {}},
        // Segment and linear addresses each replace the base the other set.
        THexCase{"segments.hex",
                 true,
                 0x10101,
                 0,
                 {{0x20, 0x21}, {0x21, 0x22}, {0x10100, 0x31}, {2, 0x41}},
                 {}},
        // The size is the highest address, not the last record's.
        THexCase{"descending.hex", true, 0x32, 0, {{0x30, 5}, {0x31, 6}, {0x10, 7}}, {}},
        // Records after the end-of-file record still count; a later byte overwrites.
        THexCase{"overwrite.hex", true, 2, 0, {{0, 1}, {1, 0xAA}}, {}},
        THexCase{"truncated.hex",
                 false,
                 4,
                 1,
                 {{0, 1}, {1, 2}, {2, 3}, {3, 4}},
                 {"Error: Hex File Error : Line 2",
                  "Error: Errors Found When Loading Hex File: truncated.hex\r\r     Lines With Errors: 1"}},
        // A line longer than 255 characters is cut and fails its checksum.
        THexCase{"longline.hex",
                 false,
                 0x201,
                 1,
                 {{0x200, 0x55}},
                 {"Error: Hex File Error : Line 2",
                  "Error: Errors Found When Loading Hex File: longline.hex\r\r     Lines With Errors: 1"}},
        // Data at 0x80000000 needs more than the largest image and is refused.
        THexCase{"highbase.hex",
                 false,
                 0,
                 1,
                 {},
                 {"Error: Hex File Error : Line 2 : address 0x80000000 lies beyond the largest program image "
                  "(67108864 bytes)",
                  "Error: Errors Found When Loading Hex File: highbase.hex\r\r     Lines With Errors: 1"}}),
    [](const auto& info) { return std::string(rtl::ChangeFileExt(info.param.Fixture, "")); });

TEST_F(ProgramFilesTest, HexSizePassWritesNothingAndAgreesWithTheLoad) {
    EXPECT_EQ(GetProgramFileSize(devicestest::Fixture("good.hex")), 20);
    EXPECT_EQ(GetProgramFileSize(devicestest::Fixture("extended.hex")), 65556);
    // The image has only 8 cells, yet the size-only load reports 20 and writes nothing, so the
    // size pass does not depend on the image's size.
    TGuardedImage image(8, 8);
    const TLoadResult result = Load(devicestest::Fixture("good.hex"), image.Image(), true);
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Size, 20);
    EXPECT_THAT(image.Cells, ::testing::Each(kSentinel));
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(ProgramFilesTest, HexSizePassOfARefusedFileIsZero) {
    // A refused file sizes as 0, and the size pass still shows the reason and the summary.
    EXPECT_EQ(GetProgramFileSize(devicestest::Fixture("highbase.hex")), 0);
    EXPECT_EQ(TakeMessages().size(), 2u);
}

TEST_F(ProgramFilesTest, HexDataBeyondTheImageIsRefusedWithoutWritingPastIt) {
    // The file grew between the size pass and the load: the image holds 16 cells only.
    TGuardedImage image(16);
    // good.hex writes cells 16 to 19 and needs 20: with 16 cells the record is refused whole, Size
    // stays 0 and one error is counted.
    const TLoadResult result = Load(devicestest::Fixture("good.hex"), image.Image());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Size, 0);
    EXPECT_EQ(result.Errors, 1);
    EXPECT_TRUE(image.GuardIntact());
    EXPECT_THAT(image.Cells, ::testing::Contains(kSentinel));
    EXPECT_THAT(TakeMessages(),
                ElementsAre("Error: Hex File Error : Line 1 : address 0x00000010 lies beyond the program image (16 "
                            "bytes)",
                            "Error: Errors Found When Loading Hex File: good.hex\r\r     Lines With Errors: 1"));
}

TEST_F(ProgramFilesTest, MissingHexFileIsReportedByName) {
    // The not-found message names the full path; the summary names only the file name, with 0
    // lines.
    const std::string file = Temp / "absent.HEX";
    TGuardedImage image(16);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Size, 0);
    EXPECT_THAT(TakeMessages(),
                ElementsAre("Error: File " + file + " Not Found",
                            "Error: Errors Found When Loading Hex File: absent.HEX\r\r     Lines With Errors: 0"));
}

TEST_F(ProgramFilesTest, HexLoadWithoutImageReadsNothing) {
    // An empty image outside a size-only load reads no line, so no error is counted, and the load
    // still fails.
    const TLoadResult result = Load(devicestest::Fixture("errors.hex"), TProgramImage());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Errors, 0);
}

TEST_F(ProgramFilesTest, TheHexExtensionDecidesOverTheContent) {
    // ELF bytes in a ".hex" file are read as HEX, and the first line fails.
    const std::string file = WriteFile("program.hex", std::string("\x7f" "ELF", 4) + std::string(60, '\0'));
    TGuardedImage image(16);
    EXPECT_FALSE(Load(file, image.Image()).Ok);
    EXPECT_EQ(TakeMessages().front(), "Error: Hex File Error : Line 1");
}

TEST(HexRecordTest, ParsesPiecesAndChecksTheSum) {
    THexRecord record;
    // Count 04, address 0010, type 00, data 01 02 03 04: the bytes sum to 0x1E, and 0x100 - 0x1E =
    // 0xE2 is the checksum. E3 fails; ":00000001" lacks its checksum byte; a line without ":"
    // fails.
    ASSERT_TRUE(record.Parse(":0400100001020304E2"));
    EXPECT_EQ(record.ByteCount, 4);
    EXPECT_EQ(record.Address, 0x10);
    EXPECT_EQ(record.RecordType, 0);
    EXPECT_EQ(record.Data[3], 4);
    EXPECT_TRUE(record.Parse(":0400100001020304e2")) << "digits of either case";
    EXPECT_FALSE(record.Parse(":0400100001020304E3"));
    EXPECT_FALSE(record.Parse(":00000001"));
    EXPECT_FALSE(record.Parse("00000001FF"));
    EXPECT_TRUE(record.Parse(":00000001FF"));
}

// ---- Intel HEX against a plain reading -----------------------------------------------------------

// A plain reading of a HEX file: split into lines, every line parsed whole, the valid records
// applied after all were read; the messages it would show.
struct THexOutcome {
    // What ReferenceHexLoad expects the loader to return, to leave in the image and to show.
    bool Ok = false;
    int32_t Size = 0;
    int32_t Errors = 0;
    std::vector<uint32_t> Cells;
    std::vector<std::string> Messages;
};

// "\r\n", "\n" and "\r" each end a line, and empty lines are kept so line numbers match the
// loader's; a last line without a break is kept only if it is not empty. For example, "a\r\n\rb"
// gives "a", "" and "b".
std::vector<std::string> SplitHexLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            line += text[i];
            continue;
        }
        lines.push_back(line);
        line.clear();
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Formats an address as "0x" and eight upper-case hex digits, as the loader's messages do.
std::string Address8(uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// cells comes by value, so the expected image starts as the caller's cells, guard included. Only
// the first min(imageCells, 65536) cells are cleared, which is nothing in a size-only reading. All
// lines are parsed first; invalid ones are counted and the first is remembered. Valid records are
// then applied in file order.
THexOutcome ReferenceHexLoad(const std::string& text, std::vector<uint32_t> cells, size_t imageCells,
                             const std::string& name, bool sizeOnly) {
    THexOutcome out;
    out.Cells = std::move(cells);
    std::fill_n(out.Cells.begin(), std::min<size_t>(imageCells, 65536), 0u);
    const std::vector<std::string> lines = SplitHexLines(text);
    std::vector<std::pair<int32_t, THexRecord>> records;
    int32_t firstInvalid = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        THexRecord record;
        if (record.Parse(lines[i])) {
            records.emplace_back(static_cast<int32_t>(i + 1), record);
        } else {
            ++out.Errors;
            firstInvalid = firstInvalid ? firstInvalid : static_cast<int32_t>(i + 1);
        }
    }
    std::string firstRange;
    uint64_t base = 0;
    for (const auto& [line, r] : records) {
        // The first two data bytes are read big-endian, and missing bytes count as 0. A type 4
        // record shifts the value by 16 to give a linear base; a type 2 record shifts it by 4 to
        // give a segment base (0x1000 gives 0x10000). Either type replaces the base the other set.
        const uint32_t value = (uint32_t(r.ByteCount > 0 ? r.Data[0] : 0) << 8) | (r.ByteCount > 1 ? r.Data[1] : 0);
        if (r.RecordType == 4)
            base = uint64_t(value) << 16;
        if (r.RecordType == 2)
            base = uint64_t(value) << 4;
        // Only data records with at least one byte write or size anything.
        if (r.RecordType != 0 || r.ByteCount == 0)
            continue;
        // 64-bit sums keep a base of 0xFFFF0000 plus address 0xFFFF plus the count from wrapping.
        const uint64_t first = base + uint64_t(r.Address), end = first + uint64_t(r.ByteCount);
        std::string problem;
        // The largest-image limit applies even to a size-only reading; the handed image's size
        // applies only to a real load.
        if (end > uint64_t(kMaxProgramImageCells))
            problem = "the largest program image (67108864 bytes)";
        else if (!sizeOnly && end > imageCells)
            problem = "the program image (" + std::to_string(imageCells) + " bytes)";
        // A record out of range counts as an error, writes nothing and leaves Size alone; only the
        // first such record's text is kept.
        if (!problem.empty()) {
            ++out.Errors;
            if (firstRange.empty())
                firstRange = "Line " + std::to_string(line) + " : address " + Address8(first) + " lies beyond " + problem;
            continue;
        }
        for (int32_t k = 0; !sizeOnly && k < r.ByteCount; ++k)
            out.Cells[static_cast<size_t>(first) + static_cast<size_t>(k)] = r.Data[static_cast<size_t>(k)];
        // Size is the highest end of any applied record, not the last record's end.
        out.Size = std::max(out.Size, static_cast<int32_t>(end));
    }
    out.Ok = out.Errors == 0;
    // One detail message only: the first invalid line wins over a range problem, even one found on
    // an earlier line.
    if (firstInvalid)
        out.Messages.push_back("Error: Hex File Error : Line " + std::to_string(firstInvalid));
    else if (!firstRange.empty())
        out.Messages.push_back("Error: Hex File Error : " + firstRange);
    if (!out.Ok)
        out.Messages.push_back("Error: Errors Found When Loading Hex File: " + name +
                               "\r\r     Lines With Errors: " + std::to_string(out.Errors));
    return out;
}

// Random HEX text: mostly sound records, with the damage real files show now and then.
class THexTextMaker {
public:
    // Seeding mt19937 makes every seed produce the same files on each run.
    explicit THexTextMaker(uint32_t seed) : FRandom(seed) {}

    std::string Make(int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            text += Line();
            // Every line but the last ends with a break, and the last ends with one half the time.
            // "\r\n" is twice as likely as "\n" or "\r".
            if (i + 1 < lines || Chance(50)) {
                static constexpr const char* kBreaks[] = {"\r\n", "\r\n", "\n", "\r"};
                text += kBreaks[Below(4)];
            }
        }
        return text;
    }

private:
    // Uniform in 0 to n - 1; n must be at least 1.
    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(FRandom); }
    bool Chance(uint32_t percent) { return Below(100) < percent; }

    // Writes upper-case digits. The checksum is the two's complement of the byte sum plus
    // checksumError, so any error from 1 to 255 gives a wrong checksum: a sum of 0x1E gives E2, or
    // E3 with an error of 1.
    static std::string Record(uint32_t count, uint32_t address, uint32_t type, const std::vector<uint8_t>& data,
                              int checksumError) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string line = ":";
        uint32_t sum = 0;
        auto put = [&](uint32_t byte) {
            line += kDigits[(byte >> 4) & 15];
            line += kDigits[byte & 15];
            sum += byte & 0xFF;
        };
        put(count);
        put(address >> 8);
        put(address);
        put(type);
        for (uint8_t byte : data)
            put(byte);
        put((0x100 - (sum & 0xFF) + static_cast<uint32_t>(checksumError)) & 0xFF);
        return line;
    }

    // Out of 100 draws: 3 give an empty line, 2 give "junk", 10 give base records, 3 give type 1,
    // 3 or 5, 2 give overlong data records, and the rest give data records of 0 to 23 bytes.
    std::string Line() {
        const uint32_t kind = Below(100);
        if (kind < 3)
            return std::string();
        if (kind < 5)
            return "junk";
        uint32_t type = 0, count = Below(24);
        if (kind < 15) {
            type = Chance(50) ? 4 : 2;
            // A tenth of the base records carry 0 to 2 bytes, so short base values are covered as
            // well.
            count = Chance(90) ? 2 : Below(3);
        } else if (kind < 18) {
            type = 1 + 2 * Below(3); // end of file, start addresses: no effect
        } else if (kind < 20) {
            // 100 to 139 bytes make lines of 1 + 2 × (count + 5) characters, 211 to 289 of them,
            // so some exceed 255.
            count = 100 + Below(40); // lines beyond the 255 characters read
        }
        std::vector<uint8_t> data(count);
        for (uint8_t& byte : data)
            byte = static_cast<uint8_t>(Below(256));
        // Linear bases up to 0x20000 and now and then far beyond the largest image; segment bases
        // up to 0x1FFF0.
        if (type == 4 && count == 2)
            data = Chance(3) ? std::vector<uint8_t>{0xFF, 0xFF} : std::vector<uint8_t>{0, static_cast<uint8_t>(Below(3))};
        if (type == 2 && count == 2)
            data[0] = static_cast<uint8_t>(Below(0x20));
        // One record in twenty gets a wrong checksum.
        std::string line = Record(count, Below(0x10000), type, data, Chance(5) ? 1 + static_cast<int>(Below(255)) : 0);
        const uint32_t damage = Below(100);
        // Of the damage: 4% replace one character after ":" with one of eight characters, 3% cut
        // the line to a random shorter length (possibly empty), and 3% append "00FF".
        if (damage < 4) // a character that is no digit, or a digit of the other case
            line[1 + Below(static_cast<uint32_t>(line.size() - 1))] = "Gx: -a\tf"[Below(8)];
        else if (damage < 7)
            line.resize(Below(static_cast<uint32_t>(line.size())));
        else if (damage < 10)
            line += "00FF"; // trailing characters, ignored when the rest is sound
        return line;
    }

    std::mt19937 FRandom;
};

class HexAgainstPlainReadingTest : public ProgramFilesTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(HexAgainstPlainReadingTest, LoadAndSizePassAgree) {
    THexTextMaker maker(GetParam());
    // 0x18000 cells let records under the smaller bases fit, while bases up to 0x20000 reach past
    // the image.
    constexpr size_t kCells = 0x18000; // some records fit, some reach past the image
    for (int file = 0; file < 40; ++file) {
        // Every eighth file is short, with 1 to 5 lines; the others have 200.
        const std::string text = maker.Make(file % 8 == 0 ? 1 + file / 8 : 200);
        const std::string path = WriteFile("random.hex", text);
        SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", file " + std::to_string(file));
        for (const bool sizeOnly : {false, true}) {
            TGuardedImage image(kCells);
            // The reference receives the same starting cells, guard included, so comparing the
            // whole vectors checks the written cells, the cleared cells and the guard at once.
            std::fill(image.Cells.begin(), image.Cells.begin() + kCells, 0x77u);
            // A size-only reading gets no image, so its expected cells are the starting ones, left
            // unchanged.
            const THexOutcome expected = ReferenceHexLoad(text, image.Cells, sizeOnly ? 0 : kCells, "random.hex", sizeOnly);
            const TLoadResult result = Load(path, sizeOnly ? TProgramImage() : image.Image(), sizeOnly);
            EXPECT_EQ(result.Ok, expected.Ok) << "size only " << sizeOnly;
            EXPECT_EQ(result.Size, expected.Size) << "size only " << sizeOnly;
            EXPECT_EQ(result.Errors, expected.Errors) << "size only " << sizeOnly;
            EXPECT_EQ(TakeMessages(), expected.Messages) << "size only " << sizeOnly;
            EXPECT_TRUE(image.Cells == expected.Cells) << "size only " << sizeOnly;
        }
        // The size pass must give the reference's size when it finds no error, and 0 otherwise.
        EXPECT_EQ(GetProgramFileSize(path), ReferenceHexLoad(text, {}, 0, "random.hex", true).Ok
                                                ? ReferenceHexLoad(text, {}, 0, "random.hex", true).Size
                                                : 0);
        // Discards the messages the size pass showed.
        TakeMessages();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HexAgainstPlainReadingTest, ::testing::Values(1u, 2u, 3u, 4u));

// The file read a few bytes at a time (lines and line breaks cut anywhere, lines longer than the
// buffer) loads as read in one piece.
TEST_P(HexAgainstPlainReadingTest, SmallPiecesLoadAsOnePiece) {
    THexTextMaker maker(GetParam() + 100);
    constexpr size_t kCells = 0x18000;
    for (int file = 0; file < 12; ++file) {
        const std::string text = maker.Make(file % 4 == 0 ? 1 + file / 4 : 60);
        const std::string path = WriteFile("pieces.hex", text);
        for (const bool sizeOnly : {false, true}) {
            TGuardedImage whole(kCells);
            THexLoader plain(path, sizeOnly ? TProgramImage() : whole.Image());
            // A buffer one byte larger than the file makes this load read it in one piece; its
            // results are the baseline for every piece size.
            const bool plainOk = plain.Load(sizeOnly, text.size() + 1);
            const std::vector<std::string> plainMessages = TakeMessages();
            // Pieces of 1 to 300 bytes cut lines and line breaks anywhere, and the smallest are
            // shorter than most lines.
            for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{16}, size_t{45}, size_t{300}}) {
                SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", file " + std::to_string(file) + ", piece " +
                             std::to_string(piece) + ", size only " + std::to_string(sizeOnly));
                TGuardedImage image(kCells);
                THexLoader loader(path, sizeOnly ? TProgramImage() : image.Image());
                EXPECT_EQ(loader.Load(sizeOnly, piece), plainOk);
                // HighestEnd and ErrorCount are compared directly, besides the result and the
                // messages.
                EXPECT_EQ(loader.HighestEnd, plain.HighestEnd);
                EXPECT_EQ(loader.ErrorCount, plain.ErrorCount);
                EXPECT_EQ(TakeMessages(), plainMessages);
                EXPECT_TRUE(image.Cells == whole.Cells);
            }
        }
    }
}

// ---- ELF -----------------------------------------------------------------------------------------

struct TElfSection {
    std::string Name;
    // Type 1 sections carry file data; type 8 sections have none, and only their length counts.
    uint32_t Type = 1;
    uint32_t Flags = 6; // allocated, executable
    uint32_t Address = 0;
    std::string Bytes; // the data; for type 8 only its length counts
};

// A 32-bit big-endian ELF file: header, section data, names and section headers, with knobs to
// break it the ways a damaged file is broken.
struct TElfBuilder {
    // Sections start at header entry 1, after the null entry 0, or at entry 2 when
    // SymbolNamesFirst is set.
    std::vector<TElfSection> Sections;
    bool SymbolNamesFirst = false; // a ".strtab" before the section-name table
    bool LittleEndian = false;
    bool WithoutNameTable = false;
    int64_t TableOffsetShift = 0;
    uint16_t EntrySize = 40; // the header's entry size; the entries written have 40 bytes
    uint16_t Count = 0;      // non-zero: the header's section count in place of the real one
    uint32_t BadNameOffset = 0; // non-zero: the first section's name offset
    size_t CutTo = 0; // non-zero: the file ends there

    // Lays out the 52-byte header space, each section's data, the name table's data, and finally
    // the 40-byte section headers; the header fields are written last, once the offsets are known.
    std::string Build() const {
        std::string names(1, '\0');
        auto nameOf = [&](const std::string& name) {
            const auto offset = static_cast<uint32_t>(names.size());
            names += name + '\0';
            return offset;
        };
        struct THeader {
            uint32_t Name, Type, Flags, Address, Offset, Size;
        };
        // Entry 0 is the all-zero section header an ELF file begins its table with.
        std::vector<THeader> headers{{0, 0, 0, 0, 0, 0}};
        std::string body(52, '\0');
        auto addData = [&](const std::string& bytes) {
            const auto offset = static_cast<uint32_t>(body.size());
            body += bytes;
            return offset;
        };
        if (SymbolNamesFirst)
            headers.push_back({nameOf(".strtab"), 3, 0, 0, addData(std::string("\0main\0", 6)), 6});
        for (const TElfSection& s : Sections) {
            // A type 8 section gets no data and offset 0.
            const uint32_t offset = s.Type == 8 ? 0 : addData(s.Bytes);
            headers.push_back({nameOf(s.Name), s.Type, s.Flags, s.Address, offset,
                               static_cast<uint32_t>(s.Bytes.size())});
        }
        uint16_t namesIndex = 0;
        if (!WithoutNameTable) {
            // ".shstrtab" is added to names before the table's data is appended, so the table
            // holds its own name.
            const uint32_t nameOffset = nameOf(".shstrtab");
            namesIndex = static_cast<uint16_t>(headers.size());
            headers.push_back({nameOffset, 3, 0, 0, 0, 0});
            headers.back().Offset = addData(names);
            headers.back().Size = static_cast<uint32_t>(names.size());
        }
        // Entry 1 is the first section, or ".strtab" when SymbolNamesFirst is set.
        if (BadNameOffset)
            headers[1].Name = BadNameOffset;
        const auto tableOffset = static_cast<uint32_t>(body.size());
        for (const THeader& h : headers) {
            std::string entry(40, '\0');
            Put32(entry, 0, h.Name);
            Put32(entry, 4, h.Type);
            Put32(entry, 8, h.Flags);
            Put32(entry, 12, h.Address);
            Put32(entry, 16, h.Offset);
            Put32(entry, 20, h.Size);
            body += entry;
        }
        body.replace(0, 4, "\x7f" "ELF");
        body[4] = 1; // 32-bit
        body[5] = LittleEndian ? 1 : 2;
        // In the 32-bit ELF header, offset 32 holds the section table's offset, 46 the entry size,
        // 48 the entry count and 50 the name table's index. Bytes 4 and 5 give the class (1 for
        // 32-bit) and the byte order (1 little, 2 big).
        Put32(body, 32, static_cast<uint32_t>(tableOffset + TableOffsetShift));
        Put16(body, 46, EntrySize);
        Put16(body, 48, Count ? Count : static_cast<uint16_t>(headers.size()));
        Put16(body, 50, namesIndex);
        // Only these four header fields are reversed; the section headers stay big-endian, so a
        // big-endian reading finds a far-off table.
        if (LittleEndian)
            for (size_t at : {32, 46, 48, 50})
                std::reverse(body.begin() + static_cast<long>(at), body.begin() + static_cast<long>(at) + (at == 32 ? 4 : 2));
        return CutTo ? body.substr(0, CutTo) : body;
    }
    // Put32 and Put16 write big-endian.
    static void Put32(std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>(v >> (24 - 8 * i));
    }
    static void Put16(std::string& s, size_t at, uint16_t v) {
        s[at] = static_cast<char>(v >> 8);
        s[at + 1] = static_cast<char>(v);
    }
};

// The bytes count up from first and wrap at 256: Bytes(0x100, 1) ends with 0xFF at index 0xFE and
// 0x00 at 0xFF.
std::string Bytes(size_t count, uint8_t first) {
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(first + i);
    return bytes;
}

// ".text" at 0 and ".TEXT" at 0x1000 both load, while ".data" at 0x2000 does not; the highest end
// is 0x1000 + 0x10 = 0x1010.
TElfBuilder TwoTextSections() {
    TElfBuilder elf;
    elf.Sections = {{".text", 1, 6, 0x0, Bytes(0x100, 1)},
                    {".data", 1, 3, 0x2000, Bytes(0x10, 0x40)},
                    {".TEXT", 1, 6, 0x1000, Bytes(0x10, 0x80)}};
    return elf;
}

TEST_F(ProgramFilesTest, ElfLoadsTheTextSectionsOnly) {
    const std::string file = WriteFile("two.elf", TwoTextSections().Build());
    ASSERT_TRUE(IsElfFile(file));
    EXPECT_EQ(GetProgramFileSize(file), 0x1010);
    TGuardedImage image(0x2100);
    // ".data" would fit this 0x2100-cell image, so its cell staying 0 shows it is left out rather
    // than refused. The gap from 0x100 to 0xFFF stays 0.
    std::fill(image.Cells.begin(), image.Cells.begin() + 0x2100, 0u);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Size, 0x1010);
    EXPECT_EQ(result.Errors, 0);
    EXPECT_EQ(image.Cells[0], 1u);
    // Cell 0xFF holds the wrapped byte 0x00, so the last non-zero byte checked is at 0xFE.
    EXPECT_EQ(image.Cells[0xFE], 0xFFu);
    EXPECT_EQ(image.Cells[0x100], 0u);
    EXPECT_EQ(image.Cells[0xFFF], 0u);
    EXPECT_EQ(image.Cells[0x1000], 0x80u);
    EXPECT_EQ(image.Cells[0x100F], 0x8Fu);
    EXPECT_EQ(image.Cells[0x2000], 0u) << ".data is left out";
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(ProgramFilesTest, ElfNamesComeFromTheTableTheHeaderNames) {
    TElfBuilder elf;
    elf.SymbolNamesFirst = true;
    elf.Sections = {{".text", 1, 6, 0x10, Bytes(4, 9)}};
    const std::string file = WriteFile("symbols.elf", elf.Build());
    // ".text" is found only if names come from the table the header's index points to: 0x10 + 4 =
    // 0x14.
    EXPECT_EQ(GetProgramFileSize(file), 0x14);
}

TEST_F(ProgramFilesTest, ElfTextWithoutTheAllocatedFlagIsLeftOut) {
    TElfBuilder elf;
    // Flags 4 lack the allocated bit 2, so the second ".text" is skipped.
    elf.Sections = {{".text", 1, 6, 0x0, Bytes(4, 1)}, {".text", 1, 4, 0x40, Bytes(4, 9)}};
    const std::string file = WriteFile("unallocated.elf", elf.Build());
    EXPECT_EQ(GetProgramFileSize(file), 4);
    TGuardedImage image(0x80);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Size, 4);
    EXPECT_EQ(image.Cells[3], 4u);
    // The ELF load neither cleared nor wrote cell 0x40, which lies inside the image and still
    // holds the constructor's sentinel.
    EXPECT_EQ(image.Cells[0x40], kSentinel);
}

TEST_F(ProgramFilesTest, ElfWithoutSectionsIsEmptyButValid) {
    TElfBuilder elf;
    elf.WithoutNameTable = true;
    std::string bytes = elf.Build();
    // With no name table and the count forced to 0, only the null entry remains and the file loads
    // as empty.
    TElfBuilder::Put16(bytes, 48, 0);
    const std::string file = WriteFile("empty.elf", bytes);
    TGuardedImage image(16);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Size, 0);
}

struct TBrokenElf {
    const char* Name;
    TElfBuilder Elf;
    std::string FirstMessage; // after the file name
    // Broken files only fail the size pass if the breakage is in their structure; a section past
    // the handed image still sizes, since the size pass has no image.
    int32_t SizePass = 0; // what the size pass answers
};

void PrintTo(const TBrokenElf& c, std::ostream* os) { *os << c.Name << ".elf" << c.FirstMessage; }

class BrokenElfTest : public ProgramFilesTest, public ::testing::WithParamInterface<TBrokenElf> {};

// A broken file counts no errors: the load fails with its reason and a summary that has no count.
TEST_P(BrokenElfTest, IsRefusedWithItsMessageAndTheSummary) {
    const TBrokenElf& c = GetParam();
    const std::string name = std::string(c.Name) + ".elf";
    const std::string file = WriteFile(name, c.Elf.Build());
    TGuardedImage image(0x2000);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Size, 0);
    EXPECT_EQ(result.Errors, 0);
    EXPECT_TRUE(image.GuardIntact());
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: " + name + c.FirstMessage,
                                            "Error: Errors Found When Loading Elf File: " + name + "\r\r"));
    EXPECT_EQ(GetProgramFileSize(file), c.SizePass);
}

TElfBuilder Broken(void (*change)(TElfBuilder&)) {
    TElfBuilder elf = TwoTextSections();
    change(elf);
    return elf;
}

const std::string kNotValid = " is not an valid ELF file";

// "cutheader" drops the last 20 bytes, and "noheader" leaves 40, less than the 52-byte header.
// "beyondimage" moves the 0x10-byte third section to 0x1FF8, ending at 0x2008 past the 0x2000-cell
// image, so only the load refuses it.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenElfTest,
    ::testing::Values(
        TBrokenElf{"tablebeyond", Broken([](TElfBuilder& e) { e.TableOffsetShift = 100000; }), kNotValid},
        // Read as big-endian, a little-endian header puts the table far beyond the file.
        TBrokenElf{"littleendian", Broken([](TElfBuilder& e) { e.LittleEndian = true; }), kNotValid},
        // The last section header is cut in half.
        TBrokenElf{"cutheader", Broken([](TElfBuilder& e) { e.CutTo = e.Build().size() - 20; }), kNotValid},
        TBrokenElf{"noheader", Broken([](TElfBuilder& e) { e.CutTo = 40; }), kNotValid},
        TBrokenElf{"nonames", Broken([](TElfBuilder& e) { e.WithoutNameTable = true; }), kNotValid},
        TBrokenElf{"namebeyond", Broken([](TElfBuilder& e) { e.BadNameOffset = 5000; }), kNotValid},
        // Entries of size 0 would make all 65,535 sections the name table's header (the fifth).
        TBrokenElf{"zeroentrysize", Broken([](TElfBuilder& e) {
                       e.EntrySize = 0;
                       e.Count = 0xFFFF;
                       // The table starts 4 × 40 bytes in, at entry 4, the name table's header
                       // after the null entry and the three sections; with entry size 0 every
                       // index reads that entry.
                       e.TableOffsetShift = 4 * 40;
                   }),
                   kNotValid},
        TBrokenElf{"shortentries", Broken([](TElfBuilder& e) { e.EntrySize = 39; }), kNotValid},
        TBrokenElf{"countbeyond", Broken([](TElfBuilder& e) { e.Count = 0xFFFF; }), kNotValid},
        TBrokenElf{"highaddress", Broken([](TElfBuilder& e) { e.Sections[0].Address = 0x80000000u; }),
                   " : section \".text\" at address 0x80000000 lies beyond the largest program image (67108864 "
                   "bytes)"},
        TBrokenElf{"beyondimage", Broken([](TElfBuilder& e) { e.Sections[2].Address = 0x1FF8; }),
                   " : section \".text\" at address 0x00001FF8 lies beyond the program image (8192 bytes)",
                   0x2008}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ProgramFilesTest, ElfSectionDataBeyondTheFileIsRefused) {
    TElfBuilder elf = TwoTextSections();
    std::string bytes = elf.Build();
    // The first real section header (entry 1) claims more data than the file holds.
    const uint32_t tableOffset = (uint8_t(bytes[32]) << 24) | (uint8_t(bytes[33]) << 16) |
                                 (uint8_t(bytes[34]) << 8) | uint8_t(bytes[35]);
    // Entry 1 starts 40 bytes into the table, and its size field lies 20 bytes into the entry.
    TElfBuilder::Put32(bytes, tableOffset + 40 + 20, 0x100000);
    const std::string file = WriteFile("bigdata.elf", bytes);
    TGuardedImage image(0x2000);
    EXPECT_FALSE(Load(file, image.Image()).Ok);
    EXPECT_EQ(TakeMessages().front(), "Error: bigdata.elf" + kNotValid);
}

TEST_F(ProgramFilesTest, LoadingANonElfFileAsElf) {
    const std::string file = WriteFile("plain.bin", "not an elf file");
    TGuardedImage image(16);
    int32_t size = 0;
    int32_t errors = 0;
    // Loading as ELF directly, a file without the magic gets its own message, not kNotValid.
    EXPECT_FALSE(LoadElfFile(file, image.Image(), size, errors, false));
    EXPECT_THAT(TakeMessages(), ElementsAre("Error: plain.bin is not an ELF file",
                                            "Error: Errors Found When Loading Elf File: plain.bin\r\r"));
}

TEST_F(ProgramFilesTest, ElfMagic) {
    // Only the exact four bytes "\x7f" "ELF", in upper case, count; a missing or shorter file is
    // no ELF file.
    EXPECT_FALSE(IsElfFile(Temp / "missing.elf"));
    EXPECT_FALSE(IsElfFile(WriteFile("empty", "")));
    EXPECT_FALSE(IsElfFile(WriteFile("short", "\x7f" "EL")));
    EXPECT_FALSE(IsElfFile(WriteFile("lower", "\x7f" "elf")));
    EXPECT_TRUE(IsElfFile(WriteFile("magic", "\x7f" "ELF")));
}

// ---- Binary --------------------------------------------------------------------------------------

TEST_F(ProgramFilesTest, BinaryFileFillsOneCellPerByte) {
    const std::string file = WriteFile("program.bin", Bytes(10, 0xF0));
    EXPECT_EQ(GetProgramFileSize(file), 10);
    TGuardedImage image(16);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(result.Size, 10);
    EXPECT_EQ(image.Cells[0], 0xF0u);
    EXPECT_EQ(image.Cells[9], 0xF9u);
    // Cell 10 is inside the 16-cell image yet keeps its sentinel.
    EXPECT_EQ(image.Cells[10], kSentinel) << "a binary load clears nothing";
}

TEST_F(ProgramFilesTest, BinaryFileLargerThanItsBlockIsReadWhole) {
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    const std::string file = WriteFile("large.bin", bytes);
    TGuardedImage image(bytes.size());
    const TLoadResult result = Load(file, image.Image());
    ASSERT_TRUE(result.Ok);
    for (size_t i = 0; i < bytes.size(); i += 997)
        ASSERT_EQ(image.Cells[i], static_cast<uint8_t>(i * 7)) << "cell " << i;
    EXPECT_EQ(image.Cells[bytes.size() - 1], static_cast<uint8_t>((bytes.size() - 1) * 7));
    EXPECT_TRUE(image.GuardIntact());
}

TEST_F(ProgramFilesTest, MissingAndEmptyBinaryFiles) {
    TGuardedImage image(16);
    // A missing binary file fails without a message and sizes as 0; an empty one loads with size
    // 0.
    const TLoadResult missing = Load(Temp / "missing.bin", image.Image());
    EXPECT_FALSE(missing.Ok);
    EXPECT_EQ(missing.Size, 0);
    EXPECT_EQ(GetProgramFileSize(Temp / "missing.bin"), 0);
    const TLoadResult empty = Load(WriteFile("empty.bin", ""), image.Image());
    EXPECT_TRUE(empty.Ok);
    EXPECT_EQ(empty.Size, 0);
    EXPECT_THAT(TakeMessages(), IsEmpty());
}

TEST_F(ProgramFilesTest, BinaryFileLargerThanTheImageIsRefused) {
    const std::string file = WriteFile("grown.bin", Bytes(40, 1));
    TGuardedImage image(32);
    const TLoadResult result = Load(file, image.Image());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Size, 0);
    EXPECT_EQ(result.Errors, 1);
    EXPECT_TRUE(image.GuardIntact());
    EXPECT_THAT(TakeMessages(),
                ElementsAre("Error: grown.bin has 40 bytes; the last address 0x00000027 lies beyond the program "
                            "image (32 bytes)",
                            "Error: Errors Found When Loading Bin File: grown.bin\r\r    Number of Errors: 1"));
}

TEST_F(ProgramFilesTest, BinaryFilesAreSizedUpToTheLargestImageOnly) {
    const std::string largest = WriteFile("largest.bin", "");
    // resize_file sets the length without writing data, so binary files of the largest size are
    // cheap to make. One byte more sizes as 0, and its last address is 0x04000000.
    std::filesystem::resize_file(largest, static_cast<uintmax_t>(kMaxProgramImageCells));
    EXPECT_EQ(GetProgramFileSize(largest), kMaxProgramImageCells);
    const std::string file = WriteFile("huge.bin", "");
    std::filesystem::resize_file(file, static_cast<uintmax_t>(kMaxProgramImageCells) + 1);
    EXPECT_EQ(GetProgramFileSize(file), 0);
    TGuardedImage image(16);
    EXPECT_FALSE(Load(file, image.Image()).Ok);
    EXPECT_EQ(TakeMessages().front(),
              "Error: huge.bin has 67108865 bytes; the last address 0x04000000 lies beyond the largest program "
              "image (67108864 bytes)");
}

// ---- The edges of the image, in every format ----------------------------------------------------

// One record line with its checksum.
std::string HexLine(uint32_t address, uint8_t type, const std::vector<uint8_t>& data) {
    // Count, address and type come first, then the data; the last byte makes the sum of all bytes
    // 0 modulo 256.
    std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (const uint8_t byte : bytes)
        sum = static_cast<uint8_t>(sum + byte);
    bytes.push_back(static_cast<uint8_t>(0x100 - sum));
    std::string line = ":";
    for (const uint8_t byte : bytes)
        line += rtl::IntToHex(byte, 2);
    return line + "\r\n";
}

// A program whose only byte, 0x5A, belongs at the given address.
std::string HexProgramAt(uint32_t address) {
    // A type 4 record sets the upper 16 bits of the address, a data record puts 0x5A at the lower
    // 16, and a type 1 record ends the file. For 0x13 the base is 0 and the data sits at 0x0013.
    return HexLine(0, 4, {static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16)}) +
           HexLine(address & 0xFFFF, 0, {0x5A}) + HexLine(0, 1, {});
}

std::string ElfProgramAt(uint32_t address) {
    TElfBuilder elf;
    elf.Sections = {{".text", 1, 6, address, "\x5A"}};
    return elf.Build();
}

// The file is address zero bytes followed by 0x5A, so it is address + 1 bytes long.
std::string BinaryProgramAt(uint32_t address) { return std::string(address, '\0') + '\x5A'; }

struct TEdgeCase {
    const char* Extension;
    std::string (*ProgramAt)(uint32_t address);
};

void PrintTo(const TEdgeCase& c, std::ostream* os) { *os << "a program in a " << c.Extension << " file"; }

std::string EdgeCaseName(const ::testing::TestParamInfo<TEdgeCase>& info) {
    // The test name is the extension without its dot.
    return std::string(info.param.Extension + 1);
}

class ImageEdgeTest : public ProgramFilesTest, public ::testing::WithParamInterface<TEdgeCase> {};

TEST_P(ImageEdgeTest, TheLastCellIsWrittenAndOnePastIsRefused) {
    // A byte at 0x13 needs 0x14 cells: an image of exactly that size takes it, and one cell fewer
    // is refused without touching the guard.
    const std::string file = WriteFile(std::string("edge") + GetParam().Extension, GetParam().ProgramAt(0x13));
    ASSERT_EQ(GetProgramFileSize(file), 0x14);
    TGuardedImage exact(0x14);
    const TLoadResult fits = Load(file, exact.Image());
    EXPECT_TRUE(fits.Ok);
    EXPECT_EQ(fits.Size, 0x14);
    EXPECT_EQ(exact.Cells[0x13], 0x5Au);
    EXPECT_TRUE(exact.GuardIntact());
    EXPECT_THAT(TakeMessages(), IsEmpty());

    TGuardedImage shorter(0x13);
    const TLoadResult refused = Load(file, shorter.Image());
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.Size, 0);
    EXPECT_TRUE(shorter.GuardIntact());
    EXPECT_EQ(TakeMessages().size(), 2u) << "the reason and the summary";
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageEdgeTest,
                         ::testing::Values(TEdgeCase{".hex", HexProgramAt}, TEdgeCase{".elf", ElfProgramAt},
                                           TEdgeCase{".bin", BinaryProgramAt}),
                         EdgeCaseName);

// Only the size pass runs: no image of that size is made.
class LargestImageEdgeTest : public ProgramFilesTest, public ::testing::WithParamInterface<TEdgeCase> {};

TEST_P(LargestImageEdgeTest, TheLastAddressIsSizedAndOnePastIsRefused) {
    // Only the size pass runs here. A byte at the last cell of the largest image sizes as
    // kMaxProgramImageCells, and one at the next cell is refused.
    const std::string last = WriteFile(std::string("last") + GetParam().Extension,
                                       GetParam().ProgramAt(static_cast<uint32_t>(kMaxProgramImageCells) - 1));
    EXPECT_EQ(GetProgramFileSize(last), kMaxProgramImageCells);
    EXPECT_THAT(TakeMessages(), IsEmpty());
    const std::string beyond = WriteFile(std::string("beyond") + GetParam().Extension,
                                         GetParam().ProgramAt(static_cast<uint32_t>(kMaxProgramImageCells)));
    EXPECT_EQ(GetProgramFileSize(beyond), 0);
    EXPECT_EQ(TakeMessages().size(), 2u) << "the reason and the summary";
}

// A binary file that large is sized from the file system; its edge is with the binary tests.
INSTANTIATE_TEST_SUITE_P(Formats, LargestImageEdgeTest,
                         ::testing::Values(TEdgeCase{".hex", HexProgramAt}, TEdgeCase{".elf", ElfProgramAt}),
                         EdgeCaseName);

TEST(ProgramImageTest, ClearingStopsAtTheFirst65536CellsAndAtTheImage) {
    std::vector<uint32_t> cells(70000, 0xFFFFFFFFu);
    // ClearProgramImage zeroes min(size, 65536) cells: all 65536 of the first image, and only the
    // 10 handed cells of the second.
    ClearProgramImage(TProgramImage(cells.data(), cells.size()));
    EXPECT_EQ(std::count(cells.begin(), cells.end(), 0u), 65536);
    EXPECT_EQ(cells[65536], 0xFFFFFFFFu);
    std::vector<uint32_t> small(20, 5u);
    ClearProgramImage(TProgramImage(small.data(), 10));
    EXPECT_EQ(std::count(small.begin(), small.end(), 0u), 10);
    EXPECT_EQ(small[10], 5u);
}

} // namespace
