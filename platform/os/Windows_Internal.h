// Windows, classes, the message queue, the timers, the screen and the input of a context. The lock
// is never held while a window procedure or hook runs; functions marked "lock held" expect it.
#pragma once

#include "os/Hooks.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/gdi/Region.h"
#include "os/gdi/Surface.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
    // The window above in the tree: the desktop for a top-level window, nullptr for a message-only
    // window and the desktop itself.
    HWND TreeParent = nullptr;
    // The parent of a child window; nullptr for top-level and message-only windows (readers outside
    // the window core look here).
    HWND Parent = nullptr;
    HWND Owner = nullptr;
    bool MessageOnly = false;
    std::vector<HWND> Children; // top of the z-order first
    LONG_PTR Id = 0;
    HINSTANCE Instance = nullptr;
    LONG_PTR UserData = 0;
    std::vector<unsigned char> Extra;
    std::string Text;
    RECT Bounds;  // window rectangle in the parent's client coordinates
    RECT Client;  // client rectangle in window coordinates
    std::shared_ptr<const gdi::TRegion> Shape; // window region, window coordinates
    gdi::TRegion Update;                       // window coordinates, frame included
    bool Erase = false;
    bool InternalPaint = false;
    bool NcActive = false; // the frame is drawn active
    bool SizeMoveSent = false; // WM_SIZE and WM_MOVE went out once
    RECT NormalBounds;         // where a minimised or maximised window is restored to
    bool HasNormalBounds = false;
    HWND LastActivePopup = nullptr;
    // The windows this one owns, by handle; and those whose last active popup it became. Kept so
    // that a window's destruction finds them without walking every window.
    std::vector<HWND> Owned;
    std::vector<HWND> ActivePopupOf;
    bool Destroying = false;
    std::shared_ptr<TWindowHandler> Handler; // of a utility window
    // The client area's origin on the screen, as worked out when the windows' geometry count was
    // OriginAt (0: never); a window's origin is asked for far more often than any window moves.
    mutable POINT Origin{};
    mutable unsigned long long OriginAt = 0;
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

// ---- Screen ---------------------------------------------------------------------------------------

struct TScreenState {
    std::vector<screen::TMonitor> Monitors;
    RECT Virtual;
    std::shared_ptr<gdi::TSurface> Surface; // the virtual screen's pixels
    std::map<int, int> MetricOverrides;
    NONCLIENTMETRICSW NonClient;
    unsigned long long Generation = 0;
    bool Ready = false;
    // Pixels on their way while windows move (lock held); kept between moves.
    std::vector<uint32_t> CarryScratch;
};

// A device context handed out for a window (or the screen); kept so that it follows the window.
struct TWindowDC {
    HWND Window = nullptr; // nullptr: the screen
    bool Orphaned = false; // its window is gone
    DWORD Flags = 0;
    std::shared_ptr<const gdi::TRegion> Intersect; // screen coordinates
    std::shared_ptr<const gdi::TRegion> Exclude;   // screen coordinates
};

// Pixels under a CS_SAVEBITS window, put back when it hides unless something painted below.
struct TSavedBits {
    HWND Window = nullptr; // the window that saved them
    RECT Area;             // screen coordinates
    std::shared_ptr<gdi::TSurface> Pixels;
    bool Valid = true;
};

// ---- Input ----------------------------------------------------------------------------------------

// Modifier state kept with each raw event: the MK_ flags of mouse messages, and Alt.
constexpr WORD kMouseKeys = 0x00FF;
constexpr WORD kCtrlDown = 0x0008; // MK_CONTROL
constexpr WORD kAltDown = 0x1000;

struct TRawInput {
    enum class EKind : uint8_t { Move, Button, Wheel, Key, Character };
    EKind Kind = EKind::Move;
    POINT Point;
    input::EButton Button = input::EButton::Left;
    bool Down = false;
    int Delta = 0;
    int Key = 0;
    char16_t Character = 0;
    DWORD Time = 0;
    WORD Modifiers = 0;
    bool WasDown = false; // the key was down before this event
};

// The input event at the head of the queue turned into a message for its window.
struct TInputMessage {
    MSG Msg;
    bool Mouse = false;
    UINT HitTest = 0;
    bool Eaten = false;      // mouse activation ate it
    bool Dropped = false;    // nobody takes it
    std::optional<TRawInput> Raw;
};

