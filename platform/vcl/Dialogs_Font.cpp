// The font dialog: its window, its keys and its modal loop.
#include "vcl/Dialogs.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/text/Text.h"

namespace vcl {

namespace {

constexpr const char* kFontDialogClass = "TFontDialogWindow";
constexpr int kFontDialogWidth = 360;
constexpr int kFontDialogHeight = 180;

TFontDialogMessageHook& FontDialogMessageHook() {
    static TFontDialogMessageHook hook;
    return hook;
}

} // namespace

// Moves the hook into the shared slot that WindowProcedure reads; a hook that tests false is never
// called.
void SetFontDialogMessageHook(TFontDialogMessageHook hook) { FontDialogMessageHook() = std::move(hook); }

// FFont is the font the caller reads and sets; FShown is the working copy the window changes and
// paints. It is copied back into FFont only when the dialog is accepted.
TFontDialog::TFontDialog(TComponent* owner)
    : TCommonDialog(owner), FFont(std::make_unique<TFont>()), FShown(std::make_unique<TFont>()) {}

// Execute destroys its window before returning, so this only acts when the dialog is destroyed
// while its window still exists.
TFontDialog::~TFontDialog() {
    if (FHandle && os::IsWindow(FHandle))
        os::DestroyWindow(FHandle);
}

os::LRESULT TFontDialog::WindowProcedure(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
    // Execute stores the dialog pointer in GWLP_USERDATA right after creation and clears it before
    // destruction. Messages outside that span, such as those sent during CreateWindowEx, go to the
    // default procedure.
    auto* dialog = reinterpret_cast<TFontDialog*>(os::GetWindowLongPtr(window, os::GWLP_USERDATA));
    if (!dialog)
        return os::DefWindowProc(window, msg, wParam, lParam);
    // Result starts at 0, so a message WndProc handles without setting it returns 0.
    TMessage message{msg, wParam, lParam, 0};
    dialog->WndProc(message);
    // The hook runs after the dialog has handled the message and can still change the Result that
    // is returned.
    if (FontDialogMessageHook())
        FontDialogMessageHook()(dialog, message);
    return message.Result;
}

void TFontDialog::WndProc(TMessage& message) {
    switch (message.Msg) {
    // Execute sends this message itself right after creation; it only centres the window.
    case os::WM_INITDIALOG: {
        os::RECT bounds;
        os::GetWindowRect(FHandle, &bounds);
        const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        // Centres the window on the screen. For example, a 1920x1080 screen and a 360x180 window
        // put the top-left corner at 780,450. SWP_NOSIZE makes the zero size be ignored.
        os::SetWindowPos(FHandle, nullptr, (Screen().GetWidth() - width) / 2, (Screen().GetHeight() - height) / 2, 0,
                         0, os::SWP_NOACTIVATE | os::SWP_NOSIZE | os::SWP_NOZORDER);
        message.Result = 1;
        return;
    }
    case os::WM_PAINT: Paint(); return;
    case os::WM_KEYDOWN:
        switch (message.WParam) {
        // Enter accepts and ends Execute's loop. Escape only ends it, so FFont is left as it was.
        case os::VK_RETURN: FAccepted = FDone = true; return;
        case os::VK_ESCAPE: FDone = true; return;
        case os::VK_UP:
        case os::VK_DOWN:
            // Up and Down change the shown size by one point but never below 1: at size 1, Down
            // gives max(1, 0) = 1. Invalidating repaints the sample in the new size.
            FShown->SetSize(std::max(1, FShown->GetSize() + (message.WParam == os::VK_UP ? 1 : -1)));
            os::InvalidateRect(FHandle, nullptr, os::TRUE);
            return;
        default: return;
        }
    // Closing from the caption counts as a cancel, because FAccepted stays false.
    case os::WM_CLOSE: FDone = true; return;
    default: message.Result = os::DefWindowProc(FHandle, message.Msg, message.WParam, message.LParam);
    }
}

void TFontDialog::Paint() {
    os::PAINTSTRUCT paint;
    os::HDC dc = os::BeginPaint(FHandle, &paint);
    os::RECT client;
    os::GetClientRect(FHandle, &client);
    // The whole client area is refilled, and the transparent mode keeps both lines of text from
    // painting their own background over it.
    os::FillRect(dc, &client, os::GetSysColorBrush(os::COLOR_3DFACE));
    os::SetBkMode(dc, os::TRANSPARENT);
    const std::u16string description =
        rtl::Utf8ToUtf16(FShown->GetName() + ", " + rtl::IntToStr(FShown->GetSize()) + " pt");
    os::TextOutW(dc, 12, 12, description.c_str(), static_cast<int>(description.size()));
    // The description is drawn in the device context's default font and the sample in the shown
    // font. The old object is selected back before EndPaint.
    os::HGDIOBJ old = os::SelectObject(dc, FShown->GetHandle());
    const std::u16string sample = u"AaBbYyZz";
    os::TextOutW(dc, 12, 48, sample.c_str(), static_cast<int>(sample.size()));
    os::SelectObject(dc, old);
    os::EndPaint(FHandle, &paint);
}

bool TFontDialog::Execute(os::HWND parentWindow) {
    // When CanAnyoneAnswer reports false, no window is made and the font is not changed.
    if (!os::input::CanAnyoneAnswer())
        return false;
    os::WNDCLASS existing;
    // The class is registered only on the first call; later calls find it and reuse it.
    if (!os::GetClassInfo(HInstance(), kFontDialogClass, &existing)) {
        os::WNDCLASS windowClass;
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.lpszClassName = kFontDialogClass;
        windowClass.hInstance = HInstance();
        windowClass.hCursor = os::LoadCursor(nullptr, os::IDC_ARROW);
        os::RegisterClass(&windowClass);
    }
    // The dialog edits a copy, so a cancel leaves FFont untouched.
    FShown->Assign(FFont.get());
    // Both flags are reset on each call; otherwise a result left from an earlier run would end the
    // loop at once.
    FDone = FAccepted = false;
    // The owner is the parent's top-level window. A null or destroyed parent gives an unowned
    // dialog.
    os::HWND owner = parentWindow && os::IsWindow(parentWindow) ? os::GetAncestor(parentWindow, os::GA_ROOT) : nullptr;
    const os::DWORD style = os::WS_POPUP | os::WS_CAPTION | os::WS_SYSMENU;
    FHandle = os::CreateWindowEx(os::WS_EX_DLGMODALFRAME, kFontDialogClass, "Font", style, 0, 0, kFontDialogWidth,
                                 kFontDialogHeight, owner, nullptr, HInstance(), nullptr);
    if (!FHandle)
        return false;
    // This must come before SendMessage, or WindowProcedure would not find the dialog for
    // WM_INITDIALOG.
    os::SetWindowLongPtr(FHandle, os::GWLP_USERDATA, reinterpret_cast<os::LONG_PTR>(this));
    os::SendMessage(FHandle, os::WM_INITDIALOG, 0, 0);
    if (OnShow)
        OnShow(this);
    // Only an owner that was enabled is disabled, so the later re-enable does not enable a window
    // the caller had disabled.
    const bool disable = owner && os::IsWindowEnabled(owner);
    if (disable)
        os::EnableWindow(owner, os::FALSE);
    os::ShowWindow(FHandle, os::SW_SHOW);
    os::MSG msg;
    while (!FDone && os::IsWindow(FHandle)) {
        const os::BOOL got = os::GetMessage(&msg, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT and -1 on error. A quit is posted again so the outer
        // message loop still sees it, and the dialog then ends as cancelled.
        if (got <= 0) {
            if (got == 0)
                os::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        os::TranslateMessage(&msg);
        os::DispatchMessage(&msg);
    }
    if (disable)
        os::EnableWindow(owner, os::TRUE);
    if (os::IsWindow(FHandle)) {
        // The pointer is cleared first so that messages sent during destruction go to the default
        // procedure and not to the dialog.
        os::SetWindowLongPtr(FHandle, os::GWLP_USERDATA, 0);
        os::DestroyWindow(FHandle);
    }
    FHandle = nullptr;
    if (OnClose)
        OnClose(this);
    if (FAccepted)
        FFont->Assign(FShown.get());
    return FAccepted;
}

} // namespace vcl
