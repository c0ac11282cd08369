// The scope of one flow state update: a number per update, and the projects it looked up.
#include "devices/RTL/Rt_ProcessFlow_StateUpdate.h"

#include <atomic>

namespace gorvik {

namespace {

// Numbers come from one counter for the process, so an answer stored by one thread never matches
// another thread's update.
std::atomic<uint64_t> gLastGeneration{0};

thread_local TFlowStateUpdateScope* tCurrentScope = nullptr;
thread_local uint64_t tPresentTimeReads = 0;

uint64_t NextGeneration() {
    return gLastGeneration.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TFlowStateUpdateScope::TFlowStateUpdateScope()
    : FGeneration(NextGeneration()), FCurrent(tCurrentScope, this) {}

TFlowStateUpdateScope::~TFlowStateUpdateScope() {
    if (TFlowStateUpdateScope* outer = FCurrent.Saved())
        outer->Forget();
}

void TFlowStateUpdateScope::Forget() {
    FGeneration = NextGeneration();
    FProjects.clear();
}

uint64_t TFlowStateUpdateScope::CurrentGeneration() {
    return tCurrentScope ? tCurrentScope->FGeneration : 0;
}

rtl::ComPtr<IProject>
TFlowStateUpdateScope::FindProject(const std::string& path,
                                   const std::function<rtl::ComPtr<IProject>(const std::string&)>& lookup) {
    TFlowStateUpdateScope* scope = tCurrentScope;
    if (!scope)
        return lookup(path);
    if (auto found = scope->FProjects.find(path); found != scope->FProjects.end())
        return found->second;
    rtl::ComPtr<IProject> project = lookup(path);
    if (project)
        scope->FProjects.emplace(path, project);
    return project;
}

void NotePresentTimeRead() {
    ++tPresentTimeReads;
}

uint64_t PresentTimeReads() {
    return tPresentTimeReads;
}

} // namespace gorvik
