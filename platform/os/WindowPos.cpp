// Moving, sizing, restacking, showing and hiding windows, minimising and maximising them, changing
// parents, the enabled state and window regions. Every change works out which pixels change hands:
// a moved window carries its bits along where it can, everything else that comes to light becomes
// invalid and gets its frame and background painted at once.
#include "os/Windowing.h"

#include "os/Context_Internal.h"
#include "os/Input.h"
#include "os/LastError.h"
#include "os/Painting.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

using gdi::TRegion;

// Shorthand for TRegion::Combine, where mode is an RGN_ operation such as RGN_AND or RGN_OR.
TRegion Combine(const TRegion& a, const TRegion& b, int mode) { return TRegion::Combine(a, b, mode); }

// Records the error for GetLastError and returns FALSE, so that a failing path can be written as a
// single return statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Bounding box of two rectangles in which an empty rectangle (zero or negative width or height)
// counts for nothing. For example, {0,0,0,0} and {10,10,20,20} give {10,10,20,20} rather than
// {0,0,20,20}. When both are empty, b is returned as it is.
RECT UnionOf(const RECT& a, const RECT& b) {
    if (a.right <= a.left || a.bottom <= a.top)
        return b;
    if (b.right <= b.left || b.bottom <= b.top)
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Shifts r by d. This is how parent-client coordinates become screen coordinates: d is the
// parent's client origin.
RECT Offset(RECT r, POINT d) {
    r.left += d.x;
    r.right += d.x;
    r.top += d.y;
    r.bottom += d.y;
    return r;
}

// Appends the window and then all of its descendants in depth-first pre-order, so out[0] is the
// window itself. A handle with no record is still appended but adds no children.
void Subtree(TWindowState& windows, HWND window, std::vector<HWND>& out) {
    out.push_back(window);
    if (const TWindowRecord* r = FindRecord(windows, window))
        for (HWND child : r->Children)
            Subtree(windows, child, out);
}

// Pixels that keep their content at a new place: `Dest` in screen coordinates, coming from Dest
// moved back by `Delta`.
struct TCarry {
    TRegion Dest;
    // A destination point p gets the pixel that was at p minus Delta.
    POINT Delta;
};

// Copies every carried region on the screen surface in two passes that use the same run order:
// first all source runs are read into one buffer, then all destination runs are written from it.
// Region coordinates are screen coordinates and become surface coordinates by subtracting
// Screen.Virtual.left and top.
void CopyCarried(TScreenState& screen, const std::vector<TCarry>& carries) {
    gdi::TSurface& surface = *screen.Surface;
    const int width = surface.Width(), height = surface.Height();
    // 32-bit rows are copied a run at a time; other surfaces a pixel at a time.
    const bool rows = surface.Format() == gdi::EPixelFormat::Bgra32;
    // Each band holds x edges in pairs [Xs[i], Xs[i+1]), and each pair is one run. f receives it
    // in surface coordinates with its length. For example, with Virtual.left = -100, the run 0..50
    // on row 0 arrives as x = 100, n = 50.
    auto forEachRun = [&](const TCarry& carry, auto&& f) {
        for (const TRegion::TBand& band : carry.Dest.Bands())
            for (int y = band.Top; y < band.Bottom; ++y)
                for (size_t i = 0; i + 1 < band.Xs.size(); i += 2)
                    f(band.Xs[i] - screen.Virtual.left, y - screen.Virtual.top, band.Xs[i + 1] - band.Xs[i]);
    };
    // The part [from, to) of a run of n pixels at x that lies on the surface.
    auto clip = [&](int x, int n, int& from, int& to) {
        // Example: x = -5, n = 20 on a surface 10 wide gives from = 5 and to = clamp(15, 5, 20) =
        // 15, so run pixels 5..14 land on surface columns 0..9. A run starting at or past the
        // right edge gets to == from and copies nothing.
        from = std::clamp(-x, 0, n);
        to = std::clamp(width - x, from, n);
    };
    // Every run is read before any is written: a carry may land where another one comes from. The
    // runs are read into the screen's scratch buffer, kept from one move to the next: a fresh buffer
    // of a window's size each time costs fresh pages.
    std::vector<uint32_t>& line = screen.CarryScratch;
    // clear() keeps the buffer's capacity, which is why the scratch buffer is reused.
    line.clear();
    // Offset in line of each carry's first run, so the write pass can find where that carry's
    // pixels begin.
    std::vector<size_t> starts;
    for (const TCarry& carry : carries) {
        starts.push_back(line.size());
        forEachRun(carry, [&](int x, int y, int n) {
            const size_t at = line.size();
            // The whole run is reserved even when its source row or columns lie off the surface.
            // This keeps every run at the offset the write pass expects. Unread pixels stay 0.
            line.resize(at + static_cast<size_t>(n), 0);
            // Source position of the run's first pixel: the destination moved back by the carry's
            // delta.
            const int sx = x - carry.Delta.x, sy = y - carry.Delta.y;
            if (sy < 0 || sy >= height)
                return;
            int from = 0, to = 0;
            clip(sx, n, from, to);
            uint32_t* out = line.data() + at;
            // Bgra32 rows are contiguous 32-bit pixels, so the on-surface part is copied with one
            // memcpy from column sx + from.
            if (rows && to > from)
                std::memcpy(out + from, reinterpret_cast<const uint32_t*>(surface.Row(sy)) + sx + from,
                            sizeof(uint32_t) * static_cast<size_t>(to - from));
            else
                for (int i = from; i < to; ++i)
                    out[i] = surface.Get(sx + i, sy);
        });
    }
    // Write pass: it walks the runs in the same order as the read pass, so `in` advances exactly
    // as `line` grew.
    for (size_t c = 0; c < carries.size(); ++c) {
        const uint32_t* in = line.data() + starts[c];
        forEachRun(carries[c], [&](int x, int y, int n) {
            // `in` advances before the row check, so a destination row that falls off the surface
            // still consumes its run.
            const uint32_t* run = in;
            in += n;
            if (y < 0 || y >= height)
                return;
            int from = 0, to = 0;
            clip(x, n, from, to);
            if (rows && to > from)
                std::memcpy(reinterpret_cast<uint32_t*>(surface.Row(y)) + x + from, run + from,
                            sizeof(uint32_t) * static_cast<size_t>(to - from));
            else
                for (int i = from; i < to; ++i)
                    surface.Set(x + i, y, run[i]);
        });
    }
}

// Per-pixel copy of a width by height block. Each pixel is copied only if both its source and
// destination lie inside their surfaces, and the rest are skipped. A zero or negative width or
// height copies nothing.
void CopyPixels(gdi::TSurface& to, POINT toOrigin, const gdi::TSurface& from, POINT fromOrigin, int width, int height) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int fx = fromOrigin.x + x, fy = fromOrigin.y + y, tx = toOrigin.x + x, ty = toOrigin.y + y;
            if (fx >= 0 && fy >= 0 && fx < from.Width() && fy < from.Height() && tx >= 0 && ty >= 0 &&
                tx < to.Width() && ty < to.Height())
                to.Set(tx, ty, from.Get(fx, fy));
        }
}

