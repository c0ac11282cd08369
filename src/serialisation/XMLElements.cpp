#include "serialisation/XMLElements.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>

// Under the address checker, arena slots not in use are marked unaddressable, as freed storage is.
#if defined(__SANITIZE_ADDRESS__)
#define GORVIK_ARENA_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GORVIK_ARENA_POISONING 1
#endif
#endif
#if defined(GORVIK_ARENA_POISONING)
#include <sanitizer/asan_interface.h>
#define GORVIK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define GORVIK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define GORVIK_POISON(address, size) ((void)(address), (void)(size))
#define GORVIK_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace gorvik {

namespace {

constexpr std::string_view kListItem = "_listitem_";

bool IsEnd(std::string_view token) {
    return token.size() == 1 && token[0] == kEndOfInput;
}

// Token comparison, inline: the texts compared with are short literals.
bool Is(std::string_view token, std::string_view text) {
    if (token.size() != text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (token[i] != text[i])
            return false;
    return true;
}

TXMLTextSerializer* AsTextSerializer(TSerializer& reader) {
    // The in-memory serializer first: it is the one nearly every parse reads from.
    const TSerializableClass readerClass = reader.ClassType();
    if (readerClass == &TXMLStringSerializer::ClassInfo || readerClass->InheritsFrom(&TXMLTextSerializer::ClassInfo))
        return static_cast<TXMLTextSerializer*>(&reader);
    return nullptr;
}

// The tokens of a reader: a text serializer's own token in place, any other reader's through its
// token calls into a copy. Read and Peek act as the reader's ReadToken and PeekToken; what they
// return is valid until the next token is read.
class TTokens {
public:
    explicit TTokens(TSerializer& reader) : FReader(reader), FText(AsTextSerializer(reader)) {}
    std::string_view Read() {
        if (FText) {
            FText->NextToken();
            return FText->GetToken();
        }
        FReader.ReadToken(FCopy);
        return FCopy;
    }
    std::string_view Peek() {
        if (FText) {
            if (FText->GetToken().empty())
                FText->NextToken();
            return FText->GetToken();
        }
        FReader.PeekToken(FCopy);
        return FCopy;
    }

    // The reader as a text serializer; null for any other reader.
    TXMLTextSerializer* Text() const { return FText; }

private:
    TSerializer& FReader;
    TXMLTextSerializer* FText;
    std::string FCopy;
};

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string Expecting(std::string_view expected, std::string_view found) {
    return "expecting \"" + std::string(expected) + "\" but found \"" + std::string(found) + "\"";
}

// Attribute values are written escaped so that a value holding "<", "&" or a quotation mark keeps
// the document well-formed (element text escaping, and "&quot;"); values read back are unescaped.
void AppendEscapedAttributeValue(std::string& out, std::string_view value) {
    AppendEscapedXMLText(out, value, true);
}

// The lines the tree writer assembles before handing them on; kept from element to element, so
// that writing a tree allocates no line of its own. One for element lines, one for attributes
// (which are written in the middle of an element line).
thread_local std::string tElementLine;
thread_local std::string tAttributesLine;

// The indentation of the current level: XMLIndent without a string of its own.
void AppendIndent(std::string& out) {
    out.append(static_cast<size_t>(std::max(GetXMLIndentLevel(), 0)) * 4, ' ');
}

std::string_view LocalNameOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Lines as a text list sees them: split at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(i));
            break;
        }
        lines.emplace_back(text.substr(i, end - i));
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

size_t LeadingBlankRun(std::string_view line) {
    size_t n = 0;
    while (n < line.size() && IsBlankOrControl(line[n]))
        ++n;
    return n;
}

// Takes off a final line break and the blanks and tabs behind it.
void DropTrailingLayout(std::string& text) {
    const size_t lineBreak = text.find_last_not_of(" \t");
    if (lineBreak != std::string::npos && text[lineBreak] == '\n')
        text.erase(lineBreak);
}

// The nesting depth of the element being parsed on this thread.
thread_local int tNesting = 0;

class TNestingGuard {
public:
    explicit TNestingGuard(TSerializer& reader) {
        if (++tNesting > kMaxXMLNesting) {
            const std::string message =
                "Elements are nested deeper than " + rtl::IntToStr(kMaxXMLNesting) + " levels.";
            --tNesting;
            reader.Error(message);
            throw EPortalServiceError(message);
        }
    }
    ~TNestingGuard() { --tNesting; }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
};

// The attribute lists of one parse or one write of an object into a tree, so that elements with
// equal attributes (a type attribute on every field, say) hold one list between them. Set by the
// outermost call; lists made from an attribute text are kept with that text.
struct TSharing {
    static constexpr size_t kMaxLists = 32;
    std::unique_ptr<TXMLAttributes> Scratch; // what the element being parsed has, until it is matched
    std::vector<std::shared_ptr<TXMLAttributes>> Lists;
    std::vector<std::pair<std::string, std::shared_ptr<TXMLAttributes>>> Texts;
    // Attribute texts as they stand in the input (first name to last closing quotation mark) with
    // the list of Lists they were read as: the same text again is that list without reading it.
    std::vector<std::pair<std::string, std::shared_ptr<TXMLAttributes>>> Raws;
};

