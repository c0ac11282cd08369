// The process-flow engine's own face of a flow: every flow of a tree, the library's vendor flows
// included, answers IProcessFlow_Internal with the same operation table as IProcessFlow.
#pragma once

#include "RTL/Rt_NexusDevices.h"

namespace gorvik {

// Owners, children and dependencies are reached through this interface once a run has started;
// a flow that does not answer it cannot take part in a run.
struct IProcessFlow_Internal : IProcessFlow {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{7D4A3E67-0954-44CC-9A20-6F21E44E4047}");
    using Parent = IProcessFlow;
};

} // namespace gorvik
