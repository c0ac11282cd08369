// The drop-down list of the pick editors: its window, painting and mouse.
#include "grid/dxPopupList.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/text/Text.h"

#include <algorithm>

namespace grid {

using namespace vcl;

namespace {

// Runs the drop-down list as its own popup window. Show registers the window class if needed,
// places the window on the monitor, links it to this object through its user data and captures the
// mouse. PopupListWindowProc finds the object from that user data and hands each message to
// HandleMessage, which paints, tracks the item under the mouse, scrolls and closes on clicks.
// Close reports through OnClose whether an item was picked; Hide unlinks and destroys the window
// without reporting.
constexpr const char* kPopupListClass = "TdxPopupListWindow";

void EnsureWindowClass() {
    os::WNDCLASS existing;
    if (os::GetClassInfo(HInstance(), kPopupListClass, &existing))
        return;
    os::WNDCLASS windowClass;
    windowClass.style = os::CS_SAVEBITS | os::CS_DROPSHADOW;
    windowClass.lpfnWndProc = &PopupListWindowProc;
    windowClass.hInstance = HInstance();
    windowClass.hCursor = os::LoadCursor(nullptr, os::IDC_ARROW);
    windowClass.lpszClassName = kPopupListClass;
    os::RegisterClass(&windowClass);
}

} // namespace

os::LRESULT PopupListWindowProc(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    // The window is linked to its list only between Show and Hide; messages outside that span,
    // such as those sent while the window is created, get default handling.
    auto* list = reinterpret_cast<TdxPopupList*>(os::GetWindowLongPtr(window, os::GWLP_USERDATA));
    if (!list)
        return os::DefWindowProc(window, message, wParam, lParam);
    return list->HandleMessage(message, wParam, lParam);
}

TdxPopupList::TdxPopupList() : FFont(std::make_unique<TFont>()) {}

TdxPopupList::~TdxPopupList() {
    OnClose = nullptr;
    Hide();
}

int TdxPopupList::BorderWidth() const { return FBorder == TdxPopupBorder::pbFrame3D ? 2 : 1; }

int TdxPopupList::GetItemHeight() const {
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    os::SelectObject(dc, FFont->GetHandle());
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(dc, &metrics);
    os::DeleteDC(dc);
    // Measured afresh on each call from the font's text height plus two pixels, e.g. 16 gives rows
    // 18 high.
    return metrics.tmHeight + 2;
}

TSize TdxPopupList::MeasureSize(int width, int rows) const {
    // Rows are clamped to 1..item count, so an empty list still gets one row; e.g. 10 items, 8
    // rows, height 18 and a single border give 8*18+2 = 146.
    rows = std::max(1, std::min(rows, static_cast<int>(FItems.size())));
    return TSize{width, rows * GetItemHeight() + 2 * BorderWidth()};
}

void TdxPopupList::SetItemIndex(int index) {
    index = FItems.empty() ? -1 : std::clamp(index, -1, static_cast<int>(FItems.size()) - 1);
    FItemIndex = index;
    // The top row moves only as far as needed: with 8 rows, top 0 and index 10 the top becomes 3,
    // making item 10 the last shown.
    if (index >= 0 && FRows > 0) {
        if (index < FTopIndex)
            FTopIndex = index;
        else if (index >= FTopIndex + FRows)
            FTopIndex = index - FRows + 1;
    }
    if (FWindow)
        os::InvalidateRect(FWindow, nullptr, os::FALSE);
}

void TdxPopupList::MoveBy(int delta) {
    if (FItems.empty())
        return;
    // With no current item, delta counts from before the first item, so +1 lands on 0 and +3 on 2,
    // while any negative delta clamps to 0.
    SetItemIndex(std::clamp(FItemIndex < 0 ? (delta > 0 ? -1 : 0) + delta : FItemIndex + delta, 0,
                            static_cast<int>(FItems.size()) - 1));
}

void TdxPopupList::Show(TPoint at, int width, int rows) {
    Hide();
    EnsureWindowClass();
    FRows = std::max(1, std::min(rows, static_cast<int>(FItems.size())));
    FTopIndex = 0;
    const TSize size = MeasureSize(width, rows);
    // Kept on the monitor: a list that does not fit below goes above its point.
    os::MONITORINFO info;
    os::GetMonitorInfo(os::MonitorFromPoint(at, os::MONITOR_DEFAULTTONEAREST), &info);
    // A list that would pass the work area's bottom is moved up by its own height, but not above
    // the work area's top.
    if (at.y + size.cy > info.rcWork.bottom)
        at.y = std::max<int>(info.rcWork.top, at.y - size.cy);
    // The left edge is kept so the right edge stays inside the work area, falling back to the work
    // area's left when the list is wider than it.
    at.x = std::clamp<int>(at.x, info.rcWork.left, std::max<int>(info.rcWork.left, info.rcWork.right - size.cx));
    // Top-most, kept off the taskbar and never activated, so the editor keeps the focus.
    FWindow = os::CreateWindowEx(os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW | os::WS_EX_NOACTIVATE, kPopupListClass, "",
                                 os::WS_POPUP, at.x, at.y, size.cx, size.cy, nullptr, nullptr, HInstance(), nullptr);
    os::SetWindowLongPtr(FWindow, os::GWLP_USERDATA, reinterpret_cast<os::LONG_PTR>(this));
    SetItemIndex(FItemIndex);
    os::ShowWindow(FWindow, os::SW_SHOWNA);
    os::UpdateWindow(FWindow);
    // Capture sends all mouse input here, so presses outside the list also arrive and can close
    // it.
    os::SetCapture(FWindow);
}

void TdxPopupList::Hide() {
    if (!FWindow)
        return;
    // FWindow and the user data are cleared before capture is released and the window destroyed,
    // so the WM_CAPTURECHANGED this causes gets default handling instead of reaching Close.
    os::HWND window = FWindow;
    FWindow = nullptr;
    os::SetWindowLongPtr(window, os::GWLP_USERDATA, 0);
    if (os::GetCapture() == window)
        os::ReleaseCapture();
    os::DestroyWindow(window);
}

void TdxPopupList::Close(bool picked) {
    if (FClosing || !FWindow)
        return;
    // FClosing blocks reentry while hiding; OnClose runs with the window already gone.
    FClosing = true;
    Hide();
    FClosing = false;
    if (OnClose)
        OnClose(picked);
}

int TdxPopupList::ItemAt(TPoint client) const {
    if (!FWindow)
        return -1;
    os::RECT r;
    os::GetClientRect(FWindow, &r);
    const int border = BorderWidth();
    if (client.x < border || client.x >= r.right - border || client.y < border || client.y >= r.bottom - border)
        return -1;
    // Example: border 1, row height 18, top index 2 and y 40 give item 2 + 39/18 = 4; a point
    // below the last item gives -1.
    const int index = FTopIndex + (client.y - border) / GetItemHeight();
    return index < static_cast<int>(FItems.size()) ? index : -1;
}

void TdxPopupList::Paint(os::HDC dc) {
    os::RECT client;
    os::GetClientRect(FWindow, &client);
    os::FillRect(dc, &client, os::GetSysColorBrush(os::COLOR_WINDOW));
    const int border = BorderWidth();
    switch (FBorder) {
    case TdxPopupBorder::pbSingle:
        os::FrameRect(dc, &client, os::GetSysColorBrush(os::COLOR_WINDOWFRAME));
        break;
    case TdxPopupBorder::pbFrame3D:
        os::DrawEdge(dc, &client, os::EDGE_RAISED, os::BF_RECT);
        break;
    case TdxPopupBorder::pbFlat:
        os::FrameRect(dc, &client, os::GetSysColorBrush(os::COLOR_BTNSHADOW));
        break;
    }
    const int height = GetItemHeight();
    const int saved = os::SaveDC(dc);
    os::SelectObject(dc, FFont->GetHandle());
    os::SetBkMode(dc, os::TRANSPARENT);
    for (int row = 0; row < FRows && FTopIndex + row < static_cast<int>(FItems.size()); ++row) {
        const int index = FTopIndex + row;
        const TRect item = Rect(border, border + row * height, client.right - border, border + (row + 1) * height);
        const bool current = index == FItemIndex;
        if (current)
            os::FillRect(dc, &item, os::GetSysColorBrush(os::COLOR_HIGHLIGHT));
        os::SetTextColor(dc, os::GetSysColor(current ? os::COLOR_HIGHLIGHTTEXT : os::COLOR_WINDOWTEXT));
        os::RECT text = Rect(item.left + 2, item.top, item.right - 2, item.bottom);
        const std::u16string wide = rtl::Utf8ToUtf16(FItems[static_cast<size_t>(index)]);
        os::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
                      os::DT_SINGLELINE | os::DT_VCENTER | os::DT_NOPREFIX | os::DT_END_ELLIPSIS);
    }
    os::RestoreDC(dc, saved);
}

