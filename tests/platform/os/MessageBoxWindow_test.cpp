// The message box as a modal window on the screen: answered by keys, by the mouse and through its
// check box, its owner disabled meanwhile, its look.
#include "common/WindowTestSupport.h"
#include "common/TestPaths.h"

#include "os/LastError.h"
#include "os/MessageBox.h"
#include "os/gdi/GdiPng.h"
#include "os/text/Text.h"

namespace {

using namespace os;
using ostest::WindowTest;

// The constructor sets a null message box provider and test font settings applied to every face;
// the destructor resets the text context, so no test inherits the fonts of another.
class MessageBoxWindow : public WindowTest {
protected:
    MessageBoxWindow() {
        SetMessageBoxProvider(nullptr);
        text::TTestFontSettings font;
        font.ForAllFaces = true; // the same letters on every machine
        text::SetTestFontSettings(font);
    }
    ~MessageBoxWindow() override { text::ResetTextContext(); }

    // The box's buttons, in order, while it shows.
    static std::vector<HWND> Buttons() {
        std::vector<HWND> buttons;
        // Only children of the active window are collected, so this must run while the box is
        // active, as in a WhenIdle callback. The vector reaches the callback through LPARAM, and
        // returning TRUE keeps the enumeration going.
        EnumChildWindows(
            GetActiveWindow(),
            [](HWND child, LPARAM param) {
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&buttons));
        return buttons;
    }
    static std::string Text(HWND window) {
        char text[64];
        // Captions longer than 63 characters come back cut to the buffer.
        GetWindowText(window, text, sizeof text);
        return text;
    }

