// Input from the queue to the windows: each raw event becomes a message when the GUI thread reads
// it, for the window that the capture, the pointer position or the keyboard focus names; mouse
// activation, WM_SETCURSOR and double clicks happen on the way; mouse tracking posts leave and hover
// messages. Key messages become characters through TranslateMessage.
#include "os/Input.h"

#include "os/Clock.h"
#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Screen.h"
#include "os/Windowing.h"

#include <algorithm>
#include <cstdlib>

namespace os {

namespace {

TWindowState& Windows() { return Ctx().Windows; }

// Packs x into the low word and y into the high word; negative coordinates keep their low 16 bits,
// so -1 becomes 0xFFFF.
LPARAM PointParam(LONG x, LONG y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// A 0,0 filter accepts any message.
bool InRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

// Whether a read with these filters could take an input message at all.
bool RangeTakesInput(UINT min, UINT max) {
    if (min == 0 && max == 0)
        return true;
    // The filter takes input when its range overlaps the non-client mouse messages, the key
    // messages or the client mouse messages.
    auto overlaps = [&](UINT lo, UINT hi) { return min <= hi && max >= lo; };
    return overlaps(WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK) || overlaps(WM_KEYFIRST, WM_KEYLAST) ||
           overlaps(WM_MOUSEFIRST, WM_MOUSELAST);
}

// Any button that is neither Left nor Right falls through to the middle button messages.
UINT ButtonMessage(input::EButton button, bool down) {
    switch (button) {
    case input::EButton::Left: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case input::EButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case input::EButton::Middle: break;
    }
    return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
}

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}

// The non-client form of a client mouse message.
UINT NonClientMessage(UINT message) { return message - WM_MOUSEMOVE + WM_NCMOUSEMOVE; }

// Client double clicks are only made when the window's class has CS_DBLCLKS; a class that cannot
// be found counts as not wanting them.
bool ClassWantsDoubleClicks(TWindowState& windows, const TWindowRecord& record) {
    const auto it = windows.Classes.find(record.ClassKey);
    return it != windows.Classes.end() && (it->second.Info.style & CS_DBLCLKS);
}

// The scan code goes into bits 16 and up of a key message's lParam; each character of kLetters
// pairs with the entry at the same index of kLetterScans, and keys not listed give 0.
int ScanCode(int key) {
    static const char kLetters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static const int kLetterScans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                                       0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
    for (int i = 0; kLetters[i]; ++i)
        if (kLetters[i] == key)
            return kLetterScans[i];
    // The digits 1 to 9 are consecutive: '1' gives 0x02 and '9' gives 0x0A.
    if (key >= '1' && key <= '9')
        return 0x02 + key - '1';
    switch (key) {
    case '0': return 0x0B;
    case VK_ESCAPE: return 0x01;
    case VK_BACK: return 0x0E;
    case VK_TAB: return 0x0F;
    case VK_RETURN: return 0x1C;
    case VK_CONTROL: return 0x1D;
    case VK_SHIFT: return 0x2A;
    case VK_MENU: return 0x38;
    case VK_SPACE: return 0x39;
    case VK_CAPITAL: return 0x3A;
    case VK_HOME: return 0x47;
    case VK_UP: return 0x48;
    case VK_PRIOR: return 0x49;
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_END: return 0x4F;
    case VK_DOWN: return 0x50;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    default: break;
    }
    // F1 to F10 are consecutive from 0x3B; F11 and F12 fall to 0.
    if (key >= VK_F1 && key <= VK_F10)
        return 0x3B + key - VK_F1;
    return 0;
}

// Convert sets bit 24 of the lParam for these keys.
bool IsExtendedKey(int key) {
    return key == VK_INSERT || key == VK_DELETE || key == VK_HOME || key == VK_END || key == VK_PRIOR ||
           key == VK_NEXT || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
           key == VK_DIVIDE || key == VK_APPS || key == VK_RCONTROL || key == VK_RMENU;
}

// The character a key types on the US layout, 0 when it types none.
char16_t CharacterOf(int key, bool shift, bool ctrl, bool caps) {
    // With Ctrl a letter gives a control character from 1 to 26 ('A' gives 1); otherwise Shift and
    // Caps Lock cancel each other, so Shift with Caps Lock on types lower case.
    if (key >= 'A' && key <= 'Z') {
        if (ctrl)
            return static_cast<char16_t>(key - 'A' + 1);
        return static_cast<char16_t>((shift != caps) ? key : key - 'A' + 'a');
    }
    // With Ctrl held only these keys type a character; digits, punctuation and every other key
    // type none.
    if (ctrl) {
        switch (key) {
        case VK_BACK: return 0x7F;
        case VK_RETURN: return 0x0A;
        case VK_SPACE: return u' ';
        case VK_ESCAPE: return 0x1B;
        case VK_OEM_4: return 0x1B;
        case VK_OEM_5: return 0x1C;
        case VK_OEM_6: return 0x1D;
        default: return 0;
        }
    }
    if (key >= '0' && key <= '9')
        return shift ? u")!@#$%^&*("[key - '0'] : static_cast<char16_t>(key);
    // Numpad digits type their digit whether or not Shift is down.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return static_cast<char16_t>(u'0' + key - VK_NUMPAD0);
    struct TPair {
        int Key;
        char16_t Plain;
        char16_t Shifted;
    };
    // Keys that type the same character with and without Shift list it twice.
    static const TPair kKeys[] = {
        {VK_SPACE, u' ', u' '},     {VK_RETURN, u'\r', u'\r'},  {VK_BACK, u'\b', u'\b'},   {VK_TAB, u'\t', u'\t'},
        {VK_ESCAPE, 0x1B, 0x1B},    {VK_OEM_1, u';', u':'},     {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'},
        {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},   {VK_OEM_3, u'`', u'~'},
        {VK_OEM_4, u'[', u'{'},     {VK_OEM_5, u'\\', u'|'},    {VK_OEM_6, u']', u'}'},    {VK_OEM_7, u'\'', u'"'},
        {VK_MULTIPLY, u'*', u'*'},  {VK_ADD, u'+', u'+'},       {VK_SUBTRACT, u'-', u'-'}, {VK_DECIMAL, u'.', u'.'},
        {VK_DIVIDE, u'/', u'/'},
    };
    for (const TPair& pair : kKeys)
        if (pair.Key == key)
            return shift ? pair.Shifted : pair.Plain;
    return 0;
}

// Ends mouse tracking for leaving when the pointer is no longer where it was tracked (lock held).
void CheckLeave(TWindowState& windows, HWND window, bool inClient) {
    TTracking& tracking = windows.Input.Tracking;
    // Nothing happens unless a leave request is active.
    if (!tracking.Window || !(tracking.Flags & TME_LEAVE))
        return;
    const bool trackingClient = !(tracking.Flags & TME_NONCLIENT);
    // The pointer is still in the tracked window and in the same area (client or non-client): no
    // leave yet. A nullptr window never matches, so passing it always reports the leave.
    if (tracking.Window == window && inClient == trackingClient)
        return;
    // After the leave is posted, tracking is reset entirely, which also ends a hover request on
    // the same window.
    windows.Posted.push_back(MSG{tracking.Window, trackingClient ? WM_MOUSELEAVE : WM_NCMOUSELEAVE, 0, 0,
                                 GetTickCount(), windows.Input.Pointer});
    NoteArrival(windows);
    tracking = TTracking{};
}

void ArmHover(TWindowState& windows, POINT p, ULONGLONG now) {
    TTracking& tracking = windows.Input.Tracking;
    const int w = 4, h = 4;
    // The hover rectangle is 5 by 5 pixels around p with right and bottom exclusive: p = (10,10)
    // gives left 8, top 8, right 13, bottom 13.
    tracking.HoverRect = RECT{p.x - w / 2, p.y - h / 2, p.x + w / 2 + 1, p.y + h / 2 + 1};
    tracking.HoverDeadline = now + tracking.HoverTime;
}

// Where the pointer event goes before hit testing: the capture window, or the window under it.
struct TRoute {
    HWND Window = nullptr;
    LRESULT Hit = HTNOWHERE;
    bool DisabledTop = false;
};

// Capture wins over hit testing and counts as client. Otherwise the window under the point is
// asked WM_NCHITTEST; an HTTRANSPARENT answer puts it in skip and the search repeats for the
// window beneath, for up to 64 rounds, after which the event has no target.
TRoute RoutePointer(POINT p) {
    TWindowState& windows = Windows();
    std::vector<HWND> skip;
    for (int round = 0; round < 64; ++round) {
        TRoute route;
        {
            // The lock covers only the lookup; it is released before WM_NCHITTEST is sent so the
            // handler can call back in.
            std::lock_guard lock(windows.Lock);
            if (windows.Capture && FindRecord(windows, windows.Capture)) {
                route.Window = windows.Capture;
                route.Hit = HTCLIENT;
                return route;
            }
            route.Window = WindowAtPoint(windows, p, skip);
            // Nothing under the point, or only the desktop, gives an empty route and Convert drops
            // the event.
            if (!route.Window || route.Window == windows.Desktop)
                return TRoute{};
            TWindowRecord* top = TopLevelOf(windows, FindRecord(windows, route.Window));
            route.DisabledTop = top && (top->Style & WS_DISABLED);
        }
        route.Hit = SendInternal(route.Window, WM_NCHITTEST, 0, PointParam(p.x, p.y));
        if (route.Hit != HTTRANSPARENT)
            return route;
        skip.push_back(route.Window);
    }
    return TRoute{};
}

// Turns one raw event into a message (no lock held).
TInputMessage Convert(const TRawInput& raw) {
    TWindowState& windows = Windows();
    TInputMessage out;
    out.Raw = raw;
    out.Msg.time = raw.Time;
    out.Msg.pt = raw.Point;
    if (raw.Kind == TRawInput::EKind::Key || raw.Kind == TRawInput::EKind::Character) {
        std::lock_guard lock(windows.Lock);
        // Key events go to the focus window; Alt without Ctrl makes them system keys, while
        // Ctrl+Alt stays a plain key.
        HWND target = windows.Focus && FindRecord(windows, windows.Focus) ? windows.Focus : nullptr;
        bool system = (raw.Modifiers & kAltDown) && !(raw.Modifiers & kCtrlDown);
        // With no focus window the active window gets the key, always as a system key.
        if (!target) {
            target = windows.Active && FindRecord(windows, windows.Active) ? windows.Active : nullptr;
            system = true;
        }
        // Alt pressed and released alone is a system key; released after another key it is not.
        if (raw.Key == VK_MENU) {
            // Alt down is always a system key; Alt up is one only if AltAlone is still set, which
            // Alt down sets and any other key down clears.
            system = raw.Down || windows.Input.AltAlone;
            windows.Input.AltAlone = raw.Down;
        } else if (raw.Down) {
            windows.Input.AltAlone = false;
        }
        if (raw.Key == VK_F10)
            system = true;
        // The Alt state above is updated even for a dropped event, so a later Alt up is still
        // judged correctly.
        if (!target) {
            out.Dropped = true;
            return out;
        }
        // For VK_PACKET the character itself goes into the scan code field, where TranslateMessage
        // reads it back from bits 16 to 31.
        const int scan = raw.Key == VK_PACKET ? raw.Character : ScanCode(raw.Key);
        // Repeat count 1 in the low word, then bit 24 extended key, bit 29 Alt context, bit 30
        // previous state (set for repeats and for every key up) and bit 31 set on key up.
        LPARAM lParam = 1 | (static_cast<LPARAM>(scan & 0xFFFF) << 16);
        if (IsExtendedKey(raw.Key))
            lParam |= LPARAM{1} << 24;
        if (system && (raw.Modifiers & kAltDown))
            lParam |= LPARAM{1} << 29;
        if (raw.WasDown || !raw.Down)
            lParam |= LPARAM{1} << 30;
        // Shifting an unsigned value keeps bit 31 from overflowing a signed shift.
        if (!raw.Down)
            lParam |= static_cast<LPARAM>(uintptr_t{1} << 31);
        out.Msg.hwnd = target;
        out.Msg.message = system ? (raw.Down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (raw.Down ? WM_KEYDOWN : WM_KEYUP);
        out.Msg.wParam = static_cast<WPARAM>(raw.Key);
        out.Msg.lParam = lParam;
        return out;
    }
    out.Mouse = true;
    const WPARAM keys = raw.Modifiers & kMouseKeys;
    if (raw.Kind == TRawInput::EKind::Wheel) {
        std::lock_guard lock(windows.Lock);
        // The wheel goes to the focus window, or else the active window, never to the window under
        // the pointer.
        HWND target = windows.Focus && FindRecord(windows, windows.Focus) ? windows.Focus : windows.Active;
        if (!target || !FindRecord(windows, target)) {
            out.Dropped = true;
            return out;
        }
        out.Msg.hwnd = target;
        out.Msg.message = WM_MOUSEWHEEL;
        // Key flags in the low word, the delta as a 16-bit value in the high word: -120 is stored
        // as 0xFF88 and read back as -120 by GET_WHEEL_DELTA_WPARAM.
        out.Msg.wParam = (keys & 0xFFFF) | (static_cast<WPARAM>(static_cast<WORD>(raw.Delta)) << 16);
        // Wheel points stay in screen coordinates.
        out.Msg.lParam = PointParam(raw.Point.x, raw.Point.y);
        return out;
    }
    UINT base = raw.Kind == TRawInput::EKind::Move ? WM_MOUSEMOVE : ButtonMessage(raw.Button, raw.Down);
    // RoutePointer runs with the lock free because it sends WM_NCHITTEST.
    const TRoute route = RoutePointer(raw.Point);
    HWND target = route.Window;
    {
        std::lock_guard lock(windows.Lock);
        // There was no target, or it went away during hit testing: a pending leave is posted and
        // the mouse window is forgotten.
        if (!FindRecord(windows, target)) {
            CheckLeave(windows, nullptr, false);
            windows.Input.MouseWindow = nullptr;
            out.Dropped = true;
            return out;
        }
    }
    if (route.DisabledTop) {
        // A disabled window (the owner of a modal window) takes no input: it is only told.
        SendInternal(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(HTERROR), static_cast<WORD>(base)));
        out.Dropped = true;
        return out;
    }
    const bool client = route.Hit == HTCLIENT;
    bool captured = false;
    HWND top = nullptr;
    bool active = true;
    {
        std::lock_guard lock(windows.Lock);
        captured = windows.Capture == target;
        TWindowRecord* record = FindRecord(windows, target);
        TWindowRecord* topRecord = TopLevelOf(windows, record);
        top = topRecord ? topRecord->Handle : nullptr;
        // A click needs activation only when the target's top-level window is not active, not
        // WS_EX_NOACTIVATE and not a child; a target with no top-level window counts as active.
        active = !top || top == windows.Active || (topRecord->ExStyle & WS_EX_NOACTIVATE) ||
                 (topRecord->Style & WS_CHILD);
        // Leave and hover tracking follow the pointer.
        CheckLeave(windows, target, client);
        windows.Input.MouseWindow = target;
        windows.Input.MouseInClient = client;
        TTracking& tracking = windows.Input.Tracking;
        // Moving outside the armed hover rectangle restarts the hover time from this event's time.
        if (tracking.Window == target && tracking.HoverArmed &&
            !(raw.Point.x >= tracking.HoverRect.left && raw.Point.x < tracking.HoverRect.right &&
              raw.Point.y >= tracking.HoverRect.top && raw.Point.y < tracking.HoverRect.bottom))
            ArmHover(windows, raw.Point, raw.Time);
        // Double clicks: the same button again on the same window, soon and close by.
        if (IsButtonDown(base)) {
            TLastClick& last = windows.Input.LastClick;
            const int dx = std::abs(raw.Point.x - last.Point.x), dy = std::abs(raw.Point.y - last.Point.y);
            // A second press counts when it has the same window, button and area, comes within the
            // double-click time and stays within half the double-click metric on each axis, so a 4
            // pixel metric allows 2 pixels of drift.
            const bool again = last.Valid && last.Window == target && last.Button == base && last.NonClient == !client &&
                               raw.Time - last.Time <= windows.Input.DoubleClickTime &&
                               dx <= MetricLocked(windows, SM_CXDOUBLECLK) / 2 &&
                               dy <= MetricLocked(windows, SM_CYDOUBLECLK) / 2;
            // Non-client double clicks are made for every class. A double click clears the last
            // click, so a third press starts a new pair instead of another double click.
            if (again && (!client || ClassWantsDoubleClicks(windows, *record))) {
                base += 2; // the DBLCLK form follows the DOWN form
                last.Valid = false;
            } else {
                last = TLastClick{target, base, !client, raw.Time, raw.Point, true};
            }
        }
    }
    // NonClientMessage keeps the offset from WM_MOUSEMOVE, so a double-click message already
    // adjusted above maps to its non-client double-click form.
    const UINT message = client ? base : NonClientMessage(base);
    const bool pressed = raw.Kind == TRawInput::EKind::Button && raw.Down;
    // Only a press outside capture on an inactive top-level window asks WM_MOUSEACTIVATE; the
    // answer decides whether the window is activated and whether the click is eaten.
    if (!captured && pressed && !active && top) {
        const LRESULT answer = SendInternal(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                            MAKELPARAM(static_cast<WORD>(route.Hit), static_cast<WORD>(message)));
        if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT)
            ActivateWindow(top, true);
        if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT)
            out.Eaten = true;
    }
    // WM_SETCURSOR is skipped while the target holds the capture.
    if (!captured)
        SendInternal(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<WORD>(route.Hit), static_cast<WORD>(message)));
    out.Msg.hwnd = target;
    out.Msg.message = message;
    out.HitTest = static_cast<UINT>(route.Hit);
    // Client messages carry key flags and client coordinates; non-client messages carry the
    // hit-test code and screen coordinates.
    if (client) {
        POINT p = raw.Point;
        ScreenToClient(target, &p);
        out.Msg.wParam = keys;
        out.Msg.lParam = PointParam(p.x, p.y);
    } else {
        out.Msg.wParam = static_cast<WPARAM>(route.Hit);
        out.Msg.lParam = PointParam(raw.Point.x, raw.Point.y);
    }
    return out;
}

