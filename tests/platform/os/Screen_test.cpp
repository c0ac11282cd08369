// The virtual screen: monitors and work areas, the system metrics and parameters, and screenshots.
#include "common/WindowTestSupport.h"

#include "os/gdi/GdiPng.h"

#include <cstring>

namespace {

using namespace os;
using ostest::kGreen;
using ostest::kRed;
using ostest::WindowTest;

// Tests that never call TwoMonitors see the starting layout, which the metrics test checks as 1024
// by 768.
class Screen : public WindowTest {
protected:
    // Each entry is a monitor rectangle followed by its work area. The primary is 800x600 with 30
    // rows cut from the bottom of its work area. The second is 640x480, to its right and 100
    // pixels down, and its work area is the whole monitor.
    void TwoMonitors() {
        ASSERT_TRUE(screen::SetMonitors({{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 570}},
                                         {RECT{800, 100, 1440, 580}, RECT{800, 100, 1440, 580}}}));
    }
};

TEST_F(Screen, MonitorsAndTheirWorkAreas) {
    TwoMonitors();
    HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{900, 200}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(primary, second);
    EXPECT_EQ(MonitorFromPoint(POINT{900, 50}, MONITOR_DEFAULTTONULL), nullptr) << "above the second monitor";
    // (900,50) lies right of the primary's edge at 800 and above the second's top at 100, so no
    // monitor holds it. The nearest is the second, 50 pixels away, against 100 for the primary.
    EXPECT_EQ(MonitorFromPoint(POINT{900, 50}, MONITOR_DEFAULTTONEAREST), second);
    EXPECT_EQ(MonitorFromPoint(POINT{900, 50}, MONITOR_DEFAULTTOPRIMARY), primary);
    const RECT mostlyRight{700, 200, 1000, 300};
    // The rectangle has 100 columns on the primary (700 to 800) and 200 on the second (800 to
    // 1000), so the second wins.
    EXPECT_EQ(MonitorFromRect(&mostlyRight, MONITOR_DEFAULTTONULL), second) << "the larger share";
    MONITORINFOEX info;
    ASSERT_TRUE(GetMonitorInfo(second, &info));
    EXPECT_EQ(info.rcMonitor, (RECT{800, 100, 1440, 580}));
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY2");
    MONITORINFO plain;
    ASSERT_TRUE(GetMonitorInfo(primary, &plain));
    EXPECT_EQ(plain.rcWork, (RECT{0, 0, 800, 570}));
    EXPECT_EQ(plain.dwFlags, MONITORINFOF_PRIMARY);
    // The window lies wholly on the second monitor.
    HWND window = Make(WS_POPUP, RECT{1000, 200, 1100, 300});
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), second);
    std::vector<RECT> seen;
    // Monitors come out primary first. The lambda captures nothing so it converts to the callback
    // pointer, and the vector reaches it through LPARAM.
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, RECT* r, LPARAM param) {
            reinterpret_cast<std::vector<RECT>*>(param)->push_back(*r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen, (std::vector<RECT>{RECT{0, 0, 800, 600}, RECT{800, 100, 1440, 580}}));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    // The virtual screen is the union of the monitors: x from 0 to 1440, and y from 0 to 600, the
    // primary's height, because the second's 100 to 580 lies inside it.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1440);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800) << "the primary monitor";
    // An empty layout is refused.
    EXPECT_FALSE(screen::SetMonitors({}));
}

