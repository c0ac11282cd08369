// The host's options service: readers and writers of each server's options. A server's options
// live in one settings file of the host's settings folder, "Options/<server>.ini". A reader asked
// with an options file name reads that file instead while the server has no stored options yet
// (a relative name lies in the settings folder; "#" followed by a key path reads that key of the
// current user's registry); writing always goes to the server's own file.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "host/HostLink.h"
#include "rtl/Interfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace rtl {
class TCustomIniFile;
}

namespace host {

class THostOptionsManager : public rtl::Implements<rtl::TInterfacedObject, gorvik::IOptionsManager> {
public:
    explicit THostOptionsManager(THostLink link) : FLink(std::move(link)) {}

    rtl::HRESULT GetReader(const std::u16string& serverName, const std::u16string& fileName,
                           gorvik::IOptionsReader** reader) override;
    rtl::HRESULT GetWriter(const std::u16string& serverName, gorvik::IOptionsWriter** writer) override;
    rtl::HRESULT OptionsExist(const std::u16string& serverName, const std::u16string& fileName,
                              rtl::BOOL32& exist) override;

    // The settings file of the server's options; raises for a name that is no plain file name.
    std::string StoreFileName(const std::string& serverName) const;
    // True when the server's settings file holds at least one section.
    bool HasStoredOptions(const std::string& serverName) const;
    // The options file of a reader's file name: relative names lie in the settings folder.
    std::string OptionsFileName(const std::string& fileName) const;

private:
    THostLink FLink;
};

// Reads one server's options from a settings file or a registry key.
class THostOptionsReader : public rtl::Implements<rtl::TInterfacedObject, gorvik::IOptionsReader> {
public:
    THostOptionsReader(THostLink link, std::string serverName, std::unique_ptr<rtl::TCustomIniFile> storage);
    ~THostOptionsReader() override;

    rtl::HRESULT ReadBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 defaultValue,
                          rtl::BOOL32& value) override;
    rtl::HRESULT ReadFloat(const std::u16string& section, const std::u16string& key, double defaultValue,
                           double& value) override;
    rtl::HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue,
                             int32_t& value) override;
    rtl::HRESULT ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue, std::u16string& value) override;
    rtl::HRESULT ReadSectionKeys(const std::u16string& section, std::u16string& keys) override;
    rtl::HRESULT SectionExists(const std::u16string& section, rtl::BOOL32& exists) override;
    rtl::HRESULT ValueExists(const std::u16string& section, const std::u16string& key,
                             rtl::BOOL32& exists) override;

private:
    void Record(const char* operation, std::vector<std::string> arguments) const;

    THostLink FLink;
    std::string FServer;
    std::unique_ptr<rtl::TCustomIniFile> FStorage;
};

// Writes one server's options into its settings file; every change is on disk at once.
class THostOptionsWriter : public rtl::Implements<rtl::TInterfacedObject, gorvik::IOptionsWriter> {
public:
    THostOptionsWriter(THostLink link, std::string serverName, std::string fileName);
    ~THostOptionsWriter() override;

    rtl::HRESULT EraseSection(const std::u16string& section) override;
    rtl::HRESULT WriteBool(const std::u16string& section, const std::u16string& key,
                           rtl::BOOL32 value) override;
    rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key, double value) override;
    rtl::HRESULT WriteInteger(const std::u16string& section, const std::u16string& key,
                              int32_t value) override;
    rtl::HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& value) override;

private:
    void Record(const char* operation, std::vector<std::string> arguments) const;

    THostLink FLink;
    std::string FServer;
    std::unique_ptr<rtl::TCustomIniFile> FStorage;
};

} // namespace host
