// Finding resources: the tables that loaded images register, and the resources given to virtual
// modules, searched by module, type and name.
#include "os/resources/Resources.h"

#include "os/LastError.h"
#include "os/OsContext.h"

#include <dlfcn.h>
#include <link.h>

#include <charconv>
#include <deque>
#include <mutex>

namespace os {

namespace {

// ---- Images' tables, for the whole process (they belong to the loaded objects) --------------------

struct TImageTable {
    // Map is the link_map of the loaded object, which FindResource matches against a module
    // handle.
    const TResourceTable* Table = nullptr;
    const void* Map = nullptr; // the loaded object holding the table
};

// Image tables are registered for the whole process, while virtual-module resources belong to each
// context.
struct TImageRegistry {
    std::mutex Lock;
    std::vector<TImageTable> Tables;
};

TImageRegistry& Images() {
    static TImageRegistry registry;
    return registry;
}

// Asks dladdr1 for the link_map of the object containing `address`; returns null when no loaded
// object contains it.
const void* MapOfAddress(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP))
        return nullptr;
    return map;
}

// ---- Virtual modules' resources, per context -----------------------------------------------------

struct TVirtualResource {
    HMODULE Module = nullptr;
    // Type and Name are stored in KeyOf form; Entry.Name and Entry.Data point into this same
    // element.
    std::string Type; // upper-case text, or "#" and the number
    std::vector<uint8_t> Data;
    std::string Name;
    TResourceEntry Entry;
};

struct TResourceState {
    std::mutex Lock;
    std::deque<TVirtualResource> Resources; // never moved: entries are handed out as HRSRC
};

TResourceState& ContextResources() { return CurrentContext().Extension<TResourceState>(); }

// ---- Names --------------------------------------------------------------------------------------

// A name or type in one comparable form: "#" and the number, or the text in upper case.
std::string KeyOf(const char* name) {
    // Integer ids and numeric text meet in the same form: MAKEINTRESOURCE(12), "#12" and "#012"
    // all give "#12". Text whose number is 0x10000 or more, or has trailing characters, is treated
    // as a name. Only ASCII letters are upper-cased, so "bitmap" gives "BITMAP".
    if (IS_INTRESOURCE(name))
        return '#' + std::to_string(reinterpret_cast<uintptr_t>(name));
    std::string key = name;
    if (key.size() > 1 && key[0] == '#') {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(key.data() + 1, key.data() + key.size(), value);
        if (error == std::errc() && end == key.data() + key.size() && value < 0x10000)
            return '#' + std::to_string(value);
    }
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

// Encodes UTF-16 units as UTF-8 one unit at a time: U+00E9 gives 0xC3 0xA9.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text) {
        const char32_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The loaded object behind a module handle; nullptr for a virtual module or an invalid handle.
const void* MapOfModule(HMODULE module) {
    HMODULE executable = GetModuleHandle(nullptr);
    if (!module)
        module = executable;
    char path[4096];
    // A failed or overlong file name means the module is not treated as a loaded object.
    const DWORD length = GetModuleFileName(module, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return nullptr;
    // RTLD_NOLOAD only finds an object already loaded, never loads one. Because the object stays
    // loaded, the link_map outlives the handle closed below.
    void* library = module == executable ? dlopen(nullptr, RTLD_LAZY) : dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0)
        map = nullptr;
    dlclose(library);
    return map;
}

// Checks that an HRSRC is one FindResource could have returned, searching virtual entries and then
// image tables. The two locks are taken one after the other, never together.
bool IsKnownEntry(const TResourceEntry* entry) {
    {
        TResourceState& state = ContextResources();
        std::lock_guard lock(state.Lock);
        for (const TVirtualResource& resource : state.Resources)
            if (&resource.Entry == entry)
                return true;
    }
    TImageRegistry& images = Images();
    std::lock_guard lock(images.Lock);
    for (const TImageTable& image : images.Tables) {
        const TResourceEntry* first = image.Table->Entries;
        for (size_t i = 0; i < image.Table->Count; ++i)
            if (first + i == entry)
                return true;
    }
    return false;
}

HRSRC AsHandle(const TResourceEntry* entry) {
    return reinterpret_cast<HRSRC>(const_cast<TResourceEntry*>(entry));
}

} // namespace

