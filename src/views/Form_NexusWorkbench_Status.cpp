// The two strips of the Devices view that belong to no port: the connection status line (live state,
// the Live box and the way to the plug-in's preferences) and the Nexus core grid (the PCB projects,
// FPGA projects and embedded cores of the host's design workspace, with the jumps to the host's
// editors).
#include "views/Form_NexusWorkbench.h"

#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/COMPONENTS/XP/XPTreeList.h"
#include "RTL/RT_Dialogs.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "devices/RTL/Rt_NameTables.h"
#include "grid/dxTL.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"
#include "vcl/ExtCtrls.h"
#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Internal.h"

namespace gorvik {

namespace {

// Shown in the status line for live state 4 while not live, and as a warning when ticking Live
// does not make the workspace live.
constexpr const char* kCannotGoLive = "Unable to go live. Another instance is running";
// The shared list's picture of a component and a core.
constexpr int kComponentImage = 20;
// Background of level-0 rows in the core grid, which are drawn with white bold text.
constexpr vcl::TColor kRootRowColor = 0x808080;

// Column positions in Grid_NexusCores; every node fills its columns through SetStrings.
constexpr int kColumnDesignator = 0;
constexpr int kColumnType = 1;
constexpr int kColumnSource = 2;
constexpr int kColumnSourceLocation = 3;
constexpr int kColumnEdif = 4;
constexpr int kColumnEdifStatus = 5;

// Nil without a workspace; otherwise whatever the workspace's GetPreferences gives.
rtl::ComPtr<INexusWorkbenchPreferences> Preferences() {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return nullptr;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    return preferences;
}

std::string Utf8(const std::u16string& text) {
    return rtl::Utf16ToUtf8(text);
}

// Column 2 takes the file name and column 3 the folder (with its delimiter) of the path.
void ShowPath(grid::TdxTreeListNode* node, const std::string& path) {
    node->SetStrings(kColumnSource, rtl::ExtractFileName(path));
    node->SetStrings(kColumnSourceLocation, rtl::ExtractFilePath(path));
}

// The same picture is shown whether or not the node is selected.
void SetImages(grid::TdxTreeListNode* node, int image) {
    node->SetImageIndex(image);
    node->SetSelectedIndex(image);
}

// The static cast assumes the grid makes TdxTreeListNodeWithInterface nodes; the node holds the
// object for the double-click and focus handlers.
void Carry(grid::TdxTreeListNode* node, rtl::IInterface* object) {
    static_cast<grid::TdxTreeListNodeWithInterface*>(node)->SetInterface(
        rtl::ComPtr<rtl::IInterface>(object));
}

// Nil for a node of another type or one that carries nothing.
rtl::ComPtr<rtl::IInterface> CarriedBy(grid::TdxTreeListNode* node) {
    auto* carrier = dynamic_cast<grid::TdxTreeListNodeWithInterface*>(node);
    return carrier ? carrier->GetInterface() : nullptr;
}

// A schematic component's or core's columns: its designator, type and document; no EDIF state.
template <class TPart>
void ShowPart(grid::TdxTreeListNode* node, TPart& part, rtl::HRESULT (TPart::*designator)(std::u16string&)) {
    // One buffer is reused for all three strings; the EDIF columns are always set empty for parts.
    std::u16string text;
    rtl::CheckResult((part.*designator)(text));
    node->SetStrings(kColumnDesignator, Utf8(text));
    rtl::CheckResult(part.GetLibraryReference(text));
    node->SetStrings(kColumnType, Utf8(text));
    node->SetStrings(kColumnEdif, "");
    node->SetStrings(kColumnEdifStatus, "");
    rtl::CheckResult(part.GetDocumentPath(text));
    ShowPath(node, Utf8(text));
}

// A core's own row: its designator, type and document; a sub-project that is open in the host gets
// a row of its own below it, a closed one shows its file in the core's row; without a sub-project
// the row shows the core's program file when it has one.
void AddCoreNode(INexusCore* core, grid::TdxTreeListNode* node) {
    ShowPart(node, *core, &INexusCore::GetComponentDesignator);

    const auto internal = rtl::ComPtr<INexusCore>(core).As<INexusCore_Internal>();
    // Empty without the internal interface, which sends the core down the program-file branch.
    const std::string subProject = internal ? internal->GetSubProjectPath() : std::string();
    if (!subProject.empty()) {
        // An open sub-project gets a child row with an embedded or script project picture, and
        // that row carries the same core, so double-clicking it also cross-probes.
        if (internal->FindSubProject()) {
            grid::TdxTreeListNode* child = node->AddChild();
            SetImages(child, ImageIndexByName(internal->FindEmbeddedProject() ? "EMBEDDEDPROJECT"
                                                                              : "SCRIPTPROJECT"));
            child->SetStrings(kColumnDesignator, rtl::ExtractFileName(subProject));
            child->SetStrings(kColumnSourceLocation, rtl::ExtractFilePath(subProject));
            Carry(child, core);
        } else {
            // A closed sub-project's file replaces the core's document in the core's own row.
            ShowPath(node, subProject);
        }
    } else {
        std::u16string programFile;
        rtl::CheckResult(core->GetProgramFilePath(programFile));
        if (!programFile.empty())
            ShowPath(node, Utf8(programFile));
    }
    // The core is carried and its picture set last, whichever branch ran.
    Carry(node, core);
    SetImages(node, kComponentImage);
}

// True when any PCB project link uses this project; FillCoresGrid uses it so a project is not
// listed again at the top level.
bool ContainedInPCBProject(INexusWorkspace* workspace, IProjectLink* link) {
    int32_t count = 0;
    rtl::CheckResult(workspace->GetPCBProjectLinkCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IPCBProjectLink> pcb;
        rtl::CheckResult(workspace->GetPCBProjectLink(i, pcb.put()));
        rtl::BOOL32 contains = rtl::kFalse32;
        // A nil PCB link leaves contains false and is passed over.
        if (pcb)
            rtl::CheckResult(pcb->UsesProjectLink(link, contains));
        if (rtl::FromBool32(contains))
            return true;
    }
    return false;
}

} // namespace

// ---- Connection status line -------------------------------------------------------------------------

void TNexusWorkbenchForm::UpdateConnectionStatus() {
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    // The Live box and whether it is enabled are refreshed first, then the status text and picture
    // are set from the workspace's live state.
    UpdateLiveBox();
    UpdateLiveBoxEnabled();
    const uint8_t state = workspace->GetLiveState();
    // While live, states 0 to 3 each set a text and a picture; any other state leaves the last
    // status in place.
    if (Preferences()->IsLive()) {
        switch (state) {
        case 0:
            SetStatus("Error - no devices found", GetViewImage(ViewImageName(TViewImage::Missing)));
            break;
        case 1:
            SetStatus("Attempting to connect...", GetViewImage(ViewImageName(TViewImage::Running)));
            break;
        case 2:
            SetStatus("Reading device status...", GetViewImage(ViewImageName(TViewImage::Running)));
            break;
        case 3:
            SetStatus("Connected", GetViewImage(ViewImageName(TViewImage::UpToDate)));
            break;
        default:
            break;
        }
    } else if (state == 4) {
        SetStatus(kCannotGoLive, GetViewImage(ViewImageName(TViewImage::Missing)));
    } else {
        SetStatus("Not Live", GetViewImage(ViewImageName(TViewImage::Disabled)));
    }
    // Drawn at once, even in the middle of a long scan.
    ProcessPaintMessages();
}

void TNexusWorkbenchForm::SetStatus(const std::string& text, vcl::TImage* image) {
    Label_Connected->SetCaption(text);
    // Assign copies the hidden image's picture into the status image rather than pointing at it.
    Image_Connected->GetPicture()->Assign(image->GetPicture());
}

void TNexusWorkbenchForm::UpdateLiveBox() {
    const auto preferences = Preferences();
    if (!preferences)
        return;
    TNexusWorkbenchFormState& state = GetState();
    // SettingLiveBox is true only while SetChecked runs, so the click that setting the box raises
    // is ignored by Check_GoLiveClick.
    const rtl::TTemporaryChange setting(state.SettingLiveBox, true);
    Check_GoLive->SetChecked(preferences->IsLive());
}

void TNexusWorkbenchForm::UpdateLiveBoxEnabled() {
    const auto workspace = NexusWorkspace;
    // The box is enabled when there is no workspace and disabled while the workspace is busy.
    Check_GoLive->SetEnabled(!workspace || !workspace->IsBusy());
}

void TNexusWorkbenchForm::Check_GoLiveClick(vcl::TObject*) {
    // Ignores the clicks raised by UpdateLiveBox.
    if (GetState().SettingLiveBox)
        return;
    const auto preferences = Preferences();
    if (!preferences)
        return;
    const bool wasLive = preferences->IsLive();
    const bool ticked = Check_GoLive->GetChecked();
    preferences->SetLive(ticked);
    // The preference is read back because setting it may be refused. For example: not live, the
    // box is ticked, SetLive(true) is refused, live stays false, the box is unticked and the
    // warning is shown.
    const bool live = preferences->IsLive();
    // Setting the box may click it again; the same live state changes nothing then.
    Check_GoLive->SetChecked(live);
    if (!wasLive && !live && ticked)
        ShowWarningMessage(kCannotGoLive);
}

void TNexusWorkbenchForm::Label_SettingsClick(vcl::TObject*) {
    // Opens the host's preference setup through a server process, with this plug-in's server named
    // in the parameters.
    RunServerProcessWithParams("Client:SetupPreferences", "Server=Gorvik");
}

// ---- Core grid ----------------------------------------------------------------------------------------

void TNexusWorkbenchForm::FillCoresGrid() {
    // The tree state is saved before clearing; the scope exit ends the update and restores that
    // state on every exit, including the early return without a workspace.
    SaveTreeListState(Grid_NexusCores);
    Grid_NexusCores->BeginUpdate();
    const rtl::TScopeExit endUpdate([this] {
        Grid_NexusCores->EndUpdate();
        RestoreTreeListState(Grid_NexusCores);
    });
    Grid_NexusCores->ClearNodes();
    const auto workspace = NexusWorkspace;
    if (!workspace)
        return;
    int32_t count = 0;
    rtl::CheckResult(workspace->GetPCBProjectLinkCount(count));
    // PCB projects come first as roots; their FPGA projects appear below the components that use
    // them.
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IPCBProjectLink> link;
        rtl::CheckResult(workspace->GetPCBProjectLink(i, link.put()));
        if (link)
            AddPCBProjectNode(link.get());
    }
    // count is reused for the plain project list, and only projects no PCB project uses become
    // roots.
    rtl::CheckResult(workspace->GetProjectLinkCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProjectLink> link;
        rtl::CheckResult(workspace->GetProjectLink(i, link.put()));
        if (link && !ContainedInPCBProject(workspace.get(), link.get()))
            AddProjectNode(link.get(), Grid_NexusCores->Add());
    }
}

