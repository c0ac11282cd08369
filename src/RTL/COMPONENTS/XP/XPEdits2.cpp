// The self-drawn edit: the unit's shared state, the transparent edits, the edit's text and
// selection, and measuring.
#include "RTL/COMPONENTS/XP/XPEdits2.h"
#include "RTL/COMPONENTS/XP/XPEdits2_Internal.h"

#include "os/Hooks.h"
#include "os/resources/Resources.h"
#include "os/Sync.h"
#include "os/text/Text.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>

namespace gorvik {

// ---- Shared state of the unit -----------------------------------------------------------------

namespace xpedits {

// Made on the first edit, which may come after the library's unloading was registered: kept until
// the process ends, so that FinalizeXPEdits at the unloading still finds it.
TEditResources& Resources() {
    // Allocated on first use and never deleted; FinalizeXPEdits only empties it and clears Made,
    // and the next InitXPEditResources fills the same object again.
    static auto* resources = new TEditResources();
    return *resources;
}

// The per-character widths of up to 32 characters, from the cumulative extents.
int ChunkWidths(os::HDC dc, const char16_t* text, int count, std::array<int, 32>& widths) {
    std::array<int, 32> extents{};
    os::SIZE size{};
    // extents[k] is the width of the first k+1 characters, so each character's own width is its
    // difference from the entry before; extents 5, 11, 16 give widths 5, 6, 5, and the return is
    // 16, the run's whole width. Callers pass at most 32 characters, the size of both arrays.
    os::GetTextExtentExPointW(dc, text, count, 0, nullptr, extents.data(), &size);
    for (int k = 0; k < count; ++k)
        widths[k] = extents[k] - (k > 0 ? extents[k - 1] : 0);
    return size.cx;
}

} // namespace xpedits

using namespace xpedits;

namespace {

// Declared ahead so RegisterTransparentEdit, defined before it, can install it.
os::LRESULT TransparentEditHook(int code, os::WPARAM wParam, os::LPARAM lParam);

// The context menu's commands act on the edit in the target slot: the one that asked last.
void AddEditMenuItem(vcl::TPopupMenu* menu, TCustomXPEdit* const* target, const std::u16string& caption,
                     void (*command)(TCustomXPEdit*)) {
    auto* item = vcl::Create<vcl::TMenuItem>(menu);
    item->SetCaption(rtl::Utf16ToUtf8(caption));
    // A caption of "-" makes a separator, which gets no click handler, so its nullptr command is
    // never called.
    if (caption != u"-")
        item->OnClick = [command, target](vcl::TObject*) {
            // The slot is read at click time, not when the menu is built, so one menu serves
            // whichever edit the slot names then; an empty slot makes the click do nothing.
            if (TCustomXPEdit* edit = *target)
                command(edit);
        };
    menu->GetItems()->Add(item);
}

void LoadEditBitmaps(TEditResources& resources) {
    // Each bitmap that loads is kept under its resource name, the key XPEditBitmap looks up.
    for (const char* name : {"XPCOMBOBUTTON", "XPCOMBO", "STDCOMBO", "XPELLIPSIS"}) {
        const os::HBITMAP handle = os::LoadBitmap(vcl::HInstance(), name);
        if (!handle)
            continue; // a module without the pictures draws the buttons without them
        auto bitmap = std::make_unique<vcl::TBitmap>();
        bitmap->SetHandle(handle);
        resources.Bitmaps[name] = std::move(bitmap);
    }
}

// ---- OEM character set ------------------------------------------------------------------------

constexpr std::array<char16_t, 128> kOemHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

} // namespace

// ---- Unit ----------------------------------------------------------------------------------

void InitXPEditResources() {
    TEditResources& r = Resources();
    // Does nothing while the resources exist, so every edit and edit button constructor can call
    // it.
    if (r.Made)
        return;
    r.Made = true;
    r.Transparent.clear();
    // The menu's items act on whatever edit r.MenuTarget holds when one is clicked.
    r.Menu = MakeEditPopupMenu(&r.MenuTarget);
    LoadEditBitmaps(r);
}

void FinalizeXPEdits() {
    TEditResources& r = Resources();
    if (!r.Made)
        return;
    r.Bitmaps.clear();
    r.Menu.reset();
    r.MenuTarget = nullptr;
    // The hook only exists while some edit is registered, because UnregisterTransparentEdit
    // removes it when the last one leaves.
    if (r.Hook && !r.Transparent.empty())
        os::UnhookWindowsHookEx(r.Hook);
    r.Hook = nullptr;
    r.Transparent.clear();
    // With Made cleared, registering and unregistering do nothing, and the next
    // InitXPEditResources rebuilds the menu and bitmaps.
    r.Made = false;
}

vcl::TOwned<vcl::TPopupMenu> MakeEditPopupMenu(TCustomXPEdit* const* target) {
    auto menu = vcl::CreateOwned<vcl::TPopupMenu>();
    AddEditMenuItem(menu.get(), target, u"&Undo", [](TCustomXPEdit* e) { e->Undo(); });
    AddEditMenuItem(menu.get(), target, u"-", nullptr);
    AddEditMenuItem(menu.get(), target, u"Cu&t", [](TCustomXPEdit* e) { e->CutToClipboard(); });
    AddEditMenuItem(menu.get(), target, u"&Copy", [](TCustomXPEdit* e) { e->CopyToClipboard(); });
    AddEditMenuItem(menu.get(), target, u"&Paste", [](TCustomXPEdit* e) { e->PasteFromClipboard(); });
    AddEditMenuItem(menu.get(), target, u"&Delete", [](TCustomXPEdit* e) { e->DeleteSelection(); });
    AddEditMenuItem(menu.get(), target, u"-", nullptr);
    AddEditMenuItem(menu.get(), target, u"Select &All", [](TCustomXPEdit* e) { e->SelectAll(); });
    return menu;
}

vcl::TPopupMenu* EditPopupMenu() { return Resources().Menu.get(); }
const std::vector<TCustomXPEdit*>& TransparentEdits() { return Resources().Transparent; }
bool TransparentEditHookInstalled() { return Resources().Hook != nullptr; }

vcl::TBitmap* XPEditBitmap(const std::string& name) {
    // Gives nullptr for a name that never loaded, including after FinalizeXPEdits cleared the map.
    auto& bitmaps = Resources().Bitmaps;
    const auto it = bitmaps.find(name);
    return it == bitmaps.end() ? nullptr : it->second.get();
}

std::string CharToOem(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        // Characters below 0x80 pass unchanged; any other becomes 0x80 plus its position in
        // kOemHigh, so the entry at index 2 becomes byte 0x82, and a character not in the table
        // becomes '?'. Each UTF-16 unit yields exactly one byte.
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const auto it = std::find(kOemHigh.begin(), kOemHigh.end(), c);
        out += it == kOemHigh.end() ? '?' : static_cast<char>(0x80 + (it - kOemHigh.begin()));
    }
    return out;
}

