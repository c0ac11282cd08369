/*
 * Defines the flow stages that compile, generate and synthesize a device's projects and cores.
 * Each stage tells whether its output is present, how old its inputs and outputs are, and how to
 * run. Stages keep a project path and find the open project again through FindOpenProject, so a
 * closed project makes them fail or report nothing. Compile stages date their inputs by the newest
 * project document whose kind their IsWatchedDocumentKind accepts. Stages with no output of their
 * own write a marker file after a successful compile. Memory and clock stages drive the core
 * generator with a parameter text built from the core and the device.
 */
#include "devices/Manage_SynthFlows.h"

#include "RTL/RT_LockFiles.h"
#include "RTL/RT_Parameters.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientServerInterface.h"
#include "devices/Manage_Interfaces.h"
#include "devices/Manage_NexusCores.h"
#include "devices/Manage_ProjectLinks.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <fstream>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// The tool of the embedded tool chain that lists a project's outputs.
constexpr int32_t kEmbeddedOutputTool = 3;

// Both preference reads answer false when there is no workspace, no preferences object, or no
// internal preferences interface.
bool IgnoreMemoryCoreDates() {
    rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    if (!workspace)
        return false;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    auto internal = preferences ? preferences.As<INexusWorkbenchPreferences_Internal>() : nullptr;
    return internal && internal->GetIgnoreMemoryCoreDates();
}

bool IgnoreProjectSources() {
    rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    if (!workspace)
        return false;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(workspace->GetPreferences(preferences.put()));
    auto internal = preferences ? preferences.As<INexusWorkbenchPreferences_Internal>() : nullptr;
    return internal && internal->GetIgnoreProjectSources();
}

// Empty without a host; otherwise the host's document kind for the file, which callers match
// against fixed kind names with ASCII case ignored.
std::string DocumentKindOf(const std::string& path) {
    rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return {};
    std::u16string kind;
    rtl::CheckResult(client->GetDocumentKindOfFile(Utf8ToUtf16(path), kind));
    return Utf16ToUtf8(kind);
}

// True when kind equals any listed name, ASCII letter case ignored; an empty list gives false.
bool KindIsOneOf(const std::string& kind, std::initializer_list<const char*> kinds) {
    for (const char* candidate : kinds)
        if (SameTextAscii(kind, candidate))
            return true;
    return false;
}

// Empty without project: a stage made without one is simply never runnable.
std::string FileNameOf(IProject* project) {
    if (!project)
        return {};
    std::u16string name;
    rtl::CheckResult(project->GetFileName(name));
    return Utf16ToUtf8(name);
}

// Stages keep this full path rather than the project object and look the project up again when
// needed.
std::string FullPathOf(IProject* project) {
    if (!project)
        return {};
    std::u16string path;
    rtl::CheckResult(project->GetFullPath(path));
    return Utf16ToUtf8(path);
}

// Example: "fpga.prj" gives "fpga".
std::string NameWithoutExtension(const std::string& fileName) { return rtl::ChangeFileExt(fileName, ""); }

// The project's output folder with a trailing delimiter; empty when the project names none.
std::string ProjectOutputFolder(IProject* project) {
    std::u16string folder;
    rtl::CheckResult(project->GetOutputFolder(0, folder));
    return folder.empty() ? std::string() : rtl::IncludeTrailingPathDelimiter(Utf16ToUtf8(folder));
}

// The folder part of a stage's output path; empty when the path has none (no output folder was
// found for the configuration).
std::string OutputFolderPart(const std::string& outputPath) { return rtl::ExtractFilePath(outputPath); }

// Starts from the given date and moves it forward to the newest constraint file of the named
// configuration; an unknown configuration leaves the date as given.
rtl::TDateTime ConstraintFilesDate(IProject* project, const std::string& configurationName, rtl::TDateTime date) {
    rtl::ComPtr<IConfiguration> configuration;
    rtl::CheckResult(project->GetConfiguration(Utf8ToUtf16(configurationName), configuration.put()));
    if (!configuration)
        return date;
    int32_t count = 0;
    rtl::CheckResult(configuration->GetConstraintFileCount(count));
    for (int32_t i = 0; i < count; ++i) {
        std::u16string file;
        rtl::CheckResult(configuration->GetConstraintFile(i, file));
        date = LaterDate(GetFileDate(Utf16ToUtf8(file)), date);
    }
    return date;
}

// Reads one text property of the device through the getter member passed in, so one helper serves
// vendor, family and core-file suffix.
std::string DeviceText(INexusDevice* device, rtl::HRESULT (INexusDevice::*get)(std::u16string&)) {
    std::u16string text;
    rtl::CheckResult((device->*get)(text));
    return Utf16ToUtf8(text);
}

// The real-number text of the marker line: sign or blank, one digit, point, 14 digits, "E", the
// exponent's sign and four digits.
std::string MarkerNumber(rtl::TDateTime value) {
    // Example: 45123.5 prints as "4.51235000000000E+04". The sign '+' and exponent 4 are rewritten
    // as "E+0004", and a leading blank stands in for a plus sign, giving "
    // 4.51235000000000E+0004".
    char mantissa[64];
    std::snprintf(mantissa, sizeof mantissa, "%.14E", value);
    std::string text = mantissa;
    const size_t e = text.find('E');
    const char sign = text[e + 1];
    // atoi reads only the digits after the sign, so a two- or three-digit exponent is written with
    // four digits all the same.
    const int exponent = std::atoi(text.c_str() + e + 2);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%04d", sign, exponent);
    text = text.substr(0, e) + tail;
    return value < 0 ? text : " " + text;
}

// Only hours, minutes and seconds are written; milliseconds and the date part are dropped.
std::string TimeText(rtl::TDateTime time) {
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    rtl::DecodeTime(time, hour, minute, second, millisecond);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    return text;
}

// Raised instead of returning prFailed, with the stage caption in the message.
[[noreturn]] void NoOutputFolder(const std::string& stageCaption) {
    throw EFlowStageCannotRun("\"" + stageCaption +
                         "\" cannot run: no output folder is known for its configuration (the HDL synthesizer is "
                         "not available)");
}

} // namespace

// ---- TFlowStage_CompileProject -------------------------------------------------------------------

