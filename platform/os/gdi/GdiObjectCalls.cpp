// Creating, inspecting and deleting pens, brushes, fonts and bitmaps.
#include "os/gdi/GdiObjects.h"

#include <cstring>

namespace os::gdi {

namespace {

// Registers the object in the current context's handle table and casts the generic handle to the
// wanted type; the result is null when the table has no free slot left.
template <class H>
H AddObject(std::shared_ptr<TGdiObject> object) {
    return static_cast<H>(Context().Add(std::move(object)));
}

// Copies a record into the caller's buffer; with no buffer reports the size needed.
template <class T>
int CopyOut(const T& record, int size, void* buffer) {
    // A buffer smaller than the record gets nothing and 0; a larger one gets only the first
    // sizeof(T) bytes.
    if (!buffer)
        return static_cast<int>(sizeof(T));
    if (size < static_cast<int>(sizeof(T)))
        return 0;
    std::memcpy(buffer, &record, sizeof(T));
    return static_cast<int>(sizeof(T));
}

// Needs a bitmap with a surface; the pixel pointer is exposed only for DIB sections, so a
// device-dependent bitmap reports null bits.
BITMAP BitmapRecord(const TGdiBitmap& bitmap) {
    const TSurface& s = *bitmap.Surface;
    BITMAP bm;
    bm.bmWidth = s.Width();
    bm.bmHeight = s.Height();
    bm.bmWidthBytes = static_cast<LONG>(s.Stride());
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(s.BitsPerPixel());
    bm.bmBits = bitmap.DIBSection ? s.Memory() : nullptr;
    return bm;
}

} // namespace

// The surface is shared with the caller, not copied, so drawing through either reaches the same
// pixels; a null surface gives no handle.
HBITMAP CreateBitmapFromSurface(std::shared_ptr<TSurface> surface, bool dibSection) {
    if (!surface)
        return nullptr;
    auto bitmap = std::make_shared<TGdiBitmap>();
    bitmap->Surface = std::move(surface);
    bitmap->DIBSection = dibSection;
    return AddObject<HBITMAP>(bitmap);
}

// Null for a stale handle or a handle of another kind; otherwise the bitmap's own surface, shared.
std::shared_ptr<TSurface> BitmapSurface(HBITMAP handle) {
    auto bitmap = Context().Find<TGdiBitmap>(handle, EObjectKind::Bitmap);
    return bitmap ? bitmap->Surface : nullptr;
}

} // namespace os::gdi

