// Draws the pictures of the controls' XP look at build time: button faces, check and radio boxes,
// arrows, scroll and track pieces, the dialog frame and the progress bar. Each picture is written
// into the output folder as <NAME>.xpa (the alpha stream: one zlib stream at best compression of
// the length, a 40-byte bitmap header and straight BGRA rows bottom-up) or as <NAME>.bmp (a plain
// 24-bit bitmap file, magenta where a glyph is transparent).
//
//   draw_xp_pictures <output folder>
//
// Exits with 1 and a message naming the file when one cannot be written.
#include "AntialiasedPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pictures;

// ---- The look -------------------------------------------------------------------------------

enum class TState { Normal, Hot, Pressed, Disabled, Focused, Defaulted };
enum class TFace { Neutral, Blue, Red };

// Gives the index-th cell of a strip whose cells stack from top to bottom, each w wide and h tall.
// For example, Cell(2, 20, 23) is {0, 46, 20, 69}.
TRect Cell(int index, int w, int h) {
    return {0, float(index * h), float(w), float(index * h + h)};
}

// This is Cell's counterpart for cells laid side by side along x. For example, Across(1, 18, 18)
// is {18, 0, 36, 18}.
TRect Across(int index, int w, int h) {
    return {float(index * w), 0, float(index * w + w), float(h)};
}

// Moves every edge inward by `by`, so width and height each lose 2 * by. Nothing stops a large
// value from giving L > R.
TRect Shrink(TRect r, float by) {
    return {r.L + by, r.T + by, r.R - by, r.B - by};
}

// Pressed and Disabled get their own ink. Every other state, including Hot, Focused and Defaulted,
// shares the default colour.
TRgba GlyphColour(TState state) {
    switch (state) {
    case TState::Pressed:
        return Rgb(38, 54, 92);
    case TState::Disabled:
        return Rgb(190, 188, 176);
    default:
        return Rgb(66, 88, 130);
    }
}

// A rounded button face with its border and, when hot, focused or defaulted, an inner ring.
void DrawFace(TPicture& p, TRect r, TState state, float radius, TFace face = TFace::Neutral,
              const std::function<bool(float, float)>& shape = nullptr) {
    // These defaults are the Neutral look. Blue and Red replace all three colours before the state
    // adjusts them.
    TRgba border = Rgb(0, 60, 116), top = kWhite, bottom = Rgb(232, 231, 224);
    if (face == TFace::Blue) {
        border = Rgb(152, 180, 232);
        top = Rgb(228, 236, 254);
        bottom = Rgb(186, 204, 246);
    } else if (face == TFace::Red) {
        border = kWhite;
        top = Rgb(232, 128, 96);
        bottom = Rgb(200, 60, 30);
    }
    // The state is applied after the face colours, so it works the same on every face. Pressed
    // swaps the gradient ends and then darkens the new top 12% toward black, Hot lightens the top
    // 40% toward white, and Disabled overrides the border and flattens the gradient whatever the
    // face.
    if (state == TState::Pressed) {
        std::swap(top, bottom);
        top = Mix(top, Rgb(0, 0, 0), 0.12f);
    } else if (state == TState::Hot) {
        top = Mix(top, kWhite, 0.4f);
    } else if (state == TState::Disabled) {
        border = Rgb(201, 199, 186);
        top = bottom = Rgb(245, 244, 234);
    }
    // A caller's shape replaces the rounded rectangle, and radius is then unused. TrackBar passes
    // its thumb outlines here so they get the same border and rings.
    const auto outer = shape ? shape : RoundRect(r, radius);
    // The border is the whole outer shape. The inner fill paints over it, leaving only a one-pixel
    // rim.
    p.Fill(r, outer, Solid(border));
    const TRect inner = Shrink(r, 1);
    // A point counts as inner only when all four neighbours one pixel away lie inside outer, which
    // erodes any outer shape by one pixel. The test also clips to the shrunk rectangle, and the
    // 0.01 tolerance keeps points exactly on its edges.
    const auto innerShape = [outer, inner](float x, float y) {
        // Inside by one pixel in every direction.
        return outer(x - 1, y) && outer(x + 1, y) && outer(x, y - 1) && outer(x, y + 1) && x > inner.L - 0.01f &&
               x < inner.R + 0.01f && y > inner.T - 0.01f && y < inner.B + 0.01f;
    };
    p.Fill(r, innerShape, Vertical(inner, top, bottom));
    // Only Hot, Focused and Defaulted pick a ring colour. For Normal, Pressed and Disabled, ring
    // stays value-initialised and the third fill is skipped.
    TRgba ring{};
    if (state == TState::Hot)
        ring = Rgb(248, 179, 48);
    else if (state == TState::Focused)
        ring = Rgb(125, 162, 206);
    else if (state == TState::Defaulted)
        ring = Rgb(166, 185, 230);
    if (ring.A > 0)
        p.Fill(r, [innerShape](float x, float y) {
            // The ring keeps the inner points that are not two pixels deep in all four directions.
            // This leaves a band about two pixels wide just inside the border.
            return innerShape(x, y) && !(innerShape(x - 2, y) && innerShape(x + 2, y) && innerShape(x, y - 2) && innerShape(x, y + 2));
        }, Solid(ring));
}

enum class TDirection { Up, Down, Left, Right };