TFlowStage_CompileProject::TFlowStage_CompileProject(std::string name, std::string caption, std::string description,
                                                     IProject* project)
    : TProcessFlowStage(std::move(name), std::move(caption), std::move(description)),
      ProjectPath(FullPathOf(project)) {}

// Looked up anew on each call, so the stage follows the project through being closed and opened
// again.
rtl::ComPtr<IProject> TFlowStage_CompileProject::GetProject() { return FindOpenProject(ProjectPath); }

rtl::TDateTime TFlowStage_CompileProject::GetSourceDocumentsDate() {
    // Asked at every pass of a state update; the documents and their dates hold still in one.
    return FSourceDocumentsDate.Get([this] { return WorkOutSourceDocumentsDate(); });
}

// Without an open project the date is 0. Otherwise it is the newest file date among the project's
// documents whose kind the stage watches, so each subclass picks its own sources through
// IsWatchedDocumentKind.
rtl::TDateTime TFlowStage_CompileProject::WorkOutSourceDocumentsDate() {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        return 0;
    rtl::TDateTime date = 0;
    int32_t count = 0;
    rtl::CheckResult(project->GetDocumentCount(count));
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IProjectDocument> document;
        rtl::CheckResult(project->GetDocument(i, document.put()));
        if (!document)
            continue;
        std::u16string path;
        rtl::CheckResult(document->GetFullPath(path));
        const std::string file = Utf16ToUtf8(path);
        if (IsWatchedDocumentKind(file))
            date = LaterDate(GetFileDate(file), date);
    }
    return date;
}

void TFlowStage_CompileProject::DoShowOptions() {
    if (rtl::ComPtr<IProject> project = GetProject())
        rtl::CheckResult(project->ShowOptions(u""));
}

// ---- TFlowStage_CompileProject_NoOutput ----------------------------------------------------------

bool TFlowStage_CompileProject_NoOutput::HasOutput() {
    // Stages of this kind have no real output: the marker written after a successful compile
    // stands in for it, and the marker's date is the output date.
    const std::string marker = MarkerFileName();
    return !marker.empty() && rtl::FileExists(marker);
}

rtl::TDateTime TFlowStage_CompileProject_NoOutput::GetOutputDate() {
    const std::string marker = MarkerFileName();
    // With no marker path the output date is 0.
    return marker.empty() ? 0 : GetFileDate(marker);
}

rtl::TDateTime TFlowStage_CompileProject_NoOutput::GetInputDate() {
    // The later of the watched sources and whatever inputs the base stage counts.
    return LaterDate(GetSourceDocumentsDate(), TProcessFlowStage::GetInputDate());
}

// A project that is not open gives prFailed. A missing marker path raises before compiling, so no
// compile runs whose success could not be recorded.
TProcessFlowResult TFlowStage_CompileProject_NoOutput::Execute(IProcessFlowRunner*) {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        return prFailed;
    const std::string marker = MarkerFileName();
    if (marker.empty())
        NoOutputFolder(Caption);
    rtl::BOOL32 cancelled = rtl::kFalse32, succeeded = rtl::kFalse32;
    // The first argument is the literal true here, whereas the embedded stage passes its BuildAll.
    rtl::CheckResult(project->Compile(rtl::kTrue32, cancelled, succeeded));
    if (rtl::FromBool32(succeeded))
        return WriteMarker(marker) ? prDone : prFailed;
    // Cancellation is reported apart from failure.
    return rtl::FromBool32(cancelled) ? prCancelled : prFailed;
}

// The text is written in full to a temporary file before ReplaceFileFromTemp puts it in the
// marker's place.
bool TFlowStage_CompileProject_NoOutput::WriteMarker(const std::string& markerFile) {
    const std::string folder = rtl::ExtractFileDir(markerFile);
    // Missing folders on the marker path are created first; failure to create them raises.
    if (!folder.empty() && !rtl::ForceDirectories(folder))
        throw rtl::Exception("The folder \"" + folder + "\" cannot be created");
    const std::string temp = CreateTempFileName();
    if (temp.empty())
        throw rtl::Exception("No temporary file can be made for \"" + markerFile + "\"");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The marker holds the project path and the time as MarkerNumber text, ended by CR LF, for
        // example "C:/P/fpga.prj was compiled at  4.51235000000000E+0004" with two spaces before
        // the number.
        out << FullPathOf(GetProject().get()) << " was compiled at " << MarkerNumber(rtl::Now()) << "\r\n";
        // The stream is checked while still open; the closing brace then closes it before the
        // replace.
        if (!out)
            throw rtl::Exception("The temporary file \"" + temp + "\" cannot be written");
    }
    // A marker held by another user stays as it was: the compile then does not count as done, and
    // the temporary file, unlike a saved document's, holds nothing worth keeping.
    const bool replaced = ReplaceFileFromTemp(temp, markerFile);
    // The temporary file is deleted only when the replace did not use it, and a failed delete
    // raises even though the compile succeeded.
    if (!replaced && rtl::FileExists(temp) && !rtl::DeleteFile(temp))
        throw rtl::Exception("The temporary file \"" + temp + "\" cannot be deleted");
    return replaced;
}

// ---- TFlowStage_CompileFPGAProject ------------------------------------------------------------------

TFlowStage_CompileFPGAProject::TFlowStage_CompileFPGAProject(IProject* project, std::string configuration)
    : TFlowStage_CompileProject_NoOutput("Compile " + NameWithoutExtension(FileNameOf(project)),
                                         "Compile " + NameWithoutExtension(FileNameOf(project)),
                                         "Compile FPGA Project " + FileNameOf(project), project),
      Configuration(std::move(configuration)) {}

rtl::ComPtr<TFlowStage_CompileFPGAProject> TFlowStage_CompileFPGAProject::Create(IProject* project,
                                                                                 std::string configuration) {
    return rtl::ComPtr<TFlowStage_CompileFPGAProject>(
        new TFlowStage_CompileFPGAProject(project, std::move(configuration)));
}