os::LRESULT TdxPopupList::HandleMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    os::HWND window = FWindow;
    const TPoint point = Point(os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam));
    switch (message) {
    case os::WM_ERASEBKGND:
        // Paint fills the whole client area, so erasing is skipped.
        return 1;
    case os::WM_MOUSEACTIVATE:
        return os::MA_NOACTIVATE;
    case os::WM_PAINT: {
        os::PAINTSTRUCT paint;
        os::HDC dc = os::BeginPaint(window, &paint);
        Paint(dc);
        os::EndPaint(window, &paint);
        return 0;
    }
    case os::WM_MOUSEMOVE: {
        const int index = ItemAt(point);
        if (index >= 0 && index != FItemIndex)
            SetItemIndex(index);
        return 0;
    }
    case os::WM_LBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
    case os::WM_MBUTTONDOWN: {
        os::RECT client;
        os::GetClientRect(window, &client);
        // Only presses outside the client area close; a press on an item does nothing until the
        // button is released over it.
        if (!PointInRect(client, point))
            Close(false);
        return 0;
    }
    case os::WM_LBUTTONUP: {
        const int index = ItemAt(point);
        if (index >= 0) {
            SetItemIndex(index);
            Close(true);
        }
        return 0;
    }
    case os::WM_MOUSEWHEEL: {
        // Wheel notches move the top row only, not the current item; rolling up moves toward the
        // first item, and the top stays within 0..count-rows, e.g. 0..12 for 20 items in 8 rows.
        const int delta = os::GET_WHEEL_DELTA_WPARAM(wParam) / os::WHEEL_DELTA;
        FTopIndex = std::clamp(FTopIndex - delta, 0, std::max(0, static_cast<int>(FItems.size()) - FRows));
        os::InvalidateRect(window, nullptr, os::FALSE);
        return 0;
    }
    case os::WM_CAPTURECHANGED:
        // Losing the capture to any other window closes the list unpicked.
        if (reinterpret_cast<os::HWND>(lParam) != window)
            Close(false);
        return 0;
    default:
        return os::DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace grid
