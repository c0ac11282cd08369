// The run-time library's everyday routines: exceptions, text and number conversions with the
// library's own rules (never the C locale), case and trimming, Format, rounding, dates, paths
// and files.
#pragma once

#include "os/HexDigits.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace rtl {

// ---- Exceptions -------------------------------------------------------------------------------

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message;
};

#define RTL_EXCEPTION_CLASS(Name, Base)                                                                \
    class Name : public Base {                                                                         \
    public:                                                                                            \
        using Base::Base;                                                                              \
    }

RTL_EXCEPTION_CLASS(EConvertError, Exception);
RTL_EXCEPTION_CLASS(EAbort, Exception);
RTL_EXCEPTION_CLASS(EListError, Exception);
RTL_EXCEPTION_CLASS(EStringListError, Exception);
RTL_EXCEPTION_CLASS(EStreamError, Exception);
RTL_EXCEPTION_CLASS(EFOpenError, EStreamError);
RTL_EXCEPTION_CLASS(EFCreateError, EStreamError);
RTL_EXCEPTION_CLASS(EReadError, EStreamError);
RTL_EXCEPTION_CLASS(EWriteError, EStreamError);
RTL_EXCEPTION_CLASS(EInvalidOperation, Exception);
RTL_EXCEPTION_CLASS(EArgumentException, Exception);
// A floating-point value with no integer result (NaN, infinite, beyond 64 bits).
RTL_EXCEPTION_CLASS(EInvalidOp, Exception);

