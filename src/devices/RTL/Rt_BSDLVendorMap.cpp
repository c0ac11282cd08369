#include "devices/RTL/Rt_BSDLVendorMap.h"

#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "rtl/SysUtils.h"

#include <memory>

namespace gorvik {

namespace {

// Keys are the codes as upper-case hexadecimal with at least four digits; the first line of a
// code wins. Nil until the first lookup.
std::unique_ptr<rtl::TStringList> gVendorMap;

std::string KeyOfCode(int32_t code) { return rtl::IntToHex(code, 4); }

void AddMapLine(rtl::TStringList& map, std::string_view line) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    uint32_t code = 0;
    if (!TryHexToInt(rtl::Trim(line.substr(0, equals)), code))
        return;
    const auto signedCode = static_cast<int32_t>(code);
    map.AddObject(KeyOfCode(signedCode),
                  std::make_unique<TVendorMapItem>(rtl::Trim(line.substr(equals + 1)), signedCode));
}

} // namespace

std::string GetBSDLVendorMapFileName() { return GetLibraryFolder() + "BSDL/Generic/BSDL_VendorMap.Txt"; }

void LoadBSDLVendorMap() {
    gVendorMap = std::make_unique<rtl::TStringList>(rtl::TObjectOwnership::Owned);
    gVendorMap->SetSorted(true);
    gVendorMap->SetCaseSensitive(false);
    gVendorMap->SetDuplicates(rtl::TDuplicates::dupIgnore);
    const std::string fileName = GetBSDLVendorMapFileName();
    if (!rtl::FileExists(fileName))
        return;
    rtl::TStringList lines;
    try {
        lines.LoadFromFile(fileName);
    } catch (const rtl::Exception&) {
        // An unreadable map gives empty vendor names, as a missing one does.
        return;
    }
    for (int i = 0; i < lines.GetCount(); ++i)
        AddMapLine(*gVendorMap, lines.Get(i));
}

void FreeBSDLVendorMap() { gVendorMap.reset(); }

void GetBSDLVendorName(int32_t code, std::string& name) {
    name.clear();
    if (!gVendorMap)
        LoadBSDLVendorMap();
    int index = 0;
    if (gVendorMap->Find(KeyOfCode(code), index))
        name = static_cast<TVendorMapItem*>(gVendorMap->GetObject(index))->Name;
}

} // namespace gorvik
