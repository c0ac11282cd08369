#include "host/RunResults.h"

#include "rtl/SysUtils.h"

#include <algorithm>

namespace host {

namespace {

// The box's key is padded to the widest key and five blanks more.
constexpr std::string_view kKeyGap = "     ";

bool IsRule(const std::string& line) {
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c == '-'; });
}

// A row of a box: its key and value, or false for a line that is none.
bool SplitRow(const std::string& line, std::string& key, std::string& value) {
    const size_t gap = line.find(kKeyGap);
    if (gap == std::string::npos || gap == 0)
        return false;
    key = rtl::Trim(line.substr(0, gap));
    value = rtl::Trim(line.substr(gap));
    return true;
}

// The box that starts with the rule at `at` (rule, title, rule, rows, rule): its failures, and
// the index after it; `at` itself when no box starts there.
size_t ReadBox(const std::vector<std::string>& lines, size_t at, std::vector<TFailedStage>& failed) {
    if (at + 2 >= lines.size() || !IsRule(lines[at]) || lines[at + 2] != lines[at])
        return at;
    const std::string title = rtl::Trim(lines[at + 1]);
    std::string device, result;
    std::vector<TFailedStage> errors;
    size_t row = at + 3;
    for (; row < lines.size() && lines[row] != lines[at]; ++row) {
        std::string key, value;
        if (!SplitRow(lines[row], key, value))
            return at;
        if (title == "Errors")
            errors.push_back({key, value});
        else if (key == "Device")
            device = value;
        else if (key == "Result")
            result = value;
    }
    if (row == lines.size())
        return at; // no closing rule: not a box
    failed.insert(failed.end(), errors.begin(), errors.end());
    if (rtl::SameText(result, "Failed"))
        failed.push_back({title, device});
    return row + 1;
}

} // namespace

std::vector<TFailedStage> FailedStages(const std::vector<std::string>& outputLines) {
    std::vector<TFailedStage> failed;
    for (size_t at = 0; at < outputLines.size();) {
        const size_t next = ReadBox(outputLines, at, failed);
        at = next == at ? at + 1 : next;
    }
    return failed;
}

std::string Describe(const TFailedStage& failed) {
    return failed.Detail.empty() ? failed.Stage : failed.Stage + " (" + failed.Detail + ")";
}

} // namespace host
