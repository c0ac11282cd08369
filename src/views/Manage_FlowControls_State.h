// The state that the flow strip shows for a flow: the glyph and hint of a bar's or stage row's state
// button, and the words the Devices view writes for it in the Output panel. One rule for both, so
// that the text never tells another state than the picture.
#pragma once

#include "devices/Manage_Interfaces.h"

#include <cstdint>
#include <string_view>

namespace gorvik {

enum class TFlowStripState : uint8_t { Disabled, Running, Cancelled, Failed, UpToDate, OutOfDate, Missing };

// How the strip shows a state: the view's image name of the state glyph, the state button's hint
// (empty for Disabled) and the state's name in a sentence ("up to date").
struct TFlowStripStateLook {
    std::string_view Image;
    std::string_view Hint;
    std::string_view Words;
};

// The first that holds: a run in progress, a last run cancelled or failed, then the state of the
// output (up to date, out of date, missing); Disabled for a flow the strip does not enable or
// whose output state it does not know. Raises when the flow cannot be read.
TFlowStripState GetFlowStripState(IProcessFlow* flow, bool enabled);
const TFlowStripStateLook& GetFlowStripStateLook(TFlowStripState state);
// Whether the strip can program the link's device: it sits on the chain of a live port. False
// without link.
bool CanFlowStripDownload(IDeviceLink_Hard* link);
// Whether the strip enables the link's flow: the download flow when the strip can program the
// device, another flow when it is runnable. False without link or flow.
bool IsFlowStripEnabled(IDeviceLink_Hard* link, IProcessFlow* flow, bool isDownloadFlow);

} // namespace gorvik