// What a window looked like before a change, for working out what the change exposed.
struct TGeometry {
    RECT Window;  // screen
    RECT Client;  // screen
    // Whether IsShowing held: the window and every ancestor up to the desktop were visible.
    bool Showing = false;
};

// Snapshot of the window's screen window rect, screen client rect and showing state. Taken before
// and after a change, it gives the deltas ApplyExposure uses.
TGeometry GeometryOf(TWindowState& windows, const TWindowRecord& record) {
    return TGeometry{ScreenWindowRect(windows, record), ScreenClientRect(windows, record), IsShowing(windows, record)};
}

// True if the window's class has any of the given style bits. A class key with no registered class
// counts as having none.
bool ClassHas(TWindowState& windows, const TWindowRecord& record, UINT style) {
    const auto it = windows.Classes.find(record.ClassKey);
    return it != windows.Classes.end() && (it->second.Info.style & style);
}

// Brings the windows owned by `owner` (and theirs) right above it (lock held).
void RaiseOwned(TWindowState& windows, TWindowRecord& owner) {
    // Only the desktop's direct children are searched, so only top-level windows owned by `owner`
    // are raised.
    std::vector<HWND> owned;
    if (const TWindowRecord* desktop = FindRecord(windows, windows.Desktop))
        for (HWND top : desktop->Children)
            if (const TWindowRecord* r = FindRecord(windows, top); r && r->Owner == owner.Handle)
                owned.push_back(top);
    // Each owned window is linked at HWND_TOP, the top of its own z-order group, going from the
    // last to the first. Then its own owned windows are raised above it. The result is owned[0]
    // and its owned windows on top, then owned[1] and its owned windows, and so on: the earlier
    // order is kept, and each group sits directly above its owner.
    HWND after = HWND_TOP;
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        TWindowRecord* r = FindRecord(windows, *it);
        LinkAfter(windows, *r, after);
        RaiseOwned(windows, *r);
    }
}

