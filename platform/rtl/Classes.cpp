// The run-time library's lists: the locale comparison of texts, the interface list and the
// string lists with their text forms.
#include "rtl/Classes.h"

#include "rtl/Scope.h"

namespace rtl {

// ---- Locale comparison ---------------------------------------------------------------------

namespace {

// Punctuation and symbols in the order the user locale sorts them, all before the digits.
constexpr std::string_view kPunctuationOrder = " !\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";

// The four bases keep the weight bands apart: control characters stay below 0x21, the 31
// punctuation marks take 100 to 130, digits 200 to 209, letters 300 to 325 (either case), and any
// code point from 0x80 up weighs 1000 plus itself, so "é" (0xE9, weight 1233) sorts after "z"
// (325).
constexpr uint32_t kPunctuationBase = 100;
constexpr uint32_t kDigitBase = 200;
constexpr uint32_t kLetterBase = 300;
constexpr uint32_t kBeyondAsciiBase = 1000;

// Next code point of UTF-8 text from pos; a byte that starts no valid sequence stands for itself.
uint32_t NextCodePoint(std::string_view text, size_t& pos) {
    // The caller must keep pos below text.size(); malformed input never stalls the walk, because
    // every failure path still advances pos by one byte.
    const auto lead = static_cast<unsigned char>(text[pos]);
    size_t length = 0;
    uint32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte's high bits give the sequence length and keep its payload bits; a stray
    // continuation byte (0x80 to 0xBF) or a byte from 0xF8 up falls to the else branch and stands
    // for itself.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++pos;
        return lead;
    }
    // A sequence cut off by the end of the text returns only its lead byte, so the remaining bytes
    // are read as single characters on the next calls.
    if (pos + length > text.size()) {
        ++pos;
        return lead;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return lead;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (next & 0x3F);
    }
    pos += length;
    return cp;
}

// Hyphen and apostrophe only count when the texts are otherwise equal.
bool IsSpecial(uint32_t cp) {
    return cp == '-' || cp == '\'';
}

uint32_t PrimaryWeight(uint32_t cp) {
    if (cp >= 'a' && cp <= 'z')
        return kLetterBase + (cp - 'a');
    if (cp >= 'A' && cp <= 'Z')
        return kLetterBase + (cp - 'A');
    if (cp >= '0' && cp <= '9')
        return kDigitBase + (cp - '0');
    if (cp >= 0x80)
        return kBeyondAsciiBase + cp;
    // Only ASCII characters that are not letters or digits reach this point; DEL (0x7F) is not in
    // the list and falls to the 0x20 weight below it.
    const size_t punctuation = kPunctuationOrder.find(static_cast<char>(cp));
    if (punctuation != std::string_view::npos)
        return kPunctuationBase + static_cast<uint32_t>(punctuation);
    return cp < 0x20 ? cp : 0x20; // control characters come first
}

uint32_t CaseWeight(uint32_t cp) {
    // Only the upper-case ASCII letters weigh 1, so at the case level "apple" sorts before
    // "Apple".
    return (cp >= 'A' && cp <= 'Z') ? 1 : 0;
}

// Walks the characters of one text at one level: the ordinary ones, or only the special ones
// with the number of ordinary ones before each.
class TCollationCursor {
public:
    TCollationCursor(std::string_view text, bool specials) : FText(text), FSpecials(specials) {}

