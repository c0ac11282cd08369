// Forms: focus and tab order with their enter and exit events, keys of the dialog (Tab, Enter,
// Escape, accelerators), key preview, modal showing, closing and deferred release, the screen's
// forms and active control, the application's exception handling, idle work and main-window hooks.
#include "common/VclTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

#include "os/MessageBox.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

// Fixture for the form tests: forms are owned by the application, and every button logs its enter,
// exit and click events to Log, so a test can compare the whole sequence of events.
class Forms : public VclTest {
protected:
    // The forms go while the log their handlers write to is still there.
    ~Forms() override { DestroyToolkitGlobals(); }

    // Forms get the application as owner, so tests leave freeing them to the fixture's teardown.
    TForm* MakeForm(int width = 300, int height = 200) {
        auto* form = Create<TForm>(&Application());
        form->SetBounds(100, 100, width, height);
        return form;
    }

    TButton* AddButton(TWinControl* parent, const std::string& name, int top) {
        // A button on a panel is owned by the panel's owner, the form; only a parent without an
        // owner owns the button itself.
        auto* button = Create<TButton>(parent->GetOwner() ? parent->GetOwner() : parent);
        button->SetName(name);
        button->SetParent(parent);
        button->SetBounds(10, top, 75, 25);
        // The handlers capture the fixture and the button, so each logs the button's name at the
        // time of the event; a test can replace any of them afterwards.
        button->OnEnter = [this, button](TObject*) { Log.Add("enter " + button->GetName()); };
        button->OnExit = [this, button](TObject*) { Log.Add("exit " + button->GetName()); };
        button->OnClick = [this, button](TObject*) { Log.Add("click " + button->GetName()); };
        return button;
    }

    // All the handlers write here; tests Clear it to start a fresh sequence.
    TLog Log;
};

TEST_F(Forms, TabMovesTheFocusInTabOrderThroughNestedContainers) {
    TForm* form = MakeForm();
    TButton* a = AddButton(form, "A", 10);
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    panel->SetBounds(100, 10, 150, 100);
    TButton* b = AddButton(panel, "B", 10);
    TButton* c = AddButton(panel, "C", 40);
    TButton* d = AddButton(form, "D", 140);
    form->Show();
    Pump();
    EXPECT_EQ(form->GetActiveControl(), a); // the first tab stop is active when the form activates
    EXPECT_TRUE(a->Focused());
    // Clearing drops the events of the showing, so the expected list starts with the first Tab.
    Log.Clear();
    // The panel's children come between A and D in the order, so Tab goes from A on the form into
    // the panel's B.
    User.Key(os::VK_TAB);
    EXPECT_TRUE(b->Focused());
    User.Key(os::VK_TAB);
    User.Key(os::VK_TAB);
    EXPECT_TRUE(d->Focused());
    User.Key(os::VK_TAB); // round to the first
    EXPECT_TRUE(a->Focused());
    // Shift+Tab walks the order backwards, so from A it wraps to the last stop, D.
    User.Key(os::VK_TAB, {os::VK_SHIFT});
    EXPECT_TRUE(d->Focused());
    const std::vector<std::string> expected = {"exit A", "enter B", "exit B", "enter C", "exit C",
                                               "enter D", "exit D", "enter A", "exit A", "enter D"};
    EXPECT_EQ(Log.Lines, expected);
    EXPECT_EQ(Screen().GetActiveControl(), d);
    EXPECT_EQ(Screen().GetActiveForm(), form);

    // A new tab order, and controls that cannot take the focus, change the way round.
    d->SetTabOrder(0);
    c->SetEnabled(false);
    std::vector<TWinControl*> order;
    form->GetTabOrderList(order);
    EXPECT_EQ(order.front(), d);
    // The form's order is now D, A, then the panel with B and C; from D, Tab goes to A, then B,
    // and with C disabled the next stop wraps round to D.
    User.Key(os::VK_TAB);
    EXPECT_TRUE(a->Focused());
    User.Key(os::VK_TAB);
    User.Key(os::VK_TAB);
    EXPECT_TRUE(d->Focused()) << "C was skipped";
}

