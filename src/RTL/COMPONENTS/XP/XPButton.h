// Two self-drawn buttons: the flat focusable button whose frame and fill follow the mouse, with
// bitmaps per state and background, dialog default and cancel, a modal result and an optional
// toggle; and the window-less graphic button showing a glyph or a caption.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace gorvik {

enum class TMouseState : uint8_t { msEntered, msLeaved };
using TXPMouseHoverEvent = std::function<void(vcl::TObject* sender, TMouseState state)>;

// Mouse states of a button.
constexpr uint8_t xbsNormal = 0, xbsHot = 1, xbsPressed = 2;

class TXPCustomButton : public TXPCustomControl {
public:
    explicit TXPCustomButton(vcl::TComponent* owner);
    ~TXPCustomButton() override;

    vcl::TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(vcl::TAlignment value);
    bool GetCanBeDown() const { return FCanBeDown; }
    void SetCanBeDown(bool value) { FCanBeDown = value; }
    bool GetDown() const { return FDown; }
    void SetDown(bool value);
    vcl::TColor GetDownColor() const { return FDownColor; }
    void SetDownColor(vcl::TColor value) { FDownColor = value; }
    vcl::TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(vcl::TColor value);
    vcl::TColor GetHotColor() const { return FHotColor; }
    void SetHotColor(vcl::TColor value);
    vcl::TColor GetHotFrameColor() const { return FHotFrameColor; }
    void SetHotFrameColor(vcl::TColor value);
    vcl::TColor GetPressedColor() const { return FPressedColor; }
    void SetPressedColor(vcl::TColor value);
    const TXPMouseHoverEvent& GetOnMouseHover() const { return FOnMouseHover; }
    void SetOnMouseHover(TXPMouseHoverEvent handler) { FOnMouseHover = std::move(handler); }
    bool GetMultilineCaption() const { return FMultilineCaption; }
    void SetMultilineCaption(bool value);
    bool GetOnlyDrawBitmap() const { return FOnlyDrawBitmap; }
    void SetOnlyDrawBitmap(bool value);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    bool GetDefault() const { return FDefault; }
    // While the window exists every button of the form looks again at which one Enter clicks.
    void SetDefault(bool value);
    int GetModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    bool GetShiftOnPress() const { return FShiftOnPress; }
    void SetShiftOnPress(bool value);
    using TXPCustomControl::SetSmoothDraw;

    // Normal, hot or pressed.
    uint8_t GetMouseState() const { return FMouseState; }
    // Whether Enter clicks this button now.
    bool IsActiveDefault() const { return FActiveDefault; }

    void Click() override;

protected:
    virtual void DoMouseHover(TMouseState state);
    virtual void DrawContent(const vcl::TRect& rect) = 0;
    virtual void BeforePaintFrame(const vcl::TRect& rect);

    void Paint() override;
    void CreateWnd() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;
    void CMFocusChanged(vcl::TMessage& message) override;
    void CMDialogKey(vcl::TMessage& message) override;
    void CMDialogChar(vcl::TMessage& message) override;
    void WMLButtonUp(vcl::TMessage& message) override;
    void WMCancelMode(vcl::TMessage& message) override;
    void Dispatch(vcl::TMessage& message) override;

    bool Pressing() const { return FPressing; }

private:
    void SetMouseState(uint8_t state);
    void StateFromCursor();

    vcl::TAlignment FAlignment = vcl::taCenter;
    bool FCanBeDown = false;
    bool FDown = false;
    vcl::TColor FDownColor = vcl::clBtnFace;
    vcl::TColor FFrameColor = vcl::clWindowFrame;
    vcl::TColor FHotColor = 0xD2BDB6;
    vcl::TColor FHotFrameColor = 0x6A240A;
    TXPMouseHoverEvent FOnMouseHover;
    vcl::TColor FPressedColor = 0xB59285;
    uint8_t FMouseState = xbsNormal;
    bool FPressing = false;
    bool FMultilineCaption = false;
    bool FOnlyDrawBitmap = false;
    bool FCancel = false;
    bool FDefault = false;
    int FModalResult = 0;
    bool FActiveDefault = false;
    bool FShiftOnPress = true;
};

class TXPButton : public TXPCustomButton {
public:
    explicit TXPButton(vcl::TComponent* owner);
    ~TXPButton() override;

    // Setting one copies the picture into the button's own bitmap.
    vcl::TBitmap* GetBitmap() const { return FBitmap.get(); }
    void SetBitmap(vcl::TBitmap* value);
    vcl::TBitmap* GetDownBitmap() const { return FDownBitmap.get(); }
    void SetDownBitmap(vcl::TBitmap* value) { FDownBitmap->Assign(value); }
    vcl::TBitmap* GetHotBitmap() const { return FHotBitmap.get(); }
    void SetHotBitmap(vcl::TBitmap* value) { FHotBitmap->Assign(value); }
    vcl::TBitmap* GetPressedBitmap() const { return FPressedBitmap.get(); }
    void SetPressedBitmap(vcl::TBitmap* value);
    vcl::TBitmap* GetDarkBitmap() const { return FDarkBitmap.get(); }
    void SetDarkBitmap(vcl::TBitmap* value) { FDarkBitmap->Assign(value); }
    vcl::TBitmap* GetLightBitmap() const { return FLightBitmap.get(); }
    void SetLightBitmap(vcl::TBitmap* value) { FLightBitmap->Assign(value); }

    // The bitmap the current state and colour call for (possibly empty).
    vcl::TBitmap* CurrentBitmap() const;

    void GetPublishedProperties(vcl::TPropertyList& list) const override;

protected:
    void DrawContent(const vcl::TRect& rect) override;

private:
    void DrawCaption(const vcl::TRect& rect);

    std::unique_ptr<vcl::TBitmap> FBitmap;
    std::unique_ptr<vcl::TBitmap> FDownBitmap;
    std::unique_ptr<vcl::TBitmap> FHotBitmap;
    std::unique_ptr<vcl::TBitmap> FPressedBitmap;
    std::unique_ptr<vcl::TBitmap> FDarkBitmap;
    std::unique_ptr<vcl::TBitmap> FLightBitmap;
};

// The window-less button: a glyph, or a caption instead of it, moved by a pixel while pressed.
class TXPCustomGraphicButton : public vcl::TGraphicControl {
public:
    explicit TXPCustomGraphicButton(vcl::TComponent* owner);
    ~TXPCustomGraphicButton() override;

    vcl::TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(vcl::TBitmap* value);
    bool GetShiftOnPress() const { return FShiftOnPress; }
    void SetShiftOnPress(bool value);
    bool Pressing() const { return FPressing; }

protected:
    void Paint() override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;

private:
    std::unique_ptr<vcl::TBitmap> FGlyph;
    bool FShiftOnPress = true;
    bool FPressing = false;
};

class TXPGraphicButton : public TXPCustomGraphicButton {
public:
    using TXPCustomGraphicButton::TXPCustomGraphicButton;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;
};

// Draws the bitmap centred in the rectangle (never left of or above it), its top-left colour
// left out; the grey, lightened copy for a disabled control.
void DrawButtonBitmap(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TBitmap* bitmap, bool enabled);
// The disabled look of one colour: its grey moved three quarters of the way to 200 when darker.
uint8_t DisabledButtonGrey(vcl::TColor color);

} // namespace gorvik
