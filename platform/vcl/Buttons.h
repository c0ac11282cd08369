// The speed button: a graphic control with a glyph and a caption, flat or raised, that may stay
// down alone or within a group.
#pragma once

#include "vcl/Controls.h"

#include <memory>

namespace vcl {

// Four placements for the glyph; FLayout starts at blGlyphLeft.
enum class TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The four states come in the same order as the pictures GetNumGlyphs counts: up, disabled, down,
// stays down. FState starts at bsUp.
enum class TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

// Drawn in Paint. Mouse input arrives through the MouseDown, MouseMove and MouseUp overrides, and
// component messages through Dispatch and the CM handlers.
class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* owner);
    ~TSpeedButton() override;

    void GetPublishedProperties(TPropertyList& list) const override;
    void Click() override;

    TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* glyph);
    // How many pictures the glyph holds side by side: up, disabled, down, stays down.
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int count);
    bool GetDown() const { return FDown; }
    void SetDown(bool down);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int index);
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool allowAllUp);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool flat);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool transparent);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout layout);
    int GetMargin() const { return FMargin; }
    void SetMargin(int margin);
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int spacing);
    TButtonState GetState() const { return FState; }
    bool GetMouseInControl() const { return FMouseInControl; }

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;
    void CMEnabledChanged(TMessage& message) override;
    void CMMouseEnter(TMessage& message) override;
    void CMMouseLeave(TMessage& message) override;
    void CMTextChanged(TMessage& message) override;
    // These two are virtual at this level, unlike the CM handlers above that override the base, so
    // classes derived from the button can replace them.
    virtual void CMButtonPressed(TMessage& message);
    virtual void CMDialogChar(TMessage& message);

private:
    void UpdateExclusive();
    void GlyphChanged();
    void DrawGlyph(TCanvas* canvas, TPoint at);

    // Held by the button alone; GetGlyph hands out the raw pointer without giving up ownership.
    std::unique_ptr<TBitmap> FGlyph;
    TOwned<TImageList> FGlyphList; // cut from the glyph, transparent by its bottom-left colour
    // Starts at one picture, so by the GetNumGlyphs order only the up picture is present until a
    // larger count is set.
    int FNumGlyphs = 1;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FFlat = false;
    // The button starts transparent but not flat.
    bool FTransparent = true;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
    TButtonState FState = TButtonState::bsUp;
    bool FMouseInControl = false;
    bool FDragging = false;
};

} // namespace vcl
