// The control: creation and parent, bounds and alignment, appearance, actions, painting and the
// message dispatch every control shares.
#include "vcl/Controls.h"

#include "vcl/ActnList.h"
#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/TypInfo.h"

#include "os/Painting.h"

#include <algorithm>

namespace vcl {

// ---- TControl ------------------------------------------------------------------------------------------

TControl::TControl(TComponent* owner)
    : TComponent(owner), FFont(std::make_unique<TFont>()), FMargins(std::make_unique<TMargins>(this)),
      FConstraints(std::make_unique<TSizeConstraints>(this)) {
    // Perform sends every message through WindowProc, so replacing this function intercepts them
    // all before WndProc runs.
    WindowProc = [this](TMessage& message) { WndProc(message); };
    // Any edit to the font goes through FontChanged, which detaches the control from its parent's
    // font.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    // Margins only affect layout when AlignWithMargins is on and a parent exists to realign.
    FMargins->OnChange = [this](TObject*) {
        if (FAlignWithMargins && FParent)
            RequestAlign();
    };
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// Removing itself from the parent leaves no pointer to it in the parent's control list.
TControl::~TControl() {
    ControlDestroyed(this);
    if (FParent)
        SetParent(nullptr);
}

// Mouse capture, the action link and the parent are dropped before destruction proceeds. The
// destructor then usually finds FParent already null.
void TControl::BeforeDestruction() {
    ControlDestroyed(this);
    if (GetMouseCapture())
        SetMouseCapture(false);
    SetAction(nullptr);
    TComponent::BeforeDestruction();
    if (FParent)
        SetParent(nullptr);
}

void TControl::Assign(TPersistent* source) { TComponent::Assign(source); }

// The table is built once and shared by all instances. It is appended after the inherited
// properties.
void TControl::GetPublishedProperties(TPropertyList& list) const {
    TComponent::GetPublishedProperties(list);
    static const std::vector<TPropInfo> table = {
        BoolProp<TControl>("AlignWithMargins", &TControl::GetAlignWithMargins, &TControl::SetAlignWithMargins),
        OrdProp<TControl, int>("Left", &TControl::GetLeft, &TControl::SetLeft),
        OrdProp<TControl, int>("Top", &TControl::GetTop, &TControl::SetTop),
        OrdProp<TControl, int>("Width", &TControl::GetWidth, &TControl::SetWidth),
        OrdProp<TControl, int>("Height", &TControl::GetHeight, &TControl::SetHeight),
        OrdProp<TControl, TCursor>("Cursor", &TControl::GetCursor, &TControl::SetCursor),
        StrProp<TControl>("Hint", &TControl::GetHint, &TControl::SetHint),
        OrdProp<TControl, THelpType>("HelpType", &TControl::GetHelpType, &TControl::SetHelpType,
                                     TTypeKind::tkEnumeration),
        StrProp<TControl>("HelpKeyword", &TControl::GetHelpKeyword, &TControl::SetHelpKeyword),
        OrdProp<TControl, THelpContext>("HelpContext", &TControl::GetHelpContext, &TControl::SetHelpContext),
        ObjProp<TControl, TMargins>("Margins", &TControl::GetMargins, &TControl::SetMargins),
    };
    list.Append(table);
}

void TControl::SetMargins(TMargins* margins) { FMargins->Assign(margins); }

void TControl::SetAlignWithMargins(bool alignWithMargins) {
    if (alignWithMargins == FAlignWithMargins)
        return;
    FAlignWithMargins = alignWithMargins;
    RequestAlign();
}

// Outside loading, setting a keyword switches HelpType to keyword. During loading the streamed
// HelpType is kept.
void TControl::SetHelpKeyword(const std::string& keyword) {
    if (!GetComponentState().Contains(csLoading))
        FHelpType = THelpType::htKeyword;
    FHelpKeyword = keyword;
}

// Same rule as SetHelpKeyword, but HelpType switches to context.
void TControl::SetHelpContext(THelpContext context) {
    if (!GetComponentState().Contains(csLoading))
        FHelpType = THelpType::htContext;
    FHelpContext = context;
}

// The handler may overwrite result. Without a handler the answer is maDefault.
TMouseActivate TControl::MouseActivate(TMouseButton button, TShiftState shift, int x, int y, int hitTest) {
    TMouseActivate result = TMouseActivate::maDefault;
    if (OnMouseActivate)
        OnMouseActivate(this, button, shift, x, y, hitTest, result);
    return result;
}

// Clears any pointer to a popup menu or action being removed, so later use does not touch freed
// memory.
void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == FPopupMenu)
        FPopupMenu = nullptr;
    if (component == FAction) {
        FAction = nullptr;
        ActionClients().Forget(this);
    }
}

