// Graphic controls, which paint on their parent's window, and the control canvas with its device
// context.
#include "vcl/Controls.h"

#include "vcl/Controls_Internal.h"

#include "rtl/Scope.h"

#include "os/Painting.h"

#include <algorithm>

namespace vcl {

// ---- TGraphicControl --------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    // The canvas keeps this control so that CreateHandle can later find the window to draw on.
    FCanvas->SetControl(this);
}

// Destroys the canvas here, and with it any device context it still holds, before the TControl
// base part is torn down.
TGraphicControl::~TGraphicControl() { FCanvas.reset(); }

TCanvas* TGraphicControl::GetCanvas() const { return FCanvas.get(); }

// WM_PAINT goes straight to WMPaint; every other message takes the usual TControl dispatch path.
void TGraphicControl::Dispatch(TMessage& message) {
    if (message.Msg == os::WM_PAINT) {
        WMPaint(message);
        return;
    }
    TControl::Dispatch(message);
}

// WParam carries a device context from the caller, and zero means there is none, so nothing is
// painted. The canvas first drops any context it got for itself, then borrows this one for the
// length of Paint. The scope guards run in reverse order, so the handle is cleared before the lock
// is released. The borrowed context is never passed to ReleaseDC, because FDeviceContext stays
// empty.
void TGraphicControl::WMPaint(TMessage& message) {
    if (message.WParam == 0)
        return;
    FCanvas->FreeHandle();
    // While the lock is held, FreeDeviceContexts leaves this canvas alone.
    FCanvas->Lock();
    rtl::TScopeExit unlocked([this] { FCanvas->Unlock(); });
    FCanvas->SetHandle(reinterpret_cast<os::HDC>(message.WParam));
    rtl::TScopeExit released([this] { FCanvas->SetHandle(nullptr); });
    Paint();
}

// ---- TControlCanvas --------------------------------------------------------------------------------

TControlCanvas::~TControlCanvas() { FreeHandle(); }

// A context belongs to the old control's window, so it is released before the control changes.
// Setting the same control keeps the context.
void TControlCanvas::SetControl(TControl* control) {
    if (control == FControl)
        return;
    FreeHandle();
    FControl = control;
}

// The loop runs over a copy because FreeHandle erases entries from the global list. Canvases with
// a nonzero lock count keep their context.
void FreeDeviceContexts() {
    auto canvases = ControlGlobals().CanvasesWithContext;
    for (TControlCanvas* canvas : canvases)
        if (canvas->GetLockCount() == 0)
            canvas->FreeHandle();
}

// Only a context that CreateHandle obtained is released. The canvas is detached from the handle
// before ReleaseDC, so no drawing goes to a freed context.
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

// Does nothing without a control or when a context is already held. A windowed control gets its
// own window's context. A graphic control without a parent gets no context and stays out of the
// global list.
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
        // Example: a control at Left 10, Top 20 that draws at (0,0) lands at (10,20) of the
        // parent, and the clip keeps it within Width by Height.
        os::SetViewportOrgEx(FDeviceContext, FControl->GetLeft(), FControl->GetTop(), nullptr);
        os::IntersectClipRect(FDeviceContext, 0, 0, FControl->GetWidth(), FControl->GetHeight());
    }
    if (FDeviceContext) {
        ControlGlobals().CanvasesWithContext.push_back(this);
        SetHandle(FDeviceContext);
    }
}

} // namespace vcl
