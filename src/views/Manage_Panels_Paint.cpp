// What a port row draws behind its device panels: the framed boxes of its channels, the JTAG chain
// lines with their TDI and TDO ends, the glow that joins the current hard device to its soft
// devices, the connector from the current hard device to its flow strip, and the warning about a
// soft chain that does not match the project. Painting reads the model on every paint and keeps
// nothing; a row detached from the model draws its boxes only.
#include "views/Manage_Panels.h"

#include "views/Form_NexusWorkbench_Images.h"
#include "views/Form_NexusWorkbench_Site.h"
#include "views/Manage_FlowControls.h"

#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"
#include "RTL/COMPONENTS/XP/XPButton.h"
#include "RTL/COMPONENTS/XP/XPLabels.h"
#include "RTL/RT_WindowHelpers.h"

#include "rtl/SysUtils.h"
#include "vcl/Graphics.h"

#include <cmath>
#include <vector>

namespace gorvik {

namespace {

// The glow's rim is this far out from the hard device's button, and its corners this round.
constexpr int kGlowMargin = 13;
constexpr int kGlowRadius = 33;
// Number of nested outlines each glow is drawn from, each one pixel inside the last and blended
// from the button face toward the glow colour; the final pass is exactly the glow colour.
constexpr int kGlowPasses = 3;
// Passed to TransparentBlit as the key colour, so pixels of this colour in the corner and arrow
// pictures let the row show through.
constexpr vcl::TColor kConnectorTransparent = 0xFF00FF;

vcl::TColor GlowColor() { return LightenColor(vcl::clBtnFace, 15); }

// A child's bounds are relative to its panel; adding the panel's left and top gives the position
// on this row's canvas, where all the glow shapes are drawn.
vcl::TRect BoundsInRow(const vcl::TControl* panel, const vcl::TControl* child) {
    return vcl::OffsetRectBy(child->GetBoundsRect(), panel->GetLeft(), panel->GetTop());
}

// Pen and brush share one colour, so each filled glow shape has no border of another shade.
void SetPenAndBrush(vcl::TCanvas* canvas, vcl::TColor color, int penWidth) {
    canvas->GetPen()->SetStyle(vcl::TPenStyle::psSolid);
    canvas->GetPen()->SetWidth(penWidth);
    canvas->GetPen()->SetColor(color);
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(color);
}

vcl::TPoint RoundedPoint(double x, double y) {
    return vcl::Point(static_cast<int>(rtl::Round(x)), static_cast<int>(rtl::Round(y)));
}

} // namespace

// Pass step moves the colour (step + 1) / steps of the way toward to, and the last step returns to
// exactly; steps <= 0 also returns to, so mix never divides by zero. Example with channel 240
// toward 255 in 3 steps: step 0 gives (255 + 480) / 3 = 245, step 1 gives 250, step 2 gives 255.
vcl::TColor BlendColor(vcl::TColor from, vcl::TColor to, int32_t step, int32_t steps) {
    if (step == steps - 1 || steps <= 0)
        return to;
    // Converted to RGB first, so system colours such as clBtnFace blend by their actual channel
    // values.
    const os::COLORREF a = vcl::ColorToRGB(from);
    const os::COLORREF b = vcl::ColorToRGB(to);
    auto mix = [&](int first, int second) { return (second * (step + 1) + first * (steps - step - 1)) / steps; };
    return static_cast<vcl::TColor>(os::RGB(static_cast<os::BYTE>(mix(os::GetRValue(a), os::GetRValue(b))),
                                            static_cast<os::BYTE>(mix(os::GetGValue(a), os::GetGValue(b))),
                                            static_cast<os::BYTE>(mix(os::GetBValue(a), os::GetBValue(b)))));
}

vcl::TRect GetSoftPanelOutlineRect(const TDeviceLinkPanel_Soft& panel) {
    // In the panel's own coordinates first: half of its left edge there, not of the row's.
    vcl::TRect outline = panel.GetDeviceButton()->GetBoundsRect();
    outline = vcl::UnionRects(outline, panel.GetCompileButton()->GetBoundsRect());
    outline = vcl::UnionRects(outline, panel.GetDownloadButton()->GetBoundsRect());
    // Example: if the buttons span 20..120 in the panel, widen is 10 and the outline becomes
    // 10..130 before it is moved into row coordinates.
    const int widen = outline.left / 2;
    outline.left -= widen;
    outline.right += widen;
    return vcl::OffsetRectBy(outline, panel.GetLeft(), panel.GetTop());
}

void TNexusPortPanel::PanelPaint(vcl::TObject* /*sender*/) {
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    const int width = GetClientWidth();
    const vcl::TRect boardBox = vcl::Bounds(0, 1, width, kRowHeight[pcBoard] + 17);
    const vcl::TRect deviceBox = vcl::Bounds(0, kRowTop[pcHard], width, kRowHeight[pcHard] + kRowHeight[pcSoft]);

    os::HRGN savedOuter = nullptr;
    os::HRGN savedInner = nullptr;
    // The background is painted between saving and restoring the two boxes' clip regions; the
    // restores run in the reverse order of the saves.
    SaveClipRegion(dc, boardBox, savedOuter, true);
    SaveClipRegion(dc, deviceBox, savedInner, true);
    PaintBackground(dc);
    RestoreClipRegion(dc, savedInner);
    RestoreClipRegion(dc, savedOuter);

    canvas->GetPen()->SetStyle(vcl::TPenStyle::psSolid);
    canvas->GetPen()->SetWidth(1);
    canvas->GetPen()->SetColor(vcl::clBtnShadow);
    canvas->GetBrush()->SetStyle(vcl::TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(vcl::clBtnFace);
    // Both boxes are filled with the face colour, so the background painted above shows only
    // around them.
    canvas->Rectangle(boardBox);
    canvas->Rectangle(deviceBox);

    // Detached from the model (the host closed): the boxes are all there is to draw.
    if (!FPort)
        return;

    // A row being rebuilt shows no half-built selection.
    const rtl::ComPtr<INexusPort> current = FSite.GetCurrentPort();
    // The glow and connector are painted before the chain lines and TDI/TDO icons, so these lie on
    // top of the glow.
    if (!FRebuilding && current && rtl::SameObject(current.get(), FPort.get())) {
        PaintSelection();
        PaintFlowConnector();
    }

    const bool live = IsLiveWithHardware();
    vcl::TBitmap* tdi = FSite.GetImage(ViewImageName(TViewImage::TDI)).GetBitmap();
    vcl::TBitmap* tdo = FSite.GetImage(ViewImageName(TViewImage::TDO)).GetBitmap();
    canvas->GetPen()->SetStyle(vcl::TPenStyle::psSolid);
    canvas->GetPen()->SetWidth(2);
    // Without live hardware the lines are a darkened face colour and no TDI/TDO icons are drawn.
    canvas->GetPen()->SetColor(live ? vcl::clBlack : DarkenColor(vcl::clBtnFace, 20));
    // The line runs between the centres of the icons placed 8 pixels in from each edge; with
    // 16-pixel icons on a 400-wide row it spans 16..384.
    const int x1 = tdi->GetWidth() / 2 + 8;
    const int x2 = width - tdo->GetWidth() / 2 - 8;
    for (int32_t channel = 0; channel < kChannelCount; ++channel) {
        // A channel without panels gets no chain line.
        if (GetRowPanelCount(channel) == 0)
            continue;
        const auto c = static_cast<size_t>(channel);
        const int y = kRowTop[c] + kRowCentre[c];
        canvas->MoveTo(x1, y);
        canvas->LineTo(x2, y);
        if (live) {
            canvas->Draw(8, y - tdi->GetHeight() / 2, tdi);
            canvas->Draw(width - tdo->GetWidth() - 8, y - tdo->GetHeight() / 2, tdo);
        }
    }

    const auto internal = FPort.As<INexusPort_Internal>();
    // Drawn only when the port exposes its internal interface; CheckResult raises if the count
    // cannot be read. With two or more hard devices the text ends in "projects".
    if (internal && !internal->SoftChainMatchesProject()) {
        int32_t hardCount = 0;
        rtl::CheckResult(FPort->GetHardDeviceCount(hardCount));
        std::u16string text = u"Soft chain does not match selected project";
        if (hardCount > 1)
            text += u"s";
        // The warning sits 4 pixels below the soft placeholder, in a band of the placeholder's
        // height.
        const int top = FSoftPlaceholder->GetTop() + FSoftPlaceholder->GetHeight() + 4;
        DrawXPText(canvas, vcl::Bounds(0, top, width, FSoftPlaceholder->GetHeight()), text, GetFont(),
                   GetWarningTextColor(), xtaCenter, xtlCenter, xtfNoPrefix | xtfSmooth, xteEnd);
    }
}

void TNexusPortPanel::PaintSelection() {
    // With at most one hard device on the site no glow is drawn.
    if (FSite.GetHardDeviceCount() <= 1)
        return;
    const rtl::ComPtr<IDeviceLink> hard = FSite.GetCurrentHardDevice();
    TDeviceLinkPanel* hardPanel = FindDevicePanel(pcHard, hard.get());
    if (!hardPanel)
        return;
    TDeviceLinkPanel* first = nullptr;
    TDeviceLinkPanel* last = nullptr;
    // Keeps the first and last soft panels, in row order, owned by the current hard device; both
    // stay null when it owns none, which makes the glow an ellipse.
    for (TDeviceLinkPanel* panel : FRows[pcSoft]) {
        const auto soft = rtl::ComPtr<IDeviceLink>(panel->GetDeviceLink()).As<IDeviceLink_Soft>();
        if (!soft)
            continue;
        const rtl::ComPtr<IDeviceLink_Hard> owner = soft->GetHardDeviceLink();
        if (!owner || !rtl::SameObject(owner.get(), hard.get()))
            continue;
        if (!first)
            first = panel;
        last = panel;
    }
    DrawSelectionGlow(hardPanel, first, last);
}

void TNexusPortPanel::DrawSelectionGlow(TDeviceLinkPanel* hardPanel, TDeviceLinkPanel* firstSoft,
                                        TDeviceLinkPanel* lastSoft) {
    vcl::TCanvas* canvas = GetCanvas();
    const vcl::TColor glow = GlowColor();
    vcl::TRect r = vcl::InflateRectBy(BoundsInRow(hardPanel, hardPanel->GetDeviceButton()), kGlowMargin, kGlowMargin);
    auto* first = dynamic_cast<TDeviceLinkPanel_Soft*>(firstSoft);
    auto* last = dynamic_cast<TDeviceLinkPanel_Soft*>(lastSoft);
    // Without soft panels: an ellipse 23 pixels out from the button on each side, each smaller
    // pass filled over the last, so the rim keeps the paler colours and the centre gets the glow
    // colour.
    if (!first || !last) {
        r = vcl::InflateRectBy(r, 10, 10);
        for (int i = 0; i < kGlowPasses; ++i) {
            SetPenAndBrush(canvas, BlendColor(vcl::clBtnFace, glow, i, kGlowPasses), 1);
            canvas->Ellipse(r.left, r.top, r.right, r.bottom);
            r = vcl::InflateRectBy(r, -1, -1);
        }
        return;
    }

    // Example: soft outline top 100, bottom 150 becomes 90..160, then 80..150 after the shift,
    // then 67..163 after the margin; the sides first move in by 10, then out by 13.
    vcl::TRect s = vcl::UnionRects(GetSoftPanelOutlineRect(*first), GetSoftPanelOutlineRect(*last));
    s.left += 10;
    s.right -= 10;
    s.top -= 10;
    s.bottom += 10;
    s = vcl::OffsetRectBy(s, 0, -10);
    s = vcl::InflateRectBy(s, kGlowMargin, kGlowMargin);

    // Shrinking the rectangles and the radius together keeps the corner centres where they are.
    int radius = kGlowRadius;
    const double sLeftX = s.left + radius, sRightX = s.right - radius, sTopY = s.top + radius;
    const double rLeftX = r.left + radius, rRightX = r.right - radius;
    // The hard box joins from its bottom-left corner when it reaches further left than the soft
    // box, else from its top-left; the right side chooses the same way.
    const double rLeftY = r.left < s.left ? r.bottom - radius : r.top + radius;
    const double rRightY = s.right < r.right ? r.bottom - radius : r.top + radius;
    // The direction from the hard box's corner centre to the soft box's top corner centre on each
    // side.
    const double leftAngle = std::atan2(sTopY - rLeftY, sLeftX - rLeftX);
    const double rightAngle = std::atan2(sTopY - rRightY, sRightX - rRightX);

    for (int i = 0; i < kGlowPasses; ++i) {
        SetPenAndBrush(canvas, BlendColor(vcl::clBtnFace, glow, i, kGlowPasses), 1);
        // Outer side: to the left of the left line, to the right of the right line.
        const double lx = -std::sin(leftAngle) * radius, ly = std::cos(leftAngle) * radius;
        const double rx = std::sin(rightAngle) * radius, ry = -std::cos(rightAngle) * radius;
        canvas->Polygon({RoundedPoint(rLeftX + lx, rLeftY + ly), RoundedPoint(sLeftX + lx, sTopY + ly),
                         RoundedPoint(sRightX + rx, sTopY + ry), RoundedPoint(rRightX + rx, rRightY + ry)});
        // An ellipse size of twice the radius gives corners of exactly that radius.
        canvas->RoundRect(r.left, r.top, r.right, r.bottom, 2 * radius, 2 * radius);
        canvas->RoundRect(s.left, s.top, s.right, s.bottom, 2 * radius, 2 * radius);
        r = vcl::InflateRectBy(r, -1, -1);
        s = vcl::InflateRectBy(s, -1, -1);
        --radius;
    }
}

void TNexusPortPanel::PaintFlowConnector() {
    const rtl::ComPtr<IDeviceLink> hard = FSite.GetCurrentHardDevice();
    if (!hard)
        return;
    rtl::ComPtr<IProcessFlow> flow;
    rtl::CheckResult(hard->GetProcessFlow(flow.put()));
    rtl::ComPtr<IProject> project;
    rtl::CheckResult(hard->GetProject(project.put()));
    const auto hardLink = hard.As<IDeviceLink_Hard>();
    // No connector without a process flow, a project, a hard link or the vendor tool; CheckResult
    // raises when either getter fails.
    if (!flow || !project || !hardLink || !hardLink->CanUseVendorTool())
        return;
    auto* panel = dynamic_cast<TDeviceLinkPanel_Hard*>(FindDevicePanel(pcHard, hard.get()));
    if (!panel || !panel->GetFlowStrip())
        return;
    const vcl::TControl* button = panel->GetDeviceButton();
    const THardLinkFlowsControl& strip = *panel->GetFlowStrip();
    // The device point is the device button's top-right corner; the strip point is the strip's
    // right edge, 12 pixels below its top, both in row coordinates.
    const vcl::TPoint device = vcl::Point(panel->GetLeft() + button->GetLeft() + button->GetWidth(),
                                          panel->GetTop() + button->GetTop());
    const vcl::TPoint stripEnd = vcl::Point(panel->GetLeft() + strip.GetLeft() + strip.GetWidth(),
                                            panel->GetTop() + strip.GetTop() + 12);
    DrawFlowConnector(device, stripEnd);
}

// Example: strip point (300, 40), 10x10 corners, device point (200, 120), 8x8 arrow. The top
// corner goes at (300, 35), so x1 = 310 and y1 = 45; the arrow at (200, 112), so x2 = 208 and y2 =
// 112; x1 becomes 300 for the bottom corner at (300, 112); the vertical line runs from y 45 down
// 67 pixels, and the horizontal one from x 208 across 92.
void TNexusPortPanel::DrawFlowConnector(vcl::TPoint devicePoint, vcl::TPoint stripPoint) {
    const os::HDC dc = GetCanvas()->GetHandle();
    auto picture = [this](const char* name) { return FSite.GetImage(name).GetBitmap(); };
    auto blit = [dc](vcl::TBitmap* image, int x, int y) {
        TransparentBlit(dc, x, y, image->GetWidth(), image->GetHeight(), image->GetCanvas()->GetHandle(), 0, 0,
                        kConnectorTransparent);
    };
    auto stretch = [dc](vcl::TBitmap* image, int x, int y, int width, int height) {
        os::StretchBlt(dc, x, y, width, height, image->GetCanvas()->GetHandle(), 0, 0, image->GetWidth(),
                       image->GetHeight(), os::SRCCOPY);
    };
    vcl::TBitmap* cornerTop = picture(ViewImageName(TViewImage::CornerRT));
    vcl::TBitmap* arrow = picture(ViewImageName(TViewImage::Arrow));
    vcl::TBitmap* cornerBottom = picture(ViewImageName(TViewImage::CornerRB));
    vcl::TBitmap* lineVert = picture(ViewImageName(TViewImage::LineVert));
    vcl::TBitmap* lineHorz = picture(ViewImageName(TViewImage::LineHorz));

    const int cornerTopY = stripPoint.y - cornerTop->GetHeight() / 2;
    blit(cornerTop, stripPoint.x, cornerTopY);
    int x1 = stripPoint.x + cornerTop->GetWidth();
    const int y1 = cornerTopY + cornerTop->GetHeight();
    blit(arrow, devicePoint.x, devicePoint.y - arrow->GetHeight());
    const int x2 = devicePoint.x + arrow->GetWidth();
    const int y2 = devicePoint.y - arrow->GetHeight();
    // Moving x1 left by the bottom corner's width lines up the right edges of both corners.
    x1 -= cornerBottom->GetWidth();
    blit(cornerBottom, x1, y2);
    // The line pictures are stretched with SRCCOPY, so unlike the corners and arrow they are
    // copied without the transparent key.
    stretch(lineVert, x1, y1, lineVert->GetWidth(), y2 - y1);
    stretch(lineHorz, x2, y2, x1 - x2, lineHorz->GetHeight());
}

} // namespace gorvik
