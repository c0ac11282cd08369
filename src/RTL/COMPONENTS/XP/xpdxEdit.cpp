// The wide-text in-place editors: the host window the grid drives, the self-drawn edit inside it
// in the classic look, and the painting of cells of this kind.
#include "RTL/COMPONENTS/XP/xpdxEdit.h"
#include "RTL/COMPONENTS/XP/xpdxEdit_Internal.h"

#include "os/Input.h"
#include "os/Painting.h"
#include "os/text/Text.h"

#include <algorithm>

namespace gorvik {

namespace {

// One menu shared by every wide edit, and the edit it last opened for. The target is given to
// MakeEditPopupMenu by address, so the items act on whichever edit is stored there when they run.
struct TDXEditState {
    vcl::TOwned<vcl::TPopupMenu> Menu;
    TCustomXPEdit* MenuTarget = nullptr;
};

// A function-local static is built on the first call, so the state exists before any editor uses
// it.
TDXEditState& DXState() {
    static TDXEditState state;
    return state;
}

} // namespace

// Makes the menu only when none is held, so calls from every construction and every GetPopupMenu
// cost nothing. After FinalizeXPDXEdit, the next call makes it again.
void InitXPDXEdit() {
    TDXEditState& state = DXState();
    if (!state.Menu)
        state.Menu = MakeEditPopupMenu(&state.MenuTarget);
}

// An editor still alive after this gets a fresh menu on its next GetPopupMenu, which calls
// InitXPDXEdit.
void FinalizeXPDXEdit() {
    TDXEditState& state = DXState();
    state.Menu.reset();
    state.MenuTarget = nullptr;
}

vcl::TPopupMenu* DXEditPopupMenu() {
    return DXState().Menu.get();
}

// Returned by reference so engines can set it when they hand out the menu, and clear it in their
// destructor if it still points at them.
TCustomXPEdit*& DXEditMenuTarget() {
    return DXState().MenuTarget;
}

namespace {

class TPlainEngine : public TXPDXEngine<TCustomXPEdit> {
public:
    using TXPDXEngine<TCustomXPEdit>::TXPDXEngine;
};

class TButtonEngine : public TXPDXEngine<TXPCustomButtonEdit> {
public:
    using TXPDXEngine<TXPCustomButtonEdit>::TXPDXEngine;
    // Every button of this edit shows the ellipsis glyph, whichever button asks.
    vcl::TBitmap* GetGlyph(TXPEditButton*) override { return GetEllipsisGlyph(); }
};

// The unit's factories always make TXPDXEngine kinds, which carry IXPDXEngine as a second base;
// the cast reaches that base from the edit.
IXPDXEngine& Engine(TCustomXPEdit* edit) {
    return *dynamic_cast<IXPDXEngine*>(edit);
}

} // namespace

// ---- The host -------------------------------------------------------------------------------------------

TCustomXPDXEdit::TCustomXPDXEdit(vcl::TComponent* owner)
    : TCustomXPDXEdit(owner, [](TCustomXPDXEdit* host) -> TCustomXPEdit* { return new TPlainEngine(host); }) {
}

// Descendants pass their own factory here, so the edit inside is of their kind.
TCustomXPDXEdit::TCustomXPDXEdit(vcl::TComponent* owner, const TEditFactory& makeEdit)
    : grid::TdxInplaceEdit(owner) {
    Construct(makeEdit);
}

// The shared menu is made first. The engine made by the factory parents itself to the host and
// fills it, and the defaults follow: auto-select, hidden selection, no hot tracking, a zero length
// limit, no OEM conversion, normal case.
void TCustomXPDXEdit::Construct(const TEditFactory& makeEdit) {
    InitXPDXEdit();
    SetCursor(vcl::crIBeam);
    FEdit = makeEdit(this);
    FEdit->SetAutoSelect(true);
    FEdit->SetHideSelection(true);
    FEdit->SetHotTrack(false);
    FEdit->SetMaxLength(0);
    FEdit->SetOEMConvert(false);
    FEdit->SetCharCase(TEditCharCase::ecNormal);
}

TCustomXPDXEdit::~TCustomXPDXEdit() = default;

// True only while the component is being loaded, so values streamed in are neither reported nor
// marked as changes.
bool TCustomXPDXEdit::EditChanging() const {
    return GetComponentState().Contains(vcl::csLoading);
}

void TCustomXPDXEdit::Change() {
    if (EditChanging())
        return;
    // The flag is set before the grid's change event runs.
    FModifiedFlag = true;
    grid::TdxInplaceEdit::Change();
}

// Compares against FKeptText, not FModifiedFlag. Example: kept "abc", type "d", delete it; the
// text is "abc" again, so the result is false.
bool TCustomXPDXEdit::GetModified() const {
    return FEdit->GetWideText() != FKeptText;
}

void TCustomXPDXEdit::SetEditingTextW(const std::u16string& text) {
    FEdit->SetWideText(text);
    // Reads the text back from the edit rather than keeping the argument, so whatever the edit
    // changes when storing it is not counted as a modification.
    FKeptText = FEdit->GetWideText();
}

void TCustomXPDXEdit::SetEditingText(const std::string& text) {
    SetEditingTextW(rtl::Utf8ToUtf16(text));
}

void TCustomXPDXEdit::SelectAll() {
    FEdit->SelectAll();
}

void TCustomXPDXEdit::SetReadOnly(bool readOnly) {
    // The grid base and the edit inside are both told.
    grid::TdxInplaceEdit::SetReadOnly(readOnly);
    FEdit->SetReadOnly(readOnly);
}

void TCustomXPDXEdit::ApplyTextSettings(const grid::TdxTextEditSettings& settings) {
    // Indexed by the settings' case as an integer; the table's order normal, upper, lower must
    // match the values 0, 1, 2.
    static constexpr TEditCharCase kCases[] = {TEditCharCase::ecNormal, TEditCharCase::ecUpperCase,
                                               TEditCharCase::ecLowerCase};
    FEdit->SetCharCase(kCases[static_cast<int>(settings.CharCase)]);
    FEdit->SetMaxLength(settings.MaxLength);
    FEdit->SetOEMConvert(settings.OEMConvert);
    // Without a window, the undo is left as it is.
    if (HandleAllocated())
        FEdit->ClearUndo();
}

void TCustomXPDXEdit::Loaded() {
    grid::TdxInplaceEdit::Loaded();
    // After loading, the undo history and the modified flag start from the loaded text.
    FEdit->ClearUndo();
    FModifiedFlag = false;
}

std::u16string TCustomXPDXEdit::GetWideText() const {
    return FEdit->GetWideText();
}
void TCustomXPDXEdit::SetWideText(const std::u16string& text) {
    FEdit->SetWideText(text);
}
std::string TCustomXPDXEdit::GetText() const {
    return FEdit->GetText();
}
void TCustomXPDXEdit::SetText(const std::string& text) {
    FEdit->SetText(text);
}
TEditCharCase TCustomXPDXEdit::GetCharCase() const {
    return FEdit->GetCharCase();
}
void TCustomXPDXEdit::SetCharCase(TEditCharCase value) {
    FEdit->SetCharCase(value);
}
int TCustomXPDXEdit::GetMaxLength() const {
    return FEdit->GetMaxLength();
}
void TCustomXPDXEdit::SetMaxLength(int value) {
    FEdit->SetMaxLength(value);
}
bool TCustomXPDXEdit::GetOEMConvert() const {
    return FEdit->GetOEMConvert();
}
void TCustomXPDXEdit::SetOEMConvert(bool value) {
    FEdit->SetOEMConvert(value);
}
char16_t TCustomXPDXEdit::GetPasswordChar() const {
    // The masking character lives on the engine, so it is reached through IXPDXEngine.
    return Engine(FEdit).Mask();
}
void TCustomXPDXEdit::SetPasswordChar(char16_t value) {
    Engine(FEdit).SetMask(value);
}
void TCustomXPDXEdit::Clear() {
    // Goes through the engine's ClearText, which sets the edit text to empty.
    Engine(FEdit).ClearText();
}
void TCustomXPDXEdit::PasteFromClipboard() {
    FEdit->PasteFromClipboard();
}
int TCustomXPDXEdit::GetNeededWidth() {
    return FEdit->GetNeededWidth();
}
void TCustomXPDXEdit::CopyToClipboard() {
    FEdit->CopyToClipboard();
}
void TCustomXPDXEdit::CutToClipboard() {
    FEdit->CutToClipboard();
}
bool TCustomXPDXEdit::CanUndo() const {
    return FEdit->CanUndo();
}
void TCustomXPDXEdit::Undo() {
    FEdit->Undo();
}
void TCustomXPDXEdit::ClearUndo() {
    FEdit->ClearUndo();
}
int TCustomXPDXEdit::GetSelStart() const {
    return FEdit->GetSelStart();
}
int TCustomXPDXEdit::GetSelLength() const {
    return FEdit->GetSelLength();
}
void TCustomXPDXEdit::SetSelStart(int p) {
    FEdit->SetSelStart(p);
}
void TCustomXPDXEdit::SetSelLength(int n) {
    FEdit->SetSelLength(n);
}

void TCustomXPDXEdit::SetTransparent(bool value) {
    // An unchanged value does nothing. With a window, RecreateWnd rebuilds it; without one, only
    // the field changes.
    if (value == FTransparent)
        return;
    FTransparent = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomXPDXEdit::EditKeyDown(os::WORD& key, vcl::TShiftState shift) {
    // The grid's key handling runs first and may zero the key, in which case the engine skips the
    // edit's own handling.
    grid::TdxInplaceEdit::KeyDown(key, shift);
}

void TCustomXPDXEdit::EditKeyPress(char16_t& key) {
    grid::TdxInplaceEdit::KeyPress(key);
}

void TCustomXPDXEdit::EditLostFocus(os::HWND newFocus) {
    // Focus moving to the host's own window is not leaving. Otherwise a visible editor in a
    // container tells the container it was exited.
    if (HandleAllocated() && newFocus == GetWindowHandle())
        return;
    if (GetContainer() && GetVisible())
        GetContainer()->EditorExit(this);
}

void TCustomXPDXEdit::Dispatch(vcl::TMessage& message) {
    // Erasing is reported as done without painting; the edit inside fills the host and paints
    // itself.
    if (message.Msg == os::WM_ERASEBKGND) {
        message.Result = 1;
        return;
    }
    grid::TdxInplaceEdit::Dispatch(message);
}

void TCustomXPDXEdit::WMSetFocus(vcl::TMessage& message) {
    grid::TdxInplaceEdit::WMSetFocus(message);
    // The edit inside takes the keys.
    if (FEdit->CanFocus())
        FEdit->SetFocus();
}

void TCustomXPDXEdit::WMKillFocus(vcl::TMessage& message) {
    // Handing the focus to the edit inside is no leaving.
    const auto to = reinterpret_cast<os::HWND>(message.WParam);
    // Calls the TWinControl level directly, skipping the grid editor's kill-focus handling, which
    // would treat the move as leaving.
    if (to && HandleAllocated() && os::IsChild(GetWindowHandle(), to)) {
        vcl::TWinControl::WMKillFocus(message);
        return;
    }
    grid::TdxInplaceEdit::WMKillFocus(message);
}

void TCustomXPDXEdit::CMFontChanged(vcl::TMessage& message) {
    grid::TdxInplaceEdit::CMFontChanged(message);
    // The edit's font follows the host's font after the base class has handled the change.
    FEdit->GetFont()->Assign(GetFont());
}

// ---- Painting a cell
// ----------------------------------------------------------------------------------------

bool TCustomXPDXEdit::DrawCell(os::HDC dc, const vcl::TRect& cell, bool editing,
                               grid::TdxEditDrawRecord& record) {
    // Returns false only for a cell under an open editor whose record asks to skip it.
    if (editing && record.SkipEditing)
        return false;
    const std::u16string text = rtl::Utf8ToUtf16(record.Value);
    // A length of 0 means unset and is filled with the UTF-16 length; "héllo" is 6 bytes in UTF-8
    // and gives 5.
    if (record.TextLength == 0)
        record.TextLength = static_cast<int>(text.size());
    // By default the cell is shrunk by 1 pixel. Inset shrinks it by 2 and ignores the offsets;
    // otherwise the offsets apply, and right-justified text keeps one more pixel from the right
    // edge.
    vcl::TRect textRect = vcl::InflateRectBy(cell, -1, -1);
    if (record.Inset) {
        textRect = vcl::InflateRectBy(cell, -2, -2);
    } else {
        textRect.left += record.LeftOffset;
        textRect.top += record.TopOffset;
        textRect.right -= record.RightOffset;
        if (record.Alignment == vcl::taRightJustify)
            textRect.right -= 1;
    }
    // The saved DC state restores the font, colour and background mode on both return paths.
    const int saved = os::SaveDC(dc);
    if (record.Font)
        os::SelectObject(dc, record.Font->GetHandle());
    os::SetTextColor(dc, vcl::ColorToRGB(record.TextColor));
    os::SetBkMode(dc, os::TRANSPARENT);
    const os::UINT flags = grid::DrawRecordTextFlags(record, false);
    // Measuring only: DT_CALCRECT returns the height without drawing. Example: height 34, not
    // inset, TopOffset 0 gives TextHeight 32; with LineHeight 16, LineCount is 2.
    if (record.CalcHeight) {
        record.LineCount = 0;
        record.LineHeight = 0;
        const int height = grid::DrawCellTextW(dc, text, textRect, cell, flags | os::DT_CALCRECT, nullptr,
                                               &record.LineHeight);
        record.TextHeight = record.Inset ? height - 2 : height - record.TopOffset - 2;
        if (record.LineHeight > 0)
            record.LineCount = record.TextHeight / record.LineHeight;
        os::RestoreDC(dc, saved);
        return true;
    }
    // NoFill draws without a brush. Otherwise the record's brush is used, or else a solid brush in
    // BackColor made here; only that made brush is deleted.
    os::HBRUSH own = nullptr;
    os::HBRUSH brush = record.NoFill ? nullptr : record.Brush;
    if (!brush && !record.NoFill)
        brush = own = os::CreateSolidBrush(vcl::ColorToRGB(record.BackColor));
    grid::DrawCellTextW(dc, text, textRect, cell, flags, brush, nullptr);
    if (own)
        os::DeleteObject(own);
    // The focus frame goes around the whole cell, not the text rectangle.
    if (record.FocusFrame)
        os::DrawFocusRect(dc, &cell);
    os::RestoreDC(dc, saved);
    return true;
}

// ---- The button edit
// -------------------------------------------------------------------------------------------

TXPDXCustomButtonEdit::TXPDXCustomButtonEdit(vcl::TComponent* owner)
    : TXPDXCustomButtonEdit(owner,
                            [](TCustomXPDXEdit* host) -> TCustomXPEdit* { return new TButtonEngine(host); }) {
}

TXPDXCustomButtonEdit::TXPDXCustomButtonEdit(vcl::TComponent* owner, const TEditFactory& makeEdit)
    : TCustomXPDXEdit(owner, makeEdit) {
    SetWidth(145);
    // The cast succeeds only when the factory made a button edit; the handler reads OnButtonClick
    // at click time, so setting it later still takes effect.
    if (auto* edit = dynamic_cast<TXPCustomButtonEdit*>(GetEdit()))
        edit->OnButtonClick = [this](vcl::TObject* sender) {
            if (OnButtonClick)
                OnButtonClick(sender);
            else
                DoButtonClick();
        };
}

bool TXPDXCustomButtonEdit::GetShowButton() const {
    const auto* edit = dynamic_cast<const TXPCustomButtonEdit*>(GetEdit());
    // False when the edit inside is not a button edit.
    return edit && edit->GetShowButton();
}

TXPDXEditButton* TXPDXCustomButtonEdit::GetButton() const {
    const auto* edit = dynamic_cast<const TXPCustomButtonEdit*>(GetEdit());
    return edit ? edit->GetButton() : nullptr;
}

void TXPDXButtonEdit::TakeButtonSettings(const grid::TdxButtonEditSettings& settings) {
    // Replaces whatever handler was set; DoButtonClick runs only if the settings hold an empty
    // handler.
    OnButtonClick = settings.OnEditButtonClick;
}

void TXPDXCustomButtonEdit::ClickButton() {
    // Does nothing when the edit inside is not a button edit.
    if (auto* edit = dynamic_cast<TXPCustomButtonEdit*>(GetEdit()))
        edit->ClickButton();
}

} // namespace gorvik
