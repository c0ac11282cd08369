/*
 * Implements the port objects a host walks through. A TJtagPort owns one TJTagChannel per chain
 * kind, and each channel keeps TJTagDevice objects for the hardware its last read found. Every
 * interface method clears its out-parameter and runs inside the bench's Call, with a context
 * naming the port and, for devices, the device's current name. A channel reads its chain when its
 * port is created and again on Rescan. DeviceAt and PlaceAt look at the live hardware, so work on
 * a device follows the chain as it is now. A retired, unplugged or unpowered port reads as an
 * empty chain.
 */
#include "JtagPorts.h"

#include "NexusDevices.h"

#include "rtl/SysUtils.h"

namespace oblenvaskor {

// ---- Chain devices -----------------------------------------------------------------------------

rtl::ComPtr<TJTagDevice> TJTagDevice::Create(TJTagChannel& channel, std::shared_ptr<THardwareDevice> hardware,
                                             int32_t position) {
    return rtl::MakeCounted<TJTagDevice>(channel, std::move(hardware), position);
}

TJTagDevice::TJTagDevice(TJTagChannel& channel, std::shared_ptr<THardwareDevice> hardware, int32_t position)
    : FChannel(channel), FHardware(std::move(hardware)), FPosition(position), FName(FHardware->Name) {}

// The device part of the context is the current name, which SetDeviceName may have changed since
// the device was read.
TCallContext TJTagDevice::Context() const { return {FChannel.Port().Hardware().Id, FName}; }

rtl::HRESULT TJTagDevice::GetName(std::u16string& name) {
    name.clear();
    return FChannel.Port().Bench().Call("IJTagDevice.GetName", Context(), [&] { AssignWide(name, FName); });
}

rtl::HRESULT TJTagDevice::SetDeviceName(const std::u16string& name, rtl::BOOL32& accepted) {
    accepted = rtl::kFalse32;
    TBench& bench = FChannel.Port().Bench();
    return bench.Call("IJTagDevice.SetDeviceName", Context(), [&] {
        // The device carries a name of its own part, or the name given to its id at this position.
        const std::string text = rtl::Utf16ToUtf8(name);
        // A name passes in three ways: it equals the current name ignoring case; it names a
        // non-generic part whose JTAG id matches this hardware by SameJTagDevice; or it is the
        // name the bench gives this id at this position.
        const TPart* part = bench.Description().FindPart(text);
        const bool same = rtl::SameText(text, FName);
        const bool ofItsPart = part && !part->Generic && SameJTagDevice(part->JTagId, FHardware->JTagId);
        // An empty text is kept out of the generic-name test, so it can pass only by matching the
        // current name.
        const bool assigned = !text.empty() && rtl::SameText(bench.GenericName(FHardware->JTagId, FPosition), text);
        // A refused name is not an error: the call succeeds, the name stays, and accepted stays
        // false.
        if (!same && !ofItsPart && !assigned)
            return;
        FName = text;
        accepted = rtl::kTrue32;
    });
}

rtl::HRESULT TJTagDevice::GetDescription(gorvik::IJTagDeviceDescription** description) {
    *description = nullptr;
    return FChannel.Port().Bench().Call("IJTagDevice.GetDescription", Context(), [&] {
        // Hardware without description text answers with a null description and success.
        if (!FHardware->Description.empty())
            *description = TJTagDeviceDescription::Create(FHardware->Description).detach();
    });
}

rtl::HRESULT TJTagDevice::GetJTagId(uint32_t& id) {
    // The id stays 0 when the bench's Call fails before the body sets it.
    id = 0;
    return FChannel.Port().Bench().Call("IJTagDevice.GetJTagId", Context(), [&] { id = FHardware->JTagId; });
}

rtl::HRESULT TJTagDevice::GetChainPosition(int32_t& position) {
    // The position stays -1 when the call fails, which no real chain position can be.
    position = -1;
    return FChannel.Port().Bench().Call("IJTagDevice.GetChainPosition", Context(), [&] { position = FPosition; });
}

// ---- Chains ------------------------------------------------------------------------------------

rtl::ComPtr<TJTagChannel> TJTagChannel::Create(TJtagPort& port, TChainKind kind) {
    rtl::ComPtr<TJTagChannel> channel(rtl::MakeCounted<TJTagChannel>(port, kind));
    // The chain is read at once, so a freshly created port already lists the devices present.
    channel->Read();
    return channel;
}

void TJTagChannel::Read() {
    // The list is updated in place: reading a chain that did not change allocates nothing.
    const auto& hardware = FPort.Hardware().Chains[static_cast<int>(FKind)];
    // A port that does not answer counts as zero devices, which trims the list to empty and drops
    // every old device object.
    const size_t count = FPort.Answers() ? hardware.size() : 0;
    if (FDevices.size() > count)
        FDevices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // A slot keeps its object while it wraps the same hardware pointer, so a host holding a
        // device keeps that object across rescans. Example: the chain goes from A,B,C to A,D. Slot
        // 0 keeps A, slot 1 gets a new object for D, and slot 2 was cut by the resize above.
        if (i < FDevices.size() && FDevices[i]->Hardware() == hardware[i])
            continue;
        // The new object records its index as its chain position.
        rtl::ComPtr<TJTagDevice> device = TJTagDevice::Create(*this, hardware[i], static_cast<int32_t>(i));
        if (i < FDevices.size())
            FDevices[i] = std::move(device);
        else
            FDevices.push_back(std::move(device));
    }
}

