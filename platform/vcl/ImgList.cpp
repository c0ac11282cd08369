// Image lists.
#include "vcl/ImgList.h"

#include <algorithm>
#include <cstring>

namespace vcl {

namespace {

// Sets the pixel format before the size, so the bitmap is allocated once in its final format.
// Cells use pf32bit for the image and pf1bit for the mask.
std::unique_ptr<TBitmap> NewCellBitmap(int width, int height, TPixelFormat format) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(width, height);
    return bitmap;
}

// Reads one bit of a 1-bit-per-pixel row, most significant bit first. For example, x = 10 reads
// byte 1 (10 >> 3) at shift 5 (7 - 2), which is the 0x20 bit.
bool MaskBit(TBitmap* mask, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(mask->ScanLine(y));
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Sets or clears the same bit that MaskBit reads: byte x >> 3, bit 0x80 >> (x & 7). The other
// seven pixels sharing that byte are left unchanged.
void SetMaskBit(TBitmap* mask, int x, int y, bool on) {
    auto* row = static_cast<uint8_t*>(mask->ScanLine(y));
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    row[x >> 3] = on ? static_cast<uint8_t>(row[x >> 3] | bit) : static_cast<uint8_t>(row[x >> 3] & ~bit);
}

// Copies the bitmap with Assign. The const_cast is there only because Assign takes a non-const
// pointer.
std::unique_ptr<TBitmap> CopyBitmap(const TBitmap* source) {
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(const_cast<TBitmap*>(source));
    return copy;
}

} // namespace

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(TComponent* owner, int width, int height)
    : TComponent(owner), FWidth(width), FHeight(height) {}

TCustomImageList::~TCustomImageList() = default;

// Any source that is not an image list goes to TComponent::Assign. Otherwise every setting and
// every cell is deep-copied, a missing mask stays missing, and OnChange fires once at the end
// instead of once per field.
void TCustomImageList::Assign(TPersistent* source) {
    auto* list = dynamic_cast<TCustomImageList*>(source);
    if (!list) {
        TComponent::Assign(source);
        return;
    }
    FWidth = list->FWidth;
    FHeight = list->FHeight;
    FBkColor = list->FBkColor;
    FBlendColor = list->FBlendColor;
    FDrawingStyle = list->FDrawingStyle;
    FImageType = list->FImageType;
    FMasked = list->FMasked;
    FImages.clear();
    for (const TCell& cell : list->FImages)
        FImages.push_back({CopyBitmap(cell.Image.get()), cell.Mask ? CopyBitmap(cell.Mask.get()) : nullptr});
    Change();
}

// While BeginUpdate calls are outstanding, a change is only recorded in FChanged, and EndUpdate
// reports it once.
void TCustomImageList::Change() {
    if (FUpdateCount > 0) {
        FChanged = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

// Only the call that brings the count back to zero, and only after some change, calls Change
// again, which now reaches OnChange. Example: BeginUpdate, BeginUpdate, Add, EndUpdate leaves the
// count at 1 with no event; the second EndUpdate fires it once. A call with the count already at
// zero does nothing.
void TCustomImageList::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FChanged) {
        FChanged = false;
        Change();
    }
}

// A non-positive or unchanged width is ignored. A new width drops every cell, because each cell
// bitmap was cut to the old size.
void TCustomImageList::SetWidth(int width) {
    if (width == FWidth || width <= 0)
        return;
    FWidth = width;
    FImages.clear();
    Change();
}

void TCustomImageList::SetHeight(int height) {
    if (height == FHeight || height <= 0)
        return;
    FHeight = height;
    FImages.clear();
    Change();
}

void TCustomImageList::SetBkColor(TColor color) {
    if (color == FBkColor)
        return;
    FBkColor = color;
    Change();
}

void TCustomImageList::SetBlendColor(TColor color) {
    if (color == FBlendColor)
        return;
    FBlendColor = color;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle style) {
    if (style == FDrawingStyle)
        return;
    FDrawingStyle = style;
    Change();
}

void TCustomImageList::SetImageType(TImageType type) {
    if (type == FImageType)
        return;
    FImageType = type;
    Change();
}

void TCustomImageList::SetMasked(bool masked) {
    if (masked == FMasked)
        return;
    FMasked = masked;
    Change();
}

// Cuts a horizontal strip into cells FWidth wide, each taken from the top FHeight rows. For
// example, a 48-pixel strip with FWidth 16 gives three cells from x = 0, 16 and 32. An image
// narrower than one cell still gives one cell, and a null or empty image gives none.
std::vector<TCustomImageList::TCell> TCustomImageList::MakeCells(TBitmap* image, TBitmap* mask) const {
    std::vector<TCell> cells;
    if (!image || image->GetEmpty())
        return cells;
    const int count = std::max(1, image->GetWidth() / FWidth);
    for (int i = 0; i < count; ++i) {
        TCell cell;
        cell.Image = NewCellBitmap(FWidth, FHeight, TPixelFormat::pf32bit);
        os::BitBlt(cell.Image->GetCanvas()->GetHandle(), 0, 0, FWidth, FHeight, image->GetCanvas()->GetHandle(),
                   i * FWidth, 0, os::SRCCOPY);
        // The mask is cut at the same offsets as the image, so bit (x, y) of a cell's mask belongs
        // to pixel (x, y) of that cell's image.
        if (mask && !mask->GetEmpty()) {
            cell.Mask = NewCellBitmap(FWidth, FHeight, TPixelFormat::pf1bit);
            os::BitBlt(cell.Mask->GetCanvas()->GetHandle(), 0, 0, FWidth, FHeight, mask->GetCanvas()->GetHandle(),
                       i * FWidth, 0, os::SRCCOPY);
            // Transparent pixels are black in the image, so that the image can be OR-ed in.
            for (int y = 0; y < FHeight; ++y) {
                // The cell image is pf32bit, so each pixel is one uint32_t. Zeroing it makes the
                // pixel black, which lets DoDraw OR the image over the AND-ed mask.
                auto* row = static_cast<uint32_t*>(cell.Image->ScanLine(y));
                for (int x = 0; x < FWidth; ++x)
                    if (MaskBit(cell.Mask.get(), x, y))
                        row[x] = 0;
            }
        }
        cells.push_back(std::move(cell));
    }
    return cells;
}

// The cells are built before the list is touched, so an image that yields no cells leaves the list
// unchanged and returns -1.
int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    std::vector<TCell> cells = MakeCells(image, mask);
    if (cells.empty())
        return -1;
    // The new cells go at the end, so the index of the first one is the count before appending.
    const int first = GetCount();
    for (TCell& cell : cells)
        FImages.push_back(std::move(cell));
    Change();
    return first;
}

