// Bench descriptions from outside (the JTAG library stand-in's JSON): a bench, a change and a
// fault either read or give a message naming the problem; nothing escapes as an exception.
#include "FuzzSupport.h"

#include "OblenVaskor/BenchDescription.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace oblenvaskor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TBenchDescription bench;
    std::string error;
    const bool read = ParseBench(text, "fuzz.json", "/nonexistent", bench, error);
    gorvik::fuzz::Expect(read || !error.empty(), "a bench description is refused without a message");
    TChange change;
    error.clear();
    if (!ParseChange(text, bench, change, error))
        gorvik::fuzz::Expect(!error.empty(), "a change is refused without a message");
    TFault fault;
    error.clear();
    if (!ParseFault(text, fault, error))
        gorvik::fuzz::Expect(!error.empty(), "a fault is refused without a message");
    return 0;
}
