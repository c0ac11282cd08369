// The external-form wrapper and the views as the host stand-in places them: freeing the form,
// taking its window away, panels and document editors in the host's frames, the view operations.
#include "ViewsTestSupport.h"
#include "RTL/RT_ClientServerInterface.h"
#include "common/TestPaths.h"

#include "RTL/RT_HostStatus.h"
#include "os/Screen.h"
#include "os/gdi/GdiPng.h"

namespace viewstest {
namespace {

using gorvik::TExternalForm;

// Makes a wrapper over a form that tells when it is freed.
ComPtr<TExternalForm> Wrap(bool* freed, bool freeAtOnce, bool withWindow) {
    auto* form = new TFlaggedForm(nullptr, freed);
    if (withWindow)
        form->HandleNeeded();
    return rtl::MakeCounted<TExternalForm>(form, freeAtOnce);
}

class ExternalFormTest : public ViewsTest {};

// The form is made and given its own OnActivate before it is wrapped, so the check can show that
// the wrapper replaces the handler rather than chaining to it. freeAtOnce is true, so the form
// goes with the wrapper when the test ends.
TEST_F(ExternalFormTest, TheWrappedFormLosesItsBorderAndActivationEvent) {
    bool freed = false;
    auto* form = new TFlaggedForm(nullptr, &freed);
    bool activated = false;
    form->OnActivate = [&](rtl::TObject*) { activated = true; };
    ComPtr<TExternalForm> wrapper(rtl::MakeCounted<TExternalForm>(form, true));
    EXPECT_EQ(form->GetBorderStyle(), vcl::TBorderStyle::bsNone);
    ASSERT_TRUE(form->OnActivate);
    // Calls whatever handler is installed now, with the form as sender. If the wrapper had kept
    // the test's handler, activated would turn true.
    form->OnActivate(form);
    EXPECT_FALSE(activated) << "the wrapper's handler takes the event's place";
}

// FreedAtOnce is the value the freed flag should have right after the wrapper is released, before
// any message is handled.
struct TFreeCase {
    const char* Name;
    bool FreeAtOnce;
    bool WithWindow;
    bool WithHost;
    bool FreedAtOnce;
};

// Googletest finds this overload by argument-dependent lookup and uses it to print the parameter
// in failure output.
void PrintTo(const TFreeCase& c, std::ostream* os) {
    *os << c.Name << ": " << (c.FreeAtOnce ? "free at once" : "free later") << ", "
        << (c.WithWindow ? "with" : "without") << " window, " << (c.WithHost ? "with" : "without") << " host";
}

class FreeingTest : public ExternalFormTest, public ::testing::WithParamInterface<TFreeCase> {};

TEST_P(FreeingTest, TheFormIsFreedAtOnceOrAfterTheCurrentMessage) {
    const TFreeCase& c = GetParam();
    // Clearing the client leaves the wrapper with no host. The NoHost case expects the form to be
    // freed at once even though freeAtOnce is false.
    if (!c.WithHost)
        gorvik::SetClient(nullptr);
    bool freed = false;
    // Drops the test's reference to the wrapper straight away, so the freed flag is read just
    // after the wrapper lets go.
    Wrap(&freed, c.FreeAtOnce, c.WithWindow).reset();
    EXPECT_EQ(freed, c.FreedAtOnce);
    // Handling the queued messages lets the delayed cases free the form. In the at-once cases the
    // flag was already true, so this check holds for every case.
    Pump();
    EXPECT_TRUE(freed) << "the posted release has been handled";
}

// Traced by case: freeAtOnce true frees at once. No host frees at once even with a window. With a
// host and a window, or with no window, freeing waits for a message. The name lambda turns each
// Name into the test's suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, FreeingTest,
                         ::testing::Values(TFreeCase{"FreeAtOnce", true, false, true, true},
                                           TFreeCase{"NoHost", false, true, false, true},
                                           TFreeCase{"WindowReleasedByForm", false, true, true, false},
                                           TFreeCase{"NoWindowDelayedDestroyer", false, false, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// With freeAtOnce false and no window, this is the setup that normally waits for a message. A host
// that is shutting down makes the release free the form at once instead.
TEST_F(ExternalFormTest, AHostShuttingDownFreesTheFormAtOnce) {
    bool freed = false;
    ComPtr<TExternalForm> wrapper = Wrap(&freed, false, false);
    Host->Shutdown();
    ASSERT_TRUE(Host->IsShuttingDown());
    wrapper.reset();
    EXPECT_TRUE(freed);
}

TEST_F(ExternalFormTest, TheDelayedDestroyerFreesItsTargetAndItsWindowOnItsMessage) {
    bool freed = false;
    auto* form = new TFlaggedForm(nullptr, &freed);
    // Create hands back a raw pointer that the test never deletes. The destroyer makes its own
    // window and ends on its own posted message.
    gorvik::TDelayedDestroyer* destroyer = gorvik::TDelayedDestroyer::Create(form);
    const os::HWND window = destroyer->Window;
    ASSERT_TRUE(os::IsWindow(window));
    // SendMessage is handled synchronously. WM_USER is not the destroyer's message, so the form
    // must still be alive afterwards.
    os::SendMessage(window, os::WM_USER, 0, 0);
    EXPECT_FALSE(freed) << "other messages take the default way";
    // The destroyer's own message is queued, so only pumping frees the target and destroys the
    // destroyer's window.
    Pump();
    EXPECT_TRUE(freed);
    EXPECT_FALSE(os::IsWindow(window));
}

TEST_F(ExternalFormTest, AFormItsOwnerFreesFirstIsNotFreedAgainByTheDestroyer) {
    bool freed = false;
    // The owner is a plain component. Freeing it frees the forms it owns before the destroyer's
    // message arrives.
    auto* owner = new vcl::TComponent(nullptr);
    auto* form = new TFlaggedForm(owner, &freed);
    gorvik::TDelayedDestroyer* destroyer = gorvik::TDelayedDestroyer::Create(form);
    const os::HWND window = destroyer->Window;
    owner->Free();
    EXPECT_TRUE(freed);
    // The destroyer's target reference is cleared when the form goes, so handling its message
    // later does not free the form a second time.
    EXPECT_EQ(destroyer->Target.Get(), nullptr);
    Pump();
    EXPECT_FALSE(os::IsWindow(window)) << "the destroyer still ends on its message";
}

TEST_F(ExternalFormTest, OperationsWithoutFormDoNothingOrFail) {
    // A wrapper with no form. Operations that need no window return S_OK and do nothing, while
    // GetHandle and ShowForm return E_UNEXPECTED.
    ComPtr<TExternalForm> wrapper(rtl::MakeCounted<TExternalForm>(nullptr, false));
    // The caption starts non-empty so the test can see GetCaption overwrite it with an empty
    // string.
    std::u16string caption = u"x";
    EXPECT_EQ(wrapper->GetCaption(caption), rtl::S_OK);
    EXPECT_EQ(caption, u"");
    EXPECT_EQ(wrapper->ReleaseWindow(), rtl::S_OK);
    EXPECT_EQ(wrapper->FocusForm(), rtl::S_OK);
    EXPECT_EQ(wrapper->FocusActiveControl(), rtl::S_OK);
    EXPECT_EQ(wrapper->SetHolder(nullptr), rtl::S_OK);
    os::HWND handle = nullptr;
    EXPECT_EQ(wrapper->GetHandle(handle), rtl::E_UNEXPECTED);
    EXPECT_EQ(wrapper->ShowForm(), rtl::E_UNEXPECTED);
}

// A placed form: a visible child of the holder's window at its own left and top.
TEST_F(ExternalFormTest, PlacingAndTakingTheWindowAway) {
    bool freed = false;
    ComPtr<TExternalForm> wrapper = Wrap(&freed, true, false);
    // The frame is 400 by 300, which differs from the form's 200 by 100. This shows that placing
    // the form keeps its own size rather than filling the frame.
    ComPtr<host::THostFrame> frame = Host->Windows().CreateFrame(Host->Link(), "Frame", 400, 300);
    // SetHolder only records the frame. ShowInParent is what creates the window as the frame's
    // child and shows it, so the order matters.
    ASSERT_EQ(wrapper->SetHolder(frame.get()), rtl::S_OK);
    ASSERT_EQ(wrapper->ShowInParent(), rtl::S_OK);
    vcl::TCustomForm* form = wrapper->GetForm();
    os::HWND handle = nullptr;
    wrapper->GetHandle(handle);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(os::GetParent(handle), frame->Window());
    EXPECT_TRUE(form->GetVisible());
    int32_t left = 0, top = 0, width = 0, height = 0;
    wrapper->GetBounds(left, top, width, height);
    EXPECT_EQ((std::vector<int32_t>{left, top, width, height}), (std::vector<int32_t>{10, 20, 200, 100}));

    // An edit with typed text is added so the test can later show that the form's state outlives
    // its window.
    auto* edit = vcl::Create<vcl::TEdit>(form);
    edit->SetParent(form);
    edit->SetText("typed");
    bool hidden = false;
    form->OnHide = [&](rtl::TObject*) { hidden = true; };
    // Removing the holder hides the form, which raises OnHide. It then destroys the form's window
    // and clears its parent window, but the form itself is not freed.
    ASSERT_EQ(wrapper->SetHolder(nullptr), rtl::S_OK);
    EXPECT_TRUE(hidden) << "the hide event runs";
    EXPECT_FALSE(form->GetVisible());
    EXPECT_FALSE(form->HandleAllocated());
    EXPECT_EQ(form->GetParentWindow(), nullptr);
    // GetHandle only reports a handle that already exists. It returns null rather than creating
    // the window again.
    wrapper->GetHandle(handle);
    EXPECT_EQ(handle, nullptr) << "asking for the handle does not make the window";
    EXPECT_FALSE(freed) << "the form survives and can be placed again";

    // Setting the holder and showing again in the same order makes a new window under the frame.
    wrapper->SetHolder(frame.get());
    wrapper->ShowInParent();
    wrapper->GetHandle(handle);
    EXPECT_EQ(os::GetParent(handle), frame->Window());
    EXPECT_EQ(edit->GetText(), "typed") << "the form kept its state without its window";
}

TEST_F(ExternalFormTest, FocusActiveControlFocusesTheFirstTabStop) {
    bool freed = false;
    ComPtr<TExternalForm> wrapper = Wrap(&freed, true, false);
    vcl::TCustomForm* form = wrapper->GetForm();
    // The panel is created before both edits, yet focus goes to the first edit. So only tab stops
    // count, not creation order.
    auto* label = vcl::Create<vcl::TPanel>(form);
    label->SetParent(form);
    auto* first = vcl::Create<vcl::TEdit>(form);
    first->SetParent(form);
    auto* second = vcl::Create<vcl::TEdit>(form);
    second->SetParent(form);
    ComPtr<host::THostFrame> frame = Host->Windows().CreateFrame(Host->Link(), "Frame", 400, 300);
    wrapper->SetHolder(frame.get());
    wrapper->ShowInParent();
    ASSERT_EQ(wrapper->FocusActiveControl(), rtl::S_OK);
    EXPECT_EQ(os::GetFocus(), first->GetWindowHandle());

    // The first tab stop is now disabled, and the second edit no longer counts as a tab stop.
    // Nothing can take the focus, so the call returns E_UNEXPECTED.
    first->SetEnabled(false);
    second->SetTabStop(false);
    EXPECT_EQ(wrapper->FocusActiveControl(), rtl::E_UNEXPECTED) << "the first tab stop cannot take the focus";
}

// ---- Views --------------------------------------------------------------------------------------

class ViewTest : public ViewsTest {};

// A cursor target of the host that records the cursors it was given.
class TCursorTarget : public rtl::Implements<rtl::TInterfacedObject, gorvik::ICursorTarget> {
public:
    // Records each cursor in call order and always reports success.
    rtl::HRESULT SetCursor(int32_t cursor) override {
        Cursors.push_back(cursor);
        return rtl::S_OK;
    }
    std::vector<int32_t> Cursors;
};

TEST_F(ViewTest, APanelViewShownInTheHostsPanelFrame) {
    auto* form = new TTestPanelForm(nullptr);
    // Create gives the form its panel name and registers a notification with the host at once, as
    // the logged Register call shows.
    ComPtr<gorvik::TServerPanelView> view = gorvik::TServerPanelView::Create("InstrumentPanel", form);
    EXPECT_EQ(form->PanelName, "InstrumentPanel");
    EXPECT_EQ(Calls("NotificationRegistry", "Register"),
              std::vector<std::string>{"NotificationRegistry.Register(500, 0)"});

    // Adding the view and then making the panel visible is what makes the host create the panel
    // frame and place the form in it.
    ASSERT_EQ(Host->Client()->AddPanelView(view.get()), rtl::S_OK);
    ASSERT_EQ(Host->GUI().SetPanelVisible(u"InstrumentPanel", rtl::kTrue32), rtl::S_OK);
    const host::THostPanel* panel = Host->GUI().FindPanel("InstrumentPanel");
    ASSERT_TRUE(panel && panel->Frame);
    // SameObject compares object identity, so the form and the panel hold one and the same frame
    // object.
    EXPECT_TRUE(rtl::SameObject(form->Holder.get(), panel->Frame.get())) << "the panel form shares the holder";
    EXPECT_EQ(os::GetParent(form->GetWindowHandle()), panel->Frame->Window());
    EXPECT_EQ(form->GetWidth(), panel->Width);
    EXPECT_EQ(form->GetHeight(), panel->Height);

    form->SetCaption("Soft Devices");
    char text[64] = {};
    os::GetWindowText(panel->Frame->Window(), text, sizeof text);
    EXPECT_STREQ(text, "Soft Devices") << "the caption is mirrored to the holder's window";

    // Pending messages are handled and the frame is painted before the capture, so the image shows
    // finished drawing.
    Pump();
    os::UpdateWindow(panel->Frame->Window());
    const auto shot = os::screen::CaptureWindow(panel->Frame->Window());
    ASSERT_NE(shot, nullptr);
    const std::string golden = gorvik::test::TestPath("GORVIK_FIXTURES") + "/RTL/views/panel_in_host_frame.png";
    // A tolerance of 0 demands an exact pixel match with the golden image. The diff image path
    // lies under the Googletest temp folder.
    const auto result = os::gdi::CompareWithGolden(*shot, golden, 0, ::testing::TempDir() + "diff_panel.png");
    EXPECT_TRUE(result.Matches) << result.Message;

    // Hiding the panel only hides the form. The holder is let go only through the view's SetHolder
    // with null.
    ASSERT_EQ(Host->GUI().SetPanelVisible(u"InstrumentPanel", rtl::kFalse32), rtl::S_OK);
    EXPECT_FALSE(form->GetVisible());
    ASSERT_EQ(view->SetHolder(nullptr), rtl::S_OK);
    EXPECT_FALSE(form->Holder) << "the panel form lets go of the holder with its view";
}

TEST_F(ViewTest, APanelFormWithoutHolderLeavesItsBackgroundAlone) {
    auto* form = new TTestPanelForm(nullptr);
    ComPtr<gorvik::TServerPanelView> view = gorvik::TServerPanelView::Create("Rack", form);
    // With no holder the form returns 0 for WM_ERASEBKGND, meaning it has not erased its
    // background.
    EXPECT_EQ(form->Perform(os::WM_ERASEBKGND, 0, 0), 0);
}

TEST_F(ViewTest, PanelFocusAndTheCallbackSwitchTheHostsCallback) {
    auto* form = new TTestPanelForm(nullptr);
    ComPtr<gorvik::TServerPanelView> view = gorvik::TServerPanelView::Create("Rack", form);
    // A cookie of zero would mean no registration took place, so it is checked before being used.
    const uint32_t cookie = form->NotificationCookie;
    ASSERT_NE(cookie, 0u);
    // The panel-focus message enables the callback: SetEnabled with 1. Of the two notifications,
    // only the one with the form's own cookie disables it again: SetEnabled with 0. The cookie
    // plus one leaves no trace.
    form->Perform(gorvik::kPanelFocusMessage, 0, 0);
    form->HandleNotification(cookie + 1);
    form->HandleNotification(cookie);
    const std::string id = std::to_string(cookie);
    EXPECT_EQ(Calls("NotificationRegistry", "SetEnabled"),
              (std::vector<std::string>{"NotificationRegistry.SetEnabled(" + id + ", 1)",
                                        "NotificationRegistry.SetEnabled(" + id + ", 0)"}))
        << "another cookie is not the panel's";
    // Releasing the view schedules the form's freeing. The notification is unregistered only once
    // the pump has let the form go.
    view.reset();
    Pump(); // the form goes after the current message
    EXPECT_EQ(Calls("NotificationRegistry", "Unregister"),
              std::vector<std::string>{"NotificationRegistry.Unregister(" + id + ")"});
}

TEST_F(ViewTest, TheViewOperationsOfPanelAndEditorViews) {
    auto* panelForm = new TTestPanelForm(nullptr);
    ComPtr<gorvik::IServerView> panel(gorvik::TServerPanelView::Create("Rack", panelForm).get());
    auto* editorForm = new TTestEditorForm(nullptr);
    // The editor view reaches IServerView through its IServerDocumentView interface.
    ComPtr<gorvik::IServerView> editor(static_cast<gorvik::IServerDocumentView*>(
        gorvik::TServerDocumentEditorView::Create("Editor", nullptr, editorForm).get()));

    // Each out value is preset so the test can see the call overwrite it: -1 for a panel view and
    // 0 for an editor view.
    int32_t kind = 7;
    panel->GetViewKindCode(kind);
    EXPECT_EQ(kind, -1);
    editor->GetViewKindCode(kind);
    EXPECT_EQ(kind, 0);
    std::u16string text;
    panel->GetViewName(text);
    EXPECT_EQ(text, u"Rack");

    panel->GetViewParameters(text);
    EXPECT_EQ(text, u"");
    editor->GetViewParameters(text);
    EXPECT_EQ(text, u"PortID=ALL");
    // The editor is cast back down to the server view to read the field. This shows that
    // GetViewParameters stores the text it returns.
    EXPECT_EQ(static_cast<gorvik::TAbstractServerView*>(
                  static_cast<gorvik::TServerDocumentEditorView*>(static_cast<gorvik::IServerDocumentView*>(editor.get())))
                  ->ViewParameters,
              "PortID=ALL") << "the text read is kept";
    editor->SetViewParametersEx(u"PortID=VIRTUALPORT");
    EXPECT_EQ(editorForm->Parameters, "PortID=VIRTUALPORT");
    // The first argument, here 99, makes no difference to the text returned.
    editor->GetViewParametersEx(99, text);
    EXPECT_EQ(text, u"PortID=VIRTUALPORT");

    ComPtr<gorvik::IServerViewExtension> extension = editor.As<gorvik::IServerViewExtension>();
    ASSERT_TRUE(extension);
    // accept starts as true, so the result shows the editor actively refusing for these arguments.
    rtl::BOOL32 accept = rtl::kTrue32;
    EXPECT_EQ(extension->QueryAccept(1, 2, 3, accept), rtl::S_OK);
    EXPECT_EQ(accept, rtl::kFalse32);

    ComPtr<TCursorTarget> target(new TCursorTarget);
    // A cursor target receives exactly one SetCursor call. A null target is accepted and nothing
    // happens. A panel view implements no cursor target, so passing it gives E_UNEXPECTED.
    EXPECT_EQ(extension->ShowRefusedCursor(target.get()), rtl::S_OK);
    EXPECT_EQ(target->Cursors, std::vector<int32_t>{32648});
    EXPECT_EQ(extension->ShowRefusedCursor(nullptr), rtl::S_OK);
    EXPECT_EQ(extension->ShowRefusedCursor(panel.get()), rtl::E_UNEXPECTED) << "a view has no cursor operation";
}

// The module's editor document opened and shown by the host: its view fills the host's document
// frame, hands out its document and clears the status bar.
TEST_F(ViewTest, AnEditorViewShownInTheHostsDocumentFrame) {
    // The module is made on the host's client and registered as server "Views". The "VIEWDOC" kind
    // with ".vdoc" files then routes Open to it.
    ComPtr<TViewsModule> module = TViewsModule::Create(Host->Client());
    Host->AddServerModule("Views", module.get());
    Host->Documents().RegisterKind({"VIEWDOC", "Views", {".vdoc"}, false});
    // Open only creates the document. Show is what gives it a frame and makes the editor form
    // visible.
    ComPtr<gorvik::IServerDocument> document = Host->Documents().Open("VIEWDOC", Temp / "Bench.vdoc");
    ASSERT_TRUE(document);
    ASSERT_TRUE(Host->Documents().Show(document.get()));
    auto* editor = static_cast<TEditorDocument*>(static_cast<gorvik::TServerDocument*>(document.get()));
    ASSERT_TRUE(editor->Form);
    // The form's View and the document's View must be the same wrapper object.
    EXPECT_EQ(editor->Form->View, static_cast<gorvik::TExternalForm*>(editor->View.get()));
    EXPECT_EQ(editor->Form->GetWidth(), 800);
    EXPECT_TRUE(os::IsWindowVisible(editor->Form->GetWindowHandle()));
    // The document just opened is the only open one, so the front entry is its frame.
    const host::THostOpenDocument& open = Host->Documents().OpenDocuments().front();
    ASSERT_TRUE(open.Frame);
    EXPECT_EQ(os::GetParent(editor->Form->GetWindowHandle()), open.Frame->Window());
    Pump();
    os::UpdateWindow(open.Frame->Window());
    const auto shot = os::screen::CaptureWindow(open.Frame->Window());
    ASSERT_NE(shot, nullptr);
    const std::string golden = gorvik::test::TestPath("GORVIK_FIXTURES") + "/RTL/views/editor_in_document_frame.png";
    const auto compared = os::gdi::CompareWithGolden(*shot, golden, 0, ::testing::TempDir() + "diff_editor.png");
    EXPECT_TRUE(compared.Matches) << compared.Message;

    ComPtr<gorvik::IServerDocument> fromView;
    ASSERT_EQ(editor->View->GetDocument(fromView.put()), rtl::S_OK);
    EXPECT_TRUE(rtl::SameObject(fromView.get(), document.get()));

    for (int32_t field = 1; field <= 3; ++field)
        gorvik::SetHostStatusBar(field, "busy");
    ASSERT_EQ(editor->View->UpdateStatusBar(), rtl::S_OK);
    for (const std::u16string& field : Host->GUI().StatusBar().Fields)
        EXPECT_EQ(field, u"");
}

TEST_F(ViewTest, F1InAnEditorShowsTheHostsHelpForTheDocumentKind) {
    ComPtr<TViewsModule> module = TViewsModule::Create(Host->Client());
    Host->AddServerModule("Views", module.get());
    Host->Documents().RegisterKind({"VIEWDOC", "Views", {".vdoc"}, false});
    ComPtr<gorvik::IServerDocument> document = Host->Documents().Open("VIEWDOC", Temp / "Bench.vdoc");
    ASSERT_TRUE(document);
    auto* editor = static_cast<TEditorDocument*>(static_cast<gorvik::TServerDocument*>(document.get()));

    // With no topic registered, F1 is marked handled and forwarded to the host as a key, which
    // shows up as one FindShortcut call.
    editor->Form->ShowHelpForControl(nullptr);
    EXPECT_TRUE(editor->Form->HelpKeyHandled);
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").size(), 1u) << "without a topic F1 goes to the host as a key";

    // The help topic key joins the server name and the document kind. The launched command names
    // the topic with ".htm" appended, and no further FindShortcut call is made.
    Host->Preferences().HelpTopics[u"Views.VIEWDOC"] = {u"Editor.chm", u"EditorTopic"};
    editor->Form->ShowHelpForControl(nullptr);
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").size(), 1u);
    const std::vector<std::string> processes = Calls("ProcessLauncher", "RunProcess");
    ASSERT_FALSE(processes.empty());
    EXPECT_NE(processes.back().find("EditorTopic.htm"), std::string::npos) << processes.back();

    // A kind that starts with character 1 is treated as an address. The rest of the kind goes to
    // ResolveAddress instead of to a help file.
    editor->QualifiedKind = u"\x01http://help.example/editor";
    editor->Form->ShowHelpForControl(nullptr);
    EXPECT_EQ(Calls("NavigationService", "ResolveAddress").back(),
              "NavigationService.ResolveAddress(\"http://help.example/editor\")")
        << "a kind beginning with character 1 is a reference address";
    EXPECT_EQ(Calls("GUIManager", "FindShortcut").size(), 1u);
}

TEST_F(ViewTest, ThePanelsCallbackShowsItsHelpWhileTheFocusIsInThePanel) {
    auto* form = new TTestPanelForm(nullptr);
    ComPtr<gorvik::TServerPanelView> view = gorvik::TServerPanelView::Create("Rack", form);
    Host->Client()->AddPanelView(view.get());
    Host->GUI().SetPanelVisible(u"Rack", rtl::kTrue32);
    Host->Preferences().HelpTopics[u"Panel.Rack"] = {u"Racks.chm", u"RackTopic"};
    // Counts the RunProcess calls that carry the dynamic-help command, so each notification's
    // effect can be checked in turn.
    auto dynamicHelp = [&] {
        size_t count = 0;
        for (const std::string& call : Calls("ProcessLauncher", "RunProcess"))
            count += call.find("TrunOvesk:ShowDynamicHelp") != std::string::npos ? 1 : 0;
        return count;
    };

    // A separate frame that neither holds the panel nor is inside it. Focus there keeps the
    // callback from showing help.
    ComPtr<host::THostFrame> elsewhere = Host->Windows().CreateFrame(Host->Link(), "Other", 100, 100);
    os::SetFocus(elsewhere->Window());
    form->HandleNotification(form->NotificationCookie);
    EXPECT_EQ(dynamicHelp(), 0u) << "the focus is in another frame";

    // Focus inside the panel form's box makes the callback launch help with the panel's topic,
    // which is keyed as "Panel." plus the panel name.
    os::SetFocus(form->Box->GetHandle());
    form->HandleNotification(form->NotificationCookie);
    ASSERT_EQ(dynamicHelp(), 1u);
    EXPECT_NE(Calls("ProcessLauncher", "RunProcess").back().find("RackTopic.htm"), std::string::npos);

    // The main window contains the panel's frame, so focus on it also counts as focus in the
    // panel.
    os::SetFocus(Host->Windows().MainWindow());
    form->HandleNotification(form->NotificationCookie);
    EXPECT_EQ(dynamicHelp(), 2u) << "the focused window contains the panel";
}

} // namespace
} // namespace viewstest
