// Declaration of portal classes: one macro call per class names the class (without its leading T),
// its base (PRT_Object, PRT_Result or PortalSerializable) and its field entries (PortalFields.h), and
// declares its interface (with a name-based identifier), its class with every operation, and its class
// reference. Register the class in its area's registration.
//
//   GORVIK_PORTAL_CLASS(FIN_ExchangeRate, PRT_Object, (String, AutoName), (Double, Rate))
//   GORVIK_PORTAL_RESULT_LIST(Result_GetFIN_ExchangeRates, FIN_ExchangeRate)
//   GORVIK_PORTAL_PLAIN_RESULT_LIST(Result_CurrencyDetails, Currencies, PRT_Currency)
//   GORVIK_PORTAL_CLASS_INFO(FIN_ClassInfo, (List, ExchangeRates, ExchangeRate, FIN_ExchangeRate))
#pragma once

#include "portal/PortalObjects.h"

// A portal class and its own interface.
#define GORVIK_PORTAL_CLASS(Stem, Base, ...)                                                                 \
    GORVIK_PORTAL_INTERFACE_STRUCT(Stem, Base, __VA_ARGS__)                                                  \
    GORVIK_PORTAL_CLASS_STRUCT(Stem, Base, __VA_ARGS__)                                                      \
    inline ::gorvik::TSerializableClass PortalClassOf(I##Stem*) { return &T##Stem::ClassInfo; }

// The same in two halves, for areas whose classes are many: the interface in the header (what the
// holders of the class's records need: its interface and its class reference, PortalClassOf), the
// class in the area's source. Each area lists its entries once, as an X-macro, and passes it to both:
//   #define GORVIK_ULB_ITEMS(X) X(ULB_DItem, PRT_Object, (String, DItemId)) ...
//   GORVIK_ULB_ITEMS(GORVIK_PORTAL_INTERFACE)          // header
//   GORVIK_ULB_ITEMS(GORVIK_PORTAL_IMPLEMENTATION)     // source
//   RegisterPortalClasses({GORVIK_ULB_ITEMS(GORVIK_PORTAL_CLASS_REFERENCE)});
#define GORVIK_PORTAL_INTERFACE(Stem, Base, ...)                                                             \
    GORVIK_PORTAL_INTERFACE_STRUCT(Stem, Base, __VA_ARGS__)                                                  \
    class T##Stem;                                                                                           \
    ::gorvik::TSerializableClass PortalClassOf(I##Stem*);
#define GORVIK_PORTAL_IMPLEMENTATION(Stem, Base, ...)                                                        \
    GORVIK_PORTAL_CLASS_STRUCT(Stem, Base, __VA_ARGS__)                                                      \
    ::gorvik::TSerializableClass PortalClassOf(I##Stem*) { return &T##Stem::ClassInfo; }
#define GORVIK_PORTAL_CLASS_REFERENCE(Stem, ...) &T##Stem::ClassInfo,

#define GORVIK_PORTAL_INTERFACE_STRUCT(Stem, Base, ...)                                                      \
    struct I##Stem : GORVIK_PORTAL_BASE_INTERFACE_##Base {                                                   \
        static constexpr ::rtl::TGUID IID = ::rtl::TGUID::FromName("I" #Stem);                               \
        using Parent = GORVIK_PORTAL_BASE_INTERFACE_##Base;                                                  \
        GORVIK_PORTAL_INTERFACE_BODY(__VA_ARGS__)                                                            \
    };
#define GORVIK_PORTAL_CLASS_STRUCT(Stem, Base, ...)                                                          \
    class T##Stem : public ::gorvik::T##Base##T<I##Stem> {                                                   \
        using Inherited = ::gorvik::T##Base##T<I##Stem>;                                                     \
        GORVIK_SERIALIZABLE_CLASS(T##Stem)                                                                   \
        static ::rtl::ComPtr<I##Stem> Create() { return ::gorvik::CreatePortalObject<T##Stem, I##Stem>(); }  \
        GORVIK_PORTAL_CLASS_BODY(T##Stem, I##Stem, __VA_ARGS__)                                              \
    protected:                                                                                               \
        T##Stem() = default;                                                                                 \
    };                                                                                                       \
    GORVIK_DEFINE_SERIALIZABLE_CLASS(T##Stem, ::gorvik::T##Base);

// A result list: the execution date and the records of one record class, under "Records".
#define GORVIK_PORTAL_RESULT_LIST(Stem, RecordStem)                                                          \
    GORVIK_PORTAL_CLASS(Stem, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, RecordStem))

// A plain result list: the records of one record class under an element named for its content, and
// no execution date.
#define GORVIK_PORTAL_PLAIN_RESULT_LIST(Stem, Element, RecordStem)                                           \
    GORVIK_PORTAL_CLASS(Stem, PRT_Result, (NamedList, Records, Record, Element, RecordStem))

// A class-info bundle: one list per record class of its area, entries (List, Name, Item, Record).
#define GORVIK_PORTAL_CLASS_INFO(Stem, ...) GORVIK_PORTAL_CLASS(Stem, PRT_Result, __VA_ARGS__)
