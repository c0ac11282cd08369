// What the toolkit's window tests share: a fresh operating-system context on the test clock with
// a screen and the built-in test font, a user at the screen, and the module's application and
// screen ended before the context goes.
#pragma once

#include "common/WindowTestSupport.h"
#include "common/TestPaths.h"

#include "vcl/Controls.h"
#include "vcl/Forms.h"

#include "os/gdi/GdiPng.h"
#include "os/text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vcltest {

class VclTest : public ostest::WindowTest {
protected:
    VclTest() {
        os::text::TTestFontSettings font;
        font.ForAllFaces = true; // the same letters on every machine
        os::text::SetTestFontSettings(font);
    }
    ~VclTest() override {
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
    }

    // The colour of a pixel of a control's client area as the screen shows it.
    static os::COLORREF ClientPixel(vcl::TControl* control, int x, int y) {
        const vcl::TPoint p = control->ClientToScreen(vcl::Point(x, y));
        return ScreenPixel(p.x, p.y);
    }

    // Compares what the screen shows of the window with a golden picture of tests/fixtures/vcl.
    static void ExpectLooksLike(os::HWND window, const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(window);
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/vcl/" + golden;
        const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    os::TTestInput User;
};

// Records what happens, for comparing sequences.
struct TLog {
    std::vector<std::string> Lines;
    void Add(const std::string& line) { Lines.push_back(line); }
    void Clear() { Lines.clear(); }
};

} // namespace vcltest
