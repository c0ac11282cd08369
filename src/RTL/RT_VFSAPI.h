// The plug-in's side of the host's virtual file system: the binding of the executable's flat
// "VFSAPI_" exports and the wrappers the plug-in calls (each with a fixed answer when the export is
// missing).
#pragma once

#include "contracts/RTL/RT_VFSAPI.h"

#include <cstdint>
#include <string>

namespace gorvik {

// ---- Binding -------------------------------------------------------------------------------------

// Stores the host module; looks up every entry (each nil when missing). Unit start.
void BindVFSAPI();
// Sets every entry to nil. Unit shut-down.
void ClearVFSAPI();

// ---- Wrappers ------------------------------------------------------------------------------------

// The size of the buffer the expansion export writes into.
inline constexpr int32_t kVFSPathBufferSize = 4096;
// The relative path expanded against the base path; expanded unchanged without export.
void VFSExpandRelativePath(const std::string& basePath, const std::string& relativePath,
                           std::string& expanded);
// false without export.
bool VFSFileExists(const std::string& path);
// 0 when found; -1 without export.
int32_t VFSFindFirst(const std::string& path, int32_t attributes, TVFS_SearchRec& record);
// Nothing without export.
void VFSFindClose(TVFS_SearchRec& record);
// The size from a search with every attribute (mask 63); 0 when nothing is found or without export.
double VFSGetFileSize(const std::string& path);

} // namespace gorvik
