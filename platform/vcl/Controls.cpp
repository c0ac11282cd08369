// Controls: the shared state, helper routines, TControl, graphic controls and control canvases.
#include "vcl/Controls.h"

#include "vcl/ActnList.h"
#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/TypInfo.h"

#include "rtl/Scope.h"

#include "os/Painting.h"
#include "os/Screen.h"

#include <algorithm>
#include <cctype>

namespace vcl {

// ---- Shared state -----------------------------------------------------------------------------------

TControlGlobals& ControlGlobals() {
    static TControlGlobals globals;
    return globals;
}

void ControlDestroyed(TControl* control) {
    TControlGlobals& g = ControlGlobals();
    if (TApplication* application = ApplicationIfAny())
        application->ControlDestroyed(control);
    if (g.CaptureControl == control)
        g.CaptureControl = nullptr;
    if (g.MouseControl == control)
        g.MouseControl = nullptr;
    if (g.CreationControl == control)
        g.CreationControl = nullptr;
}

// ---- Helper routines ---------------------------------------------------------------------------------

TShiftState KeysToShiftState(os::WPARAM keys) {
    TShiftState shift;
    if (keys & os::MK_SHIFT)
        shift.Include(ssShift);
    if (keys & os::MK_CONTROL)
        shift.Include(ssCtrl);
    if (keys & os::MK_LBUTTON)
        shift.Include(ssLeft);
    if (keys & os::MK_RBUTTON)
        shift.Include(ssRight);
    if (keys & os::MK_MBUTTON)
        shift.Include(ssMiddle);
    if (os::GetKeyState(os::VK_MENU) < 0)
        shift.Include(ssAlt);
    return shift;
}

TShiftState KeyDataToShiftState(os::LPARAM keyData) {
    TShiftState shift;
    if (os::GetKeyState(os::VK_SHIFT) < 0)
        shift.Include(ssShift);
    if (os::GetKeyState(os::VK_CONTROL) < 0)
        shift.Include(ssCtrl);
    if ((keyData & kAltMask) != 0 || os::GetKeyState(os::VK_MENU) < 0)
        shift.Include(ssAlt);
    return shift;
}

bool IsAccel(char16_t key, const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i + 1]);
        return key < 128 && std::toupper(c) == std::toupper(static_cast<int>(key));
    }
    return false;
}

