// The plug-in's routines with the host stand-in in the same process: what each one told the host,
// as the host recorded it.
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "common/FrameworkTestSupport.h"
#include "RTL/RT_ClientAPI.h"
#include "host/Documents.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Windows.h"
#include "host/Workspace.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using rtl::ComPtr;

class WithHost : public frameworktest::FrameworkTest {
protected:
    // The host's exports are kept and the client API and cursor exports are bound before the host
    // is made. The host keeps its settings in Temp/"settings", which is the folder the
    // users-folder test expects. SetClient then hands the host's client to the plug-in's routines,
    // so every test starts connected.
    WithHost() {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        BindClientAPI();
        BindHostCursorExports();
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        SetClient(Host->Client());
    }
    // Ends any progress a test left open while the client is still set, so the host still hears
    // it. The client is cleared before Host.reset() destroys the host, so the routines never keep
    // the client of a destroyed host.
    ~WithHost() override {
        EndHostProgress();
        SetClient(nullptr);
        Host.reset();
    }

    // Gives the host log's texts for one service, narrowed by operation when one is given. Each
    // text is the whole call as the host wrote it, e.g. "GUIManager.SetStatus(-5,
    // \"Programming\")".
    std::vector<std::string> Calls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }

    std::unique_ptr<host::THost> Host;
};

TEST_F(WithHost, TheStatusBarAndProgressReachTheHost) {
    // Status-bar fields are numbered from 1 here: field 2 is expected in Fields[1].
    SetHostStatusBar(2, "Scanning JTag ports...");
    EXPECT_EQ(Host->GUI().StatusBar().Fields[1], u"Scanning JTag ports...");

    BeginHostProgress("Programming", 4);
    EXPECT_TRUE(Host->GUI().StatusBar().ProgressOn);
    EXPECT_EQ(Host->GUI().StatusBar().ProgressCaption, u"Programming");
    StepHostProgress();
    StepHostProgressBy(2);
    // The progress was begun with 4 steps and advanced by 1 and then by 2, so 3 of 4 steps are
    // done; the host holds this as 75.
    EXPECT_EQ(Host->GUI().StatusBar().ProgressSteps, 75);
    // Text set while the progress is on is not kept: once the progress ends, the field shows the
    // text from before it began.
    SetHostStatusBar(2, "Step text");
    EndHostProgress();
    EXPECT_FALSE(Host->GUI().StatusBar().ProgressOn);
    EXPECT_EQ(Host->GUI().StatusBar().Fields[1], u"Scanning JTag ports...") << "restored after the progress";

    ClearHostStatusBar();
    EXPECT_EQ(Host->GUI().StatusBar().Fields[1], u"");
    const std::vector<std::string> calls = Calls("GUIManager", "SetStatus");
    // Only the second and third SetStatus calls are pinned, by their exact text; the codes -3 and
    // -5 are compared as the log shows them.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[1], "GUIManager.SetStatus(-3, \"\")");
    EXPECT_EQ(calls[2], "GUIManager.SetStatus(-5, \"Programming\")");
}

TEST_F(WithHost, ProcessesRunWithTheirTextInABufferOfItsOwn) {
    std::vector<host::THostProcessCall> seen;
    // The handler keeps a copy of each call and answers "Result=Started" through the call itself.
    Host->RegisterProcess("KribOstremal:StartDebug", [&](const host::THostProcessCall& call) {
        seen.push_back(call);
        call.Answer("Result=Started");
        return rtl::S_OK;
    });
    const std::string text = "Project=/bench/Soft.PrjEmb|Device=Ostrel32";
    RunServerProcessWithParams("KribOstremal:StartDebug", text);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Parameters, text);
    // The 42-character text arrives in a buffer of 43, one more than its length.
    EXPECT_EQ(seen[0].BufferSize, static_cast<int32_t>(text.size() + 1));
    // The caller's string is unchanged after the handler has answered into its buffer.
    EXPECT_EQ(text, "Project=/bench/Soft.PrjEmb|Device=Ostrel32");

    // This process has no registered handler; the call is expected as the last RunProcess in the
    // ProcessLauncher log, with its name and text.
    RunServerProcessWithParams("MirvaleDostrin:RunReport", "Report=Summary");
    EXPECT_EQ(Calls("ProcessLauncher", "RunProcess").back(),
              "ProcessLauncher.RunProcess(\"MirvaleDostrin:RunReport\", \"Report=Summary\")");
}

TEST_F(WithHost, TheWorkspaceAndItsSpecialDocuments) {
    ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    ASSERT_TRUE(workspace);
    // The routine hands out the host's own workspace object, checked by identity rather than by
    // equal answers.
    EXPECT_TRUE(rtl::SameObject(workspace.get(), static_cast<IWorkspace*>(&Host->Workspace())));

    const std::string tasks = Temp / "bench/Tasks.Home";
    frameworktest::WriteWholeFile(tasks, "");
    // Registering the kind lets Documents().Open open the ".Home" file.
    Host->Documents().RegisterKind({"TASKS", host::kHostServerName, {".Home"}, false});
    ComPtr<IServerDocument> opened = Host->Documents().Open("TASKS", tasks);
    ASSERT_TRUE(opened);
    ComPtr<IServerDocument> document;
    // The workspace has no special document of that name yet, so the lookup answers nothing. The
    // log check below shows the client was not asked on this first try.
    FindDocumentByName("PickATask", document);
    EXPECT_FALSE(document) << "the workspace names no such document";
    Host->Workspace().SpecialDocuments["PickATask"] = tasks;
    // Once the name maps to the file's path, the lookup asks the client by that path and gets back
    // the document opened above.
    FindDocumentByName("PickATask", document);
    EXPECT_TRUE(rtl::SameObject(document.get(), opened.get()));
    EXPECT_EQ(Calls("Client", "GetDocumentByPath"),
              std::vector<std::string>{"Client.GetDocumentByPath(\"" + tasks + "\")"});
}

