// Window classes and windows: creation with the messages that come with it, destruction of a
// window with its owned windows and children, window data, window text and the hidden utility
// windows.
#include "os/Messages.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Sync.h"
#include "os/Windowing.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

// Class name under which AllocateHWnd registers its message-only windows on first use;
// UtilityWindowProc is its window procedure.
constexpr const char* kUtilityClass = "TPUtilWindow";
// Last-error code that CreateWindowEx sets when a WS_CHILD window is asked for without a parent.
constexpr LONG ERROR_TLW_WITH_WSCHILD = 1406;

// Builds the key of the Classes map by upper-casing ASCII letters and keeping every other byte, so
// "Edit" and "EDIT" find the same class; letters outside ASCII are not folded.
std::string ClassKeyOf(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// Pointer values below 0x10000 are class atoms packed into the name pointer, so such a name must
// never be read as a string.
bool IsAtom(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// The class of a name or an atom (lock held).
TWindowClass* FindClass(TWindowState& windows, const char* name) {
    if (!name)
        return nullptr;
    // The map is keyed by name, so an atom is found by walking every class and comparing its Atom.
    if (IsAtom(name)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, windowClass] : windows.Classes)
            if (windowClass.Atom == atom)
                return &windowClass;
        return nullptr;
    }
    // The name is folded the same way RegisterClass folded it, so ASCII case does not matter.
    const auto it = windows.Classes.find(ClassKeyOf(name));
    return it == windows.Classes.end() ? nullptr : &it->second;
}

// The window procedure of the utility windows. It copies the handler pointer under the lock and
// calls the handler after unlocking, so the handler may call functions that take the lock. Holding
// the shared_ptr keeps the handler alive even if the record goes during the call. Messages sent
// before AllocateHWnd stores a handler, such as WM_NCCREATE and WM_CREATE, go to DefWindowProc.
LRESULT UtilityWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TWindowHandler> handler;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        if (const TWindowRecord* record = FindRecord(windows, window))
            handler = record->Handler;
    }
    // A handler that tests false is treated like no handler.
    if (handler && *handler)
        return (*handler)(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// Removes a window whose destruction messages have been sent.
void RemoveWindow(TWindowState& windows, HWND window) {
    std::lock_guard lock(windows.Lock);
    TWindowRecord* record = FindRecord(windows, window);
    if (!record)
        return;
    // The class count drops only if the class still exists under this key. It must stay exact
    // because UnregisterClass refuses a class whose count is above zero.
    if (auto it = windows.Classes.find(record->ClassKey); it != windows.Classes.end())
        --it->second.WindowCount;
    // Takes the record out of its parent's z-order before the handle goes.
    Unlink(windows, *record);
    // Timers and posted messages for the window are dropped, so none is delivered to a handle that
    // no longer exists.
    std::erase_if(windows.Timers, [&](const TTimer& timer) { return timer.Window == window; });
    std::erase_if(windows.Posted, [&](const MSG& msg) { return msg.hwnd == window; });
    // Device contexts handed out for the window stay in DCs. They are marked orphaned and rebound
    // instead of erased, because their holder still has to release them.
    for (auto& [value, dc] : windows.DCs)
        if (dc.Window == window) {
            // Its drawing goes nowhere until it is released.
            dc.Orphaned = true;
            BindWindowDC(windows, reinterpret_cast<HDC>(value), dc);
        }
    // Detaches the window from its owner's Owned list, then clears Owner in every window it owned,
    // so no record keeps its handle.
    SetOwner(windows, *record, nullptr);
    for (HWND owned : record->Owned)
        if (TWindowRecord* other = FindRecord(windows, owned))
            other->Owner = nullptr;
    // ActivePopupOf lists the owners that recorded this window as their last active popup, so each
    // of them forgets it without a walk over all windows.
    for (HWND owner : record->ActivePopupOf)
        if (TWindowRecord* other = FindRecord(windows, owner); other && other->LastActivePopup == window)
            other->LastActivePopup = nullptr;
    // An input message already built for this window is flagged Dropped and left in the Pending
    // slot.
    if (windows.Input.Pending && windows.Input.Pending->Msg.hwnd == window)
        windows.Input.Pending->Dropped = true;
    // The record reference taken above is invalid once the window map entry is erased, so erasing
    // comes last.
    windows.MayNeedPaint.erase(window);
    windows.Windows.erase(reinterpret_cast<uintptr_t>(window));
    // Bumps the geometry count so cached screen origins are worked out again.
    NoteGeometryChange(windows);
}

// Sets the thread's last error and returns FALSE, for the BOOL calls below.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Where an overlapped window asked for the default position and size goes (lock held).
void ApplyDefaults(TWindowState& windows, int& x, int& y, int& width, int& height) {
    // Makes sure Monitors is filled before front() is read.
    EnsureScreen(windows);
    const RECT work = windows.Screen.Monitors.front().WorkArea;
    if (x == CW_USEDEFAULT) {
        x = work.left + 26;
        y = work.top + 26;
    }
    if (width == CW_USEDEFAULT) {
        width = (work.right - work.left) * 3 / 4;
        height = (work.bottom - work.top) * 3 / 4;
    }
}

// Sends WM_GETMINMAXINFO and keeps the size within its tracking limits.
void LimitToTrackSize(HWND window, int& width, int& height) {
    MINMAXINFO info;
    DefGetMinMaxInfo(window, &info);
    // Sent without the lock, since the window procedure may call back in.
    SendInternal(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    width = std::clamp<int>(width, 0, std::max<LONG>(info.ptMaxTrackSize.x, 0));
    height = std::clamp<int>(height, 0, std::max<LONG>(info.ptMaxTrackSize.y, 0));
}

// The first WM_NCCALCSIZE: the client area within the window (in window coordinates).
void CalculateClient(HWND window) {
    RECT bounds;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        const TWindowRecord* record = FindRecord(windows, window);
        if (!record)
            return;
        bounds = record->Bounds;
    }
    RECT client = bounds;
    // The procedure gets the window rectangle in parent coordinates and shrinks it in place to the
    // client rectangle.
    SendInternal(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&client));
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    if (TWindowRecord* record = FindRecord(windows, window)) {
        const LONG width = record->Bounds.right - record->Bounds.left;
        const LONG height = record->Bounds.bottom - record->Bounds.top;
        // Subtracts the copied window origin to get window coordinates. Example: bounds
        // 100,50-400,350 and a returned rectangle of 104,80-396,346 give 4,30-296,296.
        RECT inside{client.left - bounds.left, client.top - bounds.top, client.right - bounds.left,
                    client.bottom - bounds.top};
        // Each edge is clamped inside the current window size, and right and bottom never fall
        // below left and top. A bad rectangle from the procedure therefore yields a smaller or
        // empty client area, never an inverted one.
        inside.left = std::clamp<LONG>(inside.left, 0, width);
        inside.top = std::clamp<LONG>(inside.top, 0, height);
        inside.right = std::clamp<LONG>(inside.right, inside.left, width);
        inside.bottom = std::clamp<LONG>(inside.bottom, inside.top, height);
        record->Client = inside;
        NoteGeometryChange(windows);
    }
}

} // namespace

