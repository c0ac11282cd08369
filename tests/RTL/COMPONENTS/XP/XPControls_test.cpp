// The base of the self-drawn controls: the theme mode from the visual styles, the XP-look switch
// and the system version, and the modified-value query a preferences page sends.
#include "RTL/COMPONENTS/XP/XPControls.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPImages.h"

#include "common/VclTestSupport.h"

#include "os/SystemInfo.h"
#include "os/resources/Resources.h"
#include "os/themes/Themes.h"
#include "grid/dxBar.h"
#include "vcl/Forms.h"

namespace gorvik {
namespace {

using vcltest::VclTest;

// Every test here starts from the shared VCL test base. The fixture only restores the two
// process-wide switches that the tests flip: the XP-look switch and the visual styles.
class XPControls : public VclTest {
protected:
    // Runs after each test body, including one that an ASSERT ended early. The XP look goes back
    // on and the styles go off, so one test's mode never carries into the next.
    ~XPControls() override {
        XPLookEnabled() = true;
        os::themes::SetThemesEnabled(false);
    }
    // Copies the current facts, replaces only the version pair and stores them back, so every
    // other fact is kept. IsWindowsXPOrLater and GetXPThemeMode read the new version on their next
    // call. The palette keeps the old one until UpdateXPColors runs, as
    // ThePaletteFollowsTheModeAtUpdate shows.
    void SetVersion(os::DWORD major, os::DWORD minor) {
        os::TSystemFacts facts = Context().GetFacts();
        facts.MajorVersion = major;
        facts.MinorVersion = minor;
        Context().SetFacts(facts);
    }
};

TEST_F(XPControls, TheThemeModeFollowsStylesSwitchAndVersion) {
    const struct {
        bool Styles;
        bool XPLook;
        os::DWORD Major, Minor;
        bool XPOrLater;
        uint8_t Mode;
    } cases[] = {
        {true, true, 5, 0, false, xtmThemed},   {true, false, 6, 1, true, xtmThemed},
        {false, true, 5, 0, false, xtmXPLook},  {false, true, 4, 10, false, xtmXPLook},
        {false, true, 5, 1, true, xtmClassic},  {false, true, 6, 0, true, xtmClassic},
        {false, false, 5, 0, false, xtmClassic},
    };
    // Each case sets all three inputs again, so no case depends on the state the previous one
    // left.
    for (const auto& c : cases) {
        os::themes::SetThemesEnabled(c.Styles);
        XPLookEnabled() = c.XPLook;
        SetVersion(c.Major, c.Minor);
        EXPECT_EQ(IsWindowsXPOrLater(), c.XPOrLater) << c.Major << "." << c.Minor;
        EXPECT_EQ(GetXPThemeMode(), c.Mode)
            << "styles " << c.Styles << ", XP look " << c.XPLook << ", " << c.Major << "." << c.Minor;
    }
}

// A control with a value the test changes.
class TValueControl : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    // Value is what the test changes, Accepted is the value last taken by ClearModified, and
    // Clears counts those calls.
    int Value = 0;
    int Accepted = 0;
    int Clears = 0;
    // Modified only while the two differ. Putting Value back to Accepted makes the control
    // unmodified again without a call to ClearModified.
    bool IsModified() override { return Value != Accepted; }
    void ClearModified() override {
        Accepted = Value;
        ++Clears;
    }
};

// The wParam chooses the request. 1 asks whether the value is modified and is answered 1 or 0. 2
// accepts the value through ClearModified and is answered 0. Any other wParam is left unanswered.
TEST_F(XPControls, AControlAnswersTheModifiedQueryAndAcceptsItsValue) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    auto* control = vcl::Create<TValueControl>(form);
    control->SetParent(form);
    EXPECT_TRUE(control->GetControlStyle().Contains(vcl::csDisplayDragImage));

    // Perform goes straight into the control's own procedure. The SendMessage below goes through
    // the window handle, which GetHandle creates on demand.
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 0);
    control->Value = 5;
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 1);
    EXPECT_EQ(os::SendMessage(control->GetHandle(), XPM_MODIFIED, 1, 0), 1) << "through the window too";

    // The accept sets Accepted to 5 and counts one clear, so the next query with 1 answers 0.
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 2), 0);
    EXPECT_EQ(control->Clears, 1);
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 0);

    // The result is preset to 77 so an untouched answer can be seen. Value moves to 9, so a query
    // that was answered would give 1 instead.
    vcl::TMessage other{XPM_MODIFIED, 3, 0, 77};
    control->Value = 9;
    control->WindowProc(other);
    EXPECT_EQ(other.Result, 77) << "another wParam leaves the answer as it was";
    EXPECT_EQ(control->Clears, 1);
}

