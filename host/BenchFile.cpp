/*
 * Checks a bench description file in stages and stops at the first failure with a reason a user
 * can read: the file must exist, be a regular file, be non-empty, be fully readable and parse as
 * JSON.
 */
#include "host/BenchFile.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {

bool CheckBenchFile(const std::string& fileName, std::string& reason) {
    struct stat st {};
    if (stat(fileName.c_str(), &st) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = "it is not a file";
        return false;
    }
    if (st.st_size == 0) {
        reason = "it is empty";
        return false;
    }
    // Cleared so that a stream failure that sets no errno reports EIO rather than a code left over
    // from an earlier call.
    errno = 0;
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf())) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    try {
        [[maybe_unused]] const nlohmann::json document = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& error) {
        // The library's own tag ("[json.exception.parse_error.101] ") says nothing to a user.
        std::string what = error.what();
        // Only a message that starts with "[" and holds "] " loses its tag; any other message is
        // kept whole.
        if (const size_t tag = what.find("] "); what.front() == '[' && tag != std::string::npos)
            what.erase(0, tag + 2);
        reason = "it is not a JSON document: " + what;
        return false;
    }
    return true;
}

} // namespace host
