// The core area's result lists and class-info bundle: records of another class held but not
// written, the bundle's three lists cleared together on a copy and appended to on reading, and
// indexes outside each list.
#include "PortalTestSupport.h"

#include "portal/Portal_PRT_Lists.h"

namespace gorvik {
namespace {

using rtl::ComPtr;
using rtl::E_UNEXPECTED;
using rtl::S_OK;
using test::CountOf;
using test::WriteTree;

using IBundle = IPRT_ClassInfo;

// An empty subclass of test::PortalTest, so these tests share the base fixture and run under their
// own suite name.
class PRTListsTest : public test::PortalTest {};

// Sets the GUID and hands back the same pointer, so a record can be made, tagged and added in one
// expression. SetGUID's result is not checked.
template <class I> ComPtr<I> WithGUID(ComPtr<I> record, const char16_t* guid) {
    record->SetGUID(guid);
    return record;
}

// The GUIDs of the items of one of the bundle's lists, joined by blanks; "-" for an item without
// the list's record interface.
template <class IR>
std::u16string GUIDsOf(const ComPtr<IBundle>& bundle, rtl::HRESULT (IBundle::*count)(int32_t&),
                       rtl::HRESULT (IBundle::*get)(int32_t, ComPtr<IR>&)) {
    std::u16string guids;
    // CountOf is called again on each pass, but the loop never changes the list, so the bound
    // stays fixed.
    for (int32_t i = 0; i < CountOf(bundle, count); ++i) {
        ComPtr<IR> record;
        EXPECT_EQ(((*bundle).*get)(i, record), S_OK);
        // An item the getter can't deliver as IR leaves record empty. It still takes its place,
        // shown as "-". A contact list holding a case therefore gives "con-1 con-2 -".
        std::u16string guid = u"-";
        if (record)
            record->GetGUID(guid);
        // A blank goes only between items, so the first item is appended bare and an empty list
        // gives "".
        guids += (guids.empty() ? u"" : u" ") + guid;
    }
    return guids;
}

std::u16string ContactsOf(const ComPtr<IBundle>& bundle) {
    // Binds the contact list's count and get members. CasesOf and CountriesOf do the same for the
    // other two lists.
    return GUIDsOf(bundle, &IBundle::GetContactCount, &IBundle::GetContact);
}
std::u16string CasesOf(const ComPtr<IBundle>& bundle) {
    return GUIDsOf(bundle, &IBundle::GetCaseCount, &IBundle::GetCase);
}
std::u16string CountriesOf(const ComPtr<IBundle>& bundle) {
    return GUIDsOf(bundle, &IBundle::GetCountryCount, &IBundle::GetCountry);
}

TEST_F(PRTListsTest, AResultListHoldsARecordOfAnotherClassButDoesNotWriteIt) {
    auto cases = NewPortalObject<IResult_GetPRT_Cases>();
    cases->AddRecord(WithGUID(NewPortalObject<IPRT_Case>(), u"cas-0001").get());
    // A country goes into a list of cases. AddRecord accepts it, and the count below shows both
    // items are held.
    cases->AddRecord(WithGUID(NewPortalObject<IPRT_Country>(), u"cty-0043").get());
    EXPECT_EQ(CountOf(cases, &IResult_GetPRT_Cases::GetRecordCount), 2);
    ComPtr<IPRT_Case> record;
    // Index 1 is the country. GetRecord still returns S_OK but delivers an empty pointer, because
    // the item has no IPRT_Case interface.
    EXPECT_EQ(cases->GetRecord(1, record), S_OK);
    EXPECT_FALSE(record);
    // Only the case is written under Records; the held country leaves no element.
    EXPECT_EQ(WriteTree(cases)->FindChild("Records")->ChildCount(), 1);

    auto target = NewPortalObject<IResult_GetPRT_Cases>();
    ASSERT_EQ(cases->AssignTo(target.get()), S_OK);
    // The copy carries both items, the country included. So AssignTo keeps what writing drops.
    EXPECT_EQ(CountOf(target, &IResult_GetPRT_Cases::GetRecordCount), 2);
}

TEST_F(PRTListsTest, ACopyClearsAllThreeListsOfTheTarget) {
    auto bundle = NewPortalObject<IPRT_ClassInfo>();
    bundle->AddContact(WithGUID(NewPortalObject<IPRT_Contact>(), u"con-1").get());
    bundle->AddContact(WithGUID(NewPortalObject<IPRT_Contact>(), u"con-2").get());
    bundle->AddContact(WithGUID(NewPortalObject<IPRT_Case>(), u"cas-9").get()); // held, not written, cloned

    auto target = NewPortalObject<IPRT_ClassInfo>();
    // The target starts with three countries. The copy must remove them, though the source's
    // country list is empty.
    for (const char16_t* guid : {u"cty-1", u"cty-2", u"cty-3"})
        target->AddCountry(WithGUID(NewPortalObject<IPRT_Country>(), guid).get());
    ASSERT_EQ(bundle->AssignTo(target.get()), S_OK);
    // The contacts are copied in order. The case among them has no IPRT_Contact and shows as "-".
    EXPECT_EQ(ContactsOf(target), u"con-1 con-2 -");
    // Cases and countries are cleared even though the source has none to put in their place.
    EXPECT_EQ(CasesOf(target), u"");
    EXPECT_EQ(CountriesOf(target), u"");

    ComPtr<IPRT_Contact> first;
    bundle->GetContact(0, first);
    // Renaming the source's first contact after the copy leaves the target's first entry at con-1.
    // So AssignTo gave the target objects of its own.
    first->SetGUID(u"changed");
    EXPECT_EQ(ContactsOf(target), u"con-1 con-2 -") << "the target holds copies";
    // Writing the source gives two contacts: the case held in its contact list is left out.
    EXPECT_EQ(WriteTree(bundle)->FindChild("Contacts")->ChildCount(), 2);
}

TEST_F(PRTListsTest, ReadingABundleAppendsToEachList) {
    auto source = NewPortalObject<IPRT_ClassInfo>();
    source->AddContact(WithGUID(NewPortalObject<IPRT_Contact>(), u"con-1").get());
    source->AddCase(WithGUID(NewPortalObject<IPRT_Case>(), u"cas-1").get());
    source->AddCase(WithGUID(NewPortalObject<IPRT_Case>(), u"cas-2").get());
    source->AddCountry(WithGUID(NewPortalObject<IPRT_Country>(), u"cty-1").get());
    // Written once and reused as the input for reading below.
    const auto tree = WriteTree(source);

    auto read = NewPortalObject<IPRT_ClassInfo>();
    // The reader starts with cas-0, which stays in front. Reading appends, so the cases become
    // cas-0 cas-1 cas-2.
    read->AddCase(WithGUID(NewPortalObject<IPRT_Case>(), u"cas-0").get());
    test::ReadTree(read, *tree);
    EXPECT_EQ(ContactsOf(read), u"con-1");
    EXPECT_EQ(CasesOf(read), u"cas-0 cas-1 cas-2");
    EXPECT_EQ(CountriesOf(read), u"cty-1");
}

// The count, get and delete operations of one of the bundle's lists, to check its indexes.
struct TBundleList {
    // Label for SCOPED_TRACE, so a failure names the list it came from.
    const char* Name;
    // Fills an empty bundle with exactly two items, so the valid indexes are 0 and 1.
    std::function<void(const ComPtr<IBundle>&)> AddTwo;
    // Returns the getter's status and sets delivered to whether a record came back non-empty.
    std::function<rtl::HRESULT(const ComPtr<IBundle>&, int32_t, bool& delivered)> Get;
    rtl::HRESULT (IBundle::*Delete)(int32_t);
    rtl::HRESULT (IBundle::*Count)(int32_t&);
};

// Wraps a typed getter so that the three table rows share one signature. make supplies the
// non-empty preset record.
template <class IR>
std::function<rtl::HRESULT(const ComPtr<IBundle>&, int32_t, bool&)>
Getter(rtl::HRESULT (IBundle::*get)(int32_t, ComPtr<IR>&), ComPtr<IR> (*make)()) {
    return [get, make](const ComPtr<IBundle>& bundle, int32_t index, bool& delivered) {
        ComPtr<IR> record = make(); // preset, so that clearing shows
        const rtl::HRESULT code = ((*bundle).*get)(index, record);
        // delivered is false only if the getter left record empty, which for a preset record means
        // the getter cleared it.
        delivered = static_cast<bool>(record);
        return code;
    };
}

TEST_F(PRTListsTest, IndexesOutsideEachListFailAndKeepTheItems) {
    const TBundleList lists[] = {
        {"Contacts",
         [](const ComPtr<IBundle>& b) {
             b->AddContact(NewPortalObject<IPRT_Contact>().get());
             b->AddContact(NewPortalObject<IPRT_Contact>().get());
         },
         Getter(&IBundle::GetContact, &NewPortalObject<IPRT_Contact>), &IBundle::DeleteContact,
         &IBundle::GetContactCount},
        {"Cases",
         [](const ComPtr<IBundle>& b) {
             b->AddCase(NewPortalObject<IPRT_Case>().get());
             b->AddCase(NewPortalObject<IPRT_Case>().get());
         },
         Getter(&IBundle::GetCase, &NewPortalObject<IPRT_Case>), &IBundle::DeleteCase, &IBundle::GetCaseCount},
        {"Countries",
         [](const ComPtr<IBundle>& b) {
             b->AddCountry(NewPortalObject<IPRT_Country>().get());
             b->AddCountry(NewPortalObject<IPRT_Country>().get());
         },
         Getter(&IBundle::GetCountry, &NewPortalObject<IPRT_Country>), &IBundle::DeleteCountry,
         &IBundle::GetCountryCount},
    };
    for (const TBundleList& list : lists) {
        SCOPED_TRACE(list.Name);
        auto bundle = NewPortalObject<IPRT_ClassInfo>();
        list.AddTwo(bundle);
        // -1 lies below the list and 2 is one past the last index of two items, so both ends of
        // the range are tried.
        for (int32_t index : {-1, 2}) {
            // Starts true, so the check after the call can pass only if Get clears the preset
            // record.
            bool delivered = true;
            EXPECT_EQ(list.Get(bundle, index, delivered), E_UNEXPECTED) << index;
            EXPECT_FALSE(delivered) << index;
            // Deleting at the same bad index fails as well.
            EXPECT_EQ(((*bundle).*list.Delete)(index), E_UNEXPECTED) << index;
        }
        // Both items survive the four failed calls.
        EXPECT_EQ(CountOf(bundle, list.Count), 2);
        // Starts false, so the check after the call can pass only if Get delivers a record.
        bool delivered = false;
        EXPECT_EQ(list.Get(bundle, 1, delivered), S_OK);
        EXPECT_TRUE(delivered);
        // Deleting the valid last index 1 succeeds and takes the count from 2 to 1.
        EXPECT_EQ(((*bundle).*list.Delete)(1), S_OK);
        EXPECT_EQ(CountOf(bundle, list.Count), 1);
    }
}

} // namespace
} // namespace gorvik
