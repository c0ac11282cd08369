// The plug-in's server module and its two exports.
#include "workbench/Main_Gorvik.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_ParallelPort.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "vcl/Forms.h"
#include "views/Form_FPGAPrefs.h"
#include "views/Form_InstrumentHolder.h"
#include "workbench/Commands_Gorvik.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_NexusWorkbench.h"
#include "workbench/Manage_NexusWorkspaceDocument.h"

#include <array>
#include <utility>

namespace gorvik {

namespace {

// The code of the workspace notification that makes DoReceiveNotification pass a run-chain change
// on through NotifyRunChainsChanged.
constexpr int32_t kRunChainsChanged = 12;

// The host panel names as Build indexes them: entry 0 for InstrumentHolder, 1 for
// TreskelDeviceHolder, 2 for PhysicalDeviceHolder. SetRackPanelsVisible walks this list, so every
// name listed here is hidden with the others.
constexpr std::array<const char*, 3> kRackPanelNames = {"NexusInstrumentPanel", "TreskelDevicePanel",
                                                        "PhysicalDevicePanel"};

// The code of a notification of the interface I; -1 for any other notification.
template <class I>
int32_t CodeOf(rtl::IInterface* notification) {
    // A notification of another interface gives nil here and thus -1, which matches no code the
    // module tests. A failing GetCode goes to CheckResult.
    const auto typed = rtl::ComPtr<rtl::IInterface>(notification).As<I>();
    if (!typed)
        return -1;
    int32_t code = 0;
    rtl::CheckResult(typed->GetCode(code));
    return code;
}

// The racks in the order idle passes and notifications reach them.
std::array<TInstrumentHolderForm*, 3> Racks() { return {InstrumentHolder, PhysicalDeviceHolder, TreskelDeviceHolder}; }

} // namespace

// Build runs only after Construct has produced the counted module, so the racks, views and
// commands are added to a finished object. The constructor is protected, so modules come only from
// here.
rtl::ComPtr<TGorvikModule> TGorvikModule::Create(IClient* client, TNexusWorkbenchParts parts) {
    auto module = Construct(rtl::MakeCounted<TGorvikModule>(client, std::move(parts)));
    module->Build();
    return module;
}

// The parts are kept by value in FWorkbenchParts and serve every later start of the workspace.
TGorvikModule::TGorvikModule(IClient* client, TNexusWorkbenchParts parts)
    : TServerModule(client, "Gorvik"), FWorkbenchParts(std::move(parts)) {}

void TGorvikModule::Build() {
    // Each rack is created with the application as its owner and stored in a global that DoIdle,
    // ForwardNotification and the destructor read. Each rack gets its panel right after creation.
    InstrumentHolder = new TInstrumentHolderForm(&vcl::Application());
    AddRackPanel(InstrumentHolder, kRackPanelNames[0]);
    TreskelDeviceHolder = new TTreskelDeviceHolderForm(&vcl::Application());
    AddRackPanel(TreskelDeviceHolder, kRackPanelNames[1]);
    PhysicalDeviceHolder = new TPhysicalDeviceHolderForm(&vcl::Application());
    AddRackPanel(PhysicalDeviceHolder, kRackPanelNames[2]);
    // Commands are registered before the workspace may start, so they exist whether or not the
    // host has started.
    RegisterGorvikCommands(*CommandLauncher);
    rtl::BOOL32 started = rtl::kFalse32;
    // Without a client, started stays false and the workspace waits for the host's started
    // notification.
    if (Client)
        rtl::CheckResult(Client->IsHostStarted(started));
    // A module made after the host had started gets no such notification. So the start happens
    // here with fromHost false, which also sends the workspace a started notification made by the
    // module.
    if (started)
        HostStarted(false);
}

void TGorvikModule::AddRackPanel(TServerPanelForm* rack, const std::string& panelName) {
    // The panel view wraps the rack under its panel name. It is added to the module's own views
    // first, then to the client's panels when there is a client.
    const auto view = TServerPanelView::Create(panelName, rack);
    const rtl::ComPtr<IServerView> serverView(static_cast<IServerView*>(view.get()));
    rtl::CheckResult(AddView(serverView.get()));
    if (Client)
        rtl::CheckResult(Client->AddPanelView(serverView.get()));
}

TGorvikModule::~TGorvikModule() {
    // The base's clean-up comes first in the original order: documents, views and commands go
    // before the parallel-port manager hears that the module is gone.
    DestroyModuleParts();
    // Cleared after DestroyModuleParts, so that any later reader of these globals, all of which
    // test for null, skips the racks.
    InstrumentHolder = nullptr;
    TreskelDeviceHolder = nullptr;
    PhysicalDeviceHolder = nullptr;
    // The parallel-port manager is told to shut down only when it offers that interface; otherwise
    // nothing is sent.
    rtl::ComPtr<rtl::IInterface> manager;
    GetParallelPortInterface(manager);
    if (const auto parallelPorts = manager.As<IBrovinelKandSorrik>())
        rtl::CheckResult(parallelPorts->Shutdown());
}

void TGorvikModule::DoIdle() {
    // The base's idle work runs first. Then the workspace handles any pending poll, then each
    // existing rack in the order of Racks().
    TServerModule::DoIdle();
    if (NexusWorkspace)
        NexusWorkspace->ProcessPendingPoll();
    for (TInstrumentHolderForm* rack : Racks())
        if (rack)
            rack->ProcessIdle();
}

void TGorvikModule::DoCreateDocument(const std::string& kind, const std::string& fileName,
                                     rtl::ComPtr<IServerDocument>& document) {
    // There is only one Devices document. Once it exists, every request gets it again whatever
    // kind or file name is asked for, and no start-up message is shown.
    if (DevicesDocument) {
        document = rtl::ComPtr<IServerDocument>(static_cast<IServerDocument*>(DevicesDocument));
        return;
    }
    AddStartupMessage("Creating Devices View");
    TServerModule::DoCreateDocument(kind, fileName, document);
}

void TGorvikModule::CreateDocumentInstance(const std::string& kind, const std::string& fileName,
                                           rtl::ComPtr<IServerDocument>& document) {
    // DevicesDocument is a plain pointer. The count that goes back to the caller is the one held
    // by document, since created goes out of scope here.
    if (!DevicesDocument) {
        const auto created = TNexusWorkspaceDocument::Create(static_cast<IServerModule*>(this), fileName, kind);
        DevicesDocument = created.get();
        document = rtl::ComPtr<IServerDocument>(static_cast<IServerDocument*>(created.get()));
        return;
    }
    // A later call hands out the same document instead of making another.
    document = rtl::ComPtr<IServerDocument>(static_cast<IServerDocument*>(DevicesDocument));
}

void TGorvikModule::DoReceiveNotification(rtl::IInterface* notification) {
    // -1 when the notification is no host-system notification, so neither host check below fires.
    const int32_t systemCode = CodeOf<IHostSystemNotification>(notification);
    // Taken before HostStarted runs, because HostStarted sets FStartedWorkspace. On the first
    // started notification this is false, so the workspace is started and then receives that very
    // notification. On a repeat it is true and the workspace is skipped, while racks and views
    // still get the notification.
    const bool workspaceKnowsStart = NexusWorkspace && NexusWorkspace.get() == FStartedWorkspace;
    if (systemCode == kHostStarted)
        HostStarted(true);
    ForwardNotification(notification, systemCode == kHostStarted && workspaceKnowsStart);
    // Checked only with a workspace, because NotifyRunChainsChanged uses the workspace without a
    // test.
    if (NexusWorkspace && CodeOf<INexusNotification>(notification) == kRunChainsChanged)
        NotifyRunChainsChanged();
    // Closing is handled after forwarding, so the workspace, racks and views hear of the close
    // before the workspace is released.
    if (systemCode == kHostClosing)
        HostClosing();
}

namespace {

// The host's "started" notification to the workspace alone, for a module made after the host
// had started: the host will not send one.
class THostStartedNotification : public rtl::Implements<rtl::TInterfacedObject, IHostSystemNotification> {
public:
    // Reports only the started code. HostStarted makes one when the start did not come from the
    // host's own notification.
    rtl::HRESULT GetCode(int32_t& code) override {
        code = kHostStarted;
        return rtl::S_OK;
    }
};

// "A project was opened", for a project the host had open before the workspace started.
class TProjectOpenedNotification : public rtl::Implements<rtl::TInterfacedObject, IDocumentNotification> {
public:
    // Holds a counted reference to the project's document for as long as the notification lives.
    explicit TProjectOpenedNotification(rtl::ComPtr<IServerDocument> document) : FDocument(std::move(document)) {}
    rtl::HRESULT GetCode(int32_t& code) override {
        code = 1;
        return rtl::S_OK;
    }
    // Hands out an extra counted reference, which the caller must release. Both texts of this
    // notification are always empty.
    rtl::HRESULT GetDocument(IServerDocument** document) override {
        *document = rtl::ComPtr<IServerDocument>(FDocument).detach();
        return rtl::S_OK;
    }
    rtl::HRESULT GetText1(std::u16string& text) override {
        text.clear();
        return rtl::S_OK;
    }
    rtl::HRESULT GetText2(std::u16string& text) override {
        text.clear();
        return rtl::S_OK;
    }

private:
    rtl::ComPtr<IServerDocument> FDocument;
};

// The workspace hears of projects only as they open; those open already are announced to it.
void LinkOpenProjects(IClient* client) {
    // Needs NexusWorkspace to be set: HostStarted calls this just after starting the workspace.
    // Without a client or a workspace interface, nothing is announced.
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!client || !workspace)
        return;
    int32_t count = 0;
    rtl::CheckResult(workspace->GetProjectCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProject> project;
        rtl::CheckResult(workspace->GetProject(i, project.put()));
        // Projects that come back nil, or that have no open document on the client, are skipped
        // rather than announced.
        if (!project)
            continue;
        std::u16string path;
        rtl::CheckResult(project->GetFullPath(path));
        rtl::ComPtr<IServerDocument> document;
        rtl::CheckResult(client->GetDocumentByPath(path, document.put()));
        if (!document)
            continue;
        const rtl::ComPtr<IDocumentNotification> opened(
            rtl::MakeCounted<TProjectOpenedNotification>(document));
        NexusWorkspace->HandleNotification(opened.get());
    }
}

} // namespace