bool MatchesWindow(HWND filter, HWND window) {
    // The -1 filter matches no window, and nullptr matches any.
    if (filter == reinterpret_cast<HWND>(intptr_t{-1}))
        return false;
    return !filter || filter == window;
}

// The message was read: the key state that GetKeyState reports follows it (lock held).
void NoteRead(TWindowState& windows, const TInputMessage& input) {
    // Only messages made from raw input change the key state.
    if (!input.Raw)
        return;
    const TRawInput& raw = *input.Raw;
    int key = 0;
    if (raw.Kind == TRawInput::EKind::Key || raw.Kind == TRawInput::EKind::Character)
        key = raw.Key;
    else if (raw.Kind == TRawInput::EKind::Button)
        key = raw.Button == input::EButton::Left ? VK_LBUTTON : raw.Button == input::EButton::Right ? VK_RBUTTON : VK_MBUTTON;
    if (!key)
        return;
    bool& toggled = windows.Input.Toggled[static_cast<size_t>(key)];
    // The toggle flips on a fresh press but not on auto-repeat, so Caps Lock toggles once per
    // press.
    if (raw.Down && !raw.WasDown)
        toggled = !toggled;
    // 0x80 marks the key as down and bit 0 holds the toggle, as GetKeyState reports them.
    windows.Input.Keys[static_cast<size_t>(key)] = static_cast<BYTE>((raw.Down ? 0x80 : 0) | (toggled ? 1 : 0));
}

} // namespace

