// The plug-in's holders of the host's client and of its own server module, and the client unit's
// start at library load.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/Interfaces.h"

namespace gorvik {

// Stores the host's client without taking a reference (the host keeps it alive).
void SetClient(IClient* client);
// A counted copy of the stored client; nil when the plug-in runs without host.
void GetClient(rtl::ComPtr<IClient>& client);
inline rtl::ComPtr<IClient> GetClient() {
    rtl::ComPtr<IClient> client;
    GetClient(client);
    return client;
}

// The same for the plug-in's own server module (set by the module's constructor, cleared by
// its destructor).
void SetServerModule(IServerModule* module);
void GetServerModule(rtl::ComPtr<IServerModule>& module);
inline rtl::ComPtr<IServerModule> GetServerModule() {
    rtl::ComPtr<IServerModule> module;
    GetServerModule(module);
    return module;
}

// Start-up of the client unit at library load (after the export binding units): binds the
// host exports when not done yet and stores the client the host's export hands out, so that
// GetClient answers before the host creates the module.
void InitializeClientUnit();

} // namespace gorvik
