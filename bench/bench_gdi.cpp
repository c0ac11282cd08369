// Drawing throughput on 512 x 512 pictures: alpha blending and halftone stretching, against a plain
// copy of the same bytes as the floor.
#include "os/gdi/Gdi.h"
#include "os/gdi/GdiObjects.h"

#include <benchmark/benchmark.h>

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

void BM_AlphaBlendPerPixel(benchmark::State& state) {
    TPicture src(kSide, kSide, 1), dst(kSide, kSide, 2);
    const os::BLENDFUNCTION blend{os::AC_SRC_OVER, 0, 255, os::AC_SRC_ALPHA};
    for (auto _ : state)
        os::AlphaBlend(dst.Dc, 0, 0, kSide, kSide, src.Dc, 0, 0, kSide, kSide, blend);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_AlphaBlendPerPixel);

void BM_AlphaBlendConstant(benchmark::State& state) {
    TPicture src(kSide, kSide, 1), dst(kSide, kSide, 2);
    const os::BLENDFUNCTION blend{os::AC_SRC_OVER, 0, 100, 0};
    for (auto _ : state)
        os::AlphaBlend(dst.Dc, 0, 0, kSide, kSide, src.Dc, 0, 0, kSide, kSide, blend);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_AlphaBlendConstant);

// Halftone stretching onto 512 x 512 from the source side given as argument.
void BM_StretchBltHalftone(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0));
    TPicture src(from, from, 3), dst(kSide, kSide, 4);
    os::SetStretchBltMode(dst.Dc, os::HALFTONE);
    for (auto _ : state)
        os::StretchBlt(dst.Dc, 0, 0, kSide, kSide, src.Dc, 0, 0, from, from, os::SRCCOPY);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_StretchBltHalftone)->Arg(256)->Arg(1024);

void BM_BitBltCopy(benchmark::State& state) {
    TPicture src(kSide, kSide, 5), dst(kSide, kSide, 6);
    for (auto _ : state)
        os::BitBlt(dst.Dc, 0, 0, kSide, kSide, src.Dc, 0, 0, os::SRCCOPY);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}
BENCHMARK(BM_BitBltCopy);

} // namespace