// The panels are hidden on every call, even a repeated one. The remaining steps run only when this
// module has not yet started the current workspace.
void TGorvikModule::HostStarted(bool fromHost) {
    SetRackPanelsVisible(false);
    if (NexusWorkspace && NexusWorkspace.get() == FStartedWorkspace)
        return;
    StartNexusWorkspace(FWorkbenchParts);
    // Recording the workspace is what lets DoReceiveNotification and a later HostStarted recognise
    // a repeated start.
    FStartedWorkspace = NexusWorkspace.get();
    LinkOpenProjects(Client);
    GetDeviceNamesForJTagId(kCatalogueWarmUpJTagId);
    // Only for a start the host did not announce; otherwise DoReceiveNotification forwards the
    // host's own notification to the workspace.
    if (!fromHost) {
        const rtl::ComPtr<IHostSystemNotification> started(new THostStartedNotification);
        NexusWorkspace->HandleNotification(started.get());
    }
}

void TGorvikModule::HostClosing() {
    // The panels are hidden even when there is no workspace.
    SetRackPanelsVisible(false);
    if (!NexusWorkspace)
        return;
    NexusWorkspace->CloseInstrumentViews();
    // Another plug-in may still hold the workspace, so its going need not save anything: the
    // settings are saved here, once and while the host is there, as long as they were loaded by a
    // start; a failure is told to the user.
    if (NexusWorkspace.get() == FStartedWorkspace)
        SaveNexusWorkspaceSettingsAtClose();
    // Forgotten so that a workspace made later is started again by the next HostStarted.
    FStartedWorkspace = nullptr;
    ReleaseNexusWorkspace();
}

