/*
 * Keeps the design cores of one FPGA or embedded project in step with its compiled structure file.
 * ReadStructureFileCores turns each NEXUS_CORE line into a core. ReloadCores matches these cores
 * to the ones from the previous reload through IsSameAs, keeps the old objects where they match,
 * and swaps new lists in whole. Cores holds the cores in file order; Processors holds the
 * processor and instrument cores sorted by JTAG index. The IProjectLink getters read these lists
 * and look up the open project through FindOpenProject, whose per-thread table keeps the projects
 * it has found.
 */
#include "devices/Manage_ProjectLinks.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_NexusCores.h"
#include "devices/RTL/Rt_NameTables.h"
#include "rtl/Classes.h"
#include "rtl/KeptAnswers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <vector>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// The options process gets a zero-filled buffer of this size. It must hold the 40-character
// request text and its terminator.
constexpr int32_t kOptionsBufferLength = 255;

template <class T>
void ClearOut(T** out) {
    if (out)
        *out = nullptr;
}

uint8_t KindOf(INexusCore* core) {
    uint8_t kind = 0;
    rtl::CheckResult(core->GetKind(kind));
    return kind;
}

// Items that are not cores sort as JTAG index 0, so the comparator needs no type check of its own.
int32_t JTagIndexOf(rtl::IInterface* item) {
    rtl::ComPtr<INexusCore> core;
    if (!rtl::Supports<INexusCore>(item, core))
        return 0;
    int32_t index = 0;
    rtl::CheckResult(core->GetJTagIndex(index));
    return index;
}

// As gives nil when the item is not a core. Callers use the result at once, so the lists must hold
// cores only, as every Add in this file ensures.
rtl::ComPtr<INexusCore> CoreAt(const TAdvancedInterfaceList& list, int32_t index) {
    // Get raises the list's index error for a position outside the list.
    return list.Get(index).As<INexusCore>();
}

} // namespace

// Example: "C:/P/fpga.prj" gives "C:/P/fpga.prjStructure"; the extension is kept.
std::string StructureFileName(const std::string& projectPath) { return projectPath + "Structure"; }

std::vector<rtl::ComPtr<INexusCore>> ReadStructureFileCores(const std::string& fileName, const std::string& projectPath) {
    std::vector<rtl::ComPtr<INexusCore>> cores;
    // A missing file gives an empty list, which ReloadCores reads as every earlier core being
    // gone.
    if (!rtl::FileExists(fileName))
        return cores;
    rtl::TStringList lines;
    lines.LoadFromFile(fileName);
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        std::string line = lines.Get(i);
        std::string record;
        // Only NEXUS_CORE records, ASCII letter case ignored, are cores.
        if (!FindParameterValueStr(line, "Record", record) || !SameTextAscii(record, "NEXUS_CORE"))
            continue;
        // The project path is set in the line before the core is made from it, so each core
        // carries its project.
        SetCoreParameterValue(line, "ProjectPath", projectPath);
        rtl::ComPtr<INexusCore> core;
        // A line that the core factory rejects leaves core nil and is dropped.
        CreateNexusCore(line.c_str(), core);
        if (core)
            cores.push_back(core);
    }
    return cores;
}

rtl::ComPtr<IProject> FindOpenProject(const std::string& projectPath) {
    // Every stage and link of a device asks this at each state update: a project found is kept in
    // the scope (it stays open), one not found is asked again (it may be opened meanwhile).
    thread_local rtl::TKeptAnswerTable<std::string, rtl::ComPtr<IProject>> projects;
    // Asks the workspace for the project by path. Without a workspace, or with an empty path, the
    // answer is nil.
    return projects.Get(projectPath, [](const std::string& path) {
        rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
        rtl::ComPtr<IProject> project;
        if (workspace && !path.empty())
            rtl::CheckResult(workspace->GetProjectByPath(Utf8ToUtf16(path), project.put()));
        return project;
    }, [](const rtl::ComPtr<IProject>& project) { return project != nullptr; });
}

// Does nothing when the project is not open.
void ShowProjectOptions(const std::string& projectPath) {
    rtl::ComPtr<IProject> project = FindOpenProject(projectPath);
    if (!project)
        return;
    // The options request names the focused project, so focusing must come first.
    rtl::CheckResult(project->MakeFocused());
    std::vector<char> buffer(kOptionsBufferLength, '\0');
    const std::string text = "ObjectKind=FocusedProject|Action=Options";
    std::copy(text.begin(), text.end(), buffer.begin());
    rtl::ComPtr<IServerView> view;
    if (rtl::ComPtr<IClient> client = GetClient())
        rtl::CheckResult(client->GetCurrentView(view.put()));
    // The full buffer length goes with the text, as in the cross-probe call.
    RunServerProcess("TorvalBeskin:DocumentOptions", buffer.data(), kOptionsBufferLength, view.get());
}

