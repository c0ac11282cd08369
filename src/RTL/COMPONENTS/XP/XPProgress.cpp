/*
 * Draws a progress bar in one of three ways chosen by the theme mode: classic filled rectangles,
 * fixed chunk and frame pictures, or the visual style's PROGRESS parts. Each Paint first computes
 * a TGeometry from the client size, the theme and Min/Max/Position: inner rectangle, block size,
 * gap, usable length and the number of blocks reached. The painter for the mode then walks that
 * geometry. The four pictures used by the picture-based look are loaded once and shared by all
 * bars through a count kept by the constructor and destructor. Position is clamped into Min..Max
 * whenever any of the three changes, except while both bounds are zero.
 */
#include "RTL/COMPONENTS/XP/XPProgress.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPDrawing_Internal.h"

#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "vcl/TypInfo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace gorvik {

namespace {

// The chunk and frame pictures, shared by every bar alive: loaded with the first and freed with
// the last, so that none outlives the drawing context it was made in.
struct TProgressImages {
    // The number of bars currently alive. The pictures exist only while this is above zero.
    int Users = 0;
    std::array<std::unique_ptr<TAlphaImage>, 4> Images; // chunk horz, chunk vert, bar horz, bar vert
};

TProgressImages& Images() {
    // A function-local static, created on the first call rather than at program start.
    static TProgressImages images;
    return images;
}

constexpr const char* kImageNames[4] = {"XPPROGRESSCHUNKHORZ", "XPPROGRESSCHUNKVERT", "XPPROGRESSBARHORZ",
                                        "XPPROGRESSBARVERT"};

void AcquireImages() {
    TProgressImages& images = Images();
    // Only the first user loads. Later users just raise the count.
    if (images.Users++ > 0)
        return;
    try {
        for (size_t i = 0; i < images.Images.size(); ++i)
            images.Images[i] = std::make_unique<TAlphaImage>(kImageNames[i]);
    } catch (...) {
        // If any picture fails to load, the ones already made are dropped and the count is reset.
        // The failing constructor never reaches its destructor, so no ReleaseImages would undo the
        // increment. A later bar then retries the load.
        for (auto& image : images.Images)
            image.reset();
        images.Users = 0;
        throw;
    }
}

void ReleaseImages() {
    TProgressImages& images = Images();
    // The zero check keeps an extra release from taking the count below zero.
    if (images.Users == 0 || --images.Users > 0)
        return;
    for (auto& image : images.Images)
        image.reset();
}

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

} // namespace

TXPProgressBar::TXPProgressBar(vcl::TComponent* owner) : TXPCustomControl(owner) {
    // Acquired first, so a load failure aborts construction before anything else is set up.
    AcquireImages();
    // The default bar is 150 long and as thick as a scroll bar.
    SetBounds(GetLeft(), GetTop(), 150, XPScrollBarSize());
    SetColor(XPColorWindow());
    SetTabStop(false);
    SetDoubleBuffered(true);
}

TXPProgressBar::~TXPProgressBar() { ReleaseImages(); }

void TXPProgressBar::ClampPosition() {
    // With both bounds at zero, Position is left as set. A bar can then be given its position
    // before its range.
    if (FMin == 0 && FMax == 0)
        return;
    if (FPosition < FMin)
        FPosition = FMin;
    if (FPosition > FMax)
        FPosition = FMax;
}

void TXPProgressBar::SetMin(int32_t value) {
    if (value == FMin)
        return;
    FMin = value;
    ClampPosition();
    Invalidate();
}

void TXPProgressBar::SetMax(int32_t value) {
    if (value == FMax)
        return;
    FMax = value;
    ClampPosition();
    Invalidate();
}

void TXPProgressBar::SetPosition(int32_t value) {
    if (value == FPosition)
        return;
    FPosition = value;
    ClampPosition();
    Invalidate();
}

void TXPProgressBar::SetSmooth(bool value) {
    if (value == FSmooth)
        return;
    FSmooth = value;
    Invalidate();
}

void TXPProgressBar::SetOrientation(TProgressBarOrientation value) {
    if (value == FOrientation)
        return;
    FOrientation = value;
    // Turning the bar swaps width and height. This is skipped while loading, because streamed
    // bounds already match, and when Align controls the bounds.
    if (!GetComponentState().Contains(vcl::csLoading) && GetAlign() == vcl::alNone)
        SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
    Invalidate();
}

