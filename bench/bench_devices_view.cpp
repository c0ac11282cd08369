// The Devices view over two workspaces of link doubles: the sample bench's shape (one port with a
// board, two hard devices and five soft devices) and eight ports each with a board, four hard
// devices with their flow categories and download flow, and eight soft devices; at 1200x800 and
// 2560x1440. Measured: the first RefreshAll, a chains notification that finds the same devices, a
// full repaint into an off-screen surface (against a plain BitBlt of that surface:
// ratio_bitblt_repaint), a storm of 50 resizes, and expanding one flow category without
// animation; and the first RefreshAll over the sample bench's shape repeated on 10 and 100 ports
// (growth_ratio: the cost at 100 over ten times the cost at 10, 1 when it grows linearly).
// Counters: calls on the device links, paint messages and paints of port rows per outermost
// update, and the controls a notification made. The view is shown with its devices there, as a
// user opens it.
#include "BenchOsContext.h"
#include "FlowStripTestSupport.h"
#include "Form_NexusWorkbench_TestAccess.h"

#include "common/DeviceDoubles.h"

#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Notifications.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Hooks.h"
#include "os/Messages.h"
#include "os/Painting.h"
#include "os/Screen.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"
#include "vcl/Forms.h"
#include "views/Form_NexusWorkbench.h"
#include "views/Manage_FlowControls.h"
#include "views/Manage_Panels.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using flowstriptest::TChainDeviceDouble;
using flowstriptest::TStripFlowDouble;
using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

// ---- Counting ---------------------------------------------------------------------------------------

int64_t gLinkCalls = 0;
// Paint messages either hook saw, for any window.
int64_t gPaints = 0;
// The share of those paints whose window is a port-row panel.
int64_t gRowPaints = 0;

// Maps the window handle back to its toolkit control; when the handle belongs to no control, or to
// one that is not a port panel, the cast yields null and only the total grows.
void CountPaint(os::HWND window) {
    ++gPaints;
    if (dynamic_cast<gorvik::TNexusPortPanel*>(vcl::TWinControl::FindControl(window)))
        ++gRowPaints;
}

