/*
 * Creates the host's windows and the frames that hold the plug-in's forms. THostWindows first
 * checks that the screen can hold a main window sized for the requested document view. It then
 * registers the one window class all host windows share and grows the primary monitor when needed.
 * Next it makes the hidden application window, the main window and the message window. CreateFrame
 * adds a visible child frame of the main window for each form, and each THostFrame destroys its
 * window when released, unless that window is already gone.
 */
#include "host/Windows.h"

#include "host/Host.h"
#include "os/Messages.h"
#include "os/gdi/Gdi.h"

#include "os/Screen.h"
#include "os/Windowing.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr const char* kHostWindowClass = "TGorvikHostWindow";
constexpr os::DWORD kMainWindowStyle = os::WS_OVERLAPPED;
// The main window's size when the views fit it.
constexpr int kMainWindowWidth = 1024;
constexpr int kMainWindowHeight = 768;

// The main window's size whose client area holds the view (the frames lie at its top left).
os::RECT MainWindowHolding(int viewWidth, int viewHeight) {
    os::RECT client{0, 0, viewWidth, viewHeight};
    os::AdjustWindowRectEx(&client, kMainWindowStyle, os::FALSE, 0);
    return os::RECT{0, 0, std::max<os::LONG>(kMainWindowWidth, client.right - client.left),
                    std::max<os::LONG>(kMainWindowHeight, client.bottom - client.top)};
}

// Grows the primary monitor, keeping its task bar, until it holds the area: otherwise the part of
// the main window beyond it shows on no monitor and every picture of it is black there.
void GrowScreenToHold(const os::RECT& area) {
    std::vector<os::screen::TMonitor> monitors = os::screen::GetMonitors();
    // The first monitor returned is taken as the primary one. The area starts at 0,0, so only its
    // right and bottom edges are compared.
    os::screen::TMonitor& primary = monitors.front();
    if (area.right <= primary.Bounds.right && area.bottom <= primary.Bounds.bottom)
        return;
    // The task bar's height is kept. Bounds of 1920 x 1080 with a work area ending at 1040 give
    // 40; growing to 2100 x 1200 then makes a work area ending at 1160.
    const os::LONG taskBar = primary.Bounds.bottom - primary.WorkArea.bottom;
    primary.Bounds.right = std::max(primary.Bounds.right, area.right);
    primary.Bounds.bottom = std::max(primary.Bounds.bottom, area.bottom);
    primary.WorkArea.right = primary.Bounds.right;
    primary.WorkArea.bottom = primary.Bounds.bottom - taskBar;
    if (!os::screen::SetMonitors(monitors))
        throw std::runtime_error("The host's screen cannot grow to " + std::to_string(area.right) + "x" +
                                 std::to_string(area.bottom));
}

os::LRESULT HostWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    return os::DefWindowProc(window, message, wParam, lParam);
}

void RegisterHostWindowClass() {
    os::WNDCLASS existing;
    // A class registered by an earlier THostWindows is reused, so making the windows a second time
    // does not fail at registration.
    if (os::GetClassInfo(nullptr, kHostWindowClass, &existing))
        return;
    os::WNDCLASS windowClass;
    windowClass.lpfnWndProc = HostWindowProc;
    // The host's frames show the face colour wherever a hosted form leaves its background to them.
    windowClass.hbrBackground = os::GetSysColorBrush(os::COLOR_BTNFACE);
    windowClass.lpszClassName = kHostWindowClass;
    if (!os::RegisterClass(&windowClass))
        throw std::runtime_error("The host's window class cannot be registered");
}

os::HWND MakeWindow(const char* caption, os::DWORD style, int width, int height, os::HWND parent) {
    os::HWND window = os::CreateWindowEx(0, kHostWindowClass, caption, style, 0, 0, width, height, parent,
                                         nullptr, nullptr, nullptr);
    if (!window)
        throw std::runtime_error(std::string("The host's window \"") + caption + "\" cannot be created");
    return window;
}

} // namespace

THostFrame::THostFrame(THostLink link, std::string name, os::HWND window)
    : FLink(std::move(link)), FName(std::move(name)), FWindow(window) {}

THostFrame::~THostFrame() {
    // The window may already be gone, destroyed with its parent main window for instance, so it is
    // destroyed only while it still exists.
    if (FWindow && os::IsWindow(FWindow))
        os::DestroyWindow(FWindow);
}

rtl::HRESULT THostFrame::GetHandle(os::HWND& handle) {
    // The handle is cleared before SafeCall, so a failure inside it leaves null; a frame whose
    // window no longer exists also answers null.
    handle = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host();
        handle = os::IsWindow(FWindow) ? FWindow : nullptr;
    });
}

rtl::HRESULT THostFrame::SetDialogHandle(os::HWND handle) {
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("FormHolder", "SetDialogHandle", {Quote(FName), handle ? "window" : "0"});
        FDialog = handle;
    });
}

bool ScreenCanHoldView(int viewWidth, int viewHeight) {
    // The view is checked first, then the framed main window. A view of 8192 x 8192 passes the
    // first test, but its window, larger by the frame and caption, does not.
    if (viewWidth > kLargestScreenSide || viewHeight > kLargestScreenSide)
        return false;
    const os::RECT main = MainWindowHolding(viewWidth, viewHeight);
    return main.right <= kLargestScreenSide && main.bottom <= kLargestScreenSide;
}

THostWindows::THostWindows(TMessageHandler hostMessages, int viewWidth, int viewHeight) {
    if (!ScreenCanHoldView(viewWidth, viewHeight))
        throw std::runtime_error("The host's screen cannot hold a view of " + std::to_string(viewWidth) + "x" +
                                 std::to_string(viewHeight) + " (at most " + std::to_string(kLargestScreenSide) +
                                 " pixels a side)");
    RegisterHostWindowClass();
    const os::RECT main = MainWindowHolding(viewWidth, viewHeight);
    // The screen grows before any window is made, so the main window lies wholly on a monitor from
    // the start.
    GrowScreenToHold(main);
    FApplication = MakeWindow("Veltrane Designer", os::WS_POPUP, 0, 0, nullptr);
    FMainWindow = MakeWindow("Veltrane Designer", kMainWindowStyle, main.right, main.bottom, nullptr);
    FMessageWindow = os::AllocateHWnd(std::move(hostMessages));
    if (!FMessageWindow)
        throw std::runtime_error("The host's message window cannot be created");
}

THostWindows::~THostWindows() {
    os::DeallocateHWnd(FMessageWindow);
    if (os::IsWindow(FMainWindow))
        os::DestroyWindow(FMainWindow);
    if (os::IsWindow(FApplication))
        os::DestroyWindow(FApplication);
}

rtl::ComPtr<THostFrame> THostWindows::CreateFrame(THostLink link, const std::string& name, int width,
                                                  int height) {
    os::HWND window = MakeWindow(name.c_str(), os::WS_CHILD | os::WS_VISIBLE, width, height, FMainWindow);
    return rtl::MakeCounted<THostFrame>(std::move(link), name, window);
}

} // namespace host