namespace os {

using namespace gdi;

// Device contexts are refused here; stock objects report success but stay registered, and a bitmap
// still selected into a context is refused. Remove bumps the slot generation, so the old handle
// then fails Find; holders of the shared pointer (such as a context's state) keep the object
// alive.
BOOL DeleteObject(HGDIOBJ handle) {
    auto object = Context().Find(handle);
    if (!object || object->Kind == EObjectKind::DC)
        return FALSE;
    if (object->Stock)
        return TRUE;
    if (object->Kind == EObjectKind::Bitmap && static_cast<TGdiBitmap&>(*object).SelectedIn)
        return FALSE;
    Context().Remove(handle);
    return TRUE;
}

// A stale or unknown handle gives 0; a context reports OBJ_MEMDC or OBJ_DC by its Memory flag.
DWORD GetObjectType(HGDIOBJ handle) {
    auto object = Context().Find(handle);
    if (!object)
        return 0;
    switch (object->Kind) {
    case EObjectKind::Pen:
        return OBJ_PEN;
    case EObjectKind::Brush:
        return OBJ_BRUSH;
    case EObjectKind::Font:
        return OBJ_FONT;
    case EObjectKind::Bitmap:
        return OBJ_BITMAP;
    case EObjectKind::Region:
        return OBJ_REGION;
    case EObjectKind::DC:
        return static_cast<TGdiDC&>(*object).Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

DWORD GetObjectType(HDC hdc) { return GetObjectType(reinterpret_cast<HGDIOBJ>(hdc)); }

// Returns the bytes copied or needed, and 0 for an invalid handle, a region, a context or a buffer
// that is too small.
int GetObject(HGDIOBJ handle, int size, void* buffer) {
    auto object = Context().Find(handle);
    if (!object)
        return 0;
    switch (object->Kind) {
    case EObjectKind::Pen: {
        const auto& pen = static_cast<const TGdiPen&>(*object);
        LOGPEN log;
        log.lopnStyle = pen.Style;
        log.lopnWidth.x = pen.Width;
        log.lopnColor = pen.Color;
        return CopyOut(log, size, buffer);
    }
    case EObjectKind::Brush: {
        const auto& brush = static_cast<const TGdiBrush&>(*object);
        LOGBRUSH log;
        log.lbStyle = brush.Style;
        // Null and pattern brushes report colour 0; a system-colour brush reports its flagged
        // value unresolved.
        log.lbColor = brush.Style == BS_SOLID ? brush.Color : 0;
        // For pattern brushes this is the source bitmap handle, which may since have been deleted;
        // the brush paints from its own copy.
        log.lbHatch = reinterpret_cast<uintptr_t>(brush.PatternSource);
        return CopyOut(log, size, buffer);
    }
    case EObjectKind::Font:
        return CopyOut(static_cast<const TGdiFont&>(*object).Log, size, buffer);
    case EObjectKind::Bitmap: {
        const auto& bitmap = static_cast<const TGdiBitmap&>(*object);
        // A full DIBSECTION is written only when the given size can hold one; otherwise even a DIB
        // section yields a plain BITMAP, e.g. size equal to sizeof(BITMAP).
        if (!bitmap.DIBSection || size < static_cast<int>(sizeof(DIBSECTION)))
            return CopyOut(BitmapRecord(bitmap), size, buffer);
        DIBSECTION ds;
        ds.dsBm = BitmapRecord(bitmap);
        const TSurface& s = *bitmap.Surface;
        ds.dsBmih.biWidth = s.Width();
        // Top-down rows are reported with a negative height: 10 rows top-down give -10.
        ds.dsBmih.biHeight = s.Order() == ERowOrder::BottomUp ? s.Height() : -s.Height();
        ds.dsBmih.biBitCount = static_cast<WORD>(s.BitsPerPixel());
        ds.dsBmih.biSizeImage = static_cast<DWORD>(s.ByteSize());
        ds.dsBmih.biClrUsed = s.Format() == EPixelFormat::Mono1 ? 2 : 0;
        return CopyOut(ds, size, buffer);
    }
    case EObjectKind::Region:
    case EObjectKind::DC:
        break;
    }
    return 0;
}

// Bits of the style above the mask are dropped and widths below 1 become 1; e.g. PS_DASH with
// width 3 becomes a solid pen of width 3, while PS_DASH with width 0 stays dashed at width 1.
HPEN CreatePen(int style, int width, COLORREF color) {
    const UINT kind = static_cast<UINT>(style) & PS_STYLE_MASK;
    if (style < 0 || kind > PS_INSIDEFRAME)
        return nullptr;
    auto pen = std::make_shared<TGdiPen>();
    pen->Width = width < 1 ? 1 : width;
    // Wide pens are always solid.
    pen->Style = pen->Width > 1 && kind >= PS_DASH && kind <= PS_DASHDOTDOT ? PS_SOLID : kind;
    pen->Color = color;
    return AddObject<HPEN>(pen);
}

// Only the x part of the width is used.
HPEN CreatePenIndirect(const LOGPEN* log) {
    if (!log)
        return nullptr;
    return CreatePen(static_cast<int>(log->lopnStyle), log->lopnWidth.x, log->lopnColor);
}

// The colour is stored as given, so a system-colour value is resolved only when painting.
HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<TGdiBrush>();
    brush->Color = color;
    return AddObject<HBRUSH>(brush);
}

// The brush clones the bitmap's pixels now, so later drawing into the bitmap does not change the
// brush; a failed clone gives no handle.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto source = Context().Find<TGdiBitmap>(bitmap, EObjectKind::Bitmap);
    if (!source)
        return nullptr;
    auto brush = std::make_shared<TGdiBrush>();
    brush->Style = BS_PATTERN;
    brush->Pattern = source->Surface->Clone();
    brush->PatternSource = bitmap;
    if (!brush->Pattern)
        return nullptr;
    return AddObject<HBRUSH>(brush);
}

// Only solid, null and pattern styles are made; for a pattern lbHatch is read as a bitmap handle.
HBRUSH CreateBrushIndirect(const LOGBRUSH* log) {
    if (!log)
        return nullptr;
    switch (log->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(log->lbColor);
    case BS_NULL: {
        auto brush = std::make_shared<TGdiBrush>();
        brush->Style = BS_NULL;
        return AddObject<HBRUSH>(brush);
    }
    case BS_PATTERN:
        return CreatePatternBrush(reinterpret_cast<HBITMAP>(log->lbHatch));
    default:
        return nullptr;
    }
}

// The last face name character is forced to zero, so an unterminated name is cut to LF_FACESIZE -
// 1 characters.
HFONT CreateFontIndirectW(const LOGFONTW* log) {
    if (!log)
        return nullptr;
    auto font = std::make_shared<TGdiFont>();
    font->Log = *log;
    font->Log.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddObject<HFONT>(font);
}

// An empty size returns the shared 1x1 monochrome stock bitmap, which DeleteObject never removes;
// only 1, 24 and 32 bits per pixel are accepted.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (width < 0 || height < 0 || planes != 1)
        return nullptr;
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(Context().DefaultBitmap()->Handle);
    EPixelFormat format;
    switch (bitCount) {
    case 1:
        format = EPixelFormat::Mono1;
        break;
    case 24:
        format = EPixelFormat::Bgr24;
        break;
    case 32:
        format = EPixelFormat::Bgra32;
        break;
    default:
        return nullptr;
    }
    auto surface = TSurface::Create(width, height, format);
    if (!surface)
        return nullptr;
    if (bits) {
        // The caller's rows are aligned to 16 bits.
        const size_t rowBytes = (static_cast<size_t>(width) * bitCount + 7) / 8;
        // Rows are padded to whole 16-bit words: width 3 at 1 bit needs 1 byte but steps 2; width
        // 10 at 24 bits gives 30 for both.
        const size_t sourceStride = (static_cast<size_t>(width) * bitCount + 15) / 16 * 2;
        for (int y = 0; y < height; ++y)
            std::memcpy(surface->Row(y), static_cast<const uint8_t*>(bits) + y * sourceStride, rowBytes);
    }
    return CreateBitmapFromSurface(std::move(surface), false);
}

