// Theme handles, the enabled switch, property look-ups with their test overrides, the record of
// drawing calls, theme text, and the parent background under a window.
#include "os/themes/Themes_Internal.h"

#include "os/Context_Internal.h"
#include "os/LastError.h"
#include "os/Messages.h"
#include "os/Windowing.h"
#include "os/text/Text.h"

#include <deque>
#include <map>
#include <mutex>
#include <tuple>

namespace os::themes {

namespace {

// Only the newest records are kept; each record past this limit drops the oldest.
constexpr size_t kRecordLimit = 4096;
constexpr UINT kEraseBackground = 0x0014; // WM_ERASEBKGND
constexpr UINT kPrintClient = 0x0318;     // WM_PRINTCLIENT
constexpr LPARAM kPrintClientArea = 0x4;  // PRF_CLIENT

using TPropertyKey = std::tuple<EThemeClass, int, int, int>;

// All theme state of one context sits behind one mutex: the enabled switch, open handles with
// their classes, the drawing record and the property overrides.
struct TThemeState {
    std::mutex Lock;
    bool Enabled = false;
    std::map<uintptr_t, EThemeClass> Handles;
    // Handles grow by 16 from a non-zero base and are never reused while this state lives, so a
    // closed handle no longer resolves.
    uintptr_t Next = 0x7E000;
    std::deque<TThemeDrawRecord> Records;
    std::map<TPropertyKey, COLORREF> Colors;
    std::map<TPropertyKey, int> Ints;
};

struct TThemeHolder {
    std::unique_ptr<TThemeState> State;
};

// Created on first use for the current context, so each context has its own themes, disabled until
// switched on.
TThemeState& State() {
    auto& holder = CurrentContext().Extension<TThemeHolder>();
    if (!holder.State)
        holder.State = std::make_unique<TThemeState>();
    return *holder.State;
}

bool ClassOf(HTHEME theme, EThemeClass& themeClass) {
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    const auto it = state.Handles.find(reinterpret_cast<uintptr_t>(theme));
    if (it == state.Handles.end())
        return false;
    themeClass = it->second;
    return true;
}

void Record(TThemeDrawRecord record) {
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    state.Records.push_back(std::move(record));
    if (state.Records.size() > kRecordLimit)
        state.Records.pop_front();
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// An override wins over the built-in value; the lock is released before the built-in look-up,
// which needs none.
std::optional<COLORREF> ColorOf(EThemeClass themeClass, int part, int stateId, int propId) {
    {
        TThemeState& state = State();
        std::lock_guard lock(state.Lock);
        const auto it = state.Colors.find(TPropertyKey{themeClass, part, stateId, propId});
        if (it != state.Colors.end())
            return it->second;
    }
    return BuiltInColor(themeClass, part, stateId, propId);
}

// The position of the window's client area in its parent's client area.
bool ChildOrigin(HWND window, HWND& parent, POINT& origin) {
    // Only a child window sits on its parent's background; a top-level window has none to show.
    if (!(static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE)) & WS_CHILD))
        return false;
    // MapWindowPoints returns zero both on failure and when the offset is truly zero, so the last
    // error, cleared beforehand, tells the two apart.
    parent = GetParent(window);
    if (!parent)
        return false;
    origin = POINT{0, 0};
    SetLastError(0);
    return MapWindowPoints(window, parent, &origin, 1) != 0 || GetLastError() == 0;
}

} // namespace

void SetThemesEnabled(bool enabled) {
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    state.Enabled = enabled;
}

std::vector<TThemeDrawRecord> ThemeDrawRecords() {
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    return std::vector<TThemeDrawRecord>(state.Records.begin(), state.Records.end());
}

void ClearThemeDrawRecords() {
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    state.Records.clear();
}

void SetThemeColorOverride(const std::string& className, int part, int stateId, int propId,
                           std::optional<COLORREF> value) {
    EThemeClass themeClass;
    // An unknown class name is ignored without an error.
    if (!ClassOfName(Upper(className), themeClass))
        return;
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    const TPropertyKey key{themeClass, part, stateId, propId};
    // An empty value removes the override, bringing back the built-in value.
    if (value)
        state.Colors[key] = *value;
    else
        state.Colors.erase(key);
}