// ---- Reading input ----------------------------------------------------------------------------------

bool TakeInput(HWND filterWindow, UINT filterMin, UINT filterMax, bool remove, MSG* msg) {
    TWindowState& windows = Windows();
    // Filters that could take no input message, and the -1 window filter, read nothing.
    if (!RangeTakesInput(filterMin, filterMax) || filterWindow == reinterpret_cast<HWND>(intptr_t{-1}))
        return false;
    for (int guard = 0; guard < 100000; ++guard) {
        std::optional<TRawInput> raw;
        {
            std::lock_guard lock(windows.Lock);
            // Raw events are converted one at a time; a converted message not yet removed, because
            // it was only peeked at or did not match the filters, stays in Pending and is offered
            // again before the next raw event.
            if (!windows.Input.Pending) {
                if (windows.Input.Raw.empty())
                    return false;
                raw = windows.Input.Raw.front();
                windows.Input.Raw.pop_front();
                // The asynchronous key state follows the events as they are taken, so that a loop
                // asking it sees the state the user was in at that event.
                const int key = raw->Kind == TRawInput::EKind::Button
                                    ? (raw->Button == input::EButton::Left    ? VK_LBUTTON
                                       : raw->Button == input::EButton::Right ? VK_RBUTTON
                                                                              : VK_MBUTTON)
                                : raw->Kind == TRawInput::EKind::Key ? raw->Key
                                                                     : 0;
                // KeysDown follows each event as soon as it is taken, before conversion, while
                // Keys (what GetKeyState reports) changes only when the message is read in
                // NoteRead.
                if (key)
                    Ctx().KeysDown[static_cast<size_t>(key)] = raw->Down;
            }
        }
        if (raw) {
            // Conversion runs without the lock since it sends WM_NCHITTEST, WM_SETCURSOR and
            // WM_MOUSEACTIVATE.
            TInputMessage converted = Convert(*raw);
            std::lock_guard lock(windows.Lock);
            windows.Input.Pending = std::move(converted);
        }
        TInputMessage pending;
        {
            std::lock_guard lock(windows.Lock);
            if (!windows.Input.Pending)
                continue;
            pending = *windows.Input.Pending;
            // Dropped or eaten events, and those whose window is gone, are consumed silently with
            // their key state still recorded, and the loop moves to the next raw event.
            if (pending.Dropped || pending.Eaten || !FindRecord(windows, pending.Msg.hwnd)) {
                NoteRead(windows, pending);
                windows.Input.Pending.reset();
                continue;
            }
            // A message that fails the filters stays pending, and later input waits behind it
            // until a read that accepts it.
            if (!MatchesWindow(filterWindow, pending.Msg.hwnd) || !InRange(pending.Msg.message, filterMin, filterMax))
                return false;
        }
        if (pending.Mouse && HasHooks(WH_MOUSE)) {
            MOUSEHOOKSTRUCT hook{pending.Raw ? pending.Raw->Point : POINT{}, pending.Msg.hwnd, pending.HitTest, 0};
            // The hook sees HC_NOREMOVE for a read that leaves the message in place; a nonzero
            // return discards the mouse message.
            if (RunHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, pending.Msg.message,
                         reinterpret_cast<LPARAM>(&hook))) {
                std::lock_guard lock(windows.Lock);
                NoteRead(windows, pending);
                windows.Input.Pending.reset();
                continue;
            }
        }
        *msg = pending.Msg;
        // Without remove the message stays pending, so the next read returns it again without
        // converting anything.
        if (remove) {
            std::lock_guard lock(windows.Lock);
            NoteRead(windows, pending);
            windows.Input.Pending.reset();
        }
        return true;
    }
    return false;
}

