// Flow categories (children kept in dependency order, run one after the other, state derived from
// the children) and stages (one step with an output of its own, state from the dates).
#include "devices/RTL/Rt_ProcessFlow.h"

#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace gorvik {

namespace {

IProcessFlow* ItemAsFlow(rtl::IInterface* item) {
    // Children and dependencies go into their lists as IProcessFlow.
    return static_cast<IProcessFlow*>(item);
}

bool DependsOn(IProcessFlow* x, IProcessFlow* y, std::unordered_set<IProcessFlow*>& visited) {
    // A flow met twice adds nothing new; this also keeps a dependency cycle from recursing forever.
    if (!visited.insert(x).second)
        return false;
    int32_t count = 0;
    rtl::CheckResult(x->GetDependencyCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> dependency;
        rtl::CheckResult(x->GetDependency(i, dependency.put()));
        if (dependency.get() == y || DependsOn(dependency.get(), y, visited))
            return true;
    }
    return false;
}

// The states of every flow below the flow, depth first in list order.
void CollectTreeStates(IProcessFlow* flow, std::vector<int32_t>& states) {
    int32_t count = 0;
    rtl::CheckResult(flow->GetChildCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> child;
        rtl::CheckResult(flow->GetChild(i, child.put()));
        int32_t state = psNoOutput;
        rtl::CheckResult(child->GetState(state));
        states.push_back(state);
        CollectTreeStates(child.get(), states);
    }
}

std::vector<int32_t> TreeStates(IProcessFlow* flow) {
    std::vector<int32_t> states;
    CollectTreeStates(flow, states);
    return states;
}

// The direct dependencies of the category's runnable children.
std::unordered_set<IProcessFlow*> DependenciesOfRunnableChildren(IProcessFlow* category) {
    std::unordered_set<IProcessFlow*> dependencies;
    int32_t count = 0;
    rtl::CheckResult(category->GetChildCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> child;
        rtl::CheckResult(category->GetChild(i, child.put()));
        rtl::BOOL32 runnable = rtl::kFalse32;
        rtl::CheckResult(child->IsRunnable(runnable));
        if (!runnable)
            continue;
        int32_t dependencyCount = 0;
        rtl::CheckResult(child->GetDependencyCount(dependencyCount));
        for (int32_t j = 0; j < dependencyCount; ++j) {
            rtl::ComPtr<IProcessFlow> dependency;
            rtl::CheckResult(child->GetDependency(j, dependency.put()));
            dependencies.insert(dependency.get());
        }
    }
    return dependencies;
}

} // namespace

bool FlowDependsOn(IProcessFlow* x, IProcessFlow* y) {
    if (!x || !y)
        return false;
    std::unordered_set<IProcessFlow*> visited;
    return DependsOn(x, y, visited);
}

int32_t CompareFlowsByDependency(IProcessFlow* existing, IProcessFlow* item) {
    if (FlowDependsOn(existing, item))
        return 1;
    if (FlowDependsOn(item, existing))
        return -1;
    return 0;
}

bool IsDependencyOfRunnableChild(IProcessFlow* category, IProcessFlow* flow) {
    return DependenciesOfRunnableChildren(category).contains(flow);
}

// ---- Categories ------------------------------------------------------------------------------------

rtl::ComPtr<TProcessFlowCategory> TProcessFlowCategory::Create(std::string name, std::string caption,
                                                               std::string description, std::string inputFileText,
                                                               std::string outputFileText) {
    return rtl::MakeCounted<TProcessFlowCategory>(std::move(name), std::move(caption), std::move(description),
                                                  std::move(inputFileText), std::move(outputFileText));
}

TProcessFlowCategory::TProcessFlowCategory(std::string name, std::string caption, std::string description,
                                           std::string inputFileText, std::string outputFileText)
    : TAbstractProcessFlow(std::move(name), std::move(caption), std::move(description)),
      Children(TAdvancedInterfaceList::CreateSorted(
          [](rtl::IInterface* existing, rtl::IInterface* item) {
              return CompareFlowsByDependency(ItemAsFlow(existing), ItemAsFlow(item));
          },
          rtl::TDuplicates::dupAccept, 0)),
      InputFileText(std::move(inputFileText)), OutputFileText(std::move(outputFileText)) {}

