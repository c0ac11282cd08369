// The calling thread's last-error code and its error information: the source and description of
// the last error that crossed a host-facing interface. Kept in this library so that the host and
// every module of the process see the same per-thread values.
#pragma once

#include "os/WinBase.h"

#include <string>

namespace os {

DWORD GetLastError();
void SetLastError(DWORD errorCode);

// Replaces the calling thread's error information.
void SetThreadErrorInfo(const std::string& source, const std::string& description);
// Takes the calling thread's error information and clears it; false when there is none.
bool TakeThreadErrorInfo(std::string& source, std::string& description);
// Drops the calling thread's error information.
void ClearThreadErrorInfo();

} // namespace os
