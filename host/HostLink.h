// The link from a host object handed to the plug-in back to the host that made it. The plug-in
// may keep such an object longer than the host lives; once the host has gone, every operation
// through the link fails instead of reaching freed state.
#pragma once

#include "rtl/SysUtils.h"

#include <memory>

namespace host {

class THost;

class THostLink {
public:
    THostLink() = default;
    explicit THostLink(std::shared_ptr<THost*> link) : FLink(std::move(link)) {}

    bool Alive() const { return FLink && *FLink; }
    // The host; raises when it has gone.
    THost& Host() const {
        if (!Alive())
            throw rtl::Exception("The host has closed");
        return **FLink;
    }

private:
    std::shared_ptr<THost*> FLink;
};

} // namespace host
