// Files opened with access and share modes, and the calls that delete, move and copy files while
// respecting the share modes of the opens that exist.
//
// Every open takes shared open-file-description locks on bytes far beyond any real data: one per
// kind of access it has (read, write, delete) and one per kind of sharing it denies. An open, a
// delete or a move then finds a conflict as a lock held by another open file description - in this
// process or in any other - and the kernel drops the locks of a process that ends.
#include "os/Files.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Sync.h"
#include "os/Sync_Internal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace os {

namespace {

// Share-lock bytes start at 2^62, far past any real file data. Bytes base+0..2 mark access and
// base+3..5 mark denied sharing.
constexpr long long kShareLockBase = 1LL << 62;

enum TKind { kRead = 0, kWrite = 1, kDelete = 2 };
// AccessByte(kWrite) is base+1 and DenyByte(kWrite) is base+4.
constexpr long long AccessByte(int kind) { return kShareLockBase + kind; }
constexpr long long DenyByte(int kind) { return kShareLockBase + 3 + kind; }

class TFileObject : public TKernelObject {
public:
    // Owns both descriptors. LockFd equals Fd for readable opens and is -1 for opens without data
    // access, and the destructor closes a shared descriptor once.
    TFileObject(int fd, int lockFd) : Fd(fd), LockFd(lockFd) {}
    ~TFileObject() override {
        if (LockFd >= 0 && LockFd != Fd)
            close(LockFd);
        if (Fd >= 0)
            close(Fd);
    }
    TFileObject(const TFileObject&) = delete;
    TFileObject& operator=(const TFileObject&) = delete;

