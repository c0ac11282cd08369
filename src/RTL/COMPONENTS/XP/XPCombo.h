// The combo box: a button edit whose button drops a floating list down, with its text and the
// list's current item kept in step, typed completion from the items and an optional second
// button. While the list is open a mouse hook closes it on any press outside, the application's
// main window closes it when the application is left, and the combo's keys go to the list.
#pragma once

#include "RTL/COMPONENTS/XP/XPEdits2_Buttons.h"
#include "RTL/COMPONENTS/XP/XPLists.h"

#include "os/Hooks.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <functional>
#include <string>

namespace gorvik {

enum class TXPComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed };

class TXPCustomComboBox;
class TXPPopupListBox;

// One open list and the thread mouse hook it holds. Each kind of combo keeps its own, so lists of
// different kinds are tracked apart.
struct TXPPopupState {
    TXPPopupListBox* List = nullptr;
    os::HHOOK MouseHook = nullptr;
};

// The mouse hook's work for the lists of one state: a press outside the open list closes it.
os::LRESULT PopupMouseHookFor(TXPPopupState& state, int code, os::WPARAM wParam, os::LPARAM lParam);

// The floating drop-down list of a combo box: the combo is its parent control, but its window is a
// child of the desktop.
class TXPPopupListBox : public TCustomXPListBox {
public:
    explicit TXPPopupListBox(vcl::TComponent* owner);
    ~TXPPopupListBox() override;

    // Shows the list top-most at the screen point, kept on the nearest monitor, and installs the
    // mouse hook, the main-window hook and the combo's key redirection.
    void Popup(int x, int y);
    // Removes the three hooks first, hides the list and closes the combo; Accept takes the
    // current item's text into the combo. Does nothing while already closing.
    void CloseUp(bool accept);
    bool GetParentHooked() const { return FParentHooked; }
    vcl::THookId GetMainWindowHook() const { return FMainWindowHook; }

    // The list box's press handling, as the mouse hook forwards it.
    void HookedButtonDown(vcl::TPoint client);
    // The list never takes the focus from its combo box.
    bool CanFocus() override { return false; }

protected:
    // A list of another kind, tracked in its own state by its own hook procedure.
    TXPPopupListBox(vcl::TComponent* owner, TXPPopupState& state, os::HOOKPROC hookProc);
    // The size of the open list for the combo's items.
    virtual int DropWidth(TXPCustomComboBox* combo, int count);
    virtual int DropHeight(TXPCustomComboBox* combo, int count);
    // Whether the combo's hints are switched off while the list is open.
    virtual bool SilencesComboHints() const { return true; }

    void CreateParams(vcl::TCreateParams& params) override;
    void Click() override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void WMLButtonUp(vcl::TMessage& message) override;
    void WMMouseMove(vcl::TMessage& message) override;
    void CMFontChanged(vcl::TMessage& message) override;

private:
    TXPCustomComboBox* Combo() const;
    void ComboWindowProc(vcl::TMessage& message);
    void UnhookAll();
    TXPPopupState& State() const { return *FState; }

    TXPPopupState* FState;
    os::HOOKPROC FHookProc;
    std::function<void(vcl::TMessage&)> FParentWndProc;
    bool FParentHooked = false;
    vcl::THookId FMainWindowHook = 0;
    bool FClosing = false;
};

// The list that is open, and the thread mouse hook it holds; nullptr while none is open.
TXPPopupListBox* PopupList();
os::HHOOK PopupMouseHook();

class TXPCustomComboBox : public TXPCustomButtonEdit {
public:
    explicit TXPCustomComboBox(vcl::TComponent* owner);
    ~TXPCustomComboBox() override;

