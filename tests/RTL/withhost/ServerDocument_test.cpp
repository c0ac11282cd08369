// Server documents through their life with the host stand-in: opened through the module's
// factory, their notifications as the host records them, views, locks taken on loading and given
// up on closing, where locks apply, saving over a foreign lock, save-as moving the lock (and
// keeping the old name and lock when the writing fails), and the periodic call-back.
#include "HostFixture.h"

#include "RTL/RT_Notifications.h"
#include "os/Sync.h"

namespace servermoduletest {
namespace {

using gorvik::GetLockFileName;
using rtl::ComPtr;

class ServerDocuments : public HostTest {
protected:
    // Members are initialised before the body runs, so Board already holds its path when the file
    // is written.
    ServerDocuments() : Board(Temp / "bench/Board/board.gdoc") { WriteText(Board, "board"); }

    // Keeps only the host log entries for Client.SendNotification, in the form
    // "Client.SendNotification(Document 11)".
    std::vector<std::string> Notifications() const { return Calls("Client", "SendNotification"); }

    // Whether another program could open the file for writing now.
    static bool Writable(const std::string& path) {
        // The open allows both read and write sharing, so it fails only when some existing handle
        // refuses write sharing; OPEN_EXISTING also makes a missing file report false.
        const os::HANDLE file =
            os::CreateFile(path.c_str(), os::GENERIC_WRITE, os::FILE_SHARE_READ | os::FILE_SHARE_WRITE,
                           nullptr, os::OPEN_EXISTING, 0, nullptr);
        if (file == os::INVALID_HANDLE_VALUE)
            return false;
        // The probe handle is closed at once, so the check itself leaves no hold on the file.
        os::CloseHandle(file);
        return true;
    }

