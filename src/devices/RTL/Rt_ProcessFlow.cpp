// The abstract process flow: the interface operations, bound to the shared run protocol (its
// dependencies first, then the flow's own work, results climbing to the root), and the dependency
// queries.
#include "devices/RTL/Rt_ProcessFlow.h"

#include "RTL/RT_TextHelpers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <utility>

namespace gorvik {

namespace {

std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

TProcessFlowResult ToResult(int32_t value) { return static_cast<TProcessFlowResult>(value); }

} // namespace

// A missing file or an unreadable age gives 0, which LaterDate and GetInputDate treat as no date
// at all.
rtl::TDateTime GetFileDate(const std::string& fileName) {
    rtl::TDateTime date = 0;
    if (!rtl::FileAge(fileName, date))
        return 0;
    return date;
}

// A zero side counts as absent, so LaterDate(0, d) is d and LaterDate(5, 3) is 5; only two real
// dates are compared.
rtl::TDateTime LaterDate(rtl::TDateTime a, rtl::TDateTime b) {
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return b > a ? b : a;
}

// ---- Life ------------------------------------------------------------------------------------------

TAbstractProcessFlow::TAbstractProcessFlow(std::string name, std::string caption, std::string description)
    : Name(std::move(name)), Caption(std::move(caption)), Description(std::move(description)),
      Dependencies(TAdvancedInterfaceList::Create()) {}

// Empties the dependency list, dropping the dependencies AddDependency put in before the members
// go.
TAbstractProcessFlow::~TAbstractProcessFlow() { Dependencies->Clear(); }

IProcessFlow* TAbstractProcessFlow::DependencyAt(int32_t index) const {
    // Every item went in as an IProcessFlow, which derives from IInterface alone.
    return static_cast<IProcessFlow*>(Dependencies->Get(index).get());
}

// Hands the shared run functions this flow's internal interface together with its run fields
// Running, Cancelled, Result and FInRun, so those functions act on this very flow.
TProcessFlowRunFields TAbstractProcessFlow::RunFields() {
    return {static_cast<IProcessFlow_Internal*>(this), Running, Cancelled, Result, FInRun};
}

// ---- Plain interface operations ----------------------------------------------------------------------

rtl::HRESULT TAbstractProcessFlow::GetName(std::u16string& name) {
    // Each getter sets its out-parameter to empty or false before SafeCall, so a failing call
    // leaves no stale value behind.
    name.clear();
    return rtl::SafeCall([&] { name = Wide(Name); });
}

rtl::HRESULT TAbstractProcessFlow::GetCaption(std::u16string& caption) {
    caption.clear();
    return rtl::SafeCall([&] { caption = Wide(Caption); });
}

rtl::HRESULT TAbstractProcessFlow::GetDescription(std::u16string& description) {
    description.clear();
    return rtl::SafeCall([&] { description = Wide(Description); });
}

rtl::HRESULT TAbstractProcessFlow::GetInputFileName(std::u16string& fileName) {
    fileName.clear();
    // The interface overload forwards to the narrow virtual of the same name, which subclasses
    // override, and widens its UTF-8 result.
    return rtl::SafeCall([&] { fileName = Wide(GetInputFileName()); });
}

rtl::HRESULT TAbstractProcessFlow::GetOutputFileName(std::u16string& fileName) {
    fileName.clear();
    return rtl::SafeCall([&] { fileName = Wide(GetOutputFileName()); });
}

rtl::HRESULT TAbstractProcessFlow::IsRunnable(rtl::BOOL32& runnable) {
    runnable = rtl::kFalse32;
    return rtl::SafeCall([&] { runnable = rtl::ToBool32(IsRunnable()); });
}

rtl::HRESULT TAbstractProcessFlow::IsCategory(rtl::BOOL32& category) {
    category = rtl::kFalse32;
    return rtl::SafeCall([&] { category = rtl::ToBool32(IsCategory()); });
}

rtl::HRESULT TAbstractProcessFlow::Cancel() {
    return rtl::SafeCall([&] { DoCancel(); });
}

rtl::HRESULT TAbstractProcessFlow::UpdateState(rtl::BOOL32& changed) {
    changed = rtl::kFalse32;
    return rtl::SafeCall([&] { changed = rtl::ToBool32(UpdateState()); });
}

// GetState and GetResult copy a field as it is and so need no SafeCall.
rtl::HRESULT TAbstractProcessFlow::GetState(int32_t& state) {
    state = State;
    return rtl::S_OK;
}

rtl::HRESULT TAbstractProcessFlow::IsRunning(rtl::BOOL32& running) {
    running = rtl::kFalse32;
    return rtl::SafeCall([&] { running = rtl::ToBool32(IsRunning()); });
}

// Finds the running leaf. A running flow with no children answers itself, while one with children
// asks each running child in order into the same found pointer. For example, with an idle child A
// and a running leaf B, the answer is B.
rtl::HRESULT TAbstractProcessFlow::GetRunningFlow(IProcessFlow** flow) {
    *flow = nullptr;
    return rtl::SafeCall([&] {
        // A flow that is not running answers nil with success.
        if (!IsRunning())
            return;
        const int32_t count = GetChildCount();
        if (count == 0) {
            *flow = rtl::ComPtr<IProcessFlow>(AsFlow()).detach();
            return;
        }
        rtl::ComPtr<IProcessFlow> found;
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IProcessFlow> child = GetChild(i);
            rtl::BOOL32 running = rtl::kFalse32;
            rtl::CheckResult(child->IsRunning(running));
            if (running)
                rtl::CheckResult(child->GetRunningFlow(found.put()));
        }
        *flow = found.detach();
    });
}

