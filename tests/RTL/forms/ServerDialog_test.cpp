// The server dialog: its frame (a sizeable design keeps a resizable dialog frame with system menu
// and help button), its owner, the host font over its controls, centring, kept geometry, showing
// without the toolkit's placing, dynamic help when shown, and Tab into hosted external forms.
#include "FormsTestSupport.h"

#include "RTL/ExternalForm.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "RTL/RT_WindowHelpers.h"
#include "RTL/Rt_forms_Behaviour.h"
#include "common/FileWriteFault.h"
#include "os/Input.h"
#include "os/MessageBox.h"
#include "os/OsContext.h"
#include "os/Registry.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "rtl/Scope.h"
#include "vcl/Themes.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

namespace gorvik {
namespace {

using formstest::FormsTest;
using formstest::Place;

// What a dialog class may answer differently from the base.
struct TDialogAnswers {
    // Each field's default is the base answer. The tables below fill the struct in declaration
    // order, so {true, true, false} turns off only the help button and {false, true, true} turns
    // off only kept geometry.
    bool KeepsGeometry = true;
    bool ParentedToHost = true;
    bool HasContextHelpButton = true;
    // Applied by SetColor in the read callback as the designed colour. The themes test passes
    // clWhite and expects clBtnFace back while visual styles are on, so the dialog itself may
    // replace it.
    vcl::TColor Colour = vcl::clBtnFace; // designed
};

// The dialog "PortDialog" ("Port Settings") with a client area of 300 x 180, the edit "Edit_Name",
// the button "Button_OK" designed in Courier of its own, in the border style given.
class TPortDialog : public TServerDialog {
public:
    // Everything designed is set inside the ReadFormResource callback, the way a streamed resource
    // would set it. The tests then check what TServerDialog made of it, such as a bsSizeable
    // design reported as bsDialog with Resizable set.
    TPortDialog(vcl::TComponent* owner, vcl::TBorderStyle style, TDialogAnswers answers = {})
        : TServerDialog(owner), Answers(answers) {
        // The callback captures style by value and reads Answers through this. Answers is already
        // initialised by the member-initialiser list, so SetColor sees the colour passed in.
        ReadFormResource([this, style](vcl::TReader& reader) {
            SetName("PortDialog");
            SetCaption("Port Settings");
            SetColor(Answers.Colour);
            SetBorderStyle(style);
            SetBorderIcons({vcl::biSystemMenu, vcl::biMinimize, vcl::biMaximize});
            SetClientSize(300, 180);
            // Place creates, parents and names the edit at 10,10, 150 x 21. ReadComponent then
            // applies its designed properties, and tab order 0 makes it the dialog's first stop,
            // which the Tab tests rely on.
            Name = Place<vcl::TEdit>(this, this, "Edit_Name", 10, 10, 150, 21);
            reader.ReadComponent(Name, [&] { Name->SetTabOrder(0); });
            OK = Place<vcl::TButton>(this, this, "Button_OK", 215, 145, 75, 25);
            reader.ReadComponent(OK, [&] {
                OK->SetCaption("OK");
                // The face plus ParentFont false is the design the host-font test expects to
                // survive. OK stays Courier while Edit_Name, which follows the dialog's font,
                // shows Tahoma.
                OK->GetFont()->SetName("Courier");
                OK->SetParentFont(false);
            });
        });
    }

    // Each hook answers from Answers, so one class covers every row of the table tests.
    bool KeepsGeometry() override { return Answers.KeepsGeometry; }
    bool ParentedToHost() override { return Answers.ParentedToHost; }
    bool HasContextHelpButton() override { return Answers.HasContextHelpButton; }

    TDialogAnswers Answers;
    // Filled in by the constructor; both controls have the dialog as owner and parent.
    vcl::TEdit* Name = nullptr;
    vcl::TButton* OK = nullptr;
};

class ServerDialog : public FormsTest {
protected:
    // One monitor of 800 x 600 whose work area ends at 570. The centring test expects (600 -
    // height) / 2, so the dialog is centred on the monitor's bounds, not its work area.
    ServerDialog() {
        os::screen::SetMonitors({{os::RECT{0, 0, 800, 600}, os::RECT{0, 0, 800, 570}}});
        // Kept geometry is stored under this key. The destructor clears it so that tests outside
        // this fixture have no key.
        FormsRegistryKey() = "Software\\Veltrane\\Quellmark\\Forms";
    }
    ~ServerDialog() override { FormsRegistryKey().clear(); }

