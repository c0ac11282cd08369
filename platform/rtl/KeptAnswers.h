// Answers kept for one piece of work, by one rule: a question asked many times over while nothing
// it depends on changes (a file's status, a flow's output, the views a rack's devices offer, the
// open project at a path) is worked out once and answered again from what was kept.
//
// What is kept: the answer of a TKeptAnswer (one answer) or of a TKeptAnswerTable (answers by key).
// For how long: while a TKeptScope is open on the thread, named for the work it wraps ("link
// refresh"). Outside every scope nothing is kept: each ask works its answer out.
// What makes it forget: ForgetKeptAnswers (or a TKeptAnswersChange ending), which every change a
// kept answer may depend on calls on its thread once it is made: a file written, created, renamed
// or deleted through this library; a flow started or ended, or its children, dependencies, project
// or output folder changed; an instrument view closed or shown; device links or ports added,
// removed or re-bound. A scope opened inside another forgets everything kept on the thread when
// it starts and when it ends: the work around it, or in it, may have changed what the answers
// depend on in ways nothing here sees; work that changes nothing unseen joins the open scope
// instead (TKeptNesting::Join). The outermost end lets everything go.
// An answer that read something no change tells of (the present time) says so with
// NoteUnkeptAnswer: it is not kept, nor is any answer that asked it.
//
// A scope is a snapshot of what this thread's copy of the library cannot see: writes by another
// thread or process, by another module (the library is linked into each module on its own, with
// its own kept answers), or through the operating system's file calls directly.
//
// Inside a scope may run: questions, notices to views and their drawing, and changes that forget.
// May not: starting a flow (checked where a run begins: AssertNoKeptScope), waiting for the work of
// another thread or process, or a message loop in which the user acts.
#pragma once

#include "rtl/Scope.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

namespace rtl {

// How a scope opened while another is open on the thread goes with it.
enum class TKeptNesting {
    // An inner scope: it starts afresh and its end forgets (the work around it, or in it, may
    // change what the answers depend on unseen).
    Inner,
    // Work that changes nothing unseen (a refresh, a scan whose changes of links forget, the layout
    // of a view) joins the open scope instead: it keeps and uses that scope's answers, and its
    // boundaries forget nothing.
    Join,
};

// The extent in which answers are kept on this thread, named for what it wraps ("link refresh").
class TKeptScope {
public:
    explicit TKeptScope(const char* name, TKeptNesting nesting = TKeptNesting::Inner);
    ~TKeptScope();
    TKeptScope(const TKeptScope&) = delete;
    TKeptScope& operator=(const TKeptScope&) = delete;

    // The name of the innermost scope open on this thread; nullptr outside every scope.
    static const char* Current();

private:
    const char* FName;
    // Unset for a scope that joined the one open.
    std::optional<TTemporaryChange<const TKeptScope*>> FInnermost;
};

// Forgets every answer kept on this thread. Cheap: a change calls it whether or not a scope is open.
void ForgetKeptAnswers();

// A change under way: ForgetKeptAnswers when it is over, whichever way it ends, so that no answer
// taken while it was half done is kept.
class TKeptAnswersChange {
public:
    TKeptAnswersChange() = default;
    ~TKeptAnswersChange() { ForgetKeptAnswers(); }
    TKeptAnswersChange(const TKeptAnswersChange&) = delete;
    TKeptAnswersChange& operator=(const TKeptAnswersChange&) = delete;
};

// The answer being worked out on this thread cannot be kept (nor any answer that asked it).
void NoteUnkeptAnswer();

// Work that may not run inside a scope (a flow's start) calls this; it fails an assertion naming
// the open scope when one is open.
void AssertNoKeptScope(const char* what);

namespace kept_detail {
// The number of the extent now open on this thread, unique in the process; 0 outside every scope.
// An answer stored with it holds until a forget or the end of the scope.
uint64_t Generation();
// How often this thread noted an answer that cannot be kept; compared before and after one.
uint64_t UnkeptAnswers();

// A table of the thread whose entries go at the outermost scope's end (the answers may hold
// objects that must not outlive the work).
class TThreadTable {
public:
    TThreadTable() = default;
    TThreadTable(const TThreadTable&) = delete;
    TThreadTable& operator=(const TThreadTable&) = delete;

protected:
    ~TThreadTable() = default;
    // Called when the table keeps its first entry in a scope.
    void Enlist();

private:
    friend class rtl::TKeptScope;
    virtual void Clear() = 0;
    TThreadTable* FNext = nullptr;
    bool FEnlisted = false;
};
} // namespace kept_detail

// One kept answer.
template <class T>
class TKeptAnswer {
public:
    // The kept answer, or workOut()'s, kept when a scope is open, no forget came meanwhile and it
    // read nothing unkept.
    template <class F>
    T Get(F&& workOut) {
        const uint64_t generation = kept_detail::Generation();
        if (generation != 0 && FGeneration == generation)
            return FValue;
        const uint64_t unkept = kept_detail::UnkeptAnswers();
        T value = workOut();
        const bool unchanged =
            kept_detail::Generation() == generation && kept_detail::UnkeptAnswers() == unkept;
        if (generation != 0 && unchanged) {
            FGeneration = generation;
            FValue = value;
        }
        return value;
    }

private:
    uint64_t FGeneration = 0;
    T FValue{};
};

// Answers by key, one table per thread: declare it thread_local.
template <class K, class V, class Hash = std::hash<K>, class Equal = std::equal_to<K>>
class TKeptAnswerTable final : public kept_detail::TThreadTable {
public:
    TKeptAnswerTable() = default;

    // As TKeptAnswer::Get, for the key; workOut(key) works the answer out.
    template <class F>
    V Get(const K& key, F&& workOut) {
        return Get(key, std::forward<F>(workOut), [](const V&) { return true; });
    }
    // The same, keeping only an answer that keep(answer) accepts: one that may change with no
    // change telling of it (a project not open yet) is worked out again at the next ask, while
    // the answers that asked it are kept.
    template <class F, class Keep>
    V Get(const K& key, F&& workOut, Keep&& keep) {
        const uint64_t generation = kept_detail::Generation();
        if (generation == 0)
            return workOut(key);
        if (FGeneration != generation) {
            FEntries.clear();
            FGeneration = generation;
        }
        if (const auto found = FEntries.find(key); found != FEntries.end())
            return found->second;
        const uint64_t unkept = kept_detail::UnkeptAnswers();
        V value = workOut(key);
        const bool unchanged =
            kept_detail::Generation() == generation && kept_detail::UnkeptAnswers() == unkept;
        if (unchanged && keep(value)) {
            Enlist();
            FEntries.emplace(key, value);
        }
        return value;
    }

private:
    void Clear() override {
        FEntries.clear();
        FGeneration = 0;
    }

    uint64_t FGeneration = 0;
    std::unordered_map<K, V, Hash, Equal> FEntries;
};

} // namespace rtl
