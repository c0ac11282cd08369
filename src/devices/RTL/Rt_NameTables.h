// The keyword tables through which parameter texts name actions, targets and core kinds, and the
// lookups that turn a keyword into its index (0, "None", when it is not in the table); the tables of
// the host commands and the port scopes belong to the workbench utilities. Only the keywords travel
// between programs; the indexes stay inside the plug-in. Keywords compare ignoring the letter case
// of ASCII letters; the first equal entry wins.
#pragma once

#include "rtl/KeywordTables.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// Process actions ("Action"). 24 has no keyword.
#define GORVIK_PROCESS_ACTIONS(X, P)                                                                       \
    X(P, None, 0) X(P, PauseProcessor, 1) X(P, ContinueProcessor, 2) X(P, ResetProcessor, 3)              \
    X(P, SingleStepProcessor, 4) X(P, CompileProgram, 5) X(P, DownloadProgram, 6) X(P, StartDebug, 7)     \
    X(P, EndDebug, 8) X(P, ShowAboutDialog, 9) X(P, ResetDevice, 10) X(P, DownloadToDevice, 11)           \
    X(P, ShowViewer, 12) X(P, ChooseAndDownload, 13) X(P, ProcessorMenu, 14)                              \
    X(P, ConfigureJTAGIdMapping, 15) X(P, Flash_ResetDevice, 16) X(P, Flash_ConfigureDevice, 17)          \
    X(P, Flash_DownloadDevice, 18) X(P, Flash_ChooseAndDownload, 19) X(P, WriteToFlash, 20)               \
    X(P, ConfigureFpgaProject, 21) X(P, ShowConfiguration, 22) X(P, ShowCurrentSense, 23)                 \
    X(P, CustomAction, 25) X(P, OnDblClick, 26) X(P, HideViewer, 27) X(P, UpdateFirmware, 28)             \
    X(P, ToggleFirmwareAutoUpdate, 29)
RTL_KEYWORD_ENUM(TProcessAction, int32_t, eAction_, kProcessActionNames, GORVIK_PROCESS_ACTIONS);

// Targets ("Target").
#define GORVIK_PROCESS_TARGETS(X, P)                                                                       \
    X(P, None, 0) X(P, SoftDevice, 1) X(P, HardDevice, 2) X(P, SoftChain, 3) X(P, HardChain, 4)           \
    X(P, BoardDevice, 5) X(P, BoardChain, 6)
RTL_KEYWORD_ENUM(TProcessTarget, int32_t, eTarget_, kProcessTargetNames, GORVIK_PROCESS_TARGETS);

// Core kinds ("NEXUS_CORE"); "Processor_Standard" is an older name of Processor_Normal.
#define GORVIK_CORE_KINDS(X, P)                                                                            \
    X(P, None, 0) X(P, Processor_OCDS, 1) X(P, Processor_Normal, 2) X(P, Processor_Hard, 3)               \
    X(P, Memory_Program, 4) X(P, Memory_Data, 5) X(P, Instrument, 6) X(P, ClockManager, 7)                \
    X(P, Processor_Standard, 2)
RTL_KEYWORD_ENUM(TCoreKind, uint8_t, eCoreKind_, kCoreKindNames, GORVIK_CORE_KINDS);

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
// The state text of a programming state (INexusDevice::GetProgrammingState); empty outside 0..5.
std::string GetProgrammingStateName(int32_t state);

} // namespace gorvik