    // Style and ExStyle read the bits the window really has, not the form's properties, which is
    // what the frame tests compare.
    static os::LONG_PTR Style(vcl::TWinControl* control) { return os::GetWindowLongPtr(control->GetHandle(), os::GWL_STYLE); }
    static os::LONG_PTR ExStyle(vcl::TWinControl* control) {
        return os::GetWindowLongPtr(control->GetHandle(), os::GWL_EXSTYLE);
    }
    // Shows the dialog, moves it to the bounds given, closes it as its close box would, and frees it.
    static void CloseAt(TPortDialog* dialog, int left, int top, int width, int height) {
        // Geometry is saved when the dialog closes, so the bounds must be set between Show and
        // Close. The pumps let the show and close messages be handled before the next step.
        dialog->Show();
        Pump();
        dialog->SetBounds(left, top, width, height);
        dialog->Close();
        Pump();
        // Freeing after the close leaves only the stored geometry for the next dialog to read. For
        // example, 40, 50, 420, 260 comes back as Rect(40, 50, 460, 310).
        dialog->Free();
    }
    // What the frame answers at a point of its right edge, halfway down.
    static os::LRESULT HitAtRightEdge(vcl::TCustomForm* form) {
        // The hit point is two pixels inside the right border, at mid-height. MAKELPARAM packs x
        // and y as 16-bit values, which is enough for screen coordinates on this 800 x 600
        // monitor.
        os::RECT frame;
        os::GetWindowRect(form->GetHandle(), &frame);
        return os::SendMessage(form->GetHandle(), os::WM_NCHITTEST, 0,
                               os::MAKELPARAM(static_cast<os::WORD>(frame.right - 2),
                                              static_cast<os::WORD>((frame.top + frame.bottom) / 2)));
    }
};

// ---- The frame -----------------------------------------------------------------------------------------

TEST_F(ServerDialog, ASizeableDesignShowsADialogFrameThatCanStillBeResizedWithSystemMenuAndHelpButton) {
    // The dialog is owned by the application object, and no test in this fixture frees it.
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
    EXPECT_TRUE(dialog->Resizable);
    EXPECT_EQ(dialog->GetBorderStyle(), vcl::TBorderStyle::bsDialog);
    // The design's minimize and maximize icons are dropped and the help icon is added.
    EXPECT_EQ(dialog->GetBorderIcons(), (vcl::TBorderIcons{vcl::biSystemMenu, vcl::biHelp}));
    EXPECT_EQ(dialog->GetClientWidth(), 300) << "the client area keeps its size";
    EXPECT_EQ(dialog->GetClientHeight(), 180);
    dialog->Show();
    Pump();
    // A resizable frame (WS_THICKFRAME) together with a dialog frame (WS_EX_DLGMODALFRAME) gives a
    // dialog look that can still be sized.
    EXPECT_NE(Style(dialog) & os::WS_THICKFRAME, 0);
    EXPECT_NE(Style(dialog) & os::WS_SYSMENU, 0);
    EXPECT_EQ(Style(dialog) & (os::WS_MINIMIZEBOX | os::WS_MAXIMIZEBOX), 0);
    EXPECT_NE(ExStyle(dialog) & os::WS_EX_DLGMODALFRAME, 0);
    EXPECT_NE(ExStyle(dialog) & os::WS_EX_CONTEXTHELP, 0);
    // The owner is the host's main window, as ParentedToHost answers true by default.
    EXPECT_EQ(os::GetWindow(dialog->GetHandle(), os::GW_OWNER), Host->Windows().MainWindow());
    ExpectLooksLike(dialog->GetHandle(), "sizeable_dialog.png");

    EXPECT_EQ(HitAtRightEdge(dialog), os::HTRIGHT);
    os::RECT frame;
    os::GetWindowRect(dialog->GetHandle(), &frame);
    const int middle = (frame.top + frame.bottom) / 2;
    // The drag runs from two pixels inside the edge to 58 pixels outside it, 60 pixels in all, so
    // the client width goes from 300 to 360.
    User.Drag(os::POINT{frame.right - 2, middle}, os::POINT{frame.right + 58, middle});
    Pump();
    EXPECT_EQ(dialog->GetClientWidth(), 360) << "dragged 60 pixels wider";
}

TEST_F(ServerDialog, AFixedDesignKeepsAFixedFrame) {
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
    EXPECT_FALSE(dialog->Resizable);
    dialog->Show();
    Pump();
    EXPECT_EQ(Style(dialog) & os::WS_THICKFRAME, 0);
    EXPECT_NE(ExStyle(dialog) & os::WS_EX_CONTEXTHELP, 0);
    // Without WS_THICKFRAME the right edge gives no sizing hit, so the user cannot resize the
    // window by dragging.
    EXPECT_NE(HitAtRightEdge(dialog), os::HTRIGHT);
    ExpectLooksLike(dialog->GetHandle(), "fixed_dialog.png");
}

// A port dialog that counts the window-creation messages reaching its own message handling.
class TWatchedPortDialog : public TPortDialog {
public:
    using TPortDialog::TPortDialog;
    // Counts WM_NCCREATE messages that reach Dispatch.
    int NcCreates = 0;

protected:
    // Dispatch is the form's own message handling. Counting before passing the message on records
    // every WM_NCCREATE that gets this far.
    void Dispatch(vcl::TMessage& message) override {
        if (message.Msg == os::WM_NCCREATE)
            ++NcCreates;
        TPortDialog::Dispatch(message);
    }
};

TEST_F(ServerDialog, TheWindowCreationOfAResizableDialogTakesTheDefaultWayPastTheFormsOwnHandling) {
    const struct {
        vcl::TBorderStyle style;
        // The number of WM_NCCREATE messages expected at Dispatch: none for a sizeable design, one
        // for a fixed one.
        int reachingTheForm;
    } cases[] = {
        {vcl::TBorderStyle::bsSizeable, 0},
        {vcl::TBorderStyle::bsDialog, 1},
    };
    for (const auto& c : cases) {
        auto* dialog = new TWatchedPortDialog(&vcl::Application(), c.style);
        // HandleNeeded creates the window without showing it, so only creation messages are
        // counted.
        dialog->HandleNeeded();
        EXPECT_EQ(dialog->NcCreates, c.reachingTheForm) << static_cast<int>(c.style);
        // The buffer is zeroed so that a failed GetWindowText still leaves an empty, terminated
        // string. The 13 characters of "Port Settings" fit easily.
        char caption[64] = {};
        os::GetWindowText(dialog->GetHandle(), caption, sizeof caption);
        // Even when the form's own handling is passed by, the window still gets its caption, so
        // the default creation handling must run.
        EXPECT_STREQ(caption, "Port Settings") << "the default handling names the window";
        dialog->Free();
    }
}

TEST_F(ServerDialog, TheDialogsAnswersDecideItsHelpButtonAndOwner) {
    const struct {
        const char* name;
        TDialogAnswers answers;
        bool helpButton;
        bool ownedByHost;
    } cases[] = {
        {"base answers", {}, true, true},
        {"no help button", {true, true, false}, false, true},
        {"not parented to the host", {true, false, true}, true, false},
    };
    for (const auto& c : cases) {
        auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable, c.answers);
        dialog->Show();
        Pump();
        EXPECT_EQ((ExStyle(dialog) & os::WS_EX_CONTEXTHELP) != 0, c.helpButton) << c.name;
        const os::HWND owner = os::GetWindow(dialog->GetHandle(), os::GW_OWNER);
        EXPECT_EQ(owner == Host->Windows().MainWindow(), c.ownedByHost) << c.name;
        // Whatever the answers are, DialogValue is expected to stay 0 and DialogFlag to stay true.
        EXPECT_EQ(dialog->DialogValue(), 0);
        EXPECT_TRUE(dialog->DialogFlag());
        dialog->Free();
    }
}

TEST_F(ServerDialog, TheHostFontCoversTheControlsThatFollowTheDialogsFontAndNoOwnFont) {
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
    // The design sets no face for the dialog, so Tahoma has come from the host.
    EXPECT_EQ(dialog->GetFont()->GetName(), "Tahoma");
    EXPECT_EQ(dialog->Name->GetFont()->GetName(), "Tahoma") << "a designed control with the dialog's font";
    EXPECT_EQ(dialog->OK->GetFont()->GetName(), "Courier") << "a designed font of its own";
    // The button is created with the dialog only as owner. It takes the dialog's font once
    // SetParent makes the dialog its parent.
    auto* later = vcl::Create<vcl::TButton>(dialog);
    later->SetParent(dialog);
    EXPECT_EQ(later->GetFont()->GetName(), "Tahoma") << "added later with the dialog's font";
    auto* own = vcl::Create<vcl::TButton>(dialog);
    // Changing the face before parenting is enough for this button to keep a font of its own; it
    // needs no SetParentFont(false).
    own->GetFont()->SetName("Courier");
    own->SetParent(dialog);
    EXPECT_EQ(own->GetFont()->GetName(), "Courier") << "added later with a font of its own";
}

TEST_F(ServerDialog, AControlAddedWhileTranslatingTakesTheLocaleFontTheHostMakesOfIt) {
    // A global switch. It is reset at the end of the test so that later tests do not translate.
    TranslationActive() = true;
    Host->Preferences().UseSystemLocaleLanguage = true;
    // The callback writes "Verdana" into the LOGFONT and puts the terminator at index 7, well
    // inside the face-name buffer.
    Host->Preferences().UpdateFont = [](os::LOGFONTA& font) {
        const std::string face = "Verdana";
        std::copy(face.begin(), face.end(), font.lfFaceName);
        font.lfFaceName[face.size()] = 0;
        return 1;
    };
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
    EXPECT_EQ(dialog->OK->GetFont()->GetName(), "Courier") << "no locale font while the dialog is read";
    EXPECT_EQ(dialog->Name->GetFont()->GetName(), "Tahoma") << "no locale font while the dialog is read";
    // With UseHostFont off, a control added later takes the locale font even though it set Courier
    // and ParentFont false.
    dialog->UseHostFont = false;
    auto* later = vcl::Create<vcl::TButton>(dialog);
    later->GetFont()->SetName("Courier");
    later->SetParentFont(false);
    later->SetParent(dialog);
    EXPECT_EQ(later->GetFont()->GetName(), "Verdana");
    TranslationActive() = false;
}

TEST_F(ServerDialog, UnderTheSystemsVisualStylesADialogTakesTheButtonFaceColour) {
    for (bool themed : {false, true}) {
        // The loop runs once unthemed and once themed. Themes are switched off again after the
        // loop so that later tests draw unthemed.
        os::themes::SetThemesEnabled(themed);
        TDialogAnswers answers;
        answers.Colour = vcl::clWhite;
        auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog, answers);
        EXPECT_EQ(dialog->GetColor(), themed ? vcl::clBtnFace : vcl::clWhite) << themed;
        dialog->Free();
    }
    os::themes::SetThemesEnabled(false);
}

