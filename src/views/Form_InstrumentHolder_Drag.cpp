// The drag of a rack panel: a message loop of its own while the button is held, a hatched frame
// inverted on the screen around the rack panel under the pointer, and the move of the dragged panel
// to that panel's place on release.
#include "views/Form_InstrumentHolder.h"

#include "RTL/RT_ClientServerInterface.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/SystemInfo.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "vcl/Forms.h"

#include <array>
#include <cstdlib>

namespace gorvik {

namespace {

// The least move, in screen pixels along either axis, before a drag counts. Starting at (100,100),
// a pointer at (105,109) is under 10 on both axes, so nothing is drawn and a release moves
// nothing. At (110,100) the drag begins and stays begun.
constexpr int kDragDistance = 10;
constexpr int kFrameWidth = 6;
constexpr os::UINT kEscapeKey = 27;

// With swapped mouse buttons the primary button is the right one. The high bit of GetAsyncKeyState
// tells whether it is held now, so the loop also ends when the release message goes to another
// window.
bool PrimaryButtonDown() {
    const int key = os::GetSystemMetrics(os::SM_SWAPBUTTON) ? os::VK_RBUTTON : os::VK_LBUTTON;
    return (os::GetAsyncKeyState(key) & 0x8000) != 0;
}

// This window takes the mouse capture. It is nullptr when there is no client, and a failing handle
// query throws through CheckResult.
os::HWND ApplicationWindow() {
    os::HWND window = nullptr;
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetApplicationHandle(window));
    return window;
}

// An 8 x 8 pattern brush of alternating black and white pixels; the bitmap lives as long as the
// brush.
class THalftoneBrush {
public:
    THalftoneBrush() {
        // Monochrome rows are padded to 16 bits.
        static constexpr std::array<uint16_t, 8> kRows = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
        FBitmap = os::CreateBitmap(8, 8, 1, 1, kRows.data());
        FBrush = os::CreatePatternBrush(FBitmap);
    }
    // The brush goes before the bitmap it was made from.
    ~THalftoneBrush() {
        os::DeleteObject(FBrush);
        os::DeleteObject(FBitmap);
    }
    THalftoneBrush(const THalftoneBrush&) = delete;
    THalftoneBrush& operator=(const THalftoneBrush&) = delete;
    os::HBRUSH Get() const { return FBrush; }

private:
    os::HBITMAP FBitmap = nullptr;
    os::HBRUSH FBrush = nullptr;
};

// The screen cursor as it was, given back when the scope ends.
class TScreenCursorScope {
public:
    // Execute holds one for its whole run, so the crNo or crDefault cursor that MouseMove sets is
    // undone however the drag ends.
    TScreenCursorScope() : FCursor(vcl::Screen().GetCursor()) {}
    ~TScreenCursorScope() { vcl::Screen().SetCursor(FCursor); }
    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

private:
    vcl::TCursor FCursor;
};

} // namespace

// The panel moves only after the block has closed, with the frame erased and the capture released,
// so the relayout of MovePanel draws on a clean screen.
void TInstrumentPanelDragger::Execute() {
    const TScreenCursorScope cursor;
    const os::HWND window = ApplicationWindow();
    bool cancelled = false;
    {
        // The capture must be taken before the loop, whose condition checks it; mouse messages
        // then reach this window even outside it.
        os::SetCapture(window);
        os::GetCursorPos(&FCursor);
        FStart = FCursor;
        FMoved = false;
        FTarget = false;
        FTargetPanel = nullptr;
        FFrame = {};
        FScreenDC = os::GetDC(nullptr);
        // cleanUp is declared after brush, so it is destroyed first and puts the old brush back
        // into the context before the halftone brush is deleted.
        const THalftoneBrush brush;
        FBrush = brush.Get();
        const os::HGDIOBJ oldBrush = os::SelectObject(FScreenDC, FBrush);
        // Capture, frame, device context and brush go back also when the loop fails.
        struct TCleanUp {
            TInstrumentPanelDragger& Dragger;
            os::HWND Window;
            os::HGDIOBJ OldBrush;
            ~TCleanUp() {
                if (os::GetCapture() == Window)
                    os::ReleaseCapture();
                // Inverting the last frame once more erases it; an empty frame draws nothing.
                Dragger.DrawFrame(Dragger.FFrame);
                os::SelectObject(Dragger.FScreenDC, OldBrush);
                os::ReleaseDC(nullptr, Dragger.FScreenDC);
                Dragger.FScreenDC = nullptr;
                Dragger.FBrush = nullptr;
            }
        } cleanUp{*this, window, oldBrush};
        while (os::GetCapture() == window && PrimaryButtonDown()) {
            os::MSG message{};
            const os::BOOL got = os::GetMessage(&message, nullptr, 0, 0);
            if (got == -1)
                break;
            if (message.message == os::WM_QUIT) {
                // The quit is posted again so the application's own loop still ends; the drag
                // counts as cancelled.
                os::PostQuitMessage(static_cast<int>(message.wParam));
                cancelled = true;
                break;
            }
            // Keys other than Escape are swallowed, so they do not reach the focused control
            // during the drag.
            if (message.message == os::WM_KEYDOWN || message.message == os::WM_KEYUP) {
                if (message.wParam == kEscapeKey) {
                    cancelled = true;
                    break;
                }
                continue;
            }
            if (message.message == os::WM_MOUSEMOVE) {
                // Both halves of lParam are signed 16-bit values, so points left of or above the
                // window come out negative.
                const os::POINT point{static_cast<int16_t>(message.lParam & 0xFFFF),
                                      static_cast<int16_t>((message.lParam >> 16) & 0xFFFF)};
                MouseMove(message.hwnd, point);
                continue;
            }
            // The outcome is judged from FTarget and FMoved as the last pointer move left them.
            if (message.message == os::WM_LBUTTONUP)
                break;
            // Everything else, such as painting, is handled as usual.
            os::TranslateMessage(&message);
            os::DispatchMessage(&message);
        }
    }
    if (FTarget && FMoved && !cancelled) {
        FPanel->Rack->MovePanel(FPanel, FTargetPanel);
        // Lets the moved panels paint in their new places before the drag returns.
        vcl::Application().ProcessMessages();
    }
}

