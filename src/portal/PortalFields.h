// The field tables of the portal classes. A portal class declares each field once, as an entry
// such as (String, AutoName), (Enum, Kind, "TestElementKind", "a|b"), (Object, Contact, PRT_Contact)
// or (List, Records, Record, FIN_ExchangeRate); from the entries come its interface operations,
// its members and a table of field descriptors (element name, member pointer, setter or getter of
// the interface) that drives copying, writing, reading, creation and release of the fields.
//
// Entry kinds:
//   (String|Integer|Boolean|Double|DateTime, Name)   a value field: SetName, GetName
//   (Enum, Name, "TypeName", "First|Second|...")     an 8-bit ordinal written by its name
//   (Object, Name, RecordStem)                       a sub-object of TRecordStem held through
//                                                    IRecordStem, made with the owner: GetName only
//   (List, ListName, ItemName, RecordStem)           a list of counted references under the element
//                                                    ListName: GetItemNameCount, GetItemName,
//                                                    ClearListName, AddItemName, DeleteItemName
//   (NamedList, ListName, ItemName, Element, RecordStem)  the same under another element name
// The interface holds the value setters in entry order, then the value getters, then the object
// getters, then the list operations grouped by kind (all counts, all gets, all clears, all adds, all
// deletes), each group in entry order.
#pragma once

#include "portal/PortalForEach.h"
#include "serialisation/SystemSerialiser.h"

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace gorvik {

// ---- The interface convention -----------------------------------------------------------------

// Raised inside a portal operation when an operation it calls fails.
class EPortalOperationFailed : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

namespace portal_detail {
// The one place that turns a failure inside a portal operation into its code; the bodies come
// through a plain function pointer, so each operation compiles to a call rather than its own
// handler.
rtl::HRESULT RunPortalCall(void (*run)(void*), void* body) noexcept;
[[noreturn]] void ThrowPortalFailure();
} // namespace portal_detail

// Runs the body of a portal operation: 0 on success, E_UNEXPECTED when anything inside fails. The
// failure's message goes nowhere, as the portal interfaces report only the code.
template <class F> rtl::HRESULT PortalCall(F&& body) noexcept {
    using TBody = std::remove_reference_t<F>;
    return portal_detail::RunPortalCall([](void* b) { (*static_cast<TBody*>(b))(); },
                                        const_cast<void*>(static_cast<const void*>(std::addressof(body))));
}

// Turns a failing code of a called portal operation into a failure of the caller.
inline void CheckPortal(rtl::HRESULT code) {
    if (rtl::Failed(code))
        portal_detail::ThrowPortalFailure();
}

// The interface every portal object has.
struct IPortalObject : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{35D59865-D841-4B74-A9A6-6CEB8FAB52C2}");
    using Parent = rtl::IInterface;
    // A deep copy: a new object of the same class with this object's contents.
    virtual rtl::HRESULT Clone(rtl::ComPtr<IPortalObject>& copy) = 0;
    // Copies this object's fields onto the target when the target has this class's interface;
    // otherwise changes nothing and succeeds.
    virtual rtl::HRESULT AssignTo(rtl::IInterface* target) = 0;
    // The implementing object itself, without a counted reference.
    virtual rtl::HRESULT GetSelf(TSerializable*& self) = 0;
    // The class name with its leading T.
    virtual rtl::HRESULT GetClassName(std::u16string& name) = 0;
};

// A new object of the class (Initialize has run), held through I.
template <class T, class I> rtl::ComPtr<I> CreatePortalObject() {
    return rtl::ComPtr<I>(static_cast<I*>(NewSerializable<T>()));
}

// A new object of a portal class given by its class reference.
rtl::ComPtr<IPortalObject> CreatePortalObjectOf(TSerializableClass portalClass);

// The object behind a portal interface (GetSelf); nullptr for none.
TSerializable* PortalSelf(IPortalObject* object);

// A value setter's and getter's work. Wide text may fail to copy, which the operation reports as
// E_UNEXPECTED; the other values cannot fail. A getter clears wide-text and interface
// out-parameters first.
rtl::HRESULT PortalSet(std::u16string& field, const std::u16string& value) noexcept;
rtl::HRESULT PortalGet(std::u16string& out, const std::u16string& value) noexcept;
template <class T> rtl::HRESULT PortalSet(T& field, const T& value) noexcept {
    field = value;
    return rtl::S_OK;
}
template <class T> rtl::HRESULT PortalGet(T& out, const T& value) noexcept {
    out = value;
    return rtl::S_OK;
}

