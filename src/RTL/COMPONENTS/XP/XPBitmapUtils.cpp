/*
 * Holds the drawing helpers of the XP look. Gradients are filled either by GDI's GradientFill or
 * pixel by pixel, and a process-wide setting read on every call picks the engine. Text is drawn,
 * measured and laid out next to a glyph, with rotation for vertical text and a scoped clip region.
 * Transparent, alpha and nine-slice copies move bitmaps between DCs. The file also holds colour
 * arithmetic in RGB and HSL, greying of 32-bit bitmaps, and caption and comparison helpers:
 * accelerator stripping, a token compare that knows numbers, and a natural compare.
 */
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "RTL/COMPONENTS/XP/XPDrawing_Internal.h"
#include "RTL/COMPONENTS/XP/XPSmoothText.h"

#include "os/Windowing.h"
#include "os/text/Text.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace gorvik {

namespace {

// The engine starts as System. SetGradientEngine changes it for the whole process, and each fill
// reads it at call time.
TGradientEngine& GradientEngine() {
    static TGradientEngine engine = TGradientEngine::System;
    return engine;
}

// A COLORREF holds red in the low byte, then green, then blue. FourthOf reads the top byte, which
// MixColors and the scaling helpers carry through.
uint8_t RedOf(os::COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
uint8_t GreenOf(os::COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
uint8_t BlueOf(os::COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
uint8_t FourthOf(os::COLORREF c) { return static_cast<uint8_t>((c >> 24) & 0xFF); }
vcl::TColor MakeColor(int r, int g, int b, int fourth) {
    return static_cast<vcl::TColor>(static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                                    (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(fourth) << 24));
}
// This pins results to a channel range: -3 becomes 0 and 300 becomes 255.
int Clamp255(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 255)); }

// The first row (horizontal) or column (vertical) is computed pixel by pixel, with both ends
// exact. For n = 4 between channel values 0 and 255, it gives 0, 85, 170, 255. When n is 1, only
// the first colour is used, which avoids dividing by zero.
void OwnGradient(os::HDC dc, const vcl::TRect& r, os::COLORREF c1, os::COLORREF c2, bool horizontal) {
    const int w = vcl::RectWidth(r), h = vcl::RectHeight(r);
    if (w <= 0 || h <= 0)
        return;
    const int n = horizontal ? w : h;
    const uint8_t a[3] = {RedOf(c1), GreenOf(c1), BlueOf(c1)};
    const uint8_t b[3] = {RedOf(c2), GreenOf(c2), BlueOf(c2)};
    for (int i = 0; i < n; ++i) {
        int ch[3];
        for (int k = 0; k < 3; ++k)
            ch[k] = n == 1 ? a[k]
                           : a[k] + static_cast<int>(rtl::Round(static_cast<double>(i) * (b[k] - a[k]) / (n - 1)));
        const os::COLORREF c = os::RGB(ch[0], ch[1], ch[2]);
        if (horizontal)
            os::SetPixelV(dc, r.left + i, r.top, c);
        else
            os::SetPixelV(dc, r.left, r.top + i, c);
    }
    // Every further line is a copy of the first.
    if (horizontal) {
        for (int y = 1; y < h; ++y)
            os::BitBlt(dc, r.left, r.top + y, w, 1, dc, r.left, r.top, os::SRCCOPY);
    } else {
        for (int x = 1; x < w; ++x)
            os::BitBlt(dc, r.left + x, r.top, 1, h, dc, r.left, r.top, os::SRCCOPY);
    }
}

// TRIVERTEX channels are 16 bits, so each 8-bit value goes into the high byte (0xFF becomes
// 0xFF00). The two vertices are the rectangle's opposite corners, and the mode picks the
// direction.
void SystemGradient(os::HDC dc, const vcl::TRect& r, os::COLORREF c1, os::COLORREF c2, bool horizontal) {
    os::TRIVERTEX v[2];
    v[0].x = r.left;
    v[0].y = r.top;
    v[0].Red = static_cast<os::COLOR16>(RedOf(c1) << 8);
    v[0].Green = static_cast<os::COLOR16>(GreenOf(c1) << 8);
    v[0].Blue = static_cast<os::COLOR16>(BlueOf(c1) << 8);
    v[1].x = r.right;
    v[1].y = r.bottom;
    v[1].Red = static_cast<os::COLOR16>(RedOf(c2) << 8);
    v[1].Green = static_cast<os::COLOR16>(GreenOf(c2) << 8);
    v[1].Blue = static_cast<os::COLOR16>(BlueOf(c2) << 8);
    os::GRADIENT_RECT mesh{0, 1};
    os::GradientFill(dc, v, 2, &mesh, 1, horizontal ? os::GRADIENT_FILL_RECT_H : os::GRADIENT_FILL_RECT_V);
}

// f = 0 gives c1 and f = 1 gives c2. For channels 0 and 200 at f = 0.25, the result is 50. Factors
// outside 0..1 extrapolate and are then clamped per channel.
os::COLORREF CornerColor(os::COLORREF c1, os::COLORREF c2, double f) {
    auto mix = [f](int a, int b) { return Clamp255(rtl::Round((1 - f) * a + f * b)); };
    return os::RGB(mix(RedOf(c1), RedOf(c2)), mix(GreenOf(c1), GreenOf(c2)), mix(BlueOf(c1), BlueOf(c2)));
}

// This throws for a null bitmap as well as for any pixel format other than 32 bits.
void AssertPf32(vcl::TBitmap* bitmap) {
    if (!bitmap || bitmap->GetPixelFormat() != vcl::TPixelFormat::pf32bit)
        throw rtl::Exception("Assertion failure (XPBitmapUtils.cpp)");
}

// Pixels are 4 bytes, visited row by row through ScanLine. The callers treat p[2] as red and p[0]
// as blue.
template <class F>
void ForEachPixel(vcl::TBitmap* bitmap, F f) {
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
        auto* p = static_cast<uint8_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < bitmap->GetWidth(); ++x, p += 4)
            f(p);
    }
}

} // namespace