    const std::string Board;
};

// ---- Life without locks ---------------------------------------------------------------------------

TEST_F(ServerDocuments, TheHostOpensADocumentThroughTheModulesFactory) {
    // Unlike Make in later tests, Open goes through the host's document manager, which produces
    // the factory, Initialize and notification entries below.
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(document);
    // The order counts: the factory creates the instance, Initialize loads the file, and only then
    // is a document notification sent.
    EXPECT_EQ(*Trace, (std::vector<std::string>{"CreateDocumentInstance GORVIKDOC board.gdoc",
                                                "Initialize board.gdoc", "Document notification 1"}));
    EXPECT_EQ(Calls("NotificationRegistry", "Register"),
              std::vector<std::string>{"NotificationRegistry.Register(10000, 1)"});
    EXPECT_TRUE(Host->Registry().IsRegistered(document->NotificationCookie));
    EXPECT_EQ(document->Content, "board");
    // The fixture's content "board" has five bytes, hence 5.0.
    double size = 0;
    document->GetFileSize(size);
    EXPECT_EQ(size, 5.0) << "the size the host's file system gives";

    std::u16string text;
    document->GetQualifiedKind(text);
    EXPECT_EQ(text, u"Gorvik.GORVIKDOC");
    document->GetKind(text);
    EXPECT_EQ(text, u"GORVIKDOC");
    // The preset 7 shows that GetHostCode actually wrote its 0.
    int32_t value = 7;
    document->GetHostCode(value);
    EXPECT_EQ(value, 0);
    document->GetHostCode2(value);
    EXPECT_EQ(value, -1);
    document->SetHostValue(12);
    document->SetHostValue2(-4);
    document->GetHostValue(value);
    EXPECT_EQ(value, 12);
    document->GetHostValue2(value);
    EXPECT_EQ(value, -4);
    // EnableLocking was not called, so the workspace has no lock options and nothing is locked.
    EXPECT_FALSE(IsLocked(*document)) << "the workspace gives no lock options";

    // The cookie is copied before the document is closed and released, so the registry can still
    // be asked about it afterwards.
    const uint32_t cookie = document->NotificationCookie;
    Host->Documents().Close(document.get());
    document.reset();
    EXPECT_FALSE(Host->Registry().IsRegistered(cookie)) << "the call-back goes with the document";
    // A count of zero shows that closing through the host also removed the module's instance.
    EXPECT_EQ(Module->DocumentCount(), 0);
}

TEST_F(ServerDocuments, OnlyAChangeOfTheModifiedFlagIsAnnounced) {
    ComPtr<TTextDocument> document = Make(Board);
    Host->Log().Clear();
    // Only two of the five settings change the flag: false to true on the first, and true to false
    // on the fourth. The plain 1 counts as the same true value and adds nothing, which gives two
    // notifications.
    for (const rtl::BOOL32 value : {rtl::kTrue32, rtl::kTrue32, 1, rtl::kFalse32, rtl::kFalse32})
        ASSERT_EQ(document->SetModified(value), rtl::S_OK);
    EXPECT_EQ(Notifications(), (std::vector<std::string>{"Client.SendNotification(Document 11)",
                                                         "Client.SendNotification(Document 11)"}));
    // The preset 5 shows that GetModified wrote the value.
    rtl::BOOL32 modified = 5;
    document->GetModified(modified);
    EXPECT_EQ(modified, rtl::kFalse32);
}

TEST_F(ServerDocuments, ARenameIsAnnouncedWithTheOldNameUnlessATemporaryNameIsInvolved) {
    ComPtr<TTextDocument> document = Make(Temp / "bench/a.gdoc");
    struct Case {
        const char* to;
        bool announced;
    };
    // Traced from a.gdoc: to a.$$$ is silent because the target is a temporary name, and back out
    // to b.gdoc is silent because the source was one. b to c and c.gdoc to c.GDOC are announced,
    // so a change of case alone counts. ".$$$x" is not the temporary extension, so that rename is
    // announced.
    const Case cases[] = {
        {"a.$$$", false}, {"b.gdoc", false}, {"c.gdoc", true}, {"c.GDOC", true}, {"d.$$$x", true}};
    for (const Case& c : cases) {
        // Both logs are cleared per case, so each case is compared on its own.
        Trace->clear();
        Host->Log().Clear();
        const std::string before = FileNameOf(*document);
        std::u16string old;
        ASSERT_EQ(document->Rename(rtl::Utf8ToUtf16(Temp / ("bench/" + std::string(c.to))), old), rtl::S_OK);
        EXPECT_EQ(rtl::Utf16ToUtf8(old), before);
        EXPECT_EQ(FileNameOf(*document), Temp / ("bench/" + std::string(c.to)));
        if (c.announced) {
            EXPECT_EQ(Notifications(), std::vector<std::string>{"Client.SendNotification(Document 4)"})
                << c.to;
            // The trace holds the old name without its folder.
            EXPECT_EQ(*Trace,
                      std::vector<std::string>{"Document notification 4 " + rtl::ExtractFileName(before)});
        } else {
            EXPECT_TRUE(Notifications().empty()) << c.to;
        }
    }
}

TEST_F(ServerDocuments, ViewsAreFoundByNameIgnoringCaseAndAllHearANotification) {
    ComPtr<TTextDocument> document = Make(Board);
    // The document already has its own view, TextView0, so adding this one gives a count of 2.
    ComPtr<gorvik::IServerView> second(rtl::MakeCounted<TTraceView>(u"DevicesView1", Trace));
    ASSERT_EQ(document->AddView(second.get()), rtl::S_OK);
    int32_t count = 0;
    document->GetViewCount(count);
    EXPECT_EQ(count, 2);

    ComPtr<gorvik::IServerView> found;
    // The name is matched whatever its case.
    ASSERT_EQ(document->FindViewByName(u"DEVICESview1", found.put()), rtl::S_OK);
    EXPECT_EQ(found, second);
    // A name that is not found still returns S_OK, with a null result.
    ASSERT_EQ(document->FindViewByName(u"DevicesView2", found.put()), rtl::S_OK);
    EXPECT_FALSE(found);
    ASSERT_EQ(document->GetView(0, found.put()), rtl::S_OK);
    std::u16string name;
    found->GetViewName(name);
    EXPECT_EQ(name, u"TextView0");
    // Index 2 is one past the last view, so the call fails and clears the output.
    EXPECT_EQ(document->GetView(2, found.put()), rtl::E_UNEXPECTED);
    EXPECT_FALSE(found);

    Trace->clear();
    ComPtr<rtl::IInterface> notification(gorvik::TSystemNotification::Create(15));
    ASSERT_EQ(document->NotifyViews(notification.get()), rtl::S_OK);
    // Views hear the notification in the order they were added.
    EXPECT_EQ(*Trace, (std::vector<std::string>{"TextView0.ReceiveNotification",
                                                "DevicesView1.ReceiveNotification"}));
}

TEST_F(ServerDocuments, AFileIsOfTheKindTheHostGivesIt) {
    ComPtr<TTextDocument> document = Make(Board);
    struct Case {
        const char16_t* file;
        bool ofKind;
    };
    // Kind is decided by the ".gdoc" extension, whatever its case; another extension or none at
    // all does not match.
    for (const Case& c : {Case{u"/x/Ports.gdoc", true}, Case{u"/x/Ports.GDOC", true},
                          Case{u"/x/Top.SchDoc", false}, Case{u"/x/notes", false}}) {
        // The preset 5 shows that a value was written in every case.
        rtl::BOOL32 ofKind = 5;
        ASSERT_EQ(document->IsFileOfKind(c.file, ofKind), rtl::S_OK);
        EXPECT_EQ(rtl::FromBool32(ofKind), c.ofKind) << rtl::Utf16ToUtf8(c.file);
    }
}

TEST_F(ServerDocuments, WritingTellsTheHostsSaveNotifierAndRefreshesTheSize) {
    ComPtr<TTextDocument> document = Make(Board);
    // The new content has 14 bytes, which is the size expected after saving.
    document->Content = "a longer board";
    Host->Log().Clear();
    int32_t result = 0;
    // The 3 passed to Save reaches DoSave, as the trace shows.
    ASSERT_EQ(document->Save(3, result), rtl::S_OK);
    EXPECT_NE(result, 0);
    EXPECT_EQ(ReadText(Board), "a longer board");
    EXPECT_EQ(Trace->back(), "DoSave board.gdoc 3");
    EXPECT_EQ(Calls("Client", "GetSaveNotifier").size(), 1u);
    double size = 0;
    document->GetFileSize(size);
    EXPECT_EQ(size, 14.0);
    // SetFileSize only replaces the stored value; the file is not touched.
    document->SetFileSize(99);
    document->GetFileSize(size);
    EXPECT_EQ(size, 99.0);
}

// ---- Locks --------------------------------------------------------------------------------------------

TEST_F(ServerDocuments, AnOpenedDocumentHoldsItsLockUntilItIsClosed) {
    // Default arguments enable locking for this test's workspace.
    EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(document);
    EXPECT_TRUE(IsLocked(*document));
    // The lock file's name is derived from the document's path.
    const std::string lock = GetLockFileName(Board);
    EXPECT_TRUE(Exists(lock));
    gorvik::TFileOwnershipDetails owner;
    ASSERT_TRUE(gorvik::ReadLockFile(Board, owner));
    // The owner record stores the process id as text, so it is compared with the current id as a
    // string.
    EXPECT_EQ(owner.ProcessID, std::to_string(os::GetCurrentProcessId()));
    EXPECT_FALSE(Writable(Board)) << "the document file is held against writers";
    EXPECT_TRUE(Messages().empty());

    // The ComPtr keeps the object alive after closing, so its lock state can still be read.
    Host->Documents().Close(document.get());
    EXPECT_FALSE(IsLocked(*document));
    EXPECT_FALSE(Exists(lock));
    EXPECT_TRUE(Writable(Board));
}

TEST_F(ServerDocuments, WithoutLockingOrWithoutAFolderNothingIsLocked) {
    struct Case {
        const char* what;
        bool options;
        bool enabled;
        std::string file;
    };
    // The bare file name has no folder, so even with locking enabled no lock is taken.
    const Case cases[] = {{"no lock options", false, false, Board},
                          {"locking disabled", true, false, Board},
                          {"a bare file name", true, true, "board.gdoc"}};
    for (const Case& c : cases) {
        // Options are cleared at the start of every case, so no case inherits the previous one's
        // settings.
        Host->Workspace().SetLockOptions(nullptr);
        if (c.options)
            EnableLocking(c.enabled);
        ComPtr<TTextDocument> document = Make(c.file);
        ASSERT_EQ(document->AcquireLock(), rtl::S_OK);
        EXPECT_FALSE(IsLocked(*document)) << c.what;
        // Every case looks next to Board, so this also proves the bare name wrote no lock file
        // there.
        EXPECT_FALSE(Exists(GetLockFileName(Board))) << c.what;
        // Each document is destroyed before the next case makes another.
        Module->DestroyDocument(document.get());
    }
}

TEST_F(ServerDocuments, InsideAnotherProjectsBuildFolderADocumentIsLockedOnlyWhenLockingIsEverywhere) {
    // The project names "Build" as its build folder, so files under Board/Build count as its build
    // output.
    WriteText(Temp / "bench/Board/Board.PrjFpg", "[Project]\r\nBuildFolder=Build\r\n");
    Host->Workspace().OpenProject(Temp / "bench/Board/Board.PrjFpg");
    const std::string built = Temp / "bench/Board/Build/netlist.gdoc";
    WriteText(built, "netlist");
    struct Case {
        std::string file;
        bool everywhere;
        bool locked;
    };
    // The built file is locked only when locking applies everywhere; Board lies outside the build
    // folder and is locked either way.
    const Case cases[] = {{built, false, false}, {built, true, true}, {Board, false, true}};
    for (const Case& c : cases) {
        // EnableLocking returns the options, so LockEverywhere can be set for each case.
        EnableLocking()->LockEverywhere = c.everywhere;
        ComPtr<TTextDocument> document = Open(c.file);
        ASSERT_TRUE(document);
        EXPECT_EQ(IsLocked(*document), c.locked) << c.file << (c.everywhere ? " everywhere" : "");
        // Closing releases the lock before the next case opens a file.
        Host->Documents().Close(document.get());
    }
}

TEST_F(ServerDocuments, AFileLockedByAnotherUserIsReportedOnOpeningAndNotSavedOver) {
    EnableLocking(true, 1, 2);
    // The foreign lock writes a lock file owned by another user, whose user and machine appear in
    // the messages below.
    TForeignLock foreign(Board);
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(document);
    // The document takes no lock but marks that someone else holds the file.
    EXPECT_FALSE(IsLocked(*document));
    EXPECT_TRUE(document->LockedByOther);
    EXPECT_EQ(
        Messages(),
        std::vector<std::string>{
            "[Locked File]: board.gdoc is used by ann on LAB-7. You will not be able to save your changes."});
    EXPECT_TRUE(Exists(GetLockFileName(Board))) << "a foreign lock file stays";

    document->Content = "overwritten";
    int32_t result = -1;
    // Save still returns S_OK but reports 0, leaves the file as it was, and shows a warning box.
    ASSERT_EQ(document->Save(0, result), rtl::S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(Board), "board");
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"Warning: board.gdoc is used and locked by ann on LAB-7.\nYou will "
                                       "not be able to save your changes."});

