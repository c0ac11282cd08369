/*
 * Implements a scripted vendor build or download flow for a simulated device that answers the
 * host's process-flow interfaces. Run hands RunFields to the shared run protocol, which calls
 * ReportedWork. ReportedWork wraps Work in progress messages and summary lines. Work records the
 * action on the device, then either raises the scripted failure or returns the scripted result; on
 * success it marks the flow built and stamps its output date, and a download also marks the device
 * programmed. FBuilt and FOutputDate then drive UpdateState, HasOutput and the date checks. The
 * dependency queries look at the listed dependencies, or ask the owner when there are none.
 */
#include "VendorFlows.h"

#include "NexusDevices.h"

#include "contracts/RTL/RT_Workspace.h"
#include "os/Modules.h"
#include "rtl/SysUtils.h"

namespace oblenvaskor {

namespace {

std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// The vendor tools write their progress into the host's Messages panel, reached through the host
// workspace library as every plug-in reaches it; without that library (a test without host) the
// progress goes nowhere.
void ReportProgress(const std::string& text) {
    using TGetWorkspace = rtl::HRESULT (*)(gorvik::IWorkspace**);
    // Each step below returns quietly on failure. A missing library, entry point, workspace or
    // message list drops the message and never fails the flow.
    const os::HMODULE library = os::GetModuleHandle("TorvalBeskin.DLL");
    const auto getWorkspace =
        library ? reinterpret_cast<TGetWorkspace>(os::GetProcAddress(library, "GetWorkspace")) : nullptr;
    if (!getWorkspace)
        return;
    rtl::ComPtr<gorvik::IWorkspace> workspace;
    if (rtl::Failed(getWorkspace(workspace.put())) || !workspace)
        return;
    rtl::ComPtr<gorvik::IMessageList> messages;
    if (rtl::Failed(workspace->GetMessageList(messages.put())) || !messages)
        return;
    (void)messages->AddMessage(u"OblenVaskor", Wide(text), u"OblenVaskor", u"", u"", u"", 0, 0, 0, 0);
}

// Gives the word used in progress messages and summaries. Any other value, prNone included, reads
// "None". For example, prCancelled gives "Cancelled" in the summary and "cancelled" in the
// progress line.
const char* ResultText(gorvik::TProcessFlowResult result) {
    switch (result) {
    case gorvik::prDone:
        return "Done";
    case gorvik::prCancelled:
        return "Cancelled";
    case gorvik::prFailed:
        return "Failed";
    default:
        return "None";
    }
}

} // namespace

// The constructor is private, so flows are built only here, through MakeCounted.
rtl::ComPtr<TVendorFlow> TVendorFlow::Create(TNexusDevice& device, TVendorFlowKind kind, const TVendorFlowSpec& spec) {
    return rtl::MakeCounted<TVendorFlow>(device, kind, spec);
}

TVendorFlow::TVendorFlow(TNexusDevice& device, TVendorFlowKind kind, const TVendorFlowSpec& spec)
    : FDevice(&device), FDeviceName(device.Part().DisplayName), FKind(kind), FSpec(spec) {
    // A flow that starts with output has a date older than any input.
    if (FSpec.State != gorvik::psNoOutput)
        FOutputDate = 1;
}

// Null when no owner is set. The dependency queries use it to fall back on the owner's answer.
rtl::ComPtr<gorvik::IProcessFlow_Internal> TVendorFlow::OwnerInternal() const {
    return FOwner ? gorvik::AsProcessFlowInternal(FOwner.get()) : nullptr;
}

rtl::HRESULT TVendorFlow::GetName(std::u16string& name) {
    name = Wide(FSpec.Name);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetCaption(std::u16string& caption) {
    caption = Wide(FSpec.Caption);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetDescription(std::u16string& description) {
    description = Wide(FSpec.Description);
    return rtl::S_OK;
}

// The input name reports the project text, and the output name reports the output folder.
rtl::HRESULT TVendorFlow::GetInputFileName(std::u16string& fileName) {
    fileName = Wide(FProjectText);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetOutputFileName(std::u16string& fileName) {
    fileName = Wide(FOutputFolder);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::IsRunnable(rtl::BOOL32& runnable) {
    runnable = rtl::kTrue32;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::IsCategory(rtl::BOOL32& category) {
    category = rtl::kFalse32;
    return rtl::S_OK;
}

// The four run entries differ only in the flag set they pass to the protocol.
rtl::HRESULT TVendorFlow::RunForced(gorvik::IProcessFlowRunner* context, int32_t& result) {
    return gorvik::RunProcessFlowEntry(this, context, gorvik::kRunForcedFlags, result);
}

rtl::HRESULT TVendorFlow::RunIfNeeded(gorvik::IProcessFlowRunner* context, int32_t& result) {
    return gorvik::RunProcessFlowEntry(this, context, gorvik::kRunIfNeededFlags, result);
}

rtl::HRESULT TVendorFlow::RunAll(gorvik::IProcessFlowRunner* context, int32_t& result) {
    return gorvik::RunProcessFlowEntry(this, context, gorvik::kRunAllFlags, result);
}

rtl::HRESULT TVendorFlow::RunRebuild(gorvik::IProcessFlowRunner* context, int32_t& result) {
    return gorvik::RunProcessFlowEntry(this, context, gorvik::kRunRebuildFlags, result);
}

// Only sets the flag the protocol reads through RunFields. Work itself never checks it.
rtl::HRESULT TVendorFlow::Cancel() {
    FCancelled = true;
    return rtl::S_OK;
}

// Once built, the state is psUpToDate whatever was scripted. With a scripted psNoOutput, the first
// call gives changed false; after a successful Work, the next call moves to psUpToDate with
// changed true.
rtl::HRESULT TVendorFlow::UpdateState(rtl::BOOL32& changed) {
    const int32_t old = FState;
    FState = FBuilt ? gorvik::psUpToDate : FSpec.State;
    changed = rtl::ToBool32(FState != old);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetState(int32_t& state) {
    state = FState;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::IsRunning(rtl::BOOL32& running) {
    running = rtl::ToBool32(FRunning);
    return rtl::S_OK;
}

// Hands out a counted reference to this flow only while it runs; otherwise null.
rtl::HRESULT TVendorFlow::GetRunningFlow(gorvik::IProcessFlow** flow) {
    *flow = FRunning ? rtl::ComPtr<gorvik::IProcessFlow>(this).detach() : nullptr;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetResult(int32_t& result) {
    result = FResult;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::ResetRun() {
    return rtl::SafeCall([&] { gorvik::ResetProcessFlowRun(RunFields()); });
}

rtl::HRESULT TVendorFlow::SetProjectText(const std::u16string& text) {
    FProjectText = rtl::Utf16ToUtf8(text);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::SetOutputFolder(const std::u16string& folder) {
    FOutputFolder = rtl::Utf16ToUtf8(folder);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetOutputFolder(std::u16string& folder) {
    folder = Wide(FOutputFolder);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::HasOptions(rtl::BOOL32& hasOptions) {
    hasOptions = rtl::kFalse32;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::ShowOptions() { return rtl::S_OK; }

rtl::HRESULT TVendorFlow::HasReport(rtl::BOOL32& hasReport) {
    hasReport = rtl::kFalse32;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetReport(std::u16string& fileName) {
    fileName.clear();
    return rtl::S_OK;
}

// Null when no owner is set.
rtl::HRESULT TVendorFlow::GetOwner(gorvik::IProcessFlow** owner) {
    *owner = rtl::ComPtr<gorvik::IProcessFlow>(FOwner).detach();
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::SetOwner(gorvik::IProcessFlow* owner) {
    FOwner = owner;
    return rtl::S_OK;
}

// A vendor flow has no children: adding and clearing children are accepted and ignored.
rtl::HRESULT TVendorFlow::GetChildCount(int32_t& count) {
    count = 0;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetChild(int32_t, gorvik::IProcessFlow** child) {
    *child = nullptr;
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::ClearChildren() { return rtl::S_OK; }

rtl::HRESULT TVendorFlow::AddChild(gorvik::IProcessFlow*) { return rtl::S_OK; }

rtl::HRESULT TVendorFlow::GetDependencyCount(int32_t& count) {
    count = static_cast<int32_t>(FDependencies.size());
    return rtl::S_OK;
}

// The out pointer is cleared first, so an index outside 0..count-1 leaves it null and ends in an
// EListError.
rtl::HRESULT TVendorFlow::GetDependency(int32_t index, gorvik::IProcessFlow** dependency) {
    *dependency = nullptr;
    return rtl::SafeCall([&] {
        if (index < 0 || index >= static_cast<int32_t>(FDependencies.size()))
            throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
        *dependency = rtl::ComPtr<gorvik::IProcessFlow>(FDependencies[static_cast<size_t>(index)]).detach();
    });
}

rtl::HRESULT TVendorFlow::ClearDependencies() {
    FDependencies.clear();
    return rtl::S_OK;
}

// Null dependencies are skipped. Duplicates are kept and checked twice.
rtl::HRESULT TVendorFlow::AddDependency(gorvik::IProcessFlow* dependency) {
    if (dependency)
        FDependencies.emplace_back(dependency);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::Run(rtl::BOOL32 force, rtl::BOOL32 rebuild, rtl::BOOL32 deep,
                              gorvik::IProcessFlowRunner* context, int32_t& result) {
    // Set first so that an error thrown by the protocol leaves prNone. Any nonzero flag counts as
    // true.
    result = gorvik::prNone;
    return rtl::SafeCall([&] {
        result = gorvik::RunProcessFlow(RunFields(), {force != 0, rebuild != 0, deep != 0}, context,
                                        [&] { return ReportedWork(context); });
    });
}

gorvik::TProcessFlowRunFields TVendorFlow::RunFields() { return {this, FRunning, FCancelled, FResult, FInRun}; }

// The stage's progress goes to the host's Messages panel and its result to the run's summary under
// the stage's caption, also when the stage fails.
gorvik::TProcessFlowResult TVendorFlow::ReportedWork(gorvik::IProcessFlowRunner* context) {
    // Strips every ampersand, so a caption "Down&load" reports as "Download".
    const std::string caption = rtl::StringReplace(FSpec.Caption, "&", "", rtl::TReplaceFlag::ReplaceAll);
    const std::string& device = FDeviceName;
    // Adds a Device line and a Result line under the caption; without a runner it adds nothing.
    auto summarise = [&](const std::string& result) {
        if (!context)
            return;
        (void)context->AddSummaryLine(Wide(caption), u"Device", Wide(device), u"");
        (void)context->AddSummaryLine(Wide(caption), u"Result", Wide(result), u"");
    };
    ReportProgress(caption + " started on " + device);
    gorvik::TProcessFlowResult result = gorvik::prNone;
    // Only std::exception is caught here. The failure is reported and summarised, then rethrown so
    // the protocol still sees the error.
    try {
        result = Work();
    } catch (const std::exception& error) {
        ReportProgress(caption + " failed on " + device + ": " + error.what());
        summarise("Failed");
        throw;
    }
    // A done build captioned "Build" on part X writes "Build started on X", then "Build done on
    // X".
    ReportProgress(caption + " " + rtl::LowerCase(ResultText(result)) + " on " + device);
    summarise(ResultText(result));
    return result;
}

gorvik::TProcessFlowResult TVendorFlow::Work() {
    const std::string action = FKind == TVendorFlowKind::Build ? "BuildFlow" : "DownloadFlow";
    // Held for the work: nothing the work calls may free it meanwhile.
    const rtl::ComPtr<TNexusDevice> device(FDevice);
    // FDevice is null after DeviceGone, so the work fails with a message naming the device and the
    // flow.
    if (!device)
        throw rtl::Exception("The device " + FDeviceName + " of " + action + " \"" + FSpec.Name + "\" is released");
    // The action is recorded before the scripted failure or result, so failing and not-done runs
    // are counted too.
    device->RecordAction(action.c_str(), FProjectText);
    // A scripted failure text wins over the scripted result. A result other than done is returned
    // as is and leaves the flow unbuilt.
    if (!FSpec.Failure.empty())
        throw rtl::Exception(FSpec.Failure);
    if (FSpec.Result != gorvik::prDone)
        return static_cast<gorvik::TProcessFlowResult>(FSpec.Result);
    if (FKind == TVendorFlowKind::Download) {
        const TPlace place = device->RequirePlace();
        place.Device->ProgrammingState = gorvik::kProgrammingStateProgrammed;
    }
    // The output date becomes the current time, later than the placeholder 1 set at construction,
    // so dependants see fresh output.
    FBuilt = true;
    FOutputDate = rtl::Now();
    return gorvik::prDone;
}

rtl::HRESULT TVendorFlow::RunDependencies(uint8_t deep, gorvik::IProcessFlowRunner* context, int32_t& result) {
    result = gorvik::prNone;
    return rtl::SafeCall([&] { result = gorvik::RunProcessFlowDependencies(RunFields(), deep != 0, context); });
}

rtl::HRESULT TVendorFlow::BeginRun() {
    return rtl::SafeCall([&] { gorvik::BeginProcessFlowRun(this); });
}

rtl::HRESULT TVendorFlow::EndRun() {
    return rtl::SafeCall([&] { gorvik::EndProcessFlowRun(this); });
}

// Without children, resetting the tree resets only this flow.
rtl::HRESULT TVendorFlow::ResetRunTree() { return ResetRun(); }

rtl::HRESULT TVendorFlow::FinishRun() {
    return rtl::SafeCall([&] { gorvik::FinishProcessFlowRun(RunFields()); });
}

rtl::HRESULT TVendorFlow::SetResult(int32_t result) {
    return rtl::SafeCall(
        [&] { gorvik::SetProcessFlowResult(RunFields(), static_cast<gorvik::TProcessFlowResult>(result)); });
}

rtl::HRESULT TVendorFlow::HasOutput(rtl::BOOL32& hasOutput) {
    // Nonzero when the scripted state had output at construction or after a successful Work.
    hasOutput = rtl::ToBool32(FOutputDate != 0);
    return rtl::S_OK;
}

rtl::HRESULT TVendorFlow::GetOutputDate(rtl::TDateTime& date) {
    date = FOutputDate;
    return rtl::S_OK;
}

// With no dependencies, gives the owner's answer, or true when there is no owner. Otherwise gives
// false at the first dependency without output.
rtl::HRESULT TVendorFlow::DependenciesHaveOutput(rtl::BOOL32& haveOutput) {
    haveOutput = rtl::kTrue32;
    return rtl::SafeCall([&] {
        if (FDependencies.empty()) {
            if (auto owner = OwnerInternal())
                rtl::CheckResult(owner->DependenciesHaveOutput(haveOutput));
            return;
        }
        for (const auto& dependency : FDependencies) {
            rtl::BOOL32 hasOutput = rtl::kFalse32;
            rtl::CheckResult(gorvik::AsProcessFlowInternal(dependency.get())->HasOutput(hasOutput));
            if (!hasOutput) {
                haveOutput = rtl::kFalse32;
                return;
            }
        }
    });
}

// With no dependencies, gives the owner's date, or 0 without an owner. The date is also 0 when any
// dependency lacks output. A running dependency counts as the current time, and otherwise the
// latest output date wins: dependencies dated 5 and 3 give 5.
rtl::HRESULT TVendorFlow::GetInputDate(rtl::TDateTime& date) {
    date = 0;
    return rtl::SafeCall([&] {
        if (FDependencies.empty()) {
            if (auto owner = OwnerInternal())
                rtl::CheckResult(owner->GetInputDate(date));
            return;
        }
        rtl::BOOL32 haveOutput = rtl::kFalse32;
        rtl::CheckResult(DependenciesHaveOutput(haveOutput));
        if (!haveOutput)
            return;
        for (const auto& dependency : FDependencies) {
            rtl::BOOL32 running = rtl::kFalse32;
            rtl::CheckResult(gorvik::AsProcessFlowInternal(dependency.get())->IsRunning(running));
            if (running) {
                date = rtl::Now();
                continue;
            }
            rtl::TDateTime outputDate = 0;
            rtl::CheckResult(gorvik::AsProcessFlowInternal(dependency.get())->GetOutputDate(outputDate));
            // The later of the two dates, where 0 means no date.
            if (date == 0 || (outputDate != 0 && outputDate > date))
                date = outputDate;
        }
    });
}

// With no dependencies, gives the owner's answer, or true without an owner. Otherwise gives false
// at the first dependency whose state is not psUpToDate.
rtl::HRESULT TVendorFlow::DependenciesUpToDate(rtl::BOOL32& upToDate) {
    upToDate = rtl::kTrue32;
    return rtl::SafeCall([&] {
        if (FDependencies.empty()) {
            if (auto owner = OwnerInternal())
                rtl::CheckResult(owner->DependenciesUpToDate(upToDate));
            return;
        }
        for (const auto& dependency : FDependencies) {
            int32_t state = gorvik::psNoOutput;
            rtl::CheckResult(gorvik::AsProcessFlowInternal(dependency.get())->GetState(state));
            if (state != gorvik::psUpToDate) {
                upToDate = rtl::kFalse32;
                return;
            }
        }
    });
}

} // namespace oblenvaskor
