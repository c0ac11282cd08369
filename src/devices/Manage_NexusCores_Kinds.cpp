// The core kinds: memory blocks, clock managers, processors, logic analysers and custom
// instruments, each with the parameters it reads, writes, answers and compares.
#include "devices/Manage_NexusCores.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "RTL/Rt_CompanionLibraries.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "rtl/SysUtils.h"

#include <array>
#include <vector>

namespace gorvik {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

constexpr std::array<const char*, 4> kClockOperationNames = {"ClkA_Operation", "ClkB_Operation", "ClkC_Operation",
                                                             "ClkD_Operation"};
constexpr std::array<const char*, 4> kGeneratorClockNames = {"|ClockA_Operation=", "|ClockB_Operation=",
                                                             "|ClockC_Operation=", "|ClockD_Operation="};

// A decimal number; 0 when the text is none.
int32_t NumberOrZero(std::string_view text) {
    int32_t value = 0;
    return rtl::TryStrToInt(text, value) ? value : 0;
}

bool IsTrueText(std::string_view text) { return SameTextAscii(text, "True"); }
std::string TrueFalse(bool value) { return value ? "True" : "False"; }

// The parameter text the other core saves, parsed.
void ParseOthersParameters(INexusCore* other, TParameterList& list) {
    std::u16string text;
    rtl::CheckResult(other->SaveToParameters(text));
    list.SetText(Utf16ToUtf8(text));
}

// Present and equal ignoring ASCII case.
bool SameTextParameter(const TParameterList& list, std::string_view name, std::string_view own) {
    std::string value;
    return list.GetValueString(name, value) && SameTextAscii(value, own);
}

bool SameBooleanParameter(const TParameterList& list, std::string_view name, bool own) {
    std::string value;
    return list.GetValueString(name, value) && IsTrueText(value) == own;
}

bool SameNumberParameter(const TParameterList& list, std::string_view name, int32_t own) {
    std::string value;
    int32_t number = 0;
    return list.GetValueString(name, value) && rtl::TryStrToInt(value, number) && number == own;
}

bool IsOneOf(std::string_view name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (SameTextAscii(name, candidate))
            return true;
    return false;
}

// The program files of a processor's list, split again.
std::vector<std::string> SplitFileList(const std::string& list) {
    rtl::TStringList files;
    files.SetCommaText(list);
    std::vector<std::string> result;
    for (int i = 0; i < files.GetCount(); ++i)
        result.push_back(files.Get(i));
    return result;
}

rtl::TDateTime FileDate(const std::string& fileName) {
    rtl::TDateTime date = 0;
    return rtl::FileAge(fileName, date) ? date : 0;
}

} // namespace

// ---- Memories ----------------------------------------------------------------------------------------

void TNexusCore_Memory::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore::DoLoadFromParameters(parameters);
    TParameterList list;
    list.SetText(parameters);
    for (int i = 0; i < list.Count(); ++i) {
        const TParameter& p = *list.Items(i);
        if (SameParameterName(p.Name, "Memory_Type"))
            FMemoryType = p.Value;
        else if (SameParameterName(p.Name, "Memory_Use"))
            FMemoryUse = p.Value;
        else if (SameParameterName(p.Name, "Memory_ByteIndex"))
            FByteIndex = p.Value;
        else if (SameParameterName(p.Name, "Memory_HalfIndex"))
            FHalfIndex = p.Value;
        else if (SameParameterName(p.Name, "Memory_ContentFile") || SameParameterName(p.Name, "Memory_ProgramFile"))
            FProgramFileName = p.Value;
        else if (SameParameterName(p.Name, "Memory_EnablePin"))
            FEnablePin = IsTrueText(p.Value);
        else if (SameParameterName(p.Name, "Memory_ResetPin"))
            FResetPin = IsTrueText(p.Value);
        else if (SameParameterName(p.Name, "Memory_ByteWrites"))
            FByteWrites = IsTrueText(p.Value);
        else if (SameParameterName(p.Name, "Memory_PreloadDone"))
            FPreloadDone = IsTrueText(p.Value);
        else if (SameParameterName(p.Name, "Memory_ClockEdge") && SameTextAscii(p.Value, "Falling"))
            FClockEdge = 1;
    }
    if (!FProgramFileName.empty() && !rtl::FileExists(FProgramFileName)) {
        const std::string inProjectFolder = rtl::ExtractFilePath(FProjectPath) + FProgramFileName;
        if (rtl::FileExists(inProjectFolder))
            FProgramFileName = inProjectFolder;
    }
}

