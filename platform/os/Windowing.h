// Visible windows: styles, position and size, the z-order, parents and owners, showing and hiding,
// window regions, the non-client frame with its hit-test answers and the system commands, and the
// rectangle helpers the window calls come with. Coordinates of a child window are those of its
// parent's client area; top-level windows live in screen coordinates.
#pragma once

#include "os/Messages.h"

namespace os {

// ---- Styles -----------------------------------------------------------------------------------

constexpr DWORD WS_MINIMIZE = 0x20000000, WS_ICONIC = WS_MINIMIZE, WS_DISABLED = 0x08000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000, WS_MAXIMIZE = 0x01000000,
                WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000, WS_CAPTION = 0x00C00000,
                WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                WS_THICKFRAME = 0x00040000, WS_SIZEBOX = WS_THICKFRAME, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
                WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                      WS_MAXIMIZEBOX,
                WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU, WS_CHILDWINDOW = WS_CHILD;

constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001, WS_EX_NOPARENTNOTIFY = 0x00000004, WS_EX_TOPMOST = 0x00000008,
                WS_EX_TRANSPARENT = 0x00000020, WS_EX_TOOLWINDOW = 0x00000080, WS_EX_WINDOWEDGE = 0x00000100,
                WS_EX_CLIENTEDGE = 0x00000200, WS_EX_CONTEXTHELP = 0x00000400, WS_EX_CONTROLPARENT = 0x00010000,
                WS_EX_STATICEDGE = 0x00020000, WS_EX_APPWINDOW = 0x00040000, WS_EX_NOACTIVATE = 0x08000000;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001, CS_HREDRAW = 0x0002, CS_DBLCLKS = 0x0008, CS_OWNDC = 0x0020,
               CS_CLASSDC = 0x0040, CS_PARENTDC = 0x0080, CS_NOCLOSE = 0x0200, CS_SAVEBITS = 0x0800,
               CS_GLOBALCLASS = 0x4000, CS_DROPSHADOW = 0x00020000;

// Default position or size of an overlapped window.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Class data indexes (GetClassLongPtr).
constexpr int GCLP_HBRBACKGROUND = -10, GCLP_HCURSOR = -12, GCLP_HICON = -14, GCLP_WNDPROC = -24,
              GCL_STYLE = -26, GCLP_HICONSM = -34;

// ---- Position, size and z-order ---------------------------------------------------------------

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(intptr_t{1});
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});

constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
               SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020, SWP_DRAWFRAME = SWP_FRAMECHANGED,
               SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080, SWP_NOCOPYBITS = 0x0100,
               SWP_NOOWNERZORDER = 0x0200, SWP_NOREPOSITION = SWP_NOOWNERZORDER, SWP_NOSENDCHANGING = 0x0400,
               SWP_DEFERERASE = 0x2000, SWP_ASYNCWINDOWPOS = 0x4000;

// ShowWindow commands.
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_NORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3,
              SW_MAXIMIZE = 3, SW_SHOWNOACTIVATE = 4, SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWMINNOACTIVE = 7,
              SW_SHOWNA = 8, SW_RESTORE = 9, SW_SHOWDEFAULT = 10;

// WM_SIZE kinds (wParam).
constexpr WPARAM SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

// WM_SHOWWINDOW reasons (lParam) when the owner changed state.
constexpr LPARAM SW_PARENTCLOSING = 1, SW_PARENTOPENING = 3;

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] the new window rectangle (becomes the new client area),
// rgrc[1] the old window rectangle and rgrc[2] the old client area (all in the parent's client
// coordinates); with WVR_VALIDRECTS in the answer, rgrc[1] and rgrc[2] name where the client bits
// kept go to and come from.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};
constexpr LRESULT WVR_ALIGNTOP = 0x0010, WVR_ALIGNLEFT = 0x0020, WVR_ALIGNBOTTOM = 0x0040,
                  WVR_ALIGNRIGHT = 0x0080, WVR_HREDRAW = 0x0100, WVR_VREDRAW = 0x0200,
                  WVR_REDRAW = WVR_HREDRAW | WVR_VREDRAW, WVR_VALIDRECTS = 0x0400;

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPLACEMENT {
    UINT length = sizeof(WINDOWPLACEMENT);
    UINT flags = 0;
    UINT showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

// Shows, hides, minimises, maximises or restores; the answer tells whether the window was visible
// before.
BOOL ShowWindow(HWND window, int command);
// Moves, sizes, restacks, shows or hides, sending WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED (whose
// default handling sends WM_SIZE and WM_MOVE). Parts of other windows that come to light become
// invalid; the window's own client bits move along unless a size change or SWP_NOCOPYBITS asks
// for a repaint.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND window);
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement);

