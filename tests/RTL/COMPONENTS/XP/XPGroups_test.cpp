// The group box: its frame and caption in the classic and XP looks, the area of its aligned
// children, the valid rectangles of a resize, its accelerator, the enabled state passed to the
// children, and the page-control routines.
#include "RTL/COMPONENTS/XP/XPGroups.h"

#include "XPTestColors.h"

#include "RTL/COMPONENTS/XP/XPEdits2.h"

#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/Windowing.h"
#include "os/themes/Themes.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace gorvik {
namespace {

using vcltest::VclTest;

// Exposes the box's protected client-area adjustment and measures its font, so expected pixel
// places can be computed from the font actually in use.
class TProbeBox : public TXPGroupBox {
public:
    using TXPGroupBox::TXPGroupBox;
    // Starts from the full client rectangle and lets AdjustClientRect shrink it to the area that
    // aligned children get.
    vcl::TRect Adjusted() {
        vcl::TRect r = GetClientRect();
        AdjustClientRect(r);
        return r;
    }
    // The font is selected into the canvas first because the text extent is measured with whatever
    // font the device context holds; the height of "0" is the line height the frame is placed by.
    int ZeroHeight() {
        GetCanvas()->SetFont(GetFont());
        os::SIZE size{};
        os::GetTextExtentPoint32W(GetCanvas()->GetHandle(), u"0", 1, &size);
        return size.cy;
    }
};

// The borderless form at a fixed place is filled with kFormColor, so pixels in a caption gap or
// outside the frame can be told apart from frame colours.
class XPGroups : public VclTest {
protected:
    void SetUp() override {
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBorderStyle(vcl::TBorderStyle::bsNone);
        Form->SetBounds(20, 20, 420, 130);
        Form->SetColor(kFormColor);
    }
    // Both finalizers run after every test, so a look chosen by one test cannot carry over into
    // the next.
    ~XPGroups() override {
        FinalizeXPEdits();
        FinalizeXPControls();
    }
    // Reports a system of major version 5, minor 0, before the controls are initialized, and
    // asserts that the theme mode then comes out as the XP look; a failed ASSERT ends only this
    // helper, not the calling test.
    void UseXPLook() {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = 5;
        facts.MinorVersion = 0;
        Context().SetFacts(facts);
        InitXPControls();
        UpdateXPColors();
        ASSERT_EQ(GetXPThemeMode(), xtmXPLook);
    }
    // Every box has top 8 and size 130 x 100, and only the left edge differs, so one set of client
    // coordinates serves all boxes.
    TProbeBox* AddBox(int left, const std::string& caption) {
        auto* box = vcl::Create<TProbeBox>(Form);
        box->SetParent(Form);
        box->SetBounds(left, 8, 130, 100);
        box->SetCaption(caption);
        return box;
    }
    vcl::TForm* Form = nullptr;
};

// Checks the defaults set on construction: 185 x 105, double buffered, the parent's colour,
// accepting child controls and not painting the parent's background.
TEST_F(XPGroups, CreatedDoubleBufferedWithItsDefaultSize) {
    auto* box = vcl::Create<TXPGroupBox>(Form);
    EXPECT_EQ(box->GetWidth(), 185);
    EXPECT_EQ(box->GetHeight(), 105);
    EXPECT_TRUE(box->GetDoubleBuffered());
    EXPECT_TRUE(box->GetParentColor());
    EXPECT_TRUE(box->GetControlStyle().Contains(vcl::csAcceptsControls));
    EXPECT_FALSE(box->GetControlStyle().Contains(vcl::csParentBackground));
}

// The children area is inset by 2 on each side with Ctl3D and by 1 without it, and it starts below
// the caption line. For this 130 x 100 box with a zero height of 13, that gives (2, 15, 128, 98)
// and (1, 14, 129, 99).
TEST_F(XPGroups, ChildrenAreaLiesBelowTheCaptionLineInsideTheFrame) {
    TProbeBox* box = AddBox(8, "Options");
    const int zero = box->ZeroHeight();
    EXPECT_EQ(box->Adjusted(), vcl::Rect(2, zero + 2, 128, 98)) << "Ctl3D";
    box->SetCtl3D(false);
    EXPECT_EQ(box->Adjusted(), vcl::Rect(1, zero + 1, 129, 99));
}

TEST_F(XPGroups, ClassicFrameIsEtchedAndCutByTheCaption) {
    // "&Options" is drawn as "Options" with an underline, which is why the text below is measured
    // without the ampersand.
    TProbeBox* box = AddBox(8, "&Options");
    TProbeBox* empty = AddBox(150, "");
    Form->Show();
    Pump();
    os::SIZE size{};
    box->GetCanvas()->SetFont(box->GetFont());
    os::GetTextExtentPoint32W(box->GetCanvas()->GetHandle(), u"Options", 7, &size);
    // The etched top line runs through the middle of the caption's height.
    const int half = size.cy / 2;
    // The side is checked 20 pixels below the top line, clear of the caption: shadow at x = 0,
    // highlight at x = 1.
    EXPECT_EQ(ClientPixel(box, 0, half + 20), vcl::ColorToRGB(vcl::clBtnShadow));
    EXPECT_EQ(ClientPixel(box, 1, half + 20), vcl::ColorToRGB(vcl::clBtnHighlight));
    EXPECT_EQ(ClientPixel(box, 2, half), vcl::ColorToRGB(vcl::clBtnShadow)) << "the line left of the caption";
    // The top line reaches x = 2, the gap has begun by x = 6, it still covers x = size.cx + 11,
    // and the line is back at size.cx + 12.
    EXPECT_EQ(ClientPixel(box, 6, half), vcl::ColorToRGB(kFormColor)) << "the gap of 4 before the caption";
    EXPECT_EQ(ClientPixel(box, size.cx + 11, half), vcl::ColorToRGB(kFormColor)) << "and after it";
    EXPECT_EQ(ClientPixel(box, size.cx + 12, half), vcl::ColorToRGB(vcl::clBtnShadow));
    // Without a caption the top line lies at y = 0.
    EXPECT_EQ(ClientPixel(empty, 20, 0), vcl::ColorToRGB(vcl::clBtnShadow)) << "no caption: the frame at the top";
}

TEST_F(XPGroups, XPLookFrameHasCutCornersAndABlueCaption) {
    UseXPLook();
    TProbeBox* box = AddBox(8, "Flow Options");
    TProbeBox* disabled = AddBox(150, "USB JTag Speed");
    TProbeBox* empty = AddBox(290, "");
    disabled->SetEnabled(false);
    Form->Show();
    Pump();
    // The top line of the XP frame: half the zero height less one, e.g. a zero height of 13 gives
    // t = 5.
    const int t = box->ZeroHeight() / 2 - 1;
    const os::COLORREF frame = vcl::ColorToRGB(XPColorShadow());
    // Each entry says whether the pixel must have the frame colour. The sides and bottom do, but
    // (0, t + 1), (1, t) and (0, 98) do not, which makes the cut corners.
    const struct {
        int X, Y;
        bool Frame;
    } pixels[] = {
        {0, 40, true},      {129, 40, true},     {60, 99, true},  {0, t + 2, true}, {1, t + 1, true},
        {0, t + 1, false},  {1, t, false},       {0, 97, true},   {0, 98, false},   {127, 98, true},
    };
    // The side, bottom and corner checks hold both with and without a caption, since the caption
    // only cuts the top line.
    for (TProbeBox* b : {empty, box}) {
        for (const auto& p : pixels)
            EXPECT_EQ(ClientPixel(b, p.X, p.Y) == frame, p.Frame) << p.X << "," << p.Y;
    }
    EXPECT_EQ(ClientPixel(empty, 60, t), frame) << "the top line even without caption";
    EXPECT_NE(ClientPixel(box, 20, t), frame) << "cut by the caption";
    // The disabled box is checked only by this comparison with the golden image, made with
    // tolerance 0; a mismatch writes a diff image into the temporary directory.
    const auto shot = os::screen::CaptureWindow(Form->GetHandle());
    const std::string path = gorvik::test::TestPath("GORVIK_FIXTURES") + "/controls/xp_groups.png";
    const auto result = os::gdi::CompareWithGolden(*shot, path, 0, ::testing::TempDir() + "diff_xp_groups.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

TEST_F(XPGroups, ResizingKeepsAllButTheFrameBand) {
    TProbeBox* box = AddBox(8, "Box");
    box->HandleNeeded();
    // rgrc[0] is the new rectangle, (0, 0, 120, 100). When an old edge in rgrc[1] equals the new
    // one, the source edge keeps it; otherwise the source edge is the nearer of the two less 5,
    // e.g. an old right of 140 gives 115.
    const struct {
        os::LONG SecondRight, SecondBottom, SourceRight, SourceBottom;
    } cases[] = {
        {100, 80, 95, 75},   // smaller than the new edge: in by 5
        {140, 120, 115, 95}, // larger: the new edge less 5
        {120, 100, 120, 100}, // equal: stays
    };
    for (const auto& c : cases) {
        os::NCCALCSIZE_PARAMS params;
        params.rgrc[0] = {0, 0, 120, 100};
        params.rgrc[1] = {0, 0, c.SecondRight, c.SecondBottom};
        // The source rectangle starts as 1 x 1, so the expected values can only come from the
        // handler writing it.
        params.rgrc[2] = {0, 0, 1, 1};
        const auto answer = box->Perform(os::WM_NCCALCSIZE, 1, reinterpret_cast<os::LPARAM>(&params));
        EXPECT_EQ(answer, os::WVR_VALIDRECTS);
        EXPECT_EQ(params.rgrc[2].right, c.SourceRight) << c.SecondRight;
        EXPECT_EQ(params.rgrc[2].bottom, c.SourceBottom) << c.SecondBottom;
    }
    os::RECT plain{0, 0, 120, 100};
    // With wParam 0, lParam is a single RECT and the handler answers 0, with no valid rectangles.
    EXPECT_EQ(box->Perform(os::WM_NCCALCSIZE, 0, reinterpret_cast<os::LPARAM>(&plain)), 0);
}

TEST_F(XPGroups, TheAcceleratorFocusesTheFirstChild) {
    // "&&" draws a literal ampersand, so only 'o' is an accelerator; the 'm' of "more" must not
    // act as one.
    TProbeBox* box = AddBox(8, "Fl&ow && more");
    auto* first = vcl::Create<TCustomXPEdit>(Form);
    first->SetParent(box);
    auto* outside = vcl::Create<TCustomXPEdit>(Form);
    outside->SetParent(Form);
    outside->SetTop(110);
    Form->Show();
    Pump();
    outside->SetFocus();
    Pump();
    // CM_DIALOGCHAR answers 1 when the key is handled and 0 otherwise; an unhandled key leaves the
    // focus where it was.
    EXPECT_EQ(box->Perform(vcl::CM_DIALOGCHAR, 'm'), 0) << "not the accelerator";
    EXPECT_TRUE(outside->Focused());
    EXPECT_EQ(box->Perform(vcl::CM_DIALOGCHAR, 'o'), 1);
    EXPECT_TRUE(first->Focused());
    outside->SetFocus();
    // A disabled box cannot take the focus, so its accelerator is no longer handled.
    box->SetEnabled(false);
    EXPECT_EQ(box->Perform(vcl::CM_DIALOGCHAR, 'o'), 0) << "a box that cannot take the focus";
    EXPECT_TRUE(outside->Focused());
}

// A child that counts the enabled-state notices it gets.
class TNoticeEdit : public TCustomXPEdit {
public:
    using TCustomXPEdit::TCustomXPEdit;
    // Counts the CMEnabledChanged messages that reach this control; the base handler still runs
    // for each one.
    int Notices = 0;

protected:
    void CMEnabledChanged(vcl::TMessage& message) override {
        ++Notices;
        TCustomXPEdit::CMEnabledChanged(message);
    }
};

TEST_F(XPGroups, DisablingTellsEveryChildWithoutChangingIt) {
    TProbeBox* box = AddBox(8, "Box");
    auto* child = vcl::Create<TNoticeEdit>(Form);
    child->SetParent(box);
    // Disabling the box must send the child exactly one enabled-changed notice while the child's
    // own Enabled stays true.
    box->SetEnabled(false);
    EXPECT_EQ(child->Notices, 1);
    EXPECT_TRUE(child->GetEnabled());
}

// A page control of the kind the routines serve.
struct TFakePage;
// A page control with just what the page routines call: a list of pages and the active page.
struct TFakePageControl {
    std::vector<TFakePage*> Pages;
    TFakePage* Active = nullptr;
    TFakePage* GetActivePage() const { return Active; }
    const std::vector<TFakePage*>& GetPages() const { return Pages; }
};
// A page that knows its control; a page made with a null control belongs to none.
struct TFakePage {
    TFakePageControl* Control = nullptr;
    TFakePageControl* GetPageControl() const { return Control; }
};

TEST_F(XPGroups, PageRoutinesFindTheActivePage) {
    TFakePageControl control;
    TFakePage a{&control}, b{&control}, loose{nullptr};
    control.Pages = {&a, &b};
    // With no active page the index is -1. An active page that is not in the list also gives -1,
    // and an index past the end throws out_of_range.
    EXPECT_EQ(GetActivePageIndex(&control), -1);
    control.Active = &b;
    EXPECT_EQ(GetActivePageIndex(&control), 1);
    control.Active = &loose;
    EXPECT_EQ(GetActivePageIndex(&control), -1);
    EXPECT_EQ(GetPageByIndex(&control, 0), &a);
    EXPECT_THROW(GetPageByIndex(&control, 2), std::out_of_range);
}

} // namespace
} // namespace gorvik
