#include "devices/RTL/Rt_ProgramFiles.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace gorvik {

namespace {

constexpr uint64_t kImageLimit = static_cast<uint64_t>(kMaxProgramImageCells);
constexpr int32_t kReadBlockSize = 64 * 1024;

std::string NameOnly(const std::string& fileName) { return rtl::ExtractFileName(fileName); }

std::string Decimal(int64_t value) { return rtl::IntToStr(value); }

std::string Hex8(uint64_t value) { return "0x" + rtl::IntToHex(value, 8); }

// Why a range of cells cannot be written: empty when it fits.
std::string RangeProblem(uint64_t first, uint64_t end, TProgramImage image, bool sizeOnly) {
    if (end > kImageLimit)
        return "address " + Hex8(first) + " lies beyond the largest program image (" + Decimal(kImageLimit) +
               " bytes)";
    if (!sizeOnly && end > image.size())
        return "address " + Hex8(first) + " lies beyond the program image (" + Decimal(int64_t(image.size())) +
               " bytes)";
    return std::string();
}

bool SameExtension(const std::string& fileName, std::string_view extension) {
    return SameTextAscii(rtl::ExtractFileExt(fileName), extension);
}

// The file's size in bytes; -1 when it does not exist.
int64_t FileLength(const std::string& fileName) { return rtl::FileSize(fileName); }

// A file open for reading, read a piece at a time.
class TFileReader {
public:
    // EFOpenError when the file cannot be opened.
    explicit TFileReader(const std::string& fileName) : FFileName(fileName) {
        FHandle = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (FHandle < 0)
            throw rtl::EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    }
    ~TFileReader() { close(FHandle); }
    TFileReader(const TFileReader&) = delete;
    TFileReader& operator=(const TFileReader&) = delete;

    // Up to `size` bytes into `into`; 0 at the end of the file. EReadError when reading fails.
    size_t Read(char* into, size_t size) {
        for (;;) {
            const ssize_t n = read(FHandle, into, size);
            if (n >= 0)
                return static_cast<size_t>(n);
            if (errno != EINTR)
                throw rtl::EReadError("Cannot read file \"" + FFileName + "\". " + std::strerror(errno));
        }
    }

private:
    std::string FFileName;
    int FHandle = -1;
};

// How much of `text` holds whole lines with their whole line breaks: up to the last line break,
// except a CR at the very end, whose LF may still follow.
size_t WholeLines(std::string_view text) {
    size_t end = text.size();
    if (end > 0 && text[end - 1] == '\r')
        --end;
    while (end > 0 && text[end - 1] != '\r' && text[end - 1] != '\n')
        --end;
    return end;
}

uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

} // namespace

void ClearProgramImage(TProgramImage image) {
    const size_t count = std::min(image.size(), static_cast<size_t>(kClearedProgramImageCells));
    std::fill_n(image.begin(), count, 0u);
}

// ---- Intel HEX -----------------------------------------------------------------------------------

bool THexRecord::Parse(std::string_view line) {
    line = line.substr(0, std::min<size_t>(line.size(), 255));
    if (line.size() < 9 || line[0] != ':')
        return false;
    const std::string_view rest = line.substr(1);
    size_t position = 0;
    // The next piece of width characters; past the end of the line it reads as 0.
    auto piece = [&](size_t width) {
        const uint32_t value = position < rest.size() ? HexToInt(rest.substr(position, width)) : 0;
        position += width;
        return value;
    };
    ByteCount = static_cast<int32_t>(piece(2));
    Address = static_cast<int32_t>(piece(4));
    RecordType = static_cast<uint8_t>(piece(2));
    uint32_t sum = static_cast<uint32_t>(ByteCount) + (static_cast<uint32_t>(Address) >> 8) +
                   (static_cast<uint32_t>(Address) & 0xFF) + RecordType;
    for (int32_t i = 0; i < ByteCount; ++i) {
        Data[static_cast<size_t>(i)] = static_cast<uint8_t>(piece(2));
        sum += Data[static_cast<size_t>(i)];
    }
    Checksum = static_cast<uint8_t>(piece(2));
    sum += Checksum;
    return (sum & 0xFF) == 0;
}

