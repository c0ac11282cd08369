// The shape the Devices view uses for outlines and spacers: a drag image stays visible while it
// passes over it.
#pragma once

#include "vcl/ExtCtrls.h"

namespace gorvik {

class TXPShape : public vcl::TShape {
public:
    explicit TXPShape(vcl::TComponent* owner) : vcl::TShape(owner) {
        vcl::TControlStyle style = GetControlStyle();
        style.Include(vcl::csDisplayDragImage);
        SetControlStyle(style);
    }
};

} // namespace gorvik
