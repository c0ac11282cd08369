// The host's virtual file system, reached through the executable's flat "VFSAPI_" exports: the
// host's search record and the names and signatures of the entries. The plug-in's binding and
// wrappers are the framework's (RTL/RT_VFSAPI.h).
#pragma once

#include "contracts/RTL/RT_HostExportList.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace gorvik {

// The host's search record of the find exports: 1517 bytes laid out by the host. The plug-in
// touches two fields: an interface reference at offset 4, nil before the search and released
// when the record goes, and the file size as a 64-bit float at offset 411. The rest belongs to
// the host and is passed through untouched.
class TVFS_SearchRec {
public:
    static constexpr size_t kSize = 1517;
    static constexpr size_t kReferenceOffset = 4;
    static constexpr size_t kFileSizeOffset = 411;

    TVFS_SearchRec() = default;
    TVFS_SearchRec(const TVFS_SearchRec&) = delete;
    TVFS_SearchRec& operator=(const TVFS_SearchRec&) = delete;
    // Releases the interface reference the host left in the record.
    ~TVFS_SearchRec() { ReleaseReference(); }

    rtl::IInterface* GetReference() const {
        rtl::IInterface* reference = nullptr;
        std::memcpy(&reference, FBytes + kReferenceOffset, sizeof reference);
        return reference;
    }
    // Stores a reference the record then owns (the host's side of a search).
    void SetReference(rtl::IInterface* reference) {
        std::memcpy(FBytes + kReferenceOffset, &reference, sizeof reference);
    }
    void ReleaseReference() {
        if (rtl::IInterface* reference = GetReference()) {
            SetReference(nullptr);
            reference->_Release();
        }
    }

    double GetFileSize() const {
        double size = 0;
        std::memcpy(&size, FBytes + kFileSizeOffset, sizeof size);
        return size;
    }
    void SetFileSize(double size) { std::memcpy(FBytes + kFileSizeOffset, &size, sizeof size); }

    uint8_t* Bytes() { return FBytes; }

private:
    uint8_t FBytes[kSize] = {};
};
static_assert(sizeof(TVFS_SearchRec) == TVFS_SearchRec::kSize);

// ---- Export signatures (texts zero-terminated 8-bit, Booleans one byte) --------------------------

// Writes the expanded path, zero-terminated, into a buffer of expandedSize characters.
using TVFSAPI_ExpandRelativePath = void (*)(const char* basePath, const char* relativePath, char* expanded,
                                            int32_t expandedSize);
using TVFSAPI_FileExists = uint8_t (*)(const char* path);
// 0 when a file was found.
using TVFSAPI_FindFirst = int32_t (*)(const char* path, int32_t attributes, TVFS_SearchRec* record);
using TVFSAPI_FindClose = void (*)(TVFS_SearchRec* record);

// ---- Entries -------------------------------------------------------------------------------------
// The entries of the binding, each named as its export, in their fixed order (RT_HostExportList.h).

enum class TVFSAPIEntry : int { GORVIK_VFSAPI_ENTRIES(GORVIK_EXPORT_ENUMERATOR, GORVIK_EXPORT_ENUMERATOR) };

inline constexpr const char* const kVFSAPINames[] = {
    GORVIK_VFSAPI_ENTRIES(GORVIK_EXPORT_NAME, GORVIK_EXPORT_NAME)};
inline constexpr int kVFSAPICount = static_cast<int>(std::size(kVFSAPINames));
// The host's binding record holds 79 entries.
static_assert(kVFSAPICount == 79, "the VFSAPI record is fixed");

#define GORVIK_VFSAPI_SIGNATURE(Name, Signature) GORVIK_EXPORT_SIGNATURE(TVFSAPIEntry, Name, Signature)
GORVIK_VFSAPI_ENTRIES(GORVIK_EXPORT_IGNORE, GORVIK_VFSAPI_SIGNATURE)
#undef GORVIK_VFSAPI_SIGNATURE

} // namespace gorvik
