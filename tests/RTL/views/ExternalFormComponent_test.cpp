// The holder panel on a form of the plug-in: the hosted form placed in it and filling it, focus,
// dialog codes and Tab handed on, the parent painting through it, and its end.
#include "ViewsTestSupport.h"

#include "os/MessageBox.h"

namespace viewstest {
namespace {

using gorvik::TExternalForm;
using gorvik::TExternalFormComponent;

// A form with an edit, the holder panel and a second edit, in that tab order.
class HolderTest : public ViewsTest {
protected:
    // The fixture never shows the form, so each test that needs window handles calls Form->Show()
    // itself; First, Holder and Last are created in that order, which is the order the Tab test
    // relies on to land on Last.
    HolderTest() {
        Form = new vcl::TForm(nullptr);
        Form->SetBounds(0, 0, 420, 320);
        // The form is lime and the holder red, so a pixel inside the holder reads red while it
        // paints itself and green (0,255,0) once the parent paints through it.
        Form->SetColor(vcl::clLime);
        First = vcl::Create<vcl::TEdit>(Form);
        First->SetParent(Form);
        First->SetBounds(8, 8, 100, 20);
        Holder = vcl::Create<TExternalFormComponent>(Form);
        Holder->SetParent(Form);
        Holder->SetBounds(8, 40, 200, 150);
        // Turning off parent colour keeps the holder's own red; otherwise it would take the form's
        // lime and the paint-through test could not tell the two cases apart.
        Holder->SetParentColor(false);
        Holder->SetColor(vcl::clRed);
        Last = vcl::Create<vcl::TEdit>(Form);
        Last->SetParent(Form);
        Last->SetBounds(8, 200, 100, 20);
    }
    // Holder, First and Last are created with Form as their owner, so freeing the form is the only
    // cleanup they get here.
    ~HolderTest() override { vcl::FreeObject(Form); }

    // A view form wrapped for the holder.
    ComPtr<TExternalForm> MakeHosted(bool* freed = nullptr) {
        // The view form has no owner; its blue colour is what the pixel check looks for to show
        // that the hosted form covers the panel.
        auto* hosted = new gorvik::TServerViewForm(nullptr);
        hosted->SetCaption("Hosted View");
        hosted->SetColor(vcl::clBlue);
        FHostedFreed = freed;
        // Each call makes a new wrapper around a new form, so two calls give two independent
        // hosted forms.
        return rtl::MakeCounted<TExternalForm>(hosted, true);
    }

