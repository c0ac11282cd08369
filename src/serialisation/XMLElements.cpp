// The element tree's structure: elements with their names, texts, attributes and children, and the
// lookups of children and attributes by name.
#include "serialisation/XMLElements_Internal.h"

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

} // namespace gorvik
