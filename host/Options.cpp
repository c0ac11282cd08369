#include "host/Options.h"

#include "host/Host.h"
#include "os/MessageBox.h"
#include "os/SetAside.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <map>

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// A server name becomes a file name: it must not name a folder or reach outside the store.
void CheckServerName(const std::string& name) {
    const bool plain =
        !name.empty() && name != "." && name != ".." && std::none_of(name.begin(), name.end(), [](char c) {
            return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
        });
    if (!plain)
        throw rtl::Exception("\"" + name + "\" is not a server name the options can be stored under");
}

// The file's content as it is now, read once; a file that cannot be read reads as empty.
std::unique_ptr<rtl::TCustomIniFile> ReadOnce(const std::string& fileName) {
    try {
        return std::make_unique<rtl::TMemIniFile>(fileName);
    } catch (const rtl::EStreamError&) {
        return std::make_unique<rtl::TIniFile>(fileName);
    }
}

// A server's settings file that is there but cannot be read (a folder in its place, a read that
// fails) is set aside and the server starts afresh, as a registry hive that cannot be read is:
// writing over it would lose it, and keeping it would fail every save. False when it could not be
// set aside.
bool SetAside(const std::string& fileName) {
    std::string keptAs;
    return os::SetAsideUnreadableFile(fileName, "settings file", keptAs) || errno == ENOENT;
}

// Whether something other than a file is in the settings file's place.
bool NoFileInItsPlace(const std::string& fileName) {
    struct stat st{};
    return stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The server's own settings file as it is now, read once. One that cannot be read is set aside
// and a new, empty one read instead; when even that fails it reads as empty.
std::unique_ptr<rtl::TCustomIniFile> ReadStore(const std::string& fileName) {
    if (!NoFileInItsPlace(fileName)) {
        try {
            return std::make_unique<rtl::TMemIniFile>(fileName);
        } catch (const rtl::EStreamError&) {
        }
    }
    if (SetAside(fileName))
        return ReadOnce(fileName);
    return std::make_unique<rtl::TIniFile>(fileName);
}

bool HoldsSections(const rtl::TCustomIniFile& file) {
    rtl::TStringList sections;
    file.ReadSections(sections);
    return sections.GetCount() > 0;
}

// The settings file can be written: its folder exists or can be made, and the folder and the
// file (when there is one) are writable. Raises naming what is in the way.
void CheckWritable(const std::string& fileName) {
    const std::string folder = rtl::ExtractFileDir(fileName);
    if (!rtl::ForceDirectories(folder))
        throw rtl::Exception("The options folder \"" + folder + "\" cannot be created");
    if (access(folder.c_str(), W_OK) != 0 || (access(fileName.c_str(), F_OK) == 0 && access(fileName.c_str(), W_OK) != 0))
        throw rtl::Exception("The options file \"" + fileName + "\" cannot be written");
}

} // namespace

// ---- THostOptionsManager ------------------------------------------------------------------------

std::string THostOptionsManager::StoreFileName(const std::string& serverName) const {
    CheckServerName(serverName);
    return FLink.Host().SettingsFolder() + "Options/" + serverName + ".ini";
}

bool THostOptionsManager::HasStoredOptions(const std::string& serverName) const {
    const std::string file = StoreFileName(serverName);
    if (!rtl::FileExists(file) && !NoFileInItsPlace(file))
        return false;
    return HoldsSections(*ReadStore(file));
}

std::string THostOptionsManager::OptionsFileName(const std::string& fileName) const {
    std::string name = rtl::StringReplace(fileName, "\\", "/", rtl::TReplaceFlag::ReplaceAll);
    if (!name.empty() && name.front() == '/')
        return name;
    return FLink.Host().SettingsFolder() + name;
}

rtl::HRESULT THostOptionsManager::GetReader(const std::u16string& serverName, const std::u16string& fileName,
                                            gorvik::IOptionsReader** reader) {
    if (reader)
        *reader = nullptr;
    return rtl::SafeCall([&] {
        const std::string server = Utf16ToUtf8(serverName);
        const std::string file = Utf16ToUtf8(fileName);
        FLink.Host().Log().Record("OptionsManager", "GetReader", {Quote(server), Quote(file)});
        // The server's own file is read once, both to choose and to read from.
        std::unique_ptr<rtl::TCustomIniFile> storage = ReadStore(StoreFileName(server));
        if (!file.empty() && !HoldsSections(*storage)) {
            if (file.front() == '#')
                storage = std::make_unique<rtl::TRegIniFile>(file.substr(1), os::KEY_READ);
            else
                storage = ReadOnce(OptionsFileName(file));
        }
        rtl::ComPtr<gorvik::IOptionsReader> result(
            rtl::MakeCounted<THostOptionsReader>(FLink, server, std::move(storage)));
        *reader = result.detach();
    });
}

