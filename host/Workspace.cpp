/*
 * Implements the workspace the plug-in calls: the open projects indexed by a normalized path, the
 * free-documents project and the Messages panel with its update batching. It also keeps the Output
 * lines and answers the lock, tool-chain, download and debugger queries from fields the host fills
 * in beforehand. Plug-in calls run inside SafeCall, so an exception becomes the returned HRESULT,
 * and most of them record the call in the host's log first. LoadFolder and OpenProject fill the
 * project list; WatchProjectFiles, run repeatedly, rereads changed project files and tells the
 * servers through document notifications.
 */
#include "host/Workspace.h"

#include "host/Documents.h"
#include "host/Host.h"
#include "host/Notifications.h"
#include "host/Projects.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

namespace host {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// Notification codes of the Messages panel: 0 follows each message added outside an update, and 1
// follows an outermost update that added messages.
constexpr int32_t kMessageAdded = 0;
constexpr int32_t kMessagesAdded = 1;

// A project path as paths are compared: backslashes read as slashes, a..z as A..Z.
std::string PathKey(std::string_view path) {
    // Paths match whatever their slashes and case: "C:\Work\A.prj" and "c:/work/a.PRJ" both give
    // "c:/work/a.prj".
    return rtl::LowerCase(rtl::StringReplace(path, "\\", "/", rtl::TReplaceFlag::ReplaceAll));
}

} // namespace

// ---- Messages -----------------------------------------------------------------------------------

rtl::HRESULT THostMessageItem::GetMessageClass(std::u16string& messageClass) {
    // Each getter converts the stored UTF-8 field to UTF-16 on every call.
    messageClass = Utf8ToUtf16(MessageClass);
    return rtl::S_OK;
}

rtl::HRESULT THostMessageItem::GetText(std::u16string& text) {
    text = Utf8ToUtf16(Text);
    return rtl::S_OK;
}

rtl::HRESULT THostMessageItem::GetText2(std::u16string& text) {
    text = Utf8ToUtf16(Document);
    return rtl::S_OK;
}

void THostMessageList::Append(rtl::ComPtr<THostMessageItem> item) {
    // The item is stored before any notification, so a listener that asks for the count already
    // sees it. Inside an update only the flag is set, and EndUpdate sends one notification for all
    // of them.
    FItems.push_back(std::move(item));
    if (FUpdateDepth > 0) {
        FAddedInUpdate = true;
        return;
    }
    rtl::ComPtr<gorvik::IHostMessageNotification> notification(
        rtl::MakeCounted<THostMessageNotification>(kMessageAdded));
    FLink.Host().SendNotification(notification.get());
}

rtl::HRESULT THostMessageList::AddMessage(const std::u16string& messageClass, const std::u16string& text,
                                          const std::u16string& source, const std::u16string& document,
                                          const std::u16string& callbackProcess,
                                          const std::u16string& callbackParameters, int32_t imageIndex,
                                          int32_t reserved1, int32_t reserved2, int32_t reserved3) {
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("MessageList", "AddMessage",
                                  {Quote(messageClass), Quote(text), Quote(source), Quote(document),
                                   Quote(callbackProcess), Quote(callbackParameters), Number(imageIndex),
                                   Number(reserved1), Number(reserved2), Number(reserved3)});
        // The three reserved numbers are only logged; the callback fields and the image index are
        // kept with the item.
        rtl::ComPtr<THostMessageItem> item(new THostMessageItem);
        item->MessageClass = Utf16ToUtf8(messageClass);
        item->Text = Utf16ToUtf8(text);
        item->Source = Utf16ToUtf8(source);
        item->Document = Utf16ToUtf8(document);
        item->CallbackProcess = Utf16ToUtf8(callbackProcess);
        item->CallbackParameters = Utf16ToUtf8(callbackParameters);
        item->ImageIndex = imageIndex;
        Append(item);
    });
}

void THostMessageList::Add(const std::string& messageClass, const std::string& text,
                           const std::string& source, const std::string& document) {
    // Host messages skip the log and keep empty callbacks and image index 0, but are announced
    // through Append like the plug-in's.
    rtl::ComPtr<THostMessageItem> item(new THostMessageItem);
    item->MessageClass = messageClass;
    item->Text = text;
    item->Source = source;
    item->Document = document;
    Append(item);
}

