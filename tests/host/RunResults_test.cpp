// The run's results as gorvik-host reads them from the Output panel: the stages whose summary box
// failed and the flows that reported errors.
#include "host/RunResults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAreArray;

// The stages as "Stage|Detail" texts.
std::vector<std::string> Failed(const std::vector<std::string>& lines) {
    // Each failed stage becomes one "Stage|Detail" string, so a case's whole expected list is
    // checked by one matcher, in the order FailedStages returns them.
    std::vector<std::string> texts;
    for (const host::TFailedStage& stage : host::FailedStages(lines))
        texts.push_back(stage.Stage + "|" + stage.Detail);
    return texts;
}

// The rule that frames a summary box. A box is recognised only when every rule has this exact
// width: in the "rules of other widths" case, a rule one dash longer keeps the box from being
// read.
const std::string kRule = "--------------------------";

// Builds the seven lines of one summary box: a blank line, rule, title, rule, a Device row, a
// Result row and a closing rule. The Device value becomes the Detail, so Box("Build", "Failed") is
// read as "Build|Lumis-3 KL3S400".
std::vector<std::string> Box(const std::string& title, const std::string& result) {
    return {"", kRule, title, kRule, "Device     Lumis-3 KL3S400", "Result     " + result, kRule};
}

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    // Appends the parts in order, so a box can be surrounded by lines that are not part of any
    // box.
    std::vector<std::string> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

TEST(RunResults, TheFailedStagesOfTheSummaryBoxesAndTheErrorsBox) {
    // The Errors box is framed by a rule of its own width, not kRule's, and its rows are still
    // read. Each row "Flow     N Error(s)" gives the stage as the flow and the detail as the error
    // count.
    const std::string errorsRule = "----------------------------";
    const std::vector<std::string> errors = {"",
                                             errorsRule,
                                             "Errors",
                                             errorsRule,
                                             "Compile Bench     1 Error(s)",
                                             "Synthesize        2 Error(s)",
                                             errorsRule};
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        std::vector<std::string> Expected;
    };
    // Only a Result of "Failed" makes a failed stage, and "Cancelled" makes none. A box missing
    // its closing rule, with mismatched rule widths, or with a single space where the row's gap
    // should be yields nothing.
    const TCase cases[] = {
        {"every stage done", Joined({Box("Build", "Done"), Box("Program FPGA", "Done")}), {}},
        {"a failed download",
         Joined({Box("Build", "Done"), Box("Program FPGA", "Failed")}),
         {"Program FPGA|Lumis-3 KL3S400"}},
        {"cancelled is not failed", Box("Build", "Cancelled"), {}},
        {"the errors box names each flow",
         Joined({{"\"Compile Bench\" cannot run"}, errors}),
         {"Compile Bench|1 Error(s)", "Synthesize|2 Error(s)"}},
        {"boxes among other lines",
         Joined({{"Devices view", "  Port USB0"}, Box("Build", "Failed"), {"Devices view"}}),
         {"Build|Lumis-3 KL3S400"}},
        // Lines that only look like a box in part are none.
        {"no closing rule", {"", kRule, "Build", kRule, "Result     Failed"}, {}},
        {"rules of other widths", {kRule, "Build", kRule + "-", "Result     Failed", kRule}, {}},
        {"a row without the gap", {kRule, "Build", kRule, "Result Failed", kRule}, {}},
        {"no output", {}, {}},
    };
    for (const TCase& c : cases) {
        // The case name is shown beside any failure, because one loop covers all the cases.
        SCOPED_TRACE(c.Name);
        EXPECT_THAT(Failed(c.Lines), ElementsAreArray(c.Expected));
    }
}

TEST(RunResults, AFailedStageIsDescribedWithItsDetail) {
    // The detail goes in parentheses after the stage, and an empty detail leaves just the stage
    // name.
    EXPECT_EQ(host::Describe({"Program FPGA", "Lumis-3 KL3S400"}), "Program FPGA (Lumis-3 KL3S400)");
    EXPECT_EQ(host::Describe({"Build", ""}), "Build");
}

} // namespace
