// Byte streams: the stream base with its exact reads and writes and copying, files on disk and
// bytes in memory.
#include "rtl/Classes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rtl {

namespace {

constexpr int32_t kCopyBufferSize = 0xF000;
constexpr int32_t kChunk = 1 << 30;

std::string ErrorText(int error) {
    return std::generic_category().message(error);
}

// Runs a chunked transfer of size bytes through step, which takes an offset and a count.
template <class Step> void InChunks(int64_t size, Step step) {
    for (int64_t done = 0; done < size;) {
        const auto count = static_cast<int32_t>(std::min<int64_t>(size - done, kChunk));
        step(done, count);
        done += count;
    }
}

} // namespace

// ---- TStream ---------------------------------------------------------------------------------

int64_t TStream::GetSize() {
    const int64_t position = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(position, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t /*size*/) {
    throw EStreamError("The stream cannot change its size");
}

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

TFileStream::TFileStream(std::string fileName, uint16_t mode) : FFileName(std::move(fileName)) {
    const bool create = (mode & fmCreate) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 0x0003) {
        case fmOpenRead:
            flags |= O_RDONLY;
            break;
        case fmOpenWrite:
            flags |= O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags |= O_RDWR;
            break;
        default:
            throw EFOpenError("Cannot open file \"" + FFileName + "\". " + ErrorText(EINVAL));
        }
    }
    FHandle = ::open(FFileName.c_str(), flags, 0666);
    int error = errno;
    if (FHandle >= 0) {
        struct stat info {};
        if (::fstat(FHandle, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            error = EISDIR;
        }
    }
    if (FHandle < 0) {
        if (create)
            throw EFCreateError("Cannot create file \"" + FFileName + "\". " + ErrorText(error));
        throw EFOpenError("Cannot open file \"" + FFileName + "\". " + ErrorText(error));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(FHandle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FHandle, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    int whence = SEEK_SET;
    if (origin == TSeekOrigin::soCurrent)
        whence = SEEK_CUR;
    else if (origin == TSeekOrigin::soEnd)
        whence = SEEK_END;
    const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

void TFileStream::SetSize(int64_t size) {
    if (size < 0 || ::ftruncate(FHandle, static_cast<off_t>(size)) != 0) {
        const int error = size < 0 ? EINVAL : errno;
        throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + ErrorText(error));
    }
    if (GetPosition() > size)
        SetPosition(size);
}

// ---- TCustomMemoryStream ---------------------------------------------------------------------

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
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

void TCustomMemoryStream::SetPointer(void* memory, int64_t size) {
    FMemory = memory;
    FSize = size;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) const {
    const auto* bytes = static_cast<const uint8_t*>(FMemory);
    InChunks(FSize, [&](int64_t offset, int32_t count) { stream.WriteBuffer(bytes + offset, count); });
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

// ---- TMemoryStream ---------------------------------------------------------------------------

void TMemoryStream::Resize(int64_t size) {
    if (size < 0)
        throw EStreamError("Out of memory while expanding memory stream");
    try {
        FBuffer.resize(static_cast<size_t>(size)); // new bytes are zero
    } catch (const std::exception&) {
        throw EStreamError("Out of memory while expanding memory stream");
    }
    SetPointer(FBuffer.data(), size);
}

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

void TMemoryStream::SetSize(int64_t size) {
    const int64_t position = FPosition;
    Resize(size);
    if (position > size)
        FPosition = size;
}

void TMemoryStream::Clear() {
    std::vector<uint8_t>().swap(FBuffer);
    SetPointer(nullptr, 0);
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t size = stream.GetSize();
    SetSize(size);
    InChunks(size, [&](int64_t offset, int32_t count) { stream.ReadBuffer(FBuffer.data() + offset, count); });
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

} // namespace rtl