// Registers the table under the loaded object that contains it. The destructor removes every
// registration of the same table pointer.
TImageResources::TImageResources(const TResourceTable& table) : FTable(&table) {
    TImageRegistry& images = Images();
    std::lock_guard lock(images.Lock);
    images.Tables.push_back(TImageTable{FTable, MapOfAddress(FTable)});
}

TImageResources::~TImageResources() {
    TImageRegistry& images = Images();
    std::lock_guard lock(images.Lock);
    std::erase_if(images.Tables, [&](const TImageTable& image) { return image.Table == FTable; });
}

HRSRC FindResource(HMODULE module, const char* name, const char* type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string nameKey = KeyOf(name), typeKey = KeyOf(type);
    bool typeSeen = false;
    {
        TResourceState& state = ContextResources();
        std::lock_guard lock(state.Lock);
        for (const TVirtualResource& resource : state.Resources) {
            // Virtual resources match the exact handle. AddModuleResource never stores a null
            // module, so a null module reaches only the executable's image tables.
            if (resource.Module != module || resource.Type != typeKey)
                continue;
            typeSeen = true;
            if (resource.Name == nameKey)
                return AsHandle(&resource.Entry);
        }
    }
    // Every table registered from the module's object is searched; virtual modules have no map and
    // skip this.
    if (const void* map = MapOfModule(module)) {
        TImageRegistry& images = Images();
        std::lock_guard lock(images.Lock);
        for (const TImageTable& image : images.Tables) {
            if (image.Map != map)
                continue;
            for (size_t i = 0; i < image.Table->Count; ++i) {
                const TResourceEntry& entry = image.Table->Entries[i];
                // Image entries carry only numeric types, so a type given as text never matches
                // them.
                if ('#' + std::to_string(entry.TypeId) != typeKey)
                    continue;
                typeSeen = true;
                if (KeyOf(entry.Name) == nameKey)
                    return AsHandle(&entry);
            }
        }
    }
    // ERROR_RESOURCE_NAME_NOT_FOUND when the type occurred but no name matched, otherwise
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type) {
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Integer ids pass through unchanged. Text is narrowed into strings that live until
    // FindResource returns.
    const std::string narrowName = IS_INTRESOURCE(name) ? std::string() : Narrow(name);
    const std::string narrowType = IS_INTRESOURCE(type) ? std::string() : Narrow(type);
    const char* n = IS_INTRESOURCE(name) ? reinterpret_cast<const char*>(name) : narrowName.c_str();
    const char* t = IS_INTRESOURCE(type) ? reinterpret_cast<const char*>(type) : narrowType.c_str();
    return FindResource(module, n, t);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
    const auto* entry = reinterpret_cast<const TResourceEntry*>(resource);
    if (!entry || !IsKnownEntry(entry)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // No copy is made: the handle is the entry's data pointer, which LockResource returns
    // unchanged. It is not a GlobalAlloc block, so GlobalLock does not accept it.
    return reinterpret_cast<HGLOBAL>(const_cast<unsigned char*>(entry->Data));
}

const void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
    const auto* entry = reinterpret_cast<const TResourceEntry*>(resource);
    if (!entry || !IsKnownEntry(entry)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(entry->Size);
}

// Nothing is freed; the data lives as long as its table or virtual entry.
BOOL FreeResource(HGLOBAL) { return FALSE; }

bool AddModuleResource(HMODULE module, const char* type, const char* name, std::vector<uint8_t> data) {
    // Only virtual modules take resources; a handle backed by a loaded object is refused.
    if (!module || !type || !name || MapOfModule(module))
        return false;
    char path[8];
    // Only whether the call succeeds matters; the truncated name is not used.
    if (GetModuleFileName(module, path, sizeof path) == 0)
        return false; // not a module at all
    TResourceState& state = ContextResources();
    std::lock_guard lock(state.Lock);
    // Duplicates are not checked; FindResource returns the earliest match.
    TVirtualResource& resource = state.Resources.emplace_back();
    resource.Module = module;
    resource.Type = KeyOf(type);
    resource.Name = KeyOf(name);
    resource.Data = std::move(data);
    if (resource.Data.empty())
        resource.Data.reserve(1); // a valid, if empty, first byte
    resource.Entry.Name = resource.Name.c_str();
    resource.Entry.Data = resource.Data.data();
    resource.Entry.Size = resource.Data.size();
    return true;
}

} // namespace os
