// Raw input events into the context's input queue, the input sources attached to the screen, and
// the test user who queues events and runs the message loop.
#include "os/TestInput.h"

#include "os/Clock.h"
#include "os/Context_Internal.h"
#include "os/Input.h"
#include "os/Windowing.h"

#include <algorithm>

namespace os::input {

namespace {

// Left and Right map to their own keys. Middle, and any value outside the enumeration, map to
// VK_MBUTTON.
int ButtonKey(EButton button) {
    switch (button) {
    case EButton::Left: return VK_LBUTTON;
    case EButton::Right: return VK_RBUTTON;
    case EButton::Middle: break;
    }
    return VK_MBUTTON;
}

// The modifier and button state the devices are in, as mouse messages carry it (lock held).
WORD Modifiers(const TInputState& input) {
    // Device holds the state the injected events have left, indexed by virtual-key code.
    auto down = [&](int key) { return input.Device[static_cast<size_t>(key)]; };
    WORD keys = 0;
    if (down(VK_LBUTTON))
        keys |= MK_LBUTTON;
    if (down(VK_RBUTTON))
        keys |= MK_RBUTTON;
    if (down(VK_MBUTTON))
        keys |= MK_MBUTTON;
    if (down(VK_SHIFT))
        keys |= MK_SHIFT;
    if (down(VK_CONTROL))
        keys |= kCtrlDown;
    if (down(VK_MENU))
        keys |= kAltDown;
    return keys;
}

// Queues the event; `key` (0: none) goes down or up with it.
void Queue(TRawInput raw, bool movesPointer, int key = 0) {
    TOsContext& context = CurrentContext();
    TWindowState& windows = context.State().Windows;
    // The time comes from the context's tick count and is taken before the lock.
    raw.Time = GetTickCount();
    {
        std::lock_guard lock(windows.Lock);
        // WasDown is read before the new state is stored, so a second key-down without an up
        // carries WasDown true.
        if (key) {
            raw.WasDown = windows.Input.Device[static_cast<size_t>(key)];
            windows.Input.Device[static_cast<size_t>(key)] = raw.Down;
        }
        // The screen must exist before its bounds can clamp the pointer.
        EnsureScreen(windows);
        if (movesPointer) {
            const RECT v = windows.Screen.Virtual;
            // Right and bottom are exclusive, so the pointer stops on the last pixel: with a
            // virtual screen from 0 to 1920, x 5000 becomes 1919.
            raw.Point.x = std::clamp<LONG>(raw.Point.x, v.left, v.right - 1);
            raw.Point.y = std::clamp<LONG>(raw.Point.y, v.top, v.bottom - 1);
            windows.Input.Pointer = raw.Point;
        } else {
            // An event that does not move the pointer carries the place where the pointer was
            // left, so a click lands where the last move put it.
            raw.Point = windows.Input.Pointer;
        }
        raw.Modifiers = Modifiers(windows.Input);
        windows.Input.Raw.push_back(raw);
        NoteArrival(windows);
    }
    // Waiters are woken after the lock is released.
    windows.Arrived.notify_all();
}

} // namespace

void InjectMouseMove(POINT screen) {
    TRawInput raw;
    raw.Kind = TRawInput::EKind::Move;
    raw.Point = screen;
    Queue(raw, true);
}

void InjectButton(EButton button, bool down) {
    TRawInput raw;
    raw.Kind = TRawInput::EKind::Button;
    raw.Button = button;
    raw.Down = down;
    Queue(raw, false, ButtonKey(button));
}

void InjectWheel(int delta) {
    TRawInput raw;
    raw.Kind = TRawInput::EKind::Wheel;
    raw.Delta = delta;
    Queue(raw, false);
}

void InjectKey(int virtualKey, bool down) {
    // Codes outside 1..255 are dropped, because 0 would tell Queue that there is no key.
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    TRawInput raw;
    raw.Kind = TRawInput::EKind::Key;
    raw.Key = virtualKey;
    raw.Down = down;
    // The key's own change counts for the modifiers of its message (Alt down makes WM_SYSKEYDOWN).
    Queue(raw, false, virtualKey);
}

void InjectCharacter(char16_t character) {
    // Each character is a down event and an up event with VK_PACKET. No key is passed, so the
    // device state is left as it is.
    for (bool down : {true, false}) {
        TRawInput raw;
        raw.Kind = TRawInput::EKind::Character;
        raw.Key = VK_PACKET;
        raw.Character = character;
        raw.Down = down;
        Queue(raw, false);
    }
}

bool HasPendingInput() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    return !windows.Input.Raw.empty() || windows.Input.Pending.has_value();
}

