// The tree of visible windows under the desktop: parents, owners and the z-order, where each
// window lies on the screen, which window is under a point, and the queries and conversions that
// read the tree. Rectangle helpers live here too.
#include "os/Windowing.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

// Class key and name under which the desktop's class is registered.
constexpr const char* kDesktopClass = "#32769";

LRESULT DesktopProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND || message == WM_NCPAINT)
        return 1; // the desktop is painted as soon as it shows
    return DefWindowProc(window, message, wParam, lParam);
}

// Sets the error and returns FALSE, for one-line failure returns.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

TWindowState& Windows() { return Ctx().Windows; }

// A window without a shape takes its whole rect. The point is relative to the window's top-left
// corner, not its client area.
bool ShapeContains(const TWindowRecord& record, POINT windowPoint) {
    return !record.Shape || record.Shape->Contains(windowPoint.x, windowPoint.y);
}

// Half-open test: the right and bottom edges lie outside.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Skipped(const std::vector<HWND>& skip, HWND window) {
    return std::find(skip.begin(), skip.end(), window) != skip.end();
}

// The child of `record` under the screen point, nullptr when none (lock held).
TWindowRecord* ChildAt(TWindowState& windows, TWindowRecord& record, POINT p, const std::vector<HWND>& skip) {
    for (HWND child : record.Children) {
        TWindowRecord* c = FindRecord(windows, child);
        if (!c || !(c->Style & WS_VISIBLE) || Skipped(skip, child))
            continue;
        const RECT r = ScreenWindowRect(windows, *c);
        if (!Contains(r, p) || !ShapeContains(*c, POINT{p.x - r.left, p.y - r.top}))
            continue;
        return c;
    }
    return nullptr;
}

// Appends all descendants in depth-first pre-order, leaving out the record itself. A child without
// a record is still listed.
void CollectDescendants(TWindowState& windows, const TWindowRecord& record, std::vector<HWND>& out) {
    for (HWND child : record.Children) {
        out.push_back(child);
        if (const TWindowRecord* c = FindRecord(windows, child))
            CollectDescendants(windows, *c, out);
    }
}

} // namespace

// ---- Internal --------------------------------------------------------------------------------------

HWND DesktopLocked(TWindowState& windows) {
    // The desktop is created on first use, under the caller's lock.
    if (windows.Desktop)
        return windows.Desktop;
    // The screen must exist before its virtual rect is copied into the desktop's bounds.
    EnsureScreen(windows);
    // The desktop class is registered once and shared with any later desktop record.
    if (!windows.Classes.count(kDesktopClass)) {
        TWindowClass& entry = windows.Classes[kDesktopClass];
        entry.Name = kDesktopClass;
        entry.Atom = windows.NextAtom++;
        entry.Info.lpfnWndProc = DesktopProc;
    }
    // Window handles come from a counter that advances by 2. The handle's integer value is the key
    // in windows.Windows.
    HWND desktop = reinterpret_cast<HWND>(windows.NextWindow);
    windows.NextWindow += 2;
    TWindowRecord& record = windows.Windows[reinterpret_cast<uintptr_t>(desktop)];
    record.Handle = desktop;
    record.ClassKey = kDesktopClass;
    record.Proc = DesktopProc;
    // The desktop is visible from the start, so IsShowing reaches it and stops.
    record.Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    record.Bounds = windows.Screen.Virtual;
    // The client area covers the whole virtual screen, with no frame.
    record.Client = RECT{0, 0, record.Bounds.right - record.Bounds.left, record.Bounds.bottom - record.Bounds.top};
    NoteGeometryChange(windows);
    // Marked as sent, so the desktop never receives the first WM_SIZE and WM_MOVE pair.
    record.SizeMoveSent = true;
    ++windows.Classes[kDesktopClass].WindowCount;
    windows.Desktop = desktop;
    return desktop;
}

bool IsTopLevel(const TWindowState& windows, const TWindowRecord& record) {
    // The null check keeps windows without a tree parent from counting as top-level before the
    // desktop exists.
    return record.TreeParent == windows.Desktop && record.TreeParent != nullptr;
}

