// The workspace's preferences: live mode under the port mutex, polling, what the flows' up-to-date
// tests ignore, the results summary, the USB JTAG speed, the Devices view's animation and hover
// behaviour, custom instruments and the firmware feed. Every change is announced to the host and the
// changes that matter to the workspace are applied at once. The section "General" of the plug-in's
// options keeps them.
#pragma once

#include "devices/Manage_Interfaces.h"
#include "os/WinTypes.h"
#include "rtl/Interfaces.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace gorvik {

// The named mutex that one instance on the machine holds while it uses the physical JTAG ports.
inline constexpr const char* kPortMutexName = "VELTRANE_PORT_MUTEX";
// The firmware feed the preferences start with.
inline constexpr const char* kDefaultFirmwareProviderList = "https://firmware.veltrane.example/boards/";
// The options section of the preferences.
inline constexpr const char* kGeneralSection = "General";

class TNexusWorkspacePreferences
    : public rtl::Implements<rtl::TInterfacedObject, INexusWorkbenchPreferences_Internal> {
public:
    // The workspace is not counted (it owns the preferences); nil raises. The port mutex is created,
    // not taken.
    static rtl::ComPtr<INexusWorkbenchPreferences_Internal> Create(INexusWorkspace_Internal* ownerWorkspace);
    // Closes the port mutex handle (a mutex still held is then left to the next instance).
    ~TNexusWorkspacePreferences() override;
    TNexusWorkspacePreferences(const TNexusWorkspacePreferences&) = delete;
    TNexusWorkspacePreferences& operator=(const TNexusWorkspacePreferences&) = delete;

    bool IsLive() override { return FLive; }
    // Going live takes the port mutex (waiting 1 ms); held by another instance, live mode stays off,
    // ArePortsHeldElsewhere turns true and the workspace still refreshes. Going off releases the
    // JTAG ports and the mutex.
    void SetLive(bool live) override;
    bool GetLiveAtStartup() override { return FLiveAtStartup; }
    void SetLiveAtStartup(bool value) override;
    bool GetPoll() override { return FPoll; }
    void SetPoll(bool value) override;
    int32_t GetPollInterval() override { return FPollInterval; }
    // Below 1 second counts as 1.
    void SetPollInterval(int32_t seconds) override;
    bool GetIgnoreMemoryCoreDates() override { return FIgnoreMemoryCoreDates; }
    void SetIgnoreMemoryCoreDates(bool value) override;
    bool GetIgnoreProjectSources() override { return FIgnoreProjectSources; }
    void SetIgnoreProjectSources(bool value) override;
    bool GetIgnoreVendorToolsVersion() override { return FIgnoreVendorToolsVersion; }
    void SetIgnoreVendorToolsVersion(bool value) override;
    bool GetShowResultsSummary() override { return FShowResultsSummary; }
    void SetShowResultsSummary(bool value) override;
    int32_t GetJTagTicks() override { return FJTagTicks; }
    void SetJTagTicks(int32_t ticks) override;
    bool GetUseAnimationEffects() override { return FUseAnimationEffects; }
    void SetUseAnimationEffects(bool value) override;
    bool GetExpandFlowsOnMouseHover() override { return FExpandFlowsOnMouseHover; }
    void SetExpandFlowsOnMouseHover(bool value) override;
    int32_t GetMouseHoverDelay() override { return FMouseHoverDelay; }
    void SetMouseHoverDelay(int32_t milliseconds) override;
    bool GetAutoShowCustomInstruments() override { return FAutoShowCustomInstruments; }
    void SetAutoShowCustomInstruments(bool value) override;
    bool ArePortsHeldElsewhere() override { return FPortsHeldElsewhere; }
    // Waits up to `milliseconds` of real time for the port mutex to be free (another instance lets
    // go of it, or ends), without keeping it; true when it was free in time.
    bool WaitForPorts(uint32_t milliseconds);
    int32_t GetFirmwareAutoUpdateInterval() override { return FFirmwareAutoUpdateInterval; }
    void SetFirmwareAutoUpdateInterval(int32_t minutes) override;
    std::string GetFirmwareProviderList() override { return FFirmwareProviderList; }
    void SetFirmwareProviderList(const std::string& list) override;
    // Reads "General" with the current values as defaults; only the USB JTAG speed goes through
    // its setter (announced when it differs), the rest is stored silently. A failing read raises.
    void Load(IOptionsReader* reader) override;
    // Erases "General" and writes every preference and "WasLiveAtShutdown". A failing write raises.
    void Save(IOptionsWriter* writer) override;
    // System notification 15 to the host (when there is one), then the workspace applies the
    // firmware preferences.
    void NotifyChanged() override;

protected:
    explicit TNexusWorkspacePreferences(INexusWorkspace_Internal* ownerWorkspace);

private:
    // What a setter does after it stored a changed value and announced it.
    enum class TAfterChange : uint8_t { Nothing, ApplyPollSettings, RefreshAllLinks, HandTicksToLibrary };
    template <class T>
    void Change(T& field, const T& value, TAfterChange after);

    // One key of "General" and where its value lives; in the order read or written.
    using TBoolField = bool TNexusWorkspacePreferences::*;
    using TIntegerField = int32_t TNexusWorkspacePreferences::*;
    using TTextField = std::string TNexusWorkspacePreferences::*;
    // An integer read with the field as default and stored through the setter.
    struct TIntegerThroughSetter {
        TIntegerField Field;
        void (TNexusWorkspacePreferences::*Setter)(int32_t);
    };
    struct TOptionKey {
        const char* Name;
        std::variant<TBoolField, TIntegerField, TTextField, TIntegerThroughSetter> Target;
    };
    static const std::array<TOptionKey, 14> kLoadedKeys;
    static const std::array<TOptionKey, 15> kSavedKeys;

    INexusWorkspace_Internal* FOwnerWorkspace; // not counted
    os::HANDLE FPortMutex = nullptr;
    bool FPoll = true;
    int32_t FPollInterval = 10; // seconds
    bool FLive = false; // not loaded; saved as "WasLiveAtShutdown"
    bool FLiveAtStartup = true;
    bool FIgnoreMemoryCoreDates = true;
    bool FIgnoreProjectSources = false;
    bool FIgnoreVendorToolsVersion = false;
    bool FShowResultsSummary = true;
    int32_t FJTagTicks = 4;
    bool FUseAnimationEffects = true;
    bool FExpandFlowsOnMouseHover = true;
    int32_t FMouseHoverDelay = 250; // milliseconds
    bool FAutoShowCustomInstruments = false;
    bool FPortsHeldElsewhere = false;
    int32_t FFirmwareAutoUpdateInterval = 1440; // minutes
    std::string FFirmwareProviderList = kDefaultFirmwareProviderList; // one feed location per line
};

// How the firmware feed list is kept in the options: one line of text, with "\\" for a backslash,
// "\r" and "\n" for the line breaks, since the options store holds no line breaks. Decoding keeps
// any other backslash as it is.
std::string EncodeOptionLines(const std::string& text);
std::string DecodeOptionLines(const std::string& text);

} // namespace gorvik