// ---- Gradients ------------------------------------------------------------------------------

void SetGradientEngine(TGradientEngine engine) { GradientEngine() = engine; }
TGradientEngine GetGradientEngine() { return GradientEngine(); }

// System colour constants are resolved to RGB before either engine sees them.
void GradientFillRect(os::HDC dc, const vcl::TRect& rect, vcl::TColor color1, vcl::TColor color2, bool horizontal) {
    const os::COLORREF c1 = vcl::ColorToRGB(color1), c2 = vcl::ColorToRGB(color2);
    if (GradientEngine() == TGradientEngine::System)
        SystemGradient(dc, rect, c1, c2, horizontal);
    else
        OwnGradient(dc, rect, c1, c2, horizontal);
}

void GradientFillRect(vcl::TCanvas* canvas, const vcl::TRect& rect, vcl::TColor color1, vcl::TColor color2,
                      bool horizontal) {
    GradientFillRect(canvas->GetHandle(), rect, color1, color2, horizontal);
}

// f1 to f4 are the mix factors at the top-left, top-right, bottom-left and bottom-right corners,
// following the order of the corner points below. An empty rectangle draws nothing.
void GradientFillCorners(os::HDC dc, const vcl::TRect& rect, vcl::TColor color1, vcl::TColor color2, float f1,
                         float f2, float f3, float f4) {
    const os::COLORREF c1 = vcl::ColorToRGB(color1), c2 = vcl::ColorToRGB(color2);
    const int w = vcl::RectWidth(rect), h = vcl::RectHeight(rect);
    if (w <= 0 || h <= 0)
        return;
    if (GradientEngine() == TGradientEngine::System) {
        const double f[4] = {f1, f2, f3, f4};
        const os::POINT at[4] = {{rect.left, rect.top}, {rect.right, rect.top}, {rect.left, rect.bottom},
                                 {rect.right, rect.bottom}};
        os::TRIVERTEX v[4];
        for (int i = 0; i < 4; ++i) {
            const os::COLORREF c = CornerColor(c1, c2, f[i]);
            v[i].x = at[i].x;
            v[i].y = at[i].y;
            v[i].Red = static_cast<os::COLOR16>(RedOf(c) << 8);
            v[i].Green = static_cast<os::COLOR16>(GreenOf(c) << 8);
            v[i].Blue = static_cast<os::COLOR16>(BlueOf(c) << 8);
        }
        // The two triangles share the top-right to bottom-left diagonal, so the four corner
        // colours are interpolated across two halves rather than bilinearly.
        const os::GRADIENT_TRIANGLE mesh[2] = {{0, 1, 2}, {3, 1, 2}};
        os::GradientFill(dc, v, 4, mesh, 2, os::GRADIENT_FILL_TRIANGLE);
        return;
    }
    // The software path blends bilinearly: a factor for each row's left and right end, then one
    // along the row. A rectangle one pixel tall or wide uses factor 1, that is the bottom or right
    // corner values.
    for (int r = 0; r < h; ++r) {
        const double fy = h == 1 ? 1.0 : static_cast<double>(r) / (h - 1);
        const double left = f1 + (f3 - f1) * fy, right = f2 + (f4 - f2) * fy;
        for (int c = 0; c < w; ++c) {
            const double fx = w == 1 ? 1.0 : static_cast<double>(c) / (w - 1);
            const vcl::TColor mixed = MixColors(static_cast<vcl::TColor>(c1), static_cast<vcl::TColor>(c2),
                                                left + (right - left) * fx);
            // The mask drops the top byte, which MixColors mixed along with the three channels.
            os::SetPixelV(dc, rect.left + c, rect.top + r, static_cast<os::COLORREF>(mixed) & 0xFFFFFF);
        }
    }
}

// ---- Text -----------------------------------------------------------------------------------

