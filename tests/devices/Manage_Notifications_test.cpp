/*
 * Checks the three notification kinds. A plain notification answers only its code and offers no
 * data interface. TNexusNotificationWithObject hands out a pointer to port-chains data, which it
 * either borrows as a raw pointer or owns as a shared_ptr. TNexusNotificationWithInterface holds a
 * counted reference to an interface and hands out another one on each GetData. Reference counts on
 * the port and link doubles show who holds what.
 */
#include "devices/Manage_Notifications.h"

#include "common/DeviceDoubles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace gorvik;
using rtl::ComPtr;

namespace {

int32_t CodeOf(INexusNotification* notification) {
    // The code stays 0 and a non-fatal failure is recorded if GetCode does not answer S_OK.
    int32_t code = 0;
    EXPECT_EQ(notification->GetCode(code), rtl::S_OK);
    return code;
}

TEST(NexusNotificationTest, PlainNotificationAnswersItsCodeOnly) {
    ComPtr<INexusNotification> notification = TNexusNotification::Create(kNexusBeginUpdate);
    EXPECT_EQ(CodeOf(notification.get()), 1);
    EXPECT_TRUE(rtl::Supports<INotification>(notification));
    EXPECT_FALSE(rtl::Supports<INexusNotificationData>(notification));
}

TEST(NexusNotificationTest, ChainsDataIsHandedOutUnchangedAndNotCounted) {
    ComPtr<devicestest::TPortDouble> port = devicestest::TPortDouble::Create("USB1");
    const int32_t portReferences = port->RefCount();
    // Building the data takes one reference on the port. Hard plus Soft reads back as Bits 6,
    // while Board alone reads back as 1 further down.
    TNexusPortChainsData data(port.get(), {eChannel_Hard, eChannel_Soft});
    EXPECT_EQ(port->RefCount(), portReferences + 1) << "the data holds its port";
    {
        // The raw-pointer overload only borrows &data. The inner block ends the notification
        // before the count is checked again below.
        ComPtr<INexusNotification> notification = TNexusNotificationWithObject::Create(kNexusChainsChanged, &data);
        ComPtr<INexusNotificationData> carrier = notification.As<INexusNotificationData>();
        ASSERT_TRUE(carrier);
        int32_t code = 0;
        ASSERT_EQ(carrier->GetCode(code), rtl::S_OK);
        EXPECT_EQ(code, 6);
        void* first = nullptr;
        void* second = nullptr;
        ASSERT_EQ(carrier->GetData(&first), rtl::S_OK);
        ASSERT_EQ(carrier->GetData(&second), rtl::S_OK);
        // Both calls give the data's own address, so GetData neither copies the data nor changes
        // it.
        EXPECT_EQ(first, &data);
        EXPECT_EQ(second, &data);
        const auto* chains = static_cast<TNexusPortChainsData*>(first);
        EXPECT_EQ(chains->Channels.Bits, 6);
        EXPECT_EQ(chains->Port.get(), port.get());
    }
    // The count is still one above the start because the data, which lives on past the block,
    // keeps holding the port.
    EXPECT_EQ(port->RefCount(), portReferences + 1) << "the notification never owned the data";
}

TEST(NexusNotificationTest, SharedChainsDataOutlivesTheSenderUntilTheLastReceiverLetsGo) {
    ComPtr<devicestest::TPortDouble> port = devicestest::TPortDouble::Create("USB1");
    const int32_t portReferences = port->RefCount();
    auto data = std::make_shared<TNexusPortChainsData>(port.get(), TChannelSet{eChannel_Board});
    std::weak_ptr<TNexusPortChainsData> watch = data;
    // The shared_ptr is moved in, leaving the notification as the data's only owner, which the
    // weak_ptr lets the test observe.
    ComPtr<INexusNotification> kept = TNexusNotificationWithObject::Create(kNexusChainsChanged, std::move(data));
    // The sender has let go; a receiver that kept the notification still reads the data.
    ASSERT_FALSE(watch.expired());
    void* read = nullptr;
    ASSERT_EQ(kept.As<INexusNotificationData>()->GetData(&read), rtl::S_OK);
    EXPECT_EQ(static_cast<TNexusPortChainsData*>(read)->Channels.Bits, 1);
    EXPECT_EQ(static_cast<TNexusPortChainsData*>(read)->Port.get(), port.get());
    // Dropping the last notification reference destroys the data, which releases its port
    // reference.
    kept = nullptr;
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(port->RefCount(), portReferences) << "the data released its port";
}

TEST(NexusNotificationTest, LinkIsHandedOutCountedAndReleasedWithTheNotification) {
    ComPtr<devicestest::THardLinkDouble> link = devicestest::THardLinkDouble::Create("KL3S400");
    const int32_t before = link->RefCount();
    ComPtr<INexusNotification> notification = TNexusNotificationWithInterface::Create(kNexusHardDeviceChanged,
                                                                                     link.get());
    // Creating the notification takes one counted reference on the link.
    EXPECT_EQ(link->RefCount(), before + 1);
    ComPtr<INexusNotificationData> carrier = notification.As<INexusNotificationData>();
    ASSERT_TRUE(carrier);
    void* data = nullptr;
    ASSERT_EQ(carrier->GetData(&data), rtl::S_OK);
    EXPECT_EQ(link->RefCount(), before + 2) << "the caller holds one more reference";
    // Each GetData adds a reference that the caller owns. Adopt takes it over without adding
    // another, so the reset below balances it.
    auto received = ComPtr<rtl::IInterface>::Adopt(static_cast<rtl::IInterface*>(data));
    EXPECT_TRUE(rtl::Supports<IDeviceLink_Hard>(received));
    received.reset();
    carrier.reset();
    notification.reset();
    // With the received pointer, carrier and notification all released, the link's count is back
    // to where it started.
    EXPECT_EQ(link->RefCount(), before);
}

} // namespace
