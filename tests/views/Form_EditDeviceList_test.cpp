// The physical device list editor: its rows from the catalogue, the buttons' states as the user
// moves through the rows, adding and changing devices through the library's chooser, removing
// after a question, moving rows, and what the caller's list becomes when the dialog ends.
#include "Form_DeviceInformation_TestSupport.h"
#include "CaptionLayoutCheck.h"
#include "os/text/Text.h"

#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/SystemInfo.h"
#include "views/Form_EditDeviceList.h"

#include <gmock/gmock.h>

namespace devicelistformtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The catalogue has two parts and names KL3S400 as the default device, which the chooser starts
// from whenever a device is added.
constexpr const char* kEditDeviceListFormBench = R"({
  "defaultDevice": "KL3S400",
  "parts": [
    {"name": "KL3S200", "jtagId": "0x01414093", "vendor": "Kestrel Logic", "family": "KL3S",
     "package": "PQ208", "speedGrade": "-4", "temperatureGrade": "Commercial"},
    {"name": "KL3S400", "jtagId": "0x0141C0BD", "vendor": "Kestrel Logic", "family": "KL3S",
     "package": "FG456", "speedGrade": "-5", "temperatureGrade": "Industrial"}
  ]
})";

// Expected rows read across seven columns. A part the catalogue lacks, such as Mystery9, fills
// only the third, as in ||Mystery9||||.
constexpr const char* kEditDeviceListFormRow200 = "Kestrel Logic|KL3S|KL3S200|PQ208|-4|Commercial|$01414093";
constexpr const char* kEditDeviceListFormRow400 = "Kestrel Logic|KL3S|KL3S400|FG456|-5|Industrial|$0141C0BD";
constexpr int kEditDeviceListFormColumns = 7;

void EditDeviceListFormAddNames(rtl::TStrings& list, const std::vector<const char*>& names) {
    for (const char* name : names)
        list.Add(name);
}

std::vector<std::string> EditDeviceListFormNamesOf(const rtl::TStrings& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.Get(i));
    return names;
}

class EditDeviceListFormTest : public DeviceListFormsTest {
protected:
    // Every case of this fixture works on this bench. Open may be called again, and each call
    // replaces the dialog.
    EditDeviceListFormTest() { LoadBench(kEditDeviceListFormBench); }
    ~EditDeviceListFormTest() override { Form.reset(); }

    // The dialog on the names, filled and shown.
    void Open(const std::vector<const char*>& names) {
        rtl::TStringList list;
        EditDeviceListFormAddNames(list, names);
        // The dialog takes the names at construction but shows no rows until FillGrid. Show and
        // Pump then put it on screen so clicks and keys reach it.
        Form = std::make_unique<gorvik::TEditDeviceListForm>(nullptr, list);
        Form->FillGrid();
        Form->Show();
        Pump();
    }

    void SetChooserAnswers(const std::string& answers) {
        char message[512] = {};
        const auto apply = LibraryExport<oblenvaskor::TApply>("OblenVaskorTest_Apply");
        // Answers are used one per chooser call, in order. An empty string gives a cancelled
        // choice, as the add and edit cases show.
        ASSERT_EQ(apply(("{\"chooserAnswers\": " + answers + "}").c_str(), message, sizeof message), 0) << message;
    }

    std::vector<std::string> Rows() const { return DeviceListFormRows(*Form->MainGrid, kEditDeviceListFormColumns); }
    // Column 2 of each top-level row is the device name, so this reads the list order without the
    // catalogue data.
    std::vector<std::string> Devices() const {
        std::vector<std::string> names;
        for (int i = 0; i < Form->MainGrid->GetCount(); ++i)
            names.push_back(Form->MainGrid->GetItem(i)->GetStrings(2));
        return names;
    }
    int FocusedIndex() const {
        const grid::TdxTreeListNode* node = Form->MainGrid->GetFocusedNode();
        // The result is -1 when no row is focused.
        return node ? node->GetIndex() : -1;
    }
    // "1" or "0" for Add, Edit, Remove, Move Up and Move Down.
    std::string Buttons() const {
        std::string states;
        for (const gorvik::TXPBitBtn* button :
             {Form->Button_Add, Form->Button_Edit, Form->Button_Remove, Form->Button_MoveUp, Form->Button_MoveDown})
            states += button->GetEnabled() ? '1' : '0';
        return states;
    }
    // The user clicks the device column of the row.
    void ClickRow(int index) {
        // Clicking the device column focuses the row the way a user would, so focus changes come
        // from real input rather than from SetFocusedNode.
        User.Click(DeviceListFormCellPoint(*Form->MainGrid, Form->MainGrid->GetItem(index), 2));
    }