TEST_F(Forms, AFocusHandlerThatMovesTheFocusOnWins) {
    TForm* form = MakeForm();
    TButton* a = AddButton(form, "A", 10);
    TButton* b = AddButton(form, "B", 40);
    TButton* c = AddButton(form, "C", 70);
    // B's enter handler sends the focus on, so the Tab from A that reaches B ends on C, and the
    // form's active control follows that last move.
    b->OnEnter = [&](TObject*) { c->SetFocus(); };
    form->Show();
    Pump();
    a->SetFocus();
    User.Key(os::VK_TAB);
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(form->GetActiveControl(), c);
}

TEST_F(Forms, FocusingADisabledControlIsRefused) {
    TForm* form = MakeForm();
    TButton* a = AddButton(form, "A", 10);
    a->SetEnabled(false);
    form->Show();
    try {
        // SetActiveControl refuses a control that cannot take the focus and throws
        // EInvalidOperation instead.
        form->SetActiveControl(a);
        FAIL() << "a disabled control took the focus";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message, "Cannot focus a disabled or invisible window");
    }
}

TEST_F(Forms, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
    TForm* form = MakeForm();
    TButton* ok = AddButton(form, "Ok", 10);
    TButton* cancel = AddButton(form, "Cancel", 40);
    TButton* other = AddButton(form, "Other", 70);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    form->Show();
    Pump();
    // With Other focused, Enter clicks Other itself rather than the default Ok.
    other->SetFocus();
    Log.Clear();
    User.Key(os::VK_RETURN); // the focused button takes Enter
    // Escape clicks the cancel button even though the focus is on Other.
    User.Key(os::VK_ESCAPE);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click Other", "click Cancel"}));
    // With the focus away from any button, Enter goes to the default one.
    auto* edit = Create<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(100, 10, 100, 21);
    // The edit is no button, so Enter falls to the default Ok, which GetActive then reports as
    // active.
    edit->SetFocus();
    Log.Clear();
    User.Key(os::VK_RETURN);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click Ok"}));
    EXPECT_TRUE(ok->GetActive());
}

TEST_F(Forms, AcceleratorsClickButtonsAndLabelsMoveTheFocus) {
    TForm* form = MakeForm();
    // The ampersand marks A as the accelerator of Apply, as it marks N for the label below.
    AddButton(form, "Apply", 10)->SetCaption("&Apply");
    auto* edit = Create<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(100, 60, 100, 21);
    auto* label = Create<TLabel>(form);
    label->SetParent(form);
    label->SetCaption("&Name:");
    label->SetFocusControl(edit);
    TButton* start = AddButton(form, "Start", 100);
    form->Show();
    Pump();
    start->SetFocus();
    Log.Clear();
    // Alt+A clicks the button whose caption carries &A; Alt+N goes to the label, which passes the
    // focus to its FocusControl, the edit.
    User.Key('A', {os::VK_MENU});
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"click Apply"}));
    User.Key('N', {os::VK_MENU});
    EXPECT_TRUE(edit->Focused());
}

TEST_F(Forms, KeyPreviewLetsTheFormSeeKeysFirst) {
    TForm* form = MakeForm();
    auto* edit = Create<TEdit>(form);
    edit->SetParent(form);
    // With key preview the form's OnKeyDown runs before the focused edit's, and a key the form
    // sets to 0 goes no further.
    form->SetKeyPreview(true);
    form->OnKeyDown = [&](TObject*, os::WORD& key, TShiftState) {
        Log.Add("form " + std::to_string(key));
        if (key == os::VK_F2)
            key = 0;
    };
    edit->OnKeyDown = [&](TObject*, os::WORD& key, TShiftState) { Log.Add("edit " + std::to_string(key)); };
    form->Show();
    Pump();
    edit->SetFocus();
    // F3 is logged by the form and then by the edit; the form zeroes F2, so the edit never logs
    // it.
    User.Key(os::VK_F3);
    User.Key(os::VK_F2);
    EXPECT_EQ(Log.Lines, (std::vector<std::string>{"form 114", "edit 114", "form 113"}));
}

