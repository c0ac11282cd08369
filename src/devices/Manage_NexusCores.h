// The design cores of a compiled FPGA project: one object per component that the debug chain can
// reach (processor, memory block, clock manager, logic analyser, other instrument), made from the
// component's parameter text, recognised again after a later compile, resolved to its projects,
// schematic and program files, and able to write its program into a target device.
//
// The INexusCore operations return status codes and never let an exception out; the
// INexusCore_Internal ones let it pass. Texts cross the interface wide and are held 8-bit.
#pragma once

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "devices/Manage_Interfaces.h"
#include "devices/Manage_LogicAnalyser.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gorvik {

class TNexusCore_LogicAnalyser;
struct TCoreFieldTable;

// Answered by logic-analyser cores only, so that one can read another's configuration.
struct INexusCore_LogicAnalyser : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::Parse("{8CDE06C4-BD49-44C6-B8A0-57F46D3F8F91}");
    using Parent = rtl::IInterface;
    // The implementing object itself.
    virtual rtl::HRESULT GetImplementation(TNexusCore_LogicAnalyser** implementation) = 0;
};

// The document kinds whose files count as a processor's program sources.
inline constexpr const char* kProgramSourceKinds = "C,CPP,H,ASM,EmbeddedStack";

// Sets one parameter of a parameter text. The text has no escape, so a value holding "|" would
// add parameters of its own: such a value raises, naming the parameter and the value.
void SetCoreParameterValue(std::string& text, std::string_view name, std::string_view value);
// The same check for a value that is appended to a text by hand.
void CheckParameterTextValue(std::string_view name, std::string_view value);

// ---- The base core ---------------------------------------------------------------------------------

class TNexusCore : public rtl::Implements<rtl::TInterfacedObject, INexusCore_Internal> {
public:
    // A plain core; loads nothing. Raises when the host workspace cannot be asked.
    static rtl::ComPtr<TNexusCore> Create();

    // ---- INexusCore
    rtl::HRESULT GetEmbeddedProject(IProject** project) override;
    rtl::HRESULT GetProject(IProject** project) override;
    rtl::HRESULT DownloadProgram(INexusDevice* target) override;
    rtl::HRESULT GetWorkspace(INexusWorkspace** workspace) override;
    rtl::HRESULT GetEmbeddedProjectPath(std::u16string& path) override;
    rtl::HRESULT GetProjectPath(std::u16string& path) override;
    rtl::HRESULT GetKind(uint8_t& kind) override;
    rtl::HRESULT GetComponentDesignator(std::u16string& designator) override;
    rtl::HRESULT GetBaseComponentDesignator(std::u16string& designator) override;
    rtl::HRESULT GetAspComponentDesignator(std::u16string& designator) override;
    rtl::HRESULT GetLibraryReference(std::u16string& reference) override;
    rtl::HRESULT GetDocumentPath(std::u16string& path) override;
    rtl::HRESULT GetProgramFileName(std::u16string& fileName) override;
    rtl::HRESULT GetJTagIndex(int32_t& index) override;
    rtl::HRESULT GetProgramFilePath(std::u16string& path) override;
    rtl::HRESULT GetProgramState(int32_t& state) override;
    rtl::HRESULT GetWorkspaceText(std::u16string& text) override;
    rtl::HRESULT GetDescription(std::u16string& description) override;
    rtl::HRESULT IsSameAs(INexusCore* other, rtl::BOOL32& same) override;
    rtl::HRESULT LoadFromParameters(const char* parameters) override;
    rtl::HRESULT SaveToParametersBuffer(char* buffer, int32_t bufferSize) override;
    rtl::HRESULT HasParameter(const std::u16string& name, rtl::BOOL32& has) override;
    rtl::HRESULT GetParameterValue(const std::u16string& name, std::u16string& value) override;
    rtl::HRESULT GetGeneratorParametersBuffer(char* buffer, int32_t bufferSize) override;
    rtl::HRESULT ResolveFilePath(const std::u16string& name, std::u16string& path) override;
    rtl::HRESULT GetChildCore(int32_t index, INexusCore** core) override;
    rtl::HRESULT GetChildCoreName(int32_t index, std::u16string& name) override;
    rtl::HRESULT GetChildCoreCount(int32_t& count) override;
    rtl::HRESULT GetTag(int32_t& tag) override;
    rtl::HRESULT SetTag(int32_t tag) override;
    rtl::HRESULT CrossProbe() override;
    rtl::HRESULT GetProgramMemory(int32_t index, INexusCore** core) override;
    rtl::HRESULT SetSubProjectPath(const std::u16string& path) override;
    rtl::HRESULT ResetState() override;
    rtl::HRESULT GetProgramMemoryCount(int32_t& count) override;
    rtl::HRESULT LoadFromParameterText(const std::u16string& parameters) override;
    rtl::HRESULT SaveToParameters(std::u16string& parameters) override;
    rtl::HRESULT GetGeneratorParameters(std::u16string& parameters) override;
    rtl::HRESULT GetConfigurationText(std::u16string& text) override;

