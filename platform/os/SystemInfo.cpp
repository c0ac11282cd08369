// Machine and session facts and the key state, as the current context holds them.
#include "os/SystemInfo.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"

#include <cstring>

namespace os {

namespace {

BOOL CopyName(const std::string& name, char* buffer, DWORD* size, bool countZero, DWORD tooSmallError) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD needed = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(tooSmallError);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), needed);
    *size = countZero ? needed : needed - 1;
    return TRUE;
}

SHORT KeyState(int virtualKey) {
    return CurrentContext().IsKeyDown(virtualKey) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

} // namespace

BOOL GetComputerName(char* buffer, DWORD* size) {
    return CopyName(Ctx().FactsCopy().ComputerName, buffer, size, false, ERROR_BUFFER_OVERFLOW);
}

BOOL GetUserName(char* buffer, DWORD* size) {
    return CopyName(Ctx().FactsCopy().UserName, buffer, size, true, ERROR_INSUFFICIENT_BUFFER);
}

DWORD GetCurrentProcessId() { return Ctx().FactsCopy().ProcessId; }

LCID GetSystemDefaultLCID() { return Ctx().FactsCopy().LocaleId; }
LCID GetUserDefaultLCID() { return Ctx().FactsCopy().LocaleId; }
LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(GetSystemDefaultLCID() & 0xFFFF); }
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF); }

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const TSystemFacts facts = Ctx().FactsCopy();
    info->dwMajorVersion = facts.MajorVersion;
    info->dwMinorVersion = facts.MinorVersion;
    info->dwBuildNumber = facts.BuildNumber;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

DWORD GetVersion() {
    const TSystemFacts facts = Ctx().FactsCopy();
    return (facts.MajorVersion & 0xFF) | ((facts.MinorVersion & 0xFF) << 8) | ((facts.BuildNumber & 0xFFFF) << 16);
}

// The state as of the last message read from the queue; the low bit is the key's toggle.
SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const BYTE state = windows.Input.Keys[static_cast<size_t>(virtualKey)];
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) { return KeyState(virtualKey); }

} // namespace os
