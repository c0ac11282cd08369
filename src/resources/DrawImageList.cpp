// Draws the stored images of the plug-in's shared 16 x 16 image list at build time: one strip of
// cells side by side (MAIN_IMAGELIST.bmp, kept as RT_BITMAP) on magenta, the colour the list masks.
// The plug-in shows two of them by their index: cell 20, a schematic component or a core, and
// cell 38, a firmware index location; the cells between stay empty, so that each keeps its index.
//
//   draw_image_list <output folder>
//
// Exits with 1 and a message naming the file when it cannot be written.
#include "AntialiasedPictures.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace pictures;

constexpr int kCell = 16;
constexpr int kComponentCell = 20;
constexpr int kFirmwareLocationCell = 38;
constexpr int kCellCount = 39;

const TRgba kInk = Rgb(40, 48, 64);
const TRgba kPin = Rgb(176, 176, 168);
const TRgba kBlue = Rgb(40, 96, 200);
const TRgba kSea = Rgb(120, 176, 232);
const TRgba kLand = Rgb(36, 160, 64);

void Line(TPicture& p, float left, std::vector<std::pair<float, float>> points, float width, TRgba c) {
    for (auto& [x, y] : points)
        x += left;
    p.Fill({left, 0, left + kCell, kCell}, Stroke(std::move(points), width), Solid(c));
}

void Box(TPicture& p, float left, TRect r, float radius, TRgba c) {
    const TRect moved{r.L + left, r.T, r.R + left, r.B};
    p.Fill(moved, RoundRect(moved, radius), Solid(c));
}

// A chip seen from above: a dark body with a mark at pin 1 and four pins on each long side.
void Component(TPicture& p, float left) {
    for (float y : {3.5f, 6.5f, 9.5f, 12.5f}) {
        Line(p, left, {{1, y}, {4, y}}, 1.6f, kPin);
        Line(p, left, {{12, y}, {15, y}}, 1.6f, kPin);
    }
    Box(p, left, {3.5f, 1.5f, 12.5f, 14.5f}, 1, kInk);
    Box(p, left, {5, 3, 7, 5}, 1, kPin);
}

// A globe: where a firmware index lies, a folder or an address on the network.
void FirmwareLocation(TPicture& p, float left) {
    Box(p, left, {1.5f, 1.5f, 14.5f, 14.5f}, 6.5f, kBlue);
    Box(p, left, {2.5f, 2.5f, 13.5f, 13.5f}, 5.5f, kSea);
    Box(p, left, {4, 4, 8.5f, 8}, 2, kLand);
    Box(p, left, {8, 8.5f, 12, 12}, 1.5f, kLand);
    Line(p, left, {{2.5f, 8}, {13.5f, 8}}, 0.8f, kBlue);
    Line(p, left, {{8, 2.5f}, {8, 13.5f}}, 0.8f, kBlue);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_image_list <output folder>\n");
        return 2;
    }
    TPicture strip(kCell * kCellCount, kCell);
    Component(strip, kCell * kComponentCell);
    FirmwareLocation(strip, kCell * kFirmwareLocationCell);
    TWriter out("draw_image_list", argv[1]);
    out.Plain("MAIN_IMAGELIST", strip, true);
    return out.Failed() ? 1 : 0;
}