// A filled arrow in the rectangle, pointing the way given.
void DrawArrow(TPicture& p, TRect r, TDirection d, TRgba colour) {
    // The centre of r places the arrow's tip on the edge it points to.
    const float cx = (r.L + r.R) / 2, cy = (r.T + r.B) / 2;
    std::vector<std::pair<float, float>> points;
    // In each case the base runs along one whole edge of r and the tip sits at the middle of the
    // opposite edge. The triangle therefore spans r's full width and height.
    switch (d) {
    case TDirection::Up:
        points = {{r.L, r.B}, {cx, r.T}, {r.R, r.B}};
        break;
    case TDirection::Down:
        points = {{r.L, r.T}, {r.R, r.T}, {cx, r.B}};
        break;
    case TDirection::Left:
        points = {{r.R, r.T}, {r.R, r.B}, {r.L, cy}};
        break;
    case TDirection::Right:
        points = {{r.L, r.T}, {r.R, cy}, {r.L, r.B}};
        break;
    }
    // The fill is bounded by r, and the triangle is the shape predicate.
    p.Fill(r, Polygon(points), Solid(colour));
}

// An arrow centred in the cell, of the size given.
void DrawArrowIn(TPicture& p, TRect cell, TDirection d, float w, float h, TRgba colour) {
    // Centres a w x h box in the cell. For a 9 x 9 cell at T 18 with a 7 x 4 arrow, l = 1 and t =
    // 20.5, so an odd leftover gives half-pixel edges.
    const float l = cell.L + (cell.W() - w) / 2, t = cell.T + (cell.H() - h) / 2;
    DrawArrow(p, {l, t, l + w, t + h}, d, colour);
}

// This is the cell order of most strips below: index s of a strip's loop picks cell s.
const TState kFour[] = {TState::Normal, TState::Hot, TState::Pressed, TState::Disabled};

// ---- Buttons, boxes and arrows --------------------------------------------------------------

void PushButton(TWriter& out) {
    // The picture is 115 high because five 23-pixel cells stack: 5 * 23 = 115. Their order is the
    // states array below, with Defaulted last.
    TPicture p(20, 115);
    const TState states[] = {TState::Normal, TState::Hot, TState::Pressed, TState::Disabled, TState::Defaulted};
    for (int i = 0; i < 5; ++i)
        DrawFace(p, Cell(i, 20, 23), states[i], 3);
    // Only Hot, Focused and Defaulted differ in their ring, so Defaulted's cell is the Normal face
    // plus a ring.
    out.Alpha("XPPUSHBUTTON", p);
}

// A mark of 0 draws nothing, 1 draws a three-point tick stroked 2 wide, and 2 draws a filled
// square. On a 13-pixel box, Shrink by 3.5 makes that square 6 x 6.
void CheckMark(TPicture& p, TRect box, int mark, TState state) {
    const TRgba ink = state == TState::Disabled ? Rgb(202, 200, 187) : Rgb(33, 161, 33);
    if (mark == 1)
        p.Fill(box, Stroke({{box.L + 3, box.T + 6.5f}, {box.L + 5.5f, box.T + 9}, {box.L + 10, box.T + 3.5f}}, 2),
               Solid(ink));
    else if (mark == 2)
        p.Fill(box, RoundRect(Shrink(box, 3.5f), 0.5f), Solid(ink));
}

void CheckBoxes(TWriter& out) {
    // There are three marks times four states, each 13 high: 12 * 13 = 156. Cells run mark by
    // mark, so mark 2 Hot is cell 9 at y 117 to 130.
    TPicture p(13, 156);
    for (int mark = 0; mark < 3; ++mark)
        for (int s = 0; s < 4; ++s) {
            const TRect box = Cell(mark * 4 + s, 13, 13);
            const TState state = kFour[s];
            const bool off = state == TState::Disabled;
            // The box's full area takes the border colour first. The inner fill one pixel in then
            // leaves a one-pixel frame.
            p.Fill(box, RoundRect(box, 0.5f), Solid(off ? Rgb(202, 200, 187) : Rgb(28, 81, 128)));
            const TRect in = Shrink(box, 1);
            TRgba top = Rgb(220, 220, 215), bottom = kWhite;
            if (state == TState::Pressed)
                top = Rgb(176, 176, 167), bottom = Rgb(227, 226, 219);
            // This is set after the pressed colours, so a disabled box is flat white.
            if (off)
                top = bottom = Rgb(255, 255, 255);
            p.Fill(in, RoundRect(in, 0), Vertical(in, top, bottom));
            // Hot adds an orange Ring over the inner face before the mark, so the mark stays on
            // top.
            if (state == TState::Hot)
                p.Fill(in, Ring(in, 0, 2), Solid(Rgb(248, 179, 48, 0.8f)));
            CheckMark(p, box, mark, state);
        }
    out.Alpha("XPCHECKBOX", p);
}

void RadioButtons(TWriter& out) {
    // There are two marks (empty, dot) times four states, each 13 high: 8 * 13 = 104.
    TPicture p(13, 104);
    for (int mark = 0; mark < 2; ++mark)
        for (int s = 0; s < 4; ++s) {
            const TRect box = Cell(mark * 4 + s, 13, 13);
            const TState state = kFour[s];
            const bool off = state == TState::Disabled;
            // A radius of 6.5 on a 13-pixel box makes a circle. The inner 11-pixel fill with
            // radius 5.5 is a circle too.
            p.Fill(box, RoundRect(box, 6.5f), Solid(off ? Rgb(202, 200, 187) : Rgb(28, 81, 128)));
            const TRect in = Shrink(box, 1);
            TRgba top = Rgb(220, 220, 215), bottom = kWhite;
            if (state == TState::Pressed)
                top = Rgb(176, 176, 167), bottom = Rgb(227, 226, 219);
            if (off)
                top = bottom = kWhite;
            p.Fill(in, RoundRect(in, 5.5f), Vertical(in, top, bottom));
            if (state == TState::Hot)
                p.Fill(in, Ring(in, 5.5f, 2), Solid(Rgb(248, 179, 48, 0.8f)));
            // The dot is the box shrunk by 4, a 5 x 5 square with radius 2.5, which is a circle.
            if (mark == 1)
                p.Fill(box, RoundRect(Shrink(box, 4), 2.5f), Solid(off ? Rgb(202, 200, 187) : Rgb(33, 161, 33)));
        }
    out.Alpha("XPRADIOBUTTON", p);
}

