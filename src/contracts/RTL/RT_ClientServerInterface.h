// The contracts between the plug-in and its host application: the client interface and the
// services reached through it, the module, document, view, form, options-page and command
// contracts the plug-in implements for the host, and the notification interfaces both sides
// pass each other.
//
// Rules of every operation here: the result is a status (0 success, E_UNEXPECTED when an error
// was caught inside); results travel in trailing out-parameters, which the callee clears first;
// texts are wide (UTF-16) unless an operation names an 8-bit character buffer; Booleans are
// 32-bit (-1 true, 0 false, any non-zero read as true) unless a one-byte flag is named.
// Interfaces without a fixed identifier use name-based GUIDs.
#pragma once

#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

struct IClient;
struct IServerModule;
struct IServerDocument;
struct IServerView;
struct IDocumentOptionsView;
struct IExternalFormHolder;
struct IOptionsPage;
struct IGUIManager;
struct INotificationRegistry;
struct INavigationService;
struct IOptionsManager;
struct IOptionsReader;
struct IOptionsWriter;
struct INotificationHandler;
struct IServerNotificationHandler;
struct ICommandLauncher;
struct IProcessControl;

// ---- Notifications ----------------------------------------------------------------------------

// Marks an object as a notification; no operations of its own.
struct INotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{467DF16E-5433-43C2-8B16-7A64603811F2}");
    using Parent = rtl::IInterface;
};

// The plug-in's system notification (code 15: the preferences changed).
struct ISystemNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{9E615A33-EEEE-4970-88BE-FE8F4EF54DB8}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
};
inline constexpr int32_t kPreferencesChanged = 15;

// A document event (codes 1 opened, 4 renamed, 6 changed, 8 closed, 9 re-bind, 11 modified,
// 300 lock state), sent by the host and by the plug-in's documents.
struct IDocumentNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{85857F06-B665-4EA4-915E-752F027C32B2}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
    // The document concerned (counted on the way out); may be nil.
    virtual rtl::HRESULT GetDocument(IServerDocument** document) = 0;
    virtual rtl::HRESULT GetText1(std::u16string& text) = 0;
    virtual rtl::HRESULT GetText2(std::u16string& text) = 0;
};

// Two parallel text lists with a code; code 1 carries board ids and their firmware versions.
struct ISoftDesignNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{874E96B2-A3CD-44F8-AA5B-33A99289D3E4}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
    // Entry index of the first list (0 is the first); E_UNEXPECTED and an empty text beyond it.
    virtual rtl::HRESULT GetItem1(int32_t index, std::u16string& text) = 0;
    // Entries of the first list; senders fill both lists in step, so this counts both.
    virtual rtl::HRESULT GetCount1(int32_t& count) = 0;
    virtual rtl::HRESULT AddItem1(const std::u16string& text) = 0;
    virtual rtl::HRESULT GetItem2(int32_t index, std::u16string& text) = 0;
    virtual rtl::HRESULT AddItem2(const std::u16string& text) = 0;
};

// The host's own system notification: code 6 the host has started, 7 it is closing, 8 the
// design links are to be refreshed. No class of the plug-in implements it.
struct IHostSystemNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{B307F273-F4D7-4CA8-8118-C4A50255A271}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
};
inline constexpr int32_t kHostStarted = 6;
inline constexpr int32_t kHostClosing = 7;

// The host's message-list notification: codes 0 and 1 follow a message added to the list.
struct IHostMessageNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IHostMessageNotification");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
};

// A further host notification kind; code 10 follows a change of the portal connection
// preference.
struct IHostNotification : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{D802A993-1DE1-4737-8E44-0FFF7A2FCE81}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetCode(int32_t& code) = 0;
};
inline constexpr int32_t kConnectionPreferenceChanged = 10;

// A receiver of every notification the host delivers (registered through the client).
struct INotificationHandler : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INotificationHandler");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT HandleNotification(rtl::IInterface* notification) = 0;
};

