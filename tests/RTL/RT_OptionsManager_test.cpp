/*
 * Checks the options manager, which hands out readers and writers of stored options by server name
 * and source. A reader's source depends on the file name: an empty one means the server's own key
 * under the options root, a path means an ini file, and a leading '#' means a registry key under
 * HKEY_CURRENT_USER. Options stored for the server win over the other two sources. A writer holds
 * its writes until it is released, then saves them all or none in one write of the registry's
 * file. The fixture wraps each manager call and expects S_OK from it.
 */
#include "RTL/RT_OptionsManager.h"

#include "common/FrameworkTestSupport.h"
#include "os/RegistryBatch.h"
#include "rtl/ErrorInfo.h"

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;
using rtl::ComPtr;

class OptionsManager : public FrameworkTest {
protected:
    ComPtr<IOptionsReader> Reader(const std::u16string& server, const std::u16string& fileName) {
        ComPtr<IOptionsReader> reader;
        EXPECT_EQ(Manager->GetReader(server, fileName, reader.put()), rtl::S_OK);
        EXPECT_TRUE(reader);
        return reader;
    }
    // The writer saves only when its last reference goes, so the tests scope it in a block or use
    // it as a temporary.
    ComPtr<IOptionsWriter> Writer(const std::u16string& server) {
        ComPtr<IOptionsWriter> writer;
        EXPECT_EQ(Manager->GetWriter(server, writer.put()), rtl::S_OK);
        EXPECT_TRUE(writer);
        return writer;
    }
    static std::u16string ReadString(IOptionsReader* reader, const std::u16string& section,
                                     const std::u16string& key) {
        // Starts as "unset", which is neither a stored value nor the default, so a call that
        // returns S_OK without filling the out is caught.
        std::u16string value = u"unset";
        EXPECT_EQ(reader->ReadString(section, key, u"<default>", value), rtl::S_OK);
        return value;
    }
    static bool SectionExists(IOptionsReader* reader, const std::u16string& section) {
        // Starts at 1 so that an out left untouched reads as present and fails the checks that
        // expect a missing section.
        rtl::BOOL32 exists = 1;
        EXPECT_EQ(reader->SectionExists(section, exists), rtl::S_OK);
        return exists != 0;
    }
    bool OptionsExist(const std::u16string& server, const std::u16string& fileName) {
        rtl::BOOL32 exist = 1;
        EXPECT_EQ(Manager->OptionsExist(server, fileName, exist), rtl::S_OK);
        return exist != 0;
    }
    // Every call writes the same Options.ini in the temporary folder, replacing what it held, and
    // returns its path.
    std::string IniFile(const std::string& content) {
        const std::string name = Temp / "Options.ini";
        frameworktest::WriteWholeFile(name, content);
        return name;
    }

    // Each test gets its own manager, apart from the process-wide one checked at the end.
    ComPtr<IOptionsManager> Manager = TOptionsManager::Create();
};

// The server's key is this root followed by the server name, as the key made by hand in
// AnEmptiedSectionKeyDoesNotCount shows.
TEST_F(OptionsManager, TheRootKeyHangsBelowThePlatformKey) {
    EXPECT_EQ(GetOptionsRootKey(), "\\Software\\Veltrane2004\\Quellmark\\Preferences\\");
}

TEST_F(OptionsManager, WithoutStoredOptionsTheRegistryReaderGivesDefaults) {
    ComPtr<IOptionsReader> reader = Reader(u"Gorvik", u"");
    EXPECT_FALSE(SectionExists(reader.get(), u"General"));
    EXPECT_EQ(ReadString(reader.get(), u"General", u"PollInterval"), u"<default>");
    // Opening a reader creates nothing, so the server still has no options afterwards.
    EXPECT_FALSE(OptionsExist(u"Gorvik", u""));
}