TProcessFlowCategory::~TProcessFlowCategory() {
    // The children's owner references would keep nothing alive any more, but a child that lives on
    // must not point at a category that is gone.
    for (int32_t i = 0, count = Children->GetCount(); i < count; ++i)
        (void)ItemAsFlow(Children->Get(i).get())->SetOwner(nullptr);
    Children->Clear();
}

rtl::ComPtr<IProcessFlow_Internal> TProcessFlowCategory::NextChildToRun() {
    for (int32_t i = 0, count = Children->GetCount(); i < count; ++i) {
        rtl::ComPtr<IProcessFlow_Internal> child = AsProcessFlowInternal(ItemAsFlow(Children->Get(i).get()));
        int32_t result = prNone;
        rtl::CheckResult(child->GetResult(result));
        if (result == prNone)
            return child;
    }
    return nullptr;
}

// A cancel that leaves children unrun makes the category cancelled, not done: a caller that goes on
// only after done (a download after its build) must not take a stopped build for a finished one.
TProcessFlowResult TProcessFlowCategory::DoRun(IProcessFlowRunner* context, bool deep, bool rebuild, bool force) {
    TProcessFlowResult result = prDone;
    while (result == prDone) {
        rtl::ComPtr<IProcessFlow_Internal> child = NextChildToRun();
        if (!child)
            break;
        if (Cancelled)
            return prCancelled;
        const bool forceChild = force && !IsDependencyOfRunnableChild(AsFlow(), child.get());
        int32_t childResult = prNone;
        rtl::CheckResult(child->Run(rtl::ToBool32(forceChild), rtl::ToBool32(rebuild), rtl::ToBool32(deep), context,
                                    childResult));
        result = static_cast<TProcessFlowResult>(childResult);
    }
    return result;
}

bool TProcessFlowCategory::IsRunnable() { return Children->GetCount() > 0; }

bool TProcessFlowCategory::UpdateChildStates() {
    // The children are ordered only when they are added, so a child may stand before a flow it
    // depends on (here or in a later category) and compare against a state not yet refreshed. The
    // pass repeats until no state below the category changes; the states are compared rather than
    // the children's answers, so a flow that reports a change on every refresh costs no extra pass.
    // Without a dependency cycle the states settle within one pass per flow below.
    std::vector<int32_t> before = TreeStates(AsFlow());
    const size_t maxPasses = before.size() + 1;
    bool changed = false;
    const std::vector<rtl::ComPtr<rtl::IInterface>> children = TakeChildren();
    for (size_t pass = 0; pass < maxPasses; ++pass) {
        for (const rtl::ComPtr<rtl::IInterface>& item : children) {
            rtl::BOOL32 childChanged = rtl::kFalse32;
            rtl::CheckResult(ItemAsFlow(item.get())->UpdateState(childChanged));
            if (childChanged)
                changed = true;
        }
        std::vector<int32_t> after = TreeStates(AsFlow());
        if (after == before)
            break;
        before = std::move(after);
    }
    return changed;
}

bool TProcessFlowCategory::UpdateState() {
    const TProcessFlowState old = State;
    const bool changed = UpdateChildStates();
    // Asked once for all children rather than once per child.
    const std::unordered_set<IProcessFlow*> serving = DependenciesOfRunnableChildren(AsFlow());
    bool allUpToDate = true;
    bool somethingMissing = false;
    for (const rtl::ComPtr<rtl::IInterface>& item : TakeChildren()) {
        IProcessFlow* child = ItemAsFlow(item.get());
        if (serving.contains(child))
            continue;
        int32_t state = psUpToDate;
        rtl::CheckResult(child->GetState(state));
        if (state != psUpToDate && state != 3)
            allUpToDate = false;
        if (state == psNoOutput)
            somethingMissing = true;
    }
    if (allUpToDate && DependenciesUpToDate())
        State = psUpToDate;
    else
        State = somethingMissing ? psNoOutput : psOutOfDate;
    return changed || State != old;
}

bool TProcessFlowCategory::IsRunning() {
    if (Running)
        return true;
    for (const rtl::ComPtr<rtl::IInterface>& child : TakeChildren()) {
        rtl::BOOL32 running = rtl::kFalse32;
        rtl::CheckResult(ItemAsFlow(child.get())->IsRunning(running));
        if (running)
            return true;
    }
    return false;
}

