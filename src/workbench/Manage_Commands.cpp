// The command executor's own rules: the hidden command window, the device a command acts on, the
// cached name lists and the helpers that the other parts of the command set share.
#include "workbench/Manage_Commands.h"

#include "RTL/RT_Parameters.h"
#include "devices/Manage_LinkDevices.h"
#include "devices/Manage_Notifications.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_NameTables.h"
#include "rtl/SysUtils.h"
#include "workbench/Manage_Commands_Internal.h"

#include <algorithm>
#include <cstring>

namespace gorvik {

namespace commands {

// The value is cleared first, so a caller gets an empty text whenever false comes back, including
// for null parameters.
bool ReadParameter(const char* parameters, std::string_view name, std::string& value) {
    value.clear();
    return parameters && FindParameterValue(parameters, name, value);
}

namespace {

// "None, CompileHardDeviceFile, ...": every keyword of the table, in its order.
std::string KeywordList(std::span<const rtl::TKeyword> keywords) {
    // Joins the keyword texts with ", " and puts no separator before the first; an empty table
    // gives an empty text.
    std::string names;
    for (const rtl::TKeyword& keyword : keywords)
        names += (names.empty() ? "" : ", ") + std::string(keyword.Text);
    return names;
}

} // namespace

// Takes the keyword from the named parameter, or, when that is absent and the table allows it,
// from the whole parameter text. The result is matched against the table, and a keyword that is
// missing or unmatched throws an rtl::Exception listing every keyword of the table.
int32_t CommandKeyword(std::string_view parameters, const TCommandKeywords& keywords) {
    std::string name;
    const bool given = FindParameterValueStr(parameters, keywords.Parameter, name);
    // Example: with WholeTextWhenAbsent set, the parameters "Foo" carry no named parameter and are
    // matched as the keyword "Foo" itself.
    if (!given && keywords.WholeTextWhenAbsent)
        name = parameters;
    constexpr int32_t kUnknown = -1;
    // The lookup goes through rtl::KeywordValue with -1 as its not-found result.
    const int32_t value = rtl::KeywordValue(keywords.Keywords, name, kUnknown);
    if (value != kUnknown)
        return value;
    const std::string known = "; the " + std::string(keywords.Plural) + " are " + KeywordList(keywords.Keywords) + ".";
    // A missing parameter and an unknown value get different messages. The article follows the
    // parameter's first letter: "needs an" before a vowel, "needs a" otherwise.
    if (!given) {
        const bool vowel = std::strchr("AEIOUaeiou", keywords.Parameter[0]) != nullptr;
        throw rtl::Exception("The command " + std::string(keywords.Command) + " needs " + (vowel ? "an " : "a ") +
                             keywords.Parameter + known);
    }
    // The unknown text is quoted as given, followed by the plural name of the keywords and the
    // full list.
    throw rtl::Exception("The " + std::string(keywords.Singular) + " \"" + name + "\" is unknown" + known);
}

// "True" and "False" are accepted in any letter case, and so is any integer, where 0 is false and
// every other number true; "2" gives true. Any other text returns false and leaves value as it
// was.
bool TryReadBoolean(std::string_view text, bool& value) {
    if (rtl::SameText(text, "True")) {
        value = true;
        return true;
    }
    if (rtl::SameText(text, "False")) {
        value = false;
        return true;
    }
    int32_t number = 0;
    if (!rtl::TryStrToInt(text, number))
        return false;
    value = number != 0;
    return true;
}

// Turns a 1-based text into a 0-based position. With count 5, "3" gives 2, while "0", "6" or a
// text that is no number give false and leave position untouched.
bool ReadListPosition(std::string_view text, int32_t count, int32_t& position) {
    int32_t n = 0;
    if (!rtl::TryStrToInt(text, n) || n < 1 || n > count)
        return false;
    position = n - 1;
    return true;
}

// Nil for a null link, for a link without the internal link interface, or for a port without the
// internal port interface.
rtl::ComPtr<INexusPort_Internal> PortOf(IDeviceLink* link) {
    const auto internal = rtl::ComPtr<IDeviceLink>(link).As<IDeviceLink_Internal>();
    if (!internal)
        return nullptr;
    return internal->GetPort().As<INexusPort_Internal>();
}

// These readers give an empty result for a null link instead of failing. A failing call on a real
// link goes to CheckResult.
rtl::ComPtr<IProject> ProjectOf(IDeviceLink* link) {
    rtl::ComPtr<IProject> project;
    if (link)
        rtl::CheckResult(link->GetProject(project.put()));
    return project;
}

rtl::ComPtr<IProcessFlow> ProcessFlowOf(IDeviceLink* link) {
    rtl::ComPtr<IProcessFlow> flow;
    if (link)
        rtl::CheckResult(link->GetProcessFlow(flow.put()));
    return flow;
}

rtl::ComPtr<IProcessFlow> DownloadFlowOf(IDeviceLink* link) {
    rtl::ComPtr<IProcessFlow> flow;
    if (link)
        rtl::CheckResult(link->GetDownloadFlow(flow.put()));
    return flow;
}

rtl::ComPtr<IDeviceLink_Hard> HardDeviceLinkOf(IDeviceLink* softLink) {
    const auto soft = rtl::ComPtr<IDeviceLink>(softLink).As<IDeviceLink_Soft>();
    return soft ? soft->GetHardDeviceLink() : nullptr;
}

std::string DeviceNameOf(IDeviceLink* link) {
    std::u16string name;
    if (link)
        rtl::CheckResult(link->GetDeviceName(name));
    return Narrow(name);
}

std::string ConfigurationNameOf(IDeviceLink* link) {
    std::u16string name;
    if (link)
        rtl::CheckResult(link->GetConfigurationName(name));
    return Narrow(name);
}

// -1 for a null link.
int32_t IndexOf(IDeviceLink* link) {
    int32_t index = -1;
    if (link)
        rtl::CheckResult(link->GetIndex(index));
    return index;
}

// Returns 0xFF when PortOf finds no port for the link.
uint8_t PortKindOf(IDeviceLink* link) {
    const auto port = PortOf(link);
    return port ? port->GetPortKind() : 0xFF;
}

bool IsOnLivePort(IDeviceLink* link) {
    return PortKindOf(link) == kPortKindLive;
}

// False for a null device. The name is widened before the device is asked.
bool HasProperty(INexusDevice* device, std::string_view name) {
    if (!device)
        return false;
    rtl::BOOL32 has = 0;
    rtl::CheckResult(device->HasProperty(Wide(name), has));
    return has != 0;
}

rtl::ComPtr<rtl::IInterface> PartInfoOf(INexusDevice* device) {
    rtl::ComPtr<rtl::IInterface> info;
    if (device)
        rtl::CheckResult(device->GetPartInfo(info.put()));
    return info;
}

// Compares the device family with "Generic" without regard to case; a null device is not generic.
bool IsGeneric(INexusDevice* device) {
    if (!device)
        return false;
    std::u16string family;
    rtl::CheckResult(device->GetDeviceFamily(family));
    return rtl::SameText(Narrow(family), "Generic");
}

// The counting helpers give 0 for a null port or workspace, so loops over their counts then run
// zero times.
int32_t HardDeviceCountOf(INexusPort* port) {
    int32_t count = 0;
    if (port)
        rtl::CheckResult(port->GetHardDeviceCount(count));
    return count;
}

int32_t SoftDeviceCountOf(INexusPort* port) {
    int32_t count = 0;
    if (port)
        rtl::CheckResult(port->GetSoftDeviceCount(count));
    return count;
}

// Unlike the counters, the indexed getters need a non-null port, with an index below the matching
// count.
rtl::ComPtr<IDeviceLink> HardDeviceAt(INexusPort* port, int32_t index) {
    rtl::ComPtr<IDeviceLink> link;
    rtl::CheckResult(port->GetHardDevice(index, link.put()));
    return link;
}

rtl::ComPtr<IDeviceLink> SoftDeviceAt(INexusPort* port, int32_t index) {
    rtl::ComPtr<IDeviceLink> link;
    rtl::CheckResult(port->GetSoftDevice(index, link.put()));
    return link;
}

int32_t PortCountOf(INexusWorkspace* workspace) {
    int32_t count = 0;
    if (workspace)
        rtl::CheckResult(workspace->GetPortCount(count));
    return count;
}

// Needs a non-null workspace. Gives nil when the port lacks the internal port interface.
rtl::ComPtr<INexusPort_Internal> PortAt(INexusWorkspace* workspace, int32_t index) {
    rtl::ComPtr<INexusPort> port;
    rtl::CheckResult(workspace->GetPort(index, port.put()));
    return port.As<INexusPort_Internal>();
}

rtl::ComPtr<IJtagPort> JtagPortOf(INexusPort* port) {
    rtl::ComPtr<IJtagPort> jtagPort;
    if (port)
        rtl::CheckResult(port->GetJtagPort(jtagPort.put()));
    return jtagPort;
}

// Wraps the code in a new workspace notification and sends it through the workspace.
void SendNotification(INexusWorkspace_Internal* workspace, int32_t code) {
    workspace->SendNotification(TNexusNotification::Create(code).get());
}

// FUpdate is given BeginUpdate as its first action and EndUpdate as its second; both lambdas read
// FWorkspace.
TUpdateBracket::TUpdateBracket(INexusWorkspace_Internal* workspace)
    : FWorkspace(workspace),
      FUpdate([this] { FWorkspace->BeginUpdate(); }, [this] { FWorkspace->EndUpdate(); }) {}

// Sends the begin and end notifications as a pair. FChanged adds a devices-changed notification
// only if DevicesChanged is true by the time it runs.
TChangeBracket::TChangeBracket(INexusWorkspace_Internal* workspace)
    : FWorkspace(workspace), FChange([this] { SendNotification(FWorkspace.get(), kNexusBeginUpdate); },
                                     [this] { SendNotification(FWorkspace.get(), kNexusEndUpdate); }),
      FChanged([this] {
          if (DevicesChanged)
              SendNotification(FWorkspace.get(), kNexusDevicesChanged);
      }) {}

// Pairs disabling and re-enabling the workspace's document notifications, in the same way as the
// other brackets.
TDocumentNotificationsOff::TDocumentNotificationsOff(INexusWorkspace_Internal* workspace)
    : FWorkspace(workspace), FOff([this] { FWorkspace->DisableDocumentNotifications(); },
                                  [this] { FWorkspace->EnableDocumentNotifications(); }) {}

} // namespace commands

using namespace commands;

// ---- Name lists --------------------------------------------------------------------------------------

TDevicesStringList::TDevicesStringList() {
    // The list is case-insensitive and sorted and drops duplicates, as the lists from
    // CreateNameList do, but it sorts with the generic-first order of CompareStrings.
    SetCaseSensitive(false);
    SetDuplicates(rtl::TDuplicates::dupIgnore);
    SetSorted(true);
}

// Only these three names, in any letter case, count as generic.
bool TDevicesStringList::IsGenericDevice(std::string_view name) {
    return rtl::SameText(name, "GenericDevice") || rtl::SameText(name, "GenericARM7Device") ||
           rtl::SameText(name, "GenericARM920TDevice");
}

// Generic names sort before all others: "GenericARM7Device" against "Alpha" gives -1. Two generic
// or two plain names fall back to the base comparison, whose result is reduced to -1, 0 or 1.
int TDevicesStringList::CompareStrings(std::string_view s1, std::string_view s2) const {
    const bool generic1 = IsGenericDevice(s1);
    const bool generic2 = IsGenericDevice(s2);
    if (generic1 != generic2)
        return generic1 ? -1 : 1;
    const int result = rtl::TStringList::CompareStrings(s1, s2);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

TCachedNameList::TCachedNameList(std::unique_ptr<rtl::TStringList> names) : FNames(std::move(names)) {}

// Each rebuild starts a new generation, which EntryForMenu and EntryForRun compare against the
// generation last shown.
void TCachedNameList::BeginRebuild() {
    FNames->Clear();
    ++FGeneration;
}

bool TCachedNameList::EntryAt(std::string_view indexText, int32_t& position) const {
    return ReadListPosition(indexText, FNames->GetCount(), position);
}

// A menu request snapshots the list when the generation has changed since the last menu, so that
// later runs can check whether a position still names what the menu showed.
bool TCachedNameList::EntryForMenu(std::string_view indexText, std::string& name) {
    if (FShownGeneration != FGeneration) {
        FShownGeneration = FGeneration;
        FShownNames.clear();
        for (int i = 0; i < FNames->GetCount(); ++i)
            FShownNames.push_back(FNames->Get(i));
    }
    int32_t position = 0;
    if (!EntryAt(indexText, position))
        return false;
    name = FNames->Get(position);
    return true;
}

// Example: a menu shown in generation 1 listed "A" and "B", and after a rebuild to generation 2
// the list reads "A", "C". Running "2" now finds "C" where the menu showed "B" and returns false,
// while "1" still gives "A". While FShownGeneration is 0, no such check is made.
bool TCachedNameList::EntryForRun(std::string_view indexText, std::string& name) const {
    int32_t position = 0;
    if (!EntryAt(indexText, position))
        return false;
    const std::string entry = FNames->Get(position);
    // A menu made from an older generation named its entries by position in that generation.
    if (FShownGeneration != 0 && FShownGeneration != FGeneration &&
        (static_cast<size_t>(position) >= FShownNames.size() ||
         FShownNames[static_cast<size_t>(position)] != entry))
        return false;
    name = entry;
    return true;
}

// Copies at most CaptionSize - 1 bytes and adds a terminator: with CaptionSize 4, "Hello" becomes
// "Hel". A null buffer or a size of 0 or less writes nothing.
void TCommandState::SetCaption(std::string_view text) const {
    if (!Caption || CaptionSize <= 0)
        return;
    const size_t length = std::min(text.size(), static_cast<size_t>(CaptionSize) - 1);
    std::memcpy(Caption, text.data(), length);
    Caption[length] = '\0';
}

// ---- Executor ------------------------------------------------------------------------------------------

rtl::ComPtr<INexusWorkbenchCommands> TNexusWorkbenchCommandsExecutor::Create() {
    return rtl::ComPtr<INexusWorkbenchCommands>(rtl::MakeCounted<TNexusWorkbenchCommandsExecutor>());
}

// Every plain name list is case-insensitive, sorted and ignores duplicates, so a name added twice
// in different case keeps one entry.
std::unique_ptr<rtl::TStringList> TNexusWorkbenchCommandsExecutor::CreateNameList() {
    auto list = std::make_unique<rtl::TStringList>();
    list->SetCaseSensitive(false);
    list->SetDuplicates(rtl::TDuplicates::dupIgnore);
    list->SetSorted(true);
    return list;
}

// SameIdDeviceNames alone uses TDevicesStringList and so lists generic devices first; the other
// lists come from CreateNameList. The command window routes its messages to CommandWindowProc.
TNexusWorkbenchCommandsExecutor::TNexusWorkbenchCommandsExecutor()
    : CommandWindow(std::make_unique<TCustomWndProcObject>()), TopicalDeviceNames(CreateNameList()),
      ConfiguredDeviceNames(CreateNameList()), SameIdDeviceNames(std::make_unique<TDevicesStringList>()),
      SameIdConfiguredDeviceNames(CreateNameList()), FpgaProjectPaths(CreateNameList()) {
    CommandWindow->OnMessage = [this](vcl::TMessage& message, bool& handled) {
        CommandWindowProc(message, handled);
    };
}

// The hidden window goes first, so that no request arrives while the lists go.
TNexusWorkbenchCommandsExecutor::~TNexusWorkbenchCommandsExecutor() {
    CommandWindow.reset();
}

// Nil until a view has been set. While one is set, the item, count and port lookups below go
// through the view instead of the workspace.
rtl::ComPtr<INexusWorkbenchContext> TNexusWorkbenchCommandsExecutor::GetDevicesView() {
    return rtl::ComPtr<INexusWorkbenchContext>(DevicesView);
}

void TNexusWorkbenchCommandsExecutor::SetDevicesView(INexusWorkbenchContext* view) {
    DevicesView = view;
}

os::HWND TNexusWorkbenchCommandsExecutor::GetWindowHandle() {
    return CommandWindow->Handle;
}

// Only marks the three groups of lists as stale; nothing is rebuilt here.
void TNexusWorkbenchCommandsExecutor::InvalidateCachedLists() {
    DeviceChoiceListsStale = true;
    CompatibleListsStale = true;
    ProjectListStale = true;
}

// The same fixed name is returned for every parameter text.
std::string TNexusWorkbenchCommandsExecutor::GetDevicesDocumentName(const char*) {
    return "Devices.Gorvik";
}

// Without a "Target" parameter the scope covers all; otherwise GetPortScope turns the text into a
// scope.
int32_t TNexusWorkbenchCommandsExecutor::GetTargetScope(const char* parameters) {
    std::string value;
    if (!ReadParameter(parameters, "Target", value))
        return eScope_All;
    return GetPortScope(value);
}

// False only when "TargetIndex" is absent. A value that is present but not a number gives index 0
// and still returns true.
bool TNexusWorkbenchCommandsExecutor::GetTargetIndex(const char* parameters, int32_t& index) {
    std::string value;
    if (!ReadParameter(parameters, "TargetIndex", value))
        return false;
    if (!rtl::TryStrToInt(value, index))
        index = 0;
    return true;
}

// The show/hide request acts on the very link whose instrument index was posted, whatever the view
// shows.
void TNexusWorkbenchCommandsExecutor::CommandWindowProc(vcl::TMessage& message, bool& handled) {
    // Any other message is left unhandled.
    if (message.Msg != kShowInstrumentMessage)
        return;
    // The message is marked handled even when one of the checks below then drops it.
    handled = true;
    // Only the low bytes count: a WParam of 0x1203 names instrument index 3. An LParam request of
    // 0 shows and 1 hides; any other request is ignored.
    const int32_t index = static_cast<int32_t>(message.WParam & 0xFF);
    const int32_t request = static_cast<int32_t>(message.LParam & 0xFF);
    if (request != 0 && request != 1)
        return;
    const auto link = FindSoftDeviceLinkByIndex(index);
    const auto device = DeviceOf(link.get());
    const auto workspace = NexusWorkspace;
    if (!device || !workspace)
        return;
    int32_t action = eAction_None;
    std::string parameter;
    // A device with "ShowViewer" is shown or hidden. Failing that, a device with "CustomAction"
    // gets the request as the text "0" or "1". A device with neither is ignored.
    if (HasProperty(device.get(), "ShowViewer")) {
        action = request == 0 ? eAction_ShowViewer : eAction_HideViewer;
    } else if (HasProperty(device.get(), "CustomAction")) {
        action = eAction_CustomAction;
        // One character: assigning a literal draws GCC 12's false -Wstringop-overflow.
        parameter.assign(1, request == 0 ? '0' : '1');
    }
    if (action == eAction_None)
        return;
    // The action runs inside an update bracket on the workspace.
    TUpdateBracket update(workspace.get());
    PerformSoftDeviceAction(link.get(), action, parameter);
}

// Walks every port that has a JTAG port, and the soft devices of each in order. The first device
// whose instrument part info reports the index wins, and nil comes back when none does.
rtl::ComPtr<IDeviceLink_Soft> TNexusWorkbenchCommandsExecutor::FindSoftDeviceLinkByIndex(int32_t index) {
    const auto workspace = NexusWorkspace;
    const int32_t portCount = PortCountOf(workspace.get());
    for (int32_t p = 0; p < portCount; ++p) {
        const auto port = PortAt(workspace.get(), p);
        if (!port || !JtagPortOf(port.get()))
            continue;
        const int32_t count = SoftDeviceCountOf(port.get());
        for (int32_t i = 0; i < count; ++i) {
            const auto link = SoftDeviceAt(port.get(), i);
            const auto info = PartInfoOf(DeviceOf(link.get()).get()).As<IInstrumentPartInfo>();
            int32_t instrumentIndex = -1;
            if (info)
                rtl::CheckResult(info->GetIndex(instrumentIndex));
            if (info && instrumentIndex == index)
                return link.As<IDeviceLink_Soft>();
        }
    }
    return nullptr;
}

// Only the soft, hard and board targets resolve; any other target gives nil.
rtl::ComPtr<IDeviceLink_Internal> TNexusWorkbenchCommandsExecutor::ResolveTargetLink(const char* parameters,
                                                                                     int32_t target) {
    TItemKind kind;
    switch (target) {
    case eTarget_SoftDevice:
        kind = TItemKind::Soft;
        break;
    case eTarget_HardDevice:
        kind = TItemKind::Hard;
        break;
    case eTarget_BoardDevice:
        kind = TItemKind::Board;
        break;
    default:
        return nullptr;
    }
    std::string indexText;
    // Without an "Index" parameter, the view's current item is used.
    if (!ReadParameter(parameters, "Index", indexText))
        return GetCurrentItem(kind).As<IDeviceLink_Internal>();
    // An index that is no number names no device; it never falls back to the current one.
    int32_t index = 0;
    if (!rtl::TryStrToInt(indexText, index))
        return nullptr;
    // Example: "3" names the third item, at position 2. "0" or a negative number fall back to the
    // current item, and "x" gives nil.
    if (index < 1)
        return GetCurrentItem(kind).As<IDeviceLink_Internal>();
    return GetItem(kind, index - 1).As<IDeviceLink_Internal>();
}

rtl::ComPtr<INexusPort_Internal> TNexusWorkbenchCommandsExecutor::FindVirtualPort() {
    // With a view set, only the view's ports are searched, and nil is returned without looking at
    // the workspace.
    if (DevicesView) {
        const int32_t count = DevicesView->GetPortCount();
        for (int32_t i = 0; i < count; ++i) {
            const auto port = DevicesView->GetPort(i).As<INexusPort_Internal>();
            if (port && port->GetPortKind() == kPortKindVirtual)
                return port;
        }
        return nullptr;
    }
    const auto workspace = NexusWorkspace;
    const int32_t count = PortCountOf(workspace.get());
    for (int32_t i = 0; i < count; ++i) {
        const auto port = PortAt(workspace.get(), i);
        if (port && port->GetPortKind() == kPortKindVirtual)
            return port;
    }
    return nullptr;
}

int32_t TNexusWorkbenchCommandsExecutor::GetItemCount(TItemKind kind) {
    // The view's counts are used when a view is set. Otherwise the workspace's counts are used,
    // and 0 when there is no workspace.
    if (DevicesView) {
        switch (kind) {
        case TItemKind::Board:
            return DevicesView->GetBoardCount();
        case TItemKind::Hard:
            return DevicesView->GetHardDeviceCount();
        case TItemKind::Soft:
            return DevicesView->GetSoftDeviceCount();
        }
    }
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return 0;
    switch (kind) {
    case TItemKind::Board:
        return workspace->GetBoardCount();
    case TItemKind::Hard:
        return workspace->GetHardDeviceCount();
    case TItemKind::Soft:
        return workspace->GetSoftDeviceCount();
    }
    return 0;
}

rtl::ComPtr<IDeviceLink> TNexusWorkbenchCommandsExecutor::GetItem(TItemKind kind, int32_t index) {
    // Follows the same source rule as GetItemCount, so an index must be read against the count
    // from the same source.
    if (DevicesView) {
        switch (kind) {
        case TItemKind::Board:
            return DevicesView->GetBoard(index);
        case TItemKind::Hard:
            return DevicesView->GetHardDevice(index);
        case TItemKind::Soft:
            return DevicesView->GetSoftDevice(index);
        }
    }
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return nullptr;
    switch (kind) {
    case TItemKind::Board:
        return workspace->GetBoard(index);
    case TItemKind::Hard:
        return workspace->GetHardDevice(index);
    case TItemKind::Soft:
        return workspace->GetSoftDevice(index);
    }
    return nullptr;
}

rtl::ComPtr<IDeviceLink> TNexusWorkbenchCommandsExecutor::GetCurrentItem(TItemKind kind) {
    // The current item exists only through a view. Without one there is none, so ResolveTargetLink
    // then gives nil when no index is given.
    if (!DevicesView)
        return nullptr;
    switch (kind) {
    case TItemKind::Board:
        return DevicesView->GetCurrentBoard();
    case TItemKind::Hard:
        return DevicesView->GetCurrentHardDevice();
    case TItemKind::Soft:
        return DevicesView->GetCurrentSoftDevice();
    }
    return nullptr;
}

} // namespace gorvik
