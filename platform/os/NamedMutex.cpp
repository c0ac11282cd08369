// Mutexes: ownership by a thread within the process, and for named mutexes across processes
// through a lock file per name.
#include "os/Sync.h"

#include "os/Context_Internal.h"
#include "os/HexDigits.h"
#include "os/LastError.h"
#include "os/Sync_Internal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace os {

namespace {

// The lock file uses three one-byte locks. The owner byte is write-locked while a thread of this
// process owns the mutex. Every open description read-locks the presence byte until it closes. The
// gate byte makes the opening steps atomic across processes.
constexpr long long kOwnerByte = 0;
constexpr long long kPresenceByte = 1;
constexpr long long kGateByte = 2;

// A file name for any mutex name: letters, digits, '-', '_' and '.' kept, the rest as %XX.
std::string EncodeName(const std::string& name) {
    std::string encoded;
    for (const unsigned char c : name) {
        // A '.' is kept only after the first character, so a name never becomes a hidden file, "."
        // or "..". '/' and '%' are encoded too, so a name cannot reach another folder and two
        // names never share a file. For example, "A\\B" keeps "A", writes '%' and the two hex
        // digits of 0x5C, then "B".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || (c == '.' && !encoded.empty())) {
            encoded += static_cast<char>(c);
            continue;
        }
        encoded += '%';
        encoded += HexDigits(c, 2);
    }
    return encoded;
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    // Searching from size - 2 skips a trailing slash, so the parent is created first: "/r/a/b/"
    // recurses on "/r/a". EEXIST is accepted because another process may create the folder between
    // stat and mkdir.
    const size_t slash = folder.find_last_of('/', folder.size() - 2);
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

flock OneByte(short type, long long offset) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = 1;
    lock.l_pid = 0;
    return lock;
}

void WriteOwnerMark(int fd) {
    // The file holds the owner's pid and a newline. Any content found by the next taker means an
    // owner closed without Release.
    const std::string mark = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, mark.data(), mark.size(), 0) != static_cast<ssize_t>(mark.size()))
        return; // the mark only tells a later owner that this one did not release
}

// Cores are held weakly. A name whose every handle is closed yields nullptr and is opened again
// from its file. The caller holds Sync->Lock.
std::shared_ptr<TMutexCore> FindNamed(TOsContext::TState& state, const std::string& name) {
    const auto it = state.NamedMutexes.Cores.find(name);
    return it == state.NamedMutexes.Cores.end() ? nullptr : it->second.lock();
}

} // namespace

