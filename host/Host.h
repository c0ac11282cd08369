// The host stand-in: one object per process that plays the host application for the plug-in.
// It loads plug-in servers (or takes test fakes), hands them its client interface, offers its
// services (documents and views, panels and the status bar, options, notifications, processes by
// name, the design workspace, the flat exports), runs the message loop with idle calls, and
// records every call the plug-in makes so that tests can check what the plug-in told the host.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/CallLog.h"
#include "host/HostLink.h"
#include "host/Installation.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os {
struct LOGFONTA;
}

namespace host {

class THostClient;
class THostDocuments;
class THostGUIManager;
class THostNotificationRegistry;
class THostOptionsManager;
class THostSchematicServer;
class THostWindows;
class THostWorkspace;

// The plug-in's factory export "ServerFactory": the host's client in, the module out.
using TServerFactory = rtl::HRESULT (*)(gorvik::IClient* client, gorvik::IServerModule** module);
inline constexpr const char* kServerFactoryName = "ServerFactory";

struct THostSettings {
    std::string InstallRoot;     // "": the folder of the running executable
    std::string SettingsFolder;  // "": DefaultSettingsFolder()
    std::string WorkspaceFolder; // "": the workspace starts without projects
    // Registers the workspace-manager library "TorvalBeskin.DLL" in-process, so that the plug-in
    // finds the design workspace through its export "GetWorkspace".
    bool ProvideWorkspaceLibrary = true;
    // The size a shown document view gets in its frame.
    int DocumentViewWidth = 800;
    int DocumentViewHeight = 600;
};

// The host's answers to the preference exports and the help-topic export.
struct THostPreferences {
    bool UseLuna = false;
    bool HideFloatingPanels = false;
    bool UseExternalWebBrowser = true;
    bool IntegratedHelpSystem = false;
    bool UseSystemLocaleLanguage = false;
    bool UseLocalizedDialogs = false;
    // Help key -> (help file, topic).
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> HelpTopics;
    // Help reference -> help file (IClient.GetHelpReferenceFile).
    std::map<std::u16string, std::u16string> HelpReferenceFiles;
    // Reference address -> the address the navigation service resolves it to; others stay as they are.
    std::map<std::u16string, std::u16string> AddressAliases;
    rtl::ComPtr<gorvik::ITranslationManager> TranslationManager;
    // How the host adjusts a logical font for the system's locale (ClientAPI_UpdateFont): the
    // answer, non-zero when it changed the font. Unset, the host leaves every font as it is (0).
    std::function<int32_t(os::LOGFONTA& font)> UpdateFont;
};

// One running server of the host.
struct THostServer {
    std::string Name;                          // "Gorvik", compared ignoring case
    rtl::ComPtr<gorvik::IServerModule> Module; // nil for a library without server module
    os::HMODULE Library = nullptr;             // loaded by the host; nullptr for a test fake
    // The processes its server description declares (section "Processes"); without that section
    // the server declares none and every name is taken as its own.
    std::vector<std::string> Processes{};
    bool DeclaresProcesses = false;
};

// What a server says of a process name: it runs it, it has no such process, or it did not say
// (not loaded here, or its description declares no processes).
enum class TProcessDeclaration { Declared, Unknown, NotSaid };

// A host process being run: its name, its parameter text and the caller's buffer, which the
// process may answer into.
struct THostProcessCall {
    std::string Name;       // "Server:Process"
    std::string Parameters; // the text in the buffer when the call came
    char* Buffer = nullptr;
    int32_t BufferSize = 0; // characters, terminator included
    gorvik::IServerView* View = nullptr;