// An operating-system or interface call that failed with a code.
class EOSError : public Exception {
public:
    EOSError(std::string message, int32_t errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int32_t ErrorCode;
};

// A failing code returned by an interface, turned back into an exception.
class EOleSysError : public Exception {
public:
    EOleSysError(std::string message, int32_t errorCode) : Exception(std::move(message)), ErrorCode(errorCode) {}
    int32_t ErrorCode;
};

// A fault of the processor or the system rather than an exception object of the program (an
// access violation, a division by zero): its exception code and the address where it happened.
struct TSystemFault {
    uint32_t ExceptionCode = 0;
    const void* ExceptionAddress = nullptr;
};
// Raises the fault as the system would.
[[noreturn]] void RaiseSystemFault(uint32_t exceptionCode, const void* exceptionAddress);

// The run time's exception object for a system fault.
class EExternal : public Exception {
public:
    EExternal(std::string message, uint32_t exceptionCode, const void* exceptionAddress)
        : Exception(std::move(message)), ExceptionCode(exceptionCode), ExceptionAddress(exceptionAddress) {}
    uint32_t ExceptionCode;
    const void* ExceptionAddress;
};

// The run time's maker of exception objects for system faults; without one (the default) a
// fault has no exception object and stays a bare code and address.
using TExceptObjProc = std::unique_ptr<Exception> (*)(const TSystemFault& fault);
void SetExceptObjProc(TExceptObjProc proc);
// The exception object the run time makes for the fault; nullptr when it cannot make one.
std::unique_ptr<Exception> MakeExceptObject(const TSystemFault& fault);

// The system's text for an operating-system error code, as error messages quote it.
std::string SysErrorMessage(uint32_t errorCode);

// Raises EAbort, the silent exception.
[[noreturn]] void Abort();

// ---- Texts ------------------------------------------------------------------------------------

// 8-bit texts are UTF-8; wide texts are UTF-16 code units. Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Leading and trailing characters up to and including the blank (codes 0..32) removed.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
std::u16string TrimW(std::u16string_view text);

// ASCII case: only a..z and A..Z change.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
char UpCase(char c);

// Exact comparison by code: <0, 0, >0.
int CompareStr(std::string_view a, std::string_view b);
// Comparison with a..z read as A..Z: <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view text);
bool EndsText(std::string_view suffix, std::string_view text);
bool StartsStr(std::string_view prefix, std::string_view text);
bool EndsStr(std::string_view suffix, std::string_view text);

// 1-based position of sub in text, 0 when absent.
int Pos(std::string_view sub, std::string_view text, int offset = 1);
// 1-based slice; out-of-range parts are clipped, as Copy does.
std::string Copy(std::string_view text, int index, int count);

enum class TReplaceFlag : uint8_t { None = 0, ReplaceAll = 1, IgnoreCase = 2 };
constexpr TReplaceFlag operator|(TReplaceFlag a, TReplaceFlag b) {
    return static_cast<TReplaceFlag>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
std::string StringReplace(std::string_view text, std::string_view from, std::string_view to,
                          TReplaceFlag flags);

// ---- Numbers ----------------------------------------------------------------------------------

// The library's integer conversion of a whole text: blanks in front, one optional sign, then
// decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may follow.
// Decimal must fit the signed range; hexadecimal may have at most 8 (16 for 64-bit) digits and
// is read as the unsigned bit pattern.
bool TryStrToInt(std::string_view text, int32_t& value);
bool TryStrToInt64(std::string_view text, int64_t& value);
// EConvertError "'<text>' is not a valid integer value" on failure.
int32_t StrToInt(std::string_view text);
int64_t StrToInt64(std::string_view text);
int32_t StrToIntDef(std::string_view text, int32_t def);
int64_t StrToInt64Def(std::string_view text, int64_t def);

std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);

// Hexadecimal digits: one conversion for every layer, kept with the operating system, the lowest of
// them. HexDigitValue is -1 for a character that is no digit; ReadHexDigits reads the digits at the
// front of a text (wrapping past 64 bits) and says how many it read; kHexDigitValues is the table
// of HexDigitValue by byte (0xFF for no digit) for readers of long runs of digits.
using os::HexDigitValue;
using os::kHexDigitValues;
using os::ReadHexDigits;

// Upper-case hexadecimal with at least `digits` digits; negatives as the two's complement of
// their own width (8 digits for 32-bit values, 16 for 64-bit ones).
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(uint32_t value, int digits);
std::string IntToHex(int64_t value, int digits);
std::string IntToHex(uint64_t value, int digits);

// Locale-free decimal numbers with "." as the separator.
bool TryStrToFloat(std::string_view text, double& value);
double StrToFloat(std::string_view text);
// The library's general form with 15 significant digits: fixed notation for decimal exponents
// from -4 to 14 ("0.0001", "123.5"), otherwise "1E-5" / "1.5E20"; trailing zeros dropped.
std::string FloatToStr(double value);
// The general form that FloatToStr and Format's "%g" lay out, for texts with a rule of their own:
// `precision` significant digits (taken within 1..1000) correctly rounded, trailing zeros dropped;
// fixed notation for decimal exponents from lowestFixedExponent to precision - 1, otherwise
// "<d.ddd>E<exponent>"; "0", "NAN", "INF" and "-INF" as such.
std::string GeneralFloatToStr(double value, int precision, int lowestFixedExponent);

// Rounds halves to the even neighbour, as the library's Round does. Trunc drops the fraction.
// Both raise EInvalidOp "Invalid floating point operation" for NaN, infinities and results
// beyond 64 bits.
int64_t Round(double value);
int64_t Trunc(double value);
// a * b / c with the product in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit 32 bits.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// ---- Format -----------------------------------------------------------------------------------

// One argument of Format: an integer, an unsigned integer, a float, a text or a pointer.
struct TVarRec {
    std::variant<int64_t, uint64_t, double, std::string, const void*> Value;

