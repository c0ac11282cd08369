// The host's client interface as the plug-in holds it, with the process launcher it answers and
// the navigation service it hands out.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/HostLink.h"
#include "rtl/Interfaces.h"

namespace host {

// Answers both the plug-in's client calls and its process-launch calls from one reference-counted
// object. FLink ties it to the host, and FNavigation keeps the navigation service it hands out.
class THostClient
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IClient, gorvik::IProcessLauncher> {
public:
    // Explicit, so a THostLink never becomes a client through an implicit conversion; the link is
    // taken by value and kept in FLink.
    explicit THostClient(THostLink link);

    rtl::HRESULT SendNotification(rtl::IInterface* notification) override;
    rtl::HRESULT RegisterNotificationHandler(gorvik::INotificationHandler* handler) override;
    rtl::HRESULT UnregisterNotificationHandler(gorvik::INotificationHandler* handler) override;
    rtl::HRESULT IsBlockingNotifications(rtl::BOOL32& blocking) override;
    rtl::HRESULT GetCurrentView(gorvik::IServerView** view) override;
    rtl::HRESULT GetDocumentByPath(const std::u16string& path, gorvik::IServerDocument** document) override;
    rtl::HRESULT OpenDocument(const std::u16string& kind, const std::u16string& fileName,
                              gorvik::IServerDocument** document) override;
    rtl::HRESULT ShowDocument(gorvik::IServerDocument* document) override;
    rtl::HRESULT GetDocumentKindOfFile(const std::u16string& fileName, std::u16string& kind) override;
    rtl::HRESULT GetDocumentKindImageName(const std::u16string& kind, int32_t imageKind,
                                          std::u16string& imageName) override;
    rtl::HRESULT GetSaveNotifier(gorvik::IServerDocument* document) override;
    rtl::HRESULT GetServerModuleCount(int32_t& count) override;
    rtl::HRESULT GetServerModule(int32_t index, gorvik::IServerModule** module) override;
    rtl::HRESULT GetServerModuleByName(const std::u16string& name, gorvik::IServerModule** module) override;
    rtl::HRESULT StartServer(const std::u16string& name, gorvik::IServerModule** module) override;
    rtl::HRESULT AddPanelView(gorvik::IServerView* view) override;
    rtl::HRESULT GetGUIManager(gorvik::IGUIManager** manager) override;
    rtl::HRESULT GetApplicationHandle(os::HWND& handle) override;
    rtl::HRESULT GetMainWindowHandle(os::HWND& handle) override;
    // The host's user-interface font: "Tahoma", 8 points, regular, the window text colour.
    rtl::HRESULT GetDefaultFont(int32_t which, rtl::BOOL32& exists, std::u16string& name, int32_t& size,
                                int32_t& style, int32_t& colour, int32_t& charset) override;
    rtl::HRESULT GetOptionsManager(gorvik::IOptionsManager** manager) override;
    rtl::HRESULT GetNotificationRegistry(gorvik::INotificationRegistry** registry) override;
    rtl::HRESULT GetNavigationService(gorvik::INavigationService** service) override;
    rtl::HRESULT GetHelpReferenceFile(const std::u16string& reference, std::u16string& fileName) override;
    rtl::HRESULT IsHostStarted(rtl::BOOL32& started) override;
    rtl::HRESULT IsShuttingDown(rtl::BOOL32& shuttingDown) override;

    // The buffer is writable and comes with its size, so the launcher may write back into it
    // within parametersSize chars. The view is the server view the process is launched for.
    rtl::HRESULT RunProcess(const char* processName, char* parameters, int32_t parametersSize,
                            gorvik::IServerView* view) override;

private:
    // Each host object keeps its own copy of the link; THostNavigationService does the same in its
    // own FLink.
    THostLink FLink;
    // Held through a reference-counted pointer, so the service lives at least as long as this
    // client keeps it.
    rtl::ComPtr<gorvik::INavigationService> FNavigation;
};

// Reference addresses: "protocol://path#rest"; an address naming a file opens it as a document.
class THostNavigationService : public rtl::Implements<rtl::TInterfacedObject, gorvik::INavigationService> {
public:
    // The by-value link is moved into FLink, so a caller passing a temporary causes no second
    // copy.
    explicit THostNavigationService(THostLink link) : FLink(std::move(link)) {}

    // The address the host's aliases (THostPreferences::AddressAliases) name for it, else itself.
    rtl::HRESULT ResolveAddress(const std::u16string& address, std::u16string& resolved) override;
    rtl::HRESULT SplitAddress(const std::u16string& address, std::u16string& protocol, std::u16string& path,
                              std::u16string& rest) override;
    // The handled flag is an out-value apart from the HRESULT, so a call can succeed and still
    // report the address as not dealt with.
    rtl::HRESULT OpenAddress(int32_t mode, const std::u16string& address, rtl::BOOL32& handled) override;

private:
    THostLink FLink;
};

} // namespace host