// The first thread to call with no GUI thread set becomes the GUI thread. The numeric id is stored
// too, for GetWindowThreadProcessId.
bool ClaimGuiThread(TWindowState& windows) {
    if (!windows.HasGuiThread) {
        windows.GuiThread = std::this_thread::get_id();
        windows.GuiThreadId = GetCurrentThreadId();
        windows.HasGuiThread = true;
    }
    return windows.GuiThread == std::this_thread::get_id();
}

// The procedure pointer is read fresh for each message, so a procedure replaced through
// GWLP_WNDPROC takes effect from the next message. A window that is already gone gets 0 and
// ERROR_INVALID_WINDOW_HANDLE.
LRESULT CallProcOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        if (const TWindowRecord* record = FindRecord(windows, window))
            proc = record->Proc;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return proc(window, message, wParam, lParam);
}

LRESULT SendInternal(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The CWPSTRUCT is built only when a hook of that kind exists. Changes a hook makes to it do
    // not reach the procedure, which is called with the original arguments.
    if (HasHooks(WH_CALLWNDPROC)) {
        CWPSTRUCT sent{lParam, wParam, message, window};
        RunHooks(WH_CALLWNDPROC, HC_ACTION, 1, reinterpret_cast<LPARAM>(&sent));
    }
    return CallProcOf(window, message, wParam, lParam);
}

