// Update regions and the painting messages: invalidating and validating, the synchronous frame and
// background painting after a window changed, BeginPaint and EndPaint, device contexts of windows
// and of the screen, RedrawWindow and UpdateWindow, and the order in which WM_PAINT comes.
#include "os/Painting.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Windowing.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace os {

namespace {

using gdi::TRegion;

TRegion Combine(const TRegion& a, const TRegion& b, int mode) { return TRegion::Combine(a, b, mode); }

// Sets the thread's last error and returns FALSE, so failing paths can return in one statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

HRGN MakeRegionHandle(const TRegion& region) {
    // A real region handle is made through the public call, and then its object's region is
    // overwritten. If the object is not found, the handle stays an empty region. The caller owns
    // the handle and deletes it.
    HRGN handle = CreateRectRgn(0, 0, 0, 0);
    if (auto object = gdi::Context().Find<gdi::TGdiRegion>(handle, gdi::EObjectKind::Region))
        object->Region = region;
    return handle;
}

std::shared_ptr<gdi::TGdiRegion> RegionObject(HRGN region) {
    return gdi::Context().Find<gdi::TGdiRegion>(region, gdi::EObjectKind::Region);
}

// The window's update region, or its client part, in screen coordinates (lock held).
TRegion UpdateOnScreen(TWindowState& windows, const TWindowRecord& record, bool clientOnly) {
    // Update is kept relative to the window rectangle's top-left, so it is shifted by the screen
    // window rect; clientOnly then keeps only the part inside the screen client rect.
    TRegion update = record.Update;
    const RECT r = ScreenWindowRect(windows, record);
    update.Offset(r.left, r.top);
    if (clientOnly)
        update = Combine(update, TRegion(ScreenClientRect(windows, record)), RGN_AND);
    return update;
}

bool NeedsPaint(TWindowState& windows, const TWindowRecord& record) {
    // A window needs WM_PAINT when it has an update region or a pending internal paint, is not
    // being destroyed, and is showing.
    return (!record.Update.IsEmpty() || record.InternalPaint) && !record.Destroying && IsShowing(windows, record);
}

HWND FirstToPaint(TWindowState& windows, const TWindowRecord& record, HWND filter) {
    // The search is depth-first. A hidden window other than the desktop cuts off its whole
    // subtree, and a parent that needs paint is returned before any of its children. The desktop
    // itself is never returned.
    if (record.Handle != windows.Desktop && !(record.Style & WS_VISIBLE))
        return nullptr;
    if (record.Handle != windows.Desktop && NeedsPaint(windows, record) && (!filter || filter == record.Handle))
        return record.Handle;
    // Transparent windows paint after the siblings beneath them.
    for (int pass = 0; pass < 2; ++pass)
        for (HWND child : record.Children) {
            const TWindowRecord* c = FindRecord(windows, child);
            if (!c || ((c->ExStyle & WS_EX_TRANSPARENT) != 0) != (pass == 1))
                continue;
            if (HWND found = FirstToPaint(windows, *c, filter))
                return found;
        }
    return nullptr;
}

// Device-context flags a window's own styles ask for.
DWORD StyleClipFlags(const TWindowRecord& record, bool whole) {
    DWORD flags = 0;
    // A window DC (whole) never clips children. Top-level windows, which lack WS_CHILD, always
    // clip siblings whether or not WS_CLIPSIBLINGS is set.
    if ((record.Style & WS_CLIPCHILDREN) && !whole)
        flags |= DCX_CLIPCHILDREN;
    if ((record.Style & WS_CLIPSIBLINGS) || (record.Style & WS_CHILD) == 0)
        flags |= DCX_CLIPSIBLINGS;
    return flags;
}

// Makes a device context for the window (lock held).
HDC NewWindowDC(TWindowState& windows, HWND window, DWORD flags, std::shared_ptr<const TRegion> intersect,
                std::shared_ptr<const TRegion> exclude) {
    EnsureScreen(windows);
    // Every window DC draws on the one screen surface. The DC is recorded in windows.DCs under its
    // handle value, and BindWindowDC then sets its origin and clip.
    HDC hdc = gdi::CreateSurfaceDC(windows.Screen.Surface, windows.Screen.Surface->Bounds(), nullptr);
    if (!hdc)
        return nullptr;
    TWindowDC& dc = windows.DCs[reinterpret_cast<uintptr_t>(hdc)];
    dc.Window = window;
    dc.Flags = flags;
    dc.Intersect = std::move(intersect);
    dc.Exclude = std::move(exclude);
    BindWindowDC(windows, hdc, dc);
    return hdc;
}

// Paints the whole windows in `order` now: WM_PAINT to each that has something to paint.
void PaintNow(const std::vector<HWND>& order) {
    for (HWND window : order) {
        // Each window is re-checked just before sending, because painting an earlier window can
        // change later ones.
        bool due = false;
        {
            TWindowState& windows = Ctx().Windows;
            std::lock_guard lock(windows.Lock);
            const TWindowRecord* record = FindRecord(windows, window);
            due = record && NeedsPaint(windows, *record);
        }
        // The send happens with the lock dropped, because the handler's BeginPaint takes
        // windows.Lock itself.
        if (due)
            SendInternal(window, WM_PAINT, 0, 0);
    }
}

// The window and, by the RDW rules, its descendants in painting order (lock held).
void PaintOrder(TWindowState& windows, const TWindowRecord& record, UINT flags, std::vector<HWND>& out) {
    out.push_back(record.Handle);
    // The result is in pre-order. Children are included with RDW_ALLCHILDREN, or else unless
    // RDW_NOCHILDREN is set or the window clips its children.
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(record.Style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (HWND child : record.Children)
        if (const TWindowRecord* c = FindRecord(windows, child))
            PaintOrder(windows, *c, flags, out);
}

// A region given in client coordinates (rect or region handle; neither: the whole client area, or
// the whole window with `whole`) in screen coordinates (lock held).
TRegion AreaOnScreen(TWindowState& windows, const TWindowRecord& record, const RECT* rect, HRGN region, bool whole) {
    const POINT origin = ScreenClientOrigin(windows, record);
    // A region handle takes precedence over a rect. An unknown region handle gives an empty area,
    // so nothing is invalidated or validated.
    if (region) {
        auto object = RegionObject(region);
        TRegion area = object ? object->Region : TRegion();
        area.Offset(origin.x, origin.y);
        return area;
    }
    if (rect) {
        RECT r = *rect;
        OffsetRect(&r, origin.x, origin.y);
        return TRegion(r);
    }
    if (record.Handle == windows.Desktop)
        return TRegion(windows.Screen.Virtual);
    return TRegion(whole ? ScreenWindowRect(windows, record) : ScreenClientRect(windows, record));
}

} // namespace

void BindWindowDC(TWindowState& windows, HDC hdc, const TWindowDC& dc) {
    TScreenState& screen = windows.Screen;
    if (dc.Orphaned) {
        // An orphaned DC is bound to a 1x1 area with an empty clip region, so its drawing reaches
        // no pixels.
        gdi::RebindSurfaceDC(hdc, screen.Surface, RECT{0, 0, 1, 1}, std::make_shared<const TRegion>());
        return;
    }
    const TWindowRecord* record = FindRecord(windows, dc.Window);
    if (!record || record->Handle == windows.Desktop) {
        // The screen: device coordinates are screen coordinates, nothing is clipped away.
        const RECT area{-screen.Virtual.left, -screen.Virtual.top, screen.Virtual.right - 2 * screen.Virtual.left,
                        screen.Virtual.bottom - 2 * screen.Virtual.top};
        gdi::RebindSurfaceDC(hdc, screen.Surface, area, nullptr);
        return;
    }
    const bool whole = (dc.Flags & DCX_WINDOW) != 0;
    const RECT rect = whole ? ScreenWindowRect(windows, *record) : ScreenClientRect(windows, *record);
    // The visible part is trimmed by the DC flags and then by the Intersect and Exclude regions.
    // It is shifted to be relative to the DC's rect, whose top-left is mapped onto the surface by
    // ToSurface.
    TRegion visible = VisibleRegion(windows, *record, whole ? EArea::Window : EArea::Client,
                                    (dc.Flags & DCX_CLIPCHILDREN) != 0, (dc.Flags & DCX_CLIPSIBLINGS) != 0);
    if (dc.Intersect)
        visible = Combine(visible, *dc.Intersect, RGN_AND);
    if (dc.Exclude)
        visible = Combine(visible, *dc.Exclude, RGN_DIFF);
    visible.Offset(-rect.left, -rect.top);
    const POINT origin = ToSurface(screen, POINT{rect.left, rect.top});
    const RECT area{origin.x, origin.y, origin.x + rect.right - rect.left, origin.y + rect.bottom - rect.top};
    gdi::RebindSurfaceDC(hdc, screen.Surface, area, std::make_shared<const TRegion>(std::move(visible)));
}

void RebindWindowDCs(TWindowState& windows) {
    // Recomputes the origin and clip of every live window DC against the current window layout.
    for (auto& [value, dc] : windows.DCs)
        BindWindowDC(windows, reinterpret_cast<HDC>(value), dc);
}

namespace {

// Whether the window has a frame to paint or a background to erase now (lock held).
bool NeedsSyncPaint(TWindowState& windows, const TWindowRecord& record) {
    if (record.Update.IsEmpty() || !IsShowing(windows, record))
        return false;
    // The frame part is the update outside Client. Only a pending erase or a non-empty frame part
    // needs a synchronous paint.
    return record.Erase || !Combine(record.Update, TRegion(record.Client), RGN_DIFF).IsEmpty();
}

// Each window's position among its siblings: a parent asked for once is searched, one asked for
// again has its children's positions read in one pass.
class TSiblingPositions {
public:
    // False when the window is not among its parent's children (it is being taken out).
    bool Find(const TWindowRecord& parent, HWND child, size_t& position) {
        const std::vector<HWND>& children = parent.Children;
        // The first query for a parent does a linear search and leaves an empty map as a marker.
        // The second query fills the map from all children, and later queries are hash lookups.
        auto [it, first] = FByParent.try_emplace(parent.Handle);
        if (first) {
            const auto at = std::find(children.begin(), children.end(), child);
            position = static_cast<size_t>(at - children.begin());
            return at != children.end();
        }
        std::unordered_map<HWND, size_t>& positions = it->second;
        // A parent with no children keeps an empty map, so each later query re-enters this branch,
        // builds nothing and returns false.
        if (positions.empty()) {
            positions.reserve(children.size());
            for (size_t i = 0; i < children.size(); ++i)
                positions.emplace(children[i], i);
        }
        const auto found = positions.find(child);
        if (found == positions.end())
            return false;
        position = found->second;
        return true;
    }

private:
    std::unordered_map<HWND, std::unordered_map<HWND, size_t>> FByParent;
};

// The path of child positions from the desktop down to the window; false when the window does not
// hang under the desktop (lock held).
bool PathFromDesktop(TWindowState& windows, const TWindowRecord& window, TSiblingPositions& positions,
                     std::vector<size_t>& path) {
    path.clear();
    // The loop climbs TreeParent links, collecting each window's index among its parent's
    // children, and stops at the desktop. The path is reversed so that it starts at the desktop.
    for (const TWindowRecord* record = &window; record->Handle != windows.Desktop;) {
        const TWindowRecord* parent = FindRecord(windows, record->TreeParent);
        size_t at = 0;
        if (!parent || !positions.Find(*parent, record->Handle, at))
            return false;
        path.push_back(at);
        record = parent;
    }
    std::reverse(path.begin(), path.end());
    return true;
}

// The listed windows that need a frame or a background now, each once, in painting order: the order
// of their paths of child positions from the desktop (lock held).
std::vector<HWND> SyncPaintOrder(TWindowState& windows, const std::vector<HWND>& list) {
    std::unordered_set<HWND> seen;
    std::vector<std::pair<std::vector<size_t>, HWND>> paths;
    TSiblingPositions positions;
    std::vector<size_t> path;
    for (HWND h : list) {
        const TWindowRecord* record = h == windows.Desktop ? nullptr : FindRecord(windows, h);
        if (!record || !seen.insert(h).second || !NeedsSyncPaint(windows, *record))
            continue;
        if (PathFromDesktop(windows, *record, positions, path))
            paths.emplace_back(path, h);
    }
    // Paths compare lexicographically, so a parent's path, being a prefix, sorts before its
    // children's paths, and lower sibling indices come first; for example [0] < [0,2] < [1].
    // Windows that are not under the desktop were dropped before this.
    std::sort(paths.begin(), paths.end());
    std::vector<HWND> order;
    order.reserve(paths.size());
    for (const auto& [where, h] : paths)
        order.push_back(h);
    return order;
}

} // namespace

void SyncPaint(const std::vector<HWND>& list) {
    TWindowState& windows = Ctx().Windows;
    std::vector<HWND> order;
    {
        std::lock_guard lock(windows.Lock);
        // The order is fixed once under the lock. Each window is then re-checked under a fresh
        // lock, because earlier messages may have changed or destroyed it.
        order = SyncPaintOrder(windows, list);
    }
    for (HWND window : order) {
        HRGN frame = nullptr;
        bool erase = false;
        {
            std::lock_guard lock(windows.Lock);
            TWindowRecord* record = FindRecord(windows, window);
            if (!record || !IsShowing(windows, *record))
                continue;
            const TRegion outside = Combine(record->Update, TRegion(record->Client), RGN_DIFF);
            if (!outside.IsEmpty()) {
                // The region sent with WM_NCPAINT is the whole update in screen coordinates,
                // including the client part. Only the frame part is then removed from Update.
                frame = MakeRegionHandle(UpdateOnScreen(windows, *record, false));
                record->Update = Combine(record->Update, outside, RGN_DIFF);
            }
            // A background is erased only when some client update remains after the frame part is
            // removed.
            erase = record->Erase && !record->Update.IsEmpty();
        }
        if (frame) {
            SendInternal(window, WM_NCPAINT, reinterpret_cast<WPARAM>(frame), 0);
            DeleteObject(frame);
        }
        if (erase) {
            // The DC is clipped to the update region, and the window's style flags are added by
            // GetDCEx.
            HDC hdc = GetDCEx(window, nullptr, DCX_INTERSECTUPDATE | DCX_CACHE | DCX_USESTYLE);
            const LRESULT erased = SendInternal(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
            ReleaseDC(window, hdc);
            std::lock_guard lock(windows.Lock);
            // Erase is cleared only when the handler returns nonzero. Otherwise it stays pending,
            // so BeginPaint can report fErase.
            if (TWindowRecord* record = FindRecord(windows, window); record && erased)
                record->Erase = false;
        }
    }
}

HWND NextWindowToPaint(TWindowState& windows, HWND filter) {
    // NothingToPaintAt holds the PaintChanges count at which an unfiltered search last found
    // nothing. Until PaintChanges moves, the answer is null without any scan.
    if (windows.NothingToPaintAt == windows.PaintChanges)
        return nullptr;
    // A window that needs painting is among MayNeedPaint: none or one waiting spares the walk,
    // which costs every window of the screen.
    HWND waiting = nullptr;
    int count = 0;
    for (auto it = windows.MayNeedPaint.begin(); it != windows.MayNeedPaint.end();) {
        const TWindowRecord* record = FindRecord(windows, *it);
        // Entries with neither an update region nor an internal paint are pruned. A window that is
        // pending but hidden stays listed.
        if (!record || (record->Update.IsEmpty() && !record->InternalPaint)) {
            it = windows.MayNeedPaint.erase(it);
            continue;
        }
        if (record->Handle != windows.Desktop && NeedsPaint(windows, *record) && (!filter || filter == *it)) {
            waiting = *it;
            ++count;
        }
        ++it;
    }
    // With zero or one candidate, the answer needs no tree walk. A filtered search records
    // nothing, because it says nothing about other windows.
    if (count <= 1) {
        if (count == 0 && !filter)
            windows.NothingToPaintAt = windows.PaintChanges;
        return waiting;
    }
    const TWindowRecord* desktop = FindRecord(windows, windows.Desktop);
    // With two or more candidates, the desktop walk picks the first one in painting order.
    const HWND found = desktop ? FirstToPaint(windows, *desktop, filter) : nullptr;
    if (!found && !filter && desktop)
        windows.NothingToPaintAt = windows.PaintChanges;
    return found;
}

// ---- Update regions -----------------------------------------------------------------------------------

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (!window)
        return RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return RedrawWindow(window, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u));
}

BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase) {
    return RedrawWindow(window, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0u));
}

BOOL ValidateRect(HWND window, const RECT* rect) { return RedrawWindow(window, rect, nullptr, RDW_VALIDATE); }

BOOL ValidateRgn(HWND window, HRGN region) { return RedrawWindow(window, nullptr, region, RDW_VALIDATE); }

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
    bool empty = true;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        const TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // The result covers only the client part, made relative to the client's top-left. An
        // update that lies only in the frame reports FALSE.
        TRegion update = Combine(record->Update, TRegion(record->Client), RGN_AND);
        update.Offset(-record->Client.left, -record->Client.top);
        empty = update.IsEmpty();
        if (rect)
            *rect = empty ? RECT{} : update.Bounds();
    }
    // The return value reflects the update before the synchronous frame and background paint that
    // `erase` asks for.
    if (!empty && erase)
        SyncPaint({window});
    return empty ? FALSE : TRUE;
}

int GetUpdateRgn(HWND window, HRGN region, BOOL erase) {
    auto object = RegionObject(region);
    int kind = ERROR;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        const TWindowRecord* record = FindRecord(windows, window);
        // An unknown window or region handle both give ERROR with ERROR_INVALID_PARAMETER.
        if (!record || !object) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return ERROR;
        }
        TRegion update = Combine(record->Update, TRegion(record->Client), RGN_AND);
        update.Offset(-record->Client.left, -record->Client.top);
        object->Region = update;
        kind = update.Kind();
    }
    if (kind != NULLREGION && erase)
        SyncPaint({window});
    return kind;
}

