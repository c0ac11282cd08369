// What the tests of the forms over the JTAG device library share: the host stand-in in the process,
// the library's stand-in installed in its "System" folder and loaded by a first scan.
#pragma once

#include "common/TestPaths.h"

#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "host/Host.h"
#include "host/HostExports.h"

#include <filesystem>
#include <memory>
#include <string>

namespace viewstest {

// A host whose installation is `installFolder` and whose settings are in `settingsFolder`, made
// the plug-in's client, with the library loaded.
inline std::unique_ptr<host::THost> StartHostWithJTagLibrary(const std::string& installFolder,
                                                             const std::filesystem::path& settingsFolder) {
    host::KeepHostExports();
    gorvik::BindClientAPI();
    gorvik::FinalizeWorkspaceAccessUnit();
    host::THostSettings settings;
    settings.InstallRoot = installFolder;
    settings.SettingsFolder = settingsFolder;
    auto started = std::make_unique<host::THost>(settings);
    gorvik::SetClient(started->Client());
    std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_OBLENVASKOR"),
                                    installFolder + "System/OblenVaskor.so");
    rtl::CheckResult(gorvik::ScanJTagPorts()); // loads the library
    return started;
}

// The plug-in lets go of the host, and the host goes; the smooth text's work bitmaps, which belong to
// the test's screen, go with them.
inline void StopHost(std::unique_ptr<host::THost>& started) {
    gorvik::ClearCache();
    gorvik::SetClient(nullptr);
    gorvik::FinalizeWorkspaceAccessUnit();
    started.reset();
}

} // namespace viewstest
