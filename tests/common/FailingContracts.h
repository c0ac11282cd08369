// Failing bases of the wide host and device-library interfaces. A double derives from one and
// overrides just what its test uses; any other operation that is called fails the running test,
// naming the operation, and answers E_NOTIMPL or an empty value. Programs outside the test framework
// (the end-to-end tests' plug-in, the benchmarks) define GORVIK_FAKES_OUTSIDE_GTEST: there such a
// call stops the process with the operation's name on stderr.
//
// A base answers no interface of its own: its IID is never asked for, and its Parent leads a query
// on to the interface it stands in for, so `rtl::Implements<Base, TFailingX>` answers what X answers.
#pragma once

#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"

#include <type_traits>

#ifdef GORVIK_FAKES_OUTSIDE_GTEST
#include <cstdio>
#include <cstdlib>
#else
#include <gtest/gtest.h>
#endif

namespace gorvik::fakes {

// Both NotUsed overloads share this one report, so the wording and the switch between the two
// builds live in one place. Being inline lets every test translation unit include the header
// without clashing definitions. The message carries the operation name because the recorded
// location is this header, not the test that made the call.
inline void ReportNotUsed(const char* operation) {
#ifdef GORVIK_FAKES_OUTSIDE_GTEST
    // The name is printed before abort so that a plug-in or benchmark run that dies still shows
    // which operation it reached. abort does not return, so in this build the return statements in
    // NotUsed after ReportNotUsed are never reached.
    std::fprintf(stderr, "%s called\n", operation);
    std::abort();
#else
    // ADD_FAILURE is non-fatal: it marks the running test failed and returns. The caller of the
    // double then goes on with E_NOTIMPL or an empty value, and may report further failures of its
    // own after this one.
    ADD_FAILURE() << operation << " called";
#endif
}

// A call written as NotUsed("...") with no template argument picks this overload, because the R of
// the template below cannot be deduced from a const char*. Every HRESULT stub in both files is
// written that way, so each one answers E_NOTIMPL; GetVendor, for example, fails the test and
// leaves its string argument as the caller passed it.
inline rtl::HRESULT NotUsed(const char* operation) {
    ReportNotUsed(operation);
    return rtl::E_NOTIMPL;
}

// Operations that return a plain value call NotUsed<R>, which answers a value-initialised R: false
// for bool, 0 for int32_t and uint8_t, an empty std::string, a value-initialised ComPtr. Only the
// overload above yields E_NOTIMPL; this template with R = rtl::HRESULT yields HRESULT{}.
template <class R> R NotUsed(const char* operation) {
    ReportNotUsed(operation);
    // For R = void the if constexpr drops the return, so a void override may write `return
    // NotUsed<void>(...)`, which is a legal return of a void expression.
    if constexpr (!std::is_void_v<R>)
        return R{};
}

// ---- Devices of the library ------------------------------------------------------------------------

// A part of the catalogue.
class TFailingNexusDevice : public INexusDevice {
public:
    // A double derived from this base inherits this IID and Parent unless it declares its own, as
    // TFailingEmbeddedProject does further down.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingNexusDevice");
    using Parent = INexusDevice;

