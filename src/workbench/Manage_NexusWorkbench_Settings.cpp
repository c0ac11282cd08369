// The workspace's settings in the plug-in's options: "General" (the preferences, the live state at
// shut-down, the driver check and the recent devices), "Stored Configurations" and one section per
// port under "Ports". A save is one change of the store: what is to be written is collected
// first, the old contents are kept aside, and a write the store refuses puts them back. Texts the
// store cannot hold (line breaks) are written escaped and read back unescaped. Every key is
// written, also one that "General" lacked when loaded: a save that a kill cuts short leaves
// the store as it was, so a missing key is one never written and its default is the value.
#include "workbench/Manage_NexusWorkbench.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Notifications.h"
#include "rtl/KeptAnswers.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"
#include "workbench/Manage_NexusWorkbench_Preferences.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <variant>

namespace gorvik {

namespace {

constexpr const char* kStoredConfigurationsSection = "Stored Configurations";
constexpr const char* kPortsSection = "Ports";
constexpr const char* kPortSectionPrefix = "Ports\\Port";
constexpr const char* kRecentDeviceKey = "RecentDevice";
// The recent devices a new user starts with.
constexpr const char* kDefaultRecentDevices[] = {"XC2S300E-6PQ208C", "EP1C12Q240C6"};

std::string PortSection(int32_t n) { return kPortSectionPrefix + std::to_string(n); }

// Collects the writes of a save so that nothing reaches the store before all of it is known; texts
// are escaped on the way in.
class TCollectingWriter : public rtl::Implements<rtl::TInterfacedObject, IOptionsWriter> {
public:
    struct TErase {
        std::u16string Section;
    };
    // A Boolean apart from the integers, which share its type.
    struct TFlag {
        rtl::BOOL32 Value;
    };
    struct TWrite {
        std::u16string Section;
        std::u16string Key;
        std::variant<TFlag, double, int32_t, std::u16string> Value;
    };
    using TStep = std::variant<TErase, TWrite>;

    rtl::HRESULT EraseSection(const std::u16string& section) override {
        FSteps.push_back(TErase{section});
        return rtl::S_OK;
    }
    rtl::HRESULT WriteBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 value) override {
        FSteps.push_back(TWrite{section, key, TFlag{value}});
        return rtl::S_OK;
    }
    rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key, double value) override {
        FSteps.push_back(TWrite{section, key, value});
        return rtl::S_OK;
    }
    rtl::HRESULT WriteInteger(const std::u16string& section, const std::u16string& key, int32_t value) override {
        FSteps.push_back(TWrite{section, key, value});
        return rtl::S_OK;
    }
    rtl::HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                             const std::u16string& value) override {
        FSteps.push_back(TWrite{section, key, Wide(EncodeOptionLines(Narrow(value)))});
        return rtl::S_OK;
    }

    // Every section the save erases or writes, in order of first use.
    std::vector<std::u16string> Sections() const {
        std::vector<std::u16string> sections;
        for (const TStep& step : FSteps) {
            const std::u16string& section =
                std::holds_alternative<TErase>(step) ? std::get<TErase>(step).Section : std::get<TWrite>(step).Section;
            if (std::find(sections.begin(), sections.end(), section) == sections.end())
                sections.push_back(section);
        }
        return sections;
    }

    void WriteInto(IOptionsWriter* writer) const {
        for (const TStep& step : FSteps) {
            if (const auto* erase = std::get_if<TErase>(&step)) {
                rtl::CheckResult(writer->EraseSection(erase->Section));
                continue;
            }
            const auto& write = std::get<TWrite>(step);
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, TFlag>)
                        rtl::CheckResult(writer->WriteBool(write.Section, write.Key, value.Value));
                    else if constexpr (std::is_same_v<T, double>)
                        rtl::CheckResult(writer->WriteFloat(write.Section, write.Key, value));
                    else if constexpr (std::is_same_v<T, int32_t>)
                        rtl::CheckResult(writer->WriteInteger(write.Section, write.Key, value));
                    else
                        rtl::CheckResult(writer->WriteString(write.Section, write.Key, value));
                },
                write.Value);
        }
    }

private:
    std::vector<TStep> FSteps;
};

