/*
 * Wraps zlib as two one-way streams. The compression stream takes uncompressed bytes through Write
 * and writes the deflated data to a destination stream in 16 KiB chunks. Finish, which the
 * destructor also calls, ends the zlib data. The decompression stream fills Read's buffer by
 * inflating data pulled from a source stream 16 KiB at a time. At the end of the zlib data it
 * moves the source back by any bytes it read past that end. Neither stream supports the opposite
 * direction or seeking to an arbitrary place.
 */
#include "RTL/COMPONENTS/XP/ZLibStreams.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace gorvik {

namespace {
constexpr size_t kBufferSize = 16384;
}

// ---- Compression ----------------------------------------------------------------------------

struct TZCompressionStream::TState {
    rtl::TStream* Dest = nullptr;
    z_stream Z{};
    std::vector<uint8_t> Out = std::vector<uint8_t>(kBufferSize);
    int64_t Written = 0;
    bool Finished = false;

    void Drain() {
        // The filled part of Out is whatever deflate has not left free; after writing it, the
        // whole buffer is handed back to zlib.
        const size_t n = Out.size() - Z.avail_out;
        if (n > 0)
            Dest->WriteBuffer(Out.data(), static_cast<int32_t>(n));
        Z.next_out = Out.data();
        Z.avail_out = static_cast<uInt>(Out.size());
    }
};

TZCompressionStream::TZCompressionStream(rtl::TStream& dest, TCompressionLevel level) : FState(new TState) {
    FState->Dest = &dest;
    if (deflateInit(&FState->Z, static_cast<int>(level)) != Z_OK)
        throw ECompressionError("zlib: cannot start compression");
    FState->Z.next_out = FState->Out.data();
    FState->Z.avail_out = static_cast<uInt>(FState->Out.size());
}

TZCompressionStream::~TZCompressionStream() {
    try {
        Finish();
    } catch (const rtl::Exception&) {
        // A destructor cannot report; callers that care call Finish themselves.
    }
    deflateEnd(&FState->Z);
}

int32_t TZCompressionStream::Read(void*, int32_t) { throw ECompressionError("Invalid stream operation"); }

int32_t TZCompressionStream::Write(const void* buffer, int32_t count) {
    if (FState->Finished || count <= 0)
        return 0;
    z_stream& z = FState->Z;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    z.avail_in = static_cast<uInt>(count);
    // Deflate is called until it has taken all the input, and the output buffer is emptied each
    // time it fills, so nothing is kept pointing into the caller's buffer after the call.
    while (z.avail_in > 0) {
        if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR)
            throw ECompressionError("zlib: compression failed");
        if (z.avail_out == 0)
            FState->Drain();
    }
    // Written counts uncompressed bytes taken in, not bytes sent to the destination.
    FState->Written += count;
    return count;
}

int64_t TZCompressionStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
    // Only Seek(0, soCurrent), which asks for the position, is answered.
    if (offset == 0 && origin == rtl::TSeekOrigin::soCurrent)
        return FState->Written;
    throw ECompressionError("Invalid stream operation");
}

void TZCompressionStream::Finish() {
    if (FState->Finished)
        return;
    // Finished is set before any work, so a second Finish call or any later Write does nothing,
    // even if this call throws.
    FState->Finished = true;
    z_stream& z = FState->Z;
    z.next_in = nullptr;
    z.avail_in = 0;
    for (;;) {
        const int result = deflate(&z, Z_FINISH);
        if (result == Z_STREAM_ERROR)
            throw ECompressionError("zlib: compression failed");
        // Each round empties what Z_FINISH produced; the loop ends only once zlib reports the end
        // of the stream.
        FState->Drain();
        if (result == Z_STREAM_END)
            return;
    }
}

// ---- Decompression --------------------------------------------------------------------------

struct TZDecompressionStream::TState {
    rtl::TStream* Source = nullptr;
    z_stream Z{};
    std::vector<uint8_t> In = std::vector<uint8_t>(kBufferSize);
    int64_t Position = 0;
    bool Ended = false;
};

TZDecompressionStream::TZDecompressionStream(rtl::TStream& source) : FState(new TState) {
    FState->Source = &source;
    if (inflateInit(&FState->Z) != Z_OK)
        throw EDecompressionError("zlib: cannot start decompression");
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&FState->Z); }

int32_t TZDecompressionStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FState->Ended)
        return 0;
    z_stream& z = FState->Z;
    z.next_out = static_cast<Bytef*>(buffer);
    z.avail_out = static_cast<uInt>(count);
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            const int32_t got = FState->Source->Read(FState->In.data(), static_cast<int32_t>(FState->In.size()));
            // A source that runs dry before the zlib stream has ended is treated as truncated
            // data.
            if (got <= 0)
                throw EDecompressionError("zlib: the compressed data ends early");
            z.next_in = FState->In.data();
            z.avail_in = static_cast<uInt>(got);
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            FState->Ended = true;
            // Give back what was read beyond the compressed data.
            if (z.avail_in > 0)
                FState->Source->Seek(-static_cast<int64_t>(z.avail_in), rtl::TSeekOrigin::soCurrent);
            z.avail_in = 0;
            break;
        }
        if (result != Z_OK)
            throw EDecompressionError(std::string("zlib: ") + (z.msg ? z.msg : "the compressed data is damaged"));
    }
    // After the end of the data, fewer bytes than asked for may come back; later calls return 0.
    const int32_t done = count - static_cast<int32_t>(z.avail_out);
    FState->Position += done;
    return done;
}

int32_t TZDecompressionStream::Write(const void*, int32_t) { throw EDecompressionError("Invalid stream operation"); }

int64_t TZDecompressionStream::Seek(int64_t offset, rtl::TSeekOrigin origin) {
    if (origin == rtl::TSeekOrigin::soCurrent && offset >= 0) {
        uint8_t scratch[4096];
        // Moving forward reads and discards data in pieces of up to 4096 bytes: Seek(10000,
        // soCurrent) reads 4096, 4096 and 1808. It stops early at the end of the data and returns
        // the position actually reached.
        while (offset > 0) {
            const int32_t n = Read(scratch, static_cast<int32_t>(std::min<int64_t>(offset, sizeof scratch)));
            if (n <= 0)
                break;
            offset -= n;
        }
        return FState->Position;
    }
    throw EDecompressionError("Invalid stream operation");
}

} // namespace gorvik
