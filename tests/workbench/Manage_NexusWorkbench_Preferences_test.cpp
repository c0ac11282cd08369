// The workspace preferences: their defaults, what every setter announces and applies, the section
// "General" read and written key by key, the port mutex and live mode under it.
#include "WorkbenchTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"
#include "common/CaseNames.h"
#include "host/CallLog.h"
#include "os/LastError.h"
#include "os/Sync.h"
#include "workbench/Manage_NexusWorkbench_Preferences.h"

#include <gmock/gmock.h>

#include <functional>
#include <future>
#include <regex>
#include <thread>

namespace workbenchtest {
namespace {

using gorvik::INexusWorkbenchPreferences_Internal;
using gorvik::TNexusWorkspacePreferences;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using TPreferences = INexusWorkbenchPreferences_Internal;

// The Text overloads turn bool, integer and string values into strings, so one TSetterCase type
// can compare the values of every getter.
std::string Text(bool value) { return value ? "true" : "false"; }
std::string Text(int32_t value) { return std::to_string(value); }
std::string Text(const std::string& value) { return host::Quote(value); }

// What another thread gets when it tries the port mutex without waiting (it lets go at once).
os::DWORD TryPortMutexElsewhere() {
    os::DWORD result = os::WAIT_FAILED;
    // A separate thread is used because a Win32 mutex is owned by a thread, and the owning thread
    // could take it again recursively, so a wait from the test's own thread would not show that it
    // is held.
    std::thread([&] {
        os::HANDLE mutex = os::CreateMutex(nullptr, os::FALSE, gorvik::kPortMutexName);
        // A timeout of 0 tests without blocking: WAIT_OBJECT_0 if the mutex was free, WAIT_TIMEOUT
        // if another thread holds it.
        result = os::WaitForSingleObject(mutex, 0);
        // WAIT_ABANDONED also grants ownership, so the thread releases the mutex in that case too,
        // before closing its own handle.
        if (result == os::WAIT_OBJECT_0 || result == os::WAIT_ABANDONED)
            os::ReleaseMutex(mutex);
        os::CloseHandle(mutex);
    }).join();
    return result;
}

// Each test gets new preferences made for the fixture's Workspace. The helpers drain the recorded
// calls and reach the host's "Gorvik" options through its client.
class PreferencesTest : public WorkbenchTest {
protected:
    // The workspace's and the host's calls so far, emptied.
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls = std::move(Workspace->Calls);
        // Cleared after the move because a moved-from vector is valid but not guaranteed to be
        // empty.
        Workspace->Calls.clear();
        return calls;
    }
    // Writes "General" of the plug-in's options as given ("key=value" each).
    void StoreGeneral(const std::vector<std::pair<std::string, std::string>>& values) {
        const ComPtr<gorvik::IOptionsWriter> writer = Writer();
        for (const auto& [key, value] : values)
            rtl::CheckResult(writer->WriteString(u"General", rtl::Utf8ToUtf16(key), rtl::Utf8ToUtf16(value)));
        // Clears the host log, so the writes made here do not show up among the calls a test
        // checks later.
        Host->Log().Clear();
    }
    ComPtr<gorvik::IOptionsReader> Reader() {
        ComPtr<gorvik::IOptionsReader> reader;
        rtl::CheckResult(OptionsManager()->GetReader(u"Gorvik", u"", reader.put()));
        return reader;
    }
    ComPtr<gorvik::IOptionsWriter> Writer() {
        ComPtr<gorvik::IOptionsWriter> writer;
        rtl::CheckResult(OptionsManager()->GetWriter(u"Gorvik", writer.put()));
        return writer;
    }
    // The key names of "General" as stored now.
    std::vector<std::string> GeneralKeys() {
        std::u16string keys;
        // All key names come back as one text, one key per line, which TStringList splits into
        // separate entries.
        rtl::CheckResult(Reader()->ReadSectionKeys(u"General", keys));
        rtl::TStringList lines;
        lines.SetText(rtl::Utf16ToUtf8(keys));
        std::vector<std::string> names;
        for (int i = 0; i < lines.GetCount(); ++i)
            names.push_back(lines.Get(i));
        return names;
    }