int TXPProgressBar::FilledLength(int length) const {
    // An empty range counts as full, so the whole length is filled.
    if (FMax == FMin)
        return length;
    // The subtraction is done in 64 bits so that extreme 32-bit Min and Position cannot overflow.
    // For example, Min 0, Max 100, Position 30 over length 142 gives 42.6, which rounds to 43.
    return RoundEven(static_cast<double>(static_cast<int64_t>(FPosition) - FMin) * length /
                     (static_cast<double>(FMax) - FMin));
}

TXPProgressBar::TGeometry TXPProgressBar::GetGeometry() {
    TGeometry g;
    const bool horizontal = FOrientation == TProgressBarOrientation::pbHorizontal;
    const int width = GetClientWidth();
    const int height = GetClientHeight();
    int insetX = 0, insetY = 0;
    switch (GetXPThemeMode()) {
    case xtmClassic:
        // Classic blocks are two-thirds as wide as they are high. For a 17-high client the block
        // is 13 high and 2 × 13 / 3 = 8.67, rounded to 9, wide, with a 2-pixel gap.
        insetX = insetY = 2;
        if (horizontal) {
            g.BlockHeight = height - 4;
            g.BlockWidth = RoundEven(2.0 * (height - 4) / 3);
        } else {
            g.BlockWidth = width - 4;
            g.BlockHeight = RoundEven(2.0 * (width - 4) / 3);
        }
        g.Gap = 2;
        break;
    case xtmXPLook:
        insetX = horizontal ? 4 : 3;
        insetY = horizontal ? 3 : 4;
        // The XP look uses fixed blocks of 10 along the bar by 12 across. The gap is left as
        // TGeometry initialises it, matching PaintXPLook's 10-pixel steps.
        g.BlockWidth = horizontal ? 10 : 12;
        g.BlockHeight = horizontal ? 12 : 10;
        break;
    default: {
        insetX = horizontal ? 4 : 3;
        insetY = horizontal ? 3 : 4;
        int chunk = 0, space = 0;
        // Before a handle exists, the theme is opened without a window.
        const os::HTHEME theme = os::OpenThemeData(HandleAllocated() ? GetHandle() : nullptr, u"PROGRESS");
        const int part = horizontal ? os::PP_CHUNK : os::PP_CHUNKVERT;
        // A failed lookup (a nonzero result) counts as zero for that size.
        if (os::GetThemeInt(theme, part, 1, os::TMT_PROGRESSCHUNKSIZE, &chunk) != 0)
            chunk = 0;
        if (os::GetThemeInt(theme, part, 1, os::TMT_PROGRESSSPACESIZE, &space) != 0)
            space = 0;
        os::CloseThemeData(theme);
        // If the theme gives neither size, the bar falls back to 10-pixel chunks with 2-pixel
        // spaces.
        if (chunk == 0 && space == 0) {
            chunk = 10;
            space = 2;
        }
        g.Gap = space;
        if (horizontal) {
            g.BlockWidth = chunk;
            g.BlockHeight = height - 2 * insetY;
        } else {
            g.BlockWidth = width - 2 * insetX;
            g.BlockHeight = chunk;
        }
        break;
    }
    }
    // A short bar must still step forward: no block is thinner than one pixel.
    g.BlockWidth = std::max(g.BlockWidth, 1);
    g.BlockHeight = std::max(g.BlockHeight, 1);
    // A negative theme spacing is raised to zero.
    g.Gap = std::max(g.Gap, 0);
    g.Inner = vcl::Rect(insetX, insetY, width - insetX, height - insetY);
    // Zero when the insets leave no room, so no block count comes out negative.
    g.Length = std::max(horizontal ? width - 2 * insetX : height - 2 * insetY, 0);
    g.BlockLength = horizontal ? g.BlockWidth : g.BlockHeight;
    if (FMax != FMin) {
        const double count = static_cast<double>(static_cast<int64_t>(FPosition) - FMin) * g.Length /
                                 ((static_cast<double>(FMax) - FMin) * (g.BlockLength + g.Gap)) +
                             1 - 0.000001;
        // With an empty range, BlockCount stays at its initial value.
        g.BlockCount = std::max(static_cast<int>(std::trunc(count)), 0);
    }
    return g;
}

void TXPProgressBar::Paint() {
    // The geometry is recomputed on every paint, so size, theme and range changes need no cached
    // state.
    const TGeometry g = GetGeometry();
    switch (GetXPThemeMode()) {
    case xtmClassic:
        PaintClassic(g);
        break;
    case xtmXPLook:
        PaintXPLook(g);
        break;
    default:
        PaintThemed(g);
        break;
    }
}

