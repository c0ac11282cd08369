// Helpers the library's drawing units share and nobody outside them uses.
#pragma once

#include "vcl/Types.h"

#include "os/gdi/Gdi.h"

namespace gorvik {

// Limits drawing to the rectangle for the scope's life, then puts the context's clip region back
// as it was (none when it had none).
class TClipScope {
public:
    TClipScope(os::HDC dc, const vcl::TRect& rect);
    ~TClipScope();
    TClipScope(const TClipScope&) = delete;
    TClipScope& operator=(const TClipScope&) = delete;

private:
    os::HDC FDC;
    os::HRGN FSaved = nullptr;
};

} // namespace gorvik
