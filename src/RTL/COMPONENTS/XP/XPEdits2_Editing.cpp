// The self-drawn edit: the view and caret, editing, the clipboard and the setters.
#include "RTL/COMPONENTS/XP/XPEdits2.h"
#include "RTL/COMPONENTS/XP/XPEdits2_Internal.h"

#include "os/Input.h"
#include "os/SystemInfo.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gorvik {

using namespace xpedits;

namespace {

// GetAsyncKeyState sets the high bit while the key is down, so a negative result means Shift is
// held at the moment of the call, not when the message was queued.
bool ShiftDown() { return os::GetAsyncKeyState(os::VK_SHIFT) < 0; }

} // namespace

// ---- View and caret -----------------------------------------------------------------------------

void TCustomXPEdit::SetFirstVisible(int i) {
    // The index is stored even without a handle; the two counts are only measured once a window
    // exists, so they keep their old values until then.
    FFirstVisible = i;
    if (!HandleAllocated())
        return;
    // FVisibleCount comes from the call with true and FFullVisibleCount from the one with false;
    // CharIndexAt walks the first, while SetCaret scrolls by the second.
    FVisibleCount = CountVisible(i, true);
    FFullVisibleCount = CountVisible(i, false);
    Invalidate();
}

void TCustomXPEdit::SetCaret(int p) {
    FCaretPos = p;
    if (!HandleAllocated())
        return;
    // The view scrolls only when the caret leaves the fully visible run. With first 10 and full
    // count 20, caret 30 stays in view, but caret 31 makes FirstFitBefore choose a new first
    // index.
    if (p < FFirstVisible)
        SetFirstVisible(p);
    else if (p > FFirstVisible + FFullVisibleCount)
        SetFirstVisible(FirstFitBefore(p));
    UpdateCaretPos();
}

void TCustomXPEdit::ScrollToCaret() {
    SetFirstVisible(FirstFitBefore(FCaretPos));
    UpdateCaretPos();
}

void TCustomXPEdit::UpdateCaretPos() {
    if (!HandleAllocated())
        return;
    // x is the pixel width from the first visible character up to the caret, plus frame and
    // margin. With border 2, margin 1 and three 7-pixel characters, x = 24.
    const int x = MeasureText(FFirstVisible, FCaretPos - FFirstVisible) + FBorderWidth + FTextMargin;
    const int y = FBorderWidth + FTextMargin;
    // The system caret moves only while focused, but the IME composition window is placed either
    // way, and each input context obtained is released.
    if (Focused())
        os::SetCaretPos(x, y);
    const os::HWND window = GetWindowHandle();
    if (const os::HIMC context = os::ImmGetContext(window)) {
        os::COMPOSITIONFORM form;
        form.dwStyle = os::CFS_POINT;
        form.ptCurrentPos = {x, y};
        os::ImmSetCompositionWindow(context, &form);
        os::ImmReleaseContext(window, context);
    }
}

int TCustomXPEdit::CharIndexAt(int x) {
    // Client x: the text starts after the frame and the margin.
    const int offset = x - (FBorderWidth + FTextMargin);
    // d is the distance still to cover; walking right subtracts each character's width from it.
    int d = offset < 0 ? -offset : offset;
    int r = FFirstVisible;
    if (!HandleAllocated())
        return r;
    const os::HDC dc = GetCanvas()->GetHandle();
    // Widths are measured kChunk characters at a time into a fixed array, so long visible runs
    // need no allocation.
    std::array<int, kChunk> widths{};
    if (offset >= 0) {
        const int end = std::min(FFirstVisible + FVisibleCount, static_cast<int>(FText.size()));
        for (int i = FFirstVisible; i < end;) {
            const int chunk = std::min(kChunk, end - i);
            ChunkWidths(dc, ShownChars() + i, chunk, widths);
            for (int k = 0; k < chunk; ++k) {
                // A click falls before a character while it lies within that character's first
                // half. With widths 8 and 8 and offset 11, d drops to 3 after the first, and 4 >=
                // 3 returns FFirstVisible + 1.
                if (widths[k] / 2 >= d)
                    return r;
                d -= widths[k];
                ++r;
            }
            i += chunk;
        }
        return r;
    }
    // Left of the text start, the index moves back one only when the click passes half the width
    // of the previous character.
    if (FFirstVisible > 0 && MeasureText(FFirstVisible - 1, 1) / 2 < d)
        r = FFirstVisible - 1;
    return r;
}

