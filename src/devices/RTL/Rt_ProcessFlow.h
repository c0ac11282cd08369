// The process-flow engine: the abstract flow, categories and stages, and the routines that program
// a device from a file over JTAG. The interfaces a flow and its reporter answer and the run
// protocol are in Rt_ProcessFlow_Interfaces.h and Rt_ProcessFlow_RunProtocol.h, shared with the
// device library's vendor flows.
#pragma once

#include "contracts/RTL/Rt_NexusDevices.h"
#include "contracts/RTL/Rt_ProcessFlow_Interfaces.h"
#include "contracts/RTL/Rt_ProcessFlow_RunProtocol.h"
#include "devices/RTL/Rt_AdvancedInterfaceList.h"
#include "rtl/KeptAnswers.h"

#include <functional>
#include <memory>
#include <string>

namespace gorvik {

// ---- The engine ----------------------------------------------------------------------------------

// The file's modification time as a date; 0 when the file does not exist.
rtl::TDateTime GetFileDate(const std::string& fileName);
// B when A is 0, A when B is 0, else the later of the two (A when equal).
rtl::TDateTime LaterDate(rtl::TDateTime a, rtl::TDateTime b);

// The base of every flow of the device model. Answers IProcessFlow and IProcessFlow_Internal with
// one operation table; every interface operation catches what goes wrong inside it and returns
// E_UNEXPECTED with the message as the thread's error information. The virtual operations below
// are what the concrete flows supply; the interface operations call them.
class TAbstractProcessFlow : public rtl::Implements<rtl::TInterfacedObject, IProcessFlow_Internal> {
public:
    ~TAbstractProcessFlow() override;