TEST_F(Forms, TypingGoesIntoTheFocusedEdit) {
    TForm* form = MakeForm();
    auto* edit = Create<TEdit>(form);
    edit->SetParent(form);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    form->Show();
    Pump();
    edit->SetFocus();
    User.Type("Board 1");
    EXPECT_EQ(edit->GetText(), "Board 1");
    // After "Board 1", Backspace removes the 1, then Home and Delete remove the B, leaving "oard
    // ".
    User.Key(os::VK_BACK);
    User.Key(os::VK_HOME);
    User.Key(os::VK_DELETE);
    EXPECT_EQ(edit->GetText(), "oard ");
    // Shift+End from the start selects the whole text, so typing x replaces it all.
    User.Key(os::VK_END, {os::VK_SHIFT});
    User.Type("x");
    EXPECT_EQ(edit->GetText(), "x");
    // Seven typed characters and two deletions make at least nine changes; replacing the selection
    // may add more, so the count is checked as a lower bound.
    EXPECT_GE(changes, 9);
}

TEST_F(Forms, ShowModalRunsItsOwnLoopUntilAButtonGivesTheResult) {
    TForm* main = MakeForm();
    main->Show();
    Pump();
    auto dialog = CreateOwned<TForm>();
    dialog->SetBounds(150, 150, 200, 120);
    // poScreenCenter places the dialog when it shows; with the 1024-pixel screen the idle check
    // expects, the 200-wide dialog lands at x 412.
    dialog->SetPosition(TPosition::poScreenCenter);
    TButton* ok = AddButton(dialog.get(), "OkButton", 10);
    ok->SetModalResult(mrOk);
    dialog->OnShow = [&](TObject*) { Log.Add("show"); };
    dialog->OnActivate = [&](TObject*) { Log.Add("activate"); };
    dialog->OnHide = [&](TObject*) { Log.Add("hide"); };
    dialog->OnClose = [&](TObject*, TCloseAction&) { Log.Add("close"); };
    bool mainEnabledMeanwhile = true;
    // Runs once the modal loop goes idle: it records whether the main form is disabled and queues
    // a click on Ok, whose modal result ends the loop.
    User.WhenIdle([&] {
        mainEnabledMeanwhile = os::IsWindowEnabled(main->GetHandle()) != 0;
        EXPECT_EQ(dialog->GetLeft(), (1024 - 200) / 2) << "centred on the screen";
        User.QueueClick(ok->ClientToScreen(Point(5, 5)));
    });
    // ShowModal returns the modal result the click set; afterwards the main form is enabled again
    // and the dialog is hidden.
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_FALSE(User.RanDry());
    EXPECT_FALSE(mainEnabledMeanwhile);
    EXPECT_TRUE(os::IsWindowEnabled(main->GetHandle()));
    EXPECT_FALSE(dialog->GetVisible());
    // OnShow comes before the button's enter and the activation; closing runs OnClose before
    // OnHide.
    const std::vector<std::string> expected = {"show", "enter OkButton", "activate", "click OkButton", "close", "hide"};
    EXPECT_EQ(Log.Lines, expected);
    // A visible form cannot be made modal.
    EXPECT_THROW(main->ShowModal(), EInvalidOperation);
}

TEST_F(Forms, ClosingAModalFormCancelsUnlessTheFormRefuses) {
    auto dialog = CreateOwned<TForm>();
    int asked = 0;
    // The first query answers no (asked 1) and the second yes (asked 2), so the first posted
    // WM_CLOSE is refused and the second closes the dialog.
    dialog->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    User.WhenIdle([&] { os::PostMessage(dialog->GetHandle(), os::WM_CLOSE, 0, 0); });
    User.WhenIdle([&] { os::PostMessage(dialog->GetHandle(), os::WM_CLOSE, 0, 0); });
    // Closed without any button's modal result, the dialog reports mrCancel.
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(asked, 2);
}

