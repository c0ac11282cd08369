// The text, the key engine and the clipboard of single-line edits.
#include "vcl/EditText.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"
#include "os/text/Text.h"

#include <algorithm>
#include <cstring>

namespace vcl {

void TEditText::SetValue(std::u16string value) {
    FValue = std::move(value);
    // Caret and anchor both go to the end. For example, "abc" gives caret 3 and anchor 3, with
    // nothing selected.
    FCaret = FAnchor = GetLength();
}

void TEditText::SetValueKeepingCaret(std::u16string value) {
    FValue = std::move(value);
    // Clamping keeps both positions inside a shorter text: a caret at 5 becomes 3 when the new
    // text has 3 units.
    FCaret = std::min(FCaret, GetLength());
    FAnchor = std::min(FAnchor, GetLength());
}

std::u16string TEditText::GetSelText() const {
    // GetSelStart and GetSelLength use min and abs of caret and anchor, so the same text comes
    // back whichever way the selection was made.
    return FValue.substr(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelLength()));
}

void TEditText::SetSelStart(int start) { FAnchor = FCaret = std::clamp(start, 0, GetLength()); }

// The anchor goes to the selection's start and the caret goes length past it; a negative length
// selects backwards. For example, start 4 and length -2 give anchor 4 and caret 2, which selects
// 2..4. The result is clamped to 0..length.
void TEditText::SetSelLength(int length) {
    FAnchor = GetSelStart();
    FCaret = std::clamp(FAnchor + length, 0, GetLength());
}

void TEditText::SelectAll() {
    FAnchor = 0;
    FCaret = GetLength();
}

void TEditText::MoveCaret(int position, bool extend) {
    FCaret = std::clamp(position, 0, GetLength());
    // When extending, the anchor stays, so the selection runs from the old anchor to the new
    // caret.
    if (!extend)
        FAnchor = FCaret;
}

int TEditText::PositionLeft(bool extend) const {
    // With a selection and no Shift, Left collapses the selection to its start. Otherwise it goes
    // one unit left, which can be -1 at the start; MoveCaret clamps that to 0.
    return !extend && GetSelLength() > 0 ? GetSelStart() : FCaret - 1;
}

int TEditText::PositionRight(bool extend) const {
    // The mirror of PositionLeft: it collapses to the selection's end, or goes one unit right. A
    // result past the end is clamped by MoveCaret.
    return !extend && GetSelLength() > 0 ? GetSelStart() + GetSelLength() : FCaret + 1;
}

void TEditText::SelectNextIfNone() {
    // Only the caret moves, so the unit after it becomes the selection. At the end of the text
    // nothing is selected.
    if (GetSelLength() == 0)
        FCaret = std::min(FCaret + 1, GetLength());
}

void TEditText::SelectPreviousIfNone() {
    // Only the anchor moves, so the unit before the caret becomes the selection. At position 0
    // nothing is selected.
    if (GetSelLength() == 0 && FCaret > 0)
        FAnchor = FCaret - 1;
}

bool TEditText::Replace(const std::u16string& text, int maxLength) {
    const int start = GetSelStart();
    std::u16string inserted = text;
    if (maxLength > 0) {
        // The room is maxLength minus the text that stays once the selection is gone. For example,
        // maxLength 10, length 8 and a 3-unit selection give room 5, so 7 inserted units are cut
        // to 5. A negative room clamps to 0.
        const int room = maxLength - (GetLength() - GetSelLength());
        inserted.resize(static_cast<size_t>(std::clamp(room, 0, static_cast<int>(inserted.size()))));
    }
    // A selection with nothing to insert is still removed; only an empty insert over an empty
    // selection reports no change.
    if (inserted.empty() && GetSelLength() == 0)
        return false;
    FValue.replace(static_cast<size_t>(start), static_cast<size_t>(GetSelLength()), inserted);
    // The caret lands right after the inserted text, with nothing selected.
    FCaret = FAnchor = start + static_cast<int>(inserted.size());
    return true;
}