std::string TNexusCore_Memory::DoSaveToParameters() {
    std::string text = TNexusCore::DoSaveToParameters();
    SetCoreParameterValue(text, "Memory_Type", FMemoryType);
    SetCoreParameterValue(text, "Memory_Use", FMemoryUse);
    SetCoreParameterValue(text, "Memory_ByteIndex", FByteIndex);
    SetCoreParameterValue(text, "Memory_HalfIndex", FHalfIndex);
    SetCoreParameterValue(text, "Memory_ContentFile", FProgramFileName);
    SetCoreParameterValue(text, "Memory_ProgramFile", FProgramFileName);
    SetCoreParameterValue(text, "Memory_EnablePin", TrueFalse(FEnablePin));
    SetCoreParameterValue(text, "Memory_ResetPin", TrueFalse(FResetPin));
    SetCoreParameterValue(text, "Memory_ByteWrites", TrueFalse(FByteWrites));
    SetCoreParameterValue(text, "Memory_PreloadDone", TrueFalse(FPreloadDone));
    SetCoreParameterValue(text, "Memory_ClockEdge", FClockEdge == 1 ? "Falling" : "Rising");
    return text;
}

bool TNexusCore_Memory::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore::DoIsSameAs(other))
        return false;
    TParameterList list;
    ParseOthersParameters(other, list);
    std::string edge;
    return SameTextParameter(list, "Memory_Type", FMemoryType) && SameTextParameter(list, "Memory_Use", FMemoryUse) &&
           SameTextParameter(list, "Memory_ByteIndex", FByteIndex) &&
           SameTextParameter(list, "Memory_HalfIndex", FHalfIndex) &&
           SameTextParameter(list, "Memory_ContentFile", FProgramFileName) &&
           SameTextParameter(list, "Memory_ProgramFile", FProgramFileName) &&
           SameBooleanParameter(list, "Memory_EnablePin", FEnablePin) &&
           SameBooleanParameter(list, "Memory_ResetPin", FResetPin) &&
           SameBooleanParameter(list, "Memory_ByteWrites", FByteWrites) &&
           SameBooleanParameter(list, "Memory_PreloadDone", FPreloadDone) &&
           list.GetValueString("Memory_ClockEdge", edge) && SameTextAscii(edge, "Falling") == (FClockEdge == 1);
}

bool TNexusCore_Memory::DoHasParameter(std::string_view name) {
    return TNexusCore::DoHasParameter(name) ||
           IsOneOf(name, {"Memory_Type", "Memory_Use", "Memory_ContentFile", "Memory_ProgramFile", "Memory_EnablePin",
                          "Memory_ResetPin", "Memory_ClockEdge"});
}

std::string TNexusCore_Memory::DoGetParameterValue(std::string_view name) {
    std::string value = TNexusCore::DoGetParameterValue(name);
    if (!value.empty())
        return value;
    if (SameTextAscii(name, "Memory_Type"))
        return FMemoryType;
    if (SameTextAscii(name, "Memory_Use"))
        return FMemoryUse;
    if (SameTextAscii(name, "Memory_ByteIndex"))
        return FByteIndex;
    if (SameTextAscii(name, "Memory_HalfIndex"))
        return FHalfIndex;
    if (SameTextAscii(name, "Memory_ContentFile") || SameTextAscii(name, "Memory_ProgramFile"))
        return FProgramFileName;
    if (SameTextAscii(name, "Memory_EnablePin"))
        return TrueFalse(FEnablePin);
    if (SameTextAscii(name, "Memory_ResetPin"))
        return TrueFalse(FResetPin);
    if (SameTextAscii(name, "Memory_ByteWrites"))
        return TrueFalse(FByteWrites);
    if (SameTextAscii(name, "Memory_PreloadDone"))
        return TrueFalse(FPreloadDone);
    if (SameTextAscii(name, "Memory_ClockEdge"))
        return FClockEdge == 1 ? "Falling" : "Rising";
    return {};
}

