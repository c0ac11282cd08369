// Controls on a form: windows made when shown, alignment and anchors, the shared settings from the
// parent, mouse events and the pointer coming and going, painting of graphic children.
#include "common/VclTestSupport.h"

#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/TypInfo.h"

namespace {

using namespace vcl;
using vcltest::TLog;
using vcltest::VclTest;

class Controls : public VclTest {
protected:
    // Borderless, so the client area is the full width by height, which the exact rectangles in
    // the tests below assume.
    TForm* MakeForm(int width = 300, int height = 200) {
        auto* form = Create<TForm>(&Application());
        form->SetBorderStyle(TBorderStyle::bsNone);
        form->SetBounds(100, 100, width, height);
        return form;
    }
};

TEST_F(Controls, ShowingAFormMakesTheWindowsOfItsTree) {
    TForm* form = MakeForm();
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    auto* inner = Create<TPanel>(form);
    inner->SetParent(panel);
    // Windows are made lazily: nothing in the tree has a handle before the form is shown.
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_FALSE(inner->HandleAllocated());
    form->Show();
    ASSERT_TRUE(form->HandleAllocated());
    ASSERT_TRUE(inner->HandleAllocated());
    EXPECT_TRUE(inner->GetShowing());
    // The child's system window is parented to the panel's window, following the control tree.
    EXPECT_EQ(os::GetParent(inner->GetHandle()), panel->GetHandle());
    EXPECT_TRUE(os::IsWindowVisible(inner->GetHandle()));
    // FindControl maps a window handle back to the control that owns it.
    EXPECT_EQ(TWinControl::FindControl(panel->GetHandle()), panel);
    // Hiding the parent hides the tree; removing a windowed control destroys its window.
    panel->SetVisible(false);
    EXPECT_FALSE(os::IsWindowVisible(inner->GetHandle()));
    // Taking away the parent destroys the windowed control's handle, while the control object
    // itself lives on until Free.
    inner->SetParent(nullptr);
    EXPECT_FALSE(inner->HandleAllocated());
    inner->Free();
}

TEST_F(Controls, AlignedChildrenShareTheClientAreaInOrder) {
    TForm* form = MakeForm(300, 200);
    auto make = [&](TAlign align, int size) {
        auto* panel = Create<TPanel>(form);
        panel->SetBounds(0, 0, size, size);
        panel->SetAlign(align);
        panel->SetParent(form);
        return panel;
    };
    // Trace for 300 by 200: top takes y 0 to 30, bottom takes 200 - 20 = 180 to 200, left takes x
    // 0 to 40 between 30 and 180, and client fills the rest; the given sizes count only along the
    // aligned side.
    TPanel* top = make(alTop, 30);
    TPanel* bottom = make(alBottom, 20);
    TPanel* left = make(alLeft, 40);
    // The 10 by 10 size is ignored, because alClient stretches to whatever room is left.
    TPanel* client = make(alClient, 10);
    form->Show();
    EXPECT_EQ(top->GetBoundsRect(), Rect(0, 0, 300, 30));
    EXPECT_EQ(bottom->GetBoundsRect(), Rect(0, 180, 300, 200));
    EXPECT_EQ(left->GetBoundsRect(), Rect(0, 30, 40, 180));
    EXPECT_EQ(client->GetBoundsRect(), Rect(40, 30, 300, 180));
    form->SetBounds(100, 100, 400, 300);
    // After resizing to 400 by 300, client reaches x 400 and y 300 - 20 = 280.
    EXPECT_EQ(client->GetBoundsRect(), Rect(40, 30, 400, 280));
    // A hidden aligned control gives up its room.
    top->SetVisible(false);
    // With top hidden, left begins at y 0 and still stops at 280, above bottom.
    EXPECT_EQ(left->GetBoundsRect(), Rect(0, 0, 40, 280));
}

TEST_F(Controls, AnchorsKeepDistancesToTheParentEdges) {
    TForm* form = MakeForm(300, 200);
    auto* stretched = Create<TPanel>(form);
    stretched->SetParent(form);
    auto* pinned = Create<TPanel>(form);
    pinned->SetParent(form);
    form->Show();
    // Bounds are set after Show, so the anchors record distances to the 300 by 200 client area
    // shown at that time.
    stretched->SetBounds(10, 10, 100, 50);
    stretched->SetAnchors({akLeft, akTop, akRight});
    pinned->SetBounds(250, 150, 40, 40);
    pinned->SetAnchors({akRight, akBottom});
    form->SetBounds(100, 100, 400, 260);
    // The form grows by 100 in width and 60 in height: stretched keeps its left and top and moves
    // its right from 110 to 210, while pinned moves from 250,150 to 350,210 and keeps its 40 by 40
    // size.
    EXPECT_EQ(stretched->GetBoundsRect(), Rect(10, 10, 210, 60));
    EXPECT_EQ(pinned->GetBoundsRect(), Rect(350, 210, 390, 250));
}

TEST_F(Controls, FontAndColourComeFromTheParentUntilSetOwnOnes) {
    TForm* form = MakeForm();
    form->GetFont()->SetName("Tahoma");
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    auto* label = Create<TLabel>(form);
    label->SetParent(panel);
    // The font reaches the label through the panel, which also takes its font from the form.
    EXPECT_EQ(label->GetFont()->GetName(), "Tahoma");
    form->GetFont()->SetSize(12);
    EXPECT_EQ(label->GetFont()->GetSize(), 12);
    EXPECT_TRUE(label->GetParentFont());
    // Setting any font value on the label clears ParentFont, so the form's next change to 14 does
    // not reach it.
    label->GetFont()->SetSize(9);
    EXPECT_FALSE(label->GetParentFont());
    form->GetFont()->SetSize(14);
    EXPECT_EQ(label->GetFont()->GetSize(), 9);
    // Turning ParentFont back on takes the parent's current size of 14 at once.
    label->SetParentFont(true);
    EXPECT_EQ(label->GetFont()->GetSize(), 14);

    // Setting its own colour clears the panel's ParentColor, and a child that follows its parent
    // then takes the panel's red.
    panel->SetColor(clRed);
    EXPECT_FALSE(panel->GetParentColor());
    label->SetParentColor(true);
    EXPECT_EQ(label->GetColor(), clRed);
}

// A graphic control that records its messages.
class TProbe : public TGraphicControl {
public:
    // The log is only pointed to and must outlive the probe.
    TProbe(TComponent* owner, TLog* log) : TGraphicControl(owner), Log(log) {}
    TLog* Log;
    // Colour Paint fills the whole client rectangle with; the pixel tests below look for it.
    TColor Fill = clLime;

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(Fill);
        GetCanvas()->FillRect(GetClientRect());
    }
    // Each message handler calls the base handler first and then logs, so the log shows what
    // reached the control.
    void CMMouseEnter(TMessage& message) override {
        TGraphicControl::CMMouseEnter(message);
        Log->Add(GetName() + " enter");
    }
    void CMMouseLeave(TMessage& message) override {
        TGraphicControl::CMMouseLeave(message);
        Log->Add(GetName() + " leave");
    }
    void CMEnabledChanged(TMessage& message) override {
        TGraphicControl::CMEnabledChanged(message);
        Log->Add(GetName() + " enabled " + (GetEnabled() ? "on" : "off"));
    }
    void CMTextChanged(TMessage& message) override {
        TGraphicControl::CMTextChanged(message);
        Log->Add(GetName() + " text " + GetText());
    }
};