// Reads through to the store and unescapes texts, for readers that hand the reader on.
class TUnescapingReader : public rtl::Implements<rtl::TInterfacedObject, IOptionsReader> {
public:
    explicit TUnescapingReader(rtl::ComPtr<IOptionsReader> reader) : FReader(std::move(reader)) {}

    rtl::HRESULT ReadBool(const std::u16string& section, const std::u16string& key, rtl::BOOL32 defaultValue,
                          rtl::BOOL32& value) override {
        return FReader->ReadBool(section, key, defaultValue, value);
    }
    rtl::HRESULT ReadFloat(const std::u16string& section, const std::u16string& key, double defaultValue,
                           double& value) override {
        return FReader->ReadFloat(section, key, defaultValue, value);
    }
    rtl::HRESULT ReadInteger(const std::u16string& section, const std::u16string& key, int32_t defaultValue,
                             int32_t& value) override {
        return FReader->ReadInteger(section, key, defaultValue, value);
    }
    rtl::HRESULT ReadString(const std::u16string& section, const std::u16string& key,
                            const std::u16string& defaultValue, std::u16string& value) override {
        rtl::BOOL32 exists = 0;
        const rtl::HRESULT found = FReader->ValueExists(section, key, exists);
        if (found != rtl::S_OK)
            return found;
        if (exists == 0) {
            value = defaultValue;
            return rtl::S_OK;
        }
        const rtl::HRESULT result = FReader->ReadString(section, key, defaultValue, value);
        if (result == rtl::S_OK)
            value = Wide(DecodeOptionLines(Narrow(value)));
        return result;
    }
    rtl::HRESULT ReadSectionKeys(const std::u16string& section, std::u16string& keys) override {
        return FReader->ReadSectionKeys(section, keys);
    }
    rtl::HRESULT SectionExists(const std::u16string& section, rtl::BOOL32& exists) override {
        return FReader->SectionExists(section, exists);
    }
    rtl::HRESULT ValueExists(const std::u16string& section, const std::u16string& key, rtl::BOOL32& exists) override {
        return FReader->ValueExists(section, key, exists);
    }

private:
    rtl::ComPtr<IOptionsReader> FReader;
};

std::vector<std::u16string> SectionKeys(IOptionsReader* reader, const std::u16string& section) {
    std::u16string text;
    rtl::CheckResult(reader->ReadSectionKeys(section, text));
    std::vector<std::u16string> keys;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = text.size();
        if (end > start)
            keys.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

bool SectionExists(IOptionsReader* reader, const std::string& section) {
    rtl::BOOL32 exists = 0;
    rtl::CheckResult(reader->SectionExists(Wide(section), exists));
    return exists != 0;
}

bool ValueExists(IOptionsReader* reader, const std::string& section, const std::string& key) {
    rtl::BOOL32 exists = 0;
    rtl::CheckResult(reader->ValueExists(Wide(section), Wide(key), exists));
    return exists != 0;
}

std::string ReadText(IOptionsReader* reader, const std::string& section, const std::string& key,
                     const std::string& defaultValue) {
    std::u16string value;
    rtl::CheckResult(reader->ReadString(Wide(section), Wide(key), Wide(defaultValue), value));
    return Narrow(value);
}

bool ReadFlag(IOptionsReader* reader, const std::string& section, const std::string& key, bool defaultValue) {
    rtl::BOOL32 value = 0;
    rtl::CheckResult(reader->ReadBool(Wide(section), Wide(key), rtl::ToBool32(defaultValue), value));
    return rtl::FromBool32(value);
}

} // namespace

// ---- Options service -------------------------------------------------------------------------------

rtl::ComPtr<IOptionsManager> TNexusWorkbench::OptionsManager() {
    rtl::ComPtr<IOptionsManager> manager;
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetOptionsManager(manager.put()));
    else
        manager = GetOptionsManagerWithoutHost();
    if (!manager)
        throw rtl::Exception("The plug-in's options cannot be reached");
    return manager;
}

