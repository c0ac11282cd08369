/*
 * Collects what the flows of one run report, then shows it and clears it when the run ends.
 * BeginRun stores the flow caption that CountError files each error under. FReportedErrors keeps
 * one error text from counting twice in a run, whichever flow reports it. FinishRun adds the
 * "Errors" summary, writes every summary box and shows the dialog. Its scope exit then calls
 * ForgetRun, so the next run starts empty even when a host call raised. ShowMessagesPanel stands
 * apart and only prepares the host before a run.
 */
#include "workbench/Manage_NexusWorkbench_Runner.h"

#include "RTL/RT_HostStatus.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_Workspace.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <utility>

namespace gorvik {

namespace {

bool SameTextIgnoringCase(const std::string& a, const std::string& b) { return rtl::AnsiCompareText(a, b) == 0; }

} // namespace

rtl::ComPtr<IProcessFlowRunner_Internal> TProcessFlowRunner::Create(INexusWorkspace_Internal* ownerWorkspace) {
    // BeginRun uses FOwnerWorkspace without checking it, so a null owner is refused here, before
    // the object is made.
    if (!ownerWorkspace)
        throw rtl::Exception("The flow-run reporter needs the workspace that owns it");
    return rtl::ComPtr<IProcessFlowRunner_Internal>(rtl::MakeCounted<TProcessFlowRunner>(ownerWorkspace));
}

TProcessFlowRunner::TProcessFlowRunner(INexusWorkspace_Internal* ownerWorkspace) : FOwnerWorkspace(ownerWorkspace) {
    // Case is ignored, the list is sorted and duplicates are ignored, so the Find in CountError
    // treats "Timeout" and "TIMEOUT" as the same text.
    FReportedErrors.SetCaseSensitive(false);
    FReportedErrors.SetSorted(true);
    FReportedErrors.SetDuplicates(rtl::TDuplicates::dupIgnore);
}

// ---- What the flows report -------------------------------------------------------------------------

rtl::HRESULT TProcessFlowRunner::BeginRun(IProcessFlow* flow) {
    return rtl::SafeCall([&] {
        if (!flow)
            throw rtl::Exception("A flow run cannot begin without its flow");
        // The refresh comes before the caption is read, so a failing GetCaption still leaves the
        // links refreshed and the previous caption in place.
        FOwnerWorkspace->RefreshAllLinks(true);
        std::u16string caption;
        rtl::CheckResult(flow->GetCaption(caption));
        // A caption "&Program Device" becomes "Program Device". Errors reported before any
        // BeginRun are counted under an empty caption.
        FCurrentFlowCaption = rtl::StringReplace(Narrow(caption), "&", "", rtl::TReplaceFlag::ReplaceAll);
    });
}

rtl::HRESULT TProcessFlowRunner::AddSummaryLine(const std::u16string& flowName, const std::u16string& key,
                                                const std::u16string& value, const std::u16string& section) {
    return rtl::SafeCall([&] {
        // The section only counts when SummaryOf makes the summary; later lines for the same flow
        // name keep the section of the first call.
        if (FSummaryEnabled)
            SummaryOf(Narrow(flowName), Narrow(section)).AddLine(Narrow(key), Narrow(value));
    });
}

rtl::HRESULT TProcessFlowRunner::AddError(const std::u16string& kind, const std::u16string& text) {
    return rtl::SafeCall([&] {
        if (FSummaryEnabled)
            CountError(Narrow(kind), Narrow(text));
    });
}

rtl::HRESULT TProcessFlowRunner::EnableSummary() {
    FSummaryEnabled = true;
    return rtl::S_OK;
}

rtl::HRESULT TProcessFlowRunner::DisableSummary() {
    FSummaryEnabled = false;
    return rtl::S_OK;
}

rtl::HRESULT TProcessFlowRunner::IsSummaryEnabled(rtl::BOOL32& enabled) {
    enabled = rtl::ToBool32(FSummaryEnabled);
    return rtl::S_OK;
}

rtl::HRESULT TProcessFlowRunner::GetContext(rtl::IInterface** context) {
    if (!context)
        return rtl::E_POINTER;
    *context = rtl::ComPtr<rtl::IInterface>(FRunTarget).detach();
    return rtl::S_OK;
}

rtl::HRESULT TProcessFlowRunner::SetContext(rtl::IInterface* context) {
    FRunTarget = context;
    return rtl::S_OK;
}

TFlowSummary& TProcessFlowRunner::SummaryOf(const std::string& flowName, const std::string& section) {
    // This is a linear search that returns the first entry whose name matches, ignoring case, in
    // order of creation.
    for (TNamedFlowSummary& entry : FFlowSummaries)
        if (SameTextIgnoringCase(entry.Name, flowName))
            return *entry.Summary;
    FFlowSummaries.push_back({flowName, std::make_unique<TFlowSummary>(flowName, section)});
    return *FFlowSummaries.back().Summary;
}

void TProcessFlowRunner::CountError(const std::string& kind, const std::string& text) {
    // An error text counts once per run, whichever flow reports it again.
    int index = 0;
    // Find reports a match even when the letter case differs from the stored text.
    if (FReportedErrors.Find(text, index))
        return;
    FReportedErrors.Add(text);
    // A kind "Timing" is counted as "Timing(s)" and later shown as, for example, "3 Timing(s)".
    const std::string countedKind = kind + "(s)";
    for (TErrorCount& count : FErrorCounts)
        if (SameTextIgnoringCase(count.FlowCaption, FCurrentFlowCaption) && SameTextIgnoringCase(count.Kind, countedKind)) {
            ++count.Count;
            return;
        }
    FErrorCounts.push_back({FCurrentFlowCaption, countedKind, 1});
}

// ---- End of a run ----------------------------------------------------------------------------------

void TProcessFlowRunner::FinishRun() {
    // A host call that failed must not carry this run's summaries and errors into the next one.
    rtl::TScopeExit forgotten([this] { ForgetRun(); });
    // The error summary is appended before the loop, so its box is written last and it also
    // reaches the dialog.
    AddErrorSummary();
    for (const TNamedFlowSummary& entry : FFlowSummaries)
        WriteSummaryBox(*entry.Summary);
    ShowResultsSummary(FFlowSummaries);
}

void TProcessFlowRunner::AddErrorSummary() {
    if (FErrorCounts.empty())
        return;
    auto errors = std::make_unique<TFlowSummary>("Errors", "");
    for (const TErrorCount& count : FErrorCounts)
        errors->AddLine(count.FlowCaption, rtl::IntToStr(count.Count) + " " + count.Kind);
    FFlowSummaries.push_back({"Errors", std::move(errors)});
}

void TProcessFlowRunner::WriteSummaryBox(const TFlowSummary& summary) {
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return;
    // With KeyWidth 10 and ValueWidth 12 the rule is 27 dashes, and each key is padded to 15
    // characters before its value.
    const std::string rule = RepeatChar('-', summary.KeyWidth + summary.ValueWidth + 5);
    // CheckResult raises when a line fails; the remaining lines are then not written.
    auto write = [&](const std::string& line) { rtl::CheckResult(workspace->AddOutputLine(rtl::Utf8ToUtf16(line), 0)); };
    write("");
    write(rule);
    write(summary.Title);
    write(rule);
    for (int32_t i = 0; i < summary.GetCount(); ++i)
        write(PadRight(summary.GetKey(i), summary.KeyWidth + 5) + summary.GetValue(i));
    write(rule);
}

void TProcessFlowRunner::ForgetRun() {
    FFlowSummaries.clear();
    FErrorCounts.clear();
    FReportedErrors.Clear();
}

// ---- Before a run ----------------------------------------------------------------------------------

void ShowMessagesPanel() {
    if (const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface()) {
        int32_t count = 0;
        rtl::CheckResult(workspace->GetProjectCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IProject> project;
            rtl::CheckResult(workspace->GetProject(i, project.put()));
            // Projects are prepared in host order; a failure raises and leaves the later projects
            // unprepared and the message list uncleared.
            if (project)
                rtl::CheckResult(project->PrepareForRun());
        }
        rtl::ComPtr<IMessageList> messages;
        rtl::CheckResult(workspace->GetMessageList(messages.put()));
        if (messages)
            rtl::CheckResult(messages->Clear());
    }
    const rtl::ComPtr<IGUIManager> gui = HostGUIManager();
    if (!gui)
        return;
    rtl::BOOL32 visible = rtl::kFalse32;
    // When Output is already visible, the function returns before Messages is checked.
    rtl::CheckResult(gui->IsPanelVisible(u"Output", visible));
    if (rtl::FromBool32(visible))
        return;
    rtl::CheckResult(gui->IsPanelVisible(u"Messages", visible));
    if (!rtl::FromBool32(visible))
        rtl::CheckResult(gui->SetPanelVisible(u"Messages", rtl::kTrue32));
}

} // namespace gorvik
