// The open-file and save-file dialogs: answered by a provider or by the user in the dialog window,
// the answer checked and written back as the caller asked for it.
#include "common/WindowTestSupport.h"

#include "os/CommonDialogs.h"
#include "os/MessageBox.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using namespace os;
using ostest::WindowTest;

// Fixture that clears both providers so every test scripts its own answers, and creates a small
// folder of files to choose from.
class CommonDialogs : public WindowTest {
protected:
    CommonDialogs() {
        SetFileDialogProvider(nullptr);
        SetMessageBoxProvider(nullptr);
        // Creates a.bin, b.hex, c.txt and sub/d.bin, each holding "x", under the temporary folder.
        for (const char* name : {"a.bin", "b.hex", "c.txt", "sub/d.bin"}) {
            std::filesystem::create_directories(Temp / "files/sub");
            std::ofstream(Temp / (std::string("files/") + name)) << "x";
        }
    }
    OPENFILENAME Record(char* buffer, DWORD size) {
        OPENFILENAME ofn;
        // Two description/pattern pairs, each ended by a zero, and the embedded final zero ends
        // the list; the dialog log splits it into two filters.
        ofn.lpstrFilter = "Firmware update (*.bin)\0*.bin\0Any file (*.*)\0*.*\0";
        ofn.lpstrFile = buffer;
        ofn.nMaxFile = size;
        ofn.lpstrInitialDir = nullptr;
        ofn.lpstrDefExt = "bin";
        return ofn;
    }
    std::string Folder() { return Temp / "files"; }
};

TEST_F(CommonDialogs, AProviderAnswersAndTheAnswerIsWrittenBack) {
    // The first answer accepts "…/a" with filter 2, and the second cancels; they serve the two
    // calls in order.
    SetFileDialogProvider(ScriptedFileDialogAnswers({{true, {Folder() + "/a"}, 2}, {false, {}, 0}}));
    char file[260] = "start.bin";
    char title[32] = {};
    OPENFILENAME ofn = Record(file, sizeof file);
    const std::string initial = Folder();
    ofn.lpstrInitialDir = initial.c_str();
    ofn.lpstrTitle = "Choose Programming File";
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), Folder() + "/a.bin") << "the default extension added";
    EXPECT_STREQ(title, "a.bin");
    // Example: a folder name of 10 characters puts the file name at offset 11, after the slash,
    // and the extension at 13, after "a.".
    EXPECT_EQ(ofn.nFileOffset, Folder().size() + 1);
    EXPECT_EQ(ofn.nFileExtension, Folder().size() + 3);
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    ofn.lpstrTitle = nullptr;
    EXPECT_FALSE(GetOpenFileName(&ofn)) << "cancelled";
    // A cancel returns false with extended error 0, which tells it apart from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const auto log = GetFileDialogLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].Save);
    EXPECT_EQ(log[0].Title, "Choose Programming File");
    // The log keeps the name the buffer held when the dialog was asked, not the answer.
    EXPECT_EQ(log[0].FileName, "start.bin");
    EXPECT_EQ(log[0].InitialFolder, Folder());
    ASSERT_EQ(log[0].Filters.size(), 2u);
    EXPECT_EQ(log[0].Filters[1], (std::pair<std::string, std::string>{"Any file (*.*)", "*.*"}));
    // Without a title the open dialog is logged as "Open".
    EXPECT_EQ(log[1].Title, "Open");
}

