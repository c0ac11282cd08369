// Draws the firmware update wizard's pictures at build time, each a plain 24-bit bitmap file named
// <NAME>.bmp in the output folder: the board seen from above (its power switch at the top right,
// the platform jumper below it), the black side bar, the power switch and jumper indicators in both
// positions, and the step icons on black, which the wizard draws transparent.
//
//   draw_updater_pictures <output folder>
//
// Exits with 1 and a message naming the file when one cannot be written.
#include "BitmapFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using pictures::TRgb;

constexpr TRgb kBlack{0, 0, 0};
constexpr TRgb kWhite{255, 255, 255};
constexpr TRgb kBackdrop{235, 235, 235};
constexpr TRgb kBoardGreen{28, 96, 52};
constexpr TRgb kBoardEdge{16, 64, 34};
constexpr TRgb kTrace{60, 140, 84};
constexpr TRgb kChip{32, 32, 36};
constexpr TRgb kChipMark{90, 90, 96};
constexpr TRgb kPin{200, 200, 190};
constexpr TRgb kGold{214, 176, 72};
constexpr TRgb kSwitchBody{60, 60, 64};
constexpr TRgb kLever{225, 225, 225};
constexpr TRgb kLedOn{40, 230, 60};
constexpr TRgb kLedOff{40, 70, 44};
constexpr TRgb kCap{30, 60, 170};

class TPicture {
public:
    TPicture(int w, int h, TRgb ground) : FW(w), FH(h), FPixels(size_t(w) * h, ground) {}

    void Put(int x, int y, TRgb c) {
        if (x >= 0 && y >= 0 && x < FW && y < FH)
            FPixels[size_t(y) * FW + x] = c;
    }
    TRgb At(int x, int y) const { return FPixels[size_t(y) * FW + x]; }
    int Width() const { return FW; }
    int Height() const { return FH; }

    // Right and bottom edges excluded.
    void Fill(int l, int t, int r, int b, TRgb c) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                Put(x, y, c);
    }
    void Frame(int l, int t, int r, int b, int width, TRgb c) {
        Fill(l, t, r, t + width, c);
        Fill(l, b - width, r, b, c);
        Fill(l, t, l + width, b, c);
        Fill(r - width, t, r, b, c);
    }
    void Disc(double cx, double cy, double radius, TRgb c) {
        for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; ++y)
            for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; ++x)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= radius * radius)
                    Put(x, y, c);
    }
    // A line of the given thickness between two points.
    void Line(double x0, double y0, double x1, double y1, double thickness, TRgb c) {
        const double length = std::hypot(x1 - x0, y1 - y0);
        const int steps = std::max(1, int(length * 2));
        for (int i = 0; i <= steps; ++i) {
            const double t = double(i) / steps;
            Disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, thickness / 2, c);
        }
    }
    // A filled triangle, corners in any order.
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, TRgb c) {
        const int top = int(std::min({ay, by, cy})), bottom = int(std::max({ay, by, cy})) + 1;
        const int left = int(std::min({ax, bx, cx})), right = int(std::max({ax, bx, cx})) + 1;
        auto side = [](double px, double py, double x0, double y0, double x1, double y1) {
            return (px - x1) * (y0 - y1) - (x0 - x1) * (py - y1);
        };
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double d1 = side(px, py, ax, ay, bx, by), d2 = side(px, py, bx, by, cx, cy),
                             d3 = side(px, py, cx, cy, ax, ay);
                const bool anyNegative = (d1 < 0) || (d2 < 0) || (d3 < 0);
                const bool anyPositive = (d1 > 0) || (d2 > 0) || (d3 > 0);
                if (!(anyNegative && anyPositive))
                    Put(x, y, c);
            }
    }

private:
    int FW;
    int FH;
    std::vector<TRgb> FPixels;
};

// ---- The board ----------------------------------------------------------------------------------

// The power switch: a slide switch whose lever sits up (on) or down (off), and its lamp.
void PowerSwitch(TPicture& p, int l, int t, int r, int b, bool on) {
    p.Fill(l, t, r, b, kSwitchBody);
    p.Frame(l, t, r, b, 2, kBlack);
    const int slotL = l + (r - l) / 2 - 10, slotR = slotL + 20;
    p.Fill(slotL, t + 8, slotR, b - 8, kBlack);
    const int leverT = on ? t + 8 : b - 8 - (b - t - 16) / 2;
    p.Fill(slotL + 2, leverT + 2, slotR - 2, leverT + (b - t - 16) / 2 - 2, kLever);
    p.Disc(r - 10, t + 10, 5, on ? kLedOn : kLedOff);
}

// The platform jumper: two pins, with the cap over them when it is placed.
void Jumper(TPicture& p, int l, int t, int r, int b, bool placed) {
    const int cx = (l + r) / 2, pitch = (b - t) / 4;
    for (int pin = -1; pin <= 1; pin += 2) {
        const int cy = (t + b) / 2 + pin * pitch;
        p.Fill(cx - 8, cy - 8, cx + 8, cy + 8, kBlack);
        p.Fill(cx - 4, cy - 4, cx + 4, cy + 4, kGold);
    }
    if (placed) {
        p.Fill(cx - 12, t + pitch - 14, cx + 12, b - pitch + 14, kCap);
        p.Frame(cx - 12, t + pitch - 14, cx + 12, b - pitch + 14, 2, kBlack);
    }
}