// Registers the idle handler under a fresh id. The destructor removes exactly that entry, so
// sources may end in any order.
TInputSource::TInputSource(TIdleHandler idle) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    FId = windows.NextSourceId++;
    windows.Sources.push_back(TLoopSource{FId, std::move(idle)});
}

TInputSource::~TInputSource() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    std::erase_if(windows.Sources, [&](const TLoopSource& source) { return source.Id == FId; });
}

// True while a source is registered or input is queued or pending.
bool CanAnyoneAnswer() {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    return !windows.Sources.empty() || !windows.Input.Raw.empty() || windows.Input.Pending.has_value();
}

} // namespace os::input

namespace os {

namespace {

// The keys that type a character on the US layout, with Shift when it needs it; false for others.
bool KeyFor(char32_t c, int& key, bool& shift) {
    // A letter's virtual-key code is its uppercase ASCII code, so 'q' is key 'Q' without Shift and
    // 'Q' is the same key with Shift. Digits also use their own code.
    shift = false;
    if (c >= 'a' && c <= 'z') {
        key = static_cast<int>(c - 'a' + 'A');
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        key = static_cast<int>(c);
        shift = true;
        return true;
    }
    if (c >= '0' && c <= '9') {
        key = static_cast<int>(c);
        return true;
    }
    struct TKey {
        char32_t Plain;
        char32_t Shifted;
        int Key;
    };
    static const TKey kKeys[] = {
        {' ', ' ', VK_SPACE},      {'\r', '\r', VK_RETURN},    {'\n', '\n', VK_RETURN},  {'\t', '\t', VK_TAB},
        {'\b', '\b', VK_BACK},     {';', ':', VK_OEM_1},       {'=', '+', VK_OEM_PLUS},  {',', '<', VK_OEM_COMMA},
        {'-', '_', VK_OEM_MINUS},  {'.', '>', VK_OEM_PERIOD},  {'/', '?', VK_OEM_2},     {'`', '~', VK_OEM_3},
        {'[', '{', VK_OEM_4},      {'\\', '|', VK_OEM_5},      {']', '}', VK_OEM_6},     {'\'', '"', VK_OEM_7},
    };
    // Each entry is tried plain first, so an entry whose plain and shifted characters are equal
    // never needs Shift. '\r' and '\n' both press VK_RETURN.
    for (const TKey& k : kKeys) {
        if (k.Plain == c) {
            key = k.Key;
            return true;
        }
        if (k.Shifted == c) {
            key = k.Key;
            shift = true;
            return true;
        }
    }
    // The characters above the digits, by position: '@' at index 2 becomes key '2' with Shift.
    const char32_t shiftedDigits[] = U")!@#$%^&*(";
    for (int i = 0; i < 10; ++i)
        if (shiftedDigits[i] == c) {
            key = '0' + i;
            shift = true;
            return true;
        }
    return false;
}

// UTF-8 text as code points (bad bytes become U+FFFD).
std::u32string Decode(const std::string& text) {
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx three, 11110xxx
        // four. Any other lead byte, such as a stray continuation byte, gives 0.
        int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A bad lead byte, or a sequence cut off by the end of the text, yields one U+FFFD and
        // moves on by a single byte.
        if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // 0x7F >> length keeps the lead byte's payload. Example: C3 A9 gives 0xC3 & 0x1F = 0x03,
        // then (0x03 << 6) | 0x29 = 0xE9, which is 'é'.
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<size_t>(length);
    }
    return out;
}

POINT ToScreen(POINT point, HWND window) {
    // A null window means the point is already in screen coordinates.
    if (window)
        ClientToScreen(window, &point);
    return point;
}

} // namespace

// The idle handler of the input source runs this object's actions. FSource belongs to this object,
// so the source is unregistered when the object is destroyed.
TTestInput::TTestInput() : FSource(std::make_unique<input::TInputSource>([this] { return OnIdle(); })) {}

TTestInput::~TTestInput() = default;

void TTestInput::PumpUntilIdle() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit is posted again and the pump stops, so the quit still reaches a loop that runs
        // after this one.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Called when the loop has nothing to do. Each call runs the next queued action; once all have
