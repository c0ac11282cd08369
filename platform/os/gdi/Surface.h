// Pixel buffers behind bitmaps and device contexts. A pixel travels through the drawing code as one
// 32-bit value laid out like a 32-bit DIB pixel in memory: blue in the low byte, then green, red and
// the alpha byte. A monochrome pixel travels as 0 (bit 0) or 0x00FFFFFF (bit 1).
#pragma once

#include "os/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace os::gdi {

enum class EPixelFormat : uint8_t { Mono1, Bgr24, Bgra32 };

enum class ERowOrder : uint8_t { TopDown, BottomUp };

constexpr uint32_t kMonoWhite = 0x00FFFFFF;

// COLORREF (0x00BBGGRR) to the pixel value (0x00RRGGBB with alpha 0), and back.
constexpr uint32_t ColorToPixel(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF PixelToColor(uint32_t p) {
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}
// The monochrome pixel nearest to a colour pixel: white from half intensity up.
constexpr uint32_t NearestMono(uint32_t p) {
    return ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) >= 383 ? kMonoWhite : 0;
}

// Frees a surface's pixel buffer: a large one goes back to a small store for the next surface of
// its size (see Surface.cpp).
struct TSurfaceMemoryRelease {
    size_t Bytes = 0;
    void operator()(uint8_t* memory) const;
};

class TSurface {
public:
    // A zeroed buffer; null when the size is not positive or too large.
    static std::shared_ptr<TSurface> Create(int width, int height, EPixelFormat format,
                                            ERowOrder order = ERowOrder::TopDown);
    std::shared_ptr<TSurface> Clone() const;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    EPixelFormat Format() const { return FFormat; }
    ERowOrder Order() const { return FOrder; }
    int BitsPerPixel() const;
    size_t Stride() const { return FStride; }
    size_t ByteSize() const { return FStride * static_cast<size_t>(FHeight); }
    // The first byte in memory, as a DIB section hands it out.
    uint8_t* Memory() const { return FMemory.get(); }
    // Row y counted from the top of the picture.
    uint8_t* Row(int y) const {
        return FMemory.get() + FStride * static_cast<size_t>(FOrder == ERowOrder::BottomUp ? FHeight - 1 - y : y);
    }
    RECT Bounds() const { return RECT{0, 0, FWidth, FHeight}; }

    uint32_t Get(int x, int y) const;
    void Set(int x, int y, uint32_t pixel);

    // The two colours of a 1-bit device-independent bitmap (kept for GetObject; drawing always
    // reads monochrome pixels as black and white).
    RGBQUAD Colors[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};

private:
    TSurface() = default;

    int FWidth = 0;
    int FHeight = 0;
    EPixelFormat FFormat = EPixelFormat::Bgra32;
    ERowOrder FOrder = ERowOrder::TopDown;
    size_t FStride = 0;
    std::unique_ptr<uint8_t[], TSurfaceMemoryRelease> FMemory;
};

// Reading and writing one pixel of a row, chosen at compile time so that loops over a row stay
// free of per-pixel dispatch.
template <EPixelFormat F>
struct TPixelIO;

template <>
struct TPixelIO<EPixelFormat::Bgra32> {
    static uint32_t Load(const uint8_t* row, int x) {
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    static void Store(uint8_t* row, int x, uint32_t p) { reinterpret_cast<uint32_t*>(row)[x] = p; }
};

template <>
struct TPixelIO<EPixelFormat::Bgr24> {
    static uint32_t Load(const uint8_t* row, int x) {
        const uint8_t* p = row + 3 * x;
        return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    }
    static void Store(uint8_t* row, int x, uint32_t v) {
        uint8_t* p = row + 3 * x;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
    }
};

template <>
struct TPixelIO<EPixelFormat::Mono1> {
    static uint32_t Load(const uint8_t* row, int x) {
        return (row[x >> 3] >> (7 - (x & 7))) & 1 ? kMonoWhite : 0;
    }
    // Values stored are already monochrome: only the lowest bit counts.
    static void Store(uint8_t* row, int x, uint32_t v) {
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        if (v & 1)
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= static_cast<uint8_t>(~bit);
    }
};

// Calls f with the pixel format as a compile-time value.
template <class Fn>
decltype(auto) WithFormat(EPixelFormat format, Fn&& f) {
    switch (format) {
    case EPixelFormat::Mono1:
        return f(std::integral_constant<EPixelFormat, EPixelFormat::Mono1>{});
    case EPixelFormat::Bgr24:
        return f(std::integral_constant<EPixelFormat, EPixelFormat::Bgr24>{});
    case EPixelFormat::Bgra32:
        break;
    }
    return f(std::integral_constant<EPixelFormat, EPixelFormat::Bgra32>{});
}

} // namespace os::gdi