    // Writes the answer into the caller's buffer, cut to its size.
    void Answer(const std::string& text) const;
};
using TProcessHandler = std::function<rtl::HRESULT(const THostProcessCall& call)>;

// What running a process of a server that does not run here does: a plug-in's call is only
// recorded, as a host without that server does; a process named on the command line fails.
enum class TUnknownServer { Record, Fail };

// Whether the text is a process name "Server:Process" (a server name before the colon).
bool IsProcessName(std::string_view name);
// The process name of a "Server:Process|Parameters" text, trimmed.
std::string ProcessNameOf(std::string_view processAndParameters);
// Whether the text is one of the portal connection preferences: Connect, ConnectTemporarily or
// DoNotConnect, ignoring case.
bool IsPortalConnectionMode(std::string_view mode);

// What the flat exports were told that is not a plain record.
struct THostExportState {
    std::vector<std::string> StartupMessages;
    int CursorDepth = 0;
    // Errors the plug-in described (SetErrorInfo) and asked the host to present (HandleException).
    std::u16string ErrorMessage;
    std::u16string ErrorDetails;
    std::vector<std::u16string> PresentedErrors;
};

class THost {
public:
    // Becomes the process's current host; only one exists at a time.
    explicit THost(THostSettings settings = {});
    // Shuts down when that has not happened, then releases everything.
    ~THost();
    THost(const THost&) = delete;
    THost& operator=(const THost&) = delete;

    // The host the flat exports answer for; nullptr when none exists.
    static THost* Current();

    const THostInstallation& Installation() const { return FInstallation; }
    const std::string& SettingsFolder() const { return FSettingsFolder; }
    const THostSettings& Settings() const { return FSettings; }
    THostCallLog& Log() { return FLog; }
    const THostCallLog& Log() const { return FLog; }
    THostPreferences& Preferences() { return FPreferences; }
    THostExportState& Exports() { return FExports; }
    THostLink Link() const { return THostLink(FLink); }

    gorvik::IClient* Client() const;
    THostGUIManager& GUI() const { return *FGUI; }
    THostDocuments& Documents() const { return *FDocuments; }
    THostWorkspace& Workspace() const { return *FWorkspace; }
    THostNotificationRegistry& Registry() const { return *FRegistry; }
    THostOptionsManager& Options() const { return *FOptions; }
    THostWindows& Windows() const { return *FWindows; }

    // ---- Servers --------------------------------------------------------------------------------
    // Loads a plug-in library (a path, or a name looked up in the plug-in folder), reads its
    // server description beside it, calls its "ServerFactory" with the client and adds the
    // module. Raises rtl::Exception naming the library when any step fails.
    rtl::ComPtr<gorvik::IServerModule> LoadPlugin(const std::string& nameOrPath);
    // Adds a server module made elsewhere (a test fake) under the name.
    void AddServerModule(const std::string& name, gorvik::IServerModule* module);
    // The running server of that name (ignoring case); nil when none.
    rtl::ComPtr<gorvik::IServerModule> FindServerModule(std::string_view name) const;
    const std::vector<THostServer>& Servers() const { return FServers; }
    // Whether the running server of the process name "Server:Process" declares that process
    // (ignoring case).
    TProcessDeclaration ProcessDeclaration(std::string_view processName) const;
    // Starts the server of that name when it does not run: the library "<name>" of the plug-in
    // folder or of the "System" folder is loaded; when it has a "ServerFactory" its module runs.
    // Nil module when there is none (also when only a library without module was loaded).
    rtl::ComPtr<gorvik::IServerModule> StartServer(const std::string& name);
    // Starts the host's own schematic editor server "SCH" when it does not run; from then on the
    // sheets the host opens are its documents.
    THostSchematicServer& StartSchematicServer();
    // Every plug-in library of the plug-in folder, in name order.
    std::vector<std::string> InstalledPlugins() const;

    // ---- Processes -------------------------------------------------------------------------------
    // A handler for the process name (ignoring case), before the host's own handling.
    void RegisterProcess(const std::string& name, TProcessHandler handler);
    // Runs "Server:Process": a registered handler; the host's own "Client:" processes and the
    // workspace manager's "TorvalBeskin:" processes; the command of a running server module;
    // else the call is recorded and, as `unknown` says, succeeds or fails naming the server.
    // Fails for a name without ':'.
    rtl::HRESULT RunProcess(const std::string& name, char* parameters, int32_t parametersSize,
                            gorvik::IServerView* view, TUnknownServer unknown = TUnknownServer::Record);
    // "Server:Process|parameters" with a buffer of its own; the answer written into it comes back.
    rtl::HRESULT RunProcessText(const std::string& processAndParameters, std::string* answer = nullptr,
                                TUnknownServer unknown = TUnknownServer::Record);

