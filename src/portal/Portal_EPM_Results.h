// The board production and test area's answers: one result list per record class that is queried
// on its own (the sessions of a board have none), the boards with their test results, and the
// area's class-info bundle, which carries attachments beside the area's records.
#pragma once

#include "portal/Portal_EPM.h"
#include "portal/Portal_EPM_Production.h"
#include "portal/Portal_EPM_Tests.h"
#include "portal/Portal_PRT_Sessions.h"

namespace gorvik {

// There are fourteen result lists, one for each record class of the production and test tables
// except EPM_TreskelSession. Each adds an ExecutionDate and the Records of one class beside the
// Message and Success of the PRT_Result base. EPM_BoardDetails pairs boards with test results and
// has no ExecutionDate. EPM_ClassInfo holds sixteen lists: one for each of the fifteen record
// classes of the two tables, EPM_TreskelSession included, and then Attachments of PRT_Attachment,
// the only item class from outside the area. That list order differs from both tables, and as in
// the other class-info bundle it is the order in which the fields stand.
#define GORVIK_EPM_RESULTS(X)                                                                                        \
    X(Result_GetEPM_AssemblyBatches, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, EPM_AssemblyBatch))                                                                    \
    X(Result_GetEPM_BoardKinds, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, EPM_BoardKind))       \
    X(Result_GetEPM_Boards, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, EPM_Board))               \
    X(Result_GetEPM_ConfigurationInstructions, PRT_Result, (DateTime, ExecutionDate),                                \
      (List, Records, Record, EPM_ConfigurationInstruction))                                                         \
    X(Result_GetEPM_ProductionSites, PRT_Result, (DateTime, ExecutionDate),                                          \
      (List, Records, Record, EPM_ProductionSite))                                                                   \
    X(Result_GetEPM_ProductionStations, PRT_Result, (DateTime, ExecutionDate),                                       \
      (List, Records, Record, EPM_ProductionStation))                                                                \
    X(Result_GetEPM_StationConfigurations, PRT_Result, (DateTime, ExecutionDate),                                    \
      (List, Records, Record, EPM_StationConfiguration))                                                             \
    X(Result_GetEPM_TestElements, PRT_Result, (DateTime, ExecutionDate),                                             \
      (List, Records, Record, EPM_TestElement))                                                                      \
    X(Result_GetEPM_TestEquipmentClasses, PRT_Result, (DateTime, ExecutionDate),                                     \
      (List, Records, Record, EPM_TestEquipmentClass))                                                               \
    X(Result_GetEPM_TestEquipmentUsages, PRT_Result, (DateTime, ExecutionDate),                                      \
      (List, Records, Record, EPM_TestEquipmentUsage))                                                               \
    X(Result_GetEPM_TestInstructions, PRT_Result, (DateTime, ExecutionDate),                                         \
      (List, Records, Record, EPM_TestInstruction))                                                                  \
    X(Result_GetEPM_TestResults, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, EPM_TestResult))     \
    X(Result_GetEPM_Tests, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, EPM_Test))                 \
    X(Result_GetEPM_TestStages, PRT_Result, (DateTime, ExecutionDate), (List, Records, Record, EPM_TestStage))       \
    X(EPM_BoardDetails, PRT_Result, (List, Boards, Board, EPM_Board),                                                \
      (List, TestResults, TestResult, EPM_TestResult))                                                               \
    X(EPM_ClassInfo, PRT_Result, (List, Boards, Board, EPM_Board), (List, BoardKinds, BoardKind, EPM_BoardKind),     \
      (List, ProductionSites, ProductionSite, EPM_ProductionSite),                                                   \
      (List, ProductionStations, ProductionStation, EPM_ProductionStation),                                          \
      (List, TestEquipmentClasses, TestEquipmentClass, EPM_TestEquipmentClass),                                      \
      (List, TestEquipmentUsages, TestEquipmentUsage, EPM_TestEquipmentUsage),                                       \
      (List, StationConfigurations, StationConfiguration, EPM_StationConfiguration),                                 \
      (List, ConfigurationInstructions, ConfigurationInstruction, EPM_ConfigurationInstruction),                     \
      (List, AssemblyBatches, AssemblyBatch, EPM_AssemblyBatch), (List, TestStages, TestStage, EPM_TestStage),       \
      (List, TestElements, TestElement, EPM_TestElement), (List, Tests, Test, EPM_Test),                             \
      (List, TestResults, TestResult, EPM_TestResult),                                                               \
      (List, TestInstructions, TestInstruction, EPM_TestInstruction),                                                \
      (List, TreskelSessions, TreskelSession, EPM_TreskelSession),                                                   \
      (List, Attachments, Attachment, PRT_Attachment))

// Expands the table with GORVIK_PORTAL_INTERFACE. Portal_EPM_Results.cpp expands it again for the
// definitions and the registration, so a new entry needs no edit elsewhere. For example,
// Result_GetEPM_Boards becomes TResult_GetEPM_Boards and is registered as Result_GetEPM_Boards.
// The registering function is declared in Portal_EPM.h, where RegisterEPMClasses calls it after
// the production and test ones.
GORVIK_EPM_RESULTS(GORVIK_PORTAL_INTERFACE)

} // namespace gorvik
