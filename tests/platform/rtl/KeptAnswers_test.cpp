// Answers kept by one rule: what is kept, for how long, and what makes it forget.
#include "rtl/KeptAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace rtl {
namespace keptanswers_test {
namespace {

// An answer that counts how often it is worked out.
struct TCounted {
    int Value = 1;
    int WorkedOut = 0;
    TKeptAnswer<int> Kept;
    int Ask() {
        return Kept.Get([this] {
            ++WorkedOut;
            return Value;
        });
    }
};

TEST(KeptAnswers, NothingIsKeptOutsideAScope) {
    TCounted answer;
    EXPECT_EQ(TKeptScope::Current(), nullptr);
    answer.Ask();
    answer.Ask();
    EXPECT_EQ(answer.WorkedOut, 2);
}

TEST(KeptAnswers, AnAnswerHoldsInItsScopeUntilAChange) {
    TCounted answer;
    const TKeptScope refresh("link refresh");
    EXPECT_STREQ(TKeptScope::Current(), "link refresh");
    EXPECT_EQ(answer.Ask(), 1);
    answer.Value = 2;
    EXPECT_EQ(answer.Ask(), 1) << "kept";
    ForgetKeptAnswers();
    EXPECT_EQ(answer.Ask(), 2) << "a change forgets";
    answer.Value = 3;
    {
        const TKeptAnswersChange change;
        EXPECT_EQ(answer.Ask(), 2) << "still kept while the change is under way";
    }
    EXPECT_EQ(answer.Ask(), 3) << "forgotten once the change is over";
    EXPECT_EQ(answer.WorkedOut, 3);
}

TEST(KeptAnswers, AScopeEndsWithNothingKept) {
    TCounted answer;
    {
        const TKeptScope refresh("link refresh");
        answer.Ask();
    }
    answer.Value = 2;
    EXPECT_EQ(answer.Ask(), 2);
    const TKeptScope next("link refresh");
    EXPECT_EQ(answer.Ask(), 2) << "a new scope works it out anew";
    EXPECT_EQ(answer.WorkedOut, 3);
}

// The work around an inner scope, and the work in it, may change what the outer answers hang on
// in ways no change tells of: both of its boundaries forget.
TEST(KeptAnswers, AnInnerScopeStartsAfreshAndItsEndForgets) {
    TCounted answer;
    const TKeptScope outer("link refresh");
    EXPECT_EQ(answer.Ask(), 1);
    answer.Value = 2;
    {
        const TKeptScope inner("flow state update");
        EXPECT_STREQ(TKeptScope::Current(), "flow state update");
        EXPECT_EQ(answer.Ask(), 2);
        answer.Value = 3;
        EXPECT_EQ(answer.Ask(), 2);
    }
    EXPECT_STREQ(TKeptScope::Current(), "link refresh");
    EXPECT_EQ(answer.Ask(), 3);
    EXPECT_EQ(answer.Ask(), 3);
    EXPECT_EQ(answer.WorkedOut, 3);
}

// Work that changes nothing (a refresh inside a refresh) joins the open scope: it uses and keeps
// that scope's answers and forgets nothing; with no scope open it opens its own.
TEST(KeptAnswers, AJoiningScopeKeepsTheOpenScopesAnswers) {
    TCounted answer;
    {
        const TKeptScope alone("flow strip rebuild", TKeptNesting::Join);
        EXPECT_STREQ(TKeptScope::Current(), "flow strip rebuild");
        answer.Ask();
        answer.Ask();
    }
    EXPECT_EQ(answer.WorkedOut, 1);
    const TKeptScope outer("link refresh");
    answer.Ask();
    {
        const TKeptScope joined("link refresh", TKeptNesting::Join);
        EXPECT_STREQ(TKeptScope::Current(), "link refresh");
        answer.Ask();
        answer.Value = 2;
    }
    EXPECT_EQ(answer.Ask(), 1) << "still kept after the joined scope";
    EXPECT_EQ(answer.WorkedOut, 2);
}

// An answer that read the present time is not kept, nor is the answer that asked it; an answer
// asked beside it is.
TEST(KeptAnswers, AnAnswerThatCannotBeKeptIsWorkedOutAtEveryAsk) {
    TCounted volatileAnswer, asking, beside;
    const TKeptScope refresh("link refresh");
    const auto askVolatile = [&] {
        return volatileAnswer.Kept.Get([&] {
            ++volatileAnswer.WorkedOut;
            NoteUnkeptAnswer();
            return volatileAnswer.Value;
        });
    };
    for (int i = 0; i < 2; ++i) {
        asking.Kept.Get([&] {
            ++asking.WorkedOut;
            return askVolatile();
        });
        beside.Ask();
    }
    EXPECT_EQ(volatileAnswer.WorkedOut, 2);
    EXPECT_EQ(asking.WorkedOut, 2);
    EXPECT_EQ(beside.WorkedOut, 1);
}

// A change made while an answer is worked out leaves that answer unkept: it may have seen the
// state before the change.
TEST(KeptAnswers, AnAnswerWorkedOutAcrossAChangeIsNotKept) {
    TCounted answer;
    const TKeptScope refresh("link refresh");
    answer.Kept.Get([&] {
        ++answer.WorkedOut;
        ForgetKeptAnswers();
        return answer.Value;
    });
    answer.Ask();
    EXPECT_EQ(answer.WorkedOut, 2);
}

TEST(KeptAnswers, ATableKeepsEachKeyAndMayRefuseOneAnswer) {
    thread_local TKeptAnswerTable<std::string, int> table;
    std::vector<std::string> asked;
    const auto lookUp = [&](const std::string& key) {
        return table.Get(
            key,
            [&](const std::string& k) {
                asked.push_back(k);
                return k == "open" ? 1 : 0;
            },
            [](int value) { return value != 0; });
    };
    TCounted asking;
    {
        const TKeptScope refresh("link refresh");
        for (int i = 0; i < 2; ++i)
            asking.Kept.Get([&] {
                ++asking.WorkedOut;
                return lookUp("open") + lookUp("closed");
            });
        lookUp("open");
        lookUp("closed");
        EXPECT_EQ(asking.WorkedOut, 1) << "a refused answer leaves the one that asked it kept";
        EXPECT_EQ(asked, (std::vector<std::string>{"open", "closed", "closed"}));
        ForgetKeptAnswers();
        lookUp("open");
        EXPECT_EQ(asked.size(), 4u) << "forgotten";
    }
    lookUp("open");
    lookUp("open");
    EXPECT_EQ(asked.size(), 6u) << "outside a scope";
}

// Answers kept on one thread are not another thread's: each thread has its own scopes.
TEST(KeptAnswers, ScopesAreThreadsOwn) {
    TCounted answer;
    const TKeptScope refresh("link refresh");
    answer.Ask();
    std::thread other([&] {
        EXPECT_EQ(TKeptScope::Current(), nullptr);
        const TKeptScope own("link refresh");
        answer.Ask();
        ForgetKeptAnswers();
    });
    other.join();
    answer.Ask();
    EXPECT_EQ(answer.WorkedOut, 3) << "the other thread's answer, and then ours after its";
}

#ifndef NDEBUG
TEST(KeptAnswersDeathTest, NothingStartsAFlowInsideAScope) {
    AssertNoKeptScope("A flow's run");
    EXPECT_DEATH(
        {
            const TKeptScope refresh("link refresh");
            AssertNoKeptScope("A flow's run");
        },
        "A flow's run inside the kept answers of a link refresh");
}
#endif

} // namespace
} // namespace keptanswers_test
} // namespace rtl
