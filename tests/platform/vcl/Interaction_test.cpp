// Hints after the pointer rests, drag and drop between controls, scroll boxes, images and
// windows of forms placed into foreign windows.
#include "common/VclTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include "os/Painting.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

// Each test gets a borderless form at (100,100) sized 400 x 300, which becomes the parent of the
// panels AddPanel makes.
class Interaction : public VclTest {
protected:
    // Runs when the fixture is torn down, so each test starts without toolkit-wide objects left
    // over from the one before.
    ~Interaction() override { DestroyToolkitGlobals(); }

    void SetUp() override {
        Form = Create<TForm>(&Application());
        Form->SetBorderStyle(TBorderStyle::bsNone);
        Form->SetBounds(100, 100, 400, 300);
    }

    // The form owns each panel; a panel goes into the given parent, or into the form when none is
    // given, so panels can sit inside a scroll box.
    TPanel* AddPanel(const std::string& name, TRect bounds, TWinControl* parent = nullptr) {
        auto* panel = Create<TPanel>(Form);
        panel->SetName(name);
        panel->SetParent(parent ? parent : Form);
        panel->SetBoundsRect(bounds);
        return panel;
    }

    // Moving the test clock on its own fires nothing; processing messages afterwards lets timers
    // that are now due, such as the hint pause, run.
    void Advance(unsigned ms) {
        Context().AdvanceTestClock(ms);
        Application().ProcessMessages();
    }

    TLog Log;
    TForm* Form = nullptr;
};

// A hint window of the tests' own class.
class TRecordingHintWindow : public THintWindow {
public:
    using THintWindow::THintWindow;
    // Records each hint text before the usual display, so tests can check what was shown after
    // OnShowHint had its say.
    void ActivateHint(TRect rect, const std::string& hint) override {
        Shown.push_back(hint);
        THintWindow::ActivateHint(rect, hint);
    }
    // Static and shared by every instance, so a test must clear it before counting.
    static inline std::vector<std::string> Shown;
};

TEST_F(Interaction, AHintShowsAfterThePointerRestsAndHidesWhenItMovesAway) {
    TPanel* panel = AddPanel("Panel", Rect(10, 10, 110, 60));
    panel->SetHint("Board|The development board");
    panel->SetShowHint(true);
    TPanel* quiet = AddPanel("Quiet", Rect(200, 10, 300, 60));
    Form->Show();
    Pump();
    User.MoveTo(panel->ClientToScreen(Point(20, 20)));
    // Ten milliseconds short of the hint pause, no hint may be showing yet; the next 10 ms reach
    // the pause and show it.
    Advance(Application().GetHintPause() - 10);
    EXPECT_TRUE(!Application().GetHintWindow() || !Application().GetHintWindow()->IsHintShowing());
    Advance(10);
    THintWindow* hint = Application().GetHintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsHintShowing());
    // Only the text before the '|' in the hint string becomes the caption.
    EXPECT_EQ(hint->GetCaption(), "Board");
    // Moving onto a control without a hint hides the current hint at once, with no wait.
    User.MoveTo(quiet->ClientToScreen(Point(20, 20)));
    EXPECT_FALSE(hint->IsHintShowing());
    // A key press hides a hint at once.
    User.MoveTo(panel->ClientToScreen(Point(20, 20)));
    Advance(Application().GetHintPause());
    EXPECT_TRUE(Application().GetHintWindow()->IsHintShowing());
    User.Key(os::VK_SHIFT);
    Application().ProcessMessages();
    EXPECT_FALSE(Application().GetHintWindow()->IsHintShowing());
}

TEST_F(Interaction, TheHintCanBeChangedOrRefusedAndItsWindowClassReplaced) {
    TPanel* panel = AddPanel("Panel", Rect(10, 10, 110, 60));
    panel->SetHint("Short");
    panel->SetShowHint(true);
    Application().SetHintWindowClass(HintWindowClassOf<TRecordingHintWindow>());
    // Bracketing the text changes what is shown; canShow is left true only when the hint belongs
    // to a control.
    Application().OnShowHint = [](std::string& text, bool& canShow, THintInfo& info) {
        text = "[" + text + "]";
        canShow = info.HintControl != nullptr;
    };
    Form->Show();
    Pump();
    // Cleared after the form has shown, so only hints raised by the pointer rest below are
    // counted.
    TRecordingHintWindow::Shown.clear();
    User.MoveTo(panel->ClientToScreen(Point(20, 20)));
    Advance(Application().GetHintPause());
    EXPECT_EQ(TRecordingHintWindow::Shown, std::vector<std::string>{"[Short]"});
    EXPECT_NE(dynamic_cast<TRecordingHintWindow*>(Application().GetHintWindow()), nullptr);
}

