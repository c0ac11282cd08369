// What the plug-in library links in place of the Devices view form, which is not built: a form
// without controls that answers from the workspace. Each call is written as one line to the file
// that GORVIK_VIEWS_LOG names (when set), so runs of the host can be checked. The Devices view
// writes what it shows to the Output panel when the host closes.
#include "RTL/RT_Parameters.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/Rt_forms.h"
#include "rtl/SysUtils.h"
#include "views/Form_NexusWorkbench.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace gorvik {

namespace {

void Record(const std::string& call) {
    const char* log = std::getenv("GORVIK_VIEWS_LOG");
    if (!log || !*log)
        return;
    std::ofstream(log, std::ios::app) << call << '\n';
}

std::string NameOf(IDeviceLink* link) {
    if (!link)
        return "nil";
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return rtl::Utf16ToUtf8(name);
}

std::string CodeText(rtl::IInterface* notification) {
    const rtl::ComPtr<rtl::IInterface> object(notification);
    int32_t code = 0;
    if (const auto nexus = object.As<INexusNotification>()) {
        rtl::CheckResult(nexus->GetCode(code));
        return "Nexus " + std::to_string(code);
    }
    if (const auto system = object.As<IHostSystemNotification>()) {
        rtl::CheckResult(system->GetCode(code));
        return "System " + std::to_string(code);
    }
    return "other";
}

void Output(const std::string& line) {
    if (const auto workspace = GetWorkspaceInterface())
        rtl::CheckResult(workspace->AddOutputLine(rtl::Utf8ToUtf16(line), 0));
}

constexpr const char* kResultNames[] = {"not run", "cancelled", "failed", "done"};

// "Compile done, Synthesize failed, ...": the top-level stages of a flow tree and their results.
std::string FlowStates(IDeviceLink* link) {
    rtl::ComPtr<IProcessFlow> flow;
    rtl::CheckResult(link->GetProcessFlow(flow.put()));
    if (!flow)
        return {};
    int32_t count = 0;
    rtl::CheckResult(flow->GetChildCount(count));
    std::string text;
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> child;
        rtl::CheckResult(flow->GetChild(i, child.put()));
        std::u16string caption;
        rtl::CheckResult(child->GetCaption(caption));
        int32_t result = 0;
        rtl::CheckResult(child->GetResult(result));
        const char* resultName = result >= 0 && result <= 3 ? kResultNames[result] : "unknown";
        std::string shown = rtl::Utf16ToUtf8(caption);
        std::erase(shown, '&'); // the menu accelerator mark
        text += (text.empty() ? "" : ", ") + shown + " " + resultName;
    }
    return text;
}

// The Devices view as text: every port with its boards, hard devices (with their flow states)
// and soft devices.
void WriteDevicesView(TNexusWorkbenchForm& form) {
    Output("Devices view");
    for (int32_t p = 0; p < form.GetPortCount(); ++p) {
        const auto port = form.GetPort(p);
        std::u16string description;
        rtl::CheckResult(port->GetDescription(description));
        if (description.empty())
            rtl::CheckResult(port->GetPortId(description));
        Output("  Port " + rtl::Utf16ToUtf8(description));
        const auto list = [&](const char* kind, auto count, auto get, bool flows) {
            int32_t n = 0;
            rtl::CheckResult((port.get()->*count)(n));
            for (int32_t i = 0; i < n; ++i) {
                rtl::ComPtr<IDeviceLink> link;
                rtl::CheckResult((port.get()->*get)(i, link.put()));
                std::string line = std::string("    ") + kind + " " + NameOf(link.get());
                if (flows)
                    if (const std::string states = FlowStates(link.get()); !states.empty())
                        line += ": " + states;
                Output(line);
            }
        };
        list("Board", &INexusPort::GetBoardCount, &INexusPort::GetBoard, false);
        list("Hard device", &INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice, true);
        list("Soft device", &INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice, false);
    }
}

template <class List>
rtl::ComPtr<IDeviceLink> WorkspaceDevice(int32_t (INexusWorkspace_Internal::*count)(), List get, int32_t index) {
    if (!NexusWorkspace || index < 0 || index >= ((*NexusWorkspace).*count)())
        return nullptr;
    return ((*NexusWorkspace).*get)(index);
}

} // namespace

// ---- Devices view form: shows every port of the workspace, the first device of each kind selected --