// ---- TProjectLink ------------------------------------------------------------------------------------

TProjectLink::TProjectLink(std::string projectPath)
    : ProjectPath(std::move(projectPath)),
      Cores(TAdvancedInterfaceList::Create()), Processors(NewProcessorList()),
      RetiredCores(TAdvancedInterfaceList::Create()) {}

// The comparator gives -1 when the existing core's index is lower. Example: an existing index 3
// and a new index 5 give -1, so the new core goes after it.
std::unique_ptr<TAdvancedInterfaceList> TProjectLink::NewProcessorList() {
    // Equal indexes are accepted; a new core goes in front of those already there.
    return TAdvancedInterfaceList::CreateSorted(
        [](rtl::IInterface* existing, rtl::IInterface* item) {
            const int32_t a = JTagIndexOf(existing), b = JTagIndexOf(item);
            return a < b ? -1 : (a > b ? 1 : 0);
        },
        rtl::TDuplicates::dupAccept, 0);
}

rtl::ComPtr<TProjectLink> TProjectLink::Create(std::string projectPath) {
    return rtl::MakeCounted<TProjectLink>(std::move(projectPath));
}

rtl::ComPtr<IProjectLink> CreateProjectLink(const std::string& projectPath) {
    return rtl::ComPtr<IProjectLink>(TProjectLink::Create(projectPath));
}

// Each project getter asks FindOpenProject anew, so a project closed in the host gives nil without
// a reload.
rtl::HRESULT TProjectLink::GetProject(IProject** project) {
    ClearOut(project);
    return rtl::SafeCall([&] { *project = FindOpenProject(ProjectPath).detach(); });
}

rtl::HRESULT TProjectLink::GetFPGAProject(IFPGAProject** project) {
    ClearOut(project);
    return rtl::SafeCall([&] {
        // As gives nil when the open project lacks the FPGA interface, so the out-pointer can stay
        // nil even though the project is open.
        if (rtl::ComPtr<IProject> open = FindOpenProject(ProjectPath))
            *project = open.As<IFPGAProject>().detach();
    });
}

rtl::HRESULT TProjectLink::GetEmbeddedProject(IEmbeddedProject** project) {
    ClearOut(project);
    return rtl::SafeCall([&] {
        if (rtl::ComPtr<IProject> open = FindOpenProject(ProjectPath))
            *project = open.As<IEmbeddedProject>().detach();
    });
}

// The stored path, set at creation or by SetProjectPath, returned whether or not the project is
// open.
rtl::HRESULT TProjectLink::GetProjectPath(std::u16string& path) {
    path = Utf8ToUtf16(ProjectPath);
    return rtl::S_OK;
}

rtl::HRESULT TProjectLink::GetProjectKind(std::u16string& kind) {
    kind.clear();
    return rtl::SafeCall([&] {
        if (rtl::ComPtr<IClient> client = GetClient())
            rtl::CheckResult(client->GetDocumentKindOfFile(Utf8ToUtf16(ProjectPath), kind));
    });
}

// Compares each core's embedded project path with the given one, ASCII letter case ignored; the
// first match ends the loop.
rtl::HRESULT TProjectLink::UsesEmbeddedProject(const std::u16string& path, rtl::BOOL32& uses) {
    uses = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string wanted = Utf16ToUtf8(path);
        for (int32_t i = 0; i < Cores->GetCount(); ++i) {
            std::u16string embedded;
            rtl::CheckResult(CoreAt(*Cores, i)->GetEmbeddedProjectPath(embedded));
            if (SameTextAscii(Utf16ToUtf8(embedded), wanted)) {
                uses = rtl::kTrue32;
                return;
            }
        }
    });
}

rtl::HRESULT TProjectLink::ShowOptions() {
    return rtl::SafeCall([&] { ShowProjectOptions(ProjectPath); });
}

// Matches on the component designator, not the base designator, and returns the first matching
// core in file order.
rtl::HRESULT TProjectLink::FindCore(const std::u16string& designator, INexusCore** core) {
    ClearOut(core);
    return rtl::SafeCall([&] {
        const std::string wanted = Utf16ToUtf8(designator);
        for (int32_t i = 0; i < Cores->GetCount(); ++i) {
            rtl::ComPtr<INexusCore> candidate = CoreAt(*Cores, i);
            std::u16string name;
            rtl::CheckResult(candidate->GetComponentDesignator(name));
            if (SameTextAscii(Utf16ToUtf8(name), wanted)) {
                *core = candidate.detach();
                return;
            }
        }
    });
}

