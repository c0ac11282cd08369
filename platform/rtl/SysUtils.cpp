#include "rtl/SysUtils.h"

#include "os/Clock.h"
#include "os/Files.h"
#include "os/WinBase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rtl {

void Abort() { throw EAbort("Operation aborted"); }

void RaiseSystemFault(uint32_t exceptionCode, const void* exceptionAddress) {
    throw TSystemFault{exceptionCode, exceptionAddress};
}

namespace {
std::atomic<TExceptObjProc> gExceptObjProc{nullptr};
} // namespace

void SetExceptObjProc(TExceptObjProc proc) { gExceptObjProc = proc; }

std::unique_ptr<Exception> MakeExceptObject(const TSystemFault& fault) {
    const TExceptObjProc proc = gExceptObjProc;
    return proc ? proc(fault) : nullptr;
}

std::string SysErrorMessage(uint32_t errorCode) {
    switch (errorCode) {
    case os::ERROR_SUCCESS:
        return "The operation completed successfully.";
    case os::ERROR_FILE_NOT_FOUND:
        return "The system cannot find the file specified.";
    case os::ERROR_PATH_NOT_FOUND:
        return "The system cannot find the path specified.";
    case os::ERROR_TOO_MANY_OPEN_FILES:
        return "The system cannot open the file.";
    case os::ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case os::ERROR_INVALID_HANDLE:
        return "The handle is invalid.";
    case os::ERROR_NOT_ENOUGH_MEMORY:
        return "Not enough storage is available to process this command.";
    case os::ERROR_SHARING_VIOLATION:
        return "The process cannot access the file because it is being used by another process.";
    case os::ERROR_FILE_EXISTS:
        return "The file exists.";
    case os::ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case os::ERROR_DISK_FULL:
        return "There is not enough space on the disk.";
    case os::ERROR_INVALID_NAME:
        return "The filename, directory name, or volume label syntax is incorrect.";
    case os::ERROR_MOD_NOT_FOUND:
        return "The specified module could not be found.";
    case os::ERROR_PROC_NOT_FOUND:
        return "The specified procedure could not be found.";
    case os::ERROR_NEGATIVE_SEEK:
        return "An attempt was made to move the file pointer before the beginning of the file.";
    case os::ERROR_DIR_NOT_EMPTY:
        return "The directory is not empty.";
    case os::ERROR_ALREADY_EXISTS:
        return "Cannot create a file when that file already exists.";
    case os::ERROR_DIRECTORY:
        return "The directory name is invalid.";
    default:
        return "System error.  Code: " + std::to_string(errorCode) + ".";
    }
}

// ---- Texts ------------------------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            int extra = 0;
            uint32_t min = 0;
            if ((c & 0xE0) == 0xC0) {
                extra = 1;
                cp = c & 0x1F;
                min = 0x80;
            } else if ((c & 0xF0) == 0xE0) {
                extra = 2;
                cp = c & 0x0F;
                min = 0x800;
            } else if ((c & 0xF8) == 0xF0) {
                extra = 3;
                cp = c & 0x07;
                min = 0x10000;
            }
            bool ok = extra > 0;
            for (int k = 1; ok && k <= extra; ++k) {
                if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                len = 1 + extra;
            else
                cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

namespace {

template <class C>
bool IsTrimmed(C c) {
    return static_cast<uint32_t>(c) <= 32;
}

template <class S>
S TrimRange(S text, bool left, bool right) {
    size_t first = 0, last = text.size();
    if (left)
        while (first < last && IsTrimmed(text[first]))
            ++first;
    if (right)
        while (last > first && IsTrimmed(text[last - 1]))
            --last;
    return text.substr(first, last - first);
}

} // namespace

std::string Trim(std::string_view text) { return std::string(TrimRange(text, true, true)); }
std::string TrimLeft(std::string_view text) { return std::string(TrimRange(text, true, false)); }
std::string TrimRight(std::string_view text) { return std::string(TrimRange(text, false, true)); }
std::u16string TrimW(std::u16string_view text) { return std::u16string(TrimRange(text, true, true)); }

char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
static char LoCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = UpCase(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        c = LoCase(c);
    return out;
}

int CompareStr(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (d != 0)
            return d;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(UpCase(a[i])) - static_cast<unsigned char>(UpCase(b[i]));
        if (d != 0)
            return d;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }
bool SameStr(std::string_view a, std::string_view b) { return a == b; }
bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}
bool EndsText(std::string_view suffix, std::string_view text) {
    return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}
