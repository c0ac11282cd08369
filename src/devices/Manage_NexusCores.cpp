/*
 * Implements the base Nexus core: it loads and saves the core's parameter text through field
 * tables, finds its projects and files, tells whether a core of a later compile is the same one,
 * and downloads a program into a device. A kind adds its own table through SetKindFields; loading,
 * saving, announcing, answering, generating and comparing walk the base table first and then that
 * one. The interface methods run a Do... body inside rtl::SafeCall or TextResult and return its
 * result. The program path and program state are caches, cleared together by loading and by
 * ResetState. CreateNexusCore picks the concrete kind from the text before loading it.
 */
#include "devices/Manage_NexusCores.h"

#include "devices/Manage_NexusCores_Fields.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_VFSAPI.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "devices/RTL/Rt_NameTables.h"
#include "devices/RTL/Rt_ProgramFiles.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace gorvik {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// Loaded as the file name of a document of the core's project, saved as that document's full path.
constexpr const char* kDocumentNameParameter = "DocumentName";
// Each child core name is saved as this and its position; any such name with a value loads one.
constexpr const char* kChildCorePrefix = "ChildCore";

// The prefix is compared ignoring ASCII case, so "childcore3" counts and so does "ChildCore"
// alone, while "Child" is too short.
bool IsChildCoreParameter(std::string_view name) {
    const size_t length = std::string_view(kChildCorePrefix).size();
    return name.size() >= length && SameTextAscii(name.substr(0, length), kChildCorePrefix);
}

// One item of a core's identity, read through the interface, so that a kind's own answer counts
// on both sides.
using TIdentityItem = std::string (*)(INexusCore_Internal& core);

// Each getter becomes a function of the same shape, so kIdentity can list texts and numbers alike
// and DoIsSameAs compares them as strings.
template <rtl::HRESULT (INexusCore::*Get)(std::u16string&)> std::string IdentityText(INexusCore_Internal& core) {
    std::u16string value;
    rtl::CheckResult((core.*Get)(value));
    return Utf16ToUtf8(value);
}

template <class T, rtl::HRESULT (INexusCore::*Get)(T&)> std::string IdentityNumber(INexusCore_Internal& core) {
    T value{};
    rtl::CheckResult((core.*Get)(value));
    return rtl::IntToStr(value);
}

// Not part of INexusCore, so it is read through INexusCore_Internal directly.
std::string IdentitySubProjectPath(INexusCore_Internal& core) { return core.GetSubProjectPath(); }

// What makes a core of a later compile the same core, in the order it is compared; the child core
// names follow, and then the fields the kind compares.
constexpr TIdentityItem kIdentity[] = {
    IdentitySubProjectPath,
    IdentityText<&INexusCore::GetAspComponentDesignator>,
    IdentityText<&INexusCore::GetProjectPath>,
    IdentityNumber<uint8_t, &INexusCore::GetKind>,
    IdentityText<&INexusCore::GetComponentDesignator>,
    IdentityText<&INexusCore::GetLibraryReference>,
    IdentityText<&INexusCore::GetDocumentPath>,
    IdentityText<&INexusCore::GetProgramFileName>,
    IdentityNumber<int32_t, &INexusCore::GetJTagIndex>,
};

// The parameter text the other core saves, parsed.
void ParseSavedParameters(INexusCore* other, TParameterList& list) {
    // The other core's own saved text, so the kind fields are compared against what it would
    // write, not against its members.
    std::u16string text;
    rtl::CheckResult(other->SaveToParameters(text));
    list.SetText(Utf16ToUtf8(text));
}

constexpr int32_t kCrossProbeBufferLength = 255;

template <class T>
void ClearOut(T** out) {
    // Clears the caller's out pointer before any work, so a failing call hands back nil rather
    // than an old value.
    if (out)
        *out = nullptr;
}

// Wraps the body of an operation that hands back a text.
template <class F>
rtl::HRESULT TextResult(std::u16string& out, F&& body) {
    // Cleared before and again on any result other than S_OK, so a caller never sees part of a
    // text.
    out.clear();
    const rtl::HRESULT hr = rtl::SafeCall([&] { out = Utf8ToUtf16(body()); });
    if (hr != rtl::S_OK)
        out.clear();
    return hr;
}

// Copies a text, zero-terminated, into a caller's buffer of bufferSize characters.
void CopyToBuffer(const std::string& text, char* buffer, int32_t bufferSize, const char* what) {
    if (!buffer || bufferSize <= 0)
        throw rtl::Exception(std::string("No buffer for the ") + what);
    buffer[0] = '\0';
    // The terminator needs one more cell: a 10-character text needs bufferSize of at least 11, and
    // a smaller buffer is left holding an empty string.
    if (text.size() + 1 > static_cast<size_t>(bufferSize))
        throw rtl::Exception(std::string("The ") + what + " (" + rtl::IntToStr(static_cast<int64_t>(text.size())) +
                             " characters) does not fit a buffer of " + rtl::IntToStr(bufferSize) + " characters");
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = '\0';
}

