// The component library's classes where a row says too little: the order and types of some
// records' elements, fields left as they were by a missing element, the result lists and the
// class-info bundle with records of other classes and bad indexes, and the bundles with their
// sub-results held in place.
#include "LibraryTestSupport.h"

#include "portal/Portal_ULB_Bundles.h"
#include "portal/Portal_ULB_ClassInfo.h"

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::E_UNEXPECTED;
using rtl::S_OK;
using test::Child;
using test::ChildNames;
using test::CountOf;
using test::New;
using test::ParseTree;
using test::PortalFixtureText;
using test::ReadTree;
using test::TextOf;
using test::WriteTree;

class ULBTest : public test::PortalTest {};

// Sets two levels on a permission record, writes it with type attributes, and checks where the
// levels sit among the elements and how a level is typed.
TEST_F(ULBTest, PermissionLevelsAreDoublesReadIntoTheirOwnFields) {
    auto data = New<IULB_PermissionData>();
    ASSERT_EQ(data->SetSecurityLevel_BomItems(2.5), S_OK);
    ASSERT_EQ(data->SetSecurityLevel_Workspace(7), S_OK);
    const auto tree = WriteTree(data, true);
    const auto names = ChildNames(*tree);
    // 32 child elements are expected, counted as 2 plus 30. Index 6 and the last element are level
    // names, so any change in the record's element order fails here.
    ASSERT_EQ(names.size(), 2u + 30u);
    EXPECT_EQ(names[6], "SecurityLevel_ActionCheckItems");
    EXPECT_EQ(names.back(), "SecurityLevel_Workspace");
    // The tree is written typed, so 2.5 appears as xsd:double element text. The integer 7 given to
    // a double setter comes back as a double later on.
    EXPECT_NE(TextOf(*tree).find("<SecurityLevel_BomItems xsi:type=\"xsd:double\">2.5<"), std::string::npos);

    // A level missing from the text stays as it was.
    auto read = New<IULB_PermissionData>();
    // Quotes is set to 4 before reading a tree in which Quotes was written from the untouched
    // default.
    ASSERT_EQ(read->SetSecurityLevel_Quotes(4), S_OK);
    ReadTree(read, *tree);
    double level = 0;
    EXPECT_EQ(read->GetSecurityLevel_BomItems(level), S_OK);
    EXPECT_EQ(level, 2.5);
    EXPECT_EQ(read->GetSecurityLevel_Workspace(level), S_OK);
    EXPECT_EQ(level, 7);
    EXPECT_EQ(read->GetSecurityLevel_Quotes(level), S_OK);
    // The written record never set Quotes, so its element carries 0, and the reader replaces the 4
    // with that 0. Only an absent element keeps the value held before, as the next read shows.
    EXPECT_EQ(level, 0) << "a written 0 is read as 0";
    // This tree holds only AutoName, so the reader finds no level element at all.
    const auto empty = ParseTree("<Result>\r\n    <AutoName>p</AutoName>\r\n</Result>\r\n");
    // The field is set to 4 again, so the check after the read can tell "kept" apart from "read as
    // 0".
    ASSERT_EQ(read->SetSecurityLevel_Quotes(4), S_OK);
    ReadTree(read, *empty);
    EXPECT_EQ(read->GetSecurityLevel_Quotes(level), S_OK);
    EXPECT_EQ(level, 4);
}

// Numbers and texts act differently when their element is absent. Numeric fields keep what was set
// before, and text fields become empty.
TEST_F(ULBTest, InventoryItemKeepsMissingNumbersAndEmptiesMissingTexts) {
    auto item = New<IULB_InventoryItem>();
    // A negative quantity and a fractional date are used so that "kept" cannot be mistaken for
    // "reset to zero".
    ASSERT_EQ(item->SetQuantity(-3), S_OK);
    ASSERT_EQ(item->SetExpectedAtNext(40000.5), S_OK);
    ASSERT_EQ(item->SetNote(u"fragile"), S_OK);
    ReadTree(item, *ParseTree("<Result>\r\n    <AutoName>shelf</AutoName>\r\n</Result>\r\n"));
    int32_t quantity = 0;
    rtl::TDateTime expected = 0;
    // The note starts as "x", so an out-value the getter left alone would not pass as empty.
    std::u16string note = u"x";
    EXPECT_EQ(item->GetQuantity(quantity), S_OK);
    EXPECT_EQ(quantity, -3);
    EXPECT_EQ(item->GetExpectedAtNext(expected), S_OK);
    EXPECT_EQ(expected, 40000.5);
    EXPECT_EQ(item->GetNote(note), S_OK);
    // The note "fragile" set before the read is gone, unlike the quantity and the date.
    EXPECT_EQ(note, u"");

    // Zero is the null date: no element.
    auto fresh = New<IULB_InventoryItem>();
    EXPECT_EQ(Child(*WriteTree(fresh), "ExpectedAtNext"), nullptr);
    // A zero quantity is still written, so for this record zero means absence only for the date
    // field.
    EXPECT_NE(Child(*WriteTree(fresh), "Quantity"), nullptr);
}

