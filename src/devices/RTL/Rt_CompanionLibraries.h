// The companion libraries as the device model reaches them: the JTAG device library
// "OblenVaskor.dll", the USB-JTAG driver installer "QRVOlme.dll", the core generator
// "PeskWandomir.DLL", the component configurator "HarnovelSkettrimValoq.DLL", the host's HDL
// synthesizer "FaskGMKT.DLL" and the host's schematic server. A missing library or export gives a
// neutral answer, so the plug-in works with fewer devices or features. Beside them, the JTAG
// identification codes of the development boards' controllers and the JTAG-id comparison.
//
// The library handles and looked-up addresses are process-wide and kept for the life of the
// process: libraries are never unloaded, and a load that failed is tried again on the next call.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace gorvik {

// ---- Loading ---------------------------------------------------------------------------------------

// Where the companion libraries are installed: the installation's "System" folder, with its
// trailing delimiter.
std::string GetCompanionLibraryFolder();
// When the slot is 0: the handle of an already loaded module of that bare name, else the library
// loaded from the companion folder. A failure leaves the slot 0 and raises nothing.
void LoadCompanionLibrary(os::HMODULE& slot, const std::string& fileName);
// "OblenVaskor.dll" and "QRVOlme.dll"; true when the library is there.
bool LoadJTagLibrary();
bool LoadUSBDriverLibrary();
// Unit shut-down: forgets every handle and address (nothing is unloaded).
void FinalizeCompanionLibrariesUnit();

// ---- JTAG device library ---------------------------------------------------------------------------
// Each clears its out value, loads the library, looks the export up and calls it. A missing library
// or export gives success with the cleared value; an error inside, a failing status of the export
// included, becomes a failing status with its message as the thread's error information.

rtl::HRESULT GetJTagPortCount(int32_t& count);
rtl::HRESULT ScanJTagPorts();
rtl::HRESULT ReleaseJTagPorts();
rtl::HRESULT GetJTagPort(int32_t index, IJtagPort** port);
rtl::HRESULT SetJTagTicks(int32_t ticks);
// nil without library: every caller checks for it.
rtl::HRESULT GetDeviceManager(IDeviceManager** manager);
// The index of the port among the library's ports by identity; -1 for nil or a port it no longer
// lists.
rtl::HRESULT FindJTagPortIndex(IJtagPort* port, int32_t& index);

// ---- USB-JTAG driver installer ---------------------------------------------------------------------
// False when the library or the export is missing; each export is looked up once and kept.

bool UninstallOldVeltraneUSBJTAGDrivers();
bool IsLatestVeltraneUSBJTAGDriverInstalled();
bool InstallLatestVeltraneUSBJTAGDriver();
// The installer's call-backs: busy cursor and status text on, off again, and its messages shown
// as errors (an empty one is ignored).
void OnUSBDriverInstallStart();
void OnUSBDriverUninstallStart();
void OnUSBDriverProgressEnd();
void OnUSBDriverMessage(const char16_t* message);

// ---- Other libraries and servers -------------------------------------------------------------------

// The core generator; nil and success without library or export.
rtl::HRESULT GetPeskWandomir(IPeskWandomir** generator);
// The configurator manager; nil and success without library or export.
rtl::HRESULT GetConfiguratorManager(IConfiguratorManager** manager);
// The HDL synthesizer: "FaskGMKT.DLL" is never loaded directly, the host is asked to start its
// server "FASKGMKT" when the module is not loaded; nil without it (and without host). Errors pass.
rtl::ComPtr<IHDLSynthesizer> GetSynthesizer();
// The host's running server "SCH" as schematic server; nil without host, server or interface.
rtl::ComPtr<ISchematicServer> GetSchematicServer();

// What a walk over a sheet's components found.
enum class TSheetWalk { NoSheet, NoIterator, Walked };
// What the walk does at an object of the sheet that is not a component.
enum class TNonComponentObject { Skip, EndWalk };
// Visits the components of the sheet at the path, in the sheet's order, until the visitor answers
// false. NoSheet without schematic server or sheet, NoIterator when the sheet gives no iterator;
// the iterator goes back to the sheet also when a call fails. Failing calls raise.
TSheetWalk WalkSheetComponents(const std::string& documentPath, TNonComponentObject nonComponent,
                               const std::function<bool(ISchematicComponent&)>& visit);

// ---- Board controllers and JTAG ids -----------------------------------------------------------------

// The JTAG identification codes of the board controllers, by board type.
inline constexpr std::array<uint32_t, 13> kBoardControllerIds = {
    0x18473, 0x19473, 0x1A473, 0x1C473, 0x1D473, 0x1E473, 0x1F473,
    0x21473, 0x22473, 0x23473, 0x24473, 0x25473, 0x26473,
};
// The board type of an id no table entry matches: the second-generation desktop board.
inline constexpr int32_t kDefaultBoardType = 2;

// The id with its version field cleared, unless its manufacturer field is 0x6E.
uint32_t NormalizeJTagId(uint32_t id);
// The device manager's comparison; without library the normalized ids compared.
bool SameJTagDevice(uint32_t a, uint32_t b);
bool IsBoardControllerId(uint32_t id);
// The first table entry that is the same device; kDefaultBoardType when none is.
int32_t GetBoardTypeIndex(uint32_t id);
// False for nil; otherwise whether the device's JTAG id is a board controller's (a failing call
// raises).
bool IsBoardController(IDeviceInformation* device);

} // namespace gorvik
