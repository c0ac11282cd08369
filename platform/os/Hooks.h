// Hooks of the GUI thread: procedures that see mouse messages before their window does (WH_MOUSE),
// messages sent to a window procedure (WH_CALLWNDPROC; messages read from the queue and dispatched
// are not shown), and every message a read takes from the queue (WH_GETMESSAGE). The hook installed
// last runs first and passes on with CallNextHookEx.
#pragma once

#include "os/Messages.h"

namespace os {

constexpr int WH_GETMESSAGE = 3, WH_CALLWNDPROC = 4, WH_MOUSE = 7;
// Hook codes: HC_ACTION, or HC_NOREMOVE for a mouse message that a read leaves in the queue.
constexpr int HC_ACTION = 0, HC_NOREMOVE = 3;

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// WH_MOUSE: wParam is the message, lParam a MOUSEHOOKSTRUCT; a non-zero answer drops the message.
struct MOUSEHOOKSTRUCT {
    POINT pt; // screen coordinates
    HWND hwnd = nullptr;
    UINT wHitTestCode = 0;
    ULONG_PTR dwExtraInfo = 0;
};

// WH_CALLWNDPROC: wParam non-zero when the calling thread sent it, lParam a CWPSTRUCT.
struct CWPSTRUCT {
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    UINT message = 0;
    HWND hwnd = nullptr;
};

// WH_GETMESSAGE: wParam PM_REMOVE or PM_NOREMOVE, lParam the MSG, which the hook may change.

// Installs a hook for the GUI thread (threadId 0 or the GUI thread's id; the module is not used).
// nullptr with ERROR_INVALID_PARAMETER for another kind or thread.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the hook after `hook` in its chain; 0 at the end of the chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

} // namespace os