    // Ordinary mode returns each non-special character and counts them. Special mode skips the
    // ordinary ones while counting them, so for "co-op" it returns '-' with 2 ordinary characters
    // before it.
    bool Next(uint32_t& cp, uint32_t& ordinalsBefore) {
        while (FPos < FText.size()) {
            const uint32_t c = NextCodePoint(FText, FPos);
            if (IsSpecial(c) == FSpecials) {
                cp = c;
                ordinalsBefore = FOrdinals;
                if (!FSpecials)
                    ++FOrdinals;
                return true;
            }
            if (FSpecials)
                ++FOrdinals;
        }
        return false;
    }

private:
    std::string_view FText;
    bool FSpecials;
    size_t FPos = 0;
    uint32_t FOrdinals = 0;
};

int Sign(int64_t value) {
    // The lambdas below subtract in int64_t, so a difference of two uint32_t weights cannot wrap
    // before its sign is taken.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

template <class Weigh> int CompareLevel(std::string_view a, std::string_view b, bool specials, Weigh weigh) {
    TCollationCursor ca(a, specials);
    TCollationCursor cb(b, specials);
    for (;;) {
        uint32_t x = 0, y = 0, px = 0, py = 0;
        const bool hasA = ca.Next(x, px);
        const bool hasB = cb.Next(y, py);
        // When one text runs out first it sorts first, so a text that is a prefix of the other at
        // this level is the lesser one.
        if (!hasA || !hasB)
            return hasA ? 1 : (hasB ? -1 : 0);
        const int result = weigh(x, px, y, py);
        if (result != 0)
            return result;
    }
}

// Up to four passes, each run only while the earlier ones tie: primary weights (case and specials
// ignored), then case unless ignoreCase, then the position and code of hyphens and apostrophes,
// then CompareText or CompareStr. "coop" against "co-op" ties on the first two passes; at the
// special pass only the second has a special, so "coop" comes first.
int LocaleCompare(std::string_view a, std::string_view b, bool ignoreCase) {
    int result = CompareLevel(a, b, false, [](uint32_t x, uint32_t, uint32_t y, uint32_t) {
        return Sign(int64_t{PrimaryWeight(x)} - int64_t{PrimaryWeight(y)});
    });
    if (result == 0 && !ignoreCase)
        result = CompareLevel(a, b, false, [](uint32_t x, uint32_t, uint32_t y, uint32_t) {
            return Sign(int64_t{CaseWeight(x)} - int64_t{CaseWeight(y)});
        });
    if (result == 0)
        result = CompareLevel(a, b, true, [](uint32_t x, uint32_t px, uint32_t y, uint32_t py) {
            // A special preceded by fewer ordinary characters sorts first: "-ab" (0 before) comes
            // before "a-b" (1 before).
            if (px != py)
                return px < py ? -1 : 1;
            return Sign(int64_t{x} - int64_t{y});
        });
    if (result == 0)
        result = Sign(ignoreCase ? CompareText(a, b) : CompareStr(a, b));
    return result;
}

bool IsBlank(char c) {
    // Every byte up to the space counts as blank, control characters included; the unsigned cast
    // keeps UTF-8 bytes from 0x80 up from counting as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

// Reads the quoted item at pos (which holds the quote); a doubled quote stands for one. An item
// without its closing quote takes the rest of the text.
std::string ExtractQuoted(std::string_view text, size_t& pos, char quote) {
    std::string result;
    // Skips the opening quote. For the text "a""b" followed by ",x", the result is a"b and pos
    // stops on the comma.
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c != quote) {
            result += c;
            continue;
        }
        if (pos < text.size() && text[pos] == quote) {
            result += quote;
            ++pos;
            continue;
        }
        break;
    }
    return result;
}

// Doubles each quote inside the item and wraps it: a"b becomes "a""b", which ExtractQuoted reads
// back as a"b.
std::string Quoted(std::string_view text, char quote) {
    std::string result(1, quote);
    for (const char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    result += quote;
    return result;
}

// Stream transfers go in pieces of at most 1 GiB, so each count fits the int32_t that ReadBuffer
// and WriteBuffer take.
constexpr int32_t kStreamChunk = 1 << 30;

} // namespace

int AnsiCompareStr(std::string_view a, std::string_view b) {
    return LocaleCompare(a, b, false);
}

int AnsiCompareText(std::string_view a, std::string_view b) {
    return LocaleCompare(a, b, true);
}

namespace detail {

void ListIndexError(int index) {
    // Throws every time and does not return; the list methods call it after a failed bounds check.
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

} // namespace detail

// ---- TInterfaceList --------------------------------------------------------------------------

TInterfaceList::~TInterfaceList() {
    // Releases every remaining item through Clear, so their references drop after the lock is let
    // go.
    Clear();
}

void TInterfaceList::Check(int index) const {
    // Does not lock; each caller holds FLock when it calls this.
    if (index < 0 || index >= static_cast<int>(FItems.size()))
        detail::ListIndexError(index);
}

int TInterfaceList::GetCount() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FItems.size());
}

