// The toolkit's view of the visual styles over the system's theme data.
#include "vcl/Themes.h"

#include "vcl/Graphics.h"

#include "os/OsContext.h"

#include <memory>

namespace vcl {

namespace {

// Hands out the styles' theme data per element kind and draws or measures elements with it.
// GetTheme is the single gate: it opens one handle per kind on first use, caches it, and returns
// nullptr while styles are off, so every drawing or query method then does nothing or returns
// false. The cache belongs to the system context it was filled in; CheckContext empties it when
// the current context differs. ThemeServices creates the shared instance on first call, and
// FreeThemeServices destroys it, which closes the handles through the destructor's UpdateThemes.
const char16_t* ClassOfElement(TThemedElement element) {
    switch (element) {
    case TThemedElement::teButton:
        return u"BUTTON";
    case TThemedElement::teEdit:
        return u"EDIT";
    case TThemedElement::teComboBox:
        return u"COMBOBOX";
    case TThemedElement::teSpin:
        return u"SPIN";
    case TThemedElement::teScrollBar:
        return u"SCROLLBAR";
    case TThemedElement::teProgress:
        return u"PROGRESS";
    case TThemedElement::teTrackBar:
        return u"TRACKBAR";
    case TThemedElement::teTab:
        return u"TAB";
    }
    return u"";
}

std::unique_ptr<TThemeServices>& Instance() {
    // The holder is allocated and never deleted, so it outlives static destruction and Instance
    // stays usable from other objects' destructors.
    static auto* instance = new std::unique_ptr<TThemeServices>;
    return *instance;
}

} // namespace

TThemeServices::~TThemeServices() { UpdateThemes(); }

// Theme data belongs to the system context it was opened in; another context starts afresh.
void TThemeServices::CheckContext() {
    const void* context = &os::CurrentContext();
    if (context == FContext)
        return;
    // The old context's handles are dropped without being closed; only handles opened in the
    // current context are ever closed.
    FThemes.fill(nullptr);
    FContext = context;
}

bool TThemeServices::GetThemesAvailable() const { return true; }

bool TThemeServices::GetThemesEnabled() const { return os::IsThemeActive() && os::IsAppThemed(); }

os::HTHEME TThemeServices::GetTheme(TThemedElement element) {
    CheckContext();
    if (!GetThemesEnabled())
        return nullptr;
    // The enum's eight values index the eight-slot array directly, so a new element kind needs
    // kThemedElementCount raised with it.
    os::HTHEME& theme = FThemes[static_cast<size_t>(element)];
    if (!theme)
        theme = os::OpenThemeData(nullptr, ClassOfElement(element));
    return theme;
}

void TThemeServices::UpdateThemes() {
    CheckContext();
    // CheckContext runs first, so after a context switch this loop finds only nulls and closes
    // nothing.
    for (os::HTHEME& theme : FThemes) {
        if (theme)
            os::CloseThemeData(theme);
        theme = nullptr;
    }
}

void TThemeServices::DrawElement(os::HDC dc, const TThemedElementDetails& details, const TRect& rect,
                                 const TRect* clip) {
    if (os::HTHEME theme = GetTheme(details.Element))
        os::DrawThemeBackground(theme, dc, details.Part, details.State, &rect, clip);
}

bool TThemeServices::HasTransparentParts(const TThemedElementDetails& details) {
    os::HTHEME theme = GetTheme(details.Element);
    return theme && os::IsThemeBackgroundPartiallyTransparent(theme, details.Part, details.State);
}

bool TThemeServices::GetElementColor(const TThemedElementDetails& details, int propId, TColor& color) {
    os::HTHEME theme = GetTheme(details.Element);
    // The result goes to a local first, so the caller's colour stays untouched when the property
    // is missing.
    os::COLORREF value = 0;
    if (!theme || os::GetThemeColor(theme, details.Part, details.State, propId, &value) != os::S_OK)
        return false;
    color = static_cast<TColor>(value);
    return true;
}

bool TThemeServices::GetElementInt(const TThemedElementDetails& details, int propId, int& value) {
    os::HTHEME theme = GetTheme(details.Element);
    int result = 0;
    if (!theme || os::GetThemeInt(theme, details.Part, details.State, propId, &result) != os::S_OK)
        return false;
    value = result;
    return true;
}

bool TThemeServices::GetElementSize(os::HDC dc, const TThemedElementDetails& details, const TRect* rect,
                                    os::THEMESIZE kind, TSize& size) {
    os::HTHEME theme = GetTheme(details.Element);
    os::SIZE result{};
    if (!theme || os::GetThemePartSize(theme, dc, details.Part, details.State, rect, kind, &result) != os::S_OK)
        return false;
    size = {result.cx, result.cy};
    return true;
}

bool TThemeServices::DrawText(os::HDC dc, const TThemedElementDetails& details, const std::u16string& text,
                              const TRect& rect, os::DWORD formats, os::DWORD textFlags) {
    os::HTHEME theme = GetTheme(details.Element);
    return theme && os::DrawThemeText(theme, dc, details.Part, details.State, text.c_str(), static_cast<int>(text.size()),
                                      formats, textFlags, &rect) == os::S_OK;
}

bool TThemeServices::GetTextExtent(os::HDC dc, const TThemedElementDetails& details, const std::u16string& text,
                                   os::DWORD formats, const TRect* bounds, TRect& extent) {
    os::HTHEME theme = GetTheme(details.Element);
    os::RECT result{};
    if (!theme || os::GetThemeTextExtent(theme, dc, details.Part, details.State, text.c_str(),
                                         static_cast<int>(text.size()), formats, bounds, &result) != os::S_OK)
        return false;
    extent = result;
    return true;
}

void TThemeServices::DrawParentBackground(os::HWND window, os::HDC dc, const TThemedElementDetails* details,
                                          bool onlyIfTransparent, const TRect* bounds) {
    // Without details there is no transparency to test, so the parent is always painted.
    if (onlyIfTransparent && details && !HasTransparentParts(*details))
        return;
    os::DrawThemeParentBackground(window, dc, bounds);
}

TThemeServices& ThemeServices() {
    std::unique_ptr<TThemeServices>& instance = Instance();
    // Created lazily here; after FreeThemeServices the next call builds a fresh instance with an
    // empty cache.
    if (!instance)
        instance = std::make_unique<TThemeServices>();
    return *instance;
}

void FreeThemeServices() { Instance().reset(); }

} // namespace vcl
