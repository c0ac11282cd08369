// The registry as the run-time library offers it: TRegistry, an object on one current key with
// typed values, and TRegIniFile, the ini-style registry file whose sections are sub-keys of one
// key below HKEY_CURRENT_USER and whose keys are values.
#pragma once

#include "os/Registry.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <memory>
#include <string>
#include <string_view>

namespace rtl {

RTL_EXCEPTION_CLASS(ERegistryException, Exception);

// The text for the user of a status a registry call of this thread returned: what its hive's file
// or folder met, and where, when that failed the call (os::GetRegistryFileError); else the
// system's message for the status.
std::string RegistryErrorMessage(os::LONG status);

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegKeyInfo {
    int32_t NumSubKeys = 0;
    int32_t MaxSubKeyLen = 0;
    int32_t NumValues = 0;
    int32_t MaxValueLen = 0;
    int32_t MaxDataLen = 0;
};

struct TRegDataInfo {
    TRegDataType RegData = TRegDataType::rdUnknown;
    int32_t DataSize = 0;
};

// One open key at a time (the current key) under a root key, HKEY_CURRENT_USER by default. A key
// path is relative to the current key, or to the root key when it starts with a backslash (or
// when no key is open). Reading a value of the wrong type raises ERegistryException "Invalid data
// type for '<name>'"; a value that cannot be read or written raises "Failed to get data for
// '<name>'" / "Failed to set data for '<name>'", followed by what the registry's file or folder
// met (". <GetRegistryFileError>") when that was the cause.
class TRegistry : public TObject {
public:
    explicit TRegistry(os::REGSAM access = os::KEY_ALL_ACCESS);
    ~TRegistry() override;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    os::HKEY GetRootKey() const { return FRootKey; }
    // Closes the current key.
    void SetRootKey(os::HKEY rootKey);
    os::HKEY GetCurrentKey() const { return FCurrentKey; }
    const std::string& GetCurrentPath() const { return FCurrentPath; }
    os::REGSAM GetAccess() const { return FAccess; }
    void SetAccess(os::REGSAM access) { FAccess = access; }

    void CloseKey();
    // Makes the key current; false when it does not exist (and may not be created) or cannot be
    // opened with the access.
    bool OpenKey(std::string_view key, bool canCreate);
    bool OpenKeyReadOnly(std::string_view key);
    // Creates the key without opening it; raises ERegistryException "Failed to create key <key>".
    bool CreateKey(std::string_view key);
    // Deletes the key with everything below it.
    bool DeleteKey(std::string_view key);
    bool KeyExists(std::string_view key);

    bool HasSubKeys();
    bool GetKeyInfo(TRegKeyInfo& info);
    // Replace the content of strings with the names of the current key's sub-keys / values.
    void GetKeyNames(TStrings& strings);
    void GetValueNames(TStrings& strings);

    bool ValueExists(std::string_view name);
    bool DeleteValue(std::string_view name);
    bool GetDataInfo(std::string_view name, TRegDataInfo& info);
    // -1 when the value does not exist.
    int32_t GetDataSize(std::string_view name);
    TRegDataType GetDataType(std::string_view name);

    // "" for a value that does not exist.
    std::string ReadString(std::string_view name);
    int32_t ReadInteger(std::string_view name);
    bool ReadBool(std::string_view name);
    // Floats and dates are 8-byte binary values.
    double ReadFloat(std::string_view name);
    TDateTime ReadDateTime(std::string_view name);
    // Copies a binary value into the buffer; returns its size.
    int32_t ReadBinaryData(std::string_view name, void* buffer, int32_t bufferSize);

    void WriteString(std::string_view name, std::string_view value);
    void WriteExpandString(std::string_view name, std::string_view value);
    void WriteInteger(std::string_view name, int32_t value);
    void WriteBool(std::string_view name, bool value);
    void WriteFloat(std::string_view name, double value);
    void WriteDateTime(std::string_view name, TDateTime value);
    void WriteBinaryData(std::string_view name, const void* buffer, int32_t bufferSize);

private:
    os::HKEY BaseKey(bool relative) const;
    void ChangeKey(os::HKEY key, std::string path);
    int32_t GetData(std::string_view name, void* buffer, int32_t bufferSize, TRegDataType& type);
    void PutData(std::string_view name, const void* buffer, int32_t bufferSize, os::DWORD type);

    os::HKEY FRootKey;
    os::HKEY FCurrentKey = nullptr;
    std::string FCurrentPath;
    os::REGSAM FAccess;
};

// The ini-style registry file: the key `fileName` below HKEY_CURRENT_USER (created when it is
// made), sections as its sub-keys (a section may be a path such as "Ports\Port0") and keys as
// values. Texts are string values; integers keep an existing string value a string and are
// 32-bit values otherwise, and read back from either; Booleans are "1" / "0"; floats keep an
// existing string value a string and are 8-byte binary values otherwise, and read back from a
// string, an integer or a binary value. An integer value read as text gives its decimal form.
// A section or value that cannot be written raises ERegistryException.
class TRegIniFile : public TCustomIniFile {
public:
    explicit TRegIniFile(std::string fileName, os::REGSAM access = os::KEY_ALL_ACCESS);
    ~TRegIniFile() override;

    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view defaultValue) const override;
    void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
    int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t defaultValue) const override;
    void WriteInteger(std::string_view section, std::string_view ident, int32_t value) override;
    double ReadFloat(std::string_view section, std::string_view ident, double defaultValue) const override;
    void WriteFloat(std::string_view section, std::string_view ident, double value) override;

    // Value names of the section, in name order.
    void ReadSection(std::string_view section, TStrings& strings) const override;
    // Sub-key names of the file's key, in name order.
    void ReadSections(TStrings& strings) const override;
    void ReadSectionValues(std::string_view section, TStrings& strings) const override;
    // True when the section's key exists.
    bool SectionExists(std::string_view section) const override;
    bool ValueExists(std::string_view section, std::string_view ident) const override;
    // Deletes the section's key with everything below it.
    void EraseSection(std::string_view section) override;
    void DeleteKey(std::string_view section, std::string_view ident) override;
    // Every change is already stored.
    void UpdateFile() override;

private:
    // The key path of a section, from the root key.
    std::string SectionPath(std::string_view section) const;
    // Opens the section's key into FRegistry (read-only unless `forChange`); false when missing.
    bool OpenSection(std::string_view section, bool forChange) const;

    std::unique_ptr<TRegistry> FRegistry;
    os::REGSAM FAccess;
};

} // namespace rtl
