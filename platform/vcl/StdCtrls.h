// Standard controls drawn by the toolkit: labels, push buttons and the single-line edit.
#pragma once

#include "vcl/Controls.h"
#include "vcl/EditText.h"

#include <string>

namespace vcl {

enum class TEllipsisPosition : uint8_t { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };
// The case an edit turns typed text into.
enum class TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };

// A caption drawn on the parent: alignment, vertical layout, word wrap, accelerator underline,
// ellipsis, embossed when disabled; AutoSize makes it as large as its text. An accelerator moves
// the focus to FocusControl.
class TCustomLabel : public TGraphicControl {
public:
    explicit TCustomLabel(TComponent* owner);

    void Loaded() override;
    void SetAutoSize(bool autoSize) override;
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment alignment);
    TTextLayout GetLayout() const { return FLayout; }
    void SetLayout(TTextLayout layout);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool wordWrap);
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool show);
    bool GetTransparent() const { return !FControlStyle.Contains(csOpaque); }
    void SetTransparent(bool transparent);
    TEllipsisPosition GetEllipsisPosition() const { return FEllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition position);
    TWinControl* GetFocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* control);

protected:
    // The text shown (the caption).
    virtual std::string GetLabelText() const;
    // Draws the text in the rectangle with the DrawText flags; with DT_CALCRECT only measures it
    // into the rectangle.
    virtual void DoDrawText(TRect& rect, os::UINT flags);
    // Makes the label as large as its text when AutoSize is on.
    virtual void AdjustBounds();
    void Paint() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Dispatch(TMessage& message) override;
    void CMTextChanged(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    virtual void CMDialogChar(TMessage& message);

private:
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false;
    bool FShowAccelChar = true;
    TEllipsisPosition FEllipsisPosition = TEllipsisPosition::epNone;
    TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
public:
    using TCustomLabel::TCustomLabel;
    void GetPublishedProperties(TPropertyList& list) const override;
};

// A push button: Enter clicks the default one, Escape the cancel one; a click gives the form the
// button's modal result.
class TButton : public TCustomControl {
public:
    explicit TButton(TComponent* owner);

    void GetPublishedProperties(TPropertyList& list) const override;
    void Click() override;
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool isDefault);
    bool GetCancel() const { return FCancel; }
    void SetCancel(bool cancel) { FCancel = cancel; }
    int GetModalResult() const { return FModalResult; }
    void SetModalResult(int result) { FModalResult = result; }
    // The button Enter would click now (the focused button, else the default one).
    bool GetActive() const { return FActive; }

protected:
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void CMDialogKey(TMessage& message) override;
    void CMDialogChar(TMessage& message) override;
    void CMFocusChanged(TMessage& message) override;
    void WMGetDlgCode(TMessage& message) override;
    void KeyDown(os::WORD& key, TShiftState shift) override;
    void KeyUp(os::WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void CMEnabledChanged(TMessage& message) override;
    void CMTextChanged(TMessage& message) override;
    void DoEnter() override;
    void DoExit() override;

private:
    void SetPressed(bool pressed);
    bool FDefault = false;
    bool FCancel = false;
    int FModalResult = 0;
    bool FActive = false;
    bool FPressed = false;
    bool FMouseDown = false;
    bool FSpaceDown = false;
};

// A single line of text to edit: typing, deleting, moving the caret, selecting with Shift and the
// mouse, the clipboard; AutoSelect selects everything when the edit is entered.
class TCustomEdit : public TCustomControl, private TEditKeyHost {
public:
    explicit TCustomEdit(TComponent* owner);

    std::string GetText() const;
    void SetText(const std::string& text);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int maxLength) { FMaxLength = maxLength; }
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
    char16_t GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t passwordChar);
    bool GetAutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool autoSelect) { FAutoSelect = autoSelect; }
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    // Positions count UTF-16 units.
    int GetSelStart() const { return FKeys.Text().GetSelStart(); }
    int GetSelLength() const { return FKeys.Text().GetSelLength(); }
    void SetSelStart(int start);
    void SetSelLength(int length);
    std::string GetSelText() const;
    void SelectAll();
    void ClearSelection();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool GetModified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void Dispatch(TMessage& message) override;
    void WMGetDlgCode(TMessage& message) override;
    void WMSetFocus(TMessage& message) override;
    void WMKillFocus(TMessage& message) override;
    void KeyDown(os::WORD& key, TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void CMEnter(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;
    void CMTextChanged(TMessage& message) override;

private:
    // What the key engine asks of the edit.
    os::HWND EditWindow() override { return GetWindowHandle(); }
    bool EditReadOnly() const override { return FReadOnly; }
    bool EditMayChange() override { return true; }
    char16_t EditPasswordChar() const override { return FPasswordChar; }
    void EditInsert(const std::u16string& text) override { Replace(text); }
    void EditClearSelection() override { ClearSelection(); }
    void EditUndo() override {}
    void EditCaretMoved() override;
    int EditTextX(int position) override { return TextX(position); }

    void Replace(const std::u16string& text);
    int TextX(int position);
    void UpdateCaret();

    TEditKeys FKeys{*this};
    int FMaxLength = 0;
    bool FReadOnly = false;
    char16_t FPasswordChar = 0;
    bool FAutoSelect = true;
    bool FModified = false;
    bool FSyncing = false;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

class TEdit : public TCustomEdit {
public:
    using TCustomEdit::TCustomEdit;

    // Font and ShowHint.
    void GetPublishedProperties(TPropertyList& list) const override;
};

} // namespace vcl
