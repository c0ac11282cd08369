// Document lock files: the name and the lines of a lock file, who counts as its owner, what a held
// lock keeps others from, stale locks, and replacing a file by a freshly written temporary file;
// then as the host is told about them, and held by a second real process of the same user on the
// same computer.
#include "RTL/RT_LockFiles.h"

#include "HostFixture.h"
#include "common/OsTestSupport.h"
#include "common/ServerModuleTestSupport.h"
#include "common/TestPaths.h"
#include "os/Files.h"
#include "os/LastError.h"
#include "os/Sync.h"
#include "rtl/Classes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gorvik {
namespace {

using servermoduletest::Exists;
using servermoduletest::ReadText;
using servermoduletest::WriteText;

// Fixed owner facts for every lock test: the computer is BENCH-PC, the user is tester and the
// process is 4242, while the other facts come from the real machine. This lets the lock text and
// the owner comparisons be checked against known values.
os::TSystemFacts BenchFacts() {
    os::TSystemFacts facts = os::FactsOfThisMachine();
    facts.ComputerName = "BENCH-PC";
    facts.UserName = "tester";
    facts.ProcessId = 4242;
    return facts;
}

// An open of the file as another program would hold it.
class THeldOpen {
public:
    // Opens an existing file straight through the OS layer with the given access and share flags.
    // A refused open leaves FHandle at INVALID_HANDLE_VALUE, which IsOpen reports, so a test can
    // assert that a lock's sharing kept another open out.
    THeldOpen(const std::string& path, os::DWORD access, os::DWORD share)
        : FHandle(os::CreateFile(path.c_str(), access, share, nullptr, os::OPEN_EXISTING, 0, nullptr)) {}
    // Closes only a handle that was actually obtained; a refused open has nothing to close.
    ~THeldOpen() {
        if (FHandle != os::INVALID_HANDLE_VALUE)
            os::CloseHandle(FHandle);
    }
    // Copying is deleted because two copies would close the same handle twice.
    THeldOpen(const THeldOpen&) = delete;
    THeldOpen& operator=(const THeldOpen&) = delete;
    bool IsOpen() const { return FHandle != os::INVALID_HANDLE_VALUE; }

private:
    os::HANDLE FHandle;
};

// Each test gets a fresh temporary folder, an OS context whose settings live in that folder with
// the bench facts, and a board file written as "top level", so replacement tests can tell old
// contents from new.
class LockFiles : public ::testing::Test {
protected:
    // Temp is declared first, so it is built before FContext and Board, which both use its path;
    // members are built in declaration order, not in the order of this list.
    LockFiles() : FContext(servermoduletest::SettingsIn(Temp), BenchFacts()), Board(Temp / "work/board.txt") {
        WriteText(Board, "top level");
    }

