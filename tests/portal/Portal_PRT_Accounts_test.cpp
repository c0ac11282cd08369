// The answer to creating an account, a contact and a self-service user together: three
// sub-results made with it and copied into the target's own, and its list of duplicate contacts;
// and the referral's two brief contacts.
#include "PortalTestSupport.h"

#include "portal/Portal_PRT_Accounts.h"

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::E_UNEXPECTED;
using rtl::S_OK;
using test::CountOf;
using test::PortalFixtureText;
using test::TextOf;
using test::WriteTree;

using ICreated = IResult_CreateAccountContactSSUser;

// Each test loads and unloads the portal library around itself through PortalTest.
class PRTAccountsTest : public test::PortalTest {};

ComPtr<IResult_DuplicateContact> Duplicate(const char16_t* contactGUID, const char16_t* accountName) {
    auto duplicate = NewPortalObject<IResult_DuplicateContact>();
    duplicate->SetContactGUID(contactGUID);
    duplicate->SetAccountName(accountName);
    return duplicate;
}

// EXPECT rather than ASSERT, so a failing getter still returns an empty string and the test goes
// on.
std::u16string ContactGUIDOf(const ComPtr<IResult_DuplicateContact>& duplicate) {
    std::u16string guid;
    EXPECT_EQ(duplicate->GetContactGUID(guid), S_OK);
    return guid;
}

// The contact GUIDs of the held duplicates, joined by blanks; "-" for an item that is none.
std::u16string DuplicatesOf(const ComPtr<ICreated>& created) {
    std::u16string guids;
    // CountOf is called again on each step and expects S_OK every time.
    for (int32_t i = 0; i < CountOf(created, &ICreated::GetDuplicateContactCount); ++i) {
        ComPtr<IResult_DuplicateContact> duplicate;
        EXPECT_EQ(created->GetDuplicateContact(i, duplicate), S_OK);
        // An item that is not a duplicate contact comes back null and is shown as "-"; items
        // con-0007 and an AddUpdate result give "con-0007 -".
        guids += (guids.empty() ? u"" : u" ") + (duplicate ? ContactGUIDOf(duplicate) : u"-");
    }
    return guids;
}

// The three sub-results, in element order.
std::vector<ComPtr<IResult_AddUpdate>> SubResultsOf(const ComPtr<ICreated>& created) {
    // The getters hand out the answer's held sub-results, so setting fields through these pointers
    // changes the answer itself.
    std::vector<ComPtr<IResult_AddUpdate>> results(3);
    EXPECT_EQ(created->GetResult_Account(results[0]), S_OK);
    EXPECT_EQ(created->GetResult_Contact(results[1]), S_OK);
    EXPECT_EQ(created->GetResult_SSUser(results[2]), S_OK);
    return results;
}

std::u16string GUIDOf(const ComPtr<IResult_AddUpdate>& result) {
    std::u16string guid;
    EXPECT_EQ(result->GetGUID(guid), S_OK);
    return guid;
}

// The answer of the typed golden text, filled through its interface and its sub-results'.
ComPtr<ICreated> Created() {
    auto created = NewPortalObject<IResult_CreateAccountContactSSUser>();
    created->SetMessage(u"Account and contact created");
    created->SetSuccess(1);
    // The third sub-result gets only a message, so its GUID stays empty in the golden text.
    const auto results = SubResultsOf(created);
    results[0]->SetSuccess(1);
    results[0]->SetGUID(u"acc-0001");
    results[1]->SetSuccess(1);
    results[1]->SetGUID(u"con-0001");
    results[2]->SetMessage(u"User name & e-mail already taken");
    // The duplicate is passed from a temporary that dies with this statement; the answer must keep
    // its own reference or copy, since the items are read back later.
    created->AddDuplicateContact(Duplicate(u"con-0007", u"Müller & Söhne").get());
    created->AddDuplicateContact(Duplicate(u"con-0011", u"Varga Messtechnik").get());
    return created;
}

