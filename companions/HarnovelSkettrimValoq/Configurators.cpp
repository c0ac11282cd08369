// The configurator manager, its configurators and the test interface.
#include "TestApi.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Gives the exported functions C names and default visibility, so a test can resolve them from the
// loaded library by their plain names.
#define CONFIGURATOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// The library's single state, shared by every manager and configurator object and by the test
// functions. Every caller in this file reaches it through State() while holding gLock, and that
// lock also covers the one-time load.
struct TLibraryState {
    bool Loaded = false; // the default list was read
    // false means the configurator was installed as answering nothing, so the manager hands out an
    // object that is no IConfigurator.
    std::map<std::string, bool> Configurators; // name (upper case) -> answers as configurator
    // A count at or below zero never fails a call; each failure uses up one.
    std::map<std::string, int32_t> Faults; // call -> calls left to fail
    std::vector<std::string> Log;
};

std::mutex gLock;

// Reads the default list once, on first use: one name per line from HarnovelSkettrimValoq.txt in
// the library's own folder, trimmed and upper-cased, with blank lines skipped, each installed as
// answering. Loaded is set before the read, so a missing file is not tried again. Reset leaves
// Loaded set, so a reset never brings the list back.
TLibraryState& State() {
    static TLibraryState state;
    if (!state.Loaded) {
        state.Loaded = true;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&State), &info) && info.dli_fname) {
            std::ifstream list(rtl::ExtractFilePath(info.dli_fname) + "HarnovelSkettrimValoq.txt");
            for (std::string line; std::getline(list, line);) {
                line = rtl::Trim(line);
                if (!line.empty())
                    state.Configurators[rtl::UpperCase(line)] = true;
            }
        }
    }
    return state;
}

// Records the call and raises when a fault is set for it.
void Enter(const std::string& call, const std::string& line) {
    // The line is logged before the fault check, so a call that fails still shows in the log. The
    // thrown text names the interface, as in "Simulated failure of
    // IConfiguratorManager.GetConfigurator" or "Simulated failure of
    // IConfigurator.GetConfigurationText".
    TLibraryState& state = State();
    state.Log.push_back(line);
    auto fault = state.Faults.find(call);
    if (fault == state.Faults.end() || fault->second <= 0)
        return;
    --fault->second;
    throw rtl::Exception("Simulated failure of IConfigurator" + std::string(call == "GetConfigurator" ? "Manager." : ".") +
                         call);
}

// The nested parameter text made plain: "{}" is "|", "[" is "=", "]" is dropped.
std::string Unnest(std::string_view text) {
    // The order of the replacements matters: "Device[XC7]{}Speed[1]" becomes
    // "Device[XC7]|Speed[1]", then "Device=XC7]|Speed=1]", then "Device=XC7|Speed=1".
    std::string plain = rtl::StringReplace(text, "{}", "|", rtl::TReplaceFlag::ReplaceAll);
    plain = rtl::StringReplace(plain, "[", "=", rtl::TReplaceFlag::ReplaceAll);
    return rtl::StringReplace(plain, "]", "", rtl::TReplaceFlag::ReplaceAll);
}

// The value of a name in a "Name=Value|..." text, names compared ignoring case.
bool FindValue(const std::string& text, std::string_view name, std::string& value) {
    // Splits on every '|', including an empty last part, and trims both name and value. A part
    // with no '=' is skipped, and the first matching name wins. With no match, value is left
    // untouched and false is returned.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals != std::string::npos && rtl::SameText(rtl::Trim(part.substr(0, equals)), name)) {
            value = rtl::Trim(part.substr(equals + 1));
            return true;
        }
        start = end + 1;
    }
    return false;
}

class TConfigurator : public rtl::Implements<rtl::TInterfacedObject, gorvik::IConfigurator> {
protected:
    explicit TConfigurator(std::string name) : FName(std::move(name)) {}

public:
    rtl::HRESULT GetConfigurationText(const std::u16string& parameters, std::u16string& text) override {
        // Cleared first, so a call that raises leaves no earlier text behind.
        text.clear();
        return rtl::SafeCall([&] {
            std::lock_guard<std::mutex> guard(gLock);
            const std::string given = Utf16ToUtf8(parameters);
            Enter("GetConfigurationText", "GetConfigurationText " + FName + " " + given);
            std::string nested;
            // Given "ConfigurationParameters=Device[XC7]{}Speed[1]", the nested value made plain
            // is "Device=XC7|Speed=1", so the text is "XC7". With no ConfigurationParameters the
            // whole given text is unnested instead, and with no Device the plain text itself is
            // returned.
            if (!FindValue(given, "ConfigurationParameters", nested))
                nested = given;
            const std::string plain = Unnest(nested);
            std::string device;
            text = Utf8ToUtf16(FindValue(plain, "Device", device) ? device : plain);
        });
    }

private:
    // The name as the caller spelled it, not upper-cased; it appears this way in the log lines.
    std::string FName;
};

