/*
 * Holds the plug-in's module-wide state (the application record, the create and destroy hook
 * slots, the options form wrappers and the error source hook) and implements the server module the
 * host talks to. TServerModule keeps the lists of documents and views, builds its parts in
 * CompleteConstruction and tears them down once in DestroyModuleParts. Each host entry point with
 * an out pointer checks it, sets it to null first, then runs the work under rtl::SafeCall, so
 * exceptions thrown inside are left for SafeCall to turn into the returned HRESULT. Host strings
 * arrive as UTF-16 and are converted to UTF-8 before reaching the Do methods, which descendants
 * may replace.
 */
#include "RTL/RT_ServerImplementation.h"

#include "RTL/RT_ClientServerInterface.h"
#include "os/Messages.h"
#include "os/Modules.h"
#include "rtl/SysUtils.h"

#include <utility>

namespace gorvik {

// ---- The plug-in application and module-wide state ------------------------------------------------

TPluginApplication& PluginApplication() {
    // A function-local static, made on the first call, so it exists before any module code uses
    // it.
    static TPluginApplication application;
    return application;
}

// Slots left null are skipped: create hooks run at the end of CompleteConstruction, destroy hooks
// at the start of DestroyModuleParts while the lists still exist.
TModuleHook ModuleCreateHooks[2] = {nullptr, nullptr};
TModuleHook ModuleDestroyHooks[2] = {nullptr, nullptr};

TOptionsFormWrappers& OptionsFormWrappers() {
    static TOptionsFormWrappers wrappers;
    return wrappers;
}

namespace {

// The error source in place before the hook was installed; kept until it is removed.
struct TErrorInfoHookState {
    // Guards against a second install overwriting PreviousSource with the library's own name.
    bool Installed = false;
    std::string PreviousSource;
};

TErrorInfoHookState& ErrorInfoHook() {
    static TErrorInfoHookState state;
    return state;
}

} // namespace

// Finds the module that contains this function's code, which is the plug-in library rather than
// the host program; the unchanged reference count means no FreeLibrary is needed. Answers an empty
// string on any failure.
std::string GetLibraryFileName() {
    os::HMODULE module = nullptr;
    if (!os::GetModuleHandleEx(os::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                   os::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<const char*>(&GetLibraryFileName), &module))
        return std::string();
    // GetModuleFileName returns the buffer size when the path was cut short, so a length equal to
    // the size is treated as failure rather than a truncated name.
    char path[4096] = {};
    const os::DWORD length = os::GetModuleFileName(module, path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    // Only the name part is kept, for example "C:\Plugins\X.dll" gives "X.dll".
    return rtl::ExtractFileName(std::string_view(path, length));
}

// Idempotent: the first call saves the current source and puts the library's file name in its
// place; later calls do nothing until the hook is removed.
void InstallErrorInfoHook() {
    TErrorInfoHookState& hook = ErrorInfoHook();
    if (hook.Installed)
        return;
    hook.PreviousSource = rtl::SafeCallSource();
    hook.Installed = true;
    rtl::SetSafeCallSource(GetLibraryFileName());
}

void RemoveErrorInfoHook() {
    TErrorInfoHookState& hook = ErrorInfoHook();
    if (!hook.Installed)
        return;
    // Restores the saved source and leaves the stored copy empty in the same step.
    rtl::SetSafeCallSource(std::exchange(hook.PreviousSource, std::string()));
    hook.Installed = false;
}

// ---- TProcessControl ---------------------------------------------------------------------------------

rtl::HRESULT TProcessControl::GetLevel(int32_t& level) {
    // Level is a plain counter with no bounds; the increment and decrement arguments are ignored,
    // so it can go below zero.
    level = Level;
    return rtl::S_OK;
}

rtl::HRESULT TProcessControl::DecrementLevel(int32_t, int32_t) {
    --Level;
    return rtl::S_OK;
}

rtl::HRESULT TProcessControl::IncrementLevel(int32_t, int32_t) {
    ++Level;
    return rtl::S_OK;
}

rtl::HRESULT TProcessControl::SetLevel(int32_t level) {
    Level = level;
    return rtl::S_OK;
}

// ---- TServerModule -------------------------------------------------------------------------------------

namespace {

// One entry of the options-page registry.
class TOptionsPageEntry : public rtl::TObject {
public:
    // The registry's string list owns these entries; FormClass makes the form when the page is
    // asked for.
    explicit TOptionsPageEntry(TFormClass formClass) : FormClass(formClass) {}
    TFormClass FormClass;
};

// A form made for a wrapper, freed again unless the wrapper took it over.
class TFormGuard {
public:
    // Deletes the form on leaving scope unless Release handed it on; a null form is allowed, since
    // deleting null does nothing.
    explicit TFormGuard(rtl::TObject* form) : FForm(form) {}
    ~TFormGuard() { delete FForm; }
    TFormGuard(const TFormGuard&) = delete;
    TFormGuard& operator=(const TFormGuard&) = delete;
    rtl::TObject* Release() { return std::exchange(FForm, nullptr); }

private:
    rtl::TObject* FForm;
};

std::string Utf8(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

// Passes the held reference to the caller without releasing it, leaving value empty.
template <class I> void HandOut(rtl::ComPtr<I>& value, I** out) {
    *out = value.detach();
}

} // namespace

// Only the client and name are set here; the lists, launcher and process control do not exist
// until CompleteConstruction runs.
TServerModule::TServerModule(IClient* client, std::string moduleName) {
    SetClient(client);
    SetServerModule(static_cast<IServerModule*>(this));
    Client = client;
    ModuleName = std::move(moduleName);
}

// Order matters: the command launcher is made first because it reads ModuleName, then the lists,
// then AfterCreate and RegisterOptionsPages, then the create hooks, which can rely on all of
// these; the application handle is fetched from the client last.
void TServerModule::CompleteConstruction() {
    CreateCommandLauncher();
    ProcessControl = std::make_unique<TProcessControl>();
    Documents = std::make_unique<rtl::TInterfaceList>();
    Views = std::make_unique<rtl::TInterfaceList>();
    AfterCreate();
    RegisterOptionsPages();
    for (TModuleHook hook : ModuleCreateHooks)
        if (hook)
            hook();
    if (Client) {
        os::HWND handle = nullptr;
        rtl::CheckResult(Client->GetApplicationHandle(handle));
        PluginApplication().Handle = handle;
    }
}

TServerModule::~TServerModule() { DestroyModuleParts(); }

// The flag makes a second call, such as the destructor after an explicit call, do nothing. Destroy
// hooks run before any list is freed, and the module is unregistered last.
void TServerModule::DestroyModuleParts() {
    if (FPartsDestroyed)
        return;
    FPartsDestroyed = true;
    for (TModuleHook hook : ModuleDestroyHooks)
        if (hook)
            hook();
    Views.reset();
    CommandLauncher.reset();
    Documents.reset();
    ProcessControl.reset();
    OptionsPages.reset();
    SetServerModule(nullptr);
}

// The static_cast relies on Documents holding only IServerDocument pointers, which
// DoCreateDocumentEx ensures.
rtl::ComPtr<IServerDocument> TServerModule::Document(int index) const {
    return rtl::ComPtr<IServerDocument>(static_cast<IServerDocument*>(Documents->Get(index).get()));
}

rtl::ComPtr<IServerView> TServerModule::View(int index) const {
    return rtl::ComPtr<IServerView>(static_cast<IServerView*>(Views->Get(index).get()));
}

// The registry is made on first use: sorted, case-insensitive, and with dupIgnore a name already
// present in any case is not added again.
void TServerModule::RegisterOptionsPage(std::string_view pageName, TFormClass formClass) {
    if (!OptionsPages) {
        OptionsPages = std::make_unique<rtl::TStringList>(rtl::TObjectOwnership::Owned);
        OptionsPages->SetCaseSensitive(false);
        OptionsPages->SetDuplicates(rtl::TDuplicates::dupIgnore);
        OptionsPages->SetSorted(true);
    }
    OptionsPages->AddObject(pageName, std::make_unique<TOptionsPageEntry>(formClass));
}

// ---- IServerModule -------------------------------------------------------------------------------------

rtl::HRESULT TServerModule::Idle() {
    return rtl::SafeCall([&] { DoIdle(); });
}

rtl::HRESULT TServerModule::ReceiveNotification(rtl::IInterface* notification) {
    return rtl::SafeCall([&] { DoReceiveNotification(notification); });
}

// Setting the out pointer to null before the work means a failure leaves the caller with null
// rather than stale data.
rtl::HRESULT TServerModule::CreateDocument(const std::u16string& kind, const std::u16string& fileName,
                                           IServerDocument** document) {
    if (!document)
        return rtl::E_POINTER;
    *document = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<IServerDocument> created;
        DoCreateDocument(Utf8(kind), Utf8(fileName), created);
        HandOut(created, document);
    });
}

rtl::HRESULT TServerModule::DestroyDocument(IServerDocument* document) {
    return rtl::SafeCall([&] { DoDestroyDocument(document); });
}

rtl::HRESULT TServerModule::GetClient(IClient** client) {
    if (!client)
        return rtl::E_POINTER;
    *client = nullptr;
    // A null Client gives the caller null with S_OK.
    rtl::ComPtr<IClient> counted(Client);
    HandOut(counted, client);
    return rtl::S_OK;
}

rtl::HRESULT TServerModule::GetCommandLauncher(ICommandLauncher** launcher) {
    if (!launcher)
        return rtl::E_POINTER;
    *launcher = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<ICommandLauncher> found;
        DoGetCommandLauncher(found);
        HandOut(found, launcher);
    });
}

