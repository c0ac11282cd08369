// The inspector: a list of rows, each a caption and a value, whose values are edited in place by
// the editor of each row's kind: text (mask) rows, drop-down rows whose button raises an event,
// and button rows with buttons of their own beside or instead of the text.
#pragma once

#include "grid/dxTLClms.h"

#include "vcl/Menus.h"

#include <functional>
#include <string>
#include <vector>

namespace grid {

// A button of a button row's editor.
struct TdxInspectorButton {
    std::string Caption = "...";
    int Width = 16;
};

// How a button editor shows: text with buttons, text without caret that cannot be typed in, or
// only the buttons.
enum class TdxButtonViewStyle : uint8_t { bvsNormal, bvsHideCursor, bvsButtonOnly };

using TdxButtonClickEvent = std::function<void(vcl::TObject* sender, int absoluteIndex)>;

// What a button row hands to its editor.
struct TdxButtonEditSettings {
    std::vector<TdxInspectorButton> Buttons;
    vcl::TShortCut ClickKey = 0; // clicks the first button
    TdxButtonViewStyle ViewStyle = TdxButtonViewStyle::bvsNormal;
    TdxButtonClickEvent OnButtonClick; // the row's handler of its buttons
    vcl::TNotifyEvent OnEditButtonClick; // the row's handler of a drop-down row's button
};

class TdxButtonSettingsEditor {
public:
    virtual ~TdxButtonSettingsEditor() = default;
    virtual void TakeButtonSettings(const TdxButtonEditSettings& settings) = 0;
};

// ---- Editors -----------------------------------------------------------------------------------------------

// An edit mask: one place of the text per mask character. "0" takes a digit and "9" a digit or
// nothing, "L" and "l" a letter, "A" and "a" a letter or digit, "C" and "c" any character (the
// capital ones must be filled); ">" turns the letters after it to upper case, "<" to lower case,
// "<>" leaves them; "\" makes the next character a literal, as every other character is. Literals
// stay in the text; places not filled show as "_" while edited and are spaces in the value.
class TdxEditMask {
public:
    TdxEditMask() = default;
    explicit TdxEditMask(const std::u16string& mask);
    bool IsEmpty() const { return FPlaces.empty(); }
    int GetLength() const { return static_cast<int>(FPlaces.size()); }

    // The text as edited: the characters of a value that fit taken place by place (a literal of
    // the mask skips ahead to it), every other place blank.
    std::u16string Fit(const std::u16string& value) const;
    // The value of an edited text: "" when no place is filled, else the text with blank places
    // as spaces.
    std::u16string ValueOf(const std::u16string& shown) const;
    // Whether every place that must be filled is.
    bool IsComplete(const std::u16string& shown) const;
    // Types a character at a place of an edited text: the place after it, or -1 when it fits
    // nowhere from there (the text is then unchanged).
    int Type(std::u16string& shown, int position, char16_t ch) const;
    // Blanks the places in [from, to); literals stay.
    void Blank(std::u16string& shown, int from, int to) const;

    static constexpr char16_t kBlank = u'_';

private:
    enum class EKind : uint8_t { Literal, Digit, Letter, LetterOrDigit, Any };
    struct TPlace {
        EKind Kind = EKind::Literal;
        bool Required = false;
        char16_t Literal = 0;
        vcl::TEditCharCase Case = vcl::TEditCharCase::ecNormal;
    };
    bool Fits(const TPlace& place, char16_t ch) const;
    char16_t Converted(const TPlace& place, char16_t ch) const;
    int NextEditable(int position) const;
    std::vector<TPlace> FPlaces;
};

// The text editor of mask rows: with a mask it takes only what the mask allows and refuses to end
// an edit while a place that must be filled is blank (an empty value is let through).
class TdxInspectorMaskEdit : public TdxInplaceTextEdit {
public:
    using TdxInplaceTextEdit::TdxInplaceTextEdit;

