// Mouse and keyboard: the keyboard focus, window activation, the mouse capture, mouse tracking for
// leave and hover, the cursor, the caret, the input method's composition and the translation of key
// messages into characters. Input itself arrives from the test input or the screen presenter
// (os/TestInput.h) and is routed when the GUI thread reads its queue: mouse messages to the capture
// window or the window under the pointer, key messages to the focus window. Characters of WM_CHAR
// are UTF-16 code units.
#pragma once

#include "os/Messages.h"
#include "os/SystemInfo.h"
#include "os/gdi/Gdi.h"

namespace os {

// ---- Keys -------------------------------------------------------------------------------------

constexpr int VK_CANCEL = 0x03, VK_XBUTTON1 = 0x05, VK_XBUTTON2 = 0x06, VK_BACK = 0x08, VK_TAB = 0x09,
              VK_CLEAR = 0x0C, VK_RETURN = 0x0D, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_SPACE = 0x20,
              VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
              VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
              VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60,
              VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E,
              VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74,
              VK_F6 = 0x75, VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A,
              VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1,
              VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA,
              VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
              VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD,
              VK_OEM_7 = 0xDE, VK_PROCESSKEY = 0xE5, VK_PACKET = 0xE7;

// Mouse message key state (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                 MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
constexpr short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
constexpr WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// Posts WM_CHAR (WM_SYSCHAR) for a WM_KEYDOWN (WM_SYSKEYDOWN) that types a character on the US
// layout, taking Shift, Caps Lock and Ctrl into account; VK_PACKET carries the character itself.
// FALSE for any other message.
BOOL TranslateMessage(const MSG* msg);
// Where the pointer was (screen coordinates, x in the low word) and when, for the message read last.
DWORD GetMessagePos();
LONG GetMessageTime();

// ---- Focus, activation and capture ------------------------------------------------------------

// WM_ACTIVATE states (low word of wParam) and WM_MOUSEACTIVATE answers.
constexpr WORD WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2;
constexpr LRESULT MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4;

// Gives the window the keyboard focus (nullptr: nobody), activating its top-level window first;
// WM_KILLFOCUS goes to the old focus, WM_SETFOCUS to the new. Returns the previous focus.
HWND SetFocus(HWND window);
HWND GetFocus();
// Activates a top-level window: WM_NCACTIVATE and WM_ACTIVATE to the old and the new window,
// WM_ACTIVATEAPP when the application becomes active; the window comes to the top. Returns the
// previously active window.
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();

// ---- The dialog manager ------------------------------------------------------------------------

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTMESSAGE = 0x0004;
// The next (previous) window after `control` in the dialog's tab order: the dialog's visible,
// enabled descendants with WS_TABSTOP, each before its own children, wrapping round; the first
// (last) such window when `control` is not one of them; nullptr when there is none.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Handles a message read for the dialog or one of its windows the way a dialog does: Tab and
// Shift+Tab move the focus through the tab order, Escape and Return send the dialog WM_COMMAND
// with IDCANCEL and IDOK, unless the window with the key asks for it (WM_GETDLGCODE); every other
// message of those windows is translated and dispatched. FALSE (nothing done) for a message of
// another window.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
BOOL SetForegroundWindow(HWND window);
HWND GetForegroundWindow();

// Sends every mouse message to the window until ReleaseCapture; the window losing the capture gets
// WM_CAPTURECHANGED. Returns the previous capture window.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Mouse tracking ---------------------------------------------------------------------------

constexpr DWORD TME_HOVER = 0x00000001, TME_LEAVE = 0x00000002, TME_NONCLIENT = 0x00000010,
                TME_QUERY = 0x40000000, TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = HOVER_DEFAULT;
};

// Posts WM_MOUSELEAVE (WM_NCMOUSELEAVE with TME_NONCLIENT) once the pointer leaves the window's
// client area (non-client area), and WM_MOUSEHOVER (WM_NCMOUSEHOVER) once it rests there for the
// hover time; each request is answered once.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);

// ---- Cursor -----------------------------------------------------------------------------------

// The system's cursors (LoadCursor with no instance); their handles are also the numbers.
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(uintptr_t{32512});
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(uintptr_t{32513});
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(uintptr_t{32514});
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(uintptr_t{32515});
inline const char* const IDC_UPARROW = reinterpret_cast<const char*>(uintptr_t{32516});
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(uintptr_t{32642});
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(uintptr_t{32643});
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(uintptr_t{32644});
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(uintptr_t{32645});
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(uintptr_t{32646});
inline const char* const IDC_NO = reinterpret_cast<const char*>(uintptr_t{32648});
inline const char* const IDC_HAND = reinterpret_cast<const char*>(uintptr_t{32649});
inline const char* const IDC_APPSTARTING = reinterpret_cast<const char*>(uintptr_t{32650});
inline const char* const IDC_HELP = reinterpret_cast<const char*>(uintptr_t{32651});

// A system cursor (instance nullptr and an IDC_ number); nullptr for anything else.
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// Sets the shape of the pointer; returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Counts up (show) or down (hide); the pointer shows while the count is not negative.
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
// Moves the pointer like a mouse movement would.
BOOL SetCursorPos(int x, int y);

// ---- Caret ------------------------------------------------------------------------------------

// A caret of the window's (a bitmap, or a solid block when bitmap is nullptr), hidden until
// ShowCaret. It is drawn by inverting the pixels and blinks with the blink time on the context's
// clock. A window has at most one; creating another destroys the first.
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Counted: the caret shows when ShowCaret has been called as often as HideCaret, plus once.
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);
// INFINITE: the caret does not blink.
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT milliseconds);

UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT milliseconds);

// ---- Input method -----------------------------------------------------------------------------

struct HIMC__ {
    int unused;
};
using HIMC = HIMC__*;

constexpr LPARAM GCS_COMPSTR = 0x0008, GCS_CURSORPOS = 0x0080, GCS_RESULTSTR = 0x0800;
constexpr WPARAM IMN_SETOPENSTATUS = 0x0008, IMN_SETCOMPOSITIONFONT = 0x000A, IMN_SETCOMPOSITIONWINDOW = 0x000B;
constexpr DWORD CFS_DEFAULT = 0x0000, CFS_RECT = 0x0001, CFS_POINT = 0x0002;
constexpr LONG IMM_ERROR_NODATA = -1, IMM_ERROR_GENERAL = -2;

struct COMPOSITIONFORM {
    DWORD dwStyle = CFS_DEFAULT;
    POINT ptCurrentPos;
    RECT rcArea;
};

// The window's input context, nullptr when no input method is installed (os/TestInput.h).
HIMC ImmGetContext(HWND window);
BOOL ImmReleaseContext(HWND window, HIMC context);
// The composition or result text in bytes (UTF-16); with a zero-sized buffer only the size.
// IMM_ERROR_NODATA when there is no such text.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes);
BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC context, COMPOSITIONFORM* form);
BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font);
BOOL ImmGetCompositionFontW(HIMC context, LOGFONTW* font);

} // namespace os