    servermoduletest::TTempFolder Temp;
    // Tests pose as another owner by changing this context's facts through Context().SetFacts.
    os::TScopedOsContext FContext;
    const std::string Board;
};

// The lock name is the file's folder, then "~$", then the file name, then "_loc". For example
// /work/v1.2/Top.SchDoc gives /work/v1.2/~$Top.SchDoc_loc, so a dot in a folder name is left
// alone, and a name without a folder gives a lock name without one.
TEST_F(LockFiles, TheLockFileLiesBesideTheFileWithLocAppendedToItsName) {
    struct Case {
        const char* file;
        const char* lock;
    };
    for (const Case& c :
         {Case{"/work/board.txt", "/work/~$board.txt_loc"}, Case{"/work/notes", "/work/~$notes_loc"},
          Case{"/work/v1.2/Top.SchDoc", "/work/v1.2/~$Top.SchDoc_loc"},
          Case{"Devices.Gorvik", "~$Devices.Gorvik_loc"}})
        EXPECT_EQ(GetLockFileName(c.file), c.lock) << c.file;
}

// Follows one lock from creation to release, checking its text, its owner and what it forbids.
TEST_F(LockFiles, ALockNamesItsOwnerAndKeepsOthersFromWritingReplacingOrDeletingIt) {
    const os::HANDLE lock = CreateLockFile(Board);
    ASSERT_NE(lock, os::INVALID_HANDLE_VALUE);
    const std::string lockName = Temp / "work/~$board.txt_loc";
    // The text has four CRLF-ended lines: the file name without its folder, then computer, user
    // and process id taken from the context's facts.
    EXPECT_EQ(ReadText(lockName),
              "Filename=board.txt\r\nComputerName=BENCH-PC\r\nUserName=tester\r\nProcessID=4242\r\n");

    TFileOwnershipDetails owner;
    EXPECT_TRUE(ReadLockFile(Board, owner));
    EXPECT_EQ(owner.ComputerName, "BENCH-PC");
    EXPECT_EQ(owner.UserName, "tester");
    EXPECT_EQ(owner.ProcessID, "4242");
    // Both outputs are preset to "stale" to show that IsLockedByOther overwrites them even when it
    // answers false.
    std::string computer = "stale", user = "stale";
    EXPECT_FALSE(IsLockedByOther(Board, computer, user)) << "this process's own lock";
    EXPECT_EQ(computer, "BENCH-PC");

    // While the creating handle stays open, no other open can write the lock file, delete it or
    // move another file over it.
    EXPECT_FALSE(CanOpenForWriting(lockName));
    EXPECT_FALSE(THeldOpen(lockName, os::GENERIC_WRITE, os::FILE_SHARE_READ | os::FILE_SHARE_WRITE).IsOpen());
    EXPECT_FALSE(os::DeleteFile(lockName.c_str()));
    WriteText(Temp / "work/other", "x");
    EXPECT_FALSE(
        os::MoveFileEx((Temp / "work/other").c_str(), lockName.c_str(), os::MOVEFILE_REPLACE_EXISTING));
    // DeleteStaleLockFile leaves a lock whose file is still held open.
    DeleteStaleLockFile(Board);
    EXPECT_TRUE(Exists(lockName)) << "a held lock is not stale";
    // A second CreateLockFile fails even from the same process with the same facts, because the
    // lock file is already held.
    EXPECT_EQ(CreateLockFile(Board), os::INVALID_HANDLE_VALUE) << "only one holder at a time";

    // ReleaseLockFile deletes the lock file and answers INVALID_HANDLE_VALUE. ReadLockFile then
    // fails and leaves the owner details empty.
    EXPECT_EQ(ReleaseLockFile(Board, lock), os::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Exists(lockName));
    EXPECT_FALSE(ReadLockFile(Board, owner));
    EXPECT_EQ(owner.ComputerName, "");
}

// Computer and user are compared ignoring case and the process id exactly, and any difference
// makes another owner. Against the held lock, bench-pc/TESTER/4242 counts as the same owner, while
// process 4243, computer LAB-7 or user guest each count as another.
TEST_F(LockFiles, AnotherProcessComputerOrUserIsAnotherOwner) {
    const os::HANDLE lock = CreateLockFile(Board);
    ASSERT_NE(lock, os::INVALID_HANDLE_VALUE);
    struct Case {
        const char* computer;
        const char* user;
        os::DWORD process;
        bool other;
    };
    for (const Case& c : {Case{"BENCH-PC", "tester", 4242, false}, Case{"bench-pc", "TESTER", 4242, false},
                          Case{"BENCH-PC", "tester", 4243, true}, Case{"LAB-7", "tester", 4242, true},
                          Case{"BENCH-PC", "guest", 4242, true}}) {
        os::TSystemFacts facts = BenchFacts();
        facts.ComputerName = c.computer;
        facts.UserName = c.user;
        facts.ProcessId = c.process;
        // Only the asking side changes; the lock text keeps BENCH-PC, tester and 4242 from when it
        // was made.
        FContext.Context().SetFacts(facts);
        std::string computer, user;
        EXPECT_EQ(IsLockedByOther(Board, computer, user), c.other)
            << c.computer << " " << c.user << " " << c.process;
        // Whatever the answer, the outputs receive the owner recorded in the lock.
        EXPECT_EQ(computer, "BENCH-PC");
        EXPECT_EQ(user, "tester");
    }
    ReleaseLockFile(Board, lock);
}

// ReadLockFile needs ComputerName, UserName and a non-empty ProcessID, and the Filename line may
// be missing. LF endings are read too, and a repeated key keeps its last value: ProcessID 77 then
// 78 gives "78". The CR-only text with an empty ProcessID and the empty text name no owner.
TEST_F(LockFiles, OnlyALockFileWithAllThreeEntriesNamesAnOwner) {
    struct Case {
        const char* text;
        bool complete;
        const char* process;
    };
    const Case cases[] = {
        {"Filename=board.txt\r\nComputerName=LAB-7\r\nUserName=ann\r\nProcessID=77\r\n", true, "77"},
        {"Filename=board.txt\r\nComputerName=LAB-7\r\nUserName=ann\r\n", false, ""},
        {"ComputerName=LAB-7\nUserName=ann\nProcessID=77\nProcessID=78\n", true, "78"},
        {"ComputerName=LAB-7\rUserName=ann\rProcessID=\r", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        WriteText(GetLockFileName(Board), c.text);
        TFileOwnershipDetails owner;
        EXPECT_EQ(ReadLockFile(Board, owner), c.complete) << c.text;
        // When the read fails, ProcessID is left empty.
        EXPECT_EQ(owner.ProcessID, c.process) << c.text;
        std::string computer, user;
        // A complete lock naming LAB-7 counts as another owner, while an incomplete one is not a
        // lock at all, even though the file exists.
        EXPECT_EQ(IsLockedByOther(Board, computer, user), c.complete) << "an incomplete lock is no lock";
    }
}

// The lock is held by an open that shares nothing, so reading it fails. ReadLockFile throws
// EFOpenError rather than answering false, but IsLockedByOther takes the unreadable lock as
// foreign and empties both outputs.
TEST_F(LockFiles, ALockFileThatCannotBeReadCountsAsForeign) {
    WriteText(GetLockFileName(Board), "ComputerName=BENCH-PC\r\nUserName=tester\r\nProcessID=4242\r\n");
    THeldOpen denyingReaders(GetLockFileName(Board), os::GENERIC_READ, 0);
    ASSERT_TRUE(denyingReaders.IsOpen());
    TFileOwnershipDetails owner;
    EXPECT_THROW(ReadLockFile(Board, owner), rtl::EFOpenError);
    std::string computer = "x", user = "x";
    EXPECT_TRUE(IsLockedByOther(Board, computer, user));
    EXPECT_EQ(computer, "");
    EXPECT_EQ(user, "");
}

// A stale lock is a lock file that exists but that nobody holds open. It can be opened for
// writing, and DeleteStaleLockFile removes it.
TEST_F(LockFiles, ALockLeftByAnEndedProcessIsClearedAndReplaced) {
    const std::string lockName = GetLockFileName(Board);
    WriteText(lockName, "Filename=board.txt\r\nComputerName=LAB-7\r\nUserName=ann\r\nProcessID=77\r\n");
    EXPECT_TRUE(CanOpenForWriting(lockName));
    DeleteStaleLockFile(Board);
    EXPECT_FALSE(Exists(lockName));

    // A leftover file with no lock text is overwritten with fresh lock text rather than blocking
    // CreateLockFile.
    WriteText(lockName, "left behind");
    const os::HANDLE lock = CreateLockFile(Board);
    ASSERT_NE(lock, os::INVALID_HANDLE_VALUE) << "nobody held the leftover";
    // 19 characters are "Filename=" (9) plus "board.txt" (9) plus the CR that begins the line
    // ending.
    EXPECT_EQ(ReadText(lockName).substr(0, 19), "Filename=board.txt\r");
    ReleaseLockFile(Board, lock);

    // For a missing file, CanOpenForWriting answers false, and DeleteStaleLockFile on its lock
    // must return without throwing.
    EXPECT_FALSE(CanOpenForWriting(Temp / "work/missing.txt"));
    DeleteStaleLockFile(Temp / "work/missing.txt");
}

// CreateLockFile does not create a missing folder, so it fails and leaves nothing behind.
// Releasing with an invalid handle still answers INVALID_HANDLE_VALUE.
TEST_F(LockFiles, ALockFileThatCannotBeMadeLeavesNothingBehind) {
    EXPECT_EQ(CreateLockFile(Temp / "no such folder/board.txt"), os::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Exists(Temp / "no such folder"));
    EXPECT_EQ(ReleaseLockFile(Temp / "no such folder/board.txt", os::INVALID_HANDLE_VALUE),
              os::INVALID_HANDLE_VALUE);
}

// Share flags of the held open decide what other opens may do. DenyWrite lets others read only,
// DenyNone lets them read and write, Exclusive lets them do neither, and DenyRead lets them write
// but not read. Opening a missing file fails instead of creating it.
TEST_F(LockFiles, TheFileModeDecidesWhatOtherOpensMayDo) {
    struct Case {
        uint16_t mode;
        bool otherReader;
        bool otherWriter;
    };
    for (const Case& c : {Case{rtl::fmOpenRead | rtl::fmShareDenyWrite, true, false},
                          Case{rtl::fmOpenRead | rtl::fmShareDenyNone, true, true},
                          Case{rtl::fmOpenReadWrite | rtl::fmShareExclusive, false, false},
                          Case{rtl::fmOpenRead | rtl::fmShareDenyRead, false, true}}) {
        const os::HANDLE held = OpenFileWithMode(Board, c.mode);
        ASSERT_NE(held, os::INVALID_HANDLE_VALUE) << c.mode;
        EXPECT_EQ(THeldOpen(Board, os::GENERIC_READ, os::FILE_SHARE_READ | os::FILE_SHARE_WRITE).IsOpen(),
                  c.otherReader)
            << c.mode;
        EXPECT_EQ(THeldOpen(Board, os::GENERIC_WRITE, os::FILE_SHARE_READ | os::FILE_SHARE_WRITE).IsOpen(),
                  c.otherWriter)
            << c.mode;
        // Each held open must be closed before the next mode, or its sharing would refuse the next
        // OpenFileWithMode.
        os::CloseHandle(held);
    }
    EXPECT_EQ(OpenFileWithMode(Temp / "work/missing.txt", rtl::fmOpenRead), os::INVALID_HANDLE_VALUE);
}

// ---- Replacing a file by a temporary one ------------------------------------------------------------

TEST_F(LockFiles, ATemporaryFileTakesTheTargetsPlace) {
    // Temporary files live in their own folder apart from the target's work folder, as they would
    // when saved elsewhere.
    const std::string temp = Temp / "temp/Pro1A.tmp";
    WriteText(temp, "new contents");
    // On success the target takes the temporary file's contents and the temporary file is gone.
    EXPECT_TRUE(ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "new contents");
    EXPECT_FALSE(Exists(temp));

    WriteText(temp, "again");
    const std::string fresh = Temp / "work/fresh.txt";
    // A target that does not exist yet is simply created from the temporary file.
    EXPECT_TRUE(ReplaceFileFromTemp(temp, fresh)) << "a target that does not exist yet";
    EXPECT_EQ(ReadText(fresh), "again");

    // A missing temporary file counts as success and leaves the target untouched.
    EXPECT_TRUE(ReplaceFileFromTemp(Temp / "temp/missing.tmp", Board)) << "nothing to put in place";
    EXPECT_EQ(ReadText(Board), "new contents");
    // When the temporary name and the target differ only in case, the call succeeds and the
    // contents stay as they were.
    const std::string upper = rtl::UpperCase(Board);
    EXPECT_TRUE(ReplaceFileFromTemp(upper, Board)) << "the same name ignoring case";
    EXPECT_EQ(ReadText(Board), "new contents");
}

// A target that cannot be replaced keeps its old contents, and the temporary file keeps the new
// ones, so a later attempt can still succeed.
TEST_F(LockFiles, AReplacementThatFailsLosesNeitherFile) {
    const std::string temp = Temp / "temp/Pro1B.tmp";
    WriteText(temp, "new contents");
    {
        // Another program reads the target and lets nobody delete or replace it meanwhile.
        THeldOpen reader(Board, os::GENERIC_READ, os::FILE_SHARE_READ);
        ASSERT_TRUE(reader.IsOpen());
        // The reader shares only reading, so the target cannot be deleted or replaced while it is
        // open, and the replacement reports false.
        EXPECT_FALSE(ReplaceFileFromTemp(temp, Board));
        EXPECT_EQ(ReadText(Board), "top level");
        EXPECT_EQ(ReadText(temp), "new contents") << "the written file is kept";
    }
    // A target in a missing folder fails too and keeps the temporary file. The retry afterwards,
    // with the reader gone, shows the failed attempts left it usable.
    EXPECT_FALSE(ReplaceFileFromTemp(temp, Temp / "no such folder/board.txt"));
    EXPECT_EQ(ReadText(temp), "new contents");
    EXPECT_TRUE(ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "new contents");
}

// A lock held by another owner stops the replacement before the target is touched, and the lock
// file stays.
TEST_F(LockFiles, AFileLockedByAnotherOwnerIsNotReplacedAndWhatWasSavedStays) {
    const std::string lockName = GetLockFileName(Board);
    WriteText(lockName, "ComputerName=LAB-7\r\nUserName=ann\r\nProcessID=77\r\n");
    // The holder shares only reading, so the lock cannot be cleared as stale.
    THeldOpen holder(lockName, os::GENERIC_READ, os::FILE_SHARE_READ);
    ASSERT_TRUE(holder.IsOpen());
    const std::string temp = Temp / "temp/Pro1C.tmp";
    WriteText(temp, "new contents");
    EXPECT_FALSE(ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "top level");
    EXPECT_EQ(ReadText(temp), "new contents") << "the temporary file holds the user's edits";
    EXPECT_TRUE(Exists(lockName));
}

// A lock naming another owner but held by nobody does not block the replacement, and the stale
// lock file is removed with it.
TEST_F(LockFiles, ALockNobodyHoldsIsTakenOverByTheReplacement) {
    const std::string lockName = GetLockFileName(Board);
    WriteText(lockName, "ComputerName=LAB-7\r\nUserName=ann\r\nProcessID=77\r\n");
    const std::string temp = Temp / "temp/Pro1D.tmp";
    WriteText(temp, "new contents");
    EXPECT_TRUE(ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "new contents");
    EXPECT_FALSE(Exists(temp));
    EXPECT_FALSE(Exists(lockName)) << "the stale lock is gone";
}

// The temporary file sits on a different file system than the target, yet the target still ends
// with the new contents in one replacement.
TEST_F(LockFiles, AReplacementAcrossFileSystemsStillTakesPlaceInOneStep) {
    const std::string otherDevice = "/dev/shm";
    struct stat shm {
    }, work{};
    // The test runs only if /dev/shm exists on a device (st_dev) other than the temporary
    // folder's.
    if (stat(otherDevice.c_str(), &shm) != 0 || stat(Temp.Path().c_str(), &work) != 0 ||
        shm.st_dev == work.st_dev)
        GTEST_SKIP() << "no second file system to put the temporary file on";
    // The process id in the name keeps runs in parallel from sharing one temporary file.
    const std::string temp = otherDevice + "/gorvik-s1c-" + std::to_string(getpid()) + ".tmp";
    WriteText(temp, "from another file system");
    EXPECT_TRUE(ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "from another file system");
    EXPECT_FALSE(Exists(temp));
    // Counting the work folder's entries after the replacement; only board.txt may be there, with
    // no lock file and no intermediate copy.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Temp / "work"))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no copy is left beside the target";
}

} // namespace
} // namespace gorvik

