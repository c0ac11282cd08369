// Windowed controls: windows made for controls and their procedure, the queue hook that finds
// dispatched key messages, painting, alignment, focus, tab order and key handling; custom
// controls with a canvas.
#include "vcl/Controls.h"

#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

#include "rtl/Scope.h"

#include "os/Hooks.h"
#include "os/LastError.h"
#include "os/Painting.h"
#include "os/themes/Themes.h"

#include <algorithm>

namespace vcl {

namespace {

bool IsKeyMessage(os::UINT msg) { return msg >= os::WM_KEYFIRST && msg <= os::WM_KEYLAST; }

bool SameMessage(const os::MSG& a, os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    return a.hwnd == window && a.message == msg && a.wParam == wParam && a.lParam == lParam;
}

// Messages read from the queue: a key message is remembered so that its window procedure knows it
// came from the queue; a drag under way takes the mouse and key messages it needs; a key or a
// button press hides the hint.
os::LRESULT GetMessageHookProc(int code, os::WPARAM wParam, os::LPARAM lParam) {
    TControlGlobals& g = ControlGlobals();
    if (code == os::HC_ACTION && wParam == os::PM_REMOVE && lParam) {
        auto* msg = reinterpret_cast<os::MSG*>(lParam);
        if (DragHandleMessage(*msg)) {
            msg->message = os::WM_NULL;
        } else if (IsKeyMessage(msg->message)) {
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
    return os::CallNextHookEx(g.GetMessageHook, code, wParam, lParam);
}

// The dialog handling of a key message read from the queue, before the window sees it: the
// control (or the one holding the capture) is asked with the reflected CN_ message; non-zero means
// the key was used.
bool PreprocessKeyMessage(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    os::HWND target = os::GetCapture();
    if (!target || !TWinControl::FindControl(target))
        target = window;
    return os::SendMessage(target, CN_BASE + msg, wParam, lParam) != 0;
}

std::string RegisteredClassName(const std::string& name, os::WNDCLASS windowClass) {
    TControlGlobals& g = ControlGlobals();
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
    if (os::GetClassInfo(windowClass.hInstance, actual.c_str(), &existing) && existing.lpfnWndProc != &ControlWindowProc)
        actual = name + "." + rtl::IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(HInstance())), 8);
    if (!os::GetClassInfo(windowClass.hInstance, actual.c_str(), &existing)) {
        windowClass.lpfnWndProc = &ControlWindowProc;
        windowClass.lpszClassName = actual.c_str();
        if (!os::RegisterClass(&windowClass))
            throw rtl::EOSError(rtl::SysErrorMessage(static_cast<uint32_t>(os::GetLastError())),
                                static_cast<int32_t>(os::GetLastError()));
    }
    g.Classes[name] = actual;
    return actual;
}

} // namespace

void EnsureMessageHook() {
    TControlGlobals& g = ControlGlobals();
    os::TOsContext* context = &os::CurrentContext();
    if (g.GetMessageHook && g.HookContext == context)
        return;
    g.GetMessageHook = os::SetWindowsHookEx(os::WH_GETMESSAGE, &GetMessageHookProc, nullptr, 0);
    g.HookContext = context;
}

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
    if (!control) {
        if (!g.CreationControl)
            return os::DefWindowProc(window, msg, wParam, lParam);
        control = g.CreationControl;
        g.CreationControl = nullptr;
        control->FHandle = window;
        g.Windows[window] = control;
    }
    if (IsKeyMessage(msg) && g.HasPendingKey && SameMessage(g.PendingKey, window, msg, wParam, lParam)) {
        g.HasPendingKey = false;
        if (PreprocessKeyMessage(window, msg, wParam, lParam))
            return 0;
    }
    if (msg == WM_CONTEXTMENU)
        ++g.ContextMenus;
    if (msg == os::WM_MOUSELEAVE && window == g.TrackedWindow)
        g.TrackedWindow = nullptr;
    if (msg == os::WM_MOUSEMOVE || msg == os::WM_MOUSELEAVE)
        UpdateMouseControl();
    TMessage message{msg, wParam, lParam, 0};
    RunHandlingExceptions(control, [&] { control->WindowProc(message); });
    FreeDeviceContexts();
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
    FBrush->SetColor(GetColor());
    FDefWndProc = &os::DefWindowProc;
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
    HandleNeeded();
    return FHandle;
}

void TWinControl::HandleNeeded() {
    if (FHandle)
        return;
    if (FParent)
        FParent->HandleNeeded();
    CreateHandle();
}

void TWinControl::SetParentWindow(os::HWND window) {
    if (FParent || window == FParentWindow)
        return;
    if (FHandle && FParentWindow && window)
        os::SetParent(FHandle, window);
    else if (FHandle)
        DestroyHandle();
    FParentWindow = window;
    UpdateControlState();
}

void TWinControl::CreateParams(TCreateParams& params) {
    params = TCreateParams();
    params.Caption = FText;
    params.Style = os::WS_CHILD | os::WS_CLIPSIBLINGS;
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
    if (!params.WndParent && (params.Style & os::WS_CHILD))
        throw EInvalidOperation("Control '" + GetName() + "' has no parent window");
    FDefWndProc = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : &os::DefWindowProc;
    params.WinClassName = RegisteredClassName(params.WinClassName, params.WindowClass);
    EnsureMessageHook();
    TControlGlobals& g = ControlGlobals();
    g.CreationControl = this;
    {
        rtl::TScopeExit created([&g] { g.CreationControl = nullptr; });
        CreateWindowHandle(params);
    }
    if (!FHandle)
        throw rtl::EOSError("Cannot create the window of " + ClassName() + ": " +
                                rtl::SysErrorMessage(static_cast<uint32_t>(os::GetLastError())),
                            static_cast<int32_t>(os::GetLastError()));
    UpdateBounds();
    Perform(WM_SETFONT, reinterpret_cast<os::WPARAM>(GetFont()->GetHandle()), 1);
    if (GetAutoSize())
        AdjustSize();
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    os::HWND window = os::CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(),
                                         params.Style, params.X, params.Y, params.Width, params.Height,
                                         params.WndParent, nullptr, params.WindowClass.hInstance, params.Param);
    if (window && !FHandle) {
        FHandle = window;
        ControlGlobals().Windows[window] = this;
    }
}

