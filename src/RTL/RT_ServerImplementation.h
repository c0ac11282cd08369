// The plug-in as a server of the host: the module base through which the host creates and
// destroys documents, hands the plug-in its idle time and notifications, and asks for views,
// options pages, the command launcher and the process counter; the command launcher with the
// named commands the host's menus run; the process counter; the module-wide create and destroy
// hooks; the plug-in application that receives the idle time; and the hook that names the
// plug-in library as the source of every error the host is told about.
//
// Every host-facing operation here answers a status: 0, or E_UNEXPECTED when an error was raised
// inside, with the error's message left as the thread's error information. The module's own
// operations that descendants replace are the Do... operations below, one for each host
// operation of the same name.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "os/WinTypes.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace gorvik {

// ---- The plug-in application --------------------------------------------------------------------

// The plug-in's application object as the module drives it: the window its forms and message
// boxes belong to (the host's application window once a module exists), and its idle processing
// (idle event, hints, action updates), which the window toolkit installs and which must never
// wait for input. Without idle processing the idle step does nothing of its own.
struct TPluginApplication {
    os::HWND Handle = nullptr;
    std::function<void()> ProcessIdle;
};
TPluginApplication& PluginApplication();

// ---- Module-wide hooks and error information -------------------------------------------------------

// Procedures without arguments run at the end of every module's construction (first, then
// second, each when set) and at the start of its destruction.
using TModuleHook = void (*)();
extern TModuleHook ModuleCreateHooks[2];
extern TModuleHook ModuleDestroyHooks[2];

// The file name, without folder, of the module this code is linked into (the plug-in library,
// or the program that links the system directly); empty when it cannot be told.
std::string GetLibraryFileName();
// Library start: from now on every error that reaches the host carries the library's file name
// as its source. Library shut-down puts the previous source back.
void InstallErrorInfoHook();
void RemoveErrorInfoHook();

// ---- Commands ----------------------------------------------------------------------------------

// A command's run handler: the host's view (may be nil) and the host's parameter text.
using TCommandRunHandler = void (*)(IServerView* view, const char* parameters);
// A command's state handler: the host's view and its parameter buffer of parametersSize
// characters (terminator included), which the handler may write into, then the five state
// outputs with their presets. The caption is copied into the host's caption buffer afterwards,
// cut to the buffer's size.
using TCommandStateHandler = void (*)(IServerView* view, char* parameters, int32_t parametersSize,
                                      rtl::BOOL32& enabled, rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                      std::string& caption, uint8_t& flag5);

// The two handlers of one command; either may be nil.
class TCommandHandler : public rtl::TObject {
public:
    TCommandHandler(TCommandRunHandler runHandler, TCommandStateHandler stateHandler)
        : RunHandler(runHandler), StateHandler(stateHandler) {}

    TCommandRunHandler RunHandler;
    TCommandStateHandler StateHandler;
};

// The module's named commands. Names compare ignoring letter case; registering a name again
// keeps the first handlers. The host only borrows the launcher (its references count nothing);
// the module owns it.
class TCommandLauncher : public rtl::Implements<rtl::TInterfacedObjectNoRef, ICommandLauncher> {
public:
    explicit TCommandLauncher(std::string moduleName);
    ~TCommandLauncher() override;

    void RegisterCommand(std::string_view name, TCommandRunHandler runHandler,
                         TCommandStateHandler stateHandler);
    // The handlers registered under the name; nullptr for a name never registered.
    const TCommandHandler* FindCommand(std::string_view name) const;
    int CommandCount() const { return FCommands.GetCount(); }
    const std::string& ModuleName() const { return FModuleName; }

    // Runs the command's run handler with the view and the parameters, then refreshes the host's
    // status bar (the current document view's own status, else fields 1 to 3 cleared). A name
    // never registered, or a command without run handler, succeeds and does nothing.
    rtl::HRESULT RunCommand(const char* commandName, const char* parameters, int32_t unused,
                            IServerView* view) override;
    // Presets the outputs (enabled, not checked, shown, empty caption, flag5 0) whether the
    // command exists or not, then lets the command's state handler change them. A name never
    // registered succeeds with the presets.
    rtl::HRESULT GetCommandState(const char* commandName, char* parameters, int32_t parametersSize,
                                 IServerView* view, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                 rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                 uint8_t& flag5) override;

private:
    // The handlers of the name, nullptr for a null or unregistered name.
    const TCommandHandler* FindNamedCommand(const char* commandName) const;