// A file whose date and time are strictly later than the other's.
bool IsFileNewer(const std::string& fileName, const std::string& than) {
    rtl::TDateTime a = 0, b = 0;
    // When either file's age cannot be read, the file does not count as newer.
    if (!rtl::FileAge(fileName, a) || !rtl::FileAge(than, b))
        return false;
    return a > b;
}

// The relative path from the folder of the base file to the target; the target when none can be
// made (another root).
std::string RelativePathFrom(const std::string& baseFile, const std::string& target) {
    // Example: base "C:/work/top.prj" and target "C:/work/soft/app.prj" give "soft/app.prj"; a
    // target on another drive gives an empty relative path, so the target itself is returned.
    const std::filesystem::path folder = std::filesystem::path(baseFile).parent_path();
    const std::filesystem::path relative = std::filesystem::path(target).lexically_relative(folder);
    return relative.empty() ? target : relative.generic_string();
}

} // namespace

void CheckParameterTextValue(std::string_view name, std::string_view value) {
    // "|" separates the parameters of a text, so a value holding it would split into a further
    // parameter when read back.
    if (value.find('|') != std::string_view::npos)
        throw rtl::Exception("The value of \"" + std::string(name) + "\" cannot be written into a parameter text: \"" +
                             std::string(value) + "\" holds the separator \"|\"");
}

void SetCoreParameterValue(std::string& text, std::string_view name, std::string_view value) {
    // Checked before the text is touched, so a rejected value leaves the text unchanged.
    CheckParameterTextValue(name, value);
    SetParameterValue(text, name, value);
}

// ---- Creation and life -----------------------------------------------------------------------------

TNexusCore::TNexusCore() {
    // Fields start at their table defaults. The child names are then kept sorted, ignoring case,
    // with duplicates dropped, so adding "u1" after "U1" keeps one name and the order is
    // alphabetical, not that of the text.
    ResetCoreFields(FieldTable(), *this);
    FChildCoreNames.SetCaseSensitive(false);
    FChildCoreNames.SetDuplicates(rtl::TDuplicates::dupIgnore);
    FChildCoreNames.SetSorted(true);
    rtl::ComPtr<IWorkspace> workspace;
    rtl::CheckResult(GetWorkspaceInterface(workspace.put()));
    // The workspace text is read once, at construction; GetWorkspaceText answers this copy.
    if (workspace) {
        std::u16string text;
        rtl::CheckResult(workspace->GetWorkspaceText(text));
        FWorkspaceText = Utf16ToUtf8(text);
    }
}

rtl::ComPtr<TNexusCore> TNexusCore::Create() { return rtl::MakeCounted<TNexusCore>(); }

// One static table shared by every core; a kind's extra fields come from the table held in
// FKindFields.
const TCoreFieldTable& TNexusCore::FieldTable() {
    using C = TNexusCore;
    // In the order they are saved. The base announces none and answers only the download address;
    // its identity is compared through the interface.
    static constexpr TCoreField kFields[] = {
        CoreNumberField("NEXUS_JTAG_INDEX", &C::FJTagIndex).DefaultTo("-1"),
        CoreTextField("ProjectPath", &C::FProjectPath),
        CoreTextField("SubProjectPath", &C::FSubProjectPath).DontSave(),
        CoreTextField("ComponentDesignator", &C::FComponentDesignator),
        CoreTextField("ComponentUniqueID", &C::FComponentUniqueId),
        CoreTextField("AspComponentDesignator", &C::FAspComponentDesignator),
        CoreTextField("BaseComponentDesignator", &C::FBaseComponentDesignator),
        CoreTextField("LibraryReference", &C::FLibraryReference),
        CoreTextField("Description", &C::FDescription),
        CoreTextField(kDocumentNameParameter, &C::FDocumentPath).LoadByCore(),
        CoreAddressField("ProgramDownloadAddress", &C::FProgramDownloadAddress).Answer(),
    };
    static constexpr TCoreFieldTable kTable{kFields};
    return kTable;
}

// The kind's fields are reset to their defaults here; DoLoadFromParameters and the other walks use
// them only once FKindFields is set, so a kind sets it before loading.
void TNexusCore::SetKindFields(const TCoreFieldTable& table) {
    FKindFields = &table;
    ResetCoreFields(table, *this);
}