TEST_F(Screen, MetricsAndParametersStartWindowsLikeAndCanBeSet) {
    struct TCase {
        int Index;
        int Value;
    };
    // Starting values before anything sets them.
    for (const TCase c : {TCase{SM_CXSCREEN, 1024}, TCase{SM_CYSCREEN, 768}, TCase{SM_CXHSCROLL, 17},
                          TCase{SM_CXVSCROLL, 17}, TCase{SM_CYCAPTION, 19}, TCase{SM_CXEDGE, 2}, TCase{SM_CYEDGE, 2},
                          TCase{SM_CXBORDER, 1}, TCase{SM_CYBORDER, 1}, TCase{SM_CXFRAME, 4},
                          TCase{SM_CXDLGFRAME, 3}, TCase{SM_CXDOUBLECLK, 4}, TCase{SM_SWAPBUTTON, 0},
                          TCase{SM_CYSMCAPTION, 16}})
        EXPECT_EQ(GetSystemMetrics(c.Index), c.Value) << c.Index;
    screen::SetSystemMetric(SM_SWAPBUTTON, 1);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
    // Setting -1 reads back as 0 rather than as some other nonzero value.
    screen::SetSystemMetric(SM_SWAPBUTTON, -1);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);

    NONCLIENTMETRICSW metrics;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    EXPECT_EQ(metrics.iCaptionHeight, 18);
    EXPECT_EQ(metrics.lfCaptionFont.lfWeight, 700);
    EXPECT_EQ(std::u16string(metrics.lfMessageFont.lfFaceName), u"Tahoma");
    metrics.iCaptionHeight = 24;
    metrics.iScrollHeight = 20;
    ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    // SM_CYCAPTION stays one above iCaptionHeight: 18 gave 19 at the start, and 24 now gives 25.
    // iScrollHeight feeds SM_CXHSCROLL.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 25) << "the metrics follow";
    EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), 20);
    NONCLIENTMETRICSW wrongSize;
    wrongSize.cbSize = 12;
    // A cbSize of 12 with uiParam 0 makes the get fail.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &wrongSize, 0));

    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    // The default work area is the 1024x768 screen with 40 rows taken off the bottom.
    EXPECT_EQ(work, (RECT{0, 0, 1024, 728}));
    UINT hoverTime = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, &hoverTime, 0));
    EXPECT_EQ(hoverTime, 400u);
    BOOL full = FALSE;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    EXPECT_TRUE(full);
    int unknown = 0;
    // An action code the implementation does not handle returns FALSE.
    EXPECT_FALSE(SystemParametersInfo(0x7777, 0, &unknown, 0));
    EXPECT_EQ(GetDoubleClickTime(), 500u);
}

TEST_F(Screen, ScreenshotsOfTheScreenAndOfOneWindow) {
    TwoMonitors();
    HWND left = Make(WS_POPUP | WS_VISIBLE, RECT{700, 200, 900, 300});
    ostest::gPaintColors[left] = kRed;
    // It is made after the red window, so it lies above it where the two overlap, from 850 to 900
    // across and 250 to 300 down.
    HWND right = Make(WS_POPUP | WS_VISIBLE, RECT{850, 250, 1000, 400});
    ostest::gPaintColors[right] = kGreen;
    Pump();
    const auto shot = screen::CaptureScreen();
    ASSERT_EQ(shot->Width(), 1440);
    ASSERT_EQ(shot->Height(), 600);
    // (860,260) is inside both windows, and the later green one shows.
    EXPECT_EQ(ScreenPixel(860, 260), kGreen) << "the upper window";
    EXPECT_EQ(ScreenPixel(710, 210), kRed);
    // The point is inside the virtual bounds but on neither monitor: it is right of the primary
    // and above the second's top at 100.
    EXPECT_EQ(ScreenPixel(900, 50), RGB(0, 0, 0)) << "off every monitor";
    EXPECT_EQ(ScreenPixel(100, 50), GetSysColor(COLOR_DESKTOP));
    // A window capture is cut from what the screen shows. Point (190,90) in the left window is
    // screen (890,290), which the green window covers.
    const auto window = screen::CaptureWindow(left);
    ASSERT_EQ(window->Width(), 200);
    // The mask drops the top byte before the pixel is turned into a colour.
    EXPECT_EQ(gdi::PixelToColor(window->Get(5, 5) & 0xFFFFFF), kRed);
    EXPECT_EQ(gdi::PixelToColor(window->Get(190, 90) & 0xFFFFFF), kGreen) << "what the screen shows there";
    std::string error;
    const std::string path = Temp / "screen.png";
    ASSERT_TRUE(screen::WriteScreenPng(path, &error)) << error;
    const auto back = gdi::ReadPng(path, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(gdi::PixelToColor(back->Get(860, 260) & 0xFFFFFF), kGreen);
    // Writing fails for a handle that no window was made with.
    EXPECT_FALSE(screen::WriteWindowPng(reinterpret_cast<HWND>(uintptr_t{0x999}), path, &error));
    // The generation rises when the screen changes. Invalidating the red window and pumping
    // repaints it.
    const unsigned long long generation = screen::ScreenGeneration();
    InvalidateRect(left, nullptr, FALSE);
    Pump();
    EXPECT_GT(screen::ScreenGeneration(), generation) << "painting counts as a change";
}

} // namespace
