// The self-drawn list box: one or more columns of text items, optional two- or three-state check
// boxes, single, multiple or extended selection, two self-drawn scroll bars, typed prefix search
// and owner-drawn items. The combo box's drop-down list and the grid's wide combo list derive from it.
#pragma once

#include "RTL/COMPONENTS/XP/XPControls.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/COMPONENTS/XP/XPScrollBar.h"

#include "rtl/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {
class TTimer;
}

namespace gorvik {

class TAlphaImage;
class TCustomXPListBox;
class TXPListBoxStrings;

enum class TXPScrollStyle : uint8_t {
    pssNone,
    pssHorizontal,
    pssVertical,
    pssBoth,
    pssAuto,
    pssAutoHorizontal,
    pssAutoVertical
};
enum class TXPListBoxStyle : uint8_t { lbStandard, lbOwnerDrawFixed };

enum TOwnerDrawStateFlag : uint8_t { odSelected, odGrayed, odDisabled, odChecked, odFocused, odDefault, odHotLight };
using TOwnerDrawState = vcl::TSet<TOwnerDrawStateFlag>;
// Paints item `index` into `rect` on the list's canvas; the list is the control.
using TDrawItemEvent =
    std::function<void(vcl::TWinControl* control, int index, const vcl::TRect& rect, TOwnerDrawState state)>;
// Makes the scroll bars of a list box.
using TXPScrollBarClass = std::function<TCustomXPScrollBar*(vcl::TComponent* owner)>;

// The record kept with each string: the caller's object, the check state and the selection.
class TXPListItem : public vcl::TPersistent {
public:
    explicit TXPListItem(TXPListBoxStrings* owner) : FOwner(owner) {}
    ~TXPListItem() override;

    rtl::TObject* GetStdObject() const { return FStdObject; }
    void SetStdObject(rtl::TObject* object) { FStdObject = object; }
    // Detaches the caller's object so that the record's end does not free it.
    rtl::TObject* TakeStdObject();
    TCheckBoxState GetState() const { return FState; }
    void SetState(TCheckBoxState state) { FState = state; }
    bool GetChecked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool value) { FState = value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked; }
    bool GetSelected() const { return FSelected; }
    // A new value makes the owning list report a change.
    void SetSelected(bool value);

private:
    TXPListBoxStrings* FOwner;
    rtl::TObject* FStdObject = nullptr;
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FSelected = false;
};

// The items of a list box: each string holds a TXPListItem in its object slot; Objects reads and
// writes the caller's object of that record. Every change is told to the list box.
class TXPListBoxStrings : public rtl::TStringList {
public:
    explicit TXPListBoxStrings(TCustomXPListBox* listBox);
    ~TXPListBoxStrings() override;

    TCustomXPListBox* GetListBox() const { return FListBox; }
    bool GetUpdating() const { return FUpdating; }

    rtl::TObject* GetObject(int index) const override;
    void PutObject(int index, rtl::TObject* object) override;
    int Add(std::string_view text) override;
    int AddObject(std::string_view text, rtl::TObject* object) override;
    void Insert(int index, std::string_view text) override;
    void InsertObject(int index, std::string_view text, rtl::TObject* object) override;
    void Put(int index, std::string_view text) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    void Move(int curIndex, int newIndex) override;
    int CompareStrings(std::string_view s1, std::string_view s2) const override;

    // The record of an item, nullptr for an index outside the list.
    TXPListItem* Item(int index) const;
    bool GetChecked(int index) const;
    void SetChecked(int index, bool value);
    bool GetSelected(int index) const;
    void SetSelected(int index, bool value);
    TCheckBoxState GetState(int index) const;
    void SetState(int index, TCheckBoxState state);

    // A selection changed: the list box's SelectionChanged.
    void SelectionNotice();

protected:
    void SetUpdateState(bool updating) override;

private:
    bool Quiet() const { return FUpdating; }
    void Reselect(const std::string& remembered, bool hadCurrent);

    TCustomXPListBox* FListBox;
    bool FUpdating = false;
};

class TCustomXPListBox : public TXPCustomControl {
public:
    explicit TCustomXPListBox(vcl::TComponent* owner);
    ~TCustomXPListBox() override;

    TXPListBoxStrings* GetItems() const { return FItems.get(); }
    // Takes the texts (and objects) of the given strings.
    void SetItems(const rtl::TStrings& strings);