std::u16string OemToChar(const std::string& oem) {
    std::u16string out;
    out.reserve(oem.size());
    for (char c : oem) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte maps to something: bytes below 0x80 pass, the others index kOemHigh at b -
        // 0x80.
        out += b < 0x80 ? static_cast<char16_t>(b) : kOemHigh[b - 0x80];
    }
    return out;
}

namespace xpedits {

void RegisterTransparentEdit(TCustomXPEdit* edit) {
    TEditResources& r = Resources();
    if (!r.Made)
        return;
    // The hook is installed for the current thread when the first edit registers; a second
    // registration of the same edit adds nothing.
    if (r.Transparent.empty())
        r.Hook = os::SetWindowsHookEx(os::WH_CALLWNDPROC, TransparentEditHook, nullptr, os::GetCurrentThreadId());
    if (std::find(r.Transparent.begin(), r.Transparent.end(), edit) == r.Transparent.end())
        r.Transparent.push_back(edit);
}

void UnregisterTransparentEdit(TCustomXPEdit* edit) {
    TEditResources& r = Resources();
    if (!r.Made)
        return;
    const auto it = std::find(r.Transparent.begin(), r.Transparent.end(), edit);
    if (it == r.Transparent.end())
        return;
    r.Transparent.erase(it);
    // Removing the last edit removes the hook, so no hook runs while no transparent edit exists.
    if (r.Transparent.empty() && r.Hook) {
        os::UnhookWindowsHookEx(r.Hook);
        r.Hook = nullptr;
    }
}

} // namespace xpedits

