// What the XML text serializer's files share.
#pragma once

#include <string_view>

namespace gorvik {

// The name up to its first blank: an element's tag without its type.
inline std::string_view TagOf(std::string_view name) { return name.substr(0, name.find(' ')); }

} // namespace gorvik
