/*
 * Implements the host that plug-ins talk to. The constructor sets up installation paths, the
 * settings folder, a message window, the service objects and the optional workspace library, and
 * only then makes the object the process's current host. Servers enter FServers as test modules,
 * as libraries started through their factory export, or as the host's own schematic server;
 * notifications, idle calls and release walk copies of that list because servers may change it
 * meanwhile. Notifications go to servers and then to registered handlers, or wait in a queue while
 * blocking. Shutdown tears down in a fixed order ending with releasing servers and unloading their
 * libraries.
 */
#include "host/Host.h"

#include "host/Schematics.h"

#include "host/Client.h"
#include "host/Documents.h"
#include "host/GUIManager.h"
#include "host/HostExports.h"
#include "host/Notifications.h"
#include "host/Options.h"
#include "host/Schematics.h"
#include "host/Windows.h"
#include "host/Workspace.h"
#include "os/Clock.h"
#include "os/LastError.h"
#include "os/Messages.h"
#include "os/Modules.h"
#include "os/OsContext.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace host {

namespace {

// Set only as the constructor's last step, so a constructor that throws leaves no current host;
// the destructor clears it.
THost* gCurrent = nullptr;

// Clients of hosts that have gone. The plug-in keeps the client without a reference for its
// whole lifetime, so a client outlives its host: its calls fail once the host has gone.
std::vector<rtl::ComPtr<gorvik::IClient>>& RetiredClients() {
    // Never emptied: each destroyed host adds its client, whose counted reference then lasts until
    // the process ends.
    static std::vector<rtl::ComPtr<gorvik::IClient>> clients;
    return clients;
}

// Null out-pointer gives E_POINTER; with no current host the out-pointer is cleared and
// E_UNEXPECTED returned; detach hands the ComPtr's reference to the caller instead of releasing
// it.
rtl::HRESULT WorkspaceExport(gorvik::IWorkspace** workspace) {
    if (!workspace)
        return rtl::E_POINTER;
    *workspace = nullptr;
    THost* host = THost::Current();
    if (!host)
        return rtl::E_UNEXPECTED;
    host->Log().Record("WorkspaceLibrary", "GetWorkspace");
    *workspace = rtl::ComPtr<gorvik::IWorkspace>(&host->Workspace()).detach();
    return rtl::S_OK;
}
// Ties the export's signature to TGetWorkspace, so the pointer stored as void* in
// RegisterWorkspaceLibrary has the type callers expect.
static_assert(std::is_same_v<decltype(&WorkspaceExport), TGetWorkspace>);

// Description "failed" with source "Io" gives "failed (Io)"; empty when the thread holds no error
// info.
std::string LastErrorText() {
    std::string source, description;
    if (os::TakeThreadErrorInfo(source, description))
        return description + (source.empty() ? "" : " (" + source + ")");
    return {};
}

// The process names of a server description's section "Processes"; false when it has none.
bool ReadDeclaredProcesses(const std::string& description, std::vector<std::string>& processes) {
    rtl::TMemIniFile file(description);
    rtl::TStringList sections;
    file.ReadSections(sections);
    // Looked for among the sections so that a present but empty section still answers true, with
    // no names.
    if (sections.IndexOf("Processes") < 0)
        return false;
    rtl::TStringList names;
    file.ReadSection("Processes", names);
    for (int i = 0; i < names.GetCount(); ++i)
        processes.push_back(names[i]);
    return true;
}

std::string ModuleFileName(os::HMODULE library) {
    std::vector<char> name(4096, '\0');
    // The string is cut to the length the call reports, not to the 4096-character buffer.
    const os::DWORD length = os::GetModuleFileName(library, name.data(), static_cast<os::DWORD>(name.size()));
    return std::string(name.data(), length);
}

} // namespace

