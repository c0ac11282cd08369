// The vendor build and download flows of the library's devices: flows that sit in the plug-in's
// flow trees beside its own, answering IProcessFlow and IProcessFlow_Internal with one operation
// table and keeping the plug-in's run protocol (Rt_ProcessFlow_RunProtocol.h: dependencies first,
// results climbing to the owner, reset and finish over the tree). What their work does is scripted
// per part in the bench.
#pragma once

#include "BenchDescription.h"

#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"
#include "contracts/RTL/Rt_ProcessFlow_RunProtocol.h"
#include "rtl/Interfaces.h"

#include <string>
#include <vector>

namespace oblenvaskor {

class TNexusDevice;

enum class TVendorFlowKind : uint8_t { Build, Download };

class TVendorFlow final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IProcessFlow_Internal> {
public:
    static rtl::ComPtr<TVendorFlow> Create(TNexusDevice& device, TVendorFlowKind kind, const TVendorFlowSpec& spec);
    // The device that keeps this flow went while somebody still holds the flow: its work fails
    // from now on.
    void DeviceGone() noexcept { FDevice = nullptr; }

    rtl::HRESULT GetName(std::u16string& name) override;
    rtl::HRESULT GetCaption(std::u16string& caption) override;
    rtl::HRESULT GetDescription(std::u16string& description) override;
    rtl::HRESULT GetInputFileName(std::u16string& fileName) override;
    rtl::HRESULT GetOutputFileName(std::u16string& fileName) override;
    rtl::HRESULT IsRunnable(rtl::BOOL32& runnable) override;
    rtl::HRESULT IsCategory(rtl::BOOL32& category) override;
    rtl::HRESULT RunForced(gorvik::IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT RunIfNeeded(gorvik::IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT RunAll(gorvik::IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT RunRebuild(gorvik::IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT Cancel() override;
    rtl::HRESULT UpdateState(rtl::BOOL32& changed) override;
    rtl::HRESULT GetState(int32_t& state) override;
    rtl::HRESULT IsRunning(rtl::BOOL32& running) override;
    rtl::HRESULT GetRunningFlow(gorvik::IProcessFlow** flow) override;
    rtl::HRESULT GetResult(int32_t& result) override;
    rtl::HRESULT ResetRun() override;
    rtl::HRESULT SetProjectText(const std::u16string& text) override;
    rtl::HRESULT SetOutputFolder(const std::u16string& folder) override;
    rtl::HRESULT GetOutputFolder(std::u16string& folder) override;
    rtl::HRESULT HasOptions(rtl::BOOL32& hasOptions) override;
    rtl::HRESULT ShowOptions() override;
    rtl::HRESULT HasReport(rtl::BOOL32& hasReport) override;
    rtl::HRESULT GetReport(std::u16string& fileName) override;
    rtl::HRESULT GetOwner(gorvik::IProcessFlow** owner) override;
    rtl::HRESULT SetOwner(gorvik::IProcessFlow* owner) override;
    rtl::HRESULT GetChildCount(int32_t& count) override;
    rtl::HRESULT GetChild(int32_t index, gorvik::IProcessFlow** child) override;
    rtl::HRESULT ClearChildren() override;
    rtl::HRESULT AddChild(gorvik::IProcessFlow* child) override;
    rtl::HRESULT GetDependencyCount(int32_t& count) override;
    rtl::HRESULT GetDependency(int32_t index, gorvik::IProcessFlow** dependency) override;
    rtl::HRESULT ClearDependencies() override;
    rtl::HRESULT AddDependency(gorvik::IProcessFlow* dependency) override;
    rtl::HRESULT Run(rtl::BOOL32 force, rtl::BOOL32 rebuild, rtl::BOOL32 deep, gorvik::IProcessFlowRunner* context,
                     int32_t& result) override;
    rtl::HRESULT BeginRun() override;
    rtl::HRESULT EndRun() override;
    rtl::HRESULT ResetRunTree() override;
    rtl::HRESULT FinishRun() override;
    rtl::HRESULT SetResult(int32_t result) override;
    rtl::HRESULT HasOutput(rtl::BOOL32& hasOutput) override;
    rtl::HRESULT GetOutputDate(rtl::TDateTime& date) override;
    rtl::HRESULT RunDependencies(uint8_t deep, gorvik::IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT DependenciesHaveOutput(rtl::BOOL32& haveOutput) override;
    rtl::HRESULT GetInputDate(rtl::TDateTime& date) override;
    rtl::HRESULT DependenciesUpToDate(rtl::BOOL32& upToDate) override;

private:
    friend class rtl::TCountedAccess;
    TVendorFlow(TNexusDevice& device, TVendorFlowKind kind, const TVendorFlowSpec& spec);

    // The fields the run protocol reads and sets.
    gorvik::TProcessFlowRunFields RunFields();
    // The scripted work: records the run, raises the scripted error or gives the scripted result;
    // a download that is done programs the device.
    gorvik::TProcessFlowResult ReportedWork(gorvik::IProcessFlowRunner* context);
    gorvik::TProcessFlowResult Work();
    rtl::ComPtr<gorvik::IProcessFlow_Internal> OwnerInternal() const;

    // Not counted: the device keeps the flow for its life and clears this when it goes.
    TNexusDevice* FDevice;
    // The part's display name, for the reports of a flow whose device went.
    std::string FDeviceName;
    TVendorFlowKind FKind;
    TVendorFlowSpec FSpec;
    std::string FOutputFolder;
    std::string FProjectText;
    rtl::ComPtr<gorvik::IProcessFlow> FOwner;
    std::vector<rtl::ComPtr<gorvik::IProcessFlow>> FDependencies;
    bool FRunning = false;
    bool FCancelled = false;
    bool FInRun = false;
    bool FBuilt = false; // the work was done once: up to date from then on
    gorvik::TProcessFlowResult FResult = gorvik::prNone;
    int32_t FState = gorvik::psNoOutput;
    rtl::TDateTime FOutputDate = 0;
};

} // namespace oblenvaskor
