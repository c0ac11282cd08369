// Drag and drop between controls: the drag under way follows the pointer from the queue, asks each
// control under it whether it takes the dragged object (CM_DRAG), drops or cancels, and shows the
// drag image above every window.
#include "vcl/Controls.h"

#include "vcl/Controls_Internal.h"
#include "vcl/Forms.h"

#include "os/Painting.h"
#include "os/Screen.h"

#include <cstdlib>

namespace vcl {

namespace {

// What CM_DRAG carries (its lParam); wParam is the kind of drag message.
enum class TDragMessage : uint8_t { dmDragEnter, dmDragLeave, dmDragMove, dmDragDrop, dmDragCancel, dmFindTarget };

// The record CM_DRAG points to through its lParam; it lives on the sender's stack only for the one
// Perform call. Pos is in screen coordinates, and Target lets the receiving control ignore a
// record meant for another control.
struct TDragRec {
    TPoint Pos;
    TObject* Source = nullptr;
    TControl* Target = nullptr;
};

} // namespace

// The drag under way: its object, the control it started at, the threshold and the state.
class TDragController {
public:
    // Takes the start point from the message being handled and puts the pointer capture on the
    // control's own window, or on its parent's window when the control has none. An immediate drag
    // runs its first DragTo here, before the controller has been stored in ControlGlobals().Drag.
    TDragController(TControl* control, TDragObject* object, std::unique_ptr<TDragObject> ownObject, bool immediate,
                    int threshold)
        : Control(control), Object(object), OwnObject(std::move(ownObject)), InternalObject(OwnObject != nullptr),
          Threshold(threshold) {
        // Where the pointer was for the message being handled (the press that starts the drag).
        const os::DWORD pos = os::GetMessagePos();
        // The halves are read as signed 16-bit values, so points left of or above the primary
        // screen come out negative: a low word of 0xFFF6 gives x = -10.
        StartPos = Point(static_cast<int16_t>(os::LOWORD(pos)), static_cast<int16_t>(os::HIWORD(pos)));
        Object->FDragTarget = nullptr;
        Object->FDragPos = StartPos;
        // A windowed control captures with its own handle, and any other control uses its parent's
        // handle. A control with neither gets no capture, so losing the capture can never cancel
        // its drag.
        CaptureWindow = control->GetParent() || dynamic_cast<TWinControl*>(control)
                            ? (dynamic_cast<TWinControl*>(control) ? static_cast<TWinControl*>(control)->GetHandle()
                                                                   : control->GetParent()->GetHandle())
                            : nullptr;
        if (CaptureWindow)
            os::SetCapture(CaptureWindow);
        Active = immediate;
        if (immediate)
            DragTo(StartPos);
    }

    // The object the controls are shown: the control itself for the toolkit's own object.
    TObject* Source() const {
        // A user-supplied object is passed on as it is, even when it is a TDragControlObject; only
        // the object this toolkit made stands in for its control.
        if (InternalObject)
            if (auto* controlObject = dynamic_cast<TDragControlObject*>(Object))
                return controlObject->GetControl();
        return Object;
    }

    // The return value is the target's reply, where non-zero means accepted. With no target
    // nothing is sent and the result is false.
    bool SendDrag(TDragMessage kind, TControl* target, TPoint screen) {
        if (!target)
            return false;
        TDragRec rec{screen, Source(), target};
        return target->Perform(CM_DRAG, static_cast<os::WPARAM>(kind), reinterpret_cast<os::LPARAM>(&rec)) != 0;
    }

