/*
 * Keeps one process-wide list of animated objects and one windowless timer that sends each of them
 * an XPM_ANIMATE tick every period. The first registration starts the timer and removing the last
 * entry stops it. Fading changes only a colour's HSL lightness, either by a fixed amount or along
 * an eight-step ramp, and bitmaps are faded pixel by pixel. InitXPFading hands registration and
 * bitmap fading to the bar pack's hooks; FinalizeXPFading withdraws the hooks, stops the timer and
 * forgets every entry.
 */
#include "RTL/COMPONENTS/XP/XPFading.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "grid/dxBar.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <vector>

namespace gorvik {

namespace {

struct TFadingState {
    std::vector<TAnimatedEntry> Entries;
    os::UINT_PTR Timer = 0;
};

TFadingState& State() {
    // Made on first use and kept for the process.
    static TFadingState state;
    return state;
}

void StopTimer(TFadingState& state) {
    if (state.Timer != 0)
        os::KillTimer(nullptr, state.Timer);
    state.Timer = 0;
}

// From `from` tenths of the lightness at step 0 to `to` tenths at the last step.
int Ramp(int lightness, int from, int to, int step) {
    // With lightness 200, from 8 and to 12, step 4 gives 8 + 16 / 8 = 10 tenths, so 200; step 8
    // gives 12 tenths, so 240. Lightness 230 at step 8 would give 276, which is capped at 255.
    const double tenths = from + static_cast<double>((to - from) * step) / 8.0;
    return static_cast<int>(std::min<int64_t>(rtl::Round(tenths * lightness / 10.0), 255));
}

} // namespace

void RegisterAnimatedEntry(const TAnimatedEntry& entry) {
    TFadingState& state = State();
    if (state.Entries.empty())
        state.Timer = os::SetTimer(nullptr, 0, kAnimationInterval, &AnimationTimerProc);
    state.Entries.push_back(entry);
}

void UnregisterAnimatedEntry(const void* object) {
    TFadingState& state = State();
    const auto found = std::find_if(state.Entries.begin(), state.Entries.end(),
                                    [object](const TAnimatedEntry& entry) { return entry.Object == object; });
    if (found == state.Entries.end())
        return;
    state.Entries.erase(found);
    if (state.Entries.empty())
        StopTimer(state);
}

void AnimationTimerProc(os::HWND, os::UINT, os::UINT_PTR, os::DWORD) {
    TFadingState& state = State();
    // Each entry is copied before its Dispatch runs, so the call still has a valid entry if the
    // handler erases from the vector.
    for (int i = static_cast<int>(state.Entries.size()) - 1; i >= 0; --i) {
        // An object that unregistered more than its own entry shortened the list under us.
        if (i >= static_cast<int>(state.Entries.size()))
            continue;
        const TAnimatedEntry entry = state.Entries[static_cast<size_t>(i)];
        vcl::TMessage message{XPM_ANIMATE, 0, 0, 0};
        entry.Dispatch(entry.Object, message);
    }
}

int AnimatedEntryCount() {
    return static_cast<int>(State().Entries.size());
}

os::UINT_PTR AnimationTimerId() {
    return State().Timer;
}

vcl::TColor FadeColor(vcl::TColor color, uint8_t kind, int step, uint8_t level) {
    // For xfkDarken with level 3 and lightness 200, MulDiv(200, 7, 10) gives 140. A level above 10
    // makes lo negative, which the clamp below brings back to 0.
    const int lo = 10 - level;
    const int hi = 10 + level;
    uint8_t hue = 0, saturation = 0, lightness = 0;
    ColorToHSL(color, hue, saturation, lightness);
    int l = lightness;
    switch (kind) {
    case xfkDarken:
        l = rtl::MulDiv(l, lo, 10);
        break;
    case xfkFadeIn:
        l = Ramp(l, lo, hi, step);
        break;
    case xfkFadeOut:
        l = Ramp(l, hi, lo, step);
        break;
    default:
        break;
    }
    return HSLToColor(hue, saturation, static_cast<uint8_t>(std::clamp(l, 0, 255)));
}

void FadeBitmap(vcl::TBitmap* bitmap, uint8_t kind, int step, uint8_t level) {
    bitmap->SetPixelFormat(vcl::TPixelFormat::pf24bit);
    for (int row = 0; row < bitmap->GetHeight(); ++row) {
        auto* pixel = static_cast<uint8_t*>(bitmap->ScanLine(row));
        for (int x = 0; x < bitmap->GetWidth(); ++x, pixel += 3) {
            // A 24-bit row stores blue, green, red. TColor keeps red in its low byte, so pixel[2]
            // goes lowest and the faded value is split back the same way.
            const vcl::TColor faded = FadeColor(vcl::TColor(pixel[2] | (pixel[1] << 8) | (pixel[0] << 16)), kind, step, level);
            pixel[0] = static_cast<uint8_t>(faded >> 16);
            pixel[1] = static_cast<uint8_t>(faded >> 8);
            pixel[2] = static_cast<uint8_t>(faded);
        }
    }
}

void InitXPFading() {
    grid::TdxBarFadeHooks hooks;
    // Capture-free lambdas adapt the templates to the hook's function types.
    hooks.RegisterAnimated = [](grid::TdxBarItemControl* control) { RegisterAnimatedControl(control); };
    hooks.UnregisterAnimated = [](grid::TdxBarItemControl* control) { UnregisterAnimatedControl(control); };
    hooks.FadeBitmap = [](vcl::TBitmap* bitmap, int kind, int step, int level) {
        FadeBitmap(bitmap, static_cast<uint8_t>(kind), step, static_cast<uint8_t>(level));
    };
    grid::SetBarFadeHooks(hooks);
}

void FinalizeXPFading() {
    // The hooks are removed first, so the bar pack stops registering before the timer and entries
    // are cleared.
    grid::SetBarFadeHooks({});
    TFadingState& state = State();
    StopTimer(state);
    state.Entries.clear();
}

} // namespace gorvik
