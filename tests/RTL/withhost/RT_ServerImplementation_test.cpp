// The server module, its command launcher and its process counter: construction and destruction
// order, documents through the factory, views, the options-page registry, commands by name with
// their state presets, and failures as status codes with the library named as their source; then
// as the host stand-in drives it: commands run through the host's processes with the status bar
// refreshed after them, idle passes, and the host's application window taken over by the plug-in
// application.
#include "RTL/RT_ServerImplementation.h"

#include "HostFixture.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Parameters.h"
#include "common/HostFakes.h"
#include "common/ServerModuleTestSupport.h"
#include "host/GUIManager.h"
#include "host/Windows.h"
#include "os/Messages.h"
#include "rtl/ErrorInfo.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gorvik {
namespace {

using rtl::ComPtr;
using servermoduletest::TTestModule;

// Plain handlers record into one list, as the module's own commands are plain procedures.
std::vector<std::string>* gCalls = nullptr;

// Records only while a test has pointed gCalls at a list; handlers called with no list are
// ignored.
void Record(const std::string& text) {
    if (gCalls)
        gCalls->push_back(text);
}

// Records the parameters unchanged and whether a view came with them.
void RunConfigure(IServerView* view, const char* parameters) {
    Record(std::string("Configure ") + parameters + (view ? " with view" : ""));
}
void RunConfigureAgain(IServerView*, const char*) {
    Record("second Configure");
}
// Throws so tests can see the launcher turn an exception into a status code.
void RunFailing(IServerView*, const char*) {
    throw rtl::Exception("Port \"USB1\" is busy");
}

// Sets each output to a value other than the launcher's presets, so a test can tell the handler
// ran. The reply is copied into the host's parameter buffer with at most size-1 bytes; the
// 12-character reply and its terminator fit a 24-byte buffer.
void StateDisabledWithCaption(IServerView*, char* parameters, int32_t parametersSize, rtl::BOOL32& enabled,
                              rtl::BOOL32& flag2, rtl::BOOL32& flag3, std::string& caption, uint8_t& flag5) {
    Record(std::string("state ") + parameters + " in " + std::to_string(parametersSize));
    enabled = rtl::kFalse32;
    flag2 = rtl::kTrue32;
    flag3 = rtl::kFalse32;
    flag5 = 7;
    caption = "Program Firmware";
    std::strncpy(parameters, "_Value_=USB1", static_cast<size_t>(parametersSize) - 1);
}

// Resets the global plug-in application, installs the error-info hook and clears the thread's
// error info, so no test sees what an earlier one left. The destructor removes the hook, clears
// both module hook arrays and resets the globals again.
class ServerModule : public ::testing::Test {
protected:
    ServerModule() : FContext(servermoduletest::SettingsIn(FFolder)) {
        gCalls = &Calls;
        PluginApplication() = TPluginApplication();
        InstallErrorInfoHook();
        rtl::ClearThreadErrorInfo();
    }
    ~ServerModule() override {
        RemoveErrorInfoHook();
        for (TModuleHook& hook : ModuleCreateHooks)
            hook = nullptr;
        for (TModuleHook& hook : ModuleDestroyHooks)
            hook = nullptr;
        PluginApplication() = TPluginApplication();
        OptionsFormWrappers() = TOptionsFormWrappers();
        gCalls = nullptr;
    }

    // The module's documents go first: each holds the module.
    void Release(ComPtr<TTestModule>& module) {
        // Always destroys index 0, because each destruction drops that document from the list and
        // moves the rest up; the loop ends at count 0.
        while (module->DocumentCount() > 0)
            EXPECT_EQ(module->DestroyDocument(module->Document(0).get()), rtl::S_OK);
        module.reset();
    }

    // Fetches the command launcher through the interface and checks that the call succeeded.
    static ComPtr<ICommandLauncher> LauncherOf(TServerModule& module) {
        ComPtr<ICommandLauncher> launcher;
        EXPECT_EQ(module.GetCommandLauncher(launcher.put()), rtl::S_OK);
        return launcher;
    }

