// The visual-styles services: the switch, theme data by class, the record of drawn elements,
// properties with their overrides, theme text, the parent background, and a golden sheet of elements.
#include "TextTestSupport.h"
#include "common/TestPaths.h"

#include "os/Messages.h"
#include "os/gdi/GdiPng.h"
#include "os/themes/Themes.h"

using namespace gditest;
using namespace os;

namespace {

using TRecord = themes::TThemeDrawRecord;

// Visual styles are switched on before every test, whatever the fresh context starts with.
class ThemesTest : public FreshContextTest {
protected:
    void SetUp() override { themes::SetThemesEnabled(true); }
    // A null result is recorded as a failure but still returned, so the test keeps running.
    HTHEME Open(const char16_t* classes) {
        HTHEME theme = OpenThemeData(nullptr, classes);
        EXPECT_NE(theme, nullptr);
        return theme;
    }
};

TEST_F(ThemesTest, ThemeDataOnlyWhileVisualStylesAreOn) {
    EXPECT_TRUE(IsThemeActive());
    EXPECT_TRUE(IsAppThemed());
    // Class names are tried in order, and the first known one is used. Matching ignores case, as
    // "button" and "ScrollBar" show here.
    HTHEME theme = OpenThemeData(nullptr, u"Unknown;button");
    EXPECT_NE(theme, nullptr);
    EXPECT_EQ(OpenThemeData(nullptr, u"Unknown;Other"), nullptr);
    EXPECT_EQ(OpenThemeData(nullptr, u""), nullptr);
    EXPECT_EQ(CloseThemeData(theme), S_OK);
    // A handle that has already been closed is refused on the second close.
    EXPECT_EQ(CloseThemeData(theme), E_INVALIDARG);

    themes::SetThemesEnabled(false);
    EXPECT_FALSE(IsThemeActive());
    // With styles off, no class opens any more, including one that opened before.
    EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
}

TEST_F(ThemesTest, DrawnElementsAreRecorded) {
    TCanvas canvas(60, 30);
    HTHEME button = Open(u"BUTTON");
    HTHEME scroll = Open(u"ScrollBar");
    const RECT a{0, 0, 40, 20}, b{40, 0, 57, 17};
    EXPECT_EQ(DrawThemeBackground(button, canvas.Dc, BP_PUSHBUTTON, PBS_PRESSED, &a, nullptr), S_OK);
    // Only the element's rectangle is recorded, not the clip. The class name is stored in upper
    // case.
    EXPECT_EQ(DrawThemeBackground(scroll, canvas.Dc, SBP_ARROWBTN, ABS_DOWNNORMAL + 1, &b, &a), S_OK);
    // The three refused calls, with unknown part 77, no rectangle and no context, leave no record.
    EXPECT_EQ(DrawThemeBackground(button, canvas.Dc, 77, 1, &a, nullptr), E_INVALIDARG);
    EXPECT_EQ(DrawThemeBackground(button, canvas.Dc, BP_CHECKBOX, 1, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(DrawThemeBackground(button, nullptr, BP_CHECKBOX, 1, &a, nullptr), E_INVALIDARG);
    const std::vector<TRecord> expected = {
        {TRecord::EKind::Background, "BUTTON", BP_PUSHBUTTON, PBS_PRESSED, a, {}},
        {TRecord::EKind::Background, "SCROLLBAR", SBP_ARROWBTN, ABS_DOWNNORMAL + 1, b, {}},
    };
    EXPECT_EQ(themes::ThemeDrawRecords(), expected);
    themes::ClearThemeDrawRecords();
    EXPECT_TRUE(themes::ThemeDrawRecords().empty());
}

TEST_F(ThemesTest, TheClipRectangleLimitsTheElement) {
    TCanvas canvas(20, 10);
    HTHEME tab = Open(u"TAB");
    const RECT all{0, 0, 20, 10}, left{0, 0, 10, 10};
    DrawThemeBackground(tab, canvas.Dc, TABP_PANE, 1, &all, &left);
    // The pane colour appears only in the left half, which is the clip.
    EXPECT_EQ(Describe(InkBounds(canvas, RGB(217, 217, 217))), Describe(RECT{0, 0, 10, 10}));
}

TEST_F(ThemesTest, PropertiesAndSizes) {
    HTHEME edit = Open(u"EDIT");
    HTHEME progress = Open(u"PROGRESS");
    HTHEME button = Open(u"BUTTON");
    HTHEME scroll = Open(u"SCROLLBAR");
    COLORREF color = 0x12345678;
    EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_FILLCOLOR, &color), S_OK);
    EXPECT_EQ(color, RGB(255, 255, 255));
    EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_DISABLED, TMT_TEXTCOLOR, &color), S_OK);
    EXPECT_EQ(color, RGB(109, 109, 109));
    color = 0x12345678;
    // An unsupported property fails and leaves the output untouched.
    EXPECT_EQ(GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_COLOR, &color), E_PROP_ID_UNSUPPORTED);
    EXPECT_EQ(color, 0x12345678u); // left alone

    // Overrides match the class name without regard to case: it is set as "edit" and cleared as
    // "EDIT". Passing nullopt brings back the built-in white.
    themes::SetThemeColorOverride("edit", EP_EDITTEXT, ETS_NORMAL, TMT_FILLCOLOR, RGB(1, 2, 3));
    GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_FILLCOLOR, &color);
    EXPECT_EQ(color, RGB(1, 2, 3));
    themes::SetThemeColorOverride("EDIT", EP_EDITTEXT, ETS_NORMAL, TMT_FILLCOLOR, std::nullopt);
    GetThemeColor(edit, EP_EDITTEXT, ETS_NORMAL, TMT_FILLCOLOR, &color);
    EXPECT_EQ(color, RGB(255, 255, 255));

    int chunk = -1, space = -1;
    EXPECT_EQ(GetThemeInt(progress, PP_CHUNK, 1, TMT_PROGRESSCHUNKSIZE, &chunk), S_OK);
    EXPECT_EQ(GetThemeInt(progress, PP_CHUNK, 1, TMT_PROGRESSSPACESIZE, &space), S_OK);
    EXPECT_EQ(std::make_pair(chunk, space), std::make_pair(1, 0)); // a smooth bar
    themes::SetThemeIntOverride("PROGRESS", PP_CHUNK, 1, TMT_PROGRESSCHUNKSIZE, 10);
    GetThemeInt(progress, PP_CHUNK, 1, TMT_PROGRESSCHUNKSIZE, &chunk);
    EXPECT_EQ(chunk, 10);
    // The chunk size is defined only for the chunk part, so asking the bar for it fails.
    EXPECT_EQ(GetThemeInt(progress, PP_BAR, 1, TMT_PROGRESSCHUNKSIZE, &chunk), E_PROP_ID_UNSUPPORTED);

    SIZE size;
    const RECT r{0, 0, 30, 20};
    EXPECT_EQ(GetThemePartSize(button, nullptr, BP_CHECKBOX, CBS_CHECKEDHOT, &r, TS_TRUE, &size), S_OK);
    EXPECT_EQ(size, (SIZE{13, 13}));
    EXPECT_EQ(GetThemePartSize(scroll, nullptr, SBP_ARROWBTN, 1, nullptr, TS_TRUE, &size), S_OK);
    EXPECT_EQ(size, (SIZE{17, 17}));
    // TS_DRAW gives back the size of the rectangle passed in, here 30 x 20. TS_TRUE gives 0 x 0
    // for a push button.
    EXPECT_EQ(GetThemePartSize(button, nullptr, BP_PUSHBUTTON, 1, &r, TS_DRAW, &size), S_OK);
    EXPECT_EQ(size, (SIZE{30, 20}));
    EXPECT_EQ(GetThemePartSize(button, nullptr, BP_PUSHBUTTON, 1, &r, TS_TRUE, &size), S_OK);
    EXPECT_EQ(size, (SIZE{0, 0}));

    EXPECT_TRUE(IsThemeBackgroundPartiallyTransparent(button, BP_PUSHBUTTON, 1));
    EXPECT_FALSE(IsThemeBackgroundPartiallyTransparent(edit, EP_EDITTEXT, 1));
}