    rtl::TStringList FCommands; // sorted, case-insensitive, duplicates ignored; owns the handlers
    std::string FModuleName;
};

// The host's process counter; nothing in the plug-in reads it.
class TProcessControl : public rtl::Implements<rtl::TInterfacedObjectNoRef, IProcessControl> {
public:
    rtl::HRESULT GetLevel(int32_t& level) override;
    rtl::HRESULT DecrementLevel(int32_t value1, int32_t value2) override;
    rtl::HRESULT IncrementLevel(int32_t value1, int32_t value2) override;
    rtl::HRESULT SetLevel(int32_t level) override;

    int32_t Level = 0;
};

// ---- Options forms ------------------------------------------------------------------------------------

// A form class of the window toolkit as the module's registries keep it: makes a new form of the
// class with the owner given (nullptr: no owner).
using TFormClass = rtl::TObject* (*)(rtl::TObject* owner);

// How a form of the plug-in becomes an options page or a document options view of the host. The
// options-page unit installs both when it is initialised; a form that cannot be wrapped is freed
// again and the host's request fails.
struct TOptionsFormWrappers {
    rtl::ComPtr<IOptionsPage> (*WrapOptionsPage)(rtl::TObject* form) = nullptr;
    rtl::ComPtr<IDocumentOptionsView> (*WrapDocumentOptionsView)(rtl::TObject* form) = nullptr;
};
TOptionsFormWrappers& OptionsFormWrappers();

// ---- The server module ----------------------------------------------------------------------------

// Base of the plug-in's module: keeps the host's client, the module name, the documents and
// views in the order they came, the options-page registry, the command launcher and the process
// counter. Made through a descendant's Create, which finishes construction with Construct.
class TServerModule : public rtl::Implements<rtl::TInterfacedObject, IServerModule, IOptionsPageProvider> {
public:
    ~TServerModule() override;

    // IServerModule; each calls the module operation of the same name.
    rtl::HRESULT Idle() final;
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) final;
    rtl::HRESULT CreateDocument(const std::u16string& kind, const std::u16string& fileName,
                                IServerDocument** document) final;
    rtl::HRESULT DestroyDocument(IServerDocument* document) final;
    rtl::HRESULT GetClient(IClient** client) final;
    rtl::HRESULT GetCommandLauncher(ICommandLauncher** launcher) final;
    rtl::HRESULT GetDocumentCount(int32_t& count) final;
    rtl::HRESULT GetDocument(int32_t index, IServerDocument** document) final;
    rtl::HRESULT GetModuleHandle(os::HINSTANCE& handle) final;
    rtl::HRESULT GetModuleName(std::u16string& name) final;
    rtl::HRESULT GetProcessControl(IProcessControl** control) final;
    rtl::HRESULT GetViewCount(int32_t& count) final;
    rtl::HRESULT GetView(int32_t index, IServerView** view) final;
    rtl::HRESULT CreateDocumentOptionsView(const std::u16string& name, IDocumentOptionsView** view) final;
    rtl::HRESULT QueryObject(int32_t argument, rtl::IInterface** object) final;
    rtl::HRESULT QueryObjectEx(int32_t argument1, int32_t argument2, rtl::IInterface** object) final;
    rtl::HRESULT RemoveView(IServerView* view) final;
    rtl::HRESULT AddView(IServerView* view) final;
    rtl::HRESULT CreateDocumentEx(const std::u16string& kind, const std::u16string& fileName, uint8_t flag,
                                  IServerDocument** document) final;

    // IOptionsPageProvider
    rtl::HRESULT CreateOptionsPage(const std::u16string& pageName, IOptionsPage** page) final;
    rtl::HRESULT SaveOptions() final;
    rtl::HRESULT LoadOptions() final;

    // Adds a page to the options-page registry (made on first use); a name registered again
    // keeps its first class. Names compare ignoring letter case.
    void RegisterOptionsPage(std::string_view pageName, TFormClass formClass);

    int DocumentCount() const { return Documents->GetCount(); }
    // Raises rtl::EListError for an index outside the list.
    rtl::ComPtr<IServerDocument> Document(int index) const;
    int ViewCount() const { return Views->GetCount(); }
    rtl::ComPtr<IServerView> View(int index) const;