thread_local TSharing* tSharing = nullptr;

class TSharingScope {
public:
    TSharingScope() {
        if (!tSharing)
            tSharing = &FSharing.emplace();
    }
    ~TSharingScope() {
        if (FSharing)
            tSharing = nullptr;
    }
    TSharingScope(const TSharingScope&) = delete;
    TSharingScope& operator=(const TSharingScope&) = delete;

private:
    std::optional<TSharing> FSharing; // only in the outermost scope
};

// Reads attributes up to ">" or "/>" into the list (the attribute reader). Returns the end of the
// last value when the reader is a text serializer and every value was a quoted token of the line
// the attributes started on; null otherwise.
const char* ReadAttributeItems(TSerializer& reader, TXMLAttributes& attributes) {
    TTokens tokens(reader);
    std::string_view token = tokens.Peek();
    const char* lastValueEnd = nullptr;
    bool quotedValues = tokens.Text() != nullptr;
    while (!Is(token, ">") && !Is(token, "/>") && !IsEnd(token)) {
        std::string name(token);
        if (!IsIdentStart(name))
            reader.Error("identifier expected.");
        token = tokens.Read();
        std::string value;
        if (!Is(token, "=")) {
            reader.Error("expected \"=\"");
            quotedValues = false;
        } else {
            token = tokens.Read();
            // A value may be quoted either way; the writer always uses quotation marks.
            std::string_view quoted = token;
            if (quoted.size() >= 2 && (quoted.front() == '"' || quoted.front() == '\'') && quoted.back() == quoted.front()) {
                lastValueEnd = token.data() + token.size();
                quoted = quoted.substr(1, quoted.size() - 2);
            } else {
                quotedValues = false;
            }
            AppendUnescapedXMLText(value, quoted);
        }
        token = tokens.Read();
        attributes.Add(std::move(name), std::move(value));
    }
    return quotedValues ? lastValueEnd : nullptr;
}

// The attribute text from `line`'s start to `end`, when `end` lies within the line.
std::optional<std::string_view> TextUpTo(std::string_view line, const char* end) {
    const std::less_equal<const char*> notAfter;
    if (!end || !notAfter(line.data(), end) || !notAfter(end, line.data() + line.size()))
        return std::nullopt;
    return line.substr(0, static_cast<size_t>(end - line.data()));
}

std::shared_ptr<TXMLAttributes> ReadSharedAttributes(TSerializer& reader) {
    if (!tSharing) {
        std::shared_ptr<TXMLAttributes> read = TXMLAttributes::Create();
        read->ReadFrom(reader);
        return read;
    }
    if (!tSharing->Scratch)
        tSharing->Scratch = TXMLAttributes::Create();
    TXMLAttributes& scratch = *tSharing->Scratch;
    scratch.Clear();

    TXMLTextSerializer* const text = TTokens(reader).Text();
    const std::string_view line = text ? text->GetLineFromToken() : std::string_view();
    const int lineNumber = text ? text->GetLineNumber() : 0;
    bool known = false;
    for (const auto& [raw, list] : tSharing->Raws) {
        if (line.size() < raw.size() || std::memcmp(line.data(), raw.data(), raw.size()) != 0)
            continue;
        text->SkipFromTokenAndReadNext(raw.size());
        if (Is(text->GetToken(), ">") || Is(text->GetToken(), "/>"))
            return list;
        // More attributes follow those of the known text.
        for (int i = 0; i < list->GetCount(); ++i)
            scratch.Add(list->GetItem(i).Name, list->GetItem(i).Value);
        known = true;
        break;
    }
    const char* const end = ReadAttributeItems(reader, scratch);
    const bool sameLine = text && text->GetLineNumber() == lineNumber &&
                          (Is(text->GetToken(), ">") || Is(text->GetToken(), "/>"));
    for (const auto& list : tSharing->Lists) {
        if (!(*list == scratch))
            continue;
        if (const auto raw = TextUpTo(line, end);
            !known && sameLine && raw && tSharing->Raws.size() < TSharing::kMaxLists)
            tSharing->Raws.emplace_back(std::string(*raw), list);
        return list;
    }
    std::shared_ptr<TXMLAttributes> read = TXMLAttributes::Create();
    for (int i = 0; i < scratch.GetCount(); ++i)
        read->Add(scratch.GetItem(i).Name, scratch.GetItem(i).Value);
    if (tSharing->Lists.size() < TSharing::kMaxLists) {
        tSharing->Lists.push_back(read);
        if (const auto raw = TextUpTo(line, end); !known && sameLine && raw && tSharing->Raws.size() < TSharing::kMaxLists)
            tSharing->Raws.emplace_back(std::string(*raw), read);
    }
    return read;
}

