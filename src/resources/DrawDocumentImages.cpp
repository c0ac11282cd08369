// Draws the host stand-in's images of its project document kinds at build time, which its
// installation carries in "System/DocumentImages": <KIND>.bmp, 16 x 16 on magenta (the bottom-left
// pixel, which a reader of the file takes as its transparent colour), one for each project kind
// the host knows: a folder with the kind's emblem.
//
//   draw_document_images <output folder>
//
// Exits with 1 and a message naming the file when one cannot be written.
#include "AntialiasedPictures.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace pictures;

const TRgba kInk = Rgb(40, 48, 64);
const TRgba kFolder = Rgb(232, 192, 96);
const TRgba kFolderEdge = Rgb(168, 124, 40);
const TRgba kPaper = Rgb(250, 250, 246);
const TRgba kBlue = Rgb(40, 96, 200);
const TRgba kGreen = Rgb(36, 140, 64);
const TRgba kGold = Rgb(236, 184, 40);
const TRgba kPin = Rgb(176, 176, 168);

void Box(TPicture& p, TRect r, float radius, TRgba c) {
    p.Fill(r, RoundRect(r, radius), Solid(c));
}

// The project's folder, its tab at the top left; the emblem goes on its front (x 4..12, y 6..13).
TPicture Folder() {
    TPicture p(16, 16);
    p.Fill(Whole(p), Polygon({{1, 3}, {6, 3}, {7.5f, 4.5f}, {15, 4.5f}, {15, 14.5f}, {1, 14.5f}}),
           Solid(kFolderEdge));
    Box(p, {2, 5.5f, 14, 13.5f}, 0.5f, kFolder);
    return p;
}

// A chip on a grid of routing: the FPGA design.
TPicture FpgaProject() {
    TPicture p = Folder();
    for (float y : {8.0f, 11.0f})
        Line(p, {{3.5f, y}, {12.5f, y}}, 1, kPin);
    Box(p, {5.5f, 6.5f, 10.5f, 12.5f}, 0.5f, kBlue);
    return p;
}

// A processor with its program sheet: the embedded software.
TPicture EmbeddedProject() {
    TPicture p = Folder();
    Box(p, {4.5f, 6, 11.5f, 13}, 0.5f, kInk);
    Box(p, {6, 7.5f, 10, 11.5f}, 0.5f, kGreen);
    return p;
}

// A board with its pads and traces.
TPicture PcbProject() {
    TPicture p = Folder();
    Box(p, {3.5f, 6.5f, 12.5f, 12.5f}, 0.5f, kGreen);
    Line(p, {{5, 8.5f}, {8, 8.5f}, {10, 10.5f}, {11, 10.5f}}, 1, kGold);
    Box(p, {4.5f, 10, 6.5f, 12}, 0.5f, kGold);
    return p;
}

// A sheet of script lines.
TPicture ScriptProject() {
    TPicture p = Folder();
    Box(p, {5, 6, 11.5f, 13.5f}, 0.5f, kInk);
    Box(p, {6, 7, 10.5f, 12.5f}, 0, kPaper);
    for (float y : {8.5f, 10.0f, 11.5f})
        Line(p, {{6.5f, y}, {10, y}}, 0.8f, kInk);
    return p;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_document_images <output folder>\n");
        return 2;
    }
    TWriter out("draw_document_images", argv[1]);
    const std::pair<const char*, TPicture (*)()> kinds[] = {{"FPGAPROJECT", FpgaProject},
                                                            {"EMBEDDEDPROJECT", EmbeddedProject},
                                                            {"PCBPROJECT", PcbProject},
                                                            {"SCRIPTPROJECT", ScriptProject}};
    for (const auto& [kind, draw] : kinds) {
        TPicture picture = draw();
        out.Plain(kind, picture, true);
    }
    return out.Failed() ? 1 : 0;
}