TEST_F(Forms, ReleaseFreesTheFormAfterTheCurrentMessage) {
    TForm* form = MakeForm();
    auto* watcher = Create<TComponent>(&Application());
    bool freed = false;
    form->OnDestroy = [&](TObject*) { freed = true; };
    form->FreeNotification(watcher);
    form->Show();
    Pump();
    TButton* button = AddButton(form, "Done", 10);
    // Release inside the click does not free the form at once: the handler still sees freed as
    // false and logs "still there", and the form is gone once the click has been handled.
    button->OnClick = [&](TObject*) {
        form->Release();
        Log.Add(freed ? "freed at once" : "still there");
    };
    User.Click(button->ClientToScreen(Point(3, 3)));
    EXPECT_TRUE(freed);
    EXPECT_NE(std::find(Log.Lines.begin(), Log.Lines.end(), "still there"), Log.Lines.end());
    // The released form was the only form this test made, so the count drops to 0.
    EXPECT_EQ(Screen().GetFormCount(), 0);
}

TEST_F(Forms, CloseWithCaFreeReleasesAndCaNoneKeepsTheForm) {
    TForm* form = MakeForm();
    bool freed = false;
    form->OnDestroy = [&](TObject*) { freed = true; };
    TCloseAction action = TCloseAction::caNone;
    // OnClose takes the action from the local, so each Close below uses whatever the test set
    // last.
    form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
    form->Show();
    Pump();
    // caNone keeps the form showing even after the queue is pumped.
    form->Close();
    Pump();
    EXPECT_TRUE(form->GetVisible());
    action = TCloseAction::caHide;
    // caHide hides at once, without a pump.
    form->Close();
    EXPECT_FALSE(form->GetVisible());
    action = TCloseAction::caFree;
    // caFree does not destroy the form during Close; it goes when the pump handles the deferred
    // release.
    form->Close();
    EXPECT_FALSE(freed);
    Pump();
    EXPECT_TRUE(freed);
}

TEST_F(Forms, ActivationMovesBetweenFormsWithTheirEvents) {
    TForm* first = MakeForm();
    first->SetName("First");
    TForm* second = MakeForm();
    second->SetName("Second");
    // Second starts at 500, beyond First's span of 100 to 400, so a click at First's client point
    // 150,150 can only hit First.
    second->SetLeft(500);
    for (TForm* form : {first, second}) {
        // Each form gets a button named after it, so the log shows the focus arriving on the first
        // activation.
        AddButton(form, form->GetName() + "Button", 10);
        form->OnActivate = [this, form](TObject*) { Log.Add("activate " + form->GetName()); };
        form->OnDeactivate = [this, form](TObject*) { Log.Add("deactivate " + form->GetName()); };
    }
    first->Show();
    Pump();
    second->Show();
    Pump();
    // Showing Second deactivated First, and this click deactivates Second and activates First
    // again.
    User.Click(first->ClientToScreen(Point(150, 150)));
    EXPECT_EQ(Screen().GetActiveForm(), first);
    // The other form's focused control stays its own: leaving a form is no exit of its controls.
    const std::vector<std::string> expected = {"activate First",    "enter FirstButton", "deactivate First",
                                               "activate Second",   "enter SecondButton", "deactivate Second",
                                               "activate First"};
    EXPECT_EQ(Log.Lines, expected);
    EXPECT_EQ(Screen().GetForm(0), first) << "the active form comes first";
}