    // Initialised for each fixture object, so every test starts from fresh preferences holding the
    // defaults.
    ComPtr<TPreferences> Preferences = TNexusWorkspacePreferences::Create(Workspace.get());

private:
    ComPtr<gorvik::IOptionsManager> OptionsManager() {
        ComPtr<gorvik::IOptionsManager> manager;
        rtl::CheckResult(Host->Client()->GetOptionsManager(manager.put()));
        return manager;
    }
};

// Checks every default getter value, and checks that creating the preferences records no call.
TEST_F(PreferencesTest, StartWithTheDefaults) {
    TPreferences& p = *Preferences;
    EXPECT_FALSE(p.IsLive());
    EXPECT_TRUE(p.GetLiveAtStartup());
    EXPECT_TRUE(p.GetPoll());
    EXPECT_EQ(p.GetPollInterval(), 10);
    EXPECT_TRUE(p.GetIgnoreMemoryCoreDates());
    EXPECT_FALSE(p.GetIgnoreProjectSources());
    EXPECT_FALSE(p.GetIgnoreVendorToolsVersion());
    EXPECT_TRUE(p.GetShowResultsSummary());
    EXPECT_EQ(p.GetJTagTicks(), 4);
    EXPECT_TRUE(p.GetUseAnimationEffects());
    EXPECT_TRUE(p.GetExpandFlowsOnMouseHover());
    EXPECT_EQ(p.GetMouseHoverDelay(), 250);
    EXPECT_FALSE(p.GetAutoShowCustomInstruments());
    EXPECT_FALSE(p.ArePortsHeldElsewhere());
    EXPECT_EQ(p.GetFirmwareAutoUpdateInterval(), 1440);
    EXPECT_EQ(p.GetFirmwareProviderList(), gorvik::kDefaultFirmwareProviderList);
    EXPECT_THAT(TakeCalls(), IsEmpty()) << "making the preferences announces nothing";
}

TEST_F(PreferencesTest, NeedTheirWorkspace) {
    // Creating preferences without a workspace throws instead of returning an object.
    EXPECT_THROW(TNexusWorkspacePreferences::Create(nullptr), rtl::Exception);
}

// ---- Setters -----------------------------------------------------------------------------------------

struct TSetterCase {
    std::string Name;
    // Applied to preferences that still hold their defaults.
    std::function<void(TPreferences&)> SetOther; // a value other than the default
    // Feeds the getter's own value back into the setter.
    std::function<void(TPreferences&)> SetSame; // the value it has
    // The getter's value as text, so values of any type compare as strings.
    std::function<std::string(TPreferences&)> Read;
    std::string Changed; // what Read answers after SetOther
    std::vector<std::string> ExtraStep; // the workspace's calls after the announcement
};

void PrintTo(const TSetterCase& c, std::ostream* os) { *os << "Set" << c.Name << " to " << c.Changed; }

// G is the getter's return type and S the setter's parameter type, which may differ, as with a
// string taken by const reference. The lambdas capture the member pointers and the value by copy,
// so each case stays usable after this call returns.
template <class G, class S>
TSetterCase Setter(std::string name, G (TPreferences::*get)(), void (TPreferences::*set)(S), G other,
                   std::vector<std::string> extraStep) {
    return {std::move(name),
            [=](TPreferences& p) { (p.*set)(other); },
            [=](TPreferences& p) { (p.*set)((p.*get)()); },
            [=](TPreferences& p) { return Text((p.*get)()); },
            Text(other),
            std::move(extraStep)};
}

// Extra call expected after changing an Ignore… option.
const std::vector<std::string> kRefresh = {"RefreshAllLinks notify"};
// Extra call expected after changing Poll or PollInterval.
const std::vector<std::string> kPoll = {"ApplyPollSettings"};

// One case for each of the 14 setters. Every bool and integer value used here differs from the
// default that StartWithTheDefaults checks, so SetOther is always a real change.
std::vector<TSetterCase> SetterCases() {
    using P = TPreferences;
    return {
        Setter("LiveAtStartup", &P::GetLiveAtStartup, &P::SetLiveAtStartup, false, {}),
        Setter("Poll", &P::GetPoll, &P::SetPoll, false, kPoll),
        Setter("PollInterval", &P::GetPollInterval, &P::SetPollInterval, 25, kPoll),
        Setter("IgnoreMemoryCoreDates", &P::GetIgnoreMemoryCoreDates, &P::SetIgnoreMemoryCoreDates, false, kRefresh),
        Setter("IgnoreProjectSources", &P::GetIgnoreProjectSources, &P::SetIgnoreProjectSources, true, kRefresh),
        Setter("IgnoreVendorToolsVersion", &P::GetIgnoreVendorToolsVersion, &P::SetIgnoreVendorToolsVersion, true,
               kRefresh),
        Setter("ShowResultsSummary", &P::GetShowResultsSummary, &P::SetShowResultsSummary, false, {}),
        // The JTAG library's part is checked with the library stand-in below.
        Setter("JTagTicks", &P::GetJTagTicks, &P::SetJTagTicks, 9, {}),
        Setter("UseAnimationEffects", &P::GetUseAnimationEffects, &P::SetUseAnimationEffects, false, {}),
        Setter("ExpandFlowsOnMouseHover", &P::GetExpandFlowsOnMouseHover, &P::SetExpandFlowsOnMouseHover, false, {}),
        Setter("MouseHoverDelay", &P::GetMouseHoverDelay, &P::SetMouseHoverDelay, 600, {}),
        Setter("AutoShowCustomInstruments", &P::GetAutoShowCustomInstruments, &P::SetAutoShowCustomInstruments, true,
               {}),
        Setter("FirmwareAutoUpdateInterval", &P::GetFirmwareAutoUpdateInterval, &P::SetFirmwareAutoUpdateInterval, 60,
               {}),
        Setter("FirmwareProviderList", &P::GetFirmwareProviderList, &P::SetFirmwareProviderList,
               std::string("file:///srv/boards/\r\nhttps://mirror.example/boards/"), {}),
    };
}

// Runs the two tests below once for every case in SetterCases.
class PreferenceSetter : public PreferencesTest, public ::testing::WithParamInterface<TSetterCase> {};

// After SetOther, the getter reads the new value. The calls are "Host System 15", then
// "ApplyFirmwarePreferences", then the case's extra step, and the host client sends exactly one
// notification.
TEST_P(PreferenceSetter, StoresAChangeAnnouncesItThenTakesItsExtraStep) {
    GetParam().SetOther(*Preferences);
    EXPECT_EQ(GetParam().Read(*Preferences), GetParam().Changed);
    std::vector<std::string> expected = {"Host System 15", "ApplyFirmwarePreferences"};
    expected.insert(expected.end(), GetParam().ExtraStep.begin(), GetParam().ExtraStep.end());
    EXPECT_THAT(TakeCalls(), ElementsAreArray(expected));
    EXPECT_THAT(HostCalls("Client", "SendNotification"), ElementsAre("Client.SendNotification(System 15)"));
}

// Setting the value the preferences already hold records no workspace call and sends no host
// notification.
TEST_P(PreferenceSetter, SendsNothingForTheValueItHas) {
    const std::string before = GetParam().Read(*Preferences);
    GetParam().SetSame(*Preferences);
    EXPECT_EQ(GetParam().Read(*Preferences), before);
    EXPECT_THAT(TakeCalls(), IsEmpty());
    EXPECT_THAT(HostCalls("Client", "SendNotification"), IsEmpty());
}

// Each test instance is named after its case through CaseName.
INSTANTIATE_TEST_SUITE_P(EverySetter, PreferenceSetter, ::testing::ValuesIn(SetterCases()),
                         [](const auto& info) { return testsupport::CaseName(info.param.Name); });

// Paths are case-sensitive: another letter case names other locations.
TEST_F(PreferencesTest, AProviderListInOtherLetterCaseIsAChange) {
    // The first change and the logs it leaves are cleared, so only the change of letter case is
    // checked.
    Preferences->SetFirmwareProviderList("/srv/Boards/");
    TakeCalls();
    Host->Log().Clear();
    Preferences->SetFirmwareProviderList("/srv/boards/");
    EXPECT_EQ(Preferences->GetFirmwareProviderList(), "/srv/boards/");
    EXPECT_THAT(TakeCalls(), ElementsAre("Host System 15", "ApplyFirmwarePreferences"));
    EXPECT_THAT(HostCalls("Client", "SendNotification"), ElementsAre("Client.SendNotification(System 15)"));
}

TEST_F(PreferencesTest, APollIntervalBelowOneSecondCountsAsOne) {
    // 0 is raised to 1, which differs from the default 10, so it is announced together with
    // ApplyPollSettings.
    Preferences->SetPollInterval(0);
    EXPECT_EQ(Preferences->GetPollInterval(), 1);
    EXPECT_THAT(TakeCalls(), ElementsAre("Host System 15", "ApplyFirmwarePreferences", "ApplyPollSettings"));
    // -30 is also raised to 1 before it is compared with the current value, and since they are
    // equal nothing is recorded.
    Preferences->SetPollInterval(-30);
    EXPECT_EQ(Preferences->GetPollInterval(), 1);
    EXPECT_THAT(TakeCalls(), IsEmpty()) << "-30 is the 1 it has already";
}

TEST_F(PreferencesTest, WithoutHostAChangeStillReachesTheWorkspace) {
    // With the client removed, the announcement and the host notification are gone, but
    // ApplyFirmwarePreferences still runs.
    gorvik::SetClient(nullptr);
    Preferences->SetMouseHoverDelay(100);
    EXPECT_THAT(TakeCalls(), ElementsAre("ApplyFirmwarePreferences"));
}

TEST_F(PreferencesTest, NotifyChangedAnnouncesWithoutAChange) {
    // Records the same two calls as a real change, without setting any value.
    Preferences->NotifyChanged();
    EXPECT_THAT(TakeCalls(), ElementsAre("Host System 15", "ApplyFirmwarePreferences"));
}

// ---- Options ----------------------------------------------------------------------------------------

TEST_F(PreferencesTest, LoadReadsEveryKeyInOrderWithTheCurrentValueAsDefault) {
    // Makes false the current value, so the ReadBool below must pass false as its default, not the
    // initial true.
    Preferences->SetUseAnimationEffects(false); // a default that is no longer the initial one
    TakeCalls();
    Host->Log().Clear();
    Preferences->Load(Reader().get());
    // Load reads 14 keys in a fixed order, each with the current value as its default. It does not
    // read WasLiveAtShutdown, which Save writes.
    EXPECT_THAT(HostCalls("OptionsReader"),
                ElementsAre(R"(OptionsReader.ReadBool("Gorvik", "General", "Poll", true))",
                            R"(OptionsReader.ReadInteger("Gorvik", "General", "PollInterval", 10))",
                            R"(OptionsReader.ReadInteger("Gorvik", "General", "FirmwareAutoUpdateInterval", 1440))",
                            std::string(R"(OptionsReader.ReadString("Gorvik", "General", "FirmwareProviderList", ")") +
                                gorvik::kDefaultFirmwareProviderList + "\")",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "LiveAtStartup", true))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "IgnoreMemoryCoreDates", true))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "IgnoreProjectSources", false))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "IgnoreVendorToolsVersion", false))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "ShowResultsSummary", true))",
                            R"(OptionsReader.ReadInteger("Gorvik", "General", "JTagTicks", 4))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "UseAnimationEffects", false))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "ExpandFlowsOnMouseHover", true))",
                            R"(OptionsReader.ReadInteger("Gorvik", "General", "MouseHoverDelay", 250))",
                            R"(OptionsReader.ReadBool("Gorvik", "General", "AutoShowCustomInstruments", false))"));
    EXPECT_FALSE(Preferences->GetUseAnimationEffects()) << "a missing key keeps the value";
    EXPECT_THAT(TakeCalls(), IsEmpty()) << "nothing changed, nothing announced";
}

