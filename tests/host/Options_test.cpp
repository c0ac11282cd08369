// The host's options service: readers and writers per server, the settings file each server's
// options live in, and the options file read while a server has stored nothing yet.
#include "HostTestSupport.h"

#include "host/Options.h"

#include "common/FileSizeLimit.h"
#include "common/FileSyncRecorder.h"
#include "os/MessageBox.h"
#include "os/SetAside.h"
#include "rtl/Registry.h"

namespace hosttest {
namespace {

// Fixture that fetches the options manager from the client before each test. Its helpers wrap
// GetReader, GetWriter, ReadString and OptionsExist, each expecting S_OK.
class Options : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(Client()->GetOptionsManager(FManager.put()), rtl::S_OK);
    }
    void TearDown() override {
        FManager.reset();
        HostTest::TearDown();
    }

    // An empty file name reads the server's own settings. A named file is read instead while the
    // server has stored no options of its own.
    ComPtr<gorvik::IOptionsReader> Reader(const std::u16string& server, const std::u16string& file = u"") {
        ComPtr<gorvik::IOptionsReader> reader;
        EXPECT_EQ(FManager->GetReader(server, file, reader.put()), rtl::S_OK);
        return reader;
    }
    ComPtr<gorvik::IOptionsWriter> Writer(const std::u16string& server) {
        ComPtr<gorvik::IOptionsWriter> writer;
        EXPECT_EQ(FManager->GetWriter(server, writer.put()), rtl::S_OK);
        return writer;
    }
    // "(default)" is passed as the default, so a missing key shows as that text rather than as an
    // empty string.
    std::u16string ReadString(gorvik::IOptionsReader* reader, const std::u16string& section,
                              const std::u16string& key) {
        std::u16string value;
        EXPECT_EQ(reader->ReadString(section, key, u"(default)", value), rtl::S_OK);
        return value;
    }
    bool Exists(const std::u16string& server, const std::u16string& file) {
        rtl::BOOL32 exist = rtl::kFalse32;
        EXPECT_EQ(FManager->OptionsExist(server, file, exist), rtl::S_OK);
        return rtl::FromBool32(exist);
    }

    ComPtr<gorvik::IOptionsManager> FManager;
};

TEST_F(Options, ValuesWrittenAreReadBackByLaterReaders) {
    {
        ComPtr<gorvik::IOptionsWriter> writer = Writer(u"Gorvik");
        ASSERT_EQ(writer->WriteBool(u"General", u"Poll", rtl::kTrue32), rtl::S_OK);
        ASSERT_EQ(writer->WriteInteger(u"General", u"PollInterval", -25), rtl::S_OK);
        ASSERT_EQ(writer->WriteFloat(u"General", u"Ratio", 0.1), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(u"Ports\\Port0", u"PortID", u"USB \u00e9 1"), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(u"Stored Configurations", u"Bench", u"PortID=USB1"), rtl::S_OK);
    }
    // A server's own settings live in settings/Options/<server>.ini.
    EXPECT_TRUE(fs::exists(Path("settings/Options/Gorvik.ini")));
    ComPtr<gorvik::IOptionsReader> reader = Reader(u"Gorvik");
    rtl::BOOL32 poll = rtl::kFalse32;
    ASSERT_EQ(reader->ReadBool(u"General", u"Poll", rtl::kFalse32, poll), rtl::S_OK);
    EXPECT_EQ(poll, rtl::kTrue32);
    int32_t interval = 0;
    // Section and key names match ignoring case.
    ASSERT_EQ(reader->ReadInteger(u"general", u"pollinterval", 10, interval), rtl::S_OK);
    EXPECT_EQ(interval, -25);
    double ratio = 0;
    ASSERT_EQ(reader->ReadFloat(u"General", u"Ratio", 2.5, ratio), rtl::S_OK);
    // The exact comparison shows that 0.1 is stored and read back without loss.
    EXPECT_EQ(ratio, 0.1);
    // Non-ASCII text and a backslash in a section name survive the round trip.
    EXPECT_EQ(ReadString(reader.get(), u"Ports\\Port0", u"PortID"), u"USB \u00e9 1");
    // A value containing '=' is read back whole.
    EXPECT_EQ(ReadString(reader.get(), u"Stored Configurations", u"Bench"), u"PortID=USB1");
    EXPECT_EQ(ReadString(reader.get(), u"General", u"Missing"), u"(default)");

    std::u16string keys;
    ASSERT_EQ(reader->ReadSectionKeys(u"General", keys), rtl::S_OK);
    // Keys come in the order they were written, each followed by CR LF, including the last one.
    EXPECT_EQ(keys, u"Poll\r\nPollInterval\r\nRatio\r\n");
    rtl::BOOL32 exists = rtl::kFalse32;
    ASSERT_EQ(reader->SectionExists(u"Ports\\Port0", exists), rtl::S_OK);
    EXPECT_TRUE(rtl::FromBool32(exists));
    ASSERT_EQ(reader->ValueExists(u"General", u"Missing", exists), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(exists));

    // A temporary writer is released at the end of this statement, so the erase is in the file
    // before the next reader opens it.
    ASSERT_EQ(Writer(u"Gorvik")->EraseSection(u"Ports\\Port0"), rtl::S_OK);
    ASSERT_EQ(Reader(u"Gorvik")->SectionExists(u"Ports\\Port0", exists), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(exists));
    // Each server has its own options.
    EXPECT_EQ(ReadString(Reader(u"VeltranePortal").get(), u"General", u"Poll"), u"(default)");
}