    void DragTo(TPoint pos) {
        // Until the drag is active, a move shorter than Threshold on both axes is ignored. With
        // threshold 5 and a start of (100,100), (104,96) does nothing and (105,100) starts the
        // drag. A threshold of 0 or less starts it on the first move.
        if (!Active && std::abs(StartPos.x - pos.x) < Threshold && std::abs(StartPos.y - pos.y) < Threshold)
            return;
        TDragImageList* images = Object->GetDragImages();
        // The image appears at the start point the first time the threshold is passed.
        if (!Active && images)
            images->BeginDrag(nullptr, StartPos.x, StartPos.y);
        Active = true;
        TControl* target = FindDragTarget(pos, false);
        Object->FDragPos = pos;
        // When the target changes, the old target is told it was left and the new one is told it
        // was entered. SendDrag skips a null target on either side.
        if (target != Object->FDragTarget) {
            SendDrag(TDragMessage::dmDragLeave, Object->FDragTarget, pos);
            Object->FDragTarget = target;
            SendDrag(TDragMessage::dmDragEnter, target, pos);
        }
        // A move is sent on every call, right after an enter too, and only the move's reply
        // chooses the cursor.
        const bool accepted = SendDrag(TDragMessage::dmDragMove, target, pos);
        const TCursor cursor = Object->GetDragCursor(accepted, pos.x, pos.y);
        if (images) {
            // The image shows over empty space and over targets with csDisplayDragImage, and is
            // ended over other targets. Because GetDragging() is false after that, the next
            // allowed target begins it again at the current point.
            if (!target || target->GetControlStyle().Contains(csDisplayDragImage)) {
                if (!images->GetDragging())
                    images->BeginDrag(nullptr, pos.x, pos.y);
                else
                    images->DragMove(pos.x, pos.y);
            } else {
                images->EndDrag();
            }
        }
        os::SetCursor(CursorHandle(cursor));
    }

    // Ends the drag under way: leaves the target, drops when accepted, tells the control the drag
    // started at, frees the toolkit's own object.
    static void Done(bool drop);

