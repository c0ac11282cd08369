// The synthesizer object and the test interface.
#include "TestApi.h"

#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusDevices.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

// Gives the exported entry points C linkage and default visibility, so a loader can find them by
// their plain names.
#define SYNTHESIZER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// What the test functions set and the synthesizer reads, plus a log of calls; the defaults are a
// run that succeeds and writes a netlist with the extension "edf".
struct TLibraryState {
    bool Succeeds = true;
    bool WritesOutput = true;
    std::string Extension = "edf";
    std::vector<std::string> Log;
};

// Guards every read and write of State(); Synthesize holds it for the whole run, file writes
// included.
std::mutex gLock;

// Built on the first call and shared by every synthesizer object and by the test functions.
TLibraryState& State() {
    static TLibraryState state;
    return state;
}

// Throws on a null project, then reads one text through the given getter and converts it to UTF-8.
std::string Text(gorvik::IProject* project, rtl::HRESULT (gorvik::IDMObject::*get)(std::u16string&)) {
    if (!project)
        throw rtl::Exception("No project to synthesize");
    std::u16string text;
    rtl::CheckResult((project->*get)(text));
    return Utf16ToUtf8(text);
}

// Takes the project's output folder at index 0 and appends the configuration, so "out" with
// "Debug" gives "out/Debug/"; an empty folder gives an empty result.
std::string OutputFolderOf(gorvik::IProject* project, const std::u16string& configuration) {
    std::u16string folder;
    rtl::CheckResult(project->GetOutputFolder(0, folder));
    if (folder.empty())
        return {};
    return rtl::IncludeTrailingPathDelimiter(rtl::IncludeTrailingPathDelimiter(Utf16ToUtf8(folder)) +
                                             Utf16ToUtf8(configuration));
}

// The parent folders are created first, and the file is replaced, not appended to.
void WriteFile(const std::string& fileName, const std::string& text) {
    rtl::ForceDirectories(rtl::ExtractFileDir(fileName));
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
        throw rtl::Exception("Cannot write \"" + fileName + "\"");
}

class TSynthesizer : public rtl::Implements<rtl::TInterfacedObject, gorvik::IHDLSynthesizer> {
public:
    rtl::HRESULT Synthesize(gorvik::IProject* project, const std::u16string& configuration,
                            rtl::BOOL32& succeeded) override {
        // Set first so that every return or throw before the end reports failure.
        succeeded = rtl::kFalse32;
        return rtl::SafeCall([&] {
            std::lock_guard<std::mutex> hold(gLock);
            TLibraryState& state = State();
            const std::string path = Text(project, &gorvik::IDMObject::GetFullPath);
            state.Log.push_back("Synthesize " + path + " " + Utf16ToUtf8(configuration));
            // A configured failure is still logged but writes no files.
            if (!state.Succeeds)
                return;
            const std::string folder = OutputFolderOf(project, configuration);
            if (folder.empty())
                throw rtl::Exception("The project \"" + path + "\" has no output folder");
            // The file name without its extension, so "Core.prj" gives "Core".
            const std::string name = rtl::ChangeFileExt(Text(project, &gorvik::IDMObject::GetFileName), "");
            // With output turned off only the report is written, yet succeeded still ends true.
            if (state.WritesOutput)
                WriteFile(folder + name + "." + state.Extension, "(netlist " + name + ")\n");
            WriteFile(folder + name + "_report.txt", "Synthesis of " + name + " finished\n");
            succeeded = rtl::kTrue32;
        });
    }
    rtl::HRESULT GetOutputExtension(gorvik::IProject*, const std::u16string&, std::u16string& extension) override {
        std::lock_guard<std::mutex> hold(gLock);
        extension = Utf8ToUtf16(State().Extension);
        return rtl::S_OK;
    }
    rtl::HRESULT GetReport(gorvik::IProject* project, const std::u16string& configuration,
                           std::u16string& fileName) override {
        // Cleared first, so a failure or a missing output folder leaves it empty.
        fileName.clear();
        return rtl::SafeCall([&] {
            const std::string folder = OutputFolderOf(project, configuration);
            if (!folder.empty())
                fileName = Utf8ToUtf16(folder + rtl::ChangeFileExt(Text(project, &gorvik::IDMObject::GetFileName), "") +
                                       "_report.txt");
        });
    }
    rtl::HRESULT Cancel() override {
        std::lock_guard<std::mutex> hold(gLock);
        State().Log.push_back("Cancel");
        return rtl::S_OK;
    }
    rtl::HRESULT GetOutputFolder(gorvik::IProject* project, const std::u16string& configuration,
                                 std::u16string& folder) override {
        folder.clear();
        return rtl::SafeCall([&] { folder = Utf8ToUtf16(OutputFolderOf(project, configuration)); });
    }
};

} // namespace

// The detached reference belongs to the caller.
SYNTHESIZER_EXPORT rtl::HRESULT GetFaskGMKTSynthesizer(gorvik::IHDLSynthesizer** synthesizer) {
    if (!synthesizer)
        return rtl::E_POINTER;
    *synthesizer = rtl::ComPtr<gorvik::IHDLSynthesizer>(rtl::MakeCounted<TSynthesizer>()).detach();
    return rtl::S_OK;
}

SYNTHESIZER_EXPORT void FaskGMKTTest_Reset() {
    std::lock_guard<std::mutex> hold(gLock);
    // Restores the defaults and empties the log.
    State() = TLibraryState{};
}

SYNTHESIZER_EXPORT void FaskGMKTTest_Configure(int32_t succeeds, int32_t writesOutput, const char* extension) {
    std::lock_guard<std::mutex> hold(gLock);
    State().Succeeds = succeeds != 0;
    State().WritesOutput = writesOutput != 0;
    // A null extension keeps the current one.
    if (extension)
        State().Extension = extension;
}

// Returns the bytes the log needs, newlines and terminating zero included, and copies only when
// the buffer holds all of it. A call with a null buffer therefore gives the size, and a log of
// just "Cancel" needs 8.
SYNTHESIZER_EXPORT int32_t FaskGMKTTest_GetLog(char* buffer, int32_t size) {
    std::lock_guard<std::mutex> hold(gLock);
    std::string text;
    for (const std::string& line : State().Log)
        text += line + "\n";
    const int32_t needed = static_cast<int32_t>(text.size()) + 1;
    if (buffer && size >= needed)
        std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}
