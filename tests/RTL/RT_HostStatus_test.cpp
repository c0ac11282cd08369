/*
 * Tests the host status routines, which forward status-bar codes and progress through the client's
 * GUI manager. The fixture puts a recording GUI manager into a test client and registers it with
 * SetClient. Progress sends one kStatusProgressStep per whole percent gained, and HostProgress()
 * exposes the counters, which advance even when nothing can be sent. The destructor ends any
 * progress a test left open.
 */
#include "RTL/RT_HostStatus.h"

#include "RTL/RT_ClientServerInterface.h"
#include "common/FrameworkTestSupport.h"

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;
using rtl::ComPtr;
using TStatus = frameworktest::TRecordingGUIManager::TStatus;

class HostStatus : public FrameworkTest {
protected:
    HostStatus() {
        Client->GUIManager = GUI;
        SetClient(Client.get());
    }
    ~HostStatus() override { EndHostProgress(); }

    // Progress steps sent since the last look.
    int StepsSent() {
        // Counts the step codes among the recorded calls, then clears the record so the next call
        // counts only new steps.
        int steps = 0;
        for (const TStatus& call : GUI->Calls)
            steps += call.Code == kStatusProgressStep ? 1 : 0;
        GUI->Calls.clear();
        return steps;
    }

    ComPtr<frameworktest::TRecordingGUIManager> GUI{new frameworktest::TRecordingGUIManager()};
    ComPtr<frameworktest::TTestClient> Client{new frameworktest::TTestClient()};
};

TEST_F(HostStatus, TheStatusBarRoutinesSendTheirCodes) {
    SetHostStatusBar(2, "Scanning JTag ports...");
    ClearHostStatusBar();
    PushHostStatusBar();
    PopHostStatusBar();
    // The set call sends its own code and text; clear sends -1, push -3 and pop -4.
    EXPECT_EQ(GUI->Calls, (std::vector<TStatus>{
                              {2, u"Scanning JTag ports..."}, {-1, u""}, {-3, u""}, {-4, u""}}));
}

TEST_F(HostStatus, ProgressAdvancesByTheWholePercentGained) {
    BeginHostProgress("Programming", 3);
    // Beginning pushes the status bar (-3) and then sends -5 with the caption; ending sends -6 and
    // then pops (-4).
    EXPECT_EQ(GUI->Calls, (std::vector<TStatus>{{-3, u""}, {-5, u"Programming"}}));
    GUI->Calls.clear();
    // With a total of 3, one step is 33.3 percent, rounded to 33, giving 33 codes. Two steps are
    // 66.7, rounded to 67, so 34 more. Three steps reach 100, so 33 more, and a fourth step is
    // capped, sending none.
    const int expected[] = {33, 34, 33, 0}; // 33, 67 and 100 percent, then nothing more
    for (int steps : expected) {
        StepHostProgress();
        EXPECT_EQ(StepsSent(), steps);
    }
    EndHostProgress();
    EndHostProgress();
    EXPECT_EQ(GUI->Calls, (std::vector<TStatus>{{-6, u""}, {-4, u""}})) << "the second end sends nothing";
}

TEST_F(HostStatus, AZeroTotalFillsTheBarAtTheFirstStep) {
    BeginHostProgress("Empty", 0);
    GUI->Calls.clear();
    StepHostProgress();
    EXPECT_EQ(StepsSent(), 100);
    EXPECT_EQ(HostProgress().ProgressPercent, 100);
}

TEST_F(HostStatus, StepsByNCountNAtOnceAndARestartCountsAfresh) {
    BeginHostProgress("First", 4);
    StepHostProgress();
    // Beginning again resets the count, so the step made in the first progress is not counted.
    BeginHostProgress("Again", 8);
    GUI->Calls.clear();
    StepHostProgressBy(3); // 37.5 percent rounds to 38
    EXPECT_EQ(HostProgress().ProgressCount, 3);
    EXPECT_EQ(StepsSent(), 38);
    StepHostProgressBy(10); // beyond the total: capped
    // Capped at 100 percent, so only the remaining 100 - 38 = 62 steps are sent.
    EXPECT_EQ(StepsSent(), 62);
    EXPECT_EQ(HostProgress().ProgressPercent, 100);
}

TEST_F(HostStatus, HalvesRoundToEven) {
    BeginHostProgress("Halves", 200);
    StepHostProgress(); // 0.5 -> 0
    EXPECT_EQ(HostProgress().ProgressPercent, 0);
    StepHostProgressBy(2); // 1.5 -> 2
    EXPECT_EQ(HostProgress().ProgressPercent, 2);
}

TEST_F(HostStatus, StepsOutsideAProgressDoNothing) {
    StepHostProgress();
    StepHostProgressBy(5);
    EXPECT_TRUE(GUI->Calls.empty());
    EXPECT_FALSE(HostProgress().ProgressActive);
}

TEST_F(HostStatus, WithoutHostOrStatusBarNothingIsSent) {
    SetClient(nullptr);
    SetHostStatusBar(1, "lost");
    BeginHostProgress("Without host", 2);
    StepHostProgress();
    // With no client nothing is sent, yet one step of two still sets the percentage to 50.
    EXPECT_EQ(HostProgress().ProgressPercent, 50) << "the counters still follow";
    EndHostProgress();
    SetClient(Client.get());
    // A client without a GUI manager sends nothing either.
    Client->GUIManager = nullptr;
    SetHostStatusBar(1, "no frame");
    EXPECT_TRUE(GUI->Calls.empty());
}

} // namespace
} // namespace gorvik