// A panel that takes what is dropped on it when the source is named "Source".
class TDropPanel : public TPanel {
public:
    TDropPanel(TComponent* owner, TLog* log) : TPanel(owner), Log(log) {}
    // Accepts only controls named "Source"; enter and leave are logged with the client position,
    // moves are not, so the log stays the same however many move events arrive.
    void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override {
        auto* control = dynamic_cast<TControl*>(source);
        accept = control && control->GetName() == "Source";
        // Indexed by the drag state's numeric value, so the entries follow the order enter, leave,
        // move.
        static const char* kStates[] = {"enter", "leave", "move"};
        if (state != TDragState::dsDragMove)
            Log->Add(GetName() + " " + kStates[static_cast<int>(state)] + " " + std::to_string(x) + "," +
                     std::to_string(y));
    }
    // Logs the source's name and where, in this panel's client coordinates, it was dropped.
    void DragDrop(TObject* source, int x, int y) override {
        Log->Add(GetName() + " drop of " + dynamic_cast<TControl*>(source)->GetName() + " at " + std::to_string(x) +
                 "," + std::to_string(y));
    }
    TLog* Log;
};

TEST_F(Interaction, AnAutomaticDragDropsOnAControlThatAcceptsIt) {
    TPanel* source = AddPanel("Source", Rect(10, 10, 60, 60));
    source->SetDragMode(TDragMode::dmAutomatic);
    source->OnEndDrag = [this](TObject*, TObject* target, int x, int y) {
        Log.Add("end on " + (target ? dynamic_cast<TControl*>(target)->GetName() : std::string("nothing")) + " " +
                std::to_string(x) + "," + std::to_string(y));
    };
    auto* target = Create<TDropPanel>(Form, &Log);
    target->SetName("Target");
    target->SetParent(Form);
    target->SetBounds(200, 10, 100, 100);
    Form->Show();
    Pump();
    // dmAutomatic starts the drag from the press itself; the path ends at client point (30,40) of
    // the target.
    User.Drag(source->ClientToScreen(Point(5, 5)), target->ClientToScreen(Point(30, 40)));
    // The target sees leave before drop at the same point, and OnEndDrag runs last, reporting the
    // target and that same client point.
    const std::vector<std::string> expected = {"Target enter 30,40", "Target leave 30,40",
                                               "Target drop of Source at 30,40", "end on Target 30,40"};
    EXPECT_EQ(Log.Lines, expected);
    EXPECT_FALSE(source->Dragging());
}

TEST_F(Interaction, EscapeCancelsADragAndNothingIsDropped) {
    TPanel* source = AddPanel("Source", Rect(10, 10, 60, 60));
    source->OnEndDrag = [this](TObject*, TObject* target, int, int) { Log.Add(target ? "dropped" : "cancelled"); };
    auto* target = Create<TDropPanel>(Form, &Log);
    target->SetName("Target");
    target->SetParent(Form);
    target->SetBounds(200, 10, 100, 100);
    Form->Show();
    Pump();
    User.MoveTo(source->ClientToScreen(Point(5, 5)));
    // false means the drag waits until the pointer has moved the threshold of 5 pixels from the
    // press.
    source->BeginDrag(false, 5);
    // Two pixels is under the threshold, so no drag event has been logged yet.
    User.MoveTo(source->ClientToScreen(Point(7, 7))); // below the threshold: no drag yet
    EXPECT_TRUE(Log.Lines.empty());
    User.MoveTo(target->ClientToScreen(Point(10, 10)));
    // Escape cancels, so OnEndDrag gets a null target and the drop panel's DragDrop never runs.
    User.Key(os::VK_ESCAPE);
    EXPECT_EQ(Log.Lines.back(), "cancelled");
    EXPECT_FALSE(source->Dragging());
}

