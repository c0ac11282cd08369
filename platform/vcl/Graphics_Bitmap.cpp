// Bitmaps: device-independent sections of 1, 24 or 32 bits, their canvas, scan lines, transparent
// drawing, and reading and writing of BMP files and bitmap resources.
#include "vcl/Graphics.h"

#include "os/resources/Clipboard.h"
#include "os/resources/Resources.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vcl {

namespace {

// The one message every malformed-BMP path in this file throws with EInvalidGraphic, so a bad file
// fails the same way whichever check catches it.
constexpr const char* kInvalidBitmap = "Bitmap image is not valid";

// Reads a little-endian 32-bit value, the byte order of BMP headers; bytes 28 00 00 00 give 40.
uint32_t Le32(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Appends v as four little-endian bytes; with PutLe16 it builds the headers in EncodeFile and the
// length prefix in WriteData.
void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutLe16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// Bytes per row, padded to a multiple of four as BMP rows are. Width 3 at 24 bits: 72 + 31 = 103,
// / 32 = 3 words, 12 bytes. Width 10 at 1 bit: 41 / 32 = 1 word, 4 bytes.
size_t StrideOf(int width, int bits) { return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4; }

// One channel of a pixel under a bit-field mask, scaled to 8 bits.
uint8_t MaskedChannel(uint32_t value, uint32_t mask) {
    // A zero mask has no set bit, so without this return the shift search below would never stop.
    if (mask == 0)
        return 0;
    // shift counts the clear bits below the mask's lowest set bit; 0x03E0 gives 5.
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const uint32_t bits = mask >> shift;
    // The run of ones may reach the top bit (an all-ones mask), so the count stops at the word's end.
    int width = 0;
    // width counts the run of set bits from there; 0x03E0 >> 5 = 0x1F gives 5.
    while (width < 32 - shift && ((bits >> width) & 1))
        ++width;
    const uint32_t raw = (value & mask) >> shift;
    // Eight or more bits: keep the top eight, so a 10-bit channel drops its two low bits.
    if (width >= 8)
        return static_cast<uint8_t>(raw >> (width - 8));
    // Fewer than eight bits: scale by 255 / top with rounding. At 5 bits (top 31), raw 31 gives
    // (7905 + 15) / 31 = 255 and raw 16 gives (4080 + 15) / 31 = 132.
    const uint32_t top = (uint32_t{1} << width) - 1;
    return static_cast<uint8_t>(((raw & top) * 255 + (top / 2)) / top);
}

// Appends exactly count bytes of stream to into, growing it as the bytes arrive, so that sizes
// claimed by a header cost memory only when the file really holds them.
void AppendFromStream(rtl::TStream& stream, std::vector<uint8_t>& into, size_t count) {
    // Reading in 64 KiB pieces keeps a header that claims gigabytes from allocating them before
    // any pixel has arrived.
    constexpr size_t kChunk = 64 * 1024;
    while (count > 0) {
        const size_t n = std::min(count, kChunk);
        const size_t at = into.size();
        into.resize(at + n);
        // A short read means the stream ends before the count the header gave, and the load stops
        // with EInvalidGraphic.
        if (stream.Read(into.data() + at, static_cast<int32_t>(n)) != static_cast<int32_t>(n))
            throw EInvalidGraphic(kInvalidBitmap);
        count -= n;
    }
}

// A device context with `bitmap` selected, freed at scope exit.
class TScopedMemoryDC {
public:
    // A memory DC compatible with the screen, with the bitmap selected; the object it displaced is
    // kept so the destructor can select it back and the bitmap is out of the DC before the DC is
    // deleted.
    explicit TScopedMemoryDC(os::HBITMAP bitmap) : FDC(os::CreateCompatibleDC(nullptr)) {
        FOld = os::SelectObject(FDC, bitmap);
    }
    ~TScopedMemoryDC() {
        os::SelectObject(FDC, FOld);
        os::DeleteDC(FDC);
    }
    // Copying is deleted so that exactly one destructor restores and deletes each DC.
    TScopedMemoryDC(const TScopedMemoryDC&) = delete;
    TScopedMemoryDC& operator=(const TScopedMemoryDC&) = delete;
    os::HDC Get() const { return FDC; }

private:
    os::HDC FDC;
    os::HGDIOBJ FOld;
};

} // namespace

// ---- TBitmapCanvas --------------------------------------------------------------------------------

void TBitmapCanvas::CreateHandle() {
    // The DC is made even while the bitmap has no handle, so the canvas always gets a context;
    // FOldBitmap is set only when a bitmap was actually selected.
    os::HDC dc = os::CreateCompatibleDC(nullptr);
    if (FBitmap->FHandle)
        FOldBitmap = os::SelectObject(dc, FBitmap->FHandle);
    SetHandle(dc);
}

// Does nothing when the canvas has no context.
void TBitmapCanvas::FreeContext() {
    if (!HandleAllocated())
        return;
    os::HDC dc = GetHandle();
    // The canvas drops the context first; then the DC's original bitmap is selected back so the
    // bitmap's handle is no longer held by it, and the DC is deleted.
    SetHandle(nullptr);
    if (FOldBitmap)
        os::SelectObject(dc, FOldBitmap);
    FOldBitmap = nullptr;
    os::DeleteDC(dc);
}

// ---- TBitmap ----------------------------------------------------------------------------------------

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
    // The canvas goes first so its DC lets go of the bitmap before DeleteObject frees it.
    FCanvas.reset();
    if (FHandle)
        os::DeleteObject(FHandle);
}

