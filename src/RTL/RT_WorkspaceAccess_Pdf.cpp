// PDF help: the reader's registration, its version, the one-time warning about old versions, and
// opening a help file at a page.
#include "RTL/RT_WorkspaceAccess.h"

#include "RTL/RT_Dialogs.h"
#include "RTL/RT_OsServices.h"
#include "RTL/RT_ProductFolders.h"
#include "os/Registry.h"
#include "rtl/Registry.h"
#include "rtl/SysUtils.h"

#include <vector>

namespace gorvik {

namespace {

// The registry value under AcrobatWarningKey that IsAcrobatWarningEnabled reads and
// DisableAcrobatWarning sets to false.
constexpr const char* kAcrobatWarningValue = "EnableAcrobatVersionPopup";

std::string AcrobatWarningKey() {
    return GetPlatformRegistryKey() + "\\Forms";
}

// The default value of a key of the file classes; false when the key is missing.
bool ReadClassesDefault(const std::string& key, std::string& value) {
    rtl::TRegistry registry(os::KEY_READ);
    registry.SetRootKey(os::HKEY_CLASSES_ROOT);
    if (!registry.OpenKeyReadOnly(key))
        return false;
    // An empty value name reads the default value of the opened key.
    value = registry.ReadString("");
    return true;
}

// Only tests whether the key is present under the file-class root; none of its values are read.
bool ClassesKeyExists(const std::string& key) {
    rtl::TRegistry registry(os::KEY_READ);
    registry.SetRootKey(os::HKEY_CLASSES_ROOT);
    return registry.KeyExists(key);
}

// The program file a command names: a leading double-quoted part, else the whole command.
std::string CommandProgram(std::string_view command) {
    // Example: "C:\R\r.exe" /s gives C:\R\r.exe, while a command without a leading quote, such as
    // r.exe /s, is returned whole with its arguments.
    if (command.empty() || command.front() != '"')
        return std::string(command);
    // Without a closing quote, everything after the opening quote is taken as the program.
    const size_t closing = command.find('"', 1);
    return std::string(command.substr(1, closing == std::string_view::npos ? std::string_view::npos : closing - 1));
}

} // namespace

bool IsAcrobatWarningEnabled() {
    rtl::TRegistry registry(os::KEY_READ);
    // A missing key or a missing value counts as enabled, so the warning shows until it is turned
    // off.
    if (!registry.OpenKeyReadOnly(AcrobatWarningKey()) || !registry.ValueExists(kAcrobatWarningValue))
        return true;
    return registry.ReadBool(kAcrobatWarningValue);
}

void DisableAcrobatWarning() {
    rtl::TRegistry registry;
    // OpenKey with true creates the key when it is missing; if the key cannot be opened, nothing
    // is written and the warning stays enabled.
    if (registry.OpenKey(AcrobatWarningKey(), true))
        registry.WriteBool(kAcrobatWarningValue, false);
}

void ShowAcrobatWarning() {
    // Shown only while enabled; ticking the check box stores the setting, so later calls return at
    // once.
    if (!IsAcrobatWarningEnabled())
        return;
    // Appended in place: "+" on a temporary string draws GCC 12's false -Warray-bounds.
    std::string text = kAcrobatWarningText;
    text += "\n\n";
    text += kAcrobatWarningHint;
    bool dontShowAgain = false;
    ShowDialogWithCaptionAndCheckBox("Warning", text, TMsgDlgType::mtWarning, mbOKOnly, "&Don't show this again",
                                     dontShowAgain);
    if (dontShowAgain)
        DisableAcrobatWarning();
}

std::string GetPdfViewerCommand() {
    std::string command;
    // The reader's own class is tried first; otherwise the class that .PDF names is followed to
    // its open command. An empty class name ends the search, and the empty result means there is
    // no viewer.
    if (!ReadClassesDefault("acrobat\\Shell\\Open\\Command", command)) {
        std::string fileClass;
        if (!ReadClassesDefault(".PDF", fileClass) || fileClass.empty() ||
            !ReadClassesDefault(fileClass + "\\Shell\\Open\\Command", command))
            return std::string();
    }
    // The quoted placeholder is removed first, so no empty quotes are left behind: "r.exe" /u "%1"
    // ends as "r.exe" followed only by the spaces that separated the removed parts.
    command = rtl::StringReplace(command, "\"%1\"", "", rtl::TReplaceFlag::ReplaceAll);
    command = rtl::StringReplace(command, "%1", "", rtl::TReplaceFlag::ReplaceAll);
    return rtl::StringReplace(command, "/u", "", rtl::TReplaceFlag::ReplaceAll);
}

int32_t GetPdfViewerVersion(std::string_view command) {
    // Class keys decide first: AcroPDF.PDF.1 gives 7, PDF.PdfCtrl.1 gives 4, and otherwise the
    // first of PDF.PdfCtrl.2 to PDF.PdfCtrl.10 gives its own number.
    if (ClassesKeyExists("AcroPDF.PDF.1"))
        return 7;
    if (ClassesKeyExists("PDF.PdfCtrl.1"))
        return 4;
    for (int32_t n = 2; n <= 10; ++n)
        if (ClassesKeyExists("PDF.PdfCtrl." + rtl::IntToStr(n)))
            return n;
    // Otherwise the top 16 bits of the program's 64-bit file version are taken: 0x000B000000000000
    // gives 11, and a major version of 0 falls back to 4.
    const int32_t major = static_cast<int32_t>(GetFileVersion(CommandProgram(command)) >> 48);
    return major == 0 ? 4 : major;
}

void DdeExecute(std::string_view command) {
    TDdeClient client;
    // When the client cannot start or cannot connect to the control topic, the command is dropped
    // without an error.
    if (!client.Initialized() || !client.Connect("acroview", "control", CP_WINANSI))
        return;
    client.Execute(command, true);
    client.Disconnect();
}

bool OpenPdfAtPage(std::string_view fileName, int32_t page) {
    std::string file(fileName);
    // A missing file is looked for by its bare name in the help folder.
    if (!rtl::FileExists(file)) {
        file = GetHelpFolder() + rtl::ExtractFileName(file);
        if (!rtl::FileExists(file))
            return false;
    }
    const std::string command = GetPdfViewerCommand();
    std::vector<std::string> arguments = SplitCommandLine(command);
    // The reader is started as a program with its arguments; a reader whose program is missing
    // simply does not open anything.
    if (arguments.empty() || !rtl::FileExists(arguments.front()))
        return false;
    int32_t version = 0;
    try {
        // An OS error raised while finding the version is reported as a failure to open.
        version = GetPdfViewerVersion(command);
    } catch (const rtl::EOSError&) {
        return false;
    }
    // Below version 6 no page argument is passed, and the warning appears only when a page other
    // than 1 was asked for.
    if (version < 6) {
        if (page != 1)
            ShowAcrobatWarning();
        arguments.push_back(file);
        return StartProgram(arguments);
    }
    // Newer readers take /a and the open parameters before the file: page 5 gives
    // pagemode=bookmarks&page=5.
    arguments.push_back("/a");
    arguments.push_back("pagemode=bookmarks&page=" + rtl::IntToStr(page));
    arguments.push_back(file);
    if (!StartProgram(arguments))
        return false;
    // The page is also sent over DDE, counted from zero: page 5 sends [DocGoTo(NULL, 4)]. A DDE
    // send that fails does not change the result.
    DdeExecute(rtl::Format("[DocGoTo(NULL, %d)]", {page - 1}));
    return true;
}

} // namespace gorvik