// The periodic call-back of the host's notification registry, by registration cookie.
struct IServerNotificationHandler : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{5B4D5A6D-FA00-4B8D-A515-D5EE859192DC}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT HandleNotification(uint32_t cookie) = 0;
};

// A request queued with the host's main-thread synchronisation.
struct ISynchronizeRequest : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{AB8ABE6D-3AFB-43AA-803D-1A9B1838D78D}");
    using Parent = rtl::IInterface;
};

// Progress reports of a long operation (a device's programming, the firmware wizard).
struct IPercentCallback : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{AC86E527-3157-4CCC-8CA4-DB80A09A6F72}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT BeginProgress(const std::u16string& text, int32_t total) = 0;
    virtual rtl::HRESULT EndProgress() = 0;
    virtual rtl::HRESULT StepBy(int32_t count) = 0;
    virtual rtl::HRESULT Step() = 0;
};

// ---- The host's client and its services ---------------------------------------------------------

// The host's client interface: one per host, reached through the client holder.
struct IClient : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IClient");
    using Parent = rtl::IInterface;

    // Hands a notification to every running server.
    virtual rtl::HRESULT SendNotification(rtl::IInterface* notification) = 0;
    // Every later notification also goes to the handler, until it is removed.
    virtual rtl::HRESULT RegisterNotificationHandler(INotificationHandler* handler) = 0;
    virtual rtl::HRESULT UnregisterNotificationHandler(INotificationHandler* handler) = 0;
    // Non-zero while the host holds notifications back.
    virtual rtl::HRESULT IsBlockingNotifications(rtl::BOOL32& blocking) = 0;

    virtual rtl::HRESULT GetCurrentView(IServerView** view) = 0;
    // The document the host has open for the path; nil when none.
    virtual rtl::HRESULT GetDocumentByPath(const std::u16string& path, IServerDocument** document) = 0;
    // Opens (or finds) the file as a document of the kind; the out may be nil.
    virtual rtl::HRESULT OpenDocument(const std::u16string& kind, const std::u16string& fileName,
                                      IServerDocument** document) = 0;
    // Brings an open document to the front.
    virtual rtl::HRESULT ShowDocument(IServerDocument* document) = 0;
    // The host's document kind for a file ("FPGAPROJECT", "SCH", ...); empty when unknown.
    virtual rtl::HRESULT GetDocumentKindOfFile(const std::u16string& fileName, std::u16string& kind) = 0;
    // The host's image name for a document kind; the plug-in passes imageKind 1.
    virtual rtl::HRESULT GetDocumentKindImageName(const std::u16string& kind, int32_t imageKind,
                                                  std::u16string& imageName) = 0;
    // Tells the host's save notifier that the document has been written.
    virtual rtl::HRESULT GetSaveNotifier(IServerDocument* document) = 0;

    virtual rtl::HRESULT GetServerModuleCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetServerModule(int32_t index, IServerModule** module) = 0;
    // The running server of that name; nil when it does not run.
    virtual rtl::HRESULT GetServerModuleByName(const std::u16string& name, IServerModule** module) = 0;
    // Starts the named server when it does not run yet.
    virtual rtl::HRESULT StartServer(const std::u16string& name, IServerModule** module) = 0;

    // Registers a docking panel shown through the view.
    virtual rtl::HRESULT AddPanelView(IServerView* view) = 0;
    virtual rtl::HRESULT GetGUIManager(IGUIManager** manager) = 0;

    virtual rtl::HRESULT GetApplicationHandle(os::HWND& handle) = 0;
    virtual rtl::HRESULT GetMainWindowHandle(os::HWND& handle) = 0;
    // The host's user-interface font (the plug-in asks for which = 0); exists false when none.
    virtual rtl::HRESULT GetDefaultFont(int32_t which, rtl::BOOL32& exists, std::u16string& name,
                                        int32_t& size, int32_t& style, int32_t& colour, int32_t& charset) = 0;

    virtual rtl::HRESULT GetOptionsManager(IOptionsManager** manager) = 0;
    virtual rtl::HRESULT GetNotificationRegistry(INotificationRegistry** registry) = 0;
    virtual rtl::HRESULT GetNavigationService(INavigationService** service) = 0;
    // The help file the host names for a reference text; empty when none.
    virtual rtl::HRESULT GetHelpReferenceFile(const std::u16string& reference, std::u16string& fileName) = 0;

    virtual rtl::HRESULT IsHostStarted(rtl::BOOL32& started) = 0;
    virtual rtl::HRESULT IsShuttingDown(rtl::BOOL32& shuttingDown) = 0;
};

