// The projects of the host's design workspace. A project file is a settings file of the host's
// own form; every path in it is relative to the project's folder unless it starts with '/':
//
//   [Project]        OutputFolder=Out  BuildFolder=Build   (default: "Project Outputs for <name>",
//                                                         the build folder defaults to it)
//   [Documents]      Document1=Top.vhd  Document2=...
//   [Configuration1] Name=Board  Device=<device>  ConstraintFile1=Board.Constraint ...
//   [Embedded]       Device=...  TargetDevice=...  Processor=...  Toolchain=...
//   [Output1]        File=Out/Program.hex  Kind=rom  StartAddress=0  Memory=U1   (embedded outputs)
//   [Compile]        Result=Succeeded|Failed|Cancelled  Output1=...  (files a successful compile writes)
//   [HDL]            Generation=True  GeneratedFile1=...
//   [Download]       Result=Succeeded|Failed
//
// The free-documents project has no file; it lists the documents open outside every project.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "host/HostLink.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

class THostProject;

// Lets the host find its own project behind an interface the plug-in hands back.
struct IHostProjectAccess : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("host.IHostProjectAccess");
    using Parent = rtl::IInterface;
    virtual THostProject* HostProject() = 0;
};
// The host's project behind the interface; nullptr for an object that is not one.
THostProject* HostProjectOf(rtl::IInterface* object);

class THostProjectDocument : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProjectDocument> {
public:
    explicit THostProjectDocument(std::string fullPath) : FFullPath(std::move(fullPath)) {}
    rtl::HRESULT GetFileName(std::u16string& fileName) override;
    rtl::HRESULT GetFullPath(std::u16string& path) override;
    const std::string& FullPath() const { return FFullPath; }

private:
    std::string FFullPath;
};

class THostConfiguration : public rtl::Implements<rtl::TInterfacedObject, gorvik::IConfiguration> {
public:
    std::string Name;
    std::string Device;
    std::vector<std::string> ConstraintFiles; // full paths

    rtl::HRESULT GetName(std::u16string& name) override;
    rtl::HRESULT GetConstraintFileCount(int32_t& count) override;
    rtl::HRESULT GetConstraintFile(int32_t index, std::u16string& fileName) override;
};

// One output of an embedded project's tool chain.
struct THostEmbeddedOutput {
    std::string File; // full path
    std::string Kind; // "rom" for a program image
    int64_t StartAddress = 0;
    std::string Memory;
};

enum class THostBuildResult { Succeeded, Failed, Cancelled };

