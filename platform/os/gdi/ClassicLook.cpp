// Edges and frame controls in the classic look, painted from the system colours.
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <string>
#include <vector>

namespace os::gdi {

namespace {

// Builds a COLORREF that carries a system colour index with kSysColorFlag set. Every colour in
// this file is built this way and then handed to dc.Pixel.
constexpr COLORREF Sys(int index) { return kSysColorFlag | static_cast<DWORD>(index); }

// Fills a rectangle given in logical coordinates. It maps r through the DC's mapping, converts the
// corners to surface coordinates and paints them with a copy pen. Empty or inverted rectangles
// return before any painting, so callers may pass sides of zero width.
void FillLogical(TGdiDC& dc, const RECT& r, COLORREF color) {
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    TPaint paint;
    paint.Color = dc.Pixel(color);
    const RECT d = dc.State.Map.MapRect(r);
    TPainter(dc.Target(), paint, R2_COPYPEN)
        .Fill(RECT{dc.SurfaceX(d.left), dc.SurfaceY(d.top), dc.SurfaceX(d.right), dc.SurfaceY(d.bottom)});
}

// Paints one logical pixel as a 1x1 rectangle; glyphs are drawn pixel by pixel through this.
void Pixel(TGdiDC& dc, int x, int y, COLORREF color) { FillLogical(dc, RECT{x, y, x + 1, y + 1}, color); }

// Colours for one edge layer: the top and left sides use TopLeft, the bottom and right sides use
// BottomRight.
struct TEdgeColors {
    COLORREF TopLeft = 0;
    COLORREF BottomRight = 0;
};

// BF_MONO takes precedence over BF_FLAT, and both override the 3D shading. Any edge without
// BDR_RAISEDOUTER is shaded as sunken. For example, EDGE_RAISED without BF_SOFT gives 3D light at
// the top-left and dark shadow at the bottom-right.
TEdgeColors OuterColors(UINT edge, UINT flags) {
    if (flags & BF_MONO)
        return {Sys(COLOR_WINDOWFRAME), Sys(COLOR_WINDOWFRAME)};
    if (flags & BF_FLAT)
        return {Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW)};
    const bool soft = (flags & BF_SOFT) != 0;
    if (edge & BDR_RAISEDOUTER)
        return {Sys(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT), Sys(COLOR_3DDKSHADOW)};
    return {Sys(soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT)};
}

// Uses the same precedence as the outer layer. A raised inner layer gets highlight at the top-left
// (3D light when soft) and button shadow at the bottom-right. Otherwise it gets dark shadow
// (button shadow when soft) at the top-left and 3D light at the bottom-right.
TEdgeColors InnerColors(UINT edge, UINT flags) {
    if (flags & BF_MONO)
        return {Sys(COLOR_WINDOW), Sys(COLOR_WINDOW)};
    if (flags & BF_FLAT)
        return {Sys(COLOR_BTNFACE), Sys(COLOR_BTNFACE)};
    const bool soft = (flags & BF_SOFT) != 0;
    if (edge & BDR_RAISEDINNER)
        return {Sys(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW)};
    return {Sys(soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW), Sys(COLOR_3DLIGHT)};
}

// One line of pixels around r on the flagged sides: top and left in the first colour (each
// stopping one pixel short when the adjoining bottom or right side is drawn), bottom and right
// in the second, so the top-right and bottom-left corners take the second colour.
void DrawEdgeLayer(TGdiDC& dc, RECT& r, const TEdgeColors& c, UINT flags) {
    // Worked example: r = {0,0,10,10} with BF_RECT. The top row covers x 0..8 and the left column
    // covers y 0..8. The bottom row and right column run the full length, and r then shrinks to
    // {1,1,9,9}.
    const LONG right = r.right - ((flags & BF_RIGHT) ? 1 : 0);
    const LONG bottom = r.bottom - ((flags & BF_BOTTOM) ? 1 : 0);
    if (flags & BF_TOP)
        FillLogical(dc, RECT{r.left, r.top, right, r.top + 1}, c.TopLeft);
    if (flags & BF_LEFT)
        FillLogical(dc, RECT{r.left, r.top, r.left + 1, bottom}, c.TopLeft);
    if (flags & BF_BOTTOM)
        FillLogical(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c.BottomRight);
    if (flags & BF_RIGHT)
        FillLogical(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c.BottomRight);
    // Shrinking after painting makes the next layer, and then the middle fill, land just inside
    // this one.
    if (flags & BF_LEFT)
        ++r.left;
    if (flags & BF_TOP)
        ++r.top;
    if (flags & BF_RIGHT)
        --r.right;
    if (flags & BF_BOTTOM)
        --r.bottom;
}

// Draws the edge on r and answers the inside that is left.
RECT PaintEdge(TGdiDC& dc, RECT r, UINT edge, UINT flags) {
    // The outer layer must come first, because each layer shrinks r. An edge with neither bit set
    // draws no lines but can still fill its middle.
    if (edge & BDR_OUTER)
        DrawEdgeLayer(dc, r, OuterColors(edge, flags), flags);
    if (edge & BDR_INNER)
        DrawEdgeLayer(dc, r, InnerColors(edge, flags), flags);
    // Fills only what is left inside both layers.
    if (flags & BF_MIDDLE)
        FillLogical(dc, r, Sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    return r;
}

// The face of a push button, scroll arrow or caption button; answers the inside of its edge.
RECT PaintButtonFace(TGdiDC& dc, const RECT& r, UINT state, bool flatWhenPushed) {
    // Button edges are always soft and cover all four sides.
    UINT flags = BF_RECT | BF_SOFT;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    if (state & DFCS_MONO)
        flags |= BF_MONO;
    const bool pushed = (state & DFCS_PUSHED) != 0;
    const bool checked = (state & DFCS_CHECKED) != 0;
    // Scroll buttons pass true here, so a pushed arrow gets a flat shadow-coloured outline instead
    // of a sunken bevel.
    if (pushed && flatWhenPushed)
        flags |= BF_FLAT;
    const RECT inside = PaintEdge(dc, r, (pushed || checked) ? EDGE_SUNKEN : EDGE_RAISED, flags);
    // With DFCS_TRANSPARENT the edge is still drawn, but the face is left unpainted.
    if (state & DFCS_TRANSPARENT)
        return inside;
    if (checked && !pushed) {
        // A checked, released button shows a dithered face: highlight where x + y is even.
        TPaint dither;
        const uint32_t face = dc.Pixel(Sys(COLOR_BTNFACE)), light = dc.Pixel(Sys(COLOR_BTNHIGHLIGHT));
        dither.Pattern = {light, face, face, light};
        dither.PatternWidth = dither.PatternHeight = 2;
        // The pattern origin is the logical origin mapped to the surface. This keeps the
        // checkerboard in phase across neighbouring buttons instead of restarting at each button's
        // corner.
        const POINT origin = dc.State.Map.Map(0, 0);
        dither.OrgX = dc.SurfaceX(origin.x);
        dither.OrgY = dc.SurfaceY(origin.y);
        const RECT d = dc.State.Map.MapRect(inside);
        TPainter(dc.Target(), dither, R2_COPYPEN)
            .Fill(RECT{dc.SurfaceX(d.left), dc.SurfaceY(d.top), dc.SurfaceX(d.right), dc.SurfaceY(d.bottom)});
    } else {
        // Mono buttons get the window colour as their face, matching the BF_MONO middle fill.
        FillLogical(dc, inside, Sys((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    return inside;
}

// Draws a glyph of rows of characters ('X' marks a pixel) at (x, y); an inactive glyph is
// embossed: a highlight copy one pixel down and right, then the shadow.
void PaintGlyph(TGdiDC& dc, int x, int y, const std::vector<std::string>& rows, COLORREF color, bool inactive) {
    // Only 'X' characters paint; any other character leaves its pixel untouched. The row index
    // gives y and the column index gives x.
    auto paint = [&](int dx, int dy, COLORREF c) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < rows[r].size(); ++k)
                if (rows[r][k] == 'X')
                    Pixel(dc, x + dx + static_cast<int>(k), y + dy + static_cast<int>(r), c);
    };
    if (inactive) {
        // The highlight goes first and the shadow is painted over it. The highlight therefore
        // shows only on the lower-right fringe.
        paint(1, 1, Sys(COLOR_BTNHIGHLIGHT));
        paint(0, 0, Sys(COLOR_BTNSHADOW));
    } else {
        paint(0, 0, color);
    }
}

// Places a glyph of w x h pixels in the middle of r, one pixel further when pushed.
POINT Centred(const RECT& r, int w, int h, bool pushed) {
    // Integer division rounds the margin toward zero. For example, a 16-wide rect and a 7-wide
    // glyph give left + 4, plus 1 when pushed. A glyph wider than r gets a negative offset and
    // overhangs.
    const int shift = pushed ? 1 : 0;
    return POINT{r.left + (r.right - r.left - w) / 2 + shift, r.top + (r.bottom - r.top - h) / 2 + shift};
}

// Seven rows of seven columns, which matches the 7x7 size passed to Centred.
const std::vector<std::string> kCheckMark = {
    "      X", "     XX", "X   XXX", "XX XXX ", "XXXXX  ", " XXX   ", "  X    ",
};

BOOL DrawCheckBox(TGdiDC& dc, RECT* rect, UINT state) {
    // The box is a square on the shorter side, centred in the rect. For example, 20x13 gives a
    // 13x13 box shifted right by 3.
    const int side = std::min(rect->right - rect->left, rect->bottom - rect->top);
    const POINT at = Centred(*rect, side, side, false);
    const RECT box{at.x, at.y, at.x + side, at.y + side};
    // No BF_SOFT here, unlike button faces.
    UINT flags = BF_RECT;
    if (state & DFCS_FLAT)
        flags |= BF_FLAT;
    if (state & DFCS_MONO)
        flags |= BF_MONO;
    const RECT inside = PaintEdge(dc, box, EDGE_SUNKEN, flags);
    const bool inactive = (state & DFCS_INACTIVE) != 0;
    // Pushed or inactive boxes get the button face colour; otherwise the inside is window
    // coloured.
    FillLogical(dc, inside, Sys((state & DFCS_PUSHED) || inactive ? COLOR_BTNFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) {
        const POINT mark = Centred(inside, 7, 7, false);
        const COLORREF color = Sys(inactive ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
        for (size_t r = 0; r < kCheckMark.size(); ++r)
            for (size_t k = 0; k < kCheckMark[r].size(); ++k) {
                const int x = mark.x + static_cast<int>(k), y = mark.y + static_cast<int>(r);
                // Mark pixels are clipped to the inside, so in a small box the mark never paints
                // over the edge.
                if (kCheckMark[r][k] == 'X' && x >= inside.left && x < inside.right && y >= inside.top &&
                    y < inside.bottom)
                    Pixel(dc, x, y, color);
            }
    }
    // The caller receives the inside of the square box, not the inside of the original rect.
    if (state & DFCS_ADJUSTRECT)
        *rect = inside;
    return TRUE;
}

// A filled arrow pointing in the scroll direction, 2k+1 pixels across and k+1 deep.
std::vector<std::string> ArrowGlyph(UINT kind, int k) {
    // Example: k = 2 gives 5 across and 3 deep. That is 3 rows of 5 for vertical arrows and 5 rows
    // of 3 for horizontal ones.
    const int across = 2 * k + 1, deep = k + 1;
    const bool vertical = kind == DFCS_SCROLLUP || kind == DFCS_SCROLLDOWN || kind == DFCS_SCROLLCOMBOBOX;
    std::vector<std::string> rows(static_cast<size_t>(vertical ? deep : across),
                                  std::string(static_cast<size_t>(vertical ? across : deep), ' '));
    for (int i = 0; i < deep; ++i) {
        // Row i of the arrow counted from its point: 2i+1 pixels.
        const int line = (kind == DFCS_SCROLLUP || kind == DFCS_SCROLLLEFT) ? i : deep - 1 - i;
        for (int j = k - i; j <= k + i; ++j) {
            if (vertical)
                rows[static_cast<size_t>(line)][static_cast<size_t>(j)] = 'X';
            else
                rows[static_cast<size_t>(j)][static_cast<size_t>(line)] = 'X';
        }
    }
    return rows;
}

BOOL DrawScrollButton(TGdiDC& dc, RECT* rect, UINT state) {
    // The kind is the low byte of state. Kinds above DFCS_SCROLLRIGHT, other than the combo box
    // arrow, are refused before anything is painted.
    const UINT kind = state & 0xFF;
    if (kind > DFCS_SCROLLRIGHT && kind != DFCS_SCROLLCOMBOBOX)
        return FALSE;
    // The checked bit is dropped, so scroll buttons never get the dithered face.
    const RECT inside = PaintButtonFace(dc, *rect, state & ~DFCS_CHECKED, true);
    const int side = std::min(rect->right - rect->left, rect->bottom - rect->top);
    // Example: a 16-pixel side gives k = 3, so the arrow is 7 across and 4 deep. The clamp keeps
    // tiny buttons at a 3-by-2 arrow and caps large ones at 65 across.
    const int k = std::clamp((side - 4) / 4, 1, 32);
    const auto glyph = ArrowGlyph(kind, k);
    // The glyph is centred on the whole rect rather than on the inside, so the edge widths do not
    // shift it.
    const POINT at = Centred(*rect, static_cast<int>(glyph[0].size()), static_cast<int>(glyph.size()),
                             (state & DFCS_PUSHED) != 0);
    PaintGlyph(dc, at.x, at.y, glyph, Sys(COLOR_BTNTEXT), (state & DFCS_INACTIVE) != 0);
    if (state & DFCS_ADJUSTRECT)
        *rect = inside;
    return TRUE;
}

std::vector<std::string> CaptionGlyph(UINT kind, int g) {
    // A g-by-g blank grid. The set helper drops points outside it, so the shapes below need no
    // bounds checks.
    std::vector<std::string> rows(static_cast<size_t>(g), std::string(static_cast<size_t>(g), ' '));
    auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < g && y < g)
            rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = 'X';
    };
    auto frame = [&](int l, int t, int r, int b) { // a box with a two-pixel top
        for (int x = l; x < r; ++x) {
            set(x, t);
            set(x, t + 1);
            set(x, b - 1);
        }
        for (int y = t; y < b; ++y) {
            set(l, y);
            set(r - 1, y);
        }
    };
    switch (kind) {
    case DFCS_CAPTIONCLOSE:
        // Two crossing diagonals, each two pixels thick, on rows 0 to g-2; the bottom row stays
        // blank.
        for (int i = 0; i < g - 1; ++i) {
            set(i, i);
            set(i + 1, i);
            set(g - 2 - i, i);
            set(g - 1 - i, i);
        }
        break;
    case DFCS_CAPTIONMIN:
        // A two-pixel bar on the bottom two rows. For example, g = 8 covers x 0..5.
        for (int x = 0; x < g * 3 / 4; ++x) {
            set(x, g - 2);
            set(x, g - 1);
        }
        break;
    case DFCS_CAPTIONMAX:
        frame(0, 0, g, g);
        break;
    case DFCS_CAPTIONRESTORE: {
        // Example: g = 8 gives s = 6. The back frame covers columns and rows 2..7 and 0..5, then
        // columns 0..5 of rows 2..7 are cleared, and the front frame is drawn there.
        const int s = g * 5 / 8 + 1;
        frame(g - s, 0, g, s);
        for (int y = g - s; y < g; ++y) // the front window hides the back one
            for (int x = 0; x < s; ++x)
                rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = ' ';
        frame(0, g - s, s, g);
        break;
    }
    // Every kind not matched above gets this fixed glyph, six wide and nine tall, whatever g is.
    default: {
        static const std::vector<std::string> kHelp = {" XXXX ", "XX  XX", "    XX", "   XX ", "  XX  ",
                                                       "  XX  ", "      ", "  XX  ", "  XX  "};
        return kHelp;
    }
    }
    return rows;
}

BOOL DrawCaptionButton(TGdiDC& dc, RECT* rect, UINT state) {
    const UINT kind = state & 0xFF;
    // Kinds above DFCS_CAPTIONHELP are refused before anything is painted.
    if (kind > DFCS_CAPTIONHELP)
        return FALSE;
    const RECT inside = PaintButtonFace(dc, *rect, state & ~DFCS_CHECKED, false);
    // The glyph size is half the shorter side, clamped to 3..64. For example, an 18x14 button
    // gives g = 7.
    const int g = std::clamp(std::min(rect->right - rect->left, rect->bottom - rect->top) / 2, 3, 64);
    const auto glyph = CaptionGlyph(kind, g);
    const POINT at = Centred(*rect, static_cast<int>(glyph[0].size()), static_cast<int>(glyph.size()),
                             (state & DFCS_PUSHED) != 0);
    PaintGlyph(dc, at.x, at.y, glyph, Sys(COLOR_BTNTEXT), (state & DFCS_INACTIVE) != 0);
    if (state & DFCS_ADJUSTRECT)
        *rect = inside;
    return TRUE;
}

} // namespace

} // namespace os::gdi

namespace os {

using namespace gdi;

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
    // An unknown DC, a null rect or BF_DIAGONAL returns FALSE with nothing painted. Otherwise the
    // LimitRect result is written back to the caller's rect even without BF_ADJUST.
    auto dc = FindDC(hdc);
    if (!dc || !rect || (flags & BF_DIAGONAL))
        return FALSE;
    *rect = LimitRect(*rect);
    const RECT inside = PaintEdge(*dc, *rect, edge, flags);
    if (flags & BF_ADJUST)
        *rect = inside;
    return TRUE;
}

// Among DFC_BUTTON states, only check boxes and push buttons are drawn; every other kind returns
// FALSE. The rect is written back through LimitRect first, exactly as in DrawEdge.
BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
    auto dc = FindDC(hdc);
    if (!dc || !rect)
        return FALSE;
    *rect = LimitRect(*rect);
    switch (type) {
    case DFC_BUTTON:
        if ((state & 0xFF) == DFCS_BUTTONCHECK)
            return DrawCheckBox(*dc, rect, state);
        if ((state & 0xFF) == DFCS_BUTTONPUSH) {
            // Push buttons keep their checked bit, so a checked, released push button gets the
            // dithered face.
            const RECT inside = PaintButtonFace(*dc, *rect, state, false);
            if (state & DFCS_ADJUSTRECT)
                *rect = inside;
            return TRUE;
        }
        return FALSE;
    case DFC_SCROLL:
        return DrawScrollButton(*dc, rect, state);
    case DFC_CAPTION:
        return DrawCaptionButton(*dc, rect, state);
    default:
        return FALSE;
    }
}

} // namespace os
