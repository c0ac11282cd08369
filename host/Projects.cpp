/*
 * Reads a host project settings file into a THostProject and answers the plug-in's project,
 * configuration, document and embedded-tool interfaces from that in-memory copy. Reload parses the
 * whole file and records the file's stamp taken before the read. ReloadIfChanged and LookAtFile
 * compare a fresh stamp with the recorded ones, so an unchanged file is not parsed again. Compile,
 * CompileAsp and GenerateHDL build nothing: they log the call, check the result the file recorded
 * and, on success, write each listed output file with a one-line note naming the project.
 * THostEmbeddedTool keeps the project given to SetProject and hands out copies of its embedded
 * outputs.
 */
#include "host/Projects.h"

#include "host/Host.h"
#include "host/Workspace.h"
#include "rtl/Classes.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"

#include <fstream>

#include <sys/stat.h>

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// Turns every backslash into a forward slash, so "Out\\a.hex" becomes "Out/a.hex". Stored paths
// pass through it, which lets Resolve test only for '/' and lets HasDocument compare like with
// like.
std::string Slashes(std::string_view path) {
    return rtl::StringReplace(path, "\\", "/", rtl::TReplaceFlag::ReplaceAll);
}

// Compares case-insensitively, and a missing Result key (empty text) counts as Succeeded. Any
// other text raises with the file name, and Reload does this before it changes any field.
THostBuildResult ParseResult(const std::string& text, const std::string& fileName) {
    if (text.empty() || rtl::SameText(text, "Succeeded"))
        return THostBuildResult::Succeeded;
    if (rtl::SameText(text, "Failed"))
        return THostBuildResult::Failed;
    if (rtl::SameText(text, "Cancelled"))
        return THostBuildResult::Cancelled;
    throw rtl::Exception(fileName + ": \"" + text +
                         "\" is not a build result (Succeeded, Failed, Cancelled)");
}

// The values of Prefix1, Prefix2, ... of a section, up to the first missing one.
std::vector<std::string> Numbered(const rtl::TCustomIniFile& file, std::string_view section,
                                  std::string_view prefix) {
    // A key that is present with an empty value still counts and adds an empty string.
    std::vector<std::string> values;
    for (int i = 1;; ++i) {
        const std::string key = std::string(prefix) + rtl::IntToStr(i);
        if (!file.ValueExists(section, key))
            return values;
        values.push_back(file.ReadString(section, key, ""));
    }
}

// A ';'-delimited list, each file double-quoted when it holds a delimiter, blank or quote.
std::string JoinFiles(const std::vector<std::string>& files) {
    // Example: {"a.vhd", "my file.vhd"} gives a.vhd;"my file.vhd", and x"y gives "x""y" because
    // inner quotes are doubled. An empty list gives an empty string.
    std::string text;
    for (const std::string& file : files) {
        if (!text.empty())
            text += ';';
        if (file.find_first_of("; \"") == std::string::npos) {
            text += file;
            continue;
        }
        text += '"';
        for (const char c : file)
            text += c == '"' ? std::string("\"\"") : std::string(1, c);
        text += '"';
    }
    return text;
}

// Gives the text written to the log. The empty string after the switch is reached only for a value
// outside the three enumerators.
std::string ResultText(THostBuildResult result) {
    switch (result) {
    case THostBuildResult::Succeeded:
        return "Succeeded";
    case THostBuildResult::Failed:
        return "Failed";
    case THostBuildResult::Cancelled:
        return "Cancelled";
    }
    return "";
}

} // namespace

// Asks the object for IHostProjectAccess: a THostProject answers with itself, and any other object
// yields nullptr.
THostProject* HostProjectOf(rtl::IInterface* object) {
    rtl::ComPtr<IHostProjectAccess> access;
    if (!rtl::Supports<IHostProjectAccess>(object, access))
        return nullptr;
    return access->HostProject();
}

// ---- Documents and configurations ---------------------------------------------------------------

rtl::HRESULT THostProjectDocument::GetFileName(std::u16string& fileName) {
    // Only the last path component, so "/p/src/Top.vhd" gives "Top.vhd".
    fileName = Utf8ToUtf16(rtl::ExtractFileName(FFullPath));
    return rtl::S_OK;
}

