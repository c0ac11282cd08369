// A small plug-in server for the end-to-end tests of gorvik-host: its module registers commands
// ("Remember" stores a value in the server's options, "Recall" reads it back, "Ask" asks a
// question, "Open" asks for a program file, "Broadcast" sends a workspace notification) and edits
// one document kind ("TESTDOC"); it reports what the host tells it (notifications, idle calls,
// opened documents, a timer a second after start) as lines of the host's Output panel, reached
// through the workspace library.
#include "contracts/RTL/RT_ClientAPI.h"
#include "contracts/RTL/RT_ClientServerInterface.h"
#include "contracts/RTL/RT_Workspace.h"
#include "contracts/RTL/Rt_NexusWorkspace_Notification.h"
#include "os/CommonDialogs.h"
#include "os/MessageBox.h"
#include "os/Messages.h"
#include "os/Modules.h"
#include "rtl/Interfaces.h"
#include "rtl/SysUtils.h"

#include "common/FailingContracts.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using rtl::ComPtr;
using rtl::HRESULT;
using rtl::Utf16ToUtf8;
using rtl::Utf8ToUtf16;

// The module's name, which also keys the options that Remember writes and Recall reads, so the two
// commands meet only through this one constant.
constexpr const char16_t* kServerName = u"TestPlugin";