    // The control that called BeginDrag; it gets DoEndDrag.
    TControl* Control;
    // Not owned by the controller unless it is OwnObject.
    TDragObject* Object;
    std::unique_ptr<TDragObject> OwnObject; // the toolkit's own object, freed with the drag
    // True when BeginDrag made the object itself because OnStartDrag supplied none.
    bool InternalObject;
    int Threshold;
    TPoint StartPos;
    os::HWND CaptureWindow = nullptr;
    // False while the drag waits for the pointer to pass the threshold; Done sends no leave or
    // drop then.
    bool Active = false;
};

// Defined here, where TDragController is complete, because the std::unique_ptr member needs the
// full type to destroy it.
TControlGlobals::TControlGlobals() = default;
TControlGlobals::~TControlGlobals() = default;

void TDragController::Done(bool drop) {
    TControlGlobals& g = ControlGlobals();
    // FCancelling makes nested calls return: a CancelDrag or EndDrag made from a handler that Done
    // itself runs does nothing.
    if (!g.Drag || g.Drag->Object->FCancelling)
        return;
    // The drag leaves the globals first, so Dragging() is false and DragHandleMessage passes
    // messages through while the handlers below run. The controller, and any object it owns, is
    // freed when this function returns.
    std::unique_ptr<TDragController> drag = std::move(g.Drag);
    TDragObject* object = drag->Object;
    object->FCancelling = true;
    object->FDropped = drop;
    // The capture is released only while this drag's window still holds it.
    if (drag->CaptureWindow && os::GetCapture() == drag->CaptureWindow)
        os::ReleaseCapture();
    if (TDragImageList* images = object->GetDragImages())
        images->EndDrag();
    TControl* target = object->FDragTarget;
    const TPoint pos = object->FDragPos;
    // A leave is sent only when the drag was active and has a target. The drop goes ahead only if
    // that leave was accepted and drop was asked for. If Active or target is false, the leave is
    // skipped entirely.
    const bool accepted = drag->Active && target && drag->SendDrag(TDragMessage::dmDragLeave, target, pos) && drop;
    if (accepted)
        drag->SendDrag(TDragMessage::dmDragDrop, target, pos);
    else
        object->FDragTarget = nullptr;
    TPoint targetPos = pos;
    // The end handler gets target-client coordinates after a drop and screen coordinates
    // otherwise.
    if (object->FDragTarget)
        targetPos = object->FDragTarget->ScreenToClient(pos);
    os::SetCursor(CursorHandle(crDefault));
    drag->Control->DoEndDrag(accepted ? target : nullptr, targetPos.x, targetPos.y);
    object->FCancelling = false;
}

bool DragHandleMessage(const os::MSG& msg) {
    TControlGlobals& g = ControlGlobals();
    if (!g.Drag)
        return false;
    // If some other window took the capture, a mouse message cancels the drag and is then
    // dispatched as usual.
    if (g.Drag->CaptureWindow && os::GetCapture() != g.Drag->CaptureWindow &&
        msg.message >= os::WM_MOUSEFIRST && msg.message <= os::WM_MOUSELAST) {
        TDragController::Done(false);
        return false;
    }
    // Mouse messages carry where the pointer was when they happened.
    TPoint pos = msg.pt;
    // Key and other non-mouse messages take the pointer position from the cursor instead.
    if (msg.message < os::WM_MOUSEFIRST || msg.message > os::WM_MOUSELAST)
        os::GetCursorPos(&pos);
    switch (msg.message) {
    case os::WM_MOUSEMOVE:
        g.Drag->DragTo(pos);
        return true;
    case os::WM_LBUTTONUP:
        // The last move runs first, so the drop goes to the control under the release point.
        g.Drag->DragTo(pos);
        TDragController::Done(true);
        return true;
    case os::WM_RBUTTONDOWN:
    case os::WM_LBUTTONDOWN:
        TDragController::Done(false);
        return true;
    // Every key-down is swallowed while dragging. Escape cancels, and Ctrl or Shift run DragTo
    // again so GetDragCursor can change the cursor for the new shift state.
    case os::WM_KEYDOWN:
        if (msg.wParam == os::VK_ESCAPE)
            TDragController::Done(false);
        else if (msg.wParam == os::VK_CONTROL || msg.wParam == os::VK_SHIFT)
            g.Drag->DragTo(pos);
        return true;
    case os::WM_KEYUP:
    case os::WM_CHAR:
        return true;
    default:
        return false;
    }
}

void CancelDrag() {
    if (ControlGlobals().Drag)
        TDragController::Done(false);
}

// ---- TControl's drag operations ----------------------------------------------------------------------

void TControl::BeginDrag(bool immediate, int threshold) {
    // Forms are refused with an exception before any drag state is touched.
    if (dynamic_cast<TCustomForm*>(this))
        throw EInvalidOperation("Cannot drag a form");
    TControlGlobals& g = ControlGlobals();
    // A second BeginDrag while any drag is under way is ignored.
    if (g.Drag)
        return;
    // While the left button is held on this control, it is sent a button-up at the pointer
    // position in client coordinates. The casts to WORD let negative coordinates wrap into the
    // 16-bit halves.
    if (FControlState.Contains(csLButtonDown)) {
        TPoint pos;
        os::GetCursorPos(&pos);
        pos = ScreenToClient(pos);
        Perform(os::WM_LBUTTONUP, 0, os::MAKELPARAM(static_cast<os::WORD>(pos.x), static_cast<os::WORD>(pos.y)));
    }
    // A negative threshold takes the mouse's default drag threshold.
    if (threshold < 0)
        threshold = Mouse().GetDragThreshold();
    TDragObject* object = nullptr;
    // OnStartDrag may supply an object. If it leaves the pointer null, a TDragControlObject for
    // this control is made, and the controller owns it.
    DoStartDrag(object);
    std::unique_ptr<TDragObject> own;
    if (!object) {
        own = std::make_unique<TDragControlObject>(this);
        object = own.get();
    }
    g.Drag = std::make_unique<TDragController>(this, object, std::move(own), immediate, threshold);
}

void TControl::EndDrag(bool drop) {
    // Only the control that started the drag can end it; for any other control this does nothing.
    if (Dragging())
        TDragController::Done(drop);
}

bool TControl::Dragging() const {
    const TControlGlobals& g = ControlGlobals();
    return g.Drag && g.Drag->Control == this;
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
    if (OnStartDrag)
        OnStartDrag(this, dragObject);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
    if (OnEndDrag)
        OnEndDrag(this, target, x, y);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
    // Without an OnDragOver handler the answer is always a refusal, whatever the caller passed in.
    // With a handler, accept starts true and the handler may clear it.
    accept = false;
    if (OnDragOver) {
        accept = true;
        OnDragOver(this, source, x, y, state, accept);
    }
}

void TControl::DragDrop(TObject* source, int x, int y) {
    if (OnDragDrop)
        OnDragDrop(this, source, x, y);
}

void TControl::CMDrag(TMessage& message) {
    auto* rec = reinterpret_cast<TDragRec*>(message.LParam);
    // A null record, or one addressed to another control, leaves the message unanswered.
    if (!rec || rec->Target != this)
        return;
    const TPoint local = ScreenToClient(rec->Pos);
    switch (static_cast<TDragMessage>(message.WParam)) {
    case TDragMessage::dmDragEnter:
    case TDragMessage::dmDragLeave:
    case TDragMessage::dmDragMove: {
        // The table is indexed by WParam, so it depends on dmDragEnter, dmDragLeave and dmDragMove
        // being 0, 1 and 2. Only these three cases reach it.
        static constexpr TDragState kStates[] = {TDragState::dsDragEnter, TDragState::dsDragLeave,
                                                 TDragState::dsDragMove};
        bool accept = true;
        DragOver(rec->Source, local.x, local.y, kStates[message.WParam], accept);
        message.Result = accept ? 1 : 0;
        break;
    }
    case TDragMessage::dmDragDrop:
        DragDrop(rec->Source, local.x, local.y);
        break;
    // dmDragCancel and dmFindTarget get no handling here.
    default:
        break;
    }
}

// ---- Drag objects -----------------------------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool accepted, int /*x*/, int /*y*/) { return accepted ? crDrag : crNoDrop; }

void TDragObject::EndDrag(TObject* /*target*/, int /*x*/, int /*y*/) {
    TControlGlobals& g = ControlGlobals();
    // Ends the drag, with a drop, only when this object belongs to the drag under way.
    if (g.Drag && g.Drag->Object == this)
        TDragController::Done(true);
}

TDragImageList* TDragControlObject::GetDragImages() { return FControl->GetDragImages(); }

TCursor TDragControlObject::GetDragCursor(bool accepted, int /*x*/, int /*y*/) {
    // An accepted position shows the control's own drag cursor instead of crDrag.
    return accepted ? FControl->GetDragCursor() : crNoDrop;
}

// ---- The drag image ----------------------------------------------------------------------------------

namespace {

constexpr const char* kDragImageClass = "TDragImageWindow";

// Maps each image window to its list, so the window procedure knows what to paint.
std::map<os::HWND, TDragImageList*>& DragImageWindows() {
    static std::map<os::HWND, TDragImageList*> windows;
    return windows;
}

os::LRESULT DragImageWindowProc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    // Hit tests pass through the image to the window beneath the pointer.
    if (msg == os::WM_NCHITTEST)
        return os::HTTRANSPARENT;
    // Erasing is reported as done, because the paint below draws the whole window.
    if (msg == os::WM_ERASEBKGND)
        return 1;
    if (msg == os::WM_PAINT) {
        os::PAINTSTRUCT paint;
        os::HDC dc = os::BeginPaint(window, &paint);
        const auto it = DragImageWindows().find(window);
        if (it != DragImageWindows().end()) {
            TCanvas canvas;
            canvas.SetHandle(dc);
            // The image index comes from the window's user data, which BeginDrag sets.
            it->second->Draw(&canvas, 0, 0, static_cast<int>(os::GetWindowLongPtr(window, os::GWLP_USERDATA)));
            // The canvas is detached before it goes, so EndPaint alone releases the device
            // context.
            canvas.SetHandle(nullptr);
        }
        os::EndPaint(window, &paint);
        return 0;
    }
    return os::DefWindowProc(window, msg, wParam, lParam);
}

} // namespace

