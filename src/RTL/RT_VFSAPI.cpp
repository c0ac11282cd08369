#include "RTL/RT_VFSAPI.h"

#include "RTL/RT_ClientAPI.h"

#include <string_view>
#include <vector>

namespace gorvik {

constexpr const char* const kVFSAPINames[kVFSAPICount] = {
    // Virtual drives
    "VFSAPI_VFS_MapVirtualDrive",
    "VFSAPI_VFS_UnMapVirtualDrive",
    "VFSAPI_VFS_RenameVirtualDrive",
    "VFSAPI_VFS_GetMappedDriveCount",
    "VFSAPI_VFS_GetMappedDriveName",
    "VFSAPI_VFS_CreateStorageDevice",
    // VFS file variables and block input/output
    "VFSAPI_VFSAssign",
    "VFSAPI_VFSAssignFile",
    "VFSAPI_VFSCloseFile",
    "VFSAPI_VFS_Reset",
    "VFSAPI_VFS_Rewrite",
    "VFSAPI_VFS_Truncate",
    "VFSAPI_VFS_Seek",
    "VFSAPI_VFSBlockRead",
    "VFSAPI_VFSBlockWrite",
    "VFSAPI_VFS_EOF",
    "VFSAPI_VFS_FilePos",
    "VFSAPI_VFS_FileSize",
    "VFSAPI_VFS_IOResult",
    // VFS files and folders
    "VFSAPI_VFS_CreateDir",
    "VFSAPI_VFSCreateFile",
    "VFSAPI_VFS_DeleteDir",
    "VFSAPI_VFS_DeleteFile",
    "VFSAPI_VFS_RenameFile",
    "VFSAPI_CopyFileToVFSFile",
    "VFSAPI_CopyVFSFileToFile",
    "VFSAPI_VFS_ExportToFile",
    "VFSAPI_VFS_ImportFile",
    "VFSAPI_VFS_ChangeFileName",
    "VFSAPI_VFS_MakeShortCut",
    "VFSAPI_VFS_CopyFile",
    "VFSAPI_VFS_CopyLink",
    "VFSAPI_VFS_MoveFile",
    "VFSAPI_VFS_MakePath",
    "VFSAPI_VFS_DirectoryExists",
    "VFSAPI_VFS_IsValidPath",
    "VFSAPI_VFS_FileExists",
    "VFSAPI_VFS_IsVFSFileName",
    "VFSAPI_VFS_IsNullAddress",
    "VFSAPI_VFS_FileSizeByName",
    "VFSAPI_VFS_RestoreFromRecycleBin",
    "VFSAPI_VFS_ExportToFileEx",
    "VFSAPI_VFS_ImportFileEx",
    "VFSAPI_VFS_CopyFileEx",
    "VFSAPI_VFS_CopyLinkEx",
    "VFSAPI_VFS_MoveFileEx",
    "VFSAPI_VFS_GetShortcutInfo",
    "VFSAPI_VFS_UpdateShortCut",
    "VFSAPI_VFS_ResolveShortCut",
    // VFS paths
    "VFSAPI_VFS_GetExternalPathForDrive",
    "VFSAPI_VFS_GetExternalPathForFile",
    "VFSAPI_VFS_GetFullPathForFile",
    "VFSAPI_VFS_GetFullPathDisplay",
    "VFSAPI_VFS_ExpandRelativePath",
    "VFSAPI_VFS_ExtractFileDir",
    "VFSAPI_VFS_ExtractFilePath",
    "VFSAPI_VFS_ExtractFileDrive",
    "VFSAPI_VFS_ExtractFileOffset",
    "VFSAPI_VFS_ExtractFileExt",
    "VFSAPI_VFS_ExtractFileName",
    "VFSAPI_VFS_ExtractRelativePath",
    "VFSAPI_VFS_PreviousFolder",
    "VFSAPI_VFS_ProcessPath",
    // VFS search
    "VFSAPI_VFS_FindFirst",
    "VFSAPI_VFS_FindNext",
    "VFSAPI_VFS_FindClose",
    // VFS streams
    "VFSAPI_VFS_StreamCreate",
    "VFSAPI_VFS_StreamDestroy",
    "VFSAPI_VFS_StreamLoadFromFile",
    "VFSAPI_VFS_StreamRead",
    "VFSAPI_VFS_StreamSaveToFile",
    "VFSAPI_VFS_StreamSeek",
    "VFSAPI_VFS_StreamSetSize",
    "VFSAPI_VFS_StreamWrite",
    // VFS attributes and editors
    "VFSAPI_VFS_GetFileAttributesByName",
    "VFSAPI_VFS_GetFileAttributesByNameNew",
    "VFSAPI_VFS_SetFileAttributesByName",
    "VFSAPI_VFS_GetFileEditorName",
    "VFSAPI_VFS_SetFileEditorName",
};

namespace {

constexpr int VFSIndex(std::string_view name) {
    for (int i = 0; i < kVFSAPICount; ++i)
        if (name == kVFSAPINames[i])
            return i;
    throw "not a VFSAPI entry";
}

constexpr int kExpandRelativePath = VFSIndex("VFSAPI_VFS_ExpandRelativePath");
constexpr int kFileExists = VFSIndex("VFSAPI_VFS_FileExists");
constexpr int kFindFirst = VFSIndex("VFSAPI_VFS_FindFirst");
constexpr int kFindClose = VFSIndex("VFSAPI_VFS_FindClose");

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

template <class F> F Entry(int index) {
    return reinterpret_cast<F>(Binding().Entries[index]);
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
    auto expand = Entry<TVFSAPI_ExpandRelativePath>(kExpandRelativePath);
    if (!expand)
        return;
    std::vector<char> buffer(kVFSPathBufferSize, '\0');
    expand(basePath.c_str(), relativePath.c_str(), buffer.data(), kVFSPathBufferSize);
    // Whatever the host wrote, take no more than the buffer holds.
    buffer.back() = '\0';
    expanded.assign(buffer.data());
}

bool VFSFileExists(const std::string& path) {
    if (auto exists = Entry<TVFSAPI_FileExists>(kFileExists))
        return exists(path.c_str()) != 0;
    return false;
}

int32_t VFSFindFirst(const std::string& path, int32_t attributes, TVFS_SearchRec& record) {
    if (auto findFirst = Entry<TVFSAPI_FindFirst>(kFindFirst))
        return findFirst(path.c_str(), attributes, &record);
    return -1;
}

void VFSFindClose(TVFS_SearchRec& record) {
    if (auto findClose = Entry<TVFSAPI_FindClose>(kFindClose))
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
