// The rest of the toolkit's shared services: actions followed by controls and updated when idle,
// frames inside forms, the screen's monitors and cursor, the application's window, controls read
// like a form resource, double-buffered painting and the drag image.
#include "common/VclTestSupport.h"

#include "vcl/ActnList.h"
#include "vcl/ActnList_Internal.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

class Toolkit : public VclTest {
protected:
    ~Toolkit() override { DestroyToolkitGlobals(); }

    TForm* MakeForm() {
        auto* form = Create<TForm>(&Application());
        form->SetBorderStyle(TBorderStyle::bsNone);
        form->SetBounds(100, 100, 300, 200);
        return form;
    }

    // An action that notes its name in the log when asked for its state.
    TAction* LoggedAction(TComponent* owner, const std::string& name) {
        auto* action = Create<TAction>(owner);
        action->OnUpdate = [this, name](TObject*) { Log.Add(name); };
        return action;
    }

    std::vector<std::string> IdleUpdates() {
        Log.Clear();
        Application().Idle(false);
        return Log.Lines;
    }

    TLog Log;
};

TEST_F(Toolkit, ControlsFollowTheirActionAndClickRunsIt) {
    TForm* form = MakeForm();
    auto* list = Create<TActionList>(form);
    auto* action = Create<TAction>(form);
    action->SetActionList(list);
    action->SetCaption("&Scan");
    action->SetHint("Scan the ports");
    action->OnExecute = [this](TObject*) { Log.Add("execute"); };
    bool available = true;
    action->OnUpdate = [&](TObject*) { action->SetEnabled(available); };
    auto* button = Create<TSpeedButton>(form);
    button->SetParent(form);
    button->SetAction(action);
    EXPECT_EQ(button->GetCaption(), "&Scan");
    EXPECT_EQ(button->GetHint(), "Scan the ports");
    form->Show();
    Pump();
    User.Click(button->ClientToScreen(Point(3, 3)));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"execute"});
    // The idle work asks the actions of visible forms for their state.
    available = false;
    Application().Idle(false);
    EXPECT_FALSE(button->GetEnabled());
    // The list may handle an action's execution itself.
    available = true;
    Application().Idle(false);
    list->OnExecute = [this](TBasicAction*, bool& handled) {
        Log.Add("list");
        handled = true;
    };
    User.Click(button->ClientToScreen(Point(3, 3)));
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"execute", "list"}));
    // A freed action leaves its clients without one.
    action->Free();
    EXPECT_EQ(button->GetAction(), nullptr);
}

// The idle work asks the actions of the controls and menu items of visible forms, each form's in the
// order of its components, depth first, and forgets clients that let go of their action.
TEST_F(Toolkit, IdleUpdatesTheActionsOfVisibleFormsInTheOrderOfTheirComponents) {
    TForm* shown = MakeForm();
    TForm* hidden = MakeForm();
    auto* panel = Create<TPanel>(shown);
    panel->SetParent(shown);
    auto* first = Create<TButton>(shown);
    first->SetParent(shown);
    first->SetAction(LoggedAction(shown, "first"));
    auto* inner = Create<TButton>(panel); // made after `first`, but its owner comes before it
    inner->SetParent(panel);
    inner->SetAction(LoggedAction(shown, "inner"));
    auto* item = Create<TMenuItem>(shown);
    item->SetAction(LoggedAction(shown, "item"));
    auto* elsewhere = Create<TButton>(hidden);
    elsewhere->SetParent(hidden);
    elsewhere->SetAction(LoggedAction(hidden, "hidden"));
    shown->Show();
    Pump();
    using TLines = std::vector<std::string>;
    EXPECT_EQ(IdleUpdates(), (TLines{"inner", "first", "item"}));
    first->SetComponentIndex(0);
    EXPECT_EQ(IdleUpdates(), (TLines{"first", "inner", "item"}));
    inner->SetAction(nullptr);
    EXPECT_EQ(IdleUpdates(), (TLines{"first", "item"}));
    first->Free(); // a stale client would be read after it is freed
    item->GetAction()->Free();
    EXPECT_EQ(IdleUpdates(), TLines{});
    inner->SetAction(LoggedAction(shown, "again"));
    shown->Hide();
    hidden->Show();
    EXPECT_EQ(IdleUpdates(), TLines{"hidden"});
    // An update that frees a client still to come passes it over.
    shown->Show();
    auto* doomed = Create<TButton>(shown);
    doomed->SetAction(LoggedAction(shown, "doomed"));
    inner->GetAction()->OnUpdate = [&](TObject*) {
        Log.Add("again");
        FreeAndNil(doomed);
    };
    const TLines updates = IdleUpdates();
    EXPECT_EQ(std::count(updates.begin(), updates.end(), "again"), 1);
    EXPECT_EQ(std::count(updates.begin(), updates.end(), "doomed"), 0);
    EXPECT_EQ(doomed, nullptr);
}

// The idle work grows with the controls that have an action, not with every control of the form.
TEST_F(Toolkit, ControlsWithoutAnActionCostTheIdleWorkNothing) {
    TForm* form = MakeForm();
    auto* row = Create<TPanel>(form);
    for (int i = 0; i < 2000; ++i)
        Create<TLabel>(i % 2 ? form : static_cast<TComponent*>(row));
    auto* button = Create<TButton>(form);
    button->SetParent(form);
    button->SetAction(LoggedAction(form, "button"));
    form->Show();
    Pump();
    EXPECT_EQ(IdleUpdates(), std::vector<std::string>{"button"});
    EXPECT_EQ(ActionClients().LastLookedAt(), 1u);
}