TNexusWorkbenchForm::TNexusWorkbenchForm(vcl::TComponent* owner, IServerDocument*) : TServerEditorForm(owner) {
    ReadFormResource([](vcl::TReader&) {});
    Record("TNexusWorkbenchForm.Create");
}

namespace {

// The command set acts on the Devices view it was last given; the view's form gives itself once it
// knows its view, and withdraws when it goes.
void TellCommands(INexusWorkbenchContext* view) {
    if (!NexusWorkspace)
        return;
    if (const auto commands = NexusWorkspace->GetCommands())
        commands->SetDevicesView(view);
}

INexusWorkbenchContext* ContextOf(TExternalForm* view) { return dynamic_cast<INexusWorkbenchContext*>(view); }

} // namespace

// This form makes no state.
void TNexusWorkbenchForm::TStateDeleter::operator()(TNexusWorkbenchFormState*) const noexcept {}

TNexusWorkbenchForm::~TNexusWorkbenchForm() {
    if (ContextOf(View))
        TellCommands(nullptr);
}

void TNexusWorkbenchForm::SetPortParameters(const std::string& parameters) {
    Record("TNexusWorkbenchForm.SetPortParameters " + parameters);
}

void TNexusWorkbenchForm::HandleNotification(rtl::IInterface* notification) {
    const std::string code = CodeText(notification);
    Record("TNexusWorkbenchForm.HandleNotification " + code);
    if (INexusWorkbenchContext* context = ContextOf(View))
        TellCommands(context);
    if (code == "System 7")
        WriteDevicesView(*this);
}

int32_t TNexusWorkbenchForm::GetPortCount() {
    int32_t count = 0;
    if (NexusWorkspace)
        rtl::CheckResult(NexusWorkspace->GetPortCount(count));
    return count;
}

rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetPort(int32_t index) {
    rtl::ComPtr<INexusPort> port;
    if (NexusWorkspace && index >= 0 && index < GetPortCount())
        rtl::CheckResult(NexusWorkspace->GetPort(index, port.put()));
    return port;
}

int32_t TNexusWorkbenchForm::GetBoardCount() { return NexusWorkspace ? NexusWorkspace->GetBoardCount() : 0; }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetBoard(int32_t index) {
    return WorkspaceDevice(&INexusWorkspace_Internal::GetBoardCount, &INexusWorkspace_Internal::GetBoard, index);
}
int32_t TNexusWorkbenchForm::GetHardDeviceCount() { return NexusWorkspace ? NexusWorkspace->GetHardDeviceCount() : 0; }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetHardDevice(int32_t index) {
    return WorkspaceDevice(&INexusWorkspace_Internal::GetHardDeviceCount, &INexusWorkspace_Internal::GetHardDevice,
                           index);
}
int32_t TNexusWorkbenchForm::GetSoftDeviceCount() { return NexusWorkspace ? NexusWorkspace->GetSoftDeviceCount() : 0; }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetSoftDevice(int32_t index) {
    return WorkspaceDevice(&INexusWorkspace_Internal::GetSoftDeviceCount, &INexusWorkspace_Internal::GetSoftDevice,
                           index);
}
// The first row of each kind is the selected one.
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetCurrentPort() {
    const auto link = rtl::ComPtr<IDeviceLink>(GetCurrentHardDevice()).As<IDeviceLink_Internal>();
    return link ? link->GetPort() : nullptr;
}
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentBoard() { return GetBoard(0); }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentHardDevice() { return GetHardDevice(0); }
rtl::ComPtr<IDeviceLink> TNexusWorkbenchForm::GetCurrentSoftDevice() { return GetSoftDevice(0); }
rtl::ComPtr<INexusPort> TNexusWorkbenchForm::GetPopupPort() { return nullptr; }

void TNexusWorkbenchForm::SetVisiblePort(const char* parameters) {
    Record(std::string("TNexusWorkbenchForm.SetVisiblePort ") + (parameters ? parameters : ""));
}

void TNexusWorkbenchForm::GetVisiblePortsState(char*, int32_t, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*,
                                               int32_t, uint8_t&) {
    Record("TNexusWorkbenchForm.GetVisiblePortsState");
}

void TNexusWorkbenchForm::SaveConfiguration() { Record("TNexusWorkbenchForm.SaveConfiguration"); }

} // namespace gorvik
