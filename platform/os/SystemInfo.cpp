// Machine and session facts and the key state, as the current context holds them.
#include "os/SystemInfo.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Sync.h"

#include <cstring>
#include <memory>

namespace os {

namespace {

// The name getters share this function. A null buffer, or one smaller than the name plus its zero,
// gets the needed size and `tooSmallError`. Example with the name "host": the needed size is 5. A
// *size of 3 fails and is set to 5. A *size of 8 copies five bytes and is set to 4, or to 5 when
// countZero is true.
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

// A token of the current process, with the access it was opened for.
class TTokenObject : public TKernelObject {
public:
    // GetTokenInformation checks this access and requires TOKEN_QUERY.
    explicit TTokenObject(DWORD access) : Access(access) {}
    const DWORD Access;
};

// Gives the state the context reports at call time, unlike GetKeyState, which reads the state kept
// with the message queue. Only the high bit is ever set, never the toggle bit.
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
// The language id is the low word of the locale id, for the system and the user alike.
LANGID GetSystemDefaultLangID() { return static_cast<LANGID>(GetSystemDefaultLCID() & 0xFFFF); }
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF); }

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // A single copy, so every field comes from the same snapshot of the facts.
    const TSystemFacts facts = Ctx().FactsCopy();
    info->dwMajorVersion = facts.MajorVersion;
    info->dwMinorVersion = facts.MinorVersion;
    info->dwBuildNumber = facts.BuildNumber;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // There is no service pack text, so the string is left empty.
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

DWORD GetVersion() {
    const TSystemFacts facts = Ctx().FactsCopy();
    // Example: major 5, minor 1 and build 300 (0x12C) pack to 0x012C0105. Bits above each field's
    // width are dropped.
    return (facts.MajorVersion & 0xFF) | ((facts.MinorVersion & 0xFF) << 8) | ((facts.BuildNumber & 0xFFFF) << 16);
}

BOOL OpenProcessToken(HANDLE process, DWORD desiredAccess, HANDLE* token) {
    if (!token) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *token = nullptr;
    // `token` is already null here, so a caller sees null after this failure too.
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *token = Ctx().Handles.Add(std::make_shared<TTokenObject>(desiredAccess));
    return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, void* information,
                         DWORD informationLength, DWORD* returnLength) {
    const auto object = Ctx().Handles.FindAs<TTokenObject>(token);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Access is checked before the class, so a token opened without TOKEN_QUERY gets
    // ERROR_ACCESS_DENIED whatever is asked.
    if (!(object->Access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const DWORD elevation = Ctx().FactsCopy().TokenElevationType;
    // TokenElevationType is the only class known, and only when the facts hold a nonzero elevation
    // type. A null returnLength also fails here.
    if (informationClass != TokenElevationType || elevation == 0 || !returnLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *returnLength = sizeof(DWORD);
    // returnLength is already set, so a caller with a null or short buffer learns that
    // sizeof(DWORD) bytes are needed.
    if (!information || informationLength < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(information, &elevation, sizeof elevation);
    return TRUE;
}

// The state as of the last message read from the queue; the low bit is the key's toggle.
SHORT GetKeyState(int virtualKey) {
    // Codes outside 0..255 have no entry and read as up.
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const BYTE state = windows.Input.Keys[static_cast<size_t>(virtualKey)];
    // Bit 0x80 of the stored byte becomes the sign bit and bit 0x01 the toggle: 0x81 gives 0x8001,
    // down and toggled.
    return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey) { return KeyState(virtualKey); }

} // namespace os