TEST_F(CommonDialogs, TheAnswerIsChecked) {
    char file[260] = "";
    OPENFILENAME ofn = Record(file, sizeof file);
    ofn.Flags = OFN_FILEMUSTEXIST;
    SetFileDialogProvider(ScriptedFileDialogAnswers({{true, {Folder() + "/missing.bin"}, 0}}));
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // With OFN_FILEMUSTEXIST, a name that does not exist is refused as an invalid file name.
    EXPECT_EQ(CommDlgExtendedError(), FNERR_INVALIDFILENAME);

    char small[8] = "";
    OPENFILENAME tight = Record(small, sizeof small);
    SetFileDialogProvider(ScriptedFileDialogAnswers({{true, {Folder() + "/a.bin"}, 0}}));
    EXPECT_FALSE(GetOpenFileName(&tight));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD needed = 0;
    // When the buffer is too small, its first two bytes hold the size needed.
    std::memcpy(&needed, small, sizeof needed);
    // The folder plus "/a.bin" (6 characters) plus the terminating zero.
    EXPECT_EQ(needed, Folder().size() + 7);

    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER;
    SetFileDialogProvider(ScriptedFileDialogAnswers({{true, {Folder() + "/a.bin", Folder() + "/b.hex"}, 0}}));
    ASSERT_TRUE(GetOpenFileName(&ofn));
    // The folder, a zero, "a.bin" and a zero, "b.hex" and a zero, and a final zero make folder
    // size + 14 characters.
    EXPECT_EQ(std::string(file, Folder().size() + 14), Folder() + '\0' + "a.bin" + '\0' + "b.hex" + '\0' + '\0')
        << "the folder, then each name, and a second zero at the end";

    // Saving over a file asks first.
    ofn.Flags = OFN_OVERWRITEPROMPT;
    // The first question is answered No, which cancels the first save; the second is answered Yes,
    // which lets the second save through.
    SetMessageBoxProvider(ScriptedMessageBoxAnswers({{IDNO, false}, {IDYES, false}}));
    SetFileDialogProvider(ScriptedFileDialogAnswers({{true, {Folder() + "/c.txt"}, 0}, {true, {Folder() + "/c.txt"}, 0}}));
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_TRUE(GetSaveFileName(&ofn));
    ASSERT_EQ(GetMessageBoxLog().size(), 2u);
    EXPECT_EQ(GetMessageBoxLog()[0].Text, "c.txt already exists.\nDo you want to replace it?");

    SetFileDialogProvider(nullptr);
    EXPECT_FALSE(GetOpenFileName(&ofn)) << "nobody at the screen";
    // With no provider and no scripted input, the dialog fails rather than cancels.
    EXPECT_EQ(CommDlgExtendedError(), CDERR_DIALOGFAILURE);
}

TEST_F(CommonDialogs, TheUserChoosesInTheDialogWindow) {
    TTestInput user;
    std::vector<std::string> listed;
    // Keys are queued once the dialog waits for input: typing "sub" and Return opens the
    // subfolder, then two downs pass ".." and reach d.bin.
    user.WhenIdle([&] {
        user.QueueType("sub");
        user.QueueKey(VK_RETURN); // into the folder
        user.QueueKey(VK_DOWN);   // ".."
        user.QueueKey(VK_DOWN);   // d.bin
        user.QueueKey(VK_RETURN);
    });
    char file[260] = "";
    OPENFILENAME ofn = Record(file, sizeof file);
    const std::string initial = Folder();
    ofn.lpstrInitialDir = initial.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(file), Folder() + "/sub/d.bin");
    EXPECT_FALSE(user.RanDry());

    // Escape cancels; a double click on a file takes it.
    user.WhenIdle([&] { user.QueueKey(VK_ESCAPE); });
    EXPECT_FALSE(GetOpenFileName(&ofn));
    user.WhenIdle([&] {
        RECT client;
        // The dialog is the active window while the queued input runs.
        HWND dialog = GetActiveWindow();
        GetClientRect(dialog, &client);
        // The entries: "..", "[sub]", "a.bin" (the filter leaves out the others).
        user.QueueClick(POINT{40, 30 + 2 + 2 * 16 + 8}, dialog);
        user.QueueClick(POINT{40, 30 + 2 + 2 * 16 + 8}, dialog);
    });
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(file), Folder() + "/a.bin");
}

} // namespace
