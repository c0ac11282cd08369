// What the tests of the firmware update page and its list of locations share: a fresh
// operating-system context on the test clock with the built-in test font, the host stand-in in
// this process as the plug-in's client, a workspace double whose preferences the page reads and
// writes, and a user at the screen.
#pragma once

#include "common/DeviceDoubles.h"
#include "common/FrameworkTestSupport.h"

#include "RTL/RT_ClientServerInterface.h"
#include "host/Host.h"
#include "os/MessageBox.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/text/Text.h"
#include "rtl/Classes.h"
#include "vcl/Forms.h"
#include "views/Form_FPGAPrefs_FirmwareUpdates.h"
#include "views/Frame_FirmwareProviders.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fpgaprefsform_firmwareupdates_test {

using gorvik::TFirmwareProvidersFrame;
using gorvik::TFPGAPrefsForm_FirmwareUpdates;

class FPGAPrefsForm_FirmwareUpdatesTest : public frameworktest::FrameworkTest {
protected:
    FPGAPrefsForm_FirmwareUpdatesTest() {
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true; // the same letters on every machine
        os::text::SetTestFontSettings(font);
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        Workspace = devicestest::TWorkspaceDouble::Create();
        gorvik::NexusWorkspace = Workspace;
    }
    ~FPGAPrefsForm_FirmwareUpdatesTest() override {
        gorvik::NexusWorkspace = nullptr;
        vcl::DestroyToolkitGlobals();
        os::text::ResetTextContext();
        gorvik::SetClient(nullptr);
        Host.reset();
    }

    devicestest::TPreferencesDouble& Preferences() { return *Workspace->Preferences; }

    std::unique_ptr<host::THost> Host;
    rtl::ComPtr<devicestest::TWorkspaceDouble> Workspace;
    os::TTestInput User;
};

// The texts of the frame's rows, in display order.
inline std::vector<std::string> FirmwareUpdatesRows(const TFirmwareProvidersFrame& frame) {
    rtl::TStringList list;
    frame.GetLocations(list);
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i)
        rows.push_back(list.Get(i));
    return rows;
}

inline void FirmwareUpdatesSetRows(TFirmwareProvidersFrame& frame, const std::vector<std::string>& rows) {
    rtl::TStringList list;
    for (const std::string& row : rows)
        list.Add(row);
    frame.SetLocations(list);
}

// Selects exactly the rows of those indexes.
inline void FirmwareUpdatesSelectRows(TFirmwareProvidersFrame& frame, std::initializer_list<int> indexes) {
    frame.Grid_Providers->ClearSelection();
    for (int index : indexes)
        frame.Grid_Providers->GetItem(index)->SetSelected(true);
}

// "UDR": which of Up, Down and Remove are enabled, "-" for a disabled one.
inline std::string FirmwareUpdatesButtonStates(const TFirmwareProvidersFrame& frame) {
    return std::string(frame.Btn_MoveUp->GetEnabled() ? "U" : "-") + (frame.Btn_MoveDown->GetEnabled() ? "D" : "-") +
           (frame.Btn_Remove->GetEnabled() ? "R" : "-");
}

} // namespace fpgaprefsform_firmwareupdates_test