void CreateNexusCore(const char* parameters, rtl::ComPtr<INexusCore>& core) {
    core = nullptr;
    rtl::ComPtr<TNexusCore> made;
    std::string memoryType;
    // A text with a memory type makes a core only for the four block types; any other type returns
    // with core nil and no error.
    if (FindParameterValue(parameters, "Memory_Type", memoryType)) {
        if (SameTextAscii(memoryType, "RAM_DualPortBlock") || SameTextAscii(memoryType, "ROM_DualPortBlock"))
            made = TNexusCore_DualPortMemory::Create();
        else if (SameTextAscii(memoryType, "RAM_SinglePortBlock") || SameTextAscii(memoryType, "ROM_SinglePortBlock"))
            made = TNexusCore_SinglePortMemory::Create();
        else
            return;
    } else {
        std::string coreName, configurator;
        FindParameterValue(parameters, "Nexus_Core", coreName);
        FindParameterValue(parameters, "ConfiguratorName", configurator);
        // The clock-manager kind is tested before the "Processor_" substring, and the two
        // instrument kinds also need their configurator name; everything else becomes the base
        // core.
        const uint8_t kind = GetCoreKindFromName(coreName);
        if (kind == eCoreKind_ClockManager)
            made = TNexusCore_ClockManager::Create();
        else if (coreName.find("Processor_") != std::string::npos)
            made = TNexusCore_Processor::Create();
        else if (kind == eCoreKind_Instrument && SameTextAscii(configurator, "LogicAnalyser"))
            made = TNexusCore_LogicAnalyser::Create();
        else if (kind == eCoreKind_Instrument && SameTextAscii(configurator, "Custom_Instrument"))
            made = TNexusCore_CustomInstrument::Create();
        else
            made = TNexusCore::Create();
    }
    // The core is handed out only after its load result has passed CheckResult, so on a failed
    // load the caller's core stays nil.
    rtl::CheckResult(made->LoadFromParameters(parameters));
    core = made;
}

void CreateInstrumentCore(const std::string& libraryReference, rtl::ComPtr<INexusCore>& core) {
    // Checked before the text is built, since a "|" in the reference would add a parameter to the
    // text.
    CheckParameterTextValue("LibraryReference", libraryReference);
    const std::string text = "NEXUS_CORE=" + std::string(kCoreKindNames.Text(eCoreKind_Instrument)) +
                             "|LibraryReference=" + libraryReference;
    CreateNexusCore(text.c_str(), core);
}

// ---- Projects and paths ------------------------------------------------------------------------------

rtl::ComPtr<IProject> TNexusCore::OpenProjectByPath(const std::string& path, bool open) const {
    // An empty or missing path gives nil without asking the workspace.
    if (path.empty() || !rtl::FileExists(path))
        return nullptr;
    rtl::ComPtr<IWorkspace> workspace = GetWorkspaceInterface();
    if (!workspace)
        return nullptr;
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(workspace->GetProjectByPath(Utf8ToUtf16(path), project.put()));
    // A project the workspace already has, or any lookup where opening was not asked for, is
    // returned as found; otherwise the file is opened as a document through the client and the
    // workspace is asked again.
    if (project || !open || !FileExistsWithFolder(path))
        return project;
    if (rtl::ComPtr<IClient> client = GetClient()) {
        std::u16string kind;
        rtl::CheckResult(client->GetDocumentKindOfFile(Utf8ToUtf16(path), kind));
        rtl::ComPtr<IServerDocument> ignored;
        rtl::CheckResult(client->OpenDocument(kind, Utf8ToUtf16(path), ignored.put()));
    }
    rtl::CheckResult(workspace->GetProjectByPath(Utf8ToUtf16(path), project.put()));
    return project;
}

// The sub-project path counts only when the client reports its kind as "EMBEDDEDPROJECT" (ASCII
// case ignored); otherwise the answer is empty.
std::string TNexusCore::GetEmbeddedProjectPathText() const {
    if (FSubProjectPath.empty())
        return {};
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return {};
    std::u16string kind;
    rtl::CheckResult(client->GetDocumentKindOfFile(Utf8ToUtf16(FSubProjectPath), kind));
    return SameTextAscii(Utf16ToUtf8(kind), "EMBEDDEDPROJECT") ? FSubProjectPath : std::string();
}

void TNexusCore::ResolveRelativeToProject(const std::string& relativePath, std::string& result) const {
    // Drive-qualified, UNC and absolute paths leave result untouched, as does a failed lookup, so
    // the caller's result keeps what it held.
    if (relativePath.find(':') != std::string::npos || relativePath.starts_with("\\\\") ||
        !IsRelativePath(relativePath))
        return;
    rtl::ComPtr<IProject> project = GetProjectInternal();
    if (!project)
        return;
    std::u16string fullPath;
    rtl::CheckResult(project->GetFullPath(fullPath));
    const std::string projectFile = Utf16ToUtf8(fullPath);
    if (!FileExistsWithFolder(projectFile))
        return;
    std::string candidate;
    VFSExpandRelativePath(projectFile, relativePath, candidate);
    if (FileExistsWithFolder(candidate))
        result = candidate;
}

// A relative path that cannot be found from the project empties FSubProjectPath, since resolved
// starts empty; an absolute path is kept as given.
void TNexusCore::AssignSubProjectPath(const std::string& path) {
    FSubProjectPath = path;
    if (path.empty() || !IsRelativePath(path))
        return;
    std::string resolved;
    ResolveRelativeToProject(path, resolved);
    FSubProjectPath = resolved;
}