namespace {

// Only the low two bits of the ellipsis value are used, so 5 acts as 1 (path ellipsis). Without
// word wrap, the text is kept to one line.
os::UINT TextFormat(uint8_t flags, uint8_t ellipsis) {
    static const os::UINT kEllipsis[4] = {0, os::DT_PATH_ELLIPSIS, os::DT_END_ELLIPSIS, os::DT_WORD_ELLIPSIS};
    os::UINT format = (flags & xtfWordWrap) ? os::DT_WORDBREAK : os::DT_SINGLELINE;
    format |= kEllipsis[ellipsis & 3];
    if (flags & xtfNoPrefix)
        format |= os::DT_NOPREFIX;
    return format;
}

// Any value other than right or centre aligns left.
os::UINT AlignmentFormat(uint8_t alignment) {
    return alignment == xtaRight ? os::DT_RIGHT : alignment == xtaCenter ? os::DT_CENTER : os::DT_LEFT;
}

// The measured tw by th box is placed inside r. With a width of 100, tw = 40 and centring, dx =
// 30. Bottom layout puts the box flush with r's bottom.
void DrawTextIn(os::HDC dc, const vcl::TRect& r, const std::u16string& text, os::COLORREF color, uint8_t alignment,
                uint8_t layout, uint8_t flags, os::UINT format, int tw, int th) {
    vcl::TRect t = r;
    const int dx = alignment == xtaRight ? vcl::RectWidth(r) - tw : alignment == xtaCenter ? (vcl::RectWidth(r) - tw) / 2 : 0;
    const int dy = layout == xtlCenter ? (vcl::RectHeight(r) - th) / 2 : layout == xtlBottom ? vcl::RectHeight(r) - th : 0;
    t = vcl::OffsetRectBy(t, dx, dy);
    t.right = t.left + tw;
    t.bottom = t.top + th;
    const os::UINT drawFormat = format | AlignmentFormat(alignment);
    const int count = static_cast<int>(text.size());
    // Disabled text is drawn twice: a highlight copy one pixel down and right, then the main pass
    // in the shadow colour.
    if (flags & xtfDisabled) {
        vcl::TRect moved = vcl::OffsetRectBy(t, 1, 1);
        os::SetTextColor(dc, vcl::ColorToRGB(vcl::clBtnHighlight));
        os::DrawTextW(dc, text.data(), count, &moved, drawFormat);
        os::SetTextColor(dc, vcl::ColorToRGB(vcl::clBtnShadow));
    } else {
        os::SetTextColor(dc, color);
    }
    os::DrawTextW(dc, text.data(), count, &t, drawFormat);
    // The focus rectangle surrounds the visible part of the text box, grown by one pixel, and is
    // skipped for empty text.
    if ((flags & xtfFocusRect) && !text.empty()) {
        vcl::TRect focus = vcl::InflateRectBy(vcl::IntersectRects(t, r), 1, 1);
        os::SetTextColor(dc, vcl::ColorToRGB(vcl::clWindowFrame));
        os::SetBkColor(dc, vcl::ColorToRGB(vcl::clBtnFace));
        os::DrawFocusRect(dc, &focus);
    }
}

} // namespace

// GetClipRgn returns 1 only when the DC has a clip region. When it has none, FSaved becomes null,
// and the destructor's SelectClipRgn with null then removes clipping again.
TClipScope::TClipScope(os::HDC dc, const vcl::TRect& rect) : FDC(dc) {
    FSaved = os::CreateRectRgn(0, 0, 0, 0);
    if (os::GetClipRgn(dc, FSaved) != 1) {
        os::DeleteObject(FSaved);
        FSaved = nullptr;
    }
    os::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
}

// The saved region is selected back, which copies it into the DC, and then the saved copy is
// deleted.
TClipScope::~TClipScope() {
    os::SelectClipRgn(FDC, FSaved);
    if (FSaved)
        os::DeleteObject(FSaved);
}

// clDefault stands for the font's colour. The smooth flag sends the call to the smooth renderer,
// which receives its arguments in a different order.
void DrawXPText(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, vcl::TFont* font,
                vcl::TColor color, uint8_t alignment, uint8_t layout, uint8_t flags, uint8_t ellipsis) {
    if (color == vcl::clDefault)
        color = font->GetColor();
    if (flags & xtfSmooth) {
        SmoothDrawTextEx(canvas, rect, text, ellipsis, flags, layout, alignment, color, font);
        return;
    }
    DrawXPTextDC(canvas->GetHandle(), rect, text, font, color, alignment, layout, flags, ellipsis);
}

