/*
 * Reaches host facilities through libraries the host provides and through the client interface.
 * Library handles and the workspace export are kept in a process-wide cache and looked up again on
 * each call until found. Most functions return quietly when there is no client and raise when a
 * host call returns a failing status. Shut-down resets the cache.
 */
#include "RTL/RT_WorkspaceAccess.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_WorkspaceAccess_Internal.h"
#include "os/Modules.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gorvik {

namespace {

// The host libraries found so far; they are looked for until found and then kept.
struct TLibraryCache {
    // Null means not found yet, so the next call looks again.
    os::HMODULE WorkspaceLibrary = nullptr;
    // Looked up only once the library is found; if that lookup fails, it is never retried while
    // the library stays cached.
    TGetWorkspaceFunction GetWorkspace = nullptr;
    os::HMODULE ParallelPortLibrary = nullptr;
};

TLibraryCache& Libraries() {
    static TLibraryCache cache;
    return cache;
}

// A process parameter text never travels in less than this.
constexpr size_t kParameterBufferSize = 1024;

} // namespace

// ---- Workspace and documents ---------------------------------------------------------------------------

rtl::HRESULT GetWorkspaceInterface(IWorkspace** workspace) {
    // A null out-pointer is rejected before anything is written.
    if (!workspace)
        return rtl::E_POINTER;
    *workspace = nullptr;
    const rtl::HRESULT status = rtl::SafeCall([&] {
        TLibraryCache& cache = Libraries();
        if (!cache.WorkspaceLibrary) {
            cache.WorkspaceLibrary = os::GetModuleHandle(kWorkspaceLibraryName);
            if (cache.WorkspaceLibrary)
                cache.GetWorkspace = reinterpret_cast<TGetWorkspaceFunction>(
                    os::GetProcAddress(cache.WorkspaceLibrary, kGetWorkspaceExportName));
        }
        if (cache.GetWorkspace)
            rtl::CheckResult(cache.GetWorkspace(workspace));
    });
    // An interface the export already wrote is released on failure, so the caller never holds a
    // pointer together with a failing status.
    if (rtl::Failed(status) && *workspace) {
        (*workspace)->_Release();
        *workspace = nullptr;
    }
    return status;
}

rtl::ComPtr<IWorkspace> GetWorkspaceInterface() {
    rtl::ComPtr<IWorkspace> workspace;
    // A missing library or export gives a null pointer without raising; only a failing status
    // raises.
    rtl::CheckResult(GetWorkspaceInterface(workspace.put()));
    return workspace;
}

void FindDocumentByName(std::string_view specialName, rtl::ComPtr<IServerDocument>& document) {
    // Resetting first means every early return leaves the document null.
    document.reset();
    const rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return;
    std::u16string path;
    rtl::CheckResult(workspace->GetSpecialDocumentPath(rtl::Utf8ToUtf16(specialName), path));
    // An empty path means the workspace has no such document.
    if (path.empty())
        return;
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    rtl::CheckResult(client->GetDocumentByPath(path, document.put()));
}

// ---- Host processes and window -------------------------------------------------------------------------

void RunServerProcess(std::string_view processName, char* parameters, int32_t bufferSize, IServerView* view) {
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    const rtl::ComPtr<IProcessLauncher> launcher = client.As<IProcessLauncher>();
    // Unlike a missing client, which returns quietly, a client without a process launcher raises.
    if (!launcher)
        throw rtl::Exception("Interface not supported");
    const std::string name(processName);
    rtl::CheckResult(launcher->RunProcess(name.c_str(), parameters, bufferSize, view));
}

void RunServerProcessWithParams(std::string_view processName, std::string_view parameters) {
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    // The host may answer into the buffer; it is never the caller's own text.
    std::vector<char> buffer(std::max(kParameterBufferSize, parameters.size() + 1), '\0');
    std::memcpy(buffer.data(), parameters.data(), parameters.size());
    rtl::ComPtr<IServerView> view;
    rtl::CheckResult(client->GetCurrentView(view.put()));
    RunServerProcess(processName, buffer.data(), static_cast<int32_t>(parameters.size() + 1), view.get());
}

os::HWND GetHostWindowHandle() {
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return nullptr;
    os::HWND window = nullptr;
    rtl::CheckResult(client->GetMainWindowHandle(window));
    return window;
}

// ---- Parallel-port manager ----------------------------------------------------------------------------

void GetParallelPortInterface(rtl::ComPtr<rtl::IInterface>& manager) {
    manager.reset();
    TLibraryCache& cache = Libraries();
    // The library is first looked for among the loaded modules, then loaded from the system
    // folder. A handle that is still null is retried on the next call.
    if (!cache.ParallelPortLibrary) {
        cache.ParallelPortLibrary = os::GetModuleHandle(kParallelPortLibraryName);
        if (!cache.ParallelPortLibrary) {
            const std::string file = rtl::IncludeTrailingPathDelimiter(GetSystemFolder()) + kParallelPortLibraryName;
            cache.ParallelPortLibrary = os::LoadLibrary(file.c_str());
        }
    }
    if (!cache.ParallelPortLibrary)
        return;
    // The export is looked up again on every call; only the library handle is cached.
    const auto getManager = reinterpret_cast<TGetParallelPortFunction>(
        os::GetProcAddress(cache.ParallelPortLibrary, kGetParallelPortExportName));
    if (getManager)
        rtl::CheckResult(getManager(manager.put()));
}

// ---- Unit life -----------------------------------------------------------------------------------------

void FinalizeWorkspaceAccessUnit() {
    // The handles are forgotten, not freed, so the next lookup starts over. The image side's own
    // finalization runs after that.
    Libraries() = TLibraryCache{};
    detail::FinalizeImages();
}

} // namespace gorvik