TEST_F(Options, AnOptionsFileIsReadUntilTheServerHasStoredOptionsOfItsOwn) {
    // An options file in the settings folder, not in its Options subfolder.
    WriteFile(Path("settings/NexusWorkspace.NexWrk"), "[General]\r\nPoll=False\r\n");
    // An empty name asks about the server's own settings file, which does not exist yet. A named
    // file is looked for in the settings folder.
    EXPECT_FALSE(Exists(u"Gorvik", u""));
    EXPECT_TRUE(Exists(u"Gorvik", u"NexusWorkspace.NexWrk"));
    EXPECT_FALSE(Exists(u"Gorvik", u"Other.NexWrk"));
    // A reader naming the file reads it. A reader without a name gets only the still-empty own
    // options.
    EXPECT_EQ(ReadString(Reader(u"Gorvik", u"NexusWorkspace.NexWrk").get(), u"General", u"Poll"), u"False");
    EXPECT_EQ(ReadString(Reader(u"Gorvik").get(), u"General", u"Poll"), u"(default)");

    // Written options are what the next reader gets, whatever file it names.
    ASSERT_EQ(Writer(u"Gorvik")->WriteString(u"General", u"Poll", u"True"), rtl::S_OK);
    // Once written, the server's own options exist and win over the named file. A reader naming
    // the file now gets "True".
    EXPECT_TRUE(Exists(u"Gorvik", u""));
    EXPECT_EQ(ReadString(Reader(u"Gorvik", u"NexusWorkspace.NexWrk").get(), u"General", u"Poll"), u"True");
}

TEST_F(Options, AFileNameWithAHashReadsThatKeyOfTheRegistry) {
    // A name beginning with '#' is a registry key path, read in place of a file.
    rtl::TRegIniFile(R"(Software\Bench\Options)").WriteString("General", "Poll", "Registry");
    EXPECT_EQ(ReadString(Reader(u"Gorvik", u"#Software\\Bench\\Options").get(), u"General", u"Poll"),
              u"Registry");
}

