// The list of firmware index locations: block moves up and down with the buttons' states, removal
// of a multiple selection, adding through the input box with exact duplicates refused, the
// defaults, the shortened paths of the cells, and the input box itself.
#include "FPGAPrefsForm_FirmwareUpdatesTest.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "os/Input.h"
#include "os/Windowing.h"
#include "vcl/StdCtrls.h"

#include <cstdlib>

namespace fpgaprefsform_firmwareupdates_test {
namespace {

using gorvik::kDefaultFirmwareProvider;
using gorvik::kFirmwareProviderImage;
using gorvik::TXPBitBtn;

// Fixture for every test here: each test gets its own frame, created fresh with the test and
// released with it, so rows, selection and button states never carry over from one test to the
// next.
class FirmwareProvidersFrame : public FPGAPrefsForm_FirmwareUpdatesTest {
protected:
    FirmwareProvidersFrame() : Frame(vcl::CreateOwned<TFirmwareProvidersFrame>()) {}

    vcl::TOwned<TFirmwareProvidersFrame> Frame;
};

// Four distinct one-letter rows, so every move or removal shows up as a plain reordering of
// letters.
const std::vector<std::string> kFourRows = {"a", "b", "c", "d"};

// Each case starts from the same four rows and compares the three-letter button states before and
// after one click: the first letter is Move Up ("U" or "-"), the second Move Down ("D" or "-"),
// the third Remove ("R" or "-"). Only these positions are asserted.
TEST_F(FirmwareProvidersFrame, SelectedBlocksMoveTogetherAndAStopAtTheEdgeMovesNothing) {
    enum class TMove { Up, Down };
    struct TCase {
        const char* Name;
        std::initializer_list<int> Selected;
        TMove Move;
        std::string StatesBefore;
        std::vector<std::string> Rows;
        std::string StatesAfter;
    };
    // Worked cases: selecting rows 0 and 1 and moving down carries the pair as one block past "c",
    // giving c, a, b, d. Rows 1 and 3 moved up each step over the row above, giving b, a, d, c. If
    // any selected row already sits at the edge it is moving towards, the whole move is refused
    // and the order stays a, b, c, d.
    const TCase cases[] = {
        {"first pair down", {0, 1}, TMove::Down, "-DR", {"c", "a", "b", "d"}, "UDR"},
        {"last pair up", {2, 3}, TMove::Up, "U-R", {"a", "c", "d", "b"}, "UDR"},
        {"middle one up to the top", {1}, TMove::Up, "UDR", {"b", "a", "c", "d"}, "-DR"},
        {"middle one down to the bottom", {2}, TMove::Down, "UDR", {"a", "b", "d", "c"}, "U-R"},
        {"two apart up", {1, 3}, TMove::Up, "U-R", {"b", "a", "d", "c"}, "-DR"},
        {"two apart down", {0, 2}, TMove::Down, "-DR", {"b", "a", "d", "c"}, "U-R"},
        {"up with the first selected", {0, 2}, TMove::Up, "-DR", {"a", "b", "c", "d"}, "-DR"},
        {"down with the last selected", {1, 3}, TMove::Down, "U-R", {"a", "b", "c", "d"}, "U-R"},
        {"up without selection", {}, TMove::Up, "---", {"a", "b", "c", "d"}, "---"},
        {"down without selection", {}, TMove::Down, "---", {"a", "b", "c", "d"}, "---"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows and selection are reset for each case, because the click in the previous case
        // reordered the shared frame.
        FirmwareUpdatesSetRows(*Frame, kFourRows);
        FirmwareUpdatesSelectRows(*Frame, c.Selected);
        // The state is checked before the click as well, so a case fails if a button that should
        // be disabled is wrongly enabled.
        EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), c.StatesBefore);
        (c.Move == TMove::Up ? Frame->Btn_MoveUp : Frame->Btn_MoveDown)->Click();
        EXPECT_EQ(FirmwareUpdatesRows(*Frame), c.Rows);
        // The count only matches if the moved rows keep their selection after the move; for the
        // edge cases nothing moves, so the selection itself must be left alone.
        EXPECT_EQ(Frame->Grid_Providers->GetSelectedCount(), static_cast<int>(c.Selected.size()))
            << "the moved rows stay selected";
        EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), c.StatesAfter);
    }
}

