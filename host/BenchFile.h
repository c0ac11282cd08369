// The bench description that the simulated JTAG library reads ("GORVIK_BENCH"): gorvik-host
// checks it before the plug-ins load, since the library itself only fails its scans when it cannot
// read the file, and a run on no hardware would say nothing of it.
#pragma once

#include <string>

namespace host {

// The environment variable that names the bench description file.
inline constexpr const char* kBenchVariable = "GORVIK_BENCH";

// True when the file can be read and holds a JSON document; otherwise false with the reason
// (the file is missing, a folder, not readable, or not JSON with the place where it stops being
// so).
[[nodiscard]] bool CheckBenchFile(const std::string& fileName, std::string& reason);

} // namespace host
