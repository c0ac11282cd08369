// The host's design workspace as the plug-in reads it: projects with their documents and
// configurations, the Messages and Output panels, the document lock options, the embedded tool
// chain, and the schematic documents of the schematic editor server. The workspace itself comes
// from the workspace-manager library's export "GetWorkspace".
//
// The rules of the host contracts apply (see RT_ClientServerInterface.h): status results, outs
// cleared first, wide texts, 32-bit Booleans.
#pragma once

#include "rtl/Interfaces.h"

#include <cstdint>
#include <string>

namespace gorvik {

struct IProject;
struct IProjectDocument;
struct IConfiguration;
struct IMessageList;
struct IMessageItem;
struct IDocumentLockOptions;
struct IEmbeddedTool;
struct IEmbeddedToolOutput;
struct ISchematicDocument;
struct ISchematicIterator;

// The design workspace: open projects, the focused one, the message and output panels.
struct IWorkspace : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IWorkspace");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetProjectCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetProject(int32_t index, IProject** project) = 0;
    // The open project of that full path; nil when it is not open.
    virtual rtl::HRESULT GetProjectByPath(const std::u16string& path, IProject** project) = 0;
    virtual rtl::HRESULT GetFocusedProject(IProject** project) = 0;
    // The pseudo-project that holds documents outside every project.
    virtual rtl::HRESULT GetFreeDocumentsProject(IProject** project) = 0;
    // The Messages panel.
    virtual rtl::HRESULT GetMessageList(IMessageList** list) = 0;
    // One line in the Output panel; the plug-in passes flags 0.
    virtual rtl::HRESULT AddOutputLine(const std::u16string& line, int32_t flags) = 0;
    // nil when the workspace has no lock options.
    virtual rtl::HRESULT GetDocumentLockOptions(IDocumentLockOptions** options) = 0;
    virtual rtl::HRESULT IsLockMessageSuppressed(const std::u16string& fileName, rtl::BOOL32& suppressed) = 0;
    // The file path of a specially named document ("PickATask"); empty when none.
    virtual rtl::HRESULT GetSpecialDocumentPath(const std::u16string& name, std::u16string& path) = 0;
    virtual rtl::HRESULT GetWorkspaceText(std::u16string& text) = 0;
};

// An object of the design workspace with a file: projects and their documents.
struct IDMObject : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDMObject");
    using Parent = rtl::IInterface;
    // The file name without folder.
    virtual rtl::HRESULT GetFileName(std::u16string& fileName) = 0;
    virtual rtl::HRESULT GetFullPath(std::u16string& path) = 0;
};

// A document of a project.
struct IProjectDocument : IDMObject {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IProjectDocument");
    using Parent = IDMObject;
};

// A project of the workspace.
struct IProject : IDMObject {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IProject");
    using Parent = IDMObject;
    virtual rtl::HRESULT GetBuildFolder(std::u16string& folder) = 0;
    // The plug-in passes flags 0.
    virtual rtl::HRESULT GetOutputFolder(int32_t flags, std::u16string& folder) = 0;
    virtual rtl::HRESULT GetDocumentCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetDocument(int32_t index, IProjectDocument** document) = 0;
    virtual rtl::HRESULT GetConfigurationCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetConfigurationAt(int32_t index, IConfiguration** configuration) = 0;
    // nil when the project has no configuration of that name.
    virtual rtl::HRESULT GetConfiguration(const std::u16string& name, IConfiguration** configuration) = 0;
    virtual rtl::HRESULT RefreshConfigurations() = 0;
    virtual rtl::HRESULT Refresh(rtl::BOOL32& refreshed) = 0;
    virtual rtl::HRESULT Compile(rtl::BOOL32 buildAll, rtl::BOOL32& cancelled, rtl::BOOL32& succeeded) = 0;
    // Opens the project's options, at the named page when one is given.
    virtual rtl::HRESULT ShowOptions(const std::u16string& pageName) = 0;
    // Makes the project the workspace's focused project.
    virtual rtl::HRESULT MakeFocused() = 0;
    // Called on every project before a flow run starts.
    virtual rtl::HRESULT PrepareForRun() = 0;
};

// An FPGA project: each configuration targets one device.
struct IFPGAProject : IProject {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{67EF96F6-FD91-46F4-BBC8-442BB86C2EA5}");
    using Parent = IProject;
    virtual rtl::HRESULT GetConfigurationDevice(const std::u16string& configuration,
                                                std::u16string& device) = 0;
};

// An embedded-software project.
struct IEmbeddedProject : IProject {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{7F8442CF-B193-45CC-93A9-B2892A4D4554}");
    using Parent = IProject;
    virtual rtl::HRESULT GetDeviceName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetTargetDeviceName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetProcessorName(std::u16string& name) = 0;
    // Compiles the project's ASP output with a parameter text ("Configuration=...").
    virtual rtl::HRESULT CompileAsp(const std::u16string& parameters, rtl::BOOL32& succeeded) = 0;
    virtual rtl::HRESULT CancelBuild() = 0;
};

// A project that generates HDL from its sources.
struct IHDLGeneratorProject : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IHDLGeneratorProject");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT HasHDLGeneration(rtl::BOOL32& has) = 0;
    virtual rtl::HRESULT GenerateHDL(const std::u16string& parameters, rtl::BOOL32& succeeded) = 0;
    // The generated files of the configuration, ";"-delimited (double-quoted where needed).
    virtual rtl::HRESULT GetGeneratedFiles(const std::u16string& configuration, std::u16string& files) = 0;
};

// A project configuration.
struct IConfiguration : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IConfiguration");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetName(std::u16string& name) = 0;
    virtual rtl::HRESULT GetConstraintFileCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetConstraintFile(int32_t index, std::u16string& fileName) = 0;
};

