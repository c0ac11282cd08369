// Visible windows: frames by style, moving and sizing with their messages, the z-order, parents and
// owners, showing and hiding, destruction, window data and finding the window under a point.
#include "common/WindowTestSupport.h"

#include "os/LastError.h"

#include <functional>

namespace {

using namespace os;
using ostest::WindowTest;
using ostest::gSeen;

// The fixture adds nothing of its own, and Make, Seen, Last, Count and Pump come from WindowTest.
class WindowGeometry : public WindowTest {};

TEST_F(WindowGeometry, FramesFollowTheStyles) {
    struct TCase {
        const char* Name;
        DWORD Style;
        DWORD ExStyle;
        // The client area is given in the window's own coordinates, so left and top are the
        // frame's thickness on those sides. For example, {4, 23, 196, 96} means 4 pixels of frame
        // on the left and right, 23 on top and 4 at the bottom.
        RECT Client; // within a 200 x 100 window
    };
    const TCase cases[] = {
        {"plain popup", WS_POPUP, 0, {0, 0, 200, 100}},
        {"thin border", WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
        {"dialog frame and caption", WS_POPUP | WS_CAPTION, 0, {3, 22, 197, 97}},
        {"sizing frame and caption", WS_OVERLAPPEDWINDOW, 0, {4, 23, 196, 96}},
        {"tool window caption", WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {3, 19, 197, 97}},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, {3, 3, 197, 97}},
        {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
        {"static edge", WS_POPUP, WS_EX_STATICEDGE, {1, 1, 199, 99}},
        {"border and client edge", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, {3, 3, 197, 97}},
    };
    for (const TCase& c : cases) {
        HWND window = Make(c.Style, RECT{10, 20, 210, 120}, nullptr, c.ExStyle);
        ASSERT_NE(window, nullptr) << c.Name;
        RECT client, windowRect;
        GetClientRect(window, &client);
        GetWindowRect(window, &windowRect);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        EXPECT_EQ(windowRect, (RECT{10, 20, 210, 120})) << c.Name;
        // GetClientRect always starts at 0,0, so only the size of the expected client area is
        // compared.
        EXPECT_EQ(client, (RECT{0, 0, c.Client.right - c.Client.left, c.Client.bottom - c.Client.top})) << c.Name;
        EXPECT_EQ(origin, (POINT{10 + c.Client.left, 20 + c.Client.top})) << c.Name;
        RECT adjusted{0, 0, 50, 40};
        AdjustWindowRectEx(&adjusted, c.Style, FALSE, c.ExStyle);
        // AdjustWindowRectEx must add the same frame that the window got. For the thin border, the
        // client area is 198 wide, so 50 + 200 - 198 = 52.
        EXPECT_EQ(adjusted.right - adjusted.left, 50 + 200 - (c.Client.right - c.Client.left)) << c.Name;
        EXPECT_EQ(adjusted.bottom - adjusted.top, 40 + 100 - (c.Client.bottom - c.Client.top)) << c.Name;
        DestroyWindow(window);
    }
}

TEST_F(WindowGeometry, MovingAndSizingSendChangingChangedSizeAndMove) {
    HWND parent = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200});
    HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 60, 40}, parent);
    gSeen.clear();
    ASSERT_TRUE(SetWindowPos(child, nullptr, 20, 30, 100, 50, SWP_NOZORDER | SWP_NOACTIVATE));
    // The filter keeps only these five messages, so the check is on their order and not on
    // anything sent between them.
    EXPECT_EQ(Seen(child, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    // The border takes 1 pixel from each side, so a 100 x 50 window has a 98 x 48 client area.
    EXPECT_EQ(Last(child, WM_SIZE)->LParam, MAKELPARAM(98, 48)) << "the client size, without the border";
    // The child's client origin is its position plus the 1-pixel border: 20 + 1 and 30 + 1.
    EXPECT_EQ(Last(child, WM_MOVE)->LParam, MAKELPARAM(21, 31)) << "the client origin in the parent";

    gSeen.clear();
    // With SWP_NOSIZE the frame is not worked out again and no WM_SIZE is sent.
    SetWindowPos(child, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(Seen(child, {WM_NCCALCSIZE, WM_SIZE, WM_MOVE}), (std::vector<UINT>{WM_MOVE})) << "a move only";

    // The window procedure may change where the window goes while it is still changing.
    ostest::gOverrides[child] = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(lParam)->cx = 70;
        // The lambda edits the WINDOWPOS in place and returns false, so the sender carries on with
        // the width changed to 70.
        return false;
    };
    MoveWindow(child, 0, 0, 200, 80, TRUE);
    RECT r;
    GetWindowRect(child, &r);
    // The requested height of 80 stands, while the width comes from the override.
    EXPECT_EQ(r, (RECT{0, 0, 70, 80}));
}

TEST_F(WindowGeometry, TheZOrderKeepsTopMostAndOwnedWindowsAbove) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    HWND b = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    HWND topmost = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, WS_EX_TOPMOST);
    HWND c = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    // Walks the top-level windows from the top down through GW_HWNDNEXT.
    auto order = [] {
        std::vector<HWND> out;
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
            out.push_back(w);
        return out;
    };
    // Each new window goes on top of the ordinary windows but stays below the top-most group.
    EXPECT_EQ(order(), (std::vector<HWND>{topmost, c, b, a})) << "new windows come on top, below the top-most";
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{topmost, a, b, c}));
    // HWND_TOPMOST puts b at the head of the top-most group, above the window made top-most at
    // creation, and sets WS_EX_TOPMOST in its extended style.
    SetWindowPos(b, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), (std::vector<HWND>{b, topmost, a, c}));
    EXPECT_TRUE(GetWindowLongPtr(b, GWL_EXSTYLE) & WS_EX_TOPMOST);

    // An owned window stays above its owner when the owner comes up.
    HWND owned = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 20}, c);
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Raising c also raises the window it owns, which ends up directly above c.
    EXPECT_EQ(order(), (std::vector<HWND>{b, topmost, owned, c, a}));
    EXPECT_EQ(GetWindow(owned, GW_OWNER), c);
    EXPECT_EQ(GetParent(owned), c) << "a popup's parent is its owner";
    // For a popup, GetParent gives the owner, while GA_PARENT gives the real parent, which is the
    // desktop.
    EXPECT_EQ(GetAncestor(owned, GA_PARENT), GetDesktopWindow());

    // Children join at the bottom: the first made stays first.
    HWND first = Make(WS_CHILD, RECT{0, 0, 5, 5}, a);
    HWND second = Make(WS_CHILD, RECT{0, 0, 5, 5}, a);
    EXPECT_EQ(GetWindow(a, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    // Children are linked in the order they were made, so the first is found through GW_CHILD and
    // the second comes next after it.
    EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
}

TEST_F(WindowGeometry, CoordinatesMapThroughEveryParent) {
    HWND top = Make(WS_POPUP | WS_BORDER, RECT{100, 50, 400, 300});
    HWND panel = Make(WS_CHILD, RECT{10, 20, 210, 120}, top, WS_EX_CLIENTEDGE);
    HWND inner = Make(WS_CHILD, RECT{5, 6, 25, 26}, panel);
    POINT p{1, 2};
    ClientToScreen(inner, &p);
    // The path is top at 100,50, then its 1-pixel border, the panel at 10,20, the panel's 2-pixel
    // client edge, inner at 5,6, and finally the point 1,2. That gives 119,81.
    EXPECT_EQ(p, (POINT{100 + 1 + 10 + 2 + 5 + 1, 50 + 1 + 20 + 2 + 6 + 2}));
    ScreenToClient(top, &p);
    EXPECT_EQ(p, (POINT{10 + 2 + 5 + 1, 20 + 2 + 6 + 2}));
    POINT points[2] = {{0, 0}, {3, 4}};
    // The return value packs the x and y offset from inner's client area to panel's into its low
    // and high words, here 5 and 6. The offset is added to every point, so 3,4 becomes 8,10.
    const int packed = MapWindowPoints(inner, panel, points, 2);
    EXPECT_EQ(points[1], (POINT{8, 10}));
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(packed)), 5);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(packed)), 6);
    RECT r;
    GetWindowRect(inner, &r);
    // Inner has no frame, so its window rectangle starts at its client origin, 118,79, and is 20
    // by 20.
    EXPECT_EQ(r, (RECT{118, 79, 138, 99}));
    EXPECT_TRUE(IsChild(top, inner));
    EXPECT_FALSE(IsChild(inner, top));
    EXPECT_EQ(GetAncestor(inner, GA_ROOT), top);
}

