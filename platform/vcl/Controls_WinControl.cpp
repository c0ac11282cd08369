// Windowed controls: windows made for controls and their procedure, the queue hook that finds
// dispatched key messages, and the making and destroying of a control's window. Children and
// alignment, painting, the message flow, keys and focus are in the Controls_WinControl_*.cpp beside
// this file.
#include "vcl/Controls.h"

#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"

#include "rtl/Scope.h"

#include "os/Hooks.h"
#include "os/LastError.h"

namespace vcl {

namespace {

bool IsKeyMessage(os::UINT msg) { return msg >= os::WM_KEYFIRST && msg <= os::WM_KEYLAST; }

// All four fields must match, so only the exact queued message counts.
bool SameMessage(const os::MSG& a, os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    return a.hwnd == window && a.message == msg && a.wParam == wParam && a.lParam == lParam;
}

// Messages read from the queue: a key message is remembered so that its window procedure knows it
// came from the queue; a drag under way takes the mouse and key messages it needs; a key or a
// button press hides the hint.
os::LRESULT GetMessageHookProc(int code, os::WPARAM wParam, os::LPARAM lParam) {
    TControlGlobals& g = ControlGlobals();
    // Only messages being removed from the queue are looked at; a peek that leaves the message in
    // the queue is ignored.
    if (code == os::HC_ACTION && wParam == os::PM_REMOVE && lParam) {
        auto* msg = reinterpret_cast<os::MSG*>(lParam);
        if (DragHandleMessage(*msg)) {
            // A message the drag took becomes WM_NULL, so its dispatch does nothing. The switch
            // below then sees WM_NULL too, which means a key or button press the drag used does
            // not cancel the hint.
            msg->message = os::WM_NULL;
        } else if (IsKeyMessage(msg->message)) {
            // Only one key is remembered, and a later one read before dispatch replaces it.
            g.HasPendingKey = true;
            g.PendingKey = *msg;
        }
        switch (msg->message) {
        case os::WM_KEYDOWN:
        case os::WM_SYSKEYDOWN:
        case os::WM_LBUTTONDOWN:
        case os::WM_RBUTTONDOWN:
        case os::WM_MBUTTONDOWN:
        case os::WM_NCLBUTTONDOWN:
            if (TApplication* application = ApplicationIfAny())
                application->CancelHint();
            break;
        default:
            break;
        }
    }
    // The hook always passes the message on.
    return os::CallNextHookEx(g.GetMessageHook, code, wParam, lParam);
}

// The dialog handling of a key message read from the queue, before the window sees it: the
// control (or the one holding the capture) is asked with the reflected CN_ message; non-zero means
// the key was used.
bool PreprocessKeyMessage(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    // The key goes to the capture window when that belongs to a control of this module, and to the
    // message's own window otherwise.
    os::HWND target = os::GetCapture();
    if (!target || !TWinControl::FindControl(target))
        target = window;
    return os::SendMessage(target, CN_BASE + msg, wParam, lParam) != 0;
}

std::string RegisteredClassName(const std::string& name, os::WNDCLASS windowClass) {
    TControlGlobals& g = ControlGlobals();
    // A cached name is reused only while that class is still registered with ControlWindowProc.
    const auto known = g.Classes.find(name);
    if (known != g.Classes.end()) {
        os::WNDCLASS existing;
        if (os::GetClassInfo(windowClass.hInstance, known->second.c_str(), &existing) &&
            existing.lpfnWndProc == &ControlWindowProc)
            return known->second;
    }
    // Another module of the process may have registered the name with its own procedure.
    std::string actual = name;
    os::WNDCLASS existing;
    // If another procedure owns the plain name, this module uses the name plus a dot and the
    // instance handle as eight or more hex digits.
    if (os::GetClassInfo(windowClass.hInstance, actual.c_str(), &existing) && existing.lpfnWndProc != &ControlWindowProc)
        actual = name + "." + rtl::IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(HInstance())), 8);
    // windowClass is a copy, so the caller's procedure survives in its params and becomes
    // FDefWndProc in CreateWnd. Every registered class runs ControlWindowProc.
    if (!os::GetClassInfo(windowClass.hInstance, actual.c_str(), &existing)) {
        windowClass.lpfnWndProc = &ControlWindowProc;
        windowClass.lpszClassName = actual.c_str();
        if (!os::RegisterClass(&windowClass))
            throw rtl::EOSError(rtl::SysErrorMessage(static_cast<uint32_t>(os::GetLastError())),
                                static_cast<int32_t>(os::GetLastError()));
    }
    // The cache maps the toolkit name to whichever name was used, clashing or not.
    g.Classes[name] = actual;
    return actual;
}

} // namespace

