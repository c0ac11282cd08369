// The host's windows: the hidden application window, the main window, the host's own message
// window (timers of the notification registry) and the frames in which the host places the
// plug-in's views and panels.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/HostLink.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <functional>
#include <string>

namespace host {

// A frame of the host's window that holds one plug-in form (document tab or docking panel).
class THostFrame : public rtl::Implements<rtl::TInterfacedObject, gorvik::IExternalFormHolder> {
protected:
    THostFrame(THostLink link, std::string name, os::HWND window);

public:
    ~THostFrame() override;

    rtl::HRESULT GetHandle(os::HWND& handle) override;
    rtl::HRESULT SetDialogHandle(os::HWND handle) override;

    const std::string& Name() const { return FName; }
    os::HWND Window() const { return FWindow; }
    os::HWND DialogHandle() const { return FDialog; }

private:
    THostLink FLink;
    std::string FName;
    os::HWND FWindow;
    os::HWND FDialog = nullptr;
};

// The largest screen the host makes, per side: a view asked for at more than its main window's
// client area on such a screen is refused (ScreenCanHoldView).
inline constexpr int kLargestScreenSide = 8192;

// Whether the host's main window, grown to hold a document view of that size, fits a screen of at
// most kLargestScreenSide per side.
[[nodiscard]] bool ScreenCanHoldView(int viewWidth, int viewHeight);

class THostWindows {
public:
    using TMessageHandler = std::function<os::LRESULT(os::HWND, os::UINT, os::WPARAM, os::LPARAM)>;

    // `hostMessages` receives the messages of the host's own message window. The main window is
    // 1024 x 768, or larger to hold a document view of the given size, and the screen grows to
    // hold the main window; throws when the view is larger than ScreenCanHoldView allows.
    THostWindows(TMessageHandler hostMessages, int viewWidth, int viewHeight);
    ~THostWindows();
    THostWindows(const THostWindows&) = delete;
    THostWindows& operator=(const THostWindows&) = delete;

    os::HWND Application() const { return FApplication; }
    os::HWND MainWindow() const { return FMainWindow; }
    os::HWND MessageWindow() const { return FMessageWindow; }

    // A frame window inside the main window for the named form.
    rtl::ComPtr<THostFrame> CreateFrame(THostLink link, const std::string& name, int width, int height);

private:
    os::HWND FApplication = nullptr;
    os::HWND FMainWindow = nullptr;
    os::HWND FMessageWindow = nullptr;
};

} // namespace host
