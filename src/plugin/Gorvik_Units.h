// The units the plug-in library is built from, each with what it does when the library is loaded
// and what undoes it when the library goes, and the sequence that starts them in order and stops
// them in the reverse order.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace gorvik {

struct TUnitLife {
    const char* Name;
    void (*Start)();
    void (*Stop)(); // nil: nothing to undo
};

// The library's units in the order they start: the host binding before anything that asks the
// host, the framework before the control library and the record model, the workspace last.
std::span<const TUnitLife> GorvikLibraryUnits();

// Starts units in list order and stops the started ones newest first. Load and unload cannot
// throw, so a failure goes to the report with the step ("start" or "stop"), the unit's name and
// the message.
class TUnitSequence {
public:
    using TReport = std::function<void(const char* step, const char* unit, const char* message)>;

    TUnitSequence(std::span<const TUnitLife> units, TReport report);

    // Starts every unit not yet started, in order. A unit that fails to start leaves the library
    // unusable: the units after it are not started and false is returned.
    bool Start();
    // Stops the started units in the reverse order of their start; a unit whose stop fails is
    // reported and the units before it still stop.
    void Stop();
    size_t StartedCount() const { return FStarted; }

private:
    std::span<const TUnitLife> FUnits;
    TReport FReport;
    size_t FStarted = 0;
};

} // namespace gorvik
