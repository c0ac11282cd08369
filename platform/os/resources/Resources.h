// Resources of modules: named data (RT_RCDATA) and bitmaps (RT_BITMAP, a device-independent bitmap
// without its file header) that are part of a module's image, found by module, type and name. A
// shared object or executable gets its resources at build time (cmake/GorvikResources.cmake) and
// registers them while it is loaded; a virtual module can be given resources in-process.
#pragma once

#include "os/Modules.h"
#include "os/gdi/Gdi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr LONG ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// A resource name or type given by number instead of text.
inline const char* MAKEINTRESOURCEA(WORD id) { return reinterpret_cast<const char*>(uintptr_t{id}); }
inline const char16_t* MAKEINTRESOURCEW(WORD id) { return reinterpret_cast<const char16_t*>(uintptr_t{id}); }
inline const char* MAKEINTRESOURCE(WORD id) { return MAKEINTRESOURCEA(id); }
inline bool IS_INTRESOURCE(const void* name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

constexpr WORD kRtBitmap = 2;
constexpr WORD kRtRcData = 10;
inline const char* const RT_BITMAP = MAKEINTRESOURCEA(kRtBitmap);
inline const char* const RT_RCDATA = MAKEINTRESOURCEA(kRtRcData);

// The system's own bitmaps (LoadBitmap with no module).
constexpr WORD OBM_CHECKBOXES = 32759;

// The resource of that type and name in the module (nullptr: the executable); names and types are
// UTF-8 text compared ignoring letter case, numbers (MAKEINTRESOURCE) or "#" and a decimal number.
// nullptr with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND when there is none.
HRSRC FindResource(HMODULE module, const char* name, const char* type);
HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type);
// The resource's data: LockResource gives its first byte, SizeofResource its length. The data stays
// as long as the module is loaded and must not be written. nullptr / 0 for an unknown resource.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources need no freeing; FALSE, as the system answers.
BOOL FreeResource(HGLOBAL data);

// A new bitmap from the module's RT_BITMAP resource (1, 4, 8, 24 or 32 bits per pixel, uncompressed):
// monochrome for a 1-bit resource, else 32 bits. With no module, the system bitmap of that number
// (OBM_CHECKBOXES: four 13 x 13 check boxes across, unchecked, checked, pushed, pushed and checked,
// in three rows: enabled, inactive, inactive and checked). nullptr when missing or malformed.
HBITMAP LoadBitmap(HINSTANCE instance, const char* name);

// Gives a virtual module (RegisterVirtualModule) a resource; false for another kind of module.
bool AddModuleResource(HMODULE module, const char* type, const char* name, std::vector<uint8_t> data);

// ---- Resources built into an image ----------------------------------------------------------

struct TResourceEntry {
    WORD TypeId = 0;            // RT_RCDATA or RT_BITMAP
    const char* Name = nullptr;
    const unsigned char* Data = nullptr;
    size_t Size = 0;
};

struct TResourceTable {
    const TResourceEntry* Entries = nullptr;
    size_t Count = 0;
};

// Registers the resources of the image (executable or shared object) that holds `table` for as long
// as the object lives; the generated resource source of a module keeps one at namespace scope.
class TImageResources {
public:
    explicit TImageResources(const TResourceTable& table);
    ~TImageResources();
    TImageResources(const TImageResources&) = delete;
    TImageResources& operator=(const TImageResources&) = delete;

private:
    const TResourceTable* FTable;
};

} // namespace os
