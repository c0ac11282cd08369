// The window of one Devices view: the JTAG ports chosen for the view as port rows with their
// boards, hard devices and soft devices, the connection status line and the Nexus core grid. The
// devices-view document makes one per view and forwards the view's operations to it.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

class TNexusWorkbenchForm : public TServerEditorForm {
public:
    // Made with the application as owner; keeps the document (counted).
    TNexusWorkbenchForm(vcl::TComponent* owner, IServerDocument* document);
    ~TNexusWorkbenchForm() override;

    // Applies "PortID" and "Description": "ALL" shows every connected port, "VIRTUALPORT" the
    // virtual port, another id that port.
    void SetPortParameters(const std::string& parameters);
    // The view's notifications: begin and end update, live state, port rebuild, the chains of one
    // port, project links, a changed hard link and the host's system notifications.
    void HandleNotification(rtl::IInterface* notification);

    // The shown ports in order, and the devices on them by a running index over those ports.
    int32_t GetPortCount();
    rtl::ComPtr<INexusPort> GetPort(int32_t index);
    int32_t GetBoardCount();
    rtl::ComPtr<IDeviceLink> GetBoard(int32_t index);
    int32_t GetHardDeviceCount();
    rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t index);
    int32_t GetSoftDeviceCount();
    rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t index);
    // The port of the selected device and the selected devices of that port; nil when there is
    // none or its index is out of range.
    rtl::ComPtr<INexusPort> GetCurrentPort();
    rtl::ComPtr<IDeviceLink> GetCurrentBoard();
    rtl::ComPtr<IDeviceLink> GetCurrentHardDevice();
    rtl::ComPtr<IDeviceLink> GetCurrentSoftDevice();
    // The port whose context menu the view shows; nil otherwise.
    rtl::ComPtr<INexusPort> GetPopupPort();

    // The run part of the host command "VisiblePorts": shows the port choice "_Value_" names, then
    // switches live mode off for the virtual port and on otherwise.
    void SetVisiblePort(const char* parameters);
    // The state part of "VisiblePorts": enabled while the workspace is not busy; writes
    // "_ListItems_" (the port choices as comma text) and "_Value_" (the shown port) into the
    // parameter buffer of parametersSize characters.
    void GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                              rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5);
    // Asks for a configuration name (default: the view's caption) and stores the view's port
    // parameters under it; the document takes the name followed by ".Gorvik".
    void SaveConfiguration();
};

} // namespace gorvik
