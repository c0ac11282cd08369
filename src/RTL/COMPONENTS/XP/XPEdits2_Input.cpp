// The self-drawn edit: its messages, keys and mouse.
#include "RTL/COMPONENTS/XP/XPEdits2.h"
#include "RTL/COMPONENTS/XP/XPEdits2_Internal.h"

#include "os/Input.h"
#include "os/text/Text.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace gorvik {

using namespace xpedits;

namespace {

// Added to the dialog code in WMGetDlgCode.
constexpr os::LRESULT kWantChars = 0x0080; // DLGC_WANTCHARS

} // namespace

// ---- Messages ------------------------------------------------------------------------------------

void TCustomXPEdit::Dispatch(vcl::TMessage& message) {
    // The erase, text and IME messages are handled here and return at once. Every other message,
    // keys, mouse and focus included, goes on to TXPCustomControl::Dispatch.
    switch (message.Msg) {
    case os::WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case os::WM_GETTEXT:
        WMGetText(message);
        return;
    case os::WM_GETTEXTLENGTH:
        // The length is counted in UTF-8 bytes of FText, not in UTF-16 units, so a text of "é"
        // answers 2.
        message.Result = static_cast<os::LRESULT>(rtl::Utf16ToUtf8(FText).size());
        return;
    case os::WM_SETTEXT:
        // A null lParam empties the text instead of being read. The result 1 reports that the text
        // was set.
        SetText(message.LParam ? reinterpret_cast<const char*>(message.LParam) : "");
        message.Result = 1;
        return;
    case os::WM_IME_COMPOSITION:
        WMImeComposition(message);
        return;
    case os::WM_IME_NOTIFY:
        WMImeNotify(message);
        return;
    default:
        break;
    }
    TXPCustomControl::Dispatch(message);
}

void TCustomXPEdit::WMGetText(vcl::TMessage& message) {
    // WParam is the buffer's size including the terminator, so at most size - 1 bytes are copied.
    // For size 4 and "hello" the buffer gets "hel" plus a terminator, and the result is 3, without
    // the terminator.
    const auto size = static_cast<size_t>(message.WParam);
    auto* buffer = reinterpret_cast<char*>(message.LParam);
    message.Result = 0;
    if (size == 0 || !buffer)
        return; // no room even for the terminator
    const std::string text = GetText();
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    message.Result = static_cast<os::LRESULT>(n);
}

void TCustomXPEdit::WMImeComposition(vcl::TMessage& message) {
    // Only a finished result string is captured. The first call, with no buffer, returns its size
    // in bytes, and a negative (failing) answer counts as 0. For 6 bytes, FImeText gets 3 units,
    // and FImeBytes is then counted down by ProcessChar as the result's characters arrive. The
    // message still goes on to the base class afterwards.
    if (message.LParam & os::GCS_RESULTSTR) {
        const os::HWND window = GetHandle();
        if (const os::HIMC context = os::ImmGetContext(window)) {
            const os::LONG bytes = os::ImmGetCompositionStringW(context, os::GCS_RESULTSTR, nullptr, 0);
            FImeBytes = bytes < 0 ? 0 : bytes;
            FImeText.assign(static_cast<size_t>(FImeBytes / 2), u'\0');
            if (FImeBytes != 0)
                os::ImmGetCompositionStringW(context, os::GCS_RESULTSTR, FImeText.data(),
                                             static_cast<os::DWORD>(FImeText.size() * 2));
            os::ImmReleaseContext(window, context);
        }
    }
    TXPCustomControl::Dispatch(message);
}

void TCustomXPEdit::WMImeNotify(vcl::TMessage& message) {
    // When the input method opens or moves its composition window, it is given the control's font,
    // read into a LOGFONTW from the font handle, so the composition is drawn in the edit's font.
    if (message.WParam == os::IMN_SETOPENSTATUS || message.WParam == os::IMN_SETCOMPOSITIONWINDOW) {
        const os::HWND window = GetHandle();
        if (const os::HIMC context = os::ImmGetContext(window)) {
            os::LOGFONTW font{};
            os::GetObject(GetFont()->GetHandle(), sizeof(font), &font);
            os::ImmSetCompositionFontW(context, &font);
            os::ImmReleaseContext(window, context);
        }
    }
    TXPCustomControl::Dispatch(message);
}

void TCustomXPEdit::WMEraseBkgnd(vcl::TMessage& message) {
    // The parent's background is painted into the erase DC only for a transparent, double-buffered
    // edit at run time. Every case returns 1, so nothing else erases the background.
    if (FTransparent && GetDoubleBuffered() && !GetComponentState().Contains(vcl::csDesigning))
        DrawParentBackground(this, reinterpret_cast<os::HDC>(message.WParam), nullptr);
    message.Result = 1;
}

void TCustomXPEdit::WMSetFocus(vcl::TMessage& message) {
    // The caret exists only while the edit has focus: it is made after the base handler here and
    // destroyed before it in WMKillFocus. Invalidate repaints the selection, whose colours depend
    // on Focused() in Paint.
    TXPCustomControl::WMSetFocus(message);
    Invalidate();
    CreateEditCaret();
}