// The base class answers 0 to both the query and the accept. A control that does not override
// IsModified therefore never reports a change.
TEST_F(XPControls, TheBaseControlIsNeverModified) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    auto* control = vcl::Create<TXPCustomControl>(form);
    control->SetParent(form);
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 1), 0);
    EXPECT_EQ(control->Perform(XPM_MODIFIED, 2), 0);
    // The number itself is pinned here, so any change to the constant shows up in this test.
    EXPECT_EQ(XPM_MODIFIED, 0x401u);
}

TEST_F(XPControls, ThePaletteFollowsTheModeAtUpdate) {
    InitXPControls();
    os::themes::SetThemesEnabled(false);
    SetVersion(5, 0);
    UpdateXPColors();
    EXPECT_EQ(XPColorFace(), 0xDEEBEF);
    EXPECT_EQ(XPColorHighlight(), 0xC56A31);
    EXPECT_EQ(XPScrollBarSize(), 17);
    SetVersion(6, 1);
    EXPECT_EQ(XPColorFace(), 0xDEEBEF) << "nothing changes until the palette is updated";
    UpdateXPColors();
    EXPECT_EQ(XPColorFace(), vcl::clBtnFace);
    EXPECT_EQ(XPColorGrayText(), vcl::clGrayText);
    EXPECT_EQ(XPScrollBarSize(), os::GetSystemMetrics(os::SM_CXHSCROLL));
    // In classic mode the check box is reported as 13 by 13.
    vcl::TSize box;
    GetCheckBoxSize(box);
    EXPECT_EQ(box, (vcl::TSize{13, 13}));
    FinalizeXPControls();
}

// What a system colour change reaches: every top-level window, as the system broadcasts it.
void BroadcastColourChange() {
    // EnumWindows reaches only top-level windows. The colour listener that start-up creates is one
    // of them, as the window count in StartUpAndShutDownAreCompleteAndRepeatable shows. Returning
    // TRUE keeps the enumeration going over every window.
    os::EnumWindows(
        [](os::HWND window, os::LPARAM) -> os::BOOL {
            os::SendMessage(window, os::WM_SYSCOLORCHANGE, 0, 0);
            return os::TRUE;
        },
        0);
}

// The callback captures nothing, so the counter reaches it as the address of count carried in the
// LPARAM.
int TopLevelWindows() {
    int count = 0;
    os::EnumWindows(
        [](os::HWND, os::LPARAM counter) -> os::BOOL {
            ++*reinterpret_cast<int*>(counter);
            return os::TRUE;
        },
        reinterpret_cast<os::LPARAM>(&count));
    return count;
}

// The colour of the first pixel of a theme image (the pattern's highlight square).
os::COLORREF FirstPixel(const TAlphaImage& image) {
    // Rows hold 4 bytes per pixel. The image's first pixel is read from the start of the last
    // stored row, so the rows run bottom-up. Its bytes are in blue, green, red order, which is why
    // they are reversed into RGB.
    const uint8_t* p = image.GetBits() + (image.GetHeight() - 1) * image.GetWidth() * 4;
    return os::RGB(p[2], p[1], p[0]);
}

// Both start-up and shut-down are idempotent. Two full rounds show that shut-down undoes every
// registration, so a later start-up works again.
TEST_F(XPControls, StartUpAndShutDownAreCompleteAndRepeatable) {
    const int windowsBefore = TopLevelWindows();
    // Before start-up the window-context entry is the system's GetWindowDC. Start-up swaps in the
    // hooked one and shut-down puts the original back.
    ASSERT_EQ(XPGetWindowDC(), &os::GetWindowDC);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        InitXPControls();
        InitXPControls(); // a second start-up changes nothing
        // Only one top-level window is added, even after two start-ups.
        EXPECT_EQ(TopLevelWindows(), windowsBefore + 1) << "one colour listener";
        EXPECT_EQ(XPGetWindowDC(), &HookedGetWindowDC);
        // While started, "bmp" loads as TCompressedBitmap, "bmpx" keeps the plain bitmap and "img"
        // loads as TAlphaBitmap. Shut-down gives "bmp" back to TBitmap and leaves "img" with no
        // class.
        EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmp"), vcl::GraphicClassOf<TCompressedBitmap>());
        EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmpx"), vcl::GraphicClassOf<vcl::TBitmap>());
        EXPECT_EQ(vcl::TPicture::FindGraphicClass("img"), vcl::GraphicClassOf<TAlphaBitmap>());
        EXPECT_TRUE(grid::GetBarFadeHooks().RegisterAnimated) << "the bar pack's items fade through the library";

        // Theme images follow a change of the system colours.
        std::unique_ptr<TAlphaImage> pattern;
        // Creating the image also lists it for colour updates, and it is the only image listed
        // here.
        CreateThemeImage(pattern, "STDSCROLLPATTERN");
        ASSERT_EQ(ThemeImageList(), std::vector<TAlphaImage*>{pattern.get()});
        // The highlight taken before the colour change is what the image must show again once the
        // colour is restored.
        const os::COLORREF highlight = FirstPixel(*pattern);
        const os::INT index = os::COLOR_BTNHIGHLIGHT;
        const os::COLORREF pink = os::RGB(250, 200, 210);
        const os::COLORREF old = os::GetSysColor(index);
        // The system colour is changed for real and set back below. The broadcast is what lets the
        // listener update the listed image.
        os::SetSysColors(1, &index, &pink);
        BroadcastColourChange();
        EXPECT_EQ(FirstPixel(*pattern), pink);
        os::SetSysColors(1, &index, &old);
        BroadcastColourChange();
        EXPECT_EQ(FirstPixel(*pattern), highlight);

        // Shut-down empties the image list. The image itself is still held by pattern and is
        // released afterwards at the end of the round.
        FinalizeXPControls();
        FinalizeXPControls(); // and a second shut-down too
        EXPECT_EQ(TopLevelWindows(), windowsBefore);
        EXPECT_EQ(XPGetWindowDC(), &os::GetWindowDC);
        EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmp"), vcl::GraphicClassOf<vcl::TBitmap>());
        EXPECT_EQ(vcl::TPicture::FindGraphicClass("img"), nullptr);
        EXPECT_FALSE(grid::GetBarFadeHooks().RegisterAnimated);
        EXPECT_TRUE(ThemeImageList().empty());
        ReleaseThemeImage(pattern);
    }
}

