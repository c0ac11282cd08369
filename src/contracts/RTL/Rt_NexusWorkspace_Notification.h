// The workspace notification of the devices plug-in: a code and nothing else (the workspace unit
// names the codes). The host delivers those it is sent to every server like any other
// notification and records them by their code.
#pragma once

#include "rtl/Interfaces.h"

#include <cstdint>

namespace gorvik {

struct INexusNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusNotification");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
};

} // namespace gorvik
