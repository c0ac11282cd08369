// What the workbench's source files share: the walks over ports and hard devices, the text
// conversions at the interface boundary, and the scope guards for the closing half of a bracket.
#pragma once

#include "RTL/RT_TextHelpers.h"
#include "workbench/Manage_NexusWorkbench.h"

#include "devices/Manage_Notifications.h"
#include "rtl/KeptAnswers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <string>
#include <utility>

namespace gorvik {

// The run-time library's guards, under the name the workbench's units have always used.
using rtl::TScopeExit;

inline std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// Code 1 now and code 2 when the scope ends, whichever way, around a change of the workspace (a
// scan, the ports loaded, a project link added or removed). The bracket is a kept scope, joined
// when one is open: every notice of the bracket reaches the racks, which find their views once
// for all of them until a change in the bracket forgets them. Nothing in it starts a flow; its
// changes of links, ports and flows forget what was kept.
class TNexusWorkbench::TNoticeBracket {
public:
    explicit TNoticeBracket(TNexusWorkbench& workspace)
        : FScope("workspace update", rtl::TKeptNesting::Join),
          FNotices([&workspace] { workspace.SendCode(kNexusBeginUpdate); },
                   [&workspace] { workspace.SendCode(kNexusEndUpdate); }) {}
    TNoticeBracket(const TNoticeBracket&) = delete;
    TNoticeBracket& operator=(const TNoticeBracket&) = delete;

private:
    rtl::TKeptScope FScope; // ends last
    rtl::TBracket<> FNotices;
};

// The object's other face; nil for nil or when it has none.
template <class U, class T>
rtl::ComPtr<U> QueryAs(T* object) {
    rtl::ComPtr<U> result;
    if (object)
        object->QueryInterface(U::IID, result.put_void());
    return result;
}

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

template <class F>
void TNexusWorkbench::ForEachWorkspaceLink(rtl::HRESULT (INexusPort::*count)(int32_t&),
                                           rtl::HRESULT (INexusPort::*item)(int32_t, IDeviceLink**), F&& visit) {
    int32_t ports = 0;
    rtl::CheckResult(GetPortCount(ports));
    for (int32_t p = 0; p < ports; ++p) {
        const rtl::ComPtr<INexusPort_Internal> port = GetPortInternal(p);
        if (!port)
            continue;
        int32_t n = 0;
        rtl::CheckResult((port.get()->*count)(n));
        for (int32_t i = 0; i < n; ++i) {
            rtl::ComPtr<IDeviceLink> link;
            rtl::CheckResult((port.get()->*item)(i, link.put()));
            if (link && visit(link.get()))
                return;
        }
    }
}

} // namespace gorvik
