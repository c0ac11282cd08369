// The visual styles as the toolkit's controls use them: whether they are on, the theme data of each
// kind of element, elements drawn by part and state, and the parent's background painted behind a
// control whose element is partly transparent.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/Types.h"

#include "os/WinBase.h"
#include "os/themes/Themes.h"

#include <array>
#include <cstdint>
#include <string>

namespace vcl {

// The kinds of element the styles draw (each one class of theme data).
enum class TThemedElement : uint8_t { teButton, teEdit, teComboBox, teSpin, teScrollBar, teProgress, teTrackBar, teTab };
constexpr size_t kThemedElementCount = 8;

struct TThemedElementDetails {
    TThemedElement Element = TThemedElement::teButton;
    int Part = 0;
    int State = 0;
};

class TThemeServices {
public:
    TThemeServices() = default;
    ~TThemeServices();
    TThemeServices(const TThemeServices&) = delete;
    TThemeServices& operator=(const TThemeServices&) = delete;

    // Whether the system offers visual styles, and whether this application uses them now.
    bool GetThemesAvailable() const;
    bool GetThemesEnabled() const;
    // The theme data of an element kind, opened on first use; nullptr while the styles are off.
    os::HTHEME GetTheme(TThemedElement element);
    // Drops the theme data, so that the next use opens it for the styles then in force.
    void UpdateThemes();

    static TThemedElementDetails GetElementDetails(TThemedElement element, int part, int state) {
        return TThemedElementDetails{element, part, state};
    }
    void DrawElement(os::HDC dc, const TThemedElementDetails& details, const TRect& rect, const TRect* clip = nullptr);
    bool HasTransparentParts(const TThemedElementDetails& details);
    // The colour of a property of the element (TMT_...); false when the style has none.
    bool GetElementColor(const TThemedElementDetails& details, int propId, TColor& color);
    // An integer property of the element (TMT_...); false, `value` untouched, when the style has none.
    bool GetElementInt(const TThemedElementDetails& details, int propId, int& value);
    // The element's size of that kind, within `rect` when given; false while the styles are off.
    bool GetElementSize(os::HDC dc, const TThemedElementDetails& details, const TRect* rect, os::THEMESIZE kind,
                        TSize& size);
    // Text in the element's text colour (grey with DTT_GRAYED) with the context's font and DrawText
    // formats; false, nothing drawn, while the styles are off.
    bool DrawText(os::HDC dc, const TThemedElementDetails& details, const std::u16string& text, const TRect& rect,
                  os::DWORD formats, os::DWORD textFlags = 0);
    // The rectangle DrawText would cover, measured within `bounds` when given; false while the
    // styles are off.
    bool GetTextExtent(os::HDC dc, const TThemedElementDetails& details, const std::u16string& text,
                       os::DWORD formats, const TRect* bounds, TRect& extent);
    // Paints the window's parent behind the window into `dc` (limited to `bounds`, client
    // coordinates); with `onlyIfTransparent` only when the element has transparent parts.
    void DrawParentBackground(os::HWND window, os::HDC dc, const TThemedElementDetails* details,
                              bool onlyIfTransparent, const TRect* bounds = nullptr);

private:
    void CheckContext();
    std::array<os::HTHEME, kThemedElementCount> FThemes{};
    const void* FContext = nullptr;
};

// The module's theme services.
TThemeServices& ThemeServices();
// Drops the module's theme services (the toolkit's globals going with the system context).
void FreeThemeServices();

} // namespace vcl
