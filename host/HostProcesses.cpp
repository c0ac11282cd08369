// Host processes run by name: handlers a test registers, the host's own "Client:" processes, the
// workspace manager's "TorvalBeskin:" processes and the commands of running server modules.
#include "host/Documents.h"
#include "host/Host.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace host {

namespace {

// The buffer is at least this large so a handler has room to write an answer longer than the
// parameters it was given.
constexpr int32_t kProcessBufferSize = 1024;

// The trimmed value of a parameter of a "Name=Value|Name=Value" text (names ignore ASCII case).
std::string ParameterValue(std::string_view text, std::string_view name) {
    // Segments between bars are scanned in order and the first matching name wins; segments
    // without '=' are skipped. "A=1| filename = x.pcb " with name "FileName" gives "x.pcb".
    // Running up to start == size covers the last segment.
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('|', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        const size_t equals = part.find('=');
        if (equals != std::string_view::npos && rtl::SameText(rtl::Trim(part.substr(0, equals)), name))
            return rtl::Trim(part.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

std::string BufferText(const char* buffer, int32_t size) {
    if (!buffer)
        return {};
    // A size of zero or less reads up to the first NUL; otherwise at most size bytes are read,
    // stopping early at a NUL.
    if (size <= 0)
        return buffer;
    return std::string(buffer, strnlen(buffer, static_cast<size_t>(size)));
}

} // namespace

bool IsProcessName(std::string_view name) {
    const size_t colon = name.find(':');
    // "Client:X" and "Client:" qualify; "X" and ":X" do not.
    return colon != std::string_view::npos && colon != 0;
}

std::string ProcessNameOf(std::string_view processAndParameters) {
    return rtl::Trim(processAndParameters.substr(0, processAndParameters.find('|')));
}

// A name already registered, ignoring case, gets the new handler in its old place; there is never
// a second entry.
void THost::RegisterProcess(const std::string& name, TProcessHandler handler) {
    for (auto& [known, existing] : FProcesses)
        if (rtl::SameText(known, name)) {
            existing = std::move(handler);
            return;
        }
    FProcesses.emplace_back(name, std::move(handler));
}

rtl::HRESULT THost::RunProcess(const std::string& name, char* parameters, int32_t parametersSize,
                               gorvik::IServerView* view, TUnknownServer unknown) {
    const THostProcessCall call{name, BufferText(parameters, parametersSize), parameters, parametersSize,
                                view};
    FLog.Record("ProcessLauncher", "RunProcess", {Quote(name), Quote(call.Parameters)});
    // Registered handlers come first, so a test can take over any name, even one that is not a
    // process name.
    for (const auto& [known, handler] : FProcesses)
        if (rtl::SameText(known, name))
            return handler(call);
    if (!IsProcessName(name))
        return rtl::SafeCall(
            [&] { throw rtl::Exception("\"" + name + "\" is not a process name (Server:Process)"); });
    // The split is at the first colon, so "Sch:Place:X" gives server "Sch" and process "Place:X".
    const size_t colon = name.find(':');
    const std::string server = name.substr(0, colon);
    const std::string process = name.substr(colon + 1);
    if (rtl::SameText(server, kHostServerName))
        return RunHostProcess(call, process);
    // A loaded server module named "TorvalBeskin" takes precedence over the workspace processes
    // below; failures are logged as eight hex digits.
    if (rtl::ComPtr<gorvik::IServerModule> module = FindServerModule(server)) {
        rtl::ComPtr<gorvik::ICommandLauncher> launcher;
        rtl::HRESULT result = module->GetCommandLauncher(launcher.put());
        if (rtl::Succeeded(result) && launcher)
            result = launcher->RunCommand(process.c_str(), parameters ? parameters : "", 0, view);
        if (rtl::Failed(result))
            FLog.Record("Host", "ProcessFailed", {Quote(name), "0x" + rtl::IntToHex(result, 8)});
        return result;
    }
    if (rtl::SameText(server, "TorvalBeskin"))
        return RunWorkspaceProcess(call, process);
    FLog.Record("Host", "NoServer", {Quote(server)});
    // Only TUnknownServer::Fail turns an unknown server into a failure; any other choice returns
    // success.
    if (unknown == TUnknownServer::Fail)
        return rtl::SafeCall([&] { throw rtl::Exception("The server \"" + server + "\" is not loaded"); });
    // A server that is not installed here: the request is only recorded.
    return rtl::S_OK;
}

rtl::HRESULT THost::RunHostProcess(const THostProcessCall& call, const std::string& process) {
    return rtl::SafeCall([&] {
        // The preferences dialog and the resource customisation show nothing in this host.
        if (rtl::SameText(process, "SetupPreferences") || rtl::SameText(process, "CustomizeResources"))
            return;
        throw rtl::Exception("The host has no process \"" + call.Name + "\"");
    });
}

rtl::HRESULT THost::RunWorkspaceProcess(const THostProcessCall& call, const std::string& process) {
    return rtl::SafeCall([&] {
        // OpenObject opens and shows the file named by the FileName parameter, failing if it
        // cannot be opened.
        if (rtl::SameText(process, "OpenObject")) {
            const std::string file = ParameterValue(call.Parameters, "FileName");
            if (file.empty())
                return; // new objects are made by the user, which this host has none of
            rtl::ComPtr<gorvik::IServerDocument> document = FDocuments->Open({}, file);
            if (!document)
                throw rtl::Exception("The host cannot open \"" + file + "\"");
            FDocuments->Show(document.get());
            return;
        }
        // Saving asks the user; without one the answer in the buffer stays as it came.
        if (rtl::SameText(process, "SaveObject") || rtl::SameText(process, "DocumentOptions"))
            return;
        throw rtl::Exception("The workspace manager has no process \"" + call.Name + "\"");
    });
}

rtl::HRESULT THost::RunProcessText(const std::string& processAndParameters, std::string* answer,
                                   TUnknownServer unknown) {
    // Everything after the first bar is the parameter text; "Client:SetupPreferences|A=1" runs
    // "Client:SetupPreferences" with "A=1" in a zeroed 1024-byte buffer.
    const size_t bar = processAndParameters.find('|');
    const std::string name = ProcessNameOf(processAndParameters);
    const std::string parameters =
        bar == std::string::npos ? std::string() : processAndParameters.substr(bar + 1);
    std::vector<char> buffer(std::max<size_t>(kProcessBufferSize, parameters.size() + 1), '\0');
    std::memcpy(buffer.data(), parameters.data(), parameters.size());
    // The current view of the documents goes to the process along with the writable buffer.
    const rtl::HRESULT result = RunProcess(name, buffer.data(), static_cast<int32_t>(buffer.size()),
                                           FDocuments->CurrentView().get(), unknown);
    // Forcing a final NUL keeps the answer read from stopping past the buffer even if a handler
    // filled it completely.
    buffer.back() = '\0';
    if (answer)
        *answer = buffer.data();
    return result;
}

} // namespace host