// run, it sets FRanDry and posts a quit so the loop ends.
bool TTestInput::OnIdle() {
    if (FNextAction < FActions.size()) {
        // Run it from a copy: the action may add further actions.
        std::function<void()> action = FActions[FNextAction++];
        action();
        return true;
    }
    FRanDry = true;
    PostQuitMessage(0);
    return true;
}

void TTestInput::WhenIdle(std::function<void()> action) { FActions.push_back(std::move(action)); }

void TTestInput::QueueMove(POINT point, HWND window) { input::InjectMouseMove(ToScreen(point, window)); }

// Move, down and up are all queued and are handled only when the loop is pumped.
void TTestInput::QueueClick(POINT point, HWND window, input::EButton button) {
    QueueMove(point, window);
    input::InjectButton(button, true);
    input::InjectButton(button, false);
}

void TTestInput::QueueKey(int virtualKey, std::initializer_list<int> modifiers) {
    // Modifiers go down in the given order and come up in reverse: Ctrl, Shift and S give Ctrl
    // down, Shift down, S down, S up, Shift up, Ctrl up.
    for (int modifier : modifiers)
        input::InjectKey(modifier, true);
    input::InjectKey(virtualKey, true);
    input::InjectKey(virtualKey, false);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        input::InjectKey(*it, false);
}

void TTestInput::QueueType(const std::string& text) {
    for (char32_t c : Decode(text)) {
        int key = 0;
        bool shift = false;
        // A character that has a key is typed as key presses; any other character becomes
        // character events.
        if (KeyFor(c, key, shift)) {
            if (shift)
                QueueKey(key, {VK_SHIFT});
            else
                QueueKey(key);
        } else if (c > 0xFFFF) {
            // A code point outside the basic plane is sent as a surrogate pair: U+1F600 gives
            // (0xF600 >> 10) = 0x3D, so 0xD83D, then 0xF600 & 0x3FF = 0x200, so 0xDE00.
            input::InjectCharacter(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            input::InjectCharacter(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            input::InjectCharacter(static_cast<char16_t>(c));
        }
    }
}

// The Queue methods only queue events. This method and the ones below it also pump the loop until
// nothing is left.
void TTestInput::MoveTo(POINT point, HWND window) {
    QueueMove(point, window);
    PumpUntilIdle();
}

void TTestInput::Press(input::EButton button) {
    input::InjectButton(button, true);
    PumpUntilIdle();
}

void TTestInput::Release(input::EButton button) {
    input::InjectButton(button, false);
    PumpUntilIdle();
}

void TTestInput::Click(POINT point, HWND window, input::EButton button) {
    QueueClick(point, window, button);
    PumpUntilIdle();
}

void TTestInput::DoubleClick(POINT point, HWND window) {
    QueueClick(point, window);
    QueueClick(point, window);
    // Both clicks are queued before any message is handled.
    PumpUntilIdle();
}

void TTestInput::Drag(POINT from, POINT to, HWND window, int steps) {
    const POINT a = ToScreen(from, window), b = ToScreen(to, window);
    input::InjectMouseMove(a);
    input::InjectButton(input::EButton::Left, true);
    // At least one step is taken. Points are found by integer division, and the last step lands
    // exactly on `to`: (0,0) to (10,5) in 3 steps passes through (3,1), (6,3) and (10,5).
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i)
        input::InjectMouseMove(POINT{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
    input::InjectButton(input::EButton::Left, false);
    PumpUntilIdle();
}

void TTestInput::Wheel(POINT point, int delta, HWND window) {
    // The wheel event carries the pointer position, so the move comes first.
    QueueMove(point, window);
    input::InjectWheel(delta);
    PumpUntilIdle();
}

void TTestInput::Key(int virtualKey, std::initializer_list<int> modifiers) {
    QueueKey(virtualKey, modifiers);
    PumpUntilIdle();
}

void TTestInput::KeyDown(int virtualKey) {
    // The key stays down in the device state until KeyUp. While it is Shift, Ctrl or Alt, later
    // mouse messages carry it among their modifiers.
    input::InjectKey(virtualKey, true);
    PumpUntilIdle();
}

void TTestInput::KeyUp(int virtualKey) {
    input::InjectKey(virtualKey, false);
    PumpUntilIdle();
}

void TTestInput::Type(const std::string& text) {
    QueueType(text);
    PumpUntilIdle();
}

} // namespace os
