/*
 * Checks that Windows-style module calls work on shared objects: handles and file names, loading
 * and freeing with reference counts, exports, virtual modules registered in-process, and finding
 * the module that holds an address. As the tests spell them, names match ignoring case, and a
 * Windows name such as Broken.dll finds the .so file of the same stem. Bare names are looked up
 * beside the executable and in folders given to SetModuleFolders, never in the working folder. The
 * executable exports GorvikOsTestExport, and the test module at the GORVIK_OS_TEST_MODULE path
 * provides OsTestModuleAnswer and OsTestModuleOwnHandle.
 */
#include "os/LastError.h"
#include "common/TestPaths.h"
#include "os/Modules.h"

#include "common/OsTestSupport.h"

#include <algorithm>
#include <cstring>

// Exported by the test program itself (linked to export its symbols).
extern "C" int GorvikOsTestExport() { return 7; }

namespace {

using namespace os;
using ostest::OsTest;

// Each byte goes to toupper as unsigned char, since a negative char is outside its domain.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Only the length GetModuleFileName reports is kept, so a failing call, which returns 0, gives an
// empty string.
std::string FileNameOf(HMODULE module) {
    char buffer[4096];
    const DWORD length = GetModuleFileName(module, buffer, sizeof buffer);
    return std::string(buffer, length);
}

std::string TestModule() { return gorvik::test::TestPath("GORVIK_OS_TEST_MODULE"); }
std::string TestModuleFolder() {
    const std::string module = TestModule();
    // The trailing slash is kept, so the folder plus a file name is a path; a path without '/'
    // gives npos + 1 = 0 and so an empty folder.
    return module.substr(0, module.find_last_of('/') + 1);
}

class Modules : public OsTest {};

TEST_F(Modules, TheExecutableHasAHandleAFileNameAndItsExports) {
    HMODULE executable = GetModuleHandle(nullptr);
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), executable);
    const std::string file = FileNameOf(nullptr);
    EXPECT_EQ(FileNameOf(executable), file);
    EXPECT_EQ(file.substr(file.find_last_of('/') + 1), "os_tests");
    auto exported = reinterpret_cast<int (*)()>(GetProcAddress(executable, "GorvikOsTestExport"));
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported(), 7);
    // Found through the executable's handle only when the executable itself defines it.
    EXPECT_EQ(GetProcAddress(executable, "gnu_get_libc_version"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The executable is also found as OS_TESTS.EXE, with case and extension ignored.
    EXPECT_EQ(GetModuleHandle("OS_TESTS.EXE"), executable);
}

TEST_F(Modules, GetModuleFileNameCutsToTheBuffer) {
    const std::string file = FileNameOf(nullptr);
    char small[5];
    // Five bytes take four characters and the terminator; the call returns the buffer size and
    // sets ERROR_INSUFFICIENT_BUFFER, while a handle that is no module gives 0.
    EXPECT_EQ(GetModuleFileName(nullptr, small, sizeof small), sizeof small);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), file.substr(0, 4));
    EXPECT_EQ(GetModuleFileName(reinterpret_cast<HMODULE>(uintptr_t{0x50}), small, sizeof small), 0u);
}

TEST_F(Modules, WindowsModuleNamesLoadTheSharedObjectIgnoringCase) {
    EXPECT_EQ(GetModuleHandle("OsTestModule.dll"), nullptr) << "never loads";
    // The folder and the name as a caller may spell them: upper case and a Windows extension.
    const std::string spelled = Upper(TestModuleFolder()) + "OSTESTMODULE.DLL";
    // Folder and file name both match ignoring case, and the .DLL name resolves to the test
    // module's real file, as its file name shows.
    HMODULE module = LoadLibrary(spelled.c_str());
    ASSERT_NE(module, nullptr) << GetLastLoaderError();
    EXPECT_EQ(FileNameOf(module), TestModule());
    EXPECT_EQ(GetModuleHandle("ostestmodule.dll"), module);
    EXPECT_EQ(GetModuleHandle("OsTestModule"), module) << "a name without extension";
    EXPECT_EQ(LoadLibrary("OsTestModule.ocx"), module) << "a loaded module is found by its bare name first";

    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "OsTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(module, "GorvikOsTestExport"), nullptr) << "not an export of the module";
    EXPECT_EQ(GetProcAddress(module, "gnu_get_libc_version"), nullptr) << "a dependency's export is not the module's";

    auto ownHandle = reinterpret_cast<HMODULE (*)()>(GetProcAddress(module, "OsTestModuleOwnHandle"));
    ASSERT_NE(ownHandle, nullptr);
    EXPECT_EQ(ownHandle(), module) << "the module finds its own handle and so its own file name";

    // The first LoadLibrary and the .ocx one each took a reference, so two FreeLibrary calls
    // succeed and a third, on the unloaded module, fails.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandle("OsTestModule.dll"), nullptr) << "unloaded after the last FreeLibrary";
    EXPECT_FALSE(FreeLibrary(module));
}