    // IDeviceInformation
    rtl::HRESULT GetJTagId(uint32_t&) override { return NotUsed("IDeviceInformation::GetJTagId"); }
    // Each message names the interface that declares the operation, here IDeviceInformation, so a
    // failure shows which part of the device's contract the code under test reached.
    rtl::HRESULT GetVendor(std::u16string&) override { return NotUsed("IDeviceInformation::GetVendor"); }
    rtl::HRESULT GetDeviceFamily(std::u16string&) override {
        return NotUsed("IDeviceInformation::GetDeviceFamily");
    }
    rtl::HRESULT GetPackage(std::u16string&) override { return NotUsed("IDeviceInformation::GetPackage"); }
    rtl::HRESULT GetSpeedGrade(std::u16string&) override {
        return NotUsed("IDeviceInformation::GetSpeedGrade");
    }
    rtl::HRESULT GetTemperatureGrade(std::u16string&) override {
        return NotUsed("IDeviceInformation::GetTemperatureGrade");
    }
    // INexusDevice
    rtl::HRESULT GetName(std::u16string&) override { return NotUsed("INexusDevice::GetName"); }
    // The INexusDevice strings, like the IDeviceInformation ones, are taken by reference and left
    // unwritten, so a caller reading one after the E_NOTIMPL sees whatever it held before the
    // call.
    rtl::HRESULT GetDisplayName(std::u16string&) override { return NotUsed("INexusDevice::GetDisplayName"); }
    rtl::HRESULT GetInstanceName(std::u16string&) override {
        return NotUsed("INexusDevice::GetInstanceName");
    }
    rtl::HRESULT GetBoardCaption(std::u16string&) override {
        return NotUsed("INexusDevice::GetBoardCaption");
    }
    // HasProperty and the other BOOL32& queries do not write their flag, so a caller that reads it
    // after the failure sees only the value it set up itself.
    rtl::HRESULT HasProperty(const std::u16string&, rtl::BOOL32&) override {
        return NotUsed("INexusDevice::HasProperty");
    }
    rtl::HRESULT GetParameterValue(const std::u16string&, std::u16string&) override {
        return NotUsed("INexusDevice::GetParameterValue");
    }
    // Getters that take a pointer-to-pointer, such as GetPartInfo, write nothing through it, so
    // the caller's pointer keeps its prior value and no object is handed over that would need
    // releasing.
    rtl::HRESULT GetPartInfo(rtl::IInterface**) override { return NotUsed("INexusDevice::GetPartInfo"); }
    // The os::HBITMAP reference is left untouched; a double whose test shows the device image must
    // override this.
    rtl::HRESULT GetImage(os::HBITMAP&) override { return NotUsed("INexusDevice::GetImage"); }
    rtl::HRESULT GetStatusText(std::u16string&) override { return NotUsed("INexusDevice::GetStatusText"); }
    rtl::HRESULT GetFirmwareVersion(int32_t&) override { return NotUsed("INexusDevice::GetFirmwareVersion"); }
    rtl::HRESULT IsChanged(rtl::BOOL32&) override { return NotUsed("INexusDevice::IsChanged"); }
    // GetChain and SetChain are separate overrides. A double that stores the chain it is given
    // must override both, or a later GetChain still reports.
    rtl::HRESULT GetChain(IJTagChannel**) override { return NotUsed("INexusDevice::GetChain"); }
    rtl::HRESULT SetChain(IJTagChannel*) override { return NotUsed("INexusDevice::SetChain"); }
    rtl::HRESULT SetChainPosition(int32_t) override { return NotUsed("INexusDevice::SetChainPosition"); }
    // SetJtagPort receives an IJtagPort* that the base neither uses nor keeps.
    rtl::HRESULT SetJtagPort(IJtagPort*) override { return NotUsed("INexusDevice::SetJtagPort"); }
    rtl::HRESULT GetProgrammingState(int32_t&) override {
        return NotUsed("INexusDevice::GetProgrammingState");
    }
    rtl::HRESULT GetProgrammingFileExtensions(std::u16string&) override {
        return NotUsed("INexusDevice::GetProgrammingFileExtensions");
    }
    rtl::HRESULT SetProgressCallback(IPercentCallback*) override {
        return NotUsed("INexusDevice::SetProgressCallback");
    }
    rtl::HRESULT ResetJTag(rtl::BOOL32&) override { return NotUsed("INexusDevice::ResetJTag"); }
    // ProgramFromFile leaves its int32_t result unwritten as well as answering E_NOTIMPL.
    // ProgramFlashFromFile below does the same.
    rtl::HRESULT ProgramFromFile(const std::u16string&, int32_t&) override {
        return NotUsed("INexusDevice::ProgramFromFile");
    }
    rtl::HRESULT ResetFlash(rtl::BOOL32&) override { return NotUsed("INexusDevice::ResetFlash"); }
    rtl::HRESULT ProgramFlashFromFile(const std::u16string&, int32_t&) override {
        return NotUsed("INexusDevice::ProgramFlashFromFile");
    }
    // ProgramTargetFromFile has four parameters. Because each stub carries override, the build
    // fails when an INexusDevice signature changes and this declaration is not changed with it.
    rtl::HRESULT ProgramTargetFromFile(int32_t, const std::u16string&, const std::u16string&,
                                       rtl::BOOL32&) override {
        return NotUsed("INexusDevice::ProgramTargetFromFile");
    }
    // ConfigureFlash and the other operations without arguments have no effect here beyond the
    // report and the E_NOTIMPL.
    rtl::HRESULT ConfigureFlash() override { return NotUsed("INexusDevice::ConfigureFlash"); }
    rtl::HRESULT ConfigureFpgaProject(IProject*, rtl::BOOL32&) override {
        return NotUsed("INexusDevice::ConfigureFpgaProject");
    }
    rtl::HRESULT IsProcessorRunning(rtl::BOOL32&) override {
        return NotUsed("INexusDevice::IsProcessorRunning");
    }
    rtl::HRESULT IsProcessorPaused(rtl::BOOL32&) override {
        return NotUsed("INexusDevice::IsProcessorPaused");
    }
    rtl::HRESULT IsProcessorInReset(rtl::BOOL32&) override {
        return NotUsed("INexusDevice::IsProcessorInReset");
    }
    // PauseProcessor, ContinueProcessor, ResetProcessor and SingleStepProcessor keep no processor
    // state. A double that must answer IsProcessorRunning or IsProcessorPaused consistently after
    // them overrides both the command and the query.
    rtl::HRESULT PauseProcessor() override { return NotUsed("INexusDevice::PauseProcessor"); }
    rtl::HRESULT ContinueProcessor() override { return NotUsed("INexusDevice::ContinueProcessor"); }
    rtl::HRESULT ResetProcessor() override { return NotUsed("INexusDevice::ResetProcessor"); }
    rtl::HRESULT SingleStepProcessor() override { return NotUsed("INexusDevice::SingleStepProcessor"); }
    rtl::HRESULT GetMemoryAccess(IMemoryAccess**) override {
        return NotUsed("INexusDevice::GetMemoryAccess");
    }
    rtl::HRESULT IsVendorToolInstalled(rtl::BOOL32&) override {
        return NotUsed("INexusDevice::IsVendorToolInstalled");
    }
    rtl::HRESULT IsVendorToolVersionSupported(rtl::BOOL32&) override {
        return NotUsed("INexusDevice::IsVendorToolVersionSupported");
    }
    rtl::HRESULT GetVendorToolText(std::u16string&) override {
        return NotUsed("INexusDevice::GetVendorToolText");
    }
    rtl::HRESULT GetCoreFileSuffix(std::u16string&) override {
        return NotUsed("INexusDevice::GetCoreFileSuffix");
    }
    // GetBuildFlow and GetDownloadFlow write no IProcessFlow; a double that hands out a flow can
    // return one derived from TFailingProcessFlow below.
    rtl::HRESULT GetBuildFlow(IProcessFlow**) override { return NotUsed("INexusDevice::GetBuildFlow"); }
    rtl::HRESULT GetDownloadFlow(IProcessFlow**) override { return NotUsed("INexusDevice::GetDownloadFlow"); }
    rtl::HRESULT HasInstrumentView(rtl::BOOL32&) override {
        return NotUsed("INexusDevice::HasInstrumentView");
    }
    rtl::HRESULT GetInstrumentView(IInstrumentView**) override {
        return NotUsed("INexusDevice::GetInstrumentView");
    }
    rtl::HRESULT CloseInstrumentView() override { return NotUsed("INexusDevice::CloseInstrumentView"); }
    rtl::HRESULT ShowDeviceWindow() override { return NotUsed("INexusDevice::ShowDeviceWindow"); }
    rtl::HRESULT ShowAboutDialog() override { return NotUsed("INexusDevice::ShowAboutDialog"); }
    rtl::HRESULT ShowConfiguration() override { return NotUsed("INexusDevice::ShowConfiguration"); }
    rtl::HRESULT ShowCurrentSense() override { return NotUsed("INexusDevice::ShowCurrentSense"); }
    rtl::HRESULT RunCustomAction(int32_t) override { return NotUsed("INexusDevice::RunCustomAction"); }
    // The char* and int32_t of GetCustomActionState form a buffer supplied by the caller. The base
    // writes nothing into it, nor into the three BOOL32 flags or the uint8_t.
    rtl::HRESULT GetCustomActionState(int32_t, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t,
                                      uint8_t&) override {
        return NotUsed("INexusDevice::GetCustomActionState");
    }
};

// A soft core of a project.
class TFailingNexusCore : public INexusCore {
public:
    // TFailingNexusCore is a separate base from TFailingNexusDevice, so a test that needs both a
    // device and a core composes two doubles.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingNexusCore");
    using Parent = INexusCore;

