// The command set of the Devices workbench: every command of the Devices view (flows, device
// actions, device-list edits, chain diagnostics, firmware) and the state of its menu items, with
// the hidden window that carries out show/hide-instrument requests after the notification that
// asked for them. Failures of the host, the device library and the device model pass to the caller
// as exceptions; the update brackets, change notifications and the reporter's context are undone
// on the way out.
#pragma once

#include "RTL/RT_WindowHelpers.h"
#include "devices/Manage_Interfaces.h"
#include "rtl/Classes.h"
#include "rtl/Interfaces.h"
#include "vcl/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// The message the workspace posts to the command window: WParam's low byte is the instrument
// index, LParam's low byte the request (0 show, 1 hide).
constexpr os::UINT kShowInstrumentMessage = 1025; // WM_USER + 1

// Device names sorted with the three generic names first; letter case ignored, duplicates dropped.
class TDevicesStringList : public rtl::TStringList {
public:
    TDevicesStringList();

    // "GenericDevice", "GenericARM7Device" or "GenericARM920TDevice", letter case ignored.
    static bool IsGenericDevice(std::string_view name);
    int CompareStrings(std::string_view s1, std::string_view s2) const override;
};

// A name list that menus index by 1-based position ("TopicalIndex", "ConfigIndex", "IDIndex").
// Every rebuild starts a new generation; a state query remembers the entries it offered, so that a
// run whose list was rebuilt since the menu was made acts only when the entry at that position is
// still the one the menu showed.
class TCachedNameList {
public:
    explicit TCachedNameList(std::unique_ptr<rtl::TStringList> names);

    rtl::TStringList& Names() { return *FNames; }
    const rtl::TStringList& Names() const { return *FNames; }
    // Empties the list and starts a new generation.
    void BeginRebuild();
    // The entry at the 1-based position for a menu item; false for a value that is no number,
    // below 1 or beyond the list. The list's entries are remembered as shown.
    bool EntryForMenu(std::string_view indexText, std::string& name);
    // The entry at the 1-based position for a run; also false when a menu showed another entry
    // there before the list was rebuilt.
    bool EntryForRun(std::string_view indexText, std::string& name) const;
    uint32_t Generation() const { return FGeneration; }

private:
    bool EntryAt(std::string_view indexText, int32_t& position) const;

    std::unique_ptr<rtl::TStringList> FNames;
    uint32_t FGeneration = 0;
    uint32_t FShownGeneration = 0; // 0: no menu was made from the list
    std::vector<std::string> FShownNames;
};

// The outputs of a state query as the host preset them.
struct TCommandState {
    rtl::BOOL32& Enabled;
    rtl::BOOL32& Flag2; // the check mark
    rtl::BOOL32& Flag3; // whether the item is shown
    char* Caption;
    int32_t CaptionSize;
    uint8_t& Flag5;

    // Copies the caption whole when the buffer holds it, else as much as fits, always terminated.
    void SetCaption(std::string_view text) const;
};

// What the embedded-software debugger receives instead of object addresses: handles it resolves
// here while the debugging session lasts. Reached through the command set of the workspace.
struct INexusDebugHandles : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusDebugHandles");
    using Parent = rtl::IInterface;
    // The object of the handle as the interface asked for; E_INVALIDARG for an unknown or ended
    // handle, E_NOINTERFACE when the object does not answer that interface.
    virtual rtl::HRESULT ResolveDebugHandle(uint32_t handle, const rtl::TGUID& iid, void** object) = 0;
};

// A device action on a link itself rather than on a position in the view's lists, for the
// workspace's automatic opening of instruments. Reached through the command set of the workspace.
struct INexusLinkActions : rtl::IInterface {
    static constexpr rtl::TGUID IID = rtl::TGUID::FromName("INexusLinkActions");
    using Parent = rtl::IInterface;
    // The process action of "Action" with "ActionParameter" on the board, hard or soft link, as the
    // host command "DeviceAction" runs it; nothing for nil or a link whose port is not live.
    virtual void RunDeviceActionOnLink(IDeviceLink* link, const char* parameters) = 0;
};

