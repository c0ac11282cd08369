/*
 * Makes the plug-in's toolkit forms into the host's external forms and views. TExternalForm holds
 * one form, strips its border, answers the host's questions about bounds, caption, handle and
 * visibility, and on destruction frees the form either at once or after the current message,
 * through Release or a TDelayedDestroyer. TAbstractServerView adds the view name, parameters and
 * hooks; TServerPanelView and TServerDocView with TServerDocumentEditorView give the kind codes
 * and pass calls to their forms. Each host-facing call resets its outputs first, then runs a Do...
 * operation inside rtl::SafeCall. TServerPanelForm keeps a host notification registration for
 * dynamic help, and TServerEditorForm answers the help key.
 */
#include "RTL/RT_ServerImplementation_Views.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Help.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_ClientAPI.h"
#include "os/Input.h"
#include "os/Messages.h"
#include "os/Windowing.h"
#include "os/gdi/Gdi.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace gorvik {

namespace {

std::u16string Wide(const std::string& text) {
    return rtl::Utf8ToUtf16(text);
}


// Whether the host is there and not shutting down (a host that cannot tell counts as staying).
bool HostStaysRunning() {
    // No client answers false, so the external form's destructor frees its form at once; a failing
    // IsShuttingDown call answers true and the form goes through the deferred path.
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return false;
    rtl::BOOL32 shuttingDown = rtl::kFalse32;
    if (rtl::Failed(client->IsShuttingDown(shuttingDown)))
        return true;
    return !rtl::FromBool32(shuttingDown);
}

// Set as OnActivate on each form that TExternalForm wraps, replacing whatever activation handler
// the form had.
void DoNothing(rtl::TObject*) {}

} // namespace

// ---- TDelayedDestroyer -----------------------------------------------------------------------------

TDelayedDestroyer* TDelayedDestroyer::Create(vcl::TComponent* target) {
    // The destroyer is made on the heap and deletes itself in HandleMessage; a caller must neither
    // delete it nor keep the pointer.
    return new TDelayedDestroyer(target);
}

TDelayedDestroyer::TDelayedDestroyer(vcl::TComponent* target) : Target(target) {
    // The handler captures this, so the window must be deallocated before the object goes, which
    // the destructor does.
    Window = os::AllocateHWnd([this](os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
        return HandleMessage(window, message, wParam, lParam);
    });
    // When this throws, the TExternalForm destructor's catch frees the form at once.
    if (!Window)
        throw rtl::EOSError("The window that frees a form later cannot be made", 0);
    // The target is freed only when the thread's message loop delivers this posted message, that
    // is after the code running now has returned.
    os::PostMessage(Window, kDelayedDestroyMessage, 0, 0);
}

TDelayedDestroyer::~TDelayedDestroyer() {
    if (Window)
        os::DeallocateHWnd(Window);
}

os::LRESULT TDelayedDestroyer::HandleMessage(os::HWND window, os::UINT message, os::WPARAM wParam,
                                             os::LPARAM lParam) {
    if (message != kDelayedDestroyMessage)
        return os::DefWindowProc(window, message, wParam, lParam);
    // Target is cleared before the free, so the destroyer no longer holds the component while it
    // is being freed.
    vcl::TComponent* target = Target.Get();
    Target.Reset();
    vcl::FreeObject(target);
    // The destroyer made itself in Create; its message is its end.
    delete this;
    return 0;
}

// ---- TExternalForm ---------------------------------------------------------------------------------

TExternalForm::TExternalForm(vcl::TCustomForm* form, bool freeAtOnce) : FreeAtOnce(freeAtOnce), Form(form) {
    // A wrapper without a form is allowed: operations that go through RequireForm then raise, so
    // the host gets a failing status, while the caption is empty and focusing does nothing.
    if (!form)
        return;
    form->SetBorderStyle(vcl::TBorderStyle::bsNone);
    form->OnActivate = DoNothing;
}

