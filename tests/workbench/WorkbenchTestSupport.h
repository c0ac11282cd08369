// What the workbench tests share: the host stand-in in the same process (its flat functions are
// this program's own exports), a workspace double that owns what is tested, the service doubles in
// place, and a listener that writes every notification the host delivers into the workspace
// double's call list, so that one sequence shows the host's part and the workspace's part in order.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"
#include "common/ServiceDoubles.h"
#include "common/TestPaths.h"

#include "OblenVaskor/TestApi.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientAPI.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "host/Host.h"
#include "host/Notifications.h"
#include "os/Modules.h"
#include "os/Sync.h"
#include "workbench/Manage_NexusWorkbench_Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern "C" uint8_t ClientAPI_GetUseSystemLocaleLanguage();

namespace workbenchtest {

using devicestest::TWorkspaceDouble;
using rtl::ComPtr;

// Writes "Host <notification>" into the call list it is given.
class TNotificationListener : public rtl::Implements<rtl::TInterfacedObject, gorvik::INotificationHandler> {
public:
    explicit TNotificationListener(std::vector<std::string>& calls) : FCalls(calls) {}
    rtl::HRESULT HandleNotification(rtl::IInterface* notification) override {
        FCalls.push_back("Host " + host::DescribeNotification(notification));
        return rtl::S_OK;
    }

private:
    std::vector<std::string>& FCalls;
};

class WorkbenchTest : public devicestest::DevicesTest {
protected:
    WorkbenchTest() {
        static_cast<void>(&ClientAPI_GetUseSystemLocaleLanguage);
        gorvik::BindClientAPI();
        gorvik::FinalizeWorkspaceAccessUnit();
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        Workspace = TWorkspaceDouble::Create();
        Listener = rtl::MakeCounted<TNotificationListener>(Workspace->Calls);
        Host->RegisterNotificationHandler(Listener.get());
    }
    ~WorkbenchTest() override {
        Host->UnregisterNotificationHandler(Listener.get());
        gorvik::SetClient(nullptr);
        gorvik::FinalizeWorkspaceAccessUnit();
        Host.reset();
    }

    // A fresh host whose design workspace is not offered to the plug-in.
    void RestartHostWithoutWorkspace() {
        Host->UnregisterNotificationHandler(Listener.get());
        gorvik::SetClient(nullptr);
        gorvik::FinalizeWorkspaceAccessUnit();
        Host.reset();
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        settings.ProvideWorkspaceLibrary = false;
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        Host->RegisterNotificationHandler(Listener.get());
    }

    // What the plug-in asked of one host service ("" for all), as call texts.
    std::vector<std::string> HostCalls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }

    // The JTAG device library stand-in in the installation's "System" folder, with an empty bench.
    void InstallJTagLibrary() {
        std::filesystem::create_symlink(gorvik::test::TestPath("GORVIK_OBLENVASKOR"), InstallFolder + "System/OblenVaskor.so");
        rtl::CheckResult(gorvik::ScanJTagPorts()); // loads it
    }
    // What the library recorded, as its JSON text.
    std::string JTagLibraryReport() const {
        auto report = reinterpret_cast<oblenvaskor::TGetReport>(
            os::GetProcAddress(os::GetModuleHandle("OblenVaskor.dll"), "OblenVaskorTest_GetReport"));
        if (!report)
            throw std::runtime_error("the JTAG library stand-in is not loaded");
        std::string text(static_cast<size_t>(report(nullptr, 0)), '\0');
        report(text.data(), static_cast<int32_t>(text.size()));
        text.pop_back(); // the terminator
        return text;
    }

    std::unique_ptr<host::THost> Host;
    ComPtr<TWorkspaceDouble> Workspace;
    TServiceDoubles Services;

private:
    ComPtr<TNotificationListener> Listener;
    TScopedServiceDoubles FServicesInPlace{Services};
};

// Another instance of the workbench that holds the port mutex until Leave (or its end).
class TOtherInstance {
public:
    TOtherInstance() {
        std::promise<void> holding;
        FThread = std::thread([this, &holding] {
            os::HANDLE mutex = os::CreateMutex(nullptr, os::FALSE, gorvik::kPortMutexName);
            os::WaitForSingleObject(mutex, os::INFINITE);
            holding.set_value();
            FLeave.get_future().wait();
            os::ReleaseMutex(mutex);
            os::CloseHandle(mutex);
        });
        holding.get_future().wait();
    }
    ~TOtherInstance() { Leave(); }
    TOtherInstance(const TOtherInstance&) = delete;
    TOtherInstance& operator=(const TOtherInstance&) = delete;
    void Leave() {
        if (!FThread.joinable())
            return;
        FLeave.set_value();
        FThread.join();
    }

private:
    std::promise<void> FLeave;
    std::thread FThread;
};

} // namespace workbenchtest
