// What a hive write leaves after a power loss or a kill: the content is synced before the rename
// and the folder after it, and the temporary file of a write a killed process never finished is
// cleared away by the next one to read or change the hive. A write the disk refuses says what
// happened and where.
#include "os/Registry.h"

#include "common/FileWriteFault.h"
#include "common/OsTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

using namespace os;
using ostest::OsTest;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class RegistryDurability : public OsTest {
protected:
    static LONG SetText(const char* path, const char* name, const std::string& text) {
        HKEY key = nullptr;
        LONG status =
            RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status != ERROR_SUCCESS)
            return status;
        status = RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
        return status;
    }
    static bool CanRead(const char* path) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
    std::string Hive() { return Temp / "registry/HKEY_CURRENT_USER.hive"; }
    static std::string GetText(const char* path, const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "<no key>";
        char buffer[64] = {};
        DWORD size = sizeof buffer;
        const LONG status = RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? std::string(buffer) : "<no value>";
    }
};

TEST_F(RegistryDurability, AHiveIsSyncedBeforeItsRenameAndItsFolderAfter) {
    ASSERT_EQ(SetText("Software\\Durable", "First", "made"), ERROR_SUCCESS);
    testsync::TFileSyncRecorder recorder;
    ASSERT_EQ(SetText("Software\\Durable", "V", "kept"), ERROR_SUCCESS);
    ASSERT_EQ(recorder.Calls().size(), 3u) << ::testing::PrintToString(recorder.Calls());
    EXPECT_THAT(recorder.Calls()[0], StartsWith("sync " + Hive() + ".tmp."));
    EXPECT_EQ(recorder.Calls()[1], "rename " + recorder.Calls()[0].substr(5) + " -> " + Hive());
    EXPECT_EQ(recorder.Calls()[2], "sync " + std::filesystem::canonical(Temp / "registry").string());
}

// A write killed between its temporary file and the rename leaves the file behind; the next
// process to read the hive, or this one at its next change, removes it. Other files stay.
TEST_F(RegistryDurability, TheTemporaryFilesOfAWriteThatNeverEndedAreRemovedAtTheNextLoad) {
    enum class TNext { ReadInAnotherProcess, ChangeHere };
    for (const TNext next : {TNext::ReadInAnotherProcess, TNext::ChangeHere}) {
        SCOPED_TRACE(next == TNext::ReadInAnotherProcess ? "read by another process" : "changed here");
        ASSERT_EQ(SetText("Software\\Durable", "V", "one"), ERROR_SUCCESS);
        const std::vector<std::string> leftovers = {Hive() + ".tmp.4242.0", Hive() + ".tmp.4242.7"};
        for (const std::string& file : leftovers)
            std::ofstream(file) << "GORVIK-REGISTRY 1\n";
        const std::string other = Temp / "registry/HKEY_CURRENT_USER.hive.notes";
        std::ofstream(other) << "kept";
        if (next == TNext::ReadInAnotherProcess) {
            TScopedOsContext another(ostest::SettingsIn(Temp.Path()));
            EXPECT_TRUE(CanRead("Software\\Durable"));
        } else {
            ASSERT_EQ(SetText("Software\\Durable", "V", "two"), ERROR_SUCCESS);
        }
        for (const std::string& file : leftovers)
            EXPECT_FALSE(std::filesystem::exists(file)) << file;
        EXPECT_TRUE(std::filesystem::exists(other));
        EXPECT_TRUE(std::filesystem::exists(Hive()));
    }
}