    int GetItemIndex() const { return FItemIndex; }
    void SetItemIndex(int value);
    int GetTopIndex() const { return FTopIndex; }
    void SetTopIndex(int value);
    int GetVisibleCount() const { return FVisibleCount; }
    int GetRowsPerColumn() const { return FRowsPerColumn; }
    int GetHotIndex() const { return FHotIndex; }
    int GetMouseIndex() const { return FMouseIndex; }
    int GetPressedCheckIndex() const { return FPressedCheckIndex; }
    int GetHorzOffset() const { return FHorzOffset; }
    void SetHorzOffset(int value);
    int GetContentWidth() const { return FContentWidth; }
    int GetListWidth() const { return FListWidth; }
    int GetListHeight() const { return FListHeight; }
    TCustomXPScrollBar* GetHorzScrollBar() const { return FHorzScrollBar; }
    TCustomXPScrollBar* GetVertScrollBar() const { return FVertScrollBar; }
    vcl::TTimer* GetAutoScrollTimer() const { return FAutoScrollTimer.get(); }

    bool GetSelected(int index) const { return FItems->GetSelected(index); }
    void SetSelected(int index, bool value);
    bool GetChecked(int index) const { return FItems->GetChecked(index); }
    void SetChecked(int index, bool value);
    TCheckBoxState GetState(int index) const { return FItems->GetState(index); }
    void SetState(int index, TCheckBoxState state);

    // The item at a point of the list rectangle; see the geometry rules in the source.
    int ItemAtPos(vcl::TPoint point, bool allowOutside);
    // The text part of a row; an empty rectangle for an invalid index.
    vcl::TRect ItemRect(int index);
    // The first item from StartIndex + 1 on (wrapping round) whose leading characters equal the
    // text, ignoring ASCII case; with allowShorter the text loses its last character until one
    // matches. -1 when none does.
    int FindItem(const std::string& text, bool allowShorter, int startIndex) const;
    void Clear();
    void ClearSelection();
    void SelectOnly();
    void SelectTo(int index);
    bool IsOverScrollBars(vcl::TPoint point);
    int RowHeight() const { return FRowHeight; }
    void UpdateRowHeight();
    void UpdateScrollBars();

    TXPScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TXPScrollStyle value);
    int GetItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    bool GetAlphaNumericSorting() const { return FAlphaNumericSorting; }
    void SetAlphaNumericSorting(bool value);
    bool GetUseCheckBoxes() const { return FUseCheckBoxes; }
    void SetUseCheckBoxes(bool value);
    TXPListBoxStyle GetStyle() const { return FStyle; }
    void SetStyle(TXPListBoxStyle value);
    unsigned GetColumns() const { return FColumns; }
    void SetColumns(unsigned value);
    bool GetAutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    unsigned GetAutoCompleteDelay() const { return FAutoCompleteDelay; }
    void SetAutoCompleteDelay(unsigned value) { FAutoCompleteDelay = value; }
    bool GetAllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    vcl::TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(vcl::TBorderStyle value);
    bool GetExtendedSelect() const { return FExtendedSelect; }
    void SetExtendedSelect(bool value) { FExtendedSelect = value; }
    bool GetMultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool value);
    bool GetSorted() const { return FItems->GetSorted(); }
    void SetSorted(bool value);
    vcl::TColor GetBorderColor() const { return FBorderColor; }
    void SetBorderColor(vcl::TColor value) { FBorderColor = value; }
    const std::string& GetSearchText() const { return FSearchText; }

    vcl::TNotifyEvent OnClickCheck;
    TDrawItemEvent OnDrawItem;
    vcl::TNotifyEvent OnSelectionChanged;

    // Told by the items: a change outside an update.
    void ItemsAdded(int index, const std::string& remembered, bool hadCurrent);
    void ItemsInserted(int index, const std::string& remembered, bool hadCurrent);
    void ItemChanged(int index);
    void ItemDeleted(int index);
    void ItemsExchanged(int index1, int index2);
    void ItemMoved(int curIndex, int newIndex);
    void ItemsCleared();
    void ItemsUpdated();
    // The change event of the items.
    virtual void SelectionChanged();

