/*
 * Exercises the os layer's file calls against a per-test folder under Temp: whether two handles'
 * access and share modes can coexist, what a refused open leaves behind, delete and move against
 * open handles, creation dispositions and the last-error codes they set, reading, seeking and
 * truncation, copying, temporary names drawn from the test clock, special folders and version
 * info. The Files fixture writes files with given content and opens them through one CreateFile
 * wrapper. Each test closes its handles before any step that needs exclusive access, because a
 * handle left open would turn later opens into sharing violations.
 */
#include "os/Clock.h"
#include "os/Files.h"
#include "os/LastError.h"
#include "os/Sync.h"

#include "common/OsTestSupport.h"

#include <cstring>

namespace {

using namespace os;
using ostest::OsTest;

class Files : public OsTest {
protected:
    // The ofstream temporary is destroyed at the end of the statement, so the file is closed
    // before the path is returned and no stray handle interferes with share checks.
    std::string Existing(const std::string& name, const std::string& content = "data") {
        const std::string path = Temp / name;
        std::ofstream(path) << content;
        return path;
    }

    // The default disposition OPEN_EXISTING makes a missing file fail instead of being created.
    static HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
        return CreateFile(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

TEST_F(Files, ShareModesDecideWhichOpensMayCoexist) {
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
    const DWORD sR = FILE_SHARE_READ, sW = FILE_SHARE_WRITE, sRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Each case opens the same file twice. The second open succeeds only if each handle's access
    // is permitted by the other's share mode. For example, in {R, sR, R, sW} the second may read
    // because the first shares reading, but the first already reads and the second shares only
    // writing, so the second is refused.
    struct Case {
        DWORD FirstAccess, FirstShare, SecondAccess, SecondShare;
        bool Allowed;
    } cases[] = {
        {R, sR, R, sR, true},    // readers sharing reading
        {R, sR, W, sRW, false},  // the first denies writing
        {R, sR, R, 0, false},    // the second would deny the first's reading
        {R, sR, R, sW, false},   // ... also when sharing writing only
        {R, sRW, W, sRW, true},  // everything shared
        {W, sR, R, sRW, true},   // the second shares the first's writing
        {W, sR, R, sR, false},   // the second would deny the first's writing
        {W, sRW, RW, sRW, true},
        {0, 0, RW, 0, true},     // an open without data access conflicts with nothing
        {RW, 0, 0, 0, true},
        {RW, 0, R, sRW, false},
    };
    const std::string path = Existing("shared.txt");
    for (const Case& c : cases) {
        // Every round starts from a freshly opened first handle and closes both handles at its
        // end, so no case affects the next.
        HANDLE first = Open(path, c.FirstAccess, c.FirstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(path, c.SecondAccess, c.SecondShare);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.Allowed)
            << std::hex << c.FirstAccess << "/" << c.FirstShare << " then " << c.SecondAccess << "/" << c.SecondShare;
        // A refused second open must report a sharing violation and not some other error.
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        CloseHandle(first);
    }
}

TEST_F(Files, ARefusedOpenChangesNothing) {
    const std::string path = Existing("keep.txt", "content");
    // The reader does not share writing, so CREATE_ALWAYS and TRUNCATE_EXISTING are refused before
    // they truncate, and the content stays "content".
    HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ostest::ReadWholeFile(path), "content");
    CloseHandle(reader);
    // With the reader closed, CREATE_ALWAYS on an existing file succeeds, truncates it to empty,
    // and still sets ERROR_ALREADY_EXISTS to tell that the file was already there.
    HANDLE writer = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << "allowed once the reader has closed";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(writer);
    EXPECT_EQ(ostest::ReadWholeFile(path), "");
}

TEST_F(Files, DeletingAndMovingRespectDeleteSharing) {
    const std::string path = Existing("lock.txt");
    // A handle without FILE_SHARE_DELETE blocks deleting the file, renaming it, and replacing it
    // as the target of a move.
    HANDLE keeper = Open(path, GENERIC_READ, FILE_SHARE_READ);
    EXPECT_FALSE(DeleteFile(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(MoveFile(path.c_str(), (Temp / "moved.txt").c_str()));
    const std::string other = Existing("other.txt");
    EXPECT_FALSE(MoveFileEx(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << "the open target stays";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(keeper);

    // Sharing delete lets the file be renamed while this handle is still open.
    HANDLE sharing = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    EXPECT_TRUE(MoveFile(path.c_str(), (Temp / "moved.txt").c_str()));
    CloseHandle(sharing);
    // Without MOVEFILE_REPLACE_EXISTING an existing target refuses the move with
    // ERROR_ALREADY_EXISTS; with the flag the target is replaced.
    EXPECT_FALSE(MoveFile(other.c_str(), (Temp / "moved.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileEx(other.c_str(), (Temp / "moved.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(DeleteFile((Temp / "moved.txt").c_str()));
    // A second delete of the same name reports the file missing, and deleting the folder itself is
    // refused with access denied.
    EXPECT_FALSE(DeleteFile((Temp / "moved.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFile(Temp.Path().c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, DispositionsAndTheirErrors) {
    const std::string path = Temp / "new.txt";
    // When only the last part of the path is absent the error is ERROR_FILE_NOT_FOUND; when a
    // folder in the path is absent it is ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(Open(path, GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Open(Temp / "no/such/folder.txt", GENERIC_READ, 0), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    HANDLE created = Open(path, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    // A successful CREATE_NEW leaves the last error at ERROR_SUCCESS, so the error code alone
    // tells a created file from an opened one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(created);
    EXPECT_EQ(Open(path, GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS on an existing file opens it and signals that with ERROR_ALREADY_EXISTS.
    HANDLE always = Open(path, GENERIC_READ, 0, OPEN_ALWAYS);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(always);
    // A folder cannot be opened as a file; the attempt is refused with access denied.
    EXPECT_EQ(Open(Temp.Path(), GENERIC_READ, FILE_SHARE_READ), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Files, ReadingWritingSeekingAndSizes) {
    HANDLE file = Open(Temp / "rw.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // After ten bytes are written the pointer is at 10. Moving it to 4 makes the next read return
    // the six bytes "456789", fewer than the buffer's 16.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(std::string(buffer, done), "456789");
    // A read at the end of the file succeeds and returns zero bytes; this is how the end is
    // signalled.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u) << "end of file";
    // Three bytes back from the end at 10 is offset 7. SetEndOfFile cuts the file there, so the
    // size is 7, and the high part is 0, which replaces the 1 it was given beforehand.
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
    EXPECT_TRUE(SetEndOfFile(file));
    DWORD high = 1;
    EXPECT_EQ(GetFileSize(file, &high), 7u);
    EXPECT_EQ(high, 0u);
    // Seeking before the start fails with INVALID_SET_FILE_POINTER and ERROR_NEGATIVE_SEEK.
    EXPECT_EQ(SetFilePointer(file, -100, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    CloseHandle(file);

    HANDLE readOnly = Open(Temp / "rw.bin", GENERIC_READ, FILE_SHARE_READ);
    // Writing through a read-only handle is access denied; reading through a handle that is
    // already closed gives ERROR_INVALID_HANDLE.
    EXPECT_FALSE(WriteFile(readOnly, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(readOnly);
    EXPECT_FALSE(ReadFile(readOnly, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Files, CopyFileGoesThroughShareChecks) {
    const std::string source = Existing("source.txt", "copied bytes");
    const std::string target = Temp / "target.txt";
    // With bFailIfExists TRUE the first copy creates the target, and the second copy fails with
    // ERROR_FILE_EXISTS.
    EXPECT_TRUE(CopyFile(source.c_str(), target.c_str(), TRUE));
    EXPECT_EQ(ostest::ReadWholeFile(target), "copied bytes");
    EXPECT_FALSE(CopyFile(source.c_str(), target.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    HANDLE held = Open(target, GENERIC_READ, FILE_SHARE_READ);
    // Overwriting is allowed here, but the target is held without write sharing, so the copy fails
    // with a sharing violation just as an open would.
    EXPECT_FALSE(CopyFile(source.c_str(), target.c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(held);
}

TEST_F(Files, TemporaryFileNames) {
    char folder[MAX_PATH];
    // The temp path is Temp's "temp/" folder with a trailing separator, and the return value is
    // its length without the terminator.
    const DWORD length = GetTempPath(MAX_PATH, folder);
    EXPECT_EQ(std::string(folder), Temp / "temp/");
    EXPECT_EQ(length, std::strlen(folder));
    char tiny[4];
    // When the buffer is too small the return value is the size needed including the terminator,
    // that is length + 1.
    EXPECT_EQ(GetTempPath(sizeof tiny, tiny), length + 1) << "the size needed";

    // The test clock is set to 0x12345. With unique 0, the number becomes 0x2345 and the prefix is
    // cut to three characters, giving "Pro" + "2345" + ".tmp". The file is also created.
    Context().UseTestClock(0x12345, 0);
    char name[MAX_PATH];
    const UINT first = GetTempFileName(folder, "Process", 0, name);
    EXPECT_EQ(first, 0x2345u);
    EXPECT_EQ(std::string(name), std::string(folder) + "Pro2345.tmp");
    EXPECT_TRUE(std::filesystem::exists(name)) << "the file is made";
    // Pro2345.tmp now exists, so the next number, 0x2346, is used.
    const UINT second = GetTempFileName(folder, "Pro", 0, name);
    EXPECT_EQ(second, 0x2346u) << "the next free number";
    // A nonzero unique value is used as given, in hex without leading zeros ("ProABC.tmp"), and no
    // file is created.
    EXPECT_EQ(GetTempFileName(folder, "Pro", 0xABC, name), 0xABCu);
    EXPECT_EQ(std::string(name), std::string(folder) + "ProABC.tmp");
    EXPECT_FALSE(std::filesystem::exists(name)) << "a given number only forms the name";
    // A folder that does not exist makes the call return 0 with ERROR_DIRECTORY.
    EXPECT_EQ(GetTempFileName((Temp / "missing").c_str(), "Pro", 0, name), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(Files, SpecialFolders) {
    char path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), Temp / "appdata");
    EXPECT_TRUE(std::filesystem::is_directory(path)) << "a user's own folder always exists";
    // Without a create flag, a common folder that does not exist yet fails with E_FAIL.
    // SHGetSpecialFolderPath with fCreate TRUE creates it and succeeds.
    EXPECT_EQ(SHGetFolderPath(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, path), E_FAIL) << "missing, not made";
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_COMMON_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), Temp / "common");
    // An unknown id such as 0x7F fails with E_INVALIDARG and leaves the buffer as an empty string.
    EXPECT_EQ(SHGetFolderPath(nullptr, 0x7F, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(std::string(path), "");
    // SetSpecialFolder redirects one id. The same id combined with CSIDL_FLAG_CREATE still
    // resolves to the redirected path.
    Context().SetSpecialFolder(CSIDL_COMMON_TEMPLATES, Temp / "other");
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_COMMON_TEMPLATES | CSIDL_FLAG_CREATE, FALSE));
    EXPECT_EQ(std::string(path), Temp / "other");
}

TEST_F(Files, NoVersionResources) {
    // The handle starts at 5 to show that the call sets it to 0. A file without resources gives
    // ERROR_RESOURCE_TYPE_NOT_FOUND; a missing file gives ERROR_FILE_NOT_FOUND.
    DWORD handle = 5;
    EXPECT_EQ(GetFileVersionInfoSize(Existing("tool.exe").c_str(), &handle), 0u);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSize((Temp / "none.exe").c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

} // namespace
