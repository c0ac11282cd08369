// Printing through the host's report generator: a report template filled from a data file.
#pragma once

#include "os/WinTypes.h"

#include <string>

namespace gorvik {

// The host's report process.
inline constexpr const char* kHostReportProcess = "MirvaleDostrin:RunReport";
// The longest parameter text the report process takes.
inline constexpr int kHostReportParametersMax = 255;

// Runs the host's report process with the parameters "ProjectFilePath", "TemplateFilePath" and
// "DataFilePath", in that order; the window is not used. Nothing without host. Raises when the
// parameter text would be longer than the process takes (nothing is run then), or when the host
// fails the process. True otherwise.
bool RunHostReport(os::HWND window, const std::string& projectFilePath, const std::string& templateFilePath,
                   const std::string& dataFilePath);

} // namespace gorvik
