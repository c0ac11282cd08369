// The hard link's flow tree: the three categories made once, the compile and synthesis stages of
// the bound FPGA configuration (kept across rebuilds while project and configuration stay), the
// stages of the design's cores, the device library's vendor build flow, and the download flow.
#include "devices/Manage_DeviceLinks.h"

#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_DownloadFlows.h"
#include "devices/Manage_SynthFlows.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_NameTables.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

using TCoreList = std::vector<rtl::ComPtr<INexusCore>>;

// Wraps IProject::GetFullPath so callers get a plain narrow string; a failing status goes to
// rtl::CheckResult instead of an empty path.
std::string FullPathOf(IProject* project) {
    std::u16string path;
    rtl::CheckResult(project->GetFullPath(path));
    return Narrow(path);
}

// True only when the flow itself reports that its state changed; UpdateFlowStates and
// RebuildStages use this to refresh a flow's state.
bool UpdateFlowState(IProcessFlow* flow) {
    rtl::BOOL32 changed = rtl::kFalse32;
    rtl::CheckResult(flow->UpdateState(changed));
    return rtl::FromBool32(changed);
}

// Used for the cheap running checks in IsRunning and RebuildStages.
bool IsFlowRunning(IProcessFlow* flow) {
    rtl::BOOL32 running = rtl::kFalse32;
    rtl::CheckResult(flow->IsRunning(running));
    return rtl::FromBool32(running);
}

// These helpers build the tree. Each child and dependency goes through the flow's own AddChild or
// AddDependency, so what the flow keeps follows its rules.
void AddChild(IProcessFlow* parent, IProcessFlow* child) { rtl::CheckResult(parent->AddChild(child)); }
void AddDependency(IProcessFlow* flow, IProcessFlow* dependency) {
    rtl::CheckResult(flow->AddDependency(dependency));
}

// Gives nil for a core without an embedded project. AddCoreStages uses the result as a test, so
// only processors that carry one get compile and memory stages.
rtl::ComPtr<IProject> EmbeddedProjectOf(INexusCore* core) {
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(core->GetEmbeddedProject(project.put()));
    return project;
}

// Takes any INexusCore text getter with this signature, for example
// &INexusCore::GetEmbeddedProjectPath, so one helper reads every per-core text AddCoreStages
// needs.
std::string CoreText(INexusCore* core, rtl::HRESULT (INexusCore::*get)(std::u16string&)) {
    std::u16string text;
    rtl::CheckResult((core->*get)(text));
    return Narrow(text);
}

// Removes only the first entry that rtl::SameObject matches with the core. If the core is absent,
// the list is left unchanged.
void RemoveCore(TCoreList& list, INexusCore* core) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (rtl::SameObject(it->get(), core)) {
            list.erase(it);
            return;
        }
}

// Compares with rtl::SameText, the same comparison the tree uses for project paths and
// configuration names.
bool ContainsText(const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& item : list)
        if (rtl::SameText(item, text))
            return true;
    return false;
}

} // namespace

// InitByName binds port and device before the flows are built, because BuildHardDeviceFlows reads
// Device. RebuildFPGAStages adds core stages and the vendor flow only when a device is bound.
rtl::ComPtr<TDeviceLink_Hard> TDeviceLink_Hard::Create(const std::string& deviceName, INexusPort* port,
                                                       IProjectLink* projectLink, const std::string& configuration) {
    rtl::ComPtr<TDeviceLink_Hard> link(rtl::MakeCounted<TDeviceLink_Hard>());
    link->InitByName(port, deviceName);
    link->BuildHardDeviceFlows(projectLink, configuration);
    return link;
}

// The same order as Create, with the device taken over from an older link instead of looked up by
// name.
rtl::ComPtr<TDeviceLink_Hard> TDeviceLink_Hard::CreateForDevice(INexusDevice* device, INexusPort* port,
                                                                IProjectLink* projectLink,
                                                                const std::string& configuration) {
    rtl::ComPtr<TDeviceLink_Hard> link(rtl::MakeCounted<TDeviceLink_Hard>());
    link->InitForDevice(port, device);
    link->BuildHardDeviceFlows(projectLink, configuration);
    return link;
}

TDeviceLink_Hard::~TDeviceLink_Hard() {
    // Without this the categories and their children keep each other alive. A failure can go
    // nowhere from here; the call leaves it as the thread's error information.
    for (IProcessFlow* category : {ProcessAll.get(), CompileCategory.get(), SynthesizeCategory.get()})
        if (category)
            (void)category->ClearChildren();
    ProjectLink = nullptr;
    DownloadFlow = VendorFlow = SynthesisStage = CompileStage = nullptr;
    SynthesizeCategory = CompileCategory = ProcessAll = nullptr;
}