TEST_F(Controls, GraphicControlsArePaintedByTheirParentAndGetTheMouse) {
    TLog log;
    TForm* form = MakeForm(200, 100);
    form->SetColor(clWhite);
    auto* probe = Create<TProbe>(form, &log);
    probe->SetName("Probe");
    probe->SetBounds(20, 20, 40, 30);
    probe->SetParent(form);
    probe->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
        log.Add("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    probe->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        log.Add("up " + std::to_string(x) + "," + std::to_string(y));
    };
    probe->OnClick = [&](TObject*) { log.Add("click"); };
    probe->OnDblClick = [&](TObject*) { log.Add("double"); };
    form->Show();
    Pump();
    // Client point 25,25 lies inside the probe's 20..60 by 20..50 rectangle, so the form paints
    // the probe's colour there; 10,10 lies outside and shows the form's white.
    EXPECT_EQ(ClientPixel(form, 25, 25), ostest::kGreen);
    EXPECT_EQ(ClientPixel(form, 10, 10), ostest::kWhite);

    log.Clear();
    User.Click(probe->ClientToScreen(Point(5, 6)));
    User.MoveTo(form->ClientToScreen(Point(150, 80)));
    // Expected order: the pointer enters, the press is logged with button 0 at client point 5,6,
    // the click fires before the release, and moving out to 150,80 logs the leave.
    const std::vector<std::string> expected = {"Probe enter", "down 0 5,6", "click", "up 5,6", "Probe leave"};
    EXPECT_EQ(log.Lines, expected);

    // A release outside the control is no click, the press captured the mouse meanwhile.
    log.Clear();
    // The press starts inside the probe and the release happens outside it, so no click may be
    // logged.
    User.MoveTo(probe->ClientToScreen(Point(5, 5)));
    User.Press();
    User.MoveTo(form->ClientToScreen(Point(150, 80)));
    User.Release();
    EXPECT_EQ(std::count(log.Lines.begin(), log.Lines.end(), "click"), 0);

    log.Clear();
    User.DoubleClick(probe->ClientToScreen(Point(1, 1)));
    // Only the presence of "double" is checked, not the events around it.
    EXPECT_NE(std::find(log.Lines.begin(), log.Lines.end(), "double"), log.Lines.end());
}