// With no rows there is nothing to select, so both moves are no-ops and all three buttons stay
// off.
TEST_F(FirmwareProvidersFrame, MovesOfAnEmptyOrSingleRowListChangeNothing) {
    Frame->Btn_MoveUp->Click();
    Frame->Btn_MoveDown->Click();
    EXPECT_TRUE(FirmwareUpdatesRows(*Frame).empty());
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "---");
    FirmwareUpdatesSetRows(*Frame, {"only"});
    FirmwareUpdatesSelectRows(*Frame, {0});
    // A single selected row is both first and last, so neither move applies and only Remove is on.
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "--R") << "the one row is both first and last";
}

TEST_F(FirmwareProvidersFrame, RemovingASelectionOfThreeLeavesTheFourthUnselected) {
    FirmwareUpdatesSetRows(*Frame, kFourRows);
    FirmwareUpdatesSelectRows(*Frame, {0, 2, 3});
    // Focus is put on a row that is about to be removed, so the test also covers the grid losing
    // its focused row during removal.
    Frame->Grid_Providers->GetItem(2)->SetFocused(true);
    Frame->Btn_Remove->Click();
    // Rows 0, 2 and 3 go in one click and only "b" survives; it was not selected, so nothing stays
    // selected and every button is off.
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), std::vector<std::string>{"b"});
    EXPECT_EQ(Frame->Grid_Providers->GetSelectedCount(), 0);
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "---");
}

TEST_F(FirmwareProvidersFrame, LocationsComeBackInOrderAndEveryRowShowsTheLocationImage) {
    // The rows include an empty string and a bare letter, so setting and reading rows must keep
    // every entry and its order, without checking or dropping any.
    const std::vector<std::string> rows = {"http://boards.example/index", "", "/srv/firmware/index.xml", "b"};
    FirmwareUpdatesSetRows(*Frame, rows);
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), rows);
    // The grid must draw its icons from the application's main image list, and each node uses the
    // same provider image for both its normal and its selected state.
    EXPECT_EQ(Frame->Grid_Providers->GetImages(), &gorvik::GetMainImageList());
    for (int i = 0; i < Frame->Grid_Providers->GetCount(); ++i) {
        EXPECT_EQ(Frame->Grid_Providers->GetItem(i)->GetImageIndex(), kFirmwareProviderImage) << i;
        EXPECT_EQ(Frame->Grid_Providers->GetItem(i)->GetSelectedIndex(), kFirmwareProviderImage) << i;
    }
    // A second call replaces the rows; it does not append to them.
    FirmwareUpdatesSetRows(*Frame, {"x"});
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), std::vector<std::string>{"x"}) << "the old rows went";
}

TEST_F(FirmwareProvidersFrame, TheDefaultIsTheMakersWebServerAlone) {
    // Rows are filled first so the test shows that the defaults replace the list rather than
    // adding to it.
    FirmwareUpdatesSetRows(*Frame, kFourRows);
    Frame->SetDefaults();
    ASSERT_EQ(FirmwareUpdatesRows(*Frame), std::vector<std::string>{kDefaultFirmwareProvider});
    const std::string address = kDefaultFirmwareProvider;
    ASSERT_EQ(address.rfind("http://", 0), 0u) << address;
    const std::string host = address.substr(7);
    EXPECT_FALSE(host.empty());
    // The default is a bare host: after the scheme there must be something, and it must contain no
    // slash.
    EXPECT_EQ(host.find('/'), std::string::npos) << "a host without a path";
}

TEST_F(FirmwareProvidersFrame, DisablingTheFrameDisablesItsButtonsAndTheGrid) {
    FirmwareUpdatesSetRows(*Frame, kFourRows);
    FirmwareUpdatesSelectRows(*Frame, {1});
    // Disabling the frame must reach each of its four buttons and the grid, and enabling it again
    // must bring all five back. Row 1 is selected first, so the buttons had their own enabled
    // states before the frame was disabled.
    Frame->SetEnabled(false);
    EXPECT_FALSE(Frame->GetEnabled());
    for (vcl::TControl* control : std::initializer_list<vcl::TControl*>{
             Frame->Btn_MoveUp, Frame->Btn_MoveDown, Frame->Btn_Add, Frame->Btn_Remove, Frame->Grid_Providers})
        EXPECT_FALSE(control->GetEnabled()) << control->GetName();
    Frame->SetEnabled(true);
    for (vcl::TControl* control : std::initializer_list<vcl::TControl*>{
             Frame->Btn_MoveUp, Frame->Btn_MoveDown, Frame->Btn_Add, Frame->Btn_Remove, Frame->Grid_Providers})
        EXPECT_TRUE(control->GetEnabled()) << control->GetName();
}