BOOL UpdateWindow(HWND window) {
    if (!IsWindow(window))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // Only this window gets WM_PAINT, not its children, and only if it needs painting.
    PaintNow({window});
    return TRUE;
}

BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags) {
    TWindowState& windows = Ctx().Windows;
    std::vector<HWND> touched;
    std::vector<HWND> order;
    {
        std::lock_guard lock(windows.Lock);
        if (!window)
            window = DesktopLocked(windows);
        TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        // The area is computed once, with RDW_FRAME selecting the window rect, and is shared by
        // invalidation and validation.
        const TRegion area = AreaOnScreen(windows, *record, rect, region, (flags & RDW_FRAME) != 0);
        if (flags & RDW_INVALIDATE)
            InvalidateLocked(windows, *record, area, flags, &touched);
        // An internal paint is ignored for the desktop and for hidden windows. NotePaintChange
        // invalidates NextWindowToPaint's cached "nothing to paint".
        if ((flags & RDW_INTERNALPAINT) && window != windows.Desktop && IsShowing(windows, *record)) {
            record->InternalPaint = true;
            windows.MayNeedPaint.insert(window);
            NotePaintChange(windows);
            NoteArrival(windows);
        }
        if (flags & RDW_VALIDATE) {
            const TRegion whole =
                rect || region ? area : TRegion(ScreenWindowRect(windows, *record)); // the frame too
            ValidateLocked(windows, *record, whole, flags);
        }
        if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
            PaintOrder(windows, *record, flags, order);
    }
    windows.Arrived.notify_all();
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        // Windows touched by invalidation are appended after the painting order, each once.
        // SyncPaint re-sorts its own list, while PaintNow uses this order as given.
        std::unordered_set<HWND> listed(order.begin(), order.end());
        for (HWND h : touched)
            if (listed.insert(h).second)
                order.push_back(h);
        SyncPaint(order);
        if (flags & RDW_UPDATENOW)
            PaintNow(order);
    }
    return TRUE;
}