// The caption follows the name only when csSetCaption is set, nothing is loading, and the text
// still equals the old name. The flag is computed before the rename because GetName changes
// afterwards. Example: Name and Text both "Button1", renamed to "OK", gives Text "OK". With Text
// "Save", the text stays.
void TControl::SetName(const std::string& name) {
    const bool changeText = FControlStyle.Contains(csSetCaption) && !GetComponentState().Contains(csLoading) &&
                            GetName() == FText &&
                            (!GetOwner() || !dynamic_cast<TControl*>(GetOwner()) ||
                             !GetOwner()->GetComponentState().Contains(csLoading));
    TComponent::SetName(name);
    if (changeText)
        SetText(name);
}

// During loading the action is applied with defaults checked, so streamed values win. Anchor rules
// skipped while loading are computed now.
void TControl::Loaded() {
    TComponent::Loaded();
    if (FAction)
        ActionChange(FAction, true);
    UpdateAnchorRules();
}

// A null parent only detaches. The control leaves the old parent before joining the new one, and
// anchor rules are recomputed against the new parent's client size. ParentChanged runs after
// either change.
void TControl::SetParent(TWinControl* parent) {
    if (FParent == parent)
        return;
    if (static_cast<TControl*>(parent) == this)
        throw EInvalidOperation("A control cannot have itself as its parent");
    if (FParent)
        FParent->RemoveControl(this);
    if (parent) {
        parent->InsertControl(this);
        UpdateAnchorRules();
    }
    ParentChanged();
}

// Walks up the parent chain. Any hidden control gives false. A windowed control at the top decides
// by its showing state or by a parent window handle. A chain that ends at a graphic control with
// no parent counts as showing.
bool TControl::IsShowingInTree() const {
    const TControl* control = this;
    while (control) {
        if (!control->FVisible)
            return false;
        if (auto* windowed = dynamic_cast<const TWinControl*>(control); windowed && !control->FParent)
            return windowed->GetShowing() || windowed->FParentWindow;
        control = control->FParent;
    }
    return true;
}

// By default any size is accepted unchanged.
bool TControl::CanResize(int& /*newWidth*/, int& /*newHeight*/) { return true; }

// By default there is no preferred size, so AdjustSize changes nothing.
bool TControl::CanAutoSize(int& /*newWidth*/, int& /*newHeight*/) { return false; }

void TControl::SetAutoSize(bool autoSize) {
    if (autoSize == FAutoSize)
        return;
    FAutoSize = autoSize;
    if (autoSize)
        AdjustSize();
}

// Skipped during loading. CanAutoSize may rewrite w and h, and bounds change only when it returns
// true.
void TControl::AdjustSize() {
    if (GetComponentState().Contains(csLoading))
        return;
    int w = FWidth;
    int h = FHeight;
    if (CanAutoSize(w, h))
        SetBounds(FLeft, FTop, w, h);
}

// Constraints clamp the size first, and CanResize may then veto the change. Unchanged bounds end
// here. The old area is invalidated before the move and the new one after, so both get repainted.
// OnResize is held back while loading.
void TControl::SetBounds(int left, int top, int width, int height) {
    FConstraints->Apply(width, height);
    if (!CanResize(width, height))
        return;
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight)
        return;
    InvalidateControl(FVisible, false);
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    UpdateAnchorRules();
    Invalidate();
    Perform(os::WM_WINDOWPOSCHANGED, 0, 0);
    RequestAlign();
    if (!GetComponentState().Contains(csLoading))
        Resize();
}

void TControl::Resize() {
    if (OnResize)
        OnResize(this);
}

