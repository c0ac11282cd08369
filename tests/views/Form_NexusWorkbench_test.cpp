// The Devices view form over a workspace double with the host stand-in in the process: its
// resource and image library, the update nesting that the workspace's notifications drive, the
// rows rebuilt by port identity with the placeholder row, the horizontal layout and the height
// split, the connection status line with the Live box, the Nexus core grid, and what the view
// writes into the Output panel when the host closes.
#include "views/Form_NexusWorkbench.h"
#include "RTL/RT_ClientServerInterface.h"
#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Internal.h"
#include "views/Manage_Panels.h"

#include "FlowStripTestSupport.h"
#include "Form_NexusWorkbench_TestAccess.h"

#include "common/DeviceDoubles.h"
#include "common/FailingDeviceModel.h"
#include "common/FrameworkTestSupport.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_Notifications.h"
#include "RTL/RT_ClientAPI.h"
#include "devices/Manage_NexusCores.h"
#include "devices/RTL/Rt_NameTables.h"
#include "devices/Manage_Notifications.h"
#include "grid/dxTL.h"
#include "grid/dxTLClms.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Notifications.h"
#include "host/Workspace.h"
#include "os/MessageBox.h"
#include "os/Screen.h"
#include "os/TestInput.h"
#include "os/Windowing.h"
#include "os/text/Text.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace form_nexusworkbench_test {
namespace {

using devicestest::TPortDouble;
using devicestest::TWorkspaceDouble;
using gorvik::TNexusPortPanel;
using gorvik::TNexusWorkbenchForm;
using gorvik::TNexusWorkbenchFormState;
using rtl::ComPtr;
using rtl::HRESULT;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// What code outside the form may call: the workbench's operations, and none of the handlers,
// controls and internals, which only the form's own units and Inside() reach.
template <class F>
concept ShowsPorts = requires(F& form) { form.SetPortParameters(""); };
// Each concept holds only when its expression would compile from this test's namespace. A private
// or absent member makes the concept false rather than a hard error, so the asserts below can
// state what stays out of reach.
template <class F>
concept AnswersTheCommandSet = requires(F& form) { form.GetCurrentHardDevice(); };
template <class F>
concept ExposesAHandler = requires(F& form) { form.Grid_NexusCoresDblClick(nullptr); };
template <class F>
concept ExposesAControl = requires(F& form) { form.Check_GoLive; };
template <class F>
concept ExposesTheRows = requires(F& form) { form.GetPortPanel(0); };
template <class F>
concept ExposesTheState = requires(F& form) { form.GetState(); };
// The workbench's public operations must stay callable: setting the shown ports and answering the
// command set.
static_assert(ShowsPorts<TNexusWorkbenchForm> && AnswersTheCommandSet<TNexusWorkbenchForm>);
// Handlers and controls must not be reachable from outside; tests get them only through Inside().
static_assert(!ExposesAHandler<TNexusWorkbenchForm> && !ExposesAControl<TNexusWorkbenchForm>);
// Likewise the rows and the state; making either public would break the build here, not a test at
// run time.
static_assert(!ExposesTheRows<TNexusWorkbenchForm> && !ExposesTheState<TNexusWorkbenchForm>);

// The link doubles hold UTF-8 text and hand it out as the UTF-16 strings their interfaces return.
std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// Hands value out through *out by way of a ComPtr that is detached, the COM out-parameter pattern.
// Callers pass nullptr to report "no object", and S_OK is returned either way.
template <class T, class U>
HRESULT Out(U** out, T* value) {
    *out = ComPtr<U>(value).detach();
    return rtl::S_OK;
}

// ---- Project links of the core grid ----------------------------------------------------------------

class TGridProjectLink : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingProjectLink> {
public:
    // Project is null for a project that is not open in the host, as with the closed link in the
    // grid tree test.
    HRESULT GetProject(gorvik::IProject** project) override { return Out(project, Project.get()); }
    // This link never has an FPGA or embedded project of its own, so the grid only reaches it
    // through GetProject.
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override { return Out<gorvik::IFPGAProject>(project, nullptr); }
    HRESULT GetEmbeddedProject(gorvik::IEmbeddedProject** project) override {
        return Out<gorvik::IEmbeddedProject>(project, nullptr);
    }
    HRESULT GetProjectPath(std::u16string& path) override {
        path = Wide(Path);
        return rtl::S_OK;
    }
    // Records the call with the path so tests can compare exactly which row's double-click reached
    // which link.
    HRESULT ShowOptions() override {
        Calls.push_back("ShowOptions " + Path);
        return rtl::S_OK;
    }
    HRESULT GetCoreCount(int32_t& count) override {
        count = static_cast<int32_t>(Cores.size());
        return rtl::S_OK;
    }
    // Cores.at throws std::out_of_range for an index outside the list, instead of reading past it.
    HRESULT GetCore(int32_t index, gorvik::INexusCore** core) override {
        return Out(core, Cores.at(static_cast<size_t>(index)).get());
    }