TEST_F(Controls, SettingsAnnounceTheirChanges) {
    TLog log;
    TForm* form = MakeForm();
    auto* probe = Create<TProbe>(form, &log);
    probe->SetName("P");
    probe->SetParent(form);
    log.Clear();
    // Each setting is made twice with the same value, and the expected log holds one entry each,
    // so an unchanged value sends no message.
    probe->SetEnabled(false);
    probe->SetEnabled(false);
    probe->SetCaption("Hello");
    probe->SetCaption("Hello");
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"P enabled off", "P text Hello"}));
}

TEST_F(Controls, RenamingAControlWhoseCaptionIsItsNameRenamesTheCaption) {
    TForm* form = MakeForm();
    auto* panel = Create<TPanel>(form);
    // While the caption equals the name, renaming carries the caption along; after an explicit
    // other caption it stays.
    panel->SetName("Panel1");
    EXPECT_EQ(panel->GetCaption(), "Panel1");
    panel->SetName("Status");
    EXPECT_EQ(panel->GetCaption(), "Status");
    panel->SetCaption("Other");
    panel->SetName("Status2");
    EXPECT_EQ(panel->GetCaption(), "Other");
}

TEST_F(Controls, PerformGoesThroughAReplacedWindowProc) {
    TForm* form = MakeForm();
    auto* panel = Create<TPanel>(form);
    std::vector<os::UINT> seen;
    // The replacement chains to the saved procedure and must be put back before seen goes out of
    // scope, because it captures seen by reference.
    auto previous = panel->WindowProc;
    panel->WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        previous(m);
    };
    panel->SetCaption("x");
    EXPECT_NE(std::find(seen.begin(), seen.end(), CM_TEXTCHANGED), seen.end());
    // Perform also goes through WindowProc, and a panel answers the hit test with the client area.
    EXPECT_EQ(panel->Perform(CM_HITTEST, 0, 0), os::HTCLIENT);
    panel->WindowProc = previous;
}

