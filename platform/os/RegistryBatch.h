// Changes of the registry made as one: each hive file they change is written once, and no other
// process writes it between them. A settings store that saves many values at once uses it, so that
// a save costs one write of the file instead of one per value.
#pragma once

#include "os/WinBase.h"

namespace os {

// While a batch lives, every change of the registry (on any thread) is made in memory: the hive it
// changes is locked against other processes and read anew at its first change in the batch, and
// written once by Commit. Each change answers as it would outside a batch, and one that fails
// changes nothing. Batches nest; the outermost one writes. A batch ended without Commit writes
// nothing (its hives are read from their files again), so a caller that meets an error halfway
// leaves the registry as it was.
class TRegistryBatch {
public:
    TRegistryBatch();
    ~TRegistryBatch();
    TRegistryBatch(const TRegistryBatch&) = delete;
    TRegistryBatch& operator=(const TRegistryBatch&) = delete;

    // Ends the batch: the outermost writes each hive it changed. ERROR_SUCCESS, or the first
    // write that failed.
    [[nodiscard]] LONG Commit();

private:
    LONG End(bool write);
    bool FEnded = false;
};

// How often the registry of the current context has read and written hive files (of the hives of
// its current registry root), for tests that check what a load reads and a save writes.
struct TRegistryFileCounts {
    unsigned long long Reads = 0;
    unsigned long long Writes = 0;
};
TRegistryFileCounts GetRegistryFileCounts();

} // namespace os