TEST_F(Interaction, AScrollBoxShowsBarsForContentLargerThanItselfAndScrollsIt) {
    auto* box = Create<TScrollBox>(Form);
    box->SetParent(Form);
    box->SetBorderStyle(TBorderStyle::bsNone);
    box->SetBounds(0, 0, 200, 150);
    TPanel* near = AddPanel("Near", Rect(10, 10, 60, 40), box);
    near->SetTabStop(true);
    TPanel* far = AddPanel("Far", Rect(10, 300, 60, 340), box);
    Form->Show();
    Pump();
    // Far reaches y 340 inside a 150-high box, which needs a vertical bar; both panels end at x
    // 60, well inside 200, so no horizontal bar.
    EXPECT_TRUE(box->GetVertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(box->GetHorzScrollBar()->IsScrollBarVisible());
    // The range is the bottom of the lowest child, 340.
    EXPECT_EQ(box->GetVertScrollBar()->GetRange(), 340);
    EXPECT_EQ(box->GetClientWidth(), 200 - box->GetVertScrollBar()->GetThickness());
    box->GetVertScrollBar()->SetPosition(100);
    // Scrolling to 100 moves each child up by 100: Far's top 300 becomes 200.
    EXPECT_EQ(far->GetTop(), 200);
    // The wheel (at the focused control, which passes it on) scrolls by lines of the increment;
    // the position stays within the range.
    near->SetFocus();
    // Ten wheel notches downwards ask for more than is left, so the position stops at range minus
    // client height: 340 - 150 = 190.
    User.Wheel(box->ClientToScreen(Point(20, 20)), -os::WHEEL_DELTA * 10);
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), 340 - 150);
    // A click on the lower arrow scrolls one increment up from the top.
    box->GetVertScrollBar()->SetPosition(0);
    os::RECT window;
    os::GetWindowRect(box->GetHandle(), &window);
    // With no horizontal bar, 5 pixels in from the box's bottom-right corner is the vertical bar's
    // lower arrow.
    User.Click(Point(window.right - 5, window.bottom - 5));
    EXPECT_EQ(box->GetVertScrollBar()->GetPosition(), box->GetVertScrollBar()->GetIncrement());
    // Focusing a control out of view brings it in.
    far->SetTabStop(true);
    // The focused control is scrolled so that all of it lies inside the client area.
    far->SetFocus();
    EXPECT_GE(far->GetTop(), 0);
    EXPECT_LE(far->GetTop() + far->GetHeight(), box->GetClientHeight());
}

// A window printed into another surface shows its scroll boxes' bars as the screen does.
TEST_F(Interaction, PrintingAWindowPrintsItsScrollBoxesBars) {
    // Far reaches x 260 and y 340 in a 200 x 150 box, so both bars show.
    auto* box = Create<TScrollBox>(Form);
    box->SetParent(Form);
    box->SetBorderStyle(TBorderStyle::bsNone);
    box->SetBounds(10, 10, 200, 150);
    AddPanel("Far", Rect(10, 300, 260, 340), box);
    Form->Show();
    Pump();
    ASSERT_TRUE(box->GetVertScrollBar()->IsScrollBarVisible());
    ASSERT_TRUE(box->GetHorzScrollBar()->IsScrollBarVisible());
    os::RECT form;
    os::GetWindowRect(Form->GetHandle(), &form);
    TBitmap printed;
    printed.SetPixelFormat(TPixelFormat::pf32bit);
    printed.SetSize(form.right - form.left, form.bottom - form.top);
    // A fuchsia background makes any pixel the print leaves untouched differ from the screen.
    printed.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    printed.GetCanvas()->FillRect(Rect(0, 0, printed.GetWidth(), printed.GetHeight()));
    ASSERT_TRUE(os::PrintWindow(Form->GetHandle(), printed.GetCanvas()->GetHandle(), 0));
    os::RECT bar;
    os::GetWindowRect(box->GetHandle(), &bar);
    const int thickness = box->GetVertScrollBar()->GetThickness();
    // Along the vertical bar (arrows and track) and along the horizontal one.
    std::vector<TPoint> points;
    // Samples every 7 pixels down the middle of the vertical bar and across the middle of the
    // horizontal one, stopping one bar thickness short of the end so the corner square where they
    // meet is not sampled.
    for (int y = bar.top + 2; y < bar.bottom - thickness; y += 7)
        points.push_back(Point(bar.right - thickness / 2, y));
    for (int x = bar.left + 2; x < bar.right - thickness; x += 7)
        points.push_back(Point(x, bar.bottom - thickness / 2));
    for (const TPoint& p : points)
        EXPECT_EQ(printed.GetCanvas()->GetPixel(p.x - form.left, p.y - form.top), static_cast<TColor>(ScreenPixel(p.x, p.y)))
            << p.x << "," << p.y;
}