// Takes the change's effect on the screen: moves what can be kept, invalidates what came to light
// (lock held). `validRects` are the destination and source of the client bits an application named
// in WM_NCCALCSIZE (parent coordinates), when it did.
void ApplyExposure(TWindowState& windows, HWND window, const TGeometry& old, const RECT& area,
                   const std::map<HWND, TRegion>& before, UINT flags, bool sized, const RECT* validRects,
                   std::vector<HWND>& touched) {
    // Callers pass a window whose record exists under the held lock; the record is used without a
    // check.
    TWindowRecord* record = FindRecord(windows, window);
    const TGeometry now = GeometryOf(windows, *record);
    // `before` was taken by the caller before the change; `after` is the same area's pixel
    // ownership now.
    std::map<HWND, TRegion> after = PixelOwners(windows, area);
    // `kept` goes to ExposeChanges together with `after`. For windows outside the moved subtree it
    // keeps their earlier pixels. For the window and its descendants it holds only the carried
    // pixels, or nothing.
    std::map<HWND, TRegion> kept = before;
    std::vector<HWND> subtree;
    Subtree(windows, window, subtree);
    std::vector<TCarry> carries;
    // Bits are carried only when the window was showing both before and after, and SWP_NOCOPYBITS
    // is not set. Hiding, showing and reparenting repaint everything that came to light.
    const bool copy = old.Showing && now.Showing && !(flags & SWP_NOCOPYBITS);
    const POINT windowDelta{now.Window.left - old.Window.left, now.Window.top - old.Window.top};
    // The two deltas differ when the frame changes. For example, a window moved right by 10 whose
    // left border grows by 2 has windowDelta (10,0) and clientDelta (12,0).
    const POINT clientDelta{now.Client.left - old.Client.left, now.Client.top - old.Client.top};
    for (HWND h : subtree) {
        TRegion carried;
        const auto was = before.find(h);
        const auto is = after.find(h);
        if (copy && was != before.end() && is != after.end()) {
            // Descendants move with their parent's client area, so their earlier pixels are
            // shifted by clientDelta and limited to what they own now.
            if (h != window) {
                TRegion moved = was->second;
                moved.Offset(clientDelta.x, clientDelta.y);
                carried = Combine(moved, is->second, RGN_AND);
                if (!carried.IsEmpty())
                    carries.push_back({carried, clientDelta});
            } else if (!sized && !(flags & SWP_FRAMECHANGED)) {
                // A plain move of an unresized window with the same frame carries its whole
                // earlier region, frame included, by windowDelta.
                TRegion moved = was->second;
                moved.Offset(windowDelta.x, windowDelta.y);
                carried = Combine(moved, is->second, RGN_AND);
                if (!carried.IsEmpty())
                    carries.push_back({carried, windowDelta});
            } else if (validRects) {
                // validRects[0] receives the bits of validRects[1] (screen coordinates).
                const RECT& dest = validRects[0];
                const RECT& source = validRects[1];
                // Example: dest {0,0,100,100} and source {10,0,110,100} give delta (-10,0). Only
                // earlier pixels inside the source, landing inside the dest, still owned and
                // inside the new client area are carried.
                const POINT delta{dest.left - source.left, dest.top - source.top};
                TRegion moved = Combine(was->second, TRegion(source), RGN_AND);
                moved.Offset(delta.x, delta.y);
                carried = Combine(Combine(moved, TRegion(dest), RGN_AND), is->second, RGN_AND);
                carried = Combine(carried, TRegion(now.Client), RGN_AND);
                if (!carried.IsEmpty())
                    carries.push_back({carried, delta});
            } else {
                // A class with CS_HREDRAW whose client width changed, or with CS_VREDRAW whose
                // client height changed, carries nothing, so the whole window is invalidated.
                const bool redraw =
                    (ClassHas(windows, *record, CS_HREDRAW) && now.Client.right - now.Client.left != old.Client.right - old.Client.left) ||
                    (ClassHas(windows, *record, CS_VREDRAW) && now.Client.bottom - now.Client.top != old.Client.bottom - old.Client.top);
                if (!redraw) {
                    // Otherwise only the old client area is carried, by clientDelta and clipped to
                    // the new client area. The frame is always left to be painted again.
                    TRegion moved = Combine(was->second, TRegion(old.Client), RGN_AND);
                    moved.Offset(clientDelta.x, clientDelta.y);
                    carried = Combine(Combine(moved, TRegion(now.Client), RGN_AND), is->second, RGN_AND);
                    if (!carried.IsEmpty())
                        carries.push_back({carried, clientDelta});
                }
            }
        }
        // With nothing carried the window drops out of `kept`, so every pixel it owns in `after`
        // counts as exposed.
        if (carried.IsEmpty())
            kept.erase(h);
        else
            kept[h] = std::move(carried);
    }
    // The copy happens before exposure, so pixels carried onto ground that other windows give up
    // are already in place when those windows are painted.
    if (!carries.empty())
        CopyCarried(windows.Screen, carries);
    // Bits saved under a window that now hides come back instead of being painted again.
    if (windows.SavedBits && windows.SavedBits->Window == window && !now.Showing && old.Showing) {
        // The slot is emptied whether or not its pixels are used, so saved bits serve a single
        // hide at most.
        TSavedBits saved = std::move(*windows.SavedBits);
        windows.SavedBits.reset();
        // Used only if nothing has invalidated them since they were saved and the window hides
        // from exactly the rect it was saved for.
        if (saved.Valid && saved.Area == old.Window) {
            const POINT origin = ToSurface(windows.Screen, POINT{saved.Area.left, saved.Area.top});
            CopyPixels(*windows.Screen.Surface, origin, *saved.Pixels, POINT{0, 0}, saved.Pixels->Width(),
                       saved.Pixels->Height());
            // Pixels inside the restored rect that now belong to windows outside the hidden
            // subtree are added to those windows' kept regions. As a result, they are not
            // invalidated or painted again.
            const TRegion restored(saved.Area);
            for (auto& [h, region] : after)
                if (std::find(subtree.begin(), subtree.end(), h) == subtree.end())
                    kept[h] = Combine(kept.count(h) ? kept[h] : TRegion(), Combine(region, restored, RGN_AND), RGN_OR);
        }
    }
    // `touched` gathers the windows that got invalid areas; the caller paints them once the lock
    // is released.
    ExposeChanges(windows, kept, after, &touched);
    ScreenChanged(windows);
}

