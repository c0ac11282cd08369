// What the device-model tests share: a fresh operating-system context over a temporary folder
// with an installation of its own, the process-wide units of the device model reset around each
// test, and the error dialogs read back from the context's message-box log.
#pragma once

#include "common/OsTestSettings.h"
#include "common/TempFolder.h"
#include "common/TestPaths.h"

#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_BSDLVendorMap.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "os/MessageBox.h"
#include "os/OsContext.h"
#include "os/WinBase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace devicestest {

inline std::string Fixture(const std::string& name) { return gorvik::test::TestPath("GORVIK_FIXTURES") + "/devices/" + name; }

using testsupport::TTempFolder;

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

using testsupport::SettingsIn;

// Each test runs in its own context, with the installation "<temp>/Install/" whose "System" folder
// is empty, and finds the companion libraries and the vendor map not yet looked at.
class DevicesTest : public ::testing::Test {
protected:
    DevicesTest()
        : FContext(std::make_unique<os::TScopedOsContext>(SettingsIn(Temp.Path()))),
          InstallFolder(Temp / "Install/") {
        std::filesystem::create_directories(InstallFolder + "System");
        gorvik::SetInstallFolderOverride(InstallFolder);
        gorvik::FinalizeCompanionLibrariesUnit();
        gorvik::FreeBSDLVendorMap();
    }
    ~DevicesTest() override {
        gorvik::NexusWorkspace = nullptr;
        gorvik::SetClient(nullptr);
        gorvik::FinalizeCompanionLibrariesUnit();
        gorvik::FreeBSDLVendorMap();
    }

    // The texts of the message boxes shown so far, oldest first; the log is emptied.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> texts;
        for (const os::TMessageBoxRequest& request : os::GetMessageBoxLog())
            texts.push_back(request.Caption + ": " + request.Text);
        os::ClearMessageBoxLog();
        return texts;
    }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const std::string path = Temp / name;
        WriteWholeFile(path, bytes);
        return path;
    }

    TTempFolder Temp;

private:
    std::unique_ptr<os::TScopedOsContext> FContext;

protected:
    std::string InstallFolder;
};

} // namespace devicestest