rtl::ComPtr<IProject> TNexusCore::FindEmbeddedProject() { return OpenProjectByPath(GetEmbeddedProjectPathText(), false); }

rtl::ComPtr<IProject> TNexusCore::FindSubProject() { return OpenProjectByPath(FSubProjectPath, false); }

std::string TNexusCore::ResolveFilePathText(const std::string& name) {
    // Existing or absolute names come back unchanged. Otherwise each project is tried against its
    // own file path and then its first output folder, and the name itself is returned when none of
    // the four candidates exists.
    if (rtl::FileExists(name) || !IsRelativePath(name))
        return name;
    // The sub-project first (only when open), then the core's project (opened when needed).
    for (const rtl::ComPtr<IProject>& project : {FindSubProject(), GetProjectInternal()}) {
        if (!project)
            continue;
        std::u16string fullPath, outputFolder;
        rtl::CheckResult(project->GetFullPath(fullPath));
        std::string candidate;
        VFSExpandRelativePath(Utf16ToUtf8(fullPath), name, candidate);
        if (rtl::FileExists(candidate))
            return candidate;
        rtl::CheckResult(project->GetOutputFolder(0, outputFolder));
        VFSExpandRelativePath(Utf16ToUtf8(outputFolder), name, candidate);
        if (rtl::FileExists(candidate))
            return candidate;
    }
    return name;
}

// Out of date when any existing source document of the embedded project is strictly newer than the
// program file; without an embedded project or its document list the answer is false.
bool TNexusCore::EmbeddedSourcesNewerThan(const std::string& programFile) {
    rtl::ComPtr<IProject> embedded = FindEmbeddedProject();
    if (!embedded)
        return false;
    rtl::TStringList kinds;
    kinds.SetCommaText(kProgramSourceKinds);
    std::unique_ptr<rtl::TStringList> sources = GetProjectDocumentsOfKinds(kinds, embedded.get());
    if (!sources)
        return false;
    for (int i = 0; i < sources->GetCount(); ++i) {
        const std::string source = sources->Get(i);
        if (rtl::FileExists(source) && IsFileNewer(source, programFile))
            return true;
    }
    return false;
}

// ---- Virtual bodies of the base ----------------------------------------------------------------------

std::string TNexusCore::DoGetLibraryReference() { return FLibraryReference; }

std::string TNexusCore::DoGetProgramFileName() { return FProgramFileName; }

// An empty cache means not yet resolved; ResolveFilePathText returns the name when it finds no
// file, so a non-empty name never leaves the cache empty.
std::string TNexusCore::DoGetProgramFilePath() {
    if (FProgramFileName.empty())
        return {};
    if (FProgramFilePathCache.empty())
        FProgramFilePathCache = ResolveFilePathText(FProgramFileName);
    return FProgramFilePathCache;
}

// Computed once until reset. Without a program path the state stays cpsNotComputed; a path to no
// file gives cpsFileMissing.
TCoreProgramState TNexusCore::DoGetProgramState() {
    if (FProgramState != cpsNotComputed)
        return FProgramState;
    const std::string path = DoGetProgramFilePath();
    if (path.empty())
        return FProgramState;
    FProgramState = cpsFileMissing;
    if (rtl::FileExists(path))
        FProgramState = EmbeddedSourcesNewerThan(path) ? cpsOutOfDate : cpsUpToDate;
    return FProgramState;
}

void TNexusCore::DoResetState() {
    FProgramFilePathCache.clear();
    FProgramState = cpsNotComputed;
}

// The first document whose file name matches (ASCII case ignored) sets FDocumentPath; with no
// match the path is left unchanged.
void TNexusCore::FindDocumentPath(IProject* project, const std::string& documentName) {
    int32_t count = 0;
    rtl::CheckResult(project->GetDocumentCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProjectDocument> document;
        rtl::CheckResult(project->GetDocument(i, document.put()));
        std::u16string fileName;
        rtl::CheckResult(document->GetFileName(fileName));
        if (!SameTextAscii(Utf16ToUtf8(fileName), documentName))
            continue;
        std::u16string fullPath;
        rtl::CheckResult(document->GetFullPath(fullPath));
        FDocumentPath = Utf16ToUtf8(fullPath);
        return;
    }
}