TEST_F(Forms, ClientSizeIsKeptWithTheFrameAdded) {
    TForm* form = MakeForm();
    // The dialog border style keeps the caption but drops the sizing frame and the minimise box;
    // the client size set before showing survives the frame being added.
    form->SetBorderStyle(TBorderStyle::bsDialog);
    form->SetClientSize(200, 100);
    EXPECT_EQ(form->GetClientWidth(), 200);
    EXPECT_EQ(form->GetClientHeight(), 100);
    form->Show();
    EXPECT_EQ(form->GetClientWidth(), 200);
    EXPECT_EQ(form->GetClientHeight(), 100);
    const os::LONG_PTR style = os::GetWindowLongPtr(form->GetHandle(), os::GWL_STYLE);
    EXPECT_TRUE(style & os::WS_CAPTION);
    EXPECT_FALSE(style & os::WS_THICKFRAME);
    EXPECT_FALSE(style & os::WS_MINIMIZEBOX);
}

TEST_F(Forms, ExceptionsOfEventHandlersGoToOnException) {
    TForm* form = MakeForm();
    TButton* button = AddButton(form, "Boom", 10);
    button->OnClick = [](TObject*) { throw rtl::Exception("Broken handler"); };
    std::string reported;
    TObject* reporter = nullptr;
    // OnException gets the button as sender and the exception's what() text.
    Application().OnException = [&](TObject* sender, const std::exception& e) {
        reporter = sender;
        reported = e.what();
    };
    form->Show();
    Pump();
    User.Click(button->ClientToScreen(Point(3, 3)));
    EXPECT_EQ(reported, "Broken handler");
    EXPECT_EQ(reporter, button);
    // Without a handler the message is shown in a box with the application's title.
    Application().OnException = nullptr;
    Application().SetTitle("Gorvik");
    // The scripted provider answers the box with IDOK; the box log then holds one box, whose text
    // is the message with a full stop added and whose caption is the application's title.
    os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDOK, false}}));
    User.Click(button->ClientToScreen(Point(3, 3)));
    const auto boxes = os::GetMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Broken handler.");
    EXPECT_EQ(boxes[0].Caption, "Gorvik");
    os::SetMessageBoxProvider(nullptr);
}

TEST_F(Forms, IdleWorkRunsOnIdleAndTheHint) {
    TForm* form = MakeForm();
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    // The text after the bar is the long hint, which is what GetHint gives inside OnHint.
    panel->SetHint("Short|The long hint");
    form->Show();
    Pump();
    int idle = 0;
    // The handler counts its calls and sets done; the single Idle(false) is expected to call it
    // once.
    Application().OnIdle = [&](TObject*, bool& done) {
        ++idle;
        done = true;
    };
    std::vector<std::string> hints;
    Application().OnHint = [&](TObject*) { hints.push_back(Application().GetHint()); };
    // Moving over the panel makes its hint the application's hint, announced through OnHint by the
    // time Idle returns.
    User.MoveTo(panel->ClientToScreen(Point(5, 5)));
    Application().Idle(false);
    EXPECT_EQ(idle, 1);
    EXPECT_EQ(hints, std::vector<std::string>{"The long hint"});
}

TEST_F(Forms, TerminateEndsTheLoop) {
    TForm* form = MakeForm();
    Application().SetMainForm(form);
    // Closing the main form from idle time ends Run, which leaves the application marked
    // terminated.
    User.WhenIdle([&] { form->Close(); });
    Application().Run();
    EXPECT_TRUE(Application().GetTerminated());
}

} // namespace