void TWinControl::CreateHandle() {
    if (FHandle)
        return;
    CreateWnd();
    if (FParent)
        os::SetWindowPos(FHandle, FParent->PrecedingWindow(this), 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE | os::SWP_NOACTIVATE);
    for (int i = 0; i < GetControlCount(); ++i)
        GetControl(i)->UpdateAnchorRules();
    Realign();
}

void TWinControl::DestroyWnd() {
    if (FHandle) {
        const int length = os::GetWindowTextLength(FHandle);
        std::string text(static_cast<size_t>(length) + 1, '\0');
        os::GetWindowText(FHandle, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        FText = text;
    }
    DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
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
    for (TWinControl* child : FWinControls)
        child->DestroyHandle();
    DestroyWnd();
}

void TWinControl::UpdateRecreatingFlag(bool recreating) {
    FRecreating += recreating ? 1 : -1;
    if (FRecreating < 0)
        FRecreating = 0;
    for (TWinControl* child : FWinControls)
        child->UpdateRecreatingFlag(recreating);
}

void TWinControl::RecreateWnd() {
    if (FHandle)
        Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage& /*message*/) {
    const bool wasFocused = Focused();
    UpdateRecreatingFlag(true);
    {
        rtl::TScopeExit recreated([this] { UpdateRecreatingFlag(false); });
        DestroyHandle();
        UpdateControlState();
    }
    if (wasFocused && FHandle)
        os::SetFocus(FHandle);
}

void TWinControl::UpdateControlState() {
    TWinControl* control = this;
    while (control->FParent) {
        control = control->FParent;
        if (!control->FShowing)
            return;
    }
    if (dynamic_cast<TCustomForm*>(control) || control->FParentWindow)
        UpdateShowing();
}

void TWinControl::UpdateShowing() {
    const bool show = GetVisible() && !FControlState.Contains(csReadingState);
    if (show) {
        if (!FHandle)
            CreateHandle();
        const std::vector<TWinControl*> children = FWinControls;
        for (TWinControl* child : children)
            child->UpdateShowing();
    }
    if (FHandle && FShowing != show) {
        FShowing = show;
        rtl::TScopeExit undone([this, show] { FShowing = !show; });
        Perform(CM_SHOWINGCHANGED, 0, 0);
        undone.Release();
    }
}

void TWinControl::CMShowingChanged(TMessage& /*message*/) {
    const os::UINT flags = os::SWP_NOSIZE | os::SWP_NOMOVE | os::SWP_NOZORDER | os::SWP_NOACTIVATE;
    os::SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, flags | (FShowing ? os::SWP_SHOWWINDOW : os::SWP_HIDEWINDOW));
}

// The child list ----------------------------------------------------------------------------------------

TControl* TWinControl::GetControl(int index) const {
    const int graphic = static_cast<int>(FControls.size());
    if (index < 0 || index >= GetControlCount())
        rtl::detail::ListIndexError(index);
    if (index < graphic)
        return FControls[static_cast<size_t>(index)];
    return FWinControls[static_cast<size_t>(index - graphic)];
}

void TWinControl::Insert(TControl* control) {
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        FWinControls.push_back(windowed);
        FTabList.push_back(windowed);
    } else {
        FControls.push_back(control);
    }
    control->FParent = this;
}

void TWinControl::Remove(TControl* control) {
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), windowed), FTabList.end());
        FWinControls.erase(std::remove(FWinControls.begin(), FWinControls.end(), windowed), FWinControls.end());
    } else {
        FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    }
    control->FParent = nullptr;
}

namespace {
TControlInsertHook& ControlInsertHook() {
    static TControlInsertHook hook;
    return hook;
}
} // namespace

void SetControlInsertHook(TControlInsertHook hook) { ControlInsertHook() = std::move(hook); }

TWindowDCProc& ToolkitWindowDC() {
    static TWindowDCProc proc = &os::GetWindowDC;
    return proc;
}

void TWinControl::InsertControl(TControl* control) {
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<os::WPARAM>(control), 1);
    Insert(control);
    if (!control->GetComponentState().Contains(csReading)) {
        control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
        control->Perform(CM_PARENTFONTCHANGED, 0, 0);
        control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
        if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
            control->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
            windowed->UpdateControlState();
        } else if (FHandle) {
            control->Invalidate();
        }
        AlignControl(control);
    }
    Perform(CM_CONTROLCHANGE, reinterpret_cast<os::WPARAM>(control), 1);
    if (ControlInsertHook())
        ControlInsertHook()(this, control);
}

void TWinControl::RemoveControl(TControl* control) {
    Perform(CM_CONTROLCHANGE, reinterpret_cast<os::WPARAM>(control), 0);
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        windowed->RemoveFocus(true);
        windowed->DestroyHandle();
    } else if (FHandle) {
        control->InvalidateControl(control->GetVisible(), false);
    }
    Remove(control);
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<os::WPARAM>(control), 0);
    Realign();
}

void TWinControl::SetParent(TWinControl* parent) {
    if (parent == FParent)
        return;
    if (!FParent && parent && FParentWindow) {
        // Leaving a foreign window for a control parent: the window goes with it.
        DestroyHandle();
        FParentWindow = nullptr;
    }
    TControl::SetParent(parent);
}

bool TWinControl::ContainsControl(TControl* control) const {
    while (control && control != this)
        control = control->GetParent();
    return control == this;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
    auto hit = [&](TControl* control) {
        const TPoint p = Point(pos.x - control->GetLeft(), pos.y - control->GetTop());
        if (!PointInRect(control->GetClientRect(), p) || !control->GetVisible())
            return false;
        if (!control->GetEnabled() && !allowDisabled)
            return false;
        return control->Perform(CM_HITTEST, 0,
                                os::MAKELPARAM(static_cast<os::WORD>(p.x), static_cast<os::WORD>(p.y))) != 0;
    };
    if (allowWinControls)
        for (auto it = FWinControls.rbegin(); it != FWinControls.rend(); ++it)
            if (hit(*it))
                return *it;
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if (hit(*it))
            return *it;
    return nullptr;
}

