// This executable exports no host function: the plug-in loaded by something that is not the
// host. Start-up must succeed and every wrapper must give its fixed answer.
#include "common/HostFakes.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_VFSAPI.h"

#include <gtest/gtest.h>

#include <string>

namespace gorvik {
namespace {

using rtl::ComPtr;

class WithoutHost : public ::testing::Test {
protected:
    // Each test repeats the library start-up, which must succeed here even though this executable
    // exports no host function.
    void SetUp() override {
        BindVFSAPI();
        InitializeClientAPIUnit();
        InitializeClientUnit();
    }
};

TEST_F(WithoutHost, StartUpLeavesNoClient) {
    EXPECT_FALSE(GetClient());
    EXPECT_FALSE(GetServerModule());
    // A module handle is still found without any host exports.
    EXPECT_NE(GetHostModuleHandle(), nullptr);

    // The out of the client export's wrapper stays as the caller set it.
    ComPtr<IClient> preset(new hostfakes::TFakeClient);
    IClient* client = preset.get();
    // The caller's preset pointer survives the call unchanged.
    GetHostClientInterface(&client);
    EXPECT_EQ(client, preset.get());
}

TEST_F(WithoutHost, SettingsGiveTheirFixedAnswers) {
    struct Case {
        const char* name;
        bool (*get)();
        bool expected;
    };
    // Each missing export gives its fixed answer, and only UseExternalWebBrowser answers true.
    const Case cases[] = {
        {"UseLuna", HostGetPrefUseLuna, false},
        {"HideFloatingPanels", HostGetPrefHideFloatingPanels, false},
        {"UseExternalWebBrowser", HostGetUseExternalWebBrowser, true},
        {"IntegratedHelpSystem", HostGetIntegratedHelpSystem, false},
        {"UseSystemLocaleLanguage", HostGetUseSystemLocaleLanguage, false},
        {"UseLocalizedDialogs", HostGetUseLocalizedDialogs, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.get(), c.expected) << c.name;
    // Font update answers 0, even for a null record.
    EXPECT_EQ(HostUpdateFont(nullptr), 0);
}

TEST_F(WithoutHost, OutsAreClearedOrLeftAlone) {
    auto* previous = new hostfakes::TFakeTranslationManager;
    ComPtr<ITranslationManager> manager(previous);
    ComPtr<ITranslationManager> keep = manager;
    // Without a host the variable is still emptied, and its previous object loses that reference,
    // so only keep's remains.
    HostGetTranslationManager(manager);
    EXPECT_FALSE(manager);
    EXPECT_EQ(previous->RefCount(), 1);

    std::u16string helpFile = u"stale.chm", topic = u"stale";
    // Both help outs are emptied even though no host answers.
    EXPECT_FALSE(HostGetHelpFileAndTopic(u"Panel.NexusInstrumentPanel", helpFile, topic));
    EXPECT_EQ(helpFile, u"");
    EXPECT_EQ(topic, u"");

    std::string expanded = "unchanged";
    VFSExpandRelativePath("/bench/designs/Board.PrjFpg", "Cores/Cpu.PrjEmb", expanded);
    EXPECT_EQ(expanded, "unchanged");
}

TEST_F(WithoutHost, FileSystemCallsFindNothing) {
    TVFS_SearchRec record;
    // The search answers -1, and closing it leaves the record without a reference.
    EXPECT_EQ(VFSFindFirst("/bench/board.hex", 63, record), -1);
    VFSFindClose(record);
    EXPECT_EQ(record.GetReference(), nullptr);
    EXPECT_FALSE(VFSFileExists("/bench/board.hex"));
    EXPECT_EQ(VFSGetFileSize("/bench/board.hex"), 0.0);
}

class TSynchronizeRequest : public rtl::Implements<rtl::TInterfacedObject, ISynchronizeRequest> {
public:
    explicit TSynchronizeRequest(bool* destroyed) : FDestroyed(destroyed) {}
    ~TSynchronizeRequest() override { *FDestroyed = true; }

private:
    bool* FDestroyed;
};

TEST_F(WithoutHost, UnloadReleasesQueuedRequestsWithoutAHostToTell) {
    bool destroyed = false;
    ASSERT_NE(PendingSynchronizeRequests(), nullptr);
    PendingSynchronizeRequests()->emplace_back(
        static_cast<ISynchronizeRequest*>(new TSynchronizeRequest(&destroyed)));
    // The queued request is released at unload although no host can be told about it, and the list
    // pointer is cleared.
    FinalizeClientAPIUnit();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(PendingSynchronizeRequests(), nullptr);
}

} // namespace
} // namespace gorvik
