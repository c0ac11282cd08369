// Path and file routines of the run-time library.
#include "rtl/SysUtils.h"

#include "rtl/KeptAnswers.h"
#include "rtl/SysUtils_Internal.h"

#include "os/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rtl {

// ---- Paths ------------------------------------------------------------------------------------

namespace {
size_t LastDelim(std::string_view name) {
    const size_t p = name.rfind(PathDelim);
    return p == std::string_view::npos ? 0 : p + 1; // characters up to and including the delimiter
}
std::string Str(std::string_view s) { return std::string(s); }
} // namespace

std::string ExtractFilePath(std::string_view fileName) { return Str(fileName.substr(0, LastDelim(fileName))); }

std::string ExtractFileDir(std::string_view fileName) {
    size_t n = LastDelim(fileName);
    if (n > 1)
        --n; // keep "/" for the root only
    return Str(fileName.substr(0, n));
}

std::string ExtractFileName(std::string_view fileName) { return Str(fileName.substr(LastDelim(fileName))); }

std::string ExtractFileExt(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < LastDelim(fileName))
        return {};
    return Str(fileName.substr(dot));
}

std::string ChangeFileExt(std::string_view fileName, std::string_view extension) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot < LastDelim(fileName))
        return Str(fileName) + Str(extension);
    return Str(fileName.substr(0, dot)) + Str(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (out.empty() || out.back() != PathDelim)
        out.push_back(PathDelim);
    return out;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
    std::string out(path);
    if (!out.empty() && out.back() == PathDelim)
        out.pop_back();
    return out;
}

std::string GetCurrentDir() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::string ExpandFileName(std::string_view fileName) {
    std::string full = fileName.starts_with(PathDelim) ? Str(fileName)
                                                       : IncludeTrailingPathDelimiter(GetCurrentDir()) + Str(fileName);
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= full.size()) {
        size_t next = full.find(PathDelim, pos);
        if (next == std::string::npos)
            next = full.size();
        const std::string part = full.substr(pos, next - pos);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string out;
    for (const auto& p : parts)
        out += PathDelim + p;
    if (out.empty() || (full.size() > 1 && full.back() == PathDelim))
        out.push_back(PathDelim);
    return out;
}

// ---- Files ------------------------------------------------------------------------------------

namespace {

struct TFileStatus {
    bool Found = false;
    struct stat Stat{};
};

// The statuses kept on this thread, by file name.
thread_local TKeptAnswerTable<std::string, TFileStatus> tFileStatuses;

// stat() of the name, kept while a scope is open on this thread.
bool StatFile(std::string_view fileName, struct stat& st) {
    if (!TKeptScope::Current())
        return stat(Str(fileName).c_str(), &st) == 0;
    const TFileStatus status = tFileStatuses.Get(Str(fileName), [](const std::string& name) {
        TFileStatus seen;
        seen.Found = stat(name.c_str(), &seen.Stat) == 0;
        return seen;
    });
    st = status.Stat;
    return status.Found;
}

} // namespace

