// What a hive write leaves after a power loss or a kill: the content is synced before the rename
// and the folder after it, and the temporary file of a write a killed process never finished is
// cleared away by the next one to read or change the hive.
#include "os/Registry.h"

#include "common/FileSyncRecorder.h"
#include "common/OsTestSupport.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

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

} // namespace