    vcl::TForm* Form = nullptr;
    vcl::TEdit* First = nullptr;
    TExternalFormComponent* Holder = nullptr;
    vcl::TEdit* Last = nullptr;

private:
    bool* FHostedFreed = nullptr;
};

// Both properties are checked straight after construction, without showing the form.
TEST_F(HolderTest, APanelWithoutBevelInTheTabOrder) {
    EXPECT_EQ(Holder->GetBevelOuter(), vcl::TBevelCut::bvNone);
    EXPECT_TRUE(Holder->GetTabStop());
}

TEST_F(HolderTest, TheHostedFormTakesThePanelsWindowAndFillsIt) {
    Form->Show();
    ComPtr<TExternalForm> hosted = MakeHosted();
    // The holder takes its caption from the hosted form, here "Hosted View".
    Holder->SetExternalForm(hosted.get());
    EXPECT_EQ(Holder->GetCaption(), "Hosted View");
    // The wrapper's Holder must point back at this panel, compared through the holder interface
    // that the wrapper stores.
    EXPECT_TRUE(rtl::SameObject(hosted->Holder.get(), static_cast<gorvik::IExternalFormHolder*>(Holder)));
    os::HWND window = nullptr;
    hosted->GetHandle(window);
    ASSERT_NE(window, nullptr) << "making the panel's window placed the form";
    EXPECT_EQ(os::GetParent(window), Holder->GetWindowHandle());

    // With no bevel, the hosted form should follow the panel's new 300 by 200 size and sit at 0,0
    // in its client area.
    Holder->SetBounds(8, 40, 300, 200);
    int32_t left = -1, top = -1, width = 0, height = 0;
    hosted->GetBounds(left, top, width, height);
    EXPECT_EQ((std::vector<int32_t>{left, top, width, height}), (std::vector<int32_t>{0, 0, 300, 200}));

    os::UpdateWindow(Form->GetWindowHandle());
    // Point 150,100 lies well inside the 300 by 200 panel, so blue there means the hosted form,
    // not the red panel, is painting.
    EXPECT_EQ(ClientPixel(Holder, 150, 100), os::RGB(0, 0, 255)) << "the hosted form shows in the panel";

    // Assigning the form that is already hosted must not detach it; a window handle that is still
    // non-null shows that it kept its window.
    Holder->SetExternalForm(hosted.get());
    hosted->GetHandle(window);
    EXPECT_NE(window, nullptr) << "the same form again changes nothing";
}

TEST_F(HolderTest, AnotherFormReplacesTheHostedOne) {
    Form->Show();
    ComPtr<TExternalForm> first = MakeHosted();
    ComPtr<TExternalForm> second = MakeHosted();
    Holder->SetExternalForm(first.get());
    // The second assignment must detach the first form, which then reports no window, and place
    // the second one in the panel.
    Holder->SetExternalForm(second.get());
    os::HWND window = nullptr;
    first->GetHandle(window);
    EXPECT_EQ(window, nullptr) << "the first form gave up its window";
    second->GetHandle(window);
    EXPECT_EQ(os::GetParent(window), Holder->GetWindowHandle());
    // The holder's own GetHandle answers the panel's window, not the hosted form's window.
    EXPECT_EQ(Holder->GetHandle(window), rtl::S_OK);
    EXPECT_EQ(window, Holder->GetWindowHandle());
}

TEST_F(HolderTest, FocusActivatesTheHostedForm) {
    Form->Show();
    ComPtr<TExternalForm> hosted = MakeHosted();
    Holder->SetExternalForm(hosted.get());
    int activations = 0;
    // The handler checks that the panel is the sender; EXPECT_GE is used because focusing the
    // panel may fire the handler more than once.
    Holder->OnActivateForm = [&](rtl::TObject* sender) {
        EXPECT_EQ(sender, Holder);
        ++activations;
    };
    Holder->SetFocus();
    EXPECT_GE(activations, 1);
    os::HWND window = nullptr;
    hosted->GetHandle(window);
    EXPECT_EQ(os::GetFocus(), window) << "the hosted form took the focus";

    // The count is taken here so that the effect of WM_ACTIVATE is measured apart from the
    // activations caused by focusing.
    const int before = activations;
    Holder->Perform(os::WM_ACTIVATE, os::WA_ACTIVE, 0);
    EXPECT_GT(activations, before) << "an activation message activates the form";
}

TEST_F(HolderTest, DialogCodesComeFromTheHostedForm) {
    Form->Show();
    // The panel's own dialog code is read before any form is hosted, so the later 7 can only have
    // come from the hosted form.
    const os::LRESULT own = Holder->Perform(os::WM_GETDLGCODE, 0, 0);
    ComPtr<TExternalForm> hosted = MakeHosted();
    Holder->SetExternalForm(hosted.get());
    EXPECT_EQ(Holder->Perform(os::WM_GETDLGCODE, 0, 0), 7) << "a view form wants every key";
    EXPECT_NE(own, 7);
}

// One row of the parameterised Tab test: the key, the key data passed as lParam, and whether the
// focus should move on from Holder to Last.
struct TKeyCase {
    const char* Name;
    os::WPARAM Key;
    os::LPARAM KeyData;
    bool MovesOn;
};

// gtest calls this to print the parameter in failure messages; the key data is shown as eight hex
// digits.
void PrintTo(const TKeyCase& c, std::ostream* os) {
    *os << c.Name << ": key " << c.Key << ", key data $" << rtl::IntToHex(static_cast<uint32_t>(c.KeyData), 8)
        << (c.MovesOn ? ", moves on" : ", stays");
}

class TabTest : public HolderTest, public ::testing::WithParamInterface<TKeyCase> {};

// A plain Tab moves the active control from Holder on to Last, while Alt+Tab and Return leave
// Holder active; in every case Forwarding must read false once the call returns.
TEST_P(TabTest, TabGoesOnToTheParentForm) {
    const TKeyCase& c = GetParam();
    Form->Show();
    Holder->SetFocus();
    ASSERT_EQ(Form->GetActiveControl(), Holder);
    Holder->Perform(vcl::CM_DIALOGKEY, c.Key, c.KeyData);
    EXPECT_EQ(Form->GetActiveControl(), c.MovesOn ? static_cast<vcl::TWinControl*>(Last) : Holder);
    EXPECT_FALSE(Holder->Forwarding);
}

// The lambda names each instance after its case, so results show up as
// Keys/TabTest.TabGoesOnToTheParentForm/Tab and so on.
INSTANTIATE_TEST_SUITE_P(Keys, TabTest,
                         ::testing::Values(TKeyCase{"Tab", os::VK_TAB, 0, true},
                                           TKeyCase{"AltTab", os::VK_TAB, vcl::kAltMask, false},
                                           TKeyCase{"Return", os::VK_RETURN, 0, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HolderTest, TheParentPaintsThroughWhileTheSwitchIsOn) {
    Form->Show();
    os::UpdateWindow(Form->GetWindowHandle());
    EXPECT_EQ(ClientPixel(Holder, 100, 75), os::RGB(255, 0, 0));

    // The message answers 1 both when switching on (wParam 1) and when switching off (wParam 0);
    // only PaintThrough tells the two states apart.
    EXPECT_EQ(Holder->Perform(gorvik::kPaintThroughMessage, 1, 0), 1);
    EXPECT_TRUE(Holder->PaintThrough);
    // The window is invalidated with erasing and then updated at once, so the pixel read next
    // reflects the new state of the switch.
    os::InvalidateRect(Holder->GetWindowHandle(), nullptr, os::TRUE);
    os::UpdateWindow(Holder->GetWindowHandle());
    // Point 100,75 is the centre of the 200 by 150 holder, far from any edge.
    EXPECT_EQ(ClientPixel(Holder, 100, 75), os::RGB(0, 255, 0)) << "the parent's colour shows through";

    EXPECT_EQ(Holder->Perform(gorvik::kPaintThroughMessage, 0, 0), 1);
    EXPECT_FALSE(Holder->PaintThrough);
    os::InvalidateRect(Holder->GetWindowHandle(), nullptr, os::TRUE);
    os::UpdateWindow(Holder->GetWindowHandle());
    EXPECT_EQ(ClientPixel(Holder, 100, 75), os::RGB(255, 0, 0));
}

TEST_F(HolderTest, FreeingThePanelLetsGoOfTheHostedForm) {
    Form->Show();
    ComPtr<TExternalForm> hosted = MakeHosted();
    Holder->SetExternalForm(hosted.get());
    // Holder is set to null because the panel is already gone, which leaves it out of the frees
    // done when Form is freed later.
    vcl::FreeObject(Holder);
    Holder = nullptr;
    // Once the panel is freed, the wrapper has lost its back-reference, the form is hidden, it has
    // no window, and the test's ComPtr holds the only reference left.
    EXPECT_FALSE(hosted->Holder);
    EXPECT_FALSE(hosted->GetForm()->GetVisible());
    os::HWND window = nullptr;
    hosted->GetHandle(window);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(hosted->RefCount(), 1) << "only the test holds the form now";
}

// A window of another program (no control of the toolkit) with two tab stops and a log of the
// commands it receives.
struct TForeignDialog {
    // Each WM_COMMAND's wParam is appended to the shared log; default handling still runs for
    // every message.
    static os::LRESULT Proc(os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
        if (msg == os::WM_COMMAND)
            Commands().push_back(static_cast<int>(wParam));
        return os::DefWindowProc(window, msg, wParam, lParam);
    }
    // A function-local static holds one log for all dialogs of this class; the constructor clears
    // it, so each test sees only its own commands.
    static std::vector<int>& Commands() {
        static std::vector<int> commands;
        return commands;
    }

    explicit TForeignDialog(os::HWND parent) {
        os::WNDCLASS windowClass;
        windowClass.lpfnWndProc = &Proc;
        windowClass.lpszClassName = "ForeignDialog";
        os::RegisterClass(&windowClass);
        Commands().clear();
        // Window is a child of the given parent, and First and Second are WS_TABSTOP children of
        // it at y 4 and y 30, which gives the dialog manager two stops to move between.
        Window = os::CreateWindowEx(0, "ForeignDialog", "", os::WS_CHILD | os::WS_VISIBLE, 0, 0, 200, 150, parent,
                                    nullptr, nullptr, nullptr);
        First = os::CreateWindowEx(0, "ForeignDialog", "", os::WS_CHILD | os::WS_VISIBLE | os::WS_TABSTOP, 4, 4, 50,
                                   20, Window, nullptr, nullptr, nullptr);
        Second = os::CreateWindowEx(0, "ForeignDialog", "", os::WS_CHILD | os::WS_VISIBLE | os::WS_TABSTOP, 4, 30,
                                    50, 20, Window, nullptr, nullptr, nullptr);
    }

    os::HWND Window = nullptr;
    os::HWND First = nullptr;
    os::HWND Second = nullptr;
};

// Once the dialog window is registered with the application, keys inside it are handled like a
// dialog's: Tab and Shift+Tab cycle between the two stops, and Escape and Return arrive as
// commands.
TEST_F(HolderTest, TheHostedDialogWindowsKeysGoToTheDialogManager) {
    Form->Show();
    TForeignDialog dialog(Holder->GetWindowHandle());
    EXPECT_EQ(Holder->SetDialogHandle(dialog.Window), rtl::S_OK);
    EXPECT_EQ(vcl::Application().GetDialogHandle(), dialog.Window);

    os::SetFocus(dialog.First);
    User.QueueKey(os::VK_TAB);
    vcl::Application().ProcessMessages();
    EXPECT_EQ(os::GetFocus(), dialog.Second);
    User.QueueKey(os::VK_TAB, {os::VK_SHIFT});
    vcl::Application().ProcessMessages();
    EXPECT_EQ(os::GetFocus(), dialog.First);
    User.QueueKey(os::VK_ESCAPE);
    User.QueueKey(os::VK_RETURN);
    vcl::Application().ProcessMessages();
    // The commands arrive in the order the keys were queued: Escape becomes IDCANCEL, then Return
    // becomes IDOK.
    EXPECT_EQ(TForeignDialog::Commands(), (std::vector<int>{os::IDCANCEL, os::IDOK}));

    // The module's own controls keep the toolkit's handling of their keys.
    os::SetFocus(First->GetWindowHandle());
    // Tab from First, a toolkit edit, moves to Holder, the next control in the form's tab order.
    User.QueueKey(os::VK_TAB);
    vcl::Application().ProcessMessages();
    EXPECT_EQ(os::GetFocus(), Holder->GetWindowHandle());

    // Passing null clears the application's dialog handle as well.
    Holder->SetDialogHandle(nullptr);
    EXPECT_EQ(vcl::Application().GetDialogHandle(), nullptr);
    os::SetFocus(dialog.First);
    User.QueueKey(os::VK_TAB);
    vcl::Application().ProcessMessages();
    // With no dialog window registered, Tab inside the foreign window moves nothing.
    EXPECT_EQ(os::GetFocus(), dialog.First) << "without a dialog window nobody moves the focus";
}

} // namespace
} // namespace viewstest