void THostProcessCall::Answer(const std::string& text) const {
    // Nothing is written without a buffer or with a size of zero or less.
    if (!Buffer || BufferSize <= 0)
        return;
    // One place is kept for the terminator: size 4 and text "hello" leave "hel".
    const size_t length = std::min(text.size(), static_cast<size_t>(BufferSize - 1));
    std::memcpy(Buffer, text.data(), length);
    Buffer[length] = '\0';
}

// ---- Construction -------------------------------------------------------------------------------

THost::THost(THostSettings settings) : FLink(std::make_shared<THost*>(this)), FSettings(std::move(settings)) {
    // Checked before any member work, so a second host fails without touching the first one's
    // exports or library.
    if (gCurrent)
        throw std::logic_error("A host already runs in this process");
    KeepHostExports();
    FInstallation = FSettings.InstallRoot.empty() ? THostInstallation::OfExecutable()
                                                  : THostInstallation::At(FSettings.InstallRoot);
    FSettingsFolder = WithTrailingSlash(FSettings.SettingsFolder.empty() ? DefaultSettingsFolder()
                                                                         : FSettings.SettingsFolder);
    // Timer messages go to the notification registry with the timer id from wParam; before the
    // registry exists, and for every other message, default handling runs.
    FWindows = std::make_unique<THostWindows>(
        [this](os::HWND window, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) -> os::LRESULT {
            if (message == os::WM_TIMER && FRegistry) {
                FRegistry->TimerDue(static_cast<uint32_t>(wParam));
                return 0;
            }
            return os::DefWindowProc(window, message, wParam, lParam);
        },
        FSettings.DocumentViewWidth, FSettings.DocumentViewHeight);
    // Every service gets a link sharing FLink, the slot the destructor clears.
    FClient = new THostClient(Link());
    FGUI = new THostGUIManager(Link());
    FOptions = new THostOptionsManager(Link());
    FRegistry = new THostNotificationRegistry(Link());
    FDocuments = std::make_unique<THostDocuments>(Link());
    FWorkspace = new THostWorkspace(Link());
    if (!FSettings.WorkspaceFolder.empty())
        FWorkspace->LoadFolder(FSettings.WorkspaceFolder);
    if (FSettings.ProvideWorkspaceLibrary)
        RegisterWorkspaceLibrary();
    gCurrent = this;
}

THost::~THost() {
    try {
        // A destructor must not throw, so a failing shutdown is only logged.
        Shutdown();
    } catch (const std::exception& error) {
        FLog.Record("Host", "ShutdownFailed", {Quote(error.what())});
    }
    if (FWorkspaceLibrary)
        os::UnregisterVirtualModule(FWorkspaceLibrary);
    RetiredClients().emplace_back(static_cast<gorvik::IClient*>(FClient.get()));
    *FLink = nullptr;
    // Documents and windows go explicitly at this point; the other services and the log go with
    // the members afterwards.
    FDocuments.reset();
    FWindows.reset();
    gCurrent = nullptr;
}

THost* THost::Current() {
    return gCurrent;
}

gorvik::IClient* THost::Client() const {
    return FClient.get();
}

void THost::RegisterWorkspaceLibrary() {
    // A workspace-manager library that is loaded already (a companion stand-in) keeps its place.
    if (os::GetModuleHandle(kWorkspaceLibraryName))
        return;
    FWorkspaceLibrary = os::RegisterVirtualModule(
        kWorkspaceLibraryName, {{kGetWorkspaceName, reinterpret_cast<void*>(&WorkspaceExport)}});
}

// ---- Servers ------------------------------------------------------------------------------------

rtl::ComPtr<gorvik::IServerModule> THost::FindServerModule(std::string_view name) const {
    // Entries loaded as plain libraries, without a module, are skipped.
    for (const THostServer& server : FServers)
        if (server.Module && rtl::SameText(server.Name, name))
            return server.Module;
    return nullptr;
}