    // INexusCore
    rtl::HRESULT GetEmbeddedProject(IProject**) override { return NotUsed("INexusCore::GetEmbeddedProject"); }
    rtl::HRESULT GetProject(IProject**) override { return NotUsed("INexusCore::GetProject"); }
    // DownloadProgram receives an INexusDevice* that the base neither calls nor keeps.
    rtl::HRESULT DownloadProgram(INexusDevice*) override { return NotUsed("INexusCore::DownloadProgram"); }
    rtl::HRESULT GetWorkspace(INexusWorkspace**) override { return NotUsed("INexusCore::GetWorkspace"); }
    rtl::HRESULT GetEmbeddedProjectPath(std::u16string&) override {
        return NotUsed("INexusCore::GetEmbeddedProjectPath");
    }
    rtl::HRESULT GetProjectPath(std::u16string&) override { return NotUsed("INexusCore::GetProjectPath"); }
    // GetKind leaves its uint8_t as passed.
    rtl::HRESULT GetKind(uint8_t&) override { return NotUsed("INexusCore::GetKind"); }
    rtl::HRESULT GetComponentDesignator(std::u16string&) override {
        return NotUsed("INexusCore::GetComponentDesignator");
    }
    rtl::HRESULT GetBaseComponentDesignator(std::u16string&) override {
        return NotUsed("INexusCore::GetBaseComponentDesignator");
    }
    rtl::HRESULT GetAspComponentDesignator(std::u16string&) override {
        return NotUsed("INexusCore::GetAspComponentDesignator");
    }
    rtl::HRESULT GetLibraryReference(std::u16string&) override {
        return NotUsed("INexusCore::GetLibraryReference");
    }
    rtl::HRESULT GetDocumentPath(std::u16string&) override { return NotUsed("INexusCore::GetDocumentPath"); }
    rtl::HRESULT GetProgramFileName(std::u16string&) override {
        return NotUsed("INexusCore::GetProgramFileName");
    }
    rtl::HRESULT GetJTagIndex(int32_t&) override { return NotUsed("INexusCore::GetJTagIndex"); }
    rtl::HRESULT GetProgramFilePath(std::u16string&) override {
        return NotUsed("INexusCore::GetProgramFilePath");
    }
    rtl::HRESULT GetProgramState(int32_t&) override { return NotUsed("INexusCore::GetProgramState"); }
    rtl::HRESULT GetWorkspaceText(std::u16string&) override {
        return NotUsed("INexusCore::GetWorkspaceText");
    }
    rtl::HRESULT GetDescription(std::u16string&) override { return NotUsed("INexusCore::GetDescription"); }
    // IsSameAs leaves its BOOL32 result unwritten for any argument, null included, since the
    // argument is never read.
    rtl::HRESULT IsSameAs(INexusCore*, rtl::BOOL32&) override { return NotUsed("INexusCore::IsSameAs"); }
    rtl::HRESULT LoadFromParameters(const char*) override {
        return NotUsed("INexusCore::LoadFromParameters");
    }
    // SaveToParametersBuffer and GetGeneratorParametersBuffer take a buffer and its size. Nothing
    // is written to it, so the caller reads back its own initial contents.
    rtl::HRESULT SaveToParametersBuffer(char*, int32_t) override {
        return NotUsed("INexusCore::SaveToParametersBuffer");
    }
    rtl::HRESULT HasParameter(const std::u16string&, rtl::BOOL32&) override {
        return NotUsed("INexusCore::HasParameter");
    }
    // Its signature matches INexusDevice::GetParameterValue, but the message names INexusCore, so
    // the report shows which of the two doubles was reached.
    rtl::HRESULT GetParameterValue(const std::u16string&, std::u16string&) override {
        return NotUsed("INexusCore::GetParameterValue");
    }
    rtl::HRESULT GetGeneratorParametersBuffer(char*, int32_t) override {
        return NotUsed("INexusCore::GetGeneratorParametersBuffer");
    }
    rtl::HRESULT ResolveFilePath(const std::u16string&, std::u16string&) override {
        return NotUsed("INexusCore::ResolveFilePath");
    }
    // GetChildCore and GetChildCoreName read no index, so any int32_t, negative included, only
    // reports. GetChildCoreCount leaves its count unwritten, so a caller that loops to that count
    // needs to have initialised it.
    rtl::HRESULT GetChildCore(int32_t, INexusCore**) override { return NotUsed("INexusCore::GetChildCore"); }
    rtl::HRESULT GetChildCoreName(int32_t, std::u16string&) override {
        return NotUsed("INexusCore::GetChildCoreName");
    }
    rtl::HRESULT GetChildCoreCount(int32_t&) override { return NotUsed("INexusCore::GetChildCoreCount"); }
    rtl::HRESULT GetTag(int32_t&) override { return NotUsed("INexusCore::GetTag"); }
    rtl::HRESULT SetTag(int32_t) override { return NotUsed("INexusCore::SetTag"); }
    rtl::HRESULT CrossProbe() override { return NotUsed("INexusCore::CrossProbe"); }
    // GetProgramMemory and GetProgramMemoryCount form the same index-and-count pair as the child
    // cores, with the same behaviour when not overridden.
    rtl::HRESULT GetProgramMemory(int32_t, INexusCore**) override {
        return NotUsed("INexusCore::GetProgramMemory");
    }
    rtl::HRESULT SetSubProjectPath(const std::u16string&) override {
        return NotUsed("INexusCore::SetSubProjectPath");
    }
    rtl::HRESULT ResetState() override { return NotUsed("INexusCore::ResetState"); }
    rtl::HRESULT GetProgramMemoryCount(int32_t&) override {
        return NotUsed("INexusCore::GetProgramMemoryCount");
    }
    // LoadFromParameterText and SaveToParameters are the string forms of the char* buffer
    // operations above, each stubbed on its own.
    rtl::HRESULT LoadFromParameterText(const std::u16string&) override {
        return NotUsed("INexusCore::LoadFromParameterText");
    }
    rtl::HRESULT SaveToParameters(std::u16string&) override {
        return NotUsed("INexusCore::SaveToParameters");
    }
    rtl::HRESULT GetGeneratorParameters(std::u16string&) override {
        return NotUsed("INexusCore::GetGeneratorParameters");
    }
    rtl::HRESULT GetConfigurationText(std::u16string&) override {
        return NotUsed("INexusCore::GetConfigurationText");
    }
};

// A device found on a chain.
class TFailingJTagDevice : public IJTagDevice {
public:
    // IDevice::GetName on this base and INexusDevice::GetName on TFailingNexusDevice report under
    // different names, so calls with identical method names still tell the doubles apart.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingJTagDevice");
    using Parent = IJTagDevice;

