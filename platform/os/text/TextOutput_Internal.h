// Painting a run of text on a device context: glyph coverage mixed into the surface in the text
// colour, in the font's escapement and the context's coordinate mapping.
#pragma once

#include "os/text/Fonts_Internal.h"

#include <vector>

namespace os::text {

struct TTextRun {
    const char16_t* Text = nullptr;
    int Count = 0;
    std::vector<int> Advances;       // one per UTF-16 unit
    std::vector<int> UnderlinedUnits; // accelerator marks: units drawn with an underline
};

struct TRunPlacement {
    int X = 0; // the reference point, logical coordinates
    int Y = 0;
    UINT Align = TA_LEFT | TA_TOP;
    UINT Options = 0;          // ETO_OPAQUE, ETO_CLIPPED
    const RECT* Rect = nullptr; // the rectangle of the options, logical coordinates
    bool Opaque = false;        // fill the text's cells with the background colour
};

// The width a run takes: its advances plus the font's overhang.
int RunWidth(const TFontInstance& font, const TTextRun& run);

// Paints the run; returns the logical point just after its end along the baseline direction.
POINT PaintRun(gdi::TGdiDC& dc, TFontInstance& font, const TTextRun& run, const TRunPlacement& placement);

} // namespace os::text
