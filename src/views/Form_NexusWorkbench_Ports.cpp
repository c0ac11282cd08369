// Which ports a Devices view shows: the per-port settings the row rebuild reads, the port groups
// and the choices of the host command "VisiblePorts", the view parameters "PortID" and
// "Description", the switch between the virtual port and the live ports that follows live mode,
// and saving the shown choice as a named configuration.
//
// Port ids and descriptions come from the JTAG ports and from stored texts; they travel in
// parameter texts ("Name=Value|..."), which have no escapes. A port id that such a text cannot
// carry unchanged is never offered or applied; in descriptions the characters that would break
// the text become blanks.
#include "views/Form_NexusWorkbench.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_Parameters.h"
#include "rtl/Classes.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/Dialogs.h"
#include "views/Form_NexusWorkbench_Internal.h"

#include <algorithm>
#include <map>
#include <vector>

namespace gorvik {

namespace {

constexpr const char* kAllPortsId = "ALL";
constexpr const char* kAllPortsCaption = "All Connected Devices";
constexpr const char* kVirtualPortId = "VIRTUALPORT";
constexpr const char* kVirtualPortCaption = "Virtual Device List";
constexpr const char* kListItemsName = "_ListItems_";
constexpr const char* kValueName = "_Value_";
constexpr const char* kSaveCaption = "Save current Devices View Configuration";
constexpr const char* kSavePrompt = "Configuration Name";
constexpr const char* kDocumentExtension = ".Gorvik";
constexpr const char* kBadConfigurationName =
    "A configuration name must not be empty or hold \"/\", \"\\\", \"=\", \"|\" or a line break.";

// The separator and the control characters (the terminator and line breaks among them).
bool BreaksParameterText(char c) { return c == '|' || static_cast<unsigned char>(c) < 32; }

// A port id that a parameter text gives back unchanged: not empty, nothing that ends or splits
// the text, no blanks at either end (values are trimmed).
bool IsCarriablePortId(const std::string& portId) {
    return !portId.empty() && std::none_of(portId.begin(), portId.end(), BreaksParameterText) &&
           rtl::Trim(portId) == portId;
}

// The description with every character that would break a parameter text turned into a blank.
std::string CarriableDescription(std::string description) {
    std::replace_if(description.begin(), description.end(), BreaksParameterText, ' ');
    return description;
}

// The name becomes a file name and a key of the stored configurations.
bool IsUsableConfigurationName(const std::string& name) {
    if (name.empty())
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == '=' || BreaksParameterText(c);
    });
}

bool IsVirtualPortId(const std::string& portId) { return rtl::SameText(portId, kVirtualPortId); }

rtl::ComPtr<INexusWorkbenchPreferences> WorkspacePreferences() {
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    if (NexusWorkspace)
        rtl::CheckResult(NexusWorkspace->GetPreferences(preferences.put()));
    return preferences;
}

// The comma text of the first `count` choices.
std::string LeadingCommaText(const rtl::TStringList& choices, int count) {
    rtl::TStringList leading;
    for (int i = 0; i < count; ++i)
        leading.Add(choices.Get(i));
    return leading.GetCommaText();
}

// "_ListItems_" and "_Value_" into the caller's buffer of `size` characters. When all choices do
// not fit, as many whole choices from the front as do; when not even the value fits, the buffer
// stays as it was.
void WriteChoicesToBuffer(char* buffer, int32_t size, const rtl::TStringList& choices, const std::string& value) {
    if (!buffer || size <= 0)
        return;
    const auto bufferSize = static_cast<size_t>(size);
    std::vector<char> scratch(bufferSize);
    for (int count = choices.GetCount(); count >= 0; --count) {
        std::copy(buffer, buffer + bufferSize, scratch.begin());
        if (SetParameterValueInBuffer(scratch.data(), bufferSize, kListItemsName, LeadingCommaText(choices, count)) &&
            SetParameterValueInBuffer(scratch.data(), bufferSize, kValueName, value)) {
            std::copy(scratch.begin(), scratch.end(), buffer);
            return;
        }
    }
}

rtl::TStringList& ChoicesOf(TNexusWorkbenchFormState& state) {
    if (!state.PortChoices) {
        state.PortChoices = std::make_unique<rtl::TStringList>();
        state.PortChoices->SetCaseSensitive(false);
    }
    return *state.PortChoices;
}

} // namespace

// ---- Port settings ---------------------------------------------------------------------------------

int32_t TPortSettingsList::IndexOf(const std::string& portId) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (rtl::SameText(FItems[i].PortId, portId))
            return static_cast<int32_t>(i);
    return -1;
}

