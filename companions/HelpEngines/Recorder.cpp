#include "Recorder.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace helpengines {

namespace {

constexpr intptr_t kDefaultAnswer = 1;

struct TRecorder {
    std::mutex Lock;
    std::vector<std::string> Lines;
    intptr_t Answer = kDefaultAnswer;
    void* Window = nullptr;
};

TRecorder& State() {
    static TRecorder recorder;
    return recorder;
}

} // namespace

void Record(const std::string& line, void* window) {
    TRecorder& state = State();
    std::lock_guard lock(state.Lock);
    state.Lines.push_back(line);
    state.Window = window;
}

// The default answer comes from the caller, so each engine resets to its own.
void Reset(intptr_t defaultAnswer) {
    TRecorder& state = State();
    std::lock_guard lock(state.Lock);
    state.Lines.clear();
    state.Answer = defaultAnswer;
    state.Window = nullptr;
}

void SetAnswer(intptr_t answer) {
    TRecorder& state = State();
    std::lock_guard lock(state.Lock);
    state.Answer = answer;
}

intptr_t Answer() {
    TRecorder& state = State();
    std::lock_guard lock(state.Lock);
    return state.Answer;
}

void* LastWindow() {
    TRecorder& state = State();
    std::lock_guard lock(state.Lock);
    return state.Window;
}

// Two lines of 5 characters give 12 with their newlines, so 13 is needed. Nothing is copied unless
// buffer is non-null and size is at least that.
int32_t CopyLog(char* buffer, int32_t size) {
    TRecorder& state = State();
    std::lock_guard lock(state.Lock);
    std::string text;
    for (const std::string& line : state.Lines)
        text += line + "\n";
    const int32_t needed = static_cast<int32_t>(text.size()) + 1;
    if (buffer && size >= needed)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    return needed;
}

} // namespace helpengines
