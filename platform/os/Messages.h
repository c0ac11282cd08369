// Windows as message targets and the one message queue of the GUI thread: window classes and
// procedures, hidden utility windows, sent and posted messages, the message loop calls, window
// and thread timers, and the update area that makes WM_PAINT. Drawing and visible windows build
// on this. Posting from any thread is safe; window procedures run on the GUI thread.
#pragma once

#include "os/WinBase.h"

#include <functional>

namespace os {

// Messages known to this layer.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Window styles this layer looks at.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;

// The parent of message-only windows.
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(intptr_t{-3});

// PeekMessage options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// GetQueueStatus kinds.
constexpr UINT QS_POSTMESSAGE = 0x0008;
constexpr UINT QS_TIMER = 0x0010;
constexpr UINT QS_PAINT = 0x0020;
constexpr UINT QS_SENDMESSAGE = 0x0040;
constexpr UINT QS_ALLPOSTMESSAGE = 0x0100;
constexpr UINT QS_ALLINPUT = 0x04FF;

// Window data indexes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr; // or an atom made with MAKEINTATOM
};

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

inline const char* MAKEINTATOM(ATOM atom) { return reinterpret_cast<const char*>(uintptr_t{atom}); }

// Window classes, per context. A class name is compared ignoring letter case.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* windowClass);

// Creates a window of a registered class, sending WM_NCCREATE and WM_CREATE (a -1 answer to
// WM_CREATE or 0 to WM_NCCREATE destroys it again and gives nullptr). Parent HWND_MESSAGE makes a
// message-only window.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY, destroys the child windows, sends WM_NCDESTROY; the window's timers stop and
// the messages posted to it are dropped.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);

LONG_PTR GetWindowLongPtr(HWND window, int index);
// Returns the previous value; 0 with ERROR_INVALID_INDEX for an index outside the window data.
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC windowProc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_NCCREATE keeps the window text, WM_CLOSE destroys the window, WM_PAINT
// validates the update area, WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH work on the window text.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int maxCount);

// A hidden message-only window whose messages go to `handler` (which calls DefWindowProc for
// those it leaves alone).
using TWindowHandler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
HWND AllocateHWnd(TWindowHandler handler);
void DeallocateHWnd(HWND window);

// Calls the window procedure and returns its result. From another thread the message waits in
// the GUI thread's queue until that thread reads messages, and the caller waits for the result.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window (nullptr: a thread message), first in first out. A message for
// a window destroyed meanwhile is dropped.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Makes the queue answer WM_QUIT with the exit code once the posted messages are read.
void PostQuitMessage(int exitCode);

// Reads the next message: posted messages in order, then WM_QUIT, then WM_PAINT for a visible
// window with an update area, then WM_TIMER of a due timer. `window` nullptr reads every message,
// (HWND)-1 only thread messages; `filterMin`..`filterMax` limit the numbers (both 0: all).
// WM_QUIT passes every filter. FALSE when nothing matches (the queue is idle for that filter).
BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
// Waits for a message; 0 for WM_QUIT, -1 for an invalid window or a thread that is not the GUI
// thread. On the test clock a timer only becomes due when the clock is advanced, so a test reads
// with PeekMessage rather than waiting.
BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// Hands the message to its window procedure, or a WM_TIMER carrying a timer procedure to that.
LRESULT DispatchMessage(const MSG* msg);
// Waits until something new arrives in the queue.
BOOL WaitMessage();
// The kinds of messages waiting (low word) among `flags`; the high word repeats them.
DWORD GetQueueStatus(UINT flags);

// Window timers (window and id) and thread timers (window nullptr: the id is chosen and
// returned). The period is at least USER_TIMER_MINIMUM ms. WM_TIMER is made by the message loop
// when a timer is due on the context's clock; missed periods do not pile up.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerProc);
BOOL KillTimer(HWND window, UINT_PTR id);

// The update area (a rectangle in client coordinates) that makes WM_PAINT.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);

} // namespace os