// The holder is dropped first, and Form is taken out with exchange before anything is freed. Freed
// now when FreeAtOnce is set or the host is gone; otherwise a form with a window handle is
// Released, and one without a handle is left to a TDelayedDestroyer.
TExternalForm::~TExternalForm() {
    Holder.reset();
    if (!Form)
        return;
    vcl::TCustomForm* form = std::exchange(Form, nullptr);
    if (FreeAtOnce || !HostStaysRunning()) {
        form->Free();
        return;
    }
    try {
        if (form->HandleAllocated())
            form->Release();
        else
            TDelayedDestroyer::Create(form);
    } catch (const std::exception&) {
        // Nothing can free the form later: it goes now rather than never.
        form->Free();
    }
}

vcl::TCustomForm& TExternalForm::RequireForm(const char* operation) const {
    if (!Form)
        throw rtl::EInvalidOperation(std::string("The external form has no form for ") + operation);
    return *Form;
}

rtl::HRESULT TExternalForm::SetHolder(IExternalFormHolder* holder) {
    return rtl::SafeCall([&] { DoSetHolder(holder); });
}

// A nil holder means the host has taken its frame away, so the form's window is destroyed and the
// form is unparented through ReleaseWindow.
void TExternalForm::DoSetHolder(IExternalFormHolder* holder) {
    Holder = holder;
    if (Form && !holder)
        rtl::CheckResult(ReleaseWindow());
}

// Left and top are read before re-parenting and applied again afterwards. A form at 10,20 stays at
// 10,20 whether it is shown in the holder's window or hidden.
rtl::HRESULT TExternalForm::ShowInParent() {
    return rtl::SafeCall([&] {
        vcl::TCustomForm& form = RequireForm("ShowInParent");
        const int left = form.GetLeft();
        const int top = form.GetTop();
        if (Holder) {
            os::HWND parent = nullptr;
            rtl::CheckResult(Holder->GetHandle(parent));
            form.SetParentWindow(parent);
            form.SetVisible(true);
        } else {
            form.SetVisible(false);
        }
        // Re-parenting must not move the form.
        form.SetBounds(left, top, form.GetWidth(), form.GetHeight());
    });
}

// DestroyHandle does not call OnHide, so it is called here by hand. The recreating flag is raised
// around DestroyHandle and lowered by the scope guard even when DestroyHandle raises.
rtl::HRESULT TExternalForm::ReleaseWindow() {
    return rtl::SafeCall([&] {
        if (!Form)
            return;
        if (Form->OnHide)
            Form->OnHide(Form);
        Form->UpdateRecreatingFlag(true);
        {
            rtl::TScopeExit recreated([this] { Form->UpdateRecreatingFlag(false); });
            Form->DestroyHandle();
        }
        Form->SetVisible(false);
        Form->SetParentWindow(nullptr);
    });
}

// All four outputs are zeroed before the call, so a wrapper without a form answers a failing
// status with 0,0,0,0.
rtl::HRESULT TExternalForm::GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) {
    left = top = width = height = 0;
    return rtl::SafeCall([&] {
        const vcl::TCustomForm& form = RequireForm("GetBounds");
        left = form.GetLeft();
        top = form.GetTop();
        width = form.GetWidth();
        height = form.GetHeight();
    });
}

// The caption is cleared first, so a failure leaves an empty string rather than stale text.
rtl::HRESULT TExternalForm::GetCaption(std::u16string& caption) {
    caption.clear();
    return rtl::SafeCall([&] {
        std::string text;
        DoGetCaption(text);
        caption = Wide(text);
    });
}

void TExternalForm::DoGetCaption(std::string& caption) {
    caption = Form ? Form->GetCaption() : std::string();
}

rtl::HRESULT TExternalForm::GetHandle(os::HWND& handle) {
    handle = nullptr;
    return rtl::SafeCall([&] { handle = RequireForm("GetHandle").GetWindowHandle(); });
}

rtl::HRESULT TExternalForm::HideForm() {
    return rtl::SafeCall([&] { RequireForm("HideForm").Hide(); });
}