void SetThemeIntOverride(const std::string& className, int part, int stateId, int propId, std::optional<int> value) {
    EThemeClass themeClass;
    if (!ClassOfName(Upper(className), themeClass))
        return;
    TThemeState& state = State();
    std::lock_guard lock(state.Lock);
    const TPropertyKey key{themeClass, part, stateId, propId};
    if (value)
        state.Ints[key] = *value;
    else
        state.Ints.erase(key);
}

// A fresh state also closes every handle, drops the overrides and records and turns themes off
// again.
void ResetThemes() {
    auto& holder = CurrentContext().Extension<TThemeHolder>();
    holder.State = std::make_unique<TThemeState>();
}

} // namespace os::themes

namespace os {

using themes::EThemeClass;
using themes::TThemeDrawRecord;

BOOL IsThemeActive() {
    auto& state = themes::State();
    std::lock_guard lock(state.Lock);
    return state.Enabled ? TRUE : FALSE;
}

BOOL IsAppThemed() { return IsThemeActive(); }

HTHEME OpenThemeData(HWND, const char16_t* classList) {
    if (!classList || !IsThemeActive())
        return nullptr;
    std::string name;
    // The list is split at semicolons and the first known name wins; non-ASCII characters become
    // '?', so a name holding one never matches.
    for (const char16_t* p = classList;; ++p) {
        if (*p && *p != u';') {
            name += *p < 0x80 ? static_cast<char>(*p) : '?';
            continue;
        }
        EThemeClass themeClass;
        if (themes::ClassOfName(themes::Upper(name), themeClass)) {
            auto& state = themes::State();
            std::lock_guard lock(state.Lock);
            const uintptr_t handle = state.Next;
            state.Next += 16;
            state.Handles[handle] = themeClass;
            return reinterpret_cast<HTHEME>(handle);
        }
        // The end of the list with no known name gives no handle.
        if (!*p)
            return nullptr;
        name.clear();
    }
}

HRESULT CloseThemeData(HTHEME theme) {
    auto& state = themes::State();
    std::lock_guard lock(state.Lock);
    // Closing an unknown or already closed handle fails with E_INVALIDARG.
    return state.Handles.erase(reinterpret_cast<uintptr_t>(theme)) ? S_OK : E_INVALIDARG;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, const RECT* clip) {
    EThemeClass themeClass;
    if (!themes::ClassOf(theme, themeClass) || !rect || GetObjectType(hdc) == 0 || !themes::HasPart(themeClass, part))
        return E_INVALIDARG;
    // Recorded before painting, so a draw shows up in the record even where it leaves no pixels.
    themes::Record(TThemeDrawRecord{TThemeDrawRecord::EKind::Background, themes::NameOfClass(themeClass), part, state,
                                    *rect, {}});
    // Saving and restoring the context undoes the clip and any selection the painting makes.
    const int saved = SaveDC(hdc);
    if (clip)
        IntersectClipRect(hdc, clip->left, clip->top, clip->right, clip->bottom);
    themes::PaintElement(hdc, themeClass, part, state, *rect);
    RestoreDC(hdc, saved);
    return S_OK;
}

HRESULT DrawThemeParentBackground(HWND window, HDC hdc, const RECT* rect) {
    if (GetObjectType(hdc) == 0)
        return E_INVALIDARG;
    HWND parent = nullptr;
    POINT origin;
    if (!themes::ChildOrigin(window, parent, origin))
        return S_FALSE;
    themes::Record(TThemeDrawRecord{TThemeDrawRecord::EKind::ParentBackground, {}, 0, 0, rect ? *rect : RECT{}, {}});
    const int saved = SaveDC(hdc);
    if (rect)
        IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    // Shifting the window origin by the child's offset makes the parent's own painting, done in
    // its client coordinates, land under the child.
    OffsetWindowOrgEx(hdc, origin.x, origin.y, nullptr);
    // The parent first erases its background, then prints its client area into the same context.
    SendMessage(parent, themes::kEraseBackground, reinterpret_cast<WPARAM>(hdc), 0);
    SendMessage(parent, themes::kPrintClient, reinterpret_cast<WPARAM>(hdc), themes::kPrintClientArea);
    RestoreDC(hdc, saved);
    return S_OK;
}

BOOL IsThemeBackgroundPartiallyTransparent(HTHEME theme, int part, int) {
    EThemeClass themeClass;
    if (!themes::ClassOf(theme, themeClass))
        return FALSE;
    return themes::IsPartiallyTransparent(themeClass, part) ? TRUE : FALSE;
}

HRESULT GetThemeColor(HTHEME theme, int part, int state, int propId, COLORREF* color) {
    EThemeClass themeClass;
    // Colours come from the override first and then the built-in table; neither having a value is
    // reported as unsupported.
    if (!themes::ClassOf(theme, themeClass) || !color)
        return E_INVALIDARG;
    const auto value = themes::ColorOf(themeClass, part, state, propId);
    if (!value)
        return E_PROP_ID_UNSUPPORTED;
    *color = *value;
    return S_OK;
}

HRESULT GetThemeInt(HTHEME theme, int part, int state, int propId, int* value) {
    EThemeClass themeClass;
    if (!themes::ClassOf(theme, themeClass) || !value)
        return E_INVALIDARG;
    {
        auto& s = themes::State();
        std::lock_guard lock(s.Lock);
        const auto it = s.Ints.find(themes::TPropertyKey{themeClass, part, state, propId});
        if (it != s.Ints.end()) {
            *value = it->second;
            return S_OK;
        }
    }
    const auto builtIn = themes::BuiltInInt(themeClass, part, state, propId);
    if (!builtIn)
        return E_PROP_ID_UNSUPPORTED;
    *value = *builtIn;
    return S_OK;
}

HRESULT GetThemePartSize(HTHEME theme, HDC, int part, int, const RECT* rect, THEMESIZE kind, SIZE* size) {
    EThemeClass themeClass;
    if (!themes::ClassOf(theme, themeClass) || !size || !themes::HasPart(themeClass, part))
        return E_INVALIDARG;
    // A fixed size wins; otherwise the draw size is the given rectangle's, and anything else is 0
    // by 0.
    if (const auto own = themes::BuiltInSize(themeClass, part))
        *size = *own;
    else if (kind == TS_DRAW && rect)
        *size = SIZE{rect->right - rect->left, rect->bottom - rect->top};
    else
        *size = SIZE{0, 0};
    return S_OK;
}

HRESULT DrawThemeText(HTHEME theme, HDC hdc, int part, int state, const char16_t* text, int count, DWORD textFlags,
                      DWORD textFlags2, const RECT* rect) {
    EThemeClass themeClass;
    if (!themes::ClassOf(theme, themeClass) || !rect || !text || GetObjectType(hdc) == 0)
        return E_INVALIDARG;
    const size_t length = count < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(count);
    themes::Record(TThemeDrawRecord{TThemeDrawRecord::EKind::Text, themes::NameOfClass(themeClass), part, state, *rect,
                                    std::u16string(text, length)});
    // Without a greyed request, the text colour falls back to black when neither an override nor
    // the built-in table has one.
    const COLORREF color = (textFlags2 & DTT_GRAYED) ? GetSysColor(COLOR_GRAYTEXT)
                                                     : themes::ColorOf(themeClass, part, state, TMT_TEXTCOLOR).value_or(0);
    const int saved = SaveDC(hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, color);
    RECT r = *rect;
    // DT_CALCRECT is removed so the text is always drawn, and a copy of the rectangle is passed so
    // the caller's stays untouched.
    DrawTextW(hdc, text, static_cast<int>(length), &r, textFlags & ~DT_CALCRECT);
    RestoreDC(hdc, saved);
    return S_OK;
}

HRESULT GetThemeTextExtent(HTHEME theme, HDC hdc, int, int, const char16_t* text, int count, DWORD textFlags,
                           const RECT* bounding, RECT* extent) {
    EThemeClass themeClass;
    if (!themes::ClassOf(theme, themeClass) || !text || !extent || GetObjectType(hdc) == 0)
        return E_INVALIDARG;
    // Without a bounding rectangle the text is measured in a 2^26-pixel square, large enough not
    // to wrap; measuring is not recorded.
    RECT r = bounding ? *bounding : RECT{0, 0, 1 << 26, 1 << 26};
    DrawTextW(hdc, text, count, &r, textFlags | DT_CALCRECT);
    *extent = r;
    return S_OK;
}

} // namespace os
