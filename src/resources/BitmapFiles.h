// What the build-time drawing programs share: a colour, a 24-bit bitmap file assembled from a
// pixel routine, and the writing of a file with a message naming it when that fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pictures {

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
};

inline void PutLe16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

inline void PutLe32(std::string& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// A 24-bit bitmap file of width x height pixels, rows bottom-up; pixel(x, y) counts y from the top.
template <class PixelAt>
std::string BitmapFile(int width, int height, PixelAt pixel) {
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    const uint32_t pixelBytes = rowBytes * uint32_t(height);
    std::string file;
    file += "BM";
    PutLe32(file, 54 + pixelBytes);
    PutLe32(file, 0);
    PutLe32(file, 54);
    PutLe32(file, 40);
    PutLe32(file, uint32_t(width));
    PutLe32(file, uint32_t(height));
    PutLe16(file, 1);
    PutLe16(file, 24);
    PutLe32(file, 0); // uncompressed
    PutLe32(file, pixelBytes);
    PutLe32(file, 2835); // 72 dots per inch
    PutLe32(file, 2835);
    PutLe32(file, 0);
    PutLe32(file, 0);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const TRgb c = pixel(x, y);
            row.push_back(static_cast<char>(c.B));
            row.push_back(static_cast<char>(c.G));
            row.push_back(static_cast<char>(c.R));
        }
        row.resize(rowBytes, '\0');
        file += row;
    }
    return file;
}

// Writes the bytes to the path; false, with "<program>: <path> cannot be written" on stderr, when
// that fails.
inline bool WriteFile(const char* program, const std::string& path, const void* bytes, size_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool written = out && std::fwrite(bytes, 1, size, out) == size;
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "%s: %s cannot be written\n", program, path.c_str());
        return false;
    }
    return true;
}

} // namespace pictures
