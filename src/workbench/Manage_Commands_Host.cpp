// The command that opens the Devices view, and its menu state by port scope.
#include "workbench/Manage_Commands.h"

#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "workbench/Manage_Commands_Internal.h"

namespace gorvik {

using namespace commands;

// Every scope opens the one Devices document of the host.
void TNexusWorkbenchCommandsExecutor::ShowDevicesView(const char* parameters) {
    // Without a host client there is nothing to open, so the command quietly does nothing.
    const auto client = GetClient();
    if (!client)
        return;
    rtl::ComPtr<IServerDocument> document;
    // The document is asked of the GORVIK server by the name the parameters give; CheckResult
    // raises on a failing status, so a failed open never reaches ShowDocument.
    rtl::CheckResult(
        client->OpenDocument(u"GORVIK", Wide(GetDevicesDocumentName(parameters)), document.put()));
    if (document)
        rtl::CheckResult(client->ShowDocument(document.get()));
}

void TNexusWorkbenchCommandsExecutor::GetShowDevicesViewState(const char* parameters, rtl::BOOL32& enabled,
                                                              rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                                              char* caption, int32_t captionSize,
                                                              uint8_t& flag5) {
    // flag2 is never written here, and outside the single-port case the caption stays as the
    // caller passed it.
    const TCommandState state{enabled, flag2, flag3, caption, captionSize, flag5};
    switch (GetTargetScope(parameters)) {
    case eScope_All:
    case eScope_Live:
    case eScope_Virtual:
        enabled = rtl::ToBool32(true);
        flag3 = rtl::ToBool32(true);
        break;
    case eScope_SinglePort: {
        // The item stays disabled until the index checks out: with 3 ports, index 2 enables it,
        // while 3 or -1 leave it off.
        enabled = rtl::ToBool32(false);
        flag3 = rtl::ToBool32(false);
        const auto workspace = NexusWorkspace;
        int32_t index = 0;
        if (!workspace || !GetTargetIndex(parameters, index) || index < 0 ||
            index >= PortCountOf(workspace.get()))
            break;
        enabled = rtl::ToBool32(true);
        flag3 = rtl::ToBool32(true);
        // A missing port leaves the description empty, and the caption is still set, to empty
        // text.
        std::u16string description;
        if (const auto port = PortAt(workspace.get(), index))
            rtl::CheckResult(port->GetDescription(description));
        state.SetCaption(Narrow(description));
        break;
    }
    case eScope_Stored:
        enabled = rtl::ToBool32(false);
        flag3 = rtl::ToBool32(false);
        break;
    // Any other scope leaves every output as the caller gave it.
    default:
        break;
    }
}

} // namespace gorvik
