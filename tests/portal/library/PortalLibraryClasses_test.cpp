// Every class of the component library and board production areas checked against its row
// (PortalClassChecks.h), copies between their classes that share no interface, and the registry as
// a whole: every registered name of every area and "schema".
#include "PortalClassChecks.h"

#include "serialisation/XMLElements.h"

#include <gtest/gtest.h>

#include <set>

namespace gorvik::test {
namespace {

class PortalLibraryClassTest : public ::testing::TestWithParam<TPortalClassRow> {
protected:
    PortalFixture FLibrary;
};

TEST_P(PortalLibraryClassTest, CreatedByNameWrittenReadCopiedAndCloned) {
    CheckPortalClassRow(GetParam());
}

INSTANTIATE_TEST_SUITE_P(LibraryClasses, PortalLibraryClassTest, ::testing::ValuesIn(LibraryClassRows()),
                         [](const ::testing::TestParamInfo<TPortalClassRow>& info) {
                             return std::string(info.param.ClassName).substr(1);
                         });

// Classes with fields of the same names or the same base, but no interface in common: a copy
// changes nothing in the target, base fields included, and succeeds.
const std::pair<const char*, const char*> kUnrelatedPairs[] = {
    {"TULB_CategoryParameter", "TULB_DItemParameter"},
    {"TULB_DItemDocument", "TULB_DItemParameter"},
    {"TULB_Document", "TULB_DocumentRevision"},
    {"TULB_ActionCheckItem", "TULB_PhaseChangeCheckItem"},
    {"TULB_SourceItem", "TULB_BomItem"},
    {"TULB_PurchaseOrder", "TULB_Quote"},
    {"TResult_GetULB_Quotes", "TResult_GetULB_QuoteItems"},
    {"TULB_ClassInfo", "TResult_GetULB_Workspaces"},
    {"TResult_ULB_Records", "TResult_ULB_DeleteRecords"},
    {"TResult_ULB_DeleteRecords", "TResult_ULB_Records"},
    {"TEPM_TreskelSession", "TEPM_Board"},
    {"TEPM_Board", "TEPM_TestResult"},
    {"TEPM_ClassInfo", "TEPM_BoardDetails"},
    {"TEPM_ConfigurationInstruction", "TEPM_TestInstruction"},
};

TEST(PortalLibraryCopyTest, CopyOntoAClassWithoutTheSourcesInterfaceChangesNothing) {
    PortalFixture library;
    for (const auto& [sourceName, targetName] : kUnrelatedPairs) {
        SCOPED_TRACE(std::string(sourceName) + " onto " + targetName);
        const TPortalClassRow* sourceRow = FindClassRow(sourceName);
        const TPortalClassRow* targetRow = FindClassRow(targetName);
        ASSERT_TRUE(sourceRow && targetRow);
        const rtl::ComPtr<IPortalObject> source = CreatePortalObjectOf(ClassOfRow(*sourceRow));
        ReadXML(source, RenderObject(*sourceRow, true, false));
        const rtl::ComPtr<IPortalObject> target = CreatePortalObjectOf(ClassOfRow(*targetRow));
        ReadXML(target, RenderObject(*targetRow, true, false));
        const std::string before = WriteXML(target, true);
        EXPECT_EQ(source->AssignTo(target.get()), rtl::S_OK);
        EXPECT_EQ(WriteXML(target, true), before);
    }
}

// Every registration of the loaded library, of every area: each name once, each with its row, its
// class named as the name with a leading T, found by its name, and creating an object that gives the
// name back; every row's name registered; "schema" for the raw XML value.
TEST(PortalRegistryTest, EveryRegisteredNameOfEveryAreaAndSchema) {
    InitializePortalLibrary();
    std::set<std::string> registered;
    for (const auto& registration : GetSerializableRegistry()) {
        const std::string& name = registration->Name;
        SCOPED_TRACE(name);
        EXPECT_TRUE(registered.insert(name).second) << "registered twice";
        EXPECT_EQ(FindSerializableClass(name, &TSerializable::ClassInfo), registration->SerializableClass);
        if (name == "schema")
            continue;
        const TPortalClassRow* row = FindClassRow(registration->SerializableClass->ClassName);
        ASSERT_NE(row, nullptr) << "no row";
        EXPECT_EQ(name, row->Registered);
        EXPECT_EQ("T" + name, registration->SerializableClass->ClassName);
        const rtl::ComPtr<IPortalObject> object = CreatePortalObjectOf(registration->SerializableClass);
        EXPECT_EQ(GetSerializableClassName(PortalSelf(object.get())), name);
    }
    EXPECT_EQ(registered.count("schema"), 1u);
    for (const auto* rows : {&PortalClassRows(), &LibraryClassRows()}) {
        for (const auto& row : *rows) {
            if (*row.Registered) {
                EXPECT_EQ(registered.count(row.Registered), 1u) << row.Registered << " is not registered";
            }
        }
    }
    FinalizePortalLibrary();
    EXPECT_TRUE(GetSerializableRegistry().empty()) << "the registry is freed at unload";
}

} // namespace
} // namespace gorvik::test
