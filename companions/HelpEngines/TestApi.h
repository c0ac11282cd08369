// The test interface of the help engines' stand-ins: exported C functions, resolved by name from
// the loaded library, through which a test sets the engine's answer and reads back every call.
// Texts are UTF-8 and zero-terminated.
#pragma once

#include <cstdint>

namespace helpengines {

// The engines' entries: (window, help file, command, data).
// "HtmlHelpA" of "HHCtrl.so": answers the answer set (1 by default), records
// "HtmlHelpA <command> <file> <data>" with the data read as a text (empty when 0).
using THtmlHelpA = intptr_t (*)(void* window, const char* file, uint32_t command, uintptr_t data);
// "WinHelpA" of "WinHelp.so": answers the answer set (1 by default), records
// "WinHelpA <command> <file> <data>" with the data as an unsigned decimal number.
using TWinHelpA = int32_t (*)(void* window, const char* file, uint32_t command, uintptr_t data);

// "HtmlHelpTest_Reset" / "WinHelpTest_Reset": an empty log and the default answer.
using TReset = void (*)();
// "HtmlHelpTest_SetAnswer" / "WinHelpTest_SetAnswer": what the entry answers from now on.
using TSetAnswer = void (*)(intptr_t answer);
// "HtmlHelpTest_GetLog" / "WinHelpTest_GetLog": the calls so far, one line each. Returns the size
// the text needs with its terminator; the text is copied when it fits.
using TGetLog = int32_t (*)(char* buffer, int32_t size);
// "HtmlHelpTest_GetWindow" / "WinHelpTest_GetWindow": the window of the last call (nullptr when
// there was none).
using TGetWindow = void* (*)();

} // namespace helpengines