namespace {

rtl::ComPtr<IOptionsReader> RawStoreReader(IOptionsManager* manager, const std::string& fileName = {}) {
    rtl::ComPtr<IOptionsReader> reader;
    rtl::CheckResult(manager->GetReader(Wide(kWorkbenchServerName), Wide(fileName), reader.put()));
    if (!reader)
        throw rtl::Exception("The plug-in's options cannot be read");
    return reader;
}

rtl::ComPtr<IOptionsReader> StoreReader(IOptionsManager* manager, const std::string& fileName = {}) {
    return rtl::ComPtr<IOptionsReader>(
        rtl::MakeCounted<TUnescapingReader>(RawStoreReader(manager, fileName)));
}

} // namespace

void TNexusWorkbench::SaveSection(const std::string& what, const TSettingsWrite& write) {
    try {
        WriteSettings(write);
    } catch (const std::exception& error) {
        throw rtl::Exception("The " + what + " could not be saved: " + error.what());
    }
}

void TNexusWorkbench::WriteSettings(const TSettingsWrite& write) {
    const rtl::ComPtr<IOptionsManager> manager = OptionsManager();
    // The store as it is now, read once: for the port sections to erase and the old contents.
    const rtl::ComPtr<IOptionsReader> stored = RawStoreReader(manager.get());
    const rtl::ComPtr<TCollectingWriter> collected(rtl::MakeCounted<TCollectingWriter>());
    write(collected.get(), stored.get());
    // The old contents, exactly as stored, to put back when the store refuses a write.
    struct TKept {
        std::u16string Section;
        std::vector<std::pair<std::u16string, std::u16string>> Values;
    };
    std::vector<TKept> kept;
    for (const std::u16string& section : collected->Sections()) {
        TKept old{section, {}};
        for (const std::u16string& key : SectionKeys(stored.get(), section)) {
            std::u16string value;
            rtl::CheckResult(stored->ReadString(section, key, u"", value));
            old.Values.emplace_back(key, value);
        }
        kept.push_back(std::move(old));
    }
    rtl::ComPtr<IOptionsWriter> writer;
    rtl::CheckResult(manager->GetWriter(Wide(kWorkbenchServerName), writer.put()));
    if (!writer)
        throw rtl::Exception("The plug-in's options cannot be written");
    try {
        collected->WriteInto(writer.get());
    } catch (const std::exception&) {
        try {
            for (const TKept& old : kept) {
                rtl::CheckResult(writer->EraseSection(old.Section));
                for (const auto& [key, value] : old.Values)
                    rtl::CheckResult(writer->WriteString(old.Section, key, value));
            }
        } catch (const std::exception&) {
            // The first refusal is the one to report.
        }
        throw;
    }
}

void TNexusWorkbench::ReportSaveFailure(const std::exception& error) {
    try {
        ShowErrorMessage(error.what());
    } catch (...) {
        // Reporting is the last resort; nothing more can be done here.
    }
}

// ---- General ---------------------------------------------------------------------------------------

void TNexusWorkbench::LoadGeneralSettings() {
    const rtl::ComPtr<IOptionsManager> manager = OptionsManager();
    // "General" is read where it is written; the options file of earlier versions is read only
    // while the plug-in's own options hold no "General" yet.
    rtl::ComPtr<IOptionsReader> reader = RawStoreReader(manager.get());
    if (!SectionExists(reader.get(), kGeneralSection)) {
        const std::string fileName = rtl::IncludeTrailingPathDelimiter(GetUserAppDataFolder()) + kWorkspaceOptionsFileName;
        reader = RawStoreReader(manager.get(), fileName);
    }
    reader = rtl::ComPtr<IOptionsReader>(rtl::MakeCounted<TUnescapingReader>(reader));
    const bool oldPoll = FPreferences->GetPoll();
    const int32_t oldInterval = FPreferences->GetPollInterval();
    const bool oldIgnores[] = {FPreferences->GetIgnoreMemoryCoreDates(), FPreferences->GetIgnoreProjectSources(),
                               FPreferences->GetIgnoreVendorToolsVersion()};
    FPreferences->Load(reader.get());
    FWasLiveAtShutdown = ReadFlag(reader.get(), kGeneralSection, "WasLiveAtShutdown", FWasLiveAtShutdown);
    FCheckUSBDriver = ReadFlag(reader.get(), kGeneralSection, "CheckUSBDriver", FCheckUSBDriver);
    FRecentDevices.clear();
    for (int32_t n = 1; ValueExists(reader.get(), kGeneralSection, kRecentDeviceKey + std::to_string(n)); ++n)
        FRecentDevices.push_back(ReadText(reader.get(), kGeneralSection, kRecentDeviceKey + std::to_string(n), ""));
    // A longer stored list (written by hand, or by an older version) keeps its newest names.
    if (FRecentDevices.size() > kMaxRecentDevices)
        FRecentDevices.erase(FRecentDevices.begin(),
                             FRecentDevices.end() - static_cast<std::ptrdiff_t>(kMaxRecentDevices));
    if (FRecentDevices.empty())
        FRecentDevices.assign(std::begin(kDefaultRecentDevices), std::end(kDefaultRecentDevices));
    FGeneralSettingsLoaded = true;
    if (!FStarted) {
        FLiveWantedAtStart = FPreferences->GetLiveAtStartup() || FWasLiveAtShutdown;
        return;
    }
    // Loaded again while running: what the timer and the flow states depend on takes effect.
    if (FPreferences->GetPoll() != oldPoll || FPreferences->GetPollInterval() != oldInterval)
        ApplyPollSettings();
    const bool newIgnores[] = {FPreferences->GetIgnoreMemoryCoreDates(), FPreferences->GetIgnoreProjectSources(),
                               FPreferences->GetIgnoreVendorToolsVersion()};
    if (!std::equal(std::begin(oldIgnores), std::end(oldIgnores), std::begin(newIgnores)))
        RefreshAllLinks(true);
}