// ---- Counted record lists ---------------------------------------------------------------------

// An ordered list of counted interface references; anything may be added, an empty reference too.
class TPortalRecordList {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    void Clear();
    void Add(rtl::IInterface* item) { FItems.emplace_back(item); }
    // EListError when out of range.
    void Delete(int32_t index);
    // The item at the index through I, empty when it lacks I; EListError when out of range.
    template <class I> void Get(int32_t index, rtl::ComPtr<I>& item) const {
        CheckIndex(index);
        item = FItems[static_cast<size_t>(index)].As<I>();
    }
    const std::vector<rtl::ComPtr<rtl::IInterface>>& Items() const { return FItems; }

    // The list operations of the portal interfaces, with their codes: E_UNEXPECTED for an index
    // out of range or a failure. ItemAt delivers the item through the interface iid (nothing when
    // the item lacks it) into an emptied out-parameter.
    rtl::HRESULT CountTo(int32_t& count) const noexcept;
    rtl::HRESULT ItemAt(int32_t index, const rtl::TGUID& iid, void** item) const noexcept;
    rtl::HRESULT ClearAll() noexcept;
    rtl::HRESULT Append(rtl::IInterface* item) noexcept;
    rtl::HRESULT Remove(int32_t index) noexcept;

private:
    void CheckIndex(int32_t index) const;

    std::vector<rtl::ComPtr<rtl::IInterface>> FItems;
};

// ---- Value kinds ------------------------------------------------------------------------------

// Wide text, converted to and from 8-bit text for the serializer; a missing element empties it.
struct KString {
    using Value = std::u16string;
    using Param = const std::u16string&;
    static void Write(TSerializer& s, const char* element, const Value& value);
    static void Read(TSerializer& s, const char* element, Value& value);
};

struct KInteger {
    using Value = int32_t;
    using Param = int32_t;
    static void Write(TSerializer& s, const char* element, Value value) { s.WriteInteger(element, value); }
    static void Read(TSerializer& s, const char* element, Value& value) { s.ReadInteger(element, value); }
};

// One byte: 0 false, 1 true.
struct KBoolean {
    using Value = uint8_t;
    using Param = uint8_t;
    static void Write(TSerializer& s, const char* element, Value value) { s.WriteBoolean(element, value); }
    static void Read(TSerializer& s, const char* element, Value& value) { s.ReadBoolean(element, value); }
};

struct KDouble {
    using Value = double;
    using Param = double;
    static void Write(TSerializer& s, const char* element, Value value) { s.WriteDouble(element, value); }
    static void Read(TSerializer& s, const char* element, Value& value) { s.ReadDouble(element, value); }
};

struct KDateTime {
    using Value = rtl::TDateTime;
    using Param = rtl::TDateTime;
    static void Write(TSerializer& s, const char* element, Value value) { s.WriteDateTime(element, value); }
    static void Read(TSerializer& s, const char* element, Value& value) { s.ReadDateTime(element, value); }
};

// An 8-bit ordinal.
struct KEnum {
    using Value = uint8_t;
    using Param = uint8_t;
};

// ---- Field descriptors ------------------------------------------------------------------------

// C: the class that holds the field; I: the interface whose operations copy it.
template <class C, class I, class K> struct TScalarField {
    const char* Element;
    typename K::Value C::*Member;
    rtl::HRESULT (I::*Setter)(typename K::Param);
};

template <class C, class I> struct TEnumField {
    const char* Element;
    const char* Names;
    uint8_t C::*Member;
    rtl::HRESULT (I::*Setter)(uint8_t);
};

template <class C, class I, class TRecord, class IRecord> struct TObjectField {
    const char* Element;
    rtl::ComPtr<IRecord> C::*Member;
    rtl::HRESULT (I::*Getter)(rtl::ComPtr<IRecord>&);
};

template <class C, class I, class TRecord, class IRecord> struct TListField {
    const char* Element;
    TPortalRecordList C::*Member;
    rtl::HRESULT (I::*Clear)();
    rtl::HRESULT (I::*Add)(rtl::IInterface*);
};

// Closes a table.
struct TFieldEnd {};

} // namespace gorvik

// ---- Declarations from the entries -----------------------------------------------------------

// Each entry kind belongs to a category that decides what it declares.
#define GORVIK_PORTAL_CATEGORY_String VALUE
#define GORVIK_PORTAL_CATEGORY_Integer VALUE
#define GORVIK_PORTAL_CATEGORY_Boolean VALUE
#define GORVIK_PORTAL_CATEGORY_Double VALUE
#define GORVIK_PORTAL_CATEGORY_DateTime VALUE
#define GORVIK_PORTAL_CATEGORY_Enum ENUM
#define GORVIK_PORTAL_CATEGORY_Object OBJECT
#define GORVIK_PORTAL_CATEGORY_List LIST
#define GORVIK_PORTAL_CATEGORY_NamedList NAMEDLIST