bool StartsStr(std::string_view prefix, std::string_view text) { return text.starts_with(prefix); }
bool EndsStr(std::string_view suffix, std::string_view text) { return text.ends_with(suffix); }

int Pos(std::string_view sub, std::string_view text, int offset) {
    if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > text.size())
        return 0;
    const size_t at = text.find(sub, static_cast<size_t>(offset - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Copy(std::string_view text, int index, int count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<size_t>(index) > text.size())
        return {};
    return std::string(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          TReplaceFlag flags) {
    const bool all = (static_cast<uint8_t>(flags) & static_cast<uint8_t>(TReplaceFlag::ReplaceAll)) != 0;
    const bool ignoreCase = (static_cast<uint8_t>(flags) & static_cast<uint8_t>(TReplaceFlag::IgnoreCase)) != 0;
    if (from.empty())
        return std::string(text);
    const std::string hay = ignoreCase ? UpperCase(text) : std::string(text);
    const std::string needle = ignoreCase ? UpperCase(from) : std::string(from);
    std::string out;
    size_t pos = 0;
    while (pos <= text.size()) {
        const size_t at = hay.find(needle, pos);
        if (at == std::string::npos)
            break;
        out.append(text.substr(pos, at - pos));
        out.append(to);
        pos = at + from.size();
        if (!all)
            break;
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

// ---- Numbers ----------------------------------------------------------------------------------

namespace {

// Shared body of the 32- and 64-bit integer conversions.
bool ParseInteger(std::string_view text, int bits, int64_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i >= text.size())
        return false;
    if (hex) {
        const std::string_view digits = text.substr(i);
        uint64_t acc = 0;
        if (ReadHexDigits(digits, acc) != digits.size())
            return false;
        // Leading zeros do not count against the width.
        const size_t significant = digits.size() - std::min(digits.find_first_not_of('0'), digits.size());
        if (significant > static_cast<size_t>(bits / 4))
            return false;
        int64_t v = bits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(acc)))
                               : static_cast<int64_t>(acc);
        value = negative ? static_cast<int64_t>(0ull - static_cast<uint64_t>(v)) : v;
        if (bits == 32)
            value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
        return true;
    }
    uint64_t acc = 0;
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
    return TryStrToInt(text, v) ? v : def;
}

int64_t StrToInt64Def(std::string_view text, int64_t def) {
    int64_t v = 0;
    return TryStrToInt64(text, v) ? v : def;
}

std::string IntToStr(int64_t value) {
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
std::string IntToHex(int32_t value, int digits) {
    return IntToHex(static_cast<uint64_t>(static_cast<uint32_t>(value)), digits);
}

bool TryStrToFloat(std::string_view text, double& value) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty())
        return false;
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    if (*first == '+')
        ++first;
    if (first == last)
        return false;
    double v = 0;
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
    std::string out(1, digits[0]);
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    return out;
}

std::string FixedFloat(double value, int precision) {
    precision = std::clamp(precision, 0, kMaxFloatDigits);
    std::string s(static_cast<size_t>(precision) + 320, '\0'); // sign, 309 integer digits, point
    const auto r = std::to_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed, precision);
    s.resize(static_cast<size_t>(r.ptr - s.data()));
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
    if (exponent.size() < 3)
        exponent.insert(0, 3 - exponent.size(), '0');
    return (std::signbit(value) ? "-" : "") + Mantissa(d.Digits) + "E" + (d.Exponent < 0 ? "-" : "+") +
           exponent;
}

