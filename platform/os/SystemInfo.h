// Facts about the machine and the session: computer and user name, process, locale, operating
// system version and the state of the modifier keys. All come from the current context, where
// tests inject them.
#pragma once

#include "os/WinBase.h"

namespace os {

// Copies the name; on entry `size` is the buffer size in characters. Success: `size` is the
// length without the terminating zero. Too small: FALSE, ERROR_BUFFER_OVERFLOW and `size` the
// size needed with the terminating zero.
BOOL GetComputerName(char* buffer, DWORD* size);
// As GetComputerName, but on success `size` counts the terminating zero, and a buffer too small
// reports ERROR_INSUFFICIENT_BUFFER.
BOOL GetUserName(char* buffer, DWORD* size);
DWORD GetCurrentProcessId();

LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultLangID();

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    char szCSDVersion[128] = {};
};
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
BOOL GetVersionEx(OSVERSIONINFO* info);
// Low byte the major version, next byte the minor version, high word the build number.
DWORD GetVersion();

// The process's access token. Only the current process's token opens (ERROR_INVALID_HANDLE for
// another process); the handle is closed with CloseHandle.
constexpr DWORD TOKEN_QUERY = 0x0008;
BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token);

enum TOKEN_INFORMATION_CLASS : DWORD { TokenElevationType = 18 };
enum TOKEN_ELEVATION_TYPE : DWORD {
    TokenElevationTypeDefault = 1,
    TokenElevationTypeFull = 2,
    TokenElevationTypeLimited = 3,
};
// Copies one fact of the token into `information` and sets `returnLength` to its size. Fails with
// ERROR_INVALID_HANDLE for a handle that is no token, ERROR_ACCESS_DENIED for a token not opened
// for query, ERROR_INVALID_PARAMETER for a class the system does not know (the elevation type on
// a system without elevation), ERROR_INSUFFICIENT_BUFFER (with the size needed) for a short buffer.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD informationLength, DWORD* returnLength);

// Virtual-key codes of the keys the system asks about.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12; // Alt
constexpr int VK_ESCAPE = 0x1B;
// Negative (high bit set) while the key is down.
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);

} // namespace os
