#include "rtl/Scope.h"

#include "rtl/Interfaces.h"

namespace rtl {

void KeepAsErrorInfo() noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            StoreExceptionAsErrorInfo(&error);
        } catch (...) {
            StoreExceptionAsErrorInfo(nullptr);
        }
    } catch (...) {
        // Out of memory while keeping it: the first error is still the one on its way.
    }
}

} // namespace rtl
