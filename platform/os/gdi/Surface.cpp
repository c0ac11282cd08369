// Pixel buffers behind bitmaps and device contexts.
#include "os/gdi/Surface.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace os::gdi {

namespace {

constexpr int kMaxSide = 1 << 15;
constexpr size_t kMaxBytes = size_t{1} << 30;

int BitsOf(EPixelFormat format) {
    switch (format) {
    case EPixelFormat::Mono1:
        return 1;
    case EPixelFormat::Bgr24:
        return 24;
    case EPixelFormat::Bgra32:
        break;
    }
    return 32;
}

// Window contents are painted through surfaces made and freed again for every paint (double
// buffers, the pixels under a shown window). Buffers of that size come from the system as fresh
// pages each time once the heap gives them back, and touching them costs more than the paint;
// a few are kept for the next surface of the same size. Under the address checker a kept buffer
// is out of bounds until it is handed out again, so a freed surface's pixels stay caught.
constexpr size_t kKeptBuffers = 8;
constexpr size_t kSmallestKeptBuffer = size_t{64} << 10;
constexpr size_t kLargestKeptBuffer = size_t{32} << 20;

void MarkKept(uint8_t* memory, size_t bytes, bool kept) {
#if defined(__SANITIZE_ADDRESS__)
    if (kept)
        __asan_poison_memory_region(memory, bytes);
    else
        __asan_unpoison_memory_region(memory, bytes);
#else
    (void)memory;
    (void)bytes;
    (void)kept;
#endif
}

struct TKeptBuffers {
    std::mutex Lock;
    // Least recently kept first.
    std::vector<std::pair<size_t, uint8_t*>> Buffers;
};

// Never destroyed: surfaces held by other statics may be freed after it would be.
TKeptBuffers& KeptBuffers() {
    static auto* kept = new TKeptBuffers;
    return *kept;
}

bool Keepable(size_t bytes) { return bytes >= kSmallestKeptBuffer && bytes <= kLargestKeptBuffer; }

// A zeroed buffer of the size: a kept one when there is one, else a new one; null when there is
// no memory for it.
uint8_t* ZeroedBuffer(size_t bytes) {
    if (Keepable(bytes)) {
        TKeptBuffers& kept = KeptBuffers();
        uint8_t* found = nullptr;
        {
            std::lock_guard lock(kept.Lock);
            const auto it = std::find_if(kept.Buffers.rbegin(), kept.Buffers.rend(),
                                         [bytes](const auto& buffer) { return buffer.first == bytes; });
            if (it != kept.Buffers.rend()) {
                found = it->second;
                kept.Buffers.erase(std::next(it).base());
            }
        }
        if (found) {
            MarkKept(found, bytes, false);
            std::memset(found, 0, bytes);
            return found;
        }
    }
    return new (std::nothrow) uint8_t[bytes]();
}

} // namespace

void TSurfaceMemoryRelease::operator()(uint8_t* memory) const {
    if (!memory)
        return;
    if (Keepable(Bytes)) {
        TKeptBuffers& kept = KeptBuffers();
        std::lock_guard lock(kept.Lock);
        MarkKept(memory, Bytes, true);
        kept.Buffers.emplace_back(Bytes, memory);
        if (kept.Buffers.size() <= kKeptBuffers)
            return;
        const auto [bytes, oldest] = kept.Buffers.front();
        kept.Buffers.erase(kept.Buffers.begin());
        MarkKept(oldest, bytes, false);
        delete[] oldest;
        return;
    }
    delete[] memory;
}

std::shared_ptr<TSurface> TSurface::Create(int width, int height, EPixelFormat format, ERowOrder order) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    // Rows are aligned to 32 bits, as device-independent bitmaps lay them out.
    const size_t stride = ((static_cast<size_t>(width) * BitsOf(format) + 31) / 32) * 4;
    if (stride * static_cast<size_t>(height) > kMaxBytes)
        return nullptr;
    std::shared_ptr<TSurface> s(new TSurface());
    s->FWidth = width;
    s->FHeight = height;
    s->FFormat = format;
    s->FOrder = order;
    s->FStride = stride;
    const size_t bytes = stride * static_cast<size_t>(height);
    s->FMemory = std::unique_ptr<uint8_t[], TSurfaceMemoryRelease>(ZeroedBuffer(bytes), TSurfaceMemoryRelease{bytes});
    if (!s->FMemory)
        return nullptr;
    return s;
}

std::shared_ptr<TSurface> TSurface::Clone() const {
    auto copy = Create(FWidth, FHeight, FFormat, FOrder);
    if (!copy)
        return nullptr;
    std::memcpy(copy->FMemory.get(), FMemory.get(), ByteSize());
    copy->Colors[0] = Colors[0];
    copy->Colors[1] = Colors[1];
    return copy;
}

int TSurface::BitsPerPixel() const { return BitsOf(FFormat); }

uint32_t TSurface::Get(int x, int y) const {
    return WithFormat(FFormat, [&](auto f) { return TPixelIO<f()>::Load(Row(y), x); });
}

void TSurface::Set(int x, int y, uint32_t pixel) {
    WithFormat(FFormat, [&](auto f) { TPixelIO<f()>::Store(Row(y), x, pixel); });
}

} // namespace os::gdi