// Runs a host process by "Server:Process" name with a parameter text in an 8-bit buffer of
// parametersSize characters (terminator included), which the process may write its answer into.
// Reached by querying the client.
struct IProcessLauncher : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{8452C443-703F-4881-B7AC-C33550794AA6}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT RunProcess(const char* processName, char* parameters, int32_t parametersSize,
                                    IServerView* view) = 0;
};

// The host's frame: status bar, panels, context menus and shortcuts.
struct IGUIManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IGUIManager");
    using Parent = rtl::IInterface;

    // Codes 1..3 the text fields; -1 clear, -3 save, -4 restore, -5 progress bar on with the
    // text as caption, -6 progress bar off, -7 one progress step.
    virtual rtl::HRESULT SetStatus(int32_t code, const std::u16string& text) = 0;
    // Shows (-1) or hides (0) the panel of that name.
    virtual rtl::HRESULT SetPanelVisible(const std::u16string& panelName, rtl::BOOL32 visible) = 0;
    virtual rtl::HRESULT IsPanelVisible(const std::u16string& panelName, rtl::BOOL32& visible) = 0;
    // Whether the panel may be sized to fit its content.
    virtual rtl::HRESULT IsPanelSizable(const std::u16string& panelName, rtl::BOOL32& sizable) = 0;
    virtual rtl::HRESULT SetPanelSize(const std::u16string& panelName, int32_t width, int32_t height) = 0;
    // Shows the named context menu and returns when it is closed (its commands run meanwhile).
    virtual rtl::HRESULT ShowContextMenu(const std::u16string& menuName) = 0;
    // Looks the key with the given modifier states up among the host's shortcuts.
    virtual rtl::HRESULT FindShortcut(uint16_t virtualKey, rtl::BOOL32 alt, rtl::BOOL32 shift,
                                      rtl::BOOL32 ctrl, rtl::BOOL32& found) = 0;
    // Runs the shortcut the last FindShortcut found.
    virtual rtl::HRESULT RunFoundShortcut() = 0;
    // Passes a key press (no modifier state) to the host's shortcut handling.
    virtual rtl::HRESULT ProcessKey(uint16_t virtualKey) = 0;
};

// The host's periodic call-backs to registered handlers.
struct INotificationRegistry : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INotificationRegistry");
    using Parent = rtl::IInterface;
    // The handler is called back with the returned cookie; interval and flag are the host's
    // (documents pass 10000 and 1, panels 500 and 0).
    virtual rtl::HRESULT Register(IServerNotificationHandler* handler, int32_t interval, int32_t flag,
                                  uint32_t& cookie) = 0;
    virtual rtl::HRESULT Unregister(uint32_t cookie) = 0;
    virtual rtl::HRESULT SetEnabled(uint32_t cookie, int32_t enabled) = 0;
};

// The host's reference addresses.
struct INavigationService : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INavigationService");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT ResolveAddress(const std::u16string& address, std::u16string& resolved) = 0;
    virtual rtl::HRESULT SplitAddress(const std::u16string& address, std::u16string& protocol,
                                      std::u16string& path, std::u16string& rest) = 0;
    // handled non-zero when the host opened the address; the plug-in passes mode 0.
    virtual rtl::HRESULT OpenAddress(int32_t mode, const std::u16string& address, rtl::BOOL32& handled) = 0;
};

