// The captioned frame that groups controls on the plug-in's forms, painted in each theme mode, and
// two routines for page controls that keep their pages in a list.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <algorithm>

namespace gorvik {

class TXPCustomGroupBox : public TXPCustomControl {
public:
    explicit TXPCustomGroupBox(vcl::TComponent* owner);

protected:
    void AdjustClientRect(vcl::TRect& rect) override;
    void CreateParams(vcl::TCreateParams& params) override;
    void Paint() override;
    void Dispatch(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMCtl3DChanged(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;
    void CMDialogChar(vcl::TMessage& message) override;

private:
    void PaintThemed(os::HDC dc);
    void WMEraseBkgnd(vcl::TMessage& message) override;
    void WMNCCalcSize(vcl::TMessage& message);
};

class TXPGroupBox : public TXPCustomGroupBox {
public:
    using TXPCustomGroupBox::TXPCustomGroupBox;
    using TXPCustomControl::GetSmoothDraw;
    using TXPCustomControl::SetSmoothDraw;
};

// The position of the active page in the page list; -1 without an active page or when the active
// page has no page control.
template <class TPageControl>
int GetActivePageIndex(TPageControl* pageControl) {
    auto* page = pageControl->GetActivePage();
    if (!page || !page->GetPageControl())
        return -1;
    const auto& pages = pageControl->GetPages();
    const auto it = std::find(pages.begin(), pages.end(), page);
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

// The page at that index of the page list.
template <class TPageControl>
auto GetPageByIndex(TPageControl* pageControl, int index) {
    return pageControl->GetPages().at(static_cast<size_t>(index));
}

} // namespace gorvik