TPlace TJTagChannel::PlaceAt(int32_t position) const {
    // PlaceAt reuses DeviceAt's checks, so an out-of-range position or a port that does not answer
    // gives an empty place.
    if (!DeviceAt(position))
        return {};
    // Unlike DeviceAt, the place carries the chain's shared pointer, so it holds on to the
    // hardware it names.
    return {&FPort.Hardware(), FKind, position,
            FPort.Hardware().Chains[static_cast<int>(FKind)][static_cast<size_t>(position)]};
}

const THardwareDevice* TJTagChannel::DeviceAt(int32_t position) const {
    // Work on a device reaches what is on the chain now, whatever the last read found.
    const auto& hardware = FPort.Hardware().Chains[static_cast<int>(FKind)];
    // Bounds are checked against the live chain, not FDevices, so a device the last read listed
    // may already be gone here.
    if (!FPort.Answers() || position < 0 || position >= static_cast<int32_t>(hardware.size()))
        return nullptr;
    return hardware[static_cast<size_t>(position)].get();
}

rtl::HRESULT TJTagChannel::Rescan() {
    return FPort.Bench().Call("IJTagChannel.Rescan", FPort.Context(), [&] {
        // Rescans of a retired port are not counted, but the chain is still read, which leaves it
        // empty because a retired port does not answer.
        if (!FPort.Retired())
            FPort.Bench().CountRescan(FPort.Hardware(), FKind);
        Read();
    });
}

rtl::HRESULT TJTagChannel::GetDeviceCount(int32_t& count) {
    count = 0;
    // The count is of the last read, not the live chain; it changes only after Rescan.
    return FPort.Bench().Call("IJTagChannel.GetDeviceCount", FPort.Context(),
                              [&] { count = static_cast<int32_t>(FDevices.size()); });
}

rtl::HRESULT TJTagChannel::GetDevice(int32_t index, gorvik::IJTagDevice** device) {
    *device = nullptr;
    return FPort.Bench().Call("IJTagChannel.GetDevice", FPort.Context(), [&] {
        // The index is checked against the last read list; anything outside it fails with an
        // EListError.
        if (index < 0 || index >= static_cast<int32_t>(FDevices.size()))
            throw rtl::EListError("List index out of bounds (" + std::to_string(index) + ")");
        *device = rtl::ComPtr<gorvik::IJTagDevice>(FDevices[static_cast<size_t>(index)]).detach();
    });
}

rtl::HRESULT TJTagChannel::GetJtagPort(gorvik::IJtagPort** port) {
    *port = nullptr;
    return FPort.Bench().Call("IJTagChannel.GetJtagPort", FPort.Context(),
                              [&] { *port = rtl::ComPtr<gorvik::IJtagPort>(&FPort).detach(); });
}

// ---- Ports -------------------------------------------------------------------------------------

