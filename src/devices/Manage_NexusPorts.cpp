// The port object: its lists and their editing, the published face, attaching and the connection
// test. The chain scan is in Manage_NexusPorts_Scan.cpp, the settings section in
// Manage_NexusPorts_State.cpp.
#include "devices/Manage_NexusPorts.h"

#include "RTL/RT_Dialogs.h"
#include "devices/Manage_DeviceLinks.h"
#include "rtl/KeptAnswers.h"
#include "rtl/Scope.h"
#include "rtl/SysUtils.h"

#include <utility>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// Both a workspace and its preferences object must exist; a failing GetPreferences goes through
// CheckResult before the live flag is read. TestConnection uses this as its first gate.
bool WorkspaceIsLive() {
    if (!NexusWorkspace)
        return false;
    rtl::ComPtr<INexusWorkbenchPreferences> preferences;
    rtl::CheckResult(NexusWorkspace->GetPreferences(preferences.put()));
    return preferences && preferences->IsLive();
}

// A link counts as a processor when its device has part information and the property.
bool IsProcessor(IDeviceLink* link, const char16_t* property) {
    rtl::ComPtr<INexusDevice> device;
    rtl::CheckResult(link->GetDevice(device.put()));
    if (!device)
        return false;
    rtl::ComPtr<rtl::IInterface> partInfo;
    rtl::CheckResult(device->GetPartInfo(partInfo.put()));
    if (!partInfo)
        return false;
    rtl::BOOL32 has = rtl::kFalse32;
    rtl::CheckResult(device->HasProperty(property, has));
    return rtl::FromBool32(has);
}

} // namespace

// ---- Creation ------------------------------------------------------------------------------------------

rtl::ComPtr<TNexusPort> TNexusPort::Create(IJtagPort* jtagPort, uint8_t kind) {
    // Attach reads the id and description from the JTAG port. With a nil port and the virtual
    // kind, the id becomes VIRTUALPORT.
    rtl::ComPtr<TNexusPort> port(rtl::MakeCounted<TNexusPort>());
    port->Attach(jtagPort, kind);
    return port;
}

rtl::ComPtr<TNexusPort> TNexusPort::CreateStored(const std::u16string& portId, const std::u16string& description,
                                                 uint8_t kind) {
    rtl::ComPtr<TNexusPort> port(rtl::MakeCounted<TNexusPort>());
    // Attach clears the id and description, so the stored texts are assigned after it. Otherwise
    // Attach would wipe them, or would put VIRTUALPORT in place of an empty stored id.
    port->Attach(nullptr, kind);
    port->PortId = portId;
    port->Description = description;
    return port;
}

rtl::ComPtr<INexusPort> CreateNexusPort(IJtagPort* jtagPort, uint8_t kind) {
    return TNexusPort::Create(jtagPort, kind);
}

rtl::ComPtr<INexusPort> CreateStoredNexusPort(const std::u16string& portId, const std::u16string& description,
                                             uint8_t kind) {
    return TNexusPort::CreateStored(portId, description, kind);
}

TNexusPort::~TNexusPort() {
    // Links that someone else still holds must not reach this port afterwards.
    for (TChannel channel : {eChannel_Board, eChannel_Hard, eChannel_Soft})
        for (const auto& link : Lists[channel])
            DropLink(channel, link.get());
    JtagPort = nullptr;
}

void TNexusPort::Attach(IJtagPort* port, uint8_t kind) {
    JtagPort = port;
    PortKind = kind;
    // A stored or virtual port starts as matched. A live port starts unmatched until a scan's
    // UpdateSoftChainMatched decides it.
    SoftChainMatched = kind != kPortKindLive;
    // Cleared first, so re-attaching to a nil port keeps no id or description from the previous
    // port.
    PortId.clear();
    Description.clear();
    if (port) {
        rtl::CheckResult(port->GetPortId(PortId));
        rtl::CheckResult(port->GetDescription(Description));
    } else if (kind == kPortKindVirtual) {
        PortId = u"VIRTUALPORT";
    }
}

// ---- Lists -----------------------------------------------------------------------------------------------

