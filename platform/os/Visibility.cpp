// Which part of the screen each window may draw on and which window shows each pixel, update
// regions and their growth when windows come to light, and the device contexts that follow their
// windows around.
#include "os/Context_Internal.h"
#include "os/Painting.h"
#include "os/Windowing.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>

namespace os {

namespace {

using gdi::TRegion;

TRegion Combine(const TRegion& a, const TRegion& b, int mode) { return TRegion::Combine(a, b, mode); }

// The window's shape (its rectangle, cut by its window region) in screen coordinates (lock held).
TRegion ShapeOnScreen(TWindowState& windows, const TWindowRecord& record) {
    const RECT r = ScreenWindowRect(windows, record);
    TRegion shape(r);
    if (record.Shape) {
        TRegion cut = *record.Shape;
        cut.Offset(r.left, r.top);
        shape = Combine(shape, cut, RGN_AND);
    }
    return shape;
}

bool Visible(const TWindowRecord* record) { return record && (record->Style & WS_VISIBLE); }

// Splits `region` (screen coordinates) between the window and its visible children, front to back:
// `Children` is read in order and each child takes whatever of the parent's client area lies under
// its shape, recursing into its own children. The part outside the client rect never reaches a
// child and stays with the window. Example: a window owning 100x100 with one 20x20 child inside
// the client area keeps 9600 pixels and the child gets 400. Only non-empty regions are entered in
// `owners`.
void Assign(TWindowState& windows, const TWindowRecord& record, TRegion region, std::map<HWND, TRegion>& owners) {
    TRegion client = Combine(region, TRegion(ScreenClientRect(windows, record)), RGN_AND);
    for (HWND child : record.Children) {
        if (client.IsEmpty())
            break;
        const TWindowRecord* c = FindRecord(windows, child);
        if (!Visible(c))
            continue;
        TRegion part = Combine(client, ShapeOnScreen(windows, *c), RGN_AND);
        if (part.IsEmpty())
            continue;
        // Taking the part out of `client` keeps later (lower) children from claiming the same
        // pixels; taking it out of `region` leaves the window only what no child covers.
        client = Combine(client, part, RGN_DIFF);
        region = Combine(region, part, RGN_DIFF);
        Assign(windows, *c, std::move(part), owners);
    }
    if (!region.IsEmpty())
        owners[record.Handle] = std::move(region);
}

// Moves a region from screen coordinates into a window's own (lock held).
TRegion ToWindow(TWindowState& windows, const TWindowRecord& record, TRegion region) {
    const RECT r = ScreenWindowRect(windows, record);
    region.Offset(-r.left, -r.top);
    return region;
}

} // namespace

TRegion VisibleRegion(TWindowState& windows, const TWindowRecord& record, EArea area, bool clipChildren,
                      bool clipSiblings) {
    // A window that is not showing, whether hidden itself or through an ancestor as `IsShowing`
    // decides, has no visible pixels.
    if (!IsShowing(windows, record))
        return TRegion();
    // The desktop gets the whole monitor area; its children and siblings are never cut out.
    if (record.Handle == windows.Desktop)
        return MonitorArea(windows.Screen);
    const RECT base = area == EArea::Client ? ScreenClientRect(windows, record) : ScreenWindowRect(windows, record);
    TRegion visible = Combine(TRegion(base), ShapeOnScreen(windows, record), RGN_AND);
    // A transparent child shows its parent's painting, so it is not cut out.
    if (clipChildren)
        for (HWND child : record.Children)
            if (const TWindowRecord* c = FindRecord(windows, child); Visible(c) && !(c->ExStyle & WS_EX_TRANSPARENT))
                visible = Combine(visible, ShapeOnScreen(windows, *c), RGN_DIFF);
    // Walks up the parent chain. At each level, siblings earlier in the parent's `Children` list
    // lie above the current window and are cut out when clipping applies; a top-level window is
    // always clipped against the top-level windows above it. The result is then limited to the
    // parent's client rect and shape. The walk stops early once nothing is left.
    const TWindowRecord* current = &record;
    bool clip = clipSiblings || IsTopLevel(windows, record);
    while (current && !visible.IsEmpty()) {
        const TWindowRecord* parent = FindRecord(windows, current->TreeParent);
        if (!parent)
            break;
        if (clip) {
            for (HWND sibling : parent->Children) {
                if (sibling == current->Handle)
                    break;
                const TWindowRecord* s = FindRecord(windows, sibling);
                if (Visible(s) && !(s->ExStyle & WS_EX_TRANSPARENT))
                    visible = Combine(visible, ShapeOnScreen(windows, *s), RGN_DIFF);
            }
        }
        if (parent->Handle == windows.Desktop) {
            visible = Combine(visible, MonitorArea(windows.Screen), RGN_AND);
            break;
        }
        visible = Combine(visible, TRegion(ScreenClientRect(windows, *parent)), RGN_AND);
        visible = Combine(visible, ShapeOnScreen(windows, *parent), RGN_AND);
        current = parent;
        // Whether the next level clips against siblings depends on the ancestor's own style, not
        // on the caller's `clipSiblings`.
        clip = (current->Style & WS_CLIPSIBLINGS) || IsTopLevel(windows, *current);
    }
    return visible;
}

// Assigns every pixel of `area` within the monitors to exactly one window, checking top-level
// windows in `Children` order. Pixels no window covers go to the desktop. The regions in the map
// never overlap. The desktop record is dereferenced without a check.
std::map<HWND, TRegion> PixelOwners(TWindowState& windows, const RECT& area) {
    std::map<HWND, TRegion> owners;
    const TWindowRecord* desktop = FindRecord(windows, DesktopLocked(windows));
    TRegion free = Combine(MonitorArea(windows.Screen), TRegion(area), RGN_AND);
    for (HWND top : desktop->Children) {
        if (free.IsEmpty())
            break;
        const TWindowRecord* t = FindRecord(windows, top);
        if (!Visible(t))
            continue;
        TRegion part = Combine(free, ShapeOnScreen(windows, *t), RGN_AND);
        if (part.IsEmpty())
            continue;
        free = Combine(free, part, RGN_DIFF);
        Assign(windows, *t, std::move(part), owners);
    }
    if (!free.IsEmpty())
        owners[desktop->Handle] = std::move(free);
    return owners;
}

// Fills `region` with the desktop colour directly on the screen surface; nothing is drawn when
// there is no surface.
void PaintDesktopLocked(TWindowState& windows, const TRegion& region) {
    TScreenState& screen = windows.Screen;
    if (!screen.Surface || region.IsEmpty())
        return;
    const uint32_t pixel = gdi::ColorToPixel(gdi::Context().SysColor(COLOR_DESKTOP));
    gdi::TSurface& surface = *screen.Surface;
    for (const TRegion::TBand& band : region.Bands())
        for (int y = band.Top; y < band.Bottom; ++y) {
            // Screen coordinates map to the surface by subtracting the virtual screen's top-left.
            // With `Virtual.left` = -1920, screen x -1920 becomes surface column 0. Rows outside
            // the surface are skipped, and each band's [start, end) pairs are clamped to the
            // virtual screen.
            const int sy = y - screen.Virtual.top;
            if (sy < 0 || sy >= surface.Height())
                continue;
            for (size_t i = 0; i < band.Xs.size(); i += 2)
                for (int x = std::max<int>(band.Xs[i], screen.Virtual.left);
                     x < std::min<int>(band.Xs[i + 1], screen.Virtual.right); ++x)
                    surface.Set(x - screen.Virtual.left, sy, pixel);
        }
    ScreenChanged(windows);
}

void InvalidateLocked(TWindowState& windows, TWindowRecord& record, const TRegion& region, UINT flags,
                      std::vector<HWND>* touched) {
    if (!IsShowing(windows, record) || region.IsEmpty())
        return;
    // The desktop keeps no update region: only the invalidated pixels it actually owns are
    // repainted at once.
    if (record.Handle == windows.Desktop) {
        if (flags & RDW_INVALIDATE) {
            const RECT all = windows.Screen.Virtual;
            auto owners = PixelOwners(windows, all);
            if (auto it = owners.find(record.Handle); it != owners.end())
                PaintDesktopLocked(windows, Combine(it->second, region, RGN_AND));
        }
    } else if (flags & RDW_INVALIDATE) {
        // Without `RDW_FRAME` only the client area is invalidated; either way the window's shape
        // still limits it.
        const RECT limit =
            (flags & RDW_FRAME) ? ScreenWindowRect(windows, record) : ScreenClientRect(windows, record);
        TRegion area = Combine(Combine(region, TRegion(limit), RGN_AND), ShapeOnScreen(windows, record), RGN_AND);
        if (!area.IsEmpty()) {
            // The update region is kept in window coordinates and accumulates across calls until
            // it is validated.
            record.Update = Combine(record.Update, ToWindow(windows, record, area), RGN_OR);
            windows.MayNeedPaint.insert(record.Handle);
            NotePaintChange(windows);
            if (flags & RDW_ERASE)
                record.Erase = true;
            if (touched)
                touched->push_back(record.Handle);
            // Something beneath a window that saved the bits under it changes: they are stale.
            const TSavedBits* saved = windows.SavedBits ? &*windows.SavedBits : nullptr;
            // The bits saved under a window go stale when any other window gets an invalid area
            // overlapping them. The saving window and windows `IsDescendant` relates to it are
            // excepted.
            if (saved && saved->Valid && record.Handle != saved->Window &&
                !IsDescendant(windows, saved->Window, record.Handle) && area.Intersects(saved->Area))
                windows.SavedBits->Valid = false;
            NoteArrival(windows);
            // A transparent sibling above shows what this window paints: it paints again on top.
            if (TWindowRecord* parent = FindRecord(windows, record.TreeParent)) {
                for (HWND sibling : parent->Children) {
                    if (sibling == record.Handle)
                        break;
                    TWindowRecord* s = FindRecord(windows, sibling);
                    if (Visible(s) && (s->ExStyle & WS_EX_TRANSPARENT))
                        InvalidateLocked(windows, *s, Combine(area, ShapeOnScreen(windows, *s), RGN_AND),
                                         (flags | RDW_FRAME) & ~RDW_NOCHILDREN, touched);
                }
            }
        }
    }
    // Children are reached when `RDW_ALLCHILDREN` forces it. Otherwise they are reached only when
    // `RDW_NOCHILDREN` is absent and the window does not clip its children. This recursion runs
    // even without `RDW_INVALIDATE`.
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(record.Style & WS_CLIPCHILDREN));
    if (!children)
        return;
    const TRegion inside = record.Handle == windows.Desktop
                               ? region
                               : Combine(region, TRegion(ScreenClientRect(windows, record)), RGN_AND);
    // Iterates a copy, so the loop is unaffected if the list changes during the nested calls.
    for (HWND child : std::vector<HWND>(record.Children)) {
        TWindowRecord* c = FindRecord(windows, child);
        if (!Visible(c))
            continue;
        TRegion part = Combine(inside, ShapeOnScreen(windows, *c), RGN_AND);
        if (!part.IsEmpty())
            InvalidateLocked(windows, *c, part, flags | RDW_FRAME, touched);
    }
}

