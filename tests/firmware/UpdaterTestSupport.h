// What the update wizard and update check tests share: board controllers and their board links
// that answer from public fields, a chain to attach them to, and the workspace double of the
// device-model tests holding them on one port.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"
#include "common/FailingDeviceModel.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "RTL/RT_ClientAPI.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "host/Host.h"
#include "os/OsContext.h"

#include <fstream>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

extern "C" uint8_t ClientAPI_GetUseSystemLocaleLanguage();

namespace updtest {

using rtl::BOOL32;
using rtl::ComPtr;
using rtl::HRESULT;

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The board type's controller id ("updatable" 3, "update mode" 4, "no identity" 12).
inline uint32_t BoardControllerId(int32_t type) { return gorvik::kBoardControllerIds[static_cast<size_t>(type)]; }
inline constexpr int32_t kUpdatableType = 3;
inline constexpr int32_t kUpdateModeType = 4;
inline constexpr int32_t kPlainType = 5; // has an identity, takes no update

// A chain that only has to exist.
class TChainDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingJTagChannel> {
public:
    static ComPtr<TChainDouble> Create() { return rtl::MakeCounted<TChainDouble>(); }

protected:
    TChainDouble() = default;
};

// A board controller: JTAG id, user code, identity parameter and caption from its fields; its
// flash programmings are recorded in Programmed.
class TBoardDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingNexusDevice> {
public:
    static ComPtr<TBoardDouble> Create(int32_t type, const std::string& uniqueId, const std::string& classId,
                                       int32_t userCode) {
        ComPtr<TBoardDouble> board(rtl::MakeCounted<TBoardDouble>());
        board->JTagId = BoardControllerId(type);
        board->Configuration = "UniqueId_TR=" + uniqueId + "|ClassId_TR=" + classId;
        board->UserCode = userCode;
        board->Caption = "Board " + uniqueId;
        board->Chain = TChainDouble::Create();
        return board;
    }
    void SetType(int32_t type) { JTagId = BoardControllerId(type); }

    HRESULT GetJTagId(uint32_t& id) override {
        id = JTagId;
        return rtl::S_OK;
    }
    HRESULT GetBoardCaption(std::u16string& caption) override {
        caption = rtl::Utf8ToUtf16(Caption);
        return rtl::S_OK;
    }
    HRESULT GetParameterValue(const std::u16string& name, std::u16string& value) override {
        value = name == u"TreskelConfiguration" ? rtl::Utf8ToUtf16(Configuration) : std::u16string();
        return rtl::S_OK;
    }
    HRESULT GetFirmwareVersion(int32_t& version) override {
        version = UserCode;
        return rtl::S_OK;
    }
    HRESULT GetChain(gorvik::IJTagChannel** chain) override {
        *chain = ComPtr<gorvik::IJTagChannel>(Chain).detach();
        return rtl::S_OK;
    }
    HRESULT SetProgressCallback(gorvik::IPercentCallback* callback) override {
        Calls.push_back(callback ? "SetProgressCallback" : "SetProgressCallback nil");
        return rtl::S_OK;
    }
    HRESULT ProgramTargetFromFile(int32_t flags, const std::u16string& fileName, const std::u16string& target,
                                  BOOL32& succeeded) override {
        Calls.push_back("ProgramTargetFromFile " + std::to_string(flags) + " " + rtl::Utf16ToUtf8(target));
        ProgrammedContent = ReadFileBytes(rtl::Utf16ToUtf8(fileName));
        succeeded = rtl::ToBool32(ProgramSucceeds);
        if (ProgramRaises)
            throw rtl::Exception("the board stopped answering");
        return rtl::S_OK;
    }
    uint32_t JTagId = 0;
    std::string Configuration;
    int32_t UserCode = 0;
    std::string Caption;
    ComPtr<TChainDouble> Chain; // nil: off the chain
    bool ProgramSucceeds = true;
    bool ProgramRaises = false;
    std::string ProgrammedContent;
    std::vector<std::string> Calls;

protected:
    TBoardDouble() = default;
};

// A board link whose device is the board double.
class TBoardLinkDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingDeviceLink> {
public:
    static ComPtr<TBoardLinkDouble> Create(const ComPtr<TBoardDouble>& board) {
        ComPtr<TBoardLinkDouble> link(rtl::MakeCounted<TBoardLinkDouble>());
        link->Board = board;
        return link;
    }
    HRESULT GetDevice(gorvik::INexusDevice** device) override {
        *device = ComPtr<gorvik::INexusDevice>(Board).detach();
        return rtl::S_OK;
    }
    ComPtr<TBoardDouble> Board;

protected:
    TBoardLinkDouble() = default;
};

// The host stand-in in the same process, and a workspace with one live port whose boards the test
// plugs in and out.
class BoardFirmwareTest : public devicestest::DevicesTest {
protected:
    BoardFirmwareTest() : Workspace(devicestest::TWorkspaceDouble::Create()), FWorkspaceInPlace(Workspace) {
        static_cast<void>(&ClientAPI_GetUseSystemLocaleLanguage);
        gorvik::BindClientAPI();
        gorvik::FinalizeWorkspaceAccessUnit();
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        HostApp = std::make_unique<host::THost>(settings);
        gorvik::SetClient(HostApp->Client());
        Port = devicestest::TPortDouble::Create("USB0", gorvik::kPortKindLive);
        Workspace->Ports.emplace_back(Port.get());
    }
    ~BoardFirmwareTest() override {
        Port->ClearDevices();
        gorvik::SetClient(nullptr);
        gorvik::FinalizeWorkspaceAccessUnit();
        HostApp.reset();
    }
    host::THostExportState& HostExports() { return HostApp->Exports(); }

    ComPtr<TBoardDouble> PlugIn(const ComPtr<TBoardDouble>& board) {
        Port->Boards.emplace_back(TBoardLinkDouble::Create(board).get());
        return board;
    }
    void Unplug() { Port->Boards.clear(); }
    void Advance(uint64_t milliseconds) { os::CurrentContext().AdvanceTestClock(milliseconds); }
    // The workspace's calls since the last look.
    std::vector<std::string> TakeWorkspaceCalls() {
        std::vector<std::string> calls;
        calls.swap(Workspace->Calls);
        return calls;
    }

    std::unique_ptr<host::THost> HostApp;
    ComPtr<devicestest::TWorkspaceDouble> Workspace;
    ComPtr<devicestest::TPortDouble> Port;

private:
    devicestest::TScopedWorkspace FWorkspaceInPlace;
};

} // namespace updtest