bool IsShowing(TWindowState& windows, const TWindowRecord& record) {
    const TWindowRecord* r = &record;
    // Walks up the parents. Any hidden or message-only window, a missing tree parent, or a parent
    // without a record means not showing. Reaching the desktop means showing; the desktop's own
    // bits are never checked.
    while (r) {
        if (r->Handle == windows.Desktop)
            return true;
        if (!(r->Style & WS_VISIBLE) || r->MessageOnly || !r->TreeParent)
            return false;
        r = FindRecord(windows, r->TreeParent);
    }
    return false;
}

// Screen position of the client area's top-left. Top-level bounds are already in screen
// coordinates, so the base is (0,0); deeper windows add their parent's origin.
POINT ScreenClientOrigin(TWindowState& windows, const TWindowRecord& record) {
    if (record.Handle == windows.Desktop)
        return POINT{0, 0};
    // The cached origin is reused while windows.GeometryChanges equals the count recorded with it.
    if (record.OriginAt == windows.GeometryChanges)
        return record.Origin;
    POINT base{0, 0};
    if (record.TreeParent && record.TreeParent != windows.Desktop)
        if (const TWindowRecord* parent = FindRecord(windows, record.TreeParent))
            base = ScreenClientOrigin(windows, *parent);
    // Example: parent client origin (100,50), child Bounds.left 10 and Client.left 2 give x = 112.
    record.Origin =
        POINT{base.x + record.Bounds.left + record.Client.left, base.y + record.Bounds.top + record.Client.top};
    record.OriginAt = windows.GeometryChanges;
    return record.Origin;
}

RECT ScreenWindowRect(TWindowState& windows, const TWindowRecord& record) {
    if (record.Handle == windows.Desktop)
        return windows.Screen.Virtual;
    const POINT client = ScreenClientOrigin(windows, record);
    // The window's corner is its client origin moved back by the client inset, with the window's
    // size taken from Bounds.
    const LONG left = client.x - record.Client.left, top = client.y - record.Client.top;
    return RECT{left, top, left + record.Bounds.right - record.Bounds.left,
                top + record.Bounds.bottom - record.Bounds.top};
}

RECT ScreenClientRect(TWindowState& windows, const TWindowRecord& record) {
    if (record.Handle == windows.Desktop)
        return windows.Screen.Virtual;
    const POINT client = ScreenClientOrigin(windows, record);
    return RECT{client.x, client.y, client.x + record.Client.right - record.Client.left,
                client.y + record.Client.bottom - record.Client.top};
}

// Climbs to the ancestor directly under the desktop. Returns null for the desktop, for null, and
// when a parent record is missing on the way. A window whose chain ends without reaching the
// desktop returns the last window reached.
TWindowRecord* TopLevelOf(TWindowState& windows, TWindowRecord* record) {
    while (record && record->TreeParent && record->TreeParent != windows.Desktop)
        record = FindRecord(windows, record->TreeParent);
    return record && record->Handle != windows.Desktop ? record : nullptr;
}

// Strict test: a window is not its own descendant. Walks TreeParent links, whatever the style.
bool IsDescendant(TWindowState& windows, HWND ancestor, HWND window) {
    const TWindowRecord* r = FindRecord(windows, window);
    while (r && r->TreeParent) {
        if (r->TreeParent == ancestor)
            return true;
        r = FindRecord(windows, r->TreeParent);
    }
    return false;
}

// Removes the window from its parent's child list only. TreeParent is left as it is for the caller
// to set.
void Unlink(TWindowState& windows, TWindowRecord& record) {
    if (TWindowRecord* parent = FindRecord(windows, record.TreeParent))
        std::erase(parent->Children, record.Handle);
}

// Moves the window from its old owner's Owned list to the new one's. The new owner's list is kept
// sorted by handle value, which lower_bound depends on. An owner without a record is stored but
// has no list.
void SetOwner(TWindowState& windows, TWindowRecord& record, HWND owner) {
    if (record.Owner == owner)
        return;
    if (TWindowRecord* old = FindRecord(windows, record.Owner))
        std::erase(old->Owned, record.Handle);
    record.Owner = owner;
    TWindowRecord* added = FindRecord(windows, owner);
    if (!added)
        return;
    // In handle order, as a walk of every window would meet them.
    std::vector<HWND>& owned = added->Owned;
    const auto byValue = [](HWND a, HWND b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); };
    owned.insert(std::lower_bound(owned.begin(), owned.end(), record.Handle, byValue), record.Handle);
}

