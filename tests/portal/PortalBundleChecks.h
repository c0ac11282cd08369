// A check of every list of a class-info bundle at once, from a table of its lists: each list's five
// operations reach that list only, an item of another record class is held but not written, indexes
// outside the list fail, a copy clears every list of the target before it adds clones, reading
// appends new records of the list's class, and the lists are written under their elements in table
// order.
#pragma once

#include "PortalTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace gorvik::test {

// One list of a bundle I: its element, its operations and a maker of a record of its class. Get
// delivers the GUID of the item through the list's record interface; `delivered` is false when the
// out-parameter came back empty.
template <class I> struct TBundleList {
    std::string Element;
    std::function<int32_t(I&)> Count;
    std::function<rtl::HRESULT(I&, int32_t, bool& delivered, std::u16string& guid)> Get;
    std::function<rtl::HRESULT(I&)> Clear;
    std::function<rtl::HRESULT(I&, rtl::IInterface*)> Add;
    std::function<rtl::HRESULT(I&, int32_t)> Delete;
    std::function<rtl::ComPtr<IPRT_Object>()> Make;
};

template <class I, class IR>
TBundleList<I> BundleList(const char* element, rtl::HRESULT (I::*count)(int32_t&),
                          rtl::HRESULT (I::*get)(int32_t, rtl::ComPtr<IR>&), rtl::HRESULT (I::*clear)(),
                          rtl::HRESULT (I::*add)(rtl::IInterface*), rtl::HRESULT (I::*remove)(int32_t),
                          rtl::ComPtr<IR> (*make)()) {
    TBundleList<I> list;
    list.Element = element;
    list.Count = [count](I& bundle) {
        int32_t value = -1;
        EXPECT_EQ((bundle.*count)(value), rtl::S_OK);
        return value;
    };
    list.Get = [get, make](I& bundle, int32_t index, bool& delivered, std::u16string& guid) {
        rtl::ComPtr<IR> record = make(); // preset, so that clearing shows
        const rtl::HRESULT code = (bundle.*get)(index, record);
        delivered = static_cast<bool>(record);
        guid.clear();
        if (record)
            record->GetGUID(guid);
        return code;
    };
    list.Clear = [clear](I& bundle) { return (bundle.*clear)(); };
    list.Add = [add](I& bundle, rtl::IInterface* item) { return (bundle.*add)(item); };
    list.Delete = [remove](I& bundle, int32_t index) { return (bundle.*remove)(index); };
    list.Make = [make] { return rtl::ComPtr<IPRT_Object>(make()); };
    return list;
}

