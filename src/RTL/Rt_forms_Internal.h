// What the units of the base forms share among themselves: telling forms and frames apart, the
// published font properties of an object, and whether a form is being read.
#pragma once

#include "vcl/Controls.h"
#include "vcl/TypInfo.h"

#include <functional>

namespace gorvik {

// Whether the control is a form or a frame (the containers that carry help topics of their own).
bool IsFormOrFrame(const vcl::TControl* control);
// Runs work for every published property of the object that holds a font.
void ForEachPublishedFont(vcl::TPersistent* instance, const std::function<void(const vcl::TPropInfo&)>& work);
// Every published font property of the object receives the font.
void AssignPublishedFonts(vcl::TPersistent* instance, vcl::TFont* font);
// Whether a form is being read from its design or resource at the moment.
bool FormBeingRead();
// Every published font of the component and, recursively, of its owned components is made anew
// from its logical font as the host adjusts it (only where the host's answer is non-zero).
void RecreateLocaleFonts(vcl::TComponent* component);

} // namespace gorvik
