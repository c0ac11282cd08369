/*
 * Paints the XP-look dialog frame through one process-wide instance that is created on first use.
 * The constructor loads eleven alpha resource images and builds the caption font, then measures
 * the font to fix the caption heights. Each draw method maps a frame part to one of those images.
 * Edges and caption are two-state strips (active half above, inactive half below) drawn by
 * nine-slice stretching. Buttons combine a face cell and a glyph cell, both picked by activity and
 * state. Caption text, icon and the window region go straight to GDI, and the heights stay as
 * measured until the instance is freed and built again.
 */
#include "RTL/COMPONENTS/XP/WinXPFormTheme.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Painting.h"
#include "os/Screen.h"
#include "os/gdi/Gdi.h"
#include "os/text/Text.h"

#include <cstring>

namespace gorvik {

namespace {

// The function-local static owns the instance, and Instance and FreeInstance both reach it only
// through this slot.
std::unique_ptr<TFormThemeData_WinXP>& InstanceSlot() {
    static std::unique_ptr<TFormThemeData_WinXP> instance;
    return instance;
}

constexpr os::COLORREF kCaptionShadow = 0x0083180A;

} // namespace

// After FreeInstance, the next call builds a new instance, which loads every resource and measures
// the font again. If the constructor throws, make_unique never assigns, so the slot stays empty
// and the exception reaches the caller.
TFormThemeData_WinXP* TFormThemeData_WinXP::Instance() {
    auto& slot = InstanceSlot();
    if (!slot)
        slot = std::make_unique<TFormThemeData_WinXP>();
    return slot.get();
}

void TFormThemeData_WinXP::FreeInstance() { InstanceSlot().reset(); }

// A missing resource makes LoadFromResourceName raise EResNotFound, so one absent picture fails
// the whole construction.
TFormThemeData_WinXP::TFormThemeData_WinXP() : FCaptionFont(std::make_unique<vcl::TFont>()) {
    FFrameBottom.LoadFromResourceName("FRAMEBOTTOM");
    FCaptionButton.LoadFromResourceName("CAPTIONBUTTON");
    FFrameCaption.LoadFromResourceName("FRAMECAPTION");
    FCloseButton.LoadFromResourceName("CLOSEBUTTON");
    FCloseGlyph.LoadFromResourceName("CLOSEBUTTONGLYPH");
    FHelpGlyph.LoadFromResourceName("HELPBUTTONGLYPH");
    FFrameLeft.LoadFromResourceName("FRAMELEFT");
    FMaxGlyph.LoadFromResourceName("MAXBUTTONGLYPH");
    FMinGlyph.LoadFromResourceName("MINBUTTONGLYPH");
    FRestoreGlyph.LoadFromResourceName("RESTOREBUTTONGLYPH");
    FFrameRight.LoadFromResourceName("FRAMERIGHT");

    os::NONCLIENTMETRICSW metrics;
    // Of the non-client metrics, only the caption height and the caption font are used, and the
    // font only as a template for the face and size set below.
    os::SystemParametersInfo(os::SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    FSystemCaptionHeight = metrics.iCaptionHeight;
    // The caption face; a system without it shows the face the font mapping puts in its place.
    os::LOGFONTW font = metrics.lfCaptionFont;
    // A negative lfHeight asks GDI to match a character height of 13 logical units rather than a
    // cell height.
    font.lfHeight = -13;
    const std::u16string face = u"Trebuchet MS";
    // Zeroing the whole face buffer supplies the terminating null, because the copied face is
    // shorter than the buffer and the copy carries no terminator of its own.
    std::memset(font.lfFaceName, 0, sizeof(font.lfFaceName));
    std::memcpy(font.lfFaceName, face.data(), face.size() * sizeof(char16_t));
    FCaptionFont->SetHandle(os::CreateFontIndirectW(&font));

    // The font is measured on the screen DC, and the previous font is selected back before the DC
    // is released.
    const os::HDC screen = os::GetDC(nullptr);
    const os::HGDIOBJ old = os::SelectObject(screen, FCaptionFont->GetHandle());
    os::TEXTMETRICW text{};
    os::GetTextMetricsW(screen, &text);
    os::SelectObject(screen, old);
    os::ReleaseDC(nullptr, screen);
    FCaptionTextHeight = text.tmHeight;
    // FBorderWidth is already 4 from its initializer here, so a tmHeight of 16 gives a caption
    // height of 16 + 12 = 28.
    FCaptionHeight = FCaptionTextHeight + 3 * FBorderWidth;
}

// Only indices 0 to 2 come from state set up in the constructor, and indices 3 to 10 are fixed.
// Any other index, negative ones included, returns 0.
int TFormThemeData_WinXP::GetMetric(int index) {
    switch (index) {
    case 0: return FBorderWidth;
    case 1: return FCaptionHeight;
    case 2: return FCaptionTextHeight;
    case 3: return 2;
    case 4: return 6;
    case 5: return 6;
    case 6: return 3;
    case 7: return 16;
    case 8: return 8;
    case 9: return 4;
    case 10: return 2;
    default: return 0;
    }
}

// The image holds two equal halves stacked vertically. For a height of 58, half is 29 and an
// inactive window takes source rows 29 to 58. With an odd height, the last row is never used. The
// pixels are copied opaque (useAlpha false).
void TFormThemeData_WinXP::DrawHalf(TAlphaImage& image, const vcl::TRect& rect, os::HDC dc, bool active,
                                    const vcl::TRect& margins) {
    const int half = image.GetHeight() / 2;
    const int top = active ? 0 : half;
    DrawSlicedImage(rect, margins, vcl::Rect(0, top, image.GetWidth(), top + half), dc, image.GetHandle(), false);
}

void TFormThemeData_WinXP::DrawCaption(const vcl::TRect& rect, os::HDC dc, bool active) {
    // The margin rectangle gives the fixed borders of the source half: 27 columns on the left and
    // 9 rows on top stay unscaled, and the band between 27 and 31 and between 9 and 13 is what
    // stretches.
    DrawHalf(FFrameCaption, rect, dc, active, vcl::Rect(27, 9, 31, 13));
}
void TFormThemeData_WinXP::DrawFrameLeft(const vcl::TRect& rect, os::HDC dc, bool active) {
    DrawHalf(FFrameLeft, rect, dc, active, vcl::Rect(1, 0, 4, 31));
}
void TFormThemeData_WinXP::DrawFrameRight(const vcl::TRect& rect, os::HDC dc, bool active) {
    DrawHalf(FFrameRight, rect, dc, active, vcl::Rect(1, 0, 4, 31));
}
void TFormThemeData_WinXP::DrawFrameBottom(const vcl::TRect& rect, os::HDC dc, bool active) {
    DrawHalf(FFrameBottom, rect, dc, active, vcl::Rect(4, 1, 45, 4));
}

void TFormThemeData_WinXP::DrawButton(TAlphaImage& face, TAlphaImage& glyph, const vcl::TRect& rect, os::HDC dc,
                                      bool active, int state) {
    // The face is a vertical strip of square cells, as wide as the image, with the four active
    // states first. An inactive, pressed button (state 2) uses cell 6, which is source rows 6·fw
    // to 7·fw.
    const int cell = (active ? 0 : 4) + state;
    const int fw = face.GetWidth();
    // The face is alpha blended, so the caption under the button shows through its transparent
    // pixels.
    DrawSlicedImage(rect, vcl::Rect(4, 4, 17, 17), vcl::Rect(0, cell * fw, fw, cell * fw + fw), dc, face.GetHandle(),
                    true);
    const int gw = glyph.GetWidth();
    const os::HDC mem = os::CreateCompatibleDC(nullptr);
    const os::HGDIOBJ old = os::SelectObject(mem, glyph.GetHandle());
    // The glyph cell is gw by gw at row cell·gw, stretched into the button rectangle inset by 4
    // pixels on every side and alpha blended.
    AlphaBlendStretch(dc, rect.left + 4, rect.top + 4, vcl::RectWidth(rect) - 8, vcl::RectHeight(rect) - 8, mem, 0,
                      cell * gw, gw, gw, os::SRCCOPY);
    // The glyph bitmap is selected out before the memory DC is deleted, so the bitmap is not left
    // selected into a deleted DC.
    os::SelectObject(mem, old);
    os::DeleteDC(mem);
}

void TFormThemeData_WinXP::DrawCloseButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) {
    DrawButton(FCloseButton, FCloseGlyph, rect, dc, active, state);
}
void TFormThemeData_WinXP::DrawHelpButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) {
    DrawButton(FCaptionButton, FHelpGlyph, rect, dc, active, state);
}
void TFormThemeData_WinXP::DrawMaximizeButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) {
    DrawButton(FCaptionButton, FMaxGlyph, rect, dc, active, state);
}
void TFormThemeData_WinXP::DrawMinimizeButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) {
    DrawButton(FCaptionButton, FMinGlyph, rect, dc, active, state);
}
void TFormThemeData_WinXP::DrawRestoreButton(const vcl::TRect& rect, os::HDC dc, bool active, int state) {
    DrawButton(FCaptionButton, FRestoreGlyph, rect, dc, active, state);
}

