// The dialog frame with the XP look, applied to every server dialog right after its form resource
// has been read.
#pragma once

#include "vcl/Forward.h"

namespace gorvik {

// Acts only in the library's own XP look (theme mode 1); in the other modes the dialog keeps the
// system frame. The self-drawn frame is not part of the library yet, so a dialog in mode 1 keeps
// the system frame as well.
void ApplyXPFormTheme(vcl::TCustomForm* dialog);

} // namespace gorvik