namespace servermoduletest {
namespace {

using gorvik::GetLockFileName;
using rtl::ComPtr;

// Host-backed fixture with a board.gdoc written into a bench folder before each test.
class LockReports : public HostTest {
protected:
    LockReports() : Board(Temp / "bench/board.gdoc") { WriteText(Board, "board"); }
    const std::string Board;
};

// The last argument picks the report. 1 adds one message-panel entry, 2 shows one warning box, and
// 0, 3 and -1 report nothing.
TEST_F(LockReports, ALockedFileIsReportedInTheMessagePanelOrAWarningBoxOrNotAtAll) {
    gorvik::ReportLockedFile(Board, "LAB-7", "ann", 1);
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.MessageClass, "[Locked File]");
    // The text uses the file name without its folder, while Document and the callback parameters
    // carry the full path.
    EXPECT_EQ(message.Text, "board.gdoc is used by ann on LAB-7. You will not be able to save your changes.");
    EXPECT_EQ(message.Source, "Veltrane Designer");
    EXPECT_EQ(message.Document, Board);
    EXPECT_EQ(message.CallbackProcess, "TorvalBeskin:OpenObject");
    EXPECT_EQ(message.CallbackParameters, "FileName=" + Board);
    EXPECT_EQ(message.ImageIndex, 73);
    EXPECT_TRUE(Boxes().empty());