void TNexusWorkbench::WriteGeneralSettings(IOptionsWriter* writer) {
    FPreferences->Save(writer);
    // Live mode that the start-up wanted and never reached (closed before the first scan, or the
    // ports held by another instance) is not the user leaving it: the stored state stays.
    if (FLiveWantedAtStart && !FLiveReached)
        rtl::CheckResult(
            writer->WriteBool(Wide(kGeneralSection), u"WasLiveAtShutdown", rtl::ToBool32(FWasLiveAtShutdown)));
    rtl::CheckResult(writer->WriteBool(Wide(kGeneralSection), u"CheckUSBDriver", rtl::ToBool32(FCheckUSBDriver)));
    for (size_t i = 0; i < FRecentDevices.size(); ++i)
        rtl::CheckResult(writer->WriteString(Wide(kGeneralSection), Wide(kRecentDeviceKey + std::to_string(i + 1)),
                                             Wide(FRecentDevices[i])));
}

void TNexusWorkbench::SaveGeneralSettings() {
    SaveSection("general settings", [this](IOptionsWriter* writer, IOptionsReader*) { WriteGeneralSettings(writer); });
}

// ---- Stored configurations -------------------------------------------------------------------------

void TNexusWorkbench::LoadStoredConfigurations() {
    FStoredConfigurations.clear();
    const rtl::ComPtr<IOptionsReader> reader = StoreReader(OptionsManager().get());
    for (const std::u16string& key : SectionKeys(reader.get(), Wide(kStoredConfigurationsSection))) {
        const std::string name = Narrow(key);
        const std::string value = ReadText(reader.get(), kStoredConfigurationsSection, name, "");
        const auto same = std::find_if(FStoredConfigurations.begin(), FStoredConfigurations.end(),
                                       [&](const auto& line) { return rtl::SameText(line.first, name); });
        if (same == FStoredConfigurations.end())
            FStoredConfigurations.emplace_back(name, value);
        else
            same->second = value;
    }
    FStoredConfigurationsLoaded = true;
}

void TNexusWorkbench::WriteStoredConfigurations(IOptionsWriter* writer) {
    const std::u16string section = Wide(kStoredConfigurationsSection);
    rtl::CheckResult(writer->EraseSection(section));
    for (const auto& [name, value] : FStoredConfigurations)
        rtl::CheckResult(writer->WriteString(section, Wide(name), Wide(value)));
}

void TNexusWorkbench::SaveStoredConfigurations() {
    SaveSection("stored configurations",
                [this](IOptionsWriter* writer, IOptionsReader*) { WriteStoredConfigurations(writer); });
    // The section now holds what the list holds.
    FStoredConfigurationsLoaded = true;
}

// ---- Ports -----------------------------------------------------------------------------------------