rtl::HRESULT THostMessageList::BeginUpdate() {
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("MessageList", "BeginUpdate");
        // Updates nest, and only the outermost BeginUpdate clears the flag, so messages added in
        // an inner update still count when the outer one ends.
        if (FUpdateDepth++ == 0)
            FAddedInUpdate = false;
    });
}

rtl::HRESULT THostMessageList::EndUpdate() {
    return rtl::SafeCall([&] {
        THost& host = FLink.Host();
        host.Log().Record("MessageList", "EndUpdate");
        if (FUpdateDepth == 0)
            throw rtl::Exception("EndUpdate without BeginUpdate on the Messages panel");
        // Begin, Begin, add, End, End sends nothing at the first End (depth 1) and one
        // notification 1 at the second. An update that added nothing sends none.
        if (--FUpdateDepth > 0 || !FAddedInUpdate)
            return;
        FAddedInUpdate = false;
        rtl::ComPtr<gorvik::IHostMessageNotification> notification(
            new THostMessageNotification(kMessagesAdded));
        host.SendNotification(notification.get());
    });
}

rtl::HRESULT THostMessageList::Clear() {
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("MessageList", "Clear");
        // Clearing sends no notification.
        FItems.clear();
    });
}

rtl::HRESULT THostMessageList::GetCount(int32_t& count) {
    count = static_cast<int32_t>(FItems.size());
    return rtl::S_OK;
}

rtl::HRESULT THostMessageList::GetItem(int32_t index, gorvik::IMessageItem** item) {
    if (item)
        *item = nullptr;
    return rtl::SafeCall([&] {
        // A bad index leaves the out parameter null and returns the error through SafeCall. A good
        // index hands out the item with a reference added for the caller.
        if (index < 0 || static_cast<size_t>(index) >= FItems.size())
            throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
        *item = rtl::ComPtr<gorvik::IMessageItem>(FItems[static_cast<size_t>(index)].get()).detach();
    });
}

void THostMessageList::Print(std::ostream& out) const {
    out << "Messages:\n";
    for (const auto& item : FItems) {
        // Each message prints as "  [class] text", with " | source" and " | document" added only
        // when those are not empty.
        out << "  [" << item->MessageClass << "] " << item->Text;
        if (!item->Source.empty())
            out << " | " << item->Source;
        if (!item->Document.empty())
            out << " | " << item->Document;
        out << '\n';
    }
}

// ---- Lock options -------------------------------------------------------------------------------

rtl::HRESULT THostDocumentLockOptions::GetLockingEnabled(rtl::BOOL32& enabled) {
    enabled = rtl::ToBool32(LockingEnabled);
    return rtl::S_OK;
}

rtl::HRESULT THostDocumentLockOptions::GetLockEverywhere(rtl::BOOL32& everywhere) {
    everywhere = rtl::ToBool32(LockEverywhere);
    return rtl::S_OK;
}

rtl::HRESULT THostDocumentLockOptions::GetOpenMessageKind(int32_t& kind) {
    kind = OpenMessageKind;
    return rtl::S_OK;
}

rtl::HRESULT THostDocumentLockOptions::GetSaveMessageKind(int32_t& kind) {
    kind = SaveMessageKind;
    return rtl::S_OK;
}

// ---- THostWorkspace -----------------------------------------------------------------------------

THostWorkspace::THostWorkspace(THostLink link)
    : FLink(link), FFreeDocuments(new THostProject(link)), FMessages(new THostMessageList(link)) {}

THostWorkspace::~THostWorkspace() = default;

void THostWorkspace::LoadFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A missing folder and one whose state cannot be read both give the same "does not exist"
    // error.
    if (!fs::is_directory(folder, error))
        throw rtl::Exception("The workspace folder \"" + folder + "\" does not exist");
    std::vector<std::string> files;
    // The walk stops at the first error, which is raised once the loop ends. Only regular files
    // whose kind is a project kind are collected.
    for (fs::recursive_directory_iterator it(folder, error), end; it != end && !error; it.increment(error))
        if (it->is_regular_file(error)) {
            const THostDocumentKind* kind = FLink.Host().Documents().KindOfFile(it->path().string());
            if (kind && kind->Project)
                files.push_back(it->path().string());
        }
    if (error)
        throw rtl::Exception("The workspace folder \"" + folder + "\" cannot be read: " + error.message());
    // Sorting the paths fixes the order of opening, and with it the focused project, which is the
    // first one opened.
    std::sort(files.begin(), files.end());
    FText = folder;
    // Each project opens as a document of the host, as one the user opened: servers find it by
    // its path among the open documents.
    for (const std::string& file : files)
        if (!FLink.Host().Documents().Open(FLink.Host().Documents().KindOfFile(file)->Kind, file))
            OpenProject(file);
}