// Stores a value for every key, with booleans written as "0" and "1" strings, and checks that Load
// takes them all. JTagTicks 12 differs from the current 4, so it is the only one announced; a
// second Load of the same 12 records nothing.
TEST_F(PreferencesTest, LoadStoresSilentlyButAnnouncesADifferentUsbJTagSpeed) {
    StoreGeneral({{"Poll", "0"},
                  {"PollInterval", "30"},
                  {"WasLiveAtShutdown", "1"},
                  {"LiveAtStartup", "0"},
                  {"IgnoreMemoryCoreDates", "0"},
                  {"IgnoreProjectSources", "1"},
                  {"IgnoreVendorToolsVersion", "1"},
                  {"ShowResultsSummary", "0"},
                  {"JTagTicks", "12"},
                  {"UseAnimationEffects", "0"},
                  {"ExpandFlowsOnMouseHover", "0"},
                  {"MouseHoverDelay", "900"},
                  {"AutoShowCustomInstruments", "1"},
                  {"FirmwareAutoUpdateInterval", "0"},
                  {"FirmwareProviderList", "https://feeds.example/boards/"}});
    Preferences->Load(Reader().get());
    TPreferences& p = *Preferences;
    EXPECT_FALSE(p.GetPoll());
    EXPECT_EQ(p.GetPollInterval(), 30);
    // The stored WasLiveAtShutdown=1 does not turn live mode on.
    EXPECT_FALSE(p.IsLive()) << "live mode is the workspace's to restore";
    EXPECT_FALSE(p.GetLiveAtStartup());
    EXPECT_FALSE(p.GetIgnoreMemoryCoreDates());
    EXPECT_TRUE(p.GetIgnoreProjectSources());
    EXPECT_TRUE(p.GetIgnoreVendorToolsVersion());
    EXPECT_FALSE(p.GetShowResultsSummary());
    EXPECT_EQ(p.GetJTagTicks(), 12);
    EXPECT_FALSE(p.GetUseAnimationEffects());
    EXPECT_FALSE(p.GetExpandFlowsOnMouseHover());
    EXPECT_EQ(p.GetMouseHoverDelay(), 900);
    EXPECT_TRUE(p.GetAutoShowCustomInstruments());
    EXPECT_EQ(p.GetFirmwareAutoUpdateInterval(), 0);
    EXPECT_EQ(p.GetFirmwareProviderList(), "https://feeds.example/boards/");
    EXPECT_THAT(TakeCalls(), ElementsAre("Host System 15", "ApplyFirmwarePreferences"))
        << "only the speed goes through its setter";

    Preferences->Load(Reader().get());
    EXPECT_THAT(TakeCalls(), IsEmpty()) << "the same speed again";
}

