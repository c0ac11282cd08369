// What the parts of the command set share: reading parameters and device links, and the scopes
// that bracket a command's work with the workspace's update and change notifications.
#pragma once

#include "RTL/RT_TextHelpers.h"
#include "devices/Manage_Interfaces.h"
#include "devices/Manage_LinkDevices.h"
#include "rtl/Interfaces.h"
#include "rtl/KeywordTables.h"
#include "rtl/Scope.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gorvik::commands {

inline std::u16string Wide(std::string_view text) {
    return rtl::Utf8ToUtf16(text);
}

// The value of a parameter; false (and empty) when the text has no such name.
bool ReadParameter(const char* parameters, std::string_view name, std::string& value);
// "True"/"False" in any letter case, or an integer (0 false); false when it reads as neither.
bool TryReadBoolean(std::string_view text, bool& value);
// A 1-based list position, n from 1 to count; false otherwise.
bool ReadListPosition(std::string_view text, int32_t count, int32_t& position);

// A keyword parameter of a host command: its table, and how an error names one and all of them.
struct TCommandKeywords {
    const char* Command;   // "FlowAction"
    const char* Parameter; // "Action"
    const char* Singular;  // "flow action"
    const char* Plural;    // "flow actions"
    std::span<const rtl::TKeyword> Keywords;
    // A text without the parameter is looked up whole, as a bare keyword.
    bool WholeTextWhenAbsent = false;
};
// The value of the keyword the parameter names. A missing parameter or a keyword the table does
// not have raises an error naming it and listing the table's keywords: a menu or a script that
// misspells one would otherwise take "nothing ran" for a run.
int32_t CommandKeyword(std::string_view parameters, const TCommandKeywords& keywords);

// The parts of a device link, nil (or empty) when absent.
rtl::ComPtr<INexusPort_Internal> PortOf(IDeviceLink* link);
rtl::ComPtr<IProject> ProjectOf(IDeviceLink* link);
rtl::ComPtr<IProcessFlow> ProcessFlowOf(IDeviceLink* link);
rtl::ComPtr<IProcessFlow> DownloadFlowOf(IDeviceLink* link);
rtl::ComPtr<IDeviceLink_Hard> HardDeviceLinkOf(IDeviceLink* softLink);
std::string DeviceNameOf(IDeviceLink* link);
std::string ConfigurationNameOf(IDeviceLink* link);
int32_t IndexOf(IDeviceLink* link);
// The kind of the link's port; 0xFF without port.
uint8_t PortKindOf(IDeviceLink* link);
bool IsOnLivePort(IDeviceLink* link);

// Device questions; a nil device has no property.
bool HasProperty(INexusDevice* device, std::string_view name);
rtl::ComPtr<rtl::IInterface> PartInfoOf(INexusDevice* device);
bool IsGeneric(INexusDevice* device);

int32_t HardDeviceCountOf(INexusPort* port);
int32_t SoftDeviceCountOf(INexusPort* port);
rtl::ComPtr<IDeviceLink> HardDeviceAt(INexusPort* port, int32_t index);
rtl::ComPtr<IDeviceLink> SoftDeviceAt(INexusPort* port, int32_t index);
int32_t PortCountOf(INexusWorkspace* workspace);
rtl::ComPtr<INexusPort_Internal> PortAt(INexusWorkspace* workspace, int32_t index);
rtl::ComPtr<IJtagPort> JtagPortOf(INexusPort* port);

void SendNotification(INexusWorkspace_Internal* workspace, int32_t code);

// BeginUpdate now, EndUpdate when the scope ends, also on failure. A failing EndUpdate raises
// unless another error is on its way (then it is kept as error information).
class TUpdateBracket {
public:
    explicit TUpdateBracket(INexusWorkspace_Internal* workspace);
    TUpdateBracket(const TUpdateBracket&) = delete;
    TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
    rtl::ComPtr<INexusWorkspace_Internal> FWorkspace;
    rtl::TBracket<> FUpdate;
};

// Begin of a device-list change (code 1) now; when the scope ends, code 5 when the port had no
// hard device before or has none after (as the caller decided) and code 2, also on failure.
// Code 2 goes also when code 5 fails, so the views always redraw; the first failure wins.
class TChangeBracket {
public:
    explicit TChangeBracket(INexusWorkspace_Internal* workspace);
    TChangeBracket(const TChangeBracket&) = delete;
    TChangeBracket& operator=(const TChangeBracket&) = delete;

    bool DevicesChanged = false;

private:
    rtl::ComPtr<INexusWorkspace_Internal> FWorkspace;
    rtl::TBracket<> FChange;
    rtl::TScopeExit<> FChanged; // ends first
};

// The workspace's document notifications held off for the life of the scope.
class TDocumentNotificationsOff {
public:
    explicit TDocumentNotificationsOff(INexusWorkspace_Internal* workspace);
    TDocumentNotificationsOff(const TDocumentNotificationsOff&) = delete;
    TDocumentNotificationsOff& operator=(const TDocumentNotificationsOff&) = delete;

private:
    rtl::ComPtr<INexusWorkspace_Internal> FWorkspace;
    rtl::TBracket<> FOff;
};

} // namespace gorvik::commands
