// gorvik-host runs with nobody at the screen: message boxes and file dialogs are printed and
// answered from the command line, and pictures of the screen, a view or a panel are written to
// files once the commands have run.
#pragma once

#include "os/TestInput.h"
#include "os/Windowing.h"

#include <deque>
#include <iosfwd>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class THost;

// The button a name stands for: ok, cancel, yes, no, abort, retry or ignore, ignoring case; false
// for any other name.
[[nodiscard]] bool MessageBoxButtonNamed(std::string_view name, int& button);

// Answers the message boxes of the current context: each box is printed to `out` with its answer,
// the answers given in order, then each box's default button. `out` must outlive the answering.
void AnswerMessageBoxes(std::deque<int> answers, std::ostream& out);

// One answer to an open-file dialog: a file, or the dialog cancelled.
struct TOpenFileAnswer {
    bool Cancel = false;
    std::string File; // expanded against the current folder when it is relative
};

// Answers the file dialogs of the current context: each open dialog is printed to `out` with its
// answer, the answers given in order, then cancelled; a save dialog is always cancelled, as it is
// never scripted. A file that must exist and does not fails the dialog as the dialog itself
// would. `out` must outlive the answering.
void AnswerFileDialogs(std::deque<TOpenFileAnswer> answers, std::ostream& out);

// Closes the windows that wait for an answer nobody gives, as their close box would: when the GUI
// thread would wait for messages while a visible, enabled top-level window other than the main
// window is there (gorvik-host shows none of its own, so a form or dialog waits for a person), that
// window is printed to `out` as `Form "<caption>" [closed]` and sent WM_CLOSE. A window that is
// still there at the next wait ends the loop with WM_QUIT (`[still open]`), so that the host never
// hangs. For as long as the closer lives; `out` must outlive it.
class TModalWindowCloser {
public:
    TModalWindowCloser(os::HWND mainWindow, std::ostream& out);
    TModalWindowCloser(const TModalWindowCloser&) = delete;
    TModalWindowCloser& operator=(const TModalWindowCloser&) = delete;

private:
    bool OnIdle();

    os::HWND FMainWindow;
    std::ostream& FOut;
    os::HWND FClosed = nullptr; // the window last sent WM_CLOSE
    os::input::TInputSource FSource;
};

// The file name a form's picture gets: its caption with every run of characters other than ASCII
// letters, digits, "-", "_" and "." made one "-" (none at either end, no leading "."), and ".png";
// "form.png" for a caption left empty.
std::string PictureFileName(std::string_view caption);

// Writes a picture of each form that the run shows, when it appears: each visible top-level window
// with a caption bar other than the main window, at the first moment the GUI thread would wait
// while it is shown, as PNG into the folder, named after its caption (PictureFileName; a second
// picture of that name gets "-2" before ".png", and so on). Each file written is printed to `out`
// as `Picture "<caption>": <file>`. A form shown again after it was hidden or closed is pictured
// again. Made before a TModalWindowCloser, it pictures the forms that the closer then closes. For
// as long as it lives; `out` must outlive it.
class TFormPictures {
public:
    // The folder is made when it does not exist.
    TFormPictures(os::HWND mainWindow, std::string folder, std::ostream& out);
    TFormPictures(const TFormPictures&) = delete;
    TFormPictures& operator=(const TFormPictures&) = delete;

    // The pictures that could not be written, each with why; empty while every one was.
    const std::vector<std::string>& Errors() const { return FErrors; }

private:
    bool OnIdle();
    void Picture(os::HWND window);

    os::HWND FMainWindow;
    std::string FFolder;
    std::ostream& FOut;
    std::set<os::HWND> FShown;    // the forms shown at the last look, pictured
    std::set<std::string> FNames; // the file names given, in upper case
    std::vector<std::string> FErrors;
    os::input::TInputSource FSource;
};

// Shows the screen as gorvik-host's pictures and its window show it: the host's main window with
// its views and panels is shown (without taking the focus) while the object lives, and what that
// uncovered is painted.
class TShownScreen {
public:
    explicit TShownScreen(THost& host);
    ~TShownScreen();
    TShownScreen(const TShownScreen&) = delete;
    TShownScreen& operator=(const TShownScreen&) = delete;

private:
    os::HWND FMainWindow;
    bool FHide;
};

// Writes as PNG the virtual screen, or with a name what the screen shows of that panel or view
// (a shown panel by name, or the shown document view by its view name, its document's file name or
// full path; ignoring case). The host's main window is shown meanwhile and the one asked for is
// brought in front of its siblings. False with a message when nothing of the name is shown or the
// file cannot be written.
[[nodiscard]] bool WriteScreenshot(THost& host, const std::string& file, const std::string& name,
                                   std::string& error);

} // namespace host