void TFormThemeData_WinXP::DrawCaptionText(const vcl::TRect& rect, os::HDC dc, const std::u16string& text,
                                           bool /*active*/) {
    // The caller's font and background mode are both restored before returning, so the DC leaves
    // in the state it came in.
    const os::HGDIOBJ old = os::SelectObject(dc, FCaptionFont->GetHandle());
    const int mode = os::SetBkMode(dc, os::TRANSPARENT);
    constexpr os::UINT format = os::DT_SINGLELINE | os::DT_NOPREFIX | os::DT_END_ELLIPSIS;
    // The shadow copy is drawn first, one pixel right and down, and the white face goes over it at
    // the true position. The active flag does not change the colours.
    os::RECT shadow{rect.left + 1, rect.top + 1, rect.right + 1, rect.bottom + 1};
    os::SetTextColor(dc, kCaptionShadow);
    os::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &shadow, format);
    os::RECT face{rect.left, rect.top, rect.right, rect.bottom};
    os::SetTextColor(dc, 0xFFFFFF);
    os::DrawTextW(dc, text.data(), static_cast<int>(text.size()), &face, format);
    os::SetBkMode(dc, mode);
    os::SelectObject(dc, old);
}

// A null or empty icon draws nothing.
void TFormThemeData_WinXP::DrawIcon(const vcl::TRect& rect, os::HDC dc, vcl::TIcon* icon, bool /*active*/) {
    if (!icon || icon->GetEmpty())
        return;
    vcl::TCanvas canvas;
    canvas.SetHandle(dc);
    icon->Draw(&canvas, rect);
    // The handle is cleared before the temporary canvas goes out of scope, so the canvas no longer
    // refers to the caller's DC.
    canvas.SetHandle(nullptr);
}

os::HRGN TFormThemeData_WinXP::CreateFrameRegion(int width, int height) {
    const os::HRGN region = os::CreateRectRgn(0, 0, width, height);
    // These are the pixels cut from each end of the top five rows: row 0 loses 5 on each side, row
    // 1 loses 3, row 2 loses 2, and rows 3 and 4 lose 1, which rounds the two top corners.
    static constexpr int kCut[] = {5, 3, 2, 1, 1};
    for (int row = 0; row < 5; ++row) {
        const os::HRGN left = os::CreateRectRgn(0, row, kCut[row], row + 1);
        const os::HRGN right = os::CreateRectRgn(width - kCut[row], row, width, row + 1);
        // Each one-pixel strip is subtracted from the region in place, then deleted, because
        // CombineRgn copies the result into the destination region.
        os::CombineRgn(region, region, left, os::RGN_DIFF);
        os::CombineRgn(region, region, right, os::RGN_DIFF);
        os::DeleteObject(left);
        os::DeleteObject(right);
    }
    // The region is created here and not deleted, so the caller owns it.
    return region;
}

} // namespace gorvik