std::string WithThousands(const std::string& fixed) {
    const size_t start = fixed.starts_with('-') ? 1 : 0;
    size_t dot = fixed.find('.');
    if (dot == std::string::npos)
        dot = fixed.size();
    std::string out = fixed.substr(dot);
    int count = 0;
    for (size_t i = dot; i > start; --i) {
        if (count == 3) {
            out.insert(0, ",");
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
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const std::string sign = value < 0 ? "-" : "";
    if (d.Exponent >= precision || d.Exponent < lowestFixedExponent)
        return sign + Mantissa(digits) + "E" + IntToStr(d.Exponent);
    if (d.Exponent < 0)
        return sign + "0." + std::string(static_cast<size_t>(-d.Exponent - 1), '0') + digits;
    const size_t integerDigits = static_cast<size_t>(d.Exponent) + 1;
    if (digits.size() <= integerDigits)
        return sign + digits + std::string(integerDigits - digits.size(), '0');
    return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

std::string FloatToStr(double value) { return GeneralFloatToStr(value, 15, kLowestFixedExponent); }

namespace {
// A whole double as an integer; EInvalidOp when it has none (NaN) or does not fit.
int64_t WholeToInt64(double whole) {
    if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        throw EInvalidOp("Invalid floating point operation");
    return static_cast<int64_t>(whole);
}
} // namespace

int64_t Round(double value) { return WholeToInt64(std::nearbyint(value)); }
int64_t Trunc(double value) { return WholeToInt64(std::trunc(value)); }

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(a) * b;
    int64_t q = product / c;
    const int64_t rem = product % c;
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

struct FormatSpec {
    bool leftAlign = false;
    int width = -1;
    int precision = -1;
    char type = 0;
};

std::string FormatOne(std::string_view fmt, const FormatSpec& spec, const TVarRec& arg) {
    const auto& v = arg.Value;
    const char type = static_cast<char>(spec.type | 0x20); // lower case
    std::string body;
    auto integerDigits = [&](std::string digits, bool negative) {
        if (spec.precision >= 0 && static_cast<int>(digits.size()) < spec.precision)
            digits.insert(0, static_cast<size_t>(spec.precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    };
    switch (type) {
    case 'd':
    case 'u':
        if (const auto* i = std::get_if<int64_t>(&v)) {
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
            body = "0";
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
            int n = -1;
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
                n = (n < 0 ? 0 : n * 10) + (fmt[i++] - '0');
                if (n > kMaxFormatWidth)
                    FormatError(fmt);
            }
            return n;
        };
        int number = readNumber();
        if (i < fmt.size() && fmt[i] == ':') {
            if (number < 0)
                FormatError(fmt);
            next = static_cast<size_t>(number);
            ++i;
            number = -1;
        }
        if (number < 0 && i < fmt.size() && fmt[i] == '-') {
            spec.leftAlign = true;
            ++i;
        }
        if (number < 0)
            number = readNumber();
        spec.width = number;
        if (i < fmt.size() && fmt[i] == '.') {
            ++i;
            spec.precision = std::max(readNumber(), 0);
        }
        if (i >= fmt.size() || next >= argc)
            FormatError(fmt);
        spec.type = fmt[i++];
        out += FormatOne(fmt, spec, argv[next++]);
    }
    return out;
}

// ---- Dates ------------------------------------------------------------------------------------

namespace {

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

TNowSource gNowSource = nullptr;

// The operating system's local time, so that a test clock of the operating-system stand-in drives
// Now as well.
TDateTime RealNow() {
    os::SYSTEMTIME local;
    os::GetLocalTime(&local);
    return EncodeDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                          local.wMilliseconds);
}

TDateTime FromTimeT(time_t seconds, long nanoseconds) {
    tm local{};
    localtime_r(&seconds, &local);
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(nanoseconds / 1000000));
}

} // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
    if (month < 1 || month > 12)
        return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    const int leap = IsLeapYear(year) ? 1 : 0;
    for (int m = 0; m < month - 1; ++m)
        day += kMonthDays[leap][m];
    const int y = year - 1;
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
    return date >= 0 ? date + time : date - time;
}

namespace {

// Whole milliseconds of a date-time, split into days since 0001-01-01 and the time of day.
void SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay) {
    const double ms = std::nearbyint(value * kMSecsPerDay);
    if (!(std::fabs(ms) < 9223372036854775808.0))
        throw EConvertError("'" + FloatToStr(value) + "' is not a valid date and time");
    const int64_t total = static_cast<int64_t>(ms);
    days = total / static_cast<int64_t>(kMSecsPerDay) + kDateDelta;
    msOfDay = std::llabs(total) % static_cast<int64_t>(kMSecsPerDay);
}

} // namespace

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    int64_t days = 0, ms = 0;
    SplitDateTime(date, days, ms);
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

TDateTime UnixToDateTime(int64_t seconds) { return 25569.0 + static_cast<double>(seconds) / 86400.0; }

int64_t DateTimeToUnix(TDateTime value) { return Round((value - 25569.0) * 86400.0); }

TDateTime Now() { return gNowSource ? gNowSource() : RealNow(); }
TDateTime Date() { return std::floor(Now()); }
void SetNowSource(TNowSource source) { gNowSource = source; }

// ---- Paths ------------------------------------------------------------------------------------

namespace {
size_t LastDelim(std::string_view name) {
    const size_t p = name.rfind(PathDelim);
    return p == std::string_view::npos ? 0 : p + 1; // characters up to and including the delimiter
}
std::string Str(std::string_view s) { return std::string(s); }
} // namespace

