// What the parts of the element tree share: tokens read over any reader, the attribute lists that
// elements of one parse or write share, and the storage of a tree's elements.
#pragma once

#include "serialisation/XMLElements.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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

namespace xml {

inline bool IsEnd(std::string_view token) {
    return token.size() == 1 && token[0] == kEndOfInput;
}

// Token comparison, inline: the texts compared with are short literals.
inline bool Is(std::string_view token, std::string_view text) {
    if (token.size() != text.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (token[i] != text[i])
            return false;
    return true;
}

inline TXMLTextSerializer* AsTextSerializer(TSerializer& reader) {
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

// The indentation of the current level: XMLIndent without a string of its own.
inline void AppendIndent(std::string& out) {
    out.append(static_cast<size_t>(std::max(GetXMLIndentLevel(), 0)) * 4, ' ');
}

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

// Makes the attribute lists of its extent shared, when no outer scope did.
class TSharingScope {
public:
    TSharingScope();
    ~TSharingScope();
    TSharingScope(const TSharingScope&) = delete;
    TSharingScope& operator=(const TSharingScope&) = delete;

private:
    std::optional<TSharing> FSharing; // only in the outermost scope
};

// The attributes of the element being parsed, up to ">" or "/>": within a sharing scope a list
// equal to one read before is that list.
std::shared_ptr<TXMLAttributes> ReadSharedAttributes(TSerializer& reader);
// The list of an attribute text within the current sharing scope; null outside one.
std::shared_ptr<TXMLAttributes> SharedAttributesOf(std::string_view text);

// Equal bytes, compared inline: element names are short.
inline bool SameBytes(const char* a, const char* b, size_t n) {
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

// Takes off a final line break and the blanks and tabs behind it: the layout the writer puts after
// an element's text.
inline size_t WithoutTrailingLayout(std::string_view text) {
    const size_t lineBreak = text.find_last_not_of(" \t");
    return lineBreak != std::string_view::npos && text[lineBreak] == '\n' ? lineBreak : text.size();
}
inline void DropTrailingLayout(std::string& text) {
    text.resize(WithoutTrailingLayout(text));
}

// Reads an element from a text in memory as the reader's tokens would give it, for the documents
// the writer makes: elements, attributes in quotation marks and texts, the root's end tag on a
// line of its own. Anything else (sections, instructions, declarations, a name or end tag the
// tokens would read differently, the end of the text) makes it give up, and the element is read
// token by token instead.
class TInPlaceReader {
public:
    // `text` starts with the "<" of the element and runs to the end of the input; `nesting` is
    // the element's nesting level.
    TInPlaceReader(std::string_view text, int nesting) : FBegin(text.data()), FEnd(text.data() + text.size()), FAt(FBegin), FNesting(nesting) {}

    // Reads the root's name, attributes and content up to its end tag, layout dropped as the
    // token reading drops it; false when it gives up.
    bool ReadRoot(TXMLElement& root);
    // Where the line of the root's end tag starts in the text, and the line breaks before it.
    size_t EndTagLineStart() const { return static_cast<size_t>(FEndTagLine - FBegin); }
    size_t LineBreaksBefore() const { return FLineBreaks; }

private:
    // `model` is the element in the same place of the previous sibling of the element's parent,
    // `previous` the element's previous sibling (either may be null).
    bool ReadElement(TXMLElement& element, int level, const TXMLElement* model, const TXMLElement* previous);
    std::string_view ReadName();
    // Steps over the name when ReadName would read that of `other`; false, with nothing read, else.
    bool StepOverNameOf(const TXMLElement* other);
    bool ReadAttributes(TXMLElement& element);
    // The attributes when the text holds one of the known attribute texts; steps over it.
    bool ReadKnownAttributes(TXMLElement& element);
    bool ReadContent(TXMLElement& element, int level, const TXMLElement* previous);
    void SkipBlanks();
    // Steps to the next markup, counting line breaks; where it is (or the end), and the kinds of
    // character before it.
    const char* ScanContent(uint8_t& seen);
    // Appends a text as its token reads: line breaks as LF, unescaped.
    void AppendText(TXMLElement& element, std::string_view raw);
    void DropTrailingLayout(TXMLElement& element);

    const char* FBegin;
    const char* FEnd;
    const char* FAt;
    int FNesting;
    const char* FEndTagLine = nullptr;
    size_t FLineBreaks = 0;
    // Attribute texts as they stand (first name to last closing quotation mark), their lists and
    // the line breaks between their attributes.
    struct TKnownAttributes {
        std::string_view Raw;
        TXMLAttributes* List;
        size_t LineBreaks;
    };
    static constexpr size_t kMaxKnown = 32;
    std::vector<TKnownAttributes> FKnown;
    std::vector<std::pair<std::string_view, std::string_view>> FItems;
    std::string FLine;
    std::string FText;
};

} // namespace xml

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
                          static_cast<unsigned char>(name[name.size() / 2]) * 13 +
                          static_cast<unsigned char>(name.back())) % kRecentNames];
        if (recent && recent->size() == name.size() && xml::SameBytes(recent->data(), name.data(), name.size()))
            return *recent;
        auto found = FNames.find(name);
        if (found == FNames.end())
            found = FNames.emplace(name).first;
        recent = &*found;
        return *found;
    }

    // Room for a text of `size` characters; it stays while the arena does.
    char* AllocateText(size_t size) {
        if (size <= static_cast<size_t>(FTextEnd - FTextNext)) {
            char* const room = FTextNext;
            FTextNext += size;
            return room;
        }
        return AllocateTextBlock(size);
    }

    // Room for `bytes` on a pointer's alignment; it stays while the arena does.
    void* AllocateAligned(size_t bytes) {
        const size_t misaligned = reinterpret_cast<std::uintptr_t>(FTextNext) % alignof(void*);
        const size_t pad = misaligned == 0 ? 0 : alignof(void*) - misaligned;
        if (FTextNext && pad + bytes <= static_cast<size_t>(FTextEnd - FTextNext)) {
            char* const room = FTextNext + pad;
            FTextNext = room + bytes;
            return room;
        }
        return AllocateTextBlock(bytes);
    }

    // Keeps an attribute list that elements of the tree share while the arena stays.
    TXMLAttributes* Hold(const std::shared_ptr<TXMLAttributes>& list) {
        TXMLAttributes* const raw = list.get();
        for (TXMLAttributes* recent : FRecentLists)
            if (recent == raw)
                return raw;
        FHeld.emplace(raw, list);
        FRecentLists[FNextRecentList++ % FRecentLists.size()] = raw;
        return raw;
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

    char* NewBlock(size_t bytes) {
        if (FBlocks.size() == FBlocks.capacity())
            FBlocks.reserve(FBlocks.size() * 2 + 16);
        char* const block = static_cast<char*>(::operator new(bytes));
        FBlocks.emplace_back(block, bytes);
        return block;
    }

    // Text blocks grow with the tree's texts; a long text gets a block of its own.
    char* AllocateTextBlock(size_t size) {
        const bool own = size > kMaxTextBlockBytes / 4;
        // A text longer than the next block while blocks are still small gets a block that holds it.
        const size_t bytes = own ? size : std::max(FTextBlockBytes, size);
        char* const block = NewBlock(bytes);
        if (own)
            return block;
        FTextNext = block + size;
        FTextEnd = block + bytes;
        if (FTextBlockBytes < kMaxTextBlockBytes)
            FTextBlockBytes *= 2;
        return block;
    }

    void AddBlock() {
        const size_t bytes = FSlotSize * FBlockSlots;
        char* const block = NewBlock(bytes);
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
    static constexpr size_t kMaxTextBlockBytes = 64 * 1024;
    char* FTextNext = nullptr;
    char* FTextEnd = nullptr;
    size_t FTextBlockBytes = 256;
    std::unordered_map<const TXMLAttributes*, std::shared_ptr<TXMLAttributes>> FHeld;
    std::array<TXMLAttributes*, 8> FRecentLists{};
    size_t FNextRecentList = 0;
    std::vector<std::pair<void*, size_t>> FBlocks;
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_set<std::string, TNameHash, std::equal_to<>> FNames;
    static constexpr size_t kRecentNames = 256;
    std::array<const std::string*, kRecentNames> FRecentNames{};
};

} // namespace gorvik
