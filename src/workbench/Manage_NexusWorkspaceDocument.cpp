// The Devices-view document and its views.
#include "workbench/Manage_NexusWorkspaceDocument.h"

#include "views/Form_NexusWorkbench.h"
#include "vcl/Forms.h"

namespace gorvik {

// ---- Document --------------------------------------------------------------------------------------

rtl::ComPtr<TNexusWorkspaceDocument> TNexusWorkspaceDocument::Create(IServerModule* module,
                                                                     const std::string& fileName,
                                                                     const std::string& kind) {
    // Create takes the file name before the kind, while the constructor takes the kind before the
    // file name, so the two are swapped here to match.
    return Construct(rtl::MakeCounted<TNexusWorkspaceDocument>(module, kind, fileName));
}

TNexusWorkspaceDocument::TNexusWorkspaceDocument(IServerModule* module, const std::string& kind,
                                                 const std::string& fileName)
    : TServerDocument(module, kind, fileName) {}

// Initialize does no more than Load, so initialising the document also makes its first view.
void TNexusWorkspaceDocument::Initialize() { Load(); }

void TNexusWorkspaceDocument::Load() {
    // Without NexusWorkspace the parameters stay empty, and the first view is still created, with
    // an empty parameter string.
    std::string parameters;
    if (NexusWorkspace)
        parameters = NexusWorkspace->GetViewParameters(FileName);
    // The view that CreateView returns is not kept by Load.
    CreateView(parameters);
}

rtl::ComPtr<IServerView> TNexusWorkspaceDocument::CreateView(const std::string& viewParameters) {
    auto* form = new TNexusWorkbenchForm(&vcl::Application(), this);
    // The parameters go to the form before the view wraps it, so the form already holds its port
    // choice when the view and the document first see it.
    form->SetPortParameters(viewParameters);
    const auto view = TNexusWorkspaceDevicesView::Create(GetUniqueViewName(), form, this);
    // The pointer is converted through the INexusWorkspaceDevicesView base, so the conversion to
    // IServerView follows that one named base of the view.
    const rtl::ComPtr<IServerView> serverView(static_cast<INexusWorkspaceDevicesView*>(view.get()));
    // AddView's result goes through CheckResult before the view is handed back.
    rtl::CheckResult(AddView(serverView.get()));
    return serverView;
}

std::string TNexusWorkspaceDocument::GetUniqueViewName() {
    // The count starts at 0 and goes up until a name is free. For example, with DevicesView0 and
    // DevicesView1 taken, the third round returns "DevicesView2". The loop ends only by returning.
    for (int number = 0;; ++number) {
        const std::string name = "DevicesView" + std::to_string(number);
        // The pointer is declared inside the loop, so each round starts from null and a hit in an
        // earlier round cannot carry over.
        rtl::ComPtr<IServerView> existing;
        // View names are looked up as UTF-16, so the UTF-8 name is converted for each probe.
        rtl::CheckResult(FindViewByName(rtl::Utf8ToUtf16(name), existing.put()));
        if (!existing)
            return name;
    }
}

// result is set to -1 without reading anything.
void TNexusWorkspaceDocument::DoLoad(int32_t& result) { result = -1; }

// The save option is ignored and result is set to -1 without writing anything.
void TNexusWorkspaceDocument::DoSave(int32_t, int32_t& result) { result = -1; }

// ---- View ------------------------------------------------------------------------------------------

rtl::ComPtr<TNexusWorkspaceDevicesView> TNexusWorkspaceDevicesView::Create(const std::string& viewName,
                                                                           TNexusWorkbenchForm* form,
                                                                           IServerDocument* document) {
    // The base's factory builds the view; the friend declaration in the header lets it reach the
    // protected constructor.
    auto view = TServerDocumentEditorView::Create<TNexusWorkspaceDevicesView>(viewName, document, form);
    // The constructor gets the form only as a TServerEditorForm. The typed Form pointer that every
    // forwarding method below relies on is set here, after construction.
    view->Form = form;
    return view;
}

TNexusWorkspaceDevicesView::TNexusWorkspaceDevicesView(const std::string& viewName, IServerDocument* document,
                                                       TServerEditorForm* form)
    : Implements(viewName, document, form) {}

void TNexusWorkspaceDevicesView::DoReceiveNotification(rtl::IInterface* notification) {
    TServerDocumentEditorView::DoReceiveNotification(notification);
    Form->HandleNotification(notification);
}

// Each of these answers is passed straight on to Form. Index ranges, counts and null results are
// whatever the form gives, and a view not made through Create has no Form to ask.
int32_t TNexusWorkspaceDevicesView::GetPortCount() { return Form->GetPortCount(); }
rtl::ComPtr<INexusPort> TNexusWorkspaceDevicesView::GetPort(int32_t index) { return Form->GetPort(index); }
int32_t TNexusWorkspaceDevicesView::GetBoardCount() { return Form->GetBoardCount(); }
rtl::ComPtr<IDeviceLink> TNexusWorkspaceDevicesView::GetBoard(int32_t index) { return Form->GetBoard(index); }
int32_t TNexusWorkspaceDevicesView::GetHardDeviceCount() { return Form->GetHardDeviceCount(); }
rtl::ComPtr<IDeviceLink> TNexusWorkspaceDevicesView::GetHardDevice(int32_t index) {
    return Form->GetHardDevice(index);
}
int32_t TNexusWorkspaceDevicesView::GetSoftDeviceCount() { return Form->GetSoftDeviceCount(); }
rtl::ComPtr<IDeviceLink> TNexusWorkspaceDevicesView::GetSoftDevice(int32_t index) {
    return Form->GetSoftDevice(index);
}
rtl::ComPtr<INexusPort> TNexusWorkspaceDevicesView::GetCurrentPort() { return Form->GetCurrentPort(); }
rtl::ComPtr<IDeviceLink> TNexusWorkspaceDevicesView::GetCurrentBoard() { return Form->GetCurrentBoard(); }
rtl::ComPtr<IDeviceLink> TNexusWorkspaceDevicesView::GetCurrentHardDevice() { return Form->GetCurrentHardDevice(); }
rtl::ComPtr<IDeviceLink> TNexusWorkspaceDevicesView::GetCurrentSoftDevice() { return Form->GetCurrentSoftDevice(); }
rtl::ComPtr<INexusPort> TNexusWorkspaceDevicesView::GetPopupPort() { return Form->GetPopupPort(); }

// The parameter string is passed on as given, without being copied or checked here.
void TNexusWorkspaceDevicesView::SetVisiblePort(const char* parameters) { Form->SetVisiblePort(parameters); }

void TNexusWorkspaceDevicesView::GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled,
                                                      rtl::BOOL32& flag2, rtl::BOOL32& flag3, char* caption,
                                                      int32_t captionSize, uint8_t& flag5) {
    // The form writes into the caller's parameter and caption buffers. Their sizes are passed
    // along unchanged, so keeping within them is the form's responsibility.
    Form->GetVisiblePortsState(parameters, parametersSize, enabled, flag2, flag3, caption, captionSize, flag5);
}

// Saving the configuration is left entirely to the form.
void TNexusWorkspaceDevicesView::SaveConfiguration() { Form->SaveConfiguration(); }

} // namespace gorvik
