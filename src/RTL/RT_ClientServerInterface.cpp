#include "RTL/RT_ClientServerInterface.h"

#include "RTL/RT_ClientAPI.h"

namespace gorvik {

namespace {

// Both holders are non-owning: the host keeps its client alive for the library's lifetime, and
// the module clears its own entry when it goes.
IClient* gClient = nullptr;
IServerModule* gServerModule = nullptr;

} // namespace

void SetClient(IClient* client) {
    gClient = client;
}

void GetClient(rtl::ComPtr<IClient>& client) {
    client = gClient;
}

void SetServerModule(IServerModule* module) {
    gServerModule = module;
}

void GetServerModule(rtl::ComPtr<IServerModule>& module) {
    module = gServerModule;
}

void InitializeClientUnit() {
    BindClientAPI();
    rtl::ComPtr<IClient> client;
    GetHostClientInterface(client.put());
    SetClient(client.get());
}

} // namespace gorvik