void TNexusWorkbench::LoadPorts() {
    const rtl::ComPtr<IOptionsReader> reader = StoreReader(OptionsManager().get());
    const TNoticeBracket update(*this);
    for (int32_t n = 0;; ++n) {
        const std::string section = PortSection(n);
        if (!SectionExists(reader.get(), section))
            break;
        const std::string id = ReadText(reader.get(), section, "PortID", "");
        if (id.empty())
            continue;
        rtl::ComPtr<INexusPort_Internal> port = FindPortById(id);
        if (!port) {
            if (!FParts.MakeStoredPort)
                throw rtl::Exception("The workspace cannot make a stored port without a port maker");
            const std::string description = ReadText(reader.get(), section, "Description", id);
            port = FParts.MakeStoredPort(id, description, kPortKindStored);
            FPorts.push_back(port);
            rtl::ForgetKeptAnswers();
        }
        port->LoadState(reader.get(), section);
    }
    FPortsLoaded = true;
}

void TNexusWorkbench::WritePorts(IOptionsWriter* writer, IOptionsReader* stored) {
    // Every port section goes, also those beyond a gap in the numbering, which would load again
    // once the gap is filled: the store takes the sections below "Ports" with it, and on a flat
    // store each numbered section is erased as far as they run on.
    rtl::CheckResult(writer->EraseSection(Wide(kPortsSection)));
    for (int32_t n = 0; SectionExists(stored, PortSection(n)); ++n)
        rtl::CheckResult(writer->EraseSection(Wide(PortSection(n))));
    // The virtual port and every physical port, shown or not, and the ports that vanished
    // while live: what is not shown now is kept for the next start.
    std::vector<INexusPort_Internal*> ports{FVirtualPort.get()};
    for (const auto& port : FPorts)
        ports.push_back(port.get());
    for (const auto& port : FVanishedPorts)
        ports.push_back(port.get());
    std::set<std::u16string> saved;
    int32_t n = 0;
    for (INexusPort_Internal* port : ports) {
        std::u16string id;
        rtl::CheckResult(port->GetPortId(id));
        if (id.empty() || !saved.insert(id).second)
            continue;
        port->SaveState(writer, PortSection(n));
        ++n;
    }
}

void TNexusWorkbench::SavePorts() {
    SaveSection("ports", [this](IOptionsWriter* writer, IOptionsReader* stored) { WritePorts(writer, stored); });
}

// ---- All at once -----------------------------------------------------------------------------------

void TNexusWorkbench::LoadSettings() {
    FLoadedWithModule = GetServerModule() != nullptr;
    LoadGeneralSettings();
    LoadStoredConfigurations();
    LoadPorts();
}

void TNexusWorkbench::SaveSettings() {
    // Only what was loaded is saved: defaults never overwrite what the store holds.
    if (!FGeneralSettingsLoaded && !FStoredConfigurationsLoaded && !FPortsLoaded)
        return;
    try {
        SaveSection("settings", [this](IOptionsWriter* writer, IOptionsReader* stored) {
            if (FGeneralSettingsLoaded)
                WriteGeneralSettings(writer);
            if (FStoredConfigurationsLoaded)
                WriteStoredConfigurations(writer);
            if (FPortsLoaded)
                WritePorts(writer, stored);
        });
    } catch (const std::exception& error) {
        ReportSaveFailure(error);
    }
}

void TNexusWorkbench::SaveSettingsAtClose() {
    if (FSettingsSaved)
        return;
    FSettingsSaved = true;
    SaveSettings();
}

bool TNexusWorkbench::CanSaveWhenGoing() const { return !FSettingsSaved && (!FLoadedWithModule || GetServerModule()); }

void SaveNexusWorkspaceSettingsAtClose() {
    if (!NexusWorkspace)
        return;
    if (auto* workbench = dynamic_cast<TNexusWorkbench*>(NexusWorkspace.get())) {
        workbench->SaveSettingsAtClose();
        return;
    }
    // Another workspace saves what its interface offers; a failure is told all the same.
    try {
        NexusWorkspace->SaveGeneralSettings();
    } catch (const std::exception& error) {
        ShowErrorMessage(std::string("The settings could not be saved: ") + error.what());
    }
}

} // namespace gorvik
