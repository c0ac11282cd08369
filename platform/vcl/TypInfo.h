// Published properties: each class of the toolkit declares the properties it publishes in a
// table, so that code working on any component can find, read and write them by name (the font
// properties of a form, a control's "Hint", "ShowHint" and "Caption").
#pragma once

#include "vcl/Classes_Components.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace vcl {

enum class TTypeKind : uint8_t { tkInteger, tkEnumeration, tkString, tkClass };

// One published property. Accessors take the object the property belongs to; a class property's
// setter assigns into the object's own instance, as the toolkit's object properties do.
struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    const std::type_info* ClassType = nullptr; // the declared class of a tkClass property
    std::function<int64_t(const TPersistent*)> GetOrd;
    std::function<void(TPersistent*, int64_t)> SetOrd;
    std::function<std::string(const TPersistent*)> GetStr;
    std::function<void(TPersistent*, const std::string&)> SetStr;
    std::function<TPersistent*(const TPersistent*)> GetObj;
    std::function<void(TPersistent*, TPersistent*)> SetObj;
};

// The published properties of one object, in declaration order (base classes first); a property
// a derived class publishes again keeps its place and takes the derived class's accessors.
struct TPropertyList {
    std::vector<const TPropInfo*> Items;
    void Append(const std::vector<TPropInfo>& table);
};

// Builders of table entries from a class's getter and setter.
template <class C, class V>
TPropInfo OrdProp(std::string name, V (C::*get)() const, void (C::*set)(V),
                  TTypeKind kind = TTypeKind::tkInteger) {
    TPropInfo prop;
    prop.Name = std::move(name);
    prop.Kind = kind;
    prop.GetOrd = [get](const TPersistent* o) { return static_cast<int64_t>((static_cast<const C*>(o)->*get)()); };
    prop.SetOrd = [set](TPersistent* o, int64_t v) { (static_cast<C*>(o)->*set)(static_cast<V>(v)); };
    return prop;
}

template <class C>
TPropInfo BoolProp(std::string name, bool (C::*get)() const, void (C::*set)(bool)) {
    return OrdProp<C, bool>(std::move(name), get, set, TTypeKind::tkEnumeration);
}

template <class C>
TPropInfo StrProp(std::string name, std::string (C::*get)() const, void (C::*set)(const std::string&)) {
    TPropInfo prop;
    prop.Name = std::move(name);
    prop.Kind = TTypeKind::tkString;
    prop.GetStr = [get](const TPersistent* o) { return (static_cast<const C*>(o)->*get)(); };
    prop.SetStr = [set](TPersistent* o, const std::string& v) { (static_cast<C*>(o)->*set)(v); };
    return prop;
}

template <class C>
TPropInfo StrProp(std::string name, const std::string& (C::*get)() const, void (C::*set)(const std::string&)) {
    TPropInfo prop;
    prop.Name = std::move(name);
    prop.Kind = TTypeKind::tkString;
    prop.GetStr = [get](const TPersistent* o) { return (static_cast<const C*>(o)->*get)(); };
    prop.SetStr = [set](TPersistent* o, const std::string& v) { (static_cast<C*>(o)->*set)(v); };
    return prop;
}

template <class C, class T>
TPropInfo ObjProp(std::string name, T* (C::*get)() const, void (C::*set)(T*)) {
    TPropInfo prop;
    prop.Name = std::move(name);
    prop.Kind = TTypeKind::tkClass;
    prop.ClassType = &typeid(T);
    prop.GetObj = [get](const TPersistent* o) -> TPersistent* { return (static_cast<const C*>(o)->*get)(); };
    prop.SetObj = [set](TPersistent* o, TPersistent* v) { (static_cast<C*>(o)->*set)(dynamic_cast<T*>(v)); };
    return prop;
}

// Every published property of the object.
std::vector<const TPropInfo*> GetPropList(const TPersistent* instance);
// The published property of that name (letter case ignored); nullptr when the class has none.
const TPropInfo* GetPropInfo(const TPersistent* instance, std::string_view name);
bool IsPublishedProp(const TPersistent* instance, std::string_view name);
// Whether a class property is declared with exactly that class.
bool PropIsClass(const TPropInfo& prop, const std::type_info& type);

// Reading and writing by name; EPropertyError "Unknown property: <name>" for a property the class
// does not publish, EPropertyConvertError "Invalid property type: <name>" for the wrong kind.
int64_t GetOrdProp(const TPersistent* instance, std::string_view name);
void SetOrdProp(TPersistent* instance, std::string_view name, int64_t value);
std::string GetStrProp(const TPersistent* instance, std::string_view name);
void SetStrProp(TPersistent* instance, std::string_view name, const std::string& value);
TPersistent* GetObjectProp(const TPersistent* instance, std::string_view name);
void SetObjectProp(TPersistent* instance, std::string_view name, TPersistent* value);

VCL_EXCEPTION_CLASS(EPropertyError, rtl::Exception);
VCL_EXCEPTION_CLASS(EPropertyConvertError, rtl::Exception);

} // namespace vcl