void TInstrumentPanelDragger::MouseMove(os::HWND window, os::POINT point) {
    os::ClientToScreen(window, &point);
    if (!FMoved) {
        if (std::abs(point.x - FStart.x) < kDragDistance && std::abs(point.y - FStart.y) < kDragDistance)
            return;
        FMoved = true;
    }
    FCursor = point;
    const os::RECT oldFrame = FFrame;
    FTarget = false;
    FTargetPanel = PanelAt(point);
    FTarget = FTargetPanel != nullptr;
    if (FTarget) {
        vcl::Screen().SetCursor(vcl::crDefault);
        const vcl::TRect bounds = FTargetPanel->GetBoundsRect();
        const vcl::TPoint topLeft = FPanel->Rack->ClientToScreen(vcl::Point(bounds.left, bounds.top));
        const vcl::TPoint bottomRight = FPanel->Rack->ClientToScreen(vcl::Point(bounds.right, bounds.bottom));
        FFrame = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    } else {
        vcl::Screen().SetCursor(vcl::crNo);
        FFrame = {};
    }
    // Pending paints run before the frame is toggled, so they do not paint over a frame drawn
    // after them.
    os::MSG paint{};
    while (os::PeekMessage(&paint, nullptr, os::WM_PAINT, os::WM_PAINT, os::PM_REMOVE))
        os::DispatchMessage(&paint);
    // The frame is inverted, not drawn: inverting the old frame restores the screen, then the new
    // one is inverted. An unchanged frame is left alone, because toggling it twice would erase it.
    if (!os::EqualRect(&oldFrame, &FFrame)) {
        DrawFrame(oldFrame);
        DrawFrame(FFrame);
    }
}

TInstrumentPanel* TInstrumentPanelDragger::PanelAt(os::POINT screen) const {
    TInstrumentHolderForm* rack = FPanel->Rack;
    if (!rack->HandleAllocated())
        return nullptr;
    os::RECT area{};
    os::GetWindowRect(rack->GetHandle(), &area);
    // Only points strictly inside the rack's window count; a point on its edge is outside.
    const bool inside = screen.x > area.left && screen.x < area.right && screen.y > area.top && screen.y < area.bottom;
    if (!inside)
        return nullptr;
    // The control under the point may be a view inside a panel, so the loop walks up the parents
    // to the enclosing rack panel.
    vcl::TControl* control = vcl::FindVCLWindow(vcl::Point(screen.x, screen.y));
    while (control && !dynamic_cast<TInstrumentPanel*>(control))
        control = control->GetParent();
    auto* panel = dynamic_cast<TInstrumentPanel*>(control);
    return panel && panel != FPanel && panel->Rack == rack ? panel : nullptr;
}

void TInstrumentPanelDragger::DrawFrame(const os::RECT& frame) {
    // An empty frame is {} when there is no target; a released context means the drag is over.
    if (os::IsRectEmpty(&frame) || !FScreenDC)
        return;
    const int l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
    // The left and right strips take the full height, and the top and bottom fit between them, so
    // no pixel is inverted twice. For a 100 x 40 frame, the sides are 6 x 40 and the top and
    // bottom 88 x 6.
    os::PatBlt(FScreenDC, l, t, kFrameWidth, b - t, os::PATINVERT);
    os::PatBlt(FScreenDC, r - kFrameWidth, t, kFrameWidth, b - t, os::PATINVERT);
    os::PatBlt(FScreenDC, l + kFrameWidth, t, r - l - 2 * kFrameWidth, kFrameWidth, os::PATINVERT);
    os::PatBlt(FScreenDC, l + kFrameWidth, b - kFrameWidth, r - l - 2 * kFrameWidth, kFrameWidth, os::PATINVERT);
}

} // namespace gorvik