std::string TNexusCore_Memory::DoGetGeneratorParameters() {
    CheckParameterTextValue("ModuleType", FMemoryType);
    CheckParameterTextValue("ByteIndex", FByteIndex);
    CheckParameterTextValue("HalfIndex", FHalfIndex);
    std::string text = TNexusCore::DoGetGeneratorParameters();
    text += "|BusFormat=BusFormatParen";
    text += "|ModuleType=" + FMemoryType;
    if (!FByteIndex.empty())
        text += "|ByteIndex=" + FByteIndex;
    if (!FHalfIndex.empty())
        text += "|HalfIndex=" + FHalfIndex;
    text += "|EnablePin=" + TrueFalse(FEnablePin);
    text += "|ResetPin=" + TrueFalse(FResetPin);
    text += "|ByteWrites=" + TrueFalse(FByteWrites);
    text += "|PreloadDonePin=" + TrueFalse(FPreloadDone);
    text += FClockEdge == 1 ? "|ClockEdgeIsRising=False" : "|ClockEdgeIsRising=True";
    return text;
}

rtl::ComPtr<TNexusCore_SinglePortMemory> TNexusCore_SinglePortMemory::Create() {
    return rtl::ComPtr<TNexusCore_SinglePortMemory>(new TNexusCore_SinglePortMemory());
}

void TNexusCore_SinglePortMemory::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore_Memory::DoLoadFromParameters(parameters);
    TParameterList list;
    list.SetText(parameters);
    for (int i = 0; i < list.Count(); ++i) {
        const TParameter& p = *list.Items(i);
        if (SameParameterName(p.Name, "Memory_Depth"))
            FDepth = NumberOrZero(p.Value);
        else if (SameParameterName(p.Name, "Memory_Width"))
            FWidth = NumberOrZero(p.Value);
    }
}

std::string TNexusCore_SinglePortMemory::DoSaveToParameters() {
    std::string text = TNexusCore_Memory::DoSaveToParameters();
    SetParameterValue(text, "Memory_Depth", rtl::IntToStr(FDepth));
    SetParameterValue(text, "Memory_Width", rtl::IntToStr(FWidth));
    return text;
}

bool TNexusCore_SinglePortMemory::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore_Memory::DoIsSameAs(other))
        return false;
    TParameterList list;
    ParseOthersParameters(other, list);
    return SameNumberParameter(list, "Memory_Depth", FDepth) && SameNumberParameter(list, "Memory_Width", FWidth);
}

bool TNexusCore_SinglePortMemory::DoHasParameter(std::string_view name) {
    return TNexusCore_Memory::DoHasParameter(name) || IsOneOf(name, {"Memory_Depth", "Memory_Width"});
}

std::string TNexusCore_SinglePortMemory::DoGetParameterValue(std::string_view name) {
    std::string value = TNexusCore_Memory::DoGetParameterValue(name);
    if (!value.empty())
        return value;
    if (SameTextAscii(name, "Memory_Depth"))
        return rtl::IntToStr(FDepth);
    if (SameTextAscii(name, "Memory_Width"))
        return rtl::IntToStr(FWidth);
    return {};
}

std::string TNexusCore_SinglePortMemory::DoGetGeneratorParameters() {
    return TNexusCore_Memory::DoGetGeneratorParameters() + "|Depth=" + rtl::IntToStr(FDepth) +
           "|Width=" + rtl::IntToStr(FWidth);
}

rtl::ComPtr<TNexusCore_DualPortMemory> TNexusCore_DualPortMemory::Create() {
    return rtl::ComPtr<TNexusCore_DualPortMemory>(new TNexusCore_DualPortMemory());
}

void TNexusCore_DualPortMemory::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore_Memory::DoLoadFromParameters(parameters);
    TParameterList list;
    list.SetText(parameters);
    for (int i = 0; i < list.Count(); ++i) {
        const TParameter& p = *list.Items(i);
        if (SameParameterName(p.Name, "Memory_DepthA"))
            FDepthA = NumberOrZero(p.Value);
        else if (SameParameterName(p.Name, "Memory_WidthA"))
            FWidthA = NumberOrZero(p.Value);
        else if (SameParameterName(p.Name, "Memory_DepthB"))
            FDepthB = NumberOrZero(p.Value);
        else if (SameParameterName(p.Name, "Memory_WidthB"))
            FWidthB = NumberOrZero(p.Value);
    }
}

