/*
 * Implements the ordered interface list. Add finds where an item goes by a binary search in Find,
 * which compares through Compare and so through CompareFunction, and then inserts the item there
 * while the list is locked. Without a compare function, Add falls back to the base list's append
 * and Find reports no match. The Duplicates setting decides both where Find stops on an equal item
 * and what Add does with one.
 */
#include "devices/RTL/Rt_AdvancedInterfaceList.h"

#include "rtl/SysUtils.h"

namespace gorvik {

TAdvancedInterfaceList::TAdvancedInterfaceList(TInterfaceCompare compare, rtl::TDuplicates duplicates,
                                               int initialCapacity)
    : Duplicates(duplicates), CompareFunction(std::move(compare)) {
    SetCapacity(initialCapacity);
}

int32_t TAdvancedInterfaceList::Compare(rtl::IInterface* existing, rtl::IInterface* item) const {
    return CompareFunction ? CompareFunction(existing, item) : 0;
}

bool TAdvancedInterfaceList::Find(rtl::IInterface* item, int& position) const {
    position = 0;
    if (!CompareFunction)
        return false;
    bool found = false;
    int low = 0;
    int high = GetCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const int32_t c = Compare(Get(middle).get(), item);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            // Worked example: in [B,B,B], searching B with dupIgnore stops at middle 1, because
            // low becomes 1 while high is 0. With dupAccept the loop goes on to index 0 and
            // returns 0.
            if (c == 0) {
                found = true;
                // Outside accept mode the first equal item met is the answer.
                if (Duplicates != rtl::TDuplicates::dupAccept)
                    low = middle;
            }
        }
    }
    position = low;
    return found;
}

int TAdvancedInterfaceList::Add(const rtl::ComPtr<rtl::IInterface>& item) {
    if (!item)
        return -1;
    if (!CompareFunction)
        return TInterfaceList::Add(item);
    // The guard's destructor unlocks on every way out, including the early return for an ignored
    // duplicate and the EListError throw.
    Lock();
    struct TUnlock {
        const TAdvancedInterfaceList& List;
        ~TUnlock() { List.Unlock(); }
    } unlock{*this};
    int position = 0;
    if (Find(item.get(), position)) {
        if (Duplicates == rtl::TDuplicates::dupIgnore)
            return position;
        if (Duplicates == rtl::TDuplicates::dupError)
            throw rtl::EListError("Attempt to add duplicate value");
    }
    // With dupAccept, position is the first equal item, so a new equal item lands before the
    // existing ones.
    Insert(position, item);
    return position;
}

} // namespace gorvik
