// Lock files as the host is told about them, and held by a second real process of the same user
// on the same computer: who owns a lock, what a held lock refuses, a lock left by a process that
// ended, and a document meeting another process's lock.
#include "s1c/HostFixture.h"

#include "os/OsTestSupport.h"

namespace s1ctest {
namespace {

using gorvik::GetLockFileName;
using rtl::ComPtr;

// Each test gets its own board file holding "board", so the content checks can tell a replaced
// file from an untouched one.
class LockReports : public HostTest {
protected:
    LockReports() : Board(Temp / "bench/board.gdoc") { WriteText(Board, "board"); }
    const std::string Board;
};

// The last argument picks the channel. 1 adds a message-panel entry, 2 shows a warning box, and 0,
// 3 and -1 report nothing.
TEST_F(LockReports, ALockedFileIsReportedInTheMessagePanelOrAWarningBoxOrNotAtAll) {
    gorvik::ReportLockedFile(Board, "LAB-7", "ann", 1);
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    // The text names only board.gdoc, while Document and the callback parameters keep the full
    // path.
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.MessageClass, "[Locked File]");
    EXPECT_EQ(message.Text, "board.gdoc is used by ann on LAB-7. You will not be able to save your changes.");
    EXPECT_EQ(message.Source, "Veltrane Designer");
    EXPECT_EQ(message.Document, Board);
    EXPECT_EQ(message.CallbackProcess, "TorvalBeskin:OpenObject");
    EXPECT_EQ(message.CallbackParameters, "FileName=" + Board);
    EXPECT_EQ(message.ImageIndex, 73);
    EXPECT_TRUE(Boxes().empty());

    // Mode 2 uses the wording "used and locked", splits onto two lines, and adds no panel message.
    gorvik::ReportLockedFile(Board, "LAB-7", "ann", 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Warning: board.gdoc is used and locked by ann on LAB-7.\nYou will not "
                           "be able to save your changes."});
    // Neither the message count nor the box count moves past 1 for these modes.
    for (const int32_t mode : {0, 3, -1})
        gorvik::ReportLockedFile(Board, "LAB-7", "ann", mode);
    EXPECT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(LockReports, OpeningTheReportedFileFromTheMessageBringsItUp) {
    // An unlocked-file report fills the same panel and callback fields as a locked one, with
    // "available" wording.
    gorvik::ReportUnlockedFile(Board, "BENCH-PC", "tester");
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.Text,
              "board.gdoc is available for tester on BENCH-PC. You will be able to save your changes.");
    // The host runs a process text made of the callback process, '|' and the callback parameters.
    // Running it opens the file and makes a view current.
    ASSERT_EQ(Host->RunProcessText(message.CallbackProcess + "|" + message.CallbackParameters), rtl::S_OK);
    ComPtr<gorvik::IServerView> current = Host->Documents().CurrentView();
    ASSERT_TRUE(current);
    std::u16string name;
    current->GetViewName(name);
    EXPECT_EQ(name, u"TextView0");
}

TEST_F(LockReports, AFileNameThatWouldSmuggleParametersIntoTheCallbackGetsNoCallback) {
    // The file name contains '|' and '=', the same characters that split a process text into a
    // process and its parameters.
    const std::string odd = Temp / "bench/a|Action=Delete.gdoc";
    gorvik::ReportLockedFile(odd, "LAB-7", "ann", 1);
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.Text,
              "a|Action=Delete.gdoc is used by ann on LAB-7. You will not be able to save your changes.");
    EXPECT_EQ(message.Document, odd);
    // Joining these callback fields as above would hand the host a parameter taken from the file
    // name. So both callback fields stay empty, while the text and the document are filled as
    // usual.
    EXPECT_EQ(message.CallbackProcess, "");
    EXPECT_EQ(message.CallbackParameters, "");
}

