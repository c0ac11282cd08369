// Hive files: their text form, reading them when another process changed them, and writing them
// whole through a temporary file and a rename, under a lock file that serialises writers.
#include "os/Registry.h"
#include "os/RegistryBatch.h"

#include "os/Context_Internal.h"
#include "os/HexDigits.h"
#include "os/Registry_Internal.h"
#include "os/SetAside.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace os {

namespace {

// First line of every hive file written here; ParseHive refuses a file whose first non-blank line
// differs from it.
constexpr std::string_view kHeader = "GORVIK-REGISTRY 1";

// ---- Writing ----------------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += HexDigits(c, 2, THexCase::Lower);
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Each byte becomes two lower-case hex digits after "hex:", e.g. bytes 00 FF give "hex:00ff";
// empty data gives plain "hex:", which ParseHex accepts.
void AppendHex(std::string& out, std::string_view bytes) {
    out += "hex:";
    for (const char ch : bytes)
        out += HexDigits(static_cast<unsigned char>(ch), 2, THexCase::Lower);
}

// Reads the first sizeof(T) bytes as a little-endian number, starting from the last byte and
// shifting left; bytes 20 03 00 00 give 0x320, i.e. 800. The caller must pass at least sizeof(T)
// bytes.
template <typename T>
T LittleEndian(std::string_view bytes) {
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;)
        value = static_cast<T>((value << 8) | static_cast<unsigned char>(bytes[i]));
    return value;
}