// ---- BeginPaint -------------------------------------------------------------------------------------

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    // A null PAINTSTRUCT returns null without setting a last error.
    if (!paint)
        return nullptr;
    TWindowState& windows = Ctx().Windows;
    {
        std::lock_guard lock(windows.Lock);
        if (!FindRecord(windows, window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        // The caret is hidden in its own lock section before any painting message is sent.
        HideCaretForPaint(windows, window);
    }
    HRGN frame = nullptr;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        const TRegion outside = Combine(record->Update, TRegion(record->Client), RGN_DIFF);
        // The frame is painted first with WM_NCPAINT, outside the lock, and its part is taken out
        // of the update.
        if (!outside.IsEmpty() && IsShowing(windows, *record)) {
            frame = MakeRegionHandle(UpdateOnScreen(windows, *record, false));
            record->Update = Combine(record->Update, outside, RGN_DIFF);
        }
    }
    if (frame) {
        SendInternal(window, WM_NCPAINT, reinterpret_cast<WPARAM>(frame), 0);
        DeleteObject(frame);
    }
    HDC hdc = nullptr;
    bool erase = false;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        // The window may have been destroyed while WM_NCPAINT was handled.
        if (!record)
            return nullptr;
        const TRegion area = UpdateOnScreen(windows, *record, true);
        erase = record->Erase && !area.IsEmpty();
        // Update, Erase and InternalPaint are cleared before painting, so an invalidation made by
        // the paint handler itself becomes a new pending paint.
        record->Update = TRegion();
        record->Erase = false;
        record->InternalPaint = false;
        // The DC is clipped to the client part of the update in screen coordinates; rcPaint below
        // is its bounds in client coordinates.
        hdc = NewWindowDC(windows, window, StyleClipFlags(*record, false), std::make_shared<const TRegion>(area),
                          nullptr);
        const POINT origin = ScreenClientOrigin(windows, *record);
        TRegion local = area;
        local.Offset(-origin.x, -origin.y);
        paint->hdc = hdc;
        paint->rcPaint = local.IsEmpty() ? RECT{} : local.Bounds();
        paint->fErase = FALSE;
        paint->fRestore = FALSE;
        paint->fIncUpdate = FALSE;
    }
    if (erase)
        paint->fErase = SendInternal(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    // EndPaint always returns TRUE; a null paint or DC only skips the release, and the caret is
    // shown again either way.
    if (paint && paint->hdc)
        ReleaseDC(window, paint->hdc);
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    ShowCaretAfterPaint(windows, window);
    return TRUE;
}