TEST_F(Toolkit, FramesAreContainersPlacedInForms) {
    TForm* form = MakeForm();
    auto* frame = Create<TFrame>(form);
    frame->SetParent(form);
    frame->SetAlign(alClient);
    auto* label = Create<TLabel>(frame);
    label->SetParent(frame);
    label->SetCaption("Inside");
    form->Show();
    Pump();
    EXPECT_EQ(frame->GetBoundsRect(), Rect(0, 0, 300, 200));
    EXPECT_TRUE(frame->HandleAllocated());
    EXPECT_EQ(GetParentForm(label), form);
}

TEST_F(Toolkit, TheScreenKnowsTheMonitorsAndTheApplicationCursor) {
    ASSERT_TRUE(os::screen::SetMonitors({{os::RECT{0, 0, 800, 600}, os::RECT{0, 0, 800, 570}},
                                         {os::RECT{800, 0, 1600, 900}, os::RECT{800, 0, 1600, 900}}}));
    TScreen& screen = Screen();
    EXPECT_EQ(screen.GetMonitorCount(), 2);
    TMonitor* second = screen.MonitorFromPoint(Point(1000, 100));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetMonitorNum(), 1);
    EXPECT_EQ(second->GetBoundsRect(), Rect(800, 0, 1600, 900));
    EXPECT_TRUE(screen.GetMonitor(0)->GetPrimary());
    EXPECT_EQ(screen.GetMonitor(0)->GetWorkareaRect(), Rect(0, 0, 800, 570));
    EXPECT_EQ(screen.GetDesktopRect(), Rect(0, 0, 1600, 900));
    EXPECT_EQ(screen.GetWidth(), 800);
    screen.SetCursor(crHourGlass);
    EXPECT_EQ(os::GetCursor(), os::LoadCursor(nullptr, os::IDC_WAIT));
    screen.SetCursor(crDefault);
}

TEST_F(Toolkit, FormsBelongToTheApplicationsWindow) {
    const os::HWND host = Make(os::WS_POPUP, os::RECT{0, 0, 10, 10});
    Application().SetHandle(host);
    TForm* form = MakeForm();
    form->Show();
    EXPECT_EQ(os::GetWindow(form->GetHandle(), os::GW_OWNER), host);
    Application().SetHandle(nullptr);
    Application().CreateHandle();
    EXPECT_NE(Application().GetHandle(), nullptr);
    EXPECT_FALSE(os::IsWindowVisible(Application().GetHandle()));
}

TEST_F(Toolkit, ControlsReadLikeAFormResourceAreLoadedOnceTheTreeStands) {
    TForm* form = MakeForm();
    auto* label = Create<TLabel>(form);
    {
        TReader reader(form);
        reader.ReadComponent(form, [&] {
            reader.ReadComponent(label, [&] {
                label->SetParent(form);
                reader.ReadString(label, "Caption", "Read");
                EXPECT_TRUE(label->GetComponentState().Contains(csReading));
            });
        });
    }
    EXPECT_FALSE(label->GetComponentState().Contains(csLoading));
    EXPECT_EQ(label->GetCaption(), "Read");
    EXPECT_EQ(label->GetWidth(), 4 * label->GetCanvas()->TextWidth("R")) << "sized when loaded";
}

// A double-buffered control paints through a picture in memory and shows the same.
class TStriped : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(clRed);
        GetCanvas()->FillRect(Rect(0, 0, GetWidth() / 2, GetHeight()));
    }
};

TEST_F(Toolkit, DoubleBufferedControlsShowWhatTheyPaint) {
    TForm* form = MakeForm();
    auto* striped = Create<TStriped>(form);
    striped->SetParent(form);
    striped->SetBounds(10, 10, 40, 20);
    striped->SetColor(clBlue);
    striped->SetDoubleBuffered(true);
    form->Show();
    Pump();
    EXPECT_EQ(ClientPixel(striped, 5, 5), ostest::kRed);
    EXPECT_EQ(ClientPixel(striped, 35, 5), ostest::kBlue) << "the background erased into the buffer";
}

TEST_F(Toolkit, TheDragImageFollowsThePointerAboveEveryWindow) {
    TForm* form = MakeForm();
    form->SetColor(clWhite);
    form->Show();
    Pump();
    auto images = CreateOwned<TDragImageList>();
    images->SetWidth(8);
    images->SetHeight(8);
    TBitmap picture;
    picture.SetSize(8, 8);
    picture.GetCanvas()->GetBrush()->SetColor(clLime);
    picture.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
    images->Add(&picture, nullptr);
    ASSERT_TRUE(images->SetDragImage(0, 2, 2));
    ASSERT_TRUE(images->BeginDrag(nullptr, 150, 150));
    images->DragMove(160, 170);
    Pump();
    EXPECT_EQ(images->GetImageRect(), Rect(158, 168, 166, 176));
    EXPECT_EQ(ScreenPixel(160, 170), ostest::kGreen);
    images->EndDrag();
    Pump();
    EXPECT_EQ(ScreenPixel(160, 170), ostest::kWhite);
}

} // namespace