struct TCaret {
    HWND Window = nullptr;
    int Width = 0;
    int Height = 0;
    std::shared_ptr<gdi::TSurface> Shape; // a monochrome or colour bitmap, or null: solid
    POINT Position;
    int HideCount = 1;
    int PaintHidden = 0; // hidden by BeginPaint, shown again by EndPaint
    bool Drawn = false;
    ULONGLONG NextBlink = 0;
};

struct TImeState {
    bool Installed = false;
    std::u16string Composition;
    std::u16string Result;
    std::map<HWND, input::TImeSettings> Settings;
};

struct TTracking {
    HWND Window = nullptr;
    DWORD Flags = 0;
    DWORD HoverTime = 400;
    bool HoverArmed = false;
    ULONGLONG HoverDeadline = 0;
    RECT HoverRect;
};

struct TLastClick {
    HWND Window = nullptr;
    UINT Button = 0; // the client button-down message
    bool NonClient = false;
    DWORD Time = 0;
    POINT Point; // screen
    bool Valid = false;
};

struct TInputState {
    std::deque<TRawInput> Raw;
    std::optional<TInputMessage> Pending;
    POINT Pointer;
    std::array<BYTE, 256> Keys{}; // as GetKeyState reads them: 0x80 down, 0x01 toggled
    std::array<bool, 256> Device{}; // the keys and buttons as the last event injected left them
    std::array<bool, 256> Toggled{};
    TLastClick LastClick;
    TTracking Tracking;
    HWND MouseWindow = nullptr; // the window the last mouse message went to
    bool MouseInClient = false;
    HCURSOR Cursor = nullptr;
    int CursorCount = 0;
    TCaret Caret;
    UINT CaretBlinkTime = 530;
    UINT DoubleClickTime = 500;
    bool AltAlone = false; // Alt is down and no other key went down since
    TImeState Ime;
    MSG LastRead;
};

struct TLoopSource {
    unsigned long long Id = 0;
    input::TIdleHandler Idle;
};

struct THook {
    HHOOK Handle = nullptr;
    int Kind = 0;
    HOOKPROC Proc = nullptr;
    bool Removed = false;
};

// ---- All of it --------------------------------------------------------------------------------------

struct TWindowState {
    std::mutex Lock;
    std::condition_variable Arrived; // posts, quit, sent messages, invalidation, timers, clock, input
    std::map<std::string, TWindowClass> Classes;
    ATOM NextAtom = 0xC000;
    std::map<uintptr_t, TWindowRecord> Windows;
    // Counts the changes of any window's place, size, frame or parent, and windows going.
    unsigned long long GeometryChanges = 1;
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

    HWND Desktop = nullptr;
    HWND Focus = nullptr;
    HWND Active = nullptr;
    HWND Capture = nullptr;
    bool ApplicationActive = false;
    TScreenState Screen;
    std::map<uintptr_t, TWindowDC> DCs;
    std::optional<TSavedBits> SavedBits;
    TInputState Input;
    std::vector<THook> Hooks; // in the order installed
    uintptr_t NextHook = 0x30000;
    int HookCallDepth = 0;
    // Counts what may give a window something to paint (an update region grown, an internal paint
    // asked for, a window shown or moved in the tree); a walk of every window that found nothing to
    // paint notes the count, and until it changes the next walk is spared.
    unsigned long long PaintChanges = 0;
    unsigned long long NothingToPaintAt = ~0ull;
    // Every window that may have something to paint (its update region grew, or it asked for an
    // internal paint); one painted or gone leaves at the next search. A search looks at these, and
    // walks the tree only to order several.
    std::set<HWND> MayNeedPaint;
    std::vector<TLoopSource> Sources;
    unsigned long long NextSourceId = 1;
};

// With the lock held: makes the calling thread the GUI thread when there is none yet, and tells
// whether the calling thread is the GUI thread.
bool ClaimGuiThread(TWindowState& windows);