    // Path is both the reported project path and the text of the ShowOptions call; the grid shows
    // its file name and folder.
    std::string Path;
    ComPtr<gorvik::IProject> Project;
    std::vector<ComPtr<gorvik::INexusCore>> Cores;
    std::vector<std::string> Calls;
};

// A schematic component whose sub-project link ties the PCB project's tree to an FPGA project's
// cores.
class TGridComponent
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingSchComponentLink> {
public:
    HRESULT GetDesignator(std::u16string& designator) override {
        designator = Wide(Designator);
        return rtl::S_OK;
    }
    HRESULT GetLibraryReference(std::u16string& reference) override {
        reference = Wide(LibraryReference);
        return rtl::S_OK;
    }
    HRESULT GetDocumentPath(std::u16string& path) override {
        path = Wide(DocumentPath);
        return rtl::S_OK;
    }
    // ProjectLink may be null, and then Out reports no sub-project.
    HRESULT GetSubProjectLink(gorvik::IProjectLink** link) override { return Out(link, ProjectLink.get()); }
    HRESULT CrossProbe() override {
        Calls.push_back("CrossProbe " + Designator);
        return rtl::S_OK;
    }

    std::vector<std::string> Calls;
    std::string Designator;
    std::string LibraryReference;
    std::string DocumentPath;
    ComPtr<gorvik::IProjectLink> ProjectLink;
};

// A PCB project link that lists its components; the grid builds its root rows from these.
class TGridPCBProjectLink
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingPCBProjectLink> {
public:
    HRESULT GetProject(gorvik::IProject** project) override { return Out(project, Project.get()); }
    HRESULT GetProjectPath(std::u16string& path) override {
        path = Wide(Path);
        return rtl::S_OK;
    }
    HRESULT GetComponentCount(int32_t& count) override {
        count = static_cast<int32_t>(Components.size());
        return rtl::S_OK;
    }
    HRESULT GetComponent(int32_t index, gorvik::ISchComponentLink** component) override {
        return Out(component, Components.at(static_cast<size_t>(index)).get());
    }
    HRESULT ShowOptions() override {
        Calls.push_back("ShowOptions " + Path);
        return rtl::S_OK;
    }
    // Starts at false, so an empty component list answers false. It turns true when any
    // component's sub-project link is the same object as link, compared with rtl::SameObject
    // rather than by raw pointer.
    HRESULT UsesProjectLink(gorvik::IProjectLink* link, rtl::BOOL32& uses) override {
        uses = rtl::kFalse32;
        for (const auto& component : Components)
            if (component->ProjectLink && rtl::SameObject(component->ProjectLink.get(), link))
                uses = rtl::kTrue32;
        return rtl::S_OK;
    }

    std::string Path;
    ComPtr<gorvik::IProject> Project;
    std::vector<ComPtr<TGridComponent>> Components;
    std::vector<std::string> Calls;
};

// A host project that records being made the focused one.
class TGridProject : public devicestest::TProjectDouble {
public:
    // Counts calls, so a test can tell which project a row change made focused, and how often.
    HRESULT MakeFocused() override {
        ++Focused;
        return rtl::S_OK;
    }
    int Focused = 0;
};

// A counted project with its full path set, for the fixture's two host projects.
ComPtr<TGridProject> GridProject(const std::string& path) {
    auto project = rtl::MakeCounted<TGridProject>();
    project->FullPath = path;
    return project;
}

// A core that records its cross-probe.
class TGridCore : public devicestest::TCoreDouble {
public:
    // Records its own designator, so the core row's double-click is told apart from the
    // component's CrossProbe.
    HRESULT CrossProbe() override {
        Calls.push_back("CrossProbe " + Designator);
        return rtl::S_OK;
    }
    // An empty document path, so this core brings no source file of its own into its row.
    HRESULT GetDocumentPath(std::u16string& path) override {
        path.clear();
        return rtl::S_OK;
    }
    std::vector<std::string> Calls;
};

// Builds a real core from a pipe-separated key=value parameter string through CreateNexusCore.
// Keys such as ChildCore1 and SubProjectPath shape the grid rows the tests expect.
ComPtr<gorvik::INexusCore> CoreOf(const char* parameters) {
    ComPtr<gorvik::INexusCore> core;
    gorvik::CreateNexusCore(parameters, core);
    return core;
}

// ---- The fixture -------------------------------------------------------------------------------------

constexpr int kScreenWidth = 1600;
// One monitor of 1600 by 1000, set at construction, so the default 1200 by 800 form fits on
// screen.
constexpr int kScreenHeight = 1000;

class NexusWorkbenchFormTest : public frameworktest::FrameworkTest {
protected:
    // Binds the exports and the client API before the host is built. The test clock, the GUI
    // thread, the font settings and the monitor are all set before any window exists. SetClient
    // can only follow the host's creation, since the client comes from the host.
    NexusWorkbenchFormTest() {
        host::KeepHostExports();
        gorvik::BindClientAPI();
        Context().UseTestClock(1000, 0);
        Context().SetGuiThread();
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        os::screen::SetMonitors({{os::RECT{0, 0, kScreenWidth, kScreenHeight}, os::RECT{0, 0, kScreenWidth, kScreenHeight}}});
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        // Defaults for every test: hardware present, Live on, and live state 3, which the status
        // cases show as "Connected". The virtual port is first in Ports, so ports from AddPort
        // follow it, at index 1 onward.
        Workspace->HardwarePresent = true;
        Workspace->Preferences->Live = true;
        Workspace->LiveState = 3;
        Workspace->Ports.push_back(VirtualPort);
    }
    // The form is freed first, while the host, the workspace and the toolkit still exist. The
    // client is unset before the host goes, so nothing reaches a destroyed host through it.
    ~NexusWorkbenchFormTest() override {
        if (Form)
            vcl::FreeObject(Form);
        vcl::DestroyToolkitGlobals();
        gorvik::ClearCache(); // the smooth text's work bitmaps belong to this test's screen
        gorvik::NexusWorkspace = nullptr;
        gorvik::SetClient(nullptr);
        Host.reset();
        os::text::ResetTextContext();
    }

    // Runs queued input and messages until none are left, so deferred layout, painting and clicks
    // take effect before a check.
    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    // The view as the devices-view document makes it, showing every connected port; shown at
    // the given client size.
    TNexusWorkbenchForm& ShowForm(int width = 1200, int height = 800) {
        // Owned by the Application object, yet freed in the destructor through Form; each test
        // calls ShowForm once.
        Form = new TNexusWorkbenchForm(&vcl::Application(), nullptr);
        // "ALL" asks for every connected port, as the devices-view document opens the view.
        Form->SetPortParameters("PortID=ALL|Description=All Connected Devices");
        Form->SetClientSize(width, height);
        Form->Show();
        Pump();
        return *Form;
    }

    TNexusWorkbenchFormState& State() { return Inside(*Form).GetState(); }

    // Codes as the tests use them: 1 and 2 open and close an update nesting, 4 refreshes the
    // status line, 5 rebuilds the rows, and 7 refills the core grid.
    void Notify(int32_t code) { Form->HandleNotification(gorvik::TNexusNotification::Create(code).get()); }
    // Host system notifications as the tests use them: 6 for the host's start and 7 for its
    // closing.
    void NotifyHost(int32_t code) {
        const ComPtr<gorvik::IHostSystemNotification> notification(
            rtl::MakeCounted<host::THostSystemNotification>(code));
        Form->HandleNotification(notification.get());
    }

    // The row area's window is hidden for the length of an update nesting, so its visibility tells
    // whether the rows draw.
    bool RowAreaDraws() { return os::IsWindowVisible(Inside(*Form).Panel_Workbench()->GetHandle()); }

    // Live kind by default. The port is appended to the workspace's list, which the form reads at
    // its next build.
    ComPtr<TPortDouble> AddPort(const std::string& id, uint8_t kind = gorvik::kPortKindLive) {
        auto port = TPortDouble::Create(id, kind);
        Workspace->Ports.push_back(port);
        return port;
    }

    // Row ids in the form's row order. "nil" marks a row whose port has been let go, which differs
    // from the placeholder's port with an empty id.
    std::vector<std::string> RowIds() {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < Inside(*Form).GetPortPanelCount(); ++i) {
            gorvik::INexusPort* port = Inside(*Form).GetPortPanel(i)->GetPort();
            std::u16string id;
            if (port)
                rtl::CheckResult(port->GetPortId(id));
            ids.push_back(port ? rtl::Utf16ToUtf8(id) : "nil");
        }
        return ids;
    }

    std::unique_ptr<host::THost> Host;
    // WorkspaceScope is initialised from Workspace, so Workspace must stay declared above it.
    ComPtr<TWorkspaceDouble> Workspace = TWorkspaceDouble::Create();
    devicestest::TScopedWorkspace WorkspaceScope{Workspace};
    ComPtr<TPortDouble> VirtualPort = TPortDouble::Create("VIRTUALPORT", gorvik::kPortKindVirtual);
    // Null until ShowForm, so the destructor only frees a form that was made.
    TNexusWorkbenchForm* Form = nullptr;
};

// ---- Resource and image library ---------------------------------------------------------------------------

