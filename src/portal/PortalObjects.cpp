#include "portal/PortalObjects.h"

#include "portal/Portal_DLS_Lists.h"
#include "portal/Portal_FIN.h"
#include "portal/Portal_PRJ_Lists.h"
#include "portal/Portal_PRT_Lists.h"
#include "portal/Portal_PRT_SelfService.h"

// Component library and board production areas.
#include "portal/Portal_EPM.h"
#include "portal/Portal_ULB.h"

namespace gorvik {

void TPortalRecordList::CheckIndex(int32_t index) const {
    if (index < 0 || index >= Count())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
}

void TPortalRecordList::Clear() {
    // Released outside the list, so a record whose release reaches back here sees a consistent list.
    std::vector<rtl::ComPtr<rtl::IInterface>> released;
    released.swap(FItems);
}

void TPortalRecordList::Delete(int32_t index) {
    CheckIndex(index);
    const rtl::ComPtr<rtl::IInterface> released = std::move(FItems[static_cast<size_t>(index)]);
    FItems.erase(FItems.begin() + index);
}

rtl::ComPtr<IPortalObject> CreatePortalObjectOf(TSerializableClass portalClass) {
    TSerializable* object = portalClass->Create();
    rtl::ComPtr<IPortalObject> portalObject;
    if (!rtl::Supports<IPortalObject>(object, portalObject)) {
        delete object;
        throw EPortalOperationFailed(std::string(portalClass->ClassName) + " is not a portal class");
    }
    return portalObject;
}

TSerializable* PortalSelf(IPortalObject* object) {
    if (!object)
        return nullptr;
    TSerializable* self = nullptr;
    CheckPortal(object->GetSelf(self));
    return self;
}

void RegisterPortalClasses(std::initializer_list<TSerializableClass> classes) {
    for (TSerializableClass portalClass : classes)
        RegisterSerializableClass(portalClass->ClassName + 1, portalClass);
}

void InitializePortalObjects() {
    RegisterFINClasses();
    RegisterPRTSessionClasses();
    RegisterPRTAccountClasses();
    RegisterPRTResultClasses();
    RegisterPRTCaseClasses();
    RegisterPRTListClasses();
    RegisterPRTSelfServiceClasses();

    // Projects and training videos.
    RegisterPRJRecordClasses();
    RegisterPRJListClasses();
    RegisterDLSPresentationClasses();
    RegisterDLSTopicClasses();
    RegisterDLSListClasses();
    // Component library and board production areas.
    RegisterULBClasses();
    RegisterEPMClasses();
}

void FinalizePortalObjects() {}

} // namespace gorvik