void TXPProgressBar::PaintClassic(const TGeometry& g) {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    os::RECT client = GetClientRect();
    // Draws a sunken edge, then frames the ring just inside it in the bar colour.
    os::DrawEdge(dc, &client, os::BDR_SUNKENOUTER, os::BF_RECT);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FrameRect(vcl::Rect(1, 1, GetClientWidth() - 1, GetClientHeight() - 1));
    const vcl::TRect& inner = g.Inner;
    // A bar too small to have an inner area gets only its frame.
    if (inner.right <= inner.left || inner.bottom <= inner.top)
        return;
    const bool horizontal = FOrientation == TProgressBarOrientation::pbHorizontal;
    std::unique_ptr<TClipScope> clip;
    // The inner area is clipped unless csPaintCopy is set. The clip object lives until the method
    // returns.
    if (!GetControlState().Contains(vcl::csPaintCopy))
        clip = std::make_unique<TClipScope>(dc, inner);
    if (FSmooth) {
        const int filled = FilledLength(g.Length);
        vcl::TRect done = inner, rest = inner;
        // Horizontal bars fill from the left. Vertical bars fill from the bottom upward, and the
        // remainder is painted in the control colour.
        if (horizontal) {
            done.right = inner.left + filled;
            rest.left = done.right;
        } else {
            done.top = inner.bottom - filled;
            rest.bottom = done.top;
        }
        canvas->GetBrush()->SetColor(vcl::clHighlight);
        canvas->FillRect(done);
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(rest);
        return;
    }
    const int pitch = g.BlockLength + g.Gap;
    int reached = horizontal ? inner.left : inner.bottom;
    for (int k = 0; k < g.BlockCount; ++k) {
        vcl::TRect block, gap;
        if (horizontal) {
            block = vcl::Rect(inner.left + k * pitch, inner.top, inner.left + k * pitch + g.BlockLength, inner.bottom);
            gap = vcl::Rect(block.right, inner.top, block.right + g.Gap, inner.bottom);
            reached = gap.right;
        } else {
            // Vertical blocks stack upward from the bottom, each one pitch above the last.
            block = vcl::Rect(inner.left, inner.bottom - k * pitch - g.BlockLength, inner.right, inner.bottom - k * pitch);
            gap = vcl::Rect(inner.left, block.top - g.Gap, inner.right, block.top);
            reached = gap.top;
        }
        canvas->GetBrush()->SetColor(vcl::clHighlight);
        canvas->FillRect(block);
        canvas->GetBrush()->SetColor(GetColor());
        canvas->FillRect(gap);
        // Painting stops once the blocks reach the far end. The clip trims the last block if it
        // overshoots.
        if (horizontal ? reached >= inner.right : reached <= inner.top)
            return;
    }
    canvas->GetBrush()->SetColor(GetColor());
    // Whatever the blocks did not reach is cleared to the control colour, so earlier progress does
    // not linger.
    canvas->FillRect(horizontal ? vcl::Rect(reached, inner.top, inner.right, inner.bottom)
                                : vcl::Rect(inner.left, inner.top, inner.right, reached));
}

void TXPProgressBar::PaintXPLook(const TGeometry& g) {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    // The parent is drawn first so that the frame picture's transparent parts show it.
    DrawParentBackground(this, dc, nullptr);
    const bool horizontal = FOrientation == TProgressBarOrientation::pbHorizontal;
    const auto& images = Images().Images;
    const TAlphaImage& frame = *images[horizontal ? 2 : 3];
    // The frame picture is spread over the whole client area with the given slice rectangle,
    // picked by orientation.
    DrawSlicedImage(GetClientRect(), horizontal ? vcl::Rect(4, 3, 5, 16) : vcl::Rect(3, 4, 16, 5),
                    vcl::Rect(0, 0, frame.GetWidth(), frame.GetHeight()), dc, frame.GetHandle(), true);
    const vcl::TRect& inner = g.Inner;
    if (inner.right <= inner.left || inner.bottom <= inner.top)
        return;
    std::unique_ptr<TClipScope> clip;
    if (!GetControlState().Contains(vcl::csPaintCopy))
        clip = std::make_unique<TClipScope>(dc, inner);
    const TAlphaImage& chunk = *images[horizontal ? 0 : 1];
    for (int k = 0; k < g.BlockCount; ++k) {
        if (horizontal) {
            // Chunks step by a fixed 10 pixels with no gap, so this look needs no pitch from the
            // geometry.
            const int left = inner.left + 10 * k;
            if (left >= inner.right)
                break;
            DrawSlicedImage(vcl::Rect(left, inner.top, left + 10, inner.bottom), vcl::Rect(0, 6, 10, 7),
                            vcl::Rect(0, 0, 10, 12), dc, chunk.GetHandle(), true);
        } else {
            const int bottom = inner.bottom - 10 * k;
            if (bottom <= inner.top)
                break;
            DrawSlicedImage(vcl::Rect(inner.left, bottom - 10, inner.right, bottom), vcl::Rect(6, 0, 7, 10),
                            vcl::Rect(0, 0, 12, 10), dc, chunk.GetHandle(), true);
        }
    }
}

