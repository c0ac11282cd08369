// Files with access and share modes, the temporary folder and temporary file names, and the
// special folders. Share modes hold across processes: an open records what it does and what it
// denies with open-file-description locks on the file, and every later open, delete or move of
// the file checks them, in this process and in others.
#pragma once

#include "os/WinBase.h"

namespace os {

// Access rights.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD DELETE = 0x00010000;
constexpr DWORD FILE_READ_DATA = 0x0001;
constexpr DWORD FILE_WRITE_DATA = 0x0002;
constexpr DWORD FILE_APPEND_DATA = 0x0004;

// What other opens may do while this one is open.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;

// Opens or creates a file. INVALID_HANDLE_VALUE on failure, with GetLastError telling why:
// ERROR_SHARING_VIOLATION when an open of the file conflicts (its access denied by another open,
// or another open's access denied by this one), ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS (CREATE_NEW), ERROR_ACCESS_DENIED (also for a folder). CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS. A refused open changes nothing.
HANDLE CreateFile(const char* fileName, DWORD desiredAccess, DWORD shareMode, const SECURITY_ATTRIBUTES* security,
                  DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped);
BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
BOOL SetFilePointerEx(HANDLE file, LONGLONG distance, LONGLONG* newPosition, DWORD moveMethod);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LONGLONG* size);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);

// Deletes a file; ERROR_SHARING_VIOLATION while an open of it does not share deleting.
BOOL DeleteFile(const char* fileName);
// Moves a file; the source, and a target that is replaced, must not be open without delete sharing.
BOOL MoveFileEx(const char* existingName, const char* newName, DWORD flags);
BOOL MoveFile(const char* existingName, const char* newName);
// Copies a file through share-checked opens of both files.
BOOL CopyFile(const char* existingName, const char* newName, BOOL failIfExists);

// The temporary folder with its trailing delimiter. Returns its length, or the size needed
// (terminating zero included) when the buffer is too small.
DWORD GetTempPath(DWORD bufferLength, char* buffer);
// "<path>/<up to 3 characters of prefix><hexadecimal number>.tmp". With `unique` 0 a number is
// chosen for which the file does not exist yet and the empty file is created; otherwise the name
// is only formed. `tempFileName` receives at least MAX_PATH characters. Returns the number, 0 on
// failure (ERROR_DIRECTORY when the path is not a folder).
UINT GetTempFileName(const char* pathName, const char* prefix, UINT unique, char* tempFileName);

// Special folders by number.
constexpr int CSIDL_APPDATA = 0x001A;           // per-user application data
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;     // per-user local application data
constexpr int CSIDL_COMMON_APPDATA = 0x0023;    // application data of all users
constexpr int CSIDL_COMMON_TEMPLATES = 0x002D;  // templates of all users
constexpr int CSIDL_FLAG_CREATE = 0x8000;
// The folder of the number (MAX_PATH buffer), created when asked to; E_INVALIDARG for a number
// without a folder, E_FAIL when it cannot be created.
HRESULT SHGetFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, char* path);
BOOL SHGetSpecialFolderPath(HWND owner, char* path, int folder, BOOL create);

// A version resource: shared objects carry none, so the size is 0 for an existing file
// (ERROR_RESOURCE_TYPE_NOT_FOUND) and for a missing one (ERROR_FILE_NOT_FOUND).
DWORD GetFileVersionInfoSize(const char* fileName, DWORD* handle);

} // namespace os
