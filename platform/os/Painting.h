// Painting windows: update regions and the messages that follow them (WM_NCPAINT, WM_ERASEBKGND,
// WM_PAINT), device contexts of a window's client area, of the whole window and of the screen, and
// printing a window into a given device context. Every window draws straight onto the virtual
// screen, clipped to the part of it that shows.
#pragma once

#include "os/Messages.h"

namespace os {

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE; // the background still needs erasing (WM_ERASEBKGND answered 0)
    RECT rcPaint;        // bounds of the area to paint, client coordinates
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

// Hides the caret, sends WM_NCPAINT when the frame is due and WM_ERASEBKGND when the background
// is, and gives a client device context clipped to the update region, which becomes valid.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// GetDCEx flags.
constexpr DWORD DCX_WINDOW = 0x00000001, DCX_CACHE = 0x00000002, DCX_NORESETATTRS = 0x00000004,
                DCX_CLIPCHILDREN = 0x00000008, DCX_CLIPSIBLINGS = 0x00000010, DCX_PARENTCLIP = 0x00000020,
                DCX_EXCLUDERGN = 0x00000040, DCX_INTERSECTRGN = 0x00000080, DCX_EXCLUDEUPDATE = 0x00000100,
                DCX_INTERSECTUPDATE = 0x00000200, DCX_LOCKWINDOWUPDATE = 0x00000400, DCX_USESTYLE = 0x00010000,
                DCX_VALIDATE = 0x00200000;

// A device context of the client area (window nullptr: the whole screen, unclipped), clipped to
// what of the window shows: its children are left out with WS_CLIPCHILDREN, overlapping siblings
// above it with WS_CLIPSIBLINGS (always for top-level windows). ReleaseDC frees it.
HDC GetDC(HWND window);
// The same for the whole window, frame included.
HDC GetWindowDC(HWND window);
// DCX_WINDOW for the whole window; DCX_CLIPCHILDREN / DCX_CLIPSIBLINGS as named, DCX_USESTYLE
// as the window's styles say;
// DCX_INTERSECTRGN / DCX_EXCLUDERGN with a region in screen coordinates (the region handle 1 stands
// for the whole window); DCX_INTERSECTUPDATE clips to the update region.
HDC GetDCEx(HWND window, HRGN clip, DWORD flags);
int ReleaseDC(HWND window, HDC hdc);
// The window a device context of GetDC, GetWindowDC, GetDCEx or BeginPaint belongs to.
HWND WindowFromDC(HDC hdc);

// Adds a region (client coordinates; nullptr: the whole client area) to the update region.
BOOL InvalidateRgn(HWND window, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND window, HRGN region);
// Copies the update region (client coordinates) into `region`; NULLREGION when nothing is invalid.
int GetUpdateRgn(HWND window, HRGN region, BOOL erase);
// Sends WM_PAINT at once when the window has something to paint.
BOOL UpdateWindow(HWND window);

constexpr UINT RDW_INVALIDATE = 0x0001, RDW_INTERNALPAINT = 0x0002, RDW_ERASE = 0x0004, RDW_VALIDATE = 0x0008,
               RDW_NOINTERNALPAINT = 0x0010, RDW_NOERASE = 0x0020, RDW_NOCHILDREN = 0x0040,
               RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100, RDW_ERASENOW = 0x0200, RDW_FRAME = 0x0400,
               RDW_NOFRAME = 0x0800;
// Invalidates or validates a rectangle or region (client coordinates; both nullptr: the whole
// window) and paints at once with RDW_UPDATENOW / RDW_ERASENOW. Without RDW_NOCHILDREN or
// RDW_ALLCHILDREN the children take part when the window lacks WS_CLIPCHILDREN.
BOOL RedrawWindow(HWND window, const RECT* rect, HRGN region, UINT flags);

// WM_PRINT / WM_PRINTCLIENT flags (lParam).
constexpr LPARAM PRF_CHECKVISIBLE = 0x0001, PRF_NONCLIENT = 0x0002, PRF_CLIENT = 0x0004, PRF_ERASEBKGND = 0x0008,
                 PRF_CHILDREN = 0x0010, PRF_OWNED = 0x0020;

// Asks the window to draw itself, frame included (PW_CLIENTONLY: only its client area), into the
// device context through WM_PRINT.
constexpr UINT PW_CLIENTONLY = 0x00000001;
BOOL PrintWindow(HWND window, HDC hdc, UINT flags);

} // namespace os
