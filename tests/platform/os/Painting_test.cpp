// Painting visible windows: what shows on the screen, update regions and the order of WM_PAINT,
// device contexts clipped by children and siblings, what a window change uncovers, keeps or puts
// back, redrawing on and off, RedrawWindow and printing into a given context.
#include "common/WindowTestSupport.h"

namespace {

using namespace os;
using ostest::gOverrides;
using ostest::gPaintColors;
using ostest::gSeen;
using ostest::kBlue;
using ostest::kGreen;
using ostest::kRed;
using ostest::kWhite;
using ostest::WindowTest;

class Painting : public WindowTest {
protected:
    // A visible popup that paints itself in one colour.
    HWND Painted(RECT bounds, COLORREF color, HWND parent = nullptr, DWORD style = 0) {
        // A parent makes a child window, and no parent makes a popup; pumping lets the first
        // WM_PAINT fill it with the given colour.
        HWND window = Make((parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE | style, bounds, parent);
        gPaintColors[window] = color;
        Pump();
        return window;
    }
    // The update rectangle is in client coordinates, and FALSE keeps the call from erasing the
    // background.
    static RECT UpdateOf(HWND window) {
        RECT r;
        GetUpdateRect(window, &r, FALSE);
        return r;
    }
};

TEST_F(Painting, ShowingPaintsTheFrameAtOnceAndTheClientAreaFromTheQueue) {
    HWND window = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{10, 10, 60, 50});
    EXPECT_EQ(ScreenPixel(10, 10), GetSysColor(COLOR_WINDOWFRAME)) << "the border";
    EXPECT_EQ(ScreenPixel(30, 30), GetSysColor(COLOR_WINDOW)) << "erased with the class brush";
    // A 50 by 40 window minus a 1-pixel border on each side leaves a 48 by 38 client area.
    EXPECT_EQ(UpdateOf(window), (RECT{0, 0, 48, 38})) << "the client area waits for WM_PAINT";
    gPaintColors[window] = kRed;
    Pump();
    EXPECT_EQ(ScreenPixel(30, 30), kRed);
    EXPECT_EQ(ScreenPixel(10, 10), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(ScreenPixel(5, 5), GetSysColor(COLOR_DESKTOP)) << "the desktop around it";
}

TEST_F(Painting, InvalidationReachesChildrenUnlessTheParentClipsThem) {
    struct TCase {
        DWORD ParentStyle;
        bool ChildInvalid;
    };
    // The same check runs without and with WS_CLIPCHILDREN on the parent.
    for (const TCase c : {TCase{0, true}, TCase{WS_CLIPCHILDREN, false}}) {
        HWND parent = Painted(RECT{0, 0, 100, 100}, kRed, nullptr, c.ParentStyle);
        HWND child = Painted(RECT{10, 10, 30, 30}, kGreen, parent);
        InvalidateRect(parent, nullptr, FALSE);
        EXPECT_EQ(GetUpdateRect(child, nullptr, FALSE) != FALSE, c.ChildInvalid) << c.ParentStyle;
        gSeen.clear();
        Pump();
        std::vector<HWND> painted;
        for (const ostest::TSeen& seen : gSeen)
            if (seen.Message == WM_PAINT)
                painted.push_back(seen.Window);
        const std::vector<HWND> expected =
            c.ChildInvalid ? std::vector<HWND>{parent, child} : std::vector<HWND>{parent};
        // The painting order is read from the recorded WM_PAINT messages.
        EXPECT_EQ(painted, expected) << "parents paint before their children";
        // Without clipping, the child repaints after the parent; with it, the parent never covers
        // the child.
        EXPECT_EQ(ScreenPixel(20, 20), kGreen) << "the child ends on top either way";
        DestroyWindow(parent);
    }
}

TEST_F(Painting, BeginPaintClipsToTheUpdateRegion) {
    HWND window = Painted(RECT{0, 0, 100, 100}, kRed);
    // The override below paints blue itself, so this colour only matters if the override is
    // bypassed.
    gPaintColors[window] = kBlue;
    RECT part{10, 20, 30, 40};
    InvalidateRect(window, &part, FALSE);
    PAINTSTRUCT seen;
    // The override fills the whole client area, so the colour of each pixel shows where
    // BeginPaint's clip let drawing through.
    gOverrides[window] = [&seen](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        HDC hdc = BeginPaint(w, &seen);
        RECT all{0, 0, 100, 100};
        HBRUSH blue = CreateSolidBrush(kBlue);
        FillRect(hdc, &all, blue);
        DeleteObject(blue);
        EndPaint(w, &seen);
        return true;
    };
    Pump();
    // rcPaint matches the single rectangle invalidated, and InvalidateRect was told not to erase.
    EXPECT_EQ(seen.rcPaint, part);
    EXPECT_FALSE(seen.fErase);
    EXPECT_EQ(ScreenPixel(15, 25), kBlue);
    EXPECT_EQ(ScreenPixel(5, 25), kRed) << "outside the update region nothing changed";
    // EndPaint validated the region, so nothing is left to update.
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
}

TEST_F(Painting, DeviceContextsLeaveOutChildrenAndSiblingsAsStyled) {
    struct TCase {
        DWORD ParentStyle;
        DWORD ChildStyle;
        COLORREF OverChild;   // after the parent fills its client area
        COLORREF OverSibling; // after the first child fills its client area
    };
    // Parent WS_CLIPCHILDREN keeps the parent's DC off children; child WS_CLIPSIBLINGS keeps a
    // child's DC off overlapping siblings.
    const TCase cases[] = {
        {0, 0, kBlue, kBlue},
        {WS_CLIPCHILDREN, 0, kGreen, kBlue},
        {WS_CLIPCHILDREN, WS_CLIPSIBLINGS, kGreen, kRed},
    };
    for (const TCase& c : cases) {
        HWND parent = Painted(RECT{0, 0, 100, 100}, kWhite, nullptr, c.ParentStyle);
        // The first child spans 10..50 and the second 30..70, so they overlap in 30..50.
        HWND first = Painted(RECT{10, 10, 50, 50}, kGreen, parent, c.ChildStyle);
        HWND second = Painted(RECT{30, 30, 70, 70}, kRed, parent, c.ChildStyle);
        // The second child goes to the top, so it lies above the first in the overlap.
        SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        Pump();
        HDC hdc = GetDC(parent);
        RECT all{0, 0, 100, 100};
        HBRUSH blue = CreateSolidBrush(kBlue);
        FillRect(hdc, &all, blue);
        ReleaseDC(parent, hdc);
        // (15,15) lies in the first child only, so blue shows there only if the parent's DC
        // reaches over children.
        EXPECT_EQ(ScreenPixel(15, 15), c.OverChild) << c.ParentStyle;
        gPaintColors[first] = kBlue;
        InvalidateRect(first, nullptr, FALSE);
        UpdateWindow(first);
        // (40,40) lies in the overlap, so the first child's repaint turns it blue only when its DC
        // does not leave out the sibling above it.
        EXPECT_EQ(ScreenPixel(40, 40), c.OverSibling) << c.ChildStyle;
        DeleteObject(blue);
        DestroyWindow(parent);
    }
}

TEST_F(Painting, MovingAWindowUncoversWhatLayBeneathAndCarriesItsBits) {
    HWND below = Painted(RECT{0, 0, 100, 100}, kRed);
    HWND above = Painted(RECT{50, 50, 150, 150}, kGreen);
    gSeen.clear();
    // The upper window moves from 50..150 to 200..300 across, keeping its size and z-order.
    SetWindowPos(above, nullptr, 200, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The part of the lower window that was covered is its 50..100 square in both directions, in
    // its own client coordinates.
    EXPECT_EQ(UpdateOf(below), (RECT{50, 50, 100, 100})) << "only the uncovered part";
    EXPECT_FALSE(GetUpdateRect(above, nullptr, FALSE)) << "its bits came along";
    EXPECT_EQ(ScreenPixel(210, 60), kGreen);
    // The strip 100..150 lay under the moved window and over no other window, so the desktop fills
    // it at once.
    EXPECT_EQ(ScreenPixel(125, 125), GetSysColor(COLOR_DESKTOP)) << "the desktop is painted at once";
    Pump();
    EXPECT_EQ(Count(above, WM_PAINT), 0);
    EXPECT_EQ(ScreenPixel(75, 75), kRed);
    // Without copying bits the moved window paints anew.
    SetWindowPos(above, nullptr, 250, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    EXPECT_EQ(UpdateOf(above), (RECT{0, 0, 100, 100}));
}

TEST_F(Painting, ResizingRepaintsWhatTheClassAsksFor) {
    WNDCLASS redraw;
    // CS_HREDRAW and CS_VREDRAW make any change of width or height invalidate the whole client
    // area.
    redraw.style = CS_HREDRAW | CS_VREDRAW;
    redraw.lpfnWndProc = ostest::RecordingWindowProc;
    redraw.lpszClassName = "TRedraw";
    ASSERT_NE(RegisterClass(&redraw), 0);
    HWND keeps = Painted(RECT{0, 0, 100, 100}, kRed);
    HWND whole = Make(WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100}, nullptr, 0, "TRedraw");
    Pump();
    // Both windows grow from 100 to 150 wide.
    SetWindowPos(keeps, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(whole, nullptr, 0, 0, 150, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(UpdateOf(keeps), (RECT{100, 0, 150, 100})) << "the new strip only";
    EXPECT_EQ(UpdateOf(whole), (RECT{0, 0, 150, 100})) << "everything";
}

TEST_F(Painting, AnApplicationCanNameTheBitsToKeep) {
    HWND window = Painted(RECT{0, 0, 100, 100}, kRed);
    HDC hdc = GetDC(window);
    RECT corner{0, 0, 10, 10};
    HBRUSH blue = CreateSolidBrush(kBlue);
    // A blue 10 by 10 mark in the top-left corner shows where the kept bits end up.
    FillRect(hdc, &corner, blue);
    ReleaseDC(window, hdc);
    DeleteObject(blue);
    // The client area grows to the left: the old bits belong to its right-hand part now.
    gOverrides[window] = [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        // Only the call with wParam set carries the rectangles that can name bits to keep.
        if (message != WM_NCCALCSIZE || !wParam)
            return false;
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        const RECT fresh = params->rgrc[0];
        // With the new 140 width, the destination is 40..140: the old 100 columns moved to the
        // right-hand end.
        params->rgrc[1] = RECT{fresh.right - 100, fresh.top, fresh.right, fresh.bottom}; // destination
        params->rgrc[2] = RECT{0, 0, 100, 100};                                         // source
        // WVR_VALIDRECTS makes the second and third rectangles apply as destination and source for
        // the copied bits.
        result = WVR_VALIDRECTS;
        return true;
    };
    SetWindowPos(window, nullptr, 0, 0, 140, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The corner at 0..10 is copied 40 to the right, to 40..50.
    EXPECT_EQ(ScreenPixel(45, 5), kBlue) << "the corner moved with the named bits";
    // Only the 40 new columns on the left received no copied bits.
    EXPECT_EQ(UpdateOf(window), (RECT{0, 0, 40, 100}));
}

TEST_F(Painting, RedrawOffKeepsThePictureUntilItIsTurnedOnAndRedrawn) {
    HWND window = Painted(RECT{0, 0, 100, 100}, kRed);
    HWND child = Painted(RECT{10, 10, 40, 40}, kGreen, window);
    // With redraw off for the parent, neither its invalidation nor drawing into its child reaches
    // the screen.
    SendMessage(window, WM_SETREDRAW, FALSE, 0);
    gPaintColors[window] = kBlue;
    gPaintColors[child] = kBlue;
    InvalidateRect(window, nullptr, TRUE);
    HDC hdc = GetDC(child);
    RECT all{0, 0, 30, 30};
    // A brush handle made from a system colour index plus one paints with that system colour.
    FillRect(hdc, &all, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    ReleaseDC(child, hdc);
    gSeen.clear();
    Pump();
    EXPECT_EQ(Count(window, WM_PAINT), 0);
    EXPECT_EQ(ScreenPixel(50, 50), kRed);
    EXPECT_EQ(ScreenPixel(20, 20), kGreen) << "drawing went nowhere";
    SendMessage(window, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(IsWindowVisible(window));
    // RDW_UPDATENOW paints during the call, and RDW_ALLCHILDREN takes the child along.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(Count(window, WM_PAINT), 1) << "painted during the call";
    EXPECT_EQ(Count(child, WM_PAINT), 1);
    EXPECT_EQ(ScreenPixel(50, 50), kBlue);
    EXPECT_EQ(ScreenPixel(20, 20), kBlue);
}

// A window whose update waited while drawing of its parent was off is painted once drawing is on
// again, also after the queue was asked for paint messages in between and had none.
TEST_F(Painting, AnUpdateHeldBackByRedrawOffIsPaintedWhenItIsOnAgain) {
    HWND window = Painted(RECT{0, 0, 100, 100}, kRed);
    HWND child = Painted(RECT{10, 10, 40, 40}, kGreen, window);
    // The child's update is pending before the parent's redraw is turned off.
    InvalidateRect(child, nullptr, TRUE);
    SendMessage(window, WM_SETREDRAW, FALSE, 0);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "nothing shows to paint";
    // A second peek shows that the first empty answer did not drop the pending update.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    SendMessage(window, WM_SETREDRAW, TRUE, 0);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Once redraw is back on, the child's held-back update is the one reported.
    EXPECT_EQ(msg.hwnd, child);
    gSeen.clear();
    Pump();
    EXPECT_EQ(Count(child, WM_PAINT), 1);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    ShowWindow(child, SW_HIDE);
    InvalidateRect(window, nullptr, TRUE);
    Pump();
    // The parent's earlier pump left no update, so any paint message must come from the hidden
    // child.
    InvalidateRect(child, nullptr, TRUE); // hidden: nothing to paint
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // SW_SHOWNA shows the child again without activating it, and its pending update becomes due.
    ShowWindow(child, SW_SHOWNA);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "shown again";
}

TEST_F(Painting, RedrawWindowFlags) {
    HWND window = Painted(RECT{0, 0, 100, 100}, kRed, nullptr, WS_BORDER);
    gSeen.clear();
    // RDW_ERASENOW without RDW_ERASE paints only the frame during the call; WM_PAINT stays queued.
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASENOW);
    EXPECT_EQ(Seen(window, {WM_NCPAINT, WM_ERASEBKGND, WM_PAINT}), (std::vector<UINT>{WM_NCPAINT}))
        << "the frame at once, the client area later (no erase asked)";
    // RDW_VALIDATE clears the update left by the previous call.
    RedrawWindow(window, nullptr, nullptr, RDW_VALIDATE);
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    gSeen.clear();
    PAINTSTRUCT seen;
    gOverrides[window] = [&seen](HWND w, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message != WM_PAINT)
            return false;
        BeginPaint(w, &seen);
        EndPaint(w, &seen);
        return true;
    };
    // RDW_INTERNALPAINT requests a WM_PAINT with nothing invalid, so BeginPaint reports an empty
    // rcPaint.
    RedrawWindow(window, nullptr, nullptr, RDW_INTERNALPAINT);
    Pump();
    EXPECT_EQ(Count(window, WM_PAINT), 1) << "an internal paint without anything invalid";
    EXPECT_EQ(seen.rcPaint, RECT{});
    RECT r{0, 0, 10, 10};
    RedrawWindow(window, &r, nullptr, RDW_INVALIDATE | RDW_ERASE);
    RECT update;
    // Passing TRUE to GetUpdateRect erases at once because RDW_ERASE asked for an erase.
    EXPECT_TRUE(GetUpdateRect(window, &update, TRUE));
    EXPECT_EQ(Count(window, WM_ERASEBKGND), 1) << "asked for, the background is erased at once";
}

TEST_F(Painting, TransparentWindowsPaintAfterTheSiblingsBeneath) {
    HWND parent = Painted(RECT{0, 0, 100, 100}, kWhite, nullptr, WS_CLIPCHILDREN);
    // The transparent child covers 0..50 and is given no paint colour, unlike the red window
    // beneath it at 10..40.
    HWND glass = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, parent, WS_EX_TRANSPARENT);
    HWND below = Painted(RECT{10, 10, 40, 40}, kRed, parent);
    // The glass goes above its red sibling, yet it must paint after it.
    SetWindowPos(glass, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Pump();
    gSeen.clear();
    // Invalidating the window beneath also invalidates the glass, which shows it.
    InvalidateRect(below, nullptr, FALSE);
    EXPECT_TRUE(GetUpdateRect(glass, nullptr, FALSE)) << "it shows what lies beneath, so it paints again";
    InvalidateRect(glass, nullptr, FALSE);
    Pump();
    std::vector<HWND> painted;
    for (const ostest::TSeen& seen : gSeen)
        if (seen.Message == WM_PAINT)
            painted.push_back(seen.Window);
    // WM_PAINT comes to the red window first, though it lies lower in the z-order.
    EXPECT_EQ(painted, (std::vector<HWND>{below, glass}));
    EXPECT_EQ(ScreenPixel(20, 20), kRed) << "a transparent window does not clip its siblings";
    HDC hdc = GetDC(parent);
    RECT all{0, 0, 100, 100};
    HBRUSH blue = CreateSolidBrush(kBlue);
    FillRect(hdc, &all, blue);
    DeleteObject(blue);
    ReleaseDC(parent, hdc);
    // (45,45) lies in the glass but not the red window; the parent's DC still reaches there
    // despite WS_CLIPCHILDREN.
    EXPECT_EQ(ScreenPixel(45, 45), kBlue) << "nor its clipping parent";
    EXPECT_EQ(ScreenPixel(20, 20), kRed);
}

// Frames and backgrounds painted at once come in painting order: a window before its children,
// siblings from the top of the z-order down; a window with nothing to paint hears nothing.
TEST_F(Painting, FramesAndBackgroundsPaintedAtOnceFollowThePaintingOrder) {
    // A 1-pixel border leaves a 120 by 360 client area, filled by 60 rows of 6 pixels each.
    HWND parent = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{0, 0, 122, 362});
    std::vector<HWND> rows;
    for (int i = 0; i < 60; ++i) {
        // Rows 3, 10, 17 and so on get a border, so the frame cases have frames to paint.
        const DWORD border = i % 7 == 3 ? WS_BORDER : 0;
        // Row 40 stays hidden, so it and anything under it must hear nothing.
        const DWORD visible = i == 40 ? 0 : WS_VISIBLE;
        rows.push_back(Make(WS_CHILD | border | visible, RECT{0, 6 * i, 100, 6 * i + 6}, parent));
        // Rows 5, 15, ..., 55 each get a bordered child, giving the order a level below the rows.
        if (i % 10 == 5)
            Make(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{60, 1, 90, 5}, rows.back());
    }
    // The z-order no longer follows the order of making.
    for (size_t i = 0; i < rows.size(); i += 3)
        SetWindowPos(rows[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Pump();
    // Every visible window below the parent, the parent first, each before its children.
    std::vector<HWND> order;
    // A pre-order walk: a window, then its children from the top of the z-order down; an invisible
    // window is skipped with all it holds.
    std::function<void(HWND)> walk = [&](HWND window) {
        if (!IsWindowVisible(window))
            return;
        order.push_back(window);
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            walk(child);
    };
    walk(parent);
    // One pixel past the client area on each side reaches the parent's border.
    const RECT everything{-1, -1, 121, 361};
    // A window over the parent, taken away: what it uncovers is painted at once.
    const UINT kUncover = 0;
    struct TCase {
        const char* Name;
        RECT Area; // in the parent's client area
        UINT Flags;
    };
    for (const TCase c : {
             TCase{"whole", everything, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASENOW},
             TCase{"band", RECT{0, 30, 120, 40}, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW},
             TCase{"frames", everything, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASENOW},
             TCase{"paint", RECT{0, 60, 120, 70}, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW},
             TCase{"uncovered", RECT{10, 100, 110, 250}, kUncover | RDW_ERASE},
         }) {
        // Only the whole case uses the full rectangle, which also covers the parent's frame.
        const bool whole = c.Area == everything;
        RECT area = c.Area;
        // Mapping to screen coordinates lets the area be compared with the screen rectangles of
        // the windows.
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
        HWND cover = nullptr;
        if (!(c.Flags & RDW_INVALIDATE)) {
            // The covering popup is painted before the records are cleared, so only the uncovering
            // is checked.
            cover = Make(WS_POPUP | WS_VISIBLE, area);
            Pump();
        }
        std::vector<std::pair<HWND, UINT>> expected;
        for (HWND window : order) {
            RECT bounds;
            RECT common;
            GetWindowRect(window, &bounds);
            // Only windows that reach into the area can receive anything.
            if (!IntersectRect(&common, &bounds, &area))
                continue;
            const bool framed = (GetWindowLongPtr(window, GWL_STYLE) & WS_BORDER) != 0;
            // The parent's frame lies outside the client area, so it counts only when the whole
            // window is redrawn.
            if (framed && (window != parent || whole))
                expected.emplace_back(window, WM_NCPAINT);
            if (c.Flags & RDW_ERASE)
                expected.emplace_back(window, WM_ERASEBKGND);
        }
        gSeen.clear();
        if (cover)
            SetWindowPos(cover, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        else
            RedrawWindow(parent, whole ? nullptr : &c.Area, nullptr, c.Flags);
        std::vector<std::pair<HWND, UINT>> seen;
        // Only the two kinds of message painted at once are kept; WM_PAINT comes later from the
        // queue.
        for (const ostest::TSeen& message : gSeen)
            if (message.Message == WM_NCPAINT || message.Message == WM_ERASEBKGND)
                seen.emplace_back(message.Window, message.Message);
        EXPECT_EQ(seen, expected) << c.Name;
        // Pumping drains the queued WM_PAINTs before the next case clears the record.
        Pump();
        if (cover)
            DestroyWindow(cover);
    }
}

TEST_F(Painting, SavedBitsComeBackWithoutRepainting) {
    WNDCLASS saving;
    // CS_SAVEBITS keeps the screen under the window while it is shown.
    saving.style = CS_SAVEBITS;
    saving.lpfnWndProc = ostest::RecordingWindowProc;
    saving.lpszClassName = "TSaving";
    ASSERT_NE(RegisterClass(&saving), 0);
    HWND below = Painted(RECT{0, 0, 100, 100}, kRed);
    HWND popup = Make(WS_POPUP, RECT{20, 20, 60, 60}, nullptr, WS_EX_TOOLWINDOW, "TSaving");
    gPaintColors[popup] = kGreen;
    // SW_SHOWNA shows the tool window without activating it.
    ShowWindow(popup, SW_SHOWNA);
    Pump();
    EXPECT_EQ(ScreenPixel(30, 30), kGreen);
    gSeen.clear();
    ShowWindow(popup, SW_HIDE);
    EXPECT_FALSE(GetUpdateRect(below, nullptr, FALSE)) << "the bits under it were put back";
    EXPECT_EQ(ScreenPixel(30, 30), kRed);
    // Once the window beneath changed, its saved bits are worth nothing.
    ShowWindow(popup, SW_SHOWNA);
    Pump();
    // Invalidating the window beneath after the save means the saved bits can no longer be put
    // back.
    InvalidateRect(below, nullptr, FALSE);
    ShowWindow(popup, SW_HIDE);
    EXPECT_TRUE(GetUpdateRect(below, nullptr, FALSE));
}

TEST_F(Painting, AContextOutlivingItsWindowDrawsNowhere) {
    HWND window = Painted(RECT{0, 0, 100, 100}, kRed);
    HDC hdc = GetDC(window);
    DestroyWindow(window);
    // Once the window is destroyed, its context maps to no window.
    EXPECT_EQ(WindowFromDC(hdc), nullptr);
    RECT all{0, 0, 100, 100};
    HBRUSH green = CreateSolidBrush(kGreen);
    FillRect(hdc, &all, green);
    DeleteObject(green);
    EXPECT_EQ(ScreenPixel(50, 50), GetSysColor(COLOR_DESKTOP));
    // The first release succeeds, and a second release of the same handle returns 0.
    EXPECT_EQ(ReleaseDC(nullptr, hdc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, hdc), 0) << "released once";
}

TEST_F(Painting, AnInvertedFrameOnTheScreenComesOffWhenDrawnAgain) {
    HWND window = Painted(RECT{0, 0, 200, 200}, kRed);
    const auto before = screen::CaptureScreen();
    HDC screenDc = GetDC(nullptr);
    HBRUSH brush = CreateSolidBrush(kWhite);
    // PATINVERT XORs the selected brush with the screen, so a white brush turns red (255,0,0) into
    // (0,255,255).
    HGDIOBJ old = SelectObject(screenDc, brush);
    auto frame = [&] {
        PatBlt(screenDc, 50, 50, 6, 100, PATINVERT);
        PatBlt(screenDc, 150, 50, 6, 100, PATINVERT);
    };
    frame();
    // After release the screen DC is fetched again, and the brush has to be selected into the new
    // one.
    ReleaseDC(nullptr, screenDc);
    EXPECT_EQ(ScreenPixel(52, 60), RGB(0, 255, 255)) << "drawn over the window, unclipped";
    screenDc = GetDC(nullptr);
    SelectObject(screenDc, brush);
    // XORing the same pattern a second time restores every pixel it changed.
    frame();
    SelectObject(screenDc, old);
    ReleaseDC(nullptr, screenDc);
    DeleteObject(brush);
    const auto after = screen::CaptureScreen();
    size_t differing = 0;
    // The 300 by 300 area holds the whole 0..200 window and both bars.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            differing += before->Get(x, y) != after->Get(x, y);
    EXPECT_EQ(differing, 0u);
    (void)window;
}

TEST_F(Painting, AParentPaintsItsBackgroundUnderAChildThroughAClippedContext) {
    HWND parent = Painted(RECT{0, 0, 200, 200}, kBlue, nullptr, WS_CLIPCHILDREN);
    HWND child = Painted(RECT{20, 20, 80, 80}, kRed, parent);
    // The override fills the whole client area green on erase and returns 1 to report the
    // background erased.
    gOverrides[parent] = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_ERASEBKGND)
            return false;
        RECT all{0, 0, 200, 200};
        HBRUSH green = CreateSolidBrush(kGreen);
        FillRect(reinterpret_cast<HDC>(wParam), &all, green);
        DeleteObject(green);
        result = 1;
        return true;
    };
    // The parent's context reaches under the child only through a clip region of the child's place.
    HDC hdc = GetDCEx(parent, nullptr, DCX_CACHE);
    // The clip 30..50 lies inside the child at 20..80.
    HRGN clip = CreateRectRgn(30, 30, 50, 50);
    SelectClipRgn(hdc, clip);
    // The erase is sent with that clipped DC, so the override's full fill changes only the clip
    // region.
    SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    SelectClipRgn(hdc, nullptr);
    DeleteObject(clip);
    ReleaseDC(parent, hdc);
    EXPECT_EQ(ScreenPixel(40, 40), kGreen);
    EXPECT_EQ(ScreenPixel(25, 25), kRed) << "outside the clip region the child stays";
    EXPECT_EQ(ScreenPixel(100, 100), kBlue);
    // Repainting the child covers the green square with red again.
    InvalidateRect(child, nullptr, FALSE);
    Pump();
    EXPECT_EQ(ScreenPixel(40, 40), kRed);
}

TEST_F(Painting, AWindowRegionClipsPainting) {
    HWND window = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{0, 0, 100, 100});
    Pump();
    gSeen.clear();
    // With redraw TRUE, setting the region counts as a frame change and repaints the frame.
    SetWindowRgn(window, CreateRectRgn(0, 0, 50, 100), TRUE);
    EXPECT_EQ(Seen(window, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_NCPAINT, WM_WINDOWPOSCHANGED}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_NCPAINT}))
        << "a frame change, and the frame painted anew";
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
    gSeen.clear();
    // With redraw FALSE, no non-client paint is sent.
    SetWindowRgn(window, CreateRectRgn(0, 0, 50, 100), FALSE);
    EXPECT_EQ(Count(window, WM_NCPAINT), 0);
    gPaintColors[window] = kRed;
    InvalidateRect(window, nullptr, FALSE);
    Pump();
    EXPECT_EQ(ScreenPixel(20, 20), kRed);
    // x 70 lies outside the 0..50 region, so the desktop shows there.
    EXPECT_EQ(ScreenPixel(70, 20), GetSysColor(COLOR_DESKTOP)) << "outside the region";
    // The left border at x 0 lies inside the region and is still drawn.
    EXPECT_EQ(ScreenPixel(0, 20), GetSysColor(COLOR_WINDOWFRAME));
}

TEST_F(Painting, PrintingDrawsFrameClientAndChildrenIntoAGivenContext) {
    // The window is created without WS_VISIBLE, so printing must work off the screen; its child is
    // visible.
    HWND window = Make(WS_POPUP | WS_BORDER, RECT{0, 0, 40, 30});
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 20, 20}, window);
    // Returns an override that answers WM_PRINTCLIENT by filling the client area with the given
    // colour on the DC passed in wParam.
    auto print = [](COLORREF color) {
        return [color](HWND w, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            if (message != WM_PRINTCLIENT)
                return false;
            RECT client;
            GetClientRect(w, &client);
            HBRUSH brush = CreateSolidBrush(color);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            DeleteObject(brush);
            result = 0;
            return true;
        };
    };
    gOverrides[window] = print(kRed);
    gOverrides[child] = print(kGreen);
    HDC memory = CreateCompatibleDC(nullptr);
    BITMAPINFO info;
    info.bmiHeader.biWidth = 40;
    // A negative height makes the 40 by 30 bitmap top-down, so row 0 is the top.
    info.bmiHeader.biHeight = -30;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(memory, bitmap);
    EXPECT_TRUE(PrintWindow(window, memory, 0));
    EXPECT_EQ(GetPixel(memory, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
    // (5,5) lies in the client area inside the 1-pixel border.
    EXPECT_EQ(GetPixel(memory, 5, 5), kRed);
    // The child's client position 10..20 becomes 11..21 in window coordinates, so (15,15) is
    // inside it.
    EXPECT_EQ(GetPixel(memory, 15, 15), kGreen) << "the child at its place inside the client area";
    EXPECT_EQ(ScreenPixel(5, 5), GetSysColor(COLOR_DESKTOP)) << "the hidden window stays off the screen";
    DeleteDC(memory);
    DeleteObject(bitmap);
}

} // namespace
