// The portal connection preference and the portal table cache folder.
#include "firmware/Manage_PortalConnection.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_ProductFolders.h"
#include "rtl/SysUtils.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace gorvik {

namespace {

constexpr std::array<std::string_view, 3> kModeTexts = {"Connect", "ConnectTemporarily", "DoNotConnect"};

bool SameAsciiText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The table cache folder's state, made on first use: the library starts its units from a load
// constructor, which may run before this file's globals are initialised.
struct TCacheState {
    std::mutex Lock;
    std::string Folder;
    bool Started = false;
};

TCacheState& CacheState() {
    static TCacheState state;
    return state;
}

} // namespace

int32_t PortalConnectionModeOf(std::string_view text) {
    for (size_t mode = 0; mode < kModeTexts.size(); ++mode)
        if (SameAsciiText(text, kModeTexts[mode]))
            return static_cast<int32_t>(mode);
    return kPortalConnect;
}

rtl::ComPtr<IOptionsManager> GetPortalOptions() {
    if (rtl::ComPtr<IClient> client = GetClient()) {
        rtl::ComPtr<IOptionsManager> manager;
        if (client->GetOptionsManager(manager.put()) == 0 && manager)
            return manager;
        throw rtl::Exception("The host's options service is not available");
    }
    return GetOptionsManagerWithoutHost();
}

int32_t GetPortalConnectionMode() {
    rtl::ComPtr<IOptionsManager> options = GetPortalOptions();
    rtl::ComPtr<IOptionsReader> reader;
    if (options->GetReader(u"VeltranePortal", u"", reader.put()) != 0 || !reader)
        throw rtl::Exception("The options of \"VeltranePortal\" cannot be read");
    std::u16string text;
    if (reader->ReadString(u"General", u"ConnectWithVeltrane", u"Connect", text) != 0)
        throw rtl::Exception("The option \"ConnectWithVeltrane\" cannot be read");
    return PortalConnectionModeOf(rtl::Utf16ToUtf8(text));
}

std::string GetPortalTableCacheFolder() {
    TCacheState& cache = CacheState();
    std::lock_guard lock(cache.Lock);
    return cache.Folder;
}

void InitializePortalConnectionUnit() {
    TCacheState& cache = CacheState();
    std::lock_guard lock(cache.Lock);
    if (cache.Started)
        return;
    cache.Started = true;
    cache.Folder = rtl::IncludeTrailingPathDelimiter(GetAllUsersAppDataFolder() + "PortalTableCache");
    std::error_code error;
    std::filesystem::create_directories(cache.Folder, error);
    // Nothing in the plug-in reads the folder yet, so a folder that cannot be made must not keep
    // the library from loading; the reason goes to the error stream.
    if (error)
        std::fprintf(stderr, "Gorvik.so: cannot create the folder \"%s\": %s\n", cache.Folder.c_str(),
                     error.message().c_str());
}

void FinalizePortalConnectionUnit() {
    TCacheState& cache = CacheState();
    std::lock_guard lock(cache.Lock);
    cache.Folder.clear();
    cache.Started = false;
}

} // namespace gorvik