rtl::HRESULT TServerModule::GetDocumentCount(int32_t& count) {
    count = DocumentCount();
    return rtl::S_OK;
}

rtl::HRESULT TServerModule::GetDocument(int32_t index, IServerDocument** document) {
    if (!document)
        return rtl::E_POINTER;
    *document = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<IServerDocument> found = Document(index);
        HandOut(found, document);
    });
}

// Uses the same address lookup as GetLibraryFileName, but reports a failure by throwing instead of
// answering empty.
rtl::HRESULT TServerModule::GetModuleHandle(os::HINSTANCE& handle) {
    handle = nullptr;
    return rtl::SafeCall([&] {
        os::HMODULE module = nullptr;
        if (!os::GetModuleHandleEx(os::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       os::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<const char*>(&GetLibraryFileName), &module))
            throw rtl::Exception("The plug-in library's module cannot be found");
        handle = reinterpret_cast<os::HINSTANCE>(module);
    });
}

rtl::HRESULT TServerModule::GetModuleName(std::u16string& name) {
    name = rtl::Utf8ToUtf16(ModuleName);
    return rtl::S_OK;
}

rtl::HRESULT TServerModule::GetProcessControl(IProcessControl** control) {
    if (!control)
        return rtl::E_POINTER;
    *control = nullptr;
    // After DestroyModuleParts, ProcessControl is empty and the caller gets null.
    rtl::ComPtr<IProcessControl> counted(ProcessControl.get());
    HandOut(counted, control);
    return rtl::S_OK;
}