os::HWND TWinControl::PrecedingWindow(TWinControl* control) const {
    auto it = std::find(FWinControls.begin(), FWinControls.end(), control);
    if (it == FWinControls.end())
        return os::HWND_TOP;
    for (++it; it != FWinControls.end(); ++it)
        if ((*it)->FHandle)
            return (*it)->FHandle;
    return os::HWND_TOP;
}

void TWinControl::SetZOrder(bool topMost) {
    if (!FParent) {
        if (FHandle)
            os::SetWindowPos(FHandle, topMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0,
                             os::SWP_NOMOVE | os::SWP_NOSIZE);
        return;
    }
    auto& list = FParent->FWinControls;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    if (topMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    if (FHandle)
        os::SetWindowPos(FHandle, topMost ? os::HWND_TOP : os::HWND_BOTTOM, 0, 0, 0, 0,
                         os::SWP_NOMOVE | os::SWP_NOSIZE);
}

void TWinControl::Broadcast(TMessage& message) {
    for (int i = 0; i < GetControlCount(); ++i) {
        GetControl(i)->WindowProc(message);
        if (message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(os::UINT msg) {
    TMessage message{msg, 0, 0, 0};
    Broadcast(message);
}

// Bounds and alignment -----------------------------------------------------------------------------

void TWinControl::SetBounds(int left, int top, int width, int height) {
    GetConstraints()->Apply(width, height);
    if (!CanResize(width, height))
        return;
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    if (FHandle && !os::IsIconic(FHandle)) {
        os::SetWindowPos(FHandle, nullptr, left, top, width, height, os::SWP_NOZORDER | os::SWP_NOACTIVATE);
    } else {
        FLeft = left;
        FTop = top;
        FWidth = width;
        FHeight = height;
    }
    UpdateAnchorRules();
    RequestAlign();
}

void TWinControl::UpdateBounds() {
    os::RECT rect;
    os::GetWindowRect(FHandle, &rect);
    if (os::GetWindowLongPtr(FHandle, os::GWL_STYLE) & os::WS_CHILD) {
        if (os::HWND parent = os::GetParent(FHandle))
            os::MapWindowPoints(nullptr, parent, reinterpret_cast<os::POINT*>(&rect), 2);
    }
    if (rect.left == FLeft && rect.top == FTop && RectWidth(rect) == FWidth && RectHeight(rect) == FHeight)
        return;
    FLeft = rect.left;
    FTop = rect.top;
    FWidth = RectWidth(rect);
    FHeight = RectHeight(rect);
    UpdateAnchorRules();
}

TRect TWinControl::GetClientRect() {
    if (!FHandle)
        return TControl::GetClientRect();
    TRect rect;
    os::GetClientRect(FHandle, &rect);
    return rect;
}

TPoint TWinControl::GetClientOrigin() {
    TPoint origin;
    os::ClientToScreen(GetHandle(), &origin);
    return origin;
}

void TWinControl::RequestAlign() { TControl::RequestAlign(); }

void TWinControl::AlignControl(TControl* control) {
    if (!FHandle || GetComponentState().Contains(csDestroying))
        return;
    if (FAlignLevel != 0) {
        FControlState.Include(csAlignmentNeeded);
        return;
    }
    DisableAlign();
    rtl::TScopeExit enabled([this] { EnableAlign(); });
    rtl::TScopeExit aligned([this] { FControlState.Exclude(csAlignmentNeeded); });
    TRect rect = GetClientRect();
    AlignControls(control, rect);
}

void TWinControl::DisableAlign() { ++FAlignLevel; }

void TWinControl::EnableAlign() {
    if (--FAlignLevel == 0 && FControlState.Contains(csAlignmentNeeded))
        Realign();
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AdjustClientRect(TRect& /*rect*/) {}

void TWinControl::DoPosition(TControl* control, TAlign align, TRect& rect, const TAlignInfo& alignInfo) {
    if (align == alNone) {
        if (control->FOriginalParentSize.x == 0 || control->FOriginalParentSize.y == 0)
            return;
        const TRect client = GetClientRect();
        const TPoint parentSize = Point(client.right, client.bottom);
        int left = control->FLeft, top = control->FTop, width = control->FWidth, height = control->FHeight;
        const TAnchors anchors = control->FAnchors;
        if (anchors.Contains(akRight)) {
            if (anchors.Contains(akLeft))
                width = parentSize.x - (control->FOriginalParentSize.x - control->FAnchorRules.x);
            else
                left = parentSize.x - (control->FOriginalParentSize.x - control->FAnchorRules.x);
        } else if (!anchors.Contains(akLeft)) {
            left = rtl::MulDiv(control->FAnchorRules.x, parentSize.x, control->FOriginalParentSize.x) - width / 2;
        }
        if (anchors.Contains(akBottom)) {
            if (anchors.Contains(akTop))
                height = parentSize.y - (control->FOriginalParentSize.y - control->FAnchorRules.y);
            else
                top = parentSize.y - (control->FOriginalParentSize.y - control->FAnchorRules.y);
        } else if (!anchors.Contains(akTop)) {
            top = rtl::MulDiv(control->FAnchorRules.y, parentSize.y, control->FOriginalParentSize.y) - height / 2;
        }
        control->FAnchorMove = true;
        control->SetBounds(left, top, width, height);
        control->FAnchorMove = false;
        return;
    }
    // The control's outer box: the control with its margins when it is aligned with them.
    const TMargins* margins = control->FAlignWithMargins && align != alCustom ? control->FMargins.get() : nullptr;
    const int marginLeft = margins ? margins->GetLeft() : 0, marginTop = margins ? margins->GetTop() : 0;
    const int marginsX = margins ? marginLeft + margins->GetRight() : 0;
    const int marginsY = margins ? marginTop + margins->GetBottom() : 0;
    int width = RectWidth(rect);
    if (width < 0 || align == alLeft || align == alRight || align == alCustom)
        width = control->FWidth + marginsX;
    int height = RectHeight(rect);
    if (height < 0 || align == alTop || align == alBottom || align == alCustom)
        height = control->FHeight + marginsY;
    int left = rect.left;
    int top = rect.top;
    switch (align) {
    case alTop:
        rect.top += height;
        break;
    case alBottom:
        rect.bottom -= height;
        top = rect.bottom;
        break;
    case alLeft:
        rect.left += width;
        break;
    case alRight:
        rect.right -= width;
        left = rect.right;
        break;
    case alCustom:
        left = control->FLeft;
        top = control->FTop;
        CustomAlignPosition(control, left, top, width, height, rect, alignInfo);
        break;
    default:
        break;
    }
    const int innerWidth = width - marginsX, innerHeight = height - marginsY;
    control->FAnchorMove = true;
    control->SetBounds(left + marginLeft, top + marginTop, innerWidth, innerHeight);
    control->FAnchorMove = false;
    // A size the control refused (its constraints) moves the remaining area back.
    if (control->FWidth != innerWidth || control->FHeight != innerHeight) {
        const int dx = innerWidth - control->FWidth, dy = innerHeight - control->FHeight;
        switch (align) {
        case alTop:
            rect.top -= dy;
            break;
        case alBottom:
            rect.bottom += dy;
            break;
        case alLeft:
            rect.left -= dx;
            break;
        case alRight:
            rect.right += dx;
            break;
        case alClient:
            rect.right -= dx;
            rect.bottom -= dy;
            break;
        default:
            break;
        }
    }
}

bool TWinControl::CustomAlignInsertBefore(TControl* c1, TControl* c2) {
    return OnAlignInsertBefore ? OnAlignInsertBefore(this, c1, c2) : false;
}

void TWinControl::CustomAlignPosition(TControl* control, int& newLeft, int& newTop, int& newWidth, int& newHeight,
                                      TRect& alignRect, const TAlignInfo& alignInfo) {
    if (OnAlignPosition)
        OnAlignPosition(this, control, newLeft, newTop, newWidth, newHeight, alignRect, alignInfo);
}

void TWinControl::DoAlign(TControl* control, TAlign align, TRect& rect) {
    auto insertBefore = [this, align](TControl* c1, TControl* c2) {
        switch (align) {
        case alTop:
            return c1->FTop < c2->FTop;
        case alBottom:
            return c1->FTop + c1->FHeight > c2->FTop + c2->FHeight;
        case alLeft:
            return c1->FLeft < c2->FLeft;
        case alRight:
            return c1->FLeft + c1->FWidth > c2->FLeft + c2->FWidth;
        case alCustom:
            return CustomAlignInsertBefore(c1, c2);
        default:
            return false;
        }
    };
    std::vector<TControl*> list;
    if (control && (align == alNone || control->GetVisible()) && control->FAlign == align)
        list.push_back(control);
    for (int i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        if (child->FAlign != align || (align != alNone && !child->GetVisible()) || child == control)
            continue;
        size_t j = 0;
        while (j < list.size() && !insertBefore(child, list[j]))
            ++j;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), child);
    }
    TAlignInfo alignInfo;
    alignInfo.AlignList = &list;
    alignInfo.Align = align;
    for (size_t i = 0; i < list.size(); ++i) {
        alignInfo.ControlIndex = static_cast<int>(i);
        DoPosition(list[i], align, rect, alignInfo);
    }
}

void TWinControl::AlignControls(TControl* control, TRect& rect) {
    bool work = false;
    for (int i = GetControlCount() - 1; i >= 0 && !work; --i) {
        TControl* child = GetControl(i);
        work = child->FAlign != alNone || child->FAnchors != TAnchors{akLeft, akTop};
    }
    if (work) {
        AdjustClientRect(rect);
        rect = FPadding->Apply(rect, false);
        for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
            DoAlign(control, align, rect);
    }
    if (FShowing)
        AdjustSize();
}

// Painting -----------------------------------------------------------------------------------------------

void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

void TWinControl::CMInvalidate(TMessage& message) {
    if (!FHandle)
        return;
    if (FParent)
        FParent->Perform(CM_INVALIDATE, 1, 0);
    if (message.WParam != 0)
        return;
    os::InvalidateRect(FHandle, nullptr, FControlStyle.Contains(csOpaque) ? os::FALSE : os::TRUE);
    if (os::IsThemeActive())
        for (int i = 0; i < GetControlCount(); ++i)
            if (GetControl(i)->GetControlStyle().Contains(csParentBackground))
                GetControl(i)->Invalidate();
}

void TWinControl::Update() {
    if (FHandle)
        os::UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
    Invalidate();
    Update();
}

void TWinControl::PaintWindow(os::HDC dc) {
    TMessage message{os::WM_PAINT, reinterpret_cast<os::WPARAM>(dc), 0, 0};
    DefaultHandler(message);
}

void TWinControl::PaintControls(os::HDC dc, TControl* first) {
    size_t start = 0;
    if (first) {
        const auto it = std::find(FControls.begin(), FControls.end(), first);
        if (it != FControls.end())
            start = static_cast<size_t>(it - FControls.begin());
    }
    for (size_t i = start; i < FControls.size(); ++i) {
        TControl* control = FControls[i];
        if (!control->GetVisible())
            continue;
        const TRect bounds = control->GetBoundsRect();
        if (!os::RectVisible(dc, &bounds))
            continue;
        if (FControlState.Contains(csPaintCopy))
            control->FControlState.Include(csPaintCopy);
        const int saved = os::SaveDC(dc);
        TPoint origin;
        os::GetWindowOrgEx(dc, &origin);
        os::SetWindowOrgEx(dc, origin.x - control->GetLeft(), origin.y - control->GetTop(), nullptr);
        os::IntersectClipRect(dc, 0, 0, control->GetWidth(), control->GetHeight());
        control->Perform(os::WM_PAINT, reinterpret_cast<os::WPARAM>(dc), 0);
        os::RestoreDC(dc, saved);
        control->FControlState.Exclude(csPaintCopy);
    }
}

void TWinControl::PaintHandler(TMessage& message) {
    os::PAINTSTRUCT paint;
    os::HDC dc = reinterpret_cast<os::HDC>(message.WParam);
    const bool own = dc == nullptr;
    if (own)
        dc = os::BeginPaint(FHandle, &paint);
    rtl::TScopeExit painted([&] {
        if (own)
            os::EndPaint(FHandle, &paint);
    });
    if (FControls.empty()) {
        PaintWindow(dc);
    } else {
        const int saved = os::SaveDC(dc);
        int clip = os::SIMPLEREGION;
        for (TControl* control : FControls) {
            if (control->GetVisible() && control->GetControlStyle().Contains(csOpaque)) {
                clip = os::ExcludeClipRect(dc, control->GetLeft(), control->GetTop(),
                                           control->GetLeft() + control->GetWidth(),
                                           control->GetTop() + control->GetHeight());
                if (clip == os::NULLREGION)
                    break;
            }
        }
        if (clip != os::NULLREGION)
            PaintWindow(dc);
        os::RestoreDC(dc, saved);
    }
    PaintControls(dc, nullptr);
}

void TWinControl::WMPaint(TMessage& message) {
    if (!FDoubleBuffered || message.WParam != 0) {
        if (!FControlState.Contains(csCustomPaint) && GetControlCount() == 0)
            DefaultHandler(message);
        else
            PaintHandler(message);
        return;
    }
    const TRect client = GetClientRect();
    os::HBITMAP bitmap = os::CreateBitmap(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1), 1, 32, nullptr);
    os::HDC memoryDC = os::CreateCompatibleDC(nullptr);
    os::HGDIOBJ old = os::SelectObject(memoryDC, bitmap);
    os::PAINTSTRUCT paint;
    os::HDC dc = os::BeginPaint(FHandle, &paint);
    rtl::TScopeExit cleanedUp([&] {
        os::EndPaint(FHandle, &paint);
        os::SelectObject(memoryDC, old);
        os::DeleteDC(memoryDC);
        os::DeleteObject(bitmap);
    });
    Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(memoryDC), reinterpret_cast<os::LPARAM>(memoryDC));
    TMessage inner{os::WM_PAINT, reinterpret_cast<os::WPARAM>(memoryDC), 0, 0};
    WMPaint(inner);
    os::BitBlt(dc, 0, 0, client.right, client.bottom, memoryDC, 0, 0, os::SRCCOPY);
}

void TWinControl::WMEraseBkgnd(TMessage& message) {
    auto dc = reinterpret_cast<os::HDC>(message.WParam);
    if (os::IsThemeActive() && FParent && FControlStyle.Contains(csParentBackground)) {
        os::DrawThemeParentBackground(FHandle, dc, nullptr);
    } else if (!FDoubleBuffered || message.WParam == static_cast<os::WPARAM>(message.LParam)) {
        const TRect client = GetClientRect();
        os::FillRect(dc, &client, FBrush->GetHandle());
    }
    message.Result = 1;
}

void TWinControl::PaintTo(os::HDC dc, int x, int y) {
    HandleNeeded();
    FControlState.Include(csPaintCopy);
    const int saved = os::SaveDC(dc);
    TPoint origin;
    os::GetWindowOrgEx(dc, &origin);
    os::SetWindowOrgEx(dc, origin.x - x, origin.y - y, nullptr);
    os::IntersectClipRect(dc, 0, 0, FWidth, FHeight);
    Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc), 0);
    Perform(os::WM_PAINT, reinterpret_cast<os::WPARAM>(dc), 0);
    os::RestoreDC(dc, saved);
    for (TWinControl* child : FWinControls)
        if (child->GetVisible())
            child->PaintTo(dc, x + child->FLeft, y + child->FTop);
    FControlState.Exclude(csPaintCopy);
}