// SaveDC and RestoreDC bracket the call. The clip is grown by a pixel so the disabled highlight
// and the focus rectangle stay visible.
void DrawXPTextDC(os::HDC dc, const vcl::TRect& rect, const std::u16string& text, vcl::TFont* font, vcl::TColor color,
                  uint8_t alignment, uint8_t layout, uint8_t flags, uint8_t ellipsis) {
    if (color == vcl::clDefault)
        color = font->GetColor();
    const int saved = os::SaveDC(dc);
    const os::HGDIOBJ oldFont = os::SelectObject(dc, font->GetHandle());
    {
        // The clip scope lives in the inner block, so the clip is restored before the font is
        // selected back and the DC is restored.
        TClipScope clip(dc, vcl::InflateRectBy(rect, 1, 1));
        vcl::TRect r = rect;
        // For vertical text, width and height are swapped, so the text is laid out in an upright
        // box that the world transform then rotates into the rectangle.
        if (flags & xtfVertical) {
            r.right = r.left + vcl::RectHeight(rect);
            r.bottom = r.top + vcl::RectWidth(rect);
        }
        os::SetBkMode(dc, os::TRANSPARENT);
        const os::UINT format = TextFormat(flags, ellipsis);
        vcl::TRect calc = r;
        // DT_CALCRECT only measures into calc, which gives the box size that DrawTextIn aligns.
        os::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &calc, format | os::DT_CALCRECT);
        const int tw = vcl::RectWidth(calc), th = vcl::RectHeight(calc);
        const os::COLORREF rgb = vcl::ColorToRGB(color);
        if (!(flags & xtfVertical)) {
            DrawTextIn(dc, r, text, rgb, alignment, layout, flags, format, tw, th);
        } else {
            os::SetGraphicsMode(dc, os::GM_ADVANCED);
            os::XFORM x;
            // Clockwise, with r.left = 10, r.top = 20 and r.bottom = 70, the box corner (10, 20)
            // maps to x' = -20 + 80 = 60 and y' = 10 + 10 = 20.
            if (flags & xtfClockwise) {
                // x' = -y + (L + B), y' = x + (T - L): runs downwards along the right edge.
                x = {0, 1, -1, 0, static_cast<float>(r.left + r.bottom), static_cast<float>(r.top - r.left)};
            } else {
                // x' = y + (L - T), y' = -x + (R + T): runs upwards from the bottom-left corner.
                x = {0, -1, 1, 0, static_cast<float>(r.left - r.top), static_cast<float>(r.right + r.top)};
            }
            os::SetWorldTransform(dc, &x);
            DrawTextIn(dc, r, text, rgb, alignment, layout, flags, format, tw, th);
            // The transform is reset to identity first, because GDI refuses GM_COMPATIBLE while a
            // world transform is set.
            os::ModifyWorldTransform(dc, nullptr, os::MWT_IDENTITY);
            os::SetGraphicsMode(dc, os::GM_COMPATIBLE);
        }
    }
    os::SelectObject(dc, oldFont);
    os::RestoreDC(dc, saved);
}

// The rotation flags are removed so the text is measured upright, and the size is swapped
// afterwards for vertical text. The font is set on the canvas and also selected into its DC for
// the GDI measurement.
vcl::TSize MeasureXPText(vcl::TCanvas* canvas, const vcl::TRect& rect, const std::u16string& text, vcl::TFont* font,
                         uint8_t flags, uint8_t ellipsis) {
    const bool vertical = flags & xtfVertical;
    flags &= static_cast<uint8_t>(~(xtfVertical | xtfClockwise));
    canvas->SetFont(font);
    vcl::TSize size;
    if (flags & xtfSmooth) {
        // Smooth text is measured without accelerator marks unless NoPrefix is set.
        const std::u16string plain = (flags & xtfNoPrefix) ? text : GetPlainCaptionW(text);
        size.cx = SmoothTextWidth(canvas, plain, rect, flags);
        size.cy = SmoothTextHeight(canvas, plain, rect, flags);
    } else {
        const os::HDC dc = canvas->GetHandle();
        const os::HGDIOBJ oldFont = os::SelectObject(dc, font->GetHandle());
        vcl::TRect calc = rect;
        os::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &calc, TextFormat(flags, ellipsis) | os::DT_CALCRECT);
        os::SelectObject(dc, oldFont);
        size = {vcl::RectWidth(calc), vcl::RectHeight(calc)};
    }
    if (vertical)
        std::swap(size.cx, size.cy);
    return size;
}

// The caption's room is reduced by the glyph and any positive spacing before it is measured. On
// the cross axis, both parts are centred, and the +1 pushes the glyph one pixel further on odd
// differences. A margin or spacing of -1 means computed.
void CalcGlyphLayout(vcl::TCanvas* canvas, const vcl::TRect& client, vcl::TFont* font, const std::string& caption,
                     vcl::TSize glyphSize, uint8_t layout, int margin, int spacing, vcl::TSize& totalSize,
                     vcl::TPoint& glyphPos, vcl::TRect& textBounds, uint8_t textFlags) {
    const vcl::TSize c{vcl::RectWidth(client), vcl::RectHeight(client)};
    const vcl::TSize g = glyphSize;
    const bool sideways = layout == xglGlyphLeft || layout == xglGlyphRight;
    vcl::TSize t{0, 0};
    if (!caption.empty()) {
        vcl::TRect r = client;
        if (g.cx > 0 && g.cy > 0) {
            if (sideways)
                r.right -= g.cx + (spacing > 0 ? spacing : 0);
            else
                r.bottom -= g.cy + (spacing > 0 ? spacing : 0);
        }
        t = MeasureXPText(canvas, r, rtl::Utf8ToUtf16(caption), font, textFlags, xteNone);
    }
    vcl::TPoint textPos{0, 0};
    if (sideways) {
        glyphPos.y = (c.cy - g.cy + 1) / 2;
        textPos.y = (c.cy - t.cy) / 2;
    } else {
        glyphPos.x = (c.cx - g.cx + 1) / 2;
        textPos.x = (c.cx - t.cx) / 2;
    }
    // Without text or glyph, the spacing becomes 0, so a request with both values computed falls
    // into the margin-only branch. For an empty caption, a glyph of 16 and a client of 100, the
    // margin is (100 - 16) / 2 = 42, which centres the glyph.
    if (t.cx == 0 || g.cx == 0)
        spacing = 0;
    // Along the layout axis.
    const int cMain = sideways ? c.cx : c.cy, gMain = sideways ? g.cx : g.cy, tMain = sideways ? t.cx : t.cy;
    int total = sideways ? totalSize.cx : totalSize.cy;
    bool writeTotal = true;
    // Client 100, glyph 16, text 40: both computed gives total 56 and margin = spacing = 14.
    // Spacing 4 alone gives total 60 and margin 20. Margin 10 alone gives total 74 and spacing 17.
    if (margin == -1 && spacing == -1) {
        total = gMain + tMain;
        margin = (cMain - total) / 3;
        spacing = margin;
    } else if (margin == -1) {
        total = gMain + spacing + tMain;
        margin = (cMain - total) / 2;
    } else if (spacing == -1) {
        total = cMain - (margin + gMain);
        spacing = (total - tMain) / 2;
    } else {
        // With both values given, totalSize keeps what the caller passed in.
        writeTotal = false;
    }
    if (writeTotal) {
        const int cross = sideways ? std::max(g.cy, t.cy) : std::max(g.cx, t.cx);
        totalSize = sideways ? vcl::TSize{total, cross} : vcl::TSize{cross, total};
    }
    switch (layout) {
    case xglGlyphLeft:
        glyphPos.x = margin;
        textPos.x = glyphPos.x + g.cx + spacing;
        break;
    case xglGlyphRight:
        glyphPos.x = c.cx - margin - g.cx;
        textPos.x = glyphPos.x - spacing - t.cx;
        break;
    case xglGlyphTop:
        glyphPos.y = margin;
        textPos.y = glyphPos.y + g.cy + spacing;
        break;
    // Any layout other than the three named ones places the glyph at the bottom with the text
    // above it.
    default:
        glyphPos.y = c.cy - margin - g.cy;
        textPos.y = glyphPos.y - spacing - t.cy;
        break;
    }
    glyphPos.x += client.left;
    glyphPos.y += client.top;
    textBounds = vcl::Bounds(textPos.x + client.left, textPos.y + client.top, t.cx, t.cy);
}

