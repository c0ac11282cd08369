// The bounds animator on the test clock: the frames it shows, the order of its callbacks, the end
// of the animation also after an error, and the frame count of 0.
#include "RTL/COMPONENTS/XP/XPAnimations.h"

#include "common/VclTestSupport.h"

#include "os/Clock.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

namespace gorvik {
namespace {

using vcltest::TLog;
using vcltest::VclTest;

// Each bounds change is logged with the milliseconds since Start. A set width equal to FailAtWidth
// throws before the bounds are applied.
class TRecordingControl : public vcl::TCustomControl, public IAnimatedControl {
public:
    explicit TRecordingControl(vcl::TComponent* owner) : vcl::TCustomControl(owner) {}
    TLog* Log = nullptr;
    int FailAtWidth = -1;
    void BeginAnimation() override { Log->Add("begin"); }
    void EndAnimation() override { Log->Add("end"); }
    void SetBounds(int left, int top, int width, int height) override {
        // Nothing is logged or thrown while Log is null. This keeps MakeControl's own SetBounds
        // out of the record.
        if (Log && width == FailAtWidth)
            throw rtl::Exception("no room");
        vcl::TCustomControl::SetBounds(left, top, width, height);
        if (Log)
            Log->Add(std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(width) + "," +
                     std::to_string(height) + " @" + std::to_string(os::GetTickCount() - Start));
    }
    // Start is set after the initial bounds, so the first frame is logged at @0.
    os::DWORD Start = 0;
};

void Note(void* data) { static_cast<TLog*>(data)->Add("action"); }

class XPAnimator : public VclTest {
protected:
    TRecordingControl* MakeControl(int l, int t, int w, int h) {
        // Each call makes a new form and overwrites Form, so later controls in the same test get
        // the newest form as owner.
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        auto* control = vcl::Create<TRecordingControl>(Form);
        control->SetParent(Form);
        control->SetBounds(l, t, w, h);
        control->Log = &Log;
        control->Start = os::GetTickCount();
        return control;
    }
    vcl::TForm* Form = nullptr;
    TLog Log;
};

TEST_F(XPAnimator, FramesRoundToEvenStepsAndEndOnTheTarget) {
    auto* control = MakeControl(0, 0, 55, 20);
    TControlAnimator animator(2, 10);
    animator.AddPreAction(Note, &Log);
    animator.AddControl(control, TAnimationBounds::Create(9, 0, 0, 21));
    animator.AddPostAction(Note, &Log);
    animator.Run();
    // Left steps 1 (0.9), width -6 (-5.5 to the even neighbour), height 0 (0.1): it jumps at the end.
    const std::vector<std::string> expected = {
        "action", "begin", "1,0,49,20 @0", "2,0,43,20 @2", "3,0,37,20 @4", "4,0,31,20 @6", "5,0,25,20 @8",
        "6,0,19,20 @10", "7,0,13,20 @12", "8,0,7,20 @14", "9,0,1,20 @16", "end", "9,0,0,21 @18", "action"};
    EXPECT_EQ(Log.Lines, expected);
}

TEST_F(XPAnimator, NeverOvershootsTheTarget) {
    auto* control = MakeControl(0, 0, 10, 10);
    TControlAnimator animator(1, 10);
    // With steps of 2 the frames go 2, 4, ..., 14. The check below asks that no frame passes 15
    // and that the last lands on it.
    animator.AddControl(control, TAnimationBounds::Create(15, 0, 10, 10)); // step round(1.5) = 2
    Log.Clear();
    animator.Run();
    for (const std::string& line : Log.Lines) {
        if (line.find(',') != std::string::npos) {
            EXPECT_LE(std::stoi(line), 15) << line;
        }
    }
    EXPECT_EQ(control->GetLeft(), 15);
}

// Bounds two thousand million apart: the distance needs 33 bits.
TEST_F(XPAnimator, BoundsFarApartMoveInOrderToTheTarget) {
    // Going from -2000000000 to 2000000000 over 4 frames gives 4000000000, more than an int32
    // holds; each frame moves 1000000000.
    auto* control = MakeControl(-2000000000, 0, 10, 10);
    TControlAnimator animator(1, 4);
    animator.AddControl(control, TAnimationBounds::Create(2000000000, 0, 10, 10));
    Log.Clear();
    animator.Run();
    std::vector<long long> lefts;
    for (const std::string& line : Log.Lines)
        if (line.find(',') != std::string::npos)
            lefts.push_back(std::stoll(line));
    const std::vector<long long> expected = {-1000000000, 0, 1000000000, 2000000000};
    EXPECT_EQ(lefts, expected);
}

TEST_F(XPAnimator, FrameCountsOfOneAndZeroShowNoFrame) {
    for (int frames : {1, 0, -3}) {
        auto* control = MakeControl(0, 0, 10, 10);
        Log.Clear();
        const os::DWORD before = os::GetTickCount();
        TControlAnimator animator(50, frames);
        // Counts of 1, 0 and -3 are all held as 1. That single frame sets the target after "end",
        // with no sleep despite the 50 ms interval.
        EXPECT_EQ(animator.GetFrameCount(), 1);
        animator.AddPreAction(Note, &Log);
        animator.AddControl(control, TAnimationBounds::Create(20, 20, 30, 30));
        animator.AddPostAction(Note, &Log);
        animator.Run();
        EXPECT_EQ(Log.Lines, (std::vector<std::string>{"action", "begin", "end", "20,20,30,30 @0", "action"})) << frames;
        EXPECT_EQ(os::GetTickCount(), before) << "no sleep";
    }
}

TEST_F(XPAnimator, WithoutControlsItStillSleepsBetweenTheActions) {
    TControlAnimator animator(3, 5);
    const os::DWORD before = os::GetTickCount();
    animator.AddPreAction(Note, &Log);
    animator.Run();
    // 5 frames leave 4 gaps of 3 ms, which gives 12 ms even with no control to move.
    EXPECT_EQ(os::GetTickCount() - before, 12u);
}

TEST_F(XPAnimator, StartBoundsAreTakenWhenAdded) {
    auto* control = MakeControl(0, 0, 10, 10);
    // The interval is 0 and there are 2 frames. The start (0, 0) is taken at AddControl, so the
    // first frame lands halfway to 10 at 5, not halfway from 100.
    TControlAnimator animator(0, 2);
    animator.AddControl(control, TAnimationBounds::Create(10, 0, 10, 10));
    animator.AddPreAction([](void* c) { static_cast<vcl::TControl*>(c)->SetBounds(100, 100, 10, 10); }, control);
    Log.Clear();
    animator.Run();
    EXPECT_EQ(Log.Lines[0], "100,100,10,10 @0") << "the pre-action";
    EXPECT_EQ(Log.Lines[2], "5,0,10,10 @0") << "the first frame puts it back on its path";
}

TEST_F(XPAnimator, AnErrorInAFrameStillEndsTheAnimation) {
    auto* control = MakeControl(0, 0, 10, 10);
    auto* plain = vcl::Create<vcl::TCustomControl>(Form); // no animation interface, no parent
    plain->SetBounds(0, 0, 5, 5);
    TControlAnimator animator(1, 4);
    // The width goes from 10 to 50 in steps of 10, so the first frame gives 20 and the second
    // reaches 30 and throws.
    animator.AddControl(control, TAnimationBounds::Create(0, 0, 50, 10));
    // From 5 to 9 in 4 frames is 1 per frame. The control comes first in each frame, so the plain
    // control is moved only in the first frame, to 6.
    animator.AddControl(plain, TAnimationBounds::Create(0, 0, 9, 5));
    animator.AddPostAction(Note, &Log);
    control->FailAtWidth = 30;
    Log.Clear();
    EXPECT_THROW(animator.Run(), rtl::Exception);
    // "end" is still logged after the error, while the post-action is never run.
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"begin", "0,0,20,10 @0", "end"}));
    EXPECT_EQ(control->GetWidth(), 20) << "left at the last frame";
    EXPECT_EQ(plain->GetWidth(), 6);
}

} // namespace
} // namespace gorvik