std::string TNexusCore_DualPortMemory::DoSaveToParameters() {
    std::string text = TNexusCore_Memory::DoSaveToParameters();
    SetParameterValue(text, "Memory_DepthA", rtl::IntToStr(FDepthA));
    SetParameterValue(text, "Memory_WidthA", rtl::IntToStr(FWidthA));
    SetParameterValue(text, "Memory_DepthB", rtl::IntToStr(FDepthB));
    SetParameterValue(text, "Memory_WidthB", rtl::IntToStr(FWidthB));
    return text;
}

bool TNexusCore_DualPortMemory::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore_Memory::DoIsSameAs(other))
        return false;
    TParameterList list;
    ParseOthersParameters(other, list);
    return SameNumberParameter(list, "Memory_DepthA", FDepthA) && SameNumberParameter(list, "Memory_WidthA", FWidthA) &&
           SameNumberParameter(list, "Memory_DepthB", FDepthB) && SameNumberParameter(list, "Memory_WidthB", FWidthB);
}

bool TNexusCore_DualPortMemory::DoHasParameter(std::string_view name) {
    return TNexusCore_Memory::DoHasParameter(name) ||
           IsOneOf(name, {"Memory_DepthA", "Memory_WidthA", "Memory_DepthB", "Memory_WidthB"});
}

std::string TNexusCore_DualPortMemory::DoGetParameterValue(std::string_view name) {
    std::string value = TNexusCore_Memory::DoGetParameterValue(name);
    if (!value.empty())
        return value;
    if (SameTextAscii(name, "Memory_DepthA"))
        return rtl::IntToStr(FDepthA);
    if (SameTextAscii(name, "Memory_WidthA"))
        return rtl::IntToStr(FWidthA);
    if (SameTextAscii(name, "Memory_DepthB"))
        return rtl::IntToStr(FDepthB);
    if (SameTextAscii(name, "Memory_WidthB"))
        return rtl::IntToStr(FWidthB);
    return {};
}

std::string TNexusCore_DualPortMemory::DoGetGeneratorParameters() {
    return TNexusCore_Memory::DoGetGeneratorParameters() + "|DepthA=" + rtl::IntToStr(FDepthA) +
           "|WidthA=" + rtl::IntToStr(FWidthA) + "|DepthB=" + rtl::IntToStr(FDepthB) +
           "|WidthB=" + rtl::IntToStr(FWidthB);
}

// ---- Clock manager -------------------------------------------------------------------------------------

rtl::ComPtr<TNexusCore_ClockManager> TNexusCore_ClockManager::Create() {
    return rtl::ComPtr<TNexusCore_ClockManager>(new TNexusCore_ClockManager());
}

void TNexusCore_ClockManager::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore::DoLoadFromParameters(parameters);
    TParameterList list;
    list.SetText(parameters);
    for (int i = 0; i < list.Count(); ++i) {
        const TParameter& p = *list.Items(i);
        if (SameParameterName(p.Name, "Clk_Count"))
            FClockCount = NumberOrZero(p.Value);
        else if (SameParameterName(p.Name, "Clk_InputFreq_MHz") || SameParameterName(p.Name, "CLK_FREQ_MHZ"))
            FInputFrequency = p.Value;
        for (size_t c = 0; c < kClockOperationNames.size(); ++c)
            if (SameParameterName(p.Name, kClockOperationNames[c]))
                FOperations[c] = p.Value;
    }
}

std::string TNexusCore_ClockManager::DoSaveToParameters() {
    std::string text = TNexusCore::DoSaveToParameters();
    SetCoreParameterValue(text, "Clk_Count", rtl::IntToStr(FClockCount));
    SetCoreParameterValue(text, "Clk_InputFreq_MHz", FInputFrequency);
    SetCoreParameterValue(text, "CLK_FREQ_MHZ", FInputFrequency);
    for (size_t c = 0; c < kClockOperationNames.size(); ++c)
        SetCoreParameterValue(text, kClockOperationNames[c], FOperations[c]);
    return text;
}

bool TNexusCore_ClockManager::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore::DoIsSameAs(other))
        return false;
    TParameterList list;
    ParseOthersParameters(other, list);
    if (!SameNumberParameter(list, "Clk_Count", FClockCount))
        return false;
    if (!SameTextParameter(list, "Clk_InputFreq_MHz", FInputFrequency) &&
        !SameTextParameter(list, "CLK_FREQ_MHZ", FInputFrequency))
        return false;
    for (int32_t c = 0; c < 4 && c < FClockCount; ++c)
        if (!SameTextParameter(list, kClockOperationNames[static_cast<size_t>(c)], FOperations[c]))
            return false;
    return true;
}