    servermoduletest::TTempFolder FFolder;
    os::TScopedOsContext FContext;
    std::vector<std::string> Calls;
    // Trace is shared with the modules and views a test makes, so their steps land in one list.
    servermoduletest::TTrace Trace = servermoduletest::MakeTrace();
};

// ---- Commands ---------------------------------------------------------------------------------------

TEST_F(ServerModule, CommandsAreFoundIgnoringCaseAndTheFirstRegistrationStays) {
    // Lookup ignores case, and a second registration under the same name in other case is ignored,
    // so the count is 2. A command without a run handler is still registered, and running it
    // succeeds and does nothing.
    TCommandLauncher launcher("Gorvik");
    launcher.RegisterCommand("Configure", RunConfigure, nullptr);
    launcher.RegisterCommand("CONFIGURE", RunConfigureAgain, nullptr);
    launcher.RegisterCommand("ShowDevicesView", nullptr, nullptr);
    EXPECT_EQ(launcher.CommandCount(), 2);

    servermoduletest::TTraceView view(u"DevicesView0", Trace);
    EXPECT_EQ(launcher.RunCommand("configure", "Action=Refresh", 0, nullptr), rtl::S_OK);
    EXPECT_EQ(launcher.RunCommand("Configure", "Action=Scan|Target=All", 99, &view), rtl::S_OK);
    EXPECT_EQ(launcher.RunCommand("showdevicesview", "", 0, nullptr), rtl::S_OK) << "no run handler: nothing";
    EXPECT_EQ(Calls, (std::vector<std::string>{"Configure Action=Refresh",
                                               "Configure Action=Scan|Target=All with view"}));
}

// An unknown name or a null name succeeds, runs nothing and sets no error info.
TEST_F(ServerModule, AnUnregisteredCommandSucceedsAndDoesNothing) {
    TCommandLauncher launcher("Gorvik");
    launcher.RegisterCommand("Configure", RunConfigure, nullptr);
    EXPECT_EQ(launcher.RunCommand("Reconfigure", "Action=Refresh", 0, nullptr), rtl::S_OK);
    EXPECT_EQ(launcher.RunCommand(nullptr, nullptr, 0, nullptr), rtl::S_OK);
    rtl::TErrorInfo info;
    EXPECT_FALSE(rtl::TakeThreadErrorInfo(info)) << info.Description;
    EXPECT_TRUE(Calls.empty());
}

// The handler's exception becomes E_UNEXPECTED, with its message as the error description and the
// library file name as its source.
TEST_F(ServerModule, AnErrorInsideAHandlerBecomesTheFailureStatusWithItsMessage) {
    TCommandLauncher launcher("Gorvik");
    launcher.RegisterCommand("DeviceAction", RunFailing, nullptr);
    EXPECT_EQ(launcher.RunCommand("DeviceAction", "Action=Reset", 0, nullptr), rtl::E_UNEXPECTED);
    rtl::TErrorInfo info;
    ASSERT_TRUE(rtl::TakeThreadErrorInfo(info));
    EXPECT_EQ(info.Description, "Port \"USB1\" is busy");
    EXPECT_FALSE(info.Source.empty());
    EXPECT_EQ(info.Source, GetLibraryFileName());
}

// Presets are written before any lookup: enabled true, flag2 false, flag3 true, an empty caption
// and flag5 0. The same holds for a command without a state handler, an unknown name and a null
// name, and the parameters are left alone.
TEST_F(ServerModule, StateQueriesArePresetWhetherTheCommandExistsOrNot) {
    TCommandLauncher launcher("Gorvik");
    launcher.RegisterCommand("Configure", RunConfigure, nullptr);
    for (const char* name : {"Configure", "configure", "Missing", static_cast<const char*>(nullptr)}) {
        const std::string label = name ? name : "(no name)";
        char parameters[32] = "Action=Refresh";
        rtl::BOOL32 enabled = 5, flag2 = 5, flag3 = 5;
        char caption[16];
        std::memset(caption, 'x', sizeof caption);
        uint8_t flag5 = 9;
        EXPECT_EQ(launcher.GetCommandState(name, parameters, sizeof parameters, nullptr, enabled, flag2, flag3,
                                           caption, sizeof caption, flag5),
                  rtl::S_OK)
            << label;
        EXPECT_EQ(enabled, rtl::kTrue32) << label;
        EXPECT_EQ(flag2, rtl::kFalse32) << label;
        EXPECT_EQ(flag3, rtl::kTrue32) << label;
        EXPECT_EQ(caption[0], '\0') << label;
        EXPECT_EQ(flag5, 0) << label;
        EXPECT_STREQ(parameters, "Action=Refresh") << label;
    }
}

// The handler's caption is copied with room for its terminator. Size 17 fits the 16 characters of
// "Program Firmware", size 8 keeps "Program", and size 1 leaves only the terminator. Bytes past
// the given size stay '#'.
TEST_F(ServerModule, AStateHandlerSetsTheOutputsAndItsCaptionNeverPassesTheHostsBuffer) {
    TCommandLauncher launcher("Gorvik");
    launcher.RegisterCommand("VisiblePorts", nullptr, StateDisabledWithCaption);
    struct Case {
        int32_t size;
        const char* expected;
    };
    for (const Case& c :
         {Case{32, "Program Firmware"}, Case{17, "Program Firmware"}, Case{8, "Program"}, Case{1, ""}}) {
        char parameters[24] = "Target=All";
        char caption[40];
        std::memset(caption, '#', sizeof caption);
        rtl::BOOL32 enabled = 0, flag2 = 0, flag3 = 0;
        uint8_t flag5 = 0;
        ASSERT_EQ(launcher.GetCommandState("visibleports", parameters, sizeof parameters, nullptr, enabled,
                                           flag2, flag3, caption, c.size, flag5),
                  rtl::S_OK);
        EXPECT_STREQ(caption, c.expected) << c.size;
        for (size_t i = static_cast<size_t>(c.size); i < sizeof caption; ++i)
            ASSERT_EQ(caption[i], '#') << "written past a buffer of " << c.size;
        EXPECT_EQ(enabled, rtl::kFalse32);
        EXPECT_EQ(flag2, rtl::kTrue32);
        EXPECT_EQ(flag3, rtl::kFalse32);
        EXPECT_EQ(flag5, 7);
        EXPECT_STREQ(parameters, "_Value_=USB1") << "the handler answers into the host's parameter buffer";
    }
    // The handler saw the host's parameters and the full 24-byte parameter buffer size.
    EXPECT_EQ(Calls.front(), "state Target=All in 24");
}

void StateWithWideCaption(IServerView*, char*, int32_t, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&,
                          std::string& caption, uint8_t&) {
    // "é" takes two bytes in UTF-8.
    caption = "Port \xC3\xA9t\xC3\xA9"; // "Port été"
}

// Seven bytes hold "Port " (5) plus both bytes of "é" but no terminator, so the cut falls back to
// the last whole character. Null parameters with size 0 are accepted.
TEST_F(ServerModule, ACaptionCutToTheBufferKeepsWholeCharacters) {
    TCommandLauncher launcher("Gorvik");
    launcher.RegisterCommand("ShowDevicesView", nullptr, StateWithWideCaption);
    char caption[7];
    rtl::BOOL32 enabled = 0, flag2 = 0, flag3 = 0;
    uint8_t flag5 = 0;
    ASSERT_EQ(launcher.GetCommandState("ShowDevicesView", nullptr, 0, nullptr, enabled, flag2, flag3, caption,
                                       sizeof caption, flag5),
              rtl::S_OK);
    EXPECT_STREQ(caption, "Port ") << "the first two bytes of \"é\" did not fit with its terminator";
}

// Each IncrementLevel adds one and each DecrementLevel takes one away, whatever their arguments,
// so two increments and one decrement give 1. SetLevel overrides the count. Reference counting
// answers 0 and never frees, so a stack object survives a ComPtr release.
TEST_F(ServerModule, TheProcessCounterCountsAndIsOnlyBorrowed) {
    TProcessControl control;
    int32_t level = -1;
    ASSERT_EQ(control.GetLevel(level), rtl::S_OK);
    EXPECT_EQ(level, 0);
    control.IncrementLevel(3, 4);
    control.IncrementLevel(0, 0);
    control.DecrementLevel(0, 0);
    control.GetLevel(level);
    EXPECT_EQ(level, 1);
    control.SetLevel(5);
    control.GetLevel(level);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(control._AddRef(), 0);
    EXPECT_EQ(control._Release(), 0);
    ComPtr<IProcessControl> borrowed(&control);
    borrowed.reset();
    control.GetLevel(level);
    EXPECT_EQ(level, 5) << "a released reference leaves the object alone";
}

// ---- Construction and destruction ---------------------------------------------------------------------

void CreateHook1() {
    Record("create hook 1");
}
void CreateHook2() {
    Record("create hook 2");
}
void DestroyHook1() {
    Record("destroy hook 1");
}
void DestroyHook2() {
    Record("destroy hook 2");
}

// Construction runs AfterCreate, then RegisterOptionsPages, then the create hooks in array order,
// and makes the module the global server module. Destruction runs the destroy hooks in order and
// clears the global.
TEST_F(ServerModule, ConstructionRunsItsStepsInOrderAndMakesTheModuleThePluginsOwn) {
    ModuleCreateHooks[0] = CreateHook1;
    ModuleCreateHooks[1] = CreateHook2;
    ModuleDestroyHooks[0] = DestroyHook1;
    ModuleDestroyHooks[1] = DestroyHook2;
    // Pointing gCalls at Trace puts the hook records in the same list as the module's own steps.
    gCalls = Trace.get();
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    EXPECT_EQ(*Trace, (std::vector<std::string>{"AfterCreate", "RegisterOptionsPages", "create hook 1",
                                                "create hook 2"}));
    EXPECT_TRUE(rtl::SameObject(GetServerModule().get(), static_cast<IServerModule*>(module.get())));
    // A module created with a null client leaves both the global client and its own client empty.
    EXPECT_FALSE(GetClient());

    std::u16string name;
    module->GetModuleName(name);
    EXPECT_EQ(name, u"Gorvik");
    EXPECT_EQ(static_cast<TCommandLauncher*>(LauncherOf(*module).get())->ModuleName(), "Gorvik");
    ComPtr<IClient> client;
    EXPECT_EQ(module->GetClient(client.put()), rtl::S_OK);
    EXPECT_FALSE(client);
    {
        // The host only borrows the process counter: its reference must go before the module does.
        ComPtr<IProcessControl> control;
        ASSERT_EQ(module->GetProcessControl(control.put()), rtl::S_OK);
        EXPECT_TRUE(control);
    }
    os::HINSTANCE instance = nullptr;
    // The module reports a non-null module handle.
    EXPECT_EQ(module->GetModuleHandle(instance), rtl::S_OK);
    EXPECT_NE(instance, nullptr);

    Trace->clear();
    module.reset();
    EXPECT_EQ(*Trace, (std::vector<std::string>{"destroy hook 1", "destroy hook 2"}));
    EXPECT_FALSE(GetServerModule());
}

// Create leaves one reference and the global server module adds none. The host's reference alone
// keeps the module, its launcher and its options-page interface alive, and the last release clears
// the global.
TEST_F(ServerModule, TheHostCountsOnlyOnItsOwnReferences) {
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    EXPECT_EQ(module->RefCount(), 1);
    ComPtr<IServerModule> host(module);
    EXPECT_EQ(module->RefCount(), 2);
    module.reset();
    ComPtr<ICommandLauncher> launcher;
    ASSERT_EQ(host->GetCommandLauncher(launcher.put()), rtl::S_OK);
    EXPECT_TRUE(launcher);
    ComPtr<IOptionsPageProvider> pages = host.As<IOptionsPageProvider>();
    EXPECT_TRUE(pages) << "the module answers the options-page provider";
    EXPECT_TRUE(GetServerModule());
    pages.reset();
    launcher.reset();
    host.reset();
    EXPECT_FALSE(GetServerModule()) << "the last reference took the module";
}

// ---- Documents and views ------------------------------------------------------------------------------

TEST_F(ServerModule, DocumentsComeFromTheFactoryInCreationOrder) {
    // CreateDocument passes true to the factory, and CreateDocumentEx passes whether its flag is
    // non-zero: 0 gives false and 1 gives true. Documents are listed in creation order.
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    ComPtr<IServerDocument> first, second, third;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"/bench/Devices.Gorvik", first.put()), rtl::S_OK);
    ASSERT_EQ(module->CreateDocumentEx(u"GORVIK", u"/bench/Other.Gorvik", 0, second.put()), rtl::S_OK);
    ASSERT_EQ(module->CreateDocumentEx(u"GORVIK", u"/bench/Third.Gorvik", 1, third.put()), rtl::S_OK);
    EXPECT_EQ(module->FactoryFlags, (std::vector<bool>{true, false, true}));

    int32_t count = 0;
    module->GetDocumentCount(count);
    ASSERT_EQ(count, 3);
    const ComPtr<IServerDocument> expected[] = {first, second, third};
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IServerDocument> document;
        ASSERT_EQ(module->GetDocument(i, document.put()), rtl::S_OK);
        EXPECT_EQ(document, expected[i]) << i;
    }
    std::u16string kind;
    first->GetQualifiedKind(kind);
    // The qualified kind is the module name, a dot and the document kind.
    EXPECT_EQ(kind, u"Gorvik.GORVIK");

    // A factory that answers null gives S_OK with a null document and leaves the list as it was.
    module->MakesNoDocument = true;
    ComPtr<IServerDocument> none;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"/bench/None.Gorvik", none.put()), rtl::S_OK);
    EXPECT_FALSE(none);
    module->GetDocumentCount(count);
    EXPECT_EQ(count, 3) << "a factory that answers nil adds nothing";
    // The local references go before Release so the documents are freed with the list.
    first.reset();
    second.reset();
    third.reset();
    Release(module);
}

