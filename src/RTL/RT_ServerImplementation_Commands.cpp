// The command launcher: the module's named commands as the host's menus, buttons and processes
// run them and ask for their state.
#include "RTL/RT_ServerImplementation.h"

#include "RTL/RT_ClientServerInterface.h"
#include "RTL/RT_HostStatus.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace gorvik {

namespace {

// After a command the host's status bar shows the state the command left: the current document
// view brings its own fields up to date; with no current view the three text fields are cleared.
void RefreshHostStatusBar() {
    const rtl::ComPtr<IClient> client = GetClient();
    if (!client)
        return;
    rtl::ComPtr<IServerView> current;
    rtl::CheckResult(client->GetCurrentView(current.put()));
    if (!current) {
        for (int32_t field = 1; field <= 3; ++field)
            SetHostStatusBar(field, "");
        return;
    }
    rtl::ComPtr<IServerDocumentView> documentView;
    if (rtl::Supports(current, documentView))
        rtl::CheckResult(documentView->UpdateStatusBar());
}

// The caption into the host's buffer of `size` characters, terminator included; a caption that
// does not fit is cut at a character boundary.
void CopyCaption(const std::string& text, char* buffer, int32_t size) {
    if (!buffer || size <= 0)
        return;
    size_t length = std::min(text.size(), static_cast<size_t>(size) - 1);
    if (length < text.size())
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

} // namespace

TCommandLauncher::TCommandLauncher(std::string moduleName)
    : FCommands(rtl::TObjectOwnership::Owned), FModuleName(std::move(moduleName)) {
    FCommands.SetCaseSensitive(false);
    FCommands.SetDuplicates(rtl::TDuplicates::dupIgnore);
    FCommands.SetSorted(true);
}

TCommandLauncher::~TCommandLauncher() = default;

void TCommandLauncher::RegisterCommand(std::string_view name, TCommandRunHandler runHandler,
                                       TCommandStateHandler stateHandler) {
    FCommands.AddObject(name, std::make_unique<TCommandHandler>(runHandler, stateHandler));
}

const TCommandHandler* TCommandLauncher::FindCommand(std::string_view name) const {
    int index = 0;
    if (!FCommands.Find(name, index))
        return nullptr;
    return static_cast<const TCommandHandler*>(FCommands.GetObject(index));
}

const TCommandHandler* TCommandLauncher::FindNamedCommand(const char* commandName) const {
    return commandName ? FindCommand(std::string_view(commandName)) : nullptr;
}

rtl::HRESULT TCommandLauncher::RunCommand(const char* commandName, const char* parameters, int32_t,
                                          IServerView* view) {
    return rtl::SafeCall([&] {
        // A command this module never registered is not an error: the host's menus may offer it.
        const TCommandHandler* command = FindNamedCommand(commandName);
        if (!command || !command->RunHandler)
            return;
        command->RunHandler(view, parameters);
        RefreshHostStatusBar();
    });
}

rtl::HRESULT TCommandLauncher::GetCommandState(const char* commandName, char* parameters,
                                               int32_t parametersSize, IServerView* view,
                                               rtl::BOOL32& enabled, rtl::BOOL32& flag2, rtl::BOOL32& flag3,
                                               char* caption, int32_t captionSize, uint8_t& flag5) {
    enabled = rtl::kTrue32;
    flag2 = rtl::kFalse32;
    flag3 = rtl::kTrue32;
    flag5 = 0;
    CopyCaption(std::string(), caption, captionSize);
    return rtl::SafeCall([&] {
        const TCommandHandler* command = FindNamedCommand(commandName);
        if (!command || !command->StateHandler)
            return;
        std::string text;
        command->StateHandler(view, parameters, parametersSize, enabled, flag2, flag3, text, flag5);
        CopyCaption(text, caption, captionSize);
    });
}

} // namespace gorvik
