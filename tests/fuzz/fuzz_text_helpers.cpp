// The text and number helpers on outside text: integers, hexadecimal and decimal numbers read
// and written back to the same value, quoting undone by unquoting, delimited and natural
// comparisons that order consistently, and the UTF-8 and UTF-16 conversions.
#include "FuzzSupport.h"

#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

#include <cmath>
#include <string>

using namespace gorvik;

namespace {

void CheckIntegers(const std::string& text) {
    int64_t wide = 0;
    if (rtl::TryStrToInt64(text, wide)) {
        int64_t again = 0;
        fuzz::Expect(rtl::TryStrToInt64(rtl::IntToStr(wide), again) && again == wide,
                     "an integer read and written reads back another value");
    }
    int32_t narrow = 0;
    if (rtl::TryStrToInt(text, narrow))
        fuzz::Expect(rtl::StrToInt(rtl::IntToStr(narrow)) == narrow, "a 32-bit integer does not read back");
    int32_t parsed = 0;
    TryParseInteger(text, parsed);
    uint32_t hex = 0;
    if (TryHexToInt(text, hex))
        fuzz::Expect(HexToInt(rtl::IntToHex(hex, 1)) == hex, "a hexadecimal number does not read back");
    HexToIntDef(text, 7);
    HexToInt(text);
}

void CheckFloats(const std::string& text) {
    double value = 0;
    if (!rtl::TryStrToFloat(text, value) || !std::isfinite(value))
        return;
    const std::string written = rtl::FloatToStr(value);
    double again = 0;
    fuzz::Expect(rtl::TryStrToFloat(written, again), "a written number is not read: " + written);
    // Fifteen significant digits: the value comes back to that precision.
    fuzz::Expect(again == value || std::fabs(again - value) <= std::fabs(value) * 1e-14,
                 "a number read and written reads back another value: " + written);
}

void CheckTexts(const std::string& a, const std::string& b) {
    // A text already in quotes is not quoted again.
    fuzz::Expect(UnquoteText(QuoteText(a)) == UnquoteText(a), "unquoting does not undo quoting");
    fuzz::Expect(QuoteText(QuoteText(a)) == QuoteText(a), "quoting a quoted text quotes it again");
    const int ab = NaturalCompare(a, b, true);
    const int ba = NaturalCompare(b, a, true);
    fuzz::Expect(ab == -ba, "the natural comparison is not symmetric");
    fuzz::Expect(NaturalCompare(a, a, false) == 0, "a text is not naturally equal to itself");
    fuzz::Expect(rtl::SameText(a, b) == (rtl::CompareText(a, b) == 0), "SameText and CompareText disagree");
    CharacterCount(a);
    PadRight(a, static_cast<int>(b.size()));
    std::string rest = a, head;
    SplitAtSeparator(rest, b, head);
    if (!b.empty() && a.find(b) != std::string::npos)
        fuzz::Expect(head + b + rest == a, "splitting at a separator lost characters");
    rtl::StringReplace(a, b, "x", rtl::TReplaceFlag::ReplaceAll | rtl::TReplaceFlag::IgnoreCase);
    rtl::Utf8ToUtf16(a);
    WideToAnsi(rtl::Utf8ToUtf16(a));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    const std::string a = input.Text();
    const std::string b = input.Rest();
    for (const std::string* text : {&a, &b}) {
        CheckIntegers(*text);
        CheckFloats(*text);
    }
    CheckTexts(a, b);
    return 0;
}