TEST_F(FirmwareProvidersFrame, TheButtonsKeepToTheirSidesAndTheGridFillsTheBorderWhenTheFrameGrows) {
    // The holder is a local form, so it is gone by the end of the test while the frame lives on in
    // the fixture.
    auto holder = vcl::CreateOwned<vcl::TForm>();
    Frame->SetParent(holder.get());
    Frame->SetAlign(vcl::alClient);
    holder->Show(); // controls are aligned once they have windows
    // Three widths show that only the gaps and the grid stretch. At width 400, for example, Remove
    // must start at 325 and the grid must be 398 wide.
    for (int width : {400, 520, 640}) {
        SCOPED_TRACE(width);
        holder->SetClientSize(width, 300);
        EXPECT_EQ(Frame->GetWidth(), width);
        // The command panel keeps a fixed height of 35 at the bottom of the frame, and each button
        // keeps its fixed 75 by 25 size.
        EXPECT_EQ(Frame->Panel_Command->GetHeight(), 35);
        EXPECT_EQ(Frame->Panel_Command->GetTop() + 35, Frame->GetHeight()) << "at the bottom";
        for (TXPBitBtn* button : {Frame->Btn_MoveUp, Frame->Btn_MoveDown, Frame->Btn_Add, Frame->Btn_Remove}) {
            EXPECT_EQ(button->GetWidth(), 75) << button->GetName();
            EXPECT_EQ(button->GetHeight(), 25) << button->GetName();
        }
        EXPECT_EQ(Frame->Btn_MoveUp->GetLeft(), 0);
        EXPECT_LT(Frame->Btn_MoveUp->GetLeft() + 75, Frame->Btn_MoveDown->GetLeft());
        EXPECT_EQ(Frame->Btn_Remove->GetLeft() + 75, width) << "at the right edge";
        EXPECT_LT(Frame->Btn_Add->GetLeft() + 75, Frame->Btn_Remove->GetLeft());
        // Move Up is pinned to the left edge and Remove to the right, and the distance from Add to
        // Remove must equal the distance from Move Up to Move Down, so the two pairs mirror each
        // other.
        EXPECT_EQ(Frame->Btn_Remove->GetLeft() - Frame->Btn_Add->GetLeft(),
                  Frame->Btn_MoveDown->GetLeft() - Frame->Btn_MoveUp->GetLeft())
            << "the pairs are spaced alike";
        // The border panel takes the height left above the command panel, and the grid sits one
        // pixel in on every side. That is why its width and height are both two less than the
        // panel's.
        EXPECT_EQ(Frame->Panel_GridBorder->GetHeight(), Frame->GetHeight() - 35);
        EXPECT_EQ(Frame->Grid_Providers->GetLeft(), 1) << "inside the one-pixel border";
        EXPECT_EQ(Frame->Grid_Providers->GetTop(), 1);
        EXPECT_EQ(Frame->Grid_Providers->GetWidth(), width - 2);
        EXPECT_EQ(Frame->Grid_Providers->GetHeight(), Frame->Panel_GridBorder->GetHeight() - 2);
    }
    // Unparented so the frame, which the fixture still owns, is not left with a parent that is
    // destroyed at the end of this block.
    Frame->SetParent(nullptr);
}