void InputTimersLocked(TWindowState& windows, ULONGLONG now) {
    TTracking& tracking = windows.Input.Tracking;
    // Hover fires once per arming; a request without TME_LEAVE then ends, while leave tracking
    // survives it.
    if (tracking.Window && tracking.HoverArmed && now >= tracking.HoverDeadline) {
        tracking.HoverArmed = false;
        if (TWindowRecord* record = FindRecord(windows, tracking.Window)) {
            const POINT p = windows.Input.Pointer;
            WORD keys = 0;
            // The hover key flags come from the same key state that GetKeyState reports.
            for (auto [key, flag] : {std::pair{VK_LBUTTON, MK_LBUTTON}, std::pair{VK_RBUTTON, MK_RBUTTON},
                                     std::pair{VK_MBUTTON, MK_MBUTTON}, std::pair{VK_SHIFT, MK_SHIFT},
                                     std::pair{VK_CONTROL, MK_CONTROL}})
                if (windows.Input.Keys[static_cast<size_t>(key)] & 0x80)
                    keys |= static_cast<WORD>(flag);
            if (tracking.Flags & TME_NONCLIENT) {
                // Non-client hover always carries HTCAPTION and screen coordinates; client hover
                // is made relative to the client origin.
                windows.Posted.push_back(MSG{tracking.Window, WM_NCMOUSEHOVER, HTCAPTION, PointParam(p.x, p.y),
                                             static_cast<DWORD>(now), p});
            } else {
                const POINT origin = ScreenClientOrigin(windows, *record);
                windows.Posted.push_back(MSG{tracking.Window, WM_MOUSEHOVER, keys,
                                             PointParam(p.x - origin.x, p.y - origin.y), static_cast<DWORD>(now), p});
            }
            NoteArrival(windows);
        }
        if (!(tracking.Flags & TME_LEAVE))
            tracking = TTracking{};
    }
    TCaret& caret = windows.Input.Caret;
    if (caret.Window && caret.HideCount == 0 && windows.Input.CaretBlinkTime != INFINITE && now >= caret.NextBlink) {
        DrawCaretLocked(windows, !caret.Drawn);
        const ULONGLONG period = windows.Input.CaretBlinkTime;
        // The next blink stays on the period grid from the last deadline and skips missed ones:
        // NextBlink 1000, period 500 and now 1700 give 1700 - 200 + 500 = 2000.
        caret.NextBlink = now - (now - caret.NextBlink) % period + period;
    }
}

