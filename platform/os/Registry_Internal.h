// The registry's keys in memory and their hive files.
//
// A hive file is text, one line per key and per value, keys depth first in name order and each
// key's values in name order (names compared in ASCII upper case), so the same registry always
// gives the same file. A key line names the whole path and makes the keys on it, so a key with
// no values but with subkeys has no line of its own: the file stays as long as the paths it needs
// instead of growing with the square of the nesting.
//
//   GORVIK-REGISTRY 1
//   key "Software" "Veltrane2004"
//   value "Width" dword 800
//   value "" sz "text"
//   value "Data" binary hex:00ff
//   value "Other" raw 7 hex:6100
//
// Names and texts are quoted with \\, \", \n, \r, \t and \xHH escapes.
#pragma once

#include "os/WinBase.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace os {

struct TRegValue {
    std::string Name;
    DWORD Type = 0;
    std::string Data; // the stored bytes
};

struct TRegKey {
    std::string Name;
    std::map<std::string, TRegKey> SubKeys;  // by upper-case name
    std::map<std::string, TRegValue> Values; // by upper-case name
};

std::string RegistryNameKey(std::string_view name);

// Keys nest at most this deep below a hive's root; deeper paths are refused when made or read.
constexpr size_t kMaxKeyDepth = 512;

// Text form of a hive and back; a text that does not parse gives false and a message.
std::string FormatHive(const TRegKey& root);
bool ParseHive(std::string_view text, TRegKey& root, std::string& error);

// One hive file with its keys as last read or written.
class THive {
public:
    explicit THive(std::string fileName) : FFileName(std::move(fileName)) {}

    // Re-reads the file when it changed since it was last read or written. A file that does not
    // parse, or a folder in its place, is set aside under a new name (never written over) and the
    // hive starts empty; one that cannot be read or set aside leaves the hive empty and marked
    // corrupt.
    void Refresh();
    const TRegKey& Root() const { return FRoot; }
    bool Corrupt() const { return FCorrupt; }
    const std::string& FileName() const { return FFileName; }

    // Runs `change` on the keys under the hive's file lock, with the file re-read first, and
    // writes the file when the change succeeded. Returns the change's status or the write error.
    // Within a batch the change is made in memory only, under the lock the batch took; a change
    // that fails must have changed nothing.
    template <typename F>
    LONG Modify(F change);

    // A batch changes the hive: its file is locked and re-read now, and changes stay in memory.
    void JoinBatch();
    // The batch ends: with `write`, the hive is written when it changed; otherwise what was
    // changed in memory is dropped. The lock is released. The write's failure, else ERROR_SUCCESS.
    LONG EndBatch(bool write);

    unsigned long long Reads() const { return FReads; }
    unsigned long long Writes() const { return FWrites; }

private:
    struct TFileStamp {
        unsigned long long Device = 0, Inode = 0, Size = 0;
        long long ModifiedNs = 0, ChangedNs = 0;
        bool Exists = false;
        bool Regular = false;
        bool operator==(const TFileStamp&) const = default;
    };
    TFileStamp Stamp() const;
    void Load();
    // Sets the unreadable file aside and starts an empty hive; marks the hive corrupt when the
    // file cannot be set aside.
    void SetAside();
    LONG Save();
    // The status of a write that failed with the error (`otherwise` when no rule below names it),
    // telling the calling thread what happened and where.
    LONG WriteFailed(int error, LONG otherwise) const;
    // ERROR_REGISTRY_CORRUPT, telling the calling thread why the hive cannot be used.
    LONG CorruptStatus() const;
    // Makes the hive's folder and those above it; empty, or why the folder cannot be made.
    std::string MakeFolder() const;
    int LockFile() const;
    static void UnlockFile(int fd);
    // Makes the last rename in the hive's folder durable.
    void SyncFolder() const;
    // Removes the temporary files of writes that never ended (a process killed between writing
    // and renaming); only under the hive's lock, when no write of any process is under way.
    void RemoveLeftovers() const;

    std::string FFileName;
    TRegKey FRoot;
    TFileStamp FStamp;
    bool FLoaded = false;
    bool FCorrupt = false;
    std::string FCorruptReason;         // for the user, when corrupt
    mutable std::string FFolderProblem; // why the last lock found no folder to work in
    // The batch that changes the hive: its lock, and whether it changed anything.
    int FBatchLock = -1;
    bool FInBatch = false;
    bool FChangedInBatch = false;
    unsigned long long FReads = 0;
    unsigned long long FWrites = 0;
};

template <typename F>
LONG THive::Modify(F change) {
    if (FInBatch) {
        const LONG status = FCorrupt ? CorruptStatus() : change(FRoot);
        FChangedInBatch = FChangedInBatch || status == ERROR_SUCCESS;
        return status;
    }
    const int lockFd = LockFile();
    Refresh();
    LONG status = FCorrupt ? CorruptStatus() : change(FRoot);
    if (status == ERROR_SUCCESS)
        status = Save();
    if (status != ERROR_SUCCESS)
        FLoaded = false; // memory may differ from the file now: read it again next time
    UnlockFile(lockFd);
    return status;
}

// What GetRegistryFileError gives the calling thread: noted where a hive's file or folder fails a
// call (the first note of a call stays), forgotten when the thread's next registry call but a
// close starts.
void NoteRegistryFileError(std::string text);
void ForgetRegistryFileError();

// A key opened through a handle: its hive and the path of names from the hive's root.
struct TOpenKey {
    int Hive = 0;
    std::vector<std::string> Path;
    REGSAM Access = 0;
};

struct TRegistryState {
    std::recursive_mutex Lock;
    std::string HiveRoot; // the root folder the hives below were made for
    std::map<int, THive> Hives;
    std::map<uintptr_t, TOpenKey> OpenKeys;
    uintptr_t NextKeyId = 1;
    int BatchDepth = 0; // registry batches open
};

} // namespace os
