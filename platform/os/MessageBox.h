// The message box: a modal question with a caption, a text, an icon and a set of buttons. A provider
// that the program installs answers in its place (tests script their answers, the host stand-in
// installs its own); without one the box shows as a modal window on the screen, centred on the work
// area of its owner's monitor, its owner disabled meanwhile. Every box asked for is recorded in the
// current context, answered or not.
#pragma once

#include "os/WinBase.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace os {

// Button sets (low four bits of the type).
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;

// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x000000F0;

// Default button and further options.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_HELP = 0x00004000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// One box as it was asked for.
struct TMessageBoxRequest {
    HWND Owner = nullptr;
    std::string Caption;
    std::string Text;
    UINT Type = MB_OK;
    // The text of a check box shown under the message; empty when the box has none.
    std::string CheckBoxText;
};

// How the box was closed: the button (0 when the box could not be shown) and the state of its
// check box.
struct TMessageBoxAnswer {
    int Result = 0;
    bool CheckBoxChecked = false;
};

using TMessageBoxProvider = std::function<TMessageBoxAnswer(const TMessageBoxRequest& request)>;

// Installs the provider of the current context (an empty one removes it); returns the previous.
TMessageBoxProvider SetMessageBoxProvider(TMessageBoxProvider provider);

// Shows the box modally and returns the button that closed it. The window answers the mouse and
// the keyboard: Tab and the arrow keys move among the buttons, Enter presses the focused (else the
// default) button, Escape and the close button answer Cancel (OK for a box with OK alone; neither
// closes a box without Cancel), a button's underlined letter presses it. Without a provider and
// without anybody at the screen (os/TestInput.h) nobody can answer: the result is 0 with
// ERROR_NOT_SUPPORTED, as it is when a quit message ends the box.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The same with a check box; `checked` (may be null) receives its state when the box closed.
int MessageBoxWithCheckBox(HWND owner, const char* text, const char* caption, UINT type,
                           const char* checkBoxText, BOOL* checked);

// Every box asked for in the current context, oldest first.
std::vector<TMessageBoxRequest> GetMessageBoxLog();
void ClearMessageBoxLog();

// A provider that gives the answers in order; once they are used up, each further box is
// answered 0 (it could not be shown).
TMessageBoxProvider ScriptedMessageBoxAnswers(std::deque<TMessageBoxAnswer> answers);

} // namespace os
