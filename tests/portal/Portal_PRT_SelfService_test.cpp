// The self-service user and the contact it holds: made with the user, handed out itself, copied
// into the target's own contact, read in place, and written between the flags and the rights text.
#include "PortalTestSupport.h"

#include "portal/Portal_PRT_SelfService.h"

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::S_OK;
using test::PortalFixtureText;
using test::TextOf;
using test::WriteTree;

// An empty subclass of test::PortalTest, giving these tests their own suite name under the shared
// fixture.
class PRTSelfServiceTest : public test::PortalTest {};

// A failed GetContact fails the current test through EXPECT_EQ rather than returning an error. The
// pointer handed back may then be empty.
ComPtr<IPRT_Contact> ContactOf(const ComPtr<IPRT_SelfServiceUser>& user) {
    ComPtr<IPRT_Contact> contact;
    EXPECT_EQ(user->GetContact(contact), S_OK);
    return contact;
}

// Like ContactOf, any failure of the getter is reported as a test failure and the name stays as it
// was.
std::u16string FirstNameOf(const ComPtr<IPRT_Contact>& contact) {
    std::u16string name;
    EXPECT_EQ(contact->GetFirstName(name), S_OK);
    return name;
}

// The user of the typed golden text, filled through its interface and its contact's.
ComPtr<IPRT_SelfServiceUser> IlseVarga() {
    auto user = NewPortalObject<IPRT_SelfServiceUser>();
    // The user's own fields are set first, then those of the contact it holds. The result is
    // compared with the typed fixture text.
    user->SetLastModifiedDate(rtl::EncodeDateTime(2009, 3, 14, 9, 26, 53, 589));
    user->SetGUID(u"ssu-0042");
    user->SetSelfServiceUserName(u"ivarga");
    user->SetContactGUID(u"con-0017");
    user->SetEmail(u"ilse.varga@example.org");
    user->SetFirstName(u"Ilse");
    user->SetLanguageLocaleKey(u"de");
    user->SetLastName(u"Varga");
    user->SetLocaleSidKey(u"de_AT");
    user->SetTimeZoneSidKey(u"Europe/Vienna");
    user->SetUsername(u"ilse.varga@example.org");
    user->SetLastLoginDate(rtl::EncodeDateTime(2010, 11, 2, 17, 5, 0, 0));
    user->SetIsActive(1);
    user->SetUserRightsString(u"Downloads=RW;Cases=R & W");

    // This is the contact the user holds, so these setters fill the user's own contact. Its GUID
    // and names are set apart from the user's ContactGUID and name fields, so each side can be
    // told apart.
    const ComPtr<IPRT_Contact> contact = ContactOf(user);
    contact->SetGUID(u"con-0099");
    contact->SetContactName(u"Ilse Varga");
    contact->SetAccountGUID(u"acc-0003");
    contact->SetUserGUID(u"ssu-0042");
    contact->SetActive(1);
    contact->SetFirstName(u"Ilse");
    contact->SetLastName(u"Varga");
    contact->SetSalutation(u"Frau");
    contact->SetEmail(u"ilse.varga@example.org");
    contact->SetEmailSalutationGE(u"Sehr geehrte Frau Varga");
    contact->SetPhone(u"+43 316 555 0142");
    contact->SetHardwareTester(1);
    contact->SetMailingStreet(u"Grieskai 12");
    contact->SetMailingCity(u"Graz");
    contact->SetMailingState(u"Steiermark");
    contact->SetMailingPostalCode(u"8020");
    contact->SetMailingCountry(u"Österreich");
    return user;
}

TEST_F(PRTSelfServiceTest, ANewUserHasAnEmptyContactAndWritesNoZeroDates) {
    auto user = NewPortalObject<IPRT_SelfServiceUser>();
    const ComPtr<IPRT_Contact> contact = ContactOf(user);
    // A new user already holds a contact, and its first name is empty.
    ASSERT_TRUE(contact);
    EXPECT_EQ(FirstNameOf(contact), u"");
    // The whole written text of a new user must match the fixture.
    EXPECT_EQ(TextOf(*WriteTree(user)), PortalFixtureText("PRT_SelfServiceUser_new.xml"));
}

