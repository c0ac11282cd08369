// The modal dialog "Device List": the devices found on a set of JTAG chains of one kind.
#pragma once

#include "RTL/Rt_forms.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "grid/Forward.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gorvik {

class TXPExtPanel;
class TXPBitBtn;

// The chain kinds LoadChains takes.
inline constexpr int32_t kBoardChainKind = 0;
inline constexpr int32_t kHardChainKind = 1;
inline constexpr int32_t kSoftChainKind = 2;

// Made by its caller, filled with LoadChains, shown modally and freed by the caller.
class TDeviceListForm : public TServerDialog {
public:
    // The dialog, empty: "Device List" with its grid and a "Close" button.
    explicit TDeviceListForm(vcl::TComponent* owner);
    ~TDeviceListForm() override;

    // One group of rows per chain (the chain's JTAG port, then one row per device: vendor, family,
    // device, package, grades and the ID code as "$" and hexadecimal digits); the title tells the
    // kind (0 board chain, 1 hard chain, 2 soft chain) and the device count. The caller passes
    // only chains that hold a device. Raises rtl::EArgumentException for another kind, leaving the
    // dialog as it was; a failing call of the library raises with the grid's update ended.
    void LoadChains(const std::vector<rtl::ComPtr<IJTagChannel>>& chains, int32_t kind);

    // A double click on a device row shows that device's own window; chain rows do nothing.
    void MainGridDblClick(vcl::TObject* sender);
    // The library's window of the named device; nothing when the library does not know the name.
    // The device object goes back to the library also when showing fails.
    void ShowDevice(const std::string& deviceName);

    grid::TdxTreeList* MainGrid = nullptr;
    grid::TdxTreeListColumn* Column_Vendor = nullptr;
    grid::TdxTreeListColumn* Column_Family = nullptr;
    grid::TdxTreeListColumn* Column_Device = nullptr;
    grid::TdxTreeListColumn* Column_Package = nullptr;
    grid::TdxTreeListColumn* Column_Speed = nullptr;
    grid::TdxTreeListColumn* Column_Temperature = nullptr;
    grid::TdxTreeListColumn* Column_IdCode = nullptr;
    // Hidden: the library's name of the part, which a double click asks the library for.
    grid::TdxTreeListColumn* Column_DeviceId = nullptr;
    TXPExtPanel* Panel_Button = nullptr;
    TXPBitBtn* Button_OK = nullptr;

private:
    void AddChainRows(IJTagChannel* chain, IDeviceManager* manager);
    void FillDeviceRow(grid::TdxTreeListNode* row, IJTagDevice* device, IDeviceManager* manager);
};

} // namespace gorvik
