// The Devices view's labels in a host that supplies its own user-interface font (Tahoma 8, black):
// the port row's caption, placeholders and description and the flow strip's two messages keep the
// fonts the view gives them, by their properties and by the pixels the view draws.
#include "views/Form_NexusWorkbench.h"
#include "views/Manage_FlowControls.h"
#include "views/Manage_Panels.h"

#include "CaptionLayoutCheck.h"
#include "Form_NexusWorkbench_ContextTestSupport.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "contracts/RTL/RT_ClientAPI.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/gdi/Gdi.h"
#include "os/gdi/Surface.h"
#include "os/text/Text.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace form_labelfonts_test {
namespace {

using devicestest::THardLinkDouble;
using devicestest::TPortDouble;
using gorvik::TNexusPortPanel;
using gorvik::TXPLabel;
using rtl::ComPtr;

// What a label is meant to look like.
struct TLook {
    const char* Face;
    int Size;
    vcl::TFontStyles Style;
    vcl::TColor Color;
};

// The ink of one colour inside a rectangle of a picture.
struct TInk {
    int Pixels = 0;
    int Rows = 0; // rows holding any of it
};

TInk InkOf(const os::gdi::TSurface& shot, const vcl::TRect& rect, vcl::TColor color) {
    const uint32_t pixel = os::gdi::ColorToPixel(vcl::ColorToRGB(color));
    TInk ink;
    for (int y = std::max(0, static_cast<int>(rect.top)); y < std::min(shot.Height(), static_cast<int>(rect.bottom)); ++y) {
        bool any = false;
        for (int x = std::max(0, static_cast<int>(rect.left)); x < std::min(shot.Width(), static_cast<int>(rect.right)); ++x)
            if ((shot.Get(x, y) & 0xFFFFFF) == pixel) {
                ++ink.Pixels;
                any = true;
            }
        ink.Rows += any ? 1 : 0;
    }
    return ink;
}

// The view of a document in the host, over a workspace double and the JTAG library's stand-in.
class ViewLabelFonts : public nexusform_test::NexusFormTest {
protected:
    ViewLabelFonts() {
        os::text::TTestFontSettings font;
        font.ForAllFaces = true; // solid letters: their pixels are the text colour itself
        os::text::SetTestFontSettings(font);
        rtl::CheckResult(gorvik::GetDeviceManager(Manager.put()));
        // The toolkit-wide behaviour, as the plug-in starts it: controls placed at run time on a
        // form of the plug-in take the host's font.
        gorvik::InitializeFormsUnit();
    }
    ~ViewLabelFonts() override {
        // The form goes first (its panels use the devices), then the library's devices.
        Document->Views.clear();
        View = nullptr;
        os::TTestInput::PumpUntilIdle();
        for (const auto& link : HardLinks)
            static_cast<void>(Manager->ReleaseDevice(link->Device.get()));
        gorvik::FinalizeFormsUnit();
    }

    // The view on a live port with two FPGAs and nothing else: one without a process flow, one
    // whose vendor tool is of an unsupported version.
    TNexusPortPanel* ShowView() {
        Workspace->HardwarePresent = true;
        const auto port = AddPort("USB1", gorvik::kPortKindLive, "USB JTAG Port 1");
        const auto noFlow = AddHardDouble(port, "KX100");
        noFlow->VendorToolUsable = true;
        const auto oldTool = AddHardDouble(port, "KX200");
        oldTool->VendorToolInstalled = true;
        oldTool->VendorToolText = "VTool 9";
        Show("PortID=ALL|Description=All Connected Devices");
        Form->SetClientSize(1200, 800);
        os::TTestInput::PumpUntilIdle();
        for (int32_t i = 0; i < Inside(*Form).GetPortPanelCount(); ++i)
            if (Inside(*Form).GetPortPanel(i)->GetPort() == port.get())
                return Inside(*Form).GetPortPanel(i);
        return nullptr;
    }

    ComPtr<THardLinkDouble> AddHardDouble(const ComPtr<TPortDouble>& port, const std::string& part) {
        auto link = THardLinkDouble::Create(part);
        rtl::CheckResult(Manager->GetDevice(rtl::Utf8ToUtf16(part), link->Device.put()));
        link->Port = port;
        port->AddHardDevice(static_cast<gorvik::IDeviceLink*>(link.get()));
        HardLinks.push_back(link);
        return link;
    }

