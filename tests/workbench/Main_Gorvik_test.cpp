// The plug-in's server module against the host stand-in: what it makes and registers, when it
// starts the workspace (once), what idle passes and notifications reach, closing, and the one
// Devices-view document with its views.
#include "WorkbenchTestSupport.h"

#include "RTL/RT_ServerImplementation.h"
#include "firmware/Manage_FirmwareUpdates.h"
#include "host/Notifications.h"
#include "workbench/Main_Gorvik.h"
#include "workbench/Manage_NexusWorkspaceDocument.h"

#include <algorithm>
#include <utility>

namespace workbenchtest {

namespace {

using devicestest::TScopedWorkspace;
using gorvik::TGorvikModule;

class GorvikModule : public WorkbenchTest {
protected:
    // Every test of the module has the JTag library installed before the module is made.
    GorvikModule() { InstallJTagLibrary(); }

    // The module with the device model's ports and the firmware double; a workspace it makes is
    // counted in MadeWorkspaces.
    ComPtr<TGorvikModule> Create() {
        // The model parts supply the ports; only MakeFirmwareUpdates is replaced, so every
        // workspace the module builds itself passes through the counter.
        gorvik::TNexusWorkbenchParts parts = gorvik::NexusWorkbenchModelParts();
        parts.MakeFirmwareUpdates = [this] {
            ++MadeWorkspaces;
            return MakeFirmwareUpdatesDouble();
        };
        return TGorvikModule::Create(Host->Client(), std::move(parts));
    }
    // Wraps a host notification code in a counted notification object and hands it to the module,
    // failing the test on any result but S_OK.
    static void Notify(TGorvikModule& module, int32_t code) {
        const ComPtr<gorvik::IHostSystemNotification> notification(
            rtl::MakeCounted<host::THostSystemNotification>(code));
        ASSERT_EQ(module.ReceiveNotification(notification.get()), rtl::S_OK);
    }
    // Counts the workspace double's calls equal to the whole string, e.g. "Start".
    int WorkspaceCalls(const std::string& call) const {
        return static_cast<int>(std::count(Workspace->Calls.begin(), Workspace->Calls.end(), call));
    }
    // Keeps, in order, the service calls whose text begins with prefix; "T" therefore picks every
    // call starting with that letter.
    std::vector<std::string> ServiceCalls(const std::string& prefix) const {
        std::vector<std::string> calls;
        for (const std::string& call : Services.Calls)
            if (call.rfind(prefix, 0) == 0)
                calls.push_back(call);
        return calls;
    }

