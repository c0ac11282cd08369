// The message dialog and the input box: their forms, buttons, keys and results.
#include "common/VclTestSupport.h"

#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace {

using namespace vcl;
using vcltest::VclTest;

class Dialogs : public VclTest {};

// The form of the dialog being shown now.
TCustomForm* ShownDialog() { return Screen().GetActiveCustomForm(); }

TEST_F(Dialogs, MessageDialogsAnswerWithTheButtonsModalResult) {
    // Each case names the key the user presses and the result MessageDlg must return for it.
    struct TCase {
        const char* Name;
        TMsgDlgButtons Buttons;
        int Key;
        int Result;
    };
    const TCase cases[] = {
        {"Enter takes OK", mbOKCancel, os::VK_RETURN, mrOk},
        {"Escape takes Cancel", mbOKCancel, os::VK_ESCAPE, mrCancel},
        {"Enter takes Yes without OK", mbYesNo, os::VK_RETURN, mrYes},
        {"Escape takes No without Cancel", mbYesNo, os::VK_ESCAPE, mrNo},
        {"a letter presses its button", mbAbortRetryIgnore, 'I', mrIgnore},
    };
    for (const TCase& c : cases) {
        // The key is queued only once the modal loop goes idle, that is, once the dialog is up;
        // the letter case adds Alt so that it acts as the button's accelerator.
        User.WhenIdle([&] { User.QueueKey(c.Key, c.Key == 'I' ? std::initializer_list<int>{os::VK_MENU}
                                                             : std::initializer_list<int>{}); });
        // The case name is streamed into the failure message, since a loop otherwise hides which
        // case failed.
        EXPECT_EQ(MessageDlg("Go on?", TMsgDlgType::mtConfirmation, c.Buttons), c.Result) << c.Name;
        EXPECT_FALSE(User.RanDry()) << c.Name;
    }
}

TEST_F(Dialogs, TheMessageDialogIsAFormOfItsOwnClassWithNamedButtons) {
    // The dialog is created without being shown, and TOwned frees it at the end of the test.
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
    // Without OK or Cancel among the buttons, Yes is the default and No the cancel button, which
    // matches the Enter and Escape cases above.
    EXPECT_TRUE(yes->GetDefault());
    EXPECT_TRUE(no->GetCancel());
    // The ampersand marks Y as the button's accelerator letter.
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
    // The group counts as centred when the gaps to the left and right client edges differ by at
    // most one pixel.
    EXPECT_LE(std::abs(groupLeft - (form->GetClientWidth() - groupRight)), 1);
    TOwned<TMessageForm> custom(CreateMessageDialog("x", TMsgDlgType::mtCustom, {mbOK}));
    Application().SetTitle("Gorvik");
    // A custom dialog takes its caption from the application title, which is set just before it is
    // created.
    EXPECT_EQ(CreateMessageDialog("x", TMsgDlgType::mtCustom, {mbOK})->GetCaption(), "Gorvik");
}

