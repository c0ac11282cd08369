// How the plug-in reaches host facilities that are not plain client calls: the host's design
// workspace (from the workspace-manager library the host has loaded), documents by special name,
// the shared image list with images found by name or document kind, host server processes run
// with a parameter text, the host's main window, the parallel-port manager library, and PDF help
// opened in the PDF reader at a page with a one-time warning about old reader versions.
#pragma once

#include "RTL/RT_ImageList.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_Workspace.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"
#include "vcl/ImgList.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// The workspace-manager library and its export: (out workspace) -> status.
inline constexpr const char* kWorkspaceLibraryName = "TorvalBeskin.DLL";
inline constexpr const char* kGetWorkspaceExportName = "GetWorkspace";
using TGetWorkspaceFunction = rtl::HRESULT (*)(IWorkspace** workspace);

// The parallel-port manager library and its export: (out interface) -> status.
inline constexpr const char* kParallelPortLibraryName = "BrovinelKandSorrik.DLL";
inline constexpr const char* kGetParallelPortExportName = "GetBrovinelKandSorrik";
using TGetParallelPortFunction = rtl::HRESULT (*)(rtl::IInterface** manager);

// ---- Workspace and documents ---------------------------------------------------------------------------

// The host's workspace through "TorvalBeskin.DLL"!"GetWorkspace", looked for among the loaded
// modules only (never loaded). Without the library the workspace stays nil and the status is 0; a
// failure inside (also a failing status of the export) gives E_UNEXPECTED.
rtl::HRESULT GetWorkspaceInterface(IWorkspace** workspace);
rtl::ComPtr<IWorkspace> GetWorkspaceInterface();
// The open document of the workspace's specially named document ("PickATask"); nil without
// workspace, without host or when it is not open. A failing host call raises.
void FindDocumentByName(std::string_view specialName, rtl::ComPtr<IServerDocument>& document);

// ---- Images --------------------------------------------------------------------------------------------

// The data module that holds the plug-in's shared 16 x 16 image list, the toolkit's image list that
// grids and tree lists index.
class TImageListForm {
public:
    // The list starts with the images stored with the module, the module's bitmap resource
    // "MAIN_IMAGELIST" (cells side by side, magenta masked): 20 a schematic component or core, 38 a
    // firmware index location. Raises when the module lacks it.
    TImageListForm();
    vcl::TImageList Main_ImageList;
};

// The shared image list; the data module is made on first use.
vcl::TImageList& GetMainImageList();
// The image of the name in the shared list, added on first use and cached (names compared
// ignoring case): "UNKNOWN" names take the shell's small icon of their extension; other names the
// bitmap "<name>.bmp" of the document images folder or of the buttons folder. -1 when there is
// none (not cached, so a later call tries again). Raises when a found bitmap cannot be read.
int32_t ImageIndexByName(std::string_view name);
// The host's image name for the document kind, then ImageIndexByName; -1 without host.
int32_t ImageIndexForDocumentKind(std::string_view documentKind);

// ---- Host processes and window -------------------------------------------------------------------------

// Runs the host process "Server:Process" with the parameter buffer of bufferSize characters (the
// terminator included), which the process may answer into, and the view. Nothing without host;
// raises when the host offers no process launcher or the process fails.
void RunServerProcess(std::string_view processName, char* parameters, int32_t bufferSize, IServerView* view);
// The same with a parameter text: it travels in a buffer of its own (at least 1024 characters)
// with the text's length plus one as its size, and the host's current view.
void RunServerProcessWithParams(std::string_view processName, std::string_view parameters);
// The host's main window; 0 without host.
os::HWND GetHostWindowHandle();

// ---- Parallel-port manager ----------------------------------------------------------------------------

// The manager from "BrovinelKandSorrik.DLL"!"GetBrovinelKandSorrik": the library is taken from the
// loaded modules, else loaded from the system folder (never freed). Nil without the library; a
// failing status of the export raises.
void GetParallelPortInterface(rtl::ComPtr<rtl::IInterface>& manager);

// ---- PDF help ------------------------------------------------------------------------------------------

inline constexpr const char* kAcrobatWarningText =
    "Some features of the Veltrane Designer documentation system use functionality unavailable in your "
    "version of Acrobat Reader. We recommend version 6.0 or higher.";
inline constexpr const char* kAcrobatWarningHint =
    "A newer version can be downloaded free of charge from the reader maker's website.";

// "EnableAcrobatVersionPopup" under the platform key's "\Forms" (current user); absent is enabled.
bool IsAcrobatWarningEnabled();
void DisableAcrobatWarning();
// Shows the reader warning when enabled; ticking "Don't show this again" disables it.
void ShowAcrobatWarning();
// The reader's open command from the file classes, without its "%1" and "/u" parts; empty when
// no reader is registered.
std::string GetPdfViewerCommand();
// The reader's major version: from its registered classes, else from the program file the
// command names (4 when it has no version). Raises when that program file cannot be examined.
int32_t GetPdfViewerVersion(std::string_view command);
// Sends the command to the reader's data-exchange service "acroview", topic "control"; nothing
// when no conversation can be made.
void DdeExecute(std::string_view command);
// Opens the PDF file (else the same name in the help folder) in the reader at the page. False
// when the file or the reader's program is missing or the reader could not be started.
bool OpenPdfAtPage(std::string_view fileName, int32_t page);

// ---- Unit life -----------------------------------------------------------------------------------------

// Library shut-down (and start): forgets the libraries found, frees the image name cache and the
// image list's data module.
void FinalizeWorkspaceAccessUnit();

} // namespace gorvik
