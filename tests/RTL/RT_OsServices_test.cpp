/*
 * Checks SplitCommandLine and StartProgram. SplitCommandLine breaks a line at blanks and tabs
 * outside double quotes and drops the quotes. StartProgram runs an argument vector as given, or
 * hands it to a starter set for the context.
 */
#include "RTL/RT_OsServices.h"

#include "common/FrameworkTestSupport.h"

namespace gorvik {
namespace {

using frameworktest::FrameworkTest;
using TArguments = std::vector<std::string>;

TEST(CommandLines, SplitAtBlanksOutsideQuotes) {
    const struct {
        std::string_view line;
        TArguments arguments;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"/opt/reader", {"/opt/reader"}},
        {"\"/opt/My Reader/reader\" /s  /o", {"/opt/My Reader/reader", "/s", "/o"}},
        {"a\"b c\"d \"\"", {"ab cd", ""}},
        {"\ttab\tseparated ", {"tab", "separated"}},
    };
    // In a"b c"d the quoted blank joins one argument, ab cd, and a "" on its own gives an empty
    // argument.
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.arguments) << c.line;
}

class Programs : public FrameworkTest {};

TEST_F(Programs, ProgramsStartWithoutACommandInterpreter) {
    EXPECT_FALSE(StartProgram({}));
    EXPECT_FALSE(StartProgram({Temp / "no such program"}));
    // A text that a command interpreter would run is only a file name here.
    EXPECT_FALSE(StartProgram({"true; touch " + Temp / "ran"}));
    EXPECT_FALSE(std::filesystem::exists(Temp / "ran"));
    EXPECT_TRUE(StartProgram({"/bin/true", "ignored"}));
}

TEST_F(Programs, AStarterOfTheContextTakesOver) {
    std::vector<TArguments> started;
    // While it is set, the starter takes every call, and its return value becomes StartProgram's
    // result.
    SetProgramStarter([&](const TArguments& arguments) {
        started.push_back(arguments);
        return false;
    });
    EXPECT_FALSE(StartProgram({"/opt/reader", "a b"}));
    EXPECT_EQ(started, (std::vector<TArguments>{{"/opt/reader", "a b"}}));
    // A null starter brings back the direct start, and the old starter is no longer called.
    SetProgramStarter(nullptr);
    EXPECT_TRUE(StartProgram({"/bin/true"}));
    EXPECT_EQ(started.size(), 1u);
}

TEST_F(Programs, ShellIconsNeedAnExistingFile) {
    TBitmapImage icon;
    EXPECT_FALSE(GetShellSmallIcon(Temp / "missing.pdf", icon));
    frameworktest::WriteWholeFile(Temp / "here.pdf", "");
    ASSERT_TRUE(GetShellSmallIcon(Temp / "here.pdf", icon));
    EXPECT_EQ(icon.Width, 16);
    EXPECT_EQ(icon.Height, 16);
}

} // namespace
} // namespace gorvik
