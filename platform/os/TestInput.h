// Input as a user at the screen makes it: pointer moves, button presses, wheel turns, key strokes,
// typed characters and input-method results. Events join the context's input queue like those of
// real devices and become messages when the GUI thread reads its queue, routed as real input is
// (capture, z-order, enabled state, focus, hooks). The screen presenter feeds its events through
// the same calls; tests use TTestInput, which also drives nested message loops.
#pragma once

#include "os/Messages.h"
#include "os/gdi/Gdi.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace os::input {

enum class EButton : uint8_t { Left, Right, Middle };

// ---- Raw events (thread-safe) ------------------------------------------------------------------

// The pointer moves to a screen point.
void InjectMouseMove(POINT screen);
void InjectButton(EButton button, bool down);
// delta in WHEEL_DELTA steps of 120; positive turns away from the user.
void InjectWheel(int delta);
// A key goes down or up (virtual-key code). GetAsyncKeyState follows when the GUI thread takes the
// event from the queue (as a user's hand would have been at that moment), GetKeyState when its
// message is read.
void InjectKey(int virtualKey, bool down);
// A character that no key of the layout types: VK_PACKET down and up carrying it.
void InjectCharacter(char16_t character);
// Whether events wait in the input queue.
bool HasPendingInput();

// ---- Input method ----------------------------------------------------------------------------

// Installs (or removes) the input method: ImmGetContext answers an input context while it is.
void SetInputMethod(bool installed);
// The input method finishes a composition in the focus window: WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION with GCS_RESULTSTR (the text readable through ImmGetCompositionStringW) and
// WM_IME_ENDCOMPOSITION are sent; the default handling of WM_IME_COMPOSITION posts one WM_IME_CHAR
// per UTF-16 unit, whose default handling posts WM_CHAR.
void CompleteComposition(const std::u16string& result);
// The input method tells the focus window about a change (WM_IME_NOTIFY with `command`).
void NotifyInputMethod(WPARAM command);
// What the application last told the input method about the focus window's composition.
struct TImeSettings {
    DWORD WindowStyle = 0;
    POINT WindowPosition;
    bool HasFont = false;
    LOGFONTW Font;
};
TImeSettings GetInputMethodSettings(HWND window);

// ---- Users at the screen -------------------------------------------------------------------------

// While a source is attached somebody can answer a modal window: a box asked for without an
// answer provider shows its window and waits. Its idle handler runs whenever the GUI thread would
// wait for messages with none queued; it answers true when it put something in the queue.
using TIdleHandler = std::function<bool()>;
class TInputSource {
public:
    explicit TInputSource(TIdleHandler idle = {});
    ~TInputSource();
    TInputSource(const TInputSource&) = delete;
    TInputSource& operator=(const TInputSource&) = delete;

private:
    unsigned long long FId;
};
// Whether a source is attached or input is queued.
bool CanAnyoneAnswer();

// The user switches to another application: the active window is deactivated (WM_ACTIVATEAPP
// FALSE); a later click activates the application again.
void DeactivateApplication();

} // namespace os::input

namespace os {

// A user at the screen for tests. The high-level calls queue their events and then read and
// dispatch messages until the queue is idle, as the GUI thread's message loop would; Queue*
// calls only queue them, for a nested loop (a modal box) to read.
class TTestInput {
public:
    TTestInput();
    ~TTestInput();
    TTestInput(const TTestInput&) = delete;
    TTestInput& operator=(const TTestInput&) = delete;

    // Points are screen coordinates, or client coordinates of `window` when one is given.
    void MoveTo(POINT point, HWND window = nullptr);
    void Press(input::EButton button = input::EButton::Left);
    void Release(input::EButton button = input::EButton::Left);
    void Click(POINT point, HWND window = nullptr, input::EButton button = input::EButton::Left);
    void DoubleClick(POINT point, HWND window = nullptr);
    // Press at `from`, move in `steps` even steps to `to`, release there.
    void Drag(POINT from, POINT to, HWND window = nullptr, int steps = 4);
    void Wheel(POINT point, int delta, HWND window = nullptr);
    // Down and up of one key, with the modifier keys held around it (VK_SHIFT, VK_CONTROL, VK_MENU).
    void Key(int virtualKey, std::initializer_list<int> modifiers = {});
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    // Types UTF-8 text: characters of the US layout by their keys (with Shift where needed),
    // others as VK_PACKET characters.
    void Type(const std::string& text);

    void QueueMove(POINT point, HWND window = nullptr);
    void QueueClick(POINT point, HWND window = nullptr, input::EButton button = input::EButton::Left);
    void QueueKey(int virtualKey, std::initializer_list<int> modifiers = {});
    void QueueType(const std::string& text);

    // Runs `action` the next time the GUI thread waits with an empty queue (inside a nested loop);
    // actions run in the order given, one per wait.
    void WhenIdle(std::function<void()> action);
    // True once a nested loop waited with no action left; the loop is then ended with WM_QUIT so
    // that the test does not hang.
    bool RanDry() const { return FRanDry; }

    // Reads and dispatches messages (TranslateMessage first) until the queue is idle.
    static void PumpUntilIdle();

private:
    bool OnIdle();

    std::unique_ptr<input::TInputSource> FSource;
    std::vector<std::function<void()>> FActions;
    size_t FNextAction = 0;
    bool FRanDry = false;
};

} // namespace os
