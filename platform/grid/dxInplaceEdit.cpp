// The in-place editor base, the cell painting of the text kinds and the pack's text editor.
#include "grid/dxInplaceEdit.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/text/Text.h"

#include <algorithm>

namespace grid {

using namespace vcl;

// ---- Cell text ---------------------------------------------------------------------------------------------

os::UINT DrawRecordTextFlags(const TdxEditDrawRecord& record, bool endEllipsis) {
    // DT_NOPREFIX makes an ampersand in a cell value draw as itself instead of underlining the
    // next letter; left alignment adds no flag because it is the default.
    os::UINT flags = os::DT_NOPREFIX;
    if (record.Alignment == taRightJustify)
        flags |= os::DT_RIGHT;
    else if (record.Alignment == taCenter)
        flags |= os::DT_CENTER;
    // Multi-line text only wraps. Vertical layout and the end ellipsis are applied only to
    // single-line text, since DrawText honours DT_VCENTER and DT_BOTTOM only together with
    // DT_SINGLELINE. tlTop needs no flag.
    if (record.MultiLine) {
        flags |= os::DT_WORDBREAK;
    } else {
        flags |= os::DT_SINGLELINE;
        if (record.Layout == tlCenter)
            flags |= os::DT_VCENTER;
        else if (record.Layout == tlBottom)
            flags |= os::DT_BOTTOM;
        if (endEllipsis)
            flags |= os::DT_END_ELLIPSIS;
    }
    return flags;
}

int DrawCellTextW(os::HDC dc, const std::u16string& text, const TRect& textRect, const TRect& fillRect,
                  os::UINT flags, os::HBRUSH brush, int* lineHeight) {
    // The line height is read from whatever font is selected into the device context at this
    // point. DrawCell selects the record's font before calling here, so that font is the one
    // measured.
    if (lineHeight) {
        os::TEXTMETRICW metrics;
        os::GetTextMetricsW(dc, &metrics);
        *lineHeight = metrics.tmHeight;
    }
    os::RECT r = textRect;
    // A measuring call returns before the fill, so nothing is painted. DrawTextW then returns the
    // text's height for the rectangle's width.
    if (flags & os::DT_CALCRECT)
        return os::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    if (brush)
        os::FillRect(dc, &fillRect, brush);
    return os::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

// The match compares the exact dynamic type, so an editor of a class derived from the kind is not
// taken. A taken editor is removed from the list, and the caller holds it from then on.
TdxInplaceEdit* TakeParkedEditor(std::vector<TdxInplaceEdit*>& parked, TdxInplaceEditClass kind) {
    if (!kind || !kind->Type)
        return nullptr;
    const auto found = std::find_if(parked.begin(), parked.end(), [&](const TdxInplaceEdit* editor) {
        const TdxInplaceEdit& candidate = *editor;
        return typeid(candidate) == *kind->Type;
    });
    if (found == parked.end())
        return nullptr;
    TdxInplaceEdit* editor = *found;
    parked.erase(found);
    return editor;
}

namespace {

// Upper and lower case are applied by converting to UTF-8, changing the case there, and converting
// back; ecNormal returns the text untouched.
std::u16string CaseOf(const std::u16string& text, TEditCharCase charCase) {
    if (charCase == TEditCharCase::ecNormal)
        return text;
    const std::string converted = charCase == TEditCharCase::ecUpperCase ? rtl::UpperCase(rtl::Utf16ToUtf8(text))
                                                                         : rtl::LowerCase(rtl::Utf16ToUtf8(text));
    return rtl::Utf8ToUtf16(converted);
}

// The device context's font, colours and background mode, restored when the scope ends.
class TDcState {
public:
    // SaveDC and RestoreDC bracket the scope, so the font, text colour and background mode that
    // DrawCell sets are undone on every return, including the measuring one.
    explicit TDcState(os::HDC dc) : FDc(dc), FSaved(os::SaveDC(dc)) {}
    ~TDcState() { os::RestoreDC(FDc, FSaved); }
    TDcState(const TDcState&) = delete;
    TDcState& operator=(const TDcState&) = delete;

private:
    os::HDC FDc;
    int FSaved;
};

} // namespace

// ---- TdxInplaceEdit ------------------------------------------------------------------------------------------

TdxInplaceEdit::TdxInplaceEdit(TComponent* owner) : TWinControl(owner) {
    // The editor starts hidden and opaque; the grid places it and shows it over the cell.
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetTabStop(true);
    SetParentColor(false);
    SetColor(clWindow);
    SetVisible(false);
}

TdxInplaceEdit::~TdxInplaceEdit() = default;

bool TdxInplaceEdit::DrawCell(os::HDC, const TRect&, bool, TdxEditDrawRecord&) { return false; }

void TdxInplaceEdit::Change() {
    if (OnChange)
        OnChange(this);
}

bool TdxInplaceEdit::GetModified() const { return FModified; }

void TdxInplaceEdit::SetModified(bool modified) { FModified = modified; }

std::u16string TdxInplaceEdit::GetEditingTextW() const { return rtl::Utf8ToUtf16(GetEditingText()); }

void TdxInplaceEdit::SetEditingTextW(const std::u16string& text) { SetEditingText(rtl::Utf16ToUtf8(text)); }

std::string TdxInplaceEdit::GetEditingText() const { return TControl::GetText(); }

void TdxInplaceEdit::SetEditingText(const std::string& text) { TControl::SetText(text); }

void TdxInplaceEdit::SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

bool TdxInplaceEdit::HasFocus() const {
    if (!HandleAllocated())
        return false;
    const os::HWND focus = os::GetFocus();
    return focus && (focus == GetWindowHandle() || os::IsChild(GetWindowHandle(), focus));
}

// The error text is cleared first, so a refused value never carries text from an earlier
// validation; with no event set, every value is accepted.
bool TdxInplaceEdit::ValidateEdit(std::string& errorText) {
    bool accept = true;
    errorText.clear();
    if (OnValidate)
        OnValidate(this, errorText, accept);
    return accept;
}

// Without a container nothing restrains the value.
bool TdxInplaceEdit::CanModify() { return !FContainer || FContainer->EditorCanModify(this); }

void TdxInplaceEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    params.Style |= os::WS_CLIPCHILDREN;
}

void TdxInplaceEdit::Dispatch(TMessage& message) {
    // IME composition messages go to the virtual WMImeComposition before the inherited dispatch,
    // so kinds can override how composition is handled.
    if (message.Msg == os::WM_IME_COMPOSITION) {
        WMImeComposition(message);
        return;
    }
    TWinControl::Dispatch(message);
}

// The inherited handler runs first and may clear the key; only a key still set reaches the grid,
// which may clear it in turn.
void TdxInplaceEdit::KeyDown(os::WORD& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    if (key != 0 && FContainer)
        FContainer->EditorKeyDown(this, key, shift);
}

void TdxInplaceEdit::KeyPress(char16_t& key) {
    TWinControl::KeyPress(key);
    if (key == 0)
        return;
    // Only printable characters are refused. Control characters such as Backspace (8), Tab (9),
    // Enter (13) and Escape (27) are below u' ', so they still reach the grid while the value is
    // locked.
    if (IsTextEntry() && key >= u' ' && !CanModify()) {
        key = 0;
        return;
    }
    if (FContainer)
        FContainer->EditorKeyPress(this, key);
}

void TdxInplaceEdit::WMGetDlgCode(TMessage& message) {
    // Claiming all keys keeps the dialog from taking Tab, arrows and Enter for its own navigation;
    // the grid decides about them through EditorKeyDown.
    message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
}

void TdxInplaceEdit::WMKillFocus(TMessage& message) {
    TWinControl::WMKillFocus(message);
    // An editor the grid has already hidden does not report leaving.
    if (FContainer && GetVisible())
        FContainer->EditorExit(this);
}

void TdxInplaceEdit::WMLButtonDown(TMessage& message) {
    // Kinds that take no typed text focus themselves on a click; the text editor does this in
    // MouseDown instead.
    if (!IsTextEntry() && CanFocus() && !Focused())
        SetFocus();
    TWinControl::WMLButtonDown(message);
}

void TdxInplaceEdit::CMTextChanged(TMessage& message) {
    TWinControl::CMTextChanged(message);
    if (!IsTextEntry())
        Invalidate();
}

void TdxInplaceEdit::WMImeComposition(TMessage& message) {
    // A refused composition is not passed to DefaultHandler, so its result never turns into
    // characters.
    if (IsTextEntry() && !CanModify()) {
        message.Result = 0;
        return;
    }
    DefaultHandler(message);
}

// ---- TdxInplaceTextEdit ------------------------------------------------------------------------------------------

TdxInplaceTextEdit::TdxInplaceTextEdit(TComponent* owner)
    : TdxInplaceEdit(owner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
    SetCursor(crIBeam);
}

TdxInplaceTextEdit::~TdxInplaceTextEdit() { FCanvas.reset(); }

TCanvas* TdxInplaceTextEdit::GetCanvas() const { return FCanvas.get(); }

// Measuring (CalcHeight) fills in TextHeight, LineHeight and LineCount and draws nothing. Painting
// fills the cell, draws the text and can add a focus frame. Both return true unless the editor is
// open over the cell and the record says to skip it.
bool TdxInplaceTextEdit::DrawCell(os::HDC dc, const TRect& cell, bool editing, TdxEditDrawRecord& record) {
    if (editing && record.SkipEditing)
        return false;
    std::u16string text = CaseOf(rtl::Utf8ToUtf16(record.Value), record.CharCase);
    // Masking keeps the length and replaces every unit with the password character.
    if (record.PasswordChar)
        text.assign(text.size(), record.PasswordChar);
    if (record.TextLength == 0)
        record.TextLength = static_cast<int>(text.size());
    TRect textRect = InflateRectBy(cell, -1, -1);
    if (record.Inset) {
        textRect = InflateRectBy(cell, -2, -2);
    } else {
        textRect.left += record.LeftOffset;
        textRect.top += record.TopOffset;
        textRect.right -= record.RightOffset;
        if (record.Alignment == taRightJustify)
            textRect.right -= 1;
    }
    TDcState state(dc);
    if (record.Font)
        os::SelectObject(dc, record.Font->GetHandle());
    os::SetTextColor(dc, ColorToRGB(record.TextColor));
    os::SetBkMode(dc, os::TRANSPARENT);
    os::UINT flags = DrawRecordTextFlags(record, true);
    if (record.CalcHeight) {
        record.LineCount = 0;
        record.LineHeight = 0;
        const int height = DrawCellTextW(dc, text, textRect, cell, flags | os::DT_CALCRECT, nullptr, &record.LineHeight);
        // Two pixels of the cell's frame, and the top offset when not inset, are taken off the
        // height. Example: height 30, no inset, TopOffset 2 gives TextHeight 26; with LineHeight
        // 13 that gives LineCount 2.
        record.TextHeight = record.Inset ? height - 2 : height - record.TopOffset - 2;
        if (record.LineHeight > 0)
            record.LineCount = record.TextHeight / record.LineHeight;
        return true;
    }
    os::HBRUSH own = nullptr;
    os::HBRUSH brush = record.Brush;
    // A brush is made only when the record brings none and filling is wanted; it is deleted after
    // drawing. NoFill drops even a brush the record supplied.
    if (!brush && !record.NoFill)
        brush = own = os::CreateSolidBrush(ColorToRGB(record.BackColor));
    if (record.NoFill)
        brush = nullptr;
    DrawCellTextW(dc, text, textRect, cell, flags, brush, nullptr);
    if (own)
        os::DeleteObject(own);
    if (record.FocusFrame)
        os::DrawFocusRect(dc, &cell);
    return true;
}

// Unlike SetCharCase, taking the settings does not re-case the text already held.
void TdxInplaceTextEdit::TakeTextSettings(const TdxTextEditSettings& settings) {
    FCharCase = settings.CharCase;
    FMaxLength = settings.MaxLength;
    FOEMConvert = settings.OEMConvert;
    SetPasswordChar(settings.PasswordChar);
    if (HandleAllocated())
        ClearUndo();
}

void TdxInplaceTextEdit::SetCharCase(TEditCharCase charCase) {
    if (charCase == FCharCase)
        return;
    FCharCase = charCase;
    // The current text is re-cased at once, and the caret keeps its place.
    FKeys.Text().SetValueKeepingCaret(ApplyCase(FKeys.Text().GetValue()));
    Invalidate();
}

void TdxInplaceTextEdit::SetPasswordChar(char16_t passwordChar) {
    if (passwordChar == FPasswordChar)
        return;
    FPasswordChar = passwordChar;
    Invalidate();
}

void TdxInplaceTextEdit::SetAlignment(TAlignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    Invalidate();
}

std::u16string TdxInplaceTextEdit::ApplyCase(const std::u16string& text) const { return CaseOf(text, FCharCase); }

std::string TdxInplaceTextEdit::GetEditingText() const { return rtl::Utf16ToUtf8(FKeys.Text().GetValue()); }

// A value given by the grid is not undoable, does not mark the editor modified and does not fire
// Change. The scroll resets so the start of the text shows.
void TdxInplaceTextEdit::SetEditingText(const std::string& text) {
    FKeys.Text().SetValue(rtl::Utf8ToUtf16(text));
    FKeys.ResetScroll();
    UpdateCaret();
    Invalidate();
}

int TdxInplaceTextEdit::GetSelStart() const { return FKeys.Text().GetSelStart(); }

int TdxInplaceTextEdit::GetSelLength() const { return FKeys.Text().GetSelLength(); }

void TdxInplaceTextEdit::SetSelStart(int start) { FKeys.SetSelStart(start); }

void TdxInplaceTextEdit::SetSelLength(int length) { FKeys.SetSelLength(length); }

void TdxInplaceTextEdit::SelectAll() { FKeys.SelectAll(); }

void TdxInplaceTextEdit::ReplaceSelection(const std::u16string& text) {
    if (GetReadOnly())
        return;
    std::u16string before = FKeys.Text().GetValue();
    // When Replace refuses the change (for example at the MaxLength limit), nothing is recorded
    // and no change is reported.
    if (!FKeys.Text().Replace(text, FMaxLength))
        return;
    FUndoValue = std::move(before);
    FCanUndo = true;
    FModified = true;
    UpdateCaret();
    Invalidate();
    Change();
}

void TdxInplaceTextEdit::InsertText(const std::u16string& text) { ReplaceSelection(ApplyCase(text)); }

void TdxInplaceTextEdit::SetTypedValue(std::u16string value, int caret) {
    // Setting the current value again does nothing, so it never fills the undo slot with an
    // identical value.
    if (GetReadOnly() || value == FKeys.Text().GetValue())
        return;
    FUndoValue = FKeys.Text().GetValue();
    FCanUndo = true;
    FKeys.Text().SetValue(std::move(value));
    FKeys.Text().SetSelStart(caret);
    FModified = true;
    UpdateCaret();
    Invalidate();
    Change();
}

void TdxInplaceTextEdit::ClearSelection() {
    // Only a real selection is removed; going through ReplaceSelection makes it undoable and
    // reported.
    if (GetSelLength() > 0)
        ReplaceSelection(u"");
}

void TdxInplaceTextEdit::Undo() {
    if (!FCanUndo || GetReadOnly())
        return;
    // The current value and the undo slot swap places, and FCanUndo stays set. A second Undo
    // therefore brings back the value the first one removed.
    std::u16string current = FKeys.Text().GetValue();
    FKeys.Text().SetValue(std::move(FUndoValue));
    FUndoValue = std::move(current);
    FModified = true;
    UpdateCaret();
    Invalidate();
    Change();
}

void TdxInplaceTextEdit::CopyToClipboard() { FKeys.CopyToClipboard(); }

void TdxInplaceTextEdit::CutToClipboard() { FKeys.CutToClipboard(); }

void TdxInplaceTextEdit::PasteFromClipboard() { FKeys.PasteFromClipboard(); }

TRect TdxInplaceTextEdit::GetTextRect() { return GetClientRect(); }

// The text starts 2 pixels inside the area. Alignment moves it only when the whole text fits: in
// an area from 0 to 100, a centred text 40 wide starts at 30. Text that does not fit starts on the
// left and is shifted by the scroll.
int TdxInplaceTextEdit::TextX(int position) {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    const std::u16string shown = FKeys.Text().Shown(FPasswordChar);
    const TRect area = GetTextRect();
    const int whole = canvas->TextExtentW(shown).cx;
    int origin = area.left + 2;
    if (whole < RectWidth(area) - 4) {
        if (FAlignment == taRightJustify)
            origin = area.right - 2 - whole;
        else if (FAlignment == taCenter)
            origin = area.left + (RectWidth(area) - whole) / 2;
    }
    return origin + canvas->TextExtentW(shown.substr(0, static_cast<size_t>(position))).cx - FKeys.GetScroll();
}

void TdxInplaceTextEdit::UpdateCaret() {
    if (!HandleAllocated())
        return;
    const TRect area = GetTextRect();
    // The scroll is adjusted first, and the caret's x is computed again afterwards, because
    // scrolling changes what TextX returns.
    if (FKeys.ScrollToCaret(TextX(FKeys.Text().GetCaret()), area.left + 2, area.right - 2))
        Invalidate();
    if (!Focused())
        return;
    const int x = TextX(FKeys.Text().GetCaret());
    PlaceTextCaret(GetCanvas()->GetHandle(), x, area);
}

void TdxInplaceTextEdit::EditCaretMoved() {
    UpdateCaret();
    Invalidate();
}

void TdxInplaceTextEdit::PaintWindow(os::HDC dc) {
    // The canvas lets go of any handle of its own and is bound to the paint DC. TRelease unbinds
    // and unlocks it however Paint leaves.
    FCanvas->FreeHandle();
    FCanvas->Lock();
    FCanvas->SetHandle(dc);
    struct TRelease {
        TControlCanvas* Canvas;
        ~TRelease() {
            Canvas->SetHandle(nullptr);
            Canvas->Unlock();
        }
    } release{FCanvas.get()};
    FCanvas->UpdateTextFlags();
    Paint();
}

void TdxInplaceTextEdit::Paint() {
    FKeys.Paint(GetCanvas(), {GetClientRect(), GetTextRect(), GetColor(), GetFont(), GetEnabled(), Focused()});
}

void TdxInplaceTextEdit::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case os::WM_PAINT: {
        // csCustomPaint is set only for the length of the inherited dispatch; TClear's destructor
        // removes it again on every exit.
        FControlState.Include(csCustomPaint);
        struct TClear {
            TControlState& State;
            ~TClear() { State.Exclude(csCustomPaint); }
        } clear{FControlState};
        TdxInplaceEdit::Dispatch(message);
        return;
    }
    case os::WM_ERASEBKGND:
        // Reporting the background as erased stops a separate erase from painting under the text.
        message.Result = 1;
        return;
    default:
        TdxInplaceEdit::Dispatch(message);
    }
}

