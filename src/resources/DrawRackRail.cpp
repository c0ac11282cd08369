// Draws the instrument racks' rail picture at build time: one 724 x 20 band of a rack, a mounting
// rail with a cage-nut hole at each side and the dark bay between them, made to repeat downwards.
// It is written as the controls' compressed bitmap stores it: one zlib stream at best compression
// of the length and a 24-bit bitmap file.
//
//   draw_rack_rail <output file>
//
// Exits with 1 and a message naming the file when it cannot be written.
#include "BitmapFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 724;
constexpr int kHeight = 20;
constexpr int kRailWidth = 24;
constexpr int kHoleSide = 6;

using pictures::TRgb;

TRgb Grey(int level) {
    const auto v = static_cast<uint8_t>(std::clamp(level, 0, 255));
    return {v, v, v};
}

// The rail's brushed face: lighter towards its middle, a highlight on the left edge and a shadow on
// the right one.
TRgb RailPixel(int x, int y) {
    if (x == 0)
        return Grey(200);
    if (x == kRailWidth - 1)
        return Grey(40);
    const int mid = kRailWidth / 2;
    const int distance = x < mid ? mid - x : x - mid;
    int level = 176 - distance * 5 + ((x * 7 + y * 3) % 5) - 2;
    const int holeLeft = (kRailWidth - kHoleSide) / 2;
    const int holeTop = (kHeight - kHoleSide) / 2;
    const bool inHole = x >= holeLeft && x < holeLeft + kHoleSide && y >= holeTop && y < holeTop + kHoleSide;
    if (inHole)
        return Grey(16);
    // The hole's rim: shadowed above and left, lit below and right.
    if ((y == holeTop - 1 || x == holeLeft - 1) && x >= holeLeft - 1 && x <= holeLeft + kHoleSide &&
        y >= holeTop - 1 && y <= holeTop + kHoleSide)
        level = 96;
    else if ((y == holeTop + kHoleSide || x == holeLeft + kHoleSide) && x >= holeLeft - 1 &&
             x <= holeLeft + kHoleSide && y >= holeTop - 1 && y <= holeTop + kHoleSide)
        level = 224;
    return Grey(level);
}

// The bay between the rails: nearly black, with a faint seam where two bands meet.
TRgb BayPixel(int, int y) {
    if (y == kHeight - 1)
        return {44, 44, 50};
    return {24, 24, 28};
}

TRgb PixelAt(int x, int y) {
    if (x < kRailWidth)
        return RailPixel(x, y);
    if (x >= kWidth - kRailWidth)
        return RailPixel(x - (kWidth - kRailWidth), y);
    return BayPixel(x, y);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_rack_rail <output file>\n");
        return 2;
    }
    const std::string file = pictures::BitmapFile(kWidth, kHeight, PixelAt);
    std::string plain;
    pictures::PutLe32(plain, static_cast<uint32_t>(file.size()));
    plain += file;
    uLongf packedSize = compressBound(static_cast<uLong>(plain.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(plain.data()),
                  static_cast<uLong>(plain.size()), Z_BEST_COMPRESSION) != Z_OK) {
        std::fprintf(stderr, "draw_rack_rail: %s: the picture could not be compressed\n", argv[1]);
        return 1;
    }
    if (!pictures::WriteFile("draw_rack_rail", argv[1], packed.data(), packedSize))
        return 1;
    return 0;
}