    static gorvik::THardLinkFlowsControl* Strip(TNexusPortPanel* row, int index) {
        if (row->GetRowPanelCount(gorvik::pcHard) <= index)
            return nullptr;
        auto* panel = dynamic_cast<gorvik::TDeviceLinkPanel_Hard*>(row->GetRowPanel(gorvik::pcHard, index));
        return panel ? panel->GetFlowStrip() : nullptr;
    }

    // The label's place in a picture of the form's client area.
    vcl::TRect PlaceOf(vcl::TControl* label) {
        const vcl::TPoint origin = Form->ClientToScreen(vcl::Point(0, 0));
        const vcl::TPoint at = label->ClientToScreen(vcl::Point(0, 0));
        return vcl::Bounds(at.x - origin.x, at.y - origin.y, label->GetWidth(), label->GetHeight());
    }

    ComPtr<gorvik::IDeviceManager> Manager;
    std::vector<ComPtr<THardLinkDouble>> HardLinks;
};

TEST_F(ViewLabelFonts, TheRowsAndTheStripsMessagesKeepTheirFontsInTheHostsView) {
    TNexusPortPanel* row = ShowView();
    ASSERT_NE(row, nullptr);
    ASSERT_NE(Strip(row, 0), nullptr);
    ASSERT_NE(Strip(row, 1), nullptr);
    const vcl::TColor muted = TNexusPortPanel::GetMutedColor();
    const vcl::TFontStyles boldItalic{vcl::fsBold, vcl::fsItalic};
    struct TCase {
        const char* Name;
        TXPLabel* Label;
        TLook Look;
    };
    const TCase cases[] = {
        {"No Treskels Found", row->GetBoardPlaceholder(), {"Arial", 16, boldItalic, muted}},
        {"No Soft Devices", row->GetSoftPlaceholder(), {"Arial", 16, boldItalic, muted}},
        {"port description", row->GetDescriptionLabel(), {"Arial", 10, boldItalic, muted}},
        {"No Process Flow", Strip(row, 0)->GetNoFlowLabel(),
         {"Arial", 14, boldItalic, gorvik::ScaleColor(vcl::clBtnFace, 0.6)}},
        {"Unsupported version of VTool 9", Strip(row, 1)->GetVendorToolLabel(),
         {"Arial", 14, boldItalic, gorvik::GetWarningTextColor()}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Label->GetVisible());
        vcl::TFont* font = c.Label->GetFont();
        EXPECT_EQ(font->GetName(), c.Look.Face);
        EXPECT_EQ(font->GetSize(), c.Look.Size);
        EXPECT_EQ(font->GetStyle(), c.Look.Style);
        EXPECT_EQ(vcl::ColorToRGB(font->GetColor()), vcl::ColorToRGB(c.Look.Color));
    }
}

// The pixels: each message is drawn in its own colour, as tall as its size makes it. The host's
// font (8 points, black) would give no pixel of that colour at all.
TEST_F(ViewLabelFonts, TheViewDrawsTheMessagesInTheirColourAndSize) {
    TNexusPortPanel* row = ShowView();
    ASSERT_NE(row, nullptr);
    const auto shot = os::screen::CaptureWindow(Form->GetHandle(), true);
    ASSERT_NE(shot, nullptr);
    struct TCase {
        const char* Name;
        TXPLabel* Label;
        vcl::TColor Color;
        int MinRows; // an 8-point line is 7 rows of the test font's letters
    };
    const TCase cases[] = {
        {"No Treskels Found", row->GetBoardPlaceholder(), TNexusPortPanel::GetMutedColor(), 12},
        {"No Soft Devices", row->GetSoftPlaceholder(), TNexusPortPanel::GetMutedColor(), 12},
        {"No Process Flow", Strip(row, 0)->GetNoFlowLabel(), gorvik::ScaleColor(vcl::clBtnFace, 0.6), 10},
        {"Unsupported version of VTool 9", Strip(row, 1)->GetVendorToolLabel(), gorvik::GetWarningTextColor(), 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TInk ink = InkOf(*shot, PlaceOf(c.Label), c.Color);
        EXPECT_GT(ink.Pixels, 100);
        EXPECT_GE(ink.Rows, c.MinRows);
    }
}

// With the installed fonts: the row's texts and the strips' messages stay apart.
TEST_F(ViewLabelFonts, NoTwoCaptionsOfTheViewRunIntoEachOther) {
    os::text::ResetTextContext();
    ASSERT_NE(ShowView(), nullptr);
    EXPECT_EQ(captionlayout::OverlappingCaptions(Form), "");
}

} // namespace
} // namespace form_labelfonts_test