// The popup records the owner as a back-reference, once per owner. A popup that is replaced keeps
// its own back-reference.
void SetLastActivePopup(TWindowState& windows, TWindowRecord& owner, HWND popup) {
    if (owner.LastActivePopup == popup)
        return;
    owner.LastActivePopup = popup;
    if (TWindowRecord* record = FindRecord(windows, popup))
        if (std::find(record->ActivePopupOf.begin(), record->ActivePopupOf.end(), owner.Handle) ==
            record->ActivePopupOf.end())
            record->ActivePopupOf.push_back(owner.Handle);
}

// Children lists go top to bottom. Among top-level windows, the topmost ones form a group at the
// front; for child windows, everything counts as one group.
void LinkAfter(TWindowState& windows, TWindowRecord& record, HWND insertAfter) {
    TWindowRecord* parent = FindRecord(windows, record.TreeParent);
    if (!parent)
        return;
    // Called whether or not the position actually changes.
    NotePaintChange(windows);
    std::vector<HWND>& list = parent->Children;
    std::erase(list, record.Handle);
    const bool topLevel = IsTopLevel(windows, record);
    // Only top-level windows gain or lose WS_EX_TOPMOST through HWND_TOPMOST and HWND_NOTOPMOST.
    if (topLevel && insertAfter == HWND_TOPMOST)
        record.ExStyle |= WS_EX_TOPMOST;
    else if (topLevel && insertAfter == HWND_NOTOPMOST)
        record.ExStyle &= ~WS_EX_TOPMOST;
    const bool topmost = topLevel && (record.ExStyle & WS_EX_TOPMOST);
    auto isTopmost = [&](HWND h) {
        const TWindowRecord* r = FindRecord(windows, h);
        return topLevel && r && (r->ExStyle & WS_EX_TOPMOST);
    };
    // The top-most windows come first; a window stays inside its own group.
    const auto groupEnd = std::find_if_not(list.begin(), list.end(), isTopmost);
    const auto groupStart = topmost ? list.begin() : groupEnd;
    const auto groupStop = topmost ? groupEnd : list.end();
    auto where = groupStart;
    // Placement rules: HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST go to the top of the group.
    // HWND_BOTTOM goes to its end. A sibling in the same group means just below it. A topmost
    // sibling of a non-topmost window means the top of the non-topmost group. Any other known
    // sibling means the end of the group. An unknown handle means the top. Example: with
    // [T1,T2,N1,N2], non-topmost N3 after T1 becomes [T1,T2,N3,N1,N2].
    if (insertAfter == HWND_BOTTOM) {
        where = groupStop;
    } else if (insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST && insertAfter != HWND_NOTOPMOST) {
        const auto sibling = std::find(groupStart, groupStop, insertAfter);
        if (sibling != groupStop)
            where = sibling + 1;
        else if (std::find(list.begin(), list.end(), insertAfter) != list.end() && !topmost &&
                 isTopmost(insertAfter))
            where = groupStart;
        else if (std::find(list.begin(), list.end(), insertAfter) != list.end())
            where = groupStop;
    }
    list.insert(where, record.Handle);
}

// Returns null for points outside every monitor. The desktop is returned when no top-level window
// is there, unless the desktop is skipped.
HWND WindowAtPoint(TWindowState& windows, POINT p, const std::vector<HWND>& skip) {
    TWindowRecord* desktop = FindRecord(windows, DesktopLocked(windows));
    if (!MonitorArea(windows.Screen).Contains(p.x, p.y))
        return nullptr;
    TWindowRecord* found = ChildAt(windows, *desktop, p, skip);
    if (!found)
        return Skipped(skip, desktop->Handle) ? nullptr : desktop->Handle;
    for (;;) {
        // A point on a window's frame, outside its client rect, stops the descent at that window.
        if (!Contains(ScreenClientRect(windows, *found), p))
            return found->Handle;
        // Skipped windows are passed over at every level, not just at the top.
        TWindowRecord* child = ChildAt(windows, *found, p, skip);
        if (!child || (child->Style & WS_DISABLED))
            return found->Handle; // a disabled child's mouse input goes to its parent
        found = child;
    }
}

