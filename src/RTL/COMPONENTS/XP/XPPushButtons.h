// The self-drawn push button, the glyph button with the dialog kinds, and the check box, in the
// three theme modes; they keep their pressed, hot and focused states themselves.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"

#include <cstdint>
#include <memory>

namespace vcl {
class TImageList;
}

namespace gorvik {

enum class TXPButtonStyle : uint8_t { xpbsOffice, xpbsWindows };
enum class TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum class TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

// The push-button element states of the visual style.
constexpr int xpsNormal = 2, xpsHot = 3, xpsPressed = 4, xpsDisabled = 5, xpsDefaulted = 6;

// Base of the push buttons and check controls. It keeps the down and hot states itself and turns
// them, with Enabled, into a drawing state through the subclass's GetThemedState.
class TWinXPCustomButtonControl : public TXPCustomControl {
public:
    explicit TWinXPCustomButtonControl(vcl::TComponent* owner);
    bool GetDown() const { return FDown; }
    bool GetMouseInControl() const { return FMouseInControl; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    using TXPCustomControl::SetSmoothDraw;

protected:
    // Calls Click unless a subclass overrides it.
    virtual void KeyClick() { Click(); }
    // What the button's command notification does: a click, a toggle for the check controls.
    virtual void CommandClick() { Click(); }
    virtual void MouseDownAt(int x, int y);
    virtual void MouseMoveAt(int x, int y);
    virtual void MouseUpAt(int x, int y);
    // Each subclass maps its flags to its own state number; DrawState passes Enabled, FDown as
    // down and FMouseInControl as hot.
    virtual int GetThemedState(bool enabled, bool down, bool hot) = 0;

    void SetDown(bool value);
    bool IsPressing() const;
    int DrawState() { return GetThemedState(GetEnabled(), FDown, FMouseInControl); }

    void WndProc(vcl::TMessage& message) override;
    void Dispatch(vcl::TMessage& message) override;
    void WMLButtonDown(vcl::TMessage& message) override;
    void WMLButtonUp(vcl::TMessage& message) override;
    void WMLButtonDblClk(vcl::TMessage& message) override;
    void WMMouseMove(vcl::TMessage& message) override;
    void WMKeyDown(vcl::TMessage& message) override;
    void WMKeyUp(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;

private:
    bool FTracking = false;
    bool FKeyPressed = false;
    // Read by GetDown and passed as down to GetThemedState.
    bool FDown = false;
    // Read by GetMouseInControl and passed as hot to GetThemedState.
    bool FMouseInControl = false;
    bool FWordWrap = false;
};

// Push button with the dialog roles Cancel, Default and ModalResult, plus its own hot, pressed and
// frame colours.
class TWinXPCustomButton : public TWinXPCustomButtonControl {
public:
    explicit TWinXPCustomButton(vcl::TComponent* owner);
    ~TWinXPCustomButton() override;

    bool GetCancel() const { return FCancel; }
    // Only stores the flag; nothing is redrawn.
    void SetCancel(bool value) { FCancel = value; }
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool value);
    int GetModalResult() const { return FModalResult; }
    // Only stores the value; the mapping to a dialog result lives in Click.
    void SetModalResult(int value) { FModalResult = value; }
    TXPButtonStyle GetStyle() const { return FStyle; }
    void SetStyle(TXPButtonStyle value);
    vcl::TColor GetHotColor() const { return FHotColor; }
    void SetHotColor(vcl::TColor value);
    vcl::TColor GetPressedColor() const { return FPressedColor; }
    void SetPressedColor(vcl::TColor value);
    vcl::TColor GetHotFrameColor() const { return FHotFrameColor; }
    void SetHotFrameColor(vcl::TColor value);
    vcl::TColor GetFrameColor() const { return FFrameColor; }
    void SetFrameColor(vcl::TColor value);
    // Whether Enter clicks this button now.
    bool IsActive() const { return FActive; }
    // The draw state the button shows now.
    int CurrentDrawState() { return DrawState(); }

    void Click() override;

protected:
    int GetThemedState(bool enabled, bool down, bool hot) override;
    virtual bool ShiftOnPress() { return true; }
    virtual void DrawCaption(const vcl::TRect& rect, vcl::TColor textColor);
    virtual void DrawContent(const vcl::TRect& rect, vcl::TColor textColor);
    virtual void DrawFrame(vcl::TColor textColor, vcl::TRect rect, const vcl::TRect* clipRect, bool enabled, bool down,
                           bool hot, bool withContent);

    void Paint() override;
    void CreateWnd() override;
    void CMFocusChanged(vcl::TMessage& message) override;
    void CMDialogKey(vcl::TMessage& message) override;
    void CMDialogChar(vcl::TMessage& message) override;

private:
    // Defaults: no role, a zero result, the Windows style, and the colours below.
    bool FCancel = false;
    bool FDefault = false;
    int FModalResult = 0;
    TXPButtonStyle FStyle = TXPButtonStyle::xpbsWindows;
    bool FActive = false;
    vcl::TColor FHotColor = 0xD2BDB6;
    vcl::TColor FPressedColor = 0xB59285;
    vcl::TColor FHotFrameColor = 0x6A240A;
    vcl::TColor FFrameColor = vcl::clWindowFrame;
};

// Glyph button. It owns its glyph bitmap and the image list cut from it, and both are destroyed
// with the button. GetKind can fall back to bkCustom when the settings drift from the kind.
class TXPCustomBitBtn : public TWinXPCustomButton {
public:
    explicit TXPCustomBitBtn(vcl::TComponent* owner);
    ~TXPCustomBitBtn() override;