// Inverse of LittleEndian: byte i holds bits 8*i to 8*i+7, so 800 as uint32_t gives 20 03 00 00.
template <typename T>
std::string LittleEndianBytes(T value) {
    std::string bytes(sizeof(T), '\0');
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Picks the most readable form the bytes allow and otherwise falls back to "raw <type> hex:..", so
// any type and data come back unchanged. For example a REG_SZ without a terminating zero, or a
// REG_DWORD of 3 bytes, is written raw.
void AppendValue(std::string& out, const TRegValue& value) {
    out += "value ";
    AppendQuoted(out, value.Name);
    const std::string& data = value.Data;
    // Text forms drop the terminating zero, which ParseValueData adds back; data with zeros before
    // the end still round-trips, since the quoting escapes them as \x00.
    const bool text = (value.Type == REG_SZ || value.Type == REG_EXPAND_SZ) && !data.empty() && data.back() == '\0';
    if (text) {
        out += value.Type == REG_SZ ? " sz " : " expand_sz ";
        AppendQuoted(out, std::string_view(data).substr(0, data.size() - 1));
    } else if (value.Type == REG_DWORD && data.size() == 4) {
        out += " dword " + std::to_string(LittleEndian<uint32_t>(data));
    } else if (value.Type == REG_QWORD && data.size() == 8) {
        out += " qword " + std::to_string(LittleEndian<uint64_t>(data));
    } else if (value.Type == REG_BINARY) {
        out += " binary ";
        AppendHex(out, data);
    } else {
        out += " raw " + std::to_string(value.Type) + " ";
        AppendHex(out, data);
    }
    out += '\n';
}

// Writes `key` and its sub-keys depth first, in map order (upper-case names), with `path` holding
// the quoted names from the root. A key gets its own line only when it has values or no sub-keys;
// otherwise the deeper key lines create it on reading. An empty root with no sub-keys gives the
// single line "key".
void AppendKey(std::string& out, const TRegKey& key, std::string& path) {
    if (!key.Values.empty() || key.SubKeys.empty())
        out += "key" + path + "\n";
    for (const auto& [name, value] : key.Values)
        AppendValue(out, value);
    // Each sub-key's quoted original-case name is appended to the shared path and cut off again
    // after the recursion, so siblings start from the parent's path.
    for (const auto& [name, sub] : key.SubKeys) {
        const size_t length = path.size();
        path += ' ';
        AppendQuoted(path, sub.Name);
        AppendKey(out, sub, path);
        path.resize(length);
    }
}

// ---- Reading ----------------------------------------------------------------------------------

class TLineReader {
public:
    // Tokenises one hive line; only the space character separates words, and the position only
    // moves forward.
    explicit TLineReader(std::string_view line) : FLine(line) {}

    // True when nothing but spaces is left.
    bool AtEnd() {
        SkipBlanks();
        return FPos >= FLine.size();
    }

    // Reads up to the next space; false when the line is used up.
    bool Word(std::string& word) {
        SkipBlanks();
        const size_t start = FPos;
        while (FPos < FLine.size() && FLine[FPos] != ' ')
            ++FPos;
        word.assign(FLine.substr(start, FPos - start));
        return !word.empty();
    }

    // Reads a double-quoted text, undoing AppendQuoted's escapes; false when no quote starts here,
    // an escape is unknown or the closing quote is missing.
    bool Quoted(std::string& text) {
        SkipBlanks();
        if (FPos >= FLine.size() || FLine[FPos] != '"')
            return false;
        text.clear();
        for (++FPos; FPos < FLine.size(); ++FPos) {
            const char c = FLine[FPos];
            if (c == '"') {
                ++FPos;
                return true;
            }
            if (c != '\\') {
                text += c;
            } else if (!Escape(text)) {
                return false;
            }
        }
        return false;
    }

private:
    void SkipBlanks() {
        while (FPos < FLine.size() && FLine[FPos] == ' ')
            ++FPos;
    }

    // Called with FPos on the backslash; leaves FPos on the last character of the escape so the
    // loop in Quoted steps past it.
    bool Escape(std::string& text) {
        if (++FPos >= FLine.size())
            return false;
        switch (FLine[FPos]) {
        case '\\': text += '\\'; return true;
        case '"': text += '"'; return true;
        case 'n': text += '\n'; return true;
        case 'r': text += '\r'; return true;
        case 't': text += '\t'; return true;
        // \x needs two hex digits before the line's end, checked by FPos + 2 < size.
        case 'x': {
            uint64_t value = 0;
            if (FPos + 2 >= FLine.size() || ReadHexDigits(FLine.substr(FPos + 1, 2), value) != 2)
                return false;
            text += static_cast<char>(value);
            FPos += 2;
            return true;
        }
        default: return false;
        }
    }

    std::string_view FLine;
    size_t FPos = 0;
};

// Accepts "hex:" followed by an even number of hex digits; anything else, including a word shorter
// than four characters, fails.
bool ParseHex(std::string_view word, std::string& bytes) {
    if (word.substr(0, 4) != "hex:" || (word.size() - 4) % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 4; i < word.size(); i += 2) {
        uint64_t value = 0;
        if (ReadHexDigits(word.substr(i, 2), value) != 2)
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

// Succeeds only when the whole word is a number that fits T; a sign, trailing characters or
// overflow fail.
template <typename T>
bool ParseNumber(std::string_view word, T& value) {
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// Fills the value's type and bytes from the data after the kind word. A dword above 0xFFFFFFFF is
// refused rather than truncated; raw reads a decimal type and then hex data.
bool ParseValueData(TLineReader& reader, const std::string& kind, TRegValue& value) {
    std::string word;
    if (kind == "sz" || kind == "expand_sz") {
        value.Type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
        if (!reader.Quoted(value.Data))
            return false;
        value.Data += '\0';
        return true;
    }
    if (kind == "dword" || kind == "qword") {
        uint64_t number = 0;
        if (!reader.Word(word) || !ParseNumber(word, number))
            return false;
        value.Type = kind == "dword" ? REG_DWORD : REG_QWORD;
        if (kind == "dword" && number > 0xFFFFFFFFu)
            return false;
        value.Data = kind == "dword" ? LittleEndianBytes(static_cast<uint32_t>(number)) : LittleEndianBytes(number);
        return true;
    }
    if (kind == "binary") {
        value.Type = REG_BINARY;
        return reader.Word(word) && ParseHex(word, value.Data);
    }
    if (kind == "raw")
        return reader.Word(word) && ParseNumber(word, value.Type) && reader.Word(word) && ParseHex(word, value.Data);
    return false;
}

// Walks or creates the keys named on a key line from the root and returns the last one. A line
// "key" with no names returns the root itself. A repeated path reuses its key and takes the line's
// spelling of each name. Empty names and names with a backslash are refused, the backslash being
// the path separator of the API, as are paths of more than kMaxKeyDepth names.
TRegKey* ParseKeyLine(TLineReader& reader, TRegKey& root) {
    TRegKey* key = &root;
    std::string name;
    for (size_t depth = 0; !reader.AtEnd(); ++depth) {
        if (depth == kMaxKeyDepth || !reader.Quoted(name) || name.empty() || name.find('\\') != std::string::npos)
            return nullptr;
        TRegKey& sub = key->SubKeys[RegistryNameKey(name)];
        sub.Name = name;
        key = &sub;
    }
    return key;
}

// A value line must be a quoted name, a kind word, its data and nothing more; a later line with
// the same name (ignoring case) replaces the earlier one.
bool ParseValueLine(TLineReader& reader, TRegKey& key) {
    TRegValue value;
    std::string kind;
    if (!reader.Quoted(value.Name) || !reader.Word(kind) || !ParseValueData(reader, kind, value) ||
        !reader.AtEnd())
        return false;
    key.Values[RegistryNameKey(value.Name)] = std::move(value);
    return true;
}

// Per-process sequence that, with the process id, gives each Save its own temporary file name
// across threads and processes.
std::atomic<unsigned> gTempCounter{0};

} // namespace

// Map key for a key or value name: ASCII a to z are upper-cased, every other byte is kept, so
// "Width" and "WIDTH" share the key "WIDTH".
std::string RegistryNameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

std::string FormatHive(const TRegKey& root) {
    std::string out(kHeader);
    out += '\n';
    std::string path;
    AppendKey(out, root, path);
    return out;
}

// Rebuilds `root` from the text, starting empty. Blank lines are skipped anywhere, so an empty
// text parses as an empty hive without a header. A value line before any key line, or any unknown
// word, fails with the line number, counting blank lines too.
bool ParseHive(std::string_view text, TRegKey& root, std::string& error) {
    root = TRegKey();
    TRegKey* current = nullptr;
    size_t lineNumber = 0;
    bool header = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (line.empty())
            continue;
        if (!header) {
            header = line == kHeader;
            if (!header) {
                error = "not a registry hive";
                return false;
            }
            continue;
        }
        TLineReader reader(line);
        std::string word;
        reader.Word(word);
        bool ok = false;
        if (word == "key")
            ok = (current = ParseKeyLine(reader, root)) != nullptr;
        else if (word == "value")
            ok = current && ParseValueLine(reader, *current);
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + " is not understood";
            return false;
        }
    }
    return true;
}

// ---- THive ------------------------------------------------------------------------------------

THive::TFileStamp THive::Stamp() const {
    // A file that cannot be stat'ed gives the all-default stamp with Exists false.
    TFileStamp stamp;
    struct stat st{};
    if (stat(FFileName.c_str(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Regular = S_ISREG(st.st_mode);
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = static_cast<unsigned long long>(st.st_size);
    // Device, inode, size and both times together notice a rename over the file (new inode) as
    // well as an edit in place.
    stamp.ModifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    stamp.ChangedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return stamp;
}

// The first call always loads; later ones load only when the file's stamp differs from the one
// taken at the last load, set-aside or save.
void THive::Refresh() {
    if (!FLoaded || Stamp() != FStamp)
        Load();
}

void THive::Load() {
    // A write left unfinished by a process that died is cleared away when the hive is read next,
    // unless a writer holds the lock (and then its own lock has cleared them).
    if (const int lockFd = open((FFileName + ".lock").c_str(), O_RDWR | O_CLOEXEC); lockFd >= 0) {
        // Non-blocking: when another process holds the lock this read does not wait, and that
        // writer's LockFile has already removed the leftovers. The lock file is not created here.
        if (flock(lockFd, LOCK_EX | LOCK_NB) == 0)
            RemoveLeftovers();
        close(lockFd);
    }
    FStamp = Stamp();
    FLoaded = true;
    FCorrupt = false;
    FRoot = TRegKey();
    // A missing file is an empty hive, not an error.
    if (!FStamp.Exists)
        return;
    // A folder in the file's place would fail every change, and nothing would ever clear it away.
    if (!FStamp.Regular) {
        SetAside();
        return;
    }
    std::string text;
    const int fd = open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = fd >= 0 ? 0 : -1;
    if (fd >= 0) {
        char buffer[65536];
        // Reads to the end, retrying reads interrupted by signals; `n` ends at 0 on success or
        // below 0 on error.
        while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                text.append(buffer, static_cast<size_t>(n));
        // Saved before close so the failure message reports the read's error.
        const int readError = errno;
        close(fd);
        errno = readError;
        ++FReads;
    }
    if (n < 0) {
        FCorrupt = true;
        FCorruptReason = "The registry hive \"" + FFileName + "\" cannot be read: " + std::strerror(errno) + ".";
        return;
    }
    std::string error;
    if (!ParseHive(text, FRoot, error))
        SetAside();
}

// Leaves the hive empty whether or not the set-aside works; FStamp is re-taken so the next Refresh
// does not load again.
void THive::SetAside() {
    FRoot = TRegKey();
    // Kept for whoever wants to look at it; the user goes on with a new hive.
    std::string keptAs;
    if (!SetAsideUnreadableFile(FFileName, "registry hive", keptAs) && errno != ENOENT) {
        // (ENOENT: gone, another process set it aside first.)
        FCorrupt = true;
        FCorruptReason = "The registry hive \"" + FFileName + "\" cannot be read, nor set aside: " +
                         std::strerror(errno) + ".";
    }
    FStamp = Stamp();
}

LONG THive::CorruptStatus() const {
    // Records the reason for GetRegistryFileError only if nothing was noted earlier in this call.
    NoteRegistryFileError(FCorruptReason);
    return ERROR_REGISTRY_CORRUPT;
}

// Maps a failed write's errno to a status and a message for the user; `otherwise` is the status
// for errors with no specific rule.
LONG THive::WriteFailed(int error, LONG otherwise) const {
    const std::string folder = FFileName.substr(0, FFileName.find_last_of('/'));
    // A missing path after MakeFolder reported a problem is blamed on the folder, with
    // MakeFolder's reason.
    if ((error == ENOENT || error == ENOTDIR) && !FFolderProblem.empty()) {
        NoteRegistryFileError("The registry folder \"" + folder + "\" cannot be made: " + FFolderProblem + ".");
        return ERROR_PATH_NOT_FOUND;
    }
    if (error == ENOSPC || error == EDQUOT) {
        NoteRegistryFileError("The registry file \"" + FFileName + "\" cannot be written: the disk holding \"" +
                              folder + "\" is full.");
        return ERROR_DISK_FULL;
    }
    NoteRegistryFileError("The registry file \"" + FFileName + "\" cannot be written: " + std::strerror(error) + ".");
    // Permission and read-only errors become ERROR_ACCESS_DENIED whichever caller reports them.
    return error == EACCES || error == EPERM || error == EROFS ? ERROR_ACCESS_DENIED : otherwise;
}

// Writes the whole hive to a fresh temporary file beside it, then renames it over the hive. On any
// failure the temporary file is removed and the hive file is left as it was. The caller holds the
// hive's lock.
LONG THive::Save() {
    const std::string text = FormatHive(FRoot);
    const std::string temp =
        FFileName + ".tmp." + std::to_string(getpid()) + "." + std::to_string(gTempCounter.fetch_add(1));
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return WriteFailed(errno, static_cast<LONG>(ErrorFromErrno(errno)));
    size_t done = 0;
    // Loops over partial writes and interrupts; a real error leaves `done` short and errno set.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The content reaches the disk before the name points at it, and the new name after: a
    // power loss leaves the old hive or the new one, never an empty one.
    int writeError = done == text.size() ? 0 : errno;
    if (writeError == 0 && fsync(fd) != 0)
        writeError = errno;
    // The rename is attempted only when the close and every write and fsync before it succeeded.
    if (close(fd) != 0 || writeError != 0 || rename(temp.c_str(), FFileName.c_str()) != 0) {
        const int error = writeError != 0 ? writeError : errno;
        unlink(temp.c_str());
        return WriteFailed(error, ERROR_REGISTRY_IO_FAILED);
    }
    SyncFolder();
    // The new stamp is the file just written, so the next Refresh does not read back this
    // process's own save.
    FStamp = Stamp();
    ++FWrites;
    return ERROR_SUCCESS;
}

// Taking the lock before Refresh means no other process can change the file between this read and
// the batch's end. A second call within the same batch does nothing.
void THive::JoinBatch() {
    if (FInBatch)
        return;
    FBatchLock = LockFile();
    Refresh();
    FInBatch = true;
    FChangedInBatch = false;
}

// With `write` and a change, the hive is saved once. Otherwise, or when the save fails, FLoaded is
// cleared so the next use reads the file and drops the batch's in-memory changes.
LONG THive::EndBatch(bool write) {
    if (!FInBatch)
        return ERROR_SUCCESS;
    LONG status = ERROR_SUCCESS;
    if (write && FChangedInBatch)
        status = Save();
    if (!write || status != ERROR_SUCCESS)
        FLoaded = false; // memory may differ from the file now: read it again next time
    FInBatch = false;
    FChangedInBatch = false;
    UnlockFile(FBatchLock);
    FBatchLock = -1;
    return status;
}

// Tries mkdir on every prefix of the hive's folder ("/a", "/a/b", "/a/b/c" for "/a/b/c"), ignoring
// errors, then checks the result. Only when the folder still is not a folder does it walk the
// steps again to name the first one in the way.
std::string THive::MakeFolder() const {
    const std::string folder = FFileName.substr(0, FFileName.find_last_of('/'));
    std::vector<std::string> steps;
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        steps.push_back(folder.substr(0, slash));
    steps.push_back(folder);
    for (const std::string& step : steps)
        mkdir(step.c_str(), 0700);
    struct stat st{};
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "";
    // Only when it failed: the first step in the way, and why.
    for (size_t i = 0; i < steps.size(); ++i) {
        const std::string above = i > 0 ? steps[i - 1] : "/";
        if (stat(steps[i].c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            return "\"" + steps[i] + "\" is a file, not a folder";
        }
        if (mkdir(steps[i].c_str(), 0700) == 0)
            continue;
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return "the folder \"" + above + "\" may not be written to";
        if (error == EROFS)
            return "the folder \"" + above + "\" is on a read-only disk";
        if (error == ENOSPC || error == EDQUOT)
            return "the disk holding \"" + above + "\" is full";
        return std::strerror(error);
    }
    // Reached when every step now exists as a folder yet the final check failed.
    return std::strerror(ENOENT);
}

// Makes the folder first so the lock file can be created, keeping the folder's problem for
// WriteFailed. Blocks until the exclusive flock is held, retrying interrupts, then clears leftover
// temporary files. Returns -1 when the lock file cannot be opened; UnlockFile accepts that.
int THive::LockFile() const {
    FFolderProblem = MakeFolder();
    const int fd = open((FFileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        RemoveLeftovers();
    }
    return fd;
}

void THive::SyncFolder() const {
    const std::string folder = FFileName.substr(0, FFileName.find_last_of('/'));
    // A hive directly under "/" has an empty folder part, so "/" is opened instead.
    const int fd = open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)fsync(fd);
    close(fd);
}

void THive::RemoveLeftovers() const {
    const size_t slash = FFileName.find_last_of('/');
    const std::string folder = FFileName.substr(0, slash);
    const std::string prefix = FFileName.substr(slash + 1) + ".tmp.";
    DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() > prefix.size() && name.starts_with(prefix))
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

namespace {
// Per thread, so each thread's calls see only their own failure message.
thread_local std::string tRegistryFileError;
} // namespace

void NoteRegistryFileError(std::string text) {
    if (tRegistryFileError.empty()) // the first failure of a call is the one it returns
        tRegistryFileError = std::move(text);
}

void ForgetRegistryFileError() { tRegistryFileError.clear(); }

std::string GetRegistryFileError() { return tRegistryFileError; }

// Closing the descriptor releases the flock taken on it.
void THive::UnlockFile(int fd) {
    if (fd >= 0)
        close(fd);
}

// ---- Batches ----------------------------------------------------------------------------------

TRegistryBatch::TRegistryBatch() {
    // Only counts the nesting; hives join the batch at their first change.
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    ++registry.BatchDepth;
}

// A batch left without Commit ends as a discard; after Commit this call does nothing, since FEnded
// is set.
TRegistryBatch::~TRegistryBatch() {
    (void)End(false);
}

LONG TRegistryBatch::Commit() {
    return End(true);
}

// Inner batches only lower the depth. The outermost ends every hive of the context, and hives that
// did not join return ERROR_SUCCESS. The status kept is the first failing one, with the error
// message cleared first so it describes this end.
LONG TRegistryBatch::End(bool write) {
    if (FEnded)
        return ERROR_SUCCESS;
    FEnded = true;
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    if (--registry.BatchDepth > 0)
        return ERROR_SUCCESS;
    ForgetRegistryFileError();
    LONG first = ERROR_SUCCESS;
    for (auto& [index, hive] : registry.Hives) {
        const LONG status = hive.EndBatch(write);
        if (first == ERROR_SUCCESS)
            first = status;
    }
    return first;
}

// Sums the counters over the hives made so far under the registry lock.
TRegistryFileCounts GetRegistryFileCounts() {
    TRegistryState& registry = Ctx().Registry;
    std::lock_guard lock(registry.Lock);
    TRegistryFileCounts counts;
    for (const auto& [index, hive] : registry.Hives) {
        counts.Reads += hive.Reads();
        counts.Writes += hive.Writes();
    }
    return counts;
}

} // namespace os