void TXPProgressBar::PaintThemed(const TGeometry& g) {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    const bool horizontal = FOrientation == TProgressBarOrientation::pbHorizontal;
    // The theme is opened on each paint and closed at the end, including when the inner area is
    // empty.
    const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"PROGRESS");
    const os::RECT client = GetClientRect();
    os::DrawThemeParentBackground(GetHandle(), dc, &client);
    os::DrawThemeBackground(theme, dc, horizontal ? os::PP_BAR : os::PP_BARVERT, 1, &client, nullptr);
    const int chunkPart = horizontal ? os::PP_CHUNK : os::PP_CHUNKVERT;
    vcl::TRect inner = g.Inner;
    if (inner.right > inner.left && inner.bottom > inner.top) {
        const os::RECT clipRect = inner;
        // A null clip rectangle lets the chunks draw unclipped while csPaintCopy is set.
        const os::RECT* clip = GetControlState().Contains(vcl::csPaintCopy) ? nullptr : &clipRect;
        // A one-pixel chunk with no space is drawn as one continuous fill instead of per-pixel
        // chunks. With an empty range the whole inner area is filled.
        if (g.BlockLength == 1 && g.Gap == 0) {
            if (FMax != FMin) {
                const int filled = FilledLength(g.Length);
                if (horizontal)
                    inner.right = inner.left + filled;
                else
                    inner.top = inner.bottom - filled;
            }
            const os::RECT r = inner;
            os::DrawThemeBackground(theme, dc, chunkPart, 1, &r, clip);
        } else {
            const int pitch = g.BlockLength + g.Gap;
            for (int k = 0; k < g.BlockCount; ++k) {
                vcl::TRect block = horizontal
                                       ? vcl::Rect(inner.left + k * pitch, inner.top, inner.left + k * pitch + g.BlockLength,
                                                   inner.bottom)
                                       : vcl::Rect(inner.left, inner.bottom - k * pitch - g.BlockLength, inner.right,
                                                   inner.bottom - k * pitch);
                // The loop stops at the first chunk that would start past the far end. The clip
                // trims a chunk that crosses it.
                if (horizontal ? block.left >= inner.right : block.bottom <= inner.top)
                    break;
                const os::RECT r = block;
                os::DrawThemeBackground(theme, dc, chunkPart, 1, &r, clip);
            }
        }
    }
    os::CloseThemeData(theme);
}

void TXPProgressBar::GetPublishedProperties(vcl::TPropertyList& list) const {
    // The table is built once, on the first call. The base class's properties are listed before
    // these.
    static const std::vector<vcl::TPropInfo> table = {
        vcl::OrdProp<TXPProgressBar, int32_t>("Min", &TXPProgressBar::GetMin, &TXPProgressBar::SetMin),
        vcl::OrdProp<TXPProgressBar, int32_t>("Max", &TXPProgressBar::GetMax, &TXPProgressBar::SetMax),
        vcl::OrdProp<TXPProgressBar, int32_t>("Position", &TXPProgressBar::GetPosition, &TXPProgressBar::SetPosition),
        vcl::OrdProp<TXPProgressBar, int32_t>("Step", &TXPProgressBar::GetStep, &TXPProgressBar::SetStep),
        vcl::OrdProp<TXPProgressBar, TProgressBarOrientation>("Orientation", &TXPProgressBar::GetOrientation,
                                                              &TXPProgressBar::SetOrientation,
                                                              vcl::TTypeKind::tkEnumeration),
        vcl::BoolProp<TXPProgressBar>("Smooth", &TXPProgressBar::GetSmooth, &TXPProgressBar::SetSmooth),
    };
    TXPCustomControl::GetPublishedProperties(list);
    list.Append(table);
}

} // namespace gorvik