TEST_F(NexusWorkbenchFormTest, TheResourceHoldsTheViewsControlsTopToBottom) {
    TNexusWorkbenchForm& form = ShowForm();
    const auto inside = Inside(form);
    // The caption, key preview and font come from the form's resource.
    EXPECT_EQ(form.GetCaption(), "Gorvik Controller");
    EXPECT_TRUE(form.GetKeyPreview());
    EXPECT_EQ(form.GetFont()->GetName(), "Tahoma");
    EXPECT_EQ(form.GetFont()->GetHeight(), -11);

    // Where one control must sit: its parent, its top and its height, with the width checked the
    // same for all.
    struct TPlaced {
        vcl::TControl* Control;
        vcl::TWinControl* Parent;
        int Top;
        int Height;
    };
    // Inside the 8-pixel border: the status line, a 3-pixel spacer, the rows, another spacer and
    // the grid, which takes the rest down to the border.
    const int rowsHeight = inside.ScrollBox_Workbench()->GetHeight();
    // With an 800-high client: the status line is at 8 and 33 high, so the top spacer is at 41 and
    // the rows start at 44. The bottom spacer follows the rows, the grid starts at 47 plus rows,
    // and the grid ends 8 above the bottom. Every width is 1184, which is 1200 less two 8-pixel
    // borders.
    for (const TPlaced& placed : {
             TPlaced{inside.Panel_TopControls(), inside.Panel_MainGradient(), 8, 33},
             TPlaced{inside.Shape_TopSpacer(), inside.Panel_MainGradient(), 41, 3},
             TPlaced{inside.ScrollBox_Workbench(), inside.Panel_MainGradient(), 44, rowsHeight},
             TPlaced{inside.Shape_BottomSpacer(), inside.Panel_MainGradient(), 44 + rowsHeight, 3},
             TPlaced{inside.Panel_NexusCores(), inside.Panel_MainGradient(), 47 + rowsHeight,
                     800 - 8 - 47 - rowsHeight},
         }) {
        EXPECT_EQ(placed.Control->GetParent(), placed.Parent) << placed.Control->GetName();
        EXPECT_EQ(placed.Control->GetTop(), placed.Top) << placed.Control->GetName();
        EXPECT_EQ(placed.Control->GetHeight(), placed.Height) << placed.Control->GetName();
        EXPECT_EQ(placed.Control->GetWidth(), 1184) << placed.Control->GetName();
    }
    // The rows' panel scrolls inside the scroll box rather than sitting on the gradient panel.
    EXPECT_EQ(inside.Panel_Workbench()->GetParent(), inside.ScrollBox_Workbench());
    EXPECT_EQ(inside.Check_GoLive()->GetCaption(), "Live");
    EXPECT_EQ(inside.Label_Settings()->GetCaption(), "Settings...");
    EXPECT_EQ(inside.Label_Settings()->GetFont()->GetColor(), vcl::clHotLight);
    EXPECT_EQ(inside.Shape_TopSpacer()->GetPen()->GetStyle(), vcl::TPenStyle::psClear);
    EXPECT_EQ(inside.Panel_MainGradient()->GetBeginColor(), gorvik::GetLightBtnFaceColor());
    EXPECT_EQ(inside.Panel_MainGradient()->GetEndColor(), vcl::clBtnFace);
}

// Six columns, of which EDIF and the unnamed last one are hidden; the band caption speaks for all
// FPGA projects.
TEST_F(NexusWorkbenchFormTest, TheCoreGridHasOneBandAndSixColumnsTwoOfThemHidden) {
    const auto inside = Inside(ShowForm());
    grid::TdxTreeList* grid = inside.Grid_NexusCores();
    ASSERT_EQ(grid->GetBands()->GetCount(), 1);
    EXPECT_EQ(grid->GetBands()->GetItem(0)->GetCaption(), "Embedded Cores In All FPGA Projects");
    EXPECT_EQ(grid->GetBandFont()->GetName(), "Arial Black");
    EXPECT_EQ(grid->GetRowHeight(), 19);
    struct TColumn {
        const char* Caption;
        bool Visible;
    };
    const std::vector<TColumn> expected = {{"Nexus Core Components", true}, {"Type", true},  {"Source", true},
                                           {"Source Location", true},        {"EDIF", false}, {"", false}};
    ASSERT_EQ(grid->GetColumnCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(grid->GetColumn(static_cast<int>(i))->GetCaption(), expected[i].Caption) << i;
        EXPECT_EQ(grid->GetColumn(static_cast<int>(i))->GetVisible(), expected[i].Visible) << i;
    }
    // The library reference column sorts ascending, and the EDIF status column maps its image
    // indices to five descriptions in this order.
    EXPECT_EQ(inside.Column_LibraryReference()->GetSorted(), grid::TdxSortOrder::soAscending);
    EXPECT_EQ(inside.Column_Status_EDIF()->Descriptions(),
              (std::vector<std::string>{"Up to Date", "Out of Date", "Errors", "Missing", "N/A"}));
}

// Each entry of kViewImages is an invisible image on the rows' panel, at its listed size. A name
// outside the table throws EArgumentException rather than returning null.
TEST_F(NexusWorkbenchFormTest, TheImageLibraryHoldsEveryPictureHiddenAtItsSize) {
    const auto inside = Inside(ShowForm());
    for (const gorvik::TViewImageInfo& info : gorvik::kViewImages) {
        vcl::TImage* image = inside.GetViewImage(info.Name);
        EXPECT_EQ(image->GetParent(), inside.Panel_Workbench()) << info.Name;
        EXPECT_FALSE(image->GetVisible()) << info.Name;
        EXPECT_EQ(image->GetPicture()->GetWidth(), info.Width) << info.Name;
        EXPECT_EQ(image->GetPicture()->GetHeight(), info.Height) << info.Name;
    }
    EXPECT_THROW(inside.GetViewImage("Image_Nowhere"), rtl::EArgumentException);
}

// ---- Update nesting ---------------------------------------------------------------------------------------

TEST_F(NexusWorkbenchFormTest, NestedUpdatesDrawAgainAtTheOutermostEndAndLayOutOnce) {
    // Two begins raise the nesting to 2, and a layout asked for meanwhile only marks
    // LayoutPending. The first end leaves the nesting at 1 with drawing still off. The second end
    // brings it to 0, draws again and runs the pending layout once, which clears the flag.
    AddPort("USB0");
    ShowForm();
    ASSERT_TRUE(RowAreaDraws());
    Notify(1);
    Notify(1);
    Inside(*Form).LayoutPortPanels();
    EXPECT_FALSE(RowAreaDraws());
    EXPECT_TRUE(State().LayoutPending);
    Notify(2);
    EXPECT_FALSE(RowAreaDraws()) << "one end of two";
    EXPECT_TRUE(State().LayoutPending);
    Notify(2);
    EXPECT_TRUE(RowAreaDraws());
    EXPECT_FALSE(State().LayoutPending);
    EXPECT_EQ(State().UpdateNesting, 0);
}

// A view opened while the workspace is inside an update hears the end first.
TEST_F(NexusWorkbenchFormTest, AnEndWithoutItsBeginLeavesTheNestingAtZero) {
    // An end at nesting 0 keeps it at 0, never -1, so the next begin still hides the rows and its
    // end shows them again.
    ShowForm();
    Notify(2);
    EXPECT_EQ(State().UpdateNesting, 0);
    Notify(1);
    EXPECT_FALSE(RowAreaDraws());
    Notify(2);
    EXPECT_EQ(State().UpdateNesting, 0);
    EXPECT_TRUE(RowAreaDraws());
}

// ---- Rows ------------------------------------------------------------------------------------------------

TEST_F(NexusWorkbenchFormTest, WithoutHardwareOnePlaceholderRowTakesTheWholeWidth) {
    // Without hardware, a live port without devices gets a hidden row, and the placeholder row is
    // the only one shown. With "ALL" the virtual port gets no row. The placeholder starts at 0 and
    // is as wide as the scroll box's client, and so is the rows' panel.
    Workspace->HardwarePresent = false;
    AddPort("USB0"); // without devices
    ShowForm();
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 2);
    EXPECT_THAT(RowIds(), ElementsAre("USB0", ""));
    EXPECT_FALSE(Inside(*Form).GetPortPanel(0)->GetVisible()) << "a live port without devices";
    TNexusPortPanel* placeholder = Inside(*Form).GetPortPanel(1);
    EXPECT_TRUE(placeholder->GetVisible());
    EXPECT_EQ(placeholder->GetLeft(), 0);
    EXPECT_EQ(placeholder->GetWidth(), Inside(*Form).ScrollBox_Workbench()->GetClientWidth());
    EXPECT_EQ(Inside(*Form).Panel_Workbench()->GetWidth(),
              Inside(*Form).ScrollBox_Workbench()->GetClientWidth());
}

TEST_F(NexusWorkbenchFormTest, TheVirtualPortShownTakesThePlaceOfThePlaceholder) {
    // Choosing the virtual port gives it the only row, with no placeholder.
    ShowForm();
    Form->SetPortParameters("PortID=VIRTUALPORT|Description=Virtual Device List");
    Pump();
    EXPECT_THAT(RowIds(), ElementsAre("VIRTUALPORT"));
}

