/*
 * Lets the host run without a person. Message boxes and open dialogs are answered from queues
 * given up front, and each one shown is written to a stream. Idle-time helpers close windows that
 * wait for input or take PNG pictures of forms as they appear, and WriteScreenshot captures the
 * whole screen or one named panel or current document view. The answer functions install providers
 * in the os layer that capture the stream by reference, so the stream must outlive them.
 * TModalWindowCloser and TFormPictures run their OnIdle through a callback handed to their FSource
 * member.
 */
#include "host/Unattended.h"

#include "host/Documents.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "host/Windows.h"
#include "os/CommonDialogs.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/Windowing.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <vector>

namespace host {

namespace {

// Names are lower case; they are matched ignoring case when read and printed as they stand.
constexpr struct {
    const char* Name;
    int Button;
} kButtonNames[] = {{"ok", os::IDOK},       {"cancel", os::IDCANCEL}, {"yes", os::IDYES}, {"no", os::IDNO},
                    {"abort", os::IDABORT}, {"retry", os::IDRETRY},   {"ignore", os::IDIGNORE}};

// Codes not in the table, such as a scripted answer no box offers, print as "none".
const char* ButtonName(int button) {
    for (const auto& b : kButtonNames)
        if (b.Button == button)
            return b.Name;
    return "none";
}

// The buttons of a box's button set, in the order they are shown.
std::vector<int> ButtonsOf(os::UINT type) {
    // MB_OK and any set not listed give OK alone.
    switch (type & os::MB_TYPEMASK) {
    case os::MB_OKCANCEL:
        return {os::IDOK, os::IDCANCEL};
    case os::MB_ABORTRETRYIGNORE:
        return {os::IDABORT, os::IDRETRY, os::IDIGNORE};
    case os::MB_YESNOCANCEL:
        return {os::IDYES, os::IDNO, os::IDCANCEL};
    case os::MB_YESNO:
        return {os::IDYES, os::IDNO};
    case os::MB_RETRYCANCEL:
        return {os::IDRETRY, os::IDCANCEL};
    default:
        return {os::IDOK};
    }
}

// The frame of the shown panel or current document view of the name; nullptr when none is shown.
// `shown` collects the names of those that are.
os::HWND FindShownFrame(THost& host, const std::string& name, std::vector<std::string>& shown) {
    // Hidden panels and panels without a frame are neither matched nor listed in shown.
    for (const THostPanel& panel : host.GUI().Panels()) {
        if (!panel.Visible || !panel.Frame)
            continue;
        if (rtl::SameText(panel.Name, name))
            return panel.Frame->Window();
        shown.push_back(panel.Name);
    }
    // Documents in the back keep their frames; only the current one is on the screen.
    const rtl::ComPtr<gorvik::IServerView> current = host.Documents().CurrentView();
    // Only the open document whose shown view is the current view is tested. It matches by view
    // name, full file name or file name without folder, each ignoring case.
    for (const THostOpenDocument& open : host.Documents().OpenDocuments()) {
        if (!current || !open.Frame || !open.ShownView || !rtl::SameObject(open.ShownView.get(), current.get()))
            continue;
        std::u16string viewName;
        rtl::CheckResult(open.ShownView->GetViewName(viewName));
        const std::string view = rtl::Utf16ToUtf8(viewName);
        if (rtl::SameText(view, name) || rtl::SameText(open.FileName, name) ||
            rtl::SameText(rtl::ExtractFileName(open.FileName), name))
            return open.Frame->Window();
        // A view without a name is listed under its file name.
        shown.push_back(view.empty() ? rtl::ExtractFileName(open.FileName) : view);
    }
    return nullptr;
}

} // namespace

// "Yes" and "YES" both give os::IDYES; an unknown name leaves button unchanged.
bool MessageBoxButtonNamed(std::string_view name, int& button) {
    for (const auto& b : kButtonNames)
        if (rtl::SameText(name, b.Name)) {
            button = b.Button;
            return true;
        }
    return false;
}

void AnswerMessageBoxes(std::deque<int> answers, std::ostream& out) {
    // The provider may be copied before it is called, so the answers left are shared.
    auto left = std::make_shared<std::deque<int>>(std::move(answers));
    // Each box takes the next queued answer, even one that is not among its buttons. Once the
    // queue is empty, the box's default button is used.
    os::SetMessageBoxProvider([left, &out](const os::TMessageBoxRequest& request) {
        const std::vector<int> buttons = ButtonsOf(request.Type);
        // Bits 8 and 9 of the type pick the default button: a Yes/No box whose type has 1 there
        // defaults to No, and an index past the box's buttons falls back to the first.
        const size_t defaultIndex = (request.Type >> 8) & 0x3;
        int result = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];
        if (!left->empty()) {
            result = left->front();
            left->pop_front();
        }
        out << "Message box \"" << request.Caption << "\": " << request.Text << " [" << ButtonName(result) << "]\n";
        return os::TMessageBoxAnswer{result, false};
    });
}

