// What the tests of a Devices view's shown ports and device selection share: the host stand-in with
// the JTAG device library's stand-in (so that links have their devices and the rows show panels),
// the workspace as a double whose command set records what the view tells it, and a view document
// whose one view answers the command set's questions from the form.
#pragma once

#include "Form_NexusWorkbench_TestAccess.h"
#include "ViewsJTagHost.h"

#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_ServerDocument.h"
#include "RTL/RT_ServerImplementation_Views.h"
#include "devices/Manage_DeviceLinks.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "os/Modules.h"
#include "os/TestInput.h"
#include "vcl/Forms.h"
#include "views/Form_NexusWorkbench.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nexusform_test {

using devicestest::TPortDouble;
using devicestest::TWorkspaceDouble;
using gorvik::IDeviceLink;
using gorvik::INexusPort;
using gorvik::INexusWorkbenchContext;
using gorvik::TNexusWorkbenchForm;
using rtl::BOOL32;
using rtl::ComPtr;

// Records every operation the view calls, with its parameter text; the view it is given is kept.
using TCommandsRecorder = devicestest::TCommandsDouble;

// The view the document shows the form in; the command set's questions go to the form.
class TContextView : public rtl::Implements<gorvik::TServerDocumentEditorView, INexusWorkbenchContext> {
public:
    int32_t GetPortCount() override { return Form->GetPortCount(); }
    ComPtr<INexusPort> GetPort(int32_t index) override { return Form->GetPort(index); }
    int32_t GetBoardCount() override { return Form->GetBoardCount(); }
    ComPtr<IDeviceLink> GetBoard(int32_t index) override { return Form->GetBoard(index); }
    int32_t GetHardDeviceCount() override { return Form->GetHardDeviceCount(); }
    ComPtr<IDeviceLink> GetHardDevice(int32_t index) override { return Form->GetHardDevice(index); }
    int32_t GetSoftDeviceCount() override { return Form->GetSoftDeviceCount(); }
    ComPtr<IDeviceLink> GetSoftDevice(int32_t index) override { return Form->GetSoftDevice(index); }
    ComPtr<INexusPort> GetCurrentPort() override { return Form->GetCurrentPort(); }
    ComPtr<IDeviceLink> GetCurrentBoard() override { return Form->GetCurrentBoard(); }
    ComPtr<IDeviceLink> GetCurrentHardDevice() override { return Form->GetCurrentHardDevice(); }
    ComPtr<IDeviceLink> GetCurrentSoftDevice() override { return Form->GetCurrentSoftDevice(); }
    ComPtr<INexusPort> GetPopupPort() override { return Form->GetPopupPort(); }

    TNexusWorkbenchForm* Form = nullptr;

protected:
    friend class gorvik::TServerDocumentEditorView;
    TContextView(const std::string& viewName, gorvik::IServerDocument* document, gorvik::TServerEditorForm* form)
        : Implements(viewName, document, form) {}
};

// A document without file contents; the test adds its view.
class TViewDocument : public gorvik::TServerDocument {
public:
    static ComPtr<TViewDocument> Create() { return Construct(rtl::MakeCounted<TViewDocument>()); }

protected:
    TViewDocument() : TServerDocument(nullptr, "DEVICESVIEW", "Devices") {}
    void Initialize() override {}
    void DoLoad(int32_t& result) override { result = -1; }
    void DoSave(int32_t, int32_t& result) override { result = -1; }
};

// Parts the links are made of: a board controller, two FPGAs and three soft cores.
constexpr const char* kContextBench = R"({
  "parts": [
    {"name": "TR9_CONTROLLER", "jtagId": "0x0001A473", "displayName": "TR9 Board Controller"},
    {"name": "KX100", "jtagId": "0x02001003", "displayName": "Kestrel KX100"},
    {"name": "KX200", "jtagId": "0x02001005", "displayName": "Kestrel KX200"},
    {"name": "LAX8", "properties": ["ShowViewer"], "jtagId": "0x00001001", "displayName": "Logic Analyser 8"},
    {"name": "TERM", "properties": ["ShowViewer"], "jtagId": "0x00001002", "displayName": "Terminal"},
    {"name": "FCNT", "properties": ["ShowViewer"], "jtagId": "0x00001003", "displayName": "Frequency Counter"}
  ],
  "ports": [{"id": "USB1"}]
})";

