/*
 * Checks where TAdvancedInterfaceList places interface items. A sorted list is built from a
 * comparison function and a duplicates mode; the tests add IKeyed items, compare them by key
 * through ByKey and read the order back as tags with Tags. Under dupAccept an equal key goes in
 * front of its equals, under dupIgnore Add answers the existing position, and under dupError the
 * item is refused with EListError. A list built without arguments appends anything, nil never goes
 * in, and Find gives either the match or the insertion point.
 */
#include "devices/RTL/Rt_AdvancedInterfaceList.h"

#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gorvik;
using rtl::ComPtr;
using rtl::TDuplicates;

namespace {

// An item with a sort key and a tag that tells equal items apart.
struct IKeyed : rtl::IInterface {
    // The interface ID is derived from the name, so TKeyed's items can be reached with As<IKeyed>.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IKeyedTestItem");
    using Parent = rtl::IInterface;
    virtual int32_t Key() = 0;
    virtual std::string Tag() = 0;
};

class TKeyed : public rtl::Implements<rtl::TInterfacedObject, IKeyed> {
public:
    static ComPtr<rtl::IInterface> Create(int32_t key, std::string tag) {
        return ComPtr<IKeyed>(rtl::MakeCounted<TKeyed>(key, std::move(tag)));
    }
    int32_t Key() override { return FKey; }
    std::string Tag() override { return FTag; }

protected:
    TKeyed(int32_t key, std::string tag) : FKey(key), FTag(std::move(tag)) {}

private:
    int32_t FKey;
    std::string FTag;
};

// Returns the key difference, existing item first: an existing key 3 against a new 1 gives 2, so
// the new item goes before it, and 0 marks equal items.
int32_t ByKey(rtl::IInterface* existing, rtl::IInterface* item) {
    return ComPtr<rtl::IInterface>(existing).As<IKeyed>()->Key() - ComPtr<rtl::IInterface>(item).As<IKeyed>()->Key();
}

std::vector<std::string> Tags(const TAdvancedInterfaceList& list) {
    std::vector<std::string> tags;
    for (int i = 0; i < list.GetCount(); ++i)
        tags.push_back(list.Get(i).As<IKeyed>()->Tag());
    return tags;
}

// Trace: 3a goes to 0; 1a goes to 0 and moves 3a to 1; 3b, equal to 3a, goes to 1 in front of it;
// 2a goes to 1; 3c goes to 2, in front of 3b and 3a.
TEST(AdvancedInterfaceListTest, AcceptModePutsANewEqualItemInFrontOfTheEqualOnes) {
    TAdvancedInterfaceList list(ByKey, TDuplicates::dupAccept);
    EXPECT_EQ(list.Add(TKeyed::Create(3, "3a")), 0);
    EXPECT_EQ(list.Add(TKeyed::Create(1, "1a")), 0);
    EXPECT_EQ(list.Add(TKeyed::Create(3, "3b")), 1);
    EXPECT_EQ(list.Add(TKeyed::Create(2, "2a")), 1);
    EXPECT_EQ(list.Add(TKeyed::Create(3, "3c")), 2);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"1a", "2a", "3c", "3b", "3a"}));
}

// 5b is not added; Add answers 1, where 5a already stands.
TEST(AdvancedInterfaceListTest, IgnoreModeAnswersThePositionOfTheEqualItem) {
    auto list = TAdvancedInterfaceList::CreateSorted(ByKey, TDuplicates::dupIgnore, 8);
    list->Add(TKeyed::Create(5, "5a"));
    list->Add(TKeyed::Create(1, "1a"));
    EXPECT_EQ(list->Add(TKeyed::Create(5, "5b")), 1);
    EXPECT_EQ(Tags(*list), (std::vector<std::string>{"1a", "5a"}));
}

TEST(AdvancedInterfaceListTest, ErrorModeRefusesAnEqualItem) {
    TAdvancedInterfaceList list(ByKey, TDuplicates::dupError);
    list.Add(TKeyed::Create(5, "5a"));
    try {
        list.Add(TKeyed::Create(5, "5b"));
        FAIL() << "an equal item was added";
    } catch (const rtl::EListError& error) {
        EXPECT_STREQ(error.what(), "Attempt to add duplicate value");
    }
    EXPECT_EQ(list.GetCount(), 1);
}

// Without a comparison function, Find reports no match even for an item in the list, and Compare
// still gives 0 for an item against itself.
TEST(AdvancedInterfaceListTest, APlainListAppendsWithoutChecks) {
    TAdvancedInterfaceList list;
    ComPtr<rtl::IInterface> item = TKeyed::Create(5, "5a");
    EXPECT_EQ(list.Add(item), 0);
    EXPECT_EQ(list.Add(item), 1);
    EXPECT_EQ(list.Add(TKeyed::Create(1, "1a")), 2);
    EXPECT_EQ(Tags(list), (std::vector<std::string>{"5a", "5a", "1a"}));
    int position = -1;
    EXPECT_FALSE(list.Find(item.get(), position));
    EXPECT_EQ(list.Compare(item.get(), item.get()), 0);
}

TEST(AdvancedInterfaceListTest, NilIsNeverAdded) {
    for (TDuplicates mode : {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
        TAdvancedInterfaceList sorted(ByKey, mode);
        EXPECT_EQ(sorted.Add(nullptr), -1);
        EXPECT_EQ(sorted.GetCount(), 0);
    }
    TAdvancedInterfaceList plain;
    EXPECT_EQ(plain.Add(nullptr), -1);
}

// Find answers true with the match's position, or false with where the item would go: 25 falls
// between 20 and 30 at 2, and 99 goes past the end at the count, 3.
TEST(AdvancedInterfaceListTest, FindGivesWhereAnItemGoes) {
    TAdvancedInterfaceList list(ByKey, TDuplicates::dupIgnore);
    for (int32_t key : {10, 20, 30})
        list.Add(TKeyed::Create(key, ""));
    int position = -1;
    EXPECT_FALSE(list.Find(TKeyed::Create(25, "").get(), position));
    EXPECT_EQ(position, 2);
    EXPECT_TRUE(list.Find(TKeyed::Create(10, "").get(), position));
    EXPECT_EQ(position, 0);
    EXPECT_FALSE(list.Find(TKeyed::Create(99, "").get(), position));
    EXPECT_EQ(position, 3);
}

} // namespace
