// A sample form as the plug-in builds its own: panels, labels, speed buttons, a popup menu and a
// modal dialog, worked by a user at the screen and checked through screenshots and the events
// it recorded.
#include "common/VclTestSupport.h"

#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

// The settings dialog the sample form opens.
class TSettingsDialog : public TForm {
public:
    // Dialog: a label whose &P focuses the edit, OK as the default button with mrOk and Cancel as
    // the cancel button with mrCancel. OnShow and OnClose log, the close line carrying the numeric
    // modal result, which the test expects to be 1 for OK.
    TSettingsDialog(TComponent* owner, TLog* log) : TForm(owner), Log(log) {
        SetCaption("Settings");
        SetBorderStyle(TBorderStyle::bsDialog);
        SetPosition(TPosition::poOwnerFormCenter);
        SetClientSize(220, 90);
        auto* label = Create<TLabel>(this);
        label->SetParent(this);
        label->SetCaption("&Poll interval");
        label->SetBounds(10, 12, 0, 0);
        Interval = Create<TEdit>(this);
        Interval->SetParent(this);
        Interval->SetBounds(120, 8, 90, 21);
        // SetFocusControl ties the label's accelerator to Interval, so Alt+P moves the focus into
        // the edit.
        label->SetFocusControl(Interval);
        Ok = AddButton("OK", mrOk, 30);
        Ok->SetDefault(true);
        AddButton("Cancel", mrCancel, 120)->SetCancel(true);
        OnShow = [this](TObject*) { Log->Add("dialog shown"); };
        OnClose = [this](TObject*, TCloseAction&) { Log->Add("dialog closed with " + std::to_string(GetModalResult())); };
    }
    // AddButton: a child button on the row at y 55 with the given modal result; a click on it sets
    // the form's modal result and so ends ShowModal.
    TButton* AddButton(const std::string& caption, int result, int left) {
        auto* button = Create<TButton>(this);
        button->SetParent(this);
        button->SetCaption(caption);
        button->SetModalResult(result);
        button->SetBounds(left, 55, 80, 25);
        return button;
    }
    TLog* Log;
    TEdit* Interval;
    TButton* Ok;
};

class TSampleForm : public TForm {
public:
    // Form: a top panel with the Live toggle and the Set button, and a white client body holding
    // the status label and a popup menu whose Scan item logs and sets the status.
    TSampleForm(TComponent* owner, TLog* log) : TForm(owner), Log(log) {
        SetCaption("Devices");
        SetBounds(60, 40, 360, 260);
        // A negative height is the character height in pixels; OpenSettings copies this font into
        // the dialog.
        GetFont()->SetHeight(-13);
        Top = Create<TPanel>(this);
        Top->SetParent(this);
        Top->SetAlign(alTop);
        Top->SetHeight(34);
        Top->SetCaption("");
        Live = AddSpeedButton("Live", 4);
        // GroupIndex 1 with AllowAllUp makes Live a toggle that a click puts down and the next
        // click lets up.
        Live->SetGroupIndex(1);
        Live->SetAllowAllUp(true);
        Settings = AddSpeedButton("Set", 60);
        Settings->OnClick = [this](TObject*) { OpenSettings(); };
        Body = Create<TPanel>(this);
        Body->SetParent(this);
        Body->SetAlign(alClient);
        Body->SetBevelOuter(TBevelCut::bvLowered);
        Body->SetCaption("");
        Body->SetColor(clWhite);
        // Owned by the form but parented to Body, so it draws on the white panel.
        Status = Create<TLabel>(this);
        Status->SetParent(Body);
        Status->SetBounds(10, 10, 0, 0);
        Status->SetCaption("No hardware");
        Menu = Create<TPopupMenu>(this);
        auto* scan = Create<TMenuItem>(this);
        scan->SetCaption("&Scan");
        scan->OnClick = [this](TObject*) {
            Log->Add("scan");
            Status->SetCaption("Scanning");
        };
        Menu->GetItems()->Add(scan);
        Body->SetPopupMenu(Menu);
        // GetDown already holds the new state when OnClick runs, so the first click logs "live
        // on".
        Live->OnClick = [this](TObject*) { Log->Add(Live->GetDown() ? "live on" : "live off"); };
    }
    TSpeedButton* AddSpeedButton(const std::string& caption, int left) {
        auto* button = Create<TSpeedButton>(this);
        button->SetParent(Top);
        button->SetCaption(caption);
        button->SetBounds(left, 4, 52, 26);
        return button;
    }
    // ShowModal runs its own loop until OK or Cancel; only OK copies the edit's text into Status.
    // TOwned frees the dialog at the end of the scope, after the text was read.
    void OpenSettings() {
        TOwned<TSettingsDialog> dialog(new TSettingsDialog(nullptr, Log));
        dialog->GetFont()->Assign(GetFont());
        const int result = dialog->ShowModal();
        if (result == mrOk)
            Status->SetCaption("Poll every " + dialog->Interval->GetText() + " s");
    }
    TLog* Log;
    TPanel* Top;
    TPanel* Body;
    TLabel* Status;
    TSpeedButton* Live;
    TSpeedButton* Settings;
    TPopupMenu* Menu;
};