    int Fd;
    int LockFd; // a readable descriptor of the same file that holds the share locks
};

struct TAccessKinds {
    bool Kind[3] = {false, false, false};
};

// GENERIC_ALL grants all three kinds. Rights outside these masks, such as attribute access, count
// as no data access.
TAccessKinds KindsOfAccess(DWORD access) {
    TAccessKinds kinds;
    const bool all = (access & GENERIC_ALL) != 0;
    kinds.Kind[kRead] = all || (access & (GENERIC_READ | FILE_READ_DATA)) != 0;
    kinds.Kind[kWrite] = all || (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    kinds.Kind[kDelete] = all || (access & DELETE) != 0;
    return kinds;
}

bool AnyKind(const TAccessKinds& kinds) { return kinds.Kind[kRead] || kinds.Kind[kWrite] || kinds.Kind[kDelete]; }

// Each missing share flag denies that kind, so a share mode of 0 denies read, write and delete.
TAccessKinds KindsDenied(DWORD share) {
    TAccessKinds kinds;
    kinds.Kind[kRead] = (share & FILE_SHARE_READ) == 0;
    kinds.Kind[kWrite] = (share & FILE_SHARE_WRITE) == 0;
    kinds.Kind[kDelete] = (share & FILE_SHARE_DELETE) == 0;
    return kinds;
}

// Serialises the checks and lock changes of all opens of one file.
class TShareGate {
public:
    // A descriptor of -1 makes the gate a no-op. The exclusive flock is retried when a signal
    // interrupts it, and any other failure leaves the gate unheld.
    explicit TShareGate(int fd) : FFd(fd) {
        while (fd >= 0 && flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TShareGate() {
        if (FFd >= 0)
            flock(FFd, LOCK_UN);
    }
    TShareGate(const TShareGate&) = delete;
    TShareGate& operator=(const TShareGate&) = delete;

private:
    int FFd;
};

// With the gate held: would an open with these kinds conflict with the opens there are?
bool ConflictsWithOpens(int lockFd, const TAccessKinds& access, const TAccessKinds& denied) {
    for (int kind = kRead; kind <= kDelete; ++kind) {
        if (access.Kind[kind] && ByteLockedByOther(lockFd, F_WRLCK, DenyByte(kind)))
            return true;
        if (denied.Kind[kind] && ByteLockedByOther(lockFd, F_WRLCK, AccessByte(kind)))
            return true;
    }
    return false;
}

// Read locks are shared, so any number of compatible opens can hold the same byte together.
void RecordOpen(int lockFd, const TAccessKinds& access, const TAccessKinds& denied) {
    for (int kind = kRead; kind <= kDelete; ++kind) {
        if (access.Kind[kind])
            LockByte(lockFd, F_RDLCK, AccessByte(kind), false);
        if (denied.Kind[kind])
            LockByte(lockFd, F_RDLCK, DenyByte(kind), false);
    }
}

// A name without a slash is relative to the working folder and counts as having a parent; a slash
// at position 0 means the root.
bool ParentFolderExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return true;
    struct stat st{};
    return stat(slash == 0 ? "/" : path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file in a missing folder is reported as ERROR_PATH_NOT_FOUND; other errno values go
// through the common mapping.
DWORD OpenError(const std::string& path, int error) {
    if (error == ENOENT && !ParentFolderExists(path))
        return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(error);
}

// Write without read opens write-only, and delete-only or no-access opens are read-only. No
// O_TRUNC is used: truncation waits in CreateFile until the share check has passed, so a refused
// open cannot empty the file.
int OpenFlags(const TAccessKinds& kinds, DWORD disposition) {
    int flags = O_CLOEXEC;
    if (kinds.Kind[kWrite])
        flags |= kinds.Kind[kRead] ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    if (disposition == CREATE_NEW)
        flags |= O_CREAT | O_EXCL;
    else if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
        flags |= O_CREAT;
    return flags;
}

// A descriptor of the file that can hold read locks, or -1 when the file cannot be read (its
// opens then go unchecked).
int OpenLockDescriptor(const std::string& path, int fd, bool readable) {
    // A read lock needs a descriptor opened for reading, so a write-only open gets a second
    // read-only descriptor.
    if (readable)
        return fd;
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// Checks a delete (or the source and a replaced target of a move) of an existing file.
bool DeleteShared(int lockFd) {
    // Only another open's deny-delete byte blocks a delete or rename.
    return !ByteLockedByOther(lockFd, F_WRLCK, DenyByte(kDelete));
}

struct TOpenedForCheck {
    int Fd = -1;
    // If the file cannot be opened for reading, Fd stays -1 and the share check is skipped; an
    // empty path always gives -1.
    explicit TOpenedForCheck(const std::string& path) : Fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~TOpenedForCheck() {
        if (Fd >= 0)
            close(Fd);
    }
    TOpenedForCheck(const TOpenedForCheck&) = delete;
    TOpenedForCheck& operator=(const TOpenedForCheck&) = delete;
};

bool IsFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st{};
    // lstat makes a dangling symbolic link count as existing.
    return lstat(path.c_str(), &st) == 0;
}

// A failed lookup sets ERROR_INVALID_HANDLE, so callers only return FALSE.
std::shared_ptr<TFileObject> FindFile(HANDLE file) {
    auto object = Ctx().Handles.FindAs<TFileObject>(file);
    if (!object)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

BOOL FailWith(DWORD error) {
    SetLastError(error);
    return FALSE;
}

HANDLE FailOpen(int fd, int lockFd, DWORD error) {
    // Closes a separate lock descriptor first and never closes a shared descriptor twice.
    if (lockFd >= 0 && lockFd != fd)
        close(lockFd);
    if (fd >= 0)
        close(fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

} // namespace

// ---- Opening ----------------------------------------------------------------------------------

HANDLE CreateFile(const char* fileName, DWORD desiredAccess, DWORD shareMode, const SECURITY_ATTRIBUTES*,
                  DWORD creationDisposition, DWORD, HANDLE) {
    // An empty or null name reports ERROR_PATH_NOT_FOUND, and a disposition outside CREATE_NEW to
    // TRUNCATE_EXISTING reports ERROR_INVALID_PARAMETER.
    if (!fileName || !*fileName || creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return FailOpen(-1, -1, !fileName || !*fileName ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    const std::string path = fileName;
    const TAccessKinds access = KindsOfAccess(desiredAccess);
    const TAccessKinds denied = KindsDenied(shareMode);
    // TRUNCATE_EXISTING is refused without write access.
    if (creationDisposition == TRUNCATE_EXISTING && !access.Kind[kWrite])
        return FailOpen(-1, -1, ERROR_INVALID_PARAMETER);

    // Existence is sampled before open creates the file; it decides both truncation and the
    // ERROR_ALREADY_EXISTS report.
    const bool existed = Exists(path);
    const int fd = open(path.c_str(), OpenFlags(access, creationDisposition), 0666);
    if (fd < 0)
        return FailOpen(-1, -1, OpenError(path, errno));
    struct stat st{};
    // A folder opens at the system level but is refused here with ERROR_ACCESS_DENIED.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        return FailOpen(fd, -1, ERROR_ACCESS_DENIED);

    // An open without data access neither conflicts nor denies anything.
    const int lockFd = AnyKind(access) ? OpenLockDescriptor(path, fd, access.Kind[kRead] || !access.Kind[kWrite]) : -1;
    {
        // The check and the recording happen under one gate, so two racing opens of the same file
        // cannot both pass before either records its locks.
        TShareGate gate(lockFd);
        if (lockFd >= 0) {
            if (ConflictsWithOpens(lockFd, access, denied))
                return FailOpen(fd, lockFd, ERROR_SHARING_VIOLATION);
            RecordOpen(lockFd, access, denied);
        }
    }
    // Truncation comes only after the open is recorded. A failure here closes both descriptors,
    // which drops the share locks just taken.
    const bool truncate = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING);
    if (truncate && ftruncate(fd, 0) != 0)
        return FailOpen(fd, lockFd, ErrorFromErrno(errno));

    HANDLE handle = Ctx().Handles.Add(std::make_shared<TFileObject>(fd, lockFd));
    // A successful CREATE_ALWAYS or OPEN_ALWAYS of an existing file still sets
    // ERROR_ALREADY_EXISTS; every other success clears the last error.
    const bool reportExisting = existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// ---- Reading and writing ----------------------------------------------------------------------

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void*) {
    auto object = FindFile(file);
    if (bytesRead)
        *bytesRead = 0;
    if (!object)
        return FALSE;
    DWORD done = 0;
    // Reads until the count is filled or end of file, retrying interrupted reads. A descriptor not
    // opened for reading gives EBADF, which becomes ERROR_ACCESS_DENIED.
    while (done < bytesToRead) {
        const ssize_t n = read(object->Fd, static_cast<char*>(buffer) + done, bytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FailWith(errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void*) {
    auto object = FindFile(file);
    if (bytesWritten)
        *bytesWritten = 0;
    if (!object)
        return FALSE;
    DWORD done = 0;
    // Writes until every byte is out, retrying interrupted writes; a write-denied descriptor
    // reports ERROR_ACCESS_DENIED.
    while (done < bytesToWrite) {
        const ssize_t n = write(object->Fd, static_cast<const char*>(buffer) + done, bytesToWrite - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FailWith(errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* newPosition, DWORD moveMethod) {
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    // The table maps FILE_BEGIN, FILE_CURRENT and FILE_END to the lseek origins. Larger methods
    // are refused before indexing, and EINVAL, as from a negative result, becomes
    // ERROR_NEGATIVE_SEEK.
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (moveMethod > FILE_END)
        return FailWith(ERROR_INVALID_PARAMETER);
    const off_t position = lseek(object->Fd, static_cast<off_t>(distance), kWhence[moveMethod]);
    if (position < 0)
        return FailWith(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
    if (newPosition)
        *newPosition = position;
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
    LONGLONG move = distance;
    if (distanceHigh)
        move = (static_cast<LONGLONG>(*distanceHigh) << 32) | static_cast<DWORD>(distance);
    LONGLONG position = 0;
    if (!SetFilePointerEx(file, move, &position, moveMethod))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(position >> 32);
    // Clearing the last error lets a caller tell a real position whose low half equals
    // INVALID_SET_FILE_POINTER from a failure.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position);
}

BOOL GetFileSizeEx(HANDLE file, LONGLONG* size) {
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    struct stat st{};
    if (fstat(object->Fd, &st) != 0)
        return FailWith(ErrorFromErrno(errno));
    if (size)
        *size = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    LONGLONG size = 0;
    if (!GetFileSizeEx(file, &size))
        return INVALID_FILE_SIZE;
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL SetEndOfFile(HANDLE file) {
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    // The file is cut or extended at the current position; a descriptor without write access
    // reports ERROR_ACCESS_DENIED.
    const off_t position = lseek(object->Fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(object->Fd, position) != 0)
        return FailWith(errno == EINVAL || errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(errno));
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto object = FindFile(file);
    if (!object)
        return FALSE;
    // EINVAL, from files that cannot be synced, is not treated as a failure.
    if (fsync(object->Fd) != 0 && errno != EINVAL)
        return FailWith(ErrorFromErrno(errno));
    return TRUE;
}

// ---- Deleting, moving, copying ----------------------------------------------------------------

BOOL DeleteFile(const char* fileName) {
    if (!fileName || !*fileName)
        return FailWith(ERROR_PATH_NOT_FOUND);
    const std::string path = fileName;
    // Folders are refused with ERROR_ACCESS_DENIED.
    if (IsFolder(path))
        return FailWith(ERROR_ACCESS_DENIED);
    TOpenedForCheck check(path);
    // The gate is held across unlink, so no open can record a deny-delete lock between the check
    // and the removal.
    TShareGate gate(check.Fd);
    if (check.Fd >= 0 && !DeleteShared(check.Fd))
        return FailWith(ERROR_SHARING_VIOLATION);
    if (unlink(path.c_str()) != 0)
        return FailWith(OpenError(path, errno));
    return TRUE;
}

BOOL MoveFileEx(const char* existingName, const char* newName, DWORD flags) {
    if (!existingName || !newName || !*existingName || !*newName)
        return FailWith(ERROR_PATH_NOT_FOUND);
    const std::string source = existingName;
    const std::string target = newName;
    // A missing source maps ENOENT, giving ERROR_PATH_NOT_FOUND when its folder is missing too.
    if (!Exists(source))
        return FailWith(OpenError(source, ENOENT));
    const bool replacing = Exists(target);
    // An existing target needs MOVEFILE_REPLACE_EXISTING and must not be a folder; a folder target
    // reports ERROR_ACCESS_DENIED even when replacing is allowed.
    if (replacing && (!(flags & MOVEFILE_REPLACE_EXISTING) || IsFolder(target)))
        return FailWith(IsFolder(target) ? ERROR_ACCESS_DENIED : ERROR_ALREADY_EXISTS);
    TOpenedForCheck sourceCheck(source);
    // An empty path leaves the target check at -1 when nothing is replaced, making its gate and
    // check no-ops.
    TOpenedForCheck targetCheck(replacing ? target : std::string());
    TShareGate sourceGate(sourceCheck.Fd);
    TShareGate targetGate(targetCheck.Fd);
    if ((sourceCheck.Fd >= 0 && !DeleteShared(sourceCheck.Fd)) ||
        (targetCheck.Fd >= 0 && !DeleteShared(targetCheck.Fd)))
        return FailWith(ERROR_SHARING_VIOLATION);
    if (rename(source.c_str(), target.c_str()) == 0)
        return TRUE;
    // Only a move across file systems falls back to copy and delete, and only with
    // MOVEFILE_COPY_ALLOWED. The copy may overwrite because replacement was already checked.
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED))
        return FailWith(OpenError(target, errno));
    if (!CopyFile(existingName, newName, FALSE))
        return FALSE;
    if (unlink(source.c_str()) != 0)
        return FailWith(ErrorFromErrno(errno));
    return TRUE;
}

BOOL MoveFile(const char* existingName, const char* newName) {
    return MoveFileEx(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFile(const char* existingName, const char* newName, BOOL failIfExists) {
    // The source shares only reading, so an open writer makes the copy fail. The target denies all
    // sharing while the copy runs.
    HANDLE source = CreateFile(existingName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    HANDLE target = CreateFile(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                               0, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(source);
        return FailWith(error);
    }
    char buffer[65536];
    BOOL ok = TRUE;
    // Copies in 64 KiB chunks until a read returns 0 bytes; any failed read or write stops the
    // copy.
    for (;;) {
        DWORD got = 0;
        DWORD put = 0;
        if (!ReadFile(source, buffer, sizeof buffer, &got, nullptr) ||
            (got > 0 && !WriteFile(target, buffer, got, &put, nullptr))) {
            ok = FALSE;
            break;
        }
        if (got == 0)
            break;
    }
    // The error is kept before closing, since CloseHandle may change the last error.
    const DWORD error = GetLastError();
    CloseHandle(target);
    CloseHandle(source);
    if (!ok)
        return FailWith(error);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// ---- Version resources ------------------------------------------------------------------------

DWORD GetFileVersionInfoSize(const char* fileName, DWORD* handle) {
    // Always returns 0: a missing file reports its open error, and an existing one reports
    // ERROR_RESOURCE_TYPE_NOT_FOUND.
    if (handle)
        *handle = 0;
    struct stat st{};
    if (!fileName || stat(fileName, &st) != 0) {
        SetLastError(fileName ? OpenError(fileName, errno) : ERROR_INVALID_PARAMETER);
        return 0;
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
}

} // namespace os
