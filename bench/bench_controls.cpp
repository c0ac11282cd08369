// The self-drawn controls' hot paths: reading an alpha picture stream against raw zlib inflating of
// the same stream (the floor), and smooth text drawing from a warm glyph cache.
#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"
#include "RTL/COMPONENTS/XP/ZLibStreams.h"

#include "os/text/Text.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <vector>

namespace {

// Side of the square test picture in pixels; at 256 each picture carries 256 * 256 * 4 = 262144
// bytes of pixels, and that figure is used for both the stream and the bytes reported.
constexpr int kSide = 256;

// A compressed alpha stream of a kSide x kSide picture with a repeatable pattern.
std::vector<uint8_t> AlphaStream() {
    // The uncompressed stream: a little-endian size word, a 40-byte header, then the pixels, 4 +
    // 40 + 262144 = 262188 bytes in all, the size BM_LoadAlphaDIB gives its inflate buffer.
    std::vector<uint8_t> raw;
    auto le32 = [&raw](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            raw.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t pixels = kSide * kSide * 4;
    // The leading word is the header's 40 bytes plus the pixel bytes, 262184 here.
    le32(40 + pixels);
    le32(40);
    le32(kSide);
    le32(kSide);
    // Two 16-bit fields: 1 plane and 32 bits per pixel, as in the usual 40-byte bitmap info header
    // layout that follows.
    raw.insert(raw.end(), {1, 0, 32, 0});
    le32(0);
    le32(pixels);
    // The remaining four header words are all zero.
    for (int i = 0; i < 4; ++i)
        le32(0);
    // A fixed seed and a linear congruential step make every run build the same bytes, so timings
    // compare across runs.
    uint32_t seed = 7;
    for (uint32_t i = 0; i < pixels; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Pixels come in bands of 32: in pixels 0–31, 64–95 and so on, every byte takes the top
        // byte of the generator; in pixels 32–63, 96–127 and so on, every byte is 255, so the
        // stream mixes noise with runs that compress well.
        raw.push_back(static_cast<uint8_t>((i / 4 % 64) < 32 ? seed >> 24 : 255));
    }
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, raw.data(), raw.size(), Z_BEST_COMPRESSION);
    // compressBound only gives an upper limit; the vector is trimmed to the size compress2 wrote
    // back.
    packed.resize(size);
    return packed;
}

// Times one plain zlib uncompress of the same stream, the floor the picture loader is held
// against; `out` must already hold the whole uncompressed stream, 262188 bytes here.
double RawInflateSeconds(const std::vector<uint8_t>& packed, std::vector<uint8_t>& out) {
    const auto start = std::chrono::steady_clock::now();
    uLongf size = out.size();
    uncompress(out.data(), &size, packed.data(), packed.size());
    // Keeps the inflated bytes observable so the uncompress call is not dropped as unused.
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadAlphaDIB(benchmark::State& state) {
    const std::vector<uint8_t> packed = AlphaStream();
    // Sized for the whole uncompressed stream: size word, header and pixels.
    std::vector<uint8_t> out(4 + 40 + kSide * kSide * 4);
    double ours = 0, floor = 0;
    for (auto _ : state) {
        // A fresh memory stream each round, filled and rewound before the clock starts, so only
        // inflating and decoding count towards `ours`.
        rtl::TMemoryStream stream;
        stream.WriteBuffer(packed.data(), static_cast<int32_t>(packed.size()));
        stream.SetPosition(0);
        const auto start = std::chrono::steady_clock::now();
        gorvik::TZDecompressionStream inflater(stream);
        const gorvik::TAlphaDIB dib = gorvik::LoadAlphaDIB(inflater);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Each round frees the bitmap the loader made, so handles do not pile up over the
        // iterations.
        os::DeleteObject(dib.Handle);
        floor += RawInflateSeconds(packed, out);
    }
    // Time in the loader over time in raw zlib for the same streams; 0 when the floor measured
    // nothing. The benchmark's own time also holds the stream setup and the raw inflate, so this
    // counter is the comparison to read.
    state.counters["ratio_zlib"] = floor > 0 ? ours / floor : 0;
    // Pixel bytes per round, 262144, so the reported rate is over pixel data.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}
BENCHMARK(BM_LoadAlphaDIB);

void BM_SmoothText(benchmark::State& state) {
    // Test font settings for every face, so glyph shapes do not depend on the fonts installed on
    // the machine.
    os::text::TTestFontSettings font;
    font.ForAllFaces = true;
    os::text::SetTestFontSettings(font);
    vcl::TBitmap target;
    target.SetPixelFormat(vcl::TPixelFormat::pf32bit);
    target.SetSize(400, 40);
    vcl::TFont textFont;
    const std::u16string text = u"Program the soft core over the chain";
    // One draw before the loop fills the glyph cache, so the rounds measure drawing from a warm
    // cache.
    gorvik::DrawXPText(target.GetCanvas(), vcl::Rect(0, 0, 400, 40), text, &textFont, vcl::clBlack, 0, 0,
                       gorvik::xtfSmooth, 0); // warm the cache
    for (auto _ : state)
        gorvik::DrawXPText(target.GetCanvas(), vcl::Rect(0, 0, 400, 40), text, &textFont, vcl::clBlack, 0, 0,
                           gorvik::xtfSmooth, 0);
    // One item per UTF-16 code unit of the text, 36 per round here.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // Empties the glyph cache so it does not outlive the benchmark.
    gorvik::ClearCache();
}
BENCHMARK(BM_SmoothText);

} // namespace