// Builds a fresh tree. It makes the three categories, drops every cached stage, then lets
// RebuildStages fill the tree for the current project link.
void TDeviceLink_Hard::BuildHardDeviceFlows(IProjectLink* projectLink, const std::string& configuration) {
    ProjectLink = projectLink;
    ConfigurationName = configuration;
    // ProjectLink must be set before this call, because ValidateConfiguration reads the project
    // through it. The call may clear ConfigurationName.
    ValidateConfiguration();
    ProcessAll = TProcessFlowCategory::Create("Process All", "&Process All", "Create Programming File")->AsFlow();
    CompileCategory = TFlowCategory_Compile::Create("Compile", "&Compile", "Compile Projects")->AsFlow();
    SynthesizeCategory = NewSynthesizeCategory();
    CompileStage = nullptr;
    SynthesisStage = nullptr;
    VendorFlow = nullptr;
    DownloadFlow = nullptr;
    // With empty keys, the path and configuration test in RebuildFPGAStages fails, so the first
    // FPGA rebuild always makes new compile and synthesis stages.
    StagesProjectPath.clear();
    StagesConfiguration.clear();
    // Makes the next UpdateFlowStates report a change even when no flow reports one, so the new
    // tree is shown at least once.
    FlowsChanged = true;
    RebuildStages();
    RecordLastState();
}

// The check runs only for an FPGA project with a non-empty name. If the project's GetConfiguration
// returns nil for that name, the name is cleared and the port's last state is recorded again.
void TDeviceLink_Hard::ValidateConfiguration() {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project || !rtl::Supports<IFPGAProject>(project) || ConfigurationName.empty())
        return;
    rtl::ComPtr<IConfiguration> configuration;
    rtl::CheckResult(project->GetConfiguration(Utf8ToUtf16(ConfigurationName), configuration.put()));
    if (configuration)
        return;
    ConfigurationName.clear();
    RecordLastState();
}

// Nothing is recorded without a workspace or a last-state manager. The whole port is recorded, not
// only this link.
void TDeviceLink_Hard::RecordLastState() {
    // The manager builds the port's new record aside and replaces the old one in one step, so a
    // caller that is reading the record meanwhile keeps what it read.
    if (!NexusWorkspace)
        return;
    if (rtl::ComPtr<INexusWorkbenchLastStateManager> manager = NexusWorkspace->GetLastStateManager())
        manager->RecordPort(Port);
}

// The base call tells the device its chain first. The tree is then rebuilt, because the vendor
// build flow and the core stages depend on the bound device.
void TDeviceLink_Hard::BindToChain() {
    TDeviceLink::BindToChain();
    RebuildStages();
    RecordLastState();
    // Without a device, the cached vendor tool values keep what they held before.
    if (!Device)
        return;
    // One flag is reused for both library queries; each result is stored before the next query
    // overwrites it.
    rtl::BOOL32 flag = rtl::kFalse32;
    rtl::CheckResult(Device->IsVendorToolInstalled(flag));
    VendorToolInstalled = rtl::FromBool32(flag);
    rtl::CheckResult(Device->IsVendorToolVersionSupported(flag));
    VendorToolSupported = rtl::FromBool32(flag);
    std::u16string text;
    rtl::CheckResult(Device->GetVendorToolText(text));
    VendorToolText = Narrow(text);
}

// Turns the device's numeric programming state into its text through GetProgrammingStateName;
// empty without a device.
std::string TDeviceLink_Hard::GetStatusText() {
    if (!Device)
        return {};
    int32_t state = 0;
    rtl::CheckResult(Device->GetProgrammingState(state));
    return GetProgrammingStateName(state);
}

// This getter and the two below it give nil without a project link, so callers can test the result
// instead of testing ProjectLink.
rtl::ComPtr<IProject> TDeviceLink_Hard::GetProject() {
    rtl::ComPtr<IProject> project;
    if (ProjectLink)
        rtl::CheckResult(ProjectLink->GetProject(project.put()));
    return project;
}

rtl::ComPtr<IFPGAProject> TDeviceLink_Hard::GetFPGAProject() {
    rtl::ComPtr<IFPGAProject> project;
    if (ProjectLink)
        rtl::CheckResult(ProjectLink->GetFPGAProject(project.put()));
    return project;
}