void TNexusPort::DropLink(TChannel channel, IDeviceLink* link) {
    // Every leaving link forgets this port. A hard link also has to be forgotten by the soft links
    // still in the soft list, which may point to it as their holder.
    DetachDeviceLinkFromPort(link);
    if (channel != eChannel_Hard)
        return;
    // Soft links that stay until their own list is rebuilt must not reach a hard link that went.
    rtl::ComPtr<IDeviceLink_Hard> hard;
    // A link in the hard list that is not an IDeviceLink_Hard gives the soft links nothing to
    // forget.
    if (!rtl::Supports<IDeviceLink_Hard>(link, hard))
        return;
    for (const auto& soft : Lists[eChannel_Soft])
        ForgetHardDeviceLink(soft.get(), hard.get());
}

void TNexusPort::ReplaceList(TChannel channel, TDeviceLinkList links, std::vector<std::string>* chainNames) {
    const rtl::TKeptAnswersChange linksChange;
    TDeviceLinkList& list = Lists[channel];
    // The new links may be the old ones again (an edit that re-adds); those keep their port.
    auto stays = [&](IDeviceLink* old) {
        for (const auto& link : links)
            if (link.get() == old)
                return true;
        return false;
    };
    TDeviceLinkList leaving;
    while (!list.empty()) {
        rtl::ComPtr<IDeviceLink> old = std::move(list.back());
        list.pop_back();
        if (!stays(old.get()))
            leaving.push_back(std::move(old));
    }
    // The leaving links are dropped only after the new list is in place. Replacing the hard list
    // before the soft list, as ScanAndMatch does, lets the soft links still listed forget every
    // hard link that went.
    list = std::move(links);
    // Only a scan passes chain names. ClearDevices and the edits pass nil, so ChainChanged then
    // compares the chain with the links' own device names.
    ChainReported[channel] = chainNames != nullptr;
    ReportedNames[channel].clear();
    if (chainNames)
        ReportedNames[channel] = std::move(*chainNames);
    for (const auto& old : leaving)
        DropLink(channel, old.get());
}

int32_t TNexusPort::Append(TChannel channel, IDeviceLink* link) {
    const rtl::TKeptAnswersChange linksChange;
    Lists[channel].emplace_back(link);
    ChainReported[channel] = false;
    // The index of the new entry: appending to a list of 2 returns 2.
    return static_cast<int32_t>(Lists[channel].size()) - 1;
}

void TNexusPort::Delete(TChannel channel, int32_t index) {
    TDeviceLinkList& list = Lists[channel];
    // Unlike GiveItem, this check is not wrapped in SafeCall, so the exception reaches the caller.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
    const rtl::TKeptAnswersChange linksChange;
    rtl::ComPtr<IDeviceLink> old = std::move(list[static_cast<size_t>(index)]);
    list.erase(list.begin() + index);
    ChainReported[channel] = false;
    // Append does not reject duplicates, so the same link may still sit at another index. It keeps
    // its port until its last copy leaves.
    bool stillHeld = false;
    for (const auto& link : list)
        stillHeld = stillHeld || link.get() == old.get();
    if (!stillHeld)
        DropLink(channel, old.get());
}

void TNexusPort::ClearDevices() {
    // Each list is replaced by an empty one, so every link is dropped through ReplaceList and
    // every chain report is cleared.
    for (TChannel channel : {eChannel_Board, eChannel_Hard, eChannel_Soft})
        ReplaceList(channel, {});
}

int32_t TNexusPort::AddBoard(IDeviceLink* link) { return Append(eChannel_Board, link); }
int32_t TNexusPort::AddHardDevice(IDeviceLink* link) { return Append(eChannel_Hard, link); }
int32_t TNexusPort::AddSoftDevice(IDeviceLink* link) { return Append(eChannel_Soft, link); }
void TNexusPort::DeleteBoard(int32_t index) { Delete(eChannel_Board, index); }
void TNexusPort::DeleteHardDevice(int32_t index) { Delete(eChannel_Hard, index); }
void TNexusPort::DeleteSoftDevice(int32_t index) { Delete(eChannel_Soft, index); }

// Hard links need the PROC property and soft links SPROC. Both also need part information on their
// device.
TDeviceLinkList TNexusPort::GetProcessors() {
    TDeviceLinkList processors;
    for (const auto& link : Lists[eChannel_Hard])
        if (IsProcessor(link.get(), u"PROC"))
            processors.push_back(link);
    for (const auto& link : Lists[eChannel_Soft])
        if (IsProcessor(link.get(), u"SPROC"))
            processors.push_back(link);
    return processors;
}

// ---- INexusPort ------------------------------------------------------------------------------------------

