// The plug-in's side of the host executable's flat "ClientAPI_" exports: their binding at library
// load, the wrappers through which the plug-in calls the exports it uses (each with a fixed answer
// when the export is missing), the busy-cursor binding, and the withdrawal of queued synchronise
// requests at unload. Everything works when the executable exports nothing.
#pragma once

#include "contracts/RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {
struct LOGFONTA;
}

namespace gorvik {

// ---- Binding -------------------------------------------------------------------------------------

// The executable that loaded the plug-in. The plug-in never loads or frees it.
os::HMODULE GetHostModuleHandle();
// The module's export of that name; nil when it is missing or the module is 0.
void* GetHostExport(os::HMODULE module, const char* name);

// Looks up the table entries, the single entries and the busy cursor's entries once (each nil
// when missing); later calls return at once.
void BindClientAPI();
// Looks up the busy cursor's entries.
void BindHostCursorExports();
// How many export names have been looked up in the host module so far (diagnostics).
uint64_t HostExportLookupCount();

// The queued synchronise requests; created by the unit's start-up, nil after the unit has
// shut down. Nothing in the plug-in queues requests.
std::vector<rtl::ComPtr<rtl::IInterface>>* PendingSynchronizeRequests();
// Passes every queued request that supports ISynchronizeRequest to HostRemoveSynchronize,
// releasing each, then frees the list.
void WithdrawSynchronizeRequests();

// Unit start: BindClientAPI and an empty PendingSynchronizeRequests. Unit shut-down:
// WithdrawSynchronizeRequests.
void InitializeClientAPIUnit();
void FinalizeClientAPIUnit();

// ---- Wrappers ------------------------------------------------------------------------------------
// Each looks at its entry point on every call; the comment gives the answer without export.

// The host's client with a reference; client untouched.
void GetHostClientInterface(IClient** client);
bool HostGetPrefUseLuna();                            // false
bool HostGetPrefHideFloatingPanels();                 // false
void HostSetPrefHideFloatingPanels(bool value);       // nothing
bool HostGetUseExternalWebBrowser();                  // true
bool HostGetIntegratedHelpSystem();                   // false
bool HostGetUseSystemLocaleLanguage();                // false
bool HostGetUseLocalizedDialogs();                    // false
void HostAddStartupMessage(const std::string& text);  // nothing
void HostRemoveSynchronize(rtl::IInterface* request); // nothing
// manager is cleared first; stays nil.
void HostGetTranslationManager(rtl::ComPtr<ITranslationManager>& manager);
int32_t HostUpdateFont(os::LOGFONTA* font); // 0
void HostSetErrorInfo(const std::u16string& message, const std::u16string& details,
                      const void* address); // nothing
void HostClearErrorInfo();                  // nothing
void HostHandleException(int32_t value);    // nothing
// Both outs are emptied before the call; false and empty outs.
bool HostGetHelpFileAndTopic(const std::u16string& key, std::u16string& helpFile, std::u16string& topic);
// The folder where the host keeps its user's settings; "".
std::string HostSpecialFolderApplicationData();

// EndHostCursor belongs in a protected block.
void BeginHostCursor(int16_t cursor); // nothing
void EndHostCursor();                 // nothing

} // namespace gorvik