void TPortSettingsList::Add(std::string portId, bool visible) { FItems.emplace_back(std::move(portId), visible); }

// ---- View parameters -------------------------------------------------------------------------------

void TNexusWorkbenchForm::SetPortParameters(const std::string& parameters) {
    std::string portId;
    if (!FindParameterValueStr(parameters, "PortID", portId) || !IsCarriablePortId(portId))
        return;
    TNexusWorkbenchFormState& state = *FState;
    if (rtl::SameText(portId, state.ShownChoice.PortId))
        return;
    std::string description;
    if (!FindParameterValueStr(parameters, "Description", description))
        description = portId;
    state.ShownChoice.PortId = portId;
    state.ShownChoice.Description = CarriableDescription(description);
    const rtl::TBracket update([this] { BeginUpdate(); }, [this] { EndUpdate(false); });
    state.PortSettings.Clear();
    if (rtl::SameText(portId, kAllPortsId)) {
        // Every port but the virtual port, also those that appear later.
        state.DefaultVisibility = true;
        state.PortSettings.Add(kVirtualPortId, false);
    } else {
        state.DefaultVisibility = false;
        state.PortSettings.Add(portId, true);
    }
    RebuildPortPanels();
}

void TNexusWorkbenchForm::GetPortParameters(std::string& parameters) {
    const TNexusPortGroup& shown = FState->ShownChoice;
    parameters.clear();
    // A view that was never given a choice shows every connected port.
    const bool chosen = !shown.PortId.empty();
    SetParameterValue(parameters, "PortID", chosen ? shown.PortId : std::string(kAllPortsId));
    SetParameterValue(parameters, "Description", chosen ? shown.Description : std::string(kAllPortsCaption));
}

void TNexusWorkbenchForm::ShowPortChoice(const std::string& portId, const std::string& description) {
    if (!IsCarriablePortId(portId))
        return;
    std::string parameters;
    SetParameterValue(parameters, "PortID", portId);
    SetParameterValue(parameters, "Description", CarriableDescription(description));
    SetPortParameters(parameters);
}

void TNexusWorkbenchForm::SyncPortChoiceWithLive() {
    const auto preferences = WorkspacePreferences();
    if (!preferences)
        return;
    const bool live = preferences->IsLive();
    const bool virtualShown = IsVirtualPortId(FState->ShownChoice.PortId);
    if (live && virtualShown)
        ShowPortChoice(kAllPortsId, kAllPortsCaption);
    else if (!live && !virtualShown)
        ShowPortChoice(kVirtualPortId, kVirtualPortCaption);
}

// ---- Port groups and choices -----------------------------------------------------------------------

void TNexusWorkbenchForm::RebuildPortGroups() {
    auto& groups = FState->PortGroups;
    for (const auto& group : groups)
        group->Count = 0;
    int32_t portCount = 0;
    if (NexusWorkspace)
        rtl::CheckResult(NexusWorkspace->GetPortCount(portCount));
    for (int32_t i = 0; i < portCount; ++i) {
        rtl::ComPtr<INexusPort> port;
        rtl::CheckResult(NexusWorkspace->GetPort(i, port.put()));
        const auto internal = port.As<INexusPort_Internal>();
        if (!internal)
            continue;
        std::u16string wideId;
        rtl::CheckResult(internal->GetPortId(wideId));
        const std::string portId = rtl::Utf16ToUtf8(wideId);
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& group) { return group->PortId == portId; });
        if (found == groups.end()) {
            auto group = std::make_unique<TNexusPortGroup>();
            std::u16string description;
            rtl::CheckResult(internal->GetDescription(description));
            group->PortId = portId;
            group->Description = CarriableDescription(rtl::Utf16ToUtf8(description));
            group->PortKind = internal->GetPortKind();
            groups.push_back(std::move(group));
            found = std::prev(groups.end());
        }
        ++(*found)->Count;
    }
    // The choices point at the groups: a group that goes takes them along.
    for (size_t i = groups.size(); i-- > 0;)
        if (groups[i]->Count == 0)
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(i));
    FState->PortChoicesValid = false;
}

std::string TNexusWorkbenchForm::GetPortGroupCaption(const TNexusPortGroup& group) {
    std::string caption = group.PortKind == kPortKindVirtual ? std::string(kVirtualPortCaption) : group.Description;
    if (group.Count > 1)
        caption += " [" + rtl::IntToStr(group.Count) + " ports]";
    return caption;
}