    const std::u16string& GetEditMask() const { return FEditMask; }
    void SetEditMask(const std::u16string& mask);
    std::string GetEditingText() const override;
    void SetEditingText(const std::string& text) override;
    bool ValidateEdit(std::string& errorText) override;
    void ClearSelection() override;

protected:
    void InsertText(const std::u16string& text) override;

private:
    std::u16string FEditMask;
    TdxEditMask FMask;
};

// A text editor with a row of buttons at its right (or only the buttons).
class TdxInspectorButtonEdit : public TdxInplaceTextEdit, public TdxButtonSettingsEditor {
public:
    using TdxInplaceTextEdit::TdxInplaceTextEdit;

    void TakeButtonSettings(const TdxButtonEditSettings& settings) override;
    bool IsTextEntry() const override { return FSettings.ViewStyle == TdxButtonViewStyle::bvsNormal; }
    const TdxButtonEditSettings& GetSettings() const { return FSettings; }
    // The rectangle of a button in client coordinates (empty out of range).
    TRect GetButtonRect(int index);
    // Clicks a button: OnButtonClick with its index.
    void ClickButton(int index);

    TdxButtonClickEvent OnButtonClick;

protected:
    TRect GetTextRect() override;
    void Paint() override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void WMSetFocus(vcl::TMessage& message) override;

private:
    int ButtonsWidth() const;
    TdxButtonEditSettings FSettings;
    int FPressed = -1;
};

// ---- Rows ------------------------------------------------------------------------------------------------------

// A row: its caption and text, read-only state, and what it hands to its editor. Rows are
// components; an inspector shows the rows given to it.
class TdxInspectorRow : public vcl::TComponent {
public:
    explicit TdxInspectorRow(vcl::TComponent* owner);
    ~TdxInspectorRow() override;

    TCustomdxInspector* GetInspector() const { return FInspector; }
    void SetInspector(TCustomdxInspector* inspector);
    // The inspector of the row's editors: its own, else its owner when that is an inspector.
    TCustomdxInspector* FindInspector() const;
    int GetIndex() const;

    std::string GetCaption() const { return FCaption; }
    void SetCaption(const std::string& caption);
    // The row's text; kept as wide text.
    std::u16string GetText() const { return FText; }
    void SetText(const std::u16string& text);
    bool GetReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

    // Whether the row's editors take wide text: its inspector's switch is on.
    bool IsWide() const;
    virtual TdxInplaceEditClass GetEditorClass() const;
    // Read-only state and the text settings of the row's kind.
    virtual void InitEditor(TdxInplaceEdit* editor);
    // The editor's value becomes the row's text; `value` receives the row's text.
    virtual void StoreEditorValue(TdxInplaceEdit* editor, std::u16string& value);
    // The row's text goes to the editor; `value` receives what the editor took.
    virtual void LoadEditorValue(TdxInplaceEdit* editor, std::u16string& value);

protected:
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

private:
    friend class TCustomdxInspector;
    TCustomdxInspector* FInspector = nullptr;
    std::string FCaption;
    std::u16string FText;
    bool FReadOnly = false;
};

class TdxInspectorMaskRow : public TdxInspectorRow {
public:
    using TdxInspectorRow::TdxInspectorRow;
    TdxInplaceEditClass GetEditorClass() const override;
    // The mask the row's text is edited through ("" for none; see TdxEditMask).
    const std::u16string& GetEditMask() const { return FEditMask; }
    void SetEditMask(const std::u16string& mask) { FEditMask = mask; }
    // The row's setup, then its mask for the pack's mask editor.
    void InitEditor(TdxInplaceEdit* editor) override;

private:
    std::u16string FEditMask;
};

// A row whose editor has a button that raises OnEditButtonClick.
class TdxInspectorDropDownRow : public TdxInspectorRow {
public:
    using TdxInspectorRow::TdxInspectorRow;
    TdxInplaceEditClass GetEditorClass() const override;
    void InitEditor(TdxInplaceEdit* editor) override;
    vcl::TNotifyEvent OnEditButtonClick;
};

class TdxInspectorButtonRow : public TdxInspectorDropDownRow {
public:
    using TdxInspectorDropDownRow::TdxInspectorDropDownRow;

