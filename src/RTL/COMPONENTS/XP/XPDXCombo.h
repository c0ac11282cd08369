// The wide combo editor of the grids: the combo box rebuilt on the wide in-place edit, so that
// drop-down and pick cells can be edited as UTF-16 text. The combo box inside does the work, in
// the classic look; its list is tracked apart from the ordinary combo boxes' lists.
#pragma once

#include "RTL/COMPONENTS/XP/XPCombo.h"
#include "RTL/COMPONENTS/XP/xpdxEdit.h"

#include <string>

namespace gorvik {

// The drop-down list of the wide combo: sized from the items' 8-bit texts, with the classic
// borders in every look, and never touching the combo's hints.
class TXPDXPopupListBox : public TXPPopupListBox {
public:
    explicit TXPDXPopupListBox(vcl::TComponent* owner);

protected:
    int DropWidth(TXPCustomComboBox* combo, int count) override;
    int DropHeight(TXPCustomComboBox* combo, int count) override;
    bool SilencesComboHints() const override { return false; }
};

// The open wide combo list and its mouse hook; nullptr while none is open.
TXPPopupListBox* DXPopupList();
os::HHOOK DXPopupMouseHook();

class TXPDXCustomComboBox : public TXPDXCustomButtonEdit {
public:
    explicit TXPDXCustomComboBox(vcl::TComponent* owner);
    ~TXPDXCustomComboBox() override;

    // The combo box that does the editing.
    TXPCustomComboBox* GetCombo() const;
    TXPPopupListBox* GetPopupList() const;

    TXPListBoxStrings* GetItems() const;
    bool GetSorted() const;
    void SetSorted(bool value);
    bool GetCaseSensitive() const;
    // Also the item list's case sensitivity.
    void SetCaseSensitive(bool value);
    bool GetAutoDropWidth() const;
    void SetAutoDropWidth(bool value);
    int GetItemIndex() const;
    void SetItemIndex(int value);
    bool GetDroppedDown() const;
    void SetDroppedDown(bool value);
    TXPComboBoxStyle GetStyle() const;
    void SetStyle(TXPComboBoxStyle value);
    int GetDropDownCount() const;
    void SetDropDownCount(int value);
    bool GetShowButton2() const;
    void SetShowButton2(bool value);
    TXPDXEditButton* GetButton2() const;

    // The cell's value; the list's current item follows it.
    void SetEditingTextW(const std::u16string& text) override;
    // The main button drops the list down.
    void DoButtonClick() override;

    vcl::TNotifyEvent OnDropDown;
    vcl::TNotifyEvent OnCloseUp;
    vcl::TNotifyEvent OnSelect;
    vcl::TNotifyEvent OnButton2Click;

protected:
    virtual void DoButton2Click() {}
    virtual void DoDropDown();
    virtual void DoCloseUp();
    virtual void DoSelect();

private:
    friend class TXPDXComboEngine;
};

class TXPDXCombobox : public TXPDXCustomComboBox {
public:
    using TXPDXCustomComboBox::TXPDXCustomComboBox;
};

} // namespace gorvik
