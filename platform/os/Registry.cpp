// The registry calls: key handles, opening and creating keys, values, deleting and enumerating.
#include "os/Registry.h"

#include "os/Context_Internal.h"
#include "os/Registry_Internal.h"

#include <cstring>

namespace os {

namespace {

// Index i names the file of hive i, and Resolve maps the predefined handle 0x80000000 + i to that
// index; e.g. index 1 with root "/r" gives "/r/HKEY_CURRENT_USER.hive".
const char* const kHiveNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

// What a handle stands for: a hive index, the stored names of the keys from that hive's root down
// to the key, and the rights the handle was opened with; predefined hive handles have an empty
// path and KEY_ALL_ACCESS.
struct TKeyRef {
    int Hive = 0;
    std::vector<std::string> Path;
    REGSAM Access = KEY_ALL_ACCESS;
};

// The hives of the current registry root (made anew when the root changed).
THive& HiveOf(TRegistryState& registry, int index) {
    // The root is read from the settings on every call; when it differs from the cached one, every
    // cached hive is dropped, so no key is looked up in a hive of the old root.
    const std::string root = Ctx().SettingsCopy().RegistryRoot;
    if (root != registry.HiveRoot) {
        registry.Hives.clear();
        registry.HiveRoot = root;
    }
    // Hives are made lazily, the first time an index is asked for under the current root.
    auto it = registry.Hives.find(index);
    if (it == registry.Hives.end())
        it = registry.Hives.emplace(index, THive(root + "/" + kHiveNames[index] + ".hive")).first;
    return it->second;
}

// Accepts two handle forms: the three predefined values, which become hive 0 to 2 with an empty
// path, and ids from AddOpenKey shifted left by two; e.g. handle 0x14 resolves to open key 5,
// while 0x15 fails because its low bits are set.
bool Resolve(const TRegistryState& registry, HKEY key, TKeyRef& ref) {
    const auto value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value <= 0x80000002u) {
        ref = TKeyRef{static_cast<int>(value - 0x80000000u), {}, KEY_ALL_ACCESS};
        return true;
    }
    const auto it = registry.OpenKeys.find(value >> 2);
    if ((value & 3) != 0 || it == registry.OpenKeys.end())
        return false;
    ref = TKeyRef{it->second.Hive, it->second.Path, it->second.Access};
    return true;
}

// Splits "A\B\C" into names; a trailing backslash is allowed, a leading one or an empty name not.
bool SplitPath(const char* subKey, std::vector<std::string>& names) {
    names.clear();
    if (!subKey || !*subKey)
        return true;
    std::string_view path(subKey);
    if (path.front() == '\\')
        return false;
    if (path.back() == '\\')
        path.remove_suffix(1);
    while (true) {
        const size_t slash = path.find('\\');
        const std::string_view name = path.substr(0, slash);
        if (name.empty())
            return false;
        names.emplace_back(name);
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

// Walks one level per name, matching by RegistryNameKey; an empty path returns the root itself,
// and any missing level gives nullptr. The template serves both const and mutable keys.
template <typename Key>
Key* FindKey(Key& root, const std::vector<std::string>& path) {
    Key* key = &root;
    for (const std::string& name : path) {
        const auto it = key->SubKeys.find(RegistryNameKey(name));
        if (it == key->SubKeys.end())
            return nullptr;
        key = &it->second;
    }
    return key;
}

// The caller must hold registry.Lock. Ids come from a counter that this code never reuses, and the
// shift leaves the two low bits zero, which Resolve demands.
HKEY AddOpenKey(TRegistryState& registry, TOpenKey key) {
    const uintptr_t id = registry.NextKeyId++;
    registry.OpenKeys[id] = std::move(key);
    return reinterpret_cast<HKEY>(id << 2);
}

// Runs `read` on the key of a handle after refreshing its hive.
template <typename F>
LONG ReadKey(HKEY key, REGSAM needed, F read) {
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    TKeyRef ref;
    if (!Resolve(registry, key, ref))
        return ERROR_INVALID_HANDLE;
    if ((ref.Access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    THive& hive = HiveOf(registry, ref.Hive);
    hive.Refresh();
    const TRegKey* node = FindKey(hive.Root(), ref.Path);
    if (!node)
        return ERROR_KEY_DELETED;
    return read(*node, ref);
}

// Runs `change` on the key of a handle under the hive's file lock and writes the hive.
template <typename F>
LONG ChangeKey(HKEY key, REGSAM needed, F change) {
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    TKeyRef ref;
    if (!Resolve(registry, key, ref))
        return ERROR_INVALID_HANDLE;
    if ((ref.Access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    THive& hive = HiveOf(registry, ref.Hive);
    if (registry.BatchDepth > 0)
        hive.JoinBatch();
    return hive.Modify([&](TRegKey& root) -> LONG {
        TRegKey* node = FindKey(root, ref.Path);
        return node ? change(*node, root, ref) : ERROR_KEY_DELETED;
    });
}

// On input *size counts the terminator, on success it holds the length without it: "Run" with
// *size 4 succeeds and leaves 3, with *size 3 it returns ERROR_MORE_DATA and *size stays 3.
LONG CopyName(const std::string& name, char* buffer, DWORD* size) {
    if (!buffer || !size)
        return ERROR_INVALID_PARAMETER;
    if (name.size() + 1 > *size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The type is written even when the data later does not fit. A null data with a size pointer is a
// size query: a 10-byte value sets *dataSize to 10 and succeeds; with data and *dataSize 8 it sets
// 10 and returns ERROR_MORE_DATA.
LONG CopyData(const TRegValue& value, DWORD* type, BYTE* data, DWORD* dataSize) {
    if (type)
        *type = value.Type;
    if (!dataSize)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(value.Data.size());
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, value.Data.data(), needed);
    *dataSize = needed;
    return ERROR_SUCCESS;
}

// Steps index entries from the start, so enumeration follows the map's order of name keys and
// costs linear time per call.
template <typename Map>
const typename Map::mapped_type* Nth(const Map& map, DWORD index) {
    if (index >= map.size())
        return nullptr;
    auto it = map.begin();
    std::advance(it, index);
    return &it->second;
}

} // namespace

// The parent is only read with needed 0, so any valid handle may open subkeys, and the new handle
// carries `access` as asked. The path stores each key's stored Name, not the spelling passed in.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD, REGSAM access, PHKEY result) {
    ForgetRegistryFileError();
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    if (!SplitPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    TOpenKey opened;
    const LONG status = ReadKey(key, 0, [&](const TRegKey& base, const TKeyRef& ref) -> LONG {
        opened = TOpenKey{ref.Hive, ref.Path, access};
        const TRegKey* node = &base;
        for (const std::string& name : names) {
            const auto it = node->SubKeys.find(RegistryNameKey(name));
            if (it == node->SubKeys.end())
                return ERROR_FILE_NOT_FOUND;
            node = &it->second;
            opened.Path.push_back(node->Name);
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    // ReadKey released the lock when it returned, so it is taken again to register the handle.
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    *result = AddOpenKey(registry, std::move(opened));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD, char*, DWORD, REGSAM access, const SECURITY_ATTRIBUTES*,
                    PHKEY result, DWORD* disposition) {
    ForgetRegistryFileError();
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // Any failure of the open, even a bad handle, falls through to the create path, which reports
    // its own error.
    if (RegOpenKeyEx(key, subKey, 0, access, result) == ERROR_SUCCESS) {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    std::vector<std::string> names;
    if (!SplitPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    // What the change meets is the create's answer, not what the look before it met.
    ForgetRegistryFileError();
    TOpenKey opened;
    bool created = false;
    // ChangeKey checks no rights here; KEY_CREATE_SUB_KEY is checked inside, and only until the
    // first key has been made. The depth limit counts the handle's own path plus the new names.
    const LONG status = ChangeKey(key, 0, [&](TRegKey& base, TRegKey&, const TKeyRef& ref) -> LONG {
        if (ref.Path.size() + names.size() > kMaxKeyDepth)
            return ERROR_BAD_PATHNAME;
        opened = TOpenKey{ref.Hive, ref.Path, access};
        TRegKey* node = &base;
        for (const std::string& name : names) {
            // Refused before anything is made: a change that fails leaves the keys as they were.
            const std::string nameKey = RegistryNameKey(name);
            if (!created && (ref.Access & KEY_CREATE_SUB_KEY) == 0 && !node->SubKeys.count(nameKey))
                return ERROR_ACCESS_DENIED;
            // An existing key is kept as it is; only a new one takes the caller's spelling as its
            // Name.
            const auto [it, inserted] = node->SubKeys.try_emplace(nameKey);
            if (inserted) {
                it->second.Name = name;
                created = true;
            }
            node = &it->second;
            opened.Path.push_back(node->Name);
        }
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS)
        return status;
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    *result = AddOpenKey(registry, std::move(opened));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Predefined handles close with no effect; closing another handle twice returns
// ERROR_INVALID_HANDLE the second time.
LONG RegCloseKey(HKEY key) {
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    const auto value = reinterpret_cast<uintptr_t>(key);
    if (value >= 0x80000000u && value <= 0x80000002u)
        return ERROR_SUCCESS;
    if ((value & 3) != 0 || registry.OpenKeys.erase(value >> 2) == 0)
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

// A null valueName means the value named "". Data without a size pointer is refused before the key
// is read.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
    ForgetRegistryFileError();
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    return ReadKey(key, KEY_QUERY_VALUE, [&](const TRegKey& node, const TKeyRef&) -> LONG {
        const auto it = node.Values.find(RegistryNameKey(valueName ? valueName : ""));
        if (it == node.Values.end())
            return ERROR_FILE_NOT_FOUND;
        return CopyData(it->second, type, data, dataSize);
    });
}

// The bytes are copied before the lock is taken. operator[] makes the value when absent; an
// existing value keeps its first spelling of the name and only its type and data change.
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
    ForgetRegistryFileError();
    if (!data && dataSize > 0)
        return ERROR_INVALID_PARAMETER;
    const std::string name = valueName ? valueName : "";
    const std::string bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
    return ChangeKey(key, KEY_SET_VALUE, [&](TRegKey& node, TRegKey&, const TKeyRef&) -> LONG {
        TRegValue& value = node.Values[RegistryNameKey(name)];
        if (value.Name.empty())
            value.Name = name;
        value.Type = type;
        value.Data = bytes;
        return ERROR_SUCCESS;
    });
}

// Needs KEY_SET_VALUE, like setting; a null name deletes the value named "".
LONG RegDeleteValue(HKEY key, const char* valueName) {
    ForgetRegistryFileError();
    return ChangeKey(key, KEY_SET_VALUE, [&](TRegKey& node, TRegKey&, const TKeyRef&) -> LONG {
        return node.Values.erase(RegistryNameKey(valueName ? valueName : "")) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// The full path joins the handle's path and subKey, so deleting the handle's own key is allowed
// but never a hive root. A key with subkeys is refused; values do not block it. The parent lookup
// cannot fail, since the full path was just found.
LONG RegDeleteKey(HKEY key, const char* subKey) {
    ForgetRegistryFileError();
    std::vector<std::string> names;
    if (!SplitPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    return ChangeKey(key, 0, [&](TRegKey&, TRegKey& root, const TKeyRef& ref) -> LONG {
        std::vector<std::string> path = ref.Path;
        path.insert(path.end(), names.begin(), names.end());
        if (path.empty())
            return ERROR_ACCESS_DENIED; // a hive's root stays
        TRegKey* node = FindKey(root, path);
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        if (!node->SubKeys.empty())
            return ERROR_ACCESS_DENIED;
        const std::string last = path.back();
        path.pop_back();
        FindKey(root, path)->SubKeys.erase(RegistryNameKey(last));
        return ERROR_SUCCESS;
    });
}

// With an empty subKey the handle's key is emptied of subkeys and values but stays; otherwise the
// named key goes with its whole subtree. No access right is checked.
LONG RegDeleteTree(HKEY key, const char* subKey) {
    ForgetRegistryFileError();
    std::vector<std::string> names;
    if (!SplitPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    return ChangeKey(key, 0, [&](TRegKey& base, TRegKey&, const TKeyRef&) -> LONG {
        if (names.empty()) {
            base.SubKeys.clear();
            base.Values.clear();
            return ERROR_SUCCESS;
        }
        const std::string last = names.back();
        names.pop_back();
        TRegKey* parent = FindKey(base, names);
        if (!parent || parent->SubKeys.erase(RegistryNameKey(last)) == 0)
            return ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
}

// Keys have no class here: it is reported as an empty string of length 0. An index past the last
// subkey returns ERROR_NO_MORE_ITEMS.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* keyClass, DWORD* classSize,
                  void*) {
    ForgetRegistryFileError();
    return ReadKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const TRegKey& node, const TKeyRef&) -> LONG {
        const TRegKey* sub = Nth(node.SubKeys, index);
        if (!sub)
            return ERROR_NO_MORE_ITEMS;
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = '\0';
        if (classSize)
            *classSize = 0;
        return CopyName(sub->Name, name, nameSize);
    });
}

// The name is copied first; when it does not fit, the data is not touched and ERROR_MORE_DATA is
// returned.
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD*, DWORD* type, BYTE* data,
                  DWORD* dataSize) {
    ForgetRegistryFileError();
    return ReadKey(key, KEY_QUERY_VALUE, [&](const TRegKey& node, const TKeyRef&) -> LONG {
        const TRegValue* value = Nth(node.Values, index);
        if (!value)
            return ERROR_NO_MORE_ITEMS;
        const LONG status = CopyName(value->Name, valueName, valueNameSize);
        return status != ERROR_SUCCESS ? status : CopyData(*value, type, data, dataSize);
    });
}

// Name lengths count characters without the terminator; the longest value is in bytes. Class
// lengths and the security descriptor size are always reported as 0.
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                     DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                     DWORD* securityDescriptorSize, void*) {
    ForgetRegistryFileError();
    return ReadKey(key, KEY_QUERY_VALUE, [&](const TRegKey& node, const TKeyRef&) -> LONG {
        DWORD longestKey = 0, longestName = 0, longestData = 0;
        for (const auto& [upper, sub] : node.SubKeys)
            longestKey = std::max(longestKey, static_cast<DWORD>(sub.Name.size()));
        for (const auto& [upper, value] : node.Values) {
            longestName = std::max(longestName, static_cast<DWORD>(value.Name.size()));
            longestData = std::max(longestData, static_cast<DWORD>(value.Data.size()));
        }
        if (keyClass && classSize && *classSize > 0)
            keyClass[0] = '\0';
        for (DWORD* zero : {classSize, maxClassLength, securityDescriptorSize})
            if (zero)
                *zero = 0;
        if (subKeys)
            *subKeys = static_cast<DWORD>(node.SubKeys.size());
        if (maxSubKeyLength)
            *maxSubKeyLength = longestKey;
        if (values)
            *values = static_cast<DWORD>(node.Values.size());
        if (maxValueNameLength)
            *maxValueNameLength = longestName;
        if (maxValueLength)
            *maxValueLength = longestData;
        return ERROR_SUCCESS;
    });
}

// Only resolves the handle and refreshes its hive: changes are written by ChangeKey as they
// happen.
LONG RegFlushKey(HKEY key) {
    ForgetRegistryFileError();
    return ReadKey(key, 0, [](const TRegKey&, const TKeyRef&) -> LONG { return ERROR_SUCCESS; });
}

} // namespace os