// The draw handler is called directly on an offscreen bitmap. At width 1000 the text must come
// back untouched. At width 150 it must contain "...", keep its "/index.xml" tail, and fit the
// width as measured on the same canvas.
TEST_F(FirmwareProvidersFrame, ACellShowsALongPathShortenedAndKeepsTheLocation) {
    const std::string longPath = "//server/firmware/releases/boards/second-generation/index.xml";
    FirmwareUpdatesSetRows(*Frame, {longPath});
    vcl::TBitmap picture;
    picture.SetSize(400, 40);
    vcl::TFont font;
    struct TCase {
        int Width;
        bool Shortened;
    };
    for (const TCase& c : {TCase{1000, false}, TCase{150, true}}) {
        SCOPED_TRACE(c.Width);
        grid::TdxCellDrawParams params;
        params.Canvas = picture.GetCanvas();
        // The cell starts at x 10 rather than 0, so the handler must use the width of the
        // rectangle and not its right edge.
        params.Rect = vcl::Rect(10, 0, 10 + c.Width, 20);
        params.Node = Frame->Grid_Providers->GetItem(0);
        params.Column = Frame->Col_ProvidersPath;
        params.Text = longPath;
        params.Font = &font;
        Frame->Grid_ProvidersCustomDrawCell(Frame->Grid_Providers, params);
        if (!c.Shortened) {
            EXPECT_EQ(params.Text, longPath);
            continue;
        }
        EXPECT_NE(params.Text.find("..."), std::string::npos) << params.Text;
        EXPECT_TRUE(params.Text.ends_with("/index.xml")) << params.Text;
        EXPECT_LE(picture.GetCanvas()->TextWidth(params.Text), c.Width) << params.Text;
    }
    // Shortening changes only the text drawn; the stored location stays the full path.
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), std::vector<std::string>{longPath});
}

// ---- The frame on the screen -----------------------------------------------------------------------

class FirmwareProvidersOnScreen : public FirmwareProvidersFrame {
protected:
    // The frame is put in a real, visible form at a fixed size, and messages are pumped until
    // idle, so the grid has a window and laid-out cells before any click is simulated.
    FirmwareProvidersOnScreen() : Holder(vcl::CreateOwned<vcl::TForm>()) {
        Holder->SetBounds(40, 40, 420, 260);
        Frame->SetParent(Holder.get());
        Frame->SetAlign(vcl::alClient);
        Holder->Show();
        os::TTestInput::PumpUntilIdle();
    }
    // Holder is a member of this class, so it is destroyed after this body runs; unparenting here
    // keeps the frame, a base-class member, from outliving its parent while still attached.
    ~FirmwareProvidersOnScreen() override { Frame->SetParent(nullptr); }

    // A click in the middle of a row, with the keys held around it.
    void ClickRow(int index, std::initializer_list<int> keys = {}) {
        grid::TdxTreeListNode* node = Frame->Grid_Providers->GetItem(index);
        // Column 0's cell rectangle is taken in grid coordinates, and its centre is clicked on the
        // grid's own window. Keys such as Ctrl are pressed before the click and released after it,
        // so the grid sees them held.
        const vcl::TRect cell = Frame->Grid_Providers->CellRect(node, 0);
        for (int key : keys)
            User.KeyDown(key);
        User.Click(os::POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2},
                   Frame->Grid_Providers->GetHandle());
        for (int key : keys)
            User.KeyUp(key);
        os::TTestInput::PumpUntilIdle();
    }
    void ClickButton(TXPBitBtn* button) {
        // Coordinates are relative to the button's own window, so the centre is half its size:
        // (37, 12) for a 75 by 25 button.
        User.Click(os::POINT{button->GetWidth() / 2, button->GetHeight() / 2}, button->GetHandle());
        os::TTestInput::PumpUntilIdle();
    }

    vcl::TOwned<vcl::TForm> Holder;
};

TEST_F(FirmwareProvidersOnScreen, ThePairTheUserPicksGoesDownPastTheThirdRow) {
    FirmwareUpdatesSetRows(*Frame, kFourRows);
    ClickRow(0);
    // A plain click on row 0 and then a Ctrl-click on row 1 builds a selection of two.
    ClickRow(1, {os::VK_CONTROL});
    ASSERT_EQ(Frame->Grid_Providers->GetSelectedCount(), 2);
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "-DR") << "Move Up is disabled while the first row is selected";
    // Move Up is disabled, so clicking it must leave the order untouched.
    ClickButton(Frame->Btn_MoveUp);
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), kFourRows);
    ClickButton(Frame->Btn_MoveDown);
    // Once the pair has moved off the first row, Move Up becomes available again.
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "UDR");
    // A plain click on the last row replaces the pair with that row alone. Removing it leaves
    // three rows, none selected, and all buttons off.
    ClickRow(3);
    ClickButton(Frame->Btn_Remove);
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "---");
}