void TNexusCore::DoLoadFromParameters(std::string_view parameters) {
    // Child names are cleared first, so a reload never keeps children of the text before.
    FChildCoreNames.Clear();
    TParameterList list;
    list.SetText(parameters);
    LoadCoreFields(FieldTable(), *this, list);
    const TParameter* documentName = nullptr;
    std::vector<std::string_view> childNames;
    // A later DocumentName parameter overrides an earlier one, and child core parameters with
    // empty values add nothing.
    for (int i = 0; i < list.Count(); ++i) {
        const TParameter& p = *list.Items(i);
        if (SameParameterName(p.Name, kDocumentNameParameter))
            documentName = &p;
        else if (IsChildCoreParameter(p.Name) && !p.Value.empty())
            childNames.push_back(p.Value);
    }
    // Added in the list's own order, each then lands at its end: a core with many child cores
    // loads in n log n, not in the square of n. Of names equal but for case the first stays.
    std::stable_sort(childNames.begin(), childNames.end(),
                     [](std::string_view a, std::string_view b) { return rtl::AnsiCompareText(a, b) < 0; });
    for (const std::string_view name : childNames)
        FChildCoreNames.Add(name);
    // An empty text keeps the kind from before.
    if (list.Count() > 0)
        FKind = GetCoreKind(parameters);
    // The project is opened here when needed, also for a text without a document name.
    if (rtl::ComPtr<IProject> project = GetProjectInternal(); project && documentName)
        FindDocumentPath(project.get(), documentName->Value);
    // Cleared because the program name and paths may have changed with the new text.
    FProgramFilePathCache.clear();
    FProgramState = cpsNotComputed;
    // The stored sub-project path is resolved against the core's project, which the line above has
    // located.
    AssignSubProjectPath(FSubProjectPath);
    // A library reference containing "PPC405" has its download address divided by 4 after loading:
    // 0x1000 becomes 0x400.
    if (FLibraryReference.find("PPC405") != std::string::npos)
        FProgramDownloadAddress /= 4;
    // The kind's fields are loaded last, after the base fields and the adjustments above.
    if (FKindFields)
        LoadCoreFields(*FKindFields, *this, list);
}

std::string TNexusCore::DoSaveToParameters() {
    std::string text;
    SaveCoreFields(FieldTable(), *this, text);
    // Appended as setting each would (no field of the table has their names), without parsing the
    // growing text again for every child.
    for (int i = 0; i < FChildCoreNames.GetCount(); ++i) {
        // Names are renumbered from 0 in sorted order, so "ChildCore7=U3" alone saves back as
        // "ChildCore0=U3"; a name that trims to empty is written as a single space.
        const std::string name = kChildCorePrefix + rtl::IntToStr(i);
        const std::string value = rtl::Trim(FChildCoreNames.Get(i));
        CheckParameterTextValue(name, value);
        text += (text.empty() ? "" : "|") + name + "=" + (value.empty() ? std::string(" ") : value);
    }
    if (FKindFields)
        SaveCoreFields(*FKindFields, *this, text);
    return text;
}

// Identity items are compared first and stop at the first difference; child names must match in
// count, order and exact case; kind fields are compared only when this core has a kind table.
bool TNexusCore::DoIsSameAs(INexusCore* other) {
    rtl::ComPtr<INexusCore_Internal> internal;
    if (!other || !rtl::Supports<INexusCore_Internal>(other, internal))
        return false;
    for (const TIdentityItem item : kIdentity) {
        const std::string others = item(*internal);
        if (others != item(*this))
            return false;
    }
    int32_t count = 0;
    rtl::CheckResult(other->GetChildCoreCount(count));
    if (count != FChildCoreNames.GetCount())
        return false;
    for (int32_t i = 0; i < count; ++i) {
        std::u16string name;
        rtl::CheckResult(other->GetChildCoreName(i, name));
        if (Utf16ToUtf8(name) != FChildCoreNames.Get(i))
            return false;
    }
    if (!FKindFields)
        return true;
    TParameterList others;
    ParseSavedParameters(other, others);
    return SameCoreFields(*FKindFields, *this, others);
}

bool TNexusCore::DoHasParameter(std::string_view name) {
    // A name counts when either the base table or the kind's table announces it.
    return AnnouncesCoreField(FieldTable(), name) || (FKindFields && AnnouncesCoreField(*FKindFields, name));
}

std::string TNexusCore::DoGetParameterValue(std::string_view name) {
    // The base answers first; the kind is asked only when that answer is empty.
    std::string value = AnswerCoreField(FieldTable(), *this, name);
    // A kind answers only where the base has no answer.
    if (value.empty() && FKindFields)
        value = AnswerCoreField(*FKindFields, *this, name);
    return value;
}

std::string TNexusCore::DoGetGeneratorParameters() {
    std::string text;
    GenerateCoreFields(FieldTable(), *this, text);
    if (FKindFields)
        GenerateCoreFields(*FKindFields, *this, text);
    return text;
}

