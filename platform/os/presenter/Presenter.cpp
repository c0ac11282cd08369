// The X11 presenter: the virtual screen copied into an X window strip by strip where it changed,
// and the window's pointer and key events fed back as input.
#include "os/presenter/Presenter.h"

#include "os/Input.h"
#include "os/Messages.h"
#include "os/Screen.h"
#include "os/Sync.h"
#include "os/TestInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace os::presenter {

namespace {

// Rows are compared in strips of this height, and each strip's changed columns go out as one
// rectangle. A 100-row screen is compared as strips starting at rows 0, 32, 64 and 96, and the
// last strip is 4 rows high.
constexpr int kStrip = 32; // rows compared and sent together

// How the visual packs red, green and blue into a pixel.
struct TChannel {
    unsigned long Mask = 0;
    int Shift = 0;
    int Bits = 0;
};

// Counts the mask's trailing zeros, then its run of ones. A mask of 0xF800 gives Shift 11 and Bits
// 5, and a zero mask leaves both at 0.
TChannel ChannelOf(unsigned long mask) {
    TChannel c;
    c.Mask = mask;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++c.Shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++c.Bits;
    }
    return c;
}

// Scales an 8-bit value to the channel's width, then shifts it into place. With 5 bits, 0xFF
// becomes 0x1F and then 0xF800. Channels wider than 8 bits shift left, so their low bits stay
// zero.
unsigned long Pack(const TChannel& c, uint32_t value8) {
    const unsigned long v = c.Bits >= 8 ? value8 << (c.Bits - 8) : value8 >> (8 - c.Bits);
    return (v << c.Shift) & c.Mask;
}

// Reverses Pack back to 8 bits. A 5-bit 0x1F comes back as 0xF8, so the low bits dropped when
// packing return as zeros.
uint32_t Unpack(const TChannel& c, unsigned long pixel) {
    const unsigned long v = (pixel & c.Mask) >> c.Shift;
    return c.Bits >= 8 ? static_cast<uint32_t>(v >> (c.Bits - 8)) : static_cast<uint32_t>(v << (8 - c.Bits));
}

// Letters of either case map to the upper-case letter and digits to themselves. Function keys and
// keypad digits rely on their syms running in order. Zero means no virtual key, which sends the
// key down the character path in Inject.
int VirtualKeyOf(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<int>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<int>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<int>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return VK_F1 + static_cast<int>(sym - XK_F1);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return VK_NUMPAD0 + static_cast<int>(sym - XK_KP_0);
    static const std::map<KeySym, int> kKeys = {
        {XK_Return, VK_RETURN},       {XK_KP_Enter, VK_RETURN},     {XK_BackSpace, VK_BACK},
        {XK_Tab, VK_TAB},             {XK_ISO_Left_Tab, VK_TAB},    {XK_Escape, VK_ESCAPE},
        {XK_space, VK_SPACE},         {XK_Left, VK_LEFT},           {XK_Right, VK_RIGHT},
        {XK_Up, VK_UP},               {XK_Down, VK_DOWN},           {XK_Home, VK_HOME},
        {XK_End, VK_END},             {XK_Prior, VK_PRIOR},         {XK_Next, VK_NEXT},
        {XK_Insert, VK_INSERT},       {XK_Delete, VK_DELETE},       {XK_Shift_L, VK_SHIFT},
        {XK_Shift_R, VK_SHIFT},       {XK_Control_L, VK_CONTROL},   {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},          {XK_Alt_R, VK_MENU},          {XK_Meta_L, VK_MENU},
        {XK_Caps_Lock, VK_CAPITAL},   {XK_semicolon, VK_OEM_1},     {XK_equal, VK_OEM_PLUS},
        {XK_comma, VK_OEM_COMMA},     {XK_minus, VK_OEM_MINUS},     {XK_period, VK_OEM_PERIOD},
        {XK_slash, VK_OEM_2},         {XK_grave, VK_OEM_3},         {XK_bracketleft, VK_OEM_4},
        {XK_backslash, VK_OEM_5},     {XK_bracketright, VK_OEM_6},  {XK_apostrophe, VK_OEM_7},
        {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD},         {XK_KP_Subtract, VK_SUBTRACT},
        {XK_KP_Decimal, VK_DECIMAL},  {XK_KP_Divide, VK_DIVIDE},
    };
    const auto it = kKeys.find(sym);
    return it == kKeys.end() ? 0 : it->second;
}

