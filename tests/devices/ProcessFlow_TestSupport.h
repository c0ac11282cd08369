// What the process-flow tests share: stages that read real source files and write a real output
// file when they run, with a shared log and a clock of file dates that only moves forward, and the
// flow tree of a hard device built from them.
#pragma once

#include "devices/RTL/Rt_ProcessFlow.h"
#include "rtl/ErrorInfo.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace devicestest {

// The stages' run log and the date the next output gets (one second after the previous one).
struct TFlowLog {
    std::vector<std::string> Ran;
    rtl::TDateTime Clock = rtl::EncodeDateTime(2026, 3, 1, 9, 0, 0, 0);
    rtl::TDateTime Tick() {
        Clock += 1.0 / 86400.0;
        return Clock;
    }
};

inline void SetFileDate(const std::string& fileName, rtl::TDateTime date) {
    if (!rtl::FileSetDate(fileName, date))
        throw std::runtime_error("cannot date " + fileName);
}

// A stage whose output is one file and whose inputs are its source files and its dependencies.
class TFileStage : public gorvik::TProcessFlowStage {
public:
    static rtl::ComPtr<TFileStage> Create(const std::string& name, std::string output, std::vector<std::string> sources,
                                          TFlowLog& log) {
        return rtl::MakeCounted<TFileStage>(name, std::move(output), std::move(sources), log);
    }

    gorvik::TProcessFlowResult Execute(gorvik::IProcessFlowRunner*) override {
        Log.Ran.push_back(Name);
        if (During)
            During();
        if (Throws)
            throw rtl::Exception("The stage " + Name + " broke down");
        if (CannotRun)
            throw gorvik::EFlowStageCannotRun("The stage " + Name + " cannot run");
        if (Answer == gorvik::prDone) {
            std::ofstream(Output) << Name;
            SetFileDate(Output, Log.Tick());
        }
        return Answer;
    }
    std::string GetInputFileName() override { return Sources.empty() ? std::string() : Sources.front(); }
    std::string GetOutputFileName() override { return Output; }
    bool HasOutput() override { return rtl::FileExists(Output); }
    rtl::TDateTime GetOutputDate() override { return gorvik::GetFileDate(Output); }
    rtl::HRESULT FinishRun() override {
        if (FinishFails)
            return rtl::SafeCall([&] { throw rtl::Exception("The stage " + Name + " could not finish"); });
        return TProcessFlowStage::FinishRun();
    }
    // A restless stage reports a change on every refresh, as a careless library flow might.
    bool UpdateState() override { return TProcessFlowStage::UpdateState() || Restless; }
    rtl::TDateTime GetInputDate() override {
        rtl::TDateTime date = TProcessFlowStage::GetInputDate();
        for (const std::string& source : Sources)
            date = gorvik::LaterDate(date, gorvik::GetFileDate(source));
        return date;
    }

    std::string Output;
    std::vector<std::string> Sources;
    TFlowLog& Log;
    gorvik::TProcessFlowResult Answer = gorvik::prDone;
    bool Throws = false;
    bool CannotRun = false; // a library or folder it needs is missing
    bool Restless = false;
    bool FinishFails = false;
    std::function<void()> During; // runs inside the stage's work

protected:
    TFileStage(const std::string& name, std::string output, std::vector<std::string> sources, TFlowLog& log)
        : TProcessFlowStage(name, "&" + name, name + " stage"), Output(std::move(output)), Sources(std::move(sources)),
          Log(log) {}
};

inline gorvik::IProcessFlow* Flow(gorvik::TAbstractProcessFlow* flow) { return flow->AsFlow(); }

// Breaks the owner cycles of the categories given, as the device link does before it drops a tree.
class TTreeGuard {
public:
    explicit TTreeGuard(std::vector<gorvik::IProcessFlow*> categories) : FCategories(std::move(categories)) {}
    ~TTreeGuard() {
        for (gorvik::IProcessFlow* category : FCategories)
            (void)category->ClearChildren();
    }
    TTreeGuard(const TTreeGuard&) = delete;
    TTreeGuard& operator=(const TTreeGuard&) = delete;

private:
    std::vector<gorvik::IProcessFlow*> FCategories;
};

inline int32_t ResultOf(gorvik::IProcessFlow* flow) {
    int32_t result = -1;
    rtl::CheckResult(flow->GetResult(result));
    return result;
}

inline int32_t StateOf(gorvik::IProcessFlow* flow) {
    int32_t state = -1;
    rtl::CheckResult(flow->GetState(state));
    return state;
}

inline bool Changed(gorvik::IProcessFlow* flow) {
    rtl::BOOL32 changed = 0;
    rtl::CheckResult(flow->UpdateState(changed));
    return changed != 0;
}

inline std::string TakeErrorMessage() {
    rtl::TErrorInfo info;
    return rtl::TakeThreadErrorInfo(info) ? info.Description : std::string();
}

} // namespace devicestest