int TInterfaceList::GetCapacity() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FItems.capacity());
}

void TInterfaceList::SetCapacity(int capacity) {
    std::lock_guard guard(FLock);
    // Capacity may not drop below the count; reserve never shrinks storage, so a smaller valid
    // capacity leaves it as it is.
    if (capacity < static_cast<int>(FItems.size()))
        throw EListError("List capacity out of bounds (" + IntToStr(capacity) + ")");
    FItems.reserve(static_cast<size_t>(capacity));
}

int TInterfaceList::Add(const ComPtr<IInterface>& item) {
    std::lock_guard guard(FLock);
    FItems.push_back(item);
    return static_cast<int>(FItems.size()) - 1;
}

void TInterfaceList::Insert(int index, const ComPtr<IInterface>& item) {
    std::lock_guard guard(FLock);
    // index may equal the count, which appends.
    if (index < 0 || index > static_cast<int>(FItems.size()))
        detail::ListIndexError(index);
    FItems.insert(FItems.begin() + index, item);
}

void TInterfaceList::Delete(int index) {
    ComPtr<IInterface> released; // let go after unlocking, so a dying item may use the list
    std::lock_guard guard(FLock);
    Check(index);
    released = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
}

int TInterfaceList::Remove(IInterface* item) {
    std::lock_guard guard(FLock);
    // Remove, Extract and Last hold FLock while calling IndexOf, Delete or Get, which lock it
    // again, so FLock must allow the same thread to lock it more than once.
    const int index = IndexOf(item);
    if (index >= 0)
        Delete(index);
    return index;
}

ComPtr<IInterface> TInterfaceList::Extract(IInterface* item) {
    std::lock_guard guard(FLock);
    const int index = IndexOf(item);
    if (index < 0)
        return nullptr;
    // The item leaves the list without losing its reference; it goes to the caller, and the result
    // is nullptr when the pointer is not in the list.
    ComPtr<IInterface> result = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
    return result;
}

