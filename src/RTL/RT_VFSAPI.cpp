#include "RTL/RT_VFSAPI.h"

#include "RTL/RT_ClientAPI.h"

#include <vector>

namespace gorvik {

namespace {

using enum TVFSAPIEntry;

// Every attribute of a directory search.
constexpr int32_t kAnyFileAttribute = 63;

// The process-wide VFSAPI binding.
struct TVFSAPIBinding {
    os::HMODULE HostModule = nullptr;
    void* Entries[kVFSAPICount] = {};
};

TVFSAPIBinding& Binding() {
    static TVFSAPIBinding binding;
    return binding;
}

// The bound entry point with its export's signature; nil when the export is missing.
template <TVFSAPIEntry Entry> typename THostExportSignature<Entry>::Type EntryPoint() {
    return reinterpret_cast<typename THostExportSignature<Entry>::Type>(
        Binding().Entries[static_cast<int>(Entry)]);
}

} // namespace

void BindVFSAPI() {
    TVFSAPIBinding& binding = Binding();
    binding.HostModule = GetHostModuleHandle();
    if (!binding.HostModule)
        return;
    for (int i = 0; i < kVFSAPICount; ++i)
        binding.Entries[i] = GetHostExport(binding.HostModule, kVFSAPINames[i]);
}

void ClearVFSAPI() {
    for (void*& entry : Binding().Entries)
        entry = nullptr;
}

void VFSExpandRelativePath(const std::string& basePath, const std::string& relativePath,
                           std::string& expanded) {
    auto expand = EntryPoint<VFSAPI_VFS_ExpandRelativePath>();
    if (!expand)
        return;
    std::vector<char> buffer(kVFSPathBufferSize, '\0');
    expand(basePath.c_str(), relativePath.c_str(), buffer.data(), kVFSPathBufferSize);
    // Whatever the host wrote, take no more than the buffer holds.
    buffer.back() = '\0';
    expanded.assign(buffer.data());
}

bool VFSFileExists(const std::string& path) {
    if (auto exists = EntryPoint<VFSAPI_VFS_FileExists>())
        return exists(path.c_str()) != 0;
    return false;
}

int32_t VFSFindFirst(const std::string& path, int32_t attributes, TVFS_SearchRec& record) {
    if (auto findFirst = EntryPoint<VFSAPI_VFS_FindFirst>())
        return findFirst(path.c_str(), attributes, &record);
    return -1;
}

void VFSFindClose(TVFS_SearchRec& record) {
    if (auto findClose = EntryPoint<VFSAPI_VFS_FindClose>())
        findClose(&record);
}

double VFSGetFileSize(const std::string& path) {
    // The record releases the reference the host left in it, also when a call raises.
    TVFS_SearchRec record;
    double size = 0;
    if (VFSFindFirst(path, kAnyFileAttribute, record) == 0)
        size = record.GetFileSize();
    VFSFindClose(record);
    return size;
}

} // namespace gorvik
