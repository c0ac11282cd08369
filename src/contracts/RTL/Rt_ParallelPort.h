// The host's parallel-port manager as the plug-in reaches it: told when the plug-in's module goes.
#pragma once

#include "rtl/Interfaces.h"

namespace gorvik {

struct IBrovinelKandSorrik : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IBrovinelKandSorrik");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Shutdown() = 0;
};

} // namespace gorvik
