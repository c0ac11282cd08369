// Per-thread last error and error information, one copy for the whole process.
#include "os/LastError.h"

#include <optional>

namespace os {

namespace {

struct TErrorInfo {
    std::string Source;
    std::string Description;
};

// Each thread starts at 0 and sees only its own code, which stays until the next SetLastError on
// that thread.
thread_local DWORD tLastError = 0;
thread_local std::optional<TErrorInfo> tErrorInfo;

} // namespace

DWORD GetLastError() { return tLastError; }

void SetLastError(DWORD errorCode) { tLastError = errorCode; }

void SetThreadErrorInfo(const std::string& source, const std::string& description) {
    tErrorInfo = TErrorInfo{source, description};
}

bool TakeThreadErrorInfo(std::string& source, std::string& description) {
    if (!tErrorInfo)
        return false;
    source = std::move(tErrorInfo->Source);
    description = std::move(tErrorInfo->Description);
    // The moves leave the stored strings in an unspecified state, so this reset is what makes a
    // second Take return false.
    tErrorInfo.reset();
    return true;
}

void ClearThreadErrorInfo() { tErrorInfo.reset(); }

} // namespace os