    // IDevice
    rtl::HRESULT GetName(std::u16string&) override { return NotUsed("IDevice::GetName"); }
    // SetDeviceName keeps no name, so GetName on the same object still reports unless it is
    // overridden too.
    rtl::HRESULT SetDeviceName(const std::u16string&, rtl::BOOL32&) override {
        return NotUsed("IDevice::SetDeviceName");
    }
    rtl::HRESULT GetDescription(IJTagDeviceDescription**) override {
        return NotUsed("IDevice::GetDescription");
    }
    // IJTagDevice
    rtl::HRESULT GetJTagId(uint32_t&) override { return NotUsed("IJTagDevice::GetJTagId"); }
    // GetChainPosition leaves its int32_t unwritten.
    rtl::HRESULT GetChainPosition(int32_t&) override { return NotUsed("IJTagDevice::GetChainPosition"); }
};

// A chain of a JTAG port.
class TFailingJTagChannel : public IJTagChannel {
public:
    // A double that lists a chain's devices overrides both GetDeviceCount and GetDevice, since
    // either one alone leaves the other reporting.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingJTagChannel");
    using Parent = IJTagChannel;

    // IDeviceChannel
    rtl::HRESULT Rescan() override { return NotUsed("IDeviceChannel::Rescan"); }
    rtl::HRESULT GetDeviceCount(int32_t&) override { return NotUsed("IDeviceChannel::GetDeviceCount"); }
    // IJTagChannel
    rtl::HRESULT GetDevice(int32_t, IJTagDevice**) override { return NotUsed("IJTagChannel::GetDevice"); }
    // GetJtagPort writes no IJtagPort, so a walk from a chain back to its port reports here unless
    // overridden.
    rtl::HRESULT GetJtagPort(IJtagPort**) override { return NotUsed("IJTagChannel::GetJtagPort"); }
};

// A JTAG port of the library.
class TFailingJtagPort : public IJtagPort {
public:
    // IDs and descriptions of a port are strings left unwritten, and IsConnected leaves its flag
    // as passed.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingJtagPort");
    using Parent = IJtagPort;

