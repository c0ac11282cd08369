// Draws the Devices view's pictures and the instrument look's images at build time.
//
// The view's pictures are plain 24-bit bitmaps (<NAME>.bmp, kept as RT_BITMAP): the state glyphs,
// the flow strip's glyphs, the category pictures, the chain ends, the picture of a core that is not
// a Nexus device, the program states of a soft device and the pieces of the flow connector. Glyphs
// lie on magenta, the colour the view draws transparent; the chain ends and the connector's two
// line pieces, which the view draws opaque, lie on the face colour.
//
// The instrument look: check buttons in several colours (alpha streams <NAME>.xpa, kept as
// RT_RCDATA, and plain bitmaps), two header strips and a mounting hole.
//
//   draw_view_pictures <output folder>
//
// Exits with 1 and a message naming the file when one cannot be written.
#include "AntialiasedPictures.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pictures;

const TRgba kInk = Rgb(40, 48, 64);
const TRgba kRed = Rgb(214, 40, 40);
const TRgba kGreen = Rgb(36, 160, 64);
const TRgba kAmber = Rgb(236, 160, 24);
const TRgba kBlue = Rgb(40, 96, 200);
const TRgba kGrey = Rgb(140, 140, 140);
const TRgba kPaper = Rgb(250, 250, 246);
const TRgba kFace = Rgb(212, 208, 200); // the face colour the connector's lines lie on
const TRgba kConnector = Rgb(72, 72, 72);

void Disc(TPicture& p, float cx, float cy, float r, TRgba c) {
    p.Fill({cx - r, cy - r, cx + r, cy + r}, RoundRect({cx - r, cy - r, cx + r, cy + r}, r), Solid(c));
}

void Shape(TPicture& p, std::vector<std::pair<float, float>> points, TRgba c) {
    p.Fill(Whole(p), Polygon(std::move(points)), Solid(c));
}

// ---- State glyphs (13 x 13) ------------------------------------------------------------------

TPicture StateDisc(TRgba colour) {
    TPicture p(13, 13);
    Disc(p, 6.5f, 6.5f, 6, Mix(colour, Rgb(0, 0, 0), 0.25f));
    Disc(p, 6.5f, 6.5f, 5, colour);
    return p;
}

TPicture Failed() {
    TPicture p = StateDisc(kRed);
    Line(p, {{4, 4}, {9, 9}}, 1.8f, kPaper);
    Line(p, {{9, 4}, {4, 9}}, 1.8f, kPaper);
    return p;
}

TPicture Missing() {
    TPicture p(13, 13);
    Shape(p, {{6.5f, 0.5f}, {12.5f, 12}, {0.5f, 12}}, Mix(kAmber, Rgb(0, 0, 0), 0.3f));
    Shape(p, {{6.5f, 2.5f}, {11, 11}, {2, 11}}, kAmber);
    Line(p, {{6.5f, 5}, {6.5f, 8}}, 1.6f, kInk);
    Disc(p, 6.5f, 9.8f, 0.9f, kInk);
    return p;
}

TPicture OutOfDate() {
    TPicture p = StateDisc(kAmber);
    Line(p, {{6.5f, 3}, {6.5f, 6.5f}, {9, 8}}, 1.6f, kInk); // a clock's hands
    return p;
}

TPicture Disabled() {
    TPicture p(13, 13);
    p.Fill(Whole(p), Ring({1, 1, 12, 12}, 5.5f, 1.4f), Solid(kGrey));
    return p;
}

TPicture Cancelled() {
    TPicture p = StateDisc(kGrey);
    Line(p, {{3.5f, 6.5f}, {9.5f, 6.5f}}, 2, kPaper);
    return p;
}

TPicture UpToDate() {
    TPicture p = StateDisc(kGreen);
    Line(p, {{3.5f, 6.5f}, {5.5f, 8.8f}, {9.5f, 4}}, 1.8f, kPaper);
    return p;
}

TPicture Running() {
    TPicture p = StateDisc(kBlue);
    Shape(p, {{5, 3.5f}, {10, 6.5f}, {5, 9.5f}}, kPaper);
    return p;
}

// ---- Flow strip glyphs (13 x 13) -------------------------------------------------------------