// OFD locks belong to the open file description, not the process. Two opens in one process
// therefore conflict like two processes do. EINTR retries, and without `wait` a lock held
// elsewhere returns false at once.
bool LockByte(int fd, short type, long long offset, bool wait) {
    flock lock = OneByte(type, offset);
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

void UnlockByte(int fd, long long offset) {
    flock lock = OneByte(F_UNLCK, offset);
    fcntl(fd, F_OFD_SETLK, &lock);
}

// Querying with a write lock conflicts with any read or write lock held through another
// description. A failed query counts as unlocked.
bool ByteLockedByOther(int fd, short type, long long offset) {
    flock lock = OneByte(type, offset);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

int OpenNamedMutexFile(const std::string& runtimeFolder, const std::string& name, bool& existed) {
    if (!MakeFolders(runtimeFolder)) {
        SetLastError(ErrorFromErrno(errno == 0 ? ENOENT : errno));
        return -1;
    }
    const std::string path = runtimeFolder + "/" + EncodeName(name) + ".mutex";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return -1;
    }
    // Testing presence and taking it happen under the gate. Two processes opening at once cannot
    // both see the mutex as new.
    LockByte(fd, F_WRLCK, kGateByte, true);
    existed = ByteLockedByOther(fd, F_WRLCK, kPresenceByte);
    LockByte(fd, F_RDLCK, kPresenceByte, false);
    if (!existed && LockByte(fd, F_WRLCK, kOwnerByte, false)) {
        // A new mutex: a mark left by an owner of an earlier one means nothing now.
        if (ftruncate(fd, 0) != 0)
            SetLastError(ErrorFromErrno(errno));
        UnlockByte(fd, kOwnerByte);
    }
    UnlockByte(fd, kGateByte);
    return fd;
}

// ---- TMutexCore -------------------------------------------------------------------------------

TMutexCore::~TMutexCore() {
    if (FFd >= 0)
        close(FFd); // releases every lock; a mark left while owned makes the mutex abandoned
}

// A second thread of this process is refused before the file is touched. Only the first take of a
// thread goes to the owner byte, never waiting. The caller holds Sync->Lock.
int TMutexCore::TryTake() {
    const std::thread::id self = std::this_thread::get_id();
    if (FRecursion > 0 && FOwner == self) {
        ++FRecursion;
        return WAIT_OBJECT_0;
    }
    if (FRecursion > 0)
        return TWaitableObject::kNotReady;
    bool abandoned = false;
    if (FFd >= 0) {
        if (!LockByte(FFd, F_WRLCK, kOwnerByte, false))
            return TWaitableObject::kNotReady;
        struct stat st{};
        // A non-empty file means the previous owner's mark was never cleared, so the take reports
        // WAIT_ABANDONED but still owns the mutex.
        abandoned = fstat(FFd, &st) == 0 && st.st_size > 0;
        WriteOwnerMark(FFd);
    }
    FOwner = self;
    FRecursion = 1;
    return static_cast<int>(abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0);
}

bool TMutexCore::Release() {
    if (FRecursion == 0 || FOwner != std::this_thread::get_id())
        return false;
    if (--FRecursion > 0)
        return true;
    FOwner = std::thread::id();
    if (FFd >= 0) {
        // The mark is cleared before the byte is unlocked. Otherwise the next taker could see it
        // and report the mutex as abandoned.
        if (ftruncate(FFd, 0) != 0)
            SetLastError(ErrorFromErrno(errno));
        UnlockByte(FFd, kOwnerByte);
    }
    return true;
}

// ---- Calls ------------------------------------------------------------------------------------

HANDLE CreateMutex(const SECURITY_ATTRIBUTES*, BOOL initialOwner, const char* name) {
    TOsContext::TState& state = Ctx();
    const std::string mutexName = name ? name : "";
    std::shared_ptr<TMutexCore> core;
    bool existed = false;
    // An empty or null name gives a process-local mutex with no file. A named one is opened
    // outside the lock, because the gate may wait. It is then looked up again in case another
    // thread registered it first.
    if (!mutexName.empty()) {
        {
            std::lock_guard lock(state.Sync->Lock);
            core = FindNamed(state, mutexName);
        }
        if (core) {
            existed = true;
        } else {
            const int fd = OpenNamedMutexFile(state.SettingsCopy().RuntimeFolder, mutexName, existed);
            if (fd < 0)
                return nullptr;
            std::lock_guard lock(state.Sync->Lock);
            core = FindNamed(state, mutexName);
            if (core) {
                close(fd); // another thread opened it meanwhile
                existed = true;
            } else {
                core = std::make_shared<TMutexCore>(mutexName, fd);
                state.NamedMutexes.Cores[mutexName] = core;
            }
        }
    } else {
        core = std::make_shared<TMutexCore>("", -1);
    }
    // An existing mutex is never taken here, even with initialOwner. The caller learns this from
    // ERROR_ALREADY_EXISTS.
    if (!existed && initialOwner) {
        std::lock_guard lock(state.Sync->Lock);
        core->TryTake();
    }
    HANDLE handle = state.Handles.Add(std::make_shared<TMutexObject>(core));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    TOsContext::TState& state = Ctx();
    auto object = state.Handles.FindAs<TMutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    bool released = false;
    {
        std::lock_guard lock(state.Sync->Lock);
        released = object->Core->Release();
    }
    if (!released) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    // Waiters sleeping on Changed wake and retry TryTake.
    state.Sync->Changed.notify_all();
    return TRUE;
}

} // namespace os
