// The XML element tree: an element is itself a serializer, so an object writes its fields into an
// element as child elements and reads them back by name; the tree writes itself as indented XML
// text through a text serializer and parses itself from one. Also the attribute list, CDATA and
// comment sections, and the raw XML value registered as "schema".
#pragma once

#include "serialisation/XMLSerialiser.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// One attribute: a name and a value.
class TXMLAttribute {
public:
    std::string Name;
    std::string Value;
};

// The attributes of an element, in order.
class TXMLAttributes : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TXMLAttributes)
public:
    static std::unique_ptr<TXMLAttributes> Create();

    // Replaces the attributes by those of an attribute text: pieces between blanks, each a name,
    // "=" and a value (quotation marks around the value removed); a piece without "=" is a name
    // with an empty value.
    void Parse(std::string_view text);
    void Clear();
    void Add(std::string name, std::string value);
    // Writes the attributes into the current output line (the attribute writer).
    void WriteTo(TSerializer& serializer) override;
    // Reads attributes up to ">" or "/>" (the attribute reader).
    void ReadFrom(TSerializer& reader) override;

    int GetCount() const { return static_cast<int>(FItems.size()); }
    const TXMLAttribute& GetItem(int index) const;
    bool operator==(const TXMLAttributes& other) const;

protected:
    TXMLAttributes() = default;

private:
    std::vector<TXMLAttribute> FItems;
    // The attributes as last written on one line, and for which choice of type attributes (0 or
    // 1; -1 when there is none): a list shared by many elements is assembled once.
    mutable std::string FWritten;
    mutable int8_t FWrittenFor = -1;
};

inline bool operator==(const TXMLAttribute& a, const TXMLAttribute& b) {
    return a.Name == b.Name && a.Value == b.Value;
}

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXMLAttributes, TSerializable);

// True when the text starts with an ASCII letter or "_".
bool IsIdentStart(std::string_view text);

// Storage for the elements of one tree, in equal slots taken from blocks: the elements a tree adds
// cost no allocation of their own, and a slot given back is used again by the next element.
class TXMLElementArena;

namespace xml {
class TInPlaceReader;
}

// An element: a name (without type text), its text, its attributes and its children. It owns its
// attributes, children and their subtrees; Parent is a plain back reference.
class TXMLElement : public TSerializer {
    GORVIK_SERIALIZABLE_CLASS(TXMLElement)
public:
    // Every element's storage starts with a word in front of it that names the arena it came from
    // (children added to a tree) or the arena it owns (the element its tree started from).
    static void* operator new(std::size_t size);
    static void operator delete(void* object, std::size_t size) noexcept;

    // The name is cut at its first blank: the head becomes Name, the rest the attribute text.
    static std::unique_ptr<TXMLElement> Create(std::string_view name = {}, TXMLElement* parent = nullptr,
                                               std::string_view text = {});

    // Child lookup by name: the name is cut at its first blank; a name with ":" is compared with the
    // children's whole names, otherwise with their local names. Exact and case-sensitive; an empty
    // name finds nothing.
    TXMLElement* FindChild(std::string_view name) const;
    TXMLElement* FindChild(std::string_view name, int index) const;
    int CountChildren(std::string_view name) const;
    // Every child FindChild(name, i) finds, in order, found in one pass.
    std::vector<TXMLElement*> ChildrenNamed(std::string_view name) const;
    int ChildCount() const { return static_cast<int>(FChildCount); }
    // EListError when out of range.
    TXMLElement* GetChild(int index) const;
    bool HasChildrenList() const { return FChildren != nullptr; }

    // The text; valid until it or the tree changes.
    std::string_view GetText() const { return std::string_view(FTextData, FTextSize); }
    void SetText(std::string_view text);
    // The text of FindChild(name); empty when there is none.
    std::string GetChildText(std::string_view name) const;
    // Sets the text of FindChild(name), or appends a new child with the text.
    void SetChildText(std::string_view name, std::string_view text);
    // Appends a new child (WriteTypeAttributes copied from this element) and returns it.
    TXMLElement* AddChild(std::string_view name, std::string_view text);
    TXMLElement* AddCDataSection(std::string_view text);
    TXMLElement* AddComment(std::string_view text);