// ---- Copies ---------------------------------------------------------------------------------

void TransparentBlit(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                     vcl::TColor transparent) {
    // Blitting colour into the monochrome mask turns pixels equal to the source background colour
    // into 1 and all others into 0. That is why the background is set to the transparent colour,
    // and restored, around the copy.
    const os::HDC maskDC = os::CreateCompatibleDC(nullptr);
    const os::HBITMAP mask = os::CreateBitmap(width, height, 1, 1, nullptr);
    const os::HGDIOBJ oldMask = os::SelectObject(maskDC, mask);
    const os::COLORREF oldBk = os::SetBkColor(src, vcl::ColorToRGB(transparent));
    os::BitBlt(maskDC, 0, 0, width, height, src, srcX, srcY, os::SRCCOPY);
    os::SetBkColor(src, oldBk);
    os::SelectObject(maskDC, oldMask);
    // Destination kept where the mask is 1 (transparent), source copied where it is 0.
    os::MaskBlt(dest, x, y, width, height, src, srcX, srcY, mask, 0, 0, 0xCCAA0029);
    os::DeleteObject(mask);
    os::DeleteDC(maskDC);
}

void TransparentStretchBlit(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                            int srcWidth, int srcHeight, vcl::TColor transparent) {
    // The mask is made at the destination size from a stretched source, so it lines up with the
    // stretched copies below.
    const os::HDC maskDC = os::CreateCompatibleDC(src);
    const os::HBITMAP mask = os::CreateBitmap(width, height, 1, 1, nullptr);
    const os::HGDIOBJ oldMask = os::SelectObject(maskDC, mask);
    const os::COLORREF oldBk = os::SetBkColor(src, vcl::ColorToRGB(transparent));
    os::StretchBlt(maskDC, 0, 0, width, height, src, srcX, srcY, srcWidth, srcHeight, os::SRCCOPY);
    os::SetBkColor(src, oldBk);
    // While the mask is combined with a colour DC, its 1 bits become the destination background
    // (white) and its 0 bits the text colour (black), so these two colours are set and later
    // restored.
    const os::COLORREF destBk = os::SetBkColor(dest, os::RGB(255, 255, 255));
    const os::COLORREF destText = os::SetTextColor(dest, os::RGB(0, 0, 0));
    // XOR, AND, XOR: where the mask is white, dest^src^src leaves the destination, and where it is
    // black, the AND clears the pixel and the second XOR leaves the source.
    os::StretchBlt(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, os::SRCINVERT);
    os::BitBlt(dest, x, y, width, height, maskDC, 0, 0, os::SRCAND);
    os::StretchBlt(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, os::SRCINVERT);
    os::SetBkColor(dest, destBk);
    os::SetTextColor(dest, destText);
    os::SelectObject(maskDC, oldMask);
    os::DeleteObject(mask);
    os::DeleteDC(maskDC);
}

void AlphaBlendBlit(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                    os::DWORD rop) {
    AlphaBlendStretch(dest, x, y, width, height, src, srcX, srcY, width, height, rop);
}

void AlphaBlendStretch(os::HDC dest, int x, int y, int width, int height, os::HDC src, int srcX, int srcY,
                       int srcWidth, int srcHeight, os::DWORD) {
    // Per-pixel alpha at full constant opacity. With AC_SRC_ALPHA, AlphaBlend expects source
    // colours already premultiplied by alpha.
    os::BLENDFUNCTION blend{os::AC_SRC_OVER, 0, 255, os::AC_SRC_ALPHA};
    os::AlphaBlend(dest, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, blend);
}

