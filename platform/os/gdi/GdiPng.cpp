// PNG pictures of surfaces and the golden-picture comparison.
#include "os/gdi/GdiPng.h"

#include "os/gdi/GdiObjects.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace os::gdi {

namespace {

// Turns a diff path into the path for the actual picture by replacing a trailing ".png" with
// ".actual.png", or by appending ".actual.png" when there is no such suffix: "out/diff.png" gives
// "out/diff.actual.png" and "out/diff" gives "out/diff.actual.png". A path that is exactly ".png"
// is not longer than the suffix, so it gets ".png.actual.png".
std::string ActualPath(const std::string& diffPath) {
    const std::string suffix = ".png";
    if (diffPath.size() > suffix.size() && diffPath.compare(diffPath.size() - suffix.size(), suffix.size(), suffix) == 0)
        return diffPath.substr(0, diffPath.size() - suffix.size()) + ".actual.png";
    return diffPath + ".actual.png";
}

// Stores the message only when the caller asked for one, and always returns false so callers can
// write "return Fail(...)".
bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

// Deflate makes at most 1032 bytes of one, and a picture's rows take at least one filter byte and
// one bit per pixel: a file too short for the pixels its header claims is damaged, and is refused
// before any pixel memory is taken.
bool HeaderFitsFile(const png_image& image, const std::string& path) {
    std::error_code failed;
    const uintmax_t fileBytes = std::filesystem::file_size(path, failed);
    // A file whose size cannot be read is treated as too short, so the read is refused.
    if (failed)
        return false;
    // The least bytes a row can inflate to: one filter byte plus the width in bits rounded up to
    // bytes, so a width of 100 gives 1 + 13 = 14.
    const uintmax_t leastRowBytes = 1 + (uintmax_t{image.width} + 7) / 8;
    // Each file byte allows up to 1032 inflated bytes, plus one extra 1032-byte allowance. A
    // 1000-byte file allows 1,033,032 bytes, so a header claiming 100000 rows of width 100
    // (1,400,000 bytes) is refused.
    return uintmax_t{image.height} * leastRowBytes <= fileBytes * 1032 + 1032;
}

} // namespace

bool WritePng(const TSurface& surface, const std::string& path, EPngAlpha alpha, std::string* error) {
    const int channels = alpha == EPngAlpha::Keep ? 4 : 3;
    // The width is cast to size_t before multiplying so a large surface does not overflow int;
    // rows are packed with no padding.
    std::vector<uint8_t> pixels(static_cast<size_t>(surface.Width()) * surface.Height() * channels);
    uint8_t* out = pixels.data();
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            // The pixel's low byte goes first, then the next two (and the top byte when alpha is
            // kept), so the buffer is in the byte order that PNG_FORMAT_BGR or PNG_FORMAT_BGRA
            // names.
            const uint32_t p = surface.Get(x, y);
            *out++ = static_cast<uint8_t>(p);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p >> 16);
            if (channels == 4)
                *out++ = static_cast<uint8_t>(p >> 24);
        }
    png_image image;
    // The simplified libpng API needs a zeroed png_image with only the version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(surface.Width());
    image.height = static_cast<png_uint_32>(surface.Height());
    image.format = channels == 4 ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    // A row stride of 0 tells libpng that rows are packed back to back at the width and format
    // given.
    if (!png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr))
        return Fail(error, "Cannot write \"" + path + "\": " + image.message);
    return true;
}

bool WriteBitmapPng(HBITMAP bitmap, const std::string& path, EPngAlpha alpha, std::string* error) {
    auto surface = BitmapSurface(bitmap);
    // BitmapSurface returns null for a handle that is not a bitmap.
    if (!surface)
        return Fail(error, "Not a bitmap handle");
    return WritePng(*surface, path, alpha, error);
}

bool WriteDCPng(HDC hdc, const std::string& path, EPngAlpha alpha, std::string* error) {
    auto dc = FindDC(hdc);
    if (!dc)
        return Fail(error, "Not a device context");
    const RECT a = dc->Area;
    // The copy is the size of the device context's area. A null result from Create is reported as
    // an empty drawing area.
    auto copy = TSurface::Create(a.right - a.left, a.bottom - a.top, EPixelFormat::Bgra32);
    if (!copy)
        return Fail(error, "The device context has no drawing area");
    for (int y = 0; y < copy->Height(); ++y)
        for (int x = 0; x < copy->Width(); ++x) {
            const int sx = a.left + x, sy = a.top + y;
            // The area can reach beyond the surface behind the device context; pixels out there
            // are skipped and keep whatever Create put in the copy.
            if (sx >= 0 && sy >= 0 && sx < dc->Surface->Width() && sy < dc->Surface->Height())
                copy->Set(x, y, dc->Surface->Get(sx, sy));
        }
    return WritePng(*copy, path, alpha, error);
}

