// The options service when the plug-in runs without host: one TOptionsManager for the process
// answers the host's options interfaces, keeping each server's options in the current user's
// registry below the platform key's "Preferences" (a sub-key per server, sections as its sub-keys,
// keys as values), or reading them from an ini file. Writing always goes to the registry.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/IniFiles.h"
#include "rtl/Interfaces.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// "\" + platform key + "\Preferences\": by default \Software\Veltrane2004\Quellmark\Preferences\.
std::string GetOptionsRootKey();

class TOptionsManager : public rtl::Implements<rtl::TInterfacedObject, IOptionsManager> {
public:
    static rtl::ComPtr<IOptionsManager> Create();

    // A registry reader for the server when the file name is empty or the registry holds the
    // server's options; a registry reader on the key path after "#" for a file name starting with
    // "#"; else an ini-file reader on the file.
    rtl::HRESULT GetReader(const std::u16string& serverName, const std::u16string& fileName,
                           IOptionsReader** reader) noexcept override;
    // Always a registry writer for the server.
    rtl::HRESULT GetWriter(const std::u16string& serverName, IOptionsWriter** writer) noexcept override;
    // True when the registry holds the server's options, or the (non-empty) file exists.
    rtl::HRESULT OptionsExist(const std::u16string& serverName, const std::u16string& fileName,
                              rtl::BOOL32& exist) noexcept override;

    // The server's key can be opened and holds at least one value or sub-key.
    static bool OptionsExistInRegistry(std::string_view serverName);

protected:
    TOptionsManager() = default;
};

// The reading over one ini-style storage object (owned, freed with the reader).
class TCustomIniFileReader : public rtl::Implements<rtl::TInterfacedObject, IOptionsReader> {
public:
    // "True" and "False" (ASCII case ignored) are read as such; any other text goes to the
    // storage's own Boolean reading.
    rtl::HRESULT ReadBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 defaultValue,
                          rtl::BOOL32& value) noexcept override;
    rtl::HRESULT ReadFloat(const std::u16string& section, const std::u16string& key, double defaultValue,
                           double& value) noexcept override;
    rtl::HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue,
                             int32_t& value) noexcept override;
    rtl::HRESULT ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue, std::u16string& value) noexcept override;
    // Each key name of the section followed by carriage return and line feed.
    rtl::HRESULT ReadSectionKeys(const std::u16string& section, std::u16string& keys) noexcept override;
    rtl::HRESULT SectionExists(const std::u16string& section, rtl::BOOL32& exists) noexcept override;
    rtl::HRESULT ValueExists(const std::u16string& section, const std::u16string& key,
                             rtl::BOOL32& exists) noexcept override;

    const rtl::TCustomIniFile& Storage() const { return *FStorage; }

protected:
    TCustomIniFileReader() = default;
    // Second step of construction: the storage made by the descendant's CreateStorage.
    void OpenStorage(const std::string& name) { FStorage = CreateStorage(name); }

    virtual std::unique_ptr<rtl::TCustomIniFile> CreateStorage(const std::string& name) = 0;
    virtual bool HasSection(const std::string& section) = 0;

private:
    std::unique_ptr<rtl::TCustomIniFile> FStorage;
};

// Options under a registry key path below HKEY_CURRENT_USER.
class TRegistryReader : public TCustomIniFileReader {
public:
    static rtl::ComPtr<IOptionsReader> Create(const std::string& keyPath);

protected:
    TRegistryReader() = default;
    std::unique_ptr<rtl::TCustomIniFile> CreateStorage(const std::string& name) override;
    // The section's key can be opened and holds at least one value or sub-key.
    bool HasSection(const std::string& section) override;
};

// Options in an ini file.
class TIniFileReader : public TCustomIniFileReader {
public:
    static rtl::ComPtr<IOptionsReader> Create(const std::string& fileName);

protected:
    TIniFileReader() = default;
    std::unique_ptr<rtl::TCustomIniFile> CreateStorage(const std::string& name) override;
    bool HasSection(const std::string& section) override;
};

// Writes through an ini-style registry file on a key path below HKEY_CURRENT_USER. The writes are
// kept and done when the writer is released, all together as one change of the registry, so that
// a save writes the registry's file once, and another process never sees half of it. A write that
// fails then leaves the registry as it was, and is told on the error output, since nobody is left
// to hear of it.
class TRegistryWriter : public rtl::Implements<rtl::TInterfacedObject, IOptionsWriter> {
public:
    static rtl::ComPtr<IOptionsWriter> Create(const std::string& keyPath);
    ~TRegistryWriter() override;

    rtl::HRESULT EraseSection(const std::u16string& section) noexcept override;
    rtl::HRESULT WriteBool(const std::u16string& section, const std::u16string& key,
                           rtl::BOOL32 value) noexcept override;
    rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key,
                            double value) noexcept override;
    rtl::HRESULT WriteInteger(const std::u16string& section, const std::u16string& key,
                              int32_t value) noexcept override;
    rtl::HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& value) noexcept override;

    // Does the writes kept so far on the registry file, as one change, and forgets them. Raises
    // naming the key path when they cannot be done; the registry is then left as it was.
    void Commit();

protected:
    explicit TRegistryWriter(const std::string& keyPath);

private:
    // One write kept: the registry file's operation of the same name with its arguments.
    using TChange = std::function<void(rtl::TCustomIniFile& storage)>;

    std::string FKeyPath;
    std::vector<TChange> FChanges;
};

// The process's options service without host, made by its first user.
rtl::ComPtr<IOptionsManager> GetOptionsManagerWithoutHost();
// Library shut-down: releases it.
void FinalizeOptionsManagerUnit();

} // namespace gorvik