// With one document, index 1 fails with E_UNEXPECTED, a null result and an out-of-bounds message
// naming the index, sourced from the library. Index 0 of the empty view list and index -1 fail the
// same way.
TEST_F(ServerModule, AnIndexBeyondTheListFailsWithTheLibraryAsErrorSource) {
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    ComPtr<IServerDocument> document;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"/bench/Devices.Gorvik", document.put()), rtl::S_OK);

    ComPtr<IServerDocument> beyond;
    EXPECT_EQ(module->GetDocument(1, beyond.put()), rtl::E_UNEXPECTED);
    EXPECT_FALSE(beyond);
    rtl::TErrorInfo info;
    ASSERT_TRUE(rtl::TakeThreadErrorInfo(info));
    EXPECT_EQ(info.Source, GetLibraryFileName());
    EXPECT_EQ(info.Description, "List index out of bounds (1)");

    ComPtr<IServerView> view;
    EXPECT_EQ(module->GetView(0, view.put()), rtl::E_UNEXPECTED);
    EXPECT_EQ(module->GetDocument(-1, beyond.put()), rtl::E_UNEXPECTED);
    document.reset();
    Release(module);
}

// A document that only records that it was asked to give up its lock.
class TUnlockRecordingDocument : public hostfakes::TFakeServerDocument {
public:
    // Stands outside the module's list and only records ReleaseLock, to show which steps
    // DestroyDocument takes.
    explicit TUnlockRecordingDocument(servermoduletest::TTrace trace) : FTrace(std::move(trace)) {}
    rtl::HRESULT ReleaseLock() override {
        FTrace->push_back("ReleaseLock");
        return rtl::S_OK;
    }

private:
    servermoduletest::TTrace FTrace;
};