    // Stays zero until the module builds a workspace from its parts; the workspace the fixture
    // puts in place is not counted.
    int MadeWorkspaces = 0;
    // Puts the base fixture's Workspace in place for each test; a test that needs none clears
    // gorvik::NexusWorkspace itself.
    TScopedWorkspace FWorkspaceInPlace{Workspace};
};

TEST_F(GorvikModule, MakesTheRacksWithTheirPanelsAndRegistersTheCommandsInOrder) {
    const auto module = Create();
    // Creating the module makes the three holder forms in this order and adds one panel view per
    // form in the same order.
    EXPECT_EQ(ServiceCalls("T"), (std::vector<std::string>{"TInstrumentHolderForm.Create",
                                                           "TTreskelDeviceHolderForm.Create",
                                                           "TPhysicalDeviceHolderForm.Create"}));
    EXPECT_EQ(HostCalls("Client", "AddPanelView"),
              (std::vector<std::string>{"Client.AddPanelView(\"NexusInstrumentPanel\")",
                                        "Client.AddPanelView(\"TreskelDevicePanel\")",
                                        "Client.AddPanelView(\"PhysicalDevicePanel\")"}));
    ComPtr<gorvik::ICommandLauncher> launcher;
    ASSERT_EQ(module->GetCommandLauncher(launcher.put()), rtl::S_OK);
    // The static_cast relies on the launcher being a TCommandLauncher, which gives access to
    // CommandCount and FindCommand.
    const auto* commands = static_cast<gorvik::TCommandLauncher*>(launcher.get());
    // Eight commands, each named in the loop below, so the count and the names agree.
    EXPECT_EQ(commands->CommandCount(), 8);
    for (const char* name : {"Configure", "DeviceAction", "RunDiagnostic", "FlowAction", "BrowsePhysicalDevices",
                             "ProgramFirmware", "ShowDevicesView", "VisiblePorts"})
        EXPECT_NE(commands->FindCommand(name), nullptr) << name;
    EXPECT_EQ(ServiceCalls("PrefsForm"), std::vector<std::string>{}); // pages are made when the host asks
    // The host has not started: the workspace waits for it.
    EXPECT_EQ(WorkspaceCalls("Start"), 0);
}

TEST_F(GorvikModule, ARepeatedHostStartedStartsTheWorkspaceOnce) {
    const auto module = Create();
    Notify(*module, gorvik::kHostStarted);
    // The second notification finds the workspace already started and does neither Start nor
    // HandleNotification again.
    Notify(*module, gorvik::kHostStarted);
    EXPECT_EQ(WorkspaceCalls("Start"), 1);
    EXPECT_EQ(WorkspaceCalls("HandleNotification"), 1);
    EXPECT_EQ(HostCalls("GUIManager", "SetPanelVisible").size(), 6u);
}

TEST_F(GorvikModule, MadeAfterTheHostStartedItStartsTheWorkspaceAndTellsItOnce) {
    // With the host started before the module exists, no kHostStarted notification reaches the
    // module for that start.
    Host->Start();
    const auto module = Create();
    // Creation itself must notice the started host, start the workspace and do the host-started
    // work once.
    EXPECT_EQ(WorkspaceCalls("Start"), 1);
    EXPECT_EQ(WorkspaceCalls("HandleNotification"), 1); // the host-started work, done here
    // A later notification is then a repeat and changes neither count.
    Notify(*module, gorvik::kHostStarted);
    EXPECT_EQ(WorkspaceCalls("Start"), 1);
    EXPECT_EQ(WorkspaceCalls("HandleNotification"), 1);
}

TEST_F(GorvikModule, IdlePassesReachTheWorkspaceAndTheRacksUntilTheHostCloses) {
    const auto module = Create();
    Notify(*module, gorvik::kHostStarted);
    // Clears the creation calls so only the idle pass is compared.
    Services.Calls.clear();
    ASSERT_EQ(module->Idle(), rtl::S_OK);
    EXPECT_EQ(WorkspaceCalls("ProcessPendingPoll"), 1);
    // Idle visits the holders in this order, which differs from the order they were made in.
    EXPECT_EQ(ServiceCalls("T"), (std::vector<std::string>{"TInstrumentHolderForm.ProcessIdle",
                                                           "TPhysicalDeviceHolderForm.ProcessIdle",
                                                           "TTreskelDeviceHolderForm.ProcessIdle"}));

    Notify(*module, gorvik::kHostClosing);
    // Closing removes the global workspace, which is why the later idle pass polls nothing.
    EXPECT_EQ(gorvik::NexusWorkspace, nullptr);
    EXPECT_EQ(WorkspaceCalls("CloseInstrumentViews"), 1);
    // Another holder may keep the workspace, so the module saves the settings itself.
    EXPECT_EQ(WorkspaceCalls("SaveGeneralSettings"), 1);
    // An idle pass after closing leaves the poll count at one.
    ASSERT_EQ(module->Idle(), rtl::S_OK);
    EXPECT_EQ(WorkspaceCalls("ProcessPendingPoll"), 1);
}

TEST_F(GorvikModule, AWorkspaceStartedAfterACloseIsMadeFromTheModulesParts) {
    const auto module = Create();
    Notify(*module, gorvik::kHostStarted);
    // The first start uses the workspace the fixture put in place, so the maker is not called.
    EXPECT_EQ(MadeWorkspaces, 0); // the workspace in place was started
    Notify(*module, gorvik::kHostClosing);
    ASSERT_EQ(gorvik::NexusWorkspace, nullptr);
    // After a close there is no workspace, so this start builds a new one through
    // MakeFirmwareUpdates, distinct from the fixture's double.
    Notify(*module, gorvik::kHostStarted);
    EXPECT_EQ(MadeWorkspaces, 1);
    ASSERT_NE(gorvik::NexusWorkspace, nullptr);
    EXPECT_NE(gorvik::NexusWorkspace.get(), static_cast<gorvik::INexusWorkspace_Internal*>(Workspace.get()));
    Notify(*module, gorvik::kHostClosing);
    EXPECT_EQ(gorvik::NexusWorkspace, nullptr);
}

TEST_F(GorvikModule, ClosingBeforeAnyStartSavesNothing) {
    const auto module = Create();
    // Even without a start, closing removes the workspace the fixture put in place, yet saves no
    // settings.
    Notify(*module, gorvik::kHostClosing);
    EXPECT_EQ(WorkspaceCalls("SaveGeneralSettings"), 0);
    EXPECT_EQ(gorvik::NexusWorkspace, nullptr);
}

TEST_F(GorvikModule, TheDevicesDocumentIsMadeOnceWithItsFirstView) {
    const auto module = Create();
    ComPtr<gorvik::IServerDocument> first, second;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"Devices.Gorvik", first.put()), rtl::S_OK);
    // The second request hands back the same document, and the single startup message and form
    // calls show it was built once.
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"Devices.Gorvik", second.put()), rtl::S_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(Host->Exports().StartupMessages, std::vector<std::string>{"Creating Devices View"});
    // The first view's form gets ALL as its port, with the description text for all connected
    // devices.
    EXPECT_EQ(ServiceCalls("TNexusWorkbenchForm"),
              (std::vector<std::string>{"TNexusWorkbenchForm.Create",
                                        "TNexusWorkbenchForm.SetPortParameters PortID=ALL|Description=All "
                                        "Connected Devices"}));
    ComPtr<gorvik::IServerView> view;
    // The first view exists under the name devicesview0 and answers as a Devices view.
    ASSERT_EQ(first->FindViewByName(u"devicesview0", view.put()), rtl::S_OK);
    EXPECT_NE(view.As<gorvik::INexusWorkspaceDevicesView>(), nullptr);
}