// The host's translation of form texts.
struct ITranslationManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ITranslationManager");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Translate(const std::u16string& context, const std::u16string& key,
                                   std::u16string& text, rtl::BOOL32& found) = 0;
    virtual rtl::HRESULT SetFormContext(const std::u16string& name) = 0;
    virtual rtl::HRESULT IsActive(rtl::BOOL32& active) = 0;
};

// Documents that open reference addresses themselves.
struct IAddressHandler : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IAddressHandler");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT OpenAddress(const std::u16string& address, rtl::BOOL32& handled) = 0;
};

// Documents that have a reference address of their own.
struct IAddressSource : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IAddressSource");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetAddress(std::u16string& address) = 0;
    // True when the document shows the address.
    virtual rtl::HRESULT MatchesAddress(const std::u16string& address, rtl::BOOL32& matches) = 0;
};

// Views that want to hear when their document is brought to the front for an address.
struct IDocumentActivation : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDocumentActivation");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Activate() = 0;
};

// ---- Options store ------------------------------------------------------------------------------

// Readers and writers of a server's options; fileName may be empty (the store's default).
struct IOptionsManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{C5CE4568-3135-4F54-BC6B-133F24EC3299}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetReader(const std::u16string& serverName, const std::u16string& fileName,
                                   IOptionsReader** reader) = 0;
    virtual rtl::HRESULT GetWriter(const std::u16string& serverName, IOptionsWriter** writer) = 0;
    virtual rtl::HRESULT OptionsExist(const std::u16string& serverName, const std::u16string& fileName,
                                      rtl::BOOL32& exist) = 0;
};

// A stored value or the given default.
struct IOptionsReader : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{9BF6BDCA-E3A7-43F7-9068-CF5E90D5A15B}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT ReadBool(const std::u16string& section, const std::u16string& key,
                                  rtl::BOOL32 defaultValue, rtl::BOOL32& value) = 0;
    virtual rtl::HRESULT ReadFloat(const std::u16string& section, const std::u16string& key,
                                   double defaultValue, double& value) = 0;
    virtual rtl::HRESULT ReadInteger(const std::u16string& section, const std::u16string& key,
                                     int32_t defaultValue, int32_t& value) = 0;
    virtual rtl::HRESULT ReadString(const std::u16string& section, const std::u16string& key,
                                    const std::u16string& defaultValue, std::u16string& value) = 0;
    // The section's key names, each followed by carriage return and line feed.
    virtual rtl::HRESULT ReadSectionKeys(const std::u16string& section, std::u16string& keys) = 0;
    virtual rtl::HRESULT SectionExists(const std::u16string& section, rtl::BOOL32& exists) = 0;
    virtual rtl::HRESULT ValueExists(const std::u16string& section, const std::u16string& key,
                                     rtl::BOOL32& exists) = 0;
};

struct IOptionsWriter : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{7303D360-3ADF-4893-B138-1D00446FE9AA}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT EraseSection(const std::u16string& section) = 0;
    virtual rtl::HRESULT WriteBool(const std::u16string& section, const std::u16string& key,
                                   rtl::BOOL32 value) = 0;
    virtual rtl::HRESULT WriteFloat(const std::u16string& section, const std::u16string& key,
                                    double value) = 0;
    virtual rtl::HRESULT WriteInteger(const std::u16string& section, const std::u16string& key,
                                      int32_t value) = 0;
    virtual rtl::HRESULT WriteString(const std::u16string& section, const std::u16string& key,
                                     const std::u16string& value) = 0;
};

// ---- Contracts the plug-in implements for the host -----------------------------------------------

