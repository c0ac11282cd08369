// The flow-run reporter: what the flows of one run report (a two-column summary per flow and the
// distinct errors per flow and kind) and, when the run ends, every summary framed in the host's
// Output panel and the results summary dialog. It also carries the object being run. Beside it,
// the preparation of the host's message display before a run.
#pragma once

#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"
#include "devices/Manage_Interfaces.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "views/Form_FlowSummary.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gorvik {

class TProcessFlowRunner : public rtl::Implements<rtl::TInterfacedObject, IProcessFlowRunner_Internal> {
public:
    // The workspace is not counted (it owns the reporter); nil raises.
    static rtl::ComPtr<IProcessFlowRunner_Internal> Create(INexusWorkspace_Internal* ownerWorkspace);

    // The workspace refreshes its links (announcing them); the flow's caption without "&" names
    // the errors reported from now on. A nil flow is an error.
    rtl::HRESULT BeginRun(IProcessFlow* flow) override;
    // While the summary is on: the line goes to the summary of that flow name (letter case
    // ignored), made on first use with the section as its report file.
    rtl::HRESULT AddSummaryLine(const std::u16string& flowName, const std::u16string& key,
                                const std::u16string& value, const std::u16string& section) override;
    // While the summary is on: a text not reported before in this run (letter case ignored, by any
    // flow) counts once for the current flow and the kind.
    rtl::HRESULT AddError(const std::u16string& kind, const std::u16string& text) override;
    rtl::HRESULT EnableSummary() override;
    rtl::HRESULT DisableSummary() override;
    rtl::HRESULT IsSummaryEnabled(rtl::BOOL32& enabled) override;
    rtl::HRESULT GetContext(rtl::IInterface** context) override;
    rtl::HRESULT SetContext(rtl::IInterface* context) override;
    // The "Errors" summary when errors were counted, every summary framed in the Output panel, the
    // results summary dialog; then the run's summaries and errors are forgotten, also when a step
    // failed. The summary switch, the flow caption and the object being run stay.
    void FinishRun() override;

protected:
    explicit TProcessFlowRunner(INexusWorkspace_Internal* ownerWorkspace);

private:
    // The distinct errors of one flow caption and kind.
    struct TErrorCount {
        std::string FlowCaption;
        std::string Kind;
        int32_t Count = 0;
    };

    TFlowSummary& SummaryOf(const std::string& flowName, const std::string& section);
    void CountError(const std::string& kind, const std::string& text);
    void AddErrorSummary();
    // Into the host's Output panel as a framed box: an empty line, a rule of dashes as wide as the
    // longest key and value with 5 blanks between them, the title, the rule, each line as its key
    // padded to that width followed by its value, the rule. Nothing without host workspace.
    static void WriteSummaryBox(const TFlowSummary& summary);
    void ForgetRun();

    INexusWorkspace_Internal* FOwnerWorkspace; // not counted
    bool FSummaryEnabled = false;
    rtl::TStringList FReportedErrors; // sorted, letter case ignored
    std::vector<TErrorCount> FErrorCounts; // in order of first count
    std::string FCurrentFlowCaption;
    TFlowSummaryList FFlowSummaries;
    rtl::IInterface* FRunTarget = nullptr; // not counted
};

// Before a run: every project of the host's workspace is prepared for it and the message list
// emptied; the panel "Messages" is shown unless it or the panel "Output" is visible already.
// Without host workspace, or without host, those steps are left out; a failing host call raises.
void ShowMessagesPanel();

} // namespace gorvik