    os::TTestInput User;
    std::unique_ptr<gorvik::TEditDeviceListForm> Form;
};

TEST_F(EditDeviceListFormTest, EachNameIsARowWithTheCatalogueDataOfItsPart) {
    Open({"KL3S200", "Mystery9", "KL3S400"});
    EXPECT_EQ(Form->GetCaption(), "Design Workspace - Physical Device List");
    EXPECT_THAT(Rows(), ElementsAre(kEditDeviceListFormRow200, "||Mystery9||||", kEditDeviceListFormRow400));
}

TEST_F(EditDeviceListFormTest, TheButtonsFollowTheRowTheUserFocuses) {
    struct TCase {
        std::vector<const char*> Names;
        int Clicked; // -1: none
        const char* Buttons;
    };
    // Add is always enabled. Edit and Remove need a focused row, and the move buttons also need a
    // neighbour: up is off on the first row, down on the last, and both on a single row. Nothing
    // is focused until a row is clicked, even with one row.
    const TCase cases[] = {
        {{}, -1, "10000"},
        {{"KL3S200"}, -1, "10000"},
        {{"KL3S200"}, 0, "11100"},
        {{"KL3S200", "Mystery9", "KL3S400"}, 0, "11101"},
        {{"KL3S200", "Mystery9", "KL3S400"}, 1, "11111"},
        {{"KL3S200", "Mystery9", "KL3S400"}, 2, "11110"},
    };
    for (const TCase& c : cases) {
        Open(c.Names);
        if (c.Clicked >= 0)
            ClickRow(c.Clicked);
        EXPECT_EQ(Buttons(), c.Buttons) << c.Names.size() << " rows, row " << c.Clicked << " clicked";
    }
}

TEST_F(EditDeviceListFormTest, TheButtonsFollowTheFocusTheKeysMove) {
    Open({"KL3S200", "Mystery9", "KL3S400"});
    ClickRow(1);
    // Down from row 1 lands on the last row, and Home goes to the first, so the buttons are
    // checked against keyboard moves too.
    User.Key(os::VK_DOWN);
    EXPECT_EQ(FocusedIndex(), 2);
    EXPECT_EQ(Buttons(), "11110") << "the last row cannot go down";
    User.Key(os::VK_HOME);
    EXPECT_EQ(Buttons(), "11101") << "the first row cannot go up";
}

TEST_F(EditDeviceListFormTest, AddingAppendsTheChosenDeviceFocusedAndACancelAddsNothing) {
    Open({"KL3S200"});
    // There are three answers for three adds: KL3S400, a cancel, then Mystery9, which the
    // catalogue lacks. ChooserCalls lists each call as current|mode|answer.
    SetChooserAnswers(R"(["KL3S400", "", "Mystery9"])");
    User.Click(DeviceListFormControlPoint(*Form->Button_Add));
    EXPECT_THAT(Rows(), ElementsAre(kEditDeviceListFormRow200, kEditDeviceListFormRow400));
    EXPECT_EQ(FocusedIndex(), 1);
    EXPECT_EQ(Buttons(), "11110");
    // Calling the click handler directly uses the next answer just as a real click does.
    Form->Button_AddClick(nullptr);
    EXPECT_EQ(Form->MainGrid->GetCount(), 2) << "cancelled";
    Form->Button_AddClick(nullptr);
    EXPECT_THAT(Rows(), ElementsAre(kEditDeviceListFormRow200, kEditDeviceListFormRow400, "||Mystery9||||"));
    EXPECT_EQ(FocusedIndex(), 2);
    // The chooser opens on the library's default device each time.
    EXPECT_THAT(ChooserCalls(), ElementsAre("KL3S400|Mode=Add|KL3S400", "KL3S400|Mode=Add|", "KL3S400|Mode=Add|Mystery9"));
    EXPECT_TRUE(Form->GetEnabled());
}

