/*
 * Wraps the registry calls in two classes: TRegistry holds one open current key under a root key,
 * and TRegIniFile maps ini sections and keys onto sub-keys and values. Every TRegistry value and
 * enumeration call works on FCurrentKey, so a key must be opened with OpenKey first. Opening
 * another key, or changing the root, closes the previous handle. TRegIniFile owns one TRegistry
 * and opens the section's key by its absolute path before each read or write: read-only for reads,
 * with creation for writes. Failures to create, read or write throw ERegistryException, with the
 * registry file's error text added when there is one.
 */
#include "rtl/Registry.h"

#include <cstring>

namespace rtl {

namespace {

// Any other registry type, such as a multi-string or a 64-bit number, maps to rdUnknown. The typed
// readers reject rdUnknown, but ReadBinaryData accepts it.
TRegDataType DataTypeOf(os::DWORD type) {
    switch (type) {
    case os::REG_SZ: return TRegDataType::rdString;
    case os::REG_EXPAND_SZ: return TRegDataType::rdExpandString;
    case os::REG_DWORD: return TRegDataType::rdInteger;
    case os::REG_BINARY: return TRegDataType::rdBinary;
    default: return TRegDataType::rdUnknown;
    }
}

[[noreturn]] void RaiseInvalidType(std::string_view name) {
    throw ERegistryException("Invalid data type for '" + std::string(name) + "'");
}

std::string Str(std::string_view text) { return std::string(text); }

bool IsString(TRegDataType type) { return type == TRegDataType::rdString || type == TRegDataType::rdExpandString; }

// The message, and after it what the registry's file or folder met when that failed the last call.
std::string WithFileError(std::string message) {
    const std::string why = os::GetRegistryFileError();
    return why.empty() ? message : message + ". " + why;
}

} // namespace

// When the hive's file or folder caused the failure, its text replaces the system message; it is
// not added to it.
std::string RegistryErrorMessage(os::LONG status) {
    const std::string why = os::GetRegistryFileError();
    return why.empty() ? SysErrorMessage(static_cast<uint32_t>(status)) : why;
}

// ---- TRegistry --------------------------------------------------------------------------------

TRegistry::TRegistry(os::REGSAM access) : FRootKey(os::HKEY_CURRENT_USER), FAccess(access) {}

// Releases the current key's handle; the root key is never closed here.
TRegistry::~TRegistry() { CloseKey(); }

// Setting the same root again keeps the open key. A different root closes it, because FCurrentPath
// would no longer describe a key under the new root.
void TRegistry::SetRootKey(os::HKEY rootKey) {
    if (rootKey == FRootKey)
        return;
    CloseKey();
    FRootKey = rootKey;
}

void TRegistry::CloseKey() {
    if (FCurrentKey)
        os::RegCloseKey(FCurrentKey);
    FCurrentKey = nullptr;
    FCurrentPath.clear();
}

// A relative path with no key open falls back to the root key. An absolute path always starts from
// the root key, even while a key is open.
os::HKEY TRegistry::BaseKey(bool relative) const { return FCurrentKey && relative ? FCurrentKey : FRootKey; }

// The caller opens the new key relative to the old handle before this closes that handle. Closing
// first would leave BaseKey pointing at a closed key.
void TRegistry::ChangeKey(os::HKEY key, std::string path) {
    CloseKey();
    FCurrentKey = key;
    FCurrentPath = std::move(path);
}

// Opens relative to the current key unless the path starts with a backslash. The handle is
// replaced only on success, so a failed open keeps the previous current key and path.
bool TRegistry::OpenKey(std::string_view key, bool canCreate) {
    std::string path(key);
    // An empty key counts as relative and names the base key itself. For example, "\Software\App"
    // is opened from the root with path "Software\App", while "Ports" is opened from the current
    // key.
    const bool relative = path.empty() || path.front() != '\\';
    if (!relative)
        path.erase(0, 1);
    os::HKEY opened = nullptr;
    const os::LONG status = canCreate ? os::RegCreateKeyEx(BaseKey(relative), path.c_str(), 0, nullptr, 0, FAccess,
                                                           nullptr, &opened, nullptr)
                                      : os::RegOpenKeyEx(BaseKey(relative), path.c_str(), 0, FAccess, &opened);
    if (status != os::ERROR_SUCCESS)
        return false;
    // Builds the new current path from the old one. With current path "Software\App", opening
    // "Ports" gives "Software\App\Ports", and opening "" keeps "Software\App". An absolute path is
    // stored without its leading backslash.
    if (relative && FCurrentKey && !FCurrentPath.empty())
        path = path.empty() ? FCurrentPath : FCurrentPath + "\\" + path;
    ChangeKey(opened, std::move(path));
    return true;
}

bool TRegistry::OpenKeyReadOnly(std::string_view key) {
    // Swaps in read access only for this open and restores the caller's access afterwards, so
    // later opens and writes use the original rights.
    const os::REGSAM access = FAccess;
    FAccess = os::KEY_READ;
    const bool opened = OpenKey(key, false);
    FAccess = access;
    return opened;
}

// Creates the key and closes the handle at once, so the current key and path stay as they were.
// The method returns true or throws; it never returns false.
bool TRegistry::CreateKey(std::string_view key) {
    std::string path(key);
    const bool relative = path.empty() || path.front() != '\\';
    if (!relative)
        path.erase(0, 1);
    os::HKEY created = nullptr;
    if (os::RegCreateKeyEx(BaseKey(relative), path.c_str(), 0, nullptr, 0, FAccess, nullptr, &created, nullptr) !=
        os::ERROR_SUCCESS)
        throw ERegistryException(WithFileError("Failed to create key " + Str(key)));
    os::RegCloseKey(created);
    return true;
}

bool TRegistry::DeleteKey(std::string_view key) {
    std::string path(key);
    const bool relative = path.empty() || path.front() != '\\';
    if (!relative)
        path.erase(0, 1);
    // A lone backslash or an empty key reduces to an empty path. It returns false, so the whole
    // base key's tree is never handed to RegDeleteTree.
    if (path.empty())
        return false;
    return os::RegDeleteTree(BaseKey(relative), path.c_str()) == os::ERROR_SUCCESS;
}

bool TRegistry::KeyExists(std::string_view key) {
    std::string path(key);
    const bool relative = path.empty() || path.front() != '\\';
    if (!relative)
        path.erase(0, 1);
    os::HKEY opened = nullptr;
    // Uses read rights whatever FAccess is, so a key the caller may only read still counts as
    // existing.
    const os::REGSAM access = os::STANDARD_RIGHTS_READ | os::KEY_QUERY_VALUE | os::KEY_ENUMERATE_SUB_KEYS;
    if (os::RegOpenKeyEx(BaseKey(relative), path.c_str(), 0, access, &opened) != os::ERROR_SUCCESS)
        return false;
    os::RegCloseKey(opened);
    return true;
}

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) {
    // Resets info first, so a failed query leaves all counts at zero rather than stale values.
    info = TRegKeyInfo();
    os::DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxData = 0;
    if (os::RegQueryInfoKey(FCurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                            &maxValueName, &maxData, nullptr, nullptr) != os::ERROR_SUCCESS)
        return false;
    info.NumSubKeys = static_cast<int32_t>(subKeys);
    info.MaxSubKeyLen = static_cast<int32_t>(maxSubKey);
    info.NumValues = static_cast<int32_t>(values);
    info.MaxValueLen = static_cast<int32_t>(maxValueName);
    info.MaxDataLen = static_cast<int32_t>(maxData);
    return true;
}

