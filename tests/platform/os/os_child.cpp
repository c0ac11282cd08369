// A second process for the cross-process tests: it takes a mutex, keeps a file open or reads and
// writes the registry as told on its command line, reports on standard output and ends when its
// standard input closes.
#include "os/Files.h"
#include "os/LastError.h"
#include "os/Registry.h"
#include "os/Sync.h"

#include <iostream>
#include <string>

namespace {

// std::endl flushes, so the parent reading the other end of the pipe gets each report as soon as
// it is written.
void Say(const std::string& text) { std::cout << text << std::endl; }

// Lines from the parent until it closes our input.
template <typename F>
void Serve(F command) {
    // getline fails only when input ends or errors, so the child lives exactly as long as the
    // parent keeps its end of standard input open; every line, empty ones too, goes to command.
    std::string line;
    while (std::getline(std::cin, line))
        command(line);
}

int HoldMutex(const std::string& name) {
    // The mutex is created without initial ownership, so whether this process gets it is decided
    // by the zero-timeout wait below, not by the create.
    os::HANDLE mutex = os::CreateMutex(nullptr, os::FALSE, name.c_str());
    if (!mutex) {
        Say("error " + std::to_string(os::GetLastError()));
        return 1;
    }
    // The last error is read straight after the successful create, before any other os call can
    // change it, to tell a name that already existed from a new one.
    Say(os::GetLastError() == static_cast<os::DWORD>(os::ERROR_ALREADY_EXISTS) ? "exists" : "new");
    // A zero timeout tries once without blocking; any result other than owned or abandoned, such
    // as a timeout while another process holds the mutex, is reported as refused.
    const os::DWORD wait = os::WaitForSingleObject(mutex, 0);
    Say(wait == os::WAIT_OBJECT_0 ? "owned" : wait == os::WAIT_ABANDONED ? "abandoned" : "refused");
    Serve([&](const std::string& line) {
        // Only the exact line release acts; every other line is ignored, and each release reports
        // its own outcome.
        if (line == "release")
            Say(os::ReleaseMutex(mutex) ? "released" : "not released");
    });
    return 0; // ends without releasing what was not released
}

// Each letter adds its flag and any other letter adds nothing, so "rw" gives read | write and an
// empty string gives 0.
os::DWORD Flags(const std::string& text, os::DWORD read, os::DWORD write, os::DWORD remove) {
    os::DWORD flags = 0;
    for (const char c : text)
        flags |= c == 'r' ? read : c == 'w' ? write : c == 'd' ? remove : 0;
    return flags;
}

int HoldFile(const std::string& path, const std::string& access, const std::string& share) {
    // OPEN_EXISTING makes a missing file an error rather than a new file.
    os::HANDLE file =
        os::CreateFile(path.c_str(), Flags(access, os::GENERIC_READ, os::GENERIC_WRITE, os::DELETE),
                       Flags(share, os::FILE_SHARE_READ, os::FILE_SHARE_WRITE, os::FILE_SHARE_DELETE), nullptr,
                       os::OPEN_EXISTING, 0, nullptr);
    if (file == os::INVALID_HANDLE_VALUE) {
        Say("error " + std::to_string(os::GetLastError()));
        return 1;
    }
    Say("open");
    // The handle stays open, and every input line is ignored, until standard input closes.
    Serve([](const std::string&) {});
    return 0;
}

int WriteValue(const std::string& key, const std::string& name, const std::string& value) {
    os::HKEY opened = nullptr;
    os::LONG status = os::RegCreateKeyEx(os::HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, os::KEY_ALL_ACCESS,
                                         nullptr, &opened, nullptr);
    if (status == os::ERROR_SUCCESS) {
        // The length counts the terminating NUL, so "abc" is stored as 4 bytes.
        status = os::RegSetValueEx(opened, name.c_str(), 0, os::REG_SZ,
                                   reinterpret_cast<const os::BYTE*>(value.c_str()),
                                   static_cast<os::DWORD>(value.size() + 1));
        os::RegCloseKey(opened);
    }
    // The status is that of the create or, if the create succeeded, of the write; the exit code is
    // 0 either way, so the parent learns the outcome only from this line.
    Say("done " + std::to_string(status));
    return 0;
}

int ReadValue(const std::string& key, const std::string& name) {
    os::HKEY opened = nullptr;
    os::LONG status = os::RegOpenKeyEx(os::HKEY_CURRENT_USER, key.c_str(), 0, os::KEY_READ, &opened);
    char buffer[256] = {};
    os::DWORD size = sizeof buffer;
    if (status == os::ERROR_SUCCESS) {
        status = os::RegQueryValueEx(opened, name.c_str(), nullptr, nullptr, reinterpret_cast<os::BYTE*>(buffer),
                                     &size);
        os::RegCloseKey(opened);
    }
    Say(status == os::ERROR_SUCCESS ? std::string("value ") + buffer : "missing " + std::to_string(status));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Each command needs its exact argument count; anything else prints the usage and exits with
    // 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "mutex" && argc == 3)
        return HoldMutex(argv[2]);
    if (command == "open" && argc == 5)
        return HoldFile(argv[2], argv[3], argv[4]);
    if (command == "regwrite" && argc == 5)
        return WriteValue(argv[2], argv[3], argv[4]);
    if (command == "regread" && argc == 4)
        return ReadValue(argv[2], argv[3]);
    std::cerr << "usage: os_child mutex NAME | open PATH ACCESS SHARE | regwrite KEY NAME VALUE | regread KEY NAME\n";
    return 2;
}