TEST_F(EditDeviceListFormTest, AFailingChooserLeavesTheDialogEnabledAndTheRowsAsTheyWere) {
    Open({"KL3S200", "KL3S400"});
    ClickRow(0);
    InjectFault(R"({"call": "IDeviceManager.ChooseDevice"})");
    // Both actions run through one loop of member-function pointers. After each throw the dialog
    // must still be enabled, the rows unchanged and row 0 still focused, which gives 11101.
    for (const auto action : {&gorvik::TEditDeviceListForm::AddDevice, &gorvik::TEditDeviceListForm::EditDevice}) {
        EXPECT_THROW(((*Form).*action)(), rtl::Exception);
        EXPECT_TRUE(Form->GetEnabled());
        EXPECT_THAT(Rows(), ElementsAre(kEditDeviceListFormRow200, kEditDeviceListFormRow400));
        EXPECT_EQ(Buttons(), "11101");
    }
}

TEST_F(EditDeviceListFormTest, EditingChangesTheFocusedRowToTheChosenDevice) {
    struct TCase {
        const char* Answer;
        const char* Row;
    };
    const TCase cases[] = {
        {"KL3S400", kEditDeviceListFormRow400},
        {"", kEditDeviceListFormRow200}, // cancelled
        // A part the library does not know keeps nothing of the former one.
        {"Mystery9", "||Mystery9||||"},
    };
    // Each case reopens the dialog, but Open does not clear the library's record. The chooser
    // calls of all three cases therefore add up and are checked once at the end.
    for (const TCase& c : cases) {
        Open({"KL3S200", "KL3S400"});
        SetChooserAnswers(std::string("[\"") + c.Answer + "\"]");
        // Row 0 is KL3S200, so each edit opens the chooser on it in Choose mode.
        ClickRow(0);
        User.Click(DeviceListFormControlPoint(*Form->Button_Edit));
        EXPECT_THAT(Rows(), ElementsAre(c.Row, kEditDeviceListFormRow400)) << c.Answer;
        EXPECT_EQ(FocusedIndex(), 0) << c.Answer;
    }
    EXPECT_THAT(ChooserCalls(), ElementsAre("KL3S200|Mode=Choose|KL3S400", "KL3S200|Mode=Choose|",
                                            "KL3S200|Mode=Choose|Mystery9"));
}

TEST_F(EditDeviceListFormTest, ADoubleClickEditsTheRowAndWithoutAFocusedRowNothingIsChosen) {
    Open({"KL3S200", "KL3S400"});
    SetChooserAnswers(R"(["KL3S200"])");
    // With no focused row EditDevice asks nothing, so the queued answer stays for the double click
    // below.
    Form->EditDevice();
    EXPECT_THAT(ChooserCalls(), IsEmpty());
    User.DoubleClick(DeviceListFormCellPoint(*Form->MainGrid, Form->MainGrid->GetItem(1), 2));
    EXPECT_THAT(ChooserCalls(), ElementsAre("KL3S400|Mode=Choose|KL3S200"));
    // The double click edited row 1 into KL3S200, so both rows now show the same part.
    EXPECT_THAT(Rows(), ElementsAre(kEditDeviceListFormRow200, kEditDeviceListFormRow200));
}