    // ---- Life ------------------------------------------------------------------------------------
    // The host has started: IsHostStarted answers true and notification 6 goes to every server.
    void Start();
    bool IsStarted() const { return FStarted; }
    // Notification 7, every document closed and panel taken down, every server released and its
    // library unloaded. Runs once.
    void Shutdown();
    bool IsShuttingDown() const { return FShuttingDown; }

    // ---- Notifications ---------------------------------------------------------------------------
    // To every running server and every registered handler; held back while blocking.
    void SendNotification(rtl::IInterface* notification);
    // The host's system notification: 6 started, 7 closing, 8 design links to be refreshed.
    void SendSystemNotification(int32_t code);
    // The host's preferences changed (system notification 15).
    void SendPreferencesChanged();
    // Stores the portal connection preference ("Connect", "ConnectTemporarily", "DoNotConnect")
    // in the options of "VeltranePortal" and sends the host notification 10.
    void SetPortalConnectionMode(const std::string& mode);
    void RegisterNotificationHandler(gorvik::INotificationHandler* handler);
    void UnregisterNotificationHandler(gorvik::INotificationHandler* handler);
    // While blocking, notifications wait; releasing the block delivers them in order.
    void SetBlockingNotifications(bool blocking);
    bool IsBlockingNotifications() const { return FBlocking; }

    // ---- Message loop ----------------------------------------------------------------------------
    // Dispatches every message that is due now; false when WM_QUIT was read.
    bool PumpMessages();
    // Pumps, looks at the files of the open projects (WatchProjectFiles), then calls Idle on every
    // running server.
    void IdlePass();
    // The message loop for `milliseconds` of the clock: messages and timers as they come due,
    // an idle pass whenever the queue has run empty. Ends early on WM_QUIT. Waits for the real
    // clock only; with a test clock it makes one pass.
    void RunFor(uint32_t milliseconds);
    int IdleCount() const { return FIdleCount; }
    bool QuitRequested() const { return FQuit; }

    // ---- Printing --------------------------------------------------------------------------------
    // The Messages and Output panels, the status bar and the start-up messages.
    void PrintPanels(std::ostream& out) const;

private:
    void DeliverNotification(rtl::IInterface* notification);
    rtl::HRESULT RunHostProcess(const THostProcessCall& call, const std::string& process);
    rtl::HRESULT RunWorkspaceProcess(const THostProcessCall& call, const std::string& process);
    // Starts the server of a library just loaded, named as its file; the server keeps that load.
    rtl::ComPtr<gorvik::IServerModule> AdoptServerLibrary(os::HMODULE library, bool requireFactory);
    void RegisterWorkspaceLibrary();
    void ReleaseServers();

    std::shared_ptr<THost*> FLink;
    THostSettings FSettings;
    THostInstallation FInstallation;
    std::string FSettingsFolder;
    THostCallLog FLog;
    THostPreferences FPreferences;
    THostExportState FExports;
    std::unique_ptr<THostWindows> FWindows;
    rtl::ComPtr<THostClient> FClient;
    rtl::ComPtr<THostGUIManager> FGUI;
    rtl::ComPtr<THostOptionsManager> FOptions;
    rtl::ComPtr<THostNotificationRegistry> FRegistry;
    std::unique_ptr<THostDocuments> FDocuments;
    rtl::ComPtr<THostWorkspace> FWorkspace;
    std::vector<THostServer> FServers;
    // Not counted: a handler unregisters itself when it goes.
    std::vector<gorvik::INotificationHandler*> FHandlers;
    std::vector<rtl::ComPtr<rtl::IInterface>> FHeldNotifications;
    std::vector<std::pair<std::string, TProcessHandler>> FProcesses;
    os::HMODULE FWorkspaceLibrary = nullptr;
    bool FStarted = false;
    bool FShuttingDown = false;
    bool FShutDown = false;
    bool FBlocking = false;
    bool FQuit = false;
    int FIdleCount = 0;
};

} // namespace host