// A nil target does nothing. The hourglass cursor is undone by cursorBack on every exit, also when
// a step below raises.
void TNexusCore::DoDownloadProgram(INexusDevice* target) {
    if (!target)
        return;
    BeginHostCursor(crHourGlass);
    rtl::TScopeExit cursorBack([] { EndHostCursor(); });

    rtl::ComPtr<IMemoryAccess> memory;
    rtl::CheckResult(target->GetMemoryAccess(memory.put()));
    if (!memory)
        return;
    // The halt state is read before the reset so the processor is resumed afterwards only if it
    // was running; reset is asked only when not paused.
    rtl::BOOL32 paused = 0, inReset = 0;
    rtl::CheckResult(target->IsProcessorPaused(paused));
    if (!paused)
        rtl::CheckResult(target->IsProcessorInReset(inReset));
    const bool halted = paused != 0 || inReset != 0;
    rtl::CheckResult(target->ResetProcessor());

    const std::string path = UnquoteText(DoGetProgramFilePath());
    // A program that cannot be written leaves the processor held, and the caller is told.
    if (path.empty())
        throw rtl::Exception("The core " + FComponentDesignator + " names no program file");
    if (!rtl::FileExists(path))
        throw rtl::Exception("The program file \"" + path + "\" does not exist");
    // The image has at least kClearedProgramImageCells cells, all zero before ClearProgramImage
    // and the loader fill it.
    std::vector<uint32_t> image(static_cast<size_t>(std::max(GetProgramFileSize(path), kClearedProgramImageCells)), 0);
    ClearProgramImage(image);
    int32_t size = 0, errors = 0;
    if (!LoadProgramFile(path, image, size, errors, false))
        throw rtl::Exception("The program file \"" + path + "\" could not be loaded");
    // Writes the size the loader reported, starting at FProgramDownloadAddress.
    rtl::CheckResult(memory->WriteMemory(image.data(), static_cast<uint64_t>(FProgramDownloadAddress), size));
    if (!halted)
        rtl::CheckResult(target->ContinueProcessor());
}

// ---- Child cores, cross-probing and the sub-project ------------------------------------------------------

rtl::ComPtr<INexusCore> TNexusCore::ChildCore(int32_t index) const {
    // An index outside the names raises EListError; without a NexusWorkspace the answer is nil.
    if (index < 0 || index >= FChildCoreNames.GetCount())
        throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
    rtl::ComPtr<IProject> project = GetProjectInternal();
    const std::string name = FChildCoreNames.Get(index);
    if (!NexusWorkspace)
        return nullptr;
    rtl::ComPtr<INexusCore> core;
    // The child is looked up by name within the core's own project.
    rtl::CheckResult(NexusWorkspace->FindProjectCore(Utf8ToUtf16(name), project.get(), core.put()));
    return core;
}

// An already open document is reused; otherwise the file is opened in the kind the client reports
// for it.
rtl::ComPtr<IServerDocument> TNexusCore::OpenSchematicDocument() const {
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return nullptr;
    const std::u16string path = Utf8ToUtf16(FDocumentPath);
    std::u16string kind;
    rtl::CheckResult(client->GetDocumentKindOfFile(path, kind));
    rtl::ComPtr<IServerDocument> document;
    rtl::CheckResult(client->GetDocumentByPath(path, document.put()));
    if (!document)
        rtl::CheckResult(client->OpenDocument(kind, path, document.put()));
    return document;
}

bool TNexusCore::SetComponentSubProjectPath(IServerDocument* document, const std::string& stored) const {
    // The walk ends at the first object that is not a component.
    bool found = false;
    // The callback returns true to go on and false to stop; a component whose unique id matches
    // (ASCII case ignored) gets the path and marks the document modified.
    WalkSheetComponents(FDocumentPath, TNonComponentObject::EndWalk, [&](ISchematicComponent& component) {
        std::u16string id;
        rtl::CheckResult(component.GetUniqueId(id));
        if (!SameTextAscii(Utf16ToUtf8(id), FComponentUniqueId))
            return true;
        rtl::CheckResult(component.SetSubProjectPath(Utf8ToUtf16(stored)));
        rtl::CheckResult(document->SetModified(rtl::kTrue32));
        found = true;
        return false;
    });
    return found;
}

// ---- INexusCore ---------------------------------------------------------------------------------------

rtl::HRESULT TNexusCore::GetEmbeddedProject(IProject** project) {
    // detach hands the reference over to the caller.
    ClearOut(project);
    return rtl::SafeCall([&] { *project = GetEmbeddedProjectInternal().detach(); });
}

rtl::HRESULT TNexusCore::GetProject(IProject** project) {
    ClearOut(project);
    return rtl::SafeCall([&] { *project = GetProjectInternal().detach(); });
}

rtl::HRESULT TNexusCore::DownloadProgram(INexusDevice* target) {
    return rtl::SafeCall([&] { DoDownloadProgram(target); });
}

rtl::HRESULT TNexusCore::GetWorkspace(INexusWorkspace** workspace) {
    ClearOut(workspace);
    return rtl::SafeCall([&] { *workspace = rtl::ComPtr<INexusWorkspace>(NexusWorkspace).detach(); });
}

rtl::HRESULT TNexusCore::GetEmbeddedProjectPath(std::u16string& path) {
    return TextResult(path, [&] { return GetEmbeddedProjectPathText(); });
}

rtl::HRESULT TNexusCore::GetProjectPath(std::u16string& path) {
    return TextResult(path, [&] { return FProjectPath; });
}

rtl::HRESULT TNexusCore::GetKind(uint8_t& kind) {
    kind = FKind;
    return rtl::S_OK;
}

rtl::HRESULT TNexusCore::GetComponentDesignator(std::u16string& designator) {
    return TextResult(designator, [&] { return FComponentDesignator; });
}

