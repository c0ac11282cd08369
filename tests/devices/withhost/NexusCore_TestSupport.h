// What the core and workbench-utility tests share: the host stand-in in the same process as the
// host, a workspace double behind NexusWorkspace, design projects written into the test's folder,
// and the companion stand-ins installed in the installation's "System" folder on request.
#pragma once

#include "HarnovelSkettrimValoq/TestApi.h"
#include "OblenVaskor/TestApi.h"
#include "RTL/RT_ClientServerInterface.h"
#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"
#include "common/TestPaths.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_VFSAPI.h"
#include "devices/Manage_NexusCores.h"
#include "host/Documents.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Projects.h"
#include "host/Workspace.h"
#include "os/Modules.h"
#include "rtl/ErrorInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace devicestest {

// The FPGA project "Board": two configurations, a schematic sheet, outputs in "Out/".
inline constexpr const char* kBoardProject = "[Project]\r\n"
                                             "OutputFolder=Out/\r\n"
                                             "[Documents]\r\n"
                                             "Document1=Top.SchDoc\r\n"
                                             "Document2=Cpu.SchDoc\r\n"
                                             "[Configuration1]\r\n"
                                             "Name=Bench\r\n"
                                             "Device=KL3S400\r\n"
                                             "[Configuration2]\r\n"
                                             "Name=Field\r\n"
                                             "Device=KL3S200\r\n";

// The embedded project "Soft" of the board's processor.
inline constexpr const char* kSoftProject = "[Project]\r\n"
                                            "OutputFolder=Out/\r\n"
                                            "[Documents]\r\n"
                                            "Document1=main.c\r\n"
                                            "Document2=util.h\r\n"
                                            "Document3=notes.txt\r\n"
                                            "[Embedded]\r\n"
                                            "Device=VRX4100A\r\n"
                                            "Toolchain=Tools32\r\n"
                                            "[Output1]\r\n"
                                            "File=Out/Soft.hex\r\n"
                                            "[Output2]\r\n"
                                            "File=Out/Missing.hex\r\n";

class NexusCoreTest : public DevicesTest {
protected:
    NexusCoreTest() {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        gorvik::BindClientAPI();
        gorvik::BindHostCursorExports();
        gorvik::BindVFSAPI();
        Designs = Temp / "designs";
        WriteWholeFile(Designs + "/Board/Board.PrjFpg", kBoardProject);
        WriteWholeFile(Designs + "/Board/Top.SchDoc", "sheet");
        WriteWholeFile(Designs + "/Board/Cpu.SchDoc", "sheet");
        WriteWholeFile(Designs + "/Soft/Soft.PrjEmb", kSoftProject);
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        Workspace = TWorkspaceDouble::Create();
        gorvik::NexusWorkspace = Workspace;
    }
    ~NexusCoreTest() override {
        gorvik::NexusWorkspace = nullptr;
        Workspace = nullptr;
        gorvik::SetClient(nullptr);
        Host.reset();
    }

    std::string BoardPath() const { return Designs + "/Board/Board.PrjFpg"; }
    std::string SoftPath() const { return Designs + "/Soft/Soft.PrjEmb"; }
    host::THostProject& OpenBoard() { return Host->Workspace().OpenProject(BoardPath()); }
    host::THostProject& OpenSoft() { return Host->Workspace().OpenProject(SoftPath()); }

    // The core the factory makes of the text; fails the test when it makes none.
    rtl::ComPtr<gorvik::INexusCore> Core(const std::string& parameters) {
        rtl::ComPtr<gorvik::INexusCore> core;
        gorvik::CreateNexusCore(parameters.c_str(), core);
        EXPECT_TRUE(core) << parameters;
        return core;
    }
    // The parameter text of a core for the board project, with the given parameters after it.
    std::string BoardCore(const std::string& more) const { return "ProjectPath=" + BoardPath() + "|" + more; }