// Bits per pixel of the section a format is stored in: pfDevice and every format but pf1bit and
// pf24bit get 32.
int TBitmap::BitsOf(TPixelFormat format) const {
    switch (format) {
    case TPixelFormat::pf1bit:
        return 1;
    case TPixelFormat::pf24bit:
        return 24;
    default:
        return 32;
    }
}

void TBitmap::FreeContext() {
    if (FCanvas)
        FCanvas->FreeContext();
}

void TBitmap::NewImage(int width, int height, TPixelFormat format, bool keepPixels) {
    // Formats other than pfDevice, pf1bit and pf32bit are stored as 24 bits, so pf8bit becomes
    // pf24bit.
    if (format != TPixelFormat::pfDevice && format != TPixelFormat::pf1bit && format != TPixelFormat::pf32bit)
        format = TPixelFormat::pf24bit;
    // The canvas DC must release the old bitmap before it is deleted, and the flush finishes
    // pending GDI drawing so the old bits are complete before they are copied.
    FreeContext();
    os::GdiFlush();
    const os::HBITMAP old = FHandle;
    const uint8_t* oldBits = FBits;
    const size_t oldStride = FStride;
    const int oldWidth = FWidth;
    const int oldHeight = FHeight;
    const TPixelFormat oldFormat = FPixelFormat;
    // The old handle, bits and layout are kept above for copying; the fields are cleared here, so
    // an empty size or a failed allocation leaves the bitmap without a section.
    FHandle = nullptr;
    FBits = nullptr;
    FStride = 0;
    // A width or height of zero or less makes no section; FWidth and FHeight are clamped to 0
    // below, so the bitmap reads as empty.
    if (width > 0 && height > 0) {
        os::BITMAPINFO info;
        info.bmiHeader.biWidth = width;
        // A positive height makes a bottom-up section, the layout ScanLine and LoadDIB address
        // with FHeight - 1 - row.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biBitCount = static_cast<os::WORD>(BitsOf(format));
        // Palette entry 1 is white, the colour set bits show in a 1-bit section.
        info.bmiColors[1] = os::RGBQUAD{255, 255, 255, 0};
        void* bits = nullptr;
        os::HBITMAP handle = os::CreateDIBSection(nullptr, &info, os::DIB_RGB_COLORS, &bits, nullptr, 0);
        // When the section can't be made the old image is freed too and the size is zeroed before
        // EOutOfResources.
        if (!handle) {
            if (old)
                os::DeleteObject(old);
            FWidth = FHeight = 0;
            throw EOutOfResources("Out of system resources");
        }
        FHandle = handle;
        FBits = static_cast<uint8_t*>(bits);
        // The same padding rule the section uses for its rows; width 10 at 24 bits gives 32 bytes.
        FStride = StrideOf(width, BitsOf(format));
        {
            TScopedMemoryDC dc(handle);
            // The new area starts white, so growing a bitmap pads the uncovered part with white.
            os::PatBlt(dc.Get(), 0, 0, width, height, os::WHITENESS);
            // Different bit depths: GDI converts the top-left overlap of the old image through
            // BitBlt.
            if (keepPixels && old && BitsOf(format) != BitsOf(oldFormat)) {
                TScopedMemoryDC source(old);
                os::BitBlt(dc.Get(), 0, 0, std::min(width, oldWidth), std::min(height, oldHeight), source.Get(), 0, 0,
                           os::SRCCOPY);
            }
        }
        // Flushing makes the GDI fill visible in FBits before the rows are written to memory
        // directly.
        os::GdiFlush();
        if (keepPixels && old && BitsOf(format) == BitsOf(oldFormat)) {
            // Same layout: copy the rows as they are, alpha bytes included, anchored at the top.
            const size_t bytes = std::min(FStride, oldStride);
            // Rows are matched from the top; shrinking a height of 4 to 2 copies old memory rows 3
            // and 2 (the top two) into new memory rows 1 and 0.
            const int rows = std::min(height, oldHeight);
            for (int y = 0; y < rows; ++y)
                std::memcpy(FBits + FStride * static_cast<size_t>(height - 1 - y),
                            oldBits + oldStride * static_cast<size_t>(oldHeight - 1 - y), bytes);
        }
    }
    // The old bitmap is deleted only after both copies, once the scoped DCs have released it.
    if (old)
        os::DeleteObject(old);
    FWidth = std::max(width, 0);
    FHeight = std::max(height, 0);
    FPixelFormat = format;
    // pfDevice counts as a device bitmap although it is held in a 32-bit section.
    FHandleType = format == TPixelFormat::pfDevice ? TBitmapHandleType::bmDDB : TBitmapHandleType::bmDIB;
}

