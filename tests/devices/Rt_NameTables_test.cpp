/*
 * Tests the keyword tables that map names to enum values and the helpers that read values such as
 * "Action", "Target", "Index", "ActionParameter" and "NEXUS_CORE" out of texts of Name=Value pairs
 * joined by "|". Lookups ignore case. An unknown keyword, an absent key or an empty text gives 0,
 * or eCoreKind_None for core kinds. Each table is also checked for keywords hidden by duplicates
 * and for the text each value writes back.
 */
#include "devices/RTL/Rt_NameTables.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/Manage_WorkbenchUtilities.h"

#include "common/CaseNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace gorvik;

namespace {

// One case: the text, the lookup called on it and the value it must answer.
struct TLookup {
    const char* Text;
    int32_t (*Lookup)(std::string_view);
    int32_t Expected;
};

class NameTableLookupTest : public ::testing::TestWithParam<TLookup> {};

TEST_P(NameTableLookupTest, FindsTheKeywordIgnoringCase) {
    EXPECT_EQ(GetParam().Lookup(GetParam().Text), GetParam().Expected) << GetParam().Text;
}

// The lookup a case calls, by the name its case is listed under.
const char* LookupName(int32_t (*lookup)(std::string_view)) {
    // Maps a lookup function back to a name for printing and for test names; any lookup not listed
    // prints as "OtherLookup".
    static const std::pair<int32_t (*)(std::string_view), const char*> kLookups[] = {
        {GetProcessAction, "ProcessAction"},
        {GetProcessTarget, "ProcessTarget"},
        {GetDeviceListAction, "DeviceListAction"},
        {GetHardDeviceFlowAction, "HardDeviceFlowAction"},
        {GetChainAction, "ChainAction"},
        {GetPortScope, "PortScope"}};
    for (const auto& [function, name] : kLookups)
        if (function == lookup)
            return name;
    return "OtherLookup";
}

void PrintTo(const TLookup& c, std::ostream* os) {
    *os << LookupName(c.Lookup) << "(\"" << c.Text << "\") = " << c.Expected;
}

// Process actions and targets also accept a bare keyword as the whole text, while the command
// tables accept only an "Action" value; "Action=None" and the hole at 24 both give 0.
INSTANTIATE_TEST_SUITE_P(
    Keywords, NameTableLookupTest,
    ::testing::Values(
        // Process actions: the "Action" value, else the whole text.
        TLookup{"Target=HardDevice|Action=resetdevice", GetProcessAction, eAction_ResetDevice},
        TLookup{"ResetDevice", GetProcessAction, eAction_ResetDevice},
        TLookup{"Action=NoSuchAction", GetProcessAction, 0},
        TLookup{"", GetProcessAction, 0},
        TLookup{"Action=ShowCurrentSense", GetProcessAction, 23},
        TLookup{"Action=CustomAction", GetProcessAction, 25}, // 24 is a hole
        TLookup{"Action=TOGGLEFIRMWAREAUTOUPDATE", GetProcessAction, 29},
        TLookup{"Action=None", GetProcessAction, 0},
        // Targets: a text with only "Action" is no target keyword as a whole.
        TLookup{"Action=ResetDevice", GetProcessTarget, 0},
        TLookup{"Target=boardchain", GetProcessTarget, eTarget_BoardChain},
        TLookup{"SoftDevice", GetProcessTarget, eTarget_SoftDevice},
        // The command tables need "Action".
        TLookup{"EditDeviceList", GetDeviceListAction, 0},
        TLookup{"Action=EditDeviceList", GetDeviceListAction, eListAction_EditDeviceList},
        TLookup{"Action=addcurrentharddevicecopytovirtualport", GetDeviceListAction, 14},
        TLookup{"Action=StopHardDeviceFlow", GetHardDeviceFlowAction, eFlowAction_StopHardDeviceFlow},
        TLookup{"StopHardDeviceFlow", GetHardDeviceFlowAction, 0},
        TLookup{"Action=RefreshStatus", GetChainAction, eChainAction_RefreshStatus},
        TLookup{"Action=ScanFpga", GetChainAction, 0},
        // Scopes are keywords, not parameter texts.
        TLookup{"singleport", GetPortScope, eScope_SinglePort},
        TLookup{"Singl", GetPortScope, 0},
        TLookup{"Target=Live", GetPortScope, 0}),
    [](const auto& info) {
        // A test's name is its lookup's name followed by the case name made from its text.
        return std::string(LookupName(info.param.Lookup)) + "_" + testsupport::CaseName(info.param.Text);
    });

TEST(NameTablesTest, CoreKinds) {
    // The older name "processor_standard" still reads as eCoreKind_Processor_Normal.
    EXPECT_EQ(GetCoreKind("NEXUS_CORE=processor_standard"), eCoreKind_Processor_Normal);
    EXPECT_EQ(GetCoreKind("NEXUS_CORE=Memory_Data|Record=NEXUS_CORE"), eCoreKind_Memory_Data);
    EXPECT_EQ(GetCoreKind("nexus_core=CLOCKMANAGER"), eCoreKind_ClockManager);
    // NEXUS_CORE appears only as a value here, not as a key, so no core kind is found.
    EXPECT_EQ(GetCoreKind("Record=NEXUS_CORE"), eCoreKind_None);
    EXPECT_EQ(GetCoreKind("NEXUS_CORE=Processor_Unknown"), eCoreKind_None);
    EXPECT_EQ(GetCoreKindFromName("Instrument"), eCoreKind_Instrument);
    EXPECT_EQ(GetCoreKindFromName(""), eCoreKind_None);
}

// A keyword listed twice would hide the later value; every keyword must find its own.
template <typename TTable>
void ExpectEveryKeywordFindsItsValue(const TTable& table) {
    // Find is given an empty default. A keyword listed twice finds the first entry's value, so a
    // later entry's value fails the comparison.
    for (const rtl::TKeyword& keyword : table)
        EXPECT_EQ(static_cast<int32_t>(table.Find(keyword.Text, {})), keyword.Value) << keyword.Text;
}

TEST(NameTablesTest, EveryKeywordFindsItsValue) {
    ExpectEveryKeywordFindsItsValue(kProcessActionNames);
    ExpectEveryKeywordFindsItsValue(kProcessTargetNames);
    ExpectEveryKeywordFindsItsValue(kCoreKindNames);
    ExpectEveryKeywordFindsItsValue(kProgrammingStateNames);
    ExpectEveryKeywordFindsItsValue(kDeviceListActionNames);
    ExpectEveryKeywordFindsItsValue(kHardDeviceFlowActionNames);
    ExpectEveryKeywordFindsItsValue(kChainActionNames);
    ExpectEveryKeywordFindsItsValue(kPortScopeNames);
}

TEST(NameTablesTest, ValuesWriteTheirFirstKeyword) {
    // Text writes the first keyword listed for a value, so a value with an older alias writes its
    // current name.
    EXPECT_EQ(kCoreKindNames.Text(eCoreKind_Processor_Normal), "Processor_Normal") << "not the older name";
    // 24 has no keyword, so its text is empty.
    EXPECT_EQ(kProcessActionNames.Text(static_cast<TProcessAction>(24)), "");
    EXPECT_EQ(kProcessActionNames.Text(eAction_ToggleFirmwareAutoUpdate), "ToggleFirmwareAutoUpdate");
}

// The text counts from 1 and the result from 0: "Index=3" gives 2. A present key with no number,
// or with 0, gives -1 and still reports true. An absent key reports false and leaves the index at
// 99. The minimum int32 minus one wraps to 2147483647.
TEST(NameTablesTest, IndexParameterIsOneBasedInTheText) {
    struct TCase {
        const char* Text;
        bool Present;
        int32_t Index;
    };
    const TCase cases[] = {
        {"Index=3", true, 2}, {"Index=x", true, -1}, {"Index=0", true, -1},
        {"Index=", true, -1}, {"Action=A", false, 99}, {"Index=-2147483648", true, 2147483647},
    };
    for (const TCase& c : cases) {
        int32_t index = 99;
        EXPECT_EQ(GetIndexParameter(c.Text, index), c.Present) << c.Text;
        EXPECT_EQ(index, c.Index) << c.Text;
    }
}

TEST(NameTablesTest, ActionParameters) {
    std::string text = "stale";
    // The value is cut at "|" and its spaces are trimmed, so " 1 " reads as "1".
    EXPECT_TRUE(GetActionParameter("ActionParameter= 1 |Action=CustomAction", text));
    EXPECT_EQ(text, "1");
    text = "stale";
    // Without the key, the text is emptied as well as false being returned.
    EXPECT_FALSE(GetActionParameter("Action=CustomAction", text));
    EXPECT_EQ(text, "");

    int32_t value = 0;
    EXPECT_TRUE(GetIntegerActionParameter("ActionParameter=42", value));
    EXPECT_EQ(value, 42);
    // The whole value must be a number, so "42a" is refused.
    EXPECT_FALSE(GetIntegerActionParameter("ActionParameter=42a", value));
    EXPECT_FALSE(GetIntegerActionParameter("Action=X", value));
}

TEST(NameTablesTest, ProgrammingStateNames) {
    // Names exist for states 0 to 5; any other state, negative ones included, gives an empty text.
    EXPECT_EQ(GetProgrammingStateName(0), "Unknown");
    EXPECT_EQ(GetProgrammingStateName(5), "R/W Protected");
    EXPECT_EQ(GetProgrammingStateName(6), "");
    EXPECT_EQ(GetProgrammingStateName(-1), "");
}

} // namespace
