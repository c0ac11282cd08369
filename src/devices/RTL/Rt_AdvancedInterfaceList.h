// The interface list of the process flows and project links: a plain list, or one kept in the
// order of a compare function that ignores, accepts or refuses items comparing equal to one in it.
#pragma once

#include "rtl/Classes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace gorvik {

// (existing item, new item): below 0 when the existing item goes before the new one.
using TInterfaceCompare = std::function<int32_t(rtl::IInterface* existing, rtl::IInterface* item)>;

class TAdvancedInterfaceList : public rtl::TInterfaceList {
public:
    // A plain list: Add appends without any check.
    TAdvancedInterfaceList() = default;
    // An ordered list; duplicates says what Add does with an item equal to one in the list.
    TAdvancedInterfaceList(TInterfaceCompare compare, rtl::TDuplicates duplicates, int initialCapacity = 0);

    static std::unique_ptr<TAdvancedInterfaceList> Create() { return std::make_unique<TAdvancedInterfaceList>(); }
    static std::unique_ptr<TAdvancedInterfaceList> CreateSorted(TInterfaceCompare compare, rtl::TDuplicates duplicates,
                                                                int initialCapacity) {
        return std::make_unique<TAdvancedInterfaceList>(std::move(compare), duplicates, initialCapacity);
    }

    // nil is not added (-1). Without compare function the item is appended; with one it is inserted
    // at its place, unless an equal item exists and duplicates are ignored (that item's position
    // comes back) or refused (rtl::EListError "Attempt to add duplicate value").
    int Add(const rtl::ComPtr<rtl::IInterface>& item) override;
    // Binary search by the compare function; false without one. position: where the item goes;
    // with duplicates accepted the first position whose item does not compare below it.
    bool Find(rtl::IInterface* item, int& position) const;
    // The compare function's result; 0 without one.
    int32_t Compare(rtl::IInterface* existing, rtl::IInterface* item) const;

    rtl::TDuplicates Duplicates = rtl::TDuplicates::dupIgnore;
    TInterfaceCompare CompareFunction;
};

} // namespace gorvik