// The plug-in as one server of the host.
struct IServerModule : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{CF7702C4-5044-49E3-BE46-37B9F8FB8203}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT Idle() = 0;
    virtual rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) = 0;
    virtual rtl::HRESULT CreateDocument(const std::u16string& kind, const std::u16string& fileName,
                                        IServerDocument** document) = 0;
    virtual rtl::HRESULT DestroyDocument(IServerDocument* document) = 0;
    virtual rtl::HRESULT GetClient(IClient** client) = 0;
    virtual rtl::HRESULT GetCommandLauncher(ICommandLauncher** launcher) = 0;
    virtual rtl::HRESULT GetDocumentCount(int32_t& count) = 0;
    // Index from 0; beyond the list the call fails.
    virtual rtl::HRESULT GetDocument(int32_t index, IServerDocument** document) = 0;
    virtual rtl::HRESULT GetModuleHandle(os::HINSTANCE& handle) = 0;
    virtual rtl::HRESULT GetModuleName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetProcessControl(IProcessControl** control) = 0;
    virtual rtl::HRESULT GetViewCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetView(int32_t index, IServerView** view) = 0;
    virtual rtl::HRESULT CreateDocumentOptionsView(const std::u16string& name,
                                                   IDocumentOptionsView** view) = 0;
    virtual rtl::HRESULT QueryObject(int32_t argument, rtl::IInterface** object) = 0;
    virtual rtl::HRESULT QueryObjectEx(int32_t argument1, int32_t argument2, rtl::IInterface** object) = 0;
    virtual rtl::HRESULT RemoveView(IServerView* view) = 0;
    virtual rtl::HRESULT AddView(IServerView* view) = 0;
    virtual rtl::HRESULT CreateDocumentEx(const std::u16string& kind, const std::u16string& fileName,
                                          uint8_t flag, IServerDocument** document) = 0;
};

// One document shown in the host's document tabs.
struct IServerDocument : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{AFC2251E-CC50-4C65-B58F-4C87F5F19584}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT AddView(IServerView* view) = 0;
    virtual rtl::HRESULT SetModified(rtl::BOOL32 modified) = 0;
    virtual rtl::HRESULT SetHostValue(int32_t value) = 0;
    virtual rtl::HRESULT SetHostValue2(int32_t value) = 0;
    virtual rtl::HRESULT DocumentHook() = 0;
    virtual rtl::HRESULT LoadDocument(int32_t& result) = 0;
    virtual rtl::HRESULT WriteDocument(int32_t saveOption, int32_t& result) = 0;
    virtual rtl::HRESULT GetHostCode(int32_t& value) = 0;
    virtual rtl::HRESULT GetHostCode2(int32_t& value) = 0;
    virtual rtl::HRESULT GetViewCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetFileName(std::u16string& fileName) = 0;
    virtual rtl::HRESULT Rename(const std::u16string& newFileName, std::u16string& oldFileName) = 0;
    virtual rtl::HRESULT GetKind(std::u16string& kind) = 0;
    virtual rtl::HRESULT GetModified(rtl::BOOL32& modified) = 0;
    virtual rtl::HRESULT GetHostValue(int32_t& value) = 0;
    virtual rtl::HRESULT GetHostValue2(int32_t& value) = 0;
    virtual rtl::HRESULT GetFileSize(double& size) = 0;
    virtual rtl::HRESULT RefreshFileSize() = 0;
    virtual rtl::HRESULT GetServerModule(IServerModule** module) = 0;
    // Index from 0; beyond the list the call fails.
    virtual rtl::HRESULT GetView(int32_t index, IServerView** view) = 0;
    // The first view whose name matches ignoring ASCII case; nil when none.
    virtual rtl::HRESULT FindViewByName(const std::u16string& name, IServerView** view) = 0;
    virtual rtl::HRESULT NotifyViews(rtl::IInterface* notification) = 0;
    virtual rtl::HRESULT GetHostCode3(int32_t& value) = 0;
    virtual rtl::HRESULT GetQualifiedKind(std::u16string& kind) = 0;
    virtual rtl::HRESULT SetFileSize(double size) = 0;
    // messageKind 1 message panel, 2 warning box, other nothing; result -1 when another holds the lock.
    virtual rtl::HRESULT CheckLock(int32_t messageKind, int32_t& result) = 0;
    virtual rtl::HRESULT AcquireLock() = 0;
    virtual rtl::HRESULT ReleaseLock() = 0;
    virtual rtl::HRESULT CloseFileHandle() = 0;
    virtual rtl::HRESULT ReopenFileHandle() = 0;
    virtual rtl::HRESULT IsLocked(uint8_t& locked) = 0;
    virtual rtl::HRESULT Save(int32_t saveOption, int32_t& result) = 0;
    virtual rtl::HRESULT SaveAs(const std::u16string& newFileName, int32_t saveOption, int32_t& result) = 0;
    virtual rtl::HRESULT QueryText(int32_t value1, const std::u16string& text, int32_t value2, int32_t value3,
                                   rtl::BOOL32& answer) = 0;
    virtual rtl::HRESULT DocumentHook2() = 0;
    virtual rtl::HRESULT QueryInterfaceObject(rtl::IInterface** object) = 0;
    virtual rtl::HRESULT TextHook(const std::u16string& text, int32_t value) = 0;
    virtual rtl::HRESULT IsFileOfKind(const std::u16string& filePath, rtl::BOOL32& ofKind) = 0;
    virtual rtl::HRESULT QueryFlag(int32_t value1, int32_t value2, int32_t value3, rtl::BOOL32& answer) = 0;
};