rtl::HRESULT TNexusCore::GetBaseComponentDesignator(std::u16string& designator) {
    return TextResult(designator, [&] { return FBaseComponentDesignator; });
}

rtl::HRESULT TNexusCore::GetAspComponentDesignator(std::u16string& designator) {
    return TextResult(designator, [&] { return FAspComponentDesignator; });
}

rtl::HRESULT TNexusCore::GetLibraryReference(std::u16string& reference) {
    return TextResult(reference, [&] { return DoGetLibraryReference(); });
}

rtl::HRESULT TNexusCore::GetDocumentPath(std::u16string& path) {
    return TextResult(path, [&] { return FDocumentPath; });
}

rtl::HRESULT TNexusCore::GetProgramFileName(std::u16string& fileName) {
    return TextResult(fileName, [&] { return DoGetProgramFileName(); });
}

rtl::HRESULT TNexusCore::GetJTagIndex(int32_t& index) {
    index = FJTagIndex;
    return rtl::S_OK;
}

rtl::HRESULT TNexusCore::GetProgramFilePath(std::u16string& path) {
    return TextResult(path, [&] { return DoGetProgramFilePath(); });
}

rtl::HRESULT TNexusCore::GetProgramState(int32_t& state) {
    // Preset, so a failing body still reports cpsNotComputed.
    state = cpsNotComputed;
    return rtl::SafeCall([&] { state = DoGetProgramState(); });
}

rtl::HRESULT TNexusCore::GetWorkspaceText(std::u16string& text) {
    return TextResult(text, [&] { return FWorkspaceText; });
}

rtl::HRESULT TNexusCore::GetDescription(std::u16string& description) {
    return TextResult(description, [&] { return FDescription; });
}

rtl::HRESULT TNexusCore::IsSameAs(INexusCore* other, rtl::BOOL32& same) {
    // Preset, so a failing comparison reports not the same.
    same = rtl::kFalse32;
    return rtl::SafeCall([&] { same = rtl::ToBool32(DoIsSameAs(other)); });
}

rtl::HRESULT TNexusCore::LoadFromParameters(const char* parameters) {
    // A null text loads as empty: child names are cleared and, as the list is empty, the kind
    // stays.
    return rtl::SafeCall([&] { DoLoadFromParameters(parameters ? std::string_view(parameters) : std::string_view()); });
}

rtl::HRESULT TNexusCore::SaveToParametersBuffer(char* buffer, int32_t bufferSize) {
    // Terminated first, so a failing body still leaves the caller an empty string.
    if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    return rtl::SafeCall([&] { CopyToBuffer(DoSaveToParameters(), buffer, bufferSize, "core's parameter text"); });
}

rtl::HRESULT TNexusCore::HasParameter(const std::u16string& name, rtl::BOOL32& has) {
    has = rtl::kFalse32;
    return rtl::SafeCall([&] { has = rtl::ToBool32(DoHasParameter(Utf16ToUtf8(name))); });
}

rtl::HRESULT TNexusCore::GetParameterValue(const std::u16string& name, std::u16string& value) {
    return TextResult(value, [&] { return DoGetParameterValue(Utf16ToUtf8(name)); });
}

rtl::HRESULT TNexusCore::GetGeneratorParametersBuffer(char* buffer, int32_t bufferSize) {
    if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    return rtl::SafeCall(
        [&] { CopyToBuffer(DoGetGeneratorParameters(), buffer, bufferSize, "core's generator parameter text"); });
}

rtl::HRESULT TNexusCore::ResolveFilePath(const std::u16string& name, std::u16string& path) {
    return TextResult(path, [&] { return ResolveFilePathText(Utf16ToUtf8(name)); });
}

rtl::HRESULT TNexusCore::GetChildCore(int32_t index, INexusCore** core) {
    ClearOut(core);
    return rtl::SafeCall([&] { *core = ChildCore(index).detach(); });
}

rtl::HRESULT TNexusCore::GetChildCoreName(int32_t index, std::u16string& name) {
    return TextResult(name, [&] {
        // The same bounds check as ChildCore, raised inside TextResult so the text comes back
        // empty.
        if (index < 0 || index >= FChildCoreNames.GetCount())
            throw rtl::EListError("List index out of bounds (" + rtl::IntToStr(index) + ")");
        return FChildCoreNames.Get(index);
    });
}

rtl::HRESULT TNexusCore::GetChildCoreCount(int32_t& count) {
    count = FChildCoreNames.GetCount();
    return rtl::S_OK;
}

rtl::HRESULT TNexusCore::GetTag(int32_t& tag) {
    tag = FTag;
    return rtl::S_OK;
}

rtl::HRESULT TNexusCore::SetTag(int32_t tag) {
    FTag = tag;
    return rtl::S_OK;
}

