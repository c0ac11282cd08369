// What the flows of a run ended with, as the host sees it: the run's results summary framed in
// the Output panel (a box per stage with its "Result", and the "Errors" box naming the flows that
// reported errors). gorvik-host's exit status and its error output report the failed ones.
#pragma once

#include <string>
#include <vector>

namespace host {

struct TFailedStage {
    std::string Stage;  // the box's title, or the flow's name in the "Errors" box
    std::string Detail; // the box's "Device", or the error count; may be empty
};

// The stages whose box says "Result Failed" and the flows of the "Errors" box, in the order of the
// lines; lines that are no such box are passed over.
std::vector<TFailedStage> FailedStages(const std::vector<std::string>& outputLines);

// "Stage" or "Stage (detail)".
std::string Describe(const TFailedStage& failed);

} // namespace host
