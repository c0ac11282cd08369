// Files of the user's state that cannot be read (a registry hive, a settings file) are set aside,
// never written over: renamed beside themselves so that whoever wants to can look at them, while
// the user goes on with a new one. One report names both files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace os {

// Renames the file to "<file>.unreadable-YYYYMMDD-HHMMSS" (local time; "-2", "-3", ... after it
// when that name is taken) and reports it once, naming both files; `what` names the kind of file
// in the report ("registry hive", "settings file"). True with the new name; false when it could
// not be renamed, with errno telling why (ENOENT: somebody else set it aside first).
bool SetAsideUnreadableFile(const std::string& file, std::string_view what, std::string& keptAs);

// Who hears of a file set aside: by default one line on the standard error, "The <what> <file>
// cannot be read; it is kept as <keptAs> and a new one is started"; nullptr restores that.
using TSetAsideReport = std::function<void(const std::string& file, const std::string& keptAs)>;
void SetSetAsideReport(TSetAsideReport report);

} // namespace os
