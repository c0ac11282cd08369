// The presenter under a virtual X server started for the test: the X window shows what the virtual
// screen shows, and a click and a key made through the X server reach the window under them.
#include "common/WindowTestSupport.h"

#include "os/MessageBox.h"
#include "os/presenter/Presenter.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment is handed on to Xvfb through posix_spawn.
extern char** environ;

namespace {

using namespace os;
using ostest::gPaintColors;
using ostest::gSeen;
using ostest::WindowTest;

// An Xvfb of the test's own: it chooses a free display number and tells it when it is ready.
class TVirtualXServer {
public:
    // Looks in three folders in order and returns the first executable Xvfb, or an empty string,
    // which each test turns into a skip.
    static std::string Find() {
        for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
            const std::string path = std::string(folder) + "Xvfb";
            if (access(path.c_str(), X_OK) == 0)
                return path;
        }
        return "";
    }

    // The child gets the write end of a pipe as its -displayfd, and Xvfb writes the display number
    // and a newline there once it accepts connections. On any failure the display stays empty,
    // which each test checks before going on.
    explicit TVirtualXServer(const std::string& program) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> args = {program, "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child closes its copy of the read end and sends its standard error to /dev/null.
        posix_spawn_file_actions_addclose(&actions, ready[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, the server's exit makes the pipe report end of file
        // instead of leaving the read below waiting.
        close(ready[1]);
        if (failed != 0) {
            // No pid is kept, so the destructor sends no signal.
            FPid = -1;
            close(ready[0]);
            return;
        }
        // The display number arrives on the pipe once the server accepts connections.
        std::string number;
        for (;;) {
            pollfd p{ready[0], POLLIN, 0};
            // Up to 60 seconds per character; a timeout or poll error stops the loop with whatever
            // has arrived.
            if (poll(&p, 1, 60000) <= 0)
                break;
            char c = 0;
            if (read(ready[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(ready[0]);
        // Digits "1" and "2" followed by a newline give ":12"; if nothing was read, the display
        // stays empty.
        if (!number.empty())
            FDisplay = ":" + number;
    }

    // The server is terminated and then reaped, so no child process is left behind after the test.
    ~TVirtualXServer() {
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            int status = 0;
            waitpid(FPid, &status, 0);
        }
    }
    TVirtualXServer(const TVirtualXServer&) = delete;
    TVirtualXServer& operator=(const TVirtualXServer&) = delete;

    const std::string& Display() const { return FDisplay; }

private:
    pid_t FPid = -1;
    std::string FDisplay;
};

class Presenter : public WindowTest {};

// Differing pixels between the X window's picture and the virtual screen.
size_t Differences(const gdi::TSurface& a, const gdi::TSurface& b) {
    // Different sizes give the largest size_t, so an EXPECT_EQ against 0 fails; pixels are
    // compared on their low 24 bits only.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return static_cast<size_t>(-1);
    size_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            n += (a.Get(x, y) & 0xFFFFFF) != (b.Get(x, y) & 0xFFFFFF);
    return n;
}

TEST_F(Presenter, TheXWindowShowsTheScreenAndFeedsItsInputBack) {
    const std::string program = TVirtualXServer::Find();
    if (program.empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the presenter cannot be tried";
    TVirtualXServer server(program);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";

    // The window spans (100,80) to (400,280) and paints red; Pump lets it paint before the first
    // capture.
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 80, 400, 280}, nullptr, 0, "TRecordingDbl");
    SetWindowText(window, "Presented");
    gPaintColors[window] = ostest::kRed;
    Pump();
    std::string error;
    // On failure Open returns null and leaves its reason in error, which the assertion prints.
    auto presenter = presenter::TX11Presenter::Open(server.Display().c_str(), "Gorvik", &error);
    ASSERT_NE(presenter, nullptr) << error;
    EXPECT_EQ(Differences(*presenter->CaptureWindow(), *screen::CaptureScreen()), 0u);

    // A click through the X server: the window under it is clicked and repaints, and the X window
    // follows.
    Display* user = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(user, nullptr);
    int event = 0, error0 = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(user, &event, &error0, &major, &minor)) << "XTest is part of Xvfb";
    int originX = 0, originY = 0;
    Window child;
    // Point (0,0) of the presenter's X window in root coordinates; adding 200,150 then aims at
    // that point of the virtual screen, since the X window shows the screen one to one.
    XTranslateCoordinates(user, static_cast<Window>(presenter->WindowId()), DefaultRootWindow(user), 0, 0, &originX,
                          &originY, &child);
    // A left button press turns the window green and invalidates it, so the repaint after the
    // click shows on screen.
    ostest::gOverrides[window] = [](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_LBUTTONDOWN) {
            ostest::gPaintColors[w] = ostest::kGreen;
            InvalidateRect(w, nullptr, FALSE);
        }
        return false;
    };
    gSeen.clear();
    XTestFakeMotionEvent(user, DefaultScreen(user), originX + 200, originY + 150, CurrentTime);
    XTestFakeButtonEvent(user, 1, True, CurrentTime);
    XTestFakeButtonEvent(user, 1, False, CurrentTime);
    const KeyCode a = XKeysymToKeycode(user, XK_a);
    XTestFakeKeyEvent(user, a, True, CurrentTime);
    XTestFakeKeyEvent(user, a, False, CurrentTime);
    // XSync makes the server take all the faked events before the presenter reads them.
    XSync(user, False);
    ASSERT_TRUE(presenter->ProcessEvents());
    Pump();
    const ostest::TSeen* down = Last(window, WM_LBUTTONDOWN);
    ASSERT_NE(down, nullptr);
    // The screen point minus the window's left and top, and minus the client offsets of 4 and 23,
    // gives (96, 47).
    EXPECT_EQ(down->LParam, MAKELPARAM(200 - 100 - 4, 150 - 80 - 23)) << "client coordinates of the point clicked";
    ASSERT_NE(Last(window, WM_CHAR), nullptr);
    EXPECT_EQ(Last(window, WM_CHAR)->WParam, static_cast<WPARAM>(u'a'));
    // The point clicked is green only once Pump has run the repaint.
    EXPECT_EQ(ScreenPixel(200, 150), ostest::kGreen);
    // The X window is redrawn from the screen before it is compared again.
    presenter->Present();
    EXPECT_EQ(Differences(*presenter->CaptureWindow(), *screen::CaptureScreen()), 0u);
    XCloseDisplay(user);
}

TEST_F(Presenter, AttachedItAnswersAModalBoxWithTheKeysOfTheXServer) {
    const std::string program = TVirtualXServer::Find();
    if (program.empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the presenter cannot be tried";
    TVirtualXServer server(program);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    std::string error;
    auto presenter = presenter::TX11Presenter::Open(server.Display().c_str(), "Gorvik", &error);
    ASSERT_NE(presenter, nullptr) << error;
    // The presenter is attached before the box opens, so that it brings the X server's keys in
    // while the box waits.
    presenter->Attach();
    Display* user = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(user, nullptr);
    // The test user presses N on the X server once the box waits; the presenter brings it in.
    TTestInput tester;
    std::shared_ptr<gdi::TSurface> shown;
    // Runs once the box waits: the X window is captured while the box shows, then N is pressed and
    // flushed to the server.
    tester.WhenIdle([&] {
        shown = presenter->CaptureWindow();
        const KeyCode n = XKeysymToKeycode(user, XK_n);
        XTestFakeKeyEvent(user, n, True, CurrentTime);
        XTestFakeKeyEvent(user, n, False, CurrentTime);
        XSync(user, False);
    });
    SetMessageBoxProvider(nullptr);
    // The N pressed on the X server picks No.
    EXPECT_EQ(MessageBox(nullptr, "Keep the changes?", "Devices", MB_YESNO), IDNO);
    EXPECT_FALSE(tester.RanDry());
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(Differences(*shown, *screen::CaptureScreen()), 0u) << "the box was on the X window, and is gone now";
    presenter->Detach();
    XCloseDisplay(user);
}

TEST_F(Presenter, CtrlQClosesTheWindowAsItsCloseBoxWould) {
    const std::string program = TVirtualXServer::Find();
    if (program.empty())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb): the presenter cannot be tried";
    TVirtualXServer server(program);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 80, 400, 280}, nullptr, 0, "TRecordingDbl");
    std::string error;
    auto presenter = presenter::TX11Presenter::Open(server.Display().c_str(), "Gorvik", &error);
    ASSERT_NE(presenter, nullptr) << error;
    Display* user = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(user, nullptr);
    int originX = 0, originY = 0;
    Window child;
    XTranslateCoordinates(user, static_cast<Window>(presenter->WindowId()), DefaultRootWindow(user), 0, 0, &originX,
                          &originY, &child);
    // The pointer rests over the window, so the keys below go to the window under it.
    XTestFakeMotionEvent(user, DefaultScreen(user), originX + 200, originY + 150, CurrentTime);
    const KeyCode q = XKeysymToKeycode(user, XK_q), control = XKeysymToKeycode(user, XK_Control_L);

    // A plain q is the program's.
    gSeen.clear();
    // A plain q is passed on as a character, and ProcessEvents keeps going.
    XTestFakeKeyEvent(user, q, True, CurrentTime);
    XTestFakeKeyEvent(user, q, False, CurrentTime);
    XSync(user, False);
    EXPECT_TRUE(presenter->ProcessEvents());
    Pump();
    EXPECT_FALSE(presenter->Closed());
    ASSERT_NE(Last(window, WM_CHAR), nullptr);

    // q is pressed while Control is held; ProcessEvents then returns false and the presenter
    // counts as closed.
    XTestFakeKeyEvent(user, control, True, CurrentTime);
    XTestFakeKeyEvent(user, q, True, CurrentTime);
    XTestFakeKeyEvent(user, q, False, CurrentTime);
    XTestFakeKeyEvent(user, control, False, CurrentTime);
    XSync(user, False);
    EXPECT_FALSE(presenter->ProcessEvents());
    EXPECT_TRUE(presenter->Closed());
    XCloseDisplay(user);
}

} // namespace
