// The message dialog and the input box.
#include "vcl/Dialogs.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"
#include "os/text/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace vcl {

namespace {

// Name becomes the button component's name, Caption its text with & before the hotkey letter, and
// ModalResult the value ShowModal returns when it is pressed.
struct TButtonInfo {
    const char* Name;
    const char* Caption;
    int ModalResult;
};

// Indexed by TMsgDlgBtn value, so the order must match the enum from mbYes to mbHelp; Help is
// given mrNone.
constexpr std::array<TButtonInfo, 11> kButtons = {{
    {"Yes", "&Yes", mrYes},
    {"No", "&No", mrNo},
    {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel},
    {"Abort", "&Abort", mrAbort},
    {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore},
    {"All", "&All", mrAll},
    {"NoToAll", "N&o to All", mrNoToAll},
    {"YesToAll", "Yes to &All", mrYesToAll},
    {"Help", "&Help", mrNone},
}};

// Indexed by TMsgDlgType for the first four kinds; mtCustom takes the application's title instead.
constexpr std::array<const char*, 4> kCaptions = {"Warning", "Error", "Information", "Confirmation"};

// The average width of a letter and the height of the font: the dialog units of its layout.
TPoint AverageCharSize(TCanvas* canvas) {
    // All 52 letters are measured together and divided by 52: an extent of 416 pixels gives an
    // average width of 8.
    std::string letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += c;
    for (char c = 'a'; c <= 'z'; ++c)
        letters += c;
    const TSize extent = canvas->TextExtent(letters);
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(canvas->GetHandle(), &metrics);
    return Point(extent.cx / 52, metrics.tmHeight);
}

// The 32 x 32 sign of a dialog kind: a disc in the kind's colour with its mark.
void DrawKindIcon(TBitmap* bitmap, TMsgDlgType type) {
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(32, 32);
    TCanvas* canvas = bitmap->GetCanvas();
    canvas->GetBrush()->SetColor(clFuchsia);
    canvas->FillRect(Rect(0, 0, 32, 32));
    // Indexed by kind 0 to 3; CreateMessageDialog calls this only for the four kinds other than
    // mtCustom.
    static constexpr TColor kColors[] = {clYellow, clRed, clBlue, clBlue};
    static constexpr const char* kMarks[] = {"!", "X", "i", "?"};
    const int kind = static_cast<int>(type);
    canvas->GetPen()->SetColor(clBlack);
    canvas->GetBrush()->SetColor(kColors[kind]);
    canvas->Ellipse(1, 1, 31, 31);
    canvas->GetFont()->SetStyle({fsBold});
    canvas->GetFont()->SetHeight(-18);
    canvas->GetFont()->SetColor(type == TMsgDlgType::mtWarning ? clBlack : clWhite);
    // A clear brush keeps the mark's text from painting a background box over the disc.
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    TRect rect = Rect(0, 0, 32, 32);
    os::DrawTextA(canvas->GetHandle(), kMarks[kind], -1, &rect, os::DT_CENTER | os::DT_VCENTER | os::DT_SINGLELINE);
    bitmap->SetTransparent(true);
}

} // namespace

