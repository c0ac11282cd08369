// Format directives and dates from outside: a format text with arguments of any kind either
// formats or raises the library's conversion error; numbers of any value round, truncate and
// decode as dates or are refused with an error, and a decoded date encodes back to itself.
#include "FuzzSupport.h"

#include "rtl/SysUtils.h"

#include <cmath>
#include <string>

using namespace gorvik;

namespace {

rtl::TVarRec Argument(fuzz::TInput& input) {
    switch (input.Byte() % 5) {
    case 0:
        return rtl::TVarRec(input.Value<int64_t>());
    case 1:
        return rtl::TVarRec(input.Value<uint64_t>());
    case 2:
        return rtl::TVarRec(input.Value<double>());
    case 3:
        return rtl::TVarRec(input.Text(32));
    default:
        return rtl::TVarRec(static_cast<const void*>(nullptr));
    }
}

void CheckFormat(fuzz::TInput& input) {
    const rtl::TVarRec a = Argument(input), b = Argument(input), c = Argument(input);
    const std::string fmt = input.Text(64);
    try {
        rtl::Format(fmt, {a, b, c});
    } catch (const rtl::EConvertError&) {
    }
}

void CheckRounding(double value) {
    try {
        const int64_t rounded = rtl::Round(value);
        fuzz::Expect(std::fabs(static_cast<double>(rounded) - value) <= 0.5 + std::fabs(value) * 1e-15,
                     "Round is further than a half from its value");
    } catch (const rtl::EInvalidOp&) {
    }
    try {
        const int64_t truncated = rtl::Trunc(value);
        fuzz::Expect(std::fabs(static_cast<double>(truncated) - value) < 1 + std::fabs(value) * 1e-15,
                     "Trunc is a whole unit or more from its value");
    } catch (const rtl::EInvalidOp&) {
    }
}

void CheckDate(double value) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    try {
        rtl::DecodeDateTime(value, year, month, day, hour, minute, second, msec);
        rtl::DayOfWeek(value);
    } catch (const rtl::EConvertError&) {
        return;
    }
    // Days before the first of year 1 decode as the date 0-0-0.
    const bool beforeYearOne = year == 0 && month == 0 && day == 0;
    fuzz::Expect(beforeYearOne || (month >= 1 && month <= 12 && day >= 1 && day <= 31),
                 "a decoded date has a part out of its range");
    fuzz::Expect(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 &&
                     msec < 1000,
                 "a decoded time has a part out of its range");
    rtl::TDateTime date = 0;
    if (year < 1 || year > 9999)
        return;
    fuzz::Expect(rtl::TryEncodeDate(year, month, day, date), "a decoded date does not encode");
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(date, y, m, d);
    fuzz::Expect(y == year && m == month && d == day, "a date decoded and encoded is another date");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TInput input(data, size);
    const double number = input.Value<double>();
    CheckRounding(number);
    CheckDate(number);
    try {
        rtl::UnixToDateTime(input.Value<int64_t>());
    } catch (const rtl::EConvertError&) {
    }
    CheckFormat(input);
    return 0;
}