TEST_F(Controls, MarginsPaddingAndCustomAlignmentPlaceAlignedChildren) {
    TForm* form = MakeForm(300, 200);
    // Padding takes left, top, right, bottom as 5, 6, 7, 8, as the expected rectangles show.
    form->GetPadding()->SetBounds(5, 6, 7, 8);
    auto* top = Create<TPanel>(form);
    top->SetHeight(30);
    top->SetAlign(alTop);
    top->SetAlignWithMargins(true);
    top->GetMargins()->SetBounds(2, 3, 4, 5);
    top->SetParent(form);
    auto* client = Create<TPanel>(form);
    client->SetAlign(alClient);
    client->SetParent(form);
    // Custom aligned children: ordered by tag and laid in a row from the right.
    std::vector<std::string> order;
    // Custom-aligned children are ordered by ascending tag.
    form->OnAlignInsertBefore = [](TWinControl*, TControl* c1, TControl* c2) { return c1->GetTag() < c2->GetTag(); };
    form->OnAlignPosition = [&](TWinControl*, TControl* control, int& left, int& top, int&, int&, TRect& rect,
                                const TAlignInfo& info) {
        order.push_back(control->GetName());
        EXPECT_EQ((*info.AlignList)[static_cast<size_t>(info.ControlIndex)], control);
        EXPECT_EQ(info.Align, alCustom);
        // rect.right is 300 - 7 = 293 inside the padding, so index 0 lands at 283 and index 1 at
        // 273, a row from the right.
        left = rect.right - 10 * (info.ControlIndex + 1);
        top = rect.top;
    };
    // Children are created with tags 2 then 1, so the order Custom1, Custom2 can only come from
    // the comparison.
    for (int tag : {2, 1}) {
        auto* custom = Create<TPanel>(form);
        custom->SetName("Custom" + std::to_string(tag));
        custom->SetTag(tag);
        custom->SetBounds(0, 0, 10, 10);
        custom->SetAlign(alCustom);
        custom->SetParent(form);
    }
    form->Show();
    // The padding is kept free inside the form, the margins around the top panel.
    EXPECT_EQ(top->GetBoundsRect(), Rect(5 + 2, 6 + 3, 300 - 7 - 4, 6 + 3 + 30));
    // client starts after top's bottom margin, 39 + 5 = 44, and ends at the bottom padding, 200 -
    // 8 = 192.
    EXPECT_EQ(client->GetBoundsRect(), Rect(5, 6 + 3 + 30 + 5, 300 - 7, 200 - 8));
    // Show already ran the position callback, so the list is emptied before Realign runs it again.
    order.clear();
    form->Realign();
    ASSERT_EQ(order, (std::vector<std::string>{"Custom1", "Custom2"}));
    EXPECT_EQ(dynamic_cast<TControl*>(form->FindComponent("Custom1"))->GetLeft(), 300 - 7 - 10);
    EXPECT_EQ(dynamic_cast<TControl*>(form->FindComponent("Custom2"))->GetLeft(), 300 - 7 - 20);

    // Changing margins or padding realigns at once; without AlignWithMargins the margins do nothing.
    top->GetMargins()->SetTop(0);
    // With a zero top margin, top sits right on the padding at 6.
    EXPECT_EQ(top->GetTop(), 6);
    form->GetPadding()->SetLeft(0);
    EXPECT_EQ(client->GetLeft(), 0);
    top->SetAlignWithMargins(false);
    // Now that the left padding is 0 and the margins are off, top spans 0 to 293 and 6 to 36, and
    // client starts at 36.
    EXPECT_EQ(top->GetBoundsRect(), Rect(0, 6, 300 - 7, 6 + 30));
    EXPECT_EQ(client->GetTop(), 36);
}