rtl::HRESULT TProjectLink::GetCoreCount(int32_t& count) {
    count = Cores->GetCount();
    return rtl::S_OK;
}

rtl::HRESULT TProjectLink::GetProcessorCount(int32_t& count) {
    count = Processors->GetCount();
    return rtl::S_OK;
}

// An index outside the list raises inside SafeCall through CoreAt, and the out-pointer is already
// nil.
rtl::HRESULT TProjectLink::GetCore(int32_t index, INexusCore** core) {
    ClearOut(core);
    return rtl::SafeCall([&] { *core = CoreAt(*Cores, index).detach(); });
}

// Indexes here count in the processor list's JTAG order, which can differ from GetCore's file
// order.
rtl::HRESULT TProjectLink::GetProcessor(int32_t index, INexusCore** core) {
    ClearOut(core);
    return rtl::SafeCall([&] { *core = CoreAt(*Processors, index).detach(); });
}

// Changing the path does not reload: the cores stay those of the old project until ReloadCores
// runs.
void TProjectLink::SetProjectPath(const std::u16string& path) { ProjectPath = Utf16ToUtf8(path); }

// A linear search. The first match is removed so that no second new core can take the same old
// object.
rtl::ComPtr<INexusCore> TProjectLink::TakeRetiredTwin(INexusCore* core) {
    for (int32_t i = 0; i < RetiredCores->GetCount(); ++i) {
        rtl::ComPtr<INexusCore> retired = CoreAt(*RetiredCores, i);
        rtl::BOOL32 same = rtl::kFalse32;
        rtl::CheckResult(retired->IsSameAs(core, same));
        if (rtl::FromBool32(same)) {
            // Removing at i is followed by an immediate return, so the shifted indexes are never
            // read.
            RetiredCores->Delete(i);
            return retired;
        }
    }
    return nullptr;
}

// Cores of other kinds stay out of the processor list. Example: an OCDS processor and a normal
// processor, both at JTAG index 2, end up normal first, then OCDS.
void TProjectLink::FillProcessors(TAdvancedInterfaceList& cores, TAdvancedInterfaceList& processors) {
    // Debug-chain processors and instruments first, so that a normal processor of the same index
    // lands in front of them.
    for (int32_t i = 0; i < cores.GetCount(); ++i) {
        rtl::ComPtr<INexusCore> core = CoreAt(cores, i);
        const uint8_t kind = KindOf(core.get());
        if (kind == eCoreKind_Processor_OCDS || kind == eCoreKind_Instrument)
            processors.Add(core);
    }
    for (int32_t i = 0; i < cores.GetCount(); ++i) {
        rtl::ComPtr<INexusCore> core = CoreAt(cores, i);
        if (KindOf(core.get()) == eCoreKind_Processor_Normal)
            processors.Add(core);
    }
}

bool TProjectLink::ReloadCores() {
    // Without an open project the file name stays empty, and the reload treats every current core
    // as gone.
    const std::string structureFile = FindOpenProject(ProjectPath) ? StructureFileName(ProjectPath) : std::string();

    // The new lists are built aside and swapped in whole: a reload that fails half way leaves the
    // cores of the last one in place. Whatever happens, the retired cores do not outlive it.
    std::unique_ptr<TAdvancedInterfaceList> cores = TAdvancedInterfaceList::Create();
    std::unique_ptr<TAdvancedInterfaceList> processors = NewProcessorList();
    // Also runs when reading or matching raises, so a failed reload leaves no retired cores
    // behind.
    rtl::TScopeExit retiredGone([this] { RetiredCores->Clear(); });
    // Every current core starts out retired; TakeRetiredTwin takes the matched ones back out.
    for (int32_t i = 0; i < Cores->GetCount(); ++i)
        RetiredCores->Add(Cores->Get(i));

    bool changed = false;

    if (!structureFile.empty()) {
        // Example: old cores A and B, with the file describing A and C. A's old object is reused,
        // C is new and sets changed, and B stays retired and sets changed too, so the result is
        // true.
        for (rtl::ComPtr<INexusCore> core : ReadStructureFileCores(structureFile, ProjectPath)) {
            if (rtl::ComPtr<INexusCore> kept = TakeRetiredTwin(core.get()))
                core = kept;
            else
                changed = true;
            cores->Add(core);
        }
    }
    // Leftover cores were not described again, which counts as a change; an empty file after a
    // non-empty one therefore returns true.
    if (RetiredCores->GetCount() > 0)
        changed = true;
    FillProcessors(*cores, *processors);
    // Swapped in only after every earlier step has succeeded.
    Cores = std::move(cores);
    Processors = std::move(processors);
    RetiredCores->Clear();
    return changed;
}

} // namespace gorvik
