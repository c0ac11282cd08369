// What single-line edits share: the text with its caret and selection, the key engine (keys,
// caret moves, mouse selection, clipboard, painting) and its text on the clipboard. The toolkit's
// edit and the in-place editors of grids keep their text in it and place it their own way.
#pragma once

#include "vcl/Controls.h"

#include <functional>
#include <string>

namespace vcl {

// The text of a single-line edit; positions count UTF-16 units and stay within the text.
class TEditText {
public:
    const std::u16string& GetValue() const { return FValue; }
    int GetLength() const { return static_cast<int>(FValue.size()); }
    // The whole text, the caret after it and nothing selected.
    void SetValue(std::u16string value);
    // Another text of the same kind (its letters in another case): caret and selection stay where
    // they were as far as the text reaches.
    void SetValueKeepingCaret(std::u16string value);

    int GetCaret() const { return FCaret; }
    int GetSelStart() const { return std::min(FAnchor, FCaret); }
    int GetSelLength() const { return std::abs(FCaret - FAnchor); }
    std::u16string GetSelText() const;
    // A caret at the place, nothing selected.
    void SetSelStart(int start);
    // Selects from the selection's start.
    void SetSelLength(int length);
    void SelectAll();
    // The caret to the place; with extend the selection reaches from the anchor to it.
    void MoveCaret(int position, bool extend);
    // Where Left and Right take the caret: a selection collapses to its side unless extended.
    int PositionLeft(bool extend) const;
    int PositionRight(bool extend) const;
    // With nothing selected, the character after (Delete) or before (Backspace) the caret is.
    void SelectNextIfNone();
    void SelectPreviousIfNone();
    // Puts text in place of the selection, cut to the room maxLength leaves (0: no limit); the
    // caret follows it. False when nothing changed.
    bool Replace(const std::u16string& text, int maxLength);
    // The text as drawn: every character shown as passwordChar when that is set.
    std::u16string Shown(char16_t passwordChar) const;

private:
    std::u16string FValue;
    int FCaret = 0;
    int FAnchor = 0;
};

// What a key (with Shift and Ctrl) asks of a single-line edit.
enum class TEditKey : uint8_t { None, Left, Right, Home, End, Delete, Cut, Copy, Paste, SelectAll, Undo };
TEditKey EditKeyOf(os::WORD key, TShiftState shift);

// What an edit lends its key engine: its window and state, and the changes of text it makes its
// own way (a plain edit keeps its control text in step, a grid's editor keeps an undo and a case).
class TEditKeyHost {
public:
    virtual ~TEditKeyHost() = default;
    // The window the clipboard is opened for.
    virtual os::HWND EditWindow() = 0;
    virtual bool EditReadOnly() const = 0;
    // Whether the text may change now: a grid's editor asks its grid, a plain edit always may.
    virtual bool EditMayChange() = 0;
    // The masking character (0: none); a masked text never goes to the clipboard.
    virtual char16_t EditPasswordChar() const = 0;
    // Puts typed or pasted text in place of the selection.
    virtual void EditInsert(const std::u16string& text) = 0;
    // Removes the selected text.
    virtual void EditClearSelection() = 0;
    // Undoes the last change; an edit without undo does nothing.
    virtual void EditUndo() = 0;
    // The caret or the selection moved: the view follows the caret and the edit repaints.
    virtual void EditCaretMoved() = 0;
    // The x in the client area at which a text position is drawn.
    virtual int EditTextX(int position) = 0;
};

// How an edit paints itself: its client area filled with Color, the text in Area (which clips it)
// in Font, grey while not Enabled, the selection highlighted while Focused.
struct TEditPaint {
    TRect Client;
    TRect Area;
    TColor Color = clWindow;
    TFont* Font = nullptr;
    bool Enabled = true;
    bool Focused = false;
};

// The keys, caret moves, mouse selection, clipboard, horizontal view and painting of a single-line
// edit, over its text; the edit lends what differs between edits. One engine serves the toolkit's
// edit and the grids' in-place text editors.
class TEditKeys {
public:
    explicit TEditKeys(TEditKeyHost& host) : FHost(host) {}
    TEditKeys(const TEditKeys&) = delete;
    TEditKeys& operator=(const TEditKeys&) = delete;

    TEditText& Text() { return FText; }
    const TEditText& Text() const { return FText; }

    // Selection changes; each tells the host that the caret moved.
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SelectAll();
    void MoveCaret(int position, bool extend);

    // The selected text to the clipboard; nothing when none is selected or the text is masked.
    void CopyToClipboard();
    // Copies and removes the selection; nothing while read-only.
    void CutToClipboard();
    // The clipboard's first line in place of the selection; nothing while read-only, while the text
    // may not change or when the clipboard cannot be opened.
    void PasteFromClipboard();

    // Runs a key that went down. True when the key is one of the edit's own (by its code, whatever
    // the modifiers), which an in-place editor keeps from its grid.
    bool KeyDown(os::WORD key, TShiftState shift);
    // Runs a typed character: Backspace deletes, other control characters do nothing.
    void KeyPress(char16_t key);

    // A left press places the caret (Shift extends the selection); moving with the left button
    // down extends the selection until the button is released or the edit loses the focus.
    void MouseDown(int x, bool extend);
    void MouseMove(TShiftState shift, int x);
    void MouseUp() { FSelecting = false; }

    // The focus came: a caret as high as the device context's font, placed and shown.
    void FocusGained(os::HDC dc);
    // The focus went: no caret, no mouse selection.
    void FocusLost();

    // Paints the edit through the canvas, each position at the host's x.
    void Paint(TCanvas* canvas, const TEditPaint& look);

    // Pixels the text is scrolled left.
    int GetScroll() const { return FScroll; }
    void ResetScroll() { FScroll = 0; }
    // Scrolls so that the caret's x lies within left..right (never to the right of the text's
    // start); true when the caret lay outside, so the edit repaints.
    bool ScrollToCaret(int caretX, int left, int right);

private:
    int PositionAt(int x);

    TEditKeyHost& FHost;
    TEditText FText;
    int FScroll = 0;
    bool FSelecting = false;
};

// Places the window's caret at x, centred in area for the device context's font.
void PlaceTextCaret(os::HDC dc, int x, const TRect& area);

// The position among 0..length whose x (by xOf) lies nearest to x.
int NearestTextPosition(int length, int x, const std::function<int(int)>& xOf);

// Puts a text on the clipboard as Unicode text; false when the clipboard could not be opened.
bool CopyTextToClipboard(os::HWND owner, const std::u16string& text);
// The first line of the clipboard's Unicode text ("" when it has none); false when the clipboard
// could not be opened.
bool PasteLineFromClipboard(os::HWND owner, std::u16string& line);

} // namespace vcl
