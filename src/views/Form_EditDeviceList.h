// The editor of the virtual port's physical device list.
#pragma once

#include "RTL/Rt_forms.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "grid/Forward.h"
#include "rtl/Classes.h"

#include <string>

namespace gorvik {

class TXPExtPanel;
class TXPBitBtn;

// Shows the modal dialog "Design Workspace - Physical Device List" on a copy of the device names.
// OK puts the edited names back into the list in their new order and returns true; Cancel returns
// false and leaves the list as it was.
bool EditPhysicalDeviceList(rtl::TStrings& names);

// The dialog: one row per device name with the part's catalogue data; devices are added, changed,
// removed and reordered through the JTAG device library's chooser.
class TEditDeviceListForm : public TServerDialog {
public:
    // The dialog on a copy of the names; the grid is filled by FillGrid.
    TEditDeviceListForm(vcl::TComponent* owner, const rtl::TStrings& names);
    ~TEditDeviceListForm() override;

    // The working list: the names given, and after CollectNames the names of the grid.
    rtl::TStringList DeviceNames;

    // The row shows the name as its device and the part's catalogue data; a name the library does
    // not know leaves the catalogue columns empty.
    void FillRow(const std::string& name, grid::TdxTreeListNode* row);
    // One row per working name, in order; then the buttons.
    void FillGrid();
    // The working list becomes the device names of the rows, top to bottom.
    void CollectNames();
    // Add always; Edit and Remove with a focused row; Move Up and Move Down when the focused row
    // can go that way.
    void UpdateButtons();
    // The library's chooser from `name` in the mode given ("Mode=Add", "Mode=Choose"); `name`
    // takes the answer, and the choice counts when it is not empty. Raises when the library is
    // not there.
    bool ChooseDevice(std::string& name, const std::string& mode);

    // The actions; each ends with the buttons updated, also when it fails.
    void AddDevice();
    void EditDevice();
    void RemoveDevice();
    void MoveUp();
    void MoveDown();

    // The controls' handlers.
    void Button_AddClick(vcl::TObject* sender);
    void Button_RemoveClick(vcl::TObject* sender);
    void Button_EditClick(vcl::TObject* sender);
    void Button_MoveUpClick(vcl::TObject* sender);
    void Button_MoveDownClick(vcl::TObject* sender);
    void MainGridDblClick(vcl::TObject* sender);
    void MainGridKeyDown(vcl::TObject* sender, os::WORD& key, vcl::TShiftState shift);
    void MainGridMouseDown(vcl::TObject* sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);

    grid::TdxTreeList* MainGrid = nullptr;
    grid::TdxTreeListColumn* Column_Vendor = nullptr;
    grid::TdxTreeListColumn* Column_Family = nullptr;
    grid::TdxTreeListColumn* Column_Device = nullptr;
    grid::TdxTreeListColumn* Column_Package = nullptr;
    grid::TdxTreeListColumn* Column_Speed = nullptr;
    grid::TdxTreeListColumn* Column_Temperature = nullptr;
    grid::TdxTreeListColumn* Column_IdCode = nullptr;
    TXPExtPanel* Panel_Button = nullptr;
    TXPBitBtn* Button_Add = nullptr;
    TXPBitBtn* Button_Remove = nullptr;
    TXPBitBtn* Button_Edit = nullptr;
    TXPBitBtn* Button_MoveUp = nullptr;
    TXPBitBtn* Button_MoveDown = nullptr;
    TXPBitBtn* Button_OK = nullptr;
    TXPBitBtn* Button_Cancel = nullptr;

private:
    // The focused row's device name; empty without a focused row.
    std::string FocusedName() const;
};

} // namespace gorvik