TEST_F(Controls, ControlsPublishTheirPlaceNameHelpAndMargins) {
    TForm* form = MakeForm();
    auto* panel = Create<TPanel>(form);
    panel->SetParent(form);
    // Properties are set by name through type information; the lookup of "width" below shows that
    // names match regardless of case.
    SetStrProp(panel, "Name", "Status");
    SetOrdProp(panel, "Tag", 7);
    SetOrdProp(panel, "Left", 12);
    SetOrdProp(panel, "Width", 80);
    EXPECT_EQ(panel->GetName(), "Status");
    EXPECT_EQ(panel->GetTag(), 7);
    EXPECT_EQ(panel->GetBoundsRect().left, 12);
    EXPECT_EQ(GetOrdProp(panel, "width"), 80);
    auto* margins = dynamic_cast<TMargins*>(GetObjectProp(panel, "Margins"));
    ASSERT_NE(margins, nullptr);
    // A panel's right margin starts at 3.
    EXPECT_EQ(GetOrdProp(margins, "Right"), 3);
    TMargins other(nullptr, 1);
    // Setting the object property gives the panel's margins the right value of the other object,
    // 1.
    SetObjectProp(panel, "Margins", &other);
    EXPECT_EQ(panel->GetMargins()->GetRight(), 1);
    // Each property is listed once, also where a derived class publishes it again.
    std::vector<std::string> names;
    // The list is searched by name for one entry of each property, even where a derived class
    // publishes it again.
    for (const TPropInfo* prop : GetPropList(panel))
        names.push_back(prop->Name);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Hint"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Caption"), 1);

    // Setting a help keyword or context picks the kind of help topic, except while reading.
    SetStrProp(panel, "HelpKeyword", "devices");
    EXPECT_EQ(panel->GetHelpType(), THelpType::htKeyword);
    // Setting a help context switches the help type to context and leaves the keyword set before.
    SetOrdProp(panel, "HelpContext", 40);
    EXPECT_EQ(GetOrdProp(panel, "HelpType"), static_cast<int64_t>(THelpType::htContext));
    EXPECT_EQ(panel->GetHelpKeyword(), "devices");
}

TEST_F(Controls, AClickOnAnInactiveFormAsksTheControlsWhetherToActivate) {
    TLog log;
    TForm* active = MakeForm(100, 100);
    TForm* other = MakeForm(200, 100);
    // Placed from x 250, so the other form does not overlap the active one at 100..200.
    other->SetLeft(250);
    auto* panel = Create<TPanel>(other);
    panel->SetBounds(0, 0, 200, 100);
    panel->SetParent(other);
    auto* probe = Create<TProbe>(other, &log);
    probe->SetBounds(10, 10, 20, 20);
    probe->SetParent(panel);
    TMouseActivate panelAnswer = TMouseActivate::maDefault, probeAnswer = TMouseActivate::maDefault;
    panel->OnMouseActivate = [&](TObject*, TMouseButton button, TShiftState, int x, int y, int hitTest,
                                 TMouseActivate& answer) {
        log.Add("panel " + std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                std::to_string(hitTest));
        answer = panelAnswer;
    };
    probe->SetName("Probe"); // its log shows the pointer coming and going too
    probe->OnMouseActivate = [&](TObject*, TMouseButton, TShiftState, int x, int y, int, TMouseActivate& answer) {
        log.Add("probe " + std::to_string(x) + "," + std::to_string(y));
        answer = probeAnswer;
    };
    panel->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log.Add("panel down"); };
    other->Show();
    // Shown last, so this form is the active window when the clicks start.
    active->Show();
    ASSERT_EQ(os::GetActiveWindow(), active->GetHandle());
    log.Clear();

    // Not activating, the click still goes through.
    panelAnswer = TMouseActivate::maNoActivate;
    User.Click(panel->ClientToScreen(Point(50, 40)));
    // The panel is asked with button 0, client point 50,40 and hit-test code 1; with maNoActivate
    // the press still reaches OnMouseDown and the active window stays the same.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"panel 0 50,40 1", "panel down"}));
    EXPECT_EQ(os::GetActiveWindow(), active->GetHandle());

    // Eaten: neither activation nor the press.
    log.Clear();
    panelAnswer = TMouseActivate::maNoActivateAndEat;
    // The right button is logged as 1, and maNoActivateAndEat also swallows the press, so "panel
    // down" is missing.
    User.Click(panel->ClientToScreen(Point(50, 40)), nullptr, os::input::EButton::Right);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"panel 1 50,40 1"}));
    EXPECT_EQ(os::GetActiveWindow(), active->GetHandle());

    // The graphic control under the pointer answers before its parent.
    log.Clear();
    probeAnswer = TMouseActivate::maActivate;
    User.Click(probe->ClientToScreen(Point(3, 4)));
    // Only the probe is asked, after its enter entry, because its answer settles the question;
    // maActivate makes the other form active.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Probe enter", "probe 3,4"}));
    EXPECT_EQ(os::GetActiveWindow(), other->GetHandle());
}

} // namespace