void TCustomXPEdit::WMKillFocus(vcl::TMessage& message) {
    DestroyEditCaret();
    TXPCustomControl::WMKillFocus(message);
    Invalidate();
}

void TCustomXPEdit::WMGetDlgCode(vcl::TMessage& message) {
    TXPCustomControl::WMGetDlgCode(message);
    // Arrow keys and typed characters are added to whatever the base answers, so the dialog
    // manager leaves them to the edit instead of moving focus.
    message.Result |= os::DLGC_WANTARROWS | kWantChars;
}

void TCustomXPEdit::WMSetCursor(vcl::TMessage& message) {
    TXPCustomControl::WMSetCursor(message);
    // The cursor shape is updated only at run time, not in the designer.
    if (!GetComponentState().Contains(vcl::csDesigning))
        UpdateCursor();
}

void TCustomXPEdit::WMCancelMode(vcl::TMessage& message) {
    TXPCustomControl::WMCancelMode(message);
    // Ends any drag selection begun in MouseDown, so later mouse moves no longer move the caret.
    EndMouseSelect();
}

void TCustomXPEdit::WMSize(vcl::TMessage& message) {
    TXPCustomControl::WMSize(message);
    // A new size changes how many characters fit, so the view scrolls to keep the caret visible.
    ScrollToCaret();
}

void TCustomXPEdit::CMEnter(vcl::TMessage& message) {
    // AutoSelect selects everything on entry only when the left button is not down. Focus that
    // comes with a click leaves the caret where the click puts it, and otherwise the view just
    // scrolls to the caret.
    if (FAutoSelect && !GetControlState().Contains(vcl::csLButtonDown))
        SelectAll();
    else
        ScrollToCaret();
    TXPCustomControl::CMEnter(message);
}

void TCustomXPEdit::CMEnabledChanged(vcl::TMessage& message) {
    TXPCustomControl::CMEnabledChanged(message);
    Invalidate();
}

void TCustomXPEdit::CMTextChanged(vcl::TMessage& message) {
    TXPCustomControl::CMTextChanged(message);
    // FInternalChange marks the edit's own text changes. Only a change from outside resets the
    // view to the start, puts the caret at the end and fires Change.
    if (FInternalChange)
        return;
    SetFirstVisible(0);
    MoveCaret(static_cast<int>(FText.size()));
    Change();
}

void TCustomXPEdit::CMMouseEnter(vcl::TMessage& message) {
    TXPCustomControl::CMMouseEnter(message);
    // FMouseInside is what GetEditState reads for the hot state.
    FMouseInside = true;
    UpdateHotTrack(true);
}

void TCustomXPEdit::CMMouseLeave(vcl::TMessage& message) {
    TXPCustomControl::CMMouseLeave(message);
    FMouseInside = false;
    UpdateHotTrack(false);
}

void TCustomXPEdit::CMFontChanged(vcl::TMessage& message) {
    TXPCustomControl::CMFontChanged(message);
    GetCanvas()->SetFont(GetFont());
    // The canvas font is set even without a window, but measuring needs the handle. The height is
    // twice (margin + border), plus the text height, plus 2. For margin 1, border 1 and text 13
    // that is 19; classic mode adds NonClientBorderHeight, e.g. 4 with Ctl3D and a 2-pixel edge,
    // giving 23. A control that is too short always grows, and AutoSize sets the height exactly.
    if (!HandleAllocated())
        return;
    FTextHeight = GetTextHeight();
    int h = 2 * (FTextMargin + FBorderWidth) + FTextHeight + 2;
    if (GetEditThemeMode() == xtmClassic)
        h += NonClientBorderHeight();
    if (FAutoSize || GetHeight() < h)
        SetHeight(h);
    Invalidate();
}

void TCustomXPEdit::CMCtl3DChanged(vcl::TMessage& message) {
    TXPCustomControl::CMCtl3DChanged(message);
    // CreateParams chooses between WS_EX_CLIENTEDGE and WS_BORDER from Ctl3D, and window styles
    // apply only when the window is made, so the window is recreated.
    RecreateWnd();
}

// ---- Keys and mouse -------------------------------------------------------------------------------