TEST_F(ThemesTest, ThemeTextInTheElementsColours) {
    TCanvas canvas(60, 20);
    const LOGFONTW log = TestFontLog();
    TSelected font(canvas.Dc, CreateFontIndirectW(&log));
    HTHEME button = Open(u"BUTTON");
    const RECT r{2, 2, 60, 20};
    RECT extent;
    ASSERT_EQ(GetThemeTextExtent(button, canvas.Dc, BP_GROUPBOX, GBS_NORMAL, u"Group", -1, 0, &r, &extent), S_OK);
    // "Group" is 5 x 8 = 40 wide and one 16-pixel cell high, measured from the rectangle's corner
    // at (2, 2).
    EXPECT_EQ(Describe(extent), Describe(RECT{2, 2, 42, 18}));
    ASSERT_EQ(DrawThemeText(button, canvas.Dc, BP_GROUPBOX, GBS_NORMAL, u"ab", 2, DT_SINGLELINE, 0, &r), S_OK);
    // A single line is placed at the rectangle's top left. Ink therefore runs from 2 + 3 = 5 to 2
    // + 13 = 15 vertically, and from x 2 to 16 across 'a' and 'b'.
    EXPECT_EQ(Describe(InkBounds(canvas, kBlack)), Describe(RECT{2, 5, 17, 15}));
    canvas.Fill(kWhite);
    // With DTT_GRAYED the same ink is drawn in the system gray-text colour.
    ASSERT_EQ(DrawThemeText(button, canvas.Dc, BP_GROUPBOX, GBS_NORMAL, u"ab", 2, DT_SINGLELINE, DTT_GRAYED, &r), S_OK);
    EXPECT_EQ(Describe(InkBounds(canvas, GetSysColor(COLOR_GRAYTEXT))), Describe(RECT{2, 5, 17, 15}));
    EXPECT_EQ(GetBkMode(canvas.Dc), OPAQUE); // the context's state is kept
    EXPECT_EQ(themes::ThemeDrawRecords().back(),
              (TRecord{TRecord::EKind::Text, "BUTTON", BP_GROUPBOX, GBS_NORMAL, r, u"ab"}));
}