    const TXMLAttribute* FindAttribute(std::string_view name) const;
    std::string GetAttributeValue(std::string_view name) const;
    // Parses the attribute text into the attributes (created when needed); nothing for empty text.
    void SetAttributesText(std::string_view text);
    // The element's own attributes (a list it shares with other elements is copied first).
    TXMLAttributes* GetAttributes() const;

    const std::string& GetName() const { return *FName; }
    // The part of Name after its first ":", or the whole name.
    std::string LocalName() const;
    TXMLElement* GetParent() const { return FParent; }
    bool GetTyped() const { return FTyped; }
    void SetTyped(bool typed) { FTyped = typed; }

    // Frees every child and the attributes.
    virtual void Clear();

    // The XML text writer and parser.
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& reader) override;

    // The serializer over the tree; "_listitem_" addresses the element itself.
    bool HasValue(std::string_view name) override;
    void ReadString(std::string_view name, std::string& text) override;
    void WriteString(std::string_view name, std::string_view text) override;
    void ReadObject(std::string_view name, TSerializable* object) override;
    void WriteObject(std::string_view name, TSerializable* object) override;
    TSerializable* ReadNewObject(std::string_view name, TSerializableClass expected) override;
    void WriteTypedObject(std::string_view name, TSerializable* object) override;
    void WriteList(std::string_view name, TSerializableList* list) override;
    void ReadList(std::string_view name, TSerializableList* list) override;
    void ReadRepeated(std::string_view name, TSerializableList* list) override;
    void WriteRepeated(std::string_view name, TSerializableList* list) override;
    void ReadRepeatedTyped(std::string_view name, TSerializableList* list) override;
    void WriteRepeatedTyped(std::string_view name, TSerializableList* list) override;
    void ReadStrings(std::string_view name, TTextList& texts) override;
    void WriteStrings(std::string_view name, const TTextList& texts) override;
    void WriteStringList(std::string_view name, const TTextList& texts) override;
    void ReadStringList(std::string_view name, TTextList& texts) override;

protected:
    explicit TXMLElement(std::string_view name = {}, TXMLElement* parent = nullptr,
                         std::string_view text = {});
    void Destroying() override;

    // Appends an element made by this element (a child or a section) and returns it.
    TXMLElement* Append(std::unique_ptr<TXMLElement> child);