TEST_F(PreferencesTest, LoadTakesAStoredPollIntervalBelowOneSecondAsOne) {
    // A stored 0 is raised to 1, just as the setter does.
    StoreGeneral({{"PollInterval", "0"}});
    Preferences->Load(Reader().get());
    EXPECT_EQ(Preferences->GetPollInterval(), 1);
}

// Save erases "General" first, which removes the stored "Obsolete" key. It then writes 15 keys in
// an order different from Load's: WasLiveAtShutdown comes after PollInterval and the firmware keys
// come last. It ends with Commit.
TEST_F(PreferencesTest, SaveErasesGeneralThenWritesEveryKeyInOrder) {
    StoreGeneral({{"Obsolete", "left over"}, {"Poll", "0"}});
    // A non-default LiveAtStartup shows that Save writes the current values. The stored Poll=0 is
    // overwritten with the current true.
    Preferences->SetLiveAtStartup(false);
    Host->Log().Clear();
    Preferences->Save(Writer().get());
    EXPECT_THAT(HostCalls("OptionsWriter"),
                ElementsAre(R"(OptionsWriter.EraseSection("Gorvik", "General"))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "Poll", true))",
                            R"(OptionsWriter.WriteInteger("Gorvik", "General", "PollInterval", 10))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "WasLiveAtShutdown", false))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "LiveAtStartup", false))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "IgnoreMemoryCoreDates", true))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "IgnoreProjectSources", false))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "IgnoreVendorToolsVersion", false))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "ShowResultsSummary", true))",
                            R"(OptionsWriter.WriteInteger("Gorvik", "General", "JTagTicks", 4))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "UseAnimationEffects", true))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "ExpandFlowsOnMouseHover", true))",
                            R"(OptionsWriter.WriteInteger("Gorvik", "General", "MouseHoverDelay", 250))",
                            R"(OptionsWriter.WriteBool("Gorvik", "General", "AutoShowCustomInstruments", false))",
                            R"(OptionsWriter.WriteInteger("Gorvik", "General", "FirmwareAutoUpdateInterval", 1440))",
                            std::string(R"(OptionsWriter.WriteString("Gorvik", "General", "FirmwareProviderList", ")") +
                                gorvik::kDefaultFirmwareProviderList + "\")",
                            R"(OptionsWriter.Commit("Gorvik", 16))"));
    // The keys read back from the store match the written keys, in the same order.
    EXPECT_THAT(GeneralKeys(),
                ElementsAre("Poll", "PollInterval", "WasLiveAtShutdown", "LiveAtStartup", "IgnoreMemoryCoreDates",
                            "IgnoreProjectSources", "IgnoreVendorToolsVersion", "ShowResultsSummary", "JTagTicks",
                            "UseAnimationEffects", "ExpandFlowsOnMouseHover", "MouseHoverDelay",
                            "AutoShowCustomInstruments", "FirmwareAutoUpdateInterval", "FirmwareProviderList"))
        << "a key the preferences do not write is gone";
}

