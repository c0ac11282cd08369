// Byte streams: the stream base with its exact reads and writes and copying, files on disk and
// bytes in memory.
#include "rtl/Classes.h"

#include "rtl/KeptAnswers.h"

#include "os/Files.h"
#include "os/LastError.h"
#include "os/Sync.h"

#include <algorithm>
#include <cstring>

namespace rtl {

namespace {

// CopyFrom moves bytes through a buffer of this many bytes, or a smaller one when fewer are to be
// copied.
constexpr int32_t kCopyBufferSize = 0xF000;
// Largest count InChunks passes to one step, so that each count fits the int32_t that ReadBuffer
// and WriteBuffer take.
constexpr int32_t kChunk = 1 << 30;

// Runs a chunked transfer of size bytes through step, which takes an offset and a count.
template <class Step> void InChunks(int64_t size, Step step) {
    // With size 2^31 + 5 the steps are (0, 2^30), (2^30, 2^30) and (2^31, 5). A size of zero runs
    // no step.
    for (int64_t done = 0; done < size;) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(size - done, kChunk));
        step(done, count);
        done += count;
    }
}

} // namespace

// ---- TStream ---------------------------------------------------------------------------------

int64_t TStream::GetSize() {
    // The current position must be read before seeking to the end, which moves it. The end's
    // offset is the size, and the old position is restored after.
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

// A stream of fixed size keeps this; streams that can resize override it.
void TStream::SetSize(int64_t /*size*/) {
    throw EStreamError("The stream cannot change its size");
}

// Read may return fewer bytes than asked, so this loops until count bytes are gathered. A result
// of zero or less (end of data or a failure) raises EReadError, and bytes already read stay in the
// buffer. A count of zero or less reads nothing.
void TStream::ReadBuffer(void* buffer, int32_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int32_t n = Read(bytes + done, count - done);
        if (n <= 0)
            throw EReadError("Stream read error");
        done += n;
    }
}

// Same loop as ReadBuffer: partial writes are continued, and a result of zero or less raises
// EWriteError.
void TStream::WriteBuffer(const void* buffer, int32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const int32_t n = Write(bytes + done, count - done);
        if (n <= 0)
            throw EWriteError("Stream write error");
        done += n;
    }
}

// A count of zero means the whole source: it is rewound and its full size copied, so the source's
// position changes. Example: count 100000 copies 61440 bytes, then 38560. A source that runs short
// raises EReadError part-way, after the earlier blocks are written.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    std::vector<uint8_t> buffer(
        static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 0), kCopyBufferSize)));
    for (int64_t left = count; left > 0;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(left, kCopyBufferSize));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// ---- TFileStream -----------------------------------------------------------------------------

namespace {

// Only the share bits, masked by 0x00F0, choose the flags; compatibility and exclusive modes share
// nothing.
os::DWORD ShareModeOf(uint16_t mode) {
    switch (mode & 0x00F0) {
    case fmShareDenyWrite:
        return os::FILE_SHARE_READ;
    case fmShareDenyRead:
        return os::FILE_SHARE_WRITE;
    case fmShareDenyNone:
        return os::FILE_SHARE_READ | os::FILE_SHARE_WRITE;
    default: // compatibility and exclusive
        return 0;
    }
}

} // namespace

// fmCreate is tested with all its bits. Creating ignores the access bits, opens read-write with no
// sharing and empties any existing file (CREATE_ALWAYS). Otherwise the low two bits choose the
// access, and any other value is rejected with the invalid-parameter message.
TFileStream::TFileStream(std::string fileName, uint16_t mode) : FFileName(std::move(fileName)) {
    const bool create = (mode & fmCreate) == fmCreate;
    os::DWORD access = os::GENERIC_READ | os::GENERIC_WRITE;
    if (!create) {
        switch (mode & 0x0003) {
        case fmOpenRead:
            access = os::GENERIC_READ;
            break;
        case fmOpenWrite:
            access = os::GENERIC_WRITE;
            break;
        case fmOpenReadWrite:
            break;
        default:
            throw EFOpenError("Cannot open file \"" + FFileName + "\". " +
                              SysErrorMessage(os::ERROR_INVALID_PARAMETER));
        }
    }
    const os::HANDLE handle =
        os::CreateFile(FFileName.c_str(), access, create ? 0 : ShareModeOf(mode), nullptr,
                       create ? os::CREATE_ALWAYS : os::OPEN_EXISTING, os::FILE_ATTRIBUTE_NORMAL, nullptr);
    // The error code is read first, before the message building runs other calls.
    if (handle == os::INVALID_HANDLE_VALUE) {
        const std::string reason = SysErrorMessage(os::GetLastError());
        if (create)
            throw EFCreateError("Cannot create file \"" + FFileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + FFileName + "\". " + reason);
    }
    FHandle = handle;
    // A file made or emptied: what a scope kept about it is stale.
    if (create)
        ForgetKeptAnswers();
}

TFileStream::~TFileStream() {
    if (FHandle)
        os::CloseHandle(FHandle);
}