TEST_F(OptionsManager, WrittenOptionsAreReadBackFromTheRegistry) {
    {
        // The block ends the writer's life, and that release saves all five values; every read
        // below depends on it.
        ComPtr<IOptionsWriter> writer = Writer(u"Gorvik");
        EXPECT_EQ(writer->WriteString(u"General", u"RecentDevice1", u"KL3S400"), rtl::S_OK);
        EXPECT_EQ(writer->WriteInteger(u"General", u"PollInterval", 15), rtl::S_OK);
        EXPECT_EQ(writer->WriteBool(u"General", u"Poll", rtl::kTrue32), rtl::S_OK);
        EXPECT_EQ(writer->WriteFloat(u"General", u"Scale", 1.25), rtl::S_OK);
        // A backslash in the section name nests the section, here Port0 under Ports.
        EXPECT_EQ(writer->WriteString(u"Ports\\Port0", u"PortID", u"USB1"), rtl::S_OK);
    }
    EXPECT_TRUE(OptionsExist(u"Gorvik", u""));
    EXPECT_TRUE(TOptionsManager::OptionsExistInRegistry("Gorvik"));
    // Options stored for one server do not count for another.
    EXPECT_FALSE(OptionsExist(u"VeltranePortal", u""));

    ComPtr<IOptionsReader> reader = Reader(u"Gorvik", u"");
    EXPECT_EQ(ReadString(reader.get(), u"General", u"RecentDevice1"), u"KL3S400");
    int32_t interval = 0;
    EXPECT_EQ(reader->ReadInteger(u"General", u"PollInterval", 10, interval), rtl::S_OK);
    EXPECT_EQ(interval, 15);
    rtl::BOOL32 poll = 0;
    EXPECT_EQ(reader->ReadBool(u"General", u"Poll", rtl::kFalse32, poll), rtl::S_OK);
    EXPECT_EQ(poll, rtl::kTrue32);
    double scale = 0;
    EXPECT_EQ(reader->ReadFloat(u"General", u"Scale", 0, scale), rtl::S_OK);
    EXPECT_EQ(scale, 1.25);
    EXPECT_TRUE(SectionExists(reader.get(), u"General"));
    EXPECT_TRUE(SectionExists(reader.get(), u"Ports")) << "a section with a sub-key only";
    EXPECT_FALSE(SectionExists(reader.get(), u"FirmwareUpdates"));

    std::u16string keys;
    EXPECT_EQ(reader->ReadSectionKeys(u"General", keys), rtl::S_OK);
    // Names come back in name order, not the order they were written, and each is followed by
    // CRLF, the last included.
    EXPECT_EQ(keys, u"Poll\r\nPollInterval\r\nRecentDevice1\r\nScale\r\n");
    rtl::BOOL32 exists = 0;
    EXPECT_EQ(reader->ValueExists(u"Ports\\Port0", u"PortID", exists), rtl::S_OK);
    EXPECT_NE(exists, 0);

    // The temporary writer is released at the end of this statement, so the erase is saved before
    // the next line runs. The reader opened earlier sees the erase, so a reader looks at the
    // stored options rather than at a copy taken when it was opened.
    EXPECT_EQ(Writer(u"Gorvik")->EraseSection(u"General"), rtl::S_OK);
    EXPECT_FALSE(SectionExists(reader.get(), u"General"));
}

// A save through one writer writes the registry's file once, when the writer is released, however
// many values it holds; a load after another process changed the file reads it once.
TEST_F(OptionsManager, ASaveWritesTheRegistryFileOnceAndALoadReadsItOnce) {
    // Counters of the reads and writes of the registry's file, compared against this snapshot
    // below.
    const os::TRegistryFileCounts before = os::GetRegistryFileCounts();
    {
        ComPtr<IOptionsWriter> writer = Writer(u"Gorvik");
        // Eighty values in forty sections, plus one more value and an erase, all held by one
        // writer.
        for (int i = 0; i < 40; ++i) {
            const std::u16string section = u"Ports\\Port" + rtl::Utf8ToUtf16(std::to_string(i));
            EXPECT_EQ(writer->WriteString(section, u"PortID", u"USB" + rtl::Utf8ToUtf16(std::to_string(i))), rtl::S_OK);
            EXPECT_EQ(writer->WriteInteger(section, u"Width", i), rtl::S_OK);
        }
        EXPECT_EQ(writer->WriteBool(u"General", u"Poll", rtl::kTrue32), rtl::S_OK);
        // Erasing a section that was written earlier through the same writer drops it from the
        // save.
        EXPECT_EQ(writer->EraseSection(u"Ports\\Port39"), rtl::S_OK);
        EXPECT_EQ(os::GetRegistryFileCounts().Writes, before.Writes) << "nothing is written before the save ends";
    }
    // The release saves everything in exactly one file write.
    EXPECT_EQ(os::GetRegistryFileCounts().Writes - before.Writes, 1u);
    {
        // Another process adds a value.
        os::TScopedOsContext other(frameworktest::SettingsIn(Temp.Path()));
        ComPtr<IOptionsWriter> writer;
        ASSERT_EQ(TOptionsManager::Create()->GetWriter(u"Gorvik", writer.put()), rtl::S_OK);
        EXPECT_EQ(writer->WriteString(u"General", u"Changed", u"elsewhere"), rtl::S_OK);
    }
    // This snapshot is taken after the other context's save, so only the load below is counted.
    const os::TRegistryFileCounts beforeLoad = os::GetRegistryFileCounts();
    ComPtr<IOptionsReader> reader = Reader(u"Gorvik", u"");
    // Port39 was erased, so only Port0 to Port38 are read.
    for (int i = 0; i < 39; ++i) {
        const std::u16string section = u"Ports\\Port" + rtl::Utf8ToUtf16(std::to_string(i));
        EXPECT_EQ(ReadString(reader.get(), section, u"PortID"), u"USB" + rtl::Utf8ToUtf16(std::to_string(i)));
    }
    EXPECT_FALSE(SectionExists(reader.get(), u"Ports\\Port39"));
    EXPECT_EQ(ReadString(reader.get(), u"General", u"Changed"), u"elsewhere");
    // A single file read serves every lookup above, including the value the other context wrote.
    EXPECT_EQ(os::GetRegistryFileCounts().Reads - beforeLoad.Reads, 1u);
}

