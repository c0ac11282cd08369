/*
 * Builds the workbench's parts from the device model's own, adding a firmware update manager that
 * runs the update wizard, and gives the host its entry point, which hands those parts to a new
 * server module.
 */
#include "plugin/Gorvik_Parts.h"

#include "firmware/Manage_FirmwareUpdates.h"
#include "views/Form_TreskelUpdate.h"
#include "workbench/Main_Gorvik.h"

#include <memory>

namespace gorvik {

TNexusWorkbenchParts GorvikWorkbenchParts() {
    TNexusWorkbenchParts parts = NexusWorkbenchModelParts();
    parts.MakeFirmwareUpdates = []() -> std::unique_ptr<IFirmwareUpdates> {
        return std::make_unique<TFirmwareUpdateManager>(RunFirmwareUpdateWizard);
    };
    return parts;
}

extern "C" rtl::HRESULT ServerFactory(IClient* client, IServerModule** module) {
    if (!module)
        return rtl::E_POINTER;
    *module = nullptr;
    // A thrown error comes back as its status, and the module stays nil because it was cleared
    // first.
    return rtl::SafeCall([&] {
        const auto created = TGorvikModule::Create(client, GorvikWorkbenchParts());
        *module = rtl::ComPtr<IServerModule>(static_cast<IServerModule*>(created.get())).detach();
    });
}

} // namespace gorvik
