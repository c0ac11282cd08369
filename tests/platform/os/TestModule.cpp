// A module for the loader tests: exports of its own, and a way to ask for its own handle.
#include "os/Modules.h"

namespace {
int Answer() { return 42; }
} // namespace

extern "C" int OsTestModuleAnswer() { return Answer(); }

// The module's own handle, found from an address inside it.
extern "C" os::HMODULE OsTestModuleOwnHandle() {
    os::HMODULE module = nullptr;
    os::GetModuleHandleEx(os::GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | os::GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<const char*>(&Answer), &module);
    return module;
}
