/*
 * Derives the product's folders, registry keys and language numbers. The preference location name
 * comes from the registry, else from PrefFolder.ini in the system folder, else from a built-in
 * default, and is cached once per unit start as a backslash and the name. The install folder is a
 * per-context override or else the executable's folder, and the system, resources, help and
 * library folders append fixed names to it. GetLanguageId can map the system locale through
 * LanguageMappings.dat, which is loaded at most once between unit starts. The preference and
 * mapping cache is a static shared by all contexts, unlike the install override.
 */
#include "RTL/RT_ProductFolders.h"

#include "RTL/RT_ClientAPI.h"
#include "os/Files.h"
#include "os/LastError.h"
#include "os/Modules.h"
#include "os/OsContext.h"
#include "os/SystemInfo.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"

#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace gorvik {

namespace {

constexpr const char* kDefaultPreferenceName = "Veltrane2004";
constexpr const char* kPreferenceSection = "Preference Location";
constexpr const char* kPreferenceKey = "Application";

// The library's cached texts: the preference location and the language mapping.
struct TProductFolderCache {
    bool PreferenceFound = false;
    std::string PreferenceFolder;
    bool MappingTried = false;
    // (folder number as text, locale number), in file order; nil when there is no mapping.
    std::unique_ptr<std::vector<std::pair<std::string, int32_t>>> Mapping;
};

// A function-local static, so every operating-system context and thread sees the same cached
// preference and mapping.
TProductFolderCache& Cache() {
    static TProductFolderCache cache;
    return cache;
}

// The installation placed elsewhere, per operating-system context.
struct TInstallFolderOverride {
    std::string Folder;
};

// The name read from the registry or the ini file becomes part of registry keys and of folder
// paths; one that could leave the product's own folder is not taken.
std::string AcceptedPreferenceName(const std::string& name) {
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return kDefaultPreferenceName;
    return name;
}

bool ReadPreferenceFromRegistry(std::string& name) {
    // Appended in place: "+" on a temporary string draws GCC 12's false -Warray-bounds.
    std::string productKey = "Software\\";
    productKey += kDefaultPreferenceName;
    {
        // The key is opened read-only only to test that it exists; the scope closes it before
        // TRegIniFile reads the value.
        rtl::TRegistry registry(os::KEY_READ);
        if (!registry.OpenKeyReadOnly(productKey))
            return false;
    }
    rtl::TRegIniFile file(productKey);
    if (!file.SectionExists(kPreferenceSection) || !file.ValueExists(kPreferenceSection, kPreferenceKey))
        return false;
    name = file.ReadString(kPreferenceSection, kPreferenceKey, kDefaultPreferenceName);
    return true;
}

bool ReadPreferenceFromIniFile(std::string& name) {
    // The ini file's path depends on the install folder, but GetPreferenceFolder caches its
    // answer, so an override set after the first lookup does not change it.
    rtl::TIniFile file(GetSystemFolder() + "PrefFolder.ini");
    if (!file.ValueExists(kPreferenceSection, kPreferenceKey))
        return false;
    name = file.ReadString(kPreferenceSection, kPreferenceKey, kDefaultPreferenceName);
    return true;
}

// The preference location as a folder-path part: the delimiter and the name.
std::string PreferencePathPart() {
    std::string part = GetPreferenceFolder();
    // The cached form keeps a backslash for registry keys; only that leading one is turned into
    // the path delimiter.
    if (!part.empty() && part.front() == '\\')
        part.front() = rtl::PathDelim;
    return part;
}

std::string ExecutableFileName() {
    std::vector<char> buffer(os::MAX_PATH);
    // A result equal to the buffer size is treated as truncation, and the buffer doubles until the
    // name fits: 260, then 520, and so on.
    for (;;) {
        const os::DWORD size = static_cast<os::DWORD>(buffer.size());
        const os::DWORD length = os::GetModuleFileName(nullptr, buffer.data(), size);
        if (length < size)
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The application-data folder of the number with the preference location; its last level is
// made when missing.
std::string AppDataFolder(int folderNumber) {
    // Only the last level is created, so the special folder itself must already exist.
    const std::string folder = GetSpecialFolder(folderNumber) + PreferencePathPart();
    if (!rtl::DirectoryExists(folder))
        rtl::CreateDir(folder);
    return folder;
}

void LoadLanguageMappings() {
    TProductFolderCache& cache = Cache();
    // Set before anything else, so a missing or unreadable file is not retried until
    // InitializeProductFoldersUnit.
    cache.MappingTried = true;
    const std::string fileName = GetResourcesFolder() + "LanguageMappings.dat";
    if (!rtl::FileExists(fileName))
        return;
    cache.Mapping = std::make_unique<std::vector<std::pair<std::string, int32_t>>>();
    try {
        rtl::TStringList lines;
        lines.LoadFromFile(fileName);
        for (int i = 0; i < lines.GetCount(); ++i) {
            const std::string line = lines.Get(i);
            const size_t equals = line.find('=');
            const std::string locale = line.substr(0, equals);
            const std::string folder = equals == std::string::npos ? std::string() : line.substr(equals + 1);
            int32_t localeNumber = 0;
            int32_t folderNumber = 0;
            // Lines read "locale=folder": "1031=7" stores ("7", 1031); a line where either side is
            // not an integer is skipped.
            if (rtl::TryStrToInt(locale, localeNumber) && rtl::TryStrToInt(folder, folderNumber))
                cache.Mapping->emplace_back(folder, localeNumber);
        }
    } catch (const std::exception&) {
        // After a read failure there is no mapping, so GetLanguageId returns the system locale
        // itself.
        cache.Mapping.reset();
    }
}

} // namespace

// ---- Preference location and keys ------------------------------------------------------------------

std::string GetPreferenceFolder() {
    TProductFolderCache& cache = Cache();
    if (cache.PreferenceFound)
        return cache.PreferenceFolder;
    std::string name;
    if (!ReadPreferenceFromRegistry(name) && !ReadPreferenceFromIniFile(name))
        name = kDefaultPreferenceName;
    cache.PreferenceFolder = '\\' + AcceptedPreferenceName(name);
    cache.PreferenceFound = true;
    return cache.PreferenceFolder;
}

std::string GetProductRegistryKey() {
    return "Software" + GetPreferenceFolder();
}

std::string GetPlatformRegistryKey() {
    return GetProductRegistryKey() + "\\Quellmark";
}

// ---- Folders -----------------------------------------------------------------------------------------

void SetInstallFolderOverride(std::string_view folder) {
    // The override is stored per operating-system context; an empty folder restores the
    // executable's folder.
    os::CurrentContext().Extension<TInstallFolderOverride>().Folder = std::string(folder);
}

std::string GetInstallFolder() {
    const std::string& overridden = os::CurrentContext().Extension<TInstallFolderOverride>().Folder;
    if (!overridden.empty())
        return rtl::IncludeTrailingPathDelimiter(overridden);
    return rtl::IncludeTrailingPathDelimiter(rtl::ExtractFilePath(ExecutableFileName()));
}

std::string GetSystemFolder() {
    return GetInstallFolder() + "System/";
}

std::string GetResourcesFolder() {
    return GetSystemFolder() + "Resources/";
}

std::string GetButtonsFolder() {
    return GetSystemFolder() + "Buttons/";
}

std::string GetDocumentImagesFolder() {
    return GetSystemFolder() + "DocumentImages/";
}

std::string GetHelpFolder() {
    return GetInstallFolder() + "Help/";
}

std::string GetLibraryFolder() {
    return GetInstallFolder() + "Library/";
}

std::string GetLocalizedSystemFolder() {
    if (!HostGetUseSystemLocaleLanguage())
        return GetSystemFolder();
    // Tries the mapped language folder first, then falls back to the primary-language folder
    // without checking that it exists.
    const std::string folder = GetResourcesFolder() + rtl::IntToStr(GetLanguageId()) + "/";
    if (rtl::DirectoryExists(folder))
        return folder;
    return GetResourcesFolder() + rtl::IntToStr(GetPrimaryLanguageId()) + "/";
}

std::string GetLocalizedHelpFolder() {
    return GetLocalizedSystemFolder() + "Help/";
}

// ---- Special folders ---------------------------------------------------------------------------------

std::string GetSpecialFolder(int folderNumber) {
    char path[os::MAX_PATH] = {};
    if (!os::SHGetSpecialFolderPath(nullptr, path, folderNumber, os::FALSE))
        return std::string();
    return path;
}

// The host may keep its user's settings elsewhere than the operating system's per-user folder
// says (another profile); the plug-in's per-user files belong beside the host's.
std::string GetUserAppDataFolder() {
    // The host's folder wins when it names one and is created when missing; otherwise the per-user
    // folder plus the preference location is used.
    const std::string hostFolder = HostSpecialFolderApplicationData();
    if (hostFolder.empty())
        return AppDataFolder(os::CSIDL_APPDATA);
    if (!rtl::DirectoryExists(hostFolder))
        rtl::CreateDir(hostFolder);
    return hostFolder;
}

std::string GetAllUsersAppDataFolder() {
    return AppDataFolder(os::CSIDL_COMMON_APPDATA);
}

std::string GetCommonTemplatesFolder() {
    return GetSpecialFolder(os::CSIDL_COMMON_TEMPLATES);
}

std::string GetPerUserDataFolder() {
    return GetUserAppDataFolder();
}

// ---- Language ----------------------------------------------------------------------------------------

int32_t GetLanguageId() {
    const int32_t locale = static_cast<int32_t>(os::GetSystemDefaultLCID());
    TProductFolderCache& cache = Cache();
    // A mapping that is still held after InitializeProductFoldersUnit is used again without being
    // reloaded.
    if (!cache.Mapping && !cache.MappingTried)
        LoadLanguageMappings();
    if (cache.Mapping) {
        for (const auto& [folder, localeNumber] : *cache.Mapping)
            if (localeNumber == locale)
                return rtl::StrToInt(folder);
    }
    return locale;
}

int32_t GetPrimaryLanguageId() {
    // Clears bits 10 to 15 and keeps all others: 0x0C07 becomes 0x0007.
    return static_cast<int32_t>(os::GetSystemDefaultLCID()) & ~int32_t{0xFC00};
}

// ---- File helpers ------------------------------------------------------------------------------------

std::string CreateTempFileName() {
    char folder[256] = {};
    const os::DWORD length = os::GetTempPath(255, folder);
    // Zero means failure, and a length above 255 means the folder did not fit in the buffer.
    if (length == 0 || length > 255)
        return std::string();
    char fileName[os::MAX_PATH] = {};
    // A unique number of 0 lets the system choose the name and create the empty file.
    if (os::GetTempFileName(folder, "Pro", 0, fileName) == 0)
        return std::string();
    return fileName;
}

int32_t GetFileSizeByName(std::string_view fileName) {
    struct stat info {};
    // A missing file or one that is not a regular file yields 0.
    if (stat(std::string(fileName).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(info.st_size));
}

uint64_t GetFileVersion(std::string_view fileName) {
    os::DWORD handle = 0;
    const std::string name(fileName);
    const os::DWORD size = os::GetFileVersionInfoSize(name.c_str(), &handle);
    if (size == 0) {
        const os::DWORD error = os::GetLastError();
        // A file without a version resource reads as version 0; any other failure throws EOSError
        // with the system code.
        if (error == static_cast<os::DWORD>(os::ERROR_RESOURCE_TYPE_NOT_FOUND))
            return 0;
        throw rtl::EOSError("System Error.  Code: " + rtl::IntToStr(error) + ".\n" + rtl::SysErrorMessage(error),
                            static_cast<int32_t>(error));
    }
    // Program files here carry no version resource, so a size is never reported.
    throw rtl::EOSError("The version resource of \"" + name + "\" cannot be read",
                        static_cast<int32_t>(os::ERROR_NOT_SUPPORTED));
}

std::string GetComputerNameText() {
    char buffer[257] = {};
    os::DWORD size = sizeof buffer;
    if (!os::GetComputerName(buffer, &size))
        return std::string();
    // On success GetComputerName sets size to the name's length without its zero.
    return std::string(buffer, size);
}

std::string GetUserNameText() {
    char buffer[257] = {};
    os::DWORD size = sizeof buffer;
    if (!os::GetUserName(buffer, &size))
        return std::string();
    return buffer;
}

bool FileExistsWithFolder(std::string_view fileName) {
    // True only for a name that has a folder part: a bare "a.txt" is false even when it exists in
    // the working folder.
    return rtl::ExtractFileName(fileName) != fileName && rtl::FileExists(fileName);
}

bool IsRelativePath(std::string_view path) {
    // Only a leading path delimiter makes a path absolute; an empty path counts as relative.
    return path.empty() || path.front() != rtl::PathDelim;
}

std::string ResolveHelpFile(std::string_view fileName) {
    // A name that has a folder part is returned as it is; a bare name tries the localized help
    // folder, then the plain help folder, whose file is not checked.
    if (rtl::ExtractFileName(fileName) != fileName)
        return std::string(fileName);
    const std::string localized = GetLocalizedHelpFolder() + std::string(fileName);
    if (rtl::FileExists(localized))
        return localized;
    return GetHelpFolder() + std::string(fileName);
}

// ---- Unit life -----------------------------------------------------------------------------------------

void InitializeProductFoldersUnit() {
    // The mapping is kept but MappingTried is cleared, so a mapping released by
    // FinalizeProductFoldersUnit loads again on the next lookup.
    TProductFolderCache& cache = Cache();
    cache.PreferenceFound = false;
    cache.PreferenceFolder.clear();
    cache.MappingTried = false;
}

void FinalizeProductFoldersUnit() {
    TProductFolderCache& cache = Cache();
    // MappingTried is left set, so before InitializeProductFoldersUnit runs again GetLanguageId
    // returns the raw locale.
    cache.Mapping.reset();
    cache.PreferenceFolder.clear();
    cache.PreferenceFound = false;
}

} // namespace gorvik
