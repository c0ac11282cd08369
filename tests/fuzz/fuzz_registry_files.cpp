// Registry hive files from outside: a text that parses is written back in the registry's own
// form, which parses to the same keys and is written again unchanged; nesting is bounded.
#include "FuzzSupport.h"

#include "os/Registry_Internal.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    os::TRegKey root;
    std::string error;
    if (!os::ParseHive(text, root, error))
        return 0;
    const std::string written = os::FormatHive(root);
    os::TRegKey again;
    fuzz::Expect(os::ParseHive(written, again, error), "a written hive does not parse: " + error);
    fuzz::Expect(os::FormatHive(again) == written, "a written hive is written differently after reading");
    return 0;
}