// Message flow --------------------------------------------------------------------------------------------

bool TWinControl::IsControlMouseMsg(TMessage& message) {
    TControl* control = nullptr;
    if (FHandle && os::GetCapture() == FHandle) {
        TControl* capture = ControlGlobals().CaptureControl;
        if (capture && capture->GetParent() == this)
            control = capture;
    } else {
        control = ControlAtPos(Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)), false);
    }
    if (!control)
        return false;
    const TPoint p = Point(os::GET_X_LPARAM(message.LParam) - control->GetLeft(),
                           os::GET_Y_LPARAM(message.LParam) - control->GetTop());
    message.Result = control->Perform(message.Msg, message.WParam,
                                      os::MAKELPARAM(static_cast<os::WORD>(p.x), static_cast<os::WORD>(p.y)));
    return true;
}

void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case os::WM_SETFOCUS: {
        TCustomForm* form = GetParentForm(this);
        if (form && !form->SetFocusedControl(this))
            return;
        break;
    }
    case os::WM_KILLFOCUS:
        if (FControlState.Contains(csFocusing))
            return;
        break;
    case os::WM_NCHITTEST: {
        TControl::WndProc(message);
        if (message.Result == os::HTTRANSPARENT) {
            const TPoint p = ScreenToClient(Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)));
            if (ControlAtPos(p, false))
                message.Result = os::HTCLIENT;
        }
        return;
    }
    case os::WM_CANCELMODE: {
        TControl* capture = ControlGlobals().CaptureControl;
        if (FHandle && os::GetCapture() == FHandle && capture && capture->GetParent() == this)
            capture->Perform(os::WM_CANCELMODE, 0, 0);
        break;
    }
    default:
        if (message.Msg >= os::WM_MOUSEFIRST && message.Msg <= os::WM_MOUSELAST && message.Msg != os::WM_MOUSEWHEEL &&
            IsControlMouseMsg(message)) {
            if (message.Result == 0 && FHandle) {
                os::CallWindowProc(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam);
                if (message.Msg == os::WM_RBUTTONUP) {
                    // The menu of a graphic child: asked of this window at the pointer.
                    TPoint screen = ClientToScreen(Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)));
                    Perform(WM_CONTEXTMENU, reinterpret_cast<os::WPARAM>(FHandle),
                            os::MAKELPARAM(static_cast<os::WORD>(screen.x), static_cast<os::WORD>(screen.y)));
                }
            }
            return;
        }
        break;
    }
    TControl::WndProc(message);
}

void TWinControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case os::WM_PAINT:
        WMPaint(message);
        return;
    case os::WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case os::WM_SETFOCUS:
        WMSetFocus(message);
        return;
    case os::WM_KILLFOCUS:
        WMKillFocus(message);
        return;
    case os::WM_KEYDOWN:
        WMKeyDown(message);
        return;
    case os::WM_SYSKEYDOWN:
        WMSysKeyDown(message);
        return;
    case os::WM_KEYUP:
        WMKeyUp(message);
        return;
    case os::WM_SYSKEYUP:
        WMSysKeyUp(message);
        return;
    case os::WM_CHAR:
        WMChar(message);
        return;
    case os::WM_SIZE:
        WMSize(message);
        return;
    case os::WM_MOVE:
        WMMove(message);
        return;
    case os::WM_NCDESTROY:
        WMNCDestroy(message);
        return;
    case os::WM_MOUSEACTIVATE:
        WMMouseActivate(message);
        return;
    case os::WM_SETCURSOR:
        WMSetCursor(message);
        return;
    case os::WM_COMMAND:
        WMCommand(message);
        return;
    case os::WM_NOTIFY:
        WMNotify(message);
        return;
    case os::WM_GETDLGCODE:
        WMGetDlgCode(message);
        return;
    case CN_KEYDOWN:
        CNKeyDown(message);
        return;
    case CN_KEYUP:
        CNKeyUp(message);
        return;
    case CN_CHAR:
        CNChar(message);
        return;
    case CN_SYSKEYDOWN:
        CNSysKeyDown(message);
        return;
    case CN_SYSCHAR:
        CNSysChar(message);
        return;
    case CM_CHILDKEY:
        CMChildKey(message);
        return;
    case CM_DIALOGKEY:
        CMDialogKey(message);
        return;
    case CM_DIALOGCHAR:
        CMDialogChar(message);
        return;
    case CM_FOCUSCHANGED:
        CMFocusChanged(message);
        return;
    case CM_INVALIDATE:
        CMInvalidate(message);
        return;
    case CM_SHOWINGCHANGED:
        CMShowingChanged(message);
        return;
    case CM_CTL3DCHANGED:
        CMCtl3DChanged(message);
        return;
    case CM_PARENTCTL3DCHANGED:
        CMParentCtl3DChanged(message);
        return;
    case CM_ENTER:
        CMEnter(message);
        return;
    case CM_EXIT:
        CMExit(message);
        return;
    case CM_SYSCOLORCHANGE:
        CMSysColorChange(message);
        return;
    case CM_RECREATEWND:
        CMRecreateWnd(message);
        return;
    case CM_SHOWHINTCHANGED:
        CMShowHintChanged(message);
        return;
    case CM_TABSTOPCHANGED:
        CMTabStopChanged(message);
        return;
    default:
        TControl::Dispatch(message);
    }
}