// The bill-of-materials list accepts entries of any record class and empty references, and counts
// every one of them. Typed getting, writing and copying each treat those entries differently.
TEST_F(ULBTest, ListsCountEverythingButWriteOnlyTheirOwnRecords) {
    auto list = New<IResult_GetULB_BomItems>();
    auto bom = New<IULB_BomItem>();
    ASSERT_EQ(bom->SetDesignator(u"R1"), S_OK);
    ASSERT_EQ(list->AddRecord(bom.get()), S_OK);
    ASSERT_EQ(list->AddRecord(New<IULB_Category>().get()), S_OK);
    // AddRecord returns S_OK for a BomItem, a Category and nullptr alike, which gives the count of
    // 3.
    ASSERT_EQ(list->AddRecord(nullptr), S_OK);
    EXPECT_EQ(CountOf(list, &IResult_GetULB_BomItems::GetRecordCount), 3);

    // The record starts as bom, so the checks that follow show that the getter clears the
    // out-pointer instead of leaving the old value.
    ComPtr<IULB_BomItem> record = bom;
    // Index 1 holds the category. The call still reports S_OK, but it hands back an empty pointer
    // because the entry is not an IULB_BomItem.
    EXPECT_EQ(list->GetRecord(1, record), S_OK);
    EXPECT_FALSE(record) << "a category is no bill-of-materials entry";
    // With three entries the valid indexes are 0 to 2, so -1 and 3 are the first indexes outside
    // on each side. Both fail with E_UNEXPECTED, empty the out-pointer and refuse deletion.
    for (int32_t bad : {-1, 3}) {
        record = bom;
        EXPECT_EQ(list->GetRecord(bad, record), E_UNEXPECTED);
        EXPECT_FALSE(record);
        EXPECT_EQ(list->DeleteRecord(bad), E_UNEXPECTED);
    }
    const auto tree = WriteTree(list);
    ASSERT_NE(Child(*tree, "Records"), nullptr);
    // Of the three entries only the BomItem is written under Records. The category and the null
    // entry produce no child.
    EXPECT_EQ(Child(*tree, "Records")->ChildCount(), 1);

    // The category is cloned into the copy, the empty reference is not.
    auto copy = New<IResult_GetULB_BomItems>();
    ASSERT_EQ(list->AssignTo(copy.get()), S_OK);
    EXPECT_EQ(CountOf(copy, &IResult_GetULB_BomItems::GetRecordCount), 2);

    // Reading appends after the records held.
    ReadTree(copy, *tree);
    // The tree holds one record, so 2 held plus 1 read gives 3.
    EXPECT_EQ(CountOf(copy, &IResult_GetULB_BomItems::GetRecordCount), 3);
}