bool TRegistry::HasSubKeys() {
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

void TRegistry::GetKeyNames(TStrings& strings) {
    strings.Clear();
    TRegKeyInfo info;
    if (!GetKeyInfo(info))
        return;
    // The reported maximum length leaves out the terminating zero, hence the extra character. For
    // example, a longest name of 5 needs a 6-character buffer.
    std::string name(static_cast<size_t>(info.MaxSubKeyLen) + 1, '\0');
    for (os::DWORD index = 0;; ++index) {
        // The size is reset on each pass because the call overwrites it with the length of the
        // name it returned.
        os::DWORD size = static_cast<os::DWORD>(name.size());
        // The loop ends at the first failure, which covers both the end of the sub-keys and an
        // error, so the list may be partial.
        if (os::RegEnumKeyEx(FCurrentKey, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
            os::ERROR_SUCCESS)
            break;
        strings.Add(std::string_view(name.data(), size));
    }
}

void TRegistry::GetValueNames(TStrings& strings) {
    strings.Clear();
    TRegKeyInfo info;
    if (!GetKeyInfo(info))
        return;
    // Same buffer rule as for sub-key names: longest value name plus one for the terminator.
    std::string name(static_cast<size_t>(info.MaxValueLen) + 1, '\0');
    for (os::DWORD index = 0;; ++index) {
        os::DWORD size = static_cast<os::DWORD>(name.size());
        if (os::RegEnumValue(FCurrentKey, index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
            os::ERROR_SUCCESS)
            break;
        strings.Add(std::string_view(name.data(), size));
    }
}

bool TRegistry::GetDataInfo(std::string_view name, TRegDataInfo& info) {
    info = TRegDataInfo();
    os::DWORD type = 0;
    os::DWORD size = 0;
    // Passing no data buffer asks only for the type and the byte size, which is all GetDataInfo
    // needs.
    if (os::RegQueryValueEx(FCurrentKey, Str(name).c_str(), nullptr, &type, nullptr, &size) != os::ERROR_SUCCESS)
        return false;
    info.RegData = DataTypeOf(type);
    info.DataSize = static_cast<int32_t>(size);
    return true;
}

bool TRegistry::ValueExists(std::string_view name) {
    TRegDataInfo info;
    return GetDataInfo(name, info);
}

bool TRegistry::DeleteValue(std::string_view name) {
    return os::RegDeleteValue(FCurrentKey, Str(name).c_str()) == os::ERROR_SUCCESS;
}

int32_t TRegistry::GetDataSize(std::string_view name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.DataSize : -1;
}

TRegDataType TRegistry::GetDataType(std::string_view name) {
    TRegDataInfo info;
    return GetDataInfo(name, info) ? info.RegData : TRegDataType::rdUnknown;
}

// bufferSize is the capacity in bytes; the return value is the number of bytes the call actually
// stored. A missing value or a buffer too small for the data throws rather than truncating.
int32_t TRegistry::GetData(std::string_view name, void* buffer, int32_t bufferSize, TRegDataType& type) {
    os::DWORD regType = 0;
    auto size = static_cast<os::DWORD>(bufferSize);
    if (os::RegQueryValueEx(FCurrentKey, Str(name).c_str(), nullptr, &regType, static_cast<os::BYTE*>(buffer),
                            &size) != os::ERROR_SUCCESS)
        throw ERegistryException(WithFileError("Failed to get data for '" + Str(name) + "'"));
    type = DataTypeOf(regType);
    return static_cast<int32_t>(size);
}

void TRegistry::PutData(std::string_view name, const void* buffer, int32_t bufferSize, os::DWORD type) {
    if (os::RegSetValueEx(FCurrentKey, Str(name).c_str(), 0, type, static_cast<const os::BYTE*>(buffer),
                          static_cast<os::DWORD>(bufferSize)) != os::ERROR_SUCCESS)
        throw ERegistryException(WithFileError("Failed to set data for '" + Str(name) + "'"));
}

std::string TRegistry::ReadString(std::string_view name) {
    // The size is -1 for a missing value and 0 for an empty one; both give "" without calling
    // GetData.
    const int32_t size = GetDataSize(name);
    if (size <= 0)
        return "";
    std::string text(static_cast<size_t>(size), '\0');
    TRegDataType type = TRegDataType::rdUnknown;
    // The stored size counts the terminating zero that WriteString adds. For "abc", 4 bytes are
    // read and then cut at the zero to 3 characters.
    text.resize(static_cast<size_t>(GetData(name, text.data(), size, type)));
    // The type is checked only after the read, so a non-string value throws "Invalid data type"
    // once its bytes have been fetched.
    if (!IsString(type))
        RaiseInvalidType(name);
    if (const size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

int32_t TRegistry::ReadInteger(std::string_view name) {
    int32_t value = 0;
    TRegDataInfo info;
    // A value of another type is rejected before the read. A missing value skips this check, and
    // GetData then throws "Failed to get data" instead.
    if (GetDataInfo(name, info) && info.RegData != TRegDataType::rdInteger)
        RaiseInvalidType(name);
    TRegDataType type = TRegDataType::rdUnknown;
    // The buffer holds 4 bytes, so any longer value fails in GetData rather than being truncated.
    GetData(name, &value, sizeof value, type);
    if (type != TRegDataType::rdInteger)
        RaiseInvalidType(name);
    return value;
}

bool TRegistry::ReadBool(std::string_view name) { return ReadInteger(name) != 0; }

double TRegistry::ReadFloat(std::string_view name) {
    double value = 0;
    TRegDataType type = TRegDataType::rdUnknown;
    // Accepts only a binary value of exactly 8 bytes. A 4-byte binary value is rejected, and so is
    // a longer one, which fails in GetData.
    if (GetData(name, &value, sizeof value, type) != sizeof value || type != TRegDataType::rdBinary)
        RaiseInvalidType(name);
    return value;
}

// A date is stored as its double, so it shares ReadFloat's 8-byte binary rule.
TDateTime TRegistry::ReadDateTime(std::string_view name) { return ReadFloat(name); }

int32_t TRegistry::ReadBinaryData(std::string_view name, void* buffer, int32_t bufferSize) {
    TRegDataInfo info;
    // A missing value reads as 0 bytes instead of throwing.
    if (!GetDataInfo(name, info))
        return 0;
    // Unknown registry types are read as raw bytes. A value larger than the buffer is rejected as
    // a type error rather than being cut short.
    const bool binary = info.RegData == TRegDataType::rdBinary || info.RegData == TRegDataType::rdUnknown;
    if (!binary || info.DataSize > bufferSize)
        RaiseInvalidType(name);
    TRegDataType type = TRegDataType::rdUnknown;
    return GetData(name, buffer, info.DataSize, type);
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
    const std::string text(value);
    // Stores the terminating zero as well, so the byte size is length plus 1, which ReadString
    // trims back off.
    PutData(name, text.c_str(), static_cast<int32_t>(text.size() + 1), os::REG_SZ);
}

void TRegistry::WriteExpandString(std::string_view name, std::string_view value) {
    const std::string text(value);
    PutData(name, text.c_str(), static_cast<int32_t>(text.size() + 1), os::REG_EXPAND_SZ);
}

void TRegistry::WriteInteger(std::string_view name, int32_t value) {
    PutData(name, &value, sizeof value, os::REG_DWORD);
}

// Stored as a 32-bit value of 1 or 0; ReadBool treats any non-zero value as true.
void TRegistry::WriteBool(std::string_view name, bool value) { WriteInteger(name, value ? 1 : 0); }

// Written as 8 raw bytes of the double, the form ReadFloat expects.
void TRegistry::WriteFloat(std::string_view name, double value) {
    PutData(name, &value, sizeof value, os::REG_BINARY);
}

void TRegistry::WriteDateTime(std::string_view name, TDateTime value) { WriteFloat(name, value); }

void TRegistry::WriteBinaryData(std::string_view name, const void* buffer, int32_t bufferSize) {
    PutData(name, buffer, bufferSize, os::REG_BINARY);
}

// ---- TRegIniFile ------------------------------------------------------------------------------

TRegIniFile::TRegIniFile(std::string fileName, os::REGSAM access)
    : TCustomIniFile(std::move(fileName)), FRegistry(std::make_unique<TRegistry>(access)), FAccess(access) {
    // The file's key exists from now on, as long as it may be created.
    if (FRegistry->OpenKey(GetFileName(), true))
        FRegistry->CloseKey();
}

TRegIniFile::~TRegIniFile() = default;

// A section that starts with a backslash is already a full path. Otherwise the file name gets a
// leading backslash and the section is joined to it. For example, file "Software\App" with section
// "Ports" gives "\Software\App\Ports"; an empty section gives "\Software\App".
std::string TRegIniFile::SectionPath(std::string_view section) const {
    if (!section.empty() && section.front() == '\\')
        return std::string(section);
    std::string path = GetFileName();
    if (path.empty() || path.front() != '\\')
        path.insert(0, 1, '\\');
    if (!section.empty()) {
        if (path.back() != '\\')
            path += '\\';
        path += section;
    }
    return path;
}

// Closes the previous key first, so a failed open leaves no stale section current. Reads open
// read-only and never create. Writes open with the file's access and create missing keys.
// FRegistry's access is restored either way.
bool TRegIniFile::OpenSection(std::string_view section, bool forChange) const {
    FRegistry->CloseKey();
    FRegistry->SetAccess(forChange ? FAccess : os::KEY_READ);
    const bool opened = FRegistry->OpenKey(SectionPath(section), forChange);
    FRegistry->SetAccess(FAccess);
    return opened;
}

std::string TRegIniFile::ReadString(std::string_view section, std::string_view ident,
                                    std::string_view defaultValue) const {
    if (!OpenSection(section, false) || !FRegistry->ValueExists(ident))
        return std::string(defaultValue);
    // An integer value is returned as its decimal text. Any other non-string type makes
    // FRegistry->ReadString throw "Invalid data type".
    if (FRegistry->GetDataType(ident) == TRegDataType::rdInteger)
        return IntToStr(FRegistry->ReadInteger(ident));
    return FRegistry->ReadString(ident);
}

void TRegIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    if (!OpenSection(section, true))
        throw ERegistryException(WithFileError("Failed to create key " + SectionPath(section)));
    FRegistry->WriteString(ident, value);
}

int32_t TRegIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t defaultValue) const {
    if (!OpenSection(section, false) || !FRegistry->ValueExists(ident))
        return defaultValue;
    // Text that does not parse as an integer gives the default. A binary value reaches
    // FRegistry->ReadInteger and throws.
    if (IsString(FRegistry->GetDataType(ident)))
        return StrToIntDef(FRegistry->ReadString(ident), defaultValue);
    return FRegistry->ReadInteger(ident);
}

void TRegIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
    if (!OpenSection(section, true))
        throw ERegistryException(WithFileError("Failed to create key " + SectionPath(section)));
    // A value that already exists as a string stays a string. With "Port" holding "5", writing 7
    // stores "7" as text; a missing value is written as a 32-bit number.
    if (IsString(FRegistry->GetDataType(ident)))
        FRegistry->WriteString(ident, IntToStr(value));
    else
        FRegistry->WriteInteger(ident, value);
}

double TRegIniFile::ReadFloat(std::string_view section, std::string_view ident, double defaultValue) const {
    if (!OpenSection(section, false) || !FRegistry->ValueExists(ident))
        return defaultValue;
    switch (FRegistry->GetDataType(ident)) {
    case TRegDataType::rdBinary:
        // A binary value of any size other than 8 bytes gives the default instead of throwing.
        return FRegistry->GetDataSize(ident) == sizeof(double) ? FRegistry->ReadFloat(ident) : defaultValue;
    case TRegDataType::rdInteger: return FRegistry->ReadInteger(ident);
    case TRegDataType::rdString:
    case TRegDataType::rdExpandString: {
        double value = 0;
        return TryStrToFloat(FRegistry->ReadString(ident), value) ? value : defaultValue;
    }
    default: return defaultValue;
    }
}

void TRegIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
    if (!OpenSection(section, true))
        throw ERegistryException(WithFileError("Failed to create key " + SectionPath(section)));
    // As for integers: an existing string value gets the float's text, and anything else is stored
    // as 8 binary bytes.
    if (IsString(FRegistry->GetDataType(ident)))
        FRegistry->WriteString(ident, FloatToStr(value));
    else
        FRegistry->WriteFloat(ident, value);
}

void TRegIniFile::ReadSection(std::string_view section, TStrings& strings) const {
    strings.Clear();
    if (OpenSection(section, false))
        FRegistry->GetValueNames(strings);
}

void TRegIniFile::ReadSections(TStrings& strings) const {
    strings.Clear();
    // The empty section names the file's own key, so its sub-keys are the sections.
    if (OpenSection("", false))
        FRegistry->GetKeyNames(strings);
}

void TRegIniFile::ReadSectionValues(std::string_view section, TStrings& strings) const {
    // Each line is "name=text", read through ReadString, which reopens the section for every name.
    // Integer values appear in decimal form.
    TStringList names;
    ReadSection(section, names);
    strings.Clear();
    for (int i = 0; i < names.GetCount(); ++i)
        strings.Add(names.Get(i) + "=" + ReadString(section, names.Get(i), ""));
}

// Opens read-only, so checking never creates the section.
bool TRegIniFile::SectionExists(std::string_view section) const { return OpenSection(section, false); }

bool TRegIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    return OpenSection(section, false) && FRegistry->ValueExists(ident);
}

void TRegIniFile::EraseSection(std::string_view section) {
    // An empty section means the file's key itself. It is opened for change, creating it if
    // missing, and RegDeleteTree is given no sub-key path, so the call acts on that key's
    // contents.
    if (section.empty()) {
        if (OpenSection("", true))
            os::RegDeleteTree(FRegistry->GetCurrentKey(), nullptr);
        return;
    }
    // Drops any open handle first. The absolute section path makes DeleteKey start from the root
    // key, and a failed delete is ignored.
    FRegistry->CloseKey();
    FRegistry->DeleteKey(SectionPath(section));
}

void TRegIniFile::DeleteKey(std::string_view section, std::string_view ident) {
    // Opening for change creates a missing section even though only a value is removed; a failed
    // delete is ignored.
    if (OpenSection(section, true))
        FRegistry->DeleteValue(ident);
}

// Nothing to flush: each write above goes straight to the registry.
void TRegIniFile::UpdateFile() {}

} // namespace rtl