// ---- Classes ----------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* windowClass) {
    // Rejects a missing name, an atom given as the name, a missing procedure and a negative
    // cbWndExtra. A name already registered in any ASCII case fails with
    // ERROR_CLASS_ALREADY_EXISTS.
    if (!windowClass || !windowClass->lpszClassName || IsAtom(windowClass->lpszClassName) ||
        !windowClass->lpfnWndProc || windowClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const std::string key = ClassKeyOf(windowClass->lpszClassName);
    if (windows.Classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    TWindowClass& entry = windows.Classes[key];
    entry.Name = windowClass->lpszClassName;
    // Atoms come from NextAtom, which starts at 0xC000 and rises by one per registration.
    entry.Atom = windows.NextAtom++;
    entry.Info = *windowClass;
    // The caller's string pointers are not stored; Name holds its own copy of the class name.
    entry.Info.lpszClassName = nullptr;
    entry.Info.lpszMenuName = nullptr;
    return entry.Atom;
}

// Takes a name or an atom and ignores the instance. The entry is erased by its folded Name, which
// also works when it was found by atom.
BOOL UnregisterClass(const char* className, HINSTANCE) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    TWindowClass* entry = FindClass(windows, className);
    if (!entry)
        return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    // A class still used by a live window cannot go, since each window record refers to its class
    // by ClassKey.
    if (entry->WindowCount > 0)
        return Fail(ERROR_CLASS_HAS_WINDOWS);
    windows.Classes.erase(ClassKeyOf(entry->Name));
    return TRUE;
}

// Copies the stored WNDCLASS and puts the caller's className pointer, name or atom, in the field
// that was not kept. A null output pointer only tests whether the class exists.
BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* windowClass) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const TWindowClass* entry = FindClass(windows, className);
    if (!entry)
        return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    if (windowClass) {
        *windowClass = entry->Info;
        windowClass->lpszClassName = className;
    }
    return TRUE;
}