TPicture RunAll() {
    TPicture p(13, 13);
    Shape(p, {{1, 2}, {6.5f, 6.5f}, {1, 11}}, kGreen);
    Shape(p, {{6.5f, 2}, {12, 6.5f}, {6.5f, 11}}, kGreen);
    return p;
}

TPicture Report() {
    TPicture p(13, 13);
    p.Fill({2, 0.5f, 11, 12.5f}, RoundRect({2, 0.5f, 11, 12.5f}, 0.5f), Solid(kInk));
    p.Fill({3, 1.5f, 10, 11.5f}, RoundRect({3, 1.5f, 10, 11.5f}, 0), Solid(kPaper));
    for (float y : {4.0f, 6.5f, 9.0f})
        Line(p, {{4.5f, y}, {8.5f, y}}, 1, kInk);
    return p;
}

TPicture Edit() {
    TPicture p(13, 13);
    Line(p, {{3, 10}, {10.5f, 2.5f}}, 3, kAmber);
    Line(p, {{9.5f, 1.5f}, {11.5f, 3.5f}}, 2.2f, kRed); // the eraser
    Shape(p, {{1, 12}, {2, 8.5f}, {4.5f, 11}}, kInk);   // the point
    return p;
}

TPicture Download() {
    TPicture p(13, 13);
    Line(p, {{6.5f, 0.5f}, {6.5f, 7}}, 2, kBlue);
    Shape(p, {{3, 5.5f}, {10, 5.5f}, {6.5f, 9.5f}}, kBlue);
    Line(p, {{1.5f, 9}, {1.5f, 11.5f}, {11.5f, 11.5f}, {11.5f, 9}}, 1.4f, kInk);
    return p;
}

TPicture Chevron(bool down) {
    TPicture p(13, 13);
    const float a = down ? 4.5f : 8.5f, b = down ? 8.5f : 4.5f;
    Line(p, {{2.5f, a}, {6.5f, b}, {10.5f, a}}, 2, kInk);
    return p;
}

// ---- Category pictures (18 x 18) ---------------------------------------------------------------

TPicture Compile() {
    TPicture p(18, 18);
    for (int sheet = 0; sheet < 2; ++sheet) {
        const float o = sheet * 4.0f;
        p.Fill({2 + o, 1 + o, 12 + o, 13 + o}, RoundRect({2 + o, 1 + o, 12 + o, 13 + o}, 1), Solid(kInk));
        p.Fill({3 + o, 2 + o, 11 + o, 12 + o}, RoundRect({3 + o, 2 + o, 11 + o, 12 + o}, 0.5f), Solid(kPaper));
    }
    Line(p, {{9, 8}, {8, 8}, {8, 14}, {9, 14}}, 1, kBlue); // braces on the front sheet
    Line(p, {{12, 8}, {13, 8}, {13, 14}, {12, 14}}, 1, kBlue);
    return p;
}

TPicture Synthesize() {
    TPicture p(18, 18);
    for (float i : {5.0f, 9.0f, 13.0f}) {
        Line(p, {{i, 0.5f}, {i, 17.5f}}, 1.4f, kGrey);
        Line(p, {{0.5f, i}, {17.5f, i}}, 1.4f, kGrey);
    }
    p.Fill({3, 3, 15, 15}, RoundRect({3, 3, 15, 15}, 1.5f), Solid(kInk));
    Disc(p, 6, 6, 1.2f, kGrey);
    return p;
}

TPicture Build() {
    TPicture p(18, 18);
    const TRgba brick = Rgb(190, 84, 52);
    for (int row = 0; row < 3; ++row) {
        const float top = 2.0f + row * 5, shift = (row % 2) ? 3.5f : 0;
        for (int k = -1; k < 3; ++k) {
            const float l = std::max(1.0f, shift + k * 7 + 1), r = std::min(17.0f, shift + k * 7 + 7);
            if (r > l + 1)
                p.Fill({l, top, r, top + 4}, RoundRect({l, top, r, top + 4}, 0.5f), Solid(brick));
        }
    }
    return p;
}

TPicture DownloadCollapsed() {
    TPicture p(18, 18);
    p.Fill({4, 10, 14, 17}, RoundRect({4, 10, 14, 17}, 1), Solid(kInk));
    Line(p, {{9, 0.5f}, {9, 7}}, 2.4f, kBlue);
    Shape(p, {{4.5f, 5}, {13.5f, 5}, {9, 10}}, kBlue);
    return p;
}

