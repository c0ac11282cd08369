// The module loader: module names mapped to shared objects, handles for loaded objects and
// virtual modules, exports by name and module file names.
#include "os/Modules.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Modules_Internal.h"

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace os {

namespace {

// Only ASCII letters change; every other byte stays as it is, so names compare without case only
// in those letters.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool SameText(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

// The folder keeps its trailing slash ("lib/a.so" gives "lib/"); a bare name has an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "OblenVaskor.dll" -> "OblenVaskor.so", "HHCtrl.ocx" -> "HHCtrl.so", "Name" -> "Name.so",
// "Host.exe" -> "Host"; backslashes become '/'.
std::string MapModuleName(std::string name) {
    // The extension is taken from the last part only, so "a.b/c" becomes "a.b/c.so"; it is
    // compared in upper case while the base keeps its case, and an unknown extension such as
    // ".txt" leaves the name unchanged.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string file = NameOf(name);
    const size_t dot = file.find_last_of('.');
    const std::string folder = FolderOf(name);
    if (dot == std::string::npos)
        return name + ".so";
    const std::string base = file.substr(0, dot);
    const std::string extension = Upper(file.substr(dot));
    if (extension == ".")
        return folder + base;
    if (extension == ".DLL" || extension == ".OCX" || extension == ".DRV")
        return folder + base + ".so";
    if (extension == ".EXE")
        return folder + base;
    return name;
}

// True only for a regular file (stat follows links); folders and missing paths give false.
bool IsFile(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The entry of `folder` whose name equals `name` ignoring case ("" when none); the exact name wins.
std::string FindIgnoringCase(const std::string& folder, const std::string& name, bool wantFolder) {
    // The exact spelling is tried first with a single stat; only then is the folder scanned. The
    // entry must be a folder when wantFolder is true and anything but a folder otherwise.
    const std::string exact = folder + name;
    struct stat st{};
    if (stat(exact.c_str(), &st) == 0 && S_ISDIR(st.st_mode) == wantFolder)
        return name;
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return "";
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(dir))
        if (SameText(entry->d_name, name))
            matches.emplace_back(entry->d_name);
    closedir(dir);
    // Sorting makes the choice among several case variants repeatable: with "LIB.so" and "lib.so"
    // present, "LIB.so" wins because 'L' sorts before 'l'.
    std::sort(matches.begin(), matches.end());
    for (const std::string& match : matches)
        if (stat((folder + match).c_str(), &st) == 0 && S_ISDIR(st.st_mode) == wantFolder)
            return match;
    return "";
}

// The path as it exists on disk, each part matched ignoring letter case ("" when none exists).
std::string ResolveIgnoringCase(const std::string& path) {
    // An existing path is kept as it is. Otherwise each part is matched in turn: empty and "."
    // parts are dropped, ".." is kept as written, the middle parts must be folders and the last a
    // file.
    if (path.empty() || IsFile(path))
        return path;
    std::string resolved = path.front() == '/' ? "/" : "";
    size_t start = path.front() == '/' ? 1 : 0;
    while (start < path.size()) {
        const size_t slash = path.find('/', start);
        const bool last = slash == std::string::npos;
        const std::string part = path.substr(start, last ? std::string::npos : slash - start);
        start = last ? path.size() : slash + 1;
        if (part.empty() || part == ".")
            continue;
        const std::string found = part == ".." ? part : FindIgnoringCase(resolved, part, !last);
        if (found.empty())
            return "";
        resolved += found + (last ? "" : "/");
    }
    // Example: "/opt/App/LIB/x.so" with "/opt/app/lib/X.so" on disk gives the latter.
    return IsFile(resolved) ? resolved : "";
}

// Read once: the process's executable stays the same for its life, and module look-ups ask for it
// at every window a control makes.
const std::string& ExecutablePath() {
    // A function-local static is initialised once even with several threads. readlink does not end
    // the text with NUL, so its length is used; a failure leaves the path empty.
    static const std::string path = [] {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }();
    return path;
}

// Null for a null library or when the loader cannot report the link map.
const link_map* MapOf(void* library) {
    link_map* map = nullptr;
    return library && dlinfo(library, RTLD_DI_LINKMAP, &map) == 0 ? map : nullptr;
}

std::string FileNameOfMap(const link_map* map) {
    // The main program's link map has an empty name, so its file name comes from ExecutablePath.
    if (!map || !map->l_name || !*map->l_name)
        return ExecutablePath();
    return map->l_name;
}

// Every object the dynamic loader holds, by file name.
std::vector<std::string> LoadedObjectFiles() {
    std::vector<std::string> files;
    // Returning 0 from the callback keeps the iteration going over every object; the main
    // program's empty name is replaced by the executable's path.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* list = static_cast<std::vector<std::string>*>(data);
            list->push_back(info->dlpi_name && *info->dlpi_name ? info->dlpi_name : ExecutablePath());
            return 0;
        },
        &files);
    return files;
}