// The provider list holds three locations joined by CR LF, one of them a backslash path. It is
// saved along with two other changed values and read into a second object.
TEST_F(PreferencesTest, SavedPreferencesLoadBackWithSeveralFeedLocations) {
    const std::string feeds = "https://feeds.example/boards/\r\n\\\\fileserver\\firmware\\\r\nfile:///srv/boards/";
    Preferences->SetFirmwareProviderList(feeds);
    Preferences->SetPollInterval(45);
    Preferences->SetIgnoreVendorToolsVersion(true);
    Preferences->Save(Writer().get());

    // A new object, so the values it returns can only have come from the store.
    const ComPtr<TPreferences> later = TNexusWorkspacePreferences::Create(Workspace.get());
    later->Load(Reader().get());
    EXPECT_EQ(later->GetFirmwareProviderList(), feeds);
    EXPECT_EQ(later->GetPollInterval(), 45);
    EXPECT_TRUE(later->GetIgnoreVendorToolsVersion());
}

TEST_F(PreferencesTest, LoadAndSaveNeedTheirOptionsObject) {
    // Both Load and Save throw when given a null options object.
    EXPECT_THROW(Preferences->Load(nullptr), rtl::Exception);
    EXPECT_THROW(Preferences->Save(nullptr), rtl::Exception);
}

