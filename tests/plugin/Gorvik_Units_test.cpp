// The plug-in library's units: they start in the library's order, a unit that cannot start keeps
// the rest from starting, and the started ones are undone newest first.
#include <gtest/gtest.h>
#include "plugin/Gorvik_Units.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using gorvik::TUnitLife;
using gorvik::TUnitSequence;

std::vector<std::string> gLog;
int gFailingStart = 0; // 0: none
int gFailingStop = 0;

template <int N>
void Start() {
    if (N == gFailingStart)
        throw std::runtime_error("no room for unit " + std::to_string(N));
    gLog.push_back("start " + std::to_string(N));
}

template <int N>
void Stop() {
    gLog.push_back("stop " + std::to_string(N));
    if (N == gFailingStop)
        throw std::runtime_error("unit " + std::to_string(N) + " is still in use");
}

// Unit 2 has nothing to undo.
const TUnitLife kUnits[] = {
    {"one", Start<1>, Stop<1>}, {"two", Start<2>, nullptr}, {"three", Start<3>, Stop<3>}, {"four", Start<4>, Stop<4>}};

struct TSequenceCase {
    const char* Name;
    int FailingStart;
    int FailingStop;
    bool Started;
    std::vector<std::string> Log;     // the starts, then the stops
    std::vector<std::string> Reports; // "step unit: message"
};

class UnitSequence : public ::testing::TestWithParam<TSequenceCase> {};

TEST_P(UnitSequence, StartsInOrderAndUndoesTheStartedOnesInReverse) {
    const TSequenceCase& c = GetParam();
    gLog.clear();
    gFailingStart = c.FailingStart;
    gFailingStop = c.FailingStop;
    std::vector<std::string> reports;
    TUnitSequence sequence(kUnits, [&](const char* step, const char* unit, const char* message) {
        reports.push_back(std::string(step) + " " + unit + ": " + message);
    });

    EXPECT_EQ(sequence.Start(), c.Started);
    sequence.Stop();
    sequence.Stop(); // a second unload finds nothing left to undo
    EXPECT_EQ(gLog, c.Log);
    EXPECT_EQ(reports, c.Reports);
    EXPECT_EQ(sequence.StartedCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnitSequence,
    ::testing::Values(
        TSequenceCase{"AllStart", 0, 0, true,
                      {"start 1", "start 2", "start 3", "start 4", "stop 4", "stop 3", "stop 1"}, {}},
        TSequenceCase{"AFailingStartKeepsTheRestFromStarting", 3, 0, false,
                      {"start 1", "start 2", "stop 1"}, {"start three: no room for unit 3"}},
        TSequenceCase{"TheFirstUnitFailing", 1, 0, false, {}, {"start one: no room for unit 1"}},
        TSequenceCase{"AFailingStopLetsTheEarlierUnitsStop", 0, 3, true,
                      {"start 1", "start 2", "start 3", "start 4", "stop 4", "stop 3", "stop 1"},
                      {"stop three: unit 3 is still in use"}}),
    [](const ::testing::TestParamInfo<TSequenceCase>& info) { return std::string(info.param.Name); });

TEST(UnitSequence, AStartAfterAFailureGoesOnFromTheUnitThatFailed) {
    gLog.clear();
    gFailingStart = 3;
    gFailingStop = 0;
    TUnitSequence sequence(kUnits, [](const char*, const char*, const char*) {});
    EXPECT_FALSE(sequence.Start());
    gFailingStart = 0;
    EXPECT_TRUE(sequence.Start());
    sequence.Stop();
    EXPECT_EQ(gLog, (std::vector<std::string>{"start 1", "start 2", "start 3", "start 4", "stop 4", "stop 3",
                                              "stop 1"}));
}

// The host binding comes first, so that every later unit finds the host; the error hook before any
// unit whose failure the host must hear of; the framework's folders, filter expressions, toolkit
// behaviour and options pages before the control library and the record model; the workspace,
// which uses them all, last. Unloading runs the same list backwards.
TEST(GorvikLibraryUnits, StartInTheLibrarysOrder) {
    std::vector<std::string> names;
    for (const TUnitLife& unit : gorvik::GorvikLibraryUnits()) {
        names.emplace_back(unit.Name);
        EXPECT_NE(unit.Start, nullptr) << unit.Name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"export binding", "error information", "product folders",
                                               "filter expressions", "toolkit behaviour", "options pages",
                                               "workspace access", "controls", "instrument check images", "instrument headers",
                                               "instrument mounting hole", "portal library", "portal table cache",
                                               "workspace"}));
}

} // namespace
