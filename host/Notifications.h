// The notifications the host sends to its servers, and the notification registry that calls
// registered handlers back periodically through timers of the host's message window.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/HostLink.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <map>
#include <string>

namespace host {

// The host's system notification: 6 started, 7 closing, 8 design links to be refreshed.
class THostSystemNotification
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IHostSystemNotification> {
public:
    explicit THostSystemNotification(int32_t code) : FCode(code) {}
    rtl::HRESULT GetCode(int32_t& code) override;

private:
    int32_t FCode;
};

// The host's preferences changed (code 15), told the way the servers tell it.
class THostPreferencesNotification
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::ISystemNotification> {
public:
    explicit THostPreferencesNotification(int32_t code) : FCode(code) {}
    rtl::HRESULT GetCode(int32_t& code) override;

private:
    int32_t FCode;
};

// Follows messages added to the Messages panel: 0 one message, 1 a batch closed by EndUpdate.
class THostMessageNotification
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IHostMessageNotification> {
public:
    explicit THostMessageNotification(int32_t code) : FCode(code) {}
    rtl::HRESULT GetCode(int32_t& code) override;

private:
    int32_t FCode;
};

// The host's further notification kind: 10 the portal connection preference changed.
class THostNotification : public rtl::Implements<rtl::TInterfacedObject, gorvik::IHostNotification> {
public:
    explicit THostNotification(int32_t code) : FCode(code) {}
    rtl::HRESULT GetCode(int32_t& code) override;

private:
    int32_t FCode;
};

// The document events the host sends.
inline constexpr int32_t kDocumentOpened = 1;
inline constexpr int32_t kDocumentChanged = 6; // a project's file changed
inline constexpr int32_t kDocumentClosed = 8;
inline constexpr int32_t kDocumentConfigurationsChanged = 9; // its configurations are to be re-bound

// A document event the host sends (the codes above).
class THostDocumentNotification
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDocumentNotification> {
public:
    THostDocumentNotification(int32_t code, gorvik::IServerDocument* document);
    rtl::HRESULT GetCode(int32_t& code) override;
    rtl::HRESULT GetDocument(gorvik::IServerDocument** document) override;
    rtl::HRESULT GetText1(std::u16string& text) override;
    rtl::HRESULT GetText2(std::u16string& text) override;

private:
    int32_t FCode;
    rtl::ComPtr<gorvik::IServerDocument> FDocument;
};

// The kind and code of a notification for the record: "HostSystem 6", "Document 11", "System 15",
// "Nexus 5", ...; "Notification" for one of no kind the host knows.
std::string DescribeNotification(rtl::IInterface* notification);

// Handlers registered with an interval and called back with their cookie while enabled. The
// registry does not count its handlers: each unregisters itself before it goes.
class THostNotificationRegistry
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationRegistry> {
public:
    explicit THostNotificationRegistry(THostLink link) : FLink(std::move(link)) {}

    // flag: 1 the handler starts enabled, 0 it waits for SetEnabled.
    rtl::HRESULT Register(gorvik::IServerNotificationHandler* handler, int32_t interval, int32_t flag,
                          uint32_t& cookie) override;
    rtl::HRESULT Unregister(uint32_t cookie) override;
    rtl::HRESULT SetEnabled(uint32_t cookie, int32_t enabled) override;

    // The timer of the cookie came due: calls the handler back when it is enabled.
    void TimerDue(uint32_t cookie);
    // Calls every enabled handler back once, in cookie order.
    void CallAll();
    bool IsRegistered(uint32_t cookie) const { return FEntries.count(cookie) != 0; }
    bool IsEnabled(uint32_t cookie) const;
    int32_t Interval(uint32_t cookie) const;
    size_t Count() const { return FEntries.size(); }
    int CallbackCount() const { return FCallbacks; }
    // Stops every timer (the host is shutting down).
    void StopTimers();

private:
    struct TEntry {
        gorvik::IServerNotificationHandler* Handler = nullptr;
        int32_t Interval = 0;
        bool Enabled = false;
    };

    THostLink FLink;
    std::map<uint32_t, TEntry> FEntries;
    uint32_t FNextCookie = 1;
    int FCallbacks = 0;
};

} // namespace host