THostProject& THostWorkspace::OpenProject(const std::string& fileName, const std::string& kind) {
    // A project already open under the same key is returned as it is, and the kind asked for is
    // ignored.
    if (THostProject* open = FindProject(fileName))
        return *open;
    std::string projectKind = kind;
    if (projectKind.empty()) {
        const THostDocumentKind* known = FLink.Host().Documents().KindOfFile(fileName);
        if (!known || !known->Project)
            throw rtl::Exception("\"" + fileName + "\" is not a project file");
        projectKind = known->Kind;
    }
    FProjects.emplace_back(new THostProject(FLink, fileName, projectKind));
    // The index is keyed by the project's FullPath, so FindProject matches on that path rather
    // than on the name passed in.
    FProjectsByPath.emplace(PathKey(FProjects.back()->FullPath()), FProjects.back().get());
    // A new project becomes focused only while none is focused; later ones leave the focus alone.
    if (!FFocused)
        FFocused = FProjects.back().get();
    return *FProjects.back();
}

void THostWorkspace::AddFreeDocument(const std::string& fileName) {
    // A document that any open project holds is not listed again as a free document.
    for (const auto& project : FProjects)
        if (project->HasDocument(fileName))
            return;
    FFreeDocuments->AddDocument(fileName);
}

void THostWorkspace::WatchProjectFiles() {
    THost& host = FLink.Host();
    // A copy: a server may open a project while it hears of a change.
    const std::vector<rtl::ComPtr<THostProject>> projects = FProjects;
    for (const rtl::ComPtr<THostProject>& project : projects) {
        THostProject::TFileChange change = THostProject::TFileChange::None;
        try {
            // A file that cannot be read is reported in the Messages panel. Since change stays
            // None, its project sends no notification.
            change = project->LookAtFile();
        } catch (const rtl::Exception& error) {
            FMessages->Add("Error", error.Message + "; the project stays as it was read before", "",
                           project->FullPath());
        }
        if (change == THostProject::TFileChange::None)
            continue;
        // Only a project open as a host document is announced; a project without a document is
        // skipped.
        const rtl::ComPtr<gorvik::IServerDocument> document = host.Documents().FindByPath(project->FullPath());
        if (!document)
            continue;
        // Every change sends kDocumentChanged, and a change of configurations then also sends
        // kDocumentConfigurationsChanged, in that order.
        std::vector<int32_t> codes = {kDocumentChanged};
        if (change == THostProject::TFileChange::Configurations)
            codes.push_back(kDocumentConfigurationsChanged);
        for (const int32_t code : codes) {
            rtl::ComPtr<gorvik::IDocumentNotification> notification(
                rtl::MakeCounted<THostDocumentNotification>(code, document.get()));
            host.SendNotification(notification.get());
        }
    }
}

THostProject* THostWorkspace::FindProject(std::string_view path) const {
    const auto found = FProjectsByPath.find(PathKey(path));
    return found == FProjectsByPath.end() ? nullptr : found->second;
}

THostProject& THostWorkspace::ProjectOf(gorvik::IProject* project) const {
    THostProject* hostProject = HostProjectOf(project);
    // HostProjectOf finds the project. One that is not the workspace's raises, and the calling
    // method returns that error.
    if (!hostProject)
        throw rtl::Exception("The project is not one of the host's workspace");
    return *hostProject;
}

rtl::HRESULT THostWorkspace::GetProjectCount(int32_t& count) {
    // Out values are set before SafeCall, so a failure leaves zero, false, empty or null.
    count = 0;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetProjectCount");
        count = static_cast<int32_t>(FProjects.size());
    });
}

rtl::HRESULT THostWorkspace::GetProject(int32_t index, gorvik::IProject** project) {
    if (project)
        *project = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetProject", {Number(index)});
        // A bad index gives EListError. The project is handed out as an IProject taken through
        // IFPGAProject, with a reference added for the caller.
        if (index < 0 || static_cast<size_t>(index) >= FProjects.size())
            throw rtl::EListError("List index out of bounds (" + Number(index) + ")");
        *project = rtl::ComPtr<gorvik::IProject>(
                       static_cast<gorvik::IFPGAProject*>(FProjects[static_cast<size_t>(index)].get()))
                       .detach();
    });
}