    int32_t check = 0;
    // Once Board is on the suppressed list, CheckLock reports -1 and the message count stays at
    // one.
    Host->Workspace().SuppressedLockMessages.push_back(Board);
    ASSERT_EQ(document->CheckLock(1, check), rtl::S_OK);
    EXPECT_EQ(check, -1);
    EXPECT_EQ(Messages().size(), 1u) << "the workspace suppresses the message for this file";
}

TEST_F(ServerDocuments, SaveAsMovesTheLockToTheNewName) {
    EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(IsLocked(*document));
    const std::string copy = Temp / "bench/Board/copy.gdoc";
    document->Content = "copied";
    Host->Log().Clear();
    int32_t result = 0;
    // The copy gets the new content and the lock, the old lock file is removed and Board becomes
    // free.
    ASSERT_EQ(document->SaveAs(rtl::Utf8ToUtf16(copy), 0, result), rtl::S_OK);
    EXPECT_NE(result, 0);
    EXPECT_EQ(FileNameOf(*document), copy);
    EXPECT_EQ(ReadText(copy), "copied");
    EXPECT_EQ(ReadText(Board), "board");
    EXPECT_FALSE(Exists(GetLockFileName(Board)));
    EXPECT_TRUE(Exists(GetLockFileName(copy)));
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_TRUE(Writable(Board)) << "the old file is free";
    EXPECT_FALSE(Writable(copy));
    // The one rename notification carries the same code as in the rename test.
    EXPECT_EQ(Notifications(), std::vector<std::string>{"Client.SendNotification(Document 4)"});

    // Saving again under the document's current name must keep the lock and not drop it.
    ASSERT_EQ(document->SaveAs(rtl::Utf8ToUtf16(copy), 0, result), rtl::S_OK) << "again under the same name";
    EXPECT_NE(result, 0);
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_TRUE(Exists(GetLockFileName(copy)));
}