// Ports hold VIRTUALPORT, USB0 and USB1 in that order, so erasing index 1 removes USB0. The
// rebuild matches rows by port identity: USB1's row is the same object as before, and USB0's row
// is freed.
TEST_F(NexusWorkbenchFormTest, ARebuildKeepsTheRowsOfPortsStillShownAndFreesTheOthers) {
    auto first = AddPort("USB0");
    first->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX100"));
    auto second = AddPort("USB1");
    second->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX200"));
    ShowForm();
    ASSERT_THAT(RowIds(), ElementsAre("USB0", "USB1"));
    TNexusPortPanel* kept = Inside(*Form).GetPortPanel(1);

    Workspace->Ports.erase(Workspace->Ports.begin() + 1); // USB0 goes
    Notify(5);
    ASSERT_THAT(RowIds(), ElementsAre("USB1"));
    EXPECT_EQ(Inside(*Form).GetPortPanel(0), kept);
    EXPECT_EQ(Form->GetPortCount(), 1);
}

// Notification 6 carries chains data for a port. USB9 is in no row, so neither the left nor the
// width of the shown row moves.
TEST_F(NexusWorkbenchFormTest, AChainsNotificationForAPortNotShownChangesNothing) {
    auto shown = AddPort("USB0");
    shown->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX100"));
    ShowForm();
    const int left = Inside(*Form).GetPortPanel(0)->GetLeft();
    const int width = Inside(*Form).GetPortPanel(0)->GetWidth();
    auto other = TPortDouble::Create("USB9");
    auto data = std::make_shared<gorvik::TNexusPortChainsData>(other.get(), gorvik::TChannelSet::All());
    Form->HandleNotification(gorvik::TNexusNotificationWithObject::Create(6, data).get());
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 1);
    EXPECT_EQ(Inside(*Form).GetPortPanel(0)->GetLeft(), left);
    EXPECT_EQ(Inside(*Form).GetPortPanel(0)->GetWidth(), width);
}

// When the host closes, the view writes what it shows and lets go of the model; the rows stay.
TEST_F(NexusWorkbenchFormTest, ClosingTheHostWritesTheShownPortsAndDetachesTheRows) {
    // A stored port: its row shows even without device panels.
    auto port = AddPort("USB0", gorvik::kPortKindStored);
    // The description is what the Output text names the port by.
    port->Description = "USB JTAG Adapter";
    port->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX100"));
    ShowForm();
    // The host closing writes a "Devices view" heading, then each port indented two spaces and
    // each hard device four. After that, the view holds no ports, while its rows stay on screen
    // with a null port.
    NotifyHost(7);
    EXPECT_THAT(Host->Workspace().OutputLines(),
                ElementsAre("Devices view", "  Port USB JTAG Adapter", "    Hard device KX100"));
    EXPECT_EQ(Form->GetPortCount(), 0);
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 1);
    EXPECT_EQ(Inside(*Form).GetPortPanel(0)->GetPort(), nullptr);
    EXPECT_TRUE(Inside(*Form).GetPortPanel(0)->GetVisible());
}

// The Output text names for every bar of a hard device's flow strip the state its glyph shows (the
// strip's own tests hold the glyphs): after a rescan, which resets the results, a stage whose output
// is up to date is up to date.
TEST_F(NexusWorkbenchFormTest, ClosingTheHostWritesTheStatesTheFlowStripsShow) {
    using flowstriptest::TStripFlowDouble;
    // A live port whose single hard device carries a flow tree: a root with one child per category
    // below, plus a separate download flow.
    auto port = AddPort("USB0");
    port->Description = "USB JTAG Adapter";
    const ComPtr<TStripFlowDouble> root = TStripFlowDouble::Create("Root", true);
    auto link = flowstriptest::TStripLinkDouble::Create();
    link->ProcessFlow = root;
    // Without its port the link's device cannot be programmed: its download bar is disabled.
    link->DownloadFlow = TStripFlowDouble::Create("Program");
    port->HardDevices.push_back(link);
    // Each row states how one category is set up. The expected text below shows how it reads:
    // running wins over state, done or a cancelled or failed result names that result, and
    // otherwise the state decides (up to date, out of date, or missing for no output). A category
    // without stages reads as disabled.
    const struct {
        const char* Name;
        bool Running;
        int32_t Result;
        int32_t State;
        bool Runnable; // a category without stages does not run
    } categories[] = {
        {"Rescanned", false, gorvik::prNone, gorvik::psUpToDate, true},
        {"Done", false, gorvik::prDone, gorvik::psUpToDate, true},
        {"Running", true, gorvik::prNone, gorvik::psOutOfDate, true},
        {"Cancelled", false, gorvik::prCancelled, gorvik::psUpToDate, true},
        {"Failed", false, gorvik::prFailed, gorvik::psNoOutput, true},
        {"Stale", false, gorvik::prNone, gorvik::psOutOfDate, true},
        {"New", false, gorvik::prNone, gorvik::psNoOutput, true},
        {"Idle", false, gorvik::prDone, gorvik::psUpToDate, false},
    };
    // Categories are added to the root in table order, which is the order the Output line lists
    // them.
    for (const auto& c : categories) {
        ComPtr<TStripFlowDouble> category = TStripFlowDouble::Create(c.Name, true);
        if (c.Runnable)
            category->AddStage(std::string(c.Name) + " Stage");
        category->Running = c.Running;
        category->Result = c.Result;
        category->State = c.State;
        root->Children.push_back(category);
    }
    ShowForm();
    NotifyHost(7);
    EXPECT_THAT(Host->Workspace().OutputLines(),
                ElementsAre("Devices view", "  Port USB JTAG Adapter",
                            "    Hard device KX100: Rescanned up to date, Done up to date, Running running, "
                            "Cancelled cancelled, Failed failed, Stale out of date, New missing, Idle disabled, "
                            "Program disabled"));
}

// Writing the Output text fails (a port that can no longer be read): the error passes on, and the
// rows have let the model go all the same, as the workspace goes next.
TEST_F(NexusWorkbenchFormTest, ClosingDetachesTheRowsAlsoWhenWritingTheOutputFails) {
    // A stored port, so its row exists with its device; reading fails only after the form is
    // shown.
    auto port = AddPort("USB0", gorvik::kPortKindStored);
    port->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX100"));
    ShowForm();
    // From here on any read of the port's hard device throws, so writing the Output text fails.
    port->OnReadHardDevice = [] { throw rtl::Exception("The adapter cannot be read"); };
    EXPECT_THROW(NotifyHost(7), rtl::Exception);
    // Cleared before the checks so that any later read of the port works again.
    port->OnReadHardDevice = nullptr;
    // The exception passed on, yet the view already holds no ports and its one row has a null
    // port.
    EXPECT_EQ(Form->GetPortCount(), 0);
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 1);
    EXPECT_EQ(Inside(*Form).GetPortPanel(0)->GetPort(), nullptr);
}

