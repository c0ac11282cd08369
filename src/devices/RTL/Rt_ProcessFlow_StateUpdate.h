// One state update of a device's flows. While it runs nothing runs or changes the flows or their
// files, so each flow's output answers and each project lookup are taken once per update instead
// of once per asker (the flow itself, every dependent, every category above it).
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "rtl/Scope.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace gorvik {

// Held for exactly one state update of a flow tree, on the thread that updates. Updates may nest:
// the inner one starts afresh, and the outer one forgets what it knew when the inner one ends,
// since whatever led to the inner update may have changed the files.
class TFlowStateUpdateScope {
public:
    TFlowStateUpdateScope();
    ~TFlowStateUpdateScope();
    TFlowStateUpdateScope(const TFlowStateUpdateScope&) = delete;
    TFlowStateUpdateScope& operator=(const TFlowStateUpdateScope&) = delete;

    // The number of the update under way on this thread, unique in the process; 0 outside any.
    // An answer stored with this number holds until the update ends.
    static uint64_t CurrentGeneration();

    // The open project at the path: once found, kept for the rest of the update (a project found
    // stays open; one not found may still be opened by what the update asks); each time outside one.
    static rtl::ComPtr<IProject>
    FindProject(const std::string& path,
                const std::function<rtl::ComPtr<IProject>(const std::string&)>& lookup);

private:
    void Forget();

    uint64_t FGeneration;
    std::unordered_map<std::string, rtl::ComPtr<IProject>> FProjects;
    rtl::TTemporaryChange<TFlowStateUpdateScope*> FCurrent;
};

// Notes that a flow's answer under way read the present time (a running dependency's input date):
// an answer that did cannot be kept for the rest of an update.
void NotePresentTimeRead();
// How often this thread noted that; compared before and after an answer.
uint64_t PresentTimeReads();

// One answer of a flow, worked out once per state update and anew at every ask outside one; an
// answer that read the present time is not kept.
template <typename T> class TUpdateAnswer {
public:
    template <typename F> T Get(F&& workOut) {
        const uint64_t generation = TFlowStateUpdateScope::CurrentGeneration();
        if (generation != 0 && FGeneration == generation)
            return FValue;
        const uint64_t presentTimeReads = PresentTimeReads();
        T value = workOut();
        if (PresentTimeReads() == presentTimeReads) {
            FGeneration = generation;
            FValue = value;
        }
        return value;
    }

private:
    // The update the kept value belongs to (0: none).
    uint64_t FGeneration = 0;
    T FValue{};
};

} // namespace gorvik
