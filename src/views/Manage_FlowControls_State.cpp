// The state glyph, hint and words of a flow in the flow strip, from the flow's run, its last result
// and the state of its output.
#include "views/Manage_FlowControls_State.h"

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Manage_FlowControls_Internal.h"

#include <array>

namespace gorvik {

using namespace flowstrip;

namespace {

// In the order of TFlowStripState.
constexpr std::array<TFlowStripStateLook, 7> kLooks = {{
    {ViewImageName(TViewImage::Disabled), "", "disabled"},
    {ViewImageName(TViewImage::Running), "Running", "running"},
    {ViewImageName(TViewImage::Cancelled), "Cancelled", "cancelled"},
    {ViewImageName(TViewImage::Failed), "Failed", "failed"},
    {ViewImageName(TViewImage::UpToDate), "Up to Date", "up to date"},
    {ViewImageName(TViewImage::OutOfDate), "Out of Date", "out of date"},
    {ViewImageName(TViewImage::Missing), "Missing", "missing"},
}};

struct TStateRule {
    bool (*Holds)(IProcessFlow* flow);
    TFlowStripState State;
};

// A run in progress before the result of the last run, the result before the state of the output.
constexpr TStateRule kStateRules[] = {
    {[](IProcessFlow* f) { return FlowIsRunning(f); }, TFlowStripState::Running},
    {[](IProcessFlow* f) { return FlowResult(f) == prCancelled; }, TFlowStripState::Cancelled},
    {[](IProcessFlow* f) { return FlowResult(f) == prFailed; }, TFlowStripState::Failed},
    {[](IProcessFlow* f) { return FlowState(f) == psUpToDate; }, TFlowStripState::UpToDate},
    {[](IProcessFlow* f) { return FlowState(f) == psOutOfDate; }, TFlowStripState::OutOfDate},
    {[](IProcessFlow* f) { return FlowState(f) == psNoOutput; }, TFlowStripState::Missing},
};

} // namespace

TFlowStripState GetFlowStripState(IProcessFlow* flow, bool enabled) {
    if (enabled)
        for (const TStateRule& rule : kStateRules)
            if (rule.Holds(flow))
                return rule.State;
    return TFlowStripState::Disabled;
}

const TFlowStripStateLook& GetFlowStripStateLook(TFlowStripState state) {
    return kLooks.at(static_cast<size_t>(state));
}

bool CanFlowStripDownload(IDeviceLink_Hard* link) {
    if (!link)
        return false;
    const rtl::ComPtr<INexusPort_Internal> port = link->GetPort().As<INexusPort_Internal>();
    if (!port || port->GetPortKind() != kPortKindLive)
        return false;
    rtl::ComPtr<IJTagDevice> chainDevice;
    rtl::CheckResult(link->GetChainDevice(chainDevice.put()));
    return chainDevice.get() != nullptr;
}

bool IsFlowStripEnabled(IDeviceLink_Hard* link, IProcessFlow* flow, bool isDownloadFlow) {
    if (!link || !flow)
        return false;
    return isDownloadFlow ? CanFlowStripDownload(link) : FlowIsRunnable(flow);
}

} // namespace gorvik