struct TLineCase {
    std::string Name;
    // The value as the preferences hold it.
    std::string Text;
    // Its one-line form in the options store.
    std::string Stored;
};

void PrintTo(const TLineCase& c, std::ostream* os) { *os << c.Name << ": stored as \"" << c.Stored << "\""; }

class OptionLines : public ::testing::TestWithParam<TLineCase> {};

// Every case is checked in both directions: encoding Text gives Stored, and decoding Stored gives
// Text back.
TEST_P(OptionLines, KeepLineBreaksAndBackslashesOnOneLine) {
    EXPECT_EQ(gorvik::EncodeOptionLines(GetParam().Text), GetParam().Stored);
    EXPECT_EQ(gorvik::DecodeOptionLines(GetParam().Stored), GetParam().Text);
}

// CR and LF each become a backslash plus a letter, and each backslash is doubled. So
// "\\server\n\", where \n is a literal backslash and n, is stored as "\\\\server\\n\\" and cannot
// be confused with an encoded line feed.
INSTANTIATE_TEST_SUITE_P(
    Texts, OptionLines,
    ::testing::Values(TLineCase{"Plain", "https://feeds.example/boards/", "https://feeds.example/boards/"},
                      TLineCase{"TwoLines", "a\r\nb", "a\\r\\nb"},
                      TLineCase{"BareLineFeed", "a\nb\r", "a\\nb\\r"},
                      TLineCase{"Backslashes", "\\\\server\\n\\", "\\\\\\\\server\\\\n\\\\"},
                      TLineCase{"Empty", "", ""}),
    [](const auto& info) { return info.param.Name; });

