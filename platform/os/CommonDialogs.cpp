// The open-file and save-file dialogs: the request recorded, answered by a provider or by the
// user in a modal window, the answer checked and written into the caller's record.
#include "os/CommonDialogs.h"

#include "os/Context_Internal.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/text/Text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

namespace os {

namespace {

namespace fs = std::filesystem;

// Holds the installed provider and the log of requests. Both are guarded by Lock, since dialogs
// and the provider calls may come from any thread.
struct TFileDialogState {
    std::mutex Lock;
    TFileDialogProvider Provider;
    std::vector<TFileDialogRequest> Log;
};

// Each context has its own instance, so the providers and logs of different contexts do not mix.
TFileDialogState& State() { return CurrentContext().Extension<TFileDialogState>(); }

// thread_local, so CommDlgExtendedError reports only the calling thread's last dialog.
thread_local DWORD tLastError = 0;

// ---- Patterns ------------------------------------------------------------------------------------

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Letter case is ignored, as the file dialogs of the system ignore it.
bool Matches(const char* pattern, const char* name) {
    // A recursive glob. '*' first tries to match nothing, then swallows one character of the name
    // and tries again; '?' takes any one character. For example, "*.TXT" against "a.txt": the '*'
    // swallows "a", then ".txt" matches letter by letter with case ignored.
    if (*pattern == '\0')
        return *name == '\0';
    if (*pattern == '*')
        return Matches(pattern + 1, name) || (*name && Matches(pattern, name + 1));
    if (*name == '\0')
        return false;
    return (*pattern == '?' || Lower(*pattern) == Lower(*name)) && Matches(pattern + 1, name + 1);
}

// Splits a list such as "*.bin; *.hex" at each ';' and trims leading spaces from each piece. Empty
// pieces match nothing. "*.*" is taken to match every name, including names without a dot, which
// Matches alone would reject.
bool MatchesAny(const std::string& patterns, const std::string& name) {
    size_t start = 0;
    // The <= lets the piece after the last ';' be tested, or the whole string when there is no
    // ';'. start then passes the size and the loop ends.
    while (start <= patterns.size()) {
        // When no ';' is left, find returns npos, and min turns that into the end of the string.
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        std::string one = patterns.substr(start, end - start);
        one.erase(0, one.find_first_not_of(' '));
        if (!one.empty() && (one == "*.*" ? true : Matches(one.c_str(), name.c_str())))
            return true;
        start = end + 1;
    }
    return false;
}

// Takes two strings per step. A description with no pattern list after it is dropped. A null
// filter gives an empty list.
std::vector<std::pair<std::string, std::string>> ParseFilters(const char* filter) {
    std::vector<std::pair<std::string, std::string>> out;
    while (filter && *filter) {
        std::string description = filter;
        // Skips the description and the zero that ends it.
        filter += description.size() + 1;
        if (!*filter)
            break;
        std::string patterns = filter;
        filter += patterns.size() + 1;
        out.emplace_back(std::move(description), std::move(patterns));
    }
    return out;
}

// ---- The window ------------------------------------------------------------------------------------

constexpr const char* kDialogClass = "#FileDialog";
// The layout is in client pixels: the dialog is 420 wide, with a list of 12 rows of 16 pixels and
// 10-pixel margins.
constexpr int kWidth = 420;
constexpr int kRowHeight = 16;
constexpr int kRows = 12;
constexpr int kMargin = 10;

struct TEntry {
    std::string Name;
    bool Folder = false;
};

// The state of one shown dialog. It lives on RunDialog's stack and DialogProc reaches it through
// GWLP_USERDATA. Selected is -1 for no selection, Top is the first visible entry, and Name holds
// the typed UTF-8 text.
struct TDialog {
    TFileDialogRequest Request;
    std::string Folder;
    std::vector<TEntry> Entries;
    int Selected = -1;
    int Top = 0;
    std::string Name;
    bool Done = false;
    TFileDialogAnswer Answer;
    DWORD LastClickTime = 0;
    int LastClickRow = -1;
};

// Returns null before RunDialog stores the pointer and after it clears it; DialogProc then falls
// back to DefWindowProc.
TDialog* DialogOf(HWND window) { return reinterpret_cast<TDialog*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

// The list starts 20 pixels below the top margin, leaving a line for the folder path. Its height
// is 12 × 16 plus 4 for the sunken edge, giving {10, 30, 410, 226}.
RECT ListRect() { return RECT{kMargin, kMargin + 20, kWidth - kMargin, kMargin + 20 + kRows * kRowHeight + 4}; }
RECT NameRect() {
    const RECT list = ListRect();
    // The box starts 70 pixels past the margin to make room for the "File name:" label, giving
    // {80, 236, 410, 258}.
    return RECT{kMargin + 70, list.bottom + 10, kWidth - kMargin, list.bottom + 32};
}
RECT OkRect() {
    const RECT name = NameRect();
    // Gives {250, 270, 325, 293}; Cancel then sits 10 pixels to its right at {335, 270, 410, 293}.
    return RECT{kWidth - kMargin - 160, name.bottom + 12, kWidth - kMargin - 85, name.bottom + 35};
}
RECT CancelRect() {
    const RECT ok = OkRect();
    return RECT{ok.right + 10, ok.top, ok.right + 85, ok.bottom};
}

void Load(TDialog& dialog) {
    dialog.Entries.clear();
    dialog.Selected = -1;
    dialog.Top = 0;
    // FilterIndex is 1-based and clamped into range, so 0, or 5 with only 2 filters, still picks a
    // filter. With no filters, every file is shown.
    const std::string patterns = dialog.Request.Filters.empty()
                                     ? "*"
                                     : dialog.Request.Filters[static_cast<size_t>(std::clamp<int>(
                                                                  dialog.Request.FilterIndex - 1, 0,
                                                                  static_cast<int>(dialog.Request.Filters.size()) - 1))]
                                           .second;
    std::error_code ec;
    std::vector<TEntry> folders, files;
    // With the error_code overload, a missing or unreadable folder gives an empty listing instead
    // of throwing. Folders are always listed; files only when they match the patterns.
    for (const fs::directory_entry& entry : fs::directory_iterator(dialog.Folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory(ec))
            folders.push_back({name, true});
        else if (MatchesAny(patterns, name))
            files.push_back({name, false});
    }
    auto byName = [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // ".." is offered unless the folder is a root or has no parent part: "/home/x" gets it, "/"
    // does not.
    if (fs::path(dialog.Folder).has_parent_path() && fs::path(dialog.Folder) != fs::path(dialog.Folder).root_path())
        dialog.Entries.push_back({"..", true});
    // The order is "..", then folders, then files, each group sorted by byte order, so upper-case
    // names come before lower-case ones.
    dialog.Entries.insert(dialog.Entries.end(), folders.begin(), folders.end());
    dialog.Entries.insert(dialog.Entries.end(), files.begin(), files.end());
}

void Paint(HWND window, HDC hdc, const TDialog& dialog) {
    NONCLIENTMETRICSW metrics;
    // The font is built from the system message font on every paint. It is deleted at the end,
    // after the old object is selected back.
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    HGDIOBJ old = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    RECT folder{kMargin, kMargin, kWidth - kMargin, kMargin + 18};
    DrawTextA(hdc, dialog.Folder.c_str(), -1, &folder, DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
    RECT list = ListRect();
    DrawEdge(hdc, &list, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &list, GetSysColorBrush(COLOR_WINDOW));
    // Only the rows from Top onward that fit in the 12 visible rows are drawn. Drawing stops early
    // when the entries run out.
    for (int row = 0; row < kRows; ++row) {
        const int index = dialog.Top + row;
        if (index >= static_cast<int>(dialog.Entries.size()))
            break;
        RECT r{list.left, list.top + row * kRowHeight, list.right, list.top + (row + 1) * kRowHeight};
        const bool selected = index == dialog.Selected;
        if (selected)
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        const TEntry& entry = dialog.Entries[static_cast<size_t>(index)];
        // Folders are shown in brackets to tell them apart from files.
        const std::string text = entry.Folder ? "[" + entry.Name + "]" : entry.Name;
        r.left += 3;
        DrawTextA(hdc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    RECT label{kMargin, NameRect().top, NameRect().left - 4, NameRect().bottom};
    DrawTextA(hdc, "File name:", -1, &label, DT_SINGLELINE | DT_VCENTER);
    RECT name = NameRect();
    DrawEdge(hdc, &name, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    FillRect(hdc, &name, GetSysColorBrush(COLOR_WINDOW));
    name.left += 3;
    // The appended '|' serves as a fixed caret at the end of the typed name.
    DrawTextA(hdc, (dialog.Name + "|").c_str(), -1, &name, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // These labels are drawn without DT_NOPREFIX, so the '&' underlines the next letter instead of
    // showing.
    for (const auto& [r, text] : {std::pair{OkRect(), dialog.Request.Save ? "&Save" : "&Open"},
                                  std::pair{CancelRect(), "Cancel"}}) {
        RECT button = r;
        DrawFrameControl(hdc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
        DrawTextA(hdc, text, -1, &button, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    SelectObject(hdc, old);
    DeleteObject(font);
    (void)window;
}

// Goes into a folder, or takes the file: true when the dialog ends.
bool Accept(HWND window, TDialog& dialog) {
    // The name may be absolute or relative to the shown folder. An empty name does nothing.
    std::string name = dialog.Name;
    if (name.empty())
        return false;
    fs::path path = fs::path(name).is_absolute() ? fs::path(name) : fs::path(dialog.Folder) / name;
    std::error_code ec;
    // A folder name navigates into it: weakly_canonical resolves ".." as far as the path exists,
    // the name box is cleared and the listing reloads. Any other name, existing or not, becomes
    // the answer; Ask checks existence afterwards.
    if (fs::is_directory(path, ec)) {
        dialog.Folder = fs::weakly_canonical(path, ec).string();
        dialog.Name.clear();
        Load(dialog);
        InvalidateRect(window, nullptr, TRUE);
        return false;
    }
    dialog.Answer.Accepted = true;
    // lexically_normal removes "." and ".." from the path as text, without touching the disk.
    dialog.Answer.Files = {path.lexically_normal().string()};
    dialog.Done = true;
    return true;
}

void Select(HWND window, TDialog& dialog, int index) {
    if (dialog.Entries.empty())
        return;
    // Clamping keeps the arrow keys at the first or last entry. Top then scrolls just far enough
    // to show the selection: with Top 0, selecting 12 sets Top to 1.
    index = std::clamp<int>(index, 0, static_cast<int>(dialog.Entries.size()) - 1);
    dialog.Selected = index;
    if (index < dialog.Top)
        dialog.Top = index;
    if (index >= dialog.Top + kRows)
        dialog.Top = index - kRows + 1;
    // Selecting copies the entry's name into the name box, so Enter then opens that folder or
    // takes that file.
    dialog.Name = dialog.Entries[static_cast<size_t>(index)].Name;
    InvalidateRect(window, nullptr, FALSE);
}

LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TDialog* dialog = DialogOf(window);
    if (!dialog)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(window, &paint);
        Paint(window, hdc, *dialog);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CHAR:
        // Printable ASCII is appended as is. Control characters other than backspace are ignored.
        if (wParam >= 0x20 && wParam < 0x7F) {
            dialog->Name += static_cast<char>(wParam);
        } else if (wParam >= 0x80) {
            // Other characters join the name as UTF-8.
            const auto c = static_cast<char16_t>(wParam);
            // Characters from U+0080 to U+07FF take two bytes and higher ones take three. For
            // example, U+00E9 becomes 0xC3 0xA9.
            if (c < 0x800) {
                dialog->Name += static_cast<char>(0xC0 | (c >> 6));
            } else {
                dialog->Name += static_cast<char>(0xE0 | (c >> 12));
                dialog->Name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            dialog->Name += static_cast<char>(0x80 | (c & 0x3F));
        } else if (wParam == u'\b' && !dialog->Name.empty()) {
            // Continuation bytes have the form 10xxxxxx, so popping goes on until the lead byte is
            // gone. One backspace thus removes one whole character.
            do
                dialog->Name.pop_back();
            while (!dialog->Name.empty() && (static_cast<unsigned char>(dialog->Name.back()) & 0xC0) == 0x80);
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        // The result of Accept is not needed here, because Accept sets Done itself when the dialog
        // ends.
        case VK_RETURN: Accept(window, *dialog); return 0;
        case VK_ESCAPE: dialog->Done = true; return 0;
        case VK_UP: Select(window, *dialog, dialog->Selected - 1); return 0;
        case VK_DOWN: Select(window, *dialog, dialog->Selected + 1); return 0;
        default: return 0;
        }
    case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT list = ListRect(), ok = OkRect(), cancel = CancelRect();
        if (PtInRect(&ok, p)) {
            Accept(window, *dialog);
        } else if (PtInRect(&cancel, p)) {
            dialog->Done = true;
        } else if (PtInRect(&list, p)) {
            // The 2 pixels of the sunken edge are skipped. For example, y 50 with list.top 30
            // gives row 1.
            const int row = (p.y - list.top - 2) / kRowHeight;
            const int index = dialog->Top + row;
            // GetMessageTime returns a signed LONG; a negative value is treated as 0.
            const DWORD now = GetMessageTime() >= 0 ? static_cast<DWORD>(GetMessageTime()) : 0;
            // A second click on the same row within the system double-click time counts as a
            // double click. The unsigned subtraction still works when the tick count wraps.
            const bool twice = row == dialog->LastClickRow && now - dialog->LastClickTime <= GetDoubleClickTime();
            dialog->LastClickRow = row;
            dialog->LastClickTime = now;
            // Clicks below the last entry only record the click time.
            if (index < static_cast<int>(dialog->Entries.size())) {
                Select(window, *dialog, index);
                if (twice) {
                    // Resetting the row keeps a third quick click from counting as another double
                    // click.
                    dialog->LastClickRow = -1;
                    Accept(window, *dialog);
                }
            }
        }
        return 0;
    }
    // Closing the window cancels like Escape: Done is set and Answer stays not accepted.
    case WM_CLOSE: dialog->Done = true; return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// The hook's child window inside the dialog: an empty, invisible child.
constexpr const char* kHookChildClass = "GorvikFileDialogHookChild";

// The hook receives a zero-sized, invisible child of the dialog; its class is registered the first
// time. WM_INITDIALOG and CDN_INITDONE are both sent before RunDialog shows the window. The hook's
// return values are not used.
void CallDialogHook(HWND window, OPENFILENAME* ofn) {
    WNDCLASS existing;
    if (!GetClassInfo(nullptr, kHookChildClass, &existing)) {
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = kHookChildClass;
        RegisterClass(&windowClass);
    }
    HWND child = CreateWindowEx(0, kHookChildClass, "", WS_CHILD, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
    if (!child)
        return;
    ofn->lpfnHook(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));
    OFNOTIFY notify;
    notify.hdr.hwndFrom = window;
    notify.hdr.code = CDN_INITDONE;
    notify.lpOFN = ofn;
    notify.pszFile = ofn->lpstrFile;
    ofn->lpfnHook(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// Runs a modal message loop on the calling thread until the dialog is done. If the window cannot
// be created, a not-accepted answer is returned, which Ask treats as a cancel.
TFileDialogAnswer RunDialog(const TFileDialogRequest& request, OPENFILENAME* ofn) {
    WNDCLASS existing;
    if (!GetClassInfo(nullptr, kDialogClass, &existing)) {
        WNDCLASS windowClass;
        windowClass.lpfnWndProc = DialogProc;
        windowClass.lpszClassName = kDialogClass;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&windowClass);
    }
    TDialog dialog;
    dialog.Request = request;
    std::error_code ec;
    // Without an initial folder, the dialog starts in the current working directory.
    dialog.Folder = request.InitialFolder.empty() ? fs::current_path(ec).string() : request.InitialFolder;
    dialog.Name = request.FileName;
    Load(dialog);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    RECT outer{0, 0, kWidth, CancelRect().bottom + kMargin};
    AdjustWindowRectEx(&outer, style, FALSE, WS_EX_DLGMODALFRAME);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    // A stale owner handle is dropped. A live one is replaced by its top-level ancestor, so
    // disabling it blocks the whole owner window.
    HWND owner = request.Owner && IsWindow(request.Owner) ? GetAncestor(request.Owner, GA_ROOT) : nullptr;
    MONITORINFO monitor;
    GetMonitorInfo(owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
                   &monitor);
    const RECT work = monitor.rcWork;
    // The dialog is centred on the work area of the owner's monitor, or of the primary monitor
    // when there is no owner.
    HWND window = CreateWindowEx(WS_EX_DLGMODALFRAME, kDialogClass, request.Title.c_str(), style,
                                 (work.left + work.right - width) / 2, (work.top + work.bottom - height) / 2, width,
                                 height, owner, nullptr, nullptr, nullptr);
    if (!window)
        return {};
    // This points at the stack-local dialog, so it is cleared below before the window is destroyed
    // and before RunDialog returns.
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dialog));
    if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
        CallDialogHook(window, ofn);
    // The owner is re-enabled only if this call disabled it, so an owner that was already disabled
    // stays disabled.
    const bool disable = owner && IsWindowEnabled(owner);
    if (disable)
        EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    MSG msg;
    // The loop ends when the window procedure sets Done or when the window is destroyed elsewhere.
    while (!dialog.Done && IsWindow(window)) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // A return of 0 means WM_QUIT was taken. It is posted again so that the caller's own
            // message loop still sees it. A return of -1 just ends the loop.
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (disable)
        EnableWindow(owner, TRUE);
    if (IsWindow(window)) {
        SetWindowLongPtr(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    return dialog.Answer;
}

// ---- The calls ---------------------------------------------------------------------------------------

BOOL Fail(DWORD error) {
    tLastError = error;
    return FALSE;
}

BOOL Ask(OPENFILENAME* ofn, bool save) {
    tLastError = 0;
    // Without an output buffer there is nowhere to write the answer, so the call fails before
    // anything is logged or shown.
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return Fail(CDERR_DIALOGFAILURE);
    TFileDialogRequest request;
    request.Save = save;
    request.Owner = ofn->hwndOwner;
    request.Title = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    request.Filters = ParseFilters(ofn->lpstrFilter);
    // An nFilterIndex of 0 becomes 1, the first filter.
    request.FilterIndex = ofn->nFilterIndex ? static_cast<int>(ofn->nFilterIndex) : 1;
    request.InitialFolder = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    // strnlen bounds the read by nMaxFile, so a buffer without a terminating zero is not read past
    // its end.
    request.FileName = std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.DefaultExtension = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    request.Flags = ofn->Flags;
    TFileDialogProvider provider;
    {
        TFileDialogState& state = State();
        std::lock_guard lock(state.Lock);
        // Every request is logged, including those that fail later. The provider is copied out and
        // called after the lock is released, so it can itself call SetFileDialogProvider or the
        // log functions without deadlocking.
        state.Log.push_back(request);
        provider = state.Provider;
    }
    TFileDialogAnswer answer;
    if (provider)
        answer = provider(request);
    else if (input::CanAnyoneAnswer())
        answer = RunDialog(request, ofn);
    else
        return Fail(CDERR_DIALOGFAILURE);
    // A cancel returns FALSE with the error still 0, as reset above.
    if (!answer.Accepted || answer.Files.empty())
        return FALSE;
    for (std::string& file : answer.Files) {
        // A name without an extension gets the default one: "report" with "txt" becomes
        // "report.txt", while "archive.tar" is left as is.
        if (!request.DefaultExtension.empty() && fs::path(file).extension().empty())
            file += "." + request.DefaultExtension;
        std::error_code ec;
        if ((ofn->Flags & OFN_FILEMUSTEXIST) && !fs::exists(file, ec))
            return Fail(FNERR_INVALIDFILENAME);
        if ((ofn->Flags & OFN_PATHMUSTEXIST) && !fs::is_directory(fs::path(file).parent_path(), ec))
            return Fail(FNERR_INVALIDFILENAME);
    }
    // Only the first file is checked for overwriting. Answering No, or anything other than Yes,
    // returns FALSE with error 0.
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT)) {
        std::error_code ec;
        const std::string& file = answer.Files.front();
        if (fs::exists(file, ec) &&
            MessageBox(ofn->hwndOwner, (fs::path(file).filename().string() + " already exists.\nDo you want to replace it?").c_str(),
                       request.Title.c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
            return FALSE;
    }
    // The answer, in the form the caller asked for.
    std::string out;
    WORD offset = 0;
    // For /d/a.txt and /d/b.txt, this builds "/d", a zero, "a.txt", a zero, "b.txt" and a zero,
    // with the final zero added below. The offset is 3, where the first name starts.
    if ((ofn->Flags & OFN_ALLOWMULTISELECT) && answer.Files.size() > 1) {
        const std::string folder = fs::path(answer.Files.front()).parent_path().string();
        out = folder;
        out += '\0';
        offset = static_cast<WORD>(out.size());
        for (const std::string& file : answer.Files) {
            out += fs::path(file).filename().string();
            out += '\0';
        }
    } else {
        out = answer.Files.front();
        // The offset is where the file name starts: 3 for "/d/a.txt". With OFN_ALLOWMULTISELECT,
        // the extra zero makes the buffer end with two zeros.
        offset = static_cast<WORD>(out.size() - fs::path(out).filename().string().size());
        if (ofn->Flags & OFN_ALLOWMULTISELECT)
            out += '\0';
    }
    // One more byte is needed for the final zero. When the buffer has at least two bytes, the size
    // needed is written into them as a WORD, capped at 0xFFFF.
    if (out.size() + 1 > ofn->nMaxFile) {
        if (ofn->nMaxFile >= 2) {
            const auto needed = static_cast<WORD>(std::min<size_t>(out.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &needed, sizeof needed);
        }
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    std::memcpy(ofn->lpstrFile, out.data(), out.size());
    ofn->lpstrFile[out.size()] = '\0';
    ofn->nFileOffset = offset;
    const std::string first = answer.Files.front();
    // The extension starts after the last dot only when that dot comes after the last '/'. For
    // "/d/a.txt" this gives 5. With more than one file the value is 0.
    const size_t dot = first.find_last_of('.');
    const size_t slash = first.find_last_of('/');
    ofn->nFileExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) && answer.Files.size() == 1
            ? static_cast<WORD>(dot + 1)
            : 0;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
        const std::string title = fs::path(first).filename().string();
        // The title is cut to fit nMaxFileTitle, leaving room for the zero.
        const size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = '\0';
    }
    // A filter index of 0 in the answer leaves the caller's nFilterIndex unchanged; the shown
    // window never sets one.
    if (answer.FilterIndex > 0)
        ofn->nFilterIndex = static_cast<DWORD>(answer.FilterIndex);
    return TRUE;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME* dialog) { return Ask(dialog, false); }

BOOL GetSaveFileName(OPENFILENAME* dialog) { return Ask(dialog, true); }

DWORD CommDlgExtendedError() { return tLastError; }

TFileDialogProvider SetFileDialogProvider(TFileDialogProvider provider) {
    TFileDialogState& state = State();
    std::lock_guard lock(state.Lock);
    // The swap installs the new provider and hands the old one back in the same variable.
    std::swap(state.Provider, provider);
    return provider;
}

std::vector<TFileDialogRequest> GetFileDialogLog() {
    TFileDialogState& state = State();
    std::lock_guard lock(state.Lock);
    // Returns a copy taken under the lock.
    return state.Log;
}

void ClearFileDialogLog() {
    TFileDialogState& state = State();
    std::lock_guard lock(state.Lock);
    state.Log.clear();
}

TFileDialogProvider ScriptedFileDialogAnswers(std::deque<TFileDialogAnswer> answers) {
    // The queue is shared through a pointer, so every copy of the returned function, including the
    // copy Ask takes from the state, uses up the same answers. Once the queue is empty, the
    // default answer is not accepted, and the dialog is cancelled.
    auto remaining = std::make_shared<std::deque<TFileDialogAnswer>>(std::move(answers));
    return [remaining](const TFileDialogRequest&) {
        if (remaining->empty())
            return TFileDialogAnswer{};
        TFileDialogAnswer answer = remaining->front();
        remaining->pop_front();
        return answer;
    };
}

} // namespace os
