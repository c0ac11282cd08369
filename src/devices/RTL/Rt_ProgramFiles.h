// The program-file loaders: an Intel HEX file (extension ".Hex"), the ".text" sections of a 32-bit
// big-endian ELF file, or the raw bytes of any other file, turned into a program image of one
// 32-bit cell per byte address, and the size-only pass that tells how large the image must be.
// Failures are shown to the user in error dialogs and reported through the results.
//
// Every write is checked against the image's length, and no image grows beyond
// kMaxProgramImageCells: a file that needs more is refused, and a file that changed between the
// size pass and the load pass cannot write past the image it was given.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// Cell i holds in its low 8 bits the byte of target address i (relative to the download address).
// An empty image stands for none.
using TProgramImage = std::span<uint32_t>;

// The largest image the loaders fill or ask for: 64 Mi cells, a byte of image each (64 MiB).
inline constexpr int32_t kMaxProgramImageCells = 64 * 1024 * 1024;
// The cells every loader (and the download of a core) clears first.
inline constexpr int32_t kClearedProgramImageCells = 65536;

// Sets the first 65536 cells (fewer when the image is shorter) to zero.
void ClearProgramImage(TProgramImage image);

// The cells the file's image needs: HEX by extension, else ELF by content, else the file's size;
// 0 for a missing file, a file that cannot be sized and one beyond the largest image.
int32_t GetProgramFileSize(const std::string& fileName);
// Loads the file into the image (no cell is written in size-only mode, where image may be empty).
// size: the cells from 0 up to the highest cell written (HEX, ELF) or the bytes read (binary),
// never more than the image holds when loading. True when the file was loaded without error.
bool LoadProgramFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount,
                     bool sizeOnly);
// The size-only passes; 0 when they fail.
int32_t GetHexFileSize(const std::string& fileName);
int32_t GetElfFileSize(const std::string& fileName);
// The file exists and starts with 0x7F "ELF".
bool IsElfFile(const std::string& fileName);

bool LoadHexFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount,
                 bool sizeOnly);
// The error count is always 0.
bool LoadElfFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount,
                 bool sizeOnly);
bool LoadBinaryFile(const std::string& fileName, TProgramImage image, int32_t& size, int32_t& errorCount);

// ---- Intel HEX -----------------------------------------------------------------------------------

// Record types that act: 0 data; 2 extended segment address (the base becomes its value times 16)
// and 4 extended linear address (its value gives the upper 16 bits of the base), each replacing
// the base the other set. End of file and start addresses change nothing.
inline constexpr uint8_t kHexDataRecord = 0;
inline constexpr uint8_t kHexExtendedSegmentAddress = 2;
inline constexpr uint8_t kHexExtendedLinearAddress = 4;

// One record line.
struct THexRecord {
    int32_t ByteCount = 0; // 0-255
    int32_t Address = 0; // the 16-bit address field
    uint8_t RecordType = 0;
    std::array<uint8_t, 255> Data{}; // the first ByteCount bytes are used
    uint8_t Checksum = 0;

    // Reads at most the first 255 characters of the line; true when it is a record whose bytes
    // sum to 0 modulo 256. Pieces missing at the end of a short line read as 0.
    bool Parse(std::string_view line);
};

// The bytes of a HEX file read at a time.
inline constexpr size_t kHexReadPieceBytes = 64 * 1024;

// One Intel HEX file being loaded.
class THexLoader {
public:
    // A given image has its first 65536 cells cleared.
    THexLoader(std::string fileName, TProgramImage image);

    // Applies the valid records in file order; false when a line was invalid or a record did not
    // fit the image, or (not size-only) when there is no image. Valid records are applied anyway.
    // The file is read once, `pieceBytes` at a time (more for a longer line).
    bool Load(bool sizeOnly, size_t pieceBytes = kHexReadPieceBytes);

