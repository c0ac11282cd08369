/*
 * Tests the notification objects passed to the host. A system notification carries only a code,
 * and a document notification carries a code, a server document and two texts. A soft-design
 * notification holds two separate text lists. TInterfacedObjectNoRef's reference counting does
 * nothing. Lifetimes are checked through counters that destructors increase. Getters report errors
 * as HRESULTs, and a list read out of range also leaves thread error info tagged with the source
 * given to SetSafeCallSource.
 */
#include "RTL/RT_Notifications.h"

#include "rtl/ErrorInfo.h"
#include "common/HostFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace gorvik {
namespace {

using rtl::ComPtr;

TEST(SystemNotification, AnswersItsCodeAsSystemNotificationAndNotification) {
    // The code given to Create comes back through GetCode; Supports checks which interfaces the
    // object answers.
    ComPtr<ISystemNotification> notification = TSystemNotification::Create(15);
    int32_t code = 0;
    EXPECT_EQ(notification->GetCode(code), rtl::S_OK);
    EXPECT_EQ(code, 15);
    EXPECT_TRUE(rtl::Supports<INotification>(notification));
    EXPECT_TRUE(rtl::Supports<rtl::IInterface>(notification));
    EXPECT_FALSE(rtl::Supports<IDocumentNotification>(notification));
    // The host's own system notification is another interface; the plug-in never answers it.
    EXPECT_FALSE(rtl::Supports<IHostSystemNotification>(notification));
}

TEST(DocumentNotification, CarriesCodeDocumentAndTexts) {
    struct Case {
        const char* name;
        bool withText;
        std::string text;
        std::u16string text1;
    };
    // Create sets code 11 and no texts; CreateWithText puts its 8-bit text, converted to UTF-16,
    // into Text1 only. Text2 is empty in each case.
    const Case cases[] = {
        {"Create leaves both texts empty", false, "", u""},
        {"CreateWithText fills only Text1", true, "D:/Work/Old name.Gorvik", u"D:/Work/Old name.Gorvik"},
        {"8-bit text arrives as wide text", true, "Kar\xC3\xA9n", u"Kar\u00E9n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IServerDocument> document(new hostfakes::TFakeServerDocument);
        ComPtr<IDocumentNotification> notification =
            c.withText ? TDocumentNotification::CreateWithText(4, document.get(), c.text)
                       : TDocumentNotification::Create(11, document.get());
        int32_t code = 0;
        EXPECT_EQ(notification->GetCode(code), rtl::S_OK);
        EXPECT_EQ(code, c.withText ? 4 : 11);
        ComPtr<IServerDocument> carried;
        EXPECT_EQ(notification->GetDocument(carried.put()), rtl::S_OK);
        EXPECT_EQ(carried, document);
        // Presetting "stale" shows the getters overwrite their output even when the result is
        // empty.
        std::u16string text1 = u"stale", text2 = u"stale";
        EXPECT_EQ(notification->GetText1(text1), rtl::S_OK);
        EXPECT_EQ(notification->GetText2(text2), rtl::S_OK);
        EXPECT_EQ(text1, c.text1);
        EXPECT_EQ(text2, u"");
        EXPECT_TRUE(rtl::Supports<INotification>(notification));
        EXPECT_FALSE(rtl::Supports<ISystemNotification>(notification));
    }
}

TEST(DocumentNotification, HoldsItsDocumentUntilTheLastReferenceGoes) {
    int destroyed = 0;
    ComPtr<IServerDocument> document(rtl::MakeCounted<hostfakes::TFakeServerDocument>(&destroyed));
    ComPtr<IDocumentNotification> notification = TDocumentNotification::Create(300, document.get());
    // The notification holds its own reference, so dropping the test's one leaves the document
    // alive until the notification goes.
    document.reset();
    EXPECT_EQ(destroyed, 0);
    notification.reset();
    EXPECT_EQ(destroyed, 1);

    // A null document is accepted, and GetDocument then succeeds and leaves the output pointer
    // empty.
    ComPtr<IDocumentNotification> withoutDocument = TDocumentNotification::Create(11, nullptr);
    ComPtr<IServerDocument> carried(new hostfakes::TFakeServerDocument);
    EXPECT_EQ(withoutDocument->GetDocument(carried.put()), rtl::S_OK);
    EXPECT_FALSE(carried);
}

class TCountedSoftDesignNotification : public TSoftDesignNotification {
public:
    // Passes code 1 to the base and counts its own destruction through the given counter.
    TCountedSoftDesignNotification(int* destroyed) : TSoftDesignNotification(1), FDestroyed(destroyed) {}
    ~TCountedSoftDesignNotification() override { ++*FDestroyed; }

private:
    int* FDestroyed;
};

TEST(SoftDesignNotification, ListsFillInStepAndReadBackAsWideTexts) {
    // AddItem1 and AddItem2 append to separate lists, and GetCount1 counts only the first list, so
    // two AddItem1 calls give 2.
    ComPtr<ISoftDesignNotification> notification = TSoftDesignNotification::Create(1);
    int32_t count = -1;
    EXPECT_EQ(notification->GetCount1(count), rtl::S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(notification->AddItem1(u"TR-000123"), rtl::S_OK);
    EXPECT_EQ(notification->AddItem2(u"1.2.7"), rtl::S_OK);
    EXPECT_EQ(notification->AddItem1(u"TR-\u00C5se"), rtl::S_OK);
    EXPECT_EQ(notification->AddItem2(u"2.0.1"), rtl::S_OK);
    EXPECT_EQ(notification->GetCount1(count), rtl::S_OK);
    EXPECT_EQ(count, 2);

    std::u16string text;
    EXPECT_EQ(notification->GetItem1(1, text), rtl::S_OK);
    EXPECT_EQ(text, u"TR-\u00C5se");
    EXPECT_EQ(notification->GetItem2(0, text), rtl::S_OK);
    EXPECT_EQ(text, u"1.2.7");
    int32_t code = 0;
    EXPECT_EQ(notification->GetCode(code), rtl::S_OK);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(rtl::Supports<INotification>(notification));
}

TEST(SoftDesignNotification, IndexOutsideTheListFailsAndLeavesTheObjectUsable) {
    rtl::SetSafeCallSource("Gorvik.so");
    ComPtr<ISoftDesignNotification> notification = TSoftDesignNotification::Create(1);
    notification->AddItem1(u"TR-000123");
    notification->AddItem2(u"1.2.7");
    struct Case {
        bool first;
        int32_t index;
    };
    // Each list holds one item, so index 1, -1 and 7 are all out of range.
    for (const Case c : {Case{true, 1}, Case{true, -1}, Case{false, 1}, Case{false, 7}}) {
        SCOPED_TRACE(::testing::PrintToString(c.index));
        // Cleared so the error info taken below comes from this read alone.
        rtl::ClearThreadErrorInfo();
        std::u16string text = u"stale";
        const rtl::HRESULT hr =
            c.first ? notification->GetItem1(c.index, text) : notification->GetItem2(c.index, text);
        // An out-of-range read returns E_UNEXPECTED and empties the output.
        EXPECT_EQ(hr, rtl::E_UNEXPECTED);
        EXPECT_EQ(text, u"");
        rtl::TErrorInfo info;
        ASSERT_TRUE(rtl::TakeThreadErrorInfo(info));
        EXPECT_EQ(info.Source, "Gorvik.so");
        EXPECT_NE(info.Description.find("out of bounds"), std::string::npos);
    }
    std::u16string text;
    // After the failed reads the object still answers normally.
    EXPECT_EQ(notification->GetItem1(0, text), rtl::S_OK);
    EXPECT_EQ(text, u"TR-000123");
}

TEST(SoftDesignNotification, LastReleaseFreesTheObjectAndItsLists) {
    int destroyed = 0;
    ComPtr<ISoftDesignNotification> notification(
        rtl::MakeCounted<TCountedSoftDesignNotification>(&destroyed));
    notification->AddItem1(u"TR-000123");
    // A second reference through another interface keeps the object alive; it is freed only when
    // both are gone.
    ComPtr<INotification> second = notification.As<INotification>();
    notification.reset();
    EXPECT_EQ(destroyed, 0);
    second.reset();
    EXPECT_EQ(destroyed, 1);
}

// Implements IProcessControl with fixed answers on top of TInterfacedObjectNoRef; its lifetime
// rests with the unique_ptr that owns it.
class TBorrowedService : public rtl::Implements<TInterfacedObjectNoRef, IProcessControl> {
public:
    explicit TBorrowedService(int* destroyed) : FDestroyed(destroyed) {}
    ~TBorrowedService() override { ++*FDestroyed; }
    rtl::HRESULT GetLevel(int32_t& level) override {
        level = 3;
        return rtl::S_OK;
    }
    rtl::HRESULT DecrementLevel(int32_t, int32_t) override { return rtl::S_OK; }
    rtl::HRESULT IncrementLevel(int32_t, int32_t) override { return rtl::S_OK; }
    rtl::HRESULT SetLevel(int32_t) override { return rtl::S_OK; }

private:
    int* FDestroyed;
};

TEST(InterfacedObjectNoRef, ReferencesNeitherFreeNorKeepTheObject) {
    int destroyed = 0;
    auto service = std::make_unique<TBorrowedService>(&destroyed);
    // _AddRef and _Release return 0 and leave the count at 0, so the ComPtr copies made in the
    // loop can neither keep nor free the object.
    EXPECT_EQ(service->_AddRef(), 0);
    EXPECT_EQ(service->_Release(), 0);
    for (int round = 0; round < 3; ++round) {
        ComPtr<IProcessControl> control(service.get());
        ComPtr<rtl::IInterface> unknown = control.As<rtl::IInterface>();
        ComPtr<IProcessControl> again = unknown.As<IProcessControl>();
        int32_t level = 0;
        EXPECT_EQ(again->GetLevel(level), rtl::S_OK);
        EXPECT_EQ(level, 3);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(service->RefCount(), 0);
    // The owner frees it; references handed out earlier played no part.
    service.reset();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace gorvik