TEST_F(FirmwareProvidersOnScreen, TheGridDrawsLongPathsShortenedToItsWidth) {
    const std::string longPath = "//server/firmware/releases/boards/second-generation/and/more/folders/index.xml";
    FirmwareUpdatesSetRows(*Frame, {"http://short.example", longPath});
    std::vector<std::string> drawn;
    // The frame's own handler is kept and called first inside the wrapper, so the recorded texts
    // are exactly what the frame would draw.
    const grid::TdxCustomDrawCellEvent frameDraws = Frame->Grid_Providers->OnCustomDrawCell;
    Frame->Grid_Providers->OnCustomDrawCell = [&](vcl::TObject* sender, grid::TdxCellDrawParams& params) {
        frameDraws(sender, params);
        drawn.push_back(params.Text);
    };
    Frame->Grid_Providers->Repaint();
    // One repaint draws each of the two rows exactly once. The short address comes through
    // unchanged and the long path comes out shortened.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], "http://short.example");
    EXPECT_NE(drawn[1], longPath);
    EXPECT_NE(drawn[1].find("..."), std::string::npos) << drawn[1];
    EXPECT_TRUE(drawn[1].ends_with("/index.xml")) << drawn[1];
    EXPECT_EQ(FirmwareUpdatesRows(*Frame)[1], longPath) << "the location itself is kept";
}

// ---- Adding through the input box ---------------------------------------------------------------

class FirmwareProvidersAdding : public FirmwareProvidersFrame {
protected:
    FirmwareProvidersAdding() {
        // Three scripted OK answers are queued for message boxes, and the log is cleared so each
        // test sees only its own boxes. The destructor removes the script again.
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDOK}, {os::IDOK}, {os::IDOK}}));
        os::ClearMessageBoxLog();
    }
    ~FirmwareProvidersAdding() override { os::SetMessageBoxProvider(nullptr); }

    // Presses Add; the user types the text and ends the box with the key.
    void AddTyping(const std::string& text, int key = os::VK_RETURN) {
        // Btn_Add opens the input box and does not return until it closes. The answer is therefore
        // scheduled before the click and runs once the box is up and idle. It records the box's
        // caption, types the text if any, then presses the key.
        User.WhenIdle([this, text, key] {
            vcl::TCustomForm* box = vcl::Screen().GetActiveCustomForm();
            ASSERT_NE(box, nullptr);
            Asked.push_back(box->GetCaption());
            if (!text.empty())
                User.QueueType(text);
            User.QueueKey(key);
        });
        Frame->Btn_Add->Click();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        // Each entry is stored as "caption: text", so one expected string checks both parts of the
        // box.
        for (const os::TMessageBoxRequest& box : os::GetMessageBoxLog())
            texts.push_back(box.Caption + ": " + box.Text);
        return texts;
    }

    std::vector<std::string> Asked; // captions of the input boxes shown
};