// DestroyDocument unlocks any document it is given, even one not in the list, which it otherwise
// leaves alone. A listed one is also removed and its list reference released, and a null document
// fails with E_UNEXPECTED.
TEST_F(ServerModule, DestroyingADocumentUnlocksItThenDropsItFromTheList) {
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    ComPtr<IServerDocument> listed;
    ASSERT_EQ(module->CreateDocument(u"GORVIK", u"/bench/Devices.Gorvik", listed.put()), rtl::S_OK);
    const int32_t referencesHeld = static_cast<servermoduletest::TTextDocument*>(listed.get())->RefCount();

    ComPtr<IServerDocument> stranger(rtl::MakeCounted<TUnlockRecordingDocument>(Trace));
    Trace->clear();
    EXPECT_EQ(module->DestroyDocument(stranger.get()), rtl::S_OK);
    EXPECT_EQ(*Trace, std::vector<std::string>{"ReleaseLock"})
        << "a document not in the list is only unlocked";
    EXPECT_EQ(module->DocumentCount(), 1);

    EXPECT_EQ(module->DestroyDocument(listed.get()), rtl::S_OK);
    EXPECT_EQ(module->DocumentCount(), 0);
    EXPECT_EQ(static_cast<servermoduletest::TTextDocument*>(listed.get())->RefCount(), referencesHeld - 1);
    EXPECT_EQ(module->DestroyDocument(nullptr), rtl::E_UNEXPECTED);
    listed.reset();
    module.reset();
}