std::string StripHotkey(const std::string& text) {
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&')
                result += '&', ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

std::string GetShortHint(const std::string& hint) {
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

os::HCURSOR CursorHandle(TCursor cursor) {
    const char* id = os::IDC_ARROW;
    switch (cursor) {
    case crNone:
        return nullptr;
    case crCross:
        id = os::IDC_CROSS;
        break;
    case crIBeam:
        id = os::IDC_IBEAM;
        break;
    case crSizeNESW:
        id = os::IDC_SIZENESW;
        break;
    case crSizeNS:
    case crVSplit:
        id = os::IDC_SIZENS;
        break;
    case crSizeNWSE:
        id = os::IDC_SIZENWSE;
        break;
    case crSizeWE:
    case crHSplit:
        id = os::IDC_SIZEWE;
        break;
    case crUpArrow:
        id = os::IDC_UPARROW;
        break;
    case crHourGlass:
    case crSQLWait:
        id = os::IDC_WAIT;
        break;
    case crNoDrop:
    case crNo:
        id = os::IDC_NO;
        break;
    case crAppStart:
        id = os::IDC_APPSTARTING;
        break;
    case crHelp:
        id = os::IDC_HELP;
        break;
    case crHandPoint:
        id = os::IDC_HAND;
        break;
    case crSizeAll:
        id = os::IDC_SIZEALL;
        break;
    default:
        break;
    }
    return os::LoadCursor(nullptr, id);
}

TCustomForm* GetParentForm(TControl* control) {
    while (control && control->GetParent())
        control = control->GetParent();
    return dynamic_cast<TCustomForm*>(control);
}

TCustomForm* ValidParentForm(TControl* control) {
    TCustomForm* form = GetParentForm(control);
    if (!form)
        throw EInvalidOperation("Control '" + (control ? control->GetName() : std::string()) +
                                "' has no parent window");
    return form;
}

TControl* GetCaptureControl() {
    TControlGlobals& g = ControlGlobals();
    os::HWND capture = os::GetCapture();
    if (!capture) {
        g.CaptureControl = nullptr;
        return nullptr;
    }
    if (g.CaptureControl) {
        auto* parent = g.CaptureControl->GetParent();
        auto* windowed = dynamic_cast<TWinControl*>(g.CaptureControl);
        if ((windowed && windowed->GetWindowHandle() == capture) ||
            (!windowed && parent && parent->GetWindowHandle() == capture))
            return g.CaptureControl;
    }
    return TWinControl::FindControl(capture);
}

void SetCaptureControl(TControl* control) {
    TControlGlobals& g = ControlGlobals();
    os::ReleaseCapture();
    g.CaptureControl = nullptr;
    if (!control)
        return;
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        os::SetCapture(windowed->GetHandle());
        g.CaptureControl = control;
        return;
    }
    if (control->GetParent()) {
        os::SetCapture(control->GetParent()->GetHandle());
        g.CaptureControl = control;
    }
}

TWinControl* FindVCLWindow(TPoint pos) {
    os::HWND window = os::WindowFromPoint(pos);
    while (window) {
        if (TWinControl* control = TWinControl::FindControl(window))
            return control;
        window = os::GetParent(window);
    }
    return nullptr;
}

TControl* FindDragTarget(TPoint pos, bool allowDisabled) {
    TWinControl* window = FindVCLWindow(pos);
    if (!window)
        return nullptr;
    TControl* control = window->ControlAtPos(window->ScreenToClient(pos), allowDisabled);
    return control ? control : window;
}

void SendCancelMode(TControl* sender) {
    TCustomForm* form = Screen().GetActiveCustomForm();
    if (!form)
        return;
    TWinControl* active = form->GetActiveControl();
    if (active && active != sender)
        active->Perform(CM_CANCELMODE, 0, reinterpret_cast<os::LPARAM>(sender));
}

void UpdateMouseControl() {
    TControlGlobals& g = ControlGlobals();
    TPoint pos;
    os::GetCursorPos(&pos);
    TControl* target = FindDragTarget(pos, true);
    if (target == g.MouseControl)
        return;
    // While a control holds the capture only it hears of the pointer coming and going.
    TControl* capture = GetCaptureControl();
    TControl* old = g.MouseControl;
    g.MouseControl = target;
    if (old && (!capture || old == capture))
        old->Perform(CM_MOUSELEAVE, 0, 0);
    if (target && g.MouseControl == target && (!capture || target == capture))
        target->Perform(CM_MOUSEENTER, 0, 0);
    // Hear when the pointer leaves the window, so that the control is told then too.
    TWinControl* window = dynamic_cast<TWinControl*>(target);
    if (!window && target)
        window = target->GetParent();
    if (window && window->HandleAllocated() && window->GetWindowHandle() != g.TrackedWindow) {
        os::TRACKMOUSEEVENT track;
        track.dwFlags = os::TME_LEAVE;
        track.hwndTrack = window->GetWindowHandle();
        os::TrackMouseEvent(&track);
        g.TrackedWindow = track.hwndTrack;
    }
}

// ---- TMouse ------------------------------------------------------------------------------------------

TMouse& Mouse() {
    static TMouse mouse;
    return mouse;
}

TPoint TMouse::GetCursorPos() const {
    TPoint pos;
    os::GetCursorPos(&pos);
    return pos;
}

void TMouse::SetCursorPos(TPoint pos) const { os::SetCursorPos(pos.x, pos.y); }

int TMouse::GetWheelScrollLines() const {
    int lines = 3;
    os::SystemParametersInfo(os::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    return lines;
}

// ---- TSizeConstraints ----------------------------------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TSizeConstraints*>(source)) {
        FMinWidth = other->FMinWidth;
        FMinHeight = other->FMinHeight;
        FMaxWidth = other->FMaxWidth;
        FMaxHeight = other->FMaxHeight;
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TSizeConstraints::SetMinWidth(int value) {
    if (value == FMinWidth)
        return;
    FMinWidth = value;
    if (FMaxWidth > 0 && FMinWidth > FMaxWidth)
        FMaxWidth = FMinWidth;
    Changed();
}

void TSizeConstraints::SetMinHeight(int value) {
    if (value == FMinHeight)
        return;
    FMinHeight = value;
    if (FMaxHeight > 0 && FMinHeight > FMaxHeight)
        FMaxHeight = FMinHeight;
    Changed();
}

void TSizeConstraints::SetMaxWidth(int value) {
    if (value == FMaxWidth)
        return;
    FMaxWidth = value;
    if (FMaxWidth > 0 && FMinWidth > FMaxWidth)
        FMinWidth = FMaxWidth;
    Changed();
}

void TSizeConstraints::SetMaxHeight(int value) {
    if (value == FMaxHeight)
        return;
    FMaxHeight = value;
    if (FMaxHeight > 0 && FMinHeight > FMaxHeight)
        FMinHeight = FMaxHeight;
    Changed();
}

void TSizeConstraints::Apply(int& width, int& height) const {
    if (FMinWidth > 0 && width < FMinWidth)
        width = FMinWidth;
    if (FMaxWidth > 0 && width > FMaxWidth)
        width = FMaxWidth;
    if (FMinHeight > 0 && height < FMinHeight)
        height = FMinHeight;
    if (FMaxHeight > 0 && height > FMaxHeight)
        height = FMaxHeight;
}

void TSizeConstraints::Changed() {
    if (FControl)
        FControl->SetBounds(FControl->GetLeft(), FControl->GetTop(), FControl->GetWidth(), FControl->GetHeight());
}

// ---- TMargins ------------------------------------------------------------------------------------------

TMargins::TMargins(TControl* control, int defaultValue)
    : FControl(control), FLeft(defaultValue), FTop(defaultValue), FRight(defaultValue), FBottom(defaultValue) {}

void TMargins::Assign(TPersistent* source) {
    if (auto* margins = dynamic_cast<TMargins*>(source)) {
        SetBounds(margins->FLeft, margins->FTop, margins->FRight, margins->FBottom);
        return;
    }
    TPersistent::Assign(source);
}

void TMargins::GetPublishedProperties(TPropertyList& list) const {
    TPersistent::GetPublishedProperties(list);
    static const std::vector<TPropInfo> table = {
        OrdProp<TMargins, int>("Left", &TMargins::GetLeft, &TMargins::SetLeft),
        OrdProp<TMargins, int>("Top", &TMargins::GetTop, &TMargins::SetTop),
        OrdProp<TMargins, int>("Right", &TMargins::GetRight, &TMargins::SetRight),
        OrdProp<TMargins, int>("Bottom", &TMargins::GetBottom, &TMargins::SetBottom),
    };
    list.Append(table);
}

void TMargins::SetBounds(int left, int top, int right, int bottom) {
    if (left == FLeft && top == FTop && right == FRight && bottom == FBottom)
        return;
    FLeft = left;
    FTop = top;
    FRight = right;
    FBottom = bottom;
    if (OnChange)
        OnChange(this);
}

TRect TMargins::Apply(const TRect& rect, bool inflate) const {
    const int sign = inflate ? 1 : -1;
    return TRect{rect.left - sign * FLeft, rect.top - sign * FTop, rect.right + sign * FRight,
                 rect.bottom + sign * FBottom};
}

// ---- TControl ------------------------------------------------------------------------------------------

TControl::TControl(TComponent* owner)
    : TComponent(owner), FFont(std::make_unique<TFont>()), FMargins(std::make_unique<TMargins>(this)),
      FConstraints(std::make_unique<TSizeConstraints>(this)) {
    WindowProc = [this](TMessage& message) { WndProc(message); };
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    FMargins->OnChange = [this](TObject*) {
        if (FAlignWithMargins && FParent)
            RequestAlign();
    };
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

TControl::~TControl() {
    ControlDestroyed(this);
    if (FParent)
        SetParent(nullptr);
}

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

void TControl::SetHelpKeyword(const std::string& keyword) {
    if (!GetComponentState().Contains(csLoading))
        FHelpType = THelpType::htKeyword;
    FHelpKeyword = keyword;
}

void TControl::SetHelpContext(THelpContext context) {
    if (!GetComponentState().Contains(csLoading))
        FHelpType = THelpType::htContext;
    FHelpContext = context;
}

TMouseActivate TControl::MouseActivate(TMouseButton button, TShiftState shift, int x, int y, int hitTest) {
    TMouseActivate result = TMouseActivate::maDefault;
    if (OnMouseActivate)
        OnMouseActivate(this, button, shift, x, y, hitTest, result);
    return result;
}

void TControl::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove)
        return;
    if (component == FPopupMenu)
        FPopupMenu = nullptr;
    if (component == FAction)
        FAction = nullptr;
}

void TControl::SetName(const std::string& name) {
    const bool changeText = FControlStyle.Contains(csSetCaption) && !GetComponentState().Contains(csLoading) &&
                            GetName() == FText &&
                            (!GetOwner() || !dynamic_cast<TControl*>(GetOwner()) ||
                             !GetOwner()->GetComponentState().Contains(csLoading));
    TComponent::SetName(name);
    if (changeText)
        SetText(name);
}

void TControl::Loaded() {
    TComponent::Loaded();
    if (FAction)
        ActionChange(FAction, true);
    UpdateAnchorRules();
}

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

bool TControl::CanResize(int& /*newWidth*/, int& /*newHeight*/) { return true; }

bool TControl::CanAutoSize(int& /*newWidth*/, int& /*newHeight*/) { return false; }

void TControl::SetAutoSize(bool autoSize) {
    if (autoSize == FAutoSize)
        return;
    FAutoSize = autoSize;
    if (autoSize)
        AdjustSize();
}

void TControl::AdjustSize() {
    if (GetComponentState().Contains(csLoading))
        return;
    int w = FWidth;
    int h = FHeight;
    if (CanAutoSize(w, h))
        SetBounds(FLeft, FTop, w, h);
}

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

void TControl::SetClientSize(int width, int height) {
    const TRect client = GetClientRect();
    SetBounds(FLeft, FTop, FWidth - RectWidth(client) + width, FHeight - RectHeight(client) + height);
}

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

void TControl::SetAnchors(TAnchors anchors) {
    if (anchors == FAnchors)
        return;
    FAnchors = anchors;
    if (!GetComponentState().Contains(csLoading))
        UpdateAnchorRules();
}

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
    if (FParent) {
        const TRect client = FParent->GetClientRect();
        FOriginalParentSize = Point(client.right, client.bottom);
    }
}