// The form uses the system's message font. KeyPreview lets the form see keys before the focused
// button, so Ctrl+C works from any button.
TMessageForm::TMessageForm(TComponent* owner) : TForm(owner) {
    os::NONCLIENTMETRICSW metrics;
    os::SystemParametersInfoW(os::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    GetFont()->SetHandle(os::CreateFontIndirectW(&metrics.lfMessageFont));
    SetKeyPreview(true);
}

void TMessageForm::KeyDown(os::WORD& key, TShiftState shift) {
    // Ctrl+C puts the dialog's caption, message and buttons on the clipboard.
    if (shift == TShiftState{ssCtrl} && (key == 'C' || key == os::VK_INSERT)) {
        const std::string line = "---------------------------";
        std::string buttons;
        std::string message;
        // Buttons are gathered in creation order; only one label is created, so `message` ends up
        // with its caption, and the icon image matches neither cast.
        for (int i = 0; i < GetComponentCount(); ++i) {
            if (auto* button = dynamic_cast<TButton*>(GetComponent(i)))
                buttons += StripHotkey(button->GetCaption()) + "   ";
            else if (auto* label = dynamic_cast<TLabel*>(GetComponent(i)))
                message = label->GetCaption();
        }
        // UTF-16 because the text is stored as CF_UNICODETEXT.
        const std::u16string text =
            rtl::Utf8ToUtf16(line + "\r\n" + GetCaption() + "\r\n" + line + "\r\n" + message + "\r\n" + line + "\r\n" +
                             buttons + "\r\n" + line + "\r\n");
        if (os::OpenClipboard(GetWindowHandle())) {
            os::EmptyClipboard();
            // One extra char16_t holds the terminating zero that c_str supplies; the data is
            // handed to the clipboard only if the memory could be locked.
            os::HGLOBAL memory = os::GlobalAlloc(os::GHND, (text.size() + 1) * sizeof(char16_t));
            if (void* data = os::GlobalLock(memory)) {
                std::memcpy(data, text.c_str(), (text.size() + 1) * sizeof(char16_t));
                os::GlobalUnlock(memory);
                os::SetClipboardData(os::CF_UNICODETEXT, memory);
            }
            os::CloseClipboard();
        }
        // Clearing the key stops the form from handling Ctrl+C any further.
        key = 0;
        return;
    }
    TForm::KeyDown(key, shift);
}

TMessageForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons) {
    auto* form = Create<TMessageForm>(&Application());
    form->SetBorderStyle(TBorderStyle::bsDialog);
    TCanvas* canvas = form->GetCanvas();
    // Text is measured with the form's font on a memory DC, so sizes are known before the form has
    // a window.
    os::HDC measure = os::CreateCompatibleDC(nullptr);
    canvas->SetHandle(measure);
    canvas->SetFont(form->GetFont());
    const TPoint units = AverageCharSize(canvas);
    // Horizontal dialog units are quarters of the average letter width and vertical ones eighths
    // of the font height. With units (8,16): margins 16 and 16, spacings 20 and 20, button width
    // 100, height 28, button spacing 8.
    const int horzMargin = rtl::MulDiv(8, units.x, 4);
    const int vertMargin = rtl::MulDiv(8, units.y, 8);
    const int horzSpacing = rtl::MulDiv(10, units.x, 4);
    const int vertSpacing = rtl::MulDiv(10, units.y, 8);
    int buttonWidth = rtl::MulDiv(50, units.x, 4);
    for (int b = mbYes; b <= mbHelp; ++b) {
        if (!buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            continue;
        TRect text = Rect(0, 0, 0, 0);
        os::DrawTextA(canvas->GetHandle(), kButtons[static_cast<size_t>(b)].Caption, -1, &text,
                      os::DT_CALCRECT | os::DT_LEFT | os::DT_SINGLELINE);
        // Each requested caption can widen the buttons beyond the minimum: a caption 110 wide
        // makes every button 118.
        buttonWidth = std::max(buttonWidth, RectWidth(text) + 8);
    }
    const int buttonHeight = rtl::MulDiv(14, units.y, 8);
    const int buttonSpacing = rtl::MulDiv(4, units.x, 4);
    // The message wraps at half the screen's width; DT_CALCRECT only sets right and bottom to the
    // space the text needs, without drawing.
    TRect textRect = Rect(0, 0, Screen().GetWidth() / 2, 0);
    const std::u16string wide = rtl::Utf8ToUtf16(message);
    os::DrawTextW(canvas->GetHandle(), wide.c_str(), static_cast<int>(wide.size()), &textRect,
                  os::DT_EXPANDTABS | os::DT_CALCRECT | os::DT_WORDBREAK);
    // The canvas lets go of the DC before the DC is deleted.
    canvas->SetHandle(nullptr);
    os::DeleteDC(measure);
    const bool hasIcon = type != TMsgDlgType::mtCustom;
    int iconTextWidth = textRect.right;
    int iconTextHeight = textRect.bottom;
    if (hasIcon) {
        // The 32-pixel icon and a spacing stand left of the text, and the block is at least as
        // tall as the icon.
        iconTextWidth += 32 + horzSpacing;
        iconTextHeight = std::max(iconTextHeight, 32);
    }
    int buttonCount = 0;
    for (int b = mbYes; b <= mbHelp; ++b)
        buttonCount += buttons.Contains(static_cast<TMsgDlgBtn>(b)) ? 1 : 0;
    // Three buttons 100 wide with spacing 8 make a group 3*100 + 2*8 = 316 wide; with no buttons
    // it is 0.
    const int groupWidth = buttonCount ? buttonWidth * buttonCount + buttonSpacing * (buttonCount - 1) : 0;
    form->SetClientSize(std::max(iconTextWidth, groupWidth) + horzMargin * 2,
                        iconTextHeight + buttonHeight + vertSpacing + vertMargin * 2);
    // Centred on the screen from the form's size after SetClientSize.
    form->SetBounds(Screen().GetWidth() / 2 - form->GetWidth() / 2, Screen().GetHeight() / 2 - form->GetHeight() / 2,
                    form->GetWidth(), form->GetHeight());
    form->SetCaption(hasIcon ? kCaptions[static_cast<size_t>(type)] : Application().GetTitle());
    if (hasIcon) {
        auto* image = Create<TImage>(form);
        image->SetName("Image");
        image->SetParent(form);
        DrawKindIcon(image->GetPicture()->GetBitmap(), type);
        image->SetTransparent(true);
        image->SetBounds(horzMargin, vertMargin, 32, 32);
    }
    auto* label = Create<TLabel>(form);
    label->SetName("Message");
    label->SetParent(form);
    label->SetWordWrap(true);
    label->SetCaption(message);
    // The label starts at horzMargin + 32 + horzSpacing with an icon, at horzMargin without one.
    label->SetBounds(iconTextWidth - textRect.right + horzMargin, vertMargin, textRect.right, textRect.bottom);
    // Default is OK, else Yes, else Retry; cancel is Cancel, else No, else OK. With mbYesNo, Yes
    // is default and No cancels; a choice not in the set marks no button, since only requested
    // buttons are created.
    const TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : buttons.Contains(mbYes) ? mbYes : mbRetry;
    const TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel : buttons.Contains(mbNo) ? mbNo : mbOK;
    // The group is centred in the client width and laid out left to right in enum order.
    int x = (form->GetClientWidth() - groupWidth) / 2;
    for (int b = mbYes; b <= mbHelp; ++b) {
        const auto kind = static_cast<TMsgDlgBtn>(b);
        if (!buttons.Contains(kind))
            continue;
        auto* button = Create<TButton>(form);
        button->SetName(kButtons[static_cast<size_t>(b)].Name);
        button->SetParent(form);
        button->SetCaption(kButtons[static_cast<size_t>(b)].Caption);
        button->SetModalResult(kButtons[static_cast<size_t>(b)].ModalResult);
        if (kind == defaultButton)
            button->SetDefault(true);
        if (kind == cancelButton)
            button->SetCancel(true);
        button->SetBounds(x, iconTextHeight + vertMargin + vertSpacing, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
    }
    return form;
}

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/) {
    // TOwned frees the form when MessageDlg returns.
    TOwned<TMessageForm> form(CreateMessageDialog(message, type, buttons));
    return form->ShowModal();
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    auto form = CreateOwned<TForm>();
    form->SetBorderStyle(TBorderStyle::bsDialog);
    form->SetCaption(caption);
    form->SetPosition(TPosition::poScreenCenter);
    os::HDC measure = os::CreateCompatibleDC(nullptr);
    form->GetCanvas()->SetHandle(measure);
    form->GetCanvas()->SetFont(form->GetFont());
    const TPoint units = AverageCharSize(form->GetCanvas());
    form->GetCanvas()->SetHandle(nullptr);
    os::DeleteDC(measure);
    // With an average letter width of 8 the form is 360 wide, the edit 328, OK at 76 and Cancel at
    // 184, each 100 wide.
    form->SetClientWidth(rtl::MulDiv(180, units.x, 4));
    auto* label = Create<TLabel>(form.get());
    label->SetParent(form.get());
    label->SetCaption(prompt);
    label->SetBounds(rtl::MulDiv(8, units.x, 4), rtl::MulDiv(8, units.y, 8), label->GetWidth(), label->GetHeight());
    label->GetConstraints()->SetMaxWidth(rtl::MulDiv(164, units.x, 4));
    // Word wrap within the maximum width lets a long prompt grow the label downwards, which moves
    // the edit and buttons below it.
    label->SetWordWrap(true);
    auto* edit = Create<TEdit>(form.get());
    edit->SetName("Edit");
    edit->SetParent(form.get());
    edit->SetBounds(label->GetLeft(), label->GetTop() + label->GetHeight() + 5, rtl::MulDiv(164, units.x, 4),
                    edit->GetHeight());
    edit->SetMaxLength(255);
    edit->SetText(value);
    edit->SelectAll();
    const int buttonTop = edit->GetTop() + edit->GetHeight() + 15;
    const int buttonWidth = rtl::MulDiv(50, units.x, 4);
    const int buttonHeight = rtl::MulDiv(14, units.y, 8);
    auto* ok = Create<TButton>(form.get());
    ok->SetName("OK");
    ok->SetParent(form.get());
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    ok->SetBounds(rtl::MulDiv(38, units.x, 4), buttonTop, buttonWidth, buttonHeight);
    auto* cancel = Create<TButton>(form.get());
    cancel->SetName("Cancel");
    cancel->SetParent(form.get());
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(rtl::MulDiv(92, units.x, 4), buttonTop, buttonWidth, buttonHeight);
    form->SetClientHeight(cancel->GetTop() + cancel->GetHeight() + 13);
    // `value` is written only when the dialog closes with OK.
    if (form->ShowModal() != mrOk)
        return false;
    value = edit->GetText();
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue) {
    std::string value = defaultValue;
    // The result is ignored: on cancel `value` still holds defaultValue.
    InputQuery(caption, prompt, value);
    return value;
}

} // namespace vcl