    vcl::TBitmap* GetGlyph() const { return FGlyph.get(); }
    // Copies the picture; the cells are taken again from it.
    void SetGlyph(vcl::TBitmap* value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int GetMargin() const { return FMargin; }
    // Values below -1 are ignored.
    void SetMargin(int value);
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int value);
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    // Reads bkCustom as soon as the role, the result or the glyph no longer match the kind.
    TBitBtnKind GetKind();
    void SetKind(TBitBtnKind value);
    // The cells of the glyph.
    vcl::TImageList* GetImageList() const { return FImageList.get(); }

    void Click() override;

protected:
    void DrawContent(const vcl::TRect& rect, vcl::TColor textColor) override;

private:
    void GlyphChanged();
    void RebuildGlyphList();

    // Owned: the cells cut from FGlyph.
    std::unique_ptr<vcl::TImageList> FImageList;
    // Owned copy of the picture handed to SetGlyph.
    std::unique_ptr<vcl::TBitmap> FGlyph;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    // -1, the lowest value SetMargin accepts.
    int FMargin = -1;
    int FSpacing = 4;
    // Starts at 1.
    int FNumGlyphs = 1;
    TBitBtnKind FKind = TBitBtnKind::bkCustom;
    bool FModifiedGlyph = false;
    bool FSettingKind = false;
};

// Takes every constructor of TXPCustomBitBtn and adds only the list of published properties.
class TXPBitBtn : public TXPCustomBitBtn {
public:
    using TXPCustomBitBtn::TXPCustomBitBtn;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;
};

// Abstract base for check controls. Subclasses supply the checked state, the toggle, the theme
// part, the first themed state, the state image and the classic frame-control state. A command
// notification toggles here instead of clicking.
class TXPCheckControl : public TWinXPCustomButtonControl {
public:
    explicit TXPCheckControl(vcl::TComponent* owner);
    ~TXPCheckControl() override;
    vcl::TLeftRight GetAlignment() const { return FAlignment; }
    void SetAlignment(vcl::TLeftRight value);
    bool GetDrawFocusRect() const { return FDrawFocusRect; }
    void SetDrawFocusRect(bool value) { FDrawFocusRect = value; }
    virtual bool GetChecked() = 0;
    virtual void SetChecked(bool value) = 0;
    // Where the box is drawn.
    vcl::TRect GetBoxRect();

protected:
    virtual void DrawCheckCaption(vcl::TColor textColor);
    virtual void Toggle() = 0;
    virtual int GetThemePart() = 0;
    virtual int GetFirstThemedState() = 0;
    virtual class TAlphaImage* GetStateImage() = 0;
    virtual os::UINT GetFrameControlState() = 0;

    vcl::TSize BoxSize();
    void Paint() override;
    void CreateWnd() override;
    void CMFontChanged(vcl::TMessage& message) override;
    void CMDialogChar(vcl::TMessage& message) override;
    // Overrides the base, which would call Click.
    void CommandClick() override { Toggle(); }

    // Baseline for the modified check: TXPCheckBox compares FState against it, and ClearModified
    // copies FState into it.
    TCheckBoxState FStoredState = TCheckBoxState::cbUnchecked;

private:
    // Starts right-justified.
    vcl::TLeftRight FAlignment = vcl::taRightJustify;
    bool FDrawFocusRect = true;
};

// Check box with a third, grayed state that is allowed only while AllowGrayed is set.
class TXPCheckBox : public TXPCheckControl {
public:
    explicit TXPCheckBox(vcl::TComponent* owner);

    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    TCheckBoxState GetState() const { return FState; }
    // A change by code fires OnClick without toggling.
    void SetState(TCheckBoxState value);
    // A grayed box reads as not checked.
    bool GetChecked() override { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool value) override;
    // Turns true once the state differs from the one last stored by ClearModified, including a
    // change back to grayed.
    bool IsModified() override { return FState != FStoredState; }
    void ClearModified() override { FStoredState = FState; }
    int CurrentDrawState() { return DrawState(); }

    void Click() override;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;

protected:
    int GetThemedState(bool enabled, bool down, bool hot) override;
    void Toggle() override;
    int GetThemePart() override;
    int GetFirstThemedState() override { return 15; }
    TAlphaImage* GetStateImage() override;
    os::UINT GetFrameControlState() override;

private:
    bool FAllowGrayed = false;
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FClicking = false;
    bool FStateChanging = false;
};

} // namespace gorvik
