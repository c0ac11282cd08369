// The caret, drawn by inverting pixels on the screen and blinking with the context's clock; the
// pointer's shape and position; the double-click time.
#include "os/Input.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Screen.h"
#include "os/Windowing.h"
#include "os/gdi/GdiObjects.h"

#include <algorithm>

namespace os {

namespace {

TWindowState& Windows() { return Ctx().Windows; }

// LoadCursor accepts only these ids, and only with a null instance.
const uintptr_t kCursors[] = {32512, 32513, 32514, 32515, 32516, 32642, 32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

constexpr LONG kResourceNameNotFound = 1814;

ULONGLONG Now() { return Ctx().Clock.NowMilliseconds(); }

// The next blink is a full blink interval from now.
void ResetBlink(TWindowState& windows) { windows.Input.Caret.NextBlink = Now() + windows.Input.CaretBlinkTime; }

// Shows the caret when its hide count reaches 0 (lock held).
void Reveal(TWindowState& windows) {
    // The count never drops below 0, so extra reveals do nothing.
    TCaret& caret = windows.Input.Caret;
    if (caret.HideCount > 0)
        --caret.HideCount;
    if (caret.HideCount == 0 && !caret.Drawn) {
        // Blink restarts so the newly shown caret stays on for a full interval.
        DrawCaretLocked(windows, true);
        ResetBlink(windows);
    }
}

void Conceal(TWindowState& windows) {
    // Always counts, even when the caret was not drawn, so each Conceal needs a matching Reveal
    // before the caret shows again.
    TCaret& caret = windows.Input.Caret;
    if (caret.Drawn)
        DrawCaretLocked(windows, false);
    ++caret.HideCount;
}

} // namespace

void DrawCaretLocked(TWindowState& windows, bool on) {
    TCaret& caret = windows.Input.Caret;
    // Nothing to do when already in the wanted state or when there is no caret.
    if (caret.Drawn == on || !caret.Window)
        return;
    // The flag is set before the checks below, so a caret with no record or no screen surface
    // still counts as drawn or erased.
    caret.Drawn = on;
    const TWindowRecord* record = FindRecord(windows, caret.Window);
    if (!record || !windows.Screen.Surface)
        return;
    // Inverting twice restores the pixels, so drawing and erasing are the same operation.
    const POINT origin = ScreenClientOrigin(windows, *record);
    // The caret box in screen coordinates: the client origin plus the caret position and size.
    const RECT box{origin.x + caret.Position.x, origin.y + caret.Position.y, origin.x + caret.Position.x + caret.Width,
                   origin.y + caret.Position.y + caret.Height};
    // Only pixels in the window's visible client region, clipping children when the style asks,
    // are inverted.
    const gdi::TRegion visible = gdi::TRegion::Combine(
        VisibleRegion(windows, *record, EArea::Client, (record->Style & WS_CLIPCHILDREN) != 0, true), gdi::TRegion(box),
        RGN_AND);
    gdi::TSurface& surface = *windows.Screen.Surface;
    for (const gdi::TRegion::TBand& band : visible.Bands())
        for (int y = band.Top; y < band.Bottom; ++y)
            for (size_t i = 0; i < band.Xs.size(); i += 2)
                for (int x = band.Xs[i]; x < band.Xs[i + 1]; ++x) {
                    // Screen coordinates are shifted by the virtual screen's origin into surface
                    // coordinates; pixels off the surface are skipped.
                    const int sx = x - windows.Screen.Virtual.left, sy = y - windows.Screen.Virtual.top;
                    if (sx < 0 || sy < 0 || sx >= surface.Width() || sy >= surface.Height())
                        continue;
                    // XOR with the low 24 bits inverts red, green and blue and leaves the top
                    // byte.
                    uint32_t mask = 0x00FFFFFF;
                    if (caret.Shape) {
                        const int bx = x - box.left, by = y - box.top;
                        // With a shape each pixel's own low 24 bits are the mask, and pixels
                        // outside the shape stay as they are.
                        mask = bx < caret.Shape->Width() && by < caret.Shape->Height()
                                   ? caret.Shape->Get(bx, by) & 0x00FFFFFF
                                   : 0;
                    }
                    surface.Set(sx, sy, surface.Get(sx, sy) ^ mask);
                }
    ScreenChanged(windows);
}

void HideCaretForPaint(TWindowState& windows, HWND window) {
    // Only the caret's own window hides it for painting; PaintHidden counts these hides so
    // ShowCaretAfterPaint reveals only what painting concealed.
    TCaret& caret = windows.Input.Caret;
    if (caret.Window != window)
        return;
    Conceal(windows);
    ++caret.PaintHidden;
}

void ShowCaretAfterPaint(TWindowState& windows, HWND window) {
    TCaret& caret = windows.Input.Caret;
    if (caret.Window != window || caret.PaintHidden == 0)
        return;
    --caret.PaintHidden;
    Reveal(windows);
}

// ---- Caret ------------------------------------------------------------------------------------

BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height) {
    std::shared_ptr<gdi::TSurface> shape;
    // A null bitmap or the value 1 gives no shape, so the caret is a block of the given size; a
    // real bitmap sets the size itself.
    if (bitmap && bitmap != reinterpret_cast<HBITMAP>(intptr_t{1})) {
        shape = gdi::BitmapSurface(bitmap);
        if (!shape) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        width = shape->Width();
        height = shape->Height();
    }
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    if (!FindRecord(windows, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The old caret is erased before its state is replaced.
    DrawCaretLocked(windows, false);
    TCaret& caret = windows.Input.Caret;
    caret = TCaret{};
    caret.Window = window;
    // A zero or negative size falls back to the border metric.
    caret.Width = width > 0 ? width : MetricLocked(windows, SM_CXBORDER);
    caret.Height = height > 0 ? height : MetricLocked(windows, SM_CYBORDER);
    caret.Shape = shape ? shape->Clone() : nullptr;
    return TRUE;
}

BOOL DestroyCaret() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    if (!windows.Input.Caret.Window)
        return FALSE;
    // The caret is erased, then reset, so no inverted pixels stay on the screen; with no caret the
    // call fails.
    DrawCaretLocked(windows, false);
    windows.Input.Caret = TCaret{};
    return TRUE;
}

BOOL ShowCaret(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TCaret& caret = windows.Input.Caret;
    // A null window matches the current caret; any other window fails.
    if (!caret.Window || (window && window != caret.Window))
        return FALSE;
    Reveal(windows);
    return TRUE;
}

BOOL HideCaret(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TCaret& caret = windows.Input.Caret;
    if (!caret.Window || (window && window != caret.Window))
        return FALSE;
    Conceal(windows);
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    TCaret& caret = windows.Input.Caret;
    if (!caret.Window)
        return FALSE;
    // Erased at the old position and drawn at the new one only when not hidden, restarting the
    // blink.
    DrawCaretLocked(windows, false);
    caret.Position = POINT{x, y};
    if (caret.HideCount == 0) {
        DrawCaretLocked(windows, true);
        ResetBlink(windows);
    }
    return TRUE;
}

BOOL GetCaretPos(POINT* point) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // A caret need not exist; the stored position is returned either way.
    if (!point)
        return FALSE;
    *point = windows.Input.Caret.Position;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return windows.Input.CaretBlinkTime;
}

BOOL SetCaretBlinkTime(UINT milliseconds) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Zero is stored as 1; with INFINITE the caret is drawn now, if not hidden.
    windows.Input.CaretBlinkTime = milliseconds == 0 ? 1 : milliseconds;
    if (windows.Input.CaretBlinkTime == INFINITE && windows.Input.Caret.HideCount == 0)
        DrawCaretLocked(windows, true);
    ResetBlink(windows);
    return TRUE;
}

