// Pictures for the plug-in's shared image list until the window toolkit offers its own: a 32-bit
// bitmap held in memory, the reading of bitmap files, and a list of equally sized images whose
// transparent parts come from a mask colour.
#pragma once

#include <cstdint>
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

// Images of one size. Adding a bitmap cuts it into images of the list's width from the left; its
// pixels of the mask colour become transparent.
class TImageList {
public:
    TImageList(int32_t width, int32_t height) : FWidth(width), FHeight(height) {}

    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    int32_t Count() const { return static_cast<int32_t>(FImages.size()); }
    const TBitmapImage& Image(int32_t index) const { return FImages.at(static_cast<size_t>(index)); }

    // The index of the first image added.
    int32_t AddMasked(const TBitmapImage& bitmap, uint32_t maskColour);

private:
    int32_t FWidth;
    int32_t FHeight;
    std::vector<TBitmapImage> FImages;
};

} // namespace gorvik