bool TNexusCore_ClockManager::DoHasParameter(std::string_view name) {
    return TNexusCore::DoHasParameter(name) ||
           IsOneOf(name, {"ClkA_Operation", "ClkB_Operation", "ClkC_Operation", "ClkD_Operation"});
}

std::string TNexusCore_ClockManager::DoGetParameterValue(std::string_view name) {
    std::string value = TNexusCore::DoGetParameterValue(name);
    if (!value.empty())
        return value;
    if (SameTextAscii(name, "Clk_Count"))
        return rtl::IntToStr(FClockCount);
    if (SameTextAscii(name, "Clk_InputFreq_MHz") || SameTextAscii(name, "CLK_FREQ_MHZ"))
        return FInputFrequency;
    for (size_t c = 0; c < kClockOperationNames.size(); ++c)
        if (SameTextAscii(name, kClockOperationNames[c]))
            return FOperations[c];
    return {};
}

std::string TNexusCore_ClockManager::DoGetGeneratorParameters() {
    CheckParameterTextValue("Clock_InputFrequency", FInputFrequency);
    std::string text = TNexusCore::DoGetGeneratorParameters();
    text += "|ModuleType=ClockManager";
    text += "|Clock_Count=" + rtl::IntToStr(FClockCount);
    text += "|Clock_InputFrequency=" + FInputFrequency;
    for (size_t c = 0; c < kGeneratorClockNames.size(); ++c) {
        CheckParameterTextValue(kClockOperationNames[c], FOperations[c]);
        text += kGeneratorClockNames[c] + FOperations[c];
    }
    return text;
}

// ---- Processor -----------------------------------------------------------------------------------------

rtl::ComPtr<TNexusCore_Processor> TNexusCore_Processor::Create() {
    return rtl::ComPtr<TNexusCore_Processor>(new TNexusCore_Processor());
}

std::string TNexusCore_Processor::DoGetProgramFilePath() {
    if (!FProgramFileName.empty())
        return FProgramFileName;
    if (GetEmbeddedProjectPathText().empty() || !FindEmbeddedProject())
        return {};
    rtl::ComPtr<IProject> embedded = GetEmbeddedProjectInternal();
    rtl::ComPtr<IEmbeddedToolchainManager> toolchains;
    GetEmbeddedToolchainManager(toolchains);
    if (!embedded || !toolchains)
        return {};
    rtl::ComPtr<IEmbeddedTool> tool;
    rtl::CheckResult(toolchains->GetTool(3, tool.put()));
    if (!tool)
        return {};
    rtl::CheckResult(tool->SetProject(embedded.get(), 1));
    int32_t count = 0;
    rtl::CheckResult(tool->GetOutputCount(count));
    rtl::TStringList files;
    for (int32_t i = 0; i < count; ++i) {
        rtl::ComPtr<IEmbeddedToolOutput> output;
        rtl::CheckResult(tool->GetOutput(i, output.put()));
        std::u16string fileName;
        if (output)
            rtl::CheckResult(output->GetFileName(embedded.get(), fileName));
        const std::string path = Utf16ToUtf8(fileName);
        if (!path.empty() && rtl::FileExists(path))
            files.Add(path);
    }
    if (files.GetCount() > 0)
        FProgramFileName = files.GetCommaText();
    return FProgramFileName;
}

TCoreProgramState TNexusCore_Processor::DoGetProgramState() {
    if (FProgramState != cpsNotComputed)
        return FProgramState;
    FProgramState = cpsFileMissing;
    std::vector<std::string> programs;
    for (const std::string& file : SplitFileList(DoGetProgramFilePath()))
        if (rtl::FileExists(file))
            programs.push_back(file);
    if (programs.empty())
        return FProgramState;
    FProgramState = cpsUpToDate;
    rtl::ComPtr<IProject> embedded = FindEmbeddedProject();
    if (!embedded)
        return FProgramState;
    for (const std::string& program : programs)
        if (EmbeddedSourcesNewerThan(program)) {
            FProgramState = cpsOutOfDate;
            return FProgramState;
        }
    std::u16string fullPath, outputFolder;
    rtl::CheckResult(embedded->GetFullPath(fullPath));
    rtl::CheckResult(embedded->GetOutputFolder(0, outputFolder));
    const std::string linkOutput =
        Utf16ToUtf8(outputFolder) + rtl::ChangeFileExt(rtl::ExtractFileName(Utf16ToUtf8(fullPath)), ".abs");
    if (!rtl::FileExists(linkOutput))
        return FProgramState;
    const rtl::TDateTime linked = FileDate(linkOutput);
    for (const std::string& program : programs)
        if (linked > FileDate(program)) {
            FProgramState = cpsOutOfDate;
            break;
        }
    return FProgramState;
}