// The class-info bundle holds one list per record class. Reading appends to those lists, and
// AssignTo replaces them.
TEST_F(ULBTest, ClassInfoWritesItsListsInOrderAndAppendsWhatItReads) {
    auto info = New<IULB_ClassInfo>();
    const auto names = ChildNames(*WriteTree(info));
    // 33 children are expected, counted as 2 plus 31 lists. Index 2 is Workspaces, index 10 is
    // InventoryItems, and Permissions comes last.
    ASSERT_EQ(names.size(), 2u + 31u);
    EXPECT_EQ(names[2], "Workspaces");
    EXPECT_EQ(names[10], "InventoryItems");
    EXPECT_EQ(names.back(), "Permissions");

    auto source = New<IULB_ClassInfo>();
    for (const char16_t* name : {u"north", u"south"}) {
        auto workspace = New<IULB_Workspace>();
        ASSERT_EQ(workspace->SetWorkspaceName(name), S_OK);
        ASSERT_EQ(source->AddWorkspace(workspace.get()), S_OK);
    }
    ASSERT_EQ(source->AddPermissionData(New<IULB_PermissionData>().get()), S_OK);
    // The workspaces list takes a Category without complaint. Writing leaves it out because it is
    // not a workspace.
    ASSERT_EQ(source->AddWorkspace(New<IULB_Category>().get()), S_OK);
    // info already holds one workspace, so the read has to append to it rather than replace it.
    ASSERT_EQ(info->AddWorkspace(New<IULB_Workspace>().get()), S_OK);
    ReadTree(info, *WriteTree(source));
    EXPECT_EQ(CountOf(info, &IULB_ClassInfo::GetWorkspaceCount), 3)
        << "one held, two read; the category not written";
    EXPECT_EQ(CountOf(info, &IULB_ClassInfo::GetPermissionDataCount), 1);
    // The category in the source's workspaces list does not land in the reader's categories list,
    // so that count stays 0.
    EXPECT_EQ(CountOf(info, &IULB_ClassInfo::GetCategoryCount), 0);
    ComPtr<IULB_Workspace> workspace;
    // Index 2 is "south". The held workspace stays at 0, and the two read ones follow in written
    // order, with "north" at 1.
    ASSERT_EQ(info->GetWorkspace(2, workspace), S_OK);
    std::u16string name;
    EXPECT_EQ(workspace->GetWorkspaceName(name), S_OK);
    EXPECT_EQ(name, u"south");
    // 3 equals the count, so it is one past the end. The out-pointer is emptied as well.
    EXPECT_EQ(info->GetWorkspace(3, workspace), E_UNEXPECTED);
    EXPECT_FALSE(workspace);
    EXPECT_EQ(info->DeleteWorkspace(-1), E_UNEXPECTED);

    // A copy replaces the target's lists by clones, the category in the workspaces list included.
    ASSERT_EQ(source->AssignTo(info.get()), S_OK);
    // The source's workspaces list has three entries: north, south and the category. info ends
    // with exactly three, not six, so its earlier entries are dropped.
    EXPECT_EQ(CountOf(info, &IULB_ClassInfo::GetWorkspaceCount), 3);
    ComPtr<IULB_Workspace> mine, theirs;
    ASSERT_EQ(source->GetWorkspace(0, mine), S_OK);
    ASSERT_EQ(info->GetWorkspace(0, theirs), S_OK);
    // The same index in the two bundles gives different objects, so the copy holds clones rather
    // than shared records.
    EXPECT_NE(mine.get(), theirs.get());
}

// The records bundle hands out one result list object per record class. AssignTo and reading both
// fill that object in place.
TEST_F(ULBTest, RecordBundleHoldsItsListsInPlace) {
    auto bundle = New<IResult_ULB_Records>();
    // A new bundle written typed must match the fixture text exactly, which pins down element
    // names, order and type attributes.
    EXPECT_EQ(TextOf(*WriteTree(bundle, true)), PortalFixtureText("Result_ULB_Records_new.xml"));

    ComPtr<IResult_GetULB_Workspaces> workspaces, again;
    ASSERT_EQ(bundle->GetWorkspaces(workspaces), S_OK);
    ASSERT_EQ(bundle->GetWorkspaces(again), S_OK);
    // Two getter calls give the same pointer, so a record added through it shows up when the
    // bundle is written.
    EXPECT_EQ(workspaces.get(), again.get()) << "the held list itself";
    auto workspace = New<IULB_Workspace>();
    // The key text holds '<' and '>'. The read-back below checks that they survive the XML round
    // trip unchanged.
    ASSERT_EQ(workspace->SetAmazonS3PrivateKey(u"k<1>"), S_OK);
    ASSERT_EQ(workspaces->AddRecord(workspace.get()), S_OK);
    // The execution date set on the list travels with AssignTo along with the records.
    ASSERT_EQ(workspaces->SetExecutionDate(40100.25), S_OK);
    const auto tree = WriteTree(bundle);
    ASSERT_NE(Child(*tree, "Workspaces"), nullptr);
    ASSERT_NE(Child(*Child(*tree, "Workspaces"), "Records"), nullptr);
    EXPECT_EQ(Child(*Child(*tree, "Workspaces"), "Records")->ChildCount(), 1);

    // A copy fills the target's own lists; one fetched before shows the copied records.
    auto target = New<IResult_ULB_Records>();
    ComPtr<IResult_GetULB_Workspaces> targetWorkspaces;
    // targetWorkspaces is fetched before the copy. It shows the copied record only because
    // AssignTo fills this same object instead of putting a new list in its place.
    ASSERT_EQ(target->GetWorkspaces(targetWorkspaces), S_OK);
    ASSERT_EQ(bundle->AssignTo(target.get()), S_OK);
    EXPECT_EQ(CountOf(targetWorkspaces, &IResult_GetULB_Workspaces::GetRecordCount), 1);
    rtl::TDateTime executed = 0;
    EXPECT_EQ(targetWorkspaces->GetExecutionDate(executed), S_OK);
    EXPECT_EQ(executed, 40100.25);

    // Reading twice appends the records twice, into the same list objects.
    auto read = New<IResult_ULB_Records>();
    ComPtr<IResult_GetULB_Workspaces> readWorkspaces;
    ASSERT_EQ(read->GetWorkspaces(readWorkspaces), S_OK);
    ReadTree(read, *tree);
    ReadTree(read, *tree);
    // Each read of the one-record tree appends one record: 0 + 1 + 1 = 2.
    EXPECT_EQ(CountOf(readWorkspaces, &IResult_GetULB_Workspaces::GetRecordCount), 2);
    ComPtr<IULB_Workspace> readWorkspace;
    ASSERT_EQ(readWorkspaces->GetRecord(1, readWorkspace), S_OK);
    std::u16string key;
    EXPECT_EQ(readWorkspace->GetAmazonS3PrivateKey(key), S_OK);
    EXPECT_EQ(key, u"k<1>");
    // The record read back is a new object built from the text, not the workspace that was
    // written.
    EXPECT_NE(readWorkspace.get(), workspace.get());
}

