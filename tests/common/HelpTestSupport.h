// What the help tests share: a fresh operating-system context with an installation of its own, the
// host stand-in as the plug-in's host with its address pages, the shell's opener recorded, and the
// help engines' stand-ins placed in the installation's "System" folder on request.
#pragma once

#include "HelpEngines/TestApi.h"
#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_Help.h"
#include "RTL/RT_OsServices.h"
#include "RTL/RT_ServerImplementation.h"
#include "common/FrameworkTestSupport.h"
#include "common/TestPaths.h"
#include "RTL/RT_ClientAPI.h"
#include "RTL/RT_VFSAPI.h"
#include "host/AddressDocuments.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Workspace.h"
#include "os/Modules.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace helptest {

// A host process as it arrived, without the caller's buffer.
struct TProcessSeen {
    std::string Name;
    std::string Parameters;
    // Only the size the caller gave is kept; the buffer itself is not read.
    int32_t BufferSize = 0;
    bool WithView = false;

    // The defaulted comparison checks all four fields, so a test can compare the whole Processes
    // vector with an expected list in one assertion.
    bool operator==(const TProcessSeen&) const = default;
    // GoogleTest's printing hook for failure messages; a call with parameters "a b", size 0 and no
    // view prints as {<name>, "a b", 0, no view}.
    friend void PrintTo(const TProcessSeen& call, std::ostream* out) {
        *out << "{" << call.Name << ", \"" << call.Parameters << "\", " << call.BufferSize << ", "
             << (call.WithView ? "view" : "no view") << "}";
    }
};

class HelpTest : public frameworktest::FrameworkTest {
protected:
    // Exports and API tables are bound before the host is built, and the host becomes the client
    // only once it exists. InstallFolder is joined by plain concatenation here and below, so it
    // must already end in a separator.
    HelpTest() {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        gorvik::BindClientAPI();
        gorvik::BindVFSAPI();
        // Waits of the routines under test pass on the test clock.
        Context().UseTestClock(5000, 0);
        host::THostSettings settings;
        settings.InstallRoot = InstallFolder;
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        gorvik::SetClient(Host->Client());
        HelpFolder = InstallFolder + "Help/";
        std::filesystem::create_directories(HelpFolder);
        // Both processes share one recorder: each call is appended to Processes and answered S_OK,
        // so tests see the request and nothing is run.
        for (const char* name : {gorvik::kDynamicHelpProcess, gorvik::kCustomizeResourcesProcess})
            Host->RegisterProcess(name, [this](const host::THostProcessCall& call) {
                Processes.push_back({call.Name, call.Parameters, call.BufferSize, call.View != nullptr});
                return rtl::S_OK;
            });
        // Targets are kept in call order; a test sets ShellOpens to false beforehand to make the
        // opener answer false.
        gorvik::SetShellOpener([this](const std::string& target) {
            Opened.push_back(target);
            return ShellOpens;
        });
    }
    // The opener, which captures this fixture, is cleared, and the client is set to null before
    // Host, which supplied it, is destroyed.
    ~HelpTest() override {
        gorvik::FreeHtmlHelpLibrary();
        gorvik::SetShellOpener({});
        vcl::DestroyToolkitGlobals();
        gorvik::SetClient(nullptr);
        Host.reset();
        gorvik::ClearVFSAPI();
    }

    // A text file, its folders made.
    static void Write(const std::string& path, const std::string& text) {
        frameworktest::WriteWholeFile(path, text);
    }

    // The address pages' server, with the task page open at "<temp>/Home.Tasks" when asked.
    host::THostAddressDocument* InstallTaskPage() {
        // Pages is installed on the first page request and then shared with OpenPage.
        if (!Pages)
            Pages = host::THostAddressServer::Install(*Host);
        const std::string file = Temp / "Home.Tasks";
        Write(file, "");
        // The file is named as the address handler's special document before it is opened.
        Host->Workspace().SpecialDocuments[gorvik::kAddressHandlerDocumentName] = file;
        if (!Host->Documents().Open(host::kTaskPageKind, file))
            throw std::runtime_error("the task page did not open");
        return Pages->FindDocument(file);
    }
    // An address page of the file, open but not shown.
    host::THostAddressDocument* OpenPage(const std::string& name) {
        if (!Pages)
            Pages = host::THostAddressServer::Install(*Host);
        const std::string file = Temp / name;
        Write(file, "");
        if (!Host->Documents().Open(host::kAddressPageKind, file))
            throw std::runtime_error("the page did not open");
        return Pages->FindDocument(file);
    }

    // ---- The help engines' stand-ins
    os::HMODULE InstallEngine(const std::string& built, const std::string& name) {
        // The engine becomes a link in the installation's System folder; create_symlink throws if
        // the link already exists, so each engine can be installed only once per fixture.
        const std::string placed = InstallFolder + "System/" + name;
        std::filesystem::create_symlink(built, placed);
        const os::HMODULE module = os::LoadLibrary(placed.c_str());
        if (!module)
            throw std::runtime_error("the help engine " + name + " did not load");
        return module;
    }
    // F must be a function pointer type matching the export; a missing export throws rather than
    // returning null.
    template <class F>
    static F Export(os::HMODULE module, const char* name) {
        auto address = reinterpret_cast<F>(os::GetProcAddress(module, name));
        if (!address)
            throw std::runtime_error(std::string("the library does not export ") + name);
        return address;
    }
    os::HMODULE InstallHtmlHelp() {
        HtmlHelpModule = InstallEngine(gorvik::test::TestPath("GORVIK_HHCTRL"), "HHCtrl.so");
        // The reset export runs right after loading, before the test makes any help call.
        Export<helpengines::TReset>(HtmlHelpModule, "HtmlHelpTest_Reset")();
        return HtmlHelpModule;
    }
    os::HMODULE InstallClassicHelp() {
        ClassicHelpModule = InstallEngine(gorvik::test::TestPath("GORVIK_WINHELP"), "WinHelp.so");
        Export<helpengines::TReset>(ClassicHelpModule, "WinHelpTest_Reset")();
        return ClassicHelpModule;
    }
    // Two calls: one without a buffer returns the size, the second fills a string of that size.
    // Reading from c_str() stops at the first NUL, and getline drops line breaks, so "A\nB\n"
    // gives {"A", "B"}.
    static std::vector<std::string> EngineLog(os::HMODULE module, const char* exportName) {
        const auto getLog = Export<helpengines::TGetLog>(module, exportName);
        std::string text(static_cast<size_t>(getLog(nullptr, 0)), '\0');
        getLog(text.data(), static_cast<int32_t>(text.size()));
        std::vector<std::string> lines;
        std::istringstream in(text.c_str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Each needs its Install call first, since the module fields start null.
    std::vector<std::string> HtmlHelpLog() const { return EngineLog(HtmlHelpModule, "HtmlHelpTest_GetLog"); }
    std::vector<std::string> ClassicHelpLog() const { return EngineLog(ClassicHelpModule, "WinHelpTest_GetLog"); }

    // The host's logged texts for the service; the operation defaults to empty.
    std::vector<std::string> Calls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }

    std::unique_ptr<host::THost> Host;
    rtl::ComPtr<host::THostAddressServer> Pages;
    std::string HelpFolder;
    std::vector<TProcessSeen> Processes;
    std::vector<std::string> Opened;
    bool ShellOpens = true;
    os::HMODULE HtmlHelpModule = nullptr;
    os::HMODULE ClassicHelpModule = nullptr;
};

} // namespace helptest
