// What the operating-system tests share: a fresh context over a temporary folder, and child
// processes driven through pipes.
#pragma once

#include "common/OsTestSettings.h"
#include "common/TempFolder.h"

#include "os/Files.h"
#include "os/OsContext.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ostest {

using testsupport::TTempFolder;

using testsupport::SettingsIn;

// Every test gets its own context over its own temporary folder.
class OsTest : public ::testing::Test {
protected:
    OsTest() : FContext(std::make_unique<os::TScopedOsContext>(SettingsIn(Temp.Path()))) {}

    os::TOsContext& Context() { return FContext->Context(); }

    TTempFolder Temp;

private:
    std::unique_ptr<os::TScopedOsContext> FContext;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A child process running the test helper program, its standard input and output on pipes.
// Every read is bounded (a child that stops answering fails the test instead of hanging it).
class TChildProcess {
public:
    TChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
        int input[2];
        int output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make pipes");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<std::string> envText = environment;
        for (char** e = environ; *e; ++e)
            envText.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& entry : envText)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const int error = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        FInput = input[1];
        FOutput = output[0];
        if (error != 0)
            throw std::runtime_error("cannot start " + arguments[0]);
    }

    ~TChildProcess() {
        CloseInput();
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            Wait();
        }
        if (FOutput >= 0)
            close(FOutput);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // The next line the child wrote, without its line end; "" when it ended or stayed silent for
    // a minute.
    std::string ReadLine() {
        std::string line;
        for (;;) {
            pollfd ready{FOutput, POLLIN, 0};
            if (poll(&ready, 1, 60000) <= 0)
                return line;
            char c = 0;
            const ssize_t n = read(FOutput, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || c == '\n')
                return line;
            line += c;
        }
    }

    void WriteLine(const std::string& line) {
        const std::string text = line + "\n";
        if (write(FInput, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            ADD_FAILURE() << "the child does not read";
    }

    // Closing its input tells the child to end.
    void CloseInput() {
        if (FInput >= 0)
            close(FInput);
        FInput = -1;
    }

    void Kill() {
        if (FPid > 0)
            kill(FPid, SIGKILL);
    }

    // Waits until the child has ended; its exit status.
    int Wait() {
        int status = 0;
        if (FPid > 0) {
            while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) {
            }
            FPid = -1;
        }
        return status;
    }

private:
    pid_t FPid = -1;
    int FInput = -1;
    int FOutput = -1;
};

} // namespace ostest