// ---- Tree queries ----------------------------------------------------------------------------------

HWND GetDesktopWindow() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return DesktopLocked(windows);
}

HWND GetParent(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // A child answers its tree parent, a popup its owner, and any other window null.
    if (record->Style & WS_CHILD)
        return record->TreeParent;
    return (record->Style & WS_POPUP) ? record->Owner : nullptr;
}

HWND GetAncestor(HWND window, UINT flags) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TWindowRecord* record = FindRecord(windows, window);
    if (!record || record->Handle == windows.Desktop)
        return nullptr;
    switch (flags) {
    // GA_PARENT gives the raw tree parent, so a top-level window answers the desktop.
    case GA_PARENT: return record->TreeParent;
    case GA_ROOT: {
        TWindowRecord* top = TopLevelOf(windows, record);
        // A window with no top-level ancestor found answers itself.
        return top ? top->Handle : window;
    }
    case GA_ROOTOWNER: {
        TWindowRecord* top = TopLevelOf(windows, record);
        if (!top)
            return window;
        // Follows owner links from the top-level ancestor until an owner has no record.
        while (TWindowRecord* owner = FindRecord(windows, top->Owner))
            top = owner;
        return top->Handle;
    }
    default: return nullptr;
    }
}

HWND GetWindow(HWND window, UINT relation) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (relation == GW_CHILD)
        return record->Children.empty() ? nullptr : record->Children.front();
    if (relation == GW_OWNER)
        return record->Owner;
    if (relation == GW_ENABLEDPOPUP) {
        // The first visible, enabled owned window in handle order, which is the order SetOwner
        // keeps.
        for (HWND owned : record->Owned)
            if (const TWindowRecord* other = FindRecord(windows, owned);
                other && (other->Style & WS_VISIBLE) && !(other->Style & WS_DISABLED))
                return owned;
        return nullptr;
    }
    // Sibling relations need a parent record; a window without one has no siblings.
    const TWindowRecord* parent = FindRecord(windows, record->TreeParent);
    if (!parent)
        return nullptr;
    const std::vector<HWND>& list = parent->Children;
    const auto it = std::find(list.begin(), list.end(), window);
    switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    // GW_HWNDNEXT is the sibling just below the window, and null at the bottom or when the window
    // is not in its parent's list.
    case GW_HWNDNEXT: return it == list.end() || it + 1 == list.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == list.begin() || it == list.end() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND window) {
    // A null window stands for the desktop, which gives the topmost top-level window.
    if (!window)
        window = GetDesktopWindow();
    return GetWindow(window, GW_CHILD);
}

BOOL IsChild(HWND parent, HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* r = FindRecord(windows, window);
    // Climbs only through WS_CHILD windows. The first ancestor that is not a child ends the walk,
    // so a top-level window is never a child of the desktop unless it has WS_CHILD.
    while (r && (r->Style & WS_CHILD) && r->TreeParent) {
        if (r->TreeParent == parent)
            return TRUE;
        r = FindRecord(windows, r->TreeParent);
    }
    return FALSE;
}

HWND GetLastActivePopup(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return nullptr;
    const TWindowRecord* popup = FindRecord(windows, record->LastActivePopup);
    // The last active popup is answered only while it is still owned by the window, visible and
    // enabled; otherwise the window itself is.
    if (popup && popup->Owner == window && (popup->Style & WS_VISIBLE) && !(popup->Style & WS_DISABLED))
        return popup->Handle;
    return window;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    // Collected under the lock and called back after it is released, so the callback can use the
    // other functions here. Windows destroyed in the meantime are skipped.
    std::vector<HWND> list;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        if (!parent)
            parent = DesktopLocked(windows);
        const TWindowRecord* record = FindRecord(windows, parent);
        if (!record)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        CollectDescendants(windows, *record, list);
    }
    for (HWND child : list)
        if (IsWindow(child) && !proc(child, param))
            break;
    // Returns TRUE even when the callback stopped the enumeration.
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
    if (!proc)
        return FALSE;
    std::vector<HWND> list;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        // Only the top-level windows, topmost first.
        list = FindRecord(windows, DesktopLocked(windows))->Children;
    }
    for (HWND window : list)
        if (IsWindow(window) && !proc(window, param))
            return FALSE;
    return TRUE;
}

