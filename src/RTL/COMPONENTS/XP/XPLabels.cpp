#include "RTL/COMPONENTS/XP/XPLabels.h"

namespace gorvik {

TXPNavigateHook& XPNavigateHook() {
    static TXPNavigateHook hook = nullptr;
    return hook;
}

TXPNavigateHook& XPNavigateInNewWindowHook() {
    static TXPNavigateHook hook = nullptr;
    return hook;
}

} // namespace gorvik