TEST_F(Interaction, ImagesSizeThemselvesToTheirPictureAndDrawItPlaced) {
    auto* image = Create<TImage>(Form);
    image->SetParent(Form);
    image->SetBounds(10, 10, 50, 50);
    TBitmap* bitmap = image->GetPicture()->GetBitmap();
    bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    bitmap->SetSize(10, 10);
    bitmap->GetCanvas()->GetBrush()->SetColor(clRed);
    bitmap->GetCanvas()->FillRect(Rect(0, 0, 10, 10));
    // One lime pixel at the bottom-left gives the transparency test its colour.
    bitmap->GetCanvas()->SetPixel(0, 9, clLime);
    image->SetCenter(true);
    Form->SetColor(clWhite);
    Form->Show();
    Pump();
    // Centred in 50 x 50, the 10 x 10 picture covers client (20,20) to (30,30), so (25,25) is red
    // and (5,5) shows the white form.
    EXPECT_EQ(ClientPixel(image, 25, 25), ostest::kRed);
    EXPECT_EQ(ClientPixel(image, 5, 5), ostest::kWhite);
    image->SetTransparent(true);
    Pump();
    // Client (20,29) is the picture's bottom-left pixel (0,9); its lime colour becomes
    // transparent, so the form's white shows through.
    EXPECT_EQ(ClientPixel(image, 20, 29), ostest::kWhite) << "the bottom-left colour is transparent";
    image->SetStretch(true);
    Pump();
    // Stretched, the picture fills the whole 50 x 50 control, so (45,5) is red.
    EXPECT_EQ(ClientPixel(image, 45, 5), ostest::kRed);
    image->SetAutoSize(true);
    // AutoSize sets the control to the picture's size, 10 pixels wide.
    EXPECT_EQ(image->GetWidth(), 10);
    // Drawing on an icon picture is refused.
    image->GetPicture()->GetIcon();
    EXPECT_THROW(image->GetImageCanvas(), EInvalidOperation);
}

TEST_F(Interaction, AFormPlacedInAForeignWindowIsItsChild) {
    // A popup window that no form owns, placed at (50,50) with size 400 x 300, serves as the host.
    os::HWND host = Make(os::WS_POPUP | os::WS_VISIBLE, os::RECT{50, 50, 450, 350});
    auto* hosted = Create<TForm>(&Application());
    hosted->SetBorderStyle(TBorderStyle::bsNone);
    hosted->SetParentWindow(host);
    hosted->SetBounds(0, 0, 400, 300);
    hosted->Show();
    Pump();
    ASSERT_TRUE(hosted->HandleAllocated());
    EXPECT_EQ(os::GetParent(hosted->GetHandle()), host);
    // Placed into a foreign window, the form's window takes the child style and the host as its
    // parent.
    EXPECT_TRUE(os::GetWindowLongPtr(hosted->GetHandle(), os::GWL_STYLE) & os::WS_CHILD);
    // Taking the window away keeps the form, which makes a new one later.
    hosted->UpdateRecreatingFlag(true);
    hosted->DestroyHandle();
    hosted->UpdateRecreatingFlag(false);
    EXPECT_FALSE(hosted->HandleAllocated());
    EXPECT_TRUE(hosted->GetVisible());
    // The form is detached from the host before the host window is destroyed.
    hosted->SetParentWindow(nullptr);
    os::DestroyWindow(host);
}

TEST_F(Interaction, RecreatingAWindowKeepsTheControlsState) {
    auto* edit = Create<TEdit>(Form);
    edit->SetParent(Form);
    Form->Show();
    Pump();
    edit->SetText("kept");
    edit->SetFocus();
    const os::HWND before = edit->GetHandle();
    // A new window replaces the old one, yet the text and the focus carry over to it.
    edit->RecreateWnd();
    EXPECT_NE(edit->GetHandle(), before);
    EXPECT_EQ(edit->GetText(), "kept");
    EXPECT_TRUE(edit->Focused());
}

} // namespace
