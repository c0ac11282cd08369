// Further basic types of the operating system and the codes its calls report: last-error values,
// wait results and the sizes the system's code assumes.
#pragma once

#include "os/WinTypes.h"

#include <cstdint>

namespace os {

using SHORT = int16_t;
using LANGID = WORD;
using LCID = DWORD;
using REGSAM = DWORD;
using HRESULT = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using ULONG_PTR = uintptr_t;

// A path buffer's size in characters, counting the terminating null.
constexpr DWORD MAX_PATH = 260;
// As a timeout it means waiting without limit; it has the same bit pattern as `WAIT_FAILED`, so
// which one is meant depends on whether the value is passed in or returned.
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Results of the wait functions.
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
// Like `WAIT_OBJECT_0`, the index of the object in a multi-object wait is added to it.
constexpr DWORD WAIT_ABANDONED = 0x00000080;
constexpr DWORD WAIT_ABANDONED_0 = WAIT_ABANDONED;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// The largest number of handles one wait call accepts, so object results run from `WAIT_OBJECT_0`
// to `WAIT_OBJECT_0` + 63.
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Last-error codes (GetLastError) and the status codes of the registry calls.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_DATA = 13;
constexpr LONG ERROR_NOT_SAME_DEVICE = 17;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_NOT_SUPPORTED = 50;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_INVALID_NAME = 123;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_NEGATIVE_SEEK = 131;
constexpr LONG ERROR_DIR_NOT_EMPTY = 145;
constexpr LONG ERROR_BAD_PATHNAME = 161;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_BAD_EXE_FORMAT = 193;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
// The caller's buffer was too small for the data; asking again with a larger buffer can succeed.
constexpr LONG ERROR_MORE_DATA = 234;
// An enumeration has run past its last item; this is the normal end of an index loop, not a
// failure.
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_DIRECTORY = 267;
constexpr LONG ERROR_NOT_OWNER = 288;
constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
constexpr LONG ERROR_KEY_DELETED = 1018;
constexpr LONG ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr LONG ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr LONG ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr LONG ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr LONG ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr LONG ERROR_INVALID_INDEX = 1413;
constexpr LONG ERROR_INVALID_THREAD_ID = 1444;
constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// An `HRESULT` fails when negative (high bit set). `S_FALSE` also succeeds, so testing `== S_OK`
// and testing `>= 0` treat it differently.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The cast turns the unsigned pattern into a negative value, which marks the code as a failure.
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

struct SECURITY_ATTRIBUTES {
    // The length is preset to the structure's size. By default no security descriptor is given and
    // handles are not inherited.
    DWORD nLength = sizeof(SECURITY_ATTRIBUTES);
    void* lpSecurityDescriptor = nullptr;
    BOOL bInheritHandle = FALSE;
};

} // namespace os
