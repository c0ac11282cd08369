// The host's GUI manager as plug-in code reaches it, and the host's status bar and progress bar as
// plug-in code writes to them: the three text fields, saving and restoring the bar, and one
// progress run at a time counted in whole percent. Without a host client nothing reaches a host;
// the progress counters still follow the calls.
#pragma once

#include "rtl/Interfaces.h"

#include <cstdint>
#include <string_view>

namespace gorvik {

struct IClient;
struct IGUIManager;

// The client's GUI manager; nil without a client or when the host has none. A failing host call
// raises.
rtl::ComPtr<IGUIManager> GUIManagerOf(IClient* client);
// The GUI manager of the plug-in's host client (GetClient).
rtl::ComPtr<IGUIManager> HostGUIManager();

// Status codes of the host's status bar beside the text fields 1, 2 and 3.
inline constexpr int32_t kStatusClear = -1;
inline constexpr int32_t kStatusPush = -3;
inline constexpr int32_t kStatusPop = -4;
inline constexpr int32_t kStatusProgressOn = -5;
inline constexpr int32_t kStatusProgressOff = -6;
inline constexpr int32_t kStatusProgressStep = -7;

// The GUI manager's status operation with the code and the text. A failing host call raises.
void SetHostStatusBar(int32_t code, std::string_view text);
void ClearHostStatusBar();
// Saves and restores the host's status bar.
void PushHostStatusBar();
void PopHostStatusBar();

// Saves the status bar, switches the progress bar on with the caption and starts counting
// towards the total; a running progress starts over.
void BeginHostProgress(std::string_view caption, int32_t total);
// Switches the progress bar off and restores the status bar; nothing when no progress runs.
void EndHostProgress();
// One step: the bar advances by the whole percent gained (a total of 0 means 100 at once).
void StepHostProgress();
// n steps at once.
void StepHostProgressBy(int32_t n);

// The library's progress state.
struct THostProgress {
    bool ProgressActive = false;
    int32_t ProgressTotal = 0;
    int32_t ProgressCount = 0;
    int32_t ProgressPercent = 0;
};
const THostProgress& HostProgress();

} // namespace gorvik