void TNexusWorkbenchForm::AddPCBProjectNode(IPCBProjectLink* link) {
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(link->GetProject(project.put()));
    // A link whose project is not loaded adds no row.
    if (!project)
        return;
    std::u16string path;
    rtl::CheckResult(link->GetProjectPath(path));
    grid::TdxTreeListNode* root = Grid_NexusCores->Add();
    root->SetStrings(kColumnDesignator, rtl::ExtractFileName(Utf8(path)));
    root->SetStrings(kColumnSourceLocation, rtl::ExtractFilePath(Utf8(path)));
    SetImages(root, ImageIndexByName("PCBPROJECT"));
    Carry(root, link);

    int32_t count = 0;
    rtl::CheckResult(link->GetComponentCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<ISchComponentLink> component;
        rtl::CheckResult(link->GetComponent(i, component.put()));
        if (!component)
            continue;
        // Every component row carries its link, so double-clicking it cross-probes.
        grid::TdxTreeListNode* node = root->AddChild();
        ShowPart(node, *component, &ISchComponentLink::GetDesignator);
        SetImages(node, kComponentImage);
        Carry(node, component.get());
        rtl::ComPtr<IProjectLink> fpgaProject;
        rtl::CheckResult(component->GetSubProjectLink(fpgaProject.put()));
        // A component with a sub-project gets that project's rows below it, built by
        // AddProjectNode.
        if (fpgaProject)
            AddProjectNode(fpgaProject.get(), node->AddChild());
        node->Expand(true);
    }
    root->Expand(true);
}

