// The window toolkit's per-window costs when the work concerns a few windows: the idle update of
// actions on a form with many controls of which few have an action, the synchronous erase of a
// parent's rows, and the screen position of a deeply placed window. The figures per item
// (us_per_idle, us_per_row, ns_per_origin) should stay flat as the number of windows grows.
#include "BenchOsContext.h"

#include "vcl/ActnList.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include "os/Painting.h"
#include "os/Windowing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kActionControls = 8;
constexpr const char* kPlainClass = "TBenchPlain";

// A window class that erases with the window colour and does nothing else.
void RegisterPlainClass() {
    os::WNDCLASS windowClass;
    windowClass.lpfnWndProc = os::DefWindowProc;
    windowClass.lpszClassName = kPlainClass;
    windowClass.hbrBackground = os::GetSysColorBrush(os::COLOR_WINDOW);
    os::RegisterClass(&windowClass);
}

os::HWND MakePlain(os::DWORD style, int x, int y, int w, int h, os::HWND parent) {
    return os::CreateWindowEx(0, kPlainClass, "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

// One idle on a visible form with `controls` controls, kActionControls of which follow an action.
void BM_IdleActions(benchmark::State& state) {
    TBenchOsContext context("bench_toolkit");
    {
        auto* form = vcl::Create<vcl::TForm>(&vcl::Application());
        form->SetBounds(0, 0, 400, 300);
        auto* action = vcl::Create<vcl::TAction>(form);
        int updates = 0;
        action->OnUpdate = [&updates](vcl::TObject*) { ++updates; };
        const auto controls = static_cast<int>(state.range(0));
        for (int i = 0; i < controls; ++i) {
            auto* label = vcl::Create<vcl::TLabel>(form);
            if (i % (controls / kActionControls) == 0)
                label->SetAction(action);
        }
        form->Show();
        double seconds = 0;
        for (auto _ : state) {
            const auto start = Clock::now();
            vcl::Application().Idle(false);
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
        }
        benchmark::DoNotOptimize(updates);
        state.counters["us_per_idle"] = seconds * 1e6 / static_cast<double>(state.iterations());
    }
    vcl::DestroyToolkitGlobals();
}
BENCHMARK(BM_IdleActions)->Arg(1000)->Arg(10000);

// The whole of a parent with `rows` child rows invalidated and erased at once.
void BM_EraseRowsNow(benchmark::State& state) {
    TBenchOsContext context("bench_toolkit");
    RegisterPlainClass();
    const auto rows = static_cast<int>(state.range(0));
    os::HWND parent = MakePlain(os::WS_POPUP | os::WS_VISIBLE, 0, 0, 200, 4 * rows, nullptr);
    for (int i = 0; i < rows; ++i)
        MakePlain(os::WS_CHILD | os::WS_VISIBLE, 0, 4 * i, 200, 4, parent);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        os::RedrawWindow(parent, nullptr, nullptr,
                         os::RDW_INVALIDATE | os::RDW_ERASE | os::RDW_ALLCHILDREN | os::RDW_ERASENOW);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        os::ValidateRect(parent, nullptr);
    }
    state.counters["us_per_row"] = seconds * 1e6 / static_cast<double>(state.iterations()) / rows;
    os::DestroyWindow(parent);
}
BENCHMARK(BM_EraseRowsNow)->Arg(100)->Arg(1000);

// The screen position of a window `depth` parents down, among 2000 other windows.
void BM_ClientOrigin(benchmark::State& state) {
    TBenchOsContext context("bench_toolkit");
    RegisterPlainClass();
    std::vector<os::HWND> others;
    for (int i = 0; i < 2000; ++i)
        others.push_back(MakePlain(os::WS_POPUP, 0, 0, 10, 10, nullptr));
    os::HWND window = nullptr;
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i)
        window = MakePlain(window ? os::WS_CHILD : os::WS_POPUP, 1, 1, 500, 500, window);
    for (auto _ : state) {
        os::POINT p{0, 0};
        os::ClientToScreen(window, &p);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    for (os::HWND other : others)
        os::DestroyWindow(other);
}
BENCHMARK(BM_ClientOrigin)->Arg(4)->Arg(16);

} // namespace
