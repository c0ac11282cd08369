/*
 * Replaces a dialog's system frame with one drawn from a TFormThemeData. ApplyXPFormTheme attaches
 * a TThemeForm, which hooks WindowProc, handles the non-client messages itself and passes the rest
 * to the saved procedure. Hit tests, painting and clicks share one layout built from theme metric
 * 0 (border thickness) and metric 1 (caption height). Hover, press and capture live in FHotButton,
 * FPressedButton and FCapturedButton, and a release posts WM_SYSCOMMAND only over the pressed
 * button. FWidth, FHeight and FRegionDirty keep the window region matched to the outer size.
 */
#include "RTL/COMPONENTS/XP/XPThemeForm.h"

#include "RTL/COMPONENTS/XP/XPControls.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "rtl/SysUtils.h"
#include "vcl/Forms.h"

namespace gorvik {

void ApplyXPFormTheme(vcl::TCustomForm* dialog) {
    // Outside the XP look the dialog keeps the system frame and nothing is attached.
    if (!dialog || GetXPThemeMode() != xtmXPLook)
        return;
    new TThemeForm(dialog, TFormThemeData_WinXP::Instance()); // owned and freed by the dialog
}

namespace {

// Half-open test: the right and bottom edges count as outside, matching rects built as left plus
// size.
bool Inside(const vcl::TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

TThemeForm::TThemeForm(vcl::TCustomForm* dialog, TFormThemeData* themeData)
    : vcl::TComponent(dialog), FDialog(dialog), FThemeData(themeData) {
    FPreviousProc = dialog->WindowProc;
    // Every message reaches WndProc first; FPreviousProc keeps the dialog's own procedure for
    // DefaultHandler.
    dialog->WindowProc = [this](vcl::TMessage& message) { WndProc(message); };
    // A handle made before the hook never saw WndProc, so it is destroyed; the next one is created
    // through WndProc, which sets the region on WM_CREATE and narrows the client area on
    // WM_NCCALCSIZE.
    if (dialog->HandleAllocated())
        dialog->DestroyHandle();
    const int b = FThemeData->GetMetric(0), c = FThemeData->GetMetric(1);
    // Shifts the outer height by the drawn caption height minus the system caption height, less
    // one border: caption 30, system caption 23 and border 4 add 3.
    dialog->SetHeight(dialog->GetHeight() + c - FThemeData->GetSystemCaptionHeight() - b);
    dialog->SetColor(FThemeData->GetFaceColor());
}

// The dialog's messages go back to their own procedure when the frame goes first.
TThemeForm::~TThemeForm() {
    if (FDialog)
        FDialog->WindowProc = FPreviousProc;
}

void TThemeForm::DefaultHandler(vcl::TMessage& message) { FPreviousProc(message); }

// ---- Elements ------------------------------------------------------------------------------------

bool TThemeForm::IconShown() {
    // The icon needs the system menu, as the buttons do, but is also hidden for bsDialog.
    return FDialog->GetBorderIcons().Contains(vcl::biSystemMenu) &&
           FDialog->GetBorderStyle() != vcl::TBorderStyle::bsDialog;
}

bool TThemeForm::IsShown(int button) {
    const vcl::TBorderIcons icons = FDialog->GetBorderIcons();
    const vcl::TBorderStyle style = FDialog->GetBorderStyle();
    // Without the system menu no caption button is drawn or hit, not even close.
    if (!icons.Contains(vcl::biSystemMenu))
        return false;
    const bool minOrMax = icons.Contains(vcl::biMinimize) || icons.Contains(vcl::biMaximize);
    // Minimize and maximize appear together, only on single or sizeable borders and only if at
    // least one of their icons is set. Example: bsSizeable with biSystemMenu and biMinimize shows
    // both, and ButtonState gives maximize state 3.
    const bool sizes = (style == vcl::TBorderStyle::bsSingle || style == vcl::TBorderStyle::bsSizeable) && minOrMax;
    switch (button) {
    case cbClose:
        return true;
    case cbHelp:
        // Help only where minimize and maximize are not shown, so it can take the maximize slot in
        // ButtonRect.
        return icons.Contains(vcl::biHelp) && (style == vcl::TBorderStyle::bsDialog || !minOrMax);
    case cbMinimize:
    case cbMaximize:
        return sizes;
    default:
        return false;
    }
}

// 0 normal, 1 hot, 2 pressed, 3 for a minimize or maximize button whose icon is off; 3 outranks
// pressed and hot, and SendCommand ignores clicks on it.
int TThemeForm::ButtonState(int button) {
    const vcl::TBorderIcons icons = FDialog->GetBorderIcons();
    if (button == cbMinimize && !icons.Contains(vcl::biMinimize))
        return 3;
    if (button == cbMaximize && !icons.Contains(vcl::biMaximize))
        return 3;
    if (FPressedButton == button)
        return 2;
    return FHotButton == button ? 1 : 0;
}

vcl::TRect TThemeForm::ButtonRect(int button, int width) {
    if (!IsShown(button))
        return vcl::Rect(0, 0, 0, 0);
    // Buttons are squares of side caption height minus 9, 6 pixels from the top and right, 2
    // pixels apart. Caption 30 and width 400 give side 21: close x 373..394, maximize or help
    // 350..371, minimize 327..348, all at y 6..27.
    const int s = FThemeData->GetMetric(1) - 6 - 3;
    int left = 0;
    switch (button) {
    case cbClose: left = width - 6 - s; break;
    case cbMaximize:
    case cbHelp: left = width - 6 - 2 * s - 2; break;
    case cbMinimize: left = width - 6 - 3 * s - 4; break;
    default: return vcl::Rect(0, 0, 0, 0);
    }
    return vcl::Rect(left, 6, left + s, 6 + s);
}

vcl::TRect TThemeForm::IconRect() {
    if (!IconShown())
        return vcl::Rect(0, 0, 0, 0);
    const int b = FThemeData->GetMetric(0), c = FThemeData->GetMetric(1);
    // A 16-pixel icon, centred on caption plus border and 2 pixels inside the left border: border
    // 4 and caption 30 give x 6..22, y 9..25.
    const int top = (c + b - 16) / 2;
    return vcl::Rect(b + 2, top, b + 2 + 16, top + 16);
}

vcl::TRect TThemeForm::CaptionTextRect(int width) {
    const int b = FThemeData->GetMetric(0), c = FThemeData->GetMetric(1), t = FThemeData->GetMetric(2);
    // Text of height metric 2 is centred between border and caption bottom: border 4, caption 30,
    // text 14 give top 10.
    const int top = b + (c - t - b) / 2;
    const int left = IconShown() ? IconRect().right + 4 : 8;
    int right = width - 8;
    // The first shown button in this order is the leftmost drawn one, so the text ends 4 pixels
    // before it.
    for (int button : {cbHelp, cbMinimize, cbClose})
        if (IsShown(button)) {
            right = ButtonRect(button, width).left - 4;
            break;
        }
    return vcl::Rect(left, top, right, top + t);
}

int TThemeForm::ButtonAt(os::POINT screen) {
    os::RECT window;
    os::GetWindowRect(FDialog->GetHandle(), &window);
    const int x = screen.x - window.left, y = screen.y - window.top;
    const int width = window.right - window.left;
    // Help and maximize share a rect, but IsShown never shows both, so the order cannot pick the
    // wrong one.
    for (int button : {cbHelp, cbMaximize, cbMinimize, cbClose})
        if (Inside(ButtonRect(button, width), x, y))
            return button;
    return cbNone;
}

// ---- Painting ------------------------------------------------------------------------------------

void TThemeForm::PaintCaption(os::HDC dc, bool active) {
    os::RECT window;
    os::GetWindowRect(FDialog->GetHandle(), &window);
    const int w = window.right - window.left, c = FThemeData->GetMetric(1);
    // The caption is built in a memory bitmap and copied in one BitBlt, so the window never shows
    // it half drawn.
    const os::HDC screen = os::GetDC(nullptr);
    const os::HDC mem = os::CreateCompatibleDC(screen);
    const os::HBITMAP bitmap = os::CreateCompatibleBitmap(screen, w, c);
    os::ReleaseDC(nullptr, screen);
    const os::HGDIOBJ old = os::SelectObject(mem, bitmap);
    FThemeData->DrawCaption(vcl::Rect(0, 0, w, c), mem, active);
    if (IconShown()) {
        vcl::TIcon* icon = FDialog->GetIcon();
        // A dialog without its own icon shows the application's icon.
        if (!icon || icon->GetEmpty())
            icon = vcl::Application().GetIcon();
        FThemeData->DrawIcon(IconRect(), mem, icon, active);
    }
    if (IsShown(cbClose))
        FThemeData->DrawCloseButton(ButtonRect(cbClose, w), mem, active, ButtonState(cbClose));
    if (IsShown(cbMaximize)) {
        if (FDialog->GetWindowState() == vcl::TWindowState::wsMaximized)
            FThemeData->DrawRestoreButton(ButtonRect(cbMaximize, w), mem, active, ButtonState(cbMaximize));
        else
            FThemeData->DrawMaximizeButton(ButtonRect(cbMaximize, w), mem, active, ButtonState(cbMaximize));
    }
    if (IsShown(cbMinimize))
        FThemeData->DrawMinimizeButton(ButtonRect(cbMinimize, w), mem, active, ButtonState(cbMinimize));
    if (IsShown(cbHelp))
        FThemeData->DrawHelpButton(ButtonRect(cbHelp, w), mem, active, ButtonState(cbHelp));
    FThemeData->DrawCaptionText(CaptionTextRect(w), mem, rtl::Utf8ToUtf16(FDialog->GetCaption()), active);
    os::BitBlt(dc, 0, 0, w, c, mem, 0, 0, os::SRCCOPY);
    // The old bitmap goes back into the DC before the new one is deleted, as GDI will not delete a
    // selected bitmap.
    os::SelectObject(mem, old);
    os::DeleteObject(bitmap);
    os::DeleteDC(mem);
}

void TThemeForm::PaintFrame(bool active) {
    const os::HWND window = FDialog->GetHandle();
    const os::HDC dc = XPGetWindowDC()(window);
    if (!dc)
        return;
    os::RECT r;
    os::GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int b = FThemeData->GetMetric(0), c = FThemeData->GetMetric(1);
    PaintCaption(dc, active);
    // Side borders run from below the caption to above the bottom border; the bottom border and
    // the caption span the full width.
    FThemeData->DrawFrameLeft(vcl::Rect(0, c, b, h - b), dc, active);
    FThemeData->DrawFrameBottom(vcl::Rect(0, h - b, w, h), dc, active);
    FThemeData->DrawFrameRight(vcl::Rect(w - b, c, w, h - b), dc, active);
    os::ReleaseDC(window, dc);
}

void TThemeForm::SetRegion(int width, int height, bool redraw) {
    os::SetWindowRgn(FDialog->GetHandle(), FThemeData->CreateFrameRegion(width, height), redraw ? 1 : 0);
}

void TThemeForm::SetHot(int button) {
    // Repaints only on a change, so moving within one button does no drawing.
    if (button == FHotButton)
        return;
    FHotButton = button;
    const os::HWND window = FDialog->GetHandle();
    if (const os::HDC dc = XPGetWindowDC()(window)) {
        PaintCaption(dc, FDialog->GetActive());
        os::ReleaseDC(window, dc);
    }
}

void TThemeForm::SetPressed(int button) {
    if (button == FPressedButton)
        return;
    FPressedButton = button;
    const os::HWND window = FDialog->GetHandle();
    if (const os::HDC dc = XPGetWindowDC()(window)) {
        PaintCaption(dc, FDialog->GetActive());
        os::ReleaseDC(window, dc);
    }
}

// Runs while capture still holds, so FCapturedButton names the clicked button; posting lets the
// command run after the current message returns.
void TThemeForm::SendCommand() {
    const os::HWND window = FDialog->GetHandle();
    switch (FCapturedButton) {
    case cbHelp:
        os::PostMessage(window, os::WM_SYSCOMMAND, os::SC_CONTEXTHELP, 0);
        break;
    case cbMinimize:
        if (ButtonState(cbMinimize) != 3)
            os::PostMessage(window, os::WM_SYSCOMMAND, os::SC_MINIMIZE, 0);
        break;
    case cbMaximize:
        if (ButtonState(cbMaximize) != 3)
            os::PostMessage(window, os::WM_SYSCOMMAND,
                            FDialog->GetWindowState() == vcl::TWindowState::wsMaximized ? os::SC_RESTORE
                                                                                       : os::SC_MAXIMIZE,
                            0);
        break;
    case cbClose:
        os::PostMessage(window, os::WM_SYSCOMMAND, os::SC_CLOSE, 0);
        break;
    default:
        break;
    }
}

// ---- Messages ------------------------------------------------------------------------------------

void TThemeForm::WndProc(vcl::TMessage& message) {
    const int b = FThemeData->GetMetric(0), c = FThemeData->GetMetric(1);
    switch (message.Msg) {
    case os::WM_NCHITTEST: {
        const os::POINT p{os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)};
        os::RECT window;
        os::GetWindowRect(FDialog->GetHandle(), &window);
        const int x = p.x - window.left, y = p.y - window.top, w = window.right - window.left;
        // Icon first, then buttons; any other point falls back to the default hit test.
        if (Inside(IconRect(), x, y)) {
            message.Result = os::HTSYSMENU;
            return;
        }
        static constexpr std::pair<int, os::LRESULT> kOrder[] = {
            {cbHelp, os::HTHELP}, {cbMaximize, os::HTMAXBUTTON}, {cbMinimize, os::HTMINBUTTON}, {cbClose, os::HTCLOSE}};
        for (const auto& [button, answer] : kOrder)
            if (Inside(ButtonRect(button, w), x, y)) {
                message.Result = answer;
                return;
            }
        DefaultHandler(message);
        const os::LRESULT r = message.Result;
        // Only top and side sizing answers survive inside the caption band; everything else there
        // becomes HTCAPTION, so the drawn caption drags the window.
        const bool sizing = r == os::HTTOP || r == os::HTTOPLEFT || r == os::HTTOPRIGHT || r == os::HTLEFT ||
                            r == os::HTRIGHT;
        if (!sizing && y >= 0 && y < c && x >= 0 && x < w)
            message.Result = os::HTCAPTION;
        return;
    }
    case os::WM_NCCALCSIZE: {
        // With WParam set, LParam points to NCCALCSIZE_PARAMS whose first rect is the proposed
        // window rect; otherwise to a plain RECT.
        auto* rect = message.WParam ? &reinterpret_cast<os::NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                                    : reinterpret_cast<os::RECT*>(message.LParam);
        const int w = rect->right - rect->left, h = rect->bottom - rect->top;
        // Outside a resize begun in WM_WINDOWPOSCHANGING, a new outer size marks the region for
        // rebuilding on the next WM_NCPAINT.
        if (!FInResize) {
            if (w != FWidth || h != FHeight)
                FRegionDirty = true;
            FWidth = w;
            FHeight = h;
        }
        // The dialogs of the toolkit have no inner border width of their own.
        *rect = {rect->left + b, rect->top + c, rect->right - b, rect->bottom - b};
        message.Result = 0;
        return;
    }
    case os::WM_NCPAINT:
        // A stale region is rebuilt with a redraw; the frame is painted on a later WM_NCPAINT once
        // the flag is clear.
        if (FRegionDirty) {
            FRegionDirty = false;
            SetRegion(FWidth, FHeight, true);
        } else {
            PaintFrame(FDialog->GetActive());
        }
        message.Result = 0;
        return;
    case os::WM_NCACTIVATE:
        // Paints in the new activation state and returns 1 without the default handler, which
        // would draw the system caption over this one.
        PaintFrame(message.WParam != 0);
        message.Result = 1;
        return;
    case os::WM_NCMOUSEMOVE: {
        SetHot(ButtonAt({os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)}));
        os::TRACKMOUSEEVENT track;
        // Asks for WM_NCMOUSELEAVE when the pointer leaves the frame, which clears the hot button.
        track.dwFlags = os::TME_LEAVE | os::TME_NONCLIENT;
        track.hwndTrack = FDialog->GetHandle();
        os::TrackMouseEvent(&track);
        message.Result = 0;
        return;
    }
    case os::WM_NCMOUSELEAVE:
        SetHot(cbNone);
        message.Result = 0;
        return;
    case os::WM_NCLBUTTONDOWN: {
        const int button = ButtonAt({os::GET_X_LPARAM(message.LParam), os::GET_Y_LPARAM(message.LParam)});
        SetPressed(button);
        // Other clicks go to the default handler, so dragging, sizing and the system menu keep
        // working.
        if (button == cbNone) {
            DefaultHandler(message);
            return;
        }
        // Capture turns the following moves and the release into client messages, handled below.
        os::SetCapture(FDialog->GetHandle());
        FCapturedButton = button;
        message.Result = 0;
        return;
    }
    case os::WM_MOUSEMOVE:
        if (FCapturedButton != cbNone) {
            os::POINT p{};
            // LParam here holds client coordinates, while ButtonAt wants screen ones, so the
            // cursor is read instead.
            os::GetCursorPos(&p);
            const int button = ButtonAt(p);
            // The press shows only over the captured button; moving onto another button leaves the
            // state unchanged.
            if (button == FCapturedButton || button == cbNone)
                SetPressed(button);
            message.Result = 0;
            return;
        }
        break;
    case os::WM_LBUTTONUP:
        if (FCapturedButton != cbNone) {
            // Fires only if released over the pressed button, and must come before ReleaseCapture,
            // whose WM_CAPTURECHANGED clears FCapturedButton.
            if (FPressedButton == FCapturedButton)
                SendCommand();
            os::ReleaseCapture();
            message.Result = 0;
            return;
        }
        break;
    case os::WM_CAPTURECHANGED:
        FPressedButton = cbNone;
        FCapturedButton = cbNone;
        DefaultHandler(message);
        return;
    case os::WM_CREATE:
        DefaultHandler(message);
        // Gives the new window its shaped region at once, without a redraw.
        SetRegion(FDialog->GetWidth(), FDialog->GetHeight(), false);
        return;
    case os::WM_WINDOWPOSCHANGING: {
        DefaultHandler(message);
        const auto* pos = reinterpret_cast<const os::WINDOWPOS*>(message.LParam);
        if (!pos || (pos->flags & os::SWP_NOSIZE))
            return;
        // Only growth is handled here, no side smaller and one larger: 300x200 to 320x200
        // qualifies, 320x180 does not. Shrinking is left to WM_NCCALCSIZE and WM_NCPAINT.
        if (pos->cx >= FWidth && pos->cy >= FHeight && (pos->cx > FWidth || pos->cy > FHeight)) {
            FInResize = true;
            // FInResize stops WM_NCCALCSIZE from touching FWidth and FHeight while SetRegion runs;
            // TClear resets it on any way out of this block.
            struct TClear {
                bool& Flag;
                ~TClear() { Flag = false; }
            } clear{FInResize};
            // FWidth and FHeight already hold the new size, so the move's WM_NCCALCSIZE sees no
            // change and leaves the region clean.
            FRegionDirty = false;
            FWidth = pos->cx;
            FHeight = pos->cy;
            SetRegion(FWidth, FHeight, false);
        }
        return;
    }
    case os::WM_GETMINMAXINFO:
        DefaultHandler(message);
        // The window cannot shrink below caption plus bottom border, a zero-height client area.
        reinterpret_cast<os::MINMAXINFO*>(message.LParam)->ptMinTrackSize.y = c + b;
        return;
    default:
        break;
    }
    DefaultHandler(message);
}

} // namespace gorvik
