/*
 * Implements the serialisable object base, the parent walk of class references, the typed list of
 * object references and the process-wide registry that maps names to classes. Objects are built
 * through NewSerializable, which runs Initialize after construction. They are torn down through
 * RunDestruction, whose flag keeps Destroying (Finalize, then OnDestroy) to a single run. Lists
 * hold raw pointers and delete them only when they own their items, on Clear or on their own
 * destruction. The registry is created on first use and searched linearly in registration order;
 * FinalizeSystemSerialiser frees it, and a later lookup starts a new empty one.
 */
#include "serialisation/SystemSerialiser.h"

namespace gorvik {

// The root class reference has no parent, so every InheritsFrom walk ends here.
const TSerializableClassInfo TSerializable::ClassInfo{"TSerializable", nullptr,
                                                      &ConstructSerializable<TSerializable>};

bool TSerializableClassInfo::InheritsFrom(const TSerializableClassInfo* other) const {
    // Walks from this class up the Parent chain, this class included. For example,
    // TSerializableList asked about TSerializable checks TSerializableList (no match), then
    // TSerializable (match). A null `other` never matches, because the loop stops before reaching
    // a null entry.
    for (const TSerializableClassInfo* c = this; c; c = c->Parent)
        if (c == other)
            return true;
    return false;
}

// ---- TSerializable ----------------------------------------------------------------------------

void TSerializable::WriteTo(TSerializer&) {}
void TSerializable::ReadFrom(TSerializer&) {}

std::string TSerializable::GetXMLName() const {
    // ClassType is virtual, so a derived object yields its own name, e.g. "XMLTSerializableList".
    return std::string("XML") + ClassType()->ClassName;
}

std::unique_ptr<TSerializable> TSerializable::Create() {
    // Goes through NewSerializable, so Initialize has run and the object's destructor will run the
    // destruction steps.
    return std::unique_ptr<TSerializable>(NewSerializable<TSerializable>());
}

void TSerializable::Destroying() {
    // Finalize runs first, so the handler sees the object after what Initialize created has been
    // released.
    Finalize();
    if (OnDestroy)
        OnDestroy(this);
}

void TSerializable::RunDestruction() {
    // Any second call returns here, so Finalize and OnDestroy never run twice for one object.
    if (FDestroyed)
        return;
    FDestroyed = true;
    Destroying();
}

// ---- TSerializableList ------------------------------------------------------------------------

std::unique_ptr<TSerializableList> TSerializableList::CreateDefault() {
    return std::unique_ptr<TSerializableList>(NewSerializable<TSerializableList>());
}

std::unique_ptr<TSerializableList> TSerializableList::Create(TSerializableClass itemClass, bool ownsItems) {
    return std::unique_ptr<TSerializableList>(NewSerializable<TSerializableList>(itemClass, ownsItems));
}

void TSerializableList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
}

void TSerializableList::Clear() {
    if (FOwnsItems) {
        // Each item is taken out of its slot before it is freed, so a failing destructor never
        // leaves a freed object in the list.
        for (TSerializable*& item : FItems)
            delete std::exchange(item, nullptr);
    }
    // Without ownership the pointers are only dropped; the objects themselves are left alone.
    FItems.clear();
}

void TSerializableList::ClearAndFree() {
    const bool owned = FOwnsItems;
    // Ownership is forced for the Clear call and restored on both the normal and the exceptional
    // path.
    FOwnsItems = true;
    try {
        Clear();
    } catch (...) {
        // Restored before rethrowing, so a failing delete does not leave the list permanently
        // owning its items.
        FOwnsItems = owned;
        throw;
    }
    FOwnsItems = owned;
}

void TSerializableList::AddNew() {
    if (!FItemClass)
        return;
    // Create hands back a raw pointer; from here the list holds it and frees it only when
    // FOwnsItems is set.
    FItems.push_back(FItemClass->Create());
}

TSerializable** TSerializableList::ItemRef(int index) {
    if (index < 0 || index >= GetCount())
        return nullptr;
    // Points into the vector's storage, so any later Add, AddNew, Delete or Clear can leave it
    // dangling.
    return &FItems[static_cast<size_t>(index)];
}

void TSerializableList::Delete(int index) {
    CheckIndex(index);
    // Even an owning list does not delete the removed object.
    FItems.erase(FItems.begin() + index);
}

void TSerializableList::WriteItem(std::string_view, int index, TSerializer& serializer) {
    // GetItem throws EListError for a bad index; a null entry is skipped without error.
    if (TSerializable* item = GetItem(index))
        item->WriteTo(serializer);
}

void TSerializableList::ReadItem(std::string_view, int index, TSerializer& serializer) {
    if (TSerializable* item = GetItem(index))
        item->ReadFrom(serializer);
}

TSerializable* TSerializableList::GetItem(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)];
}

int TSerializableList::Add(TSerializable* item) {
    FItems.push_back(item);
    return GetCount() - 1;
}

void TSerializableList::Destroying() {
    // Owned items are freed before the base Finalize and the OnDestroy handler run.
    Clear();
    TSerializable::Destroying();
}

// ---- Class registry ---------------------------------------------------------------------------

namespace {
// Absent until first used; freed by FreeSerializableRegistry.
std::unique_ptr<TSerializableRegistry> gRegistry;
} // namespace

TSerializableRegistry& GetSerializableRegistry() {
    if (!gRegistry)
        gRegistry = std::make_unique<TSerializableRegistry>();
    return *gRegistry;
}

void RegisterSerializableClass(std::string_view name, TSerializableClass serializableClass) {
    // No check for duplicates: a repeated name adds a second entry, which lookups by name never
    // reach.
    GetSerializableRegistry().push_back(
        std::make_unique<TSerializableRegistration>(std::string(name), serializableClass));
}

TSerializableClass FindSerializableClass(std::string_view name, TSerializableClass expected) {
    // Only the first registration with an equal name is considered.
    for (const auto& registration : GetSerializableRegistry()) {
        if (registration->Name != name)
            continue;
        const TSerializableClass found = registration->SerializableClass;
        if (found && found->InheritsFrom(expected))
            return found;
        // A registered class that does not derive from `expected` gives `expected` at once,
        // without looking at later registrations.
        return expected;
    }
    return expected;
}

std::string GetSerializableClassName(const TSerializable* object) {
    if (!object)
        return {};
    const TSerializableClass objectClass = object->ClassType();
    // Compares the exact class pointer, so an object of an unregistered subclass gets an empty
    // name even when its parent is registered.
    for (const auto& registration : GetSerializableRegistry())
        if (registration->SerializableClass == objectClass)
            return registration->Name;
    return {};
}

void FreeSerializableRegistry() {
    // A later GetSerializableRegistry call creates a fresh, empty registry.
    gRegistry.reset();
}

// Nothing to prepare: the registry is created on demand.
void InitializeSystemSerialiser() {}

void FinalizeSystemSerialiser() {
    FreeSerializableRegistry();
}

} // namespace gorvik