void SpinButtons(TWriter& out) {
    // Each name gets its own 15 x 64 strip of four 16-high blue faces in kFour order.
    const std::pair<const char*, TDirection> buttons[] = {{"XPSPINBTNUP", TDirection::Up},
                                                          {"XPSPINBTNDOWN", TDirection::Down},
                                                          {"XPSPINBTNLEFT", TDirection::Left},
                                                          {"XPSPINBTNRIGHT", TDirection::Right}};
    for (const auto& [name, direction] : buttons) {
        TPicture p(15, 64);
        for (int s = 0; s < 4; ++s)
            DrawFace(p, Cell(s, 15, 16), kFour[s], 2, TFace::Blue);
        out.Alpha(name, p);
    }
    // The up and down glyphs are 7 wide with four 6-high cells. A 7 x 4 arrow fills the cell's
    // width and is centred with one pixel above and below.
    for (const auto& [name, direction] : {std::pair{"XPSPINGLYPHUP", TDirection::Up}, {"XPSPINGLYPHDOWN", TDirection::Down}}) {
        TPicture p(7, 24);
        for (int s = 0; s < 4; ++s)
            DrawArrowIn(p, Cell(s, 7, 6), direction, 7, 4, GlyphColour(kFour[s]));
        out.Alpha(name, p);
    }
    for (const auto& [name, direction] :
         {std::pair{"XPSPINGLYPHLEFT", TDirection::Left}, {"XPSPINGLYPHRIGHT", TDirection::Right}}) {
        // The left and right glyphs mirror the up and down ones: 6 wide, four 7-high cells, and 4
        // x 7 arrows with one pixel on each side.
        TPicture p(6, 28);
        for (int s = 0; s < 4; ++s)
            DrawArrowIn(p, Cell(s, 6, 7), direction, 4, 7, GlyphColour(kFour[s]));
        out.Alpha(name, p);
    }
}

// Plain bitmaps of the edits' buttons: the combo button face and the glyphs.
void EditButtons(TWriter& out) {
    // This is the same blue face as the spin buttons, but it goes out through Plain. Plain's last
    // argument is false for every face strip in this file and true for every glyph strip.
    TPicture combo(15, 64);
    for (int s = 0; s < 4; ++s)
        DrawFace(combo, Cell(s, 15, 16), kFour[s], 2, TFace::Blue);
    out.Plain("XPCOMBOBUTTON", combo, false);

    // There are two 10 x 7 cells across, enabled then disabled. The V runs from (1.5, 1.5) down to
    // (5, 5) and back up to (8.5, 1.5).
    TPicture chevron(20, 7);
    for (int i = 0; i < 2; ++i) {
        const TRect c = Across(i, 10, 7);
        chevron.Fill(c, Stroke({{c.L + 1.5f, c.T + 1.5f}, {c.L + 5, c.T + 5}, {c.L + 8.5f, c.T + 1.5f}}, 2),
                     Solid(GlyphColour(i ? TState::Disabled : TState::Normal)));
    }
    out.Plain("XPCOMBO", chevron, true);

    // Two 8-wide down arrows start at x 0.5 and 9.5, black for enabled and mid grey for disabled.
    TPicture classic(18, 5);
    for (int i = 0; i < 2; ++i)
        DrawArrow(classic, {float(i * 9) + 0.5f, 0, float(i * 9) + 8.5f, 4.5f}, TDirection::Down,
                  i ? Rgb(128, 128, 128) : Rgb(0, 0, 0));
    out.Plain("STDCOMBO", classic, true);

    TPicture dots(20, 4);
    for (int i = 0; i < 2; ++i)
        for (int d = 0; d < 3; ++d) {
            // Three 2 x 2 dots sit at a 3-pixel pitch in each 10-wide half. For the enabled half l
            // is 1, 4 and 7; for the disabled half it is 11, 14 and 17.
            const float l = float(i * 10 + 1 + d * 3);
            dots.Fill({l, 1, l + 2, 3}, RoundRect({l, 1, l + 2, 3}, 0), Solid(GlyphColour(i ? TState::Disabled : TState::Normal)));
        }
    out.Plain("XPELLIPSIS", dots, true);

    // Rows: down, up, right, left; enabled at x 0, disabled (with its white relief) at x 8.
    TPicture arrows(16, 32);
    const TDirection rows[] = {TDirection::Down, TDirection::Up, TDirection::Right, TDirection::Left};
    for (int row = 0; row < 4; ++row) {
        const bool vertical = row < 2;
        // Down and up rows use 7 x 4 arrows, while right and left rows use 4 x 7.
        const float w = vertical ? 7 : 4, h = vertical ? 4 : 7;
        // The order matters. The white arrow, shifted one pixel right and down, is drawn before
        // the grey one, so grey covers it except along the lower right, which gives the relief.
        DrawArrowIn(arrows, {0, float(row * 8), 8, float(row * 8 + 8)}, rows[row], w, h, Rgb(0, 0, 0));
        DrawArrowIn(arrows, {9, float(row * 8 + 1), 17, float(row * 8 + 9)}, rows[row], w, h, kWhite);
        DrawArrowIn(arrows, {8, float(row * 8), 16, float(row * 8 + 8)}, rows[row], w, h, Rgb(128, 128, 128));
    }
    out.Plain("STDARROWS", arrows, true);
}