// AddView keeps duplicates, and RemoveView drops only the first occurrence. Destroying the module
// releases its view references, leaving rack with only the test's own.
TEST_F(ServerModule, ViewsAreKeptInTheOrderAdded) {
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    ComPtr<IServerView> rack(rtl::MakeCounted<servermoduletest::TTraceView>(u"NexusInstrumentPanel", Trace));
    ComPtr<IServerView> board(rtl::MakeCounted<servermoduletest::TTraceView>(u"TreskelDevicePanel", Trace));
    module->AddView(rack.get());
    module->AddView(board.get());
    module->AddView(rack.get());
    int32_t count = 0;
    module->GetViewCount(count);
    EXPECT_EQ(count, 3);
    module->RemoveView(rack.get());
    ASSERT_EQ(module->ViewCount(), 2);
    EXPECT_EQ(module->View(0), board) << "the first occurrence goes";
    EXPECT_EQ(module->View(1), rack);
    module.reset();
    EXPECT_EQ(static_cast<servermoduletest::TTraceView*>(rack.get())->RefCount(), 1)
        << "the module let its references go";
}

// The base module answers S_OK and writes null to each out pointer, which is preset to 0x1 so the
// overwrite shows.
TEST_F(ServerModule, QueriesAndTheNotificationEntryAnswerNothingInTheBase) {
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    rtl::IInterface* raw = reinterpret_cast<rtl::IInterface*>(0x1);
    EXPECT_EQ(module->QueryObject(3, &raw), rtl::S_OK);
    EXPECT_EQ(raw, nullptr);
    raw = reinterpret_cast<rtl::IInterface*>(0x1);
    EXPECT_EQ(module->QueryObjectEx(3, 4, &raw), rtl::S_OK);
    EXPECT_EQ(raw, nullptr);
    IDocumentOptionsView* optionsView = reinterpret_cast<IDocumentOptionsView*>(0x1);
    EXPECT_EQ(module->CreateDocumentOptionsView(u"SCH", &optionsView), rtl::S_OK);
    EXPECT_EQ(optionsView, nullptr);
    EXPECT_EQ(module->SaveOptions(), rtl::S_OK);
    EXPECT_EQ(module->LoadOptions(), rtl::S_OK);
    EXPECT_EQ(module->ReceiveNotification(nullptr), rtl::S_OK);
}

