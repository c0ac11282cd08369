// Pictures held in memory: a 32-bit bitmap, the reading of bitmap files, and its copy as a toolkit
// bitmap for the shared image list.
#pragma once

#include "vcl/Graphics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// Pixels as 0xAARRGGBB, rows from the top; alpha 0 is transparent.
struct TBitmapImage {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels;

    static TBitmapImage Filled(int32_t width, int32_t height, uint32_t colour);
    uint32_t Pixel(int32_t x, int32_t y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t colour) { Pixels[static_cast<size_t>(y) * Width + x] = colour; }
    // The colour a loaded bitmap treats as transparent: its bottom-left pixel, without alpha.
    uint32_t TransparentColor() const;
    // Draws the picture at x, y, blending by its alpha.
    void Draw(const TBitmapImage& picture, int32_t x, int32_t y);
};

// Reads a bitmap file (1, 4, 8, 24 or 32 bits per pixel, uncompressed). Raises rtl::Exception
// naming the file when it cannot be read or is not such a bitmap.
TBitmapImage LoadBitmapFile(const std::string& fileName);

// A 32-bit toolkit bitmap of the same pixels, alpha kept.
std::unique_ptr<vcl::TBitmap> ToToolkitBitmap(const TBitmapImage& image);
// The picture's colour as a toolkit colour (red in the low byte), alpha dropped.
vcl::TColor ToToolkitColor(uint32_t colour);

} // namespace gorvik
