// The thread's error information: the source and description of the last error that crossed a
// host-facing interface, as the host reads it after a failing call.
#pragma once

#include <string>

namespace rtl {

struct TErrorInfo {
    std::string Source;
    std::string Description;
};

// Replaces the calling thread's error information.
void SetThreadErrorInfo(const std::string& source, const std::string& description);
// Takes the calling thread's error information and clears it; false when there is none.
bool TakeThreadErrorInfo(TErrorInfo& info);
// Drops the calling thread's error information.
void ClearThreadErrorInfo();

// Told each time the toolkit has finished handling an exception that reached it, so that an
// error dealt with in the plug-in leaves no error description behind for its host.
using TExceptionHandledHook = void (*)();
void SetExceptionHandledHook(TExceptionHandledHook hook);
// Calls the hook (nothing without one).
void NotifyExceptionHandled();

} // namespace rtl