namespace {

// The characters of a line that are read; the rest of a longer line is ignored.
constexpr size_t kHexLineLimit = 255;

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The usual record line, decoded without the general parse: every character after the colon a
// digit, the line exactly as long as its byte count says and within the characters read. False
// when the line is not of that kind (it may still be a record); else valid tells whether its
// bytes sum to 0 and length is the line's length without its break.
bool ReadPlainRecord(std::string_view text, size_t at, THexRecord& record, size_t& length, bool& valid) {
    const size_t left = text.size() - at;
    if (left < 11 || text[at] != ':')
        return false;
    const auto* digits = reinterpret_cast<const unsigned char*>(text.data() + at + 1);
    // Digits are at most 15, so a character that is none leaves bits above them in `bad`.
    uint32_t bad = 0;
    auto byteAt = [&](size_t i) {
        const uint32_t high = rtl::kHexDigitValues[digits[2 * i]], low = rtl::kHexDigitValues[digits[2 * i + 1]];
        bad |= high | low;
        return (high << 4) | low;
    };
    const uint32_t count = byteAt(0);
    length = 11 + 2 * size_t{count};
    if (bad > 15 || length > kHexLineLimit || length > left || (length < left && !IsLineBreak(text[at + length])))
        return false;
    const uint32_t addressHigh = byteAt(1), addressLow = byteAt(2), type = byteAt(3);
    uint32_t sum = count + addressHigh + addressLow + type;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t value = byteAt(4 + i);
        record.Data[i] = static_cast<uint8_t>(value);
        sum += value;
    }
    const uint32_t checksum = byteAt(4 + count);
    if (bad > 15)
        return false;
    record.ByteCount = static_cast<int32_t>(count);
    record.Address = static_cast<int32_t>((addressHigh << 8) | addressLow);
    record.RecordType = static_cast<uint8_t>(type);
    record.Checksum = static_cast<uint8_t>(checksum);
    valid = ((sum + checksum) & 0xFF) == 0;
    return true;
}

} // namespace

THexLoader::THexLoader(std::string fileName, TProgramImage image)
    : FFileName(std::move(fileName)), FImage(image) {
    ClearProgramImage(FImage);
}

void THexLoader::NoteLineError(int32_t lineNumber) {
    ++ErrorCount;
    if (FFirstInvalidLine == 0)
        FFirstInvalidLine = lineNumber;
}

void THexLoader::NoteRangeError(int32_t lineNumber, std::string problem) {
    ++ErrorCount;
    if (FFirstRangeLine != 0)
        return;
    FFirstRangeLine = lineNumber;
    FFirstRangeProblem = std::move(problem);
}

void THexLoader::ShowFirstError() const {
    if (FFirstInvalidLine != 0)
        ShowErrorMessage("Hex File Error : Line " + Decimal(FFirstInvalidLine));
    else if (FFirstRangeLine != 0)
        ShowErrorMessage("Hex File Error : Line " + Decimal(FFirstRangeLine) + " : " + FFirstRangeProblem);
}

bool THexLoader::ReadLine(std::string_view text, size_t& at, THexRecord& record) {
    size_t length = 0;
    bool valid = false;
    if (!ReadPlainRecord(text, at, record, length, valid)) {
        length = 0;
        while (at + length < text.size() && !IsLineBreak(text[at + length]))
            ++length;
        valid = record.Parse(text.substr(at, length));
    }
    at += length;
    // A line ends at CR, LF or CR LF.
    if (at < text.size() && text[at++] == '\r' && at < text.size() && text[at] == '\n')
        ++at;
    return valid;
}

void THexLoader::Apply(const THexRecord& record, int32_t lineNumber, bool sizeOnly) {
    if (record.RecordType == kHexExtendedLinearAddress || record.RecordType == kHexExtendedSegmentAddress) {
        // Bytes past a short record's count read as 0.
        const uint8_t high = record.ByteCount > 0 ? record.Data[0] : 0;
        const uint8_t low = record.ByteCount > 1 ? record.Data[1] : 0;
        const uint32_t value = (uint32_t(high) << 8) | low;
        FBase = record.RecordType == kHexExtendedLinearAddress ? value << 16 : value << 4;
        return;
    }
    if (record.RecordType != kHexDataRecord || record.ByteCount == 0)
        return;
    const uint64_t first = uint64_t(FBase) + uint64_t(static_cast<uint32_t>(record.Address));
    const uint64_t end = first + uint64_t(record.ByteCount);
    if (!sizeOnly && end > FImage.size() && GrowImage)
        FImage = GrowImage(static_cast<size_t>(end));
    if (end > kImageLimit || (!sizeOnly && end > FImage.size())) {
        NoteRangeError(lineNumber, RangeProblem(first, end, FImage, sizeOnly));
        return;
    }
    if (!sizeOnly)
        std::copy_n(record.Data.begin(), record.ByteCount, FImage.begin() + static_cast<std::ptrdiff_t>(first));
    HighestEnd = std::max(HighestEnd, static_cast<int32_t>(end));
}