// A plug-in window the host places in one of its frames.
struct IExternalForm : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{85961389-4EF1-4825-837C-ACB084EAD26D}");
    using Parent = rtl::IInterface;
    // nil takes the window away (the form object survives).
    virtual rtl::HRESULT SetHolder(IExternalFormHolder* holder) = 0;
    virtual rtl::HRESULT ShowInParent() = 0;
    virtual rtl::HRESULT ReleaseWindow() = 0;
    virtual rtl::HRESULT GetBounds(int32_t& left, int32_t& top, int32_t& width, int32_t& height) = 0;
    virtual rtl::HRESULT GetCaption(std::u16string& caption) = 0;
    // 0 while the window does not exist; the call does not create it.
    virtual rtl::HRESULT GetHandle(os::HWND& handle) = 0;
    virtual rtl::HRESULT HideForm() = 0;
    virtual rtl::HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual rtl::HRESULT FocusForm() = 0;
    virtual rtl::HRESULT ShowForm() = 0;
    virtual rtl::HRESULT FocusActiveControl() = 0;
};

// The window that hosts an external form.
struct IExternalFormHolder : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{4BAA917E-1FFF-4381-9A43-24952D1796B1}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetHandle(os::HWND& handle) = 0;
    virtual rtl::HRESULT SetDialogHandle(os::HWND handle) = 0;
};

// A view: an external form with a name, parameters and notifications.
struct IServerView : IExternalForm {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{E41CD335-2DA9-45DA-84BB-7A2065F0E107}");
    using Parent = IExternalForm;
    virtual rtl::HRESULT GetViewKindCode(int32_t& code) = 0;
    virtual rtl::HRESULT GetViewName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetViewParameters(std::u16string& parameters) = 0;
    virtual rtl::HRESULT SetViewParameters(const std::u16string& parameters) = 0;
    virtual rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) = 0;
    virtual rtl::HRESULT GetViewParametersEx(int32_t value, std::u16string& parameters) = 0;
    virtual rtl::HRESULT SetViewParametersEx(const std::u16string& parameters) = 0;
};

// A view of a document.
struct IServerDocumentView : IServerView {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{CBB0773D-D227-45E6-8479-0C6BB13DC8D3}");
    using Parent = IServerView;
    virtual rtl::HRESULT GetDocument(IServerDocument** document) = 0;
    virtual rtl::HRESULT ViewHook() = 0;
    // The command launcher calls it on the host's current view after every command.
    virtual rtl::HRESULT UpdateStatusBar() = 0;
};

