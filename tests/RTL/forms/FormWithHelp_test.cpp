// The form with help: the host's font, the locale fonts, test-mode modal showing, F1 on a control,
// the topic search through forms and frames, the title-bar context help; the view form's keys; the
// hint window without shadow and the centring and colour routines.
#include "FormsTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "host/GUIManager.h"
#include "os/Input.h"
#include "os/gdi/Gdi.h"
#include "os/SystemInfo.h"
#include "vcl/ExtCtrls.h"

#include <fcntl.h>
#include <unistd.h>

namespace gorvik {
namespace {

using formstest::FormsTest;
using formstest::Place;

// A form of the plug-in with its design; F1 can be recorded instead of shown.
class TSettingsForm : public TFormWithHelp {
public:
    // The design is read in the constructor, so the reader callback runs while the form is still
    // being built and fills the fixture's control pointers.
    explicit TSettingsForm(vcl::TComponent* owner, const TFormDesign& design = {}) : TFormWithHelp(owner) {
        ReadFormResource(design);
    }
    using TFormWithHelp::ReadFormResource;

    // With RecordHelp set, F1 only records the control's name, or "nil" for none, so tests can see
    // which control help was asked for without any help being shown.
    void ShowHelpForControl(vcl::TControl* control) override {
        if (!RecordHelp) {
            TFormWithHelp::ShowHelpForControl(control);
            return;
        }
        HelpAskedFor.push_back(control ? control->GetName() : "nil");
    }

    bool RecordHelp = false;
    std::vector<std::string> HelpAskedFor;
};

// A view form as panels and editors are.
class TDevicesForm : public TServerViewForm {
public:
    explicit TDevicesForm(vcl::TComponent* owner) : TServerViewForm(owner) { ReadFormResource({}); }
};

// The form being read from a design.
template <class T = TSettingsForm>
T* Root(vcl::TReader& reader) {
    // The reader's root is the form under construction; the cast relies on the caller naming the
    // form's real class.
    return static_cast<T*>(reader.GetRoot());
}

class FormWithHelp : public FormsTest {
protected:
    // The form "SettingsForm" ("Board Settings") designed in Courier, with the button "Button_Apply"
    // in Courier of its own, the edit "Edit_Port", and the frame "Frame_Network" holding the edit
    // "Edit_Address".
    TSettingsForm* MakeSettingsForm() {
        // Controls are placed and then passed to ReadComponent as a design stream would pass them.
        // Apply's callback gives it a font of its own, and the other controls keep their parent's
        // font. The form is designed in Courier, which the host font later replaces.
        return new TSettingsForm(&vcl::Application(), [this](vcl::TReader& reader) {
            TSettingsForm* form = Root(reader);
            form->SetName("SettingsForm");
            form->SetCaption("Board Settings");
            form->SetBounds(100, 100, 320, 200);
            form->GetFont()->SetName("Courier");
            Port = Place<vcl::TEdit>(form, form, "Edit_Port", 8, 8, 120, 21);
            reader.ReadComponent(Port, {});
            Apply = Place<vcl::TButton>(form, form, "Button_Apply", 220, 8, 75, 25);
            reader.ReadComponent(Apply, [&] {
                Apply->GetFont()->SetName("Courier");
                Apply->SetParentFont(false);
            });
            // Address is owned by the form but parented by the frame, so it counts both as a frame
            // control and as a form component.
            Frame = Place<vcl::TFrame>(form, form, "Frame_Network", 8, 40, 200, 100);
            Address = Place<vcl::TEdit>(form, Frame, "Edit_Address", 8, 8, 120, 21);
            reader.ReadComponent(Frame, {});
            reader.ReadComponent(Address, {});
        });
    }

    // Shows the form and puts the focus on the control.
    void ShowWithFocusOn(vcl::TCustomForm* form, vcl::TWinControl* control) {
        // The first pump lets the window appear before focus moves, and the second delivers the
        // focus messages.
        form->Show();
        Pump();
        control->SetFocus();
        Pump();
    }

