// The firmware update preferences page: the interval choices and the provider list as the
// workbench preferences hold them, the modified question asked of the stored values, applying and
// the defaults, and the locking while the portal connection preference forbids connections, with
// the host's notification that lifts it.
#include "FPGAPrefsForm_FirmwareUpdatesTest.h"

#include "firmware/Manage_PortalConnection.h"
#include "host/Notifications.h"
#include "views/Form_FPGAPrefs.h"

namespace fpgaprefsform_firmwareupdates_test {
namespace {

using gorvik::kDefaultFirmwareProvider;

class FirmwareUpdatesPage : public FPGAPrefsForm_FirmwareUpdatesTest {
protected:
    // The page is built before any test body runs, so even a test that never calls Load starts
    // from a freshly made page, as the fresh-page test relies on.
    FirmwareUpdatesPage() : Page(MakePage()) {}

    // Uses EXPECT_NE rather than ASSERT_NE because gtest's ASSERT macros can only be used in
    // functions that return void, and this one returns the owned page.
    static vcl::TOwned<TFPGAPrefsForm_FirmwareUpdates> MakePage() {
        // No owner is passed, so the fixture's Page field is what frees the page; resetting that
        // field is how the last test closes it.
        rtl::TObject* made = gorvik::CreateFPGAPrefsForm_FirmwareUpdates(nullptr);
        auto* page = dynamic_cast<TFPGAPrefsForm_FirmwareUpdates*>(made);
        EXPECT_NE(page, nullptr) << "the module's page is the firmware update page";
        return vcl::TOwned<TFPGAPrefsForm_FirmwareUpdates>(page);
    }

    // The page's operations as the host calls them.
    void Load() { ASSERT_EQ(Page->LoadValues(), rtl::S_OK); }
    // Starts at false so that a call which leaves the flag untouched reads as unchanged; the page
    // reports through an out-parameter, converted here to a plain bool.
    bool Modified() {
        rtl::BOOL32 modified = rtl::kFalse32;
        EXPECT_EQ(Page->GetModified(modified), rtl::S_OK);
        return rtl::FromBool32(modified);
    }
    void Apply() { ASSERT_EQ(Page->SaveValues(), rtl::S_OK); }

    // Stores the connection preference without telling anybody.
    void StoreConnectionQuietly(const std::u16string& mode) {
        // Writes straight into the portal options, under the "General" section and the
        // "ConnectWithVeltrane" key, without any notification being sent; this lets a test
        // separate the stored value from the moment the page hears about it.
        rtl::ComPtr<gorvik::IOptionsWriter> writer;
        ASSERT_EQ(gorvik::GetPortalOptions()->GetWriter(u"VeltranePortal", writer.put()), rtl::S_OK);
        ASSERT_EQ(writer->WriteString(u"General", u"ConnectWithVeltrane", mode), rtl::S_OK);
    }
    // Wraps the code in a counted host notification and delivers it through the host, the same
    // route the page registered for.
    void SendHostNotification(int32_t code) {
        rtl::ComPtr<gorvik::IHostNotification> notification(rtl::MakeCounted<host::THostNotification>(code));
        Host->SendNotification(notification.get());
    }

    // "locked" or "open": the frequency box, the frame, its buttons and the grid alike, and the
    // warning panel shown exactly when locked; "mixed" otherwise.
    std::string LockState() const {
        // These four controls are the ones the lock is meant to cover: the frequency box, the
        // provider frame, its add button and its grid.
        const std::vector<vcl::TControl*> controls = {
            Page->ComboBox_Frequency, Page->FirmwareProvidersFrame, Page->FirmwareProvidersFrame->Btn_Add,
            Page->FirmwareProvidersFrame->Grid_Providers};
        // Both flags start true and each control can only clear one, so after the loop at most one
        // of them is still true.
        bool allEnabled = true, allDisabled = true;
        for (vcl::TControl* control : controls) {
            allEnabled = allEnabled && control->GetEnabled();
            allDisabled = allDisabled && !control->GetEnabled();
        }
        const bool warning = Page->Panel_ConnectWithVeltrane->GetVisible();
        // "open" needs every control enabled with the warning hidden, and "locked" needs every
        // control disabled with the warning shown; any other mix, such as enabled controls under a
        // visible warning, comes back as "mixed" and fails the test.
        if (allEnabled && !warning)
            return "open";
        if (allDisabled && warning)
            return "locked";
        return "mixed";
    }