void ScrollBars(TWriter& out) {
    // Four 17 x 17 blue faces stack here: 4 * 17 = 68.
    TPicture faces(17, 68);
    for (int s = 0; s < 4; ++s)
        DrawFace(faces, Cell(s, 17, 17), kFour[s], 2, TFace::Blue);
    out.Plain("SCROLLARROWS", faces, false);

    // There are four directions times four states, each 9 high: 16 * 9 = 144. Cell d * 4 + s
    // groups the strip by direction.
    TPicture glyphs(9, 144);
    const TDirection directions[] = {TDirection::Up, TDirection::Down, TDirection::Left, TDirection::Right};
    for (int d = 0; d < 4; ++d)
        for (int s = 0; s < 4; ++s) {
            const TRect c = Cell(d * 4 + s, 9, 9);
            const bool vertical = d < 2;
            DrawArrowIn(glyphs, c, directions[d], vertical ? 7 : 4, vertical ? 4 : 7, GlyphColour(kFour[s]));
        }
    out.Plain("SCROLLARROWGLYPHS", glyphs, true);

    // A vertical shaft is filled with Horizontal and a horizontal one with Vertical.
    for (const auto& [name, vertical] : {std::pair{"SCROLLSHAFTHORIZONTAL", false}, {"SCROLLSHAFTVERTICAL", true}}) {
        TPicture shaft(17, 68);
        for (int s = 0; s < 4; ++s) {
            const TRect c = Cell(s, 17, 17);
            TRgba a = Rgb(243, 241, 236), b = Rgb(254, 254, 251);
            // Hot darkens the first colour 6% toward black and Pressed 15%. Disabled keeps the
            // Normal colours.
            if (kFour[s] == TState::Hot || kFour[s] == TState::Pressed)
                a = Mix(a, Rgb(0, 0, 0), kFour[s] == TState::Pressed ? 0.15f : 0.06f);
            shaft.Fill(c, RoundRect(c, 0), vertical ? Horizontal(c, a, b) : Vertical(c, a, b));
        }
        out.Plain(name, shaft, false);
    }

    // Horizontal thumb cells are 22 x 15 (4 * 15 = 60). The vertical thumb's cells are 15 x 22 (4
    // * 22 = 88).
    TPicture horizontal(22, 60);
    for (int s = 0; s < 4; ++s)
        DrawFace(horizontal, Cell(s, 22, 15), kFour[s], 2, TFace::Blue);
    out.Plain("SCROLLTHUMBHORIZONTAL", horizontal, false);
    TPicture vertical(15, 88);
    for (int s = 0; s < 4; ++s)
        DrawFace(vertical, Cell(s, 15, 22), kFour[s], 2, TFace::Blue);
    out.Plain("SCROLLTHUMBVERTICAL", vertical, false);

    // A horizontal thumb's gripper is upright lines, a vertical thumb's lying ones.
    for (const auto& [name, upright] :
         {std::pair{"SCROLLTHUMBGRIPPERHORIZONTAL", true}, {"SCROLLTHUMBGRIPPERVERTICAL", false}}) {
        TPicture grip(8, 32);
        for (int s = 0; s < 4; ++s) {
            const TRect c = Cell(s, 8, 8);
            for (int i = 0; i < 4; ++i) {
                // The four one-pixel lines sit at offsets 0.5, 2.5, 4.5 and 6.5, inset by one
                // pixel at their ends. Even lines take the state's glyph colour and odd lines are
                // white.
                const float at = 0.5f + i * 2;
                const TRect line = upright ? TRect{c.L + at, c.T + 1, c.L + at + 1, c.B - 1}
                                           : TRect{c.L + 1, c.T + at, c.R - 1, c.T + at + 1};
                grip.Fill(line, RoundRect(line, 0), Solid(i % 2 ? kWhite : GlyphColour(kFour[s])));
            }
        }
        out.Plain(name, grip, true);
    }

    // The classic track: white and light grey in a checker, recoloured to the system colours.
    TPicture pattern(8, 8);
    // Pixels are set directly, with no shapes or antialiasing. Odd x + y is grey 192 and even is
    // white, so the 8 x 8 tile repeats seamlessly.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.At(x, y) = (x + y) % 2 ? Rgb(192, 192, 192) : kWhite;
    out.Alpha("STDSCROLLPATTERN", pattern);
}

// ---- The dialog frame -----------------------------------------------------------------------

const TRgba kActiveTop = Rgb(10, 100, 240), kActiveBottom = Rgb(0, 58, 205);
// The active and inactive pairs are shared by the caption, sides and bottom. In each picture the
// active copy is the upper cell and the inactive copy the lower.
const TRgba kInactiveTop = Rgb(150, 178, 235), kInactiveBottom = Rgb(122, 150, 223);