// A parent that paints a red square at (10, 10) of its client area when erased, and remembers how it
// was asked to print.
std::vector<LPARAM> gPrintFlags;
// Erasing paints a red square at 10..20 into the context passed in wParam and returns 1. Print
// requests only record their flags. All other messages go to the default procedure.
LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == 0x0014) { // WM_ERASEBKGND
        HDC dc = reinterpret_cast<HDC>(wParam);
        const RECT square{10, 10, 20, 20};
        HBRUSH red = CreateSolidBrush(kRed);
        FillRect(dc, &square, red);
        DeleteObject(red);
        return 1;
    }
    if (message == 0x0318) { // WM_PRINTCLIENT
        gPrintFlags.push_back(lParam);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(ThemesTest, ParentBackgroundLinesUpWithTheChild) {
    WNDCLASS windowClass;
    windowClass.lpfnWndProc = ParentProc;
    windowClass.lpszClassName = "ThemeParent";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    HWND parent = CreateWindowEx(0, "ThemeParent", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "ThemeParent", "", WS_CHILD, 8, 6, 30, 30, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    // The flags are cleared after the windows are made, so only the calls under test are counted.
    gPrintFlags.clear();

    TCanvas canvas(30, 30);
    ASSERT_EQ(DrawThemeParentBackground(child, canvas.Dc, nullptr), S_OK);
    // The child sits at (8, 6), so the parent's square at 10..20 appears at 2..12 across and 4..14
    // down.
    EXPECT_EQ(Describe(InkBounds(canvas, kRed)), Describe(RECT{2, 4, 12, 14}));
    EXPECT_EQ(gPrintFlags, std::vector<LPARAM>{4}); // PRF_CLIENT

    canvas.Fill(kWhite);
    const RECT part{0, 0, 5, 6};
    ASSERT_EQ(DrawThemeParentBackground(child, canvas.Dc, &part), S_OK);
    // With a rectangle given, only its part, 0..5 by 0..6, receives the parent's paint.
    EXPECT_EQ(Describe(InkBounds(canvas, kRed)), Describe(RECT{2, 4, 5, 6}));
    POINT origin;
    GetWindowOrgEx(canvas.Dc, &origin);
    // The window origin, shifted to draw in the parent's coordinates, is back at zero afterwards.
    EXPECT_EQ(origin, (POINT{0, 0}));

    EXPECT_EQ(DrawThemeParentBackground(parent, canvas.Dc, nullptr), S_FALSE); // no parent
    DestroyWindow(parent);
}

// Every element in its main states, so that the look can be checked by eye and kept stable. Drawn
// with plain drawing calls only, so no tolerance is needed.
TEST_F(ThemesTest, ElementSheetMatchesTheGoldenPicture) {
    TCanvas canvas(220, 150, RGB(240, 240, 240));
    HDC dc = canvas.Dc;
    HTHEME button = Open(u"BUTTON"), edit = Open(u"EDIT"), combo = Open(u"COMBOBOX"), spin = Open(u"SPIN");
    HTHEME scroll = Open(u"SCROLLBAR"), progress = Open(u"PROGRESS"), track = Open(u"TRACKBAR"), tab = Open(u"TAB");
    // The rectangle is taken by value, so each call can pass a temporary and still give the theme
    // a pointer.
    auto draw = [&](HTHEME theme, int part, int state, RECT r) {
        EXPECT_EQ(DrawThemeBackground(theme, dc, part, state, &r, nullptr), S_OK) << part << "/" << state;
    };
    // States step along the row, 42 pixels apart. Each button is 38 x 20.
    for (int state = PBS_NORMAL; state <= PBS_DEFAULTED; ++state)
        draw(button, BP_PUSHBUTTON, state, RECT{2 + 42 * (state - 1), 2, 40 + 42 * (state - 1), 22});
    for (int state = CBS_UNCHECKEDNORMAL; state <= CBS_MIXEDDISABLED; ++state)
        draw(button, BP_CHECKBOX, state, RECT{2 + 16 * (state - 1), 26, 15 + 16 * (state - 1), 39});
    for (int state = ETS_NORMAL; state <= ETS_READONLY; ++state)
        draw(edit, EP_EDITTEXT, state, RECT{2 + 30 * (state - 1), 42, 30 + 30 * (state - 1), 56});
    for (int state = CBXS_NORMAL; state <= CBXS_DISABLED; ++state)
        draw(combo, CP_DROPDOWNBUTTON, state, RECT{2 + 19 * (state - 1), 60, 19 + 19 * (state - 1), 77});
    for (int part = SPNP_UP; part <= SPNP_DOWNHORZ; ++part)
        draw(spin, part, 1, RECT{80 + 17 * (part - 1), 60, 95 + 17 * (part - 1), 71});
    for (int state = 1; state <= 16; ++state)
        draw(scroll, SBP_ARROWBTN, state, RECT{2 + 13 * (state - 1), 80, 15 + 13 * (state - 1), 93});
    draw(scroll, SBP_LOWERTRACKHORZ, 1, RECT{2, 96, 40, 113});
    draw(scroll, SBP_THUMBBTNHORZ, 2, RECT{40, 96, 70, 113});
    draw(scroll, SBP_GRIPPERHORZ, 1, RECT{40, 96, 70, 113});
    draw(scroll, SBP_UPPERTRACKHORZ, 3, RECT{70, 96, 100, 113});
    draw(progress, PP_BAR, 1, RECT{104, 96, 200, 110});
    draw(progress, PP_CHUNK, 1, RECT{106, 98, 150, 108});
    draw(track, TKP_TRACK, 1, RECT{2, 124, 100, 128});
    const int thumbs[] = {TKP_THUMB, TKP_THUMBBOTTOM, TKP_THUMBTOP};
    for (int i = 0; i < 3; ++i)
        draw(track, thumbs[i], TUS_NORMAL + i, RECT{10 + 30 * i, 116, 21 + 30 * i, 136});
    draw(track, TKP_THUMBLEFT, TUS_NORMAL, RECT{104, 116, 124, 127});
    draw(track, TKP_THUMBRIGHT, TUS_HOT, RECT{128, 116, 148, 127});
    draw(tab, TABP_PANE, 1, RECT{150, 114, 216, 146});
    draw(button, BP_GROUPBOX, GBS_NORMAL, RECT{152, 58, 216, 78});

    const auto surface = gdi::BitmapSurface(canvas.Bitmap);
    const std::string golden = gorvik::test::TestPath("GORVIK_FIXTURES") + "/gdi/theme_elements.png";
    // The comparison allows no difference at all. On a mismatch, a difference image is written to
    // the test temp directory.
    const auto result = gdi::CompareWithGolden(*surface, golden, 0, ::testing::TempDir() + "theme_elements.diff.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

} // namespace
