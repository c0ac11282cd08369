// The message dialog and the input box: their forms, buttons, keys and results.
#include "VclTestSupport.h"

#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;
using vcltest::VclTest;

class Dialogs : public VclTest {};

// The form of the dialog being shown now.
TCustomForm* ShownDialog() { return Screen().GetActiveCustomForm(); }

// Each case runs a modal message dialog whose key is queued from the idle callback, and the dialog
// must close with the button that key picks.
TEST_F(Dialogs, MessageDialogsAnswerWithTheButtonsModalResult) {
    struct TCase {
        const char* Name;
        TMsgDlgButtons Buttons;
        int Key;
        int Result;
    };
    // With no OK or Cancel button, Enter falls to Yes and Escape to No, as the mbYesNo rows show.
    const TCase cases[] = {
        {"Enter takes OK", mbOKCancel, os::VK_RETURN, mrOk},
        {"Escape takes Cancel", mbOKCancel, os::VK_ESCAPE, mrCancel},
        {"Enter takes Yes without OK", mbYesNo, os::VK_RETURN, mrYes},
        {"Escape takes No without Cancel", mbYesNo, os::VK_ESCAPE, mrNo},
        {"a letter presses its button", mbAbortRetryIgnore, 'I', mrIgnore},
    };
    for (const TCase& c : cases) {
        // Only the letter case holds VK_MENU, so 'I' arrives as Alt+I, the accelerator of the
        // Ignore button's ampersand caption.
        User.WhenIdle([&] { User.QueueKey(c.Key, c.Key == 'I' ? std::initializer_list<int>{os::VK_MENU}
                                                             : std::initializer_list<int>{}); });
        EXPECT_EQ(MessageDlg("Go on?", TMsgDlgType::mtConfirmation, c.Buttons), c.Result) << c.Name;
        EXPECT_FALSE(User.RanDry()) << c.Name;
    }
}

// The form is built without being shown, so its parts can be read directly.
TEST_F(Dialogs, TheMessageDialogIsAFormOfItsOwnClassWithNamedButtons) {
    TOwned<TMessageForm> form(CreateMessageDialog("Board firmware is out of date.", TMsgDlgType::mtWarning,
                                                   {mbYes, mbNo, mbHelp}));
    EXPECT_EQ(form->ClassName(), "TMessageForm");
    EXPECT_EQ(form->GetCaption(), "Warning");
    EXPECT_EQ(form->GetBorderStyle(), TBorderStyle::bsDialog);
    auto* yes = dynamic_cast<TButton*>(form->FindComponent("Yes"));
    auto* no = dynamic_cast<TButton*>(form->FindComponent("No"));
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_NE(form->FindComponent("Help"), nullptr);
    // The first button is the default one and the second is the cancel one; this is why Enter and
    // Escape pick them in the modal cases.
    EXPECT_TRUE(yes->GetDefault());
    EXPECT_TRUE(no->GetCancel());
    EXPECT_EQ(yes->GetCaption(), "&Yes");
    auto* message = dynamic_cast<TLabel*>(form->FindComponent("Message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->GetCaption(), "Board firmware is out of date.");
    EXPECT_NE(form->FindComponent("Image"), nullptr);
    // The buttons sit side by side under the message, centred as a group.
    EXPECT_EQ(yes->GetTop(), no->GetTop());
    EXPECT_GT(yes->GetTop(), message->GetTop() + message->GetHeight());
    const int groupLeft = yes->GetLeft();
    auto* help = dynamic_cast<TButton*>(form->FindComponent("Help"));
    const int groupRight = help->GetLeft() + help->GetWidth();
    // Left and right margins around the button group may differ by one pixel for rounding; with a
    // client width of 400 and the group spanning 100 to 299, the margins are 100 and 101, which
    // passes.
    EXPECT_LE(std::abs(groupLeft - (form->GetClientWidth() - groupRight)), 1);
    TOwned<TMessageForm> custom(CreateMessageDialog("x", TMsgDlgType::mtCustom, {mbOK}));
    Application().SetTitle("Gorvik");
    // An mtCustom dialog takes its caption from the application title set just before.
    EXPECT_EQ(CreateMessageDialog("x", TMsgDlgType::mtCustom, {mbOK})->GetCaption(), "Gorvik");
}

TEST_F(Dialogs, TheMessageDialogLooksLikeOne) {
    User.WhenIdle([&] {
        // The picture is compared while the dialog is up; Escape then closes it so that MessageDlg
        // returns.
        ExpectLooksLike(ShownDialog()->GetHandle(), "message_dialog.png");
        User.QueueKey(os::VK_ESCAPE);
    });
    MessageDlg("Save the changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel);
}

TEST_F(Dialogs, InputQueryHandsBackWhatWasTyped) {
    std::string value = "Old";
    User.WhenIdle([&] {
        EXPECT_EQ(ShownDialog()->GetCaption(), "Save current Devices View Configuration");
        User.QueueType("New name");
        User.QueueKey(os::VK_RETURN);
    });
    EXPECT_TRUE(InputQuery("Save current Devices View Configuration", "Configuration Name", value));
    EXPECT_EQ(value, "New name") << "the default was selected, so typing replaced it";
    User.WhenIdle([&] {
        User.QueueType("Other");
        User.QueueKey(os::VK_ESCAPE);
    });
    // Escape cancels, so the query answers false and leaves value as it was, even though text was
    // typed.
    EXPECT_FALSE(InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(value, "New name");
    User.WhenIdle([&] { User.QueueKey(os::VK_ESCAPE); });
    // A cancelled InputBox hands back its default text.
    EXPECT_EQ(InputBox("Caption", "Prompt", "Default"), "Default");
}

} // namespace
