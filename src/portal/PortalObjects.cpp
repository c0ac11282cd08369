/*
 * Runtime helpers behind the portal classes: they turn failures into codes, create portal objects
 * from class references, and move record lists through the serializer. Writing puts each record's
 * own object, reached through PortalSelf, into a serializable list. Reading fills temporary lists;
 * AppendRecords moves their items into counted references and deletes any item without the
 * interface, and FreeReadLists frees what remains. TPortalRecordList's coded operations wrap its
 * throwing ones in PortalCall, so an index out of range comes back as E_UNEXPECTED.
 */
#include "portal/PortalObjects.h"

namespace gorvik {

namespace portal_detail {

// catch (...) takes every exception, including EListError, EPortalOperationFailed and allocation
// failures from copying text, so none crosses the noexcept boundary.
rtl::HRESULT RunPortalCall(void (*run)(void*), void* body) noexcept {
    try {
        run(body);
        return rtl::S_OK;
    } catch (...) {
        return rtl::E_UNEXPECTED;
    }
}

void ThrowPortalFailure() { throw EPortalOperationFailed("A portal operation failed"); }

rtl::HRESULT ClassNameOf(TSerializableClass portalClass, std::u16string& name) noexcept {
    // Emptied first so that a failed conversion leaves an empty name, not the old one.
    name.clear();
    return PortalCall([&] { name = rtl::Utf8ToUtf16(portalClass->ClassName); });
}

rtl::HRESULT CreateObjectOf(TSerializableClass portalClass, rtl::ComPtr<IPortalObject>& object) noexcept {
    // Emptied first so that a failure leaves no object behind.
    object.reset();
    return PortalCall([&] { object = CreatePortalObjectOf(portalClass); });
}

// A missing sub-object on this side copies nothing; a target without the interface also changes
// nothing, as AssignTo describes.
void AssignSubObject(IPortalObject* mine, IPortalObject* theirs) {
    if (mine)
        CheckPortal(mine->AssignTo(theirs));
}

void TakeSnapshot(const TPortalRecordList& list, TSnapshots& snapshots) { snapshots.push_back(list.Items()); }

// An empty item, or one without IPortalObject, clones to nullptr; a failing Clone throws.
rtl::ComPtr<IPortalObject> CloneRecord(const rtl::ComPtr<rtl::IInterface>& item) {
    const rtl::ComPtr<IPortalObject> source = item.As<IPortalObject>();
    if (!source)
        return nullptr;
    rtl::ComPtr<IPortalObject> copy;
    CheckPortal(source->Clone(copy));
    return copy;
}

// The item's interface iid, with its own reference; nullptr when it lacks it.
static rtl::IInterface* QueryRecord(rtl::IInterface* item, const rtl::TGUID& iid) {
    void* record = nullptr;
    // Anything but S_OK counts as lacking the interface, an empty item included.
    if (!item || item->QueryInterface(iid, &record) != rtl::S_OK)
        return nullptr;
    // Every portal interface stands on one line of single bases, so its pointer is the IInterface one.
    return static_cast<rtl::IInterface*>(record);
}

void WriteRecords(TSerializer& s, const char* element, TSerializableClass recordClass, const rtl::TGUID& iid,
                  const TPortalRecordList& list) {
    // Only items with iid are written; the others are skipped, so the element holds records of the
    // one interface.
    auto records = TSerializableList::Create(recordClass, false);
    for (const auto& item : list.Items()) {
        // A record interface derives from IPortalObject alone, so its pointer is also that one.
        const auto record = rtl::ComPtr<rtl::IInterface>::Adopt(QueryRecord(item.get(), iid));
        if (record)
            records->Add(PortalSelf(static_cast<IPortalObject*>(static_cast<void*>(record.get()))));
    }
    s.WriteList(element, records.get());
}

void ReadRecords(TSerializer& s, const char* element, TSerializableClass recordClass, TTemporaryLists& lists) {
    // The list is kept in lists so that it outlives this call until AppendRecords and
    // FreeReadLists handle it.
    lists.push_back(TSerializableList::Create(recordClass, false));
    s.ReadList(element, lists.back().get());
}

void AppendRecords(TPortalRecordList& list, TSerializableList& read, const rtl::TGUID& iid) {
    // With three read items of which item 1 lacks iid, items 0 and 2 are added with their own
    // references and item 1 is deleted.
    for (int i = 0; i < read.GetCount(); ++i) {
        TSerializable* item = read.GetItem(i);
        const auto record = rtl::ComPtr<rtl::IInterface>::Adopt(QueryRecord(item, iid));
        if (record)
            list.Add(record.get());
        else
            delete item; // never referenced, so nothing else frees it
    }
    // Emptied so that FreeReadLists finds none of these items again.
    read.Clear();
}

void MakeSubObject(TSerializableClass recordClass, const rtl::TGUID& iid, const char* element, void** object) {
    *object = nullptr;
    // CreatePortalObjectOf throws for a non-portal class, so made is never empty here.
    const rtl::ComPtr<IPortalObject> made = CreatePortalObjectOf(recordClass);
    made->QueryInterface(iid, object);
    if (!*object)
        throw EPortalOperationFailed(std::string(element) + ": the class lacks its interface");
}

void FreeReadLists(TTemporaryLists& lists) noexcept {
    for (auto& list : lists)
        list->ClearAndFree();
}

} // namespace portal_detail

rtl::HRESULT PortalSet(std::u16string& field, const std::u16string& value) noexcept {
    return PortalCall([&] { field = value; });
}

rtl::HRESULT PortalGet(std::u16string& out, const std::u16string& value) noexcept {
    out.clear();
    return PortalCall([&] { out = value; });
}

void KString::Write(TSerializer& s, const char* element, const Value& value) {
    s.WriteString(element, rtl::Utf16ToUtf8(value));
}

void KString::Read(TSerializer& s, const char* element, Value& value) {
    std::string text;
    s.ReadString(element, text);
    value = rtl::Utf8ToUtf16(text);
}

rtl::HRESULT TPortalRecordList::CountTo(int32_t& count) const noexcept {
    count = Count();
    return rtl::S_OK;
}

rtl::HRESULT TPortalRecordList::ItemAt(int32_t index, const rtl::TGUID& iid, void** item) const noexcept {
    *item = nullptr;
    return PortalCall([&] {
        CheckIndex(index);
        // An empty held item succeeds and delivers nothing.
        if (rtl::IInterface* held = FItems[static_cast<size_t>(index)].get())
            held->QueryInterface(iid, item);
    });
}

rtl::HRESULT TPortalRecordList::ClearAll() noexcept {
    return PortalCall([&] { Clear(); });
}

rtl::HRESULT TPortalRecordList::Append(rtl::IInterface* item) noexcept {
    return PortalCall([&] { Add(item); });
}

rtl::HRESULT TPortalRecordList::Remove(int32_t index) noexcept {
    return PortalCall([&] { Delete(index); });
}

void TPortalRecordList::CheckIndex(int32_t index) const {
    // For a count of 3, index 3 or -1 throws with the index in the message.
    if (index < 0 || index >= Count())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
}

void TPortalRecordList::Clear() {
    // Released outside the list, so a record whose release reaches back here sees a consistent list.
    std::vector<rtl::ComPtr<rtl::IInterface>> released;
    released.swap(FItems);
}

void TPortalRecordList::Delete(int32_t index) {
    CheckIndex(index);
    // The reference is moved out first, so the record is released only after the erase, when the
    // list is consistent.
    const rtl::ComPtr<rtl::IInterface> released = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
}

rtl::ComPtr<IPortalObject> CreatePortalObjectOf(TSerializableClass portalClass) {
    TSerializable* object = portalClass->Create();
    rtl::ComPtr<IPortalObject> portalObject;
    if (!rtl::Supports<IPortalObject>(object, portalObject)) {
        // The created object was never referenced through an interface, so it is deleted directly.
        delete object;
        throw EPortalOperationFailed(std::string(portalClass->ClassName) + " is not a portal class");
    }
    return portalObject;
}

TSerializable* PortalSelf(IPortalObject* object) {
    if (!object)
        return nullptr;
    TSerializable* self = nullptr;
    CheckPortal(object->GetSelf(self));
    return self;
}

void RegisterPortalClasses(std::initializer_list<TSerializableClass> classes) {
    // ClassName + 1 drops the leading T, so a class named TFIN_ExchangeRate registers as
    // FIN_ExchangeRate.
    for (TSerializableClass portalClass : classes)
        RegisterSerializableClass(portalClass->ClassName + 1, portalClass);
}


} // namespace gorvik
