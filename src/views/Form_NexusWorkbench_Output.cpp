// What the Devices view shows, as text in the host's Output panel when the host closes: every shown
// port with its boards, its hard devices with the results of their flow stages, and its soft
// devices. Runs of the host without a screen read the view from there.
#include "views/Form_NexusWorkbench.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "rtl/SysUtils.h"
#include "views/Form_NexusWorkbench_Internal.h"

#include <string>
#include <vector>

namespace gorvik {

namespace {

constexpr const char* kResultNames[] = {"not run", "cancelled", "failed", "done"};

std::string NameOf(IDeviceLink* link) {
    if (!link)
        return "nil";
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return rtl::Utf16ToUtf8(name);
}

void Output(const std::string& line) {
    if (const auto workspace = GetWorkspaceInterface())
        rtl::CheckResult(workspace->AddOutputLine(rtl::Utf8ToUtf16(line), 0));
}

// "Compile done" for one flow: its caption without the menu accelerator mark, and its result.
std::string FlowState(IProcessFlow& flow) {
    std::u16string caption;
    rtl::CheckResult(flow.GetCaption(caption));
    int32_t result = 0;
    rtl::CheckResult(flow.GetResult(result));
    const char* resultName = result >= 0 && result <= 3 ? kResultNames[result] : "unknown";
    std::string shown = rtl::Utf16ToUtf8(caption);
    std::erase(shown, '&');
    return shown + " " + resultName;
}

// "Compile done, Synthesize failed, ..., Program FPGA not run": the top-level stages of a flow tree
// and then the download flow, each with its result.
std::string FlowStates(IDeviceLink* link) {
    std::vector<std::string> states;
    rtl::ComPtr<IProcessFlow> flow;
    rtl::CheckResult(link->GetProcessFlow(flow.put()));
    int32_t count = 0;
    if (flow)
        rtl::CheckResult(flow->GetChildCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> child;
        rtl::CheckResult(flow->GetChild(i, child.put()));
        if (child)
            states.push_back(FlowState(*child));
    }
    rtl::ComPtr<IProcessFlow> download;
    rtl::CheckResult(link->GetDownloadFlow(download.put()));
    if (download)
        states.push_back(FlowState(*download));
    std::string text;
    for (const std::string& state : states)
        text += (text.empty() ? "" : ", ") + state;
    return text;
}

void WriteLinks(INexusPort* port, const char* kind, rtl::HRESULT (INexusPort::*count)(int32_t&),
                rtl::HRESULT (INexusPort::*get)(int32_t, IDeviceLink**), bool flows) {
    int32_t n = 0;
    rtl::CheckResult((port->*count)(n));
    for (int32_t i = 0; i < n; ++i) {
        rtl::ComPtr<IDeviceLink> link;
        rtl::CheckResult((port->*get)(i, link.put()));
        std::string line = std::string("    ") + kind + " " + NameOf(link.get());
        if (flows && link)
            if (const std::string states = FlowStates(link.get()); !states.empty())
                line += ": " + states;
        Output(line);
    }
}

} // namespace

void WriteDevicesViewOutput(TNexusWorkbenchForm& form) {
    Output("Devices view");
    for (int32_t p = 0; p < form.GetPortCount(); ++p) {
        const auto port = form.GetPort(p);
        if (!port)
            continue;
        std::u16string description;
        rtl::CheckResult(port->GetDescription(description));
        if (description.empty())
            rtl::CheckResult(port->GetPortId(description));
        Output("  Port " + rtl::Utf16ToUtf8(description));
        WriteLinks(port.get(), "Board", &INexusPort::GetBoardCount, &INexusPort::GetBoard, false);
        WriteLinks(port.get(), "Hard device", &INexusPort::GetHardDeviceCount, &INexusPort::GetHardDevice,
                   true);
        WriteLinks(port.get(), "Soft device", &INexusPort::GetSoftDeviceCount, &INexusPort::GetSoftDevice,
                   false);
    }
}

} // namespace gorvik
