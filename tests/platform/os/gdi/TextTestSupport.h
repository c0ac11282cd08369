// Support for the text, resource, clipboard and theme tests: a fresh operating-system context per
// test, logical fonts for the test font and installed faces, and where ink landed on a canvas.
#pragma once

#include "GdiTestSupport.h"

#include "os/OsContext.h"
#include "os/text/Text.h"

#include <algorithm>
#include <string>

namespace gditest {

// Every test gets its own context: fresh drawing objects, fonts, clipboard and visual styles.
class FreshContextTest : public ::testing::Test {
protected:
    os::TScopedOsContext Context{os::SettingsFromEnvironment()};
};

inline os::LOGFONTW FontLog(const char16_t* face, int height, int weight = os::FW_NORMAL) {
    os::LOGFONTW log;
    log.lfHeight = height;
    log.lfWeight = weight;
    for (int i = 0; face[i] && i < os::LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = face[i];
    return log;
}

inline os::LOGFONTW TestFontLog(int height = -16) { return FontLog(os::text::kTestFontFace, height); }

// The smallest rectangle holding every pixel of the colour; empty (all zero) when there is none.
inline os::RECT InkBounds(const TCanvas& canvas, os::COLORREF color = kBlack) {
    os::RECT r{canvas.W, canvas.H, 0, 0};
    for (int y = 0; y < canvas.H; ++y)
        for (int x = 0; x < canvas.W; ++x)
            if (canvas.At(x, y) == color) {
                r.left = std::min<os::LONG>(r.left, x);
                r.top = std::min<os::LONG>(r.top, y);
                r.right = std::max<os::LONG>(r.right, x + 1);
                r.bottom = std::max<os::LONG>(r.bottom, y + 1);
            }
    return r.right == 0 ? os::RECT{} : r;
}

inline int CountColor(const TCanvas& canvas, os::COLORREF color) {
    int n = 0;
    for (int y = 0; y < canvas.H; ++y)
        for (int x = 0; x < canvas.W; ++x)
            n += canvas.At(x, y) == color;
    return n;
}

inline std::string Describe(const os::RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "}";
}

} // namespace gditest
