// Painting of windowed controls and their graphic children; custom controls with a canvas.
#include "vcl/Controls.h"

#include "rtl/Scope.h"

#include "os/Painting.h"
#include "os/themes/Themes.h"

#include <algorithm>

namespace vcl {

// Painting -----------------------------------------------------------------------------------------------

void TWinControl::Invalidate() { Perform(CM_INVALIDATE, 0, 0); }

// A control passes the notice up to its parent with WParam 1; a window receiving WParam 1 only
// forwards it further up and returns. So every ancestor hears of it, while only the window first
// asked (WParam 0) marks itself for repainting.
void TWinControl::CMInvalidate(TMessage& message) {
    // Without a window there is nothing to mark, and the ancestors are not told either.
    if (!FHandle)
        return;
    if (FParent)
        FParent->Perform(CM_INVALIDATE, 1, 0);
    if (message.WParam != 0)
        return;
    // An opaque control paints all of its area, so the system is not asked to erase the background
    // first.
    os::InvalidateRect(FHandle, nullptr, FControlStyle.Contains(csOpaque) ? os::FALSE : os::TRUE);
    // Under a theme, children with csParentBackground draw this window's background through
    // themselves in WMEraseBkgnd, so they must repaint whenever this window does.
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
    // The DC travels in WParam, so the default window procedure paints into it instead of calling
    // BeginPaint.
    TMessage message{os::WM_PAINT, reinterpret_cast<os::WPARAM>(dc), 0, 0};
    DefaultHandler(message);
}

// Graphic children are painted in list order from `first` on, or from the start when `first` is
// null or not in the list; later controls draw over earlier ones.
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
        // A copy made by PaintTo is passed down so the child knows it paints into a copy; the flag
        // is cleared again after each child.
        if (FControlState.Contains(csPaintCopy))
            control->FControlState.Include(csPaintCopy);
        // SaveDC and RestoreDC undo the origin and clip, so every child starts from the parent's
        // settings.
        const int saved = os::SaveDC(dc);
        TPoint origin;
        os::GetWindowOrgEx(dc, &origin);
        // With origin (0,0) and a child at left 10, top 20, the origin becomes (-10,-20), so the
        // child's point (0,0) lands on (10,20) and it draws in its own coordinates; the clip then
        // keeps it inside its width and height.
        os::SetWindowOrgEx(dc, origin.x - control->GetLeft(), origin.y - control->GetTop(), nullptr);
        os::IntersectClipRect(dc, 0, 0, control->GetWidth(), control->GetHeight());
        control->Perform(os::WM_PAINT, reinterpret_cast<os::WPARAM>(dc), 0);
        os::RestoreDC(dc, saved);
        control->FControlState.Exclude(csPaintCopy);
    }
}

// Paints into the DC in WParam, or into one from BeginPaint when it is null; EndPaint is left to
// the scope guard so it runs even if painting throws.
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
        // The window's own paint is clipped around visible opaque graphic children, which cover
        // their rectangles anyway; when the exclusions leave nothing (NULLREGION), PaintWindow is
        // skipped.
        const int saved = os::SaveDC(dc);
        // Starts as SIMPLEREGION so that without any opaque child the window still paints.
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
    // Runs after RestoreDC, so the graphic children get back the areas excluded above.
    PaintControls(dc, nullptr);
}

void TWinControl::WMPaint(TMessage& message) {
    // Buffering is used only for a system paint (WParam 0). A paint into a given DC, including the
    // inner call below, takes this branch, where a window without children or custom painting goes
    // straight to the default handler.
    if (!FDoubleBuffered || message.WParam != 0) {
        if (!FControlState.Contains(csCustomPaint) && GetControlCount() == 0)
            DefaultHandler(message);
        else
            PaintHandler(message);
        return;
    }
    const TRect client = GetClientRect();
    // At least 1 x 1, since the client area may be empty.
    os::HBITMAP bitmap = os::CreateBitmap(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1), 1, 32, nullptr);
    os::HDC memoryDC = os::CreateCompatibleDC(nullptr);
    os::HGDIOBJ old = os::SelectObject(memoryDC, bitmap);
    os::PAINTSTRUCT paint;
    os::HDC dc = os::BeginPaint(FHandle, &paint);
    // The old bitmap is selected back before the DC and the bitmap are deleted, since GDI objects
    // should not be deleted while selected into a DC.
    rtl::TScopeExit cleanedUp([&] {
        os::EndPaint(FHandle, &paint);
        os::SelectObject(memoryDC, old);
        os::DeleteDC(memoryDC);
        os::DeleteObject(bitmap);
    });
    // WParam equal to LParam marks an erase into the memory bitmap, which WMEraseBkgnd fills even
    // for a double-buffered control.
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
    // Result 1 tells the system the background counts as erased.
    message.Result = 1;
}

// Draws this control into any DC with its top-left at (x, y), creating the window first if needed.
// Windowed children follow at x and y plus their own offset, each by its own PaintTo, with
// csPaintCopy set for the whole pass.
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

// ---- TCustomControl ------------------------------------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
}

// The canvas is freed in the body, before the TWinControl part is destroyed, instead of afterwards
// as member destruction would do.
TCustomControl::~TCustomControl() { FCanvas.reset(); }

TCanvas* TCustomControl::GetCanvas() const { return FCanvas.get(); }

void TCustomControl::WMPaint(TMessage& message) {
    // csCustomPaint makes TWinControl::WMPaint use PaintHandler even without children, so
    // PaintWindow, and with it Paint, runs; the guard clears the flag even if painting throws.
    FControlState.Include(csCustomPaint);
    rtl::TScopeExit painted([this] { FControlState.Exclude(csCustomPaint); });
    TWinControl::WMPaint(message);
}

void TCustomControl::PaintWindow(os::HDC dc) {
    // The canvas is locked and given the paint DC only while Paint runs; the guards run in reverse
    // order, so the handle is dropped before the canvas is unlocked.
    FCanvas->FreeHandle();
    FCanvas->Lock();
    rtl::TScopeExit unlocked([this] { FCanvas->Unlock(); });
    FCanvas->SetHandle(dc);
    rtl::TScopeExit released([this] { FCanvas->SetHandle(nullptr); });
    FCanvas->UpdateTextFlags();
    Paint();
}

} // namespace vcl