void TGorvikModule::SetRackPanelsVisible(bool visible) {
    // Without a GUI manager for the client, the panels are left as they are.
    const rtl::ComPtr<IGUIManager> manager = GUIManagerOf(Client);
    if (!manager)
        return;
    for (const char* name : kRackPanelNames)
        rtl::CheckResult(manager->SetPanelVisible(rtl::Utf8ToUtf16(name), rtl::ToBool32(visible)));
}

void TGorvikModule::ForwardNotification(rtl::IInterface* notification, bool skipWorkspace) {
    // The workspace is skipped only for a repeated started notification. Racks and every view of
    // every document always receive the notification.
    if (NexusWorkspace && !skipWorkspace)
        NexusWorkspace->HandleNotification(notification);
    for (TInstrumentHolderForm* rack : Racks())
        if (rack)
            rack->HandleNotification(notification);
    // Visits each view of each document in index order; null views are passed over.
    for (int documentIndex = 0; documentIndex < DocumentCount(); ++documentIndex) {
        const auto document = Document(documentIndex);
        int32_t viewCount = 0;
        rtl::CheckResult(document->GetViewCount(viewCount));
        for (int32_t viewIndex = 0; viewIndex < viewCount; ++viewIndex) {
            rtl::ComPtr<IServerView> view;
            rtl::CheckResult(document->GetView(viewIndex, view.put()));
            if (view)
                rtl::CheckResult(view->ReceiveNotification(notification));
        }
    }
}