rtl::HRESULT THostOptionsManager::GetWriter(const std::u16string& serverName,
                                            gorvik::IOptionsWriter** writer) {
    if (writer)
        *writer = nullptr;
    return rtl::SafeCall([&] {
        const std::string server = Utf16ToUtf8(serverName);
        FLink.Host().Log().Record("OptionsManager", "GetWriter", {Quote(server)});
        rtl::ComPtr<gorvik::IOptionsWriter> result(
            new THostOptionsWriter(FLink, server, StoreFileName(server)));
        *writer = result.detach();
    });
}

rtl::HRESULT THostOptionsManager::OptionsExist(const std::u16string& serverName,
                                               const std::u16string& fileName, rtl::BOOL32& exist) {
    exist = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string server = Utf16ToUtf8(serverName);
        const std::string file = Utf16ToUtf8(fileName);
        FLink.Host().Log().Record("OptionsManager", "OptionsExist", {Quote(server), Quote(file)});
        bool found = HasStoredOptions(server);
        if (!found && !file.empty() && file.front() != '#')
            found = rtl::FileExists(OptionsFileName(file));
        exist = rtl::ToBool32(found);
    });
}

// ---- THostOptionsReader -------------------------------------------------------------------------

THostOptionsReader::THostOptionsReader(THostLink link, std::string serverName,
                                       std::unique_ptr<rtl::TCustomIniFile> storage)
    : FLink(std::move(link)), FServer(std::move(serverName)), FStorage(std::move(storage)) {}

THostOptionsReader::~THostOptionsReader() = default;

void THostOptionsReader::Record(const char* operation, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), Quote(FServer));
    FLink.Host().Log().Record("OptionsReader", operation, std::move(arguments));
}

rtl::HRESULT THostOptionsReader::ReadBool(const std::u16string& section, const std::u16string& key,
                                          rtl::BOOL32 defaultValue, rtl::BOOL32& value) {
    value = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("ReadBool", {Quote(s), Quote(k), Flag(defaultValue)});
        // "True" and "False" read as such; any other text goes to the storage's own reading.
        const std::string text = FStorage->ReadString(s, k, "");
        if (rtl::SameText(text, "True"))
            value = rtl::kTrue32;
        else if (rtl::SameText(text, "False"))
            value = rtl::kFalse32;
        else
            value = rtl::ToBool32(FStorage->ReadBool(s, k, rtl::FromBool32(defaultValue)));
    });
}

rtl::HRESULT THostOptionsReader::ReadFloat(const std::u16string& section, const std::u16string& key,
                                           double defaultValue, double& value) {
    value = 0;
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("ReadFloat", {Quote(s), Quote(k), Float(defaultValue)});
        value = FStorage->ReadFloat(s, k, defaultValue);
    });
}

rtl::HRESULT THostOptionsReader::ReadInteger(const std::u16string& section, const std::u16string& key,
                                             int32_t defaultValue, int32_t& value) {
    value = 0;
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("ReadInteger", {Quote(s), Quote(k), Number(defaultValue)});
        value = FStorage->ReadInteger(s, k, defaultValue);
    });
}

rtl::HRESULT THostOptionsReader::ReadString(const std::u16string& section, const std::u16string& key,
                                            const std::u16string& defaultValue, std::u16string& value) {
    value.clear();
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("ReadString", {Quote(s), Quote(k), Quote(defaultValue)});
        value = Utf8ToUtf16(FStorage->ReadString(s, k, Utf16ToUtf8(defaultValue)));
    });
}

rtl::HRESULT THostOptionsReader::ReadSectionKeys(const std::u16string& section, std::u16string& keys) {
    keys.clear();
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section);
        Record("ReadSectionKeys", {Quote(s)});
        rtl::TStringList names;
        FStorage->ReadSection(s, names);
        std::string text;
        for (int i = 0; i < names.GetCount(); ++i)
            text += names[i] + "\r\n";
        keys = Utf8ToUtf16(text);
    });
}

rtl::HRESULT THostOptionsReader::SectionExists(const std::u16string& section, rtl::BOOL32& exists) {
    exists = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section);
        Record("SectionExists", {Quote(s)});
        exists = rtl::ToBool32(FStorage->SectionExists(s));
    });
}

rtl::HRESULT THostOptionsReader::ValueExists(const std::u16string& section, const std::u16string& key,
                                             rtl::BOOL32& exists) {
    exists = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("ValueExists", {Quote(s), Quote(k)});
        exists = rtl::ToBool32(FStorage->ValueExists(s, k));
    });
}

