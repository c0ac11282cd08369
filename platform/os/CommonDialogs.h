// The open-file and save-file dialogs. As with the message box, a provider that the program
// installs answers in the user's place (tests script the files chosen) and every dialog asked for is
// recorded; without one the dialog shows as a modal window on the screen while somebody at the
// screen can answer it: a folder listing filtered by the chosen filter, a file name to type, and the
// Open (Save) and Cancel buttons.
#pragma once

#include "os/WinBase.h"

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace os {

constexpr DWORD OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002, OFN_HIDEREADONLY = 0x00000004,
                OFN_NOCHANGEDIR = 0x00000008, OFN_ALLOWMULTISELECT = 0x00000200, OFN_PATHMUSTEXIST = 0x00000800,
                OFN_FILEMUSTEXIST = 0x00001000, OFN_EXPLORER = 0x00080000, OFN_ENABLESIZING = 0x00800000,
                OFN_ENABLEHOOK = 0x00000020;

// The hook procedure of a dialog shown in a window (OFN_ENABLEHOOK): it is called with a child
// window of the dialog, first with WM_INITDIALOG (lParam: the OPENFILENAME record), then with
// WM_NOTIFY for CDN_INITDONE (lParam: an OFNOTIFY) once the dialog stands, before it shows. A
// dialog answered by a provider has no window and calls no hook.
using LPOFNHOOKPROC = UINT_PTR (*)(HWND childDialog, UINT message, WPARAM wParam, LPARAM lParam);
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);

// CommDlgExtendedError answers.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF, FNERR_INVALIDFILENAME = 0x3002, FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    // Pairs of a description and a pattern list ("*.bin;*.hex"), each ended by a zero, the whole
    // ended by a second zero.
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0; // 1-based; 0 takes the first
    // In: a file name to start with (may be empty); out: the path chosen, or with
    // OFN_ALLOWMULTISELECT the folder and then each file name, each ended by a zero, with a second
    // zero at the end.
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr; // out: the file name without its folder
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr; // nullptr: "Open" or "Save As"
    DWORD Flags = 0;
    WORD nFileOffset = 0;    // where the file name starts in lpstrFile
    WORD nFileExtension = 0; // where its extension starts (after the dot), 0 when it has none
    const char* lpstrDefExt = nullptr; // added (with a dot) to a name without extension
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
};

struct OFNOTIFY {
    NMHDR hdr;
    OPENFILENAME* lpOFN = nullptr;
    char* pszFile = nullptr;
};

// TRUE when a file was chosen. FALSE when the dialog was cancelled (CommDlgExtendedError 0) or
// failed: nobody could answer it (CDERR_DIALOGFAILURE), the file must exist and does not
// (FNERR_INVALIDFILENAME), or the buffer is too small for the answer (FNERR_BUFFERTOOSMALL, the
// size needed in its first two bytes). Saving over an existing file with OFN_OVERWRITEPROMPT asks
// through a message box first; No cancels.
BOOL GetOpenFileName(OPENFILENAME* dialog);
BOOL GetSaveFileName(OPENFILENAME* dialog);
// The reason the last dialog of the calling thread failed, 0 after success or a cancel.
DWORD CommDlgExtendedError();

// ---- Answers in the user's place ------------------------------------------------------------------

struct TFileDialogRequest {
    bool Save = false;
    HWND Owner = nullptr;
    std::string Title;
    std::vector<std::pair<std::string, std::string>> Filters; // description, patterns
    int FilterIndex = 1;
    std::string InitialFolder;
    std::string FileName;
    std::string DefaultExtension;
    DWORD Flags = 0;
};

struct TFileDialogAnswer {
    bool Accepted = false;
    std::vector<std::string> Files; // full paths; several only with OFN_ALLOWMULTISELECT
    int FilterIndex = 0;            // 0: the one asked for
};

using TFileDialogProvider = std::function<TFileDialogAnswer(const TFileDialogRequest& request)>;

// Installs the provider of the current context (an empty one removes it); returns the previous.
TFileDialogProvider SetFileDialogProvider(TFileDialogProvider provider);
// Every dialog asked for in the current context, oldest first.
std::vector<TFileDialogRequest> GetFileDialogLog();
void ClearFileDialogLog();
// A provider that gives the answers in order; once they are used up, each further dialog is
// cancelled.
TFileDialogProvider ScriptedFileDialogAnswers(std::deque<TFileDialogAnswer> answers);

} // namespace os
