// The board test records: station configurations with their instructions and equipment usages,
// tests, their elements, stages and instructions, test equipment classes and the results of a test
// on a board. Indexes, instruction numbers, statuses and results are texts; the kind of a test
// element is an enumeration written by the names of its values.
#pragma once

#include "portal/PortalMachinery.h"
#include "portal/Portal_EPM.h"

namespace gorvik {

// EPM_ConfigurationInstruction and EPM_TestEquipmentUsage stand before EPM_StationConfiguration,
// whose lists hold them, so every expansion reaches them first. An Enum field gives its name, then
// the enum's name without T, then the value names joined by |. A value is written by name, and its
// ordinal is its place in that text: ordinal 2 is eTestElement_OneWireProg. EPM_TestResult repeats
// the station, session, operator, address and computer fields of EPM_Board in the same order.
#define GORVIK_EPM_TESTS(X)                                                                                          \
    X(EPM_ConfigurationInstruction, PRT_Object, (String, InstructionNo), (String, ConfigurationGUID),                \
      (String, Detail), (String, Index))                                                                             \
    X(EPM_TestEquipmentUsage, PRT_Object, (String, InstanceName), (String, StationConfigurationGUID),                \
      (String, TestEquipmentGUID))                                                                                   \
    X(EPM_StationConfiguration, PRT_Object, (String, ConfigurationName),                                             \
      (List, Instructions, Instruction, EPM_ConfigurationInstruction),                                               \
      (List, Equipment, Equipment, EPM_TestEquipmentUsage))                                                          \
    X(EPM_Test, PRT_Object, (String, TestClassName), (String, Description), (String, TestFunction),                  \
      (String, TestStatus), (String, PassConditions), (String, StationConfigurationGUID))                            \
    X(EPM_TestElement, PRT_Object, (String, InstanceName), (String, TestStageGUID), (String, TestGUID),              \
      (String, Description), (String, Index), (String, DownloadDevice_Board), (String, DownloadDevice_Hard),         \
      (String, DownloadDevice_Soft), (String, DownloadFilename_Board), (String, DownloadFilename_Hard),              \
      (String, DownloadFilename_Soft), (String, DownloadAddress_Board), (String, DownloadAddress_Soft),              \
      (String, DownloadLocation_Board), (Boolean, DownloadFlashWrite), (Boolean, DownloadReset),                     \
      (Enum, Kind, "TestElementKind",                                                                                \
       "eTestElement_Download|eTestElement_ManualTest|eTestElement_OneWireProg|eTestElement_BoardRegistration|"      \
       "eTestElement_TestInitiation|eTestElement_RecordTestResults"),                                                \
      (Integer, TestIdentifier))                                                                                     \
    X(EPM_TestEquipmentClass, PRT_Object, (String, TestEquipmentClassName), (String, Description),                   \
      (String, PictureGUID))                                                                                         \
    X(EPM_TestInstruction, PRT_Object, (String, InstructionNo), (String, TestGUID), (String, Detail),                \
      (String, Index))                                                                                               \
    X(EPM_TestResult, PRT_Object, (String, InstanceName), (String, TestGUID), (String, BoardGUID),                   \
      (String, TestResult), (String, StationGUID), (String, StationName), (String, SessionGUID),                     \
      (String, SessionName), (String, OperatorGUID), (String, OperatorName), (String, Address_HDD),                  \
      (String, Address_MAC), (String, Address_IP), (String, ComputerName), (String, ComputerUserName),               \
      (String, ComputerDomainName))                                                                                  \
    X(EPM_TestStage, PRT_Object, (String, StageName), (String, BoardKindGUID), (String, Index))

// Expands the table with GORVIK_PORTAL_INTERFACE; Portal_EPM_Tests.cpp expands it again for the
// definitions and the registration.
GORVIK_EPM_TESTS(GORVIK_PORTAL_INTERFACE)

// The kinds of a test element, by ordinal; there is no unknown kind.
enum class TTestElementKind : uint8_t {
    // Must keep the order of the Enum text in the table, because an ordinal picks its name there;
    // a change to either needs the same change to the other. This is ordinal 0, so a
    // value-initialised kind is a download.
    eTestElement_Download,
    eTestElement_ManualTest,
    eTestElement_OneWireProg,
    eTestElement_BoardRegistration,
    eTestElement_TestInitiation,
    // Ordinal 5, matching the sixth and last name in the table's text.
    eTestElement_RecordTestResults
};

} // namespace gorvik
