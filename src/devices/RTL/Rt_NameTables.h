// The keyword tables through which parameter texts name actions, targets and core kinds, and the
// lookups that turn a keyword into its index (0, "None", when it is not in the table); the tables of
// the host commands and the port scopes belong to the workbench utilities. Only the keywords travel
// between programs; the indexes stay inside the plug-in. Keywords compare ignoring the letter case
// of ASCII letters; the first equal entry wins.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// Process actions ("Action"). Index 24 has no keyword.
enum TProcessAction : int32_t {
    eAction_None = 0,
    eAction_PauseProcessor = 1,
    eAction_ContinueProcessor = 2,
    eAction_ResetProcessor = 3,
    eAction_SingleStepProcessor = 4,
    eAction_CompileProgram = 5,
    eAction_DownloadProgram = 6,
    eAction_StartDebug = 7,
    eAction_EndDebug = 8,
    eAction_ShowAboutDialog = 9,
    eAction_ResetDevice = 10,
    eAction_DownloadToDevice = 11,
    eAction_ShowViewer = 12,
    eAction_ChooseAndDownload = 13,
    eAction_ProcessorMenu = 14,
    eAction_ConfigureJTAGIdMapping = 15,
    eAction_Flash_ResetDevice = 16,
    eAction_Flash_ConfigureDevice = 17,
    eAction_Flash_DownloadDevice = 18,
    eAction_Flash_ChooseAndDownload = 19,
    eAction_WriteToFlash = 20,
    eAction_ConfigureFpgaProject = 21,
    eAction_ShowConfiguration = 22,
    eAction_ShowCurrentSense = 23,
    eAction_CustomAction = 25,
    eAction_OnDblClick = 26,
    eAction_HideViewer = 27,
    eAction_UpdateFirmware = 28,
    eAction_ToggleFirmwareAutoUpdate = 29,
};
inline constexpr int32_t kProcessActionCount = 30;

// Targets ("Target").
enum TProcessTarget : int32_t {
    eTarget_None = 0,
    eTarget_SoftDevice = 1,
    eTarget_HardDevice = 2,
    eTarget_SoftChain = 3,
    eTarget_HardChain = 4,
    eTarget_BoardDevice = 5,
    eTarget_BoardChain = 6,
};
inline constexpr int32_t kProcessTargetCount = 7;

// Core kinds ("NEXUS_CORE"); "Processor_Standard" is a second name of eCoreKind_Processor_Normal.
enum TCoreKind : uint8_t {
    eCoreKind_None = 0,
    eCoreKind_Processor_OCDS = 1,
    eCoreKind_Processor_Normal = 2,
    eCoreKind_Processor_Hard = 3,
    eCoreKind_Memory_Program = 4,
    eCoreKind_Memory_Data = 5,
    eCoreKind_Instrument = 6,
    eCoreKind_ClockManager = 7,
};
inline constexpr int32_t kCoreKindCount = 8;

inline constexpr int32_t kProgrammingStateNameCount = 6;

// The keyword tables, by index; nullptr where an index has no keyword.
extern const std::array<const char*, kProcessActionCount> kProcessActionNames;
extern const std::array<const char*, kProcessTargetCount> kProcessTargetNames;
extern const std::array<const char*, kCoreKindCount> kCoreKindNames;
// The state texts of a hard device, by INexusDevice::GetProgrammingState (0 "Unknown" .. 5).
extern const std::array<const char*, kProgrammingStateNameCount> kProgrammingStateNames;

// The "Action" value in the process-action table; a text without "Action" is looked up whole.
int32_t GetProcessAction(std::string_view parameters);
// The "Target" value in the target table; a text without "Target" is looked up whole.
int32_t GetProcessTarget(std::string_view parameters);
// The "ActionParameter" value (emptied first); true when present.
bool GetActionParameter(std::string_view parameters, std::string& value);
// The "ActionParameter" value as an integer; true only when present and a valid integer.
bool GetIntegerActionParameter(std::string_view parameters, int32_t& value);
// The 1-based "Index" value made 0-based (a value that is no number gives -1); true when present,
// index untouched when absent.
bool GetIndexParameter(std::string_view parameters, int32_t& index);
// A core-kind keyword's index; "Processor_Standard" gives 2; else 0.
uint8_t GetCoreKindFromName(std::string_view name);
// GetCoreKindFromName of the "NEXUS_CORE" value; 0 when absent.
uint8_t GetCoreKind(std::string_view parameters);
// The state text of a programming state; empty outside 0..5.
std::string GetProgrammingStateName(int32_t state);

} // namespace gorvik