TEST_F(Options, BooleansReadTheirTextsFirstAndOtherwiseAsNumbers) {
    struct Case {
        const char* stored; // nullptr: no value
        rtl::BOOL32 defaultValue;
        rtl::BOOL32 expected;
    };
    // The texts true and false match ignoring case. "0" gives false and "5" gives true. With no
    // stored value, the default is returned.
    const Case cases[] = {
        {"TRUE", rtl::kFalse32, rtl::kTrue32},   {"false", rtl::kTrue32, rtl::kFalse32},
        {"0", rtl::kTrue32, rtl::kFalse32},      {"5", rtl::kFalse32, rtl::kTrue32},
        {"yes", rtl::kTrue32, rtl::kTrue32},     {nullptr, rtl::kTrue32, rtl::kTrue32},
        {nullptr, rtl::kFalse32, rtl::kFalse32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        {
            ComPtr<gorvik::IOptionsWriter> writer = Writer(u"Gorvik");
            // Erasing first makes sure a case with nothing stored does not see the Flag left by
            // the previous case.
            ASSERT_EQ(writer->EraseSection(u"General"), rtl::S_OK);
            if (c.stored) {
                ASSERT_EQ(writer->WriteString(u"General", u"Flag", rtl::Utf8ToUtf16(c.stored)), rtl::S_OK);
            }
        }
        // 7 is neither constant, so the check proves that ReadBool wrote its result.
        rtl::BOOL32 value = 7;
        ASSERT_EQ(Reader(u"Gorvik")->ReadBool(u"General", u"Flag", c.defaultValue, value), rtl::S_OK);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(Options, ServerNamesThatAreNoFileNamesAreRefused) {
    // An empty name, "..", and names containing either slash are refused with E_UNEXPECTED and an
    // empty output. Such names could otherwise lead outside the Options folder.
    for (const char16_t* server : {u"", u"..", u"../Other", u"Sub/Server", u"Back\\Slash"}) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(server));
        ComPtr<gorvik::IOptionsWriter> writer;
        EXPECT_EQ(FManager->GetWriter(server, writer.put()), rtl::E_UNEXPECTED);
        EXPECT_FALSE(writer);
        ComPtr<gorvik::IOptionsReader> reader;
        EXPECT_EQ(FManager->GetReader(server, u"", reader.put()), rtl::E_UNEXPECTED);
        EXPECT_FALSE(reader);
    }
    // Had "../Other" been accepted, its file could have landed here. The check shows that none was
    // made.
    EXPECT_FALSE(fs::exists(Path("settings/Other.ini")));
}

TEST_F(Options, EveryCallIsRecordedWithItsServer) {
    ASSERT_EQ(Writer(u"Gorvik")->WriteInteger(u"General", u"PollInterval", 10), rtl::S_OK);
    int32_t value = 0;
    ASSERT_EQ(Reader(u"Gorvik")->ReadInteger(u"General", u"PollInterval", 3, value), rtl::S_OK);
    // Each call is logged with its server. A writer released after one write adds a Commit entry
    // after that write.
    EXPECT_THAT(
        Host().Log().Texts(),
        ::testing::ElementsAre("Client.GetOptionsManager()", "OptionsManager.GetWriter(\"Gorvik\")",
                               "OptionsWriter.WriteInteger(\"Gorvik\", \"General\", \"PollInterval\", 10)",
                               "OptionsWriter.Commit(\"Gorvik\", 1)",
                               "OptionsManager.GetReader(\"Gorvik\", \"\")",
                               "OptionsReader.ReadInteger(\"Gorvik\", \"General\", \"PollInterval\", 3)"));
}

// A writer is one change of the file: nothing reaches it before the writer is released, then all
// of it at once, applied to the file as it is by then.
TEST_F(Options, AWritersChangesReachTheFileTogetherWhenItIsReleased) {
    {
        // first's changes stay pending until it is released at the closing brace, so no file
        // exists yet.
        ComPtr<gorvik::IOptionsWriter> first = Writer(u"Gorvik");
        ASSERT_EQ(first->EraseSection(u"General"), rtl::S_OK);
        ASSERT_EQ(first->WriteString(u"General", u"Poll", u"1"), rtl::S_OK);
        ASSERT_EQ(first->WriteString(u"General", u"PollInterval", u"30"), rtl::S_OK);
        EXPECT_FALSE(fs::exists(Path("settings/Options/Gorvik.ini")));
        // Another writer (another host on the same folder) saves meanwhile.
        ASSERT_EQ(Writer(u"Gorvik")->WriteString(u"Stored Configurations", u"Bench", u"PortID=USB1"), rtl::S_OK);
        // The first writer's pending Poll is not yet visible.
        EXPECT_EQ(ReadString(Reader(u"Gorvik").get(), u"General", u"Poll"), u"(default)");
    }
    ComPtr<gorvik::IOptionsReader> reader = Reader(u"Gorvik");
    EXPECT_EQ(ReadString(reader.get(), u"General", u"Poll"), u"1");
    EXPECT_EQ(ReadString(reader.get(), u"General", u"PollInterval"), u"30");
    EXPECT_EQ(ReadString(reader.get(), u"Stored Configurations", u"Bench"), u"PortID=USB1");
    // Each writer commits once. The first writer's erase and writes apply to the file as the
    // second left it, so Bench survives.
    EXPECT_EQ(Host().Log().Texts("OptionsWriter", "Commit").size(), 2u);
}

TEST_F(Options, AChangeTheFileCannotHoldIsRefusedAndNothingOfItsWriterIsWritten) {
    WriteFile(Path("settings/Options/Gorvik.ini"), "[General]\r\nPoll=0\r\n");
    {
        ComPtr<gorvik::IOptionsWriter> writer = Writer(u"Gorvik");
        ASSERT_EQ(writer->EraseSection(u"General"), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(u"General", u"PollInterval", u"30"), rtl::S_OK);
        // A value with a line break and a key containing '=' cannot be held in the file. Both are
        // refused, and the writer's earlier erase and PollInterval are dropped with them.
        EXPECT_EQ(writer->WriteString(u"General", u"Text", u"two\nlines"), rtl::E_UNEXPECTED);
        EXPECT_EQ(writer->WriteString(u"General", u"Key=", u"x"), rtl::E_UNEXPECTED);
    }
    EXPECT_EQ(rtl::ReadFileBytes(Path("settings/Options/Gorvik.ini")), "[General]\r\nPoll=0\r\n");
}

// As in a registry, a section's sub-sections ("Ports\\Port7" below "Ports") go with it.
TEST_F(Options, ErasingASectionTakesTheSectionsBelowItWithIt) {
    // Mixed case ("ports\\Port0") and a look-alike name ("PortsOld") check that only Ports itself
    // and the sections below it match.
    WriteFile(Path("settings/Options/Gorvik.ini"),
              "[Ports]\r\nCount=3\r\n[ports\\Port0]\r\nPortID=A\r\n[PortsOld]\r\nKeep=1\r\n"
              "[Ports\\Port7]\r\nPortID=B\r\n[Ports\\Port7\\Deeper]\r\nX=1\r\n");
    // The erase removes Ports, every section starting with "Ports\\" in any case, and the sections
    // nested deeper.
    ASSERT_EQ(Writer(u"Gorvik")->EraseSection(u"Ports"), rtl::S_OK);
    EXPECT_EQ(rtl::ReadFileBytes(Path("settings/Options/Gorvik.ini")), "[PortsOld]\r\nKeep=1\r\n");
    // Also a section the same writer wrote before.
    {
        ComPtr<gorvik::IOptionsWriter> writer = Writer(u"Gorvik");
        ASSERT_EQ(writer->WriteString(u"Ports\\Port1", u"PortID", u"C"), rtl::S_OK);
        // Erasing in upper case inside the same writer also removes a section this writer added
        // before.
        ASSERT_EQ(writer->EraseSection(u"PORTS"), rtl::S_OK);
    }
    ComPtr<gorvik::IOptionsReader> reader = Reader(u"Gorvik");
    rtl::BOOL32 exists = rtl::kTrue32;
    ASSERT_EQ(reader->SectionExists(u"Ports\\Port1", exists), rtl::S_OK);
    EXPECT_FALSE(rtl::FromBool32(exists));
    EXPECT_EQ(ReadString(reader.get(), u"PortsOld", u"Keep"), u"1");
}

// A file that cannot take the save when the writer is released (here a size limit stands for a
// full disk): the user is told in one error box, and the file stays as it was.
TEST_F(Options, AFileThatCannotTakeTheSaveAtReleaseIsToldInAnErrorBox) {
    WriteFile(Path("settings/Options/Gorvik.ini"), "[General]\r\nPoll=0\r\n");
    os::ClearMessageBoxLog();
    {
        ComPtr<gorvik::IOptionsWriter> writer = Writer(u"Gorvik");
        // The 4096 characters fit into the pending writer. The save fails only at release, when
        // the limit is in place.
        ASSERT_EQ(writer->WriteString(u"General", u"Feed", std::u16string(4096, u'x')), rtl::S_OK);
        // The 64-byte limit holds only while limit is alive, which covers the release below.
        testfiles::TFileSizeLimit limit(64);
        // The failure at release has no caller to return to, so it is reported in a message box.
        writer.reset();
    }
    const std::vector<os::TMessageBoxRequest> boxes = os::GetMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Error");
    EXPECT_NE(boxes[0].Text.find("The options of Gorvik could not be saved"), std::string::npos)
        << boxes[0].Text;
    // Only the icon bits are compared, so other flags in the box type do not matter.
    EXPECT_EQ(boxes[0].Type & os::MB_ICONMASK, os::MB_ICONERROR);
    EXPECT_EQ(rtl::ReadFileBytes(Path("settings/Options/Gorvik.ini")), "[General]\r\nPoll=0\r\n");
}

// The save survives a power loss: the new file's content is on the disk before it takes the
// settings file's name, and the name is on the disk after.
TEST_F(Options, ASaveIsSyncedBeforeItsRenameAndItsFolderAfter) {
    WriteFile(Path("settings/Options/Gorvik.ini"), "[General]\r\nPoll=0\r\n");
    // The canonical path is used so it compares against the paths the recorder logs.
    const std::string file = fs::canonical(Path("settings/Options/Gorvik.ini")).string();
    testsync::TFileSyncRecorder recorder;
    ASSERT_EQ(Writer(u"Gorvik")->WriteString(u"General", u"Poll", u"1"), rtl::S_OK);
    // Exactly three calls are expected: sync the temporary file, rename it onto the settings file,
    // then sync the folder.
    ASSERT_EQ(recorder.Calls().size(), 3u) << ::testing::PrintToString(recorder.Calls());
    // The temporary name starts with the settings path plus ".tmp". rfind at position 0 checks
    // only that prefix.
    EXPECT_EQ(recorder.Calls()[0].rfind("sync " + file + ".tmp", 0), 0u) << recorder.Calls()[0];
    // substr(5) drops "sync " to get the temporary path, which must be the one renamed.
    EXPECT_EQ(recorder.Calls()[1], "rename " + recorder.Calls()[0].substr(5) + " -> " + file);
    EXPECT_EQ(recorder.Calls()[2], "sync " + fs::path(file).parent_path().string());
}

// A settings folder whose options cannot be written refuses the writer at once, so that the
// caller hears of it.
TEST_F(Options, AStoreThatCannotBeWrittenRefusesTheWriter) {
    // A plain file where the Options folder belongs means the folder cannot be created.
    WriteFile(Path("settings/Options"), "a plain file where the folder should be");
    ComPtr<gorvik::IOptionsWriter> writer;
    EXPECT_EQ(FManager->GetWriter(u"Gorvik", writer.put()), rtl::E_UNEXPECTED);
    EXPECT_FALSE(writer);
    // Reading still works and returns the defaults.
    EXPECT_EQ(ReadString(Reader(u"Gorvik").get(), u"General", u"Poll"), u"(default)");
}

// A server's settings file that cannot be read (here a folder in its place) is set aside beside it
// and a new one started, with one report naming both files, by whichever comes first: a reader or
// a writer.
TEST_F(Options, ASettingsFileThatCannotBeReadIsSetAsideAndANewOneStarted) {
    const std::string file = Path("settings/Options/Gorvik.ini");
    // The test runs twice, with a reader first and with a writer first. Each round must set the
    // file aside exactly once.
    for (const bool readerFirst : {true, false}) {
        SCOPED_TRACE(readerFirst ? "a reader first" : "a writer first");
        // Each round starts from a fresh Options folder.
        fs::remove_all(Path("settings/Options"));
        // This makes Gorvik.ini a folder with a file inside, which cannot be read as settings.
        WriteFile(file + "/left.txt", "what was there");
        std::vector<std::pair<std::string, std::string>> reports;
        // Reports go to a callback that captures a local vector. The callback is cleared
        // afterwards so later calls do not reach that vector.
        os::SetSetAsideReport(
            [&reports](const std::string& from, const std::string& keptAs) { reports.emplace_back(from, keptAs); });
        if (readerFirst) {
            EXPECT_EQ(ReadString(Reader(u"Gorvik").get(), u"General", u"Poll"), u"(default)");
        }
        ASSERT_EQ(Writer(u"Gorvik")->WriteString(u"General", u"Poll", u"1"), rtl::S_OK);
        EXPECT_EQ(ReadString(Reader(u"Gorvik").get(), u"General", u"Poll"), u"1") << "the new file is written and read";
        os::SetSetAsideReport(nullptr);
        ASSERT_EQ(reports.size(), 1u) << "one report naming both files";
        EXPECT_EQ(reports[0].first, file);
        // The set-aside name is the file name followed by ".unreadable-" and a suffix.
        EXPECT_EQ(reports[0].second.rfind(file + ".unreadable-", 0), 0u) << reports[0].second;
        // The set-aside folder still holds left.txt with its old text.
        std::ifstream left(reports[0].second + "/left.txt");
        std::string kept;
        std::getline(left, kept);
        EXPECT_EQ(kept, "what was there") << "what was there is kept as it was";
    }
}

} // namespace
} // namespace hosttest
