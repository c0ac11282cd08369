/*
 * Builds the host's folder paths, each ending in '/': the root comes from the running module's
 * file name, and the settings folder falls back to the current directory when the application-data
 * folder cannot be obtained.
 */
#include "host/Installation.h"

#include "os/Files.h"
#include "os/Modules.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace host {

std::string WithTrailingSlash(std::string_view folder) {
    std::string text(folder);
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

THostInstallation THostInstallation::At(std::string_view root) {
    return THostInstallation{WithTrailingSlash(root)};
}

THostInstallation THostInstallation::OfExecutable() {
    std::vector<char> name(4096, '\0');
    const os::DWORD length = os::GetModuleFileName(nullptr, name.data(), static_cast<os::DWORD>(name.size()));
    // The returned length bounds the text, so the buffer's zero padding stays out of the path.
    return At(rtl::ExtractFilePath(std::string(name.data(), length)));
}

std::string DefaultSettingsFolder() {
    char folder[os::MAX_PATH] = {};
    if (!os::SHGetSpecialFolderPath(nullptr, folder, os::CSIDL_APPDATA, os::TRUE))
        return WithTrailingSlash(rtl::GetCurrentDir()) + "Veltrane2004/";
    return WithTrailingSlash(folder) + "Veltrane2004/";
}

} // namespace host