void TGorvikModule::NotifyRunChainsChanged() {
    // Does nothing unless the runner exists and its context is an internal device link. In that
    // case the workspace is told that the chains of that link's port changed, on both the hard and
    // the soft channel.
    rtl::ComPtr<IProcessFlowRunner> runner;
    rtl::CheckResult(NexusWorkspace->GetProcessFlowRunner(runner.put()));
    if (!runner)
        return;
    rtl::ComPtr<rtl::IInterface> context;
    rtl::CheckResult(runner->GetContext(context.put()));
    if (const auto link = context.As<IDeviceLink_Internal>())
        NexusWorkspace->NotifyChainsChanged(link->GetPort().get(), {eChannel_Hard, eChannel_Soft});
}

void TGorvikModule::DoSaveOptions() {
    // The base's options are saved first, then the workspace's general settings when there is a
    // workspace. DoLoadOptions keeps the same order.
    TServerModule::DoSaveOptions();
    if (NexusWorkspace)
        NexusWorkspace->SaveGeneralSettings();
}

void TGorvikModule::DoLoadOptions() {
    TServerModule::DoLoadOptions();
    if (NexusWorkspace)
        NexusWorkspace->LoadGeneralSettings();
}

void TGorvikModule::RegisterOptionsPages() {
    // Each page name is paired with the factory of its form.
    RegisterOptionsPage("General", CreateFPGAPrefsForm_General);
    RegisterOptionsPage("FirmwareUpdates", CreateFPGAPrefsForm_FirmwareUpdates);
}

extern "C" rtl::HRESULT GetNexusWorkspace(INexusWorkspace** workspace) {
    // The out pointer is cleared first, so the caller sees nil when there is no workspace or the
    // body fails inside rtl::SafeCall. A returned workspace carries a reference the caller must
    // release.
    if (!workspace)
        return rtl::E_POINTER;
    *workspace = nullptr;
    return rtl::SafeCall([&] {
        if (NexusWorkspace)
            *workspace = rtl::ComPtr<INexusWorkspace>(static_cast<INexusWorkspace*>(NexusWorkspace.get())).detach();
    });
}

} // namespace gorvik
