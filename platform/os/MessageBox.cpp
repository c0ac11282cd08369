#include "os/MessageBox.h"

#include "os/LastError.h"
#include "os/OsContext.h"

#include <memory>
#include <mutex>

namespace os {

namespace {

// The provider and the record of one context.
struct TMessageBoxState {
    std::mutex Lock;
    TMessageBoxProvider Provider;
    std::vector<TMessageBoxRequest> Log;
};

TMessageBoxState& State() {
    return CurrentContext().Extension<TMessageBoxState>();
}

TMessageBoxAnswer Ask(TMessageBoxRequest request) {
    TMessageBoxState& state = State();
    TMessageBoxProvider provider;
    {
        std::lock_guard lock(state.Lock);
        state.Log.push_back(request);
        provider = state.Provider;
    }
    // The provider runs unlocked: answering may itself show a box.
    if (!provider) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return {};
    }
    const TMessageBoxAnswer answer = provider(request);
    if (answer.Result == 0)
        SetLastError(ERROR_NOT_SUPPORTED);
    return answer;
}

} // namespace

TMessageBoxProvider SetMessageBoxProvider(TMessageBoxProvider provider) {
    TMessageBoxState& state = State();
    std::lock_guard lock(state.Lock);
    std::swap(state.Provider, provider);
    return provider;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return Ask({owner, caption ? caption : "Error", text ? text : "", type, ""}).Result;
}

int MessageBoxWithCheckBox(HWND owner, const char* text, const char* caption, UINT type,
                           const char* checkBoxText, BOOL* checked) {
    const TMessageBoxAnswer answer =
        Ask({owner, caption ? caption : "Error", text ? text : "", type, checkBoxText ? checkBoxText : ""});
    if (checked)
        *checked = answer.CheckBoxChecked ? TRUE : FALSE;
    return answer.Result;
}

std::vector<TMessageBoxRequest> GetMessageBoxLog() {
    TMessageBoxState& state = State();
    std::lock_guard lock(state.Lock);
    return state.Log;
}

void ClearMessageBoxLog() {
    TMessageBoxState& state = State();
    std::lock_guard lock(state.Lock);
    state.Log.clear();
}

TMessageBoxProvider ScriptedMessageBoxAnswers(std::deque<TMessageBoxAnswer> answers) {
    auto remaining = std::make_shared<std::deque<TMessageBoxAnswer>>(std::move(answers));
    return [remaining](const TMessageBoxRequest&) {
        if (remaining->empty())
            return TMessageBoxAnswer{};
        const TMessageBoxAnswer answer = remaining->front();
        remaining->pop_front();
        return answer;
    };
}

} // namespace os