// `region` is in screen coordinates. `Erase` is cleared only once nothing is left to update.
// Unlike `InvalidateLocked`, children are reached without checking visibility and without clipping
// the region to the client area.
void ValidateLocked(TWindowState& windows, TWindowRecord& record, const TRegion& region, UINT flags) {
    if (record.Handle != windows.Desktop) {
        record.Update = Combine(record.Update, ToWindow(windows, record, region), RGN_DIFF);
        if (record.Update.IsEmpty())
            record.Erase = false;
        if (flags & RDW_NOINTERNALPAINT)
            record.InternalPaint = false;
    }
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(record.Style & WS_CLIPCHILDREN));
    if (!children)
        return;
    for (HWND child : record.Children)
        if (TWindowRecord* c = FindRecord(windows, child))
            ValidateLocked(windows, *c, region, flags);
}

// Compares two `PixelOwners` snapshots. Each window gets only the pixels it owns now but did not
// before. Example: owning columns 0-100, then 0-150, invalidates columns 100-150. `RDW_NOCHILDREN`
// is used because children have their own entries. Windows only in `before`, or whose record is
// gone, are skipped.
void ExposeChanges(TWindowState& windows, const std::map<HWND, TRegion>& before,
                   const std::map<HWND, TRegion>& after, std::vector<HWND>* touched) {
    for (const auto& [window, now] : after) {
        TRegion gained = now;
        if (auto it = before.find(window); it != before.end())
            gained = Combine(gained, it->second, RGN_DIFF);
        if (gained.IsEmpty())
            continue;
        TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            continue;
        if (window == windows.Desktop)
            PaintDesktopLocked(windows, gained);
        else
            InvalidateLocked(windows, *record, gained, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN,
                             touched);
    }
}

} // namespace os