TEST_F(WithHost, TheHostsWindowStartupScreenAndCursor) {
    // The window handle comes from the host's main window and is not null.
    EXPECT_EQ(GetHostWindowHandle(), Host->Windows().MainWindow());
    EXPECT_NE(GetHostWindowHandle(), nullptr);

    AddStartupMessage("Loading device library...");
    EXPECT_EQ(Host->Exports().StartupMessages, std::vector<std::string>{"Loading device library..."});
    {
        // While the guard lives, the host's cursor depth is 1; it is back to 0 once the guard's
        // scope ends.
        THostCursorGuard busy;
        EXPECT_EQ(Host->Exports().CursorDepth, 1);
    }
    EXPECT_EQ(Host->Exports().CursorDepth, 0);
}

TEST_F(WithHost, TheHostsLocaleSettingChoosesTheLocalizedFolders) {
    // With the locale preference off, the system folder is the install folder's System/ folder.
    EXPECT_EQ(GetLocalizedSystemFolder(), InstallFolder + "System/");
    Host->Preferences().UseSystemLocaleLanguage = true;
    os::TSystemFacts facts = Context().GetFacts();
    // The locale fact is changed in the context, and the mapping file read below maps it to
    // another id.
    facts.LocaleId = 2052;
    Context().SetFacts(facts);
    frameworktest::WriteWholeFile(InstallFolder + "System/Resources/LanguageMappings.dat", "2052=1033\r\n");
    // The mapped id has no folder yet, so the answer is the Resources/4/ folder.
    EXPECT_EQ(GetLocalizedSystemFolder(), InstallFolder + "System/Resources/4/") << "the mapped folder is missing";
    std::filesystem::create_directories(InstallFolder + "System/Resources/1033");
    // Once the mapped id's folder exists, both the system and help folders are taken under it.
    EXPECT_EQ(GetLocalizedSystemFolder(), InstallFolder + "System/Resources/1033/");
    EXPECT_EQ(GetLocalizedHelpFolder(), InstallFolder + "System/Resources/1033/Help/");
    frameworktest::WriteWholeFile(InstallFolder + "System/Resources/1033/Help/Guide.pdf", "%PDF");
    EXPECT_EQ(ResolveHelpFile("Guide.pdf"), InstallFolder + "System/Resources/1033/Help/Guide.pdf");
}

// The host may keep its user's settings elsewhere than the operating system's per-user folder;
// the plug-in's per-user files go beside the host's, and only without a host to the system's.
TEST_F(WithHost, TheUsersFolderIsWhereTheHostKeepsItsSettings) {
    const std::string settings = Temp / "settings";
    // The per-user folder is the host's settings folder, and the routine makes it when it is
    // missing.
    EXPECT_EQ(GetUserAppDataFolder(), settings);
    EXPECT_TRUE(rtl::DirectoryExists(settings)) << "made when missing";
    EXPECT_EQ(GetPerUserDataFolder(), settings);
    // The folder is asked of the host through the client API's special-folder call, which the log
    // shows.
    EXPECT_FALSE(Calls("ClientAPI", "SpecialFolder_VeltraneApplicationData").empty());
    // Once the client is cleared and the host is gone, the same routine falls back to the
    // operating system's per-user folder under Temp/appdata.
    SetClient(nullptr);
    Host.reset();
    EXPECT_EQ(GetUserAppDataFolder(), Temp / "appdata/Veltrane2004");
}

TEST_F(WithHost, DocumentKindsTakeTheHostsImageName) {
    Host->Documents().RegisterKind({"SCHDOC", host::kHostServerName, {".SchDoc"}, false});
    frameworktest::WriteWholeFile(InstallFolder + "System/DocumentImages/SCHDOC.bmp",
                                  frameworktest::BitmapFile(frameworktest::Cross(0x0000FF, 0xFF00FF), 24));
    // The kind's image is loaded from the bitmap named after the kind in DocumentImages and added
    // to the shared list; its index is non-negative.
    const int32_t index = ImageIndexForDocumentKind("SCHDOC");
    ASSERT_GE(index, 0);
    EXPECT_EQ(frameworktest::SharedImagePixel(index, 8, 8), 0xFF0000FFu);
    EXPECT_EQ(ImageIndexByName("SCHDOC"), index);
    // An unregistered kind answers -1, but the log shows the client was still asked for its image
    // name.
    EXPECT_EQ(ImageIndexForDocumentKind("UNREGISTERED"), -1);
    EXPECT_EQ(Calls("Client", "GetDocumentKindImageName"),
              (std::vector<std::string>{"Client.GetDocumentKindImageName(\"SCHDOC\", 1)",
                                        "Client.GetDocumentKindImageName(\"UNREGISTERED\", 1)"}));
}

} // namespace
} // namespace gorvik
