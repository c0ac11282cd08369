// Small drawing surfaces for the drawing tests: a memory device context over a device-independent
// bitmap, read back through its bits (not through the calls under test) and shown as rows of
// characters so that expected pictures can be written as tables.
#pragma once

#include "os/gdi/Gdi.h"
#include "os/gdi/GdiObjects.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gditest {

using os::COLORREF;
using os::RGB;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Colour to character; pixels of other colours show as '?'.
using TLegend = std::vector<std::pair<COLORREF, char>>;
inline const TLegend kBasicLegend = {{kWhite, '.'}, {kBlack, 'X'}, {kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}};

class TCanvas {
public:
    // A w x h bitmap of 32 (or 24 or 1) bits per pixel selected into a new memory context and
    // filled with `fill`.
    explicit TCanvas(int w = 16, int h = 16, COLORREF fill = kWhite, int bits = 32, bool bottomUp = false)
        : W(w), H(h), Bits(bits) {
        os::BITMAPINFO info;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = bottomUp ? h : -h;
        info.bmiHeader.biBitCount = static_cast<os::WORD>(bits);
        info.bmiColors[1] = os::RGBQUAD{255, 255, 255, 0};
        void* memory = nullptr;
        Bitmap = os::CreateDIBSection(nullptr, &info, os::DIB_RGB_COLORS, &memory, nullptr, 0);
        Memory = static_cast<uint8_t*>(memory);
        Dc = os::CreateCompatibleDC(nullptr);
        Old = os::SelectObject(Dc, Bitmap);
        Fill(fill);
    }
    ~TCanvas() {
        os::SelectObject(Dc, Old);
        os::DeleteDC(Dc);
        os::DeleteObject(Bitmap);
    }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void Fill(COLORREF color) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                SetRaw(x, y, os::gdi::ColorToPixel(color));
    }

    size_t Stride() const { return ((static_cast<size_t>(W) * Bits + 31) / 32) * 4; }
    uint8_t* RowBytes(int y) const {
        os::DIBSECTION ds;
        os::GetObject(Bitmap, sizeof ds, &ds);
        const bool bottomUp = ds.dsBmih.biHeight > 0;
        return Memory + Stride() * static_cast<size_t>(bottomUp ? H - 1 - y : y);
    }
    // The raw pixel (blue in the low byte, alpha in the top byte; 0 or 0xFFFFFF for 1 bit).
    uint32_t Raw(int x, int y) const {
        const uint8_t* row = RowBytes(y);
        if (Bits == 1)
            return (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
        if (Bits == 24)
            return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    void SetRaw(int x, int y, uint32_t p) {
        uint8_t* row = RowBytes(y);
        if (Bits == 1) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            row[x / 8] = (p & 1) ? (row[x / 8] | bit) : (row[x / 8] & ~bit);
        } else if (Bits == 24) {
            row[3 * x] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        } else {
            reinterpret_cast<uint32_t*>(row)[x] = p;
        }
    }
    COLORREF At(int x, int y) const { return os::gdi::PixelToColor(Raw(x, y) & 0xFFFFFF); }

    std::vector<std::string> Picture(const TLegend& legend = kBasicLegend) const {
        std::vector<std::string> rows;
        for (int y = 0; y < H; ++y) {
            std::string row;
            for (int x = 0; x < W; ++x) {
                char c = '?';
                for (const auto& [color, ch] : legend)
                    if (color == At(x, y))
                        c = ch;
                row += c;
            }
            rows.push_back(row);
        }
        return rows;
    }

    int W;
    int H;
    int Bits;
    os::HBITMAP Bitmap = nullptr;
    os::HDC Dc = nullptr;
    uint8_t* Memory = nullptr;

private:
    os::HGDIOBJ Old = nullptr;
};

// Selects a new pen or brush for a scope and deletes it afterwards.
class TSelected {
public:
    TSelected(os::HDC dc, os::HGDIOBJ object) : FDc(dc), FObject(object), FOld(os::SelectObject(dc, object)) {}
    ~TSelected() {
        os::SelectObject(FDc, FOld);
        os::DeleteObject(FObject);
    }
    TSelected(const TSelected&) = delete;
    TSelected& operator=(const TSelected&) = delete;

private:
    os::HDC FDc;
    os::HGDIOBJ FObject;
    os::HGDIOBJ FOld;
};

// Every test starts with fresh drawing objects and the classic system colours.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override { os::gdi::ResetContext(); }
};

inline std::string Joined(const std::vector<std::string>& rows) {
    std::string out = "\n";
    for (const auto& r : rows)
        out += r + "\n";
    return out;
}

} // namespace gditest

// Compares a canvas with an expected picture and shows both on failure.
#define EXPECT_PICTURE(canvas, ...)                                                                    \
    EXPECT_EQ(::gditest::Joined((canvas).Picture()), ::gditest::Joined(std::vector<std::string> __VA_ARGS__))
#define EXPECT_PICTURE_WITH(canvas, legend, ...)                                                       \
    EXPECT_EQ(::gditest::Joined((canvas).Picture(legend)), ::gditest::Joined(std::vector<std::string> __VA_ARGS__))