// ---- Place and geometry -------------------------------------------------------------------------------

TEST_F(ServerDialog, ADialogIsCentredOnTheActiveMonitorAndASizeableOneComesBackWhereItWasClosed) {
    auto* first = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
    // (800 - width) / 2 and (600 - height) / 2 use the monitor set up in the fixture.
    EXPECT_EQ(first->GetLeft(), (800 - first->GetWidth()) / 2);
    EXPECT_EQ(first->GetTop(), (600 - first->GetHeight()) / 2);
    // Stores 40, 50, 420, 260 for the sizeable dialogs created afterwards.
    CloseAt(first, 40, 50, 420, 260);

    auto* second = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
    EXPECT_EQ(second->GetBoundsRect(), vcl::Rect(40, 50, 460, 310));
    second->Free();

    const struct {
        const char* name;
        vcl::TBorderStyle style;
        TDialogAnswers answers;
    } notKept[] = {
        {"fixed frame", vcl::TBorderStyle::bsDialog, {}},
        {"geometry not kept", vcl::TBorderStyle::bsSizeable, {false, true, true}},
    };
    for (const auto& c : notKept) {
        auto* dialog = new TPortDialog(&vcl::Application(), c.style, c.answers);
        EXPECT_EQ(dialog->GetLeft(), (800 - dialog->GetWidth()) / 2) << c.name << ": centred, not restored";
        CloseAt(dialog, 5, 6, 400, 250);
        auto* again = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
        // "again" is a sizeable dialog with the base answers, so it still finds 40, 50 from the
        // first dialog. That shows the dialog whose geometry is not kept overwrote nothing.
        EXPECT_EQ(again->GetBoundsRect(), vcl::Rect(40, 50, 460, 310)) << c.name << ": nothing saved";
        again->Free();
    }
}