rtl::HRESULT TServerModule::GetViewCount(int32_t& count) {
    count = ViewCount();
    return rtl::S_OK;
}

rtl::HRESULT TServerModule::GetView(int32_t index, IServerView** view) {
    if (!view)
        return rtl::E_POINTER;
    *view = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<IServerView> found = View(index);
        HandOut(found, view);
    });
}

rtl::HRESULT TServerModule::CreateDocumentOptionsView(const std::u16string& name,
                                                      IDocumentOptionsView** view) {
    if (!view)
        return rtl::E_POINTER;
    *view = nullptr;
    return rtl::SafeCall([&] {
        // The base makes no form, so the caller gets a null view with S_OK.
        rtl::TObject* made = CreateDocumentOptionsForm(Utf8(name));
        if (!made)
            return;
        TFormGuard form(made);
        const auto wrap = OptionsFormWrappers().WrapDocumentOptionsView;
        if (!wrap)
            throw rtl::EInvalidOperation("No document options view can show the form of \"" + Utf8(name) +
                                         "\"");
        // The form leaves the guard before wrap runs, so from then on the wrapper owns it; without
        // a wrapper the guard frees it when the exception leaves the lambda.
        rtl::ComPtr<IDocumentOptionsView> wrapped = wrap(form.Release());
        HandOut(wrapped, view);
    });
}

rtl::HRESULT TServerModule::QueryObject(int32_t argument, rtl::IInterface** object) {
    if (!object)
        return rtl::E_POINTER;
    *object = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<rtl::IInterface> found;
        DoQueryObject(argument, found);
        HandOut(found, object);
    });
}

rtl::HRESULT TServerModule::QueryObjectEx(int32_t argument1, int32_t argument2, rtl::IInterface** object) {
    if (!object)
        return rtl::E_POINTER;
    *object = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<rtl::IInterface> found;
        DoQueryObjectEx(argument1, argument2, found);
        HandOut(found, object);
    });
}

rtl::HRESULT TServerModule::RemoveView(IServerView* view) {
    return rtl::SafeCall([&] { DoRemoveView(view); });
}

rtl::HRESULT TServerModule::AddView(IServerView* view) {
    return rtl::SafeCall([&] { DoAddView(view); });
}

rtl::HRESULT TServerModule::CreateDocumentEx(const std::u16string& kind, const std::u16string& fileName,
                                             uint8_t flag, IServerDocument** document) {
    if (!document)
        return rtl::E_POINTER;
    *document = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<IServerDocument> created;
        // Any non-zero flag byte counts as true.
        DoCreateDocumentEx(Utf8(kind), Utf8(fileName), flag != 0, created);
        HandOut(created, document);
    });
}

// ---- IOptionsPageProvider ----------------------------------------------------------------------------

rtl::HRESULT TServerModule::CreateOptionsPage(const std::u16string& pageName, IOptionsPage** page) {
    if (!page)
        return rtl::E_POINTER;
    *page = nullptr;
    return rtl::SafeCall([&] {
        rtl::ComPtr<IOptionsPage> created;
        DoCreateOptionsPage(Utf8(pageName), created);
        HandOut(created, page);
    });
}

