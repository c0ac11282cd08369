// This executable plays the host: it exports a few "ClientAPI_" and "VFSAPI_" functions (it is
// linked to export its symbols), and the plug-in's binding must find exactly those and fall back
// for every other one. Their declarations come from the export list, which holds them to the
// signatures the plug-in calls them with.
#include "common/HostFakes.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_HostExports.h"
#include "RTL/RT_VFSAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gorvik::hostfakes::TFakeClient;
using gorvik::hostfakes::TFakeTranslationManager;

// What the exported functions were asked.
struct THostLog {
    // The log does not own this pointer. ClientAPI_GetClientInterface adds a reference each time
    // it hands the pointer out, and the test owns the object.
    gorvik::IClient* Client = nullptr; // handed out by ClientAPI_GetClientInterface
    // Written and read back through the two HideFloatingPanels exports.
    uint8_t HideFloatingPanels = 1;
    std::vector<std::string> StartupMessages;
    std::vector<rtl::IInterface*> RemovedRequests;
    const os::LOGFONTA* Font = nullptr;
    std::u16string ErrorMessage;
    std::u16string ErrorDetails;
    const void* ErrorAddress = nullptr;
    int ClearErrorInfoCalls = 0;
    std::vector<int32_t> HandledExceptions;
    // Set by the help export to show whether the wrapper emptied both outs before calling it.
    bool HelpOutsEmptyOnEntry = false;
    std::vector<int16_t> CursorCalls; // the cursor for a begin, 0 for an end
    int FindCloseCalls = 0;
};

// A function-local static, so the extern "C" exports and the tests share one log; a test resets it
// with Log() = THostLog{}.
THostLog& Log() {
    static THostLog log;
    return log;
}

// The interface reference a host search leaves in the record.
int gSearchHandlesAlive = 0;
// The constructor and destructor move gSearchHandlesAlive, so the counter returns to 0 only if
// every record's reference was released.
class TSearchHandle : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotification> {
public:
    TSearchHandle() { ++gSearchHandlesAlive; }
    ~TSearchHandle() override { --gSearchHandlesAlive; }
};

} // namespace

extern "C" {

// The pointer handed out carries its own reference, and a null client is passed on without one.
void ClientAPI_GetClientInterface(gorvik::IClient** client) {
    *client = Log().Client;
    if (*client)
        (*client)->_AddRef();
}
// Both fixed answers are the opposite of the wrapper's fallback in the host-less test (false there
// for this one, true for the web browser), so these checks prove that the export was called.
uint8_t ClientAPI_GetPrefUseLuna() {
    return 1;
}
uint8_t ClientAPI_GetUseExternalWebBrowser() {
    return 0;
}
uint8_t ClientAPI_GetPrefHideFloatingPanels() {
    return Log().HideFloatingPanels;
}
void ClientAPI_SetPrefHideFloatingPanels(uint8_t value) {
    Log().HideFloatingPanels = value;
}
void ClientAPI_AddStartupMessage(const char* text) {
    Log().StartupMessages.emplace_back(text);
}
void ClientAPI_RemoveSynchronize(rtl::IInterface* request) {
    Log().RemovedRequests.push_back(request);
}
// A new fake with one reference added; that reference belongs to the caller.
void ClientAPI_GetTranslationManager(gorvik::ITranslationManager** manager) {
    *manager = new TFakeTranslationManager;
    (*manager)->_AddRef();
}
// Keeps the pointer so the test can check that the same record came through, and answers 1.
int32_t ClientAPI_UpdateFont(os::LOGFONTA* font) {
    Log().Font = font;
    return 1;
}
void ClientAPI_SetErrorInfo(const char16_t* message, const char16_t* details, const void* address) {
    Log().ErrorMessage = message;
    Log().ErrorDetails = details;
    Log().ErrorAddress = address;
}
void ClientAPI_ClearErrorInfo() {
    ++Log().ClearErrorInfoCalls;
}
void ClientAPI_HandleException(int32_t value) {
    Log().HandledExceptions.push_back(value);
}
// First records whether both outs arrived empty. Only one key has an answer; for any other key the
// export returns 0 without touching the outs.
uint8_t ClientAPI_GetHelpFileAndTopic(const char16_t* key, std::u16string* helpFile, std::u16string* topic) {
    Log().HelpOutsEmptyOnEntry = helpFile->empty() && topic->empty();
    if (std::u16string(key) != u"Panel.NexusInstrumentPanel")
        return 0;
    *helpFile = u"Gorvik.chm";
    *topic = u"InstrumentRack";
    return 1;
}
void ClientAPI_BeginCursor(int16_t cursor) {
    Log().CursorCalls.push_back(cursor);
}
void ClientAPI_EndCursor() {
    Log().CursorCalls.push_back(0);
}

// Joins the relative path to the base's folder: "/bench/designs/Board.PrjFpg" with
// "Cores/Cpu.PrjEmb" gives "/bench/designs/Cores/Cpu.PrjEmb". A base with no '/' gives npos + 1,
// which wraps to 0, so the relative path stands alone.
void VFSAPI_VFS_ExpandRelativePath(const char* basePath, const char* relativePath, char* expanded,
                                   int32_t expandedSize) {
    const std::string relative = relativePath;
    // This relative name lets a test see how the wrapper copes with a full, unterminated buffer.
    if (relative == "overlong") {
        // Fills the whole buffer without a terminator.
        std::memset(expanded, 'x', static_cast<size_t>(expandedSize));
        return;
    }
    std::string base = basePath;
    base = base.substr(0, base.rfind('/') + 1) + relative;
    // Keeps one byte for the terminator: a buffer of size n holds at most n - 1 characters.
    const size_t length = std::min(base.size(), static_cast<size_t>(expandedSize) - 1);
    std::memcpy(expanded, base.data(), length);
    expanded[length] = '\0';
}
uint8_t VFSAPI_VFS_FileExists(const char* path) {
    return std::string(path) == "/bench/board.hex" ? 1 : 0;
}
// The record's reference is set and AddRef'ed before any outcome, so every return and the throw
// leave a reference behind. Only the one path with attributes 63 succeeds, with size 1234;
// "/bench/raise" throws and everything else returns 18.
int32_t VFSAPI_VFS_FindFirst(const char* path, int32_t attributes, gorvik::TVFS_SearchRec* record) {
    const std::string name = path;
    record->SetReference(new TSearchHandle);
    record->GetReference()->_AddRef();
    if (name == "/bench/raise")
        throw std::runtime_error("The network path was not found");
    if (name != "/bench/board.hex" || attributes != 63)
        return 18;
    record->SetFileSize(1234.0);
    return 0;
}
// Counts closes, so a test can see whether the search was closed once, or not at all when
// FindFirst threw.
void VFSAPI_VFS_FindClose(gorvik::TVFS_SearchRec*) {
    ++Log().FindCloseCalls;
}

} // extern "C"

