// The BSDL vendor map: the vendor name of a manufacturer code (bits 1 to 11 of a JTAG
// identification code), read once from "BSDL/Generic/BSDL_VendorMap.Txt" in the installation's
// library folder.
#pragma once

#include "rtl/Classes.h"

#include <cstdint>
#include <string>

namespace gorvik {

// One vendor of the map.
class TVendorMapItem : public rtl::TObject {
public:
    TVendorMapItem(std::string name, int32_t code) : Name(std::move(name)), Code(code) {}

    std::string Name;
    int32_t Code;
};

// The vendor name of the code; empty when the map has no entry for it. Loads the map on first use.
void GetBSDLVendorName(int32_t code, std::string& name);
// Creates the map and fills it from the file when the file exists and can be read; a missing or
// unreadable file leaves the map empty, and it is not read again until the map is freed.
void LoadBSDLVendorMap();
// Frees the map and its items (library shut-down).
void FreeBSDLVendorMap();
// The map file's full name.
std::string GetBSDLVendorMapFileName();

} // namespace gorvik
