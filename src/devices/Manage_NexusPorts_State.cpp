// The port's section of the workspace settings: its id and description, the board and soft device
// names of a live port, and the hard devices with project and configuration of every port; and
// the three lists rebuilt from such a section.
#include "devices/Manage_NexusPorts.h"

#include "devices/Manage_DeviceLinks.h"
#include "devices/Manage_NexusCores.h"
#include "devices/Manage_WorkbenchUtilities.h"
#include "devices/RTL/Rt_CompanionLibraries.h"
#include "rtl/SysUtils.h"

#include <utility>

namespace gorvik {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

namespace {

// A list key: the prefix and the index in decimal.
std::u16string Key(const char* prefix, size_t index) { return Utf8ToUtf16(prefix + std::to_string(index)); }

// Reads the link's device name, with the call's result passed to rtl::CheckResult; these names
// become the list entries that SaveState writes.
std::u16string NameOf(IDeviceLink* link) {
    std::u16string name;
    rtl::CheckResult(link->GetDeviceName(name));
    return name;
}

// Reads with an empty default, so a key that is absent comes back empty; each load loop below
// takes that as the end of its list.
std::u16string ReadText(IOptionsReader* reader, const std::u16string& section, const std::u16string& key) {
    std::u16string value;
    rtl::CheckResult(reader->ReadString(section, key, u"", value));
    return value;
}

} // namespace

// ---- Saving ------------------------------------------------------------------------------------------------

void TNexusPort::SaveState(IOptionsWriter* writer, const std::string& section) {
    const std::u16string name = Utf8ToUtf16(section);
    // PortID and Description are written for every port, but LoadState never reads them back.
    rtl::CheckResult(writer->WriteString(name, u"PortID", PortId));
    rtl::CheckResult(writer->WriteString(name, u"Description", Description));
    // Board and soft names are saved only for a live port, while hard devices follow for every
    // kind of port.
    if (PortKind == kPortKindLive) {
        const TDeviceLinkList& boards = Lists[eChannel_Board];
        // Keys are numbered from 0 with no gaps, because each loader stops at the first index
        // whose name is empty.
        for (size_t i = 0; i < boards.size(); ++i)
            rtl::CheckResult(writer->WriteString(name, Key("BoardDeviceName", i), NameOf(boards[i].get())));
        const TDeviceLinkList& soft = Lists[eChannel_Soft];
        for (size_t i = 0; i < soft.size(); ++i) {
            rtl::CheckResult(writer->WriteString(name, Key("SoftDeviceName", i), NameOf(soft[i].get())));
            rtl::ComPtr<INexusDevice> device;
            // DeviceID shares index i with SoftDeviceName, so a skipped entry leaves a hole under
            // that index and no shift in the numbering.
            rtl::CheckResult(soft[i]->GetDevice(device.put()));
            // Without a device there is no id to remember; loading reads 0 then.
            if (!device)
                continue;
            uint32_t id = 0;
            rtl::CheckResult(device->GetJTagId(id));
            // The id is stored as a signed 32-bit value; LoadSoftDevices casts it back to
            // uint32_t, so 0x80000001 is written as -2147483647 and read back unchanged.
            rtl::CheckResult(writer->WriteInteger(name, Key("DeviceID", i), static_cast<int32_t>(id)));
        }
    }
    const TDeviceLinkList& hard = Lists[eChannel_Hard];
    for (size_t i = 0; i < hard.size(); ++i) {
        IDeviceLink* link = hard[i].get();
        rtl::CheckResult(writer->WriteString(name, Key("HardDeviceName", i), NameOf(link)));
        std::u16string path;
        rtl::ComPtr<IDeviceLink_Hard> hardLink;
        // Project is written even when the link lacks IDeviceLink_Hard or has no project link, so
        // every index has the key, possibly empty.
        if (rtl::Supports<IDeviceLink_Hard>(link, hardLink))
            if (rtl::ComPtr<IProjectLink> projectLink = hardLink->GetProjectLink())
                rtl::CheckResult(projectLink->GetProjectPath(path));
        rtl::CheckResult(writer->WriteString(name, Key("Project", i), path));
        std::u16string configuration;
        rtl::CheckResult(link->GetConfigurationName(configuration));
        rtl::CheckResult(writer->WriteString(name, Key("Configuration", i), configuration));
    }
}

// ---- Loading -------------------------------------------------------------------------------------------------

TChannelSet TNexusPort::LoadState(IOptionsReader* reader, const std::string& section) {
    // Soft devices must load after hard devices, because LoadSoftDevices takes its cores and
    // holders from the hard list that LoadHardDevices has just replaced.
    const std::u16string name = Utf8ToUtf16(section);
    LoadBoards(reader, name);
    LoadHardDevices(reader, name);
    LoadSoftDevices(reader, name);
    // After the lists are rebuilt, only the soft channel is scanned and matched, and its channel
    // set becomes the result.
    return ScanAndMatch({eChannel_Soft}, false, true, nullptr, 0);
}

void TNexusPort::LoadBoards(IOptionsReader* reader, const std::u16string& section) {
    TDeviceLinkList links;
    for (size_t i = 0;; ++i) {
        const std::u16string deviceName = ReadText(reader, section, Key("BoardDeviceName", i));
        if (deviceName.empty())
            break;
        rtl::ComPtr<IDeviceLink_Board> link;
        // The link is created against this port, so a rejected one is detached before the loop
        // moves on rather than just left out of the list.
        CreateBoardDeviceLink(Utf16ToUtf8(deviceName), this, link);
        rtl::ComPtr<INexusDevice> device;
        rtl::CheckResult(link->GetDevice(device.put()));
        // A name that is no longer a board controller is dropped.
        if (!IsBoardController(device.get())) {
            DetachDeviceLinkFromPort(link.get());
            continue;
        }
        links.push_back(link);
    }
    // The new list replaces the old one in one step, after every saved name has been read.
    ReplaceList(eChannel_Board, std::move(links));
}

void TNexusPort::LoadHardDevices(IOptionsReader* reader, const std::u16string& section) {
    TDeviceLinkList links;
    for (size_t i = 0;; ++i) {
        const std::u16string deviceName = ReadText(reader, section, Key("HardDeviceName", i));
        if (deviceName.empty())
            break;
        const std::string project = Utf16ToUtf8(ReadText(reader, section, Key("Project", i)));
        const std::string configuration = Utf16ToUtf8(ReadText(reader, section, Key("Configuration", i)));
        // The saved project path is turned back into a link by looking it up among the open
        // projects, and the same link and configuration are passed both to creation and to
        // MatchAnyProject.
        rtl::ComPtr<IProjectLink> projectLink = FindOpenProjectLink(project);
        rtl::ComPtr<IDeviceLink_Hard> link;
        CreateHardDeviceLink(Utf16ToUtf8(deviceName), this, projectLink.get(), configuration, link);
        link->MatchAnyProject(projectLink.get(), configuration);
        links.push_back(link);
    }
    ReplaceList(eChannel_Hard, std::move(links));
}

void TNexusPort::LoadSoftDevices(IOptionsReader* reader, const std::u16string& section) {
    // Cores and Holders are indexed in parallel with the soft entries: entry i pairs with Cores[i]
    // and Holders[i] while i is within range.
    const TLinkedProcessors processors = CollectLinkedProcessors(Lists[eChannel_Hard]);
    // The holder carries over between iterations, so with 2 cores and 4 soft names, entries 2 and
    // 3 reuse Holders[1]; the default holder is used only when there are no cores at all.
    rtl::ComPtr<IDeviceLink_Hard> holder = processors.DefaultHolder;
    TDeviceLinkList links;
    for (size_t i = 0;; ++i) {
        const std::string deviceName = Utf16ToUtf8(ReadText(reader, section, Key("SoftDeviceName", i)));
        if (deviceName.empty())
            break;
        int32_t id = 0;
        rtl::CheckResult(reader->ReadInteger(section, Key("DeviceID", i), 0, id));
        const bool withinCores = i < processors.Cores.size();
        rtl::ComPtr<INexusCore> projectCore = withinCores ? processors.Cores[i] : nullptr;
        const uint8_t match = MatchDeviceToCore(deviceName, static_cast<uint32_t>(id), projectCore.get());
        rtl::ComPtr<INexusCore> core = projectCore;
        // Match results 1 and 2 keep the project's core, and any other result has
        // CreateInstrumentCore fill core with a new one for this name.
        if (match != 1 && match != 2)
            CreateInstrumentCore(deviceName, core);
        if (withinCores)
            holder = processors.Holders[i];
        rtl::ComPtr<IDeviceLink_Soft> link;
        CreateSoftDeviceLink(deviceName, this, core.get(), projectCore.get(), holder.get(), link);
        // Only match 1 renames the link after the project core.
        if (match == 1)
            RenameToCoreDevice(link.get(), projectCore.get());
        links.push_back(link);
    }
    ReplaceList(eChannel_Soft, std::move(links));
}

} // namespace gorvik