    TCustomXPListBox* GetPopupList() const { return FPopupList; }
    TXPListBoxStrings* GetItems() const { return FPopupList->GetItems(); }
    int GetItemIndex() const { return FPopupList->GetItemIndex(); }
    void SetItemIndex(int value);
    TXPComboBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TXPComboBoxStyle value);
    int GetDropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value) { FDropDownCount = std::max(value, 1); }
    bool GetDroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool value);
    bool GetAutoDropWidth() const { return FAutoDropWidth; }
    void SetAutoDropWidth(bool value) { FAutoDropWidth = value; }
    bool GetAutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    unsigned GetAutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(unsigned value) { FAutoCompleteDelay = value; }
    bool GetAutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool value) { FAutoDropDown = value; }
    bool GetCaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);
    bool GetShowButton2() const { return FShowButton2; }
    void SetShowButton2(bool value);
    TXPEditButton* GetButton2() const { return FButton2; }
    bool GetSorted() const { return FPopupList->GetSorted(); }
    void SetSorted(bool value) { FPopupList->SetSorted(value); }
    bool GetAlphaNumericSorting() const { return FPopupList->GetAlphaNumericSorting(); }
    void SetAlphaNumericSorting(bool value) { FPopupList->SetAlphaNumericSorting(value); }
    int GetItemHeight() const { return FPopupList->GetItemHeight(); }
    void SetItemHeight(int value) { FPopupList->SetItemHeight(value); }
    void SetOnDrawItem(TDrawItemEvent handler) { FPopupList->OnDrawItem = std::move(handler); }
    const std::u16string& GetSearchText() const { return FSearchText; }
    bool GetCloseClickOnSelf() const { return FCloseClickOnSelf; }

    // In csDropDownList the text selects the item of that text (none: selection and text cleared).
    void SetText(const std::string& text) override;
    void Clear() override;
    void Paste() override;
    // Completes the text from the items; false when no item starts with it.
    bool FindAndComplete(const std::u16string& text);

    // The list made the first item current by itself: the combo shows its text.
    void TakeListText();
    // The mouse hook closed the list with a press; inside is whether it fell on the combo box.
    void ClosedByPress(bool inside);

    vcl::TNotifyEvent OnDropDown;
    vcl::TNotifyEvent OnButton2Click;
    vcl::TNotifyEvent OnCloseUp;
    vcl::TNotifyEvent OnSelect;

    vcl::TBitmap* GetGlyph(TXPEditButton* button) override;
    void UpdateButtonVisible() override;
    void DoButtonClick() override;
    void GetButtonRect(vcl::TRect& rect) override;
    void GetTextRect(vcl::TRect& rect) override;
    void Click() override;
    void SelectAll() override;
    void Invalidate() override;
    vcl::TPopupMenu* GetPopupMenu() const override;
    void DrawButton(TXPEditButton* button) override;

    // Lets the list's click and the text synchronisation raise the edit's change lock.
    int& ChangeLock() { return FChangeLock; }

protected:
    // A combo of another kind, its list made by makeList.
    using TListFactory = std::function<TCustomXPListBox*(TXPCustomComboBox* combo)>;
    TXPCustomComboBox(vcl::TComponent* owner, const TListFactory& makeList);

    virtual void DoButton2Click() {}
    virtual int GetItemWidth(int index);
    virtual TCustomXPListBox* GetListBoxClass();
    virtual void DoDropDown();
    virtual void DoCloseUp();
    virtual void DoSelect();
    // The screen point the list drops down at.
    virtual vcl::TPoint DropPoint();

    bool ListStyle() const { return FStyle != TXPComboBoxStyle::csDropDown; }

    void BeforeDestruction() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void CreateWnd() override;
    void DrawEditText(const vcl::TRect& rect, vcl::TColor background, vcl::TColor border,
                      vcl::TColor selectedText, vcl::TColor selection, vcl::TColor text) override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void DblClick() override;
    void MoveCaret(int p) override;
    void CreateEditCaret() override;
    void UpdateHotTrack(bool hot) override;
    void UpdateCursor() override;
    void WMMouseWheel(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;
    void CMMouseEnter(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;

private:
    friend class TXPPopupListBox;
    void WMSetText(vcl::TMessage& message);
    int IndexOfText(const std::u16string& text) const;
    void SyncListToText();
    void DeleteBeforeCaret();

    int FTextSyncLock = 0;
    TCustomXPListBox* FPopupList = nullptr;
    TXPComboBoxStyle FStyle = TXPComboBoxStyle::csDropDown;
    int FDropDownCount = 8;
    bool FDroppedDown = false;
    bool FCloseClickOnSelf = false;
    bool FSuppressDropDown = false;
    bool FAutoDropWidth = true;
    bool FAutoComplete = true;
    unsigned FAutoCompleteDelay = 500;
    std::u16string FSearchText;
    os::DWORD FLastKeyTime = 0;
    bool FShowButton2 = false;
    bool FAutoDropDown = false;
    bool FCaseSensitive = true;
    bool FSavedShowHint = false;
    bool FSavedParentShowHint = true;
    TXPEditButton* FButton2 = nullptr;
};

class TXPComboBox : public TXPCustomComboBox {
public:
    using TXPCustomComboBox::TXPCustomComboBox;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;
};

} // namespace gorvik
