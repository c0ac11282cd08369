// Bitmaps from RT_BITMAP resources, and the system's own bitmaps.
#include "os/resources/Resources.h"

#include "os/LastError.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

// Widths above 32768 are rejected, and so are heights beyond ±32768.
constexpr int kLargestSide = 1 << 15;

// Copies through memcpy, so a header or pixel can be read at any byte offset in the resource
// without alignment or aliasing trouble.
template <class T>
T Read(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Each colour-table entry is four bytes: blue, green, red, then one byte that is dropped. The
// result has blue in the low byte, the same layout the 24-bit case builds. The caller keeps
// `index` below the table's length.
uint32_t PaletteColor(const uint8_t* palette, uint32_t index) {
    const uint8_t* q = palette + 4 * static_cast<size_t>(index);
    return q[0] | (uint32_t{q[1]} << 8) | (uint32_t{q[2]} << 16);
}

// A device-independent bitmap (header, colour table, rows) as a surface; null when it is malformed
// or claims more bytes than `size`.
std::shared_ptr<gdi::TSurface> SurfaceFromDib(const uint8_t* data, size_t size) {
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const auto header = Read<BITMAPINFOHEADER>(data);
    const int bits = header.biBitCount;
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
    // The header must fit in the data and describe an uncompressed single-plane image of a known
    // depth. Its width must be positive, and its height must be non-zero, with either sign, within
    // the side limit.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size || header.biWidth <= 0 ||
        header.biWidth > kLargestSide || header.biHeight == 0 || header.biHeight < -kLargestSide ||
        header.biHeight > kLargestSide || header.biPlanes != 1 || !knownBits || header.biCompression != BI_RGB)
        return nullptr;
    const int width = header.biWidth;
    // A negative biHeight marks rows stored top-down; its magnitude is the row count.
    const int height = header.biHeight > 0 ? header.biHeight : -header.biHeight;
    // Only depths of 8 bits or fewer have a colour table. A zero biClrUsed means the full 2^bits
    // entries: for example, 4 bits gives 16 entries, 64 bytes. This also keeps `colors` at least
    // 1, so `colors - 1` below cannot wrap.
    const size_t colors = bits <= 8 ? (header.biClrUsed ? header.biClrUsed : size_t{1} << bits) : 0;
    if (bits <= 8 && colors > (size_t{1} << bits))
        return nullptr;
    const size_t paletteOffset = header.biSize;
    const size_t bitsOffset = paletteOffset + 4 * colors;
    // Rows are padded to a multiple of 4 bytes. For example, width 10 at 4 bits is 40 bits, giving
    // (40+31)/32*4 = 8 bytes.
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    // The size test subtracts instead of adding, so `bitsOffset + rows` cannot wrap. bitsOffset is
    // checked against size first, so the subtraction stays non-negative.
    if (bitsOffset > size || stride * static_cast<size_t>(height) > size - bitsOffset)
        return nullptr;
    const uint8_t* palette = data + paletteOffset;
    // Only 1-bit images stay monochrome; 4-, 8-, 24- and 32-bit ones all become Bgra32.
    const auto format = bits == 1 ? gdi::EPixelFormat::Mono1 : gdi::EPixelFormat::Bgra32;
    auto surface = gdi::TSurface::Create(width, height, format);
    if (!surface)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Bottom-up data stores the last visible row first. With height 3, surface row 0 reads
        // stored row 2.
        const uint8_t* row = data + bitsOffset + stride * static_cast<size_t>(header.biHeight > 0 ? height - 1 - y : y);
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            switch (bits) {
            case 1:
                // The most significant bit is the leftmost pixel: x = 10 reads byte 1, bit 7-2 =
                // 5. The palette colour is then mapped to black or white.
                pixel = gdi::NearestMono(PaletteColor(palette, (row[x >> 3] >> (7 - (x & 7))) & 1u));
                break;
            case 4:
                // The high nibble is the left pixel. Indices past a short table are clamped: with
                // biClrUsed 3, a nibble of 7 uses entry 2.
                pixel = PaletteColor(palette, std::min<uint32_t>((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu,
                                                                 static_cast<uint32_t>(colors - 1)));
                break;
            case 8:
                pixel = PaletteColor(palette, std::min<uint32_t>(row[x], static_cast<uint32_t>(colors - 1)));
                break;
            case 24:
                pixel = row[3 * x] | (uint32_t{row[3 * x + 1]} << 8) | (uint32_t{row[3 * x + 2]} << 16);
                break;
            default:
                // 32-bit pixels are taken whole, including their fourth byte.
                pixel = Read<uint32_t>(row + 4 * x);
                break;
            }
            surface->Set(x, y, pixel);
        }
    }
    return surface;
}

// Builds a 4×3 grid of 13-pixel check-box cells. Columns add checked and pushed, rows add
// inactive, and each cell is drawn by DrawFrameControl into a memory DC holding the new bitmap.
HBITMAP CheckBoxesBitmap() {
    constexpr int kCell = 13;
    auto surface = gdi::TSurface::Create(4 * kCell, 3 * kCell, gdi::EPixelFormat::Bgra32);
    HBITMAP bitmap = gdi::CreateBitmapFromSurface(surface, false);
    if (!bitmap)
        return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    constexpr UINT kColumns[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
    constexpr UINT kRows[3] = {0, DFCS_INACTIVE, DFCS_INACTIVE | DFCS_CHECKED};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) {
            RECT cell{column * kCell, row * kCell, (column + 1) * kCell, (row + 1) * kCell};
            DrawFrameControl(dc, &cell, DFC_BUTTON, DFCS_BUTTONCHECK | kColumns[column] | kRows[row]);
        }
    // The previous object is selected back before the DC is deleted, so the bitmap returned is no
    // longer selected into it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

} // namespace

// With no instance, the only bitmap available is OBM_CHECKBOXES; any other name fails with
// ERROR_RESOURCE_NAME_NOT_FOUND.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name) {
    if (!name)
        return nullptr;
    if (!instance) {
        if (IS_INTRESOURCE(name) && reinterpret_cast<uintptr_t>(name) == OBM_CHECKBOXES)
            return CheckBoxesBitmap();
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HRSRC resource = FindResource(instance, name, RT_BITMAP);
    if (!resource)
        return nullptr;
    // If the lookup yields no data, the pointer is null and SurfaceFromDib rejects it. That path
    // also ends in ERROR_INVALID_DATA.
    const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(instance, resource)));
    auto surface = SurfaceFromDib(data, SizeofResource(instance, resource));
    if (!surface) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return gdi::CreateBitmapFromSurface(std::move(surface), false);
}

} // namespace os