    TVarRec(int v) : Value(int64_t{v}) {}
    TVarRec(long v) : Value(int64_t{v}) {}
    TVarRec(long long v) : Value(int64_t{v}) {}
    TVarRec(unsigned v) : Value(uint64_t{v}) {}
    TVarRec(unsigned long v) : Value(uint64_t{v}) {}
    TVarRec(unsigned long long v) : Value(uint64_t{v}) {}
    TVarRec(double v) : Value(v) {}
    TVarRec(const char* v) : Value(std::string(v ? v : "")) {}
    TVarRec(std::string v) : Value(std::move(v)) {}
    TVarRec(std::string_view v) : Value(std::string(v)) {}
    TVarRec(const void* v) : Value(v) {}
};

// The library's Format: directives %[index:][-][width][.precision]type with types d, u, x, X,
// s, f, e, g, n, m, p and "%%"; "*" takes a width or precision from the arguments. A directive
// that does not fit its argument, or a width or precision above kMaxFormatWidth, raises
// EConvertError "Format '<fmt>' invalid or incompatible with argument".
std::string Format(std::string_view fmt, std::initializer_list<TVarRec> args = {});
constexpr int kMaxFormatWidth = 1000000;

// ---- Dates ------------------------------------------------------------------------------------

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;
constexpr double kMSecsPerDay = 86400000.0;
constexpr int kDateDelta = 693594; // days from 0001-01-01 to 1899-12-31

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// EConvertError "Invalid argument to date encode" / "... time encode" on bad input.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// The decoders raise EConvertError "'<value>' is not a valid date and time" for NaN, infinities
// and values whose milliseconds do not fit 64 bits.
void DecodeDate(TDateTime date, int& year, int& month, int& day);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime date);

// Seconds since 1970-01-01 (UTC or local, whichever the caller holds) and back.
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime value);

// The current local date and time. Goes through the clock source, which tests may replace.
TDateTime Now();
TDateTime Date();
using TNowSource = TDateTime (*)();
// Sets the source Now reads (nullptr restores the real clock).
void SetNowSource(TNowSource source);

// ---- Paths ------------------------------------------------------------------------------------

constexpr char PathDelim = '/';
constexpr char PathSep = ':';

// Folder part including the trailing delimiter ("" when none).
std::string ExtractFilePath(std::string_view fileName);
// Folder part without the trailing delimiter.
std::string ExtractFileDir(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
// Extension with its dot, "" when none; a dot in a folder name does not count.
std::string ExtractFileExt(std::string_view fileName);
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// Absolute path, with "." and ".." resolved against the current folder; letter case kept.
std::string ExpandFileName(std::string_view fileName);
std::string GetCurrentDir();

// ---- Files ------------------------------------------------------------------------------------

bool FileExists(std::string_view fileName);
bool DirectoryExists(std::string_view dir);
bool CreateDir(std::string_view dir);
bool RemoveDir(std::string_view dir);
// Creates every missing folder of the path; true when it exists afterwards.
bool ForceDirectories(std::string_view dir);
// Both go through the operating system's file layer, so a file kept open without delete sharing
// (in this process or another) is neither deleted nor renamed.
bool DeleteFile(std::string_view fileName);
bool RenameFile(std::string_view oldName, std::string_view newName);
// Modification time as a local TDateTime; false when the file does not exist.
bool FileAge(std::string_view fileName, TDateTime& age);
bool FileSetDate(std::string_view fileName, TDateTime age);
// Size in bytes, -1 when the file does not exist.
int64_t FileSize(std::string_view fileName);

// The status of files is a kept answer (rtl/KeptAnswers.h): while a kept scope is open on the
// thread, FileExists, DirectoryExists, FileAge and FileSize there look at each file once and
// answer again from what they saw. Every routine of this library that writes, creates, renames or
// deletes a file (these, the file streams, string lists and INI files saved) forgets what was
// kept once it has changed the file, so an answer on a thread after such a write on that thread is
// true. For a write by another thread or process, by another module's copy of this library or
// through the operating system's file calls directly, the scope is a snapshot: the answers are
// those of the file's first look in it. Outside every scope each call looks at the file.

// Whole file as bytes; EFOpenError "Cannot open file \"<name>\". <reason>" when it cannot be read.
std::string ReadFileBytes(std::string_view fileName);
// Writes the bytes to a temporary file beside the target, then renames it over the target.
void WriteFileBytesAtomic(std::string_view fileName, std::string_view bytes);
// Removes the temporary files WriteFileBytesAtomic left beside the target for writes whose process
// no longer runs (killed between writing and renaming); those of writers still running stay.
void RemoveAtomicWriteLeftovers(std::string_view fileName);

} // namespace rtl
