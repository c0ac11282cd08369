// Logic-analyser configurations from outside (the nested parameter form a core stores): any text
// gives settings within their ranges, and every set and signal read can be named.
#include "FuzzSupport.h"

#include "devices/Manage_LogicAnalyser.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvik;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TLogicAnalyser_Configuration configuration;
    configuration.LoadFromText(text);
    fuzz::Expect(configuration.CaptureWidth < 4 && configuration.MemorySize < 4,
                 "a configuration has a setting out of its range");
    fuzz::Expect(!CaptureWidthText(configuration.CaptureWidth).empty(), "a capture width has no text");
    for (int32_t s = 0; s < configuration.SignalSets.GetCount(); ++s) {
        const TLogicAnalyser_SignalSet* set = configuration.SignalSets.GetSet(s);
        std::string name, style;
        for (int32_t i = 0; i < set->GetSignalCount(); ++i) {
            set->GetSignalName(i, name);
            set->GetSignalStyle(i, style);
        }
    }
    std::string decoded;
    TLogicAnalyser_Configuration::DecodeSignalName(text, decoded);
    fuzz::Expect(decoded.size() == text.size(), "decoding a signal name changed its length");
    return 0;
}