// Ids are shifted left four bits, so id 3 gives handle 0x30; RecordOf refuses a value with any low
// bit set, e.g. 0x31, and an unknown id.
HMODULE HandleOf(uintptr_t id) { return reinterpret_cast<HMODULE>(id << 4); }

TModuleRecord* RecordOf(TModuleState& modules, HMODULE module) {
    const auto value = reinterpret_cast<uintptr_t>(module);
    const auto it = modules.Records.find(value >> 4);
    return (value & 15) == 0 && it != modules.Records.end() ? &it->second : nullptr;
}

// Ids only increase, so a handle of an erased record is never given to a new one.
HMODULE AddRecord(TModuleState& modules, TModuleRecord record) {
    const uintptr_t id = modules.NextId++;
    modules.Records[id] = std::move(record);
    return HandleOf(id);
}

// The handle of a loaded object, made on first request; the record keeps one loader reference.
HMODULE HandleForLibrary(TModuleState& modules, void* library) {
    // Objects are matched by link map, so different names for the same object share one handle.
    // The caller hands over one dlopen reference it holds; when a record already exists that extra
    // reference is closed, otherwise it becomes the record's.
    const link_map* map = MapOf(library);
    for (const auto& [id, record] : modules.Records)
        if (!record.Virtual && record.Map == map) {
            dlclose(library); // the record holds its own reference
            return HandleOf(id);
        }
    TModuleRecord record;
    record.FileName = FileNameOfMap(map);
    record.Library = library;
    record.Map = map;
    return AddRecord(modules, std::move(record));
}

HMODULE ExecutableHandle(TModuleState& modules) {
    // Each call opens the main program again; after the first call the extra reference is closed
    // by HandleForLibrary.
    return HandleForLibrary(modules, dlopen(nullptr, RTLD_LAZY));
}

// Loaded objects carry their real file names; only the requested name is mapped.
bool NameMatches(const std::string& loadedFile, const std::string& mapped) {
    // A name with a folder is compared with the whole loaded path; a bare name only with the
    // loaded file's name, so "x.so" matches "/opt/app/X.so".
    if (mapped.find('/') != std::string::npos)
        return SameText(loadedFile, mapped);
    return SameText(NameOf(loadedFile), mapped);
}

// An already loaded module of that (mapped) name, or nullptr.
HMODULE FindLoaded(TModuleState& modules, const std::string& mapped) {
    // Virtual modules are checked first, by the mapped form of their registered names, so one
    // registered as "Foo.dll" answers a request for "foo.DLL".
    for (const auto& [id, record] : modules.Records)
        if (record.Virtual && SameText(NameOf(MapModuleName(record.FileName)), NameOf(mapped)))
            return HandleOf(id);
    const std::string executable = ExecutablePath();
    for (const std::string& file : LoadedObjectFiles()) {
        if (!NameMatches(file, mapped))
            continue;
        if (file == executable)
            return ExecutableHandle(modules);
        // RTLD_NOLOAD only takes a new reference to an object already in the process; a matching
        // file that it cannot open is skipped and the scan goes on.
        if (void* library = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD))
            return HandleForLibrary(modules, library);
    }
    return nullptr;
}

// The file a bare or folder-qualified module name loads.
std::string LocateModule(const std::string& mapped) {
    // A name with a folder is resolved as written, each part matched ignoring case.
    if (mapped.find('/') != std::string::npos)
        return ResolveIgnoringCase(mapped);
    // The executable's folder is searched first, then each configured module folder in order, each
    // given a trailing slash; the first folder holding a case-insensitive match wins.
    std::vector<std::string> folders = {FolderOf(ExecutablePath())};
    for (const std::string& folder : Ctx().SettingsCopy().ModuleFolders)
        folders.push_back(folder.empty() || folder.back() == '/' ? folder : folder + "/");
    // Never the current folder: a module planted there must not be loaded by a bare name.
    for (const std::string& folder : folders) {
        const std::string name = FindIgnoringCase(folder, mapped, false);
        if (!name.empty())
            return folder + name;
    }
    return "";
}

// The text is kept for GetLastLoaderError until the next failure; success does not clear it.
HMODULE FailModule(TModuleState& modules, DWORD error, const std::string& message) {
    modules.LastLoaderError = message;
    SetLastError(error);
    return nullptr;
}

} // namespace