TEST_F(ServerDocuments, ASaveAsWhoseWritingFailsKeepsTheOldNameAndLock) {
    EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(IsLocked(*document));
    struct Case {
        const char* what;
        std::string target;
        bool failSave;
        rtl::HRESULT status;
    };
    // A document that answers failure still yields S_OK with result 0. A target in a missing
    // folder yields E_UNEXPECTED.
    const Case cases[] = {
        {"the document answers failure", Temp / "bench/Board/copy.gdoc", true, rtl::S_OK},
        {"the file cannot be made", Temp / "bench/missing folder/copy.gdoc", false, rtl::E_UNEXPECTED}};
    for (const Case& c : cases) {
        // FailSave is set in every case, so the second case runs with it off.
        document->FailSave = c.failSave;
        Host->Log().Clear();
        int32_t result = -1;
        EXPECT_EQ(document->SaveAs(rtl::Utf8ToUtf16(c.target), 0, result), c.status) << c.what;
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_EQ(FileNameOf(*document), Board) << c.what;
        EXPECT_TRUE(IsLocked(*document)) << c.what;
        EXPECT_TRUE(Exists(GetLockFileName(Board))) << c.what;
        EXPECT_FALSE(Exists(GetLockFileName(c.target))) << c.what;
        EXPECT_FALSE(Exists(c.target)) << c.what;
        EXPECT_FALSE(Writable(Board)) << c.what << ": the old file is held again";
        // Two notifications: one renaming to the target and one renaming back, after which the old
        // lock is taken again.
        EXPECT_EQ(Notifications(), (std::vector<std::string>{"Client.SendNotification(Document 4)",
                                                             "Client.SendNotification(Document 4)"}))
            << c.what << ": renamed and renamed back";
    }
}

