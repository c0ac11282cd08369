// Tree-list columns of further kinds and their editors: drop-down columns (an editor with a button
// that shows a list or raises the column's button event), pick columns (a list of items to choose
// from, free text or the items only) and image columns (an image per value, with its description).
#pragma once

#include "grid/dxPopupList.h"
#include "grid/dxTL.h"

#include <functional>
#include <string>
#include <vector>

namespace grid {

// Told when a drop-down list closes: the value it would give, and whether it is taken.
using TdxCloseUpEvent = std::function<void(vcl::TObject* sender, std::string& value, bool& accept)>;

// What a drop-down column hands to its editor.
struct TdxDropDownSettings {
    vcl::TBitmap* ButtonGlyph = nullptr; // drawn on the button instead of the arrow (not owned)
    int DropDownRows = 7;                // items the list shows at once
    int DropDownWidth = 0;               // width of the list; 0: the editor's
    bool ImmediateDropDown = false;      // the list drops down as soon as the editor opens
    bool ImmediatePopup = false;         // a typed character drops the list down
    vcl::TAlignment PopupAlignment = vcl::taLeftJustify; // the list's edge lines up with the editor's left or right
    TdxPopupBorder PopupBorder = TdxPopupBorder::pbSingle;
    TdxCloseUpEvent OnCloseUp;
    vcl::TNotifyEvent OnEditButtonClick;
};

class TdxDropDownSettingsEditor {
public:
    virtual ~TdxDropDownSettingsEditor() = default;
    virtual void TakeDropDownSettings(const TdxDropDownSettings& settings) = 0;
};

// What a pick column hands to its editor.
struct TdxPickSettings {
    bool CaseSensitive = false;     // typed text matches items in their letter case only
    bool DropDownListStyle = false; // only the items may be chosen; typing picks the item it starts
    std::vector<std::string> Items;
    bool ItemsSorted = false;       // the list shows the items sorted
    bool CanDeleteText = false;     // with DropDownListStyle, Delete and Backspace empty the value
    bool Revertable = false;        // Escape first brings back the value the edit started with
};

class TdxPickSettingsEditor {
public:
    virtual ~TdxPickSettingsEditor() = default;
    virtual void TakePickSettings(const TdxPickSettings& settings) = 0;
};

// ---- Editors ---------------------------------------------------------------------------------------------

// A text editor with a button at its right. The button (or Alt+Down, F4) drops the kind's list down
// when the kind has one, and raises the edit button event otherwise.
class TdxInplaceDropDownEdit : public TdxInplaceTextEdit, public TdxDropDownSettingsEditor {
public:
    explicit TdxInplaceDropDownEdit(vcl::TComponent* owner);
    ~TdxInplaceDropDownEdit() override;

    void TakeDropDownSettings(const TdxDropDownSettings& settings) override;
    void SetEditingText(const std::string& text) override;

    bool GetDroppedDown() const { return FList.GetVisible(); }
    void DropDown();
    // Closes the list; with `accept` its current item becomes the value (OnCloseUp may refuse).
    void CloseUp(bool accept);
    // The button's rectangle in client coordinates.
    TRect GetButtonRect();
    TdxPopupList& GetList() { return FList; }

    int GetDropDownRows() const { return FSettings.DropDownRows; }
    TdxCloseUpEvent OnCloseUp;
    vcl::TNotifyEvent OnEditButtonClick;

protected:
    // Whether the kind has a list; fills it before it shows.
    virtual bool HasList() const { return false; }
    virtual void PrepareList(TdxPopupList& list);
    virtual void EditButtonClick();
    TRect GetTextRect() override;
    void Paint() override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    const TdxDropDownSettings& Settings() const { return FSettings; }

private:
    TdxPopupList FList;
    TdxDropDownSettings FSettings;
    bool FButtonPressed = false;
    bool FDropOnFocus = false;
};

// A drop-down editor whose list holds items; with DropDownListStyle only items are taken.
class TdxInplacePickEdit : public TdxInplaceDropDownEdit, public TdxPickSettingsEditor {
public:
    using TdxInplaceDropDownEdit::TdxInplaceDropDownEdit;

    void TakePickSettings(const TdxPickSettings& settings) override;
    void SetEditingText(const std::string& text) override;
    const TdxPickSettings& GetPickSettings() const { return FPick; }
    // The index of the item equal to the text (in the case rule of the settings); -1 when none.
    int IndexOfItem(const std::string& text) const;

protected:
    bool HasList() const override { return true; }
    void PrepareList(TdxPopupList& list) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;

private:
    std::vector<std::string> ShownItems() const;
    TdxPickSettings FPick;
    std::string FStartValue;
    std::u16string FTyped;
    uint32_t FLastTyped = 0;
};

class TdxInplaceTreeListDropDownEdit : public TdxInplaceDropDownEdit {
public:
    using TdxInplaceDropDownEdit::TdxInplaceDropDownEdit;
};

class TdxInplaceTreeListPickEdit : public TdxInplacePickEdit {
public:
    using TdxInplacePickEdit::TdxInplacePickEdit;
};

// ---- Columns -------------------------------------------------------------------------------------------------

class TdxTreeListDropDownColumn : public TdxTreeListColumn {
public:
    explicit TdxTreeListDropDownColumn(vcl::TComponent* owner);
    ~TdxTreeListDropDownColumn() override;