rtl::ComPtr<IEmbeddedProject> TDeviceLink_Hard::GetEmbeddedProject() {
    rtl::ComPtr<IEmbeddedProject> project;
    if (ProjectLink)
        rtl::CheckResult(ProjectLink->GetEmbeddedProject(project.put()));
    return project;
}

// The answer is ProcessAll whenever the library offers a build flow or the project link has an
// embedded project. ProcessAll may itself be nil before BuildHardDeviceFlows has run.
rtl::ComPtr<IProcessFlow> TDeviceLink_Hard::GetProcessFlow() {
    if (!Device)
        return nullptr;
    // Only whether the library offers a build flow matters here; the tree holds the one it gave.
    rtl::ComPtr<IProcessFlow> build;
    rtl::CheckResult(Device->GetBuildFlow(build.put()));
    if (build || GetEmbeddedProject())
        return ProcessAll;
    return nullptr;
}

// Without an embedded project, the library's download flow is the answer. With one, the embedded
// download stage is made on first use, and its project text is refreshed with the embedded
// project's path on every call.
rtl::ComPtr<IProcessFlow> TDeviceLink_Hard::GetDownloadFlow() {
    if (!Device)
        return nullptr;
    rtl::ComPtr<IEmbeddedProject> embedded = GetEmbeddedProject();
    if (!embedded) {
        rtl::ComPtr<IProcessFlow> flow;
        rtl::CheckResult(Device->GetDownloadFlow(flow.put()));
        return flow;
    }
    if (!DownloadFlow)
        DownloadFlow = TFlowStage_DownloadEmbeddedProject::Create(embedded.get(), Device.get())->AsFlow();
    std::u16string path;
    rtl::CheckResult(embedded->GetFullPath(path));
    rtl::CheckResult(DownloadFlow->SetProjectText(path));
    return DownloadFlow;
}

// Each cheap test below is necessary for its flow to run. Only a passing test leads to the full
// getter, which asks the library or makes the embedded download stage.
bool TDeviceLink_Hard::IsRunning() {
    if (!Device)
        return false;
    // The process flow is ProcessAll or none.
    if (ProcessAll && IsFlowRunning(ProcessAll.get()))
        if (const rtl::ComPtr<IProcessFlow> flow = GetProcessFlow(); flow && IsFlowRunning(flow.get()))
            return true;
    // The download flow is the embedded project's, made once, or the library's.
    bool candidateRuns = DownloadFlow && IsFlowRunning(DownloadFlow.get());
    // Neither candidate is GetDownloadFlow's answer yet, so the library's flow is tried when the
    // kept stage is idle.
    if (!candidateRuns) {
        rtl::ComPtr<IProcessFlow> library;
        rtl::CheckResult(Device->GetDownloadFlow(library.put()));
        candidateRuns = library && IsFlowRunning(library.get());
    }
    if (!candidateRuns)
        return false;
    // This confirms the result, because a running candidate may not be the flow GetDownloadFlow
    // picks. For example, DownloadFlow may run after the project link lost its embedded project,
    // and then the library's flow is the answer.
    const rtl::ComPtr<IProcessFlow> download = GetDownloadFlow();
    return download && IsFlowRunning(download.get());
}

// ---- The tree ----------------------------------------------------------------------------------------

void TDeviceLink_Hard::RebuildStages() {
    // Before BuildHardDeviceFlows made the categories, there is no tree to rebuild.
    if (!ProcessAll)
        return;
    // During a run the tree changes only while the compile category runs.
    if (IsFlowRunning(ProcessAll.get()) && !IsFlowRunning(CompileCategory.get()))
        return;
    // The tree is emptied and then rebuilt, so only the entries added below remain.
    rtl::CheckResult(ProcessAll->ClearChildren());
    rtl::CheckResult(CompileCategory->ClearChildren());
    AddChild(ProcessAll.get(), CompileCategory.get());
    // Clearing dependencies drops the synthesize category's dependency on the compile category,
    // which RebuildFPGAStages adds again. Without this, each rebuild would add it once more.
    if (SynthesizeCategory) {
        rtl::CheckResult(SynthesizeCategory->ClearDependencies());
        rtl::CheckResult(SynthesizeCategory->ClearChildren());
    }
    // An embedded project replaces the FPGA shape: one embedded compile stage under the compile
    // category, with no synthesis stages and no vendor flow. The nil stages make a later FPGA
    // rebuild create new ones.
    if (rtl::ComPtr<IEmbeddedProject> embedded = GetEmbeddedProject()) {
        SynthesizeCategory = nullptr;
        CompileStage = nullptr;
        SynthesisStage = nullptr;
        AddChild(CompileCategory.get(), TFlowStage_CompileEmbedded::Create(embedded.get())->AsFlow());
        VendorFlow = nullptr;
    } else if (rtl::ComPtr<IFPGAProject> fpga = GetFPGAProject()) {
        RebuildFPGAStages(fpga.get());
    } else {
        CompileStage = nullptr;
        SynthesisStage = nullptr;
    }
    // The output folder and states are set after the tree is complete. The change results are
    // discarded here; UpdateFlowStates reports changes later.
    UpdateOutputFolder();
    UpdateFlowState(ProcessAll.get());
    if (rtl::ComPtr<IProcessFlow> download = GetDownloadFlow())
        UpdateFlowState(download.get());
}