// The writes of a released writer are done as one: when one of them cannot be done, none is.
TEST_F(OptionsManager, AWriterWhoseWriteCannotBeDoneWritesNothing) {
    // Saved at once, because the temporary writer is released at the end of the statement.
    EXPECT_EQ(Writer(u"Gorvik")->WriteString(u"General", u"Kept", u"before"), rtl::S_OK);
    // A section path of 601 levels, which the save cannot make.
    std::u16string tooDeep = u"Deep";
    for (int i = 0; i < 600; ++i)
        tooDeep += u"\\Deep";
    EXPECT_EQ(Writer(u"Gorvik")->WriteString(u"General", u"Kept", u"after"), rtl::S_OK);
    {
        ComPtr<IOptionsWriter> writer = Writer(u"Gorvik");
        // Both writes are accepted here; the failure shows only when the save runs at the writer's
        // release.
        EXPECT_EQ(writer->WriteString(u"General", u"Kept", u"lost"), rtl::S_OK);
        EXPECT_EQ(writer->WriteString(tooDeep, u"Key", u"value"), rtl::S_OK) << "kept until the writer is released";
    }
    // The failed save drops the good write as well, so the value from the earlier save stays.
    EXPECT_EQ(ReadString(Reader(u"Gorvik", u"").get(), u"General", u"Kept"), u"after");
}

TEST_F(OptionsManager, AnEmptiedSectionKeyDoesNotCount) {
    // A section key with neither values nor sub-keys is not a section, yet it still makes the
    // server's key non-empty for OptionsExist.
    frameworktest::CreateRegistryKey(os::HKEY_CURRENT_USER,
                                     "Software\\Veltrane2004\\Quellmark\\Preferences\\Gorvik\\General");
    EXPECT_FALSE(SectionExists(Reader(u"Gorvik", u"").get(), u"General"));
    EXPECT_TRUE(OptionsExist(u"Gorvik", u"")) << "the server's key holds a sub-key";
}

TEST_F(OptionsManager, TheSourceOfAReader) {
    // The same key sits in an ini file and in a registry key outside the options root, with
    // different values, so each read shows which source answered.
    const std::string ini = IniFile("[General]\r\nSource=ini file\r\n");
    frameworktest::SetRegistryText(os::HKEY_CURRENT_USER, "Software\\Other\\Options\\General", "Source",
                                   "named key");

    EXPECT_EQ(ReadString(Reader(u"Gorvik", rtl::Utf8ToUtf16(ini)).get(), u"General", u"Source"), u"ini file");
    EXPECT_EQ(ReadString(Reader(u"Gorvik", u"#Software\\Other\\Options").get(), u"General", u"Source"), u"named key");

    // The return is not checked; the temporary writer saves at the end of the statement.
    Writer(u"Gorvik")->WriteString(u"General", u"Source", u"server key");
    EXPECT_EQ(ReadString(Reader(u"Gorvik", rtl::Utf8ToUtf16(ini)).get(), u"General", u"Source"), u"server key")
        << "stored options win over the file";
    EXPECT_EQ(ReadString(Reader(u"Gorvik", u"#Software\\Other\\Options").get(), u"General", u"Source"),
              u"server key");
}

TEST_F(OptionsManager, AnExistingFileCountsAsOptions) {
    const std::string ini = IniFile("[General]\r\n");
    // A file that exists counts as options even when it holds only a section header.
    EXPECT_TRUE(OptionsExist(u"Gorvik", rtl::Utf8ToUtf16(ini)));
    EXPECT_FALSE(OptionsExist(u"Gorvik", rtl::Utf8ToUtf16(Temp / "missing.ini")));
}

