// The Devices view as a host document: the document has no file contents (opening and saving
// always succeed without touching the disk) and makes one Devices view per window; each view
// wraps one Devices-view form and answers the command set's questions about what it shows, and
// the "VisiblePorts" command, by asking the form.
#pragma once

#include "RTL/RT_ServerDocument.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "devices/Manage_Interfaces.h"

#include <string>

namespace gorvik {

class TNexusWorkbenchForm;

class TNexusWorkspaceDocument : public TServerDocument {
public:
    static rtl::ComPtr<TNexusWorkspaceDocument> Create(IServerModule* module, const std::string& fileName,
                                                       const std::string& kind);

    // The document's first view, with the parameters the workspace keeps for the document's name
    // (none without workspace).
    void Load();
    // A new Devices view over a new form showing the ports the parameters choose, added to the
    // document.
    rtl::ComPtr<IServerView> CreateView(const std::string& viewParameters);
    // The first of "DevicesView0", "DevicesView1", ... that no view of the document has.
    std::string GetUniqueViewName();

protected:
    TNexusWorkspaceDocument(IServerModule* module, const std::string& kind, const std::string& fileName);
    void Initialize() override;
    void DoLoad(int32_t& result) override;
    void DoSave(int32_t saveOption, int32_t& result) override;
};

class TNexusWorkspaceDevicesView
    : public rtl::Implements<TServerDocumentEditorView, INexusWorkspaceDevicesView, INexusWorkbenchContext> {
public:
    static rtl::ComPtr<TNexusWorkspaceDevicesView> Create(const std::string& viewName, TNexusWorkbenchForm* form,
                                                          IServerDocument* document);

    GORVIK_SERVER_VIEW_OPERATIONS
    rtl::HRESULT GetDocument(IServerDocument** document) override { return TServerDocView::GetDocument(document); }
    rtl::HRESULT ViewHook() override { return TServerDocView::ViewHook(); }
    rtl::HRESULT UpdateStatusBar() override { return TServerDocView::UpdateStatusBar(); }

    // ---- INexusWorkbenchContext: the form's answers
    int32_t GetPortCount() override;
    rtl::ComPtr<INexusPort> GetPort(int32_t index) override;
    int32_t GetBoardCount() override;
    rtl::ComPtr<IDeviceLink> GetBoard(int32_t index) override;
    int32_t GetHardDeviceCount() override;
    rtl::ComPtr<IDeviceLink> GetHardDevice(int32_t index) override;
    int32_t GetSoftDeviceCount() override;
    rtl::ComPtr<IDeviceLink> GetSoftDevice(int32_t index) override;
    rtl::ComPtr<INexusPort> GetCurrentPort() override;
    rtl::ComPtr<IDeviceLink> GetCurrentBoard() override;
    rtl::ComPtr<IDeviceLink> GetCurrentHardDevice() override;
    rtl::ComPtr<IDeviceLink> GetCurrentSoftDevice() override;
    rtl::ComPtr<INexusPort> GetPopupPort() override;

    // ---- INexusWorkspaceDevicesView: the form's answers
    void SetVisiblePort(const char* parameters) override;
    void GetVisiblePortsState(char* parameters, int32_t parametersSize, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                              rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) override;
    void SaveConfiguration() override;

    TNexusWorkbenchForm* Form = nullptr;

protected:
    friend class TServerDocumentEditorView;
    TNexusWorkspaceDevicesView(const std::string& viewName, IServerDocument* document, TServerEditorForm* form);
    // The base's handling, then the form's.
    void DoReceiveNotification(rtl::IInterface* notification) override;
};

} // namespace gorvik