class SampleForm : public VclTest {
protected:
    ~SampleForm() override { DestroyToolkitGlobals(); }
    TLog Log;
};

// The steps share one form, so each starts from the state the one before left, checked by a
// screenshot or the status.
TEST_F(SampleForm, AUserWorksTheFormItsMenuAndItsDialog) {
    auto* form = Create<TSampleForm>(&Application(), &Log);
    form->Show();
    Pump();
    ExpectLooksLike(form->GetHandle(), "sample_start.png");

    // The live button stays down until clicked again.
    User.Click(form->Live->ClientToScreen(Point(10, 10)));
    EXPECT_TRUE(form->Live->GetDown());
    ExpectLooksLike(form->GetHandle(), "sample_live.png");

    // The body's menu: right click, choose with the mouse.
    User.WhenIdle([&] {
        // Read inside the menu's loop while its window exists; 10,10 inside it is the first and
        // only item, Scan.
        os::RECT menu;
        os::GetWindowRect(form->Menu->GetMenuWindow(), &menu);
        User.QueueClick(Point(menu.left + 10, menu.top + 10));
    });
    User.Click(form->Body->ClientToScreen(Point(100, 100)), nullptr, os::input::EButton::Right);
    Pump();
    EXPECT_EQ(form->Status->GetCaption(), "Scanning");

    // The settings dialog: the label's accelerator focuses the edit, Enter takes OK.
    User.WhenIdle([&] {
        // This callback runs inside ShowModal, so the active form is the dialog.
        TCustomForm* dialog = Screen().GetActiveCustomForm();
        ExpectLooksLike(dialog->GetHandle(), "sample_dialog.png");
        // Alt+P focuses Interval by the label's accelerator, "10" is typed into it, and Enter
        // presses the default OK, so the status reads "Poll every 10 s".
        User.QueueKey('P', {os::VK_MENU});
        User.QueueType("10");
        User.QueueKey(os::VK_RETURN);
    });
    User.Click(form->Settings->ClientToScreen(Point(10, 10)));
    Pump();
    EXPECT_EQ(form->Status->GetCaption(), "Poll every 10 s");
    EXPECT_FALSE(User.RanDry());
    ExpectLooksLike(form->GetHandle(), "sample_end.png");
    // The log order follows the steps: the toggle, the menu's Scan, then the dialog's show and its
    // close with mrOk.
    const std::vector<std::string> expected = {"live on", "scan", "dialog shown", "dialog closed with 1"};
    EXPECT_EQ(Log.Lines, expected);
}

} // namespace