    // IJtagPort
    rtl::HRESULT GetPortId(std::u16string&) override { return NotUsed("IJtagPort::GetPortId"); }
    rtl::HRESULT GetDescription(std::u16string&) override { return NotUsed("IJtagPort::GetDescription"); }
    rtl::HRESULT GetStatusText(std::u16string&) override { return NotUsed("IJtagPort::GetStatusText"); }
    rtl::HRESULT IsConnected(rtl::BOOL32&) override { return NotUsed("IJtagPort::IsConnected"); }
    // DetectHardware takes one BOOL32 by value and writes one by reference; the base reads
    // neither.
    rtl::HRESULT DetectHardware(rtl::BOOL32, rtl::BOOL32&) override {
        return NotUsed("IJtagPort::DetectHardware");
    }
    // The board, hard and soft chain getters are three separate stubs, so a test that reaches one
    // chain kind overrides only that getter.
    rtl::HRESULT GetBoardChain(IJTagChannel**) override { return NotUsed("IJtagPort::GetBoardChain"); }
    rtl::HRESULT GetHardChain(IJTagChannel**) override { return NotUsed("IJtagPort::GetHardChain"); }
    rtl::HRESULT GetSoftChain(IJTagChannel**) override { return NotUsed("IJtagPort::GetSoftChain"); }
};

// A process flow with its stages.
class TFailingProcessFlow : public IProcessFlow {
public:
    // TFailingProcessFlow is the widest interface in this file; a test usually overrides the few
    // queries its code path reads.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingProcessFlow");
    using Parent = IProcessFlow;