// ---- Chain ends (26 x 15) ----------------------------------------------------------------------

// A tag with the signal's arrow: into the chain (TDI) or out of it (TDO), on the face colour of the
// box the row draws it on.
TPicture ChainEnd(bool in) {
    TPicture p(26, 15, kFace);
    Shape(p, {{1, 1}, {18, 1}, {25, 7.5f}, {18, 14}, {1, 14}}, kInk);
    Shape(p, {{2.5f, 2.5f}, {17.5f, 2.5f}, {23, 7.5f}, {17.5f, 12.5f}, {2.5f, 12.5f}}, in ? kGreen : kBlue);
    const float from = in ? 5 : 9, to = in ? 15 : 19;
    Line(p, {{from, 7.5f}, {to - 2, 7.5f}}, 1.6f, kPaper);
    Shape(p, {{to - 4, 4.5f}, {to, 7.5f}, {to - 4, 10.5f}}, kPaper);
    return p;
}

// ---- A core that is not a Nexus device (80 x 70) -------------------------------------------------

TPicture NonNexusDevice() {
    TPicture p(80, 70);
    for (float i = 18; i <= 62; i += 8) {
        Line(p, {{i, 6}, {i, 64}}, 2.4f, kGrey);
    }
    for (float j = 16; j <= 54; j += 8)
        Line(p, {{8, j}, {72, j}}, 2.4f, kGrey);
    p.Fill({14, 10, 66, 60}, RoundRect({14, 10, 66, 60}, 3), Solid(Rgb(64, 68, 76)));
    p.Fill({16, 12, 64, 58}, RoundRect({16, 12, 64, 58}, 2), Vertical({16, 12, 64, 58}, Rgb(110, 114, 124),
                                                                          Rgb(70, 74, 84)));
    Disc(p, 22, 18, 2.4f, Rgb(150, 154, 164));
    return p;
}

// ---- Program states of a soft device (75 x 40) ------------------------------------------------

enum class TMark { Check, Clock, Cross, None };

// A program file with a mark: a blue file for a Nexus device, a grey one otherwise; dashed when the
// file is not there.
TPicture ProgramState(bool nexus, TMark mark, bool dashed) {
    TPicture p(75, 40);
    const TRgba file = nexus ? kBlue : kGrey;
    const TRect page{24, 2, 50, 38};
    if (dashed) {
        for (float y = page.T; y < page.B; y += 6)
            for (float x : {page.L, page.R - 1.5f})
                p.Fill({x, y, x + 1.5f, std::min(page.B, y + 3)}, RoundRect({x, y, x + 1.5f, y + 3}, 0), Solid(file));
        for (float x = page.L; x < page.R; x += 6)
            for (float y : {page.T, page.B - 1.5f})
                p.Fill({x, y, std::min(page.R, x + 3), y + 1.5f}, RoundRect({x, y, x + 3, y + 1.5f}, 0), Solid(file));
    } else {
        p.Fill(page, RoundRect(page, 1.5f), Solid(file));
        p.Fill({page.L + 2, page.T + 2, page.R - 2, page.B - 2}, RoundRect({26, 4, 48, 36}, 0.5f), Solid(kPaper));
        for (float y = 10; y < 32; y += 5)
            Line(p, {{29, y}, {45, y}}, 1.2f, file);
    }
    switch (mark) {
    case TMark::Check:
        Disc(p, 52, 29, 8, kGreen);
        Line(p, {{48, 29}, {51, 32.5f}, {56.5f, 25.5f}}, 2.2f, kPaper);
        break;
    case TMark::Clock:
        Disc(p, 52, 29, 8, kAmber);
        Line(p, {{52, 24}, {52, 29}, {55.5f, 31}}, 2, kInk);
        break;
    case TMark::Cross:
        Disc(p, 52, 29, 8, kRed);
        Line(p, {{48.5f, 25.5f}, {55.5f, 32.5f}}, 2.2f, kPaper);
        Line(p, {{55.5f, 25.5f}, {48.5f, 32.5f}}, 2.2f, kPaper);
        break;
    case TMark::None:
        break;
    }
    return p;
}