    vcl::TOwned<TFPGAPrefsForm_FirmwareUpdates> Page;
};

TEST_F(FirmwareUpdatesPage, StoredIntervalsShowAsNeverOrDailyAndApplyingStoresTheChoice) {
    struct TCase {
        int32_t Stored;
        std::string Shown;
        bool ModifiedAfterLoad;
        int32_t Applied;
    };
    // Only 0 and 1440 match a choice. 60 and -1 fall back to "Once a day", so the box now stands
    // for 1440 while the store still holds 60 or -1; the page therefore reports a change at once,
    // and applying writes 1440.
    const TCase cases[] = {
        {0, "Never", false, 0},
        {1440, "Once a day", false, 1440},
        {60, "Once a day", true, 1440},
        {-1, "Once a day", true, 1440},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Stored);
        // The provider list is set the same way each round and checked again after Apply, so only
        // the interval can account for a change.
        Preferences().FirmwareProviderList = "http://a.example\r\n";
        Preferences().FirmwareAutoUpdateInterval = c.Stored;
        Load();
        EXPECT_EQ(Page->ComboBox_Frequency->GetText(), c.Shown);
        EXPECT_EQ(Modified(), c.ModifiedAfterLoad);
        Apply();
        EXPECT_EQ(Preferences().FirmwareAutoUpdateInterval, c.Applied);
        EXPECT_EQ(Preferences().FirmwareProviderList, "http://a.example\r\n");
        // After Apply the stored values equal what is shown, so the page must report no change.
        EXPECT_FALSE(Modified()) << "applied";
    }
}

TEST_F(FirmwareUpdatesPage, TheJoinedListEndsInALineBreakAndIsComparedExactly) {
    struct TCase {
        const char* Name;
        std::string Stored;
        std::vector<std::string> Rows;
        bool ModifiedAfterLoad;
    };
    // Rows are joined with "\r\n" after each one. A stored list with no final break, or with bare
    // line feeds, splits into the same two rows but does not equal the rejoined text, so it counts
    // as modified. An empty store gives no rows and rejoins to an empty string.
    const TCase cases[] = {
        {"every line ended", "http://a.example\r\nhttp://b.example\r\n", {"http://a.example", "http://b.example"},
         false},
        {"last line not ended", "http://a.example\r\nhttp://b.example", {"http://a.example", "http://b.example"},
         true},
        {"line feeds alone", "http://a.example\nhttp://b.example\n", {"http://a.example", "http://b.example"}, true},
        {"nothing stored", "", {}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Preferences().FirmwareProviderList = c.Stored;
        Preferences().FirmwareAutoUpdateInterval = 1440;
        Load();
        EXPECT_EQ(FirmwareUpdatesRows(*Page->FirmwareProvidersFrame), c.Rows);
        EXPECT_EQ(Modified(), c.ModifiedAfterLoad);
        Apply();
        std::string joined;
        for (const std::string& row : c.Rows)
            joined += row + "\r\n";
        EXPECT_EQ(Preferences().FirmwareProviderList, joined);
    }
}

TEST_F(FirmwareUpdatesPage, TheModifiedQuestionComparesWithTheStoredValuesNotTheControls) {
    Preferences().FirmwareProviderList = "http://a.example\r\n";
    Preferences().FirmwareAutoUpdateInterval = 1440;
    Load();
    ASSERT_FALSE(Modified());
    // Only the store changes here and the controls are left alone, yet the answer flips, so the
    // question is asked of the stored values on every call.
    Preferences().FirmwareAutoUpdateInterval = 0;
    EXPECT_TRUE(Modified()) << "the stored interval changed behind the page";
    Preferences().FirmwareAutoUpdateInterval = 1440;
    // Differs from the shown row only in letter case, so the comparison must be exact.
    Preferences().FirmwareProviderList = "http://A.example\r\n";
    EXPECT_TRUE(Modified()) << "letter case counts";
    Preferences().FirmwareProviderList = "http://a.example\r\n";
    EXPECT_FALSE(Modified());

    // Index 0 no longer matches the stored 1440. Index 1 matches it again, which shows that index
    // 1 stands for 1440.
    Page->ComboBox_Frequency->SetItemIndex(0);
    EXPECT_TRUE(Modified());
    Page->ComboBox_Frequency->SetItemIndex(1);
    EXPECT_FALSE(Modified());
    // Adding a second row changes the joined text, and applying writes both rows, each followed by
    // a line break.
    FirmwareUpdatesSetRows(*Page->FirmwareProvidersFrame, {"http://a.example", "http://b.example"});
    EXPECT_TRUE(Modified());
    Apply();
    EXPECT_EQ(Preferences().FirmwareProviderList, "http://a.example\r\nhttp://b.example\r\n");
}

// The list is set to two rows and the interval to Never, so resetting to the single default
// provider checked daily really is a change.
TEST_F(FirmwareUpdatesPage, DefaultsAreTheMakersServerCheckedDailyAndTheChangeCodeIs15) {
    Preferences().FirmwareProviderList = "http://a.example\r\nhttp://b.example\r\n";
    Preferences().FirmwareAutoUpdateInterval = 0;
    Load();
    ASSERT_EQ(Page->SetDefaults(), rtl::S_OK);
    EXPECT_EQ(FirmwareUpdatesRows(*Page->FirmwareProvidersFrame), std::vector<std::string>{kDefaultFirmwareProvider});
    EXPECT_EQ(Page->ComboBox_Frequency->GetText(), "Once a day");
    EXPECT_TRUE(Modified());
    Apply();
    EXPECT_EQ(Preferences().FirmwareProviderList, std::string(kDefaultFirmwareProvider) + "\r\n");
    EXPECT_EQ(Preferences().FirmwareAutoUpdateInterval, 1440);
    int32_t code = 0;
    ASSERT_EQ(Page->GetPageFlags(code), rtl::S_OK);
    // The page flags are read after Apply and must still be 15.
    EXPECT_EQ(code, 15);
}

// Nothing is loaded yet: the box starts on "Once a day" and offers exactly two choices.
TEST_F(FirmwareUpdatesPage, AFreshPageOffersDailyChecksAndIsTitled) {
    EXPECT_EQ(Page->GetCaption(), "Firmware Update Options");
    EXPECT_EQ(Page->ComboBox_Frequency->GetText(), "Once a day");
    EXPECT_EQ(Page->ComboBox_Frequency->GetItems()->GetCount(), 2);
    EXPECT_EQ(Page->Label1->GetCaption(), "Check for updates:");
    EXPECT_EQ(Page->FirmwareProvidersFrame->Col_ProvidersPath->GetCaption(), "Firmware Index Locations");
}

// With the workspace pointer cleared, Load shows no rows and reports no change. Applying an edited
// row leaves the stored list empty, and nothing locks the page.
TEST_F(FirmwareUpdatesPage, WithoutAWorkspaceThePageShowsAndStoresNothing) {
    gorvik::NexusWorkspace = nullptr;
    Load();
    EXPECT_TRUE(FirmwareUpdatesRows(*Page->FirmwareProvidersFrame).empty());
    EXPECT_FALSE(Modified());
    FirmwareUpdatesSetRows(*Page->FirmwareProvidersFrame, {"http://a.example"});
    Apply();
    EXPECT_EQ(Preferences().FirmwareProviderList, "") << "the workspace's preferences were not reached";
    EXPECT_EQ(LockState(), "open");
}

// ---- The portal connection preference ------------------------------------------------------------

TEST_F(FirmwareUpdatesPage, ThePageLocksUnlessConnectionsAreAllowedAndUnlocksOnNotification10) {
    struct TCase {
        const char* Mode;
        std::string State;
    };
    // Only "Connect" unlocks; "ConnectTemporarily" locks just as "DoNotConnect" does.
    const TCase cases[] = {
        {"DoNotConnect", "locked"},
        {"ConnectTemporarily", "locked"},
        {"Connect", "open"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        // Changing the mode through the host must reach the page by itself, with no Load call,
        // because the host sends the code 10 notification.
        Host->SetPortalConnectionMode(c.Mode);
        EXPECT_EQ(LockState(), c.State) << "the notification with code 10 reached the page";
        // The mode is reset to DoNotConnect and then Load runs, which shows that loading reads the
        // stored preference and does not rely on a notification.
        Host->SetPortalConnectionMode("DoNotConnect");
        Load();
        EXPECT_EQ(LockState(), "locked") << "loading reads the preference";
        Host->SetPortalConnectionMode(c.Mode);
        EXPECT_EQ(LockState(), c.State);
    }
}

TEST_F(FirmwareUpdatesPage, OnlyTheHostNotificationWithCode10IsFollowed) {
    Load();
    ASSERT_EQ(LockState(), "open");
    // The quiet write leaves the page open. The three notifications that follow must not make it
    // reread the preference; only code 10 does, and it then finds the stored DoNotConnect.
    StoreConnectionQuietly(u"DoNotConnect");
    SendHostNotification(9);
    Host->SendSystemNotification(8);
    Host->SendPreferencesChanged();
    EXPECT_EQ(LockState(), "open") << "other notifications are ignored";
    SendHostNotification(10);
    EXPECT_EQ(LockState(), "locked");
}

TEST_F(FirmwareUpdatesPage, TheWarningStandsAboveTheFrequencyChoiceWhileLocked) {
    // Fixed bounds keep the aligned panel tops the same on every run.
    Page->SetBounds(0, 0, 420, 300);
    Page->Show(); // the panels are aligned once they have windows
    // Top of the warning (-1 while hidden), of the frequency panel and of the list.
    const auto tops = [this] {
        return std::vector<int>{Page->Panel_ConnectWithVeltrane->GetVisible() ? Page->Panel_ConnectWithVeltrane->GetTop()
                                                                               : -1,
                                Page->Panel1->GetTop(), Page->FirmwareProvidersFrame->GetTop()};
    };
    Load();
    // With the warning hidden, the frequency panel sits at the top and the list starts 32 below
    // it.
    EXPECT_EQ(tops(), (std::vector<int>{-1, 0, 32}));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Host->SetPortalConnectionMode("DoNotConnect");
        // The 62-high warning takes the top, which pushes the frequency panel to 62 and the list
        // to 62 + 32 = 94. Two rounds show that toggling back and forth does not pile up offsets.
        EXPECT_EQ(tops(), (std::vector<int>{0, 62, 94}));
        Host->SetPortalConnectionMode("Connect");
        EXPECT_EQ(tops(), (std::vector<int>{-1, 0, 32}));
    }
    Host->SetPortalConnectionMode("DoNotConnect");
    ASSERT_EQ(LockState(), "locked");
    EXPECT_EQ(Page->Panel_ConnectWithVeltrane->GetHeight(), 62);
    EXPECT_EQ(Page->Label_ConnectionWarning->GetCaption(),
              "Treskel firmware updates are disabled when you elect not to allow connections with Veltrane. \r\n"
              "To enable a connection with Veltrane, please set the Account Management preferences.");
    EXPECT_EQ(Page->Image_DoNotConnect->GetPicture()->GetWidth(), 50);
    EXPECT_EQ(Page->Image_DoNotConnect->GetPicture()->GetHeight(), 50);
    EXPECT_TRUE(Page->Image_DoNotConnect->GetTransparent());
    Host->SetPortalConnectionMode("Connect");
    EXPECT_FALSE(Page->Panel_ConnectWithVeltrane->GetVisible());
}

TEST_F(FirmwareUpdatesPage, AClosedPageNoLongerHearsTheHost) {
    // Creating the page registered exactly one handler, and freeing it must unregister exactly
    // one. A mode change after that must not be recorded as a failed delivery.
    EXPECT_EQ(Host->Log().Texts("Client", "RegisterNotificationHandler").size(), 1u);
    Page.reset();
    EXPECT_EQ(Host->Log().Texts("Client", "UnregisterNotificationHandler").size(), 1u);
    Host->SetPortalConnectionMode("DoNotConnect");
    EXPECT_TRUE(Host->Log().Texts("Host", "NotificationFailed").empty());
}

} // namespace
} // namespace fpgaprefsform_firmwareupdates_test