// Finds the earliest armed hover deadline or caret blink that lies strictly after now; false when
// neither is pending.
bool NextInputDue(const TWindowState& windows, ULONGLONG now, ULONGLONG& next) {
    bool found = false;
    auto consider = [&](ULONGLONG due) {
        if (due > now && (!found || due < next)) {
            next = due;
            found = true;
        }
    };
    const TTracking& tracking = windows.Input.Tracking;
    if (tracking.Window && tracking.HoverArmed)
        consider(tracking.HoverDeadline);
    const TCaret& caret = windows.Input.Caret;
    if (caret.Window && caret.HideCount == 0 && windows.Input.CaretBlinkTime != INFINITE)
        consider(caret.NextBlink);
    return found;
}

// ---- Calls ------------------------------------------------------------------------------------------

BOOL TranslateMessage(const MSG* msg) {
    if (!msg)
        return FALSE;
    const UINT m = msg->message;
    // Key ups return TRUE although nothing is posted; every other message gives FALSE.
    if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN)
        return m == WM_KEYUP || m == WM_SYSKEYUP ? TRUE : FALSE;
    char16_t c = 0;
    // The character comes from bits 16 to 31 of the lParam, where Convert put it.
    if (msg->wParam == VK_PACKET) {
        c = static_cast<char16_t>((static_cast<uintptr_t>(msg->lParam) >> 16) & 0xFFFF);
    } else {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        // Ctrl is ignored on WM_SYSKEYDOWN, so Ctrl+Alt with a key types the key's plain character
        // as WM_SYSCHAR.
        const bool ctrl = GetKeyState(VK_CONTROL) < 0 && !(m == WM_SYSKEYDOWN);
        const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
        c = CharacterOf(static_cast<int>(msg->wParam), shift, ctrl, caps);
    }
    // A key that types nothing posts nothing but still returns TRUE; the character message copies
    // the key message's lParam.
    if (c)
        PostMessage(msg->hwnd, m == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, msg->lParam);
    return TRUE;
}