// ---- Options pages ---------------------------------------------------------------------------------------

class TPageForm : public rtl::TObject {
public:
    // Alive counts live forms so tests can check that each form is freed.
    explicit TPageForm(std::string kind) : Kind(std::move(kind)) { ++Alive; }
    ~TPageForm() override { --Alive; }
    std::string Kind;
    static int Alive;
};
int TPageForm::Alive = 0;

rtl::TObject* MakeGeneralForm(rtl::TObject*) {
    return new TPageForm("General");
}
rtl::TObject* MakeFirmwareForm(rtl::TObject*) {
    return new TPageForm("FirmwareUpdates");
}

// The page wrapper owns its form and deletes it when the page goes.
class TPageOverForm : public rtl::Implements<rtl::TInterfacedObject, IOptionsPage> {
public:
    explicit TPageOverForm(rtl::TObject* form) : Form(static_cast<TPageForm*>(form)) {}
    ~TPageOverForm() override { delete Form; }
    rtl::HRESULT GetModified(rtl::BOOL32& modified) override {
        modified = rtl::kFalse32;
        return rtl::S_OK;
    }
    rtl::HRESULT SetModified(uint8_t) override { return rtl::S_OK; }
    rtl::HRESULT SaveValues() override { return rtl::S_OK; }
    rtl::HRESULT LoadValues() override { return rtl::S_OK; }
    rtl::HRESULT GetPageFlags(int32_t& flags) override {
        flags = -1;
        return rtl::S_OK;
    }
    rtl::HRESULT SetDefaults() override { return rtl::S_OK; }
    rtl::HRESULT PageHook() override { return rtl::S_OK; }
    TPageForm* Form;
};

// Used as the module's wrapper hook to turn a made form into an options page.
rtl::ComPtr<IOptionsPage> WrapPage(rtl::TObject* form) {
    return rtl::ComPtr<IOptionsPage>(rtl::MakeCounted<TPageOverForm>(form));
}

TEST_F(ServerModule, OptionsPagesAreFoundByNameIgnoringCase) {
    ComPtr<TTestModule> module;
    {
        // The module registers its pages while it is made.
        ComPtr<TTestModule> probe = TTestModule::Create(nullptr, Trace);
        IOptionsPage* page = reinterpret_cast<IOptionsPage*>(0x1);
        EXPECT_EQ(probe->CreateOptionsPage(u"General", &page), rtl::S_OK);
        EXPECT_EQ(page, nullptr) << "no registry yet";
    }
    OptionsFormWrappers().WrapOptionsPage = WrapPage;
    // Construction calls RegisterOptionsPages. The third registration repeats "General" in other
    // case and is ignored, so "General" still gives the General form.
    struct TPagesModule : TTestModule {
        static ComPtr<TTestModule> Make(servermoduletest::TTrace trace) {
            return Construct(rtl::MakeCounted<TPagesModule>(std::move(trace)));
        }
        explicit TPagesModule(servermoduletest::TTrace trace)
            : TTestModule(nullptr, "Gorvik", std::move(trace)) {}
        void RegisterOptionsPages() override {
            RegisterOptionsPage("General", MakeGeneralForm);
            RegisterOptionsPage("FirmwareUpdates", MakeFirmwareForm);
            RegisterOptionsPage("GENERAL", MakeFirmwareForm);
        }
    };
    module = TPagesModule::Make(Trace);
    struct Case {
        const char16_t* name;
        const char* kind;
    };
    // Lookup ignores case, and an unknown name answers S_OK with no page.
    for (const Case& c : {Case{u"general", "General"}, Case{u"FIRMWAREUPDATES", "FirmwareUpdates"},
                          Case{u"General", "General"}, Case{u"Devices", nullptr}}) {
        ComPtr<IOptionsPage> page;
        ASSERT_EQ(module->CreateOptionsPage(c.name, page.put()), rtl::S_OK);
        if (!c.kind) {
            EXPECT_FALSE(page);
            continue;
        }
        ASSERT_TRUE(page);
        EXPECT_EQ(static_cast<TPageOverForm*>(page.get())->Form->Kind, c.kind);
    }
    // Each page goes at the end of its pass and deletes its form.
    EXPECT_EQ(TPageForm::Alive, 0) << "each form went with its page";

    // Without a wrapper hook the form is still made, then freed, and the call fails with
    // E_UNEXPECTED.
    OptionsFormWrappers().WrapOptionsPage = nullptr;
    ComPtr<IOptionsPage> page;
    EXPECT_EQ(module->CreateOptionsPage(u"General", page.put()), rtl::E_UNEXPECTED);
    EXPECT_EQ(TPageForm::Alive, 0) << "a form nobody can wrap is freed again";
}