void TBitmap::Changed(TObject* sender) { TGraphic::Changed(sender); }

void TBitmap::Assign(TPersistent* source) {
    // Assigning to itself does nothing; nullptr empties the bitmap; a source that is not a bitmap
    // goes to TGraphic::Assign.
    if (source == this)
        return;
    if (!source) {
        NewImage(0, 0, TPixelFormat::pfDevice, false);
        Changed(this);
        return;
    }
    auto* bitmap = dynamic_cast<TBitmap*>(source);
    if (!bitmap) {
        TGraphic::Assign(source);
        return;
    }
    // The source's canvas may still hold its bitmap and unfinished drawing; freeing its context
    // and flushing makes its bits current before memcpy.
    bitmap->FreeContext();
    os::GdiFlush();
    NewImage(bitmap->FWidth, bitmap->FHeight, bitmap->FPixelFormat, false);
    // Either side may have no bits (a zero size), and then there is nothing to copy.
    if (FBits && bitmap->FBits)
        std::memcpy(FBits, bitmap->FBits, FStride * static_cast<size_t>(FHeight));
    // Copied after NewImage, which had set the handle type from the format alone.
    FHandleType = bitmap->FHandleType;
    FTransparentColor = bitmap->FTransparentColor;
    FTransparentMode = bitmap->FTransparentMode;
    TGraphic::SetTransparent(bitmap->GetTransparent());
    Changed(this);
}

// Empty means no section; NewImage makes none for a zero width or height, so a 0x5 bitmap is
// empty.
bool TBitmap::GetEmpty() const { return FHandle == nullptr; }

void TBitmap::SetWidth(int width) {
    // An unchanged size makes no new section and no OnChange; otherwise the pixels are kept,
    // cropped or padded white, anchored at the top-left.
    if (width == FWidth)
        return;
    NewImage(width, FHeight, FPixelFormat, true);
    Changed(this);
}

void TBitmap::SetHeight(int height) {
    if (height == FHeight)
        return;
    NewImage(FWidth, height, FPixelFormat, true);
    Changed(this);
}

void TBitmap::SetSize(int width, int height) {
    if (width == FWidth && height == FHeight)
        return;
    NewImage(width, height, FPixelFormat, true);
    Changed(this);
}

TCanvas* TBitmap::GetCanvas() {
    // Made on first request; its OnChange marks the bitmap modified, so drawing through the canvas
    // fires the bitmap's OnChange.
    if (!FCanvas) {
        FCanvas = std::make_unique<TBitmapCanvas>(this);
        FCanvas->OnChange = [this](TObject*) { Changed(this); };
    }
    return FCanvas.get();
}

os::HBITMAP TBitmap::GetHandle() {
    // Freeing the canvas context first lets the caller select the handle into another DC, since a
    // bitmap can be selected into only one DC at a time.
    FreeContext();
    return FHandle;
}