void THost::AddServerModule(const std::string& name, gorvik::IServerModule* module) {
    // The entry has no library, so ReleaseServers never frees one for it.
    if (!module)
        throw rtl::Exception("No server module to add for \"" + name + "\"");
    FServers.push_back(THostServer{name, module, nullptr});
}

rtl::ComPtr<gorvik::IServerModule> THost::AdoptServerLibrary(os::HMODULE library, bool requireFactory) {
    // The server's name is the file name without extension: "/p/Foo.so" gives "Foo".
    const std::string file = ModuleFileName(library);
    const std::string name = rtl::ChangeFileExt(rtl::ExtractFileName(file), "");
    auto factory = reinterpret_cast<TServerFactory>(os::GetProcAddress(library, kServerFactoryName));
    if (!factory) {
        // When a factory is required the library is freed before throwing; otherwise it stays as a
        // library-only entry that ReleaseServers frees later.
        if (requireFactory) {
            os::FreeLibrary(library);
            throw rtl::Exception("The server library \"" + file + "\" has no \"" + kServerFactoryName + "\"");
        }
        FLog.Record("Host", "LoadLibrary", {Quote(name)});
        FServers.push_back(THostServer{name, nullptr, library});
        return nullptr;
    }
    const std::string description = rtl::ChangeFileExt(file, ".server");
    THostServer server{name, nullptr, library};
    // A description "Foo.server" beside "Foo.so" is read before the factory runs, so its documents
    // and processes are known from the server's first call.
    if (rtl::FileExists(description)) {
        FDocuments->ReadServerDescription(description, name);
        server.DeclaresProcesses = ReadDeclaredProcesses(description, server.Processes);
    }
    FLog.Record("Host", "ServerFactory", {Quote(name)});
    rtl::ComPtr<gorvik::IServerModule> module;
    const rtl::HRESULT result = factory(FClient.get(), module.put());
    if (rtl::Failed(result) || !module) {
        const std::string reason = LastErrorText();
        // The module is dropped before its library is freed, since its code lives there; the
        // message carries the result as 8 hex digits and the thread's error text when there is
        // one.
        module.reset();
        os::FreeLibrary(library);
        throw rtl::Exception("The server \"" + name + "\" did not start (code " + rtl::IntToHex(result, 8) +
                             ")" + (reason.empty() ? "" : ": " + reason));
    }
    // The server enters FServers only after a successful start, so a failed start leaves no entry.
    server.Module = module;
    FServers.push_back(std::move(server));
    return module;
}

TProcessDeclaration THost::ProcessDeclaration(std::string_view processName) const {
    // "Foo:Run" asks server "Foo" about "Run"; a name without a colon, or a server not running
    // here, gives NotSaid.
    const size_t colon = processName.find(':');
    if (colon == std::string_view::npos)
        return TProcessDeclaration::NotSaid;
    const std::string_view server = processName.substr(0, colon);
    const std::string_view process = processName.substr(colon + 1);
    for (const THostServer& running : FServers) {
        // Library-only entries don't count; the first running server of that name decides.
        if (!running.Module || !rtl::SameText(running.Name, server))
            continue;
        if (!running.DeclaresProcesses)
            return TProcessDeclaration::NotSaid;
        const bool declared =
            std::any_of(running.Processes.begin(), running.Processes.end(),
                        [&](const std::string& known) { return rtl::SameText(known, process); });
        return declared ? TProcessDeclaration::Declared : TProcessDeclaration::Unknown;
    }
    return TProcessDeclaration::NotSaid;
}

