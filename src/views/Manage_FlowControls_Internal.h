// What the flow strip's sources share: the workspace's preferences as the strip reaches them,
// and texts of flows.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"
#include "views/Manage_Workbench_Internal.h"

#include <string>

namespace gorvik::flowstrip {

// Sizes of the strip's parts.
inline constexpr int32_t kBarHeight = 24;
inline constexpr int32_t kStageRowHeight = 22;
inline constexpr int32_t kCollapsedBarWidth = 40;
inline constexpr int32_t kWideBarWidth = 200;
inline constexpr int32_t kBarGap = 2;
inline constexpr int32_t kNarrowStripWidth = 326;
inline constexpr int32_t kSmallButtonWidth = 16;

// The workspace's preferences; nil without workspace.
rtl::ComPtr<INexusWorkbenchPreferences_Internal> Preferences();

// The flow's texts as 8-bit text; empty for nil.
std::string FlowName(IProcessFlow* flow);
std::string FlowCaption(IProcessFlow* flow);
std::string FlowDescription(IProcessFlow* flow);
bool FlowIsRunning(IProcessFlow* flow);
bool FlowIsRunnable(IProcessFlow* flow);
bool FlowIsCategory(IProcessFlow* flow);
int32_t FlowState(IProcessFlow* flow);
int32_t FlowResult(IProcessFlow* flow);
int32_t FlowChildCount(IProcessFlow* flow);
rtl::ComPtr<IProcessFlow> FlowChild(IProcessFlow* flow, int32_t index);
// The link's download flow; nil for a nil link.
rtl::ComPtr<IProcessFlow> DownloadFlowOf(IDeviceLink* link);

} // namespace gorvik::flowstrip
