// The edits with a child at their right side: the spin edit with its up-down and integer value,
// and the button edit whose button draws itself in each theme mode with its descendant's glyph.
#pragma once

#include "RTL/COMPONENTS/XP/XPEdits2.h"
#include "RTL/COMPONENTS/XP/XPUpDown.h"

#include "vcl/Buttons.h"

namespace gorvik {

class TBaseXPSpinEdit : public TCustomXPEdit, public TXPUpDownTarget {
public:
    explicit TBaseXPSpinEdit(vcl::TComponent* owner);

    bool GetEditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    TXPUpDown* GetUpDown() const { return FUpDown; }

    virtual void CheckRange() = 0;
    virtual void StepUp() = 0;
    virtual void StepDown() = 0;
    virtual bool IsValidChar(char16_t c);

    void SetTransparent(bool value) override;
    void GetButtonRect(vcl::TRect& rect) override;
    void GetTextRect(vcl::TRect& rect) override;

    bool UpDownReadOnly() override { return GetReadOnly(); }
    void UpDownStepUp() override { StepUp(); }
    void UpDownStepDown() override { StepDown(); }

protected:
    void AdjustClientRect(vcl::TRect& rect) override;
    void Paint() override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void WMMouseWheel(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMExit(vcl::TMessage& message) override;
    void UpdateUpDownVisible();

private:
    bool FEditorEnabled = true;
    bool FConstructing = false;
    TXPUpDown* FUpDown = nullptr;
};

class TCustomXPSpinEdit : public TBaseXPSpinEdit {
public:
    explicit TCustomXPSpinEdit(vcl::TComponent* owner);

    int GetMinValue() const { return FMinValue; }
    void SetMinValue(int value) { FMinValue = value; }
    int GetMaxValue() const { return FMaxValue; }
    void SetMaxValue(int value) { FMaxValue = value; }
    int GetIncrement() const { return FIncrement; }
    void SetIncrement(int value) { FIncrement = value; }
    int GetValue();
    void SetValue(int value);
    // The value within the limits; no limits while both are 0.
    int CheckValue(int value) const;

    void CheckRange() override;
    void StepUp() override;
    void StepDown() override;

private:
    int FMinValue = 0;
    int FMaxValue = 0;
    int FIncrement = 1;
};

class TXPSpinEdit : public TCustomXPSpinEdit {
public:
    using TCustomXPSpinEdit::TCustomXPSpinEdit;
};

class TXPCustomButtonEdit;

// The button of a button edit: its parent edit draws it.
class TXPEditButton : public vcl::TSpeedButton {
public:
    explicit TXPEditButton(vcl::TComponent* owner);
    // 1 normal, 2 hot, 3 pressed, 4 disabled.
    int GetButtonState() const;
    bool GetMouseOver() const { return FMouseOver; }

protected:
    void Paint() override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void WMLButtonDown(vcl::TMessage& message) override;

private:
    bool FMouseOver = false;
};

class TXPCustomButtonEdit : public TCustomXPEdit {
public:
    explicit TXPCustomButtonEdit(vcl::TComponent* owner);

    bool GetShowButton() const { return FShowButton; }
    void SetShowButton(bool value);
    TXPEditButton* GetButton() const { return FButton; }
    vcl::TNotifyEvent OnButtonClick;

    virtual void DrawButton(TXPEditButton* button);
    virtual void DrawGlyph(TXPEditButton* button, const vcl::TRect& rect);
    virtual bool IsButtonVisible(TXPEditButton* button, bool show);
    virtual void DoButtonClick();
    virtual void ClickButton();
    virtual vcl::TBitmap* GetGlyph(TXPEditButton* button) = 0;
    virtual void UpdateButtonVisible();

    void SetTransparent(bool value) override;
    void GetButtonRect(vcl::TRect& rect) override;
    void GetTextRect(vcl::TRect& rect) override;

    static vcl::TBitmap* GetComboGlyph();
    static vcl::TBitmap* GetEllipsisGlyph();

protected:
    void AdjustClientRect(vcl::TRect& rect) override;
    void Paint() override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void Dispatch(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;

private:
    void ButtonClick(vcl::TObject* sender);

    bool FShowButton = true;
    TXPEditButton* FButton = nullptr;
};

// Wipes a glyph drawn by the visual style out of a rectangle: each run of pixels that differs
// from its row's ground becomes a gradient between its neighbours.
void RemoveThemeGlyph(vcl::TCanvas* canvas, const vcl::TRect& rect);
bool SimilarColors(vcl::TColor a, vcl::TColor b);

} // namespace gorvik
