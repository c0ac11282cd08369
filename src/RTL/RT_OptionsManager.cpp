/*
 * Chooses where a server's options are read from and writes them to the registry. The process-wide
 * manager picks, for each read, a registry key under the platform's Preferences root or an INI
 * file. Both readers share TCustomIniFileReader over their storage and differ only in how the
 * storage is made and how a section is found. The writer only queues its changes and applies them
 * together in Commit, which also runs when it is destroyed.
 */
#include "RTL/RT_OptionsManager.h"

#include "RTL/RT_ProductFolders.h"
#include "os/RegistryBatch.h"
#include "rtl/Classes.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <utility>

namespace gorvik {

namespace {

std::string Utf8(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

// The key path can be opened read-only and holds at least one value or one sub-key.
bool KeyHoldsSomething(const std::string& keyPath) {
    // KEY_READ only, so a key without write rights still counts.
    rtl::TRegistry registry(os::KEY_READ);
    if (!registry.OpenKeyReadOnly(keyPath))
        return false;
    rtl::TRegKeyInfo info;
    return registry.GetKeyInfo(info) && (info.NumValues > 0 || info.NumSubKeys > 0);
}

} // namespace

std::string GetOptionsRootKey() {
    // The leading backslash makes the path absolute and the trailing one lets a server name be
    // appended directly: "\<platform key>\Preferences\<server>".
    return '\\' + GetPlatformRegistryKey() + "\\Preferences\\";
}

// ---- TOptionsManager ---------------------------------------------------------------------------------

rtl::ComPtr<IOptionsManager> TOptionsManager::Create() {
    return rtl::ComPtr<IOptionsManager>(rtl::MakeCounted<TOptionsManager>());
}

bool TOptionsManager::OptionsExistInRegistry(std::string_view serverName) {
    return KeyHoldsSomething(GetOptionsRootKey() + std::string(serverName));
}

rtl::HRESULT TOptionsManager::GetReader(const std::u16string& serverName, const std::u16string& fileName,
                                        IOptionsReader** reader) noexcept {
    // Cleared first so that a failing call leaves no stale pointer for the caller.
    if (reader)
        *reader = nullptr;
    return rtl::SafeCall([&] {
        const std::string server = Utf8(serverName);
        const std::string file = Utf8(fileName);
        rtl::ComPtr<IOptionsReader> result;
        // Options already in the registry win over any file; a name starting with '#' names a key
        // path instead, e.g. "#\A\B" reads key "\A\B".
        if (file.empty() || OptionsExistInRegistry(server))
            result = TRegistryReader::Create(GetOptionsRootKey() + server);
        else if (file.front() == '#')
            result = TRegistryReader::Create(file.substr(1));
        else
            result = TIniFileReader::Create(file);
        // With a null out pointer the reader is still made and then released here.
        if (reader)
            *reader = result.detach();
    });
}

rtl::HRESULT TOptionsManager::GetWriter(const std::u16string& serverName, IOptionsWriter** writer) noexcept {
    if (writer)
        *writer = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<IOptionsWriter> result = TRegistryWriter::Create(GetOptionsRootKey() + Utf8(serverName));
        if (writer)
            *writer = result.detach();
    });
}

rtl::HRESULT TOptionsManager::OptionsExist(const std::u16string& serverName, const std::u16string& fileName,
                                           rtl::BOOL32& exist) noexcept {
    exist = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string file = Utf8(fileName);
        // An empty file name is never tested on disk.
        const bool found = OptionsExistInRegistry(Utf8(serverName)) || (!file.empty() && rtl::FileExists(file));
        exist = rtl::ToBool32(found);
    });
}

// ---- TCustomIniFileReader ----------------------------------------------------------------------------

