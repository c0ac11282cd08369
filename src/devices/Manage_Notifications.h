// The workspace's notification objects: a plain coded notification, one that carries the chains
// data of a port (code 6) and one that carries a device link (codes 8 and 10).
#pragma once

#include "RTL/RT_Notifications.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <memory>

namespace gorvik {

// What a chains-changed notification carries: the port and its changed channels. The workspace
// shares it with the notification, so a receiver that handles the notification later still reads
// it; receivers never keep the data object apart from its notification.
class TNexusPortChainsData {
public:
    TNexusPortChainsData(INexusPort* port, TChannelSet channels) : Port(port), Channels(channels) {}
    TNexusPortChainsData(const TNexusPortChainsData&) = delete;
    TNexusPortChainsData& operator=(const TNexusPortChainsData&) = delete;

    rtl::ComPtr<INexusPort> Port;
    TChannelSet Channels;
};

// A notification with a code and nothing else; it answers INexusNotification and INotification.
class TNexusNotification : public rtl::Implements<TNotificationWithCode, INexusNotification> {
public:
    static rtl::ComPtr<INexusNotification> Create(int32_t code);

    rtl::HRESULT GetCode(int32_t& code) noexcept override { return TNotificationWithCode::GetCode(code); }

protected:
    explicit TNexusNotification(int32_t code) : Implements(code) {}
};

// Code 6: carries the sender's chains data, not counted.
class TNexusNotificationWithObject : public rtl::Implements<TNexusNotification, INexusNotificationData> {
public:
    // The data stays the sender's, who must keep it until no receiver holds the notification.
    static rtl::ComPtr<INexusNotification> Create(int32_t code, TNexusPortChainsData* data);
    // The notification shares the data, so it lives until the sender and every receiver that kept
    // the notification let go; the sender may drop its share right after sending.
    static rtl::ComPtr<INexusNotification> Create(int32_t code, std::shared_ptr<TNexusPortChainsData> data);

    rtl::HRESULT GetCode(int32_t& code) noexcept override { return TNotificationWithCode::GetCode(code); }
    // The data object itself, unchanged on every call.
    rtl::HRESULT GetData(void** data) noexcept override;

    TNexusPortChainsData* Data;
    std::shared_ptr<TNexusPortChainsData> SharedData; // nil when the sender keeps the data alone

protected:
    TNexusNotificationWithObject(int32_t code, TNexusPortChainsData* data) : Implements(code), Data(data) {}
};

// Codes 8 and 10: carries a device link, held until the notification goes.
class TNexusNotificationWithInterface : public rtl::Implements<TNexusNotification, INexusNotificationData> {
public:
    static rtl::ComPtr<INexusNotification> Create(int32_t code, IDeviceLink* link);

    rtl::HRESULT GetCode(int32_t& code) noexcept override { return TNotificationWithCode::GetCode(code); }
    // The link as a counted IInterface pointer; the caller releases it.
    rtl::HRESULT GetData(void** data) noexcept override;

    rtl::ComPtr<IDeviceLink> Link;

protected:
    TNexusNotificationWithInterface(int32_t code, IDeviceLink* link) : Implements(code), Link(link) {}
};

} // namespace gorvik
