/*
 * Tests ShellExecute. When a handler is installed with SetShellExecuteHandler, the request goes to
 * it and its return value becomes the result. Otherwise requests go to an xdg-open found on PATH.
 * Each opener test writes a shell script of that name into a temporary bin folder and points PATH
 * at it through TScopedPath, which puts PATH back when it is destroyed. The script records its
 * working folder and arguments in a report file. The opener runs apart from the caller, so
 * AwaitReport polls for that file. A refused request returns the same code as its result and as
 * the last error.
 */
#include "os/LastError.h"
#include "os/Shell.h"
#include "os/Windowing.h"

#include "common/OsTestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace os;
using ostest::OsTest;

// PATH for the length of a test.
class TScopedPath {
public:
    // Saves PATH only when it is set, so the destructor can tell an unset PATH from an empty one
    // and unset it again.
    explicit TScopedPath(const std::string& value) {
        if (const char* old = std::getenv("PATH"))
            FOld = old, FHadOld = true;
        setenv("PATH", value.c_str(), 1);
    }
    ~TScopedPath() {
        if (FHadOld)
            setenv("PATH", FOld.c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

class Shell : public OsTest {
protected:
    // A desktop opener that writes its folder and each argument on a line of `seen`.
    std::string InstallOpener() {
        const std::string bin = Temp / "bin";
        std::filesystem::create_directories(bin);
        const std::string seen = Temp / "seen";
        std::ofstream script(bin + "/xdg-open");
        // The report is written to a .part file and then moved into place, so AwaitReport never
        // reads it half written. pwd -P prints the folder with symlinks resolved.
        script << "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" << seen
               << ".part'\n/bin/mv '" << seen << ".part' '" << seen << "'\n";
        script.close();
        chmod((bin + "/xdg-open").c_str(), 0755);
        return bin;
    }

    // The opener runs on its own; its report appears when it has finished.
    std::string AwaitReport() {
        const std::string seen = Temp / "seen";
        // Polls every 10 ms for at most 20 s, then reads whatever is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ostest::ReadWholeFile(seen);
    }
};

TEST_F(Shell, HandlerSeesTheRequestAndItsAnswerIsTheResult) {
    TShellExecuteRequest seen;
    SetShellExecuteHandler([&](const TShellExecuteRequest& request) {
        seen = request;
        return UINT_PTR{42};
    });
    // The operation, parameters and folder are all null here.
    const HINSTANCE result = ShellExecute(nullptr, nullptr, "https://example.invalid/a", nullptr, nullptr, SW_SHOW);
    EXPECT_EQ(ShellExecuteResult(result), 42u);
    // A null operation reaches the handler as an empty string.
    EXPECT_EQ(seen.Operation, "");
    EXPECT_EQ(seen.File, "https://example.invalid/a");
    EXPECT_EQ(seen.Parameters, "");
    EXPECT_EQ(seen.ShowCommand, SW_SHOW);

    SetShellExecuteHandler([](const TShellExecuteRequest&) { return SE_ERR_NOASSOC; });
    // Clearing the last error first shows that the refusal itself sets it to the result code.
    SetLastError(0);
    EXPECT_EQ(ShellExecuteResult(ShellExecute(nullptr, "open", "x", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(SE_ERR_NOASSOC));
}

TEST_F(Shell, RequestsTheOpenerCannotServeAreRefused) {
    const TScopedPath path(InstallOpener());
    struct TCase {
        const char* Name;
        const char* Operation;
        const char* File;
        const char* Parameters;
        const char* Directory;
        UINT_PTR Expected;
    };
    const std::string missingFolder = Temp / "missing";
    // Only the open verb or no verb, a non-empty file with no parameters, and a folder that exists
    // are served. A file starting with a dash counts as not found, because the opener would take
    // it as an option.
    const TCase cases[] = {
        {"another verb", "print", "a.txt", nullptr, nullptr, SE_ERR_NOASSOC},
        {"parameters", nullptr, "a.txt", "--flag", nullptr, SE_ERR_NOASSOC},
        {"no file", nullptr, "", nullptr, nullptr, SE_ERR_FNF},
        {"null file", nullptr, nullptr, nullptr, nullptr, SE_ERR_FNF},
        {"file read as an option", nullptr, "--help", nullptr, nullptr, SE_ERR_FNF},
        {"missing folder", nullptr, "a.txt", nullptr, missingFolder.c_str(), SE_ERR_PNF},
    };
    for (const TCase& c : cases) {
        SetLastError(0);
        EXPECT_EQ(ShellExecuteResult(ShellExecute(nullptr, c.Operation, c.File, c.Parameters, c.Directory, SW_SHOW)),
                  c.Expected)
            << c.Name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.Expected)) << c.Name;
    }
    // Every case returns before the opener starts, so no report file ever appears.
    EXPECT_FALSE(std::filesystem::exists(Temp / "seen")) << "no refused request may start the opener";
}

// The opener is installed, but PATH names only a relative folder and an empty one, so the lookup
// finds nothing and reports no association.
TEST_F(Shell, WithoutAnOpenerOnTheSearchPathNothingStarts) {
    InstallOpener();
    const TScopedPath path("bin:" + Temp / "empty"); // a relative folder is never searched
    EXPECT_EQ(ShellExecuteResult(ShellExecute(nullptr, nullptr, "a.txt", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
}

TEST_F(Shell, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    const TScopedPath path(InstallOpener());
    const std::string work = Temp / "work";
    std::filesystem::create_directories(work);
    // The space, semicolon, $( ) and backquotes would run the touch commands if a shell read the
    // address. The loop below checks that none of those files appears in the work folder.
    const std::string address = "https://example.invalid/a b;touch pwned$(touch pwned2)&c=`touch pwned3`";
    const HINSTANCE result = ShellExecute(nullptr, "open", address.c_str(), "", work.c_str(), SW_SHOW);
    // Results above 32 mean the request was served.
    ASSERT_GT(ShellExecuteResult(result), 32u);
    // canonical resolves symlinks the same way pwd -P does, so the two folders compare equal.
    EXPECT_EQ(AwaitReport(), std::filesystem::canonical(work).string() + "\n" + address + "\n");
    for (const char* name : {"pwned", "pwned2", "pwned3"})
        EXPECT_FALSE(std::filesystem::exists(work + "/" + name)) << name;
}

} // namespace
