/*
 * Serves the host's client and navigation services to plug-ins. Each method resets its out values
 * first, so a failed call still leaves them empty or null, then runs its body under rtl::SafeCall,
 * which turns a thrown exception into a failed HRESULT. Inside, it reaches the host through the
 * link, records the call with its arguments in the host's call log and forwards to the host's
 * documents, servers, GUI, windows, options or preferences. The navigation service is made once
 * with the client, and every request hands out that same object.
 */
#include "host/Client.h"

#include "host/Documents.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "host/Notifications.h"
#include "host/Options.h"
#include "host/Windows.h"
#include "rtl/SysUtils.h"

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// The window-text system colour as a colour value.
constexpr int32_t kWindowTextColour = static_cast<int32_t>(0x80000008u);
constexpr int32_t kDefaultCharset = 1;

// The object leaves through a temporary ComPtr that is detached, so whatever reference that ComPtr
// holds passes to the caller instead of being released at the end of the statement.
template <class I> void HandOut(I* object, I** out) {
    *out = rtl::ComPtr<I>(object).detach();
}

// A document's log text is its quoted file name, or nil for no document.
std::string DocumentName(gorvik::IServerDocument* document) {
    if (!document)
        return "nil";
    std::u16string name;
    document->GetFileName(name);
    return Quote(name);
}

} // namespace

THostClient::THostClient(THostLink link) : FLink(link), FNavigation(new THostNavigationService(link)) {}

rtl::HRESULT THostClient::SendNotification(rtl::IInterface* notification) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "SendNotification", {DescribeNotification(notification)});
        host.SendNotification(notification);
    });
}

rtl::HRESULT THostClient::RegisterNotificationHandler(gorvik::INotificationHandler* handler) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "RegisterNotificationHandler");
        host.RegisterNotificationHandler(handler);
    });
}

rtl::HRESULT THostClient::UnregisterNotificationHandler(gorvik::INotificationHandler* handler) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "UnregisterNotificationHandler");
        host.UnregisterNotificationHandler(handler);
    });
}

rtl::HRESULT THostClient::IsBlockingNotifications(rtl::BOOL32& blocking) {
    blocking = rtl::kFalse32;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "IsBlockingNotifications");
        blocking = rtl::ToBool32(host.IsBlockingNotifications());
    });
}

rtl::HRESULT THostClient::GetCurrentView(gorvik::IServerView** view) {
    if (view)
        *view = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetCurrentView");
        *view = host.Documents().CurrentView().detach();
    });
}

rtl::HRESULT THostClient::GetDocumentByPath(const std::u16string& path, gorvik::IServerDocument** document) {
    if (document)
        *document = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        const std::string wanted = Utf16ToUtf8(path);
        host.Log().Record("Client", "GetDocumentByPath", {Quote(wanted)});
        *document = host.Documents().FindByPath(wanted).detach();
    });
}

// The document pointer may be null here: the document is still opened, and the reference is
// dropped at the end of the call.
rtl::HRESULT THostClient::OpenDocument(const std::u16string& kind, const std::u16string& fileName,
                                       gorvik::IServerDocument** document) {
    if (document)
        *document = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        const std::string k = Utf16ToUtf8(kind), file = Utf16ToUtf8(fileName);
        host.Log().Record("Client", "OpenDocument", {Quote(k), Quote(file)});
        rtl::ComPtr<gorvik::IServerDocument> opened = host.Documents().Open(k, file);
        if (document)
            *document = opened.detach();
    });
}

rtl::HRESULT THostClient::ShowDocument(gorvik::IServerDocument* document) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "ShowDocument", {DocumentName(document)});
        // Fails for a null document and also when the host's document list does not show it; the
        // call is logged before either check.
        if (!document || !host.Documents().Show(document))
            throw rtl::Exception("The document to show is not open in the host");
    });
}

rtl::HRESULT THostClient::GetDocumentKindOfFile(const std::u16string& fileName, std::u16string& kind) {
    kind.clear();
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        const std::string file = Utf16ToUtf8(fileName);
        // Skips building the quoted argument when the log is off, since Record would drop the call
        // anyway.
        if (host.Log().IsRecording())
            host.Log().Record("Client", "GetDocumentKindOfFile", {Quote(file)});
        // A file of no known kind leaves kind empty and the call still succeeds.
        if (const THostDocumentKind* known = host.Documents().KindOfFile(file))
            kind = Utf8ToUtf16(known->Kind);
    });
}

