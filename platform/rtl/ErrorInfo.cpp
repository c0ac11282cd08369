#include "rtl/ErrorInfo.h"

#include "os/LastError.h"

#include <atomic>

namespace rtl {

// The information lives in the operating-system library, so that the host and every module of
// the process read and write the same per-thread value.

void SetThreadErrorInfo(const std::string& source, const std::string& description) {
    os::SetThreadErrorInfo(source, description);
}

bool TakeThreadErrorInfo(TErrorInfo& info) { return os::TakeThreadErrorInfo(info.Source, info.Description); }

void ClearThreadErrorInfo() { os::ClearThreadErrorInfo(); }

namespace {
std::atomic<TExceptionHandledHook> gExceptionHandledHook{nullptr};
} // namespace

void SetExceptionHandledHook(TExceptionHandledHook hook) { gExceptionHandledHook = hook; }

void NotifyExceptionHandled() {
    if (const TExceptionHandledHook hook = gExceptionHandledHook)
        hook();
}

} // namespace rtl