rtl::HRESULT THostProjectDocument::GetFullPath(std::u16string& path) {
    path = Utf8ToUtf16(FFullPath);
    return rtl::S_OK;
}

rtl::HRESULT THostConfiguration::GetName(std::u16string& name) {
    name = Utf8ToUtf16(Name);
    return rtl::S_OK;
}

rtl::HRESULT THostConfiguration::GetConstraintFileCount(int32_t& count) {
    count = static_cast<int32_t>(ConstraintFiles.size());
    return rtl::S_OK;
}

rtl::HRESULT THostConfiguration::GetConstraintFile(int32_t index, std::u16string& fileName) {
    fileName.clear();
    // An index outside the list leaves fileName empty and returns what SafeCall gives for the
    // thrown EListError.
    if (index < 0 || static_cast<size_t>(index) >= ConstraintFiles.size())
        return rtl::SafeCall(
            [&] { throw rtl::EListError("List index out of bounds (" + Number(index) + ")"); });
    fileName = Utf8ToUtf16(ConstraintFiles[static_cast<size_t>(index)]);
    return rtl::S_OK;
}

// ---- THostProject -------------------------------------------------------------------------------

THostProject::THostProject(THostLink link, std::string fileName, std::string kind)
    : FLink(std::move(link)), FFullPath(Slashes(fileName)), FKind(std::move(kind)) {
    // Reload raises when the file is missing or holds a bad Result, which makes construction fail.
    // The look state is then seeded from this first read, so LookAtFile reports None until the
    // file changes.
    Reload();
    FLookStamp = FReadStamp;
    FLookConfigurations = ConfigurationDevices();
}

// With no path, Reload, ReloadIfChanged and LookAtFile return at once, so documents arrive only
// through AddDocument.
THostProject::THostProject(THostLink link) : FLink(std::move(link)), FKind("FREEDOCUMENTS") {}