void EnsureMessageHook() {
    TControlGlobals& g = ControlGlobals();
    os::TOsContext* context = &os::CurrentContext();
    // The hook is installed once per operating-system context and again whenever the current
    // context changes.
    if (g.GetMessageHook && g.HookContext == context)
        return;
    g.GetMessageHook = os::SetWindowsHookEx(os::WH_GETMESSAGE, &GetMessageHookProc, nullptr, 0);
    g.HookContext = context;
}

// Only the window, class, capture, mouse, pending-key and hook state is forgotten. Drag, the
// counters, the canvases and the action clients stay as they are.
void ResetControlGlobals() {
    TControlGlobals& g = ControlGlobals();
    g.Windows.clear();
    g.Classes.clear();
    g.CreationControl = nullptr;
    g.CaptureControl = nullptr;
    g.MouseControl = nullptr;
    g.TrackedWindow = nullptr;
    g.HasPendingKey = false;
    g.GetMessageHook = nullptr;
    g.HookContext = nullptr;
}

os::LRESULT ControlWindowProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    TControlGlobals& g = ControlGlobals();
    TWinControl* control = TWinControl::FindControl(window);
    // A window not yet in the map belongs to CreationControl: its first message arrives inside
    // CreateWindowEx. Clearing CreationControl binds only that one window to the control.
    if (!control) {
        if (!g.CreationControl)
            return os::DefWindowProc(window, msg, wParam, lParam);
        control = g.CreationControl;
        g.CreationControl = nullptr;
        control->FHandle = window;
        g.Windows[window] = control;
    }
    // Only the exact message the hook saw in the queue is preprocessed, so a key sent straight to
    // the window is not. The flag is cleared first, so it runs once. A non-zero answer swallows
    // the message with result 0.
    if (IsKeyMessage(msg) && g.HasPendingKey && SameMessage(g.PendingKey, window, msg, wParam, lParam)) {
        g.HasPendingKey = false;
        if (PreprocessKeyMessage(window, msg, wParam, lParam))
            return 0;
    }
    if (msg == WM_CONTEXTMENU)
        ++g.ContextMenus;
    if (msg == os::WM_MOUSELEAVE && window == g.TrackedWindow)
        g.TrackedWindow = nullptr;
    // The control under the pointer is updated before the control handles the move or leave.
    if (msg == os::WM_MOUSEMOVE || msg == os::WM_MOUSELEAVE)
        UpdateMouseControl();
    TMessage message{msg, wParam, lParam, 0};
    RunHandlingExceptions(control, [&] { control->WindowProc(message); });
    FreeDeviceContexts();
    // WM_NCDESTROY is a window's last message, so its map entry goes. FHandle is cleared only if
    // it still names this window.
    if (msg == os::WM_NCDESTROY) {
        g.Windows.erase(window);
        if (TWinControl::FindControl(window) == nullptr && control->FHandle == window)
            control->FHandle = nullptr;
    }
    return message.Result;
}

// ---- TWinControl --------------------------------------------------------------------------------------

TWinControl* TWinControl::FindControl(os::HWND window) {
    if (!window)
        return nullptr;
    TControlGlobals& g = ControlGlobals();
    const auto it = g.Windows.find(window);
    return it == g.Windows.end() ? nullptr : it->second;
}

TWinControl::TWinControl(TComponent* owner)
    : TControl(owner), FBrush(std::make_unique<TBrush>()), FPadding(std::make_unique<TPadding>(this)) {
    // The brush starts with the control's colour.
    FBrush->SetColor(GetColor());
    FDefWndProc = &os::DefWindowProc;
    // Any padding change realigns the children.
    FPadding->OnChange = [this](TObject*) { Realign(); };
}

void TWinControl::SetPadding(TPadding* padding) { FPadding->Assign(padding); }

