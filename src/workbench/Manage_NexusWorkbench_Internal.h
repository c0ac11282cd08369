// What the workbench's source files share: the walks over ports and hard devices, the text
// conversions at the interface boundary, and a scope guard for the closing half of a bracket.
#pragma once

#include "workbench/Manage_NexusWorkbench.h"

#include "rtl/SysUtils.h"

#include <exception>
#include <string>
#include <utility>

namespace gorvik {

inline std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }
inline std::string Narrow(const std::u16string& text) { return rtl::Utf16ToUtf8(text); }

// The object's other face; nil for nil or when it has none.
template <class U, class T>
rtl::ComPtr<U> QueryAs(T* object) {
    rtl::ComPtr<U> result;
    if (object)
        object->QueryInterface(U::IID, result.put_void());
    return result;
}

// Runs its action when the scope ends, also when an error passes; an error of the action itself
// is dropped only while another one is on its way.
template <class F>
class TScopeExit {
public:
    explicit TScopeExit(F action) : FAction(std::move(action)) {}
    ~TScopeExit() noexcept(false) {
        if (std::uncaught_exceptions() > FUncaught) {
            try {
                FAction();
            } catch (...) {
                // The error already on its way is the one to report.
            }
            return;
        }
        FAction();
    }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FAction;
    int FUncaught = std::uncaught_exceptions();
};

// Every port in workspace order: the virtual port, then the physical ports while live.
template <class F>
void TNexusWorkbench::ForEachPort(F&& visit) {
    int32_t count = 0;
    rtl::CheckResult(GetPortCount(count));
    for (int32_t i = 0; i < count; ++i)
        if (const rtl::ComPtr<INexusPort_Internal> port = GetPortInternal(i))
            visit(port.get());
}

// Every hard device of a port, in order.
template <class F>
void TNexusWorkbench::ForEachHardDevice(INexusPort* port, F&& visit) {
    int32_t count = 0;
    rtl::CheckResult(port->GetHardDeviceCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult(port->GetHardDevice(i, link.put()));
        if (link)
            visit(link.get());
    }
}

} // namespace gorvik