TEST_F(GorvikModule, FurtherViewsTakeTheNextNumberAndForwardToTheirForm) {
    const auto module = Create();
    ComPtr<gorvik::IServerDocument> document;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"Devices.Gorvik", document.put()), rtl::S_OK);
    auto* devices = module->DevicesDocument;
    // With view 0 in place the next unique name is DevicesView1, and the view created next reports
    // that name.
    EXPECT_EQ(devices->GetUniqueViewName(), "DevicesView1");
    const auto view = devices->CreateView("PortID=USB0");
    std::u16string name;
    ASSERT_EQ(view->GetViewName(name), rtl::S_OK);
    EXPECT_EQ(name, u"DevicesView1");

    Services.Calls.clear();
    // SetVisiblePort and SaveConfiguration on the view each reach its form once, with the text
    // unchanged.
    const auto devicesView = view.As<gorvik::INexusWorkspaceDevicesView>();
    devicesView->SetVisiblePort("_Value_=USB0");
    devicesView->SaveConfiguration();
    // With two views open, the notification reaches the forms twice, once per view.
    Notify(*module, 8); // reaches the form of each view once (the doubles call a host notification "other")
    EXPECT_EQ(ServiceCalls("TNexusWorkbenchForm"),
              (std::vector<std::string>{"TNexusWorkbenchForm.SetVisiblePort _Value_=USB0",
                                        "TNexusWorkbenchForm.SaveConfiguration",
                                        "TNexusWorkbenchForm.HandleNotification other",
                                        "TNexusWorkbenchForm.HandleNotification other"}));
}

TEST_F(GorvikModule, SavingTheDevicesDocumentSucceedsWithoutWriting) {
    const auto module = Create();
    ComPtr<gorvik::IServerDocument> document;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"Devices.Gorvik", document.put()), rtl::S_OK);
    int32_t result = 0;
    // Save reports a nonzero result while no file named Devices.Gorvik appears in the working
    // folder.
    ASSERT_EQ(document->Save(0, result), rtl::S_OK);
    EXPECT_NE(result, 0);
    EXPECT_FALSE(std::filesystem::exists("Devices.Gorvik"));
}

TEST_F(GorvikModule, ADocumentOpenedWithoutWorkspaceHasAViewWithEmptyParameters) {
    // Clearing the global workspace before creating the module leaves the view's port parameters
    // empty; the double's record then ends in a space after the call name.
    gorvik::NexusWorkspace = nullptr;
    const auto module = Create();
    ComPtr<gorvik::IServerDocument> document;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"Devices.Gorvik", document.put()), rtl::S_OK);
    EXPECT_EQ(ServiceCalls("TNexusWorkbenchForm.SetPortParameters"),
              std::vector<std::string>{"TNexusWorkbenchForm.SetPortParameters "});
}

TEST(GorvikExports, GetNexusWorkspaceHandsOutTheWorkspaceOrNil) {
    // The out pointer starts non-null, so finding nullptr afterwards shows the call writes it when
    // no workspace is in place.
    gorvik::INexusWorkspace* workspace = reinterpret_cast<gorvik::INexusWorkspace*>(1);
    ASSERT_EQ(gorvik::GetNexusWorkspace(&workspace), rtl::S_OK);
    EXPECT_EQ(workspace, nullptr);
    const auto double_ = devicestest::TWorkspaceDouble::Create();
    const TScopedWorkspace scope(double_);
    ASSERT_EQ(gorvik::GetNexusWorkspace(&workspace), rtl::S_OK);
    // held takes over the returned pointer, which must be the double the scope put in place.
    const auto held = ComPtr<gorvik::INexusWorkspace>::Adopt(workspace);
    EXPECT_EQ(held.get(), static_cast<gorvik::INexusWorkspace*>(double_.get()));
}

} // namespace

} // namespace workbenchtest
