// The chain device list: every device the chain scans of one kind found, grouped by the JTAG port
// of each chain, with the part's catalogue data; a double click opens the library's own window of
// the device. A failing call of the library raises out of the filling with the grid usable.
#include "views/Form_DeviceInformation.h"

#include "RTL/RT_TextHelpers.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "devices/RTL/Rt_BSDLVendorMap.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "grid/dxTL.h"
#include "rtl/SysUtils.h"
#include "views/Form_DeviceInformation_Grid.h"

#include <array>

namespace gorvik {

namespace {

// Compared with SameText, so this name in any letter case marks a generic device, whose row takes
// its maker from the ID code instead of the catalogue.
constexpr const char* kGenericDeviceName = "GenericDevice";
constexpr const char* kUnknown = "Unknown";
// Indexed by the chain kind, 0 to 2, matching kBoardChainKind, kHardChainKind and kSoftChainKind;
// LoadChains rejects any other kind before indexing.
constexpr std::array<const char*, 3> kChainKindNames = {"Treskel", "Hard-Devices", "Soft-Devices"};

// A failing GetDeviceManager result raises through CheckResult instead of returning an empty
// pointer.
rtl::ComPtr<IDeviceManager> DeviceManager() {
    rtl::ComPtr<IDeviceManager> manager;
    rtl::CheckResult(GetDeviceManager(manager.put()));
    return manager;
}

// For example, 1 gives "One Device", 0 gives "0 Devices" and 3 gives "3 Devices".
std::string FoundText(int32_t count) {
    return count == 1 ? std::string("One Device") : std::to_string(count) + " Devices";
}

// A device object of the library, handed back to it at the end of the scope.
class TLentDevice {
public:
    // If GetDevice fails, CheckResult raises here, the destructor does not run, and nothing is
    // handed back.
    TLentDevice(IDeviceManager* manager, const std::string& name) : FManager(manager) {
        rtl::CheckResult(manager->GetDevice(rtl::Utf8ToUtf16(name), FDevice.put()));
    }
    // ReleaseDevice runs only for a device actually obtained; its result is ignored because a
    // destructor must not raise.
    ~TLentDevice() {
        if (FDevice)
            static_cast<void>(FManager->ReleaseDevice(FDevice.get()));
    }
    // Not copyable, so each device is released exactly once.
    TLentDevice(const TLentDevice&) = delete;
    TLentDevice& operator=(const TLentDevice&) = delete;
    INexusDevice* get() const { return FDevice.get(); }

private:
    // Not owned: the manager must outlive this object, as it does in ShowDevice.
    IDeviceManager* FManager;
    rtl::ComPtr<INexusDevice> FDevice;
};

} // namespace

TDeviceListForm::TDeviceListForm(vcl::TComponent* owner) : TServerDialog(owner) {
    ReadFormResource([this](vcl::TReader& reader) {
        SetName("DeviceListForm");
        SetCaption("Device List");
        SetClientSize(839, 348);
        // Their order must match kColumnDesigns and the dgc column indices, because ReadDeviceGrid
        // fills the fields by position.
        grid::TdxTreeListColumn** columns[] = {&Column_Vendor,  &Column_Family,      &Column_Device,
                                               &Column_Package, &Column_Speed,       &Column_Temperature,
                                               &Column_IdCode,  &Column_DeviceId};
        Panel_Button = ReadButtonPanel(reader, this);
        MainGrid = ReadDeviceGrid(reader, this, TDeviceGridLook{}, columns);
        MainGrid->OnDblClick = [this](vcl::TObject* sender) { MainGridDblClick(sender); };
        // Slot 0 on the right side: the button sits 8 pixels from the panel's right edge.
        Button_OK = ReadPanelButton(reader, this, Panel_Button, "Button_OK", "Close", TButtonSide::Right, 0);
        // Both default and cancel, so Enter and Escape each close the dialog with mrOk.
        Button_OK->SetDefault(true);
        Button_OK->SetCancel(true);
        Button_OK->SetModalResult(vcl::mrOk);
    });
}

TDeviceListForm::~TDeviceListForm() = default;

void TDeviceListForm::LoadChains(const std::vector<rtl::ComPtr<IJTagChannel>>& chains, int32_t kind) {
    // Checked before the grid's update begins, so a bad kind leaves the dialog untouched.
    if (kind < 0 || kind >= static_cast<int32_t>(kChainKindNames.size()))
        throw rtl::EArgumentException("There is no JTAG chain kind " + std::to_string(kind) + ".");
    // EndUpdate runs when this goes out of scope, also when a library call below raises.
    TGridUpdate update(MainGrid);
    int32_t count = 0;
    // A first pass only counts devices for the caption; AddChainRows asks each chain for its count
    // again.
    for (const auto& chain : chains) {
        int32_t devices = 0;
        rtl::CheckResult(chain->GetDeviceCount(devices));
        count += devices;
    }
    SetCaption(std::string("Scanning ") + kChainKindNames[static_cast<size_t>(kind)] + " JTAG Chains - Found " +
               FoundText(count));
    // Only the FPGA chains hold parts with packages and grades.
    for (grid::TdxTreeListColumn* column : {Column_Package, Column_Speed, Column_Temperature})
        column->SetVisible(kind == kHardChainKind);
    // Clearing first makes a repeated LoadChains replace the rows rather than add to them.
    MainGrid->ClearNodes();
    const auto manager = DeviceManager();
    for (const auto& chain : chains)
        AddChainRows(chain.get(), manager.get());
    // Expanded so that the device rows under every chain row are visible at once.
    MainGrid->FullExpand();
}

void TDeviceListForm::AddChainRows(IJTagChannel* chain, IDeviceManager* manager) {
    grid::TdxTreeListNode* chainRow = MainGrid->Add();
    rtl::ComPtr<IJtagPort> port;
    rtl::CheckResult(chain->GetJtagPort(port.put()));
    std::u16string description;
    // With no port, the chain row keeps an empty vendor text.
    if (port)
        rtl::CheckResult(port->GetDescription(description));
    chainRow->SetStrings(dgcVendor, Narrow(description));
    int32_t count = 0;
    rtl::CheckResult(chain->GetDeviceCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IJTagDevice> device;
        rtl::CheckResult(chain->GetDevice(i, device.put()));
        grid::TdxTreeListNode* row = chainRow->AddChild();
        // The child row is added first, so a null device still leaves a blank row under its chain.
        if (device)
            FillDeviceRow(row, device.get(), manager);
    }
}

void TDeviceListForm::FillDeviceRow(grid::TdxTreeListNode* row, IJTagDevice* device, IDeviceManager* manager) {
    uint32_t id = 0;
    rtl::CheckResult(device->GetIdCode(id));
    std::u16string wideName;
    rtl::CheckResult(device->GetName(wideName));
    // An empty name becomes "Unknown", which is then stored in the hidden column and looked up
    // like any other name.
    const std::string name = wideName.empty() ? std::string(kUnknown) : Narrow(wideName);
    row->SetStrings(dgcDeviceId, name);
    const auto information = FindDeviceInformation(manager, name);
    // Without catalogue data the row shows only the hidden name and no visible text.
    if (!information)
        return;
    if (!rtl::SameText(name, kGenericDeviceName)) {
        row->SetStrings(dgcDevice, name);
        FillCatalogueColumns(row, information.get());
        return;
    }
    // A generic device is known only by its ID code: its maker comes from the code itself.
    rtl::ComPtr<IJTagDeviceDescription> description;
    rtl::CheckResult(device->GetDescription(description.put()));
    std::string shownName = name;
    if (description) {
        std::u16string descriptionName;
        rtl::CheckResult(description->GetName(descriptionName));
        shownName = Narrow(descriptionName) + "(BSDL)";
    }
    row->SetStrings(dgcDevice, shownName);
    std::string vendor;
    // Bits 1 to 11 of the IEEE 1149.1 ID code hold the maker's identity; for example, 0x12345679
    // gives 0x33C.
    GetBSDLVendorName(static_cast<int32_t>((id >> 1) & 0x7FF), vendor);
    row->SetStrings(dgcVendor, vendor);
    for (const int column : {dgcFamily, dgcPackage, dgcSpeed, dgcTemperature})
        row->SetStrings(column, kUnknown);
    // Taken from the device's own code, whereas FillCatalogueColumns uses the catalogue's JTAG ID.
    row->SetStrings(dgcIdCode, DeviceIdCodeText(id));
}

void TDeviceListForm::MainGridDblClick(vcl::TObject*) {
    const grid::TdxTreeListNode* row = MainGrid->GetFocusedNode();
    if (!row)
        return;
    // Chain rows have no text in this column, so double-clicking one does nothing.
    const std::string deviceName = row->GetStrings(dgcDeviceId);
    if (!deviceName.empty())
        ShowDevice(deviceName);
}

void TDeviceListForm::ShowDevice(const std::string& deviceName) {
    const auto manager = DeviceManager();
    if (!manager)
        return;
    // The device is handed back at the end of the scope, also when ShowDeviceWindow fails and
    // raises.
    TLentDevice device(manager.get(), deviceName);
    if (device.get())
        rtl::CheckResult(device.get()->ShowDeviceWindow());
}

} // namespace gorvik
