// The self-drawn scroll bar: two arrows, a track and a thumb as long as the page, repeat on held
// arrows and track, thumb dragging and key steps. The list box carries two, driven from code.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vcl {
class TTimer;
}

namespace gorvik {

enum class TXPScrollBarKind : uint8_t { sbHorizontal = 0, sbVertical = 1 };
enum TScrollCode : uint8_t {
    scLineUp,
    scLineDown,
    scPageUp,
    scPageDown,
    scPosition,
    scTrack,
    scTop,
    scBottom,
    scEndScroll
};
// Told before each step; the handler may change the position the step goes to.
using TXPScrollEvent = std::function<void(vcl::TObject* sender, TScrollCode code, int& position)>;

// The parts of the bar, as the pointer finds them.
enum TXPScrollPart : uint8_t { spNone, spFirstArrow, spTrackBefore, spThumb, spTrackAfter, spSecondArrow };

class TCustomXPScrollBar : public TXPCustomControl {
public:
    explicit TCustomXPScrollBar(vcl::TComponent* owner);
    ~TCustomXPScrollBar() override;

    TXPScrollBarKind GetKind() const { return FKind; }
    void SetKind(TXPScrollBarKind kind);
    int GetMin() const { return FMin; }
    void SetMin(int value) { SetParams(FPosition, value, FMax); }
    int GetMax() const { return FMax; }
    void SetMax(int value) { SetParams(FPosition, FMin, value); }
    int GetPageSize() const { return FPageSize; }
    // Limited to 0..Max - Min + 1; the position is limited again at the next step.
    void SetPageSize(int value);
    int GetPosition() const { return FPosition; }
    void SetPosition(int value) { SetParams(value, FMin, FMax); }
    // The highest position: Max - PageSize + 1, never below Min.
    int GetMaxPosition() const { return FMaxPosition; }
    int16_t GetSmallChange() const { return FSmallChange; }
    void SetSmallChange(int16_t value) { FSmallChange = value; }
    int16_t GetLargeChange() const { return FLargeChange; }
    void SetLargeChange(int16_t value) { FLargeChange = value; }
    bool GetEmbedded() const { return FEmbedded; }
    void SetEmbedded(bool value);
    const vcl::TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(vcl::TNotifyEvent handler) { FOnChange = std::move(handler); }
    const TXPScrollEvent& GetOnScroll() const { return FOnScroll; }
    void SetOnScroll(TXPScrollEvent handler) { FOnScroll = std::move(handler); }

    // Nothing when max < min or nothing changes; else the position is limited to Min..MaxPosition.
    void SetParams(int position, int min, int max);
    // One step of the given kind, told to OnScroll first.
    void DoScroll(TScrollCode code);

    vcl::TRect GetFirstArrowRect();
    vcl::TRect GetSecondArrowRect();
    vcl::TRect GetThumbRect();
    vcl::TRect GetGripperRect();
    vcl::TRect GetTrackBeforeRect();
    vcl::TRect GetTrackAfterRect();
    int GetButtonSize() const { return FButtonSize; }
    TXPScrollPart GetHotPart() const { return FHotPart; }
    TXPScrollPart GetPressedPart() const { return FPressedPart; }

    void SetBounds(int left, int top, int width, int height) override;

protected:
    virtual bool UseOwnDrawing() { return false; }
    virtual void DrawTrack(const vcl::TRect& rect, int state);
    virtual void DrawArrow(const vcl::TRect& rect, int state, bool first, int glyphBase);
    virtual void DrawThumb(const vcl::TRect& rect, int state);
    virtual void Change();
    virtual void Scroll(TScrollCode code, int& position);

    void RequestAlign() override;
    void CreateHandle() override;
    void CreateParams(vcl::TCreateParams& params) override;
    void Paint() override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void WMLButtonDown(vcl::TMessage& message) override;
    void WMLButtonDblClk(vcl::TMessage& message) override;
    void WMMouseMove(vcl::TMessage& message) override;
    void WMLButtonUp(vcl::TMessage& message) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void WMKeyDown(vcl::TMessage& message) override;
    void WMKeyUp(vcl::TMessage& message) override;

private:
    using TPartRect = vcl::TRect (TCustomXPScrollBar::*)();
    void UpdateButtonSize();
    void UpdateHotPart(vcl::TPoint point);
    void TimerTick(vcl::TObject* sender);
    int PartState(TXPScrollPart part) const;
    bool Horizontal() const { return FKind == TXPScrollBarKind::sbHorizontal; }

    TXPScrollBarKind FKind = TXPScrollBarKind::sbHorizontal;
    int FMin = 0;
    int FMax = 100;
    int FPageSize = 0;
    int FPosition = 0;
    int16_t FSmallChange = 1;
    int16_t FLargeChange = 1;
    bool FEmbedded = false;
    vcl::TNotifyEvent FOnChange;
    TXPScrollEvent FOnScroll;
    int FMaxPosition = 101;
    int FButtonSize = 0;
    int FThumbLength = 0;
    int FDragOffset = 0;
    TXPScrollPart FHotPart = spNone;
    TXPScrollPart FPressedPart = spNone;
    std::unique_ptr<vcl::TTimer> FTimer;
    TScrollCode FTimerCode = scLineUp;
    TPartRect FPartRect = nullptr;
};

} // namespace gorvik
