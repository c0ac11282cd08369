// Loaded modules: the executable, the shared objects of the process and virtual modules that a
// test or the host registers in-process. Module names keep the form the system's code writes
// ("OblenVaskor.dll", "HHCtrl.ocx"): the loader maps ".dll", ".ocx", ".drv" and a missing
// extension to ".so" and ".exe" to no extension, and compares names ignoring letter case.
#pragma once

#include "os/WinBase.h"

#include <map>
#include <string>
#include <string_view>

namespace os {

using FARPROC = void*;

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// nullptr gives the executable; a name finds an already loaded module by its file name (a bare
// name compares the file name only, a path the whole path), ignoring letter case. Never loads.
HMODULE GetModuleHandle(const char* moduleName);
// By name as GetModuleHandle, or with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the module whose
// code or data contains the address given in place of the name.
BOOL GetModuleHandleEx(DWORD flags, const char* moduleNameOrAddress, HMODULE* module);
// A loaded module of the same name, else the shared object found for the name: a path is looked
// up with its letter case ignored where the exact path does not exist; a bare name is searched
// in the executable's folder and then in the context's module folders (never the current folder).
HMODULE LoadLibrary(const char* fileName);
// The file name LoadLibrary looks for when given `fileName`: "OblenVaskor.dll" gives
// "OblenVaskor.so", "Name" gives "Name.so", "Host.exe" gives "Host"; backslashes become '/'.
std::string ModuleFileNameFor(std::string_view fileName);
BOOL FreeLibrary(HMODULE module);
// An exported function or variable of the module itself (not one of its dependencies); the
// executable exports only what it was linked to export (-rdynamic).
FARPROC GetProcAddress(HMODULE module, const char* procName);
// The module's file name (nullptr: the executable). Returns the length copied; a buffer too small
// gets the name cut to size - 1 characters and the result is `size` (ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileName(HMODULE module, char* fileName, DWORD size);

// The message of the last failed load in this context ("" when none failed).
std::string GetLastLoaderError();

// A module that exists only in-process: a name and its exported symbols. It is found by
// GetModuleHandle and LoadLibrary before any shared object, and GetModuleFileName reports
// `fileName`. Unregistering makes its handle invalid.
using TVirtualSymbols = std::map<std::string, void*>;
HMODULE RegisterVirtualModule(const std::string& fileName, const TVirtualSymbols& symbols);
bool UnregisterVirtualModule(HMODULE module);

} // namespace os
