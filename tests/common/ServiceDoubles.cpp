// The recording doubles of ServiceDoubles.h: the definitions of the Devices view's forms and
// dialogs that the workbench's test programs link, and the firmware upkeep they hand the workspace.
#include "common/ServiceDoubles.h"

#include "RTL/RT_Parameters.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "rtl/SysUtils.h"
#include "views/Form_DeviceInformation.h"
#include "views/Form_EditDeviceList.h"
#include "views/Form_FlowSummary.h"
#include "views/Form_InstallUSBDriver.h"
#include "views/Form_InstrumentHolder.h"
#include "views/Form_NexusWorkbench.h"

#include <stdexcept>

namespace workbenchtest {

namespace {

// The doubles that TScopedServiceDoubles puts in place. Every double reads its answers from them
// and records into them.
TServiceDoubles* gCurrent = nullptr;

// Any double called outside a TScopedServiceDoubles scope throws here, instead of reaching a null
// pointer.
TServiceDoubles& Current() {
    if (!gCurrent)
        throw std::logic_error("a service double was called without TScopedServiceDoubles in place");
    return *gCurrent;
}

// Goes through Current, so recording outside a scope throws too.
void Record(std::string call) { Current().Calls.push_back(std::move(call)); }

std::string Narrow(const std::u16string& text) { return rtl::Utf16ToUtf8(text); }

// A null link is recorded as "nil". A failing GetDeviceName goes through CheckResult instead of
// recording an empty name.
std::string DeviceNameOf(gorvik::IDeviceLink* link) {
    if (!link)
        return "nil";
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return Narrow(name);
}

// "Nexus 5", "System 15" or "other".
std::string Describe(rtl::IInterface* notification) {
    // The Nexus interface is tried first, so an object that supports both is described as "Nexus".
    const rtl::ComPtr<rtl::IInterface> object(notification);
    int32_t code = 0;
    if (const auto nexus = object.As<gorvik::INexusNotification>()) {
        rtl::CheckResult(nexus->GetCode(code));
        return "Nexus " + std::to_string(code);
    }
    if (const auto system = object.As<gorvik::ISystemNotification>()) {
        rtl::CheckResult(system->GetCode(code));
        return "System " + std::to_string(code);
    }
    return "other";
}

// An index outside the list answers null instead of failing. With three items, index -1 and index
// 3 both give null.
template <class T>
rtl::ComPtr<T> At(const std::vector<rtl::ComPtr<T>>& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

// The class each rack was made as. A derived rack's constructor runs after the base's, so it
// renames the rack and replaces the base's creation line.
std::map<const gorvik::TInstrumentHolderForm*, std::string> gRackNames;

// Runs in the derived constructor, after the base constructor has appended
// "TInstrumentHolderForm.Create" as the last call. Overwriting that entry leaves one creation line
// per rack, e.g. "TPhysicalDeviceHolderForm.Create".
void RenameRack(const gorvik::TInstrumentHolderForm* rack, const std::string& name) {
    gRackNames[rack] = name;
    Current().Calls.back() = name + ".Create";
}

// A rack missing from the map is named by its base class.
std::string RackName(const gorvik::TInstrumentHolderForm* rack) {
    const auto found = gRackNames.find(rack);
    return found == gRackNames.end() ? std::string("TInstrumentHolderForm") : found->second;
}

} // namespace

namespace {

// Answers from the doubles in place, by unique id; every call is recorded under the name of the
// plug-in's update manager.
class TFirmwareUpdatesDouble final : public gorvik::IFirmwareUpdates {
public:
    // Records on creation, so MakeFirmwareUpdatesDouble must be called while doubles are in place;
    // otherwise Current throws.
    TFirmwareUpdatesDouble() { Record("TFirmwareUpdateManager.Create"); }
    // Checks gCurrent directly, so a double that outlives the scope is destroyed without throwing
    // and without recording.
    ~TFirmwareUpdatesDouble() override {
        if (gCurrent)
            Record("TFirmwareUpdateManager.Destroy");
    }
    TFirmwareUpdatesDouble(const TFirmwareUpdatesDouble&) = delete;
    TFirmwareUpdatesDouble& operator=(const TFirmwareUpdatesDouble&) = delete;

