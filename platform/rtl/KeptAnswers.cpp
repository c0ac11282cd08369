// The scopes of kept answers: a number per extent, forgotten by a change or an inner scope's end.
#include "rtl/KeptAnswers.h"

#include <atomic>
#include <cassert>
#include <cstdio>

namespace rtl {

namespace {

// Numbers come from one counter for the process, so an answer one thread kept never matches
// another thread's extent, and one kept before a forget never matches the extent after it.
std::atomic<uint64_t> gLastGeneration{0};

thread_local const TKeptScope* tInnermost = nullptr;
thread_local uint64_t tGeneration = 0;
thread_local uint64_t tUnkeptAnswers = 0;
// The tables that kept entries since the outermost scope began.
thread_local kept_detail::TThreadTable* tEnlisted = nullptr;

uint64_t NextGeneration() { return gLastGeneration.fetch_add(1, std::memory_order_relaxed) + 1; }

} // namespace

TKeptScope::TKeptScope(const char* name, TKeptNesting nesting) : FName(name) {
    if (nesting == TKeptNesting::Join && tInnermost)
        return;
    FInnermost.emplace(tInnermost, this);
    // A new extent: the outermost scope's first, or an inner one's fresh start.
    tGeneration = NextGeneration();
}

TKeptScope::~TKeptScope() {
    if (!FInnermost)
        return;
    // FInnermost gives the outer scope back after this body.
    if (FInnermost->Saved()) {
        ForgetKeptAnswers();
        return;
    }
    tGeneration = 0;
    while (kept_detail::TThreadTable* table = tEnlisted) {
        tEnlisted = table->FNext;
        table->FNext = nullptr;
        table->FEnlisted = false;
        table->Clear();
    }
}

const char* TKeptScope::Current() { return tInnermost ? tInnermost->FName : nullptr; }

void ForgetKeptAnswers() {
    if (tGeneration != 0)
        tGeneration = NextGeneration();
}

void NoteUnkeptAnswer() { ++tUnkeptAnswers; }

void AssertNoKeptScope([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    if (const char* scope = TKeptScope::Current()) {
        std::fprintf(stderr, "%s inside the kept answers of a %s\n", what, scope);
        assert(!"nothing that changes what kept answers depend on may start inside their scope");
    }
#endif
}

namespace kept_detail {

uint64_t Generation() { return tGeneration; }

uint64_t UnkeptAnswers() { return tUnkeptAnswers; }

void TThreadTable::Enlist() {
    if (FEnlisted)
        return;
    FEnlisted = true;
    FNext = tEnlisted;
    tEnlisted = this;
}

} // namespace kept_detail

} // namespace rtl