// The one command executor of the workspace.
class TNexusWorkbenchCommandsExecutor
    : public rtl::Implements<rtl::TInterfacedObject, INexusWorkbenchCommands, INexusDebugHandles,
                             INexusLinkActions> {
public:
    static rtl::ComPtr<INexusWorkbenchCommands> Create();
    ~TNexusWorkbenchCommandsExecutor() override;

    // ---- INexusWorkbenchCommands
    rtl::ComPtr<INexusWorkbenchContext> GetDevicesView() override;
    void SetDevicesView(INexusWorkbenchContext* view) override;
    os::HWND GetWindowHandle() override;
    void ShowDevicesView(const char* parameters) override;
    void GetShowDevicesViewState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                 rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                 uint8_t& flag5) override;
    void RunDeviceListAction(const char* parameters) override;
    void GetDeviceListActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                  rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                  uint8_t& flag5) override;
    void RunDeviceAction(const char* parameters) override;
    void GetDeviceActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                              rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                              uint8_t& flag5) override;
    void RunChainAction(const char* parameters) override;
    void GetChainActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                             rtl::BOOL32& flag3, char* caption, int32_t captionSize, uint8_t& flag5) override;
    void RunHardDeviceFlowAction(const char* parameters) override;
    void GetHardDeviceFlowActionState(const char* parameters, rtl::BOOL32& enabled, rtl::BOOL32& flag2,
                                      rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                                      uint8_t& flag5) override;
    void BrowsePhysicalDevices(const char* parameters) override;
    // A file name that is given must name an existing regular file; otherwise an error is shown
    // and nothing is programmed.
    void ProgramFirmware(const std::string& fileName, INexusPort_Internal* port) override;
    void DownloadToHardDevice(IDeviceLink_Hard* link, bool runWholeFlow, bool downloadOnly) override;
    void RunProcessFlow(IDeviceLink_Hard* link, IProcessFlow* flow, bool whole) override;
    void CompileSoftDeviceProgram(IDeviceLink_Soft* link) override;
    void DownloadSoftDeviceProgram(IDeviceLink_Soft* link) override;
    void InvalidateCachedLists() override;
    void CopyHardDeviceToVirtualPort(IDeviceLink_Hard* link) override;

    // ---- INexusDebugHandles
    rtl::HRESULT ResolveDebugHandle(uint32_t handle, const rtl::TGUID& iid, void** object) override;

    // ---- INexusLinkActions
    void RunDeviceActionOnLink(IDeviceLink* link, const char* parameters) override;

    // ---- Parameter readers
    // Always "Devices.Gorvik".
    static std::string GetDevicesDocumentName(const char* parameters);
    // The "Target" scope index; 1 (All) when absent.
    static int32_t GetTargetScope(const char* parameters);
    // True when "TargetIndex" is present; index is its value, 0 when it is no number.
    static bool GetTargetIndex(const char* parameters, int32_t& index);

    // The link a device command acts on (target 1 soft, 2 hard, 5 board): the current one without
    // "Index", else the one at the 1-based "Index" over the view's ports (over all ports without a
    // view). Nil for an "Index" that is no number, a missing link and any other target.
    rtl::ComPtr<IDeviceLink_Internal> ResolveTargetLink(const char* parameters, int32_t target);

protected:
    TNexusWorkbenchCommandsExecutor();

