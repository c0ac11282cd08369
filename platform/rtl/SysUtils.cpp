// The run-time library's exceptions, system error messages and text routines; numbers, dates and
// files are in the SysUtils_*.cpp beside this file.
#include "rtl/SysUtils.h"

#include "os/WinBase.h"

#include <algorithm>
#include <atomic>

namespace rtl {

// Always raises EAbort with the same fixed message, so handlers can tell it from other errors by
// its type alone.
void Abort() { throw EAbort("Operation aborted"); }

void RaiseSystemFault(uint32_t exceptionCode, const void* exceptionAddress) {
    throw TSystemFault{exceptionCode, exceptionAddress};
}

namespace {
// Atomic so that SetExceptObjProc on one thread and MakeExceptObject on another do not race;
// nullptr means no maker is set.
std::atomic<TExceptObjProc> gExceptObjProc{nullptr};
} // namespace

void SetExceptObjProc(TExceptObjProc proc) { gExceptObjProc = proc; }

std::unique_ptr<Exception> MakeExceptObject(const TSystemFault& fault) {
    // Read once into a local so that the null check and the call use the same pointer, even if
    // another thread sets a new one in between.
    const TExceptObjProc proc = gExceptObjProc;
    return proc ? proc(fault) : nullptr;
}

// Known codes get a fixed text; any other code falls to the default, e.g. 1234 gives "System
// error.  Code: 1234.".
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
    // Enough room in every case: each byte yields at most one UTF-16 unit, and a four-byte
    // sequence yields two.
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Starting from U+FFFD with a length of one byte means any bad lead byte or sequence uses
        // up only that byte, and decoding picks up again at the next one.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            int extra = 0;
            uint32_t min = 0;
            // min is the lowest code point that needs this many bytes and is used to reject
            // overlong forms, e.g. C0 80 decodes to 0, which is below 0x80, so it becomes U+FFFD.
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
            // A stray continuation byte (10xxxxxx) or a lead of F8 and above leaves extra at 0 and
            // so fails here.
            bool ok = extra > 0;
            for (int k = 1; ok && k <= extra; ++k) {
                // A sequence cut off by the end of the text, or broken by a byte that is not
                // 10xxxxxx, fails.
                if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            // Overlong forms, values past U+10FFFF and encoded surrogates are rejected, e.g. ED A0
            // 80 (D800) gives three U+FFFD, one for each byte.
            if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                len = 1 + extra;
            else
                cp = 0xFFFD;
        }
        // Code points above the BMP become a surrogate pair, e.g. U+1F600 minus 0x10000 is 0xF600,
        // which gives D800+0x3D = D83D and DC00+0x200 = DE00.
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
    // This is only a starting size: a unit can take up to three bytes, and a pair takes four.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // A high surrogate followed by a low one is joined into one code point. A lone surrogate
        // of either kind becomes U+FFFD and is written as EF BF BD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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

// A plain char that is negative (UTF-8 bytes 0x80 and above) converts to a huge unsigned value, so
// those bytes are never trimmed.
template <class C>
bool IsTrimmed(C c) {
    return static_cast<uint32_t>(c) <= 32;
}

// Works on views without copying, and the callers build the result string. A text of only blanks
// yields an empty one, because the right loop stops at first.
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

// Only ASCII letters change, so bytes of UTF-8 sequences pass through untouched.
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

// Compares bytes as unsigned, so bytes 0x80 and above sort after ASCII. The result is the byte
// difference, or the length difference when one text is a prefix of the other, e.g. "ab" against
// "abc" gives -1.
int CompareStr(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        if (d != 0)
            return d;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Both sides are upper-cased, so letters sort before "_" whatever their case: 'a' against '_'
// gives 65 - 95 = -30.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<unsigned char>(UpCase(a[i])) - static_cast<unsigned char>(UpCase(b[i]));
        if (d != 0)
            return d;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Texts of different lengths can never be equal, so the size check spares the comparison.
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

// An empty sub, an offset below 1 or an offset past the end gives 0. For example, Pos("b", "abcb",
// 3) searches from index 2, finds index 3 and returns 4.
int Pos(std::string_view sub, std::string_view text, int offset) {
    if (sub.empty() || offset < 1 || static_cast<size_t>(offset) > text.size())
        return 0;
    const size_t at = text.find(sub, static_cast<size_t>(offset - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// An index below 1 counts as 1, and substr clips the count at the end, e.g. Copy("hello", 4, 10)
// gives "lo".
std::string Copy(std::string_view text, int index, int count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || static_cast<size_t>(index) > text.size())
        return {};
    return std::string(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

// Without IgnoreCase the search is exact. With it the search runs on upper-cased copies. Those
// keep every byte in place, so match positions hold for the original, and the text between matches
// keeps its own case.
std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          TReplaceFlag flags) {
    const bool all = (static_cast<uint8_t>(flags) & static_cast<uint8_t>(TReplaceFlag::ReplaceAll)) != 0;
    const bool ignoreCase = (static_cast<uint8_t>(flags) & static_cast<uint8_t>(TReplaceFlag::IgnoreCase)) != 0;
    // An empty search text would match everywhere, so the text comes back unchanged.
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
        // The search goes on after the match, so matches never overlap and the inserted text is
        // not searched again. Without ReplaceAll only the first match is replaced.
        pos = at + from.size();
        if (!all)
            break;
    }
    // Appends the rest after the last match, or the whole text when nothing matched.
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

} // namespace rtl