// ---- Device contexts ----------------------------------------------------------------------------------

HDC GetDC(HWND window) { return GetDCEx(window, nullptr, DCX_CACHE | DCX_USESTYLE); }

HDC GetWindowDC(HWND window) { return GetDCEx(window, nullptr, DCX_WINDOW | DCX_CACHE | DCX_USESTYLE); }

HDC GetDCEx(HWND window, HRGN clip, DWORD flags) {
    TWindowState& windows = Ctx().Windows;
    std::shared_ptr<const TRegion> given;
    // A clip value of 1 counts as no region. The region is copied now, so later changes to the
    // handle do not affect this DC.
    if (clip && clip != reinterpret_cast<HRGN>(intptr_t{1}) && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        auto object = RegionObject(clip);
        given = std::make_shared<const TRegion>(object ? object->Region : TRegion());
    }
    std::lock_guard lock(windows.Lock);
    ClaimGuiThread(windows);
    HWND desktop = DesktopLocked(windows);
    // A null window or the desktop gives a screen DC with no clip regions, whatever flags ask for
    // them.
    if (!window || window == desktop)
        return NewWindowDC(windows, nullptr, flags, nullptr, nullptr);
    TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const bool whole = (flags & DCX_WINDOW) != 0;
    if (flags & DCX_USESTYLE)
        flags |= StyleClipFlags(*record, whole);
    std::shared_ptr<const TRegion> intersect = (flags & DCX_INTERSECTRGN) ? given : nullptr;
    std::shared_ptr<const TRegion> exclude = (flags & DCX_EXCLUDERGN) ? given : nullptr;
    // The update, limited to the client part unless this is a window DC, is intersected with any
    // given region. DCX_VALIDATE then empties the window's update.
    if (flags & DCX_INTERSECTUPDATE) {
        TRegion update = UpdateOnScreen(windows, *record, !whole);
        if (intersect)
            update = Combine(update, *intersect, RGN_AND);
        intersect = std::make_shared<const TRegion>(std::move(update));
        if (flags & DCX_VALIDATE)
            record->Update = TRegion();
    }
    return NewWindowDC(windows, window, flags, std::move(intersect), std::move(exclude));
}

