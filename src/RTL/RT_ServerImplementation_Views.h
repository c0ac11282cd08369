// The plug-in's forms as the host places them in its frames: the external-form wrapper with its
// ways of freeing the form, the views (panels, document views, document editors), the hidden
// window that frees a form after the current message, and the form bases of docking panels and
// document editors.
#pragma once

#include "RTL/Rt_forms.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "vcl/ComponentRef.h"
#include "vcl/Forms.h"

#include <cstdint>
#include <string>

namespace gorvik {

class TServerPanelForm;
class TServerEditorForm;

// The message the delayed destroyer posts to its own window.
inline constexpr os::UINT kDelayedDestroyMessage = 0xB021;
// The system's "not allowed" cursor that ShowRefusedCursor sets on the host's object.
inline constexpr int32_t kRefusedCursor = 32648;
// The interval and flag a panel form registers its call-back with, and the message that panel
// forms treat like a gain of focus.
inline constexpr int32_t kPanelCallbackInterval = 500;
inline constexpr int32_t kPanelCallbackFlag = 0;
inline constexpr os::UINT kPanelFocusMessage = 0x0BD7;

// ---- Freeing a form after the current message ----------------------------------------------------

// A hidden window of its own that frees the target when its posted message arrives, then frees
// the destroyer (and the window). Only Create makes one; it lives until its message is handled.
class TDelayedDestroyer : public rtl::TObject {
public:
    // Takes the target over and posts the message.
    static TDelayedDestroyer* Create(vcl::TComponent* target);

    os::HWND Window = nullptr;
    // Empty once something else (its owner) has freed the target first.
    vcl::TComponentRef<vcl::TComponent> Target;

private:

    explicit TDelayedDestroyer(vcl::TComponent* target);
    ~TDelayedDestroyer() override;
    os::LRESULT HandleMessage(os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
};

// ---- The external form -------------------------------------------------------------------------

// One form of the plug-in as the host sees it. The form is owned: when the wrapper goes, the form
// is freed at once (no host, the host shutting down, or FreeAtOnce), else after the current
// message (through the form's own release when its window exists, else a TDelayedDestroyer).
//
// Operations that need the form fail with EInvalidOperation on a wrapper without one, except
// GetCaption, ReleaseWindow, FocusForm and FocusActiveControl, which then do nothing.
class TExternalForm : public rtl::Implements<rtl::TInterfacedObject, IExternalForm> {
public:
    // The form loses its border and its activation event (a handler that does nothing takes its
    // place). form may be nullptr.
    TExternalForm(vcl::TCustomForm* form, bool freeAtOnce);
    ~TExternalForm() override;

    // ---- IExternalForm -----------------------------------------------------------------------------
    // Holder := holder; nil also takes the form's window away (ReleaseWindow).
    rtl::HRESULT SetHolder(IExternalFormHolder* holder) override;
    // With a holder the form becomes a visible child of the holder's window, else invisible; it
    // keeps its left and top.
    rtl::HRESULT ShowInParent() override;
    // The form's hide event, its window destroyed as being recreated (the form keeps its state),
    // the form made invisible and without parent window.
    rtl::HRESULT ReleaseWindow() override;
    rtl::HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override;
    rtl::HRESULT GetCaption(std::u16string& caption) override;
    // 0 while the window does not exist; never makes it.
    rtl::HRESULT GetHandle(os::HWND& handle) override;
    rtl::HRESULT HideForm() override;
    rtl::HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    // Focuses the form when it is visible, enabled and can take the focus.
    rtl::HRESULT FocusForm() override;
    rtl::HRESULT ShowForm() override;
    // The first tab-stop control in the form's tab order takes the focus; fails when it cannot.
    rtl::HRESULT FocusActiveControl() override;

    vcl::TCustomForm* GetForm() const { return Form; }

    // Fields.
    bool FreeAtOnce = false;
    vcl::TCustomForm* Form = nullptr; // owned; may be nil
    rtl::ComPtr<IExternalFormHolder> Holder;

protected:
    // The wrapper's replaceable operations, in the order of its table.
    virtual void DoSetHolder(IExternalFormHolder* holder);
    virtual void DoGetCaption(std::string& caption);
    virtual void DoSetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