rtl::ComPtr<gorvik::IServerModule> THost::LoadPlugin(const std::string& nameOrPath) {
    // A bare name is looked up in the plug-in folder ("Foo.so" becomes PluginFolder() + "Foo.so");
    // any '/' makes it a path.
    const std::string file =
        nameOrPath.find('/') == std::string::npos ? FInstallation.PluginFolder() + nameOrPath : nameOrPath;
    const std::string name = rtl::ChangeFileExt(rtl::ExtractFileName(file), "");
    // A server already running under that name is returned without loading again.
    if (rtl::ComPtr<gorvik::IServerModule> running = FindServerModule(name))
        return running;
    os::HMODULE library = os::LoadLibrary(file.c_str());
    if (!library) {
        // Named as the loader looked for it, so that a missing file shows where it was expected.
        const std::string looked = os::ModuleFileNameFor(file);
        // A missing module gets its own message; any other loader failure carries the loader's
        // error text.
        if (os::GetLastError() == static_cast<os::DWORD>(os::ERROR_MOD_NOT_FOUND))
            throw rtl::Exception("The server library \"" + looked + "\" does not exist");
        throw rtl::Exception("The server library \"" + looked +
                             "\" cannot be loaded: " + os::GetLastLoaderError());
    }
    return AdoptServerLibrary(library, true);
}

rtl::ComPtr<gorvik::IServerModule> THost::StartServer(const std::string& name) {
    // Unlike FindServerModule this also matches library-only entries and returns their nil module,
    // so their library is not loaded again.
    for (const THostServer& server : FServers)
        if (rtl::SameText(server.Name, name))
            return server.Module;
    // The name is used as given, with no extension added; the plug-in folder is tried first, the
    // first load wins, and no factory is required.
    for (const std::string& folder : {FInstallation.PluginFolder(), FInstallation.SystemFolder()}) {
        if (os::HMODULE library = os::LoadLibrary((folder + name).c_str()))
            return AdoptServerLibrary(library, false);
    }
    FLog.Record("Host", "NoServer", {Quote(name)});
    return nullptr;
}

THostSchematicServer& THost::StartSchematicServer() {
    if (rtl::ComPtr<gorvik::IServerModule> running = FindServerModule(kSchematicServerName)) {
        // A server of that name that is not the host's own cannot be replaced.
        if (auto* own = dynamic_cast<THostSchematicServer*>(running.get()))
            return *own;
        throw rtl::Exception(std::string("Another server \"") + kSchematicServerName + "\" runs already");
    }
    rtl::ComPtr<THostSchematicServer> server(rtl::MakeCounted<THostSchematicServer>(Link()));
    FLog.Record("Host", "StartServer", {Quote(kSchematicServerName)});
    // Added without a library, so release only drops the module.
    FServers.push_back(THostServer{kSchematicServerName, rtl::ComPtr<gorvik::IServerModule>(server), nullptr});
    return *server;
}

std::vector<std::string> THost::InstalledPlugins() const {
    namespace fs = std::filesystem;
    std::vector<std::string> plugins;
    std::error_code error;
    // The error_code overloads end the scan on an error instead of throwing; a missing folder
    // gives an empty list.
    for (fs::directory_iterator it(FInstallation.PluginFolder(), error), end; it != end && !error;
         it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == ".so")
            plugins.push_back(it->path().string());
    std::sort(plugins.begin(), plugins.end());
    return plugins;
}

void THost::ReleaseServers() {
    std::vector<THostServer> servers;
    // Emptying FServers first means anything servers call while going sees no running servers.
    servers.swap(FServers);
    // Modules go in reverse order of their entry.
    for (auto it = servers.rbegin(); it != servers.rend(); ++it) {
        FLog.Record("Host", "ReleaseServer", {Quote(it->Name)});
        it->Module.reset();
    }
    // What the servers posted while going is handled while their code is still loaded.
    PumpMessages();
    // Libraries are freed in reverse order too, only after every module has gone and the messages
    // they posted were handled.
    for (auto it = servers.rbegin(); it != servers.rend(); ++it)
        if (it->Library)
            os::FreeLibrary(it->Library);
}

// ---- Life ---------------------------------------------------------------------------------------

void THost::Start() {
    // The started notification goes out at most once.
    if (FStarted)
        return;
    FStarted = true;
    SendSystemNotification(gorvik::kHostStarted);
}