// Saves what lies under a window of a CS_SAVEBITS class that is about to show (lock held).
void SaveBitsUnder(TWindowState& windows, const TWindowRecord& record) {
    // Only top-level windows of a CS_SAVEBITS class save what lies under them.
    if (!IsTopLevel(windows, record) || !ClassHas(windows, record, CS_SAVEBITS))
        return;
    const RECT r = ScreenWindowRect(windows, record);
    // At least 1x1, so a window with zero width or height still gets a surface to save into.
    auto pixels = gdi::TSurface::Create(std::max<LONG>(r.right - r.left, 1), std::max<LONG>(r.bottom - r.top, 1),
                                        gdi::EPixelFormat::Bgra32);
    // If creation fails, nothing is saved and any earlier saved bits stay as they are.
    if (!pixels)
        return;
    CopyPixels(*pixels, POINT{0, 0}, *windows.Screen.Surface, ToSurface(windows.Screen, POINT{r.left, r.top}),
               pixels->Width(), pixels->Height());
    // There is one saved-bits slot per window state, and saving for a window replaces whatever it
    // held.
    windows.SavedBits = TSavedBits{record.Handle, r, pixels, true};
}

// Sends WM_SIZE and then WM_MOVE with the window's current state. The values are copied under the
// lock and the messages go out after it is released, as every function here does around
// SendInternal.
void SendSizeMove(HWND window) {
    DWORD style = 0;
    RECT bounds, client;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            return;
        // Marked before sending, so ShowWindow sends this pair only the first time.
        record->SizeMoveSent = true;
        style = record->Style;
        bounds = record->Bounds;
        client = record->Client;
    }
    // WS_MINIMIZE takes precedence over WS_MAXIMIZE when both bits are set.
    const WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendInternal(window, WM_SIZE, kind,
                 MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
    // Bounds are in parent-client coordinates and Client is relative to Bounds, so the sum is the
    // client origin in the parent. For example, Bounds.left 100 and Client.left 4 give x = 104.
    // Each coordinate is cut to 16 bits for the lParam.
    SendInternal(window, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(bounds.left + client.left), static_cast<WORD>(bounds.top + client.top)));
}

} // namespace