void TControl::RequestAlign() {
    if (FParent)
        FParent->AlignControl(this);
}

void TControl::SetVisible(bool visible) {
    if (visible == FVisible)
        return;
    VisibleChanging();
    FVisible = visible;
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
    RequestAlign();
}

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

void TControl::FontChanged() {
    FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool parentFont) {
    if (parentFont == FParentFont)
        return;
    FParentFont = parentFont;
    if (FParent && parentFont && !GetComponentState().Contains(csReading))
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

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

void TControl::SetText(const std::string& text) {
    if (text == FText)
        return;
    FText = text;
    if (auto* windowed = dynamic_cast<TWinControl*>(this); windowed && windowed->HandleAllocated())
        os::SetWindowText(windowed->FHandle, text.c_str());
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    FPopupMenu = menu;
    if (menu)
        menu->FreeNotification(this);
}

void TControl::SetAction(TBasicAction* action) {
    if (action == FAction)
        return;
    if (FAction)
        FAction->UnregisterClient(this);
    FAction = action;
    if (!action)
        return;
    action->RegisterClient(this);
    action->FreeNotification(this);
    ActionChange(action, GetComponentState().Contains(csLoading));
}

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

os::LRESULT TControl::Perform(os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    TMessage message{msg, wParam, lParam, 0};
    WindowProc(message);
    return message.Result;
}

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
            if (FDragMode == TDragMode::dmAutomatic) {
                BeginDrag(Mouse().GetDragImmediate(), Mouse().GetDragThreshold());
                return;
            }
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
        const size_t n = std::min(size - 1, FText.size());
        FText.copy(buffer, n);
        buffer[n] = 0;
        message.Result = static_cast<os::LRESULT>(n);
        return;
    }
    case os::WM_SETTEXT:
        FText = message.LParam ? reinterpret_cast<const char*>(message.LParam) : "";
        message.Result = 1;
        return;
    default:
        break;
    }
}

