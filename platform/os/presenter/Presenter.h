// The virtual screen in a real X11 window: what the windows painted is copied into it as it
// changes, and the pointer and keys of the X server come back as input, as the test input feeds
// it. gorvik-host --window shows its screen this way; a test drives it under a virtual X server.
#pragma once

#include "os/WinTypes.h"
#include "os/gdi/Surface.h"

#include <memory>
#include <string>

namespace os::presenter {

class TX11Presenter {
public:
    // Connects to the display (nullptr: $DISPLAY) and opens a window the size of the virtual
    // screen with the title given. Null with a message naming the display when it cannot be
    // opened.
    static std::unique_ptr<TX11Presenter> Open(const char* display, const std::string& title, std::string* error);
    // Whether Open would reach the display (nullptr: $DISPLAY) and its visual, without opening a
    // window; false with the message Open would give.
    static bool CanOpen(const char* display, std::string* error);
    ~TX11Presenter();
    TX11Presenter(const TX11Presenter&) = delete;
    TX11Presenter& operator=(const TX11Presenter&) = delete;

    // Copies the parts of the virtual screen that changed since the last call into the window.
    void Present();
    // Reads the events that reached the window and feeds pointer moves, buttons, the wheel and keys
    // as input. False once the window was closed.
    bool ProcessEvents();
    // While attached, the GUI thread's message loop presents and reads events whenever it would
    // wait, and a watcher thread wakes it when the X server has something to say.
    void Attach();
    void Detach();
    // Runs the message loop with the window until WM_QUIT (its exit code) or until the window is
    // closed (0).
    int Run();

    // The window's picture as the X server holds it (tests compare it with the screen).
    std::shared_ptr<gdi::TSurface> CaptureWindow();
    unsigned long WindowId() const;
    // The window was closed: by its close box, or by Ctrl+Q in it.
    bool Closed() const;

private:
    struct TState;
    explicit TX11Presenter(std::unique_ptr<TState> state);
    std::unique_ptr<TState> FState;
};

} // namespace os::presenter