// Handed out for a configurator installed as answering nothing.
class TInertComponent : public rtl::Implements<rtl::TInterfacedObject, rtl::IInterface> {};

class TConfiguratorManager : public rtl::Implements<rtl::TInterfacedObject, gorvik::IConfiguratorManager> {
public:
    // *configurator is set to nullptr before any other step, so an unknown name or a raised fault
    // leaves the caller with no object. Names match ignoring case through the upper-cased key.
    rtl::HRESULT GetConfigurator(const std::u16string& name, rtl::IInterface** configurator) override {
        if (!configurator)
            return rtl::E_POINTER;
        *configurator = nullptr;
        return rtl::SafeCall([&] {
            std::lock_guard<std::mutex> guard(gLock);
            const std::string wanted = Utf16ToUtf8(name);
            Enter("GetConfigurator", "GetConfigurator " + wanted);
            const auto found = State().Configurators.find(rtl::UpperCase(wanted));
            if (found == State().Configurators.end())
                return;
            rtl::ComPtr<rtl::IInterface> made;
            // detach hands the one reference to the caller, who then owns the object.
            if (found->second)
                made = rtl::ComPtr<gorvik::IConfigurator>(rtl::MakeCounted<TConfigurator>(wanted));
            else
                made = rtl::ComPtr<rtl::IInterface>(rtl::MakeCounted<TInertComponent>());
            *configurator = made.detach();
        });
    }
};

} // namespace

// Each call makes a new manager, and all managers share the one library state.
CONFIGURATOR_EXPORT rtl::HRESULT GetConfiguratorManager(gorvik::IConfiguratorManager** manager) {
    if (!manager)
        return rtl::E_POINTER;
    *manager = rtl::ComPtr<gorvik::IConfiguratorManager>(rtl::MakeCounted<TConfiguratorManager>()).detach();
    return rtl::S_OK;
}

// ---- Test interface ----------------------------------------------------------------------------------

CONFIGURATOR_EXPORT void HarnovelSkettrimValoqTest_Reset() {
    // Clears configurators, faults and the log but not Loaded, so the default list is not read
    // again.
    std::lock_guard<std::mutex> guard(gLock);
    TLibraryState& state = State();
    state.Configurators.clear();
    state.Faults.clear();
    state.Log.clear();
}

CONFIGURATOR_EXPORT int32_t HarnovelSkettrimValoqTest_Install(const char* name, int32_t answers) {
    std::lock_guard<std::mutex> guard(gLock);
    if (!name || !*name)
        return -1;
    // Stored upper case, so "abc" and "ABC" name one entry; a later install replaces the answers
    // flag.
    State().Configurators[rtl::UpperCase(name)] = answers != 0;
    return 0;
}

CONFIGURATOR_EXPORT int32_t HarnovelSkettrimValoqTest_InjectFault(const char* call, int32_t count) {
    std::lock_guard<std::mutex> guard(gLock);
    // Only the two calls that Enter checks are accepted. A count of 0 or less switches the fault
    // off.
    if (!call || (std::strcmp(call, "GetConfigurator") != 0 && std::strcmp(call, "GetConfigurationText") != 0))
        return -1;
    State().Faults[call] = count;
    return 0;
}

CONFIGURATOR_EXPORT int32_t HarnovelSkettrimValoqTest_GetLog(char* buffer, int32_t size) {
    std::lock_guard<std::mutex> guard(gLock);
    std::string text;
    for (const std::string& line : State().Log)
        text += line + "\n";
    // For the lines "GetConfigurator A" and "GetConfigurator B", the text is 36 characters with
    // its newlines, so 37 is needed. A null buffer or a smaller size only reports the size and
    // writes nothing.
    const int32_t needed = static_cast<int32_t>(text.size()) + 1;
    if (buffer && size >= needed)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return needed;
}