// A window's place on the screen follows every change of the windows above it, asked for before
// and after each change.
TEST_F(WindowGeometry, ScreenPositionsFollowEveryChangeAbove) {
    HWND top = Make(WS_POPUP | WS_BORDER, RECT{100, 50, 400, 300});
    HWND other = Make(WS_POPUP, RECT{300, 300, 600, 600});
    HWND panel = Make(WS_CHILD, RECT{10, 20, 210, 120}, top, WS_EX_CLIENTEDGE);
    HWND inner = Make(WS_CHILD, RECT{5, 6, 25, 26}, panel);
    const auto originOf = [](HWND window) {
        POINT p{0, 0};
        ClientToScreen(window, &p);
        return p;
    };
    const UINT kKeep = SWP_NOZORDER | SWP_NOACTIVATE;
    struct TStep {
        const char* Name;
        std::function<void()> Change;
        POINT Inner;
    };
    const TStep steps[] = {
        {"made", [] {}, POINT{100 + 1 + 10 + 2 + 5, 50 + 1 + 20 + 2 + 6}},
        {"top moved", [&] { SetWindowPos(top, nullptr, 200, 60, 0, 0, SWP_NOSIZE | kKeep); }, POINT{218, 89}},
        {"panel moved", [&] { MoveWindow(panel, 30, 40, 200, 100, FALSE); }, POINT{238, 109}},
        {"panel's frame gone",
         [&] {
             // The style is written first, and then SWP_FRAMECHANGED asks for the frame to be
             // worked out again under the new style.
             SetWindowLongPtr(panel, GWL_EXSTYLE, 0);
             SetWindowPos(panel, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | kKeep);
         },
         POINT{236, 107}},
        {"panel in another window", [&] { SetParent(panel, other); }, POINT{335, 346}},
        {"inner moved", [&] { SetWindowPos(inner, nullptr, 7, 8, 0, 0, SWP_NOSIZE | kKeep); }, POINT{337, 348}},
        {"the first window gone", [&] { DestroyWindow(top); }, POINT{337, 348}},
    };
    for (const TStep& step : steps) {
        // Asking once before the change means that an answer kept from before it would fail the
        // check that follows.
        originOf(inner);
        step.Change();
        EXPECT_EQ(originOf(inner), step.Inner) << step.Name;
        RECT r;
        GetWindowRect(inner, &r);
        // Inner has no frame, so the top-left of its window rectangle must match its client origin
        // at every step.
        EXPECT_EQ((POINT{r.left, r.top}), step.Inner) << step.Name;
    }
}