// m is the inner rectangle of the source in source-relative coordinates: m.left and m.top are the
// left and top border sizes, and sw - m.right and sh - m.bottom the right and bottom ones. Corners
// are copied unscaled, edges stretch along one axis and the centre along both. Shrinking the
// destination below the border sizes gives negative middle extents.
void DrawSlicedImage(const vcl::TRect& d, const vcl::TRect& m, const vcl::TRect& s, os::HDC dc, os::HBITMAP bitmap,
                     bool useAlpha) {
    const int sw = vcl::RectWidth(s), sh = vcl::RectHeight(s);
    const int r = sw - m.right, b = sh - m.bottom;
    const int midW = m.right - m.left, midH = m.bottom - m.top;
    const int dMidW = vcl::RectWidth(d) - m.left - r, dMidH = vcl::RectHeight(d) - m.top - b;
    os::SetStretchBltMode(dc, os::HALFTONE);
    const os::HDC mem = os::CreateCompatibleDC(nullptr);
    const os::HGDIOBJ old = os::SelectObject(mem, bitmap);
    auto copy = [&](int dx, int dy, int w, int h, int sx, int sy) {
        if (useAlpha)
            AlphaBlendBlit(dc, dx, dy, w, h, mem, sx, sy, os::SRCCOPY);
        else
            os::BitBlt(dc, dx, dy, w, h, mem, sx, sy, os::SRCCOPY);
    };
    auto stretch = [&](int dx, int dy, int w, int h, int sx, int sy, int sW, int sH) {
        if (useAlpha)
            AlphaBlendStretch(dc, dx, dy, w, h, mem, sx, sy, sW, sH, os::SRCCOPY);
        else
            os::StretchBlt(dc, dx, dy, w, h, mem, sx, sy, sW, sH, os::SRCCOPY);
    };
    const int dl = d.left, dt = d.top, dr = d.right - r, db = d.bottom - b;
    const int sl = s.left, st = s.top;
    copy(dl, dt, m.left, m.top, sl, st);
    stretch(dl, dt + m.top, m.left, dMidH, sl, st + m.top, m.left, midH);
    copy(dl, db, m.left, b, sl, st + m.bottom);
    stretch(dl + m.left, dt, dMidW, m.top, sl + m.left, st, midW, m.top);
    stretch(dl + m.left, dt + m.top, dMidW, dMidH, sl + m.left, st + m.top, midW, midH);
    stretch(dl + m.left, db, dMidW, b, sl + m.left, st + m.bottom, midW, b);
    copy(dr, dt, r, m.top, sl + m.right, st);
    stretch(dr, dt + m.top, r, dMidH, sl + m.right, st + m.top, r, midH);
    copy(dr, db, r, b, sl + m.right, st + m.bottom);
    os::SelectObject(mem, old);
    os::DeleteDC(mem);
}

// ---- Colours --------------------------------------------------------------------------------

vcl::TColor HSLToColor(uint8_t hue, uint8_t saturation, uint8_t lightness) {
    // Zero saturation gives a grey at the lightness, whatever the hue.
    if (saturation == 0)
        return MakeColor(lightness, lightness, lightness, 0);
    // All three inputs are 0..255 scales mapped to 0..1. Red, green and blue sample the same
    // piecewise curve at hue + 1/3, hue and hue - 1/3, wrapped into 0..1.
    const double h = hue / 255.0, s = saturation / 255.0, l = lightness / 255.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    auto v = [m1, m2](double x) {
        if (x < 0)
            x += 1;
        else if (x > 1)
            x -= 1;
        if (6 * x < 1)
            return m1 + (m2 - m1) * 6 * x;
        if (2 * x < 1)
            return m2;
        if (3 * x < 2)
            return m1 + (m2 - m1) * (2.0 / 3 - x) * 6;
        return m1;
    };
    auto byte = [](double x) { return Clamp255(rtl::Round(255 * x)); };
    return MakeColor(byte(v(h + 1.0 / 3)), byte(v(h)), byte(v(h - 1.0 / 3)), 0);
}