    // ---- INexusCore_Internal
    rtl::ComPtr<IProject> FindEmbeddedProject() override;
    rtl::ComPtr<IProject> FindSubProject() override;
    std::string GetSubProjectPath() override { return FSubProjectPath; }

protected:
    // Reads the workspace text once; raises when the host workspace cannot be asked.
    TNexusCore();

    // The bodies of the virtual operations, in 8-bit texts; each may raise.
    virtual std::string DoGetLibraryReference();
    virtual std::string DoGetProgramFileName();
    virtual std::string DoGetProgramFilePath();
    virtual TCoreProgramState DoGetProgramState();
    virtual void DoResetState();
    virtual void DoDownloadProgram(INexusDevice* target);
    virtual void DoLoadFromParameters(std::string_view parameters);
    virtual bool DoIsSameAs(INexusCore* other);
    virtual bool DoHasParameter(std::string_view name);
    virtual std::string DoGetParameterValue(std::string_view name);
    virtual std::string DoSaveToParameters();
    virtual std::string DoGetGeneratorParameters();

    // The project at the path; nil when the file is missing, and (without open) when the host
    // has not opened it.
    rtl::ComPtr<IProject> OpenProjectByPath(const std::string& path, bool open) const;
    rtl::ComPtr<IProject> GetProjectInternal() const { return OpenProjectByPath(FProjectPath, true); }
    std::string GetEmbeddedProjectPathText() const;
    rtl::ComPtr<IProject> GetEmbeddedProjectInternal() const {
        return OpenProjectByPath(GetEmbeddedProjectPathText(), true);
    }
    // The relative path expanded against the project file when both exist; else result unchanged.
    void ResolveRelativeToProject(const std::string& relativePath, std::string& result) const;
    std::string ResolveFilePathText(const std::string& name);
    // Whether a watched source of the open embedded project is strictly newer than the file.
    bool EmbeddedSourcesNewerThan(const std::string& programFile);

    // The parameters of the base core, declared once (Manage_NexusCores_Fields.h).
    static const TCoreFieldTable& FieldTable();
    // Called by the constructor of a kind with parameters of its own: gives them their defaults,
    // and the base operations load, save, compare, answer and generate them from then on.
    void SetKindFields(const TCoreFieldTable& table);

    // The fields that parameters name get their first values from the field tables.
    std::string FSubProjectPath;
    std::string FProjectPath;
    uint8_t FKind = 0;
    std::string FComponentDesignator;
    std::string FBaseComponentDesignator;
    std::string FLibraryReference;
    std::string FDocumentPath;
    std::string FProgramFileName;
    std::string FWorkspaceText;
    std::string FComponentUniqueId;
    std::string FDescription;
    int64_t FProgramDownloadAddress{};
    std::string FAspComponentDesignator;
    std::string FConfigurationText;
    int32_t FJTagIndex{};
    int32_t FTag = 0;
    rtl::TStringList FChildCoreNames; // sorted ignoring case, no duplicates
    std::string FProgramFilePathCache;
    TCoreProgramState FProgramState = cpsNotComputed;

private:
    const TCoreFieldTable* FKindFields = nullptr;

    void AssignSubProjectPath(const std::string& path);
    // The document path := the full path of the project's first document of that file name.
    void FindDocumentPath(IProject* project, const std::string& documentName);
    rtl::ComPtr<INexusCore> ChildCore(int32_t index) const;
    // The schematic document of the core, opened when needed; nil when there is none.
    rtl::ComPtr<IServerDocument> OpenSchematicDocument() const;
    // Gives the stored path to the component of the core's unique id; true when one took it.
    bool SetComponentSubProjectPath(IServerDocument* document, const std::string& stored) const;
};

