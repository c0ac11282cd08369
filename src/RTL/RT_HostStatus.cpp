/*
 * Forwards status-bar and progress-bar requests to the host's GUI manager and keeps the counters
 * of one progress run in a single function-local static. BeginHostProgress pushes the bar and
 * switches progress on. StepHostProgress and StepHostProgressBy turn the count into whole percent
 * and send one step code per percent gained. EndHostProgress switches progress off and pops the
 * bar, so each Begin needs a matching End to restore the bar. Without a client SetHostStatusBar
 * sends nothing, yet the counters still move.
 */
#include "RTL/RT_HostStatus.h"

#include "RTL/RT_ClientServerInterface.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <string>

namespace gorvik {

namespace {

// Built on first use and shared by every progress call in this file; HostProgress hands out a
// read-only view of it.
THostProgress& Progress() {
    static THostProgress progress;
    return progress;
}

} // namespace

rtl::ComPtr<IGUIManager> GUIManagerOf(IClient* client) {
    rtl::ComPtr<IGUIManager> manager;
    if (client)
        rtl::CheckResult(client->GetGUIManager(manager.put()));
    return manager;
}

rtl::ComPtr<IGUIManager> HostGUIManager() { return GUIManagerOf(GetClient().get()); }

void SetHostStatusBar(int32_t code, std::string_view text) {
    if (const rtl::ComPtr<IGUIManager> manager = HostGUIManager())
        rtl::CheckResult(manager->SetStatus(code, rtl::Utf8ToUtf16(text)));
}

void ClearHostStatusBar() {
    SetHostStatusBar(kStatusClear, "");
}

void PushHostStatusBar() {
    SetHostStatusBar(kStatusPush, "");
}

void PopHostStatusBar() {
    SetHostStatusBar(kStatusPop, "");
}

void BeginHostProgress(std::string_view caption, int32_t total) {
    PushHostStatusBar();
    SetHostStatusBar(kStatusProgressOn, caption);
    THostProgress& progress = Progress();
    progress.ProgressTotal = total;
    progress.ProgressCount = 0;
    progress.ProgressPercent = 0;
    progress.ProgressActive = true;
}

void EndHostProgress() {
    THostProgress& progress = Progress();
    if (!progress.ProgressActive)
        return;
    SetHostStatusBar(kStatusProgressOff, "");
    PopHostStatusBar();
    progress.ProgressActive = false;
}

void StepHostProgress() {
    THostProgress& progress = Progress();
    if (!progress.ProgressActive)
        return;
    ++progress.ProgressCount;
    // A total of 0 would divide by zero, so it counts as complete at once.
    int32_t percent = 100;
    if (progress.ProgressTotal != 0)
        percent = static_cast<int32_t>(
            rtl::Round(static_cast<double>(progress.ProgressCount) * 100.0 / progress.ProgressTotal));
    if (percent > 100)
        percent = 100;
    // One step code per percent gained, e.g. total 3: count 1 rounds 33.3 to 33 and sends 33
    // steps, count 2 gives 67 and sends 34 more.
    for (int32_t i = progress.ProgressPercent; i < percent; ++i)
        SetHostStatusBar(kStatusProgressStep, "");
    progress.ProgressPercent = percent;
}

void StepHostProgressBy(int32_t n) {
    THostProgress& progress = Progress();
    if (!progress.ProgressActive)
        return;
    // Adds n-1 here and lets StepHostProgress add the last one, so the percent and the step codes
    // come from one place; n of 0 leaves the count as it was.
    progress.ProgressCount += n - 1;
    StepHostProgress();
}

const THostProgress& HostProgress() {
    return Progress();
}

} // namespace gorvik
