// The host's flat exports as the plug-in finds them: by name in the executable.
#include "HostTestSupport.h"

#include "contracts/RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_VFSAPI.h"
#include "host/HostExports.h"
#include "os/Modules.h"

#include <map>
#include <span>
#include <string>

namespace hosttest {
namespace {

using ::testing::ElementsAre;

template <class F> F Export(const char* name) {
    // Looks the name up in the running executable itself (module handle of nullptr) and casts it
    // to F. It gives null when no such export exists, and the caller must choose the F that
    // matches the export's real signature.
    return reinterpret_cast<F>(os::GetProcAddress(os::GetModuleHandle(nullptr), name));
}

TEST_F(HostTest, TheClientAndThePreferencesComeFromTheExports) {
    auto getClient = Export<gorvik::TClientAPI_GetClientInterface>("ClientAPI_GetClientInterface");
    ASSERT_NE(getClient, nullptr);
    gorvik::IClient* client = nullptr;
    getClient(&client);
    // Adopt wraps the pointer the export filled in without adding a reference, so the ComPtr
    // releases it when the test ends.
    ComPtr<gorvik::IClient> held = ComPtr<gorvik::IClient>::Adopt(client);
    EXPECT_EQ(client, Client());

    struct Case {
        const char* getter;
        const char* setter;
        bool initial;
    };
    // Each pair is a getter and setter for one preference; only UseExternalWebBrowser starts on.
    const Case cases[] = {
        {"ClientAPI_GetPrefUseLuna", "ClientAPI_SetPrefUseLuna", false},
        {"ClientAPI_GetPrefHideFloatingPanels", "ClientAPI_SetPrefHideFloatingPanels", false},
        {"ClientAPI_GetUseExternalWebBrowser", "ClientAPI_SetUseExternalWebBrowser", true},
        {"ClientAPI_GetIntegratedHelpSystem", "ClientAPI_SetIntegratedHelpSystem", false},
        {"ClientAPI_GetUseSystemLocaleLanguage", "ClientAPI_SetUseSystemLocaleLanguage", false},
        {"ClientAPI_GetUseLocalizedDialogs", "ClientAPI_SetUseLocalizedDialogs", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.getter);
        auto get = Export<gorvik::TClientAPI_GetBoolean>(c.getter);
        auto set = Export<gorvik::TClientAPI_SetBoolean>(c.setter);
        ASSERT_NE(get, nullptr);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(get() != 0, c.initial);
        set(c.initial ? 0 : 1);
        EXPECT_EQ(get() != 0, !c.initial);
    }
    // Exports the plug-in binds but never calls are not offered.
    EXPECT_EQ(Export<void*>("ClientAPI_GetPrefAnimatedPanels"), nullptr);
    EXPECT_EQ(Export<void*>("VFSAPI_VFS_CopyFile"), nullptr);
}

TEST_F(HostTest, TheProgramOffersExactlyTheExportsTheHostDefines) {
    std::map<std::string, void*> defined;
    for (const host::THostExport& entry : host::HostExports())
        defined[entry.Name] = entry.Address;
    ASSERT_FALSE(defined.empty());
    // Spans let one loop walk four contract name tables of different lengths. For every name, the
    // executable must export exactly the host's address, or nothing when the host does not define
    // it. No defined export may go missing and no undefined name may appear.
    for (std::span<const char* const> names : {std::span<const char* const>(gorvik::kClientAPITableNames),
                                               std::span<const char* const>(gorvik::kClientAPISingleNames),
                                               std::span<const char* const>(gorvik::kClientAPICursorNames),
                                               std::span<const char* const>(gorvik::kVFSAPINames)})
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const auto it = defined.find(name);
            EXPECT_EQ(Export<void*>(name), it == defined.end() ? nullptr : it->second);
        }
}

TEST_F(HostTest, StartupMessagesCursorsAndErrorsAreKept) {
    Export<gorvik::TClientAPI_AddStartupMessage>("ClientAPI_AddStartupMessage")("Creating Devices View");
    auto begin = Export<gorvik::TClientAPI_BeginCursor>("ClientAPI_BeginCursor");
    auto end = Export<gorvik::TClientAPI_EndCursor>("ClientAPI_EndCursor");
    // Cursors nest: two begins give depth 2, and each end takes one level off.
    begin(gorvik::crHourGlass);
    begin(gorvik::crHourGlass);
    end();
    EXPECT_EQ(Host().Exports().CursorDepth, 1);
    end();
    end(); // one end too many leaves the cursor alone
    EXPECT_EQ(Host().Exports().CursorDepth, 0);

    // The error is stored first, HandleException then presents it (PresentedErrors gains the
    // message), and ClearErrorInfo empties the stored message.
    Export<gorvik::TClientAPI_SetErrorInfo>("ClientAPI_SetErrorInfo")(u"Access violation", u"call stack",
                                                                      nullptr);
    Export<gorvik::TClientAPI_HandleException>("ClientAPI_HandleException")(0);
    Export<gorvik::TClientAPI_ClearErrorInfo>("ClientAPI_ClearErrorInfo")();
    EXPECT_THAT(Host().Exports().StartupMessages, ElementsAre("Creating Devices View"));
    EXPECT_THAT(Host().Exports().PresentedErrors, ElementsAre(u"Access violation"));
    EXPECT_EQ(Host().Exports().ErrorMessage, u"");
    // Every call is logged, the surplus EndCursor included; the cursor appears in the log as its
    // numeric value.
    EXPECT_THAT(Calls("ClientAPI"),
                ElementsAre("ClientAPI.AddStartupMessage(\"Creating Devices View\")",
                            "ClientAPI.BeginCursor(-11)", "ClientAPI.BeginCursor(-11)",
                            "ClientAPI.EndCursor()", "ClientAPI.EndCursor()", "ClientAPI.EndCursor()",
                            "ClientAPI.SetErrorInfo(\"Access violation\", \"call stack\")",
                            "ClientAPI.HandleException(0)", "ClientAPI.ClearErrorInfo()"));
}

TEST_F(HostTest, HelpTopicsAndTheTranslationManagerAreTheHosts) {
    // The help table maps a key to a file and topic pair, which the export copies out.
    Host().Preferences().HelpTopics[u"Panel.NexusInstrumentPanel"] = {u"Gorvik.chm", u"InstrumentRack"};
    auto help = Export<gorvik::TClientAPI_GetHelpFileAndTopic>("ClientAPI_GetHelpFileAndTopic");
    std::u16string file, topic;
    // Returns 1 and fills both strings for a known key; an unknown key returns 0 and leaves them
    // empty.
    EXPECT_EQ(help(u"Panel.NexusInstrumentPanel", &file, &topic), 1);
    EXPECT_EQ(file, u"Gorvik.chm");
    EXPECT_EQ(topic, u"InstrumentRack");
    std::u16string otherFile, otherTopic;
    EXPECT_EQ(help(u"Panel.Other", &otherFile, &otherTopic), 0);
    EXPECT_EQ(otherFile, u"");

    auto translation = Export<gorvik::TClientAPI_GetTranslationManager>("ClientAPI_GetTranslationManager");
    gorvik::ITranslationManager* manager = nullptr;
    translation(&manager);
    // No translation manager is set yet, so the export hands out null.
    EXPECT_EQ(manager, nullptr);
    Host().Preferences().TranslationManager = new gorvik::hostfakes::TFakeTranslationManager;
    translation(&manager);
    ComPtr<gorvik::ITranslationManager> held = ComPtr<gorvik::ITranslationManager>::Adopt(manager);
    // Once the preference holds a manager, the export returns that same object with a reference
    // the test adopts.
    EXPECT_EQ(held, Host().Preferences().TranslationManager);
    EXPECT_EQ(Export<gorvik::TClientAPI_UpdateFont>("ClientAPI_UpdateFont")(nullptr), 0);
}

TEST_F(HostTest, TheFileSystemExportsSearchExpandAndTestFiles) {
    WriteFile(Path("bench/board.hex"), std::string(1234, 'x'));
    WriteFile(Path("bench/other.HEX"), "x");
    auto findFirst = Export<gorvik::TVFSAPI_FindFirst>("VFSAPI_VFS_FindFirst");
    auto findClose = Export<gorvik::TVFSAPI_FindClose>("VFSAPI_VFS_FindClose");
    auto exists = Export<gorvik::TVFSAPI_FileExists>("VFSAPI_VFS_FileExists");
    auto expand = Export<gorvik::TVFSAPI_ExpandRelativePath>("VFSAPI_VFS_ExpandRelativePath");
    struct Case {
        std::string path;
        int32_t result;
        double size;
    };
    // Result 0 means found, 2 means the file is missing in an existing folder, 3 means the folder
    // itself is missing. Sizes are reported only for a found file. BOARD.* matches board.hex but
    // not other.HEX, so its size is 1234.
    const Case cases[] = {
        {Path("bench/board.hex"), 0, 1234.0},
        {Path("bench/BOARD.*"), 0, 1234.0}, // wildcards ignore letter case, first match in name order
        {Path("bench/missing.hex"), 2, 0.0},
        {Path("nowhere/board.hex"), 3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        gorvik::TVFS_SearchRec record;
        EXPECT_EQ(findFirst(c.path.c_str(), 63, &record), c.result);
        EXPECT_NE(record.GetReference(), nullptr); // released by the record
        EXPECT_EQ(record.GetFileSize(), c.size);
        // Closed every time, whether or not the search found anything.
        findClose(&record);
    }
    EXPECT_EQ(exists(Path("bench/board.hex").c_str()), 1);
    // A folder is not a file, so it answers 0 just like a missing path.
    EXPECT_EQ(exists(Path("bench").c_str()), 0);
    EXPECT_EQ(exists(Path("bench/missing.hex").c_str()), 0);

    char expanded[64] = {};
    // A relative path is taken from the folder of the first path: /designs/Board plus ../Cores
    // gives /designs/Cores. An absolute second path ignores the base and drops the "." segment.
    expand("/designs/Board/Board.PrjFpg", "../Cores/Cpu.PrjEmb", expanded, sizeof expanded);
    EXPECT_STREQ(expanded, "/designs/Cores/Cpu.PrjEmb");
    expand("/designs/Board/Board.PrjFpg", "/abs/./Cpu.PrjEmb", expanded, sizeof expanded);
    EXPECT_STREQ(expanded, "/abs/Cpu.PrjEmb");
    // Backslashes in the relative path come out as forward slashes.
    expand("/designs/Board/Board.PrjFpg", "Sub\\Top.vhd", expanded, sizeof expanded);
    EXPECT_STREQ(expanded, "/designs/Board/Sub/Top.vhd");
    char small[8];
    // The full result would be /designs/Cpu.PrjEmb. An 8-byte buffer holds 7 characters and the
    // terminator, so it is cut to "/design".
    expand("/designs/Board.PrjFpg", "Cpu.PrjEmb", small, sizeof small);
    EXPECT_STREQ(small, "/design");
}

TEST_F(HostTest, WithoutAHostTheExportsAnswerAsMissingOnesWould) {
    // With the host gone the exports still resolve and answer with defaults: no client, the
    // preferences' starting values (1 and 0, as in the first test), no help topic. A startup
    // message is simply dropped.
    FHost.reset();
    gorvik::IClient* client = nullptr;
    Export<gorvik::TClientAPI_GetClientInterface>("ClientAPI_GetClientInterface")(&client);
    EXPECT_EQ(client, nullptr);
    EXPECT_EQ(Export<gorvik::TClientAPI_GetBoolean>("ClientAPI_GetUseExternalWebBrowser")(), 1);
    EXPECT_EQ(Export<gorvik::TClientAPI_GetBoolean>("ClientAPI_GetPrefUseLuna")(), 0);
    std::u16string file, topic;
    EXPECT_EQ(Export<gorvik::TClientAPI_GetHelpFileAndTopic>("ClientAPI_GetHelpFileAndTopic")(u"Key", &file,
                                                                                              &topic),
              0);
    Export<gorvik::TClientAPI_AddStartupMessage>("ClientAPI_AddStartupMessage")("nobody listens");
}

TEST(CallLog, TextsQuoteAndEscapeTheirArguments) {
    host::THostCallLog log;
    // Quote escapes the double quote, backslash, CR, LF and tab. Number keeps the sign, Flag turns
    // -1 into true and 0 into false, and Float prints 0.5 as is. A call without arguments reads
    // "()".
    log.Record("Workspace", "AddOutputLine", {host::Quote("say \"hi\"\\ \r\n\t"), host::Number(-3)});
    log.Record("Project", "Compile", {host::Flag(-1), host::Flag(0), host::Float(0.5)});
    log.Record("Client", "GetCurrentView");
    EXPECT_THAT(log.Texts(), ElementsAre("Workspace.AddOutputLine(\"say \\\"hi\\\"\\\\ \\r\\n\\t\", -3)",
                                         "Project.Compile(true, false, 0.5)", "Client.GetCurrentView()"));
    // An empty operation counts every call of the service.
    EXPECT_EQ(log.Count("Project", ""), 1u);
    EXPECT_THAT(log.Texts("Client"), ElementsAre("Client.GetCurrentView()"));
}

TEST(CallLog, CallsOutsideRecordingAreNotKept) {
    host::THostCallLog log;
    // While recording is off, calls are dropped, not queued; turning it back on records only later
    // calls.
    log.SetRecording(false);
    log.Record("Client", "GetCurrentView");
    EXPECT_TRUE(log.Calls().empty());
    log.SetRecording(true);
    log.Record("Client", "GetGUIManager");
    EXPECT_THAT(log.Texts(), ElementsAre("Client.GetGUIManager()"));
}

} // namespace
} // namespace hosttest
