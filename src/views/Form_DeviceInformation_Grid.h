// What the two device grids of the Devices view share (the chain device list and the physical
// device list editor): the grid with its catalogue columns, the button panel under it, and the
// catalogue data of a part written into a row.
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "grid/Forward.h"
#include "rtl/Interfaces.h"
#include "vcl/Classes_Components.h"
#include "vcl/Controls.h"

#include <cstdint>
#include <span>
#include <string>

namespace gorvik {

class TXPExtPanel;
class TXPBitBtn;

// The grid's columns by their index in the rows' texts.
enum TDeviceGridColumn : int {
    dgcVendor,
    dgcFamily,
    dgcDevice,
    dgcPackage,
    dgcSpeed,
    dgcTemperature,
    dgcIdCode,
    dgcDeviceId, // the chain list's hidden column
};

// How the grid is set up beyond its columns.
struct TDeviceGridLook {
    bool ShowBands = false;
    bool ShowRoot = true;
};

// Reads the grid "MainGrid" of the form: aligned to the client area, borderless and flat, one band
// "User Specified", row selection, sizing and moving of columns, automatic widths, search and copy,
// and the catalogue columns in order, as many as `columns` holds (the chain list has the hidden
// DeviceId column too). The ID code column is shaded 12 darker than the grid.
grid::TdxTreeList* ReadDeviceGrid(vcl::TReader& reader, vcl::TWinControl* form, const TDeviceGridLook& look,
                                  std::span<grid::TdxTreeListColumn**> columns);
// Reads the gradient panel "Panel_Button", 39 pixels high at the bottom of the form.
TXPExtPanel* ReadButtonPanel(vcl::TReader& reader, vcl::TWinControl* form);
// Reads a 75 x 25 button of the panel; a button placed from the right keeps to the right edge.
enum class TButtonSide { Left, Right };
TXPBitBtn* ReadPanelButton(vcl::TReader& reader, vcl::TComponent* owner, TXPExtPanel* panel, const std::string& name,
                           const std::string& caption, TButtonSide side, int slot);

// "$" and the id as 8 upper-case hexadecimal digits.
std::string DeviceIdCodeText(uint32_t id);
// The library's catalogue data of the part; nil without library or for a name it does not know.
rtl::ComPtr<IDeviceInformation> FindDeviceInformation(IDeviceManager* manager, const std::string& name);
// Vendor, Family, Package, Speed Grade, Temperature Grade and ID Code of the row from the catalogue
// data; a failing call of the library raises.
void FillCatalogueColumns(grid::TdxTreeListNode* row, IDeviceInformation* information);

// The grid's update for the life of the scope: nothing is painted or sorted until it ends.
class TGridUpdate {
public:
    explicit TGridUpdate(grid::TCustomdxTreeList* grid);
    ~TGridUpdate();
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    grid::TCustomdxTreeList* FGrid;
};

} // namespace gorvik