// A registry that cannot take the geometry (a full disk, a registry folder that cannot be made):
// the dialog closes all the same, one error box names it by its caption and says what happened
// and where, and the geometry stored before is kept.
TEST_F(ServerDialog, ADialogWhoseGeometryCannotBeSavedClosesAndSaysWhyOnce) {
    const std::string root = os::CurrentContext().GetSettings().RegistryRoot;
    const std::string plain = root + "-plain";
    // A plain file at root-plain, so a registry folder below it can never be made.
    std::ofstream(plain) << "a file, not a folder";
    enum class TFault { FullDisk, FolderCannotBeMade };
    const struct {
        const char* Name;
        TFault Fault;
        std::string Why;
    } cases[] = {
        {"a full disk", TFault::FullDisk,
         "The registry file \"" + root + "/HKEY_CURRENT_USER.hive\" cannot be written: the disk holding \"" + root +
             "\" is full."},
        {"a registry folder below a file", TFault::FolderCannotBeMade,
         "The registry folder \"" + plain + "/registry\" cannot be made: \"" + plain + "\" is a file, not a folder."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Stores 40, 50, 420, 260 with a working registry, so the failed save below has earlier
        // geometry to keep.
        CloseAt(new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable), 40, 50, 420, 260);

        os::ClearMessageBoxLog();
        auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
        const std::string expected =
            "The size and place of the window \"Port Settings\" could not be saved: " + c.Why;
        dialog->Show();
        Pump();
        dialog->SetBounds(10, 20, 400, 250);
        {
            // Held in an optional so the fault exists only in the full-disk case and ends at the
            // closing brace. It is armed for the pattern ".hive.tmp." with ENOSPC, the errno of a
            // full disk.
            std::optional<testfiles::TFileWriteFault> fullDisk;
            if (c.Fault == TFault::FullDisk)
                fullDisk.emplace(".hive.tmp.", ENOSPC);
            else
                os::CurrentContext().SetRegistryRoot(plain + "/registry");
            dialog->Close();
            Pump();
        }
        // The working root is restored before the ASSERT below. If that ASSERT fails and returns
        // early, the broken root still does not remain.
        os::CurrentContext().SetRegistryRoot(root);
        EXPECT_FALSE(dialog->GetVisible()) << "the dialog closed";
        const std::vector<os::TMessageBoxRequest> boxes = os::GetMessageBoxLog();
        // Exactly one error box per failed close, even though the save failed.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, expected);
        dialog->Free();
        auto* again = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
        EXPECT_EQ(again->GetBoundsRect(), vcl::Rect(40, 50, 460, 310)) << "the geometry stored before";
        again->Free();
    }
}

