// What a help engine's stand-in keeps: its calls in order, its answer and the last caller's window.
#pragma once

#include <cstdint>
#include <string>

namespace helpengines {

void Record(const std::string& line, void* window);
void Reset(intptr_t defaultAnswer);
void SetAnswer(intptr_t answer);
intptr_t Answer();
void* LastWindow();
// Copies the log, one line each, when it fits; the size it needs with its terminator.
int32_t CopyLog(char* buffer, int32_t size);

} // namespace helpengines

#define HELPENGINE_EXPORT extern "C" __attribute__((visibility("default")))
