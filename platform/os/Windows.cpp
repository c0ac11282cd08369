// Window classes and windows as message targets: creation and destruction, window data, the
// default window procedure and the hidden utility windows.
#include "os/Messages.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Sync.h"

#include <cstring>

namespace os {

namespace {

constexpr const char* kUtilityClass = "TPUtilWindow";

std::string ClassKeyOf(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

bool IsAtom(const char* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

// The class of a name or an atom (lock held).
TWindowClass* FindClass(TWindowState& windows, const char* name) {
    if (!name)
        return nullptr;
    if (IsAtom(name)) {
        const auto atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, windowClass] : windows.Classes)
            if (windowClass.Atom == atom)
                return &windowClass;
        return nullptr;
    }
    const auto it = windows.Classes.find(ClassKeyOf(name));
    return it == windows.Classes.end() ? nullptr : &it->second;
}

TWindowRecord* FindWindow(TWindowState& windows, HWND window) {
    const auto it = windows.Windows.find(reinterpret_cast<uintptr_t>(window));
    return it == windows.Windows.end() ? nullptr : &it->second;
}

LRESULT UtilityWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TWindowHandler> handler;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        if (const TWindowRecord* record = FindWindow(windows, window))
            handler = record->Handler;
    }
    if (handler && *handler)
        return (*handler)(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

// Removes a window whose destruction messages have been sent.
void RemoveWindow(TWindowState& windows, HWND window) {
    std::lock_guard lock(windows.Lock);
    TWindowRecord* record = FindWindow(windows, window);
    if (!record)
        return;
    if (auto it = windows.Classes.find(record->ClassKey); it != windows.Classes.end())
        --it->second.WindowCount;
    std::erase_if(windows.Timers, [&](const TTimer& timer) { return timer.Window == window; });
    std::erase_if(windows.Posted, [&](const MSG& msg) { return msg.hwnd == window; });
    windows.Windows.erase(reinterpret_cast<uintptr_t>(window));
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

void SetText(HWND window, const char* text) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    if (TWindowRecord* record = FindWindow(windows, window))
        record->Text = text ? text : "";
}

std::string TextOf(HWND window) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindWindow(windows, window);
    return record ? record->Text : std::string();
}

} // namespace

bool ClaimGuiThread(TWindowState& windows) {
    if (!windows.HasGuiThread) {
        windows.GuiThread = std::this_thread::get_id();
        windows.GuiThreadId = GetCurrentThreadId();
        windows.HasGuiThread = true;
    }
    return windows.GuiThread == std::this_thread::get_id();
}

LRESULT CallProcOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        if (const TWindowRecord* record = FindWindow(windows, window))
            proc = record->Proc;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return proc(window, message, wParam, lParam);
}

