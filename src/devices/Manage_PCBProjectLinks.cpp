/*
 * Backs the PCB project link and its schematic component links with the host's workspace,
 * documents and server processes. ReloadComponents reads each "NEXUS_FPGA_DEVICE" line of the
 * project's structure file, writes the project path into it and hands it to a fresh
 * TSchComponentLink, whose LoadFromParameters fills the designator, paths and numbered sub-parts.
 * The component links answer their getters from those strings and find their sub-project link by
 * path among the workspace's project links. They cross-probe by opening the sheet and running the
 * schematic notify process, and re-point their sub-project by walking the sheets of their parts.
 * GetEmbeddedToolsInterface looks up a named server module for its tools.
 */
#include "devices/Manage_PCBProjectLinks.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_VFSAPI.h"
#include "devices/Manage_NexusCores.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <filesystem>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// The host process may answer into the buffer; never smaller than this.
constexpr int32_t kCrossProbeBufferLength = 255;

// Lets an out-parameter start as nil before any work, so a failure inside SafeCall leaves no stale
// pointer behind; a null out-pointer is left alone.
template <class T>
void ClearOut(T** out) {
    if (out)
        *out = nullptr;
}

// The found flag is dropped. Callers that must tell a missing name from an empty value call
// FindParameterValueStr directly, as the part loop in LoadFromParameters does.
std::string ParameterOf(std::string_view text, std::string_view name) {
    std::string value;
    FindParameterValueStr(text, name, value);
    return value;
}

// The open document of the file, opened when it is not; nil without host.
rtl::ComPtr<IServerDocument> GetOrOpenDocument(const std::string& path) {
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return nullptr;
    // The path is converted once and used for the kind lookup, the search among open documents and
    // the open call.
    const std::u16string wide = Utf8ToUtf16(path);
    std::u16string kind;
    // The kind is asked before the search because OpenDocument needs it, and OpenDocument is
    // reached only when no open document has this path.
    rtl::CheckResult(client->GetDocumentKindOfFile(wide, kind));
    rtl::ComPtr<IServerDocument> document;
    rtl::CheckResult(client->GetDocumentByPath(wide, document.put()));
    if (!document)
        rtl::CheckResult(client->OpenDocument(kind, wide, document.put()));
    return document;
}

// Example: base "C:/P/board.pcb" and target "C:/P/fpga/x.prj" give "fpga/x.prj". The work is
// purely lexical, so neither file needs to exist, and generic_string writes forward slashes.
std::string RelativeToFolderOf(const std::string& baseFile, const std::string& target) {
    const std::filesystem::path folder = std::filesystem::path(baseFile).parent_path();
    const std::filesystem::path relative = std::filesystem::path(target).lexically_relative(folder);
    // lexically_relative gives an empty path when no relative form exists, for example between
    // different root names, and the full target is then kept.
    return relative.empty() ? target : relative.generic_string();
}

} // namespace

// ---- TSchComponentLink -------------------------------------------------------------------------------

rtl::ComPtr<TSchComponentLink> TSchComponentLink::Create() {
    return rtl::MakeCounted<TSchComponentLink>();
}

// The getters hand back the loaded UTF-8 fields as UTF-16 and report success without further
// checks.
rtl::HRESULT TSchComponentLink::GetDesignator(std::u16string& designator) {
    designator = Utf8ToUtf16(Designator);
    return rtl::S_OK;
}
rtl::HRESULT TSchComponentLink::GetLibraryReference(std::u16string& reference) {
    reference = Utf8ToUtf16(LibraryReference);
    return rtl::S_OK;
}
rtl::HRESULT TSchComponentLink::GetDocumentPath(std::u16string& path) {
    path = Utf8ToUtf16(DocumentPath);
    return rtl::S_OK;
}
rtl::HRESULT TSchComponentLink::GetSubProjectPath(std::u16string& path) {
    path = Utf8ToUtf16(SubProjectPath);
    return rtl::S_OK;
}
rtl::HRESULT TSchComponentLink::GetDescription(std::u16string& description) {
    description = Utf8ToUtf16(Description);
    return rtl::S_OK;
}
rtl::HRESULT TSchComponentLink::GetProjectPath(std::u16string& path) {
    path = Utf8ToUtf16(ProjectPath);
    return rtl::S_OK;
}