// Dark blue (0, 0, 128) gives hue round(255 · 4/6) = 170, saturation 255 and lightness 64. Equal
// channels give hue and saturation 0.
void ColorToHSL(vcl::TColor color, uint8_t& hue, uint8_t& saturation, uint8_t& lightness) {
    const os::COLORREF c = vcl::ColorToRGB(color);
    const double r = RedOf(c) / 255.0, g = GreenOf(c) / 255.0, b = BlueOf(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    if (mx == mn) {
        hue = 0;
        saturation = 0;
        lightness = static_cast<uint8_t>(Clamp255(rtl::Round(255 * mn)));
        return;
    }
    const double d = mx - mn;
    const double s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h = r == mx ? (g - b) / d : g == mx ? 2 + (b - r) / d : 4 + (r - g) / d;
    h /= 6;
    if (h < 0)
        h += 1;
    hue = static_cast<uint8_t>(Clamp255(rtl::Round(255 * h)));
    saturation = static_cast<uint8_t>(Clamp255(rtl::Round(255 * s)));
    lightness = static_cast<uint8_t>(Clamp255(rtl::Round(255 * l)));
}

// The +1 and -1 let factor 1 return the colour unchanged, and factor 0.5 maps 255 to 127. The top
// byte is kept.
vcl::TColor ScaleXPColor(vcl::TColor color, double factor) {
    const os::COLORREF c = vcl::ColorToRGB(color);
    auto scale = [factor](int ch) { return Clamp255(rtl::Round((ch + 1) * factor - 1)); };
    return MakeColor(scale(RedOf(c)), scale(GreenOf(c)), scale(BlueOf(c)), FourthOf(c));
}

vcl::TColor ScaleColorChannels(vcl::TColor color, double redFactor, double greenFactor, double blueFactor) {
    const os::COLORREF c = vcl::ColorToRGB(color);
    return MakeColor(Clamp255(rtl::Round(RedOf(c) * redFactor)), Clamp255(rtl::Round(GreenOf(c) * greenFactor)),
                     Clamp255(rtl::Round(BlueOf(c) * blueFactor)), FourthOf(c));
}

// All four bytes are interpolated, the top one included. Channels 100 and 200 at t = 0.25 give
// 125. A t outside 0..1 extrapolates and then clamps.
vcl::TColor MixColors(vcl::TColor color1, vcl::TColor color2, double t) {
    const os::COLORREF a = vcl::ColorToRGB(color1), b = vcl::ColorToRGB(color2);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int c1 = static_cast<int>((a >> shift) & 0xFF), c2 = static_cast<int>((b >> shift) & 0xFF);
        result |= static_cast<uint32_t>(Clamp255(c1 + rtl::Round(t * (c2 - c1)))) << shift;
    }
    return static_cast<vcl::TColor>(result);
}

// The weights add up to 256, so the shift gives a weighted mean: white stays 255 and the result
// never overflows a byte.
uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint8_t>((77 * red + 151 * green + 28 * blue) >> 8);
}

vcl::TColor GrayColor(vcl::TColor color) {
    const os::COLORREF c = vcl::ColorToRGB(color);
    const uint8_t g = Luminance(RedOf(c), GreenOf(c), BlueOf(c));
    return MakeColor(g, g, g, 0);
}

// ---- Bitmaps --------------------------------------------------------------------------------

void GrayscaleBitmap(vcl::TBitmap* bitmap) {
    AssertPf32(bitmap);
    ForEachPixel(bitmap, [](uint8_t* p) { p[0] = p[1] = p[2] = Luminance(p[2], p[1], p[0]); });
    bitmap->SetModified(true);
}

// Each grey keeps 3/5 of its distance from white, so black becomes 102 and white stays 255. Every
// alpha byte is set to 0.
void MakeDisabledBitmap(vcl::TBitmap* bitmap) {
    AssertPf32(bitmap);
    ForEachPixel(bitmap, [](uint8_t* p) {
        const int g = Luminance(p[2], p[1], p[0]);
        p[0] = p[1] = p[2] = static_cast<uint8_t>(255 - (255 - g) * 3 / 5);
        p[3] = 0;
    });
    bitmap->SetModified(true);
}

// ---- Captions and comparison ----------------------------------------------------------------

namespace {

// "&&" becomes a single "&", and any other "&" is dropped. The return value is the 1-based
// position, in the result, of the character after the last single "&", or 0 when there is none.
// For example, "Save &As" gives "Save As" and 6.
template <class S>
int StripMarks(S& text) {
    S out;
    out.reserve(text.size());
    int position = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '&') {
            out.push_back(text[i]);
            ++i;
            continue;
        }
        position = static_cast<int>(out.size()) + 1;
    }
    text = std::move(out);
    return position;
}

bool IsDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// An empty token counts as 0. A string must start with a digit, point or sign before the float
// parse is tried, so " 5" is not a number.
bool TryNumber(const std::string& text, double& value) {
    const std::string t = text.empty() ? "0" : text;
    const char first = t[0];
    if (!IsDigitOrPoint(first) && first != '+' && first != '-')
        return false;
    return rtl::TryStrToFloat(t, value);
}

// The token is the longest run of characters that are all digits or points, or all not. A leading
// sign joins it only when signs is set. An empty text gives an empty token.
std::string NextToken(std::string& text, bool signs) {
    size_t n = 0;
    if (signs && !text.empty() && (text[0] == '+' || text[0] == '-'))
        n = 1;
    if (n < text.size()) {
        const bool digits = IsDigitOrPoint(text[n]);
        while (n < text.size() && IsDigitOrPoint(text[n]) == digits)
            ++n;
    }
    std::string token = text.substr(0, n);
    text.erase(0, n);
    return token;
}

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

int CompareTokens(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    if (TryNumber(a, x) && TryNumber(b, y))
        return x < y ? -1 : x > y ? 1 : 0;
    return Sign(rtl::CompareText(a, b));
}

} // namespace

int StripAccelerators(std::string& text) { return StripMarks(text); }
int StripAccelerators(std::u16string& text) { return StripMarks(text); }

std::string GetPlainCaption(const std::string& text) {
    std::string copy = text;
    StripAccelerators(copy);
    return copy;
}

std::u16string GetPlainCaptionW(const std::u16string& text) {
    std::u16string copy = text;
    StripAccelerators(copy);
    return copy;
}