TPicture Board() {
    TPicture p(553, 536, kBackdrop);
    // The board itself, with mounting holes at its corners.
    p.Fill(30, 8, 530, 470, kBoardEdge);
    p.Fill(34, 12, 526, 466, kBoardGreen);
    for (const auto& [x, y] : {std::pair{48, 26}, {512, 26}, {48, 452}, {512, 452}}) {
        p.Disc(x, y, 8, kGold);
        p.Disc(x, y, 4, kBackdrop);
    }
    // Traces running between the parts.
    for (int i = 0; i < 12; ++i) {
        p.Line(80, 120 + i * 18, 240, 120 + i * 18, 2, kTrace);
        p.Line(240, 120 + i * 18, 300, 60 + i * 14, 2, kTrace);
    }
    for (int i = 0; i < 8; ++i)
        p.Line(330 + i * 12, 230, 330 + i * 12, 390, 2, kTrace);
    // The large device in the middle, with its pins on all sides.
    p.Fill(150, 200, 310, 360, kChip);
    for (int i = 0; i < 20; ++i) {
        p.Fill(156 + i * 7, 192, 160 + i * 7, 200, kPin);
        p.Fill(156 + i * 7, 360, 160 + i * 7, 368, kPin);
        p.Fill(142, 206 + i * 7, 150, 210 + i * 7, kPin);
        p.Fill(310, 206 + i * 7, 318, 210 + i * 7, kPin);
    }
    p.Disc(166, 216, 5, kChipMark);
    // Memories and the configuration device.
    for (int i = 0; i < 3; ++i) {
        p.Fill(80 + i * 70, 60, 130 + i * 70, 100, kChip);
        p.Disc(88 + i * 70, 68, 3, kChipMark);
    }
    p.Fill(360, 250, 430, 320, kChip);
    // The connector rows along the bottom edge.
    for (int i = 0; i < 40; ++i) {
        p.Fill(60 + i * 11, 430, 66 + i * 11, 436, kGold);
        p.Fill(60 + i * 11, 442, 66 + i * 11, 448, kGold);
    }
    // The power switch (top right) and the platform jumper below it, where the wizard points.
    PowerSwitch(p, 419, 17, 497, 94, true);
    Jumper(p, 437, 112, 514, 187, false);
    return p;
}

// ---- The side bar and the indicators ------------------------------------------------------------

TPicture SideBar() {
    TPicture p(201, 536, kBlack);
    // A faint stripe along the right edge, where the bar meets the board.
    p.Fill(199, 0, 201, 536, TRgb{40, 40, 40});
    return p;
}

TPicture PowerIndicator(bool on) {
    TPicture p(147, 171, kBlack);
    PowerSwitch(p, 14, 20, 133, 150, on);
    return p;
}

TPicture JumperIndicator(bool placed) {
    TPicture p(147, 171, kBlack);
    p.Fill(14, 10, 133, 161, kBoardGreen);
    Jumper(p, 14, 20, 133, 150, placed);
    return p;
}

// ---- The step icons -------------------------------------------------------------------------------

TPicture SuccessIcon() {
    TPicture p(54, 48, kBlack);
    p.Disc(27, 24, 21, TRgb{30, 150, 50});
    p.Line(16, 25, 24, 33, 5, kWhite);
    p.Line(24, 33, 38, 15, 5, kWhite);
    return p;
}

TPicture ErrorIcon() {
    TPicture p(54, 48, kBlack);
    p.Disc(27, 24, 21, TRgb{200, 30, 30});
    p.Line(18, 15, 36, 33, 5, kWhite);
    p.Line(36, 15, 18, 33, 5, kWhite);
    return p;
}

TPicture AlertIcon() {
    TPicture p(54, 48, kBlack);
    p.Triangle(27, 3, 50, 45, 4, 45, TRgb{240, 190, 20});
    p.Line(27, 16, 27, 32, 5, TRgb{20, 20, 20});
    p.Disc(27, 39, 3, TRgb{20, 20, 20});
    return p;
}

// ---- Writing ------------------------------------------------------------------------------------

bool Write(const std::string& folder, const char* name, const TPicture& picture) {
    const std::string file =
        pictures::BitmapFile(picture.Width(), picture.Height(), [&](int x, int y) { return picture.At(x, y); });
    return pictures::WriteFile("draw_updater_pictures", folder + "/" + name + ".bmp", file.data(), file.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_updater_pictures <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = Write(folder, "UPDATER_MAIN_IMAGE_TR5000XN", Board());
    ok = Write(folder, "UPDATER_SIDEBAR_NONE", SideBar()) && ok;
    ok = Write(folder, "UPDATER_INDICATOR_POWER_ON", PowerIndicator(true)) && ok;
    ok = Write(folder, "UPDATER_INDICATOR_POWER_OFF", PowerIndicator(false)) && ok;
    ok = Write(folder, "UPDATER_INDICATOR_JMP_ON", JumperIndicator(true)) && ok;
    ok = Write(folder, "UPDATER_INDICATOR_JMP_OFF", JumperIndicator(false)) && ok;
    ok = Write(folder, "ICON_SUCCESS", SuccessIcon()) && ok;
    ok = Write(folder, "ICON_ERROR", ErrorIcon()) && ok;
    ok = Write(folder, "ICON_ALERT", AlertIcon()) && ok;
    return ok ? 0 : 1;
}