    // IProcessFlow
    rtl::HRESULT GetName(std::u16string&) override { return NotUsed("IProcessFlow::GetName"); }
    rtl::HRESULT GetCaption(std::u16string&) override { return NotUsed("IProcessFlow::GetCaption"); }
    rtl::HRESULT GetDescription(std::u16string&) override { return NotUsed("IProcessFlow::GetDescription"); }
    rtl::HRESULT GetInputFileName(std::u16string&) override {
        return NotUsed("IProcessFlow::GetInputFileName");
    }
    rtl::HRESULT GetOutputFileName(std::u16string&) override {
        return NotUsed("IProcessFlow::GetOutputFileName");
    }
    rtl::HRESULT IsRunnable(rtl::BOOL32&) override { return NotUsed("IProcessFlow::IsRunnable"); }
    rtl::HRESULT IsCategory(rtl::BOOL32&) override { return NotUsed("IProcessFlow::IsCategory"); }
    // The Run operations take an IProcessFlowRunner* and an int32_t result. Neither is used, so
    // the runner gets no calls from a base flow and the result stays as passed.
    rtl::HRESULT RunForced(IProcessFlowRunner*, int32_t&) override {
        return NotUsed("IProcessFlow::RunForced");
    }
    rtl::HRESULT RunIfNeeded(IProcessFlowRunner*, int32_t&) override {
        return NotUsed("IProcessFlow::RunIfNeeded");
    }
    rtl::HRESULT RunAll(IProcessFlowRunner*, int32_t&) override { return NotUsed("IProcessFlow::RunAll"); }
    rtl::HRESULT RunRebuild(IProcessFlowRunner*, int32_t&) override {
        return NotUsed("IProcessFlow::RunRebuild");
    }
    // Cancel and ResetRun keep no run state.
    rtl::HRESULT Cancel() override { return NotUsed("IProcessFlow::Cancel"); }
    rtl::HRESULT UpdateState(rtl::BOOL32&) override { return NotUsed("IProcessFlow::UpdateState"); }
    rtl::HRESULT GetState(int32_t&) override { return NotUsed("IProcessFlow::GetState"); }
    rtl::HRESULT IsRunning(rtl::BOOL32&) override { return NotUsed("IProcessFlow::IsRunning"); }
    rtl::HRESULT GetRunningFlow(IProcessFlow**) override { return NotUsed("IProcessFlow::GetRunningFlow"); }
    rtl::HRESULT GetResult(int32_t&) override { return NotUsed("IProcessFlow::GetResult"); }
    rtl::HRESULT ResetRun() override { return NotUsed("IProcessFlow::ResetRun"); }
    rtl::HRESULT SetProjectText(const std::u16string&) override {
        return NotUsed("IProcessFlow::SetProjectText");
    }
    rtl::HRESULT SetOutputFolder(const std::u16string&) override {
        return NotUsed("IProcessFlow::SetOutputFolder");
    }
    rtl::HRESULT GetOutputFolder(std::u16string&) override {
        return NotUsed("IProcessFlow::GetOutputFolder");
    }
    rtl::HRESULT HasOptions(rtl::BOOL32&) override { return NotUsed("IProcessFlow::HasOptions"); }
    rtl::HRESULT ShowOptions() override { return NotUsed("IProcessFlow::ShowOptions"); }
    rtl::HRESULT HasReport(rtl::BOOL32&) override { return NotUsed("IProcessFlow::HasReport"); }
    rtl::HRESULT GetReport(std::u16string&) override { return NotUsed("IProcessFlow::GetReport"); }
    // GetOwner and SetOwner are separate, so an owner set on a base flow is not returned later.
    rtl::HRESULT GetOwner(IProcessFlow**) override { return NotUsed("IProcessFlow::GetOwner"); }
    rtl::HRESULT SetOwner(IProcessFlow*) override { return NotUsed("IProcessFlow::SetOwner"); }
    rtl::HRESULT GetChildCount(int32_t&) override { return NotUsed("IProcessFlow::GetChildCount"); }
    rtl::HRESULT GetChild(int32_t, IProcessFlow**) override { return NotUsed("IProcessFlow::GetChild"); }
    rtl::HRESULT ClearChildren() override { return NotUsed("IProcessFlow::ClearChildren"); }
    // AddChild and AddDependency keep nothing, so GetChildCount and GetDependencyCount on the same
    // double still report unless they are overridden as well.
    rtl::HRESULT AddChild(IProcessFlow*) override { return NotUsed("IProcessFlow::AddChild"); }
    rtl::HRESULT GetDependencyCount(int32_t&) override { return NotUsed("IProcessFlow::GetDependencyCount"); }
    rtl::HRESULT GetDependency(int32_t, IProcessFlow**) override {
        return NotUsed("IProcessFlow::GetDependency");
    }
    rtl::HRESULT ClearDependencies() override { return NotUsed("IProcessFlow::ClearDependencies"); }
    rtl::HRESULT AddDependency(IProcessFlow*) override { return NotUsed("IProcessFlow::AddDependency"); }
    // Run takes three BOOL32 flags by value, a runner and an int32_t result; none of them is read.
    rtl::HRESULT Run(rtl::BOOL32, rtl::BOOL32, rtl::BOOL32, IProcessFlowRunner*, int32_t&) override {
        return NotUsed("IProcessFlow::Run");
    }
    // BeginRun, EndRun, ResetRunTree and FinishRun report one by one, so code that brackets a run
    // reports each call it makes.
    rtl::HRESULT BeginRun() override { return NotUsed("IProcessFlow::BeginRun"); }
    rtl::HRESULT EndRun() override { return NotUsed("IProcessFlow::EndRun"); }
    rtl::HRESULT ResetRunTree() override { return NotUsed("IProcessFlow::ResetRunTree"); }
    rtl::HRESULT FinishRun() override { return NotUsed("IProcessFlow::FinishRun"); }
    rtl::HRESULT SetResult(int32_t) override { return NotUsed("IProcessFlow::SetResult"); }
    rtl::HRESULT HasOutput(rtl::BOOL32&) override { return NotUsed("IProcessFlow::HasOutput"); }
    // GetOutputDate and GetInputDate leave the rtl::TDateTime unwritten.
    rtl::HRESULT GetOutputDate(rtl::TDateTime&) override { return NotUsed("IProcessFlow::GetOutputDate"); }
    // RunDependencies takes a uint8_t by value beside the runner and the result; the base reads
    // none of them.
    rtl::HRESULT RunDependencies(uint8_t, IProcessFlowRunner*, int32_t&) override {
        return NotUsed("IProcessFlow::RunDependencies");
    }
    rtl::HRESULT DependenciesHaveOutput(rtl::BOOL32&) override {
        return NotUsed("IProcessFlow::DependenciesHaveOutput");
    }
    rtl::HRESULT GetInputDate(rtl::TDateTime&) override { return NotUsed("IProcessFlow::GetInputDate"); }
    rtl::HRESULT DependenciesUpToDate(rtl::BOOL32&) override {
        return NotUsed("IProcessFlow::DependenciesUpToDate");
    }
};

// ---- Host projects -----------------------------------------------------------------------------------

// A host project; I is IProject or one of its kinds.
template <class I = IProject> class TFailingProjectOf : public I {
public:
    // Every instantiation of this template shares this IID, because the name string does not
    // depend on I. TFailingEmbeddedProject and TFailingFPGAProject declare their own, which hide
    // it.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingProjectOf");
    using Parent = I;

    // IDMObject
    rtl::HRESULT GetFileName(std::u16string&) override { return NotUsed("IDMObject::GetFileName"); }
    rtl::HRESULT GetFullPath(std::u16string&) override { return NotUsed("IDMObject::GetFullPath"); }
    // IProject
    rtl::HRESULT GetBuildFolder(std::u16string&) override { return NotUsed("IProject::GetBuildFolder"); }
    rtl::HRESULT GetOutputFolder(int32_t, std::u16string&) override {
        return NotUsed("IProject::GetOutputFolder");
    }
    rtl::HRESULT GetDocumentCount(int32_t&) override { return NotUsed("IProject::GetDocumentCount"); }
    // GetDocument and GetDocumentCount, like the configuration pair below, write neither the
    // pointer nor the count.
    rtl::HRESULT GetDocument(int32_t, IProjectDocument**) override {
        return NotUsed("IProject::GetDocument");
    }
    rtl::HRESULT GetConfigurationCount(int32_t&) override {
        return NotUsed("IProject::GetConfigurationCount");
    }
    rtl::HRESULT GetConfigurationAt(int32_t, IConfiguration**) override {
        return NotUsed("IProject::GetConfigurationAt");
    }
    // GetConfiguration looks up by name but reads no name here, so an empty string and an unknown
    // name both just report.
    rtl::HRESULT GetConfiguration(const std::u16string&, IConfiguration**) override {
        return NotUsed("IProject::GetConfiguration");
    }
    rtl::HRESULT RefreshConfigurations() override { return NotUsed("IProject::RefreshConfigurations"); }
    rtl::HRESULT Refresh(rtl::BOOL32&) override { return NotUsed("IProject::Refresh"); }
    // Compile takes one BOOL32 by value and two by reference; both outputs are left unwritten.
    rtl::HRESULT Compile(rtl::BOOL32, rtl::BOOL32&, rtl::BOOL32&) override {
        return NotUsed("IProject::Compile");
    }
    rtl::HRESULT ShowOptions(const std::u16string&) override { return NotUsed("IProject::ShowOptions"); }
    // MakeFocused and PrepareForRun take no arguments and only report.
    rtl::HRESULT MakeFocused() override { return NotUsed("IProject::MakeFocused"); }
    rtl::HRESULT PrepareForRun() override { return NotUsed("IProject::PrepareForRun"); }
};

using TFailingProject = TFailingProjectOf<>;

// An embedded project.
class TFailingEmbeddedProject : public TFailingProjectOf<IEmbeddedProject> {
public:
    // This IID hides the one of TFailingProjectOf. Parent names the same interface as the base's
    // I, so a query still goes on to IEmbeddedProject.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingEmbeddedProject");
    using Parent = IEmbeddedProject;

