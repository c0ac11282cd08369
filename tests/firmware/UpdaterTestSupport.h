// What the update wizard and update check tests share: board controllers and their board links
// that answer from public fields, a chain to attach them to, and the workspace double of the
// device-model tests holding them on one port.
#pragma once

#include "common/DeviceDoubles.h"
#include "common/DeviceTestSupport.h"

#include "RTL/RT_WorkspaceAccess.h"
#include "contracts/RTL/RT_ClientAPI.h"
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

#define FW_NOT_USED                                                                                          \
    { return rtl::E_NOTIMPL; }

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
class TChainDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJTagChannel> {
public:
    static ComPtr<TChainDouble> Create() { return ComPtr<TChainDouble>(new TChainDouble()); }
    HRESULT Rescan() override FW_NOT_USED
    HRESULT GetDeviceCount(int32_t&) override FW_NOT_USED
    HRESULT GetDevice(int32_t, gorvik::IJTagDevice**) override FW_NOT_USED
    HRESULT GetJtagPort(gorvik::IJtagPort**) override FW_NOT_USED

private:
    TChainDouble() = default;
};

// A board controller: JTAG id, user code, identity parameter and caption from its fields; its
// flash programmings are recorded in Programmed.
class TBoardDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusDevice> {
public:
    static ComPtr<TBoardDouble> Create(int32_t type, const std::string& uniqueId, const std::string& classId,
                                       int32_t userCode) {
        ComPtr<TBoardDouble> board(new TBoardDouble());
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
    HRESULT GetVendor(std::u16string&) override FW_NOT_USED
    HRESULT GetDeviceFamily(std::u16string&) override FW_NOT_USED
    HRESULT GetPackage(std::u16string&) override FW_NOT_USED
    HRESULT GetSpeedGrade(std::u16string&) override FW_NOT_USED
    HRESULT GetTemperatureGrade(std::u16string&) override FW_NOT_USED
    HRESULT GetName(std::u16string&) override FW_NOT_USED
    HRESULT GetDisplayName(std::u16string&) override FW_NOT_USED
    HRESULT GetInstanceName(std::u16string&) override FW_NOT_USED
    HRESULT HasProperty(const std::u16string&, rtl::BOOL32&) override FW_NOT_USED
    HRESULT GetPartInfo(rtl::IInterface**) override FW_NOT_USED
    HRESULT GetImage(os::HBITMAP&) override FW_NOT_USED
    HRESULT GetStatusText(std::u16string&) override FW_NOT_USED
    HRESULT IsChanged(rtl::BOOL32&) override FW_NOT_USED
    HRESULT SetChain(gorvik::IJTagChannel*) override FW_NOT_USED
    HRESULT SetChainPosition(int32_t) override FW_NOT_USED
    HRESULT SetJtagPort(gorvik::IJtagPort*) override FW_NOT_USED
    HRESULT GetProgrammingState(int32_t&) override FW_NOT_USED
    HRESULT GetProgrammingFileExtensions(std::u16string&) override FW_NOT_USED
    HRESULT ResetJTag(rtl::BOOL32&) override FW_NOT_USED
    HRESULT ProgramFromFile(const std::u16string&, int32_t&) override FW_NOT_USED
    HRESULT ResetFlash(rtl::BOOL32&) override FW_NOT_USED
    HRESULT ProgramFlashFromFile(const std::u16string&, int32_t&) override FW_NOT_USED
    HRESULT ConfigureFlash() override FW_NOT_USED
    HRESULT ConfigureFpgaProject(gorvik::IProject*, rtl::BOOL32&) override FW_NOT_USED
    HRESULT IsProcessorRunning(rtl::BOOL32&) override FW_NOT_USED
    HRESULT IsProcessorPaused(rtl::BOOL32&) override FW_NOT_USED
    HRESULT IsProcessorInReset(rtl::BOOL32&) override FW_NOT_USED
    HRESULT PauseProcessor() override FW_NOT_USED
    HRESULT ContinueProcessor() override FW_NOT_USED
    HRESULT ResetProcessor() override FW_NOT_USED
    HRESULT SingleStepProcessor() override FW_NOT_USED
    HRESULT GetMemoryAccess(gorvik::IMemoryAccess**) override FW_NOT_USED
    HRESULT IsVendorToolInstalled(rtl::BOOL32&) override FW_NOT_USED
    HRESULT IsVendorToolVersionSupported(rtl::BOOL32&) override FW_NOT_USED
    HRESULT GetVendorToolText(std::u16string&) override FW_NOT_USED
    HRESULT GetCoreFileSuffix(std::u16string&) override FW_NOT_USED
    HRESULT GetBuildFlow(gorvik::IProcessFlow**) override FW_NOT_USED
    HRESULT GetDownloadFlow(gorvik::IProcessFlow**) override FW_NOT_USED
    HRESULT HasInstrumentView(rtl::BOOL32&) override FW_NOT_USED
    HRESULT GetInstrumentView(gorvik::IInstrumentView**) override FW_NOT_USED
    HRESULT CloseInstrumentView() override FW_NOT_USED
    HRESULT ShowDeviceWindow() override FW_NOT_USED
    HRESULT ShowAboutDialog() override FW_NOT_USED
    HRESULT ShowConfiguration() override FW_NOT_USED
    HRESULT ShowCurrentSense() override FW_NOT_USED
    HRESULT RunCustomAction(int32_t) override FW_NOT_USED
    HRESULT GetCustomActionState(int32_t, rtl::BOOL32&, rtl::BOOL32&, rtl::BOOL32&, char*, int32_t, uint8_t&) override FW_NOT_USED
    uint32_t JTagId = 0;
    std::string Configuration;
    int32_t UserCode = 0;
    std::string Caption;
    ComPtr<TChainDouble> Chain; // nil: off the chain
    bool ProgramSucceeds = true;
    bool ProgramRaises = false;
    std::string ProgrammedContent;
    std::vector<std::string> Calls;

private:
    TBoardDouble() = default;
};

// A board link whose device is the board double.
class TBoardLinkDouble : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDeviceLink> {
public:
    static ComPtr<TBoardLinkDouble> Create(const ComPtr<TBoardDouble>& board) {
        ComPtr<TBoardLinkDouble> link(new TBoardLinkDouble());
        link->Board = board;
        return link;
    }
    HRESULT GetDevice(gorvik::INexusDevice** device) override {
        *device = ComPtr<gorvik::INexusDevice>(Board).detach();
        return rtl::S_OK;
    }
    HRESULT GetProcessFlow(gorvik::IProcessFlow**) override FW_NOT_USED
    HRESULT GetDownloadFlow(gorvik::IProcessFlow**) override FW_NOT_USED
    HRESULT IsRunning(BOOL32&) override FW_NOT_USED
    HRESULT GetCore(gorvik::INexusCore**) override FW_NOT_USED
    HRESULT GetProject(gorvik::IProject**) override FW_NOT_USED
    HRESULT GetConfigurationName(std::u16string&) override FW_NOT_USED
    HRESULT GetChainDevice(gorvik::IJTagDevice**) override FW_NOT_USED
    HRESULT GetDeviceName(std::u16string&) override FW_NOT_USED
    HRESULT GetCaption(std::u16string&) override FW_NOT_USED
    HRESULT GetIndex(int32_t&) override FW_NOT_USED
    HRESULT GetChainIndex(int32_t&) override FW_NOT_USED
    HRESULT GetDisplayText(std::u16string&) override FW_NOT_USED
    HRESULT SetDeviceName(const std::u16string&) override FW_NOT_USED
    HRESULT GetFPGAProject(gorvik::IFPGAProject**) override FW_NOT_USED
    ComPtr<TBoardDouble> Board;

private:
    TBoardLinkDouble() = default;
};

// The host stand-in in the same process, and a workspace with one live port whose boards the test
// plugs in and out.
class BoardFirmwareTest : public s2test::S2Test {
protected:
    BoardFirmwareTest() : Workspace(s2test::TWorkspaceDouble::Create()), FWorkspaceInPlace(Workspace) {
        static_cast<void>(&ClientAPI_GetUseSystemLocaleLanguage);
        gorvik::BindClientAPI();
        gorvik::FinalizeWorkspaceAccessUnit();
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        HostApp = std::make_unique<host::THost>(settings);
        gorvik::SetClient(HostApp->Client());
        Port = s2test::TPortDouble::Create("USB0", gorvik::kPortKindLive);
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
    ComPtr<s2test::TWorkspaceDouble> Workspace;
    ComPtr<s2test::TPortDouble> Port;

private:
    s2test::TScopedWorkspace FWorkspaceInPlace;
};

} // namespace updtest
