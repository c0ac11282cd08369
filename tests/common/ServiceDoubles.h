// Recording doubles of the Devices view's forms and dialogs and of the firmware update check, whose
// calls the workbench's tests look at instead of running them (the forms have tests of their own): a
// test program that links gorvik_test_servicedoubles gets the forms' definitions, and hands the
// workspace the firmware double through its parts (MakeFirmwareUpdatesDouble). Each double records
// its call as one line in Calls of the TServiceDoubles in place (a TScopedServiceDoubles makes one
// current), in order, so tests compare call sequences; answers come from its public fields. A
// double called while none is in place raises (a destructor then records nothing).
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace gorvik {
class IFirmwareUpdates;
}

namespace workbenchtest {

// One summary as the results summary dialog was given it.
struct TShownSummary {
    std::string Name;
    std::string Title;
    std::string ReportFileName;
    std::vector<std::pair<std::string, std::string>> Lines; // key, value
};

struct TServiceDoubles {
    // "ShowResultsSummary [Compile] [Errors]", "TPhysicalDeviceHolderForm.ShowInstrument KL3S400", ...
    std::vector<std::string> Calls;

    // ShowResultsSummary: every list it was given, copied while the caller still held it.
    std::vector<std::vector<TShownSummary>> ShownSummaries;
    // CheckUSBJTAGDriver: the state of the dialog's box that it stores.
    bool CheckUSBDriverAgain = true;
    // EditPhysicalDeviceList: OK (the names below go back) or Cancel.
    bool DeviceListAccepted = false;
    std::vector<std::string> EditedDeviceNames;
    // The firmware double, recording as "TFirmwareUpdateManager.<operation>" and "GetBoardUniqueId":
    // answers from these: boards and their unique ids by identity (any other device has none),
    // then what is known of each unique id.
    std::map<const gorvik::INexusDevice*, std::string> BoardUniqueIds; // UniqueIdOf
    std::set<std::string> BoardsWithUpdate; // IsUpdateAvailable
    std::set<std::string> UpdatableBoards; // CanUpdateBoard
    std::set<const gorvik::INexusDevice*> BoardsInUpdateMode; // IsInUpdateMode
    std::map<std::string, bool> AutoUpdateChecks; // true when absent; SetAutoUpdateCheck writes here
    // TNexusWorkbenchForm: the shown ports and devices, the current ones and the popup port.
    std::vector<rtl::ComPtr<gorvik::INexusPort>> ShownPorts;
    std::vector<rtl::ComPtr<gorvik::IDeviceLink>> Boards;
    std::vector<rtl::ComPtr<gorvik::IDeviceLink>> HardDevices;
    std::vector<rtl::ComPtr<gorvik::IDeviceLink>> SoftDevices;
    rtl::ComPtr<gorvik::INexusPort> CurrentPort;
    rtl::ComPtr<gorvik::IDeviceLink> CurrentBoard;
    rtl::ComPtr<gorvik::IDeviceLink> CurrentHardDevice;
    rtl::ComPtr<gorvik::IDeviceLink> CurrentSoftDevice;
    rtl::ComPtr<gorvik::INexusPort> PopupPort;
    // TNexusWorkbenchForm.GetVisiblePortsState: "_ListItems_" and "_Value_", and whether enabled.
    std::string VisiblePortChoices;
    std::string VisiblePort;
    bool VisiblePortsEnabled = true;
};

// Makes the doubles record into `doubles` for the life of the guard; guards do not nest.
class TScopedServiceDoubles {
public:
    explicit TScopedServiceDoubles(TServiceDoubles& doubles);
    ~TScopedServiceDoubles();
    TScopedServiceDoubles(const TScopedServiceDoubles&) = delete;
    TScopedServiceDoubles& operator=(const TScopedServiceDoubles&) = delete;
};

// The firmware upkeep for TNexusWorkbenchParts::MakeFirmwareUpdates: records into the doubles in
// place and answers from them.
std::unique_ptr<gorvik::IFirmwareUpdates> MakeFirmwareUpdatesDouble();

// Records a call of a double defined elsewhere into the doubles in place.
void RecordServiceCall(std::string call);

} // namespace workbenchtest
