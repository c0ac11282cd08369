#include "RTL/COMPONENTS/XP/XPEdits2.h"

#include "os/Hooks.h"
#include "os/Input.h"
#include "os/Painting.h"
#include "os/resources/Resources.h"
#include "os/Screen.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"
#include "os/resources/Clipboard.h"
#include "os/resources/GlobalMemory.h"
#include "os/text/Text.h"
#include "os/themes/Themes.h"
#include "rtl/SysUtils.h"
#include "vcl/Themes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>

namespace gorvik {

namespace {

// ---- Shared state of the unit -----------------------------------------------------------------

struct TEditResources {
    bool Made = false;
    std::vector<TCustomXPEdit*> Transparent;
    os::HHOOK Hook = nullptr;
    vcl::TOwned<vcl::TPopupMenu> Menu;
    TCustomXPEdit* MenuTarget = nullptr;
    std::map<std::string, std::unique_ptr<vcl::TBitmap>> Bitmaps;
};

// Made on the first edit, which may come after the library's unloading was registered: kept until
// the process ends, so that FinalizeXPEdits at the unloading still finds it.
TEditResources& Resources() {
    static auto* resources = new TEditResources();
    return *resources;
}

os::LRESULT TransparentEditHook(int code, os::WPARAM wParam, os::LPARAM lParam);

// The context menu's commands act on the edit in the target slot: the one that asked last.
void AddEditMenuItem(vcl::TPopupMenu* menu, TCustomXPEdit* const* target, const std::u16string& caption,
                     void (*command)(TCustomXPEdit*)) {
    auto* item = vcl::Create<vcl::TMenuItem>(menu);
    item->SetCaption(rtl::Utf16ToUtf8(caption));
    if (caption != u"-")
        item->OnClick = [command, target](vcl::TObject*) {
            if (TCustomXPEdit* edit = *target)
                command(edit);
        };
    menu->GetItems()->Add(item);
}

void LoadEditBitmaps(TEditResources& resources) {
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

// ---- Clip region kept around the frame painting ----------------------------------------------

class TClipExcluding {
public:
    TClipExcluding(os::HDC dc, const vcl::TRect& excluded) : FDC(dc) {
        FSaved = os::CreateRectRgn(0, 0, 0, 0);
        if (os::GetClipRgn(dc, FSaved) != 1) {
            os::DeleteObject(FSaved);
            FSaved = nullptr;
        }
        if (excluded.right > excluded.left && excluded.bottom > excluded.top)
            os::ExcludeClipRect(dc, excluded.left, excluded.top, excluded.right, excluded.bottom);
    }
    ~TClipExcluding() {
        os::SelectClipRgn(FDC, FSaved);
        if (FSaved)
            os::DeleteObject(FSaved);
    }
    TClipExcluding(const TClipExcluding&) = delete;
    TClipExcluding& operator=(const TClipExcluding&) = delete;

private:
    os::HDC FDC;
    os::HRGN FSaved = nullptr;
};

bool ShiftDown() { return os::GetAsyncKeyState(os::VK_SHIFT) < 0; }

bool PointIn(const vcl::TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The per-character widths of up to 32 characters, from the cumulative extents.
int ChunkWidths(os::HDC dc, const char16_t* text, int count, std::array<int, 32>& widths) {
    std::array<int, 32> extents{};
    os::SIZE size{};
    os::GetTextExtentExPointW(dc, text, count, 0, nullptr, extents.data(), &size);
    for (int k = 0; k < count; ++k)
        widths[k] = extents[k] - (k > 0 ? extents[k - 1] : 0);
    return size.cx;
}

constexpr int kChunk = 32;
constexpr os::LRESULT kWantChars = 0x0080; // DLGC_WANTCHARS

} // namespace

// ---- Unit ----------------------------------------------------------------------------------

void InitXPEditResources() {
    TEditResources& r = Resources();
    if (r.Made)
        return;
    r.Made = true;
    r.Transparent.clear();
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
    if (r.Hook && !r.Transparent.empty())
        os::UnhookWindowsHookEx(r.Hook);
    r.Hook = nullptr;
    r.Transparent.clear();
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
    auto& bitmaps = Resources().Bitmaps;
    const auto it = bitmaps.find(name);
    return it == bitmaps.end() ? nullptr : it->second.get();
}

std::string CharToOem(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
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
        out += b < 0x80 ? static_cast<char16_t>(b) : kOemHigh[b - 0x80];
    }
    return out;
}

namespace {

void RegisterTransparentEdit(TCustomXPEdit* edit) {
    TEditResources& r = Resources();
    if (!r.Made)
        return;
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
    if (r.Transparent.empty() && r.Hook) {
        os::UnhookWindowsHookEx(r.Hook);
        r.Hook = nullptr;
    }
}

os::LRESULT TransparentEditHook(int code, os::WPARAM wParam, os::LPARAM lParam) {
    TEditResources& r = Resources();
    const os::LRESULT result = os::CallNextHookEx(r.Hook, code, wParam, lParam);
    if (!r.Made || code != os::HC_ACTION)
        return result;
    const auto* info = reinterpret_cast<const os::CWPSTRUCT*>(lParam);
    const os::UINT msg = info->message;
    if (msg != os::WM_SIZE && msg != os::WM_PAINT && !(msg > 0xBC00 && msg < 0xBDF4))
        return result;
    // The list may change while an edit repaints; walk a copy and skip those that left.
    const std::vector<TCustomXPEdit*> edits = r.Transparent;
    for (TCustomXPEdit* edit : edits) {
        if (std::find(r.Transparent.begin(), r.Transparent.end(), edit) == r.Transparent.end())
            continue;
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
    SetBounds(GetLeft(), GetTop(), 121, 21);
    vcl::TControlStyle style = GetControlStyle();
    style.Include(vcl::csClickEvents);
    style.Include(vcl::csDoubleClicks);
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
    UnregisterTransparentEdit(this);
    if (Resources().MenuTarget == this)
        Resources().MenuTarget = nullptr;
}

void TCustomXPEdit::SetBorderMetrics() {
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
    ClearUndo();
}

bool TCustomXPEdit::IsModified() { return FText != FKeptText; }
void TCustomXPEdit::ClearModified() { FKeptText = FText; }

// ---- Text ----------------------------------------------------------------------------------

std::string TCustomXPEdit::GetText() const { return rtl::Utf16ToUtf8(GetWideText()); }

std::u16string TCustomXPEdit::GetWideText() const {
    if (FOEMConvert)
        return OemToChar(CharToOem(FText));
    return FText;
}

void TCustomXPEdit::SetText(const std::string& text) {
    SetWideText(rtl::Utf8ToUtf16(text));
    ClearUndo();
}

void TCustomXPEdit::SetWideText(const std::u16string& text) {
    const std::u16string old = FText;
    SetEditText(text);
    if (FText != old) {
        Perform(vcl::CM_TEXTCHANGED);
        Invalidate();
    }
}

void TCustomXPEdit::SetEditText(const std::u16string& text) {
    const std::u16string value = FOEMConvert ? OemToChar(CharToOem(text)) : text;
    if (value == FText)
        return;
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
    if (FMaskChar == 0)
        return FText.data();
    FShownText.assign(FText.size(), FMaskChar);
    return FShownText.data();
}

void TCustomXPEdit::SetMaskChar(char16_t value) {
    if (value == FMaskChar)
        return;
    FMaskChar = value;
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
    p = std::clamp(p, 0, static_cast<int>(FText.size()));
}

void TCustomXPEdit::SetSelStart(int p) {
    ClampPos(p);
    if (p == GetSelStart())
        return;
    SetCaret(p);
    FSelAnchor = p;
    SetSelLength(0);
}

void TCustomXPEdit::SetSelLength(int n) {
    n = std::max(n, 0);
    const int length = static_cast<int>(FText.size());
    if (GetSelStart() + n > length)
        n = length - GetSelStart();
    if (n == GetSelLength())
        return;
    if (FSelEnd < FSelAnchor)
        FSelAnchor = FCaretPos;
    FSelEnd = FSelAnchor + n;
    ClampPos(FSelEnd);
    Invalidate();
}

void TCustomXPEdit::SelectAll() {
    SetSelStart(0);
    SetSelLength(static_cast<int>(FText.size()));
    SetCaret(GetSelLength());
}

void TCustomXPEdit::Clear() { SetWideText(u""); }
void TCustomXPEdit::Paste() { PasteFromClipboard(); }

int TCustomXPEdit::GetNeededWidth() {
    if (!HandleAllocated())
        return GetWidth();
    GetCanvas()->SetFont(GetFont());
    const os::HDC dc = GetCanvas()->GetHandle();
    int width = MeasureText(0, static_cast<int>(FText.size())) + 2 * (FBorderWidth + FTextMargin);
    os::TEXTMETRICW metrics{};
    os::GetTextMetricsW(dc, &metrics);
    if (!FText.empty()) {
        if (metrics.tmPitchAndFamily & os::TMPF_TRUETYPE) {
            os::ABC abc{};
            if (os::GetCharABCWidthsW(dc, FText.back(), FText.back(), &abc))
                width -= abc.abcC;
        } else {
            width += metrics.tmOverhang;
        }
    }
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
    if (GetEditThemeMode() != xtmClassic)
        rect.bottom -= 2;
}

void TCustomXPEdit::GetButtonRect(vcl::TRect& rect) { rect = vcl::Rect(0, 0, 0, 0); }

// ---- Measuring ---------------------------------------------------------------------------------

int TCustomXPEdit::MeasureText(int start, int count) {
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
            if (widths[k - s] > left)
                return i;
            left -= widths[k - s];
            i = k;
        }
    }
    return i;
}

// ---- View and caret -----------------------------------------------------------------------------

void TCustomXPEdit::SetFirstVisible(int i) {
    FFirstVisible = i;
    if (!HandleAllocated())
        return;
    FVisibleCount = CountVisible(i, true);
    FFullVisibleCount = CountVisible(i, false);
    Invalidate();
}

void TCustomXPEdit::SetCaret(int p) {
    FCaretPos = p;
    if (!HandleAllocated())
        return;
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
    const int x = MeasureText(FFirstVisible, FCaretPos - FFirstVisible) + FBorderWidth + FTextMargin;
    const int y = FBorderWidth + FTextMargin;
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
    int d = offset < 0 ? -offset : offset;
    int r = FFirstVisible;
    if (!HandleAllocated())
        return r;
    const os::HDC dc = GetCanvas()->GetHandle();
    std::array<int, kChunk> widths{};
    if (offset >= 0) {
        const int end = std::min(FFirstVisible + FVisibleCount, static_cast<int>(FText.size()));
        for (int i = FFirstVisible; i < end;) {
            const int chunk = std::min(kChunk, end - i);
            ChunkWidths(dc, ShownChars() + i, chunk, widths);
            for (int k = 0; k < chunk; ++k) {
                if (widths[k] / 2 >= d)
                    return r;
                d -= widths[k];
                ++r;
            }
            i += chunk;
        }
        return r;
    }
    if (FFirstVisible > 0 && MeasureText(FFirstVisible - 1, 1) / 2 < d)
        r = FFirstVisible - 1;
    return r;
}

void TCustomXPEdit::MoveCaret(int p) {
    ClampPos(p);
    const bool extend = ShiftDown() || FMouseSelecting;
    if (!extend) {
        SetSelLength(0);
        FSelAnchor = p;
        FSelEnd = p;
    }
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

int TCustomXPEdit::WordLeftPos() const {
    int i = FCaretPos;
    while (i > 0 && FText[i - 1] == u' ')
        --i;
    while (i > 0 && FText[i - 1] != u' ')
        --i;
    return i;
}

int TCustomXPEdit::WordRightPos() const {
    const int length = static_cast<int>(FText.size());
    int i = FCaretPos;
    while (i < length && FText[i] != u' ')
        ++i;
    while (i < length && FText[i] == u' ')
        ++i;
    return i < length ? i : length + 1;
}

void TCustomXPEdit::SelectRange(int s, int e) {
    FSelAnchor = s;
    FSelEnd = e;
    Invalidate();
    SetCaret(e);
}

void TCustomXPEdit::SelectWordAt(int p) {
    const int length = static_cast<int>(FText.size());
    ClampPos(p);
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
    SetCursor(PointIn(r, local.x, local.y) ? vcl::crIBeam : vcl::crDefault);
}

// ---- Editing -------------------------------------------------------------------------------------

void TCustomXPEdit::ViewAfterEdit(bool scrollAtEnd) {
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
        FInternalChange = true;
        struct TReset {
            bool& Flag;
            ~TReset() { Flag = false; }
        } reset{FInternalChange};
        std::u16string t = FText;
        t.erase(GetSelStart(), GetSelLength());
        MoveCaret(GetSelStart());
        for (char16_t& c : s)
            if (c < 32)
                c = u' ';
        if (FMaxLength > 0 && static_cast<int>(t.size() + s.size()) > FMaxLength)
            s.resize(static_cast<size_t>(std::max(0, FMaxLength - static_cast<int>(t.size()))));
        ApplyCharCase(s);
        const size_t at = std::min(static_cast<size_t>(FCaretPos), t.size());
        t.insert(at, s);
        SetEditText(t);
    }
    ViewAfterEdit(true);
    SetCaret(FCaretPos + static_cast<int>(s.size()));
    ClampPos(FCaretPos);
    SetSelStart(FCaretPos);
    Change();
}

void TCustomXPEdit::DeleteBefore(int n) {
    if (FReadOnly || FCaretPos == 0)
        return;
    MoveCaret(FCaretPos - n);
    {
        FInternalChange = true;
        std::u16string t = FText;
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
    MoveCaret(GetSelStart());
    DeleteAfter(n);
}

void TCustomXPEdit::ApplyCharCase(std::u16string& text) const {
    for (char16_t& c : text) {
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
    const size_t bytes = 2 * text.size() + 2;
    if (const os::HGLOBAL memory = os::GlobalAlloc(os::GMEM_MOVEABLE, bytes)) {
        auto* p = static_cast<char16_t*>(os::GlobalLock(memory));
        std::memcpy(p, text.c_str(), bytes);
        os::GlobalUnlock(memory);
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
    InsertText(text);
}

void TCustomXPEdit::CutToClipboard() {
    CopyToClipboard();
    DeleteSelection();
}

void TCustomXPEdit::Change() {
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
    ApplyCharCase(text);
    SetEditText(text);
}

void TCustomXPEdit::SetAutoSize(bool value) {
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    if (value)
        Perform(vcl::CM_FONTCHANGED);
}

void TCustomXPEdit::SetBorderStyle(vcl::TBorderStyle value) {
    if (value == FBorderStyle)
        return;
    FBorderStyle = value;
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
    const bool enabled[] = {CanUndo(), true, selLength > 0, selLength > 0,
                            os::IsClipboardFormatAvailable(os::CF_TEXT) != 0, selLength > 0, true,
                            selLength != static_cast<int>(FText.size())};
    for (int i = 0; i < items->GetCount() && i < 8; ++i)
        items->GetItem(i)->SetEnabled(enabled[i]);
}

// ---- Window --------------------------------------------------------------------------------------

void TCustomXPEdit::CreateParams(vcl::TCreateParams& params) {
    TXPCustomControl::CreateParams(params);
    if (GetEditThemeMode() == xtmClassic && FBorderStyle == vcl::TBorderStyle::bsSingle && !FTransparent) {
        if (GetCtl3D())
            params.ExStyle |= os::WS_EX_CLIENTEDGE;
        else
            params.Style |= os::WS_BORDER;
    }
    if (FTransparent)
        params.ExStyle |= os::WS_EX_TRANSPARENT;
}

void TCustomXPEdit::CreateWnd() {
    TXPCustomControl::CreateWnd();
    GetCanvas()->SetFont(GetFont());
    SetCaret(FCaretPos);
    SetFirstVisible(FFirstVisible);
    UpdateCaretPos();
    Perform(vcl::CM_FONTCHANGED);
}

int TCustomXPEdit::NonClientBorderHeight() {
    if (FTransparent || FBorderStyle != vcl::TBorderStyle::bsSingle)
        return 0;
    return GetCtl3D() ? 2 * os::GetSystemMetrics(os::SM_CYEDGE) : 2;
}

int TCustomXPEdit::GetTextHeight() {
    os::TEXTMETRICW metrics{};
    os::GetTextMetricsW(GetCanvas()->GetHandle(), &metrics);
    return metrics.tmHeight;
}

int TCustomXPEdit::GetEditState() {
    if (!GetEnabled())
        return os::ETS_DISABLED;
    if (FReadOnly)
        return os::ETS_READONLY;
    if (Focused())
        return os::ETS_FOCUSED;
    if (FMouseInside)
        return os::ETS_HOT;
    return os::ETS_NORMAL;
}

void TCustomXPEdit::Invalidate() {
    RepaintParentUnder();
    TXPCustomControl::Invalidate();
}

void TCustomXPEdit::RepaintParentUnder() {
    if (!FTransparent || !HandleAllocated())
        return;
    vcl::TWinControl* parent = GetParent();
    if (!parent || !parent->HandleAllocated())
        return;
    os::RECT screen;
    os::GetWindowRect(GetWindowHandle(), &screen);
    const vcl::TRect client = GetClientRect();
    const vcl::TPoint origin = ClientToScreen(vcl::Point(0, 0));
    screen = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};

    const os::HWND parentWindow = parent->GetWindowHandle();
    const os::HDC dc = os::GetDC(parentWindow);
    const vcl::TPoint topLeft = parent->ScreenToClient(vcl::Point(screen.left, screen.top));
    const os::HRGN region = os::CreateRectRgn(topLeft.x, topLeft.y, topLeft.x + client.right, topLeft.y + client.bottom);
    os::SelectClipRgn(dc, region);
    parent->Perform(os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(dc), 0);
    os::SelectClipRgn(dc, nullptr);
    os::DeleteObject(region);
    os::ReleaseDC(parentWindow, dc);

    // Windowed controls beneath the edit paint their part again, without erasing.
    std::function<void(vcl::TWinControl*)> invalidateUnder = [&](vcl::TWinControl* control) {
        if (control == this || !control->GetShowing() || !control->HandleAllocated())
            return;
        const vcl::TPoint at = control->ScreenToClient(vcl::Point(screen.left, screen.top));
        const os::RECT r{at.x, at.y, at.x + client.right, at.y + client.bottom};
        const vcl::TRect own = control->GetClientRect();
        os::RECT common;
        if (os::IntersectRect(&common, &r, &own))
            os::InvalidateRect(control->GetWindowHandle(), &common, 0);
        for (int i = 0; i < control->GetControlCount(); ++i)
            if (auto* child = dynamic_cast<vcl::TWinControl*>(control->GetControl(i)))
                invalidateUnder(child);
    };
    invalidateUnder(parent);
}

// ---- Painting ------------------------------------------------------------------------------------

void TCustomXPEdit::Paint() {
    const uint8_t mode = GetEditThemeMode();
    const bool ro = FReadOnly && mode != xtmClassic;
    const bool showSelection = Focused() || !FHideSelection;
    vcl::TColor bg, border, text, selText, selBg;
    if (GetEnabled()) {
        bg = ro ? XPColorLight() : XPColorWindow();
        border = XPEditBorderColor;
        text = GetFont()->GetColor();
        GetThemedEditColors(true, ro, bg, text);
        selText = showSelection ? XPColorHighlightText() : text;
        selBg = showSelection ? XPColorHighlight() : bg;
    } else {
        text = XPColorShadow();
        bg = mode == xtmClassic ? XPColorWindow() : XPColorLight();
        GetThemedEditColors(false, ro, bg, text);
        border = text;
        selText = showSelection ? bg : text;
        selBg = showSelection ? text : bg;
    }

    vcl::TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    if (!FTransparent) {
        vcl::TRect button;
        GetButtonRect(button);
        const vcl::TRect client = GetClientRect();
        if (mode == xtmThemed) {
            const os::HDC dc = canvas->GetHandle();
            const auto details =
                vcl::TThemeServices::GetElementDetails(vcl::TThemedElement::teEdit, os::EP_EDITTEXT, GetEditState());
            vcl::ThemeServices().DrawParentBackground(GetWindowHandle(), dc, &details, true);
            TClipExcluding clip(dc, button);
            vcl::ThemeServices().DrawElement(dc, details, client);
        } else {
            vcl::TRect r = client;
            canvas->GetBrush()->SetColor(FBorderStyle == vcl::TBorderStyle::bsNone ? bg : border);
            for (int i = 0; i < FBorderWidth; ++i) {
                canvas->FrameRect(r);
                r = vcl::Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
            }
            TClipExcluding clip(canvas->GetHandle(), button);
            canvas->GetBrush()->SetColor(bg);
            for (int i = 0; i < FTextMargin; ++i) {
                canvas->FrameRect(r);
                r = vcl::Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
            }
            const int h = client.bottom - (FBorderWidth + FTextMargin);
            canvas->FillRect(vcl::Rect(FBorderWidth, h - 2, client.right - FBorderWidth, h));
        }
    }
    vcl::TRect textRect;
    GetTextRect(textRect);
    DrawEditText(textRect, bg, border, selText, selBg, text);
}

void TCustomXPEdit::DrawEditText(const vcl::TRect& rect, vcl::TColor background, vcl::TColor /*border*/,
                                 vcl::TColor selectedText, vcl::TColor selection, vcl::TColor text) {
    vcl::TCanvas* canvas = GetCanvas();
    const int length = static_cast<int>(FText.size());
    const int end = std::min(FFirstVisible + FVisibleCount, length);
    int x = rect.left;
    auto useColours = [&](vcl::TColor font, vcl::TColor brush) {
        canvas->GetFont()->SetColor(font);
        canvas->GetBrush()->SetColor(brush);
        const os::HDC dc = canvas->GetHandle();
        os::SetTextColor(dc, vcl::ColorToRGB(font));
        os::SetBkColor(dc, vcl::ColorToRGB(brush));
    };
    auto segment = [&](int a, int b, int c, vcl::TColor font, vcl::TColor brush, bool clear) {
        a = std::max(a, 0);
        useColours(font, brush);
        const os::HDC dc = canvas->GetHandle();
        os::RECT r{x, rect.top, std::min(x + MeasureText(b, c - b), static_cast<int>(rect.right)), rect.bottom};
        os::SetBkMode(dc, clear ? os::TRANSPARENT : os::OPAQUE);
        const os::UINT options = os::ETO_CLIPPED | (clear ? 0 : os::ETO_OPAQUE);
        os::ExtTextOutW(dc, x - MeasureText(a, b - a), rect.top, options, &r, ShownChars() + a,
                        static_cast<os::UINT>(std::max(c - a, 0)), nullptr);
        x = r.right;
    };

    const int selStart = GetSelStart();
    const int selLength = GetSelLength();
    if (selLength > 0 && selStart < end && selStart + selLength > FFirstVisible) {
        int p = FFirstVisible;
        if (selStart >= FFirstVisible) {
            segment(p - 1, p, selStart, text, background, FTransparent);
            p = selStart;
        }
        const int q = std::min(selStart + selLength, end);
        const bool clear = FTransparent && FHideSelection && !Focused();
        segment(p - 1, p, q, selectedText, selection, clear);
        if (q < end)
            segment(q - 1, q, end, text, background, FTransparent);
    } else {
        segment(FFirstVisible - 1, FFirstVisible, end, text, background, FTransparent);
    }
    if (length == end)
        useColours(text, background);
    // The rest of the rectangle right of the text.
    const int a = std::max(end - 1, 0);
    const os::HDC dc = canvas->GetHandle();
    const os::RECT rest{x, rect.top, rect.right, rect.bottom};
    os::SetBkMode(dc, FTransparent ? os::TRANSPARENT : os::OPAQUE);
    const os::UINT options = os::ETO_CLIPPED | (FTransparent ? 0 : os::ETO_OPAQUE);
    if (rest.right > rest.left)
        os::ExtTextOutW(dc, x - MeasureText(a, end - a), rect.top, options, &rest, ShownChars() + a,
                        static_cast<os::UINT>(end - a), nullptr);
}

// ---- Messages ------------------------------------------------------------------------------------

void TCustomXPEdit::Dispatch(vcl::TMessage& message) {
    switch (message.Msg) {
    case os::WM_ERASEBKGND:
        WMEraseBkgnd(message);
        return;
    case os::WM_GETTEXT:
        WMGetText(message);
        return;
    case os::WM_GETTEXTLENGTH:
        message.Result = static_cast<os::LRESULT>(rtl::Utf16ToUtf8(FText).size());
        return;
    case os::WM_SETTEXT:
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
    if (FTransparent && GetDoubleBuffered() && !GetComponentState().Contains(vcl::csDesigning))
        DrawParentBackground(this, reinterpret_cast<os::HDC>(message.WParam), nullptr);
    message.Result = 1;
}

void TCustomXPEdit::WMSetFocus(vcl::TMessage& message) {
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
    message.Result |= os::DLGC_WANTARROWS | kWantChars;
}

void TCustomXPEdit::WMSetCursor(vcl::TMessage& message) {
    TXPCustomControl::WMSetCursor(message);
    if (!GetComponentState().Contains(vcl::csDesigning))
        UpdateCursor();
}

void TCustomXPEdit::WMCancelMode(vcl::TMessage& message) {
    TXPCustomControl::WMCancelMode(message);
    EndMouseSelect();
}

void TCustomXPEdit::WMSize(vcl::TMessage& message) {
    TXPCustomControl::WMSize(message);
    ScrollToCaret();
}

void TCustomXPEdit::CMEnter(vcl::TMessage& message) {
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
    if (FInternalChange)
        return;
    SetFirstVisible(0);
    MoveCaret(static_cast<int>(FText.size()));
    Change();
}

void TCustomXPEdit::CMMouseEnter(vcl::TMessage& message) {
    TXPCustomControl::CMMouseEnter(message);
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
    RecreateWnd();
}

// ---- Keys and mouse -------------------------------------------------------------------------------

void TCustomXPEdit::KeyDown(os::WORD& key, vcl::TShiftState shift) {
    TXPCustomControl::KeyDown(key, shift);
    const vcl::TShiftState mods = shift * vcl::TShiftState{vcl::ssShift, vcl::ssAlt, vcl::ssCtrl};
    const bool ctrl = mods.Contains(vcl::ssCtrl);
    switch (key) {
    case os::VK_BACK:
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
        MoveCaret(ctrl ? WordLeftPos() : FCaretPos - 1);
        break;
    case os::VK_RIGHT:
        MoveCaret(ctrl ? WordRightPos() : FCaretPos + 1);
        break;
    case os::VK_INSERT:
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
    if (FKeyLock <= 0)
        ProcessChar(key);
}

void TCustomXPEdit::ProcessChar(char16_t& key) {
    // An input-method result arrives as characters too; they are counted off and the whole
    // result goes in once, after the last of them. Every unit arrives whole here, so no
    // character is ever a lead byte.
    if (FImeBytes > 0) {
        if (FImeLeadPending)
            FImeLeadPending = false;
        FImeBytes = std::max(FImeBytes - 2, 0);
        if (FImeBytes != 0)
            return;
    }
    FImeLeadPending = false;
    if (!FImeText.empty()) {
        const std::u16string text = std::move(FImeText);
        FImeText.clear();
        InsertText(text);
        key = 0;
        return;
    }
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
    if ((button == vcl::mbLeft || button == vcl::mbRight) && !Focused())
        os::SetFocus(GetHandle());
    if (button != vcl::mbLeft || shift.Contains(vcl::ssDouble))
        return;
    vcl::TRect r;
    GetTextRect(r);
    if (!PointIn(r, x, y))
        return;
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
    SetMouseCapture(false);
    EndMouseSelect();
    TXPCustomControl::MouseUp(button, shift, x, y);
}

void TCustomXPEdit::DblClick() {
    os::POINT p{};
    os::GetCursorPos(&p);
    const vcl::TPoint local = ScreenToClient(vcl::Point(p.x, p.y));
    vcl::TRect r;
    GetTextRect(r);
    if (PointIn(r, local.x, local.y))
        SelectWordAt(CharIndexAt(local.x));
}

} // namespace gorvik
