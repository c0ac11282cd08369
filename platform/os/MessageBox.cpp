// The message box: every box is recorded; a provider answers when one is installed, otherwise the
// box shows as a modal window on the screen (caption, icon, text, buttons, an optional check box)
// while somebody at the screen can answer it, and its answer is the button that closed it.
#include "os/MessageBox.h"

#include "os/Context_Internal.h"
#include "os/Input.h"
#include "os/LastError.h"
#include "os/OsContext.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/text/Text.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace os {

namespace {

// The provider and the record of one context.
struct TMessageBoxState {
    // Guards Provider and Log, and is held only to copy or swap them, never while a provider
    // answers or a box runs.
    std::mutex Lock;
    TMessageBoxProvider Provider;
    // Each request given to Ask, in arrival order, whether a provider answered it, a window showed
    // it or it was refused; kept until ClearMessageBoxLog.
    std::vector<TMessageBoxRequest> Log;
};

TMessageBoxState& State() { return CurrentContext().Extension<TMessageBoxState>(); }

constexpr const char* kBoxClass = "#MessageBox";
constexpr const char* kBoxNoCloseClass = "#MessageBoxNoClose";
constexpr const char* kButtonClass = "#MessageBoxButton";
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kCheckHeight = 17;
constexpr int IDHELP = 9;
constexpr WORD BN_CLICKED = 0;
// The check box's control id: BoxProc ignores WM_COMMAND with this id so toggling never closes the
// box, which needs it to differ from every button id.
constexpr int kCheckBoxId = 100;

// ---- Buttons ------------------------------------------------------------------------------------

// A push button or a check box of the box: pressed with the mouse or the space bar, it tells its
// parent with WM_COMMAND BN_CLICKED.
struct TButton {
    // True while the button is drawn sunken: the mouse is held down over it with capture, or the
    // space bar is down; losing focus or capture clears it.
    bool Pushed = false;
    // Set by MakeBox on the button at DefaultIndex; it is then framed like a focused button.
    bool Default = false;
    bool CheckBox = false;
    bool Checked = false;
};

// The TButton pointer lives in GWLP_USERDATA: null before MakeBox stores it and after
// WM_NCDESTROY, and ButtonProc then falls back to default handling.
TButton* ButtonOf(HWND window) { return reinterpret_cast<TButton*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

// Makes a new font on each call, so every caller selects it out and deletes it after use.
HFONT MessageFont() {
    NONCLIENTMETRICSW metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// Text longer than 255 characters comes back cut to fit the buffer.
std::string TextOf(HWND window) {
    char text[256];
    GetWindowText(window, text, sizeof text);
    return text;
}

void PaintButton(HWND window, HDC hdc, const TButton& button) {
    RECT r;
    GetClientRect(window, &r);
    FillRect(hdc, &r, GetSysColorBrush(COLOR_3DFACE));
    HFONT font = MessageFont();
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    const std::string text = TextOf(window);
    const bool focused = GetFocus() == window;
    if (button.CheckBox) {
        // A 13-pixel square centred vertically: with a client height of 17 it spans 2 to 15.
        RECT box{0, (r.bottom - 13) / 2, 13, (r.bottom - 13) / 2 + 13};
        DrawFrameControl(hdc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (button.Checked ? DFCS_CHECKED : 0u) |
                                                    (button.Pushed ? DFCS_PUSHED : 0u));
        // The label starts at 18, past the 13-pixel box and a gap.
        RECT label{18, 0, r.right, r.bottom};
        RECT measure = label;
        // DT_CALCRECT only measures; measure.right is where the label ends, so the focus rectangle
        // can hug the text.
        DrawTextA(hdc, text.c_str(), -1, &measure, DT_SINGLELINE | DT_CALCRECT);
        DrawTextA(hdc, text.c_str(), -1, &label, DT_SINGLELINE | DT_VCENTER);
        if (focused) {
            // From x 16 to two pixels past the label, one pixel above and below the text: client
            // height 17 and text height 13 give top 1 and bottom 16.
            RECT focus{16, (r.bottom - (measure.bottom - measure.top)) / 2 - 1, measure.right + 2,
                       (r.bottom + (measure.bottom - measure.top)) / 2 + 1};
            DrawFocusRect(hdc, &focus);
        }
    } else {
        RECT face = r;
        // A one-pixel dark frame marks the default or focused button; the face shrinks by one
        // pixel so the frame stays visible.
        if (button.Default || focused) {
            FrameRect(hdc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&face, -1, -1);
        }
        DrawFrameControl(hdc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (button.Pushed ? DFCS_PUSHED : 0u));
        RECT label = r;
        // A pushed label moves one pixel right and down so it looks pressed.
        if (button.Pushed)
            OffsetRect(&label, 1, 1);
        DrawTextA(hdc, text.c_str(), -1, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (focused) {
            RECT focus = r;
            InflateRect(&focus, -4, -4);
            DrawFocusRect(hdc, &focus);
        }
    }
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

void Click(HWND window, TButton& button) {
    // The check box flips before the parent is told, so the parent and RunBox's final read see the
    // new state.
    if (button.CheckBox)
        button.Checked = !button.Checked;
    InvalidateRect(window, nullptr, FALSE);
    // SendMessage is synchronous, so BoxProc may finish the box before Click returns; the high
    // word carries BN_CLICKED and lParam the button's window.
    SendMessage(GetParent(window), WM_COMMAND,
                MAKELPARAM(static_cast<WORD>(GetWindowLongPtr(window, GWLP_ID)), BN_CLICKED),
                reinterpret_cast<LPARAM>(window));
}

bool Inside(HWND window, LPARAM lParam) {
    RECT r;
    GetClientRect(window, &r);
    // Signed extraction matters: while captured, a pointer left of or above the button gives
    // negative coordinates, which count as outside.
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    return PtInRect(&r, p) != FALSE;
}

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TButton* button = ButtonOf(window);
    if (!button)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(window, &paint);
        PaintButton(window, hdc, *button);
        EndPaint(window, &paint);
        return 0;
    }
    // Claims the background as erased; WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Losing focus cancels a space-bar press, so a key-up that arrives later finds Pushed
        // false and does not click.
        if (message == WM_KILLFOCUS)
            button->Pushed = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Capture keeps moves and the release coming here even off the button, so dragging away
        // and releasing cancels the click.
        SetFocus(window);
        SetCapture(window);
        button->Pushed = true;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE:
        // While captured, Pushed follows the pointer: leaving the button raises it, coming back
        // sinks it again.
        if (GetCapture() == window && button->Pushed != Inside(window, lParam)) {
            button->Pushed = !button->Pushed;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window) {
            // The release counts as a click only over the button, and the position is read before
            // capture is given up.
            const bool click = Inside(window, lParam);
            ReleaseCapture();
            button->Pushed = false;
            InvalidateRect(window, nullptr, FALSE);
            if (click)
                Click(window, *button);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-press raises the button without clicking.
        if (button->Pushed) {
            button->Pushed = false;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        // Auto-repeat sends more key-downs; the Pushed test makes only the first one count, and
        // key-up clicks only after a press that started here.
        if (wParam == static_cast<WPARAM>(VK_SPACE) && !button->Pushed) {
            button->Pushed = true;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == static_cast<WPARAM>(VK_SPACE) && button->Pushed) {
            button->Pushed = false;
            Click(window, *button);
        }
        return 0;
    // Clears the pointer so late messages go to DefWindowProc; the TButton itself is owned by
    // TBox::ButtonStates.
    case WM_NCDESTROY: SetWindowLongPtr(window, GWLP_USERDATA, 0); return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- The box --------------------------------------------------------------------------------------

struct TBox {
    // Layout and painting read the owner, type, text, caption and check box text from this copy.
    TMessageBoxRequest Request;
    std::vector<int> Buttons; // ids, left to right
    // Index for index with Buttons; the check box is not in it.
    std::vector<HWND> ButtonWindows;
    // Owns the TButton each child window points to, so it must outlive the windows; RunBox
    // destroys the window before the TBox goes.
    std::vector<std::unique_ptr<TButton>> ButtonStates;
    // Null when the request has no check box text.
    HWND CheckBox = nullptr;
    // Index into Buttons and ButtonWindows; MakeBox keeps it in range.
    int DefaultIndex = 0;
    int Escape = 0; // the answer of Escape and of the close button; 0: neither closes the box
    // Client coordinates of the text, set by MakeBox and used by PaintBox.
    RECT TextRect;
    // One of the four handled MB_ICON values, or 0 for no icon.
    UINT Icon = 0;
    // The id of the button that finished the box; stays 0 when the loop ends without an answer.
    int Result = 0;
    bool Done = false;
};

// The box window keeps its TBox pointer in GWLP_USERDATA, like the buttons; null before MakeBox
// stores it and after RunBox clears it.
TBox* BoxOf(HWND window) { return reinterpret_cast<TBox*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

struct TButtonInfo {
    int Id;
    const char* Text;
};

// Only the type-mask bits choose the set; MB_OK and any unknown value give a lone OK.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Every id not listed, IDHELP among them, reads "Help"; an ampersand marks the letter that presses
// the button.
const char* ButtonText(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "Help";
    }
}

// The letter that presses a button (its accelerator), 0 when it has none.
char Mnemonic(int id) {
    // Takes the letter after the first ampersand, upper-cased so it matches a virtual-key code:
    // "&Yes" gives 'Y', while OK, Cancel and Help give 0.
    const char* text = ButtonText(id);
    for (const char* c = text; *c; ++c)
        if (*c == '&' && c[1])
            return static_cast<char>(c[1] >= 'a' && c[1] <= 'z' ? c[1] - 'a' + 'A' : c[1]);
    return 0;
}

void DrawIcon(HDC hdc, UINT icon) {
    // A 32-pixel square at the top-left margin, from (12, 12) to (44, 44).
    const RECT box{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(hdc, outline);
    COLORREF fill = RGB(255, 255, 255);
    const char* mark = "";
    COLORREF markColor = RGB(255, 255, 255);
    // MB_ICONASTERISK and any other value fall to the default: a blue circle with "i".
    switch (icon) {
    case MB_ICONHAND:
        fill = RGB(255, 0, 0);
        mark = "X";
        break;
    case MB_ICONQUESTION:
        fill = RGB(0, 0, 255);
        mark = "?";
        break;
    case MB_ICONEXCLAMATION:
        fill = RGB(255, 255, 0);
        mark = "!";
        markColor = RGB(0, 0, 0);
        break;
    default:
        fill = RGB(0, 0, 255);
        mark = "i";
        break;
    }
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // Apex at the top centre and base along the bottom, one pixel in from the right and bottom
    // edges.
    if (icon == MB_ICONEXCLAMATION) {
        const POINT triangle[3] = {{box.left + kIconSize / 2, box.top}, {box.right - 1, box.bottom - 1},
                                   {box.left, box.bottom - 1}};
        Polygon(hdc, triangle, 3);
    } else {
        Ellipse(hdc, box.left, box.top, box.right, box.bottom);
    }
    LOGFONTW bold;
    // A negative height asks for a character height of 20 pixels; 700 is bold.
    bold.lfHeight = -20;
    bold.lfWeight = 700;
    const char16_t face[] = u"Tahoma";
    // Copies the terminating null too, so the face name is ended.
    std::copy(std::begin(face), std::end(face), bold.lfFaceName);
    HFONT font = CreateFontIndirectW(&bold);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, markColor);
    RECT inner = box;
    // Moves the "!" six pixels down into the triangle's wider lower part.
    if (icon == MB_ICONEXCLAMATION)
        inner.top += 6;
    DrawTextA(hdc, mark, -1, &inner, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    // The originals go back into the DC before the created objects are deleted.
    SelectObject(hdc, oldFont);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(font);
    DeleteObject(brush);
    DeleteObject(outline);
}

void PaintBox(HDC hdc, const TBox& box) {
    if (box.Icon)
        DrawIcon(hdc, box.Icon);
    HFONT font = MessageFont();
    HGDIOBJ oldFont = SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text = box.TextRect;
    // The same flags MakeBox measured with, so the text wraps exactly as laid out.
    DrawTextA(hdc, box.Request.Text.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

// The first answer wins; later clicks or keys cannot change Result.
void Finish(TBox& box, int result) {
    if (box.Done)
        return;
    box.Result = result;
    box.Done = true;
}

LRESULT BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    TBox* box = BoxOf(window);
    if (!box)
        return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC hdc = BeginPaint(window, &paint);
        PaintBox(hdc, *box);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_COMMAND: {
        // The check box id does nothing, IDHELP sends WM_HELP and leaves the box open, and any
        // other id finishes the box with that id.
        const int id = LOWORD(wParam);
        if (id == kCheckBoxId)
            return 0;
        if (id == IDHELP) {
            HELPINFO help;
            help.iCtrlId = id;
            help.hItemHandle = reinterpret_cast<HANDLE>(window);
            // WM_HELP goes to the owner while it is still a window, otherwise to the box itself.
            SendMessage(box->Request.Owner && IsWindow(box->Request.Owner) ? box->Request.Owner : window, WM_HELP, 0,
                        reinterpret_cast<LPARAM>(&help));
            return 0;
        }
        Finish(*box, id);
        return 0;
    }
    // Not passed to DefWindowProc, so closing never destroys the window here; without an Escape
    // answer the close request does nothing.
    case WM_CLOSE:
        if (box->Escape)
            Finish(*box, box->Escape);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off; Close from the system menu is swallowed when
        // nothing answers it, otherwise the default handling sends WM_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE && !box->Escape)
            return 0;
        return DefWindowProc(window, message, wParam, lParam);
    case WM_ACTIVATE:
        // Coming back to the box puts the focus on its default button.
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND focus = GetFocus();
            // Focus already on a child of the box is kept.
            if (!focus || !IsChild(window, focus))
                SetFocus(box->ButtonWindows[static_cast<size_t>(box->DefaultIndex)]);
            return 0;
        }
        return DefWindowProc(window, message, wParam, lParam);
    default: return DefWindowProc(window, message, wParam, lParam);
    }
}

void RegisterBoxClasses() {
    WNDCLASS existing;
    // Registration happens once: when the box class exists, all three are taken as registered.
    if (GetClassInfo(nullptr, kBoxClass, &existing))
        return;
    WNDCLASS box;
    box.lpfnWndProc = BoxProc;
    box.lpszClassName = kBoxClass;
    box.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
    box.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&box);
    // The second class adds CS_NOCLOSE; MakeBox picks it when the box has no Escape answer.
    box.style = CS_NOCLOSE;
    box.lpszClassName = kBoxNoCloseClass;
    RegisterClass(&box);
    WNDCLASS button;
    button.lpfnWndProc = ButtonProc;
    button.lpszClassName = kButtonClass;
    button.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&button);
}

// The keys a dialog answers itself: Tab and the arrows move among the buttons, Enter presses the
// focused or default button, Escape cancels, a button's letter presses it. True when taken.
bool BoxKey(HWND window, TBox& box, const MSG& msg) {
    // Only key-downs, plain or with Alt, aimed at the box or one of its children; anything else is
    // dispatched normally.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    if (msg.hwnd != window && !IsChild(window, msg.hwnd))
        return false;
    // The focus order puts the check box first, then the buttons left to right.
    std::vector<HWND> order = box.ButtonWindows;
    if (box.CheckBox)
        order.insert(order.begin(), box.CheckBox);
    HWND focus = GetFocus();
    const auto at = std::find(order.begin(), order.end(), focus);
    // -1 when the focus is outside the order.
    const int index = at == order.end() ? -1 : static_cast<int>(at - order.begin());
    const int count = static_cast<int>(order.size());
    const int key = static_cast<int>(msg.wParam);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
        const bool back = (key == VK_TAB && shift) || key == VK_LEFT || key == VK_UP;
        // Wraps around; adding count - 1 is one step back modulo count. With three buttons and
        // focus on the first, Shift+Tab gives (0 + 2) % 3 = 2, the last; with no focus, forward
        // goes to 1.
        const int next = ((index < 0 ? 0 : index) + (back ? count - 1 : 1)) % count;
        SetFocus(order[static_cast<size_t>(next)]);
        return true;
    }
    case VK_RETURN: {
        // Enter presses the focused button, or the default one when the focus is on the check box
        // or elsewhere; going through WM_COMMAND gives Help its usual handling.
        int id = box.Buttons[static_cast<size_t>(box.DefaultIndex)];
        if (focus && focus != box.CheckBox && index >= 0)
            id = static_cast<int>(GetWindowLongPtr(focus, GWLP_ID));
        SendMessage(window, WM_COMMAND, MAKELPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
        return true;
    }
    case VK_ESCAPE:
        // Escape is taken even when the box has no Escape answer, so it then does nothing.
        if (box.Escape)
            Finish(box, box.Escape);
        return true;
    default: break;
    }
    // Letter keys' virtual-key codes equal their upper-case letters, so 'N' presses No; Alt+letter
    // arrives as WM_SYSKEYDOWN and works too.
    for (size_t i = 0; i < box.Buttons.size(); ++i)
        if (Mnemonic(box.Buttons[i]) == key) {
            SendMessage(window, WM_COMMAND, MAKELPARAM(static_cast<WORD>(box.Buttons[i]), BN_CLICKED), 0);
            return true;
        }
    return false;
}

// Lays the box out and makes its window with the buttons.
HWND MakeBox(TBox& box) {
    RegisterBoxClasses();
    const UINT type = box.Request.Type;
    box.Buttons = ButtonsOf(type);
    // Help goes last, so it is the rightmost button.
    if (type & MB_HELP)
        box.Buttons.push_back(IDHELP);
    const std::vector<int>& ids = box.Buttons;
    const bool hasCancel = std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end();
    // Cancel when present, OK when OK is the only button, otherwise 0: Yes/No and
    // Abort/Retry/Ignore boxes cannot be escaped or closed.
    box.Escape = hasCancel ? IDCANCEL : ((type & MB_TYPEMASK) == MB_OK ? IDOK : 0);
    // Bits 8 to 11 give the default button: MB_DEFBUTTON2 (0x100) gives index 1, and an index past
    // the last button falls back to the first.
    const int requested = static_cast<int>((type >> 8) & 0x0F);
    box.DefaultIndex = requested < static_cast<int>(ids.size()) ? requested : 0;
    box.Icon = type & MB_ICONMASK;
    // Any other icon value draws no icon.
    if (box.Icon != MB_ICONHAND && box.Icon != MB_ICONQUESTION && box.Icon != MB_ICONEXCLAMATION &&
        box.Icon != MB_ICONASTERISK)
        box.Icon = 0;

    // Measure the text with the message font, wrapping at five eighths of the work area's width.
    HWND owner = box.Request.Owner && IsWindow(box.Request.Owner) ? GetAncestor(box.Request.Owner, GA_ROOT) : nullptr;
    RECT ownerRect{0, 0, 1, 1};
    if (owner)
        GetWindowRect(owner, &ownerRect);
    MONITORINFO monitor;
    // The owner's nearest monitor, or the primary one when there is no owner.
    GetMonitorInfo(owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                         : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY),
                   &monitor);
    const RECT work = monitor.rcWork;
    HDC screen = GetDC(nullptr);
    HFONT font = MessageFont();
    HGDIOBJ oldFont = SelectObject(screen, font);
    // A 1600-pixel-wide work area wraps at 1000 pixels; DT_CALCRECT then sets right and bottom to
    // the wrapped text's extent.
    RECT text{0, 0, (work.right - work.left) * 5 / 8, 0};
    DrawTextA(screen, box.Request.Text.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SIZE checkSize{};
    // The check box text is measured as one line.
    if (!box.Request.CheckBoxText.empty())
        GetTextExtentPoint32A(screen, box.Request.CheckBoxText.c_str(), static_cast<int>(box.Request.CheckBoxText.size()),
                              &checkSize);
    SelectObject(screen, oldFont);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);

    // Text starts at 12 without an icon and at 12 + 32 + 12 = 56 with one.
    const int textLeft = kMargin + (box.Icon ? kIconSize + kMargin : 0);
    const int textHeight = std::max<int>(text.bottom - text.top, box.Icon ? kIconSize : 0);
    // Text shorter than the icon is centred against it: 16-pixel-high text gets top 12 + (32 - 16)
    // / 2 = 20.
    const int textTop = kMargin + (box.Icon && text.bottom - text.top < kIconSize ? (kIconSize - (text.bottom - text.top)) / 2 : 0);
    box.TextRect = RECT{textLeft, textTop, textLeft + text.right - text.left, textTop + text.bottom - text.top};
    // Three buttons take 3 * 75 + 2 * 6 = 237 pixels.
    const int buttonsWidth = static_cast<int>(ids.size()) * kButtonWidth + static_cast<int>(ids.size() - 1) * kButtonGap;
    const bool hasCheck = !box.Request.CheckBoxText.empty();
    // Wide enough for the text row or the button row, whichever is wider, plus margins; a check
    // box row adds its 18-pixel offset.
    int clientWidth = std::max<int>(textLeft + (text.right - text.left) + kMargin, buttonsWidth + 2 * kMargin);
    if (hasCheck)
        clientWidth = std::max<int>(clientWidth, textLeft + 18 + checkSize.cx + kMargin);
    // Rows stack down: text or icon, the optional check box row (17 plus 6), then the buttons and
    // a bottom margin.
    int y = kMargin + textHeight + kMargin;
    const int checkTop = y;
    if (hasCheck)
        y += kCheckHeight + kMargin / 2;
    const int buttonsTop = y;
    const int clientHeight = buttonsTop + kButtonHeight + kMargin;

    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & MB_TASKMODAL) ? WS_EX_TOPMOST : 0u);
    RECT outer{0, 0, clientWidth, clientHeight};
    // Turns the client size into the window size for this frame; the window is then centred in the
    // work area.
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int x = (work.left + work.right - width) / 2, top = (work.top + work.bottom - height) / 2;
    HWND window = CreateWindowEx(exStyle, box.Escape ? kBoxClass : kBoxNoCloseClass, box.Request.Caption.c_str(), style,
                                 x, top, width, height, owner, nullptr, nullptr, nullptr);
    if (!window)
        return nullptr;
    // Stored only after creation, so messages sent while creating go to DefWindowProc; the TBox
    // must stay valid while the window exists.
    SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    auto makeButton = [&](int id, const char* caption, RECT r, bool checkBox) {
        auto state = std::make_unique<TButton>();
        state->CheckBox = checkBox;
        // A child's control id travels in the menu parameter, where Click and BoxKey read it back
        // through GWLP_ID.
        HWND button = CreateWindowEx(0, kButtonClass, caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top,
                                     r.right - r.left, r.bottom - r.top, window,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
        SetWindowLongPtr(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
        box.ButtonStates.push_back(std::move(state));
        return button;
    };
    if (hasCheck)
        box.CheckBox = makeButton(kCheckBoxId, box.Request.CheckBoxText.c_str(),
                                  RECT{textLeft, checkTop, clientWidth - kMargin, checkTop + kCheckHeight}, true);
    // Centres the button row within the client width.
    int left = (clientWidth - buttonsWidth) / 2;
    for (size_t i = 0; i < ids.size(); ++i) {
        HWND button = makeButton(ids[i], ButtonText(ids[i]),
                                 RECT{left, buttonsTop, left + kButtonWidth, buttonsTop + kButtonHeight}, false);
        ButtonOf(button)->Default = static_cast<int>(i) == box.DefaultIndex;
        box.ButtonWindows.push_back(button);
        left += kButtonWidth + kButtonGap;
    }
    return window;
}

// Shows the box and runs its modal loop; the button that closed it.
TMessageBoxAnswer RunBox(const TMessageBoxRequest& request) {
    TBox box;
    box.Request = request;
    HWND window = MakeBox(box);
    if (!window) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return {};
    }
    // The owner found here is the root window MakeBox passed to CreateWindowEx.
    HWND owner = GetWindow(window, GW_OWNER);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    // The owner is disabled to make the box modal and re-enabled only if it was enabled before, so
    // a box over a disabled window leaves it disabled.
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    ShowWindow(window, SW_SHOW);
    // Starting on the default button lets Enter and space act on it at once.
    SetFocus(box.ButtonWindows[static_cast<size_t>(box.DefaultIndex)]);
    MSG msg;
    // Runs until an answer or until something else destroys the window.
    while (!box.Done && IsWindow(window)) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        // GetMessage gives 0 on WM_QUIT and -1 on failure; either ends the box with Result 0.
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop around the box
            break;
        }
        // Keys BoxKey takes are neither translated nor dispatched.
        if (BoxKey(window, box, msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The check state is read before the window and its check box are destroyed; false when there
    // is no check box.
    TMessageBoxAnswer answer{box.Result, box.CheckBox && ButtonOf(box.CheckBox) && ButtonOf(box.CheckBox)->Checked};
    // The owner comes back before the box goes, so that the activation returns to it.
    if (ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(window)) {
        // The pointer goes first, so messages during destruction never reach this TBox through
        // BoxProc.
        SetWindowLongPtr(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // Result 0 means WM_QUIT, a GetMessage failure or a window destroyed from outside.
    if (answer.Result == 0)
        SetLastError(ERROR_NOT_SUPPORTED);
    return answer;
}

TMessageBoxAnswer Ask(TMessageBoxRequest request) {
    TMessageBoxState& state = State();
    TMessageBoxProvider provider;
    {
        std::lock_guard lock(state.Lock);
        // Logged before anything else, so refused and provider-answered requests appear too.
        state.Log.push_back(request);
        // A copy, so a provider swapped in meanwhile does not affect this call.
        provider = state.Provider;
    }
    // The provider runs unlocked: answering may itself show a box.
    if (provider) {
        const TMessageBoxAnswer answer = provider(request);
        // An answer of 0 counts as none and sets the same error a box would, as when scripted
        // answers run out.
        if (answer.Result == 0)
            SetLastError(ERROR_NOT_SUPPORTED);
        return answer;
    }
    // With no provider and nobody to answer, returns Result 0 without showing anything.
    if (!input::CanAnyoneAnswer()) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return {};
    }
    return RunBox(request);
}

} // namespace

TMessageBoxProvider SetMessageBoxProvider(TMessageBoxProvider provider) {
    TMessageBoxState& state = State();
    std::lock_guard lock(state.Lock);
    // Installs the new provider and hands back the old one; an empty provider makes Ask show
    // windows again.
    std::swap(state.Provider, provider);
    return provider;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    // A null caption becomes "Error", null text an empty string, and empty check box text means no
    // check box.
    return Ask({owner, caption ? caption : "Error", text ? text : "", type, ""}).Result;
}

int MessageBoxWithCheckBox(HWND owner, const char* text, const char* caption, UINT type,
                           const char* checkBoxText, BOOL* checked) {
    const TMessageBoxAnswer answer =
        Ask({owner, caption ? caption : "Error", text ? text : "", type, checkBoxText ? checkBoxText : ""});
    // Written even when nothing was shown, as false.
    if (checked)
        *checked = answer.CheckBoxChecked ? TRUE : FALSE;
    return answer.Result;
}

std::vector<TMessageBoxRequest> GetMessageBoxLog() {
    TMessageBoxState& state = State();
    std::lock_guard lock(state.Lock);
    // Returns a copy; later boxes do not change it.
    return state.Log;
}

void ClearMessageBoxLog() {
    TMessageBoxState& state = State();
    std::lock_guard lock(state.Lock);
    state.Log.clear();
}

TMessageBoxProvider ScriptedMessageBoxAnswers(std::deque<TMessageBoxAnswer> answers) {
    // Shared, so copies of the provider consume one queue; each call takes the front answer, and
    // an empty queue answers 0.
    auto remaining = std::make_shared<std::deque<TMessageBoxAnswer>>(std::move(answers));
    return [remaining](const TMessageBoxRequest&) {
        if (remaining->empty())
            return TMessageBoxAnswer{};
        const TMessageBoxAnswer answer = remaining->front();
        remaining->pop_front();
        return answer;
    };
}

} // namespace os