TEST_F(EditDeviceListFormTest, RemovingAsksWithTheDevicesNameAndDeletesOnlyOnYes) {
    struct TCase {
        int Answer;
        std::vector<std::string> Devices;
        const char* Buttons;
    };
    const TCase cases[] = {
        {os::IDNO, {"KL3S200", "KL3S400"}, "11101"},
        {os::IDYES, {"KL3S400"}, "11100"},
    };
    for (const TCase& c : cases) {
        Open({"KL3S200", "KL3S400"});
        ClickRow(0);
        // The log is cleared and the scripted answer is set for each case, so exactly one box per
        // Remove click is expected.
        os::ClearMessageBoxLog();
        os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({os::TMessageBoxAnswer{c.Answer}}));
        User.Click(DeviceListFormControlPoint(*Form->Button_Remove));
        const auto boxes = os::GetMessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u) << c.Answer;
        EXPECT_EQ(boxes[0].Caption, "Confirm Delete KL3S200 Device");
        EXPECT_EQ(boxes[0].Text, "Do you wish to delete the Device KL3S200");
        // No leaves both rows; Yes removes KL3S200, and KL3S400 moves up into row 0.
        EXPECT_EQ(Devices(), c.Devices) << c.Answer;
        // The focus goes to the row that took the removed one's place.
        EXPECT_EQ(Buttons(), c.Buttons) << c.Answer;
    }
}

TEST_F(EditDeviceListFormTest, MovingTakesTheFocusedRowOnePlaceAndKeepsItFocused) {
    struct TCase {
        int Focused;
        void (gorvik::TEditDeviceListForm::*Move)(vcl::TObject*);
        std::vector<std::string> Devices;
        int FocusedAfter;
        const char* Buttons;
    };
    // Member-function pointers let each case pick the move. Moving the first row up or the last
    // row down leaves the order as it was.
    const auto up = &gorvik::TEditDeviceListForm::Button_MoveUpClick;
    const auto down = &gorvik::TEditDeviceListForm::Button_MoveDownClick;
    // Worked case: with the focus on row 2, moving up swaps KL3S400 and Mystery9 and leaves the
    // focus on row 1, and a middle row enables all five buttons.
    const TCase cases[] = {
        {1, up, {"Mystery9", "KL3S200", "KL3S400"}, 0, "11101"},
        {0, up, {"KL3S200", "Mystery9", "KL3S400"}, 0, "11101"},
        {1, down, {"KL3S200", "KL3S400", "Mystery9"}, 2, "11110"},
        {2, down, {"KL3S200", "Mystery9", "KL3S400"}, 2, "11110"},
        {2, up, {"KL3S200", "KL3S400", "Mystery9"}, 1, "11111"},
    };
    for (const TCase& c : cases) {
        Open({"KL3S200", "Mystery9", "KL3S400"});
        ClickRow(c.Focused);
        ((*Form).*c.Move)(nullptr);
        EXPECT_EQ(Devices(), c.Devices) << c.Focused;
        EXPECT_EQ(FocusedIndex(), c.FocusedAfter) << c.Focused;
        EXPECT_EQ(Buttons(), c.Buttons) << c.Focused;
        // Moves must end the grid's update, as loads do.
        EXPECT_FALSE(Form->MainGrid->IsUpdating());
        // The rows keep their catalogue data when they move.
        EXPECT_THAT(Rows(), ::testing::Contains(kEditDeviceListFormRow400));
    }
}

// ---- The dialog as the device-list action runs it ----------------------------------------------

// What the user does in the dialog before ending it.
using TEditDeviceListFormUse = std::function<void(gorvik::TEditDeviceListForm& form, os::TTestInput& user)>;

