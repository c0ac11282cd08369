// The stages that turn a design into netlists and programs: the compile stages of the "Compile"
// category (FPGA project, script project, embedded project, configurable processor, HDL generated
// from C) with the category itself, the synthesis of an FPGA project's configuration, and the
// generation of memory and clock-manager cores.
//
// Every stage decides from file dates whether it is up to date. Stages hold their project only by
// its path and look it up each time, so a closed project is simply missing. Output files derive
// from the output path the device link hands down (the configuration's output folder joined with
// the project's file name); without that folder a stage has no output and refuses to run, rather
// than reading and writing bare file names in whatever folder the process runs in.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace gorvik {

// Marks the embedded compile stages; the operations are those of IProcessFlow.
struct IFlowStage_CompileEmbedded : IProcessFlow {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{6677228B-C076-4725-8DE0-FCE30D9E4A4C}");
    using Parent = IProcessFlow;
};

// The vendor whose synthesis leaves no output file of its own: the stage writes a stamp file in
// its place.
inline constexpr const char* kStampedSynthesisVendor = "Actel";

// ---- Compile stages -------------------------------------------------------------------------------

// A stage that compiles one project of the host's workspace and watches some of its documents.
class TFlowStage_CompileProject : public TProcessFlowStage {
public:
    // Whether the project's document counts as a source of this stage.
    virtual bool IsWatchedDocumentKind(const std::string& documentPath) = 0;
    // The newest date of the watched documents; 0 without project or documents.
    virtual rtl::TDateTime GetSourceDocumentsDate();
    bool HasOptions() override { return true; }
    void DoShowOptions() override;

    // The project open at ProjectPath; nil when it is not open.
    rtl::ComPtr<IProject> GetProject();

    std::string ProjectPath;

protected:
    TFlowStage_CompileProject(std::string name, std::string caption, std::string description, IProject* project);

private:
    rtl::TDateTime WorkOutSourceDocumentsDate();

    rtl::TKeptAnswer<rtl::TDateTime> FSourceDocumentsDate;
};

// A compile whose only trace is a marker file written after it succeeded.
class TFlowStage_CompileProject_NoOutput : public TFlowStage_CompileProject {
public:
    // The marker's path; empty without project or without output folder.
    virtual std::string MarkerFileName() = 0;

    TProcessFlowResult Execute(IProcessFlowRunner* context) override;
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return {}; }
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    rtl::TDateTime GetInputDate() override;

protected:
    using TFlowStage_CompileProject::TFlowStage_CompileProject;
    // Writes the marker line through a temporary file; false when the marker could not be replaced.
    bool WriteMarker(const std::string& markerFile);
};

class TFlowStage_CompileFPGAProject : public TFlowStage_CompileProject_NoOutput {
public:
    static rtl::ComPtr<TFlowStage_CompileFPGAProject> Create(IProject* project, std::string configuration);

    bool IsWatchedDocumentKind(const std::string& documentPath) override;
    std::string MarkerFileName() override;

    std::string Configuration;

private:
    TFlowStage_CompileFPGAProject(IProject* project, std::string configuration);
};

class TFlowStage_CompileScript : public TFlowStage_CompileProject_NoOutput {
public:
    static rtl::ComPtr<TFlowStage_CompileScript> Create(IProject* project);

    bool IsWatchedDocumentKind(const std::string& documentPath) override;
    std::string MarkerFileName() override;

protected:
    explicit TFlowStage_CompileScript(IProject* project);
};

class TFlowStage_CompileEmbedded : public TFlowStage_CompileProject {
public:
    static rtl::ComPtr<TFlowStage_CompileEmbedded> Create(IProject* project);

    // Also answers IFlowStage_CompileEmbedded.
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;

    bool IsWatchedDocumentKind(const std::string& documentPath) override;
    TProcessFlowResult DoRun(IProcessFlowRunner* context, bool deep, bool rebuild, bool force) override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;
    // Asks the project to stop its build; the stage's own Cancelled flag stays.
    void DoCancel() override;
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    rtl::TDateTime GetInputDate() override;

    // The tool chain's output files of the project, or its ".abs" file when none of them exists.
    std::vector<std::string> GetEmbeddedOutputFiles();
    // LastRunTime while the memory-core dates are ignored; else 0 when the sources are as new as
    // the outputs or newer, and LastRunTime otherwise.
    rtl::TDateTime GetEmbeddedOutputDate(bool ignoreMemoryCoreDates);

    bool BuildAll = false;
    rtl::TDateTime LastRunTime = 0;

protected:
    explicit TFlowStage_CompileEmbedded(IProject* project);
};

class TFlowStage_CompileAsp : public TFlowStage_CompileProject {
public:
    static rtl::ComPtr<TFlowStage_CompileAsp> Create(IProject* project, const std::string& componentName,
                                                     std::string configuration);

