// Drawing throughput on 512 x 512 pictures: alpha blending and halftone stretching, against a plain
// copy of the same bytes as the floor. The side-by-side benchmarks copy the destination's bytes with
// memcpy in every iteration beside the drawing and report the drawing's time divided by the copy's
// (lower is better): ratio_memcpy_alphablend, and ratio_memcpy_halftone for the worse of
// stretching 2x up and 2x down.
#include "os/gdi/Gdi.h"
#include "os/gdi/GdiObjects.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 512;

// A memory context over a top-down 32-bit bitmap filled with a repeatable pattern.
struct TPicture {
    TPicture(int w, int h, uint32_t seed) {
        os::BITMAPINFO info;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = os::CreateDIBSection(nullptr, &info, os::DIB_RGB_COLORS, &bits, nullptr, 0);
        auto* p = static_cast<uint32_t*>(bits);
        for (int i = 0; i < w * h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t a = seed >> 24;
            // Premultiplied: no colour above its alpha.
            p[i] = (a << 24) | (((seed >> 16) & 0xFF) * a / 255 << 16) | (((seed >> 8) & 0xFF) * a / 255 << 8) |
                   ((seed & 0xFF) * a / 255);
        }
        Dc = os::CreateCompatibleDC(nullptr);
        os::SelectObject(Dc, Bitmap);
    }
    ~TPicture() {
        os::DeleteDC(Dc);
        os::DeleteObject(Bitmap);
    }
    os::HBITMAP Bitmap;
    os::HDC Dc;
};

void BM_MemcpyFloor(benchmark::State& state) {
    std::vector<uint32_t> a(kSide * kSide, 1), b(kSide * kSide, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_MemcpyFloor);

using TClock = std::chrono::steady_clock;

// Times one call.
template <class Fn>
double Seconds(Fn&& fn) {
    const auto begin = TClock::now();
    fn();
    return std::chrono::duration<double>(TClock::now() - begin).count();
}

// A copy of the bytes of one 512 x 512 picture, the floor the drawing is set against.
struct TCopyFloor {
    std::vector<uint32_t> From = std::vector<uint32_t>(kSide * kSide, 1), To = std::vector<uint32_t>(kSide * kSide, 2);
    double Run() {
        return Seconds([&] {
            std::memcpy(To.data(), From.data(), From.size() * 4);
            benchmark::DoNotOptimize(To.data());
        });
    }
};

void AlphaBlendVsMemcpy(benchmark::State& state, const os::BLENDFUNCTION& blend) {
    TPicture src(kSide, kSide, 1), dst(kSide, kSide, 2);
    TCopyFloor floor;
    double ours = 0, copy = 0;
    for (auto _ : state) {
        const double own = Seconds([&] { os::AlphaBlend(dst.Dc, 0, 0, kSide, kSide, src.Dc, 0, 0, kSide, kSide, blend); });
        state.SetIterationTime(own);
        ours += own;
        copy += floor.Run();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
    state.counters["ratio_memcpy_alphablend"] = ours / std::max(copy, 1e-12);
}

void BM_AlphaBlendPerPixel(benchmark::State& state) {
    AlphaBlendVsMemcpy(state, os::BLENDFUNCTION{os::AC_SRC_OVER, 0, 255, os::AC_SRC_ALPHA});
}
BENCHMARK(BM_AlphaBlendPerPixel)->UseManualTime();

void BM_AlphaBlendConstant(benchmark::State& state) {
    AlphaBlendVsMemcpy(state, os::BLENDFUNCTION{os::AC_SRC_OVER, 0, 100, 0});
}
BENCHMARK(BM_AlphaBlendConstant)->UseManualTime();

// Halftone stretching onto 512 x 512 from 256 x 256 (2x up) and from 1024 x 1024 (2x down), each
// set against the copy; the figure is the worse of the two, the time that of both stretches.
void BM_StretchBltHalftone(benchmark::State& state) {
    TPicture small(kSide / 2, kSide / 2, 3), large(kSide * 2, kSide * 2, 5), dst(kSide, kSide, 4);
    os::SetStretchBltMode(dst.Dc, os::HALFTONE);
    TCopyFloor floor;
    double up = 0, down = 0, copy = 0;
    for (auto _ : state) {
        const double u = Seconds([&] { os::StretchBlt(dst.Dc, 0, 0, kSide, kSide, small.Dc, 0, 0, kSide / 2, kSide / 2, os::SRCCOPY); });
        const double d = Seconds([&] { os::StretchBlt(dst.Dc, 0, 0, kSide, kSide, large.Dc, 0, 0, kSide * 2, kSide * 2, os::SRCCOPY); });
        state.SetIterationTime(u + d);
        up += u;
        down += d;
        copy += floor.Run();
    }
    state.SetBytesProcessed(state.iterations() * 2 * kSide * kSide * 4);
    copy = std::max(copy, 1e-12);
    state.counters["ratio_memcpy_up"] = up / copy;
    state.counters["ratio_memcpy_down"] = down / copy;
    state.counters["ratio_memcpy_halftone"] = std::max(up, down) / copy;
}
BENCHMARK(BM_StretchBltHalftone)->UseManualTime();

void BM_BitBltCopy(benchmark::State& state) {
    TPicture src(kSide, kSide, 5), dst(kSide, kSide, 6);
    for (auto _ : state)
        os::BitBlt(dst.Dc, 0, 0, kSide, kSide, src.Dc, 0, 0, os::SRCCOPY);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_BitBltCopy);

} // namespace