// A failed ReadFile returns 0, the same as end of file, so ReadBuffer reports both as EReadError.
int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0)
        return 0;
    os::DWORD done = 0;
    if (!os::ReadFile(FHandle, buffer, static_cast<os::DWORD>(count), &done, nullptr))
        return 0;
    return static_cast<int32_t>(done);
}

// Kept answers are dropped after every write attempt, whether it succeeded or not.
int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0)
        return 0;
    os::DWORD done = 0;
    const bool written = os::WriteFile(FHandle, buffer, static_cast<os::DWORD>(count), &done, nullptr);
    ForgetKeptAnswers();
    return written ? static_cast<int32_t>(done) : 0;
}

// A failed seek returns -1, which SetSize checks; otherwise the new absolute position.
int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    os::DWORD method = os::FILE_BEGIN;
    if (origin == TSeekOrigin::soCurrent)
        method = os::FILE_CURRENT;
    else if (origin == TSeekOrigin::soEnd)
        method = os::FILE_END;
    os::LONGLONG position = 0;
    if (!os::SetFilePointerEx(FHandle, offset, &position, method))
        return -1;
    return position;
}

// SetEndOfFile cuts or extends the file at the position just sought. On failure the error code is
// taken before the restoring seek. Afterwards the position is clamped: position 500 with new size
// 200 ends at 200, while position 100 stays at 100.
void TFileStream::SetSize(int64_t size) {
    const TKeptAnswersChange forgotten;
    const int64_t position = GetPosition();
    if (size < 0 || Seek(size, TSeekOrigin::soBeginning) < 0 || !os::SetEndOfFile(FHandle)) {
        const os::DWORD error = size < 0 ? os::ERROR_NEGATIVE_SEEK : os::GetLastError();
        Seek(position, TSeekOrigin::soBeginning);
        throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + SysErrorMessage(error));
    }
    Seek(std::min(position, size), TSeekOrigin::soBeginning);
}

// ---- TCustomMemoryStream ---------------------------------------------------------------------

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
    // Seek allows negative positions and positions past the end; both read nothing here. Example:
    // size 10, position 7, count 5 copies 3 bytes.
    if (FPosition < 0 || count <= 0)
        return 0;
    const int64_t available = FSize - FPosition;
    if (available <= 0)
        return 0;
    const auto n = static_cast<int32_t>(std::min<int64_t>(available, count));
    std::memcpy(buffer, static_cast<const uint8_t*>(FMemory) + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

// No bounds are checked here; Read and Write deal with any position left out of range.
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning:
        FPosition = offset;
        break;
    case TSeekOrigin::soCurrent:
        FPosition += offset;
        break;
    case TSeekOrigin::soEnd:
        FPosition = FSize + offset;
        break;
    }
    return FPosition;
}

// The memory is neither copied nor owned, so the caller keeps it alive; FPosition is left as it
// is.
void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
    FMemory = memory;
    FSize = size;
}

// The whole content is written whatever the position, in chunks of at most 2^30 bytes.
void TCustomMemoryStream::SaveToStream(TStream& stream) const {
    const auto* bytes = static_cast<const uint8_t*>(FMemory);
    InChunks(FSize, [&](int64_t offset, int32_t count) { stream.WriteBuffer(bytes + offset, count); });
}

// fmCreate empties a file that already exists.
void TCustomMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

// ---- TMemoryStream ---------------------------------------------------------------------------

void TMemoryStream::Resize(int64_t size) {
    // A negative size is reported with the same message as an allocation failure.
    if (size < 0)
        throw EStreamError("Out of memory while expanding memory stream");
    // Failures from the vector, such as bad_alloc or length_error, become EStreamError.
    try {
        FBuffer.resize(static_cast<size_t>(size)); // new bytes are zero
    } catch (const std::exception&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
    // Resizing can move the vector's data, so the pointer is set again after every resize.
    SetPointer(FBuffer.data(), size);
}

// Writing past the end grows the buffer and zero-fills the gap. Example: size 4, position 10,
// count 2 resizes to 12, leaving bytes 4 to 9 zero.
int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (FPosition < 0 || count <= 0)
        return 0;
    const int64_t end = FPosition + count;
    if (end > GetSize())
        Resize(end);
    std::memcpy(FBuffer.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

// A position beyond the new size is pulled back to the new end.
void TMemoryStream::SetSize(int64_t size) {
    const int64_t position = FPosition;
    Resize(size);
    if (position > size)
        FPosition = size;
}

// Swapping with an empty vector releases the storage, which clear() would keep.
void TMemoryStream::Clear() {
    std::vector<uint8_t>().swap(FBuffer);
    SetPointer(nullptr, 0);
    FPosition = 0;
}

// The source is rewound and read to its end, where its position is left; a source giving fewer
// bytes than its size raises EReadError.
void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t size = stream.GetSize();
    SetSize(size);
    InChunks(size, [&](int64_t offset, int32_t count) { stream.ReadBuffer(FBuffer.data() + offset, count); });
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    // Other readers may share the file, but writers are kept out while it loads.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

} // namespace rtl
