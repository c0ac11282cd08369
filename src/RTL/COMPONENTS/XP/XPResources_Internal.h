// The library's own module resources, as its image units read them.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace gorvik {

// The bytes of the named resource of the type in the module the library is linked into;
// vcl::EResNotFound "Resource <name> not found" when there is none.
std::pair<const void*, size_t> FindOwnResource(const std::string& name, const char* type);

} // namespace gorvik
