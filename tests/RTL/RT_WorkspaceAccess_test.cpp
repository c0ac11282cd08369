/*
 * Tests for reaching the workspace, special documents, server processes, the host window and the
 * parallel-port manager. Companion libraries are simulated by registering virtual modules whose
 * exports are FakeGetWorkspace and FakeGetParallelPortManager. These exports read and count
 * through the global TLibraryAnswers records, which the fixture resets on construction. The host
 * is a TTestClient installed with SetClient, which records the documents asked for and the process
 * calls, while TFakeWorkspace answers only special document paths from its map.
 */
#include "RTL/RT_WorkspaceAccess.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_ProductFolders.h"
#include "common/FrameworkTestSupport.h"
#include "os/Modules.h"
#include "rtl/ErrorInfo.h"

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;
using rtl::ComPtr;

// The design workspace as far as special documents go.
class TFakeWorkspace : public rtl::Implements<rtl::TInterfacedObject, IWorkspace> {
public:
    // Maps a special document name to a path; a name absent from the map gives an empty path with
    // S_OK.
    std::map<std::u16string, std::u16string> SpecialPaths;

    rtl::HRESULT GetSpecialDocumentPath(const std::u16string& name, std::u16string& path) override {
        path.clear();
        if (auto found = SpecialPaths.find(name); found != SpecialPaths.end())
            path = found->second;
        return rtl::S_OK;
    }
    // The remaining members are not used by these tests and report E_NOTIMPL.
    rtl::HRESULT GetProjectCount(int32_t&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetProject(int32_t, IProject**) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetProjectByPath(const std::u16string&, IProject**) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetFocusedProject(IProject**) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetFreeDocumentsProject(IProject**) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetMessageList(IMessageList**) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT AddOutputLine(const std::u16string&, int32_t) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetDocumentLockOptions(IDocumentLockOptions**) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT IsLockMessageSuppressed(const std::u16string&, rtl::BOOL32&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetWorkspaceText(std::u16string&) override { return rtl::E_NOTIMPL; }
};

// What the companion libraries' exports hand out.
struct TLibraryAnswers {
    // The object handed to callers, or none; Status is returned as is, and Calls counts how often
    // the export was invoked.
    rtl::IInterface* Object = nullptr;
    rtl::HRESULT Status = rtl::S_OK;
    int Calls = 0;
};
// These are globals because the exports are plain functions registered by address, with no context
// to carry state.
TLibraryAnswers gWorkspaceLibrary;
TLibraryAnswers gParallelPortLibrary;

// Clears the out pointer first, then queries IWorkspace from the configured object, which adds a
// reference owned by the caller even when Status is a failure.
rtl::HRESULT FakeGetWorkspace(IWorkspace** workspace) {
    ++gWorkspaceLibrary.Calls;
    *workspace = nullptr;
    if (gWorkspaceLibrary.Object)
        gWorkspaceLibrary.Object->QueryInterface(IWorkspace::IID, reinterpret_cast<void**>(workspace));
    return gWorkspaceLibrary.Status;
}

// Hands out the object with one added reference, so the caller's ComPtr release balances it.
rtl::HRESULT FakeGetParallelPortManager(rtl::IInterface** manager) {
    ++gParallelPortLibrary.Calls;
    *manager = gParallelPortLibrary.Object;
    if (*manager)
        (*manager)->_AddRef();
    return gParallelPortLibrary.Status;
}

class WorkspaceAccess : public FrameworkTest {
protected:
    WorkspaceAccess() {
        // Resetting both records keeps counts and objects from a previous test from carrying over.
        gWorkspaceLibrary = {};
        gParallelPortLibrary = {};
    }
    // Unregisters the virtual modules this test registered and clears any thread error info left
    // by failing calls.
    ~WorkspaceAccess() override {
        for (os::HMODULE module : FModules)
            os::UnregisterVirtualModule(module);
        rtl::ClearThreadErrorInfo();
    }

    void ProvideWorkspaceLibrary() {
        // The library hands out the fixture's own TFakeWorkspace, so tests can compare identities
        // with SameObject.
        gWorkspaceLibrary.Object = static_cast<IWorkspace*>(Workspace.get());
        FModules.push_back(os::RegisterVirtualModule(
            "TorvalBeskin.dll", {{"GetWorkspace", reinterpret_cast<void*>(&FakeGetWorkspace)}}));
    }
    void UseHost() { SetClient(Client.get()); }

    ComPtr<TFakeWorkspace> Workspace{new TFakeWorkspace()};
    ComPtr<frameworktest::TTestClient> Client{new frameworktest::TTestClient()};

private:
    // Handles of the registered virtual modules, released in the destructor.
    std::vector<os::HMODULE> FModules;

protected:
    void ProvideParallelPortLibrary(rtl::IInterface* manager) {
        gParallelPortLibrary.Object = manager;
        FModules.push_back(os::RegisterVirtualModule(
            "BrovinelKandSorrik.DLL",
            {{"GetBrovinelKandSorrik", reinterpret_cast<void*>(&FakeGetParallelPortManager)}}));
    }
};

// ---- Workspace and documents ---------------------------------------------------------------------------

TEST_F(WorkspaceAccess, WithoutTheLibraryThereIsNoWorkspaceAndNoFailure) {
    // With no workspace library registered, the call reports S_OK with a null workspace and never
    // reaches the export.
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(GetWorkspaceInterface(workspace.put()), rtl::S_OK);
    EXPECT_FALSE(workspace);
    EXPECT_EQ(gWorkspaceLibrary.Calls, 0);
}

TEST_F(WorkspaceAccess, TheWorkspaceComesFromTheLoadedLibrary) {
    ProvideWorkspaceLibrary();
    ComPtr<IWorkspace> workspace;
    EXPECT_EQ(GetWorkspaceInterface(workspace.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(workspace.get(), static_cast<IWorkspace*>(Workspace.get())));
    EXPECT_EQ(GetWorkspaceInterface(), workspace);
    // Both the out-parameter form and the returning form call the export, so the library is asked
    // twice; nothing is cached.
    EXPECT_EQ(gWorkspaceLibrary.Calls, 2);
}

TEST_F(WorkspaceAccess, AFailingLibraryGivesTheFailureStatusAndNoWorkspace) {
    ProvideWorkspaceLibrary();
    gWorkspaceLibrary.Status = rtl::E_FAIL;
    const int32_t before = Workspace->RefCount();
    ComPtr<IWorkspace> workspace;
    // The library's E_FAIL becomes E_UNEXPECTED, and the reference that QueryInterface added is
    // released, so the count returns to its earlier value. The returning form throws instead.
    EXPECT_EQ(GetWorkspaceInterface(workspace.put()), rtl::E_UNEXPECTED);
    EXPECT_FALSE(workspace);
    EXPECT_EQ(Workspace->RefCount(), before) << "the reference handed out was given back";
    EXPECT_THROW(GetWorkspaceInterface(), rtl::Exception);
}

// A name maps to a path through the workspace, and the path to a document through the host.
// Without a host, or for an unknown name, the result is null, and an unknown name's empty path is
// never sent to the host.
TEST_F(WorkspaceAccess, DocumentsAreFoundBySpecialName) {
    ProvideWorkspaceLibrary();
    Workspace->SpecialPaths[u"PickATask"] = u"/bench/Tasks.Home";
    ComPtr<hostfakes::TFakeServerDocument> tasks(rtl::MakeCounted<hostfakes::TFakeServerDocument>());
    Client->Documents[u"/bench/Tasks.Home"] = tasks;

    ComPtr<IServerDocument> document;
    FindDocumentByName("PickATask", document);
    EXPECT_FALSE(document) << "without host";

    UseHost();
    FindDocumentByName("PickATask", document);
    EXPECT_TRUE(rtl::SameObject(document.get(), static_cast<IServerDocument*>(tasks.get())));
    FindDocumentByName("Unknown", document);
    EXPECT_FALSE(document);
    EXPECT_EQ(Client->DocumentRequests, std::vector<std::u16string>{u"/bench/Tasks.Home"})
        << "an empty path asks the host nothing";
}

// ---- Host processes and window -------------------------------------------------------------------------

TEST_F(WorkspaceAccess, WithoutHostProcessesAndWindowAreNothing) {
    // Without a host, both process calls return quietly and the window handle is null.
    RunServerProcessWithParams("SCH:CrossProbeNotify", "Object=U1");
    char buffer[8] = "x";
    RunServerProcess("SCH:CrossProbeNotify", buffer, sizeof buffer, nullptr);
    EXPECT_EQ(GetHostWindowHandle(), nullptr);
    EXPECT_TRUE(Client->Processes.empty());
}

TEST_F(WorkspaceAccess, AParameterTextTravelsInABufferOfItsOwnWithItsSize) {
    UseHost();
    Client->CurrentView = nullptr;
    Client->ProcessAnswer = "Answer=42";
    // Lengths 0 and around 1024 check that the buffer always holds the text plus a terminator
    // (5000 characters give a size of 5001), and that it is a separate copy the host may overwrite
    // with its answer.
    for (const size_t length : {size_t{0}, size_t{9}, size_t{1023}, size_t{1024}, size_t{5000}}) {
        SCOPED_TRACE(length);
        Client->Processes.clear();
        const std::string text(length, 'p');
        RunServerProcessWithParams("KribOstremal:StartDebug", text);
        ASSERT_EQ(Client->Processes.size(), 1u);
        const auto& call = Client->Processes[0];
        EXPECT_EQ(call.Name, "KribOstremal:StartDebug");
        EXPECT_EQ(call.Parameters, text);
        EXPECT_EQ(call.BufferSize, static_cast<int32_t>(length + 1));
        EXPECT_NE(call.Buffer, text.data());
        EXPECT_EQ(text, std::string(length, 'p')) << "the host's answer never reaches the caller's text";
    }
}

// The client's current view at call time is passed with the process; it is reset afterwards so the
// client does not keep holding it.
TEST_F(WorkspaceAccess, TheCurrentViewGoesWithTheProcess) {
    UseHost();
    Client->CurrentView = ComPtr<IServerView>(rtl::MakeCounted<frameworktest::TPassiveView>());
    RunServerProcessWithParams("TorvalBeskin:OpenObject", "ObjectKind=Document");
    ASSERT_EQ(Client->Processes.size(), 1u);
    EXPECT_EQ(Client->Processes[0].View, Client->CurrentView.get());
    Client->CurrentView = nullptr;
}

// A failing status from the host raises, and so does a client that cannot run processes.
TEST_F(WorkspaceAccess, ProcessFailuresRaise) {
    UseHost();
    Client->ProcessStatus = rtl::E_FAIL;
    EXPECT_THROW(RunServerProcessWithParams("GlourenVasket:Configure", ""), rtl::Exception);

    ComPtr<hostfakes::TFakeClient> plainClient(rtl::MakeCounted<hostfakes::TFakeClient>());
    SetClient(plainClient.get());
    EXPECT_THROW(RunServerProcessWithParams("GlourenVasket:Configure", ""), rtl::Exception)
        << "a host without process launcher";
}

TEST_F(WorkspaceAccess, TheHostWindowComesFromTheClient) {
    UseHost();
    // An arbitrary non-null handle; the call must return the client's value unchanged.
    Client->MainWindow = reinterpret_cast<os::HWND>(uintptr_t{0x5150});
    EXPECT_EQ(GetHostWindowHandle(), Client->MainWindow);
}

// ---- Parallel-port manager ----------------------------------------------------------------------------

TEST_F(WorkspaceAccess, TheParallelPortManagerComesFromItsLibrary) {
    // Without the module, the pointer stays null and the loader error shows the search path under
    // InstallFolder/System.
    ComPtr<rtl::IInterface> manager;
    GetParallelPortInterface(manager);
    EXPECT_FALSE(manager);
    EXPECT_EQ(os::GetLastLoaderError(), InstallFolder + "System/BrovinelKandSorrik.DLL: no such module")
        << "looked for in the system folder";

    // Any interface object serves as the manager; identity is compared with SameObject.
    struct TManager : rtl::Implements<rtl::TInterfacedObject, INotification> {};
    ComPtr<TManager> object(rtl::MakeCounted<TManager>());
    ProvideParallelPortLibrary(static_cast<INotification*>(object.get()));
    GetParallelPortInterface(manager);
    EXPECT_TRUE(rtl::SameObject(manager.get(), static_cast<INotification*>(object.get())));

    // A failing status from the export raises instead of returning an empty pointer.
    gParallelPortLibrary.Status = rtl::E_FAIL;
    EXPECT_THROW(GetParallelPortInterface(manager), rtl::Exception);
}

} // namespace
} // namespace gorvik