// Searches the workspace's project links in order for the first whose project path equals
// SubProjectPath, ASCII letter case ignored. Without a workspace or a match, the out-pointer stays
// nil.
rtl::HRESULT TSchComponentLink::GetSubProjectLink(IProjectLink** link) {
    ClearOut(link);
    return rtl::SafeCall([&] {
        rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
        if (!workspace)
            return;
        int32_t count = 0;
        rtl::CheckResult(workspace->GetProjectLinkCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IProjectLink> candidate;
            rtl::CheckResult(workspace->GetProjectLink(i, candidate.put()));
            // An empty slot is skipped rather than ending the search.
            if (!candidate)
                continue;
            std::u16string path;
            rtl::CheckResult(candidate->GetProjectPath(path));
            if (SameTextAscii(Utf16ToUtf8(path), SubProjectPath)) {
                *link = candidate.detach();
                return;
            }
        }
    });
}

// Does nothing when the sheet path is empty or the file is gone. Otherwise it shows the sheet,
// opening it first if needed, and notifies the schematic server about the part.
rtl::HRESULT TSchComponentLink::CrossProbe() {
    return rtl::SafeCall([&] {
        if (DocumentPath.empty() || !rtl::FileExists(DocumentPath))
            return;
        rtl::ComPtr<IClient> client = GetClient();
        if (rtl::ComPtr<IServerDocument> document = GetOrOpenDocument(DocumentPath))
            rtl::CheckResult(client->ShowDocument(document.get()));
        CheckParameterTextValue("Id", Designator);
        // Example: designator "U1" gives "Id=U1|Kind=Part", which is 15 characters.
        const std::string text = "Id=" + Designator + "|Kind=Part";
        // The size is kCrossProbeBufferLength unless the text plus its terminator is longer: 15
        // characters give 255, and a 300-character text gives 301.
        const int32_t size = std::max<int32_t>(kCrossProbeBufferLength, static_cast<int32_t>(text.size()) + 1);
        // Zero-filled, so the copied text stays terminated and the remainder is free space after
        // it.
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        std::copy(text.begin(), text.end(), buffer.begin());
        rtl::ComPtr<IServerView> view;
        // Without a host no view is asked for, and a null view goes to the process.
        if (client)
            rtl::CheckResult(client->GetCurrentView(view.put()));
        RunServerProcess("SCH:CrossProbeNotify", buffer.data(), size, view.get());
    });
}

std::string TSchComponentLink::ExpandAgainstProject(const std::string& path) const {
    if (path.empty() || !IsRelativePath(path))
        return path;
    std::string expanded;
    // ProjectPath is the base of the expansion, so it must be set before any relative path is
    // expanded.
    VFSExpandRelativePath(ProjectPath, path, expanded);
    return expanded;
}

bool TSchComponentLink::RepointPart(const TPartRecord& part, const std::string& relative, bool& changed) {
    rtl::ComPtr<IServerDocument> document = GetOrOpenDocument(part.DocumentPath);
    if (!document)
        return false;
    // A sheet without iterator has nothing to re-point; the walk goes on with the next part.
    const TSheetWalk walk = WalkSheetComponents(
        part.DocumentPath, TNonComponentObject::Skip, [&](ISchematicComponent& component) {
            // Each component of the sheet whose unique id matches the part's, ASCII letter case
            // ignored, gets the relative path and marks its document modified. changed is shared
            // with the caller across all parts.
            std::u16string id;
            rtl::CheckResult(component.GetUniqueId(id));
            if (SameTextAscii(Utf16ToUtf8(id), part.UniqueId)) {
                rtl::CheckResult(component.SetSubProjectPath(Utf8ToUtf16(relative)));
                rtl::CheckResult(document->SetModified(rtl::kTrue32));
                changed = true;
            }
            return true;
        });
    // Only NoSheet counts as failure; any other walk result, with or without a match, lets the
    // caller go on.
    return walk != TSheetWalk::NoSheet;
}

