// Routines the SysUtils units share inside the run-time library.
#pragma once

#include "rtl/SysUtils.h"

#include <ctime>

namespace rtl {

// A file time of the operating system as a local date and time, to the millisecond.
TDateTime FromTimeT(time_t seconds, long nanoseconds);

} // namespace rtl