bool FileExists(std::string_view fileName) {
    struct stat st{};
    return StatFile(fileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view dir) {
    struct stat st{};
    return !dir.empty() && StatFile(dir, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(std::string_view dir) {
    const bool made = mkdir(Str(dir).c_str(), 0777) == 0;
    ForgetKeptAnswers();
    return made;
}
bool RemoveDir(std::string_view dir) {
    const bool removed = rmdir(Str(dir).c_str()) == 0;
    ForgetKeptAnswers();
    return removed;
}

bool ForceDirectories(std::string_view dir) {
    std::string path = ExcludeTrailingPathDelimiter(dir);
    if (path.empty() || DirectoryExists(path))
        return !path.empty() || dir == "/";
    const std::string parent = ExtractFileDir(path);
    if (!parent.empty() && parent != path && !ForceDirectories(parent))
        return false;
    return CreateDir(path) || DirectoryExists(path);
}

bool DeleteFile(std::string_view fileName) {
    const bool deleted = os::DeleteFile(Str(fileName).c_str()) != 0;
    ForgetKeptAnswers();
    return deleted;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
    // Like the library's RenameFile, an existing target is not replaced; whether there is one is
    // a question for the file system, not for what a scope kept.
    struct stat st{};
    if (stat(Str(newName).c_str(), &st) == 0)
        return false;
    const bool moved = os::MoveFile(Str(oldName).c_str(), Str(newName).c_str()) != 0;
    ForgetKeptAnswers();
    return moved;
}

bool FileAge(std::string_view fileName, TDateTime& age) {
    struct stat st{};
    if (!StatFile(fileName, st) || S_ISDIR(st.st_mode))
        return false;
    age = FromTimeT(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return true;
}

bool FileSetDate(std::string_view fileName, TDateTime age) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(age, y, mo, d, h, mi, s, ms);
    tm local{};
    local.tm_year = y - 1900;
    local.tm_mon = mo - 1;
    local.tm_mday = d;
    local.tm_hour = h;
    local.tm_min = mi;
    local.tm_sec = s;
    local.tm_isdst = -1;
    const time_t t = mktime(&local);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = t;
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(ms) * 1000000;
    const bool set = utimensat(AT_FDCWD, Str(fileName).c_str(), times, 0) == 0;
    ForgetKeptAnswers();
    return set;
}

int64_t FileSize(std::string_view fileName) {
    struct stat st{};
    if (!StatFile(fileName, st) || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::string ReadFileBytes(std::string_view fileName) {
    const std::string name(fileName);
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(errno));
    // One allocation sized from the file's length, with a byte to spare so that the read that
    // finds the end needs no room of its own; a file that grows meanwhile, or has no length (a
    // pipe), grows the buffer geometrically.
    struct stat st{};
    const size_t expected = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    std::string data(expected + 1, '\0');
    size_t done = 0;
    for (;;) {
        if (done == data.size())
            data.resize(std::max<size_t>(2 * data.size(), 65536));
        const ssize_t n = read(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            throw EReadError("Cannot read file \"" + name + "\". " + std::strerror(err));
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    data.resize(done);
    return data;
}

namespace {
std::atomic<unsigned> gAtomicWriteCounter{0};

// Makes a rename in the file's folder durable. A folder that cannot be synced leaves the rename
// as durable as the file system makes it on its own; the write itself has succeeded.
void SyncFolderOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : fileName.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)fsync(fd);
    close(fd);
}
} // namespace

void WriteFileBytesAtomic(std::string_view fileName, std::string_view bytes) {
    // Whatever the write left behind, what was kept about the files is forgotten after it.
    const TKeptAnswersChange forgotten;
    const std::string name(fileName);
    // A name of its own for every write of every thread and process, made only when it did not
    // exist and never through a link someone placed there.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = name + ".tmp" + std::to_string(getpid()) + "." + std::to_string(gAtomicWriteCounter.fetch_add(1));
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + name + "\". " + std::strerror(errno));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            close(fd);
            unlink(temp.c_str());
            throw EWriteError("Cannot write file \"" + name + "\". " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    // The content reaches the disk before the name points at it, and the new name reaches it
    // after: a power loss leaves the old file or the new one, never an empty one.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temp.c_str(), name.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        throw EWriteError("Cannot write file \"" + name + "\". " + std::strerror(err));
    }
    SyncFolderOf(name);
}

void RemoveAtomicWriteLeftovers(std::string_view fileName) {
    const std::string name(fileName);
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    const std::string prefix = name.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        // "<file>.tmp<pid>.<n>", written by WriteFileBytesAtomic above, and nothing else.
        std::string_view rest(entry->d_name);
        if (!rest.starts_with(prefix))
            continue;
        rest.remove_prefix(prefix.size());
        const size_t dot = rest.find('.');
        const auto digits = [](std::string_view text) {
            return !text.empty() && text.size() <= 19 && std::all_of(text.begin(), text.end(), [](char c) {
                return c >= '0' && c <= '9';
            });
        };
        if (dot == std::string_view::npos || !digits(rest.substr(0, dot)) || !digits(rest.substr(dot + 1)))
            continue;
        long long pid = 0;
        std::from_chars(rest.data(), rest.data() + dot, pid);
        // A writer that still runs (or that this process may not look at) keeps its file.
        if (pid <= 0 || pid > INT32_MAX || pid == getpid() || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
    ForgetKeptAnswers();
}

} // namespace rtl
