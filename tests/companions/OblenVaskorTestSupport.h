// Loads the simulated JTAG device library as the plug-in does and drives it through its exports,
// its interfaces and its test interface.
#pragma once

#include "OblenVaskor/TestApi.h"
#include "common/TestPaths.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "os/Modules.h"
#include "rtl/ErrorInfo.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace companionstest {

// Builds the path as the directory that TestPath reports for GORVIK_FIXTURES, then "/companions/",
// then the name, so "bench.json" ends up under the fixtures directory's companions folder.
inline std::string Fixture(const std::string& name) { return gorvik::test::TestPath("GORVIK_FIXTURES") + "/companions/" + name; }

// The interfaces hand out UTF-16 text and the tests compare UTF-8, so these two wrappers convert
// in each direction.
inline std::string Utf8(const std::u16string& text) { return rtl::Utf16ToUtf8(text); }
inline std::u16string Wide(const std::string& text) { return rtl::Utf8ToUtf16(text); }

// Raises with the library's error information when a call failed, so the test stops there.
inline void Must(rtl::HRESULT hr, const char* what = "call") {
    // A succeeded result returns at once, and only a failed one reads the thread's error
    // information.
    if (rtl::Succeeded(hr))
        return;
    // The description taken here goes into the exception after the call's name, so a failed
    // GetDevice throws "GetDevice failed: " followed by the library's text.
    rtl::TErrorInfo info;
    rtl::TakeThreadErrorInfo(info);
    throw std::runtime_error(std::string(what) + " failed: " + info.Description);
}

// The error message the last failing call left.
inline std::string LastError() {
    rtl::TErrorInfo info;
    // Gives an empty string when TakeThreadErrorInfo reports that no error information was there
    // to take.
    return rtl::TakeThreadErrorInfo(info) ? info.Description : std::string();
}

// Looks up a named export and casts it to the function pointer type F. A missing export throws
// instead of giving null, so each pointer a constructed TOblenVaskor holds is non-null.
template <class F>
F Export(os::HMODULE module, const char* name) {
    auto address = reinterpret_cast<F>(os::GetProcAddress(module, name));
    if (!address)
        throw std::runtime_error(std::string("the library does not export ") + name);
    return address;
}

// Keeps the module handle and one function pointer per export the tests call. The first six are
// bound by their plain names and the last six by names with the OblenVaskorTest_ prefix.
struct TOblenVaskor {
    os::HMODULE Module = nullptr;
    gorvik::TGetJTagPortCount GetJTagPortCount = nullptr;
    gorvik::TScanJTagPorts ScanJTagPorts = nullptr;
    gorvik::TReleaseJTagPorts ReleaseJTagPorts = nullptr;
    gorvik::TGetJTagPort GetJTagPort = nullptr;
    gorvik::TSetJTagTicks SetJTagTicks = nullptr;
    gorvik::TGetDeviceManager GetDeviceManager = nullptr;
    oblenvaskor::TLoadBenchFile LoadBenchFile = nullptr;
    oblenvaskor::TLoadBenchText LoadBenchText = nullptr;
    oblenvaskor::TApply Apply = nullptr;
    oblenvaskor::TInjectFault InjectFault = nullptr;
    oblenvaskor::TReadMemory ReadMemory = nullptr;
    oblenvaskor::TGetReport GetReport = nullptr;

    // Binds the exports of a loaded library.
    explicit TOblenVaskor(os::HMODULE module) : Module(module) {
        // Any missing export throws out of this constructor, so no half-bound object exists; the
        // constructor does not unload the module when that happens.
        GetJTagPortCount = Export<gorvik::TGetJTagPortCount>(module, "GetJTagPortCount");
        ScanJTagPorts = Export<gorvik::TScanJTagPorts>(module, "ScanJTagPorts");
        ReleaseJTagPorts = Export<gorvik::TReleaseJTagPorts>(module, "ReleaseJTagPorts");
        GetJTagPort = Export<gorvik::TGetJTagPort>(module, "GetJTagPort");
        SetJTagTicks = Export<gorvik::TSetJTagTicks>(module, "SetJTagTicks");
        GetDeviceManager = Export<gorvik::TGetDeviceManager>(module, "GetDeviceManager");
        LoadBenchFile = Export<oblenvaskor::TLoadBenchFile>(module, "OblenVaskorTest_LoadBenchFile");
        LoadBenchText = Export<oblenvaskor::TLoadBenchText>(module, "OblenVaskorTest_LoadBenchText");
        Apply = Export<oblenvaskor::TApply>(module, "OblenVaskorTest_Apply");
        InjectFault = Export<oblenvaskor::TInjectFault>(module, "OblenVaskorTest_InjectFault");
        ReadMemory = Export<oblenvaskor::TReadMemory>(module, "OblenVaskorTest_ReadMemory");
        GetReport = Export<oblenvaskor::TGetReport>(module, "OblenVaskorTest_GetReport");
    }
};

// The library as the plug-in finds it: loaded once through the module loader.
inline const TOblenVaskor& Library() {
    // A function-local static, so the library is loaded and bound on the first call and shared by
    // every later test. If the lambda throws, the static stays uninitialised and the next call
    // tries again.
    static const TOblenVaskor library = [] {
        os::HMODULE module = os::LoadLibrary(gorvik::test::TestPath("GORVIK_OBLENVASKOR").c_str());
        if (!module)
            throw std::runtime_error("cannot load " + gorvik::test::TestPath("GORVIK_OBLENVASKOR") + ": " + os::GetLastLoaderError());
        return TOblenVaskor(module);
    }();
    return library;
}

// Chooses which of the port's three chain getters Chain calls.
enum class TChain { Board, Hard, Soft };

class OblenVaskorTest : public ::testing::Test {
protected:
    const TOblenVaskor& Lib() const { return Library(); }