rtl::HRESULT TCustomIniFileReader::ReadBool(const std::u16string& section, const std::u16string& key,
                                            rtl::BOOL32 defaultValue, rtl::BOOL32& value) noexcept {
    // Set before the work so a failure reports false.
    value = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string sectionName = Utf8(section);
        const std::string keyName = Utf8(key);
        const std::string text = FStorage->ReadString(sectionName, keyName, "");
        bool result = false;
        // "True" and "False" are matched ignoring case; any other text, "1" for example, is left
        // to the storage's own ReadBool with the default.
        if (rtl::SameText(text, "True"))
            result = true;
        else if (rtl::SameText(text, "False"))
            result = false;
        else
            result = FStorage->ReadBool(sectionName, keyName, rtl::FromBool32(defaultValue));
        value = rtl::ToBool32(result);
    });
}

rtl::HRESULT TCustomIniFileReader::ReadFloat(const std::u16string& section, const std::u16string& key,
                                             double defaultValue, double& value) noexcept {
    // Zero, not the default, when the call fails.
    value = 0;
    return rtl::SafeCall([&] { value = FStorage->ReadFloat(Utf8(section), Utf8(key), defaultValue); });
}

rtl::HRESULT TCustomIniFileReader::ReadInteger(const std::u16string& section, const std::u16string& key,
                                               int32_t defaultValue, int32_t& value) noexcept {
    value = 0;
    return rtl::SafeCall([&] { value = FStorage->ReadInteger(Utf8(section), Utf8(key), defaultValue); });
}

rtl::HRESULT TCustomIniFileReader::ReadString(const std::u16string& section, const std::u16string& key,
                                              const std::u16string& defaultValue, std::u16string& value) noexcept {
    value.clear();
    return rtl::SafeCall([&] {
        value = rtl::Utf8ToUtf16(FStorage->ReadString(Utf8(section), Utf8(key), Utf8(defaultValue)));
    });
}

rtl::HRESULT TCustomIniFileReader::ReadSectionKeys(const std::u16string& section, std::u16string& keys) noexcept {
    keys.clear();
    return rtl::SafeCall([&] {
        rtl::TStringList names;
        FStorage->ReadSection(Utf8(section), names);
        std::string text;
        // Each key name is followed by CR LF; an empty or missing section gives empty text.
        for (int i = 0; i < names.GetCount(); ++i)
            text += names.Get(i) + "\r\n";
        keys = rtl::Utf8ToUtf16(text);
    });
}

rtl::HRESULT TCustomIniFileReader::SectionExists(const std::u16string& section, rtl::BOOL32& exists) noexcept {
    exists = rtl::kFalse32;
    return rtl::SafeCall([&] { exists = rtl::ToBool32(HasSection(Utf8(section))); });
}

rtl::HRESULT TCustomIniFileReader::ValueExists(const std::u16string& section, const std::u16string& key,
                                               rtl::BOOL32& exists) noexcept {
    exists = rtl::kFalse32;
    return rtl::SafeCall([&] { exists = rtl::ToBool32(FStorage->ValueExists(Utf8(section), Utf8(key))); });
}

// ---- TRegistryReader and TIniFileReader --------------------------------------------------------------

rtl::ComPtr<IOptionsReader> TRegistryReader::Create(const std::string& keyPath) {
    // The storage is opened at the key path before the reader is handed out.
    rtl::ComPtr<TRegistryReader> reader(rtl::MakeCounted<TRegistryReader>());
    reader->OpenStorage(keyPath);
    return reader;
}

std::unique_ptr<rtl::TCustomIniFile> TRegistryReader::CreateStorage(const std::string& name) {
    return std::make_unique<rtl::TRegIniFile>(name);
}

bool TRegistryReader::HasSection(const std::string& section) {
    // A sub-key that exists but holds nothing counts as no section.
    return KeyHoldsSomething(Storage().GetFileName() + "\\" + section);
}

rtl::ComPtr<IOptionsReader> TIniFileReader::Create(const std::string& fileName) {
    rtl::ComPtr<TIniFileReader> reader(rtl::MakeCounted<TIniFileReader>());
    reader->OpenStorage(fileName);
    return reader;
}

std::unique_ptr<rtl::TCustomIniFile> TIniFileReader::CreateStorage(const std::string& name) {
    return std::make_unique<rtl::TIniFile>(name);
}

bool TIniFileReader::HasSection(const std::string& section) {
    return Storage().SectionExists(section);
}

// ---- TRegistryWriter ---------------------------------------------------------------------------------

