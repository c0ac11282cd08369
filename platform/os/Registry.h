// The registry: HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT with keys, sub-keys and
// typed values. Each hive is a file under the context's registry root, re-read when another
// process changed it and rewritten whole (temporary file and rename) on every change.
// Key names and value names compare ignoring ASCII letter case and keep the case they were
// created with. The calls return ERROR_SUCCESS or an error code, as the system's code expects.
#pragma once

#include "os/WinBase.h"

#include <functional>
#include <string>

namespace os {

using PHKEY = HKEY*;

// The predefined root keys.
inline const HKEY HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(uintptr_t{0x80000000});
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t{0x80000001});
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(uintptr_t{0x80000002});

// Access rights of an opened key.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM STANDARD_RIGHTS_READ = 0x00020000;
constexpr REGSAM KEY_READ = 0x00020019;
constexpr REGSAM KEY_WRITE = 0x00020006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key below `key`; `subKey` is a path of names separated by backslashes (empty
// opens `key` again). ERROR_FILE_NOT_FOUND when a key of the path is missing.
LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating the missing keys of the path; `disposition` (may be null) tells which.
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options,
                    REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
// Reads a value (null or empty name: the key's default value). With `data` null only the type and
// the size are reported; a buffer too small gives ERROR_MORE_DATA with the size needed.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
// Stores a value as the given bytes (text values include their terminating zero).
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes a key that has no sub-keys (ERROR_ACCESS_DENIED while it has some).
LONG RegDeleteKey(HKEY key, const char* subKey);
// Deletes a key with everything below it (null or empty `subKey`: everything below `key`).
LONG RegDeleteTree(HKEY key, const char* subKey);
// Enumerates sub-keys and values in name order; ERROR_NO_MORE_ITEMS past the last one.
// `nameSize` is in characters, without the terminating zero on return.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved, char* keyClass,
                  DWORD* classSize, void* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize);
// Counts and maximum lengths of the key's sub-keys and values; any out-parameter may be null.
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values,
                     DWORD* maxValueNameLength, DWORD* maxValueLength, DWORD* securityDescriptorSize,
                     void* lastWriteTime);
// Changes are written at once; flushing has nothing left to do.
LONG RegFlushKey(HKEY key);

// A hive file that cannot be read as a hive (a folder in its place too) is set aside under a new
// name beside it and a new, empty hive is started; the report says so once, naming both files. By
// default it is written to the standard error; nullptr restores that.
using TRegistrySetAsideReport = std::function<void(const std::string& file, const std::string& keptAs)>;
void SetRegistrySetAsideReport(TRegistrySetAsideReport report);

// Why the calling thread's last registry call (or batch's end) failed at a hive's file or folder,
// for the user: what happened and where, e.g. "The registry file \"<file>\" cannot be written:
// the disk holding \"<folder>\" is full." Empty when that call did not fail at a file or folder
// (it succeeded, or refused for another reason, a bad key path or handle among them). Closing a
// key, which never reaches a hive, leaves it as it was, so that it may be asked after the close.
std::string GetRegistryFileError();

} // namespace os