TDragImageList::~TDragImageList() {
    // The map entry is removed before the window is destroyed, so the procedure cannot reach the
    // freed list.
    EndDrag();
    if (FImageWindow) {
        DragImageWindows().erase(FImageWindow);
        os::DestroyWindow(FImageWindow);
    }
}

bool TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
    // An out-of-range index changes nothing and returns false.
    if (index < 0 || index >= GetCount())
        return false;
    FDragIndex = index;
    FHotSpot = Point(hotSpotX, hotSpotY);
    return true;
}

bool TDragImageList::BeginDrag(os::HWND window, int x, int y) {
    // An empty list never starts a drag, and FDragging stays false.
    if (GetCount() == 0)
        return false;
    FDragWindow = window;
    FPosition = Point(x, y);
    // With a window, x and y are in its client coordinates; with none, as the drag controller
    // passes, they are already in screen coordinates.
    if (window)
        os::ClientToScreen(window, &FPosition);
    // The window is made once per list and reused by later drags. The class is registered only if
    // this instance does not have it yet.
    if (!FImageWindow) {
        os::WNDCLASS existing;
        if (!os::GetClassInfo(HInstance(), kDragImageClass, &existing)) {
            os::WNDCLASS windowClass;
            windowClass.lpfnWndProc = &DragImageWindowProc;
            windowClass.hInstance = HInstance();
            windowClass.lpszClassName = kDragImageClass;
            os::RegisterClass(&windowClass);
        }
        // A top-most, ownerless popup the size of one image that never activates and stays off the
        // taskbar.
        FImageWindow = os::CreateWindowEx(os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW | os::WS_EX_TRANSPARENT |
                                              os::WS_EX_NOACTIVATE,
                                          kDragImageClass, "", os::WS_POPUP, 0, 0, GetWidth(), GetHeight(), nullptr,
                                          nullptr, HInstance(), nullptr);
        DragImageWindows()[FImageWindow] = this;
    }
    // The index is copied only here, so SetDragImage during a drag shows at the next BeginDrag.
    os::SetWindowLongPtr(FImageWindow, os::GWLP_USERDATA, FDragIndex);
    FDragging = true;
    ShowDragImage();
    return true;
}

