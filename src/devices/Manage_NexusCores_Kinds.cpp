// The core kinds: memory blocks, clock managers, processors, logic analysers and custom
// instruments. The field tables declare the parameters each kind adds; the processor and the
// logic analyser add behaviour of their own.
#include "devices/Manage_NexusCores.h"

#include "devices/Manage_NexusCores_Fields.h"

#include "RTL/RT_Parameters.h"
#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <vector>

namespace gorvik {

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// The settings a component configurator made for the component: a processor hands them to its
// configurator, a logic analyser decodes them, a custom instrument keeps them.
constexpr const char* kConfigurationParameters = "ConfigurationParameters";

// One parameter a logic analyser answers from its configuration.
struct TConfigurationParameter {
    // The name both DoHasParameter and DoGetParameterValue match, ignoring ASCII case, such as
    // "Set0_Signal1".
    std::string Name;
    std::string Value;
    bool Identifies; // compared by IsSameAs
};

// The parameters of a configuration, in the order they are searched and compared: the capture,
// then every signal set with its signals and their styles.
std::vector<TConfigurationParameter> ConfigurationParameters(const TLogicAnalyser_Configuration& configuration) {
    // The capture parameters come first and always in this order, so position and name agree
    // between two configurations.
    std::vector<TConfigurationParameter> parameters = {
        {"CaptureWidth", CaptureWidthText(configuration.CaptureWidth), true},
        {"MemorySize", MemorySizeText(configuration.MemorySize), true},
        // The external address width counts only with external memory.
        {"ExtAddrWidth", rtl::IntToStr(configuration.ExtAddrWidth), configuration.MemorySize == kMemorySizeExternal},
    };
    // Set s adds "Set<s>", and each signal j adds "Set<s>_Signal<j>" and "Style_Set<s>_Signal<j>":
    // set 0 with two signals adds Set0, Set0_Signal0, Style_Set0_Signal0, Set0_Signal1,
    // Style_Set0_Signal1.
    for (int32_t s = 0; s < configuration.SignalSets.GetCount(); ++s) {
        const TLogicAnalyser_SignalSet& set = *configuration.SignalSets.GetSet(s);
        const std::string setName = "Set" + rtl::IntToStr(s);
        parameters.push_back({setName, set.Name, true});
        for (int32_t j = 0; j < set.GetSignalCount(); ++j) {
            const TLogicAnalyser_SignalData& signal = *set.Signals[static_cast<size_t>(j)];
            const std::string signalName = setName + "_Signal" + rtl::IntToStr(j);
            parameters.push_back({signalName, signal.Name, true});
            parameters.push_back({"Style_" + signalName, signal.Style, true});
        }
    }
    return parameters;
}

// Whether two configurations agree in every parameter that identifies them (values ignoring
// ASCII case).
bool SameConfiguration(const TLogicAnalyser_Configuration& a, const TLogicAnalyser_Configuration& b) {
    // Drops the parameters that do not identify, so ExtAddrWidth stays only when the memory size
    // is external.
    auto identifying = [](const TLogicAnalyser_Configuration& configuration) {
        std::vector<TConfigurationParameter> parameters = ConfigurationParameters(configuration);
        std::erase_if(parameters, [](const TConfigurationParameter& p) { return !p.Identifies; });
        return parameters;
    };
    const std::vector<TConfigurationParameter> own = identifying(a), others = identifying(b);
    // Both ranges are given, so lists of different length never match; names compare exactly,
    // values ignoring ASCII case, and order counts, so the same signals listed in another order
    // differ.
    return std::equal(own.begin(), own.end(), others.begin(), others.end(),
                      [](const TConfigurationParameter& x, const TConfigurationParameter& y) {
                          return x.Name == y.Name && SameTextAscii(x.Value, y.Value);
                      });
}

// The program files of a processor's list, split again.
std::vector<std::string> SplitFileList(const std::string& list) {
    // Parses with TStringList comma rules, the reverse of the GetCommaText join in
    // DoGetProgramFilePath.
    rtl::TStringList files;
    files.SetCommaText(list);
    std::vector<std::string> result;
    for (int i = 0; i < files.GetCount(); ++i)
        result.push_back(files.Get(i));
    return result;
}

// A file whose date cannot be read gives 0, older than any readable date.
rtl::TDateTime FileDate(const std::string& fileName) {
    rtl::TDateTime date = 0;
    return rtl::FileAge(fileName, date) ? date : 0;
}

} // namespace

