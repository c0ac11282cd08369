// The library's port objects: a JTAG port with its three chains and the devices each chain read.
#pragma once

#include "Bench.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"

#include <array>
#include <memory>
#include <vector>

namespace oblenvaskor {

class TJtagPort;
class TJTagChannel;

// A device as a chain read it; the same object while the chain finds the same hardware there.
class TJTagDevice final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJTagDevice> {
public:
    static rtl::ComPtr<TJTagDevice> Create(TJTagChannel& channel, std::shared_ptr<THardwareDevice> hardware,
                                           int32_t position);

    rtl::HRESULT GetName(std::u16string& name) override;
    rtl::HRESULT SetDeviceName(const std::u16string& name, rtl::BOOL32& accepted) override;
    rtl::HRESULT GetDescription(gorvik::IJTagDeviceDescription** description) override;
    rtl::HRESULT GetJTagId(uint32_t& id) override;
    rtl::HRESULT GetChainPosition(int32_t& position) override;

    const std::shared_ptr<THardwareDevice>& Hardware() const { return FHardware; }

private:
    friend class rtl::TCountedAccess;
    TJTagDevice(TJTagChannel& channel, std::shared_ptr<THardwareDevice> hardware, int32_t position);
    TCallContext Context() const;

    TJTagChannel& FChannel;
    std::shared_ptr<THardwareDevice> FHardware;
    int32_t FPosition;
    std::string FName;
};

class TJTagChannel final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJTagChannel> {
public:
    static rtl::ComPtr<TJTagChannel> Create(TJtagPort& port, TChainKind kind);

    rtl::HRESULT Rescan() override;
    rtl::HRESULT GetDeviceCount(int32_t& count) override;
    rtl::HRESULT GetDevice(int32_t index, gorvik::IJTagDevice** device) override;
    rtl::HRESULT GetJtagPort(gorvik::IJtagPort** port) override;

    TJtagPort& Port() const { return FPort; }
    TChainKind Kind() const { return FKind; }
    // Reads the chain from the hardware (nothing while the port is retired, unplugged or without
    // power), keeping the objects of the devices that did not change.
    void Read();
    // The hardware at that position of the chain as it is now; an empty place when there is none
    // or the port does not answer.
    TPlace PlaceAt(int32_t position) const;
    // The hardware of PlaceAt without taking a hold on it; nullptr when there is none.
    const THardwareDevice* DeviceAt(int32_t position) const;

private:
    friend class rtl::TCountedAccess;
    TJTagChannel(TJtagPort& port, TChainKind kind) : FPort(port), FKind(kind) {}

    TJtagPort& FPort;
    TChainKind FKind;
    std::vector<rtl::ComPtr<TJTagDevice>> FDevices;
};

class TJtagPort final
    : public rtl::Implements<rtl::TInterfacedObject, gorvik::IJtagPort, gorvik::IJtagPortDebug> {
public:
    static rtl::ComPtr<TJtagPort> Create(TBench& bench, std::shared_ptr<THardwarePort> hardware);

    rtl::HRESULT GetPortId(std::u16string& id) override;
    rtl::HRESULT GetDescription(std::u16string& description) override;
    rtl::HRESULT GetStatusText(std::u16string& text) override;
    rtl::HRESULT IsConnected(rtl::BOOL32& connected) override;
    rtl::HRESULT DetectHardware(rtl::BOOL32 force, rtl::BOOL32& present) override;
    rtl::HRESULT GetBoardChain(gorvik::IJTagChannel** chain) override;
    rtl::HRESULT GetHardChain(gorvik::IJTagChannel** chain) override;
    rtl::HRESULT GetSoftChain(gorvik::IJTagChannel** chain) override;
    rtl::HRESULT GetDebugger(gorvik::IJtagPortDebugger** debugger) override;
    rtl::HRESULT QueryInterface(const rtl::TGUID& iid, void** obj) override;

    TBench& Bench() const { return FBench; }
    THardwarePort& Hardware() const { return *FHardware; }
    const std::shared_ptr<THardwarePort>& HardwarePtr() const { return FHardware; }
    bool Retired() const { return FRetired; }
    // The port went from the PC or was released: it stays alive but answers as disconnected.
    void Retire();
    // Whether the hardware answers: the port is live, plugged in and powered.
    bool Answers() const;
    TJTagChannel& Chain(TChainKind kind) const { return *FChains[static_cast<int>(kind)]; }
    TCallContext Context() const { return {FHardware->Id, {}}; }

private:
    friend class rtl::TCountedAccess;
    TJtagPort(TBench& bench, std::shared_ptr<THardwarePort> hardware);
    rtl::HRESULT GetChain(const char* call, TChainKind kind, gorvik::IJTagChannel** chain);

    TBench& FBench;
    std::shared_ptr<THardwarePort> FHardware;
    bool FRetired = false;
    std::array<rtl::ComPtr<TJTagChannel>, kChainKinds> FChains;
};

} // namespace oblenvaskor