void TBitmap::SetHandle(os::HBITMAP handle) {
    // The bitmap takes ownership of handle: a bottom-up section of 1, 24 or 32 bits is kept as it
    // is, anything else is copied into a new section and then deleted.
    if (handle == FHandle)
        return;
    FreeContext();
    os::DIBSECTION ds;
    // A null handle, or one GetObject can't read, empties the bitmap and keeps its pixel format.
    if (!handle || os::GetObject(handle, sizeof ds, &ds) == 0) {
        NewImage(0, 0, FPixelFormat, false);
        Changed(this);
        return;
    }
    const int bits = ds.dsBm.bmBitsPixel;
    // Only sections with memory bits and a positive (bottom-up) height are kept, because ScanLine
    // addresses rows bottom-up from FBits.
    const bool adoptable = ds.dsBm.bmBits && ds.dsBmih.biHeight > 0 && (bits == 1 || bits == 24 || bits == 32);
    if (adoptable) {
        if (FHandle)
            os::DeleteObject(FHandle);
        FHandle = handle;
        FBits = static_cast<uint8_t*>(ds.dsBm.bmBits);
        FStride = static_cast<size_t>(ds.dsBm.bmWidthBytes);
        FWidth = ds.dsBm.bmWidth;
        FHeight = ds.dsBm.bmHeight;
        FPixelFormat = bits == 1 ? TPixelFormat::pf1bit : bits == 24 ? TPixelFormat::pf24bit : TPixelFormat::pf32bit;
        FHandleType = TBitmapHandleType::bmDIB;
    } else {
        // A bitmap without memory bits becomes pfDevice; a 1-bit one pf1bit; other sections
        // pf32bit or pf24bit, so a 16-bit or top-down 24-bit section becomes pf24bit.
        const TPixelFormat format = bits == 1 ? TPixelFormat::pf1bit
                                    : ds.dsBm.bmBits ? (bits == 32 ? TPixelFormat::pf32bit : TPixelFormat::pf24bit)
                                                     : TPixelFormat::pfDevice;
        NewImage(ds.dsBm.bmWidth, std::abs(ds.dsBm.bmHeight), format, false);
        {
            TScopedMemoryDC source(handle);
            TScopedMemoryDC dest(FHandle);
            os::BitBlt(dest.Get(), 0, 0, FWidth, FHeight, source.Get(), 0, 0, os::SRCCOPY);
        }
        // After the copy the given handle is deleted, since ownership passed with the call either
        // way.
        os::DeleteObject(handle);
    }
    Changed(this);
}

// The caller now owns the handle and must delete it; the bitmap forgets it without deleting it and
// reads as empty, keeping its pixel format and handle type.
os::HBITMAP TBitmap::ReleaseHandle() {
    FreeContext();
    os::HBITMAP handle = FHandle;
    FHandle = nullptr;
    FBits = nullptr;
    FStride = 0;
    FWidth = FHeight = 0;
    return handle;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
    // The same rule as NewImage first, so asking a pf24bit bitmap for pf8bit changes nothing.
    if (format != TPixelFormat::pfDevice && format != TPixelFormat::pf1bit && format != TPixelFormat::pf32bit)
        format = TPixelFormat::pf24bit;
    if (format == FPixelFormat)
        return;
    NewImage(FWidth, FHeight, format, true);
    Changed(this);
}

void TBitmap::SetHandleType(TBitmapHandleType type) {
    if (type == FHandleType)
        return;
    // Going to bmDDB converts to pfDevice unless the bitmap is monochrome; a 1-bit bitmap only
    // changes its type flag.
    if (type == TBitmapHandleType::bmDDB) {
        if (FPixelFormat != TPixelFormat::pf1bit)
            SetPixelFormat(TPixelFormat::pfDevice);
        FHandleType = type;
        return;
    }
    // Going to bmDIB makes no new section: pfDevice is already a 32-bit section, so relabelling it
    // keeps the pixels and the stride valid.
    if (FPixelFormat == TPixelFormat::pfDevice)
        FPixelFormat = TPixelFormat::pf32bit; // the same 32-bit section, now seen as independent
    FHandleType = type;
}

void TBitmap::SetMonochrome(bool monochrome) {
    if (monochrome == GetMonochrome())
        return;
    // Leaving monochrome goes to pfDevice, a 32-bit section.
    SetPixelFormat(monochrome ? TPixelFormat::pf1bit : TPixelFormat::pfDevice);
}

void* TBitmap::ScanLine(int row) {
    if (!FHandle || row < 0 || row >= FHeight)
        throw EInvalidGraphicOperation("Scan line index out of range");
    // The flush makes pending GDI drawing visible in memory; row 0, the top, sits at memory row
    // FHeight - 1, so with height 100 it starts 99 * FStride bytes in.
    os::GdiFlush();
    return FBits + FStride * static_cast<size_t>(FHeight - 1 - row);
}

