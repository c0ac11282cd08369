// The colours the control tests paint and look for: a pale form ground that none of the system
// colours the controls draw with matches, and magenta for transparent picture parts.
#pragma once

#include "os/WinTypes.h"
#include "vcl/Graphics.h"

namespace gorvik {

inline constexpr vcl::TColor kFormColor = 0xD0FFFF;
inline constexpr vcl::TColor kMagenta = 0xFF00FF;

// A colour as the screen shows it (system colours resolved).
inline os::COLORREF Rgb(vcl::TColor color) { return static_cast<os::COLORREF>(vcl::ColorToRGB(color)); }

} // namespace gorvik