TEST_F(WindowGeometry, ShowingAndHiding) {
    HWND top = Make(WS_POPUP | WS_BORDER, RECT{0, 0, 100, 100});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top);
    // The child has WS_VISIBLE, but a window only counts as visible when all its parents are shown
    // too.
    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    EXPECT_EQ(Seen(top, {WM_SIZE, WM_MOVE}), std::vector<UINT>{}) << "a hidden top-level window waits";
    gSeen.clear();
    // ShowWindow returns the earlier visibility, which is false here.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW)) << "was hidden";
    EXPECT_TRUE(IsWindowVisible(child));
    // Activation comes before the frame and background, which are painted at once; the client
    // area waits for WM_PAINT.
    EXPECT_EQ(Seen(top, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                         WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE, WM_PAINT}),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                                 WM_SETFOCUS, WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
    // WM_PAINT only arrives once the queue is pumped, and the parent and the child are each
    // painted once.
    Pump();
    EXPECT_EQ(Count(top, WM_PAINT), 1);
    EXPECT_EQ(Count(child, WM_PAINT), 1);
    EXPECT_EQ(GetActiveWindow(), top) << "shown top-level windows are activated";
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(top));
    // The window is already hidden, so the second call reports false.
    EXPECT_FALSE(ShowWindow(top, SW_HIDE));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "no other window can take the activation";
}

TEST_F(WindowGeometry, MaximisingMinimisingAndRestoring) {
    HWND window = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{50, 60, 350, 260});
    gSeen.clear();
    ShowWindow(window, SW_MAXIMIZE);
    RECT r;
    GetWindowRect(window, &r);
    // The 4-pixel sizing frame of WS_OVERLAPPEDWINDOW reaches 4 pixels past each edge of a 1024 x
    // 728 work area.
    EXPECT_EQ(r, (RECT{-4, -4, 1028, 732})) << "the work area and the sizing frame beyond it";
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(Last(window, WM_SIZE)->WParam, SIZE_MAXIMIZED);
    ShowWindow(window, SW_RESTORE);
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{50, 60, 350, 260}));
    EXPECT_FALSE(IsZoomed(window));
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(window));
    EXPECT_EQ(Last(window, WM_SIZE)->WParam, SIZE_MINIMIZED);
    WINDOWPLACEMENT placement;
    GetWindowPlacement(window, &placement);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // While the window is minimised, the placement keeps the rectangle it had before, which is the
    // one SW_RESTORE brings back.
    EXPECT_EQ(placement.rcNormalPosition, (RECT{50, 60, 350, 260}));
    ShowWindow(window, SW_RESTORE);
    GetWindowRect(window, &r);
    EXPECT_EQ(r, (RECT{50, 60, 350, 260}));
}

