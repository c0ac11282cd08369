// The portal object bases: the portal interfaces and their status-code convention, the counted
// record lists, and the three base classes every portal record and result stands on
// (TPortalSerializable, TPRT_Object, TPRT_Result). The field tables that drive copying, writing
// and reading of every portal class live in PortalFields.h; the class declarations in
// PortalMachinery.h.
#pragma once

#include "portal/PortalFields.h"

namespace gorvik {

namespace portal_detail {
// The class name with its leading T, as wide text, into an emptied out-parameter.
rtl::HRESULT ClassNameOf(TSerializableClass portalClass, std::u16string& name) noexcept;
// A new object of the class into an emptied out-parameter.
rtl::HRESULT CreateObjectOf(TSerializableClass portalClass, rtl::ComPtr<IPortalObject>& object) noexcept;
} // namespace portal_detail

// ---- Interfaces of the bases ------------------------------------------------------------------

struct IPRT_Object : IPortalObject {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{7CAFBF0A-1195-4E9E-8C28-18357500EEB3}");
    using Parent = IPortalObject;
    GORVIK_PORTAL_INTERFACE_BODY((DateTime, LastModifiedDate), (DateTime, LastRefreshed), (String, GUID),
                                 (String, OwnerGUID))
};

struct IPRT_Result : IPortalObject {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{73D4F9A4-8F4D-4E14-A3DE-204455484D2D}");
    using Parent = IPortalObject;
    GORVIK_PORTAL_INTERFACE_BODY((String, Message), (Boolean, Success))
};

// ---- The base classes -------------------------------------------------------------------------

// Clone and copy through the interface; implements I, which is IPortalObject or derives from it.
template <class I> class TPortalSerializableT : public rtl::Implements<TSerializable, I> {
public:
    rtl::HRESULT Clone(rtl::ComPtr<IPortalObject>& copy) override {
        copy.reset();
        return PortalCall([&] {
            CheckPortal(CreateNew(copy));
            CheckPortal(this->AssignTo(copy.get()));
        });
    }
    rtl::HRESULT AssignTo(rtl::IInterface*) override { return rtl::S_OK; }
    rtl::HRESULT GetSelf(TSerializable*& self) override {
        self = this;
        return rtl::S_OK;
    }
    rtl::HRESULT GetClassName(std::u16string& name) override {
        return portal_detail::ClassNameOf(this->ClassType(), name);
    }
    // A new object of this object's class (its Initialize has run).
    virtual rtl::HRESULT CreateNew(rtl::ComPtr<IPortalObject>& object) {
        return portal_detail::CreateObjectOf(this->ClassType(), object);
    }

protected:
    TPortalSerializableT() = default;
};

class TPortalSerializable : public TPortalSerializableT<IPortalObject> {
    GORVIK_SERIALIZABLE_CLASS(TPortalSerializable)
    static rtl::ComPtr<IPortalObject> Create() {
        return CreatePortalObject<TPortalSerializable, IPortalObject>();
    }

protected:
    TPortalSerializable() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TPortalSerializable, TSerializable);

// The four fields every record has.
template <class I> class TPRT_ObjectT : public TPortalSerializableT<I> {
    using Inherited = TPortalSerializableT<I>;
    GORVIK_PORTAL_CLASS_BODY(TPRT_ObjectT, IPRT_Object, (DateTime, LastModifiedDate),
                             (DateTime, LastRefreshed), (String, GUID), (String, OwnerGUID))
protected:
    TPRT_ObjectT() = default;
};

class TPRT_Object : public TPRT_ObjectT<IPRT_Object> {
    GORVIK_SERIALIZABLE_CLASS(TPRT_Object)
    static rtl::ComPtr<IPRT_Object> Create() { return CreatePortalObject<TPRT_Object, IPRT_Object>(); }

protected:
    TPRT_Object() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TPRT_Object, TPortalSerializable);

// The two fields every result has.
template <class I> class TPRT_ResultT : public TPortalSerializableT<I> {
    using Inherited = TPortalSerializableT<I>;
    GORVIK_PORTAL_CLASS_BODY(TPRT_ResultT, IPRT_Result, (String, Message), (Boolean, Success))
protected:
    TPRT_ResultT() = default;
};

class TPRT_Result : public TPRT_ResultT<IPRT_Result> {
    GORVIK_SERIALIZABLE_CLASS(TPRT_Result)
    static rtl::ComPtr<IPRT_Result> Create() { return CreatePortalObject<TPRT_Result, IPRT_Result>(); }

protected:
    TPRT_Result() = default;
};
GORVIK_DEFINE_SERIALIZABLE_CLASS(TPRT_Result, TPortalSerializable);

// The class references of the bases, for lists of records of any class.
inline TSerializableClass PortalClassOf(IPortalObject*) {
    return &TPortalSerializable::ClassInfo;
}
inline TSerializableClass PortalClassOf(IPRT_Object*) {
    return &TPRT_Object::ClassInfo;
}
inline TSerializableClass PortalClassOf(IPRT_Result*) {
    return &TPRT_Result::ClassInfo;
}

// The interface each base's descendants extend.
#define GORVIK_PORTAL_BASE_INTERFACE_PortalSerializable ::gorvik::IPortalObject
#define GORVIK_PORTAL_BASE_INTERFACE_PRT_Object ::gorvik::IPRT_Object
#define GORVIK_PORTAL_BASE_INTERFACE_PRT_Result ::gorvik::IPRT_Result

// A new object of the portal class behind the interface I (its Initialize has run); the holder needs
// only the interface, not the class.
template <class I> rtl::ComPtr<I> NewPortalObject() {
    return CreatePortalObjectOf(PortalClassOf(static_cast<I*>(nullptr))).template As<I>();
}

// Registers portal classes under their class names without the leading T.
void RegisterPortalClasses(std::initializer_list<TSerializableClass> classes);

// The portal unit's initialisation: registers every portal record, result list, class-info bundle
// and other result of every area. Its finalisation frees nothing.
void InitializePortalObjects();
void FinalizePortalObjects();

} // namespace gorvik