TEST(OptionLinesDecoding, KeepsABackslashThatStartsNoEscape) {
    // "\f", "\x" and the trailing backslash start no escape, so decoding leaves them as they are.
    EXPECT_EQ(gorvik::DecodeOptionLines("C:\\feeds\\x\\"), "C:\\feeds\\x\\");
}

// ---- Port mutex and live mode ------------------------------------------------------------------------

TEST_F(PreferencesTest, ThePortMutexExistsByNameAndIsNotTaken) {
    os::HANDLE mutex = os::CreateMutex(nullptr, os::FALSE, gorvik::kPortMutexName);
    // Creating the mutex by name reports ERROR_ALREADY_EXISTS because the preferences already hold
    // a handle to it; the other thread can still take it, so holding the handle is not ownership.
    EXPECT_EQ(os::GetLastError(), static_cast<os::DWORD>(os::ERROR_ALREADY_EXISTS));
    os::CloseHandle(mutex);
    EXPECT_EQ(TryPortMutexElsewhere(), os::WAIT_OBJECT_0);
}

TEST_F(PreferencesTest, ThePortMutexGoesWithThePreferences) {
    // Dropping the only reference must close the preferences' handle: creating the mutex again
    // then reports ERROR_SUCCESS, meaning it was newly created.
    Preferences = nullptr;
    os::HANDLE mutex = os::CreateMutex(nullptr, os::FALSE, gorvik::kPortMutexName);
    EXPECT_EQ(os::GetLastError(), static_cast<os::DWORD>(os::ERROR_SUCCESS)) << "no handle was left open";
    os::CloseHandle(mutex);
}

TEST_F(PreferencesTest, GoingLiveTakesThePortMutexUntilLiveModeEnds) {
    // Going live records BeforeLiveChange, the announcement, ApplyFirmwarePreferences and Refresh,
    // and takes the mutex, so another thread's wait times out.
    Preferences->SetLive(true);
    EXPECT_TRUE(Preferences->IsLive());
    EXPECT_FALSE(Preferences->ArePortsHeldElsewhere());
    EXPECT_THAT(TakeCalls(), ElementsAre("BeforeLiveChange", "Host System 15", "ApplyFirmwarePreferences", "Refresh"));
    EXPECT_EQ(TryPortMutexElsewhere(), os::WAIT_TIMEOUT);

    Preferences->SetLive(true);
    EXPECT_THAT(TakeCalls(), IsEmpty()) << "live already";

    // Leaving live mode records the same four calls and frees the mutex for other threads.
    Preferences->SetLive(false);
    EXPECT_FALSE(Preferences->IsLive());
    EXPECT_THAT(TakeCalls(), ElementsAre("BeforeLiveChange", "Host System 15", "ApplyFirmwarePreferences", "Refresh"));
    EXPECT_EQ(TryPortMutexElsewhere(), os::WAIT_OBJECT_0);
}