// ---- THostOptionsWriter -------------------------------------------------------------------------

THostOptionsWriter::THostOptionsWriter(THostLink link, std::string serverName, std::string fileName)
    : FLink(std::move(link)), FServer(std::move(serverName)), FFileName(std::move(fileName)) {
    // A file that cannot be read has been set aside by the reader that came first; a folder in
    // its place would fail the save.
    if (NoFileInItsPlace(FFileName))
        SetAside(FFileName);
    CheckWritable(FFileName);
}

THostOptionsWriter::~THostOptionsWriter() {
    try {
        Commit();
    } catch (const std::exception& error) {
        try {
            Record("Commit", {"failed: " + std::string(error.what())});
            const std::string message = "The options of " + FServer + " could not be saved: " + error.what();
            std::cerr << "gorvik-host: " << message << '\n';
            // The writer's owner has let it go and cannot hear of it: the user is told in an error
            // box, as every other failed save is told.
            os::MessageBox(nullptr, message.c_str(), "Error", os::MB_OK | os::MB_ICONERROR);
        } catch (...) {
            // Nothing may leave a destructor.
        }
    }
}

void THostOptionsWriter::Record(const char* operation, std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), Quote(FServer));
    FLink.Host().Log().Record("OptionsWriter", operation, std::move(arguments));
}

void THostOptionsWriter::Keep(TChange change) {
    try {
        if (!change.Erase)
            rtl::CheckIniStorable(FFileName, change.Section, change.Key, change.Value);
    } catch (const std::exception&) {
        FRefused = true;
        throw;
    }
    FChanges.push_back(std::move(change));
}

void THostOptionsWriter::Apply(const std::vector<TChange>& changes, rtl::TCustomIniFile& file) {
    // The sections of the file (and those written meanwhile) by upper-case name, to find those
    // below an erased one at once.
    std::map<std::string, std::string> sections;
    rtl::TStringList names;
    file.ReadSections(names);
    for (int i = 0; i < names.GetCount(); ++i)
        sections.emplace(rtl::UpperCase(names[i]), names[i]);
    for (const TChange& change : changes) {
        if (!change.Erase) {
            file.WriteString(change.Section, change.Key, change.Value);
            sections.emplace(rtl::UpperCase(rtl::Trim(change.Section)), rtl::Trim(change.Section));
            continue;
        }
        file.EraseSection(change.Section);
        const std::string below = rtl::UpperCase(change.Section) + "\\";
        for (auto it = sections.lower_bound(below); it != sections.end() && it->first.starts_with(below);
             it = sections.erase(it))
            file.EraseSection(it->second);
    }
}

void THostOptionsWriter::Commit() {
    std::vector<TChange> changes = std::move(FChanges);
    FChanges.clear();
    if (FRefused || changes.empty())
        return;
    Record("Commit", {Number(static_cast<int32_t>(changes.size()))});
    rtl::TIniFile(FFileName).Update([&](rtl::TCustomIniFile& file) { Apply(changes, file); });
}

rtl::HRESULT THostOptionsWriter::EraseSection(const std::u16string& section) {
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section);
        Record("EraseSection", {Quote(s)});
        Keep({true, s, {}, {}});
    });
}

rtl::HRESULT THostOptionsWriter::WriteBool(const std::u16string& section, const std::u16string& key,
                                           rtl::BOOL32 value) {
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("WriteBool", {Quote(s), Quote(k), Flag(value)});
        Keep({false, s, k, value != 0 ? "1" : "0"});
    });
}

rtl::HRESULT THostOptionsWriter::WriteFloat(const std::u16string& section, const std::u16string& key,
                                            double value) {
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("WriteFloat", {Quote(s), Quote(k), Float(value)});
        Keep({false, s, k, rtl::FloatToStr(value)});
    });
}

rtl::HRESULT THostOptionsWriter::WriteInteger(const std::u16string& section, const std::u16string& key,
                                              int32_t value) {
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("WriteInteger", {Quote(s), Quote(k), Number(value)});
        Keep({false, s, k, rtl::IntToStr(value)});
    });
}

rtl::HRESULT THostOptionsWriter::WriteString(const std::u16string& section, const std::u16string& key,
                                             const std::u16string& value) {
    return rtl::SafeCall([&] {
        const std::string s = Utf16ToUtf8(section), k = Utf16ToUtf8(key);
        Record("WriteString", {Quote(s), Quote(k), Quote(value)});
        Keep({false, s, k, Utf16ToUtf8(value)});
    });
}

} // namespace host
