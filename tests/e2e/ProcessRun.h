// Running a program as a user runs it, for the end-to-end tests: its exit status and what it wrote.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace gorvik::e2e {

struct TRun {
    int ExitCode = -1; // -1: the program could not start; 128 + the signal when it was killed
    std::string Out;
    std::string Err;
};

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's environment without the entries that start with one of the prefixes.
inline std::vector<std::string> EnvironmentWithout(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        bool dropped = false;
        for (const char* prefix : prefixes)
            dropped = dropped || text.rfind(prefix, 0) == 0;
        if (!dropped)
            environment.push_back(text);
    }
    return environment;
}

// Starts argv[0] with its arguments and exactly that environment; its standard output and error
// go to files in the folder. The process id, or -1 when the program could not start.
inline pid_t StartProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                          const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "stdout.txt", err = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args, env;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string& e : environment)
        env.push_back(e.data());
    env.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// Waits for a process that StartProcess started with that folder; what it did.
inline TRun FinishProcess(pid_t child, const std::filesystem::path& folder) {
    TRun run;
    if (child < 0)
        return run;
    int status = 0;
    waitpid(child, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadAll(folder / "stdout.txt");
    run.Err = ReadAll(folder / "stderr.txt");
    return run;
}

// Runs argv[0] with its arguments and exactly that environment and waits for it; its standard
// output and error go to files in the folder and come back in the run.
inline TRun RunProcess(std::vector<std::string> argv, std::vector<std::string> environment,
                       const std::filesystem::path& folder) {
    return FinishProcess(StartProcess(std::move(argv), std::move(environment), folder), folder);
}

} // namespace gorvik::e2e