rtl::HRESULT TExternalForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    return rtl::SafeCall([&] { DoSetBounds(left, top, width, height); });
}

void TExternalForm::DoSetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    RequireForm("SetBounds").SetBounds(left, top, width, height);
}

// Unlike ShowForm or HideForm, a missing form is not an error here, and focus is set only on a
// visible, enabled and focusable form.
rtl::HRESULT TExternalForm::FocusForm() {
    return rtl::SafeCall([&] {
        if (Form && Form->GetVisible() && Form->GetEnabled() && Form->CanFocus())
            Form->SetFocus();
    });
}

rtl::HRESULT TExternalForm::ShowForm() {
    return rtl::SafeCall([&] { RequireForm("ShowForm").Show(); });
}

// Focuses the first control in tab order whose TabStop is set; when no control has it, nothing is
// focused and the call still succeeds.
rtl::HRESULT TExternalForm::FocusActiveControl() {
    return rtl::SafeCall([&] {
        if (!Form)
            return;
        std::vector<vcl::TWinControl*> order;
        Form->GetTabOrderList(order);
        for (vcl::TWinControl* control : order)
            if (control->GetTabStop()) {
                control->SetFocus();
                return;
            }
    });
}

// ---- TAbstractServerView -------------------------------------------------------------------------------

TAbstractServerView::TAbstractServerView(const std::string& viewName, vcl::TCustomForm* form)
    : Implements(form, false), ViewName(viewName) {
    // Only a panel form receives the view name; it is used as PanelName in the "Panel." help
    // topic.
    if (auto* panel = dynamic_cast<TServerPanelForm*>(form))
        panel->PanelName = viewName;
}

rtl::HRESULT TAbstractServerView::GetViewKindCode(int32_t& code) {
    code = 0;
    return rtl::SafeCall([&] { code = DoGetViewKindCode(); });
}

rtl::HRESULT TAbstractServerView::GetViewName(std::u16string& name) {
    name.clear();
    return rtl::SafeCall([&] {
        std::string text;
        DoGetViewName(text);
        name = Wide(text);
    });
}

// The text read is also kept in ViewParameters, so the field holds what was last handed to the
// host.
rtl::HRESULT TAbstractServerView::GetViewParameters(std::u16string& parameters) {
    parameters.clear();
    return rtl::SafeCall([&] {
        std::string text;
        ReadViewParameters(text);
        ViewParameters = text;
        parameters = Wide(text);
    });
}

rtl::HRESULT TAbstractServerView::SetViewParameters(const std::u16string& parameters) {
    return rtl::SafeCall([&] { DoSetViewParameters(Narrow(parameters)); });
}

rtl::HRESULT TAbstractServerView::ReceiveNotification(rtl::IInterface* notification) {
    return rtl::SafeCall([&] { DoReceiveNotification(notification); });
}

rtl::HRESULT TAbstractServerView::GetViewParametersEx(int32_t value, std::u16string& parameters) {
    parameters.clear();
    return rtl::SafeCall([&] {
        std::string text;
        DoGetViewParametersEx(value, text);
        parameters = Wide(text);
    });
}

rtl::HRESULT TAbstractServerView::SetViewParametersEx(const std::u16string& parameters) {
    return rtl::SafeCall([&] { DoSetViewParametersEx(Narrow(parameters)); });
}

rtl::HRESULT TAbstractServerView::ShowRefusedCursor(rtl::IInterface* target) {
    return rtl::SafeCall([&] { DoShowRefusedCursor(target); });
}

rtl::HRESULT TAbstractServerView::ViewHook1(int32_t value) {
    return rtl::SafeCall([&] { DoViewHook1(value); });
}

rtl::HRESULT TAbstractServerView::ViewHook2(int32_t value) {
    return rtl::SafeCall([&] { DoViewHook2(value); });
}

rtl::HRESULT TAbstractServerView::ViewHook3(int32_t value) {
    return rtl::SafeCall([&] { DoViewHook3(value); });
}

