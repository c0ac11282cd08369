// Windows, classes, the message queue and the timers of a context. The lock is never held while
// a window procedure runs.
#pragma once

#include "os/Messages.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace os {

struct TWindowClass {
    std::string Name;
    ATOM Atom = 0;
    WNDCLASS Info; // lpszClassName not kept
    int WindowCount = 0;
};

struct TWindowRecord {
    HWND Handle = nullptr;
    std::string ClassKey; // upper-case class name
    WNDPROC Proc = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND Parent = nullptr;
    LONG_PTR Id = 0;
    HINSTANCE Instance = nullptr;
    LONG_PTR UserData = 0;
    std::vector<unsigned char> Extra;
    std::string Text;
    RECT Bounds;
    RECT Update;
    bool HasUpdate = false;
    bool Destroying = false;
    std::shared_ptr<TWindowHandler> Handler; // of a utility window
};

struct TTimer {
    HWND Window = nullptr;
    UINT_PTR Id = 0;
    UINT Elapse = 0;
    TIMERPROC Proc = nullptr;
    ULONGLONG Due = 0;
    unsigned long long Order = 0;
};

// A message sent from another thread, waiting for the GUI thread.
struct TSentMessage {
    HWND Window = nullptr;
    UINT Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
    bool Done = false;
};

struct TWindowState {
    std::mutex Lock;
    std::condition_variable Arrived; // posts, quit, sent messages, invalidation, timers, clock
    std::map<std::string, TWindowClass> Classes;
    ATOM NextAtom = 0xC000;
    std::map<uintptr_t, TWindowRecord> Windows;
    uintptr_t NextWindow = 0x20000;
    std::deque<MSG> Posted;
    bool QuitPosted = false;
    int QuitCode = 0;
    std::vector<TTimer> Timers;
    UINT_PTR NextThreadTimerId = 0x7FF0;
    unsigned long long NextTimerOrder = 1;
    std::deque<std::shared_ptr<TSentMessage>> Sent;
    unsigned long long Sequence = 0; // counts arrivals, for WaitMessage
    unsigned long long SeenSequence = 0;
    std::thread::id GuiThread;
    DWORD GuiThreadId = 0;
    bool HasGuiThread = false;
    bool UtilityClassRegistered = false;
};

// With the lock held: makes the calling thread the GUI thread when there is none yet, and tells
// whether the calling thread is the GUI thread.
bool ClaimGuiThread(TWindowState& windows);

// Calls the window procedure directly (no lock may be held); 0 for a window that is gone.
LRESULT CallProcOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace os