TEST_F(PreferencesTest, PortsHeldByAnotherInstanceKeepLiveModeOffButStillRefresh) {
    // While this object exists, SetLive(true) leaves live mode off and reports the ports as held
    // elsewhere. It records only BeforeLiveChange and Refresh and writes one output line saying
    // why.
    TOtherInstance other;
    Preferences->SetLive(true);
    EXPECT_FALSE(Preferences->IsLive());
    EXPECT_TRUE(Preferences->ArePortsHeldElsewhere());
    EXPECT_THAT(TakeCalls(), ElementsAre("BeforeLiveChange", "Refresh")) << "nothing announced";
    EXPECT_THAT(HostCalls("Client", "SendNotification"), IsEmpty());
    EXPECT_THAT(HostCalls("Workspace", "AddOutputLine"),
                ElementsAre("Workspace.AddOutputLine(\"Unable to go live. Another instance is running\", 0)"))
        << "the run says why, with or without a Devices view";

    // After Leave, going live succeeds, and live mode is switched off again before the test ends.
    other.Leave();
    Preferences->SetLive(true);
    EXPECT_TRUE(Preferences->IsLive());
    EXPECT_FALSE(Preferences->ArePortsHeldElsewhere());
    Preferences->SetLive(false);
}

// The speeds the library was given and the ports it let go, from its report.
std::vector<int> ReportedTicks(const std::string& report) {
    // Finds "jtagTicks": [...] in the report and returns every integer in it, in order; for
    // example, [4, 7] gives {4, 7}. With no match it returns an empty list.
    std::smatch found;
    std::vector<int> ticks;
    if (!std::regex_search(report, found, std::regex(R"("jtagTicks": \[([^\]]*)\])")))
        return ticks;
    const std::string list = found[1].str();
    const std::regex digits(R"(\d+)");
    for (std::sregex_iterator number(list.begin(), list.end(), digits), end; number != end; ++number)
        ticks.push_back(std::stoi(number->str()));
    return ticks;
}
int ReportedPortReleases(const std::string& report) {
    std::smatch found;
    // Returns -1 when the report has no "portReleases" entry, which the ASSERT_GE in the test
    // below rejects.
    return std::regex_search(report, found, std::regex(R"("portReleases": (\d+))")) ? std::stoi(found[1].str()) : -1;
}

// Counted from what the library had recorded before: a whole test program may have loaded it already.
TEST_F(PreferencesTest, TheJTagLibraryGetsTheSpeedAndLetsThePortsGoWhenLiveModeEnds) {
    InstallJTagLibrary();
    const std::vector<int> ticksBefore = ReportedTicks(JTagLibraryReport());
    const int releasesBefore = ReportedPortReleases(JTagLibraryReport());
    ASSERT_GE(releasesBefore, 0);
    // Setting 7 a second time is no change, so the library's list gains a single 7.
    Preferences->SetJTagTicks(7);
    Preferences->SetJTagTicks(7);
    // Going live does not release the ports; the count stays at releasesBefore.
    Preferences->SetLive(true);
    std::vector<int> expectedTicks = ticksBefore;
    expectedTicks.push_back(7);
    EXPECT_EQ(ReportedTicks(JTagLibraryReport()), expectedTicks) << "once, for the change";
    EXPECT_EQ(ReportedPortReleases(JTagLibraryReport()), releasesBefore);
    // Leaving live mode makes the library release the ports exactly once.
    Preferences->SetLive(false);
    EXPECT_EQ(ReportedPortReleases(JTagLibraryReport()), releasesBefore + 1);
}

} // namespace
} // namespace workbenchtest