// The mask is built from a colour key instead of a mask bitmap. Each cell gets its own pf1bit
// mask, with 1 where the pixel matched the key, and that pixel is blackened.
int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    std::vector<TCell> cells = MakeCells(image, nullptr);
    if (cells.empty())
        return -1;
    const os::COLORREF key = ColorToRGB(maskColor);
    // A COLORREF holds red in its low byte, while a 32-bit pixel read as uint32_t holds blue
    // there, so red and blue are swapped. Example: pure red 0x0000FF becomes keyPixel 0xFF0000.
    const uint32_t keyPixel = ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
    for (TCell& cell : cells) {
        cell.Mask = NewCellBitmap(FWidth, FHeight, TPixelFormat::pf1bit);
        for (int y = 0; y < FHeight; ++y) {
            auto* row = static_cast<uint32_t*>(cell.Image->ScanLine(y));
            for (int x = 0; x < FWidth; ++x) {
                // The top byte (alpha) is masked off, so only the RGB value decides transparency.
                const bool transparent = (row[x] & 0xFFFFFF) == keyPixel;
                SetMaskBit(cell.Mask.get(), x, y, transparent);
                if (transparent)
                    row[x] = 0;
            }
        }
    }
    const int first = GetCount();
    for (TCell& cell : cells)
        FImages.push_back(std::move(cell));
    Change();
    return first;
}

// An icon always makes exactly one cell. Its picture is clipped to the list's size, and its alpha
// channel becomes the mask.
int TCustomImageList::AddIcon(TIcon* icon) {
    if (!icon || icon->GetEmpty())
        return -1;
    TCell cell;
    cell.Image = NewCellBitmap(FWidth, FHeight, TPixelFormat::pf32bit);
    cell.Mask = NewCellBitmap(FWidth, FHeight, TPixelFormat::pf1bit);
    TBitmap* picture = icon->GetBitmap();
    // If the picture is smaller than the cell, the uncovered pixels read as 0. Their alpha is then
    // 0, so they come out transparent.
    const int w = std::min(FWidth, picture->GetWidth());
    const int h = std::min(FHeight, picture->GetHeight());
    for (int y = 0; y < FHeight; ++y) {
        auto* row = static_cast<uint32_t*>(cell.Image->ScanLine(y));
        for (int x = 0; x < FWidth; ++x) {
            const uint32_t pixel = (x < w && y < h) ? static_cast<const uint32_t*>(picture->ScanLine(y))[x] : 0;
            // Alpha below 128 counts as transparent. For example, 0x7F is transparent and 0x80 is
            // opaque. Opaque pixels keep only their RGB, with alpha cleared.
            const bool transparent = (pixel >> 24) < 128;
            SetMaskBit(cell.Mask.get(), x, y, transparent);
            row[x] = transparent ? 0 : (pixel & 0xFFFFFF);
        }
    }
    FImages.push_back(std::move(cell));
    Change();
    return GetCount() - 1;
}

