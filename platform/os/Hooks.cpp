// Hooks of the GUI thread: installed per kind, run newest first, each passing on with
// CallNextHookEx. A hook removed while hooks run is skipped from then on and forgotten afterwards.
#include "os/Hooks.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"

#include <algorithm>

namespace os {

namespace {

TWindowState& Windows() { return Ctx().Windows; }

// Forgets removed hooks once no hook runs any more (lock held).
void Purge(TWindowState& windows) {
    // Only with no hook running, so a chain in progress still finds the handles it passes on from.
    if (windows.HookCallDepth == 0)
        std::erase_if(windows.Hooks, [](const THook& hook) { return hook.Removed; });
}

// The newest hook of the kind installed before `after` (nullptr: the newest of all).
HOOKPROC NextHook(TWindowState& windows, int kind, HHOOK after, HHOOK& handle) {
    // The scan runs backward from the position of `after` (exclusive), so the newest hook comes
    // first. An unknown `after` ends the chain.
    size_t i = windows.Hooks.size();
    if (after) {
        const auto it = std::find_if(windows.Hooks.begin(), windows.Hooks.end(),
                                     [&](const THook& hook) { return hook.Handle == after; });
        if (it == windows.Hooks.end())
            return nullptr;
        i = static_cast<size_t>(it - windows.Hooks.begin());
    }
    while (i-- > 0) {
        const THook& hook = windows.Hooks[i];
        if (hook.Kind == kind && !hook.Removed) {
            handle = hook.Handle;
            return hook.Proc;
        }
    }
    return nullptr;
}

// The hook is found and the depth raised under the lock, then the hook runs without the lock, so
// it can re-enter through CallNextHookEx. Afterwards the depth drops and removed hooks are purged.
// Returns 0 when no hook is left.
LRESULT Call(int kind, HHOOK after, int code, WPARAM wParam, LPARAM lParam) {
    TWindowState& windows = Windows();
    HOOKPROC proc = nullptr;
    {
        std::lock_guard lock(windows.Lock);
        HHOOK handle = nullptr;
        proc = NextHook(windows, kind, after, handle);
        if (!proc)
            return 0;
        ++windows.HookCallDepth;
    }
    const LRESULT result = proc(code, wParam, lParam);
    std::lock_guard lock(windows.Lock);
    --windows.HookCallDepth;
    Purge(windows);
    return result;
}

} // namespace

bool HasHooks(int kind) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return std::any_of(windows.Hooks.begin(), windows.Hooks.end(),
                       [&](const THook& hook) { return hook.Kind == kind && !hook.Removed; });
}

LRESULT RunHooks(int kind, int code, WPARAM wParam, LPARAM lParam) { return Call(kind, nullptr, code, wParam, lParam); }

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Runs before validation, so even a refused call claims the GUI thread.
    ClaimGuiThread(windows);
    const bool known = idHook == WH_GETMESSAGE || idHook == WH_CALLWNDPROC || idHook == WH_MOUSE;
    if (!known || !proc || (threadId != 0 && threadId != windows.GuiThreadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Handles are counter values that step by 4.
    HHOOK handle = reinterpret_cast<HHOOK>(windows.NextHook);
    windows.NextHook += 4;
    windows.Hooks.push_back(THook{handle, idHook, proc, false});
    return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const auto it = std::find_if(windows.Hooks.begin(), windows.Hooks.end(),
                                 [&](const THook& h) { return h.Handle == hook && !h.Removed; });
    if (it == windows.Hooks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Only marked here; Purge erases it at once when no hook runs, otherwise after the outermost
    // call returns. A second unhook fails with ERROR_INVALID_HANDLE.
    it->Removed = true;
    Purge(windows);
    return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    int kind = 0;
    {
        TWindowState& windows = Windows();
        std::lock_guard lock(windows.Lock);
        // Removed hooks are found too, so a hook that unhooked itself can still pass on to the
        // older ones.
        const auto it = std::find_if(windows.Hooks.begin(), windows.Hooks.end(),
                                     [&](const THook& h) { return h.Handle == hook; });
        if (it == windows.Hooks.end())
            return 0;
        kind = it->Kind;
    }
    return Call(kind, hook, code, wParam, lParam);
}

} // namespace os