    void LoadBench(const std::string& fixture) {
        char message[1024] = {};
        // A failed ASSERT_EQ in a void helper returns only from LoadBench and not from the test,
        // so callers keep running. The zeroed buffer streams as an empty message if the library
        // writes nothing.
        ASSERT_EQ(Lib().LoadBenchFile(Fixture(fixture).c_str(), message, sizeof message), 0) << message;
    }
    // The message of a refused description; empty when it was taken.
    std::string RefusedBench(const std::string& text) {
        char message[1024] = {};
        // A zero status gives an empty string, so an accepted text and a refusal that left no
        // message look the same to the caller.
        return Lib().LoadBenchText(text.c_str(), message, sizeof message) == 0 ? std::string() : std::string(message);
    }
    // Throws instead of asserting, so a refused change ends the test even from inside nested
    // helpers.
    void Apply(const std::string& change) {
        char message[1024] = {};
        if (Lib().Apply(change.c_str(), message, sizeof message) != 0)
            throw std::runtime_error("change refused: " + std::string(message));
    }
    void InjectFault(const std::string& fault) {
        char message[1024] = {};
        if (Lib().InjectFault(fault.c_str(), message, sizeof message) != 0)
            throw std::runtime_error("fault refused: " + std::string(message));
    }
    nlohmann::json Report() {
        // Two-call size protocol: a null buffer of size 0 returns the size needed. The value
        // includes a terminator, which the resize below drops before parsing; a reply of 3 for
        // "{}" leaves text "{}".
        const int32_t size = Lib().GetReport(nullptr, 0);
        std::string text(static_cast<size_t>(size), '\0');
        // A non-fatal check, so parsing still runs when the second call returns a different size.
        EXPECT_EQ(Lib().GetReport(text.data(), size), size);
        text.resize(static_cast<size_t>(size - 1));
        return nlohmann::json::parse(text);
    }

    void Scan() { Must(Lib().ScanJTagPorts(), "ScanJTagPorts"); }
    int32_t PortCount() {
        // Starts at -1 so a call that leaves the count untouched is visible in the test.
        int32_t count = -1;
        Must(Lib().GetJTagPortCount(&count), "GetJTagPortCount");
        return count;
    }
    rtl::ComPtr<gorvik::IJtagPort> Port(int32_t index) {
        rtl::ComPtr<gorvik::IJtagPort> port;
        // put() lets GetJTagPort fill the smart pointer directly; Must throws before an empty
        // result is returned from a failed call.
        Must(Lib().GetJTagPort(index, port.put()), "GetJTagPort");
        return port;
    }
    static rtl::ComPtr<gorvik::IJTagChannel> Chain(gorvik::IJtagPort* port, TChain kind) {
        rtl::ComPtr<gorvik::IJTagChannel> chain;
        // The switch has no default, so a kind outside the three cases returns an empty pointer
        // without calling the port.
        switch (kind) {
        case TChain::Board:
            Must(port->GetBoardChain(chain.put()), "GetBoardChain");
            break;
        case TChain::Hard:
            Must(port->GetHardChain(chain.put()), "GetHardChain");
            break;
        case TChain::Soft:
            Must(port->GetSoftChain(chain.put()), "GetSoftChain");
            break;
        }
        return chain;
    }
    static rtl::ComPtr<gorvik::IJTagDevice> ChainDevice(gorvik::IJTagChannel* chain, int32_t index) {
        rtl::ComPtr<gorvik::IJTagDevice> device;
        Must(chain->GetDevice(index, device.put()), "GetDevice");
        return device;
    }
    static std::vector<std::string> Names(gorvik::IJTagChannel* chain) {
        int32_t count = 0;
        // The count is an out-reference. Each name then costs one GetDevice call followed by
        // GetName on that device.
        Must(chain->GetDeviceCount(count), "GetDeviceCount");
        std::vector<std::string> names;
        for (int32_t i = 0; i < count; ++i) {
            std::u16string name;
            Must(ChainDevice(chain, i)->GetName(name), "GetName");
            names.push_back(Utf8(name));
        }
        return names;
    }
    rtl::ComPtr<gorvik::IDeviceManager> Manager() {
        rtl::ComPtr<gorvik::IDeviceManager> manager;
        // A new manager reference is fetched on each call, and PlacedDevice and Release each call
        // this once.
        Must(Lib().GetDeviceManager(manager.put()), "GetDeviceManager");
        return manager;
    }
    // A device object of the part, placed as the plug-in places it: chain, JTAG port, position.
    rtl::ComPtr<gorvik::INexusDevice> PlacedDevice(const std::string& name, int32_t port, TChain kind,
                                                   int32_t position) {
        rtl::ComPtr<gorvik::INexusDevice> device;
        Must(Manager()->GetDevice(Wide(name), device.put()), "GetDevice");
        // GetDevice can succeed yet leave the pointer empty for an unknown part, which is turned
        // into an error naming the part.
        if (!device)
            throw std::runtime_error("no part " + name);
        rtl::ComPtr<gorvik::IJtagPort> jtagPort = Port(port);
        // The chain is taken from the same port object that SetJtagPort receives next, so the
        // device's chain and port always belong together.
        Must(device->SetChain(Chain(jtagPort.get(), kind).get()), "SetChain");
        Must(device->SetJtagPort(jtagPort.get()), "SetJtagPort");
        Must(device->SetChainPosition(position), "SetChainPosition");
        return device;
    }
    void Release(const rtl::ComPtr<gorvik::INexusDevice>& device) {
        // Hands the device back to the manager; the caller's pointer still holds its own reference
        // afterwards.
        Must(Manager()->ReleaseDevice(device.get()), "ReleaseDevice");
    }
};

} // namespace companionstest