protected:
    virtual void DoClickCheck();
    virtual TXPScrollBarClass GetScrollBarClass();
    virtual int GetCheckAreaWidth();
    virtual void AdjustBorder(vcl::TMessage& message);
    virtual bool PaintBorder();
    virtual void UpdateContentWidth();
    virtual void AdjustRowHeight(int& height);
    virtual void PaintBackground();
    virtual void DrawCheckBox(int index);
    virtual void DrawItem(int index);
    virtual void DrawOwnerItem(int index);
    virtual vcl::TRect GetListRect();
    virtual void GetCheckSize(const vcl::TRect& rect, int themedState, vcl::TSize& size);
    virtual int GetItemTextWidth(int index);
    virtual int GetTextHeight();

    void CreateParams(vcl::TCreateParams& params) override;
    void CreateWnd() override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void Paint() override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void WMLButtonDown(vcl::TMessage& message) override;
    void WMLButtonUp(vcl::TMessage& message) override;
    void WMMouseMove(vcl::TMessage& message) override;
    void WMMouseWheel(vcl::TMessage& message) override;
    void WMSize(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void WMEraseBkgnd(vcl::TMessage& message) override;
    void CMMouseLeave(vcl::TMessage& message) override;
    void CMFontChanged(vcl::TMessage& message) override;
    void CMEnabledChanged(vcl::TMessage& message) override;

    // Item geometry.
    int ItemWidth();
    int ColumnsNeeded() const;
    vcl::TPoint ItemPosition(int index);
    int PageRows() const;
    void UpdateVisibleCount();
    void UpdateListSize();
    void RepaintRows(int index1, int index2);
    void RepaintFrom(int index);
    void RepaintCheckBox(int index);
    bool InCheckArea(int x);
    bool ItemVisible(int index) const;
    void StartAutoScroll(int distance);
    void AutoScrollTick(vcl::TObject* sender);
    void HorzScrolled(vcl::TObject* sender, TScrollCode code, int& position);
    void VertScrolled(vcl::TObject* sender, TScrollCode code, int& position);
    void CycleCheck(int index);
    void WMNCPaint(vcl::TMessage& message);
    // The check-box cells of the XP look, loaded when first drawn.
    TAlphaImage& CheckBoxImage();
    static vcl::TSize ClassicCheckSize();
    bool PartsAlive() const { return FHorzScrollBar && FVertScrollBar && FHorzBarPanel && FCornerBox; }
    std::unique_ptr<TAlphaImage> FCheckBoxImage;

    std::unique_ptr<TXPListBoxStrings> FItems;
    int FItemIndex = -1;
    int FTopIndex = 0;
    int FVisibleCount = 1;
    int FRowsPerColumn = 0;
    TCustomXPScrollBar* FHorzScrollBar = nullptr;
    TCustomXPScrollBar* FVertScrollBar = nullptr;
    TXPCustomControl* FHorzBarPanel = nullptr;
    vcl::TCustomControl* FCornerBox = nullptr;
    TXPScrollStyle FScrollBars = TXPScrollStyle::pssAuto;
    int FItemHeight = 16;
    int FRowHeight = 16;
    int FHotIndex = -1;
    int FMouseIndex = -1;
    int FPressedCheckIndex = -1;
    bool FAlphaNumericSorting = true;
    std::unique_ptr<vcl::TTimer> FAutoScrollTimer;
    bool FUseCheckBoxes = false;
    TXPListBoxStyle FStyle = TXPListBoxStyle::lbStandard;
    unsigned FColumns = 0;
    bool FAutoComplete = true;
    unsigned FAutoCompleteDelay = 500;
    std::string FSearchText;
    os::DWORD FLastKeyTime = 0;
    bool FAllowGrayed = false;
    vcl::TBorderStyle FBorderStyle = vcl::TBorderStyle::bsSingle;
    std::string FText;
    int FHorzOffset = 0;
    int FContentWidth = 0;
    int FAnchorIndex = -1;
    int FLastIndex = -1;
    bool FSelectValue = true;
    bool FExtendedSelect = true;
    bool FMultiSelect = false;
    int FClickLock = 0;
    bool FMouseSelecting = false;
    bool FMouseHeld = false;
    int FListWidth = 0;
    int FListHeight = 0;
    vcl::TColor FBorderColor = 0xB99D7F;
};

class TXPListBox : public TCustomXPListBox {
public:
    using TCustomXPListBox::TCustomXPListBox;
    void GetPublishedProperties(vcl::TPropertyList& list) const override;
};

} // namespace gorvik
