// What the device model, the workspace and the command executor share: the match modes that decide
// whether a project configuration, a core or a scanned chain device belongs to a device name, the
// host project look-ups (output folders, documents of given kinds, the embedded tool chain and
// downloader), the two-column summary of a flow run, the version text of board firmware, and the
// keyword tables of the host commands and port scopes.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "rtl/KeywordTables.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vcl {
class TControl;
class TFont;
class TWinControl;
} // namespace vcl

namespace gorvik {

// How two device names are matched.
enum TMatchMode : uint8_t {
    eMatch_SameName = 0, // equal ignoring letter case
    eMatch_PinCompatible = 1, // the device library says pin compatible
    eMatch_SameJTagDevice = 2, // both known to the library, with ids of the same device
};

// The result of matching a device to a core.
enum TCoreMatch : uint8_t {
    eCoreMatch_None = 0,
    eCoreMatch_SameJTagId = 1, // the core's configuration text or library reference is the same device
    eCoreMatch_SameName = 2, // the device is named as the core asks
};

// ---- Device and core matching -------------------------------------------------------------------------
// Modes 1 and 2 and the core match need the device library; without it they match nothing.

// Any other mode matches nothing.
bool DeviceNamesMatch(std::string_view nameA, std::string_view nameB, uint8_t mode);
// Whether configuration C of the linked project targets the device (an embedded project ignores C).
bool ConfigurationTargetsDevice(std::string_view deviceName, IProjectLink* projectLink,
                                std::string_view configuration, uint8_t mode);
// The first configuration, in project order, that targets the device; false and empty when none.
bool FindConfigurationForDevice(std::string_view deviceName, IProjectLink* projectLink, uint8_t mode,
                                std::string& configuration);
// The device names that share the JTAG id: sorted, letter case ignored, without duplicates.
std::unique_ptr<rtl::TStringList> GetDeviceNamesForJTagId(uint32_t jtagId);
// A TCoreMatch; none for a nil core.
uint8_t MatchDeviceToCore(std::string_view deviceName, uint32_t jtagId, INexusCore* core);
uint8_t MatchChainDeviceToCore(IJTagDevice* chainDevice, INexusCore* core);
// Gives the soft link the first name of its device's JTAG id that the core asks for.
void RenameToCoreDevice(IDeviceLink* softLink, INexusCore* core);

// ---- Project functions ----------------------------------------------------------------------------------

// The HDL synthesizer's output folder of the configuration; empty without synthesizer.
std::u16string GetConfigurationOutputFolder(IProject* project, const std::u16string& configuration);
// The output folder of an FPGA, embedded or script project; empty for other projects, nil and the
// free-documents project.
std::u16string GetProjectOutputFolder(IProject* project);
// The full paths of the project's documents whose kind is one of the kinds (ASCII letter case
// ignored), in project order; nil when none matched or the project is nil.
std::unique_ptr<rtl::TStringList> GetProjectDocumentsOfKinds(const rtl::TStrings& kinds, IProject* project);
// The host workspace's embedded downloader and tool-chain manager; nil when it offers none.
void GetEmbeddedDownloader(rtl::ComPtr<IEmbeddedDownloader>& downloader);
void GetEmbeddedToolchainManager(rtl::ComPtr<IEmbeddedToolchainManager>& manager);

// ---- Texts ----------------------------------------------------------------------------------------------

// "V<a>_<b>_<cc>" of a version packed as (a << 16) | (b << 8) | c; empty for 0 and -1.
std::string FormatVersionText(int32_t version);

// ---- Command tables ---------------------------------------------------------------------------------
// The keywords of the host commands' "Action" and of the port scopes; index 0 is "None". Keywords
// compare ignoring the letter case of ASCII letters; the first equal entry wins.

// Device-list actions ("Action" of the command "Configure").
#define GORVIK_DEVICE_LIST_ACTIONS(X, P)                                                                   \
    X(P, None, 0) X(P, EditDeviceList, 1) X(P, EditCurrentHardDevice, 2) X(P, RemoveCurrentHardDevice, 3) \
    X(P, AddHardDevice, 4) X(P, SwitchDevices, 5) X(P, ChangeDevice, 6) X(P, VendorToolSupport, 7)        \
    X(P, VendorDeviceSupport, 8) X(P, TreskelUpdates, 9) X(P, AddHardDeviceSearch, 10)                    \
    X(P, EditCurrentHardDeviceSearch, 11) X(P, ChooseCompatibleHardDevice, 12) X(P, SwitchSoftDevices, 13) \
    X(P, AddCurrentHardDeviceCopyToVirtualPort, 14)
RTL_KEYWORD_ENUM(TDeviceListAction, int32_t, eListAction_, kDeviceListActionNames,
                 GORVIK_DEVICE_LIST_ACTIONS);

// Hard-device flow actions ("Action" of the command "FlowAction").
#define GORVIK_HARD_DEVICE_FLOW_ACTIONS(X, P)                                                              \
    X(P, None, 0) X(P, CompileHardDeviceFile, 1) X(P, RebuildHardDeviceFile, 2)                           \
    X(P, CompileHardDeviceFileAndDownload, 3) X(P, RebuildHardDeviceFileAndDownload, 4)                   \
    X(P, DownloadExistingHardDeviceFile, 5) X(P, CompileAllHardDeviceFiles, 6)                            \
    X(P, RebuildAllHardDeviceFiles, 7) X(P, CompileAllHardDeviceFilesAndDownload, 8)                      \
    X(P, RebuildAllHardDeviceFilesAndDownload, 9) X(P, DownloadAllExistingHardDeviceFiles, 10)            \
    X(P, StopHardDeviceFlow, 11)
RTL_KEYWORD_ENUM(THardDeviceFlowAction, int32_t, eFlowAction_, kHardDeviceFlowActionNames,
                 GORVIK_HARD_DEVICE_FLOW_ACTIONS);

// Chain actions ("Action" of the command "RunDiagnostic").
#define GORVIK_CHAIN_ACTIONS(X, P)                                                                         \
    X(P, None, 0) X(P, ScanFpgaChain, 1) X(P, ScanNexusChain, 2) X(P, ScanTreskelChain, 3)                \
    X(P, TestCableConnections, 4) X(P, ParallelPortDebugger, 5) X(P, RefreshStatus, 6)
RTL_KEYWORD_ENUM(TChainAction, int32_t, eChainAction_, kChainActionNames, GORVIK_CHAIN_ACTIONS);

// Port scopes.
#define GORVIK_PORT_SCOPES(X, P)                                                                           \
    X(P, None, 0) X(P, All, 1) X(P, Live, 2) X(P, Virtual, 3) X(P, SinglePort, 4) X(P, Stored, 5)
RTL_KEYWORD_ENUM(TPortScope, int32_t, eScope_, kPortScopeNames, GORVIK_PORT_SCOPES);

// The "Action" value in the command's table; 0 when "Action" is absent or not found (a bare
// keyword is no command text).
int32_t GetDeviceListAction(std::string_view parameters);
int32_t GetHardDeviceFlowAction(std::string_view parameters);
int32_t GetChainAction(std::string_view parameters);
// A scope keyword's index; 0 when not found.
int32_t GetPortScope(std::string_view keyword);

// ---- Flow summary ---------------------------------------------------------------------------------------

// A two-column text table that a flow run fills and the results-summary dialog shows.
class TFlowSummary {
public:
    TFlowSummary(std::string title, std::string reportFileName);

