// The one fixture of the port rows' and device panels' tests: the host stand-in made the plug-in's
// client with the JTAG device library's stand-in loaded, a test clock, the test font and one
// monitor; the host's context menus recorded in Calls ("Menu <name>") with the command set's calls;
// a workspace double with hardware present, a shown form and the site stand that answers for the
// view's form. Rows made on the form are owned by it.
#pragma once

#include "DevicesViewSiteStub.h"
#include "ViewsJTagHost.h"

#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"

#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_OptionsManager.h"
#include "RTL/RT_ProductFolders.h"
#include "host/GUIManager.h"
#include "host/Host.h"
#include "os/OsContext.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/text/Text.h"
#include "vcl/Forms.h"
#include "views/Manage_Panels.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace viewstest {

class PanelsTest : public devicestest::DevicesTest {
protected:
    PanelsTest() {
        gorvik::InitializeProductFoldersUnit();
        os::CurrentContext().UseTestClock(1000, 0);
        os::CurrentContext().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        os::screen::SetMonitors({{os::RECT{0, 0, 1600, 1000}, os::RECT{0, 0, 1600, 970}}});
        Host = StartHostWithJTagLibrary(InstallFolder, Temp / "settings");
        Host->GUI().SetContextMenuHandler([this](const std::string& name) {
            Calls.push_back("Menu " + name);
            if (MenuShowing)
                MenuShowing();
        });
        Workspace = devicestest::TWorkspaceDouble::Create();
        Workspace->HardwarePresent = true;
        Commands = devicestest::TCommandsDouble::Create(Calls);
        Workspace->Commands = Commands;
        gorvik::NexusWorkspace = Workspace;
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBounds(0, 0, 1400, 700);
        Form->Show();
        Site = std::make_unique<TDevicesViewSiteStub>(Form);
    }
    ~PanelsTest() override {
        vcl::FreeObject(Form);
        Site.reset();
        // The links hold their port: the ports let go of their links.
        for (const auto& port : Ports)
            port->ClearDevices();
        gorvik::NexusWorkspace = nullptr;
        vcl::DestroyToolkitGlobals();
        StopHost(Host);
        gorvik::FinalizeOptionsManagerUnit();
        gorvik::FinalizeProductFoldersUnit();
        os::text::ResetTextContext();
    }

    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    // A port double of the workspace's kind, let go of its links when the test ends.
    rtl::ComPtr<devicestest::TPortDouble> MakePort(const std::string& id, uint8_t kind,
                                                   const std::string& description = {}) {
        Ports.push_back(devicestest::TPortDouble::Create(id, kind, description));
        return Ports.back();
    }
    // An empty row for the port on the form, as the view makes one.
    gorvik::TNexusPortPanel* NewRow(gorvik::INexusPort* port) {
        return new gorvik::TNexusPortPanel(*Site, Form, port); // owned by the form
    }

    std::unique_ptr<host::THost> Host;
    std::vector<std::string> Calls; // commands and host menus, in order
    std::function<void()> MenuShowing;
    rtl::ComPtr<devicestest::TWorkspaceDouble> Workspace;
    rtl::ComPtr<devicestest::TCommandsDouble> Commands;
    vcl::TForm* Form = nullptr;
    std::unique_ptr<TDevicesViewSiteStub> Site;
    std::vector<rtl::ComPtr<devicestest::TPortDouble>> Ports; // every port made
    os::TTestInput User;
};

} // namespace viewstest
