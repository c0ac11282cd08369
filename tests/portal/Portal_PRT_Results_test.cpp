// The general answers' plain lists: items of another class held but not written, and the object
// list that writes records whole but reads them back as base records.
#include "PortalTestSupport.h"

#include "portal/Portal_PRT_Accounts.h"
#include "portal/Portal_PRT_Sessions.h"

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::S_OK;
using test::CountOf;
using test::WriteTree;

// An empty subclass of test::PortalTest, giving these tests their own suite name under the shared
// fixture.
class PRTResultsTest : public test::PortalTest {};

TEST_F(PRTResultsTest, AddUpdateListHoldsAnyItemButWritesOnlyAnswers) {
    auto list = NewPortalObject<IResult_AddUpdateList>();
    auto answer = NewPortalObject<IResult_AddUpdate>();
    answer->SetGUID(u"acc-0001");
    auto session = NewPortalObject<IPRT_Session>();
    session->SetSessionName(u"bench 3");
    list->AddRecord(answer.get());
    // A session is no IResult_AddUpdate, yet AddRecord takes it and the count below includes it.
    list->AddRecord(session.get());

    EXPECT_EQ(CountOf(list, &IResult_AddUpdateList::GetRecordCount), 2);
    // Preset to the answer, so an empty result afterwards proves GetRecord cleared the pointer for
    // the session at index 1.
    ComPtr<IResult_AddUpdate> second = answer;
    EXPECT_EQ(list->GetRecord(1, second), S_OK);
    EXPECT_FALSE(second);
    const auto tree = WriteTree(list);
    const TXMLElement* written = tree->FindChild("Records");
    // Only the answer is written, so there is one child, and its GUID text is the answer's.
    ASSERT_EQ(written->ChildCount(), 1);
    EXPECT_EQ(written->GetChild(0)->GetChildText("GUID"), "acc-0001");

    auto target = NewPortalObject<IResult_AddUpdateList>();
    ASSERT_EQ(list->AssignTo(target.get()), S_OK);
    EXPECT_EQ(CountOf(target, &IResult_AddUpdateList::GetRecordCount), 2) << "the session is copied too";
}

TEST_F(PRTResultsTest, ObjectListWritesRecordsWholeAndReadsThemAsBaseRecords) {
    auto contact = NewPortalObject<IPRT_Contact>();
    contact->SetGUID(u"con-0017");
    contact->SetOwnerGUID(u"usr-0002");
    contact->SetLastModifiedDate(rtl::EncodeDateTime(2009, 3, 14, 9, 26, 53, 589));
    contact->SetFirstName(u"Ilse");
    auto list = NewPortalObject<IResult_ObjectList>();
    list->AddRecord(contact.get());
    list->AddRecord(NewPortalObject<IResult_AddUpdate>().get()); // no record: not written

    const auto tree = WriteTree(list);
    const TXMLElement* objects = tree->FindChild("Objects");
    ASSERT_EQ(objects->ChildCount(), 1);
    EXPECT_EQ(objects->GetChild(0)->GetChildText("FirstName"), "Ilse") << "written with its own fields";

    // A fresh list, so the one record found after reading comes from the tree alone.
    auto read = NewPortalObject<IResult_ObjectList>();
    test::ReadTree(read, *tree);
    ASSERT_EQ(CountOf(read, &IResult_ObjectList::GetRecordCount), 1);
    ComPtr<IPRT_Object> record;
    ASSERT_EQ(read->GetRecord(0, record), S_OK);
    ASSERT_TRUE(record);
    // The record read back is a plain TPRT_Object. Together with the failed As<IPRT_Contact>, this
    // shows the contact's class is not rebuilt.
    EXPECT_EQ(PortalSelf(record.get())->ClassType(), &TPRT_Object::ClassInfo);
    EXPECT_FALSE(record.As<IPRT_Contact>());
    std::u16string guid, owner;
    rtl::TDateTime modified = 0;
    record->GetGUID(guid);
    record->GetOwnerGUID(owner);
    record->GetLastModifiedDate(modified);
    // The base fields (GUID, owner, modified date) survive the round trip unchanged.
    EXPECT_EQ(guid, u"con-0017");
    EXPECT_EQ(owner, u"usr-0002");
    EXPECT_EQ(modified, rtl::EncodeDateTime(2009, 3, 14, 9, 26, 53, 589));
    // Writing the base record again gives an Objects item without FirstName.
    const auto rewritten = WriteTree(read);
    EXPECT_EQ(rewritten->FindChild("Objects")->GetChild(0)->FindChild("FirstName"), nullptr)
        << "the contact's own fields are gone";
}

} // namespace
} // namespace gorvik
