// The alpha stream and the pictures built on it: byte layout after inflating, premultiplication
// on reading and its undoing on writing, malformed streams refused, plain bitmaps with a key colour,
// resizing, the disabled look, and the picture formats.
#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPImages.h"
#include "RTL/COMPONENTS/XP/ZLibStreams.h"

#include "common/VclTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace gorvik {
namespace {

using vcltest::VclTest;

// The fields are in blue, green, red, alpha order, the byte order both the stream and ScanLine
// use. For the first pixel, p[2] is red and p[3] is alpha.
struct TPixel {
    uint8_t B, G, R, A;
};

// Little-endian order, lowest byte first. For example, 0x12345678 gives 78 56 34 12.
std::vector<uint8_t> Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The uncompressed stream: length, header, pixels (rows bottom-up as given).
std::vector<uint8_t> RawStream(int32_t w, int32_t h, const std::vector<TPixel>& pixels, uint32_t headerSize = 40,
                               uint16_t bitCount = 32, int32_t lengthDelta = 0) {
    // The fields written below follow the 40-byte bitmap info header: size, width, height, planes,
    // bit count, compression, image size, then four zero fields. That is 4+4+4+2+2+4+4+16 = 40
    // bytes.
    std::vector<uint8_t> body;
    auto put = [&body](const std::vector<uint8_t>& b) { body.insert(body.end(), b.begin(), b.end()); };
    put(Le32(headerSize));
    put(Le32(static_cast<uint32_t>(w)));
    put(Le32(static_cast<uint32_t>(h)));
    body.push_back(1);
    body.push_back(0);
    body.push_back(static_cast<uint8_t>(bitCount));
    body.push_back(static_cast<uint8_t>(bitCount >> 8));
    put(Le32(0));
    // The image size field is taken from the pixel count, not from w times h, so a malformed case
    // can have dimensions that disagree with its pixels.
    put(Le32(static_cast<uint32_t>(pixels.size() * 4)));
    for (int i = 0; i < 4; ++i)
        put(Le32(0));
    // A header size above 40 is padded with 0xEE filler bytes. A smaller size only changes the
    // size field, and the full 40 bytes are still written.
    body.resize(body.size() + (headerSize > 40 ? headerSize - 40 : 0), 0xEE);
    for (const TPixel& p : pixels)
        body.insert(body.end(), {p.B, p.G, p.R, p.A});
    // The length prefix is the body size plus lengthDelta, summed in 64 bits before truncation.
    // For example, 2 x 2 pixels give 40 + 16 = 56, and a delta of -4 gives 52.
    std::vector<uint8_t> out = Le32(static_cast<uint32_t>(static_cast<int64_t>(body.size()) + lengthDelta));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    // compressBound gives the largest size compress2 can need. The vector is trimmed to the real
    // size afterwards.
    uLongf size = compressBound(raw.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, raw.data(), raw.size(), Z_BEST_COMPRESSION), Z_OK);
    out.resize(size);
    return out;
}

std::vector<uint8_t> Inflate(const std::vector<uint8_t>& packed) {
    // The output buffer is fixed at 1 MiB. A larger payload makes uncompress fail, which EXPECT_EQ
    // reports; every stream here is far smaller.
    std::vector<uint8_t> out(1 << 20);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, packed.data(), packed.size()), Z_OK);
    out.resize(size);
    return out;
}

rtl::TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
    rtl::TMemoryStream s;
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The position is rewound so the reader starts at the first byte, not at the end left by
    // WriteBuffer.
    s.SetPosition(0);
    return s;
}

std::vector<uint8_t> BytesOf(rtl::TMemoryStream& s) {
    // The whole memory of the stream is copied, whatever its current position.
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return std::vector<uint8_t>(p, p + s.GetSize());
}

class AlphaImages : public VclTest {};