// ---- The flow connector ------------------------------------------------------------------------
// The connector's line is 2 pixels wide. It leaves the flow strip at the middle row of CornerRT,
// turns down in columns 9-10 (columns 2-3 of the 6-pixel LineVert and CornerRB), turns left in rows
// 2-3 of CornerRB and LineHorz, and ends in the arrow pointing down and left at the device button.

TPicture CornerRT() {
    TPicture p(13, 7);
    Line(p, {{0, 3}, {8, 3}, {10, 5}, {10, 7}}, 2, kConnector);
    return p;
}

TPicture LineVert() {
    TPicture p(6, 1, kFace);
    p.Fill({2, 0, 4, 1}, RoundRect({2, 0, 4, 1}, 0), Solid(kConnector));
    return p;
}

TPicture CornerRB() {
    TPicture p(6, 6);
    Line(p, {{3, 0}, {3, 3}, {0, 3}}, 2, kConnector);
    return p;
}

TPicture LineHorz() {
    TPicture p(1, 6, kFace);
    p.Fill({0, 2, 1, 4}, RoundRect({0, 2, 1, 4}, 0), Solid(kConnector));
    return p;
}

TPicture Arrow() {
    TPicture p(17, 14);
    Line(p, {{17, 3}, {9, 3}, {3, 9}}, 2, kConnector);
    Shape(p, {{0.5f, 13.5f}, {1.5f, 5.5f}, {8.5f, 12.5f}}, kConnector);
    return p;
}

// ---- The instrument look ----------------------------------------------------------------------

// A round check button lit in a colour (15 x 15, alpha).
TPicture RoundCheck(TRgba colour) {
    TPicture p(15, 15);
    Disc(p, 7.5f, 7.5f, 7, Rgb(30, 30, 34));
    p.Fill({1.5f, 1.5f, 13.5f, 13.5f}, RoundRect({1.5f, 1.5f, 13.5f, 13.5f}, 6),
           Vertical({1.5f, 1.5f, 13.5f, 13.5f}, Mix(colour, Rgb(255, 255, 255), 0.45f), colour));
    Disc(p, 5.5f, 5, 2, WithAlpha(Rgb(255, 255, 255), 0.6f));
    return p;
}

// A rectangular lamp (15 x 15, plain).
TPicture RectCheck(TRgba colour) {
    TPicture p(15, 15, Rgb(30, 30, 34));
    p.Fill({2, 2, 13, 13}, RoundRect({2, 2, 13, 13}, 1),
           Vertical({2, 2, 13, 13}, Mix(colour, Rgb(255, 255, 255), 0.4f), colour));
    return p;
}

// The grey button the racks tint (15 x 15, plain).
TPicture CheckButton() {
    TPicture p(15, 15, Rgb(30, 30, 34));
    p.Fill({1.5f, 1.5f, 13.5f, 13.5f}, RoundRect({1.5f, 1.5f, 13.5f, 13.5f}, 2),
           Vertical({1.5f, 1.5f, 13.5f, 13.5f}, Rgb(200, 200, 206), Rgb(120, 120, 128)));
    return p;
}

TPicture Header(TRgba top, TRgba bottom) {
    TPicture p(200, 18);
    p.Fill(Whole(p), RoundRect(Whole(p), 0), Vertical(Whole(p), top, bottom));
    Line(p, {{0, 17.5f}, {200, 17.5f}}, 1, Rgb(0, 0, 0));
    return p;
}

TPicture MountingHole() {
    TPicture p(12, 12, Rgb(24, 24, 26));
    Disc(p, 6, 6, 5, Rgb(150, 150, 156));
    Disc(p, 6, 6, 3.2f, Rgb(10, 10, 10));
    return p;
}

