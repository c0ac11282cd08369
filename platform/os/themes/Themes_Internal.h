// The built-in visual style: which parts each class has, how they are painted, and their property
// values.
#pragma once

#include "os/themes/Themes.h"

#include <optional>

namespace os::themes {

enum class EThemeClass : uint8_t { Button, Edit, ComboBox, Spin, ScrollBar, Progress, TrackBar, Tab };

// The class of an upper-case class name; false when unknown.
bool ClassOfName(const std::string& upperName, EThemeClass& themeClass);
const char* NameOfClass(EThemeClass themeClass);

bool HasPart(EThemeClass themeClass, int part);
// Paints the element with the context's drawing calls; the context's state is kept.
void PaintElement(HDC hdc, EThemeClass themeClass, int part, int state, const RECT& rect);
bool IsPartiallyTransparent(EThemeClass themeClass, int part);
std::optional<COLORREF> BuiltInColor(EThemeClass themeClass, int part, int state, int propId);
std::optional<int> BuiltInInt(EThemeClass themeClass, int part, int state, int propId);
std::optional<SIZE> BuiltInSize(EThemeClass themeClass, int part);

} // namespace os::themes