void Frame(TWriter& out) {
    // Two 29-high cells stack here, active above inactive.
    TPicture caption(66, 58);
    for (int half = 0; half < 2; ++half) {
        const TRect r = Cell(half, 66, 29);
        const TRgba top = half ? kInactiveTop : kActiveTop, bottom = half ? kInactiveBottom : kActiveBottom;
        // Rounded at the top only: the rounding runs past the bottom edge.
        const auto shape = RoundRect({r.L, r.T, r.R, r.B + 8}, 7);
        // Clipping to y < r.B cuts off the shape's rounded bottom, which lies below the cell.
        caption.Fill(r, [shape, r](float x, float y) { return y < r.B && shape(x, y); }, Vertical(r, top, bottom));
        // A white sheen covers the caption's first two rows. It is limited to points whose pixel
        // below is also inside the shape.
        caption.Fill(r, [shape, r](float x, float y) { return y < r.T + 2 && shape(x, y) && shape(x, y + 1); },
                     Solid(Rgb(255, 255, 255, 0.35f)));
    }
    out.Alpha("FRAMECAPTION", caption);

    // The dark edge is the inner colour darkened 35% toward black. The gradient ends are swapped
    // between the two files so FRAMELEFT and FRAMERIGHT mirror each other.
    for (const auto& [name, outerLeft] : {std::pair{"FRAMELEFT", true}, {"FRAMERIGHT", false}}) {
        TPicture side(5, 62);
        for (int half = 0; half < 2; ++half) {
            const TRect r = Cell(half, 5, 31);
            const TRgba inner = half ? kInactiveBottom : kActiveBottom;
            const TRgba edge = Mix(inner, Rgb(0, 0, 0), 0.35f);
            side.Fill(r, RoundRect(r, 0), outerLeft ? Horizontal(r, edge, inner) : Horizontal(r, inner, edge));
        }
        out.Alpha(name, side);
    }

    // Two 5-high cells stack here, each running from the inner colour to its 35%-darkened edge.
    TPicture bottom(49, 10);
    for (int half = 0; half < 2; ++half) {
        const TRect r = Cell(half, 49, 5);
        const TRgba inner = half ? kInactiveBottom : kActiveBottom;
        bottom.Fill(r, RoundRect(r, 0), Vertical(r, inner, Mix(inner, Rgb(0, 0, 0), 0.35f)));
    }
    out.Alpha("FRAMEBOTTOM", bottom);

    // Cells 0 to 3 for an active window, 4 to 7 for an inactive one, each normal, hot, pressed,
    // disabled.
    for (const auto& [name, face] : {std::pair{"CAPTIONBUTTON", TFace::Blue}, {"CLOSEBUTTON", TFace::Red}}) {
        // Eight 21-high cells stack: 8 * 21 = 168. Each face is drawn on its own 21 x 21 picture
        // and blended in, so the inactive copies (cells 4 to 7) can be faded to 0.6 as a whole.
        // cell % 4 picks the state.
        TPicture buttons(21, 168);
        for (int cell = 0; cell < 8; ++cell) {
            TPicture one(21, 21);
            DrawFace(one, {0, 0, 21, 21}, kFour[cell % 4], 3, face);
            const float fade = cell >= 4 ? 0.6f : 1.0f;
            // The copy offsets y by cell * 21 so each face lands in its own cell.
            for (int y = 0; y < 21; ++y)
                for (int x = 0; x < 21; ++x)
                    buttons.Blend(x, cell * 21 + y, WithAlpha(one.At(x, y), fade), 1);
        }
        out.Alpha(name, buttons);
    }

    using TShape = std::function<bool(float, float)>;
    // Each entry builds its shape from offsets relative to the cell it is given. The same lambda
    // therefore serves all eight 13 x 13 cells.
    const std::pair<const char*, std::function<TShape(TRect)>> glyphs[] = {
        {"CLOSEBUTTONGLYPH",
         [](TRect c) {
             auto a = Stroke({{c.L + 3, c.T + 3}, {c.R - 3, c.B - 3}}, 2);
             auto b = Stroke({{c.R - 3, c.T + 3}, {c.L + 3, c.B - 3}}, 2);
             return TShape([a, b](float x, float y) { return a(x, y) || b(x, y); });
         }},
        {"HELPBUTTONGLYPH",
         [](TRect c) {
             auto hook = Stroke({{c.L + 4, c.T + 4}, {c.L + 5.5f, c.T + 2.5f}, {c.L + 7.5f, c.T + 2.5f}, {c.L + 9, c.T + 4},
                                 {c.L + 9, c.T + 5}, {c.L + 6.5f, c.T + 7}, {c.L + 6.5f, c.T + 8.5f}},
                                1.8f);
             auto dot = RoundRect({c.L + 5.5f, c.T + 10, c.L + 7.5f, c.T + 12}, 0.5f);
             return TShape([hook, dot](float x, float y) { return hook(x, y) || dot(x, y); });
         }},
        {"MAXBUTTONGLYPH",
         [](TRect c) {
             auto frame = Ring(Shrink(c, 2.5f), 0, 1.2f);
             auto bar = RoundRect({c.L + 2.5f, c.T + 2.5f, c.R - 2.5f, c.T + 5}, 0);
             return TShape([frame, bar](float x, float y) { return frame(x, y) || bar(x, y); });
         }},
        {"MINBUTTONGLYPH", [](TRect c) { return RoundRect({c.L + 3, c.B - 5, c.L + 9, c.B - 3}, 0); }},
        {"RESTOREBUTTONGLYPH",
         [](TRect c) {
             auto back = Ring({c.L + 5, c.T + 2, c.R - 2, c.T + 8}, 0, 1.2f);
             auto front = Ring({c.L + 2, c.T + 5, c.R - 5, c.B - 2}, 0, 1.2f);
             auto bar = RoundRect({c.L + 2, c.T + 5, c.R - 5, c.T + 7}, 0);
             // The back window's outline is removed where it would lie inside the front window (x
             // < c.R - 5 and y > c.T + 5). It shows only above and to the right.
             return TShape([=](float x, float y) { return front(x, y) || bar(x, y) || (back(x, y) && !(x < c.R - 5 && y > c.T + 5)); });
         }},
    };
    for (const auto& [name, shapeOf] : glyphs) {
        TPicture p(13, 104);
        for (int cell = 0; cell < 8; ++cell) {
            const TRect c = Cell(cell, 13, 13);
            // The disabled cells (3 and 7) get 0.45 and the inactive cells (4 to 7) are scaled by
            // 0.7. For example, cell 7 is 0.45 * 0.7 = 0.315.
            const float alpha = (cell % 4 == 3 ? 0.45f : 1.0f) * (cell >= 4 ? 0.7f : 1.0f);
            p.Fill(c, shapeOf(c), Solid(Rgb(255, 255, 255, alpha)));
        }
        out.Alpha(name, p);
    }
}