bool THexLoader::Load(bool sizeOnly, size_t pieceBytes) {
    if (!sizeOnly && FImage.empty() && !GrowImage)
        return false;
    ErrorCount = 0;
    HighestEnd = 0;
    FBase = 0;
    FFirstInvalidLine = 0;
    FFirstRangeLine = 0;
    FMissing = !rtl::FileExists(FFileName);
    if (FMissing) {
        if (!Quiet)
            ShowErrorMessage("File " + FFileName + " Not Found");
        return false;
    }
    // Records act in file order as each line is read; nothing is kept between them but the base.
    // The file is read once, a piece at a time into one buffer; a line cut by the end of a piece
    // moves to the buffer's start and is read with the next piece.
    TFileReader file(FFileName);
    size_t capacity = std::max<size_t>(pieceBytes, 1);
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    size_t kept = 0;
    THexRecord record;
    int32_t lineNumber = 0;
    for (bool ended = false; !ended;) {
        if (kept == capacity) {
            // A line longer than the buffer: room for twice as much.
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
            std::memcpy(larger.get(), buffer.get(), kept);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const size_t got = file.Read(buffer.get() + kept, capacity - kept);
        ended = got == 0;
        const std::string_view filled(buffer.get(), kept + got);
        const std::string_view text = ended ? filled : filled.substr(0, WholeLines(filled));
        for (size_t at = 0; at < text.size();) {
            ++lineNumber;
            if (ReadLine(text, at, record))
                Apply(record, lineNumber, sizeOnly);
            else
                NoteLineError(lineNumber);
        }
        kept = filled.size() - text.size();
        std::memmove(buffer.get(), buffer.get() + text.size(), kept);
    }
    if (!Quiet)
        ShowFirstError();
    return ErrorCount == 0;
}

bool LoadHexFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount,
                 bool sizeOnly) {
    THexLoader loader(fileName, sizeOnly ? TProgramImage() : image);
    const bool ok = loader.Load(sizeOnly);
    if (!ok)
        ShowErrorMessage("Errors Found When Loading Hex File: " + NameOnly(fileName) + "\r\r" +
                         "     Lines With Errors: " + Decimal(loader.ErrorCount));
    size = loader.HighestEnd;
    errorCount = loader.ErrorCount;
    return ok;
}

int32_t GetHexFileSize(const std::string& fileName) {
    int32_t size = 0;
    int32_t errorCount = 0;
    return LoadProgramFile(fileName, TProgramImage(), size, errorCount, true) ? size : 0;
}

// ---- ELF -----------------------------------------------------------------------------------------

namespace {

constexpr size_t kElfHeaderSize = 52;
constexpr size_t kSectionHeaderSize = 40;
constexpr uint32_t kSectionStringTable = 3;
constexpr uint32_t kSectionNoBits = 8;

bool HasElfMagic(const uint8_t* bytes, size_t size) {
    return size >= 4 && bytes[0] == 0x7F && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F';
}

std::unique_ptr<TSection> ReadSectionHeader(const uint8_t* p) {
    auto section = std::make_unique<TSection>();
    section->NameOffset = BigEndian32(p);
    section->Type = BigEndian32(p + 4);
    section->Flags = BigEndian32(p + 8);
    section->Address = BigEndian32(p + 12);
    section->Offset = BigEndian32(p + 16);
    section->Size = BigEndian32(p + 20);
    section->Link = BigEndian32(p + 24);
    section->Info = BigEndian32(p + 28);
    section->Alignment = BigEndian32(p + 32);
    section->EntrySize = BigEndian32(p + 36);
    return section;
}

// The section's name is ".text" (ignoring case). Reads no further into the name table than that
// name, where GetName would read on up to the next zero.
bool IsNamedText(const TSection& section) {
    static constexpr std::string_view kText = ".text";
    if (!section.Owner || !section.Owner->NameTable)
        return false;
    const std::span<const uint8_t> table = section.Owner->NameTable->Data;
    if (section.NameOffset >= table.size())
        return false;
    const std::span<const uint8_t> name = table.subspan(section.NameOffset);
    // A name ends at a zero or at the end of the table.
    if (name.size() < kText.size() || (name.size() > kText.size() && name[kText.size()] != 0))
        return false;
    return SameTextAscii(std::string_view(reinterpret_cast<const char*>(name.data()), kText.size()), kText);
}

} // namespace