    gorvik::ReportLockedFile(Board, "LAB-7", "ann", 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Warning: board.gdoc is used and locked by ann on LAB-7.\nYou will not "
                           "be able to save your changes."});
    // None of these modes adds a message or a box.
    for (const int32_t mode : {0, 3, -1})
        gorvik::ReportLockedFile(Board, "LAB-7", "ann", mode);
    EXPECT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    EXPECT_EQ(Boxes().size(), 1u);
}

// The unlocked report's callback, run as host process text, opens the file and makes its view
// current.
TEST_F(LockReports, OpeningTheReportedFileFromTheMessageBringsItUp) {
    gorvik::ReportUnlockedFile(Board, "BENCH-PC", "tester");
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.Text,
              "board.gdoc is available for tester on BENCH-PC. You will be able to save your changes.");
    // Callback process and parameters are joined with "|" into one host process text.
    ASSERT_EQ(Host->RunProcessText(message.CallbackProcess + "|" + message.CallbackParameters), rtl::S_OK);
    ComPtr<gorvik::IServerView> current = Host->Documents().CurrentView();
    ASSERT_TRUE(current);
    std::u16string name;
    current->GetViewName(name);
    EXPECT_EQ(name, u"TextView0");
}

// A "|" in the file name would add parameters once the name is joined into the callback text. Such
// a report keeps its text and document but leaves both callback fields empty.
TEST_F(LockReports, AFileNameThatWouldSmuggleParametersIntoTheCallbackGetsNoCallback) {
    const std::string odd = Temp / "bench/a|Action=Delete.gdoc";
    gorvik::ReportLockedFile(odd, "LAB-7", "ann", 1);
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    const auto& message = *Host->Workspace().Messages().Items().front();
    EXPECT_EQ(message.Text,
              "a|Action=Delete.gdoc is used by ann on LAB-7. You will not be able to save your changes.");
    EXPECT_EQ(message.Document, odd);
    EXPECT_EQ(message.CallbackProcess, "");
    EXPECT_EQ(message.CallbackParameters, "");
}

