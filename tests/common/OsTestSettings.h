// The operating-system stand-in's settings for a test: the registry, the runtime folder, the
// temporary folder and the special folders all lie below one folder of the test's own, so that no
// test reads or writes the user's own settings and folders.
#pragma once

#include "common/TempFolder.h"

#include "os/Files.h"
#include "os/OsContext.h"

#include <filesystem>
#include <string>

namespace testsupport {

// The temporary folder is made; the folders of all users only with makeAllUsersFolders, as an
// installation leaves them (else a test sees them missing, as on a fresh system).
inline os::TOsSettings SettingsIn(const std::string& root, bool makeAllUsersFolders = false) {
    os::TOsSettings settings;
    settings.RegistryRoot = root + "/registry";
    settings.RuntimeFolder = root + "/run";
    settings.TempFolder = root + "/temp/";
    settings.SpecialFolders = {
        {os::CSIDL_APPDATA, root + "/appdata"},
        {os::CSIDL_LOCAL_APPDATA, root + "/localdata"},
        {os::CSIDL_COMMON_APPDATA, root + "/common"},
        {os::CSIDL_COMMON_TEMPLATES, root + "/templates"},
    };
    std::filesystem::create_directories(root + "/temp");
    if (makeAllUsersFolders) {
        std::filesystem::create_directories(root + "/common");
        std::filesystem::create_directories(root + "/templates");
    }
    return settings;
}

inline os::TOsSettings SettingsIn(const TTempFolder& folder) { return SettingsIn(folder.Path()); }

} // namespace testsupport
