// Edit masks of mask rows: the places a mask makes of a text, typing and blanking them, and the
// mask editor that edits through one.
#include "grid/dxInspector.h"

#include "rtl/SysUtils.h"

namespace grid {

using namespace vcl;

namespace {

// Reads a mask string into one place per character the editor shows, then converts between stored
// values and that shown text. Fit lays a value into text as long as the mask, with literals fixed
// and blanks in unfilled places; Type writes one keystroke into the next place it fits, Blank
// clears a range, and ValueOf and IsComplete read the text back. TdxInspectorMaskEdit routes its
// editing text, typing, clearing and validation through these while its mask is non-empty, and
// uses the plain text editor's behaviour otherwise.
bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// Letters: a..z, A..Z, and beyond ASCII the letters of the Latin blocks and every other script
// (the mask knows no character tables: only the Latin-1 signs and marks are left out).
bool IsLetter(char16_t ch) {
    if ((ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'))
        return true;
    // Everything below U+00C0 that is not an ASCII letter fails here, including digits,
    // punctuation and U+00A0..U+00BF.
    return ch >= 0xC0 && ch != 0xD7 && ch != 0xF7;
}

} // namespace

// ---- TdxEditMask -------------------------------------------------------------------------------------------

TdxEditMask::TdxEditMask(const std::u16string& mask) {
    // The case shift is sticky: it applies to every place read after a '>' or '<' until the next
    // shift, and the shift characters make no place themselves.
    TEditCharCase letterCase = TEditCharCase::ecNormal;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char16_t ch = mask[i];
        TPlace place;
        place.Case = letterCase;
        switch (ch) {
        case u'>':
            letterCase = TEditCharCase::ecUpperCase;
            continue;
        case u'<':
            // '<>' is read as one token that returns to unchanged case; a lone '<' lowers the
            // case.
            if (i + 1 < mask.size() && mask[i + 1] == u'>') {
                ++i;
                letterCase = TEditCharCase::ecNormal;
            } else {
                letterCase = TEditCharCase::ecLowerCase;
            }
            continue;
        case u'\\':
            // A backslash makes the next mask character a literal; a trailing backslash with
            // nothing after it becomes a literal backslash itself.
            if (i + 1 < mask.size())
                ++i;
            place.Literal = mask[i];
            break;
        // The brace fields are kind, required, literal and case: upper-case codes and '0' make
        // required places that IsComplete insists on, the others optional ones.
        case u'0': place = {EKind::Digit, true, 0, letterCase}; break;
        case u'9': place = {EKind::Digit, false, 0, letterCase}; break;
        case u'L': place = {EKind::Letter, true, 0, letterCase}; break;
        case u'l': place = {EKind::Letter, false, 0, letterCase}; break;
        case u'A': place = {EKind::LetterOrDigit, true, 0, letterCase}; break;
        case u'a': place = {EKind::LetterOrDigit, false, 0, letterCase}; break;
        case u'C': place = {EKind::Any, true, 0, letterCase}; break;
        case u'c': place = {EKind::Any, false, 0, letterCase}; break;
        default: place.Literal = ch; break;
        }
        FPlaces.push_back(place);
    }
}

// Literal places take no typing; the Any kind takes every character from space upwards, so control
// characters fit nowhere.
bool TdxEditMask::Fits(const TPlace& place, char16_t ch) const {
    switch (place.Kind) {
    case EKind::Literal: return false;
    case EKind::Digit: return IsDigit(ch);
    case EKind::Letter: return IsLetter(ch);
    case EKind::LetterOrDigit: return IsLetter(ch) || IsDigit(ch);
    case EKind::Any: return ch >= u' ';
    }
    return false;
}

char16_t TdxEditMask::Converted(const TPlace& place, char16_t ch) const {
    if (place.Case == TEditCharCase::ecNormal)
        return ch;
    // The case of a..z and A..Z, as the text editor's letter case.
    if (place.Case == TEditCharCase::ecUpperCase && ch >= u'a' && ch <= u'z')
        return static_cast<char16_t>(ch - u'a' + u'A');
    if (place.Case == TEditCharCase::ecLowerCase && ch >= u'A' && ch <= u'Z')
        return static_cast<char16_t>(ch - u'A' + u'a');
    return ch;
}

int TdxEditMask::NextEditable(int position) const {
    while (position < GetLength() && FPlaces[static_cast<size_t>(position)].Kind == EKind::Literal)
        ++position;
    return position;
}

// Returns the caret after typing `ch` at `position`, or -1 when the character is refused and
// `shown` is untouched; `shown` must already be as long as the mask, as Fit makes it.
int TdxEditMask::Type(std::u16string& shown, int position, char16_t ch) const {
    if (position < 0 || position > GetLength() || static_cast<int>(shown.size()) != GetLength())
        return -1;
    // A literal typed takes the caret past the next such literal.
    for (int p = position; p < GetLength(); ++p) {
        const TPlace& place = FPlaces[static_cast<size_t>(p)];
        // The search stops at the first editable place that would take the character, so a literal
        // matches only when no earlier place fits. With "(000)" at position 1, ')' fits no digit,
        // reaches the literal at 4 and returns 5 without writing.
        if (place.Kind == EKind::Literal && place.Literal == ch)
            return p + 1;
        if (place.Kind != EKind::Literal && Fits(place, ch))
            break;
    }
    const int p = NextEditable(position);
    if (p >= GetLength() || !Fits(FPlaces[static_cast<size_t>(p)], ch))
        return -1;
    shown[static_cast<size_t>(p)] = Converted(FPlaces[static_cast<size_t>(p)], ch);
    return p + 1;
}

std::u16string TdxEditMask::Fit(const std::u16string& value) const {
    std::u16string shown;
    for (const TPlace& place : FPlaces)
        shown.push_back(place.Kind == EKind::Literal ? place.Literal : kBlank);
    // A value made by this mask (spaces for the places not filled) goes back place by place.
    bool asMade = value.size() == shown.size();
    // The value counts as made by this mask only when its length matches, each literal sits in
    // place and every other character is a space or fits its place.
    for (size_t i = 0; asMade && i < value.size(); ++i) {
        const TPlace& place = FPlaces[i];
        asMade = place.Kind == EKind::Literal ? value[i] == place.Literal : value[i] == u' ' || Fits(place, value[i]);
    }
    if (asMade) {
        for (size_t i = 0; i < value.size(); ++i)
            if (FPlaces[i].Kind != EKind::Literal && value[i] != u' ')
                shown[i] = Converted(FPlaces[i], value[i]);
        return shown;
    }
    // Any other value is typed in from the start; characters that fit nowhere are dropped.
    // Example: "12" into "(000)" fills places 1 and 2 and leaves place 3 blank.
    int position = 0;
    for (const char16_t ch : value) {
        const int next = Type(shown, position, ch);
        if (next >= 0)
            position = next;
    }
    return shown;
}

std::u16string TdxEditMask::ValueOf(const std::u16string& shown) const {
    bool any = false;
    std::u16string value = shown;
    for (size_t i = 0; i < value.size() && i < FPlaces.size(); ++i) {
        if (FPlaces[i].Kind == EKind::Literal)
            continue;
        if (value[i] == kBlank)
            value[i] = u' ';
        else
            any = true;
    }
    // Blanks became spaces, so "(12 )" fits back through Fit; with no editable place filled the
    // result is empty, so an untouched mask reads as no value.
    return any ? value : std::u16string();
}

bool TdxEditMask::IsComplete(const std::u16string& shown) const {
    if (shown.size() != FPlaces.size())
        return false;
    for (size_t i = 0; i < FPlaces.size(); ++i)
        if (FPlaces[i].Required && shown[i] == kBlank)
            return false;
    return true;
}

void TdxEditMask::Blank(std::u16string& shown, int from, int to) const {
    // The range is half-open [from, to), clamped to zero below and to both the mask and text
    // length above; literal places are kept.
    to = std::min({to, GetLength(), static_cast<int>(shown.size())});
    for (int p = std::max(from, 0); p < to; ++p)
        if (FPlaces[static_cast<size_t>(p)].Kind != EKind::Literal)
            shown[static_cast<size_t>(p)] = kBlank;
}

// ---- TdxInspectorMaskEdit ----------------------------------------------------------------------------------------

void TdxInspectorMaskEdit::SetEditMask(const std::u16string& mask) {
    if (mask == FEditMask)
        return;
    // The value is read through the old mask before the swap and fitted to the new one, so typed
    // characters carry over; reading afterwards would parse the text with the wrong places.
    const std::string value = GetEditingText();
    FEditMask = mask;
    FMask = TdxEditMask(mask);
    SetEditingText(value);
}

std::string TdxInspectorMaskEdit::GetEditingText() const {
    if (FMask.IsEmpty())
        return TdxInplaceTextEdit::GetEditingText();
    return rtl::Utf16ToUtf8(FMask.ValueOf(Value()));
}

void TdxInspectorMaskEdit::SetEditingText(const std::string& text) {
    if (FMask.IsEmpty()) {
        TdxInplaceTextEdit::SetEditingText(text);
        return;
    }
    TdxInplaceTextEdit::SetEditingText(rtl::Utf16ToUtf8(FMask.Fit(rtl::Utf8ToUtf16(text))));
}

bool TdxInspectorMaskEdit::ValidateEdit(std::string& errorText) {
    // An empty value passes this check; only a partly filled mask is refused before the base
    // editor's own validation runs.
    if (!FMask.IsEmpty() && !FMask.ValueOf(Value()).empty() && !FMask.IsComplete(Value())) {
        errorText = "The value does not fill the mask \"" + rtl::Utf16ToUtf8(FEditMask) + "\"";
        return false;
    }
    return TdxInplaceTextEdit::ValidateEdit(errorText);
}

void TdxInspectorMaskEdit::ClearSelection() {
    if (FMask.IsEmpty()) {
        TdxInplaceTextEdit::ClearSelection();
        return;
    }
    if (GetSelLength() == 0)
        return;
    std::u16string shown = Value();
    FMask.Blank(shown, GetSelStart(), GetSelStart() + GetSelLength());
    const int caret = GetSelStart();
    SetTypedValue(std::move(shown), caret);
    SetSelStart(caret);
}

void TdxInspectorMaskEdit::InsertText(const std::u16string& text) {
    if (FMask.IsEmpty()) {
        TdxInplaceTextEdit::InsertText(text);
        return;
    }
    // Typing over a selection blanks it first; each character then takes the next place it fits.
    std::u16string shown = Value();
    int position = GetSelStart();
    FMask.Blank(shown, position, position + GetSelLength());
    // A blanked selection counts as a change even if no typed character fits; typing that fits
    // nowhere over no selection leaves the value untouched.
    bool typed = GetSelLength() > 0;
    for (const char16_t ch : text) {
        const int next = FMask.Type(shown, position, ch);
        if (next < 0)
            continue;
        position = next;
        typed = true;
    }
    if (!typed)
        return;
    SetTypedValue(std::move(shown), position);
    SetSelStart(position);
}

} // namespace grid