// index may equal the count, which appends. All cells of the strip are inserted in order starting
// at index. A null or empty image inserts nothing but still calls Change.
void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask) {
    if (index < 0 || index > GetCount())
        throw EInvalidOperation("Invalid image list index");
    std::vector<TCell> cells = MakeCells(image, mask);
    FImages.insert(FImages.begin() + index, std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    Change();
}

// Only the first cell of the new image is used; any further cells from a wider strip are dropped.
// An image that yields no cells leaves the entry and OnChange untouched.
void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    if (!ValidIndex(index))
        throw EInvalidOperation("Invalid image list index");
    std::vector<TCell> cells = MakeCells(image, mask);
    if (cells.empty())
        return;
    FImages[static_cast<size_t>(index)] = std::move(cells.front());
    Change();
}

void TCustomImageList::Delete(int index) {
    if (!ValidIndex(index))
        throw EInvalidOperation("Invalid image list index");
    FImages.erase(FImages.begin() + index);
    Change();
}

// Both indices must be valid in the current list. After the erase, newIndex counts positions in
// the shortened list. Example: [A, B, C] with Move(0, 2) takes A, leaves [B, C] and inserts at 2,
// giving [B, C, A].
void TCustomImageList::Move(int currentIndex, int newIndex) {
    if (!ValidIndex(currentIndex) || !ValidIndex(newIndex))
        throw EInvalidOperation("Invalid image list index");
    if (currentIndex == newIndex)
        return;
    TCell cell = std::move(FImages[static_cast<size_t>(currentIndex)]);
    FImages.erase(FImages.begin() + currentIndex);
    FImages.insert(FImages.begin() + newIndex, std::move(cell));
    Change();
}

// Clearing an already empty list does not fire OnChange.
void TCustomImageList::Clear() {
    if (FImages.empty())
        return;
    FImages.clear();
    Change();
}

// Uses the list's own drawing style and image type.
void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
    Draw(canvas, x, y, index, FDrawingStyle, FImageType, enabled);
}

// A null canvas or an index outside the list draws nothing and raises no error.
void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, TDrawingStyle style, TImageType type,
                            bool enabled) {
    if (!canvas || !ValidIndex(index))
        return;
    DoDraw(index, canvas, x, y, style, type, enabled);
}