// The character of a key sym that no virtual key stands for (0: none).
char32_t CharacterOf(KeySym sym) {
    // Syms from 0x20 to 0xFF are taken as the character itself. Syms from 0x01000100 up carry the
    // code point plus 0x01000000, so 0x010020AC gives 0x20AC.
    if (sym >= 0x20 && sym <= 0xFF)
        return static_cast<char32_t>(sym);
    if (sym >= 0x01000100 && sym <= 0x0110FFFF)
        return static_cast<char32_t>(sym - 0x01000000);
    return 0;
}

// Matches the cursor handle's value as a number to an X font cursor shape. Any other handle, null
// included, shows the left pointer.
unsigned int CursorShapeOf(HCURSOR cursor) {
    switch (reinterpret_cast<uintptr_t>(cursor)) {
    case 32513: return XC_xterm;
    case 32514: return XC_watch;
    case 32515: return XC_crosshair;
    case 32642:
    case 32643: return XC_sizing;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
    case 32651: return XC_question_arrow;
    default: return XC_left_ptr;
    }
}

// The display (nullptr: $DISPLAY) when it opens and has a true-colour visual; else nullptr with a
// message naming it.
Display* OpenTrueColourDisplay(const char* display, std::string* error) {
    Display* opened = XOpenDisplay(display);
    if (!opened) {
        if (error) {
            // The name Xlib tried: the one given, else $DISPLAY.
            const std::string name = XDisplayName(display);
            *error = name.empty() ? std::string("no X display: DISPLAY is not set")
                                  : "cannot open the X display \"" + name + "\"";
        }
        return nullptr;
    }
    const int screen = DefaultScreen(opened);
    // Pack and Unpack need red, green and blue masks, which only a true-colour visual has. Depths
    // under 15 are refused as well.
    if (DefaultVisual(opened, screen)->c_class != TrueColor || DefaultDepth(opened, screen) < 15) {
        if (error)
            *error = "the X display has no true-colour visual";
        XCloseDisplay(opened);
        return nullptr;
    }
    return opened;
}

} // namespace

// Holds the X objects, the last picture sent, and the state shared with the watcher thread. Width
// and Height follow the captured screen, and Virtual gives the origin used to turn window
// coordinates into input coordinates.
struct TX11Presenter::TState {
    Display* Dpy = nullptr;
    Window Win = 0;
    Visual* Vis = nullptr;
    int Depth = 0;
    GC Gc = nullptr;
    Atom DeleteAtom = 0;
    TChannel Red, Green, Blue;
    RECT Virtual;
    int Width = 0;
    int Height = 0;
    // The surface last sent to the window. Present compares against it and Expose repaints from
    // it. Null makes every strip count as changed.
    std::shared_ptr<gdi::TSurface> Shown;
    // The screen generation that Shown came from. HasGeneration records whether one was taken at
    // all, so the starting value of 0 is never taken for a match.
    unsigned long long Generation = 0;
    bool HasGeneration = false;
    bool Closed = false;
    HCURSOR CursorShown = nullptr;
    // Font cursors created so far, one per shape; the destructor frees them.
    std::map<unsigned int, Cursor> Cursors;

    std::unique_ptr<input::TInputSource> Source;
    std::thread Watcher;
    // Detach writes to this pipe's write end to break the watcher out of poll.
    int WakePipe[2] = {-1, -1};
    // Guards WakePending and Stop, which the watcher thread and the GUI thread's callback share.
    std::mutex Lock;
    std::condition_variable Handled;
    bool WakePending = false;
    bool Stop = false;
    // The thread Attach ran on; the watcher posts its wake-up messages there.
    DWORD GuiThread = 0;

