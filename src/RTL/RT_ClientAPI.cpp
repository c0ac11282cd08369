#include "RTL/RT_ClientAPI.h"

#include "os/Modules.h"

#include <atomic>
#include <memory>
#include <string_view>

namespace gorvik {

constexpr const char* const kClientAPITableNames[kClientAPITableSize] = {
    // Client interface
    "ClientAPI_GetClientInterface",
    // Host preferences, getter and setter pairs unless stated
    "ClientAPI_GetPrefAnimatedPanels",
    "ClientAPI_SetPrefAnimatedPanels",
    "ClientAPI_GetPrefSaveToolsLayout",
    "ClientAPI_SetPrefSaveToolsLayout",
    "ClientAPI_GetPrefAutoTransparency",
    "ClientAPI_SetPrefAutoTransparency",
    "ClientAPI_GetPrefDynamicAutoTransparency",
    "ClientAPI_SetPrefDynamicAutoTransparency",
    "ClientAPI_GetPrefSuppressStartupScreen",
    "ClientAPI_SetPrefSuppressStartupScreen",
    "ClientAPI_GetPrefTransparencyHighest",
    "ClientAPI_SetPrefTransparencyHighest",
    "ClientAPI_GetPrefTransparencyLowest",
    "ClientAPI_SetPrefTransparencyLowest",
    "ClientAPI_GetPrefTransparencyForce",
    "ClientAPI_SetPrefTransparencyForce",
    "ClientAPI_GetPrefPathInTitleBar",
    "ClientAPI_SetPrefPathInTitleBar",
    "ClientAPI_GetPrefUseShadow",
    "ClientAPI_SetPrefUseShadow",
    "ClientAPI_GetPrefUseLuna",
    "ClientAPI_SetPrefUseLuna",
    "ClientAPI_GetPrefHideFloatingPanels",
    "ClientAPI_SetPrefHideFloatingPanels",
    "ClientAPI_GetPrefPopupDelay",
    "ClientAPI_SetPrefPopupDelay",
    "ClientAPI_GetPrefAnimationSpeed",
    "ClientAPI_SetPrefAnimationSpeed",
    "ClientAPI_GetPrefHideDelay",
    "ClientAPI_SetPrefHideDelay",
    "ClientAPI_GetPrefRestoreOpenDocuments",
    "ClientAPI_SetPrefRestoreOpenDocuments",
    "ClientAPI_GetPrefNoRestoreKindCount",
    "ClientAPI_GetPrefNoRestoreKind",
    "ClientAPI_SetPrefNoRestoreKindClear",
    "ClientAPI_SetPrefNoRestoreKindAdd",
    "ClientAPI_GetPrefEnableDocumentInsight",
    "ClientAPI_SetPrefEnableDocumentInsight",
    "ClientAPI_GetPrefEnableProjectInsight",
    "ClientAPI_SetPrefEnableProjectInsight",
    "ClientAPI_GetPrefEnableConnectivityInsight",
    "ClientAPI_SetPrefEnableConnectivityInsight",
    "ClientAPI_GetPrefConnectivityInsightHoverDelay",
    "ClientAPI_SetPrefConnectivityInsightHoverDelay",
    "ClientAPI_GetPrefConnectivityInsightHoverTree",
    "ClientAPI_SetPrefConnectivityInsightHoverTree",
    "ClientAPI_GetPrefConnectivityInsightHoverPreview",
    "ClientAPI_SetPrefConnectivityInsightHoverPreview",
    "ClientAPI_GetPrefConnectivityInsightHoverTextHint",
    "ClientAPI_SetPrefConnectivityInsightHoverTextHint",
    "ClientAPI_GetPrefConnectivityInsightClickTree",
    "ClientAPI_SetPrefConnectivityInsightClickTree",
    "ClientAPI_GetPrefConnectivityInsightClickPreview",
    "ClientAPI_SetPrefConnectivityInsightClickPreview",
    "ClientAPI_GetPrefConnectivityInsightClickTextHint",
    "ClientAPI_SetPrefConnectivityInsightClickTextHint",
    "ClientAPI_GetPrefOpenTasksIfNothingOpen",
    "ClientAPI_SetPrefOpenTasksIfNothingOpen",
    "ClientAPI_GetPrefHideBinderViewTabs",
    "ClientAPI_SetPrefHideBinderViewTabs",
    "ClientAPI_GetPrefRememberFormForDocKind",
    "ClientAPI_SetPrefRememberFormForDocKind",
    // Other host settings, each a get/set pair
    "ClientAPI_GetAutoShowComponentSymbols",
    "ClientAPI_SetAutoShowComponentSymbols",
    "ClientAPI_GetUseExternalWebBrowser",
    "ClientAPI_SetUseExternalWebBrowser",
    "ClientAPI_GetCurrentOutputGenerator",
    "ClientAPI_SetCurrentOutputGenerator",
    "ClientAPI_GetBuiltInNavigationBar",
    "ClientAPI_SetBuiltInNavigationBar",
    "ClientAPI_GetAlwaysShowNavBarInTasks",
    "ClientAPI_SetAlwaysShowNavBarInTasks",
    "ClientAPI_GetFavoritesThumbnailSize",
    "ClientAPI_SetFavoritesThumbnailSize",
    "ClientAPI_GetGroupingInDocumentsBar",
    "ClientAPI_SetGroupingInDocumentsBar",
    "ClientAPI_GetEqualButtonsInDocumentsBar",
    "ClientAPI_SetEqualButtonsInDocumentsBar",
    "ClientAPI_GetAutoHideDocumentsBar",
    "ClientAPI_SetAutoHideDocumentsBar",
    "ClientAPI_GetMultilineDocumentsBar",
    "ClientAPI_SetMultilineDocumentsBar",
    "ClientAPI_GetMiddleClickClosesDocumentTab",
    "ClientAPI_SetMiddleClickClosesDocumentTab",
    "ClientAPI_GetIntegratedHelpSystem",
    "ClientAPI_SetIntegratedHelpSystem",
    "ClientAPI_GetUseSystemLocaleLanguage",
    "ClientAPI_SetUseSystemLocaleLanguage",
    "ClientAPI_GetUseLocalizedDialogs",
    "ClientAPI_SetUseLocalizedDialogs",
    "ClientAPI_GetUseLocalizedResources",
    "ClientAPI_SetUseLocalizedResources",
    "ClientAPI_GetVSStyleCtrlTab",
    "ClientAPI_SetVSStyleCtrlTab",
    "ClientAPI_GetActivateLastActiveOnClose",
    "ClientAPI_SetActivateLastActiveOnClose",
    "ClientAPI_GetReloadDocumentsModifiedOutside",
    "ClientAPI_SetReloadDocumentsModifiedOutside",
    // Start-up screen and shut-down
    "ClientAPI_ShowProductStartup",
    "ClientAPI_HideProductStartup",
    "ClientAPI_AddStartupMessage",
    "ClientAPI_AddShutdownMessage",
    // Synchronisation with the host's main thread
    "ClientAPI_Synchronize",
    "ClientAPI_CheckSynchronize",
    "ClientAPI_RemoveSynchronize",
};

constexpr const char* const kClientAPISingleNames[kClientAPISingleCount] = {
    // File helpers
    "ClientAPI_ConvertFileNameToWildCard",
    "ClientAPI_EraseFile",
    "ClientAPI_ExistSpecific",
    "ClientAPI_ExtractFileDirFromPath",
    "ClientAPI_ExtractFileExtFromPath",
    "ClientAPI_ExtractFileNameFromPath",
    "ClientAPI_ExtractWholeFileNameFromPath",
    "ClientAPI_FilePathInShort",
    "ClientAPI_GetPCharFromFile",
    "ClientAPI_ForceFileNameExtension",
    "ClientAPI_GetFileSize",
    "ClientAPI_IsFileReadOnly",
    "ClientAPI_MakeNewBackUp",
    "ClientAPI_RemoveModuleFromMemory",
    "ClientAPI_SameFileName",
    "ClientAPI_SetFileFromPChar",
    "ClientAPI_ConvertFileNameToExeFileName",
    // Special folders
    "ClientAPI_SpecialFolder_VeltraneLocalApplicationData",
    "ClientAPI_SpecialFolder_VeltraneAllUserApplicationData",
    "ClientAPI_SpecialFolder_VeltraneApplicationData",
    // Services
    "ClientAPI_GetHelpFileAndTopic",
    "ClientAPI_GetTranslationManager",
    "ClientAPI_GetOptionsManager",
    "ClientAPI_UpdateFont",
    // Error information
    "ClientAPI_SetErrorInfo",
    "ClientAPI_ClearErrorInfo",
    "ClientAPI_HandleException",
    // Updates
    "ClientAPI_QueryUpdatesInfo",
    "ClientAPI_SetUpdatesInfo",
};

namespace {

constexpr int TableIndex(std::string_view name) {
    for (int i = 0; i < kClientAPITableSize; ++i)
        if (name == kClientAPITableNames[i])
            return i;
    throw "not a ClientAPI table entry";
}

constexpr int SingleIndex(std::string_view name) {
    for (int i = 0; i < kClientAPISingleCount; ++i)
        if (name == kClientAPISingleNames[i])
            return i;
    throw "not a single ClientAPI entry";
}

constexpr int kGetClientInterface = TableIndex("ClientAPI_GetClientInterface");
constexpr int kGetPrefUseLuna = TableIndex("ClientAPI_GetPrefUseLuna");
constexpr int kGetPrefHideFloatingPanels = TableIndex("ClientAPI_GetPrefHideFloatingPanels");
constexpr int kSetPrefHideFloatingPanels = TableIndex("ClientAPI_SetPrefHideFloatingPanels");
constexpr int kGetUseExternalWebBrowser = TableIndex("ClientAPI_GetUseExternalWebBrowser");
constexpr int kGetIntegratedHelpSystem = TableIndex("ClientAPI_GetIntegratedHelpSystem");
constexpr int kGetUseSystemLocaleLanguage = TableIndex("ClientAPI_GetUseSystemLocaleLanguage");
constexpr int kGetUseLocalizedDialogs = TableIndex("ClientAPI_GetUseLocalizedDialogs");
constexpr int kAddStartupMessage = TableIndex("ClientAPI_AddStartupMessage");
constexpr int kRemoveSynchronize = TableIndex("ClientAPI_RemoveSynchronize");
constexpr int kGetTranslationManager = SingleIndex("ClientAPI_GetTranslationManager");
constexpr int kUpdateFont = SingleIndex("ClientAPI_UpdateFont");
constexpr int kSetErrorInfo = SingleIndex("ClientAPI_SetErrorInfo");
constexpr int kClearErrorInfo = SingleIndex("ClientAPI_ClearErrorInfo");
constexpr int kHandleException = SingleIndex("ClientAPI_HandleException");
constexpr int kGetHelpFileAndTopic = SingleIndex("ClientAPI_GetHelpFileAndTopic");

// The process-wide ClientAPI binding.
struct TClientAPIBinding {
    os::HMODULE HostModule = nullptr;
    std::unique_ptr<std::vector<rtl::ComPtr<rtl::IInterface>>> PendingSynchronizeRequests;
    void* Table[kClientAPITableSize] = {};
    void* Singles[kClientAPISingleCount] = {};
    uint8_t Bound = 0;
    void* BeginCursor = nullptr;
    void* EndCursor = nullptr;
};

TClientAPIBinding& Binding() {
    static TClientAPIBinding binding;
    return binding;
}

std::atomic<uint64_t> gLookupCount{0};

template <class F> F TableEntry(int index) {
    return reinterpret_cast<F>(Binding().Table[index]);
}

template <class F> F SingleEntry(int index) {
    return reinterpret_cast<F>(Binding().Singles[index]);
}

bool GetBoolean(int index, bool fallback) {
    if (auto get = TableEntry<TClientAPI_GetBoolean>(index))
        return get() != 0;
    return fallback;
}

} // namespace

// The only two places that ask the operating system about the host module.
os::HMODULE GetHostModuleHandle() {
    return os::GetModuleHandle(nullptr);
}

void* GetHostExport(os::HMODULE module, const char* name) {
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
    binding.Bound = 1;
}

void BindHostCursorExports() {
    TClientAPIBinding& binding = Binding();
    const os::HMODULE host = GetHostModuleHandle();
    binding.BeginCursor = GetHostExport(host, "ClientAPI_BeginCursor");
    binding.EndCursor = GetHostExport(host, "ClientAPI_EndCursor");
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
        if (rtl::Supports<ISynchronizeRequest>(request))
            HostRemoveSynchronize(request);
        pending->erase(pending->begin());
    }
    pending.reset();
}