rtl::HRESULT TAbstractProcessFlow::GetResult(int32_t& result) {
    result = Result;
    return rtl::S_OK;
}

rtl::HRESULT TAbstractProcessFlow::ResetRun() {
    return rtl::SafeCall([&] { ResetProcessFlowRun(RunFields()); });
}

// The files a flow looks at follow its project text and output folder, and its answers follow its
// children and dependencies: a change of any of them forgets the kept answers.

rtl::HRESULT TAbstractProcessFlow::SetProjectText(const std::u16string& text) {
    return rtl::SafeCall([&] {
        // The guard compares ProjectText after the virtual setter with the copy taken before it
        // and forgets kept answers only on a real change. Because it runs at scope exit, it also
        // runs when the setter throws.
        const rtl::TScopeExit forgotten([this, before = ProjectText] {
            if (ProjectText != before)
                rtl::ForgetKeptAnswers();
        });
        SetProjectText(Narrow(text));
    });
}

rtl::HRESULT TAbstractProcessFlow::SetOutputFolder(const std::u16string& folder) {
    return rtl::SafeCall([&] {
        // Same rule as for the project text: setting an equal folder keeps the kept answers.
        const rtl::TScopeExit forgotten([this, before = OutputFolder] {
            if (OutputFolder != before)
                rtl::ForgetKeptAnswers();
        });
        SetOutputFolder(Narrow(folder));
    });
}

rtl::HRESULT TAbstractProcessFlow::GetOutputFolder(std::u16string& folder) {
    folder.clear();
    return rtl::SafeCall([&] { folder = Wide(GetOutputFolder()); });
}

rtl::HRESULT TAbstractProcessFlow::HasOptions(rtl::BOOL32& hasOptions) {
    hasOptions = rtl::kFalse32;
    return rtl::SafeCall([&] { hasOptions = rtl::ToBool32(HasOptions()); });
}

rtl::HRESULT TAbstractProcessFlow::ShowOptions() {
    return rtl::SafeCall([&] { DoShowOptions(); });
}

rtl::HRESULT TAbstractProcessFlow::HasReport(rtl::BOOL32& hasReport) {
    hasReport = rtl::kFalse32;
    return rtl::SafeCall([&] { hasReport = rtl::ToBool32(HasReport()); });
}