// The host has started: the form lays itself out, and a shown choice that no workspace port carries
// gives way to all connected devices.
TEST_F(NexusWorkbenchFormTest, TheHostsStartKeepsAChoiceAPortCarriesAndDropsOneNoneDoes) {
    // Only USB0 exists as a workspace port with a device, so only a choice naming USB0 survives
    // the start.
    AddPort("USB0")->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX100"));
    ShowForm();
    const struct {
        const char* Shown;
        const char* After;
    } cases[] = {
        {"PortID=USB0|Description=Bench", "PortID=USB0|Description=Bench"},
        {"PortID=GONE|Description=Gone Bench", "PortID=ALL|Description=All Connected Devices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        Form->SetPortParameters(c.Shown);
        // Narrowed on purpose so the check below proves the start laid the rows out again.
        Inside(*Form).Panel_Workbench()->SetWidth(10);
        NotifyHost(6);
        std::string parameters;
        // A choice naming GONE falls back to "PortID=ALL|Description=All Connected Devices".
        Inside(*Form).GetPortParameters(parameters);
        EXPECT_EQ(parameters, c.After);
        EXPECT_EQ(Inside(*Form).Panel_Workbench()->GetWidth(),
                  Inside(*Form).ScrollBox_Workbench()->GetClientWidth())
            << "laid out again";
    }
}

// A notification 7 refills the core grid from the workspace's project links.
TEST_F(NexusWorkbenchFormTest, ChangedProjectLinksRefillTheGrid) {
    ShowForm();
    // No project links at first, so the grid is empty.
    ASSERT_EQ(Inside(*Form).Grid_NexusCores()->GetAbsoluteCount(), 0);
    auto fpga = rtl::MakeCounted<TGridProjectLink>();
    fpga->Path = "/designs/Lumis/Lumis.PrjFpg";
    fpga->Project = devicestest::TProjectDouble::Create(fpga->Path);
    Workspace->ProjectLinks.push_back(fpga);
    Notify(7);
    ASSERT_EQ(Inside(*Form).Grid_NexusCores()->GetAbsoluteCount(), 1);
    // The row's first column is the project path's file name.
    EXPECT_EQ(Inside(*Form).Grid_NexusCores()->GetAbsoluteItem(0)->GetStrings(0), "Lumis.PrjFpg");
}

// A rebuild that fails part-way passes its error on and leaves the nesting balanced and the row
// area drawing.
TEST_F(NexusWorkbenchFormTest, AnErrorInsideARebuildLeavesDrawingOnAndTheNestingBalanced) {
    // A stored port with a device, shown before the failure is set up.
    auto port = AddPort("USB0", gorvik::kPortKindStored);
    port->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX100"));
    ShowForm();
    // The new port's row reads its devices as it is made.
    auto added = AddPort("USB1", gorvik::kPortKindStored);
    added->HardDevices.push_back(devicestest::THardLinkDouble::Create("KX200"));
    added->OnReadHardDevice = [] { throw rtl::Exception("The adapter cannot be read"); };
    // The rebuild passes the read error on to the caller of the notification.
    EXPECT_THROW(Notify(5), rtl::Exception);
    added->OnReadHardDevice = nullptr;
    // The nesting is back at 0, no end-update is marked as running, and the rows draw, so the
    // failure left nothing half-open.
    EXPECT_EQ(State().UpdateNesting, 0);
    EXPECT_FALSE(State().InsideEndUpdate);
    EXPECT_TRUE(RowAreaDraws());
    // The next rebuild works as ever.
    Notify(5);
    EXPECT_THAT(RowIds(), ElementsAre("USB0", "USB1"));
}

// A view opened while a flow runs keeps its Live box off: the box follows the busy state, not the
// showing.
TEST_F(NexusWorkbenchFormTest, AViewShownWhileAFlowRunsHasItsLiveBoxOff) {
    // Busy during the show, so the Live box is disabled from the start.
    Workspace->Busy = true;
    ShowForm();
    EXPECT_FALSE(Inside(*Form).Check_GoLive()->GetEnabled());
    Workspace->Busy = false;
    // Hiding and showing again reads Busy anew, now false, and enables the box.
    Form->Hide();
    Form->Show();
    Pump();
    EXPECT_TRUE(Inside(*Form).Check_GoLive()->GetEnabled());
}

// ---- Layout ----------------------------------------------------------------------------------------------

struct TLayoutCase {
    // Natural gives each row's own width, with 0 for a row shown without place. Client is the
    // scroll box's client width. The rest are the expected lefts, widths and row-area width.
    const char* Name;
    std::vector<int32_t> Natural;
    int32_t Client;
    std::vector<int32_t> Lefts;
    std::vector<int32_t> Widths;
    int32_t Area;
};

class PortRowLayout : public ::testing::TestWithParam<TLayoutCase> {};

// LayOutPortRows is a pure function, so the cases need no form at all.
TEST_P(PortRowLayout, RowsAreStretchedNeverShrunkAndEndAtTheEdge) {
    const TLayoutCase& c = GetParam();
    const gorvik::TPortRowLayout layout = gorvik::LayOutPortRows(c.Natural, c.Client);
    EXPECT_EQ(layout.Lefts, c.Lefts);
    EXPECT_EQ(layout.Widths, c.Widths);
    EXPECT_EQ(layout.AreaWidth, c.Area);
}

// The cases show a 4-pixel gap between shown rows. Wider: 3 × 356 + 2 × 4 = 1076 exceeds 800, so
// the rows keep their natural widths and the area grows to 1076. HiddenInTheMiddle: the zero-width
// row sits at 553 with no gap of its own. HiddenLast: 356 is stretched to all 1000, and the hidden
// row sits past a gap at 1004. HalvesToEven: 9 − 4 leaves 5 for 4 natural pixels, a factor of
// 1.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortRowLayout,
    ::testing::Values(
        // 996 / 646 stretches the first to 549; the last takes what is left.
        TLayoutCase{"Stretched", {356, 290}, 1000, {0, 553}, {549, 447}, 1000},
        // Wider than the scroll box: natural widths, a row area wider than the client.
        TLayoutCase{"Wider", {356, 356, 356}, 800, {0, 360, 720}, {356, 356, 356}, 1076},
        // A live port without devices in the middle takes no place and no gap.
        TLayoutCase{"HiddenInTheMiddle", {356, 0, 290}, 1000, {0, 553, 553}, {549, 0, 447}, 1000},
        // The last row without width: the last row with a width takes the remainder, the row
        // area stays as wide as the scroll box.
        TLayoutCase{"HiddenLast", {356, 0}, 1000, {0, 1004}, {1000, 0}, 1000},
        TLayoutCase{"NothingShown", {0}, 500, {0}, {0}, 500},
        TLayoutCase{"Placeholder", {1}, 1184, {0}, {1184}, 1184},
        // 2 x 1.25 = 2.5 rounds to the even 2.
        TLayoutCase{"HalvesToEven", {2, 2}, 9, {0, 6}, {2, 3}, 9},
        TLayoutCase{"NoRows", {}, 700, {}, {}, 700}),
    [](const ::testing::TestParamInfo<TLayoutCase>& info) { return std::string(info.param.Name); });