// A constraint file counts only when it is listed in the stage's configuration, compared by path
// with letter case ignored, and the IgnoreProjectSources preference does not apply to it. Every
// other kind is a project source and is dropped under that preference.
bool TFlowStage_CompileFPGAProject::IsWatchedDocumentKind(const std::string& documentPath) {
    const std::string kind = DocumentKindOf(documentPath);
    if (SameTextAscii(kind, "CONSTRAINT")) {
        rtl::ComPtr<IProject> project = GetProject();
        if (!project)
            return false;
        rtl::ComPtr<IConfiguration> configuration;
        rtl::CheckResult(project->GetConfiguration(Utf8ToUtf16(Configuration), configuration.put()));
        if (!configuration)
            return false;
        int32_t count = 0;
        rtl::CheckResult(configuration->GetConstraintFileCount(count));
        for (int32_t i = 0; i < count; ++i) {
            std::u16string file;
            rtl::CheckResult(configuration->GetConstraintFile(i, file));
            if (rtl::SameText(Utf16ToUtf8(file), documentPath))
                return true;
        }
        return false;
    }
    if (IgnoreProjectSources())
        return false;
    return KindIsOneOf(kind, {"VHDL", "SCH", "QUENNET", "C", "H", "VERILOG"});
}

// The marker sits beside the stage's output path with its extension replaced: "C:/P/Out/fpga.edf"
// gives "C:/P/Out/fpga.FlwCmp". It is empty without a project or when OutputFolder has no folder
// part.
std::string TFlowStage_CompileFPGAProject::MarkerFileName() {
    if (!GetProject() || OutputFolderPart(OutputFolder).empty())
        return {};
    return rtl::ChangeFileExt(OutputFolder, ".FlwCmp");
}

// ---- TFlowStage_CompileScript --------------------------------------------------------------------------

TFlowStage_CompileScript::TFlowStage_CompileScript(IProject* project)
    : TFlowStage_CompileProject_NoOutput("Compile " + NameWithoutExtension(FileNameOf(project)),
                                         "Compile " + NameWithoutExtension(FileNameOf(project)),
                                         "Check syntax for " + FileNameOf(project), project) {}

rtl::ComPtr<TFlowStage_CompileScript> TFlowStage_CompileScript::Create(IProject* project) {
    return rtl::MakeCounted<TFlowStage_CompileScript>(project);
}

// Only the three script kinds count as sources for this stage.
bool TFlowStage_CompileScript::IsWatchedDocumentKind(const std::string& documentPath) {
    return KindIsOneOf(DocumentKindOf(documentPath), {"GRAVOSTELMDS", "GRAVOSTELMVBS", "GRAVOSTELMJS"});
}

// Example: project file "scripts.prj" with output folder "C:/P/Out/" gives
// "C:/P/Out/scripts.Data"; the path is empty without a project or folder.
std::string TFlowStage_CompileScript::MarkerFileName() {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        return {};
    const std::string folder = ProjectOutputFolder(project.get());
    if (folder.empty())
        return {};
    return folder + rtl::ChangeFileExt(FileNameOf(project.get()), ".Data");
}

// ---- TFlowStage_CompileEmbedded ------------------------------------------------------------------------

TFlowStage_CompileEmbedded::TFlowStage_CompileEmbedded(IProject* project)
    : TFlowStage_CompileProject("Compile " + NameWithoutExtension(FileNameOf(project)),
                                "Compile " + NameWithoutExtension(FileNameOf(project)),
                                "Compile hex file for " + FileNameOf(project), project),
      LastRunTime(rtl::Now()) {}

rtl::ComPtr<TFlowStage_CompileEmbedded> TFlowStage_CompileEmbedded::Create(IProject* project) {
    return rtl::MakeCounted<TFlowStage_CompileEmbedded>(project);
}

rtl::HRESULT TFlowStage_CompileEmbedded::QueryInterface(const rtl::TGUID& iid, void** obj) {
    // The mark has the flow's own operation table, so the flow's face answers for it.
    if (obj && iid == IFlowStage_CompileEmbedded::IID) {
        // The reference is added on the same flow face that is handed out, so the caller releases
        // the object it received.
        AsFlow()->_AddRef();
        *obj = AsFlow();
        return rtl::S_OK;
    }
    return TFlowStage_CompileProject::QueryInterface(iid, obj);
}

bool TFlowStage_CompileEmbedded::IsWatchedDocumentKind(const std::string& documentPath) {
    return KindIsOneOf(DocumentKindOf(documentPath), {"C", "CPP", "H", "ASM", "EmbeddedStack"});
}

// BuildAll is set before the base run, so that Execute, when it is reached, compiles with it.
TProcessFlowResult TFlowStage_CompileEmbedded::DoRun(IProcessFlowRunner* context, bool deep, bool rebuild,
                                                     bool force) {
    BuildAll = deep;
    // The run time counts also after a failed or cancelled build.
    rtl::TScopeExit timed([this] { LastRunTime = rtl::Now(); });
    return TFlowStage_CompileProject::DoRun(context, deep, rebuild, force);
}

// No marker is written here; the tool chain's own output files serve as this stage's output.
TProcessFlowResult TFlowStage_CompileEmbedded::Execute(IProcessFlowRunner*) {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        return prFailed;
    rtl::BOOL32 cancelled = rtl::kFalse32, succeeded = rtl::kFalse32;
    rtl::CheckResult(project->Compile(rtl::ToBool32(BuildAll), cancelled, succeeded));
    if (rtl::FromBool32(succeeded))
        return prDone;
    return rtl::FromBool32(cancelled) ? prCancelled : prFailed;
}

// Only an embedded project is asked to cancel its build; for any other project nothing happens.
void TFlowStage_CompileEmbedded::DoCancel() {
    rtl::ComPtr<IProject> project = GetProject();
    rtl::ComPtr<IEmbeddedProject> embedded;
    if (project && rtl::Supports<IEmbeddedProject>(project.get(), embedded))
        rtl::CheckResult(embedded->CancelBuild());
}

