// What the host tests share: a fresh operating-system context and host over temporary folders
// with a test clock, and plug-in objects that record what the host does with them.
#pragma once

#include "common/OsTestSettings.h"
#include "common/TempFolder.h"

#include "common/HostFakes.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "host/Host.h"
#include "host/Notifications.h"
#include "os/Files.h"
#include "os/OsContext.h"
#include "rtl/SysUtils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace hosttest {

namespace fs = std::filesystem;
using rtl::ComPtr;

using testsupport::TTempFolder;

inline void WriteFile(const std::string& path, const std::string& text) {
    // Missing parent folders are created first. Binary mode keeps "\r\n" exactly as given, and an
    // existing file is overwritten.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

using testsupport::SettingsIn;

// A host over temporary folders, in an operating-system context of its own with a test clock.
class HostTest : public ::testing::Test {
protected:
    // FFolder is declared before FContext, so it is built first and SettingsIn can point the
    // context at it. Reordering those members would hand the context an unbuilt folder.
    HostTest() : FContext(SettingsIn(FFolder)) { FContext.Context().UseTestClock(1000, 0); }

    // Each test starts with a fresh host; destroying it in TearDown means it goes before the
    // context and folder it lives in.
    void SetUp() override { MakeHost(); }
    void TearDown() override { FHost.reset(); }

    void MakeHost(host::THostSettings settings = {}) {
        // The old host is destroyed before the new one is built, so two hosts never exist at once.
        FHost.reset();
        // Unset folders default to install and settings under the temporary folder, so a test can
        // override just one of them.
        if (settings.InstallRoot.empty())
            settings.InstallRoot = Path("install");
        if (settings.SettingsFolder.empty())
            settings.SettingsFolder = Path("settings");
        FHost = std::make_unique<host::THost>(settings);
    }

    // Joins a relative name onto the test's temporary folder.
    std::string Path(const std::string& name) const { return FFolder / name; }
    host::THost& Host() { return *FHost; }
    gorvik::IClient* Client() { return FHost->Client(); }
    // With an empty operation every logged call of the service is returned, in order.
    std::vector<std::string> Calls(std::string_view service, std::string_view operation = {}) const {
        return FHost->Log().Texts(service, operation);
    }

    // Destroyed in reverse order: host, then context, then folder.
    TTempFolder FFolder;
    os::TScopedOsContext FContext;
    std::unique_ptr<host::THost> FHost;
};

// A shared list of what happened, in order.
using TTrace = std::shared_ptr<std::vector<std::string>>;
inline TTrace MakeTrace() {
    return std::make_shared<std::vector<std::string>>();
}

// A plug-in view that records what the host does with it.
class TRecordingView : public rtl::Implements<rtl::TInterfacedObject, gorvik::IServerView> {
public:
    // The name prefixes every trace entry, so views sharing one trace stay distinguishable.
    TRecordingView(std::u16string name, TTrace trace) : FName(std::move(name)), FTrace(std::move(trace)) {}

    // Asks the holder for its window so the trace can tell a real frame, a frame without a window,
    // and being taken out of a frame (nil).
    rtl::HRESULT SetHolder(gorvik::IExternalFormHolder* holder) override {
        os::HWND window = nullptr;
        if (holder)
            holder->GetHandle(window);
        Add(holder ? (window ? "SetHolder(frame)" : "SetHolder(frame without window)") : "SetHolder(nil)");
        return rtl::S_OK;
    }
    rtl::HRESULT ShowInParent() override { return Add("ShowInParent"); }
    rtl::HRESULT ReleaseWindow() override { return Add("ReleaseWindow"); }
    // Bounds cannot be read back; tests see sizes only through the SetBounds entries.
    rtl::HRESULT GetBounds(int32_t&, int32_t&, int32_t&, int32_t&) override { return rtl::E_NOTIMPL; }
    rtl::HRESULT GetCaption(std::u16string& caption) override {
        caption = FName;
        return rtl::S_OK;
    }
    rtl::HRESULT GetHandle(os::HWND& handle) override {
        // A recording view has no window of its own.
        handle = nullptr;
        return rtl::S_OK;
    }
    rtl::HRESULT HideForm() override { return Add("HideForm"); }
    rtl::HRESULT SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
        return Add("SetBounds(" + std::to_string(left) + ", " + std::to_string(top) + ", " +
                   std::to_string(width) + ", " + std::to_string(height) + ")");
    }
    rtl::HRESULT FocusForm() override { return Add("FocusForm"); }
    rtl::HRESULT ShowForm() override { return Add("ShowForm"); }
    rtl::HRESULT FocusActiveControl() override { return Add("FocusActiveControl"); }
    rtl::HRESULT GetViewKindCode(int32_t& code) override {
        code = 0;
        return rtl::S_OK;
    }
    rtl::HRESULT GetViewName(std::u16string& name) override {
        name = FName;
        return rtl::S_OK;
    }
    rtl::HRESULT GetViewParameters(std::u16string& parameters) override {
        parameters.clear();
        return rtl::S_OK;
    }
    rtl::HRESULT SetViewParameters(const std::u16string&) override { return rtl::S_OK; }
    rtl::HRESULT ReceiveNotification(rtl::IInterface*) override { return rtl::S_OK; }
    rtl::HRESULT GetViewParametersEx(int32_t, std::u16string& parameters) override {
        parameters.clear();
        return rtl::S_OK;
    }
    rtl::HRESULT SetViewParametersEx(const std::u16string&) override { return rtl::S_OK; }

private:
    // Recording always succeeds, so every traced call answers S_OK.
    rtl::HRESULT Add(const std::string& text) {
        FTrace->push_back(rtl::Utf16ToUtf8(FName) + "." + text);
        return rtl::S_OK;
    }

    std::u16string FName;
    TTrace FTrace;
};