TEST_F(PRTAccountsTest, ANewAnswerHasThreeDistinctSubResultsAndNoDuplicates) {
    auto created = NewPortalObject<IResult_CreateAccountContactSSUser>();
    const auto results = SubResultsOf(created);
    ASSERT_TRUE(results[0] && results[1] && results[2]);
    EXPECT_NE(results[0].get(), results[1].get());
    EXPECT_NE(results[1].get(), results[2].get());
    EXPECT_NE(results[0].get(), results[2].get());
    // A second call returns the same object, not a new or copied one.
    EXPECT_EQ(SubResultsOf(created)[1].get(), results[1].get()) << "the held object itself, every time";
    EXPECT_EQ(CountOf(created, &ICreated::GetDuplicateContactCount), 0);
    EXPECT_EQ(TextOf(*WriteTree(created)), PortalFixtureText("Result_CreateAccountContactSSUser_new.xml"));
}

TEST_F(PRTAccountsTest, GoldenTextBothWays) {
    const std::string golden = PortalFixtureText("Result_CreateAccountContactSSUser_typed.xml");
    EXPECT_EQ(TextOf(*WriteTree(Created(), true)), golden);

    auto read = NewPortalObject<IResult_CreateAccountContactSSUser>();
    // The sub-results are taken before reading, so the loop below can show that reading fills them
    // in place rather than replacing them.
    const auto held = SubResultsOf(read);
    test::ReadTree(read, *test::ParseTree(golden));
    const auto after = SubResultsOf(read);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(after[i].get(), held[i].get()) << "sub-result " << i << " is read in place";
    // The third GUID is empty, so the joined text ends in a blank after con-0001.
    EXPECT_EQ(GUIDOf(held[0]) + u" " + GUIDOf(held[1]) + u" " + GUIDOf(held[2]), u"acc-0001 con-0001 ");
    EXPECT_EQ(DuplicatesOf(read), u"con-0007 con-0011");
    ComPtr<IResult_DuplicateContact> first;
    read->GetDuplicateContact(0, first);
    std::u16string accountName;
    first->GetAccountName(accountName);
    EXPECT_EQ(accountName, u"Müller & Söhne");
    EXPECT_EQ(TextOf(*WriteTree(read, true)), golden);
}

TEST_F(PRTAccountsTest, CopyFillsTheTargetsSubResultsAndReplacesItsDuplicates) {
    const auto source = Created();
    auto target = NewPortalObject<IResult_CreateAccountContactSSUser>();
    // The target starts with one duplicate, "old"; after AssignTo it is gone, so copying replaces
    // the list, unlike reading, which appends.
    target->AddDuplicateContact(Duplicate(u"old", u"").get());
    const auto targetResults = SubResultsOf(target);
    ASSERT_EQ(source->AssignTo(target.get()), S_OK);

    EXPECT_EQ(GUIDOf(targetResults[0]), u"acc-0001") << "the target keeps its own sub-results";
    EXPECT_EQ(GUIDOf(targetResults[1]), u"con-0001");
    // The third sub-result is also kept as the same object, not only the first two.
    EXPECT_EQ(SubResultsOf(target)[2].get(), targetResults[2].get());
    EXPECT_EQ(DuplicatesOf(target), u"con-0007 con-0011");

    ComPtr<IResult_DuplicateContact> sourceFirst;
    source->GetDuplicateContact(0, sourceFirst);
    // Changing the source after the copy must leave the target alone, showing that duplicates and
    // sub-result fields were copied, not shared.
    sourceFirst->SetContactGUID(u"changed");
    SubResultsOf(source)[0]->SetGUID(u"changed");
    EXPECT_EQ(DuplicatesOf(target), u"con-0007 con-0011") << "the duplicates are copies";
    EXPECT_EQ(GUIDOf(targetResults[0]), u"acc-0001");
}

TEST_F(PRTAccountsTest, ReadingDuplicatesAppends) {
    const auto tree = WriteTree(Created());
    // Appends a third duplicate element holding only a ContactGUID to the written tree before
    // reading it.
    tree->FindChild("DuplicateContacts")->AddChild("item", "")->AddChild("ContactGUID", "con-0013");

    auto read = NewPortalObject<IResult_CreateAccountContactSSUser>();
    read->AddDuplicateContact(Duplicate(u"con-0001", u"").get());
    read->AddDuplicateContact(Duplicate(u"con-0002", u"").get());
    test::ReadTree(read, *tree);
    // The two preset items stay ahead of the three read ones: 2 + 3 gives 5 GUIDs.
    EXPECT_EQ(DuplicatesOf(read), u"con-0001 con-0002 con-0007 con-0011 con-0013");
}