rtl::HRESULT TAbstractProcessFlow::GetReport(std::u16string& fileName) {
    fileName.clear();
    return rtl::SafeCall([&] { fileName = Wide(GetReport()); });
}

rtl::HRESULT TAbstractProcessFlow::GetOwner(IProcessFlow** owner) {
    *owner = rtl::ComPtr<IProcessFlow>(Owner).detach();
    return rtl::S_OK;
}

rtl::HRESULT TAbstractProcessFlow::SetOwner(IProcessFlow* owner) {
    // Without an owner, the dependency queries below treat a flow that has no dependencies of its
    // own as a root.
    return rtl::SafeCall([&] { Owner = owner; });
}

rtl::HRESULT TAbstractProcessFlow::GetChildCount(int32_t& count) {
    count = 0;
    return rtl::SafeCall([&] { count = GetChildCount(); });
}

rtl::HRESULT TAbstractProcessFlow::GetChild(int32_t index, IProcessFlow** child) {
    *child = nullptr;
    return rtl::SafeCall([&] { *child = GetChild(index).detach(); });
}

rtl::HRESULT TAbstractProcessFlow::ClearChildren() {
    // Kept answers are forgotten before the change, since the children and dependencies feed those
    // answers.
    rtl::ForgetKeptAnswers();
    return rtl::SafeCall([&] { DoClearChildren(); });
}

rtl::HRESULT TAbstractProcessFlow::AddChild(IProcessFlow* child) {
    rtl::ForgetKeptAnswers();
    return rtl::SafeCall([&] { DoAddChild(child); });
}

rtl::HRESULT TAbstractProcessFlow::GetDependencyCount(int32_t& count) {
    count = 0;
    return rtl::SafeCall([&] { count = Dependencies->GetCount(); });
}

rtl::HRESULT TAbstractProcessFlow::GetDependency(int32_t index, IProcessFlow** dependency) {
    *dependency = nullptr;
    return rtl::SafeCall([&] { *dependency = rtl::ComPtr<IProcessFlow>(DependencyAt(index)).detach(); });
}

rtl::HRESULT TAbstractProcessFlow::ClearDependencies() {
    rtl::ForgetKeptAnswers();
    return rtl::SafeCall([&] { Dependencies->Clear(); });
}

rtl::HRESULT TAbstractProcessFlow::AddDependency(IProcessFlow* dependency) {
    rtl::ForgetKeptAnswers();
    return rtl::SafeCall([&] {
        // A nil dependency is ignored, but the kept answers were already forgotten above.
        if (dependency)
            Dependencies->Add(rtl::ComPtr<rtl::IInterface>(dependency));
    });
}

rtl::HRESULT TAbstractProcessFlow::HasOutput(rtl::BOOL32& hasOutput) {
    hasOutput = rtl::kFalse32;
    // Goes through AskHasOutput, so the answer may be a kept one rather than a fresh call of the
    // virtual HasOutput.
    return rtl::SafeCall([&] { hasOutput = rtl::ToBool32(AskHasOutput()); });
}

rtl::HRESULT TAbstractProcessFlow::GetOutputDate(rtl::TDateTime& date) {
    date = 0;
    return rtl::SafeCall([&] { date = AskOutputDate(); });
}

rtl::HRESULT TAbstractProcessFlow::DependenciesHaveOutput(rtl::BOOL32& haveOutput) {
    haveOutput = rtl::kFalse32;
    return rtl::SafeCall([&] { haveOutput = rtl::ToBool32(DependenciesHaveOutput()); });
}

rtl::HRESULT TAbstractProcessFlow::GetInputDate(rtl::TDateTime& date) {
    date = 0;
    return rtl::SafeCall([&] { date = GetInputDate(); });
}

rtl::HRESULT TAbstractProcessFlow::DependenciesUpToDate(rtl::BOOL32& upToDate) {
    upToDate = rtl::kFalse32;
    return rtl::SafeCall([&] { upToDate = rtl::ToBool32(DependenciesUpToDate()); });
}

