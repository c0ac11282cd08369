// Opening a document or web address with the desktop's program for it. The opener is started with
// an argument vector, never through a command interpreter, so nothing in the address can change
// what runs. A handler that a test installs in the current context answers in the opener's place.
#pragma once

#include "os/WinBase.h"

#include <functional>
#include <string>

namespace os {

// Results of ShellExecute at or below 32 are errors.
constexpr UINT_PTR SE_ERR_FNF = 2;
constexpr UINT_PTR SE_ERR_PNF = 3;
constexpr UINT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr UINT_PTR SE_ERR_NOASSOC = 31;
constexpr UINT_PTR kShellExecuteSucceeded = 42;

// One request as the handler sees it; absent texts are empty.
struct TShellExecuteRequest {
    HWND Window = nullptr;
    std::string Operation;
    std::string File;
    std::string Parameters;
    std::string Directory;
    int ShowCommand = 0;
};
// Answers like ShellExecute: above 32 when the document was opened.
using TShellExecuteHandler = std::function<UINT_PTR(const TShellExecuteRequest& request)>;

// Opens `file` (a path or an address) with the desktop's opener ("xdg-open" found in an absolute
// folder of PATH), started in `directory` when given, with the file as its one argument.
// Operation must be null, empty or "open", and parameters null or empty: SE_ERR_NOASSOC otherwise,
// as for a verb the desktop has no program for. SE_ERR_FNF for an empty file or one that would read
// as an option (leading '-'), SE_ERR_NOASSOC when there is no opener, SE_ERR_PNF when the folder
// cannot be entered, SE_ERR_ACCESSDENIED when the opener cannot be started. The last error is set
// to the same code on failure.
HINSTANCE ShellExecute(HWND window, const char* operation, const char* file, const char* parameters,
                       const char* directory, int showCommand);
// The result as a number.
inline UINT_PTR ShellExecuteResult(HINSTANCE result) { return reinterpret_cast<UINT_PTR>(result); }

// Replaces the handler of the current context (an empty one restores the desktop's opener);
// returns the previous one.
TShellExecuteHandler SetShellExecuteHandler(TShellExecuteHandler handler);

} // namespace os