    std::vector<TdxInspectorButton>& Buttons() { return FButtons; }
    vcl::TShortCut GetClickKey() const { return FClickKey; }
    void SetClickKey(vcl::TShortCut key) { FClickKey = key; }
    bool GetButtonOnly() const { return FButtonOnly; }
    void SetButtonOnly(bool value) { FButtonOnly = value; }
    bool GetHideEditCursor() const { return FHideEditCursor; }
    void SetHideEditCursor(bool value) { FHideEditCursor = value; }

    TdxInplaceEditClass GetEditorClass() const override;
    // The drop-down row's setup, then the buttons, click key, view style and button event.
    void InitEditor(TdxInplaceEdit* editor) override;

    TdxButtonClickEvent OnButtonClick;

private:
    std::vector<TdxInspectorButton> FButtons{TdxInspectorButton{}};
    vcl::TShortCut FClickKey = 0;
    bool FButtonOnly = false;
    bool FHideEditCursor = false;
};

// ---- The inspector ---------------------------------------------------------------------------------------------

using TdxInspectorRowEvent = std::function<void(vcl::TObject* sender, TdxInspectorRow* row)>;

class TCustomdxInspector : public vcl::TCustomControl, public TdxInplaceEditContainer {
public:
    explicit TCustomdxInspector(vcl::TComponent* owner);
    ~TCustomdxInspector() override;

    template <class T = TdxInspectorRow>
    T* CreateRow() {
        T* row = vcl::Create<T>(this);
        row->SetInspector(this);
        return row;
    }
    int GetRowCount() const { return static_cast<int>(FRows.size()); }
    // EListError out of range.
    TdxInspectorRow* GetRow(int index) const;
    TdxInspectorRow* GetFocusedRow() const { return FFocusedRow; }
    void SetFocusedRow(TdxInspectorRow* row);
    // Width of the captions' column.
    int GetDividerPos() const { return FDividerPos; }
    void SetDividerPos(int x);
    int GetRowHeightInPixels();
    // The value part of a row in client coordinates.
    TRect ValueRect(TdxInspectorRow* row);
    TdxInspectorRow* GetRowAt(int x, int y);

    // Whether the editors take wide text (the kinds registered by SetWideEditorClasses).
    bool GetEnableUnicodeSupport() const { return FEnableUnicodeSupport; }
    void SetEnableUnicodeSupport(bool enable) { FEnableUnicodeSupport = enable; }

    bool ShowEditor();
    // Stores a changed value (false, editor kept, when it is refused).
    bool HideEditor();
    void CancelEditor();
    bool GetEditing() const { return FEditor != nullptr; }
    TdxInplaceEdit* GetInplaceEditor() const { return FEditor; }

    TdxInspectorRowEvent OnEdited;
    TdxInspectorRowEvent OnChangeRow;

    void RowChanged(TdxInspectorRow* row);

protected:
    void Paint() override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;
    void BeforeDestruction() override;

    void EditorKeyDown(TdxInplaceEdit* editor, os::WORD& key, vcl::TShiftState shift) override;
    void EditorKeyPress(TdxInplaceEdit* editor, char16_t& key) override;
    bool EditorCanModify(TdxInplaceEdit* editor) override;
    void EditorExit(TdxInplaceEdit* editor) override;

private:
    friend class TdxInspectorRow;
    void AddRow(TdxInspectorRow* row);
    void RemoveRow(TdxInspectorRow* row);
    void DetachRows();
    void ParkEditor();
    bool CommitFromUser();
    void MoveFocus(int delta);

    std::vector<TdxInspectorRow*> FRows;
    TdxInspectorRow* FFocusedRow = nullptr;
    int FDividerPos = 120;
    bool FEnableUnicodeSupport = false;
    TdxInplaceEdit* FEditor = nullptr;
    TdxInspectorRow* FEditingRow = nullptr;
    std::vector<TdxInplaceEdit*> FParkedEditors;
    std::string FLastEditError;
    bool FHiding = false;
};

class TdxInspector : public TCustomdxInspector {
public:
    using TCustomdxInspector::TCustomdxInspector;
};

} // namespace grid