TEST_F(WindowGeometry, TheTrackingLimitsBoundASizingFrame) {
    HWND window = Make(WS_POPUP | WS_THICKFRAME | WS_VISIBLE, RECT{0, 0, 300, 200});
    ostest::gOverrides[window] = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_GETMINMAXINFO)
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.y = 60;
        return false;
    };
    SetWindowPos(window, nullptr, 0, 0, 300, 20, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.bottom - r.top, 60);
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, window);
    // The child has no WS_THICKFRAME and no override, so its 3 x 2 size is kept.
    SetWindowPos(child, nullptr, 0, 0, 3, 2, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 3) << "windows without a sizing frame are not limited";
}

TEST_F(WindowGeometry, DestroyingTakesOwnedWindowsAndChildrenAlong) {
    HWND owner = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND owned = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, owner);
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, owner);
    gSeen.clear();
    DestroyWindow(owner);
    // Keeps only the destroy messages, in the order they were seen.
    std::vector<std::pair<HWND, UINT>> order;
    for (const ostest::TSeen& seen : ostest::gSeen)
        if (seen.Message == WM_DESTROY || seen.Message == WM_NCDESTROY)
            order.emplace_back(seen.Window, seen.Message);
    // Owned windows are destroyed completely before their owner. Children get WM_DESTROY after the
    // owner's WM_DESTROY and finish before the owner's WM_NCDESTROY.
    EXPECT_EQ(order, (std::vector<std::pair<HWND, UINT>>{{owned, WM_DESTROY}, {owned, WM_NCDESTROY},
                                                          {owner, WM_DESTROY}, {child, WM_DESTROY},
                                                          {child, WM_NCDESTROY}, {owner, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_FALSE(IsWindow(child));
}

// The owner a window is given later counts as the one given at creation: destroying the former
// owner leaves the window alone, destroying the new one takes it along; and an owner forgets the
// last active popup that is destroyed.
TEST_F(WindowGeometry, DestructionFollowsTheOwnerAsChangedSince) {
    HWND first = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND second = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND moved = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, first);
    HWND kept = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, second);
    EXPECT_EQ(GetWindow(second, GW_ENABLEDPOPUP), kept);
    // Writing GWLP_HWNDPARENT on a popup changes its owner and returns the old owner.
    EXPECT_EQ(reinterpret_cast<HWND>(SetWindowLongPtr(moved, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(second))),
              first);
    EXPECT_EQ(GetWindow(moved, GW_OWNER), second);
    EXPECT_EQ(GetWindow(first, GW_ENABLEDPOPUP), nullptr);
    // Both popups are enabled, and the one made first, moved, is the one returned.
    EXPECT_EQ(GetWindow(second, GW_ENABLEDPOPUP), moved) << "the first made of its popups";
    EnableWindow(moved, FALSE);
    // Once moved is disabled, it is passed over and the next enabled popup is returned.
    EXPECT_EQ(GetWindow(second, GW_ENABLEDPOPUP), kept);
    EnableWindow(moved, TRUE);
    DestroyWindow(first);
    EXPECT_TRUE(IsWindow(moved)) << "no longer owned by the window destroyed";

    SetActiveWindow(moved);
    EXPECT_EQ(GetLastActivePopup(second), moved);
    DestroyWindow(moved);
    // When the last active popup is destroyed, the owner answers with itself.
    EXPECT_EQ(GetLastActivePopup(second), second);
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(kept));
}

LRESULT Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Set by the test to the procedure that SetWindowLongPtr replaced, so that Subclass can forward to
// it.
WNDPROC gOriginal = nullptr;
int gSubclassed = 0;

// Counts WM_USER + 5 and passes every message on unchanged to the original procedure.
LRESULT Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 5)
        ++gSubclassed;
    return CallWindowProc(gOriginal, window, message, wParam, lParam);
}