TWinControl::~TWinControl() {
    // Reached when freed without Free(): the children and the window go here.
    while (!FWinControls.empty() || !FControls.empty()) {
        TControl* child = !FControls.empty() ? FControls.back() : FWinControls.back();
        RemoveControl(child);
        child->Free();
    }
    DestroyHandle();
}

void TWinControl::BeforeDestruction() {
    TControl::BeforeDestruction();
    // Children not owned by this control go with it.
    while (GetControlCount() > 0) {
        TControl* child = GetControl(GetControlCount() - 1);
        RemoveControl(child);
        child->Free();
    }
    RemoveFocus(true);
    DestroyHandle();
}

void TWinControl::GetPublishedProperties(TPropertyList& list) const { TControl::GetPublishedProperties(list); }

os::HWND TWinControl::GetHandle() {
    // The window is made on demand, so any caller of GetHandle may create windows.
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle)
        return;
    // The parent's window is made first, because CreateParams names it as the parent.
    if (FParent)
        FParent->HandleNeeded();
    CreateHandle();
}

void TWinControl::SetParentWindow(os::HWND window) {
    // Only parentless controls use a parent window, and an unchanged window does nothing.
    if (FParent || window == FParentWindow)
        return;
    // A window moving from one parent window to another is reparented. In every other case an
    // existing window is destroyed, and UpdateControlState may create it again.
    if (FHandle && FParentWindow && window)
        os::SetParent(FHandle, window);
    else if (FHandle)
        DestroyHandle();
    FParentWindow = window;
    UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& params) {
    // The params are rebuilt from defaults on each call.
    params = TCreateParams();
    params.Caption = FText;
    params.Style = os::WS_CHILD | os::WS_CLIPSIBLINGS;
    // Containers clip their children, and WS_EX_CONTROLPARENT lets dialog navigation enter them.
    if (FControlStyle.Contains(csAcceptsControls)) {
        params.Style |= os::WS_CLIPCHILDREN;
        params.ExStyle |= os::WS_EX_CONTROLPARENT;
    }
    if (!GetEnabled())
        params.Style |= os::WS_DISABLED;
    if (FTabStop)
        params.Style |= os::WS_TABSTOP;
    params.X = FLeft;
    params.Y = FTop;
    params.Width = FWidth;
    params.Height = FHeight;
    // Asking for the parent's handle creates the parent's window. A parentless child with no
    // parent window gets null here, and CreateWnd throws.
    params.WndParent = FParent ? FParent->GetHandle() : FParentWindow;
    params.WindowClass.style = os::CS_VREDRAW | os::CS_HREDRAW | os::CS_DBLCLKS;
    params.WindowClass.lpfnWndProc = &os::DefWindowProc;
    params.WindowClass.hCursor = os::LoadCursor(nullptr, os::IDC_ARROW);
    params.WindowClass.hInstance = HInstance();
    params.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // A child window without a parent is refused before any class is registered.
    if (!params.WndParent && (params.Style & os::WS_CHILD))
        throw EInvalidOperation("Control '" + GetName() + "' has no parent window");
    FDefWndProc = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : &os::DefWindowProc;
    params.WinClassName = RegisteredClassName(params.WinClassName, params.WindowClass);
    EnsureMessageHook();
    TControlGlobals& g = ControlGlobals();
    g.CreationControl = this;
    {
        // The scope exit clears CreationControl even when creation throws, or when no message
        // arrived to bind the window.
        rtl::TScopeExit created([&g] { g.CreationControl = nullptr; });
        CreateWindowHandle(params);
    }
    if (!FHandle)
        throw rtl::EOSError("Cannot create the window of " + ClassName() + ": " +
                                rtl::SysErrorMessage(static_cast<uint32_t>(os::GetLastError())),
                            static_cast<int32_t>(os::GetLastError()));
    UpdateBounds();
    // Gives the new window the control's font, with lParam 1 asking it to redraw.
    Perform(WM_SETFONT, reinterpret_cast<os::WPARAM>(GetFont()->GetHandle()), 1);
    if (GetAutoSize())
        AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    os::HWND window = os::CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                                         params.Style, params.X, params.Y, params.Width, params.Height,
                                         params.WndParent, nullptr, params.WindowClass.hInstance, params.Param);
    // The first message usually bound FHandle already; this covers a window that sent none before
    // CreateWindowEx returned.
    if (window && !FHandle) {
        FHandle = window;
        ControlGlobals().Windows[window] = this;
    }
}