    int32_t HighestEnd = 0; // one past the highest address of a data byte
    int32_t ErrorCount = 0; // lines that are no valid record, or whose data does not fit

    // When set, Load shows no dialog: the caller reports the first error itself.
    bool Quiet = false;
    // When set, a record beyond the image asks it for an image of at least that many cells (its
    // cells beyond the old ones zero); a record that still does not fit is an error as before.
    // So one pass loads a file of unknown size.
    std::function<TProgramImage(size_t cells)> GrowImage;

    // The file was not there to load.
    bool IsMissing() const { return FMissing; }
    // The line of the error Load shows (a line that is no record before one that did not fit);
    // 0 when there was none. Its problem is empty for a line that is no valid record.
    int32_t GetFirstErrorLine() const { return FFirstInvalidLine != 0 ? FFirstInvalidLine : FFirstRangeLine; }
    std::string GetFirstErrorProblem() const { return FFirstInvalidLine != 0 ? std::string() : FFirstRangeProblem; }

private:
    // Reads the line that starts at text[at] and moves at past its line break; false when the
    // line is no valid record.
    bool ReadLine(std::string_view text, size_t& at, THexRecord& record);
    // Acts on one valid record: moves the base, or writes (not size-only) and sizes its data.
    void Apply(const THexRecord& record, int32_t lineNumber, bool sizeOnly);
    // Counts the error and keeps the message of the first one; a line that is no record is shown
    // before any record that did not fit, whatever their order in the file.
    void NoteLineError(int32_t lineNumber);
    void NoteRangeError(int32_t lineNumber, std::string problem);
    void ShowFirstError() const;

    std::string FFileName;
    TProgramImage FImage;
    uint32_t FBase = 0;
    int32_t FFirstInvalidLine = 0; // 0: none yet
    int32_t FFirstRangeLine = 0;
    std::string FFirstRangeProblem;
    bool FMissing = false;
};

// ---- ELF -----------------------------------------------------------------------------------------

class TElfFile;

// One section of an ELF file, its header fields in host byte order.
class TSection {
public:
    uint32_t NameOffset = 0;
    uint32_t Type = 0;
    uint32_t Flags = 0;
    uint32_t Address = 0;
    uint32_t Offset = 0;
    uint32_t Size = 0;
    uint32_t Link = 0;
    uint32_t Info = 0;
    uint32_t Alignment = 0;
    uint32_t EntrySize = 0;
    TElfFile* Owner = nullptr;
    // The section's bytes, seen in the file's bytes rather than copied (a file may name the same
    // bytes in every one of its sections); empty for type 8, which has none and reads as zeros.
    std::span<const uint8_t> Data;

    // Not empty, of type 1 or 8 (type AND 9), allocated (flags AND 2).
    bool IsLoadable() const;
    // The zero-terminated name in the name table; empty without name table.
    std::string GetName() const;
};

// One ELF file, read whole into memory.
class TElfFile {
public:
    explicit TElfFile(std::string fileName) : FileName(std::move(fileName)) {}
    // Sections point back at their file and see its bytes.
    TElfFile(const TElfFile&) = delete;
    TElfFile& operator=(const TElfFile&) = delete;

    // False for a missing file (without message) and for a file that is no valid ELF file (with
    // its message). Section headers must be at least of the standard size and all lie within the
    // file, as must section data and names.
    bool Load();
    // Copies every loadable ".text" section to its address; size is the end of the furthest one.
    // False, with its message, when one lies beyond the largest image or (not size-only) beyond
    // the image; nothing is written then.
    bool CopyTextSections(TProgramImage image, int32_t& size, bool sizeOnly) const;

    std::string FileName;
    std::vector<uint8_t> Bytes;
    std::vector<std::unique_ptr<TSection>> Sections; // by ascending address after Load
    // The section-name table: the string table the header names, else the first of type 3.
    const TSection* NameTable = nullptr;

private:
    bool Invalid() const;
};

} // namespace gorvik
