// The workspace's notifications: which codes go through the host to every server and which to this
// plug-in's module only, the chains notification with its guard, and what the workspace does with
// the document, host, workspace and message-list notifications it receives.
#include "workbench/Manage_NexusWorkbench.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Notifications.h"
#include "os/Messages.h"
#include "workbench/Manage_Commands.h"
#include "workbench/Manage_NexusWorkbench_Internal.h"

#include <exception>
#include <memory>

namespace gorvik {

namespace {

// Host system codes the workspace reacts to.
constexpr int32_t kHostRefreshLinks = 8;

bool TravelsThroughHost(int32_t code) {
    switch (code) {
    case kNexusInstrumentTick:
    case kNexusDevicesChanged:
    case kNexusChainsChanged:
    case kNexusShowInstrument:
    case kNexusDeviceProgrammed:
        return true;
    default:
        return false;
    }
}

// The object a workspace notification carries, through the face asked for; nil when none.
template <class U>
rtl::ComPtr<U> CarriedObject(INexusNotification* notification) {
    const auto data = QueryAs<INexusNotificationData>(notification);
    if (!data)
        return nullptr;
    void* carried = nullptr;
    rtl::CheckResult(data->GetData(&carried));
    // Only the carriers of interfaces hand out counted objects; take that reference over.
    const auto object = rtl::ComPtr<rtl::IInterface>::Adopt(static_cast<rtl::IInterface*>(carried));
    return QueryAs<U>(object.get());
}

} // namespace

// ---- Sending ---------------------------------------------------------------------------------------

void TNexusWorkbench::SendNotification(INexusNotification* notification) {
    if (!notification)
        return;
    int32_t code = 0;
    rtl::CheckResult(notification->GetCode(code));
    if (TravelsThroughHost(code)) {
        if (const rtl::ComPtr<IClient> client = GetClient())
            rtl::CheckResult(client->SendNotification(notification));
        return;
    }
    if (const rtl::ComPtr<IServerModule> module = GetServerModule())
        rtl::CheckResult(module->ReceiveNotification(notification));
}

void TNexusWorkbench::SendCode(int32_t code) { SendNotification(TNexusNotification::Create(code).get()); }

void TNexusWorkbench::NotifyChainsChanged(INexusPort* port, TChannelSet channels) {
    if (!port || channels.Empty() || FChainsNotificationInProgress)
        return;
    const rtl::TTemporaryChange inProgress(FChainsNotificationInProgress, true);
    // A receiver busy with another notification handles this one later, after the send has
    // returned: the notification keeps the data alive until its last holder lets go.
    SendNotification(TNexusNotificationWithObject::Create(
                         kNexusChainsChanged, std::make_shared<TNexusPortChainsData>(port, channels))
                         .get());
}

// ---- Counters --------------------------------------------------------------------------------------

void TNexusWorkbench::DisableDocumentNotifications() { ++FDocumentNotificationsSuspended; }
void TNexusWorkbench::EnableDocumentNotifications() { --FDocumentNotificationsSuspended; }
void TNexusWorkbench::SuspendProjectRefresh() { ++FProjectRefreshSuspended; }
void TNexusWorkbench::ResumeProjectRefresh() { --FProjectRefreshSuspended; }

// ---- Receiving -------------------------------------------------------------------------------------

void TNexusWorkbench::HandleNotification(rtl::IInterface* notification) {
    if (!notification)
        return;
    if (const rtl::ComPtr<IClient> client = GetClient()) {
        rtl::BOOL32 blocking = 0;
        rtl::CheckResult(client->IsBlockingNotifications(blocking));
        if (blocking != 0)
            return;
    }
    // One that arrives while another is handled waits its turn, so no project open or close is
    // missed; a document event that the handling itself causes is ignored as it would be at once.
    if (FInNotification) {
        const bool ignored = FDocumentNotificationsSuspended > 0 && QueryAs<IDocumentNotification>(notification);
        if (!ignored)
            FDeferredNotifications.emplace_back(notification);
        return;
    }
    const rtl::TTemporaryChange handling(FInNotification, true);
    // Every waiting notification is handled, also after one failed; the first error passes on.
    std::exception_ptr firstError;
    rtl::ComPtr<rtl::IInterface> next(notification);
    while (next) {
        try {
            HandleOneNotification(next.get());
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
        next = nullptr;
        if (!FDeferredNotifications.empty()) {
            next = std::move(FDeferredNotifications.front());
            FDeferredNotifications.pop_front();
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

void TNexusWorkbench::HandleOneNotification(rtl::IInterface* notification) {
    if (const auto document = QueryAs<IDocumentNotification>(notification)) {
        HandleDocumentNotification(document.get());
        return;
    }
    if (const auto system = QueryAs<IHostSystemNotification>(notification)) {
        int32_t code = 0;
        rtl::CheckResult(system->GetCode(code));
        HandleSystemNotification(code);
        return;
    }
    if (const auto nexus = QueryAs<INexusNotification>(notification)) {
        HandleNexusNotification(nexus.get());
        return;
    }
    if (const auto message = QueryAs<IHostMessageNotification>(notification)) {
        int32_t code = 0;
        rtl::CheckResult(message->GetCode(code));
        HandleMessageNotification(code);
    }
}

void TNexusWorkbench::HandleSystemNotification(int32_t code) {
    if (code == kHostRefreshLinks) {
        RefreshAllLinks(true);
        return;
    }
    if (code != kHostStarted)
        return;
    FHostStarted = true;
    ForEachPort([&](INexusPort_Internal* port) {
        ForEachHardDevice(port, [&](IDeviceLink* link) {
            if (const auto hard = QueryAs<IDeviceLink_Hard>(link))
                hard->ResetFlows();
        });
    });
    RefreshAllLinks(true);
    CloseInstrumentViews();
    CheckAllSoftChains();
    ForEachPort([&](INexusPort_Internal* port) { AutoShowCustomInstruments(port); });
}

void TNexusWorkbench::HandleNexusNotification(INexusNotification* notification) {
    int32_t code = 0;
    rtl::CheckResult(notification->GetCode(code));
    if (code == kNexusShowInstrument) {
        const auto request = CarriedObject<IInstrumentViewRequest>(notification);
        if (!request || !FCommands)
            return;
        uint8_t device = 0;
        uint8_t action = 0;
        rtl::CheckResult(request->GetDeviceIndex(device));
        rtl::CheckResult(request->GetAction(action));
        // Posted, so the executor acts once this notification is handled.
        os::PostMessage(FCommands->GetWindowHandle(), kShowInstrumentMessage, device, action);
        return;
    }
    if (code != kNexusDeviceProgrammed)
        return;
    const auto link = CarriedObject<IDeviceLink_Internal>(notification);
    const rtl::ComPtr<INexusPort> port = link ? link->GetPort() : nullptr;
    if (!port) {
        CloseInstrumentViews();
        CheckAllSoftChains();
        return;
    }
    ClosePortInstrumentViews(port.get());
    CheckSoftChain(port.get(), true);
    AutoShowCustomInstruments(port.get());
}

void TNexusWorkbench::HandleMessageNotification(int32_t code) {
    if (code != 0 && code != 1)
        return;
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return;
    rtl::ComPtr<IMessageList> messages;
    rtl::CheckResult(workspace->GetMessageList(messages.put()));
    if (!messages)
        return;
    int32_t count = 0;
    rtl::CheckResult(messages->GetCount(count));
    if (count <= 0)
        return;
    rtl::ComPtr<IMessageItem> last;
    rtl::CheckResult(messages->GetItem(count - 1, last.put()));
    if (!last)
        return;
    std::u16string messageClass;
    rtl::CheckResult(last->GetMessageClass(messageClass));
    const std::string kind = Narrow(messageClass);
    const bool fatal = kind.find("Fatal") != std::string::npos;
    if (!fatal && kind.find("Error") == std::string::npos)
        return;
    std::u16string text;
    std::u16string text2;
    rtl::CheckResult(last->GetText(text));
    rtl::CheckResult(last->GetText2(text2));
    rtl::CheckResult(FRunner->AddError(fatal ? u"Fatal Error" : u"Error", text + u"|" + text2));
}

void TNexusWorkbench::HandleDocumentNotification(IDocumentNotification* notification) {
    if (FDocumentNotificationsSuspended > 0)
        return;
    rtl::ComPtr<IServerDocument> document;
    rtl::CheckResult(notification->GetDocument(document.put()));
    if (!document)
        return;
    // What the host does in answer to the handlers is not handled again.
    DisableDocumentNotifications();
    rtl::TScopeExit enable([this] { EnableDocumentNotifications(); });
    int32_t code = 0;
    rtl::CheckResult(notification->GetCode(code));
    switch (code) {
    case 1:
        OnProjectOpened(notification);
        break;
    case 4:
        OnProjectPathChanged(notification);
        break;
    case 6:
        OnProjectChanged(notification);
        break;
    case 8:
        OnProjectClosed(notification);
        break;
    case 9:
        OnProjectRebind(notification);
        break;
    default:
        break;
    }
}

} // namespace gorvik