TEST_F(ServerDocuments, SaveAsOverAFileAnotherUserHoldsWritesNothing) {
    EnableLocking(true, 1, 1);
    ComPtr<TTextDocument> document = Open(Board);
    const std::string taken = Temp / "bench/Board/taken.gdoc";
    WriteText(taken, "theirs");
    TForeignLock foreign(taken);
    int32_t result = -1;
    // The save is refused without an error: result 0, the other user's file unchanged, and the
    // document keeps its name and its lock on Board.
    ASSERT_EQ(document->SaveAs(rtl::Utf8ToUtf16(taken), 0, result), rtl::S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(taken), "theirs");
    EXPECT_EQ(FileNameOf(*document), Board);
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_EQ(
        Messages(),
        std::vector<std::string>{
            "[Locked File]: taken.gdoc is used by ann on LAB-7. You will not be able to save your changes."});
}

// ---- The periodic call-back ---------------------------------------------------------------------------

TEST_F(ServerDocuments, ALockThatBecomesFreeIsTakenReportedAndAnnounced) {
    EnableLocking(true, 0, 2);
    TForeignLock foreign(Board);
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_FALSE(IsLocked(*document));
    Host->Log().Clear();
    // While the foreign lock exists the call-back changes nothing and announces nothing.
    Host->Registry().CallAll();
    EXPECT_FALSE(IsLocked(*document));
    EXPECT_TRUE(Notifications().empty()) << "still held by the other user";

    // With the foreign lock gone, the next call-back takes the lock, clears LockedByOther, posts
    // one workspace message and sends one notification.
    foreign.Release();
    Host->Registry().CallAll();
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_FALSE(document->LockedByOther);
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.MessageClass, "[Unlocked File]");
    // The text is built from the current user's and computer's names.
    EXPECT_EQ(message.Text, "board.gdoc is available for " + gorvik::GetUserNameText() + " on " +
                                gorvik::GetComputerNameText() + ". You will be able to save your changes.");
    EXPECT_EQ(message.Source, "Veltrane Designer");
    EXPECT_EQ(message.Document, Board);
    EXPECT_EQ(message.CallbackProcess, "TorvalBeskin:OpenObject");
    EXPECT_EQ(message.CallbackParameters, "FileName=" + Board);
    EXPECT_EQ(message.ImageIndex, 71);
    EXPECT_EQ(Notifications(), std::vector<std::string>{"Client.SendNotification(Document 300)"});

    // A third call-back finds nothing changed, so nothing is announced; announcements come only on
    // a change.
    Host->Log().Clear();
    Host->Registry().CallAll();
    EXPECT_TRUE(Notifications().empty()) << "nothing changed";
}