// Re-points every part of the component to a new sub-project. A relative path is read against the
// PCB project.
rtl::HRESULT TSchComponentLink::SetSubProjectPath(const std::u16string& path) {
    return rtl::SafeCall([&] {
        const std::string full = ExpandAgainstProject(Utf16ToUtf8(path));
        // The same target as now, ASCII case ignored, means nothing is written.
        if (SameTextAscii(full, SubProjectPath))
            return;
        // Sheets store the path relative to the PCB project's folder; it is worked out once and
        // used for all parts.
        const std::string relative = RelativeToFolderOf(ProjectPath, full);
        bool changed = false;
        for (const auto& part : Parts) {
            // Parts whose sheet path is empty or missing on disk are passed over.
            if (part->DocumentPath.empty() || !rtl::FileExists(part->DocumentPath))
                continue;
            // A part whose walk finds no sheet ends the operation at once. Parts already changed
            // stay changed, and no refresh follows.
            if (!RepointPart(*part, relative, changed))
                return;
        }
        // The project is refreshed only when at least one component took the new path, and only
        // when it is open.
        if (!changed)
            return;
        if (rtl::ComPtr<IProject> project = FindOpenProject(ProjectPath)) {
            rtl::BOOL32 refreshed = rtl::kFalse32;
            rtl::CheckResult(project->Refresh(refreshed));
        }
    });
}

// A null parameter text reads as empty, which leaves every field empty and no parts.
void TSchComponentLink::LoadFromParameters(const char* parameters) {
    const std::string_view text = parameters ? std::string_view(parameters) : std::string_view();
    Designator = ParameterOf(text, "BaseComponentDesignator");
    LibraryReference = ParameterOf(text, "LibraryReference");
    DocumentPath = ParameterOf(text, "DocumentPath");
    // ProjectPath is read before SubProjectPath because ExpandAgainstProject resolves against it.
    ProjectPath = ParameterOf(text, "ProjectPath");
    Description = ParameterOf(text, "Description");
    SubProjectPath = ExpandAgainstProject(ParameterOf(text, "SubProjectPath"));
    // Parts are rebuilt from scratch on each load.
    Parts.clear();
    // Numbered from 1 up to the first missing SubPartUniqueId<n>. With ids 1, 2 and 4 present,
    // only two parts are made.
    for (int n = 1;; ++n) {
        std::string uniqueId;
        if (!FindParameterValueStr(text, "SubPartUniqueId" + rtl::IntToStr(n), uniqueId))
            break;
        auto part = std::make_unique<TPartRecord>();
        part->UniqueId = uniqueId;
        // A part without a SubPartDocPath<n> gets an empty sheet path, which SetSubProjectPath
        // skips.
        part->DocumentPath = ParameterOf(text, "SubPartDocPath" + rtl::IntToStr(n));
        Parts.push_back(std::move(part));
    }
}

// ---- TPCBProjectLink ---------------------------------------------------------------------------------

rtl::ComPtr<TPCBProjectLink> TPCBProjectLink::Create(std::string projectPath) {
    return rtl::MakeCounted<TPCBProjectLink>(std::move(projectPath));
}

rtl::ComPtr<IPCBProjectLink> CreatePCBProjectLink(const std::string& projectPath) {
    return rtl::ComPtr<IPCBProjectLink>(TPCBProjectLink::Create(projectPath));
}

rtl::HRESULT TPCBProjectLink::GetProject(IProject** project) {
    ClearOut(project);
    // FindOpenProject is asked on each call, so a project closed in the host gives nil here
    // without a reload.
    return rtl::SafeCall([&] { *project = FindOpenProject(ProjectPath).detach(); });
}

// This is the path the open project reports, not the stored one, and it is empty when the project
// is not open.
rtl::HRESULT TPCBProjectLink::GetProjectPath(std::u16string& path) {
    path.clear();
    return rtl::SafeCall([&] {
        if (rtl::ComPtr<IProject> project = FindOpenProject(ProjectPath))
            rtl::CheckResult(project->GetFullPath(path));
    });
}