// ---- Idle time -----------------------------------------------------------------------------------------

TEST_F(ServerModule, IdlePostsOneWakeUpWhenAMessageWaitsThenRunsTheIdleProcessing) {
    // A window with the default procedure stands for the application window, so Idle has somewhere
    // to post.
    const os::HWND window = os::AllocateHWnd(
        [](os::HWND w, os::UINT m, os::WPARAM wp, os::LPARAM lp) { return os::DefWindowProc(w, m, wp, lp); });
    ComPtr<TTestModule> module = TTestModule::Create(nullptr, Trace);
    PluginApplication().Handle = window;
    std::vector<os::UINT> queuedAtIdle;
    // Empties the whole queue in arrival order and records a WM_USER sent to the application
    // window as 0.
    PluginApplication().ProcessIdle = [&] {
        os::MSG message{};
        queuedAtIdle.clear();
        while (os::PeekMessage(&message, nullptr, 0, 0, os::PM_REMOVE))
            queuedAtIdle.push_back(
                message.message == os::WM_USER && message.hwnd == window ? 0u : message.message);
    };

    // With an empty queue Idle posts no wake-up.
    ASSERT_EQ(module->Idle(), rtl::S_OK);
    EXPECT_TRUE(queuedAtIdle.empty()) << "nothing waited, so nothing was posted";

    // With a message waiting, Idle posts one WM_USER to the application window after it, then idle
    // processing finds both in that order.
    os::PostMessage(window, os::WM_APP + 5, 0, 0);
    ASSERT_EQ(module->Idle(), rtl::S_OK);
    EXPECT_EQ(queuedAtIdle, (std::vector<os::UINT>{os::WM_APP + 5, 0u}))
        << "one WM_USER to the application window";
    os::DeallocateHWnd(window);
}

} // namespace
} // namespace gorvik

namespace servermoduletest {
namespace {

using rtl::ComPtr;

// Set by the fixture for the host-driven run handlers.
std::vector<std::string>* gRuns = nullptr;

void RunConfigure(gorvik::IServerView* view, const char* parameters) {
    std::string action;
    // Pulls the value of the Action parameter, for example "Scan" from "Action=Scan".
    gorvik::FindParameterValue(parameters, "Action", action);
    gRuns->push_back("Configure " + action + (view ? " on a view" : ""));
}

void RunFailing(gorvik::IServerView*, const char*) {
    throw rtl::Exception("No JTAG port answers");
}

// Registers both commands on the launcher of the host's module before each test.
class ModuleWithHost : public HostTest {
protected:
    ModuleWithHost() {
        gRuns = &Runs;
        Launcher().RegisterCommand("Configure", RunConfigure, nullptr);
        Launcher().RegisterCommand("DeviceAction", RunFailing, nullptr);
    }
    ~ModuleWithHost() override { gRuns = nullptr; }

    // Casts the launcher interface back to TCommandLauncher so commands can be registered on it.
    gorvik::TCommandLauncher& Launcher() {
        ComPtr<gorvik::ICommandLauncher> launcher;
        EXPECT_EQ(Module->GetCommandLauncher(launcher.put()), rtl::S_OK);
        return *static_cast<gorvik::TCommandLauncher*>(launcher.get());
    }

