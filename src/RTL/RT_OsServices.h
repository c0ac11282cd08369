// Services of the operating system that the plug-in asks for and the operating-system stand-in
// does not offer yet: starting a program with an argument vector, a client conversation of the
// dynamic data exchange, the shell's small icon of a file, and the shell's opening of an address. Their state belongs to the current
// operating-system context, so that each test starts from nothing.
#pragma once

#include "RTL/RT_ImageList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gorvik {

// ---- Programs ------------------------------------------------------------------------------------------

// How a program is started: the argument vector, the program file first. True when it started.
using TProgramStarter = std::function<bool(const std::vector<std::string>& arguments)>;

// Starts the program file named by the first argument with the arguments as they are (never
// through a command interpreter, no search of the program path), shown normally. False when the
// vector is empty or the program could not be started.
bool StartProgram(const std::vector<std::string>& arguments);
// Replaces how programs start in the current context (an empty starter restores the real one);
// returns the previous one.
TProgramStarter SetProgramStarter(TProgramStarter starter);

// Splits a command line into its arguments: blanks separate them, double quotes group blanks into
// one argument and are removed.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// ---- Dynamic data exchange -------------------------------------------------------------------------------

inline constexpr int32_t CP_WINANSI = 1004;

// One execute transaction as the server receives it.
struct TDdeExecute {
    std::string Service;
    std::string Topic;
    std::string Command;
    int32_t CodePage = 0;
    bool Asynchronous = false;
};
using TDdeExecuteHandler = std::function<void(const TDdeExecute& execute)>;

// A server of the current context that accepts conversations on the service and topic (names
// compare ignoring ASCII case).
void RegisterDdeService(std::string_view service, std::string_view topic, TDdeExecuteHandler handler);
void UnregisterDdeService(std::string_view service, std::string_view topic);

// A client instance; a conversation lives no longer than its client.
class TDdeClient {
public:
    TDdeClient();
    ~TDdeClient();
    TDdeClient(const TDdeClient&) = delete;
    TDdeClient& operator=(const TDdeClient&) = delete;

    // False when the client could not be initialised.
    bool Initialized() const { return FInitialized; }
    // Opens a conversation with the service on the topic, names in the code page; false when no
    // server accepts it.
    bool Connect(std::string_view service, std::string_view topic, int32_t codePage);
    // Sends the command text as an execute transaction; false without a conversation.
    bool Execute(std::string_view command, bool asynchronous);
    void Disconnect();

private:
    bool FInitialized = false;
    bool FConnected = false;
    TDdeExecute FConversation;
    TDdeExecuteHandler FServer;
};

// ---- Shell icons -----------------------------------------------------------------------------------------

// Gives the shell's small (16 x 16) icon for an existing file: the one registered for its
// extension, else the shell's generic document icon. False when the file does not exist.
bool GetShellSmallIcon(const std::string& fileName, TBitmapImage& icon);
// Registers the small icon of an extension (".pdf", case ignored) in the current context.
void RegisterShellSmallIcon(std::string_view extension, const TBitmapImage& icon);

// ---- Shell opening ---------------------------------------------------------------------------------------

// Opens a web address or file with the desktop's program for it ("open" of the shell). True when
// the opener was started.
using TShellOpener = std::function<bool(const std::string& target)>;

// The desktop's URL opener ("xdg-open" in an absolute folder of PATH) started with the target as
// its one argument (never through a command interpreter), unless the context has an opener of its
// own. False for an empty target, one that would read as an option (leading '-'), when there is no
// opener, or when it could not be started.
bool ShellOpen(const std::string& target);
// Replaces the opener of the current context (an empty one restores the desktop's); returns the
// previous one.
TShellOpener SetShellOpener(TShellOpener opener);
// The desktop's URL opener program; empty when PATH names none.
std::string FindDesktopOpener();

} // namespace gorvik