int TInterfaceList::IndexOf(IInterface* item) const {
    std::lock_guard guard(FLock);
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

ComPtr<IInterface> TInterfaceList::Get(int index) const {
    std::lock_guard guard(FLock);
    Check(index);
    return FItems[static_cast<size_t>(index)];
}

void TInterfaceList::Put(int index, const ComPtr<IInterface>& item) {
    // The copy is made before locking; the swap leaves the old item in released, which is
    // destroyed after the guard unlocks.
    ComPtr<IInterface> released = item;
    std::lock_guard guard(FLock);
    Check(index);
    FItems[static_cast<size_t>(index)].swap(released);
}

ComPtr<IInterface> TInterfaceList::First() const {
    return Get(0);
}

ComPtr<IInterface> TInterfaceList::Last() const {
    std::lock_guard guard(FLock);
    // On an empty list this asks for index -1, so Get throws the index error.
    return Get(static_cast<int>(FItems.size()) - 1);
}

void TInterfaceList::Clear() {
    std::vector<ComPtr<IInterface>> released;
    std::lock_guard guard(FLock);
    // The items move to a local vector, which is destroyed after the guard unlocks, so the list is
    // already empty when their references drop.
    released.swap(FItems);
}

void TInterfaceList::Exchange(int index1, int index2) {
    std::lock_guard guard(FLock);
    Check(index1);
    Check(index2);
    FItems[static_cast<size_t>(index1)].swap(FItems[static_cast<size_t>(index2)]);
}

void TInterfaceList::Move(int curIndex, int newIndex) {
    std::lock_guard guard(FLock);
    // Equal indexes return before any check, so Move(5, 5) on an empty list does not throw.
    if (curIndex == newIndex)
        return;
    Check(curIndex);
    Check(newIndex);
    // Erasing first and then inserting into the shorter vector leaves the item at newIndex:
    // [A,B,C] with 0 to 2 gives [B,C,A].
    ComPtr<IInterface> item = std::move(FItems[static_cast<size_t>(curIndex)]);
    FItems.erase(FItems.begin() + curIndex);
    FItems.insert(FItems.begin() + newIndex, std::move(item));
}

// ---- TStrings --------------------------------------------------------------------------------

void TStrings::IndexError(int index) {
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

void TStrings::Put(int index, std::string_view text) {
    // The update bracket makes the delete and reinsert count as one change; the object is read
    // before Delete, which would drop it.
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, text, object);
}

TObject* TStrings::GetObject(int /*index*/) const {
    // The base list holds no objects: GetObject always returns nullptr and PutObject ignores its
    // argument, so subclasses that store objects override both.
    return nullptr;
}

void TStrings::PutObject(int /*index*/, TObject* /*object*/) {}

int TStrings::Add(std::string_view text) {
    // Adds at the end through the virtual Insert and returns the position it used.
    const int index = GetCount();
    Insert(index, text);
    return index;
}

int TStrings::AddObject(std::string_view text, TObject* object) {
    const int index = Add(text);
    PutObject(index, object);
    return index;
}

void TStrings::InsertObject(int index, std::string_view text, TObject* object) {
    Insert(index, text);
    PutObject(index, object);
}

void TStrings::Exchange(int index1, int index2) {
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    // Item 1's text and object are saved first, because Put on index1 overwrites them before they
    // are written to index2.
    const std::string text1 = Get(index1);
    TObject* object1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text1);
    PutObject(index2, object1);
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    const std::string text = Get(curIndex);
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, text, object);
}

void TStrings::AddStrings(const TStrings& strings) {
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    // Source objects are copied only when this list does not own its objects; an owning list gets
    // nullptr in each slot.
    const bool withObjects = !OwnsItemObjects();
    const int count = strings.GetCount();
    for (int i = 0; i < count; ++i)
        AddObject(strings.Get(i), withObjects ? strings.GetObject(i) : nullptr);
}

void TStrings::Assign(const TStrings& source) {
    // Without this check, the Clear below would empty the source before it is copied.
    if (&source == this)
        return;
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    Clear();
    FDelimiter = source.FDelimiter;
    FQuoteChar = source.FQuoteChar;
    AddStrings(source);
}

int TStrings::IndexOf(std::string_view text) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (CompareStrings(Get(i), text) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const std::string line = Get(i);
        // The name is the text before the first '='; a line without '=' never matches, even an
        // empty name.
        const size_t separator = line.find('=');
        if (separator != std::string::npos &&
            CompareStrings(std::string_view(line).substr(0, separator), name) == 0)
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::BeginUpdate() {
    // Nested brackets only count: SetUpdateState(true) runs on the outermost BeginUpdate and
    // SetUpdateState(false) when the matching EndUpdate brings the count back to zero.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

std::string TStrings::GetName(int index) const {
    const std::string line = Get(index);
    const size_t separator = line.find('=');
    return separator == std::string::npos ? std::string() : line.substr(0, separator);
}

std::string TStrings::GetValue(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : GetValueFromIndex(index);
}

void TStrings::SetValue(std::string_view name, std::string_view value) {
    int index = IndexOfName(name);
    // An empty value removes the entry instead of storing "name="; otherwise SetValue("k", "v")
    // adds or overwrites the line "k=v".
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const std::string line = std::string(name) + "=" + std::string(value);
    if (index < 0)
        Add(line);
    else
        Put(index, line);
}

std::string TStrings::GetValueFromIndex(int index) const {
    if (index < 0)
        return {};
    const std::string line = Get(index);
    const size_t separator = line.find('=');
    return separator == std::string::npos ? std::string() : line.substr(separator + 1);
}

void TStrings::SetValueFromIndex(int index, std::string_view value) {
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    // Without a line to change, the value is appended with an empty name, as "=value".
    if (index < 0)
        Add('=' + std::string(value));
    else
        Put(index, GetName(index) + "=" + std::string(value));
}

std::string TStrings::GetText() const {
    std::string result;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        // Every line, the last included, ends with CR LF; an empty list gives an empty text.
        result += "\r\n";
    }
    return result;
}

void TStrings::SetText(std::string_view text) {
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
        // CR, LF and CR LF each end a line, and a final line break adds no empty item: "a\r\nb\n"
        // gives a and b, while "\n\n" gives two empty items.
        const size_t end = text.find_first_of("\r\n", pos);
        const size_t stop = end == std::string_view::npos ? text.size() : end;
        Add(text.substr(pos, stop - pos));
        pos = stop;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
    }
}