    vcl::TBitmap* GetButtonGlyph() const { return FButtonGlyph.get(); }
    void SetButtonGlyph(vcl::TBitmap* glyph);
    int GetDropDownRows() const { return FDropDownRows; }
    void SetDropDownRows(int rows) { FDropDownRows = std::max(rows, 1); }
    int GetDropDownWidth() const { return FDropDownWidth; }
    void SetDropDownWidth(int width) { FDropDownWidth = std::max(width, 0); }
    bool GetImmediateDropDown() const { return FImmediateDropDown; }
    void SetImmediateDropDown(bool value) { FImmediateDropDown = value; }
    bool GetImmediatePopup() const { return FImmediatePopup; }
    void SetImmediatePopup(bool value) { FImmediatePopup = value; }
    vcl::TAlignment GetPopupAlignment() const { return FPopupAlignment; }
    void SetPopupAlignment(vcl::TAlignment alignment) { FPopupAlignment = alignment; }
    TdxPopupBorder GetPopupBorder() const { return FPopupBorder; }
    void SetPopupBorder(TdxPopupBorder border) { FPopupBorder = border; }

    TdxInplaceEditClass GetEditorClass() const override;
    // The text column's setup, then the drop-down settings and the column's close-up and
    // edit-button handlers for editors that take them.
    void InitEditor(TdxInplaceEdit* editor) override;

    TdxCloseUpEvent OnCloseUp;
    vcl::TNotifyEvent OnEditButtonClick;

protected:
    TdxDropDownSettings DropDownSettings();

private:
    std::unique_ptr<vcl::TBitmap> FButtonGlyph;
    int FDropDownRows = 7;
    int FDropDownWidth = 0;
    bool FImmediateDropDown = false;
    bool FImmediatePopup = false;
    vcl::TAlignment FPopupAlignment = vcl::taLeftJustify;
    TdxPopupBorder FPopupBorder = TdxPopupBorder::pbSingle;
};

class TdxTreeListPickColumn : public TdxTreeListDropDownColumn {
public:
    using TdxTreeListDropDownColumn::TdxTreeListDropDownColumn;

    bool GetCaseSensitive() const { return FPick.CaseSensitive; }
    void SetCaseSensitive(bool value) { FPick.CaseSensitive = value; }
    bool GetDropDownListStyle() const { return FPick.DropDownListStyle; }
    void SetDropDownListStyle(bool value) { FPick.DropDownListStyle = value; }
    const std::vector<std::string>& GetItems() const { return FPick.Items; }
    void SetItems(const std::vector<std::string>& items) { FPick.Items = items; }
    bool GetItemsSorted() const { return FPick.ItemsSorted; }
    void SetItemsSorted(bool value) { FPick.ItemsSorted = value; }
    bool GetCanDeleteText() const { return FPick.CanDeleteText; }
    void SetCanDeleteText(bool value) { FPick.CanDeleteText = value; }
    bool GetRevertable() const { return FPick.Revertable; }
    void SetRevertable(bool value) { FPick.Revertable = value; }

    TdxInplaceEditClass GetEditorClass() const override;
    // The drop-down column's setup, then the pick settings for editors that take them.
    void InitEditor(TdxInplaceEdit* editor) override;

private:
    TdxPickSettings FPick;
};

// A column that shows, for each value, an image of the tree list's image list and optionally a
// description. A value found among Values takes the image and description of the same place;
// without Values the value is read as the place. Its cells have no editor.
class TdxTreeListImageColumn : public TdxTreeListColumn {
public:
    using TdxTreeListColumn::TdxTreeListColumn;

    std::vector<std::string>& Descriptions() { return FDescriptions; }
    std::vector<int>& ImageIndexes() { return FImageIndexes; }
    std::vector<std::string>& Values() { return FValues; }
    bool GetShowDescription() const { return FShowDescription; }
    void SetShowDescription(bool show);
    // The place of a value; -1 when it has none.
    int IndexOfValue(const std::string& value) const;

    TdxInplaceEditClass GetEditorClass() const override { return nullptr; }
    bool DrawCell(os::HDC dc, const TRect& rect, TdxTreeListNode* node, bool editing, TdxEditDrawRecord& record) override;

private:
    std::vector<std::string> FDescriptions;
    std::vector<int> FImageIndexes;
    std::vector<std::string> FValues;
    bool FShowDescription = false;
};

} // namespace grid
