// What the Devices view shows, as text in the host's Output panel when the host closes: every shown
// port with its boards, its hard devices with the states that their flow strips show, and its soft
// devices. Runs of the host without a screen read the view from there.
#include "views/Form_NexusWorkbench.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "rtl/SysUtils.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "views/Manage_FlowControls_State.h"

#include <string>
#include <vector>

namespace gorvik {

namespace {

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

// "Compile up to date" for one bar of the link's flow strip: its flow's caption without the menu
// accelerator mark, and the state that the bar's glyph shows.
std::string FlowState(IDeviceLink_Hard* link, IProcessFlow& flow, bool isDownloadFlow) {
    std::u16string caption;
    rtl::CheckResult(flow.GetCaption(caption));
    const TFlowStripState state = GetFlowStripState(&flow, IsFlowStripEnabled(link, &flow, isDownloadFlow));
    std::string shown = rtl::Utf16ToUtf8(caption);
    std::erase(shown, '&');
    return shown + " " + std::string(GetFlowStripStateLook(state).Words);
}

// "Compile up to date, Synthesize failed, ..., Program FPGA missing": the bars of the link's flow
// strip, the top-level stages of its flow tree and then the download flow.
std::string FlowStates(IDeviceLink* link) {
    const rtl::ComPtr<IDeviceLink_Hard> hard = rtl::ComPtr<IDeviceLink>(link).As<IDeviceLink_Hard>();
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
            states.push_back(FlowState(hard.get(), *child, false));
    }
    rtl::ComPtr<IProcessFlow> download;
    rtl::CheckResult(link->GetDownloadFlow(download.put()));
    if (download)
        states.push_back(FlowState(hard.get(), *download, true));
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