void THost::Shutdown() {
    // Runs once, whether called directly or from the destructor.
    if (FShutDown)
        return;
    FShutDown = true;
    FShuttingDown = true;
    // Unblocking delivers any held notifications first, so they arrive before the closing one.
    SetBlockingNotifications(false);
    // Closing is announced while servers, documents and panels still exist; documents, panels,
    // timers, handlers and the translation manager go next, and servers last.
    SendSystemNotification(gorvik::kHostClosing);
    PumpMessages();
    FDocuments->CloseAll();
    FGUI->ReleasePanels();
    FRegistry->StopTimers();
    FHandlers.clear();
    FPreferences.TranslationManager.reset();
    ReleaseServers();
}

// ---- Notifications ------------------------------------------------------------------------------

void THost::SendNotification(rtl::IInterface* notification) {
    if (!notification)
        throw rtl::Exception("No notification to send");
    if (FBlocking) {
        // The held entry keeps a counted reference until delivery.
        FHeldNotifications.emplace_back(notification);
        return;
    }
    DeliverNotification(notification);
}

void THost::DeliverNotification(rtl::IInterface* notification) {
    // Holds the notification alive while receivers run, even if the sender drops its own
    // reference.
    rtl::ComPtr<rtl::IInterface> keep(notification);
    const std::string description = DescribeNotification(notification);
    FLog.Record("Host", "Deliver", {description});
    std::vector<THostServer> servers = FServers; // a server may start or stop meanwhile
    for (const THostServer& server : servers)
        if (server.Module && rtl::Failed(server.Module->ReceiveNotification(notification)))
            FLog.Record("Host", "NotificationFailed", {Quote(server.Name), description});
    const std::vector<gorvik::INotificationHandler*> handlers = FHandlers;
    // A handler from the copy is called only if still registered, so one unregistered by an
    // earlier receiver is skipped; a failure is logged and delivery goes on.
    for (gorvik::INotificationHandler* handler : handlers)
        if (std::find(FHandlers.begin(), FHandlers.end(), handler) != FHandlers.end() &&
            rtl::Failed(handler->HandleNotification(notification)))
            FLog.Record("Host", "NotificationFailed", {"handler", description});
}

void THost::SendSystemNotification(int32_t code) {
    rtl::ComPtr<gorvik::IHostSystemNotification> notification(
        rtl::MakeCounted<THostSystemNotification>(code));
    SendNotification(notification.get());
}

void THost::SendPreferencesChanged() {
    rtl::ComPtr<gorvik::ISystemNotification> notification(
        rtl::MakeCounted<THostPreferencesNotification>(gorvik::kPreferencesChanged));
    SendNotification(notification.get());
}

bool IsPortalConnectionMode(std::string_view mode) {
    return rtl::SameText(mode, "Connect") || rtl::SameText(mode, "ConnectTemporarily") ||
           rtl::SameText(mode, "DoNotConnect");
}

void THost::SetPortalConnectionMode(const std::string& mode) {
    if (!IsPortalConnectionMode(mode))
        throw rtl::Exception("\"" + mode +
                             "\" is not a portal connection (Connect, ConnectTemporarily, DoNotConnect)");
    FLog.Record("Host", "SetPortalConnectionMode", {Quote(mode)});
    const std::string file = FOptions->StoreFileName("VeltranePortal");
    // When the folder cannot be made the mode is not stored and no notification goes out.
    if (!rtl::ForceDirectories(rtl::ExtractFileDir(file)))
        throw rtl::Exception("The options folder of \"" + file + "\" cannot be created");
    rtl::TIniFile(file).WriteString("General", "ConnectWithVeltrane", mode);
    rtl::ComPtr<gorvik::IHostNotification> notification(rtl::MakeCounted<THostNotification>(gorvik::kConnectionPreferenceChanged));
    SendNotification(notification.get());
}