TEST_F(LockReports, WithoutWorkspaceNothingReachesTheMessagePanel) {
    // The host and module are rebuilt with ProvideWorkspaceLibrary false; the host goes before the
    // module is reset. Without a workspace, both reports are dropped: no message and no box.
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
    EXPECT_TRUE(Host->Workspace().Messages().Items().empty());
    EXPECT_TRUE(Boxes().empty());
}

// TForeignLock holds the board's lock as another owner. The replacement fails, keeps both files
// and adds exactly one Locked File message.
TEST_F(LockReports, ReplacingAFileAnotherUserHoldsAddsOneMessageAndKeepsTheTarget) {
    TForeignLock foreign(Board);
    const std::string temp = Temp / "temp/Pro2A.tmp";
    WriteText(temp, "new contents");
    EXPECT_FALSE(gorvik::ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "board");
    EXPECT_EQ(ReadText(temp), "new contents");
    ASSERT_EQ(Host->Workspace().Messages().Items().size(), 1u);
    EXPECT_EQ(Host->Workspace().Messages().Items().front()->MessageClass, "[Locked File]");
}

// The replacement asks the client once for the document by path. The open document ends up holding
// its lock and a valid file handle again.
TEST_F(LockReports, AnOpenDocumentLetsGoOfItsFileWhileItIsReplaced) {
    EnableLocking();
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(IsLocked(*document));
    const std::string temp = Temp / "temp/Pro2B.tmp";
    WriteText(temp, "replaced");
    Host->Log().Clear();
    EXPECT_TRUE(gorvik::ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "replaced");
    EXPECT_EQ(Calls("Client", "GetDocumentByPath"),
              std::vector<std::string>{"Client.GetDocumentByPath(\"" + Board + "\")"});
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_NE(document->FileHandle, os::INVALID_HANDLE_VALUE) << "the document holds its (new) file again";
}