// The Messages panel.
struct IMessageList : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IMessageList");
    using Parent = rtl::IInterface;
    // callbackProcess runs with callbackParameters when the user opens the message; the
    // plug-in passes 0 for the three reserved values.
    virtual rtl::HRESULT AddMessage(const std::u16string& messageClass, const std::u16string& text,
                                    const std::u16string& source, const std::u16string& document,
                                    const std::u16string& callbackProcess,
                                    const std::u16string& callbackParameters, int32_t imageIndex,
                                    int32_t reserved1, int32_t reserved2, int32_t reserved3) = 0;
    virtual rtl::HRESULT BeginUpdate() = 0;
    virtual rtl::HRESULT EndUpdate() = 0;
    virtual rtl::HRESULT Clear() = 0;
    virtual rtl::HRESULT GetCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetItem(int32_t index, IMessageItem** item) = 0;
};

// One message of the Messages panel.
struct IMessageItem : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IMessageItem");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetMessageClass(std::u16string& messageClass) = 0;
    virtual rtl::HRESULT GetText(std::u16string& text) = 0;
    virtual rtl::HRESULT GetText2(std::u16string& text) = 0;
};

// The workspace's document-locking settings; message kinds: 1 message panel, 2 warning box,
// other nothing.
struct IDocumentLockOptions : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IDocumentLockOptions");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetLockingEnabled(rtl::BOOL32& enabled) = 0;
    virtual rtl::HRESULT GetLockEverywhere(rtl::BOOL32& everywhere) = 0;
    virtual rtl::HRESULT GetOpenMessageKind(int32_t& kind) = 0;
    virtual rtl::HRESULT GetSaveMessageKind(int32_t& kind) = 0;
};

// ---- Embedded tool chain -----------------------------------------------------------------------

// The workspace's embedded tool chains (queried from the workspace).
struct IEmbeddedToolchainManager : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{24EB079B-2B8E-4CCB-BAC4-86F48861DD5F}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetToolchainName(IProject* project, std::u16string& name) = 0;
    virtual rtl::HRESULT GetTool(int32_t index, IEmbeddedTool** tool) = 0;
};

// One tool of the tool chain and the outputs it makes for a project.
struct IEmbeddedTool : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IEmbeddedTool");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT SetProject(IProject* project, int32_t mode) = 0;
    virtual rtl::HRESULT GetOutputCount(int32_t& count) = 0;
    virtual rtl::HRESULT GetOutput(int32_t index, IEmbeddedToolOutput** output) = 0;
};

struct IEmbeddedToolOutput : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IEmbeddedToolOutput");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetFileName(IProject* project, std::u16string& fileName) = 0;
    // "rom" for a program image.
    virtual rtl::HRESULT GetKind(std::u16string& kind) = 0;
    virtual rtl::HRESULT GetStartAddress(int64_t& address) = 0;
    virtual rtl::HRESULT GetMemoryName(std::u16string& name) = 0;
};

// Downloads an embedded project's program into its target device (queried from the workspace).
struct IEmbeddedDownloader : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{0D45E93A-DF8F-4B29-9689-DFB8909FA2C0}");
    using Parent = rtl::IInterface;
    // target: the physical device object of the JTAG device library.
    virtual rtl::HRESULT DownloadProject(IProject* project, rtl::IInterface* target,
                                         rtl::BOOL32& succeeded) = 0;
    // The date of the project's current program, as a day count from 1899-12-30.
    virtual rtl::HRESULT GetProgramDate(IProject* project, double& date) = 0;
};

// The embedded-software server's entry to its tools (queried from its server module).
struct IEmbeddedToolsProvider : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{846035F9-471F-415E-AA73-18024C94227D}");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetEmbeddedTools(rtl::IInterface** tools) = 0;
};

// The embedded-software server's debugger state.
struct IEmbeddedDebugger : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("IEmbeddedDebugger");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT IsProjectDebugging(const std::u16string& projectPath,
                                            const std::u16string& deviceName, int32_t mode,
                                            rtl::BOOL32& debugging) = 0;
    virtual rtl::HRESULT IsDeviceDebugging(const std::u16string& deviceName, rtl::BOOL32& debugging) = 0;
};

// ---- Schematic editor server ----------------------------------------------------------------------

// The schematic editor's server module answers this; its documents also answer IServerDocument.
struct ISchematicServer : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ISchematicServer");
    using Parent = rtl::IInterface;
    // nil when the sheet is not open.
    virtual rtl::HRESULT GetSchematicDocument(const std::u16string& path, ISchematicDocument** document) = 0;
};

struct ISchematicDocument : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ISchematicDocument");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT CreateIterator(ISchematicIterator** iterator) = 0;
    virtual rtl::HRESULT DestroyIterator(ISchematicIterator* iterator) = 0;
};

// Walks the objects of a sheet.
struct ISchematicIterator : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ISchematicIterator");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT SetScope(int32_t scope) = 0;
    // A set of object kinds, bit n for kind n (24: components).
    virtual rtl::HRESULT SetFilter(uint64_t kinds) = 0;
    // nil when there is no (further) object.
    virtual rtl::HRESULT First(rtl::IInterface** object) = 0;
    virtual rtl::HRESULT Next(rtl::IInterface** object) = 0;
};

// A component placed on a sheet.
struct ISchematicComponent : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("ISchematicComponent");
    using Parent = rtl::IInterface;
    virtual rtl::HRESULT GetUniqueId(std::u16string& id) = 0;
    virtual rtl::HRESULT SetSubProjectPath(const std::u16string& path) = 0;
};

} // namespace gorvik