TRect TControl::GetClientRect() { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(int width) { SetClientSize(width, GetClientHeight()); }

void TControl::SetClientHeight(int height) { SetClientSize(GetClientWidth(), height); }

// The frame is the bounds minus the client area. Example: Width 100 with client width 96, then
// SetClientWidth(200), gives Width 204. With the base GetClientRect the frame is zero.
void TControl::SetClientSize(int width, int height) {
    const TRect client = GetClientRect();
    SetBounds(FLeft, FTop, FWidth - RectWidth(client) + width, FHeight - RectHeight(client) + height);
}

// Adds this control's offset to its parent's client origin, recursively up to the top window.
// Example: parent origin (300,200) and Left 10, Top 5 give (310,205).
TPoint TControl::GetClientOrigin() {
    if (!FParent)
        throw EInvalidOperation("Control '" + GetName() + "' has no parent window");
    TPoint origin = FParent->GetClientOrigin();
    return Point(origin.x + FLeft, origin.y + FTop);
}

TPoint TControl::ClientToScreen(TPoint point) {
    const TPoint origin = GetClientOrigin();
    return Point(point.x + origin.x, point.y + origin.y);
}

TPoint TControl::ScreenToClient(TPoint point) {
    const TPoint origin = GetClientOrigin();
    return Point(point.x - origin.x, point.y - origin.y);
}

// alNone and alCustom reset the anchors to left and top. The five edge and client aligns anchor to
// the edges they fill. Any other value keeps the current anchors. Only the edge and client aligns
// also trigger AdjustSize, and not while loading.
void TControl::SetAlign(TAlign align) {
    if (align == FAlign)
        return;
    FAlign = align;
    FAnchors = (align == alNone || align == alCustom) ? TAnchors{akLeft, akTop} : FAnchors;
    switch (align) {
    case alTop:
        FAnchors = {akLeft, akTop, akRight};
        break;
    case alBottom:
        FAnchors = {akLeft, akRight, akBottom};
        break;
    case alLeft:
        FAnchors = {akLeft, akTop, akBottom};
        break;
    case alRight:
        FAnchors = {akRight, akTop, akBottom};
        break;
    case alClient:
        FAnchors = {akLeft, akTop, akRight, akBottom};
        break;
    default:
        break;
    }
    RequestAlign();
    if (!GetComponentState().Contains(csLoading) && align != alCustom && align != alNone)
        AdjustSize();
}

// While loading, the rules are not recomputed here. Loaded computes them once the loading ends.
void TControl::SetAnchors(TAnchors anchors) {
    if (anchors == FAnchors)
        return;
    FAnchors = anchors;
    if (!GetComponentState().Contains(csLoading))
        UpdateAnchorRules();
}

// Left and top anchors need no rule, only a zeroed parent size. With akRight the x rule is the
// width when the control is also anchored left, otherwise the left edge. Without akRight it is the
// horizontal centre. Example: Left 10, Width 40 gives 30. The y rule uses the same logic with top
// and bottom.
void TControl::UpdateAnchorRules() {
    if (FAnchorMove || GetComponentState().Contains(csLoading))
        return;
    if (FAnchors == TAnchors{akLeft, akTop}) {
        FOriginalParentSize = Point(0, 0);
        return;
    }
    if (FAnchors.Contains(akRight))
        FAnchorRules.x = FAnchors.Contains(akLeft) ? FWidth : FLeft;
    else
        FAnchorRules.x = FLeft + FWidth / 2;
    if (FAnchors.Contains(akBottom))
        FAnchorRules.y = FAnchors.Contains(akTop) ? FHeight : FTop;
    else
        FAnchorRules.y = FTop + FHeight / 2;
    // The parent's client size is recorded as the reference point for later anchor moves.
    if (FParent) {
        const TRect client = FParent->GetClientRect();
        FOriginalParentSize = Point(client.right, client.bottom);
    }
}

// Alignment is always done by the parent. A control without a parent is never realigned.
void TControl::RequestAlign() {
    if (FParent)
        FParent->AlignControl(this);
}

// VisibleChanging runs before the flag flips. CM_VISIBLECHANGED then carries the new state as 1 or
// 0, and the parent realigns.
void TControl::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    VisibleChanging();
    FVisible = visible;
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
    RequestAlign();
}