// Asks tool kEmbeddedOutputTool of the tool chain for the project's outputs, one entry per output.
std::vector<std::string> TFlowStage_CompileEmbedded::GetEmbeddedOutputFiles() {
    std::vector<std::string> files;
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        return files;
    rtl::ComPtr<IEmbeddedToolchainManager> manager;
    GetEmbeddedToolchainManager(manager);
    if (manager) {
        rtl::ComPtr<IEmbeddedTool> tool;
        rtl::CheckResult(manager->GetTool(kEmbeddedOutputTool, tool.put()));
        if (tool) {
            rtl::CheckResult(tool->SetProject(project.get(), 1));
            int32_t count = 0;
            rtl::CheckResult(tool->GetOutputCount(count));
            for (int32_t i = 0; i < count; ++i) {
                rtl::ComPtr<IEmbeddedToolOutput> output;
                rtl::CheckResult(tool->GetOutput(i, output.put()));
                std::u16string file;
                if (output)
                    rtl::CheckResult(output->GetFileName(project.get(), file));
                // A missing output object still adds an empty name, which keeps one entry per
                // output.
                files.push_back(Utf16ToUtf8(file));
            }
        }
    }
    // If any listed file exists, the whole list is returned, missing files included. Only when
    // none exists is the build folder's .abs file tried.
    for (const std::string& file : files)
        if (!file.empty() && rtl::FileExists(file))
            return files;
    std::u16string buildFolder;
    rtl::CheckResult(project->GetBuildFolder(buildFolder));
    if (buildFolder.empty())
        return files;
    // Example: build folder "C:/B" and project file "app.prj" give "app.abs" inside C:/B.
    const std::string abs = rtl::IncludeTrailingPathDelimiter(Utf16ToUtf8(buildFolder)) +
                            rtl::ChangeFileExt(FileNameOf(project.get()), ".abs");
    if (rtl::FileExists(abs))
        files = {abs};
    return files;
}

// Any one existing output file is enough.
bool TFlowStage_CompileEmbedded::HasOutput() {
    for (const std::string& file : GetEmbeddedOutputFiles())
        if (!file.empty() && rtl::FileExists(file))
            return true;
    return false;
}

std::string TFlowStage_CompileEmbedded::GetOutputFileName() {
    // The full paths are joined first, so only the name of the last file remains.
    std::string joined;
    for (const std::string& file : GetEmbeddedOutputFiles())
        joined += (joined.empty() ? "" : ",") + file;
    return rtl::ExtractFileName(joined);
}

// Under the ignore preference the sources do not count toward the input date, in step with
// GetEmbeddedOutputDate, which then answers LastRunTime.
rtl::TDateTime TFlowStage_CompileEmbedded::GetInputDate() {
    const rtl::TDateTime base = TFlowStage_CompileProject::GetInputDate();
    return IgnoreMemoryCoreDates() ? base : LaterDate(GetSourceDocumentsDate(), base);
}

// With the preference set, the last run time stands for the output date; LastRunTime starts as the
// construction time.
rtl::TDateTime TFlowStage_CompileEmbedded::GetEmbeddedOutputDate(bool ignoreMemoryCoreDates) {
    if (ignoreMemoryCoreDates)
        return LastRunTime;
    const rtl::TDateTime sources = GetSourceDocumentsDate();
    rtl::TDateTime outputs = 0;
    for (const std::string& file : GetEmbeddedOutputFiles())
        outputs = LaterDate(GetFileDate(file), outputs);
    // The last run time counts only while the newest output file is newer than the newest source.
    // Example: sources at 10 and outputs at 12 give LastRunTime, while sources and outputs both at
    // 12 give 0.
    return sources >= outputs ? 0 : LastRunTime;
}

rtl::TDateTime TFlowStage_CompileEmbedded::GetOutputDate() { return GetEmbeddedOutputDate(IgnoreMemoryCoreDates()); }

// ---- TFlowStage_CompileAsp ---------------------------------------------------------------------------

TFlowStage_CompileAsp::TFlowStage_CompileAsp(IProject* project, const std::string& componentName,
                                             std::string configuration)
    : TFlowStage_CompileProject("Compile Configurable_" + componentName + "ASP",
                                "Compile Configurable_" + componentName + " ASP",
                                "Compile ASP for " + FileNameOf(project), project),
      AspName("Configurable_" + componentName),
      Configuration(std::move(configuration)) {}

rtl::ComPtr<TFlowStage_CompileAsp> TFlowStage_CompileAsp::Create(IProject* project, const std::string& componentName,
                                                                 std::string configuration) {
    return rtl::MakeCounted<TFlowStage_CompileAsp>(project, componentName, std::move(configuration));
}

bool TFlowStage_CompileAsp::IsWatchedDocumentKind(const std::string& documentPath) {
    return KindIsOneOf(DocumentKindOf(documentPath), {"C", "CPP", "H", "ASM", "EmbeddedStack"});
}

// The ASP output is the project file name with ".VHD" in the project's output folder; it is empty
// without a project or folder.
std::string TFlowStage_CompileAsp::GetAspOutputPath() {
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        return {};
    const std::string folder = ProjectOutputFolder(project.get());
    return folder.empty() ? std::string() : folder + rtl::ChangeFileExt(FileNameOf(project.get()), ".VHD");
}

// Depends on the project being open, since the path comes from its output folder.
bool TFlowStage_CompileAsp::HasOutput() {
    const std::string path = GetAspOutputPath();
    return !path.empty() && rtl::FileExists(path);
}

rtl::TDateTime TFlowStage_CompileAsp::GetOutputDate() { return GetFileDate(GetAspOutputPath()); }
std::string TFlowStage_CompileAsp::GetOutputFileName() { return rtl::ExtractFileName(GetAspOutputPath()); }

rtl::TDateTime TFlowStage_CompileAsp::GetInputDate() {
    return LaterDate(GetSourceDocumentsDate(), TFlowStage_CompileProject::GetInputDate());
}

TProcessFlowResult TFlowStage_CompileAsp::Execute(IProcessFlowRunner*) {
    rtl::ComPtr<IProject> project = GetProject();
    rtl::ComPtr<IEmbeddedProject> embedded;
    if (!project || !rtl::Supports<IEmbeddedProject>(project.get(), embedded))
        return prFailed;
    // The configuration goes into the parameter text only after CheckParameterTextValue has seen
    // it.
    CheckParameterTextValue("Configuration", Configuration);
    rtl::BOOL32 succeeded = rtl::kFalse32;
    rtl::CheckResult(embedded->CompileAsp(Utf8ToUtf16("Configuration=" + Configuration), succeeded));
    return rtl::FromBool32(succeeded) ? prDone : prFailed;
}

