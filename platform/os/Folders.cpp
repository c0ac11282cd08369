// The temporary folder, temporary file names and the special folders of the context.
#include "os/Files.h"

#include "os/Clock.h"
#include "os/Context_Internal.h"
#include "os/HexDigits.h"
#include "os/LastError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace os {

namespace {

// With this flag, a folder that is not created is returned without checking that it exists.
constexpr int CSIDL_FLAG_DONT_VERIFY = 0x4000;

bool IsFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    if (IsFolder(folder))
        return true;
    // The search starts one before the last character, so a trailing '/' is ignored. For example
    // "/a/b/" finds the slash at 2, makes "/a" and then "/a/b/". A slash at 0 is the root and is
    // not recursed into.
    const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash)))
        return false;
    // EEXIST is accepted when the path is a folder, for example one made by another process
    // meanwhile.
    return mkdir(folder.c_str(), 0777) == 0 || (errno == EEXIST && IsFolder(folder));
}

// The target buffer holds MAX_PATH characters, so the text plus its terminating zero must fit.
bool CopyOut(const std::string& text, char* buffer) {
    if (text.size() >= MAX_PATH) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

DWORD GetTempPath(DWORD bufferLength, char* buffer) {
    const std::string folder = Ctx().SettingsCopy().TempFolder;
    // For example, "/tmp/" with bufferLength 5 returns 6 and leaves the buffer untouched.
    if (!buffer || bufferLength <= folder.size())
        return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileName(const char* pathName, const char* prefix, UINT unique, char* tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = pathName;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string start = folder + std::string(prefix ? prefix : "").substr(0, 3);
    if (unique != 0) {
        // Only the low 16 bits are used. The name is formed without checking the folder or the
        // file.
        unique &= 0xFFFF;
        return CopyOut(start + HexDigits(unique) + ".tmp", tempFileName) ? unique : 0;
    }
    if (!IsFolder(folder)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    // The start comes from the clock's low 16 bits, with 0 mapped to 1, because 0 is the failure
    // value.
    const UINT first = (GetTickCount() & 0xFFFF) == 0 ? 1 : (GetTickCount() & 0xFFFF);
    for (UINT i = 0; i < 0xFFFF; ++i) {
        // Numbers cycle through 1..0xFFFF from `first`: with first 0xFFFF, step 0 gives 0xFFFF and
        // step 1 wraps to 1.
        const UINT number = (first - 1 + i) % 0xFFFF + 1;
        const std::string name = start + HexDigits(number) + ".tmp";
        // O_EXCL makes creating the file and claiming the number one step. EEXIST moves on to the
        // next number; any other error stops.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            if (!CopyOut(name, tempFileName)) {
                // The name did not fit the buffer, so the file just created is removed again.
                unlink(name.c_str());
                return 0;
            }
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(ErrorFromErrno(errno));
            return 0;
        }
    }
    // Every one of the 65535 numbers is taken.
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

HRESULT SHGetFolderPath(HWND, int folder, HANDLE, DWORD, char* path) {
    if (!path)
        return E_INVALIDARG;
    // Emptied first, so every later failure leaves an empty path.
    path[0] = '\0';
    // Only the low byte selects the folder; the CSIDL_FLAG_ bits sit above it.
    const int number = folder & 0xFF;
    const TOsSettings settings = Ctx().SettingsCopy();
    const auto it = settings.SpecialFolders.find(number);
    if (it == settings.SpecialFolders.end() || it->second.empty())
        return E_INVALIDARG;
    const std::string& found = it->second;
    // A user's own folders always exist; others are made only when asked to.
    const bool perUser = number == CSIDL_APPDATA || number == CSIDL_LOCAL_APPDATA;
    if ((folder & CSIDL_FLAG_CREATE) || perUser) {
        if (!MakeFolders(found))
            return E_FAIL;
    } else if (!(folder & CSIDL_FLAG_DONT_VERIFY) && !IsFolder(found)) {
        return E_FAIL;
    }
    return CopyOut(found, path) ? S_OK : E_FAIL;
}

BOOL SHGetSpecialFolderPath(HWND owner, char* path, int folder, BOOL create) {
    return SHGetFolderPath(owner, folder | (create ? CSIDL_FLAG_CREATE : 0), nullptr, 0, path) == S_OK ? TRUE
                                                                                                       : FALSE;
}

} // namespace os
