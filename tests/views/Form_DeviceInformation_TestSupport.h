// What the tests of the two device grid dialogs share: the host stand-in in the process, the JTAG
// device library's stand-in installed with a bench of the test's own, the chains of its ports,
// what the library recorded, the BSDL vendor map, and the rows of a grid as texts.
#pragma once

#include "ViewsJTagHost.h"
#include "common/DeviceTestSupport.h"
#include "common/TestPaths.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/COMPONENTS/XP/XPPanel.h"
#include "RTL/COMPONENTS/XP/XPPushButtons.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "devices/RTL/Rt_BSDLVendorMap.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "grid/dxTL.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "os/Modules.h"
#include "os/TestInput.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace devicelistformtest {

using rtl::ComPtr;

class DeviceListFormsTest : public devicestest::DevicesTest {
protected:
    DeviceListFormsTest() : Host(viewstest::StartHostWithJTagLibrary(InstallFolder, Temp / "settings")) {}
    ~DeviceListFormsTest() override {
        vcl::DestroyToolkitGlobals();
        os::SetMessageBoxProvider({});
        viewstest::StopHost(Host);
    }

    template <class F>
    static F LibraryExport(const char* name) {
        auto address = reinterpret_cast<F>(os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), name));
        if (!address)
            throw std::runtime_error(std::string("the JTAG library stand-in does not export ") + name);
        return address;
    }

    // Replaces the bench and scans its ports.
    void LoadBench(const std::string& description) {
        char message[512] = {};
        const auto load = LibraryExport<oblenvaskor::TLoadBenchText>("OblenVaskorTest_LoadBenchText");
        ASSERT_EQ(load(description.c_str(), message, sizeof message), 0) << message;
        rtl::CheckResult(gorvik::ScanJTagPorts());
    }

    void InjectFault(const std::string& fault) {
        char message[512] = {};
        const auto inject = LibraryExport<oblenvaskor::TInjectFault>("OblenVaskorTest_InjectFault");
        ASSERT_EQ(inject(fault.c_str(), message, sizeof message), 0) << message;
    }

    // The chain of that kind (0 board, 1 hard, 2 soft) of the library's port at the index, read.
    static ComPtr<gorvik::IJTagChannel> Chain(int32_t portIndex, int32_t kind) {
        ComPtr<gorvik::IJtagPort> port;
        rtl::CheckResult(gorvik::GetJTagPort(portIndex, port.put()));
        if (!port)
            throw std::runtime_error("the bench has no port " + std::to_string(portIndex));
        ComPtr<gorvik::IJTagChannel> chain;
        const auto get = kind == 0 ? &gorvik::IJtagPort::GetBoardChain
                         : kind == 1 ? &gorvik::IJtagPort::GetHardChain
                                     : &gorvik::IJtagPort::GetSoftChain;
        rtl::CheckResult(((*port).*get)(chain.put()));
        rtl::CheckResult(chain->Rescan());
        return chain;
    }

    // What the library recorded.
    static nlohmann::json Report() {
        const auto report = LibraryExport<oblenvaskor::TGetReport>("OblenVaskorTest_GetReport");
        std::string text(static_cast<size_t>(report(nullptr, 0)), '\0');
        report(text.data(), static_cast<int32_t>(text.size()));
        text.pop_back(); // the terminator
        return nlohmann::json::parse(text);
    }
    // "device action" for every device action the library recorded.
    static std::vector<std::string> DeviceActions() {
        const nlohmann::json report = Report();
        std::vector<std::string> actions;
        for (const auto& action : report["actions"])
            actions.push_back(action["device"].get<std::string>() + " " + action["action"].get<std::string>());
        return actions;
    }
    // "current|mode|answer" for every call of the device chooser.
    static std::vector<std::string> ChooserCalls() {
        const nlohmann::json report = Report();
        std::vector<std::string> calls;
        for (const auto& choice : report["choices"])
            calls.push_back(choice["current"].get<std::string>() + "|" + choice["mode"].get<std::string>() + "|" +
                            choice["answer"].get<std::string>());
        return calls;
    }

    static void WriteVendorMap(const std::string& lines) {
        devicestest::WriteWholeFile(gorvik::GetBSDLVendorMapFileName(), lines);
        gorvik::FreeBSDLVendorMap();
    }

    static void Pump() { os::TTestInput::PumpUntilIdle(); }

    std::unique_ptr<host::THost> Host;
};

// Every row of the grid in tree order as its texts of the columns given, joined by "|"; a child
// row starts with "  ".
inline std::vector<std::string> DeviceListFormRows(const grid::TCustomdxTreeList& treeList, int columns) {
    std::vector<std::string> rows;
    for (int i = 0; i < treeList.GetAbsoluteCount(); ++i) {
        const grid::TdxTreeListNode* node = treeList.GetAbsoluteItem(i);
        std::string row(static_cast<size_t>(node->GetLevel()) * 2, ' ');
        for (int column = 0; column < columns; ++column)
            row += (column ? "|" : "") + node->GetStrings(column);
        rows.push_back(row);
    }
    return rows;
}

// The captions of the visible columns in their order.
inline std::vector<std::string> DeviceListFormVisibleColumns(const grid::TCustomdxTreeList& treeList) {
    std::vector<std::string> captions;
    for (int i = 0; i < treeList.GetVisibleColumnCount(); ++i)
        captions.push_back(treeList.GetVisibleColumn(i)->GetCaption());
    return captions;
}

// The middle of a cell on the screen.
inline os::POINT DeviceListFormCellPoint(grid::TCustomdxTreeList& treeList, grid::TdxTreeListNode* node, int column) {
    const vcl::TRect r = treeList.CellRect(node, column);
    return treeList.ClientToScreen(vcl::Point((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

// The middle of a control on the screen.
inline os::POINT DeviceListFormControlPoint(vcl::TControl& control) {
    return control.ClientToScreen(vcl::Point(control.GetWidth() / 2, control.GetHeight() / 2));
}

} // namespace devicelistformtest