    void Start() override { Record("TFirmwareUpdateManager.Start"); }
    void CheckBoards() override { Record("TFirmwareUpdateManager.CheckBoards"); }
    void ApplyPreferences() override { Record("TFirmwareUpdateManager.ApplyPreferences"); }
    // An id reports an update only when the test has put it in BoardsWithUpdate.
    bool IsUpdateAvailable(const std::string& uniqueId) override {
        Record("TFirmwareUpdateManager.IsUpdateAvailable " + uniqueId);
        return Current().BoardsWithUpdate.count(uniqueId) != 0;
    }
    bool IsInUpdateMode(gorvik::INexusDevice* board) override {
        Record("TFirmwareUpdateManager.IsInUpdateMode");
        return Current().BoardsInUpdateMode.count(board) != 0;
    }
    void ProgramFirmware(const std::string& uniqueId) override {
        Record("TFirmwareUpdateManager.ProgramFirmware " + uniqueId);
    }
    // Without an entry for the id, the answer is true. SetAutoUpdateCheck stores an entry, so a
    // later read answers what was set.
    bool GetAutoUpdateCheck(const std::string& uniqueId) override {
        Record("TFirmwareUpdateManager.GetAutoUpdateCheck " + uniqueId);
        const auto found = Current().AutoUpdateChecks.find(uniqueId);
        return found == Current().AutoUpdateChecks.end() || found->second;
    }
    void SetAutoUpdateCheck(const std::string& uniqueId, bool check) override {
        Record("TFirmwareUpdateManager.SetAutoUpdateCheck " + uniqueId + (check ? " true" : " false"));
        Current().AutoUpdateChecks[uniqueId] = check;
    }
    bool CanUpdateBoard(const std::string& uniqueId) override {
        Record("TFirmwareUpdateManager.CanUpdateBoard " + uniqueId);
        return Current().UpdatableBoards.count(uniqueId) != 0;
    }
    // Recorded as "GetBoardUniqueId", not under the update manager's name. A board with no id in
    // BoardUniqueIds answers "".
    std::string UniqueIdOf(gorvik::INexusDevice* board) override {
        Record("GetBoardUniqueId");
        const auto found = Current().BoardUniqueIds.find(board);
        return found == Current().BoardUniqueIds.end() ? std::string() : found->second;
    }
};

} // namespace

std::unique_ptr<gorvik::IFirmwareUpdates> MakeFirmwareUpdatesDouble() {
    return std::make_unique<TFirmwareUpdatesDouble>();
}

// Only one set of doubles may be in place at a time; nesting a second scope throws before anything
// is replaced.
TScopedServiceDoubles::TScopedServiceDoubles(TServiceDoubles& doubles) {
    if (gCurrent)
        throw std::logic_error("service doubles are in place already");
    gCurrent = &doubles;
}

// After this, each destructor that checks gCurrent skips recording, and any other call to a double
// throws.
TScopedServiceDoubles::~TScopedServiceDoubles() { gCurrent = nullptr; }

void RecordServiceCall(std::string call) { Record(std::move(call)); }

} // namespace workbenchtest

namespace gorvik {

using workbenchtest::Current;
using workbenchtest::Record;

// ---- Results summary, driver prompt, device list editor --------------------------------------------

void ShowResultsSummary(const TFlowSummaryList& summaries) {
    // Names every summary in one call line, e.g. "ShowResultsSummary [A] [B]". The summaries are
    // also copied, so a test can check their titles, report file names and key/value lines after
    // the originals are gone.
    std::string call = "ShowResultsSummary";
    std::vector<workbenchtest::TShownSummary> shown;
    for (const TNamedFlowSummary& entry : summaries) {
        call += " [" + entry.Name + "]";
        workbenchtest::TShownSummary copy{
            entry.Name, entry.Summary->Title, entry.Summary->ReportFileName, {}};
        for (int32_t i = 0; i < entry.Summary->GetCount(); ++i)
            copy.Lines.emplace_back(entry.Summary->GetKey(i), entry.Summary->GetValue(i));
        shown.push_back(std::move(copy));
    }
    // Each call adds one list to ShownSummaries, even when no summaries were passed.
    Record(call);
    Current().ShownSummaries.push_back(std::move(shown));
}

// Records the value the caller passed in, then overwrites it with the answer the test set.
void CheckUSBJTAGDriver(bool& checkAgain) {
    Record(std::string("CheckUSBJTAGDriver ") + (checkAgain ? "true" : "false"));
    checkAgain = Current().CheckUSBDriverAgain;
}

// The call line lists the names as they came in. When the test declines, the list stays as it was
// and the answer is false. When it accepts, the list is replaced by EditedDeviceNames.
bool EditPhysicalDeviceList(rtl::TStrings& names) {
    std::string call = "EditPhysicalDeviceList";
    for (int i = 0; i < names.GetCount(); ++i)
        call += ' ' + names.Get(i);
    Record(call);
    if (!Current().DeviceListAccepted)
        return false;
    names.Clear();
    for (const std::string& name : Current().EditedDeviceNames)
        names.Add(name);
    return true;
}

// ---- Chain device list dialog ----------------------------------------------------------------------

TDeviceListForm::TDeviceListForm(vcl::TComponent* owner) : TServerDialog(owner, [](vcl::TReader&) {}) {
    // The callback given for reading the form does nothing with its reader.
    Record("TDeviceListForm.Create");
}

TDeviceListForm::~TDeviceListForm() {
    if (workbenchtest::gCurrent)
        Record("TDeviceListForm.Destroy");
}

// Only the kind and the number of chains are recorded, e.g. "TDeviceListForm.LoadChains 2 3"; the
// chains themselves are not looked at.
void TDeviceListForm::LoadChains(const std::vector<rtl::ComPtr<IJTagChannel>>& chains, int32_t kind) {
    Record("TDeviceListForm.LoadChains " + std::to_string(kind) + " " + std::to_string(chains.size()));
}

// ---- Instrument racks ------------------------------------------------------------------------------

TInstrumentHolderForm::TInstrumentHolderForm(vcl::TComponent* owner) : TServerPanelForm(owner) {
    // As with the other forms here, the reading callback ignores its reader.
    ReadFormResource([](vcl::TReader&) {});
    // Sets the base name first; a derived constructor replaces it through RenameRack.
    workbenchtest::gRackNames[this] = "TInstrumentHolderForm";
    Record("TInstrumentHolderForm.Create");
}

// The name is read before it is erased, so a derived rack records its own class, e.g.
// "TTreskelDeviceHolderForm.Destroy". The entry is erased even outside a scope, so a later object
// at the same address does not inherit the name.
TInstrumentHolderForm::~TInstrumentHolderForm() {
    const std::string name = workbenchtest::RackName(this);
    workbenchtest::gRackNames.erase(this);
    if (workbenchtest::gCurrent)
        Record(name + ".Destroy");
}

void TInstrumentHolderForm::ProcessIdle() {
    Record(workbenchtest::RackName(this) + ".ProcessIdle");
}

void TInstrumentHolderForm::HandleNotification(rtl::IInterface* notification) {
    Record(workbenchtest::RackName(this) + ".HandleNotification " + workbenchtest::Describe(notification));
}

void TInstrumentHolderForm::ShowInstrument(IDeviceLink* link) {
    Record(workbenchtest::RackName(this) + ".ShowInstrument " + workbenchtest::DeviceNameOf(link));
}

void TInstrumentHolderForm::HideInstrument(IDeviceLink* link) {
    Record(workbenchtest::RackName(this) + ".HideInstrument " + workbenchtest::DeviceNameOf(link));
}

TTreskelDeviceHolderForm::TTreskelDeviceHolderForm(vcl::TComponent* owner) : TInstrumentHolderForm(owner) {
    workbenchtest::RenameRack(this, "TTreskelDeviceHolderForm");
}

TTreskelDeviceHolderForm::~TTreskelDeviceHolderForm() = default;

TPhysicalDeviceHolderForm::TPhysicalDeviceHolderForm(vcl::TComponent* owner) : TInstrumentHolderForm(owner) {
    workbenchtest::RenameRack(this, "TPhysicalDeviceHolderForm");
}

TPhysicalDeviceHolderForm::~TPhysicalDeviceHolderForm() = default;

// ---- Devices view form -----------------------------------------------------------------------------

TNexusWorkbenchForm::TNexusWorkbenchForm(vcl::TComponent* owner, IServerDocument*) : TServerEditorForm(owner) {
    ReadFormResource([](vcl::TReader&) {});
    Record("TNexusWorkbenchForm.Create");
}

// This form makes no state.
void TNexusWorkbenchForm::TStateDeleter::operator()(TNexusWorkbenchFormState*) const noexcept {}

TNexusWorkbenchForm::~TNexusWorkbenchForm() {
    if (workbenchtest::gCurrent)
        Record("TNexusWorkbenchForm.Destroy");
}

void TNexusWorkbenchForm::SetPortParameters(const std::string& parameters) {
    Record("TNexusWorkbenchForm.SetPortParameters " + parameters);
}

void TNexusWorkbenchForm::HandleNotification(rtl::IInterface* notification) {
    Record("TNexusWorkbenchForm.HandleNotification " + workbenchtest::Describe(notification));
}

// The counts come from the sizes of the doubles' lists, and the matching getters index the same
// lists through At, so an index the count allows never answers null.
int32_t TNexusWorkbenchForm::GetPortCount() { return static_cast<int32_t>(Current().ShownPorts.size()); }
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetPort(int32_t index) {
    return workbenchtest::At(Current().ShownPorts, index);
}
int32_t TNexusWorkbenchForm::GetBoardCount() { return static_cast<int32_t>(Current().Boards.size()); }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetBoard(int32_t index) {
    return workbenchtest::At(Current().Boards, index);
}
int32_t TNexusWorkbenchForm::GetHardDeviceCount() { return static_cast<int32_t>(Current().HardDevices.size()); }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetHardDevice(int32_t index) {
    return workbenchtest::At(Current().HardDevices, index);
}
int32_t TNexusWorkbenchForm::GetSoftDeviceCount() { return static_cast<int32_t>(Current().SoftDevices.size()); }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetSoftDevice(int32_t index) {
    return workbenchtest::At(Current().SoftDevices, index);
}
// These answer whatever the test set, null included.
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetCurrentPort() { return Current().CurrentPort; }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentBoard() { return Current().CurrentBoard; }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentHardDevice() { return Current().CurrentHardDevice; }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentSoftDevice() { return Current().CurrentSoftDevice; }
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetPopupPort() { return Current().PopupPort; }

void TNexusWorkbenchForm::SetVisiblePort(const char* parameters) {
    // A null parameter is recorded as empty text, so the call line ends with a space.
    Record(std::string("TNexusWorkbenchForm.SetVisiblePort ") + (parameters ? parameters : ""));
}

void TNexusWorkbenchForm::GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled,
                                               rtl::BOOL32&, rtl::BOOL32&, char*, int32_t, uint8_t&) {
    Record("TNexusWorkbenchForm.GetVisiblePortsState");
    enabled = rtl::ToBool32(Current().VisiblePortsEnabled);
    // A negative size is treated as 0, so nothing is written into the buffer. Only enabled and the
    // _ListItems_ and _Value_ parameters are filled; the other out-arguments stay as the caller
    // left them.
    const size_t size = parametersSize > 0 ? static_cast<size_t>(parametersSize) : 0;
    SetParameterValueInBuffer(parameters, size, "_ListItems_", Current().VisiblePortChoices);
    SetParameterValueInBuffer(parameters, size, "_Value_", Current().VisiblePort);
}

void TNexusWorkbenchForm::SaveConfiguration() { Record("TNexusWorkbenchForm.SaveConfiguration"); }

} // namespace gorvik
