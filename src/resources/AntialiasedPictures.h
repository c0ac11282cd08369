// What the build-time drawing programs of antialiased pictures share: straight colours with alpha, a
// picture filled through shapes sampled 4 x 4 per pixel, and the writer of its two file forms: the
// alpha stream (<NAME>.xpa: one zlib stream at best compression of the length, a 40-byte bitmap
// header and straight BGRA rows bottom-up, kept as RT_RCDATA) and the plain 24-bit bitmap file
// (<NAME>.bmp, kept as RT_BITMAP).
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pictures {

struct TRgba {
    float R = 0, G = 0, B = 0, A = 0; // straight, 0..255 colour, 0..1 alpha
};

inline TRgba Rgb(int r, int g, int b, float a = 1) {
    return {float(r), float(g), float(b), a};
}

inline TRgba Mix(const TRgba& a, const TRgba& b, float t) {
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

inline TRgba WithAlpha(TRgba c, float a) {
    c.A *= a;
    return c;
}

inline const TRgba kMagenta = Rgb(255, 0, 255);
inline const TRgba kWhite = Rgb(255, 255, 255);

struct TRect {
    float L, T, R, B;
    float W() const { return R - L; }
    float H() const { return B - T; }
};

// A picture of straight colour, rows top-down while drawn.
class TPicture {
public:
    TPicture(int w, int h, TRgba ground = {}) : FW(w), FH(h), FPixels(size_t(w) * h, ground) {}
    int Width() const { return FW; }
    int Height() const { return FH; }
    TRgba& At(int x, int y) { return FPixels[size_t(y) * FW + x]; }

    // Source-over of a colour covering `cover` of the pixel.
    void Blend(int x, int y, TRgba c, float cover) {
        if (x < 0 || y < 0 || x >= FW || y >= FH || cover <= 0)
            return;
        TRgba& d = At(x, y);
        const float a = c.A * std::min(cover, 1.0f);
        const float out = a + d.A * (1 - a);
        if (out <= 0) {
            d = {};
            return;
        }
        d.R = (c.R * a + d.R * d.A * (1 - a)) / out;
        d.G = (c.G * a + d.G * d.A * (1 - a)) / out;
        d.B = (c.B * a + d.B * d.A * (1 - a)) / out;
        d.A = out;
    }

    // Fills what `inside` holds within the box, sampled 4 x 4 per pixel, in the colour `paint`
    // gives for the point.
    void Fill(TRect box, const std::function<bool(float, float)>& inside,
              const std::function<TRgba(float, float)>& paint) {
        for (int y = std::max(0, int(std::floor(box.T))); y < std::min(FH, int(std::ceil(box.B))); ++y)
            for (int x = std::max(0, int(std::floor(box.L))); x < std::min(FW, int(std::ceil(box.R))); ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
                if (hits)
                    Blend(x, y, paint(x + 0.5f, y + 0.5f), hits / 16.0f);
            }
    }

    // The whole picture over an opaque ground (plain bitmaps keep no alpha).
    void Flatten(TRgba ground) {
        for (TRgba& p : FPixels) {
            const TRgba c = p;
            p = ground;
            p.A = 1;
            const float a = c.A;
            p.R = c.R * a + p.R * (1 - a);
            p.G = c.G * a + p.G * (1 - a);
            p.B = c.B * a + p.B * (1 - a);
        }
    }

    // A glyph over magenta: pixels at least half covered take the glyph's colour, the rest magenta,
    // so that the transparent colour stays exact.
    void Threshold() {
        for (TRgba& p : FPixels)
            p = p.A >= 0.5f ? TRgba{p.R, p.G, p.B, 1} : kMagenta;
    }

private:
    int FW, FH;
    std::vector<TRgba> FPixels;
};

// ---- Shapes ---------------------------------------------------------------------------------

inline std::function<bool(float, float)> RoundRect(TRect r, float radius) {
    return [r, radius](float x, float y) {
        if (x < r.L || x > r.R || y < r.T || y > r.B)
            return false;
        const float cx = std::clamp(x, r.L + radius, r.R - radius);
        const float cy = std::clamp(y, r.T + radius, r.B - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

inline std::function<bool(float, float)> Polygon(std::vector<std::pair<float, float>> points) {
    return [points](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const auto [xi, yi] = points[i];
            const auto [xj, yj] = points[j];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
}

inline std::function<bool(float, float)> Stroke(std::vector<std::pair<float, float>> points, float width) {
    return [points, width](float x, float y) {
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const auto [ax, ay] = points[i];
            const auto [bx, by] = points[i + 1];
            const float dx = bx - ax, dy = by - ay;
            const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
            const float px = ax + t * dx - x, py = ay + t * dy - y;
            if (px * px + py * py <= width * width / 4)
                return true;
        }
        return false;
    };
}

inline std::function<bool(float, float)> Ring(TRect r, float radius, float width) {
    auto outer = RoundRect(r, radius);
    auto inner = RoundRect({r.L + width, r.T + width, r.R - width, r.B - width}, std::max(0.0f, radius - width));
    return [outer, inner](float x, float y) { return outer(x, y) && !inner(x, y); };
}

inline std::function<TRgba(float, float)> Solid(TRgba c) {
    return [c](float, float) { return c; };
}

inline std::function<TRgba(float, float)> Vertical(TRect r, TRgba top, TRgba bottom) {
    return [=](float, float y) { return Mix(top, bottom, std::clamp((y - r.T) / r.H(), 0.0f, 1.0f)); };
}

inline std::function<TRgba(float, float)> Horizontal(TRect r, TRgba left, TRgba right) {
    return [=](float x, float) { return Mix(left, right, std::clamp((x - r.L) / r.W(), 0.0f, 1.0f)); };
}

// The box of the whole picture.
inline TRect Whole(const TPicture& p) {
    return {0, 0, float(p.Width()), float(p.Height())};
}

// A line through the points, of the width and colour, wherever it runs in the picture.
inline void Line(TPicture& p, std::vector<std::pair<float, float>> points, float width, TRgba c) {
    p.Fill(Whole(p), Stroke(std::move(points), width), Solid(c));
}

// ---- Writing --------------------------------------------------------------------------------

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline uint8_t Byte(float v) {
    return uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

inline void PutHeader(std::vector<uint8_t>& out, int w, int h, int bits, uint32_t imageSize) {
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, uint16_t(bits));
    Put32(out, 0);
    Put32(out, imageSize);
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

class TWriter {
public:
    TWriter(const char* program, std::string folder) : FProgram(program), FFolder(std::move(folder)) {}
    bool Failed() const { return FFailed; }

    // The alpha stream: straight colour, nothing under alpha 0.
    void Alpha(const std::string& name, TPicture& p) {
        const uint32_t pixels = uint32_t(p.Width() * p.Height() * 4);
        std::vector<uint8_t> raw;
        Put32(raw, 40 + pixels);
        PutHeader(raw, p.Width(), p.Height(), 32, pixels);
        for (int y = p.Height() - 1; y >= 0; --y)
            for (int x = 0; x < p.Width(); ++x) {
                const TRgba c = p.At(x, y);
                const uint8_t a = Byte(c.A * 255);
                raw.push_back(a ? Byte(c.B) : 0);
                raw.push_back(a ? Byte(c.G) : 0);
                raw.push_back(a ? Byte(c.R) : 0);
                raw.push_back(a);
            }
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(size);
        if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
            Fail(name + ".xpa: cannot compress");
            return;
        }
        packed.resize(size);
        Save(name + ".xpa", packed);
    }

    // A plain 24-bit bitmap file of the picture flattened on the ground given.
    void Plain(const std::string& name, TPicture& p, bool glyph) {
        if (glyph)
            p.Threshold();
        else
            p.Flatten(kWhite);
        const int stride = (p.Width() * 3 + 3) & ~3;
        const uint32_t image = uint32_t(stride * p.Height());
        std::vector<uint8_t> out{'B', 'M'};
        Put32(out, 14 + 40 + image);
        Put32(out, 0);
        Put32(out, 14 + 40);
        PutHeader(out, p.Width(), p.Height(), 24, image);
        for (int y = p.Height() - 1; y >= 0; --y) {
            for (int x = 0; x < p.Width(); ++x) {
                const TRgba c = p.At(x, y);
                out.push_back(Byte(c.B));
                out.push_back(Byte(c.G));
                out.push_back(Byte(c.R));
            }
            out.resize(out.size() + size_t(stride - p.Width() * 3), 0);
        }
        Save(name + ".bmp", out);
    }

private:
    void Save(const std::string& file, const std::vector<uint8_t>& bytes) {
        if (!WriteFile(FFolder + "/" + file, bytes))
            Fail(FFolder + "/" + file + ": cannot write");
    }
    void Fail(const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", FProgram, message.c_str());
        FFailed = true;
    }
    const char* FProgram;
    std::string FFolder;
    bool FFailed = false;
};

} // namespace pictures