// ---- TFlowStage_GenerateHDL ----------------------------------------------------------------------------

TFlowStage_GenerateHDL::TFlowStage_GenerateHDL(IProject* project, std::string configuration)
    : TFlowStage_CompileProject("Generate HDL for " + NameWithoutExtension(FileNameOf(project)),
                                "Generate HDL for " + NameWithoutExtension(FileNameOf(project)),
                                "Generate HDL for " + FileNameOf(project), project),
      Configuration(std::move(configuration)),
      GeneratedFiles(std::make_unique<rtl::TStringList>()) {
    // The generator returns the file list as one text split at ';' with '"' as the quote, so a
    // quoted name may contain the delimiter.
    GeneratedFiles->SetDelimiter(';');
    GeneratedFiles->SetQuoteChar('"');
    // Read once at construction, so a project that is not open at that point leaves the list empty
    // until RefreshGeneratedFiles runs again.
    RefreshGeneratedFiles();
}

rtl::ComPtr<TFlowStage_GenerateHDL> TFlowStage_GenerateHDL::Create(IProject* project, std::string configuration) {
    return rtl::MakeCounted<TFlowStage_GenerateHDL>(project, std::move(configuration));
}

void TFlowStage_GenerateHDL::RefreshGeneratedFiles() {
    rtl::ComPtr<IProject> project = GetProject();
    rtl::ComPtr<IHDLGeneratorProject> generator;
    // Projects without the generator interface leave the list as it was.
    if (!project || !rtl::Supports<IHDLGeneratorProject>(project.get(), generator))
        return;
    std::u16string files;
    rtl::CheckResult(generator->GetGeneratedFiles(Utf8ToUtf16(Configuration), files));
    GeneratedFiles->SetDelimitedText(Utf16ToUtf8(files));
}

bool TFlowStage_GenerateHDL::IsWatchedDocumentKind(const std::string& documentPath) {
    if (IgnoreProjectSources())
        return false;
    return KindIsOneOf(DocumentKindOf(documentPath), {"SCH", "C", "H"});
}

// Every listed file must exist, and an empty list counts as having output.
bool TFlowStage_GenerateHDL::HasOutput() {
    for (int32_t i = 0; i < GeneratedFiles->GetCount(); ++i)
        if (!rtl::FileExists(GeneratedFiles->Get(i)))
            return false;
    return true;
}

rtl::TDateTime TFlowStage_GenerateHDL::GetOutputDate() {
    rtl::TDateTime date = 0;
    for (int32_t i = 0; i < GeneratedFiles->GetCount(); ++i)
        date = LaterDate(GetFileDate(GeneratedFiles->Get(i)), date);
    return date;
}

// The file names only, without folders, joined with ',' and quoted where needed.
std::string TFlowStage_GenerateHDL::GetOutputFileName() {
    rtl::TStringList names;
    names.SetDelimiter(',');
    names.SetQuoteChar('"');
    for (int32_t i = 0; i < GeneratedFiles->GetCount(); ++i)
        names.Add(rtl::ExtractFileName(GeneratedFiles->Get(i)));
    return names.GetDelimitedText();
}

rtl::TDateTime TFlowStage_GenerateHDL::GetInputDate() {
    return LaterDate(GetSourceDocumentsDate(), TFlowStage_CompileProject::GetInputDate());
}

TProcessFlowResult TFlowStage_GenerateHDL::Execute(IProcessFlowRunner*) {
    rtl::ComPtr<IProject> project = GetProject();
    rtl::ComPtr<IHDLGeneratorProject> generator;
    if (!project || !rtl::Supports<IHDLGeneratorProject>(project.get(), generator))
        return prFailed;
    std::string parameters;
    // SetCoreParameterValue writes the configuration into an empty text, whereas the ASP stage
    // builds its text by hand.
    SetCoreParameterValue(parameters, "Configuration", Configuration);
    rtl::BOOL32 succeeded = rtl::kFalse32;
    rtl::CheckResult(generator->GenerateHDL(Utf8ToUtf16(parameters), succeeded));
    return rtl::FromBool32(succeeded) ? prDone : prFailed;
}

// ---- TFlowCategory_Compile -----------------------------------------------------------------------------

rtl::ComPtr<TFlowCategory_Compile> TFlowCategory_Compile::Create(std::string name, std::string caption,
                                                                 std::string description, std::string inputFileText,
                                                                 std::string outputFileText) {
    return rtl::MakeCounted<TFlowCategory_Compile>(std::move(name), std::move(caption),
                                                   std::move(description), std::move(inputFileText),
                                                   std::move(outputFileText));
}

// With the ignore preference, the category's output date is the newest among its children except
// embedded compile stages, whose date would only be their last run. Without it, the base
// category's rule applies.
rtl::TDateTime TFlowCategory_Compile::GetOutputDate() {
    if (!IgnoreMemoryCoreDates())
        return TProcessFlowCategory::GetOutputDate();
    rtl::TDateTime date = 0;
    for (int32_t i = 0; i < Children->GetCount(); ++i) {
        rtl::ComPtr<IProcessFlow> child = Children->Get(i).As<IProcessFlow>();
        // Children that are not flows, or that are embedded compiles, are skipped.
        if (!child || rtl::Supports<IFlowStage_CompileEmbedded>(child.get()))
            continue;
        auto internal = child.As<IProcessFlow_Internal>();
        rtl::TDateTime childDate = 0;
        // A child without the internal interface counts as date 0.
        if (internal)
            rtl::CheckResult(internal->GetOutputDate(childDate));
        date = LaterDate(childDate, date);
    }
    return date;
}

// ---- TFlowStage_SynthFPGAProject -----------------------------------------------------------------------

TFlowStage_SynthFPGAProject::TFlowStage_SynthFPGAProject(IProject* project, INexusDevice* device,
                                                         std::string configuration)
    : TProcessFlowStage("Synthesize", "&Synthesize " + NameWithoutExtension(FileNameOf(project)),
                        "Synthesize EDIF for " + NameWithoutExtension(FileNameOf(project))),
      Device(device),
      Configuration(std::move(configuration)),
      ProjectPath(FullPathOf(project)) {}

