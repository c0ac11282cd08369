// The process-flow engine's own face of a flow (every flow of a tree, the device library's vendor
// flows included, answers IProcessFlow_Internal with the same operation table as IProcessFlow) and
// the flow-run reporter that runs report to.
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"

#include <string>

namespace gorvik {

// Owners, children and dependencies are reached through this interface once a run has started;
// a flow that does not answer it cannot take part in a run.
struct IProcessFlow_Internal : IProcessFlow {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{7D4A3E67-0954-44CC-9A20-6F21E44E4047}");
    using Parent = IProcessFlow;
};

// What a running flow reports to: the flow-run reporter of the workspace. A run's flows reach it
// as the context of the run entries; summary lines and errors count only while the summary is on.
// Texts are wide; errors inside become failing statuses, so a report never breaks the run.
struct IProcessFlowRunner : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{DDDEAAA0-0FC5-4AD9-A605-698B097DC01E}");
    using Parent = rtl::IInterface;
    // A flow's own work begins: the links are refreshed and the flow's caption noted.
    virtual rtl::HRESULT BeginRun(IProcessFlow* flow) = 0;
    // One line of the flow's two-column summary; section names the summary's report file.
    virtual rtl::HRESULT AddSummaryLine(const std::u16string& flowName, const std::u16string& key,
                                        const std::u16string& value, const std::u16string& section) = 0;
    // An error of a kind ("Error", "Fatal Error"); a text counts once per run.
    virtual rtl::HRESULT AddError(const std::u16string& kind, const std::u16string& text) = 0;
    virtual rtl::HRESULT EnableSummary() = 0;
    virtual rtl::HRESULT DisableSummary() = 0;
    virtual rtl::HRESULT IsSummaryEnabled(rtl::BOOL32& enabled) = 0;
    // The object being run (as a rule a device link); nil between runs.
    virtual rtl::HRESULT GetContext(rtl::IInterface** context) = 0;
    // Not counted: the caller keeps the object alive for the run and sets nil at its end.
    virtual rtl::HRESULT SetContext(rtl::IInterface* context) = 0;
};

// The end of a run as the workspace drives it: the summaries go to the host's Output panel and
// the results summary dialog, then the run's lists are emptied. A plain call that lets errors pass.
struct IProcessFlowRunner_Internal : IProcessFlowRunner {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{DB7A1B91-46A4-4F81-B128-3E31FCF5BABC}");
    using Parent = IProcessFlowRunner;
    virtual void FinishRun() = 0;
};

} // namespace gorvik
