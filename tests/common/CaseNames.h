// Names for the cases of value-parameterised suites, made of letters, digits and '_' only, so that
// a case keeps its name from build to build and can be picked with a filter.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The text with every run of other characters turned into one '_', none at either end;
// "Empty" for a text without a letter or digit.
inline std::string CaseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!kept) {
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name.empty() ? std::string("Empty") : name;
}

} // namespace testsupport