namespace {

using namespace vcl;

// Fixture for the toolkit's hooks; its destructor clears each hook before the globals go, since
// the hooks' lambdas capture locals of the finished test.
class FormHooks : public vcltest::VclTest {
protected:
    ~FormHooks() override {
        SetFormShowingHook({});
        SetControlInsertHook({});
        SetComponentInsertHook({});
        DestroyToolkitGlobals();
    }
};

TEST_F(FormHooks, AShowingHookCanShowFormsItsOwnWay) {
    std::vector<std::string> seen;
    // The hook sees each show and hide; returning false leaves the work to the toolkit, and true
    // means the hook has done it.
    SetFormShowingHook([&](TCustomForm* form, bool showing) {
        seen.push_back(form->ClassName() + (showing ? " shows" : " hides"));
        if (!showing || form->GetName() != "Own")
            return false;
        // Shown where the hook wants it, without the toolkit's placement.
        form->SetFormState(form->GetFormState() + TFormState{fsShowing});
        // fsShowing is set only while DoShow and the window move run; DoShow fires OnShow, and
        // SetWindowPos shows the window at 7,9 without resizing it.
        form->DoShow();
        os::SetWindowPos(form->GetHandle(), nullptr, 7, 9, 0, 0, os::SWP_NOSIZE | os::SWP_SHOWWINDOW);
        form->SetFormState(form->GetFormState() - TFormState{fsShowing});
        return true;
    });
    auto* own = Create<TForm>(&Application());
    own->SetName("Own");
    own->SetPosition(TPosition::poScreenCenter);
    bool shown = false;
    own->OnShow = [&](TObject*) { shown = true; };
    own->Show();
    EXPECT_TRUE(shown);
    // Left is 7 rather than the centred place poScreenCenter would give, because the hook's
    // placement took over from the toolkit's.
    EXPECT_EQ(own->GetLeft(), 7);
    EXPECT_TRUE(os::IsWindowVisible(own->GetHandle()));
    // Hide reaches the hook too, which returns false for it, so the toolkit hides the window.
    own->Hide();
    EXPECT_FALSE(os::IsWindowVisible(own->GetHandle()));
    EXPECT_EQ(seen, (std::vector<std::string>{"TForm shows", "TForm hides"}));
}

TEST_F(FormHooks, InsertionHooksSeeEveryControlAndComponent) {
    std::vector<std::string> controls;
    std::vector<std::string> components;
    SetControlInsertHook([&](TWinControl* parent, TControl* control) {
        controls.push_back(control->ClassName() + " into " + parent->ClassName());
    });
    SetComponentInsertHook([&](TComponent* owner, TComponent* component) {
        components.push_back(component->ClassName() + " owned by " + owner->ClassName());
    });
    auto* form = Create<TForm>(&Application());
    auto* label = Create<TLabel>(nullptr); // the form takes it over below
    // Inserting the label into the form reaches the component hook, and setting its parent reaches
    // the control hook, one entry each.
    form->InsertComponent(label);
    label->SetParent(form);
    EXPECT_EQ(controls, std::vector<std::string>{"TLabel into TForm"});
    EXPECT_EQ(components, std::vector<std::string>{"TLabel owned by TForm"});
}

} // namespace

namespace {

using namespace vcl;

class MainWindowHooks : public vcltest::VclTest {};

// Hooks run in the order they were added; the first to return true stops the rest, and its Result
// becomes what SendMessage returns.
TEST_F(MainWindowHooks, HooksSeeTheApplicationsMessagesInOrderUntilOneHandlesThem) {
    vcltest::TLog log;
    const THookId first = Application().HookMainWindow([&](TMessage& m) {
        log.Add("first " + std::to_string(m.Msg));
        return false;
    });
    const THookId second = Application().HookMainWindow([&](TMessage& m) {
        log.Add("second " + std::to_string(m.Msg));
        m.Result = 42;
        return m.Msg == os::WM_USER;
    });
    const THookId third = Application().HookMainWindow([&](TMessage& m) {
        log.Add("third " + std::to_string(m.Msg));
        return false;
    });
    ASSERT_NE(Application().GetHandle(), nullptr) << "hooking makes the application's window";
    const std::string user = std::to_string(os::WM_USER);
    const std::string next = std::to_string(os::WM_USER + 1);
    // For WM_USER the second hook returns true with Result 42, so the third never sees it; for
    // WM_USER + 1 it returns false and all three run.
    EXPECT_EQ(os::SendMessage(Application().GetHandle(), os::WM_USER, 0, 0), 42);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"first " + user, "second " + user}));
    log.Clear();
    os::SendMessage(Application().GetHandle(), os::WM_USER + 1, 0, 0);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"first " + next, "second " + next, "third " + next}));

    log.Clear();
    // Unhooking by id removes only that hook; the other two keep their order, and a second unhook
    // of the same id does nothing.
    Application().UnhookMainWindow(second);
    Application().UnhookMainWindow(second); // unknown now: nothing
    os::SendMessage(Application().GetHandle(), os::WM_USER, 0, 0);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"first " + user, "third " + user}));
    EXPECT_TRUE(Application().IsMainWindowHooked(first));
    EXPECT_FALSE(Application().IsMainWindowHooked(second));
    // The test removes its remaining hooks so the application keeps none of these lambdas.
    Application().UnhookMainWindow(first);
    Application().UnhookMainWindow(third);
}