TColor TBitmap::GetTransparentColor() {
    TColor color;
    // clDefault means automatic: white for a monochrome or empty bitmap, otherwise the bottom-left
    // pixel read through the canvas; a fixed colour goes through ColorToRGB, so a system colour
    // gives its RGB value.
    if (FTransparentColor == clDefault) {
        if (GetMonochrome() || GetEmpty())
            color = clWhite;
        else
            color = GetCanvas()->GetPixel(0, FHeight - 1);
    } else {
        color = static_cast<TColor>(ColorToRGB(FTransparentColor));
    }
    // The 0x02000000 bit is set on every result; Draw and SetTransparentMode mask it off with
    // 0xFFFFFF to get plain RGB.
    return color | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor color) {
    if (color == FTransparentColor)
        return;
    FTransparentColor = color;
    // The mode follows the colour: clDefault returns to automatic choice, any other colour fixes
    // it.
    FTransparentMode = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
    if (mode == FTransparentMode)
        return;
    // Switching to tmFixed freezes the colour chosen now, such as the current bottom-left pixel,
    // without the flag bit.
    if (mode == TTransparentMode::tmAuto)
        SetTransparentColor(clDefault);
    else
        SetTransparentColor(GetTransparentColor() & 0xFFFFFF);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    // An empty bitmap draws nothing; the source DC is the bitmap's own canvas context, made if
    // needed.
    if (GetEmpty())
        return;
    const os::COLORREF key = static_cast<os::COLORREF>(GetTransparentColor() & 0xFFFFFF);
    os::HDC source = GetCanvas()->GetHandle();
    os::HDC dest = canvas->GetHandle();
    // A transparent bitmap is stretched by TransparentBlt, which leaves out pixels of the key
    // colour; the canvas's copy mode is not used on this path.
    if (GetTransparent()) {
        os::TransparentBlt(dest, rect.left, rect.top, RectWidth(rect), RectHeight(rect), source, 0, 0, FWidth, FHeight,
                           key);
        return;
    }
    // When a 1-bit source is blitted to a colour DC, 0 bits take the destination's text colour and
    // 1 bits its background colour; black and white are set for the copy and the caller's colours
    // are restored.
    if (GetMonochrome()) {
        const os::COLORREF text = os::SetTextColor(dest, 0);
        const os::COLORREF back = os::SetBkColor(dest, 0xFFFFFF);
        os::StretchBlt(dest, rect.left, rect.top, RectWidth(rect), RectHeight(rect), source, 0, 0, FWidth, FHeight,
                       canvas->GetCopyMode());
        os::SetTextColor(dest, text);
        os::SetBkColor(dest, back);
        return;
    }
    // COLORONCOLOR drops rows and columns when shrinking instead of combining them; the previous
    // mode is restored after.
    const int mode = os::SetStretchBltMode(dest, os::COLORONCOLOR);
    os::StretchBlt(dest, rect.left, rect.top, RectWidth(rect), RectHeight(rect), source, 0, 0, FWidth, FHeight,
                   canvas->GetCopyMode());
    os::SetStretchBltMode(dest, mode);
}

// ---- BMP files ------------------------------------------------------------------------------------