std::u16string TEditText::Shown(char16_t passwordChar) const {
    // The masked string has the same length as the text, so every position, and the selection,
    // maps one to one.
    return passwordChar ? std::u16string(FValue.size(), passwordChar) : FValue;
}

TEditKey EditKeyOf(os::WORD key, TShiftState shift) {
    // Arrows, Home and End ignore the modifiers here; KeyDown reads Shift itself. For Insert, Ctrl
    // gives Copy before Shift gives Paste. The letters act only with Ctrl.
    const bool extend = shift.Contains(ssShift);
    const bool ctrl = shift.Contains(ssCtrl);
    switch (key) {
    case os::VK_LEFT: return TEditKey::Left;
    case os::VK_RIGHT: return TEditKey::Right;
    case os::VK_HOME: return TEditKey::Home;
    case os::VK_END: return TEditKey::End;
    case os::VK_DELETE: return extend ? TEditKey::Cut : TEditKey::Delete;
    case os::VK_INSERT: return ctrl ? TEditKey::Copy : extend ? TEditKey::Paste : TEditKey::None;
    case 'A': return ctrl ? TEditKey::SelectAll : TEditKey::None;
    case 'C': return ctrl ? TEditKey::Copy : TEditKey::None;
    case 'X': return ctrl ? TEditKey::Cut : TEditKey::None;
    case 'V': return ctrl ? TEditKey::Paste : TEditKey::None;
    case 'Z': return ctrl ? TEditKey::Undo : TEditKey::None;
    default: return TEditKey::None;
    }
}

// ---- The key engine ---------------------------------------------------------------------------------------

void TEditKeys::SetSelStart(int start) {
    FText.SetSelStart(start);
    // Each selection change through the engine tells the host, so the view can follow the caret
    // and repaint.
    FHost.EditCaretMoved();
}

void TEditKeys::SetSelLength(int length) {
    FText.SetSelLength(length);
    FHost.EditCaretMoved();
}

void TEditKeys::SelectAll() {
    FText.SelectAll();
    FHost.EditCaretMoved();
}

void TEditKeys::MoveCaret(int position, bool extend) {
    FText.MoveCaret(position, extend);
    FHost.EditCaretMoved();
}

void TEditKeys::CopyToClipboard() {
    // A masked text never reaches the clipboard, even when part of it is selected.
    if (FText.GetSelLength() == 0 || FHost.EditPasswordChar())
        return;
    CopyTextToClipboard(FHost.EditWindow(), FText.GetSelText());
}

void TEditKeys::CutToClipboard() {
    if (FHost.EditReadOnly())
        return;
    CopyToClipboard();
    FHost.EditClearSelection();
}

void TEditKeys::PasteFromClipboard() {
    std::u16string line;
    // The checks short-circuit, so the clipboard is opened only when the text may change.
    if (FHost.EditReadOnly() || !FHost.EditMayChange() || !PasteLineFromClipboard(FHost.EditWindow(), line))
        return;
    FHost.EditInsert(line);
}

namespace {

// The keys an edit takes for itself, with whatever modifiers.
bool IsEditKeyCode(os::WORD key) {
    switch (key) {
    case os::VK_LEFT: case os::VK_RIGHT: case os::VK_HOME: case os::VK_END: case os::VK_DELETE:
    case os::VK_INSERT: case 'A': case 'C': case 'X': case 'V': case 'Z':
        return true;
    default:
        return false;
    }
}

} // namespace