std::string TStrings::GetCommaText() const {
    return JoinItems(',', '"');
}

void TStrings::SetCommaText(std::string_view text) {
    SplitItems(text, ',', '"');
}

std::string TStrings::GetDelimitedText() const {
    return JoinItems(FDelimiter, FQuoteChar);
}

void TStrings::SetDelimitedText(std::string_view text) {
    SplitItems(text, FDelimiter, FQuoteChar);
}

std::string TStrings::JoinItems(char delimiter, char quote) const {
    const int count = GetCount();
    // A single empty item becomes two quote characters so it stays distinct from an empty list,
    // which gives the empty text.
    if (count == 1 && Get(0).empty())
        return std::string(2, quote);
    std::string result;
    for (int i = 0; i < count; ++i) {
        const std::string item = Get(i);
        // An item is quoted when it contains a blank (any byte up to the space), the quote or the
        // delimiter: items a and b c join as a,"b c".
        const bool needsQuotes = std::any_of(
            item.begin(), item.end(), [&](char c) { return IsBlank(c) || c == quote || c == delimiter; });
        if (i > 0)
            result += delimiter;
        result += needsQuotes ? Quoted(item, quote) : item;
    }
    return result;
}

void TStrings::SplitItems(std::string_view text, char delimiter, char quote) {
    const TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(); });
    Clear();
    size_t pos = 0;
    auto skipBlanks = [&] {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
    };
    skipBlanks();
    while (pos < text.size()) {
        if (text[pos] == quote) {
            Add(ExtractQuoted(text, pos, quote));
        } else {
            const size_t start = pos;
            // An unquoted item ends at a blank as well as at the delimiter, so "a b,c" splits into
            // a, b and c.
            while (pos < text.size() && !IsBlank(text[pos]) && text[pos] != delimiter)
                ++pos;
            Add(text.substr(start, pos - start));
        }
        skipBlanks();
        if (pos < text.size() && text[pos] == delimiter) {
            // A delimiter that is the last character adds an empty item: "a," gives a and an empty
            // item, and ",," gives three empty items; a delimiter followed only by blanks adds
            // none.
            if (pos + 1 == text.size())
                Add("");
            ++pos;
            skipBlanks();
        }
    }
}

