// A pair of arrow buttons that step a value: one step per click, repeated while a button is held.
// Spin edits carry one at their right side and let it step them directly.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>
#include <memory>

namespace vcl {
class TTimer;
}

namespace gorvik {

enum class TUpDownKind : uint8_t { udkHorizontal = 0, udkVertical = 1 };

// What an up-down steps when it sits on it (the spin edits): a read-only target blocks the step
// and the up-down's own events alike.
class TXPUpDownTarget {
public:
    virtual ~TXPUpDownTarget() = default;
    virtual bool UpDownReadOnly() = 0;
    virtual void UpDownStepUp() = 0;
    virtual void UpDownStepDown() = 0;
};

class TXPUpDown : public TXPCustomControl {
public:
    explicit TXPUpDown(vcl::TComponent* owner);
    ~TXPUpDown() override;

    TUpDownKind GetKind() const { return FKind; }
    void SetKind(TUpDownKind kind);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool flat);
    const vcl::TNotifyEvent& GetOnUpClick() const { return FOnUpClick; }
    void SetOnUpClick(vcl::TNotifyEvent handler) { FOnUpClick = std::move(handler); }
    const vcl::TNotifyEvent& GetOnDownClick() const { return FOnDownClick; }
    void SetOnDownClick(vcl::TNotifyEvent handler) { FOnDownClick = std::move(handler); }

    // The first button (left or upper) steps up, the second (right or lower) steps down; with an
    // odd size the middle row or column belongs to neither.
    vcl::TRect GetFirstButtonRect();
    vcl::TRect GetSecondButtonRect();
    // 32 x 16 when horizontal, 16 x 32 when vertical, at the current place.
    void ResetSize();
    void UpClick();
    void DownClick();

    void GetPublishedProperties(vcl::TPropertyList& list) const override;

protected:
    virtual void DoUpClick();
    virtual void DoDownClick();
    virtual void DrawButton(const vcl::TRect& rect, bool pressed, bool hot, bool first);

    void Paint() override;
    void Click() override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void WMLButtonDown(vcl::TMessage& message) override;
    void WMLButtonDblClk(vcl::TMessage& message) override;
    void WMMouseMove(vcl::TMessage& message) override;
    void WMLButtonUp(vcl::TMessage& message) override;

private:
    vcl::TTimer* GetTimer();
    void TimerTick(vcl::TObject* sender);
    void UpdateHotState(vcl::TPoint point);
    void DrawFlatArrow(const vcl::TRect& rect, vcl::TColor color, bool first);

    TUpDownKind FKind = TUpDownKind::udkHorizontal;
    bool FFlat = false;
    bool FUpPressed = false;
    bool FUpHot = false;
    bool FDownPressed = false;
    bool FDownHot = false;
    bool FMouseInside = false;
    bool FMouseDown = false;
    bool FUpClicked = false;
    std::unique_ptr<vcl::TTimer> FTimer;
    vcl::TNotifyEvent FOnUpClick;
    vcl::TNotifyEvent FOnDownClick;
};

} // namespace gorvik