// ---- Windows ----------------------------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    // Creation runs in two phases. The record is built under the lock; then WM_GETMINMAXINFO,
    // WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE and, for children, WM_SIZE and WM_MOVE are sent
    // unlocked. Any of these may destroy the window, hence the IsWindow and FindRecord checks
    // after them.
    TWindowState& windows = Ctx().Windows;
    HWND window = nullptr;
    HWND realParent = nullptr;
    const char* classText = nullptr;
    const bool visible = (style & WS_VISIBLE) != 0;
    // A message-only window gets no tree parent, no owner, no z-order link and no default
    // position.
    const bool messageOnly = parent == HWND_MESSAGE;
    {
        std::lock_guard lock(windows.Lock);
        // The thread that creates a window is claimed as the GUI thread if none is set yet; the
        // result is not checked.
        ClaimGuiThread(windows);
        TWindowClass* windowClass = FindClass(windows, className);
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // DesktopLocked makes the desktop on first use, so every top-level window has a tree
        // parent.
        HWND desktop = DesktopLocked(windows);
        HWND owner = nullptr;
        if (messageOnly) {
            realParent = nullptr;
        } else if (parent && !FindRecord(windows, parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        } else if (style & WS_CHILD) {
            if (!parent) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
            realParent = parent;
        } else {
            // A non-child window hangs from the desktop. A non-desktop parent passed to it becomes
            // its owner, lifted to that window's top-level window, so naming a child window as
            // parent makes its top-level window the owner.
            realParent = desktop;
            if (parent && parent != desktop) {
                TWindowRecord* top = TopLevelOf(windows, FindRecord(windows, parent));
                owner = top ? top->Handle : nullptr;
            }
        }
        // Only overlapped windows, those neither child nor popup, get the default placement; for
        // the rest a CW_USEDEFAULT left over becomes 0 below.
        if (!(style & (WS_CHILD | WS_POPUP)) && !messageOnly)
            ApplyDefaults(windows, x, y, width, height);
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
        // Handles come from NextWindow, stepping by two.
        window = reinterpret_cast<HWND>(windows.NextWindow);
        windows.NextWindow += 2;
        TWindowRecord& record = windows.Windows[reinterpret_cast<uintptr_t>(window)];
        record.Handle = window;
        record.ClassKey = ClassKeyOf(windowClass->Name);
        record.Proc = windowClass->Info.lpfnWndProc;
        // WS_VISIBLE is stripped so the window stays hidden while it is created; the ShowWindow
        // call at the end shows it when the style asked for it.
        record.Style = style & ~WS_VISIBLE;
        // Top-level windows always clip their siblings.
        if (realParent == desktop)
            record.Style |= WS_CLIPSIBLINGS;
        record.ExStyle = exStyle;
        record.TreeParent = realParent;
        // Parent stays null for top-level windows, while TreeParent still points at the desktop.
        record.Parent = realParent == desktop ? nullptr : realParent;
        SetOwner(windows, record, owner);
        record.MessageOnly = messageOnly;
        record.Id = reinterpret_cast<LONG_PTR>(menu);
        record.Instance = instance;
        // Zeroed extra bytes, sized from the class's cbWndExtra, back the non-negative indices of
        // GetWindowLongPtr and SetWindowLongPtr.
        record.Extra.assign(static_cast<size_t>(windowClass->Info.cbWndExtra), 0);
        // Negative sizes are stored as 0. The client area spans the whole window until
        // CalculateClient runs after WM_NCCREATE.
        record.Bounds = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        record.Client = RECT{0, 0, std::max(width, 0), std::max(height, 0)};
        NoteGeometryChange(windows);
        // Top-level windows enter at the top of the desktop's z-order and children at the bottom
        // of their parent's.
        if (realParent)
            LinkAfter(windows, record, realParent == desktop ? HWND_TOP : HWND_BOTTOM);
        // Counted before any message goes out, so the decrement in RemoveWindow balances it on
        // every failure path.
        ++windowClass->WindowCount;
        // An atom reaches CREATESTRUCT as a null class name.
        classText = IsAtom(className) ? nullptr : className;
    }
    // Sizable and overlapped windows have their size clamped through WM_GETMINMAXINFO before
    // WM_NCCREATE. The clamped width and height also go into CREATESTRUCT.
    if (!messageOnly && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD)))) {
        LimitToTrackSize(window, width, height);
        std::lock_guard lock(windows.Lock);
        if (TWindowRecord* record = FindRecord(windows, window)) {
            record->Bounds = RECT{x, y, x + width, y + height};
            NoteGeometryChange(windows);
        }
    }
    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    // Carries the parent as the caller gave it, not the desktop or the derived owner.
    create.hwndParent = messageOnly ? HWND_MESSAGE : parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = classText;
    create.dwExStyle = exStyle;
    // A zero reply to WM_NCCREATE refuses creation: WM_NCDESTROY is still sent, and the record
    // goes without WM_DESTROY.
    if (SendInternal(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
        SendInternal(window, WM_NCDESTROY, 0, 0);
        RemoveWindow(windows, window);
        return nullptr;
    }
    CalculateClient(window);
    // A reply of -1 to WM_CREATE goes through the full DestroyWindow, which sends WM_DESTROY and
    // WM_NCDESTROY.
    if (SendInternal(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (!IsWindow(window))
        return nullptr;
    // Only child windows get WM_SIZE and WM_MOVE here. The size is the client width and height cut
    // to 16 bits, and the position is the requested x and y.
    if (style & WS_CHILD) {
        RECT client;
        GetClientRect(window, &client);
        {
            std::lock_guard lock(windows.Lock);
            if (TWindowRecord* record = FindRecord(windows, window))
                record->SizeMoveSent = true;
        }
        SendInternal(window, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        SendInternal(window, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    // The show command follows WS_MAXIMIZE, then WS_MINIMIZE, else SW_SHOW. A window destroyed by
    // any message during creation yields null.
    if (visible && IsWindow(window)) {
        const int command = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                            : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                    : SW_SHOW;
        ShowWindow(window, command);
    }
    return IsWindow(window) ? window : nullptr;
}

// Setting Destroying under the lock makes nested calls, from handlers or through owners, return
// TRUE at once. Order: owned windows, hide, input release, WM_DESTROY, children, WM_NCDESTROY,
// removal.
BOOL DestroyWindow(HWND window) {
    TWindowState& windows = Ctx().Windows;
    std::vector<HWND> owned;
    bool visible = false;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindRecord(windows, window);
        // The desktop cannot be destroyed.
        if (!record || window == windows.Desktop)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        if (record->Destroying)
            return TRUE;
        record->Destroying = true;
        visible = IsShowing(windows, *record);
        // The list is copied because the recursive calls below change Owned while the lock is not
        // held.
        owned = record->Owned;
    }
    for (HWND popup : owned)
        DestroyWindow(popup);
    // A showing window is hidden first, without moving, sizing, reordering or activating.
    if (visible)
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ForgetWindowInput(window, true);
    SendInternal(window, WM_DESTROY, 0, 0);
    // Children are read after WM_DESTROY, so they reflect what the handler created or destroyed.
    // Each child runs its full sequence before the parent's WM_NCDESTROY.
    std::vector<HWND> children;
    {
        std::lock_guard lock(windows.Lock);
        if (const TWindowRecord* record = FindRecord(windows, window))
            children = record->Children;
    }
    for (HWND child : children)
        DestroyWindow(child);
    SendInternal(window, WM_NCDESTROY, 0, 0);
    RemoveWindow(windows, window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    return FindRecord(windows, window) ? TRUE : FALSE;
}

// Reports the one GUI thread recorded by ClaimGuiThread for every window, and the context's
// process id.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    if (!FindRecord(windows, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = Ctx().FactsCopy().ProcessId;
    return windows.GuiThreadId;
}

// The named GWL indices are negative, so a non-negative index is a byte offset into Extra, read
// with memcpy with no alignment needed. Example: a cbWndExtra of 16 with an 8-byte LONG_PTR allows
// offsets 0 through 8.
LONG_PTR GetWindowLongPtr(HWND window, int index) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(record->Proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(record->Instance);
    case GWLP_HWNDPARENT:
        // A child window reports its tree parent; any other window reports its owner.
        return reinterpret_cast<LONG_PTR>((record->Style & WS_CHILD) ? record->TreeParent : record->Owner);
    case GWLP_ID: return record->Id;
    case GWL_STYLE: return static_cast<LONG_PTR>(record->Style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(record->ExStyle);
    case GWLP_USERDATA: return record->UserData;
    default: break;
    }
    // The sum is done in size_t, so a large index cannot overflow int.
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > record->Extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    LONG_PTR value = 0;
    std::memcpy(&value, record->Extra.data() + index, sizeof value);
    return value;
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    TWindowRecord* record = FindRecord(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_WNDPROC:
        previous = reinterpret_cast<LONG_PTR>(record->Proc);
        record->Proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_HINSTANCE:
        previous = reinterpret_cast<LONG_PTR>(record->Instance);
        record->Instance = reinterpret_cast<HINSTANCE>(value);
        return previous;
    case GWLP_HWNDPARENT:
        // A child's parent is left unchanged; the call only returns the current parent.
        if (record->Style & WS_CHILD)
            return reinterpret_cast<LONG_PTR>(record->TreeParent);
        previous = reinterpret_cast<LONG_PTR>(record->Owner);
        SetOwner(windows, *record, reinterpret_cast<HWND>(value));
        return previous;
    case GWLP_ID: previous = record->Id; record->Id = value; return previous;
    case GWL_STYLE:
        // Visibility and the enabled state follow the bits; the frame changes with SWP_FRAMECHANGED.
        previous = static_cast<LONG_PTR>(record->Style);
        record->Style = static_cast<DWORD>(value);
        // Bumps the paint count, since style bits may change what is drawn.
        NotePaintChange(windows);
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(record->ExStyle);
        // WS_EX_TOPMOST keeps its current state whatever value holds.
        record->ExStyle = (static_cast<DWORD>(value) & ~WS_EX_TOPMOST) | (record->ExStyle & WS_EX_TOPMOST);
        return previous;
    case GWLP_USERDATA: previous = record->UserData; record->UserData = value; return previous;
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > record->Extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // The old bytes are read before the new value overwrites them.
    std::memcpy(&previous, record->Extra.data() + index, sizeof previous);
    std::memcpy(record->Extra.data() + index, &value, sizeof value);
    return previous;
}

// A null procedure yields 0 instead of a call.
LRESULT CallWindowProc(WNDPROC windowProc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return windowProc ? windowProc(window, message, wParam, lParam) : 0;
}

// The text is sent as WM_SETTEXT, so the window procedure decides how it is stored; a non-zero
// reply means success.
BOOL SetWindowText(HWND window, const char* text) {
    if (!IsWindow(window))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND window, char* buffer, int maxCount) {
    // A null buffer or a count of zero or less returns 0 without sending; otherwise the result is
    // the window procedure's reply to WM_GETTEXT.
    if (!buffer || maxCount <= 0)
        return 0;
    return static_cast<int>(
        SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

// ---- Utility windows --------------------------------------------------------------------------

HWND AllocateHWnd(TWindowHandler handler) {
    // The flag is tested and set under the lock, so only the first caller registers the class,
    // even with racing threads.
    TWindowState& windows = Ctx().Windows;
    bool registered = false;
    {
        std::lock_guard lock(windows.Lock);
        registered = windows.UtilityClassRegistered;
        windows.UtilityClassRegistered = true;
    }
    if (!registered) {
        WNDCLASS utility;
        utility.lpfnWndProc = UtilityWindowProc;
        utility.lpszClassName = kUtilityClass;
        RegisterClass(&utility);
    }
    // A zero-size message-only popup gets no default placement, no WM_GETMINMAXINFO and no z-order
    // link.
    HWND window = CreateWindowEx(0, kUtilityClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    std::lock_guard lock(windows.Lock);
    // The handler is stored only after creation, so the creation messages go to DefWindowProc.
    FindRecord(windows, window)->Handler = std::make_shared<TWindowHandler>(std::move(handler));
    return window;
}

// The handler goes with the record when DestroyWindow removes it.
void DeallocateHWnd(HWND window) { DestroyWindow(window); }

} // namespace os
