// Whether a built form's visible captions stay apart on the screen: each caption's text is found by
// the pixels that change when it alone is drawn in another colour, and no two such rectangles may
// overlap. Used over every form the plug-in builds, drawn with the installed fonts.
#pragma once

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/gdi/Surface.h"
#include "rtl/SysUtils.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace captionlayout {

// Where one caption's text lies, in the form's client coordinates.
struct TCaptionPlace {
    std::string Name; // the control's name, else its class and text
    vcl::TRect Rect;
};

inline std::u16string CaptionTextOf(vcl::TControl* control) {
    if (auto* label = dynamic_cast<gorvik::TXPCustomLabel*>(control); label && !label->GetUnicodeText().empty())
        return label->GetUnicodeText();
    return rtl::Utf8ToUtf16(control->GetCaption());
}

// The control and every parent up to the form are visible.
inline bool ShownOnForm(vcl::TControl* control, vcl::TCustomForm* form) {
    for (vcl::TControl* c = control; c && c != form; c = c->GetParent())
        if (!c->GetVisible())
            return false;
    return true;
}

inline void CollectCaptioned(vcl::TWinControl* parent, vcl::TCustomForm* form, std::vector<vcl::TControl*>& found) {
    for (int i = 0; i < parent->GetControlCount(); ++i) {
        vcl::TControl* control = parent->GetControl(i);
        if (!ShownOnForm(control, form))
            continue;
        if (!CaptionTextOf(control).empty())
            found.push_back(control);
        if (auto* windowed = dynamic_cast<vcl::TWinControl*>(control))
            CollectCaptioned(windowed, form, found);
    }
}

// The bounding rectangle of the pixels that differ between the two pictures; empty when none do.
inline vcl::TRect ChangedPixels(const os::gdi::TSurface& before, const os::gdi::TSurface& after) {
    vcl::TRect box{0, 0, 0, 0};
    bool any = false;
    const int width = std::min(before.Width(), after.Width());
    const int height = std::min(before.Height(), after.Height());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if ((before.Get(x, y) & 0xFFFFFF) == (after.Get(x, y) & 0xFFFFFF))
                continue;
            box = any ? vcl::Rect(std::min<int>(box.left, x), std::min<int>(box.top, y), std::max<int>(box.right, x + 1),
                                  std::max<int>(box.bottom, y + 1))
                      : vcl::Rect(x, y, x + 1, y + 1);
            any = true;
        }
    return box;
}

// The whole form drawn afresh: a control that shows its parent through it shows the parent as
// it is now.
inline std::shared_ptr<os::gdi::TSurface> Picture(vcl::TCustomForm* form) {
    os::RedrawWindow(form->GetHandle(), nullptr, nullptr,
                     os::RDW_INVALIDATE | os::RDW_ERASE | os::RDW_ALLCHILDREN | os::RDW_UPDATENOW);
    os::TTestInput::PumpUntilIdle();
    return os::screen::CaptureWindow(form->GetHandle(), true);
}

// Where each visible caption of the shown form draws its text. A control that draws its caption
// in a colour of its own (a push button of the system) counts with its whole rectangle.
inline std::vector<TCaptionPlace> CaptionPlaces(vcl::TCustomForm* form) {
    std::vector<vcl::TControl*> controls;
    CollectCaptioned(form, form, controls);
    const auto plain = Picture(form);
    std::vector<TCaptionPlace> places;
    if (!plain)
        return places;
    const vcl::TPoint origin = form->ClientToScreen(vcl::Point(0, 0));
    for (vcl::TControl* control : controls) {
        vcl::TFont* font = control->GetFont();
        const vcl::TColor colour = font->GetColor();
        const bool parentFont = control->GetParentFont();
        const bool enabled = control->GetEnabled();
        // The children keep their look while the control's colour changes.
        std::vector<vcl::TControl*> following;
        if (auto* windowed = dynamic_cast<vcl::TWinControl*>(control))
            for (int i = 0; i < windowed->GetControlCount(); ++i)
                if (windowed->GetControl(i)->GetParentFont()) {
                    following.push_back(windowed->GetControl(i));
                    following.back()->SetParentFont(false);
                }
        font->SetColor(vcl::ColorToRGB(colour) == 0xFF00FF ? vcl::TColor(0x00FF00) : vcl::TColor(0xFF00FF));
        control->SetEnabled(true);
        const auto probed = Picture(form);
        font->SetColor(colour);
        control->SetParentFont(parentFont);
        control->SetEnabled(enabled);
        for (vcl::TControl* child : following)
            child->SetParentFont(true);
        vcl::TRect rect = probed ? ChangedPixels(*plain, *probed) : vcl::TRect{0, 0, 0, 0};
        if (rect.right <= rect.left) {
            auto* windowed = dynamic_cast<vcl::TWinControl*>(control);
            if (windowed && windowed->GetControlCount() > 0)
                continue; // a container whose caption is not drawn
            const vcl::TPoint at = control->ClientToScreen(vcl::Point(0, 0));
            rect = vcl::Bounds(at.x - origin.x, at.y - origin.y, control->GetWidth(), control->GetHeight());
        }
        const std::string name = control->GetName().empty()
                                     ? control->ClassName() + " \"" + rtl::Utf16ToUtf8(CaptionTextOf(control)) + "\""
                                     : control->GetName();
        places.push_back({name, rect});
    }
    Picture(form);
    return places;
}

// Every pair of captions whose text rectangles overlap, one line each; empty when none do.
inline std::string OverlappingCaptions(vcl::TCustomForm* form) {
    const std::vector<TCaptionPlace> places = CaptionPlaces(form);
    std::ostringstream out;
    auto print = [&](const TCaptionPlace& place) {
        out << place.Name << " (" << place.Rect.left << "," << place.Rect.top << "-" << place.Rect.right << ","
            << place.Rect.bottom << ")";
    };
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j) {
            const vcl::TRect& a = places[i].Rect;
            const vcl::TRect& b = places[j].Rect;
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
                print(places[i]);
                out << " overlaps ";
                print(places[j]);
                out << "\n";
            }
        }
    return out.str();
}

} // namespace captionlayout
