/*
 * Keeps the workspace's preferences in fields, reads them from and writes them to the General
 * options section by walking two tables of option names and member pointers, and changes each one
 * through a setter that acts only on a new value. A change is announced to every server through
 * the host, handed to the owner's firmware side, and may then make the owning workspace reapply
 * polling, refresh its links or pass the JTAG speed on. Live mode is guarded by a named mutex:
 * SetLive takes it on going live and lets it go on leaving, while WaitForPorts only tests it.
 */
#include "workbench/Manage_NexusWorkbench_Preferences.h"

#include "RTL/RT_Notifications.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "os/Sync.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <algorithm>

namespace gorvik {

namespace {

// The system notification that tells every server and options page that a preference changed.

std::u16string Wide(const char* text) { return rtl::Utf8ToUtf16(text); }

// Load passes the field's current value as the default, so a key missing from the options leaves
// the field as it was.
bool ReadBool(IOptionsReader* reader, const char* key, bool defaultValue) {
    rtl::BOOL32 value = 0;
    rtl::CheckResult(reader->ReadBool(Wide(kGeneralSection), Wide(key), rtl::ToBool32(defaultValue), value));
    return rtl::FromBool32(value);
}

int32_t ReadInteger(IOptionsReader* reader, const char* key, int32_t defaultValue) {
    int32_t value = 0;
    rtl::CheckResult(reader->ReadInteger(Wide(kGeneralSection), Wide(key), defaultValue, value));
    return value;
}

// The options hold UTF-16 text; the field holds UTF-8, converted both ways.
std::string ReadText(IOptionsReader* reader, const char* key, const std::string& defaultValue) {
    std::u16string value;
    rtl::CheckResult(reader->ReadString(Wide(kGeneralSection), Wide(key), rtl::Utf8ToUtf16(defaultValue), value));
    return rtl::Utf16ToUtf8(value);
}

// A poll interval of 0 or less would make the poll timer fire without pause.
int32_t ValidPollInterval(int32_t seconds) { return std::max<int32_t>(seconds, 1); }

} // namespace

// ---- Keys of "General" ---------------------------------------------------------------------------

const std::array<TNexusWorkspacePreferences::TOptionKey, 14> TNexusWorkspacePreferences::kLoadedKeys = {{
    {"Poll", &TNexusWorkspacePreferences::FPoll},
    {"PollInterval", &TNexusWorkspacePreferences::FPollInterval},
    {"FirmwareAutoUpdateInterval", &TNexusWorkspacePreferences::FFirmwareAutoUpdateInterval},
    {"FirmwareProviderList", &TNexusWorkspacePreferences::FFirmwareProviderList},
    {"LiveAtStartup", &TNexusWorkspacePreferences::FLiveAtStartup},
    {"IgnoreMemoryCoreDates", &TNexusWorkspacePreferences::FIgnoreMemoryCoreDates},
    {"IgnoreProjectSources", &TNexusWorkspacePreferences::FIgnoreProjectSources},
    {"IgnoreVendorToolsVersion", &TNexusWorkspacePreferences::FIgnoreVendorToolsVersion},
    {"ShowResultsSummary", &TNexusWorkspacePreferences::FShowResultsSummary},
    // A speed that differs is announced and handed to the JTAG library.
    {"JTagTicks", TIntegerThroughSetter{&TNexusWorkspacePreferences::FJTagTicks,
                                        &TNexusWorkspacePreferences::SetJTagTicks}},
    {"UseAnimationEffects", &TNexusWorkspacePreferences::FUseAnimationEffects},
    {"ExpandFlowsOnMouseHover", &TNexusWorkspacePreferences::FExpandFlowsOnMouseHover},
    {"MouseHoverDelay", &TNexusWorkspacePreferences::FMouseHoverDelay},
    {"AutoShowCustomInstruments", &TNexusWorkspacePreferences::FAutoShowCustomInstruments},
}};

// The tables differ: the live state is written as WasLiveAtShutdown, which kLoadedKeys never
// reads, while LiveAtStartup goes both ways. JTagTicks is a plain field here because Save writes
// only the plain field kinds.
const std::array<TNexusWorkspacePreferences::TOptionKey, 15> TNexusWorkspacePreferences::kSavedKeys = {{
    {"Poll", &TNexusWorkspacePreferences::FPoll},
    {"PollInterval", &TNexusWorkspacePreferences::FPollInterval},
    {"WasLiveAtShutdown", &TNexusWorkspacePreferences::FLive},
    {"LiveAtStartup", &TNexusWorkspacePreferences::FLiveAtStartup},
    {"IgnoreMemoryCoreDates", &TNexusWorkspacePreferences::FIgnoreMemoryCoreDates},
    {"IgnoreProjectSources", &TNexusWorkspacePreferences::FIgnoreProjectSources},
    {"IgnoreVendorToolsVersion", &TNexusWorkspacePreferences::FIgnoreVendorToolsVersion},
    {"ShowResultsSummary", &TNexusWorkspacePreferences::FShowResultsSummary},
    {"JTagTicks", &TNexusWorkspacePreferences::FJTagTicks},
    {"UseAnimationEffects", &TNexusWorkspacePreferences::FUseAnimationEffects},
    {"ExpandFlowsOnMouseHover", &TNexusWorkspacePreferences::FExpandFlowsOnMouseHover},
    {"MouseHoverDelay", &TNexusWorkspacePreferences::FMouseHoverDelay},
    {"AutoShowCustomInstruments", &TNexusWorkspacePreferences::FAutoShowCustomInstruments},
    {"FirmwareAutoUpdateInterval", &TNexusWorkspacePreferences::FFirmwareAutoUpdateInterval},
    {"FirmwareProviderList", &TNexusWorkspacePreferences::FFirmwareProviderList},
}};

// ---- Life ------------------------------------------------------------------------------------------

rtl::ComPtr<INexusWorkbenchPreferences_Internal> TNexusWorkspacePreferences::Create(
    INexusWorkspace_Internal* ownerWorkspace) {
    // Throws before building when there is no owner, since the setters and SetLive call back on it
    // without checking.
    if (!ownerWorkspace)
        throw rtl::Exception("The workspace preferences need the workspace that owns them");
    return rtl::ComPtr<INexusWorkbenchPreferences_Internal>(
        rtl::MakeCounted<TNexusWorkspacePreferences>(ownerWorkspace));
}

// The mutex starts unowned; SetLive holds it for as long as the workspace is live.
TNexusWorkspacePreferences::TNexusWorkspacePreferences(INexusWorkspace_Internal* ownerWorkspace)
    : FOwnerWorkspace(ownerWorkspace) {
    // Without a mutex (the system refused it) every attempt to go live counts as refused.
    FPortMutex = os::CreateMutex(nullptr, os::FALSE, kPortMutexName);
}

// Closes the handle only when the constructor got one.
TNexusWorkspacePreferences::~TNexusWorkspacePreferences() {
    if (FPortMutex)
        os::CloseHandle(FPortMutex);
}

// ---- Live mode -------------------------------------------------------------------------------------

namespace {

// The Devices view shows it as its live state; the Output panel has it also when no view is open.
constexpr const char* kPortsHeldElsewhereText = "Unable to go live. Another instance is running";

void ReportPortsHeldElsewhere() {
    if (const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface())
        rtl::CheckResult(workspace->AddOutputLine(rtl::Utf8ToUtf16(kPortsHeldElsewhereText), 0));
}

} // namespace

// A value equal to the current one does nothing, not even BeforeLiveChange; otherwise
// BeforeLiveChange runs before the attempt, even one that is then refused.
void TNexusWorkspacePreferences::SetLive(bool live) {
    if (live == FLive)
        return;
    FOwnerWorkspace->BeforeLiveChange();
    if (live) {
        // Waits at most 1 ms for the mutex; any answer but the two checked below counts as
        // refused.
        const os::DWORD wait = os::WaitForSingleObject(FPortMutex, 1);
        // A mutex left by an instance that ended while live is as good as a free one.
        if (wait != os::WAIT_OBJECT_0 && wait != os::WAIT_ABANDONED) {
            // A refusal leaves FLive unchanged and announces no preference change; it only reports
            // and refreshes the owner.
            FPortsHeldElsewhere = true;
            ReportPortsHeldElsewhere();
            FOwnerWorkspace->Refresh();
            return;
        }
    } else {
        // The JTAG ports are let go before the mutex, so they are free by the time the mutex is.
        rtl::CheckResult(ReleaseJTagPorts());
        // Only this object takes the mutex, on the GUI thread, so it owns it here.
        os::ReleaseMutex(FPortMutex);
    }
    // Reached on going live with the mutex held and on leaving; both clear the refused flag,
    // announce the change, then refresh the owner.
    FLive = live;
    FPortsHeldElsewhere = false;
    NotifyChanged();
    FOwnerWorkspace->Refresh();
}

// A nil mutex answers false. True means the mutex could be taken within the time given; it is held
// only for that moment.
bool TNexusWorkspacePreferences::WaitForPorts(uint32_t milliseconds) {
    if (!FPortMutex)
        return false;
    const os::DWORD wait = os::WaitForMultipleObjectsRealTime(1, &FPortMutex, os::FALSE, milliseconds);
    if (wait != os::WAIT_OBJECT_0 && wait != os::WAIT_ABANDONED)
        return false;
    // Taken only to learn that it is free (or, while live, once more): let go again.
    os::ReleaseMutex(FPortMutex);
    return true;
}

// ---- Setters ---------------------------------------------------------------------------------------

template <class T>
void TNexusWorkspacePreferences::Change(T& field, const T& value, TAfterChange after) {
    // An equal value does nothing. A new one is stored first, then announced, and only then is the
    // follow-up run, so listeners are told before the owner reapplies polling or refreshes links,
    // or the library gets the new speed.
    if (field == value)
        return;
    field = value;
    NotifyChanged();
    switch (after) {
    case TAfterChange::Nothing:
        break;
    case TAfterChange::ApplyPollSettings:
        FOwnerWorkspace->ApplyPollSettings();
        break;
    case TAfterChange::RefreshAllLinks:
        FOwnerWorkspace->RefreshAllLinks(true);
        break;
    case TAfterChange::HandTicksToLibrary:
        // Reads the stored field, which already holds the new value.
        rtl::CheckResult(gorvik::SetJTagTicks(FJTagTicks));
        break;
    }
}

void TNexusWorkspacePreferences::SetLiveAtStartup(bool value) { Change(FLiveAtStartup, value, TAfterChange::Nothing); }
void TNexusWorkspacePreferences::SetPoll(bool value) { Change(FPoll, value, TAfterChange::ApplyPollSettings); }
// The interval is clamped before the compare: setting 0 or -5 while it is 1 is no change and sends
// nothing.
void TNexusWorkspacePreferences::SetPollInterval(int32_t seconds) {
    Change(FPollInterval, ValidPollInterval(seconds), TAfterChange::ApplyPollSettings);
}
void TNexusWorkspacePreferences::SetIgnoreMemoryCoreDates(bool value) {
    Change(FIgnoreMemoryCoreDates, value, TAfterChange::RefreshAllLinks);
}
void TNexusWorkspacePreferences::SetIgnoreProjectSources(bool value) {
    Change(FIgnoreProjectSources, value, TAfterChange::RefreshAllLinks);
}
void TNexusWorkspacePreferences::SetIgnoreVendorToolsVersion(bool value) {
    Change(FIgnoreVendorToolsVersion, value, TAfterChange::RefreshAllLinks);
}
void TNexusWorkspacePreferences::SetShowResultsSummary(bool value) {
    Change(FShowResultsSummary, value, TAfterChange::Nothing);
}
void TNexusWorkspacePreferences::SetJTagTicks(int32_t ticks) {
    Change(FJTagTicks, ticks, TAfterChange::HandTicksToLibrary);
}
void TNexusWorkspacePreferences::SetUseAnimationEffects(bool value) {
    Change(FUseAnimationEffects, value, TAfterChange::Nothing);
}
void TNexusWorkspacePreferences::SetExpandFlowsOnMouseHover(bool value) {
    Change(FExpandFlowsOnMouseHover, value, TAfterChange::Nothing);
}
void TNexusWorkspacePreferences::SetMouseHoverDelay(int32_t milliseconds) {
    Change(FMouseHoverDelay, milliseconds, TAfterChange::Nothing);
}
void TNexusWorkspacePreferences::SetAutoShowCustomInstruments(bool value) {
    Change(FAutoShowCustomInstruments, value, TAfterChange::Nothing);
}
void TNexusWorkspacePreferences::SetFirmwareAutoUpdateInterval(int32_t minutes) {
    Change(FFirmwareAutoUpdateInterval, minutes, TAfterChange::Nothing);
}

void TNexusWorkspacePreferences::SetFirmwareProviderList(const std::string& list) {
    // Paths and addresses are case-sensitive here: a list that differs in letter case alone names
    // other locations and is a change.
    if (FFirmwareProviderList == list)
        return;
    FFirmwareProviderList = list;
    NotifyChanged();
}

// ---- Options ---------------------------------------------------------------------------------------

void TNexusWorkspacePreferences::Load(IOptionsReader* reader) {
    if (!reader)
        throw rtl::Exception("The workspace preferences cannot be read without an options reader");
    // Plain fields are assigned directly, without any announcement; only JTagTicks goes through
    // its setter. Text is encoded to form its default and decoded after reading, so a missing key
    // leaves the text unchanged.
    for (const TOptionKey& key : kLoadedKeys) {
        if (const auto* field = std::get_if<TBoolField>(&key.Target))
            this->*(*field) = ReadBool(reader, key.Name, this->*(*field));
        else if (const auto* integer = std::get_if<TIntegerField>(&key.Target))
            this->*(*integer) = ReadInteger(reader, key.Name, this->*(*integer));
        else if (const auto* text = std::get_if<TTextField>(&key.Target))
            this->*(*text) = DecodeOptionLines(ReadText(reader, key.Name, EncodeOptionLines(this->*(*text))));
        else if (const auto* through = std::get_if<TIntegerThroughSetter>(&key.Target))
            (this->*(through->Setter))(ReadInteger(reader, key.Name, this->*(through->Field)));
    }
    // Direct assignment skipped SetPollInterval's clamp, so a stored 0 becomes 1 here, with no
    // announcement.
    FPollInterval = ValidPollInterval(FPollInterval);
}

void TNexusWorkspacePreferences::Save(IOptionsWriter* writer) {
    if (!writer)
        throw rtl::Exception("The workspace preferences cannot be written without an options writer");
    const std::u16string section = Wide(kGeneralSection);
    // The section is erased first, so keys that are no longer in kSavedKeys do not linger in it.
    rtl::CheckResult(writer->EraseSection(section));
    for (const TOptionKey& key : kSavedKeys) {
        const std::u16string name = Wide(key.Name);
        if (const auto* field = std::get_if<TBoolField>(&key.Target))
            rtl::CheckResult(writer->WriteBool(section, name, rtl::ToBool32(this->*(*field))));
        else if (const auto* integer = std::get_if<TIntegerField>(&key.Target))
            rtl::CheckResult(writer->WriteInteger(section, name, this->*(*integer)));
        else if (const auto* text = std::get_if<TTextField>(&key.Target))
            rtl::CheckResult(writer->WriteString(section, name, rtl::Utf8ToUtf16(EncodeOptionLines(this->*(*text)))));
    }
}

// Without a client, only the firmware side hears of the change.
void TNexusWorkspacePreferences::NotifyChanged() {
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->SendNotification(TSystemNotification::Create(kPreferencesChanged).get()));
    FOwnerWorkspace->ApplyFirmwarePreferences();
}

// ---- Line breaks in options ------------------------------------------------------------------------

std::string EncodeOptionLines(const std::string& text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            encoded += "\\\\";
            break;
        case '\r':
            encoded += "\\r";
            break;
        case '\n':
            encoded += "\\n";
            break;
        default:
            encoded += c;
        }
    }
    return encoded;
}

std::string DecodeOptionLines(const std::string& text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // At the last character next is NUL, so a trailing lone backslash is kept as written.
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // A backslash before any character other than backslash, r or n is kept as it stands, and
        // so is that character.
        if (text[i] != '\\' || (next != '\\' && next != 'r' && next != 'n')) {
            decoded += text[i];
            continue;
        }
        decoded += next == '\\' ? '\\' : next == 'r' ? '\r' : '\n';
        // Skips the escaped character just consumed.
        ++i;
    }
    return decoded;
}

} // namespace gorvik
