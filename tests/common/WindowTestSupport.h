// What the tests of visible windows share: a context on the test clock with a fresh screen, a
// window class whose procedure records every message and can be told how to answer, and reading
// pixels off the screen.
#pragma once

#include "common/OsTestSupport.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ostest {

struct TSeen {
    os::HWND Window = nullptr;
    os::UINT Message = 0;
    os::WPARAM WParam = 0;
    os::LPARAM LParam = 0;
};

// The messages the recording windows saw, oldest first.
inline std::vector<TSeen> gSeen;
// Per window, an answer that replaces the default handling of a message (return true when handled).
using TOverride = std::function<bool(os::HWND, os::UINT, os::WPARAM, os::LPARAM, os::LRESULT&)>;
inline std::map<os::HWND, TOverride> gOverrides;
// Colours the recording windows paint their client area with in WM_PAINT (none: the default).
inline std::map<os::HWND, os::COLORREF> gPaintColors;

inline os::LRESULT RecordingWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    gSeen.push_back({window, message, wParam, lParam});
    if (auto it = gOverrides.find(window); it != gOverrides.end()) {
        os::LRESULT result = 0;
        if (it->second(window, message, wParam, lParam, result))
            return result;
    }
    if (message == os::WM_PAINT) {
        if (auto it = gPaintColors.find(window); it != gPaintColors.end()) {
            os::PAINTSTRUCT paint;
            os::HDC hdc = os::BeginPaint(window, &paint);
            os::RECT client;
            os::GetClientRect(window, &client);
            os::HBRUSH brush = os::CreateSolidBrush(it->second);
            os::FillRect(hdc, &client, brush);
            os::DeleteObject(brush);
            os::EndPaint(window, &paint);
            return 0;
        }
    }
    return os::DefWindowProc(window, message, wParam, lParam);
}

class WindowTest : public OsTest {
protected:
    WindowTest() {
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        gSeen.clear();
        gOverrides.clear();
        gPaintColors.clear();
        for (auto [name, style] : {std::pair{"TRecording", os::UINT{0}}, std::pair{"TRecordingDbl", os::CS_DBLCLKS}}) {
            os::WNDCLASS windowClass;
            windowClass.style = style;
            windowClass.lpfnWndProc = RecordingWindowProc;
            windowClass.lpszClassName = name;
            windowClass.hbrBackground = os::GetSysColorBrush(os::COLOR_WINDOW);
            windowClass.hCursor = os::LoadCursor(nullptr, os::IDC_ARROW);
            EXPECT_NE(os::RegisterClass(&windowClass), 0);
        }
    }
    ~WindowTest() override {
        gOverrides.clear();
        gPaintColors.clear();
    }

    static os::HWND Make(os::DWORD style, os::RECT bounds, os::HWND parent = nullptr, os::DWORD exStyle = 0,
                         const char* className = "TRecording") {
        return os::CreateWindowEx(exStyle, className, "", style, bounds.left, bounds.top, bounds.right - bounds.left,
                                  bounds.bottom - bounds.top, parent, nullptr, nullptr, nullptr);
    }

    // The messages seen since the last call, of the kinds given (none given: every kind).
    static std::vector<os::UINT> Seen(os::HWND window, std::initializer_list<os::UINT> kinds = {}) {
        std::vector<os::UINT> out;
        for (const TSeen& seen : gSeen)
            if (seen.Window == window &&
                (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), seen.Message) != kinds.end()))
                out.push_back(seen.Message);
        return out;
    }
    static const TSeen* Last(os::HWND window, os::UINT message) {
        for (auto it = gSeen.rbegin(); it != gSeen.rend(); ++it)
            if (it->Window == window && it->Message == message)
                return &*it;
        return nullptr;
    }
    static int Count(os::HWND window, os::UINT message) {
        int n = 0;
        for (const TSeen& seen : gSeen)
            n += seen.Window == window && seen.Message == message;
        return n;
    }

    // Reads and dispatches messages until the queue is idle.
    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    // The colour of a pixel of the screen (screen coordinates).
    static os::COLORREF ScreenPixel(int x, int y) {
        return os::gdi::PixelToColor(os::screen::ScreenPixelAt(x, y) & 0x00FFFFFF);
    }
};

inline constexpr os::COLORREF kRed = os::RGB(255, 0, 0);
inline constexpr os::COLORREF kGreen = os::RGB(0, 255, 0);
inline constexpr os::COLORREF kBlue = os::RGB(0, 0, 255);
inline constexpr os::COLORREF kWhite = os::RGB(255, 255, 255);

} // namespace ostest