// ---- The run protocol ------------------------------------------------------------------------------

rtl::HRESULT TAbstractProcessFlow::RunForced(IProcessFlowRunner* context, int32_t& result) {
    // The four entry points differ only in the flag set they hand to RunProcessFlowEntry.
    return RunProcessFlowEntry(AsFlow(), context, kRunForcedFlags, result);
}

rtl::HRESULT TAbstractProcessFlow::RunIfNeeded(IProcessFlowRunner* context, int32_t& result) {
    return RunProcessFlowEntry(AsFlow(), context, kRunIfNeededFlags, result);
}

rtl::HRESULT TAbstractProcessFlow::RunAll(IProcessFlowRunner* context, int32_t& result) {
    return RunProcessFlowEntry(AsFlow(), context, kRunAllFlags, result);
}

rtl::HRESULT TAbstractProcessFlow::RunRebuild(IProcessFlowRunner* context, int32_t& result) {
    return RunProcessFlowEntry(AsFlow(), context, kRunRebuildFlags, result);
}

rtl::HRESULT TAbstractProcessFlow::Run(rtl::BOOL32 force, rtl::BOOL32 rebuild, rtl::BOOL32 deep,
                                       IProcessFlowRunner* context, int32_t& result) {
    result = prNone;
    return rtl::SafeCall([&] {
        // Any non-zero BOOL32 sets its flag, so both -1 and 1 mean true.
        const TProcessFlowRunFlags flags{force != 0, rebuild != 0, deep != 0};
        // DoRun is the subclass's own work, reached through the lambda. It takes the flags in the
        // order deep, rebuild, force, unlike Run's own parameters.
        result = RunProcessFlow(RunFields(), flags, context,
                                [&] { return DoRun(context, flags.Deep, flags.Rebuild, flags.Force); });
    });
}

// Here deep is a byte, and any non-zero value means deep.
rtl::HRESULT TAbstractProcessFlow::RunDependencies(uint8_t deep, IProcessFlowRunner* context, int32_t& result) {
    result = prNone;
    return rtl::SafeCall([&] { result = RunProcessFlowDependencies(RunFields(), deep != 0, context); });
}

rtl::HRESULT TAbstractProcessFlow::BeginRun() {
    return rtl::SafeCall([&] { BeginProcessFlowRun(AsFlow()); });
}

rtl::HRESULT TAbstractProcessFlow::EndRun() {
    return rtl::SafeCall([&] { EndProcessFlowRun(AsFlow()); });
}

// Resetting the run tree is exactly ResetRun.
rtl::HRESULT TAbstractProcessFlow::ResetRunTree() { return ResetRun(); }

rtl::HRESULT TAbstractProcessFlow::FinishRun() {
    return rtl::SafeCall([&] { FinishProcessFlowRun(RunFields()); });
}

rtl::HRESULT TAbstractProcessFlow::SetResult(int32_t result) {
    return rtl::SafeCall([&] { SetProcessFlowResult(RunFields(), ToResult(result)); });
}

// ---- Kept answers ----------------------------------------------------------------------------------------

bool TAbstractProcessFlow::AskHasOutput() {
    // The lambda gives FHasOutput the virtual HasOutput as the way to get an answer; the setters
    // above forget kept answers when inputs change.
    return FHasOutput.Get([this] { return HasOutput(); });
}

rtl::TDateTime TAbstractProcessFlow::AskOutputDate() {
    return FOutputDate.Get([this] { return GetOutputDate(); });
}

// ---- Virtual operations with a base behaviour ---------------------------------------------------------

void TAbstractProcessFlow::DoCancel() {
    // Marks this flow cancelled, then cancels each child through its interface. A failing child
    // throws out of CheckResult and ends the loop at that child.
    Cancelled = true;
    for (int32_t i = 0, count = GetChildCount(); i < count; ++i)
        rtl::CheckResult(GetChild(i)->Cancel());
}