    TTestInput User;
};

// The keys are injected before MessageBox is called, so they wait in the input queue until the box
// reads them; each modifier is pressed before its key and released after it. In the Shift+Tab case
// the focus starts on Yes, the first of Yes, No and Cancel, goes back round to Cancel, and Enter
// answers IDCANCEL.
TEST_F(MessageBoxWindow, KeysAnswerTheBox) {
    struct TCase {
        const char* Name;
        UINT Type;
        std::vector<std::pair<int, std::vector<int>>> Keys; // key and modifiers
        int Answer;
    };
    const TCase cases[] = {
        {"Enter takes the default button", MB_YESNO | MB_DEFBUTTON2, {{VK_RETURN, {}}}, IDNO},
        {"Tab moves on first", MB_YESNOCANCEL, {{VK_TAB, {}}, {VK_RETURN, {}}}, IDNO},
        {"Shift+Tab goes back round", MB_YESNOCANCEL, {{VK_TAB, {VK_SHIFT}}, {VK_RETURN, {}}}, IDCANCEL},
        {"the arrows move too", MB_OKCANCEL, {{VK_RIGHT, {}}, {VK_RETURN, {}}}, IDCANCEL},
        {"the space bar presses the focused button", MB_RETRYCANCEL, {{VK_SPACE, {}}}, IDRETRY},
        {"a button's letter", MB_ABORTRETRYIGNORE, {{'I', {}}}, IDIGNORE},
        {"its letter with Alt", MB_YESNO, {{'N', {VK_MENU}}}, IDNO},
        {"Escape cancels", MB_OKCANCEL, {{VK_ESCAPE, {}}}, IDCANCEL},
        {"Escape answers OK alone", MB_OK, {{VK_ESCAPE, {}}}, IDOK},
        {"Escape does nothing without Cancel", MB_YESNO, {{VK_ESCAPE, {}}, {'Y', {}}}, IDYES},
    };
    for (const TCase& c : cases) {
        for (const auto& [key, modifiers] : c.Keys) {
            for (int m : modifiers)
                input::InjectKey(m, true);
            input::InjectKey(key, true);
            input::InjectKey(key, false);
            for (int m : modifiers)
                input::InjectKey(m, false);
        }
        EXPECT_EQ(MessageBox(nullptr, "Proceed?", "Question", c.Type | MB_ICONQUESTION), c.Answer) << c.Name;
        EXPECT_FALSE(User.RanDry()) << c.Name;
    }
    EXPECT_EQ(GetMessageBoxLog().size(), std::size(cases)) << "every box recorded";
}

// While the box waits, the idle callback checks that the owner is disabled, records the captions
// and queues the mouse input. After MessageBox returns, the owner must be enabled and active
// again.
TEST_F(MessageBoxWindow, TheMouseAnswersTheBoxAndItsOwnerWaits) {
    HWND owner = Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, RECT{100, 100, 500, 400});
    std::vector<std::string> captions;
    bool ownerDisabled = false;
    User.WhenIdle([&] {
        ownerDisabled = !IsWindowEnabled(owner);
        std::vector<HWND> buttons = Buttons();
        for (HWND b : buttons)
            captions.push_back(Text(b));
        // Pressed on No, moved off and released elsewhere: nothing; then a click on Yes.
        RECT no;
        // Index 1 is No and index 0 is Yes, the order the captions check confirms.
        GetWindowRect(buttons[1], &no);
        User.QueueMove(POINT{no.left + 5, no.top + 5});
        input::InjectButton(input::EButton::Left, true);
        User.QueueMove(POINT{no.left - 100, no.top - 50});
        input::InjectButton(input::EButton::Left, false);
        RECT yes;
        GetWindowRect(buttons[0], &yes);
        User.QueueClick(POINT{yes.left + 10, yes.top + 10});
    });
    EXPECT_EQ(MessageBox(owner, "Remove the device?", "Confirm", MB_YESNO | MB_ICONWARNING), IDYES);
    // The & marks the letter that answers each button, the letter the key test presses with Alt.
    EXPECT_EQ(captions, (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner) << "the activation returns to the owner";
    EXPECT_FALSE(User.RanDry());
}

// Space turns the check box on, the second Tab returns to OK and Enter answers. checked starts
// FALSE, so TRUE afterwards shows the state was written back through the pointer.
TEST_F(MessageBoxWindow, TheCheckBoxTurnsWithTheSpaceBar) {
    User.WhenIdle([&] {
        User.QueueKey(VK_TAB); // from OK round to the check box
        User.QueueKey(VK_SPACE);
        User.QueueKey(VK_TAB);
        User.QueueKey(VK_RETURN);
    });
    BOOL checked = FALSE;
    EXPECT_EQ(MessageBoxWithCheckBox(nullptr, "The board firmware is old.", "Warning", MB_OK | MB_ICONWARNING,
                                     "Do not show this again", &checked),
              IDOK);
    EXPECT_TRUE(checked);
}

// A quit message posted while the box waits makes MessageBox return 0 with ERROR_NOT_SUPPORTED,
// and the quit, with exit code 3, is left queued for the caller's own loop.
TEST_F(MessageBoxWindow, AQuitMessageEndsTheBox) {
    User.WhenIdle([] { PostQuitMessage(3); });
    EXPECT_EQ(MessageBox(nullptr, "Waiting", "Info", MB_OK), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT) << "passed on to the loop around the box";
    EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessageBoxWindow, TheBoxLooksTheSameEveryTime) {
    std::shared_ptr<gdi::TSurface> shot;
    RECT where{};
    // The window rectangle and the picture are taken inside the idle callback, before the queued
    // Enter closes the box.
    User.WhenIdle([&] {
        HWND box = GetActiveWindow();
        GetWindowRect(box, &where);
        shot = screen::CaptureWindow(box);
        User.QueueKey(VK_RETURN);
    });
    MessageBox(nullptr, "The port \"USB JTAG\" is in use by another program.\nTry again?", "Devices",
               MB_RETRYCANCEL | MB_ICONERROR | MB_DEFBUTTON2);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ((where.left + where.right) / 2, 512) << "centred on the work area";
    EXPECT_EQ((where.top + where.bottom) / 2, 364);
    const auto result = gdi::CompareWithGolden(*shot, gorvik::test::TestPath("GORVIK_FIXTURES") + "/os/message_box.png", 0,
                                               ::testing::TempDir() + "message_box.diff.png");
    EXPECT_TRUE(result.Matches) << result.Message;
}

// A context built only from settings in a temp folder has nobody at the screen: MessageBox returns
// 0 with ERROR_NOT_SUPPORTED and shows no window. The context is held to the end of the test, so
// the call runs inside it.
TEST_F(MessageBoxWindow, NobodyAtTheScreenNobodyAnswers) {
    auto nobody = std::make_unique<TScopedOsContext>(ostest::SettingsIn(Temp.Path()));
    EXPECT_EQ(MessageBox(nullptr, "Anyone?", "Question", MB_YESNO), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "no window was shown";
}

} // namespace