TEST_F(WindowGeometry, WindowDataAndSubclassing) {
    HWND window = Make(WS_POPUP, RECT{0, 0, 10, 10});
    // SetWindowLongPtr returns the procedure it replaced, which the next line shows is
    // RecordingWindowProc.
    gOriginal = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
    EXPECT_EQ(gOriginal, &ostest::RecordingWindowProc);
    gSubclassed = 0;
    gSeen.clear();
    SendMessage(window, WM_USER + 5, 0, 0);
    EXPECT_EQ(gSubclassed, 1);
    EXPECT_EQ(Seen(window), std::vector<UINT>{WM_USER + 5}) << "passed on to the original procedure";
    SetWindowLongPtr(window, GWLP_USERDATA, 42);
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_USERDATA), 42);
    SetWindowLongPtr(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_BORDER));
    EXPECT_EQ(GetWindowLongPtr(window, GWL_STYLE), static_cast<LONG_PTR>(WS_POPUP | WS_BORDER));
    HWND child = Make(WS_CHILD, RECT{0, 0, 5, 5}, window);
    EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtr(child, GWLP_HWNDPARENT)), window);
    char name[32];
    // The returned length leaves out the terminator: "TRecording" has 10 characters.
    EXPECT_EQ(GetClassName(child, name, sizeof name), 10);
    EXPECT_STREQ(name, "TRecording");
    SetWindowText(window, "Caption");
    EXPECT_EQ(GetWindowTextLength(window), 7);
    // A WS_CHILD window with no parent is refused and no handle is returned.
    EXPECT_EQ(CreateWindowEx(0, "TRecording", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "a child needs a parent";
}

TEST_F(WindowGeometry, FindingTheWindowUnderAPoint) {
    HWND back = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND front = Make(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{10, 10, 50, 50}, back);
    HWND hidden = Make(WS_CHILD, RECT{60, 10, 90, 50}, back);
    HWND see = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, front);
    // Only WM_NCHITTEST is answered, and the answer is HTTRANSPARENT. Every other message returns
    // false and goes on as usual.
    ostest::gOverrides[see] = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        result = HTTRANSPARENT;
        return message == WM_NCHITTEST;
    };
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), front) << "the upper window";
    EXPECT_EQ(WindowFromPoint(POINT{50, 150}), back);
    // The disabled child lies under 20,20, but the point goes to its parent.
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), back) << "a disabled child is passed over";
    EXPECT_EQ(WindowFromPoint(POINT{70, 20}), back) << "a hidden child is passed over";
    // Front has no frame, so the child covers 110..150 on the screen and 120,120 falls on it. Its
    // transparent answer hands the point to front.
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), front) << "a transparent answer passes the point on";
    // No window covers 500,500, so the desktop is returned.
    EXPECT_EQ(WindowFromPoint(POINT{500, 500}), GetDesktopWindow());
    EXPECT_EQ(ChildWindowFromPointEx(back, POINT{20, 20}, CWP_ALL), disabled);
    EXPECT_EQ(ChildWindowFromPointEx(back, POINT{20, 20}, CWP_SKIPDISABLED), back);
    EXPECT_EQ(ChildWindowFromPointEx(back, POINT{70, 20}, CWP_SKIPINVISIBLE), back);
    EXPECT_EQ(ChildWindowFromPointEx(back, POINT{70, 20}, CWP_ALL), hidden);
    // The point lies outside back's 200 x 200 client area, so there is no window to return.
    EXPECT_EQ(ChildWindowFromPoint(back, POINT{300, 300}), nullptr);

    // A window region cuts the window for the pointer too.
    SetWindowRgn(front, CreateRectRgn(50, 50, 200, 200), TRUE);
    // The region is in front's window coordinates, so on the screen it covers 150..300. The point
    // 120,120 is now outside it and falls to back.
    EXPECT_EQ(WindowFromPoint(POINT{120, 120}), back);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(front, copy), SIMPLEREGION);
    RECT box;
    GetRgnBox(copy, &box);
    // The copy keeps the region's window coordinates and is not moved to the screen.
    EXPECT_EQ(box, (RECT{50, 50, 200, 200}));
    DeleteObject(copy);
}

TEST_F(WindowGeometry, ReparentingKeepsThePositionInTheNewParent) {
    HWND a = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND b = Make(WS_POPUP | WS_VISIBLE, RECT{200, 200, 300, 300});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 20, 20}, a);
    EXPECT_EQ(SetParent(child, b), a);
    RECT r;
    GetWindowRect(child, &r);
    // The child keeps its 10,10 in the new parent's client area, which gives 200 + 10 = 210 on the
    // screen.
    EXPECT_EQ(r, (RECT{210, 210, 220, 220}));
    EXPECT_EQ(GetParent(child), b);
    // Making a window its own parent fails and returns nullptr instead of an old parent.
    EXPECT_EQ(SetParent(child, child), nullptr) << "a window cannot be its own parent";
}

} // namespace