// The list of an attribute text within the current scope; null outside one.
std::shared_ptr<TXMLAttributes> SharedAttributesOf(std::string_view text) {
    if (!tSharing)
        return nullptr;
    for (const auto& [known, list] : tSharing->Texts)
        if (known == text)
            return list;
    std::shared_ptr<TXMLAttributes> list = TXMLAttributes::Create();
    list->Parse(text);
    if (tSharing->Texts.size() < TSharing::kMaxLists)
        tSharing->Texts.emplace_back(std::string(text), list);
    return list;
}

// A document type or entity declaration is never expanded: it is an error.
void RefuseDeclaration(TSerializer& reader, std::string_view token) {
    if (token != "<!")
        return;
    const std::string message = "DOCTYPE and entity declarations are not supported.";
    reader.Error(message);
    throw EPortalServiceError(message);
}

} // namespace

bool IsIdentStart(std::string_view text) {
    if (text.empty())
        return false;
    const char c = text[0];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// ---- TXMLAttributes ---------------------------------------------------------------------------

std::unique_ptr<TXMLAttributes> TXMLAttributes::Create() {
    return std::unique_ptr<TXMLAttributes>(NewSerializable<TXMLAttributes>());
}

const TXMLAttribute& TXMLAttributes::GetItem(int index) const {
    if (index < 0 || index >= GetCount())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    return FItems[static_cast<size_t>(index)];
}

bool TXMLAttributes::operator==(const TXMLAttributes& other) const {
    return FItems == other.FItems;
}

void TXMLAttributes::Clear() {
    FItems.clear();
    FWrittenFor = -1;
}

void TXMLAttributes::Add(std::string name, std::string value) {
    FItems.push_back(TXMLAttribute{std::move(name), std::move(value)});
    FWrittenFor = -1;
}

void TXMLAttributes::Parse(std::string_view text) {
    Clear();
    while (!text.empty()) {
        const size_t blank = text.find(' ');
        std::string_view value = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
        if (value.empty())
            continue;
        const size_t equals = value.find('=');
        const std::string_view name = value.substr(0, equals);
        value = equals == std::string_view::npos ? std::string_view() : value.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        Add(std::string(name), std::string(value));
    }
}

void TXMLAttributes::WriteTo(TSerializer& serializer) {
    if (FItems.empty())
        return;
    const bool typeAttributes = serializer.GetWriteTypeAttributes();
    if (FWrittenFor == static_cast<int8_t>(typeAttributes)) {
        serializer.Write(FWritten);
        return;
    }
    auto written = [&](const TXMLAttribute& a) {
        return typeAttributes || a.Name.find("xsi:type") == std::string::npos;
    };
    size_t width = 0;
    for (const auto& a : FItems)
        if (written(a))
            width += a.Name.size() + a.Value.size() + 4;
    const bool wrap = width > 80;
    // The attributes of one output line go out in one piece.
    std::string& piece = tAttributesLine;
    piece.clear();
    for (size_t i = 0; i < FItems.size(); ++i) {
        const TXMLAttribute& a = FItems[i];
        if (!written(a))
            continue;
        if (i > 0 && wrap) {
            serializer.Write(piece);
            piece.clear();
            serializer.WriteLine("");
            AppendIndent(piece);
        } else {
            piece += ' ';
        }
        piece += a.Name;
        piece += "=\"";
        AppendEscapedAttributeValue(piece, a.Value);
        piece += '"';
    }
    serializer.Write(piece);
    if (!wrap) {
        FWritten = piece;
        FWrittenFor = static_cast<int8_t>(typeAttributes);
    }
}

void TXMLAttributes::ReadFrom(TSerializer& reader) {
    ReadAttributeItems(reader, *this);
}

// ---- TXMLElementArena -------------------------------------------------------------------------

namespace {

// Equal bytes, compared inline: element names are short.
bool SameBytes(const char* a, const char* b, size_t n) {
    for (; n >= 8; n -= 8, a += 8, b += 8) {
        uint64_t x, y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; n > 0; --n)
        if (*a++ != *b++)
            return false;
    return true;
}

} // namespace

class TXMLElementArena {
public:
    explicit TXMLElementArena(size_t slotSize) : FSlotSize(std::max(slotSize, sizeof(TFreeSlot))) {}
    ~TXMLElementArena() {
        for (const auto& [block, bytes] : FBlocks) {
            GORVIK_UNPOISON(block, bytes);
            ::operator delete(block);
        }
    }
    TXMLElementArena(const TXMLElementArena&) = delete;
    TXMLElementArena& operator=(const TXMLElementArena&) = delete;

    size_t SlotSize() const { return FSlotSize; }

    // The tree's one copy of a (non-empty) name; it stays while the arena does.
    const std::string& Intern(std::string_view name) {
        // Most names of a tree are told apart by their length and their ends: a small table on
        // those answers before the names are hashed.
        const std::string*& recent =
            FRecentNames[(name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
                          static_cast<unsigned char>(name.back())) % kRecentNames];
        if (recent && recent->size() == name.size() && SameBytes(recent->data(), name.data(), name.size()))
            return *recent;
        auto found = FNames.find(name);
        if (found == FNames.end())
            found = FNames.emplace(name).first;
        recent = &*found;
        return *found;
    }

    void* Allocate() {
        if (TFreeSlot* slot = FFree) {
            GORVIK_UNPOISON(slot, sizeof(TFreeSlot));
            FFree = slot->Next;
            GORVIK_UNPOISON(slot, FSlotSize);
            return slot;
        }
        if (FNext == FEnd)
            AddBlock();
        void* slot = FNext;
        FNext += FSlotSize;
        GORVIK_UNPOISON(slot, FSlotSize);
        return slot;
    }

    void Free(void* storage) {
        auto* slot = static_cast<TFreeSlot*>(storage);
        slot->Next = FFree;
        FFree = slot;
        GORVIK_POISON(slot, FSlotSize);
    }

private:
    struct TFreeSlot {
        TFreeSlot* Next;
    };
    // Blocks grow with the tree up to a size the allocator still serves from its heap.
    static constexpr size_t kFirstBlockSlots = 8;
    static constexpr size_t kMaxBlockBytes = 64 * 1024;

    void AddBlock() {
        const size_t bytes = FSlotSize * FBlockSlots;
        FBlocks.reserve(FBlocks.size() + 1);
        char* block = static_cast<char*>(::operator new(bytes));
        FBlocks.emplace_back(block, bytes);
        FNext = block;
        FEnd = block + bytes;
        GORVIK_POISON(block, bytes);
        if (FSlotSize * FBlockSlots * 2 <= kMaxBlockBytes)
            FBlockSlots *= 2;
    }

    size_t FSlotSize;
    TFreeSlot* FFree = nullptr;
    char* FNext = nullptr;
    char* FEnd = nullptr;
    size_t FBlockSlots = kFirstBlockSlots;
    std::vector<std::pair<void*, size_t>> FBlocks;
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_set<std::string, TNameHash, std::equal_to<>> FNames;
    static constexpr size_t kRecentNames = 64;
    std::array<const std::string*, kRecentNames> FRecentNames{};
};

namespace {

// The word in front of an element's storage: 0 for storage of its own, the arena for a slot of an
// arena, the arena with its lowest bit set for storage of its own that owns the arena.
using TArenaWord = std::uintptr_t;
constexpr size_t kArenaWordSize = sizeof(TArenaWord);
constexpr TArenaWord kOwnsArena = 1;

TArenaWord& ArenaWordOf(void* object) {
    return *reinterpret_cast<TArenaWord*>(static_cast<char*>(object) - kArenaWordSize);
}

} // namespace

void* TXMLElement::operator new(std::size_t size) {
    void* storage = ::operator new(size + kArenaWordSize);
    *static_cast<TArenaWord*>(storage) = 0;
    return static_cast<char*>(storage) + kArenaWordSize;
}

void* TXMLElement::operator new(std::size_t size, TXMLElementArena& arena) {
    // Only the size the arena was made for has slots; anything else is stored on its own.
    if (size + kArenaWordSize != arena.SlotSize())
        return operator new(size);
    void* storage = arena.Allocate();
    *static_cast<TArenaWord*>(storage) = reinterpret_cast<TArenaWord>(&arena);
    return static_cast<char*>(storage) + kArenaWordSize;
}

void TXMLElement::operator delete(void* object, std::size_t /*size*/) noexcept {
    if (!object)
        return;
    void* const storage = static_cast<char*>(object) - kArenaWordSize;
    const TArenaWord word = ArenaWordOf(object);
    if (word == 0 || (word & kOwnsArena)) {
        // The elements of the arena went before their root: Destroying frees the children.
        delete reinterpret_cast<TXMLElementArena*>(word & ~kOwnsArena);
        ::operator delete(storage);
        return;
    }
    reinterpret_cast<TXMLElementArena*>(word)->Free(storage);
}

void TXMLElement::operator delete(void* object, TXMLElementArena& /*arena*/) noexcept {
    operator delete(object, 0);
}

TXMLElementArena& TXMLElement::Arena() {
    // The element is the start of its object: its classes derive from it alone.
    TArenaWord& word = ArenaWordOf(this);
    if (word == 0)
        word = reinterpret_cast<TArenaWord>(new TXMLElementArena(sizeof(TConstructed<TXMLElement>) + kArenaWordSize)) |
               kOwnsArena;
    return *reinterpret_cast<TXMLElementArena*>(word & ~kOwnsArena);
}

namespace {
const std::string kNoName;
} // namespace

void TXMLElement::SetName(std::string_view name) {
    FName = name.empty() ? &kNoName : &Arena().Intern(name);
}

// ---- TXMLElement: structure -------------------------------------------------------------------

TXMLElement::TXMLElement(std::string_view name, TXMLElement* parent, std::string_view text)
    : FText(text), FName(&kNoName), FParent(parent) {
    if (name.empty())
        return; // an element about to be parsed
    const size_t blank = name.find(' ');
    SetName(name.substr(0, blank));
    if (blank != std::string_view::npos)
        SetAttributesText(name.substr(blank + 1));
}

std::unique_ptr<TXMLElement> TXMLElement::Create(std::string_view name, TXMLElement* parent,
                                                 std::string_view text) {
    return std::unique_ptr<TXMLElement>(new TConstructed<TXMLElement>(name, parent, text));
}

void TXMLElement::Destroying() {
    Clear();
    TSerializer::Destroying();
}

void TXMLElement::Clear() {
    FChildren.reset();
    FAttributes.reset();
}

namespace {

// Whether a child's name answers a lookup name (already cut at its first blank): a name with ":"
// is compared with whole names, otherwise with local names.
class TChildNameMatch {
public:
    explicit TChildNameMatch(std::string_view name)
        : FCut(name.substr(0, name.find(' '))), FWholeName(FCut.find(':') != std::string_view::npos) {}
    bool Empty() const { return FCut.empty(); }
    bool operator()(std::string_view childName) const {
        if (FWholeName)
            return childName == FCut;
        // The local name is the whole name or the part after its first ":"; lengths decide most
        // children without looking for a ":".
        if (childName.size() == FCut.size())
            return childName == FCut;
        if (childName.size() < FCut.size())
            return false;
        const size_t colon = childName.size() - FCut.size() - 1;
        return childName[colon] == ':' && childName.substr(colon + 1) == FCut &&
               childName.find(':') == colon;
    }

private:
    std::string_view FCut;
    bool FWholeName;
};

} // namespace

TXMLElement* TXMLElement::FindChild(std::string_view name, int index) const {
    const TChildNameMatch match(name);
    if (match.Empty() || !FChildren || index < 0)
        return nullptr;
    for (const auto& child : *FChildren)
        if (match(*child->FName) && index-- == 0)
            return child.get();
    return nullptr;
}

TXMLElement* TXMLElement::FindChild(std::string_view name) const {
    return FindChild(name, 0);
}

std::vector<TXMLElement*> TXMLElement::ChildrenNamed(std::string_view name) const {
    std::vector<TXMLElement*> found;
    const TChildNameMatch match(name);
    if (match.Empty() || !FChildren)
        return found;
    for (const auto& child : *FChildren)
        if (match(*child->FName))
            found.push_back(child.get());
    return found;
}

int TXMLElement::CountChildren(std::string_view name) const {
    return static_cast<int>(ChildrenNamed(name).size());
}

TXMLElement* TXMLElement::GetChild(int index) const {
    if (index < 0 || index >= ChildCount())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    return (*FChildren)[static_cast<size_t>(index)].get();
}

std::string TXMLElement::GetChildText(std::string_view name) const {
    const TXMLElement* child = FindChild(name);
    return child ? child->FText : std::string();
}

TXMLElement* TXMLElement::Append(std::unique_ptr<TXMLElement> child) {
    if (!FChildren) {
        FChildren = std::make_unique<std::vector<std::unique_ptr<TXMLElement>>>();
        // The records of a list have as many fields as each other: an element that gets its first
        // child right after its previous sibling got all of its own makes room for as many (up to
        // a record's worth: a long list next to a short one says nothing of the short one).
        constexpr size_t kMostFieldsForeseen = 256;
        if (FParent && FParent->FChildren && FParent->FChildren->size() >= 2 &&
            FParent->FChildren->back().get() == this) {
            const TXMLElement& previous = *(*FParent->FChildren)[FParent->FChildren->size() - 2];
            if (previous.FChildren)
                FChildren->reserve(std::min(previous.FChildren->size(), kMostFieldsForeseen));
        }
    }
    FChildren->push_back(std::move(child));
    return FChildren->back().get();
}

void TXMLElement::SetChildText(std::string_view name, std::string_view text) {
    if (TXMLElement* child = FindChild(name)) {
        child->FText = text;
        return;
    }
    AddChild(name, text);
}

TXMLElement* TXMLElement::AddChild(std::string_view name, std::string_view text) {
    std::unique_ptr<TXMLElement> child(new (Arena()) TConstructed<TXMLElement>(name, this, text));
    child->SetWriteTypeAttributes(GetWriteTypeAttributes());
    return Append(std::move(child));
}

TXMLElement* TXMLElement::AddCDataSection(std::string_view text) {
    return Append(TXMLCDataSection::Create(this, text));
}

TXMLElement* TXMLElement::AddComment(std::string_view text) {
    return Append(TXmlCommentSection::Create(this, text));
}

const TXMLAttribute* TXMLElement::FindAttribute(std::string_view name) const {
    if (!FAttributes)
        return nullptr;
    for (int i = 0; i < FAttributes->GetCount(); ++i)
        if (FAttributes->GetItem(i).Name == name)
            return &FAttributes->GetItem(i);
    return nullptr;
}

std::string TXMLElement::GetAttributeValue(std::string_view name) const {
    const TXMLAttribute* attribute = FindAttribute(name);
    return attribute ? attribute->Value : std::string();
}

void TXMLElement::SetAttributesText(std::string_view text) {
    if (text.empty())
        return;
    if (!FAttributes) {
        if ((FAttributes = SharedAttributesOf(text)))
            return;
        FAttributes = TXMLAttributes::Create();
    }
    GetAttributes()->Parse(text);
}

TXMLAttributes* TXMLElement::GetAttributes() const {
    if (FAttributes && FAttributes.use_count() > 1) {
        std::shared_ptr<TXMLAttributes> own = TXMLAttributes::Create();
        for (int i = 0; i < FAttributes->GetCount(); ++i)
            own->Add(FAttributes->GetItem(i).Name, FAttributes->GetItem(i).Value);
        FAttributes = std::move(own);
    }
    return FAttributes.get();
}

std::string TXMLElement::LocalName() const {
    return std::string(LocalNameOf(*FName));
}

// ---- TXMLElement: XML text --------------------------------------------------------------------

void TXMLElement::WriteTo(TSerializer& serializer) {
    // The children use the same line: it is handed on before they are written and filled again
    // after them.
    std::string& line = tElementLine;
    line.clear();
    AppendIndent(line);
    line += '<';
    const std::string& name = *FName;
    line += serializer.GetStripTypes() ? std::string_view(name).substr(0, name.find(' ')) : std::string_view(name);
    serializer.Write(line);
    if (FAttributes && !serializer.GetStripTypes()) {
        TXMLIndentRaise raise;
        const bool previous = serializer.GetWriteTypeAttributes();
        serializer.SetWriteTypeAttributes(GetWriteTypeAttributes() || FTyped);
        try {
            FAttributes->WriteTo(serializer);
        } catch (...) {
            serializer.SetWriteTypeAttributes(previous);
            throw;
        }
        serializer.SetWriteTypeAttributes(previous);
    }
    const std::string_view tag = std::string_view(name).substr(0, name.find(' '));
    line.clear();
    if (FChildren) {
        line += '>';
        AppendEscapedXMLText(line, FText);
        serializer.WriteLine(line);
        {
            TXMLIndentRaise raise;
            for (const auto& child : *FChildren)
                child->WriteTo(serializer);
        }
        line.clear();
        AppendIndent(line);
        line += "</";
        line += tag;
        line += '>';
        serializer.WriteLine(line);
    } else if (!FText.empty()) {
        line += '>';
        AppendEscapedXMLText(line, FText);
        line += "</";
        line += tag;
        line += '>';
        serializer.WriteLine(line);
    } else {
        serializer.WriteLine(" />");
    }
}

void TXMLElement::ReadFrom(TSerializer& reader) {
    TNestingGuard nesting(reader);
    TSharingScope sharing;
    TTokens tokens(reader);
    std::string_view token;
    auto next = [&] { token = tokens.Read(); };
    auto peek = [&] { token = tokens.Peek(); };
    auto skipProcessingInstructions = [&] {
        while (Is(token, "<?")) {
            do
                next();
            while (!Is(token, "?>") && !IsEnd(token));
            next();
        }
    };
    auto expect = [&](std::string_view expected) {
        if (!Is(token, expected))
            reader.Error(Expecting(expected, token));
        else
            next();
    };

    peek();
    skipProcessingInstructions();
    RefuseDeclaration(reader, token);
    if (!Is(token, "<")) {
        reader.Error(Expecting("<", token));
        return;
    }
    next();
    if (FName->empty() && !IsIdentStart(token))
        reader.Error("Identifier expected.");
    SetName(token);
    next();
    if (!Is(token, ">") && !Is(token, "/>")) {
        FAttributes = ReadSharedAttributes(reader);
        peek();
    }
    if (Is(token, "/>")) {
        next();
        return;
    }
    // Most elements are a text and their end tag on the line of their start tag.
    if (tokens.Text() && tokens.Text()->ReadTextAndEndTag(*FName, FText))
        return;
    next();
    skipProcessingInstructions();
    // The writer ends an element's text with a line break and the indentation of what follows it;
    // that layout is no part of the text, or every save and reload would add another line.
    bool textEndsHere = false;
    auto dropLayout = [&] {
        if (textEndsHere)
            DropTrailingLayout(FText);
        textEndsHere = false;
    };
    while (!Is(token, "</") && !IsEnd(token)) {
        if (Is(token, "<![CDATA[") || Is(token, "<!--") || Is(token, "<"))
            dropLayout();
        if (Is(token, "<![CDATA[")) {
            AddCDataSection({})->ReadFrom(reader);
            next();
        } else if (Is(token, "<!--")) {
            AddComment({})->ReadFrom(reader);
            next();
        } else if (Is(token, "<")) {
            AddChild({}, {})->ReadFrom(reader);
            peek();
        } else {
            RefuseDeclaration(reader, token);
            AppendUnescapedXMLText(FText, token);
            textEndsHere = true;
            next();
        }
        skipProcessingInstructions();
    }
    if (FChildren)
        dropLayout();
    if (tokens.Text() && Is(token, "</") && tokens.Text()->SkipEndTagAndReadNext(*FName))
        return;
    expect("</");
    expect(*FName);
    expect(">");
}

// ---- Sections ---------------------------------------------------------------------------------

namespace {

// The content token of a section, with the indentation of its first line taken off every line.
void ReadSectionText(TSerializer& reader, std::string& text) {
    std::string content;
    reader.ReadToken(content);
    std::vector<std::string> lines = SplitLines(content);
    if (lines.empty())
        return;
    const size_t width = LeadingBlankRun(lines.front());
    if (LeadingBlankRun(lines.back()) == lines.back().size())
        lines.pop_back();
    text.clear();
    for (std::string& line : lines) {
        if (LeadingBlankRun(line) >= width)
            line.erase(0, width);
        text += line;
        text += "\r\n";
    }
}

} // namespace

std::unique_ptr<TXMLCDataSection> TXMLCDataSection::Create(TXMLElement* parent, std::string_view text) {
    return std::unique_ptr<TXMLCDataSection>(new TConstructed<TXMLCDataSection>(parent, text));
}

void TXMLCDataSection::WriteTo(TSerializer& serializer) {
    serializer.WriteLine(XMLIndent() + "<![CDATA[");
    for (const std::string& line : SplitLines(GetText())) {
        if (line.empty())
            serializer.WriteLine("");
        else
            serializer.WriteLine(XMLIndent() + line);
    }
    serializer.Flush();
    serializer.WriteLine(XMLIndent() + "]]>");
}

void TXMLCDataSection::ReadFrom(TSerializer& reader) {
    std::string text = GetText();
    ReadSectionText(reader, text);
    SetText(text);
}

std::unique_ptr<TXmlCommentSection> TXmlCommentSection::Create(TXMLElement* parent, std::string_view text) {
    return std::unique_ptr<TXmlCommentSection>(new TConstructed<TXmlCommentSection>(parent, text));
}

void TXmlCommentSection::WriteTo(TSerializer& serializer) {
    serializer.WriteLine(XMLIndent() + "<!--");
    for (const std::string& line : SplitLines(GetText()))
        serializer.WriteLine(XMLIndent() + line);
    serializer.WriteLine(XMLIndent() + "-->");
}

void TXmlCommentSection::ReadFrom(TSerializer& reader) {
    std::string text = GetText();
    ReadSectionText(reader, text);
    SetText(text);
}

// ---- TXMLElement: the serializer --------------------------------------------------------------

bool TXMLElement::HasValue(std::string_view name) {
    return FindChild(name) != nullptr;
}

void TXMLElement::ReadString(std::string_view name, std::string& text) {
    text = name == kListItem ? FText : GetChildText(name);
}

void TXMLElement::WriteString(std::string_view name, std::string_view text) {
    TSharingScope sharing;
    if (text == NullMarker)
        return;
    if (name == kListItem)
        FText = text;
    else
        SetChildText(name, text);
}

TXMLElement* TXMLElement::FoundOrAdded(std::string_view name, int index) {
    if (TXMLElement* child = FindChild(name, index))
        return child;
    return AddChild(name, {});
}

void TXMLElement::ReadObject(std::string_view name, TSerializable* object) {
    TXMLElement* child = FindChild(name);
    if (child && object)
        object->ReadFrom(*child);
}

void TXMLElement::WriteObject(std::string_view name, TSerializable* object) {
    TSharingScope sharing;
    if (!object)
        return;
    object->WriteTo(*FoundOrAdded(name));
}

TSerializableClass TXMLElement::ClassFromType(const TXMLElement* element, TSerializableClass expected) {
    if (!element)
        return expected;
    std::string type = element->GetAttributeValue("xsi:type");
    type = type.substr(0, type.find(' '));
    const size_t colon = type.find(':');
    if (colon != std::string::npos)
        type = type.substr(colon + 1);
    return type.empty() ? expected : FindSerializableClass(type, expected);
}

TSerializable* TXMLElement::ReadNewObject(std::string_view name, TSerializableClass expected) {
    const TSerializableClass objectClass = ClassFromType(FindChild(name), expected);
    if (!objectClass)
        return nullptr;
    TSerializable* object = objectClass->Create();
    try {
        ReadObject(name, object);
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

std::string TXMLElement::TypedName(std::string_view name, const TSerializable* object) {
    const std::string registered = GetSerializableClassName(object);
    if (registered.empty())
        return std::string(name);
    return TagName(name) + " xsi:type=\"ns1:" + registered + "\"";
}

void TXMLElement::WriteTypedObject(std::string_view name, TSerializable* object) {
    TSharingScope sharing;
    if (!object)
        return;
    TXMLElement* child = FoundOrAdded(TypedName(name, object));
    child->FTyped = true;
    object->WriteTo(*child);
}

void TXMLElement::WriteList(std::string_view name, TSerializableList* list) {
    TSharingScope sharing;
    if (!list)
        return;
    TXMLElement* wrapper = FoundOrAdded(name);
    wrapper->Clear();
    for (int i = 0; i < list->GetCount(); ++i)
        list->WriteItem(kListItem, i, *wrapper->AddChild("item", {}));
}

void TXMLElement::ReadList(std::string_view name, TSerializableList* list) {
    if (!list)
        return;
    list->Clear();
    const TXMLElement* wrapper = FindChild(name);
    if (!wrapper)
        return;
    for (int i = 0; i < wrapper->ChildCount(); ++i) {
        list->AddNew();
        list->ReadItem(kListItem, i, *wrapper->GetChild(i));
    }
}

namespace {

TSerializable* CreateItem(TSerializableClass itemClass) {
    if (!itemClass)
        throw rtl::EInvalidOperation("The list has no item class to read its items as");
    return itemClass->Create();
}

void ReadAndAdd(TSerializableList& list, TSerializableClass itemClass, TXMLElement& element) {
    TSerializable* item = CreateItem(itemClass);
    try {
        item->ReadFrom(element);
    } catch (...) {
        delete item;
        throw;
    }
    list.Add(item);
}

} // namespace

// The repeated elements of a name are found in one pass, so reading or writing n of them takes
// time in proportion to n.

void TXMLElement::ReadRepeated(std::string_view name, TSerializableList* list) {
    if (!list)
        return;
    list->ClearAndFree();
    for (TXMLElement* child : ChildrenNamed(name))
        ReadAndAdd(*list, list->GetItemClass(), *child);
}

TXMLElement* TXMLElement::NthOrAdded(std::vector<TXMLElement*>& found, size_t index, std::string_view name) {
    if (index < found.size())
        return found[index];
    TXMLElement* child = AddChild(name, {});
    found.push_back(child);
    return child;
}

void TXMLElement::WriteRepeated(std::string_view name, TSerializableList* list) {
    TSharingScope sharing;
    if (!list)
        return;
    std::vector<TXMLElement*> found = ChildrenNamed(name);
    for (int i = 0; i < list->GetCount(); ++i)
        if (TSerializable* item = list->GetItem(i))
            item->WriteTo(*NthOrAdded(found, static_cast<size_t>(i), name));
}

void TXMLElement::ReadRepeatedTyped(std::string_view name, TSerializableList* list) {
    if (!list)
        return;
    list->ClearAndFree();
    for (TXMLElement* child : ChildrenNamed(name))
        ReadAndAdd(*list, ClassFromType(child, list->GetItemClass()), *child);
}

void TXMLElement::WriteRepeatedTyped(std::string_view name, TSerializableList* list) {
    TSharingScope sharing;
    if (!list)
        return;
    std::vector<TXMLElement*> found = ChildrenNamed(name);
    for (int i = 0; i < list->GetCount(); ++i) {
        TSerializable* item = list->GetItem(i);
        if (!item)
            continue;
        TXMLElement* child = NthOrAdded(found, static_cast<size_t>(i), TypedName(name, item));
        child->FTyped = true;
        item->WriteTo(*child);
    }
}

void TXMLElement::ReadStrings(std::string_view name, TTextList& texts) {
    texts.clear();
    for (const TXMLElement* child : ChildrenNamed(name))
        texts.push_back(child->FText);
}

void TXMLElement::WriteStrings(std::string_view name, const TTextList& texts) {
    std::vector<TXMLElement*> found = ChildrenNamed(name);
    for (size_t i = 0; i < texts.size(); ++i)
        NthOrAdded(found, i, name)->FText = texts[i];
}

void TXMLElement::WriteStringList(std::string_view name, const TTextList& texts) {
    TXMLElement* wrapper = FoundOrAdded(name);
    wrapper->Clear();
    for (const std::string& text : texts)
        wrapper->AddChild("item", text);
}

void TXMLElement::ReadStringList(std::string_view name, TTextList& texts) {
    texts.clear();
    const TXMLElement* wrapper = FindChild(name);
    if (!wrapper)
        return;
    for (int i = 0; i < wrapper->ChildCount(); ++i)
        texts.push_back(wrapper->GetChild(i)->FText);
}

// ---- TXMLVariantSchema ------------------------------------------------------------------------

std::unique_ptr<TXMLVariantSchema> TXMLVariantSchema::Create() {
    return std::unique_ptr<TXMLVariantSchema>(NewSerializable<TXMLVariantSchema>());
}

void TXMLVariantSchema::Initialize() {
    FText.clear();
    FElement.reset();
}

void TXMLVariantSchema::Finalize() {
    FElement.reset();
}

TXMLElement* TXMLVariantSchema::GetElement() {
    if (!FElement) {
        auto element = TXMLElement::Create();
        // The text stays as it is while the element is read from it.
        auto reader = TXMLStringSerializer::CreateOver(FText);
        element->ReadFrom(*reader);
        FElement = std::move(element);
    }
    return FElement.get();
}

void TXMLVariantSchema::SetText(std::string_view text) {
    if (text == FText)
        return;
    FText = text;
    FElement.reset();
}

void TXMLVariantSchema::WriteTo(TSerializer& serializer) {
    GetElement()->WriteTo(serializer);
}

void TXMLVariantSchema::ReadFrom(TSerializer& serializer) {
    auto writer = TXMLStringSerializer::Create();
    serializer.WriteTo(*writer);
    writer->Flush();
    SetText(writer->GetText());
}

// ---- Unit lifetime ----------------------------------------------------------------------------

void InitializeXMLElements() {
    RegisterSerializableClass("schema", &TXMLVariantSchema::ClassInfo);
}

void FinalizeXMLElements() {}

} // namespace gorvik
