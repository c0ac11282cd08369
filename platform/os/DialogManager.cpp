// The dialog manager's keyboard handling for windows that act as a dialog inside another
// program's message loop: the tab order and the keys a dialog keeps for itself.
#include "os/Input.h"

#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/SystemInfo.h"
#include "os/Windowing.h"

#include <algorithm>
#include <vector>

namespace os {

namespace {

// A tab stop needs WS_TABSTOP and must also be visible and enabled.
bool IsTabStop(HWND window) {
    const auto style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
    return (style & WS_TABSTOP) != 0 && IsWindowVisible(window) && IsWindowEnabled(window);
}

// The tab order: descendants of visible, enabled windows, each before its own children.
void CollectTabStops(HWND parent, std::vector<HWND>& stops) {
    // Siblings are walked in z-order from GW_CHILD. A hidden or disabled child skips its whole
    // subtree, while a child without WS_TABSTOP still has its descendants visited.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || !IsWindowEnabled(child))
            continue;
        if (IsTabStop(child))
            stops.push_back(child);
        CollectTabStops(child, stops);
    }
}

} // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    if (dialog)
        CollectTabStops(dialog, stops);
    if (stops.empty())
        return nullptr;
    const auto at = std::find(stops.begin(), stops.end(), control);
    // A control not in the order, such as a null focus, gets the last stop when going back and the
    // first one otherwise.
    if (at == stops.end())
        return previous ? stops.back() : stops.front();
    const auto index = static_cast<size_t>(at - stops.begin());
    if (previous)
        return stops[(index + stops.size() - 1) % stops.size()];
    return stops[(index + 1) % stops.size()];
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    // Only messages for the dialog itself or one of its descendants are taken; everything else is
    // left to the caller's loop.
    if (!dialog || !msg || !msg->hwnd || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The target control can claim the key through WM_GETDLGCODE; DLGC_WANTMESSAGE claims
        // every key.
        const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        const bool wantsAll = (code & DLGC_WANTMESSAGE) != 0;
        switch (static_cast<int>(msg->wParam)) {
        case VK_TAB:
            if (!wantsAll && (code & DLGC_WANTTAB) == 0) {
                // GetKeyState is negative while Shift is down, which reverses the direction. Tab
                // is consumed even when no tab stop exists.
                const bool back = GetKeyState(VK_SHIFT) < 0;
                if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE))
                    SetFocus(next);
                return TRUE;
            }
            break;
        case VK_ESCAPE:
            if (!wantsAll) {
                // Escape and Return become IDCANCEL and IDOK commands to the dialog unless the
                // control wants all keys.
                SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
            break;
        case VK_RETURN:
            if (!wantsAll) {
                SendMessage(dialog, WM_COMMAND, IDOK, 0);
                return TRUE;
            }
            break;
        default:
            break;
        }
    }
    // Every other message for the dialog is translated and dispatched here, so the function
    // returns TRUE for each message it accepts.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

} // namespace os