    // Sends a rectangle of `picture` (surface coordinates) to the window.
    void Put(const gdi::TSurface& picture, int x, int y, int w, int h) {
        if (w <= 0 || h <= 0)
            return;
        // The buffer is handed to the XImage, and XDestroyImage frees it with the C allocator, so
        // it must come from malloc. Four bytes a pixel is enough for up to 32 bits a pixel.
        auto* data = static_cast<char*>(std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
        if (!data)
            return;
        XImage* image = XCreateImage(Dpy, Vis, static_cast<unsigned>(Depth), ZPixmap, 0, data, static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 32, 0);
        if (!image) {
            std::free(data);
            return;
        }
        // Each pixel's low 24 bits are read as red, green and blue bytes and packed by the
        // visual's masks; the top byte is dropped.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const uint32_t p = picture.Get(x + col, y + row);
                XPutPixel(image, col, row,
                          Pack(Red, (p >> 16) & 0xFF) | Pack(Green, (p >> 8) & 0xFF) | Pack(Blue, p & 0xFF));
            }
        XPutImage(Dpy, Win, Gc, image, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XDestroyImage(image); // frees data too
    }

    void Inject(const XEvent& e);
    // Redefines the window's cursor only when the cursor handle changed. Each X cursor is created
    // the first time its shape is needed and then reused.
    void ShowCursorShape() {
        const HCURSOR cursor = GetCursor();
        if (cursor == CursorShown)
            return;
        CursorShown = cursor;
        const unsigned int shape = CursorShapeOf(cursor);
        auto it = Cursors.find(shape);
        if (it == Cursors.end())
            it = Cursors.emplace(shape, XCreateFontCursor(Dpy, shape)).first;
        XDefineCursor(Dpy, Win, it->second);
    }
};

void TX11Presenter::TState::Inject(const XEvent& e) {
    switch (e.type) {
    case MotionNotify:
        // Window coordinates plus the virtual screen's top-left give screen coordinates.
        input::InjectMouseMove(POINT{Virtual.left + e.xmotion.x, Virtual.top + e.xmotion.y});
        break;
    case ButtonPress:
    case ButtonRelease: {
        // The pointer moves to the press position first, so the button acts where it was pressed
        // even when no motion event came before it.
        input::InjectMouseMove(POINT{Virtual.left + e.xbutton.x, Virtual.top + e.xbutton.y});
        const bool down = e.type == ButtonPress;
        switch (e.xbutton.button) {
        case Button1: input::InjectButton(input::EButton::Left, down); break;
        case Button2: input::InjectButton(input::EButton::Middle, down); break;
        case Button3: input::InjectButton(input::EButton::Right, down); break;
        // Buttons 4 and 5 are the wheel. Each press is one notch, and their releases are ignored.
        case Button4:
            if (down)
                input::InjectWheel(WHEEL_DELTA);
            break;
        case Button5:
            if (down)
                input::InjectWheel(-WHEEL_DELTA);
            break;
        default: break;
        }
        break;
    }
    case KeyPress:
    case KeyRelease: {
        // A copy, because the Xlib look-up calls take a non-const event.
        XKeyEvent key = e.xkey;
        const KeySym sym = XLookupKeysym(&key, 0);
        // A key that has a virtual key is sent as a key on both press and release. Any other key
        // only types a character, and only on press.
        if (const int vk = VirtualKeyOf(sym)) {
            input::InjectKey(vk, e.type == KeyPress);
            break;
        }
        if (e.type != KeyPress)
            break;
        char text[8];
        KeySym typed = NoSymbol;
        // The sym with the modifiers applied is preferred, so a shifted or composed key types what
        // the layout gives rather than its plain sym.
        XLookupString(&key, text, sizeof text, &typed, nullptr);
        if (const char32_t c = CharacterOf(typed ? typed : sym)) {
            // Code points above 0xFFFF go as a UTF-16 surrogate pair: 0x1F600 gives 0xD83D, then
            // 0xDE00.
            if (c > 0xFFFF) {
                input::InjectCharacter(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                input::InjectCharacter(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                input::InjectCharacter(static_cast<char16_t>(c));
            }
        }
        break;
    }
    default: break;
    }
}

TX11Presenter::TX11Presenter(std::unique_ptr<TState> state) : FState(std::move(state)) {}

// Opens the display and closes it at once, only to check that Open would find a usable one.
bool TX11Presenter::CanOpen(const char* display, std::string* error) {
    Display* opened = OpenTrueColourDisplay(display, error);
    if (!opened)
        return false;
    XCloseDisplay(opened);
    return true;
}

std::unique_ptr<TX11Presenter> TX11Presenter::Open(const char* display, const std::string& title, std::string* error) {
    auto state = std::make_unique<TState>();
    state->Dpy = OpenTrueColourDisplay(display, error);
    if (!state->Dpy)
        return nullptr;
    const int screen = DefaultScreen(state->Dpy);
    state->Vis = DefaultVisual(state->Dpy, screen);
    state->Depth = DefaultDepth(state->Dpy, screen);
    state->Red = ChannelOf(state->Vis->red_mask);
    state->Green = ChannelOf(state->Vis->green_mask);
    state->Blue = ChannelOf(state->Vis->blue_mask);
    // The window is as large as the virtual screen, and Virtual's top-left maps window coordinates
    // to screen coordinates.
    state->Virtual = screen::VirtualScreen();
    state->Width = state->Virtual.right - state->Virtual.left;
    state->Height = state->Virtual.bottom - state->Virtual.top;
    state->Win = XCreateSimpleWindow(state->Dpy, RootWindow(state->Dpy, screen), 0, 0,
                                     static_cast<unsigned>(state->Width), static_cast<unsigned>(state->Height), 0,
                                     BlackPixel(state->Dpy, screen), BlackPixel(state->Dpy, screen));
    XStoreName(state->Dpy, state->Win, title.c_str());
    XSelectInput(state->Dpy, state->Win,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     KeyReleaseMask | StructureNotifyMask);
    // With WM_DELETE_WINDOW registered, the close box arrives as a ClientMessage, which
    // ProcessEvents turns into Closed.
    state->DeleteAtom = XInternAtom(state->Dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(state->Dpy, state->Win, &state->DeleteAtom, 1);
    state->Gc = XCreateGC(state->Dpy, state->Win, 0, nullptr);
    XMapWindow(state->Dpy, state->Win);
    // The server has the window before the first Present. That Present paints the whole screen, as
    // nothing has been shown yet.
    XSync(state->Dpy, False);
    std::unique_ptr<TX11Presenter> presenter(new TX11Presenter(std::move(state)));
    presenter->Present();
    return presenter;
}

TX11Presenter::~TX11Presenter() {
    // The watcher thread polls the display's connection, so it has to stop before the display
    // closes.
    Detach();
    for (const auto& [shape, cursor] : FState->Cursors)
        XFreeCursor(FState->Dpy, cursor);
    XFreeGC(FState->Dpy, FState->Gc);
    XDestroyWindow(FState->Dpy, FState->Win);
    XCloseDisplay(FState->Dpy);
}

void TX11Presenter::Present() {
    TState& s = *FState;
    const unsigned long long generation = screen::ScreenGeneration();
    // When the generation is unchanged and a picture is already shown, nothing is captured; only
    // the cursor may need updating.
    if (s.HasGeneration && generation == s.Generation && s.Shown) {
        s.ShowCursorShape();
        XFlush(s.Dpy);
        return;
    }
    const auto now = screen::CaptureScreen();
    // A new screen size resizes the window and drops Shown, so every strip is sent again.
    if (now->Width() != s.Width || now->Height() != s.Height) {
        s.Width = now->Width();
        s.Height = now->Height();
        s.Virtual = screen::VirtualScreen();
        XResizeWindow(s.Dpy, s.Win, static_cast<unsigned>(s.Width), static_cast<unsigned>(s.Height));
        s.Shown.reset();
    }
    for (int top = 0; top < s.Height; top += kStrip) {
        const int bottom = std::min(top + kStrip, s.Height);
        int left = s.Width, right = -1;
        // Bounds the changed columns across all the strip's rows, comparing colours without the
        // top byte. For example, changes at column 5 in one row and column 40 in another send
        // columns 5 to 40 at the strip's full height.
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < s.Width; ++x)
                if (!s.Shown || (s.Shown->Get(x, y) & 0xFFFFFF) != (now->Get(x, y) & 0xFFFFFF)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (right >= left)
            s.Put(*now, left, top, right - left + 1, bottom - top);
    }
    s.Shown = now;
    s.Generation = generation;
    s.HasGeneration = true;
    s.ShowCursorShape();
    XFlush(s.Dpy);
}

bool TX11Presenter::ProcessEvents() {
    TState& s = *FState;
    // Flushes requests and reads what the server has sent, so XPending sees every event that
    // arrived since the last call.
    XSync(s.Dpy, False);
    while (XPending(s.Dpy)) {
        XEvent e;
        XNextEvent(s.Dpy, &e);
        switch (e.type) {
        case Expose:
            // The exposed rectangle is clipped to the window's size before it is repainted from
            // Shown.
            if (s.Shown)
                s.Put(*s.Shown, e.xexpose.x, e.xexpose.y, std::min(e.xexpose.width, s.Width - e.xexpose.x),
                      std::min(e.xexpose.height, s.Height - e.xexpose.y));
            break;
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == s.DeleteAtom)
                s.Closed = true;
            break;
        case KeyPress:
            // Ctrl+Q closes the window as its close box would; without a window manager (under
            // xvfb-run) there is no close box.
            if ((e.xkey.state & ControlMask) && XLookupKeysym(&e.xkey, 0) == XK_q) {
                s.Closed = true;
                break;
            }
            s.Inject(e);
            break;
        default: s.Inject(e); break;
        }
    }
    XFlush(s.Dpy);
    // False once the window is closed, by the close box or by Ctrl+Q.
    return !s.Closed;
}

void TX11Presenter::Attach() {
    TState& s = *FState;
    if (s.Source)
        return;
    s.GuiThread = GetCurrentThreadId();
    s.Stop = false;
    s.WakePending = false;
    if (pipe(s.WakePipe) != 0)
        s.WakePipe[0] = s.WakePipe[1] = -1;
    // Runs on the GUI thread. It handles the X events, repaints, clears WakePending and wakes the
    // watcher that waits for it. Once the window is closed it posts the quit message that ends
    // Run's loop.
    s.Source = std::make_unique<input::TInputSource>([this] {
        TState& st = *FState;
        const bool open = ProcessEvents();
        Present();
        {
            std::lock_guard lock(st.Lock);
            st.WakePending = false;
        }
        st.Handled.notify_all();
        if (!open) {
            PostQuitMessage(0);
            return true;
        }
        return input::HasPendingInput();
    });
    const int fd = ConnectionNumber(s.Dpy);
    // Polls the X connection, plus the wake pipe when there is one. Any event on the pipe, or
    // Stop, ends the thread.
    s.Watcher = std::thread([&s, fd] {
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {s.WakePipe[0], POLLIN, 0}};
            if (poll(fds, s.WakePipe[0] >= 0 ? 2 : 1, -1) < 0)
                continue;
            if (fds[1].revents || s.Stop)
                return;
            if (!(fds[0].revents & POLLIN))
                continue;
            // Wake the GUI thread and wait until it has read what arrived.
            std::unique_lock lock(s.Lock);
            if (s.Stop)
                return;
            // Posts one WM_NULL per batch, then waits until the callback has read the data.
            // Without the wait, poll would report the same unread bytes again at once.
            if (!s.WakePending) {
                s.WakePending = true;
                PostThreadMessage(s.GuiThread, WM_NULL, 0, 0);
            }
            s.Handled.wait(lock, [&] { return !s.WakePending || s.Stop; });
        }
    });
}

void TX11Presenter::Detach() {
    TState& s = *FState;
    if (!s.Source)
        return;
    {
        std::lock_guard lock(s.Lock);
        // Stop is set under the lock. Notifying then frees a watcher waiting for the callback, and
        // the pipe byte frees one blocked in poll.
        s.Stop = true;
    }
    s.Handled.notify_all();
    if (s.WakePipe[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = write(s.WakePipe[1], &stop, 1);
    }
    // The pipe is closed only after the watcher has ended, since the watcher polls its read end.
    if (s.Watcher.joinable())
        s.Watcher.join();
    for (int& fd : s.WakePipe)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    s.Source.reset();
}

int TX11Presenter::Run() {
    Attach();
    MSG msg;
    int code = 0;
    for (;;) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        // GetMessage returns 0 on the quit message, whose wParam becomes the code, and -1 on
        // failure, which gives 0.
        if (got <= 0) {
            code = got == 0 ? static_cast<int>(msg.wParam) : 0;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    Detach();
    // A window closed by the user always reports 0.
    return FState->Closed ? 0 : code;
}

std::shared_ptr<gdi::TSurface> TX11Presenter::CaptureWindow() {
    TState& s = *FState;
    // Makes earlier XPutImage requests reach the window before it is read back. Each pixel is then
    // unpacked through the visual's masks into a Bgra32 surface.
    XSync(s.Dpy, False);
    XImage* image = XGetImage(s.Dpy, s.Win, 0, 0, static_cast<unsigned>(s.Width), static_cast<unsigned>(s.Height),
                              AllPlanes, ZPixmap);
    if (!image)
        return nullptr;
    auto surface = gdi::TSurface::Create(s.Width, s.Height, gdi::EPixelFormat::Bgra32);
    for (int y = 0; y < s.Height; ++y)
        for (int x = 0; x < s.Width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            surface->Set(x, y, (Unpack(s.Red, p) << 16) | (Unpack(s.Green, p) << 8) | Unpack(s.Blue, p));
        }
    XDestroyImage(image);
    return surface;
}

unsigned long TX11Presenter::WindowId() const { return FState->Win; }

bool TX11Presenter::Closed() const { return FState->Closed; }

} // namespace os::presenter