UINT GetDoubleClickTime() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return windows.Input.DoubleClickTime;
}

BOOL SetDoubleClickTime(UINT milliseconds) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Zero is stored as 500.
    windows.Input.DoubleClickTime = milliseconds == 0 ? 500 : milliseconds;
    return TRUE;
}

// ---- Cursor -----------------------------------------------------------------------------------

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
    // The name is an integer id and the handle is that id itself; any instance or unknown id fails
    // with kResourceNameNotFound.
    const auto id = reinterpret_cast<uintptr_t>(name);
    if (instance || std::find(std::begin(kCursors), std::end(kCursors), id) == std::end(kCursors)) {
        SetLastError(kResourceNameNotFound);
        return nullptr;
    }
    return reinterpret_cast<HCURSOR>(id);
}

HCURSOR SetCursor(HCURSOR cursor) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // The previous cursor is returned.
    HCURSOR previous = windows.Input.Cursor;
    windows.Input.Cursor = cursor;
    return previous;
}

HCURSOR GetCursor() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return windows.Input.Cursor;
}

int ShowCursor(BOOL show) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Returns the display count after the change; it may go negative.
    return show ? ++windows.Input.CursorCount : --windows.Input.CursorCount;
}

BOOL GetCursorPos(POINT* point) {
    if (!point)
        return FALSE;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // The screen is set up before the pointer position is read.
    EnsureScreen(windows);
    *point = windows.Input.Pointer;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // The pointer moves through an injected mouse move, so it is reported as input; the call
    // always succeeds.
    input::InjectMouseMove(POINT{x, y});
    return TRUE;
}

} // namespace os