TEST_F(OptionsManager, BooleansAreReadFromTextsAndNumbers) {
    // The texts true and false count in any letter case, a number counts as true unless it is
    // zero, and any other text gives the default.
    const std::string ini = IniFile("[B]\r\nUpper=TRUE\r\nLower=false\r\nZero=0\r\nFive=5\r\nWord=yes\r\n");
    frameworktest::SetRegistryText(os::HKEY_CURRENT_USER, "Software\\Flags\\B", "Upper", "TRUE");
    frameworktest::SetRegistryText(os::HKEY_CURRENT_USER, "Software\\Flags\\B", "Zero", "0");
    struct Case {
        const char16_t* file;
        const char16_t* key;
        rtl::BOOL32 defaultValue;
        rtl::BOOL32 expected;
    };
    const std::u16string iniName = rtl::Utf8ToUtf16(ini);
    const Case cases[] = {
        {iniName.c_str(), u"Upper", rtl::kFalse32, rtl::kTrue32},
        {iniName.c_str(), u"Lower", rtl::kTrue32, rtl::kFalse32},
        {iniName.c_str(), u"Zero", rtl::kTrue32, rtl::kFalse32},
        {iniName.c_str(), u"Five", rtl::kFalse32, rtl::kTrue32},
        {iniName.c_str(), u"Word", rtl::kTrue32, rtl::kTrue32},  // not a number: the default
        {iniName.c_str(), u"Missing", rtl::kTrue32, rtl::kTrue32},
        {u"#Software\\Flags", u"Upper", rtl::kFalse32, rtl::kTrue32},
        {u"#Software\\Flags", u"Zero", rtl::kTrue32, rtl::kFalse32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::Utf16ToUtf8(c.key));
        // Nothing is stored for Portal here, so the file or the named key is what answers.
        ComPtr<IOptionsReader> reader = Reader(u"Portal", c.file);
        rtl::BOOL32 value = 7;
        EXPECT_EQ(reader->ReadBool(u"B", c.key, c.defaultValue, value), rtl::S_OK);
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(OptionsManager, AFailureIsReportedAndLeavesTheOutEmpty) {
    // A binary value is neither a text nor a number.
    os::HKEY key = nullptr;
    // A REG_BINARY value placed under the server's General section key.
    ASSERT_EQ(os::RegCreateKeyEx(os::HKEY_CURRENT_USER, "Software\\Veltrane2004\\Quellmark\\Preferences\\Gorvik\\General",
                                 0, nullptr, 0, os::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              os::ERROR_SUCCESS);
    const os::BYTE blob[3] = {1, 2, 3};
    os::RegSetValueEx(key, "Blob", 0, os::REG_BINARY, blob, sizeof blob);
    os::RegCloseKey(key);

    ComPtr<IOptionsReader> reader = Reader(u"Gorvik", u"");
    std::u16string value = u"stale";
    // A binary value fails the read with E_UNEXPECTED, and the out is emptied rather than set to
    // the default.
    EXPECT_EQ(reader->ReadString(u"General", u"Blob", u"default", value), rtl::E_UNEXPECTED);
    EXPECT_EQ(value, u"");
    int32_t number = 5;
    EXPECT_EQ(reader->ReadInteger(u"General", u"Blob", 3, number), rtl::E_UNEXPECTED);
    // Numbers behave the same way: the out becomes 0, neither the default 3 nor its earlier 5.
    EXPECT_EQ(number, 0);

    // A registry that cannot be written: the write is kept, and the save that does it fails.
    ComPtr<IOptionsWriter> writer = Writer(u"Gorvik");
    frameworktest::WriteWholeFile(Temp / "not a folder", "");
    // The registry root now names a plain file, so making the registry folder fails.
    Context().SetRegistryRoot(Temp / "not a folder");
    // Still S_OK, because the write is only held until the save.
    EXPECT_EQ(writer->WriteString(u"General", u"Key", u"value"), rtl::S_OK);
    // Commit is called directly while the writer is still held, so the save's exception can be
    // caught here.
    auto* registryWriter = dynamic_cast<TRegistryWriter*>(writer.get());
    ASSERT_NE(registryWriter, nullptr);
    const std::string folder = Temp / "not a folder";
    try {
        registryWriter->Commit();
        ADD_FAILURE() << "the save succeeded";
    } catch (const std::exception& error) {
        // The message names the path twice: once as the folder that cannot be made and once as the
        // file in its way.
        const std::string why = "cannot be written: The registry folder \"" + folder + "\" cannot be made: \"" +
                                folder + "\" is a file, not a folder.";
        EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
    }
    rtl::ClearThreadErrorInfo();
}

TEST_F(OptionsManager, TheProcessServiceIsMadeOnce) {
    // The process-wide manager, made on the first call and returned again on later calls.
    ComPtr<IOptionsManager> first = GetOptionsManagerWithoutHost();
    EXPECT_TRUE(first);
    EXPECT_EQ(GetOptionsManagerWithoutHost(), first);
    // Finalizing the unit drops the shared manager, so the next call makes a new one.
    FinalizeOptionsManagerUnit();
    EXPECT_NE(GetOptionsManagerWithoutHost(), first);
}

} // namespace
} // namespace gorvik
