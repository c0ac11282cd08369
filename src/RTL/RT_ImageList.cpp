/*
 * Reads uncompressed Windows bitmap files into TBitmapImage pixels of the form 0xAARRGGBB and
 * composites such images with alpha blending. It also converts them to toolkit colours and 32-bit
 * toolkit bitmaps. LoadBitmapFile checks the header, pixel format, palette and pixel area against
 * the file size before reading, so the unchecked ReadLE reads stay within the bytes; any failure
 * raises through Invalid with a reason. Loaded pixels are always fully opaque, and Draw blends a
 * picture's own alpha over the target.
 */
#include "RTL/RT_ImageList.h"

#include "rtl/SysUtils.h"

#include <algorithm>

namespace gorvik {

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
// Caps each side so that width times height and stride times height stay far from overflowing
// size_t.
constexpr int32_t kLargestSide = 16384;

// Little-endian read of size bytes with no bounds check; callers must have checked offset+size.
// E.g. bytes 36 00 00 00 give 54.
uint32_t ReadLE(const std::string& bytes, size_t offset, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

[[noreturn]] void Invalid(const std::string& fileName, const std::string& reason) {
    throw rtl::Exception("Bitmap image \"" + fileName + "\" is not valid: " + reason);
}

// Mixes each colour channel by the over alpha with rounding and keeps the under pixel's alpha.
// E.g. alpha 128, over 255, under 0 gives (32640+127)/255 = 128.
uint32_t Blend(uint32_t under, uint32_t over) {
    const uint32_t alpha = over >> 24;
    if (alpha == 0xFF)
        return over;
    if (alpha == 0)
        return under;
    uint32_t result = under & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (over >> shift) & 0xFF;
        const uint32_t b = (under >> shift) & 0xFF;
        result |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return result;
}

} // namespace

// ---- TBitmapImage --------------------------------------------------------------------------------------

TBitmapImage TBitmapImage::Filled(int32_t width, int32_t height, uint32_t colour) {
    TBitmapImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    return image;
}

// The colour at column 0 of the last row with the alpha dropped; an empty image yields 0, the same
// value as black.
uint32_t TBitmapImage::TransparentColor() const {
    if (Width <= 0 || Height <= 0)
        return 0;
    return Pixel(0, Height - 1) & 0x00FFFFFFu;
}

// Clips against the target: picture pixels falling outside are skipped, so any offset, negative
// included, is accepted.
void TBitmapImage::Draw(const TBitmapImage& picture, int32_t x, int32_t y) {
    for (int32_t row = 0; row < picture.Height; ++row) {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= Height)
            continue;
        for (int32_t column = 0; column < picture.Width; ++column) {
            const int32_t tx = x + column;
            if (tx >= 0 && tx < Width)
                SetPixel(tx, ty, Blend(Pixel(tx, ty), picture.Pixel(column, row)));
        }
    }
}

// ---- Bitmap files --------------------------------------------------------------------------------------