// Duplicates are compared case-sensitively. Changing only the letter case is accepted as a new
// row. The exact string is refused with one information box and the list is unchanged. Empty text
// is accepted as a row. Escape adds nothing and shows no message.
TEST_F(FirmwareProvidersAdding, OnlyAnExactDuplicateIsRefused) {
    struct TCase {
        const char* Name;
        std::string Typed;
        int Key;
        std::vector<std::string> Rows;
        std::vector<std::string> Messages;
    };
    const std::string listed = "http://Boards.example/Index";
    const TCase cases[] = {
        {"another letter case", "http://boards.example/index", os::VK_RETURN,
         {listed, "http://boards.example/index"}, {}},
        {"exact duplicate", listed, os::VK_RETURN, {listed}, {"Information: Provider Already Exists"}},
        {"empty text", "", os::VK_RETURN, {listed, ""}, {}},
        {"cancelled", "http://other.example", os::VK_ESCAPE, {listed}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows, message log and captions are reset for every case, so each Add is judged alone.
        // Asked must hold exactly one caption, since one Add shows one box.
        FirmwareUpdatesSetRows(*Frame, {listed});
        os::ClearMessageBoxLog();
        Asked.clear();
        AddTyping(c.Typed, c.Key);
        EXPECT_EQ(Asked, std::vector<std::string>{"Enter Provider URL"});
        EXPECT_EQ(FirmwareUpdatesRows(*Frame), c.Rows);
        EXPECT_EQ(Messages(), c.Messages);
    }
}

TEST_F(FirmwareProvidersAdding, AnAddedLocationIsTheLastRowAndTheButtonsFollowTheSelection) {
    FirmwareUpdatesSetRows(*Frame, {"a", "b"});
    FirmwareUpdatesSelectRows(*Frame, {0});
    // A new location is appended as the last row. The selection stays on row 0, so only Move Up is
    // off. Selecting the new row turns Move Down off instead.
    AddTyping("c");
    EXPECT_EQ(FirmwareUpdatesRows(*Frame), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "-DR");
    FirmwareUpdatesSelectRows(*Frame, {2});
    EXPECT_EQ(FirmwareUpdatesButtonStates(*Frame), "U-R") << "the new row is the last";
}

// ---- The input box ------------------------------------------------------------------------------------

// The primary monitor, and a larger one left of it where the user works.
const os::RECT kPrimaryMonitor{0, 0, 1024, 768};
// The window below, at x -1200 and y 100 with size 300 by 200, lies wholly inside this monitor.
const os::RECT kWorkMonitor{-1600, -200, 0, 1000};

class FirmwareProvidersInputBox : public FPGAPrefsForm_FirmwareUpdatesTest {
protected:
    FirmwareProvidersInputBox() {
        // Each monitor is given as two identical rectangles.
        os::screen::SetMonitors({{kPrimaryMonitor, kPrimaryMonitor}, {kWorkMonitor, kWorkMonitor}});
        Window = vcl::CreateOwned<vcl::TForm>();
        Window->SetBounds(-1200, 100, 300, 200);
        Window->Show();
        // The window is made active because the box is expected to centre on the monitor of the
        // active window, not on the primary one.
        os::SetActiveWindow(Window->GetHandle());
    }

    // What the box showed while it was up.
    struct TSeen {
        std::string Caption;
        std::string Prompt;
        std::string Text;
        // -1 means the box was never inspected, so a value left unread cannot pass as 0.
        int SelStart = -1;
        int SelLength = -1;
        int MaxLength = -1;
        bool Dialog = false;
        bool OwnedByApplication = false;
        vcl::TRect Bounds;
        int ClientHeight = 0;
        vcl::TRect PromptBounds, EditBounds, OKBounds, CancelBounds;
        bool OKDefault = false, CancelCancels = false;
        int OKResult = 0, CancelResult = 0;
    };
    static vcl::TRect BoundsOf(vcl::TControl* control) {
        return vcl::Rect(control->GetLeft(), control->GetTop(), control->GetLeft() + control->GetWidth(),
                         control->GetTop() + control->GetHeight());
    }
    void LookThenPress(TSeen& seen, const std::string& typed, int key) {
        // Seen is captured by reference, so it must outlive the box. Both tests declare it before
        // calling AskText, which blocks until the key closes the box.
        User.WhenIdle([this, &seen, typed, key] {
            vcl::TCustomForm* box = vcl::Screen().GetActiveCustomForm();
            ASSERT_NE(box, nullptr);
            // The controls are looked up by component name and type. If any is missing or of
            // another type, the callback stops before it presses anything.
            auto* prompt = dynamic_cast<vcl::TLabel*>(box->FindComponent("Prompt"));
            auto* edit = dynamic_cast<vcl::TEdit*>(box->FindComponent("Edit"));
            auto* ok = dynamic_cast<vcl::TButton*>(box->FindComponent("OK"));
            auto* cancel = dynamic_cast<vcl::TButton*>(box->FindComponent("Cancel"));
            ASSERT_TRUE(prompt && edit && ok && cancel);
            seen.Caption = box->GetCaption();
            seen.Prompt = prompt->GetCaption();
            seen.Text = edit->GetText();
            seen.SelStart = edit->GetSelStart();
            seen.SelLength = edit->GetSelLength();
            seen.MaxLength = edit->GetMaxLength();
            seen.Dialog = box->GetBorderStyle() == vcl::TBorderStyle::bsDialog;
            seen.OwnedByApplication = box->GetOwner() == &vcl::Application();
            seen.Bounds = BoundsOf(box);
            seen.ClientHeight = box->GetClientHeight();
            seen.PromptBounds = BoundsOf(prompt);
            seen.EditBounds = BoundsOf(edit);
            seen.OKBounds = BoundsOf(ok);
            seen.CancelBounds = BoundsOf(cancel);
            seen.OKDefault = ok->GetDefault();
            seen.CancelCancels = cancel->GetCancel();
            seen.OKResult = ok->GetModalResult();
            seen.CancelResult = cancel->GetModalResult();
            if (!typed.empty())
                User.QueueType(typed);
            User.QueueKey(key);
        });
    }

    vcl::TOwned<vcl::TForm> Window;
};

// Pressing Return without typing accepts the starting text. That text must start fully selected,
// the edit must take at most 255 characters, and the box must be a dialog owned by the
// application.
TEST_F(FirmwareProvidersInputBox, TheBoxIsLaidOutInDialogUnitsOnTheMonitorOfTheActiveWindow) {
    std::string text = "http://boards.example";
    TSeen seen;
    LookThenPress(seen, "", os::VK_RETURN);
    EXPECT_TRUE(gorvik::AskText("Enter Provider URL", "URL", text));
    EXPECT_EQ(text, "http://boards.example") << "OK hands back the edit's text";
    EXPECT_EQ(seen.Caption, "Enter Provider URL");
    EXPECT_EQ(seen.Prompt, "URL");
    EXPECT_EQ(seen.Text, "http://boards.example");
    EXPECT_EQ(seen.SelStart, 0);
    EXPECT_EQ(seen.SelLength, static_cast<int>(text.size())) << "the starting text is all selected";
    EXPECT_EQ(seen.MaxLength, 255);
    EXPECT_TRUE(seen.Dialog);
    EXPECT_TRUE(seen.OwnedByApplication);
    // Centred on the monitor that holds the active window.
    EXPECT_EQ(seen.Bounds.left, (kWorkMonitor.left + kWorkMonitor.right - (seen.Bounds.right - seen.Bounds.left)) / 2);
    EXPECT_EQ(seen.Bounds.top, (kWorkMonitor.top + kWorkMonitor.bottom - (seen.Bounds.bottom - seen.Bounds.top)) / 2);
    // The edit 5 pixels below the prompt, the buttons 15 below the edit, 13 to spare below them.
    EXPECT_EQ(seen.EditBounds.top, seen.PromptBounds.bottom + 5);
    EXPECT_EQ(seen.EditBounds.left, seen.PromptBounds.left);
    EXPECT_EQ(seen.OKBounds.top, seen.EditBounds.bottom + 15);
    EXPECT_EQ(seen.CancelBounds.top, seen.OKBounds.top);
    EXPECT_EQ(seen.ClientHeight, seen.CancelBounds.bottom + 13);
    // 38 and 92 units across, 50 units wide: the gap between the buttons is 4 units; the prompt
    // stands 8 units in and the edit is 164 units wide.
    const int unit4 = (seen.OKBounds.right - seen.OKBounds.left) * 4 / 50; // four units, in pixels
    // Four units are derived from the 50-unit OK width. A 75-pixel OK gives 75 * 4 / 50 = 6, so
    // the gap should be about 6, the prompt's left edge about 12, and the edit 75 * 164 / 50 =
    // 246. The tolerances absorb integer rounding.
    EXPECT_NEAR(seen.CancelBounds.left - seen.OKBounds.right, unit4, 1);
    EXPECT_NEAR(seen.PromptBounds.left, 2 * unit4, 1);
    EXPECT_NEAR((seen.EditBounds.right - seen.EditBounds.left), (seen.OKBounds.right - seen.OKBounds.left) * 164 / 50, 2);
    EXPECT_EQ((seen.CancelBounds.right - seen.CancelBounds.left), (seen.OKBounds.right - seen.OKBounds.left));
    EXPECT_TRUE(seen.OKDefault);
    EXPECT_TRUE(seen.CancelCancels);
    EXPECT_EQ(seen.OKResult, vcl::mrOk);
    EXPECT_EQ(seen.CancelResult, vcl::mrCancel);
}

TEST_F(FirmwareProvidersInputBox, OKHandsBackTheTypedTextAndCancelKeepsTheOldOne) {
    struct TCase {
        const char* Name;
        std::string Typed;
        int Key;
        bool Answer;
        std::string Text;
    };
    const TCase cases[] = {
        {"typed over the selection", "http://new.example", os::VK_RETURN, true, "http://new.example"},
        {"cancelled", "http://new.example", os::VK_ESCAPE, false, "http://old.example"},
    };
    // Each case starts from the same old text. Because the whole text starts selected, typing
    // replaces it. Escape returns false and leaves the caller's string as it was, even though
    // something was typed.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = "http://old.example";
        TSeen seen;
        LookThenPress(seen, c.Typed, c.Key);
        EXPECT_EQ(gorvik::AskText("Enter Provider URL", "URL", text), c.Answer);
        EXPECT_EQ(text, c.Text);
    }
}

} // namespace
} // namespace fpgaprefsform_firmwareupdates_test