void InitializeClientAPIUnit() {
    BindClientAPI();
    auto& pending = Binding().PendingSynchronizeRequests;
    if (!pending)
        pending = std::make_unique<std::vector<rtl::ComPtr<rtl::IInterface>>>();
}

void FinalizeClientAPIUnit() {
    WithdrawSynchronizeRequests();
}

void GetHostClientInterface(IClient** client) {
    if (auto get = TableEntry<TClientAPI_GetClientInterface>(kGetClientInterface))
        get(client);
}

bool HostGetPrefUseLuna() {
    return GetBoolean(kGetPrefUseLuna, false);
}
bool HostGetPrefHideFloatingPanels() {
    return GetBoolean(kGetPrefHideFloatingPanels, false);
}

void HostSetPrefHideFloatingPanels(bool value) {
    if (auto set = TableEntry<TClientAPI_SetBoolean>(kSetPrefHideFloatingPanels))
        set(value ? 1 : 0);
}

bool HostGetUseExternalWebBrowser() {
    return GetBoolean(kGetUseExternalWebBrowser, true);
}
bool HostGetIntegratedHelpSystem() {
    return GetBoolean(kGetIntegratedHelpSystem, false);
}
bool HostGetUseSystemLocaleLanguage() {
    return GetBoolean(kGetUseSystemLocaleLanguage, false);
}
bool HostGetUseLocalizedDialogs() {
    return GetBoolean(kGetUseLocalizedDialogs, false);
}