    bool IsWatchedDocumentKind(const std::string& documentPath) override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    rtl::TDateTime GetInputDate() override;

    // The generated ".VHD" file in the project's output folder; empty without project or folder.
    std::string GetAspOutputPath();

    std::string AspName;
    std::string Configuration;

protected:
    TFlowStage_CompileAsp(IProject* project, const std::string& componentName, std::string configuration);
};

class TFlowStage_GenerateHDL : public TFlowStage_CompileProject {
public:
    static rtl::ComPtr<TFlowStage_GenerateHDL> Create(IProject* project, std::string configuration);

    bool IsWatchedDocumentKind(const std::string& documentPath) override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    rtl::TDateTime GetInputDate() override;

    std::string Configuration;
    // Read once, at construction.
    std::unique_ptr<rtl::TStringList> GeneratedFiles;

protected:
    TFlowStage_GenerateHDL(IProject* project, std::string configuration);

private:
    void RefreshGeneratedFiles();
};

// The "Compile" category: while the memory-core dates are ignored its output date leaves the
// embedded compiles out.
class TFlowCategory_Compile : public TProcessFlowCategory {
public:
    static rtl::ComPtr<TFlowCategory_Compile> Create(std::string name, std::string caption, std::string description,
                                                     std::string inputFileText = {},
                                                     std::string outputFileText = {});
    rtl::TDateTime GetOutputDate() override;

private:
    using TProcessFlowCategory::TProcessFlowCategory;
};

// ---- Synthesis and core generation ------------------------------------------------------------------

class TFlowStage_SynthFPGAProject : public TProcessFlowStage {
public:
    static rtl::ComPtr<TFlowStage_SynthFPGAProject> Create(IProject* project, INexusDevice* device,
                                                           std::string configuration);

    // Asks the synthesizer to stop; the stage's own Cancelled flag stays.
    void DoCancel() override;
    bool HasOptions() override { return true; }
    void DoShowOptions() override;
    bool HasReport() override { return true; }
    std::string GetReport() override;
    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    rtl::TDateTime GetInputDate() override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;

    // The file whose date tells when the configuration was last synthesized; empty without output
    // folder.
    std::string GetSynthesisOutputPath();
    rtl::ComPtr<IProject> GetProject();

    rtl::ComPtr<INexusDevice> Device;
    std::string Configuration;
    // The project is looked up by this path whenever it is needed.
    std::string ProjectPath;

private:
    TFlowStage_SynthFPGAProject(IProject* project, INexusDevice* device, std::string configuration);
    bool IsStampedVendor();
    // The output path with the synthesizer's output extension; empty without output folder.
    std::string SynthesizerOutputPath(IHDLSynthesizer* synthesizer, IProject* project);
};

class TFlowStage_SynthesizeMemory : public TProcessFlowStage {
public:
    static rtl::ComPtr<TFlowStage_SynthesizeMemory> Create(INexusCore* processorCore, INexusCore* memoryCore,
                                                           INexusDevice* device);
    static rtl::ComPtr<TFlowStage_SynthesizeMemory> CreateForComponent(std::string programFileName,
                                                                       INexusCore* memoryCore,
                                                                       INexusDevice* device);

    std::string GetInputFileName() override;
    std::string GetOutputFileName() override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;

    std::string GetMemoryOutputPath();

    rtl::ComPtr<INexusCore> ProcessorCore;
    rtl::ComPtr<INexusCore> MemoryCore;
    rtl::ComPtr<INexusDevice> Device;
    std::string ProgramFileName;

private:
    TFlowStage_SynthesizeMemory(std::string name, std::string description);
};

class TFlowStage_SynthesizeClocks : public TProcessFlowStage {
public:
    static rtl::ComPtr<TFlowStage_SynthesizeClocks> Create(INexusCore* clockCore, INexusDevice* device);

    std::string GetInputFileName() override { return {}; }
    std::string GetOutputFileName() override { return {}; }
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;
    TProcessFlowResult Execute(IProcessFlowRunner* context) override;

    std::string GetClockOutputPath();

    rtl::ComPtr<INexusCore> ClockCore;
    rtl::ComPtr<INexusDevice> Device;

protected:
    TFlowStage_SynthesizeClocks(std::string name, std::string description);
};

// A memory size or address: "_" ignored, a "k" or "m" ending multiplies by 1024 or 1048576,
// "0x" reads hexadecimal (without sign), otherwise decimal with sign. False and 0 when the rest is
// not a number; an empty text reads as 0.
bool ParseMemorySize(std::string_view text, int64_t& value);
// The value alone; 0 when the text is not a number.
int64_t ParseMemorySizeValue(std::string_view text);

} // namespace gorvik
