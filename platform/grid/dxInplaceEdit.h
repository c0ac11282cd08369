// The in-place editors of the grids: the editor base a tree list or an inspector shows over the
// cell being edited, the kinds of editors with their cell painting, the draw record a grid hands to
// that painting, and the pack's own single-line text editor.
//
// A grid drives every editor alike: it makes one of the kind its column or row names, sets it up,
// gives it the cell's value, shows and focuses it, lets it hand the grid's navigation keys back to
// the grid, and asks it for the value when the edit ends. Editors of other libraries plug in by
// deriving from TdxInplaceEdit and taking the settings they understand.
#pragma once

#include "grid/Forward.h"

#include "vcl/Controls.h"
#include "vcl/EditText.h"
#include "vcl/StdCtrls.h"

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace grid {

using vcl::TColor;
using vcl::TRect;

// ---- Painting a cell that is not being edited ------------------------------------------------------

// What a grid hands to an editor kind to paint one cell, and what measuring returns.
struct TdxEditDrawRecord {
    std::string Value;           // the cell's value
    int TextLength = 0;          // UTF-16 units of the value; 0 when not counted yet
    vcl::TFont* Font = nullptr;  // drawn with; the device context's font when none
    TColor TextColor = vcl::clWindowText;
    TColor BackColor = vcl::clWindow;
    os::HBRUSH Brush = nullptr;  // fills the cell; nullptr: a brush of BackColor
    vcl::TAlignment Alignment = vcl::taLeftJustify;
    vcl::TTextLayout Layout = vcl::tlCenter;
    int LeftOffset = 0;          // the text's distance from the cell's edges
    int TopOffset = 0;
    int RightOffset = 0;
    bool Inset = false;          // the text lies 2 pixels inside the cell instead of 1 plus the offsets
    bool FocusFrame = false;     // a focus frame around the cell
    bool NoFill = false;         // the cell's background is left as it is
    bool Transparent = false;    // text drawn without filling behind the letters
    bool MultiLine = false;      // words wrap onto more lines
    bool SkipEditing = true;     // the cell under an open editor is not painted
    // Measuring: with CalcHeight set nothing is drawn; the text's height and lines come back.
    bool CalcHeight = false;
    int LineCount = 0;
    int LineHeight = 0;
    int TextHeight = 0;
    // The pack's own text kind shows the text in this case and masked by this character.
    vcl::TEditCharCase CharCase = vcl::TEditCharCase::ecNormal;
    char16_t PasswordChar = 0;
};

// The text-layout flags of a draw record: alignment, vertical layout, word wrap, no prefix.
os::UINT DrawRecordTextFlags(const TdxEditDrawRecord& record, bool endEllipsis);

// Draws a text into textRect after filling fillRect with the brush (nothing filled for a null
// brush); with DT_CALCRECT in flags only measures. The height of the text, and in lineHeight the
// height of one line of the device context's font.
int DrawCellTextW(os::HDC dc, const std::u16string& text, const TRect& textRect, const TRect& fillRect,
                  os::UINT flags, os::HBRUSH brush, int* lineHeight);

// ---- Editor kinds ------------------------------------------------------------------------------------

// A kind of in-place editor: its name, how to make one, and how it paints a cell that is not being
// edited (answers false when it painted nothing).
struct TdxInplaceEditClassInfo {
    std::string Name;
    std::function<TdxInplaceEdit*(vcl::TComponent* owner)> Create;
    bool (*DrawCell)(os::HDC dc, const TRect& cell, bool editing, TdxEditDrawRecord& record) = nullptr;
    const std::type_info* Type = nullptr;
};
using TdxInplaceEditClass = const TdxInplaceEditClassInfo*;

// The kind of an editor class T (which declares a static DrawCell of the signature above).
template <class T>
TdxInplaceEditClass EditClassOf() {
    static const TdxInplaceEditClassInfo info{vcl::ClassNameOfType(typeid(T)),
                                              [](vcl::TComponent* owner) -> TdxInplaceEdit* { return new T(owner); },
                                              &T::DrawCell, &typeid(T)};
    return &info;
}

// Takes an editor of the kind out of those an earlier edit put aside; nullptr when none is there.
TdxInplaceEdit* TakeParkedEditor(std::vector<TdxInplaceEdit*>& parked, TdxInplaceEditClass kind);

// ---- What the grid lends an editor ---------------------------------------------------------------------

// The grid an editor is shown on: it takes the grid's keys from the editor and answers whether the
// value may change.
class TdxInplaceEditContainer {
public:
    virtual ~TdxInplaceEditContainer() = default;
    // A key went down in the editor; the grid takes its navigation and editing keys (clearing them).
    virtual void EditorKeyDown(TdxInplaceEdit* editor, os::WORD& key, vcl::TShiftState shift) = 0;
    // A character was typed in the editor; the grid takes Enter, Escape and Tab (clearing them).
    virtual void EditorKeyPress(TdxInplaceEdit* editor, char16_t& key) = 0;
    // Whether the edited value may change now.
    virtual bool EditorCanModify(TdxInplaceEdit* editor) = 0;
    // The editor lost the focus to a window outside the grid.
    virtual void EditorExit(TdxInplaceEdit* editor) = 0;
};

// The settings a text column or row hands to its editor; each editor kind takes what it knows.
struct TdxTextEditSettings {
    vcl::TEditCharCase CharCase = vcl::TEditCharCase::ecNormal;
    int MaxLength = 0;
    bool OEMConvert = false;
    char16_t PasswordChar = 0;
};

// Editors that take a text column's settings.
class TdxTextSettingsEditor {
public:
    virtual ~TdxTextSettingsEditor() = default;
    virtual void TakeTextSettings(const TdxTextEditSettings& settings) = 0;
};

using TdxEditValidateEvent = std::function<void(vcl::TObject* sender, std::string& errorText, bool& accept)>;

// ---- The editor base -------------------------------------------------------------------------------------

// An editor shown by a grid over the cell being edited. It has no canvas of its own: kinds that
// paint make theirs.
class TdxInplaceEdit : public vcl::TWinControl {
public:
    explicit TdxInplaceEdit(vcl::TComponent* owner);
    ~TdxInplaceEdit() override;

    // Paints nothing: a kind that shows no text leaves a cell to the grid.
    static bool DrawCell(os::HDC dc, const TRect& cell, bool editing, TdxEditDrawRecord& record);

    TdxInplaceEditContainer* GetContainer() const { return FContainer; }
    void SetContainer(TdxInplaceEditContainer* container) { FContainer = container; }

    // Tells the change event (the grid sets it) that the value changed.
    virtual void Change();
    // Whether the value was changed since the editor was given it.
    virtual bool GetModified() const;
    virtual void SetModified(bool modified);
    // The value being edited as wide text; this base passes through the 8-bit text.
    virtual std::u16string GetEditingTextW() const;
    virtual void SetEditingTextW(const std::u16string& text);
    // Whether the editor takes typed text itself: typed characters and input-method results are
    // then refused while the grid does not allow the value to change, and focusing on a click and
    // repainting after a change of text are the editor's own business.
    virtual bool IsTextEntry() const { return false; }
    virtual void SelectAll() {}
    // The value being edited as 8-bit text; this base keeps the control's text.
    virtual std::string GetEditingText() const;
    virtual void SetEditingText(const std::string& text);

    // Whether the editor or a window inside it has the focus (an editor may edit in a child window).
    bool HasFocus() const;

    bool GetReadOnly() const { return FReadOnly; }
    virtual void SetReadOnly(bool readOnly);
    // Asks the validate event; false with the event's error text when the value is refused.
    virtual bool ValidateEdit(std::string& errorText);

    vcl::TNotifyEvent OnChange;
    TdxEditValidateEvent OnValidate;

protected:
    void CreateParams(vcl::TCreateParams& params) override;
    void Dispatch(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void WMGetDlgCode(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void WMLButtonDown(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;
    virtual void WMImeComposition(vcl::TMessage& message);
    // Whether the grid lets the value change now (true without a grid).
    bool CanModify();

private:
    TdxInplaceEditContainer* FContainer = nullptr;
    bool FReadOnly = false;
    bool FModified = false;
};

// ---- The pack's single-line text editor ----------------------------------------------------------------

// A single line of text: typing, caret and selection by keys and mouse, one level of undo, the
// clipboard, the letter case and length limit of its column, a masking character. The text is kept
// as 8-bit text; positions count UTF-16 units.
class TdxInplaceTextEdit : public TdxInplaceEdit, public TdxTextSettingsEditor, private vcl::TEditKeyHost {
public:
    explicit TdxInplaceTextEdit(vcl::TComponent* owner);
    ~TdxInplaceTextEdit() override;

    // Draws the value in the kind's case, masked, aligned in the cell.
    static bool DrawCell(os::HDC dc, const TRect& cell, bool editing, TdxEditDrawRecord& record);

    void TakeTextSettings(const TdxTextEditSettings& settings) override;

    bool GetModified() const override { return FModified; }
    void SetModified(bool modified) override { FModified = modified; }
    bool IsTextEntry() const override { return true; }
    void SelectAll() override;
    std::string GetEditingText() const override;
    void SetEditingText(const std::string& text) override;

    vcl::TEditCharCase GetCharCase() const { return FCharCase; }
    void SetCharCase(vcl::TEditCharCase charCase);
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int maxLength) { FMaxLength = maxLength; }
    // Kept for the column: texts are Unicode here, so there is no OEM character set to pass through.
    bool GetOEMConvert() const { return FOEMConvert; }
    void SetOEMConvert(bool convert) { FOEMConvert = convert; }
    char16_t GetPasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(char16_t passwordChar);
    vcl::TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(vcl::TAlignment alignment);

    int GetSelStart() const;
    int GetSelLength() const;
    void SetSelStart(int start);
    void SetSelLength(int length);
    bool CanUndo() const { return FCanUndo; }
    void Undo();
    void ClearUndo() { FCanUndo = false; }
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Removes the selected text.
    virtual void ClearSelection();

protected:
    vcl::TCanvas* GetCanvas() const;
    // Where the text is drawn inside the client area (a button takes the right side).
    virtual TRect GetTextRect();
    virtual void Paint();
    void PaintWindow(os::HDC dc) override;
    void Dispatch(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void WMKillFocus(vcl::TMessage& message) override;
    void KeyDown(os::WORD& key, vcl::TShiftState shift) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void MouseMove(vcl::TShiftState shift, int x, int y) override;
    void MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
    void CMFontChanged(vcl::TMessage& message) override;
    // Replaces the selection by text (typing, pasting), within MaxLength and the letter case.
    virtual void InsertText(const std::u16string& text);
    // A value the user made by typing, with the caret's place: undone by Undo, marks the editor
    // modified and tells the change event. Nothing while read-only or when it is the value already.
    void SetTypedValue(std::u16string value, int caret);
    const std::u16string& Value() const { return FKeys.Text().GetValue(); }

private:
    // What the key engine asks of the editor.
    os::HWND EditWindow() override { return GetWindowHandle(); }
    bool EditReadOnly() const override { return GetReadOnly(); }
    bool EditMayChange() override { return CanModify(); }
    char16_t EditPasswordChar() const override { return FPasswordChar; }
    void EditInsert(const std::u16string& text) override { InsertText(text); }
    void EditClearSelection() override { ClearSelection(); }
    void EditUndo() override { Undo(); }
    void EditCaretMoved() override;
    int EditTextX(int position) override { return TextX(position); }

    std::u16string ApplyCase(const std::u16string& text) const;
    void ReplaceSelection(const std::u16string& text);
    int TextX(int position);
    void UpdateCaret();

    std::unique_ptr<vcl::TControlCanvas> FCanvas;
    vcl::TEditKeys FKeys{*this};
    std::u16string FUndoValue;
    bool FCanUndo = false;
    bool FModified = false;
    vcl::TEditCharCase FCharCase = vcl::TEditCharCase::ecNormal;
    int FMaxLength = 0;
    bool FOEMConvert = false;
    char16_t FPasswordChar = 0;
    vcl::TAlignment FAlignment = vcl::taLeftJustify;
};

} // namespace grid
