// What the tests of the base forms share: the help tests' host and installation, with the context
// on the test clock and the built-in test font so that the screen shows the same on every machine,
// the help maps of the library's two help files, and a user at the screen.
#pragma once

#include "RTL/Rt_forms.h"
#include "common/TestPaths.h"
#include "common/HelpTestSupport.h"

#include "os/OsContext.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/gdi/GdiPng.h"
#include "os/text/Text.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace formstest {

class FormsTest : public helptest::HelpTest {
protected:
    FormsTest() {
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true; // the same letters on every machine
        os::text::SetTestFontSettings(font);
    }
    ~FormsTest() override {
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
    }

    // The ".id" maps beside the library's form help file and control help file.
    void WriteFormHelpMap(const std::string& lines) { Write(rtl::ChangeFileExt(gorvik::FormHelpFileName(), ".id"), lines); }
    void WriteControlHelpMap(const std::string& lines) {
        Write(rtl::ChangeFileExt(gorvik::ControlHelpFileName(), ".id"), lines);
    }

    // The address the knowledge panel was last asked to show ("" when none).
    std::string LastHelpAddress() const {
        for (auto it = Processes.rbegin(); it != Processes.rend(); ++it)
            if (it->Name == gorvik::kDynamicHelpProcess)
                return it->Parameters;
        return {};
    }

    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    // Compares what the screen shows of the window with a golden picture of this folder.
    static void ExpectLooksLike(os::HWND window, const std::string& golden) {
        const auto shot = os::screen::CaptureWindow(window);
        ASSERT_NE(shot, nullptr);
        const std::string path = gorvik::test::TestPath("GORVIK_FORMS_GOLDEN") + "/" + golden;
        const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_" + golden);
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    os::TTestInput User;
};

using gorvik::Place;

} // namespace formstest