// Mouse messages -------------------------------------------------------------------------------------

void TControl::DoMouseDown(TMessage& message, TMouseButton button, TShiftState shift) {
    if (FControlStyle.Contains(csNoStdEvents))
        return;
    MouseDown(button, KeysToShiftState(message.WParam) + shift, os::GET_X_LPARAM(message.LParam),
              os::GET_Y_LPARAM(message.LParam));
}

void TControl::DoMouseUp(TMessage& message, TMouseButton button) {
    if (FControlStyle.Contains(csNoStdEvents))
        return;
    MouseUp(button, KeysToShiftState(message.WParam), os::GET_X_LPARAM(message.LParam),
            os::GET_Y_LPARAM(message.LParam));
}

void TControl::WMLButtonDown(TMessage& message) {
    SendCancelMode(this);
    DefaultHandler(message);
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents))
        FControlState.Include(csClicked);
    DoMouseDown(message, mbLeft, {});
}

void TControl::WMLButtonUp(TMessage& message) {
    DefaultHandler(message);
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (PointInRect(GetClientRect(), Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam))))
            Click();
    }
    DoMouseUp(message, mbLeft);
}

void TControl::WMLButtonDblClk(TMessage& message) {
    SendCancelMode(this);
    DefaultHandler(message);
    if (FControlStyle.Contains(csCaptureMouse))
        SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents))
        DblClick();
    DoMouseDown(message, mbLeft, {ssDouble});
}