rtl::HRESULT THostClient::GetDocumentKindImageName(const std::u16string& kind, int32_t imageKind,
                                                   std::u16string& imageName) {
    imageName.clear();
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        const std::string k = Utf16ToUtf8(kind);
        host.Log().Record("Client", "GetDocumentKindImageName", {Quote(k), Number(imageKind)});
        // The host names a kind's image after the kind; asked for a document by its file name, it
        // answers the image of the file's kind.
        const THostDocumentKind* known = host.Documents().FindKind(k);
        if (!known)
            known = host.Documents().KindOfFile(k);
        // The image name is the kind upper-cased, so a kind "Page" gives "PAGE"; a name that is
        // neither a kind nor a known file gives an empty name and success.
        if (known)
            imageName = Utf8ToUtf16(rtl::UpperCase(known->Kind));
    });
}

// Only records the call; it hands nothing back and changes nothing.
rtl::HRESULT THostClient::GetSaveNotifier(gorvik::IServerDocument* document) {
    return rtl::SafeCall(
        [&] { FLink.Host().Log().Record("Client", "GetSaveNotifier", {DocumentName(document)}); });
}

rtl::HRESULT THostClient::GetServerModuleCount(int32_t& count) {
    count = 0;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetServerModuleCount");
        // Servers without a module are not counted, so this count matches the indexes
        // GetServerModule accepts.
        for (const THostServer& server : host.Servers())
            if (server.Module)
                ++count;
    });
}

rtl::HRESULT THostClient::GetServerModule(int32_t index, gorvik::IServerModule** module) {
    if (module)
        *module = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetServerModule", {Number(index)});
        // position advances only for servers with a module: with servers A (module), B (none), C
        // (module), index 1 picks C.
        int32_t position = 0;
        for (const THostServer& server : host.Servers())
            if (server.Module && position++ == index) {
                HandOut(server.Module.get(), module);
                return;
            }
        // An index past the last module, or a negative one, ends the loop with no match and fails
        // with a list error.
        throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
    });
}

rtl::HRESULT THostClient::GetServerModuleByName(const std::u16string& name, gorvik::IServerModule** module) {
    if (module)
        *module = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        const std::string server = Utf16ToUtf8(name);
        host.Log().Record("Client", "GetServerModuleByName", {Quote(server)});
        *module = host.FindServerModule(server).detach();
    });
}

rtl::HRESULT THostClient::StartServer(const std::u16string& name, gorvik::IServerModule** module) {
    if (module)
        *module = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        const std::string server = Utf16ToUtf8(name);
        host.Log().Record("Client", "StartServer", {Quote(server)});
        // The server is started even when the caller passes no out pointer; the reference is then
        // dropped.
        rtl::ComPtr<gorvik::IServerModule> started = host.StartServer(server);
        if (module)
            *module = started.detach();
    });
}

rtl::HRESULT THostClient::AddPanelView(gorvik::IServerView* view) {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        std::u16string name;
        if (view)
            rtl::CheckResult(view->GetViewName(name));
        host.Log().Record("Client", "AddPanelView", {Quote(name)});
        // The call is logged before a null view is rejected, so a failing call still shows in the
        // log with an empty name.
        if (!view)
            throw rtl::Exception("No panel view to add");
        host.GUI().AddPanel(view);
    });
}

rtl::HRESULT THostClient::GetGUIManager(gorvik::IGUIManager** manager) {
    if (manager)
        *manager = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetGUIManager");
        HandOut<gorvik::IGUIManager>(&host.GUI(), manager);
    });
}

rtl::HRESULT THostClient::GetApplicationHandle(os::HWND& handle) {
    handle = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetApplicationHandle");
        handle = host.Windows().Application();
    });
}

rtl::HRESULT THostClient::GetMainWindowHandle(os::HWND& handle) {
    handle = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetMainWindowHandle");
        handle = host.Windows().MainWindow();
    });
}

rtl::HRESULT THostClient::GetDefaultFont(int32_t which, rtl::BOOL32& exists, std::u16string& name,
                                         int32_t& size, int32_t& style, int32_t& colour, int32_t& charset) {
    exists = rtl::kFalse32;
    name.clear();
    size = style = colour = charset = 0;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Client", "GetDefaultFont", {Number(which)});
        // Any font number other than 0 reports no font, with the cleared values, and still
        // succeeds.
        if (which != 0)
            return; // the host has one user-interface font
        // Style stays 0 from the reset above.
        exists = rtl::kTrue32;
        name = u"Tahoma";
        size = 8;
        colour = kWindowTextColour;
        charset = kDefaultCharset;
    });
}

rtl::HRESULT THostClient::GetOptionsManager(gorvik::IOptionsManager** manager) {
    if (manager)
        *manager = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetOptionsManager");
        HandOut<gorvik::IOptionsManager>(&host.Options(), manager);
    });
}