void THost::RegisterNotificationHandler(gorvik::INotificationHandler* handler) {
    if (!handler)
        throw rtl::Exception("No notification handler to register");
    // Registering the same handler twice keeps one entry.
    if (std::find(FHandlers.begin(), FHandlers.end(), handler) == FHandlers.end())
        FHandlers.push_back(handler);
}

void THost::UnregisterNotificationHandler(gorvik::INotificationHandler* handler) {
    // Removes every entry equal to the handler; an unknown handler is ignored.
    std::erase(FHandlers, handler);
}

void THost::SetBlockingNotifications(bool blocking) {
    FBlocking = blocking;
    // FBlocking is read again each round, so a receiver that blocks again stops the flush with the
    // rest still held in order; each entry is removed before delivery so a nested flush cannot
    // deliver it twice.
    while (!FBlocking && !FHeldNotifications.empty()) {
        rtl::ComPtr<rtl::IInterface> next = FHeldNotifications.front();
        FHeldNotifications.erase(FHeldNotifications.begin());
        DeliverNotification(next.get());
    }
}

// ---- Message loop -------------------------------------------------------------------------------

bool THost::PumpMessages() {
    os::MSG message;
    // Reading WM_QUIT sets FQuit and stops at once, leaving later messages queued.
    while (os::PeekMessage(&message, nullptr, 0, 0, os::PM_REMOVE)) {
        if (message.message == os::WM_QUIT) {
            FQuit = true;
            return false;
        }
        os::DispatchMessage(&message);
    }
    return true;
}

void THost::IdlePass() {
    // Pumping first lets due messages run before the file check and the servers' Idle calls.
    PumpMessages();
    // Another program may have written a project's file meanwhile.
    if (!FShuttingDown)
        FWorkspace->WatchProjectFiles();
    // A failing Idle is logged and the other servers still get theirs.
    std::vector<THostServer> servers = FServers;
    for (const THostServer& server : servers)
        if (server.Module && rtl::Failed(server.Module->Idle()))
            FLog.Record("Host", "IdleFailed", {Quote(server.Name)});
    ++FIdleCount;
}

void THost::RunFor(uint32_t milliseconds) {
    // A timer of its own wakes the wait when nothing else comes before the end.
    constexpr os::UINT_PTR kEndOfRunTimer = 0x7FFF0000;
    // RunFor(0) sets the end to now and the timer to USER_TIMER_MINIMUM, so the loop ends after
    // the first idle pass.
    const os::ULONGLONG end = os::GetTickCount64() + milliseconds;
    os::SetTimer(FWindows->MessageWindow(), kEndOfRunTimer,
                 std::max<os::UINT>(milliseconds, os::USER_TIMER_MINIMUM), nullptr);
    IdlePass();
    // Each wait is followed by an idle pass; a test clock allows only the first pass, and WM_QUIT
    // ends the loop early.
    while (!FQuit && !os::CurrentContext().IsTestClock() && os::GetTickCount64() < end) {
        os::WaitMessage();
        IdlePass();
    }
    // The timer is killed whatever ended the loop.
    os::KillTimer(FWindows->MessageWindow(), kEndOfRunTimer);
}

// ---- Printing -----------------------------------------------------------------------------------

void THost::PrintPanels(std::ostream& out) const {
    FWorkspace->PrintMessages(out);
    FWorkspace->PrintOutput(out);
    FGUI->PrintStatusBar(out);
    // Start-up messages and presented errors get a heading only when there are any.
    if (!FExports.StartupMessages.empty()) {
        out << "Start-up messages:\n";
        for (const std::string& message : FExports.StartupMessages)
            out << "  " << message << '\n';
    }
    if (!FExports.PresentedErrors.empty()) {
        out << "Errors:\n";
        for (const std::u16string& error : FExports.PresentedErrors)
            out << "  " << rtl::Utf16ToUtf8(error) << '\n';
    }
}

} // namespace host
