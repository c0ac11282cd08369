// The host executable's flat "ClientAPI_" exports as both sides know them: the names and
// signatures of the binding record's table, single and busy-cursor entries. The plug-in's binding
// and wrappers are the framework's (RTL/RT_ClientAPI.h).
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_HostExportList.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <iterator>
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
// The host's per-user settings folder, without a trailing delimiter; arrives empty.
using TClientAPI_SpecialFolder = void (*)(std::string* folder);
using TClientAPI_BeginCursor = void (*)(int16_t cursor);
using TClientAPI_EndCursor = void (*)();

// ---- Entries -------------------------------------------------------------------------------------
// The entries of the binding, each named as its export, in binding order (RT_HostExportList.h):
// the table (client interface, settings, start-up, synchronisation), the single entries (files,
// special folders, services, errors, updates) and the busy cursor.

enum class TClientAPITableEntry : int {
    GORVIK_CLIENTAPI_TABLE(GORVIK_EXPORT_ENUMERATOR, GORVIK_EXPORT_ENUMERATOR)
};
enum class TClientAPISingleEntry : int {
    GORVIK_CLIENTAPI_SINGLES(GORVIK_EXPORT_ENUMERATOR, GORVIK_EXPORT_ENUMERATOR)
};
enum class TClientAPICursorEntry : int {
    GORVIK_CLIENTAPI_CURSOR(GORVIK_EXPORT_ENUMERATOR, GORVIK_EXPORT_ENUMERATOR)
};

inline constexpr const char* const kClientAPITableNames[] = {
    GORVIK_CLIENTAPI_TABLE(GORVIK_EXPORT_NAME, GORVIK_EXPORT_NAME)};
inline constexpr const char* const kClientAPISingleNames[] = {
    GORVIK_CLIENTAPI_SINGLES(GORVIK_EXPORT_NAME, GORVIK_EXPORT_NAME)};
inline constexpr const char* const kClientAPICursorNames[] = {
    GORVIK_CLIENTAPI_CURSOR(GORVIK_EXPORT_NAME, GORVIK_EXPORT_NAME)};

inline constexpr int kClientAPITableSize = static_cast<int>(std::size(kClientAPITableNames));
inline constexpr int kClientAPISingleCount = static_cast<int>(std::size(kClientAPISingleNames));
inline constexpr int kClientAPICursorCount = static_cast<int>(std::size(kClientAPICursorNames));
// The host's binding record holds 106 table entries and 29 single ones.
static_assert(kClientAPITableSize == 106 && kClientAPISingleCount == 29, "the ClientAPI record is fixed");

#define GORVIK_TABLE_SIGNATURE(Name, Signature) GORVIK_EXPORT_SIGNATURE(TClientAPITableEntry, Name, Signature)
#define GORVIK_SINGLE_SIGNATURE(Name, Signature)                                                             \
    GORVIK_EXPORT_SIGNATURE(TClientAPISingleEntry, Name, Signature)
#define GORVIK_CURSOR_SIGNATURE(Name, Signature)                                                             \
    GORVIK_EXPORT_SIGNATURE(TClientAPICursorEntry, Name, Signature)
GORVIK_CLIENTAPI_TABLE(GORVIK_EXPORT_IGNORE, GORVIK_TABLE_SIGNATURE)
GORVIK_CLIENTAPI_SINGLES(GORVIK_EXPORT_IGNORE, GORVIK_SINGLE_SIGNATURE)
GORVIK_CLIENTAPI_CURSOR(GORVIK_EXPORT_IGNORE, GORVIK_CURSOR_SIGNATURE)
#undef GORVIK_TABLE_SIGNATURE
#undef GORVIK_SINGLE_SIGNATURE
#undef GORVIK_CURSOR_SIGNATURE

// The busy cursor the plug-in passes to the host's cursor exports.
inline constexpr int16_t crHourGlass = -11;

} // namespace gorvik