TEST_F(PRTSelfServiceTest, GoldenTextBothWays) {
    const std::string golden = PortalFixtureText("PRT_SelfServiceUser_typed.xml");
    // The second argument true is used for every write compared with the typed fixture.
    EXPECT_EQ(TextOf(*WriteTree(IlseVarga(), true)), golden);

    auto read = NewPortalObject<IPRT_SelfServiceUser>();
    // Taken before reading, so the pointer comparison after it can show that reading filled this
    // object instead of replacing it.
    const ComPtr<IPRT_Contact> held = ContactOf(read);
    test::ReadTree(read, *test::ParseTree(golden));
    EXPECT_EQ(ContactOf(read).get(), held.get()) << "the contact is read in place";
    std::u16string country, username, selfServiceName;
    held->GetMailingCountry(country);
    read->GetUsername(username);
    read->GetSelfServiceUserName(selfServiceName);
    EXPECT_EQ(country, u"Österreich");
    EXPECT_EQ(username, u"ilse.varga@example.org");
    EXPECT_EQ(selfServiceName, u"ivarga");
    // Preset to 9, so the expected 0 and 1 must come from the getters.
    uint8_t superUser = 9, active = 9;
    read->GetSuperUser(superUser);
    read->GetIsActive(active);
    EXPECT_EQ(superUser, 0);
    EXPECT_EQ(active, 1);
    // Writing what was read reproduces the golden text exactly.
    EXPECT_EQ(TextOf(*WriteTree(read, true)), golden);
}

TEST_F(PRTSelfServiceTest, TheContactIsHandedOutItself) {
    auto user = NewPortalObject<IPRT_SelfServiceUser>();
    const ComPtr<IPRT_Contact> first = ContactOf(user);
    // A second call returns the very same object, not a copy.
    EXPECT_EQ(ContactOf(user).get(), first.get());
    first->SetFirstName(u"Tamsin");
    EXPECT_EQ(WriteTree(user)->FindChild("Contact")->GetChildText("FirstName"), "Tamsin");
    EXPECT_EQ(WriteTree(user)->GetChildText("FirstName"), "") << "the user's own FirstName is independent";

    // Dropping the test's reference to the user still leaves the contact reachable through first.
    user.reset();
    EXPECT_EQ(FirstNameOf(first), u"Tamsin") << "a held contact outlives its user";
}

TEST_F(PRTSelfServiceTest, CopyFillsTheTargetsOwnContact) {
    const auto source = IlseVarga();
    auto target = NewPortalObject<IPRT_SelfServiceUser>();
    // Taken before the copy, so its identity can be compared afterwards.
    const ComPtr<IPRT_Contact> targetContact = ContactOf(target);
    ASSERT_EQ(source->AssignTo(target.get()), S_OK);
    // The copy keeps the target's own contact object and does not take the source's. It fills that
    // object instead.
    EXPECT_EQ(ContactOf(target).get(), targetContact.get());
    EXPECT_NE(targetContact.get(), ContactOf(source).get());
    EXPECT_EQ(FirstNameOf(targetContact), u"Ilse");

    // Changing the source's contact after the copy does not reach the target, so the fields were
    // copied, not shared.
    ContactOf(source)->SetFirstName(u"changed");
    EXPECT_EQ(FirstNameOf(targetContact), u"Ilse");
    // The target now writes the same typed text as the source.
    EXPECT_EQ(TextOf(*WriteTree(target, true)), PortalFixtureText("PRT_SelfServiceUser_typed.xml"));

    ComPtr<IPortalObject> clone;
    ASSERT_EQ(target->Clone(clone), S_OK);
    // Clone hands back an IPortalObject. As gives the typed interface, or an empty pointer if the
    // clone lacks it.
    const ComPtr<IPRT_SelfServiceUser> cloned = clone.As<IPRT_SelfServiceUser>();
    ASSERT_TRUE(cloned);
    EXPECT_NE(ContactOf(cloned).get(), targetContact.get()) << "a clone has a contact of its own";
    EXPECT_EQ(FirstNameOf(ContactOf(cloned)), u"Ilse");
}

} // namespace
} // namespace gorvik