TEST_F(ServerDocuments, ALockThatNoLongerAppliesIsGivenUp) {
    auto options = EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(IsLocked(*document));
    Host->Log().Clear();
    // The test switches locking off on the options object that EnableLocking returned; the next
    // call-back then gives up the lock, deletes the lock file and announces it.
    options->LockingEnabled = false;
    Host->Registry().CallAll();
    EXPECT_FALSE(IsLocked(*document));
    EXPECT_FALSE(Exists(GetLockFileName(Board)));
    EXPECT_EQ(Notifications(), std::vector<std::string>{"Client.SendNotification(Document 300)"});
}

TEST_F(ServerDocuments, WithLockingOffAForeignLockIsStillFollowed) {
    EnableLocking(false);
    ComPtr<TTextDocument> document = Open(Board);
    Host->Log().Clear();
    TForeignLock foreign(Board);
    Host->Registry().CallAll();
    EXPECT_TRUE(document->LockedByOther);
    // A second call-back while the foreign lock is still held adds nothing. The two notifications
    // are one for the lock appearing and one for it going away.
    Host->Registry().CallAll();
    foreign.Release();
    Host->Registry().CallAll();
    EXPECT_FALSE(document->LockedByOther);
    EXPECT_EQ(Notifications(), (std::vector<std::string>{"Client.SendNotification(Document 300)",
                                                         "Client.SendNotification(Document 300)"}));
    EXPECT_FALSE(IsLocked(*document));
    // With locking off, no message is posted.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ServerDocuments, ACallBackWithAnotherCookieChangesNothing) {
    EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    // ReleaseLock drops the lock directly, so the call-back below has something to take again.
    ASSERT_EQ(document->ReleaseLock(), rtl::S_OK);
    ASSERT_FALSE(IsLocked(*document));
    Host->Log().Clear();
    // A cookie off by one is ignored; the matching cookie takes the lock again as the periodic
    // call-back would.
    ASSERT_EQ(document->HandleNotification(document->NotificationCookie + 1), rtl::S_OK);
    EXPECT_FALSE(IsLocked(*document));
    ASSERT_EQ(document->HandleNotification(document->NotificationCookie), rtl::S_OK);
    EXPECT_TRUE(IsLocked(*document));
}

} // namespace
} // namespace servermoduletest