bool TEditKeys::KeyDown(os::WORD key, TShiftState shift) {
    const bool extend = shift.Contains(ssShift);
    switch (EditKeyOf(key, shift)) {
    case TEditKey::Left:
        MoveCaret(FText.PositionLeft(extend), extend);
        break;
    case TEditKey::Right:
        MoveCaret(FText.PositionRight(extend), extend);
        break;
    case TEditKey::Home:
        MoveCaret(0, extend);
        break;
    case TEditKey::End:
        MoveCaret(FText.GetLength(), extend);
        break;
    case TEditKey::Delete:
        if (!FHost.EditReadOnly() && FHost.EditMayChange()) {
            // With nothing selected, Delete first selects the next unit, so clearing the selection
            // removes one unit. At the end of the text it removes nothing.
            FText.SelectNextIfNone();
            FHost.EditClearSelection();
        }
        break;
    case TEditKey::Cut:
        // Shift+Delete cuts as the read-only state allows; Ctrl+X asks first whether the text may change.
        if (key == os::VK_DELETE || FHost.EditMayChange())
            CutToClipboard();
        break;
    case TEditKey::Copy:
        CopyToClipboard();
        break;
    case TEditKey::Paste:
        PasteFromClipboard();
        break;
    case TEditKey::SelectAll:
        SelectAll();
        break;
    case TEditKey::Undo:
        if (FHost.EditMayChange())
            FHost.EditUndo();
        break;
    case TEditKey::None:
        break;
    }
    // The result depends only on the key code. For example, a plain 'A' does nothing here but is
    // still reported as the edit's own.
    return IsEditKeyCode(key);
}

void TEditKeys::KeyPress(char16_t key) {
    // A zero character, or any typing while read-only, is ignored. This includes Backspace.
    if (key == 0 || FHost.EditReadOnly())
        return;
    if (key == u'\b') {
        // With nothing selected, Backspace first selects the unit before the caret; at position 0
        // nothing is selected to clear.
        FText.SelectPreviousIfNone();
        FHost.EditClearSelection();
        return;
    }
    // The other control characters, such as Tab, Enter and Escape, are dropped and not inserted.
    if (key < u' ')
        return;
    FHost.EditInsert(std::u16string(1, key));
}

int TEditKeys::PositionAt(int x) {
    // Every position from 0 to the length is measured with the host's x, and the nearest one wins.
    return NearestTextPosition(FText.GetLength(), x, [this](int position) { return FHost.EditTextX(position); });
}

void TEditKeys::MouseDown(int x, bool extend) {
    MoveCaret(PositionAt(x), extend);
    // This flag lets MouseMove keep extending the selection while the button stays down.
    FSelecting = true;
}

void TEditKeys::MouseMove(TShiftState shift, int x) {
    // Selecting also stops as soon as a move arrives without the left button, even if MouseUp
    // never came.
    if (FSelecting && shift.Contains(ssLeft))
        MoveCaret(PositionAt(x), true);
    else
        FSelecting = false;
}

void TEditKeys::FocusGained(os::HDC dc) {
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(dc, &metrics);
    // The caret is one pixel wide and as high as the font. EditCaretMoved places it before it is
    // shown.
    os::CreateCaret(FHost.EditWindow(), nullptr, 1, metrics.tmHeight);
    FHost.EditCaretMoved();
    os::ShowCaret(FHost.EditWindow());
}

void TEditKeys::FocusLost() {
    os::DestroyCaret();
    FSelecting = false;
}

bool TEditKeys::ScrollToCaret(int caretX, int left, int right) {
    if (caretX > right) {
        // For example, with right at 100 and the caret at 130, the view scrolls 30 more pixels.
        FScroll += caretX - right;
        return true;
    }
    if (caretX < left) {
        // For example, a caret at 5 with left at 10 and scroll 20 gives scroll 15. The scroll is
        // never below 0.
        FScroll = std::max(0, FScroll + caretX - left);
        return true;
    }
    return false;
}