namespace {

os::LRESULT TransparentEditHook(int code, os::WPARAM wParam, os::LPARAM lParam) {
    TEditResources& r = Resources();
    // The next hook is called first and its result is returned unchanged on every path, so this
    // hook only observes messages.
    const os::LRESULT result = os::CallNextHookEx(r.Hook, code, wParam, lParam);
    if (!r.Made || code != os::HC_ACTION)
        return result;
    const auto* info = reinterpret_cast<const os::CWPSTRUCT*>(lParam);
    const os::UINT msg = info->message;
    // Only sizing, painting and messages in that numeric range can lead to a repaint; all others
    // return at once.
    if (msg != os::WM_SIZE && msg != os::WM_PAINT && !(msg > 0xBC00 && msg < 0xBDF4))
        return result;
    // The list may change while an edit repaints; walk a copy and skip those that left.
    const std::vector<TCustomXPEdit*> edits = r.Transparent;
    for (TCustomXPEdit* edit : edits) {
        if (std::find(r.Transparent.begin(), r.Transparent.end(), edit) == r.Transparent.end())
            continue;
        // An edit repaints only when it has a window, is still transparent, and the message's
        // window counts as overlapping it.
        if (edit->HandleAllocated() && edit->GetTransparent() && WindowOverlapsEdit(edit, info->hwnd))
            edit->Invalidate();
    }
    return result;
}

} // namespace

bool WindowOverlapsEdit(TCustomXPEdit* edit, os::HWND window) {
    if (!edit->HandleAllocated() || !window)
        return false;
    vcl::TWinControl* control = vcl::TWinControl::FindControl(window);
    // Two kinds of window count: a control with the same owner that is not itself an XP edit, and
    // the edit's owner; then their screen rectangles must intersect. A panel on the same form
    // lying under the edit qualifies, while another XP edit never does, so messages of one
    // transparent edit do not repaint another.
    const bool sibling = control && !dynamic_cast<TCustomXPEdit*>(control) && control->GetOwner() == edit->GetOwner();
    const bool owner = control && control == edit->GetOwner();
    if (!sibling && !owner)
        return false;
    os::RECT a, b, common;
    os::GetWindowRect(window, &a);
    os::GetWindowRect(edit->GetHandle(), &b);
    return os::IntersectRect(&common, &a, &b) != 0;
}

// ---- The edit ------------------------------------------------------------------------------

TCustomXPEdit::TCustomXPEdit(vcl::TComponent* owner) : TXPCustomControl((InitXPEditResources(), owner)) {
    // The base initializer runs InitXPEditResources through the comma operator before the base is
    // built, so the shared menu and bitmaps exist for every edit. The default size is 121 by 21 at
    // the current position.
    SetBounds(GetLeft(), GetTop(), 121, 21);
    vcl::TControlStyle style = GetControlStyle();
    style.Include(vcl::csClickEvents);
    style.Include(vcl::csDoubleClicks);
    // Without csOpaque the control is not treated as covering its whole area.
    style.Exclude(vcl::csOpaque);
    SetControlStyle(style);
    SetParentColor(false);
    SetCursor(vcl::crDefault);
    SetTabStop(true);
    SetParentFont(true);
    SetBorderMetrics();
    ClearUndo();
}

TCustomXPEdit::~TCustomXPEdit() {
    // When this was the last transparent edit, this also removes the repaint hook.
    UnregisterTransparentEdit(this);
    // Clearing the slot keeps a later menu click from reaching the destroyed edit.
    if (Resources().MenuTarget == this)
        Resources().MenuTarget = nullptr;
}

void TCustomXPEdit::SetBorderMetrics() {
    // Classic mode insets the text by 0 + 1 pixel per side; the other modes by 1 + 2 = 3.
    if (GetEditThemeMode() == xtmClassic) {
        FBorderWidth = 0;
        FTextMargin = 1;
    } else {
        FBorderWidth = 1;
        FTextMargin = 2;
    }
}

void TCustomXPEdit::Loaded() {
    TXPCustomControl::Loaded();
    // Undo is cleared again after loading, so text streamed in from a form cannot be undone.
    ClearUndo();
}

// Compares with the text kept at the last ClearModified, so typing and then restoring that text
// counts as unmodified.
bool TCustomXPEdit::IsModified() { return FText != FKeptText; }
void TCustomXPEdit::ClearModified() { FKeptText = FText; }

// ---- Text ----------------------------------------------------------------------------------

std::string TCustomXPEdit::GetText() const { return rtl::Utf16ToUtf8(GetWideText()); }

std::u16string TCustomXPEdit::GetWideText() const {
    // The round trip through the OEM table makes characters it lacks read back as '?'.
    if (FOEMConvert)
        return OemToChar(CharToOem(FText));
    return FText;
}

void TCustomXPEdit::SetText(const std::string& text) {
    SetWideText(rtl::Utf8ToUtf16(text));
    // Unlike SetWideText, this also drops the undo state.
    ClearUndo();
}

