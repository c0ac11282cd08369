// A session at the screen: two overlapping windows, a card dragged with the mouse captured, the
// focus moved with Tab and by a click into the window beneath, and a modal box answered with the
// keyboard; checked through the messages the windows saw and through screenshots.
#include "common/WindowTestSupport.h"
#include "common/TestPaths.h"

#include "os/MessageBox.h"
#include "os/gdi/GdiPng.h"
#include "os/text/Text.h"

namespace {

using namespace os;
using ostest::gOverrides;
using ostest::gPaintColors;
using ostest::gSeen;
using ostest::WindowTest;

int gBoxAnswer = 0;

class WindowScenario : public WindowTest {
protected:
    WindowScenario() {
        SetMessageBoxProvider(nullptr);
        text::TTestFontSettings font;
        font.ForAllFaces = true;
        text::SetTestFontSettings(font);
    }
    ~WindowScenario() override { text::ResetTextContext(); }

    static void ExpectScreen(const char* golden) {
        const auto shot = screen::CaptureScreen();
        const auto result = gdi::CompareWithGolden(*shot, gorvik::test::TestPath("GORVIK_FIXTURES") + "/os/" + golden, 0,
                                                   ::testing::TempDir() + golden + ".diff.png");
        EXPECT_TRUE(result.Matches) << golden << ": " << result.Message;
    }

    // The focus and capture messages a window saw, as words.
    static std::vector<std::string> Story(std::initializer_list<HWND> windows) {
        std::vector<std::string> story;
        for (const ostest::TSeen& seen : gSeen) {
            const char* what = seen.Message == WM_SETFOCUS        ? "set focus"
                               : seen.Message == WM_KILLFOCUS     ? "kill focus"
                               : seen.Message == WM_CAPTURECHANGED ? "capture changed"
                               : seen.Message == WM_ACTIVATE      ? (LOWORD(seen.WParam) ? "activate" : "deactivate")
                                                                  : nullptr;
            if (!what || std::find(windows.begin(), windows.end(), seen.Window) == windows.end())
                continue;
            story.push_back(std::to_string(std::find(windows.begin(), windows.end(), seen.Window) - windows.begin()) +
                            " " + what);
        }
        return story;
    }

    TTestInput User;
};

TEST_F(WindowScenario, OverlappingWindowsADragFocusAndAModalBox) {
    // The Devices window with two fields, and a rack window over it with a card to drag.
    HWND devices = Make(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, RECT{60, 60, 460, 360});
    SetWindowText(devices, "Devices");
    HWND first = Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{20, 20, 180, 44}, devices, WS_EX_CLIENTEDGE);
    HWND second = Make(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{20, 60, 180, 84}, devices, WS_EX_CLIENTEDGE);
    HWND rack = Make(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, RECT{300, 200, 620, 460}, devices);
    SetWindowText(rack, "Instrument Rack");
    HWND card = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 110, 70}, rack);
    gPaintColors[devices] = GetSysColor(COLOR_3DFACE);
    gPaintColors[rack] = RGB(0, 0, 0);
    gPaintColors[card] = RGB(0, 160, 0);
    // Each field paints itself white, or yellow while it has the focus, and Tab moves on.
    for (HWND field : {first, second}) {
        HWND next = field == first ? second : first;
        gOverrides[field] = [next](HWND w, UINT message, WPARAM wParam, LPARAM, LRESULT&) {
            switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC hdc = BeginPaint(w, &paint);
                RECT r;
                GetClientRect(w, &r);
                HBRUSH brush = CreateSolidBrush(GetFocus() == w ? RGB(255, 255, 0) : RGB(255, 255, 255));
                FillRect(hdc, &r, brush);
                DeleteObject(brush);
                EndPaint(w, &paint);
                return true;
            }
            case WM_SETFOCUS:
            case WM_KILLFOCUS: InvalidateRect(w, nullptr, FALSE); return false;
            case WM_LBUTTONDOWN: SetFocus(w); return true;
            case WM_KEYDOWN:
                if (wParam == static_cast<WPARAM>(VK_TAB))
                    SetFocus(next);
                if (wParam == static_cast<WPARAM>(VK_DELETE))
                    gBoxAnswer = MessageBox(GetParent(w), "Remove the device from the list?", "Devices",
                                            MB_YESNO | MB_ICONQUESTION);
                return wParam == static_cast<WPARAM>(VK_TAB);
            default: return false;
            }
        };
    }
    // The card follows the mouse while it holds the capture.
    POINT grip{};
    gOverrides[card] = [&grip](HWND w, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        switch (message) {
        case WM_LBUTTONDOWN:
            grip = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            SetCapture(w);
            return true;
        case WM_MOUSEMOVE:
            if (GetCapture() == w) {
                POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                ClientToScreen(w, &p);
                ScreenToClient(GetParent(w), &p);
                SetWindowPos(w, nullptr, p.x - grip.x - 1, p.y - grip.y - 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            }
            return true;
        case WM_LBUTTONUP: ReleaseCapture(); return true;
        default: return false;
        }
    };
    ShowWindow(devices, SW_SHOW);
    SetFocus(first);
    ShowWindow(rack, SW_SHOW);
    Pump();
    EXPECT_EQ(GetActiveWindow(), rack);
    ExpectScreen("scenario_start.png");

    // Drag the card; the capture keeps it even when the pointer leaves the rack.
    gSeen.clear();
    POINT cardOrigin{0, 0};
    ClientToScreen(card, &cardOrigin);
    User.Drag(POINT{cardOrigin.x + 20, cardOrigin.y + 20}, POINT{cardOrigin.x + 170, cardOrigin.y + 140});
    RECT cardRect;
    GetWindowRect(card, &cardRect);
    EXPECT_EQ(cardRect.left - cardOrigin.x, 149) << "the card's frame moved with the pointer";
    EXPECT_EQ(Story({card}), (std::vector<std::string>{"0 capture changed"}));
    EXPECT_EQ(GetCapture(), nullptr);

    // Tab in the Devices window first needs that window: a click into the second field brings it up.
    gSeen.clear();
    User.Click(POINT{50, 10}, second);
    EXPECT_EQ(GetActiveWindow(), devices);
    EXPECT_EQ(GetFocus(), second);
    User.Key(VK_TAB);
    EXPECT_EQ(GetFocus(), first);
    EXPECT_EQ(Story({devices, first, second, rack}),
              (std::vector<std::string>{"3 deactivate", "0 activate", "3 kill focus", "0 set focus", "0 kill focus",
                                        "2 set focus", "2 kill focus", "1 set focus"}));
    ExpectScreen("scenario_focus.png");

    // Delete asks through a modal box; No is answered by its letter, after a look at the screen.
    bool sawBox = false;
    User.WhenIdle([&] {
        sawBox = GetActiveWindow() != devices && !IsWindowEnabled(devices);
        ExpectScreen("scenario_box.png");
        User.QueueKey(VK_RIGHT);
        User.QueueKey(VK_RETURN);
    });
    gSeen.clear();
    User.Key(VK_DELETE);
    EXPECT_TRUE(sawBox);
    EXPECT_EQ(gBoxAnswer, IDNO);
    ASSERT_EQ(GetMessageBoxLog().size(), 1u);
    EXPECT_EQ(GetMessageBoxLog()[0].Owner, devices);
    EXPECT_EQ(GetActiveWindow(), devices);
    EXPECT_FALSE(User.RanDry());
    Pump();
    EXPECT_EQ(GetFocus(), devices) << "the activation came back to the window itself";
    ExpectScreen("scenario_end.png");
}

} // namespace
