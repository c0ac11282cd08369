// The run protocol of a process flow, kept alike by the engine's flows and the device library's
// vendor flows: the run entries, a flow's run (its dependencies first, then its own work), the
// dependency loop, reset and finish over the tree, and results climbing to the owner. It works on
// the flow interfaces and on the few fields of a flow that no interface shows. Every routine here
// raises its errors; the flows' interface operations turn them into failure codes.
#pragma once

#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"
#include "rtl/Interfaces.h"
#include "rtl/KeptAnswers.h"
#include "rtl/SysUtils.h"

#include <exception>
#include <string>

namespace gorvik {

// The flow's name, for messages; empty when it cannot tell.
inline std::string ProcessFlowName(IProcessFlow* flow) {
    std::u16string name;
    if (flow && rtl::Succeeded(flow->GetName(name)))
        return rtl::Utf16ToUtf8(name);
    return {};
}

// The flow as IProcessFlow_Internal; rtl::Exception naming the flow when it does not answer it.
inline rtl::ComPtr<IProcessFlow_Internal> AsProcessFlowInternal(IProcessFlow* flow) {
    rtl::ComPtr<IProcessFlow_Internal> internal;
    if (!rtl::Supports<IProcessFlow_Internal>(flow, internal))
        throw rtl::Exception("The process flow \"" + ProcessFlowName(flow) +
                             "\" does not answer IProcessFlow_Internal");
    return internal;
}

// Sets a flag of the flow for the lifetime of the guard; meeting it already set means the flow's
// dependencies (counting owners) lead back to the flow, and raises naming it.
class TProcessFlowReentryGuard {
public:
    TProcessFlowReentryGuard(bool& flag, IProcessFlow* flow) : FFlag(flag) {
        if (FFlag)
            throw rtl::Exception("The process flow \"" + ProcessFlowName(flow) +
                                 "\" depends on itself through its dependencies");
        FFlag = true;
    }
    ~TProcessFlowReentryGuard() { FFlag = false; }
    TProcessFlowReentryGuard(const TProcessFlowReentryGuard&) = delete;
    TProcessFlowReentryGuard& operator=(const TProcessFlowReentryGuard&) = delete;

private:
    bool& FFlag;
};

// The three flags of IProcessFlow.Run; any one of them runs a flow even when it is up to date.
struct TProcessFlowRunFlags {
    bool Force = false;
    bool Rebuild = false;
    bool Deep = false;
};

// The flags each run entry starts its run with.
inline constexpr TProcessFlowRunFlags kRunForcedFlags{true, false, false};
inline constexpr TProcessFlowRunFlags kRunIfNeededFlags{false, false, false};
inline constexpr TProcessFlowRunFlags kRunAllFlags{true, true, true};
inline constexpr TProcessFlowRunFlags kRunRebuildFlags{false, true, false};

// What a run reads and sets on one flow beyond its interface; each flow hands in its own fields.
struct TProcessFlowRunFields {
    IProcessFlow_Internal* Flow; // the flow itself
    bool& Running;               // set while the flow's own work runs
    bool& Cancelled;             // set by Cancel, cleared by ResetRun
    TProcessFlowResult& Result;  // the result of the last run
    bool& InRun;                 // set while the flow's run is under way, to meet a dependency cycle
};

// The flow's owner as IProcessFlow_Internal; nil for a root.
inline rtl::ComPtr<IProcessFlow_Internal> ProcessFlowOwner(IProcessFlow* flow) {
    rtl::ComPtr<IProcessFlow> owner;
    rtl::CheckResult(flow->GetOwner(owner.put()));
    return owner ? AsProcessFlowInternal(owner.get()) : nullptr;
}

// A run begins at the root of the flow's tree: the owner's BeginRun, else the whole tree is reset.
inline void BeginProcessFlowRun(IProcessFlow* flow) {
    if (rtl::ComPtr<IProcessFlow_Internal> owner = ProcessFlowOwner(flow))
        rtl::CheckResult(owner->BeginRun());
    else
        rtl::CheckResult(flow->ResetRunTree());
}

// A run ends at the root of the flow's tree: the owner's EndRun, else the whole tree is finished.
inline void EndProcessFlowRun(IProcessFlow* flow) {
    if (rtl::ComPtr<IProcessFlow_Internal> owner = ProcessFlowOwner(flow))
        rtl::CheckResult(owner->EndRun());
    else
        rtl::CheckResult(flow->FinishRun());
}

// Clears the flow's cancel and result, then resets every child.
inline void ResetProcessFlowRun(const TProcessFlowRunFields& flow) {
    flow.Cancelled = false;
    flow.Result = prNone;
    int32_t count = 0;
    rtl::CheckResult(flow.Flow->GetChildCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> child;
        rtl::CheckResult(flow.Flow->GetChild(i, child.put()));
        rtl::CheckResult(child->ResetRun());
    }
}

// A flow still marked running was interrupted by an error and has failed; then every child.
inline void FinishProcessFlowRun(const TProcessFlowRunFields& flow) {
    if (flow.Running) {
        flow.Result = prFailed;
        rtl::ForgetKeptAnswers();
    }
    flow.Running = false;
    int32_t count = 0;
    rtl::CheckResult(flow.Flow->GetChildCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProcessFlow> child;
        rtl::CheckResult(flow.Flow->GetChild(i, child.put()));
        rtl::CheckResult(child->FinishRun());
    }
}

// Stores the result and hands it to the owner, which hands it on up to the root.
inline void SetProcessFlowResult(const TProcessFlowRunFields& flow, TProcessFlowResult result) {
    flow.Result = result;
    if (rtl::ComPtr<IProcessFlow_Internal> owner = ProcessFlowOwner(flow.Flow))
        rtl::CheckResult(owner->SetResult(result));
}

// Runs the flow's dependencies, each time the first in list order without a result, until none is
// left, one fails or the flow is cancelled; a flow without dependencies runs its owner's. prDone
// when there is nothing to run.
inline TProcessFlowResult RunProcessFlowDependencies(const TProcessFlowRunFields& flow, bool deep,
                                                     IProcessFlowRunner* context) {
    int32_t count = 0;
    rtl::CheckResult(flow.Flow->GetDependencyCount(count));
    if (count == 0) {
        rtl::ComPtr<IProcessFlow_Internal> owner = ProcessFlowOwner(flow.Flow);
        if (!owner)
            return prDone;
        int32_t ownerResult = prNone;
        rtl::CheckResult(owner->RunDependencies(deep ? 1 : 0, context, ownerResult));
        return static_cast<TProcessFlowResult>(ownerResult);
    }
    TProcessFlowResult result = prDone;
    while (result == prDone && !flow.Cancelled) {
        rtl::ComPtr<IProcessFlow_Internal> next;
        for (int32_t i = 0; i < count && !next; ++i) {
            rtl::ComPtr<IProcessFlow> item;
            rtl::CheckResult(flow.Flow->GetDependency(i, item.put()));
            rtl::ComPtr<IProcessFlow_Internal> dependency = AsProcessFlowInternal(item.get());
            int32_t dependencyResult = prNone;
            rtl::CheckResult(dependency->GetResult(dependencyResult));
            if (dependencyResult == prNone)
                next = dependency;
        }
        if (!next)
            break;
        int32_t runResult = prNone;
        rtl::CheckResult(
            next->Run(rtl::kFalse32, rtl::ToBool32(deep), rtl::ToBool32(deep), context, runResult));
        result = static_cast<TProcessFlowResult>(runResult);
    }
    return result;
}

// One flow's run: an up-to-date flow run without flags is done at once; otherwise its dependencies
// run first, and when they are all done the flow's own work (work(), giving a TProcessFlowResult)
// runs unless the flow was cancelled. The result is stored and handed to the owner, except when a
// dependency ended the run.
template <class TWork>
TProcessFlowResult RunProcessFlow(const TProcessFlowRunFields& flow, TProcessFlowRunFlags flags,
                                  IProcessFlowRunner* context, TWork&& work) {
    int32_t state = psNoOutput;
    rtl::CheckResult(flow.Flow->GetState(state));
    if (!flags.Force && !flags.Rebuild && !flags.Deep && state == psUpToDate) {
        SetProcessFlowResult(flow, prDone);
        return prDone;
    }
    TProcessFlowReentryGuard guard(flow.InRun, flow.Flow);
    TProcessFlowResult result = RunProcessFlowDependencies(flow, flags.Deep, context);
    if (result != prDone)
        return result;
    if (flow.Cancelled) {
        result = prCancelled;
    } else {
        // The work changes files and states that kept answers may hang on: it starts outside
        // every kept scope, and its start and end forget what the thread kept.
        rtl::AssertNoKeptScope("A flow's run");
        flow.Running = true;
        rtl::ForgetKeptAnswers();
        // The reporter turns its own trouble into statuses; a report never breaks the run.
        if (context)
            (void)context->BeginRun(flow.Flow);
        result = work();
        flow.Running = false;
        rtl::ForgetKeptAnswers();
    }
    SetProcessFlowResult(flow, result);
    return result;
}

// A run entry: the summary on, the tree's BeginRun, the flow's Run with the entry's flags, and in
// every case the tree's EndRun and the summary off. A failing run is the entry's failure (its code
// returned, its message the thread's error information); a failing finish is, only when the run
// itself went well.
inline rtl::HRESULT RunProcessFlowEntry(IProcessFlow* flow, IProcessFlowRunner* context,
                                        TProcessFlowRunFlags flags, int32_t& result) {
    result = prNone;
    return rtl::SafeCall([&] {
        // The reporter turns its own trouble into statuses; a report never breaks the run.
        if (context)
            (void)context->EnableSummary();
        std::exception_ptr failure;
        try {
            rtl::CheckResult(flow->BeginRun());
            int32_t runResult = prNone;
            rtl::CheckResult(flow->Run(rtl::ToBool32(flags.Force), rtl::ToBool32(flags.Rebuild),
                                       rtl::ToBool32(flags.Deep), context, runResult));
            result = runResult;
        } catch (...) {
            failure = std::current_exception();
        }
        // The finish marks what the error interrupted; the run's own error is the one reported.
        try {
            rtl::CheckResult(flow->EndRun());
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // Whatever failed, the reporter must not go on collecting after the run.
        if (context)
            (void)context->DisableSummary();
        if (failure)
            std::rethrow_exception(failure);
    });
}

} // namespace gorvik