// ---- Progress and track bars ----------------------------------------------------------------

void ProgressBar(TWriter& out) {
    // Mix moves its first colour toward the second by its fraction. t is 0 at the middle and 1 at
    // the edges, so the chunk is dark along its centre and light at both sides. With 12 rows, y 6
    // gives t = 0 and y 0 gives t = 1.
    const TRgba light = Rgb(172, 238, 160), dark = Rgb(44, 180, 44);
    TPicture horzChunk(10, 12);
    // Only x 0 to 8 of the 10 columns are filled, leaving two transparent columns as the gap
    // between chunks. The vertical chunk below leaves its top two rows empty in the same way.
    const TRect h{0, 0, 8, 12};
    horzChunk.Fill(h, RoundRect(h, 0), [h, light, dark](float, float y) {
        const float t = std::abs((y - h.T) / h.H() - 0.5f) * 2;
        return Mix(dark, light, t);
    });
    out.Alpha("XPPROGRESSCHUNKHORZ", horzChunk);
    TPicture vertChunk(12, 10);
    const TRect v{0, 2, 12, 10};
    vertChunk.Fill(v, RoundRect(v, 0), [v, light, dark](float x, float) {
        const float t = std::abs((x - v.L) / v.W() - 0.5f) * 2;
        return Mix(dark, light, t);
    });
    out.Alpha("XPPROGRESSCHUNKVERT", vertChunk);

    // The horizontal bar is 9 x 19 and the vertical one 19 x 9. Each is a grey rounded rectangle
    // with a white interior one pixel in, which leaves a one-pixel grey frame.
    for (const auto& [name, w, hgt] : {std::tuple{"XPPROGRESSBARHORZ", 9, 19}, {"XPPROGRESSBARVERT", 19, 9}}) {
        TPicture bar(w, hgt);
        const TRect r{0, 0, float(w), float(hgt)};
        bar.Fill(r, RoundRect(r, 3), Solid(Rgb(104, 104, 104)));
        const TRect in = Shrink(r, 1);
        bar.Fill(in, RoundRect(in, 2), Solid(kWhite));
        out.Alpha(name, bar);
    }
}

// A thumb pointing the way given (or a plain bar), in the XP states.
std::function<bool(float, float)> ThumbShape(TRect r, int point) {
    const float cx = (r.L + r.R) / 2, cy = (r.T + r.B) / 2;
    // Points 1 to 4 are pentagons: the rectangle with one end tapered to a tip at the middle, the
    // taper as long as half the cross width. For an 11 x 21 down thumb, the sides end at y 15.5
    // and the tip is at (5.5, 21). Any other value gives a rounded bar.
    switch (point) {
    case 1: // down
        return Polygon({{r.L, r.T}, {r.R, r.T}, {r.R, r.B - r.W() / 2}, {cx, r.B}, {r.L, r.B - r.W() / 2}});
    case 2: // up
        return Polygon({{cx, r.T}, {r.R, r.T + r.W() / 2}, {r.R, r.B}, {r.L, r.B}, {r.L, r.T + r.W() / 2}});
    case 3: // left
        return Polygon({{r.L, cy}, {r.L + r.H() / 2, r.T}, {r.R, r.T}, {r.R, r.B}, {r.L + r.H() / 2, r.B}});
    case 4: // right
        return Polygon({{r.L, r.T}, {r.R - r.H() / 2, r.T}, {r.R, cy}, {r.R - r.H() / 2, r.B}, {r.L, r.B}});
    default:
        return RoundRect(r, 2);
    }
}