rtl::HRESULT TNexusPort::GetJtagPort(IJtagPort** port) {
    *port = nullptr;
    // The output was set to nil before, so a failure inside the call still leaves nil.
    return rtl::SafeCall([&] { *port = rtl::ComPtr<IJtagPort>(JtagPort).detach(); });
}

rtl::HRESULT TNexusPort::GetPortId(std::u16string& id) {
    id.clear();
    return rtl::SafeCall([&] { id = PortId; });
}

rtl::HRESULT TNexusPort::GetDescription(std::u16string& description) {
    description.clear();
    return rtl::SafeCall([&] { description = Description; });
}

rtl::HRESULT TNexusPort::GetBoardCount(int32_t& count) {
    // A size cannot throw, so the counts need no SafeCall.
    count = static_cast<int32_t>(Lists[eChannel_Board].size());
    return rtl::S_OK;
}

rtl::HRESULT TNexusPort::GetHardDeviceCount(int32_t& count) {
    count = static_cast<int32_t>(Lists[eChannel_Hard].size());
    return rtl::S_OK;
}

rtl::HRESULT TNexusPort::GetSoftDeviceCount(int32_t& count) {
    count = static_cast<int32_t>(Lists[eChannel_Soft].size());
    return rtl::S_OK;
}

rtl::HRESULT TNexusPort::GetSoftProcessorCount(int32_t& count) {
    count = 0;
    // The processor list is rebuilt on every call, and again for each GetSoftProcessor. Counting
    // and then walking n processors queries every device n+1 times.
    return rtl::SafeCall([&] { count = static_cast<int32_t>(GetProcessors().size()); });
}

rtl::HRESULT TNexusPort::GiveItem(TChannel channel, int32_t index, IDeviceLink** link) {
    *link = nullptr;
    return rtl::SafeCall([&] {
        const TDeviceLinkList& list = Lists[channel];
        if (index < 0 || static_cast<size_t>(index) >= list.size())
            throw rtl::Exception("List index out of bounds (" + std::to_string(index) + ")");
        *link = rtl::ComPtr<IDeviceLink>(list[static_cast<size_t>(index)]).detach();
    });
}

rtl::HRESULT TNexusPort::GetBoard(int32_t index, IDeviceLink** link) { return GiveItem(eChannel_Board, index, link); }
rtl::HRESULT TNexusPort::GetHardDevice(int32_t index, IDeviceLink** link) {
    return GiveItem(eChannel_Hard, index, link);
}
rtl::HRESULT TNexusPort::GetSoftDevice(int32_t index, IDeviceLink** link) {
    return GiveItem(eChannel_Soft, index, link);
}

rtl::HRESULT TNexusPort::GetSoftProcessor(int32_t index, IDeviceLink** link) {
    *link = nullptr;
    return rtl::SafeCall([&] {
        TDeviceLinkList processors = GetProcessors();
        // An index out of range returns success with a nil link, unlike GiveItem, which throws
        // inside SafeCall and so reports a failure status.
        if (index >= 0 && static_cast<size_t>(index) < processors.size())
            *link = processors[static_cast<size_t>(index)].detach();
    });
}

// ---- Connection test -----------------------------------------------------------------------------------

bool TNexusPort::TestConnection(bool showMessages) {
    // Only a live port with a JTAG port in a live workspace is tested. Everything else reports not
    // answering without touching the hardware.
    if (!WorkspaceIsLive() || PortKind != kPortKindLive || !JtagPort)
        return false;
    const rtl::ComPtr<INexusWorkspace_Internal> workspace = NexusWorkspace;
    workspace->BeginUpdate();
    // EndUpdate runs on every way out, including a throwing CheckResult, so the update count stays
    // balanced.
    rtl::TScopeExit ended([&] { workspace->EndUpdate(); });
    rtl::BOOL32 connected = rtl::kFalse32;
    rtl::CheckResult(JtagPort->IsConnected(connected));
    const bool answers = rtl::FromBool32(connected);
    // IsAnswering and the scan steps pass false, so polls show nothing.
    if (showMessages) {
        if (!answers) {
            ShowErrorMessage("JTAG Port Not Found.");
        } else {
            std::u16string status;
            rtl::CheckResult(JtagPort->GetStatusText(status));
            // An answering port with an empty status text shows no message.
            if (!status.empty())
                ShowInformationMessage(Utf16ToUtf8(status));
        }
    }
    return answers;
}

} // namespace gorvik