    // These are filled by MakeSettingsForm's design callback each time a form is made, so they
    // always point into the latest form.
    vcl::TEdit* Port = nullptr;
    vcl::TButton* Apply = nullptr;
    vcl::TFrame* Frame = nullptr;
    vcl::TEdit* Address = nullptr;
};

// ---- Fonts -------------------------------------------------------------------------------------------

TEST_F(FormWithHelp, TheHostsFontIsKeptAtConstructionAndGivenToTheFormWhenItIsLoaded) {
    // The form is designed in Courier, yet after loading it carries the host's Tahoma 8, while
    // Apply, which has a font of its own, stays in Courier.
    TSettingsForm* form = MakeSettingsForm();
    EXPECT_TRUE(form->UseHostFont);
    EXPECT_EQ(form->HostFont->GetName(), "Tahoma");
    EXPECT_EQ(form->HostFont->GetSize(), 8);
    EXPECT_EQ(form->GetFont()->GetName(), "Tahoma") << "the form's own font after loading";
    EXPECT_TRUE(form->GetShowHint());
    EXPECT_TRUE(form->HelpEnabled);
    EXPECT_EQ(Apply->GetFont()->GetName(), "Courier") << "a control's own font stays";
    EXPECT_EQ(Address->GetFont()->GetName(), "Tahoma") << "a control with its parent's font follows";

    // The tree: controls with their parent's font take the host's, inside frames too; a font of
    // their own stays.
    auto* inner = Place<vcl::TButton>(form, Frame, "Button_Inner", 8, 40, 75, 25);
    inner->GetFont()->SetName("Courier");
    auto* innerPlain = Place<vcl::TButton>(form, Frame, "Button_InnerPlain", 90, 40, 75, 25);
    Port->GetFont()->SetName("Courier");
    form->GetFont()->SetName("Courier");
    // Reapplying walks the whole control tree, frames included. Controls that follow their parent
    // get the host font, and controls whose font was set directly keep it, as Port does after
    // being set to Courier here.
    form->ApplyFontTree(form);
    EXPECT_EQ(Apply->GetFont()->GetName(), "Courier");
    EXPECT_EQ(inner->GetFont()->GetName(), "Courier") << "inside a frame";
    EXPECT_EQ(Port->GetFont()->GetName(), "Courier") << "an edit";
    EXPECT_EQ(innerPlain->GetFont()->GetName(), "Tahoma") << "inside a frame, with its parent's font";
    EXPECT_EQ(Address->GetFont()->GetName(), "Tahoma");
    // The host was asked for its default font with argument 0.
    EXPECT_EQ(Calls("Client", "GetDefaultFont").front(), "Client.GetDefaultFont(0)");
}

TEST_F(FormWithHelp, WithoutHostTheFormKeepsItsDesignedFonts) {
    // With no client there is no host font: construction keeps Courier, and ApplyHostFont leaves
    // any font unchanged.
    SetClient(nullptr);
    TSettingsForm* form = MakeSettingsForm();
    EXPECT_FALSE(form->UseHostFont);
    EXPECT_FALSE(HostFontAvailable());
    form->ApplyFontTree(form);
    EXPECT_EQ(form->GetFont()->GetName(), "Courier");
    EXPECT_EQ(Apply->GetFont()->GetName(), "Courier");

    vcl::TFont font;
    font.SetName("Arial");
    ApplyHostFont(&font);
    EXPECT_EQ(font.GetName(), "Arial");
}

// Every attribute the host font covers is overwritten, not only the name; a null font is accepted.
TEST_F(FormWithHelp, TheHostFontReplacesNameSizeStyleColourAndCharacterSet) {
    vcl::TFont font;
    font.SetName("Arial");
    font.SetSize(14);
    font.SetStyle({vcl::fsBold, vcl::fsItalic});
    font.SetColor(vcl::clRed);
    font.SetCharset(128);
    ApplyHostFont(&font);
    EXPECT_EQ(font.GetName(), "Tahoma");
    EXPECT_EQ(font.GetSize(), 8);
    EXPECT_TRUE(font.GetStyle().Empty());
    EXPECT_NE(font.GetColor(), vcl::clRed);
    EXPECT_NE(font.GetCharset(), 128);
    ApplyHostFont(nullptr);
}

// Each step below turns off one condition in turn and checks that the count of UpdateFont requests
// does not grow: the host font in use, translation off, a form being read, a nonzero loading
// depth, and no locale font wanted. Only with every condition met is the button's single font sent
// to the host.
TEST_F(FormWithHelp, LocaleFontsAreAskedOfTheHostOnlyWhenEveryConditionHolds) {
    TranslationActive() = true;
    Host->Preferences().UseSystemLocaleLanguage = true;
    TSettingsForm* form = MakeSettingsForm();
    ASSERT_TRUE(form->UseLocaleFont);
    const auto asked = [&] { return Calls("ClientAPI", "UpdateFont").size(); };

    form->ApplyLocaleFonts(Apply);
    EXPECT_EQ(asked(), 0u) << "the host supplies its font";

    form->UseHostFont = false;
    form->ApplyLocaleFonts(Apply);
    EXPECT_EQ(asked(), 1u) << "the button's one font";

    TranslationActive() = false;
    form->ApplyLocaleFonts(Apply);
    EXPECT_EQ(asked(), 1u) << "translation is off";
    TranslationActive() = true;

    // The callback runs inside ReadFormResource, so the request is refused while the form is
    // reading.
    form->ReadFormResource([&](vcl::TReader&) { form->ApplyLocaleFonts(Apply); });
    EXPECT_EQ(asked(), 1u) << "a form is being read";

    LoadingDepth() = 1;
    form->ApplyLocaleFonts(Apply);
    EXPECT_EQ(asked(), 1u) << "a form resource is being read";
    LoadingDepth() = 0;

    form->UseLocaleFont = false;
    form->ApplyLocaleFonts(Apply);
    EXPECT_EQ(asked(), 1u) << "the locale language is not wanted";
    TranslationActive() = false;
}

// The host callback rewrites the logical font to Verdana, height -20, charset 204. A nonzero
// answer means the rewrite is used; with 0 the button keeps its font, and the form keeps the
// Tahoma it got at loading.
TEST_F(FormWithHelp, ALocaleFontIsMadeAnewFromItsLogicalFontAsTheHostAdjustsIt) {
    const struct {
        const char* name;
        int32_t answer;
        const char* face;
        int height;
        uint8_t charset;
        const char* formFace;
    } cases[] = {
        {"the host changed the font", 1, "Verdana", -20, 204, "Verdana"},
        {"the host answers 0", 0, "Courier", -11, 1, "Tahoma"},
    };
    TranslationActive() = true;
    Host->Preferences().UseSystemLocaleLanguage = true;
    for (const auto& c : cases) {
        std::vector<std::string> offered;
        // Records each face offered, then overwrites face, height and charset in place, writing
        // the terminator right after the copied face.
        Host->Preferences().UpdateFont = [&](os::LOGFONTA& font) {
            offered.emplace_back(font.lfFaceName);
            const std::string face = "Verdana";
            std::copy(face.begin(), face.end(), font.lfFaceName);
            font.lfFaceName[face.size()] = 0;
            font.lfHeight = -20;
            font.lfCharSet = 204;
            return c.answer;
        };
        TSettingsForm* form = MakeSettingsForm();
        form->UseHostFont = false;
        Apply->GetFont()->SetName("Courier");
        Apply->GetFont()->SetHeight(-11);
        Apply->GetFont()->SetCharset(1);
        // Applied to the form, the call also handles the components the form owns, which is why
        // Apply changes.
        form->ApplyLocaleFonts(form);
        EXPECT_EQ(Apply->GetFont()->GetName(), c.face) << c.name << ": an owned component";
        EXPECT_EQ(Apply->GetFont()->GetHeight(), c.height) << c.name;
        EXPECT_EQ(Apply->GetFont()->GetCharset(), c.charset) << c.name;
        EXPECT_EQ(form->GetFont()->GetName(), c.formFace) << c.name << ": the component itself";
        EXPECT_NE(std::find(offered.begin(), offered.end(), "Courier"), offered.end())
            << c.name << ": the host is offered the button's current font";
        // Each form is freed every round, because MakeSettingsForm reassigns the fixture's control
        // pointers.
        form->Free();
    }
    Host->Preferences().UpdateFont = nullptr;
    TranslationActive() = false;
}

// ---- Test mode -------------------------------------------------------------------------------------

using FormWithHelpDeathTest = FormWithHelp;

// In test mode, ShowModal writes one line with the class name and caption to standard output, then
// exits with code 1. Standard output is redirected inside the death-test child, so the parent
// reads the file afterwards.
TEST_F(FormWithHelpDeathTest, InTestModeAModalFormPrintsItsLineAndEndsTheRun) {
    // Only the key's presence is set up here; no value is written.
    frameworktest::CreateRegistryKey(os::HKEY_LOCAL_MACHINE, "Software\\Veltrane\\TestMode");
    TSettingsForm* form = MakeSettingsForm();
    const std::string output = Temp / "stdout.txt";
    EXPECT_EXIT(
        {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
            close(fd);
            form->ShowModal();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(frameworktest::ReadWholeFile(output), "Running modal dialog TSettingsForm Board Settings\n");
    // ShowModal ran only in the child process, so the form in this process was never shown.
    EXPECT_FALSE(form->GetVisible());
}

// ---- F1 as a key -----------------------------------------------------------------------------------

TEST_F(FormWithHelp, F1OnAControlAsksHelpForItAndWithAModifierGoesToTheHost) {
    // F1 alone asks help for the focused control, the frame's edit here, and marks the key as
    // handled.
    TSettingsForm* form = MakeSettingsForm();
    form->RecordHelp = true;
    ShowWithFocusOn(form, Address);
    User.Key(os::VK_F1);
    EXPECT_EQ(form->HelpAskedFor, std::vector<std::string>{"Edit_Address"});
    EXPECT_TRUE(form->HelpKeyHandled);

    // With Ctrl, Shift or Alt held, F1 goes to the host's shortcut lookup instead, logged with key
    // code 112 and the modifier.
    const struct {
        int modifier;
        const char* call;
    } cases[] = {
        {os::VK_CONTROL, "GUIManager.FindShortcut(112, Ctrl)"},
        {os::VK_SHIFT, "GUIManager.FindShortcut(112, Shift)"},
        {os::VK_MENU, "GUIManager.FindShortcut(112, Alt)"},
    };
    for (const auto& c : cases) {
        form->HelpKeyHandled = false;
        User.Key(os::VK_F1, {c.modifier});
        ASSERT_FALSE(Calls("GUIManager", "FindShortcut").empty()) << c.call;
        EXPECT_EQ(Calls("GUIManager", "FindShortcut").back(), c.call);
        EXPECT_TRUE(form->HelpKeyHandled) << c.call;
    }
    EXPECT_EQ(form->HelpAskedFor.size(), 1u) << "no help with a modifier held";

    // With help off, neither F1 nor Ctrl+K reaches the shortcut lookup, so the count stays as it
    // was.
    const size_t offered = Calls("GUIManager", "FindShortcut").size();
    form->HelpEnabled = false;
    User.Key(os::VK_F1);
    User.Key('K', {os::VK_CONTROL});
    EXPECT_EQ(form->HelpAskedFor.size(), 1u);
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").size(), offered) << "other keys take the toolkit's way";
}

// The registered shortcut is F1 with Ctrl. ForwardKeyToHost sees the pumped Ctrl state, so the
// press must be pumped before the call, and the process receives the text after the bar as its
// parameters.
TEST_F(FormWithHelp, AShortcutTheHostKnowsIsRunByTheHost) {
    Host->GUI().AddShortcut({os::VK_F1, false, false, true, "Client:ShowHelpIndex|Page=1"});
    std::vector<std::string> ran;
    Host->RegisterProcess("Client:ShowHelpIndex", [&](const host::THostProcessCall& call) {
        ran.push_back(call.Parameters);
        return rtl::S_OK;
    });
    os::input::InjectKey(os::VK_CONTROL, true);
    Pump();
    ForwardKeyToHost(os::VK_F1);
    os::input::InjectKey(os::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(ran, std::vector<std::string>{"Page=1"});
    ForwardKeyToHost(os::VK_F1);
    EXPECT_EQ(ran.size(), 1u) << "without Ctrl the host has no such shortcut";
    EXPECT_EQ(Calls("GUIManager", "RunFoundShortcut").size(), 1u);
}

// ---- Topics found through forms and frames ------------------------------------------------------------

TEST_F(FormWithHelp, F1ShowsTheTopicOfTheNearestFormOrFrameThatHasOne) {
    // The search starts at the focused control and takes the first container whose topic number in
    // the map is nonzero. Even for Port, a form control, the frame's topic is taken when the frame
    // has one. With no usable topic, the general popup appears in the classic help log instead.
    const struct {
        const char* name;
        const char* map;
        bool onFrame; // F1 on the frame's edit, else on the form's
        const char* topic; // "" for the general popup
    } cases[] = {
        {"the frame's topic", "Dlg_Frame_Network=20\nDlg_SettingsForm=10\n", true, "Dlg_Frame_Network"},
        {"the form's topic when the frame has none", "Dlg_SettingsForm=10\n", true, "Dlg_SettingsForm"},
        {"a frame of the form for a control of the form", "Dlg_Frame_Network=20\nDlg_SettingsForm=10\n", false,
         "Dlg_Frame_Network"},
        {"the form's topic for a control of the form", "Dlg_SettingsForm=10\n", false, "Dlg_SettingsForm"},
        {"a topic numbered 0 is missing", "Dlg_Frame_Network=0\nDlg_SettingsForm=0\n", true, ""},
        {"no topic at all", "", true, ""},
    };
    InstallClassicHelp();
    for (const auto& c : cases) {
        WriteFormHelpMap(c.map);
        TSettingsForm* form = MakeSettingsForm();
        Processes.clear();
        // Resets the classic help log so that only this case's calls remain.
        Export<helpengines::TReset>(ClassicHelpModule, "WinHelpTest_Reset")();
        ShowWithFocusOn(form, c.onFrame ? Address : Port);
        User.Key(os::VK_F1);
        // A topic found becomes an address into the form help file with ForceUpdate; otherwise the
        // popup is the second log line.
        if (*c.topic) {
            EXPECT_EQ(LastHelpAddress(), "ForceUpdate=True|Address=" + FormHelpFileName() + "::/" + c.topic + ".htm")
                << c.name;
            EXPECT_TRUE(ClassicHelpLog().empty()) << c.name;
        } else {
            EXPECT_EQ(LastHelpAddress(), "") << c.name;
            const std::vector<std::string> log = ClassicHelpLog();
            ASSERT_EQ(log.size(), 2u) << c.name;
            EXPECT_EQ(log[1], "WinHelpA 8 " + ResolveHelpFile("quorvmaster.hlp") + " 1") << c.name;
        }
        form->Free();
    }
}

// A form looks up its own name in the form help map, and a control its name in the control help
// map. Address appears in neither map, and a null control has no topic.
TEST_F(FormWithHelp, TheTopicOfAFormComesFromTheFormHelpFileAndOfAControlFromTheControlHelpFile) {
    WriteFormHelpMap("Dlg_SettingsForm=10\nDlg_Edit_Port=11\n");
    WriteControlHelpMap("Dlg_Edit_Port=31\nDlg_SettingsForm=30\n");
    TSettingsForm* form = MakeSettingsForm();
    std::string topic;
    std::string helpFile;
    EXPECT_TRUE(form->GetHelpTopic(form, topic, helpFile));
    EXPECT_EQ(topic, "Dlg_SettingsForm");
    EXPECT_EQ(helpFile, FormHelpFileName());
    EXPECT_TRUE(form->GetHelpTopic(Port, topic, helpFile));
    EXPECT_EQ(topic, "Dlg_Edit_Port");
    EXPECT_EQ(helpFile, ControlHelpFileName());
    // The two-entry control map is read once into the form's own list.
    EXPECT_EQ(form->ControlHelpContexts.GetCount(), 2) << "loaded once into the form's own list";
    EXPECT_FALSE(form->GetHelpTopic(Address, topic, helpFile));
    EXPECT_FALSE(form->GetHelpTopic(nullptr, topic, helpFile));

    Processes.clear();
    // Dynamic help sends the address without ForceUpdate, and a control with no topic sends
    // nothing.
    ShowDynamicHelpForControl(form, form);
    EXPECT_EQ(LastHelpAddress(), "Address=" + FormHelpFileName() + "::/Dlg_SettingsForm.htm");
    Processes.clear();
    ShowDynamicHelpForControl(form, Address);
    EXPECT_TRUE(Processes.empty()) << "no topic, no dynamic help";
}

// ---- Context help from the title bar ------------------------------------------------------------------

class ContextHelp : public FormWithHelp {
protected:
    // Every context-help test needs the classic help engine installed.
    ContextHelp() { InstallClassicHelp(); }

    // The context numbers the popups showed, in order.
    std::vector<std::string> PopupContexts() const {
        // Keeps the last space-separated field of each popup line, which is the context number.
        std::vector<std::string> contexts;
        for (const std::string& line : ClassicHelpLog())
            if (line.rfind("WinHelpA 8 ", 0) == 0)
                contexts.push_back(line.substr(line.rfind(' ') + 1));
        return contexts;
    }
    // Sends WM_HELP with the control's handle and a mouse position, as the system does for
    // title-bar help.
    static void SendHelp(vcl::TWinControl* control, os::POINT position = {20, 30}) {
        os::HELPINFO info;
        info.hItemHandle = control->GetHandle();
        info.MousePos = position;
        os::SendMessage(control->GetHandle(), os::WM_HELP, 0, reinterpret_cast<os::LPARAM>(&info));
    }
};

// Keys are tried in order: container name plus control name, then the container's class name
// without its leading T (TSettingsForm gives SettingsForm, TFrame gives Frame), then the parent.
// The match goes to the popup, or 0 if nothing matches. The "class key" case renames the form so
// that only the class key can match.
TEST_F(ContextHelp, TheControlIsLookedUpUnderItsContainersNameThenItsClassKeyThenItsParent) {
    const struct {
        const char* name;
        const char* map;
        bool onFrame;
        const char* context;
    } cases[] = {
        {"form name", "Dlg_SettingsForm_Edit_Port=41\nDlg_SettingsForm_Edit_Address=42\n", false, "41"},
        {"class key", "Dlg_SettingsForm_Other=1\nDlg_SettingsForm_Edit_Port=43\n", false, "43"},
        {"frame name", "Dlg_Frame_Network_Edit_Address=44\n", true, "44"},
        {"frame class key", "Dlg_Frame_Edit_Address=45\n", true, "45"},
        {"nothing", "Dlg_Other=9\n", true, "0"},
    };
    for (const auto& c : cases) {
        WriteControlHelpMap(c.map);
        TSettingsForm* form = MakeSettingsForm();
        if (std::string(c.name) == "class key")
            form->SetName("Settings");
        form->Show();
        Pump();
        Export<helpengines::TReset>(ClassicHelpModule, "WinHelpTest_Reset")();
        SendHelp(c.onFrame ? Address : Port);
        EXPECT_EQ(PopupContexts(), std::vector<std::string>{c.context}) << c.name;
        EXPECT_EQ(ClassicHelpLog().front().find(ControlHelpFileName()), 12u) << c.name;
        form->Free();
    }
}

// Edit_Inner has no key, so the key of its parent panel under the same form is used.
TEST_F(ContextHelp, AControlWithoutTopicTakesItsParentsUnderTheSameContainer) {
    WriteControlHelpMap("Dlg_SettingsForm_Panel_Ports=46\n");
    TSettingsForm* form = MakeSettingsForm();
    auto* panel = Place<vcl::TPanel>(form, form, "Panel_Ports", 150, 8, 150, 60);
    auto* inner = Place<vcl::TEdit>(form, panel, "Edit_Inner", 4, 4, 100, 21);
    form->Show();
    Pump();
    SendHelp(inner);
    EXPECT_EQ(PopupContexts(), std::vector<std::string>{"46"});
    // The status bar is cleared with index -1 and empty text.
    EXPECT_EQ(Calls("GUIManager", "SetStatus").back(), "GUIManager.SetStatus(-1, \"\")") << "status bar cleared";
}

// After F1 is handled as a key, the next WM_HELP is swallowed once and HelpKeyHandled resets, so a
// second message shows the popup; while help is off, none does.
TEST_F(ContextHelp, AHelpMessageAfterF1IsSwallowedOnceAndNothingWhileHelpIsOff) {
    WriteControlHelpMap("Dlg_SettingsForm_Edit_Port=41\n");
    TSettingsForm* form = MakeSettingsForm();
    form->RecordHelp = true;
    ShowWithFocusOn(form, Port);
    User.Key(os::VK_F1);
    SendHelp(Port);
    EXPECT_TRUE(PopupContexts().empty()) << "F1 was handled as a key";
    EXPECT_FALSE(form->HelpKeyHandled);
    SendHelp(Port);
    EXPECT_EQ(PopupContexts(), std::vector<std::string>{"41"});
    form->HelpEnabled = false;
    SendHelp(Port);
    EXPECT_EQ(PopupContexts().size(), 1u);
}

// The help button is found by scanning the caption row from the right with WM_NCHITTEST until it
// answers HTHELP; clicking it, then Port, must show Port's popup.
TEST_F(ContextHelp, TheTitleBarHelpButtonThenAClickOnAControlShowsItsPopup) {
    WriteControlHelpMap("Dlg_SettingsForm_Edit_Port=41\n");
    TSettingsForm* form = MakeSettingsForm();
    form->SetBorderStyle(vcl::TBorderStyle::bsDialog);
    form->SetBorderIcons({vcl::biSystemMenu, vcl::biHelp});
    form->Show();
    Pump();
    // The help button sits left of the close button at the right end of the caption.
    os::RECT frame;
    os::GetWindowRect(form->GetHandle(), &frame);
    // help.x starts at frame.right, so the assertion below catches a scan that found no help
    // button.
    os::POINT help{frame.right, frame.top + 12};
    for (int x = frame.right - 1; x > frame.left; --x) {
        if (os::SendMessage(form->GetHandle(), os::WM_NCHITTEST, 0, os::MAKELPARAM(x, help.y)) == os::HTHELP) {
            help.x = x;
            break;
        }
    }
    ASSERT_LT(help.x, frame.right) << "the caption has a help button";
    // The click on Port is queued for the next idle moment, after the click on the help button has
    // begun.
    User.WhenIdle([&] { User.QueueClick(os::POINT{10, 10}, Port->GetHandle()); });
    User.Click(help);
    Pump();
    EXPECT_EQ(PopupContexts(), std::vector<std::string>{"41"});
}

// ---- View forms ----------------------------------------------------------------------------------------

TEST_F(FormWithHelp, AViewFormWantsEveryKeyAndOffersWhatItDoesNotTakeToTheHost) {
    // WM_GETDLGCODE must answer 7, the dialog code this form gives.
    auto* form = new TDevicesForm(&vcl::Application());
    EXPECT_EQ(form->Perform(os::WM_GETDLGCODE), 7);
    InstallClassicHelp();
    const auto keyDown = [&](os::UINT message, os::WPARAM key) { form->Perform(message, key, 0); };

    // A key the form does not take goes to the host's shortcut lookup with its code; 'K' is 75.
    keyDown(os::WM_KEYDOWN, 'K');
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").back(), "GUIManager.FindShortcut(75)");
    // F1 shows help instead; with no topic that is the general popup, two log lines.
    keyDown(os::WM_KEYDOWN, os::VK_F1);
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").size(), 1u) << "F1 shows help";
    EXPECT_EQ(ClassicHelpLog().size(), 2u) << "the general popup, no topic being there";
    EXPECT_TRUE(form->HelpKeyHandled);
    keyDown(os::WM_SYSKEYDOWN, 'X');
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").back(), "GUIManager.FindShortcut(88)");

    // Ctrl must be down in the input state when the key arrives for F1 to go to the host; no help
    // is shown then.
    os::input::InjectKey(os::VK_CONTROL, true);
    Pump();
    keyDown(os::WM_KEYDOWN, os::VK_F1);
    os::input::InjectKey(os::VK_CONTROL, false);
    Pump();
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").back(), "GUIManager.FindShortcut(112, Ctrl)")
        << "F1 with Ctrl is offered to the host";
    EXPECT_EQ(ClassicHelpLog().size(), 2u);

    // The base getter leaves the string untouched, and the setter ignores its input.
    std::string parameters = "kept";
    form->GetViewParameters(parameters);
    form->SetViewParameters("PortID=ALL");
    EXPECT_EQ(parameters, "kept") << "the base knows no view parameters";
}

// ---- The hint window and the routines -------------------------------------------------------------------

TEST_F(FormWithHelp, TheHintWindowHasNoDropShadow) {
    // Comparing against a plain hint window shows that the shadow bit is removed while the other
    // class bits stay.
    auto* plain = new vcl::THintWindow(&vcl::Application());
    auto* hint = new TNoShadowHintWindow(&vcl::Application());
    const auto classStyle = [](vcl::TWinControl* control) {
        return os::GetClassLongPtr(control->GetHandle(), os::GCL_STYLE);
    };
    EXPECT_NE(classStyle(plain) & os::CS_DROPSHADOW, 0u);
    EXPECT_EQ(classStyle(hint) & os::CS_DROPSHADOW, 0u);
    EXPECT_EQ(classStyle(hint) & os::CS_SAVEBITS, os::CS_SAVEBITS) << "the rest of the hint window's class";
}

// The first monitor's work area is shorter than its bounds, yet the numbers show centring on the
// full monitor rectangle; the second monitor lies left of and above the origin.
TEST_F(FormWithHelp, AFormIsCentredOnTheMonitorOfTheActiveWindow) {
    ASSERT_TRUE(os::screen::SetMonitors({{os::RECT{0, 0, 800, 600}, os::RECT{0, 0, 800, 570}},
                                         {os::RECT{-1025, -300, 0, 600}, os::RECT{-1025, -300, 0, 600}}}));
    TSettingsForm* active = MakeSettingsForm();
    auto* form = new TSettingsForm(&vcl::Application());
    form->SetBounds(5, 5, 301, 150);
    const struct {
        os::RECT activeBounds;
        int left, top;
    } cases[] = {
        {os::RECT{100, 100, 300, 300}, 249, 225},     // (0 + 800 - 301) / 2, (0 + 600 - 150) / 2
        {os::RECT{-700, -100, -500, 100}, -663, 75},  // (-1025 + 0 - 301) / 2 rounds toward zero
    };
    active->Show();
    for (const auto& c : cases) {
        // Moving the active form chooses the monitor: (100, 100) lies on the first and (-700,
        // -100) on the second. Only the position changes; the size stays 301 by 150.
        active->SetBounds(c.activeBounds.left, c.activeBounds.top, 200, 200);
        os::SetActiveWindow(active->GetHandle());
        Pump();
        CenterFormOnActiveMonitor(form);
        EXPECT_EQ(form->GetLeft(), c.left);
        EXPECT_EQ(form->GetTop(), c.top);
        EXPECT_EQ(form->GetWidth(), 301);
        EXPECT_EQ(form->GetHeight(), 150);
    }
}

// Each channel of the button face colour is scaled by 1.05, rounded and capped at 255; for example
// 240 becomes 252, and 250 gives 262.5, which is capped to 255.
TEST_F(FormWithHelp, TheLightButtonFaceIsTheButtonFaceFivePercentBrighter) {
    const os::COLORREF face = os::GetSysColor(os::COLOR_BTNFACE);
    const auto light = static_cast<os::COLORREF>(GetLightBtnFaceColor());
    const auto brighter = [](unsigned channel) { return std::min(255u, static_cast<unsigned>(rtl::Round(channel * 1.05))); };
    EXPECT_EQ(os::GetRValue(light), brighter(os::GetRValue(face)));
    EXPECT_EQ(os::GetGValue(light), brighter(os::GetGValue(face)));
    EXPECT_EQ(os::GetBValue(light), brighter(os::GetBValue(face)));
}

} // namespace
} // namespace gorvik