// The table row of the bundle's list (List, Item) of records with the interface IRecord.
#define GORVIK_TEST_BUNDLE_LIST(Bundle, List, Item, Record)                                                  \
    ::gorvik::test::BundleList<Bundle>(#List, &Bundle::Get##Item##Count, &Bundle::Get##Item,                 \
                                       &Bundle::Clear##List, &Bundle::Add##Item, &Bundle::Delete##Item,     \
                                       &::gorvik::NewPortalObject<I##Record>)

namespace bundle_detail {

template <class I>
rtl::ComPtr<IPRT_Object> Added(I& bundle, const TBundleList<I>& list, const std::u16string& guid) {
    rtl::ComPtr<IPRT_Object> record = list.Make();
    record->SetGUID(guid);
    EXPECT_EQ(list.Add(bundle, record.get()), rtl::S_OK);
    return record;
}

// The GUIDs of a list's items, joined by blanks; "-" for an item without the list's interface.
template <class I> std::u16string GUIDsOf(I& bundle, const TBundleList<I>& list) {
    std::u16string guids;
    for (int32_t i = 0; i < list.Count(bundle); ++i) {
        bool delivered = false;
        std::u16string guid;
        EXPECT_EQ(list.Get(bundle, i, delivered, guid), rtl::S_OK);
        guids += (guids.empty() ? u"" : u" ") + (delivered ? guid : u"-");
    }
    return guids;
}

// The GUIDs of the items written under an element, joined by blanks.
inline std::string WrittenGUIDs(const TXMLElement& tree, const std::string& element) {
    const TXMLElement* list = tree.FindChild(element);
    if (!list)
        return "(no element)";
    std::string guids;
    for (int i = 0; i < list->ChildCount(); ++i)
        guids += (guids.empty() ? "" : " ") + list->GetChild(i)->GetChildText("GUID");
    return guids;
}

// A bundle that holds one record, with the GUID "old", in every list.
template <class I>
rtl::ComPtr<I> HoldingOneEach(const std::function<rtl::ComPtr<I>()>& create,
                              const std::vector<TBundleList<I>>& lists) {
    rtl::ComPtr<I> bundle = create();
    for (const auto& list : lists)
        Added(*bundle, list, u"old");
    return bundle;
}

} // namespace bundle_detail

template <class I>
void CheckBundleLists(const std::function<rtl::ComPtr<I>()>& create,
                      const std::vector<TBundleList<I>>& lists) {
    using namespace bundle_detail;
    const size_t n = lists.size();

    std::vector<std::string> elements{"Message", "Success"};
    for (const auto& list : lists)
        elements.push_back(list.Element);
    EXPECT_EQ(ChildNames(*WriteTree(create(), true)), elements) << "the lists in order, no ExecutionDate";

    for (size_t i = 0; i < n; ++i) {
        const TBundleList<I>& list = lists[i];
        SCOPED_TRACE(list.Element);
        const std::u16string stem = rtl::Utf8ToUtf16(list.Element);
        const std::string stem8 = list.Element;

        // Two records of the list's class and one of another class.
        rtl::ComPtr<I> bundle = create();
        const auto first = Added(*bundle, list, stem + u"-1");
        Added(*bundle, list, stem + u"-2");
        const rtl::ComPtr<IPRT_Object> foreign = lists[(i + 1) % n].Make();
        foreign->SetGUID(u"foreign");
        EXPECT_EQ(list.Add(*bundle, foreign.get()), rtl::S_OK);
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(lists[j].Count(*bundle), j == i ? 3 : 0) << "count of " << lists[j].Element;
        EXPECT_EQ(GUIDsOf(*bundle, list), stem + u"-1 " + stem + u"-2 -");

        for (int32_t index : {-1, 3}) {
            bool delivered = true;
            std::u16string guid;
            EXPECT_EQ(list.Get(*bundle, index, delivered, guid), rtl::E_UNEXPECTED) << index;
            EXPECT_FALSE(delivered) << index;
            EXPECT_EQ(list.Delete(*bundle, index), rtl::E_UNEXPECTED) << index;
        }
        EXPECT_EQ(list.Count(*bundle), 3);

        // Written: the list's own records only, under its own element.
        const auto tree = WriteTree(bundle);
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(WrittenGUIDs(*tree, lists[j].Element), j == i ? stem8 + "-1 " + stem8 + "-2" : "")
                << "written under " << lists[j].Element;

        // Copied: every list of the target cleared, then clones of everything held, the foreign one too.
        const rtl::ComPtr<I> target = HoldingOneEach(create, lists);
        ASSERT_EQ(bundle->AssignTo(target.get()), rtl::S_OK);
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(lists[j].Count(*target), j == i ? 3 : 0) << "copied into " << lists[j].Element;
        EXPECT_EQ(GUIDsOf(*target, list), stem + u"-1 " + stem + u"-2 -");
        first->SetGUID(u"changed");
        EXPECT_EQ(GUIDsOf(*target, list), stem + u"-1 " + stem + u"-2 -") << "the target holds clones";

        // Read: appended after what each list held, as new records of the list's class.
        const rtl::ComPtr<I> read = HoldingOneEach(create, lists);
        ReadTree(read, *tree);
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(GUIDsOf(*read, lists[j]), j == i ? u"old " + stem + u"-1 " + stem + u"-2" : u"old")
                << "read into " << lists[j].Element;

        // Delete and clear reach this list only.
        EXPECT_EQ(list.Delete(*read, 0), rtl::S_OK);
        EXPECT_EQ(GUIDsOf(*read, list), stem + u"-1 " + stem + u"-2");
        EXPECT_EQ(list.Clear(*read), rtl::S_OK);
        for (size_t j = 0; j < n; ++j)
            EXPECT_EQ(lists[j].Count(*read), j == i ? 0 : 1) << "after clearing, " << lists[j].Element;
    }
}

} // namespace gorvik::test
