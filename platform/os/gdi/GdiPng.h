// Pictures of surfaces as PNG files, and the comparison of a surface with a golden picture that
// the drawing tests of every layer use.
#pragma once

#include "os/gdi/Surface.h"

#include <memory>
#include <string>

namespace os::gdi {

enum class EPngAlpha : uint8_t { Drop, Keep };

// Writes the surface as an 8-bit PNG: RGB, or RGBA with the alpha byte as stored. False with a
// message when the file cannot be written.
bool WritePng(const TSurface& surface, const std::string& path, EPngAlpha alpha, std::string* error);
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path, EPngAlpha alpha, std::string* error);
// Writes the drawing area of a device context.
bool WriteDCPng(HDC hdc, const std::string& path, EPngAlpha alpha, std::string* error);

// Reads a PNG into a 32-bit top-down surface (alpha 255 where the file has none); null with a
// message on failure.
std::shared_ptr<TSurface> ReadPng(const std::string& path, std::string* error);
// The same as a top-down 32-bit device-independent bitmap.
HBITMAP LoadPngBitmap(const std::string& path, std::string* error);

struct TGoldenResult {
    bool Matches = false;
    int MaxDifference = 0;      // largest channel difference found
    size_t DifferentPixels = 0; // pixels beyond the tolerance
    std::string Message;
};

// Compares red, green and blue of the surface with the golden PNG, allowing `tolerance` per
// channel. On a mismatch writes diffPath (differing pixels in red over a faded copy of the golden
// picture) and the surface itself beside it, with ".actual.png" in place of ".png". With the
// environment variable GORVIK_UPDATE_GOLDEN set to 1 the golden file is (re)written instead.
TGoldenResult CompareWithGolden(const TSurface& actual, const std::string& goldenPath, int tolerance,
                                const std::string& diffPath);

} // namespace os::gdi