rtl::HRESULT THostProject::QueryInterface(const rtl::TGUID& iid, void** obj) {
    // Example: an "EMBEDDEDPROJECT" project refuses IFPGAProject and IHDLGeneratorProject but
    // answers IEmbeddedProject. The "FREEDOCUMENTS" kind refuses all three. Every other IID goes
    // to the base QueryInterface.
    const bool refused = (iid == gorvik::IFPGAProject::IID && !rtl::SameText(FKind, "FPGAPROJECT")) ||
                         (iid == gorvik::IHDLGeneratorProject::IID && !rtl::SameText(FKind, "FPGAPROJECT")) ||
                         (iid == gorvik::IEmbeddedProject::IID && !rtl::SameText(FKind, "EMBEDDEDPROJECT"));
    if (refused) {
        if (obj)
            *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    return Implements::QueryInterface(iid, obj);
}

// Example: for project "/p/Board.prj", "Out\\x.hex" becomes "/p/Out/x.hex". An empty value stays
// empty, and a path starting with '/' is kept as it is.
std::string THostProject::Resolve(const std::string& relative) const {
    const std::string path = Slashes(relative);
    if (path.empty() || path.front() == '/')
        return path;
    return rtl::ExtractFilePath(FFullPath) + path;
}

std::optional<THostProject::TFileStamp> THostProject::CurrentStamp() const {
    // Uses POSIX stat with its nanosecond mtime and ctime fields. Any stat failure, such as a
    // removed file, gives no stamp.
    struct stat status {};
    if (::stat(FFullPath.c_str(), &status) != 0)
        return std::nullopt;
    return TFileStamp{
        static_cast<int64_t>(status.st_mtim.tv_sec),  static_cast<int64_t>(status.st_mtim.tv_nsec),
        static_cast<int64_t>(status.st_size),         static_cast<int64_t>(status.st_ctim.tv_sec),
        static_cast<int64_t>(status.st_ctim.tv_nsec), static_cast<uint64_t>(status.st_dev),
        static_cast<uint64_t>(status.st_ino)};
}

void THostProject::ReloadIfChanged() {
    if (FFullPath.empty())
        return;
    const std::optional<TFileStamp> stamp = CurrentStamp();
    // Reloads when the file cannot be stat'ed now or was never read. For a file that has gone,
    // Reload's existence check then raises.
    if (stamp && FReadStamp && *stamp == *FReadStamp)
        return;
    Reload();
}

std::vector<std::string> THostProject::ConfigurationDevices() const {
    std::vector<std::string> devices;
    // Example: a configuration "Board" with device "D1" gives "Board=D1". Comparing these strings
    // lets LookAtFile tell a rename or device change apart from other edits.
    for (const auto& configuration : FConfigurations)
        devices.push_back(configuration->Name + "=" + configuration->Device);
    return devices;
}

THostProject::TFileChange THostProject::LookAtFile() {
    if (FFullPath.empty())
        return TFileChange::None;
    const std::optional<TFileStamp> stamp = CurrentStamp();
    // A file that is not there returns None without touching FLookStamp, so the next look tries
    // again.
    if (!stamp || stamp == FLookStamp)
        return TFileChange::None;
    // Stored before Reload, so if Reload raises the change is still taken as seen, and later looks
    // return None until the file changes again.
    FLookStamp = stamp;
    // A refresh of the configurations may have read it since.
    if (stamp != FReadStamp)
        Reload();
    // Example: {"Board=D1"} becoming {"Board=D2"} gives Configurations, while an edit only to
    // [Documents] gives Contents.
    std::vector<std::string> configurations = ConfigurationDevices();
    const bool rebind = configurations != FLookConfigurations;
    FLookConfigurations = std::move(configurations);
    return rebind ? TFileChange::Configurations : TFileChange::Contents;
}

void THostProject::Reload() {
    if (FFullPath.empty())
        return;
    // A missing file raises before any field changes.
    if (!rtl::FileExists(FFullPath))
        throw rtl::Exception("The project file \"" + FFullPath + "\" does not exist");
    // Taken before the read, so a change made while reading is read next time.
    const std::optional<TFileStamp> stamp = CurrentStamp();
    rtl::TMemIniFile file(FFullPath);
    // What can be wrong is read first: a file that cannot be read leaves the project as it was.
    const THostBuildResult compileResult = ParseResult(file.ReadString("Compile", "Result", ""), FFullPath);
    const THostBuildResult downloadResult = ParseResult(file.ReadString("Download", "Result", ""), FFullPath);
    // The file name without its extension: "Board.prj" gives "Board", and so the default output
    // folder "Project Outputs for Board", which Resolve places in the project folder.
    const std::string name = rtl::ChangeFileExt(rtl::ExtractFileName(FFullPath), "");
    FOutputFolder = Resolve(file.ReadString("Project", "OutputFolder", "Project Outputs for " + name));
    // With no BuildFolder key the build folder equals the output folder. A key that is present but
    // empty resolves to an empty path.
    FBuildFolder = file.ValueExists("Project", "BuildFolder")
                       ? Resolve(file.ReadString("Project", "BuildFolder", ""))
                       : FOutputFolder;
    // The lists are cleared and refilled, so a reload drops documents added through AddDocument
    // that the file does not list.
    FDocuments.clear();
    for (const std::string& document : Numbered(file, "Documents", "Document"))
        FDocuments.emplace_back(new THostProjectDocument(Resolve(document)));
    FConfigurations.clear();
    // Sections are numbered from 1 and stop at the first missing one, like the numbered keys. Name
    // defaults to the section name, such as "Configuration2".
    for (int i = 1;; ++i) {
        const std::string section = "Configuration" + rtl::IntToStr(i);
        if (!file.SectionExists(section))
            break;
        rtl::ComPtr<THostConfiguration> configuration(new THostConfiguration);
        configuration->Name = file.ReadString(section, "Name", section);
        configuration->Device = file.ReadString(section, "Device", "");
        for (const std::string& constraint : Numbered(file, section, "ConstraintFile"))
            configuration->ConstraintFiles.push_back(Resolve(constraint));
        FConfigurations.push_back(configuration);
    }
    FDevice = file.ReadString("Embedded", "Device", "");
    // Defaults to the Device value just read, so it stays equal to it when the key is absent.
    FTargetDevice = file.ReadString("Embedded", "TargetDevice", FDevice);
    FProcessor = file.ReadString("Embedded", "Processor", "");
    FToolchain = file.ReadString("Embedded", "Toolchain", "");
    FOutputs.clear();
    for (int i = 1;; ++i) {
        const std::string section = "Output" + rtl::IntToStr(i);
        if (!file.SectionExists(section))
            break;
        THostEmbeddedOutput output;
        output.File = Resolve(file.ReadString(section, "File", ""));
        output.Kind = file.ReadString(section, "Kind", "rom");
        // Text that StrToInt64Def cannot parse gives 0. Kind defaults to "rom".
        output.StartAddress = rtl::StrToInt64Def(file.ReadString(section, "StartAddress", "0"), 0);
        output.Memory = file.ReadString(section, "Memory", "");
        FOutputs.push_back(output);
    }
    // The results parsed at the top are stored only here, once the read has got this far.
    FCompileResult = compileResult;
    FCompileOutputs.clear();
    for (const std::string& output : Numbered(file, "Compile", "Output"))
        FCompileOutputs.push_back(Resolve(output));
    // Generation is on when ReadBool reads it as true or when the text is "True" in any letter
    // case.
    FHDLGeneration = file.ReadBool("HDL", "Generation", false) ||
                     rtl::SameText(file.ReadString("HDL", "Generation", ""), "True");
    FGeneratedFiles.clear();
    for (const std::string& generated : Numbered(file, "HDL", "GeneratedFile"))
        FGeneratedFiles.push_back(Resolve(generated));
    FDownloadResult = downloadResult;
    // Recorded last, so a read that raises leaves FReadStamp as it was, and ReloadIfChanged tries
    // again next time.
    FReadStamp = stamp;
}

void THostProject::AddDocument(const std::string& fullPath) {
    // The path is slash-normalised and compared case-insensitively, so "C:\\a\\Top.vhd" and
    // "c:/a/top.vhd" count as one document.
    if (!HasDocument(fullPath))
        FDocuments.emplace_back(new THostProjectDocument(Slashes(fullPath)));
}

bool THostProject::HasDocument(std::string_view fullPath) const {
    const std::string path = Slashes(fullPath);
    for (const auto& document : FDocuments)
        if (rtl::SameText(document->FullPath(), path))
            return true;
    return false;
}

THostConfiguration* THostProject::FindConfiguration(std::string_view name) const {
    // The first case-insensitive match wins, and nullptr means no configuration has that name.
    for (const auto& configuration : FConfigurations)
        if (rtl::SameText(configuration->Name, name))
            return configuration.get();
    return nullptr;
}

void THostProject::Record(const char* operation, std::vector<std::string> arguments) const {
    // The quoted project path goes first in the arguments of every logged operation.
    arguments.insert(arguments.begin(), Quote(FFullPath));
    FLink.Host().Log().Record("Project", operation, std::move(arguments));
}

void THostProject::WriteOutputs(const std::vector<std::string>& files) const {
    for (const std::string& file : files) {
        const std::string folder = rtl::ExtractFileDir(file);
        // A bare file name has no folder and is written relative to the current directory. A
        // folder that cannot be made raises, and files written earlier in the list stay written.
        if (!folder.empty() && !rtl::ForceDirectories(folder))
            throw rtl::Exception("The output folder \"" + folder + "\" cannot be created");
        // Truncating rewrites the file, which gives it a newer modification time. The single
        // stream check after the write catches both a failed open and a failed write.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "Built by the host from " << FFullPath << "\r\n";
        if (!out)
            throw rtl::Exception("The output file \"" + file + "\" cannot be written");
    }
}

rtl::HRESULT THostProject::GetFileName(std::u16string& fileName) {
    // The free-documents project reports the name "Free Documents" because it has no path.
    fileName =
        Utf8ToUtf16(FFullPath.empty() ? std::string("Free Documents") : rtl::ExtractFileName(FFullPath));
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetFullPath(std::u16string& path) {
    path = Utf8ToUtf16(FFullPath);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetBuildFolder(std::u16string& folder) {
    folder = Utf8ToUtf16(FBuildFolder);
    return rtl::S_OK;
}

// The flags are ignored, and there is one output folder for every request.
rtl::HRESULT THostProject::GetOutputFolder(int32_t, std::u16string& folder) {
    folder = Utf8ToUtf16(FOutputFolder);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetDocumentCount(int32_t& count) {
    count = static_cast<int32_t>(FDocuments.size());
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetDocument(int32_t index, gorvik::IProjectDocument** document) {
    if (document)
        *document = nullptr;
    // The out pointer is cleared first, so a failed call leaves it null. The index check raises
    // inside SafeCall.
    return rtl::SafeCall([&] {
        if (index < 0 || static_cast<size_t>(index) >= FDocuments.size())
            throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
        *document =
            rtl::ComPtr<gorvik::IProjectDocument>(FDocuments[static_cast<size_t>(index)].get()).detach();
    });
}

rtl::HRESULT THostProject::GetConfigurationCount(int32_t& count) {
    count = static_cast<int32_t>(FConfigurations.size());
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetConfigurationAt(int32_t index, gorvik::IConfiguration** configuration) {
    if (configuration)
        *configuration = nullptr;
    return rtl::SafeCall([&] {
        if (index < 0 || static_cast<size_t>(index) >= FConfigurations.size())
            throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
        *configuration =
            rtl::ComPtr<gorvik::IConfiguration>(FConfigurations[static_cast<size_t>(index)].get()).detach();
    });
}

rtl::HRESULT THostProject::GetConfiguration(const std::u16string& name,
                                            gorvik::IConfiguration** configuration) {
    if (configuration)
        *configuration = nullptr;
    // An unknown name still returns S_OK, with a null configuration.
    if (THostConfiguration* found = FindConfiguration(Utf16ToUtf8(name)))
        *configuration = rtl::ComPtr<gorvik::IConfiguration>(found).detach();
    return rtl::S_OK;
}

rtl::HRESULT THostProject::RefreshConfigurations() {
    return rtl::SafeCall([&] {
        Record("RefreshConfigurations");
        // Asked for every device at every refresh of the Devices view: an unchanged file is not
        // parsed again.
        ReloadIfChanged();
    });
}

rtl::HRESULT THostProject::Refresh(rtl::BOOL32& refreshed) {
    refreshed = rtl::kFalse32;
    return rtl::SafeCall([&] {
        Record("Refresh");
        // Always rereads, ignoring the stamp. refreshed stays false when Reload raises.
        Reload();
        refreshed = rtl::kTrue32;
    });
}

rtl::HRESULT THostProject::Compile(rtl::BOOL32 buildAll, rtl::BOOL32& cancelled, rtl::BOOL32& succeeded) {
    cancelled = rtl::kFalse32;
    succeeded = rtl::kFalse32;
    return rtl::SafeCall([&] {
        // buildAll is only logged. The result is the [Compile] Result from the last read:
        // Cancelled sets cancelled, Failed leaves both flags false, and outputs are written only
        // for Succeeded.
        Record("Compile", {Flag(buildAll), ResultText(FCompileResult)});
        if (FCompileResult == THostBuildResult::Succeeded)
            WriteOutputs(FCompileOutputs);
        cancelled = rtl::ToBool32(FCompileResult == THostBuildResult::Cancelled);
        succeeded = rtl::ToBool32(FCompileResult == THostBuildResult::Succeeded);
    });
}

rtl::HRESULT THostProject::ShowOptions(const std::u16string& pageName) {
    return rtl::SafeCall([&] { Record("ShowOptions", {Quote(pageName)}); });
}

rtl::HRESULT THostProject::MakeFocused() {
    return rtl::SafeCall([&] {
        Record("MakeFocused");
        // Tells the host's workspace that this project now has the focus.
        FLink.Host().Workspace().SetFocused(this);
    });
}

rtl::HRESULT THostProject::PrepareForRun() {
    return rtl::SafeCall([&] { Record("PrepareForRun"); });
}

rtl::HRESULT THostProject::GetConfigurationDevice(const std::u16string& configuration,
                                                  std::u16string& device) {
    // An unknown configuration gives an empty device and still returns S_OK.
    device.clear();
    if (const THostConfiguration* found = FindConfiguration(Utf16ToUtf8(configuration)))
        device = Utf8ToUtf16(found->Device);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetDeviceName(std::u16string& name) {
    name = Utf8ToUtf16(FDevice);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetTargetDeviceName(std::u16string& name) {
    name = Utf8ToUtf16(FTargetDevice);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GetProcessorName(std::u16string& name) {
    name = Utf8ToUtf16(FProcessor);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::CompileAsp(const std::u16string& parameters, rtl::BOOL32& succeeded) {
    succeeded = rtl::kFalse32;
    return rtl::SafeCall([&] {
        Record("CompileAsp", {Quote(parameters), ResultText(FCompileResult)});
        if (FCompileResult != THostBuildResult::Succeeded)
            return;
        // Example: "/p/Board.prj" writes "Board.VHD" in the output folder.
        const std::string name = rtl::ChangeFileExt(rtl::ExtractFileName(FFullPath), ".VHD");
        WriteOutputs({rtl::IncludeTrailingPathDelimiter(FOutputFolder) + name});
        succeeded = rtl::kTrue32;
    });
}

rtl::HRESULT THostProject::CancelBuild() {
    return rtl::SafeCall([&] { Record("CancelBuild"); });
}

rtl::HRESULT THostProject::HasHDLGeneration(rtl::BOOL32& has) {
    has = rtl::ToBool32(FHDLGeneration);
    return rtl::S_OK;
}

rtl::HRESULT THostProject::GenerateHDL(const std::u16string& parameters, rtl::BOOL32& succeeded) {
    succeeded = rtl::kFalse32;
    return rtl::SafeCall([&] {
        Record("GenerateHDL", {Quote(parameters), ResultText(FCompileResult)});
        // Follows the compile result, not the HDL Generation setting.
        if (FCompileResult != THostBuildResult::Succeeded)
            return;
        WriteOutputs(FGeneratedFiles);
        succeeded = rtl::kTrue32;
    });
}

rtl::HRESULT THostProject::GetGeneratedFiles(const std::u16string&, std::u16string& files) {
    // The configuration argument is ignored, so every configuration gets the same list.
    files = Utf8ToUtf16(JoinFiles(FGeneratedFiles));
    return rtl::S_OK;
}

// ---- Tool chain ---------------------------------------------------------------------------------

rtl::HRESULT THostEmbeddedTool::SetProject(gorvik::IProject* project, int32_t mode) {
    return rtl::SafeCall([&] {
        // A null project, or one that is not a host project, leaves FProject null, so the tool
        // then reports no outputs.
        THostProject* hostProject = HostProjectOf(project);
        // Asked for every device at every refresh: the quoted text only for a log.
        if (FLink.Host().Log().IsRecording())
            FLink.Host().Log().Record(
                "EmbeddedTool", "SetProject",
                {Number(FIndex), Quote(hostProject ? hostProject->FullPath() : ""), Number(mode)});
        FProject = hostProject;
    });
}

rtl::HRESULT THostEmbeddedTool::GetOutputCount(int32_t& count) {
    // Read from the project on each call, so a reload between calls shows up.
    count = FProject ? static_cast<int32_t>(FProject->EmbeddedOutputs().size()) : 0;
    return rtl::S_OK;
}

rtl::HRESULT THostEmbeddedTool::GetOutput(int32_t index, gorvik::IEmbeddedToolOutput** output) {
    if (output)
        *output = nullptr;
    return rtl::SafeCall([&] {
        // With no project set, every index counts as out of bounds.
        if (!FProject || index < 0 || static_cast<size_t>(index) >= FProject->EmbeddedOutputs().size())
            throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
        // The output entry is copied, so a later reload does not change outputs already handed
        // out.
        rtl::ComPtr<gorvik::IEmbeddedToolOutput> result(
            new THostEmbeddedToolOutput(FProject->EmbeddedOutputs()[static_cast<size_t>(index)]));
        *output = result.detach();
    });
}

// The project argument is ignored. File already holds the path Resolve made during Reload.
rtl::HRESULT THostEmbeddedToolOutput::GetFileName(gorvik::IProject*, std::u16string& fileName) {
    fileName = Utf8ToUtf16(FOutput.File);
    return rtl::S_OK;
}

rtl::HRESULT THostEmbeddedToolOutput::GetKind(std::u16string& kind) {
    kind = Utf8ToUtf16(FOutput.Kind);
    return rtl::S_OK;
}

rtl::HRESULT THostEmbeddedToolOutput::GetStartAddress(int64_t& address) {
    address = FOutput.StartAddress;
    return rtl::S_OK;
}

rtl::HRESULT THostEmbeddedToolOutput::GetMemoryName(std::u16string& name) {
    name = Utf8ToUtf16(FOutput.Memory);
    return rtl::S_OK;
}

} // namespace host