void AnswerFileDialogs(std::deque<TOpenFileAnswer> answers, std::ostream& out) {
    // Files are expanded once, here, against the current folder of that moment, not when the
    // dialog opens.
    for (TOpenFileAnswer& answer : answers)
        if (!answer.Cancel)
            answer.File = rtl::ExpandFileName(answer.File);
    auto left = std::make_shared<std::deque<TOpenFileAnswer>>(std::move(answers));
    os::SetFileDialogProvider([left, &out](const os::TFileDialogRequest& request) {
        os::TFileDialogAnswer answer;
        // Save dialogs take nothing from the queue and keep the answer's defaults, as do open
        // dialogs once the queue is empty.
        if (!request.Save && !left->empty()) {
            if (!left->front().Cancel) {
                answer.Accepted = true;
                answer.Files = {left->front().File};
            }
            left->pop_front();
        }
        out << (request.Save ? "Save dialog \"" : "Open dialog \"") << request.Title << "\": "
            << (answer.Accepted ? answer.Files.front() : std::string("[cancel]")) << '\n';
        return answer;
    });
}

namespace {

// A window that waits for a person: a visible, enabled top-level window that is not the host's
// main window (the host's other windows are its children; gorvik-host shows none of its own).
bool WaitsForSomebody(os::HWND window, os::HWND mainWindow) {
    // Comparing the root ancestor with the window itself keeps top-level windows only. Disabled
    // ones are skipped, such as a window held off by a modal box above it.
    return window && window != mainWindow && os::GetAncestor(window, os::GA_ROOT) == window &&
           os::IsWindowVisible(window) && os::IsWindowEnabled(window);
}

struct TWaitingWindow {
    os::HWND MainWindow;
    os::HWND Found = nullptr;
};

// Returning FALSE stops EnumWindows at the first match, which is the topmost one because top-level
// windows are enumerated top first.
os::BOOL FindWaitingWindow(os::HWND window, os::LPARAM param) {
    auto& search = *reinterpret_cast<TWaitingWindow*>(param);
    if (!WaitsForSomebody(window, search.MainWindow))
        return os::TRUE;
    search.Found = window;
    return os::FALSE;
}

std::string WindowCaption(os::HWND window) {
    // The buffer has room for the terminator; the caption is then cut to the count actually
    // copied, and a negative count becomes an empty caption.
    std::string caption(static_cast<size_t>(std::max(os::GetWindowTextLength(window), 0)) + 1, '\0');
    caption.resize(static_cast<size_t>(std::max(os::GetWindowText(window, caption.data(), static_cast<int>(caption.size())), 0)));
    return caption;
}

} // namespace

TModalWindowCloser::TModalWindowCloser(os::HWND mainWindow, std::ostream& out)
    : FMainWindow(mainWindow), FOut(out), FSource([this] { return OnIdle(); }) {}

bool TModalWindowCloser::OnIdle() {
    // The active window first; else the topmost one that waits.
    os::HWND waiting = os::GetActiveWindow();
    // An active window that does not wait, such as the main window itself, falls back to a search
    // of all top-level windows.
    if (!WaitsForSomebody(waiting, FMainWindow)) {
        TWaitingWindow search{FMainWindow};
        os::EnumWindows(&FindWaitingWindow, reinterpret_cast<os::LPARAM>(&search));
        waiting = search.Found;
    }
    if (!waiting) {
        // Forgetting the last closed window means one that reappears later gets a fresh WM_CLOSE.
        FClosed = nullptr;
        return false;
    }
    // Closing takes two idle turns: WM_CLOSE is posted on the first, and if the same window still
    // waits on the next, the message loop is asked to quit. A dialog that ignores WM_CLOSE thus
    // logs "[closed]" and then "[still open]".
    if (waiting == FClosed) {
        FOut << "Form \"" << WindowCaption(waiting) << "\" [still open]\n";
        FClosed = nullptr;
        os::PostQuitMessage(0);
        return true;
    }
    FOut << "Form \"" << WindowCaption(waiting) << "\" [closed]\n";
    FClosed = waiting;
    os::PostMessage(waiting, os::WM_CLOSE, 0, 0);
    return true;
}

// ---- Pictures -------------------------------------------------------------------------------

std::string PictureFileName(std::string_view caption) {
    // A run of other characters becomes one '-' between kept ones, and leading or trailing runs
    // are dropped. "Board: Main (2)" gives "Board-Main-2.png"; a caption with nothing kept gives
    // "form.png".
    std::string name;
    bool gap = false;
    for (const char c : caption) {
        // A '.' is kept only after a kept character, so a name never starts with a dot.
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || (c == '.' && !name.empty());
        if (!kept) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '-';
        gap = false;
        name += c;
    }
    return (name.empty() ? std::string("form") : name) + ".png";
}