rtl::ComPtr<TFlowStage_SynthFPGAProject> TFlowStage_SynthFPGAProject::Create(IProject* project, INexusDevice* device,
                                                                             std::string configuration) {
    return rtl::ComPtr<TFlowStage_SynthFPGAProject>(
        new TFlowStage_SynthFPGAProject(project, device, std::move(configuration)));
}

rtl::ComPtr<IProject> TFlowStage_SynthFPGAProject::GetProject() { return FindOpenProject(ProjectPath); }

// True when the device's vendor equals kStampedSynthesisVendor, ASCII letter case ignored; false
// without a device.
bool TFlowStage_SynthFPGAProject::IsStampedVendor() {
    return Device && SameTextAscii(DeviceText(Device.get(), &INexusDevice::GetVendor), kStampedSynthesisVendor);
}

void TFlowStage_SynthFPGAProject::DoCancel() {
    if (rtl::ComPtr<IHDLSynthesizer> synthesizer = GetSynthesizer())
        rtl::CheckResult(synthesizer->Cancel());
}

void TFlowStage_SynthFPGAProject::DoShowOptions() {
    if (rtl::ComPtr<IProject> project = GetProject())
        rtl::CheckResult(project->ShowOptions(u"FaskGMKT_SynthesisOptions"));
}

std::string TFlowStage_SynthFPGAProject::GetReport() {
    rtl::ComPtr<IHDLSynthesizer> synthesizer = GetSynthesizer();
    if (!synthesizer)
        return {};
    std::u16string report;
    rtl::CheckResult(synthesizer->GetReport(GetProject().get(), Utf8ToUtf16(Configuration), report));
    return Utf16ToUtf8(report);
}

// The synthesizer's extension for this project and configuration replaces the extension of
// OutputFolder. The result is empty without a synthesizer or without a folder part.
std::string TFlowStage_SynthFPGAProject::SynthesizerOutputPath(IHDLSynthesizer* synthesizer, IProject* project) {
    if (!synthesizer || OutputFolderPart(OutputFolder).empty())
        return {};
    std::u16string extension;
    rtl::CheckResult(synthesizer->GetOutputExtension(project, Utf8ToUtf16(Configuration), extension));
    return rtl::ChangeFileExt(OutputFolder, "." + Utf16ToUtf8(extension));
}

// Stamped vendors use a fixed name in the output folder: project "C:/P/fpga.prj" with folder
// "C:/P/Out/" gives "C:/P/Out/fpga_synthesis.out".
std::string TFlowStage_SynthFPGAProject::GetSynthesisOutputPath() {
    const std::string folder = OutputFolderPart(OutputFolder);
    if (folder.empty())
        return {};
    if (IsStampedVendor()) {
        const std::string fileName = rtl::ExtractFileName(ProjectPath);
        const std::string extension = rtl::ExtractFileExt(fileName);
        const std::string name = extension.empty() ? fileName : rtl::StringReplace(fileName, extension, "", rtl::TReplaceFlag::ReplaceAll);
        return folder + name + "_synthesis.out";
    }
    rtl::ComPtr<IHDLSynthesizer> synthesizer = GetSynthesizer();
    return SynthesizerOutputPath(synthesizer.get(), GetProject().get());
}

std::string TFlowStage_SynthFPGAProject::GetOutputFileName() {
    rtl::ComPtr<IHDLSynthesizer> synthesizer = GetSynthesizer();
    return rtl::ExtractFileName(SynthesizerOutputPath(synthesizer.get(), GetProject().get()));
}

bool TFlowStage_SynthFPGAProject::HasOutput() {
    const std::string path = GetSynthesisOutputPath();
    return !path.empty() && rtl::FileExists(path);
}

rtl::TDateTime TFlowStage_SynthFPGAProject::GetOutputDate() { return GetFileDate(GetSynthesisOutputPath()); }

// The base input date moved forward to the newest constraint file of the configuration; project
// sources are not counted here.
rtl::TDateTime TFlowStage_SynthFPGAProject::GetInputDate() {
    rtl::TDateTime date = TProcessFlowStage::GetInputDate();
    if (rtl::ComPtr<IProject> project = GetProject())
        date = ConstraintFilesDate(project.get(), Configuration, date);
    return date;
}

// Raises before anything runs when the synthesizer, the open project or the output folder is
// missing. It returns prFailed only when the synthesis itself fails.
TProcessFlowResult TFlowStage_SynthFPGAProject::Execute(IProcessFlowRunner*) {
    rtl::ComPtr<IHDLSynthesizer> synthesizer = GetSynthesizer();
    if (!synthesizer)
        throw EFlowStageCannotRun("\"" + Caption + "\" cannot run: the HDL synthesizer is not available");
    rtl::ComPtr<IProject> project = GetProject();
    if (!project)
        throw EFlowStageCannotRun("\"" + Caption + "\" cannot run: the project \"" + ProjectPath + "\" is not open");
    const std::string output = GetSynthesisOutputPath();
    if (output.empty())
        NoOutputFolder(Caption);
    rtl::BOOL32 succeeded = rtl::kFalse32;
    rtl::CheckResult(synthesizer->Synthesize(project.get(), Utf8ToUtf16(Configuration), succeeded));
    if (!rtl::FromBool32(succeeded))
        return prFailed;
    // For the stamped vendor, the output file is made to carry the synthesis time after success.
    if (IsStampedVendor()) {
        const rtl::TDateTime now = rtl::Now();
        // The vendor's own log, when its tools wrote one, is kept; it only takes the synthesis time.
        if (rtl::FileExists(output)) {
            if (!rtl::FileSetDate(output, now))
                throw rtl::Exception("The date of \"" + output + "\" cannot be set");
        } else {
            // Without a log a small stamp is written: a row of 57 stars, a line with one star, the
            // time as hh:mm:ss, another one-star line and the stars again, each line ended by CR
            // LF.
            const std::string stars(57, '*');
            std::ofstream out(output, std::ios::binary | std::ios::trunc);
            out << stars << "\r\n*\r\n" << TimeText(now) << "\r\n*\r\n" << stars << "\r\n";
            if (!out)
                throw rtl::Exception("The synthesis stamp \"" + output + "\" cannot be written");
        }
    }
    return prDone;
}

