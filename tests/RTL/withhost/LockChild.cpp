// A second process for the lock-file tests: it takes the lock of the file named on its command
// line, reports on standard output, and gives the lock up when told. When its input closes it
// ends without giving the lock up, as a process that crashed would.
#include "RTL/RT_LockFiles.h"

#include <iostream>
#include <string>

namespace {

void Say(const std::string& text) {
    std::cout << text << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: framework_lock_child <file>\n";
        return 2;
    }
    const std::string file = argv[1];
    os::HANDLE lock = gorvik::CreateLockFile(file);
    Say(lock != os::INVALID_HANDLE_VALUE ? "locked" : "refused");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "release") {
            lock = gorvik::ReleaseLockFile(file, lock);
            Say("released");
        } else if (line == "lock") {
            lock = gorvik::CreateLockFile(file);
            Say(lock != os::INVALID_HANDLE_VALUE ? "locked" : "refused");
        }
    }
    return 0;
}