void TControl::WMRButtonDown(TMessage& message) {
    DefaultHandler(message);
    DoMouseDown(message, mbRight, {});
}

void TControl::WMRButtonUp(TMessage& message) {
    TControlGlobals& g = ControlGlobals();
    const unsigned long long menusBefore = g.ContextMenus;
    DefaultHandler(message);
    DoMouseUp(message, mbRight);
    // The context menu follows the release of the right button; unless the window's default
    // handling asked for it already, the control asks with the point in screen coordinates.
    if (!dynamic_cast<TWinControl*>(this) || g.ContextMenus != menusBefore)
        return;
    TPoint screen = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    screen = ClientToScreen(screen);
    TMessage menu{WM_CONTEXTMENU, 0, os::MAKELPARAM(static_cast<os::WORD>(screen.x), static_cast<os::WORD>(screen.y)), 0};
    WindowProc(menu);
}

void TControl::WMRButtonDblClk(TMessage& message) {
    DefaultHandler(message);
    DoMouseDown(message, mbRight, {ssDouble});
}

void TControl::WMMButtonDown(TMessage& message) {
    DefaultHandler(message);
    DoMouseDown(message, mbMiddle, {});
}

void TControl::WMMButtonUp(TMessage& message) {
    DefaultHandler(message);
    DoMouseUp(message, mbMiddle);
}

void TControl::WMMouseMove(TMessage& message) {
    DefaultHandler(message);
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(message.WParam), os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
}

void TControl::WMMouseWheel(TMessage& message) {
    const TPoint pos = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    if (DoMouseWheel(KeysToShiftState(os::LOWORD(message.WParam)), os::GET_WHEEL_DELTA_WPARAM(message.WParam), pos)) {
        message.Result = 1;
        return;
    }
    if (FParent) {
        message.Result = FParent->Perform(message.Msg, message.WParam, message.LParam);
        return;
    }
    DefaultHandler(message);
}

bool TControl::DoMouseWheel(TShiftState /*shift*/, int /*wheelDelta*/, TPoint /*mousePos*/) { return false; }

void TControl::WMContextMenu(TMessage& message) {
    if (message.Result != 0)
        return;
    const TPoint screen = Point(os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam));
    const bool invalid = screen.x == -1 && screen.y == -1;
    const TPoint local = invalid ? Point(-1, -1) : ScreenToClient(screen);
    bool handled = false;
    DoContextPopup(local, handled);
    message.Result = handled ? 1 : 0;
    if (handled)
        return;
    TPopupMenu* menu = GetPopupMenu();
    if (menu && menu->GetAutoPopup()) {
        SendCancelMode(nullptr);
        menu->SetPopupComponent(this);
        const TPoint at = invalid ? ClientToScreen(Point(0, 0)) : screen;
        menu->Popup(at.x, at.y);
        message.Result = 1;
    }
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled) {
    if (OnContextPopup)
        OnContextPopup(this, mousePos, handled);
}

void TControl::WMCancelMode(TMessage& message) {
    DefaultHandler(message);
    if (GetMouseCapture()) {
        SetMouseCapture(false);
        if (FControlState.Contains(csLButtonDown))
            Perform(os::WM_LBUTTONUP, 0, os::MAKELPARAM(0x7FFF, 0x7FFF));
    }
    FControlState.Exclude(csLButtonDown);
}

void TControl::WMWindowPosChanged(TMessage& message) { DefaultHandler(message); }

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown)
        OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp)
        OnMouseUp(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove)
        OnMouseMove(this, shift, x, y);
}

void TControl::Click() {
    if (FAction && (!OnClick || GetComponentState().Contains(csDesigning))) {
        FAction->Execute();
        return;
    }
    if (OnClick)
        OnClick(this);
    else if (FAction)
        FAction->Execute();
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

// CM_ notifications ---------------------------------------------------------------------------------

void TControl::CMEnabledChanged(TMessage& /*message*/) { Invalidate(); }

void TControl::CMVisibleChanged(TMessage& /*message*/) { InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque)); }

