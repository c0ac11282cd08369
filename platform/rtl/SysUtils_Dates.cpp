// Date routines of the run-time library: encoding, decoding, the clock and Unix time.
#include "rtl/SysUtils.h"

#include "rtl/SysUtils_Internal.h"

#include "os/Clock.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace rtl {

// ---- Dates ------------------------------------------------------------------------------------

namespace {

// Days per month, row 0 for a common year and row 1 for a leap year; the encoder and the decoder
// both pick the row with IsLeapYear and index the month from 0.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// While non-null, Now returns this source's value instead of reading the clock;
// SetNowSource(nullptr) goes back to the clock.
TNowSource gNowSource = nullptr;

// The operating system's local time, so that a test clock of the operating-system stand-in drives
// Now as well.
TDateTime RealNow() {
    os::SYSTEMTIME local;
    os::GetLocalTime(&local);
    return EncodeDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                          local.wMilliseconds);
}

} // namespace

// localtime_r gives a local time whose year counts from 1900 and month from 0, hence the
// adjustments; nanoseconds are cut, not rounded, so 999999999 ns gives 999 ms.
TDateTime FromTimeT(time_t seconds, long nanoseconds) {
    tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(nanoseconds / 1000000));
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    // A month outside 1..12 yields 0, so TryEncodeDate rejects every day of it.
    if (month < 1 || month > 12)
        return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    const int leap = IsLeapYear(year) ? 1 : 0;
    // Adds the days of the earlier months, turning day into the day of the year: 2000-03-01
    // becomes 1 + 31 + 29 = 61.
    for (int m = 0; m < month - 1; ++m)
        day += kMonthDays[leap][m];
    const int y = year - 1;
    // Days of the earlier years with their leap days, shifted by kDateDelta: for 2000-03-01, y =
    // 1999 gives 729635 + 499 - 19 + 4 + 61 = 730180, minus kDateDelta.
    date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + day - kDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    time = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime d = 0;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime t = 0;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError("Invalid argument to time encode");
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    const TDateTime date = EncodeDate(year, month, day);
    const TDateTime time = EncodeTime(hour, min, sec, msec);
    // A negative date has the time taken away from it, so the fraction still grows away from zero;
    // SplitDateTime reads the time from the magnitude and recovers it.
    return date >= 0 ? date + time : date - time;
}

namespace {

// Whole milliseconds of a date-time, split into days since 0001-01-01 and the time of day.
void SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay) {
    // Rounds to whole milliseconds first so date and time come from one integer; NaN and
    // magnitudes of 2^63 or more fail the range test and throw.
    const double ms = std::nearbyint(value * kMSecsPerDay);
    if (!(std::fabs(ms) < 9223372036854775808.0))
        throw EConvertError("'" + FloatToStr(value) + "' is not a valid date and time");
    const int64_t total = static_cast<int64_t>(ms);
    // Division truncates toward zero, matching the negative form of EncodeDateTime: -1.25 splits
    // into day -1 (plus kDateDelta) and a quarter day taken from the magnitude.
    days = total / static_cast<int64_t>(kMSecsPerDay) + kDateDelta;
    msOfDay = std::llabs(total) % static_cast<int64_t>(kMSecsPerDay);
}

} // namespace

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    int64_t days = 0, ms = 0;
    SplitDateTime(date, days, ms);
    // Day numbers of 0 or less lie before 0001-01-01 and decode as all zeros.
    if (days <= 0) {
        year = month = day = 0;
        return;
    }
    int64_t t = days - 1;
    int y = 1;
    const int64_t d400 = 146097, d100 = 36524, d4 = 1461;
    y += static_cast<int>(t / d400) * 400;
    t %= d400;
    int64_t i = t / d100;
    // The last day of a 400-year cycle gives a quotient of 4 and belongs to the fourth century, as
    // the last day of a 4-year cycle does below; day 146097 ends at y = 400, t = 365, i.e.
    // 0400-12-31.
    if (i == 4)
        i = 3;
    y += static_cast<int>(i) * 100;
    t -= i * d100;
    y += static_cast<int>(t / d4) * 4;
    t %= d4;
    i = t / 365;
    if (i == 4)
        i = 3;
    y += static_cast<int>(i);
    t -= i * 365;
    const int leap = IsLeapYear(y) ? 1 : 0;
    int m = 0;
    // Subtracts whole months from the day of the year, leaving t as the zero-based day of the
    // month found.
    while (t >= kMonthDays[leap][m]) {
        t -= kMonthDays[leap][m];
        ++m;
    }
    year = y;
    month = m + 1;
    day = static_cast<int>(t) + 1;
}

void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    int64_t days = 0, ms = 0;
    SplitDateTime(time, days, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec) {
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, min, sec, msec);
}

int DayOfWeek(TDateTime date) {
    int64_t days = 0, ms = 0;
    SplitDateTime(date, days, ms);
    return static_cast<int>(days % 7) + 1;
}

// Adds 25569.0 days to the seconds counted at 86400 a day; DateTimeToUnix reverses this and rounds
// to whole seconds through Round, which throws EInvalidOp when out of range.
TDateTime UnixToDateTime(int64_t seconds) { return 25569.0 + static_cast<double>(seconds) / 86400.0; }

int64_t DateTimeToUnix(TDateTime value) { return Round((value - 25569.0) * 86400.0); }

TDateTime Now() { return gNowSource ? gNowSource() : RealNow(); }
TDateTime Date() { return std::floor(Now()); }
void SetNowSource(TNowSource source) { gNowSource = source; }

} // namespace rtl