rtl::HRESULT TNexusCore::CrossProbe() {
    return rtl::SafeCall([&] {
        // Without an existing schematic document there is nothing to show or probe.
        if (FDocumentPath.empty() || !rtl::FileExists(FDocumentPath))
            return;
        rtl::ComPtr<IServerDocument> document = OpenSchematicDocument();
        rtl::ComPtr<IClient> client = GetClient();
        if (document && client)
            rtl::CheckResult(client->ShowDocument(document.get()));
        // The designator goes into a parameter text, so a "|" in it is rejected.
        CheckParameterTextValue("Id", FBaseComponentDesignator);
        std::string text = "Id=" + FBaseComponentDesignator + "|Kind=Part";
        // The process may answer into the buffer; a longer text gets a buffer of its own length.
        const int32_t size = std::max<int32_t>(kCrossProbeBufferLength, static_cast<int32_t>(text.size()) + 1);
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        std::copy(text.begin(), text.end(), buffer.begin());
        rtl::ComPtr<IServerView> view;
        if (client)
            rtl::CheckResult(client->GetCurrentView(view.put()));
        // With no client the process gets a nil view.
        RunServerProcess("SCH:CrossProbeNotify", buffer.data(), size, view.get());
    });
}

rtl::HRESULT TNexusCore::GetProgramMemory(int32_t index, INexusCore** core) {
    ClearOut(core);
    return rtl::SafeCall([&] {
        // Index counts program-memory children only; children that cannot be found are skipped,
        // and an index past the last such child leaves core nil.
        int32_t counted = 0;
        for (int32_t i = 0; i < FChildCoreNames.GetCount(); ++i) {
            rtl::ComPtr<INexusCore> child = ChildCore(i);
            uint8_t kind = 0;
            if (!child)
                continue;
            rtl::CheckResult(child->GetKind(kind));
            if (kind != eCoreKind_Memory_Program)
                continue;
            if (counted++ == index) {
                *core = child.detach();
                return;
            }
        }
    });
}

rtl::HRESULT TNexusCore::SetSubProjectPath(const std::u16string& path) {
    return rtl::SafeCall([&] {
        const std::string given = Utf16ToUtf8(path);
        // A relative path found nowhere from the project clears the component's sub-project.
        std::string newPath;
        // A relative path becomes its resolved form or empty; an absolute path is used as given.
        if (IsRelativePath(given))
            ResolveRelativeToProject(given, newPath);
        else
            newPath = given;
        // An unchanged path (ASCII case ignored) writes nothing.
        if (SameTextAscii(newPath, FSubProjectPath))
            return;
        std::string stored = newPath;
        // The path is stored relative to the project file's folder when there is a project and a
        // path.
        if (rtl::ComPtr<IProject> project = GetProjectInternal(); project && !newPath.empty()) {
            std::u16string fullPath;
            rtl::CheckResult(project->GetFullPath(fullPath));
            stored = RelativePathFrom(Utf16ToUtf8(fullPath), newPath);
        }
        // The change goes to the component on the schematic, not to FSubProjectPath; without that
        // document nothing is written.
        if (FDocumentPath.empty() || !rtl::FileExists(FDocumentPath))
            return;
        rtl::ComPtr<IServerDocument> document = OpenSchematicDocument();
        if (!document || !SetComponentSubProjectPath(document.get(), stored))
            return;
        // The project is refreshed only after a component has taken the new path.
        if (rtl::ComPtr<IProject> project = GetProjectInternal()) {
            rtl::BOOL32 refreshed = 0;
            rtl::CheckResult(project->Refresh(refreshed));
        }
    });
}

rtl::HRESULT TNexusCore::ResetState() {
    return rtl::SafeCall([&] { DoResetState(); });
}

rtl::HRESULT TNexusCore::GetProgramMemoryCount(int32_t& count) {
    // Preset, so a failing body reports zero.
    count = 0;
    return rtl::SafeCall([&] {
        int32_t counted = 0;
        for (int32_t i = 0; i < FChildCoreNames.GetCount(); ++i) {
            rtl::ComPtr<INexusCore> child = ChildCore(i);
            uint8_t kind = 0;
            if (!child)
                continue;
            rtl::CheckResult(child->GetKind(kind));
            if (kind == eCoreKind_Memory_Program)
                ++counted;
        }
        count = counted;
    });
}

rtl::HRESULT TNexusCore::LoadFromParameterText(const std::u16string& parameters) {
    // The same load as LoadFromParameters, from a UTF-16 text.
    return rtl::SafeCall([&] { DoLoadFromParameters(Utf16ToUtf8(parameters)); });
}

rtl::HRESULT TNexusCore::SaveToParameters(std::u16string& parameters) {
    return TextResult(parameters, [&] { return DoSaveToParameters(); });
}

rtl::HRESULT TNexusCore::GetGeneratorParameters(std::u16string& parameters) {
    return TextResult(parameters, [&] { return DoGetGeneratorParameters(); });
}

rtl::HRESULT TNexusCore::GetConfigurationText(std::u16string& text) {
    return TextResult(text, [&] { return FConfigurationText; });
}

} // namespace gorvik
