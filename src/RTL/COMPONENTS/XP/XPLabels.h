// What a label's link does when clicked, and the two library-wide navigation hooks through which
// links reach the framework's address handling.
#pragma once

#include <cstdint>
#include <string>

namespace gorvik {

// xlsCustom fires the label's click event; xlsNavigate and xlsNavigateInNewWindow call the first
// and the second navigation hook; xlsOpenExternally opens the address with the shell.
enum class TXPLinkStyle : uint8_t { xlsCustom, xlsNavigate, xlsNavigateInNewWindow, xlsOpenExternally };

using TXPNavigateHook = void (*)(const std::string& address);
// Both nil until the framework sets them at start-up; a link whose hook is nil does nothing.
TXPNavigateHook& XPNavigateHook();
TXPNavigateHook& XPNavigateInNewWindowHook();

} // namespace gorvik