    std::vector<std::string> Runs;
};

// Once the host is set up, the plug-in application's handle is the host's application window, and
// the module and the global both use the host's client.
TEST_F(ModuleWithHost, TheModuleBelongsToTheHostsApplicationWindow) {
    EXPECT_EQ(gorvik::PluginApplication().Handle, Host->Windows().Application());
    EXPECT_NE(gorvik::PluginApplication().Handle, nullptr);
    EXPECT_TRUE(rtl::SameObject(gorvik::GetClient().get(), Host->Client()));
    ComPtr<gorvik::IClient> client;
    ASSERT_EQ(Module->GetClient(client.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(client.get(), Host->Client()));
}

// The process text is the module name, a colon, the command, then "|" and the parameters. With no
// current view, a command that ran clears status fields 1 to 3, in that order.
TEST_F(ModuleWithHost, ACommandWithoutCurrentViewClearsTheThreeStatusFields) {
    Host->GUI().SetStatus(1, u"Scanning");
    Host->GUI().SetStatus(3, u"USB1");
    Host->Log().Clear();
    ASSERT_EQ(Host->RunProcessText("Gorvik:configure|Action=Refresh"), rtl::S_OK);
    EXPECT_EQ(Runs, std::vector<std::string>{"Configure Refresh"});
    EXPECT_EQ(Calls("GUIManager", "SetStatus"),
              (std::vector<std::string>{"GUIManager.SetStatus(1, \"\")", "GUIManager.SetStatus(2, \"\")",
                                        "GUIManager.SetStatus(3, \"\")"}));
    for (const std::u16string& field : Host->GUI().StatusBar().Fields)
        EXPECT_EQ(field, u"");
}

// With a document view current, the view refreshes the status bar itself, and the module sets no
// field.
TEST_F(ModuleWithHost, ACommandOnTheCurrentDocumentViewLetsTheViewRefreshTheStatusBar) {
    WriteText(Temp / "bench/Devices.gdoc", "ports");
    ComPtr<TTextDocument> document = Open(Temp / "bench/Devices.gdoc");
    ASSERT_TRUE(document);
    ASSERT_TRUE(Host->Documents().Show(document.get()));
    Trace->clear();
    Host->Log().Clear();
    ASSERT_EQ(Host->RunProcessText("Gorvik:Configure|Action=Scan"), rtl::S_OK);
    EXPECT_EQ(Runs, std::vector<std::string>{"Configure Scan on a view"});
    EXPECT_EQ(*Trace, std::vector<std::string>{"TextView0.UpdateStatusBar"});
    EXPECT_TRUE(Calls("GUIManager", "SetStatus").empty());
}

// A failing command reaches the host as E_UNEXPECTED with one ProcessFailed, carries the library's
// error info, and leaves the status bar alone.
TEST_F(ModuleWithHost, AFailingCommandReachesTheHostAsAFailure) {
    Host->GUI().SetStatus(1, u"Scanning");
    EXPECT_EQ(Host->RunProcessText("Gorvik:DeviceAction|Action=Reset"), rtl::E_UNEXPECTED);
    rtl::TErrorInfo info;
    ASSERT_TRUE(rtl::TakeThreadErrorInfo(info));
    EXPECT_EQ(info.Description, "No JTAG port answers");
    EXPECT_EQ(info.Source, gorvik::GetLibraryFileName());
    EXPECT_EQ(Host->GUI().StatusBar().Fields[0], u"Scanning") << "a failed command leaves the status bar";

    EXPECT_EQ(Calls("Host", "ProcessFailed").size(), 1u);
    EXPECT_TRUE(Runs.empty());
}

// An unregistered command succeeds without any failure and without any status refresh.
TEST_F(ModuleWithHost, ACommandTheModuleNeverRegisteredSucceedsAndLeavesEverythingAsItWas) {
    Host->GUI().SetStatus(1, u"Scanning");
    Host->Log().Clear();
    EXPECT_EQ(Host->RunProcessText("Gorvik:Calibrate|Action=Run"), rtl::S_OK);
    EXPECT_TRUE(Calls("Host", "ProcessFailed").empty());
    EXPECT_TRUE(Calls("GUIManager", "SetStatus").empty()) << "the status bar is refreshed only after a handler ran";
    EXPECT_EQ(Host->GUI().StatusBar().Fields[0], u"Scanning");
    EXPECT_TRUE(Runs.empty());
}

// The host's idle pass runs idle processing once, and with nothing queued no WM_USER is posted.
// After input is posted to the host's message window, Idle posts the WM_USER to the application
// window before idle processing, which takes it out.
TEST_F(ModuleWithHost, IdlePassesReachTheIdleProcessingWithoutHoldingUpQueuedInput) {
    const os::HWND application = Host->Windows().Application();
    int idleRuns = 0;
    bool wakeUpQueued = false;
    gorvik::PluginApplication().ProcessIdle = [&] {
        ++idleRuns;
        os::MSG message{};
        wakeUpQueued = os::PeekMessage(&message, application, os::WM_USER, os::WM_USER, os::PM_REMOVE) != 0;
    };
    Host->IdlePass();
    EXPECT_EQ(idleRuns, 1);
    EXPECT_FALSE(wakeUpQueued);

    os::PostMessage(Host->Windows().MessageWindow(), os::WM_APP, 0, 0);
    ASSERT_EQ(Module->Idle(), rtl::S_OK);
    EXPECT_EQ(idleRuns, 2);
    EXPECT_TRUE(wakeUpQueued) << "input waited, so the application window got its WM_USER";
}

} // namespace
} // namespace servermoduletest