TEST_F(PRTAccountsTest, AnItemOfAnotherClassIsHeldButNotWritten) {
    auto created = NewPortalObject<IResult_CreateAccountContactSSUser>();
    created->AddDuplicateContact(Duplicate(u"con-0007", u"").get());
    // An AddUpdate result is accepted into the duplicate list, so the count is 2, while writing
    // skips it and the element gets only one child.
    created->AddDuplicateContact(NewPortalObject<IResult_AddUpdate>().get());
    EXPECT_EQ(CountOf(created, &ICreated::GetDuplicateContactCount), 2);
    EXPECT_EQ(DuplicatesOf(created), u"con-0007 -");
    EXPECT_EQ(WriteTree(created)->FindChild("DuplicateContacts")->ChildCount(), 1);

    auto target = NewPortalObject<IResult_CreateAccountContactSSUser>();
    ASSERT_EQ(created->AssignTo(target.get()), S_OK);
    // The foreign item is cloned too, so it still shows as "-" in the target.
    EXPECT_EQ(DuplicatesOf(target), u"con-0007 -") << "a portal object is cloned whatever its class";
}

TEST_F(PRTAccountsTest, DuplicateIndexesOutsideTheListFail) {
    const auto created = Created();
    // -1 lies below zero and 2 equals the count of Created's two duplicates, so both are outside
    // the list.
    for (int32_t index : {-1, 2}) {
        // The out pointer is preset to an object, so a failing get must be seen clearing it.
        ComPtr<IResult_DuplicateContact> duplicate = Duplicate(u"preset", u"");
        EXPECT_EQ(created->GetDuplicateContact(index, duplicate), E_UNEXPECTED) << index;
        EXPECT_FALSE(duplicate) << "cleared first";
        EXPECT_EQ(created->DeleteDuplicateContact(index), E_UNEXPECTED) << index;
    }
    // The failed deletes removed nothing.
    EXPECT_EQ(DuplicatesOf(created), u"con-0007 con-0011");
    EXPECT_EQ(created->DeleteDuplicateContact(0), S_OK);
    EXPECT_EQ(DuplicatesOf(created), u"con-0011");
    EXPECT_EQ(created->ClearDuplicateContacts(), S_OK);
    EXPECT_EQ(CountOf(created, &ICreated::GetDuplicateContactCount), 0);
}

TEST_F(PRTAccountsTest, TheReferralsBriefContactsAreItsOwn) {
    auto referral = NewPortalObject<IResult_ContactReferral>();
    ComPtr<IPRT_ContactDetailsBrief> referrer, target;
    // A new referral already holds both brief contacts, as two distinct objects.
    ASSERT_EQ(referral->GetReferrer(referrer), S_OK);
    ASSERT_EQ(referral->GetTarget(target), S_OK);
    ASSERT_TRUE(referrer && target);
    EXPECT_NE(referrer.get(), target.get());
    referrer->SetEmail(u"tamsin@example.org");
    target->SetLastName(u"Okafor");
    const auto tree = WriteTree(referral);
    EXPECT_EQ(tree->FindChild("Referrer")->GetChildText("Email"), "tamsin@example.org");
    EXPECT_EQ(tree->FindChild("Target")->GetChildText("LastName"), "Okafor");

    auto copy = NewPortalObject<IResult_ContactReferral>();
    // copyTarget is taken before AssignTo; reading it afterwards shows the copy fills the held
    // brief contact in place.
    ComPtr<IPRT_ContactDetailsBrief> copyTarget;
    copy->GetTarget(copyTarget);
    ASSERT_EQ(referral->AssignTo(copy.get()), S_OK);
    std::u16string lastName;
    copyTarget->GetLastName(lastName);
    EXPECT_EQ(lastName, u"Okafor");
    // Changing the source's target after the copy does not reach the copy.
    target->SetLastName(u"changed");
    copyTarget->GetLastName(lastName);
    EXPECT_EQ(lastName, u"Okafor");
}

} // namespace
} // namespace gorvik