    // The form; EInvalidOperation naming the operation when there is none.
    vcl::TCustomForm& RequireForm(const char* operation) const;
};

// Every IExternalForm operation answered by TExternalForm, for a class that answers an interface
// extending IExternalForm.
#define GORVIK_EXTERNAL_FORM_OPERATIONS                                                                 \
    rtl::HRESULT SetHolder(IExternalFormHolder* holder) override { return TExternalForm::SetHolder(holder); } \
    rtl::HRESULT ShowInParent() override { return TExternalForm::ShowInParent(); }                      \
    rtl::HRESULT ReleaseWindow() override { return TExternalForm::ReleaseWindow(); }                    \
    rtl::HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) override {    \
        return TExternalForm::GetBounds(left, top, width, height);                                      \
    }                                                                                                   \
    rtl::HRESULT GetCaption(std::u16string& caption) override { return TExternalForm::GetCaption(caption); } \
    rtl::HRESULT GetHandle(os::HWND& handle) override { return TExternalForm::GetHandle(handle); }     \
    rtl::HRESULT HideForm() override { return TExternalForm::HideForm(); }                              \
    rtl::HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {        \
        return TExternalForm::SetBounds(left, top, width, height);                                      \
    }                                                                                                   \
    rtl::HRESULT FocusForm() override { return TExternalForm::FocusForm(); }                            \
    rtl::HRESULT ShowForm() override { return TExternalForm::ShowForm(); }                              \
    rtl::HRESULT FocusActiveControl() override { return TExternalForm::FocusActiveControl(); }

// ---- Views ---------------------------------------------------------------------------------------

// A named view of the host: an external form with parameters and notifications.
class TAbstractServerView : public rtl::Implements<TExternalForm, IServerView, IServerViewExtension> {
public:
    GORVIK_EXTERNAL_FORM_OPERATIONS

    // ---- IServerView -------------------------------------------------------------------------------
    rtl::HRESULT GetViewKindCode(int32_t& code) override;
    rtl::HRESULT GetViewName(std::u16string& name) override;
    // ReadViewParameters, kept in ViewParameters.
    rtl::HRESULT GetViewParameters(std::u16string& parameters) override;
    rtl::HRESULT SetViewParameters(const std::u16string& parameters) override;
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) override;
    rtl::HRESULT GetViewParametersEx(int32_t value, std::u16string& parameters) override;
    rtl::HRESULT SetViewParametersEx(const std::u16string& parameters) override;

    // ---- IServerViewExtension -----------------------------------------------------------------------
    // Sets the "not allowed" cursor on the host's object (ICursorTarget); nothing for nil, an
    // error for an object without that operation.
    rtl::HRESULT ShowRefusedCursor(rtl::IInterface* target) override;
    rtl::HRESULT ViewHook1(int32_t value) override;
    rtl::HRESULT ViewHook2(int32_t value) override;
    rtl::HRESULT ViewHook3(int32_t value) override;
    rtl::HRESULT QueryAccept(int32_t value1, int32_t value2, int32_t value3, rtl::BOOL32& accept) override;

    // Fields.
    std::string ViewName;
    std::string ViewParameters; // the last value read through GetViewParameters

protected:
    // A panel form takes the view name as its panel name.
    TAbstractServerView(const std::string& viewName, vcl::TCustomForm* form);

    // The view's replaceable operations, in the order of its table.
    virtual int32_t DoGetViewKindCode() = 0;
    virtual void DoGetViewName(std::string& name);
    // Empty in the base.
    virtual void ReadViewParameters(std::string& parameters);
    virtual void DoSetViewParameters(const std::string& parameters);
    // Ignores the notification.
    virtual void DoReceiveNotification(rtl::IInterface* notification);
    virtual void DoShowRefusedCursor(rtl::IInterface* target);
    virtual void DoViewHook1(int32_t value);
    virtual void DoViewHook2(int32_t value);
    virtual void DoViewHook3(int32_t value);
    // False.
    virtual bool DoQueryAccept(int32_t value1, int32_t value2, int32_t value3);
    // The view parameters; the value is not used.
    virtual void DoGetViewParametersEx(int32_t value, std::string& parameters);
    virtual void DoSetViewParametersEx(const std::string& parameters);
};

// Every IServerView operation answered by TAbstractServerView, for a class that answers an
// interface extending IServerView.
#define GORVIK_SERVER_VIEW_OPERATIONS                                                                   \
    GORVIK_EXTERNAL_FORM_OPERATIONS                                                                     \
    rtl::HRESULT GetViewKindCode(int32_t& code) override { return TAbstractServerView::GetViewKindCode(code); } \
    rtl::HRESULT GetViewName(std::u16string& name) override { return TAbstractServerView::GetViewName(name); } \
    rtl::HRESULT GetViewParameters(std::u16string& parameters) override {                              \
        return TAbstractServerView::GetViewParameters(parameters);                                      \
    }                                                                                                   \
    rtl::HRESULT SetViewParameters(const std::u16string& parameters) override {                        \
        return TAbstractServerView::SetViewParameters(parameters);                                      \
    }                                                                                                   \
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) override {                         \
        return TAbstractServerView::ReceiveNotification(notification);                                  \
    }                                                                                                   \
    rtl::HRESULT GetViewParametersEx(int32_t value, std::u16string& parameters) override {             \
        return TAbstractServerView::GetViewParametersEx(value, parameters);                             \
    }                                                                                                   \
    rtl::HRESULT SetViewParametersEx(const std::u16string& parameters) override {                      \
        return TAbstractServerView::SetViewParametersEx(parameters);                                    \
    }

