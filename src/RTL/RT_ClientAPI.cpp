/*
 * Binds the host executable's exported ClientAPI entry points into process-wide arrays once, then
 * calls them through typed wrappers that give a fixed answer when an entry is nil. BindClientAPI
 * fills the table, single and cursor arrays from the name lists and only then sets Bound, so later
 * calls return at once. Each wrapper reads its slot through EntryPoint on every call.
 * InitializeClientAPIUnit binds and creates the pending-request list; FinalizeClientAPIUnit passes
 * each listed request back to the host and frees the list.
 */
#include "RTL/RT_ClientAPI.h"

#include "os/Modules.h"

#include <atomic>
#include <memory>

namespace gorvik {

namespace {

using enum TClientAPITableEntry;
using enum TClientAPISingleEntry;
using enum TClientAPICursorEntry;

// The process-wide ClientAPI binding.
struct TClientAPIBinding {
    os::HMODULE HostModule = nullptr;
    // Created by InitializeClientAPIUnit and reset by WithdrawSynchronizeRequests, so null means
    // either before start-up or after shut-down.
    std::unique_ptr<std::vector<rtl::ComPtr<rtl::IInterface>>> PendingSynchronizeRequests;
    void* Table[kClientAPITableSize] = {};
    void* Singles[kClientAPISingleCount] = {};
    // Set only after every slot has been looked up; a nonzero value makes BindClientAPI return
    // without any further lookups.
    uint8_t Bound = 0;
    void* Cursor[kClientAPICursorCount] = {};
};

// A function-local static is built on first use, so the binding does not depend on the start-up
// order of namespace-scope objects.
TClientAPIBinding& Binding() {
    static TClientAPIBinding binding;
    return binding;
}

// Atomic, so the count stays exact even when lookups run on several threads.
std::atomic<uint64_t> gLookupCount{0};

// The entry's enumerator value is the array index, and the overload chosen by the enum type picks
// which of the three arrays is meant.
void*& Slot(TClientAPITableEntry entry) {
    return Binding().Table[static_cast<int>(entry)];
}
void*& Slot(TClientAPISingleEntry entry) {
    return Binding().Singles[static_cast<int>(entry)];
}
void*& Slot(TClientAPICursorEntry entry) {
    return Binding().Cursor[static_cast<int>(entry)];
}

// The bound entry point with its export's signature; nil when the export is missing.
template <auto Entry> typename THostExportSignature<Entry>::Type EntryPoint() {
    // The slot is read again on each call, so rebinding takes effect at once; a nil slot becomes a
    // null function pointer, which every caller tests before calling.
    return reinterpret_cast<typename THostExportSignature<Entry>::Type>(Slot(Entry));
}

// Any nonzero answer counts as true: an export returning 2 gives true, and a missing export gives
// fallback.
template <TClientAPITableEntry Entry> bool GetBoolean(bool fallback) {
    if (auto get = EntryPoint<Entry>())
        return get() != 0;
    return fallback;
}

} // namespace

// The only two places that ask the operating system about the host module.
os::HMODULE GetHostModuleHandle() {
    return os::GetModuleHandle(nullptr);
}

void* GetHostExport(os::HMODULE module, const char* name) {
    // Counted before the module check, so a lookup against a null module is counted too.
    ++gLookupCount;
    if (!module)
        return nullptr;
    return os::GetProcAddress(module, name);
}

uint64_t HostExportLookupCount() {
    return gLookupCount.load();
}

void BindClientAPI() {
    TClientAPIBinding& binding = Binding();
    if (binding.Bound)
        return;
    binding.HostModule = GetHostModuleHandle();
    for (int i = 0; i < kClientAPITableSize; ++i)
        binding.Table[i] = GetHostExport(binding.HostModule, kClientAPITableNames[i]);
    for (int i = 0; i < kClientAPISingleCount; ++i)
        binding.Singles[i] = GetHostExport(binding.HostModule, kClientAPISingleNames[i]);
    // The busy cursor is bound with the rest: without it BeginHostCursor and EndHostCursor would
    // do nothing although the host offers them.
    BindHostCursorExports();
    binding.Bound = 1;
}

void BindHostCursorExports() {
    TClientAPIBinding& binding = Binding();
    // Asks for the module itself instead of reading HostModule, so it also works when called
    // outside BindClientAPI.
    const os::HMODULE host = GetHostModuleHandle();
    for (int i = 0; i < kClientAPICursorCount; ++i)
        binding.Cursor[i] = GetHostExport(host, kClientAPICursorNames[i]);
}

std::vector<rtl::ComPtr<rtl::IInterface>>* PendingSynchronizeRequests() {
    return Binding().PendingSynchronizeRequests.get();
}

void WithdrawSynchronizeRequests() {
    auto& pending = Binding().PendingSynchronizeRequests;
    if (!pending)
        return;
    while (!pending->empty()) {
        // The entry stays listed while the host withdraws it, then goes with its reference.
        rtl::IInterface* request = pending->front().get();
        // Entries that do not support ISynchronizeRequest are dropped without the host being told.
        if (rtl::Supports<ISynchronizeRequest>(request))
            HostRemoveSynchronize(request);
        pending->erase(pending->begin());
    }
    // After the reset PendingSynchronizeRequests returns null until InitializeClientAPIUnit
    // creates a new list.
    pending.reset();
}

void InitializeClientAPIUnit() {
    BindClientAPI();
    auto& pending = Binding().PendingSynchronizeRequests;
    // An existing list is kept, so a second start-up does not discard requests that are already
    // queued.
    if (!pending)
        pending = std::make_unique<std::vector<rtl::ComPtr<rtl::IInterface>>>();
}

void FinalizeClientAPIUnit() {
    WithdrawSynchronizeRequests();
}

void GetHostClientInterface(IClient** client) {
    if (auto get = EntryPoint<ClientAPI_GetClientInterface>())
        get(client);
}

bool HostGetPrefUseLuna() {
    return GetBoolean<ClientAPI_GetPrefUseLuna>(false);
}
bool HostGetPrefHideFloatingPanels() {
    return GetBoolean<ClientAPI_GetPrefHideFloatingPanels>(false);
}

void HostSetPrefHideFloatingPanels(bool value) {
    if (auto set = EntryPoint<ClientAPI_SetPrefHideFloatingPanels>())
        set(value ? 1 : 0);
}

bool HostGetUseExternalWebBrowser() {
    // This is the only getter whose fallback is true, so without the export web addresses still go
    // to the external browser.
    return GetBoolean<ClientAPI_GetUseExternalWebBrowser>(true);
}
bool HostGetIntegratedHelpSystem() {
    return GetBoolean<ClientAPI_GetIntegratedHelpSystem>(false);
}
bool HostGetUseSystemLocaleLanguage() {
    return GetBoolean<ClientAPI_GetUseSystemLocaleLanguage>(false);
}
bool HostGetUseLocalizedDialogs() {
    return GetBoolean<ClientAPI_GetUseLocalizedDialogs>(false);
}

void HostAddStartupMessage(const std::string& text) {
    if (auto add = EntryPoint<ClientAPI_AddStartupMessage>())
        add(text.c_str());
}

void HostRemoveSynchronize(rtl::IInterface* request) {
    if (auto remove = EntryPoint<ClientAPI_RemoveSynchronize>())
        remove(request);
}

void HostGetTranslationManager(rtl::ComPtr<ITranslationManager>& manager) {
    // Cleared first, so a missing export leaves manager nil instead of holding an earlier manager.
    manager.reset();
    if (auto get = EntryPoint<ClientAPI_GetTranslationManager>())
        get(manager.put());
}

int32_t HostUpdateFont(os::LOGFONTA* font) {
    if (auto update = EntryPoint<ClientAPI_UpdateFont>())
        return update(font);
    return 0;
}

void HostSetErrorInfo(const std::u16string& message, const std::u16string& details, const void* address) {
    if (auto set = EntryPoint<ClientAPI_SetErrorInfo>())
        set(message.c_str(), details.c_str(), address);
}

void HostClearErrorInfo() {
    if (auto clear = EntryPoint<ClientAPI_ClearErrorInfo>())
        clear();
}

void HostHandleException(int32_t value) {
    if (auto handle = EntryPoint<ClientAPI_HandleException>())
        handle(value);
}

bool HostGetHelpFileAndTopic(const std::u16string& key, std::u16string& helpFile, std::u16string& topic) {
    helpFile.clear();
    topic.clear();
    if (auto get = EntryPoint<ClientAPI_GetHelpFileAndTopic>())
        return get(key.c_str(), &helpFile, &topic) != 0;
    return false;
}

std::string HostSpecialFolderApplicationData() {
    std::string folder;
    // The host fills folder through its address, so without the export the result stays empty.
    if (auto get = EntryPoint<ClientAPI_SpecialFolder_VeltraneApplicationData>())
        get(&folder);
    return folder;
}

void BeginHostCursor(int16_t cursor) {
    if (auto begin = EntryPoint<ClientAPI_BeginCursor>())
        begin(cursor);
}

void EndHostCursor() {
    if (auto end = EntryPoint<ClientAPI_EndCursor>())
        end();
}

} // namespace gorvik