void TCustomXPEdit::SetWideText(const std::u16string& text) {
    const std::u16string old = FText;
    SetEditText(text);
    // Notification and repaint happen only on a real change; SetEditText leaves FText untouched
    // when the converted value equals it.
    if (FText != old) {
        Perform(vcl::CM_TEXTCHANGED);
        Invalidate();
    }
}

void TCustomXPEdit::SetEditText(const std::u16string& text) {
    // The conversion happens before the comparison, so text that converts to the current text is
    // no change at all.
    const std::u16string value = FOEMConvert ? OemToChar(CharToOem(text)) : text;
    if (value == FText)
        return;
    // Only the first change after undo is armed saves the previous text; later changes keep that
    // saved text until arming happens again, so Undo returns to the text as it was when armed.
    if (FUndoArmed) {
        FUndoText = FText;
        FUndoArmed = false;
    }
    FText = value;
    FCanUndo = true;
    // No position may point past the new end, whatever the keys held during the edit.
    ClampPos(FCaretPos);
    ClampPos(FSelAnchor);
    ClampPos(FSelEnd);
    ClampPos(FFirstVisible);
}

const char16_t* TCustomXPEdit::ShownChars() const {
    // A mask character of 0 shows the text itself.
    if (FMaskChar == 0)
        return FText.data();
    // FShownText is rebuilt on every call, so the returned pointer holds only until the next call
    // or text change.
    FShownText.assign(FText.size(), FMaskChar);
    return FShownText.data();
}

void TCustomXPEdit::SetMaskChar(char16_t value) {
    if (value == FMaskChar)
        return;
    FMaskChar = value;
    // Without a window nothing is measured; with one, the character widths change, so the first
    // visible character and the caret's scroll are recomputed.
    if (!HandleAllocated())
        return;
    SetFirstVisible(FFirstVisible);
    ScrollToCaret();
    Invalidate();
}

uint8_t TCustomXPEdit::GetEditThemeMode() const { return GetXPThemeMode(); }

std::u16string TCustomXPEdit::GetSelText() const { return FText.substr(GetSelStart(), GetSelLength()); }

// ---- Selection and caret ---------------------------------------------------------------------

void TCustomXPEdit::ClampPos(int& p) const {
    // The range is 0 to the length inclusive: the position after the last character is valid.
    p = std::clamp(p, 0, static_cast<int>(FText.size()));
}

void TCustomXPEdit::SetSelStart(int p) {
    // On a text of 4, SetSelStart(9) becomes 4; a start equal to the current one changes nothing,
    // not even collapsing a selection.
    ClampPos(p);
    if (p == GetSelStart())
        return;
    SetCaret(p);
    FSelAnchor = p;
    SetSelLength(0);
}

void TCustomXPEdit::SetSelLength(int n) {
    // Negative lengths become 0 and too long ones stop at the text's end: on a text of 10 with
    // start 7, n = 5 becomes 3.
    n = std::max(n, 0);
    const int length = static_cast<int>(FText.size());
    if (GetSelStart() + n > length)
        n = length - GetSelStart();
    if (n == GetSelLength())
        return;
    // A backward selection (end before anchor) is rebuilt forwards from the caret: anchor 5, end
    // 2, caret 2 and SetSelLength(3) give anchor 2, end 5.
    if (FSelEnd < FSelAnchor)
        FSelAnchor = FCaretPos;
    FSelEnd = FSelAnchor + n;
    ClampPos(FSelEnd);
    Invalidate();
}

void TCustomXPEdit::SelectAll() {
    SetSelStart(0);
    SetSelLength(static_cast<int>(FText.size()));
    // The caret ends at the text's end, which equals the selection's length here.
    SetCaret(GetSelLength());
}

void TCustomXPEdit::Clear() { SetWideText(u""); }
void TCustomXPEdit::Paste() { PasteFromClipboard(); }

int TCustomXPEdit::GetNeededWidth() {
    // Without a window nothing can be measured, so the current width is the answer.
    if (!HandleAllocated())
        return GetWidth();
    GetCanvas()->SetFont(GetFont());
    const os::HDC dc = GetCanvas()->GetHandle();
    int width = MeasureText(0, static_cast<int>(FText.size())) + 2 * (FBorderWidth + FTextMargin);
    os::TEXTMETRICW metrics{};
    os::GetTextMetricsW(dc, &metrics);
    if (!FText.empty()) {
        // TrueType fonts subtract the last character's C spacing, the space after its glyph, so a
        // negative C, a glyph reaching past its advance, widens the result; other fonts add their
        // tmOverhang instead.
        if (metrics.tmPitchAndFamily & os::TMPF_TRUETYPE) {
            os::ABC abc{};
            if (os::GetCharABCWidthsW(dc, FText.back(), FText.back(), &abc))
                width -= abc.abcC;
        } else {
            width += metrics.tmOverhang;
        }
    }
    // The border, and with a border style also the margin, are added once more beyond the inset
    // already counted above.
    width += 2 * FBorderWidth;
    if (FBorderStyle != vcl::TBorderStyle::bsNone)
        width += 2 * FTextMargin;
    return width;
}