bool TSection::IsLoadable() const { return Size != 0 && (Type & 9) != 0 && (Flags & 2) != 0; }

std::string TSection::GetName() const {
    if (!Owner || !Owner->NameTable)
        return std::string();
    const std::span<const uint8_t> table = Owner->NameTable->Data;
    if (NameOffset >= table.size())
        return std::string();
    const auto begin = table.begin() + NameOffset;
    return std::string(begin, std::find(begin, table.end(), uint8_t(0)));
}

bool TElfFile::Invalid() const {
    ShowErrorMessage(NameOnly(FileName) + " is not an valid ELF file");
    return false;
}

bool TElfFile::Load() {
    if (!rtl::FileExists(FileName))
        return false;
    // The sections see the bytes: they go first.
    Sections.clear();
    NameTable = nullptr;
    const std::string text = rtl::ReadFileBytes(FileName);
    Bytes.assign(text.begin(), text.end());
    if (!HasElfMagic(Bytes.data(), Bytes.size())) {
        ShowErrorMessage(NameOnly(FileName) + " is not an ELF file");
        return false;
    }
    if (Bytes.size() < kElfHeaderSize)
        return Invalid();
    // Read as big-endian whatever the identification bytes say.
    const uint64_t tableOffset = BigEndian32(&Bytes[32]);
    const uint64_t entrySize = BigEndian16(&Bytes[46]);
    const uint32_t count = BigEndian16(&Bytes[48]);
    const uint32_t namesIndex = BigEndian16(&Bytes[50]);
    // Shorter entries would overlap, so that a small file could name the same header thousands of
    // times; every entry must be whole and in the file before any is read.
    if (count > 0 && (entrySize < kSectionHeaderSize ||
                      tableOffset + entrySize * (count - 1) + kSectionHeaderSize > Bytes.size()))
        return Invalid();
    Sections.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = tableOffset + entrySize * i;
        std::unique_ptr<TSection> section = ReadSectionHeader(&Bytes[static_cast<size_t>(offset)]);
        section->Owner = this;
        if (section->Type != kSectionNoBits) {
            if (uint64_t(section->Offset) + section->Size > Bytes.size())
                return Invalid();
            section->Data = std::span<const uint8_t>(Bytes).subspan(section->Offset, section->Size);
        }
        if (!NameTable && section->Type == kSectionStringTable)
            NameTable = section.get();
        Sections.push_back(std::move(section));
    }
    // The header names the table of section names; linkers put other string tables (the symbol
    // names) before it, so the first string table is only the fallback.
    if (namesIndex < Sections.size() && Sections[namesIndex]->Type == kSectionStringTable)
        NameTable = Sections[namesIndex].get();
    // Without a name table no section can be named; a name must start inside the table.
    if (!Sections.empty() && !NameTable)
        return Invalid();
    for (const auto& section : Sections)
        if (section->NameOffset >= NameTable->Data.size())
            return Invalid();
    std::stable_sort(Sections.begin(), Sections.end(),
                     [](const auto& a, const auto& b) { return a->Address < b->Address; });
    return true;
}

bool TElfFile::CopyTextSections(TProgramImage image, int32_t& size, bool sizeOnly) const {
    size = 0;
    std::vector<const TSection*> texts;
    for (const auto& section : Sections) {
        if (!section->IsLoadable() || !IsNamedText(*section))
            continue;
        const uint64_t end = uint64_t(section->Address) + section->Size;
        const std::string problem = RangeProblem(section->Address, end, image, sizeOnly);
        if (!problem.empty()) {
            ShowErrorMessage(NameOnly(FileName) + " : section \".text\" at " + problem);
            return false;
        }
        texts.push_back(section.get());
    }
    for (const TSection* section : texts) {
        if (!sizeOnly) {
            auto cell = image.begin() + section->Address;
            if (section->Data.empty())
                std::fill_n(cell, section->Size, 0u);
            else
                std::copy(section->Data.begin(), section->Data.end(), cell);
        }
        size = std::max(size, static_cast<int32_t>(section->Address + section->Size));
    }
    return true;
}