// A folder where the registry's file should be is set aside at the first close, with one report
// naming both; the geometry is saved and no box is shown, then or at any later close.
TEST_F(ServerDialog, AFolderInTheRegistryFilesPlaceIsSetAsideOnceAndTheGeometrySaved) {
    const std::string hive = os::CurrentContext().GetSettings().RegistryRoot + "/HKEY_CURRENT_USER.hive";
    CloseAt(new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable), 40, 50, 420, 260);
    // The hive file is replaced by a folder that is not empty, so the registry finds a folder
    // where its file should be.
    std::filesystem::remove(hive);
    std::filesystem::create_directories(hive + "/inside");
    std::vector<std::string> reports;
    os::SetRegistrySetAsideReport(
        [&](const std::string& file, const std::string& keptAs) { reports.push_back(file + " -> " + keptAs); });
    // Clears the report hook when the test ends, including through a failed ASSERT.
    const rtl::TScopeExit reportAsUsual([] { os::SetRegistrySetAsideReport(nullptr); });
    os::ClearMessageBoxLog();
    // Two closes: the first sets the folder aside and saves, the second saves into the registry as
    // it now is. Both must restore their geometry.
    for (const int left : {10, 30}) {
        CloseAt(new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable), left, 20, 400, 250);
        auto* again = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
        // For left 10 this is Rect(10, 20, 410, 270).
        EXPECT_EQ(again->GetBoundsRect(), vcl::Rect(left, 20, left + 400, 270)) << "saved";
        again->Free();
    }
    EXPECT_TRUE(os::GetMessageBoxLog().empty());
    ASSERT_EQ(reports.size(), 1u);
    // rfind at position 0 tests that the report starts with this text. Only the part before the
    // varying suffix after ".unreadable-" is compared.
    EXPECT_EQ(reports[0].rfind(hive + " -> " + hive + ".unreadable-", 0), 0u) << reports[0];
}

