// Time as the operating system gives it: milliseconds since start, the wall clock and sleeping.
// All of it follows the current context's clock, which tests may replace by a test clock.
#pragma once

#include "os/WinBase.h"

namespace os {

struct SYSTEMTIME {
    WORD wYear = 0;
    WORD wMonth = 0;
    WORD wDayOfWeek = 0; // 0 = Sunday
    WORD wDay = 0;
    WORD wHour = 0;
    WORD wMinute = 0;
    WORD wSecond = 0;
    WORD wMilliseconds = 0;
};

// Milliseconds since the system started (wraps after 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The local and the universal date and time.
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
// Suspends the calling thread; 0 yields the rest of its time slice.
void Sleep(DWORD milliseconds);

} // namespace os