void TCustomXPEdit::MoveCaret(int p) {
    ClampPos(p);
    // The selection grows while Shift is held or a mouse drag is running; otherwise it collapses
    // and both ends are anchored at p.
    const bool extend = ShiftDown() || FMouseSelecting;
    if (!extend) {
        SetSelLength(0);
        FSelAnchor = p;
        FSelEnd = p;
    }
    // Staying in place only repositions the caret and skips scrolling.
    if (p == FCaretPos) {
        UpdateCaretPos();
        return;
    }
    if (extend) {
        FSelEnd = p;
        Invalidate();
    }
    SetCaret(p);
}

// Skips spaces, then the word, to reach that word's start. In "ab  cd" with the caret at 4, both
// spaces and then "ab" are skipped, giving 0.
int TCustomXPEdit::WordLeftPos() const {
    int i = FCaretPos;
    while (i > 0 && FText[i - 1] == u' ')
        --i;
    while (i > 0 && FText[i - 1] != u' ')
        --i;
    return i;
}

// Skips the rest of the current word and then the following spaces, stopping at the next word's
// start.
int TCustomXPEdit::WordRightPos() const {
    const int length = static_cast<int>(FText.size());
    int i = FCaretPos;
    while (i < length && FText[i] != u' ')
        ++i;
    while (i < length && FText[i] == u' ')
        ++i;
    return i < length ? i : length + 1;
}

// Anchor at s and caret at e, so the selection ends where the caret is.
void TCustomXPEdit::SelectRange(int s, int e) {
    FSelAnchor = s;
    FSelEnd = e;
    Invalidate();
    SetCaret(e);
}

void TCustomXPEdit::SelectWordAt(int p) {
    const int length = static_cast<int>(FText.size());
    ClampPos(p);
    // ruleA selects the word that ends before the spaces left of from, and does nothing when only
    // spaces precede it.
    auto ruleA = [&](int from) {
        int e = from;
        while (e > 0 && FText[e - 1] == u' ')
            --e;
        if (e == 0)
            return;
        int s = e;
        while (s > 0 && FText[s - 1] != u' ')
            --s;
        SelectRange(s, e);
    };
    // ruleB selects the first word after the spaces right of from, and does nothing when only
    // spaces follow it.
    auto ruleB = [&](int from) {
        int s = from;
        while (s < length && FText[s] == u' ')
            ++s;
        if (s >= length)
            return;
        int e = s;
        while (e < length && FText[e] != u' ')
            ++e;
        SelectRange(s, e);
    };
    if (p == length) {
        ruleA(p);
        return;
    }
    // On a non-space, the whole word containing p is selected.
    if (FText[p] != u' ') {
        int s = p;
        while (s > 0 && FText[s - 1] != u' ')
            --s;
        int e = p;
        while (e < length && FText[e] != u' ')
            ++e;
        SelectRange(s, e);
        return;
    }
    // On a space, the word before wins; the word after is used only when everything before p is a
    // space. In "  ab" with p 1, ruleB selects 2 to 4.
    const bool wordBefore = std::any_of(FText.begin(), FText.begin() + p, [](char16_t c) { return c != u' '; });
    if (wordBefore)
        ruleA(p);
    else
        ruleB(p);
}

void TCustomXPEdit::EndMouseSelect() { FMouseSelecting = false; }

void TCustomXPEdit::CreateEditCaret() {
    vcl::TRect r;
    GetTextRect(r);
    // The caret is one pixel wide and as tall as the text rectangle, and it is placed before it is
    // shown.
    os::CreateCaret(GetHandle(), nullptr, 1, r.bottom - r.top);
    UpdateCaretPos();
    os::ShowCaret(GetHandle());
}

void TCustomXPEdit::DestroyEditCaret() {
    os::HideCaret(GetHandle());
    os::DestroyCaret();
}

void TCustomXPEdit::UpdateCursor() {
    os::POINT p{};
    os::GetCursorPos(&p);
    const vcl::TPoint local = ScreenToClient(vcl::Point(p.x, p.y));
    vcl::TRect r;
    GetTextRect(r);
    // The I-beam appears only over the text rectangle; the frame keeps the default cursor.
    SetCursor(PointIn(r, local.x, local.y) ? vcl::crIBeam : vcl::crDefault);
}

// ---- Editing -------------------------------------------------------------------------------------

void TCustomXPEdit::ViewAfterEdit(bool scrollAtEnd) {
    // When scrollAtEnd is false, atEnd is always true. The view re-fits before the caret only when
    // the first visible index equals the caret; otherwise the same first index is kept and only
    // the counts are measured again.
    const bool atEnd = !scrollAtEnd || static_cast<int>(FText.size()) == FCaretPos;
    if (FFirstVisible == FCaretPos && atEnd)
        ScrollToCaret();
    else
        SetFirstVisible(FFirstVisible);
}