void TdxInplaceTextEdit::WMSetFocus(TMessage& message) {
    TdxInplaceEdit::WMSetFocus(message);
    // The canvas carries the editor's font before the key engine gets its handle on gaining focus.
    GetCanvas()->SetFont(GetFont());
    FKeys.FocusGained(GetCanvas()->GetHandle());
}

void TdxInplaceTextEdit::WMKillFocus(TMessage& message) {
    // The key engine drops its focus state before the base may report the exit to the grid, and
    // the repaint removes the focused look.
    FKeys.FocusLost();
    Invalidate();
    TdxInplaceEdit::WMKillFocus(message);
}

void TdxInplaceTextEdit::CMFontChanged(TMessage& message) {
    TdxInplaceEdit::CMFontChanged(message);
    // Caret positions depend on the font's widths, so the caret is placed again.
    UpdateCaret();
}

void TdxInplaceTextEdit::KeyDown(os::WORD& key, TShiftState shift) {
    // The grid sees the key first; a key it cleared never reaches the key engine.
    TdxInplaceEdit::KeyDown(key, shift);
    // The edit's own keys go no further, also with modifiers that give them no effect here.
    if (key != 0 && FKeys.KeyDown(key, shift))
        key = 0;
}

void TdxInplaceTextEdit::KeyPress(char16_t& key) {
    TdxInplaceEdit::KeyPress(key);
    // The key engine receives the character after the base and the grid, which may have set it to
    // 0.
    FKeys.KeyPress(key);
}

void TdxInplaceTextEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == mbLeft) {
        // Focus comes before the click is handled, so the caret can be shown where the click
        // lands. A double click selects all, and Shift extends the selection to the click.
        if (CanFocus() && !Focused())
            SetFocus();
        if (shift.Contains(ssDouble))
            SelectAll();
        else
            FKeys.MouseDown(x, shift.Contains(ssShift));
    }
    TdxInplaceEdit::MouseDown(button, shift, x, y);
}

void TdxInplaceTextEdit::MouseMove(TShiftState shift, int x, int y) {
    FKeys.MouseMove(shift, x);
    TdxInplaceEdit::MouseMove(shift, x, y);
}

void TdxInplaceTextEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    FKeys.MouseUp();
    TdxInplaceEdit::MouseUp(button, shift, x, y);
}

} // namespace grid
