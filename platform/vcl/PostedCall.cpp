#include "vcl/PostedCall.h"

#include "vcl/ComponentRef.h"
#include "vcl/Forms.h"

#include "os/Messages.h"

#include <cassert>
#include <utility>

namespace vcl {
namespace {

constexpr os::UINT kRunPostedCall = os::WM_APP + 0x21;

// One pending call with its own message-only window: freeing it (with the application, or after
// it ran) destroys the window and drops a message still queued. The call and what it holds go as
// soon as the target is freed; the message then only frees this object.
class TPostedCall final : public TComponent {
public:
    TPostedCall(TComponent* owner, TComponent* target, std::function<void()> call)
        : TComponent(owner), FCall(std::move(call)),
          FTarget(CreateOwned<detail::TComponentWatch>(target, [this] { FCall = nullptr; })) {
        FWindow = os::AllocateHWnd([this](os::HWND window, os::UINT msg, os::WPARAM wParam, os::LPARAM lParam) {
            if (msg != kRunPostedCall)
                return os::DefWindowProc(window, msg, wParam, lParam);
            Run();
            return os::LRESULT{0};
        });
        os::PostMessage(FWindow, kRunPostedCall, 0, 0);
    }
    ~TPostedCall() override {
        if (FWindow)
            os::DeallocateHWnd(FWindow);
    }

private:
    // The call may free anything, the application included: it runs on its own copy after this
    // object is gone.
    void Run() {
        std::function<void()> call = std::move(FCall);
        Free();
        if (call)
            RunHandlingExceptions(nullptr, call);
    }

    std::function<void()> FCall; // empty once the target went
    TOwned<detail::TComponentWatch> FTarget;
    os::HWND FWindow = nullptr;
};

} // namespace

void PostCall(TComponent* target, std::function<void()> call) {
    assert(target && "a posted call needs the component it works on");
    assert(call && "a posted call needs something to run");
    Create<TPostedCall>(&Application(), target, std::move(call));
}

} // namespace vcl
