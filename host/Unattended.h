// gorvik-host runs with nobody at the screen: message boxes and file dialogs are printed and
// answered from the command line, and pictures of the screen, a view or a panel are written to
// files once the commands have run.
#pragma once

#include "os/TestInput.h"
#include "os/Windowing.h"

#include <deque>
#include <iosfwd>
#include <string>
#include <string_view>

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

// Writes as PNG the virtual screen, or with a name what the screen shows of that panel or view
// (a shown panel by name, or the shown document view by its view name, its document's file name or
// full path; ignoring case). The host's main window is shown meanwhile and the one asked for is
// brought in front of its siblings. False with a message when nothing of the name is shown or the
// file cannot be written.
[[nodiscard]] bool WriteScreenshot(THost& host, const std::string& file, const std::string& name,
                                   std::string& error);

} // namespace host