void TControl::CMFontChanged(TMessage& /*message*/) {
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

void TControl::CMColorChanged(TMessage& /*message*/) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& message) {
    if (!FParentFont)
        return;
    if (message.WParam != 0)
        FFont->Assign(reinterpret_cast<TFont*>(message.LParam));
    else if (FParent)
        FFont->Assign(FParent->FFont.get());
    FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& message) {
    if (!FParentColor)
        return;
    if (message.WParam != 0)
        SetColor(static_cast<TColor>(message.LParam));
    else if (FParent)
        SetColor(FParent->FColor);
    FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage& /*message*/) {
    if (!FParentShowHint || !FParent)
        return;
    SetShowHint(FParent->FShowHint);
    FParentShowHint = true;
}

void TControl::CMHitTest(TMessage& message) { message.Result = os::HTCLIENT; }

void TControl::CMMouseEnter(TMessage& message) {
    if (FParent)
        FParent->Perform(CM_MOUSEENTER, 0, reinterpret_cast<os::LPARAM>(message.LParam ? reinterpret_cast<TControl*>(message.LParam) : this));
    if (message.LParam == 0 && OnMouseEnter)
        OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& message) {
    if (FParent)
        FParent->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<os::LPARAM>(message.LParam ? reinterpret_cast<TControl*>(message.LParam) : this));
    if (message.LParam == 0 && OnMouseLeave)
        OnMouseLeave(this);
}

void TControl::CMHintShow(TMessage& /*message*/) {}

void TControl::CMCursorChanged(TMessage& message) { DefaultHandler(message); }

void TControl::CMTextChanged(TMessage& /*message*/) {
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

// ---- TGraphicControl --------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

TGraphicControl::~TGraphicControl() { FCanvas.reset(); }

TCanvas* TGraphicControl::GetCanvas() const { return FCanvas.get(); }

void TGraphicControl::Dispatch(TMessage& message) {
    if (message.Msg == os::WM_PAINT) {
        WMPaint(message);
        return;
    }
    TControl::Dispatch(message);
}

void TGraphicControl::WMPaint(TMessage& message) {
    if (message.WParam == 0)
        return;
    FCanvas->FreeHandle();
    FCanvas->Lock();
    rtl::TScopeExit unlocked([this] { FCanvas->Unlock(); });
    FCanvas->SetHandle(reinterpret_cast<os::HDC>(message.WParam));
    rtl::TScopeExit released([this] { FCanvas->SetHandle(nullptr); });
    Paint();
}

// ---- TControlCanvas --------------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::SetControl(TControl* control) {
    if (control == FControl)
        return;
    FreeHandle();
    FControl = control;
}

void FreeDeviceContexts() {
    auto canvases = ControlGlobals().CanvasesWithContext;
    for (TControlCanvas* canvas : canvases)
        if (canvas->GetLockCount() == 0)
            canvas->FreeHandle();
}

void TControlCanvas::FreeHandle() {
    if (!FDeviceContext)
        return;
    auto& list = ControlGlobals().CanvasesWithContext;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    SetHandle(nullptr);
    os::ReleaseDC(FWindowHandle, FDeviceContext);
    FDeviceContext = nullptr;
    FWindowHandle = nullptr;
}

void TControlCanvas::CreateHandle() {
    if (!FControl || FDeviceContext)
        return;
    if (auto* windowed = dynamic_cast<TWinControl*>(FControl)) {
        FWindowHandle = windowed->GetHandle();
        FDeviceContext = os::GetDC(FWindowHandle);
    } else if (FControl->GetParent()) {
        // A graphic control draws on its parent, moved to its place and clipped to it.
        FWindowHandle = FControl->GetParent()->GetHandle();
        FDeviceContext = os::GetDCEx(FWindowHandle, nullptr, os::DCX_CACHE | os::DCX_CLIPSIBLINGS);
        os::SetViewportOrgEx(FDeviceContext, FControl->GetLeft(), FControl->GetTop(), nullptr);
        os::IntersectClipRect(FDeviceContext, 0, 0, FControl->GetWidth(), FControl->GetHeight());
    }
    if (FDeviceContext) {
        ControlGlobals().CanvasesWithContext.push_back(this);
        SetHandle(FDeviceContext);
    }
}

} // namespace vcl