void TCustomXPEdit::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    TXPCustomControl::KeyDown(key, shift);
    // Only Shift, Alt and Ctrl are kept, so mouse or double-click flags in shift do not spoil
    // exact tests such as mods == {ssAlt}.
    const vcl::TShiftState mods = shift * vcl::TShiftState{vcl::ssShift, vcl::ssAlt, vcl::ssCtrl};
    const bool ctrl = mods.Contains(vcl::ssCtrl);
    switch (key) {
    case os::VK_BACK:
        // Alt+Backspace undoes. A plain Backspace arrives as character 8 in ProcessChar.
        if (mods == vcl::TShiftState{vcl::ssAlt})
            Undo();
        break;
    case os::VK_END:
        MoveCaret(static_cast<int>(FText.size()));
        break;
    case os::VK_HOME:
        MoveCaret(0);
        break;
    case os::VK_LEFT:
        // Ctrl moves by word, otherwise by one unit. At the start FCaretPos - 1 is -1, and the
        // value goes to MoveCaret as it is.
        MoveCaret(ctrl ? WordLeftPos() : FCaretPos - 1);
        break;
    case os::VK_RIGHT:
        MoveCaret(ctrl ? WordRightPos() : FCaretPos + 1);
        break;
    case os::VK_INSERT:
        // Shift+Insert pastes and Ctrl+Insert copies. Delete without modifiers removes the
        // selection or one unit after the caret, and Shift+Delete cuts.
        if (mods == vcl::TShiftState{vcl::ssShift})
            PasteFromClipboard();
        else if (mods == vcl::TShiftState{vcl::ssCtrl})
            CopyToClipboard();
        break;
    case os::VK_DELETE:
        if (mods.Empty()) {
            if (GetSelLength() == 0)
                DeleteAfter(1);
            else
                DeleteSelection();
        } else if (mods == vcl::TShiftState{vcl::ssShift}) {
            CutToClipboard();
        }
        break;
    default:
        break;
    }
}

void TCustomXPEdit::KeyPress(char16_t& key) {
    TXPCustomControl::KeyPress(key);
    // While FKeyLock is above zero, typed characters are not processed.
    if (FKeyLock <= 0)
        ProcessChar(key);
}

void TCustomXPEdit::ProcessChar(char16_t& key) {
    // An input-method result arrives as characters too; they are counted off and the whole
    // result goes in once, after the last of them. Every unit arrives whole here, so no
    // character is ever a lead byte.
    if (FImeBytes > 0) {
        // Each character that arrives while a result is pending takes 2 bytes off FImeBytes and is
        // dropped until the count reaches zero. With FImeBytes 6, the first two characters return
        // here; the third brings it to 0 and the stored three units are inserted together.
        if (FImeLeadPending)
            FImeLeadPending = false;
        FImeBytes = std::max(FImeBytes - 2, 0);
        if (FImeBytes != 0)
            return;
    }
    FImeLeadPending = false;
    if (!FImeText.empty()) {
        // The stored text is moved out and the member cleared before InsertText, since a
        // moved-from string has no given content. Key 0 keeps the character from being handled
        // again.
        const std::u16string text = std::move(FImeText);
        FImeText.clear();
        InsertText(text);
        key = 0;
        return;
    }
    // Codes 32 and above are inserted as one character. Below that, the codes are the control
    // characters of Ctrl+C (3), Backspace (8), Ctrl+V (22), Ctrl+X (24) and Ctrl+Z (26).
    if (key >= 32) {
        InsertText(std::u16string(1, key));
        return;
    }
    switch (key) {
    case 3:
        CopyToClipboard();
        break;
    case 8:
        if (GetSelLength() == 0)
            DeleteBefore(1);
        else
            DeleteSelection();
        break;
    case 22:
        PasteFromClipboard();
        break;
    case 24:
        CutToClipboard();
        break;
    case 26:
        Undo();
        break;
    default:
        break;
    }
}

void TCustomXPEdit::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    TXPCustomControl::MouseDown(button, shift, x, y);
    // A left or right click takes focus. Only a single left click inside the text rectangle starts
    // a drag selection; double clicks are left to DblClick.
    if ((button == vcl::mbLeft || button == vcl::mbRight) && !Focused())
        os::SetFocus(GetHandle());
    if (button != vcl::mbLeft || shift.Contains(vcl::ssDouble))
        return;
    vcl::TRect r;
    GetTextRect(r);
    if (!PointIn(r, x, y))
        return;
    // The mouse is captured so that moves outside the control still reach MouseMove while
    // selecting.
    MoveCaret(CharIndexAt(x));
    SetMouseCapture(true);
    FMouseSelecting = true;
}

void TCustomXPEdit::MouseMove(vcl::TShiftState shift, int x, int y) {
    TXPCustomControl::MouseMove(shift, x, y);
    if (FMouseSelecting)
        MoveCaret(CharIndexAt(x));
}

void TCustomXPEdit::MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
    // Capture is released and selecting ended for any button, before the base handler runs.
    SetMouseCapture(false);
    EndMouseSelect();
    TXPCustomControl::MouseUp(button, shift, x, y);
}

void TCustomXPEdit::DblClick() {
    // DblClick carries no coordinates, so the cursor's screen position is read and mapped to
    // client coordinates before the word under it is selected.
    os::POINT p{};
    os::GetCursorPos(&p);
    const vcl::TPoint local = ScreenToClient(vcl::Point(p.x, p.y));
    vcl::TRect r;
    GetTextRect(r);
    if (PointIn(r, local.x, local.y))
        SelectWordAt(CharIndexAt(local.x));
}

} // namespace gorvik