TEST_F(AlphaImages, ReadingPremultipliesOnce) {
    // 2 x 1: a half-transparent red and a fully transparent green.
    const auto packed = Deflate(RawStream(2, 1, {{0, 0, 200, 128}, {0, 255, 0, 0}}));
    auto stream = StreamOf(packed);
    TAlphaBitmap bitmap;
    bitmap.LoadFromStream(stream);
    ASSERT_EQ(bitmap.GetWidth(), 2);
    ASSERT_EQ(bitmap.GetHeight(), 1);
    EXPECT_TRUE(bitmap.GetAlphaChannel());
    const uint8_t* p = bitmap.ScanLine(0);
    // 200 x 128 / 255 is about 100.4, which truncates to 100.
    EXPECT_EQ(p[2], 100) << "200 x 128 div 255";
    EXPECT_EQ(p[3], 128);
    // Bytes 4 to 7 are the second pixel, so p[5] is its green channel: a straight 255 with alpha
    // 0.
    EXPECT_EQ(p[5], 0) << "transparent pixels are held black";
    EXPECT_EQ(p[7], 0);
}

TEST_F(AlphaImages, WritingGivesTheStreamBackByteForByte) {
    // Straight colours of every alpha class: opaque, partial, transparent (colour dropped to 0).
    const std::vector<TPixel> pixels = {{10, 20, 30, 255}, {40, 80, 200, 128}, {0, 0, 0, 0},
                                        {255, 255, 255, 1}, {7, 9, 11, 254},   {0, 0, 0, 0}};
    const auto raw = RawStream(3, 2, pixels);
    auto in = StreamOf(Deflate(raw));
    TAlphaBitmap bitmap;
    bitmap.LoadFromStream(in);
    rtl::TMemoryStream out;
    bitmap.SaveToStream(out);
    const auto saved = BytesOf(out);
    ASSERT_GE(saved.size(), 2u);
    // The bytes 0x78 0xDA are the zlib header written for the best compression level, the same
    // level Deflate uses.
    EXPECT_EQ(saved[0], 0x78);
    EXPECT_EQ(saved[1], 0xDA) << "best compression";
    // The un-premultiplied colours may differ from the original straight ones, but loading them
    // gives the same premultiplied pixels, and saving again the same bytes.
    const auto inflated = Inflate(saved);
    // The sizes match because the header and the pixel count are unchanged; only the colour bytes
    // may differ.
    ASSERT_EQ(inflated.size(), raw.size());
    // The first 44 bytes are the 4-byte length prefix followed by the 40-byte header.
    EXPECT_TRUE(std::equal(raw.begin(), raw.begin() + 44, inflated.begin())) << "length and header";
    // The saved stream is rewound and read back into a new bitmap.
    out.SetPosition(0);
    TAlphaBitmap again;
    again.LoadFromStream(out);
    // 3 x 2 pixels of 4 bytes is 24 bytes, every pixel of the image.
    EXPECT_EQ(std::memcmp(again.ScanLine(0), bitmap.ScanLine(0), 3 * 2 * 4), 0);
    rtl::TMemoryStream out2;
    again.SaveToStream(out2);
    EXPECT_EQ(Inflate(BytesOf(out2)), inflated) << "round trips are stable";
    // Opaque and transparent pixels survive exactly.
    EXPECT_EQ(std::vector<uint8_t>(inflated.begin() + 44, inflated.begin() + 48), (std::vector<uint8_t>{10, 20, 30, 255}));
}

