// Document lock files: the small "~$<name>_loc" file beside a design file that tells other users
// (other processes, other computers) that the file is open for editing, and who holds it. The
// holder keeps the lock file open so that nobody else can write, replace or delete it; everybody
// else reads it to learn the owner. Beside the lock itself: the two ways a foreign lock is
// reported, the test for a file nobody holds, and the replacement of a file by a freshly written
// temporary file.
#pragma once

#include "os/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// The owner of a lock as its lock file names it ("Filename=" is not read back).
struct TFileOwnershipDetails {
    std::string ComputerName;
    std::string UserName;
    std::string ProcessID; // decimal text
};

// Message image indexes of the host's message panel for the two lock messages.
inline constexpr int32_t kLockedFileImageIndex = 73;
inline constexpr int32_t kUnlockedFileImageIndex = 71;

// How a foreign lock is reported: 1 an entry in the host's message panel, 2 a warning box, any
// other value nothing.
inline constexpr int32_t kLockReportMessagePanel = 1;
inline constexpr int32_t kLockReportWarningBox = 2;

// The lock file of a file: in the file's folder, "~$" and the file's name with "_loc" appended
// to its extension ("/work/board.txt" -> "/work/~$board.txt_loc", "/work/notes" -> "/work/~$notes_loc").
std::string GetLockFileName(std::string_view fileName);

// Takes the lock of the file for this process: creates the lock file (only when no lock file
// exists; one that nobody holds open is cleared away first), writes "Filename=", "ComputerName=",
// "UserName=" and "ProcessID=" lines ended by CR LF, and keeps it open so that others can read it
// but neither write, replace nor delete it. The open handle is the lock; INVALID_HANDLE_VALUE
// when the lock file could not be made or written (nothing is then left open or behind).
os::HANDLE CreateLockFile(std::string_view fileName);

// Gives the lock up: closes the handle (INVALID_HANDLE_VALUE is allowed), deletes the lock file
// when it exists, and returns INVALID_HANDLE_VALUE for the caller to keep.
os::HANDLE ReleaseLockFile(std::string_view fileName, os::HANDLE handle);

// Reads the owner from the file's lock file: the three fields are cleared, then filled from the
// lines starting "ComputerName", "UserName" and "ProcessID" (a later line replaces an earlier
// one). True when all three are non-empty; false when the lock file does not exist. Raises
// rtl::EFOpenError (naming the lock file) when an existing lock file cannot be read.
bool ReadLockFile(std::string_view fileName, TFileOwnershipDetails& details);

// True when the file's lock file names an owner other than this process (another computer, user
// or process id, compared ignoring ASCII case); computer and user then receive the owner's names.
// No lock file or an incomplete one: false. A lock file that cannot be read counts as a foreign
// lock (true, the names may be empty).
bool IsLockedByOther(std::string_view fileName, std::string& computer, std::string& user);

// Like IsLockedByOther, but only for a lock somebody holds: a lock file that no process holds open
// (its owner ended without clearing it) is stale and is cleared away first, so that the caller
// may take the lock over.
bool IsLockHeldByOther(std::string_view fileName, std::string& computer, std::string& user);

// Tells the user that the file is locked by the owner: mode 1 adds a "[Locked File]" message to
// the host's message panel (nothing without workspace or message list), mode 2 shows a warning
// box, other modes do nothing. A failing host call raises.
void ReportLockedFile(std::string_view fileName, std::string_view computer, std::string_view user,
                      int32_t mode);
// Adds the "[Unlocked File]" message to the host's message panel; nothing without workspace or
// message list.
void ReportUnlockedFile(std::string_view fileName, std::string_view computer, std::string_view user);

// True when the file exists and nobody has it open, so that it could be opened for reading and
// writing (it is closed again at once).
bool CanOpenForWriting(std::string_view fileName);
// Deletes the file's lock file when no process holds it open (a lock left by a process that
// ended); a held lock file stays.
void DeleteStaleLockFile(std::string_view fileName);

// Puts the freshly written temporary file in place of the target. True at once when both names
// are the same (ignoring ASCII case). A stale lock of the target is taken over. When another owner
// holds the target's lock, the lock is reported in the message panel, both files stay as they were
// (the temporary file holds what was saved) and the result is false. Otherwise an open host document of the target lets go of its file for the
// time of the replacement, and the temporary file replaces the target in one step (a copy is
// made beside the target first when the two lie on different file systems). When that fails the
// result is false and both files stay as they were. A missing temporary file changes nothing.
bool ReplaceFileFromTemp(std::string_view tempFile, std::string_view targetFile);

// Opens an existing file with a file mode of the run-time library (rtl::fmOpenRead ... combined
// with rtl::fmShareDenyWrite ...); INVALID_HANDLE_VALUE when it cannot be opened.
os::HANDLE OpenFileWithMode(const std::string& fileName, uint16_t mode);

} // namespace gorvik
