// The host executable's flat exports, found by the plug-in by name: the client interface, the
// preferences, start-up messages, synchronisation, translation, fonts, error information, help
// topics, the busy cursor, and the virtual file system's path, existence and search calls. Each
// answers for the current host and records the call; without a host each gives what a missing
// export would.
#include "host/HostExports.h"

#include "contracts/RTL/RT_HostExports.h"
#include "host/Host.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace host {

// Builds the table on the first call and returns a span over that static array, so the span stays
// valid for the whole run; each entry pairs the stringized export name with the address of the
// global function of that name, and list entries given to GORVIK_EXPORT_IGNORE add nothing.
std::span<const THostExport> HostExports() {
    // Naming every typed export here also makes a missing definition a link error.
#define GORVIK_EXPORT_ADDRESS(Name, Signature) {#Name, reinterpret_cast<void*>(&::Name)},
    static const THostExport exports[] = {GORVIK_HOST_EXPORTS(GORVIK_EXPORT_IGNORE, GORVIK_EXPORT_ADDRESS)};
#undef GORVIK_EXPORT_ADDRESS
    return exports;
}

// Calling HostExports and discarding the span still references the table, and through it the
// address of every listed export.
void KeepHostExports() {
    static_cast<void>(HostExports());
}

namespace {

// Every export goes through the current host; a null result is the "no host" case each export
// handles on its own.
THost* Host() {
    return THost::Current();
}

// Without a host nothing is logged, so calls made before a host exists or after it has gone leave
// no trace.
void Record(const char* service, const char* operation, std::vector<std::string> arguments = {}) {
    if (THost* host = Host())
        host->Log().Record(service, operation, std::move(arguments));
}

// The call is recorded before the read; the member pointer selects which bool of the preferences
// is read, and fallback is the answer without a host.
bool GetPreference(const char* name, bool THostPreferences::*field, bool fallback) {
    Record("ClientAPI", name);
    THost* host = Host();
    return host ? host->Preferences().*field : fallback;
}

// Any nonzero byte stores true, so 2 reads back as 1 from the getter, while the log shows the flag
// made from the raw byte.
void SetPreference(const char* name, bool THostPreferences::*field, uint8_t value) {
    Record("ClientAPI", name, {Flag(value)});
    if (THost* host = Host())
        host->Preferences().*field = value != 0;
}

// The state of one directory search, owned by the search record through its reference.
struct IHostSearch : rtl::IInterface {
    // FindClose uses this interface identity to get the search back out of a record's opaque
    // reference.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("host.IHostSearch");
    using Parent = rtl::IInterface;
};

class THostSearch : public rtl::Implements<rtl::TInterfacedObject, IHostSearch> {
public:
    // The full paths FindMatches found, sorted; Closed only marks the search as finished, and the
    // object lives until the record drops its reference.
    std::vector<std::filesystem::path> Matches;
    bool Closed = false;
};

// Wildcards '*' and '?' against a name, ignoring ASCII letter case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // An empty pattern matches only an empty name.
    if (pattern.empty())
        return name.empty();
    // A '*' first tries to match nothing, then consumes one character of the name and tries again;
    // "*.TXT" against "a.txt" lets the star take "a", then ".TXT" matches ".txt"
    // case-insensitively.
    if (pattern.front() == '*')
        return WildcardMatch(pattern.substr(1), name) ||
               (!name.empty() && WildcardMatch(pattern, name.substr(1)));
    if (name.empty())
        return false;
    // '?' matches any single character; other characters must agree up to ASCII case.
    const bool same = pattern.front() == '?' || rtl::UpCase(pattern.front()) == rtl::UpCase(name.front());
    return same && WildcardMatch(pattern.substr(1), name.substr(1));
}

// The attribute bit asking for folders, and the two codes FindFirst returns for an empty result:
// kFileNotFound when the folder exists, kPathNotFound when it does not or the record is null.
constexpr int32_t kDirectoryAttribute = 0x10;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kPathNotFound = 3;

