// The host's design workspace, reached by the plug-in through the workspace-manager library's
// export "GetWorkspace": the open projects (read from their project files), the focused project
// and the free-documents project, the Messages panel and the Output panel, the document-lock
// options, and the embedded tool chain, downloader and debugger that the workspace answers.
//
// Recorded: every call on the workspace, the message list and the tool-chain services, and the
// project operations that act (compile, options, focus, refresh, ...); reads of project data
// (paths, documents, configurations) are not recorded.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "host/HostLink.h"
#include "rtl/Interfaces.h"

#include <iosfwd>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace host {

class THostProject;
class THostMessageList;

// The workspace-manager library's export "GetWorkspace".
using TGetWorkspace = rtl::HRESULT (*)(gorvik::IWorkspace** workspace);
inline constexpr const char* kWorkspaceLibraryName = "TorvalBeskin.DLL";
inline constexpr const char* kGetWorkspaceName = "GetWorkspace";

// One message of the Messages panel, with everything the plug-in gave.
class THostMessageItem : public rtl::Implements<rtl::TInterfacedObject, gorvik::IMessageItem> {
public:
    std::string MessageClass;
    std::string Text;
    std::string Source;
    std::string Document;
    std::string CallbackProcess;
    std::string CallbackParameters;
    int32_t ImageIndex = 0;

    rtl::HRESULT GetMessageClass(std::u16string& messageClass) override;
    rtl::HRESULT GetText(std::u16string& text) override;
    // The second text is the document the message is about.
    rtl::HRESULT GetText2(std::u16string& text) override;
};

// The Messages panel. A message added outside an update is followed by the host's message
// notification 0; an update that added messages is followed by notification 1 when it closes.
class THostMessageList : public rtl::Implements<rtl::TInterfacedObject, gorvik::IMessageList> {
public:
    explicit THostMessageList(THostLink link) : FLink(std::move(link)) {}

    rtl::HRESULT AddMessage(const std::u16string& messageClass, const std::u16string& text,
                            const std::u16string& source, const std::u16string& document,
                            const std::u16string& callbackProcess, const std::u16string& callbackParameters,
                            int32_t imageIndex, int32_t reserved1, int32_t reserved2,
                            int32_t reserved3) override;
    rtl::HRESULT BeginUpdate() override;
    rtl::HRESULT EndUpdate() override;
    rtl::HRESULT Clear() override;
    rtl::HRESULT GetCount(int32_t& count) override;
    rtl::HRESULT GetItem(int32_t index, gorvik::IMessageItem** item) override;

    // A message of the host itself (a compiler's error, say), announced like the plug-in's.
    void Add(const std::string& messageClass, const std::string& text, const std::string& source = {},
             const std::string& document = {});
    const std::vector<rtl::ComPtr<THostMessageItem>>& Items() const { return FItems; }
    void Print(std::ostream& out) const;

private:
    void Append(rtl::ComPtr<THostMessageItem> item);

    THostLink FLink;
    std::vector<rtl::ComPtr<THostMessageItem>> FItems;
    int FUpdateDepth = 0;
    bool FAddedInUpdate = false;
};

class THostDocumentLockOptions
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDocumentLockOptions> {
public:
    bool LockingEnabled = false;
    bool LockEverywhere = false;
    int32_t OpenMessageKind = 1;
    int32_t SaveMessageKind = 2;

    rtl::HRESULT GetLockingEnabled(rtl::BOOL32& enabled) override;
    rtl::HRESULT GetLockEverywhere(rtl::BOOL32& everywhere) override;
    rtl::HRESULT GetOpenMessageKind(int32_t& kind) override;
    rtl::HRESULT GetSaveMessageKind(int32_t& kind) override;
};

