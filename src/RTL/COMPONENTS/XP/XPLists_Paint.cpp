// The list box's painting: background, rows with their check boxes in each theme mode, owner-drawn
// rows, and repainting only the rows that change.
#include "RTL/COMPONENTS/XP/XPLists.h"

#include "RTL/COMPONENTS/XP/AlphaImage.h"
#include "RTL/COMPONENTS/XP/XPBitmapUtils.h"

#include "os/Painting.h"
#include "os/gdi/Gdi.h"
#include "os/themes/Themes.h"
#include "rtl/SysUtils.h"

#include <algorithm>

namespace gorvik {

TAlphaImage& TCustomXPListBox::CheckBoxImage() {
    // The image is loaded on first use and reused afterwards.
    if (!FCheckBoxImage)
        FCheckBoxImage = std::make_unique<TAlphaImage>("XPCHECKBOX");
    return *FCheckBoxImage;
}

// Invalidates up to two rows without erasing; indexes outside the list are skipped, so -1 is
// harmless. A single-column row spans the list width, a multi-column one only its cell.
void TCustomXPListBox::RepaintRows(int index1, int index2) {
    if (!HandleAllocated())
        return;
    for (int index : {index1, index2}) {
        if (index < 0 || index >= FItems->GetCount())
            continue;
        const vcl::TPoint p = ItemPosition(index);
        const os::RECT r = vcl::Rect(0, p.y, FListWidth, p.y + FRowHeight);
        const os::RECT column = vcl::Rect(p.x, p.y, p.x + ItemWidth(), p.y + FRowHeight);
        os::InvalidateRect(GetHandle(), FColumns > 0 ? &column : &r, false);
    }
}

void TCustomXPListBox::RepaintFrom(int index) {
    if (!HandleAllocated())
        return;
    // Multi-column lists, or a change at or above the top row, repaint everything; otherwise from
    // the row down: top 10, height 16, index 13 starts at y 48.
    if (FColumns > 0 || index <= FTopIndex) {
        Invalidate();
        return;
    }
    const int y = (index - FTopIndex) * FRowHeight;
    const os::RECT r = vcl::Rect(0, y, FListWidth, FListHeight);
    os::InvalidateRect(GetHandle(), &r, false);
}

// Only the check column of one row, for hot and pressed changes.
void TCustomXPListBox::RepaintCheckBox(int index) {
    if (!HandleAllocated() || !FUseCheckBoxes || index < 0 || index >= FItems->GetCount())
        return;
    const vcl::TPoint p = ItemPosition(index);
    const os::RECT r = vcl::Rect(p.x, p.y, p.x + GetCheckAreaWidth(), p.y + FRowHeight);
    os::InvalidateRect(GetHandle(), &r, false);
}

// Fills only the area no row covers, since DrawItem paints each row itself.
void TCustomXPListBox::PaintBackground() {
    vcl::TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetColor(GetEnabled() ? XPColorWindow() : XPColorLight());
    const int count = FItems->GetCount();
    const int n = std::max(0, std::min(FVisibleCount, count - FTopIndex));
    if (FColumns > 0) {
        const int rows = std::max(1, FRowsPerColumn);
        const int width = ItemWidth();
        if (n == 0) {
            canvas->FillRect(vcl::Rect(0, 0, FListWidth, FListHeight));
        } else {
            // Three fills in columns mode: below the last item in its column, every column to its
            // right, and below a full column. With 5 rows per column and 12 items, the third
            // column is filled from 2 rows down.
            const int last = (n - 1) / rows;
            canvas->FillRect(vcl::Rect(last * width, ((n - 1) % rows + 1) * FRowHeight, (last + 1) * width, FListHeight));
            canvas->FillRect(vcl::Rect((last + 1) * width, 0, FListWidth, FListHeight));
            canvas->FillRect(vcl::Rect(0, rows * FRowHeight, FListWidth, FListHeight));
        }
    } else if (count - FTopIndex <= FVisibleCount) {
        canvas->FillRect(vcl::Rect(0, n * FRowHeight, FListWidth, FListHeight));
    }
    // An empty selection at the top still shows focus on the first row.
    if (Focused() && FItemIndex < 0 && FTopIndex == 0)
        canvas->DrawFocusRect(vcl::Rect(0, 0, FListWidth, FRowHeight));
}

void TCustomXPListBox::Paint() {
    PaintBackground();
    vcl::TCanvas* canvas = GetCanvas();
    const os::HDC dc = canvas->GetHandle();
    const vcl::TRect list = vcl::Rect(0, 0, FListWidth, FListHeight);
    // The clip keeps rows inside the list rectangle; RestoreDC removes it again.
    const int saved = os::SaveDC(dc);
    os::IntersectClipRect(dc, list.left, list.top, list.right, list.bottom);
    const int count = FItems->GetCount();
    // One row more than a page shows the partly visible row, but never an item past the end.
    const int last = std::min(FTopIndex + std::min(FVisibleCount, count - FTopIndex), count - 1);
    // Owner drawing applies only to a single column and never in the designer.
    const bool ownerDraw = FStyle == TXPListBoxStyle::lbOwnerDrawFixed && FColumns == 0 &&
                           !GetComponentState().Contains(vcl::csDesigning);
    for (int i = FTopIndex; i <= last; ++i) {
        if (ownerDraw)
            DrawOwnerItem(i);
        else
            DrawItem(i);
    }
    os::RestoreDC(dc, saved);
}

void TCustomXPListBox::DrawItem(int index) {
    if (FUseCheckBoxes)
        DrawCheckBox(index);
    vcl::TCanvas* canvas = GetCanvas();
    const bool selected = FItems->GetSelected(index);
    vcl::TColor back;
    vcl::TColor text;
    if (GetEnabled()) {
        back = selected ? XPColorHighlight() : XPColorWindow();
        text = selected ? XPColorHighlightText() : GetFont()->GetColor();
    } else {
        back = selected ? XPColorShadow() : XPColorLight();
        text = selected ? XPColorLight() : XPColorShadow();
    }
    const vcl::TRect r = ItemRect(index);
    canvas->GetBrush()->SetColor(back);
    canvas->FillRect(r);
    vcl::TRect textRect = r;
    textRect.left += 2;
    // A multi-column item is inset on the right as well, keeping its text off the next column.
    if (FColumns > 0)
        textRect.right -= 2;
    canvas->SetFont(GetFont());
    DrawXPTextDC(canvas->GetHandle(), textRect, rtl::Utf8ToUtf16(FItems->Get(index)), canvas->GetFont(), text, xtaLeft,
                 xtlCenter, xtfNoPrefix, xteNone);
    if (Focused() && index == FItemIndex) {
        vcl::TRect focus = r;
        focus.right = std::min(focus.right, FListWidth);
        canvas->GetBrush()->SetColor(back);
        canvas->DrawFocusRect(focus);
    }
}

void TCustomXPListBox::DrawCheckBox(int index) {
    vcl::TCanvas* canvas = GetCanvas();
    const vcl::TPoint p = ItemPosition(index);
    canvas->GetBrush()->SetColor(GetEnabled() ? XPColorWindow() : XPColorLight());
    // The check column is cleared first, and an index past the end only clears it.
    canvas->FillRect(vcl::Rect(p.x, p.y, p.x + GetCheckAreaWidth(), p.y + FRowHeight));
    if (index >= FItems->GetCount())
        return;
    const TCheckBoxState state = FItems->GetState(index);
    // The cell is b (0 normal, 1 hot, 2 pressed, 3 disabled) plus 0, 4 or 8 for unchecked, checked
    // or grayed; hot and checked gives 5.
    const int stateCells = state == TCheckBoxState::cbChecked ? 4 : state == TCheckBoxState::cbGrayed ? 8 : 0;
    const int b = !GetEnabled() ? 3 : index == FPressedCheckIndex ? 2 : index == FHotIndex ? 1 : 0;
    const os::HDC dc = canvas->GetHandle();
    switch (GetXPThemeMode()) {
    case xtmClassic: {
        const vcl::TSize size = ClassicCheckSize();
        const int top = p.y + (FRowHeight - size.cy) / 2;
        os::RECT r = vcl::Rect(p.x + 1, top, p.x + 1 + size.cx, top + size.cy);
        os::UINT flags = os::DFCS_BUTTONCHECK | os::DFCS_ADJUSTRECT;
        if (index == FHotIndex)
            flags |= os::DFCS_HOT;
        if (index == FPressedCheckIndex)
            flags |= os::DFCS_PUSHED;
        if (state != TCheckBoxState::cbUnchecked)
            flags |= os::DFCS_CHECKED;
        // Classic drawing has no grayed look, so a grayed item shows as a checked, inactive box.
        if (!GetEnabled() || state == TCheckBoxState::cbGrayed)
            flags |= os::DFCS_INACTIVE;
        os::DrawFrameControl(dc, &r, os::DFC_BUTTON, flags);
        break;
    }
    case xtmXPLook: {
        const int cell = b + stateCells;
        const int top = p.y + (FRowHeight - 13) / 2;
        const int saved = os::SaveDC(dc);
        // Cells are 13-pixel squares stacked vertically, so cell 5 starts at y 65.
        DrawSlicedImage(vcl::Rect(p.x, top, p.x + 13, top + 13), vcl::Rect(0, 0, 13, 13),
                        vcl::Rect(0, 13 * cell, 13, 13 * cell + 13), dc, CheckBoxImage().GetHandle(), true);
        os::RestoreDC(dc, saved);
        break;
    }
    default: {
        // Themed states count from 1, so hot and checked gives 6.
        const int themed = b + stateCells + 1;
        vcl::TSize size;
        GetCheckSize(GetClientRect(), themed, size);
        const int top = p.y + (FRowHeight - size.cy) / 2;
        const os::RECT r = vcl::Rect(p.x + 1, top, p.x + 1 + size.cx, top + size.cy);
        const os::HTHEME theme = os::OpenThemeData(GetHandle(), u"BUTTON");
        os::DrawThemeBackground(theme, dc, os::BP_CHECKBOX, themed, &r, nullptr);
        os::CloseThemeData(theme);
        break;
    }
    }
}

// Drawing is left entirely to OnDrawItem over the full cell, with no check box; odFocused marks
// the current item even when the control lacks focus.
void TCustomXPListBox::DrawOwnerItem(int index) {
    const vcl::TPoint p = ItemPosition(index);
    const vcl::TRect r = vcl::Rect(p.x, p.y, p.x + ItemWidth(), p.y + FRowHeight);
    TOwnerDrawState state;
    if (FItems->GetSelected(index))
        state.Include(odSelected);
    if (!GetEnabled())
        state.Include(odDisabled);
    if (FItems->GetChecked(index))
        state.Include(odChecked);
    if (index == FItemIndex)
        state.Include(odFocused);
    if (index == FHotIndex)
        state.Include(odHotLight);
    if (OnDrawItem)
        OnDrawItem(this, index, r, state);
}

} // namespace gorvik