int ReleaseDC(HWND, HDC hdc) {
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        // An unknown DC returns 0 and is not deleted.
        if (!windows.DCs.erase(reinterpret_cast<uintptr_t>(hdc)))
            return 0;
        ScreenChanged(windows);
    }
    DeleteDC(hdc);
    return 1;
}

HWND WindowFromDC(HDC hdc) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const auto it = windows.DCs.find(reinterpret_cast<uintptr_t>(hdc));
    if (it == windows.DCs.end())
        return nullptr;
    // An orphaned DC has no window. A DC made with a null window belongs to the desktop.
    if (it->second.Orphaned)
        return nullptr;
    return it->second.Window ? it->second.Window : windows.Desktop;
}

BOOL PrintWindow(HWND window, HDC hdc, UINT flags) {
    if (!IsWindow(window) || !hdc)
        return Fail(ERROR_INVALID_PARAMETER);
    LPARAM what = PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND | PRF_OWNED;
    // Without PW_CLIENTONLY, the frame is printed too; the children, the background and owned
    // windows are always asked for.
    if (!(flags & PW_CLIENTONLY))
        what |= PRF_NONCLIENT;
    SendInternal(window, WM_PRINT, reinterpret_cast<WPARAM>(hdc), what);
    return TRUE;
}

} // namespace os