protected:
    // Construction steps 1 to 3: the client and the module become the plug-in's globals, the
    // client is kept without a reference.
    TServerModule(IClient* client, std::string moduleName);

    // Finishes the construction of a module that a descendant's Create just made with
    // rtl::MakeCounted: the command launcher, process counter and lists, AfterCreate,
    // RegisterOptionsPages, the create hooks, and the host's application window for the plug-in
    // application. Returns it.
    template <class T> static rtl::ComPtr<T> Construct(rtl::ComPtr<T> module) {
        module->CompleteConstruction();
        return module;
    }

    // ---- Module operations, in the order of the module's table --------------------------------
    // Looks at the thread's queue without taking anything: when a message waits, WM_USER is posted
    // to the plug-in application's window so that the idle processing cannot keep it waiting; then
    // the plug-in application's idle processing runs.
    virtual void DoIdle();
    // DoCreateDocumentEx with the flag set.
    virtual void DoCreateDocument(const std::string& kind, const std::string& fileName,
                                  rtl::ComPtr<IServerDocument>& document);
    // CreateDocumentFromFactory; a document made is appended to the list.
    virtual void DoCreateDocumentEx(const std::string& kind, const std::string& fileName, bool flag,
                                    rtl::ComPtr<IServerDocument>& document);
    // The document gives up its lock, then leaves the list (a document not in it is only unlocked).
    virtual void DoDestroyDocument(IServerDocument* document);
    virtual void DoGetCommandLauncher(rtl::ComPtr<ICommandLauncher>& launcher);
    // nil.
    virtual void DoQueryObject(int32_t argument, rtl::ComPtr<rtl::IInterface>& object);
    virtual void DoRemoveView(IServerView* view);
    virtual void DoAddView(IServerView* view);
    // nil.
    virtual void DoQueryObjectEx(int32_t argument1, int32_t argument2, rtl::ComPtr<rtl::IInterface>& object);
    // The options form of a document kind; nil (this system has none).
    virtual rtl::TObject* CreateDocumentOptionsForm(const std::string& name);
    // The document factory.
    virtual void CreateDocumentInstance(const std::string& kind, const std::string& fileName,
                                        rtl::ComPtr<IServerDocument>& document) = 0;
    // CreateDocumentInstance; the flag goes no further.
    virtual void CreateDocumentFromFactory(const std::string& kind, const std::string& fileName, bool flag,
                                           rtl::ComPtr<IServerDocument>& document);
    // Ignores the notification.
    virtual void DoReceiveNotification(rtl::IInterface* notification);
    virtual void AfterCreate();
    // Makes CommandLauncher for the module name.
    virtual void CreateCommandLauncher();
    // A new form of the page's registered class, wrapped as a page; nil for a name not registered.
    virtual void DoCreateOptionsPage(const std::string& pageName, rtl::ComPtr<IOptionsPage>& page);
    virtual void DoSaveOptions();
    virtual void DoLoadOptions();
    // Nothing; a descendant registers its pages here.
    virtual void RegisterOptionsPages();

    // The destruction of the module's own parts (destroy hooks, views, command launcher,
    // documents, process counter, pages), for a descendant whose destructor must do more after
    // them; the destructor does it when nobody did before.
    void DestroyModuleParts();

    // ---- Fields -----------------------------------------------------------------------------------
    IClient* Client = nullptr; // not counted; nil without host
    std::unique_ptr<rtl::TInterfaceList> Documents;
    std::string ModuleName;
    std::unique_ptr<rtl::TInterfaceList> Views;
    std::unique_ptr<rtl::TStringList> OptionsPages; // page name -> form class, made on first use
    std::unique_ptr<TCommandLauncher> CommandLauncher;
    std::unique_ptr<TProcessControl> ProcessControl;

private:
    void CompleteConstruction();
    bool FPartsDestroyed = false;
};

} // namespace gorvik
