/*
 * Builds the three kinds of notification as counted interface pointers and hands out their
 * payloads through GetData. The data-carrying kinds return either the raw chains data or an extra
 * reference to their device link.
 */
#include "devices/Manage_Notifications.h"

namespace gorvik {

rtl::ComPtr<INexusNotification> TNexusNotification::Create(int32_t code) {
    return rtl::ComPtr<INexusNotification>(rtl::MakeCounted<TNexusNotification>(code));
}

rtl::ComPtr<INexusNotification> TNexusNotificationWithObject::Create(int32_t code, TNexusPortChainsData* data) {
    return rtl::ComPtr<INexusNotification>(rtl::MakeCounted<TNexusNotificationWithObject>(code, data));
}

rtl::ComPtr<INexusNotification> TNexusNotificationWithObject::Create(int32_t code,
                                                                     std::shared_ptr<TNexusPortChainsData> data) {
    // The object is wrapped in a ComPtr before SharedData is set, so it is already owned when it
    // takes its share, and that share keeps the data alive as long as the notification lives.
    auto* notification = new TNexusNotificationWithObject(code, data.get());
    rtl::ComPtr<INexusNotification> result(notification);
    notification->SharedData = std::move(data);
    return result;
}

// Returns the stored pointer as it is and takes no reference, or E_POINTER when the out parameter
// is null.
rtl::HRESULT TNexusNotificationWithObject::GetData(void** data) noexcept {
    if (!data)
        return rtl::E_POINTER;
    *data = Data;
    return rtl::S_OK;
}

rtl::ComPtr<INexusNotification> TNexusNotificationWithInterface::Create(int32_t code, IDeviceLink* link) {
    return rtl::ComPtr<INexusNotification>(rtl::MakeCounted<TNexusNotificationWithInterface>(code, link));
}

rtl::HRESULT TNexusNotificationWithInterface::GetData(void** data) noexcept {
    if (!data)
        return rtl::E_POINTER;
    *data = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<rtl::IInterface> link(Link.get());
        *data = link.detach();
    });
}

} // namespace gorvik
