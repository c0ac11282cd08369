/*
 * Reads named values out of parameter texts and turns keywords into indexes of the keyword tables.
 * The action and the target fall back to looking up the whole text when their parameter is absent.
 * The action parameter comes back as text or as an integer, the 1-based index is made 0-based, and
 * core kinds and programming states go through their own tables.
 */
#include "devices/RTL/Rt_NameTables.h"

#include "RTL/RT_Parameters.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/SysUtils.h"

namespace gorvik {

namespace {

// The value of the named parameter, or the whole text when the parameter is absent.
std::string ValueOrWholeText(std::string_view parameters, std::string_view name) {
    std::string value;
    if (FindParameterValueStr(parameters, name, value))
        return value;
    return std::string(parameters);
}

} // namespace

int32_t GetProcessAction(std::string_view parameters) {
    // A bare keyword with no Action parameter is looked up as it stands; a value that matches no
    // keyword gives eAction_None.
    return kProcessActionNames.Find(ValueOrWholeText(parameters, "Action"), eAction_None);
}

int32_t GetProcessTarget(std::string_view parameters) {
    return kProcessTargetNames.Find(ValueOrWholeText(parameters, "Target"), eTarget_None);
}

bool GetActionParameter(std::string_view parameters, std::string& value) {
    value.clear();
    return FindParameterValueStr(parameters, "ActionParameter", value);
}

bool GetIntegerActionParameter(std::string_view parameters, int32_t& value) {
    std::string text;
    if (!FindParameterValueStr(parameters, "ActionParameter", text))
        return false;
    return rtl::TryStrToInt(text, value);
}

bool GetIndexParameter(std::string_view parameters, int32_t& index) {
    std::string text;
    if (!FindParameterValueStr(parameters, "Index", text))
        return false;
    // StrToIntDef gives 0 for a text that is no number, so such a value ends as -1. For example
    // "3" ends as 2, and the lowest int32 wraps to 2147483647.
    const int32_t oneBased = rtl::StrToIntDef(text, 0);
    // Counted as the 32-bit arithmetic of the command texts does: the lowest value wraps.
    index = static_cast<int32_t>(static_cast<uint32_t>(oneBased) - 1u);
    return true;
}

uint8_t GetCoreKindFromName(std::string_view name) { return kCoreKindNames.Find(name, eCoreKind_None); }

uint8_t GetCoreKind(std::string_view parameters) {
    std::string value;
    if (!FindParameterValueStr(parameters, "NEXUS_CORE", value))
        return eCoreKind_None;
    return GetCoreKindFromName(value);
}

std::string GetProgrammingStateName(int32_t state) { return std::string(kProgrammingStateNames.Text(state)); }

} // namespace gorvik