rtl::ComPtr<IProcessFlow> TDeviceLink_Hard::NewSynthesizeCategory() {
    return TProcessFlowCategory::Create("Synthesize", "&Synthesize", "Synthesize EDIF")->AsFlow();
}

// The tree becomes ProcessAll with the compile category, the synthesize category (which depends on
// compile) and the library's vendor flow (which depends on synthesize).
void TDeviceLink_Hard::RebuildFPGAStages(IFPGAProject* project) {
    // A link that had an embedded project lost its synthesis category; an FPGA project needs it
    // again, or its memory and clock stages would hang off a synthesis that never runs.
    if (!SynthesizeCategory)
        SynthesizeCategory = NewSynthesizeCategory();
    AddDependency(SynthesizeCategory.get(), CompileCategory.get());
    AddChild(ProcessAll.get(), SynthesizeCategory.get());
    // Reused stages lose the inputs of the last rebuild; AddCoreStages adds them again, so they
    // are not collected twice.
    if (CompileStage)
        rtl::CheckResult(CompileStage->ClearDependencies());
    if (SynthesisStage)
        rtl::CheckResult(SynthesisStage->ClearDependencies());
    // Stages are kept only while project path and configuration match the keys. For example, the
    // same project with its configuration switched makes new compile and synthesis stages.
    const std::string path = FullPathOf(project);
    if (!CompileStage || !SynthesisStage || !rtl::SameText(path, StagesProjectPath) ||
        !rtl::SameText(ConfigurationName, StagesConfiguration)) {
        CompileStage = TFlowStage_CompileFPGAProject::Create(project, ConfigurationName)->AsFlow();
        SynthesisStage = TFlowStage_SynthFPGAProject::Create(project, Device.get(), ConfigurationName)->AsFlow();
        StagesProjectPath = path;
        StagesConfiguration = ConfigurationName;
    }
    AddChild(CompileCategory.get(), CompileStage.get());
    AddChild(SynthesizeCategory.get(), SynthesisStage.get());
    // Without a device there are no core stages and no vendor flow; the tree stops at compile and
    // synthesis.
    if (!Device)
        return;
    AddCoreStages(project);
    // The old vendor flow loses its dependencies before it is dropped, because the library may
    // hand back the same object.
    if (VendorFlow)
        rtl::CheckResult(VendorFlow->ClearDependencies());
    VendorFlow = nullptr;
    rtl::CheckResult(Device->GetBuildFlow(VendorFlow.put()));
    if (!VendorFlow)
        return;
    // The library's flow may still carry dependencies, so they are cleared before the synthesize
    // category is added as a dependency here.
    rtl::CheckResult(VendorFlow->ClearDependencies());
    AddDependency(VendorFlow.get(), SynthesizeCategory.get());
    AddChild(ProcessAll.get(), VendorFlow.get());
}

void TDeviceLink_Hard::AddSynthesisInput(IProcessFlow* stage) {
    AddDependency(SynthesisStage.get(), stage);
    if (SynthesizeCategory)
        AddChild(SynthesizeCategory.get(), stage);
}