rtl::HRESULT TAbstractServerView::QueryAccept(int32_t value1, int32_t value2, int32_t value3, rtl::BOOL32& accept) {
    accept = rtl::kFalse32;
    // A raised error leaves accept false, because the output is preset before SafeCall.
    return rtl::SafeCall([&] { accept = rtl::ToBool32(DoQueryAccept(value1, value2, value3)); });
}

void TAbstractServerView::DoGetViewName(std::string& name) {
    name = ViewName;
}

void TAbstractServerView::ReadViewParameters(std::string& parameters) {
    parameters.clear();
}

void TAbstractServerView::DoSetViewParameters(const std::string&) {}

void TAbstractServerView::DoReceiveNotification(rtl::IInterface*) {}

// A nil target is ignored. A target without ICursorTarget raises, so ShowRefusedCursor answers a
// failing status.
void TAbstractServerView::DoShowRefusedCursor(rtl::IInterface* target) {
    if (!target)
        return;
    rtl::ComPtr<ICursorTarget> cursorTarget;
    if (!rtl::Supports(target, cursorTarget))
        throw rtl::Exception("The host's object for the refused cursor has no cursor operation");
    rtl::CheckResult(cursorTarget->SetCursor(kRefusedCursor));
}

void TAbstractServerView::DoViewHook1(int32_t) {}

void TAbstractServerView::DoViewHook2(int32_t) {}

void TAbstractServerView::DoViewHook3(int32_t) {}

// By default every request is refused.
bool TAbstractServerView::DoQueryAccept(int32_t, int32_t, int32_t) {
    return false;
}

// The default goes back through the public GetViewParameters, so the value argument is ignored,
// ViewParameters is updated too, and a failure there is raised again by CheckResult.
void TAbstractServerView::DoGetViewParametersEx(int32_t, std::string& parameters) {
    std::u16string text;
    rtl::CheckResult(GetViewParameters(text));
    parameters = Narrow(text);
}

// The default converts to UTF-16 and passes the text to the public SetViewParameters.
void TAbstractServerView::DoSetViewParametersEx(const std::string& parameters) {
    rtl::CheckResult(SetViewParameters(Wide(parameters)));
}

// ---- TServerPanelView -----------------------------------------------------------------------------------

rtl::ComPtr<TServerPanelView> TServerPanelView::Create(const std::string& viewName, TServerPanelForm* panelForm) {
    return rtl::MakeCounted<TServerPanelView>(viewName, panelForm);
}

TServerPanelView::TServerPanelView(const std::string& viewName, TServerPanelForm* panelForm)
    : TAbstractServerView(viewName, panelForm), PanelForm(panelForm) {}

// Panels answer -1; document editor views answer 0.
int32_t TServerPanelView::DoGetViewKindCode() {
    return -1;
}

// The panel form also gets the holder, because it needs the holder's window for its caption and
// background.
void TServerPanelView::DoSetHolder(IExternalFormHolder* holder) {
    TAbstractServerView::DoSetHolder(holder);
    if (PanelForm)
        PanelForm->Holder = holder;
}

// ---- TServerDocView -------------------------------------------------------------------------------------

TServerDocView::TServerDocView(const std::string& viewName, IServerDocument* document, vcl::TCustomForm* form)
    : Implements(viewName, form), Document(document) {}

// A null out-pointer is refused with E_POINTER before SafeCall. A document handed out gets an
// AddRef, and that reference belongs to the caller.
rtl::HRESULT TServerDocView::GetDocument(IServerDocument** document) {
    if (!document)
        return rtl::E_POINTER;
    *document = nullptr;
    return rtl::SafeCall([&] {
        if (Document) {
            Document->_AddRef();
            *document = Document;
        }
    });
}

rtl::HRESULT TServerDocView::ViewHook() {
    return rtl::SafeCall([&] { DoViewHook(); });
}

rtl::HRESULT TServerDocView::UpdateStatusBar() {
    return rtl::SafeCall([&] { DoUpdateStatusBar(); });
}

