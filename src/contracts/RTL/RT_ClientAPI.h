// The host executable's flat "ClientAPI_" exports, bound by name at library load: the binding
// record, the wrappers through which the plug-in calls the exports it uses (each with a fixed
// answer when the export is missing), the busy-cursor binding, and the withdrawal of queued
// synchronise requests at unload. Everything works when the executable exports nothing.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {
struct LOGFONTA;
}

namespace gorvik {

// ---- Export signatures ---------------------------------------------------------------------------
// Texts are zero-terminated 8-bit unless wide; one-byte Booleans (non-zero true).

using TClientAPI_GetClientInterface = void (*)(IClient** client);
using TClientAPI_GetBoolean = uint8_t (*)();
using TClientAPI_SetBoolean = void (*)(uint8_t value);
using TClientAPI_AddStartupMessage = void (*)(const char* text);
using TClientAPI_RemoveSynchronize = void (*)(rtl::IInterface* request);
using TClientAPI_GetTranslationManager = void (*)(ITranslationManager** manager);
// Non-zero tells the caller to rebuild its font from the record, which the host may change.
using TClientAPI_UpdateFont = int32_t (*)(os::LOGFONTA* font);
using TClientAPI_SetErrorInfo = void (*)(const char16_t* message, const char16_t* details,
                                         const void* address);
using TClientAPI_ClearErrorInfo = void (*)();
using TClientAPI_HandleException = void (*)(int32_t value);
// The two outs arrive empty; the result says whether the host knows the key.
using TClientAPI_GetHelpFileAndTopic = uint8_t (*)(const char16_t* key, std::u16string* helpFile,
                                                   std::u16string* topic);
using TClientAPI_BeginCursor = void (*)(int16_t cursor);
using TClientAPI_EndCursor = void (*)();

// Names of the bound entries, in table order.
inline constexpr int kClientAPITableSize = 106;  // client interface, settings, start-up, synchronisation
inline constexpr int kClientAPISingleCount = 29; // files, special folders, services, errors, updates
extern const char* const kClientAPITableNames[kClientAPITableSize];
extern const char* const kClientAPISingleNames[kClientAPISingleCount];

// ---- Binding -------------------------------------------------------------------------------------

// The executable that loaded the plug-in. The plug-in never loads or frees it.
os::HMODULE GetHostModuleHandle();
// The module's export of that name; nil when it is missing or the module is 0.
void* GetHostExport(os::HMODULE module, const char* name);

// Looks up the 106 table entries and the 29 single entries once (each nil when missing); later
// calls return at once.
void BindClientAPI();
// Looks up ClientAPI_BeginCursor and ClientAPI_EndCursor.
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

// The plug-in passes crHourGlass; EndHostCursor belongs in a protected block.
inline constexpr int16_t crHourGlass = -11;
void BeginHostCursor(int16_t cursor); // nothing
void EndHostCursor();                 // nothing

} // namespace gorvik