void TWinControl::DefaultHandler(TMessage& message) {
    if (!FHandle) {
        TControl::DefaultHandler(message);
        return;
    }
    if (message.Msg == WM_CONTEXTMENU && FParent) {
        message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
        if (message.Result != 0)
            return;
    }
    if (message.Msg >= CM_BASE && message.Msg < CN_BASE + 0x400)
        return; // the toolkit's own messages mean nothing to the window
    message.Result = os::CallWindowProc(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam);
}

void TWinControl::WMSetFocus(TMessage& message) { DefaultHandler(message); }

void TWinControl::WMKillFocus(TMessage& message) { DefaultHandler(message); }

void TWinControl::WMSize(TMessage& message) {
    UpdateBounds();
    DefaultHandler(message);
    Realign();
    if (!GetComponentState().Contains(csLoading))
        Resize();
}

void TWinControl::WMMove(TMessage& message) {
    DefaultHandler(message);
    UpdateBounds();
}

void TWinControl::WMWindowPosChanged(TMessage& message) {
    if (message.LParam == 0)
        return;
    if (!FControlState.Contains(csDestroyingHandle))
        UpdateBounds();
    DefaultHandler(message);
}

void TWinControl::WMNCDestroy(TMessage& message) {
    DefaultHandler(message);
    ControlGlobals().Windows.erase(FHandle);
    FHandle = nullptr;
    FShowing = false;
}

void TWinControl::WMMouseActivate(TMessage& message) {
    const os::UINT mouseMsg = os::HIWORD(static_cast<uintptr_t>(message.LParam));
    const int hitTest = static_cast<int16_t>(os::LOWORD(static_cast<uintptr_t>(message.LParam)));
    TMouseButton button = mbLeft;
    TShiftState shift = KeyDataToShiftState(0);
    switch (mouseMsg) {
    case os::WM_RBUTTONDOWN:
    case os::WM_NCRBUTTONDOWN:
        button = mbRight;
        shift.Include(ssRight);
        break;
    case os::WM_MBUTTONDOWN:
    case os::WM_NCMBUTTONDOWN:
        button = mbMiddle;
        shift.Include(ssMiddle);
        break;
    default:
        shift.Include(ssLeft);
        break;
    }
    // The graphic child under the pointer answers first, then this control; the parent windows
    // after them through the default handling.
    const TPoint pos = ScreenToClient(Mouse().GetCursorPos());
    TMouseActivate answer = TMouseActivate::maDefault;
    TControl* child = hitTest == os::HTCLIENT ? ControlAtPos(pos, false) : nullptr;
    if (child && !dynamic_cast<TWinControl*>(child))
        answer = child->MouseActivate(button, shift, pos.x - child->GetLeft(), pos.y - child->GetTop(), hitTest);
    if (answer == TMouseActivate::maDefault)
        answer = MouseActivate(button, shift, pos.x, pos.y, hitTest);
    switch (answer) {
    case TMouseActivate::maActivate:
        message.Result = os::MA_ACTIVATE;
        break;
    case TMouseActivate::maActivateAndEat:
        message.Result = os::MA_ACTIVATEANDEAT;
        break;
    case TMouseActivate::maNoActivate:
        message.Result = os::MA_NOACTIVATE;
        break;
    case TMouseActivate::maNoActivateAndEat:
        message.Result = os::MA_NOACTIVATEANDEAT;
        break;
    default:
        DefaultHandler(message);
        break;
    }
}

