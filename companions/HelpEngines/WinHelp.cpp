// The classic help engine's stand-in: "WinHelpA" shows no popup; it records the call with its data
// as a number (the popup position, the context) and answers what the test set.
#include "Recorder.h"

#include <string>

namespace {
constexpr intptr_t kDefaultAnswer = 1;
}

HELPENGINE_EXPORT int32_t WinHelpA(void* window, const char* file, uint32_t command, uintptr_t data) {
    helpengines::Record("WinHelpA " + std::to_string(command) + " " + (file ? file : "") + " " +
                            std::to_string(data),
                        window);
    return static_cast<int32_t>(helpengines::Answer());
}

HELPENGINE_EXPORT void WinHelpTest_Reset() {
    helpengines::Reset(kDefaultAnswer);
}

HELPENGINE_EXPORT void WinHelpTest_SetAnswer(intptr_t answer) {
    helpengines::SetAnswer(answer);
}

HELPENGINE_EXPORT int32_t WinHelpTest_GetLog(char* buffer, int32_t size) {
    return helpengines::CopyLog(buffer, size);
}

HELPENGINE_EXPORT void* WinHelpTest_GetWindow() {
    return helpengines::LastWindow();
}