void TProcessFlowCategory::SetProjectText(const std::string& text) {
    ProjectText = text;
    const std::u16string wide = rtl::Utf8ToUtf16(text);
    for (int32_t i = 0, count = Children->GetCount(); i < count; ++i)
        rtl::CheckResult(ItemAsFlow(Children->Get(i).get())->SetProjectText(wide));
}

int32_t TProcessFlowCategory::GetChildCount() { return Children->GetCount(); }

rtl::ComPtr<IProcessFlow> TProcessFlowCategory::GetChild(int32_t index) {
    return rtl::ComPtr<IProcessFlow>(ItemAsFlow(Children->Get(index).get()));
}

void TProcessFlowCategory::DoClearChildren() {
    for (int32_t i = 0, count = Children->GetCount(); i < count; ++i)
        rtl::CheckResult(ItemAsFlow(Children->Get(i).get())->SetOwner(nullptr));
    Children->Clear();
}

void TProcessFlowCategory::DoAddChild(IProcessFlow* child) {
    if (!child)
        throw rtl::EArgumentException("A process flow category cannot hold a nil flow");
    // Binary search for the place: in front of the first child met that depends on the new one or
    // is unrelated to it.
    int32_t low = 0;
    int32_t high = Children->GetCount() - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        if (CompareFlowsByDependency(ItemAsFlow(Children->Get(middle).get()), child) < 0)
            low = middle + 1;
        else
            high = middle - 1;
    }
    Children->Insert(low, rtl::ComPtr<rtl::IInterface>(child));
    rtl::CheckResult(child->SetOwner(AsFlow()));
}

std::vector<rtl::ComPtr<rtl::IInterface>> TProcessFlowCategory::TakeChildren() const {
    std::vector<rtl::ComPtr<rtl::IInterface>> children;
    Children->Lock();
    const rtl::TScopeExit unlock([this] { Children->Unlock(); });
    const int32_t count = Children->GetCount();
    children.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        children.push_back(Children->Get(i));
    return children;
}

bool TProcessFlowCategory::HasOutput() {
    for (const rtl::ComPtr<rtl::IInterface>& item : TakeChildren()) {
        rtl::BOOL32 hasOutput = rtl::kFalse32;
        rtl::CheckResult(ItemAsFlow(item.get())->HasOutput(hasOutput));
        if (!hasOutput)
            return false;
    }
    return true;
}

rtl::TDateTime TProcessFlowCategory::GetOutputDate() {
    const std::vector<rtl::ComPtr<rtl::IInterface>> children = TakeChildren();
    if (children.empty())
        return GetInputDate();
    rtl::TDateTime date = 0;
    for (const rtl::ComPtr<rtl::IInterface>& item : children) {
        rtl::TDateTime childDate = 0;
        rtl::CheckResult(ItemAsFlow(item.get())->GetOutputDate(childDate));
        date = LaterDate(date, childDate);
    }
    return date;
}

// ---- Stages ----------------------------------------------------------------------------------------

TProcessFlowStage::TProcessFlowStage(std::string name, std::string caption, std::string description)
    : TAbstractProcessFlow(std::move(name), std::move(caption), std::move(description)) {}

TProcessFlowResult TProcessFlowStage::DoRun(IProcessFlowRunner* context, bool, bool, bool) {
    try {
        return Execute(context);
    } catch (const EFlowStageCannotRun& error) {
        ReportProcessFlowInfo(error.Message);
        if (context)
            rtl::CheckResult(context->AddError(u"Error", rtl::Utf8ToUtf16(error.Message)));
        return prFailed;
    }
}

bool TProcessFlowStage::UpdateState() {
    const TProcessFlowState old = State;
    if (!AskHasOutput())
        State = psNoOutput;
    else if (!DependenciesUpToDate())
        State = psOutOfDate;
    else if (!DependenciesHaveOutput())
        State = psOutOfDate;
    else
        State = AskOutputDate() < GetInputDate() ? psOutOfDate : psUpToDate;
    return State != old;
}

} // namespace gorvik
