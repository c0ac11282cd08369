// Every portal class of the core and finance areas (and the test classes), checked against its row
// (PortalClassChecks.h); copies between classes that share no interface; the registry against
// the rows.
#include "PortalClassChecks.h"
#include "PortalHarness.h"

#include "portal/PortalLibrary.h"
#include "portal/Portal_PRT_Accounts.h"
#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

namespace gorvik::test {

namespace {

// The portal rows followed by the test-only rows; the library rows are not part of this suite.
std::vector<TPortalClassRow> AllRows() {
    std::vector<TPortalClassRow> rows = PortalClassRows();
    rows.insert(rows.end(), TestClassRows().begin(), TestClassRows().end());
    return rows;
}

// Only rows with a non-empty registered name, taken from the same two tables as AllRows.
std::vector<TPortalClassRow> RegisteredRows() {
    std::vector<TPortalClassRow> rows;
    for (const auto* table : {&PortalClassRows(), &TestClassRows()})
        for (const auto& row : *table)
            if (*row.Registered)
                rows.push_back(row);
    return rows;
}

class PortalClassTest : public ::testing::TestWithParam<TPortalClassRow> {
protected:
    // Constructed before and destroyed after each parameterised test body, so it brackets every
    // row's checks.
    PortalFixture FLibrary;
};

TEST_P(PortalClassTest, CreatedByNameWrittenReadCopiedAndCloned) {
    CheckPortalClassRow(GetParam());
}

// Each instance is named after its class without the leading T, so TPRT_Object becomes PRT_Object.
INSTANTIATE_TEST_SUITE_P(AllClasses, PortalClassTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<TPortalClassRow>& info) {
                             return std::string(info.param.ClassName).substr(1);
                         });

// Pairs of classes with fields of the same names or the same base but no common interface of their
// own: a copy from one onto the other changes nothing, not even the base fields, and succeeds.
struct TUnrelatedPair {
    const char* Source;
    const char* Target;
};

// Several pairs are listed in both directions because each entry checks a copy one way only.
const TUnrelatedPair kUnrelatedPairs[] = {
    {"TResult_GetAttachmentBody", "TPRT_Attachment"},
    {"TPRT_Attachment", "TResult_GetAttachmentBody"},
    {"TPRT_Session", "TResult_Login"},
    {"TResult_Login", "TPRT_Session"},
    {"TPRT_ContactDetailsBrief", "TPRT_Contact"},
    {"TPRT_Contact", "TPRT_ContactDetailsBrief"},
    {"TPRT_SelfServiceUser", "TPRT_Contact"},
    {"TPRT_Case", "TPRT_Country"},
    {"TResult_AddUpdate", "TResult_DeleteRecord"},
    {"TResult_DeleteRecord", "TResult_AddUpdate"},
    {"TResult_ContactDetails", "TResult_GetPRT_Contacts"},
    {"TResult_GetPRT_Contacts", "TPRT_ClassInfo"},
    {"TResult_CreateAccountContactSSUser", "TResult_AddUpdate"},
    // Projects and training videos
    {"TPRJ_Release", "TPRJ_ReleaseProgram"},
    {"TPRJ_Portfolio", "TPRJ_ReleaseProgram"},
    {"TResult_GetPRJ_ProjectTasks", "TPRJ_ProjectDetails"},
    {"TPRJ_ProjectDetails", "TResult_GetPRJ_ProjectTasks"},
    {"TResult_GetPRJ_Releases", "TPRJ_ClassInfo"},
    {"TDLS_Category", "TDLS_CategoryUsage"},
    {"TDLS_TopicGroup", "TDLS_TopicUsage"},
    {"TDLS_Viewer", "TDLS_Topic"},
    {"TDLS_Cuepoint", "TDLS_Subtitle"},
    {"TResult_GetDLS_Chapters", "TResult_GetDLS_Cuepoints"},
    {"TDLS_TopicDetails", "TResult_GetDLS_Topics"},
    {"TDLS_ClassInfo", "TPRJ_ClassInfo"},
};

TEST(PortalCopyTest, CopyOntoAClassWithoutTheSourcesInterfaceChangesNothing) {
    PortalFixture library;
    for (const TUnrelatedPair& pair : kUnrelatedPairs) {
        SCOPED_TRACE(std::string(pair.Source) + " onto " + pair.Target);
        const TPortalClassRow* sourceRow = FindClassRow(pair.Source);
        const TPortalClassRow* targetRow = FindClassRow(pair.Target);
        // An unknown class name stops the whole test at that pair.
        ASSERT_TRUE(sourceRow && targetRow);
        const rtl::ComPtr<IPortalObject> source = CreatePortalObjectOf(ClassOfRow(*sourceRow));
        // The source gets distinct values from its filled rendering, so any field the copy took
        // over would show in the target's text.
        ReadXML(source, RenderObject(*sourceRow, true, false));
        const rtl::ComPtr<IPortalObject> target = CreatePortalObjectOf(ClassOfRow(*targetRow));
        // Typed text of the fresh target, compared with its text after the copy.
        const std::string before = WriteXML(target, true);
        EXPECT_EQ(source->AssignTo(target.get()), rtl::S_OK);
        EXPECT_EQ(WriteXML(target, true), before);
    }
}

TEST(PortalRowsTest, EveryRegisteredClassHasARowAndEveryRowIsRegistered) {
    PortalFixture library;
    std::set<std::string> registered;
    for (const auto& registration : GetSerializableRegistry()) {
        // The schema registration has no row and is skipped.
        if (registration->Name == "schema")
            continue;
        // A registered name seen a second time fails here.
        EXPECT_TRUE(registered.insert(registration->Name).second)
            << registration->Name << " registered twice";
        // This direction searches all tables, library rows included, while the reverse check below
        // covers only portal and test rows.
        const TPortalClassRow* row = FindClassRow(registration->SerializableClass->ClassName);
        ASSERT_NE(row, nullptr) << registration->SerializableClass->ClassName << " has no row";
        EXPECT_EQ(registration->Name, row->Registered);
    }
    for (const auto& row : RegisteredRows())
        EXPECT_EQ(registered.count(row.Registered), 1u) << row.Registered << " is not registered";
}

} // namespace
} // namespace gorvik::test