void TBitmap::LoadDIB(const uint8_t* data, size_t size, bool /*fromResource*/) {
    // data is an info header of at least 40 bytes that fits in size, followed by masks, palette
    // and pixels.
    if (size < 40 || Le32(data) < 40 || Le32(data) > size)
        throw EInvalidGraphic(kInvalidBitmap);
    const uint32_t headerSize = Le32(data);
    const int32_t width = static_cast<int32_t>(Le32(data + 4));
    const int32_t rawHeight = static_cast<int32_t>(Le32(data + 8));
    const uint16_t planes = Le16(data + 12);
    const uint16_t bits = Le16(data + 14);
    const uint32_t compression = Le32(data + 16);
    const uint32_t colorsUsed = Le32(data + 32);
    // BI_BITFIELDS counts only for 16 and 32 bits; every other compression is rejected below.
    const bool bitFields = compression == os::BI_BITFIELDS && (bits == 16 || bits == 32);
    // Width 1 to 65535 and height up to 65535 of either sign; INT32_MIN is excluded because
    // std::abs of it overflows.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN || planes != 1 ||
        (compression != os::BI_RGB && !bitFields) ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) || width > 65535 ||
        std::abs(rawHeight) > 65535)
        throw EInvalidGraphic(kInvalidBitmap);
    const int height = std::abs(rawHeight);
    const bool topDown = rawHeight < 0;

    size_t offset = headerSize;
    // Default masks: 5-5-5 for 16 bits (red 0x7C00) and 8-8-8 for 32 bits, with alpha in the top
    // byte.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (bits == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (bitFields) {
        // Headers of 52 bytes or more hold the masks; a 40-byte header is followed by 12 bytes of
        // masks, which move the palette and pixels along.
        const uint8_t* maskData = headerSize >= 52 ? data + 40 : data + headerSize;
        if (headerSize < 52) {
            if (size < offset + 12)
                throw EInvalidGraphic(kInvalidBitmap);
            offset += 12;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = Le32(maskData + 4 * i);
    }
    // A palette exists only at 8 bits or fewer: colorsUsed capped at 256, or 2^bits when it is
    // zero, so 4 bits with colorsUsed 0 gives 16 entries, 64 bytes.
    const size_t paletteCount = bits <= 8 ? (colorsUsed ? std::min<size_t>(colorsUsed, 256) : size_t{1} << bits) : 0;
    if (size < offset + paletteCount * 4)
        throw EInvalidGraphic(kInvalidBitmap);
    std::vector<os::RGBQUAD> palette(paletteCount);
    for (size_t i = 0; i < paletteCount; ++i)
        palette[i] = os::RGBQUAD{data[offset + 4 * i], data[offset + 4 * i + 1], data[offset + 4 * i + 2], 0};
    offset += paletteCount * 4;
    const size_t stride = StrideOf(width, bits);
    // Every row must be present before any is read; 10x4 at 24 bits needs 32 * 4 = 128 bytes past
    // offset.
    if (size < offset + stride * static_cast<size_t>(height))
        throw EInvalidGraphic(kInvalidBitmap);
    const uint8_t* pixels = data + offset;

    auto isColor = [](const os::RGBQUAD& q, uint8_t v) { return q.rgbRed == v && q.rgbGreen == v && q.rgbBlue == v; };
    // A two-entry palette of exactly black and white, in either order, loads as pf1bit; any other
    // 1-bit palette is expanded to 24 bits with its real colours.
    const bool monoDirect = bits == 1 && paletteCount == 2 && isColor(palette[0], 0) && isColor(palette[1], 255);
    const bool monoInverted = bits == 1 && paletteCount == 2 && isColor(palette[0], 255) && isColor(palette[1], 0);
    const TPixelFormat format = (monoDirect || monoInverted) ? TPixelFormat::pf1bit
                                : bits == 32                 ? TPixelFormat::pf32bit
                                                             : TPixelFormat::pf24bit;
    NewImage(width, height, format, false);
    os::GdiFlush();
    for (int y = 0; y < height; ++y) {
        // dst row height - 1 - y is the y-th row from the top; the source's y-th row from the top
        // is row y when top-down, else height - 1 - y.
        const uint8_t* src = pixels + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
        uint8_t* dst = FBits + FStride * static_cast<size_t>(height - 1 - y);
        if (format == TPixelFormat::pf1bit) {
            // Both sides are 1 bit wide with the same stride; the inverted palette has its bits
            // flipped, so a set bit always means white.
            for (size_t i = 0; i < FStride; ++i)
                dst[i] = monoDirect ? src[i] : static_cast<uint8_t>(~src[i]);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t b = 0, g = 0, r = 0, a = 0;
            if (bits <= 8) {
                // The leftmost pixel is in the high bits; at 4 bits, x = 3 gives perByte 2 and
                // shift 0, the low nibble of src[1].
                const int perByte = 8 / bits;
                const int shift = (perByte - 1 - x % perByte) * bits;
                const size_t index = (src[x / perByte] >> shift) & ((1u << bits) - 1);
                // An index past a short palette (colorsUsed below 2^bits) reads as black.
                const os::RGBQUAD q = index < palette.size() ? palette[index] : os::RGBQUAD{};
                b = q.rgbBlue, g = q.rgbGreen, r = q.rgbRed;
            } else if (bits == 16) {
                const uint32_t v = Le16(src + 2 * x);
                r = MaskedChannel(v, masks[0]), g = MaskedChannel(v, masks[1]), b = MaskedChannel(v, masks[2]);
            } else if (bits == 24) {
                b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
            } else {
                const uint32_t v = Le32(src + 4 * x);
                r = MaskedChannel(v, masks[0]), g = MaskedChannel(v, masks[1]), b = MaskedChannel(v, masks[2]);
                // Alpha is the top byte whatever the masks say, and is kept only in a pf32bit
                // result.
                a = static_cast<uint8_t>(v >> 24);
            }
            if (format == TPixelFormat::pf32bit) {
                dst[4 * x] = b, dst[4 * x + 1] = g, dst[4 * x + 2] = r, dst[4 * x + 3] = a;
            } else {
                dst[3 * x] = b, dst[3 * x + 1] = g, dst[3 * x + 2] = r;
            }
        }
    }
}