rtl::HRESULT THostWorkspace::GetProjectByPath(const std::u16string& path, gorvik::IProject** project) {
    if (project)
        *project = nullptr;
    return rtl::SafeCall([&] {
        const std::string wanted = Utf16ToUtf8(path);
        // Asked for every stage of every flow at each refresh: the quoted text only for a log.
        if (FLink.Host().Log().IsRecording())
            FLink.Host().Log().Record("Workspace", "GetProjectByPath", {Quote(wanted)});
        // A path that no open project has returns success with a null project.
        if (THostProject* found = FindProject(wanted))
            *project = rtl::ComPtr<gorvik::IProject>(static_cast<gorvik::IFPGAProject*>(found)).detach();
    });
}

rtl::HRESULT THostWorkspace::GetFocusedProject(gorvik::IProject** project) {
    if (project)
        *project = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetFocusedProject");
        // Null until a project is opened or SetFocused is called.
        if (FFocused)
            *project = rtl::ComPtr<gorvik::IProject>(static_cast<gorvik::IFPGAProject*>(FFocused)).detach();
    });
}

rtl::HRESULT THostWorkspace::GetFreeDocumentsProject(gorvik::IProject** project) {
    if (project)
        *project = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetFreeDocumentsProject");
        *project =
            rtl::ComPtr<gorvik::IProject>(static_cast<gorvik::IFPGAProject*>(FFreeDocuments.get())).detach();
    });
}

rtl::HRESULT THostWorkspace::GetMessageList(gorvik::IMessageList** list) {
    if (list)
        *list = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetMessageList");
        *list = rtl::ComPtr<gorvik::IMessageList>(FMessages.get()).detach();
    });
}

rtl::HRESULT THostWorkspace::AddOutputLine(const std::u16string& line, int32_t flags) {
    return rtl::SafeCall([&] {
        const std::string text = Utf16ToUtf8(line);
        FLink.Host().Log().Record("Workspace", "AddOutputLine", {Quote(text), Number(flags)});
        // The flags are only logged; the line is kept as UTF-8 for PrintOutput.
        FOutput.push_back(text);
    });
}

rtl::HRESULT THostWorkspace::GetDocumentLockOptions(gorvik::IDocumentLockOptions** options) {
    if (options)
        *options = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetDocumentLockOptions");
        // Without SetLockOptions this answers success with nil.
        if (FLockOptions)
            *options = rtl::ComPtr<gorvik::IDocumentLockOptions>(FLockOptions.get()).detach();
    });
}

rtl::HRESULT THostWorkspace::IsLockMessageSuppressed(const std::u16string& fileName,
                                                     rtl::BOOL32& suppressed) {
    suppressed = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string name = Utf16ToUtf8(fileName);
        FLink.Host().Log().Record("Workspace", "IsLockMessageSuppressed", {Quote(name)});
        // The whole file name must match a listed one, ignoring case; part of a name does not
        // count.
        suppressed = rtl::ToBool32(std::any_of(SuppressedLockMessages.begin(), SuppressedLockMessages.end(),
                                               [&](const std::string& s) { return rtl::SameText(s, name); }));
    });
}

rtl::HRESULT THostWorkspace::GetSpecialDocumentPath(const std::u16string& name, std::u16string& path) {
    path.clear();
    return rtl::SafeCall([&] {
        const std::string special = Utf16ToUtf8(name);
        FLink.Host().Log().Record("Workspace", "GetSpecialDocumentPath", {Quote(special)});
        // The loop does not stop at a match, so if several keys match ignoring case, the last in
        // the map's order wins. An unknown name gives an empty path.
        for (const auto& [key, value] : SpecialDocuments)
            if (rtl::SameText(key, special))
                path = Utf8ToUtf16(value);
    });
}

rtl::HRESULT THostWorkspace::GetWorkspaceText(std::u16string& text) {
    text.clear();
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("Workspace", "GetWorkspaceText");
        // Empty until LoadFolder sets it to the folder exactly as it was given.
        text = Utf8ToUtf16(FText);
    });
}