// ---- A second process --------------------------------------------------------------------------------

class TLockChild : public ostest::TChildProcess {
public:
    // Runs the lock helper program on the given file. Seen through its lines, it answers "locked"
    // after starting, "released" to "release", and "refused" to "lock" when it cannot take the
    // lock.
    explicit TLockChild(const std::string& file) : TChildProcess({gorvik::test::TestPath("GORVIK_LOCK_CHILD"), file}, {}) {}
};

class LocksAcrossProcesses : public HostTest {
protected:
    LocksAcrossProcesses() : Board(Temp / "bench/board.gdoc") { WriteText(Board, "board"); }
    const std::string Board;
};

// A second process of the same user on the same computer differs only in process id, which is
// enough to count as another owner.
TEST_F(LocksAcrossProcesses, AnotherProcessOfTheSameUserHoldsTheLockAlone) {
    TLockChild child(Board);
    ASSERT_EQ(child.ReadLine(), "locked");
    const std::string lock = GetLockFileName(Board);

    std::string computer, user;
    EXPECT_TRUE(gorvik::IsLockedByOther(Board, computer, user)) << "the process identifiers differ";
    EXPECT_EQ(computer, gorvik::GetComputerNameText());
    EXPECT_EQ(user, gorvik::GetUserNameText());
    // While the child holds the lock, this process cannot create the lock, open it for writing or
    // clear it as stale.
    EXPECT_EQ(gorvik::CreateLockFile(Board), os::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(gorvik::CanOpenForWriting(lock));
    gorvik::DeleteStaleLockFile(Board);
    EXPECT_TRUE(Exists(lock)) << "a lock its owner holds is not stale";

    child.WriteLine("release");
    ASSERT_EQ(child.ReadLine(), "released");
    // The child's release deletes the lock file, so this process can take the lock, and then the
    // child is refused.
    EXPECT_FALSE(Exists(lock));
    const os::HANDLE mine = gorvik::CreateLockFile(Board);
    ASSERT_NE(mine, os::INVALID_HANDLE_VALUE);
    child.WriteLine("lock");
    EXPECT_EQ(child.ReadLine(), "refused") << "now this process holds it";
    EXPECT_FALSE(gorvik::IsLockedByOther(Board, computer, user));
    gorvik::ReleaseLockFile(Board, mine);
}

// Closing the child's input ends it without releasing, so its lock file stays behind. The lock
// still names another process, but nobody holds it, so it is writable and DeleteStaleLockFile
// removes it.
TEST_F(LocksAcrossProcesses, ALockLeftByAProcessThatEndedIsStale) {
    {
        TLockChild child(Board);
        ASSERT_EQ(child.ReadLine(), "locked");
        child.CloseInput();
        child.Wait();
    }
    const std::string lock = GetLockFileName(Board);
    ASSERT_TRUE(Exists(lock)) << "the ended process did not clear its lock";
    std::string computer, user;
    EXPECT_TRUE(gorvik::IsLockedByOther(Board, computer, user));
    EXPECT_TRUE(gorvik::CanOpenForWriting(lock));
    gorvik::DeleteStaleLockFile(Board);
    EXPECT_FALSE(Exists(lock));
}

TEST_F(LocksAcrossProcesses, AnOpenDocumentTakesOverTheLockOfAHolderThatEnded) {
    // The document opens while the child holds the lock, so it gets no lock. Once the child has
    // ended, Registry().CallAll runs the pending callbacks and the document takes the lock over.
    EnableLocking(true, 1, 2);
    TLockChild child(Board);
    ASSERT_EQ(child.ReadLine(), "locked");
    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(document);
    EXPECT_FALSE(IsLocked(*document));

    child.CloseInput(); // the holder ends without clearing its lock file
    child.Wait();
    ASSERT_TRUE(Exists(GetLockFileName(Board)));
    Host->Registry().CallAll();
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_FALSE(document->LockedByOther);

    const std::string temp = Temp / "temp/Pro3A.tmp";
    WriteText(temp, "edited");
    // Replacing the file keeps the document's lock.
    EXPECT_TRUE(gorvik::ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "edited");
    EXPECT_TRUE(IsLocked(*document));
}

// A lock left by an ended holder does not block replacement and produces no message.
TEST_F(LocksAcrossProcesses, ReplacingAfterTheHolderEndedKeepsTheEdits) {
    {
        TLockChild child(Board);
        ASSERT_EQ(child.ReadLine(), "locked");
        child.CloseInput();
        child.Wait();
    }
    const std::string temp = Temp / "temp/Pro3B.tmp";
    WriteText(temp, "edited");
    EXPECT_TRUE(gorvik::ReplaceFileFromTemp(temp, Board));
    EXPECT_EQ(ReadText(Board), "edited");
    EXPECT_TRUE(Messages().empty());
}

// Opened while the child holds the lock, the document is marked LockedByOther and a Locked File
// message names the holder.
TEST_F(LocksAcrossProcesses, ADocumentWaitsForTheOtherProcessToLetGo) {
    EnableLocking(true, 1, 2);
    TLockChild child(Board);
    ASSERT_EQ(child.ReadLine(), "locked");

    ComPtr<TTextDocument> document = Open(Board);
    ASSERT_TRUE(document);
    EXPECT_FALSE(IsLocked(*document));
    EXPECT_TRUE(document->LockedByOther);
    // The child runs as the same user on the same computer, so the reports name this machine's
    // user and computer.
    const std::string who = gorvik::GetUserNameText() + " on " + gorvik::GetComputerNameText();
    EXPECT_EQ(Messages(), std::vector<std::string>{"[Locked File]: board.gdoc is used by " + who +
                                                   ". You will not be able to save your changes."});
    document->Content = "mine";
    int32_t result = -1;
    // Save answers S_OK but reports 0 and writes nothing, showing the warning box instead.
    ASSERT_EQ(document->Save(0, result), rtl::S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadText(Board), "board");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Warning: board.gdoc is used and locked by " + who +
                                                ".\nYou will not be able to save your changes."});

    child.WriteLine("release");
    ASSERT_EQ(child.ReadLine(), "released");
    Host->Log().Clear();
    // After the child lets go, CallAll lets the document take the lock, report the file as
    // available and send one notification.
    Host->Registry().CallAll();
    EXPECT_TRUE(IsLocked(*document));
    EXPECT_EQ(Messages().back(), "[Unlocked File]: board.gdoc is available for " + who +
                                     ". You will be able to save your changes.");
    EXPECT_EQ(Calls("Client", "SendNotification"),
              std::vector<std::string>{"Client.SendNotification(Document 300)"});
    child.WriteLine("lock");
    EXPECT_EQ(child.ReadLine(), "refused");

    // Holding the lock now, the document saves its contents.
    ASSERT_EQ(document->Save(0, result), rtl::S_OK);
    EXPECT_NE(result, 0);
    EXPECT_EQ(ReadText(Board), "mine");
}

} // namespace
} // namespace servermoduletest