void TNexusCore_Processor::DoResetState() {
    TNexusCore::DoResetState();
    FProgramFileName.clear();
}

void TNexusCore_Processor::DoDownloadProgram(INexusDevice* target) {
    rtl::ComPtr<IProject> embedded = GetEmbeddedProjectInternal();
    rtl::ComPtr<IEmbeddedDownloader> downloader;
    GetEmbeddedDownloader(downloader);
    if (!downloader)
        throw rtl::Exception("The host offers no embedded downloader for the processor " + FComponentDesignator);
    rtl::BOOL32 succeeded = 0;
    rtl::CheckResult(downloader->DownloadProject(embedded.get(), target, succeeded));
    // The downloader's own answer counts: a download it refused is no success.
    if (!succeeded)
        throw rtl::Exception("Downloading the program of the processor " + FComponentDesignator + " failed");
}

void TNexusCore_Processor::DoLoadFromParameters(std::string_view parameters) {
    FProgramFileName.clear();
    TNexusCore::DoLoadFromParameters(parameters);
    std::string configuratorName, configurationParameters;
    TParameterList list;
    list.SetText(parameters);
    if (!list.GetValueString("ConfiguratorName", configuratorName) ||
        !list.GetValueString("ConfigurationParameters", configurationParameters))
        return;
    rtl::ComPtr<IConfiguratorManager> manager;
    rtl::CheckResult(GetConfiguratorManager(manager.put()));
    if (!manager)
        return;
    rtl::ComPtr<rtl::IInterface> found;
    rtl::CheckResult(manager->GetConfigurator(Utf8ToUtf16(configuratorName), found.put()));
    rtl::ComPtr<IConfigurator> configurator;
    if (!rtl::Supports<IConfigurator>(found.get(), configurator))
        return;
    std::u16string text;
    rtl::CheckResult(
        configurator->GetConfigurationText(Utf8ToUtf16("ConfigurationParameters=" + configurationParameters), text));
    FConfigurationText = Utf16ToUtf8(text);
}

// ---- Logic analyser --------------------------------------------------------------------------------------

TNexusCore_LogicAnalyser::TNexusCore_LogicAnalyser() : FConfiguration(std::make_unique<TLogicAnalyser_Configuration>()) {}

rtl::ComPtr<TNexusCore_LogicAnalyser> TNexusCore_LogicAnalyser::Create() {
    return rtl::ComPtr<TNexusCore_LogicAnalyser>(new TNexusCore_LogicAnalyser());
}

rtl::HRESULT TNexusCore_LogicAnalyser::GetImplementation(TNexusCore_LogicAnalyser** implementation) {
    if (!implementation)
        return rtl::E_POINTER;
    *implementation = this;
    return rtl::S_OK;
}

std::string TNexusCore_LogicAnalyser::DoGetLibraryReference() {
    return "LAX" + CaptureWidthText(FConfiguration->CaptureWidth);
}

void TNexusCore_LogicAnalyser::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore::DoLoadFromParameters(parameters);
    FConfiguration->Reset();
    TParameterList list;
    list.SetText(parameters);
    for (int i = 0; i < list.Count(); ++i)
        if (SameParameterName(list.Items(i)->Name, "ConfigurationParameters"))
            FConfiguration->LoadFromText(list.Items(i)->Value);
}