void TStrings::LoadFromFile(const std::string& fileName) {
    // Opens the file for reading and lets other readers in while refusing writers; the stream
    // closes when this method returns.
    TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TStrings::SaveToFile(const std::string& fileName) const {
    TFileStream stream(fileName, fmCreate);
    SaveToStream(stream);
}

void TStrings::LoadFromStream(TStream& stream) {
    // Reads from the current position to the end; a position past the end counts as no bytes.
    const int64_t size = stream.GetSize() - stream.GetPosition();
    std::string bytes(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
    for (size_t done = 0; done < bytes.size();) {
        const auto chunk = static_cast<int32_t>(std::min<size_t>(bytes.size() - done, kStreamChunk));
        stream.ReadBuffer(bytes.data() + done, chunk);
        done += static_cast<size_t>(chunk);
    }
    // All the bytes are split at once, so any line-break form in the file is accepted.
    SetText(bytes);
}

void TStrings::SaveToStream(TStream& stream) const {
    const std::string text = GetText();
    for (size_t done = 0; done < text.size();) {
        const auto chunk = static_cast<int32_t>(std::min<size_t>(text.size() - done, kStreamChunk));
        stream.WriteBuffer(text.data() + done, chunk);
        done += static_cast<size_t>(chunk);
    }
}

int TStrings::CompareStrings(std::string_view s1, std::string_view s2) const {
    // The base list compares without case, by the locale order above.
    return AnsiCompareText(s1, s2);
}

// ---- TStringList -----------------------------------------------------------------------------

namespace {

[[noreturn]] void SortedListError() {
    throw EStringListError("Operation not allowed on sorted list");
}

} // namespace

// Whether the list owns its objects is fixed here; each object slot made later carries this flag.
TStringList::TStringList(TObjectOwnership ownership) : FOwnsObjects(ownership == TObjectOwnership::Owned) {}

TStringList::~TStringList() {
    // The handlers are dropped before the items, so destroying the items raises no events.
    OnChange = nullptr;
    OnChanging = nullptr;
    FItems.clear();
}

void TStringList::Check(int index) const {
    if (index < 0 || index >= GetCount())
        IndexError(index);
}

void TStringList::RequireOwnership() const {
    if (!FOwnsObjects)
        throw EStringListError("The string list does not own its objects");
}

std::unique_ptr<TObject, TStringList::TObjectSlot> TStringList::MakeSlot(TObject* object) const {
    // Wraps the pointer with a slot that records whether this list owns its objects; a null object
    // gets an empty slot.
    return std::unique_ptr<TObject, TObjectSlot>(object, TObjectSlot{FOwnsObjects});
}

std::string TStringList::Get(int index) const {
    Check(index);
    return FItems[static_cast<size_t>(index)].FString;
}

void TStringList::Put(int index, std::string_view text) {
    // Changing a text in place could break the order that Find depends on, so a sorted list
    // refuses it.
    if (FSorted)
        SortedListError();
    Check(index);
    // OnChanging fires before the change and OnChange after it, unless an update bracket is open.
    Changing();
    FItems[static_cast<size_t>(index)].FString = text;
    Changed();
}

TObject* TStringList::GetObject(int index) const {
    Check(index);
    return FItems[static_cast<size_t>(index)].FObject.get();
}

void TStringList::PutObject(int index, TObject* object) {
    Check(index);
    Changing();
    auto& slot = FItems[static_cast<size_t>(index)].FObject;
    // Reassigning the pointer already held keeps the existing slot; replacing the slot would run
    // the old slot's deleter on the object the new slot still holds.
    if (slot.get() != object)
        slot = MakeSlot(object);
    Changed();
}

int TStringList::Add(std::string_view text) {
    return AddObject(text, nullptr);
}

int TStringList::AddObject(std::string_view text, TObject* object) {
    int index = GetCount();
    // On a sorted list Find gives the insertion point that keeps the order; otherwise index stays
    // at the count and the item is appended.
    if (FSorted && Find(text, index)) {
        switch (FDuplicates) {
        case TDuplicates::dupIgnore:
            return index;
        case TDuplicates::dupError:
            throw EStringListError("String list does not allow duplicates");
        case TDuplicates::dupAccept:
            break;
        }
    }
    // For dupAccept, Find returns the first equal item, so a new duplicate goes before the equal
    // items already present.
    InsertItem(index, text, object);
    return index;
}

void TStringList::Insert(int index, std::string_view text) {
    InsertObject(index, text, nullptr);
}

void TStringList::InsertObject(int index, std::string_view text, TObject* object) {
    if (FSorted)
        SortedListError();
    // index may equal the count, which appends.
    if (index < 0 || index > GetCount())
        IndexError(index);
    InsertItem(index, text, object);
}

void TStringList::InsertItem(int index, std::string_view text, TObject* object) {
    // Does no checks; AddObject and InsertObject have already chosen a valid position.
    Changing();
    FItems.insert(FItems.begin() + index, TStringItem{std::string(text), MakeSlot(object)});
    Changed();
}

void TStringList::Delete(int index) {
    Check(index);
    Changing();
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty())
        return;
    Changing();
    // FItems is emptied before the items are destroyed, so code run while they are destroyed sees
    // an empty list, and they are gone before OnChange fires.
    std::vector<TStringItem> doomed;
    doomed.swap(FItems);
    doomed.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    Check(index1);
    Check(index2);
    Changing();
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    Changed();
}

// Equal indexes return before the sorted and bounds checks.
void TStringList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    if (FSorted)
        SortedListError();
    Check(curIndex);
    Check(newIndex);
    Changing();
    const auto from = FItems.begin() + curIndex;
    const auto to = FItems.begin() + newIndex;
    // Rotating moves only the range between the two positions: [A,B,C,D] with 1 to 3 gives
    // [A,C,D,B], and with 3 to 1 it gives [A,D,B,C].
    if (curIndex < newIndex)
        std::rotate(from, from + 1, to + 1);
    else
        std::rotate(to, from, from + 1);
    Changed();
}