// The format follows the context: monochrome contexts give 1-bit bitmaps, all others 32-bit ones.
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    auto dc = FindDC(hdc);
    if (!dc || width < 0 || height < 0)
        return nullptr;
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(Context().DefaultBitmap()->Handle);
    const EPixelFormat format = dc->IsMono() ? EPixelFormat::Mono1 : EPixelFormat::Bgra32;
    return CreateBitmapFromSurface(TSurface::Create(width, height, format), false);
}

// The out pointer is cleared first so every failure leaves it null; section handles and other
// colour usages are refused.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section)
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because negating it for a top-down height would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1 ||
        h.biCompression != BI_RGB || h.biHeight == INT32_MIN)
        return nullptr;
    EPixelFormat format;
    switch (h.biBitCount) {
    case 1:
        format = EPixelFormat::Mono1;
        break;
    case 24:
        format = EPixelFormat::Bgr24;
        break;
    case 32:
        format = EPixelFormat::Bgra32;
        break;
    default:
        return nullptr;
    }
    // A positive height means bottom-up rows, a negative one top-down rows of the same absolute
    // count.
    const ERowOrder order = h.biHeight > 0 ? ERowOrder::BottomUp : ERowOrder::TopDown;
    auto surface = TSurface::Create(h.biWidth, h.biHeight > 0 ? h.biHeight : -h.biHeight, format, order);
    if (!surface)
        return nullptr;
    // A monochrome section takes its two palette entries from the header's colour table.
    if (format == EPixelFormat::Mono1) {
        surface->Colors[0] = info->bmiColors[0];
        surface->Colors[1] = info->bmiColors[1];
    }
    // The pixel pointer is read before the surface is moved into the bitmap and is handed out only
    // when a handle was made.
    uint8_t* memory = surface->Memory();
    HBITMAP bitmap = CreateBitmapFromSurface(std::move(surface), true);
    if (bitmap && bits)
        *bits = memory;
    return bitmap;
}

// Does nothing and always reports success.
BOOL GdiFlush() { return TRUE; }

} // namespace os