void TrackBar(TWriter& out) {
    // The 5 x 5 tile is drawn in three layers. The grey layer covers the top-left 4 x 4 and the
    // light fill starts one pixel in, so the tile has grey on the top and left and white on the
    // right and bottom.
    TPicture track(5, 5);
    track.Fill({0, 0, 5, 5}, RoundRect({0, 0, 5, 5}, 0), Solid(kWhite));
    track.Fill({0, 0, 4, 4}, RoundRect({0, 0, 4, 4}, 0), Solid(Rgb(157, 156, 153)));
    track.Fill({1, 1, 4, 4}, RoundRect({1, 1, 4, 4}, 0), Solid(Rgb(241, 239, 226)));
    out.Alpha("XPSLIDERTRACK", track);

    // This order differs from kFour: Focused takes the fourth cell and Disabled moves to fifth.
    const TState states[] = {TState::Normal, TState::Hot, TState::Pressed, TState::Focused, TState::Disabled};
    const std::tuple<const char*, int, bool> thumbs[] = {
        {"XPTHUMBDOWN", 1, true},  {"XPTHUMBUP", 2, true},     {"XPTHUMBHORZ", 0, true},
        {"XPTHUMBLEFT", 3, false}, {"XPTHUMBRIGHT", 4, false}, {"XPTHUMBVERT", 0, false},
    };
    for (const auto& [name, point, upright] : thumbs) {
        // Upright thumbs use 11 x 21 cells in an 11 x 105 strip, and lying thumbs 21 x 11 cells in
        // a 21 x 55 strip.
        const int w = upright ? 11 : 21, h = upright ? 21 : 11;
        TPicture p(w, h * 5);
        for (int s = 0; s < 5; ++s) {
            const TRect c = Cell(s, w, h);
            // Passing the thumb outline makes DrawFace erode that outline for its border, gradient
            // and ring, instead of using a rounded rectangle.
            DrawFace(p, c, states[s], 2, TFace::Neutral, ThumbShape(c, point));
        }
        out.Alpha(name, p);
    }

    // Classic thumbs in the four system shades (white, light grey, dark grey, black) that the
    // theme recolouring maps to highlight, face, shadow and text: normal, then disabled-or-pressed
    // with the checkered face.
    const std::tuple<const char*, int, bool> classic[] = {
        {"STDTHUMBDOWN", 1, true},  {"STDTHUMBUP", 2, true},     {"STDTHUMBHORZ", 0, true},
        {"STDTHUMBLEFT", 3, false}, {"STDTHUMBRIGHT", 4, false}, {"STDTHUMBVERT", 0, false},
    };
    for (const auto& [name, point, upright] : classic) {
        // Cells are 9 x 20 upright or 20 x 9 lying. There are two across: normal, then the
        // checkered cell.
        const int w = upright ? 9 : 20, h = upright ? 20 : 9;
        TPicture p(w * 2, h);
        for (int cell = 0; cell < 2; ++cell) {
            const TRect c = Across(cell, w, h);
            // A plain bar here has square corners (radius 0), not ThumbShape's radius 2.
            auto shape = point == 0 ? RoundRect(c, 0) : ThumbShape(c, point);
            p.Fill(c, shape, Solid(Rgb(0, 0, 0)));
            // Four layers over the black shape give a bevel. On the top-left, the edge row stays
            // white and the next row grey. On the bottom-right, the edge row stays black (its
            // lower-right neighbour is outside) and the next row grey. The face starts two rows in
            // on every side.
            auto inner1 = [shape](float x, float y) { return shape(x + 1, y + 1); };
            p.Fill(c, [shape, inner1](float x, float y) { return shape(x, y) && inner1(x, y); }, Solid(kWhite));
            auto inner2 = [shape](float x, float y) { return shape(x + 1, y + 1) && shape(x - 1, y - 1) && shape(x + 2, y + 2); };
            p.Fill(c, [shape, inner2](float x, float y) { return shape(x - 1, y - 1) && shape(x + 1, y + 1) && shape(x, y); },
                   Solid(Rgb(128, 128, 128)));
            const bool checkered = cell == 1;
            p.Fill(c, [inner2, shape](float x, float y) { return inner2(x, y) && shape(x - 2, y - 2); },
                   [checkered](float x, float y) {
                       // && binds before ?:, so only the second cell alternates white and grey by
                       // pixel parity, and the first is plain grey 192.
                       return checkered && (int(x) + int(y)) % 2 ? kWhite : Rgb(192, 192, 192);
                   });
        }
        // Hard edges and exact shades: the recolouring matches colours exactly.
        for (int y = 0; y < p.Height(); ++y)
            for (int x = 0; x < p.Width(); ++x) {
                // Pixels under half alpha are cleared and every other pixel becomes opaque. Its
                // mean is snapped to the nearest of the four shades. best starts at 0 and the
                // comparison is strict, so ties go to the darker shade: a mean of 160 is 32 from
                // both 128 and 192 and becomes 128.
                TRgba& c = p.At(x, y);
                if (c.A < 0.5f) {
                    c = {};
                    continue;
                }
                const float grey = (c.R + c.G + c.B) / 3;
                float best = 0;
                for (float shade : {0.0f, 128.0f, 192.0f, 255.0f})
                    if (std::abs(shade - grey) < std::abs(best - grey))
                        best = shade;
                c = {best, best, best, 1};
            }
        out.Alpha(name, p);
    }
}

// ---- Glyphs of the standard button kinds ----------------------------------------------------