void TNexusWorkbenchForm::AddProjectNode(IProjectLink* link, grid::TdxTreeListNode* node) {
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(link->GetProject(project.put()));
    if (!project) {
        // The node was made for the project; it stays empty no longer than this fill.
        node->Delete();
        return;
    }
    std::u16string path;
    rtl::CheckResult(link->GetProjectPath(path));
    node->SetStrings(kColumnDesignator, rtl::ExtractFileName(Utf8(path)));
    node->SetStrings(kColumnSourceLocation, rtl::ExtractFilePath(Utf8(path)));
    std::u16string fullPath;
    rtl::CheckResult(project->GetFullPath(fullPath));
    // The picture comes from the project's full path, while the text shows the link's path.
    SetImages(node, ImageIndexForDocumentKind(Utf8(fullPath)));
    Carry(node, link);

    int32_t count = 0;
    rtl::CheckResult(link->GetCoreCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<INexusCore> core;
        rtl::CheckResult(link->GetCore(i, core.put()));
        if (!core)
            continue;
        uint8_t kind = 0;
        rtl::CheckResult(core->GetKind(kind));
        // Memories show only below their processors.
        if (kind == eCoreKind_Memory_Program || kind == eCoreKind_Memory_Data)
            continue;
        grid::TdxTreeListNode* coreNode = node->AddChild();
        AddCoreNode(core.get(), coreNode);
        int32_t children = 0;
        rtl::CheckResult(core->GetChildCoreCount(children));
        // Child cores, memories among them, are shown one level below their core; their own child
        // cores are not walked.
        for (int32_t c = 0; c < children; ++c) {
            rtl::ComPtr<INexusCore> child;
            rtl::CheckResult(core->GetChildCore(c, child.put()));
            if (child)
                AddCoreNode(child.get(), coreNode->AddChild());
        }
        coreNode->Expand(true);
    }
    node->Expand(true);
}

