// The self-drawn slider: a track with tick marks and a thumb that is dragged, paged towards the
// pointer, moved by keys and the wheel; classic, XP-look or visual-style drawing by theme mode.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vcl {
class TTimer;
class THintWindow;
} // namespace vcl

namespace gorvik {

enum class TTickMark : uint8_t { tmBottomRight, tmTopLeft, tmBoth };
enum class TTickStyle : uint8_t { tsNone, tsAuto, tsManual };
enum class TTrackBarOrientation : uint8_t { trHorizontal, trVertical };
enum class TPositionToolTip : uint8_t { ptNone, ptTop, ptLeft, ptBottom, ptRight };

class TXPTrackBar : public TXPCustomControl {
public:
    explicit TXPTrackBar(vcl::TComponent* owner);
    ~TXPTrackBar() override;

    int32_t GetFrequency() const { return FFrequency; }
    void SetFrequency(int32_t value);
    int32_t GetLineSize() const { return FLineSize; }
    void SetLineSize(int32_t value) { FLineSize = value; }
    int32_t GetMin() const { return FMin; }
    void SetMin(int32_t value);
    int32_t GetMax() const { return FMax; }
    void SetMax(int32_t value);
    int32_t GetPageSize() const { return FPageSize; }
    void SetPageSize(int32_t value) { FPageSize = value; }
    int32_t GetPosition() const { return FPosition; }
    // Clamped to Min, then Max; a change raises OnChange and repaints.
    void SetPosition(int32_t value);
    int32_t GetSelStart() const { return FSelStart; }
    void SetSelStart(int32_t value);
    int32_t GetSelEnd() const { return FSelEnd; }
    void SetSelEnd(int32_t value);
    int32_t GetThumbLength() const { return FThumbLength; }
    void SetThumbLength(int32_t value);
    TTickMark GetTickMarks() const { return FTickMarks; }
    void SetTickMarks(TTickMark value);
    TTickStyle GetTickStyle() const { return FTickStyle; }
    void SetTickStyle(TTickStyle value);
    bool GetSliderVisible() const { return FSliderVisible; }
    void SetSliderVisible(bool value);
    TTrackBarOrientation GetOrientation() const { return FOrientation; }
    // Swaps width and height, except while loading.
    void SetOrientation(TTrackBarOrientation value);
    TPositionToolTip GetPositionToolTip() const { return FPositionToolTip; }
    void SetPositionToolTip(TPositionToolTip value) { FPositionToolTip = value; }
    const vcl::TNotifyEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(vcl::TNotifyEvent handler) { FOnChange = std::move(handler); }

    bool IsModified() override { return FPosition != FKeptPosition; }
    void ClearModified() override { FKeptPosition = FPosition; }

    // Geometry: the track, the thumb's length along the bar, the thumb, the pixel offset of a
    // value along the track, the value under a point, and the places of the tick marks.
    vcl::TRect GetTrackRect();
    int GetThumbWidth();
    vcl::TRect GetThumbRect();
    int ValueOffset(int32_t value);
    int32_t ValueAt(vcl::TPoint point);
    std::vector<int> GetTickPositions();
    // The position hint while dragging (null before the first drag).
    vcl::THintWindow* GetHintWindow() const { return FHint; }

    void GetPublishedProperties(vcl::TPropertyList& list) const override;

protected:
    void Paint() override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    bool DoMouseWheel(vcl::TShiftState shift, int wheelDelta, vcl::TPoint mousePos) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void CMFocusChanged(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;

private:
    int TrackLength();
    void PaintTrack(os::HDC dc);
    void PaintThumb(os::HDC dc);
    void PaintTicks();
    void PageTick(vcl::TObject* sender);
    void UpdateHint();
    void HideHint();

    int32_t FFrequency = 1;
    int32_t FLineSize = 1;
    int32_t FMin = 0;
    int32_t FMax = 10;
    int32_t FPageSize = 2;
    int32_t FPosition = 0;
    int32_t FSelStart = 0;
    int32_t FSelEnd = 0;
    int32_t FThumbLength = 20;
    std::vector<int32_t> FTicks;
    vcl::THintWindow* FHint = nullptr;
    std::unique_ptr<vcl::TTimer> FTimer;
    bool FDragging = false;
    bool FHot = false;
    bool FPageBack = false;
    bool FPageForward = false;
    int32_t FKeptPosition = 0;
    TTickMark FTickMarks = TTickMark::tmBottomRight;
    TTickStyle FTickStyle = TTickStyle::tsAuto;
    bool FSliderVisible = true;
    TTrackBarOrientation FOrientation = TTrackBarOrientation::trHorizontal;
    vcl::TNotifyEvent FOnChange;
    TPositionToolTip FPositionToolTip = TPositionToolTip::ptNone;
};

} // namespace gorvik
