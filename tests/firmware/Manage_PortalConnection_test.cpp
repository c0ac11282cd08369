/*
 * Tests how a stored connection text becomes a portal mode: case is ignored, and any text that is
 * not an exact known mode name gives Connect. They also check that the mode is read again from the
 * options on each call, and that the table cache folder is made once, at the first initialization,
 * and cleared at finalization.
 */
#include "firmware/Manage_PortalConnection.h"

#include "common/FrameworkTestSupport.h"

#include <filesystem>

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;

TEST(PortalConnectionMode, StoredTextsGiveTheirModeIgnoringCase) {
    struct TCase {
        const char* Text;
        int32_t Mode;
    };
    // "Do Not Connect" with spaces, the empty text and unknown words all fall back to
    // kPortalConnect.
    const TCase cases[] = {
        {"Connect", kPortalConnect},
        {"connect", kPortalConnect},
        {"ConnectTemporarily", kPortalConnectTemporarily},
        {"CONNECTTEMPORARILY", kPortalConnectTemporarily},
        {"DoNotConnect", kPortalDoNotConnect},
        {"donotconnect", kPortalDoNotConnect},
        {"Do Not Connect", kPortalConnect},
        {"", kPortalConnect},
        {"Never", kPortalConnect},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PortalConnectionModeOf(c.Text), c.Mode) << c.Text;
}

class PortalConnection : public FrameworkTest {
protected:
    // Writes the text where GetPortalConnectionMode reads it: key ConnectWithVeltrane, section
    // General, options VeltranePortal.
    void Store(const std::u16string& text) {
        rtl::ComPtr<IOptionsWriter> writer;
        ASSERT_EQ(GetPortalOptions()->GetWriter(u"VeltranePortal", writer.put()), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(u"General", u"ConnectWithVeltrane", text), rtl::S_OK);
    }
};

TEST_F(PortalConnection, ThePreferenceIsReadAfreshOnEveryCall) {
    EXPECT_EQ(GetPortalConnectionMode(), kPortalConnect) << "nothing stored";
    Store(u"connectTEMPORARILY");
    EXPECT_EQ(GetPortalConnectionMode(), kPortalConnectTemporarily);
    Store(u"DoNotConnect");
    EXPECT_EQ(GetPortalConnectionMode(), kPortalDoNotConnect);
    Store(u"whatever");
    EXPECT_EQ(GetPortalConnectionMode(), kPortalConnect);
}

TEST_F(PortalConnection, TheTableCacheFolderIsMadeOnceAtLoadAndForgottenAtUnload) {
    EXPECT_EQ(GetPortalTableCacheFolder(), "");
    InitializePortalConnectionUnit();
    const std::string folder = GetPortalTableCacheFolder();
    EXPECT_EQ(folder, GetAllUsersAppDataFolder() + "PortalTableCache/");
    // The all-users folder lies under the test's Temp folder, so the test never touches the real
    // machine's folder.
    EXPECT_EQ(folder.rfind(Temp / "common/", 0), 0u) << folder;
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The folder is removed before the second initialization, so its absence afterwards shows it
    // was not made again.
    std::filesystem::remove(folder);
    InitializePortalConnectionUnit();
    EXPECT_FALSE(std::filesystem::exists(folder)) << "a second start does nothing";
    FinalizePortalConnectionUnit();
    EXPECT_EQ(GetPortalTableCacheFolder(), "");
}

} // namespace
} // namespace gorvik
