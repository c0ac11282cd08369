// TSerializer: the typed operations over ReadString and WriteString, and the value text forms.
#include "serialisation/SystemSerialiser.h"

#include <cmath>
#include <cstdlib>

namespace gorvik {

namespace {
// No terminating zero is stored, so sizeof gives exactly the marker's five bytes.
constexpr char kNullMarkerBytes[] = {'\xFF', 'N', 'I', 'L', '\xFF'};
}

const std::string_view NullMarker(kNullMarkerBytes, sizeof kNullMarkerBytes);

std::unique_ptr<TSerializer> TSerializer::Create() {
    // Built directly, not through NewSerializable, so Initialize does not run; destruction still
    // goes through TConstructed's destructor.
    return std::unique_ptr<TSerializer>(new TConstructed<TSerializer>());
}

// ---- Names ------------------------------------------------------------------------------------

std::string TSerializer::TagName(std::string_view name) {
    // With no blank, find gives npos and substr keeps the whole name. For example, "Success
    // xsi:type=\"xsd:boolean\"" gives "Success".
    const size_t blank = name.find(' ');
    return std::string(name.substr(0, blank));
}

std::string TSerializer::NameAsWritten(std::string_view name) const {
    return FStripTypes ? TagName(name) : std::string(name);
}

// ---- Text level -------------------------------------------------------------------------------

void TSerializer::Write(std::string_view) {}
void TSerializer::WriteLine(std::string_view) {}
void TSerializer::ReadToken(std::string&) {}
void TSerializer::ReadRestOfLine(std::string&) {}
void TSerializer::PeekToken(std::string&) {}
// The base returns true without filling the line.
bool TSerializer::ReadLine(std::string&) {
    return true;
}
// The base writes nothing and reports false.
bool TSerializer::EmitLine(std::string_view) {
    return false;
}
bool TSerializer::Emit(std::string_view) {
    return false;
}
void TSerializer::Error(std::string_view) {}
void TSerializer::Flush() {}
// The base reports a value for every name.
bool TSerializer::HasValue(std::string_view) {
    return true;
}

// ---- Value text forms -------------------------------------------------------------------------

std::string GeneralFloatText(double value) {
    // Stored texts keep one more zero in fixed notation than FloatToStr: "0.00001", then "1E-6".
    return rtl::GeneralFloatToStr(value, 15, -5);
}

std::string CurrencyText(TCurrency value) {
    // The magnitude is formed in unsigned arithmetic, so INT64_MIN becomes 2^63 without signed
    // overflow.
    const bool negative = value.Scaled < 0;
    const uint64_t magnitude =
        negative ? 0ull - static_cast<uint64_t>(value.Scaled) : static_cast<uint64_t>(value.Scaled);
    std::string out = negative ? "-" : "";
    // The integer part comes first. For example, Scaled -12345 gives magnitude 12345, then "-1",
    // and the fraction 2345 makes "-1.2345".
    out += rtl::UIntToStr(magnitude / 10000);
    uint64_t fraction = magnitude % 10000;
    if (fraction == 0)
        return out;
    std::string decimals = rtl::UIntToStr(fraction);
    // Left-padded to four digits before trimming. For example, Scaled 10050 gives fraction 50,
    // which becomes "0050", then "005", so the text is "1.005".
    decimals.insert(0, 4 - decimals.size(), '0');
    // Ends on a digit, because a zero fraction has already returned above.
    while (decimals.back() == '0')
        decimals.pop_back();
    return out + "." + decimals;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool TryTextToCurrency(std::string_view text, TCurrency& value) {
    const std::string trimmed = rtl::Trim(text);
    std::string_view s = trimmed;
    size_t i = 0;
    bool negative = false;
    // At most one sign, before any digit; blanks were removed by the trim.
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // value = mantissa * 10^exponent
    std::string mantissa;
    int64_t exponent = 0;
    bool anyDigit = false;
    // The increment clause runs only after a digit has been taken, so anyDigit is set just when
    // one was read.
    for (; i < s.size() && IsDigit(s[i]); ++i, anyDigit = true)
        mantissa.push_back(s[i]);
    if (i < s.size() && s[i] == '.') {
        // Each fraction digit goes into the mantissa and lowers the exponent. For example, "12.34"
        // gives mantissa "1234" and exponent -2.
        for (++i; i < s.size() && IsDigit(s[i]); ++i, anyDigit = true) {
            mantissa.push_back(s[i]);
            --exponent;
        }
    }
    // Rejects "", "+" and "."; "5." and ".5" both pass.
    if (!anyDigit)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        // An exponent marker must be followed by at least one digit, after an optional sign.
        if (i >= s.size() || !IsDigit(s[i]))
            return false;
        int64_t e = 0;
        for (; i < s.size() && IsDigit(s[i]); ++i)
            e = std::min<int64_t>(e * 10 + (s[i] - '0'), 100000);
        exponent += expNegative ? -e : e;
    }
    // Any leftover character, such as a currency sign or a second ".", fails the parse.
    if (i != s.size())
        return false;
    const size_t firstNonZero = mantissa.find_first_not_of('0');
    // An all-zero mantissa is 0 whatever the exponent, e.g. "0e999".
    if (firstNonZero == std::string::npos) {
        value.Scaled = 0;
        return true;
    }
    mantissa.erase(0, firstNonZero);
    // Scaled units = mantissa * 10^(exponent + 4), rounded half to even.
    const int64_t shift = exponent + 4;
    std::string kept = mantissa;
    std::string dropped;
    if (shift >= 0) {
        // More than 19 digits would exceed any int64 magnitude, so the text is rejected before any
        // digits are accumulated.
        if (static_cast<int64_t>(kept.size()) + shift > 19)
            return false;
        kept.append(static_cast<size_t>(shift), '0');
    } else {
        // Digits past the fourth decimal go to `dropped`. For example, "1.23456" has shift -1 and
        // keep 5, so kept is "12345" and dropped is "6", which rounds up to 12346.
        const int64_t keep = static_cast<int64_t>(kept.size()) + shift;
        if (keep <= 0) {
            // When every digit falls below the fourth decimal, leading zeros mark the gap. For
            // "0.000001" (mantissa "1", shift -2), dropped is "01", so the value rounds to 0.
            dropped = std::string(static_cast<size_t>(-keep), '0') + kept;
            kept.clear();
        } else {
            dropped = kept.substr(static_cast<size_t>(keep));
            kept.resize(static_cast<size_t>(keep));
        }
    }
    if (kept.size() > 19)
        return false;
    unsigned __int128 units = 0;
    for (char c : kept)
        units = units * 10 + static_cast<unsigned>(c - '0');
    if (!dropped.empty()) {
        // The first dropped digit decides the rounding; any nonzero digit after it means the
        // dropped part is more than half.
        const bool restNonZero = dropped.find_first_not_of('0', 1) != std::string::npos;
        // Exact halves go to the even neighbour: "0.00005" stays 0, while "0.00015" (kept "1",
        // dropped "5") becomes 2.
        if (dropped[0] > '5' || (dropped[0] == '5' && (restNonZero || (units & 1) != 0)))
            ++units;
    }
    const unsigned __int128 limit =
        negative ? static_cast<unsigned __int128>(INT64_MAX) + 1 : static_cast<unsigned __int128>(INT64_MAX);
    if (units > limit)
        return false;
    // Negated in unsigned arithmetic, so 2^63 maps to INT64_MIN without overflow.
    value.Scaled = negative ? static_cast<int64_t>(0ull - static_cast<uint64_t>(units))
                            : static_cast<int64_t>(static_cast<uint64_t>(units));
    return true;
}

int64_t LeadingInt64(std::string_view text) {
    size_t i = 0;
    // Only spaces are skipped; a tab stops the scan and gives 0.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool hex = false;
    // A hexadecimal prefix is "$", "x" or "X", or "0x"/"0X"; a lone "0" stays decimal.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Accumulated with wrap-around: the conversion never fails.
    uint64_t acc = 0;
    if (hex) {
        // The hexadecimal digits are read by the platform's helper from the text after the prefix.
        rtl::ReadHexDigits(text.substr(i), acc);
    } else {
        // Stops at the first non-digit, so "12abc" gives 12, and a text with no digits gives 0.
        for (; i < text.size() && IsDigit(text[i]); ++i)
            acc = acc * 10u + static_cast<uint64_t>(text[i] - '0');
    }
    // Negation is done in unsigned arithmetic, so wrapped values convert without signed overflow.
    return static_cast<int64_t>(negative ? 0ull - acc : acc);
}

std::string SplitAtChar(std::string& text, char c) {
    const size_t at = text.find(c);
    // With no separator, the whole text is returned and `text` is left empty. For example, "12:30"
    // split at ':' gives "12" and leaves "30".
    if (at == std::string::npos)
        return std::exchange(text, std::string());
    std::string head = text.substr(0, at);
    text.erase(0, at + 1);
    return head;
}

namespace {

// One number of a date or time text, with the platform's integer parsing; a part that is not a
// number (an empty one included) fails.
bool PartToInt(std::string_view part, int& value) {
    int32_t v = 0;
    // The result is written only on success, so `value` keeps its earlier contents when the part
    // does not parse.
    if (!rtl::TryStrToInt(part, v))
        return false;
    value = v;
    return true;
}

std::string TwoDigits(int value) {
    std::string s = rtl::IntToStr(value);
    // Pads single digits: 7 gives "07"; longer numbers are unchanged.
    return s.size() < 2 ? "0" + s : s;
}

std::string Digits(int value, size_t width) {
    std::string s = rtl::IntToStr(value);
    // Digits(5, 3) gives "005"; a number already as wide as `width` or wider is unchanged.
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

// The fixed facts of the system's locale: "/" between date parts, ":" between time parts, and a
// long time format of hh:nn:ss.
constexpr char kDateSeparator = '/';
constexpr char kTimeSeparator = ':';

// The platform's locale-dependent time parse: h:n[:s[.z]] in the locale's order.
bool LocaleTextToTime(std::string_view text, rtl::TDateTime& value) {
    std::string rest = rtl::Trim(text);
    if (rest.empty())
        return false;
    int hour = 0, minute = 0, second = 0, msec = 0;
    // Hour and minute are required: "12" fails on its empty minute part, while "12:30" succeeds
    // with seconds 0.
    if (!PartToInt(SplitAtChar(rest, kTimeSeparator), hour))
        return false;
    if (!PartToInt(SplitAtChar(rest, kTimeSeparator), minute))
        return false;
    // Seconds are optional. After a '.', the remaining digits are taken as the millisecond count
    // just as written.
    if (!rest.empty()) {
        if (!PartToInt(SplitAtChar(rest, '.'), second))
            return false;
        if (!rest.empty() && !PartToInt(rest, msec))
            return false;
    }
    return rtl::TryEncodeTime(hour, minute, second, msec, value);
}

// The platform's locale-dependent date parse: y/m/d in the locale's order.
bool LocaleTextToDate(std::string_view text, rtl::TDateTime& value) {
    std::string rest(text);
    int year = 0, month = 0, day = 0;
    // All three parts are required, in year/month/day order, separated by '/'.
    if (!PartToInt(SplitAtChar(rest, kDateSeparator), year) ||
        !PartToInt(SplitAtChar(rest, kDateSeparator), month) || !PartToInt(rest, day))
        return false;
    return rtl::TryEncodeDate(year, month, day, value);
}

// The platform's locale-dependent date-and-time parse: a date, a time, or a date, blanks and a time.
bool LocaleTextToDateTime(std::string_view text, rtl::TDateTime& value) {
    std::string rest = rtl::Trim(text);
    // A text with no '/' is taken as a time alone.
    if (rest.find(kDateSeparator) == std::string::npos)
        return LocaleTextToTime(rest, value);
    // The date runs up to the first blank; whatever follows, trimmed, is the time.
    const std::string datePart = SplitAtChar(rest, ' ');
    rtl::TDateTime date = 0;
    if (!LocaleTextToDate(datePart, date))
        return false;
    rest = rtl::Trim(rest);
    if (rest.empty()) {
        value = date;
        return true;
    }
    rtl::TDateTime time = 0;
    if (!LocaleTextToTime(rest, time))
        return false;
    // The date's day number and the time's day fraction are combined by addition.
    value = date + time;
    return true;
}

} // namespace

namespace {

// SplitAtChar over a view: no copies of the pieces.
std::string_view SplitViewAtChar(std::string_view& text, char c) {
    const size_t at = text.find(c);
    if (at == std::string_view::npos)
        return std::exchange(text, std::string_view());
    const std::string_view head = text.substr(0, at);
    text.remove_prefix(at + 1);
    return head;
}

} // namespace

bool XMLTextToDate(std::string_view text, rtl::TDateTime& value) {
    // An empty text succeeds with 0, the null date-time.
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::string_view rest = text;
    int year = 0, month = 0, day = 0;
    // The parts are year, month and day, separated by '-'.
    if (!PartToInt(SplitViewAtChar(rest, '-'), year) || !PartToInt(SplitViewAtChar(rest, '-'), month) ||
        !PartToInt(rest, day))
        return false;
    return rtl::TryEncodeDate(year, month, day, value);
}

bool XMLTextToTime(std::string_view text, rtl::TDateTime& value) {
    if (text.empty()) {
        value = 0;
        return true;
    }
    std::string_view rest = text;
    int hour = 0, minute = 0, second = 0;
    // Without a '.', the whole remainder is the seconds; the fraction is then empty and gives 0
    // ms.
    if (!PartToInt(SplitViewAtChar(rest, ':'), hour) || !PartToInt(SplitViewAtChar(rest, ':'), minute) ||
        !PartToInt(SplitViewAtChar(rest, '.'), second))
        return false;
    // The leading digits are the fraction, scaled to three digits: more digits are dropped, fewer
    // are filled up with zeros; whatever follows them ("Z", an offset) is ignored.
    int msec = 0;
    size_t count = 0;
    for (; count < rest.size() && IsDigit(rest[count]); ++count)
        if (count < 3)
            msec = msec * 10 + (rest[count] - '0');
    // Example: a fraction of "5Z" gives 5, padded to 500 ms; "123456" keeps 123.
    for (size_t i = count; i < 3; ++i)
        msec *= 10;
    return rtl::TryEncodeTime(hour, minute, second, msec, value);
}

bool XMLTextToDateTime(std::string_view text, rtl::TDateTime& value) {
    std::string_view timePart = text;
    // The split is at the first 'T'. With no 'T', datePart is the whole text and timePart is
    // empty.
    const std::string_view datePart = SplitViewAtChar(timePart, 'T');
    // No '-' before the 'T' means a time-only text such as "10:15:00.000Z", which is parsed whole.
    if (datePart.find('-') == std::string_view::npos)
        return XMLTextToTime(text, value);
    // A date without a time part gives midnight of that day.
    if (timePart.empty())
        return XMLTextToDate(datePart, value);
    rtl::TDateTime date = 0, time = 0;
    if (!XMLTextToDate(datePart, date) || !XMLTextToTime(timePart, time))
        return false;
    value = date + time;
    return true;
}

void TSerializer::DateTimeToText(TDateTimeKind kind, rtl::TDateTime value, std::string& text) {
    // Zero is the null date-time and is written as the marker in both formats.
    if (value == 0) {
        text = NullMarker;
        return;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    const std::string time =
        TwoDigits(hour) + kTimeSeparator + TwoDigits(minute) + kTimeSeparator + TwoDigits(second);
    // XML form: a four-digit year with '-' between the date parts, and a time with three
    // millisecond digits and a trailing "Z".
    if (FUseXMLFormats) {
        const std::string date = Digits(year, 4) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
        const std::string timeZ = time + "." + Digits(msec, 3) + "Z";
        switch (kind) {
        case TDateTimeKind::DateTime:
            text = date + "T" + timeZ;
            return;
        case TDateTimeKind::Date:
            text = date;
            return;
        case TDateTimeKind::Time:
            text = timeZ;
            return;
        }
    }
    // The non-XML time has no milliseconds. The Date kind falls through to the full date-and-time
    // text below.
    if (kind == TDateTimeKind::Time) {
        text = time;
        return;
    }
    text = Digits(year, 4) + kDateSeparator + TwoDigits(month) + kDateSeparator + TwoDigits(day) + " " + time;
}

rtl::TDateTime TSerializer::TextToDateTime(std::string_view text, TDateTimeKind kind) {
    rtl::TDateTime value = 0;
    // The marker is checked before any parsing and gives the null value 0.
    if (text == NullMarker)
        return 0;
    bool ok = false;
    if (FUseXMLFormats) {
        switch (kind) {
        case TDateTimeKind::DateTime:
            ok = XMLTextToDateTime(text, value);
            break;
        case TDateTimeKind::Date:
            ok = XMLTextToDate(text, value);
            break;
        case TDateTimeKind::Time:
            ok = XMLTextToTime(text, value);
            break;
        }
    } else {
        // Outside XML formats, the Date kind uses the date-time parse, so a time after the date is
        // also accepted.
        ok = kind == TDateTimeKind::Time ? LocaleTextToTime(text, value) : LocaleTextToDateTime(text, value);
    }
    // Every failed parse gives 0, the same as a null value.
    return ok ? value : 0;
}

// ---- Named values -----------------------------------------------------------------------------

void TSerializer::ReadString(std::string_view, std::string&) {}
void TSerializer::WriteString(std::string_view, std::string_view) {}

namespace {

// The storage of the typed reads' texts, kept from one read to the next so that a value's text
// costs no allocation. A read takes it for its length (a read within a read finds it empty and
// takes storage of its own) and gives it back afterwards.
thread_local std::string tValueText;

// The text of a typed read handed to `convert`; nothing when it is missing or empty (the value
// stays as it was).
template <class Convert>
void ReadValueText(TSerializer& serializer, std::string_view name, Convert&& convert) {
    std::string text = std::move(tValueText);
    // Cleared so that leftover text from an earlier read is never taken as this read's value when
    // ReadString leaves the string untouched.
    text.clear();
    serializer.ReadString(name, text);
    if (!text.empty())
        convert(std::string_view(text));
    // Handed back so the next read reuses the capacity.
    tValueText = std::move(text);
}

} // namespace

void TSerializer::ReadInteger(std::string_view name, int32_t& value) {
    ReadValueText(*this, name, [&](std::string_view text) {
        int32_t v = 0;
        // The marker gives kNullInteger; unparsable text gives 0.
        value = text == NullMarker ? kNullInteger : rtl::TryStrToInt(text, v) ? v : 0;
    });
}

void TSerializer::WriteInteger(std::string_view name, int32_t value) {
    // INT32_MIN is always written as the marker, never as digits.
    WriteString(name, value == kNullInteger ? std::string(NullMarker) : rtl::IntToStr(value));
}

void TSerializer::ReadBoolean(std::string_view name, uint8_t& value) {
    ReadValueText(*this, name, [&](std::string_view text) {
        if (text == NullMarker)
            value = kNullBoolean;
        else
            value = (text == "true" || text == "1") ? 1 : 0;
    });
}

void TSerializer::WriteBoolean(std::string_view name, uint8_t value) {
    if (value == kNullBoolean)
        WriteString(name, NullMarker);
    else
        WriteString(name, value != 0 ? "true" : "false");
}

namespace {

// The platform's floating-point parse; failure gives 0.
double TextToDouble(std::string_view text) {
    double v = 0;
    // The parse is the platform's, and failure gives 0.
    return rtl::TryStrToFloat(text, v) ? v : 0;
}

} // namespace

void TSerializer::ReadSingle(std::string_view name, float& value) {
    ReadValueText(*this, name, [&](std::string_view text) {
        if (text == NullMarker) {
            value = kNullSingle;
            return;
        }
        const double v = TextToDouble(text);
        // A value beyond the single range does not convert.
        value = (std::isfinite(v) && std::fabs(v) > 3.4028234663852886e38) ? 0.0f : static_cast<float>(v);
    });
}

void TSerializer::WriteSingle(std::string_view name, float value) {
    // An exact float comparison: only kNullSingle itself is written as the marker.
    if (value == kNullSingle)
        WriteString(name, NullMarker);
    else
        WriteString(name, GeneralFloatText(static_cast<double>(value)));
}

void TSerializer::ReadDouble(std::string_view name, double& value) {
    ReadValueText(*this, name, [&](std::string_view text) {
        value = text == NullMarker ? kNullDouble : TextToDouble(text);
    });
}

void TSerializer::WriteDouble(std::string_view name, double value) {
    const std::string text = GeneralFloatText(value);
    // Compares the texts, so any double whose 15-digit text equals that of kNullDouble is written
    // as the marker.
    WriteString(name, text == GeneralFloatText(kNullDouble) ? std::string(NullMarker) : text);
}

namespace {

void ReadDateTimeKind(TSerializer& serializer, std::string_view name, rtl::TDateTime& value,
                      TDateTimeKind kind) {
    ReadValueText(serializer, name,
                  [&](std::string_view text) { value = serializer.TextToDateTime(text, kind); });
}

void WriteDateTimeKind(TSerializer& serializer, std::string_view name, rtl::TDateTime value,
                       TDateTimeKind kind) {
    std::string text;
    // A zero date-time is written as the marker here, before DateTimeToText is called.
    if (value == kNullDateTime)
        text = NullMarker;
    else
        serializer.DateTimeToText(kind, value, text);
    serializer.WriteString(name, text);
}

} // namespace

void TSerializer::ReadDateTime(std::string_view name, rtl::TDateTime& value) {
    ReadDateTimeKind(*this, name, value, TDateTimeKind::DateTime);
}
void TSerializer::WriteDateTime(std::string_view name, rtl::TDateTime value) {
    WriteDateTimeKind(*this, name, value, TDateTimeKind::DateTime);
}
void TSerializer::ReadDate(std::string_view name, rtl::TDateTime& value) {
    ReadDateTimeKind(*this, name, value, TDateTimeKind::Date);
}
void TSerializer::WriteDate(std::string_view name, rtl::TDateTime value) {
    WriteDateTimeKind(*this, name, value, TDateTimeKind::Date);
}
void TSerializer::ReadTime(std::string_view name, rtl::TDateTime& value) {
    ReadDateTimeKind(*this, name, value, TDateTimeKind::Time);
}
void TSerializer::WriteTime(std::string_view name, rtl::TDateTime value) {
    WriteDateTimeKind(*this, name, value, TDateTimeKind::Time);
}

namespace {

// The alternatives of an enumeration's names; an empty piece after a final "|" is none.
std::vector<std::string_view> EnumAlternatives(std::string_view names) {
    std::vector<std::string_view> alternatives;
    // Empty names yield no alternatives, so reads give 0 and writes give empty text.
    if (names.empty())
        return alternatives;
    size_t start = 0;
    while (true) {
        // "a||b" yields "a", "", "b"; "a|b|" yields only "a" and "b".
        const size_t bar = names.find('|', start);
        if (bar == std::string_view::npos) {
            if (start < names.size())
                alternatives.push_back(names.substr(start));
            return alternatives;
        }
        alternatives.push_back(names.substr(start, bar - start));
        start = bar + 1;
    }
}

} // namespace

void TSerializer::ReadEnum(std::string_view name, uint8_t& value, std::string_view names) {
    ReadValueText(*this, name, [&](std::string_view text) {
        const auto alternatives = EnumAlternatives(names);
        // A text that matches no alternative gives 0. Otherwise the index of the first equal
        // alternative is used.
        value = 0;
        for (size_t i = 0; i < alternatives.size(); ++i) {
            if (alternatives[i] == text) {
                value = static_cast<uint8_t>(i);
                return;
            }
        }
    });
}

void TSerializer::WriteEnum(std::string_view name, const uint8_t& value, std::string_view names) {
    const auto alternatives = EnumAlternatives(names);
    if (alternatives.empty()) {
        WriteString(name, "");
        return;
    }
    // A value past the last alternative is clamped to it; with names "a|b", value 5 writes "b".
    WriteString(name, alternatives[std::min<size_t>(value, alternatives.size() - 1)]);
}

void TSerializer::ReadInt64(std::string_view name, int64_t& value) {
    // LeadingInt64 never fails, so any nonempty text sets the value, 0 when there are no digits.
    ReadValueText(*this, name, [&](std::string_view text) { value = LeadingInt64(text); });
}

void TSerializer::WriteInt64(std::string_view name, int64_t value) {
    WriteString(name, rtl::IntToStr(value));
}

void TSerializer::ReadCurrency(std::string_view name, TCurrency& value) {
    ReadValueText(*this, name, [&](std::string_view text) {
        TCurrency v;
        // A text that does not convert sets the value to zero rather than keeping the old one.
        value = TryTextToCurrency(text, v) ? v : TCurrency{};
    });
}

void TSerializer::WriteCurrency(std::string_view name, TCurrency value) {
    // Written with at most four decimals and no trailing zeros, which TryTextToCurrency reads back
    // to the same scaled value.
    WriteString(name, CurrencyText(value));
}

// ---- Objects and lists: nothing in the base ---------------------------------------------------

void TSerializer::ReadObject(std::string_view, TSerializable*) {}
void TSerializer::WriteObject(std::string_view, TSerializable*) {}
TSerializable* TSerializer::ReadNewObject(std::string_view, TSerializableClass) {
    // The base creates nothing.
    return nullptr;
}
void TSerializer::WriteTypedObject(std::string_view, TSerializable*) {}
void TSerializer::WriteList(std::string_view, TSerializableList*) {}
void TSerializer::ReadList(std::string_view, TSerializableList*) {}
void TSerializer::ReadRepeated(std::string_view, TSerializableList*) {}
void TSerializer::WriteRepeated(std::string_view, TSerializableList*) {}
void TSerializer::ReadRepeatedTyped(std::string_view, TSerializableList*) {}
void TSerializer::WriteRepeatedTyped(std::string_view, TSerializableList*) {}
void TSerializer::ReadStrings(std::string_view, TTextList&) {}
void TSerializer::WriteStrings(std::string_view, const TTextList&) {}
void TSerializer::WriteStringList(std::string_view, const TTextList&) {}
void TSerializer::ReadStringList(std::string_view, TTextList&) {}

} // namespace gorvik
