// The three instrument racks: host panels that dock the instrument views of the soft devices
// (TInstrumentHolderForm), the board controllers (TTreskelDeviceHolderForm) and the hard devices
// (TPhysicalDeviceHolderForm), one rack panel per shown instrument.
#pragma once

#include "RTL/RT_ServerImplementation_Views.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

namespace gorvik {

// The rack of the soft devices, and the base of the other two racks. Made with the application as
// owner; the module shows each rack in a host panel view of its own.
class TInstrumentHolderForm : public TServerPanelForm {
public:
    explicit TInstrumentHolderForm(vcl::TComponent* owner);
    ~TInstrumentHolderForm() override;

    // The module's idle tick: the instrument view of every visible rack panel gets a workspace
    // notification with code 3.
    void ProcessIdle();
    // Every notification the module receives: workspace codes other than 1 and 2 rebuild the rack
    // from the devices of its kind, code 11 lays it out again; every instrument view of the rack
    // gets the notification too.
    void HandleNotification(rtl::IInterface* notification);
    // Adds a rack panel for the link's instrument view when the link has a device with a view that
    // the rack does not show yet; in every case makes the rack's host panel visible.
    void ShowInstrument(IDeviceLink* link);
    // Removes the rack panel of the link's instrument view, closing the view; hides the rack's host
    // panel when no panel remains. Nothing for a device without a panel.
    void HideInstrument(IDeviceLink* link);
};

// The rack of the board controllers.
class TTreskelDeviceHolderForm : public TInstrumentHolderForm {
public:
    explicit TTreskelDeviceHolderForm(vcl::TComponent* owner);
    ~TTreskelDeviceHolderForm() override;
};

// The rack of the hard devices.
class TPhysicalDeviceHolderForm : public TInstrumentHolderForm {
public:
    explicit TPhysicalDeviceHolderForm(vcl::TComponent* owner);
    ~TPhysicalDeviceHolderForm() override;
};

} // namespace gorvik