HMODULE GetModuleHandle(const char* moduleName) {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    // A null name gives the executable. The handle is only looked up, never loaded, and the load
    // count does not change.
    if (!moduleName)
        return ExecutableHandle(modules);
    if (HMODULE found = FindLoaded(modules, MapModuleName(moduleName)))
        return found;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL GetModuleHandleEx(DWORD flags, const char* moduleNameOrAddress, HMODULE* module) {
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // Only the FROM_ADDRESS flag is looked at; without it the call is GetModuleHandle by name.
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) {
        *module = GetModuleHandle(moduleNameOrAddress);
        return *module ? TRUE : FALSE;
    }
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    const auto address = reinterpret_cast<uintptr_t>(moduleNameOrAddress);
    // The cache is keyed by the exact address, and a cached handle is used only while its record
    // still exists.
    if (const auto known = modules.ByAddress.find(address);
        known != modules.ByAddress.end() && RecordOf(modules, known->second)) {
        *module = known->second;
        return TRUE;
    }
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(moduleNameOrAddress, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const std::string file = FileNameOfMap(map);
    // Neither open loads anything new; the address must lie in an object already present.
    void* library = file == ExecutablePath() ? dlopen(nullptr, RTLD_LAZY) : dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    *module = HandleForLibrary(modules, library);
    modules.ByAddress[address] = *module;
    return TRUE;
}

std::string ModuleFileNameFor(std::string_view fileName) {
    return MapModuleName(std::string(fileName));
}

HMODULE LoadLibrary(const char* fileName) {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    if (!fileName || !*fileName)
        return FailModule(modules, ERROR_INVALID_PARAMETER, "no module name");
    const std::string mapped = MapModuleName(fileName);
    // A module already loaded, virtual or not, is not searched for on disk; only its count goes
    // up.
    HMODULE module = FindLoaded(modules, mapped);
    if (!module) {
        const std::string file = LocateModule(mapped);
        if (file.empty())
            return FailModule(modules, ERROR_MOD_NOT_FOUND, std::string(fileName) + ": no such module");
        // RTLD_NOW makes unresolved symbols fail here, with the loader's text kept, rather than at
        // a later call; RTLD_LOCAL keeps the object's symbols from objects loaded later.
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            return FailModule(modules, ERROR_BAD_EXE_FORMAT, error ? error : file + ": cannot be loaded");
        }
        module = HandleForLibrary(modules, library);
        // Loaded marks only objects this call opened itself; FreeLibrary unloads only those.
        RecordOf(modules, module)->Loaded = true;
    }
    ++RecordOf(modules, module)->LoadCount;
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    TModuleRecord* record = RecordOf(modules, module);
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A count already at 0 changes nothing and still gives TRUE. Records that are not Loaded
    // (objects found already present, virtual modules) stay even at 0, so their handles remain
    // valid. Example: two LoadLibrary calls and one FreeLibrary leave the count at 1 and the
    // object loaded.
    if (record->LoadCount > 0 && --record->LoadCount == 0 && record->Loaded) {
        dlclose(record->Library);
        modules.Records.erase(reinterpret_cast<uintptr_t>(module) >> 4);
        // Another object may be loaded where this one was.
        modules.ByAddress.clear();
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* procName) {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    // A null module means the executable, whose record is made if needed.
    const TModuleRecord* record = module ? RecordOf(modules, module) : RecordOf(modules, ExecutableHandle(modules));
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!procName || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND); // exports by number do not exist here
        return nullptr;
    }
    // A virtual module answers only from its own symbol table.
    if (record->Virtual) {
        const auto it = record->Symbols.find(procName);
        if (it != record->Symbols.end())
            return it->second;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // dlsym also finds symbols of the object's dependencies, so the link map that owns the symbol
    // must be this module's own.
    void* symbol = dlsym(record->Library, procName);
    Dl_info info{};
    link_map* owner = nullptr;
    if (!symbol || !dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) ||
        owner != record->Map) {
        SetLastError(ERROR_PROC_NOT_FOUND); // not exported by this module itself
        return nullptr;
    }
    return symbol;
}

DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size) {
    std::string name;
    {
        TModuleState& modules = Ctx().Modules;
        std::lock_guard lock(modules.Lock);
        const TModuleRecord* record = module ? RecordOf(modules, module) : nullptr;
        if (module && !record) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        // A null module gives the executable's path; the name is read under the lock and copied
        // after it is released.
        name = record ? record->FileName : ExecutablePath();
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The text is cut to fit: size 5 with "/a/b.so" copies "/a/b" and a NUL and returns 5 with
    // ERROR_INSUFFICIENT_BUFFER. When it fits, the length without the NUL comes back and the last
    // error is set to ERROR_SUCCESS.
    if (name.size() >= size) {
        std::memcpy(fileName, name.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, name.c_str(), name.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(name.size());
}

std::string GetLastLoaderError() {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    return modules.LastLoaderError;
}

HMODULE RegisterVirtualModule(const std::string& fileName, const TVirtualSymbols& symbols) {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    // A name already registered is not refused; the new registration gets its own handle.
    TModuleRecord record;
    record.FileName = fileName;
    record.Virtual = true;
    record.Symbols = symbols;
    return AddRecord(modules, std::move(record));
}

bool UnregisterVirtualModule(HMODULE module) {
    TModuleState& modules = Ctx().Modules;
    std::lock_guard lock(modules.Lock);
    const TModuleRecord* record = RecordOf(modules, module);
    // Only virtual modules can be removed here; a handle of a loaded object gives false.
    if (!record || !record->Virtual)
        return false;
    modules.Records.erase(reinterpret_cast<uintptr_t>(module) >> 4);
    return true;
}

} // namespace os
