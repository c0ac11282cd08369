// The generic work of the portal classes over their field tables: copying onto a target through
// its interface, writing to and reading from a serializer, and making and releasing the
// sub-objects and lists. Included by PortalFields.h.
#pragma once

#include "portal/PortalFields.h"

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace gorvik {

namespace portal_detail {

using TTemporaryLists = std::vector<std::unique_ptr<TSerializableList>>;
using TSnapshots = std::vector<std::vector<rtl::ComPtr<rtl::IInterface>>>;

// The work behind the field operations, written once (PortalObjects.cpp); the per-class templates
// below only pick the field's parts and call these.
void AssignSubObject(IPortalObject* mine, IPortalObject* theirs);
void TakeSnapshot(const TPortalRecordList& list, TSnapshots& snapshots);
// A clone of the item when it is a portal object; empty otherwise.
rtl::ComPtr<IPortalObject> CloneRecord(const rtl::ComPtr<rtl::IInterface>& item);
void WriteRecords(TSerializer& s, const char* element, TSerializableClass recordClass, const rtl::TGUID& iid,
                  const TPortalRecordList& list);
void ReadRecords(TSerializer& s, const char* element, TSerializableClass recordClass, TTemporaryLists& lists);
// Moves the records read into the held list, after those it holds; those lacking iid are freed.
void AppendRecords(TPortalRecordList& list, TSerializableList& read, const rtl::TGUID& iid);
// A new sub-object of the class, through iid; fails naming the element when it lacks iid.
void MakeSubObject(TSerializableClass recordClass, const rtl::TGUID& iid, const char* element, void** object);
void FreeReadLists(TTemporaryLists& lists) noexcept;

// ---- Copying, in phases: values, sub-objects, clearing every list, then filling every list ----

template <class S, class IOwn, class D> void AssignValue(S&, IOwn*, const D&) {}
template <class S, class IOwn, class C, class I, class K>
void AssignValue(S& self, IOwn* target, const TScalarField<C, I, K>& field) {
    CheckPortal((target->*field.Setter)(self.*field.Member));
}
template <class S, class IOwn, class C, class I>
void AssignValue(S& self, IOwn* target, const TEnumField<C, I>& field) {
    CheckPortal((target->*field.Setter)(self.*field.Member));
}

template <class S, class IOwn, class D> void AssignObject(S&, IOwn*, const D&) {}
template <class S, class IOwn, class C, class I, class R, class IR>
void AssignObject(S& self, IOwn* target, const TObjectField<C, I, R, IR>& field) {
    rtl::ComPtr<IR> theirs;
    CheckPortal((target->*field.Getter)(theirs));
    AssignSubObject((self.*field.Member).get(), theirs.get());
}

template <class S, class D> void Snapshot(S&, const D&, TSnapshots&) {}
template <class S, class C, class I, class R, class IR>
void Snapshot(S& self, const TListField<C, I, R, IR>& field, TSnapshots& snapshots) {
    TakeSnapshot(self.*field.Member, snapshots);
}

template <class IOwn, class D> void ClearList(IOwn*, const D&) {}
template <class IOwn, class C, class I, class R, class IR>
void ClearList(IOwn* target, const TListField<C, I, R, IR>& field) {
    CheckPortal((target->*field.Clear)());
}

template <class IOwn, class D> void FillList(IOwn*, const D&, const TSnapshots&, size_t&) {}
template <class IOwn, class C, class I, class R, class IR>
void FillList(IOwn* target, const TListField<C, I, R, IR>& field, const TSnapshots& snapshots,
              size_t& index) {
    for (const auto& item : snapshots[index++])
        if (const rtl::ComPtr<IPortalObject> copy = CloneRecord(item))
            CheckPortal((target->*field.Add)(copy.get()));
}

// ---- Writing and reading ----------------------------------------------------------------------

template <class S, class D> void WriteField(S&, TSerializer&, const D&) {}
template <class S, class C, class I, class K>
void WriteField(S& self, TSerializer& s, const TScalarField<C, I, K>& field) {
    K::Write(s, field.Element, self.*field.Member);
}
template <class S, class C, class I> void WriteField(S& self, TSerializer& s, const TEnumField<C, I>& field) {
    s.WriteEnum(field.Element, self.*field.Member, field.Names);
}
template <class S, class C, class I, class R, class IR>
void WriteField(S& self, TSerializer& s, const TObjectField<C, I, R, IR>& field) {
    s.WriteObject(field.Element, PortalSelf((self.*field.Member).get()));
}
template <class S, class C, class I, class R, class IR>
void WriteField(S& self, TSerializer& s, const TListField<C, I, R, IR>& field) {
    // The records that have the record interface, as plain objects in a list that does not own them.
    WriteRecords(s, field.Element, PortalClassOf(static_cast<IR*>(nullptr)), IR::IID, self.*field.Member);
}

template <class S, class D> void ReadField(S&, TSerializer&, const D&, TTemporaryLists&) {}
template <class S, class C, class I, class K>
void ReadField(S& self, TSerializer& s, const TScalarField<C, I, K>& field, TTemporaryLists&) {
    K::Read(s, field.Element, self.*field.Member);
}
template <class S, class C, class I>
void ReadField(S& self, TSerializer& s, const TEnumField<C, I>& field, TTemporaryLists&) {
    s.ReadEnum(field.Element, self.*field.Member, field.Names);
}
template <class S, class C, class I, class R, class IR>
void ReadField(S& self, TSerializer& s, const TObjectField<C, I, R, IR>& field, TTemporaryLists&) {
    s.ReadObject(field.Element, PortalSelf((self.*field.Member).get()));
}
template <class S, class C, class I, class R, class IR>
void ReadField(S&, TSerializer& s, const TListField<C, I, R, IR>& field, TTemporaryLists& lists) {
    // Each item read is a new object of the record class.
    ReadRecords(s, field.Element, PortalClassOf(static_cast<IR*>(nullptr)), lists);
}

template <class S, class D> void AppendField(S&, const D&, TTemporaryLists&, size_t&) {}
template <class S, class C, class I, class R, class IR>
void AppendField(S& self, const TListField<C, I, R, IR>& field, TTemporaryLists& lists, size_t& index) {
    AppendRecords(self.*field.Member, *lists[index++], IR::IID);
}

// ---- Making and releasing ---------------------------------------------------------------------

template <class S, class D> void InitializeField(S&, const D&) {}
template <class S, class C, class I, class R, class IR>
void InitializeField(S& self, const TObjectField<C, I, R, IR>& field) {
    // Made through the class reference, so a holder needs only the sub-object's interface.
    MakeSubObject(PortalClassOf(static_cast<IR*>(nullptr)), IR::IID, field.Element,
                  (self.*field.Member).put_void());
}

template <class S, class D> void FinalizeField(S&, const D&) {}
template <class S, class C, class I, class R, class IR>
void FinalizeField(S& self, const TObjectField<C, I, R, IR>& field) {
    (self.*field.Member).reset();
}
template <class S, class C, class I, class R, class IR>
void FinalizeField(S& self, const TListField<C, I, R, IR>& field) {
    (self.*field.Member).Clear();
}

} // namespace portal_detail

// Copies the fields onto a target that has the class's own interface: the values through the
// target's setters, each sub-object onto the target's own sub-object, then the target's lists are
// all cleared and filled with clones of the held records that are portal objects. The lists are
// read before anything is cleared, so a copy onto itself keeps its records.
template <class S, class IOwn, class... D>
void PortalAssignFields(S& self, IOwn* target, const std::tuple<D...>& fields) {
    using namespace portal_detail;
    TSnapshots snapshots;
    std::apply([&](const auto&... f) { (Snapshot(self, f, snapshots), ...); }, fields);
    std::apply([&](const auto&... f) { (AssignValue(self, target, f), ...); }, fields);
    std::apply([&](const auto&... f) { (AssignObject(self, target, f), ...); }, fields);
    std::apply([&](const auto&... f) { (ClearList(target, f), ...); }, fields);
    size_t index = 0;
    std::apply([&](const auto&... f) { (FillList(target, f, snapshots, index), ...); }, fields);
}

// Writes every field in table order; a list goes out as a wrapper of the records that have the
// record interface.
template <class S, class... D>
void PortalWriteFields(S& self, TSerializer& serializer, const std::tuple<D...>& fields) {
    using namespace portal_detail;
    std::apply([&](const auto&... f) { (WriteField(self, serializer, f), ...); }, fields);
}

// Reads every field in table order; the records read for each list are appended to it afterwards,
// those that lack the record interface are dropped. A failure frees the records read so far.
template <class S, class... D>
void PortalReadFields(S& self, TSerializer& serializer, const std::tuple<D...>& fields) {
    using namespace portal_detail;
    TTemporaryLists lists;
    try {
        std::apply([&](const auto&... f) { (ReadField(self, serializer, f, lists), ...); }, fields);
    } catch (...) {
        FreeReadLists(lists);
        throw;
    }
    size_t index = 0;
    std::apply([&](const auto&... f) { (AppendField(self, f, lists, index), ...); }, fields);
}

// Makes the sub-objects (lists start empty).
template <class S, class... D> void PortalInitializeFields(S& self, const std::tuple<D...>& fields) {
    using namespace portal_detail;
    std::apply([&](const auto&... f) { (InitializeField(self, f), ...); }, fields);
}

// Releases the sub-objects and every held record.
template <class S, class... D> void PortalFinalizeFields(S& self, const std::tuple<D...>& fields) {
    using namespace portal_detail;
    std::apply([&](const auto&... f) { (FinalizeField(self, f), ...); }, fields);
}

} // namespace gorvik
