/*
 * Checks the logic analyser configuration, which LoadFromText fills from "Key[value]{}" text and
 * Parse from "Key=value|" text. Both set capture width, memory size, external address width and
 * the signal sets with their signal names and styles. Sets flattens the sets into "name:
 * signal/style" strings for comparison. The last test calls the value-table lookups directly: text
 * to memory-size index, value to capture-width index, and index back to text.
 */
#include "devices/Manage_LogicAnalyser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gorvik;

namespace {

// Sets as "name: signal/style, signal/style".
std::vector<std::string> Sets(const TLogicAnalyser_Configuration& configuration) {
    std::vector<std::string> sets;
    for (int32_t i = 0; i < configuration.SignalSets.GetCount(); ++i) {
        const TLogicAnalyser_SignalSet* set = configuration.SignalSets.GetSet(i);
        std::string text = set->Name + ":";
        // Each signal adds " name/style" after the set's "Name:", so a set with no signals reads
        // just "Name:".
        for (int32_t j = 0; j < set->GetSignalCount(); ++j) {
            std::string name, style;
            set->GetSignalName(j, name);
            set->GetSignalStyle(j, style);
            text += " " + name + "/" + style;
        }
        sets.push_back(text);
    }
    return sets;
}

TEST(LogicAnalyserTest, LoadsTheNestedConfiguration) {
    TLogicAnalyser_Configuration configuration;
    configuration.Reset();
    // The signal is written as DATA(7..0) and read back as DATA[7..0]. Signal0 has no Style key,
    // so it reads back as Default.
    configuration.LoadFromText("CaptureWidth[16]{}Set0[Bus]{}Set0_Signal0[DATA(7..0)]{}Set0_Signal1[CLK]"
                               "{}Style_Set0_Signal1[Clock]{}MemorySize[4k]{}ExtAddrWidth[-5]");
    // Widths and sizes are stored as table indexes: 16 gives capture width 1 and 4k gives memory
    // size 2. ExtAddrWidth keeps -5 as written.
    EXPECT_EQ(configuration.CaptureWidth, 1);
    EXPECT_EQ(configuration.MemorySize, 2);
    EXPECT_EQ(configuration.ExtAddrWidth, -5);
    EXPECT_EQ(Sets(configuration), (std::vector<std::string>{"Bus: DATA[7..0]/Default CLK/Clock"}));
}

TEST(LogicAnalyserTest, ValuesOutsideTheirTablesLeaveTheFieldAlone) {
    TLogicAnalyser_Configuration configuration;
    configuration.CaptureWidth = 3;
    configuration.MemorySize = 1;
    configuration.ExtAddrWidth = 12;
    // No Reset here, so the preset values show that 12, 8K and "wide" each fail their lookup and
    // leave the field alone.
    configuration.Parse("CaptureWidth=12|MemorySize=8K|ExtAddrWidth=wide");
    EXPECT_EQ(configuration.CaptureWidth, 3);
    EXPECT_EQ(configuration.MemorySize, 1);
    EXPECT_EQ(configuration.ExtAddrWidth, 12);
}

TEST(LogicAnalyserTest, SetsAndSignalsEndAtTheFirstMissingNumber) {
    TLogicAnalyser_Configuration configuration;
    configuration.Reset();
    // The empty Set0 name becomes "Signal Set 0". Signal1 is missing, so Signal2 is dropped, and
    // Set1 is missing, so Set2 is dropped.
    configuration.Parse("Set0=|Set0_Signal0=A|Set0_Signal2=C|Set2=Late");
    EXPECT_EQ(Sets(configuration), (std::vector<std::string>{"Signal Set 0: A/Default"}));
}

TEST(LogicAnalyserTest, ThousandsOfSignalsAreReadEachWithItsOwnStyle) {
    // The lower-case set0_signal0 comes first and wins over the later Set0_Signal0, so key
    // matching ignores case. The other signals are written from 7999 down, and only the
    // odd-numbered ones get the Bus style.
    std::string text = "Set0=Wide|set0_signal0=Shadowed";
    constexpr int kSignals = 8000;
    for (int j = kSignals - 1; j >= 0; --j) {
        text += "|Set0_Signal" + std::to_string(j) + "=S" + std::to_string(j);
        if (j % 2)
            text += "|Style_Set0_Signal" + std::to_string(j) + "=Bus";
    }
    TLogicAnalyser_Configuration configuration;
    configuration.Parse(text);
    ASSERT_EQ(configuration.SignalSets.GetCount(), 1);
    const TLogicAnalyser_SignalSet* set = configuration.SignalSets.GetSet(0);
    ASSERT_EQ(set->GetSignalCount(), kSignals);
    std::string name, style;
    set->GetSignalName(0, name);
    EXPECT_EQ(name, "Shadowed") << "the first parameter of a name counts";
    set->GetSignalName(kSignals - 1, name);
    set->GetSignalStyle(kSignals - 1, style);
    // 7999 is odd and so carries Bus, while 7998 below is even and falls back to Default.
    EXPECT_EQ(name + "/" + style, "S7999/Bus");
    set->GetSignalStyle(kSignals - 2, style);
    EXPECT_EQ(style, "Default");
}

TEST(LogicAnalyserTest, ATextWithoutSetZeroKeepsTheSetsFromBefore) {
    TLogicAnalyser_Configuration configuration;
    configuration.Reset();
    configuration.Parse("CaptureWidth=64|Set1=Ignored");
    // 64 gives capture width index 3. Set1 without Set0 adds no set, so only the one set left by
    // Reset remains.
    EXPECT_EQ(configuration.CaptureWidth, 3);
    EXPECT_EQ(Sets(configuration), (std::vector<std::string>{"Signal Set 0:"}));
    // Once Set0 is present the sets are replaced: Set0 takes its given name and the empty Set1
    // becomes "Signal Set 1".
    configuration.Parse("Set0=First|Set1=|Set1_Signal0=X(0)");
    EXPECT_EQ(Sets(configuration), (std::vector<std::string>{"First:", "Signal Set 1: X[0]/Default"}));
}

TEST(LogicAnalyserTest, ValueTables) {
    // Preset to 9 so every write is visible. A failed MemorySizeFromText still writes 0 instead of
    // leaving the index alone, and the lower-case "externalmemory" still matches.
    uint8_t index = 9;
    EXPECT_TRUE(MemorySizeFromText("externalmemory", index));
    EXPECT_EQ(index, kMemorySizeExternal);
    EXPECT_FALSE(MemorySizeFromText("3K", index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(CaptureWidthFromValue(32, index));
    EXPECT_EQ(CaptureWidthText(index), "32");
    EXPECT_FALSE(CaptureWidthFromValue(24, index));
    EXPECT_EQ(MemorySizeText(1), "2K");
}

} // namespace