void Glyph(TWriter& out, const std::string& name, TPicture p) { out.Plain(name, p, true); }
void Opaque(TWriter& out, const std::string& name, TPicture p) { out.Plain(name, p, false); }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_view_pictures <output folder>\n");
        return 2;
    }
    TWriter out("draw_view_pictures", argv[1]);
    Glyph(out, "IMAGE_FAILED", Failed());
    Glyph(out, "IMAGE_MISSING", Missing());
    Glyph(out, "IMAGE_OUTOFDATE", OutOfDate());
    Glyph(out, "IMAGE_DISABLED", Disabled());
    Glyph(out, "IMAGE_CANCELLED", Cancelled());
    Glyph(out, "IMAGE_UPTODATE", UpToDate());
    Glyph(out, "IMAGE_RUNNING", Running());
    Glyph(out, "IMAGE_RUNALL", RunAll());
    Glyph(out, "IMAGE_REPORT", Report());
    Glyph(out, "IMAGE_EDIT", Edit());
    Glyph(out, "IMAGE_DOWNLOAD", Download());
    Glyph(out, "IMAGE_EXPAND", Chevron(true));
    Glyph(out, "IMAGE_COLLAPSE", Chevron(false));
    Glyph(out, "IMAGE_COMPILE", Compile());
    Glyph(out, "IMAGE_SYNTHESIZE", Synthesize());
    Glyph(out, "IMAGE_BUILD", Build());
    Glyph(out, "IMAGE_DOWNLOADCOLLAPSED", DownloadCollapsed());
    Opaque(out, "IMAGE_TDI", ChainEnd(true));
    Opaque(out, "IMAGE_TDO", ChainEnd(false));
    Glyph(out, "IMAGE_NONNEXUSDEVICE", NonNexusDevice());
    Glyph(out, "IMAGE_DOWNLOADUPTODATE", ProgramState(true, TMark::Check, false));
    Glyph(out, "IMAGE_DOWNLOADOUTOFDATE", ProgramState(true, TMark::Clock, false));
    Glyph(out, "IMAGE_MISSINGNOTFOUND", ProgramState(true, TMark::Cross, true));
    Glyph(out, "IMAGE_NONDOWNLOADUPTODATE", ProgramState(false, TMark::Check, false));
    Glyph(out, "IMAGE_NONDOWNLOADOUTOFDATE", ProgramState(false, TMark::Clock, false));
    Glyph(out, "IMAGE_HEXNOTSPECIFIED", ProgramState(false, TMark::None, true));
    Glyph(out, "IMAGE_CORNERRT", CornerRT());
    Opaque(out, "IMAGE_LINEVERT", LineVert());
    Glyph(out, "IMAGE_CORNERRB", CornerRB());
    Opaque(out, "IMAGE_LINEHORZ", LineHorz());
    Glyph(out, "IMAGE_ARROW", Arrow());

    const std::pair<const char*, TRgba> alphaChecks[] = {
        {"INSTRUMENT_CHECK_MIXED", Rgb(200, 120, 60)}, {"INSTRUMENT_CHECK_RED", kRed},
        {"INSTRUMENT_CHECK_GREEN", kGreen},            {"INSTRUMENT_CHECK_ORANGE", Rgb(240, 120, 20)},
        {"INSTRUMENT_CHECK_BLUE", kBlue},              {"INSTRUMENT_CHECK_PURPLE", Rgb(140, 60, 180)},
        {"INSTRUMENT_CHECK_YELLOW", Rgb(240, 210, 30)}, {"INSTRUMENT_CHECK_WHITE", Rgb(235, 235, 235)}};
    for (const auto& [name, colour] : alphaChecks) {
        TPicture p = RoundCheck(colour);
        out.Alpha(name, p);
    }
    const std::pair<const char*, TRgba> rectChecks[] = {
        {"INSTRUMENT_CHECK_RECT_AMBER", kAmber},   {"INSTRUMENT_CHECK_RECT_BLUE", kBlue},
        {"INSTRUMENT_CHECK_RECT_GREEN", kGreen},   {"INSTRUMENT_CHECK_RECT_PURPLE", Rgb(140, 60, 180)},
        {"INSTRUMENT_CHECK_RECT_RED", kRed},       {"INSTRUMENT_CHECK_RECT_YELLOW", Rgb(240, 210, 30)}};
    for (const auto& [name, colour] : rectChecks)
        Opaque(out, name, RectCheck(colour));
    Opaque(out, "INSTRUMENT_CHECK_BUTTON", CheckButton());
    Opaque(out, "INSTRUMENT_HEADER1", Header(Rgb(92, 96, 108), Rgb(44, 46, 54)));
    Opaque(out, "INSTRUMENT_HEADER2", Header(Rgb(60, 64, 76), Rgb(24, 26, 32)));
    Opaque(out, "INSTRUMENT_MOUNTING_HOLE", MountingHole());
    return out.Failed() ? 1 : 0;
}