void TWinControl::WMSetCursor(TMessage& message) {
    if (reinterpret_cast<os::HWND>(message.WParam) == FHandle &&
        static_cast<int16_t>(os::LOWORD(static_cast<uintptr_t>(message.LParam))) == os::HTCLIENT) {
        TCursor cursor = Screen().GetCursor();
        if (cursor == crDefault) {
            TPoint pos;
            os::GetCursorPos(&pos);
            if (TControl* control = ControlAtPos(ScreenToClient(pos), false))
                cursor = control->GetCursor();
            if (cursor == crDefault)
                cursor = GetCursor();
        }
        if (cursor != crDefault) {
            os::SetCursor(CursorHandle(cursor));
            message.Result = 1;
            return;
        }
    }
    DefaultHandler(message);
}

void TWinControl::WMContextMenu(TMessage& message) {
    if (message.Result != 0)
        return;
    const TPoint screen = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    if (!(screen.x == -1 && screen.y == -1)) {
        if (TControl* control = ControlAtPos(ScreenToClient(screen), false)) {
            message.Result = control->Perform(WM_CONTEXTMENU, 0, message.LParam);
            if (message.Result != 0)
                return;
        }
    }
    TControl::WMContextMenu(message);
    if (message.Result == 0)
        DefaultHandler(message);
}