// Paints its frame through the library's window-context entry.
class TFramedControl : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    // FrameDC is the context the last WM_NCPAINT obtained, and SawPaintCopy records whether
    // csPaintCopy was set during that paint.
    os::HDC FrameDC = nullptr;
    bool SawPaintCopy = false;

protected:
    // WM_NCPAINT is handled here and returns, so the default frame painting never runs. The
    // context is released only outside printing, because while printing it is the one passed with
    // WM_PRINT, which the test deletes itself.
    void Dispatch(vcl::TMessage& message) override {
        if (message.Msg == os::WM_NCPAINT) {
            FrameDC = XPGetWindowDC()(GetHandle());
            SawPaintCopy = GetControlState().Contains(vcl::csPaintCopy);
            if (FrameDC && !XPPrinting())
                os::ReleaseDC(GetHandle(), FrameDC);
            return;
        }
        TXPCustomControl::Dispatch(message);
    }
};

// WM_PRINT with PRF_NONCLIENT is answered 1. During the frame paint it causes, the hooked entry
// hands out the print context and csPaintCopy is set. Both the printing flag and csPaintCopy are
// cleared once the print returns.
TEST_F(XPControls, PrintingRedirectsTheWindowContextOfAnyWindow) {
    InitXPControls();
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    auto* control = vcl::Create<TFramedControl>(form);
    control->SetParent(form);
    const os::HDC printDC = os::CreateCompatibleDC(nullptr);
    EXPECT_EQ(control->Perform(os::WM_PRINT, reinterpret_cast<os::WPARAM>(printDC), os::PRF_NONCLIENT), 1);
    EXPECT_EQ(control->FrameDC, printDC);
    EXPECT_TRUE(control->SawPaintCopy);
    EXPECT_FALSE(control->GetControlState().Contains(vcl::csPaintCopy));
    EXPECT_FALSE(XPPrinting());
    // Outside printing: the real window context.
    control->Perform(os::WM_NCPAINT, 1, 0);
    EXPECT_NE(control->FrameDC, printDC);
    EXPECT_NE(control->FrameDC, nullptr);
    // The hooked entry is called for the form, a window other than the control, to show it is not
    // tied to the printing control.
    EXPECT_EQ(HookedGetWindowDC(form->GetHandle()) != printDC, true);
    os::DeleteDC(printDC);
    FinalizeXPControls();
}

// The control has no owner, so it is deleted by hand at the end. Erasing is answered 1 but nothing
// is painted. With no parent, DrawParentBackground leaves the lime fill as it was and
// GetXPParentColor falls back to the control's own colour.
TEST_F(XPControls, EraseIsAnsweredWithoutErasingAndParentlessControlsDrawNoBackground) {
    auto* control = vcl::Create<TXPCustomControl>(nullptr);
    EXPECT_EQ(control->Perform(os::WM_ERASEBKGND, 0, 0), 1);
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    b.SetSize(4, 4);
    b.GetCanvas()->GetBrush()->SetColor(vcl::clLime);
    b.GetCanvas()->FillRect(vcl::Rect(0, 0, 4, 4));
    DrawParentBackground(control, b.GetCanvas()->GetHandle(), nullptr);
    EXPECT_EQ(b.GetCanvas()->GetPixel(1, 1), vcl::clLime);
    EXPECT_EQ(GetXPParentColor(control), control->GetColor());
    delete control;
}