TEST_F(ULBTest, DeleteBundleWritesOneDeleteAnswerPerRecordClass) {
    auto bundle = New<IResult_ULB_DeleteRecords>();
    const auto names = ChildNames(*WriteTree(bundle));
    // 33 children are expected, counted as 2 plus 31: one delete-answer list per record class,
    // from DeletedWorkspaces to DeletedPermissions.
    ASSERT_EQ(names.size(), 2u + 31u);
    EXPECT_EQ(names[2], "DeletedWorkspaces");
    EXPECT_EQ(names.back(), "DeletedPermissions");
    ComPtr<IResult_DeleteRecords> deleted;
    // The quotes answer list is fetched and filled in place, so writing the bundle carries the
    // added answer.
    ASSERT_EQ(bundle->GetDeletedQuotes(deleted), S_OK);
    auto answer = New<IResult_DeleteRecord>();
    ASSERT_EQ(answer->SetGUID(u"q-1"), S_OK);
    ASSERT_EQ(deleted->AddRecord(answer.get()), S_OK);
    auto read = New<IResult_ULB_DeleteRecords>();
    ReadTree(read, *WriteTree(bundle));
    ComPtr<IResult_DeleteRecords> readDeleted;
    ASSERT_EQ(read->GetDeletedQuotes(readDeleted), S_OK);
    // One answer is written, and one is read back into the fresh bundle's own quotes list.
    EXPECT_EQ(CountOf(readDeleted, &IResult_DeleteRecords::GetRecordCount), 1);
}

// GUID lists are plain texts. Separators such as ';', ', ' or a space are written and read back
// unchanged.
TEST_F(ULBTest, ClassGUIDsPassTheirTextsThroughWhole) {
    auto guids = New<IULB_ClassGUIDs>();
    ASSERT_EQ(guids->SetWorkspaceGUIDs(u"w-1;w-2"), S_OK);
    ASSERT_EQ(guids->SetAttachmentGUIDs(u"{A1}, {A2}"), S_OK);
    ASSERT_EQ(guids->SetPermissionDataGUIDs(u"p-1 p-2"), S_OK);
    ASSERT_EQ(guids->SetQuoteGUIDs(u"q-1"), S_OK);
    const std::string golden = PortalFixtureText("ULB_ClassGUIDs_typed.xml");
    EXPECT_EQ(TextOf(*WriteTree(guids, true)), golden);

    auto read = New<IULB_ClassGUIDs>();
    ReadTree(read, *ParseTree(golden));
    // Reading the fixture and writing it again gives the same text, so reading and writing match
    // for all four fields.
    EXPECT_EQ(TextOf(*WriteTree(read, true)), golden);
    // A missing element empties its text.
    ReadTree(read, *ParseTree("<Result>\r\n    <WorkspaceGUIDs>w-9</WorkspaceGUIDs>\r\n</Result>\r\n"));
    // The Quote GUIDs held "q-1" from the fixture before this read. The out-value starts as "x" so
    // that an untouched string would fail the check.
    std::u16string text = u"x";
    EXPECT_EQ(read->GetQuoteGUIDs(text), S_OK);
    EXPECT_EQ(text, u"");
    EXPECT_EQ(read->GetWorkspaceGUIDs(text), S_OK);
    // The one element present replaces its text.
    EXPECT_EQ(text, u"w-9");
}

} // namespace
} // namespace gorvik
