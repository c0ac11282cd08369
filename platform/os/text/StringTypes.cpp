// Character classes of UTF-16 text, from the C library's Unicode tables of the "C.UTF-8" locale
// (asked explicitly, so the process locale never changes an answer), with decimal digits of the other
// scripts counted as digits.
#include "os/text/Text.h"

#include "os/HexDigits.h"

#include <locale.h>
#include <wctype.h>

namespace os {

namespace {

// Unicode decimal digit blocks (each ten code points from the given start).
constexpr char16_t kDigitBlocks[] = {0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66,
                                     0x0BE6, 0x0C66, 0x0CE6, 0x0D66, 0x0E50, 0x0ED0, 0x0F20, 0x1040,
                                     0x17E0, 0x1810, 0xFF10};

bool IsOtherDigit(char16_t c) {
    for (char16_t start : kDigitBlocks)
        if (c >= start && c < start + 10)
            return true;
    return false;
}

locale_t UnicodeLocale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return locale;
}

WORD AsciiType(char16_t c) {
    WORD t = C1_DEFINED;
    if (c < 0x20 || c == 0x7F)
        t |= C1_CNTRL;
    if (c == u' ' || c == u'\t')
        t |= C1_BLANK;
    if (c == u' ' || (c >= 0x09 && c <= 0x0D))
        t |= C1_SPACE;
    if (c >= u'0' && c <= u'9')
        t |= C1_DIGIT;
    if (HexDigitValue(c) >= 0)
        t |= C1_XDIGIT;
    if (c >= u'a' && c <= u'z')
        t |= C1_LOWER | C1_ALPHA;
    if (c >= u'A' && c <= u'Z')
        t |= C1_UPPER | C1_ALPHA;
    if (c > 0x20 && c < 0x7F && !(t & (C1_ALPHA | C1_DIGIT)))
        t |= C1_PUNCT;
    return t;
}

WORD TypeOf(char16_t c) {
    if (c < 0x80)
        return AsciiType(c);
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0; // half of a pair says nothing by itself
    if (IsOtherDigit(c))
        return C1_DIGIT | C1_DEFINED;
    if (c == 0x00A0 || c == 0x2007 || c == 0x202F) // no-break spaces are blanks all the same
        return C1_SPACE | C1_BLANK | C1_DEFINED;
    const locale_t locale = UnicodeLocale();
    if (!locale)
        return C1_DEFINED;
    const auto w = static_cast<wint_t>(c);
    WORD t = 0;
    if (iswupper_l(w, locale))
        t |= C1_UPPER;
    if (iswlower_l(w, locale))
        t |= C1_LOWER;
    if (iswalpha_l(w, locale))
        t |= C1_ALPHA;
    if (iswspace_l(w, locale))
        t |= C1_SPACE;
    if (iswblank_l(w, locale))
        t |= C1_BLANK;
    if (iswcntrl_l(w, locale))
        t |= C1_CNTRL;
    if (iswpunct_l(w, locale) && !(t & C1_ALPHA))
        t |= C1_PUNCT;
    if (t || iswprint_l(w, locale))
        t |= C1_DEFINED;
    return t;
}

} // namespace

BOOL GetStringTypeW(DWORD infoType, const char16_t* text, int count, WORD* types) {
    if (infoType != CT_CTYPE1 || !text || !types || count == 0)
        return FALSE;
    size_t length = 0;
    if (count < 0) {
        while (text[length])
            ++length;
        ++length; // the terminating zero gets its class too
    } else {
        length = static_cast<size_t>(count);
    }
    for (size_t i = 0; i < length; ++i)
        types[i] = TypeOf(text[i]);
    return TRUE;
}

} // namespace os