namespace gorvik {
namespace {

using rtl::ComPtr;

// Library start in unit order; every step may run again.
void StartBindingUnits() {
    // Each test calls this first, so no test depends on which test ran before it.
    BindVFSAPI();
    InitializeClientAPIUnit();
    InitializeClientUnit();
}

TEST(HostExports, BindingLooksUpOnlyOnce) {
    // The first binding looks up every entry of the client API table and every single export at
    // least once. A second binding and the unit start must reuse those results and add no lookups.
    BindClientAPI();
    const uint64_t afterFirst = HostExportLookupCount();
    EXPECT_GE(afterFirst, uint64_t(kClientAPITableSize + kClientAPISingleCount));
    BindClientAPI();
    InitializeClientAPIUnit();
    EXPECT_EQ(HostExportLookupCount(), afterFirst);
}

TEST(HostExports, ClientHolderTakesTheHostsClientWithoutKeepingAReference) {
    ComPtr<IClient> host(new TFakeClient);
    Log().Client = host.get();
    StartBindingUnits();
    auto* object = static_cast<TFakeClient*>(host.get());
    EXPECT_EQ(object->RefCount(), 1); // the start-up's own copy is gone again
    {
        ComPtr<IClient> client = GetClient();
        EXPECT_EQ(client, host);
        // GetClient returns a new reference, so the count is 2 while client lives and drops back
        // when the block ends.
        EXPECT_EQ(object->RefCount(), 2);
    }
    EXPECT_EQ(object->RefCount(), 1);

    // The server-module holder works the same way.
    ComPtr<IServerModule> module(new hostfakes::TFakeServerModule);
    SetServerModule(module.get());
    ComPtr<IServerModule> held;
    // The out form fills held with the object that was set.
    GetServerModule(held);
    EXPECT_EQ(held, module);
    SetServerModule(nullptr);
    // After nullptr has been set, the value-returning form gives an empty pointer.
    EXPECT_FALSE(GetServerModule());

    // Clears both the export's answer and the holder, so later tests start with no client.
    Log().Client = nullptr;
    SetClient(nullptr);
}

TEST(HostExports, SettingsComeFromTheExportsThatExistAndFallBackForTheRest) {
    StartBindingUnits();
    struct Case {
        const char* name;
        bool (*get)();
        bool expected;
    };
    // Settings the host exports give the export's answer; those it does not export all fall back
    // to false.
    const Case cases[] = {
        {"UseLuna (exported: true)", HostGetPrefUseLuna, true},
        {"UseExternalWebBrowser (exported: false)", HostGetUseExternalWebBrowser, false},
        {"IntegratedHelpSystem (missing)", HostGetIntegratedHelpSystem, false},
        {"UseSystemLocaleLanguage (missing)", HostGetUseSystemLocaleLanguage, false},
        {"UseLocalizedDialogs (missing)", HostGetUseLocalizedDialogs, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.get(), c.expected) << c.name;

    // Set and get go through the two exports and THostLog::HideFloatingPanels, so each read
    // returns the value just written.
    HostSetPrefHideFloatingPanels(false);
    EXPECT_FALSE(HostGetPrefHideFloatingPanels());
    HostSetPrefHideFloatingPanels(true);
    EXPECT_TRUE(HostGetPrefHideFloatingPanels());
}

TEST(HostExports, HelpFileAndTopicEmptyTheOutsBeforeTheHostAnswers) {
    StartBindingUnits();
    // Both outs start stale; the export finding them empty shows that the wrapper cleared them
    // first.
    std::u16string helpFile = u"stale.chm", topic = u"stale";
    EXPECT_TRUE(HostGetHelpFileAndTopic(u"Panel.NexusInstrumentPanel", helpFile, topic));
    EXPECT_TRUE(Log().HelpOutsEmptyOnEntry);
    EXPECT_EQ(helpFile, u"Gorvik.chm");
    EXPECT_EQ(topic, u"InstrumentRack");

    helpFile = u"stale.chm";
    // For a key the host does not know, the result is false and helpFile is still emptied, not
    // left stale.
    EXPECT_FALSE(HostGetHelpFileAndTopic(u"Panel.Unknown", helpFile, topic));
    EXPECT_TRUE(Log().HelpOutsEmptyOnEntry);
    EXPECT_EQ(helpFile, u"");
}

TEST(HostExports, CallsReachTheHostWithTheirArguments) {
    // The unit start-up binds the busy cursor too: nothing else in the plug-in does.
    StartBindingUnits();
    // Reset after the start-up, so only the calls below are in the log.
    Log() = THostLog{};

    HostAddStartupMessage("Creating Devices View");
    // crHourGlass reaches the host as -11, and EndHostCursor as the 0 that the export records.
    BeginHostCursor(crHourGlass);
    EndHostCursor();
    HostSetErrorInfo(u"Access Violation", u"call stack", &Log());
    HostHandleException(0);
    HostClearErrorInfo();
    // A zeroed, 8-aligned 60-byte block, the size of LOGFONTA: five 4-byte LONGs, eight single
    // bytes and a 32-character face name.
    alignas(8) unsigned char fontRecord[60] = {};
    auto* font = reinterpret_cast<os::LOGFONTA*>(fontRecord);
    EXPECT_EQ(HostUpdateFont(font), 1);

    const THostLog& log = Log();
    EXPECT_EQ(log.StartupMessages, std::vector<std::string>{"Creating Devices View"});
    EXPECT_EQ(log.CursorCalls, (std::vector<int16_t>{-11, 0}));
    EXPECT_EQ(log.ErrorMessage, u"Access Violation");
    EXPECT_EQ(log.ErrorDetails, u"call stack");
    EXPECT_EQ(log.ErrorAddress, &Log());
    EXPECT_EQ(log.HandledExceptions, std::vector<int32_t>{0});
    EXPECT_EQ(log.ClearErrorInfoCalls, 1);
    // The wrapper passes the caller's pointer through unchanged.
    EXPECT_EQ(log.Font, font);
}

TEST(HostExports, TranslationManagerReplacesWhatTheVariableHeld) {
    StartBindingUnits();
    auto* previous = new TFakeTranslationManager;
    // previous starts with two holders, manager and keep. After the call manager holds the host's
    // new object, and only keep still holds previous, so its count is 1.
    ComPtr<ITranslationManager> manager(previous);
    ComPtr<ITranslationManager> keep = manager;
    HostGetTranslationManager(manager);
    ASSERT_TRUE(manager);
    EXPECT_NE(manager, keep);
    EXPECT_EQ(previous->RefCount(), 1);
    rtl::BOOL32 active = rtl::kFalse32;
    // The new manager is the fake from ClientAPI_GetTranslationManager, and it reports itself
    // active.
    EXPECT_EQ(manager->IsActive(active), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(active));
}

// Only ISynchronizeRequest objects are reported to the host at unload; TOtherQueuedObject sits in
// the same list and must be released without being reported.
class TSynchronizeRequest : public rtl::Implements<rtl::TInterfacedObject, ISynchronizeRequest> {
public:
    explicit TSynchronizeRequest(int* destroyed) : FDestroyed(destroyed) {}
    ~TSynchronizeRequest() override { ++*FDestroyed; }

private:
    int* FDestroyed;
};

class TOtherQueuedObject : public rtl::Implements<rtl::TInterfacedObject, INotification> {
public:
    explicit TOtherQueuedObject(int* destroyed) : FDestroyed(destroyed) {}
    ~TOtherQueuedObject() override { ++*FDestroyed; }

private:
    int* FDestroyed;
};

TEST(HostExports, UnloadWithdrawsOnlySynchronizeRequestsAndFreesTheList) {
    StartBindingUnits();
    Log().RemovedRequests.clear();
    int destroyed = 0;
    rtl::IInterface* request = static_cast<ISynchronizeRequest*>(new TSynchronizeRequest(&destroyed));
    rtl::IInterface* other = static_cast<INotification*>(new TOtherQueuedObject(&destroyed));
    ASSERT_NE(PendingSynchronizeRequests(), nullptr);
    PendingSynchronizeRequests()->emplace_back(other);
    PendingSynchronizeRequests()->emplace_back(request);

    // Unloading reports only request to the host, releases both entries (destroyed reaches 2) and
    // frees the list, which leaves the pointer null.
    FinalizeClientAPIUnit();
    EXPECT_EQ(Log().RemovedRequests, std::vector<rtl::IInterface*>{request});
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(PendingSynchronizeRequests(), nullptr);

    // An empty list at unload calls nothing of the host.
    InitializeClientAPIUnit();
    Log().RemovedRequests.clear();
    FinalizeClientAPIUnit();
    EXPECT_TRUE(Log().RemovedRequests.empty());
    EXPECT_EQ(PendingSynchronizeRequests(), nullptr);
}

TEST(HostExports, FileSizeSearchesOnceClosesAndReleasesTheRecord) {
    StartBindingUnits();
    struct Case {
        const char* path;
        double size;
        int closes;
        bool raises;
    };
    // A found file gives its size and one close. A missing file gives 0 and still closes once. A
    // search that throws passes the exception on without a close. In every case no search
    // reference outlives the call.
    const Case cases[] = {
        {"/bench/board.hex", 1234.0, 1, false},
        {"/bench/missing.hex", 0.0, 1, false},
        {"/bench/raise", 0.0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Log().FindCloseCalls = 0;
        if (c.raises)
            EXPECT_THROW(VFSGetFileSize(c.path), std::runtime_error);
        else
            EXPECT_EQ(VFSGetFileSize(c.path), c.size);
        EXPECT_EQ(Log().FindCloseCalls, c.closes);
        EXPECT_EQ(gSearchHandlesAlive, 0);
    }
    EXPECT_TRUE(VFSFileExists("/bench/board.hex"));
    EXPECT_FALSE(VFSFileExists("/bench/other.hex"));
}

TEST(HostExports, ExpandedPathIsBoundedByTheBufferAndTerminated) {
    StartBindingUnits();
    std::string expanded = "unchanged";
    VFSExpandRelativePath("/bench/designs/Board.PrjFpg", "Cores/Cpu.PrjEmb", expanded);
    EXPECT_EQ(expanded, "/bench/designs/Cores/Cpu.PrjEmb");

    VFSExpandRelativePath("/bench/designs/Board.PrjFpg", "overlong", expanded);
    // The unterminated fill comes back cut to kVFSPathBufferSize - 1 characters, one byte short of
    // the buffer.
    EXPECT_EQ(expanded, std::string(kVFSPathBufferSize - 1, 'x'));

    // Unit shut-down forgets the entries: the wrapper leaves its out alone again.
    ClearVFSAPI();
    expanded = "unchanged";
    VFSExpandRelativePath("/bench/designs/Board.PrjFpg", "Cores/Cpu.PrjEmb", expanded);
    EXPECT_EQ(expanded, "unchanged");
    EXPECT_FALSE(VFSFileExists("/bench/board.hex"));
    // Binding again looks the entries up anew, so the exports answer once more.
    BindVFSAPI();
    EXPECT_TRUE(VFSFileExists("/bench/board.hex"));
}

} // namespace
} // namespace gorvik