    // IEmbeddedProject
    rtl::HRESULT GetDeviceName(std::u16string&) override {
        // The five IEmbeddedProject operations sit beside the IProject ones inherited from
        // TFailingProjectOf<IEmbeddedProject>, so one double covers both interfaces.
        return NotUsed("IEmbeddedProject::GetDeviceName");
    }
    rtl::HRESULT GetTargetDeviceName(std::u16string&) override {
        return NotUsed("IEmbeddedProject::GetTargetDeviceName");
    }
    rtl::HRESULT GetProcessorName(std::u16string&) override {
        return NotUsed("IEmbeddedProject::GetProcessorName");
    }
    // CompileAsp takes a name and leaves its BOOL32 result unwritten.
    rtl::HRESULT CompileAsp(const std::u16string&, rtl::BOOL32&) override {
        return NotUsed("IEmbeddedProject::CompileAsp");
    }
    rtl::HRESULT CancelBuild() override { return NotUsed("IEmbeddedProject::CancelBuild"); }
};

// An FPGA project.
class TFailingFPGAProject : public TFailingProjectOf<IFPGAProject> {
public:
    // TFailingFPGAProject adds only GetConfigurationDevice to the inherited IProject stubs.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingFPGAProject");
    using Parent = IFPGAProject;

    // IFPGAProject
    rtl::HRESULT GetConfigurationDevice(const std::u16string&, std::u16string&) override {
        // The input name is not read and the output string is left as passed.
        return NotUsed("IFPGAProject::GetConfigurationDevice");
    }
};

// ---- Server module and documents -------------------------------------------------------------------

// A server module as the host sees it.
class TFailingServerModule : public IServerModule {
public:
    // TFailingServerModule is the module as seen from the host side; a test usually overrides the
    // document and view accessors it walks.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingServerModule");
    using Parent = IServerModule;

    // IServerModule
    rtl::HRESULT Idle() override { return NotUsed("IServerModule::Idle"); }
    // ReceiveNotification takes an rtl::IInterface* that the base neither reads nor keeps.
    rtl::HRESULT ReceiveNotification(rtl::IInterface*) override {
        return NotUsed("IServerModule::ReceiveNotification");
    }
    // No document is created, so the IServerDocument** is left as passed. A test that needs one
    // overrides this and can hand out a double derived from TFailingServerDocument.
    rtl::HRESULT CreateDocument(const std::u16string&, const std::u16string&, IServerDocument**) override {
        return NotUsed("IServerModule::CreateDocument");
    }
    rtl::HRESULT DestroyDocument(IServerDocument*) override {
        return NotUsed("IServerModule::DestroyDocument");
    }
    rtl::HRESULT GetClient(IClient**) override { return NotUsed("IServerModule::GetClient"); }
    rtl::HRESULT GetCommandLauncher(ICommandLauncher**) override {
        return NotUsed("IServerModule::GetCommandLauncher");
    }
    rtl::HRESULT GetDocumentCount(int32_t&) override { return NotUsed("IServerModule::GetDocumentCount"); }
    rtl::HRESULT GetDocument(int32_t, IServerDocument**) override {
        return NotUsed("IServerModule::GetDocument");
    }
    // GetModuleHandle leaves the os::HINSTANCE reference untouched.
    rtl::HRESULT GetModuleHandle(os::HINSTANCE&) override {
        return NotUsed("IServerModule::GetModuleHandle");
    }
    rtl::HRESULT GetModuleName(std::u16string&) override { return NotUsed("IServerModule::GetModuleName"); }
    rtl::HRESULT GetProcessControl(IProcessControl**) override {
        return NotUsed("IServerModule::GetProcessControl");
    }
    rtl::HRESULT GetViewCount(int32_t&) override { return NotUsed("IServerModule::GetViewCount"); }
    rtl::HRESULT GetView(int32_t, IServerView**) override { return NotUsed("IServerModule::GetView"); }
    rtl::HRESULT CreateDocumentOptionsView(const std::u16string&, IDocumentOptionsView**) override {
        return NotUsed("IServerModule::CreateDocumentOptionsView");
    }
    // QueryObject and QueryObjectEx report under their own names, so overriding one leaves the
    // other failing.
    rtl::HRESULT QueryObject(int32_t, rtl::IInterface**) override {
        return NotUsed("IServerModule::QueryObject");
    }
    rtl::HRESULT QueryObjectEx(int32_t, int32_t, rtl::IInterface**) override {
        return NotUsed("IServerModule::QueryObjectEx");
    }
    // RemoveView and AddView keep no list, so GetViewCount and GetView still report.
    rtl::HRESULT RemoveView(IServerView*) override { return NotUsed("IServerModule::RemoveView"); }
    rtl::HRESULT AddView(IServerView*) override { return NotUsed("IServerModule::AddView"); }
    // CreateDocumentEx differs from CreateDocument by a uint8_t argument. Each is its own stub, so
    // a test overrides whichever the code calls.
    rtl::HRESULT CreateDocumentEx(const std::u16string&, const std::u16string&, uint8_t,
                                  IServerDocument**) override {
        return NotUsed("IServerModule::CreateDocumentEx");
    }
};

// A document of a server module.
class TFailingServerDocument : public IServerDocument {
public:
    // AddView exists on both this base and TFailingServerModule; the message prefix shows which
    // one a call reached.
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("fakes.TFailingServerDocument");
    using Parent = IServerDocument;