namespace {

// A form that is on the screen: a visible top-level window with a caption bar.
bool IsShownForm(os::HWND window, os::HWND mainWindow) {
    // Unlike WaitsForSomebody, disabled forms count too; both WS_CAPTION bits must be set.
    const auto style = static_cast<os::DWORD>(os::GetWindowLongPtr(window, os::GWL_STYLE));
    return window != mainWindow && os::GetAncestor(window, os::GA_ROOT) == window &&
           os::IsWindowVisible(window) && (style & os::WS_CAPTION) == os::WS_CAPTION;
}

struct TShownForms {
    os::HWND MainWindow;
    std::vector<os::HWND> Found;
};

// Returning TRUE lets EnumWindows visit every top-level window.
os::BOOL CollectShownForm(os::HWND window, os::LPARAM param) {
    auto& search = *reinterpret_cast<TShownForms*>(param);
    if (IsShownForm(window, search.MainWindow))
        search.Found.push_back(window);
    return os::TRUE;
}

} // namespace

TFormPictures::TFormPictures(os::HWND mainWindow, std::string folder, std::ostream& out)
    : FMainWindow(mainWindow), FFolder(rtl::IncludeTrailingPathDelimiter(std::move(folder))), FOut(out),
      FSource([this] { return OnIdle(); }) {}

bool TFormPictures::OnIdle() {
    TShownForms search{FMainWindow, {}};
    os::EnumWindows(&CollectShownForm, reinterpret_cast<os::LPARAM>(&search));
    std::set<os::HWND> shown(search.Found.begin(), search.Found.end());
    // Front to back as the screen stacks them, so that the forms are named in the order they came.
    for (auto it = search.Found.rbegin(); it != search.Found.rend(); ++it)
        if (!FShown.count(*it))
            Picture(*it);
    // The set is replaced rather than extended, so a form that closes and later shows again under
    // the same handle is pictured again.
    FShown = std::move(shown);
    return false; // nothing queued: whoever answers the form still gets the turn
}

void TFormPictures::Picture(os::HWND window) {
    const std::string caption = WindowCaption(window);
    const std::string base = PictureFileName(caption);
    std::string name = base;
    // Names are kept upper case to compare them ignoring case: a second "Form.png" becomes
    // "Form-2.png", a third "Form-3.png".
    for (int n = 2; FNames.count(rtl::UpperCase(name)); ++n)
        name = rtl::ChangeFileExt(base, "") + "-" + std::to_string(n) + ".png";
    FNames.insert(rtl::UpperCase(name));
    const std::string file = FFolder + name;
    // Everything of the form is painted before its picture is taken.
    os::RedrawWindow(window, nullptr, nullptr, os::RDW_UPDATENOW | os::RDW_ALLCHILDREN);
    std::string error;
    // The folder is made on each picture; a failure is gathered in FErrors and never thrown.
    if (!rtl::ForceDirectories(rtl::ExcludeTrailingPathDelimiter(FFolder)))
        error = "the folder cannot be made";
    else if (os::screen::WriteWindowPng(window, file, &error))
        FOut << "Picture \"" << caption << "\": " << file << '\n';
    if (!error.empty())
        FErrors.push_back("the picture \"" + file + "\" of the form \"" + caption + "\" cannot be written: " + error);
}

TShownScreen::TShownScreen(THost& host)
    : FMainWindow(host.Windows().MainWindow()), FHide(!os::IsWindowVisible(FMainWindow)) {
    if (FHide)
        os::ShowWindow(FMainWindow, os::SW_SHOWNOACTIVATE);
    // What was shown or uncovered paints before anybody looks.
    host.PumpMessages();
}

TShownScreen::~TShownScreen() {
    // Hidden again only when this object showed it and the window still exists. As a destructor it
    // runs on every return path of WriteScreenshot.
    if (FHide && os::IsWindow(FMainWindow))
        os::ShowWindow(FMainWindow, os::SW_HIDE);
}

bool WriteScreenshot(THost& host, const std::string& file, const std::string& name, std::string& error) {
    const TShownScreen screen(host);
    os::HWND frame = nullptr;
    // An empty name captures the whole screen.
    if (!name.empty()) {
        std::vector<std::string> shown;
        frame = FindShownFrame(host, name, shown);
        if (!frame) {
            error = "no panel or view \"" + name + "\" is shown";
            // The message lists what is shown, e.g. no panel or view "X" is shown; shown:
            // "Messages" "Board.PcbDoc".
            if (!shown.empty()) {
                error += "; shown:";
                for (const std::string& other : shown)
                    error += " \"" + other + "\"";
            }
            return false;
        }
        os::BringWindowToTop(frame);
        // What the frame uncovered paints before the picture is taken.
        host.PumpMessages();
    }
    std::string written;
    // The frame is captured on its own, after being raised above the other windows.
    const bool ok = frame ? os::screen::WriteWindowPng(frame, file, &written)
                          : os::screen::WriteScreenPng(file, &written);
    if (!ok)
        error = "the screenshot \"" + file + "\" cannot be written: " + written;
    return ok;
}

} // namespace host
