// The element tree's structure: elements with their names, texts, attributes and children, and the
// lookups of children and attributes by name.
#include "serialisation/XMLElements_Internal.h"

#include <stdexcept>

namespace gorvik {

using namespace xml;

namespace {

std::string_view LocalNameOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

const std::string kNoName;

} // namespace

void TXMLElement::SetName(std::string_view name) {
    FName = name.empty() ? &kNoName : &Arena().Intern(name);
}

// ---- TXMLElement: structure -------------------------------------------------------------------

TXMLElement::TXMLElement(std::string_view name, TXMLElement* parent, std::string_view text)
    : FName(&kNoName), FParent(parent) {
    if (!text.empty())
        SetText(text);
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
    // The root of a tree goes with its arena: the elements in it need not be taken apart one by one.
    if (const TXMLElementArena* arena = OwnedArena())
        DropChildrenWithArena(*arena);
    Clear();
    TSerializer::Destroying();
}

void TXMLElement::Clear() {
    TXMLElement** const children = FChildren;
    const uint32_t count = FChildCount;
    FChildren = nullptr;
    FChildCount = 0;
    FChildRoom = 0;
    for (uint32_t i = 0; i < count; ++i)
        delete children[i];
    DropAttributes();
}

void TXMLElement::ShareAttributes(const std::shared_ptr<TXMLAttributes>& list) {
    TXMLAttributes* const held = list ? Arena().Hold(list) : nullptr;
    DropAttributes();
    FAttributes = held;
}

void TXMLElement::OwnAttributes(std::unique_ptr<TXMLAttributes> list) {
    DropAttributes();
    FAttributes = list.release();
    FOwnsAttributes = FAttributes != nullptr;
}

void TXMLElement::DropAttributes() {
    if (FOwnsAttributes)
        delete FAttributes;
    FAttributes = nullptr;
    FOwnsAttributes = false;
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
    if (match.Empty() || index < 0)
        return nullptr;
    for (TXMLElement* child : Children())
        if (match(*child->FName) && index-- == 0)
            return child;
    return nullptr;
}

TXMLElement* TXMLElement::FindChild(std::string_view name) const {
    return FindChild(name, 0);
}

std::vector<TXMLElement*> TXMLElement::ChildrenNamed(std::string_view name) const {
    std::vector<TXMLElement*> found;
    const TChildNameMatch match(name);
    if (match.Empty())
        return found;
    for (TXMLElement* child : Children())
        if (match(*child->FName))
            found.push_back(child);
    return found;
}

int TXMLElement::CountChildren(std::string_view name) const {
    return static_cast<int>(ChildrenNamed(name).size());
}

TXMLElement* TXMLElement::GetChild(int index) const {
    if (index < 0 || index >= ChildCount())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    return FChildren[index];
}

std::string TXMLElement::GetChildText(std::string_view name) const {
    const TXMLElement* child = FindChild(name);
    return child ? std::string(child->GetText()) : std::string();
}

void TXMLElement::GrowChildren() {
    size_t room = size_t{FChildRoom} * 2;
    if (room == 0) {
        room = 4;
        // The records of a list have as many fields as each other: an element that gets its first
        // child right after its previous sibling got all of its own makes room for as many (up to
        // a record's worth: a long list next to a short one says nothing of the short one).
        constexpr uint32_t kMostFieldsForeseen = 256;
        if (FParent && FParent->FChildCount >= 2 && FParent->FChildren[FParent->FChildCount - 1] == this) {
            const TXMLElement& previous = *FParent->FChildren[FParent->FChildCount - 2];
            if (previous.FChildCount != 0)
                room = std::min(previous.FChildCount, kMostFieldsForeseen);
        }
    }
    if (room > UINT32_MAX)
        throw std::length_error("An XML element has too many children.");
    // The array it had stays in the arena until the tree goes.
    auto** const children = static_cast<TXMLElement**>(Arena().AllocateAligned(room * sizeof(TXMLElement*)));
    if (FChildCount != 0)
        std::memcpy(children, FChildren, FChildCount * sizeof(TXMLElement*));
    FChildren = children;
    FChildRoom = static_cast<uint32_t>(room);
}

TXMLElement* TXMLElement::Append(std::unique_ptr<TXMLElement> child) {
    if (FChildCount == FChildRoom)
        GrowChildren();
    FChildren[FChildCount] = child.release();
    return FChildren[FChildCount++];
}

void TXMLElement::SetChildText(std::string_view name, std::string_view text) {
    if (TXMLElement* child = FindChild(name)) {
        child->SetText(text);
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
    return Append(std::unique_ptr<TXMLElement>(new (Arena()) TConstructed<TXMLCDataSection>(this, text)));
}

TXMLElement* TXMLElement::AddComment(std::string_view text) {
    return Append(std::unique_ptr<TXMLElement>(new (Arena()) TConstructed<TXmlCommentSection>(this, text)));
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
        if (const std::shared_ptr<TXMLAttributes> shared = SharedAttributesOf(text)) {
            ShareAttributes(shared);
            return;
        }
        OwnAttributes(TXMLAttributes::Create());
    }
    GetAttributes()->Parse(text);
}

TXMLAttributes* TXMLElement::GetAttributes() const {
    if (FAttributes && !FOwnsAttributes) {
        std::unique_ptr<TXMLAttributes> own = TXMLAttributes::Create();
        for (int i = 0; i < FAttributes->GetCount(); ++i)
            own->Add(FAttributes->GetItem(i).Name, FAttributes->GetItem(i).Value);
        FAttributes = own.release();
        FOwnsAttributes = true;
    }
    return FAttributes;
}

void TXMLElement::ReserveText(size_t size) {
    if (size <= FTextCapacity)
        return;
    if (size > UINT32_MAX)
        throw std::length_error("The text of an XML element is too long.");
    // At least twice the room it had: a text set or added to many times takes the room of a few.
    const size_t capacity = std::min<size_t>(std::max<size_t>(size, size_t{FTextCapacity} * 2), UINT32_MAX);
    char* const room = Arena().AllocateText(capacity);
    if (FTextSize != 0)
        std::memcpy(room, FTextData, FTextSize);
    FTextData = room;
    FTextCapacity = static_cast<uint32_t>(capacity);
}

void TXMLElement::SetText(std::string_view text) {
    // A text too long for the room has new room; the old text stays where it is until the arena
    // goes, so `text` may be a part of it.
    if (text.size() > FTextCapacity) {
        FTextSize = 0;
        ReserveText(text.size());
    }
    if (!text.empty())
        std::memmove(FTextData, text.data(), text.size());
    FTextSize = static_cast<uint32_t>(text.size());
}

void TXMLElement::AppendText(std::string_view text) {
    if (text.empty())
        return;
    ReserveText(size_t{FTextSize} + text.size());
    std::memmove(FTextData + FTextSize, text.data(), text.size());
    FTextSize += static_cast<uint32_t>(text.size());
}

std::string TXMLElement::LocalName() const {
    return std::string(LocalNameOf(*FName));
}

} // namespace gorvik
