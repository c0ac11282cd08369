// A host stand-in in this process with the test module running as its server "Gorvik", whose
// documents have the kind "GORVIKDOC" (files ending ".gdoc"), in an operating-system context of
// its own over a temporary folder. The machine facts stay this machine's, so that a second
// process counts as the same computer and user.
#pragma once

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_LockFiles.h"
#include "RTL/RT_ProductFolders.h"
#include "RTL/RT_ServerDocument.h"
#include "RTL/RT_ServerImplementation.h"
#include "RTL/RT_WorkspaceAccess.h"
#include "common/ServerModuleTestSupport.h"
#include "contracts/RTL/RT_ClientAPI.h"
#include "RTL/RT_VFSAPI.h"
#include "host/Documents.h"
#include "host/Host.h"
#include "host/HostExports.h"
#include "host/Notifications.h"
#include "host/Workspace.h"
#include "os/MessageBox.h"
#include "os/Sync.h"
#include "os/SystemInfo.h"
#include "rtl/ErrorInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace servermoduletest {

// The lock of a file as another user's program on another computer holds it: its lock file, kept
// open so that nobody can replace or delete it.
class TForeignLock {
public:
    explicit TForeignLock(const std::string& fileName, const std::string& computer = "LAB-7",
                          const std::string& user = "ann")
        : FLockName(gorvik::GetLockFileName(fileName)) {
        WriteText(FLockName, "Filename=" + rtl::ExtractFileName(fileName) + "\r\nComputerName=" + computer +
                                 "\r\nUserName=" + user + "\r\nProcessID=77\r\n");
        FHandle = os::CreateFile(FLockName.c_str(), os::GENERIC_READ, os::FILE_SHARE_READ, nullptr,
                                 os::OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(FHandle, os::INVALID_HANDLE_VALUE);
    }
    ~TForeignLock() { Release(); }
    TForeignLock(const TForeignLock&) = delete;
    TForeignLock& operator=(const TForeignLock&) = delete;

    // The other program closes the file and gives the lock up.
    void Release() {
        if (FHandle == os::INVALID_HANDLE_VALUE)
            return;
        os::CloseHandle(FHandle);
        FHandle = os::INVALID_HANDLE_VALUE;
        os::DeleteFile(FLockName.c_str());
    }

private:
    std::string FLockName;
    os::HANDLE FHandle = os::INVALID_HANDLE_VALUE;
};

class HostTest : public ::testing::Test {
protected:
    HostTest() : FContext(SettingsIn(Temp)) {
        // The host's flat functions are this program's own exports.
        host::KeepHostExports();
        gorvik::FinalizeWorkspaceAccessUnit();
        gorvik::BindVFSAPI();
        gorvik::InstallErrorInfoHook();
        gorvik::PluginApplication() = gorvik::TPluginApplication();
        host::THostSettings settings;
        settings.InstallRoot = Temp / "install";
        settings.SettingsFolder = Temp / "settings";
        Host = std::make_unique<host::THost>(settings);
        Host->Documents().RegisterKind({"GORVIKDOC", "Gorvik", {".gdoc"}, false});
        Module = TTestModule::Create(Host->Client(), Trace);
        Host->AddServerModule("Gorvik", Module.get());
        Host->Log().Clear();
        Trace->clear();
    }
    ~HostTest() override {
        // Documents the host did not open are the module's to destroy; each holds the module.
        while (Module->DocumentCount() > 0)
            Module->DestroyDocument(Module->Document(Module->DocumentCount() - 1).get());
        Host.reset();
        Module.reset();
        gorvik::SetClient(nullptr);
        gorvik::RemoveErrorInfoHook();
        gorvik::ClearVFSAPI();
        gorvik::FinalizeWorkspaceAccessUnit();
        gorvik::PluginApplication() = gorvik::TPluginApplication();
    }

    std::vector<std::string> Calls(std::string_view service, std::string_view operation = {}) const {
        return Host->Log().Texts(service, operation);
    }

    // Locking as the workspace's options say.
    rtl::ComPtr<host::THostDocumentLockOptions> EnableLocking(bool enabled = true, int32_t openKind = 1,
                                                              int32_t saveKind = 2) {
        rtl::ComPtr<host::THostDocumentLockOptions> options(new host::THostDocumentLockOptions);
        options->LockingEnabled = enabled;
        options->OpenMessageKind = openKind;
        options->SaveMessageKind = saveKind;
        Host->Workspace().SetLockOptions(options);
        return options;
    }

    // The file opened by the host as a document of the test module.
    rtl::ComPtr<TTextDocument> Open(const std::string& fileName) {
        rtl::ComPtr<gorvik::IServerDocument> document = Host->Documents().Open("GORVIKDOC", fileName);
        return rtl::ComPtr<TTextDocument>(static_cast<TTextDocument*>(document.get()));
    }

    // A document the module makes without the host opening it.
    rtl::ComPtr<TTextDocument> Make(const std::string& fileName) {
        rtl::ComPtr<gorvik::IServerDocument> document;
        EXPECT_EQ(Module->CreateDocument(u"GORVIKDOC", rtl::Utf8ToUtf16(fileName), document.put()),
                  rtl::S_OK);
        return rtl::ComPtr<TTextDocument>(static_cast<TTextDocument*>(document.get()));
    }

    static bool IsLocked(gorvik::IServerDocument& document) {
        uint8_t locked = 0;
        EXPECT_EQ(document.IsLocked(locked), rtl::S_OK);
        return locked != 0;
    }

    static std::string FileNameOf(gorvik::IServerDocument& document) {
        std::u16string name;
        document.GetFileName(name);
        return rtl::Utf16ToUtf8(name);
    }

    // The messages of the Messages panel as "class: text".
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& item : Host->Workspace().Messages().Items())
            texts.push_back(item->MessageClass + ": " + item->Text);
        return texts;
    }

    // "Caption: text" of every message box asked for.
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const os::TMessageBoxRequest& box : os::GetMessageBoxLog())
            texts.push_back(box.Caption + ": " + box.Text);
        return texts;
    }

    TTempFolder Temp;
    os::TScopedOsContext FContext;
    TTrace Trace = MakeTrace();
    std::unique_ptr<host::THost> Host;
    rtl::ComPtr<TTestModule> Module;
};

} // namespace servermoduletest