// ---- SetWindowPos -------------------------------------------------------------------------------------

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    TWindowState& windows = Ctx().Windows;
    WINDOWPOS pos;
    bool topLevel = false;
    RECT oldBounds, oldClient;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        // The desktop's position is fixed, so it cannot be moved.
        if (!record || window == windows.Desktop)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        topLevel = IsTopLevel(windows, *record);
        oldBounds = record->Bounds;
        oldClient = record->Client;
        // Missing values are filled from the current bounds, so the sized and moved tests below
        // see no change for them.
        if (flags & SWP_NOMOVE) {
            x = record->Bounds.left;
            y = record->Bounds.top;
        }
        if (flags & SWP_NOSIZE) {
            width = record->Bounds.right - record->Bounds.left;
            height = record->Bounds.bottom - record->Bounds.top;
        }
        const bool visible = (record->Style & WS_VISIBLE) != 0;
        // Show or hide requests that would change nothing are dropped. This way an already visible
        // window does not save bits again or count as a paint change, and the flags reported later
        // describe what actually happened.
        if ((flags & SWP_SHOWWINDOW) && visible)
            flags &= ~SWP_SHOWWINDOW;
        if ((flags & SWP_HIDEWINDOW) && !visible)
            flags &= ~SWP_HIDEWINDOW;
        // A window with no tree parent has no sibling list to be restacked in.
        if (!record->TreeParent)
            flags |= SWP_NOZORDER;
    }
    // Negative sizes are clamped to 0 before WM_WINDOWPOSCHANGING, which may rewrite any field of
    // pos, flags included.
    pos = WINDOWPOS{window, insertAfter, x, y, std::max(width, 0), std::max(height, 0), flags};
    if (!(flags & SWP_NOSENDCHANGING))
        SendInternal(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The WM_WINDOWPOSCHANGING handler may have destroyed the window.
    if (!IsWindow(window))
        return FALSE;
    // Clamped again in case the handler wrote negative sizes.
    pos.cx = std::max(pos.cx, 0);
    pos.cy = std::max(pos.cy, 0);
    const RECT newBounds{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    // Both `sized` and `moved` are judged on pos after the handler, against the bounds read before
    // it ran.
    const bool sized = pos.cx != oldBounds.right - oldBounds.left || pos.cy != oldBounds.bottom - oldBounds.top;
    const bool moved = pos.x != oldBounds.left || pos.y != oldBounds.top;
    // By default the client rect keeps its earlier insets from the window's top-left, in parent
    // coordinates. WM_NCCALCSIZE replaces it when the size or frame changes.
    RECT newClient{pos.x + oldClient.left, pos.y + oldClient.top, pos.x + oldClient.right, pos.y + oldClient.bottom};
    RECT validRects[2];
    bool hasValidRects = false;
    // In parent coordinates: rgrc[0] is the new window rect going in and the new client rect
    // coming out, rgrc[1] is the old window rect, and rgrc[2] is the old client rect.
    if (sized || (pos.flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS params;
        params.rgrc[0] = newBounds;
        params.rgrc[1] = oldBounds;
        params.rgrc[2] = RECT{oldBounds.left + oldClient.left, oldBounds.top + oldClient.top,
                              oldBounds.left + oldClient.right, oldBounds.top + oldClient.bottom};
        params.lppos = &pos;
        const LRESULT answer = SendInternal(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
        newClient = params.rgrc[0];
        if (answer & WVR_VALIDRECTS) {
            // In the window's own new and old coordinates of the parent's client area.
            validRects[0] = params.rgrc[1];
            validRects[1] = params.rgrc[2];
            hasValidRects = true;
        }
    }
    std::vector<HWND> touched;
    bool becameShown = false, becameHidden = false;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        // The lock was released while messages ran, so the window may have been destroyed
        // meanwhile.
        if (!record)
            return FALSE;
        const TGeometry old = GeometryOf(windows, *record);
        const TWindowRecord* parent = FindRecord(windows, record->TreeParent);
        // A window without a parent record uses origin (0,0) and counts as not showing.
        const POINT parentOrigin = parent ? ScreenClientOrigin(windows, *parent) : POINT{0, 0};
        const bool parentShowing = parent && IsShowing(windows, *parent);
        // The window will be on screen after the change if its parent is showing, it is not being
        // hidden, and it is visible or being shown.
        const bool willShow = parentShowing && !(pos.flags & SWP_HIDEWINDOW) &&
                              ((record->Style & WS_VISIBLE) || (pos.flags & SWP_SHOWWINDOW));
        // Old and new window rects in screen coordinates. Only this area can change hands on a
        // plain move or resize.
        RECT area = UnionOf(old.Window, Offset(newBounds, parentOrigin));
        // Restacking a top-level window can also move its owned windows, so the whole virtual
        // screen is examined.
        if (topLevel && !(pos.flags & SWP_NOZORDER)) // owned windows may move in the z-order too
            area = windows.Screen.Virtual;
        const bool exposes = (old.Showing || willShow) && !(pos.flags & SWP_NOREDRAW);
        // The snapshot must be taken before Bounds, Client, style or z-order change below.
        const std::map<HWND, TRegion> before = exposes ? PixelOwners(windows, area) : std::map<HWND, TRegion>{};

        record->Bounds = newBounds;
        const LONG w = pos.cx, h = pos.cy;
        // The client rect becomes relative to the new window rect and is clamped inside it. For
        // example, with w = 100, a client left 5 pixels outside becomes 0 and a right edge at 120
        // becomes 100.
        RECT client{std::clamp<LONG>(newClient.left - pos.x, 0, w), std::clamp<LONG>(newClient.top - pos.y, 0, h),
                    std::clamp<LONG>(newClient.right - pos.x, 0, w), std::clamp<LONG>(newClient.bottom - pos.y, 0, h)};
        // The clamps can leave right below left, so the rect is made empty rather than inverted.
        client.right = std::max(client.right, client.left);
        client.bottom = std::max(client.bottom, client.top);
        record->Client = client;
        // Comes before any geometry is read back, because ScreenClientOrigin reuses a cached
        // origin while windows.GeometryChanges stays the same.
        NoteGeometryChange(windows);
        if (pos.flags & SWP_SHOWWINDOW) {
            record->Style |= WS_VISIBLE;
            NotePaintChange(windows);
            // The screen still shows the old pixels here, because exposure runs further down, so
            // the bits saved are the ones under the window.
            if (willShow)
                SaveBitsUnder(windows, *record);
        }
        if (pos.flags & SWP_HIDEWINDOW)
            record->Style &= ~WS_VISIBLE;
        if (!(pos.flags & SWP_NOZORDER)) {
            LinkAfter(windows, *record, pos.hwndInsertAfter);
            // Owned windows follow only when the window goes to the top or becomes topmost, not
            // when it is put below a sibling or at the bottom.
            if (topLevel && !(pos.flags & SWP_NOOWNERZORDER) &&
                (pos.hwndInsertAfter == HWND_TOP || pos.hwndInsertAfter == HWND_TOPMOST))
                RaiseOwned(windows, *record);
        }
        const TGeometry now = GeometryOf(windows, *record);
        becameShown = !old.Showing && now.Showing;
        becameHidden = old.Showing && !now.Showing;
        // Saved bits stop being valid once anything changes on screen other than the saving
        // window's own rect. Their pixels would no longer match what lies beneath.
        if (windows.SavedBits && windows.SavedBits->Area != now.Window && windows.SavedBits->Area != old.Window &&
            (moved || sized || becameShown || becameHidden || !(pos.flags & SWP_NOZORDER)))
            windows.SavedBits->Valid = false;
        if (exposes) {
            RECT valid[2];
            if (hasValidRects) {
                // validRects are in the parent's client coordinates; ApplyExposure works in screen
                // coordinates.
                valid[0] = Offset(validRects[0], parentOrigin);
                valid[1] = Offset(validRects[1], parentOrigin);
            }
            ApplyExposure(windows, window, old, area, before, pos.flags, sized, hasValidRects ? valid : nullptr,
                          touched);
        }
        RebindWindowDCs(windows);
        NoteArrival(windows);
    }
    // Waiters are woken only after the lock is released, so they can take it at once.
    windows.Arrived.notify_all();
    if (becameHidden)
        ForgetWindowInput(window, false);
    // Only a top-level window that has just come on screen is activated, and only without
    // SWP_NOACTIVATE.
    if (becameShown && topLevel && !(pos.flags & SWP_NOACTIVATE))
        ActivateWindow(window, false);
    // SWP_DEFERERASE leaves the invalidated windows unpainted for now.
    if (!(pos.flags & SWP_DEFERERASE))
        SyncPaint(touched);
    // WM_WINDOWPOSCHANGED reports SWP_NOSIZE or SWP_NOMOVE whenever nothing changed, even if the
    // caller asked for a size or move.
    if (!sized)
        pos.flags |= SWP_NOSIZE;
    if (!moved)
        pos.flags |= SWP_NOMOVE;
    SendInternal(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // Without repaint the move sets SWP_NOREDRAW, so ApplyExposure is skipped entirely.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window) {
    // Restacks only: with SWP_NOMOVE and SWP_NOSIZE, the zeros are replaced by the current bounds.
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// ---- ShowWindow -----------------------------------------------------------------------------------------

BOOL ShowWindow(HWND window, int command) {
    TWindowState& windows = Ctx().Windows;
    DWORD style = 0;
    bool topLevel = false;
    bool sizeMoveSent = false;
    RECT bounds, normal;
    bool hasNormal = false;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        // The desktop cannot be shown or hidden.
        if (!record || window == windows.Desktop)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        style = record->Style;
        topLevel = IsTopLevel(windows, *record);
        bounds = record->Bounds;
        normal = record->NormalBounds;
        hasNormal = record->HasNormalBounds;
    }
    const bool wasVisible = (style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
        // Returns the earlier visibility, so hiding a hidden window returns FALSE and sends
        // nothing.
        if (!wasVisible)
            return FALSE;
        SendInternal(window, WM_SHOWWINDOW, FALSE, 0);
        SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    UINT flags = SWP_SHOWWINDOW;
    // Child windows are never activated by ShowWindow.
    if (command == SW_SHOWNA || command == SW_SHOWNOACTIVATE || command == SW_SHOWMINNOACTIVE || !topLevel)
        flags |= SWP_NOACTIVATE;
    // A window that is not activated is also not restacked, so the HWND_TOP passed below has no
    // effect.
    if (flags & SWP_NOACTIVATE)
        flags |= SWP_NOZORDER;
    // WM_SHOWWINDOW is sent only when the window goes from hidden to visible.
    if (!wasVisible)
        SendInternal(window, WM_SHOWWINDOW, TRUE, 0);
    RECT target = bounds;
    DWORD newStyle = style;
    const bool minimise = command == SW_SHOWMINIMIZED || command == SW_MINIMIZE || command == SW_SHOWMINNOACTIVE;
    const bool maximise = command == SW_SHOWMAXIMIZED;
    const bool restore = command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWNOACTIVATE ||
                         command == SW_SHOWDEFAULT;
    // The normal rect is saved only when leaving the normal state. A minimise after a maximise
    // therefore keeps the rect from before the maximise.
    if ((minimise || maximise) && !(style & (WS_MINIMIZE | WS_MAXIMIZE)) ) {
        normal = bounds;
        hasNormal = true;
    }
    if (minimise && !(style & WS_MINIMIZE)) {
        newStyle = (newStyle | WS_MINIMIZE) & ~WS_MAXIMIZE;
        // A minimised window is placed at -32000,-32000 with the system's minimised size.
        target = RECT{-32000, -32000, -32000 + GetSystemMetrics(SM_CXMINIMIZED), -32000 + GetSystemMetrics(SM_CYMINIMIZED)};
        flags &= ~SWP_NOACTIVATE;
    } else if (maximise && !(style & WS_MAXIMIZE)) {
        newStyle = (newStyle | WS_MAXIMIZE) & ~WS_MINIMIZE;
        MINMAXINFO info;
        // Defaults are filled in first, then the window may change them in WM_GETMINMAXINFO; the
        // maximised rect comes from ptMaxPosition and ptMaxSize.
        DefGetMinMaxInfo(window, &info);
        SendInternal(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        target = RECT{info.ptMaxPosition.x, info.ptMaxPosition.y, info.ptMaxPosition.x + info.ptMaxSize.x,
                      info.ptMaxPosition.y + info.ptMaxSize.y};
    } else if (restore && (style & (WS_MINIMIZE | WS_MAXIMIZE)) && hasNormal) {
        newStyle &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        target = normal;
    }
    // A change of minimised or maximised state adds SWP_FRAMECHANGED, so WM_NCCALCSIZE is sent
    // even when the size is the same.
    const bool changedState = newStyle != style;
    {
        std::lock_guard lock(windows.Lock);
        if (TWindowRecord* record = FindRecord(windows, window)) {
            // Everything but WS_VISIBLE is written here. Visibility is left to SWP_SHOWWINDOW so
            // that SetWindowPos can see the window become shown.
            record->Style = (newStyle & ~WS_VISIBLE) | (record->Style & WS_VISIBLE);
            record->NormalBounds = normal;
            record->HasNormalBounds = hasNormal;
        }
    }
    SetWindowPos(window, HWND_TOP, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 flags | (changedState ? SWP_FRAMECHANGED : 0u));
    {
        std::lock_guard lock(windows.Lock);
        if (const TWindowRecord* record = FindRecord(windows, window))
            sizeMoveSent = record->SizeMoveSent;
    }
    // The first ShowWindow of a window that has never had them sends WM_SIZE and WM_MOVE after
    // positioning it.
    if (!sizeMoveSent)
        SendSizeMove(window);
    if (minimise && topLevel) {
        // A minimised window gives up the activation to the next window.
        HWND active = GetActiveWindow();
        // Only when the minimised window is the active one is its input dropped.
        if (active == window)
            ForgetWindowInput(window, false);
    }
    // Returns whether the window was visible before the call, not whether it is now.
    return wasVisible ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    if (!placement)
        return Fail(ERROR_INVALID_PARAMETER);
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    placement->flags = 0;
    // The window's own WS_VISIBLE bit decides SW_HIDE. A visible window under a hidden parent
    // still reports its min, max or normal state.
    placement->showCmd = !(record->Style & WS_VISIBLE) ? SW_HIDE
                         : (record->Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                         : (record->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                         : SW_SHOWNORMAL;
    // Minimised and maximised positions are always reported as (-1,-1).
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    // The stored normal rect is reported only while the window is minimised or maximised and has
    // one; otherwise the current bounds are.
    placement->rcNormalPosition =
        (record->Style & (WS_MINIMIZE | WS_MAXIMIZE)) && record->HasNormalBounds ? record->NormalBounds : record->Bounds;
    return TRUE;
}

BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    if (!placement)
        return Fail(ERROR_INVALID_PARAMETER);
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
    const RECT& r = placement->rcNormalPosition;
    // A minimised or maximised window keeps its bounds and only stores the new normal rect for a
    // later restore. A normal window is moved to it at once.
    if (style & (WS_MINIMIZE | WS_MAXIMIZE)) {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        if (TWindowRecord* record = FindRecord(windows, window)) {
            record->NormalBounds = r;
            record->HasNormalBounds = true;
        }
    } else {
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // ShowWindow runs for every command except SW_HIDE on a window that is already hidden.
    if (placement->showCmd != SW_HIDE || (style & WS_VISIBLE))
        ShowWindow(window, static_cast<int>(placement->showCmd));
    return TRUE;
}

// ---- Parents, enabled state, regions ---------------------------------------------------------------------

HWND SetParent(HWND window, HWND newParent) {
    TWindowState& windows = Ctx().Windows;
    HWND oldParent = nullptr;
    std::vector<HWND> touched;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        // Creates the desktop if it does not exist yet, so a null new parent always has something
        // to resolve to.
        HWND desktop = DesktopLocked(windows);
        if (!newParent)
            newParent = desktop;
        // Rejected when the window is unknown or is the desktop, when the new parent is unknown,
        // or when the new parent is the window itself or one of its descendants, since that would
        // make a cycle in the tree.
        if (!record || window == desktop || !FindRecord(windows, newParent) || newParent == window ||
            IsDescendant(windows, window, newParent)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        oldParent = record->TreeParent;
        const TGeometry old = GeometryOf(windows, *record);
        // A move to another parent can land anywhere, so the whole virtual screen is snapshotted.
        const RECT area = windows.Screen.Virtual;
        const auto before = PixelOwners(windows, area);
        Unlink(windows, *record);
        record->TreeParent = newParent;
        NoteGeometryChange(windows);
        // Parent stays null for windows placed directly under the desktop, while TreeParent always
        // names the desktop handle.
        record->Parent = newParent == windows.Desktop ? nullptr : newParent;
        record->MessageOnly = false;
        // The window goes to the top of its new siblings.
        LinkAfter(windows, *record, HWND_TOP);
        // Reporting the old state as not showing, with SWP_NOCOPYBITS, means nothing is carried.
        // Everything the window now owns, and everything it uncovered, is invalidated.
        ApplyExposure(windows, window, TGeometry{old.Window, old.Client, false}, area, before, SWP_NOCOPYBITS, true,
                      nullptr, touched);
        RebindWindowDCs(windows);
    }
    SyncPaint(touched);
    // If the old parent was the desktop, the desktop handle is returned.
    return oldParent == GetDesktopWindow() ? GetDesktopWindow() : oldParent;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    TWindowState& windows = Ctx().Windows;
    bool wasDisabled = false;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        wasDisabled = (record->Style & WS_DISABLED) != 0;
        // If the state already matches, the earlier disabled state is returned without sending any
        // messages.
        if (wasDisabled == !enable)
            return wasDisabled ? TRUE : FALSE;
    }
    if (!enable) {
        // Before the window is disabled, modal states end, focus held by the window or any of its
        // descendants is dropped, and capture held by the window is released.
        SendInternal(window, WM_CANCELMODE, 0, 0);
        HWND focus = GetFocus();
        {
            TWindowState& w = Ctx().Windows;
            std::lock_guard lock(w.Lock);
            // Uses IsDescendant, which is strict, so the window itself is checked separately.
            if (focus && (focus == window || IsDescendant(w, window, focus)))
                focus = window;
            else
                focus = nullptr;
        }
        if (focus)
            SetFocus(nullptr);
        if (HWND capture = GetCapture(); capture == window)
            ReleaseCapture();
    }
    {
        std::lock_guard lock(windows.Lock);
        if (TWindowRecord* record = FindRecord(windows, window)) {
            if (enable)
                record->Style &= ~WS_DISABLED;
            else
                record->Style |= WS_DISABLED;
        }
    }
    // WM_ENABLE goes out after the style bit has changed.
    SendInternal(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    // Returns TRUE if the window was disabled before the call.
    return wasDisabled ? TRUE : FALSE;
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
    std::shared_ptr<const TRegion> shape;
    // A null region clears the shape, so the whole window rect becomes the window again.
    if (region) {
        auto object = gdi::Context().Find<gdi::TGdiRegion>(region, gdi::EObjectKind::Region);
        if (!object) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        // The shape is a copy of the region, so the handle can be deleted below while the window
        // keeps its shape.
        shape = std::make_shared<const TRegion>(object->Region);
    }
    TWindowState& windows = Ctx().Windows;
    std::vector<HWND> touched;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        const TGeometry old = GeometryOf(windows, *record);
        // A shape lies within the window rect, so only that rect can change hands. Without redraw,
        // or when the window is not showing, nothing is snapshotted.
        const auto before = redraw && old.Showing ? PixelOwners(windows, old.Window) : std::map<HWND, TRegion>{};
        record->Shape = shape;
        // Redrawn, the window paints itself anew in its new shape and what it gave up comes to light.
        if (redraw && old.Showing)
            ApplyExposure(windows, window, old, old.Window, before, SWP_NOCOPYBITS, false, nullptr, touched);
        RebindWindowDCs(windows);
    }
    // On success the window takes the region handle and deletes it. The caller must not use it
    // afterwards.
    if (region)
        DeleteObject(region);
    // The frame changes as far as the window is concerned.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOREDRAW);
    if (redraw)
        SyncPaint(touched);
    return 1;
}

int GetWindowRgn(HWND window, HRGN region) {
    auto object = gdi::Context().Find<gdi::TGdiRegion>(region, gdi::EObjectKind::Region);
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    // A window without a shape, or a handle that is not a region, gives ERROR and leaves the
    // region untouched.
    if (!record || !object || !record->Shape)
        return ERROR;
    // The caller's region receives a copy of the shape in window coordinates, and its kind is
    // returned.
    object->Region = *record->Shape;
    return object->Region.Kind();
}

} // namespace os
