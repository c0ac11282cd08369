// The folders of the host's installation and of its user: the root holds the executable, the
// plug-in folder "Plugins", the "System" folder with the companion libraries and "Resources",
// "Library" and "Help"; the settings folder holds the options the host stores for its servers.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct THostInstallation {
    std::string Root; // ends with '/'

    std::string PluginFolder() const { return Root + "Plugins/"; }
    std::string SystemFolder() const { return Root + "System/"; }
    std::string ResourcesFolder() const { return SystemFolder() + "Resources/"; }
    std::string LibraryFolder() const { return Root + "Library/"; }
    std::string HelpFolder() const { return Root + "Help/"; }

    // The installation at the folder (a trailing '/' is added when missing).
    static THostInstallation At(std::string_view root);
    // The installation around the running executable: its folder is the root.
    static THostInstallation OfExecutable();
};

// The per-user settings folder the host uses by default: the user's application-data folder of
// the operating system followed by "/Veltrane2004"; ends with '/'.
std::string DefaultSettingsFolder();

// The folder with a trailing '/'.
std::string WithTrailingSlash(std::string_view folder);

} // namespace host