// Calls the window procedure directly (no lock may be held); 0 for a window that is gone.
LRESULT CallProcOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Sends a message as SendMessage does on the GUI thread: the WH_CALLWNDPROC hooks, then the window
// procedure (no lock may be held).
LRESULT SendInternal(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline TWindowRecord* FindRecord(TWindowState& windows, HWND window) {
    const auto it = windows.Windows.find(reinterpret_cast<uintptr_t>(window));
    return it == windows.Windows.end() ? nullptr : &it->second;
}

// Notes an arrival for WaitMessage (lock held); the caller notifies `Arrived` after unlocking.
inline void NoteArrival(TWindowState& windows) { ++windows.Sequence; }

// Notes that a window may have something to paint now (lock held).
inline void NotePaintChange(TWindowState& windows) { ++windows.PaintChanges; }
// A window moved, was resized, changed its frame or parent, or went: the screen origins worked out
// before may be stale.
inline void NoteGeometryChange(TWindowState& windows) { ++windows.GeometryChanges; }

// ---- Window tree and geometry (windows/WindowTree.cpp; lock held) ----------------------------------

// The desktop window, made on first use.
HWND DesktopLocked(TWindowState& windows);
bool IsTopLevel(const TWindowState& windows, const TWindowRecord& record);
// The window and all its parents visible, up to the desktop.
bool IsShowing(TWindowState& windows, const TWindowRecord& record);
// Window and client rectangles in screen coordinates.
RECT ScreenWindowRect(TWindowState& windows, const TWindowRecord& record);
RECT ScreenClientRect(TWindowState& windows, const TWindowRecord& record);
POINT ScreenClientOrigin(TWindowState& windows, const TWindowRecord& record);
// The top-level window the record belongs to (itself when top-level).
TWindowRecord* TopLevelOf(TWindowState& windows, TWindowRecord* record);
bool IsDescendant(TWindowState& windows, HWND ancestor, HWND window);
void Unlink(TWindowState& windows, TWindowRecord& record);
// Makes `owner` the record's owner (nullptr for none), keeping the owner's list of owned windows.
void SetOwner(TWindowState& windows, TWindowRecord& record, HWND owner);
// Makes `popup` the owner's last active popup, keeping the popup's list of such owners.
void SetLastActivePopup(TWindowState& windows, TWindowRecord& owner, HWND popup);
// Links the window into its parent's z-order after `insertAfter` (HWND_TOP, HWND_BOTTOM, a sibling);
// top-most windows stay above the others.
void LinkAfter(TWindowState& windows, TWindowRecord& record, HWND insertAfter);
// The deepest showing window under a screen point, before hit testing: windows outside their region
// and disabled children (their parent takes the point) are passed over, and so are the windows in
// `skip` (those that answered HTTRANSPARENT) together with their children.
HWND WindowAtPoint(TWindowState& windows, POINT point, const std::vector<HWND>& skip = {});

// ---- Visibility and invalidation (windows/Visibility.cpp; lock held) ------------------------------

enum class EArea : uint8_t { Window, Client };
// What of the window a device context may draw on, in screen coordinates.
gdi::TRegion VisibleRegion(TWindowState& windows, const TWindowRecord& record, EArea area, bool clipChildren,
                           bool clipSiblings);
// Which window shows each pixel of `area` (screen coordinates): the desktop, then the windows.
std::map<HWND, gdi::TRegion> PixelOwners(TWindowState& windows, const RECT& area);
// Adds a region (screen coordinates) to the update region of the window and, by RDW rules, of its
// children and of transparent windows above; returns the windows touched.
void InvalidateLocked(TWindowState& windows, TWindowRecord& record, const gdi::TRegion& region, UINT flags,
                      std::vector<HWND>* touched = nullptr);
void ValidateLocked(TWindowState& windows, TWindowRecord& record, const gdi::TRegion& region, UINT flags);
// Paints the desktop's exposed parts at once in the desktop colour.
void PaintDesktopLocked(TWindowState& windows, const gdi::TRegion& region);
// Windows gained or lost pixels: `before` and `after` from PixelOwners over `area`; pixels whose
// owner changed are invalidated in their new owner, except those the moved windows (`moved`, by
// `delta`) carried along. The windows touched are added to `touched` for their synchronous paint.
void ExposeChanges(TWindowState& windows, const std::map<HWND, gdi::TRegion>& before,
                   const std::map<HWND, gdi::TRegion>& after, std::vector<HWND>* touched);
// Follows every window device context to its window's new place.
void RebindWindowDCs(TWindowState& windows);
void BindWindowDC(TWindowState& windows, HDC hdc, const TWindowDC& dc);
// Marks the screen as changed for presenters.
inline void ScreenChanged(TWindowState& windows) { ++windows.Screen.Generation; }

// ---- Screen (Screen.cpp; lock held) ---------------------------------------------------------------

// Makes the monitors and the surface when they do not exist yet.
void EnsureScreen(TWindowState& windows);
int MetricLocked(TWindowState& windows, int index);
// Screen coordinates to the surface's and back.
inline POINT ToSurface(const TScreenState& screen, POINT p) {
    return POINT{p.x - screen.Virtual.left, p.y - screen.Virtual.top};
}
// The union of the monitors in screen coordinates.
gdi::TRegion MonitorArea(const TScreenState& screen);
RECT WorkAreaNearest(TWindowState& windows, const RECT& rect);

// ---- Painting (Painting.cpp) ---------------------------------------------------------------------

// Sends WM_NCPAINT and WM_ERASEBKGND now to the windows whose frame or background is due (no lock).
void SyncPaint(const std::vector<HWND>& windows);
// The next window with something to paint, parents before children (lock held); nullptr if none.
HWND NextWindowToPaint(TWindowState& windows, HWND filter);

// ---- Input (Input.cpp, Focus.cpp, Caret.cpp) -------------------------------------------------------

// Turns the head of the input queue into a message when the filter can take it (lock NOT held: it
// may send WM_NCHITTEST, WM_MOUSEACTIVATE and WM_SETCURSOR). True when `msg` is the message.
bool TakeInput(HWND filterWindow, UINT filterMin, UINT filterMax, bool remove, MSG* msg);
// Posts the hover message and blinks the caret when their time came (lock held); the earliest
// moment either is due next.
void InputTimersLocked(TWindowState& windows, ULONGLONG now);
bool NextInputDue(const TWindowState& windows, ULONGLONG now, ULONGLONG& next);
// A window goes away or hides: focus, activation, capture, tracking and caret let go of it (no lock).
void ForgetWindowInput(HWND window, bool destroying);
// Activates a top-level window (no lock); `click` when a mouse press activates it.
void ActivateWindow(HWND window, bool click);
// Draws or erases the caret (lock held); false when there was nothing to do.
void DrawCaretLocked(TWindowState& windows, bool on);
// The caret of `window` must not be on the screen during a paint (lock held).
void HideCaretForPaint(TWindowState& windows, HWND window);
void ShowCaretAfterPaint(TWindowState& windows, HWND window);

// ---- Hooks (Hooks.cpp; no lock) -------------------------------------------------------------------

// Runs the hooks of a kind, newest first, until one answers; the answer of the chain.
LRESULT RunHooks(int kind, int code, WPARAM wParam, LPARAM lParam);
bool HasHooks(int kind);

// ---- Non-client area (NonClient.cpp) -----------------------------------------------------------------

// The client rectangle of a window with these styles, in window coordinates (lock held).
RECT DefaultClientRect(TWindowState& windows, DWORD style, DWORD exStyle, const RECT& window);
LRESULT DefNcCalcSize(HWND window, WPARAM wParam, LPARAM lParam);
LRESULT DefNcHitTest(HWND window, LPARAM lParam);
void DefNcPaint(HWND window, HRGN region);
void PaintFrame(HWND window, HDC hdc, bool active);
// The window text in the caption bar (CaptionText.cpp).
void DrawCaptionText(HWND window, HDC hdc, const RECT& rect, bool active, bool tool);
LRESULT DefNcLButtonDown(HWND window, WPARAM hit, LPARAM lParam);
LRESULT DefSysCommand(HWND window, WPARAM command, LPARAM lParam);
void DefGetMinMaxInfo(HWND window, MINMAXINFO* info);

// ---- Message loop (MessageQueue.cpp) ----------------------------------------------------------------

// Runs the idle handlers of the attached input sources (no lock); true when one queued something.
bool RunIdleHandlers();

} // namespace os
