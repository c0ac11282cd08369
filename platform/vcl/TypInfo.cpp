// Finding, reading and writing published properties by name.
#include "vcl/TypInfo.h"

#include <algorithm>

namespace vcl {

// Collects published properties by name across a class chain. Each GetPublishedProperties calls
// its base and then appends its own static table, so a derived entry whose name matches a base one
// case-insensitively takes the base entry's slot, keeping the base order. Every lookup rebuilds
// the list and searches it linearly; the typed getters and setters go through Require, which
// throws EPropertyError for an unknown name and EPropertyConvertError for a property of the wrong
// kind.
void TPropertyList::Append(const std::vector<TPropInfo>& table) {
    for (const TPropInfo& prop : table) {
        const auto same = std::find_if(Items.begin(), Items.end(),
                                       [&](const TPropInfo* item) { return rtl::SameText(item->Name, prop.Name); });
        if (same != Items.end())
            *same = &prop;
        else
            Items.push_back(&prop);
    }
}

void TComponent::GetPublishedProperties(TPropertyList& list) const {
    TPersistent::GetPublishedProperties(list);
    // Static, because Append keeps pointers into the table; a table that died with the call would
    // leave the list dangling.
    static const std::vector<TPropInfo> table = {
        StrProp<TComponent>("Name", &TComponent::GetName, &TComponent::SetName),
        OrdProp<TComponent, intptr_t>("Tag", &TComponent::GetTag, &TComponent::SetTag),
    };
    list.Append(table);
}

std::vector<const TPropInfo*> GetPropList(const TPersistent* instance) {
    TPropertyList list;
    // A null instance yields an empty list, so lookups report nothing and Require throws
    // EPropertyError.
    if (instance)
        instance->GetPublishedProperties(list);
    return list.Items;
}

const TPropInfo* GetPropInfo(const TPersistent* instance, std::string_view name) {
    for (const TPropInfo* prop : GetPropList(instance))
        if (rtl::SameText(prop->Name, name))
            return prop;
    return nullptr;
}

bool IsPublishedProp(const TPersistent* instance, std::string_view name) {
    return GetPropInfo(instance, name) != nullptr;
}

bool PropIsClass(const TPropInfo& prop, const std::type_info& type) {
    // Compares the exact type only, so a property of a derived class does not match its base type;
    // a null ClassType never matches.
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

// Integer and enumeration properties share the int64_t ordinal accessors.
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
