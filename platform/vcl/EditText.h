// What single-line edits share: the text with its caret and selection, the keys an edit takes
// for itself, and its text on the clipboard. The toolkit's edit and the in-place editors of grids
// keep their text in it and draw it their own way.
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

// The position among 0..length whose x (by xOf) lies nearest to x.
int NearestTextPosition(int length, int x, const std::function<int(int)>& xOf);

// Puts a text on the clipboard as Unicode text; false when the clipboard could not be opened.
bool CopyTextToClipboard(os::HWND owner, const std::u16string& text);
// The first line of the clipboard's Unicode text ("" when it has none); false when the clipboard
// could not be opened.
bool PasteLineFromClipboard(os::HWND owner, std::u16string& line);

} // namespace vcl