// The parent's Show runs first, recursively, so all ancestors become visible too.
void TControl::Show() {
    if (FParent)
        FParent->Show();
    SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool enabled) {
    if (enabled == FEnabled)
        return;
    FEnabled = enabled;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetFont(TFont* font) { FFont->Assign(font); }

// An edited font no longer matches the parent's, so ParentFont turns off.
void TControl::FontChanged() {
    FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

// Turning ParentFont on copies the parent's font at once, except while reading a stream. Turning
// it off keeps the current font.
void TControl::SetParentFont(bool parentFont) {
    if (parentFont == FParentFont)
        return;
    FParentFont = parentFont;
    if (FParent && parentFont && !GetComponentState().Contains(csReading))
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// An explicit color detaches the control from its parent's color.
void TControl::SetColor(TColor color) {
    if (color == FColor)
        return;
    FColor = color;
    FParentColor = false;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool parentColor) {
    if (parentColor == FParentColor)
        return;
    FParentColor = parentColor;
    if (FParent && parentColor && !GetComponentState().Contains(csReading))
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor cursor) {
    if (cursor == FCursor)
        return;
    FCursor = cursor;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetHint(const std::string& hint) { FHint = hint; }

// Even an equal value goes ahead when ParentShowHint is set, so an explicit set always detaches
// from the parent.
void TControl::SetShowHint(bool showHint) {
    if (showHint == FShowHint && !FParentShowHint)
        return;
    FShowHint = showHint;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool parentShowHint) {
    if (parentShowHint == FParentShowHint)
        return;
    FParentShowHint = parentShowHint;
    if (FParent && parentShowHint && !GetComponentState().Contains(csReading))
        Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

// A windowed control with a handle also updates its window text. CM_TEXTCHANGED follows any real
// change.
void TControl::SetText(const std::string& text) {
    if (text == FText)
        return;
    FText = text;
    if (auto* windowed = dynamic_cast<TWinControl*>(this); windowed && windowed->HandleAllocated())
        os::SetWindowText(windowed->FHandle, text.c_str());
    Perform(CM_TEXTCHANGED, 0, 0);
}

// The free notification lets Notification clear FPopupMenu when the menu is removed.
void TControl::SetPopupMenu(TPopupMenu* menu) {
    FPopupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

// The old action is unregistered before the new one is linked. The new action's properties are
// applied right away, with defaults checked while loading.
void TControl::SetAction(TBasicAction* action) {
    if (action == FAction)
        return;
    if (FAction)
        FAction->UnregisterClient(this);
    FAction = action;
    ActionClients().Set(this, action);
    if (!action)
        return;
    action->RegisterClient(this);
    action->FreeNotification(this);
    ActionChange(action, GetComponentState().Contains(csLoading));
}

// Only custom actions carry properties to copy. With checkDefaults, a value is copied only where
// the control still has its default: empty text or text equal to the name, enabled, empty hint,
// visible. Example: Text "Save" set while loading stays "Save".
void TControl::ActionChange(TObject* sender, bool checkDefaults) {
    auto* action = dynamic_cast<TCustomAction*>(sender);
    if (!action)
        return;
    if (!checkDefaults || FText.empty() || FText == GetName())
        SetCaption(action->GetCaption());
    if (!checkDefaults || FEnabled)
        SetEnabled(action->GetEnabled());
    if (!checkDefaults || FHint.empty())
        SetHint(action->GetHint());
    if (!checkDefaults || FVisible)
        SetVisible(action->GetVisible());
}

bool TControl::GetMouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool capture) {
    if (GetMouseCapture() == capture)
        return;
    SetCaptureControl(capture ? this : nullptr);
}

// Marks the control's bounds dirty on the parent window. A non-opaque control asks for the
// background to be erased, because what lies behind it shows through. Without a parent handle
// there is nothing to invalidate.
void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
    if (!isVisible || !FParent || !FParent->HandleAllocated())
        return;
    const TRect bounds = GetBoundsRect();
    os::InvalidateRect(FParent->FHandle, &bounds, isOpaque ? os::FALSE : os::TRUE);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Update() {
    if (FParent)
        FParent->Update();
}

// An opaque control is painted at once through the parent's context, clipped to its bounds. Others
// are invalidated and then painted through the parent's update.
void TControl::Repaint() {
    if (!FVisible || !FParent || !FParent->HandleAllocated())
        return;
    if (FControlStyle.Contains(csOpaque)) {
        os::HDC dc = os::GetDC(FParent->FHandle);
        os::IntersectClipRect(dc, FLeft, FTop, FLeft + FWidth, FTop + FHeight);
        FParent->PaintControls(dc, this);
        os::ReleaseDC(FParent->FHandle, dc);
        return;
    }
    Invalidate();
    Update();
}

// The end of the parent's list is the top of the z-order. A control not found in the list is left
// alone.
void TControl::SetZOrder(bool topMost) {
    if (!FParent)
        return;
    auto& list = FParent->FControls;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    if (topMost)
        list.push_back(this);
    else
        list.insert(list.begin(), this);
    InvalidateControl(FVisible, true);
}

// Runs synchronously through WindowProc and returns whatever Result the handler left, which starts
// at zero.
os::LRESULT TControl::Perform(os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

// Without csDoubleClicks, a double-click is turned into a plain press by subtracting the gap
// between the left double-click and down messages. The right and middle messages share that gap.
void TControl::WndProc(TMessage& message) {
    if (message.Msg >= os::WM_MOUSEFIRST && message.Msg <= os::WM_MOUSELAST) {
        if (!FControlStyle.Contains(csDoubleClicks)) {
            switch (message.Msg) {
            case os::WM_LBUTTONDBLCLK:
            case os::WM_RBUTTONDBLCLK:
            case os::WM_MBUTTONDBLCLK:
                message.Msg -= os::WM_LBUTTONDBLCLK - os::WM_LBUTTONDOWN;
                break;
            default:
                break;
            }
        }
        switch (message.Msg) {
        case os::WM_MOUSEMOVE:
            Application().HintMouseMessage(this, message);
            break;
        case os::WM_LBUTTONDOWN:
        case os::WM_LBUTTONDBLCLK:
            // An automatic drag takes over the press. Dispatch is skipped, so there is no click,
            // capture or csLButtonDown.
            if (FDragMode == TDragMode::dmAutomatic) {
                BeginDrag(Mouse().GetDragImmediate(), Mouse().GetDragThreshold());
                return;
            }
            // Tracking the pressed button lets WMCancelMode send a matching release.
            FControlState.Include(csLButtonDown);
            break;
        case os::WM_LBUTTONUP:
            FControlState.Exclude(csLButtonDown);
            break;
        default:
            break;
        }
    }
    Dispatch(message);
}

// Every message not listed falls to DefaultHandler.
void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case os::WM_LBUTTONDOWN:
        WMLButtonDown(message);
        return;
    case os::WM_LBUTTONUP:
        WMLButtonUp(message);
        return;
    case os::WM_LBUTTONDBLCLK:
        WMLButtonDblClk(message);
        return;
    case os::WM_RBUTTONDOWN:
        WMRButtonDown(message);
        return;
    case os::WM_RBUTTONUP:
        WMRButtonUp(message);
        return;
    case os::WM_RBUTTONDBLCLK:
        WMRButtonDblClk(message);
        return;
    case os::WM_MBUTTONDOWN:
        WMMButtonDown(message);
        return;
    case os::WM_MBUTTONUP:
        WMMButtonUp(message);
        return;
    case os::WM_MOUSEMOVE:
        WMMouseMove(message);
        return;
    case os::WM_MOUSEWHEEL:
        WMMouseWheel(message);
        return;
    case WM_CONTEXTMENU:
        WMContextMenu(message);
        return;
    case os::WM_CANCELMODE:
        WMCancelMode(message);
        return;
    case os::WM_WINDOWPOSCHANGED:
        WMWindowPosChanged(message);
        return;
    case CM_ENABLEDCHANGED:
        CMEnabledChanged(message);
        return;
    case CM_VISIBLECHANGED:
        CMVisibleChanged(message);
        return;
    case CM_FONTCHANGED:
        CMFontChanged(message);
        return;
    case CM_COLORCHANGED:
        CMColorChanged(message);
        return;
    case CM_PARENTFONTCHANGED:
        CMParentFontChanged(message);
        return;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged(message);
        return;
    case CM_PARENTSHOWHINTCHANGED:
        CMParentShowHintChanged(message);
        return;
    case CM_HITTEST:
        CMHitTest(message);
        return;
    case CM_MOUSEENTER:
        CMMouseEnter(message);
        return;
    case CM_MOUSELEAVE:
        CMMouseLeave(message);
        return;
    case CM_HINTSHOW:
        CMHintShow(message);
        return;
    case CM_CURSORCHANGED:
        CMCursorChanged(message);
        return;
    case CM_TEXTCHANGED:
        CMTextChanged(message);
        return;
    case CM_DRAG:
        CMDrag(message);
        return;
    default:
        DefaultHandler(message);
    }
}

// Text messages are served from FText. Other messages leave Result untouched.
void TControl::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case os::WM_GETTEXTLENGTH:
        message.Result = static_cast<os::LRESULT>(FText.size());
        return;
    case os::WM_GETTEXT: {
        auto* buffer = reinterpret_cast<char*>(message.LParam);
        const size_t size = static_cast<size_t>(message.WParam);
        if (!buffer || size == 0) {
            message.Result = 0;
            return;
        }
        // Leaves room for the terminator. Example: size 4 and text "Hello" give "Hel" with Result
        // 3.
        const size_t n = std::min(size - 1, FText.size());
        FText.copy(buffer, n);
        buffer[n] = 0;
        message.Result = static_cast<os::LRESULT>(n);
        return;
    }
    case os::WM_SETTEXT:
        // A null LParam clears the text. This path sets FText directly, so no CM_TEXTCHANGED is
        // sent.
        FText = message.LParam ? reinterpret_cast<const char*>(message.LParam) : "";
        message.Result = 1;
        return;
    default:
        break;
    }
}

} // namespace vcl