void TNexusWorkbenchForm::Grid_NexusCoresCustomDrawCell(vcl::TObject*, grid::TdxCellDrawParams& params) {
    if (!params.Node)
        return;
    // Level-0 rows get the root colour with white bold text; other rows change only when selected
    // or focused.
    if (params.Node->GetLevel() == 0) {
        params.Color = kRootRowColor;
        params.Font->SetColor(vcl::clWhite);
        params.Font->SetStyle({vcl::fsBold});
    } else if (params.Selected || params.Focused) {
        params.Color = vcl::clHighlight;
        params.Font->SetColor(vcl::clHighlightText);
    }
}

void TNexusWorkbenchForm::Grid_NexusCoresDblClick(vcl::TObject*) {
    grid::TdxTreeListNode* node = Grid_NexusCores->GetFocusedNode();
    if (!node)
        return;
    const auto carried = CarriedBy(node);
    if (!carried)
        return;
    // Dispatches on what the focused node carries, with a core tested first: cores and schematic
    // components cross-probe, and projects and PCB projects open their options.
    if (const auto core = carried.As<INexusCore>())
        rtl::CheckResult(core->CrossProbe());
    else if (const auto project = carried.As<IProjectLink>())
        rtl::CheckResult(project->ShowOptions());
    else if (const auto pcb = carried.As<IPCBProjectLink>())
        rtl::CheckResult(pcb->ShowOptions());
    else if (const auto component = carried.As<ISchComponentLink>())
        rtl::CheckResult(component->CrossProbe());
}

void TNexusWorkbenchForm::Grid_NexusCoresChangeNode(vcl::TObject*, grid::TdxTreeListNode*,
                                                    grid::TdxTreeListNode* node) {
    if (!NexusWorkspace || !node)
        return;
    const auto carried = CarriedBy(node);
    // Focusing a project or PCB project row makes its project focused in the host; rows carrying a
    // core or a component do nothing.
    if (!carried || carried.As<INexusCore>())
        return;
    rtl::ComPtr<IProject> project;
    if (const auto link = carried.As<IProjectLink>())
        rtl::CheckResult(link->GetProject(project.put()));
    else if (const auto pcb = carried.As<IPCBProjectLink>())
        rtl::CheckResult(pcb->GetProject(project.put()));
    if (project)
        rtl::CheckResult(project->MakeFocused());
}

} // namespace gorvik