void TWinControl::WMCommand(TMessage& message) {
    if (TWinControl* control = FindControl(reinterpret_cast<os::HWND>(message.LParam))) {
        message.Result = control->Perform(CN_COMMAND, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

void TWinControl::WMNotify(TMessage& message) { DefaultHandler(message); }

void TWinControl::WMGetDlgCode(TMessage& message) { DefaultHandler(message); }

// Keys -----------------------------------------------------------------------------------------------------

bool TWinControl::DoKeyDown(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && form->DoKeyDown(message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        os::WORD key = static_cast<os::WORD>(message.WParam);
        KeyDown(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && form->DoKeyUp(message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        os::WORD key = static_cast<os::WORD>(message.WParam);
        KeyUp(key, KeyDataToShiftState(message.LParam));
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& message) {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this && form->GetKeyPreview() && form->DoKeyPress(message))
        return true;
    if (!FControlStyle.Contains(csNoStdEvents)) {
        char16_t key = static_cast<char16_t>(message.WParam);
        KeyPress(key);
        message.WParam = key;
        if (key == 0)
            return true;
    }
    return false;
}

void TWinControl::KeyDown(os::WORD& key, TShiftState shift) {
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(os::WORD& key, TShiftState shift) {
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TWinControl::KeyPress(char16_t& key) {
    if (OnKeyPress)
        OnKeyPress(this, key);
}

void TWinControl::WMKeyDown(TMessage& message) {
    if (!DoKeyDown(message))
        DefaultHandler(message);
}

void TWinControl::WMSysKeyDown(TMessage& message) {
    if (!DoKeyDown(message))
        DefaultHandler(message);
}

void TWinControl::WMKeyUp(TMessage& message) {
    if (!DoKeyUp(message))
        DefaultHandler(message);
}

void TWinControl::WMSysKeyUp(TMessage& message) {
    if (!DoKeyUp(message))
        DefaultHandler(message);
}

void TWinControl::WMChar(TMessage& message) {
    if (!DoKeyPress(message))
        DefaultHandler(message);
}

bool TWinControl::IsMenuKey(TMessage& message) {
    for (TControl* control = this; control; control = control->GetParent()) {
        TPopupMenu* menu = control->GetPopupMenu();
        if (menu && menu->IsShortCut(message))
            return true;
    }
    TCustomForm* form = GetParentForm(this);
    return form && form->IsShortCut(message);
}

void TWinControl::CNKeyDown(TMessage& message) {
    message.Result = 1;
    if (IsMenuKey(message))
        return;
    if (Perform(CM_CHILDKEY, message.WParam, reinterpret_cast<os::LPARAM>(this)) != 0)
        return;
    os::LRESULT mask = 0;
    switch (message.WParam) {
    case os::VK_TAB:
        mask = DLGC_WANTTAB;
        break;
    case os::VK_LEFT:
    case os::VK_RIGHT:
    case os::VK_UP:
    case os::VK_DOWN:
        mask = DLGC_WANTARROWS;
        break;
    case os::VK_RETURN:
    case os::VK_ESCAPE:
    case os::VK_CANCEL:
        mask = DLGC_WANTALLKEYS;
        break;
    default:
        break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, message.WParam, 0) == 0 &&
        (Perform(os::WM_GETDLGCODE, 0, 0) & mask) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
            return;
    }
    message.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& message) {
    switch (message.WParam) {
    case os::VK_TAB:
    case os::VK_LEFT:
    case os::VK_RIGHT:
    case os::VK_UP:
    case os::VK_DOWN:
    case os::VK_RETURN:
    case os::VK_ESCAPE:
    case os::VK_CANCEL:
        message.Result = Perform(CM_WANTSPECIALKEY, message.WParam, 0);
        break;
    default:
        break;
    }
}

void TWinControl::CNChar(TMessage& message) {
    message.Result = 1;
    if ((Perform(os::WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
        TCustomForm* form = GetParentForm(this);
        if (form && form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam) != 0)
            return;
    }
    message.Result = 0;
}

void TWinControl::CNSysKeyDown(TMessage& message) {
    message.Result = 1;
    if (IsMenuKey(message))
        return;
    if (Perform(CM_CHILDKEY, message.WParam, reinterpret_cast<os::LPARAM>(this)) != 0)
        return;
    TCustomForm* form = GetParentForm(this);
    if (form && form->Perform(CM_DIALOGKEY, message.WParam, message.LParam) != 0)
        return;
    message.Result = 0;
}

void TWinControl::CNSysChar(TMessage& message) {
    if (message.WParam == os::VK_SPACE)
        return;
    TCustomForm* form = GetParentForm(this);
    if (form)
        message.Result = form->Perform(CM_DIALOGCHAR, message.WParam, message.LParam);
}

void TWinControl::CMChildKey(TMessage& message) {
    if (FParent)
        message.Result = FParent->Perform(CM_CHILDKEY, message.WParam, message.LParam);
}

void TWinControl::CMDialogKey(TMessage& message) { Broadcast(message); }

void TWinControl::CMDialogChar(TMessage& message) { Broadcast(message); }

void TWinControl::CMFocusChanged(TMessage& message) { Broadcast(message); }

// Focus and tab order --------------------------------------------------------------------------------------

bool TWinControl::CanFocus() {
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return false;
    for (TWinControl* control = this; control != form; control = control->FParent)
        if (!control->GetVisible() || !control->GetEnabled())
            return false;
    return true;
}

bool TWinControl::Focused() const { return FHandle && os::GetFocus() == FHandle; }

void TWinControl::SetFocus() {
    if (TCustomForm* form = GetParentForm(this)) {
        form->FocusControl(this);
        return;
    }
    if (FParentWindow) {
        os::SetFocus(GetHandle());
        return;
    }
    ValidParentForm(this);
}

void TWinControl::RemoveFocus(bool removing) {
    if (TCustomForm* form = GetParentForm(this))
        form->DefocusControl(this, removing);
}

int TWinControl::GetTabOrder() const {
    if (!FParent)
        return -1;
    const auto& list = FParent->FTabList;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int order) {
    if (GetComponentState().Contains(csReading))
        return;
    UpdateTabOrder(order);
}

void TWinControl::UpdateTabOrder(int order) {
    const int current = GetTabOrder();
    if (current < 0)
        return;
    auto& list = FParent->FTabList;
    const int count = static_cast<int>(list.size());
    order = std::clamp(order, 0, count - 1);
    if (order == current)
        return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + order, this);
}

void TWinControl::SetTabStop(bool tabStop) {
    if (tabStop == FTabStop)
        return;
    FTabStop = tabStop;
    if (FHandle) {
        os::LONG_PTR style = os::GetWindowLongPtr(FHandle, os::GWL_STYLE);
        style = tabStop ? (style | os::WS_TABSTOP) : (style & ~static_cast<os::LONG_PTR>(os::WS_TABSTOP));
        os::SetWindowLongPtr(FHandle, os::GWL_STYLE, style);
    }
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

void TWinControl::CMTabStopChanged(TMessage& message) { DefaultHandler(message); }

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
    for (TWinControl* control : FTabList) {
        list.push_back(control);
        control->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int count = static_cast<int>(list.size());
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    if (start == count)
        start = goForward ? count - 1 : 0;
    int i = start;
    do {
        if (goForward) {
            if (++i == count)
                i = 0;
        } else {
            if (i == 0)
                i = count;
            --i;
        }
        TWinControl* candidate = list[static_cast<size_t>(i)];
        if (candidate->CanFocus() && (!checkTabStop || candidate->FTabStop) && (!checkParent || candidate->FParent == this))
            return candidate;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
    if (TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

void TWinControl::SelectFirst() {
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return;
    TWinControl* control = FindNextControl(nullptr, true, true, false);
    if (!control)
        control = FindNextControl(nullptr, true, false, false);
    if (control)
        form->SetActiveControl(control);
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TWinControl::CMEnter(TMessage& /*message*/) { DoEnter(); }

void TWinControl::CMExit(TMessage& /*message*/) { DoExit(); }

// Shared settings ------------------------------------------------------------------------------------------

void TWinControl::CMEnabledChanged(TMessage& /*message*/) {
    if (!GetEnabled() && FParent)
        RemoveFocus(false);
    if (FHandle)
        os::EnableWindow(FHandle, GetEnabled() ? os::TRUE : os::FALSE);
}

void TWinControl::CMVisibleChanged(TMessage& /*message*/) {
    if (!GetVisible() && FParent)
        RemoveFocus(false);
    UpdateControlState();
}

void TWinControl::CMColorChanged(TMessage& message) {
    TControl::CMColorChanged(message);
    FBrush->SetColor(GetColor());
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& message) {
    TControl::CMFontChanged(message);
    if (FHandle)
        Perform(WM_SETFONT, reinterpret_cast<os::WPARAM>(GetFont()->GetHandle()), 0);
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::SetCtl3D(bool ctl3D) {
    if (ctl3D == FCtl3D && !FParentCtl3D)
        return;
    const bool changed = ctl3D != FCtl3D;
    FCtl3D = ctl3D;
    FParentCtl3D = false;
    if (changed)
        Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetParentCtl3D(bool parentCtl3D) {
    if (parentCtl3D == FParentCtl3D)
        return;
    FParentCtl3D = parentCtl3D;
    if (FParent && parentCtl3D)
        Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMCtl3DChanged(TMessage& /*message*/) { NotifyControls(CM_PARENTCTL3DCHANGED); }

void TWinControl::CMParentCtl3DChanged(TMessage& /*message*/) {
    if (!FParentCtl3D || !FParent)
        return;
    SetCtl3D(FParent->FCtl3D);
    FParentCtl3D = true;
}

void TWinControl::SetParentBackground(bool parentBackground) {
    if (parentBackground == GetParentBackground())
        return;
    if (parentBackground)
        FControlStyle.Include(csParentBackground);
    else
        FControlStyle.Exclude(csParentBackground);
    Invalidate();
}

void TWinControl::CMCursorChanged(TMessage& /*message*/) {
    if (os::GetCapture() || !FHandle)
        return;
    TPoint pos;
    os::GetCursorPos(&pos);
    if (FindDragTarget(pos, false) == this)
        Perform(os::WM_SETCURSOR, reinterpret_cast<os::WPARAM>(FHandle), os::HTCLIENT);
}

void TWinControl::CMSysColorChange(TMessage& message) { Broadcast(message); }

void TWinControl::CMShowHintChanged(TMessage& /*message*/) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

// ---- TCustomControl ------------------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

TCustomControl::~TCustomControl() { FCanvas.reset(); }

TCanvas* TCustomControl::GetCanvas() const { return FCanvas.get(); }

void TCustomControl::WMPaint(TMessage& message) {
    FControlState.Include(csCustomPaint);
    rtl::TScopeExit painted([this] { FControlState.Exclude(csCustomPaint); });
    TWinControl::WMPaint(message);
}

void TCustomControl::PaintWindow(os::HDC dc) {
    FCanvas->FreeHandle();
    FCanvas->Lock();
    rtl::TScopeExit unlocked([this] { FCanvas->Unlock(); });
    FCanvas->SetHandle(dc);
    rtl::TScopeExit released([this] { FCanvas->SetHandle(nullptr); });
    FCanvas->UpdateTextFlags();
    Paint();
}

} // namespace vcl
