// Stored filter expressions from outside: the bar form and the exact form decode any text, an
// expression encoded exactly comes back unchanged (and in the bar form whenever that form can
// carry it), and highlight settings read back as they were written.
#include "FuzzSupport.h"

#include "RTL/RT_RecentExpressions.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace gorvik;
    fuzz::TInput input(data, size);
    const uint8_t flagsByte = input.Byte();
    const std::string text = input.Rest();

    fuzz::Expect(DecodeExpressionExactly(EncodeExpressionExactly(text)) == text,
                 "an expression stored exactly comes back changed");
    const std::string bars = DecodeExpression(EncodeExpression(text));
    // Where the bar form loses the expression the exact form is stored beside it; where it keeps
    // it, decoding it again is stable.
    if (bars == text)
        fuzz::Expect(DecodeExpression(EncodeExpression(bars)) == bars, "the bar form is not stable");
    DecodeExpression(text);
    DecodeExpressionExactly(text);

    const bool clear = (flagsByte & 0x80) != 0;
    const uint8_t flags = flagsByte & kHighlightAll;
    bool clearRead = !clear;
    uint8_t flagsRead = 0;
    ParseHighlightParameters(HighlightParametersText(clear, flags), clearRead, flagsRead);
    fuzz::Expect(clearRead == clear && flagsRead == flags, "highlight settings read back differently");
    ParseHighlightParameters(text, clearRead, flagsRead);
    return 0;
}