// ---- Memories ----------------------------------------------------------------------------------------

const TCoreFieldTable& TNexusCore_Memory::FieldTable() {
    using C = TNexusCore_Memory;
    static constexpr TCoreField kFields[] = {
        CoreTextField("Memory_Type", &C::FMemoryType).Compare().Announce().Answer().Generate("ModuleType"),
        CoreTextField("Memory_Use", &C::FMemoryUse).Compare().Announce().Answer(),
        CoreTextField("Memory_ByteIndex", &C::FByteIndex).Compare().Answer().GenerateUnlessEmpty("ByteIndex"),
        CoreTextField("Memory_HalfIndex", &C::FHalfIndex).Compare().Answer().GenerateUnlessEmpty("HalfIndex"),
        // Either name sets the program file; the later in the text wins.
        CoreTextField("Memory_ContentFile", &C::FProgramFileName)
            .AlsoAs("Memory_ProgramFile")
            .Compare()
            .Announce()
            .Answer(),
        CoreBooleanField("Memory_EnablePin", &C::FEnablePin).Compare().Announce().Answer().Generate("EnablePin"),
        CoreBooleanField("Memory_ResetPin", &C::FResetPin).Compare().Announce().Answer().Generate("ResetPin"),
        CoreBooleanField("Memory_ByteWrites", &C::FByteWrites).Compare().Answer().Generate("ByteWrites"),
        CoreBooleanField("Memory_PreloadDone", &C::FPreloadDone).Compare().Answer().Generate("PreloadDonePin"),
        CoreClockEdgeField("Memory_ClockEdge", &C::FClockEdge)
            .Compare()
            .Announce()
            .Answer()
            .Generate("ClockEdgeIsRising"),
    };
    static constexpr TCoreFieldTable kTable{kFields, nullptr, "|BusFormat=BusFormatParen"};
    return kTable;
}

// A program file name that does not exist as given is tried again in the project's folder; the
// name changes only when that file exists.
void TNexusCore_Memory::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore::DoLoadFromParameters(parameters);
    if (!FProgramFileName.empty() && !rtl::FileExists(FProgramFileName)) {
        const std::string inProjectFolder = rtl::ExtractFilePath(FProjectPath) + FProgramFileName;
        if (rtl::FileExists(inProjectFolder))
            FProgramFileName = inProjectFolder;
    }
}

rtl::ComPtr<TNexusCore_SinglePortMemory> TNexusCore_SinglePortMemory::Create() {
    return rtl::MakeCounted<TNexusCore_SinglePortMemory>();
}

// Hands the base its kind's table, which extends the memory table, so the engine walks the memory
// fields first.
TNexusCore_SinglePortMemory::TNexusCore_SinglePortMemory() { SetKindFields(FieldTable()); }

const TCoreFieldTable& TNexusCore_SinglePortMemory::FieldTable() {
    using C = TNexusCore_SinglePortMemory;
    static constexpr TCoreField kFields[] = {
        CoreNumberField("Memory_Depth", &C::FDepth).Compare().Announce().Answer().Generate("Depth"),
        CoreNumberField("Memory_Width", &C::FWidth).Compare().Announce().Answer().Generate("Width"),
    };
    // Has no lead, so its generated part follows the memory's "|BusFormat=BusFormatParen" lead and
    // fields directly.
    static constexpr TCoreFieldTable kTable{kFields, &TNexusCore_Memory::FieldTable};
    return kTable;
}

rtl::ComPtr<TNexusCore_DualPortMemory> TNexusCore_DualPortMemory::Create() {
    return rtl::MakeCounted<TNexusCore_DualPortMemory>();
}