// ---- Core generation -------------------------------------------------------------------------------------

namespace {

// The generated file of a core: the output folder, then the prefix and the core's designator in
// lower case, then the device's core file suffix. Empty without output folder.
std::string CoreOutputPath(const std::string& outputPath, const char* prefix, INexusCore* core, INexusDevice* device) {
    // Example: folder "C:/P/Out/", prefix "Memory_", designator "U_Ram" and suffix ".edn" give
    // "C:/P/Out/memory_u_ram.edn".
    const std::string folder = OutputFolderPart(outputPath);
    if (!core || folder.empty())
        return {};
    std::u16string designator;
    rtl::CheckResult(core->GetBaseComponentDesignator(designator));
    std::string suffix;
    if (device)
        suffix = DeviceText(device, &INexusDevice::GetCoreFileSuffix);
    // Only the file name is lower-cased: folders keep their letter case on disk.
    return folder + rtl::LowerCase(prefix + Utf16ToUtf8(designator)) + suffix;
}

// Example: ("Vendor", "X") appends "|Vendor=X", after CheckParameterTextValue has seen the value.
void AppendParameter(std::string& text, const char* name, const std::string& value) {
    CheckParameterTextValue(name, value);
    text += "|";
    text += name;
    text += "=";
    text += value;
}

// Runs the core generator over the core; prDone when it reports success.
TProcessFlowResult GenerateCore(const char* prefix, INexusCore* core, INexusDevice* device,
                                const std::string& outputPath, const std::string& hexFile,
                                const std::string& caption) {
    if (!core)
        return prFailed;
    if (outputPath.empty())
        NoOutputFolder(caption);
    std::u16string generatorParameters;
    rtl::CheckResult(core->GetGeneratorParameters(generatorParameters));
    std::u16string designator;
    rtl::CheckResult(core->GetBaseComponentDesignator(designator));
    // The same lower-cased prefix and base designator that CoreOutputPath puts in the file name,
    // so the generator and the output check use one name.
    const std::string componentName = rtl::LowerCase(prefix + Utf16ToUtf8(designator));
    CheckParameterTextValue("ComponentName", componentName);
    std::string text = "ComponentName=" + componentName;
    AppendParameter(text, "Filename", outputPath);
    text += Utf16ToUtf8(generatorParameters);
    // A hex file is added only when there is one; clock stages pass none.
    if (!hexFile.empty())
        AppendParameter(text, "HexFilename", hexFile);
    if (device) {
        AppendParameter(text, "Vendor", DeviceText(device, &INexusDevice::GetVendor));
        AppendParameter(text, "DeviceFamily", DeviceText(device, &INexusDevice::GetDeviceFamily));
    }
    // The generator is asked for only after the text is built, so a value that fails its check
    // raises before availability is tested.
    rtl::ComPtr<IPeskWandomir> generator;
    rtl::CheckResult(GetPeskWandomir(generator.put()));
    if (!generator)
        throw EFlowStageCannotRun("\"" + caption + "\" cannot run: the core generator is not available");
    rtl::BOOL32 succeeded = rtl::kFalse32;
    rtl::CheckResult(generator->Generate(Utf8ToUtf16(text), succeeded));
    return rtl::FromBool32(succeeded) ? prDone : prFailed;
}

std::string BaseDesignator(INexusCore* core) {
    std::u16string designator;
    rtl::CheckResult(core->GetBaseComponentDesignator(designator));
    return Utf16ToUtf8(designator);
}

} // namespace

TFlowStage_SynthesizeMemory::TFlowStage_SynthesizeMemory(std::string name, std::string description)
    : TProcessFlowStage(name, name, std::move(description)) {}

// Example: processor "U1" whose embedded project is "app.prj" gives the name "Synthesize U1
// (app.prj)". Without a processor, the designator is empty.
rtl::ComPtr<TFlowStage_SynthesizeMemory> TFlowStage_SynthesizeMemory::Create(INexusCore* processorCore,
                                                                             INexusCore* memoryCore,
                                                                             INexusDevice* device) {
    const std::string designator = processorCore ? BaseDesignator(processorCore) : std::string();
    std::string title = designator;
    if (processorCore) {
        rtl::ComPtr<IProject> embedded;
        rtl::CheckResult(processorCore->GetEmbeddedProject(embedded.put()));
        if (embedded)
            title += " (" + FileNameOf(embedded.get()) + ")";
    }
    rtl::ComPtr<TFlowStage_SynthesizeMemory> stage(
        new TFlowStage_SynthesizeMemory("Synthesize " + title, "Synthesize EDIF for " + designator + " memory"));
    stage->ProcessorCore = processorCore;
    stage->MemoryCore = memoryCore;
    stage->Device = device;
    return stage;
}

// For a memory without a processor, the name comes from the memory's own designator, and the
// program file name is kept as GetInputFileName's last fallback.
rtl::ComPtr<TFlowStage_SynthesizeMemory> TFlowStage_SynthesizeMemory::CreateForComponent(std::string programFileName,
                                                                                         INexusCore* memoryCore,
                                                                                         INexusDevice* device) {
    const std::string designator = memoryCore ? BaseDesignator(memoryCore) : std::string();
    rtl::ComPtr<TFlowStage_SynthesizeMemory> stage(
        new TFlowStage_SynthesizeMemory("Synthesize " + designator, "Synthesize EDIF for " + designator + " memory"));
    stage->MemoryCore = memoryCore;
    stage->Device = device;
    stage->ProgramFileName = std::move(programFileName);
    return stage;
}

