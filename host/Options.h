// The host's options service: readers and writers of each server's options. A server's options
// live in one settings file of the host's settings folder, "Options/<server>.ini". A reader asked
// with an options file name reads that file instead while the server has no stored options yet
// (a relative name lies in the settings folder; "#" followed by a key path reads that key of the
// current user's registry); writing always goes to the server's own file. A server's own file
// that cannot be read (a folder in its place, a read that fails) is set aside beside it as
// "<file>.unreadable-<date>-<time>" with one message naming both files, and a new one is started.
//
// A reader reads its file once, when it is made, and answers from that copy. A writer is one
// transaction: its changes are kept and, when the writer is released, applied together under
// the file's lock to the file as it is then, replacing it once; a change the file cannot hold is
// refused at once and then nothing of the writer is written. So a process killed at any moment
// leaves the file as it was before or after a whole save, and two hosts saving at once each
// change only what they wrote.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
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

// Writes one server's options into its settings file, all at once when released.
class THostOptionsWriter : public rtl::Implements<rtl::TInterfacedObject, gorvik::IOptionsWriter> {
public:
    // Raises when the settings file cannot be written at all (its folder cannot be made, or
    // the file or folder is not writable), so that the failure reaches the caller.
    THostOptionsWriter(THostLink link, std::string serverName, std::string fileName);
    // Writes the changes; a failure is recorded and told on the error output, since nobody is
    // left to hear of it.
    ~THostOptionsWriter() override;

    rtl::HRESULT EraseSection(const std::u16string& section) override;
    rtl::HRESULT WriteBool(const std::u16string& section, const std::u16string& key,
                           rtl::BOOL32 value) override;
    rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key, double value) override;
    rtl::HRESULT WriteInteger(const std::u16string& section, const std::u16string& key,
                              int32_t value) override;
    rtl::HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& value) override;

    // Writes the changes kept so far as one replacement of the file, and forgets them.
    void Commit();

private:
    // One kept change: an erase (the section and the sections below it, "Section\\..."), or a
    // text to set.
    struct TChange {
        bool Erase = false;
        std::string Section;
        std::string Key;
        std::string Value;
    };

    void Record(const char* operation, std::vector<std::string> arguments) const;
    // Checks the change against what the file can hold and keeps it; after one refusal the
    // writer writes nothing.
    void Keep(TChange change);
    static void Apply(const std::vector<TChange>& changes, rtl::TCustomIniFile& file);

    THostLink FLink;
    std::string FServer;
    std::string FFileName;
    std::vector<TChange> FChanges;
    bool FRefused = false;
};

} // namespace host
