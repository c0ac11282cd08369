// Behaviour that only shows between processes: a second process (the os_child helper) holds a
// mutex or a file, or writes the registry, and this one looks.
#include "os/Files.h"
#include "common/TestPaths.h"
#include "os/LastError.h"
#include "os/Registry.h"
#include "os/Sync.h"

#include "common/OsTestSupport.h"

namespace {

using namespace os;
using ostest::OsTest;
using ostest::TChildProcess;

class CrossProcess : public OsTest {
protected:
    // Builds the command from the child executable's test path followed by the arguments. It also
    // passes this context's registry root, runtime folder and temp folder in the environment, so
    // both processes work on the same registry and folders; without them the child would look at
    // other state and every comparison below would be meaningless.
    std::unique_ptr<TChildProcess> Child(const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {gorvik::test::TestPath("GORVIK_OS_CHILD")};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const os::TOsSettings settings = Context().GetSettings();
        return std::make_unique<TChildProcess>(command, std::vector<std::string>{
                                                            "GORVIK_REGISTRY_ROOT=" + settings.RegistryRoot,
                                                            "GORVIK_RUNTIME_DIR=" + settings.RuntimeFolder,
                                                            "GORVIK_TEMP_DIR=" + settings.TempFolder,
                                                        });
    }
};

TEST_F(CrossProcess, AMutexHeldByAnotherProcessIsRefusedAndObtainedAbandonedOnceItDied) {
    // Reading "new" and then "owned" first means the checks below run only after the child has
    // said that it created and holds the mutex.
    auto child = Child({"mutex", "VELTRANE_PORT_MUTEX"});
    ASSERT_EQ(child->ReadLine(), "new");
    ASSERT_EQ(child->ReadLine(), "owned");

    // Opening the existing name returns a handle to the child's mutex, so the call succeeds yet
    // sets ERROR_ALREADY_EXISTS. The 1 ms wait must time out because another process owns it.
    HANDLE mutex = CreateMutex(nullptr, FALSE, "VELTRANE_PORT_MUTEX");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(WaitForSingleObject(mutex, 1), WAIT_TIMEOUT);

    // The child is killed without releasing, so the mutex is left abandoned: the next wait still
    // obtains it but reports WAIT_ABANDONED, and this process now owns it, which is why
    // ReleaseMutex succeeds.
    child->Kill();
    child->Wait();
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "released properly, no longer abandoned";
    // The second successful wait took ownership again, so it needs a second release before the
    // handle is closed.
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST_F(CrossProcess, AMutexReleasedByAnotherProcessIsObtainedNormally) {
    // This time the mutex exists before the child starts and is not owned, so the child answers
    // "exists" and then obtains it.
    HANDLE mutex = CreateMutex(nullptr, FALSE, "GORVIK_SHARED");
    auto child = Child({"mutex", "GORVIK_SHARED"});
    ASSERT_EQ(child->ReadLine(), "exists");
    ASSERT_EQ(child->ReadLine(), "owned");
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
    // The child releases only after getting "release" and confirms with "released"; the
    // zero-timeout wait is certain to succeed only once that line has been read.
    child->WriteLine("release");
    ASSERT_EQ(child->ReadLine(), "released");
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);

    // A second child finds the mutex owned by this process and reports "refused" instead of
    // waiting.
    auto refused = Child({"mutex", "GORVIK_SHARED"});
    ASSERT_EQ(refused->ReadLine(), "exists");
    EXPECT_EQ(refused->ReadLine(), "refused") << "held by this process now";
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

TEST_F(CrossProcess, AFileKeptOpenDenyingWriteByAnotherProcess) {
    const std::string path = Temp / "~$board.txt_loc";
    std::ofstream(path) << "Filename=board.txt\r\n";
    auto child = Child({"open", path, "r", "r"});
    ASSERT_EQ(child->ReadLine(), "open");

    // A request that includes write access fails because the child's open does not share writing;
    // deleting is refused with the same error.
    EXPECT_EQ(CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFile(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    HANDLE reader = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "reading is shared";
    CloseHandle(reader);

    // Closing the child's input ends it; once Wait returns no handle of the child remains, so an
    // exclusive read-write open (share mode 0) and the delete both succeed.
    child->CloseInput();
    child->Wait();
    HANDLE writer = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFile(path.c_str()));
}

TEST_F(CrossProcess, AFileOpenHereRefusesTheOtherProcess) {
    const std::string path = Temp / "held.txt";
    std::ofstream(path) << "x";
    // This handle has share mode 0, so any open by the child conflicts with it.
    HANDLE held = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto child = Child({"open", path, "r", "rw"});
    // The child reports a failed open as "error" followed by the decimal error code.
    EXPECT_EQ(child->ReadLine(), "error " + std::to_string(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
    auto later = Child({"open", path, "r", "rw"});
    EXPECT_EQ(later->ReadLine(), "open");
}

TEST_F(CrossProcess, TheRegistryPersistsBetweenProcesses) {
    // The writer child sets a string value under HKEY_CURRENT_USER; waiting for it to exit ensures
    // its write is complete before this process reads it.
    auto writer = Child({"regwrite", "Software\\Veltrane2004", "Application", "Veltrane2004"});
    ASSERT_EQ(writer->ReadLine(), "done 0");
    writer->Wait();

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Veltrane2004", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    char value[64] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(RegQueryValueEx(key, "Application", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, "Veltrane2004");
    const std::string mine = "Mine";
    // Size 5 covers the four characters of "Mine" plus the terminating null.
    ASSERT_EQ(RegSetValueEx(key, "Written", 0, REG_SZ, reinterpret_cast<const BYTE*>(mine.c_str()), 5),
              ERROR_SUCCESS);
    RegCloseKey(key);

    auto reader = Child({"regread", "Software\\Veltrane2004", "Written"});
    EXPECT_EQ(reader->ReadLine(), "value Mine");
    // A key that was never created makes the child report "missing" followed by
    // ERROR_FILE_NOT_FOUND.
    auto missing = Child({"regread", "Software\\Other", "Written"});
    EXPECT_EQ(missing->ReadLine(), "missing " + std::to_string(ERROR_FILE_NOT_FOUND));
}

} // namespace
