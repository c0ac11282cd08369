// The container panel of the plug-in's forms and the base of the Devices view's own panels: eight
// background kinds, the parent shown through where the kind allows, and the library's face colour
// until a colour of its own is set.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>
#include <memory>

namespace gorvik {

// epkTitledWave is the wave shading with a bold title and a rounded window region.
enum TXPExtPanelKind : uint8_t {
    epkBackground,
    epkBitmap,
    epkGradient,
    epkSimple,
    epkTitledWave,
    epkWavy,
    epkGradientWithBitmap,
    epkVerticalWavy
};
enum TGradientPanelStyle : uint8_t { gsLeftToRight, gsTopToBottom, gsTopShadow };

// The lightness of row (or column) i of n in a wave shading: 20 steps darker across the panel
// with a ripple of 3, kept within 0..255.
uint8_t WaveLightness(uint8_t lightness, int i, int n);

class TXPCustomExtPanel : public TXPCustomControl {
public:
    explicit TXPCustomExtPanel(vcl::TComponent* owner);
    ~TXPCustomExtPanel() override;

    // The background of the current kind, into any context; the Devices view's panels call it
    // from their own painting.
    void PaintBackground(os::HDC dc);

    TXPExtPanelKind GetKind() const { return FKind; }
    void SetKind(TXPExtPanelKind value);
    const vcl::TNotifyEvent& GetOnPaint() const { return FOnPaint; }
    void SetOnPaint(vcl::TNotifyEvent handler) { FOnPaint = std::move(handler); }
    vcl::TColor GetBeginColor() const { return FBeginColor; }
    void SetBeginColor(vcl::TColor value);
    vcl::TColor GetEndColor() const { return FEndColor; }
    void SetEndColor(vcl::TColor value);
    TGradientPanelStyle GetGradientStyle() const { return FGradientStyle; }
    void SetGradientStyle(TGradientPanelStyle value);
    vcl::TBitmap* GetBitmap() const { return FBitmap.get(); }
    // Copies the picture.
    void SetBitmap(vcl::TBitmap* value);
    bool GetBitmapTransparent() const { return FBitmapTransparent; }
    void SetBitmapTransparent(bool value);
    vcl::TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(vcl::TAlignment value);
    vcl::TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(vcl::TTextLayout value);
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    vcl::TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(vcl::TColor value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetShowBorder() const { return FShowBorder; }
    void SetShowBorder(bool value);
    bool GetShowTop() const { return FShowTop; }
    void SetShowTop(bool value);
    bool GetShowBottom() const { return FShowBottom; }
    void SetShowBottom(bool value);
    bool GetShowLeft() const { return FShowLeft; }
    void SetShowLeft(bool value);
    bool GetShowRight() const { return FShowRight; }
    void SetShowRight(bool value);
    bool GetUseDefaultColor() const { return FUseDefaultColor; }
    // Switching it on takes the face colour first, so that the flag stays on.
    void SetUseDefaultColor(bool value);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    // The rounded window region while the kind needs one (null otherwise).
    os::HRGN GetRegion() const { return FRegion; }

    void Loaded() override;
    void AdjustClientRect(vcl::TRect& rect) override;

protected:
    virtual bool IsContentSuppressed() { return false; }
    virtual bool NeedsRegion() { return FKind == epkTitledWave; }
    virtual os::HRGN CreatePanelRegion();

    void Paint() override;
    void Dispatch(vcl::TMessage& message) override;
    void CMColorChanged(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;

private:
    void PaintFramedFace(os::HDC dc);
    void PaintBitmap(os::HDC dc, bool withBackground);
    void PaintGradient(os::HDC dc);
    void PaintSimple(os::HDC dc);
    void PaintWavy(os::HDC dc, bool vertical);
    void PaintTitledWave(os::HDC dc);
    void FillWithBrush(os::HDC dc, const vcl::TRect& rect);
    bool BitmapKind() const { return FKind == epkBitmap || FKind == epkGradientWithBitmap; }
    bool Designing() const { return GetComponentState().Contains(vcl::csDesigning); }
    void UpdateRegion();
    void ApplyRegion();
    void RemoveRegion();

    TXPExtPanelKind FKind = epkBackground;
    vcl::TNotifyEvent FOnPaint;
    vcl::TColor FBeginColor = vcl::cl3DDkShadow;
    vcl::TColor FEndColor = vcl::clBtnFace;
    TGradientPanelStyle FGradientStyle = gsTopShadow;
    std::unique_ptr<vcl::TBitmap> FBitmap;
    bool FBitmapTransparent = false;
    vcl::TAlignment FAlignment = vcl::taLeftJustify;
    vcl::TTextLayout FLayout = vcl::tlTop;
    bool FStretch = false;
    vcl::TColor FBorderColor = vcl::cl3DDkShadow;
    bool FTransparent = true;
    bool FShowBorder = false;
    bool FShowTop = true;
    bool FShowBottom = true;
    bool FShowLeft = true;
    bool FShowRight = true;
    bool FUseDefaultColor = false;
    os::HRGN FRegion = nullptr;
    int FBorderWidth = 0;
};

class TXPExtPanel : public TXPCustomExtPanel {
public:
    using TXPCustomExtPanel::TXPCustomExtPanel;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;
};

} // namespace gorvik
