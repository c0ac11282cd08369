// What the flow strip's tests share: the strip of a hard device panel on a plain panel of a test
// form, with doubles of the workspace, the link, its flows and the command set, and the bars'
// places as (left, width) boxes.
#pragma once

#include "DevicesViewSiteStub.h"
#include "FlowStripTestSupport.h"

#include "common/DeviceDoubles.h"
#include "common/VclTestSupport.h"

#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "os/OsContext.h"
#include "vcl/ComponentRef.h"
#include "vcl/Forms.h"
#include "views/Manage_FlowControls.h"

#include <memory>
#include <ostream>
#include <vector>

namespace manage_flowcontrols_test {

using flowstriptest::TChainDeviceDouble;
using flowstriptest::TStripCommandsDouble;
using flowstriptest::TStripFlowDouble;
using flowstriptest::TStripLinkDouble;
using gorvik::TFlowCategoryControl;
// Tells a bar kept over a rebuild from one made anew: it empties when the bar is freed.
using BarRef = vcl::TComponentRef<TFlowCategoryControl>;
using gorvik::TFlowStageControl;
using gorvik::THardLinkFlowsControl;
using gorvik::TXPGraphicButton;
using rtl::ComPtr;

struct TBox {
    int Left;
    int Width;
    bool operator==(const TBox&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TBox& box) {
    return out << "(" << box.Left << ", " << box.Width << ")";
}

// One fixture for every file of the strip's tests, so that their cases stay one suite. Public: the
// case tables' set-up functions reach into it.
class FlowStrip : public vcltest::VclTest {
public:
    FlowStrip() {
        Workspace = devicestest::TWorkspaceDouble::Create();
        Workspace->Commands = Commands;
        Workspace->Preferences->UseAnimationEffects = false;
        Scope = std::make_unique<devicestest::TScopedWorkspace>(Workspace);
        Form = vcl::Create<vcl::TForm>(&vcl::Application());
        Form->SetBounds(0, 0, 1200, 300);
        HardPanel = vcl::Create<gorvik::TXPExtPanel>(Form);
        HardPanel->SetParent(Form);
        HardPanel->SetBounds(10, 10, 1100, 60);
        Site = std::make_unique<viewstest::TDevicesViewSiteStub>(Form);
        Port = devicestest::TPortDouble::Create("USB1", gorvik::kPortKindLive);
        Link->Project = devicestest::TProjectDouble::Create("/designs/Board.PrjFpg");
        Link->Port = Port;
        Link->ChainDevice = TChainDeviceDouble::Create();
        Link->ProcessFlow = Root;
        MakeFlows();
    }
    // The three categories of two stages each, and the download flow.
    void MakeFlows() {
        Root->Children.clear();
        for (const char* name : {"Compile", "Synthesize", "Build"}) {
            ComPtr<TStripFlowDouble> category = TStripFlowDouble::Create(name, true);
            category->AddStage(std::string(name) + " One");
            category->AddStage(std::string(name) + " Two");
            Root->Children.push_back(category);
        }
        Link->DownloadFlow = Download;
    }
    ~FlowStrip() override {
        Strip.reset();
        vcl::FreeObject(Form);
        // The smooth labels' work bitmaps belong to this test's screen.
        gorvik::ClearCache();
    }

    TStripFlowDouble& Category(int index) { return *Root->Children.at(static_cast<size_t>(index)); }
    THardLinkFlowsControl& MakeStrip(int width) {
        Strip = std::make_unique<THardLinkFlowsControl>(*Site, Link.get(), HardPanel);
        Strip->Rebuild();
        Strip->SetBounds(8, 8, width, 32);
        return *Strip;
    }
    TFlowCategoryControl* Bar(int index) { return Strip->GetBar(index); }
    std::vector<TBox> Boxes() {
        std::vector<TBox> boxes;
        for (int i = 0; i < Strip->GetBarCount(); ++i)
            boxes.push_back({Bar(i)->GetLeft(), Bar(i)->GetWidth()});
        return boxes;
    }
    void ShowForm() {
        Form->Show();
        Pump();
    }
    // A click in the middle of a button of a bar or row.
    void ClickButton(TXPGraphicButton* button) {
        ASSERT_TRUE(button->GetVisible());
        const vcl::TRect r = button->GetBoundsRect();
        User.Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2}, button->GetParent()->GetHandle());
    }
    static void Advance(unsigned milliseconds) {
        os::CurrentContext().AdvanceTestClock(milliseconds);
        Pump();
    }

    ComPtr<TStripCommandsDouble> Commands = TStripCommandsDouble::Create();
    ComPtr<devicestest::TWorkspaceDouble> Workspace;
    std::unique_ptr<devicestest::TScopedWorkspace> Scope;
    vcl::TForm* Form = nullptr;
    gorvik::TXPExtPanel* HardPanel = nullptr;
    std::unique_ptr<viewstest::TDevicesViewSiteStub> Site;
    ComPtr<devicestest::TPortDouble> Port;
    ComPtr<TStripLinkDouble> Link = TStripLinkDouble::Create();
    ComPtr<TStripFlowDouble> Root = TStripFlowDouble::Create("Root", true);
    ComPtr<TStripFlowDouble> Download = TStripFlowDouble::Create("Download", false);
    std::unique_ptr<THardLinkFlowsControl> Strip;
};

} // namespace manage_flowcontrols_test
