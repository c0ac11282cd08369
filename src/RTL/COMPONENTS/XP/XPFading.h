// Animation ticks for objects that fade, and the lightness fade of colours and bitmaps. The bar
// pack's menu items brighten their glyph when the pointer enters them and darken it when it leaves;
// they reach this service through the bar pack's fade hooks, installed by the library's start-up.
#pragma once

#include "os/Messages.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

#include <cstdint>

namespace gorvik {

// The tick, with wParam 0 and lParam 0, handed to each registered object's Dispatch.
constexpr os::UINT XPM_ANIMATE = os::WM_USER + 6;
// Period of the ticks, in milliseconds.
constexpr os::UINT kAnimationInterval = 20;

// Fade kinds: darker by the level, lighter over the steps (in), darker over the steps (out).
constexpr uint8_t xfkDarken = 0;
constexpr uint8_t xfkFadeIn = 1;
constexpr uint8_t xfkFadeOut = 2;

// One registered object: its identity and how its Dispatch is reached.
struct TAnimatedEntry {
    void* Object = nullptr;
    void (*Dispatch)(void* object, vcl::TMessage& message) = nullptr;
};

// Appends the object (duplicates allowed: each entry gets its own tick); the first one starts the
// thread timer. A timer that cannot be made leaves the service without ticks, silently.
void RegisterAnimatedEntry(const TAnimatedEntry& entry);
// Removes the object's first entry (nothing when it has none); the last one stops the timer.
void UnregisterAnimatedEntry(const void* object);

// Any object with Dispatch(vcl::TMessage&) may register; it must unregister before it goes.
template <class T>
void RegisterAnimatedControl(T* object) {
    RegisterAnimatedEntry({object, [](void* target, vcl::TMessage& message) { static_cast<T*>(target)->Dispatch(message); }});
}
template <class T>
void UnregisterAnimatedControl(T* object) {
    UnregisterAnimatedEntry(static_cast<void*>(object));
}

// The timer's procedure: XPM_ANIMATE to every entry, from the last to the first, so that an object
// may unregister itself while it handles its tick.
void AnimationTimerProc(os::HWND window, os::UINT message, os::UINT_PTR id, os::DWORD time);

// Entries registered now, and the timer (0 while none runs).
int AnimatedEntryCount();
os::UINT_PTR AnimationTimerId();

// The colour with its lightness changed: kind 0 darker by `level` tenths; kind 1 from (10 - level)
// tenths of the lightness at step 0 to (10 + level) tenths at step 8; kind 2 the other way round;
// limited to 255. Other kinds leave the colour's lightness as it is.
vcl::TColor FadeColor(vcl::TColor color, uint8_t kind, int step, uint8_t level);
// Converts the bitmap to 24 bits per pixel and fades every pixel.
void FadeBitmap(vcl::TBitmap* bitmap, uint8_t kind, int step, uint8_t level);

// Gives the bar pack's item controls this service and fade, and takes them away again (which also
// stops the timer and forgets every entry).
void InitXPFading();
void FinalizeXPFading();

} // namespace gorvik