bool TNexusCore_LogicAnalyser::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore::DoIsSameAs(other))
        return false;
    rtl::ComPtr<INexusCore_LogicAnalyser> analyser;
    if (!rtl::Supports<INexusCore_LogicAnalyser>(other, analyser))
        return true;
    TNexusCore_LogicAnalyser* implementation = nullptr;
    rtl::CheckResult(analyser->GetImplementation(&implementation));
    if (!implementation)
        return false;
    const TLogicAnalyser_Configuration& a = *FConfiguration;
    const TLogicAnalyser_Configuration& b = *implementation->FConfiguration;
    if (a.CaptureWidth != b.CaptureWidth || a.MemorySize != b.MemorySize)
        return false;
    if (a.MemorySize == kMemorySizeExternal && a.ExtAddrWidth != b.ExtAddrWidth)
        return false;
    if (a.SignalSets.GetCount() != b.SignalSets.GetCount())
        return false;
    for (int32_t s = 0; s < a.SignalSets.GetCount(); ++s) {
        const TLogicAnalyser_SignalSet& setA = *a.SignalSets.GetSet(s);
        const TLogicAnalyser_SignalSet& setB = *b.SignalSets.GetSet(s);
        if (!SameTextAscii(setA.Name, setB.Name) || setA.GetSignalCount() != setB.GetSignalCount())
            return false;
        for (size_t j = 0; j < setA.Signals.size(); ++j)
            if (!SameTextAscii(setA.Signals[j]->Name, setB.Signals[j]->Name) ||
                !SameTextAscii(setA.Signals[j]->Style, setB.Signals[j]->Style))
                return false;
    }
    return true;
}

bool TNexusCore_LogicAnalyser::DoHasParameter(std::string_view name) {
    if (TNexusCore::DoHasParameter(name) || IsOneOf(name, {"CaptureWidth", "MemorySize", "ExtAddrWidth"}))
        return true;
    for (int32_t s = 0; s < FConfiguration->SignalSets.GetCount(); ++s) {
        const std::string set = "Set" + rtl::IntToStr(s);
        if (SameTextAscii(name, set))
            return true;
        for (int32_t j = 0; j < FConfiguration->SignalSets.GetSet(s)->GetSignalCount(); ++j) {
            const std::string signal = set + "_Signal" + rtl::IntToStr(j);
            if (SameTextAscii(name, signal) || SameTextAscii(name, "Style_" + signal))
                return true;
        }
    }
    return false;
}

std::string TNexusCore_LogicAnalyser::DoGetParameterValue(std::string_view name) {
    std::string value = TNexusCore::DoGetParameterValue(name);
    if (!value.empty())
        return value;
    if (SameTextAscii(name, "CaptureWidth"))
        return CaptureWidthText(FConfiguration->CaptureWidth);
    if (SameTextAscii(name, "MemorySize"))
        return MemorySizeText(FConfiguration->MemorySize);
    if (SameTextAscii(name, "ExtAddrWidth"))
        return rtl::IntToStr(FConfiguration->ExtAddrWidth);
    for (int32_t s = 0; s < FConfiguration->SignalSets.GetCount(); ++s) {
        const TLogicAnalyser_SignalSet& set = *FConfiguration->SignalSets.GetSet(s);
        const std::string setName = "Set" + rtl::IntToStr(s);
        if (SameTextAscii(name, setName))
            return set.Name;
        for (int32_t j = 0; j < set.GetSignalCount(); ++j) {
            const std::string signal = setName + "_Signal" + rtl::IntToStr(j);
            if (SameTextAscii(name, signal))
                return set.Signals[static_cast<size_t>(j)]->Name;
            if (SameTextAscii(name, "Style_" + signal))
                return set.Signals[static_cast<size_t>(j)]->Style;
        }
    }
    return {};
}

// ---- Custom instrument ------------------------------------------------------------------------------------

rtl::ComPtr<TNexusCore_CustomInstrument> TNexusCore_CustomInstrument::Create() {
    return rtl::ComPtr<TNexusCore_CustomInstrument>(new TNexusCore_CustomInstrument());
}

void TNexusCore_CustomInstrument::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore::DoLoadFromParameters(parameters);
    TParameterList list;
    list.SetText(parameters);
    list.GetValueString("ConfigurationParameters", FConfigurationParameters);
}

std::string TNexusCore_CustomInstrument::DoSaveToParameters() {
    std::string text = TNexusCore::DoSaveToParameters();
    SetCoreParameterValue(text, "ConfigurationParameters", FConfigurationParameters);
    return text;
}

bool TNexusCore_CustomInstrument::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore::DoIsSameAs(other))
        return false;
    TParameterList list;
    ParseOthersParameters(other, list);
    std::string value;
    if (!list.GetValueString("ConfigurationParameters", value))
        return true;
    return value == FConfigurationParameters;
}

} // namespace gorvik