void TCustomXPEdit::InsertText(const std::u16string& text) {
    if (FReadOnly || text.empty())
        return;
    std::u16string s = text;
    {
        // The local struct's destructor clears FInternalChange when the block ends, even if a call
        // inside throws.
        FInternalChange = true;
        struct TReset {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{FInternalChange};
        std::u16string t = FText;
        // The selection is removed from a copy, and the caret moves to where it started, which is
        // where the new text goes.
        t.erase(GetSelStart(), GetSelLength());
        MoveCaret(GetSelStart());
        // Control characters below 32 become spaces, so pasted tabs and line breaks stay on the
        // single line.
        for (char16_t& c : s)
            if (c < 32)
                c = u' ';
        // A positive FMaxLength trims the insert to the room left. With a limit of 10 and 8
        // characters remaining, inserting 5 keeps 2. A limit of 0 means no limit.
        if (FMaxLength > 0 && static_cast<int>(t.size() + s.size()) > FMaxLength)
            s.resize(static_cast<size_t>(std::max(0, FMaxLength - static_cast<int>(t.size()))));
        ApplyCharCase(s);
        const size_t at = std::min(static_cast<size_t>(FCaretPos), t.size());
        t.insert(at, s);
        SetEditText(t);
    }
    ViewAfterEdit(true);
    // The caret goes after the inserted text, and the selection start is moved there too.
    SetCaret(FCaretPos + static_cast<int>(s.size()));
    ClampPos(FCaretPos);
    SetSelStart(FCaretPos);
    Change();
}

void TCustomXPEdit::DeleteBefore(int n) {
    if (FReadOnly || FCaretPos == 0)
        return;
    // Works like Backspace: the caret steps back n first, and n characters are then erased from
    // the new position.
    MoveCaret(FCaretPos - n);
    {
        FInternalChange = true;
        std::u16string t = FText;
        // A negative n erases nothing.
        t.erase(static_cast<size_t>(FCaretPos), static_cast<size_t>(std::max(n, 0)));
        SetEditText(t);
        FInternalChange = false;
    }
    ViewAfterEdit(false);
    Change();
}

void TCustomXPEdit::DeleteAfter(int n) {
    if (FReadOnly)
        return;
    {
        FInternalChange = true;
        std::u16string t = FText;
        // At or past the end nothing is erased, yet the text is still set and Change still fires.
        if (static_cast<size_t>(FCaretPos) < t.size())
            t.erase(static_cast<size_t>(FCaretPos), static_cast<size_t>(std::max(n, 0)));
        SetEditText(t);
        FInternalChange = false;
    }
    ViewAfterEdit(true);
    Change();
}

void TCustomXPEdit::DeleteSelection() {
    if (FReadOnly)
        return;
    const int n = GetSelLength();
    // Deleting the selection is a move to its start followed by a forward delete of its length.
    MoveCaret(GetSelStart());
    DeleteAfter(n);
}

void TCustomXPEdit::ApplyCharCase(std::u16string& text) const {
    for (char16_t& c : text) {
        // Only ASCII letters change; 32 is the gap between the cases, so 'a' (97) becomes 'A'
        // (65).
        if (FCharCase == TEditCharCase::ecUpperCase && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
        else if (FCharCase == TEditCharCase::ecLowerCase && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
}

void TCustomXPEdit::Undo() {
    if (!CanUndo())
        return;
    FUndoArmed = true;
    SetEditText(FUndoText);
    FUndoArmed = true;
    Perform(vcl::CM_TEXTCHANGED);
    SelectAll();
}

void TCustomXPEdit::ClearUndo() {
    FUndoText.clear();
    FCanUndo = false;
    FUndoArmed = true;
}

void TCustomXPEdit::CopyToClipboard() {
    // A masked text never leaves the edit.
    if (FMaskChar != 0)
        return;
    const std::u16string text = GetSelText();
    if (!os::OpenClipboard(GetWindowHandle()))
        throw rtl::Exception("Cannot open clipboard");
    os::EmptyClipboard();
    // The byte count includes the terminating null from c_str: "abc" needs 8 bytes.
    const size_t bytes = 2 * text.size() + 2;
    if (const os::HGLOBAL memory = os::GlobalAlloc(os::GMEM_MOVEABLE, bytes)) {
        auto* p = static_cast<char16_t*>(os::GlobalLock(memory));
        std::memcpy(p, text.c_str(), bytes);
        os::GlobalUnlock(memory);
        // Once SetClipboardData succeeds, the clipboard owns the block, so it is not freed here.
        os::SetClipboardData(os::CF_UNICODETEXT, memory);
    }
    os::CloseClipboard();
}

void TCustomXPEdit::PasteFromClipboard() {
    std::u16string text;
    if (os::OpenClipboard(GetWindowHandle())) {
        if (const os::HANDLE memory = os::GetClipboardData(os::CF_UNICODETEXT)) {
            const auto global = static_cast<os::HGLOBAL>(memory);
            if (const auto* p = static_cast<const char16_t*>(os::GlobalLock(global))) {
                // Never read past the block, terminated or not.
                const size_t units = os::GlobalSize(global) / 2;
                size_t n = 0;
                while (n < units && p[n] != 0)
                    ++n;
                text.assign(p, n);
                os::GlobalUnlock(global);
            }
        }
        os::CloseClipboard();
    }
    // Runs even if the clipboard could not be opened; InsertText returns at once on empty text.
    InsertText(text);
}

void TCustomXPEdit::CutToClipboard() {
    CopyToClipboard();
    DeleteSelection();
}

void TCustomXPEdit::Change() {
    // OnChange is held back while the component loads or while FChangeLock is above zero.
    if (GetComponentState().Contains(vcl::csLoading) || FChangeLock > 0)
        return;
    if (OnChange)
        OnChange(this);
}

// ---- Setters ---------------------------------------------------------------------------------

void TCustomXPEdit::SetReadOnly(bool value) {
    if (value == FReadOnly)
        return;
    FReadOnly = value;
    Invalidate();
}

void TCustomXPEdit::SetHideSelection(bool value) {
    if (value == FHideSelection)
        return;
    FHideSelection = value;
    Invalidate();
}

void TCustomXPEdit::SetCharCase(TEditCharCase value) {
    if (value == FCharCase)
        return;
    FCharCase = value;
    std::u16string text = FText;
    // The existing text is re-cased at once, not just later input.
    ApplyCharCase(text);
    SetEditText(text);
}

void TCustomXPEdit::SetAutoSize(bool value) {
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    // Turning it on sends CM_FONTCHANGED so the font-change handling runs again; turning it off
    // does nothing more.
    if (value)
        Perform(vcl::CM_FONTCHANGED);
}

void TCustomXPEdit::SetBorderStyle(vcl::TBorderStyle value) {
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
    // A new border style needs a new window, so the handle is recreated.
    RecreateWnd();
}

void TCustomXPEdit::SetHotTrack(bool value) {
    if (value == FHotTrack)
        return;
    FHotTrack = value;
    UpdateHotTrack(false);
}

void TCustomXPEdit::SetTransparent(bool value) {
    if (value == FTransparent)
        return;
    FTransparent = value;
    if (value)
        RegisterTransparentEdit(this);
    else
        UnregisterTransparentEdit(this);
    RecreateWnd();
}

void TCustomXPEdit::UpdateHotTrack(bool hot) {
    // The underline toggles only while both transparency and hot tracking are on.
    if (!FTransparent || !FHotTrack)
        return;
    vcl::TFontStyles style = GetFont()->GetStyle();
    if (hot)
        style.Include(vcl::fsUnderline);
    else
        style.Exclude(vcl::fsUnderline);
    GetFont()->SetStyle(style);
}

vcl::TPopupMenu* TCustomXPEdit::GetPopupMenu() const {
    // The control's own popup menu wins; otherwise the shared edit menu is pointed at this edit
    // through MenuTarget.
    if (vcl::TPopupMenu* own = TXPCustomControl::GetPopupMenu())
        return own;
    vcl::TPopupMenu* menu = EditPopupMenu();
    if (!menu)
        return nullptr;
    Resources().MenuTarget = const_cast<TCustomXPEdit*>(this);
    EnableEditMenuItems(menu);
    return menu;
}

void TCustomXPEdit::EnableEditMenuItems(vcl::TPopupMenu* menu) const {
    vcl::TMenuItem* items = menu->GetItems();
    const int selLength = GetSelLength();
    // Flags go by item position. The fifth depends on CF_TEXT being on the clipboard, and the last
    // turns off once the whole text is selected.
    const bool enabled[] = {CanUndo(), true, selLength > 0, selLength > 0,
                            os::IsClipboardFormatAvailable(os::CF_TEXT) != 0, selLength > 0, true,
                            selLength != static_cast<int>(FText.size())};
    // At most eight items are touched, and a shorter menu only gets as many flags as it has items.
    for (int i = 0; i < items->GetCount() && i < 8; ++i)
        items->GetItem(i)->SetEnabled(enabled[i]);
}

} // namespace gorvik
