#include "rtl/ErrorInfo.h"

#include <optional>

namespace rtl {

namespace {
thread_local std::optional<TErrorInfo> tErrorInfo;
}

void SetThreadErrorInfo(const std::string& source, const std::string& description) {
    tErrorInfo = TErrorInfo{source, description};
}

bool TakeThreadErrorInfo(TErrorInfo& info) {
    if (!tErrorInfo)
        return false;
    info = std::move(*tErrorInfo);
    tErrorInfo.reset();
    return true;
}

void ClearThreadErrorInfo() { tErrorInfo.reset(); }

} // namespace rtl