// Three sources, tried in order: the tool chain's rom outputs when there is a processor, then the
// memory core's program file path, then ProgramFileName.
std::string TFlowStage_SynthesizeMemory::GetInputFileName() {
    if (ProcessorCore) {
        std::string result;
        rtl::ComPtr<IProject> project;
        rtl::CheckResult(ProcessorCore->GetEmbeddedProject(project.put()));
        rtl::ComPtr<IEmbeddedToolchainManager> manager;
        GetEmbeddedToolchainManager(manager);
        if (!project || !manager || !MemoryCore)
            return result;
        rtl::ComPtr<IEmbeddedTool> tool;
        rtl::CheckResult(manager->GetTool(kEmbeddedOutputTool, tool.put()));
        if (!tool)
            return result;
        rtl::CheckResult(tool->SetProject(project.get(), 1));
        std::u16string addressText, designator;
        rtl::CheckResult(MemoryCore->GetParameterValue(u"ProgramDownloadAddress", addressText));
        rtl::CheckResult(MemoryCore->GetComponentDesignator(designator));
        // ParseMemorySizeValue gives 0 for text it cannot read, so such a memory then matches by
        // name or by a rom starting at 0.
        const int64_t address = ParseMemorySizeValue(Utf16ToUtf8(addressText));
        int32_t count = 0;
        rtl::CheckResult(tool->GetOutputCount(count));
        for (int32_t i = 0; i < count; ++i) {
            rtl::ComPtr<IEmbeddedToolOutput> output;
            rtl::CheckResult(tool->GetOutput(i, output.put()));
            if (!output)
                continue;
            std::u16string kind, memoryName, file;
            rtl::CheckResult(output->GetKind(kind));
            if (!SameTextAscii(Utf16ToUtf8(kind), "rom"))
                continue;
            int64_t start = 0;
            rtl::CheckResult(output->GetStartAddress(start));
            rtl::CheckResult(output->GetMemoryName(memoryName));
            // A rom output matches by start address or by a memory name equal to the memory core's
            // designator. Later matches overwrite earlier ones, so the last match wins.
            if (start == address || SameTextAscii(Utf16ToUtf8(memoryName), Utf16ToUtf8(designator))) {
                rtl::CheckResult(output->GetFileName(project.get(), file));
                result = Utf16ToUtf8(file);
            }
        }
        return result;
    }
    if (MemoryCore) {
        std::u16string path;
        rtl::CheckResult(MemoryCore->GetProgramFilePath(path));
        return Utf16ToUtf8(path);
    }
    return ProgramFileName;
}

std::string TFlowStage_SynthesizeMemory::GetMemoryOutputPath() {
    return CoreOutputPath(OutputFolder, "Memory_", MemoryCore.get(), Device.get());
}

std::string TFlowStage_SynthesizeMemory::GetOutputFileName() { return rtl::ExtractFileName(GetMemoryOutputPath()); }

bool TFlowStage_SynthesizeMemory::HasOutput() {
    const std::string path = GetMemoryOutputPath();
    return !path.empty() && rtl::FileExists(path);
}

rtl::TDateTime TFlowStage_SynthesizeMemory::GetOutputDate() { return GetFileDate(GetMemoryOutputPath()); }

// The file from GetInputFileName goes to the generator as HexFilename; an empty one is left out.
TProcessFlowResult TFlowStage_SynthesizeMemory::Execute(IProcessFlowRunner*) {
    if (!MemoryCore)
        return prFailed;
    return GenerateCore("Memory_", MemoryCore.get(), Device.get(), GetMemoryOutputPath(), GetInputFileName(), Caption);
}

TFlowStage_SynthesizeClocks::TFlowStage_SynthesizeClocks(std::string name, std::string description)
    : TProcessFlowStage(name, name, std::move(description)) {}

rtl::ComPtr<TFlowStage_SynthesizeClocks> TFlowStage_SynthesizeClocks::Create(INexusCore* clockCore,
                                                                             INexusDevice* device) {
    const std::string designator = clockCore ? BaseDesignator(clockCore) : std::string();
    rtl::ComPtr<TFlowStage_SynthesizeClocks> stage(rtl::MakeCounted<TFlowStage_SynthesizeClocks>(
        "Synthesize " + designator, "Synthesize EDIF for " + designator + " clock manager"));
    stage->ClockCore = clockCore;
    stage->Device = device;
    return stage;
}

std::string TFlowStage_SynthesizeClocks::GetClockOutputPath() {
    return CoreOutputPath(OutputFolder, "Clock_", ClockCore.get(), Device.get());
}

bool TFlowStage_SynthesizeClocks::HasOutput() {
    const std::string path = GetClockOutputPath();
    return !path.empty() && rtl::FileExists(path);
}

rtl::TDateTime TFlowStage_SynthesizeClocks::GetOutputDate() { return GetFileDate(GetClockOutputPath()); }

TProcessFlowResult TFlowStage_SynthesizeClocks::Execute(IProcessFlowRunner*) {
    if (!ClockCore)
        return prFailed;
    return GenerateCore("Clock_", ClockCore.get(), Device.get(), GetClockOutputPath(), {}, Caption);
}

// ---- Memory sizes ----------------------------------------------------------------------------------------

bool ParseMemorySize(std::string_view text, int64_t& value) {
    // Underscores are dropped, then a trailing K (1024) or M (1048576) sets the multiplier, then
    // hex after 0x or decimal is read. Example: "0x1_000K" becomes "0x1000", which is 4096, times
    // 1024 gives 4194304.
    value = 0;
    int64_t multiplier = 1;
    std::string rest;
    for (char c : text)
        if (c != '_')
            rest += c;
    if (!rest.empty() && (rest.back() == 'k' || rest.back() == 'K')) {
        multiplier = 1024;
        rest.pop_back();
    }
    if (!rest.empty() && (rest.back() == 'm' || rest.back() == 'M')) {
        multiplier = 1048576;
        rest.pop_back();
    }
    int64_t number = 0;
    // Hex is read as 32-bit unsigned and decimal as 32-bit signed. The product is formed in 64
    // bits, so "0xFFFFFFFFM" does not overflow.
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        uint32_t hex = 0;
        if (!TryHexToInt(std::string_view(rest).substr(2), hex))
            return false;
        number = static_cast<int64_t>(hex);
    } else {
        int32_t decimal = 0;
        if (!TryParseInteger(rest, decimal))
            return false;
        number = decimal;
    }
    value = number * multiplier;
    return true;
}

// The failure flag is dropped: text that cannot be read gives 0, because ParseMemorySize sets
// value to 0 first.
int64_t ParseMemorySizeValue(std::string_view text) {
    int64_t value = 0;
    ParseMemorySize(text, value);
    return value;
}

} // namespace gorvik
