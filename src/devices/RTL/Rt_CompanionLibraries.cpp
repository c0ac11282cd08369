/*
 * Loads the companion libraries lazily. Each entry point first loads its library into a slot of
 * gSlots, then resolves exports through a per-module address cache guarded by a mutex. The JTAG
 * and generator wrappers run inside rtl::SafeCall, so a raised error becomes a failing HRESULT,
 * and they hand COM references to the caller by detaching them into the out pointer. The installer
 * exports are kept in their own slots. The synthesizer is reached through the host's server. Sheet
 * walks give their iterator back on every exit. JTAG ids are compared by the device manager when
 * it exists, else after normalization.
 */
#include "devices/RTL/Rt_CompanionLibraries.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_HostStatus.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "os/Modules.h"
#include "rtl/SysUtils.h"

#include <mutex>
#include <string>
#include <vector>

namespace gorvik {

namespace {

constexpr const char* kJTagLibrary = "OblenVaskor.dll";
constexpr const char* kUSBDriverLibrary = "QRVOlme.dll";
constexpr const char* kCoreGeneratorLibrary = "PeskWandomir.DLL";
constexpr const char* kConfiguratorLibrary = "HarnovelSkettrimValoq.DLL";
constexpr const char* kSynthesizerLibrary = "FaskGMKT.DLL";
constexpr int16_t kHourGlassCursor = -11;

// The process-wide handles and addresses; a handle stays 0 until a load succeeds.
struct TCompanionSlots {
    os::HMODULE JTag = nullptr;
    os::HMODULE USBDriver = nullptr;
    os::HMODULE CoreGenerator = nullptr;
    os::HMODULE Configurator = nullptr;
    os::HMODULE Synthesizer = nullptr;
    // The installer's exports, looked up once.
    TUSBDriverSetupExport UninstallDrivers = nullptr;
    TUSBDriverQueryExport IsLatestDriverInstalled = nullptr;
    TUSBDriverSetupExport InstallDriver = nullptr;
};

TCompanionSlots gSlots;

// An export's address as the first lookup in a loaded library found it (nil: missing). A library
// stays loaded once loaded, so the address holds; the wrappers ask on every call, some of them for
// every device at every refresh.
struct TKnownExport {
    os::HMODULE Module;
    std::string Name;
    os::FARPROC Address;
};

// Guards the known exports: the wrappers may be called from more than one thread.
std::mutex gKnownExportsLock;
std::vector<TKnownExport> gKnownExports;

// A miss is cached too, with a nil address, so a missing export is not looked up again for that
// module. Two threads missing at once may both append an entry; later lookups return the first,
// which holds the same address.
os::FARPROC FindKnownExport(os::HMODULE module, const char* name) {
    {
        const std::lock_guard lock(gKnownExportsLock);
        for (const TKnownExport& known : gKnownExports)
            if (known.Module == module && known.Name == name)
                return known.Address;
    }
    // The lookup runs outside the lock, so other threads' cache hits are not held while it runs.
    os::FARPROC address = os::GetProcAddress(module, name);
    const std::lock_guard lock(gKnownExportsLock);
    gKnownExports.push_back({module, name, address});
    return address;
}

// The export of a loaded library; nil when the handle is 0 or the export is missing.
template <class F>
F FindExport(os::HMODULE module, const char* name) {
    // A zero handle returns nil without touching the cache, so a library that later loads still
    // gets a real lookup.
    if (!module)
        return nullptr;
    return reinterpret_cast<F>(FindKnownExport(module, name));
}

// The JTAG library's export; the library is looked for on every call until it is there.
template <class F>
F JTagExport(const char* name) {
    // Once the slot is set, LoadJTagLibrary returns at its first check, so repeated calls cost
    // only that check and a cache scan.
    LoadJTagLibrary();
    return FindExport<F>(gSlots.JTag, name);
}

template <class F>
void ResolveUSBDriverExport(F& slot, const char* name) {
    // Only a resolved export ends the work early. A nil slot is tried again on each call, but for
    // a loaded module the cached nil answers without a new symbol lookup.
    if (slot)
        return;
    LoadUSBDriverLibrary();
    slot = FindExport<F>(gSlots.USBDriver, name);
}

bool RunUSBDriverSetup(TUSBDriverSetupExport& slot, const char* name, TUSBDriverProgressProc onStart) {
    ResolveUSBDriverExport(slot, name);
    if (!slot)
        return false;
    // The installer gets the start, end and message call-backs, and a nonzero result counts as
    // success.
    return slot(onStart, &OnUSBDriverProgressEnd, &OnUSBDriverMessage) != 0;
}

void BeginUSBDriverProgress(std::string_view text) {
    // A call-back of another library: an error is kept as the thread's error information.
    rtl::SafeCall([&] {
        // The cursor and the pushed status bar are undone by OnUSBDriverProgressEnd; the installer
        // is relied on to call it after the start call-back.
        BeginHostCursor(kHourGlassCursor);
        PushHostStatusBar();
        SetHostStatusBar(1, text);
    });
}

} // namespace

// ---- Loading ---------------------------------------------------------------------------------------

std::string GetCompanionLibraryFolder() { return IncludeTrailingChar(GetSystemFolder(), rtl::PathDelim); }

// A module already loaded under the bare name is reused by its handle. Only otherwise is the file
// loaded by its full path in the companion folder.
void LoadCompanionLibrary(os::HMODULE& slot, const std::string& fileName) {
    if (slot)
        return;
    os::HMODULE module = os::GetModuleHandle(fileName.c_str());
    if (!module)
        module = os::LoadLibrary((GetCompanionLibraryFolder() + fileName).c_str());
    slot = module;
}

bool LoadJTagLibrary() {
    LoadCompanionLibrary(gSlots.JTag, kJTagLibrary);
    return gSlots.JTag != nullptr;
}

bool LoadUSBDriverLibrary() {
    LoadCompanionLibrary(gSlots.USBDriver, kUSBDriverLibrary);
    return gSlots.USBDriver != nullptr;
}

// The cache is keyed by module handle, so it is emptied together with the handles; the next call
// starts from a fresh load.
void FinalizeCompanionLibrariesUnit() {
    gSlots = TCompanionSlots();
    const std::lock_guard lock(gKnownExportsLock);
    gKnownExports.clear();
}

// ---- JTAG device library ---------------------------------------------------------------------------

rtl::HRESULT GetJTagPortCount(int32_t& count) {
    // Cleared first, so a missing library or export leaves 0 and SafeCall still reports success.
    count = 0;
    return rtl::SafeCall([&] {
        if (auto call = JTagExport<TGetJTagPortCount>("GetJTagPortCount"))
            rtl::CheckResult(call(&count));
    });
}

rtl::HRESULT ScanJTagPorts() {
    return rtl::SafeCall([] {
        if (auto call = JTagExport<TScanJTagPorts>("ScanJTagPorts"))
            rtl::CheckResult(call());
    });
}

rtl::HRESULT ReleaseJTagPorts() {
    return rtl::SafeCall([] {
        if (auto call = JTagExport<TReleaseJTagPorts>("ReleaseJTagPorts"))
            rtl::CheckResult(call());
    });
}

rtl::HRESULT GetJTagPort(int32_t index, IJtagPort** port) {
    if (!port)
        return rtl::E_POINTER;
    *port = nullptr;
    return rtl::SafeCall([&] {
        if (auto call = JTagExport<TGetJTagPort>("GetJTagPort")) {
            rtl::ComPtr<IJtagPort> result;
            // result holds the reference until detach, so when CheckResult raises, result releases
            // it and *port stays nil.
            rtl::CheckResult(call(index, result.put()));
            *port = result.detach();
        }
    });
}

rtl::HRESULT SetJTagTicks(int32_t ticks) {
    return rtl::SafeCall([&] {
        if (auto call = JTagExport<TSetJTagTicks>("SetJTagTicks"))
            rtl::CheckResult(call(ticks));
    });
}

rtl::HRESULT GetDeviceManager(IDeviceManager** manager) {
    if (!manager)
        return rtl::E_POINTER;
    *manager = nullptr;
    return rtl::SafeCall([&] {
        if (auto call = JTagExport<TGetDeviceManager>("GetDeviceManager")) {
            rtl::ComPtr<IDeviceManager> result;
            rtl::CheckResult(call(result.put()));
            *manager = result.detach();
        }
    });
}

rtl::HRESULT FindJTagPortIndex(IJtagPort* port, int32_t& index) {
    // -1 is set before anything else, so a nil port, and a port not found in the loop, both come
    // back as -1.
    index = -1;
    if (!port)
        return rtl::S_OK;
    return rtl::SafeCall([&] {
        int32_t count = 0;
        // CheckResult raises inside SafeCall, so a failing count or port lookup ends the search
        // with a failing status.
        rtl::CheckResult(GetJTagPortCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IJtagPort> candidate;
            rtl::CheckResult(GetJTagPort(i, candidate.put()));
            if (candidate && rtl::SameObject(candidate.get(), port)) {
                index = i;
                // This return leaves only the lambda, ending the loop at the first port that is
                // the same object.
                return;
            }
        }
    });
}

// ---- USB-JTAG driver installer ---------------------------------------------------------------------

bool UninstallOldVeltraneUSBJTAGDrivers() {
    return RunUSBDriverSetup(gSlots.UninstallDrivers, "UninstallOldVeltraneUSBJTAGDrivers",
                             &OnUSBDriverUninstallStart);
}

bool IsLatestVeltraneUSBJTAGDriverInstalled() {
    ResolveUSBDriverExport(gSlots.IsLatestDriverInstalled, "IsLatestVeltraneUSBJTAGDriverInstalled");
    // A nil slot gives false without any call.
    return gSlots.IsLatestDriverInstalled && gSlots.IsLatestDriverInstalled() != 0;
}

bool InstallLatestVeltraneUSBJTAGDriver() {
    return RunUSBDriverSetup(gSlots.InstallDriver, "InstallLatestVeltraneUSBJTAGDriver", &OnUSBDriverInstallStart);
}

void OnUSBDriverInstallStart() { BeginUSBDriverProgress("Installing USB driver..."); }

void OnUSBDriverUninstallStart() { BeginUSBDriverProgress("Uninstalling USB driver..."); }

void OnUSBDriverProgressEnd() {
    rtl::SafeCall([] {
        PopHostStatusBar();
        EndHostCursor();
    });
}

void OnUSBDriverMessage(const char16_t* message) {
    if (!message || !*message)
        return;
    // The UTF-16 text is converted to UTF-8 before it is shown. SafeCall keeps an error in the
    // dialog from reaching the installer.
    rtl::SafeCall([&] { ShowErrorMessage(rtl::Utf16ToUtf8(message)); });
}

// ---- Other libraries and servers -------------------------------------------------------------------

rtl::HRESULT GetPeskWandomir(IPeskWandomir** generator) {
    if (!generator)
        return rtl::E_POINTER;
    *generator = nullptr;
    return rtl::SafeCall([&] {
        // The load result is not checked here: with no library, FindExport gets a zero handle and
        // the call is skipped.
        LoadCompanionLibrary(gSlots.CoreGenerator, kCoreGeneratorLibrary);
        if (auto call = FindExport<TGetPeskWandomir>(gSlots.CoreGenerator, "GetPeskWandomir")) {
            rtl::ComPtr<IPeskWandomir> result;
            rtl::CheckResult(call(result.put()));
            *generator = result.detach();
        }
    });
}

rtl::HRESULT GetConfiguratorManager(IConfiguratorManager** manager) {
    if (!manager)
        return rtl::E_POINTER;
    *manager = nullptr;
    return rtl::SafeCall([&] {
        LoadCompanionLibrary(gSlots.Configurator, kConfiguratorLibrary);
        if (auto call = FindExport<TGetConfiguratorManager>(gSlots.Configurator, "GetConfiguratorManager")) {
            rtl::ComPtr<IConfiguratorManager> result;
            rtl::CheckResult(call(result.put()));
            *manager = result.detach();
        }
    });
}

rtl::ComPtr<IHDLSynthesizer> GetSynthesizer() {
    // Once set, the handle is kept, so the host server is asked to start only while the module is
    // not loaded. Errors here are not caught and raise to the caller.
    if (!gSlots.Synthesizer) {
        gSlots.Synthesizer = os::GetModuleHandle(kSynthesizerLibrary);
        if (!gSlots.Synthesizer) {
            // The synthesizer belongs to the host's server, which loads it when it starts.
            if (rtl::ComPtr<IClient> client = GetClient()) {
                rtl::ComPtr<IServerModule> server;
                // Starting the server is expected to load the module, so the handle is asked for
                // again; if it is still missing, the slot stays 0 and the next call tries again.
                rtl::CheckResult(client->StartServer(u"FASKGMKT", server.put()));
                gSlots.Synthesizer = os::GetModuleHandle(kSynthesizerLibrary);
            }
        }
    }
    rtl::ComPtr<IHDLSynthesizer> synthesizer;
    if (auto call = FindExport<TGetFaskGMKTSynthesizer>(gSlots.Synthesizer, "GetFaskGMKTSynthesizer"))
        rtl::CheckResult(call(synthesizer.put()));
    return synthesizer;
}

rtl::ComPtr<ISchematicServer> GetSchematicServer() {
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return nullptr;
    rtl::ComPtr<IServerModule> server;
    rtl::CheckResult(client->GetServerModuleByName(u"SCH", server.put()));
    return server.As<ISchematicServer>();
}

namespace {

// The schematic object kind of components, as the iterator's filter bit.
constexpr int kSchematicComponentKind = 24;

} // namespace

TSheetWalk WalkSheetComponents(const std::string& documentPath, TNonComponentObject nonComponent,
                               const std::function<bool(ISchematicComponent&)>& visit) {
    rtl::ComPtr<ISchematicServer> server = GetSchematicServer();
    if (!server)
        return TSheetWalk::NoSheet;
    rtl::ComPtr<ISchematicDocument> sheet;
    rtl::CheckResult(server->GetSchematicDocument(rtl::Utf8ToUtf16(documentPath), sheet.put()));
    if (!sheet)
        return TSheetWalk::NoSheet;
    rtl::ComPtr<ISchematicIterator> iterator;
    rtl::CheckResult(sheet->CreateIterator(iterator.put()));
    if (!iterator)
        return TSheetWalk::NoIterator;
    // The sheet gets its iterator back also when a component call fails.
    struct TIteratorGuard {
        ISchematicDocument* Sheet;
        ISchematicIterator* Iterator;
        ~TIteratorGuard() { Sheet->DestroyIterator(Iterator); }
    } guard{sheet.get(), iterator.get()};

    rtl::CheckResult(iterator->SetScope(0));
    // The filter has a single bit set, 1 << 24 = 0x1000000.
    rtl::CheckResult(iterator->SetFilter(uint64_t(1) << kSchematicComponentKind));
    rtl::ComPtr<rtl::IInterface> object;
    rtl::CheckResult(iterator->First(object.put()));
    while (object) {
        rtl::ComPtr<ISchematicComponent> component;
        // An object that is not a component is skipped or ends the walk, as nonComponent says.
        if (rtl::Supports<ISchematicComponent>(object.get(), component)) {
            if (!visit(*component))
                break;
        } else if (nonComponent == TNonComponentObject::EndWalk) {
            break;
        }
        // The previous object is released before Next writes into the emptied pointer.
        object.reset();
        rtl::CheckResult(iterator->Next(object.put()));
    }
    // Walked is returned also when the visitor stopped early or the sheet had no matching objects.
    return TSheetWalk::Walked;
}

// ---- Board controllers and JTAG ids -----------------------------------------------------------------

uint32_t NormalizeJTagId(uint32_t id) {
    // Worked example: for 0x100000DD, (id >> 1) & 0x7FF is 0x6E, so the id comes back whole. For
    // 0x10019473 the field is 0x239, the top four bits are cleared, and the result 0x19473 equals
    // kBoardControllerIds[1].
    if (((id >> 1) & 0x7FF) == 0x6E)
        return id;
    return id & 0x0FFFFFFFu;
}

bool SameJTagDevice(uint32_t a, uint32_t b) {
    rtl::ComPtr<IDeviceManager> manager;
    // Without the library this is success with a nil manager, which leads to the fallback. A
    // failing status raises.
    rtl::CheckResult(GetDeviceManager(manager.put()));
    if (!manager)
        return NormalizeJTagId(a) == NormalizeJTagId(b);
    rtl::BOOL32 same = rtl::kFalse32;
    rtl::CheckResult(manager->SameJTagDevice(a, b, same));
    return rtl::FromBool32(same);
}

bool IsBoardControllerId(uint32_t id) {
    // Each entry calls SameJTagDevice, which asks for the device manager again, so one check may
    // fetch it up to 13 times.
    for (uint32_t controller : kBoardControllerIds)
        if (SameJTagDevice(id, controller))
            return true;
    return false;
}

int32_t GetBoardTypeIndex(uint32_t id) {
    // The table index is the board type, so 0x19473 gives 1.
    for (size_t i = 0; i < kBoardControllerIds.size(); ++i)
        if (SameJTagDevice(id, kBoardControllerIds[i]))
            return static_cast<int32_t>(i);
    return kDefaultBoardType;
}

bool IsBoardController(IDeviceInformation* device) {
    if (!device)
        return false;
    uint32_t id = 0;
    // A failing GetJTagId raises rather than answering false.
    rtl::CheckResult(device->GetJTagId(id));
    return IsBoardControllerId(id);
}

} // namespace gorvik