// The trimmed value of a "Name=Value|..." parameter; empty when absent.
std::string Parameter(std::string_view text, std::string_view name) {
    // Walks the '|'-separated segments left to right and returns the first whose name matches, so
    // a repeated name yields its first value; for "Code=7|Value= x " and "Value" it skips
    // "Code=7", then finds "Value= x " and returns "x".
    size_t start = 0;
    // The <= lets the last segment, which runs to the text's end, be read too; stepping past it to
    // size + 1 ends the loop, and empty text gives one empty segment with no '='.
    while (start <= text.size()) {
        // find returns npos for the last segment; clamping it to the length makes substr take the
        // rest of the text.
        const size_t end = std::min(text.find('|', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        // A segment without '=' is passed over just like one whose name differs.
        const size_t equals = part.find('=');
        if (equals != std::string_view::npos && rtl::SameText(rtl::Trim(part.substr(0, equals)), name))
            return rtl::Trim(part.substr(equals + 1));
        // Skips the '|' itself; after the last segment this goes one past the end and stops the
        // loop.
        start = end + 1;
    }
    return {};
}

// The host's workspace, found the way the system finds it: the loaded workspace-manager library.
ComPtr<gorvik::IWorkspace> Workspace() {
    // Stays empty when the library is not loaded or lacks the export, and callers test for that
    // instead of failing.
    ComPtr<gorvik::IWorkspace> workspace;
    // Only looks up a library already in the process; it does not load one, so outside the host
    // nothing is found.
    os::HMODULE library = os::GetModuleHandle("TorvalBeskin.DLL");
    using TGetWorkspace = HRESULT (*)(gorvik::IWorkspace**);
    // A missing export leaves the pointer empty; a failing result from the export goes to
    // rtl::CheckResult.
    if (auto get = reinterpret_cast<TGetWorkspace>(os::GetProcAddress(library, "GetWorkspace")))
        rtl::CheckResult(get(workspace.put()));
    return workspace;
}

// Drops the line when no workspace is found, so commands still complete where no host panel
// exists.
void Output(const std::string& line) {
    if (ComPtr<gorvik::IWorkspace> workspace = Workspace())
        rtl::CheckResult(workspace->AddOutputLine(Utf8ToUtf16(line), 0));
}

// A flat export of the host executable, as the system binds them: by its name in the export list.
void AddStartupMessage(const char* text) {
    // The entry's index picks its name from kClientAPITableNames, and that name is what gets
    // looked up.
    constexpr auto kEntry = gorvik::TClientAPITableEntry::ClientAPI_AddStartupMessage;
    // A null module handle means the running executable, so the export is searched in the host
    // program rather than in this library.
    if (auto add = reinterpret_cast<gorvik::THostExportSignature<kEntry>::Type>(os::GetProcAddress(
            os::GetModuleHandle(nullptr), gorvik::kClientAPITableNames[static_cast<int>(kEntry)])))
        add(text);
}

// A thread timer a second after start, to show that the host's loop delivers timers.
os::UINT_PTR gTimer = 0;

// Kills the timer by the id it was called with, so it fires once; clearing gTimer keeps the
// module's destructor from killing it a second time.
void TimerFired(os::HWND, os::UINT, os::UINT_PTR id, os::DWORD) {
    os::KillTimer(nullptr, id);
    gTimer = 0;
    Output("Timer fired");
}

// A document the host opens through CreateDocument; it holds a counted reference to its module and
// reports only its kind and file, with no views and never a change.
class TTestDocument : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingServerDocument> {
public:
    TTestDocument(gorvik::IServerModule* module, std::string kind, std::string fileName)
        : FModule(module), FKind(std::move(kind)), FFileName(std::move(fileName)) {}

    HRESULT LoadDocument(int32_t& result) override {
        // Preset so a failure inside SafeCall still leaves the not-loaded answer.
        result = 0;
        return rtl::SafeCall([&] {
            // -1 when the file exists and 0 when it does not; the Output line follows the same
            // test, for example "Cannot load a.tdoc" for a missing file.
            result = rtl::FileExists(FFileName) ? -1 : 0;
            Output(std::string(result ? "Loaded " : "Cannot load ") + rtl::ExtractFileName(FFileName));
        });
    }
    HRESULT GetFileName(std::u16string& fileName) override {
        // The full name as passed to CreateDocument; only the Output lines cut it to the file's
        // name.
        fileName = Utf8ToUtf16(FFileName);
        return rtl::S_OK;
    }
    HRESULT GetKind(std::u16string& kind) override {
        kind = Utf8ToUtf16(FKind);
        return rtl::S_OK;
    }
    HRESULT GetViewCount(int32_t& count) override {
        count = 0;
        return rtl::S_OK;
    }
    HRESULT GetServerModule(gorvik::IServerModule** module) override {
        *module = ComPtr<gorvik::IServerModule>(FModule).detach();
        return rtl::S_OK;
    }
    // Nothing is locked, so there is nothing to release.
    HRESULT ReleaseLock() override { return rtl::S_OK; }
    HRESULT GetModified(rtl::BOOL32& modified) override {
        modified = rtl::kFalse32;
        return rtl::S_OK;
    }

private:
    // Counted, so the module outlives every document that still holds it.
    ComPtr<gorvik::IServerModule> FModule;
    std::string FKind;
    std::string FFileName;
};

class TTestModule;

// A workspace notification of the devices plug-in with its code.
class TWorkspaceNotification : public rtl::Implements<rtl::TInterfacedObject, gorvik::INexusNotification> {
public:
    // The code is fixed when Broadcast creates the notification and is read back through GetCode.
    explicit TWorkspaceNotification(int32_t code) : FCode(code) {}
    HRESULT GetCode(int32_t& code) override {
        code = FCode;
        return rtl::S_OK;
    }

private:
    int32_t FCode;
};

// The two commands; "Fail" answers with an error the host reports.
class TTestLauncher : public rtl::Implements<rtl::TInterfacedObjectNoRef, gorvik::ICommandLauncher> {
public:
    // Not reference counted: it lives as a member of TTestModule and shares its lifetime; FClient
    // is not owned.
    explicit TTestLauncher(gorvik::IClient* client) : FClient(client) {}

    // Picks the command by name; an unknown name does nothing and succeeds, and the exception
    // thrown for "Fail" is turned by rtl::SafeCall into the failing result that is returned.
    HRESULT RunCommand(const char* commandName, const char* parameters, int32_t,
                       gorvik::IServerView*) override {
        return rtl::SafeCall([&] {
            const std::string command = commandName;
            if (rtl::SameText(command, "Remember"))
                Remember(Parameter(parameters, "Value"));
            else if (rtl::SameText(command, "Recall"))
                Recall();
            else if (rtl::SameText(command, "Ask"))
                Ask();
            else if (rtl::SameText(command, "Open"))
                Open();
            else if (rtl::SameText(command, "Broadcast"))
                Broadcast(rtl::StrToInt(Parameter(parameters, "Code")));
            else if (rtl::SameText(command, "Fail"))
                throw rtl::Exception("The test command failed on purpose");
        });
    }

    // Every command is reported enabled with the same flags, whatever its name; the caption is
    // emptied only when a buffer of at least one char is given.
    HRESULT GetCommandState(const char*, char*, int32_t, gorvik::IServerView*, rtl::BOOL32& enabled,
                            rtl::BOOL32& flag2, rtl::BOOL32& flag3, char* caption, int32_t captionSize,
                            uint8_t& flag5) override {
        enabled = flag3 = rtl::kTrue32;
        flag2 = rtl::kFalse32;
        if (caption && captionSize > 0)
            caption[0] = '\0';
        flag5 = 0;
        return rtl::S_OK;
    }

private:
    // Fetched from the client on each use rather than kept.
    ComPtr<gorvik::IOptionsManager> Options() const {
        ComPtr<gorvik::IOptionsManager> options;
        rtl::CheckResult(FClient->GetOptionsManager(options.put()));
        return options;
    }

    // Writes under section "General", key "Value", of this server's options, shows "Remembered" in
    // status pane 1 and echoes the value; a missing Value parameter stores an empty string.
    void Remember(const std::string& value) {
        ComPtr<gorvik::IOptionsWriter> writer;
        rtl::CheckResult(Options()->GetWriter(kServerName, writer.put()));
        rtl::CheckResult(writer->WriteString(u"General", u"Value", Utf8ToUtf16(value)));
        ComPtr<gorvik::IGUIManager> gui;
        rtl::CheckResult(FClient->GetGUIManager(gui.put()));
        rtl::CheckResult(gui->SetStatus(1, u"Remembered"));
        Output("Remembered " + value);
    }

    // The second button is the default; the numeric answer is echoed as it comes back.
    void Ask() {
        const int answer = os::MessageBox(nullptr, "Keep the value?", "Test plug-in",
                                          os::MB_YESNOCANCEL | os::MB_DEFBUTTON2);
        Output("Answered " + std::to_string(answer));
    }

    void Open() {
        // Zeroed so the dialog starts with no file name; nMaxFile below gives its full 1024 chars.
        char file[1024] = {};
        os::OPENFILENAME dialog;
        dialog.lpstrFile = file;
        dialog.nMaxFile = sizeof file;
        dialog.lpstrTitle = "Open Program";
        // Description and pattern pairs ended by an extra '\0', the literal adding the final one.
        dialog.lpstrFilter = "Programs (*.hex)\0*.hex\0\0";
        dialog.Flags = os::OFN_FILEMUSTEXIST;
        // "Not opened" covers both a cancel and a failing dialog.
        Output(os::GetOpenFileName(&dialog) ? "Opened " + rtl::ExtractFileName(file) : std::string("Not opened"));
    }

    void Broadcast(int32_t code) {
        // The ComPtr holds the new notification across the call, so it stays alive while it is
        // sent.
        rtl::CheckResult(FClient->SendNotification(
            ComPtr<gorvik::INexusNotification>(rtl::MakeCounted<TWorkspaceNotification>(code)).get()));
    }

    void Recall() {
        ComPtr<gorvik::IOptionsReader> reader;
        // Reads the same server key that Remember writes.
        rtl::CheckResult(Options()->GetReader(kServerName, u"", reader.put()));
        std::u16string value;
        // "(nothing)" is what Recall reports before any Remember.
        rtl::CheckResult(reader->ReadString(u"General", u"Value", u"(nothing)", value));
        Output("Recalled " + Utf16ToUtf8(value));
    }

    gorvik::IClient* FClient;
};

class TTestModule : public rtl::Implements<rtl::TInterfacedObject, gorvik::fakes::TFailingServerModule> {
public:
    // Building the module already posts the startup message and starts the one-second timer, so
    // both happen as soon as the factory runs.
    explicit TTestModule(gorvik::IClient* client) : FClient(client), FLauncher(client) {
        AddStartupMessage("Starting the test plug-in");
        // A null window and id 0 ask for a new thread timer; the returned id is what TimerFired
        // and the destructor kill.
        gTimer = os::SetTimer(nullptr, 0, 1000, TimerFired);
    }
    ~TTestModule() override {
        // gTimer is 0 once the timer has fired, so only a timer still pending is killed.
        if (gTimer)
            os::KillTimer(nullptr, gTimer);
        gTimer = 0;
    }

    HRESULT Idle() override {
        // Only counted here; the count is reported when host system notification 7 arrives.
        ++FIdleCalls;
        return rtl::S_OK;
    }

    // Reports host system and document notifications; any other kind passes through without output
    // and succeeds.
    HRESULT ReceiveNotification(rtl::IInterface* notification) override {
        return rtl::SafeCall([&] {
            ComPtr<gorvik::IHostSystemNotification> system;
            ComPtr<gorvik::IDocumentNotification> document;
            int32_t code = 0;
            if (rtl::Supports<gorvik::IHostSystemNotification>(notification, system)) {
                rtl::CheckResult(system->GetCode(code));
                Output("Host system notification " + rtl::IntToStr(code));
                if (code == 7)
                    Output("Idle calls: " + rtl::IntToStr(FIdleCalls));
            } else if (rtl::Supports<gorvik::IDocumentNotification>(notification, document)) {
                rtl::CheckResult(document->GetCode(code));
                ComPtr<gorvik::IServerDocument> subject;
                rtl::CheckResult(document->GetDocument(subject.put()));
                std::u16string name;
                // A document notification may carry no document; the line then ends with an empty
                // name.
                if (subject)
                    rtl::CheckResult(subject->GetFileName(name));
                Output("Document notification " + rtl::IntToStr(code) + " " +
                       rtl::ExtractFileName(Utf16ToUtf8(name)));
            }
        });
    }

    HRESULT CreateDocument(const std::u16string& kind, const std::u16string& fileName,
                           gorvik::IServerDocument** document) override {
        *document = nullptr;
        return rtl::SafeCall([&] {
            // Exact, case-sensitive match; other kinds succeed with a null document.
            if (Utf16ToUtf8(kind) != "TESTDOC")
                return;
            ComPtr<gorvik::IServerDocument> made(
                new TTestDocument(this, Utf16ToUtf8(kind), Utf16ToUtf8(fileName)));
            // The module keeps one reference and the caller receives the other through detach.
            FDocuments.push_back(made);
            *document = made.detach();
        });
    }

    HRESULT DestroyDocument(gorvik::IServerDocument* document) override {
        // Matched by object identity; a document not in the list is ignored and still succeeds.
        std::erase_if(FDocuments, [&](const auto& d) { return rtl::SameObject(d.get(), document); });
        return rtl::S_OK;
    }

    HRESULT GetClient(gorvik::IClient** client) override {
        *client = ComPtr<gorvik::IClient>(FClient).detach();
        return rtl::S_OK;
    }

    HRESULT GetCommandLauncher(gorvik::ICommandLauncher** launcher) override {
        *launcher = ComPtr<gorvik::ICommandLauncher>(&FLauncher).detach();
        return rtl::S_OK;
    }

    HRESULT GetDocumentCount(int32_t& count) override {
        // Documents created and not yet destroyed.
        count = static_cast<int32_t>(FDocuments.size());
        return rtl::S_OK;
    }

    HRESULT GetModuleName(std::u16string& name) override {
        name = kServerName;
        return rtl::S_OK;
    }

    HRESULT GetViewCount(int32_t& count) override {
        count = 0;
        return rtl::S_OK;
    }

private:
    ComPtr<gorvik::IClient> FClient;
    // Built from the same client in the initializer list; it relies on the module staying alive
    // while the host uses it.
    TTestLauncher FLauncher;
    std::vector<ComPtr<gorvik::IServerDocument>> FDocuments;
    int FIdleCalls = 0;
};

} // namespace

// The exported C entry the host calls to create the module; a null out pointer gets E_POINTER, and
// otherwise *module is cleared first so a failure leaves it null.
extern "C" __attribute__((visibility("default"))) HRESULT ServerFactory(gorvik::IClient* client,
                                                                        gorvik::IServerModule** module) {
    if (!module)
        return rtl::E_POINTER;
    *module = nullptr;
    return rtl::SafeCall(
        [&] { *module = ComPtr<gorvik::IServerModule>(rtl::MakeCounted<TTestModule>(client)).detach(); });
}
