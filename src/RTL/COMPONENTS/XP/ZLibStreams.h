// zlib streams as stream filters: a compression stream that deflates what is written to it into
// another stream, and a decompression stream that inflates what is read from another stream. The
// library's compressed pictures are stored through them.
#pragma once

#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <memory>
#include <vector>

namespace gorvik {

class ECompressionError : public rtl::EStreamError {
public:
    using rtl::EStreamError::EStreamError;
};
class EDecompressionError : public rtl::EStreamError {
public:
    using rtl::EStreamError::EStreamError;
};

enum class TCompressionLevel : int8_t { clNone = 0, clFastest = 1, clDefault = -1, clMax = 9 };

// Deflates into the destination (not owned) with a zlib header; the stream is complete once
// Finish has run or the filter is destroyed. Reading and seeking are refused.
class TZCompressionStream : public rtl::TStream {
public:
    TZCompressionStream(rtl::TStream& dest, TCompressionLevel level);
    ~TZCompressionStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Only the position query (offset 0 from the current position) is answered.
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;
    // Flushes everything into the destination; ECompressionError when zlib fails.
    void Finish();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Inflates from the source (not owned), starting at its position. A damaged stream raises
// EDecompressionError naming zlib's complaint; reading past the end gives fewer bytes.
class TZDecompressionStream : public rtl::TStream {
public:
    explicit TZDecompressionStream(rtl::TStream& source);
    ~TZDecompressionStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // Position queries, and forward moves from the current position (which read and drop).
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

} // namespace gorvik