TBitmapImage LoadBitmapFile(const std::string& fileName) {
    const std::string bytes = rtl::ReadFileBytes(fileName);
    // 14 bytes of file header plus a 40-byte info header are the least that is read below.
    if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M')
        Invalid(fileName, "no bitmap header");
    const uint32_t pixelOffset = ReadLE(bytes, 10, 4);
    const uint32_t headerSize = ReadLE(bytes, 14, 4);
    if (headerSize < 40 || 14 + static_cast<size_t>(headerSize) > bytes.size())
        Invalid(fileName, "unknown header");
    const int32_t width = static_cast<int32_t>(ReadLE(bytes, 18, 4));
    const int32_t rawHeight = static_cast<int32_t>(ReadLE(bytes, 22, 4));
    const uint32_t bitCount = ReadLE(bytes, 28, 2);
    const uint32_t compression = ReadLE(bytes, 30, 4);
    const uint32_t coloursUsed = ReadLE(bytes, 46, 4);
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        Invalid(fileName, "unsupported size");
    const bool plain = compression == 0;
    // Bit-field 32-bit files qualify only with the standard red, green and blue masks at offsets
    // 54 to 65, which headerSize of at least 52 keeps inside the checked header, so they read like
    // plain 32-bit.
    const bool masked32 = compression == 3 && bitCount == 32 && headerSize >= 52 &&
                          ReadLE(bytes, 54, 4) == 0x00FF0000u && ReadLE(bytes, 58, 4) == 0x0000FF00u &&
                          ReadLE(bytes, 62, 4) == 0x000000FFu;
    if (!(plain && (bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32)) &&
        !masked32)
        Invalid(fileName, "unsupported pixel format");

    std::vector<uint32_t> palette;
    if (bitCount <= 8) {
        // A colours-used count of 0 means the full 2^bitCount entries; a larger count is capped
        // there.
        const uint32_t entries = coloursUsed != 0 ? std::min<uint32_t>(coloursUsed, 1u << bitCount) : 1u << bitCount;
        const size_t start = 14 + static_cast<size_t>(headerSize);
        if (start + static_cast<size_t>(entries) * 4 > bytes.size())
            Invalid(fileName, "palette cut short");
        for (uint32_t i = 0; i < entries; ++i)
            palette.push_back(kOpaque | (ReadLE(bytes, start + static_cast<size_t>(i) * 4, 4) & 0x00FFFFFFu));
    }

    // Rows are padded to whole 4-byte words, e.g. width 10 at 24 bits: (240+31)/32 = 8 words, 32
    // bytes.
    const size_t stride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    if (static_cast<size_t>(pixelOffset) + stride * static_cast<size_t>(height) > bytes.size())
        Invalid(fileName, "pixels cut short");

    TBitmapImage image = TBitmapImage::Filled(width, height, kOpaque);
    for (int32_t row = 0; row < height; ++row) {
        // Bottom-up files store the last row first, so the file row is mirrored into a top-first
        // image.
        const size_t line = pixelOffset + stride * static_cast<size_t>(topDown ? row : height - 1 - row);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t colour = 0;
            if (bitCount == 24 || bitCount == 32) {
                // Only the blue, green and red bytes are read; a 32-bit file's fourth byte is
                // ignored and the pixel stays opaque.
                colour = kOpaque | ReadLE(bytes, line + static_cast<size_t>(x) * (bitCount / 8), 3);
            } else {
                const size_t bit = static_cast<size_t>(x) * bitCount;
                const uint32_t byte = static_cast<uint8_t>(bytes[line + bit / 8]);
                // The leftmost pixel sits in the high bits, e.g. 4 bits at x 1: bit 4, shift 8-4-4
                // = 0, the low nibble.
                const uint32_t index = (byte >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                if (index >= palette.size())
                    Invalid(fileName, "colour index outside the palette");
                colour = palette[index];
            }
            image.SetPixel(x, row, colour);
        }
    }
    return image;
}

// ---- Toolkit bitmaps -----------------------------------------------------------------------------------

vcl::TColor ToToolkitColor(uint32_t colour) {
    // Swaps the red and blue bytes and drops alpha, e.g. 0x00112233 becomes 0x00332211.
    return static_cast<vcl::TColor>(((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16));
}

std::unique_ptr<vcl::TBitmap> ToToolkitBitmap(const TBitmapImage& image) {
    auto bitmap = std::make_unique<vcl::TBitmap>();
    bitmap->SetPixelFormat(vcl::TPixelFormat::pf32bit);
    bitmap->SetSize(image.Width, image.Height);
    // 0xAARRGGBB is B, G, R, A in memory, as the toolkit keeps its pixels.
    for (int32_t y = 0; y < image.Height; ++y) {
        auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
        for (int32_t x = 0; x < image.Width; ++x)
            row[x] = image.Pixel(x, y);
    }
    return bitmap;
}

} // namespace gorvik
