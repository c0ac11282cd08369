// Settings files from outside: read whole, every section and key written to a new file and read
// back with the same values; a name or value the file cannot give back is refused with the
// settings error, never stored changed.
#include "FuzzSupport.h"

#include "rtl/Classes.h"
#include "rtl/IniFiles.h"

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace gorvik;

namespace {

using TEntry = std::tuple<std::string, std::string, std::string>; // section, key, value

std::vector<TEntry> ReadAll(const rtl::TCustomIniFile& ini) {
    std::vector<TEntry> entries;
    rtl::TStringList sections;
    ini.ReadSections(sections);
    for (int s = 0; s < sections.GetCount(); ++s) {
        rtl::TStringList keys;
        ini.ReadSection(sections[s], keys);
        for (int k = 0; k < keys.GetCount(); ++k)
            entries.emplace_back(sections[s], keys[k], ini.ReadString(sections[s], keys[k], "\x01missing"));
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string source = fuzz::ScratchFile("source.ini", text);
    const std::string copy = (fuzz::ScratchFolder() / "copy.ini").string();
    std::filesystem::remove(copy);

    std::vector<TEntry> written;
    {
        const rtl::TMemIniFile in(source);
        rtl::TMemIniFile out(copy);
        for (const auto& [section, key, value] : ReadAll(in)) {
            fuzz::Expect(value != "\x01missing", "a key the file lists does not read");
            if (out.ValueExists(section, key))
                continue; // the first of a repeated key is the one that reads
            try {
                out.WriteString(section, key, value);
                written.emplace_back(section, key, value);
            } catch (const rtl::EIniFileException&) {
            }
        }
        out.UpdateFile();
    }
    const rtl::TMemIniFile again(copy);
    for (const auto& [section, key, value] : written)
        fuzz::Expect(again.ReadString(section, key, "\x01missing") == value,
                     "a settings value written to a file reads back differently");

    // The file read through the class that reads it on every call.
    const rtl::TIniFile direct(source);
    rtl::TStringList sections;
    direct.ReadSections(sections);
    return 0;
}