DWORD GetMessagePos() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Both values come from LastRead, with the screen point packed as PointParam does.
    const POINT p = windows.Input.LastRead.pt;
    return static_cast<DWORD>(PointParam(p.x, p.y));
}

LONG GetMessageTime() {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    return static_cast<LONG>(windows.Input.LastRead.time);
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TWindowState& windows = Windows();
    {
        std::lock_guard lock(windows.Lock);
        TTracking& tracking = windows.Input.Tracking;
        // A query reports the current flags, with TME_HOVER removed once the hover has fired, and
        // needs no valid window.
        if (track->dwFlags & TME_QUERY) {
            track->dwFlags = tracking.Window ? tracking.Flags : 0;
            if (tracking.Window && !tracking.HoverArmed)
                track->dwFlags &= ~TME_HOVER;
            track->hwndTrack = tracking.Window;
            track->dwHoverTime = tracking.HoverTime;
            return TRUE;
        }
        if (!FindRecord(windows, track->hwndTrack)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Cancel clears only the hover and leave flags asked for on the tracked window, and resets
        // tracking once neither remains; a cancel for another window changes nothing and still
        // succeeds.
        if (track->dwFlags & TME_CANCEL) {
            if (tracking.Window == track->hwndTrack) {
                tracking.Flags &= ~(track->dwFlags & (TME_HOVER | TME_LEAVE));
                if (track->dwFlags & TME_HOVER)
                    tracking.HoverArmed = false;
                if (!(tracking.Flags & (TME_HOVER | TME_LEAVE)))
                    tracking = TTracking{};
            }
            return TRUE;
        }
        const bool nonClient = (track->dwFlags & TME_NONCLIENT) != 0;
        // A request for another window, or a switch between client and non-client, drops the old
        // tracking; otherwise the new flags add to the existing ones.
        if (tracking.Window != track->hwndTrack || ((tracking.Flags & TME_NONCLIENT) != 0) != nonClient)
            tracking = TTracking{};
        tracking.Window = track->hwndTrack;
        tracking.Flags |= track->dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT);
        if (track->dwFlags & TME_HOVER) {
            // HOVER_DEFAULT gives 400 ms.
            tracking.HoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400u : track->dwHoverTime;
            tracking.HoverArmed = true;
            // The hover rectangle is centred on where the pointer is now.
            ArmHover(windows, windows.Input.Pointer, Ctx().Clock.NowMilliseconds());
        }
        // The pointer is not where tracking asks for: leaving is reported at once.
        if (track->dwFlags & TME_LEAVE)
            CheckLeave(windows, windows.Input.MouseWindow, windows.Input.MouseInClient);
    }
    // Waiters are woken after the lock is released, since CheckLeave may have posted a leave
    // message.
    windows.Arrived.notify_all();
    return TRUE;
}

} // namespace os