// Running is changed by the shared run functions through RunFields.
bool TAbstractProcessFlow::IsRunning() { return Running; }

void TAbstractProcessFlow::SetProjectText(const std::string& text) { ProjectText = text; }

// Each child gets the folder through its interface, so each child applies its own forgetting rule
// to its own change.
void TAbstractProcessFlow::SetOutputFolder(const std::string& folder) {
    OutputFolder = folder;
    const std::u16string wide = Wide(folder);
    for (int32_t i = 0, count = GetChildCount(); i < count; ++i)
        rtl::CheckResult(GetChild(i)->SetOutputFolder(wide));
}

std::string TAbstractProcessFlow::GetOutputFolder() { return OutputFolder; }

bool TAbstractProcessFlow::HasOptions() { return false; }

void TAbstractProcessFlow::DoShowOptions() {}

bool TAbstractProcessFlow::HasReport() { return false; }

std::string TAbstractProcessFlow::GetReport() { return {}; }

// A flow without dependencies takes its owner's answer, climbing until a flow with dependencies or
// a root, which answers true. Otherwise every dependency must report output; with A having output
// and B none, the answer is false at B.
bool TAbstractProcessFlow::DependenciesHaveOutput() {
    const int32_t count = Dependencies->GetCount();
    if (count == 0) {
        if (!Owner)
            return true;
        rtl::BOOL32 haveOutput = rtl::kFalse32;
        rtl::CheckResult(AsProcessFlowInternal(Owner.get())->DependenciesHaveOutput(haveOutput));
        return haveOutput != 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        rtl::BOOL32 hasOutput = rtl::kFalse32;
        rtl::CheckResult(AsProcessFlowInternal(DependencyAt(i))->HasOutput(hasOutput));
        if (!hasOutput)
            return false;
    }
    return true;
}

// Climbs to the owner the same way. With dependencies, each must be in state psUpToDate, and the
// first that is not makes the answer false.
bool TAbstractProcessFlow::DependenciesUpToDate() {
    const int32_t count = Dependencies->GetCount();
    if (count == 0) {
        if (!Owner)
            return true;
        rtl::BOOL32 upToDate = rtl::kFalse32;
        rtl::CheckResult(AsProcessFlowInternal(Owner.get())->DependenciesUpToDate(upToDate));
        return upToDate != 0;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t state = psNoOutput;
        rtl::CheckResult(AsProcessFlowInternal(DependencyAt(i))->GetState(state));
        if (state != psUpToDate)
            return false;
    }
    return true;
}

rtl::TDateTime TAbstractProcessFlow::GetInputDate() {
    // The guard holds FInInputDate for the whole call, against re-entering this flow while its
    // input date is being worked out.
    TProcessFlowReentryGuard guard(FInInputDate, AsFlow());
    const int32_t count = Dependencies->GetCount();
    if (count == 0) {
        if (!Owner)
            return 0;
        rtl::TDateTime date = 0;
        rtl::CheckResult(AsProcessFlowInternal(Owner.get())->GetInputDate(date));
        return date;
    }
    // One dependency without output makes the input date 0, meaning no date.
    if (!DependenciesHaveOutput())
        return 0;
    rtl::TDateTime date = 0;
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow_Internal> dependency = AsProcessFlowInternal(DependencyAt(i));
        rtl::BOOL32 running = rtl::kFalse32;
        rtl::CheckResult(dependency->IsRunning(running));
        // A running dependency counts as the present time, and the answer is marked as one not to
        // keep because that time moves on.
        if (running) {
            rtl::NoteUnkeptAnswer(); // the present time
            date = rtl::Now();
            continue;
        }
        rtl::TDateTime outputDate = 0;
        rtl::CheckResult(dependency->GetOutputDate(outputDate));
        // Folds the output dates into the latest one; the first real date replaces the starting 0,
        // so dates 0, 7 and 4 give 7.
        date = LaterDate(date, outputDate);
    }
    return date;
}

} // namespace gorvik
