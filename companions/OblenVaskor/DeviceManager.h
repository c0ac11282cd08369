// The library's device catalogue: device objects by name and their release, catalogue data,
// names per JTAG id, pin compatibility, the device chooser and the names of generic devices.
#pragma once

#include "Bench.h"
#include "NexusDevices.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"

#include <map>
#include <vector>

namespace oblenvaskor {

class TGenericDeviceMap final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IGenericDeviceMap> {
public:
    static rtl::ComPtr<TGenericDeviceMap> Create(TBench& bench);

    rtl::HRESULT GetDeviceNames(uint32_t jtagId, int32_t position, std::u16string& names) override;
    rtl::HRESULT AssignDeviceName(uint32_t jtagId, int32_t position, const std::u16string& name) override;
    rtl::HRESULT EditMapping(uint32_t jtagId) override;

private:
    friend class rtl::TCountedAccess;
    explicit TGenericDeviceMap(TBench& bench) : FBench(bench) {}
    TBench& FBench;
};

class TDeviceManager final : public rtl::Implements<rtl::TInterfacedObject, gorvik::IDeviceManager> {
public:
    static rtl::ComPtr<TDeviceManager> Create(TBench& bench);

    rtl::HRESULT GetDevice(const std::u16string& name, gorvik::INexusDevice** device) override;
    rtl::HRESULT ReleaseDevice(gorvik::INexusDevice* device) override;
    rtl::HRESULT GetDeviceInformation(const std::u16string& name, gorvik::IDeviceInformation** information) override;
    rtl::HRESULT GetDeviceNamesForJTagId(uint32_t jtagId, std::u16string& names) override;
    rtl::HRESULT GetDefaultDeviceName(std::u16string& name) override;
    rtl::HRESULT ChooseDevice(const std::u16string& currentName, const std::u16string& mode,
                              std::u16string& chosen) override;
    rtl::HRESULT ArePinCompatible(const std::u16string& nameA, const std::u16string& nameB,
                                  rtl::BOOL32& compatible) override;
    rtl::HRESULT SameJTagDevice(uint32_t idA, uint32_t idB, rtl::BOOL32& same) override;
    rtl::HRESULT GetGenericDeviceMap(gorvik::IGenericDeviceMap** map) override;

    // Names of the device objects handed out and not yet released, in the order handed out.
    std::vector<std::string> OutstandingDevices() const;

private:
    friend class rtl::TCountedAccess;
    explicit TDeviceManager(TBench& bench) : FBench(bench) {}

    TBench& FBench;
    std::vector<rtl::ComPtr<TNexusDevice>> FOutstanding;
    std::map<const TPart*, rtl::ComPtr<TDeviceInformation>> FInformation;
    rtl::ComPtr<TGenericDeviceMap> FMap;
};

} // namespace oblenvaskor