// A form on a view of a document, over a workspace double whose ports the test fills. The form
// shows what its port parameters choose once the test applies them.
class NexusFormTest : public devicestest::DevicesTest {
protected:
    NexusFormTest() : Host(viewstest::StartHostWithJTagLibrary(InstallFolder, Temp / "settings")) {
        LoadBench();
        Workspace->Commands = Commands;
        // Live, so that showing the view keeps the choice it has.
        Workspace->Preferences->Live = true;
        gorvik::NexusWorkspace = Workspace;
        Document = TViewDocument::Create();
        Form = new TNexusWorkbenchForm(&vcl::Application(), Document.get());
        View = gorvik::TServerDocumentEditorView::Create<TContextView>("DevicesView0", Document.get(), Form);
        View->Form = Form;
        Document->Views.emplace_back(static_cast<gorvik::IServerDocumentView*>(View.get()));
        // Shown, as the host shows the view, before the test gives it ports.
        Form->Show();
        os::TTestInput::PumpUntilIdle();
    }
    ~NexusFormTest() override {
        // The view frees the form, which lets go of the document.
        Document->Views.clear();
        View = nullptr;
        os::TTestInput::PumpUntilIdle();
        Document = nullptr;
        gorvik::NexusWorkspace = nullptr;
        Links.clear();
        for (const auto& port : Ports) {
            port->SoftDevices.clear();
            port->ClearDevices();
        }
        Workspace->Ports.clear();
        vcl::DestroyToolkitGlobals();
        // The smooth text's work bitmaps belong to this test's screen.
        gorvik::ClearCache();
        viewstest::StopHost(Host);
    }

    void LoadBench() {
        auto load = reinterpret_cast<oblenvaskor::TLoadBenchText>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_LoadBenchText"));
        ASSERT_NE(load, nullptr);
        char message[256] = {};
        ASSERT_EQ(load(kContextBench, message, sizeof message), 0) << message;
    }

    // A port of the workspace, in the workspace's order.
    ComPtr<TPortDouble> AddPort(const std::string& id, uint8_t kind, const std::string& description = {}) {
        auto port = TPortDouble::Create(id, kind);
        port->Description = description;
        Ports.push_back(port);
        Workspace->Ports.emplace_back(port.get());
        return port;
    }
    ComPtr<IDeviceLink> AddBoard(const ComPtr<TPortDouble>& port, const std::string& name) {
        const auto link = gorvik::TDeviceLink_Board::Create(name, port.get());
        port->Boards.emplace_back(link.get());
        return Keep(link.get());
    }
    ComPtr<IDeviceLink> AddHard(const ComPtr<TPortDouble>& port, const std::string& name) {
        const auto link = gorvik::TDeviceLink_Hard::Create(name, port.get(), nullptr, "");
        port->HardDevices.emplace_back(link.get());
        return Keep(link.get());
    }
    // A soft device inside the hard device given (nil: none).
    ComPtr<IDeviceLink> AddSoft(const ComPtr<TPortDouble>& port, const std::string& name, IDeviceLink* hard) {
        const auto hardLink = ComPtr<IDeviceLink>(hard).As<gorvik::IDeviceLink_Hard>();
        const auto link = gorvik::TDeviceLink_Soft::Create(name, port.get(), nullptr, nullptr, hardLink.get());
        port->SoftDevices.emplace_back(link.get());
        return Keep(link.get());
    }

    // Applies the parameter text as the document does.
    void Show(const std::string& parameters) { Form->SetPortParameters(parameters); }
    std::string Parameters() {
        std::string parameters;
        Inside(*Form).GetPortParameters(parameters);
        return parameters;
    }
    // The ids of the shown ports, in order, joined by blanks.
    std::string ShownIds() {
        std::string ids;
        for (int32_t i = 0; i < Form->GetPortCount(); ++i) {
            std::u16string id;
            rtl::CheckResult(Form->GetPort(i)->GetPortId(id));
            ids += (ids.empty() ? "" : " ") + rtl::Utf16ToUtf8(id);
        }
        return ids;
    }
    static std::string NameOf(const ComPtr<IDeviceLink>& link) {
        if (!link)
            return "nil";
        std::u16string name;
        rtl::CheckResult(link->GetDeviceName(name));
        return rtl::Utf16ToUtf8(name);
    }
    // The view the command set was last given is this document's view.
    bool CommandsSeeThisView() const {
        return Commands->View && Commands->View == static_cast<INexusWorkbenchContext*>(View.get());
    }
    std::vector<std::string> TakeCommandCalls() { return std::exchange(Commands->Calls, {}); }
    host::THostGUIManager& GUIManager() { return Host->GUI(); }
    std::vector<std::string> HostMenus() const { return Host->Log().Texts("GUIManager", "ShowContextMenu"); }

    std::unique_ptr<host::THost> Host;
    ComPtr<TCommandsRecorder> Commands = TCommandsRecorder::Create();
    ComPtr<TWorkspaceDouble> Workspace = TWorkspaceDouble::Create();
    ComPtr<TViewDocument> Document;
    ComPtr<TContextView> View;
    TNexusWorkbenchForm* Form = nullptr;
    std::vector<ComPtr<TPortDouble>> Ports;
    os::TTestInput User;

private:
    ComPtr<IDeviceLink> Keep(IDeviceLink* link) {
        Links.emplace_back(link);
        return Links.back();
    }
    std::vector<ComPtr<IDeviceLink>> Links;
};

} // namespace nexusform_test