void TWinControl::CreateHandle() {
    if (FHandle)
        return;
    CreateWnd();
    // The new window is placed in z-order behind the sibling window that precedes it.
    if (FParent)
        os::SetWindowPos(FHandle, FParent->PrecedingWindow(this), 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
    // Anchors are worked out again for every child now that a client area exists, and the children
    // are realigned after that.
    for (int i = 0; i < GetControlCount(); ++i)
        GetControl(i)->UpdateAnchorRules();
    Realign();
}

void TWinControl::DestroyWnd() {
    // The caption is saved into FText, so a recreated window gets the same text through
    // CreateParams.
    if (FHandle) {
        const int length = os::GetWindowTextLength(FHandle);
        // The buffer has room for the terminator, which the resize then drops.
        std::string text(static_cast<size_t>(length) + 1, '\0');
        os::GetWindowText(FHandle, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        FText = text;
    }
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
    // csDestroyingHandle is set only while DestroyWindow runs and sends its messages.
    FControlState.Include(csDestroyingHandle);
    os::HWND window = FHandle;
    os::DestroyWindow(window);
    FControlState.Exclude(csDestroyingHandle);
    ControlGlobals().Windows.erase(window);
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::DestroyHandle() {
    if (!FHandle)
        return;
    // Windowed children go first, depth-first, and each saves its own text.
    for (TWinControl* child : FWinControls)
        child->DestroyHandle();
    DestroyWnd();
}

void TWinControl::UpdateRecreatingFlag(bool recreating) {
    // Nested recreations count up and down, never below zero, on every windowed descendant.
    FRecreating += recreating ? 1 : -1;
    if (FRecreating < 0)
        FRecreating = 0;
    for (TWinControl* child : FWinControls)
        child->UpdateRecreatingFlag(recreating);
}

void TWinControl::RecreateWnd() {
    // Sent as CM_RECREATEWND so a handler can step in; a control without a window is left alone.
    if (FHandle)
        Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage& /*message*/) {
    const bool wasFocused = Focused();
    UpdateRecreatingFlag(true);
    {
        rtl::TScopeExit recreated([this] { UpdateRecreatingFlag(false); });
        // The window is destroyed and UpdateControlState makes it again if the control should be
        // showing; focus returns only when a new window exists.
        DestroyHandle();
        UpdateControlState();
    }
    if (wasFocused && FHandle)
        os::SetFocus(FHandle);
}

void TWinControl::UpdateControlState() {
    TWinControl* control = this;
    // Any parent not showing stops the update. The top control must be a form or have a parent
    // window.
    while (control->FParent) {
        control = control->FParent;
        if (!control->FShowing)
            return;
    }
    if (dynamic_cast<TCustomForm*>(control) || control->FParentWindow)
        UpdateShowing();
}

void TWinControl::UpdateShowing() {
    // Showing requires visibility and no state being read.
    const bool show = GetVisible() && !FControlState.Contains(csReadingState);
    if (show) {
        if (!FHandle)
            CreateHandle();
        // Iterates a copy, because showing a child can change the list.
        const std::vector<TWinControl*> children = FWinControls;
        for (TWinControl* child : children)
            child->UpdateShowing();
    }
    // The flag changes before CM_SHOWINGCHANGED is sent. The scope exit restores it if the handler
    // throws, and Release keeps it on success. Hiding does not walk the children.
    if (FHandle && FShowing != show) {
        FShowing = show;
        rtl::TScopeExit undone([this, show] { FShowing = !show; });
        Perform(CM_SHOWINGCHANGED, 0, 0);
        undone.Release();
    }
}

void TWinControl::CMShowingChanged(TMessage& /*message*/) {
    const os::UINT flags = os::SWP_NOSIZE | os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE;
    // Only shows or hides the window: no move, size, z-order or activation change.
    os::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, flags | (FShowing ? os::SWP_SHOWWINDOW : os::SWP_HIDEWINDOW));
}

} // namespace vcl
