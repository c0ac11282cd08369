// The "Results Summary" dialog that ends a run of process flows: the two-column summary of every
// flow of the run, one group of rows per flow.
#pragma once

#include "devices/Manage_WorkbenchUtilities.h"

#include <memory>
#include <string>
#include <vector>

namespace gorvik {

// One flow's summary under the flow's name.
struct TNamedFlowSummary {
    std::string Name;
    std::unique_ptr<TFlowSummary> Summary;
};

// The summaries of one run, in the order in which the flows first reported.
using TFlowSummaryList = std::vector<TNamedFlowSummary>;

// With at least one summary and the workbench preference ShowResultsSummary on, shows the modal
// dialog "Results Summary" filled from the summaries and returns when the user closes it; otherwise
// returns at once. The summaries stay the caller's.
void ShowResultsSummary(const TFlowSummaryList& summaries);

} // namespace gorvik