// The kind comes from the host's file-kind lookup on the stored path, whether or not the project
// is open; it is empty without a host.
rtl::HRESULT TPCBProjectLink::GetProjectKind(std::u16string& kind) {
    kind.clear();
    return rtl::SafeCall([&] {
        if (rtl::ComPtr<IClient> client = GetClient())
            rtl::CheckResult(client->GetDocumentKindOfFile(Utf8ToUtf16(ProjectPath), kind));
    });
}

rtl::HRESULT TPCBProjectLink::GetComponentCount(int32_t& count) {
    count = static_cast<int32_t>(Components.size());
    return rtl::S_OK;
}

rtl::HRESULT TPCBProjectLink::GetComponent(int32_t index, ISchComponentLink** component) {
    ClearOut(component);
    return rtl::SafeCall([&] {
        // An index outside 0..count-1 raises a list error inside SafeCall, with the out-pointer
        // already nil. Otherwise the ComPtr adds a reference that detach passes to the caller.
        if (index < 0 || index >= static_cast<int32_t>(Components.size()))
            throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
        *component = rtl::ComPtr<ISchComponentLink>(Components[static_cast<size_t>(index)]).detach();
    });
}

// True when any component's sub-project link is the very same object as link. Comparison is by
// pointer, so a different link object to the same path does not count, and a null link gives
// false.
rtl::HRESULT TPCBProjectLink::UsesProjectLink(IProjectLink* link, rtl::BOOL32& uses) {
    uses = rtl::kFalse32;
    return rtl::SafeCall([&] {
        for (const auto& component : Components) {
            rtl::ComPtr<IProjectLink> subProject;
            rtl::CheckResult(component->GetSubProjectLink(subProject.put()));
            if (subProject && link && subProject.get() == link) {
                uses = rtl::kTrue32;
                return;
            }
        }
    });
}

rtl::HRESULT TPCBProjectLink::ShowOptions() {
    return rtl::SafeCall([&] { ShowProjectOptions(ProjectPath); });
}

void TPCBProjectLink::SetProjectPath(const std::u16string& path) { ProjectPath = Utf16ToUtf8(path); }

// The old links go first, so a closed project or a missing structure file leaves the link with no
// components.
void TPCBProjectLink::ReloadComponents() {
    Components.clear();
    if (!FindOpenProject(ProjectPath))
        return;
    const std::string structureFile = StructureFileName(ProjectPath);
    if (!rtl::FileExists(structureFile))
        return;
    rtl::TStringList lines;
    lines.LoadFromFile(structureFile);
    for (int32_t i = 0; i < lines.GetCount(); ++i) {
        std::string line = lines.Get(i);
        std::string record;
        // Only records named NEXUS_FPGA_DEVICE, letter case ignored, become components; all other
        // records are skipped.
        if (!FindParameterValueStr(line, "Record", record) || !SameTextAscii(record, "NEXUS_FPGA_DEVICE"))
            continue;
        // The project path is written into the line before loading because the component resolves
        // its SubProjectPath against it.
        SetCoreParameterValue(line, "ProjectPath", ProjectPath);
        rtl::ComPtr<TSchComponentLink> component = TSchComponentLink::Create();
        component->LoadFromParameters(line.c_str());
        Components.push_back(rtl::ComPtr<ISchComponentLink>(component));
    }
}

// ---- Embedded tools ----------------------------------------------------------------------------------

void GetEmbeddedToolsInterface(rtl::ComPtr<rtl::IInterface>& tools) {
    // Cleared first, so each early return leaves tools nil.
    tools.reset();
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    rtl::ComPtr<IServerModule> server;
    rtl::CheckResult(client->GetServerModuleByName(u"KribOstremal", server.put()));
    rtl::ComPtr<IEmbeddedToolsProvider> provider;
    // A server that does not offer the provider interface counts the same as no server.
    if (!server || !rtl::Supports<IEmbeddedToolsProvider>(server.get(), provider))
        return;
    rtl::CheckResult(provider->GetEmbeddedTools(tools.put()));
}

} // namespace gorvik