void TServerDocView::DoViewHook() {}

void TServerDocView::DoUpdateStatusBar() {}

// ---- TServerDocumentEditorView ---------------------------------------------------------------------------

TServerDocumentEditorView::TServerDocumentEditorView(const std::string& viewName, IServerDocument* document,
                                                     TServerEditorForm* editorForm)
    : TServerDocView(viewName, document, editorForm) {}

// Links the view and the editor form both ways. Until this is called, the editor view's parameters
// are empty, setting them and updating the status bar do nothing, and the form has no view to find
// its document through.
void TServerDocumentEditorView::InitializeView(TServerEditorForm* editorForm) {
    EditorForm = editorForm;
    if (editorForm)
        editorForm->View = this;
}

int32_t TServerDocumentEditorView::DoGetViewKindCode() {
    return 0;
}

void TServerDocumentEditorView::ReadViewParameters(std::string& parameters) {
    parameters.clear();
    if (EditorForm)
        EditorForm->GetViewParameters(parameters);
}

void TServerDocumentEditorView::DoSetViewParameters(const std::string& parameters) {
    if (EditorForm)
        EditorForm->SetViewParameters(parameters);
}

void TServerDocumentEditorView::DoUpdateStatusBar() {
    if (EditorForm)
        EditorForm->UpdateStatusBar();
}

// ---- TServerPanelForm -----------------------------------------------------------------------------------

namespace {

// Without a host the registry is nil, and callers then skip registering, enabling and
// unregistering.
rtl::ComPtr<INotificationRegistry> NotificationRegistry() {
    rtl::ComPtr<INotificationRegistry> registry;
    if (rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetNotificationRegistry(registry.put()));
    return registry;
}

} // namespace

// Register fills NotificationCookie. A cookie of 0 means no registration, and each later registry
// call checks it.
TServerPanelForm::TServerPanelForm(vcl::TComponent* owner) : TServerViewForm(owner) {
    if (rtl::ComPtr<INotificationRegistry> registry = NotificationRegistry())
        rtl::CheckResult(registry->Register(this, kPanelCallbackInterval, kPanelCallbackFlag, NotificationCookie));
}

// The result of Unregister is ignored and any exception is swallowed, so destroying the form never
// raises from here.
TServerPanelForm::~TServerPanelForm() {
    Holder.reset();
    if (NotificationCookie == 0)
        return;
    try {
        if (rtl::ComPtr<INotificationRegistry> registry = NotificationRegistry())
            static_cast<void>(registry->Unregister(NotificationCookie));
    } catch (const std::exception&) {
        // A host that cannot be asked any more has no registration to undo.
    }
}

void TServerPanelForm::EnableCallback() {
    if (NotificationCookie == 0)
        return;
    if (rtl::ComPtr<INotificationRegistry> registry = NotificationRegistry())
        rtl::CheckResult(registry->SetEnabled(NotificationCookie, 1));
}

// The callback fires once: it is disabled first and turned on again when the panel next gets focus
// (EnableCallback). Dynamic help is shown only while focus is on the panel, on one of its
// children, or on a window that contains the panel.
rtl::HRESULT TServerPanelForm::HandleNotification(uint32_t cookie) {
    return rtl::SafeCall([&] {
        if (cookie != NotificationCookie || NotificationCookie == 0)
            return;
        if (rtl::ComPtr<INotificationRegistry> registry = NotificationRegistry())
            rtl::CheckResult(registry->SetEnabled(NotificationCookie, 0));
        const os::HWND window = GetWindowHandle();
        const os::HWND focus = os::GetFocus();
        if (!window || !focus)
            return;
        if (focus == window || os::IsChild(window, focus) || os::IsChild(focus, window))
            ShowDynamicHelpForControl(this, this);
    });
}

