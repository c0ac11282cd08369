/*
 * Keeps a "~$<name>_loc" file beside a design file as a lock for editing it. The holder creates
 * the file exclusively, writes its owner lines and keeps the handle open with read sharing only.
 * Others read that file to learn the owner, and a lock file that opens for reading and writing
 * counts as stale and is deleted. ReplaceFileFromTemp uses these checks before it moves a freshly
 * written file over its target, while an open host document lets go of the target's handle.
 */
#include "RTL/RT_LockFiles.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "os/Files.h"
#include "os/LastError.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"
#include "rtl/Classes.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace gorvik {

namespace {

// Prefixes that ReadLockFile matches; they must agree with the key names LockFileContents writes.
constexpr std::string_view kComputerNameKey = "ComputerName";
constexpr std::string_view kUserNameKey = "UserName";
constexpr std::string_view kProcessIdKey = "ProcessID";

// Four "key=value" lines, each ended by CR LF; Filename holds only the name part, without folder.
std::string LockFileContents(std::string_view fileName) {
    return "Filename=" + rtl::ExtractFileName(fileName) + "\r\n" + "ComputerName=" + GetComputerNameText() +
           "\r\n" + "UserName=" + GetUserNameText() + "\r\n" +
           "ProcessID=" + rtl::UIntToStr(os::GetCurrentProcessId()) + "\r\n";
}

// A short write counts as failure too, not only a failing call.
bool WriteAll(os::HANDLE file, const std::string& bytes) {
    os::DWORD written = 0;
    return os::WriteFile(file, bytes.data(), static_cast<os::DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// Creates the lock file only when none exists; the open that creates it is the one kept, so no
// other process can come between writing the owner and holding the lock.
os::HANDLE CreateLockFileExclusively(const std::string& lockName, std::string_view fileName) {
    // CREATE_NEW fails when the file already exists, so of two processes racing only one gets the
    // lock; sharing only for reading keeps others from writing or deleting it while this handle is
    // open.
    const os::HANDLE file =
        os::CreateFile(lockName.c_str(), os::GENERIC_READ | os::GENERIC_WRITE, os::FILE_SHARE_READ, nullptr,
                       os::CREATE_NEW, os::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == os::INVALID_HANDLE_VALUE)
        return os::INVALID_HANDLE_VALUE;
    if (WriteAll(file, LockFileContents(fileName)))
        return file;
    // A lock file that could not be written completely is closed and removed, so no half-written
    // owner stays behind.
    os::CloseHandle(file);
    os::DeleteFile(lockName.c_str());
    return os::INVALID_HANDLE_VALUE;
}

// The whole lock file, read while its holder keeps it open for writing and may delete it.
std::string ReadLockFileBytes(const std::string& lockName) {
    // The holder has the file open for writing, so this open must share writing as well or it
    // would fail; FILE_SHARE_DELETE lets the holder delete it meanwhile.
    const os::HANDLE file = os::CreateFile(lockName.c_str(), os::GENERIC_READ,
                                           os::FILE_SHARE_READ | os::FILE_SHARE_WRITE | os::FILE_SHARE_DELETE,
                                           nullptr, os::OPEN_EXISTING, os::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == os::INVALID_HANDLE_VALUE)
        throw rtl::EFOpenError("Cannot open file \"" + lockName + "\". " +
                               rtl::SysErrorMessage(os::GetLastError()));
    std::string bytes;
    char buffer[4096];
    // Reads in 4096-byte pieces until a read returns zero bytes, the end of the file.
    for (;;) {
        os::DWORD got = 0;
        if (!os::ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            // The error code is taken before CloseHandle, which may change the last error.
            const os::DWORD error = os::GetLastError();
            os::CloseHandle(file);
            throw rtl::EFOpenError("Cannot read file \"" + lockName + "\". " + rtl::SysErrorMessage(error));
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    os::CloseHandle(file);
    return bytes;
}

// Lines ended by CR LF, CR or LF.
std::vector<std::string> SplitLines(std::string_view text) {
    // Example: "A\r\nB\rC\n\nD" gives "A", "B", "C", "" and "D"; a CR LF pair ends one line, LF CR
    // ends two, and a final terminator adds no empty line.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The value after "<key>=": the line without the key's length plus one characters.
std::string ValueAfterKey(const std::string& line, std::string_view key) {
    // Example: "UserName=ann" with key "UserName" (8 characters) gives substr(9) = "ann"; a line
    // that is just "UserName" gives "".
    return line.size() > key.size() ? line.substr(key.size() + 1) : std::string();
}

// The host's message panel, nil without workspace or message list.
rtl::ComPtr<IMessageList> HostMessageList() {
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    // No workspace means no panel: the caller then adds nothing.
    if (!workspace)
        return nullptr;
    rtl::ComPtr<IMessageList> list;
    rtl::CheckResult(workspace->GetMessageList(list.put()));
    return list;
}

// A message about the file whose callback reopens it in the host. The callback's parameter text
// carries the file name; a name holding the text's separator would smuggle further parameters
// into the callback, so such a message goes without callback.
void AddLockMessage(std::string_view messageClass, std::string_view text, std::string_view fileName,
                    int32_t imageIndex) {
    const rtl::ComPtr<IMessageList> list = HostMessageList();
    if (!list)
        return;
    // A '|' anywhere in the name drops both callback texts; the message itself is still added.
    const bool safeCallback = fileName.find('|') == std::string_view::npos;
    const std::string callbackProcess = safeCallback ? "TorvalBeskin:OpenObject" : "";
    const std::string callbackParameters = safeCallback ? "FileName=" + std::string(fileName) : "";
    rtl::CheckResult(list->AddMessage(rtl::Utf8ToUtf16(messageClass), rtl::Utf8ToUtf16(text),
                                      u"Veltrane Designer", rtl::Utf8ToUtf16(fileName),
                                      rtl::Utf8ToUtf16(callbackProcess), rtl::Utf8ToUtf16(callbackParameters),
                                      imageIndex, 0, 0, 0));
}

os::DWORD ShareModeOf(uint16_t mode) {
    // The share bits sit in 0x00F0; example: fmShareDenyWrite lets others read only, so
    // FILE_SHARE_READ.
    switch (mode & 0x00F0) {
    case rtl::fmShareDenyWrite:
        return os::FILE_SHARE_READ;
    case rtl::fmShareDenyRead:
        return os::FILE_SHARE_WRITE;
    case rtl::fmShareDenyNone:
        return os::FILE_SHARE_READ | os::FILE_SHARE_WRITE;
    default: // compatibility and exclusive
        return 0;
    }
}

os::DWORD AccessOf(uint16_t mode) {
    // The access bits sit in the low two bits; anything other than write or read-write opens for
    // reading.
    switch (mode & 0x0003) {
    case rtl::fmOpenWrite:
        return os::GENERIC_WRITE;
    case rtl::fmOpenReadWrite:
        return os::GENERIC_READ | os::GENERIC_WRITE;
    default:
        return os::GENERIC_READ;
    }
}

// Moves the temporary file over the target in one step. Across file systems a rename cannot do
// that, so the content is first copied to a new file in the target's folder, which is then
// renamed over the target. The temporary file goes only once the target holds its content.
bool MoveOverTarget(const std::string& tempFile, const std::string& targetFile) {
    if (os::MoveFileEx(tempFile.c_str(), targetFile.c_str(), os::MOVEFILE_REPLACE_EXISTING))
        return true;
    // Only a cross-device failure is worth the copy; any other error (target in use, no rights)
    // ends here with both files untouched.
    if (os::GetLastError() != static_cast<os::DWORD>(os::ERROR_NOT_SAME_DEVICE))
        return false;
    const std::string folder = rtl::ExtractFilePath(targetFile);
    char sibling[os::MAX_PATH * 4] = {};
    // GetTempFileName creates an empty uniquely named file in the target's folder, so the final
    // rename stays on one file system; an empty folder part means the current directory.
    if (os::GetTempFileName(folder.empty() ? "." : folder.c_str(), "Rep", 0, sibling) == 0)
        return false;
    // bFailIfExists is FALSE because the sibling already exists as the empty file made above.
    if (!os::CopyFile(tempFile.c_str(), sibling, os::FALSE) ||
        !os::MoveFileEx(sibling, targetFile.c_str(), os::MOVEFILE_REPLACE_EXISTING)) {
        os::DeleteFile(sibling);
        return false;
    }
    // Reached only after the target holds the content, so the saved data exists in at least one
    // place throughout.
    os::DeleteFile(tempFile.c_str());
    return true;
}

} // namespace

std::string GetLockFileName(std::string_view fileName) {
    // The folder part keeps its trailing separator, so the lock file lies beside the file.
    return rtl::ExtractFilePath(fileName) + "~$" + rtl::ExtractFileName(fileName) + "_loc";
}

os::HANDLE CreateLockFile(std::string_view fileName) {
    const std::string lockName = GetLockFileName(fileName);
    os::HANDLE file = CreateLockFileExclusively(lockName, fileName);
    // Either the lock was taken or no lock file exists, so the failure is not caused by a foreign
    // lock and is not retried.
    if (file != os::INVALID_HANDLE_VALUE || !rtl::FileExists(lockName))
        return file;
    // A lock file nobody holds (its owner ended without clearing it) is replaced; a held one
    // is not, and then this process gets no lock.
    DeleteStaleLockFile(fileName);
    // Fails again when the lock file is held by a live owner, since DeleteStaleLockFile leaves it.
    return CreateLockFileExclusively(lockName, fileName);
}

os::HANDLE ReleaseLockFile(std::string_view fileName, os::HANDLE handle) {
    // Closing comes first, since the lock file cannot be deleted while this handle keeps it
    // unshared for deletion.
    if (handle != os::INVALID_HANDLE_VALUE)
        os::CloseHandle(handle);
    const std::string lockName = GetLockFileName(fileName);
    if (rtl::FileExists(lockName))
        os::DeleteFile(lockName.c_str());
    return os::INVALID_HANDLE_VALUE;
}

bool ReadLockFile(std::string_view fileName, TFileOwnershipDetails& details) {
    // Cleared first so values from a previous call never leak into the result.
    details = TFileOwnershipDetails();
    const std::string lockName = GetLockFileName(fileName);
    if (!rtl::FileExists(lockName))
        return false;
    for (const std::string& line : SplitLines(ReadLockFileBytes(lockName))) {
        if (StartsWith(line, kComputerNameKey))
            details.ComputerName = ValueAfterKey(line, kComputerNameKey);
        else if (StartsWith(line, kUserNameKey))
            details.UserName = ValueAfterKey(line, kUserNameKey);
        else if (StartsWith(line, kProcessIdKey))
            details.ProcessID = ValueAfterKey(line, kProcessIdKey);
    }
    return !details.ComputerName.empty() && !details.UserName.empty() && !details.ProcessID.empty();
}

bool IsLockedByOther(std::string_view fileName, std::string& computer, std::string& user) {
    computer.clear();
    user.clear();
    try {
        TFileOwnershipDetails owner;
        if (!ReadLockFile(fileName, owner))
            return false;
        computer = owner.ComputerName;
        user = owner.UserName;
        // Foreign unless computer, user and process id all match; example: same computer and user
        // but another process id gives true.
        return !(SameTextAscii(owner.ComputerName, GetComputerNameText()) &&
                 SameTextAscii(owner.UserName, GetUserNameText()) &&
                 SameTextAscii(owner.ProcessID, rtl::UIntToStr(os::GetCurrentProcessId())));
    } catch (const std::exception&) {
        // A lock file that cannot be read is somebody's.
        return true;
    }
}

bool IsLockHeldByOther(std::string_view fileName, std::string& computer, std::string& user) {
    // Clearing first means a lock left by an ended process is not reported as foreign.
    DeleteStaleLockFile(fileName);
    return IsLockedByOther(fileName, computer, user);
}

void ReportLockedFile(std::string_view fileName, std::string_view computer, std::string_view user,
                      int32_t mode) {
    const std::string name = rtl::ExtractFileName(fileName);
    // Any mode other than the panel and the warning box reports nothing.
    if (mode == kLockReportMessagePanel) {
        const std::string text = name + " is used by " + std::string(user) + " on " + std::string(computer) +
                                 ". You will not be able to save your changes.";
        AddLockMessage("[Locked File]", text, fileName, kLockedFileImageIndex);
    } else if (mode == kLockReportWarningBox) {
        ShowWarningMessage(name + " is used and locked by " + std::string(user) + " on " +
                           std::string(computer) + ".\nYou will not be able to save your changes.");
    }
}

void ReportUnlockedFile(std::string_view fileName, std::string_view computer, std::string_view user) {
    const std::string text = rtl::ExtractFileName(fileName) + " is available for " + std::string(user) +
                             " on " + std::string(computer) + ". You will be able to save your changes.";
    AddLockMessage("[Unlocked File]", text, fileName, kUnlockedFileImageIndex);
}

bool CanOpenForWriting(std::string_view fileName) {
    const std::string name(fileName);
    if (!rtl::FileExists(name))
        return false;
    // With only fmOpenReadWrite, ShareModeOf takes its default branch and asks for exclusive
    // access, so the open fails while any other handle is open.
    const os::HANDLE file = OpenFileWithMode(name, rtl::fmOpenReadWrite);
    if (file == os::INVALID_HANDLE_VALUE)
        return false;
    os::CloseHandle(file);
    return true;
}

void DeleteStaleLockFile(std::string_view fileName) {
    const std::string lockName = GetLockFileName(fileName);
    // A live holder keeps read sharing only, so a read-write open fails and its lock file stays.
    if (CanOpenForWriting(lockName))
        os::DeleteFile(lockName.c_str());
}

bool ReplaceFileFromTemp(std::string_view tempFile, std::string_view targetFile) {
    // Same file under two spellings: nothing to move.
    if (SameTextAscii(tempFile, targetFile))
        return true;
    const std::string temp(tempFile);
    const std::string target(targetFile);
    std::string computer;
    std::string user;
    // A stale lock of the target is deleted inside this check, so the save can go ahead.
    if (IsLockHeldByOther(target, computer, user)) {
        // The temporary file is all there is of what was saved: it stays.
        ReportLockedFile(target, computer, user, kLockReportMessagePanel);
        return false;
    }

    // Without a client or without a document for the path, no handle needs to be released.
    rtl::ComPtr<IServerDocument> document;
    if (const rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetDocumentByPath(rtl::Utf8ToUtf16(target), document.put()));
    if (document)
        rtl::CheckResult(document->CloseFileHandle());
    // Reopens the document's handle on every way out of this function, including exceptions raised
    // after the close.
    rtl::TScopeExit reopened([&document] {
        if (document)
            rtl::CheckResult(document->ReopenFileHandle());
    });
    // A missing temporary file yields true with the target unchanged.
    return !rtl::FileExists(temp) || MoveOverTarget(temp, target);
}

os::HANDLE OpenFileWithMode(const std::string& fileName, uint16_t mode) {
    // OPEN_EXISTING never creates the file.
    return os::CreateFile(fileName.c_str(), AccessOf(mode), ShareModeOf(mode), nullptr, os::OPEN_EXISTING,
                          os::FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace gorvik