TNexusCore_DualPortMemory::TNexusCore_DualPortMemory() { SetKindFields(FieldTable()); }

const TCoreFieldTable& TNexusCore_DualPortMemory::FieldTable() {
    using C = TNexusCore_DualPortMemory;
    static constexpr TCoreField kFields[] = {
        CoreNumberField("Memory_DepthA", &C::FDepthA).Compare().Announce().Answer().Generate("DepthA"),
        CoreNumberField("Memory_WidthA", &C::FWidthA).Compare().Announce().Answer().Generate("WidthA"),
        CoreNumberField("Memory_DepthB", &C::FDepthB).Compare().Announce().Answer().Generate("DepthB"),
        CoreNumberField("Memory_WidthB", &C::FWidthB).Compare().Announce().Answer().Generate("WidthB"),
    };
    // Extends the memory table like the single-port kind, with two ports' depth and width instead
    // of one.
    static constexpr TCoreFieldTable kTable{kFields, &TNexusCore_Memory::FieldTable};
    return kTable;
}

// ---- Clock manager -------------------------------------------------------------------------------------

rtl::ComPtr<TNexusCore_ClockManager> TNexusCore_ClockManager::Create() {
    return rtl::MakeCounted<TNexusCore_ClockManager>();
}

TNexusCore_ClockManager::TNexusCore_ClockManager() { SetKindFields(FieldTable()); }

// Clk_Count is answered and generated but not announced; with a count of 2 only ClkA and ClkB
// operations are compared, and with 0 none is.
const TCoreFieldTable& TNexusCore_ClockManager::FieldTable() {
    using C = TNexusCore_ClockManager;
    // Only the clocks within the count are compared.
    static constexpr TCoreField kFields[] = {
        CoreNumberField("Clk_Count", &C::FClockCount).Compare().Answer().Generate("Clock_Count"),
        // Either name sets the frequency; the later in the text wins.
        CoreTextField("Clk_InputFreq_MHz", &C::FInputFrequency)
            .AlsoAs("CLK_FREQ_MHZ")
            .DefaultTo("50")
            .Compare(TCoreFieldIdentity::EqualUnderEither)
            .Answer()
            .Generate("Clock_InputFrequency"),
        CoreTextField("ClkA_Operation", &C::FOperationA)
            .DefaultTo(">>0")
            .CompareFrom(&C::FClockCount, 1)
            .Announce()
            .Answer()
            .Generate("ClockA_Operation"),
        CoreTextField("ClkB_Operation", &C::FOperationB)
            .DefaultTo(">>0")
            .CompareFrom(&C::FClockCount, 2)
            .Announce()
            .Answer()
            .Generate("ClockB_Operation"),
        CoreTextField("ClkC_Operation", &C::FOperationC)
            .DefaultTo(">>0")
            .CompareFrom(&C::FClockCount, 3)
            .Announce()
            .Answer()
            .Generate("ClockC_Operation"),
        CoreTextField("ClkD_Operation", &C::FOperationD)
            .DefaultTo(">>0")
            .CompareFrom(&C::FClockCount, 4)
            .Announce()
            .Answer()
            .Generate("ClockD_Operation"),
    };
    // Extends no other table, so its generated part starts with this lead.
    static constexpr TCoreFieldTable kTable{kFields, nullptr, "|ModuleType=ClockManager"};
    return kTable;
}

// ---- Processor -----------------------------------------------------------------------------------------

rtl::ComPtr<TNexusCore_Processor> TNexusCore_Processor::Create() {
    return rtl::MakeCounted<TNexusCore_Processor>();
}

// The path is kept in FProgramFileName: once set it is returned as it stands; otherwise the
// embedded project's tool outputs that exist on disk are joined as comma text, and when none
// exists the empty name is returned.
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
        // A missing output leaves fileName empty, and an empty path is skipped below.
        if (output)
            rtl::CheckResult(output->GetFileName(embedded.get(), fileName));
        const std::string path = Utf16ToUtf8(fileName);
        if (!path.empty() && rtl::FileExists(path))
            files.Add(path);
    }
    // Caches the list only when one file was found, so the next call asks the toolchain again
    // otherwise.
    if (files.GetCount() > 0)
        FProgramFileName = files.GetCommaText();
    return FProgramFileName;
}