void TBitmap::LoadFromStream(rtl::TStream& stream) {
    uint8_t fileHeader[14];
    // The 14-byte file header must start with "BM"; offBits at its byte 10 is where the pixels
    // begin, counted from the start of the file.
    if (stream.Read(fileHeader, 14) != 14 || fileHeader[0] != 'B' || fileHeader[1] != 'M')
        throw EInvalidGraphic(kInvalidBitmap);
    const uint32_t offBits = Le32(fileHeader + 10);
    uint8_t sizeBytes[4];
    if (stream.Read(sizeBytes, 4) != 4)
        throw EInvalidGraphic(kInvalidBitmap);
    const uint32_t headerSize = Le32(sizeBytes);
    // The info header's length is read first to size the buffer; 40 to 1024 bytes is accepted.
    if (headerSize < 40 || headerSize > 1024)
        throw EInvalidGraphic(kInvalidBitmap);
    std::vector<uint8_t> dib(headerSize);
    std::memcpy(dib.data(), sizeBytes, 4);
    if (stream.Read(dib.data() + 4, static_cast<int32_t>(headerSize - 4)) != static_cast<int32_t>(headerSize - 4))
        throw EInvalidGraphic(kInvalidBitmap);
    const int32_t width = static_cast<int32_t>(Le32(dib.data() + 4));
    const int32_t height = static_cast<int32_t>(Le32(dib.data() + 8));
    const uint16_t bits = Le16(dib.data() + 14);
    const uint32_t compression = Le32(dib.data() + 16);
    const uint32_t colorsUsed = Le32(dib.data() + 32);
    // Coarse checks only, enough to size what follows; LoadDIB applies the exact rules to the
    // assembled buffer.
    if (width <= 0 || width > 65535 || height == 0 || std::abs(height) > 65535 || bits == 0 || bits > 32)
        throw EInvalidGraphic(kInvalidBitmap);
    // The palette size as LoadDIB counts it, plus 12 bytes of masks after a short header.
    size_t extra = bits <= 8 ? 4 * (colorsUsed ? std::min<size_t>(colorsUsed, 256) : size_t{1} << bits) : 0;
    if (compression == os::BI_BITFIELDS && headerSize < 52)
        extra += 12;
    const size_t pixelBytes = StrideOf(width, bits) * static_cast<size_t>(std::abs(height));
    const size_t consumed = 14 + headerSize + extra;
    // Bytes between the palette and offBits are skipped; an offBits that points earlier gives no
    // gap, and the pixels are read right after the palette.
    const size_t gap = offBits > consumed ? offBits - consumed : 0;
    const int64_t size = stream.GetSize();
    const int64_t position = stream.GetPosition();
    // When the stream reports size and position, a header claiming more than remains fails before
    // any allocation; 60000x60000 at 32 bits claims 14.4 GB.
    if (size >= 0 && position >= 0 && extra + gap + pixelBytes > static_cast<uint64_t>(size - position))
        throw EInvalidGraphic(kInvalidBitmap);
    AppendFromStream(stream, dib, extra);
    if (gap) {
        // Gap bytes go to a throwaway buffer, which also checks that they are present.
        std::vector<uint8_t> skipped;
        AppendFromStream(stream, skipped, gap);
    }
    AppendFromStream(stream, dib, pixelBytes);
    // The assembled buffer is header, masks, palette and pixels with the gap left out, the layout
    // LoadDIB reads; Changed runs only after it succeeds.
    LoadDIB(dib.data(), dib.size(), false);
    Changed(this);
}

std::string TBitmap::EncodeFile() const {
    // An empty bitmap encodes to an empty string; otherwise a 14-byte header, a 40-byte info
    // header, a black and white palette for 1 bit, and the rows as stored, bottom-up with a
    // positive height. A 2x2 24-bit bitmap has 8-byte rows and makes 54 + 16 = 70 bytes.
    std::string out;
    if (!FHandle)
        return out;
    os::GdiFlush();
    const int bits = BitsOf(FPixelFormat);
    const uint32_t paletteBytes = bits == 1 ? 8 : 0;
    const uint32_t imageBytes = static_cast<uint32_t>(FStride * static_cast<size_t>(FHeight));
    const uint32_t offBits = 14 + 40 + paletteBytes;
    out += "BM";
    PutLe32(out, offBits + imageBytes);
    // The two reserved 16-bit header words, written as one zero 32-bit value.
    PutLe32(out, 0);
    PutLe32(out, offBits);
    PutLe32(out, 40);
    PutLe32(out, static_cast<uint32_t>(FWidth));
    PutLe32(out, static_cast<uint32_t>(FHeight));
    PutLe16(out, 1);
    PutLe16(out, static_cast<uint16_t>(bits));
    PutLe32(out, os::BI_RGB);
    PutLe32(out, imageBytes);
    // Horizontal and vertical resolution, colours used and colours important, all zero.
    for (int i = 0; i < 4; ++i)
        PutLe32(out, 0);
    if (bits == 1) {
        PutLe32(out, 0x00000000);
        PutLe32(out, 0x00FFFFFF);
    }
    // 32-bit pixels are written as BI_RGB with their alpha bytes.
    out.append(reinterpret_cast<const char*>(FBits), imageBytes);
    return out;
}