#define GORVIK_PORTAL_XSD_String "string"
#define GORVIK_PORTAL_XSD_Integer "int"
#define GORVIK_PORTAL_XSD_Boolean "boolean"
#define GORVIK_PORTAL_XSD_Double "double"
#define GORVIK_PORTAL_XSD_DateTime "dateTime"

#define GORVIK_PORTAL_CAT(a, b) GORVIK_PORTAL_CAT_(a, b)
#define GORVIK_PORTAL_CAT_(a, b) a##b
// Op##Category(Kind, rest of the entry).
#define GORVIK_PORTAL_DISPATCH(Op, Kind, ...)                                                                \
    GORVIK_PORTAL_CAT(Op, GORVIK_PORTAL_CATEGORY_##Kind)(Kind, __VA_ARGS__)
#define GORVIK_PORTAL_NOTHING(...)

// The pure operations of an interface, in interface order.
#define GORVIK_PORTAL_INTERFACE_BODY(...)                                                                    \
    GORVIK_FOR_EACH(GORVIK_PI_SETTER, __VA_ARGS__)                                                           \
    GORVIK_FOR_EACH(GORVIK_PI_GETTER, __VA_ARGS__)                                                           \
    GORVIK_FOR_EACH(GORVIK_PI_OBJECT, __VA_ARGS__)                                                           \
    GORVIK_FOR_EACH(GORVIK_PI_COUNT, __VA_ARGS__)                                                            \
    GORVIK_FOR_EACH(GORVIK_PI_GET, __VA_ARGS__)                                                              \
    GORVIK_FOR_EACH(GORVIK_PI_CLEAR, __VA_ARGS__)                                                            \
    GORVIK_FOR_EACH(GORVIK_PI_ADD, __VA_ARGS__)                                                              \
    GORVIK_FOR_EACH(GORVIK_PI_DELETE, __VA_ARGS__)

#define GORVIK_PI_SETTER(Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PI_SETTER_, Kind, __VA_ARGS__)
#define GORVIK_PI_SETTER_VALUE(Kind, Name, ...)                                                              \
    virtual ::rtl::HRESULT Set##Name(::gorvik::K##Kind::Param value) = 0;
#define GORVIK_PI_SETTER_ENUM GORVIK_PI_SETTER_VALUE
#define GORVIK_PI_SETTER_OBJECT GORVIK_PORTAL_NOTHING
#define GORVIK_PI_SETTER_LIST GORVIK_PORTAL_NOTHING
#define GORVIK_PI_SETTER_NAMEDLIST GORVIK_PORTAL_NOTHING

#define GORVIK_PI_GETTER(Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PI_GETTER_, Kind, __VA_ARGS__)
#define GORVIK_PI_GETTER_VALUE(Kind, Name, ...)                                                              \
    virtual ::rtl::HRESULT Get##Name(::gorvik::K##Kind::Value& value) = 0;
#define GORVIK_PI_GETTER_ENUM GORVIK_PI_GETTER_VALUE
#define GORVIK_PI_GETTER_OBJECT GORVIK_PORTAL_NOTHING
#define GORVIK_PI_GETTER_LIST GORVIK_PORTAL_NOTHING
#define GORVIK_PI_GETTER_NAMEDLIST GORVIK_PORTAL_NOTHING

#define GORVIK_PI_OBJECT(Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PI_OBJECT_, Kind, __VA_ARGS__)
#define GORVIK_PI_OBJECT_VALUE GORVIK_PORTAL_NOTHING
#define GORVIK_PI_OBJECT_ENUM GORVIK_PORTAL_NOTHING
#define GORVIK_PI_OBJECT_OBJECT(Kind, Name, Record)                                                          \
    virtual ::rtl::HRESULT Get##Name(::rtl::ComPtr<I##Record>& value) = 0;
#define GORVIK_PI_OBJECT_LIST GORVIK_PORTAL_NOTHING
#define GORVIK_PI_OBJECT_NAMEDLIST GORVIK_PORTAL_NOTHING

// List operations; a NamedList entry drops its element name.
#define GORVIK_PI_LIST_OP(Op, Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PI_LIST_OP_, Kind, Op, __VA_ARGS__)
#define GORVIK_PI_LIST_OP_VALUE GORVIK_PORTAL_NOTHING
#define GORVIK_PI_LIST_OP_ENUM GORVIK_PORTAL_NOTHING
#define GORVIK_PI_LIST_OP_OBJECT GORVIK_PORTAL_NOTHING
#define GORVIK_PI_LIST_OP_LIST(Kind, Op, List, Item, Record) Op(List, Item, Record)
#define GORVIK_PI_LIST_OP_NAMEDLIST(Kind, Op, List, Item, Element, Record) Op(List, Item, Record)
#define GORVIK_PI_COUNT(...) GORVIK_PI_LIST_OP(GORVIK_PI_COUNT_OP, __VA_ARGS__)
#define GORVIK_PI_GET(...) GORVIK_PI_LIST_OP(GORVIK_PI_GET_OP, __VA_ARGS__)
#define GORVIK_PI_CLEAR(...) GORVIK_PI_LIST_OP(GORVIK_PI_CLEAR_OP, __VA_ARGS__)
#define GORVIK_PI_ADD(...) GORVIK_PI_LIST_OP(GORVIK_PI_ADD_OP, __VA_ARGS__)
#define GORVIK_PI_DELETE(...) GORVIK_PI_LIST_OP(GORVIK_PI_DELETE_OP, __VA_ARGS__)
#define GORVIK_PI_COUNT_OP(List, Item, Record) virtual ::rtl::HRESULT Get##Item##Count(int32_t& count) = 0;
#define GORVIK_PI_GET_OP(List, Item, Record)                                                                 \
    virtual ::rtl::HRESULT Get##Item(int32_t index, ::rtl::ComPtr<I##Record>& record) = 0;
#define GORVIK_PI_CLEAR_OP(List, Item, Record) virtual ::rtl::HRESULT Clear##List() = 0;
#define GORVIK_PI_ADD_OP(List, Item, Record) virtual ::rtl::HRESULT Add##Item(::rtl::IInterface* record) = 0;
#define GORVIK_PI_DELETE_OP(List, Item, Record) virtual ::rtl::HRESULT Delete##Item(int32_t index) = 0;

// The implementation of a portal class over its entries: the operations of its own interface
// IOwnT, copying (AssignTo) onto targets with IOwnT, writing, reading, creation and release of its
// sub-objects and lists, and its members. `Inherited` names the base class.
#define GORVIK_PORTAL_CLASS_BODY(SelfT, IOwnT, ...)                                                          \
protected:                                                                                                   \
    /* The field table; first, so that its type is known to the operations below. */                         \
    static auto Fields() {                                                                                   \
        using TSelf = SelfT;                                                                                 \
        using IOwn = IOwnT;                                                                                  \
        return std::make_tuple(GORVIK_FOR_EACH(GORVIK_PC_DESCRIBE, __VA_ARGS__)::gorvik::TFieldEnd{});       \
    }                                                                                                        \
                                                                                                             \
public:                                                                                                      \
    GORVIK_FOR_EACH(GORVIK_PC_OPERATIONS, __VA_ARGS__)                                                       \
    ::rtl::HRESULT AssignTo(::rtl::IInterface* target) override {                                            \
        return ::gorvik::PortalCall([&] {                                                                    \
            ::rtl::ComPtr<IOwnT> own;                                                                        \
            if (!::rtl::Supports<IOwnT>(target, own))                                                        \
                return;                                                                                      \
            ::gorvik::CheckPortal(Inherited::AssignTo(target));                                              \
            ::gorvik::PortalAssignFields(*this, own.get(), Fields());                                        \
        });                                                                                                  \
    }                                                                                                        \
    void WriteTo(::gorvik::TSerializer& serializer) override {                                               \
        Inherited::WriteTo(serializer);                                                                      \
        ::gorvik::PortalWriteFields(*this, serializer, Fields());                                            \
    }                                                                                                        \
    void ReadFrom(::gorvik::TSerializer& serializer) override {                                              \
        Inherited::ReadFrom(serializer);                                                                     \
        ::gorvik::PortalReadFields(*this, serializer, Fields());                                             \
    }                                                                                                        \
    void Initialize() override {                                                                             \
        Inherited::Initialize();                                                                             \
        ::gorvik::PortalInitializeFields(*this, Fields());                                                   \
    }                                                                                                        \
    void Finalize() override {                                                                               \
        ::gorvik::PortalFinalizeFields(*this, Fields());                                                     \
        Inherited::Finalize();                                                                               \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    GORVIK_FOR_EACH(GORVIK_PC_MEMBER, __VA_ARGS__)

#define GORVIK_PC_OPERATIONS(Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PC_OPERATIONS_, Kind, __VA_ARGS__)
#define GORVIK_PC_OPERATIONS_VALUE(Kind, Name, ...)                                                          \
    ::rtl::HRESULT Set##Name(::gorvik::K##Kind::Param value) override {                                      \
        return ::gorvik::PortalSet(F##Name, value);                                                          \
    }                                                                                                        \
    ::rtl::HRESULT Get##Name(::gorvik::K##Kind::Value& value) override {                                     \
        return ::gorvik::PortalGet(value, F##Name);                                                          \
    }
#define GORVIK_PC_OPERATIONS_ENUM GORVIK_PC_OPERATIONS_VALUE
#define GORVIK_PC_OPERATIONS_OBJECT(Kind, Name, Record)                                                      \
    ::rtl::HRESULT Get##Name(::rtl::ComPtr<I##Record>& value) override {                                     \
        return ::gorvik::PortalGet(value, F##Name);                                                          \
    }
#define GORVIK_PC_OPERATIONS_LIST(Kind, List, Item, Record)                                                  \
    ::rtl::HRESULT Get##Item##Count(int32_t& count) override { return F##List.CountTo(count); }              \
    ::rtl::HRESULT Get##Item(int32_t index, ::rtl::ComPtr<I##Record>& record) override {                     \
        return F##List.ItemAt(index, I##Record::IID, record.put_void());                                     \
    }                                                                                                        \
    ::rtl::HRESULT Clear##List() override { return F##List.ClearAll(); }                                     \
    ::rtl::HRESULT Add##Item(::rtl::IInterface* record) override { return F##List.Append(record); }          \
    ::rtl::HRESULT Delete##Item(int32_t index) override { return F##List.Remove(index); }
#define GORVIK_PC_OPERATIONS_NAMEDLIST(Kind, List, Item, Element, Record)                                    \
    GORVIK_PC_OPERATIONS_LIST(Kind, List, Item, Record)

#define GORVIK_PC_DESCRIBE(Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PC_DESCRIBE_, Kind, __VA_ARGS__)
#define GORVIK_PC_DESCRIBE_VALUE(Kind, Name)                                                                 \
    ::gorvik::TScalarField<TSelf, IOwn, ::gorvik::K##Kind>{                                                  \
        #Name " xsi:type=\"xsd:" GORVIK_PORTAL_XSD_##Kind "\"", &TSelf::F##Name, &IOwn::Set##Name},
#define GORVIK_PC_DESCRIBE_ENUM(Kind, Name, Type, Names)                                                     \
    ::gorvik::TEnumField<TSelf, IOwn>{#Name " xsi:type=\"" Type "\"", Names, &TSelf::F##Name,                \
                                      &IOwn::Set##Name},
#define GORVIK_PC_DESCRIBE_OBJECT(Kind, Name, Record)                                                        \
    ::gorvik::TObjectField<TSelf, IOwn, T##Record, I##Record>{#Name " xsi:type=\"" #Record "\"",             \
                                                              &TSelf::F##Name, &IOwn::Get##Name},
#define GORVIK_PC_DESCRIBE_LIST(Kind, List, Item, Record)                                                    \
    GORVIK_PC_DESCRIBE_NAMEDLIST(Kind, List, Item, List, Record)
#define GORVIK_PC_DESCRIBE_NAMEDLIST(Kind, List, Item, Element, Record)                                      \
    ::gorvik::TListField<TSelf, IOwn, T##Record, I##Record>{                                                 \
        #Element " xsi:type=\"" #Record "\"", &TSelf::F##List, &IOwn::Clear##List, &IOwn::Add##Item},

#define GORVIK_PC_MEMBER(Kind, ...) GORVIK_PORTAL_DISPATCH(GORVIK_PC_MEMBER_, Kind, __VA_ARGS__)
#define GORVIK_PC_MEMBER_VALUE(Kind, Name, ...) ::gorvik::K##Kind::Value F##Name{};
#define GORVIK_PC_MEMBER_ENUM GORVIK_PC_MEMBER_VALUE
#define GORVIK_PC_MEMBER_OBJECT(Kind, Name, Record) ::rtl::ComPtr<I##Record> F##Name;
#define GORVIK_PC_MEMBER_LIST(Kind, List, ...) ::gorvik::TPortalRecordList F##List;
#define GORVIK_PC_MEMBER_NAMEDLIST GORVIK_PC_MEMBER_LIST

#include "portal/PortalFieldOperations.h"