// Rows taller than the window has room for: the grid keeps its 100 pixels, the vertical bar that
// comes with the split makes the rows lay out again to end at it, and a short window gives no area
// a negative height.
TEST_F(NexusWorkbenchFormTest, TheHeightSplitLeavesTheGridItsHundredPixelsAndNeverGoesNegative) {
    // A stored port without devices still has a row, and the placeholder follows it, so there are
    // two rows of one height.
    AddPort("USB0", gorvik::kPortKindStored); // without devices: its row and the placeholder's
    ShowForm(1200, 800);
    // The designed row area is lower than a row: its vertical bar goes with the first split, and
    // the rows, laid out with the bar, are laid out again to the whole width.
    ASSERT_EQ(Inside(*Form).GetPortPanelCount(), 2);
    // After the relayout there is no vertical bar at 800 high: the client width is the full 1184,
    // and the last row ends there.
    EXPECT_EQ(Inside(*Form).ScrollBox_Workbench()->GetClientWidth(), 1184);
    EXPECT_EQ(Inside(*Form).GetPortPanel(1)->GetLeft() + Inside(*Form).GetPortPanel(1)->GetWidth(), 1184);
    // The row area is exactly one row high. The grid gets 800 less the two 8-pixel borders, the
    // 33-pixel status line, the two 3-pixel spacers and that height.
    const int rows = Inside(*Form).GetPortPanel(0)->GetHeight();
    EXPECT_EQ(Inside(*Form).ScrollBox_Workbench()->GetClientHeight(), rows);
    EXPECT_EQ(Inside(*Form).Panel_NexusCores()->GetHeight(), 800 - 16 - 33 - 6 - rows);

    Form->SetClientSize(1200, 500); // 500 - 16 - 33 - 6 = 445 for rows and grid
    Pump();
    // The grid keeps its 100-pixel minimum, and the rows get 445 − 100 = 345.
    EXPECT_EQ(Inside(*Form).Panel_NexusCores()->GetHeight(), 100);
    EXPECT_EQ(Inside(*Form).ScrollBox_Workbench()->GetHeight(), 345);
    // The vertical bar took its width from the rows, which were laid out again to end at it.
    // The rows (the port's and the placeholder's) now end at the bar.
    TNexusPortPanel* row = Inside(*Form).GetPortPanel(1);
    EXPECT_EQ(row->GetLeft() + row->GetWidth(), Inside(*Form).ScrollBox_Workbench()->GetClientWidth());
    // The rows end at the vertical bar, so the row area needs no horizontal bar.
    EXPECT_FALSE(Inside(*Form).ScrollBox_Workbench()->GetHorzScrollBar()->IsScrollBarVisible());

    // 60 - 16 - 33 - 6 = 5 for rows and grid: the rows' share 5 - 100 is below 0 and stays 0, the
    // grid takes the 5 pixels.
    Form->SetClientSize(1200, 60);
    Pump();
    // The rows' share is held at 0 rather than negative, in both client and outer height.
    EXPECT_EQ(Inside(*Form).ScrollBox_Workbench()->GetClientHeight(), 0);
    EXPECT_EQ(Inside(*Form).ScrollBox_Workbench()->GetHeight(), 0);
    EXPECT_EQ(Inside(*Form).Panel_NexusCores()->GetHeight(), 5);
}

// ---- Status line -------------------------------------------------------------------------------------------

struct TStatusCase {
    // Live is the preference and State the workspace's live state; Text and Image are what the
    // status line should then show.
    bool Live;
    uint8_t State;
    const char* Text;
    const char* Image;
};

// Uses the whole fixture, so each case gets a host, a workspace and a form.
class NexusWorkbenchStatusLine : public NexusWorkbenchFormTest, public ::testing::WithParamInterface<TStatusCase> {};

// The state is set before the show; notification 4 then refreshes the line.
TEST_P(NexusWorkbenchStatusLine, TheLineSaysTheLiveStateWithItsPicture) {
    const TStatusCase& c = GetParam();
    Workspace->Preferences->Live = c.Live;
    Workspace->LiveState = c.State;
    ShowForm();
    Notify(4);
    EXPECT_EQ(Inside(*Form).Label_Connected()->GetCaption(), c.Text);
    EXPECT_EQ(Inside(*Form).Check_GoLive()->GetChecked(), c.Live);
    // The pictures are compared pixel by pixel, not by graphic object, so the shown picture passes
    // whether it is the library's graphic or a copy of it.
    vcl::TGraphic* shown = Inside(*Form).Image_Connected()->GetPicture()->GetGraphic();
    vcl::TGraphic* expected = Inside(*Form).GetViewImage(c.Image)->GetPicture()->GetGraphic();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(expected, nullptr);
    auto* shownBitmap = dynamic_cast<vcl::TBitmap*>(shown);
    auto* expectedBitmap = dynamic_cast<vcl::TBitmap*>(expected);
    ASSERT_NE(shownBitmap, nullptr);
    ASSERT_NE(expectedBitmap, nullptr);
    // Bounded by the library picture, so a shown bitmap of other size fails at the first pixel it
    // lacks or at the end.
    for (int y = 0; y < expectedBitmap->GetHeight(); ++y)
        for (int x = 0; x < expectedBitmap->GetWidth(); ++x)
            ASSERT_EQ(shownBitmap->GetCanvas()->GetPixel(x, y), expectedBitmap->GetCanvas()->GetPixel(x, y))
                << c.Image << " at " << x << "," << y;
}

// With Live on, states 0 to 3 run from no devices to connected. With Live off, state 0 reads "Not
// Live" and state 4 names another instance.
INSTANTIATE_TEST_SUITE_P(States, NexusWorkbenchStatusLine,
                         ::testing::Values(TStatusCase{true, 0, "Error - no devices found", "Image_Missing"},
                                           TStatusCase{true, 1, "Attempting to connect...", "Image_Running"},
                                           TStatusCase{true, 2, "Reading device status...", "Image_Running"},
                                           TStatusCase{true, 3, "Connected", "Image_UpToDate"},
                                           TStatusCase{false, 0, "Not Live", "Image_Disabled"},
                                           TStatusCase{false, 4, "Unable to go live. Another instance is running",
                                                       "Image_Missing"}));

// Notification 8 carries a changed link; on it the form reads Busy again and sets the box's
// enabled state from it.
TEST_F(NexusWorkbenchFormTest, TheLiveBoxIsOffWhileAFlowRunsAndTheNextChangedLinkSaysSo) {
    ShowForm();
    EXPECT_TRUE(Inside(*Form).Check_GoLive()->GetEnabled());
    Workspace->Busy = true;
    auto link = devicestest::THardLinkDouble::Create("KX100");
    Form->HandleNotification(gorvik::TNexusNotificationWithInterface::Create(8, link.get()).get());
    EXPECT_FALSE(Inside(*Form).Check_GoLive()->GetEnabled());
    Workspace->Busy = false;
    Form->HandleNotification(gorvik::TNexusNotificationWithInterface::Create(8, link.get()).get());
    EXPECT_TRUE(Inside(*Form).Check_GoLive()->GetEnabled());
}

// Live is off while another instance holds the ports, so ticking the box has to fail.
TEST_F(NexusWorkbenchFormTest, TickingTheLiveBoxWhileAnotherInstanceHoldsThePortsWarnsOnce) {
    Workspace->Preferences->Live = false;
    Workspace->Preferences->PortsHeldElsewhere = true;
    ShowForm();
    // The log is cleared after the show, so only boxes raised by the tick are counted; the
    // scripted answer presses OK.
    os::ClearMessageBoxLog();
    os::SetMessageBoxProvider(os::ScriptedMessageBoxAnswers({{os::IDOK, false}}));
    Inside(*Form).Check_GoLive()->SetChecked(true); // as a click sets it
    Pump();
    const auto shown = os::GetMessageBoxLog();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Unable to go live. Another instance is running");
    EXPECT_EQ(shown[0].Caption, "Warning");
    // The box is unticked again, and the preference stays off.
    EXPECT_FALSE(Inside(*Form).Check_GoLive()->GetChecked());
    EXPECT_FALSE(Workspace->Preferences->Live);
}

TEST_F(NexusWorkbenchFormTest, ThePreferencesChangedOnlySetTheBoxWithoutActing) {
    Workspace->Preferences->Live = false;
    ShowForm();
    Workspace->Preferences->Live = true;
    // System notification 15 makes the form copy the preference into the box. The tick made by
    // code must not act, so Live stays exactly as the preferences hold it.
    Form->HandleNotification(gorvik::TSystemNotification::Create(15).get());
    EXPECT_TRUE(Inside(*Form).Check_GoLive()->GetChecked());
    EXPECT_TRUE(Workspace->Preferences->Live) << "setting the box by code switches nothing";
}