class THostProject
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IFPGAProject, gorvik::IEmbeddedProject,
                             gorvik::IHDLGeneratorProject, IHostProjectAccess> {
public:
    // A project read from its file (kind as the host names it: "FPGAPROJECT", ...); raises when
    // the file cannot be read.
    THostProject(THostLink link, std::string fileName, std::string kind);
    // The free-documents project.
    explicit THostProject(THostLink link);

    // The kind decides which of the project interfaces the project answers.
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;

    // IDMObject
    rtl::HRESULT GetFileName(std::u16string& fileName) override;
    rtl::HRESULT GetFullPath(std::u16string& path) override;
    // IProject
    rtl::HRESULT GetBuildFolder(std::u16string& folder) override;
    rtl::HRESULT GetOutputFolder(int32_t flags, std::u16string& folder) override;
    rtl::HRESULT GetDocumentCount(int32_t& count) override;
    rtl::HRESULT GetDocument(int32_t index, gorvik::IProjectDocument** document) override;
    rtl::HRESULT GetConfigurationCount(int32_t& count) override;
    rtl::HRESULT GetConfigurationAt(int32_t index, gorvik::IConfiguration** configuration) override;
    rtl::HRESULT GetConfiguration(const std::u16string& name,
                                  gorvik::IConfiguration** configuration) override;
    rtl::HRESULT RefreshConfigurations() override;
    rtl::HRESULT Refresh(rtl::BOOL32& refreshed) override;
    rtl::HRESULT Compile(rtl::BOOL32 buildAll, rtl::BOOL32& cancelled, rtl::BOOL32& succeeded) override;
    rtl::HRESULT ShowOptions(const std::u16string& pageName) override;
    rtl::HRESULT MakeFocused() override;
    rtl::HRESULT PrepareForRun() override;
    // IFPGAProject
    rtl::HRESULT GetConfigurationDevice(const std::u16string& configuration, std::u16string& device) override;
    // IEmbeddedProject
    rtl::HRESULT GetDeviceName(std::u16string& name) override;
    rtl::HRESULT GetTargetDeviceName(std::u16string& name) override;
    rtl::HRESULT GetProcessorName(std::u16string& name) override;
    rtl::HRESULT CompileAsp(const std::u16string& parameters, rtl::BOOL32& succeeded) override;
    rtl::HRESULT CancelBuild() override;
    // IHDLGeneratorProject
    rtl::HRESULT HasHDLGeneration(rtl::BOOL32& has) override;
    rtl::HRESULT GenerateHDL(const std::u16string& parameters, rtl::BOOL32& succeeded) override;
    rtl::HRESULT GetGeneratedFiles(const std::u16string& configuration, std::u16string& files) override;
    // IHostProjectAccess
    THostProject* HostProject() override { return this; }

    // Reads the project file again; raises when it cannot be read, and the project stays as it was.
    void Reload();
    // Reads the project file again when its date or size changed since the last read.
    void ReloadIfChanged();
    // What a look at the project's file found.
    enum class TFileChange { None, Contents, Configurations };
    // Looks at the project's file once (one status read): when its date or size changed since the
    // last look (the first read, at first), reads it again and tells whether its configurations
    // (their names and devices) changed too. A file that is not there now is left for a later look.
    // Raises when the changed file cannot be read; the project stays as it was and the change is
    // taken as seen.
    TFileChange LookAtFile();
    // Adds a document (the free-documents project's way of growing).
    void AddDocument(const std::string& fullPath);
    bool HasDocument(std::string_view fullPath) const;

    const std::string& FullPath() const { return FFullPath; }
    const std::string& Kind() const { return FKind; }
    std::string OutputFolder() const { return FOutputFolder; }
    std::string BuildFolder() const { return FBuildFolder; }
    const std::vector<rtl::ComPtr<THostProjectDocument>>& Documents() const { return FDocuments; }
    const std::vector<rtl::ComPtr<THostConfiguration>>& Configurations() const { return FConfigurations; }
    const std::vector<THostEmbeddedOutput>& EmbeddedOutputs() const { return FOutputs; }
    const std::string& Toolchain() const { return FToolchain; }
    THostBuildResult DownloadResult() const { return FDownloadResult; }
    double LastDownload = 0; // the time of the last successful download; 0 when none

private:
    void Record(const char* operation, std::vector<std::string> arguments = {}) const;
    std::string Resolve(const std::string& relative) const;
    THostConfiguration* FindConfiguration(std::string_view name) const;
    // Writes each file (making its folder) so that it is newer than before.
    void WriteOutputs(const std::vector<std::string>& files) const;

    // The project file's date (to the nanosecond) and size, and what a write that keeps both cannot
    // keep: the time of its last change and, for a file put in its place, its identity.
    struct TFileStamp {
        int64_t Seconds = 0;
        int64_t Nanoseconds = 0;
        int64_t Size = 0;
        int64_t ChangeSeconds = 0;
        int64_t ChangeNanoseconds = 0;
        uint64_t Device = 0;
        uint64_t Inode = 0;
        bool operator==(const TFileStamp&) const = default;
    };
    // The stamp of the file now; none when it cannot be read.
    std::optional<TFileStamp> CurrentStamp() const;
    // "Name=Device" of each configuration, in order.
    std::vector<std::string> ConfigurationDevices() const;

    THostLink FLink;
    std::optional<TFileStamp> FReadStamp; // none: never read
    // What the last look at the file saw: its stamp and the configurations then.
    std::optional<TFileStamp> FLookStamp;
    std::vector<std::string> FLookConfigurations;
    std::string FFullPath; // empty for the free-documents project
    std::string FKind;
    std::string FOutputFolder;
    std::string FBuildFolder;
    std::vector<rtl::ComPtr<THostProjectDocument>> FDocuments;
    std::vector<rtl::ComPtr<THostConfiguration>> FConfigurations;
    std::string FDevice, FTargetDevice, FProcessor, FToolchain;
    std::vector<THostEmbeddedOutput> FOutputs;
    THostBuildResult FCompileResult = THostBuildResult::Succeeded;
    std::vector<std::string> FCompileOutputs;
    bool FHDLGeneration = false;
    std::vector<std::string> FGeneratedFiles;
    THostBuildResult FDownloadResult = THostBuildResult::Succeeded;
};

// A tool of the embedded tool chain: the outputs of the project it is set to.
class THostEmbeddedTool : public rtl::Implements<rtl::TInterfacedObject, gorvik::IEmbeddedTool> {
protected:
    THostEmbeddedTool(THostLink link, int32_t index) : FLink(std::move(link)), FIndex(index) {}

public:
    rtl::HRESULT SetProject(gorvik::IProject* project, int32_t mode) override;
    rtl::HRESULT GetOutputCount(int32_t& count) override;
    rtl::HRESULT GetOutput(int32_t index, gorvik::IEmbeddedToolOutput** output) override;

private:
    THostLink FLink;
    int32_t FIndex;
    rtl::ComPtr<THostProject> FProject;
};

class THostEmbeddedToolOutput : public rtl::Implements<rtl::TInterfacedObject, gorvik::IEmbeddedToolOutput> {
public:
    explicit THostEmbeddedToolOutput(THostEmbeddedOutput output) : FOutput(std::move(output)) {}
    rtl::HRESULT GetFileName(gorvik::IProject* project, std::u16string& fileName) override;
    rtl::HRESULT GetKind(std::u16string& kind) override;
    rtl::HRESULT GetStartAddress(int64_t& address) override;
    rtl::HRESULT GetMemoryName(std::u16string& name) override;

private:
    THostEmbeddedOutput FOutput;
};

} // namespace host