// When FMasked is off, or the cell has no mask, the cell is drawn as fully opaque.
void TCustomImageList::DoDraw(int index, TCanvas* canvas, int x, int y, TDrawingStyle style, TImageType type,
                              bool enabled) {
    TCell& cell = FImages[static_cast<size_t>(index)];
    TBitmap* mask = FMasked ? cell.Mask.get() : nullptr;
    os::HDC dest = canvas->GetHandle();
    // When a 1-bit bitmap is blitted to a colour DC, 0 bits take the text colour and 1 bits the
    // background colour. Setting black and white here makes opaque mask pixels black and
    // transparent ones white. The previous colours are restored at the end.
    const os::COLORREF text = os::SetTextColor(dest, 0);
    const os::COLORREF back = os::SetBkColor(dest, 0xFFFFFF);
    // itMask draws the mask itself, white where transparent and black where opaque. A cell without
    // a mask is all opaque, so it is drawn solid black.
    if (type == TImageType::itMask) {
        if (mask)
            os::BitBlt(dest, x, y, FWidth, FHeight, mask->GetCanvas()->GetHandle(), 0, 0, os::SRCCOPY);
        else
            os::PatBlt(dest, x, y, FWidth, FHeight, os::BLACKNESS);
    } else if (!enabled) {
        // The shape of the image embossed: a highlight one pixel down and right, a shadow on top.
        TBitmap mono;
        mono.SetPixelFormat(TPixelFormat::pf1bit);
        mono.SetSize(FWidth, FHeight);
        os::HDC monoDC = mono.GetCanvas()->GetHandle();
        // The monochrome shape starts all white, then the mask and the image are combined into it.
        os::PatBlt(monoDC, 0, 0, FWidth, FHeight, os::WHITENESS);
        if (mask)
            os::BitBlt(monoDC, 0, 0, FWidth, FHeight, mask->GetCanvas()->GetHandle(), 0, 0, os::SRCAND);
        os::BitBlt(monoDC, 0, 0, FWidth, FHeight, cell.Image->GetCanvas()->GetHandle(), 0, 0,
                   mask ? os::SRCPAINT : os::SRCCOPY);
        constexpr os::DWORD kRopDSPDxax = 0x00E20746;
        const TColor oldBrush = canvas->GetBrush()->GetColor();
        // The highlight pass at offset 1 is drawn first and the shadow at offset 0 second, so the
        // shadow covers the highlight except along the bottom and right edges. The brush colour of
        // each pass is what the raster operation paints through the shape.
        for (const auto& [color, offset] : {std::pair{clBtnHighlight, 1}, std::pair{clBtnShadow, 0}}) {
            canvas->GetBrush()->SetColor(color);
            os::HDC target = canvas->GetHandle();
            os::SetTextColor(target, 0xFFFFFF);
            os::SetBkColor(target, 0);
            os::BitBlt(target, x + offset, y + offset, FWidth, FHeight, mono.GetCanvas()->GetHandle(), 0, 0,
                       kRopDSPDxax);
        }
        canvas->GetBrush()->SetColor(oldBrush);
        // The handle is read again after the brush changes, so the closing restore of text and
        // background colours goes to the handle the canvas now reports.
        dest = canvas->GetHandle();
    } else {
        TBitmap* image = cell.Image.get();
        std::unique_ptr<TBitmap> blended;
        if (style == TDrawingStyle::dsFocus || style == TDrawingStyle::dsSelected) {
            // Focus mixes a quarter of the blend colour in, selection half of it.
            const int part = style == TDrawingStyle::dsFocus ? 64 : 128;
            // With no blend colour set, the system highlight colour is used.
            const os::COLORREF blend = ColorToRGB(FBlendColor == clNone ? clHighlight : FBlendColor);
            blended = CopyBitmap(image);
            for (int row = 0; row < FHeight; ++row) {
                auto* pixels = static_cast<uint8_t*>(blended->ScanLine(row));
                for (int col = 0; col < FWidth; ++col) {
                    // Transparent pixels are skipped so they stay black and the later OR leaves
                    // the background showing through.
                    if (mask && MaskBit(mask, col, row))
                        continue;
                    const uint8_t target[3] = {os::GetBValue(blend), os::GetGValue(blend), os::GetRValue(blend)};
                    // Only bytes 0 to 2 (B, G, R) are blended; the fourth byte is untouched. With
                    // part 64 a channel becomes (p * 192 + t * 64) >> 8, so p = 200 and t = 0
                    // gives 150; part 128 gives 100.
                    for (int c = 0; c < 3; ++c)
                        pixels[4 * col + c] =
                            static_cast<uint8_t>((pixels[4 * col + c] * (256 - part) + target[c] * part) >> 8);
                }
            }
            image = blended.get();
        }
        if (mask) {
            // Only the normal style with a background colour fills the cell's rectangle first, so
            // transparent areas show FBkColor instead of whatever was beneath.
            if (style == TDrawingStyle::dsNormal && FBkColor != clNone) {
                os::HBRUSH brush = os::CreateSolidBrush(ColorToRGB(FBkColor));
                const TRect area = Bounds(x, y, FWidth, FHeight);
                os::FillRect(dest, &area, brush);
                os::DeleteObject(brush);
            }
            // AND with the mask blackens the opaque area and keeps the destination where the mask
            // is white. OR-ing the image, whose transparent pixels are black, then paints only the
            // opaque area.
            os::BitBlt(dest, x, y, FWidth, FHeight, mask->GetCanvas()->GetHandle(), 0, 0, os::SRCAND);
            os::BitBlt(dest, x, y, FWidth, FHeight, image->GetCanvas()->GetHandle(), 0, 0, os::SRCPAINT);
        } else {
            os::BitBlt(dest, x, y, FWidth, FHeight, image->GetCanvas()->GetHandle(), 0, 0, os::SRCCOPY);
        }
    }
    os::SetTextColor(dest, text);
    os::SetBkColor(dest, back);
}

// The target is resized to one cell, and the entry is drawn at the origin with the list's current
// style and type, enabled.
void TCustomImageList::GetBitmap(int index, TBitmap* image) {
    if (!image || !ValidIndex(index))
        return;
    image->SetSize(FWidth, FHeight);
    Draw(image->GetCanvas(), 0, 0, index);
}

} // namespace vcl