TEST_F(EditDeviceListFormTest, OnlyOkGivesTheEditedNamesBack) {
    // Each use works on the dialog the action opened, not on the fixture's Form.
    const TEditDeviceListFormUse removeFirst = [](gorvik::TEditDeviceListForm& form, os::TTestInput&) {
        form.MainGrid->SetFocusedNode(form.MainGrid->GetItem(0));
        form.RemoveDevice();
    };
    const TEditDeviceListFormUse moveFirstDown = [](gorvik::TEditDeviceListForm& form, os::TTestInput&) {
        form.MainGrid->SetFocusedNode(form.MainGrid->GetItem(0));
        form.MoveDown();
    };
    // The ending steps are queued as input, or posted as WM_CLOSE, so they run after the edit
    // within the modal loop.
    const TEditDeviceListFormUse clickOK = [](gorvik::TEditDeviceListForm& form, os::TTestInput& user) {
        user.QueueClick(DeviceListFormControlPoint(*form.Button_OK));
    };
    const TEditDeviceListFormUse clickCancel = [](gorvik::TEditDeviceListForm& form, os::TTestInput& user) {
        user.QueueClick(DeviceListFormControlPoint(*form.Button_Cancel));
    };
    const TEditDeviceListFormUse pressEscape = [](gorvik::TEditDeviceListForm&, os::TTestInput& user) {
        user.QueueKey(os::VK_ESCAPE);
    };
    const TEditDeviceListFormUse closeBox = [](gorvik::TEditDeviceListForm& form, os::TTestInput&) {
        os::PostMessage(form.GetHandle(), os::WM_CLOSE, 0, 0);
    };
    struct TCase {
        const char* Name;
        std::vector<const char*> Names;
        TEditDeviceListFormUse Edit;
        TEditDeviceListFormUse End;
        bool Result;
        std::vector<std::string> NamesAfter;
    };
    const TCase cases[] = {
        {"removed, OK", {"KL3S200", "Mystery9"}, removeFirst, clickOK, true, {"Mystery9"}},
        {"moved, OK", {"KL3S200", "Mystery9"}, moveFirstDown, clickOK, true, {"Mystery9", "KL3S200"}},
        {"the only one removed, OK", {"KL3S200"}, removeFirst, clickOK, true, {}},
        {"removed, Cancel", {"KL3S200", "Mystery9"}, removeFirst, clickCancel, false, {"KL3S200", "Mystery9"}},
        {"moved, Escape", {"KL3S200", "Mystery9"}, moveFirstDown, pressEscape, false, {"KL3S200", "Mystery9"}},
        {"removed, close box", {"KL3S200", "Mystery9"}, removeFirst, closeBox, false, {"KL3S200", "Mystery9"}},
    };
    // Every message box is answered Yes, so the removal's question never blocks and removeFirst
    // always deletes.
    os::SetMessageBoxProvider([](const os::TMessageBoxRequest&) { return os::TMessageBoxAnswer{os::IDYES}; });
    for (const TCase& c : cases) {
        rtl::TStringList names;
        EditDeviceListFormAddNames(names, c.Names);
        // The user at the screen answers the dialog; a second one would end its loop unanswered.
        User.WhenIdle([&] {
            // The dialog is found through the screen's active form, since EditPhysicalDeviceList
            // creates it itself. A failed ASSERT here only leaves the lambda.
            auto* form = dynamic_cast<gorvik::TEditDeviceListForm*>(vcl::Screen().GetActiveCustomForm());
            ASSERT_NE(form, nullptr) << c.Name;
            c.Edit(*form, User);
            c.End(*form, User);
        });
        const int formsBefore = vcl::Screen().GetCustomFormCount();
        // The result is true only for OK, and the names list is rewritten only then. Cancel,
        // Escape and the close box leave it as given.
        EXPECT_EQ(gorvik::EditPhysicalDeviceList(names), c.Result) << c.Name;
        EXPECT_FALSE(User.RanDry()) << c.Name;
        EXPECT_EQ(EditDeviceListFormNamesOf(names), c.NamesAfter) << c.Name;
        // The same form count as before shows the action frees its dialog on every way out.
        EXPECT_EQ(vcl::Screen().GetCustomFormCount(), formsBefore) << c.Name << ": the dialog is freed";
    }
}

// With the installed fonts in the host's face: the dialog's buttons and texts stay apart.
TEST_F(EditDeviceListFormTest, NoTwoCaptionsRunIntoEachOther) {
    // The text context is reset before the dialog is built, so it is laid out under that context.
    os::text::ResetTextContext();
    Open({"KL3S200", "KL3S400"});
    EXPECT_EQ(captionlayout::OverlappingCaptions(Form.get()), "");
}

} // namespace
} // namespace devicelistformtest
