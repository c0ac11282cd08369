// Controls: the shared state, helper routines, the mouse, size constraints and margins; the control
// itself, graphic controls and control canvases are in the Controls_*.cpp beside this file.
#include "vcl/Controls.h"

#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"
#include "vcl/TypInfo.h"

#include "os/Screen.h"

#include <cctype>

namespace vcl {

// ---- Shared state -----------------------------------------------------------------------------------

TControlGlobals& ControlGlobals() {
    static TControlGlobals globals;
    return globals;
}

// Clears every global pointer to the control, so none is left pointing at a freed control.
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
    g.ActionClients.Forget(control);
}

// ---- Helper routines ---------------------------------------------------------------------------------

TShiftState KeysToShiftState(os::WPARAM keys) {
    // Mouse key flags carry no Alt bit, so Alt is read from the keyboard. A negative GetKeyState
    // means the key is down.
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
    // Alt counts when bit 29 of the key data is set or the Alt key is down now.
    if ((keyData & kAltMask) != 0 || os::GetKeyState(os::VK_MENU) < 0)
        shift.Include(ssAlt);
    return shift;
}

// Only the first single "&" decides: "&&" is skipped as a literal ampersand. "Save &As" with key
// 'a' gives true, "R&&D" gives false. A trailing "&" and keys of 128 or more never match.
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

// A single "&" is dropped and "&&" becomes "&": "&File && Edit" gives "File & Edit".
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

// Only the first "|" splits: "Save|Save the file" gives "Save" here and "Save the file" from
// GetLongHint. Without a bar both return the whole hint.
std::string GetShortHint(const std::string& hint) {
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
    const size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// crNone gives no cursor, and values not listed here (crDefault, crArrow, crDrag and others) fall
// back to the arrow.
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

// Climbs to the topmost parent and returns it only if it is a form, so a control whose root is not
// a form gives nullptr.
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

// Without a system capture the cached control is cleared. The cached control is returned only
// while its window holds the capture, or its parent's window does for a graphic control. Otherwise
// the control that owns the capture window is looked up.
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

// The old capture is always released first. A graphic control without a parent ends with no
// capture and no capture control. GetHandle may create the window.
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

// Climbs from the window under the point through its parents, so a point over a child window not
// owned by this module finds the enclosing control.
TWinControl* FindVCLWindow(TPoint pos) {
    os::HWND window = os::WindowFromPoint(pos);
    while (window) {
        if (TWinControl* control = TWinControl::FindControl(window))
            return control;
        window = os::GetParent(window);
    }
    return nullptr;
}

// The point is turned into the window's client coordinates. When no child is there, the window
// itself is the target.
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
    // The sender travels in lParam, so the active control can tell who cancelled.
    if (active && active != sender)
        active->Perform(CM_CANCELMODE, 0, reinterpret_cast<os::LPARAM>(sender));
}

// Disabled controls are found too, so they also get enter and leave notices.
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
    // Rechecks MouseControl because the leave notice may have changed it.
    if (target && g.MouseControl == target && (!capture || target == capture))
        target->Perform(CM_MOUSEENTER, 0, 0);
    // Hear when the pointer leaves the window, so that the control is told then too.
    TWinControl* window = dynamic_cast<TWinControl*>(target);
    if (!window && target)
        window = target->GetParent();
    // Leave tracking is requested only when the window differs from the last one tracked. The
    // window must have its handle already, since this code never creates one.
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
    // Starts at 3, which stays the answer unless the system call writes a value.
    int lines = 3;
    os::SystemParametersInfo(os::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    return lines;
}

// ---- TSizeConstraints ----------------------------------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* source) {
    // Copies all four limits directly, without the setters' min and max adjusting, then applies
    // them once.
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
    // Keeps min no larger than a set max: with max width 100, SetMinWidth(150) raises the max to
    // 150.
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
    // A smaller nonzero max pulls the min down: min 80 and SetMaxWidth(50) gives min 50. A max of
    // 0 means no limit and leaves the min alone.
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

// The min applies first and the max second, each only when above 0. With min 50 and max 200, a
// width of 30 becomes 50 and 300 becomes 200.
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

// Sets the control's current bounds again, so the new limits reach it. There is nothing to do
// without a control.
void TSizeConstraints::Changed() {
    if (FControl)
        FControl->SetBounds(FControl->GetLeft(), FControl->GetTop(), FControl->GetWidth(), FControl->GetHeight());
}

// ---- TMargins ------------------------------------------------------------------------------------------

TMargins::TMargins(TControl* control, int defaultValue)
    : FControl(control), FLeft(defaultValue), FTop(defaultValue), FRight(defaultValue), FBottom(defaultValue) {}

void TMargins::Assign(TPersistent* source) {
    if (auto* margins = dynamic_cast<TMargins*>(source)) {
        // Goes through SetBounds, so an Assign fires OnChange at most once.
        SetBounds(margins->FLeft, margins->FTop, margins->FRight, margins->FBottom);
        return;
    }
    TPersistent::Assign(source);
}

void TMargins::GetPublishedProperties(TPropertyList& list) const {
    TPersistent::GetPublishedProperties(list);
    // The table is built on the first call and shared by every later one.
    static const std::vector<TPropInfo> table = {
        OrdProp<TMargins, int>("Left", &TMargins::GetLeft, &TMargins::SetLeft),
        OrdProp<TMargins, int>("Top", &TMargins::GetTop, &TMargins::SetTop),
        OrdProp<TMargins, int>("Right", &TMargins::GetRight, &TMargins::SetRight),
        OrdProp<TMargins, int>("Bottom", &TMargins::GetBottom, &TMargins::SetBottom),
    };
    list.Append(table);
}

void TMargins::SetBounds(int left, int top, int right, int bottom) {
    // Equal values return early, so OnChange fires only on a real change.
    if (left == FLeft && top == FTop && right == FRight && bottom == FBottom)
        return;
    FLeft = left;
    FTop = top;
    FRight = right;
    FBottom = bottom;
    if (OnChange)
        OnChange(this);
}

// With margins of 3 on each side, (10, 10, 110, 60) inflated gives (7, 7, 113, 63). Narrowed, it
// gives (13, 13, 107, 57).
TRect TMargins::Apply(const TRect& rect, bool inflate) const {
    const int sign = inflate ? 1 : -1;
    return TRect{rect.left - sign * FLeft, rect.top - sign * FTop, rect.right + sign * FRight,
                 rect.bottom + sign * FBottom};
}

} // namespace vcl