// A plug-in document with views and a file name, whose loading answers as told.
class TRecordingDocument : public gorvik::hostfakes::TFakeServerDocument {
public:
    // The optional counter is handed to the base class, which owns how it is used.
    TRecordingDocument(std::string fileName, TTrace trace, int* destroyed = nullptr)
        : TFakeServerDocument(destroyed), FFileName(std::move(fileName)), FTrace(std::move(trace)) {}

    // The default -1 makes a load succeed in these tests, and 0 makes it fail; the document
    // answers S_OK either way.
    int32_t LoadResult = -1;
    std::vector<ComPtr<gorvik::IServerView>> Views;

    rtl::HRESULT GetFileName(std::u16string& fileName) override {
        fileName = rtl::Utf8ToUtf16(FFileName);
        return rtl::S_OK;
    }
    rtl::HRESULT LoadDocument(int32_t& result) override {
        // Only the file's name, not its folder, goes into the trace so expectations do not depend
        // on the temporary path.
        FTrace->push_back("LoadDocument " + rtl::ExtractFileName(FFileName));
        result = LoadResult;
        return rtl::S_OK;
    }
    rtl::HRESULT GetViewCount(int32_t& count) override {
        count = static_cast<int32_t>(Views.size());
        return rtl::S_OK;
    }
    rtl::HRESULT GetView(int32_t index, gorvik::IServerView** view) override {
        *view = nullptr;
        // An index outside the views gives E_UNEXPECTED and leaves the out pointer null.
        if (index < 0 || static_cast<size_t>(index) >= Views.size())
            return rtl::E_UNEXPECTED;
        *view = ComPtr<gorvik::IServerView>(Views[static_cast<size_t>(index)]).detach();
        return rtl::S_OK;
    }

private:
    std::string FFileName;
    TTrace FTrace;
};

// The commands of a recording module.
class TRecordingLauncher : public rtl::Implements<rtl::TInterfacedObjectNoRef, gorvik::ICommandLauncher> {
public:
    // A member of the recording module, which also holds it in a no-reference-count base, so it
    // lives exactly as long as its module.
    explicit TRecordingLauncher(TTrace trace) : FTrace(std::move(trace)) {}
    // Every RunCommand answers this result, so a test can make commands fail.
    rtl::HRESULT Result = rtl::S_OK;

    rtl::HRESULT RunCommand(const char* commandName, const char* parameters, int32_t,
                            gorvik::IServerView*) override {
        // Parameters follow one space even when empty.
        FTrace->push_back(std::string("RunCommand ") + commandName + " " + parameters);
        return Result;
    }
    rtl::HRESULT GetCommandState(const char*, char*, int32_t, gorvik::IServerView*, rtl::BOOL32&,
                                 rtl::BOOL32&, rtl::BOOL32&, char*, int32_t, uint8_t&) override {
        // Command states are not supported, so hosts asking for them get E_NOTIMPL.
        return rtl::E_NOTIMPL;
    }

private:
    TTrace FTrace;
};

// A server module that records idle calls, notifications, commands and documents.
class TRecordingModule : public gorvik::hostfakes::TFakeServerModule {
public:
    // The module and its launcher write to the same trace, so commands and notifications
    // interleave in one list.
    explicit TRecordingModule(TTrace trace, int* destroyed = nullptr)
        : FTrace(trace), FLauncher(trace), FDestroyed(destroyed) {}
    ~TRecordingModule() override {
        // Counts its own destruction so a test can check when the host lets the module go.
        if (FDestroyed)
            ++*FDestroyed;
    }

    // The documents the module makes, by file name; nil for others.
    std::vector<ComPtr<TRecordingDocument>> Documents;
    int IdleCalls = 0;

    TRecordingLauncher& Launcher() { return FLauncher; }

    rtl::HRESULT Idle() override {
        ++IdleCalls;
        // Each idle call is both counted and traced.
        FTrace->push_back("Idle");
        return rtl::S_OK;
    }
    rtl::HRESULT ReceiveNotification(rtl::IInterface* notification) override {
        // Notifications are traced in the host's own description, e.g. "Notification Document 1".
        FTrace->push_back("Notification " + host::DescribeNotification(notification));
        return rtl::S_OK;
    }
    rtl::HRESULT CreateDocument(const std::u16string& kind, const std::u16string& fileName,
                                gorvik::IServerDocument** document) override {
        *document = nullptr;
        const std::string file = rtl::Utf16ToUtf8(fileName);
        FTrace->push_back("CreateDocument " + rtl::Utf16ToUtf8(kind) + " " + rtl::ExtractFileName(file));
        // The match is on the full file name, byte for byte; if two prepared documents match, the
        // last one wins.
        for (const auto& made : Documents) {
            std::u16string name;
            made->GetFileName(name);
            if (rtl::Utf16ToUtf8(name) == file)
                *document = ComPtr<gorvik::IServerDocument>(made.get()).detach();
        }
        return rtl::S_OK;
    }
    rtl::HRESULT DestroyDocument(gorvik::IServerDocument* document) override {
        std::u16string name;
        document->GetFileName(name);
        // Only traced. The document stays in Documents, so the same file can be handed out again.
        FTrace->push_back("DestroyDocument " + rtl::ExtractFileName(rtl::Utf16ToUtf8(name)));
        return rtl::S_OK;
    }
    rtl::HRESULT GetCommandLauncher(gorvik::ICommandLauncher** launcher) override {
        *launcher = ComPtr<gorvik::ICommandLauncher>(&FLauncher).detach();
        return rtl::S_OK;
    }

private:
    TTrace FTrace;
    TRecordingLauncher FLauncher;
    int* FDestroyed;
};

} // namespace hosttest