TEST_F(NexusWorkbenchFormTest, SettingsOpensThePlugInsPreferencesAndKeysGoToTheHost) {
    ShowForm();
    // The log is cleared so only the click's calls are checked.
    Host->Log().Clear();
    Inside(*Form).Label_Settings()->Click();
    EXPECT_THAT(Host->Log().Texts("ProcessLauncher", "RunProcess"),
                ElementsAre("ProcessLauncher.RunProcess(\"Client:SetupPreferences\", \"Server=Gorvik\")"));
    os::WORD key = 'R';
    // Ctrl+R goes on to the host's GUI manager as key code 82, the code of 'R', and the caller's
    // key is left untouched.
    Form->OnKeyDown(Form, key, {vcl::ssCtrl});
    EXPECT_THAT(Host->Log().Texts("GUIManager", "ProcessKey"), ElementsAre("GUIManager.ProcessKey(82)"));
    EXPECT_EQ(key, 'R') << "the key goes on to the view";
}

// ---- Core grid ---------------------------------------------------------------------------------------------

TEST_F(NexusWorkbenchFormTest, TheGridShowsAnFpgaProjectOnlyUnderItsComponentAndMemoriesUnderTheirProcessor) {
    // The FPGA core U_CPU lists U_MEM as its child core. The workspace's ProjectCores maps that
    // designator to the memory core, so U_MEM shows under U_CPU.
    auto fpga = rtl::MakeCounted<TGridProjectLink>();
    fpga->Path = "/designs/Lumis/Lumis.PrjFpg";
    fpga->Project = devicestest::TProjectDouble::Create(fpga->Path);
    fpga->Cores.push_back(CoreOf("Nexus_Core=Processor_Normal|ComponentDesignator=U_CPU|LibraryReference=VRX4100A|"
                                 "ChildCore1=U_MEM"));
    auto memory = CoreOf("Nexus_Core=Memory_Program|ComponentDesignator=U_MEM|LibraryReference=NXMEM_SP32K");
    fpga->Cores.push_back(memory);
    Workspace->ProjectCores.emplace_back("U_MEM", memory);
    auto component = rtl::MakeCounted<TGridComponent>();
    component->Designator = "U1";
    component->LibraryReference = "KL3S400";
    component->DocumentPath = "/designs/Board/Board.SchDoc";
    component->ProjectLink = fpga;
    // The PCB project owns component U1, whose sub-project link is the FPGA link, which puts the
    // FPGA project under U1.
    auto pcb = rtl::MakeCounted<TGridPCBProjectLink>();
    pcb->Path = "/designs/Board/Board.PrjPcb";
    pcb->Project = devicestest::TProjectDouble::Create(pcb->Path);
    pcb->Components.push_back(component);
    Workspace->PCBProjectLinks.push_back(pcb);
    // The FPGA link is also a workspace project link, yet it must not show again as a root row.
    Workspace->ProjectLinks.push_back(fpga);
    // Without a project, the link stands for one not open in the host and gives no row.
    auto closed = rtl::MakeCounted<TGridProjectLink>(); // not open in the host
    closed->Path = "/designs/Closed.PrjFpg";
    Workspace->ProjectLinks.push_back(closed);

    ShowForm();
    grid::TdxTreeList* grid = Inside(*Form).Grid_NexusCores();
    std::vector<std::string> rows;
    for (int i = 0; i < grid->GetAbsoluteCount(); ++i) {
        grid::TdxTreeListNode* node = grid->GetAbsoluteItem(i);
        // Two spaces per tree level, then the first four columns joined by '|'.
        rows.push_back(std::string(static_cast<size_t>(node->GetLevel()) * 2, ' ') + node->GetStrings(0) + "|" +
                       node->GetStrings(1) + "|" + node->GetStrings(2) + "|" + node->GetStrings(3));
    }
    // The source location column is the folder of the path, with its trailing slash. U_CPU has no
    // document, so its source columns are empty.
    EXPECT_THAT(rows, ElementsAre("Board.PrjPcb|||/designs/Board/", "  U1|KL3S400|Board.SchDoc|/designs/Board/",
                                  "    Lumis.PrjFpg|||/designs/Lumis/", "      U_CPU|VRX4100A||",
                                  "        U_MEM|NXMEM_SP32K||"));
    // The root row is expanded, so its children are visible.
    EXPECT_TRUE(grid->GetItem(0)->GetExpanded());
}

// The grid of a PCB project with a component whose FPGA project has one core, each row carrying what
// it stands for.
class CoreGridActions : public NexusWorkbenchFormTest {
protected:
    // One PCB project with component U1, whose FPGA project holds the single core U_CPU. Both
    // projects are host projects that count being focused, and the form is shown last, once every
    // link is in place.
    CoreGridActions() {
        Core = rtl::MakeCounted<TGridCore>();
        Core->Kind = gorvik::eCoreKind_Processor_Normal;
        Core->Designator = "U_CPU";
        Core->LibraryReference = "VRX4100A";
        Fpga->Path = "/designs/Lumis/Lumis.PrjFpg";
        Fpga->Project = FpgaProject;
        Fpga->Cores.push_back(Core);
        Component->Designator = "U1";
        Component->LibraryReference = "KL3S400";
        Component->DocumentPath = "/designs/Board/Board.SchDoc";
        Component->ProjectLink = Fpga;
        Pcb->Path = "/designs/Board/Board.PrjPcb";
        Pcb->Project = PcbProject;
        Pcb->Components.push_back(Component);
        Workspace->PCBProjectLinks.push_back(Pcb);
        Workspace->ProjectLinks.push_back(Fpga);
        // Low enough for the grid to scroll its five rows.
        ShowForm(1200, 700);
    }
    // The row whose first column reads `text`.
    grid::TdxTreeListNode* Row(const std::string& text) {
        // A linear search on the first column. A missing row adds a failure and returns null, so
        // the test goes on to report more.
        for (int i = 0; i < Inside(*Form).Grid_NexusCores()->GetAbsoluteCount(); ++i)
            if (Inside(*Form).Grid_NexusCores()->GetAbsoluteItem(i)->GetStrings(0) == text)
                return Inside(*Form).Grid_NexusCores()->GetAbsoluteItem(i);
        ADD_FAILURE() << "no row " << text;
        return nullptr;
    }
    // Calls of all four doubles in a fixed order: core, FPGA link, PCB link, component.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const auto* list : {&Core->Calls, &Fpga->Calls, &Pcb->Calls, &Component->Calls})
            calls.insert(calls.end(), list->begin(), list->end());
        return calls;
    }

    ComPtr<TGridCore> Core;
    ComPtr<TGridProject> FpgaProject = GridProject("/designs/Lumis/Lumis.PrjFpg");
    ComPtr<TGridProject> PcbProject = GridProject("/designs/Board/Board.PrjPcb");
    ComPtr<TGridProjectLink> Fpga = rtl::MakeCounted<TGridProjectLink>();
    ComPtr<TGridComponent> Component = rtl::MakeCounted<TGridComponent>();
    ComPtr<TGridPCBProjectLink> Pcb = rtl::MakeCounted<TGridPCBProjectLink>();
};