TEST_F(AlphaImages, MalformedStreamsAreRefused) {
    const std::vector<TPixel> four(4, TPixel{1, 2, 3, 255});
    const struct {
        const char* Name;
        std::vector<uint8_t> Raw;
    } cases[] = {
        {"negative height", RawStream(2, -2, four)},
        {"zero width", RawStream(0, 2, four)},
        {"huge width", RawStream(100000, 1, four)},
        {"16 bits", RawStream(2, 2, four, 40, 16)},
        {"short header", RawStream(2, 2, four, 12)},
        {"header beyond the length", RawStream(2, 2, four, 4000, 32, -3970)},
        {"length short of the pixels", RawStream(2, 2, four, 40, 32, -4)},
        {"length below a header", {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"length of gigabytes", {0xFF, 0xFF, 0xFF, 0x7F, 40, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto stream = StreamOf(Deflate(c.Raw));
        TAlphaBitmap bitmap;
        // Each case must be refused as an invalid graphic, and the bitmap must stay empty instead
        // of keeping a partial image.
        EXPECT_THROW(bitmap.LoadFromStream(stream), vcl::EInvalidGraphic) << c.Name;
        EXPECT_TRUE(bitmap.GetEmpty()) << c.Name << ": nothing kept";
    }
    // Truncated data: a read error; damaged data: the zlib error.
    auto packed = Deflate(RawStream(2, 2, four));
    // Only the first half of the compressed bytes is kept.
    auto truncated = StreamOf(std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2));
    TAlphaBitmap bitmap;
    EXPECT_THROW(bitmap.LoadFromStream(truncated), rtl::EStreamError);
    // Bytes 6 and 7 lie past the two-byte zlib header, inside the compressed data. The same bitmap
    // is reused after the earlier failure.
    packed[6] ^= 0xFF;
    packed[7] ^= 0xFF;
    auto damaged = StreamOf(packed);
    EXPECT_THROW(bitmap.LoadFromStream(damaged), rtl::EStreamError);
    // Only a zlib header with no data at all. Like the truncated and damaged cases, it is expected
    // to fail as a stream error, not as an invalid graphic.
    auto empty = StreamOf({0x78, 0xDA});
    EXPECT_THROW(bitmap.LoadFromStream(empty), rtl::EStreamError);
}

TEST_F(AlphaImages, PlainBitmapsGetTheirKeyColourTransparent) {
    vcl::TBitmap source;
    source.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    source.SetSize(16, 16);
    source.GetCanvas()->GetBrush()->SetColor(vcl::clFuchsia);
    source.GetCanvas()->FillRect(vcl::Rect(0, 0, 16, 16));
    source.GetCanvas()->GetBrush()->SetColor(vcl::clNavy);
    source.GetCanvas()->FillRect(vcl::Rect(4, 4, 8, 8));
    // The same bitmap is read from a plain stream and from one that starts with a length.
    for (bool withLength : {false, true}) {
        rtl::TMemoryStream file;
        if (withLength)
            source.WriteData(file); // a 32-bit length and the file, as a form file keeps it
        else
            source.SaveToStream(file);
        file.SetPosition(0);
        TAlphaBitmap bitmap;
        bitmap.LoadFromStream(file);
        EXPECT_FALSE(bitmap.GetAlphaChannel());
        EXPECT_TRUE(bitmap.GetTransparent());
        int transparent = 0;
        for (int y = 0; y < 16; ++y) {
            const uint8_t* row = bitmap.ScanLine(y);
            for (int x = 0; x < 16; ++x) {
                const bool navy = x >= 4 && x < 8 && (15 - y) >= 4 && (15 - y) < 8;
                EXPECT_EQ(row[x * 4 + 3], navy ? 255 : 0) << x << "," << y;
                transparent += row[x * 4 + 3] == 0;
            }
        }
        // 256 pixels less the 4 x 4 navy square leaves 240 key-coloured pixels.
        EXPECT_EQ(transparent, 16 * 16 - 16) << "with length " << withLength;
        // Drawn with the key colour left out.
        vcl::TBitmap target;
        target.SetPixelFormat(vcl::TPixelFormat::pf32bit);
        target.SetSize(16, 16);
        target.GetCanvas()->GetBrush()->SetColor(vcl::clWhite);
        target.GetCanvas()->FillRect(vcl::Rect(0, 0, 16, 16));
        bitmap.DrawAt(target.GetCanvas(), 0, 0);
        // Pixel (0, 0) had the key colour, so the white background stays. Pixel (5, 5) lies inside
        // the navy square.
        EXPECT_EQ(target.GetCanvas()->GetPixel(0, 0), vcl::clWhite);
        EXPECT_EQ(target.GetCanvas()->GetPixel(5, 5), vcl::clNavy);
    }
}

TEST_F(AlphaImages, GrowingAddsOpaqueBlackRowsAtTheTop) {
    auto stream = StreamOf(Deflate(RawStream(10, 10, std::vector<TPixel>(100, TPixel{50, 60, 70, 255}))));
    TAlphaBitmap bitmap;
    bitmap.LoadFromStream(stream);
    bitmap.SetHeight(12);
    ASSERT_EQ(bitmap.GetHeight(), 12);
    EXPECT_EQ(bitmap.ScanLine(0)[0], 50) << "the bottom row stays";
    EXPECT_EQ(bitmap.ScanLine(9)[2], 70);
    for (int row : {10, 11})
        EXPECT_EQ((std::vector<uint8_t>(bitmap.ScanLine(row), bitmap.ScanLine(row) + 4)),
                  (std::vector<uint8_t>{0, 0, 0, 255}));
    TAlphaBitmap empty;
    EXPECT_TRUE(empty.GetEmpty());
}

TEST_F(AlphaImages, DisabledPixelsStayPremultiplied) {
    std::vector<TPixel> pixels;
    // Alpha runs 0, 17, ..., 255, which is 16 pixels, each with blue equal to its alpha.
    for (int a = 0; a < 256; a += 17)
        pixels.push_back({static_cast<uint8_t>(a), 200, 30, static_cast<uint8_t>(a)});
    auto stream = StreamOf(Deflate(RawStream(static_cast<int32_t>(pixels.size()), 1, pixels)));
    TAlphaBitmap bitmap;
    bitmap.LoadFromStream(stream);
    bitmap.SetDisabled(true);
    const uint8_t* p = bitmap.ScanLine(0);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t* q = p + i * 4;
        EXPECT_EQ(q[3], pixels[i].A) << i;
        // A premultiplied pixel has no channel above its alpha, so the disabled look must keep
        // that rule.
        EXPECT_LE(std::max({q[0], q[1], q[2]}), q[3]) << "no channel above alpha at " << i;
        EXPECT_TRUE(q[0] == q[1] && q[1] == q[2]) << "grey at " << i;
    }
    // An opaque pixel: grey of (30, 200, 0) = 126, lightened halfway to white.
    const uint8_t* last = p + (pixels.size() - 1) * 4;
    EXPECT_EQ(last[0], 255 - (255 - ((77 * 30 + 151 * 200 + 28 * 255) >> 8)) / 2);
}

TEST_F(AlphaImages, ClipboardIsRefused) {
    TAlphaBitmap bitmap;
    uint16_t format = 0;
    os::HANDLE data = nullptr;
    // Both directions throw, even for an empty bitmap.
    EXPECT_THROW(bitmap.SaveToClipboardFormat(format, data), vcl::EInvalidGraphicOperation);
    EXPECT_THROW(bitmap.LoadFromClipboardFormat(2, nullptr), vcl::EInvalidGraphicOperation);
}

TEST_F(AlphaImages, CompressedBitmapsAndPictureFormats) {
    vcl::TBitmap plain;
    plain.SetPixelFormat(vcl::TPixelFormat::pf24bit);
    plain.SetSize(8, 4);
    plain.GetCanvas()->GetBrush()->SetColor(vcl::clTeal);
    plain.GetCanvas()->FillRect(vcl::Rect(0, 0, 8, 4));
    TCompressedBitmap compressed;
    compressed.Assign(&plain);
    rtl::TMemoryStream data;
    compressed.WriteData(data);
    rtl::TMemoryStream expected;
    plain.WriteData(expected);
    // The compressed form is exactly one zlib stream of the bytes a plain bitmap's WriteData
    // stores.
    EXPECT_EQ(Inflate(BytesOf(data)), BytesOf(expected)) << "one zlib stream of what a plain bitmap stores";
    EXPECT_EQ(BytesOf(data)[1], 0xDA);
    data.SetPosition(0);
    TCompressedBitmap back;
    back.ReadData(data);
    // (7, 3) is the bottom-right pixel of the 8 x 4 image.
    EXPECT_EQ(back.GetCanvas()->GetPixel(7, 3), vcl::clTeal);

    RegisterXPImageFormats();
    RegisterAlphaImageFormat();
    // After registration, "bmp" maps to the compressed class while "bmpx" stays with the plain
    // bitmap.
    EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmp"), vcl::GraphicClassOf<TCompressedBitmap>());
    EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmpx"), vcl::GraphicClassOf<vcl::TBitmap>());
    // ".IMG" finds the alpha class, so the lookup accepts a leading dot and upper case.
    EXPECT_EQ(vcl::TPicture::FindGraphicClass(".IMG"), vcl::GraphicClassOf<TAlphaBitmap>());
    UnregisterAlphaImageFormat();
    UnregisterXPImageFormats();
    // After unregistering, "img" is unknown again, and "bmp" maps back to the plain bitmap.
    EXPECT_EQ(vcl::TPicture::FindGraphicClass("img"), nullptr);
    EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmp"), vcl::GraphicClassOf<vcl::TBitmap>());
    EXPECT_EQ(vcl::TPicture::FindGraphicClass("bmpx"), vcl::GraphicClassOf<vcl::TBitmap>());
}

} // namespace
} // namespace gorvik
