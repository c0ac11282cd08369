/*
 * Implements the simulated device manager and the generic device name map over a TBench. Each
 * method runs its work inside FBench.Call under the call's name, and any method with an
 * out-parameter resets it before that. Devices handed out by GetDevice stay in FOutstanding until
 * ReleaseDevice removes them. Device information objects are cached per part, and one generic map
 * is created on first request and then shared. Counts and logs of what happened go to
 * FBench.Records().
 */
#include "DeviceManager.h"

#include "rtl/SysUtils.h"

#include <algorithm>

namespace oblenvaskor {

namespace {

std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

} // namespace

// ---- Generic device names ----------------------------------------------------------------------

rtl::ComPtr<TGenericDeviceMap> TGenericDeviceMap::Create(TBench& bench) {
    return rtl::MakeCounted<TGenericDeviceMap>(bench);
}

rtl::HRESULT TGenericDeviceMap::GetDeviceNames(uint32_t jtagId, int32_t position, std::u16string& names) {
    // names is reset before the call, so the caller never sees its old text when the work leaves
    // it unset.
    names.clear();
    return FBench.Call("IGenericDeviceMap.GetDeviceNames", {},
                       [&] { names = Wide(FBench.GenericName(jtagId, position)); });
}

rtl::HRESULT TGenericDeviceMap::AssignDeviceName(uint32_t jtagId, int32_t position, const std::u16string& name) {
    return FBench.Call("IGenericDeviceMap.AssignDeviceName", {},
                       [&] { FBench.AssignGenericName(jtagId, position, rtl::Utf16ToUtf8(name)); });
}

rtl::HRESULT TGenericDeviceMap::EditMapping(uint32_t jtagId) {
    return FBench.Call("IGenericDeviceMap.EditMapping", {},
                       [&] { FBench.Records().MappingEdits.push_back(jtagId); });
}

// ---- The device manager ------------------------------------------------------------------------

rtl::ComPtr<TDeviceManager> TDeviceManager::Create(TBench& bench) {
    return rtl::MakeCounted<TDeviceManager>(bench);
}

rtl::HRESULT TDeviceManager::GetDevice(const std::u16string& name, gorvik::INexusDevice** device) {
    *device = nullptr;
    const std::string text = rtl::Utf16ToUtf8(name);
    return FBench.Call("IDeviceManager.GetDevice", {{}, text}, [&] {
        const TPart* part = FBench.Description().FindPart(text);
        // An unknown name is not treated as an error: the work returns without throwing and
        // *device stays null.
        if (!part)
            return;
        rtl::ComPtr<TNexusDevice> created = TNexusDevice::Create(FBench, *part);
        // The device is kept in FOutstanding so that ReleaseDevice can check it later and
        // OutstandingDevices can report it, while detach gives the caller its own reference.
        FOutstanding.push_back(created);
        ++FBench.Records().DevicesHandedOut;
        *device = rtl::ComPtr<gorvik::INexusDevice>(created).detach();
    });
}

rtl::HRESULT TDeviceManager::ReleaseDevice(gorvik::INexusDevice* device) {
    return FBench.Call("IDeviceManager.ReleaseDevice", {}, [&] {
        // Matching is by pointer identity after converting each held TNexusDevice to the
        // interface, so only the exact pointer that GetDevice returned is found.
        const auto it = std::find_if(FOutstanding.begin(), FOutstanding.end(), [&](const auto& outstanding) {
            return static_cast<gorvik::INexusDevice*>(outstanding.get()) == device;
        });
        if (it == FOutstanding.end()) {
            // A device released twice, or one this library never handed out.
            ++FBench.Records().RefusedReleases;
            throw rtl::EArgumentException("The device was not handed out by the device manager or is already "
                                          "released");
        }
        // Erasing drops the manager's reference, so a second release of the same pointer finds
        // nothing and is refused.
        FOutstanding.erase(it);
        ++FBench.Records().DevicesReleased;
    });
}

rtl::HRESULT TDeviceManager::GetDeviceInformation(const std::u16string& name,
                                                  gorvik::IDeviceInformation** information) {
    *information = nullptr;
    const std::string text = rtl::Utf16ToUtf8(name);
    return FBench.Call("IDeviceManager.GetDeviceInformation", {{}, text}, [&] {
        const TPart* part = FBench.Description().FindPart(text);
        if (!part)
            return;
        // There is one information object per part: the map slot is filled on the first request,
        // and the same object is handed out with a new reference each time.
        auto& slot = FInformation[part];
        if (!slot)
            slot = TDeviceInformation::Create(FBench, *part);
        *information = rtl::ComPtr<gorvik::IDeviceInformation>(slot).detach();
    });
}

rtl::HRESULT TDeviceManager::GetDeviceNamesForJTagId(uint32_t jtagId, std::u16string& names) {
    names.clear();
    return FBench.Call("IDeviceManager.GetDeviceNamesForJTagId", {}, [&] {
        std::string text;
        // Collects the names of non-generic parts that SameJTagDevice matches, joined with commas
        // in catalogue order. For example, parts A and B both matching give "A,B", and no match
        // gives the generic part's name.
        for (const TPart& part : FBench.Description().Parts) {
            if (part.Generic || !oblenvaskor::SameJTagDevice(part.JTagId, jtagId))
                continue;
            text += (text.empty() ? "" : ",") + part.Name;
        }
        names = Wide(text.empty() ? FBench.Description().GenericPart().Name : text);
    });
}

rtl::HRESULT TDeviceManager::GetDefaultDeviceName(std::u16string& name) {
    name.clear();
    return FBench.Call("IDeviceManager.GetDefaultDeviceName", {},
                       [&] { name = Wide(FBench.Description().DefaultDevice); });
}

rtl::HRESULT TDeviceManager::ChooseDevice(const std::u16string& currentName, const std::u16string& mode,
                                          std::u16string& chosen) {
    chosen.clear();
    return FBench.Call("IDeviceManager.ChooseDevice", {}, [&] {
        // Each call consumes the next chooser answer and records the current name, mode and answer
        // together, so what was asked and answered can be checked afterwards.
        const std::string answer = FBench.NextChooserAnswer();
        FBench.Records().Choices.push_back({rtl::Utf16ToUtf8(currentName), rtl::Utf16ToUtf8(mode), answer});
        chosen = Wide(answer);
    });
}

rtl::HRESULT TDeviceManager::ArePinCompatible(const std::u16string& nameA, const std::u16string& nameB,
                                              rtl::BOOL32& compatible) {
    compatible = rtl::kFalse32;
    return FBench.Call("IDeviceManager.ArePinCompatible", {}, [&] {
        const TPart* a = FBench.Description().FindPart(rtl::Utf16ToUtf8(nameA));
        const TPart* b = FBench.Description().FindPart(rtl::Utf16ToUtf8(nameB));
        if (!a || !b)
            return;
        // The parts count as compatible when both names find the same part, or when the first
        // part's pin group is non-empty and matches the second's by SameText. A name that finds no
        // part leaves the answer false.
        compatible = rtl::ToBool32(a == b || (!a->PinGroup.empty() && rtl::SameText(a->PinGroup, b->PinGroup)));
    });
}

rtl::HRESULT TDeviceManager::SameJTagDevice(uint32_t idA, uint32_t idB, rtl::BOOL32& same) {
    same = rtl::kFalse32;
    return FBench.Call("IDeviceManager.SameJTagDevice", {},
                       [&] { same = rtl::ToBool32(oblenvaskor::SameJTagDevice(idA, idB)); });
}

rtl::HRESULT TDeviceManager::GetGenericDeviceMap(gorvik::IGenericDeviceMap** map) {
    *map = nullptr;
    return FBench.Call("IDeviceManager.GetGenericDeviceMap", {}, [&] {
        // The map is created once, on the first request, and shared; every call hands out a fresh
        // reference to it.
        if (!FMap)
            FMap = TGenericDeviceMap::Create(FBench);
        *map = rtl::ComPtr<gorvik::IGenericDeviceMap>(FMap).detach();
    });
}

std::vector<std::string> TDeviceManager::OutstandingDevices() const {
    std::vector<std::string> names;
    // Names follow the order the devices were handed out in, one per outstanding device, so a part
    // handed out twice appears twice.
    for (const auto& device : FOutstanding)
        names.push_back(device->Part().Name);
    return names;
}

} // namespace oblenvaskor
