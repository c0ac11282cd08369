// The host's report generator takes its three paths as one parameter text of limited length; a
// text that does not fit is refused whole rather than sent without a path.
#include "views/RT_HostReport.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "rtl/SysUtils.h"

#include <array>

namespace gorvik {

bool RunHostReport(os::HWND, const std::string& projectFilePath, const std::string& templateFilePath,
                   const std::string& dataFilePath) {
    std::array<char, kHostReportParametersMax + 1> parameters{};
    const std::pair<const char*, const std::string*> values[] = {
        {"ProjectFilePath", &projectFilePath},
        {"TemplateFilePath", &templateFilePath},
        {"DataFilePath", &dataFilePath},
    };
    for (const auto& [name, value] : values)
        if (!SetParameterValueInBuffer(parameters.data(), parameters.size(), name, *value))
            throw rtl::Exception("The report parameters are longer than " +
                                 std::to_string(kHostReportParametersMax) + " characters with " + name +
                                 " '" + *value + "'; nothing was printed.");
    RunServerProcess(kHostReportProcess, parameters.data(), static_cast<int32_t>(parameters.size()), nullptr);
    return true;
}

} // namespace gorvik