// The control covers (10, 10) to (30, 30) of the navy form. Its bitmap is filled from the parent,
// so pixel (5, 5) comes out navy.
TEST_F(XPControls, DrawParentBackgroundShowsTheParentsColour) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    form->SetColor(vcl::clNavy);
    auto* control = vcl::Create<TXPCustomControl>(form);
    control->SetParent(form);
    control->SetBounds(10, 10, 20, 20);
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    b.SetSize(20, 20);
    DrawParentBackground(control, b.GetCanvas()->GetHandle(), nullptr);
    EXPECT_EQ(b.GetCanvas()->GetPixel(5, 5), vcl::clNavy);
    EXPECT_EQ(GetXPParentColor(control), vcl::clNavy);
}

// 1 and 2 are markers. With styles off, the call leaves fill as it was. With styles on, the
// read-only edit's fill colour comes from the override.
TEST_F(XPControls, ThemedEditColoursOnlyInThemedMode) {
    vcl::TColor fill = 1, text = 2;
    GetThemedEditColors(true, false, fill, text);
    EXPECT_EQ(fill, 1) << "not themed: untouched";
    os::themes::SetThemesEnabled(true);
    os::themes::SetThemeColorOverride("EDIT", os::EP_EDITTEXT, os::ETS_READONLY, os::TMT_FILLCOLOR, 0x123456);
    GetThemedEditColors(true, true, fill, text);
    EXPECT_EQ(fill, 0x123456);
    // Called here because this fixture's destructor only switches the styles off and would leave
    // the override in place.
    os::themes::ResetThemes();
}

// After start-up the library's own module is the only one searched. A match needs both the name
// and the resource type.
TEST_F(XPControls, ResourceModulesAreFoundByNameAndType) {
    InitXPControls();
    ASSERT_EQ(ResourceModuleList(), std::vector<os::HMODULE>{vcl::HInstance()}) << "the module the library is in";
    EXPECT_EQ(FindResourceModule("STDSCROLLPATTERN", os::RT_RCDATA), vcl::HInstance());
    EXPECT_EQ(FindResourceModule("STDSCROLLPATTERN", os::RT_BITMAP), nullptr) << "another type";
    EXPECT_EQ(FindResourceModule("NO_SUCH_PICTURE", os::RT_RCDATA), nullptr);
    FinalizeXPControls();
    EXPECT_TRUE(ResourceModuleList().empty());
    EXPECT_EQ(FindResourceModule("STDSCROLLPATTERN", os::RT_RCDATA), nullptr) << "nothing searched after shut-down";
}

// While the wrapper lives it handles the erase itself, filling the box's area with the form's navy
// instead of the box's lime, and never calls the earlier procedure. Other messages, such as the
// text change from SetCaption, go on to it. Destroying the wrapper puts the earlier procedure
// back.
TEST_F(XPControls, AWrappedScrollBoxShowsItsParentAndPassesOtherMessagesOn) {
    auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
    form->SetColor(vcl::clNavy);
    auto* box = vcl::Create<vcl::TScrollBox>(form);
    box->SetParent(form);
    box->SetColor(vcl::clLime);
    box->SetBounds(10, 10, 40, 40);
    int passed = 0;
    // The earlier procedure is kept so the counting one can forward to it. passed counts every
    // message that reaches it.
    const auto original = box->WindowProc;
    box->WindowProc = [&passed, original](vcl::TMessage& message) {
        ++passed;
        original(message);
    };
    vcl::TBitmap b;
    b.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    b.SetSize(40, 40);
    // The erase carries the bitmap's context in its wParam. The same message is sent twice, once
    // with the wrapper and once after it is gone.
    vcl::TMessage erase{os::WM_ERASEBKGND, reinterpret_cast<os::WPARAM>(b.GetCanvas()->GetHandle()), 0, 0};
    {
        TScrollBoxWrapper wrapper(box);
        EXPECT_EQ(wrapper.GetScrollBox(), box);
        box->WindowProc(erase);
        EXPECT_EQ(b.GetCanvas()->GetPixel(5, 5), vcl::clNavy) << "the parent's colour, not the box's";
        EXPECT_EQ(passed, 0) << "the erase is not passed on";
        box->SetCaption("moved on");
        EXPECT_GT(passed, 0) << "other messages reach the box's own procedure";
    }
    passed = 0;
    b.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
    b.GetCanvas()->FillRect(vcl::Rect(0, 0, 40, 40));
    box->WindowProc(erase);
    EXPECT_EQ(passed, 1) << "the box's procedure is back once the wrapper is gone";
}

} // namespace
} // namespace gorvik