TEST_F(Dialogs, TheMessageDialogLooksLikeOne) {
    User.WhenIdle([&] {
        // Runs while the dialog is shown and compares its window with a stored image; the Escape
        // then closes it, so MessageDlg returns.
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
    // The streamed text explains the expectation: the default starts selected, so the typing
    // replaces it.
    EXPECT_EQ(value, "New name") << "the default was selected, so typing replaced it";
    User.WhenIdle([&] {
        User.QueueType("Other");
        User.QueueKey(os::VK_ESCAPE);
    });
    // Escape cancels: InputQuery returns false and value keeps what the previous call put there.
    EXPECT_FALSE(InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(value, "New name");
    User.WhenIdle([&] { User.QueueKey(os::VK_ESCAPE); });
    // InputBox returns its default when the user cancels.
    EXPECT_EQ(InputBox("Caption", "Prompt", "Default"), "Default");
}

} // namespace

namespace {

using namespace vcl;

class FileDialogs : public vcltest::VclTest {
protected:
    // The provider and the hook are global, so they are reset here so that later tests see neither
    // the scripted answers nor the hook.
    ~FileDialogs() override {
        os::SetFileDialogProvider(nullptr);
        SetCommonDialogHook({});
    }
};

TEST_F(FileDialogs, TheOpenDialogAsksWithItsSettingsAndKeepsTheChoice) {
    const std::string file = Temp / "fw.hex";
    rtl::TFileStream(file, rtl::fmCreate).WriteBuffer(":00000001FF", 11);
    // The scripted answers are used in turn, one per Execute: first an accepted file with filter
    // index 2, then a cancel.
    os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{true, {file}, 2}, {false, {}, 0}}));
    auto dialog = CreateOwned<TOpenDialog>();
    dialog->SetFilter("Hex Files (*.hex)|*.hex|All files (*.*)|*.*");
    dialog->SetInitialDir(Temp.Path());
    dialog->SetTitle("Select firmware");
    dialog->SetOptions({ofFileMustExist});
    ASSERT_TRUE(dialog->Execute());
    EXPECT_EQ(dialog->GetFileName(), file);
    EXPECT_EQ(dialog->GetFilterIndex(), 2);
    // The provider logs every request, so the test can check what the dialog asked with; exactly
    // one request has been made at this point.
    const auto asked = os::GetFileDialogLog();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].Save);
    EXPECT_EQ(asked[0].Title, "Select firmware");
    EXPECT_EQ(asked[0].InitialFolder, Temp.Path());
    ASSERT_EQ(asked[0].Filters.size(), 2u);
    // The filter string is split at the bars into pairs of a description and its pattern.
    EXPECT_EQ(asked[0].Filters[0], (std::pair<std::string, std::string>{"Hex Files (*.hex)", "*.hex"}));
    EXPECT_TRUE(asked[0].Flags & os::OFN_FILEMUSTEXIST);
    EXPECT_FALSE(dialog->Execute()) << "cancelled";
    // After a cancel the list of chosen files is empty.
    EXPECT_EQ(dialog->GetFiles()->GetCount(), 0);
}

TEST_F(FileDialogs, SeveralFilesComeBackEachWithItsFolder) {
    os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{true, {"/data/a.bin", "/data/b.bin"}, 0}}));
    auto dialog = CreateOwned<TOpenDialog>();
    dialog->SetOptions({ofAllowMultiSelect});
    ASSERT_TRUE(dialog->Execute());
    ASSERT_EQ(dialog->GetFiles()->GetCount(), 2);
    EXPECT_EQ(dialog->GetFiles()->Get(1), "/data/b.bin");
    // FileName holds the first of the chosen files.
    EXPECT_EQ(dialog->GetFileName(), "/data/a.bin");
}

TEST_F(FileDialogs, TheSaveDialogSavesAndTheHookMayChooseTheParent) {
    os::SetFileDialogProvider(os::ScriptedFileDialogAnswers({{true, {"/out/report.txt"}, 0}}));
    os::HWND seenParent = nullptr;
    const os::HWND redirected = Make(os::WS_POPUP, os::RECT{0, 0, 10, 10});
    // The hook receives the dialog, the parent window it would use and a function that runs it;
    // calling run with another window makes that window the owner, as the logged Owner shows.
    SetCommonDialogHook([&](TCommonDialog*, os::HWND parent, const std::function<bool(os::HWND)>& run) {
        seenParent = parent;
        return run(redirected);
    });
    auto dialog = CreateOwned<TSaveDialog>();
    dialog->SetDefaultExt("txt");
    ASSERT_TRUE(dialog->Execute());
    const auto asked = os::GetFileDialogLog();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].Save);
    EXPECT_EQ(asked[0].Owner, redirected);
    EXPECT_EQ(asked[0].DefaultExtension, "txt");
    EXPECT_EQ(dialog->GetFileName(), "/out/report.txt");
    static_cast<void>(seenParent);
}

} // namespace