void TNexusWorkbenchForm::BuildPortChoices() {
    TNexusWorkbenchFormState& state = *FState;
    rtl::TStringList& choices = ChoicesOf(state);
    if (state.PortChoicesValid)
        return;
    const std::string shownCaption = GetPortGroupCaption(state.ShownChoice);
    choices.Clear();
    choices.AddObject(kAllPortsCaption, nullptr);
    std::vector<TNexusPortGroup*> offered;
    for (const uint8_t kind : {kPortKindLive, kPortKindVirtual})
        for (const auto& group : state.PortGroups)
            if (group->PortKind == kind && IsCarriablePortId(group->PortId))
                offered.push_back(group.get());
    // Ports of different ids may share a description: such choices are told apart by their id,
    // or the later ones could never be chosen.
    std::map<std::string, int> captionCounts;
    for (TNexusPortGroup* group : offered)
        ++captionCounts[rtl::LowerCase(GetPortGroupCaption(*group))];
    bool shownOffered = false;
    for (TNexusPortGroup* group : offered) {
        std::string caption = GetPortGroupCaption(*group);
        if (captionCounts[rtl::LowerCase(caption)] > 1)
            caption += " (" + group->PortId + ")";
        choices.AddObject(caption, group);
        shownOffered = shownOffered || rtl::SameText(group->PortId, state.ShownChoice.PortId);
    }
    // A choice that no connected port carries any more stays selectable. One that a group offers is
    // there already, under the group's caption.
    if (!shownOffered && !shownCaption.empty() && shownCaption != kAllPortsCaption &&
        choices.IndexOf(shownCaption) < 0)
        choices.AddObject(shownCaption, &state.ShownChoice);
    state.PortChoicesValid = true;
}

// The choice the host shows as the value: the one that shows the shown port id, so that it is one
// of the list's items; the shown description when none does.
std::string TNexusWorkbenchForm::GetShownPortChoice() {
    BuildPortChoices();
    const TNexusWorkbenchFormState& state = *FState;
    const rtl::TStringList& choices = ChoicesOf(*FState);
    for (int i = 0; i < choices.GetCount(); ++i)
        if (const auto* group = dynamic_cast<const TNexusPortGroup*>(choices.GetObject(i)))
            if (rtl::SameText(group->PortId, state.ShownChoice.PortId))
                return choices.Get(i);
    return state.ShownChoice.Description;
}

// ---- The host command "VisiblePorts" ---------------------------------------------------------------

void TNexusWorkbenchForm::GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled,
                                               rtl::BOOL32&, rtl::BOOL32&, char*, int32_t, uint8_t&) {
    enabled = !NexusWorkspace || !NexusWorkspace->IsBusy() ? rtl::kTrue32 : rtl::kFalse32;
    const std::string value = GetShownPortChoice();
    WriteChoicesToBuffer(parameters, parametersSize, ChoicesOf(*FState), value);
}

void TNexusWorkbenchForm::SetVisiblePort(const char* parameters) {
    std::string value;
    if (!FindParameterValue(parameters, kValueName, value))
        return;
    BuildPortChoices();
    const rtl::TStringList& choices = ChoicesOf(*FState);
    const int index = choices.IndexOf(value);
    if (index < 0)
        return;
    // Copied: showing the choice rebuilds the groups the list points at.
    std::string portId = kAllPortsId;
    std::string description = kAllPortsCaption;
    if (const auto* group = dynamic_cast<const TNexusPortGroup*>(choices.GetObject(index))) {
        portId = group->PortId;
        // The virtual port is shown under its caption: its own description is empty.
        description = group->PortKind == kPortKindVirtual ? GetPortGroupCaption(*group) : group->Description;
    }
    ShowPortChoice(portId, description);
    if (const auto preferences = WorkspacePreferences())
        preferences->SetLive(!IsVirtualPortId(FState->ShownChoice.PortId));
}

// ---- Stored configurations -------------------------------------------------------------------------

void TNexusWorkbenchForm::SaveConfiguration() {
    // Without the workspace nothing can be stored, so the document keeps its name too.
    if (!NexusWorkspace)
        return;
    std::string name = GetCaption();
    if (!vcl::InputQuery(kSaveCaption, kSavePrompt, name))
        return;
    name = rtl::Trim(name);
    if (!IsUsableConfigurationName(name)) {
        ShowErrorMessage(kBadConfigurationName);
        return;
    }
    std::string parameters;
    GetPortParameters(parameters);
    NexusWorkspace->SetStoredConfiguration(name, parameters);
    if (FState->Document) {
        std::u16string oldName;
        rtl::CheckResult(FState->Document->Rename(rtl::Utf8ToUtf16(name + kDocumentExtension), oldName));
    }
}

} // namespace gorvik
