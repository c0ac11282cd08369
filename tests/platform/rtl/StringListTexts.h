// The texts a string list holds, in order, for comparing with an expected list.
#pragma once

#include "rtl/Classes.h"

#include <string>
#include <vector>

namespace rtl {

using Texts = std::vector<std::string>;

inline Texts Items(const TStrings& strings) {
    Texts result;
    for (int i = 0; i < strings.GetCount(); ++i)
        result.push_back(strings.Get(i));
    return result;
}

} // namespace rtl