HWND WindowFromPoint(POINT point) {
    std::vector<HWND> skip;
    // Each round adds one window to the skip list and looks again. After 64 rounds without an
    // answer the result is null.
    for (int round = 0; round < 64; ++round) {
        HWND found = nullptr;
        HWND desktop = nullptr;
        {
            TWindowState& windows = Windows();
            std::lock_guard lock(windows.Lock);
            // The calling thread is claimed as the GUI thread before the tree is read.
            ClaimGuiThread(windows);
            desktop = DesktopLocked(windows);
            found = WindowAtPoint(windows, point, skip);
            // Disabled top-level windows are not answered: look below them.
            const TWindowRecord* record = FindRecord(windows, found);
            if (record && (record->Style & WS_DISABLED) && found != desktop) {
                skip.push_back(found);
                // `continue` leaves the locked block, so the lock is released before the next
                // round.
                continue;
            }
        }
        if (!found || found == desktop)
            return found;
        // Sent without the lock held. The point is cut to 16 bits per coordinate. HTTRANSPARENT
        // passes the point to whatever lies below.
        if (SendInternal(found, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))) !=
            HTTRANSPARENT)
            return found;
        skip.push_back(found);
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TWindowRecord* record = FindRecord(windows, parent);
    if (!record)
        return nullptr;
    const RECT client = ScreenClientRect(windows, *record);
    const POINT origin = ScreenClientOrigin(windows, *record);
    // The point is given in the parent's client coordinates and turned into screen coordinates.
    const POINT p{point.x + origin.x, point.y + origin.y};
    // Returns null outside the parent's client area, and the parent itself when no child there
    // matches.
    if (!Contains(client, p))
        return nullptr;
    for (HWND child : record->Children) {
        const TWindowRecord* c = FindRecord(windows, child);
        // Without skip flags, hidden, disabled and transparent children are all found.
        if (!c || ((flags & CWP_SKIPINVISIBLE) && !(c->Style & WS_VISIBLE)) ||
            ((flags & CWP_SKIPDISABLED) && (c->Style & WS_DISABLED)) ||
            ((flags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)))
            continue;
        const RECT r = ScreenWindowRect(windows, *c);
        if (Contains(r, p) && ShapeContains(*c, POINT{p.x - r.left, p.y - r.top}))
            return child;
    }
    return parent;
}

// CWP_ALL sets no skip flags.
HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

// ---- Geometry queries -----------------------------------------------------------------------------

BOOL GetWindowRect(HWND window, RECT* rect) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // A null window stands for the desktop.
    if (!window)
        window = DesktopLocked(windows);
    const TWindowRecord* record = FindRecord(windows, window);
    // A null rect pointer is reported as an invalid window handle.
    if (!record || !rect)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    *rect = record->Handle == windows.Desktop ? windows.Screen.Monitors.front().Bounds
                                              : ScreenWindowRect(windows, *record);
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record || !rect)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // For the desktop, the size of the first monitor is reported.
    if (record->Handle == windows.Desktop) {
        const RECT primary = windows.Screen.Monitors.front().Bounds;
        *rect = RECT{0, 0, primary.right - primary.left, primary.bottom - primary.top};
    } else {
        *rect = RECT{0, 0, record->Client.right - record->Client.left, record->Client.bottom - record->Client.top};
    }
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record || !point)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Adds the client origin for ClientToScreen and subtracts it for ScreenToClient.
    const POINT origin = ScreenClientOrigin(windows, *record);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record || !point)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    const POINT origin = ScreenClientOrigin(windows, *record);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // A null window stands for the screen, whose origin is (0,0).
    POINT a{0, 0}, b{0, 0};
    if (from) {
        const TWindowRecord* record = FindRecord(windows, from);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        a = ScreenClientOrigin(windows, *record);
    }
    if (to) {
        const TWindowRecord* record = FindRecord(windows, to);
        if (!record) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        b = ScreenClientOrigin(windows, *record);
    }
    // Example: from-origin (100,50) and to-origin (20,10) give dx 80, dy 40. The return value
    // packs dx in its low word and dy in its high word.
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL IsWindowVisible(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    // IsShowing is used, so a visible window under a hidden ancestor reports FALSE.
    return record && IsShowing(windows, *record) ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    // Only the window's own WS_DISABLED bit counts; disabled ancestors do not.
    return record && !(record->Style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) { return (static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)) & WS_MINIMIZE) ? TRUE : FALSE; }