rtl::ComPtr<TJtagPort> TJtagPort::Create(TBench& bench, std::shared_ptr<THardwarePort> hardware) {
    // Channels are made after the port exists, because each holds the port and reads through its
    // hardware while being created.
    rtl::ComPtr<TJtagPort> port(rtl::MakeCounted<TJtagPort>(bench, std::move(hardware)));
    for (int kind = 0; kind < kChainKinds; ++kind)
        port->FChains[kind] = TJTagChannel::Create(*port, static_cast<TChainKind>(kind));
    return port;
}

TJtagPort::TJtagPort(TBench& bench, std::shared_ptr<THardwarePort> hardware)
    : FBench(bench), FHardware(std::move(hardware)) {}

void TJtagPort::Retire() { FRetired = true; }

// All three must hold: not retired, connected and hardware present.
bool TJtagPort::Answers() const { return !FRetired && FHardware->Connected && FHardware->HardwarePresent; }

rtl::HRESULT TJtagPort::QueryInterface(const rtl::TGUID& iid, void** obj) {
    // Only a port with a debugger answers for it.
    if (iid == gorvik::IJtagPortDebug::IID && !FHardware->Debugger) {
        // The pointer is cleared before refusing, as QueryInterface requires when it returns
        // E_NOINTERFACE.
        if (obj)
            *obj = nullptr;
        return rtl::E_NOINTERFACE;
    }
    return Implements::QueryInterface(iid, obj);
}

rtl::HRESULT TJtagPort::GetPortId(std::u16string& id) {
    id.clear();
    return FBench.Call("IJtagPort.GetPortId", Context(), [&] { AssignWide(id, FHardware->Id); });
}

rtl::HRESULT TJtagPort::GetDescription(std::u16string& description) {
    description.clear();
    return FBench.Call("IJtagPort.GetDescription", Context(),
                       [&] { AssignWide(description, FHardware->Description); });
}

rtl::HRESULT TJtagPort::GetStatusText(std::u16string& text) {
    text.clear();
    return FBench.Call("IJtagPort.GetStatusText", Context(), [&] { AssignWide(text, FHardware->Status); });
}

rtl::HRESULT TJtagPort::IsConnected(rtl::BOOL32& connected) {
    connected = rtl::kFalse32;
    // Unlike Answers, this ignores HardwarePresent, so a connected port without power reads as
    // connected but not present.
    return FBench.Call("IJtagPort.IsConnected", Context(),
                       [&] { connected = rtl::ToBool32(!FRetired && FHardware->Connected); });
}

rtl::HRESULT TJtagPort::DetectHardware(rtl::BOOL32 force, rtl::BOOL32& present) {
    (void)force; // the bench always answers from the hardware as it is now
    present = rtl::kFalse32;
    // The bench has no separate detection step: presence is simply Answers.
    return FBench.Call("IJtagPort.DetectHardware", Context(), [&] { present = rtl::ToBool32(Answers()); });
}

// Shared by the three chain getters; each passes the call name that the bench records. The channel
// returned is the one created with the port, never a new one.
rtl::HRESULT TJtagPort::GetChain(const char* call, TChainKind kind, gorvik::IJTagChannel** chain) {
    *chain = nullptr;
    return FBench.Call(call, Context(), [&] {
        *chain = rtl::ComPtr<gorvik::IJTagChannel>(FChains[static_cast<int>(kind)]).detach();
    });
}

rtl::HRESULT TJtagPort::GetBoardChain(gorvik::IJTagChannel** chain) {
    return GetChain("IJtagPort.GetBoardChain", TChainKind::Board, chain);
}

rtl::HRESULT TJtagPort::GetHardChain(gorvik::IJTagChannel** chain) {
    return GetChain("IJtagPort.GetHardChain", TChainKind::Hard, chain);
}

rtl::HRESULT TJtagPort::GetSoftChain(gorvik::IJTagChannel** chain) {
    return GetChain("IJtagPort.GetSoftChain", TChainKind::Soft, chain);
}

rtl::HRESULT TJtagPort::GetDebugger(gorvik::IJtagPortDebugger** debugger) {
    *debugger = nullptr;
    // Each call makes a new debugger object that knows only the bench and this port's id.
    return FBench.Call("IJtagPortDebug.GetDebugger", Context(),
                       [&] { *debugger = TJtagPortDebugger::Create(FBench, FHardware->Id).detach(); });
}

} // namespace oblenvaskor
