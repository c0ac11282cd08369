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

} // namespace rtl