// A double-click acts on what the focused row stands for. A core or a component is cross-probed,
// and a project shows its options.
TEST_F(CoreGridActions, ADoubleClickActsOnWhatTheFocusedRowCarries) {
    const struct {
        const char* Row;
        const char* Call;
    } cases[] = {
        {"U_CPU", "CrossProbe U_CPU"},
        {"Lumis.PrjFpg", "ShowOptions /designs/Lumis/Lumis.PrjFpg"},
        {"Board.PrjPcb", "ShowOptions /designs/Board/Board.PrjPcb"},
        {"U1", "CrossProbe U1"},
    };
    // Each case starts from empty call lists, so ElementsAre sees that case's one call alone.
    const auto clearCalls = [this] {
        for (auto* list : {&Core->Calls, &Fpga->Calls, &Pcb->Calls, &Component->Calls})
            list->clear();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        clearCalls();
        Row(c.Row)->SetFocused(true);
        // The handler acts on the grid's focused node, not on the node under the mouse.
        Inside(*Form).Grid_NexusCoresDblClick(Inside(*Form).Grid_NexusCores());
        EXPECT_THAT(Calls(), ElementsAre(c.Call));
    }
    // Without a focused node, the handler must call nothing.
    Inside(*Form).Grid_NexusCores()->SetFocusedNode(nullptr);
    ASSERT_EQ(Inside(*Form).Grid_NexusCores()->GetFocusedNode(), nullptr);
    clearCalls();
    Inside(*Form).Grid_NexusCoresDblClick(Inside(*Form).Grid_NexusCores());
    EXPECT_TRUE(Calls().empty()) << "nothing without a focused row";
}

// Only a project row makes its host project focused; core and component rows focus neither
// project.
TEST_F(CoreGridActions, FocusingAProjectsRowFocusesTheProjectInTheHost) {
    const struct {
        const char* Row;
        int FpgaFocused;
        int PcbFocused;
    } cases[] = {{"Lumis.PrjFpg", 1, 0}, {"Board.PrjPcb", 0, 1}, {"U_CPU", 0, 0}, {"U1", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Row);
        FpgaProject->Focused = PcbProject->Focused = 0;
        Inside(*Form).Grid_NexusCoresChangeNode(Inside(*Form).Grid_NexusCores(), nullptr, Row(c.Row));
        EXPECT_EQ(FpgaProject->Focused, c.FpgaFocused);
        EXPECT_EQ(PcbProject->Focused, c.PcbFocused);
    }
    // A project that is not open, and no workspace: nothing.
    Fpga->Project = nullptr;
    Inside(*Form).Grid_NexusCoresChangeNode(Inside(*Form).Grid_NexusCores(), nullptr, Row("Lumis.PrjFpg"));
    gorvik::NexusWorkspace = nullptr;
    Inside(*Form).Grid_NexusCoresChangeNode(Inside(*Form).Grid_NexusCores(), nullptr, Row("Board.PrjPcb"));
    // Restored before the check so the rest of the test and the teardown see the workspace again.
    gorvik::NexusWorkspace = Workspace;
    EXPECT_EQ(FpgaProject->Focused + PcbProject->Focused, 0);
}

// A refill keeps the focused row, the selected rows and the top row, found again by their texts.
TEST_F(CoreGridActions, ARefillKeepsTheFocusTheSelectionAndTheTopRow) {
    // Collects the selected rows, then the focused row and the top row, by their first-column
    // texts.
    grid::TdxTreeList* grid = Inside(*Form).Grid_NexusCores();
    const auto state = [grid] {
        std::vector<std::string> texts;
        for (int i = 0; i < grid->GetAbsoluteCount(); ++i)
            if (grid->GetAbsoluteItem(i)->GetSelected())
                texts.push_back("selected " + grid->GetAbsoluteItem(i)->GetStrings(0));
        texts.push_back("focused " + (grid->GetFocusedNode() ? grid->GetFocusedNode()->GetStrings(0) : "-"));
        texts.push_back("top " + (grid->GetTopNode() ? grid->GetTopNode()->GetStrings(0) : "-"));
        return texts;
    };
    Row("U1")->SetSelected(true);
    Row("U_CPU")->SetFocused(true);
    // At 700 high the grid scrolls, so U1 can be the top row; the asserts below confirm this
    // before the refill.
    grid->SetTopIndex(Row("U1")->GetAbsoluteIndex());
    const std::vector<std::string> before = state();
    ASSERT_THAT(before, ::testing::Contains("focused U_CPU"));
    ASSERT_THAT(before, ::testing::Contains("top U1")) << "the grid scrolls";
    // Notification 7 rebuilds the rows. The state is found again by text, so it must match the
    // state from before.
    Notify(7);
    EXPECT_EQ(state(), before);
}

// A core's sub-project: open in the host, it is a row of its own below the core; closed, the core's
// "Source" column names its file instead of the core's document.
TEST_F(NexusWorkbenchFormTest, ASubProjectIsAChildRowWhenOpenElseTheCoresSource) {
    // The sub-project is written as a real file in the test's temporary folder; its folder, with a
    // trailing slash, is what the location column should show.
    const std::string folder = std::string(Temp / "Soft") + "/";
    std::filesystem::create_directories(folder);
    const std::string subProject = folder + "Soft.PrjEmb";
    std::ofstream(subProject) << "project";
    auto fpga = rtl::MakeCounted<TGridProjectLink>();
    fpga->Path = "/designs/Lumis/Lumis.PrjFpg";
    fpga->Project = devicestest::TProjectDouble::Create(fpga->Path);
    fpga->Cores.push_back(CoreOf(("Nexus_Core=Processor_Normal|ComponentDesignator=U_CPU|LibraryReference=VRX4100A|"
                                  "SubProjectPath=" + subProject)
                                     .c_str()));
    Workspace->ProjectLinks.push_back(fpga);
    const auto rows = [this] {
        std::vector<std::string> texts;
        grid::TdxTreeList* grid = Inside(*Form).Grid_NexusCores();
        for (int i = 0; i < grid->GetAbsoluteCount(); ++i) {
            grid::TdxTreeListNode* node = grid->GetAbsoluteItem(i);
            texts.push_back(std::string(static_cast<size_t>(node->GetLevel()) * 2, ' ') + node->GetStrings(0) +
                            "|" + node->GetStrings(2) + "|" + node->GetStrings(3));
        }
        return texts;
    };
    ShowForm();
    // Closed in the host: the core's row names the sub-project's file and folder, and there is no
    // child row.
    EXPECT_THAT(rows(), ElementsAre("Lumis.PrjFpg||/designs/Lumis/", "  U_CPU|Soft.PrjEmb|" + folder));
    // Once the project is open and the grid refilled, the sub-project becomes a row below the
    // core, and the core's own source columns go empty.
    Host->Workspace().OpenProject(subProject);
    Notify(7);
    EXPECT_THAT(rows(), ElementsAre("Lumis.PrjFpg||/designs/Lumis/", "  U_CPU||", "    Soft.PrjEmb||" + folder));
}

TEST_F(NexusWorkbenchFormTest, RootRowsAreGreyWithWhiteBoldTextWhateverTheirSelection) {
    ShowForm();
    // Rows are added straight to the grid, so only their level decides how they draw.
    grid::TdxTreeListNode* root = Inside(*Form).Grid_NexusCores()->Add();
    grid::TdxTreeListNode* child = root->AddChild();
    // One font object shared by every call, so each check reads what the last call wrote.
    vcl::TFont font;
    // Root rows draw grey with white bold text, whether selected or not.
    for (const bool selected : {false, true}) {
        grid::TdxCellDrawParams params;
        params.Node = root;
        params.Font = &font;
        params.Selected = selected;
        Inside(*Form).Grid_NexusCoresCustomDrawCell(Inside(*Form).Grid_NexusCores(), params);
        EXPECT_EQ(params.Color, 0x808080);
        EXPECT_EQ(font.GetColor(), vcl::clWhite);
        EXPECT_TRUE(font.GetStyle().Contains(vcl::fsBold));
    }
    // A focused child row takes the system highlight colours instead.
    grid::TdxCellDrawParams params;
    params.Node = child;
    params.Font = &font;
    params.Focused = true;
    Inside(*Form).Grid_NexusCoresCustomDrawCell(Inside(*Form).Grid_NexusCores(), params);
    EXPECT_EQ(params.Color, vcl::clHighlight);
    EXPECT_EQ(font.GetColor(), vcl::clHighlightText);
}

} // namespace
} // namespace form_nexusworkbench_test