// Only the panel itself gets the host's topic "Panel." plus PanelName; e.g. PanelName "Files" asks
// the host for "Panel.Files". Other controls, or a topic the host does not know, go to the
// inherited lookup.
bool TServerPanelForm::GetHelpTopic(vcl::TControl* control, std::string& topic, std::string& helpFile) {
    if (control == this) {
        std::u16string file;
        std::u16string found;
        if (HostGetHelpFileAndTopic(Wide("Panel." + PanelName), file, found)) {
            helpFile = Narrow(file);
            topic = Narrow(found);
            return true;
        }
    }
    return TServerViewForm::GetHelpTopic(control, topic, helpFile);
}

// The panel focus message is handled like a focus message, which also turns the help callback back
// on.
void TServerPanelForm::Dispatch(vcl::TMessage& message) {
    if (message.Msg == kPanelFocusMessage) {
        WMSetFocus(message);
        return;
    }
    TServerViewForm::Dispatch(message);
}

void TServerPanelForm::WMSetFocus(vcl::TMessage& message) {
    TServerViewForm::WMSetFocus(message);
    EnableCallback();
}

// The panel's caption is copied to the holder's window title, so the host's frame shows the same
// text.
void TServerPanelForm::CMTextChanged(vcl::TMessage& message) {
    TServerViewForm::CMTextChanged(message);
    if (!Holder)
        return;
    os::HWND window = nullptr;
    rtl::CheckResult(Holder->GetHandle(window));
    if (window)
        os::SetWindowText(window, GetCaption().c_str());
}

// The host's frame draws the panel's background, so the panel blends into the frame.
void TServerPanelForm::WMEraseBkgnd(vcl::TMessage& message) {
    // Without a holder the message is left untouched and Result is not set.
    if (!Holder)
        return;
    os::HWND window = nullptr;
    rtl::CheckResult(Holder->GetHandle(window));
    const auto dc = reinterpret_cast<os::HDC>(message.WParam);
    const bool doubleBuffered = GetDoubleBuffered();
    // The scope guards run in reverse order, so double buffering is restored first and then the
    // device context state. Buffering is off while the host's window paints into the panel's
    // context.
    const int saved = os::SaveDC(dc);
    {
        rtl::TScopeExit dcRestored([dc, saved] { os::RestoreDC(dc, saved); });
        SetDoubleBuffered(false);
        rtl::TScopeExit bufferingBack([this, doubleBuffered] { SetDoubleBuffered(doubleBuffered); });
        if (window)
            os::SendMessage(window, os::WM_ERASEBKGND, message.WParam, 0);
    }
    // A nonzero result tells Windows the background has been erased.
    message.Result = 1;
}

// ---- TServerEditorForm ----------------------------------------------------------------------------------

TServerEditorForm::TServerEditorForm(vcl::TComponent* owner) : TServerViewForm(owner) {
    HelpEnabled = true;
}

TServerEditorForm::~TServerEditorForm() = default;

// HelpKeyHandled is set before the lookup. A document kind starting with the byte 0x01 is a
// reference opened with the rest of the text, so "\x01abc" opens "abc". Otherwise the host's help
// file and topic for the kind are shown, and failing that the help key is passed on to the host.
void TServerEditorForm::ShowHelpForControl(vcl::TControl*) {
    HelpKeyHandled = true;
    std::u16string kind;
    if (auto* view = dynamic_cast<TServerDocView*>(View); view && view->Document)
        rtl::CheckResult(view->Document->GetQualifiedKind(kind));
    const std::string text = Narrow(kind);
    if (!text.empty() && text[0] == '\x01') {
        OpenReference(text.substr(1));
        return;
    }
    std::u16string helpFile;
    std::u16string topic;
    if (HostGetHelpFileAndTopic(kind, helpFile, topic)) {
        ShowHelpTopic(Narrow(helpFile), Narrow(topic), false);
        return;
    }
    ForwardKeyToHost(kHelpKey);
}

// The editor form's default clears host status fields 1 to 3, as the launcher does when there is
// no current view.
void TServerEditorForm::UpdateStatusBar() {
    for (int32_t field = 1; field <= 3; ++field)
        SetHostStatusBar(field, "");
}

} // namespace gorvik