void TEditKeys::Paint(TCanvas* canvas, const TEditPaint& look) {
    canvas->GetBrush()->SetColor(look.Color);
    canvas->FillRect(look.Client);
    canvas->SetFont(look.Font);
    os::HDC dc = canvas->GetHandle();
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(dc, &metrics);
    // The text line is centred in Area. For example, an area 30 high and a font 16 high give top =
    // area.top + 7.
    const int top = look.Area.top + (RectHeight(look.Area) - metrics.tmHeight) / 2;
    const std::u16string shown = FText.Shown(FHost.EditPasswordChar());
    os::SetBkMode(dc, os::TRANSPARENT);
    os::SetTextColor(dc, ColorToRGB(look.Enabled ? look.Font->GetColor() : clGrayText));
    os::ExtTextOutW(dc, FHost.EditTextX(0), top, os::ETO_CLIPPED, &look.Area, shown.c_str(),
                    static_cast<os::UINT>(shown.size()), nullptr);
    // The selection is highlighted only while the edit has the focus.
    if (FText.GetSelLength() == 0 || !look.Focused)
        return;
    const int from = FText.GetSelStart();
    const int to = from + FText.GetSelLength();
    // The highlight is clipped to Area, so selected text that is scrolled out of view is not
    // drawn.
    const TRect selection =
        IntersectRects(Rect(FHost.EditTextX(from), top, FHost.EditTextX(to), top + metrics.tmHeight), look.Area);
    os::FillRect(dc, &selection, os::GetSysColorBrush(os::COLOR_HIGHLIGHT));
    os::SetTextColor(dc, ColorToRGB(clHighlightText));
    // The selected part is redrawn over the highlight from the shown string, so a masked text
    // stays masked.
    const std::u16string part = shown.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    os::ExtTextOutW(dc, FHost.EditTextX(from), top, os::ETO_CLIPPED, &selection, part.c_str(),
                    static_cast<os::UINT>(part.size()), nullptr);
}

void PlaceTextCaret(os::HDC dc, int x, const TRect& area) {
    os::TEXTMETRICW metrics;
    os::GetTextMetricsW(dc, &metrics);
    os::SetCaretPos(x, area.top + (RectHeight(area) - metrics.tmHeight) / 2);
}

// ---- Helpers ------------------------------------------------------------------------------------------------

int NearestTextPosition(int length, int x, const std::function<int(int)>& xOf) {
    int best = 0;
    // The distance starts large, so position 0 is always taken first. The strict < keeps the
    // earlier position when two are equally near.
    int bestDistance = 1 << 30;
    for (int i = 0; i <= length; ++i) {
        const int distance = std::abs(xOf(i) - x);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool CopyTextToClipboard(os::HWND owner, const std::u16string& text) {
    if (!os::OpenClipboard(owner))
        return false;
    os::EmptyClipboard();
    // The size counts the terminating zero; for example, 3 units take 8 bytes.
    os::HGLOBAL memory = os::GlobalAlloc(os::GHND, (text.size() + 1) * sizeof(char16_t));
    if (void* data = os::GlobalLock(memory)) {
        std::memcpy(data, text.c_str(), (text.size() + 1) * sizeof(char16_t));
        os::GlobalUnlock(memory);
        os::SetClipboardData(os::CF_UNICODETEXT, memory);
    }
    os::CloseClipboard();
    return true;
}

bool PasteLineFromClipboard(os::HWND owner, std::u16string& line) {
    line.clear();
    if (!os::OpenClipboard(owner))
        return false;
    if (os::HANDLE data = os::GetClipboardData(os::CF_UNICODETEXT)) {
        auto* memory = static_cast<os::HGLOBAL>(data);
        if (const auto* chars = static_cast<const char16_t*>(os::GlobalLock(memory))) {
            // The text is copied up to its terminating zero. Without Unicode text on the
            // clipboard, line stays empty and true is still returned.
            line = chars;
            os::GlobalUnlock(memory);
        }
    }
    os::CloseClipboard();
    // A single line: the text stops at its first line end.
    line = line.substr(0, line.find_first_of(u"\r\n"));
    return true;
}

} // namespace vcl