TEST_F(LockReports, WithoutWorkspaceNothingReachesTheMessagePanel) {
    // The host is rebuilt without the workspace library. The access unit is finalized first, and
    // then host and module are replaced by ones built from the changed settings.
    gorvik::FinalizeWorkspaceAccessUnit();
    host::THostSettings settings;
    settings.InstallRoot = Temp / "install";
    settings.SettingsFolder = Temp / "settings";
    settings.ProvideWorkspaceLibrary = false;
    Host.reset();
    Module.reset();
    Host = std::make_unique<host::THost>(settings);
    Module = TTestModule::Create(Host->Client(), Trace);
    gorvik::ReportLockedFile(Board, "LAB-7", "ann", 1);
    gorvik::ReportUnlockedFile(Board, "LAB-7", "ann");
    // Without a workspace, neither report reaches the panel, and no warning box appears in its
    // place.
    EXPECT_TRUE(Host->Workspace().Messages().Items().empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LockReports, ReplacingAFileAnotherUserHoldsAddsOneMessageAndKeepsTheTarget) {
    // TForeignLock holds the board's lock for this test's scope.
    TForeignLock foreign(Board);
    const std::string temp = Temp / "temp/Pro2A.tmp";
    WriteText(temp, "new contents");
    // The replace fails and the board keeps "board", yet the temporary file is removed anyway.
    EXPECT_FALSE(gorvik::ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "board");
    EXPECT_FALSE(Exists(temp));
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    EXPECT_EQ(Host->Workspace().Messages().Items().front()->MessageClass, "[Locked File]");
}

TEST_F(LockReports, AnOpenDocumentLetsGoOfItsFileWhileItIsReplaced) {
    // With locking on, opening the document takes the board's lock.
    EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(IsLocked(*document));
    const std::string temp = Temp / "temp/Pro2B.tmp";
    WriteText(temp, "replaced");
    // The log is cleared so that only the calls made by the replace are counted.
    Host->Log().Clear();
    EXPECT_TRUE(gorvik::ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "replaced");
    // The replace looks up the open document by the target path exactly once.
    EXPECT_EQ(Calls("Client", "GetDocumentByPath"),
              std::vector<std::string>{"Client.GetDocumentByPath(\"" + Board + "\")"});
    EXPECT_TRUE(IsLocked(*document));
    // After the replace the document is locked again with a valid handle, so it took the lock back
    // on the new file.
    EXPECT_NE(document->FileHandle, os::INVALID_HANDLE_VALUE) << "the document holds its (new) file again";
}

// ---- A second process --------------------------------------------------------------------------------

class TLockChild : public ostest::TChildProcess {
public:
    // Starts the lock helper built as GORVIK_S1C_LOCK_CHILD on the given file. It answers one line
    // per step: "locked" at start, "released" to "release", and here "refused" to "lock".
    explicit TLockChild(const std::string& file) : TChildProcess({GORVIK_S1C_LOCK_CHILD, file}, {}) {}
};

class LocksAcrossProcesses : public HostTest {
protected:
    LocksAcrossProcesses() : Board(Temp / "bench/board.gdoc") { WriteText(Board, "board"); }
    const std::string Board;
};

TEST_F(LocksAcrossProcesses, AnotherProcessOfTheSameUserHoldsTheLockAlone) {
    TLockChild child(Board);
    // Waiting for "locked" makes sure the child holds the lock before any check runs.
    ASSERT_EQ(child.ReadLine(), "locked");
    const std::string lock = GetLockFileName(Board);

    std::string computer, user;
    // The child has the same computer and user as this process, yet IsLockedByOther is true. The
    // out-values give the child's computer and user names.
    EXPECT_TRUE(gorvik::IsLockedByOther(Board, computer, user)) << "the process identifiers differ";
    EXPECT_EQ(computer, gorvik::GetComputerNameText());
    EXPECT_EQ(user, gorvik::GetUserNameText());
    // While the child holds the lock, creating it fails, the lock file cannot be opened for
    // writing, and the stale-lock cleanup leaves it alone.
    EXPECT_EQ(gorvik::CreateLockFile(Board), os::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(gorvik::CanOpenForWriting(lock));
    gorvik::DeleteStaleLockFile(Board);
    EXPECT_TRUE(Exists(lock)) << "a lock its owner holds is not stale";

    child.WriteLine("release");
    ASSERT_EQ(child.ReadLine(), "released");
    // Releasing removes the lock file, so this process can create it next.
    EXPECT_FALSE(Exists(lock));
    const os::HANDLE mine = gorvik::CreateLockFile(Board);
    ASSERT_NE(mine, os::INVALID_HANDLE_VALUE);
    child.WriteLine("lock");
    EXPECT_EQ(child.ReadLine(), "refused") << "now this process holds it";
    // This process's own lock does not count as held by another.
    EXPECT_FALSE(gorvik::IsLockedByOther(Board, computer, user));
    gorvik::ReleaseLockFile(Board, mine);
}

TEST_F(LocksAcrossProcesses, ALockLeftByAProcessThatEndedIsStale) {
    {
        TLockChild child(Board);
        ASSERT_EQ(child.ReadLine(), "locked");
        // Closing the child's input and waiting lets it exit while it still holds the lock, so the
        // lock file is left behind.
        child.CloseInput();
        child.Wait();
    }
    const std::string lock = GetLockFileName(Board);
    ASSERT_TRUE(Exists(lock)) << "the ended process did not clear its lock";
    std::string computer, user;
    EXPECT_TRUE(gorvik::IsLockedByOther(Board, computer, user));
    // IsLockedByOther still answers true from the file, but no process holds the file open, so it
    // can be opened for writing.
    EXPECT_TRUE(gorvik::CanOpenForWriting(lock));
    gorvik::DeleteStaleLockFile(Board);
    // DeleteStaleLockFile removes the file in this case, unlike the held lock earlier.
    EXPECT_FALSE(Exists(lock));
}

TEST_F(LocksAcrossProcesses, ADocumentWaitsForTheOtherProcessToLetGo) {
    EnableLocking(true, 1, 2);
    TLockChild child(Board);
    ASSERT_EQ(child.ReadLine(), "locked");

    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(document);
    // The document opens even though it cannot lock. It is flagged LockedByOther, and one message
    // names this user and computer, because the child runs as them.
    EXPECT_FALSE(IsLocked(*document));
    EXPECT_TRUE(document->LockedByOther);
    const std::string who = gorvik::GetUserNameText() + " on " + gorvik::GetComputerNameText();
    EXPECT_EQ(Messages(), std::vector<std::string>{"[Locked File]: board.gdoc is used by " + who +
                                                   ". You will not be able to save your changes."});
    document->Content = "mine";
    int32_t result = -1;
    // Save still returns S_OK, but it sets result 0, leaves the board unchanged and shows the
    // warning box.
    ASSERT_EQ(document->Save(0, result), rtl::S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(Board), "board");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning: board.gdoc is used and locked by " + who +
                                                ".\nYou will not be able to save your changes."});

    child.WriteLine("release");
    ASSERT_EQ(child.ReadLine(), "released");
    Host->Log().Clear();
    // Runs everything registered with the host. With the child released, the document takes the
    // lock, reports the file available and sends one notification to the client.
    Host->Registry().CallAll();
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_EQ(Messages().back(), "[Unlocked File]: board.gdoc is available for " + who +
                                     ". You will be able to save your changes.");
    EXPECT_EQ(Calls("Client", "SendNotification"),
              std::vector<std::string>{"Client.SendNotification(Document 300)"});
    child.WriteLine("lock");
    EXPECT_EQ(child.ReadLine(), "refused");

    ASSERT_EQ(document->Save(0, result), rtl::S_OK);
    // With the lock held, Save gives a non-zero result and writes "mine".
    EXPECT_NE(result, 0);
    EXPECT_EQ(ReadText(Board), "mine");
}

} // namespace
} // namespace s1ctest
