// The input method as the application sees it: an input context per window while an input method
// is installed, the result string of the finished composition, and the composition window and
// font the application sets.
#include "os/Input.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"

#include <algorithm>
#include <cstring>

namespace os {

namespace {

TWindowState& Windows() { return Ctx().Windows; }

// An input context stands for its window.
HWND WindowOf(HIMC context) { return reinterpret_cast<HWND>(context); }

} // namespace

// The window handle itself is handed out as the context, so no context object is allocated and
// there is nothing to free later; nullptr when no input method is installed or the window has no
// record.
HIMC ImmGetContext(HWND window) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    if (!windows.Input.Ime.Installed || !FindRecord(windows, window))
        return nullptr;
    return reinterpret_cast<HIMC>(window);
}

// Nothing is held per context, so releasing only reports whether a context was passed at all.
BOOL ImmReleaseContext(HWND, HIMC context) { return context ? TRUE : FALSE; }

// The result and composition strings are shared rather than kept per context, so every non-null
// context reads the same text.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes) {
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    if (!context || !windows.Input.Ime.Installed)
        return IMM_ERROR_GENERAL;
    const std::u16string* text = nullptr;
    if (index == GCS_RESULTSTR)
        text = &windows.Input.Ime.Result;
    else if (index == GCS_COMPSTR)
        text = &windows.Input.Ime.Composition;
    else
        return IMM_ERROR_NODATA;
    // Size in bytes of the UTF-16 text, for example 3 code units give 6.
    const auto bytes = static_cast<LONG>(text->size() * sizeof(char16_t));
    // A zero size or a missing buffer asks for the size alone, and nothing is copied.
    if (bufferBytes == 0 || !buffer)
        return bytes;
    // At most the buffer's size is copied, rounded down to an even count so no half code unit is
    // written: a 7-byte buffer for 6 bytes of text takes 6, a 5-byte buffer takes 4.
    const DWORD copied = std::min<DWORD>(bufferBytes, static_cast<DWORD>(bytes)) & ~DWORD{1};
    std::memcpy(buffer, text->data(), copied);
    return static_cast<LONG>(copied);
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
    if (!context || !form)
        return FALSE;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Settings are keyed by the window the context stands for; operator[] creates a default entry
    // the first time a window is touched.
    input::TImeSettings& settings = windows.Input.Ime.Settings[WindowOf(context)];
    settings.WindowStyle = form->dwStyle;
    settings.WindowPosition = form->ptCurrentPos;
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC context, COMPOSITIONFORM* form) {
    if (!context || !form)
        return FALSE;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    // Reading a window that has no settings inserts defaults and returns them; rcArea is neither
    // stored nor filled in.
    const input::TImeSettings& settings = windows.Input.Ime.Settings[WindowOf(context)];
    form->dwStyle = settings.WindowStyle;
    form->ptCurrentPos = settings.WindowPosition;
    return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font) {
    if (!context || !font)
        return FALSE;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    input::TImeSettings& settings = windows.Input.Ime.Settings[WindowOf(context)];
    // HasFont lets ImmGetCompositionFontW fail until a font has been set for this window.
    settings.HasFont = true;
    settings.Font = *font;
    return TRUE;
}

BOOL ImmGetCompositionFontW(HIMC context, LOGFONTW* font) {
    if (!context || !font)
        return FALSE;
    TWindowState& windows = Windows();
    std::lock_guard lock(windows.Lock);
    const input::TImeSettings& settings = windows.Input.Ime.Settings[WindowOf(context)];
    if (!settings.HasFont)
        return FALSE;
    *font = settings.Font;
    return TRUE;
}

} // namespace os

namespace os::input {

// Only the flag changes; stored settings and texts stay as they are, and ImmGetContext and
// ImmGetCompositionStringW check the flag.
void SetInputMethod(bool installed) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    windows.Input.Ime.Installed = installed;
}

// The result is stored before the messages go out so a handler calling ImmGetCompositionStringW
// with GCS_RESULTSTR during WM_IME_COMPOSITION reads it; it is cleared again after
// WM_IME_ENDCOMPOSITION.
void CompleteComposition(const std::u16string& result) {
    HWND focus = nullptr;
    {
        TWindowState& windows = Ctx().Windows;
        std::lock_guard lock(windows.Lock);
        focus = windows.Focus;
        windows.Input.Ime.Result = result;
        windows.Input.Ime.Composition.clear();
    }
    // The lock is released before sending so handlers can take it in the Imm calls; with no focus
    // window nothing is sent, but the result is still cleared.
    if (focus) {
        SendInternal(focus, WM_IME_STARTCOMPOSITION, 0, 0);
        // wParam carries the last code unit of the result, 0 for an empty result.
        SendInternal(focus, WM_IME_COMPOSITION, result.empty() ? 0 : result.back(), GCS_RESULTSTR);
        SendInternal(focus, WM_IME_ENDCOMPOSITION, 0, 0);
    }
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    windows.Input.Ime.Result.clear();
}

void NotifyInputMethod(WPARAM command) {
    HWND focus = GetFocus();
    if (focus)
        SendInternal(focus, WM_IME_NOTIFY, command, 0);
}

// find rather than operator[], so asking about a window leaves the map unchanged; a window never
// set gives default settings.
TImeSettings GetInputMethodSettings(HWND window) {
    TWindowState& windows = Ctx().Windows;
    std::lock_guard lock(windows.Lock);
    const auto it = windows.Input.Ime.Settings.find(window);
    return it == windows.Input.Ime.Settings.end() ? TImeSettings{} : it->second;
}

} // namespace os::input
