// Moves and resizes a set of controls from their present bounds to target bounds in a fixed number
// of frames, synchronously, with callbacks before the first frame and after the last. The flow
// strips of the Devices view slide and fold their bars with it.
#pragma once

#include "vcl/Controls.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gorvik {

struct TAnimationBounds {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    static TAnimationBounds Create(int32_t left, int32_t top, int32_t width, int32_t height) {
        return TAnimationBounds{left, top, width, height};
    }
    bool operator==(const TAnimationBounds&) const = default;
};

// A control that holds back its own layout while its bounds change frame by frame. The animator
// finds it with dynamic_cast on the control; a control without it is animated all the same.
class IAnimatedControl {
public:
    virtual void BeginAnimation() = 0;
    virtual void EndAnimation() = 0;

protected:
    ~IAnimatedControl() = default;
};

using TAnimationProc = void (*)(void* data);

class TControlAnimator;

// One animated control (not owned) with its start bounds, read when it is added, and its step.
struct TControlAnimation {
    TControlAnimator* Animator = nullptr;
    vcl::TControl* Control = nullptr;
    TAnimationBounds Target;
    TAnimationBounds Start;
    TAnimationBounds Step;
};

// One callback and the pointer handed to it.
struct TControlAnimaction {
    TAnimationProc Proc = nullptr;
    void* Data = nullptr;
};

class TControlAnimator {
public:
    // A frame count below 1 counts as 1 (no intermediate frame).
    TControlAnimator(int32_t interval, int32_t frameCount);

    // Start bounds are the control's bounds now, not at Run.
    void AddControl(vcl::TControl* control, const TAnimationBounds& target);
    void AddPreAction(TAnimationProc proc, void* data);
    void AddPostAction(TAnimationProc proc, void* data);
    // Pre-actions, begin, frames 1 .. count-1 each followed by a sleep of the interval, end (also
    // when a frame raised, which then passes on), exact targets, post-actions.
    void Run();

    int32_t GetInterval() const { return FInterval; }
    int32_t GetFrameCount() const { return FFrameCount; }

private:
    std::vector<TControlAnimaction> FPreActions;
    std::vector<TControlAnimation> FAnimations;
    std::vector<TControlAnimaction> FPostActions;
    int32_t FInterval;
    int32_t FFrameCount;
};

} // namespace gorvik