int TStringList::IndexOf(std::string_view text) const {
    // A sorted list uses the binary search; an unsorted one scans in order and returns the first
    // match.
    if (FSorted) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (size_t i = 0; i < FItems.size(); ++i)
        if (CompareStrings(FItems[i].FString, text) == 0)
            return static_cast<int>(i);
    return -1;
}

int TStringList::IndexOfName(std::string_view name) const {
    for (size_t i = 0; i < FItems.size(); ++i) {
        const std::string_view line = FItems[i].FString;
        const size_t separator = line.find('=');
        if (separator != std::string_view::npos && CompareStrings(line.substr(0, separator), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Requires the items to be in CompareStrings order. For [a, c, e] and "d", low reaches 2 and high
// 1, so index is 2 and the result is false.
bool TStringList::Find(std::string_view text, int& index) const {
    bool found = false;
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = CompareStrings(FItems[static_cast<size_t>(middle)].FString, text);
        if (c < 0) {
            low = middle + 1;
            continue;
        }
        // An equal item also sends the search left; with dupAccept it keeps going, so low ends on
        // the first equal item, and otherwise low = middle ends the loop on that item.
        high = middle - 1;
        if (c == 0) {
            found = true;
            if (FDuplicates != TDuplicates::dupAccept)
                low = middle;
        }
    }
    index = low;
    return found;
}

void TStringList::Sort() {
    // Fewer than two items cannot be out of order, so no events fire.
    if (FItems.size() < 2)
        return;
    Changing();
    // stable_sort keeps equal items in their previous order.
    std::stable_sort(FItems.begin(), FItems.end(), [this](const TStringItem& a, const TStringItem& b) {
        return CompareStrings(a.FString, b.FString) < 0;
    });
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (FSorted == sorted)
        return;
    // The list is sorted before the flag is set; turning sorting off keeps the current order.
    if (sorted)
        Sort();
    FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (FCaseSensitive == caseSensitive)
        return;
    FCaseSensitive = caseSensitive;
    // The order depends on case sensitivity, so a sorted list is sorted again under the new rule.
    if (FSorted)
        Sort();
}

int TStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
    return FCaseSensitive ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::Changed() {
    if (GetUpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing() {
    if (GetUpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

// BeginUpdate calls this before raising FUpdateCount and EndUpdate after lowering it to zero, so
// the outermost bracket raises one OnChanging and one OnChange.
void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

} // namespace rtl
