/*
 * Animates controls' bounds synchronously. AddControl records each control's present bounds and a
 * rounded per-frame step, Run then sets intermediate bounds frame by frame, and the exact targets
 * come at the end. Controls that implement IAnimatedControl are bracketed by BeginAnimation and
 * EndAnimation, and EndAnimation runs even when a frame throws. Pre-actions run before any control
 * is touched and post-actions after the final bounds are set. The animator keeps raw pointers and
 * owns neither the controls nor the callback data.
 */
#include "RTL/COMPONENTS/XP/XPAnimations.h"

#include "os/Clock.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <limits>

namespace gorvik {

namespace {

// The distance between bounds far apart needs 33 bits; a step beyond the int range is held at its
// end, which the frames' clamp to the target absorbs.
int32_t StepOf(int32_t target, int32_t start, int32_t frames) {
    // The difference is taken in 64 bits before dividing. From 0 to 100 over 3 frames, the step is
    // round(33.33) = 33, so frames 1 and 2 give 33 and 66 and the final SetBounds gives 100.
    const int64_t step = rtl::Round(static_cast<double>(static_cast<int64_t>(target) - start) / frames);
    return static_cast<int32_t>(
        std::clamp<int64_t>(step, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The value after k steps, never past the target: a rounded step may overshoot on the last frames.
int32_t FrameValue(int32_t start, int32_t step, int32_t k, int32_t target) {
    // The value is computed in 64 bits so k·step cannot overflow before it is clamped to the
    // target, in whichever direction the motion runs.
    const int64_t value = static_cast<int64_t>(start) + static_cast<int64_t>(k) * step;
    return static_cast<int32_t>(start <= target ? std::min<int64_t>(value, target) : std::max<int64_t>(value, target));
}

// The result is null when the control does not implement IAnimatedControl, and that control is
// then only moved.
IAnimatedControl* AnimatedOf(vcl::TControl* control) { return dynamic_cast<IAnimatedControl*>(control); }

} // namespace

// The interval is stored as given, and Run sleeps a negative interval as 0.
TControlAnimator::TControlAnimator(int32_t interval, int32_t frameCount)
    : FInterval(interval), FFrameCount(std::max(frameCount, 1)) {}

void TControlAnimator::AddControl(vcl::TControl* control, const TAnimationBounds& target) {
    TControlAnimation animation;
    animation.Animator = this;
    animation.Control = control;
    animation.Target = target;
    // The start bounds are captured now, so a control moved between AddControl and Run still
    // animates from this position.
    animation.Start = {control->GetLeft(), control->GetTop(), control->GetWidth(), control->GetHeight()};
    animation.Step = {StepOf(target.Left, animation.Start.Left, FFrameCount),
                      StepOf(target.Top, animation.Start.Top, FFrameCount),
                      StepOf(target.Width, animation.Start.Width, FFrameCount),
                      StepOf(target.Height, animation.Start.Height, FFrameCount)};
    // The same control can be added more than once, and each entry then sets its bounds in turn on
    // every frame.
    FAnimations.push_back(animation);
}

void TControlAnimator::AddPreAction(TAnimationProc proc, void* data) { FPreActions.push_back({proc, data}); }

void TControlAnimator::AddPostAction(TAnimationProc proc, void* data) { FPostActions.push_back({proc, data}); }

void TControlAnimator::Run() {
    // The pre-actions run before any BeginAnimation, so an exception here leaves every control
    // untouched and no EndAnimation is needed.
    for (const TControlAnimaction& action : FPreActions)
        action.Proc(action.Data);
    for (const TControlAnimation& a : FAnimations)
        if (IAnimatedControl* animated = AnimatedOf(a.Control))
            animated->BeginAnimation();
    // The same helper closes the animation on both the normal path and the exception path.
    auto endAll = [this] {
        for (const TControlAnimation& a : FAnimations)
            if (IAnimatedControl* animated = AnimatedOf(a.Control))
                animated->EndAnimation();
    };
    try {
        // Frame 0 is the start and the frame count is the exact target, so a count of 1 runs no
        // frame and goes straight to the targets.
        for (int32_t k = 1; k < FFrameCount; ++k) {
            for (const TControlAnimation& a : FAnimations)
                a.Control->SetBounds(FrameValue(a.Start.Left, a.Step.Left, k, a.Target.Left),
                                     FrameValue(a.Start.Top, a.Step.Top, k, a.Target.Top),
                                     FrameValue(a.Start.Width, a.Step.Width, k, a.Target.Width),
                                     FrameValue(a.Start.Height, a.Step.Height, k, a.Target.Height));
            // Refreshes come only after every control has its new bounds, so one frame is painted
            // as a whole, and each parent is refreshed too so the uncovered area is repainted.
            for (const TControlAnimation& a : FAnimations) {
                a.Control->Refresh();
                if (vcl::TWinControl* parent = a.Control->GetParent())
                    parent->Refresh();
            }
            os::Sleep(static_cast<os::DWORD>(std::max(FInterval, 0)));
        }
    } catch (...) {
        endAll();
        throw;
    }
    endAll();
    // The targets are set after EndAnimation, so controls that held back their layout lay out
    // again at their final size.
    for (const TControlAnimation& a : FAnimations)
        a.Control->SetBounds(a.Target.Left, a.Target.Top, a.Target.Width, a.Target.Height);
    for (const TControlAnimaction& action : FPostActions)
        action.Proc(action.Data);
}

} // namespace gorvik