std::string ExtractFilePath(std::string_view fileName) { return Str(fileName.substr(0, LastDelim(fileName))); }

std::string ExtractFileDir(std::string_view fileName) {
    size_t n = LastDelim(fileName);
    if (n > 1)
        --n; // keep "/" for the root only
    return Str(fileName.substr(0, n));
}

std::string ExtractFileName(std::string_view fileName) { return Str(fileName.substr(LastDelim(fileName))); }

std::string ExtractFileExt(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < LastDelim(fileName))
        return {};
    return Str(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < LastDelim(fileName))
        return Str(fileName) + Str(extension);
    return Str(fileName.substr(0, dot)) + Str(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != PathDelim)
        out.push_back(PathDelim);
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() == PathDelim)
        out.pop_back();
    return out;
}

std::string GetCurrentDir() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::string ExpandFileName(std::string_view fileName) {
    std::string full = fileName.starts_with(PathDelim) ? Str(fileName)
                                                       : IncludeTrailingPathDelimiter(GetCurrentDir()) + Str(fileName);
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= full.size()) {
        size_t next = full.find(PathDelim, pos);
        if (next == std::string::npos)
            next = full.size();
        const std::string part = full.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += PathDelim + p;
    if (out.empty() || (full.size() > 1 && full.back() == PathDelim))
        out.push_back(PathDelim);
    return out;
}

// ---- Files ------------------------------------------------------------------------------------

bool FileExists(std::string_view fileName) {
    struct stat st{};
    return stat(Str(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view dir) {
    struct stat st{};
    return !dir.empty() && stat(Str(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view dir) { return mkdir(Str(dir).c_str(), 0777) == 0; }
bool RemoveDir(std::string_view dir) { return rmdir(Str(dir).c_str()) == 0; }

bool ForceDirectories(std::string_view dir) {
    std::string path = ExcludeTrailingPathDelimiter(dir);
    if (path.empty() || DirectoryExists(path))
        return !path.empty() || dir == "/";
    const std::string parent = ExtractFileDir(path);
    if (!parent.empty() && parent != path && !ForceDirectories(parent))
        return false;
    return CreateDir(path) || DirectoryExists(path);
}

bool DeleteFile(std::string_view fileName) { return os::DeleteFile(Str(fileName).c_str()) != 0; }

bool RenameFile(std::string_view oldName, std::string_view newName) {
    // Like the library's RenameFile, an existing target is not replaced.
    if (FileExists(newName) || DirectoryExists(newName))
        return false;
    return os::MoveFile(Str(oldName).c_str(), Str(newName).c_str()) != 0;
}

bool FileAge(std::string_view fileName, TDateTime& age) {
    struct stat st{};
    if (stat(Str(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    age = FromTimeT(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool FileSetDate(std::string_view fileName, TDateTime age) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(age, y, mo, d, h, mi, s, ms);
    tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = t;
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms) * 1000000;
    return utimensat(AT_FDCWD, Str(fileName).c_str(), times, 0) == 0;
}

int64_t FileSize(std::string_view fileName) {
    struct stat st{};
    if (stat(Str(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string ReadFileBytes(std::string_view fileName) {
    const std::string name(fileName);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(errno));
    // One allocation sized from the file's length, with a byte to spare so that the read that
    // finds the end needs no room of its own; a file that grows meanwhile, or has no length (a
    // pipe), grows the buffer geometrically.
    struct stat st{};
    const size_t expected = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    std::string data(expected + 1, '\0');
    size_t done = 0;
    for (;;) {
        if (done == data.size())
            data.resize(std::max<size_t>(2 * data.size(), 65536));
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            throw EReadError("Cannot read file \"" + name + "\". " + std::strerror(err));
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    data.resize(done);
    return data;
}

namespace {
std::atomic<unsigned> gAtomicWriteCounter{0};
} // namespace

void WriteFileBytesAtomic(std::string_view fileName, std::string_view bytes) {
    const std::string name(fileName);
    // A name of its own for every write of every thread and process, made only when it did not
    // exist and never through a link someone placed there.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = name + ".tmp" + std::to_string(getpid()) + "." + std::to_string(gAtomicWriteCounter.fetch_add(1));
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            unlink(temp.c_str());
            throw EWriteError("Cannot write file \"" + name + "\". " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 || rename(temp.c_str(), name.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        throw EWriteError("Cannot write file \"" + name + "\". " + std::strerror(err));
    }
}

} // namespace rtl