// A change the hive's file or folder refuses leaves the keys as they were and tells the caller
// what happened and where; the next call that succeeds tells nothing.
TEST_F(RegistryDurability, AWriteTheDiskRefusesSaysWhatHappenedAndWhere) {
    ASSERT_EQ(SetText("Software\\Durable", "V", "kept"), ERROR_SUCCESS);
    const std::string registry = Temp / "registry";
    const std::string plain = Temp / "plain";
    std::ofstream(plain) << "a file, not a folder";
    const struct {
        const char* Name;
        std::string Root; // the registry root, when not the test's own
        int WriteError;   // 0: writes succeed
        LONG Status;
        std::string Message;
    } cases[] = {
        {"a full disk", "", ENOSPC, ERROR_DISK_FULL,
         "The registry file \"" + Hive() + "\" cannot be written: the disk holding \"" + registry + "\" is full."},
        {"a failing disk", "", EIO, ERROR_REGISTRY_IO_FAILED,
         "The registry file \"" + Hive() + "\" cannot be written: Input/output error."},
        {"a file in the folder's way", plain + "/registry", 0, ERROR_PATH_NOT_FOUND,
         "The registry folder \"" + plain + "/registry\" cannot be made: \"" + plain + "\" is a file, not a folder."},
        {"a file as the folder", plain, 0, ERROR_PATH_NOT_FOUND,
         "The registry folder \"" + plain + "\" cannot be made: \"" + plain + "\" is a file, not a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.Root.empty())
            Context().SetRegistryRoot(c.Root);
        {
            std::optional<testfiles::TFileWriteFault> fault;
            if (c.WriteError)
                fault.emplace(".hive.tmp.", c.WriteError);
            EXPECT_EQ(SetText("Software\\Durable", "V", "lost"), c.Status);
            EXPECT_EQ(GetRegistryFileError(), c.Message);
        }
        Context().SetRegistryRoot(registry);
        EXPECT_EQ(GetText("Software\\Durable", "V"), "kept");
        EXPECT_EQ(GetRegistryFileError(), "") << "a read that succeeds tells nothing";
        for (const auto& entry : std::filesystem::directory_iterator(registry))
            EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
    }
    EXPECT_EQ(SetText("Software\\Durable", "V", "changed"), ERROR_SUCCESS);
    EXPECT_EQ(GetText("Software\\Durable", "V"), "changed");
}

// After a write the disk refused, a call refused before it reaches a hive (a bad key path, a bad
// handle, a missing buffer) tells nothing of the disk: what the caller reads is that call's own
// cause.
TEST_F(RegistryDurability, ACallRefusedBeforeItReachesAHiveTellsNothingOfAnEarlierFailure) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Durable", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    const BYTE data[] = "x";
    BYTE read[8] = {};
    const struct {
        const char* Name;
        std::function<LONG()> Call;
        LONG Status;
    } cases[] = {
        {"opening a bad key path",
         [&] {
             HKEY opened = nullptr;
             return RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\\\Bad", 0, KEY_READ, &opened);
         },
         ERROR_BAD_PATHNAME},
        {"creating a bad key path",
         [&] {
             HKEY made = nullptr;
             return RegCreateKeyEx(HKEY_CURRENT_USER, "\\Software", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &made, nullptr);
         },
         ERROR_BAD_PATHNAME},
        {"deleting a bad key path", [&] { return RegDeleteKey(HKEY_CURRENT_USER, "Software\\\\Bad"); },
         ERROR_BAD_PATHNAME},
        {"deleting a bad tree", [&] { return RegDeleteTree(HKEY_CURRENT_USER, "\\Bad"); },
         ERROR_BAD_PATHNAME},
        {"reading into no size", [&] { return RegQueryValueEx(key, "V", nullptr, nullptr, read, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"writing no data", [&] { return RegSetValueEx(key, "V", 0, REG_SZ, nullptr, sizeof data); },
         ERROR_INVALID_PARAMETER},
        {"reading through a bad handle",
         [&] {
             return RegQueryValueEx(reinterpret_cast<HKEY>(uintptr_t{0x40}), "V", nullptr, nullptr, nullptr,
                                    nullptr);
         },
         ERROR_INVALID_HANDLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            testfiles::TFileWriteFault fullDisk(".hive.tmp.", ENOSPC);
            ASSERT_EQ(RegSetValueEx(key, "V", 0, REG_SZ, data, sizeof data), ERROR_DISK_FULL);
            ASSERT_NE(GetRegistryFileError(), "");
        }
        EXPECT_EQ(c.Call(), c.Status);
        EXPECT_EQ(GetRegistryFileError(), "");
    }
    RegCloseKey(key);
}

// A folder where the hive's file should be is set aside once, with one report naming both, and
// the hive starts afresh: changes succeed from then on.
TEST_F(RegistryDurability, AFolderInTheHivesPlaceIsSetAsideOnce) {
    std::filesystem::create_directories(Hive() + "/inside");
    std::vector<std::pair<std::string, std::string>> reports;
    SetRegistrySetAsideReport(
        [&reports](const std::string& file, const std::string& keptAs) { reports.emplace_back(file, keptAs); });
    for (const char* value : {"one", "two"})
        EXPECT_EQ(SetText("Software\\Durable", "V", value), ERROR_SUCCESS) << GetRegistryFileError();
    SetRegistrySetAsideReport(nullptr);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, Hive());
    EXPECT_EQ(reports[0].second.rfind(Hive() + ".unreadable-", 0), 0u) << reports[0].second;
    EXPECT_TRUE(std::filesystem::is_directory(reports[0].second + "/inside")) << "kept as it was";
    EXPECT_TRUE(std::filesystem::is_regular_file(Hive()));
    EXPECT_EQ(GetText("Software\\Durable", "V"), "two");
}

} // namespace