    void AddLine(const std::string& key, const std::string& value);
    int32_t GetCount() const { return Keys.GetCount(); }
    // The index must lie within the lines.
    std::string GetKey(int32_t index) const { return Keys.Get(index); }
    std::string GetValue(int32_t index) const { return Values.Get(index); }

    rtl::TStringList Keys;
    rtl::TStringList Values;
    int32_t KeyWidth = 0; // characters (not bytes) of the longest key so far
    int32_t ValueWidth = 0; // characters of the longest value so far
    std::string Title;
    // The dialog offers the report only when this file exists; may be empty.
    std::string ReportFileName;
};

// ---- Controls -----------------------------------------------------------------------------------

// The plug-in's default font: "Arial", 8 points, the window-text colour, no style.
void SetDefaultFont(vcl::TFont* font);
// Switches the control's drawing off (WM_SETREDRAW 0) while it has a window; nil does nothing.
void BeginControlUpdate(vcl::TWinControl* control);
// Switches drawing on again (WM_SETREDRAW 1) and refreshes the control's tree; nothing without a window.
void EndControlUpdate(vcl::TWinControl* control);
// Repaints the control and, for a windowed one, its frame when the client area is smaller than the
// control, then every child in order.
void RefreshControlTree(vcl::TControl* control);
// True when the client area's width or height differs from the control's.
bool ClientSizeDiffers(vcl::TWinControl* control);

} // namespace gorvik
