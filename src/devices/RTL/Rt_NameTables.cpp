#include "RTL/Rt_NameTables.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

namespace gorvik {

const std::array<const char*, kProcessActionCount> kProcessActionNames = {
    "None", "PauseProcessor", "ContinueProcessor", "ResetProcessor", "SingleStepProcessor",
    "CompileProgram", "DownloadProgram", "StartDebug", "EndDebug", "ShowAboutDialog",
    "ResetDevice", "DownloadToDevice", "ShowViewer", "ChooseAndDownload", "ProcessorMenu",
    "ConfigureJTAGIdMapping", "Flash_ResetDevice", "Flash_ConfigureDevice", "Flash_DownloadDevice",
    "Flash_ChooseAndDownload", "WriteToFlash", "ConfigureFpgaProject", "ShowConfiguration",
    "ShowCurrentSense", nullptr, "CustomAction", "OnDblClick", "HideViewer", "UpdateFirmware",
    "ToggleFirmwareAutoUpdate",
};

const std::array<const char*, kProcessTargetCount> kProcessTargetNames = {
    "None", "SoftDevice", "HardDevice", "SoftChain", "HardChain", "BoardDevice", "BoardChain",
};

const std::array<const char*, kCoreKindCount> kCoreKindNames = {
    "None", "Processor_OCDS", "Processor_Normal", "Processor_Hard",
    "Memory_Program", "Memory_Data", "Instrument", "ClockManager",
};

const std::array<const char*, kProgrammingStateNameCount> kProgrammingStateNames = {
    "Unknown", "Reset", "Programmed", "Read Protected", "Write Protected", "R/W Protected",
};

namespace {

// The index of the first keyword equal to the text; 0 when none is. Holes match nothing.
template <size_t N>
int32_t IndexOfKeyword(const std::array<const char*, N>& table, std::string_view keyword) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] && SameTextAscii(table[i], keyword))
            return static_cast<int32_t>(i);
    return 0;
}

// The value of the named parameter, or the whole text when the parameter is absent.
std::string ValueOrWholeText(std::string_view parameters, std::string_view name) {
    std::string value;
    if (FindParameterValueStr(parameters, name, value))
        return value;
    return std::string(parameters);
}

} // namespace

int32_t GetProcessAction(std::string_view parameters) {
    return IndexOfKeyword(kProcessActionNames, ValueOrWholeText(parameters, "Action"));
}

int32_t GetProcessTarget(std::string_view parameters) {
    return IndexOfKeyword(kProcessTargetNames, ValueOrWholeText(parameters, "Target"));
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
    const int32_t oneBased = rtl::StrToIntDef(text, 0);
    // Counted as the 32-bit arithmetic of the command texts does: the lowest value wraps.
    index = static_cast<int32_t>(static_cast<uint32_t>(oneBased) - 1u);
    return true;
}

uint8_t GetCoreKindFromName(std::string_view name) {
    const int32_t kind = IndexOfKeyword(kCoreKindNames, name);
    if (kind != 0)
        return static_cast<uint8_t>(kind);
    if (SameTextAscii(name, "Processor_Standard"))
        return eCoreKind_Processor_Normal;
    return eCoreKind_None;
}

uint8_t GetCoreKind(std::string_view parameters) {
    std::string value;
    if (!FindParameterValueStr(parameters, "NEXUS_CORE", value))
        return eCoreKind_None;
    return GetCoreKindFromName(value);
}

std::string GetProgrammingStateName(int32_t state) {
    if (state < 0 || state >= kProgrammingStateNameCount)
        return std::string();
    return kProgrammingStateNames[static_cast<size_t>(state)];
}

} // namespace gorvik
