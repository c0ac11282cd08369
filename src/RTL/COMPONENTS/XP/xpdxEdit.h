// The wide-text in-place editors of the grids: the self-drawn edit, always in the classic look,
// editing a tree-list or inspector cell as UTF-16 text, with the grid's navigation and editing keys
// handed to the grid first; its button edit; and the painting of cells of that kind.
//
// The grid's editor contract needs an editor of its own base, so each editor is an in-place editor
// window holding the self-drawn edit that does the editing, filling it.
#pragma once

#include "RTL/COMPONENTS/XP/XPEdits2_Buttons.h"

#include "grid/dxInplaceEdit.h"
#include "grid/dxInspector.h"

#include <functional>
#include <string>

namespace gorvik {

template <class TEdit>
class TXPDXEngine;

// The unit's context menu, made at start-up with the eight items of the edits' menu and acting on
// the wide edit that asked for it last. Made once; the first call after a finalisation makes it again.
void InitXPDXEdit();
void FinalizeXPDXEdit();
vcl::TPopupMenu* DXEditPopupMenu();

// The button of the wide button edit is the button edit's own.
using TXPDXEditButton = TXPEditButton;

class TCustomXPDXEdit : public grid::TdxInplaceEdit {
public:
    explicit TCustomXPDXEdit(vcl::TComponent* owner);
    ~TCustomXPDXEdit() override;

    // Paints a cell that is not being edited: the value's wide text as it is (no case, no mask, no
    // ellipsis) in the record's colours and alignment; false when the cell is under an open editor
    // that the record skips.
    static bool DrawCell(os::HDC dc, const vcl::TRect& cell, bool editing, grid::TdxEditDrawRecord& record);

    // ---- What the grid calls
    // Marks the value modified and tells the change event the grid set, with this editor as sender.
    void Change() override;
    // Whether the text differs from the one given when the edit began.
    bool GetModified() const override;
    void SetModified(bool modified) override { FModifiedFlag = modified; }
    std::u16string GetEditingTextW() const override { return GetWideText(); }
    // Gives the edit the cell's value; it is kept as the text the edit began with.
    void SetEditingTextW(const std::u16string& text) override;
    std::string GetEditingText() const override { return GetText(); }
    void SetEditingText(const std::string& text) override;
    bool IsTextEntry() const override { return true; }
    void SelectAll() override;
    void SetReadOnly(bool readOnly) override;
    // A text column's settings: case and length limit through their setters, the OEM conversion
    // as it is, the undo emptied when there is a window; the masking character is not taken.
    void ApplyTextSettings(const grid::TdxTextEditSettings& settings);
    void Loaded() override;

    // ---- The edit
    std::u16string GetWideText() const;
    void SetWideText(const std::u16string& text);
    std::string GetText() const;
    void SetText(const std::string& text);
    TEditCharCase GetCharCase() const;
    // Applies the case to the text as well.
    void SetCharCase(TEditCharCase value);
    int GetMaxLength() const;
    void SetMaxLength(int value);
    bool GetOEMConvert() const;
    void SetOEMConvert(bool value);
    char16_t GetPasswordChar() const;
    void SetPasswordChar(char16_t value);
    bool GetTransparent() const { return FTransparent; }
    // Stores a changed value and makes the window again.
    virtual void SetTransparent(bool value);
    // The text emptied without repaint or change notification.
    virtual void Clear();
    virtual void PasteFromClipboard();
    virtual int GetNeededWidth();
    void CopyToClipboard();
    void CutToClipboard();
    bool CanUndo() const;
    void Undo();
    void ClearUndo();
    int GetSelStart() const;
    int GetSelLength() const;
    void SetSelStart(int p);
    void SetSelLength(int n);
    // The self-drawn edit that does the editing.
    TCustomXPEdit* GetEdit() const { return FEdit; }

protected:
    // The edit inside is made by the descendant's kind.
    using TEditFactory = std::function<TCustomXPEdit*(TCustomXPDXEdit* host)>;
    TCustomXPDXEdit(vcl::TComponent* owner, const TEditFactory& makeEdit);

    void Dispatch(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void CMFontChanged(vcl::TMessage& message) override;

private:
    template <class TEdit>
    friend class TXPDXEngine;
    // What the edit inside asks of its host.
    bool EditChanging() const;
    void EditKeyDown(os::WORD& key, vcl::TShiftState shift);
    void EditKeyPress(char16_t& key);
    void EditLostFocus(os::HWND newFocus);
    bool EditCanModify() { return CanModify(); }
    void Construct(const TEditFactory& makeEdit);

    TCustomXPEdit* FEdit = nullptr;
    bool FModifiedFlag = false;
    std::u16string FKeptText;
    bool FTransparent = false;
};

class TXPDXEdit : public TCustomXPDXEdit {
public:
    using TCustomXPDXEdit::TCustomXPDXEdit;
};

// The wide edit with the button edit's button at its right, drawn in the classic look with the
// ellipsis glyph; a click raises OnButtonClick, or DoButtonClick without one.
class TXPDXCustomButtonEdit : public TCustomXPDXEdit {
public:
    explicit TXPDXCustomButtonEdit(vcl::TComponent* owner);

    bool GetShowButton() const;
    TXPDXEditButton* GetButton() const;
    virtual void DoButtonClick() {}
    void ClickButton();

    vcl::TNotifyEvent OnButtonClick;

protected:
    TXPDXCustomButtonEdit(vcl::TComponent* owner, const TEditFactory& makeEdit);
};

// The inspector's button rows hand it their edit-button handler as its button-click event.
class TXPDXButtonEdit : public TXPDXCustomButtonEdit, public grid::TdxButtonSettingsEditor {
public:
    using TXPDXCustomButtonEdit::TXPDXCustomButtonEdit;
    void TakeButtonSettings(const grid::TdxButtonEditSettings& settings) override;
};

} // namespace gorvik