// Further view operations the host may call.
struct IServerViewExtension : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{A5CD292C-1BC2-415F-8E8D-3135940B1263}");
    using Parent = rtl::IInterface;
    // target: a host object whose cursor operation the view calls with the "not allowed" cursor.
    virtual rtl::HRESULT ShowRefusedCursor(rtl::IInterface* target) = 0;
    virtual rtl::HRESULT ViewHook1(int32_t value) = 0;
    virtual rtl::HRESULT ViewHook2(int32_t value) = 0;
    virtual rtl::HRESULT ViewHook3(int32_t value) = 0;
    virtual rtl::HRESULT QueryAccept(int32_t value1, int32_t value2, int32_t value3, rtl::BOOL32& accept) = 0;
};

// The host object a view is handed when the host asks it to show the refused cursor: the view
// sets that object's cursor.
struct ICursorTarget : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ICursorTarget");
    using Parent = rtl::IInterface;
    // A predefined system cursor by its number (32648: "not allowed").
    virtual rtl::HRESULT SetCursor(int32_t cursor) = 0;
};

// An options form of a document kind; its 8-bit operations pass texts unchanged.
struct IDocumentOptionsView : IExternalForm {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{7786EE64-CE9F-4D1B-8CFB-69D04D529848}");
    using Parent = IExternalForm;
    virtual rtl::HRESULT SetOptionsText(const std::u16string& text) = 0;
    virtual rtl::HRESULT GetState(rtl::BOOL32& state) = 0;
    virtual rtl::HRESULT Action1() = 0;
    virtual rtl::HRESULT Action2() = 0;
    virtual rtl::HRESULT GetState2(rtl::BOOL32& state) = 0;
    virtual rtl::HRESULT Action3() = 0;
    virtual rtl::HRESULT Action4() = 0;
    virtual rtl::HRESULT SetValuePair(const char* name, const char* value) = 0;
    virtual rtl::HRESULT GetValue(const char* name, int32_t& value) = 0;
};

// One page of the host's options dialog.
struct IOptionsPage : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{A3485CBA-742A-4E23-A4FC-DDE1923F7069}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetModified(rtl::BOOL32& modified) = 0;
    virtual rtl::HRESULT SetModified(uint8_t modified) = 0;
    virtual rtl::HRESULT SaveValues() = 0;
    virtual rtl::HRESULT LoadValues() = 0;
    virtual rtl::HRESULT GetPageFlags(int32_t& flags) = 0;
    virtual rtl::HRESULT SetDefaults() = 0;
    virtual rtl::HRESULT PageHook() = 0;
};

// The module's options pages and its whole-settings load and save.
struct IOptionsPageProvider : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{37898B64-0BA4-498D-8C2F-9355A98BAA40}");
    using Parent = rtl::IInterface;
    // nil for a name that is not registered.
    virtual rtl::HRESULT CreateOptionsPage(const std::u16string& pageName, IOptionsPage** page) = 0;
    virtual rtl::HRESULT SaveOptions() = 0;
    virtual rtl::HRESULT LoadOptions() = 0;
};

// Named commands with parameter texts (8-bit, zero-terminated). The state query receives the
// host's parameter buffer, which a state handler may write into, and a caption buffer; both
// travel with their sizes in characters (terminator included).
struct ICommandLauncher : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{B3F5F50A-C728-462B-8C35-0AF07AEFE6D5}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT RunCommand(const char* commandName, const char* parameters, int32_t unused,
                                    IServerView* view) = 0;
    // enabled, checked (flag2), shown (flag3), caption, flag5.
    virtual rtl::HRESULT GetCommandState(const char* commandName, char* parameters, int32_t parametersSize,
                                         IServerView* view, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                         rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                         uint8_t& flag5) = 0;
};

// The host's process counter kept by the module.
struct IProcessControl : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{BAF46BDA-19A1-4848-BFAC-2BEC078C8911}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetLevel(int32_t& level) = 0;
    virtual rtl::HRESULT DecrementLevel(int32_t value1, int32_t value2) = 0;
    virtual rtl::HRESULT IncrementLevel(int32_t value1, int32_t value2) = 0;
    virtual rtl::HRESULT SetLevel(int32_t level) = 0;
};

} // namespace gorvik