private:
    friend class xml::TInPlaceReader;

    // Storage from the tree's arena (used by the children a tree adds).
    static void* operator new(std::size_t size, TXMLElementArena& arena);
    static void operator delete(void* object, TXMLElementArena& arena) noexcept;
    // The arena of this element's tree; an element that came from none starts one of its own,
    // which goes when the element goes.
    TXMLElementArena& Arena();
    // The arena this element owns (its tree started from it), else null.
    TXMLElementArena* OwnedArena() const;
    // Whether the element lives in a slot of the arena.
    bool InArena(const TXMLElementArena& arena) const;
    // Frees the children; those that live in the arena and need no destruction of their own (no
    // destroy handler) only give back what they hold outside it, as the arena goes with them.
    void DropChildrenWithArena(const TXMLElementArena& arena);
    void SetName(std::string_view name);
    void AppendText(std::string_view text);
    // The attributes become a list the tree's arena holds, or one of the element's own.
    void ShareAttributes(const std::shared_ptr<TXMLAttributes>& list);
    void OwnAttributes(std::unique_ptr<TXMLAttributes> list);
    void DropAttributes();
    std::span<TXMLElement* const> Children() const { return {FChildren, FChildCount}; }
    // Room for one more child.
    void GrowChildren();
    // Room for a text of `size` characters, what the text holds kept.
    void ReserveText(size_t size);
    // The element read from a reader over a text in memory without its tokens, up to its end tag;
    // false, with nothing read, when the text is not one it takes.
    bool ReadInPlace(TSerializer& reader);

    // The class named by the "xsi:type" attribute of the element, else `expected`.
    static TSerializableClass ClassFromType(const TXMLElement* element, TSerializableClass expected);
    static std::string TypedName(std::string_view name, const TSerializable* object);
    TXMLElement* FoundOrAdded(std::string_view name, int index = 0);
    // found[index], or a child appended under the name (and added to found) when there are fewer.
    TXMLElement* NthOrAdded(std::vector<TXMLElement*>& found, size_t index, std::string_view name);

    // First, so that they fit in the space the serializer's flags leave at the end of theirs.
    bool FTyped = false;
    mutable bool FOwnsAttributes = false;
    // The attributes: a list of the element's own, or one the tree's arena holds for the elements
    // parsed or written in one call with equal attributes; a change copies it first.
    mutable TXMLAttributes* FAttributes = nullptr;
    // The children, owned, in an array of the tree's arena; absent until the first child (most
    // elements are leaves).
    TXMLElement** FChildren = nullptr;
    uint32_t FChildCount = 0;
    uint32_t FChildRoom = 0;
    // The text, in storage of the tree's arena: written over in place while it fits.
    char* FTextData = nullptr;
    uint32_t FTextSize = 0;
    uint32_t FTextCapacity = 0;
    // The name, held once per tree by the tree's arena.
    const std::string* FName;
    TXMLElement* FParent = nullptr;
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXMLElement, TSerializer);

// A CDATA section: a child without a name whose text is the section's content.
class TXMLCDataSection : public TXMLElement {
    GORVIK_SERIALIZABLE_CLASS(TXMLCDataSection)
public:
    static std::unique_ptr<TXMLCDataSection> Create(TXMLElement* parent, std::string_view text);
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& reader) override;

protected:
    explicit TXMLCDataSection(TXMLElement* parent = nullptr, std::string_view text = {})
        : TXMLElement({}, parent, text) {}
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXMLCDataSection, TXMLElement);

// A comment section: a child without a name whose text is the comment.
class TXmlCommentSection : public TXMLElement {
    GORVIK_SERIALIZABLE_CLASS(TXmlCommentSection)
public:
    static std::unique_ptr<TXmlCommentSection> Create(TXMLElement* parent, std::string_view text);
    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& reader) override;

protected:
    explicit TXmlCommentSection(TXMLElement* parent = nullptr, std::string_view text = {})
        : TXMLElement({}, parent, text) {}
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXmlCommentSection, TXMLElement);

// A raw XML value: its text, and the tree parsed from it on first use.
class TXMLVariantSchema : public TSerializable {
    GORVIK_SERIALIZABLE_CLASS(TXMLVariantSchema)
public:
    static std::unique_ptr<TXMLVariantSchema> Create();

    // The parsed tree; parses Text on first use (EPortalServiceError when it is not XML).
    TXMLElement* GetElement();
    const std::string& GetText() const { return FText; }
    // Stores a different text and drops the parsed tree.
    void SetText(std::string_view text);
    // A text serializer receives the value's XML text.
    void WriteTo(TSerializer& serializer) override;
    // Keeps the XML text of the source element.
    void ReadFrom(TSerializer& serializer) override;
    void Initialize() override;
    void Finalize() override;

protected:
    TXMLVariantSchema() = default;

private:
    std::string FText;
    std::unique_ptr<TXMLElement> FElement;
};

GORVIK_DEFINE_SERIALIZABLE_CLASS(TXMLVariantSchema, TSerializable);

// The deepest nesting of elements the parser accepts.
constexpr int kMaxXMLNesting = 1000;

// The XML unit's initialisation (registers "schema") and finalisation (nothing).
void InitializeXMLElements();
void FinalizeXMLElements();

} // namespace gorvik