std::shared_ptr<TSurface> ReadPng(const std::string& path, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        Fail(error, "Cannot read \"" + path + "\": " + image.message);
        return nullptr;
    }
    // The header is checked before TSurface::Create so a damaged file cannot ask for a huge
    // allocation. The image begun above is freed on each early return.
    if (!HeaderFitsFile(image, path)) {
        png_image_free(&image);
        Fail(error, "\"" + path + "\" is damaged: its header claims more pixels than the file holds");
        return nullptr;
    }
    // Asking for BGRA makes libpng convert any stored layout into four bytes per pixel, in the
    // order the surface holds them.
    image.format = PNG_FORMAT_BGRA;
    auto surface = TSurface::Create(static_cast<int>(image.width), static_cast<int>(image.height), EPixelFormat::Bgra32);
    if (!surface) {
        png_image_free(&image);
        Fail(error, "\"" + path + "\" is too large");
        return nullptr;
    }
    // The surface's own stride is passed, so any row padding in its memory is respected; a
    // positive stride reads the rows top-down.
    if (!png_image_finish_read(&image, nullptr, surface->Memory(), static_cast<png_int_32>(surface->Stride()), nullptr)) {
        Fail(error, "Cannot read \"" + path + "\": " + image.message);
        return nullptr;
    }
    return surface;
}

HBITMAP LoadPngBitmap(const std::string& path, std::string* error) {
    auto surface = ReadPng(path, error);
    // A failed read leaves ReadPng's message in error and returns a null handle.
    return surface ? CreateBitmapFromSurface(std::move(surface), true) : nullptr;
}

TGoldenResult CompareWithGolden(const TSurface& actual, const std::string& goldenPath, int tolerance,
                                const std::string& diffPath) {
    TGoldenResult result;
    const char* update = std::getenv("GORVIK_UPDATE_GOLDEN");
    // Update mode is on only when the variable is exactly "1". It writes the golden file from the
    // surface and reports that as a match.
    if (update && std::string(update) == "1") {
        std::string error;
        result.Matches = WritePng(actual, goldenPath, EPngAlpha::Drop, &error);
        result.Message = result.Matches ? "golden picture written: " + goldenPath : error;
        return result;
    }
    std::string error;
    auto golden = ReadPng(goldenPath, &error);
    if (!golden) {
        // With no readable golden file, the actual picture is still saved beside the diff path;
        // failure to write it is ignored.
        WritePng(actual, ActualPath(diffPath), EPngAlpha::Drop, nullptr);
        result.Message = error;
        return result;
    }
    if (golden->Width() != actual.Width() || golden->Height() != actual.Height()) {
        WritePng(actual, ActualPath(diffPath), EPngAlpha::Drop, nullptr);
        result.Message = "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) +
                         " differs from the golden " + std::to_string(golden->Width()) + "x" +
                         std::to_string(golden->Height());
        return result;
    }
    auto diff = TSurface::Create(actual.Width(), actual.Height(), EPixelFormat::Bgra32);
    for (int y = 0; y < actual.Height(); ++y)
        for (int x = 0; x < actual.Width(); ++x) {
            const uint32_t a = actual.Get(x, y), g = golden->Get(x, y);
            int worst = 0;
            // Shifts of 0, 8 and 16 cover the three low bytes, so the top (alpha) byte never
            // counts toward the difference.
            for (int c = 0; c < 24; c += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> c) & 0xFF) - static_cast<int>((g >> c) & 0xFF)));
            result.MaxDifference = std::max(result.MaxDifference, worst);
            // Masking with 0xFCFCFC clears the low two bits of each byte so the shift by 2 does
            // not carry between channels. Each channel becomes 0xC0 + c/4, so black fades to
            // 0xC0C0C0 and white stays 0xFFFFFF.
            const uint32_t faded = 0xC0C0C0 + ((g & 0xFCFCFC) >> 2);
            if (worst > tolerance)
                ++result.DifferentPixels;
            // 0x00FF0000 sets only the third byte, which is red in this layout.
            diff->Set(x, y, worst > tolerance ? 0x00FF0000 : faded);
        }
    // A match needs no pixel beyond the tolerance. MaxDifference can still be above zero when
    // every difference lies within it.
    result.Matches = result.DifferentPixels == 0;
    if (!result.Matches) {
        WritePng(*diff, diffPath, EPngAlpha::Drop, nullptr);
        WritePng(actual, ActualPath(diffPath), EPngAlpha::Drop, nullptr);
        result.Message = std::to_string(result.DifferentPixels) + " pixels differ by more than " +
                         std::to_string(tolerance) + " (largest difference " + std::to_string(result.MaxDifference) +
                         "); see " + diffPath;
    }
    return result;
}

} // namespace os::gdi
