// Pixel buffers behind bitmaps and device contexts.
#include "os/gdi/Surface.h"

#include <cstring>
#include <new>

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

} // namespace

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
    s->FMemory.reset(new (std::nothrow) uint8_t[stride * static_cast<size_t>(height)]());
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
