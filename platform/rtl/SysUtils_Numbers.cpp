// Number routines of the run-time library: integer and float conversion, rounding and Format.
#include "rtl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rtl {

// ---- Numbers ----------------------------------------------------------------------------------

namespace {

// Shared body of the 32- and 64-bit integer conversions.
bool ParseInteger(std::string_view text, int bits, int64_t& value) {
    // Only leading spaces are skipped; a trailing space or any other whitespace makes the text
    // fail.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // Hex is marked by '$', a bare 'x' or 'X', or '0x'/'0X' after the sign, so '-$FF' reads as
    // -255.
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A text that is empty after the sign and prefix, such as '-' or '$', is not a number.
    if (i >= text.size())
        return false;
    if (hex) {
        const std::string_view digits = text.substr(i);
        uint64_t acc = 0;
        // Accepted only when ReadHexDigits reports every character as read.
        if (ReadHexDigits(digits, acc) != digits.size())
            return false;
        // Leading zeros do not count against the width.
        const size_t significant = digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
        // bits / 4 allows 8 significant digits for 32 bits and 16 for 64, so '$00000000FFFFFFFF'
        // passes as 32-bit but '$100000000' does not.
        if (significant > static_cast<size_t>(bits / 4))
            return false;
        // For 32 bits the digits are taken as a two's-complement int32, so '$FFFFFFFF' is -1
        // rather than 4294967295.
        int64_t v = bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(acc)))
                               : static_cast<int64_t>(acc);
        // Negation runs in unsigned arithmetic, and for 32 bits the result is wrapped back into
        // int32, so '-$80000000' comes out as -2147483648.
        value = negative ? static_cast<int64_t>(0ull - static_cast<uint64_t>(v)) : v;
        if (bits == 32)
            value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
        return true;
    }
    uint64_t acc = 0;
    // A negative number may reach one more than the positive bound: '-2147483648' is a valid
    // 32-bit value, '2147483648' is not.
    const uint64_t limit = bits == 32 ? (negative ? 2147483648ull : 2147483647ull)
                                      : (negative ? 9223372036854775808ull : 9223372036854775807ull);
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        acc = acc * 10 + static_cast<uint64_t>(c - '0');
        if (acc > limit)
            return false;
    }
    value = negative ? static_cast<int64_t>(0ull - acc) : static_cast<int64_t>(acc);
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, int32_t& value) {
    int64_t v = 0;
    if (!ParseInteger(text, 32, v))
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool TryStrToInt64(std::string_view text, int64_t& value) { return ParseInteger(text, 64, value); }

int32_t StrToInt(std::string_view text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

int64_t StrToInt64(std::string_view text) {
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return v;
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
    int32_t v = 0;
    // Any text TryStrToInt rejects, out-of-range ones included, returns def.
    return TryStrToInt(text, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view text, int64_t def) {
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : def;
}

std::string IntToStr(int64_t value) {
    // 24 characters hold the longest texts, the 20 of the most negative int64 or the largest
    // uint64.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string UIntToStr(uint64_t value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string IntToHex(uint64_t value, int digits) { return os::HexDigits(value, digits); }
std::string IntToHex(int64_t value, int digits) { return IntToHex(static_cast<uint64_t>(value), digits); }
std::string IntToHex(uint32_t value, int digits) { return IntToHex(static_cast<uint64_t>(value), digits); }
// Goes through uint32 so a negative value is not sign-extended: -1 becomes 0xFFFFFFFF.
std::string IntToHex(int32_t value, int digits) {
    return IntToHex(static_cast<uint64_t>(static_cast<uint32_t>(value)), digits);
}

bool TryStrToFloat(std::string_view text, double& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return false;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // from_chars takes no leading '+', so it is stepped over here; a lone '+' is then rejected.
    if (*first == '+')
        ++first;
    if (first == last)
        return false;
    double v = 0;
    // The general format takes fixed and exponent forms; the whole trimmed text must be consumed,
    // and an out-of-range value fails through r.ec.
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    value = v;
    return true;
}

double StrToFloat(std::string_view text) {
    double v = 0;
    if (!TryStrToFloat(text, v))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return v;
}

namespace {

// Requests for more digits than this are cut to it, so that every buffer below has a known size.
constexpr int kMaxFloatDigits = 1000;

// The library's general form keeps "0.0001" in fixed notation and writes "1E-5".
constexpr int kLowestFixedExponent = -4;

// The decimal digits of a finite |value| correctly rounded to `precision` significant digits, all
// of them, and the decimal exponent of the first: |value| = d.ddd * 10^Exponent. The general and
// scientific forms lay these out; only the fixed form, which rounds at a decimal place instead,
// asks for its digits itself.
struct TDecimalDigits {
    std::string Digits;
    int Exponent = 0;
};

TDecimalDigits DecimalDigits(double value, int precision) {
    precision = std::clamp(precision, 1, kMaxFloatDigits);
    std::string text(static_cast<size_t>(precision) + 16, '\0'); // "d." digits "e-308"
    // precision - 1 decimals in scientific form give precision significant digits: 1234.5 at
    // precision 3 prints '1.23e+03', giving Digits '123' and Exponent 3.
    const auto r = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                 std::chars_format::scientific, precision - 1);
    text.resize(static_cast<size_t>(r.ptr - text.data()));
    const size_t e = text.find('e');
    TDecimalDigits out;
    for (char c : std::string_view(text).substr(0, e))
        if (c != '.')
            out.Digits.push_back(c);
    const char* first = text.data() + e + 1;
    if (*first == '+')
        ++first;
    std::from_chars(first, text.data() + text.size(), out.Exponent);
    return out;
}

// The texts of the values that have no digits; nullptr for a finite value.
const char* NonFiniteText(double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    return nullptr;
}

// "d" or "d.ddd": the first digit, then the others after a point.
std::string Mantissa(const std::string& digits) {
    // digits must not be empty, which DecimalDigits keeps; '123' becomes '1.23'.
    std::string out(1, digits[0]);
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    return out;
}

std::string FixedFloat(double value, int precision) {
    precision = std::clamp(precision, 0, kMaxFloatDigits);
    // The largest double has 309 integer digits, so 320 characters plus the decimals fit any
    // finite value.
    std::string s(static_cast<size_t>(precision) + 320, '\0'); // sign, 309 integer digits, point
    const auto r = std::to_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed, precision);
    s.resize(static_cast<size_t>(r.ptr - s.data()));
    // A negative value that rounds to zero, such as -0.001 at two places, prints '-0.00'; when
    // only zeros and a point follow the sign, the minus is dropped.
    if (s.starts_with('-') && s.find_first_not_of("0.", 1) == std::string::npos)
        s.erase(0, 1); // no "-0.00"
    return s;
}

// "-d.dddE+ddd": `precision` digits, the exponent signed and at least three digits long.
std::string ScientificFloat(double value, int precision) {
    if (const char* text = NonFiniteText(value))
        return text;
    const TDecimalDigits d = DecimalDigits(value, precision);
    std::string exponent = IntToStr(std::abs(d.Exponent));
    // Pads the exponent to three digits: 1234.5 at precision 3 gives '1.23E+003'.
    if (exponent.size() < 3)
        exponent.insert(0, 3 - exponent.size(), '0');
    // signbit rather than a comparison, so -0.0 keeps its minus.
    std::string text(std::signbit(value) ? 1 : 0, '-');
    text += Mantissa(d.Digits);
    text += 'E';
    text += d.Exponent < 0 ? '-' : '+';
    return text + exponent;
}

std::string WithThousands(const std::string& fixed) {
    const size_t start = fixed.starts_with('-') ? 1 : 0;
    size_t dot = fixed.find('.');
    if (dot == std::string::npos)
        dot = fixed.size();
    std::string out = fixed.substr(dot);
    int count = 0;
    // Copies integer digits right to left with a comma before every fourth, then puts the sign
    // back: '-1234567.89' becomes '-1,234,567.89'.
    for (size_t i = dot; i > start; --i) {
        if (count == 3) {
            out.insert(0, 1, ',');
            count = 0;
        }
        out.insert(0, 1, fixed[i - 1]);
        ++count;
    }
    return fixed.substr(0, start) + out;
}

} // namespace

std::string GeneralFloatToStr(double value, int precision, int lowestFixedExponent) {
    if (const char* text = NonFiniteText(value))
        return text;
    if (value == 0)
        return "0";
    precision = std::clamp(precision, 1, kMaxFloatDigits);
    TDecimalDigits d = DecimalDigits(value, precision);
    std::string& digits = d.Digits;
    // Trailing zeros of the rounded digits go, so 1200 keeps digits '12' with exponent 3.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const std::string sign = value < 0 ? "-" : "";
    // Scientific when the integer part needs more digits than precision or the value is too small:
    // at precision 15, 1e15 gives '1E15' and 1e-5 gives '1E-5', without plus sign or padding.
    if (d.Exponent >= precision || d.Exponent < lowestFixedExponent)
        return sign + Mantissa(digits) + "E" + IntToStr(d.Exponent);
    if (d.Exponent < 0)
        return sign + "0." + std::string(static_cast<size_t>(-d.Exponent - 1), '0') + digits;
    const size_t integerDigits = static_cast<size_t>(d.Exponent) + 1;
    // When every digit is in the integer part, zeros fill the rest, so '12' at exponent 3 gives
    // '1200'; otherwise the point splits them, as in '123.45'.
    if (digits.size() <= integerDigits)
        return sign + digits + std::string(integerDigits - digits.size(), '0');
    return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

std::string FloatToStr(double value) { return GeneralFloatToStr(value, 15, kLowestFixedExponent); }

namespace {
// A whole double as an integer; EInvalidOp when it has none (NaN) or does not fit.
int64_t WholeToInt64(double whole) {
    // NaN fails both comparisons; -2^63 fits an int64 but 2^63 does not, hence the exclusive upper
    // bound.
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<int64_t>(whole);
}
} // namespace

// nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2, 3.5 gives
// 4.
int64_t Round(double value) { return WholeToInt64(std::nearbyint(value)); }
int64_t Trunc(double value) { return WholeToInt64(std::trunc(value)); }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    // The product of two int32 values fits int64, so it is formed before dividing.
    const int64_t product = static_cast<int64_t>(a) * b;
    int64_t q = product / c;
    const int64_t rem = product % c;
    // Rounds halves away from zero: MulDiv(5, 1, 2) has quotient 2 and remainder 1, and 2 * 1 >= 2
    // makes it 3; MulDiv(-5, 1, 2) gives -3.
    if (std::llabs(rem) * 2 >= std::llabs(static_cast<int64_t>(c)))
        q += ((product < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int32_t>(q);
}

// ---- Format -----------------------------------------------------------------------------------

namespace {

[[noreturn]] void FormatError(std::string_view fmt) {
    throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// width and precision stay -1 when the format gives none; type is the conversion character as
// written.
struct FormatSpec {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    char type = 0;
};

std::string FormatOne(std::string_view fmt, const FormatSpec& spec, const TVarRec& arg) {
    const auto& v = arg.Value;
    // Setting bit 0x20 lowers an ASCII letter, so '%D' and '%d' convert alike.
    const char type = static_cast<char>(spec.type | 0x20); // lower case
    std::string body;
    auto integerDigits = [&](std::string digits, bool negative) {
        // Zeros pad the digits to precision before the sign goes on: '%.5d' of -42 gives '-00042'.
        if (spec.precision >= 0 && static_cast<int>(digits.size()) < spec.precision)
            digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    };
    switch (type) {
    case 'd':
    case 'u':
        if (const auto* i = std::get_if<int64_t>(&v)) {
            // '%u' of a negative int64 keeps only its low 32 bits, so -1 prints 4294967295; '%d'
            // negates through uint64, so the most negative value prints in full.
            if (type == 'u' && *i < 0)
                body = integerDigits(UIntToStr(static_cast<uint32_t>(*i)), false);
            else
                body = integerDigits(UIntToStr(*i < 0 ? 0ull - static_cast<uint64_t>(*i) : static_cast<uint64_t>(*i)),
                                     *i < 0);
        } else if (const auto* u = std::get_if<uint64_t>(&v)) {
            body = integerDigits(UIntToStr(*u), false);
        } else {
            FormatError(fmt);
        }
        break;
    case 'x': {
        uint64_t bits = 0;
        if (const auto* i = std::get_if<int64_t>(&v))
            bits = (*i >= INT32_MIN && *i <= INT32_MAX) ? static_cast<uint32_t>(*i) : static_cast<uint64_t>(*i);
        else if (const auto* u = std::get_if<uint64_t>(&v))
            bits = *u;
        else
            FormatError(fmt);
        body = IntToHex(bits, spec.precision < 0 ? 0 : spec.precision);
        if (body.empty())
            body = '0';
        break;
    }
    case 's':
        if (const auto* s = std::get_if<std::string>(&v))
            body = spec.precision >= 0 ? s->substr(0, static_cast<size_t>(spec.precision)) : *s;
        else
            FormatError(fmt);
        break;
    case 'p':
        if (const auto* p = std::get_if<const void*>(&v))
            body = IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(*p)), 8);
        else
            FormatError(fmt);
        break;
    case 'f':
    case 'n':
    case 'e':
    case 'g': {
        const auto* d = std::get_if<double>(&v);
        if (!d)
            FormatError(fmt);
        // Without a precision, 'f' and 'n' use two decimals and 'e' and 'g' 15 digits; the
        // precision of 'g' is also held to 1..15.
        if (type == 'f')
            body = FixedFloat(*d, spec.precision < 0 ? 2 : spec.precision);
        else if (type == 'n')
            body = WithThousands(FixedFloat(*d, spec.precision < 0 ? 2 : spec.precision));
        else if (type == 'e')
            body = ScientificFloat(*d, spec.precision < 0 ? 15 : spec.precision);
        else
            body = GeneralFloatToStr(
                *d, spec.precision < 0 || spec.precision > 15 ? 15 : std::max(spec.precision, 1),
                kLowestFixedExponent);
        break;
    }
    default:
        FormatError(fmt);
    }
    // Width pads with spaces on the left, or on the right after '-', and never truncates.
    if (spec.width > static_cast<int>(body.size())) {
        const std::string pad(static_cast<size_t>(spec.width) - body.size(), ' ');
        body = spec.leftAlign ? body + pad : pad + body;
    }
    return body;
}

} // namespace

std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args) {
    std::string out;
    const TVarRec* argv = args.begin();
    const size_t argc = args.size();
    size_t next = 0;
    // '*' takes its number from the next argument, which must be an int64 within kMaxFormatWidth
    // either way.
    auto takeInt = [&]() -> int {
        if (next >= argc)
            FormatError(fmt);
        const auto* i = std::get_if<int64_t>(&argv[next].Value);
        if (!i || *i > kMaxFormatWidth || *i < -kMaxFormatWidth)
            FormatError(fmt);
        ++next;
        return static_cast<int>(*i);
    };
    size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i < fmt.size() && fmt[i] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        FormatSpec spec;
        auto readNumber = [&]() -> int {
            if (i < fmt.size() && fmt[i] == '*') {
                ++i;
                return takeInt();
            }
            // -1 stands for no digits read, later meaning no width or no precision.
            int n = -1;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                n = (n < 0 ? 0 : n * 10) + (fmt[i++] - '0');
                if (n > kMaxFormatWidth)
                    FormatError(fmt);
            }
            return n;
        };
        int number = readNumber();
        // 'n:' selects argument n, and the arguments after it follow on from there: '%1:s %0:s'
        // with 'a', 'b' gives 'b a'.
        if (i < fmt.size() && fmt[i] == ':') {
            if (number < 0)
                FormatError(fmt);
            next = static_cast<size_t>(number);
            ++i;
            number = -1;
        }
        // A '-' is read only where no width came first, so '%-5d' left-aligns while '%5-d' fails
        // on '-' as its type.
        if (number < 0 && i < fmt.size() && fmt[i] == '-') {
            spec.leftAlign = true;
            ++i;
        }
        if (number < 0)
            number = readNumber();
        spec.width = number;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            // A negative precision from '*' counts as 0.
            spec.precision = std::max(readNumber(), 0);
        }
        // A missing conversion character or a missing argument fails the whole format.
        if (i >= fmt.size() || next >= argc)
            FormatError(fmt);
        spec.type = fmt[i++];
        out += FormatOne(fmt, spec, argv[next++]);
    }
    return out;
}

} // namespace rtl
