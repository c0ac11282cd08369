// The port model: one JTAG port of the PC, a port remembered from the settings, or the virtual
// port, with its three device-link lists (boards, hard devices, soft devices) in chain order. The
// chain scan reads the port's chains, decides whether they differ from the lists and rebuilds a
// list as a whole, handing every device object and project binding over to the new links; the
// port's section of the workspace settings saves and restores the lists.
//
// INexusPort operations return status codes and never let an exception out; INexusPort_Internal
// operations let errors pass. A port that is not live, a workspace that is not live or a port that
// does not answer leaves the lists as they are and reports nothing rebuilt.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "devices/RTL/Rt_NexusWorkspace.h"
#include "rtl/Interfaces.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gorvik {

using TDeviceLinkList = std::vector<rtl::ComPtr<IDeviceLink>>;

class TNexusPort : public rtl::Implements<rtl::TInterfacedObject, INexusPort_Internal> {
public:
    // Attaches the JTAG port (nil for none) with the kind, then makes the empty lists.
    static rtl::ComPtr<TNexusPort> Create(IJtagPort* jtagPort, uint8_t kind);
    // A port without JTAG port whose id and description are the given texts (an empty id stays
    // empty, also for the virtual kind).
    static rtl::ComPtr<TNexusPort> CreateStored(const std::u16string& portId, const std::u16string& description,
                                                uint8_t kind);
    // Releases every link after cutting its back references; the JTAG port is forgotten, not released.
    ~TNexusPort() override;

    TNexusPort(const TNexusPort&) = delete;
    TNexusPort& operator=(const TNexusPort&) = delete;

    // ---- INexusPort
    rtl::HRESULT GetJtagPort(IJtagPort** port) override;
    rtl::HRESULT GetPortId(std::u16string& id) override;
    rtl::HRESULT GetDescription(std::u16string& description) override;
    rtl::HRESULT GetBoardCount(int32_t& count) override;
    rtl::HRESULT GetHardDeviceCount(int32_t& count) override;
    rtl::HRESULT GetSoftDeviceCount(int32_t& count) override;
    rtl::HRESULT GetSoftProcessorCount(int32_t& count) override;
    rtl::HRESULT GetBoard(int32_t index, IDeviceLink** link) override;
    rtl::HRESULT GetHardDevice(int32_t index, IDeviceLink** link) override;
    rtl::HRESULT GetSoftDevice(int32_t index, IDeviceLink** link) override;
    rtl::HRESULT GetSoftProcessor(int32_t index, IDeviceLink** link) override;

    // ---- INexusPort_Internal
    uint8_t GetPortKind() override { return PortKind; }
    void Attach(IJtagPort* port, uint8_t kind) override;
    void SaveState(IOptionsWriter* writer, const std::string& section) override;
    TChannelSet LoadState(IOptionsReader* reader, const std::string& section) override;
    bool TestConnection(bool showMessages) override;
    TChannelSet Scan(TChannelSet channels, uint8_t options, INexusPort* sourcePort, int32_t offset) override;
    TChannelSet ScanAndMatch(TChannelSet channels, bool rescan, bool force, INexusPort* sourcePort,
                             int32_t offset) override;
    void ClearDevices() override;
    int32_t AddBoard(IDeviceLink* link) override;
    int32_t AddHardDevice(IDeviceLink* link) override;
    int32_t AddSoftDevice(IDeviceLink* link) override;
    void DeleteBoard(int32_t index) override;
    void DeleteHardDevice(int32_t index) override;
    void DeleteSoftDevice(int32_t index) override;
    bool SoftChainMatchesProject() override { return SoftChainMatched; }

    // ---- Plain calls
    // The list of that channel.
    const TDeviceLinkList& GetList(TChannel channel) const { return Lists[channel]; }
    // Processors among the hard links, then among the soft links, in list order.
    TDeviceLinkList GetProcessors();
    // Whether the port answers now; no messages, nothing changed.
    bool IsAnswering() { return TestConnection(false); }