// Whole numbers compare by value. If either side has no digit at all, the comparison is plain
// case-insensitive text. Otherwise blanks are removed and tokens are compared pairwise, with a
// sign allowed only on the first token. "Item 10" after "Item 9" holds because 10 > 9.
int CompareWithNumbers(const std::string& a, const std::string& b) {
    if (a == b)
        return 0;
    double x = 0, y = 0;
    if (TryNumber(a, x) && TryNumber(b, y))
        return x < y ? -1 : x > y ? 1 : 0;
    auto hasNumber = [](const std::string& s) { return std::any_of(s.begin(), s.end(), IsDigitOrPoint); };
    if (!hasNumber(a) || !hasNumber(b))
        return Sign(rtl::CompareText(a, b));
    std::string ra, rb;
    std::copy_if(a.begin(), a.end(), std::back_inserter(ra), [](char c) { return c != ' '; });
    std::copy_if(b.begin(), b.end(), std::back_inserter(rb), [](char c) { return c != ' '; });
    bool first = true;
    // A side that runs out yields empty tokens, which count as 0, so "v1" and "v1.0" compare
    // equal.
    while (!ra.empty() || !rb.empty()) {
        const std::string ta = NextToken(ra, first), tb = NextToken(rb, first);
        first = false;
        const int result = CompareTokens(ta, tb);
        if (result != 0)
            return result;
    }
    return 0;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One run of characters of the same kind (digits or not), blanks included.
struct TChunk {
    std::string_view Text; // the run, blanks included
    int NonBlank = 0;
    bool Digits = false;
};

// The run is defined by its first character's kind, and blanks inside it are absorbed, so "12 34"
// is one digit chunk with NonBlank 4. Past the end, the chunk is empty.
TChunk NextChunk(std::string_view text, size_t& pos) {
    TChunk chunk;
    if (pos >= text.size())
        return chunk;
    const size_t start = pos;
    chunk.Digits = IsDigit(text[pos]);
    while (pos < text.size() && (text[pos] == ' ' || IsDigit(text[pos]) == chunk.Digits)) {
        if (text[pos] != ' ')
            ++chunk.NonBlank;
        ++pos;
    }
    chunk.Text = text.substr(start, pos - start);
    return chunk;
}

// Reads a chunk's non-blank characters in order; past the end it yields `filler`.
class TChunkReader {
public:
    explicit TChunkReader(const TChunk& chunk) : FText(chunk.Text) {}
    // Blanks are skipped. Past the end, this returns 0, so a shorter text chunk sorts first.
    unsigned char Next() {
        while (FPos < FText.size() && FText[FPos] == ' ')
            ++FPos;
        if (FPos >= FText.size())
            return 0;
        return static_cast<unsigned char>(FText[FPos++]);
    }

private:
    std::string_view FText;
    size_t FPos = 0;
};

unsigned char Folded(unsigned char c, bool fold) { return (fold && c >= 'A' && c <= 'Z') ? c + 32 : c; }

// When both chunks are digits, the shorter one is padded with leading '0' to the longer length, so
// "9" vs "10" reads as "09" vs "10" and gives '0' - '1' = -1. Other chunks compare byte by byte,
// with only ASCII letters folded when case is ignored.
int CompareChunks(const TChunk& a, const TChunk& b, bool caseSensitive) {
    const int n = a.NonBlank, m = b.NonBlank;
    const int length = std::max(n, m);
    const bool digits = a.Digits && b.Digits;
    const bool fold = !digits && !caseSensitive;
    TChunkReader ra(a), rb(b);
    for (int i = 0; i < length; ++i) {
        unsigned char ca, cb;
        if (digits) {
            ca = i < length - n ? '0' : ra.Next();
            cb = i < length - m ? '0' : rb.Next();
        } else {
            ca = ra.Next();
            cb = rb.Next();
        }
        const int d = Folded(ca, fold) - Folded(cb, fold);
        if (d != 0)
            return d;
    }
    return 0;
}

// If either string is empty, the result is the length difference. Leading blanks are skipped
// before chunking, and the loop ends only when both sides run out together.
int NaturalOrder(std::string_view a, std::string_view b, bool caseSensitive) {
    if (a.empty() || b.empty())
        return static_cast<int>(a.size()) - static_cast<int>(b.size());
    size_t pa = 0, pb = 0;
    while (pa < a.size() && a[pa] == ' ')
        ++pa;
    while (pb < b.size() && b[pb] == ' ')
        ++pb;
    for (;;) {
        const TChunk ca = NextChunk(a, pa);
        const TChunk cb = NextChunk(b, pb);
        if (ca.Text.empty() && cb.Text.empty())
            return 0;
        const int d = CompareChunks(ca, cb, caseSensitive);
        if (d != 0)
            return d;
    }
}


} // namespace

// An ordinary comparison comes first, and equal strings return 0 at once. When the natural order
// ties, as for "a 1" and "a1", whose chunks match once blanks are skipped, the ordinary result
// decides. The result is reduced to -1, 0 or 1.
int NaturalCompare(std::string_view a, std::string_view b, bool caseSensitive) {
    const int ordinary = caseSensitive ? rtl::CompareStr(a, b) : rtl::CompareText(a, b);
    if (ordinary == 0)
        return 0;
    const int natural = NaturalOrder(a, b, caseSensitive);
    return Sign(natural != 0 ? natural : ordinary);
}

} // namespace gorvik
