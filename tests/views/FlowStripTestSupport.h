// Doubles for the flow strip's tests: flows whose state, result and children the test sets, and the
// shared hard link, chain device and command set as the strip uses them.
#pragma once

#include "common/DeviceDoubles.h"

#include "devices/Manage_Interfaces.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <functional>
#include <string>
#include <vector>

namespace flowstriptest {

using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

inline std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// A category or stage with the answers the test sets; ShowOptions is recorded.
class TStripFlowDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingProcessFlow> {
public:
    static ComPtr<TStripFlowDouble> Create(std::string name, bool category = false) {
        ComPtr<TStripFlowDouble> flow(rtl::MakeCounted<TStripFlowDouble>());
        flow->Caption = "&" + name;
        flow->Description = name + " stage";
        flow->Name = std::move(name);
        flow->Category = category;
        return flow;
    }

    HRESULT GetName(std::u16string& text) override { return Give(Name, text); }
    HRESULT GetCaption(std::u16string& text) override { return Give(Caption, text); }
    HRESULT GetDescription(std::u16string& text) override { return Give(Description, text); }
    HRESULT IsRunnable(BOOL32& value) override { return Give(Category ? !Children.empty() : true, value); }
    HRESULT IsCategory(BOOL32& value) override { return Give(Category, value); }
    HRESULT GetState(int32_t& value) override {
        value = State;
        return rtl::S_OK;
    }
    HRESULT IsRunning(BOOL32& value) override { return Give(Running, value); }
    HRESULT GetResult(int32_t& value) override {
        value = Result;
        return rtl::S_OK;
    }
    HRESULT HasOptions(BOOL32& value) override { return Give(Options, value); }
    HRESULT ShowOptions() override {
        Calls.push_back(Name + ".ShowOptions");
        if (OnShowOptions)
            OnShowOptions();
        return rtl::S_OK;
    }
    HRESULT HasReport(BOOL32& value) override { return Give(!Report.empty(), value); }
    HRESULT GetReport(std::u16string& text) override { return Give(Report, text); }
    HRESULT GetChildCount(int32_t& count) override {
        count = static_cast<int32_t>(Children.size());
        return rtl::S_OK;
    }
    HRESULT GetChild(int32_t index, gorvik::IProcessFlow** child) override {
        *child = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= Children.size())
            return rtl::E_UNEXPECTED;
        *child = ComPtr<gorvik::IProcessFlow>(Children[static_cast<size_t>(index)]).detach();
        return rtl::S_OK;
    }

    ComPtr<TStripFlowDouble> AddStage(std::string name) {
        ComPtr<TStripFlowDouble> stage = Create(std::move(name));
        Children.push_back(stage);
        return stage;
    }

    std::string Name;
    std::string Caption;
    std::string Description;
    bool Category = false;
    bool Running = false;
    int32_t State = gorvik::psNoOutput;
    int32_t Result = gorvik::prNone;
    bool Options = false;
    std::string Report; // the report file; empty for none
    std::vector<ComPtr<TStripFlowDouble>> Children;
    std::vector<std::string> Calls;
    std::function<void()> OnShowOptions;

protected:
    TStripFlowDouble() = default;
    static HRESULT Give(const std::string& value, std::u16string& out) {
        out = Wide(value);
        return rtl::S_OK;
    }
    static HRESULT Give(bool value, BOOL32& out) {
        out = rtl::ToBool32(value);
        return rtl::S_OK;
    }
};

using devicestest::TChainDeviceDouble;

// A hard link of the device "KX100" whose vendor tool is there and usable; its flows, project,
// port, chain device and vendor tool are the test's to set. It counts the questions for its
// download flow.
class TStripLinkDouble : public devicestest::THardLinkDoubleOf<> {
public:
    static ComPtr<TStripLinkDouble> Create() {
        ComPtr<TStripLinkDouble> link(rtl::MakeCounted<TStripLinkDouble>());
        link->DeviceName = "KX100";
        link->VendorToolInstalled = true;
        link->VendorToolUsable = true;
        return link;
    }

    rtl::HRESULT GetDownloadFlow(gorvik::IProcessFlow** flow) override {
        ++DownloadFlowAsked;
        return devicestest::THardLinkDoubleOf<>::GetDownloadFlow(flow);
    }

    int DownloadFlowAsked = 0;

protected:
    TStripLinkDouble() = default;
};

// The command set records the two runs with their arguments; OnRun does the test's work while one
// runs (a rebuild of the strip, a result, an error).
using TStripCommandsDouble = devicestest::TCommandsDouble;

} // namespace flowstriptest