// The time the benchmark's thread has run: other work on a shared machine does not count.
double ThreadSeconds() {
    // CPU time of this thread: seconds plus nanoseconds, so tv_sec 2 and tv_nsec 500000000 give
    // 2.5; time spent blocked is left out as well.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Hook on messages sent straight to a window procedure, where lParam points at a CWPSTRUCT; only
// HC_ACTION calls for WM_PAINT are counted, and every call is passed down the hook chain.
os::LRESULT CountSentPaints(int code, os::WPARAM wParam, os::LPARAM lParam) {
    const auto* sent = reinterpret_cast<const os::CWPSTRUCT*>(lParam);
    if (code == os::HC_ACTION && sent && sent->message == os::WM_PAINT)
        CountPaint(sent->hwnd);
    return os::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Hook on messages read from the queue, where lParam points at a MSG; counting only reads made
// with PM_REMOVE keeps a peek that leaves the same WM_PAINT in the queue from counting it twice.
os::LRESULT CountReadPaints(int code, os::WPARAM wParam, os::LPARAM lParam) {
    const auto* read = reinterpret_cast<const os::MSG*>(lParam);
    if (code == os::HC_ACTION && wParam == os::PM_REMOVE && read && read->message == os::WM_PAINT)
        CountPaint(read->hwnd);
    return os::CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- Link doubles -----------------------------------------------------------------------------------

#define COUNTED(body)                                                                                        \
    {                                                                                                        \
        ++gLinkCalls;                                                                                        \
        body                                                                                                 \
    }

// A physical device of the JTAG library: its name and id; everything else succeeds and answers
// nothing.
class TBenchDevice : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusDevice> {
public:
    // Every method bumps gLinkCalls first, so link_calls_per_update also covers calls the view
    // makes on the physical device behind a link.
    HRESULT GetJTagId(uint32_t& id) override { ++gLinkCalls; id = JTagId; return rtl::S_OK; }
    // Out parameters other than the id, the family and the names are left as the caller passed
    // them.
    HRESULT GetVendor(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetDeviceFamily(std::u16string& family) override { ++gLinkCalls; family = u"Kestrel"; return rtl::S_OK; }
    HRESULT GetPackage(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetSpeedGrade(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetTemperatureGrade(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetName(std::u16string& name) override { ++gLinkCalls; name = Name; return rtl::S_OK; }
    HRESULT GetDisplayName(std::u16string& name) override { ++gLinkCalls; name = Name; return rtl::S_OK; }
    HRESULT GetInstanceName(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetBoardCaption(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT HasProperty(const std::u16string&, rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetParameterValue(const std::u16string&, std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetPartInfo(rtl::IInterface**) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetImage(os::HBITMAP&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetStatusText(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetFirmwareVersion(int32_t&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT IsChanged(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetChain(gorvik::IJTagChannel**) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT SetChain(gorvik::IJTagChannel*) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT SetChainPosition(int32_t) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT SetJtagPort(gorvik::IJtagPort*) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetProgrammingState(int32_t&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetProgrammingFileExtensions(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT SetProgressCallback(gorvik::IPercentCallback*) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ResetJTag(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ProgramFromFile(const std::u16string&, int32_t&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ResetFlash(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ProgramFlashFromFile(const std::u16string&, int32_t&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ProgramTargetFromFile(int32_t, const std::u16string&, const std::u16string&, rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ConfigureFlash() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ConfigureFpgaProject(gorvik::IProject*, rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT IsProcessorRunning(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT IsProcessorPaused(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT IsProcessorInReset(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT PauseProcessor() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ContinueProcessor() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ResetProcessor() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT SingleStepProcessor() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetMemoryAccess(gorvik::IMemoryAccess**) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT IsVendorToolInstalled(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT IsVendorToolVersionSupported(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetVendorToolText(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetCoreFileSuffix(std::u16string&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetBuildFlow(gorvik::IProcessFlow**) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetDownloadFlow(gorvik::IProcessFlow**) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT HasInstrumentView(rtl::BOOL32&) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetInstrumentView(gorvik::IInstrumentView**) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT CloseInstrumentView() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ShowDeviceWindow() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ShowAboutDialog() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ShowConfiguration() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT ShowCurrentSense() override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT RunCustomAction(int32_t) override { ++gLinkCalls; return rtl::S_OK; }
    HRESULT GetCustomActionState(int32_t, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t, uint8_t&) override { ++gLinkCalls; return rtl::S_OK; }

    // Answered by both GetName and GetDisplayName.
    std::u16string Name;
    uint32_t JTagId = 0;
};

// Base of the three link doubles: each method counts itself through COUNTED and answers from the
// public fields below, which MakeWorkspace fills.
template <class TInterface>
class TBenchLink : public rtl::Implements<rtl::TInterfacedObject, TInterface> {
public:
    // Flows, device, project and chain device go out through Out; core and FPGA project go out as
    // null through Nil; the position text is "1/" and the index, so Index 3 gives "1/3".
    HRESULT GetProcessFlow(gorvik::IProcessFlow** flow) override COUNTED(return Out(flow, ProcessFlow.get());)
    HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override COUNTED(return Out(flow, DownloadFlow.get());)
    HRESULT IsRunning(BOOL32& running) override COUNTED(running = 0; return rtl::S_OK;)
    HRESULT GetDevice(gorvik::INexusDevice** device) override COUNTED(return Out(device, Device.get());)
    HRESULT GetCore(gorvik::INexusCore** core) override COUNTED(return Nil(core);)
    HRESULT GetProject(gorvik::IProject** project) override COUNTED(return Out(project, Project.get());)
    HRESULT GetConfigurationName(std::u16string& name) override COUNTED(name = u"Default"; return rtl::S_OK;)
    HRESULT GetChainDevice(gorvik::IJTagDevice** device) override COUNTED(return Out(device, ChainDevice.get());)
    HRESULT GetDeviceName(std::u16string& name) override COUNTED(name = Name; return rtl::S_OK;)
    HRESULT GetCaption(std::u16string& caption) override COUNTED(caption = Name; return rtl::S_OK;)
    HRESULT GetIndex(int32_t& index) override COUNTED(index = Index; return rtl::S_OK;)
    HRESULT GetChainIndex(int32_t& index) override COUNTED(index = Index; return rtl::S_OK;)
    HRESULT GetDisplayText(std::u16string& text) override COUNTED(text = Name; return rtl::S_OK;)
    HRESULT SetDeviceName(const std::u16string&) override COUNTED(return rtl::S_OK;)
    HRESULT GetFPGAProject(gorvik::IFPGAProject** project) override COUNTED(
        return Nil(project);)
    bool RefreshStatus() override COUNTED(return false;)
    void DetachFromChain() override COUNTED()
    ComPtr<gorvik::INexusPort> GetPort() override COUNTED(return Port;)
    std::string GetPositionText() override COUNTED(return "1/" + std::to_string(Index);)
    void ReleaseDevice() override COUNTED()

    std::u16string Name;
    int32_t Index = 0;
    // The port this link sits on; the port also lists the link, so each pair forms a reference
    // cycle that ~TViewBench breaks by clearing the port's lists.
    ComPtr<gorvik::INexusPort> Port;
    ComPtr<gorvik::IProject> Project;
    ComPtr<gorvik::IProcessFlow> ProcessFlow;
    ComPtr<gorvik::IProcessFlow> DownloadFlow;
    ComPtr<gorvik::IJTagDevice> ChainDevice;
    ComPtr<gorvik::INexusDevice> Device;

protected:
    // The ComPtr made from the raw pointer is detached rather than destroyed, so the reference it
    // holds passes to the caller instead of being released on return.
    template <class T, class U>
    static HRESULT Out(T** out, U* value) {
        *out = ComPtr<T>(value).detach();
        return rtl::S_OK;
    }
    // Success with nothing in the out parameter.
    template <class T>
    static HRESULT Nil(T** out) {
        *out = nullptr;
        return rtl::S_OK;
    }
};

// A board link adds nothing to the shared base.
class TBenchBoard : public TBenchLink<gorvik::IDeviceLink_Board> {};

// Hard links report an installed, supported vendor tool, a matching project and a "Default"
// configuration, but no project link; calls that would change anything do nothing.
class TBenchHard : public TBenchLink<gorvik::IDeviceLink_Hard> {
public:
    ComPtr<gorvik::IProjectLink> GetProjectLink() override COUNTED(return nullptr;)
    void UpdateOutputFolder() override COUNTED()
    void RebuildStages() override COUNTED()
    void ResetFlows() override COUNTED()
    bool UpdateFlowStates() override COUNTED(return false;)
    bool IsVendorToolInstalled() override COUNTED(return true;)
    bool IsVendorToolVersionSupported() override COUNTED(return true;)
    std::string GetVendorToolText() override COUNTED(return "VTool 9";)
    bool CanUseVendorTool() override COUNTED(return true;)
    bool HasFlashFile() override COUNTED(return false;)
    bool HasMatchingProject() override COUNTED(return true;)
    std::string GetMatchingConfigurations(gorvik::IProjectLink*) override COUNTED(return "\"Default\"";)
    bool SetProjectLink(gorvik::IProjectLink*, const std::string&) override COUNTED(return false;)
    void AssignProject(gorvik::IProjectLink*, const std::string&) override COUNTED()
    bool MatchProjectConfiguration(gorvik::IProjectLink*, const std::string&) override COUNTED(return false;)
    bool MatchAnyProject(gorvik::IProjectLink*, const std::string&) override COUNTED(return false;)
    void ChangeDevice(const std::string&) override COUNTED()
    void BindScannedDevice(gorvik::IJTagDevice*) override COUNTED()
};

// Soft links answer with the hard link MakeWorkspace assigned and with null for the second core
// and the embedded project.
class TBenchSoft : public TBenchLink<gorvik::IDeviceLink_Soft> {
public:
    void SetCores(gorvik::INexusCore*, gorvik::INexusCore*) override COUNTED()
    ComPtr<gorvik::INexusCore> GetSecondCore() override COUNTED(return nullptr;)
    ComPtr<gorvik::IDeviceLink_Hard> GetHardDeviceLink() override COUNTED(return HardLink;)
    ComPtr<gorvik::IProject> FindEmbeddedProject() override COUNTED(return nullptr;)
    ComPtr<gorvik::IDeviceLink_Hard> HardLink;
};

#undef COUNTED

// ---- Workspaces -------------------------------------------------------------------------------------

struct TShape {
    // Ports in the workspace; the other three counts are per port.
    int Ports;
    int Boards;
    int Hard;
    int Soft;
};

// One port with one board, two hard and five soft links: 8 links.
constexpr TShape kSampleBench{1, 1, 2, 5};
// Eight ports of one board, four hard and eight soft links each: 8 * 13 = 104 links.
constexpr TShape kEightPorts{8, 1, 4, 8};

// The sample bench's shape on this many ports.
constexpr TShape SampleBenchTimes(int ports) { return TShape{ports, 1, 2, 5}; }

// A counted physical device with a fixed name and id.
ComPtr<gorvik::INexusDevice> MakeDevice(const std::u16string& name, uint32_t id) {
    ComPtr<TBenchDevice> device(rtl::MakeCounted<TBenchDevice>());
    device->Name = name;
    device->JTagId = id;
    return device;
}

// A root flow with three categories of 2, 3 and 4 stages, 9 stages in all, every one up to date,
// so each hard link's strip has three bars to expand.
ComPtr<TStripFlowDouble> MakeProcessFlow() {
    ComPtr<TStripFlowDouble> root = TStripFlowDouble::Create("Root", true);
    const std::pair<const char*, int> categories[] = {{"Compile", 2}, {"Synthesize", 3}, {"Build", 4}};
    for (const auto& [name, stages] : categories) {
        ComPtr<TStripFlowDouble> category = TStripFlowDouble::Create(name, true);
        category->State = gorvik::psUpToDate;
        for (int s = 0; s < stages; ++s)
            category->AddStage(std::string(name) + " Stage " + std::to_string(s + 1))->State = gorvik::psUpToDate;
        root->Children.push_back(category);
    }
    return root;
}

// Builds the whole workspace: a live workspace with hardware present and animation effects off,
// holding `shape.Ports` ports that each carry their own board, hard and soft links.
ComPtr<devicestest::TWorkspaceDouble> MakeWorkspace(const TShape& shape) {
    auto workspace = devicestest::TWorkspaceDouble::Create();
    workspace->HardwarePresent = true;
    workspace->LiveState = 3;
    workspace->Preferences->Live = true;
    workspace->Preferences->UseAnimationEffects = false;
    // One project shared by every hard link on every port.
    auto project = devicestest::TProjectDouble::Create("/designs/Bench/Bench.PrjFpg");
    for (int p = 0; p < shape.Ports; ++p) {
        // Ports are named USB0, USB1 and so on in order.
        auto port = devicestest::TPortDouble::Create("USB" + std::to_string(p), gorvik::kPortKindLive);
        port->Description = "USB JTAG Port " + std::to_string(p);
        for (int b = 0; b < shape.Boards; ++b) {
            ComPtr<TBenchBoard> board(rtl::MakeCounted<TBenchBoard>());
            board->Name = u"TR9_CONTROLLER";
            board->Index = b;
            board->Port = port;
            board->ChainDevice = TChainDeviceDouble::Create();
            board->Device = MakeDevice(u"TR9_CONTROLLER", 0x0001A473);
            port->Boards.push_back(board);
        }
        std::vector<ComPtr<TBenchHard>> hards;
        for (int h = 0; h < shape.Hard; ++h) {
            ComPtr<TBenchHard> hard(rtl::MakeCounted<TBenchHard>());
            hard->Name = u"KX100";
            hard->Index = h;
            hard->Port = port;
            hard->Project = project;
            // Each hard link gets its own flow tree, so expanding a category on one strip leaves
            // the others untouched.
            hard->ProcessFlow = MakeProcessFlow();
            hard->DownloadFlow = TStripFlowDouble::Create("Download", false);
            hard->ChainDevice = TChainDeviceDouble::Create();
            hard->Device = MakeDevice(u"KX100", 0x02001003);
            port->HardDevices.push_back(hard);
            hards.push_back(hard);
        }
        for (int s = 0; s < shape.Soft; ++s) {
            ComPtr<TBenchSoft> soft(rtl::MakeCounted<TBenchSoft>());
            soft->Name = u"VRX4100A";
            soft->Index = s;
            soft->Port = port;
            soft->ChainDevice = TChainDeviceDouble::Create();
            soft->Device = MakeDevice(u"VRX4100A", 0x00001001);
            // Soft links are spread over the port's hard links in turn: with two hard links, soft
            // links 0, 2 and 4 go to hard link 0 and 1 and 3 to hard link 1. The check avoids a
            // modulo by zero when a shape has no hard links; the soft link then has no hard link.
            if (!hards.empty())
                soft->HardLink = hards[static_cast<size_t>(s) % hards.size()];
            port->SoftDevices.push_back(soft);
        }
        workspace->Ports.push_back(port);
    }
    return workspace;
}

// ---- The view ---------------------------------------------------------------------------------------

// One process with a host, the workspace and a shown view of the given client size.
class TViewBench {
public:
    // FOs is constructed before this body runs, so the context, its temporary folder and the GUI
    // thread exist for every step here. Test fonts and a single 3200 x 2000 monitor keep layout
    // the same on every machine and leave room for both client sizes.
    TViewBench(const TShape& shape, int width, int height) : FOs("gorvik_bench_view") {
        os::CurrentContext().UseTestClock(1000, 0);
        os::text::TTestFontSettings font;
        font.ForAllFaces = true;
        os::text::SetTestFontSettings(font);
        os::screen::SetMonitors({{os::RECT{0, 0, 3200, 2000}, os::RECT{0, 0, 3200, 2000}}});
        host::KeepHostExports();
        gorvik::BindClientAPI();
        const std::filesystem::path root = std::filesystem::path(FOs.Root()) / "host";
        // The host's install and settings folders live under this run's own root, so they go with
        // it.
        std::filesystem::create_directories(root / "install" / "System");
        host::THostSettings settings;
        settings.InstallRoot = (root / "install").string() + "/";
        settings.SettingsFolder = root / "settings";
        // The host is made before SetClient hands its client to the client API.
        FHost = std::make_unique<host::THost>(settings);
        gorvik::SetClient(FHost->Client());
        Workspace = MakeWorkspace(shape);
        // The global the view reads the workspace from; MakeForm switches it while a form is
        // shown.
        gorvik::NexusWorkspace = Workspace;
        // The hooks go in last, so the setup above is not counted.
        FSent = os::SetWindowsHookEx(os::WH_CALLWNDPROC, CountSentPaints, nullptr, 0);
        FRead = os::SetWindowsHookEx(os::WH_GETMESSAGE, CountReadPaints, nullptr, 0);
        Width = width;
        Height = height;
    }
    // The form goes first, while hooks, host and text context still exist for its teardown; the
    // host and text context go afterwards, and the context itself only after this body, as a
    // member.
    ~TViewBench() {
        FreeForm();
        // The smooth labels' work bitmaps belong to this context's screen.
        gorvik::ClearCache();
        os::UnhookWindowsHookEx(FSent);
        os::UnhookWindowsHookEx(FRead);
        vcl::DestroyToolkitGlobals();
        gorvik::NexusWorkspace = nullptr;
        gorvik::SetClient(nullptr);
        FHost.reset();
        os::text::ResetTextContext();
        // The links hold their port: the cycles end here.
        for (const auto& port : Workspace->Ports)
            if (auto* double_ = static_cast<devicestest::TPortDouble*>(port.get())) {
                double_->Boards.clear();
                double_->HardDevices.clear();
                double_->SoftDevices.clear();
            }
    }

    // Shown over the workspace with its devices, as a user opens the view; with `empty`, shown
    // without the workspace, which is there afterwards for a RefreshAll to find.
    enum class EShow { Filled, Empty };
    // Frees any earlier form, then shows a new one at the bench's client size. The global
    // workspace is set as `show` asks only while the form is made and shown; after the pump it is
    // always the bench's workspace again, so a RefreshAll that follows finds the devices.
    gorvik::TNexusWorkbenchForm& MakeForm(EShow show = EShow::Filled) {
        FreeForm();
        gorvik::NexusWorkspace = show == EShow::Filled ? Workspace : nullptr;
        Form = new gorvik::TNexusWorkbenchForm(&vcl::Application(), nullptr);
        Form->SetPortParameters("PortID=ALL|Description=All Connected Devices");
        Form->SetClientSize(Width, Height);
        Form->Show();
        // Drains the messages that showing queued, so the form's first layout and paints finish
        // before the caller measures.
        Pump();
        gorvik::NexusWorkspace = Workspace;
        return *Form;
    }
    // Safe to call with no form; the pump dispatches the messages that freeing the form left in
    // the queue.
    void FreeForm() {
        if (Form)
            vcl::FreeObject(Form);
        Form = nullptr;
        Pump();
    }
    // Returns only when PeekMessage finds the thread's queue empty, so the work a step queued is
    // done inside the measured time.
    static void Pump() {
        os::MSG msg;
        while (os::PeekMessage(&msg, nullptr, 0, 0, os::PM_REMOVE)) {
            os::TranslateMessage(&msg);
            os::DispatchMessage(&msg);
        }
    }
    // Every control of the form's tree.
    std::set<vcl::TControl*> Controls() {
        // Walks the tree depth-first from a stack of windowed controls; only windowed controls can
        // hold children, and the form itself is not in the set.
        std::set<vcl::TControl*> all;
        std::vector<vcl::TWinControl*> open = {Form};
        while (!open.empty()) {
            vcl::TWinControl* parent = open.back();
            open.pop_back();
            for (int i = 0; i < parent->GetControlCount(); ++i) {
                vcl::TControl* child = parent->GetControl(i);
                all.insert(child);
                if (auto* windowed = dynamic_cast<vcl::TWinControl*>(child))
                    open.push_back(windowed);
            }
        }
        return all;
    }
    // The first hard-link strip with at least one bar, searching port rows in order and hard
    // panels within each row; null when no hard panel has such a strip.
    gorvik::THardLinkFlowsControl* FirstStrip() {
        for (int32_t i = 0; i < Inside(*Form).GetPortPanelCount(); ++i) {
            gorvik::TNexusPortPanel* row = Inside(*Form).GetPortPanel(i);
            for (int32_t k = 0; k < row->GetRowPanelCount(gorvik::eChannel_Hard); ++k)
                if (auto* hard = dynamic_cast<gorvik::TDeviceLinkPanel_Hard*>(row->GetRowPanel(gorvik::eChannel_Hard, k)))
                    if (hard->GetFlowStrip() && hard->GetFlowStrip()->GetBarCount() > 0)
                        return hard->GetFlowStrip();
        }
        return nullptr;
    }

    // Kept here even while a form is shown over no workspace, and reached by the destructor to
    // break the link cycles.
    ComPtr<devicestest::TWorkspaceDouble> Workspace;
    gorvik::TNexusWorkbenchForm* Form = nullptr;
    // The client size the form is shown at, and the base the resize storm varies around.
    int Width = 0;
    int Height = 0;

private:
    // As a member the context outlives the destructor body, so every cleanup step there still runs
    // inside it.
    TBenchOsContext FOs;
    std::unique_ptr<host::THost> FHost;
    os::HHOOK FSent = nullptr;
    os::HHOOK FRead = nullptr;
};

// range(0) of 0 picks the sample bench's shape; any other value picks eight ports.
const TShape& ShapeOf(const benchmark::State& state) { return state.range(0) == 0 ? kSampleBench : kEightPorts; }

// Zeroes the three counters, done just before each benchmark's measured loop.
void ResetCounts() {
    gLinkCalls = 0;
    gPaints = 0;
    gRowPaints = 0;
}

// Counting stops while the benchmark prepares the next round.
class TCountsKept {
public:
    // Snapshots the counters; the destructor puts the snapshot back, so whatever was counted in
    // between is dropped.
    TCountsKept() : FLinkCalls(gLinkCalls), FPaints(gPaints), FRowPaints(gRowPaints) {}
    ~TCountsKept() {
        gLinkCalls = FLinkCalls;
        gPaints = FPaints;
        gRowPaints = FRowPaints;
    }
    TCountsKept(const TCountsKept&) = delete;
    TCountsKept& operator=(const TCountsKept&) = delete;

private:
    int64_t FLinkCalls, FPaints, FRowPaints;
};

// Each counter over the number of outermost updates, with zero updates treated as one; e.g. 1200
// link calls over 4 updates give 300.
void ReportPerUpdate(benchmark::State& state, int64_t updates) {
    const double n = updates > 0 ? static_cast<double>(updates) : 1.0;
    state.counters["link_calls_per_update"] = static_cast<double>(gLinkCalls) / n;
    state.counters["paints_per_update"] = static_cast<double>(gPaints) / n;
    state.counters["row_paints_per_update"] = static_cast<double>(gRowPaints) / n;
}

// Each round shows a new form over no workspace, untimed and uncounted, then times RefreshAll and
// the pump after it, so every round builds the rows from nothing.
void BM_FirstRefreshAll(benchmark::State& state) {
    TViewBench bench(ShapeOf(state), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    int64_t updates = 0;
    ResetCounts();
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Shown without the workspace: the rows come with the RefreshAll measured.
            const TCountsKept kept;
            // The form of the previous round is freed inside MakeForm, also untimed and uncounted.
            bench.MakeForm(TViewBench::EShow::Empty);
        }
        state.ResumeTiming();
        Inside(*bench.Form).RefreshAll();
        TViewBench::Pump();
        ++updates;
    }
    ReportPerUpdate(state, updates);
    // Port rows in the last round's view: 1 for the sample bench's shape, 8 for eight ports.
    state.counters["rows"] = Inside(*bench.Form).GetPortPanelCount();
}

// The view is shown with its devices, then the same chains notification for the first port, over
// the board, hard and soft channels, is handled each round; as the devices have not changed,
// controls_created tells how many controls the notifications made anew.
void BM_SameChainsNotification(benchmark::State& state) {
    TViewBench bench(ShapeOf(state), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    bench.MakeForm();
    const auto data = std::make_shared<gorvik::TNexusPortChainsData>(
        bench.Workspace->Ports.front().get(),
        gorvik::TChannelSet{gorvik::eChannel_Board, gorvik::eChannel_Hard, gorvik::eChannel_Soft});
    const ComPtr<gorvik::INexusNotification> notification = gorvik::TNexusNotificationWithObject::Create(6, data);
    // The controls present before any notification; any control found after the loop that is not
    // in this set counts as created.
    const std::set<vcl::TControl*> before = bench.Controls();
    ResetCounts();
    int64_t updates = 0;
    for (auto _ : state) {
        bench.Form->HandleNotification(notification.get());
        TViewBench::Pump();
        ++updates;
    }
    ReportPerUpdate(state, updates);
    int64_t made = 0;
    for (vcl::TControl* control : bench.Controls())
        made += before.count(control) == 0;
    state.counters["controls_created"] = static_cast<double>(made);
}

// Times PaintTo of the whole form into an off-screen bitmap against a BitBlt of a second bitmap of
// the same size into the same target, the floor for putting that many pixels on the surface.
void BM_FullRepaint(benchmark::State& state) {
    TViewBench bench(ShapeOf(state), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    bench.MakeForm();
    const int w = bench.Form->GetWidth(), h = bench.Form->GetHeight();
    os::HDC screen = os::GetDC(nullptr);
    os::HDC target = os::CreateCompatibleDC(screen);
    os::HDC source = os::CreateCompatibleDC(screen);
    os::HBITMAP targetBitmap = os::CreateCompatibleBitmap(screen, w, h);
    os::HBITMAP sourceBitmap = os::CreateCompatibleBitmap(screen, w, h);
    // The screen DC is only needed to make compatible DCs and bitmaps, so it is released at once.
    os::ReleaseDC(nullptr, screen);
    // The bitmaps first selected into the DCs are kept so they can be put back before the new ones
    // are deleted.
    os::HGDIOBJ oldTarget = os::SelectObject(target, targetBitmap);
    os::HGDIOBJ oldSource = os::SelectObject(source, sourceBitmap);
    double ours = 0, peer = 0, oursOnThread = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Thread CPU time beside wall time: repaint_thread_ms leaves out time the thread spends
        // blocked or waiting for the CPU.
        const double startOnThread = ThreadSeconds();
        bench.Form->PaintTo(target, 0, 0);
        oursOnThread += ThreadSeconds() - startOnThread;
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        os::BitBlt(target, 0, 0, w, h, source, 0, 0, os::SRCCOPY);
        peer += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Repaint time over BitBlt time; 0 when the BitBlt measured nothing.
    state.counters["ratio_bitblt_repaint"] = peer > 0 ? ours / peer : 0;
    // At least one round, so the per-round times never divide by zero.
    const double rounds = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["repaint_ms"] = ours * 1000.0 / rounds;
    state.counters["repaint_thread_ms"] = oursOnThread * 1000.0 / rounds;
    // Each DC gets its first bitmap back before the bitmaps and then the DCs are deleted.
    os::SelectObject(target, oldTarget);
    os::SelectObject(source, oldSource);
    os::DeleteObject(targetBitmap);
    os::DeleteObject(sourceBitmap);
    os::DeleteDC(target);
    os::DeleteDC(source);
}

// Under the sanitizers a resize costs a hundred times more, and their build only checks that the
// benchmark runs: a shorter storm there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kStormResizes = 5;
#else
// Resizes per round of the storm.
constexpr int kStormResizes = 50;
#endif

// Each round resizes the form kStormResizes times without dispatching, then pumps once. At 1200 x
// 800 widths run 1100 to 1280 in steps of 20 and heights 800 down to 760 in steps of 10; the
// counters are per storm.
void BM_ResizeStorm(benchmark::State& state) {
    TViewBench bench(ShapeOf(state), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    bench.MakeForm();
    ResetCounts();
    for (auto _ : state) {
        for (int i = 0; i < kStormResizes; ++i)
            bench.Form->SetClientSize(bench.Width - 100 + (i % 10) * 20, bench.Height - (i % 5) * 10);
        TViewBench::Pump();
    }
    ReportPerUpdate(state, state.iterations());
}

// Expands a flow category on the first hard-link strip each round, cycling over its bars: with
// three categories, bars 0, 1, 2, 0 and so on. Without a strip the run is skipped with a
// description of the view.
void BM_ExpandWithoutAnimation(benchmark::State& state) {
    TViewBench bench(ShapeOf(state), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    bench.MakeForm();
    gorvik::THardLinkFlowsControl* strip = bench.FirstStrip();
    if (!strip) {
        // The description lists, per row, the panel count of each of the three channels, then for
        // each hard panel " s" and its bar count, " nostrip" or " nothard".
        std::string what = "no flow strip in the view:";
        for (int32_t i = 0; i < Inside(*bench.Form).GetPortPanelCount(); ++i) {
            gorvik::TNexusPortPanel* row = Inside(*bench.Form).GetPortPanel(i);
            what += " row";
            for (int32_t c = 0; c < 3; ++c)
                what += " " + std::to_string(row->GetRowPanelCount(c));
            for (int32_t k = 0; k < row->GetRowPanelCount(gorvik::eChannel_Hard); ++k) {
                auto* hard = dynamic_cast<gorvik::TDeviceLinkPanel_Hard*>(row->GetRowPanel(gorvik::eChannel_Hard, k));
                what += hard ? (hard->GetFlowStrip() ? " s" + std::to_string(hard->GetFlowStrip()->GetBarCount()) : " nostrip") : " nothard";
            }
        }
        state.SkipWithError(what.c_str());
        return;
    }
    ResetCounts();
    int i = 0;
    for (auto _ : state) {
        // The second argument is false in every round.
        strip->ExpandCategory(strip->GetBar(i % strip->GetBarCount())->GetFlow(), false);
        TViewBench::Pump();
        ++i;
    }
    ReportPerUpdate(state, state.iterations());
}

// The first RefreshAll's time on the benchmark's thread, over a view shown empty, in the best of
// `rounds`.
double FirstRefreshAllSeconds(const TShape& shape, int rounds) {
    // Each round shows a new form over no workspace at 1200 x 800; the first round's time starts
    // the best, and each later round keeps the smaller.
    TViewBench bench(shape, 1200, 800);
    double best = 0;
    for (int i = 0; i < rounds; ++i) {
        bench.MakeForm(TViewBench::EShow::Empty);
        const double start = ThreadSeconds();
        Inside(*bench.Form).RefreshAll();
        TViewBench::Pump();
        const double spent = ThreadSeconds() - start;
        best = i == 0 ? spent : std::min(best, spent);
    }
    return best;
}

// Under the sanitizers the large workspace is smaller; the ratio is taken over the factor between
// the two sizes either way.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kManyPortsLarge = 20;
#else
// Ports in the large workspace; the ratio below divides by the real factor, so a smaller large
// size still gives 1 for linear growth.
constexpr int kManyPortsLarge = 100;
#endif
// Ports in the small workspace: 80 links at five soft, two hard and one board link per port.
constexpr int kManyPortsSmall = 10;

// Builds one bench of each size per run: best of 3 rounds at 10 ports and best of 2 at the large
// size. growth_ratio is large over factor times small; e.g. 20 ms at 10 ports and 260 ms at 100
// give 260 / (10 * 20) = 1.3, growth a little worse than linear.
void BM_FirstRefreshAllManyPorts(benchmark::State& state) {
    double small = 0, large = 0;
    for (auto _ : state) {
        small = FirstRefreshAllSeconds(SampleBenchTimes(kManyPortsSmall), 3);
        large = FirstRefreshAllSeconds(SampleBenchTimes(kManyPortsLarge), 2);
    }
    state.counters["ports_small"] = kManyPortsSmall;
    state.counters["ports_large"] = kManyPortsLarge;
    state.counters["refresh_small_ms"] = small * 1000.0;
    state.counters["refresh_large_ms"] = large * 1000.0;
    const double factor = static_cast<double>(kManyPortsLarge) / kManyPortsSmall;
    // 0 when the small workspace measured no time.
    state.counters["growth_ratio"] = small > 0 ? large / (factor * small) : 0;
}

// Workspace (0 the sample bench's shape, 1 eight ports), client width and height.
void ViewArguments(benchmark::internal::Benchmark* b) {
    // Four argument sets: each of the two shapes at 1200 x 800 and at 2560 x 1440.
    for (int64_t shape : {0, 1})
        for (const auto& [w, h] : {std::pair<int64_t, int64_t>{1200, 800}, {2560, 1440}})
            b->Args({shape, w, h});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

// Every view benchmark runs over the same four argument sets.
BENCHMARK(BM_FirstRefreshAll)->Apply(ViewArguments);
BENCHMARK(BM_SameChainsNotification)->Apply(ViewArguments);
BENCHMARK(BM_FullRepaint)->Apply(ViewArguments);
BENCHMARK(BM_ResizeStorm)->Apply(ViewArguments);
BENCHMARK(BM_ExpandWithoutAnimation)->Apply(ViewArguments);
// One iteration, since a single round already builds both benches and repeats the refreshes on its
// own.
BENCHMARK(BM_FirstRefreshAllManyPorts)->Iterations(1)->Unit(benchmark::kMillisecond);