private:
    enum class TItemKind : uint8_t { Board, Hard, Soft };

    // ---- Shared rules (Manage_Commands.cpp)
    void CommandWindowProc(vcl::TMessage& message, bool& handled);
    rtl::ComPtr<IDeviceLink_Soft> FindSoftDeviceLinkByIndex(int32_t index);
    rtl::ComPtr<INexusPort_Internal> FindVirtualPort();
    static std::unique_ptr<rtl::TStringList> CreateNameList();
    // Every board, hard or soft device of the view, or of the workspace without a view.
    int32_t GetItemCount(TItemKind kind);
    rtl::ComPtr<IDeviceLink> GetItem(TItemKind kind, int32_t index);
    rtl::ComPtr<IDeviceLink> GetCurrentItem(TItemKind kind);

    // ---- Flow actions (Manage_Commands_Flows.cpp)
    void RunHardDeviceFlows(IDeviceLink_Hard* link, bool compile, bool rebuild, bool download);
    void RunAllHardDeviceFlows(bool compile, bool rebuild, bool download);
    bool CanRunHardDevice(IDeviceLink_Hard* link, bool liveOnly);
    bool AnyHardDeviceCanRun(bool liveOnly);
    // Counts the Stops given; a run compares it before each step it starts, since a flow's run
    // entry clears the cancel that a Stop left on a flow not yet running.
    uint32_t FStopsGiven = 0;

    // ---- Device actions: dispatch and boards (Manage_Commands_Devices.cpp)
    void RunDeviceActionOn(IDeviceLink_Internal* link, int32_t target, const char* parameters);
    void PerformBoardAction(IDeviceLink_Board* link, int32_t action, const std::string& parameter);
    void PerformBoardChainAction(int32_t action, const std::string& parameter);
    void PerformHardChainAction(int32_t action, const std::string& parameter);
    void PerformSoftChainAction(int32_t action, const std::string& parameter);
    void ConfigureFpgaProject(INexusDevice* device, const std::string& parameter);
    void RefreshProjectList();
    void GetConfigureFpgaProjectState(const char* parameters, const TCommandState& state);

    // ---- Hard and soft device actions (Manage_Commands_HardSoft.cpp)
    void PerformHardDeviceAction(IDeviceLink_Hard* link, int32_t action, const std::string& parameter);
    void PerformSoftDeviceAction(IDeviceLink_Soft* link, int32_t action, const std::string& parameter);
    static bool ResolveSoftLink(IDeviceLink* link, rtl::ComPtr<INexusCore>& core,
                                rtl::ComPtr<INexusDevice>& device);
    void ResetDevice(IDeviceLink_Hard* link, INexusDevice* device, bool flash);
    template <class TStep> void RunProgrammingFrame(IDeviceLink_Hard* link, TStep step);
    void ChooseAndDownload(IDeviceLink_Hard* link, INexusDevice* device, const std::string& fileName);
    void ChooseAndProgramFlash(IDeviceLink_Hard* link, INexusDevice* device);
    void ConfigureFlash(IDeviceLink_Hard* link, INexusDevice* device);
    void ProgramFlash(IDeviceLink_Hard* link, INexusDevice* device);
    void ConfigureJTagIdMapping(IDeviceLink* link);
    void StartDebug(IDeviceLink* link, bool soft);
    void EndDebug(IDeviceLink* link);
    static rtl::ComPtr<IEmbeddedDebugger> GetEmbeddedDebugger();
    void GetHardDeviceActionState(IDeviceLink_Internal* link, int32_t action, const char* parameters,
                                  const TCommandState& state);
    void GetSoftDeviceBranchState(IDeviceLink_Internal* link, int32_t action, const char* parameters,
                                  const TCommandState& state);
    void GetSoftDeviceActionState(IDeviceLink* link, int32_t action, const char* parameters,
                                  const TCommandState& state);
    void GetStartDebugState(IDeviceLink* link, INexusDevice* device, rtl::BOOL32& enabled);
    void GetEndDebugState(INexusDevice* device, rtl::BOOL32& enabled);
    // Handles of the debugging session of a link; released when its debugging ends.
    uint32_t RegisterDebugHandle(rtl::IInterface* object, IDeviceLink* session);
    void ReleaseDebugHandles(IDeviceLink* session);

    // ---- Device-list actions (Manage_Commands_DeviceList.cpp)
    void EditDeviceList();
    void EditCurrentHardDevice(const char* parameters);
    void RemoveCurrentHardDevice(const char* parameters);
    void AddHardDevice(const char* parameters);
    void SwitchHardDevice(const char* parameters);
    void ChangeCurrentDevice(const char* parameters);
    void SwitchSoftDevice(const char* parameters);
    void ShowVendorToolsPage();
    void ShowVendorDevicesPage();
    void ShowTreskelUpdatesPage();
    void GetAddHardDeviceState(const char* parameters, const TCommandState& state);
    void GetSwitchDevicesState(const char* parameters, const TCommandState& state);
    void GetChangeDeviceState(const char* parameters, const TCommandState& state);
    void GetSwitchSoftDevicesState(const char* parameters, const TCommandState& state);
    void GetCopyToVirtualPortState(const TCommandState& state);
    void GetEditHardDeviceState(const char* parameters, const TCommandState& state);
    // A menu item that puts a device of another name in place of a hard device's: the name comes
    // from one of two lists, at the 1-based position its parameter gives.
    struct TDeviceNameChoice {
        const char* Key;                                          // the parameter with the position
        TCachedNameList TNexusWorkbenchCommandsExecutor::*Names;  // the list it indexes
        void (TNexusWorkbenchCommandsExecutor::*Refresh)();       // builds the list when stale
        // The caption's addition for the name; false when the name gets no item.
        std::function<bool(const std::string& name, std::string& suffix)> Suffix;
    };
    enum class TSuffixBrackets { WhenNotEmpty, Always };
    // Hidden and disabled unless the first choice whose parameter the text holds as a number gives
    // a name other than the link's own that its suffix accepts; then shown, enabled and captioned
    // with the name and the suffix in brackets. Nil link: hidden.
    void GetDeviceNameChoiceState(const char* parameters, IDeviceLink_Hard* link,
                                  std::span<const TDeviceNameChoice> choices, TSuffixBrackets brackets,
                                  const TCommandState& state);
    void RefreshDeviceChoiceLists();
    void RefreshCompatibleDeviceLists();
    std::string GetSoftDeviceSwitchName(const char* parameters);
    // The current hard device of the view when it is on the virtual port; nil otherwise.
    rtl::ComPtr<IDeviceLink_Hard> CurrentVirtualHardDevice();

    // ---- Chain actions and diagnostics (Manage_Commands_Chains.cpp)
    void ShowChainDeviceList(int32_t kind);
    void TestCableConnections();
    void ShowParallelPortDebugger();

    // ---- Fields
    std::unique_ptr<TCustomWndProcObject> CommandWindow;
    INexusWorkbenchContext* DevicesView = nullptr; // not counted
    TCachedNameList TopicalDeviceNames;
    TCachedNameList ConfiguredDeviceNames;
    bool DeviceChoiceListsStale = true;
    TCachedNameList SameIdDeviceNames; // a TDevicesStringList
    TCachedNameList SameIdConfiguredDeviceNames;
    bool CompatibleListsStale = true;
    TCachedNameList FpgaProjectPaths;
    bool ProjectListStale = true;

    struct TDebugHandle {
        uint32_t Handle;
        rtl::ComPtr<rtl::IInterface> Object;
        rtl::ComPtr<rtl::IInterface> Session; // the link whose debugging the handle serves
    };
    std::vector<TDebugHandle> FDebugHandles;
    uint32_t FLastDebugHandle = 0;
};

// The host command "ProgramFirmware" with its parameter text: "PortID" names the port (a port id
// that no shown port has is shown as an error and nothing is programmed), "FileName" the file.
void ProgramFirmwareFromParameters(INexusWorkbenchCommands* commands, const char* parameters);

} // namespace gorvik