TEST_F(Modules, BareNamesAreSearchedBesideTheExecutableAndInTheModuleFolders) {
    HMODULE beside = LoadLibrary("ostestmodule.DLL"); // built beside the test program
    ASSERT_NE(beside, nullptr) << GetLastLoaderError();
    FreeLibrary(beside);

    std::filesystem::create_directories(Temp / "System");
    std::filesystem::copy_file(TestModule(), Temp / "System/CopiedModule.so");
    // The copy lies in no searched folder yet, so loading fails with ERROR_MOD_NOT_FOUND and the
    // loader message names the requested file.
    EXPECT_EQ(LoadLibrary("CopiedModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(GetLastLoaderError().find("CopiedModule.dll"), std::string::npos);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Temp / "System");
    EXPECT_EQ(LoadLibrary("CopiedModule.dll"), nullptr) << "never from the current folder";
    // The working folder is restored at once, so later steps do not run inside the temp folder.
    std::filesystem::current_path(previous);
    Context().SetModuleFolders({Temp / "System"});
    HMODULE module = LoadLibrary("CopiedModule.dll");
    ASSERT_NE(module, nullptr) << GetLastLoaderError();
    EXPECT_EQ(FileNameOf(module), Temp / "System/CopiedModule.so");
    FreeLibrary(module);
}

TEST_F(Modules, AFileThatIsNoModuleFailsToLoad) {
    const std::string fake = Temp / "Broken.so";
    std::ofstream(fake) << "not a shared object";
    // Broken.dll finds the Broken.so written above, which exists but is not a shared object, so
    // the error is a format error rather than not found.
    EXPECT_EQ(LoadLibrary((Temp / "Broken.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    EXPECT_FALSE(GetLastLoaderError().empty());
}

int VirtualEntry() { return 99; }

// The virtual module is matched by file name alone, ignoring case and folder, and its file name is
// the path it was registered with. After UnregisterVirtualModule neither the name nor the old
// handle finds anything.
TEST_F(Modules, VirtualModulesAreFoundBeforeSharedObjects) {
    HMODULE module = RegisterVirtualModule("/opt/host/System/OblenVaskor.dll",
                                           {{"GetPortCount", reinterpret_cast<void*>(&VirtualEntry)}});
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetModuleHandle("oblenvaskor.DLL"), module);
    EXPECT_EQ(LoadLibrary("/WHEREVER/System/OblenVaskor.dll"), module);
    EXPECT_EQ(GetProcAddress(module, "GetPortCount"), reinterpret_cast<void*>(&VirtualEntry));
    EXPECT_EQ(GetProcAddress(module, "getportcount"), nullptr) << "export names keep their case";
    EXPECT_EQ(FileNameOf(module), "/opt/host/System/OblenVaskor.dll");
    EXPECT_TRUE(UnregisterVirtualModule(module));
    EXPECT_EQ(GetModuleHandle("OblenVaskor.dll"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "GetPortCount"), nullptr);
}

TEST_F(Modules, TheModuleOfAnAddress) {
    HMODULE module = nullptr;
    ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<const char*>(&GorvikOsTestExport), &module));
    EXPECT_EQ(module, GetModuleHandle(nullptr));
    ASSERT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                                  reinterpret_cast<const char*>(&os::GetModuleFileName), &module));
    // os::GetModuleFileName lies in libgorvik_os.so, not in the executable, so its module's file
    // name contains that name.
    EXPECT_NE(FileNameOf(module).find("libgorvik_os.so"), std::string::npos);
}

// An address asked for again gets the same handle; once its module is unloaded and loaded anew,
// the address belongs to the new handle.
TEST_F(Modules, TheModuleOfAnAddressFollowsUnloading) {
    const auto moduleOf = [](const void* address) {
        HMODULE module = nullptr;
        // UNCHANGED_REFCOUNT keeps these lookups from adding references, so the single FreeLibrary
        // below unloads the module and the next LoadLibrary gets a new handle.
        EXPECT_TRUE(GetModuleHandleEx(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<const char*>(address), &module));
        return module;
    };
    HMODULE first = LoadLibrary(TestModule().c_str());
    ASSERT_NE(first, nullptr) << GetLastLoaderError();
    const auto answer = reinterpret_cast<const void*>(GetProcAddress(first, "OsTestModuleAnswer"));
    EXPECT_EQ(moduleOf(answer), first);
    EXPECT_EQ(moduleOf(answer), first) << "asked again";
    ASSERT_TRUE(FreeLibrary(first));
    HMODULE second = LoadLibrary(TestModule().c_str());
    ASSERT_NE(second, nullptr) << GetLastLoaderError();
    EXPECT_NE(second, first);
    EXPECT_EQ(moduleOf(reinterpret_cast<const void*>(GetProcAddress(second, "OsTestModuleAnswer"))), second);
    FreeLibrary(second);
}

} // namespace
