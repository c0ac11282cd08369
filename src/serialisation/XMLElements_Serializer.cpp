// The element tree as a serializer: objects, lists and texts written into elements and read back
// by name; the raw XML value; the unit's lifetime.
#include "serialisation/XMLElements_Internal.h"

namespace gorvik {

using namespace xml;

namespace {

// A name that ReadString and WriteString take to mean the element's own text rather than a
// child's; WriteList and ReadList pass it for every item, so each item lives in the text of its
// own "item" child.
constexpr std::string_view kListItem = "_listitem_";

} // namespace

// ---- TXMLElement: the serializer --------------------------------------------------------------

bool TXMLElement::HasValue(std::string_view name) {
    return FindChild(name) != nullptr;
}

void TXMLElement::ReadString(std::string_view name, std::string& text) {
    if (name == kListItem)
        text.assign(GetText());
    else
        text = GetChildText(name);
}

void TXMLElement::WriteString(std::string_view name, std::string_view text) {
    TSharingScope sharing;
    // A text equal to NullMarker writes nothing, so any value already there stays.
    if (text == NullMarker)
        return;
    if (name == kListItem)
        SetText(text);
    else
        SetChildText(name, text);
}

// Reuses the matching child when FindChild finds one, otherwise appends a new child named name;
// writing the same name twice therefore updates one child instead of adding a second.
TXMLElement* TXMLElement::FoundOrAdded(std::string_view name, int index) {
    if (TXMLElement* child = FindChild(name, index))
        return child;
    return AddChild(name, {});
}

void TXMLElement::ReadObject(std::string_view name, TSerializable* object) {
    TXMLElement* child = FindChild(name);
    // A missing child or a null object leaves the object as it was.
    if (child && object)
        object->ReadFrom(*child);
}

void TXMLElement::WriteObject(std::string_view name, TSerializable* object) {
    TSharingScope sharing;
    if (!object)
        return;
    object->WriteTo(*FoundOrAdded(name));
}

// Takes the xsi:type attribute up to its first blank, then drops everything up to its first colon:
// "ns1:Order extra" becomes "ns1:Order", then "Order". An empty result, or no element at all,
// gives expected.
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

// The caller owns the returned object. A missing child still gives an object of the expected
// class, created but left unread.
TSerializable* TXMLElement::ReadNewObject(std::string_view name, TSerializableClass expected) {
    const TSerializableClass objectClass = ClassFromType(FindChild(name), expected);
    if (!objectClass)
        return nullptr;
    TSerializable* object = objectClass->Create();
    // If reading throws, the new object is deleted before the exception goes on, so nothing leaks.
    try {
        ReadObject(name, object);
    } catch (...) {
        delete object;
        throw;
    }
    return object;
}

// An unregistered class keeps the plain name. Otherwise the type attribute rides inside the name:
// name "Item" and class "Order" give TagName("Item") followed by xsi:type="ns1:Order". The text
// writer ends the tag at the first blank, and strips the rest when types are stripped.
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
    // Makes WriteTo switch type attributes on while this element's attributes are written.
    child->FTyped = true;
    object->WriteTo(*child);
}

void TXMLElement::WriteList(std::string_view name, TSerializableList* list) {
    TSharingScope sharing;
    if (!list)
        return;
    TXMLElement* wrapper = FoundOrAdded(name);
    // Old items are cleared first, so a shorter list leaves none of them behind.
    wrapper->Clear();
    for (int i = 0; i < list->GetCount(); ++i)
        list->WriteItem(kListItem, i, *wrapper->AddChild("item", {}));
}

void TXMLElement::ReadList(std::string_view name, TSerializableList* list) {
    if (!list)
        return;
    // The list is emptied even when no wrapper is found. Each child then gets one AddNew and is
    // read at the same index, so item i comes from child i.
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
    // Reading repeated elements needs a class to create items from; without one it throws.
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
    // An item joins the list only after it has been read in full; if reading throws, it is deleted
    // instead.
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

// Index i reuses the i-th element found before. Past the end it appends one and records it in
// found. For example, with 2 found, index 2 adds a third and found grows to 3, so index 3 would
// add a fourth.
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
    // Existing elements of this name are rewritten in order. Any left beyond the list's count stay
    // as they are. A null item is skipped but still takes up its index, so item i always goes to
    // the i-th element.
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
        // Only newly added elements get the typed name; reused ones keep the name they had.
        TXMLElement* child = NthOrAdded(found, static_cast<size_t>(i), TypedName(name, item));
        child->FTyped = true;
        item->WriteTo(*child);
    }
}

void TXMLElement::ReadStrings(std::string_view name, TTextList& texts) {
    texts.clear();
    for (const TXMLElement* child : ChildrenNamed(name))
        texts.emplace_back(child->GetText());
}

void TXMLElement::WriteStrings(std::string_view name, const TTextList& texts) {
    std::vector<TXMLElement*> found = ChildrenNamed(name);
    for (size_t i = 0; i < texts.size(); ++i)
        NthOrAdded(found, i, name)->SetText(texts[i]);
}

void TXMLElement::WriteStringList(std::string_view name, const TTextList& texts) {
    // Clears and rebuilds the wrapper the same way WriteList does, with one "item" child holding
    // each text.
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
        texts.emplace_back(wrapper->GetChild(i)->GetText());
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

// The element is parsed from FText on first use and cached. SetText drops the cache, so the next
// call parses the new text.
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
    // An unchanged text keeps the cached element.
    if (text == FText)
        return;
    FText = text;
    FElement.reset();
}

void TXMLVariantSchema::WriteTo(TSerializer& serializer) {
    GetElement()->WriteTo(serializer);
}

void TXMLVariantSchema::ReadFrom(TSerializer& serializer) {
    // Writes the serializer's content out as XML text. It is flushed before GetText so that the
    // whole text is taken.
    auto writer = TXMLStringSerializer::Create();
    serializer.WriteTo(*writer);
    writer->Flush();
    SetText(writer->GetText());
}

// ---- Unit lifetime ----------------------------------------------------------------------------

void InitializeXMLElements() {
    // Makes "schema" a class name that FindSerializableClass can resolve.
    RegisterSerializableClass("schema", &TXMLVariantSchema::ClassInfo);
}

void FinalizeXMLElements() {}

} // namespace gorvik