rtl::HRESULT THostWorkspace::GetToolchainName(gorvik::IProject* project, std::u16string& name) {
    name.clear();
    return rtl::SafeCall([&] {
        // ProjectOf runs before the log record, so a project foreign to the workspace raises
        // without being recorded; DownloadProject and GetProgramDate behave the same.
        THostProject& hostProject = ProjectOf(project);
        FLink.Host().Log().Record("EmbeddedToolchainManager", "GetToolchainName",
                                  {Quote(hostProject.FullPath())});
        name = Utf8ToUtf16(hostProject.Toolchain());
    });
}

rtl::HRESULT THostWorkspace::GetTool(int32_t index, gorvik::IEmbeddedTool** tool) {
    if (tool)
        *tool = nullptr;
    return rtl::SafeCall([&] {
        FLink.Host().Log().Record("EmbeddedToolchainManager", "GetTool", {Number(index)});
        *tool =
            rtl::ComPtr<gorvik::IEmbeddedTool>(rtl::MakeCounted<THostEmbeddedTool>(FLink, index)).detach();
    });
}

rtl::HRESULT THostWorkspace::DownloadProject(gorvik::IProject* project, rtl::IInterface* target,
                                             rtl::BOOL32& succeeded) {
    succeeded = rtl::kFalse32;
    return rtl::SafeCall([&] {
        THostProject& hostProject = ProjectOf(project);
        // The outcome is the project's DownloadResult, and the target is only logged as present or
        // nil. Success stamps LastDownload with the current time.
        const bool ok = hostProject.DownloadResult() == THostBuildResult::Succeeded;
        FLink.Host().Log().Record(
            "EmbeddedDownloader", "DownloadProject",
            {Quote(hostProject.FullPath()), target ? "target" : "nil", ok ? "Succeeded" : "Failed"});
        if (ok)
            hostProject.LastDownload = rtl::Now();
        succeeded = rtl::ToBool32(ok);
    });
}

rtl::HRESULT THostWorkspace::GetProgramDate(gorvik::IProject* project, double& date) {
    date = 0;
    return rtl::SafeCall([&] {
        THostProject& hostProject = ProjectOf(project);
        FLink.Host().Log().Record("EmbeddedDownloader", "GetProgramDate", {Quote(hostProject.FullPath())});
        // Answers whatever LastDownload holds, which a successful DownloadProject sets to the time
        // of that call.
        date = hostProject.LastDownload;
    });
}

rtl::HRESULT THostWorkspace::IsProjectDebugging(const std::u16string& projectPath,
                                                const std::u16string& deviceName, int32_t mode,
                                                rtl::BOOL32& debugging) {
    debugging = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string path = Utf16ToUtf8(projectPath), device = Utf16ToUtf8(deviceName);
        FLink.Host().Log().Record("EmbeddedDebugger", "IsProjectDebugging",
                                  {Quote(path), Quote(device), Number(mode)});
        const bool project = std::any_of(DebuggedProjects.begin(), DebuggedProjects.end(),
                                         [&](const std::string& p) { return rtl::SameText(p, path); });
        // An empty device name matches any device, so only the project must be listed, and mode is
        // only logged. For path "C:/p.prj" with device "", a listed "c:/P.prj" answers true.
        const bool onDevice =
            device.empty() || std::any_of(DebuggedDevices.begin(), DebuggedDevices.end(),
                                          [&](const std::string& d) { return rtl::SameText(d, device); });
        debugging = rtl::ToBool32(project && onDevice);
    });
}

rtl::HRESULT THostWorkspace::IsDeviceDebugging(const std::u16string& deviceName, rtl::BOOL32& debugging) {
    debugging = rtl::kFalse32;
    return rtl::SafeCall([&] {
        const std::string device = Utf16ToUtf8(deviceName);
        FLink.Host().Log().Record("EmbeddedDebugger", "IsDeviceDebugging", {Quote(device)});
        // Here an empty name matches only when an empty name is listed.
        debugging =
            rtl::ToBool32(std::any_of(DebuggedDevices.begin(), DebuggedDevices.end(),
                                      [&](const std::string& d) { return rtl::SameText(d, device); }));
    });
}

void THostWorkspace::PrintMessages(std::ostream& out) const {
    FMessages->Print(out);
}

void THostWorkspace::PrintOutput(std::ostream& out) const {
    out << "Output:\n";
    for (const std::string& line : FOutput)
        out << "  " << line << '\n';
}

} // namespace host