// ---- Core kinds ------------------------------------------------------------------------------------

// The common part of the two memory-block kinds.
class TNexusCore_Memory : public TNexusCore {
protected:
    TNexusCore_Memory() = default;

    static const TCoreFieldTable& FieldTable();
    void DoLoadFromParameters(std::string_view parameters) override;

    std::string FMemoryType;
    int32_t FClockEdge{}; // 0 rising, 1 falling
    bool FEnablePin{};
    bool FResetPin{};
    bool FByteWrites{};
    bool FPreloadDone{};
    std::string FMemoryUse;
    std::string FByteIndex;
    std::string FHalfIndex;
};

class TNexusCore_SinglePortMemory : public TNexusCore_Memory {
public:
    static rtl::ComPtr<TNexusCore_SinglePortMemory> Create();

protected:
    TNexusCore_SinglePortMemory();

    static const TCoreFieldTable& FieldTable();

    int32_t FDepth{};
    int32_t FWidth{};
};

class TNexusCore_DualPortMemory : public TNexusCore_Memory {
public:
    static rtl::ComPtr<TNexusCore_DualPortMemory> Create();

protected:
    TNexusCore_DualPortMemory();

    static const TCoreFieldTable& FieldTable();

    int32_t FDepthA{};
    int32_t FWidthA{};
    int32_t FDepthB{};
    int32_t FWidthB{};
};

class TNexusCore_ClockManager : public TNexusCore {
public:
    static rtl::ComPtr<TNexusCore_ClockManager> Create();

protected:
    TNexusCore_ClockManager();

    static const TCoreFieldTable& FieldTable();

    int32_t FClockCount{};
    std::string FInputFrequency; // MHz
    std::string FOperationA;
    std::string FOperationB;
    std::string FOperationC;
    std::string FOperationD;
};

// A processor: program files from the host's embedded tool chain, downloads through the host's
// embedded downloader, its device name from the component configurator.
class TNexusCore_Processor : public TNexusCore {
public:
    static rtl::ComPtr<TNexusCore_Processor> Create();

protected:
    TNexusCore_Processor() = default;

    std::string DoGetProgramFileName() override { return DoGetProgramFilePath(); }
    std::string DoGetProgramFilePath() override;
    TCoreProgramState DoGetProgramState() override;
    void DoResetState() override;
    void DoDownloadProgram(INexusDevice* target) override;
    void DoLoadFromParameters(std::string_view parameters) override;
};

class TNexusCore_LogicAnalyser : public rtl::Implements<TNexusCore, INexusCore_LogicAnalyser> {
public:
    static rtl::ComPtr<TNexusCore_LogicAnalyser> Create();

    rtl::HRESULT GetImplementation(TNexusCore_LogicAnalyser** implementation) override;
    const TLogicAnalyser_Configuration& Configuration() const { return *FConfiguration; }

protected:
    TNexusCore_LogicAnalyser();

    std::string DoGetLibraryReference() override;
    void DoLoadFromParameters(std::string_view parameters) override;
    bool DoIsSameAs(INexusCore* other) override;
    bool DoHasParameter(std::string_view name) override;
    std::string DoGetParameterValue(std::string_view name) override;

private:
    std::unique_ptr<TLogicAnalyser_Configuration> FConfiguration;
};

class TNexusCore_CustomInstrument : public TNexusCore {
public:
    static rtl::ComPtr<TNexusCore_CustomInstrument> Create();

protected:
    TNexusCore_CustomInstrument();

    static const TCoreFieldTable& FieldTable();

    std::string FConfigurationParameters;
};

// ---- Creation --------------------------------------------------------------------------------------

// The core of the kind the parameter text names, loaded from it; nil (and no error) for a
// "Memory_Type" that is none of the four block kinds. Raises when loading fails.
void CreateNexusCore(const char* parameters, rtl::ComPtr<INexusCore>& core);
// A plain instrument core of the library reference. A reference holding "|" raises.
void CreateInstrumentCore(const std::string& libraryReference, rtl::ComPtr<INexusCore>& core);

} // namespace gorvik
