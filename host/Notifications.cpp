/*
 * Provides the notification objects the host sends, each answering a fixed code, a describer
 * naming a notification by the first known interface it supports, and the registry of periodic
 * handlers. Register files a handler under the next cookie and, for a positive interval, starts a
 * message-window timer whose id is that cookie; TimerDue calls the handler back only while its
 * entry exists and is enabled. Unregister and StopTimers kill those timer ids.
 */
#include "host/Notifications.h"

#include "contracts/RTL/Rt_NexusWorkspace_Notification.h"
#include "host/Host.h"
#include "host/Windows.h"
#include "os/Messages.h"
#include "rtl/SysUtils.h"

namespace host {

rtl::HRESULT THostSystemNotification::GetCode(int32_t& code) {
    code = FCode;
    return rtl::S_OK;
}

rtl::HRESULT THostPreferencesNotification::GetCode(int32_t& code) {
    code = FCode;
    return rtl::S_OK;
}

rtl::HRESULT THostMessageNotification::GetCode(int32_t& code) {
    code = FCode;
    return rtl::S_OK;
}

rtl::HRESULT THostNotification::GetCode(int32_t& code) {
    code = FCode;
    return rtl::S_OK;
}

THostDocumentNotification::THostDocumentNotification(int32_t code, gorvik::IServerDocument* document)
    : FCode(code), FDocument(document) {}

rtl::HRESULT THostDocumentNotification::GetCode(int32_t& code) {
    code = FCode;
    return rtl::S_OK;
}

rtl::HRESULT THostDocumentNotification::GetDocument(gorvik::IServerDocument** document) {
    // A null out-pointer is refused with E_POINTER; otherwise the held document, possibly null, is
    // handed over.
    if (!document)
        return rtl::E_POINTER;
    *document = rtl::ComPtr<gorvik::IServerDocument>(FDocument).detach();
    return rtl::S_OK;
}

rtl::HRESULT THostDocumentNotification::GetText1(std::u16string& text) {
    text.clear();
    return rtl::S_OK;
}

rtl::HRESULT THostDocumentNotification::GetText2(std::u16string& text) {
    text.clear();
    return rtl::S_OK;
}

namespace {

// The code of a notification that answers I, or false.
template <class I> bool CodeOf(rtl::IInterface* notification, int32_t& code) {
    // False both when the interface is missing and when GetCode fails, so DescribeNotification
    // falls through to the next kind.
    rtl::ComPtr<I> coded;
    if (!rtl::Supports<I>(notification, coded))
        return false;
    code = 0;
    return coded->GetCode(code) == rtl::S_OK;
}

} // namespace

std::string DescribeNotification(rtl::IInterface* notification) {
    if (!notification)
        return "nil";
    int32_t code = 0;
    // The first matching kind wins: an object supporting both IHostSystemNotification and
    // ISystemNotification with code 6 is described as "HostSystem 6".
    if (CodeOf<gorvik::IHostSystemNotification>(notification, code))
        return "HostSystem " + Number(code);
    if (CodeOf<gorvik::ISystemNotification>(notification, code))
        return "System " + Number(code);
    if (CodeOf<gorvik::IDocumentNotification>(notification, code))
        return "Document " + Number(code);
    if (CodeOf<gorvik::IHostMessageNotification>(notification, code))
        return "HostMessage " + Number(code);
    if (CodeOf<gorvik::IHostNotification>(notification, code))
        return "Host " + Number(code);
    if (CodeOf<gorvik::ISoftDesignNotification>(notification, code))
        return "SoftDesign " + Number(code);
    if (CodeOf<gorvik::INexusNotification>(notification, code))
        return "Nexus " + Number(code);
    // Neither a kind nor a code the host knows.
    return "Notification";
}

// ---- THostNotificationRegistry ----------------------------------------------------------------

rtl::HRESULT THostNotificationRegistry::Register(gorvik::IServerNotificationHandler* handler,
                                                 int32_t interval, int32_t flag, uint32_t& cookie) {
    // Cleared first so a failing call hands back 0, which never names an entry since cookies start
    // at 1.
    cookie = 0;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("NotificationRegistry", "Register", {Number(interval), Number(flag)});
        if (!handler)
            throw rtl::Exception("No handler to register");
        // Each cookie is also the timer id on the message window: the first registration gets 1,
        // the next 2.
        const uint32_t id = FNextCookie++;
        FEntries[id] = TEntry{handler, interval, flag != 0};
        // An interval of 0 or less, or a registration during shutdown, starts no timer; such a
        // handler is reached only through CallAll.
        if (interval > 0 && !host.IsShuttingDown())
            os::SetTimer(host.Windows().MessageWindow(), id, static_cast<os::UINT>(interval), nullptr);
        cookie = id;
    });
}

rtl::HRESULT THostNotificationRegistry::Unregister(uint32_t cookie) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("NotificationRegistry", "Unregister", {Number(cookie)});
        // The timer is killed only for a cookie that was registered; an unknown cookie is ignored
        // without raising.
        if (FEntries.erase(cookie))
            os::KillTimer(host.Windows().MessageWindow(), cookie);
    });
}

rtl::HRESULT THostNotificationRegistry::SetEnabled(uint32_t cookie, int32_t enabled) {
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("NotificationRegistry", "SetEnabled", {Number(cookie), Number(enabled)});
        const auto it = FEntries.find(cookie);
        // An unknown cookie raises here, where Unregister ignores it.
        if (it == FEntries.end())
            throw rtl::Exception("No handler is registered with the cookie " + Number(cookie));
        it->second.Enabled = enabled != 0;
    });
}

void THostNotificationRegistry::TimerDue(uint32_t cookie) {
    const auto it = FEntries.find(cookie);
    // A disabled entry's timer keeps running; its ticks are simply dropped here.
    if (it == FEntries.end() || !it->second.Enabled)
        return;
    ++FCallbacks;
    // The handler may unregister itself meanwhile; it is called through a copy of the pointer.
    gorvik::IServerNotificationHandler* handler = it->second.Handler;
    if (rtl::Failed(handler->HandleNotification(cookie)) && FLink.Alive())
        FLink.Host().Log().Record("Host", "CallbackFailed", {Number(cookie)});
}

void THostNotificationRegistry::CallAll() {
    // Cookies are copied first because a handler may unregister entries during its call; TimerDue
    // looks each one up again and skips removed ones.
    std::vector<uint32_t> cookies;
    for (const auto& [cookie, entry] : FEntries)
        cookies.push_back(cookie);
    for (const uint32_t cookie : cookies)
        TimerDue(cookie);
}

bool THostNotificationRegistry::IsEnabled(uint32_t cookie) const {
    const auto it = FEntries.find(cookie);
    return it != FEntries.end() && it->second.Enabled;
}

int32_t THostNotificationRegistry::Interval(uint32_t cookie) const {
    const auto it = FEntries.find(cookie);
    return it == FEntries.end() ? 0 : it->second.Interval;
}

void THostNotificationRegistry::StopTimers() {
    // Entries stay registered; only their timers stop, and nothing is done once the link is dead.
    if (!FLink.Alive())
        return;
    for (const auto& [cookie, entry] : FEntries)
        os::KillTimer(FLink.Host().Windows().MessageWindow(), cookie);
}

} // namespace host