    // IServerDocument
    rtl::HRESULT AddView(IServerView*) override { return NotUsed("IServerDocument::AddView"); }
    // SetModified and GetModified are separate stubs, so a double that tracks the flag overrides
    // both.
    rtl::HRESULT SetModified(rtl::BOOL32) override { return NotUsed("IServerDocument::SetModified"); }
    // SetHostValue and SetHostValue2 store nothing, so the getters GetHostValue and GetHostValue2
    // still report.
    rtl::HRESULT SetHostValue(int32_t) override { return NotUsed("IServerDocument::SetHostValue"); }
    rtl::HRESULT SetHostValue2(int32_t) override { return NotUsed("IServerDocument::SetHostValue2"); }
    rtl::HRESULT DocumentHook() override { return NotUsed("IServerDocument::DocumentHook"); }
    rtl::HRESULT LoadDocument(int32_t&) override { return NotUsed("IServerDocument::LoadDocument"); }
    rtl::HRESULT WriteDocument(int32_t, int32_t&) override {
        return NotUsed("IServerDocument::WriteDocument");
    }
    // GetHostCode, GetHostCode2 and GetHostCode3 leave their int32_t unwritten.
    rtl::HRESULT GetHostCode(int32_t&) override { return NotUsed("IServerDocument::GetHostCode"); }
    rtl::HRESULT GetHostCode2(int32_t&) override { return NotUsed("IServerDocument::GetHostCode2"); }
    rtl::HRESULT GetViewCount(int32_t&) override { return NotUsed("IServerDocument::GetViewCount"); }
    rtl::HRESULT GetFileName(std::u16string&) override { return NotUsed("IServerDocument::GetFileName"); }
    rtl::HRESULT Rename(const std::u16string&, std::u16string&) override {
        return NotUsed("IServerDocument::Rename");
    }
    rtl::HRESULT GetKind(std::u16string&) override { return NotUsed("IServerDocument::GetKind"); }
    rtl::HRESULT GetModified(rtl::BOOL32&) override { return NotUsed("IServerDocument::GetModified"); }
    rtl::HRESULT GetHostValue(int32_t&) override { return NotUsed("IServerDocument::GetHostValue"); }
    rtl::HRESULT GetHostValue2(int32_t&) override { return NotUsed("IServerDocument::GetHostValue2"); }
    // GetFileSize leaves its double unwritten, and SetFileSize and RefreshFileSize do not change
    // what it would answer.
    rtl::HRESULT GetFileSize(double&) override { return NotUsed("IServerDocument::GetFileSize"); }
    rtl::HRESULT RefreshFileSize() override { return NotUsed("IServerDocument::RefreshFileSize"); }
    rtl::HRESULT GetServerModule(IServerModule**) override {
        return NotUsed("IServerDocument::GetServerModule");
    }
    rtl::HRESULT GetView(int32_t, IServerView**) override { return NotUsed("IServerDocument::GetView"); }
    rtl::HRESULT FindViewByName(const std::u16string&, IServerView**) override {
        return NotUsed("IServerDocument::FindViewByName");
    }
    rtl::HRESULT NotifyViews(rtl::IInterface*) override { return NotUsed("IServerDocument::NotifyViews"); }
    rtl::HRESULT GetHostCode3(int32_t&) override { return NotUsed("IServerDocument::GetHostCode3"); }
    rtl::HRESULT GetQualifiedKind(std::u16string&) override {
        return NotUsed("IServerDocument::GetQualifiedKind");
    }
    rtl::HRESULT SetFileSize(double) override { return NotUsed("IServerDocument::SetFileSize"); }
    // CheckLock, AcquireLock, ReleaseLock and IsLocked keep no lock state, so a test of locking
    // overrides each one its code reaches.
    rtl::HRESULT CheckLock(int32_t, int32_t&) override { return NotUsed("IServerDocument::CheckLock"); }
    rtl::HRESULT AcquireLock() override { return NotUsed("IServerDocument::AcquireLock"); }
    rtl::HRESULT ReleaseLock() override { return NotUsed("IServerDocument::ReleaseLock"); }
    rtl::HRESULT CloseFileHandle() override { return NotUsed("IServerDocument::CloseFileHandle"); }
    rtl::HRESULT ReopenFileHandle() override { return NotUsed("IServerDocument::ReopenFileHandle"); }
    rtl::HRESULT IsLocked(uint8_t&) override { return NotUsed("IServerDocument::IsLocked"); }
    // Save and SaveAs leave their int32_t result unwritten.
    rtl::HRESULT Save(int32_t, int32_t&) override { return NotUsed("IServerDocument::Save"); }
    rtl::HRESULT SaveAs(const std::u16string&, int32_t, int32_t&) override {
        return NotUsed("IServerDocument::SaveAs");
    }
    // QueryText reads none of its four inputs and leaves the BOOL32 as passed.
    rtl::HRESULT QueryText(int32_t, const std::u16string&, int32_t, int32_t, rtl::BOOL32&) override {
        return NotUsed("IServerDocument::QueryText");
    }
    rtl::HRESULT DocumentHook2() override { return NotUsed("IServerDocument::DocumentHook2"); }
    rtl::HRESULT QueryInterfaceObject(rtl::IInterface**) override {
        return NotUsed("IServerDocument::QueryInterfaceObject");
    }
    rtl::HRESULT TextHook(const std::u16string&, int32_t) override {
        return NotUsed("IServerDocument::TextHook");
    }
    rtl::HRESULT IsFileOfKind(const std::u16string&, rtl::BOOL32&) override {
        return NotUsed("IServerDocument::IsFileOfKind");
    }
    // QueryFlag takes three int32_t values and leaves its BOOL32 result unwritten, like every flag
    // query here.
    rtl::HRESULT QueryFlag(int32_t, int32_t, int32_t, rtl::BOOL32&) override {
        return NotUsed("IServerDocument::QueryFlag");
    }
};

} // namespace gorvik::fakes