BOOL IsZoomed(HWND window) { return (static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)) & WS_MAXIMIZE) ? TRUE : FALSE; }

// ---- Class data ---------------------------------------------------------------------------------------

int GetClassName(HWND window, char* buffer, int maxCount) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record || !buffer || maxCount <= 0) {
        SetLastError(record ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const auto it = windows.Classes.find(record->ClassKey);
    // A window whose class is not registered reports its class key as its name.
    const std::string name = it == windows.Classes.end() ? record->ClassKey : it->second.Name;
    // Truncated to leave room for the terminator. For example, "Button" with maxCount 4 gives
    // "But" and returns 3.
    const size_t count = std::min(name.size(), static_cast<size_t>(maxCount - 1));
    std::memcpy(buffer, name.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

ULONG_PTR GetClassLongPtr(HWND window, int index) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const auto it = windows.Classes.find(record->ClassKey);
    if (it == windows.Classes.end())
        return 0;
    const WNDCLASS& info = it->second.Info;
    switch (index) {
    case GCL_STYLE: return info.style;
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(info.hbrBackground);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(info.hCursor);
    case GCLP_HICON:
    // Both icon indices share the single hIcon field.
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(info.hIcon);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(info.lpfnWndProc);
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
}

ULONG_PTR SetClassLongPtr(HWND window, int index, LONG_PTR value) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const auto it = windows.Classes.find(record->ClassKey);
    if (it == windows.Classes.end())
        return 0;
    // The change is made to the class itself, so every window of that class sees it.
    WNDCLASS& info = it->second.Info;
    ULONG_PTR previous = 0;
    switch (index) {
    case GCL_STYLE:
        previous = info.style;
        info.style = static_cast<UINT>(value);
        break;
    case GCLP_HBRBACKGROUND:
        previous = reinterpret_cast<ULONG_PTR>(info.hbrBackground);
        info.hbrBackground = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        previous = reinterpret_cast<ULONG_PTR>(info.hCursor);
        info.hCursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
    case GCLP_HICONSM:
        previous = reinterpret_cast<ULONG_PTR>(info.hIcon);
        info.hIcon = reinterpret_cast<HICON>(value);
        break;
    // Indices it does not handle, GCLP_WNDPROC included, set ERROR_INVALID_INDEX and change
    // nothing.
    default: SetLastError(ERROR_INVALID_INDEX); return 0;
    }
    return previous;
}

// Asks the window itself, so the answer is whatever its procedure returns for WM_GETTEXTLENGTH.
int GetWindowTextLength(HWND window) { return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0)); }

// ---- Rectangles ---------------------------------------------------------------------------------------

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dest, const RECT* src) {
    if (!dest || !src)
        return FALSE;
    *dest = *src;
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect)
        return FALSE;
    // A negative dx or dy shrinks the rect on both sides.
    rect->left -= dx;
    rect->right += dx;
    rect->top -= dy;
    rect->bottom += dy;
    return TRUE;
}

// A null pointer counts as empty.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b)
        return FALSE;
    // Example: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}. A result with no area zeroes dest and
    // returns FALSE.
    const RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                 std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        *dest = RECT{};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
    if (!dest || !a || !b)
        return FALSE;
    // Empty inputs count for nothing. When both are empty, dest is zeroed and FALSE is returned.
    if (IsRectEmpty(a)) {
        *dest = IsRectEmpty(b) ? RECT{} : *b;
    } else if (IsRectEmpty(b)) {
        *dest = *a;
    } else {
        *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                     std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(dest) ? FALSE : TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b ? TRUE : FALSE; }

// Half-open: a point on the right or bottom edge is outside.
BOOL PtInRect(const RECT* rect, POINT point) { return rect && Contains(*rect, point) ? TRUE : FALSE; }

} // namespace os