void BitButtonGlyphs(TWriter& out) {
    using TShape = std::function<bool(float, float)>;
    // Each glyph has a name, an ink and a shape factory. The factory lets the same glyph be built
    // for the enabled, relief and disabled rectangles.
    struct TGlyph {
        const char* Name;
        TRgba Colour;
        std::function<TShape(TRect)> Shape;
    };
    // The check is shared by BBOK and BBYES. The cross serves BBCANCEL and, shrunk by 2, the
    // inside of BBABORT.
    const auto check = [](TRect c) { return Stroke({{c.L + 3, c.T + 9}, {c.L + 7, c.T + 13}, {c.L + 15, c.T + 4}}, 2.6f); };
    const auto cross = [](TRect c) {
        auto a = Stroke({{c.L + 4, c.T + 4}, {c.R - 4, c.B - 4}}, 2.6f);
        auto b = Stroke({{c.R - 4, c.T + 4}, {c.L + 4, c.B - 4}}, 2.6f);
        return TShape([a, b](float x, float y) { return a(x, y) || b(x, y); });
    };
    const TGlyph glyphs[] = {
        {"BBOK", Rgb(0, 128, 0), check},
        {"BBCANCEL", Rgb(192, 0, 0), cross},
        {"BBHELP", Rgb(0, 64, 160),
         [](TRect c) {
             auto hook = Stroke({{c.L + 5, c.T + 5}, {c.L + 7, c.T + 3}, {c.L + 11, c.T + 3}, {c.L + 13, c.T + 5},
                                 {c.L + 13, c.T + 7}, {c.L + 9, c.T + 10}, {c.L + 9, c.T + 12}},
                                2.4f);
             auto dot = RoundRect({c.L + 8, c.T + 14, c.L + 10.5f, c.T + 16.5f}, 0.5f);
             return TShape([hook, dot](float x, float y) { return hook(x, y) || dot(x, y); });
         }},
        {"BBYES", Rgb(0, 128, 0), check},
        {"BBNO", Rgb(192, 0, 0),
         [](TRect c) {
             auto ring = Ring(Shrink(c, 2.5f), 6.5f, 2.2f);
             auto bar = Stroke({{c.L + 5, c.B - 5}, {c.R - 5, c.T + 5}}, 2.2f);
             return TShape([ring, bar](float x, float y) { return ring(x, y) || bar(x, y); });
         }},
        {"BBCLOSE", Rgb(96, 64, 32),
         [](TRect c) {
             auto door = Ring({c.L + 4, c.T + 2, c.R - 6, c.B - 2}, 0, 1.6f);
             auto arrow = Stroke({{c.L + 9, c.T + 9}, {c.R - 2, c.T + 9}}, 1.8f);
             return TShape([door, arrow](float x, float y) { return door(x, y) || arrow(x, y); });
         }},
        {"BBABORT", Rgb(192, 0, 0),
         [cross](TRect c) {
             auto ring = Ring(Shrink(c, 1.5f), 7.5f, 1.8f);
             auto x = cross(Shrink(c, 2));
             return TShape([ring, x](float px, float py) { return ring(px, py) || x(px, py); });
         }},
        {"BBRETRY", Rgb(0, 96, 160),
         [](TRect c) {
             std::vector<std::pair<float, float>> arc;
             for (int i = 0; i <= 12; ++i) {
                 // There are thirteen points on a radius-5.5 circle around (9, 9), at angles from
                 // 0.6 to 0.6 + 12 * 0.42 = 5.64 radians. This leaves about 0.64 radians open. The
                 // head sits on the first point, near (13.5, 12.1).
                 const float a = 0.6f + i * 0.42f;
                 arc.emplace_back(c.L + 9 + 5.5f * std::cos(a), c.T + 9 + 5.5f * std::sin(a));
             }
             auto line = Stroke(arc, 2);
             const auto [ex, ey] = arc.front();
             auto head = Polygon({{ex - 3, ey - 1}, {ex + 3, ey - 1}, {ex, ey + 3}});
             return TShape([line, head](float x, float y) { return line(x, y) || head(x, y); });
         }},
        {"BBIGNORE", Rgb(0, 64, 160),
         [](TRect c) {
             auto head = RoundRect({c.L + 7, c.T + 2, c.L + 11, c.T + 6}, 2);
             auto body = Stroke({{c.L + 9, c.T + 7}, {c.L + 9, c.T + 12}, {c.L + 6, c.B - 2}}, 2);
             auto leg = Stroke({{c.L + 9, c.T + 12}, {c.L + 12, c.B - 2}}, 2);
             return TShape([=](float x, float y) { return head(x, y) || body(x, y) || leg(x, y); });
         }},
        {"BBALL", Rgb(0, 128, 0),
         [](TRect c) {
             auto a = Stroke({{c.L + 1, c.T + 9}, {c.L + 4, c.T + 12}, {c.L + 10, c.T + 4}}, 2.2f);
             auto b = Stroke({{c.L + 7, c.T + 9}, {c.L + 10, c.T + 12}, {c.L + 16, c.T + 4}}, 2.2f);
             return TShape([a, b](float x, float y) { return a(x, y) || b(x, y); });
         }},
    };
    // Two 18 x 18 glyphs across: enabled, then disabled (grey with a white relief).
    for (const TGlyph& g : glyphs) {
        // Two 18 x 18 glyphs sit across: 36 x 18.
        TPicture p(36, 18);
        const TRect enabled = Across(0, 18, 18), disabled = Across(1, 18, 18);
        p.Fill(enabled, g.Shape(enabled), Solid(g.Colour));
        // The relief is the shape rebuilt one pixel right and down and drawn white first. The grey
        // glyph drawn after it covers the white except along the lower right.
        const TRect relief{disabled.L + 1, disabled.T + 1, disabled.R + 1, disabled.B + 1};
        p.Fill(relief, g.Shape(relief), Solid(kWhite));
        p.Fill(disabled, g.Shape(disabled), Solid(Rgb(128, 128, 128)));
        out.Plain(g.Name, p, true);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A wrong argument count exits with 2, apart from the 1 that reports a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_xp_pictures <output folder>\n");
        return 2;
    }
    // The writer takes the program name and the output folder. main calls every drawing function
    // in turn, and the result is read once from Failed at the end.
    TWriter out("draw_xp_pictures", argv[1]);
    PushButton(out);
    CheckBoxes(out);
    RadioButtons(out);
    SpinButtons(out);
    EditButtons(out);
    ScrollBars(out);
    Frame(out);
    ProgressBar(out);
    TrackBar(out);
    BitButtonGlyphs(out);
    return out.Failed() ? 1 : 0;
}