// The window rectangle in screen coordinates; the client rectangle with (0, 0) at its top-left.
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
// The window rectangle a client rectangle needs with these styles (no menu bar is known).
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
// Converts points from one window's client coordinates to another's (nullptr: the screen); the
// answer packs the horizontal move in its low word and the vertical one in its high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);

BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
// Enables or disables mouse and keyboard input; WM_ENABLE tells the window. Disabling the window
// that has the focus or the capture takes them away. The answer tells whether it was disabled.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);

// ---- The window tree --------------------------------------------------------------------------

// The root of all visible windows: it covers the virtual screen and paints the desktop colour.
HWND GetDesktopWindow();
// The parent of a child window, the owner of a top-level window.
HWND GetParent(HWND window);
// Makes `newParent` (nullptr: the desktop) the window's parent; the window keeps its position in
// the new parent's coordinates. Returns the old parent.
HWND SetParent(HWND window, HWND newParent);

constexpr UINT GA_PARENT = 1, GA_ROOT = 2, GA_ROOTOWNER = 3;
HWND GetAncestor(HWND window, UINT flags);

constexpr UINT GW_HWNDFIRST = 0, GW_HWNDLAST = 1, GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5,
               GW_ENABLEDPOPUP = 6;
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND window);
BOOL IsChild(HWND parent, HWND window);
// The popup that the window's owner tree last activated, or the window itself.
HWND GetLastActivePopup(HWND window);

using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Every descendant, each child before its own children, in z-order; stops when the procedure
// answers FALSE.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
// The top-level windows in z-order.
BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);

// The deepest visible, enabled window under the screen point that does not answer HTTRANSPARENT.
HWND WindowFromPoint(POINT point);
constexpr UINT CWP_ALL = 0x0000, CWP_SKIPINVISIBLE = 0x0001, CWP_SKIPDISABLED = 0x0002,
               CWP_SKIPTRANSPARENT = 0x0004;
// The child of `parent` (one level only) at the point given in the parent's client coordinates;
// the parent itself when no child is there, nullptr when the point is outside the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
HWND ChildWindowFromPoint(HWND parent, POINT point);

int GetClassName(HWND window, char* buffer, int maxCount);
ULONG_PTR GetClassLongPtr(HWND window, int index);
ULONG_PTR SetClassLongPtr(HWND window, int index, LONG_PTR value);
int GetWindowTextLength(HWND window);

// ---- Window regions ---------------------------------------------------------------------------

// Limits the window to a region given in window coordinates; painting and hit testing leave out
// everything outside it. The window hears of it as of a frame change (WM_WINDOWPOSCHANGING,
// WM_NCCALCSIZE, WM_WINDOWPOSCHANGED); with `redraw` it paints anew, frame first. The system owns
// the region from then on (nullptr removes it).
int SetWindowRgn(HWND window, HRGN region, BOOL redraw);
// Copies the window region into `region`; ERROR when the window has none.
int GetWindowRgn(HWND window, HRGN region);

// ---- The non-client area ----------------------------------------------------------------------

// WM_NCHITTEST answers.
constexpr LRESULT HTERROR = -2, HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3,
                  HTGROWBOX = 4, HTSIZE = HTGROWBOX, HTMENU = 5, HTHSCROLL = 6, HTVSCROLL = 7, HTMINBUTTON = 8,
                  HTREDUCE = HTMINBUTTON, HTMAXBUTTON = 9, HTZOOM = HTMAXBUTTON, HTLEFT = 10, HTRIGHT = 11,
                  HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16,
                  HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20, HTHELP = 21;

// System commands (WM_SYSCOMMAND wParam; the low four bits are the system's own).
constexpr WPARAM SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                 SC_NEXTWINDOW = 0xF040, SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120,
                 SC_CONTEXTHELP = 0xF180;

// WM_HELP: what the user asked help for (lParam).
constexpr int HELPINFO_WINDOW = 0x0001;
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;
    ULONG_PTR dwContextId = 0;
    POINT MousePos;
};

// Edges of a sizing drag (WM_SIZING wParam).
constexpr WPARAM WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5,
                 WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// ---- Rectangles and points --------------------------------------------------------------------

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* dest, const RECT* src);
BOOL OffsetRect(RECT* rect, int dx, int dy);
BOOL InflateRect(RECT* rect, int dx, int dy);
// FALSE and an empty rectangle when they do not overlap.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);

} // namespace os