void HostAddStartupMessage(const std::string& text) {
    if (auto add = TableEntry<TClientAPI_AddStartupMessage>(kAddStartupMessage))
        add(text.c_str());
}

void HostRemoveSynchronize(rtl::IInterface* request) {
    if (auto remove = TableEntry<TClientAPI_RemoveSynchronize>(kRemoveSynchronize))
        remove(request);
}

void HostGetTranslationManager(rtl::ComPtr<ITranslationManager>& manager) {
    manager.reset();
    if (auto get = SingleEntry<TClientAPI_GetTranslationManager>(kGetTranslationManager))
        get(manager.put());
}

int32_t HostUpdateFont(os::LOGFONTA* font) {
    if (auto update = SingleEntry<TClientAPI_UpdateFont>(kUpdateFont))
        return update(font);
    return 0;
}

void HostSetErrorInfo(const std::u16string& message, const std::u16string& details, const void* address) {
    if (auto set = SingleEntry<TClientAPI_SetErrorInfo>(kSetErrorInfo))
        set(message.c_str(), details.c_str(), address);
}

void HostClearErrorInfo() {
    if (auto clear = SingleEntry<TClientAPI_ClearErrorInfo>(kClearErrorInfo))
        clear();
}

void HostHandleException(int32_t value) {
    if (auto handle = SingleEntry<TClientAPI_HandleException>(kHandleException))
        handle(value);
}

bool HostGetHelpFileAndTopic(const std::u16string& key, std::u16string& helpFile, std::u16string& topic) {
    helpFile.clear();
    topic.clear();
    if (auto get = SingleEntry<TClientAPI_GetHelpFileAndTopic>(kGetHelpFileAndTopic))
        return get(key.c_str(), &helpFile, &topic) != 0;
    return false;
}

void BeginHostCursor(int16_t cursor) {
    if (auto begin = reinterpret_cast<TClientAPI_BeginCursor>(Binding().BeginCursor))
        begin(cursor);
}

void EndHostCursor() {
    if (auto end = reinterpret_cast<TClientAPI_EndCursor>(Binding().EndCursor))
        end();
}

} // namespace gorvik