std::vector<std::filesystem::path> FindMatches(const std::string& path, int32_t attributes,
                                               bool& folderExists) {
    namespace fs = std::filesystem;
    // Backslashes become slashes so the split works for both separators; "data\\*.pcb" gives
    // folder "data" and pattern "*.pcb".
    const std::string normal = rtl::StringReplace(path, "\\", "/", rtl::TReplaceFlag::ReplaceAll);
    const fs::path folder = fs::path(normal).parent_path();
    const std::string pattern = fs::path(normal).filename().string();
    std::error_code error;
    // A bare pattern with no folder searches the current directory.
    folderExists = fs::is_directory(folder.empty() ? fs::path(".") : folder, error);
    std::vector<fs::path> matches;
    if (!folderExists)
        return matches;
    // Files are always candidates; folders are kept only when the directory bit is set.
    const bool wantFolders = (attributes & kDirectoryAttribute) != 0;
    // The loop stops at the first iteration error and keeps the matches found so far.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error), end; it != end && !error;
         it.increment(error)) {
        const bool isFolder = it->is_directory(error);
        if ((isFolder && !wantFolders) || !WildcardMatch(pattern, it->path().filename().string()))
            continue;
        matches.push_back(it->path());
    }
    // Sorting makes the result independent of directory order, so FindFirst always reports the
    // smallest path first.
    std::sort(matches.begin(), matches.end());
    return matches;
}

// The relative path against the folder of the base path, "." and ".." resolved.
std::string ExpandRelative(std::string_view basePath, std::string_view relativePath) {
    // A leading slash makes the relative path absolute, and the base is ignored.
    const std::string relative = rtl::StringReplace(relativePath, "\\", "/", rtl::TReplaceFlag::ReplaceAll);
    if (!relative.empty() && relative.front() == '/')
        return std::filesystem::path(relative).lexically_normal().string();
    const std::string base = rtl::StringReplace(basePath, "\\", "/", rtl::TReplaceFlag::ReplaceAll);
    // The folder is the base up to and including its last slash, or empty without one; base
    // "lib/a.txt" with "../b/c.txt" gives "lib/../b/c.txt", normalised to "b/c.txt".
    const std::string folder = base.substr(0, base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
    return std::filesystem::path(folder + relative).lexically_normal().string();
}

} // namespace

} // namespace host

using host::Flag;
using host::Number;
using host::Quote;
using host::Record;