// A docking panel's view (kind -1); its holder is also the panel form's holder.
class TServerPanelView : public TAbstractServerView {
public:
    static rtl::ComPtr<TServerPanelView> Create(const std::string& viewName, TServerPanelForm* panelForm);

    TServerPanelForm* PanelForm = nullptr;

protected:
    TServerPanelView(const std::string& viewName, TServerPanelForm* panelForm);
    int32_t DoGetViewKindCode() override;
    void DoSetHolder(IExternalFormHolder* holder) override;
};

// A view of a document; keeps its document by a plain reference (the document holds its views).
class TServerDocView : public rtl::Implements<TAbstractServerView, IServerDocumentView> {
public:
    GORVIK_SERVER_VIEW_OPERATIONS

    // ---- IServerDocumentView --------------------------------------------------------------------
    // Document, counted on the way out.
    rtl::HRESULT GetDocument(IServerDocument** document) override;
    rtl::HRESULT ViewHook() override;
    rtl::HRESULT UpdateStatusBar() override;

    IServerDocument* Document = nullptr; // not counted

protected:
    TServerDocView(const std::string& viewName, IServerDocument* document, vcl::TCustomForm* form);
    // Nothing in the base.
    virtual void DoViewHook();
    virtual void DoUpdateStatusBar();
};

// A document view that shows a document editor form (kind 0): the form reads and takes the
// view parameters and writes the status bar.
class TServerDocumentEditorView : public TServerDocView {
public:
    // A new view of the class T made from the arguments, then set up by its creation step
    // (InitializeView), which a descendant may replace.
    template <class T = TServerDocumentEditorView, class... Args>
    static rtl::ComPtr<T> Create(const std::string& viewName, IServerDocument* document,
                                 TServerEditorForm* editorForm, Args&&... args) {
        rtl::ComPtr<T> view(rtl::MakeCounted<T>(viewName, document, editorForm, std::forward<Args>(args)...));
        view->InitializeView(editorForm);
        return view;
    }

    TServerEditorForm* EditorForm = nullptr;

protected:
    TServerDocumentEditorView(const std::string& viewName, IServerDocument* document,
                              TServerEditorForm* editorForm);

    int32_t DoGetViewKindCode() override;
    void ReadViewParameters(std::string& parameters) override;
    void DoSetViewParameters(const std::string& parameters) override;
    void DoUpdateStatusBar() override;
    // The creation step: EditorForm := the form, and the form's view := this view.
    virtual void InitializeView(TServerEditorForm* editorForm);
};

// ---- Panel and editor forms --------------------------------------------------------------------------

// The base of docking panels: registered for the host's periodic call-back, which shows the
// panel's help in the host's dynamic help while the focus is in the panel; its caption mirrored to
// the host's frame, whose window also erases the panel's background. A descendant reads its
// design with ReadFormResource at the end of its constructor.
class TServerPanelForm : public TServerViewForm,
                         public rtl::Implements<rtl::TInterfacedObjectNoRef, IServerNotificationHandler> {
public:
    explicit TServerPanelForm(vcl::TComponent* owner);
    ~TServerPanelForm() override;

    // Only for its own cookie: the call-back is switched off, and when the focus is in the panel
    // (or the panel in the focused window) the panel's help goes to the host's dynamic help.
    rtl::HRESULT HandleNotification(uint32_t cookie) override;
    // The form itself first asks the host for "Panel." + PanelName.
    bool GetHelpTopic(vcl::TControl* control, std::string& topic, std::string& helpFile) override;

    // Fields.
    rtl::ComPtr<IExternalFormHolder> Holder; // the panel view's holder
    std::string PanelName;
    uint32_t NotificationCookie = 0;

protected:
    void Dispatch(vcl::TMessage& message) override;
    void WMSetFocus(vcl::TMessage& message) override;
    void CMTextChanged(vcl::TMessage& message) override;
    void WMEraseBkgnd(vcl::TMessage& message) override;

private:
    // The call-back switched on again.
    void EnableCallback();
};

// The base of document editor forms. F1 shows the help the host names for the document's kind.
class TServerEditorForm : public TServerViewForm {
public:
    explicit TServerEditorForm(vcl::TComponent* owner);
    ~TServerEditorForm() override;

    // Help for the document: a kind beginning with character 1 is a reference address, else the
    // host's help for the kind; without either F1 goes to the host as a key.
    void ShowHelpForControl(vcl::TControl* control) override;
    // Empties the host's status-bar fields 1, 2 and 3.
    virtual void UpdateStatusBar();

    // The view showing the form (a document editor view, or a document options view); plain.
    TExternalForm* View = nullptr;
};

} // namespace gorvik