rtl::ComPtr<IOptionsWriter> TRegistryWriter::Create(const std::string& keyPath) {
    return rtl::ComPtr<IOptionsWriter>(rtl::MakeCounted<TRegistryWriter>(keyPath));
}

TRegistryWriter::TRegistryWriter(const std::string& keyPath) : FKeyPath(keyPath) {}

// Destructors must not throw, so a failing commit is only printed to standard error.
TRegistryWriter::~TRegistryWriter() {
    try {
        Commit();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Gorvik.so: the options under \"%s\" were not saved: %s\n", FKeyPath.c_str(),
                     error.what());
    }
}

void TRegistryWriter::Commit() {
    // The queue is taken over and emptied before any change runs, so a change that raises does not
    // leave it to run again.
    std::vector<TChange> changes = std::move(FChanges);
    FChanges.clear();
    if (changes.empty())
        return;
    // The batch is made before the storage and committed after every change has run; a status
    // other than ERROR_SUCCESS raises, naming the key.
    os::TRegistryBatch batch;
    rtl::TRegIniFile storage(FKeyPath);
    for (const TChange& change : changes)
        change(storage);
    if (const os::LONG status = batch.Commit(); status != os::ERROR_SUCCESS)
        throw rtl::Exception("The registry key \"" + FKeyPath + "\" cannot be written: " +
                             rtl::RegistryErrorMessage(status));
}

rtl::HRESULT TRegistryWriter::EraseSection(const std::u16string& section) noexcept {
    return rtl::SafeCall([&] {
        // Nothing reaches the registry here; the erase runs in order with the other changes at
        // Commit.
        FChanges.push_back([s = Utf8(section)](rtl::TCustomIniFile& storage) { storage.EraseSection(s); });
    });
}

rtl::HRESULT TRegistryWriter::WriteBool(const std::u16string& section, const std::u16string& key,
                                        rtl::BOOL32 value) noexcept {
    return rtl::SafeCall([&] {
        FChanges.push_back([s = Utf8(section), k = Utf8(key), v = rtl::FromBool32(value)](
                               rtl::TCustomIniFile& storage) { storage.WriteBool(s, k, v); });
    });
}

rtl::HRESULT TRegistryWriter::WriteFloat(const std::u16string& section, const std::u16string& key,
                                         double value) noexcept {
    return rtl::SafeCall([&] {
        FChanges.push_back([s = Utf8(section), k = Utf8(key), value](rtl::TCustomIniFile& storage) {
            storage.WriteFloat(s, k, value);
        });
    });
}

rtl::HRESULT TRegistryWriter::WriteInteger(const std::u16string& section, const std::u16string& key,
                                           int32_t value) noexcept {
    return rtl::SafeCall([&] {
        FChanges.push_back([s = Utf8(section), k = Utf8(key), value](rtl::TCustomIniFile& storage) {
            storage.WriteInteger(s, k, value);
        });
    });
}

rtl::HRESULT TRegistryWriter::WriteString(const std::u16string& section, const std::u16string& key,
                                          const std::u16string& value) noexcept {
    return rtl::SafeCall([&] {
        FChanges.push_back([s = Utf8(section), k = Utf8(key), v = Utf8(value)](rtl::TCustomIniFile& storage) {
            storage.WriteString(s, k, v);
        });
    });
}

// ---- The process's service ---------------------------------------------------------------------------

namespace {

rtl::ComPtr<IOptionsManager>& ProcessOptionsManager() {
    // Made on first use by GetOptionsManagerWithoutHost and kept for the process's lifetime.
    static rtl::ComPtr<IOptionsManager> manager;
    return manager;
}

} // namespace

rtl::ComPtr<IOptionsManager> GetOptionsManagerWithoutHost() {
    rtl::ComPtr<IOptionsManager>& manager = ProcessOptionsManager();
    if (!manager)
        manager = TOptionsManager::Create();
    return manager;
}

void FinalizeOptionsManagerUnit() {
    // Drops the process's reference; a later GetOptionsManagerWithoutHost would create a new
    // manager.
    ProcessOptionsManager().reset();
}

} // namespace gorvik