void TCustomXPEdit::GetTextRect(vcl::TRect& rect) {
    rect = GetClientRect();
    const int inset = FBorderWidth + FTextMargin;
    rect.left += inset;
    rect.top += inset;
    rect.right -= inset;
    rect.bottom -= inset;
    // The non-classic modes keep 2 more pixels free at the bottom.
    if (GetEditThemeMode() != xtmClassic)
        rect.bottom -= 2;
}

// The plain edit has no button, so its rectangle is empty.
void TCustomXPEdit::GetButtonRect(vcl::TRect& rect) { rect = vcl::Rect(0, 0, 0, 0); }

// ---- Measuring ---------------------------------------------------------------------------------

int TCustomXPEdit::MeasureText(int start, int count) {
    // A non-positive count or a start outside the text measures 0, and the count stops at the end:
    // on 6 characters, start 4 and count 5 measure 2. The shown characters are measured, so a mask
    // character's width counts.
    if (count <= 0 || start < 0 || start >= static_cast<int>(FText.size()))
        return 0;
    count = std::min(count, static_cast<int>(FText.size()) - start);
    os::SIZE size{};
    os::GetTextExtentPoint32W(GetCanvas()->GetHandle(), ShownChars() + start, count, &size);
    return size.cx;
}

int TCustomXPEdit::AvailableTextWidth(bool partial) {
    vcl::TRect r;
    GetTextRect(r);
    int width = r.right - r.left;
    // Whole characters must also leave room for the font's overhang; partial counting uses the
    // full text width.
    if (!partial) {
        os::TEXTMETRICW metrics{};
        os::GetTextMetricsW(GetCanvas()->GetHandle(), &metrics);
        width -= metrics.tmOverhang;
    }
    return width;
}

int TCustomXPEdit::CountVisible(int start, bool partial) {
    int left = AvailableTextWidth(partial);
    const int length = static_cast<int>(FText.size());
    const os::HDC dc = GetCanvas()->GetHandle();
    std::array<int, kChunk> widths{};
    int n = 0;
    // Chunks that fit wholly are taken at once; the first that does not is walked per character.
    // Partial mode counts the character crossing the edge, full mode stops before it: with 10
    // pixels left and widths 4, 4, 4, partial returns 3 and full returns 2.
    for (int i = std::max(start, 0); i < length;) {
        const int chunk = std::min(kChunk, length - i);
        const int whole = ChunkWidths(dc, ShownChars() + i, chunk, widths);
        if (whole <= left) {
            left -= whole;
            n += chunk;
            i += chunk;
            continue;
        }
        for (int k = 0; k < chunk; ++k) {
            if (partial) {
                left -= widths[k];
                ++n;
                if (left < 0)
                    return n;
            } else {
                if (widths[k] > left)
                    return n;
                left -= widths[k];
                ++n;
            }
        }
        i += chunk;
    }
    return n;
}

int TCustomXPEdit::FirstFitBefore(int p) {
    if (p <= 0)
        return p;
    int left = AvailableTextWidth(false);
    const os::HDC dc = GetCanvas()->GetHandle();
    std::array<int, kChunk> widths{};
    // Walks back from p to the smallest index whose characters up to p all fit whole. With 10
    // pixels and five characters of 3 before p = 5, the whole chunk (15) is too wide, so
    // characters 4, 3 and 2 are taken (leaving 1) and 2 is returned.
    int i = p;
    while (i > 0) {
        const int s = std::max(0, i - kChunk);
        const int whole = ChunkWidths(dc, ShownChars() + s, i - s, widths);
        if (whole <= left) {
            left -= whole;
            i = s;
            continue;
        }
        for (int k = i - 1; k >= s; --k) {
            // widths holds the chunk's characters from s onward, hence the k - s index.
            if (widths[k - s] > left)
                return i;
            left -= widths[k - s];
            i = k;
        }
    }
    return i;
}

} // namespace gorvik