extern "C" {

// ---- Client interface and preferences -------------------------------------------------------------

void ClientAPI_GetClientInterface(gorvik::IClient** client) {
    // The call is recorded even when nothing can be returned.
    Record("ClientAPI", "GetClientInterface");
    host::THost* current = host::Host();
    // With no out-pointer or no host, *client is left untouched; otherwise the caller gets an
    // extra reference it must release.
    if (!client || !current)
        return;
    *client = current->Client();
    (*client)->_AddRef();
}

uint8_t ClientAPI_GetPrefUseLuna() {
    return host::GetPreference("GetPrefUseLuna", &host::THostPreferences::UseLuna, false);
}
void ClientAPI_SetPrefUseLuna(uint8_t value) {
    host::SetPreference("SetPrefUseLuna", &host::THostPreferences::UseLuna, value);
}
uint8_t ClientAPI_GetPrefHideFloatingPanels() {
    return host::GetPreference("GetPrefHideFloatingPanels", &host::THostPreferences::HideFloatingPanels,
                               false);
}
void ClientAPI_SetPrefHideFloatingPanels(uint8_t value) {
    host::SetPreference("SetPrefHideFloatingPanels", &host::THostPreferences::HideFloatingPanels, value);
}
// This is the only preference whose answer without a host is true.
uint8_t ClientAPI_GetUseExternalWebBrowser() {
    return host::GetPreference("GetUseExternalWebBrowser", &host::THostPreferences::UseExternalWebBrowser,
                               true);
}
void ClientAPI_SetUseExternalWebBrowser(uint8_t value) {
    host::SetPreference("SetUseExternalWebBrowser", &host::THostPreferences::UseExternalWebBrowser, value);
}
uint8_t ClientAPI_GetIntegratedHelpSystem() {
    return host::GetPreference("GetIntegratedHelpSystem", &host::THostPreferences::IntegratedHelpSystem,
                               false);
}
void ClientAPI_SetIntegratedHelpSystem(uint8_t value) {
    host::SetPreference("SetIntegratedHelpSystem", &host::THostPreferences::IntegratedHelpSystem, value);
}
uint8_t ClientAPI_GetUseSystemLocaleLanguage() {
    return host::GetPreference("GetUseSystemLocaleLanguage", &host::THostPreferences::UseSystemLocaleLanguage,
                               false);
}
void ClientAPI_SetUseSystemLocaleLanguage(uint8_t value) {
    host::SetPreference("SetUseSystemLocaleLanguage", &host::THostPreferences::UseSystemLocaleLanguage,
                        value);
}
uint8_t ClientAPI_GetUseLocalizedDialogs() {
    return host::GetPreference("GetUseLocalizedDialogs", &host::THostPreferences::UseLocalizedDialogs, false);
}
void ClientAPI_SetUseLocalizedDialogs(uint8_t value) {
    host::SetPreference("SetUseLocalizedDialogs", &host::THostPreferences::UseLocalizedDialogs, value);
}

// ---- Start-up, synchronisation, services ----------------------------------------------------------

void ClientAPI_AddStartupMessage(const char* text) {
    // A null text is recorded and stored as an empty message.
    const std::string message = text ? text : "";
    Record("ClientAPI", "AddStartupMessage", {Quote(message)});
    if (host::THost* current = host::Host())
        current->Exports().StartupMessages.push_back(message);
}

void ClientAPI_RemoveSynchronize(rtl::IInterface* request) {
    // Only whether a request was passed is recorded; no host state changes.
    Record("ClientAPI", "RemoveSynchronize", {request ? "request" : "nil"});
}

void ClientAPI_GetTranslationManager(gorvik::ITranslationManager** manager) {
    Record("ClientAPI", "GetTranslationManager");
    host::THost* current = host::Host();
    // With no out-pointer or no host, *manager is left untouched.
    if (!manager || !current)
        return;
    *manager = rtl::ComPtr<gorvik::ITranslationManager>(current->Preferences().TranslationManager).detach();
}

// The host adjusts the font as its preferences say; unset, it leaves every font as the plug-in made it.
int32_t ClientAPI_UpdateFont(os::LOGFONTA* font) {
    Record("ClientAPI", "UpdateFont", {font ? "font" : "nil"});
    host::THost* current = host::Host();
    // Returns 0 when the font, the host or the preference's callback is missing; otherwise the
    // callback's result.
    if (!font || !current || !current->Preferences().UpdateFont)
        return 0;
    return current->Preferences().UpdateFont(*font);
}

// The third argument is ignored; null strings are stored as empty ones.
void ClientAPI_SetErrorInfo(const char16_t* message, const char16_t* details, const void*) {
    const std::u16string text = message ? message : u"";
    const std::u16string more = details ? details : u"";
    Record("ClientAPI", "SetErrorInfo", {Quote(text), Quote(more)});
    if (host::THost* current = host::Host()) {
        current->Exports().ErrorMessage = text;
        current->Exports().ErrorDetails = more;
    }
}

void ClientAPI_ClearErrorInfo() {
    Record("ClientAPI", "ClearErrorInfo");
    if (host::THost* current = host::Host()) {
        // After clearing, a later HandleException presents an empty message.
        current->Exports().ErrorMessage.clear();
        current->Exports().ErrorDetails.clear();
    }
}

// Presents the error the last SetErrorInfo described.
void ClientAPI_HandleException(int32_t value) {
    // The value is only recorded; the error info is not cleared, so repeated calls present the
    // same message again.
    Record("ClientAPI", "HandleException", {Number(value)});
    if (host::THost* current = host::Host())
        current->Exports().PresentedErrors.push_back(current->Exports().ErrorMessage);
}

// The folder the host keeps its settings in, as given to it (no trailing delimiter).
void ClientAPI_SpecialFolder_VeltraneApplicationData(std::string* folder) {
    Record("ClientAPI", "SpecialFolder_VeltraneApplicationData");
    host::THost* current = host::Host();
    if (!folder || !current)
        return;
    *folder = current->SettingsFolder();
    // Trailing slashes are stripped but a lone "/" is kept; "/cfg//" becomes "/cfg".
    while (folder->size() > 1 && folder->back() == '/')
        folder->pop_back();
}

uint8_t ClientAPI_GetHelpFileAndTopic(const char16_t* key, std::u16string* helpFile, std::u16string* topic) {
    const std::u16string wanted = key ? key : u"";
    Record("ClientAPI", "GetHelpFileAndTopic", {Quote(wanted)});
    host::THost* current = host::Host();
    // A miss or a missing host returns 0 and leaves both outputs untouched; only a found key
    // writes them and returns 1.
    if (!current || !helpFile || !topic)
        return 0;
    const auto& topics = current->Preferences().HelpTopics;
    const auto it = topics.find(wanted);
    if (it == topics.end())
        return 0;
    *helpFile = it->second.first;
    *topic = it->second.second;
    return 1;
}

void ClientAPI_BeginCursor(int16_t cursor) {
    // The cursor kind is only recorded; the depth counts nested Begin calls.
    Record("ClientAPI", "BeginCursor", {Number(cursor)});
    if (host::THost* current = host::Host())
        ++current->Exports().CursorDepth;
}

void ClientAPI_EndCursor() {
    Record("ClientAPI", "EndCursor");
    // Clamped at zero, so an unmatched EndCursor cannot drive the depth negative.
    if (host::THost* current = host::Host())
        current->Exports().CursorDepth = std::max(0, current->Exports().CursorDepth - 1);
}

// ---- Virtual file system ----------------------------------------------------------------------

void VFSAPI_VFS_ExpandRelativePath(const char* basePath, const char* relativePath, char* expanded,
                                   int32_t expandedSize) {
    const std::string base = basePath ? basePath : "";
    const std::string relative = relativePath ? relativePath : "";
    Record("VFSAPI", "ExpandRelativePath", {Quote(base), Quote(relative)});
    // Without a usable buffer nothing is written, though the call is still recorded.
    if (!expanded || expandedSize <= 0)
        return;
    const std::string result = host::ExpandRelative(base, relative);
    // The result is cut to fit and always terminated; with size 5, "b/c.txt" comes out as "b/c."
    // and a NUL.
    const size_t length = std::min(result.size(), static_cast<size_t>(expandedSize - 1));
    std::memcpy(expanded, result.data(), length);
    expanded[length] = '\0';
}

uint8_t VFSAPI_VFS_FileExists(const char* path) {
    const std::string file = path ? path : "";
    Record("VFSAPI", "FileExists", {Quote(file)});
    std::error_code error;
    // Needs no host; folders, missing paths and filesystem errors all give 0.
    return std::filesystem::is_regular_file(file, error) ? 1 : 0;
}

int32_t VFSAPI_VFS_FindFirst(const char* path, int32_t attributes, gorvik::TVFS_SearchRec* record) {
    const std::string wanted = path ? path : "";
    Record("VFSAPI", "FindFirst", {Quote(wanted), Number(attributes)});
    // A null record gets kPathNotFound without any search.
    if (!record)
        return host::kPathNotFound;
    // Releases whatever search the record held from an earlier FindFirst before it gets the new
    // one.
    record->ReleaseReference();
    rtl::ComPtr<host::THostSearch> search(new host::THostSearch);
    bool folderExists = false;
    search->Matches = host::FindMatches(wanted, attributes, folderExists);
    // The raw pointer is kept because detach hands ownership to the record; it stays valid while
    // the record holds it.
    host::THostSearch* found = search.get();
    // The record owns the reference from now on and releases it when it goes.
    record->SetReference(static_cast<host::IHostSearch*>(search.detach()));
    // The reference is set before this check, so even an empty search can be closed with
    // FindClose.
    if (found->Matches.empty())
        return folderExists ? host::kFileNotFound : host::kPathNotFound;
    std::error_code error;
    const auto& first = found->Matches.front();
    // Only the first match is sized; folders get 0, and any filesystem error gives 0.0.
    const auto size =
        std::filesystem::is_regular_file(first, error) ? std::filesystem::file_size(first, error) : 0;
    record->SetFileSize(error ? 0.0 : static_cast<double>(size));
    return 0;
}

void VFSAPI_VFS_FindClose(gorvik::TVFS_SearchRec* record) {
    Record("VFSAPI", "FindClose");
    if (!record)
        return;
    rtl::ComPtr<host::IHostSearch> search;
    // Closing only marks the search; a record holding no search or something else is left as it
    // is.
    if (rtl::Supports<host::IHostSearch>(record->GetReference(), search))
        static_cast<host::THostSearch*>(search.get())->Closed = true;
}

} // extern "C"