TEST_F(MainWindowHooks, AHookMayUnhookItselfAndTheNextWhileItRuns) {
    int ran = 0;
    THookId self = 0, next = 0;
    // The first hook removes itself and the next one before the next is reached, so ran ends at 1:
    // the first runs once and the second never.
    self = Application().HookMainWindow([&](TMessage&) {
        ++ran;
        Application().UnhookMainWindow(self);
        Application().UnhookMainWindow(next);
        return false;
    });
    next = Application().HookMainWindow([&](TMessage&) {
        ran += 100;
        return false;
    });
    os::SendMessage(Application().GetHandle(), os::WM_USER, 0, 0);
    // This second send finds no hooks left, so ran does not change.
    os::SendMessage(Application().GetHandle(), os::WM_USER, 0, 0);
    EXPECT_EQ(ran, 1);
}

TEST_F(MainWindowHooks, SwitchingToAnotherApplicationReachesTheHooks) {
    TForm* form = Create<TForm>(&Application());
    form->SetBounds(10, 10, 100, 80);
    form->Show();
    Pump();
    int deactivations = 0;
    // Counts only WM_ACTIVATEAPP with WParam 0, which is the application being deactivated.
    const THookId id = Application().HookMainWindow([&](TMessage& m) {
        deactivations += m.Msg == os::WM_ACTIVATEAPP && m.WParam == 0;
        return false;
    });
    os::input::DeactivateApplication();
    Pump();
    EXPECT_EQ(deactivations, 1);
    Application().UnhookMainWindow(id);
}

TEST_F(MainWindowHooks, AWindowHandedInIsSubclassedOnlyWhileHooked) {
    // A window made outside the toolkit becomes the application's handle; hooking replaces its
    // window procedure and unhooking restores the one saved in own.
    const os::HWND host = Make(os::WS_POPUP, os::RECT{0, 0, 10, 10});
    const auto own = os::GetWindowLongPtr(host, os::GWLP_WNDPROC);
    Application().SetHandle(host);
    bool handled = true;
    const THookId id = Application().HookMainWindow([&](TMessage& m) { return m.Msg == os::WM_USER && handled; });
    EXPECT_NE(os::GetWindowLongPtr(host, os::GWLP_WNDPROC), own);
    // The seen list is cleared so Count sees only the two sends below.
    ostest::gSeen.clear();
    os::SendMessage(host, os::WM_USER, 0, 0);
    EXPECT_EQ(Count(host, os::WM_USER), 0) << "a handled message never reaches the window";
    handled = false;
    os::SendMessage(host, os::WM_USER, 0, 0);
    EXPECT_EQ(Count(host, os::WM_USER), 1) << "the rest go on to the window's own procedure";
    Application().UnhookMainWindow(id);
    EXPECT_EQ(os::GetWindowLongPtr(host, os::GWLP_WNDPROC), own);
    // The handle is cleared so the application keeps no reference to the test's window.
    Application().SetHandle(nullptr);
}

} // namespace
