// Where a test program finds the files and programs of the checkout and the build. CTest hands
// every test these paths in its environment, so a test program compiles the same in every checkout
// and build folder (and a fresh clone reuses the compiler cache of earlier builds).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gorvik::test {

// The path in the environment variable Name; ends the program with a message naming the variable
// when it is not set, since the test could only fail later for a reason far from the cause.
inline std::string TestPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) {
        std::fprintf(stderr, "%s is not set: run the tests through CTest\n", name);
        std::abort();
    }
    return value;
}

} // namespace gorvik::test
