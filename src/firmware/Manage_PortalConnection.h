// Whether the plug-in may connect to the maker's servers: the portal connection preference that
// the host's account management keeps, read afresh on every call. Also the portal table cache
// folder, made when the library loads.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace gorvik {

// The connection modes and their stored texts.
constexpr int32_t kPortalConnect = 0;            // "Connect": connections allowed
constexpr int32_t kPortalConnectTemporarily = 1; // "ConnectTemporarily": treated as not allowed
constexpr int32_t kPortalDoNotConnect = 2;       // "DoNotConnect"

// The mode of a stored text, compared ignoring ASCII letter case; any other text gives "Connect".
int32_t PortalConnectionModeOf(std::string_view text);
// The host's options service when there is a host, else the process's own.
rtl::ComPtr<IOptionsManager> GetPortalOptions();
// The mode stored as "ConnectWithVeltrane" in section "General" of the server "VeltranePortal";
// "Connect" when nothing is stored. Raises when the options service fails.
int32_t GetPortalConnectionMode();

// The portal table cache folder (with a trailing delimiter); empty before the unit starts and
// after it stops.
std::string GetPortalTableCacheFolder();
// Library load: builds the folder's path below the common application-data folder and creates
// it with its missing parents; a second call does nothing.
void InitializePortalConnectionUnit();
// Library unload: forgets the path.
void FinalizePortalConnectionUnit();

} // namespace gorvik