rtl::HRESULT TServerModule::SaveOptions() {
    return rtl::SafeCall([&] { DoSaveOptions(); });
}

rtl::HRESULT TServerModule::LoadOptions() {
    return rtl::SafeCall([&] { DoLoadOptions(); });
}

// ---- Module operations ---------------------------------------------------------------------------------

void TServerModule::DoIdle() {
    // PM_NOREMOVE only looks at this thread's queue; when a message is waiting, WM_USER is posted
    // to the application's window to get it processed, then the application's idle routine runs if
    // one is set.
    os::MSG waiting{};
    if (os::PeekMessage(&waiting, nullptr, 0, 0, os::PM_NOREMOVE))
        os::PostMessage(PluginApplication().Handle, os::WM_USER, 0, 0);
    if (PluginApplication().ProcessIdle)
        PluginApplication().ProcessIdle();
}

void TServerModule::DoCreateDocument(const std::string& kind, const std::string& fileName,
                                     rtl::ComPtr<IServerDocument>& document) {
    // A plain create is the extended create with the flag set.
    DoCreateDocumentEx(kind, fileName, true, document);
}

void TServerModule::DoCreateDocumentEx(const std::string& kind, const std::string& fileName, bool flag,
                                       rtl::ComPtr<IServerDocument>& document) {
    // Resetting first means a factory that makes nothing leaves null, and nothing is added to the
    // list.
    document.reset();
    CreateDocumentFromFactory(kind, fileName, flag, document);
    if (document)
        Documents->Add(rtl::ComPtr<rtl::IInterface>(document.get()));
}

// The lock is released before the document leaves the list, so the lock file is cleared while the
// document is still reachable.
void TServerModule::DoDestroyDocument(IServerDocument* document) {
    if (!document)
        throw rtl::EArgumentException("No document to destroy");
    // The list may hold the last reference; the document stays alive until it has let go of its lock.
    const rtl::ComPtr<IServerDocument> keep(document);
    rtl::CheckResult(document->ReleaseLock());
    Documents->Remove(document);
}

void TServerModule::DoGetCommandLauncher(rtl::ComPtr<ICommandLauncher>& launcher) {
    // The launcher stays owned by the module; the ComPtr only refers to it.
    launcher = CommandLauncher.get();
}

// The base knows no objects and answers null for every argument.
void TServerModule::DoQueryObject(int32_t, rtl::ComPtr<rtl::IInterface>& object) {
    object.reset();
}

void TServerModule::DoRemoveView(IServerView* view) {
    Views->Remove(view);
}

void TServerModule::DoAddView(IServerView* view) {
    Views->Add(rtl::ComPtr<rtl::IInterface>(view));
}

void TServerModule::DoQueryObjectEx(int32_t, int32_t, rtl::ComPtr<rtl::IInterface>& object) {
    object.reset();
}

rtl::TObject* TServerModule::CreateDocumentOptionsForm(const std::string&) {
    return nullptr;
}

// The base ignores the flag and leaves the kind and file name to CreateDocumentInstance.
void TServerModule::CreateDocumentFromFactory(const std::string& kind, const std::string& fileName, bool,
                                              rtl::ComPtr<IServerDocument>& document) {
    CreateDocumentInstance(kind, fileName, document);
}

void TServerModule::DoReceiveNotification(rtl::IInterface*) {}

void TServerModule::AfterCreate() {}

void TServerModule::CreateCommandLauncher() {
    // The name goes through the UTF-16 getter and back to UTF-8, which yields ModuleName.
    std::u16string name;
    GetModuleName(name);
    CommandLauncher = std::make_unique<TCommandLauncher>(Utf8(name));
}

// A page name that was never registered gives a null page with S_OK; the lookup ignores case, so
// "general" finds "General".
void TServerModule::DoCreateOptionsPage(const std::string& pageName, rtl::ComPtr<IOptionsPage>& page) {
    page.reset();
    int index = 0;
    if (!OptionsPages || !OptionsPages->Find(pageName, index))
        return;
    const auto* entry = static_cast<const TOptionsPageEntry*>(OptionsPages->GetObject(index));
    // The form class is called with nullptr; the guard frees the form if no wrapper exists.
    TFormGuard form(entry->FormClass(nullptr));
    const auto wrap = OptionsFormWrappers().WrapOptionsPage;
    if (!wrap)
        throw rtl::EInvalidOperation("No options page can show the form of \"" + pageName + "\"");
    page = wrap(form.Release());
}

// The base keeps no options; saving, loading and page registration do nothing here.
void TServerModule::DoSaveOptions() {}

void TServerModule::DoLoadOptions() {}

void TServerModule::RegisterOptionsPages() {}

} // namespace gorvik