    // ---- IProcessFlow
    rtl::HRESULT GetName(std::u16string& name) override;
    rtl::HRESULT GetCaption(std::u16string& caption) override;
    rtl::HRESULT GetDescription(std::u16string& description) override;
    rtl::HRESULT GetInputFileName(std::u16string& fileName) override;
    rtl::HRESULT GetOutputFileName(std::u16string& fileName) override;
    rtl::HRESULT IsRunnable(rtl::BOOL32& runnable) override;
    rtl::HRESULT IsCategory(rtl::BOOL32& category) override;
    rtl::HRESULT RunForced(IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT RunIfNeeded(IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT RunAll(IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT RunRebuild(IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT Cancel() override;
    rtl::HRESULT UpdateState(rtl::BOOL32& changed) override;
    rtl::HRESULT GetState(int32_t& state) override;
    rtl::HRESULT IsRunning(rtl::BOOL32& running) override;
    rtl::HRESULT GetRunningFlow(IProcessFlow** flow) override;
    rtl::HRESULT GetResult(int32_t& result) override;
    rtl::HRESULT ResetRun() override;
    rtl::HRESULT SetProjectText(const std::u16string& text) override;
    rtl::HRESULT SetOutputFolder(const std::u16string& folder) override;
    rtl::HRESULT GetOutputFolder(std::u16string& folder) override;
    rtl::HRESULT HasOptions(rtl::BOOL32& hasOptions) override;
    rtl::HRESULT ShowOptions() override;
    rtl::HRESULT HasReport(rtl::BOOL32& hasReport) override;
    rtl::HRESULT GetReport(std::u16string& fileName) override;
    rtl::HRESULT GetOwner(IProcessFlow** owner) override;
    rtl::HRESULT SetOwner(IProcessFlow* owner) override;
    rtl::HRESULT GetChildCount(int32_t& count) override;
    rtl::HRESULT GetChild(int32_t index, IProcessFlow** child) override;
    rtl::HRESULT ClearChildren() override;
    rtl::HRESULT AddChild(IProcessFlow* child) override;
    rtl::HRESULT GetDependencyCount(int32_t& count) override;
    rtl::HRESULT GetDependency(int32_t index, IProcessFlow** dependency) override;
    rtl::HRESULT ClearDependencies() override;
    rtl::HRESULT AddDependency(IProcessFlow* dependency) override;
    rtl::HRESULT Run(rtl::BOOL32 force, rtl::BOOL32 rebuild, rtl::BOOL32 deep, IProcessFlowRunner* context,
                     int32_t& result) override;
    rtl::HRESULT BeginRun() override;
    rtl::HRESULT EndRun() override;
    rtl::HRESULT ResetRunTree() override;
    rtl::HRESULT FinishRun() override;
    rtl::HRESULT SetResult(int32_t result) override;
    rtl::HRESULT HasOutput(rtl::BOOL32& hasOutput) override;
    rtl::HRESULT GetOutputDate(rtl::TDateTime& date) override;
    rtl::HRESULT RunDependencies(uint8_t deep, IProcessFlowRunner* context, int32_t& result) override;
    rtl::HRESULT DependenciesHaveOutput(rtl::BOOL32& haveOutput) override;
    rtl::HRESULT GetInputDate(rtl::TDateTime& date) override;
    rtl::HRESULT DependenciesUpToDate(rtl::BOOL32& upToDate) override;

    // ---- Virtual operations, in the order the concrete flows know them. The four whose interface
    // twin has the same signature (Cancel, ShowOptions, ClearChildren, AddChild) carry a "Do".
    virtual TProcessFlowResult DoRun(IProcessFlowRunner* context, bool deep, bool rebuild, bool force) = 0;
    virtual std::string GetInputFileName() = 0;
    virtual std::string GetOutputFileName() = 0;
    virtual bool IsRunnable() = 0;
    virtual bool IsCategory() = 0;
    // Sets Cancelled, then cancels every child.
    virtual void DoCancel();
    // The state anew from the dates; true when it changed.
    virtual bool UpdateState() = 0;
    virtual bool IsRunning();
    virtual void SetProjectText(const std::string& text);
    // Stores the folder and hands it to every child.
    virtual void SetOutputFolder(const std::string& folder);
    virtual std::string GetOutputFolder();
    virtual bool HasOptions();
    virtual void DoShowOptions();
    virtual bool HasReport();
    virtual std::string GetReport();
    virtual int32_t GetChildCount() = 0;
    virtual rtl::ComPtr<IProcessFlow> GetChild(int32_t index) = 0;
    virtual void DoClearChildren() = 0;
    virtual void DoAddChild(IProcessFlow* child) = 0;
    virtual bool HasOutput() = 0;
    virtual rtl::TDateTime GetOutputDate() = 0;
    // Whether every dependency has output; without dependencies the owner's answer (no owner: true).
    virtual bool DependenciesHaveOutput();
    // The newest output date of the dependencies (the present time for a running one); without
    // dependencies the owner's; 0 when a dependency has no output or there is nobody to ask.
    virtual rtl::TDateTime GetInputDate();
    // Whether every dependency is up to date; without dependencies the owner's (no owner: true).
    virtual bool DependenciesUpToDate();

    // HasOutput and GetOutputDate as every caller asks them: kept answers (rtl/KeptAnswers.h), so
    // that within a kept scope (a link refresh) each flow computes them once, an output date that
    // read the present time excepted; outside one each call computes anew.
    bool AskHasOutput();
    rtl::TDateTime AskOutputDate();

    // The flow as its interface, for handing itself to others.
    IProcessFlow* AsFlow() { return static_cast<IProcessFlow_Internal*>(this); }

    std::string Name;
    std::string Caption;
    std::string Description;
    std::string OutputFolder;
    rtl::ComPtr<IProcessFlow> Owner;
    std::unique_ptr<TAdvancedInterfaceList> Dependencies;
    bool Running = false;
    bool Cancelled = false;
    TProcessFlowResult Result = prNone;
    TProcessFlowState State = psNoOutput;
    std::string ProjectText;

protected:
    TAbstractProcessFlow(std::string name, std::string caption, std::string description);

    // The dependency by index, as the interface it was added as.
    IProcessFlow* DependencyAt(int32_t index) const;

private:
    // The fields the shared run protocol reads and sets.
    TProcessFlowRunFields RunFields();

    // Set while the flow's Run or input-date query is under way; meeting it again means the
    // dependencies (counting owners) form a cycle.
    bool FInRun = false;
    bool FInInputDate = false;

    rtl::TKeptAnswer<bool> FHasOutput;
    rtl::TKeptAnswer<rtl::TDateTime> FOutputDate;
};

// True when Y is among X's dependencies or, recursively, their dependencies (dependencies only,
// depth first in list order).
bool FlowDependsOn(IProcessFlow* x, IProcessFlow* y);
// 1 when Existing depends on New, -1 when New depends on Existing, else 0.
int32_t CompareFlowsByDependency(IProcessFlow* existing, IProcessFlow* item);
// True when some runnable child of the category has Flow among its direct dependencies.
bool IsDependencyOfRunnableChild(IProcessFlow* category, IProcessFlow* flow);

// A named group of flows, kept in dependency order and run one after the other.
class TProcessFlowCategory : public TAbstractProcessFlow {
public:
    static rtl::ComPtr<TProcessFlowCategory> Create(std::string name, std::string caption, std::string description,
                                                    std::string inputFileText = {}, std::string outputFileText = {});
    ~TProcessFlowCategory() override;

    using TAbstractProcessFlow::GetChild;
    using TAbstractProcessFlow::GetChildCount;
    using TAbstractProcessFlow::GetInputFileName;
    using TAbstractProcessFlow::GetOutputDate;
    using TAbstractProcessFlow::GetOutputFileName;
    using TAbstractProcessFlow::HasOutput;
    using TAbstractProcessFlow::IsCategory;
    using TAbstractProcessFlow::IsRunnable;
    using TAbstractProcessFlow::IsRunning;
    using TAbstractProcessFlow::SetProjectText;
    using TAbstractProcessFlow::UpdateState;

    TProcessFlowResult DoRun(IProcessFlowRunner* context, bool deep, bool rebuild, bool force) override;
    std::string GetInputFileName() override { return InputFileText; }
    std::string GetOutputFileName() override { return OutputFileText; }
    bool IsRunnable() override;
    bool IsCategory() override { return true; }
    // The children are refreshed until their states hold still, then the category's state follows
    // from those children no runnable child depends on, and from its own dependencies.
    bool UpdateState() override;
    bool IsRunning() override;
    void SetProjectText(const std::string& text) override;
    int32_t GetChildCount() override;
    rtl::ComPtr<IProcessFlow> GetChild(int32_t index) override;
    void DoClearChildren() override;
    void DoAddChild(IProcessFlow* child) override;
    bool HasOutput() override;
    rtl::TDateTime GetOutputDate() override;

    std::unique_ptr<TAdvancedInterfaceList> Children;
    std::string InputFileText;
    std::string OutputFileText;

protected:
    TProcessFlowCategory(std::string name, std::string caption, std::string description, std::string inputFileText,
                         std::string outputFileText);

private:
    // The first child without a result in this run; nil when every child has one.
    rtl::ComPtr<IProcessFlow_Internal> NextChildToRun();
    // Refreshes the children until their states hold still; true when any of them changed.
    bool UpdateChildStates();
    // The children as they are now, taken under one lock of the list: a state update asks them
    // several times over, and every single read of the list locks it.
    std::vector<rtl::ComPtr<rtl::IInterface>> TakeChildren() const;
};

// Raised by a stage's work when the stage cannot run at all (a library, a project or an output
// folder it needs is not there). The stage then fails like a stage whose work failed: its message
// goes to the Messages panel and to the run's errors, and the run goes on as after any failed stage.
class EFlowStageCannotRun : public rtl::Exception {
public:
    using rtl::Exception::Exception;
};

// One runnable step with an output of its own; the concrete stages supply Execute and their files.
class TProcessFlowStage : public TAbstractProcessFlow {
public:
    using TAbstractProcessFlow::GetChild;
    using TAbstractProcessFlow::GetChildCount;
    using TAbstractProcessFlow::IsCategory;
    using TAbstractProcessFlow::IsRunnable;
    using TAbstractProcessFlow::UpdateState;

    TProcessFlowResult DoRun(IProcessFlowRunner* context, bool deep, bool rebuild, bool force) override;
    bool IsRunnable() override { return true; }
    bool IsCategory() override { return false; }
    bool UpdateState() override;
    int32_t GetChildCount() override { return 0; }
    rtl::ComPtr<IProcessFlow> GetChild(int32_t) override { return nullptr; }
    void DoClearChildren() override {}
    void DoAddChild(IProcessFlow*) override {}

    // The stage's work; context may be nil.
    virtual TProcessFlowResult Execute(IProcessFlowRunner* context) = 0;

protected:
    TProcessFlowStage(std::string name, std::string caption, std::string description);
};

// ---- Programming a device from a file -------------------------------------------------------------

// Programs the device itself over JTAG: prDone when the device reports itself programmed, else
// prFailed. Interactive asks for the file first; a missing file or a cancelled choice is reported
// as an error and fails. Errors of the device library leave as exceptions.
TProcessFlowResult ProgramDeviceFromFile(INexusDevice* device, std::string fileName, bool resetFirst,
                                         bool interactive);
// The same for the device's configuration flash; true when the device reports itself programmed.
bool ProgramDeviceFlashFromFile(INexusDevice* device, std::string fileName, bool resetFirst, bool interactive);
// The open-file dialog for a programming file, with the device's own extensions or the vendor
// filters; true with the chosen file in fileName, false (fileName unchanged) when cancelled.
bool ChooseProgrammingFile(std::string& fileName, INexusDevice* device);
// A progress line into the host's Messages panel (class "ProcessFlowInfo") and Output panel;
// nothing for an empty text or without the host's workspace.
void ReportProcessFlowInfo(const std::string& text);

// What the open-file dialog is asked: title (empty: not set), filter text of description and
// pattern pairs joined by "|", the preselected entry (from 1) and the file name it answers.
struct TOpenFileRequest {
    std::string Title;
    std::string Filter;
    int32_t FilterIndex = 1;
    std::string FileName;
};
// Shows the dialog; true when the user confirmed, with the chosen file in request.FileName.
using TOpenFileDialog = std::function<bool(TOpenFileRequest& request)>;
// The dialog the programming routines show. The window toolkit installs its open dialog here;
// without one every choice counts as cancelled. Returns the one it replaces.
TOpenFileDialog SetOpenFileDialog(TOpenFileDialog dialog);

} // namespace gorvik