void TDragImageList::Place() {
    if (!FImageWindow)
        return;
    // The window's corner is the position minus the hot spot: position (200,150) with hot spot
    // (8,8) puts it at (192,142). Every call also moves the window back to the top.
    os::SetWindowPos(FImageWindow, os::HWND_TOPMOST, FPosition.x - FHotSpot.x, FPosition.y - FHotSpot.y, GetWidth(),
                     GetHeight(), os::SWP_NOACTIVATE | (FVisible ? os::SWP_SHOWWINDOW : os::SWP_HIDEWINDOW));
    // Paints at once instead of waiting for a queued WM_PAINT.
    if (FVisible)
        os::UpdateWindow(FImageWindow);
}

bool TDragImageList::DragMove(int x, int y) {
    if (!FDragging)
        return false;
    FPosition = Point(x, y);
    if (FDragWindow)
        os::ClientToScreen(FDragWindow, &FPosition);
    Place();
    return true;
}

// Ending only hides the window, which is kept for the next drag; a second call returns false.
bool TDragImageList::EndDrag() {
    if (!FDragging)
        return false;
    FDragging = false;
    HideDragImage();
    return true;
}

void TDragImageList::ShowDragImage() {
    FVisible = true;
    Place();
}

void TDragImageList::HideDragImage() {
    FVisible = false;
    Place();
}

TRect TDragImageList::GetImageRect() const {
    // Returns an empty rectangle whenever the image is not actually on screen.
    if (!FDragging || !FVisible)
        return TRect{};
    return Bounds(FPosition.x - FHotSpot.x, FPosition.y - FHotSpot.y, GetWidth(), GetHeight());
}

} // namespace vcl