// Computed once and kept until FProgramState is cpsNotComputed again. The checks only worsen an
// up-to-date state: no existing program file gives missing, and sources or a link output newer
// than any program give out of date.
TCoreProgramState TNexusCore_Processor::DoGetProgramState() {
    if (FProgramState != cpsNotComputed)
        return FProgramState;
    // Set first so every early return before the files are found reports them missing.
    FProgramState = cpsFileMissing;
    std::vector<std::string> programs;
    // Files in the list that do not exist are dropped; the state goes on with those that do.
    for (const std::string& file : SplitFileList(DoGetProgramFilePath()))
        if (rtl::FileExists(file))
            programs.push_back(file);
    if (programs.empty())
        return FProgramState;
    FProgramState = cpsUpToDate;
    rtl::ComPtr<IProject> embedded = FindEmbeddedProject();
    // Without an embedded project there is nothing to compare, so existing files count as up to
    // date.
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
    // The output folder followed by the project file's name with ".abs" in place of its extension:
    // folder "Out\" and project "Soft.prj" give "Out\Soft.abs".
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

// Clearing the name makes the next DoGetProgramFilePath ask the toolchain again.
void TNexusCore_Processor::DoResetState() {
    TNexusCore::DoResetState();
    FProgramFileName.clear();
}

void TNexusCore_Processor::DoDownloadProgram(INexusDevice* target) {
    rtl::ComPtr<IProject> embedded = GetEmbeddedProjectInternal();
    rtl::ComPtr<IEmbeddedDownloader> downloader;
    GetEmbeddedDownloader(downloader);
    // Raises with the designator when the host has no downloader, before any download is tried.
    if (!downloader)
        throw rtl::Exception("The host offers no embedded downloader for the processor " + FComponentDesignator);
    rtl::BOOL32 succeeded = 0;
    rtl::CheckResult(downloader->DownloadProject(embedded.get(), target, succeeded));
    // The downloader's own answer counts: a download it refused is no success.
    if (!succeeded)
        throw rtl::Exception("Downloading the program of the processor " + FComponentDesignator + " failed");
}

void TNexusCore_Processor::DoLoadFromParameters(std::string_view parameters) {
    // Cleared before loading so the program path is worked out afresh for the new parameters.
    FProgramFileName.clear();
    TNexusCore::DoLoadFromParameters(parameters);
    std::string configuratorName, configurationParameters;
    TParameterList list;
    // Parses the text again, apart from the base load, to find the two configurator parameters.
    list.SetText(parameters);
    // The configuration text is replaced only when both parameters are present and a configurator
    // is found; otherwise FConfigurationText keeps its earlier value.
    if (!list.GetValueString("ConfiguratorName", configuratorName) ||
        !list.GetValueString(kConfigurationParameters, configurationParameters))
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
    // Appended in place: "+" on a temporary string draws GCC 12's false -Warray-bounds.
    std::string request = kConfigurationParameters;
    // The request is "ConfigurationParameters=<value>", the parameter as the text stored it.
    request += '=';
    request += configurationParameters;
    std::u16string text;
    rtl::CheckResult(configurator->GetConfigurationText(Utf8ToUtf16(request), text));
    FConfigurationText = Utf16ToUtf8(text);
}

// ---- Logic analyser --------------------------------------------------------------------------------------

TNexusCore_LogicAnalyser::TNexusCore_LogicAnalyser() : FConfiguration(std::make_unique<TLogicAnalyser_Configuration>()) {}

rtl::ComPtr<TNexusCore_LogicAnalyser> TNexusCore_LogicAnalyser::Create() {
    return rtl::MakeCounted<TNexusCore_LogicAnalyser>();
}

// Gives this object's own pointer without adding a reference; a null out pointer returns
// E_POINTER. DoIsSameAs uses it to reach the other analyser's configuration.
rtl::HRESULT TNexusCore_LogicAnalyser::GetImplementation(TNexusCore_LogicAnalyser** implementation) {
    if (!implementation)
        return rtl::E_POINTER;
    *implementation = this;
    return rtl::S_OK;
}

std::string TNexusCore_LogicAnalyser::DoGetLibraryReference() {
    // The reference is "LAX" followed by the capture width text.
    return "LAX" + CaptureWidthText(FConfiguration->CaptureWidth);
}

void TNexusCore_LogicAnalyser::DoLoadFromParameters(std::string_view parameters) {
    TNexusCore::DoLoadFromParameters(parameters);
    // Resets before loading so a text without the parameter leaves the default configuration.
    FConfiguration->Reset();
    TParameterList list;
    list.SetText(parameters);
    // Each occurrence matching under the parameter text's name rule is handed to LoadFromText in
    // text order.
    for (int i = 0; i < list.Count(); ++i)
        if (SameParameterName(list.Items(i)->Name, kConfigurationParameters))
            FConfiguration->LoadFromText(list.Items(i)->Value);
}

// The base comparison must pass first; an other core that is no logic analyser is judged by it
// alone, and a null implementation counts as different.
bool TNexusCore_LogicAnalyser::DoIsSameAs(INexusCore* other) {
    if (!TNexusCore::DoIsSameAs(other))
        return false;
    rtl::ComPtr<INexusCore_LogicAnalyser> analyser;
    if (!rtl::Supports<INexusCore_LogicAnalyser>(other, analyser))
        return true;
    TNexusCore_LogicAnalyser* implementation = nullptr;
    rtl::CheckResult(analyser->GetImplementation(&implementation));
    return implementation && SameConfiguration(*FConfiguration, *implementation->FConfiguration);
}

bool TNexusCore_LogicAnalyser::DoHasParameter(std::string_view name) {
    if (TNexusCore::DoHasParameter(name))
        return true;
    // Built afresh from the current configuration on each call, so names like "Set0" follow the
    // loaded signal sets.
    const std::vector<TConfigurationParameter> parameters = ConfigurationParameters(*FConfiguration);
    return std::any_of(parameters.begin(), parameters.end(),
                       [&](const TConfigurationParameter& p) { return SameTextAscii(name, p.Name); });
}

std::string TNexusCore_LogicAnalyser::DoGetParameterValue(std::string_view name) {
    // The field tables answer first; an empty answer, whether for no field or an empty value,
    // falls through to the configuration's parameters.
    std::string value = TNexusCore::DoGetParameterValue(name);
    if (!value.empty())
        return value;
    for (const TConfigurationParameter& p : ConfigurationParameters(*FConfiguration))
        if (SameTextAscii(name, p.Name))
            return p.Value;
    return {};
}

// ---- Custom instrument ------------------------------------------------------------------------------------

rtl::ComPtr<TNexusCore_CustomInstrument> TNexusCore_CustomInstrument::Create() {
    return rtl::MakeCounted<TNexusCore_CustomInstrument>();
}

TNexusCore_CustomInstrument::TNexusCore_CustomInstrument() { SetKindFields(FieldTable()); }

// Its one field is loaded from the value found under its name, becoming "" when absent, compared
// exactly only when the other text holds it, and saved under its name; it is neither announced,
// answered nor generated.
const TCoreFieldTable& TNexusCore_CustomInstrument::FieldTable() {
    using C = TNexusCore_CustomInstrument;
    // A text without the parameter says nothing against the configuration.
    static constexpr TCoreField kFields[] = {
        CoreExactTextField(kConfigurationParameters, &C::FConfigurationParameters)
            .LoadFirstOrEmpty()
            .Compare(TCoreFieldIdentity::EqualWhenPresent),
    };
    // Extends no table and has an empty generator lead.
    static constexpr TCoreFieldTable kTable{kFields};
    return kTable;
}

} // namespace gorvik