TEST_F(ServerDialog, ACloseTheDialogRefusesSavesNothing) {
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
    // Refusing in OnCloseQuery stops the close, so no geometry is stored.
    dialog->OnCloseQuery = [](rtl::TObject*, bool& canClose) { canClose = false; };
    dialog->Show();
    Pump();
    dialog->SetBounds(30, 30, 400, 250);
    dialog->Close();
    EXPECT_TRUE(dialog->GetVisible());
    dialog->Free();
    auto* again = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsSizeable);
    // The refused bounds of 30, 30 must not come back.
    EXPECT_NE(again->GetLeft(), 30);
}

// ---- Showing --------------------------------------------------------------------------------------------

TEST_F(ServerDialog, ADialogWithAPositionSettingIsShownWhereItIsWithoutTheToolkitsPlacing) {
    for (vcl::TPosition position : {vcl::TPosition::poScreenCenter, vcl::TPosition::poDesktopCenter,
                                    vcl::TPosition::poMainFormCenter}) {
        auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
        dialog->SetPosition(position);
        // The bounds are set after the position setting. The checks below expect them unchanged,
        // so the position setting does not move the dialog when it is shown.
        dialog->SetBounds(12, 14, 340, 220);
        int shown = 0;
        // OnShow must fire exactly once per Show.
        dialog->OnShow = [&](rtl::TObject*) { ++shown; };
        dialog->Show();
        Pump();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(os::IsWindowVisible(dialog->GetHandle()));
        EXPECT_EQ(dialog->GetLeft(), 12);
        EXPECT_EQ(dialog->GetTop(), 14);
        // fsShowing must be cleared again once Show has finished.
        EXPECT_FALSE(dialog->GetFormState().Contains(vcl::fsShowing));
        dialog->Free();
    }
}

TEST_F(ServerDialog, ADialogShownDirectlyTakesTheShowCommandOfItsWindowState) {
    const struct {
        vcl::TWindowState state;
        bool maximized;
        bool minimized;
    } cases[] = {
        {vcl::TWindowState::wsNormal, false, false},
        {vcl::TWindowState::wsMinimized, false, true},
        {vcl::TWindowState::wsMaximized, true, false},
    };
    for (const auto& c : cases) {
        auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
        dialog->SetPosition(vcl::TPosition::poScreenCenter);
        // The window state alone decides the show command: normal, minimized or maximized.
        dialog->SetWindowState(c.state);
        dialog->Show();
        Pump();
        EXPECT_TRUE(os::IsWindowVisible(dialog->GetHandle())) << static_cast<int>(c.state);
        EXPECT_EQ(os::IsZoomed(dialog->GetHandle()) != 0, c.maximized) << static_cast<int>(c.state);
        EXPECT_EQ(os::IsIconic(dialog->GetHandle()) != 0, c.minimized) << static_cast<int>(c.state);
        dialog->Free();
    }
}

TEST_F(ServerDialog, AFailingShowEventGoesToTheApplicationAndTheDialogIsStillShown) {
    std::vector<std::string> reported;
    // An exception from OnShow is expected to reach this handler rather than leave Show.
    vcl::Application().OnException = [&](rtl::TObject*, const std::exception& e) {
        reported.push_back(e.what());
    };
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
    dialog->SetPosition(vcl::TPosition::poScreenCenter);
    dialog->OnShow = [](rtl::TObject*) { throw rtl::Exception("no ports"); };
    dialog->Show();
    Pump();
    EXPECT_EQ(reported, std::vector<std::string>{"no ports"});
    EXPECT_TRUE(os::IsWindowVisible(dialog->GetHandle()));
    // Clears the handler so that later tests do not report into this test's vector.
    vcl::Application().OnException = nullptr;
}

TEST_F(ServerDialog, AShownDialogPutsItsOwnTopicInTheDynamicHelp) {
    // The form help map lists Dlg_PortDialog. The expected address builds the topic page as "Dlg_"
    // plus the form's name plus ".htm".
    WriteFormHelpMap("Dlg_PortDialog=5\n");
    auto* dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
    // Nothing is sent to the knowledge panel before the dialog is shown.
    EXPECT_EQ(LastHelpAddress(), "");
    dialog->Show();
    Pump();
    EXPECT_EQ(LastHelpAddress(), "Address=" + FormHelpFileName() + "::/Dlg_PortDialog.htm");
}