bool LoadElfFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount,
                 bool sizeOnly) {
    size = 0;
    errorCount = 0;
    TElfFile file(fileName);
    if (!file.Load() || !file.CopyTextSections(image, size, sizeOnly)) {
        ShowErrorMessage("Errors Found When Loading Elf File: " + NameOnly(fileName) + "\r\r");
        return false;
    }
    return true;
}

int32_t GetElfFileSize(const std::string& fileName) {
    int32_t size = 0;
    int32_t errorCount = 0;
    return LoadElfFile(fileName, TProgramImage(), size, errorCount, true) ? size : 0;
}

bool IsElfFile(const std::string& fileName) {
    if (!rtl::FileExists(fileName) || FileLength(fileName) < 4)
        return false;
    uint8_t magic[4] = {};
    try {
        rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
        if (stream.Read(magic, 4) != 4)
            return false;
    } catch (const rtl::EFOpenError&) {
        // A file that cannot be opened is no ELF file to us; its load reports the reason.
        return false;
    }
    return HasElfMagic(magic, 4);
}

// ---- Binary --------------------------------------------------------------------------------------

namespace {

// Refuses a file larger than the image it would need or the image it was given; true when it fits.
bool BinaryFits(const std::string& fileName, uint64_t length, TProgramImage image, bool sizeOnly) {
    const std::string problem = RangeProblem(length ? length - 1 : 0, length, image, sizeOnly);
    if (problem.empty())
        return true;
    ShowErrorMessage(NameOnly(fileName) + " has " + Decimal(int64_t(length)) + " bytes; the last " + problem);
    return false;
}

void ShowBinaryErrors(const std::string& fileName, int32_t errorCount) {
    ShowErrorMessage("Errors Found When Loading Bin File: " + NameOnly(fileName) + "\r\r" +
                     "    Number of Errors: " + Decimal(errorCount));
}

} // namespace

bool LoadBinaryFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount) {
    size = 0;
    errorCount = 0;
    if (!rtl::FileExists(fileName))
        return false;
    rtl::TFileStream stream(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    const auto length = static_cast<uint64_t>(std::max<int64_t>(stream.GetSize(), 0));
    if (!BinaryFits(fileName, length, image, false)) {
        errorCount = 1;
        ShowBinaryErrors(fileName, errorCount);
        return false;
    }
    std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(length, kReadBlockSize)));
    uint64_t done = 0;
    while (done < length) {
        const auto wanted = static_cast<int32_t>(std::min<uint64_t>(length - done, block.size()));
        const int32_t got = stream.Read(block.data(), wanted);
        if (got <= 0) {
            // The file ended early: one error ends the reading.
            ++errorCount;
            break;
        }
        std::copy_n(block.begin(), got, image.begin() + static_cast<std::ptrdiff_t>(done));
        done += static_cast<uint64_t>(got);
    }
    size = static_cast<int32_t>(done);
    if (errorCount > 0)
        ShowBinaryErrors(fileName, errorCount);
    return errorCount == 0;
}

// ---- Choice of format ----------------------------------------------------------------------------

int32_t GetProgramFileSize(const std::string& fileName) {
    if (SameExtension(fileName, ".Hex"))
        return GetHexFileSize(fileName);
    if (IsElfFile(fileName))
        return GetElfFileSize(fileName);
    const int64_t length = FileLength(fileName);
    // A file beyond the largest image is refused by the load that follows.
    if (length < 0 || uint64_t(length) > kImageLimit)
        return 0;
    return static_cast<int32_t>(length);
}

bool LoadProgramFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount,
                     bool sizeOnly) {
    if (SameExtension(fileName, ".Hex"))
        return LoadHexFile(fileName, image, size, errorCount, sizeOnly);
    if (IsElfFile(fileName))
        return LoadElfFile(fileName, image, size, errorCount, sizeOnly);
    if (!sizeOnly)
        return LoadBinaryFile(fileName, image, size, errorCount);
    size = 0;
    errorCount = 0;
    const int64_t length = FileLength(fileName);
    if (length < 0)
        return false;
    if (!BinaryFits(fileName, uint64_t(length), image, true)) {
        errorCount = 1;
        ShowBinaryErrors(fileName, errorCount);
        return false;
    }
    size = static_cast<int32_t>(length);
    return true;
}

} // namespace gorvik