    static std::string Text(const std::function<rtl::HRESULT(std::u16string&)>& get) {
        std::u16string text;
        EXPECT_EQ(get(text), rtl::S_OK);
        return Utf8(text);
    }
    static std::string Saved(gorvik::INexusCore* core) {
        return Text([&](std::u16string& t) { return core->SaveToParameters(t); });
    }
    static int32_t State(gorvik::INexusCore* core) {
        int32_t state = -1;
        EXPECT_EQ(core->GetProgramState(state), rtl::S_OK);
        return state;
    }
    static bool Same(gorvik::INexusCore* a, gorvik::INexusCore* b) {
        rtl::BOOL32 same = 0;
        EXPECT_EQ(a->IsSameAs(b, same), rtl::S_OK);
        return rtl::FromBool32(same);
    }
    // The message the last failing call left.
    static std::string LastError() {
        rtl::TErrorInfo info;
        return rtl::TakeThreadErrorInfo(info) ? info.Description : std::string();
    }
    std::vector<std::string> HostCalls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }

    // Sets a file's modification time to a day count, so dates compare without waiting.
    static void SetDate(const std::string& file, double day) { ASSERT_TRUE(rtl::FileSetDate(file, day)) << file; }

    // ---- Companion stand-ins
    os::HMODULE InstallCompanion(const std::string& built, const std::string& name) {
        std::filesystem::create_symlink(built, InstallFolder + "System/" + name);
        const os::HMODULE module = os::LoadLibrary((InstallFolder + "System/" + name).c_str());
        EXPECT_TRUE(module) << name;
        return module;
    }
    template <class F>
    static F TestExport(os::HMODULE module, const char* name) {
        auto address = reinterpret_cast<F>(os::GetProcAddress(module, name));
        if (!address)
            throw std::runtime_error(std::string("the library does not export ") + name);
        return address;
    }
    // The configurator stand-in, emptied.
    os::HMODULE InstallConfigurator() {
        const os::HMODULE module = InstallCompanion(gorvik::test::TestPath("GORVIK_CONFIGURATOR"), "HarnovelSkettrimValoq.so");
        TestExport<harnovelskettrimvaloq::TReset>(module, "HarnovelSkettrimValoqTest_Reset")();
        return module;
    }
    // The JTAG library stand-in with the bench of the text.
    os::HMODULE InstallJTagLibrary(const std::string& bench) {
        const os::HMODULE module = InstallCompanion(gorvik::test::TestPath("GORVIK_OBLENVASKOR"), "OblenVaskor.so");
        char message[1024] = {};
        EXPECT_EQ(TestExport<oblenvaskor::TLoadBenchText>(module, "OblenVaskorTest_LoadBenchText")(
                      bench.c_str(), message, sizeof message),
                  0)
            << message;
        return module;
    }

    std::string Designs;
    std::unique_ptr<host::THost> Host;
    rtl::ComPtr<TWorkspaceDouble> Workspace;
};

// A small bench: a board with an FPGA, two parts of one pin group, a part sharing the FPGA's
// device id under another version, and a soft processor with memory.
inline constexpr const char* kCoreBench = R"({
  "parts": [
    { "name": "KL3S400", "jtagId": "0x0141436B", "family": "Lumis-3", "pinGroup": "FG320",
      "properties": ["ToolchainName=Tools32"] },
    { "name": "KL3S200", "jtagId": "0x0141336B", "family": "Lumis-3", "pinGroup": "FG320" },
    { "name": "KL3S400-ES", "jtagId": "0x1141436B", "family": "Lumis-3" },
    { "name": "KC2C64", "jtagId": "0x06C5A36B", "family": "Cordin-2" },
    { "name": "VRX4100A", "jtagId": "0x00C01473", "properties": ["SPROC"], "processor": {} }
  ],
  "ports": [
    { "id": "USB0", "hardChain": ["KL3S400"], "softChain": [{ "name": "VRX4100A", "instanceName": "U1" }] }
  ]
})";

} // namespace devicestest