// ---- Classes ----------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* windowClass) {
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
    entry.Atom = windows.NextAtom++;
    entry.Info = *windowClass;
    entry.Info.lpszClassName = nullptr;
    entry.Info.lpszMenuName = nullptr;
    return entry.Atom;
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    TWindowClass* entry = FindClass(windows, className);
    if (!entry)
        return Fail(ERROR_CLASS_DOES_NOT_EXIST);
    if (entry->WindowCount > 0)
        return Fail(ERROR_CLASS_HAS_WINDOWS);
    windows.Classes.erase(ClassKeyOf(entry->Name));
    return TRUE;
}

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
    TWindowState& windows = Ctx().Windows;
    HWND window = nullptr;
    const char* classText = nullptr;
    {
        std::lock_guard lock(windows.Lock);
        ClaimGuiThread(windows);
        TWindowClass* windowClass = FindClass(windows, className);
        if (!windowClass) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent == HWND_MESSAGE)
            parent = nullptr;
        else if (parent && !FindWindow(windows, parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        window = reinterpret_cast<HWND>(windows.NextWindow);
        windows.NextWindow += 2;
        TWindowRecord& record = windows.Windows[reinterpret_cast<uintptr_t>(window)];
        record.Handle = window;
        record.ClassKey = ClassKeyOf(windowClass->Name);
        record.Proc = windowClass->Info.lpfnWndProc;
        record.Style = style;
        record.ExStyle = exStyle;
        record.Parent = parent;
        record.Id = reinterpret_cast<LONG_PTR>(menu);
        record.Instance = instance;
        record.Extra.assign(static_cast<size_t>(windowClass->Info.cbWndExtra), 0);
        record.Bounds = RECT{x, y, x + width, y + height};
        ++windowClass->WindowCount;
        classText = IsAtom(className) ? nullptr : className;
    }
    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = classText;
    create.dwExStyle = exStyle;
    if (CallProcOf(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
        CallProcOf(window, WM_NCDESTROY, 0, 0);
        RemoveWindow(windows, window);
        return nullptr;
    }
    if (CallProcOf(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL DestroyWindow(HWND window) {
    TWindowState& windows = Ctx().Windows;
    {
        std::lock_guard lock(windows.Lock);
        TWindowRecord* record = FindWindow(windows, window);
        if (!record)
            return Fail(ERROR_INVALID_WINDOW_HANDLE);
        if (record->Destroying)
            return TRUE;
        record->Destroying = true;
    }
    CallProcOf(window, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard lock(windows.Lock);
        for (const auto& [value, record] : windows.Windows)
            if (record.Parent == window)
                children.push_back(record.Handle);
    }
    for (HWND child : children)
        DestroyWindow(child);
    CallProcOf(window, WM_NCDESTROY, 0, 0);
    RemoveWindow(windows, window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    return FindWindow(windows, window) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND window, DWORD* processId) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    if (!FindWindow(windows, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (processId)
        *processId = Ctx().FactsCopy().ProcessId;
    return windows.GuiThreadId;
}

LONG_PTR GetWindowLongPtr(HWND window, int index) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const TWindowRecord* record = FindWindow(windows, window);
    if (!record) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(record->Proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(record->Instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(record->Parent);
    case GWLP_ID: return record->Id;
    case GWL_STYLE: return static_cast<LONG_PTR>(record->Style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(record->ExStyle);
    case GWLP_USERDATA: return record->UserData;
    default: break;
    }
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
    TWindowRecord* record = FindWindow(windows, window);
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
    case GWLP_ID: previous = record->Id; record->Id = value; return previous;
    case GWL_STYLE:
        previous = static_cast<LONG_PTR>(record->Style);
        record->Style = static_cast<DWORD>(value);
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG_PTR>(record->ExStyle);
        record->ExStyle = static_cast<DWORD>(value);
        return previous;
    case GWLP_USERDATA: previous = record->UserData; record->UserData = value; return previous;
    default: break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(LONG_PTR) > record->Extra.size()) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, record->Extra.data() + index, sizeof previous);
    std::memcpy(record->Extra.data() + index, &value, sizeof value);
    return previous;
}

LRESULT CallWindowProc(WNDPROC windowProc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return windowProc ? windowProc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (create && create->lpszName)
            SetText(window, create->lpszName);
        return TRUE;
    }
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_PAINT: ValidateRect(window, nullptr); return 0;
    case WM_SETTEXT: SetText(window, reinterpret_cast<const char*>(lParam)); return TRUE;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(TextOf(window).size());
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        const std::string text = TextOf(window);
        const size_t count = std::min<size_t>(text.size(), wParam - 1);
        std::memcpy(buffer, text.data(), count);
        buffer[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    default: return 0;
    }
}

BOOL SetWindowText(HWND window, const char* text) {
    if (!IsWindow(window))
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND window, char* buffer, int maxCount) {
    if (!buffer || maxCount <= 0)
        return 0;
    return static_cast<int>(
        SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

// ---- Utility windows --------------------------------------------------------------------------

HWND AllocateHWnd(TWindowHandler handler) {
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
    HWND window = CreateWindowEx(0, kUtilityClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    std::lock_guard lock(windows.Lock);
    FindWindow(windows, window)->Handler = std::make_shared<TWindowHandler>(std::move(handler));
    return window;
}

void DeallocateHWnd(HWND window) { DestroyWindow(window); }

} // namespace os