namespace vcl {

// ---- File dialogs ----------------------------------------------------------------------------------

namespace {
TCommonDialogHook& CommonDialogHook() {
    // Created on first use, so it exists before SetCommonDialogHook or Execute reads it.
    static TCommonDialogHook hook;
    return hook;
}
} // namespace

void SetCommonDialogHook(TCommonDialogHook hook) { CommonDialogHook() = std::move(hook); }

// The parent is the active form's window when it has one, else the application's window, else
// nullptr. An installed hook gets the dialog, that parent and a callback running Execute(window),
// and its answer is returned instead.
bool TCommonDialog::Execute() {
    os::HWND parent = nullptr;
    if (TCustomForm* active = Screen().GetActiveCustomForm(); active && active->HandleAllocated())
        parent = active->GetWindowHandle();
    else if (TApplication* application = ApplicationIfAny())
        parent = application->GetHandle();
    if (CommonDialogHook())
        return CommonDialogHook()(this, parent, [this](os::HWND window) { return Execute(window); });
    return Execute(parent);
}

namespace {
// Atomic so that setting and reading the procedure from different threads does not race.
std::atomic<os::LPOFNHOOKPROC> gDialogHookProc{nullptr};
} // namespace

// Reacts only to the CDN_INITDONE notification. The explorer-style hook window is a child of the
// real dialog, so its parent is moved to the screen's centre without resizing or activating it.
// Returning 0 leaves default handling in place.
os::UINT_PTR StandardDialogHook(os::HWND childDialog, os::UINT message, os::WPARAM, os::LPARAM lParam) {
    if (message != os::WM_NOTIFY || !lParam)
        return 0;
    if (reinterpret_cast<const os::NMHDR*>(lParam)->code != os::CDN_INITDONE)
        return 0;
    os::HWND dialog = os::GetParent(childDialog);
    os::RECT bounds;
    if (!dialog || !os::GetWindowRect(dialog, &bounds))
        return 0;
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    os::SetWindowPos(dialog, nullptr, (Screen().GetWidth() - width) / 2, (Screen().GetHeight() - height) / 2, 0, 0,
                     os::SWP_NOACTIVATE | os::SWP_NOSIZE | os::SWP_NOZORDER);
    return 0;
}

void SetDialogHookProc(os::LPOFNHOOKPROC proc) { gDialogHookProc = proc; }

os::LPOFNHOOKPROC GetDialogHookProc() {
    const os::LPOFNHOOKPROC proc = gDialogHookProc;
    // A null stored procedure means the toolkit's own.
    return proc ? proc : StandardDialogHook;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), FFiles(std::make_unique<rtl::TStringList>()) {}

TOpenDialog::~TOpenDialog() = default;

bool TOpenDialog::RunSystemDialog(os::OPENFILENAME& dialog) { return os::GetOpenFileName(&dialog) != os::FALSE; }

bool TSaveDialog::RunSystemDialog(os::OPENFILENAME& dialog) { return os::GetSaveFileName(&dialog) != os::FALSE; }

bool TOpenDialog::Execute(os::HWND parentWindow) {
    // The filter's "|" become the zeros the system expects, with a second zero at the end.
    std::string filter = FFilter;
    // "Hex Files (*.hex)|*.hex" becomes "Hex Files (*.hex)\0*.hex\0\0".
    std::replace(filter.begin(), filter.end(), '|', '\0');
    filter.push_back('\0');
    filter.push_back('\0');
    std::vector<char> buffer(65536, '\0');
    // The copy stops two bytes short of the end, so the initial name is always followed by zeros
    // in the zero-filled buffer.
    FFileName.copy(buffer.data(), std::min(FFileName.size(), buffer.size() - 2));
    os::OPENFILENAME dialog;
    dialog.hwndOwner = parentWindow;
    // Empty settings become nullptr so the system uses its defaults.
    dialog.lpstrFilter = FFilter.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = static_cast<os::DWORD>(FFilterIndex);
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<os::DWORD>(buffer.size());
    dialog.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
    dialog.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
    dialog.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
    static constexpr std::pair<TOpenOption, os::DWORD> kFlags[] = {
        {ofReadOnly, os::OFN_READONLY},           {ofOverwritePrompt, os::OFN_OVERWRITEPROMPT},
        {ofHideReadOnly, os::OFN_HIDEREADONLY},   {ofNoChangeDir, os::OFN_NOCHANGEDIR},
        {ofAllowMultiSelect, os::OFN_ALLOWMULTISELECT}, {ofPathMustExist, os::OFN_PATHMUSTEXIST},
        {ofFileMustExist, os::OFN_FILEMUSTEXIST}, {ofEnableSizing, os::OFN_ENABLESIZING},
    };
    // OFN_ENABLEHOOK makes the system call lpfnHook; OFN_EXPLORER asks for the explorer-style
    // dialog that sends it CDN_ notifications.
    dialog.Flags = os::OFN_EXPLORER | os::OFN_ENABLEHOOK;
    dialog.lpfnHook = GetDialogHookProc();
    for (const auto& [option, flag] : kFlags)
        if (FOptions.Contains(option))
            dialog.Flags |= flag;
    if (OnShow)
        OnShow(this);
    // OnShow fires before and OnClose after the system dialog, whether or not it was accepted.
    const bool accepted = RunSystemDialog(dialog);
    if (OnClose)
        OnClose(this);
    // The file list is emptied even on cancel, while FFileName keeps its previous value then.
    FFiles->Clear();
    if (!accepted)
        return false;
    FFilterIndex = static_cast<int>(dialog.nFilterIndex);
    if (FOptions.Contains(ofAllowMultiSelect)) {
        // The folder, then each name, each ended by a zero; a single file comes as one path.
        std::vector<std::string> parts;
        // "C:\dir\0a.txt\0b.txt\0\0" gives "C:\dir\a.txt" and "C:\dir\b.txt"; a single chosen file
        // comes back as one full path.
        for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
            parts.emplace_back(p);
        if (parts.size() == 1) {
            FFiles->Add(parts[0]);
        } else {
            for (size_t i = 1; i < parts.size(); ++i)
                FFiles->Add(rtl::IncludeTrailingPathDelimiter(parts[0]) + parts[i]);
        }
    } else {
        FFiles->Add(std::string(buffer.data()));
    }
    // FileName becomes the first chosen file.
    FFileName = FFiles->GetCount() > 0 ? FFiles->Get(0) : std::string();
    return true;
}

} // namespace vcl