void TBitmap::SaveToStream(rtl::TStream& stream) {
    // Freeing the context releases the bitmap from the canvas; an empty bitmap writes nothing at
    // all.
    FreeContext();
    const std::string file = EncodeFile();
    if (!file.empty())
        stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
}

void TBitmap::ReadData(rtl::TStream& stream) {
    uint8_t sizeBytes[4];
    stream.ReadBuffer(sizeBytes, 4);
    const uint32_t size = Le32(sizeBytes);
    // A length of zero stands for an empty bitmap.
    if (size == 0) {
        Assign(nullptr);
        return;
    }
    rtl::TMemoryStream data;
    // Exactly size bytes are copied into their own stream, so LoadFromStream's remaining-size
    // check sees only this bitmap and not the rest of the form data.
    data.CopyFrom(stream, size);
    data.SetPosition(0);
    LoadFromStream(data);
}

void TBitmap::WriteData(rtl::TStream& stream) {
    // The mirror of ReadData: the length prefix is written even for an empty bitmap, as zero.
    FreeContext();
    const std::string file = EncodeFile();
    std::string size;
    PutLe32(size, static_cast<uint32_t>(file.size()));
    stream.WriteBuffer(size.data(), 4);
    if (!file.empty())
        stream.WriteBuffer(file.data(), static_cast<int32_t>(file.size()));
}

void TBitmap::LoadFromResourceName(os::HINSTANCE instance, const std::string& name) {
    // A bitmap resource is a DIB without the file header, so LoadDIB reads the locked bytes
    // directly; they belong to the module and are not freed here.
    os::HRSRC resource = os::FindResource(instance, name.c_str(), os::RT_BITMAP);
    if (!resource)
        throw EResNotFound("Resource " + name + " not found");
    os::HGLOBAL data = os::LoadResource(instance, resource);
    const auto* bytes = static_cast<const uint8_t*>(os::LockResource(data));
    const size_t size = os::SizeofResource(instance, resource);
    if (!bytes)
        throw EResNotFound("Resource " + name + " not found");
    LoadDIB(bytes, size, true);
    Changed(this);
}

void TBitmap::LoadFromResourceID(os::HINSTANCE instance, int id) {
    // The same as LoadFromResourceName, with id as an integer resource name.
    os::HRSRC resource = os::FindResource(instance, os::MAKEINTRESOURCE(static_cast<os::WORD>(id)), os::RT_BITMAP);
    if (!resource)
        throw EResNotFound("Resource " + rtl::IntToStr(id) + " not found");
    os::HGLOBAL data = os::LoadResource(instance, resource);
    const auto* bytes = static_cast<const uint8_t*>(os::LockResource(data));
    LoadDIB(bytes, os::SizeofResource(instance, resource), true);
    Changed(this);
}

void TBitmap::LoadFromClipboardFormat(uint16_t format, os::HANDLE data) {
    // Only CF_BITMAP is accepted; the clipboard's handle is copied by BitBlt, not taken over as
    // SetHandle would.
    if (format != os::CF_BITMAP || !data)
        throw EInvalidGraphic("Unsupported clipboard format");
    auto* source = static_cast<os::HBITMAP>(data);
    os::BITMAP info;
    if (os::GetObject(source, sizeof info, &info) == 0)
        throw EInvalidGraphic(kInvalidBitmap);
    // A 1-bit source becomes pf1bit, anything else pfDevice, a 32-bit section.
    NewImage(info.bmWidth, std::abs(info.bmHeight),
             info.bmBitsPixel == 1 ? TPixelFormat::pf1bit : TPixelFormat::pfDevice, false);
    {
        TScopedMemoryDC from(source);
        TScopedMemoryDC to(FHandle);
        os::BitBlt(to.Get(), 0, 0, FWidth, FHeight, from.Get(), 0, 0, os::SRCCOPY);
    }
    Changed(this);
}

void TBitmap::SaveToClipboardFormat(uint16_t& format, os::HANDLE& data) {
    // The result is a new device bitmap of 1 or 32 bits that the caller owns; an empty bitmap
    // gives CF_BITMAP with null data.
    format = os::CF_BITMAP;
    data = nullptr;
    if (GetEmpty())
        return;
    FreeContext();
    os::HBITMAP copy = os::CreateBitmap(FWidth, FHeight, 1, GetMonochrome() ? 1 : 32, nullptr);
    {
        TScopedMemoryDC from(FHandle);
        TScopedMemoryDC to(copy);
        os::BitBlt(to.Get(), 0, 0, FWidth, FHeight, from.Get(), 0, 0, os::SRCCOPY);
    }
    data = copy;
}

} // namespace vcl
