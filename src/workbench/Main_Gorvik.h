// The plug-in's server module: what the host creates through ServerFactory. It makes the three
// instrument racks and their host panels, registers the host commands and the preferences pages,
// keeps the one Devices-view document, and passes the host's idle time and notifications on to
// the workspace, the racks and the views. It starts the workspace when the host has started and
// lets it go when the host closes.
#pragma once

#include "RTL/RT_ServerImplementation.h"
#include "devices/Manage_Interfaces.h"
#include "workbench/Manage_NexusWorkbench.h"

namespace gorvik {

class TNexusWorkspaceDocument;
class TServerPanelForm;

// A JTAG id with its lowest bit clear, which no device answers: asking the device library for its
// names at start makes the library read its part catalogue once, before the first scan needs it.
inline constexpr uint32_t kCatalogueWarmUpJTagId = 0x00000000;

class TGorvikModule : public TServerModule {
public:
    // The module of the host's client, making the workspace from the parts whenever it starts one;
    // starts the workspace at once when the host has started.
    static rtl::ComPtr<TGorvikModule> Create(IClient* client, TNexusWorkbenchParts parts);
    ~TGorvikModule() override;

    // The module's single document; nil until the Devices view was first opened.
    TNexusWorkspaceDocument* DevicesDocument = nullptr;

protected:
    TGorvikModule(IClient* client, TNexusWorkbenchParts parts);

    void DoIdle() override;
    void DoCreateDocument(const std::string& kind, const std::string& fileName,
                          rtl::ComPtr<IServerDocument>& document) override;
    void CreateDocumentInstance(const std::string& kind, const std::string& fileName,
                                rtl::ComPtr<IServerDocument>& document) override;
    void DoReceiveNotification(rtl::IInterface* notification) override;
    void DoSaveOptions() override;
    void DoLoadOptions() override;
    void RegisterOptionsPages() override;

private:
    // The construction steps after the base's: racks, commands, and the workspace's start.
    void Build();
    void AddRackPanel(TServerPanelForm* rack, const std::string& panelName);
    void SetRackPanelsVisible(bool visible);
    // Starts the workspace once (a repeated "host started" finds it started) and lets it do its
    // start-of-host work once, also when the module was made after the host had started.
    void HostStarted(bool fromHost);
    void HostClosing();
    // Step 2 of every notification; a repeated "host started" does not reach the workspace again.
    void ForwardNotification(rtl::IInterface* notification, bool skipWorkspace);
    void NotifyRunChainsChanged();

    // What a workspace this module starts is made from; copied for each.
    TNexusWorkbenchParts FWorkbenchParts;
    // The workspace this module started and already told that the host has started; not
    // counted, compared only. A workspace made later (after a close) is started again.
    INexusWorkspace_Internal* FStartedWorkspace = nullptr;
};

// The way in for other plug-ins: the workspace (counted), nil when there is none.
extern "C" rtl::HRESULT GetNexusWorkspace(INexusWorkspace** workspace);

} // namespace gorvik