// ---- Tab into hosted forms ------------------------------------------------------------------------------

// A form of another module as the dialog hosts it: two edits, the second one first in tab order.
class HostedForm : public ServerDialog {
protected:
    HostedForm() {
        Dialog = new TPortDialog(&vcl::Application(), vcl::TBorderStyle::bsDialog);
        // The holder sits inside the dialog at 10,40, 200 x 90.
        Holder = Place<TExternalFormComponent>(Dialog, Dialog, "Holder_Network", 10, 40, 200, 90);
        // The wrapper owns the hosted form and frees it with itself.
        Guest = new vcl::TForm(nullptr);
        Guest->SetName("NetworkForm");
        // Edit_Later is placed before Edit_First. Setting Edit_First's tab order to 0 makes it the
        // first stop, so the tests show that tab order, not creation order, is followed.
        Later = Place<vcl::TEdit>(Guest, Guest, "Edit_Later", 8, 40, 120, 21);
        First = Place<vcl::TEdit>(Guest, Guest, "Edit_First", 8, 8, 120, 21);
        First->SetTabOrder(0);
        Wrapper = rtl::MakeCounted<TExternalForm>(Guest, true);
        Holder->SetExternalForm(Wrapper.get());
        // Placing the form gives the holder its parent anew, which puts it last in tab order.
        Holder->SetTabOrder(1);
        // Gives the dialog the tab order Edit_Name 0, holder 1, OK 2.
        Dialog->OK->SetTabOrder(2);
        Dialog->Show();
        Pump();
    }
    ~HostedForm() override {
        // The form is detached from the holder before the wrapper is released, so the holder is
        // not left pointing at a freed wrapper.
        Holder->SetExternalForm(nullptr);
        Wrapper.reset();
    }

    TPortDialog* Dialog = nullptr;
    TExternalFormComponent* Holder = nullptr;
    vcl::TForm* Guest = nullptr;
    vcl::TEdit* First = nullptr;
    vcl::TEdit* Later = nullptr;
    rtl::ComPtr<TExternalForm> Wrapper;
};

TEST_F(HostedForm, TabOntoAHolderFocusesTheFirstTabStopControlOfTheHostedForm) {
    Dialog->Name->SetFocus();
    Pump();
    // From Edit_Name, Tab reaches the holder, and focus goes to the hosted form's first tab stop.
    User.Key(os::VK_TAB);
    EXPECT_EQ(os::GetFocus(), First->GetHandle());
    Dialog->OK->SetFocus();
    Pump();
    // Shift+Tab from OK reaches the holder from behind, yet focus still goes to Edit_First, not to
    // Edit_Later.
    User.Key(os::VK_TAB, {os::VK_SHIFT});
    EXPECT_EQ(os::GetFocus(), First->GetHandle()) << "Shift+Tab goes back into the hosted form";
    // Focus is set through the window system directly, not through the form.
    os::SetFocus(Dialog->OK->GetHandle());
    Pump();
    User.Key(os::VK_TAB);
    EXPECT_EQ(os::GetFocus(), Dialog->Name->GetHandle()) << "past the last control back to the first";
}

TEST_F(HostedForm, TabWithCtrlIsNotTheDialogsNavigation) {
    Dialog->Name->SetFocus();
    Pump();
    // CM_DIALOGKEY with VK_TAB is the dialog's navigation message. It is sent below with Perform
    // while Ctrl is held.
    vcl::TMessage message{vcl::CM_DIALOGKEY, static_cast<os::WPARAM>(os::VK_TAB), 0, 0};
    // Ctrl is pressed through the input layer and pumped, so the key state reads it as down when
    // the message is handled.
    os::input::InjectKey(os::VK_CONTROL, true);
    Pump();
    Dialog->Perform(message.Msg, message.WParam, message.LParam);
    os::input::InjectKey(os::VK_CONTROL, false);
    Pump();
    // Focus stays on Edit_Name, so a Tab with Ctrl held does not move it.
    EXPECT_EQ(os::GetFocus(), Dialog->Name->GetHandle());
}

} // namespace
} // namespace gorvik
