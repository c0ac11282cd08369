#include "host/Windows.h"

#include "host/Host.h"
#include "os/Messages.h"
#include "os/gdi/Gdi.h"

#include <stdexcept>

namespace host {

namespace {

constexpr const char* kHostWindowClass = "TGorvikHostWindow";

os::LRESULT HostWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    return os::DefWindowProc(window, message, wParam, lParam);
}

void RegisterHostWindowClass() {
    os::WNDCLASS existing;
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
    if (FWindow && os::IsWindow(FWindow))
        os::DestroyWindow(FWindow);
}

rtl::HRESULT THostFrame::GetHandle(os::HWND& handle) {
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

THostWindows::THostWindows(TMessageHandler hostMessages) {
    RegisterHostWindowClass();
    FApplication = MakeWindow("Veltrane Designer", os::WS_POPUP, 0, 0, nullptr);
    FMainWindow = MakeWindow("Veltrane Designer", os::WS_OVERLAPPED, 1024, 768, nullptr);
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
