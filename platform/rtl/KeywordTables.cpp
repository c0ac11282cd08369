/*
 * Looks keywords up in a table by a plain linear scan. Both directions return the first matching
 * entry, and fall back to `missing` or an empty text when none matches.
 */
#include "rtl/KeywordTables.h"

#include "rtl/SysUtils.h"

namespace rtl {

int32_t KeywordValue(std::span<const TKeyword> keywords, std::string_view text, int32_t missing) {
    for (const TKeyword& keyword : keywords)
        if (SameText(keyword.Text, text))
            return keyword.Value;
    return missing;
}

std::string_view KeywordText(std::span<const TKeyword> keywords, int32_t value) {
    for (const TKeyword& keyword : keywords)
        if (keyword.Value == value)
            return keyword.Text;
    return {};
}

} // namespace rtl