rtl::HRESULT THostClient::GetNotificationRegistry(gorvik::INotificationRegistry** registry) {
    if (registry)
        *registry = nullptr;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetNotificationRegistry");
        HandOut<gorvik::INotificationRegistry>(&host.Registry(), registry);
    });
}

rtl::HRESULT THostClient::GetNavigationService(gorvik::INavigationService** service) {
    if (service)
        *service = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Client", "GetNavigationService");
        HandOut(FNavigation.get(), service);
    });
}

rtl::HRESULT THostClient::GetHelpReferenceFile(const std::u16string& reference, std::u16string& fileName) {
    fileName.clear();
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "GetHelpReferenceFile", {Quote(reference)});
        // A reference with no entry in the preferences leaves the file name empty, and the call
        // still succeeds.
        const auto& files = host.Preferences().HelpReferenceFiles;
        if (const auto it = files.find(reference); it != files.end())
            fileName = it->second;
    });
}

rtl::HRESULT THostClient::IsHostStarted(rtl::BOOL32& started) {
    started = rtl::kFalse32;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "IsHostStarted");
        started = rtl::ToBool32(host.IsStarted());
    });
}

rtl::HRESULT THostClient::IsShuttingDown(rtl::BOOL32& shuttingDown) {
    shuttingDown = rtl::kFalse32;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("Client", "IsShuttingDown");
        shuttingDown = rtl::ToBool32(host.IsShuttingDown());
    });
}

// Only reaching the host and the process-name check run under SafeCall; nothing is recorded in the
// call log here.
rtl::HRESULT THostClient::RunProcess(const char* processName, char* parameters, int32_t parametersSize,
                                     gorvik::IServerView* view) {
    THost* host = nullptr;
    const rtl::HRESULT alive = rtl::SafeCall([&] {
        host = &FLink.Host();
        if (!processName)
            throw rtl::Exception("No process name");
    });
    if (rtl::Failed(alive))
        return alive;
    // Called outside SafeCall, so the host's HRESULT reaches the caller unchanged.
    return host->RunProcess(processName, parameters, parametersSize, view);
}

// ---- THostNavigationService ---------------------------------------------------------------------

rtl::HRESULT THostNavigationService::ResolveAddress(const std::u16string& address, std::u16string& resolved) {
    // An address that is a key of the preferences' aliases resolves to its alias; any other
    // resolves to itself. One lookup only, so an alias that is itself a key is not followed.
    resolved.clear();
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("NavigationService", "ResolveAddress", {Quote(address)});
        const auto& aliases = host.Preferences().AddressAliases;
        const auto alias = aliases.find(address);
        resolved = alias != aliases.end() ? alias->second : address;
    });
}

rtl::HRESULT THostNavigationService::SplitAddress(const std::u16string& address, std::u16string& protocol,
                                                  std::u16string& path, std::u16string& rest) {
    protocol.clear();
    path.clear();
    rest.clear();
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("NavigationService", "SplitAddress", {Quote(address)});
        std::u16string remainder = address;
        const size_t scheme = remainder.find(u"://");
        // scheme > 0 keeps an address that begins with "://" whole, with no protocol.
        if (scheme != std::u16string::npos && scheme > 0) {
            protocol = remainder.substr(0, scheme);
            remainder = remainder.substr(scheme + 3);
        }
        // rest keeps its leading "#" or "?"; with neither, cut is npos and the whole remainder is
        // the path.
        const size_t cut = remainder.find_first_of(u"#?");
        path = remainder.substr(0, cut);
        if (cut != std::u16string::npos)
            rest = remainder.substr(cut);
    });
}

rtl::HRESULT THostNavigationService::OpenAddress(int32_t mode, const std::u16string& address,
                                                 rtl::BOOL32& handled) {
    handled = rtl::kFalse32;
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("NavigationService", "OpenAddress", {Number(mode), Quote(address)});
        std::u16string protocol, path, rest;
        // Goes through this object's SplitAddress, so the log shows a SplitAddress entry right
        // after this OpenAddress entry.
        rtl::CheckResult(SplitAddress(address, protocol, path, rest));
        const std::string file = Utf16ToUtf8(path);
        // Only an address with no protocol that names an existing file is opened, with an empty
        // kind; any other address returns success with handled false.
        if (!protocol.empty() || !rtl::FileExists(file))
            return;
        rtl::ComPtr<gorvik::IServerDocument> document = host.Documents().Open({}, file);
        // handled is true only when a document was opened and the host could show it.
        handled = rtl::ToBool32(document && host.Documents().Show(document.get()));
    });
}

} // namespace host