class THostWorkspace
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IWorkspace, gorvik::IEmbeddedToolchainManager,
                             gorvik::IEmbeddedDownloader, gorvik::IEmbeddedDebugger> {
public:
    explicit THostWorkspace(THostLink link);
    ~THostWorkspace() override;

    // IWorkspace
    rtl::HRESULT GetProjectCount(int32_t& count) override;
    rtl::HRESULT GetProject(int32_t index, gorvik::IProject** project) override;
    rtl::HRESULT GetProjectByPath(const std::u16string& path, gorvik::IProject** project) override;
    rtl::HRESULT GetFocusedProject(gorvik::IProject** project) override;
    rtl::HRESULT GetFreeDocumentsProject(gorvik::IProject** project) override;
    rtl::HRESULT GetMessageList(gorvik::IMessageList** list) override;
    rtl::HRESULT AddOutputLine(const std::u16string& line, int32_t flags) override;
    rtl::HRESULT GetDocumentLockOptions(gorvik::IDocumentLockOptions** options) override;
    rtl::HRESULT IsLockMessageSuppressed(const std::u16string& fileName, rtl::BOOL32& suppressed) override;
    rtl::HRESULT GetSpecialDocumentPath(const std::u16string& name, std::u16string& path) override;
    rtl::HRESULT GetWorkspaceText(std::u16string& text) override;
    // IEmbeddedToolchainManager
    rtl::HRESULT GetToolchainName(gorvik::IProject* project, std::u16string& name) override;
    rtl::HRESULT GetTool(int32_t index, gorvik::IEmbeddedTool** tool) override;
    // IEmbeddedDownloader
    rtl::HRESULT DownloadProject(gorvik::IProject* project, rtl::IInterface* target,
                                 rtl::BOOL32& succeeded) override;
    rtl::HRESULT GetProgramDate(gorvik::IProject* project, double& date) override;
    // IEmbeddedDebugger
    rtl::HRESULT IsProjectDebugging(const std::u16string& projectPath, const std::u16string& deviceName,
                                    int32_t mode, rtl::BOOL32& debugging) override;
    rtl::HRESULT IsDeviceDebugging(const std::u16string& deviceName, rtl::BOOL32& debugging) override;

    // Opens every project file below the folder (in path order); the folder becomes the
    // workspace text. Raises for a project file that cannot be read.
    void LoadFolder(const std::string& folder);
    // Opens the project file as a project of the kind ("" the kind of its extension); an open
    // project of the same path is kept. The first project opened becomes the focused one.
    THostProject& OpenProject(const std::string& fileName, const std::string& kind = {});
    // Lists a document that no open project holds in the free-documents project.
    void AddFreeDocument(const std::string& fileName);
    THostProject* FindProject(std::string_view path) const;
    // Looks once at the file of every open project (the host does at each idle pass): a file that
    // another program changed is read again, and the servers hear that its project changed
    // (document notification 6) and, when its configurations changed, that they are to be re-bound
    // (9). A changed file that cannot be read is told in the Messages panel; its project stays.
    void WatchProjectFiles();
    const std::vector<rtl::ComPtr<THostProject>>& Projects() const { return FProjects; }
    THostProject& FreeDocuments() const { return *FFreeDocuments; }
    void SetFocused(THostProject* project) { FFocused = project; }
    THostProject* Focused() const { return FFocused; }

    THostMessageList& Messages() const { return *FMessages; }
    const std::vector<std::string>& OutputLines() const { return FOutput; }
    // Without lock options the workspace answers nil (no locking).
    void SetLockOptions(rtl::ComPtr<THostDocumentLockOptions> options) { FLockOptions = std::move(options); }
    std::vector<std::string> SuppressedLockMessages;
    std::map<std::string, std::string> SpecialDocuments; // "PickATask" -> path
    // Device names a debugger session runs on; projects being debugged by path.
    std::vector<std::string> DebuggedDevices;
    std::vector<std::string> DebuggedProjects;

    void PrintMessages(std::ostream& out) const;
    void PrintOutput(std::ostream& out) const;

private:
    THostProject& ProjectOf(gorvik::IProject* project) const;

    THostLink FLink;
    std::vector<rtl::ComPtr<THostProject>> FProjects;
    // The open projects by path, backslashes read as slashes and letters in lower case, as
    // FindProject compares them.
    std::unordered_map<std::string, THostProject*> FProjectsByPath;
    rtl::ComPtr<THostProject> FFreeDocuments;
    THostProject* FFocused = nullptr;
    rtl::ComPtr<THostMessageList> FMessages;
    std::vector<std::string> FOutput;
    rtl::ComPtr<THostDocumentLockOptions> FLockOptions;
    std::string FText;
};

} // namespace host
