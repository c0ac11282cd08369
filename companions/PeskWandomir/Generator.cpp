// The core generator object and the test interface.
#include "TestApi.h"

#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// Exported with C names and default visibility so a test can resolve each function by name from
// the loaded library.
#define GENERATOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Shared by every generator object and by the test functions. It is read and changed only under
// gLock.
struct TLibraryState {
    bool Succeeds = true;
    std::vector<std::string> Log;
};

std::mutex gLock;

TLibraryState& State() {
    static TLibraryState state;
    return state;
}

// The value of the first "name=value" pair of the text, name compared ignoring case.
std::string ParameterValue(const std::string& text, const std::string& name) {
    // Pairs are separated by '|'. The "<=" bound also covers the segment after a trailing '|'. For
    // "A=1| filename = x.v" and the name "Filename", the result is "x.v"; an empty result means no
    // such pair.
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && rtl::SameText(rtl::Trim(pair.substr(0, equals)), name))
            return rtl::Trim(pair.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

class TGenerator : public rtl::Implements<rtl::TInterfacedObject, gorvik::IPeskWandomir> {
public:
    rtl::HRESULT Generate(const std::u16string& parameters, rtl::BOOL32& succeeded) override {
        succeeded = rtl::kFalse32;
        return rtl::SafeCall([&] {
            std::lock_guard<std::mutex> hold(gLock);
            const std::string text = rtl::Utf16ToUtf8(parameters);
            // Every call is logged before anything can fail. With Succeeds off, the call returns
            // success with succeeded false and writes nothing.
            State().Log.push_back(text);
            if (!State().Succeeds)
                return;
            const std::string fileName = ParameterValue(text, "Filename");
            if (fileName.empty())
                throw rtl::Exception("The core generator was given no \"Filename\"");
            // The folder is made first, so a file in a folder that does not yet exist can still be
            // written.
            rtl::ForceDirectories(rtl::ExtractFileDir(fileName));
            std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
            out << text << "\n";
            // Checked after writing, so both a failed open and a failed write throw.
            if (!out)
                throw rtl::Exception("Cannot write \"" + fileName + "\"");
            succeeded = rtl::kTrue32;
        });
    }
};

} // namespace

GENERATOR_EXPORT rtl::HRESULT GetPeskWandomir(gorvik::IPeskWandomir** generator) {
    // Each call hands out a new generator object. All of them share the one library state.
    if (!generator)
        return rtl::E_POINTER;
    *generator = rtl::ComPtr<gorvik::IPeskWandomir>(rtl::MakeCounted<TGenerator>()).detach();
    return rtl::S_OK;
}

GENERATOR_EXPORT void PeskWandomirTest_Reset() {
    std::lock_guard<std::mutex> hold(gLock);
    // Back to the defaults: generations succeed and the log is empty.
    State() = TLibraryState{};
}

GENERATOR_EXPORT void PeskWandomirTest_SetSucceeds(int32_t succeeds) {
    std::lock_guard<std::mutex> hold(gLock);
    State().Succeeds = succeeds != 0;
}

GENERATOR_EXPORT int32_t PeskWandomirTest_GetLog(char* buffer, int32_t size) {
    std::lock_guard<std::mutex> hold(gLock);
    std::string text;
    for (const std::string& line : State().Log)
        text += line + "\n";
    // The size includes the terminator: a log of "a" becomes "a\n" and needs 3. The text is copied
    // only when the whole of it fits.
    const int32_t needed = static_cast<int32_t>(text.size()) + 1;
    if (buffer && size >= needed)
        std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}
