// Dialogs of the toolkit: the message dialog built as a form (icon, text and buttons), the input
// box, and the common file dialogs.
#pragma once

#include "vcl/Forms.h"

#include "os/CommonDialogs.h"

#include <string>

namespace vcl {

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The toolkit's message dialog: a form of this class, centred on the screen, with the caption of
// its kind ("Warning", "Error", "Information", "Confirmation", or the application's title), the
// kind's icon, the word-wrapped message and one button per requested button.
class TMessageForm : public TForm {
public:
    explicit TMessageForm(TComponent* owner);

protected:
    void KeyDown(os::WORD& key, TShiftState shift) override;
};

// Builds the dialog (owned by the application) without showing it.
TMessageForm* CreateMessageDialog(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the dialog modally and frees it; the modal result of the button that closed it.
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// Asks for a text; true with the edited value on OK, false (value unchanged) on Cancel.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// The text entered, or `defaultValue` when cancelled.
std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& defaultValue);

// ---- File dialogs ----------------------------------------------------------------------------------

enum TOpenOption : uint8_t {
    ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, ofAllowMultiSelect,
    ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware, ofNoReadOnlyReturn,
    ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog, ofNoDereferenceLinks,
    ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

// Base of the system's dialogs: Execute shows the dialog modally over the active form (or the
// application's window) and tells whether the user accepted it.
class TCommonDialog : public TComponent {
public:
    explicit TCommonDialog(TComponent* owner) : TComponent(owner) {}
    virtual bool Execute();
    // Runs the dialog with the given window as its parent; Execute hands this to the module's
    // hook, when one is installed, which may run it with another parent.
    virtual bool Execute(os::HWND parentWindow) = 0;

    TNotifyEvent OnShow;
    TNotifyEvent OnClose;
};

using TCommonDialogHook =
    std::function<bool(TCommonDialog* dialog, os::HWND parentWindow, const std::function<bool(os::HWND)>& run)>;
void SetCommonDialogHook(TCommonDialogHook hook);

// The hook procedure the file dialogs put into the system's dialog record: the toolkit's own
// (StandardDialogHook) centres the dialog on the screen once it stands; a module may put another
// procedure in its place (nullptr puts the toolkit's back).
os::UINT_PTR StandardDialogHook(os::HWND childDialog, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
void SetDialogHookProc(os::LPOFNHOOKPROC proc);
os::LPOFNHOOKPROC GetDialogHookProc();

// The open-file dialog. Filter is "description|patterns|description|patterns" ("Hex Files
// (*.hex)|*.hex"); FilterIndex counts from 1.
class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* owner);
    ~TOpenDialog() override;
    bool Execute(os::HWND parentWindow) override;
    using TCommonDialog::Execute;

    std::string GetFileName() const { return FFileName; }
    void SetFileName(const std::string& fileName) { FFileName = fileName; }
    // Every file chosen (one unless ofAllowMultiSelect).
    rtl::TStrings* GetFiles() const { return FFiles.get(); }
    std::string GetFilter() const { return FFilter; }
    void SetFilter(const std::string& filter) { FFilter = filter; }
    int GetFilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    std::string GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& dir) { FInitialDir = dir; }
    std::string GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& extension) { FDefaultExt = extension; }
    std::string GetTitle() const { return FTitle; }
    void SetTitle(const std::string& title) { FTitle = title; }
    TOpenOptions GetOptions() const { return FOptions; }
    void SetOptions(TOpenOptions options) { FOptions = options; }

protected:
    // The system call that shows the dialog: the open or the save form.
    virtual bool RunSystemDialog(os::OPENFILENAME& dialog);

private:
    std::string FFileName;
    std::unique_ptr<rtl::TStringList> FFiles;
    std::string FFilter;
    int FFilterIndex = 1;
    std::string FInitialDir;
    std::string FDefaultExt;
    std::string FTitle;
    TOpenOptions FOptions{ofHideReadOnly, ofEnableSizing};
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    bool RunSystemDialog(os::OPENFILENAME& dialog) override;
};

// ---- Font dialog -------------------------------------------------------------------------------------

// The font dialog: a window of its own over the parent that shows the font's face and size with a
// sample; Up and Down change the size by one point, Enter takes the font shown into Font, Escape
// leaves Font as it was. The dialog's messages go to WndProc, the toolkit's handling, which
// centres the dialog on the screen when it is initialised (WM_INITDIALOG). Without anybody at the
// screen (os/TestInput.h) nobody can answer it and Execute returns false at once.
class TFontDialog : public TCommonDialog {
public:
    explicit TFontDialog(TComponent* owner);
    ~TFontDialog() override;
    bool Execute(os::HWND parentWindow) override;
    using TCommonDialog::Execute;

    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* font) { FFont->Assign(font); }
    // The dialog's window while it is shown, else nullptr.
    os::HWND GetHandle() const { return FHandle; }

    // The toolkit's handling of a message of the dialog's window.
    virtual void WndProc(TMessage& message);

private:
    static os::LRESULT WindowProcedure(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam);
    void Paint();

    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TFont> FShown;
    os::HWND FHandle = nullptr;
    bool FDone = false;
    bool FAccepted = false;
};

// Told after the toolkit's handling of each message of a font dialog's window (nothing when empty).
using TFontDialogMessageHook = std::function<void(TFontDialog* dialog, TMessage& message)>;
void SetFontDialogMessageHook(TFontDialogMessageHook hook);

} // namespace vcl