    // ---- Fields
    IJtagPort* JtagPort = nullptr; // not counted: the device library owns its port objects
    uint8_t PortKind = kPortKindStored;
    std::u16string PortId;
    std::u16string Description;
    // Boards, HardDevices and SoftDevices, indexed by TChannel.
    std::array<TDeviceLinkList, 3> Lists;
    // The names the whole chain reported when a scan last rebuilt the list; valid only while
    // ChainReported holds (the settings and the edits clear it). An unchanged chain is recognised
    // by these names, since a link may carry another name than its chain device (a pin-compatible
    // binding, a processor renamed after its core) and a board list leaves out what is no board.
    std::array<std::vector<std::string>, 3> ReportedNames;
    std::array<bool, 3> ChainReported{};
    bool SoftChainMatched = true;
    bool Scanning = false; // guards Scan against being entered again

    // The begin-update and end-update notices of this port's scans, made once: a notice only
    // carries its code, and a poll of unchanged chains should not allocate.
    rtl::ComPtr<INexusNotification> BeginUpdateNotice;
    rtl::ComPtr<INexusNotification> EndUpdateNotice;
    // Lent to the status refresh for its copy of a list, so that each poll reuses its storage;
    // empty while lent.
    TDeviceLinkList StatusSnapshot;
    // The chain's names as the check for an unchanged chain reads them, kept for the same reason.
    std::u16string NameBuffer;

protected:
    TNexusPort() = default;

private:
    // One step of the chain scan. A step that reads the hardware does nothing and reports false
    // unless the port is live and answers.
    bool DetectHardware(bool force);
    bool ScanBoards(bool rescan, bool force);
    bool MatchHardDevices(bool rescan, bool force, INexusPort* sourcePort, int32_t offset);
    bool ScanSoftDevices(bool rescan, bool force);
    bool ScanLiveSoftDevices(bool rescan, bool force);
    bool RebuildVirtualSoftDevices(bool force);
    TChannelSet RefreshLinkStatus(TChannelSet channels);
    // The soft chain holds exactly the processors of the linked projects.
    void UpdateSoftChainMatched();

    // The chain of that channel, read again first with rescan; nil when the port has none.
    rtl::ComPtr<IJTagChannel> ReadChain(TChannel channel, bool rescan);
    // Whether the chain differs from the list (count, or a name at some position).
    bool ChainChanged(TChannel channel, IJTagChannel* chain);
    // The hard links that a changed hard chain takes its projects from; madeFromLastState tells
    // that they were made for this match from the last-state record.
    TDeviceLinkList GetCandidates(INexusPort* sourcePort, int32_t offset, bool& madeFromLastState);

    // Empties the channel's list from the last entry to the first, then takes the new links with
    // the names the chain reported (nil for a list that does not come from the chain). Links that
    // leave forget this port, and soft links forget a hard link that leaves.
    void ReplaceList(TChannel channel, TDeviceLinkList links, std::vector<std::string>* chainNames = nullptr);
    // Cuts the back references of a link that leaves the port.
    void DropLink(TChannel channel, IDeviceLink* link);
    int32_t Append(TChannel channel, IDeviceLink* link);
    void Delete(TChannel channel, int32_t index);
    rtl::HRESULT GiveItem(TChannel channel, int32_t index, IDeviceLink** link);

    // The three steps of LoadState.
    void LoadBoards(IOptionsReader* reader, const std::u16string& section);
    void LoadHardDevices(IOptionsReader* reader, const std::u16string& section);
    void LoadSoftDevices(IOptionsReader* reader, const std::u16string& section);
};

// The creation functions give the new port as INexusPort.
rtl::ComPtr<INexusPort> CreateNexusPort(IJtagPort* jtagPort, uint8_t kind);
rtl::ComPtr<INexusPort> CreateStoredNexusPort(const std::u16string& portId, const std::u16string& description,
                                             uint8_t kind);

// The processor cores of the projects linked to the hard links, in order, with the hard link that
// holds each; a hard link without project adds nothing.
struct TLinkedProcessors {
    std::vector<rtl::ComPtr<INexusCore>> Cores;
    std::vector<rtl::ComPtr<IDeviceLink_Hard>> Holders;
    // The first holder, else the first hard link, else nil.
    rtl::ComPtr<IDeviceLink_Hard> DefaultHolder;
};
TLinkedProcessors CollectLinkedProcessors(const TDeviceLinkList& hardLinks);

// The workspace's project link of the project open at that path; nil when the path is empty, the
// project is not open or the workspace has no link for it.
rtl::ComPtr<IProjectLink> FindOpenProjectLink(const std::string& projectPath);

} // namespace gorvik
