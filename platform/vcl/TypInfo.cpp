// Finding, reading and writing published properties by name.
#include "vcl/TypInfo.h"

namespace vcl {

std::vector<const TPropInfo*> GetPropList(const TPersistent* instance) {
    TPropertyList list;
    if (instance)
        instance->GetPublishedProperties(list);
    return list.Items;
}

const TPropInfo* GetPropInfo(const TPersistent* instance, std::string_view name) {
    // A derived class may publish a property again; the last declaration counts.
    const TPropInfo* found = nullptr;
    for (const TPropInfo* prop : GetPropList(instance))
        if (rtl::SameText(prop->Name, name))
            found = prop;
    return found;
}

bool IsPublishedProp(const TPersistent* instance, std::string_view name) {
    return GetPropInfo(instance, name) != nullptr;
}

bool PropIsClass(const TPropInfo& prop, const std::type_info& type) {
    return prop.Kind == TTypeKind::tkClass && prop.ClassType && *prop.ClassType == type;
}

namespace {

const TPropInfo& Require(const TPersistent* instance, std::string_view name, bool (*fits)(const TPropInfo&)) {
    const TPropInfo* prop = GetPropInfo(instance, name);
    if (!prop)
        throw EPropertyError("Unknown property: " + std::string(name));
    if (!fits(*prop))
        throw EPropertyConvertError("Invalid property type: " + std::string(name));
    return *prop;
}

bool IsOrd(const TPropInfo& p) { return p.Kind == TTypeKind::tkInteger || p.Kind == TTypeKind::tkEnumeration; }
bool IsStr(const TPropInfo& p) { return p.Kind == TTypeKind::tkString; }
bool IsObj(const TPropInfo& p) { return p.Kind == TTypeKind::tkClass; }

} // namespace

int64_t GetOrdProp(const TPersistent* instance, std::string_view name) {
    return Require(instance, name, IsOrd).GetOrd(instance);
}

void SetOrdProp(TPersistent* instance, std::string_view name, int64_t value) {
    Require(instance, name, IsOrd).SetOrd(instance, value);
}

std::string GetStrProp(const TPersistent* instance, std::string_view name) {
    return Require(instance, name, IsStr).GetStr(instance);
}

void SetStrProp(TPersistent* instance, std::string_view name, const std::string& value) {
    Require(instance, name, IsStr).SetStr(instance, value);
}

TPersistent* GetObjectProp(const TPersistent* instance, std::string_view name) {
    return Require(instance, name, IsObj).GetObj(instance);
}

void SetObjectProp(TPersistent* instance, std::string_view name, TPersistent* value) {
    Require(instance, name, IsObj).SetObj(instance, value);
}

} // namespace vcl
