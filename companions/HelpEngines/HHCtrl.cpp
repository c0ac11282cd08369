// The HTML help library's stand-in: "HtmlHelpA" shows nothing; it records the call and answers
// what the test set.
#include "Recorder.h"

#include <string>

namespace {
constexpr intptr_t kDefaultAnswer = 1;
}

HELPENGINE_EXPORT intptr_t HtmlHelpA(void* window, const char* file, uint32_t command, uintptr_t data) {
    const char* text = reinterpret_cast<const char*>(data);
    helpengines::Record("HtmlHelpA " + std::to_string(command) + " " + (file ? file : "") + " " +
                            (text ? text : ""),
                        window);
    return helpengines::Answer();
}

HELPENGINE_EXPORT void HtmlHelpTest_Reset() {
    helpengines::Reset(kDefaultAnswer);
}

HELPENGINE_EXPORT void HtmlHelpTest_SetAnswer(intptr_t answer) {
    helpengines::SetAnswer(answer);
}

HELPENGINE_EXPORT int32_t HtmlHelpTest_GetLog(char* buffer, int32_t size) {
    return helpengines::CopyLog(buffer, size);
}

HELPENGINE_EXPORT void* HtmlHelpTest_GetWindow() {
    return helpengines::LastWindow();
}