// Processors with an embedded project come from both the processor list and the core list. A core
// listed in both is pushed twice; the designator check below keeps it from getting its memory
// stages twice. The last processor that has a sub-project instead becomes the script.
void TDeviceLink_Hard::AddCoreStages(IFPGAProject* project) {
    TCoreList processors, memories, clocks;
    std::vector<std::string> designators;
    rtl::ComPtr<INexusCore> scriptCore;
    rtl::ComPtr<IProject> scriptProject;

    int32_t count = 0;
    rtl::CheckResult(ProjectLink->GetProcessorCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<INexusCore> core;
        rtl::CheckResult(ProjectLink->GetProcessor(i, core.put()));
        if (EmbeddedProjectOf(core.get())) {
            processors.push_back(core);
        } else if (rtl::ComPtr<INexusCore_Internal> internal = core.As<INexusCore_Internal>()) {
            if (rtl::ComPtr<IProject> sub = internal->FindSubProject()) {
                scriptCore = core;
                scriptProject = sub;
            }
        }
    }
    rtl::CheckResult(ProjectLink->GetCoreCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<INexusCore> core;
        rtl::CheckResult(ProjectLink->GetCore(i, core.put()));
        uint8_t kind = 0;
        rtl::CheckResult(core->GetKind(kind));
        if (kind == eCoreKind_Processor_Hard && EmbeddedProjectOf(core.get()))
            processors.push_back(core);
        else if (kind == eCoreKind_Memory_Program || kind == eCoreKind_Memory_Data)
            memories.push_back(core);
        else if (kind == eCoreKind_ClockManager)
            clocks.push_back(core);
    }

    // Each round takes the front processor and gathers every processor with the same embedded
    // project path. The front always matches its own path, so it is erased and the loop ends. If
    // the front's path is empty, all remaining processors join its group.
    while (!processors.empty()) {
        rtl::ComPtr<INexusCore> first = processors.front();
        designators.clear();
        rtl::ComPtr<IProject> embedded = EmbeddedProjectOf(first.get());
        rtl::ComPtr<IProcessFlow> compile = TFlowStage_CompileEmbedded::Create(embedded.get())->AsFlow();
        AddDependency(compile.get(), CompileStage.get());
        AddChild(CompileCategory.get(), compile.get());
        // The ASP stage runs after its project's compile stage, and only when the core names an
        // ASP component.
        const std::string asp = CoreText(first.get(), &INexusCore::GetAspComponentDesignator);
        if (!asp.empty()) {
            rtl::ComPtr<IProcessFlow> aspStage =
                TFlowStage_CompileAsp::Create(embedded.get(), asp, ConfigurationName)->AsFlow();
            AddDependency(aspStage.get(), compile.get());
            AddChild(CompileCategory.get(), aspStage.get());
        }
        const std::string path = CoreText(first.get(), &INexusCore::GetEmbeddedProjectPath);
        // Walks backwards so that erasing entry i leaves the unvisited lower indexes in place. For
        // example, with paths a, b, a, the first round erases entries 2 and 0 and leaves b for the
        // next round.
        for (size_t i = processors.size(); i-- > 0;) {
            rtl::ComPtr<INexusCore> entry = processors[i];
            if (!path.empty() && !rtl::SameText(CoreText(entry.get(), &INexusCore::GetEmbeddedProjectPath), path))
                continue;
            const std::string base = CoreText(entry.get(), &INexusCore::GetBaseComponentDesignator);
            if (!ContainsText(designators, base)) {
                int32_t memoryCount = 0;
                rtl::CheckResult(entry->GetProgramMemoryCount(memoryCount));
                for (int32_t m = 0; m < memoryCount; ++m) {
                    rtl::ComPtr<INexusCore> memory;
                    rtl::CheckResult(entry->GetProgramMemory(m, memory.put()));
                    if (!memory)
                        continue;
                    AddSynthesisInput(
                        TFlowStage_SynthesizeMemory::Create(entry.get(), memory.get(), Device.get())->AsFlow());
                    designators.push_back(base);
                    // A memory claimed by a processor leaves the generic list, so it is not
                    // synthesized a second time as a component below.
                    RemoveCore(memories, memory.get());
                }
            }
            processors.erase(processors.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // At most one script stage: the sub-project of the last matching processor.
    if (scriptProject) {
        rtl::ComPtr<IProcessFlow> script = TFlowStage_CompileScript::Create(scriptProject.get())->AsFlow();
        AddDependency(script.get(), CompileStage.get());
        AddChild(CompileCategory.get(), script.get());
    }
    // Only memories no processor claimed remain here; each is synthesized from its own program
    // file path.
    for (const auto& memory : memories) {
        const std::string file = CoreText(memory.get(), &INexusCore::GetProgramFilePath);
        AddSynthesisInput(
            TFlowStage_SynthesizeMemory::CreateForComponent(file, memory.get(), Device.get())->AsFlow());
    }
    for (const auto& clock : clocks)
        AddSynthesisInput(TFlowStage_SynthesizeClocks::Create(clock.get(), Device.get())->AsFlow());

    // An HDL generation stage is added only when the project supports the interface and reports
    // that it has HDL generation.
    rtl::ComPtr<IHDLGeneratorProject> generator;
    if (rtl::Supports<IHDLGeneratorProject>(project, generator)) {
        rtl::BOOL32 has = rtl::kFalse32;
        rtl::CheckResult(generator->HasHDLGeneration(has));
        if (rtl::FromBool32(has)) {
            rtl::ComPtr<IProcessFlow> hdl = TFlowStage_GenerateHDL::Create(project, ConfigurationName)->AsFlow();
            AddDependency(hdl.get(), CompileStage.get());
            AddChild(CompileCategory.get(), hdl.get());
        }
    }
}

// Tied to a built tree: it is empty before BuildHardDeviceFlows has run, even with an FPGA project
// bound.
std::string TDeviceLink_Hard::GetOutputFolderText() {
    if (!ProcessAll)
        return {};
    rtl::ComPtr<IFPGAProject> project = GetFPGAProject();
    if (!project)
        return {};
    return Narrow(GetConfigurationOutputFolder(project.get(), Utf8ToUtf16(ConfigurationName)));
}

// The folder is the output folder text followed directly by the project's file name. If those are
// F and N, ProcessAll and the download flow both get FN.
void TDeviceLink_Hard::UpdateOutputFolder() {
    if (!ProcessAll)
        return;
    rtl::ComPtr<IFPGAProject> project = GetFPGAProject();
    if (!project)
        return;
    std::u16string fileName;
    rtl::CheckResult(project->GetFileName(fileName));
    const std::u16string folder = Utf8ToUtf16(GetOutputFolderText()) + fileName;
    rtl::CheckResult(ProcessAll->SetOutputFolder(folder));
    if (rtl::ComPtr<IProcessFlow> download = GetDownloadFlow())
        rtl::CheckResult(download->SetOutputFolder(folder));
}

// Without a project link, ProcessAll's project text is set to an empty string.
void TDeviceLink_Hard::ResetFlows() {
    if (ProcessAll) {
        rtl::CheckResult(ProcessAll->ResetRun());
        std::u16string path;
        if (ProjectLink)
            rtl::CheckResult(ProjectLink->GetProjectPath(path));
        rtl::CheckResult(ProcessAll->SetProjectText(path));
    }
    if (rtl::ComPtr<IProcessFlow> download = GetDownloadFlow())
        rtl::CheckResult(download->ResetRun());
}

// Each UpdateFlowState call stands left of ||, so every existing flow is updated before the result
// is combined. A missing flow also counts as a change. The first call after construction returns
// true through FlowsChanged.
bool TDeviceLink_Hard::UpdateFlowStates() {
    bool result = FlowsChanged;
    if (rtl::ComPtr<IProcessFlow> flow = GetProcessFlow())
        result = UpdateFlowState(flow.get()) || result;
    else
        result = true;
    if (rtl::ComPtr<IProcessFlow> download = GetDownloadFlow())
        result = UpdateFlowState(download.get()) || result;
    else
        result = true;
    FlowsChanged = false;
    return result;
}

// An installed tool is required. Then either its version is supported, or the workspace
// preferences ask to ignore the version; without a workspace or internal preferences the answer is
// false.
bool TDeviceLink_Hard::CanUseVendorTool() {
    if (!VendorToolInstalled)
        return false;
    if (VendorToolSupported)
        return true;
    if (!NexusWorkspace)
        return false;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(NexusWorkspace->GetPreferences(preferences.put()));
    auto internal = preferences.As<INexusWorkbenchPreferences_Internal>();
    return internal && internal->GetIgnoreVendorToolsVersion();
}

// Looks for the output folder text plus the project's file name, with the extension replaced by
// the device's FlashFileNameExtension parameter.
bool TDeviceLink_Hard::HasFlashFile() {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project || !Device)
        return false;
    std::u16string fileName, extension;
    rtl::CheckResult(project->GetFileName(fileName));
    rtl::CheckResult(Device->GetParameterValue(u"FlashFileNameExtension", extension));
    const std::string file = rtl::ChangeFileExt(GetOutputFolderText() + Narrow(fileName), Narrow(extension));
    return rtl::FileExists(file);
}

} // namespace gorvik
